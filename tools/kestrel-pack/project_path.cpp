#include "tools/kestrel-pack/project_path.h"

#include <system_error>

namespace fs = std::filesystem;

bool staysInsideFolder(const fs::path& folder, const fs::path& file, fs::path* resolved) {
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        return false;
    const fs::path target = fs::weakly_canonical(fs::absolute(file, ec), ec);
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
