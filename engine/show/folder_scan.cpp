#include "engine/show/folder_scan.h"

#include <algorithm>

namespace {

char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

std::u16string lowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = foldAscii(c);
    return out;
}

} // namespace

PictureFileKind pictureFileKind(std::u16string_view name) {
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot == 0)
        return PictureFileKind::None;
    const std::u16string ext = lowerAscii(name.substr(dot + 1));
    static const char16_t* const kEngine[] = {u"jpg", u"jpeg", u"jpe", u"jfif", u"png", u"gif",
                                              u"bmp", u"dib",  u"jp2", u"j2k",  u"j2c", u"jpc"};
    // What the system's imaging codecs may read: some come with the system,
    // others with codec packs (HEIF, AVIF, camera RAW).
    static const char16_t* const kSystem[] = {
        u"tif", u"tiff", u"webp", u"heic", u"heif", u"avif", u"jxr", u"wdp", u"hdp", u"jxl",
        u"dng", u"cr2",  u"cr3",  u"crw",  u"nef",  u"nrw",  u"arw", u"sr2", u"srf", u"orf",
        u"rw2", u"raf",  u"pef",  u"srw",  u"erf",  u"kdc",  u"mrw", u"3fr", u"rwl", u"x3f"};
    for (const char16_t* e : kEngine)
        if (ext == e)
            return PictureFileKind::Engine;
    for (const char16_t* e : kSystem)
        if (ext == e)
            return PictureFileKind::System;
    return PictureFileKind::None;
}

std::u16string longPathForm(const std::u16string& path) {
    // The limit of a folder's name for CreateDirectory; a listing adds "\*".
    constexpr size_t kShortest = 248;
    if (path.size() < kShortest || path.starts_with(u"\\\\?\\"))
        return path;
    std::u16string out = path;
    for (char16_t& c : out)
        if (c == u'/')
            c = u'\\';
    const bool drive = out.size() >= 3 &&
                       ((out[0] >= u'A' && out[0] <= u'Z') || (out[0] >= u'a' && out[0] <= u'z')) &&
                       out[1] == u':' && out[2] == u'\\';
    if (drive)
        return u"\\\\?\\" + out;
    if (out.starts_with(u"\\\\") && out.size() > 2 && out[2] != u'\\' && out[2] != u'.' &&
        out[2] != u'?')
        return u"\\\\?\\UNC\\" + out.substr(2);
    return path;
}

bool naturalNameLess(std::u16string_view a, std::u16string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the runs by value: skip leading zeros, then length, then digits.
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == u'0')
                ++si;
            while (sj + 1 < ej && b[sj] == u'0')
                ++sj;
            if (ei - si != ej - sj)
                return ei - si < ej - sj;
            const int c = a.substr(si, ei - si).compare(b.substr(sj, ej - sj));
            if (c != 0)
                return c < 0;
            i = ei, j = ej;
            continue;
        }
        const char16_t x = foldAscii(a[i]), y = foldAscii(b[j]);
        if (x != y)
            return x < y;
        ++i, ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b; // equal but for case or leading zeros: a fixed order all the same
}

std::vector<std::u16string> distinctRoots(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders) {
    std::vector<std::u16string> out, folded;
    for (std::u16string root : roots) {
        // "C:\" keeps its separator; "C:\Photos\" does not.
        while (root.size() > 1 && root.back() == kPathSeparator &&
               !(root.size() == 3 && root[1] == u':'))
            root.pop_back();
        if (root.empty())
            continue;
        const std::u16string key = lowerAscii(root);
        bool covered = false;
        for (const std::u16string& f : folded) {
            if (key == f)
                covered = true;
            else if (includeSubfolders && key.size() > f.size() && key.starts_with(f) &&
                     (f.back() == kPathSeparator || key[f.size()] == kPathSeparator))
                covered = true;
        }
        if (covered)
            continue;
        out.push_back(root);
        folded.push_back(key);
    }
    return out;
}

FolderScanCounts scanFolders(FolderLister& lister, const std::vector<std::u16string>& roots,
                             const FolderScanOptions& options, FoundPictures& found,
                             const std::atomic<bool>& stop) {
    FolderScanCounts counts;
    struct Pending {
        std::u16string path;
        uint32_t parent; // FoundPictures::kNoFolder for a root
        std::u16string name;
        size_t depth;
    };
    const std::vector<std::u16string> walk = distinctRoots(roots, options.includeSubfolders);
    std::vector<Pending> stack;
    for (size_t r = walk.size(); r-- > 0;)
        stack.push_back({walk[r], FoundPictures::kNoFolder, walk[r], 0});

    std::vector<FolderEntry> files, folders;
    while (!stack.empty() && !stop.load(std::memory_order_relaxed)) {
        Pending folder = std::move(stack.back());
        stack.pop_back();
        files.clear();
        folders.clear();
        const bool listed = lister.list(folder.path, [&](const FolderEntry& e) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            if (e.name.empty() || e.name == u"." || e.name == u"..")
                return true;
            if (e.hidden || e.system) {
                ++counts.hiddenSkipped;
                return true;
            }
            if (e.isFolder) {
                if (e.reparsePoint)
                    ++counts.linksSkipped; // never followed: it may lead back up
                else if (options.includeSubfolders)
                    folders.push_back(e);
                return true;
            }
            if (pictureFileKind(e.name) == PictureFileKind::None)
                ++counts.otherFiles;
            else
                files.push_back(e);
            return true;
        });
        if (stop.load(std::memory_order_relaxed))
            break;
        if (!listed) {
            ++counts.foldersPassedOver;
            continue;
        }
        ++counts.foldersListed;
        auto byName = [](const FolderEntry& a, const FolderEntry& b) {
            return naturalNameLess(a.name, b.name);
        };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        if (files.empty() && folders.empty())
            continue;
        const uint32_t number = found.addFolder(folder.parent, folder.name);
        if (number == FoundPictures::kNoFolder)
            break; // the list is full
        for (const FolderEntry& f : files)
            if (!found.addPicture(number, f.name))
                break;
        if (folder.depth + 1 > options.maxDepth) {
            counts.foldersPassedOver += folders.size();
            continue;
        }
        for (size_t k = folders.size(); k-- > 0;) {
            std::u16string path = folder.path;
            if (path.back() != kPathSeparator)
                path.push_back(kPathSeparator);
            path += folders[k].name;
            stack.push_back({std::move(path), number, folders[k].name, folder.depth + 1});
        }
    }
    found.finish();
    return counts;
}
