#include "audio/audio_decoder.h"
#include "engine/show/image_compose.h"
#include "tools/kestrel-pack/manifest.h"

#include "engine/show/image_layout.h"
#include "engine/store/store_writer.h"

#include <cstring>
#include <fstream>
#include <limits>

namespace fs = std::filesystem;

namespace {

class RecordBuilder {
public:
    RecordBuilder(StoreWriter& writer, std::string& error) : writer_(writer), error_(error) {}

    bool fail(const std::string& what, const std::string& problem) {
        error_ = what + ": " + problem;
        return false;
    }

    bool add(const char* group, const std::string& name, std::vector<uint8_t> data) {
        if (!writer_.add(group, name, std::move(data)))
            return fail(std::string(group) + "/" + name, "is not a valid record name");
        return true;
    }

    template <class T> bool addFixed(const char* group, const std::string& name, const T& value) {
        return add(group, name, recordBytes(value));
    }

    // The whole file, which must exist and hold something.
    bool readFile(const fs::path& file, const std::string& what, std::vector<uint8_t>& data) {
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            return fail(file.string(), "missing " + what);
        uintmax_t size = fs::file_size(file, ec);
        if (ec)
            return fail(file.string(), "cannot be read (" + ec.message() + ")");
        if (size == 0)
            return fail(file.string(), "is empty");
        if (size > std::numeric_limits<uint32_t>::max() / 2)
            return fail(file.string(), "is too large for a store record");
        data.resize(static_cast<size_t>(size));
        std::ifstream in(file, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size)))
            return fail(file.string(), "cannot be read");
        return true;
    }

    // A picture as the engine shows it: converted, turned upright and reduced
    // to fit where needed (picture_convert.h).
    bool readPicture(const fs::path& file, std::vector<uint8_t>& data, const FitBox& fit = {}) {
        if (!readFile(file, "picture", data))
            return false;
        std::string why;
        if (!preparePicture(data, fit, why))
            return fail(file.string(), why);
        return true;
    }

    bool addPicture(const char* group, const std::string& name, const fs::path& file) {
        std::vector<uint8_t> data;
        return readPicture(file, data) && add(group, name, std::move(data));
    }

    // The record bytes of an item's data: the picture, or the reference text.
    bool mediaData(const ManifestMedia& media, std::vector<uint8_t>& data, const FitBox& fit = {}) {
        if (media.kind == ManifestMedia::Kind::Image)
            return readPicture(media.file, data, fit);
        std::string_view prefix = media.kind == ManifestMedia::Kind::Video
                                      ? kVideoReferencePrefix
                                      : kAnimationReferencePrefix;
        // The prefix, the path and a terminating zero.
        std::string text = std::string(prefix) + media.reference;
        data.assign(text.size() + 1, 0);
        std::memcpy(data.data(), text.data(), text.size());
        return true;
    }

    bool addMedia(const char* group, const std::string& name, const ManifestMedia& media,
                  const FitBox& fit) {
        std::vector<uint8_t> data;
        return mediaData(media, data, fit) && add(group, name, std::move(data));
    }

private:
    StoreWriter& writer_;
    std::string& error_;
};

// The item's thumbnail: the manifest's file when it names one, else made from
// the item's picture, fitted into the picture area of the store's cell shape
// and stored as a JPEG. Videos and animations get one only from the manifest.
// picture is the item's data as stored.
bool addThumbnail(RecordBuilder& b, const Manifest& m, const ManifestItem& item,
                  const std::string& name, const std::vector<uint8_t>& picture) {
    using namespace records;
    if (!item.thumbnail.empty())
        return b.addPicture(kThumbnailGroup, name, item.thumbnail);
    if (item.media.kind != ManifestMedia::Kind::Image)
        return true;
    const bool large = m.interfaceInfo.largeThumbnails != 0;
    std::vector<uint8_t> jpeg;
    if (!makeThumbnail(picture.data(), picture.size(), large ? 92 : 63, large ? 83 : 44, jpeg))
        return b.fail(item.media.file.string(),
                      "cannot make a thumbnail: the picture does not decode");
    return b.add(kThumbnailGroup, name, std::move(jpeg));
}

bool addResources(RecordBuilder& b, const Manifest& m) {
    using namespace records;
    if (!m.banner.empty() && !b.addPicture(kResourceGroup, kBannerPictureName, m.banner))
        return false;
    if (!m.readMe.empty()) {
        std::vector<uint8_t> text;
        if (!b.readFile(m.readMe, "Read Me document", text))
            return false;
        static constexpr char kRtf[] = "{\\rtf";
        if (text.size() < 5 || std::memcmp(text.data(), kRtf, 5) != 0)
            return b.fail(m.readMe.string(), "not a Rich Text Format document");
        if (!b.add(kResourceGroup, kReadMeName, std::move(text)))
            return false;
    }
    if (!m.preview.empty() && !b.addPicture(kResourceGroup, kPreviewPictureName, m.preview))
        return false;
    if (m.opening && (!b.addFixed(kResourceGroup, kOpeningParametersName, m.opening->parameters) ||
                      !b.addMedia(kResourceGroup, kOpeningDataName, m.opening->media, m.fit)))
        return false;
    if (!m.videoNotice.empty() && !b.addPicture(kResourceGroup, kVideoNoticeName, m.videoNotice))
        return false;
    if (!m.animationNotice.empty() &&
        !b.addPicture(kResourceGroup, kAnimationNoticeName, m.animationNotice))
        return false;
    return true;
}

} // namespace

bool addManifestRecords(const Manifest& m, StoreWriter& content, StoreWriter& audio,
                        std::string& error, const std::function<void(size_t, size_t)>& progress) {
    using namespace records;
    RecordBuilder b(content, error);
    int32_t bannerFlag = m.banner.empty() ? 0 : 1;
    // Descriptors and defaults in the order the engine reads them.
    bool ok = b.addFixed(kInfoGroup, kScreenSaverName, m.info) &&
              b.addFixed(kInfoGroup, kContentName, m.content) &&
              b.addFixed(kSettingsGroup, kInterfaceName, m.interfaceInfo);
    for (size_t i = 0; ok && i + 1 < std::size(kSettingsBlocks); ++i) {
        const SettingsBlockInfo& block = kSettingsBlocks[i];
        const auto* data = static_cast<const uint8_t*>(blockData(m.settings, block));
        ok = b.add(kSettingsGroup, block.recordName, std::vector<uint8_t>(data, data + block.size));
    }
    ok = ok && b.addFixed(kSettingsGroup, kBannerFlagName, bannerFlag) &&
         b.addFixed(kSettingsGroup, kAllowName, m.allow) &&
         b.addFixed(kSettingsGroup, kSettingsBlocks[std::size(kSettingsBlocks) - 1].recordName,
                    m.settings.effects) &&
         addResources(b, m);
    if (!ok)
        return false;

    // Items pair by position in their groups: every item's records under the
    // decimal name of its index, in index order.
    const size_t total = m.items.size() + m.audio.size();
    for (size_t i = 0; i < m.items.size(); ++i) {
        const ManifestItem& item = m.items[i];
        const std::string name = std::to_string(i);
        ItemInfo info{};
        setFieldText(info.caption, item.caption);
        setFieldText(info.link, item.link);
        std::vector<uint8_t> data;
        if (!b.mediaData(item.media, data, m.fit) || !b.add(kItemDataGroup, name, data) ||
            !b.addFixed(kItemInfoGroup, name, info) || !addThumbnail(b, m, item, name, data)) {
            error = m.source.string() + ": " + item.where + ": " + error;
            return false;
        }
        if (progress)
            progress(i + 1, total);
    }

    RecordBuilder tracks(audio, error);
    for (size_t i = 0; i < m.audio.size(); ++i) {
        std::vector<uint8_t> data;
        // Tracks are recognised by their content, as the engine does; one
        // that no decoder reads would stop or skip the music.
        std::string why;
        const bool decodes =
            tracks.readFile(m.audio[i], "audio track", data) &&
            (checkAudioTrack(data.data(), data.size(), &why) ||
             tracks.fail(m.audio[i].string(), "no decoder reads this track: " + why));
        if (!decodes || !tracks.add(kAudioTrackGroup, std::to_string(i), std::move(data))) {
            error = m.source.string() + ": audio[" + std::to_string(i) + "]: " + error;
            return false;
        }
        if (progress)
            progress(m.items.size() + i + 1, total);
    }
    return true;
}

bool buildStores(const Manifest& manifest, const fs::path& contentPath, const fs::path& audioPath,
                 const std::string& recordKey, const std::string& keyPhrase, std::string& error,
                 const std::function<void(size_t, size_t)>& progress) {
    StoreWriter content(recordKey, keyPhrase);
    StoreWriter audio(recordKey, keyPhrase);
    // Everything is read and checked before the first file is written.
    if (!addManifestRecords(manifest, content, audio, error, progress))
        return false;
    std::string why;
    // The two stores belong together: when the content store cannot be
    // written after the audio store was, the earlier audio store comes back
    // (or the new one goes), so no new .mbx sits beside an old .ibx.
    const fs::path kept = fs::path(audioPath.string() + ".previous");
    std::error_code ec;
    const bool writesAudio = !manifest.audio.empty();
    const bool hadAudio = writesAudio && fs::exists(audioPath, ec);
    if (hadAudio && !fs::copy_file(audioPath, kept, fs::copy_options::overwrite_existing, ec)) {
        error = audioPath.string() + ": cannot keep a copy while writing (" + ec.message() + ")";
        return false;
    }
    if (writesAudio && !audio.write(audioPath.string(), &why)) {
        fs::remove(kept, ec);
        error = audioPath.string() + ": cannot be written (" + why + ")";
        return false;
    }
    if (!content.write(contentPath.string(), &why)) {
        if (hadAudio)
            fs::rename(kept, audioPath, ec);
        else if (writesAudio)
            fs::remove(audioPath, ec);
        error = contentPath.string() + ": cannot be written (" + why + ")";
        return false;
    }
    fs::remove(kept, ec);
    return true;
}
