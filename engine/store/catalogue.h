#pragma once
// The content catalogue: what the engine loads from its content store at mode
// start, and the accessors for the records read later (pictures, opening item,
// items, thumbnails, audio tracks). Every read goes through ContentStore, which
// deciphers the record head. Portable: no <windows.h>.
#include "engine/records/catalogue_records.h"
#include "engine/records/folder_source.h"
#include "engine/records/saver_settings.h"
#include "engine/settings/hidden_pictures.h"
#include "engine/settings/settings_persistence.h"

#include <cstdint>
#include <string>
#include <vector>

class ContentStore;

// The descriptor and default records of a content store as the engine holds them
// for a whole run. Value-initialised ({}) everything is zero: no pages, no flags,
// all settings 0, empty title and publisher, no usable profile location.
struct LoadedContent {
    ScreenSaverInfo info;
    ContentInfo content;
    InterfaceInfo interfaceInfo; // not "interface": <windows.h> defines that as a macro
    SaverSettings settings;
    int32_t bannerFlag;
    AllowFlags allow;
    uint32_t itemCount;     // entries of group "100"
    std::string readMeText; // record 000/019 up to its first zero, when the page is on
    RegistryLocation location;
    // The optional folder source (settings/folders): the show's pictures come
    // from folders on the user's machine. Absent, or present but unreadable
    // (then the store shows only its own items): hasFolderSource is false.
    bool hasFolderSource;
    FolderSource folderSource;
    // How folder pictures are captioned (a FolderCaption; 0 none). The user's
    // choice, kept with the user's folders beside the Options values.
    int32_t folderCaption;
    // The folder pictures the user took out of the show (the H key); loaded
    // with the folder settings.
    HiddenPictures hiddenPictures;
};

// Reads a fixed-size record into image. The record must be exactly `size` bytes;
// a missing, unreadable or differently sized record leaves image all zero.
bool readFixedRecord(ContentStore& store, const char* group, const char* name, void* image,
                     uint32_t size);

template <class Record>
bool readFixedRecord(ContentStore& store, const char* group, const char* name, Record& image) {
    return readFixedRecord(store, group, name, &image, sizeof image);
}

// Fills `loaded` from an open content store, in this order: the descriptor and
// default records, the item count, the Read Me text (only when the Read Me flag
// is on), and last the profile location named by title and publisher. Failures
// leave the affected fields zero. False when a descriptor or default record is
// listed but damaged (it runs past the end of the file or its header names
// another record): the engine cannot trust such a store. Missing records and
// records of another size are not damage; an unreadable Read Me is absent.
bool loadStoreDescriptors(ContentStore& store, LoadedContent& loaded);

// Reads the optional folder source; false (source cleared) when the record is
// missing or does not decode.
bool readFolderSource(ContentStore& store, FolderSource& source);

// Names the profile location from the loaded title and publisher.
void setRegistryLocation(LoadedContent& loaded);

// Size of a record, 0 when it is missing.
uint32_t recordSize(ContentStore& store, const char* group, const char* name);
// A whole record by name or by position in its group; false (data empty) when
// it is missing, empty or unreadable.
bool readWholeRecord(ContentStore& store, const char* group, const char* name,
                     std::vector<uint8_t>& data);
bool readWholeRecordAt(ContentStore& store, const char* group, uint32_t index,
                       std::vector<uint8_t>& data);

// Accessors for the records read after mode start.
uint32_t bannerPictureSize(ContentStore& store);
bool readBannerPicture(ContentStore& store, std::vector<uint8_t>& data);
uint32_t previewPictureSize(ContentStore& store);
bool readPreviewPicture(ContentStore& store, std::vector<uint8_t>& data);
// Without record 000/033 there is no opening item.
bool readOpeningParameters(ContentStore& store, OpeningItem& parameters);
uint32_t openingDataSize(ContentStore& store);
bool readOpeningData(ContentStore& store, std::vector<uint8_t>& data);

enum class NoticeKind { VideoPlayerMissing, AnimationPlayerMissing };
uint32_t noticeSize(ContentStore& store, NoticeKind kind);
bool readNotice(ContentStore& store, NoticeKind kind, std::vector<uint8_t>& data);

// Items pair the index-th entries of groups "100" and "103" in directory order.
uint32_t itemDataSize(ContentStore& store, uint32_t index);
bool readItemData(ContentStore& store, uint32_t index, std::vector<uint8_t>& data);
// Clears `info`, reads the 248-byte record and copies the reserved word, caption
// and link; both texts end up zero-terminated inside their fields.
bool readItemInfo(ContentStore& store, uint32_t index, ItemInfo& info);
// Thumbnails are found by name: the decimal text of the index.
uint32_t thumbnailSize(ContentStore& store, uint32_t index);
bool readThumbnail(ContentStore& store, uint32_t index, std::vector<uint8_t>& data);

// Audio tracks live in the audio store, record 104/n by decimal name.
uint32_t audioTrackCount(ContentStore& audioStore);
uint32_t audioTrackSize(ContentStore& audioStore, uint32_t index);
bool readAudioTrack(ContentStore& audioStore, uint32_t index, std::vector<uint8_t>& data);
