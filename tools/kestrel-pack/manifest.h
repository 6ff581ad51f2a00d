#pragma once
// What kestrel-pack build makes a screen saver from: a manifest (JSON, see
// docs/kestrel-pack.md) or a folder of pictures. The manifest is read into a
// Manifest with every record's content decided; files are named, not yet read.
#include "engine/store/catalogue_records.h"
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
    std::string where;               // "items[3]" for messages
};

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
    // Item pictures (and an opening picture) larger than this are reduced.
    FitBox fit;
    // Quick mode: the files of the folder it did not take, "NAME: why".
    std::vector<std::string> passedOver;
};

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
bool loadManifest(const std::filesystem::path& file, Manifest& manifest, std::string& error,
                  bool allowOutside = false);

// The same from JSON text (file is used for messages and relative paths).
bool parseManifest(const std::string& text, const std::filesystem::path& file, Manifest& manifest,
                   std::string& error, bool allowOutside = false);

// A manifest for a folder of pictures (every file whose first bytes are a
// picture format this build takes, sorted by name), each captioned with its
// file name; captions are off until the user chooses a caption location. The
// other files of the folder are listed in manifest.passedOver with the reason.
bool quickManifest(const std::filesystem::path& folder, const std::string& title,
                   const std::string& publisher, Manifest& manifest, std::string& error);

// Reads every file the manifest names (pictures converted where the engine
// needs it, see picture_convert.h) and adds all records to the content store
// writer (and the audio tracks to the audio writer) in catalogue order. Nothing
// is written to disk. progress(done, total) is called after each item.
bool addManifestRecords(const Manifest& manifest, StoreWriter& content, StoreWriter& audio,
                        std::string& error,
                        const std::function<void(size_t, size_t)>& progress = {});

// Builds the stores: the content store at contentPath and, when the manifest has
// audio tracks, the audio store at audioPath. Each file is replaced only when it
// has been written completely; on any error nothing is left half-written.
bool buildStores(const Manifest& manifest, const std::filesystem::path& contentPath,
                 const std::filesystem::path& audioPath, const std::string& recordKey,
                 const std::string& keyPhrase, std::string& error,
                 const std::function<void(size_t, size_t)>& progress = {});
