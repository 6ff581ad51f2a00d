#include "audio/audio_decoder.h"
#include "engine/show/image_compose.h"
#include "tools/kestrel-pack/manifest.h"

#include "engine/store/store_writer.h"
#include "imaging/image.h"

#include <condition_variable>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Reads the whole file, which must exist and hold something; on failure why
// says what is wrong (for "FILE: why") and kind which kind of fault it is.
bool readWholeFile(const fs::path& file, const std::string& what, std::vector<uint8_t>& data,
                   std::string& why, PassOverKind& kind) {
    std::error_code ec;
    kind = PassOverKind::Unreadable;
    if (!fs::is_regular_file(file, ec)) {
        why = "missing " + what;
        return false;
    }
    uintmax_t size = fs::file_size(file, ec);
    if (ec) {
        why = "cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size == 0) {
        kind = PassOverKind::Empty;
        why = "is empty";
        return false;
    }
    if (size > std::numeric_limits<uint32_t>::max() / 2) {
        kind = PassOverKind::TooLarge;
        why = "is too large for a store record";
        return false;
    }
    try {
        data.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        kind = PassOverKind::TooLarge;
        why = "not enough memory to read it";
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(size))) {
        why = "cannot be read";
        return false;
    }
    return true;
}

PassOverKind kindOf(PictureProblem problem) {
    switch (problem) {
    case PictureProblem::NotPicture:
        return PassOverKind::NotPicture;
    case PictureProblem::NeedsLinux:
        return PassOverKind::NeedsLinux;
    case PictureProblem::TooLarge:
        return PassOverKind::TooLarge;
    default:
        return PassOverKind::Damaged;
    }
}

std::string fileNameOf(const fs::path& file) {
    const std::u8string name = file.filename().u8string();
    return std::string(name.begin(), name.end());
}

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
        std::string why;
        PassOverKind kind;
        return readWholeFile(file, what, data, why, kind) || fail(file.string(), why);
    }

    // A picture as the engine shows it: converted, turned upright and reduced
    // to fit where needed (picture_convert.h).
    bool readPicture(const fs::path& file, std::vector<uint8_t>& data, const FitBox& fit = {}) {
        if (!readFile(file, "picture", data))
            return false;
        std::string why;
        if (!preparePicture(data, fit, why, nullptr, nullptr, fileNameOf(file)))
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

// An item's records, made ready away from the store writer (on a worker
// thread): the item's data, as stored, and its thumbnail.
struct PreparedItem {
    bool ok = false;
    std::vector<uint8_t> data;
    bool hasThumbnail = false;
    std::vector<uint8_t> thumbnail;
    std::string file; // the file at fault, for messages
    std::string why;
    PassOverKind kind = PassOverKind::Damaged;
};

bool failItem(PreparedItem& out, const fs::path& file, std::string why, PassOverKind kind) {
    out = PreparedItem{};
    out.file = file.string();
    out.why = std::move(why);
    out.kind = kind;
    return false;
}

// The first bytes of a picture file tell its format: a file that is no
// picture this build takes is refused before it is read whole.
bool pictureHeaderTaken(const fs::path& file, std::string& why, PassOverKind& kind) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return true; // readWholeFile says why
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> head(kPictureHeaderBytes);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    const auto got = static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0));
    if (got == 0)
        return true; // empty or unreadable: readWholeFile says which
    const PictureFormat format = sniffPictureFile(head.data(), got, fileNameOf(file));
    if (packerReadsFormat(format, &why))
        return true;
    kind = format == PictureFormat::Unknown ? PassOverKind::NotPicture : PassOverKind::NeedsLinux;
    return false;
}

// A picture read and converted for the store.
bool preparedPicture(const fs::path& file, const std::string& what, const FitBox& fit,
                     std::vector<uint8_t>& data, PreparedItem& out) {
    std::string why;
    PassOverKind kind;
    if (!pictureHeaderTaken(file, why, kind))
        return failItem(out, file, why, kind);
    if (!readWholeFile(file, what, data, why, kind))
        return failItem(out, file, why, kind);
    PictureProblem problem = PictureProblem::None;
    if (!preparePicture(data, fit, why, nullptr, &problem, fileNameOf(file)))
        return failItem(out, file, why, kindOf(problem));
    return true;
}

// The item's data, and its thumbnail: the manifest's file when it names one,
// else made from the item's picture, fitted into the picture area of the
// store's cell shape and stored as a JPEG. Videos and animations get one only
// from the manifest.
bool prepareItem(const Manifest& m, const ManifestItem& item, PreparedItem& out) {
    out = PreparedItem{};
    if (item.media.kind == ManifestMedia::Kind::Image) {
        if (!preparedPicture(item.media.file, "picture", m.fit, out.data, out))
            return false;
    } else {
        std::string_view prefix = item.media.kind == ManifestMedia::Kind::Video
                                      ? kVideoReferencePrefix
                                      : kAnimationReferencePrefix;
        // The prefix, the path and a terminating zero.
        std::string text = std::string(prefix) + item.media.reference;
        out.data.assign(text.size() + 1, 0);
        std::memcpy(out.data.data(), text.data(), text.size());
    }
    if (!item.thumbnail.empty()) {
        if (!preparedPicture(item.thumbnail, "picture", {}, out.thumbnail, out))
            return false;
        out.hasThumbnail = true;
    } else if (item.media.kind == ManifestMedia::Kind::Image) {
        const bool large = m.interfaceInfo.largeThumbnails != 0;
        if (!makeThumbnail(out.data.data(), out.data.size(), large ? 92 : 63, large ? 83 : 44,
                           out.thumbnail))
            return failItem(
                out, item.media.file,
                std::string("damaged ") +
                    pictureFormatName(sniffPictureFormat(out.data.data(), out.data.size())) +
                    " picture (it does not decode, not even for its thumbnail)",
                PassOverKind::Damaged);
        out.hasThumbnail = true;
    }
    out.ok = true;
    return true;
}

// The optional folder source; a store without one stays as it was.
bool addUserFolders(RecordBuilder& b, const Manifest& m) {
    if (!m.userFolders)
        return true;
    std::vector<uint8_t> bytes;
    if (!encodeFolderSource(*m.userFolders, bytes))
        return b.fail(m.source.string(), "userFolders: cannot be stored");
    return b.add(records::kSettingsGroup, records::kFolderSourceName, std::move(bytes));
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

bool runInOrder(size_t count, unsigned jobs, uint64_t byteBudget,
                const std::function<uint64_t(size_t)>& bytesOf,
                const std::function<void(size_t)>& work,
                const std::function<bool(size_t)>& consume) {
    auto sequential = [&](size_t from) {
        for (size_t i = from; i < count; ++i) {
            work(i);
            if (!consume(i))
                return false;
        }
        return true;
    };
    if (jobs <= 1 || count <= 1)
        return sequential(0);
    const size_t window = size_t{jobs} * 2;
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0, consumed = 0, admitted = 0;
    uint64_t inFlight = 0;
    bool stop = false;
    std::vector<char> done(count, 0);
    std::vector<uint64_t> held(count, 0);
    auto worker = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (true) {
            changed.wait(lock, [&] { return stop || next >= count || next < consumed + window; });
            if (stop || next >= count)
                return;
            const size_t i = next++;
            // Items take their bytes in index order, so none overtakes
            // another. The item the consumer waits for always goes ahead
            // (everything before it is consumed by then), so the budget never
            // holds the build up; the others wait for room.
            lock.unlock();
            const uint64_t bytes = bytesOf ? bytesOf(i) : 0;
            lock.lock();
            changed.wait(lock, [&] {
                return stop || (i == admitted && (i == consumed || inFlight + bytes <= byteBudget));
            });
            if (stop)
                return;
            ++admitted;
            inFlight += bytes;
            held[i] = bytes;
            changed.notify_all();
            lock.unlock();
            work(i);
            lock.lock();
            done[i] = 1;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < jobs; ++t) {
        try {
            threads.emplace_back(worker);
        } catch (const std::system_error&) {
            break; // fewer workers, or none: the calling thread does the work
        }
    }
    if (threads.empty())
        return sequential(0);
    bool ok = true;
    for (size_t i = 0; i < count && ok; ++i) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return done[i] != 0; });
        }
        ok = consume(i);
        {
            std::lock_guard<std::mutex> lock(mutex);
            consumed = i + 1;
            inFlight -= held[i];
            held[i] = 0;
            stop = !ok;
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread& t : threads)
        t.join();
    return ok;
}

bool addManifestRecords(const Manifest& m, StoreWriter& content, StoreWriter& audio,
                        std::string& error, const BuildProgress& progress, BuildOutcome* outcome,
                        unsigned jobs) {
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
         (!m.monitorsDefault ||
          b.addFixed(kSettingsGroup, kMonitorsRecordName, m.settings.monitors)) &&
         (!m.motionDefault || b.addFixed(kSettingsGroup, kMotionRecordName, m.settings.motion)) &&
         (!m.backgroundDefault ||
          b.addFixed(kSettingsGroup, kBackgroundRecordName, m.settings.backgroundBlur)) &&
         (!m.keysDefault || b.addFixed(kSettingsGroup, kKeysRecordName, m.settings.keys)) &&
         addUserFolders(b, m) && addResources(b, m);
    if (!ok)
        return false;

    // Items pair by position in their groups: every item's records under the
    // decimal name of its index, in index order. A quick build's item that is
    // passed over takes no index.
    const size_t total = m.items.size() + m.audio.size();
    if (jobs == 0)
        jobs = std::max(1u, std::thread::hardware_concurrency());
    preparePictureLibraries();
    std::vector<PreparedItem> prepared(m.items.size());
    size_t stored = 0;
    auto work = [&](size_t i) {
        try {
            prepareItem(m, m.items[i], prepared[i]);
        } catch (const std::bad_alloc&) {
            failItem(prepared[i], m.items[i].media.file, "not enough memory to convert it",
                     PassOverKind::TooLarge);
        }
    };
    auto consume = [&](size_t i) {
        const ManifestItem& item = m.items[i];
        PreparedItem p = std::move(prepared[i]);
        prepared[i] = PreparedItem{};
        if (!p.ok) {
            if (!m.quick || m.strict) {
                error = m.source.string() + ": " + item.where + ": " +
                        (m.quick ? p.why : p.file + ": " + p.why);
                return false;
            }
            if (outcome != nullptr)
                outcome->passedOver.push_back({item.where, p.kind, p.why});
        } else {
            const std::string name = std::to_string(stored++);
            ItemInfo info{};
            setFieldText(info.caption, item.caption);
            setFieldText(info.link, item.link);
            if (!b.add(kItemDataGroup, name, std::move(p.data)) ||
                !b.addFixed(kItemInfoGroup, name, info) ||
                (p.hasThumbnail && !b.add(kThumbnailGroup, name, std::move(p.thumbnail)))) {
                error = m.source.string() + ": " + item.where + ": " + error;
                return false;
            }
        }
        if (progress)
            progress(i + 1, total, item.where);
        return true;
    };
    // What an item holds while it waits to be consumed: its files' bytes.
    auto bytesOf = [&](size_t i) {
        const ManifestItem& item = m.items[i];
        uint64_t bytes = 0;
        std::error_code ec;
        for (const fs::path* file : {&item.media.file, &item.thumbnail})
            if (!file->empty()) {
                const uintmax_t size = fs::file_size(*file, ec);
                bytes += ec ? 0 : static_cast<uint64_t>(size);
            }
        return bytes;
    };
    if (!runInOrder(m.items.size(), jobs, kPictureBytesInFlight, bytesOf, work, consume))
        return false;
    if (m.quick && stored == 0) {
        error = m.source.string() + ": none of its pictures could be packed";
        return false;
    }
    if (outcome != nullptr)
        outcome->pictures = stored;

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
            progress(m.items.size() + i + 1, total, "audio[" + std::to_string(i) + "]");
    }
    return true;
}

bool buildStores(const Manifest& manifest, const fs::path& contentPath, const fs::path& audioPath,
                 const std::string& recordKey, const std::string& keyPhrase, std::string& error,
                 const BuildProgress& progress, BuildOutcome* outcome, unsigned jobs) {
    StoreWriter content(recordKey, keyPhrase);
    StoreWriter audio(recordKey, keyPhrase);
    // Everything is read and checked before the first file is written.
    if (!addManifestRecords(manifest, content, audio, error, progress, outcome, jobs))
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
