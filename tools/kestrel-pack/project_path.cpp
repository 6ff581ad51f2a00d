#include "tools/kestrel-pack/project_path.h"

#include "engine/records/catalogue_records.h"

#include <system_error>

namespace fs = std::filesystem;

#ifndef _WIN32

bool isLinkEntry(const fs::path& path) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec));
}

fs::path resolvedPath(const fs::path& path, std::error_code& ec) {
    const fs::path absolute = fs::absolute(path, ec);
    return ec ? fs::path() : fs::weakly_canonical(absolute, ec);
}

#endif

bool staysInsideFolder(const fs::path& folder, const fs::path& file, fs::path* resolved) {
    std::error_code ec;
    const fs::path base = resolvedPath(folder, ec);
    if (ec)
        return false;
    const fs::path target = resolvedPath(file, ec);
    if (ec)
        return false;
    if (resolved)
        *resolved = target;
    // Component by component, so that "/show" does not contain "/show2/x".
    auto b = base.begin();
    auto t = target.begin();
    for (; b != base.end(); ++b, ++t) {
        if (b->empty() && std::next(b) == base.end())
            break; // a trailing separator of the folder
        if (t == target.end() || *b != *t)
            return false;
    }
    return true;
}

std::string packageFileName(std::string_view title) {
    std::string name(title);
    for (char& c : name)
        if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos ||
            static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    while (!name.empty() && name.front() == ' ')
        name.erase(name.begin());
    return name.empty() ? "screensaver" : name;
}

bool titleNamesDevice(std::string_view title) {
    // The name holds no separator, colon or reserved character any more, and
    // no name of dots alone: what isSafeRelativePath still refuses is a device.
    return !isSafeRelativePath(packageFileName(title));
}
