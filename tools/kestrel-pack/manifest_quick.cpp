// The quick build: a manifest for a folder of pictures. The folder is walked
// for pictures this build takes, the other files are listed with the reason
// they were passed over, and the pictures become the items of a manifest
// that the manifest reader reads like any other (manifest_json.h).
#include "tools/kestrel-pack/manifest.h"

#include "common/natural_order.h"
#include "tools/kestrel-pack/manifest_json.h"
#include "tools/kestrel-pack/project_path.h"

#include <algorithm>
#include <fstream>
#include <utility>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string lowerCase(std::string text) {
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// Names that photo folders carry but that hold no pictures of the show:
// thumbnails and settings of file managers and photo programs, recycle bins.
bool isHiddenOrSystemName(const std::string& name) {
    static const char* const kSystemNames[] = {
        "thumbs.db", "desktop.ini", "ehthumbs.db", "$recycle.bin", "system volume information",
        "@eadir",    "__macosx",    "lost+found",  "icon\r"};
    if (name.empty() || name[0] == '.')
        return true;
    return std::find(std::begin(kSystemNames), std::end(kSystemNames), lowerCase(name)) !=
           std::end(kSystemNames);
}

// A picture the walk found: its file, its name in the folder and what its
// first bytes tell.
struct QuickPicture {
    fs::path file;
    std::string name;
    PictureFormat format = PictureFormat::Unknown;
    std::string dateTaken;
};

// Walks a folder for a quick build.
class QuickWalk {
public:
    QuickWalk(const fs::path& root, const QuickOptions& options, Manifest& manifest)
        : root_(root), options_(options), manifest_(manifest) {}

    bool run(std::string& error) {
        std::error_code ec;
        canonicalRoot_ = resolvedPath(root_, ec);
        if (ec || !fs::is_directory(canonicalRoot_, ec)) {
            error = root_.string() + ": cannot be listed (" +
                    (ec ? ec.message() : std::string("not a folder")) + ")";
            return false;
        }
        return walk(root_, "", error);
    }

    std::vector<QuickPicture>& pictures() { return pictures_; }

private:
    void passOver(const std::string& name, PassOverKind kind, const std::string& why) {
        manifest_.passedOver.push_back({name, kind, why});
    }

    bool walk(const fs::path& folder, const std::string& prefix, std::string& error) {
        std::error_code ec;
        fs::directory_iterator it(folder, ec), end;
        if (ec) {
            if (prefix.empty()) {
                error = folder.string() + ": cannot be listed (" + ec.message() + ")";
                return false;
            }
            passOver(prefix.substr(0, prefix.size() - 1), PassOverKind::Unreadable,
                     "a folder that cannot be listed (" + ec.message() + ")");
            return true;
        }
        for (; !ec && it != end; it.increment(ec)) {
            const std::string leaf = utf8Of(it->path().filename());
            if (isHiddenOrSystemName(leaf))
                continue;
            if (!entry(*it, prefix + leaf, error))
                return false;
        }
        if (ec && prefix.empty()) {
            error = folder.string() + ": cannot be listed (" + ec.message() + ")";
            return false;
        }
        return true;
    }

    bool entry(const fs::directory_entry& e, const std::string& name, std::string& error) {
        std::error_code ec;
        if (isLinkEntry(e.path())) {
            // Links are not followed out of the folder: a link to a folder is
            // never followed (it may lead anywhere, or round in a circle); a
            // link to a file is taken when the file lies inside the folder.
            const fs::path target = resolvedPath(e.path(), ec);
            const fs::file_status status = fs::status(target, ec);
            if (ec || !fs::exists(status)) {
                passOver(name, PassOverKind::Link, "a link to nothing");
                return true;
            }
            if (fs::is_directory(status)) {
                passOver(name, PassOverKind::Link, "a link to a folder (links are not followed)");
                return true;
            }
            if (!staysInsideFolder(canonicalRoot_, target)) {
                passOver(name, PassOverKind::Link, "a link to a file outside the folder");
                return true;
            }
            // A pipe or a device is never opened: opening a pipe waits for
            // its writer.
            if (!fs::is_regular_file(status)) {
                passOver(name, PassOverKind::NotPicture,
                         "a link to something that is not a regular file (a pipe or a device)");
                return true;
            }
            return file(e.path(), name);
        }
        if (e.is_directory(ec)) {
            if (!options_.recurse) {
                passOver(name, PassOverKind::Folder,
                         "a folder (not looked into with --no-recurse)");
                return true;
            }
            return walk(e.path(), name + "/", error);
        }
        if (!e.is_regular_file(ec)) {
            passOver(name, PassOverKind::NotPicture, "not a regular file");
            return true;
        }
        return file(e.path(), name);
    }

    bool file(const fs::path& path, const std::string& name) {
        std::ifstream in(path, std::ios::binary);
        // The head tells the format; the date taken sits in the EXIF block
        // near the start.
        std::vector<uint8_t> head(options_.captions == CaptionSource::Date ? 256 * 1024 : 4096);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        const auto got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
        if (got == 0) {
            std::error_code ec;
            const bool empty = fs::file_size(path, ec) == 0 && !ec;
            passOver(name, empty ? PassOverKind::Empty : PassOverKind::Unreadable,
                     empty ? "an empty file" : "cannot be read");
            return true;
        }
        QuickPicture found{
            path, name, sniffPictureFile(head.data(), got, utf8Of(path.filename())), {}};
        std::string why;
        if (!packerReadsFormat(found.format, &why)) {
            passOver(name,
                     found.format == PictureFormat::Unknown ? PassOverKind::NotPicture
                                                            : PassOverKind::NeedsLinux,
                     why);
            return true;
        }
        if (options_.captions == CaptionSource::Date)
            found.dateTaken = pictureDateTaken(head.data(), got);
        pictures_.push_back(std::move(found));
        return true;
    }

    fs::path root_;
    fs::path canonicalRoot_;
    const QuickOptions& options_;
    Manifest& manifest_;
    std::vector<QuickPicture> pictures_;
};

// A RAW file with a JPEG of the same name in the same folder is the same
// photo twice: the camera's JPEG is taken (unless rawToo).
void passOverRawDuplicates(std::vector<QuickPicture>& pictures, Manifest& manifest) {
    auto key = [](const std::string& name) {
        const size_t dot = name.find_last_of('.');
        return lowerCase(dot == std::string::npos ? name : name.substr(0, dot));
    };
    std::vector<std::pair<std::string, std::string>> jpegs; // key, name
    for (const QuickPicture& p : pictures)
        if (p.format == PictureFormat::Jpeg)
            jpegs.emplace_back(key(p.name), p.name);
    std::sort(jpegs.begin(), jpegs.end());
    std::vector<QuickPicture> kept;
    for (QuickPicture& p : pictures) {
        if (p.format == PictureFormat::Raw) {
            auto it = std::lower_bound(jpegs.begin(), jpegs.end(),
                                       std::make_pair(key(p.name), std::string()));
            if (it != jpegs.end() && it->first == key(p.name)) {
                const size_t slash = it->second.find_last_of('/');
                manifest.passedOver.push_back(
                    {p.name, PassOverKind::Duplicate,
                     "a RAW file beside the camera's JPEG " +
                         (slash == std::string::npos ? it->second : it->second.substr(slash + 1)) +
                         ", which is taken instead (--raw-too takes both)"});
                continue;
            }
        }
        kept.push_back(std::move(p));
    }
    pictures = std::move(kept);
}

// The caption of a picture as options say; empty for none.
std::string captionOf(const QuickPicture& p, const fs::path& root, CaptionSource source) {
    switch (source) {
    case CaptionSource::None:
        return {};
    case CaptionSource::File:
        return utf8Of(p.file.stem());
    case CaptionSource::Folder: {
        const size_t slash = p.name.find_last_of('/');
        if (slash != std::string::npos) {
            const std::string folder = p.name.substr(0, slash);
            const size_t up = folder.find_last_of('/');
            return up == std::string::npos ? folder : folder.substr(up + 1);
        }
        std::error_code ec;
        const fs::path canonical = fs::canonical(root, ec);
        return ec ? std::string() : utf8Of(canonical.filename());
    }
    case CaptionSource::Date:
        return p.dateTaken;
    }
    return {};
}

} // namespace

const char* passOverKindName(PassOverKind kind) {
    switch (kind) {
    case PassOverKind::NotPicture:
        return "not pictures";
    case PassOverKind::NeedsLinux:
        return "need the Linux build";
    case PassOverKind::Empty:
        return "empty";
    case PassOverKind::Damaged:
        return "damaged";
    case PassOverKind::TooLarge:
        return "too large";
    case PassOverKind::Unreadable:
        return "unreadable";
    case PassOverKind::Duplicate:
        return "RAW beside JPEG";
    case PassOverKind::Link:
        return "links";
    case PassOverKind::Folder:
        return "folders";
    }
    return "other";
}

bool naturalLess(const std::string& a, const std::string& b) {
    return naturalNameLess(a, b);
}

bool naturalPathLess(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (true) {
        const size_t ea = std::min(a.find('/', i), a.size());
        const size_t eb = std::min(b.find('/', j), b.size());
        const std::string pa = a.substr(i, ea - i), pb = b.substr(j, eb - j);
        if (pa != pb)
            return naturalLess(pa, pb);
        if (ea == a.size() || eb == b.size())
            return ea == a.size() && eb != b.size();
        i = ea + 1;
        j = eb + 1;
    }
}

bool quickManifest(const fs::path& folder, const std::string& title, const std::string& publisher,
                   Manifest& manifest, std::string& error, const QuickOptions& options) {
    startManifest(manifest, folder);
    // Captions start switched off unless the author chose where they come
    // from: file names rarely make good captions, and the user can turn them
    // on in the Options page.
    json j = {{"title", title},
              {"publisher", publisher},
              {"defaults", {{"captions", {{"location", options.showCaptions ? 5 : 0}}}}},
              {"items", json::array()}};
    QuickWalk walk(folder, options, manifest);
    if (!walk.run(error))
        return false;
    std::vector<QuickPicture>& pictures = walk.pictures();
    if (!options.rawToo)
        passOverRawDuplicates(pictures, manifest);
    std::sort(
        manifest.passedOver.begin(), manifest.passedOver.end(),
        [](const PassedOver& x, const PassedOver& y) { return naturalPathLess(x.name, y.name); });
    if (pictures.empty()) {
        error = folder.string() + ": holds no pictures (" + packerFormatList() + ")";
        return false;
    }
    std::sort(pictures.begin(), pictures.end(), [](const QuickPicture& x, const QuickPicture& y) {
        return naturalPathLess(x.name, y.name);
    });
    for (const QuickPicture& p : pictures) {
        std::string caption = captionOf(p, folder, options.captions);
        json item = {{"image", utf8Of(fs::absolute(p.file))}};
        std::string converted;
        if (!caption.empty() && toSingleByte(caption, converted) && converted.size() <= kCaptionMax)
            item["caption"] = caption;
        j["items"].push_back(item);
    }
    // The folder stands in for the manifest in messages.
    if (!readManifestDocument(j, folder / "(quick build)", "folder", manifest, error))
        return false;
    for (size_t i = 0; i < pictures.size(); ++i)
        manifest.items[i].where = pictures[i].name;
    manifest.quick = true;
    manifest.strict = options.strict;
    return true;
}
