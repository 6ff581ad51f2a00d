#include "engine/show/folder_scan.h"

#include <algorithm>
#include <new>

namespace {

char16_t foldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string lowerAscii(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out)
        c = foldAscii(c);
    return out;
}

// "C:\" keeps its separator; "C:\Photos\" does not.
std::u16string trimmedRoot(std::u16string root) {
    while (root.size() > 1 && root.back() == kPathSeparator &&
           !(root.size() == 3 && root[1] == u':'))
        root.pop_back();
    return root;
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
    if (path.starts_with(u"\\\\?\\"))
        return path;
    std::u16string in = path;
    for (char16_t& c : in)
        if (c == u'/')
            c = u'\\';
    const bool drive = in.size() >= 3 &&
                       ((in[0] >= u'A' && in[0] <= u'Z') || (in[0] >= u'a' && in[0] <= u'z')) &&
                       in[1] == u':' && in[2] == u'\\';
    const bool share = in.starts_with(u"\\\\") && in.size() > 2 && in[2] != u'\\' &&
                       in[2] != u'.' && in[2] != u'?';
    if (!drive && !share)
        return path;
    // The part that ".." never goes above: "C:" or "server\share".
    std::u16string out;
    size_t at = 0;
    if (drive) {
        out = u"\\\\?\\" + in.substr(0, 2);
        at = 3;
    } else {
        out = u"\\\\?\\UNC";
        at = 2;
        for (int part = 0; part < 2 && at < in.size(); ++part) {
            const size_t end = std::min(in.find(u'\\', at), in.size());
            out += u'\\';
            out += in.substr(at, end - at);
            at = end + 1;
        }
    }
    const size_t base = out.size();
    while (at < in.size()) {
        const size_t end = std::min(in.find(u'\\', at), in.size());
        const std::u16string_view name(in.data() + at, end - at);
        at = end + 1;
        if (name.empty() || name == u".")
            continue;
        if (name == u"..") {
            const size_t cut = out.find_last_of(u'\\');
            if (out.size() > base && cut != std::u16string::npos && cut >= base)
                out.resize(cut);
            continue;
        }
        out += u'\\';
        out += name;
    }
    if (out.size() == base)
        out += u'\\'; // a drive's or share's root
    return out;
}

std::u16string fileExtension(std::u16string_view name) {
    const size_t dot = name.find_last_of(u'.');
    if (dot == std::u16string_view::npos || dot == 0)
        return {};
    return lowerAscii(name.substr(dot + 1));
}

bool looksLikePicture(const uint8_t* head, size_t size) {
    auto starts = [&](std::initializer_list<int> bytes, size_t at = 0) {
        if (size < at + bytes.size())
            return false;
        size_t i = at;
        for (const int b : bytes)
            if (b >= 0 && head[i++] != static_cast<uint8_t>(b))
                return false;
            else if (b < 0)
                ++i;
        return true;
    };
    if (head == nullptr || size < 4)
        return false;
    // A box-based file (HEIF, AVIF, CR3, JPEG XL's container): "ftyp" or "jP  ".
    if (starts({'f', 't', 'y', 'p'}, 4) || starts({0, 0, 0, 12, 'j', 'P', ' ', ' '}) ||
        starts({0, 0, 0, 12, 'J', 'X', 'L', ' '}))
        return true;
    return starts({0xFF, 0xD8, 0xFF}) ||                                   // JPEG
           starts({0x89, 'P', 'N', 'G'}) ||                                // PNG
           starts({'G', 'I', 'F', '8'}) ||                                 // GIF
           starts({'B', 'M'}) ||                                           // BMP
           starts({0xFF, 0x4F, 0xFF, 0x51}) ||                             // JPEG 2000 codestream
           starts({'I', 'I', 42, 0}) || starts({'M', 'M', 0, 42}) ||       // TIFF and its RAWs
           starts({'I', 'I', 43, 0}) || starts({'M', 'M', 0, 43}) ||       // BigTIFF
           starts({'I', 'I', 0xBC}) ||                                     // JPEG XR
           starts({'I', 'I', 'R', 'O'}) || starts({'I', 'I', 'R', 'S'}) || // Olympus RAW
           starts({'I', 'I', 'U', 0}) ||                                   // Panasonic RAW
           starts({'I', 'I', 0x1A, 0, 0, 0, 'H', 'E', 'A', 'P'}) ||        // Canon CRW
           starts({'R', 'I', 'F', 'F', -1, -1, -1, -1, 'W', 'E', 'B', 'P'}) ||
           starts({'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M'}) || // Fujifilm RAF
           starts({'F', 'O', 'V', 'b'}) ||                     // Sigma X3F
           starts({0, 'M', 'R', 'M'}) ||                       // Minolta MRW
           starts({0xFF, 0x0A});                               // JPEG XL codestream
}

std::vector<uint32_t> distinctRootNumbers(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders) {
    std::vector<uint32_t> out;
    std::vector<std::u16string> folded;
    for (size_t n = 0; n < roots.size(); ++n) {
        const std::u16string root = trimmedRoot(roots[n]);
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
        out.push_back(static_cast<uint32_t>(n));
        folded.push_back(key);
    }
    return out;
}

std::vector<std::u16string> distinctRoots(const std::vector<std::u16string>& roots,
                                          bool includeSubfolders) {
    std::vector<std::u16string> out;
    for (const uint32_t n : distinctRootNumbers(roots, includeSubfolders))
        out.push_back(trimmedRoot(roots[n]));
    return out;
}

namespace {

// The walk over one lister: the state shared by its parts.
class Walk {
public:
    Walk(FolderLister& lister, const FolderScanOptions& options, FoundPictures& found,
         const std::atomic<bool>& stop)
        : lister_(lister), options_(options), found_(found), stop_(stop) {}

    // A folder still to walk. With `number` set it has been listed already
    // and only its pictures (`files`) are still to add.
    struct Pending {
        std::u16string path;
        uint32_t parent = FoundPictures::kNoFolder; // kNoFolder for a root
        std::u16string name;
        size_t depth = 0;
        uint32_t root = 0; // its root's number
        uint32_t number = FoundPictures::kNoFolder;
        std::vector<FolderEntry> files;
    };

    bool stopped() const { return stop_.load(std::memory_order_relaxed); }
    // False once the walk must end: stopped, or the list is full.
    bool going() const { return !ended_ && !stopped(); }

    // Lists folder into files and folders, each in name order; false when it
    // cannot be listed.
    bool list(const std::u16string& path, std::vector<FolderEntry>& files,
              std::vector<FolderEntry>& folders) {
        files.clear();
        folders.clear();
        size_t entries = 0;
        bool cut = false;
        const bool listed = lister_.list(path, [&](const FolderEntry& e) {
            if (stopped())
                return false;
            if (e.name.empty() || e.name == u"." || e.name == u"..")
                return true;
            if (++entries > options_.maxEntriesPerFolder) {
                cut = true; // a folder without end (a share that streams entries)
                return false;
            }
            if (e.hidden || e.system) {
                ++counts.hiddenSkipped;
                return true;
            }
            if (e.isFolder) {
                if (e.reparsePoint)
                    ++counts.linksSkipped; // never followed: it may lead back up
                else if (options_.includeSubfolders)
                    folders.push_back(e);
                return true;
            }
            if (!takesFile(e.name)) {
                ++counts.otherFiles;
            } else if (e.reparsePoint) {
                ++counts.linksSkipped; // a file link is refused like a folder link
            } else if (e.remote) {
                ++counts.remoteSkipped; // the show must not download the user's library
                found_.countRemote();
            } else {
                files.push_back(e);
            }
            return true;
        });
        if (cut)
            ++counts.entriesCut;
        auto byName = [](const FolderEntry& a, const FolderEntry& b) {
            return naturalNameLess(a.name, b.name);
        };
        std::sort(files.begin(), files.end(), byName);
        std::sort(folders.begin(), folders.end(), byName);
        if (listed)
            ++counts.foldersListed;
        else
            ++counts.foldersPassedOver;
        return listed;
    }

    // A folder's number in found, with files added as its pictures;
    // kNoFolder when it is empty or the list is full.
    uint32_t keep(const Pending& folder, const std::vector<FolderEntry>& files, bool empty) {
        if (empty)
            return FoundPictures::kNoFolder;
        const uint32_t number = folder.parent == FoundPictures::kNoFolder
                                    ? found_.addRoot(folder.root, folder.name)
                                    : found_.addFolder(folder.parent, folder.name);
        if (number == FoundPictures::kNoFolder)
            ended_ = true;
        else
            addPictures(number, files);
        return number;
    }

    void addPictures(uint32_t number, const std::vector<FolderEntry>& files) {
        for (const FolderEntry& f : files) {
            if (found_.count() >= options_.maxPictures || !found_.addPicture(number, f.name)) {
                ended_ = true; // the list is full
                return;
            }
        }
    }

    // The sub-folders of folder (listed as folders), in order, as pending
    // walks; none past the depth limit.
    std::vector<Pending> below(const Pending& folder, uint32_t number,
                               const std::vector<FolderEntry>& folders, size_t from, size_t to) {
        std::vector<Pending> out;
        if (from >= to)
            return out;
        if (folder.depth + 1 > options_.maxDepth) {
            counts.foldersPassedOver += to - from;
            return out;
        }
        for (size_t k = from; k < to; ++k) {
            std::u16string path = folder.path;
            if (path.back() != kPathSeparator)
                path.push_back(kPathSeparator);
            path += folders[k].name;
            out.push_back({std::move(path),
                           number,
                           folders[k].name,
                           folder.depth + 1,
                           folder.root,
                           FoundPictures::kNoFolder,
                           {}});
        }
        return out;
    }

    // Walks what stack holds, its top first.
    void run(std::vector<Pending>& stack) {
        std::vector<FolderEntry> files, folders;
        while (!stack.empty() && going()) {
            Pending folder = std::move(stack.back());
            stack.pop_back();
            if (folder.number != FoundPictures::kNoFolder) {
                addPictures(folder.number, folder.files);
                continue;
            }
            if (!list(folder.path, files, folders) || !going())
                continue;
            const uint32_t number = keep(folder, files, files.empty() && folders.empty());
            if (number == FoundPictures::kNoFolder)
                continue;
            std::vector<Pending> sub = below(folder, number, folders, 0, folders.size());
            for (size_t k = sub.size(); k-- > 0;)
                stack.push_back(std::move(sub[k]));
        }
    }

    FolderScanCounts counts;

private:
    bool takesFile(const std::u16string& name) const {
        switch (pictureFileKind(name)) {
        case PictureFileKind::None:
            return false;
        case PictureFileKind::Engine:
            return true;
        case PictureFileKind::System:
            break;
        }
        if (!options_.systemCodecsKnown)
            return true;
        const std::u16string ext = fileExtension(name);
        return std::find(options_.systemExtensions.begin(), options_.systemExtensions.end(), ext) !=
               options_.systemExtensions.end();
    }

    FolderLister& lister_;
    const FolderScanOptions& options_;
    FoundPictures& found_;
    const std::atomic<bool>& stop_;
    bool ended_ = false;
};

// The folder components of a saved position (its last component, the file,
// left out); false when the position cannot be a path the walk made.
bool positionFolders(const std::u16string& relative, std::vector<std::u16string>& folders) {
    folders.clear();
    size_t at = 0;
    while (at <= relative.size()) {
        const size_t end = std::min(relative.find(kPathSeparator, at), relative.size());
        const std::u16string name = relative.substr(at, end - at);
        if (name.empty() || name == u"." || name == u".." ||
            name.find_first_of(u"/:") != std::u16string::npos)
            return false;
        folders.push_back(name);
        at = end + 1;
    }
    folders.pop_back(); // the picture's own name
    return true;
}

void walkAll(Walk& walk, const std::vector<std::u16string>& roots,
             const FolderScanOptions& options) {
    using Pending = Walk::Pending;
    const std::vector<uint32_t> numbers = distinctRootNumbers(roots, options.includeSubfolders);
    auto rootWalk = [&](uint32_t n) {
        const std::u16string path = trimmedRoot(roots[n]);
        return Pending{path, FoundPictures::kNoFolder, path, 0, n, FoundPictures::kNoFolder, {}};
    };
    std::vector<std::u16string> chain;
    const auto startAt = std::find(numbers.begin(), numbers.end(), options.startRoot);
    if (options.startAt.empty() || startAt == numbers.end() ||
        !positionFolders(options.startAt, chain)) {
        std::vector<Pending> stack;
        for (size_t r = numbers.size(); r-- > 0;)
            stack.push_back(rootWalk(numbers[r]));
        walk.run(stack);
        return;
    }
    if (!options.includeSubfolders)
        chain.clear();
    // First the saved folder's subtree, then what follows it in the walk (the
    // later sub-folders of each folder above it, the later roots); then the
    // roots before it, and what comes before it in its own root.
    std::vector<Pending> after, before;
    const size_t startIndex = static_cast<size_t>(startAt - numbers.begin());
    for (size_t r = numbers.size(); r-- > startIndex + 1;)
        after.push_back(rootWalk(numbers[r]));
    for (size_t r = 0; r < startIndex; ++r)
        before.push_back(rootWalk(numbers[r]));
    Pending folder = rootWalk(*startAt);
    std::vector<FolderEntry> files, folders;
    size_t level = 0;
    for (; level < chain.size() && walk.going(); ++level) {
        if (!walk.list(folder.path, files, folders) || !walk.going())
            break;
        // Its pictures wait for the end; the folder itself is kept now.
        const uint32_t number = walk.keep(folder, {}, files.empty() && folders.empty());
        if (number == FoundPictures::kNoFolder)
            break;
        // The sub-folders before the next folder on the way, and after it.
        size_t split = 0;
        while (split < folders.size() && naturalNameLess(folders[split].name, chain[level]))
            ++split;
        std::vector<Pending> next;
        if (split < folders.size() && folders[split].name == chain[level])
            next = walk.below(folder, number, folders, split, split + 1); // none when too deep
        Pending filesOf = folder;
        filesOf.number = number;
        filesOf.files = std::move(files);
        files = {};
        before.push_back(std::move(filesOf));
        for (Pending& p : walk.below(folder, number, folders, 0, split))
            before.push_back(std::move(p));
        std::vector<Pending> later =
            walk.below(folder, number, folders, split + next.size(), folders.size());
        for (size_t k = later.size(); k-- > 0;)
            after.push_back(std::move(later[k]));
        if (next.empty()) {
            level = chain.size() + 1; // the saved folder is gone: what follows it
            break;
        }
        folder = std::move(next.front());
    }
    if (level == chain.size())
        after.push_back(std::move(folder));
    walk.run(after);
    std::reverse(before.begin(), before.end());
    walk.run(before);
}

} // namespace

FolderScanCounts scanFolders(FolderLister& lister, const std::vector<std::u16string>& roots,
                             const FolderScanOptions& options, FoundPictures& found,
                             const std::atomic<bool>& stop) {
    Walk walk(lister, options, found, stop);
    // This runs on the walk's own thread: running out of memory there (a
    // share that streams millions of entries) ends the walk, not the process.
    try {
        walkAll(walk, roots, options);
    } catch (const std::bad_alloc&) {
        walk.counts.memoryRanOut = true;
    }
    found.finish();
    return walk.counts;
}
