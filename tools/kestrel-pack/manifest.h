#pragma once
// What kestrel-pack build makes a screen saver from: a manifest (JSON, see
// docs/kestrel-pack.md) or a folder of pictures. The manifest is read into a
// Manifest with every record's content decided; files are named, not yet read.
// The JSON reader is manifest.cpp, the quick build of a folder
// manifest_quick.cpp, the defaults manifest_defaults.cpp and the records
// manifest_records.cpp.
#include "engine/records/catalogue_records.h"
#include "engine/records/folder_source.h"
#include "tools/kestrel-pack/picture_convert.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class StoreWriter;

// An item's or the opening item's data: a picture file, or a reference to a
// video or Flash movie that lies beside the engine.
struct ManifestMedia {
    enum class Kind { Image, Video, Animation } kind = Kind::Image;
    std::filesystem::path file; // Image: the picture file
    std::string reference;      // Video, Animation: path relative to the engine's folder
};

struct ManifestItem {
    ManifestMedia media;
    std::string caption;
    std::string link;
    std::filesystem::path thumbnail; // empty: no thumbnail record
    std::string where;               // "items[3]" (quick mode: the path in the folder) for messages
};

// Why a quick build left a file out; the build's summary counts each kind.
enum class PassOverKind {
    NotPicture, // no picture format this build takes
    NeedsLinux, // a format only the Linux build converts
    Empty,      // a file of no bytes
    Damaged,    // a picture that does not decode
    TooLarge,   // larger than kestrel-pack converts, or than memory allows
    Unreadable, // cannot be read
    Duplicate,  // a RAW file beside the camera's JPEG of the same name
    Link,       // a link to a folder, or to a file outside the folder
    Folder,     // a folder, with --no-recurse
};

struct PassedOver {
    std::string name; // path in the folder, '/'-separated
    PassOverKind kind = PassOverKind::NotPicture;
    std::string why;
    std::string text() const { return name + ": " + why; }
};

// "not pictures", "damaged", ... for the summary line.
const char* passOverKindName(PassOverKind kind);

// How a quick build reads the folder and captions the pictures.
enum class CaptionSource { None, File, Folder, Date };

struct QuickOptions {
    bool recurse = true; // look into sub-folders
    bool rawToo = false; // take a RAW file even beside a JPEG of the same name
    bool strict = false; // stop at the first picture that does not convert
    CaptionSource captions = CaptionSource::File;
    // Captions chosen on the command line are shown (bottom middle);
    // otherwise they start switched off.
    bool showCaptions = false;
};

// "IMG_9.jpg" before "IMG_10.jpg": runs of digits compare by their value,
// letters without regard to case; paths compare folder by folder.
bool naturalLess(const std::string& a, const std::string& b);
bool naturalPathLess(const std::string& a, const std::string& b);

struct ManifestOpening {
    OpeningItem parameters{};
    ManifestMedia media;
};

struct Manifest {
    std::filesystem::path source; // the manifest file or the picture folder, for messages
    ScreenSaverInfo info{};
    ContentInfo content{}; // follows from the items, audio and opening item
    InterfaceInfo interfaceInfo{};
    SaverSettings settings{};
    AllowFlags allow{};
    std::filesystem::path banner;  // picture 000/015; the banner flag is on when given
    std::filesystem::path readMe;  // RTF file 000/019
    std::filesystem::path preview; // picture 000/022
    std::filesystem::path videoNotice;
    std::filesystem::path animationNotice;
    std::optional<ManifestOpening> opening;
    std::vector<ManifestItem> items;
    std::vector<std::filesystem::path> audio; // tracks of the audio store
    // The pictures come from the user's folders (record settings/folders);
    // the manifest's folders are the defaults, expanded on the user's machine.
    std::optional<FolderSource> userFolders;
    // Item pictures (and an opening picture) larger than this are reduced.
    FitBox fit;
    // Quick mode: the files of the folder it did not take, with the reason.
    std::vector<PassedOver> passedOver;
    // Quick mode: a picture that does not convert is passed over (unless
    // strict) instead of stopping the build.
    bool quick = false;
    // The monitors setting was given: only then is its record written, so a
    // store without it keeps the engine's default.
    bool monitorsDefault = false;
    // The same for the motion setting ("none", "gentle", "lively").
    bool motionDefault = false;
    // And for the background by name ("color", "eyedrop", "blurred").
    bool backgroundDefault = false;
    // And for the keys setting ("anyKey", "arrows", "arrowsAndMore").
    bool keysDefault = false;
    bool strict = false;
};

// What a build did beyond the records: for quick builds, the pictures it
// stored and those it passed over on the way.
struct BuildOutcome {
    size_t pictures = 0;
    std::vector<PassedOver> passedOver;
};

// Called after each item and track: done, total, and the item's name.
using BuildProgress = std::function<void(size_t done, size_t total, const std::string& current)>;

// The author defaults used where a manifest leaves a block out: ten seconds per
// item in random order, pictures fitted to the screen with interpolation and
// centred on black, captions bottom middle in white 14-point Arial with a black
// shadow, videos fitted at their own rate, normal mouse sensitivity.
SaverSettings defaultAuthorSettings();

// The built-in effect list: 51 named effects that use all 22 transition kinds.
EffectList defaultEffectList();

// Reads a manifest file. Paths in it are relative to the manifest's folder.
// On failure error names the file and the field that is wrong. Unless
// allowOutside is set, every file must lie in the manifest's folder or below
// it once symbolic links are resolved (see project_path.h).
// Unless allowNetworkFolders is set, every userFolders default must pass
// isLocalDefaultFolder (folder_source.h).
bool loadManifest(const std::filesystem::path& file, Manifest& manifest, std::string& error,
                  bool allowOutside = false, bool allowNetworkFolders = false);

// The same from JSON text (file is used for messages and relative paths).
bool parseManifest(const std::string& text, const std::filesystem::path& file, Manifest& manifest,
                   std::string& error, bool allowOutside = false, bool allowNetworkFolders = false);

// Why a store default folder that fails isLocalDefaultFolder is refused, for
// "WHERE: <problem>" (names --allow-network-folders).
std::string networkFolderProblem(const std::string& folder);

// A manifest for a folder of pictures: every file of it and of its
// sub-folders whose first bytes (or, for RAW files, name) are a picture format
// this build takes, in natural path order, captioned as options says. Hidden
// and system files are skipped; links to folders are not followed, links to
// files outside the folder are refused. The other files are listed in
// manifest.passedOver with the reason.
bool quickManifest(const std::filesystem::path& folder, const std::string& title,
                   const std::string& publisher, Manifest& manifest, std::string& error,
                   const QuickOptions& options = {});

// Reads every file the manifest names (pictures converted where the engine
// needs it, see picture_convert.h) and adds all records to the content store
// writer (and the audio tracks to the audio writer) in catalogue order. Nothing
// is written to disk. Pictures are converted on jobs threads (0: one per
// core); the records are the same, byte for byte, whatever the number.
// progress is called after each item. A quick manifest's pictures that do not
// convert are passed over into outcome (see Manifest::quick).
bool addManifestRecords(const Manifest& manifest, StoreWriter& content, StoreWriter& audio,
                        std::string& error, const BuildProgress& progress = {},
                        BuildOutcome* outcome = nullptr, unsigned jobs = 1);

// The bytes of a picture file read to tell its format before the whole file
// is read.
inline constexpr size_t kPictureHeaderBytes = 4096;

// The most bytes of picture files that a build with several jobs holds at
// once (read, converting, or waiting for their turn to be stored); the item
// whose turn it is goes ahead even when it alone is larger.
inline constexpr uint64_t kPictureBytesInFlight = uint64_t{512} << 20;

// Runs work(i) for every i below count on up to jobs threads, never more than
// 2 x jobs items ahead of consume, which runs on the calling thread in index
// order (so the output is that of one thread), and never with more than
// byteBudget bytes (bytesOf(i) for item i) of items started and not yet
// consumed; items start in index order, and the item consume waits for
// always goes ahead (alone, when it is larger than the budget).
// Stops early when consume returns false; false then.
bool runInOrder(size_t count, unsigned jobs, uint64_t byteBudget,
                const std::function<uint64_t(size_t)>& bytesOf,
                const std::function<void(size_t)>& work,
                const std::function<bool(size_t)>& consume);

// Builds the stores: the content store at contentPath and, when the manifest has
// audio tracks, the audio store at audioPath. Each file is replaced only when it
// has been written completely; on any error nothing is left half-written.
bool buildStores(const Manifest& manifest, const std::filesystem::path& contentPath,
                 const std::filesystem::path& audioPath, const std::string& recordKey,
                 const std::string& keyPhrase, std::string& error,
                 const BuildProgress& progress = {}, BuildOutcome* outcome = nullptr,
                 unsigned jobs = 1);
