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

// Characters Windows file names cannot hold and that Windows Installer reads
// as separators ('|' splits a short name from a long one).
bool reservedCharacter(char ch) {
    const auto c = static_cast<unsigned char>(ch);
    return c < 0x20 || c == 0x7F || std::strchr("|<>*?\"", ch) != nullptr;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A component that names a device in any folder: CON, PRN, AUX, NUL,
// COM1-9, LPT1-9 (the superscript digits too), CONIN$ and CONOUT$, whatever
// the case, with or without an extension and with trailing blanks.
bool namesDevice(std::string_view component) {
    std::string_view stem = component.substr(0, component.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    std::string name;
    for (char c : stem)
        name += upper(c);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" ||
        name == "CONOUT$")
        return true;
    if (name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0)) {
        const auto digit = static_cast<unsigned char>(name[3]);
        // '1'-'9', and superscript one, two and three of the single-byte code page.
        return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

} // namespace

bool isSafeRelativePath(std::string_view path) {
    if (path.empty() || isSeparator(path.front()))
        return false; // empty, rooted ("\dir"), UNC ("\\server") or device ("\\?\")
    if (path.find(':') != std::string_view::npos)
        return false; // drive ("C:\", "C:dir") or a named stream
    for (char c : path)
        if (reservedCharacter(c))
            return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        const std::string_view component = path.substr(start, end - start);
        if (climbsOut(component) || namesDevice(component))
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
