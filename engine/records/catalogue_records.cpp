#include "engine/records/catalogue_records.h"

#include <cstring>

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// Windows drops trailing dots and blanks from a path component, so "..", ". ."
// and "... " can all end up naming the parent folder; treat any component made
// only of dots and blanks with two dots or more as a climb.
bool climbsOut(std::string_view component) {
    int dots = 0;
    for (char c : component) {
        if (c == '.')
            ++dots;
        else if (c != ' ')
            return false;
    }
    return dots >= 2;
}

} // namespace

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || isSeparator(path.front()))
        return false; // empty, rooted ("\dir"), UNC ("\\server") or device ("\\?\")
    if (path.find(':') != std::string_view::npos)
        return false; // drive ("C:\", "C:dir") or a named stream
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        if (climbsOut(path.substr(start, end - start)))
            return false;
        start = end + 1;
    }
    return true;
}

ItemForm classifyItemData(const void* data, size_t size, std::string* path) {
    if (path)
        path->clear();
    const char* bytes = static_cast<const char*>(data);
    if (!bytes)
        return ItemForm::StillImage;
    for (auto [prefix, form] :
         {std::pair{kVideoReferencePrefix, ItemForm::VideoReference},
          std::pair{kAnimationReferencePrefix, ItemForm::AnimationReference}}) {
        if (size <= prefix.size() || std::memcmp(bytes, prefix.data(), prefix.size()) != 0)
            continue;
        const char* begin = bytes + prefix.size();
        const char* end = static_cast<const char*>(std::memchr(begin, '\0', size - prefix.size()));
        std::string_view target(begin,
                                end ? static_cast<size_t>(end - begin) : size - prefix.size());
        if (!isSafeRelativePath(target))
            return ItemForm::RefusedReference;
        if (path)
            path->assign(target);
        return form;
    }
    return ItemForm::StillImage;
}
