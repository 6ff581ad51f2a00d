/*
 * Reads the catalogue records of a content store through ContentStore, in three ways: fixed-size
 * records into zeroed images, whole records into byte vectors sized from the directory, and named
 * accessors that choose a group and a name or an index. loadStoreDescriptors runs once at mode
 * start and fills a LoadedContent. It reports damage only for the descriptor and default records,
 * and only after a second size query confirms the damage. It then bounds every text, counts items,
 * reads the folder source and the Read Me, and derives the profile location last. The later
 * accessors go through recordSize and readWholeRecord(At), which leave the vector empty on any
 * failure.
 */
#include "engine/store/catalogue.h"

#include "engine/store/content_store.h"

#include <cstring>
#include <iterator>
#include <new>
#include <string>

bool readFixedRecord(ContentStore& store, const char* group, const char* name, void* image,
                     uint32_t size) {
    // Zeroed before any check, so the early returns below need no cleanup of their own.
    std::memset(image, 0, size);
    // A record of another size is outside the format: a longer one would not fit
    // the buffer, and a shorter one would leave part of the image undefined.
    uint32_t stored = 0;
    // sizeOf fails when the record is missing or its bytes run past the end of the file. For
    // example, a 12-byte record asked for with a 16-byte image returns false here without reading
    // anything.
    if (!store.sizeOf(group, name, stored) || stored != size)
        return false;
    if (!store.readRecord(group, name, image, size)) {
        // A failed read may already have written part of the buffer, and the head is deciphered
        // only on success, so the image is cleared again.
        std::memset(image, 0, size);
        return false;
    }
    return true;
}

// Depends on info alone, so it must run after info is read and its text fields are terminated.
void setRegistryLocation(LoadedContent& loaded) {
    loaded.location = registryLocationFor(loaded.info);
}

namespace {

// After a failed read of a descriptor: true when the record is listed but
// cannot be read (it runs past the end of the file, or its header names
// another record). A missing record, or one of another size, is not damage:
// the format leaves such records zero.
bool descriptorDamaged(ContentStore& store, const char* group, const char* name, uint32_t size) {
    uint32_t stored = 0;
    // storeLastError has to be read straight after this sizeOf, because every store call clears or
    // replaces the one shared error value. NotFound means the record is simply absent; any other
    // error, such as ReadFailed for bytes past the end of the file, counts as damage.
    if (!store.sizeOf(group, name, stored))
        return storeLastError() != StoreError::NotFound;
    // sizeOf succeeded, so the record lies inside the file. A size mismatch was already
    // readFixedRecord's reason to fail and is not damage. With the expected size, the read failed
    // for another reason, such as a header that names another record.
    return stored == size;
}

} // namespace

bool loadStoreDescriptors(ContentStore& store, LoadedContent& loaded) {
    using namespace records;
    bool intact = true;
    // A failed read clears intact only when descriptorDamaged confirms it, so a missing or
    // odd-sized descriptor leaves its image zero and the store still counts as intact.
    auto readDescriptor = [&](const char* group, const char* name, void* image, uint32_t size) {
        if (!readFixedRecord(store, group, name, image, size) &&
            descriptorDamaged(store, group, name, size))
            intact = false;
    };
    readDescriptor(kInfoGroup, kScreenSaverName, &loaded.info, sizeof loaded.info);
    readDescriptor(kInfoGroup, kContentName, &loaded.content, sizeof loaded.content);
    readDescriptor(kSettingsGroup, kInterfaceName, &loaded.interfaceInfo,
                   sizeof loaded.interfaceInfo);
    // The seven default blocks, then banner and allow, then the effect list.
    auto readBlock = [&](const SettingsBlockInfo& b) {
        readDescriptor(kSettingsGroup, b.recordName, blockData(loaded.settings, b),
                       static_cast<uint32_t>(b.size));
    };
    // With n entries in kSettingsBlocks, this loop covers indices 0 to n-2, and index n-1 is read
    // after allow.
    for (size_t i = 0; i + 1 < std::size(kSettingsBlocks); ++i)
        readBlock(kSettingsBlocks[i]);
    readDescriptor(kSettingsGroup, kBannerFlagName, &loaded.bannerFlag, sizeof loaded.bannerFlag);
    readDescriptor(kSettingsGroup, kAllowName, &loaded.allow, sizeof loaded.allow);
    readBlock(kSettingsBlocks[std::size(kSettingsBlocks) - 1]);
    // Optional: stores made before the record existed leave the default (0).
    readFixedRecord(store, kSettingsGroup, kMonitorsRecordName, loaded.settings.monitors);
    // Like the record above, these results go unchecked and no damage test runs, so they never
    // clear intact.
    readFixedRecord(store, kSettingsGroup, kMotionRecordName, loaded.settings.motion);
    readFixedRecord(store, kSettingsGroup, kBackgroundRecordName, loaded.settings.backgroundBlur);
    readFixedRecord(store, kSettingsGroup, kKeysRecordName, loaded.settings.keys);

    // Every text field ends inside its record, whatever the store holds.
    terminateTextFields(loaded.settings);
    // Done after all reads, so a record read at full length with no zero in a field still yields a
    // bounded string.
    terminateField(loaded.info.title);
    terminateField(loaded.info.publisher);
    terminateField(loaded.info.certificate);
    terminateField(loaded.interfaceInfo.aboutTitle);
    terminateField(loaded.interfaceInfo.aboutNotice);
    terminateField(loaded.interfaceInfo.webSiteAddress);

    loaded.itemCount = 0;
    // storeCountGroup fails only on a bad argument or a missing handle; a missing group succeeds
    // with 0. The reset covers the failing case anyway.
    if (!store.countGroup(kItemDataGroup, loaded.itemCount))
        loaded.itemCount = 0;

    // A record that is present but does not decode also counts as absent here.
    loaded.hasFolderSource = readFolderSource(store, loaded.folderSource);

    // Cleared first, so reusing a LoadedContent never keeps an earlier text when the page is off
    // or the record is unreadable.
    loaded.readMeText.clear();
    if (loaded.interfaceInfo.readMePage != 0) {
        std::vector<uint8_t> text;
        if (readWholeRecord(store, kResourceGroup, kReadMeName, text)) {
            // The text stops at the first zero byte, or takes the whole record when there is none.
            // For example, a 10-byte record holding "Hello" and five zeros gives 5 characters.
            const void* zero = std::memchr(text.data(), 0, text.size());
            size_t length =
                zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - text.data())
                     : text.size();
            loaded.readMeText.assign(reinterpret_cast<const char*>(text.data()), length);
        }
    }

    // Runs last, after title and publisher have been terminated above.
    setRegistryLocation(loaded);
    // The optional records, the item count, the folder source and the Read Me never affect this
    // result.
    return intact;
}

bool readFolderSource(ContentStore& store, FolderSource& source) {
    // No valid record is larger than its folders at their longest.
    constexpr uint32_t kLargest =
        kFolderSourceHeaderSize + kFolderSourceMaxFolders * (kFolderSourceMaxPath + 1);
    std::vector<uint8_t> data;
    // A missing record gives 0, which passes the limit. readWholeRecord then fails on size 0, so a
    // missing record also decodes as empty.
    const uint32_t size = recordSize(store, records::kSettingsGroup, records::kFolderSourceName);
    // An oversized record is refused before any allocation and is decoded as if it were absent.
    if (size > kLargest ||
        !readWholeRecord(store, records::kSettingsGroup, records::kFolderSourceName, data))
        return decodeFolderSource(nullptr, 0, source);
    return decodeFolderSource(data.data(), data.size(), source);
}

uint32_t recordSize(ContentStore& store, const char* group, const char* name) {
    uint32_t size = 0;
    // 0 stands for a missing record, one whose bytes fail the bounds check, and a record that is
    // truly empty; callers cannot tell these apart.
    return store.sizeOf(group, name, size) ? size : 0;
}

namespace {

// Reads a record of a known size into data; data is empty unless it succeeds.
// The size lies inside the file, but a large record may still not fit in
// memory (a 32-bit process): then the record is unreadable, like any other.
template <class Read> bool readSized(uint32_t size, std::vector<uint8_t>& data, Read read) {
    data.clear();
    // A size of 0 stands for a missing record, so this fails before allocating. The store's read
    // calls reject a zero buffer size anyway.
    if (size == 0)
        return false;
    try {
        // resize value-initialises, so the buffer holds zeros before the read.
        data.resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!read(data.data(), size)) {
        // Cleared so that a failed read never hands partly filled bytes to the caller.
        data.clear();
        return false;
    }
    return true;
}

} // namespace

bool readWholeRecord(ContentStore& store, const char* group, const char* name,
                     std::vector<uint8_t>& data) {
    // The size and the read are two separate lookups. The store still fails the read unless the
    // record header's size equals the directory size, so a successful read fills the whole vector.
    return readSized(recordSize(store, group, name), data, [&](void* buffer, uint32_t size) {
        return store.readRecord(group, name, buffer, size);
    });
}

bool readWholeRecordAt(ContentStore& store, const char* group, uint32_t index,
                       std::vector<uint8_t>& data) {
    uint32_t size = 0;
    // A failed sizeAt may leave size untouched, so it is reset to 0 and readSized then fails
    // without allocating.
    if (!store.sizeAt(group, index, size))
        size = 0;
    return readSized(size, data, [&](void* buffer, uint32_t length) {
        return store.readRecordAt(group, index, buffer, length);
    });
}

namespace {

const char* noticeName(NoticeKind kind) {
    // Any kind other than VideoPlayerMissing selects the animation notice.
    return kind == NoticeKind::VideoPlayerMissing ? records::kVideoNoticeName
                                                  : records::kAnimationNoticeName;
}

} // namespace

uint32_t bannerPictureSize(ContentStore& store) {
    return recordSize(store, records::kResourceGroup, records::kBannerPictureName);
}
bool readBannerPicture(ContentStore& store, std::vector<uint8_t>& data) {
    return readWholeRecord(store, records::kResourceGroup, records::kBannerPictureName, data);
}
uint32_t previewPictureSize(ContentStore& store) {
    return recordSize(store, records::kResourceGroup, records::kPreviewPictureName);
}
bool readPreviewPicture(ContentStore& store, std::vector<uint8_t>& data) {
    return readWholeRecord(store, records::kResourceGroup, records::kPreviewPictureName, data);
}
bool readOpeningParameters(ContentStore& store, OpeningItem& parameters) {
    return readFixedRecord(store, records::kResourceGroup, records::kOpeningParametersName,
                           parameters);
}
uint32_t openingDataSize(ContentStore& store) {
    return recordSize(store, records::kResourceGroup, records::kOpeningDataName);
}
bool readOpeningData(ContentStore& store, std::vector<uint8_t>& data) {
    return readWholeRecord(store, records::kResourceGroup, records::kOpeningDataName, data);
}
uint32_t noticeSize(ContentStore& store, NoticeKind kind) {
    return recordSize(store, records::kResourceGroup, noticeName(kind));
}
bool readNotice(ContentStore& store, NoticeKind kind, std::vector<uint8_t>& data) {
    return readWholeRecord(store, records::kResourceGroup, noticeName(kind), data);
}

uint32_t itemDataSize(ContentStore& store, uint32_t index) {
    uint32_t size = 0;
    // Item data is found by position in its group, unlike thumbnails and audio tracks, which are
    // found by decimal name.
    return store.sizeAt(records::kItemDataGroup, index, size) ? size : 0;
}
bool readItemData(ContentStore& store, uint32_t index, std::vector<uint8_t>& data) {
    return readWholeRecordAt(store, records::kItemDataGroup, index, data);
}

bool readItemInfo(ContentStore& store, uint32_t index, ItemInfo& info) {
    // Cleared first, so every false return leaves info empty.
    info = ItemInfo{};
    uint32_t size = 0;
    // Only a record of exactly sizeof(ItemInfo) bytes is read; a record one byte shorter fails
    // here.
    if (!store.sizeAt(records::kItemInfoGroup, index, size) || size != sizeof(ItemInfo))
        return false;
    ItemInfo image{};
    // The record goes into a separate image; info receives only the reserved word and the two
    // texts, not the image's other bytes.
    if (!store.readRecordAt(records::kItemInfoGroup, index, &image, sizeof image))
        return false;
    info.reserved = image.reserved;
    setFieldText(info.caption, fieldText(image.caption));
    setFieldText(info.link, fieldText(image.link));
    return true;
}

uint32_t thumbnailSize(ContentStore& store, uint32_t index) {
    // Index 7 looks up the record named "7" in the thumbnail group.
    return recordSize(store, records::kThumbnailGroup, std::to_string(index).c_str());
}
bool readThumbnail(ContentStore& store, uint32_t index, std::vector<uint8_t>& data) {
    return readWholeRecord(store, records::kThumbnailGroup, std::to_string(index).c_str(), data);
}

uint32_t audioTrackCount(ContentStore& audioStore) {
    uint32_t count = 0;
    // 0 both for a missing group and when the call fails.
    return audioStore.countGroup(records::kAudioTrackGroup, count) ? count : 0;
}
uint32_t audioTrackSize(ContentStore& audioStore, uint32_t index) {
    return recordSize(audioStore, records::kAudioTrackGroup, std::to_string(index).c_str());
}
bool readAudioTrack(ContentStore& audioStore, uint32_t index, std::vector<uint8_t>& data) {
    return readWholeRecord(audioStore, records::kAudioTrackGroup, std::to_string(index).c_str(),
                           data);
}
