#pragma once
// The fixed-layout records of a content store and the names they are stored
// under. Every layout is a packed little-endian image of the plain (deciphered)
// record bytes; text fields are single-byte text, zero-terminated inside their
// field. Portable: no <windows.h>.
#include "engine/records/saver_settings.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "catalogue records are little-endian memory images");

// Record names. Numbered records (items, item information, thumbnails, audio
// tracks) are named by the decimal text of their index, without leading zeros.
namespace records {
inline constexpr const char* kInfoGroup = "info";
inline constexpr const char* kScreenSaverName = "screensaver";
inline constexpr const char* kContentName = "content";
inline constexpr const char* kSettingsGroup = "settings";
inline constexpr const char* kInterfaceName = "interface";
inline constexpr const char* kBannerFlagName = "banner";
inline constexpr const char* kAllowName = "allow";
// Group "000": pictures and texts of the engine's windows and dialog.
inline constexpr const char* kResourceGroup = "000";
inline constexpr const char* kBannerPictureName = "015";
inline constexpr const char* kReadMeName = "019";
inline constexpr const char* kPreviewPictureName = "022";
inline constexpr const char* kOpeningParametersName = "033";
inline constexpr const char* kOpeningDataName = "034";
inline constexpr const char* kVideoNoticeName = "038";
inline constexpr const char* kAnimationNoticeName = "039";
inline constexpr const char* kItemDataGroup = "100";
inline constexpr const char* kItemInfoGroup = "103";
inline constexpr const char* kAudioTrackGroup = "104"; // in the audio store
inline constexpr const char* kThumbnailGroup = "109";
} // namespace records

#pragma pack(push, 1)

struct ScreenSaverInfo {
    char title[100]; // also the profile's title key
    uint8_t reserved[350];
    char publisher[100]; // also the profile's publisher key
    char certificate[50];
};

// What the content holds; each field is a flag (0 off).
struct ContentInfo {
    int32_t hasImages;
    int32_t hasVideos;
    int32_t hasAnimations;
    int32_t hasAudio; // the audio store holds background audio
    int32_t openingIsImage;
    int32_t openingIsVideo;
    int32_t openingIsAnimation;
};

struct InterfaceInfo {
    int32_t readMePage;
    int32_t optionsPage; // also: user settings are kept in the profile
    int32_t transitionsPage;
    int32_t wallpaperPage;
    int32_t largeThumbnails; // 0: 75 x 66 cells, otherwise 104 x 105
    char aboutTitle[100];
    char aboutNotice[300];
    int32_t webSiteButton;
    char webSiteAddress[300];
};

// Parameters of the opening item (000/033); its data is 000/034.
struct OpeningItem {
    int32_t delay;
    int32_t delayUnit; // 0 seconds, 1 minutes
    int32_t imageSize;
    int32_t resample;
    int32_t sharpen;
    int32_t alignment;
    int32_t backgroundStyle;
    uint32_t backgroundColour;
    int32_t palette;
    int32_t videoSize;
    double videoRate;
    int32_t animationSize;
    uint8_t reserved[4];
};

constexpr size_t kCaptionMax = 80;
constexpr size_t kLinkMax = 162;

struct ItemInfo {
    int32_t reserved;
    char caption[kCaptionMax + 1];
    char link[kLinkMax + 1]; // web address opened with F9; empty for none
};

// One flag per option of the Options page, indexed like the option table.
constexpr int kOptionCount = 23;
struct AllowFlags {
    int32_t allowed[kOptionCount];
};

#pragma pack(pop)

static_assert(sizeof(ScreenSaverInfo) == 600);
static_assert(offsetof(ScreenSaverInfo, reserved) == 100);
static_assert(offsetof(ScreenSaverInfo, publisher) == 450);
static_assert(offsetof(ScreenSaverInfo, certificate) == 550);

static_assert(sizeof(ContentInfo) == 28);
static_assert(offsetof(ContentInfo, hasVideos) == 4);
static_assert(offsetof(ContentInfo, hasAnimations) == 8);
static_assert(offsetof(ContentInfo, hasAudio) == 12);
static_assert(offsetof(ContentInfo, openingIsImage) == 16);
static_assert(offsetof(ContentInfo, openingIsVideo) == 20);
static_assert(offsetof(ContentInfo, openingIsAnimation) == 24);

static_assert(sizeof(InterfaceInfo) == 724);
static_assert(offsetof(InterfaceInfo, optionsPage) == 4);
static_assert(offsetof(InterfaceInfo, transitionsPage) == 8);
static_assert(offsetof(InterfaceInfo, wallpaperPage) == 12);
static_assert(offsetof(InterfaceInfo, largeThumbnails) == 16);
static_assert(offsetof(InterfaceInfo, aboutTitle) == 20);
static_assert(offsetof(InterfaceInfo, aboutNotice) == 120);
static_assert(offsetof(InterfaceInfo, webSiteButton) == 420);
static_assert(offsetof(InterfaceInfo, webSiteAddress) == 424);

static_assert(sizeof(OpeningItem) == 56);
static_assert(offsetof(OpeningItem, delayUnit) == 4);
static_assert(offsetof(OpeningItem, imageSize) == 8);
static_assert(offsetof(OpeningItem, resample) == 12);
static_assert(offsetof(OpeningItem, sharpen) == 16);
static_assert(offsetof(OpeningItem, alignment) == 20);
static_assert(offsetof(OpeningItem, backgroundStyle) == 24);
static_assert(offsetof(OpeningItem, backgroundColour) == 28);
static_assert(offsetof(OpeningItem, palette) == 32);
static_assert(offsetof(OpeningItem, videoSize) == 36);
static_assert(offsetof(OpeningItem, videoRate) == 40);
static_assert(offsetof(OpeningItem, animationSize) == 48);
static_assert(offsetof(OpeningItem, reserved) == 52);

static_assert(sizeof(ItemInfo) == 248);
static_assert(offsetof(ItemInfo, caption) == 4);
static_assert(offsetof(ItemInfo, link) == 85);

static_assert(sizeof(AllowFlags) == 92);

// The text of a fixed field: up to its first zero byte or the end of the field,
// so a field that was filled to the brim never runs into its neighbour.
template <size_t N> std::string fieldText(const char (&field)[N]) {
    size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string(field, n);
}

// Ends a fixed text field inside itself: its last byte becomes zero.
template <size_t N> void terminateField(char (&field)[N]) {
    field[N - 1] = '\0';
}

// Copies text into a fixed field, cut to N - 1 characters, and zero-fills the
// rest. Returns false when the text had to be cut.
template <size_t N> bool setFieldText(char (&field)[N], std::string_view text) {
    size_t n = text.size() < N ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i)
        field[i] = i < n ? text[i] : '\0';
    return n == text.size();
}

// The bytes of a fixed-layout record, as a store holds them.
template <class Record> std::vector<uint8_t> recordBytes(const Record& record) {
    const auto* p = reinterpret_cast<const uint8_t*>(&record);
    return std::vector<uint8_t>(p, p + sizeof record);
}

// What an item's data (record 100/n) holds.
enum class ItemForm {
    StillImage,         // picture bytes (or anything else: the decoder decides)
    VideoReference,     // "wmpref:" followed by a path
    AnimationReference, // "flashref:" followed by a path
    RefusedReference,   // a reference whose path leaves the engine's folder
};

inline constexpr std::string_view kVideoReferencePrefix = "wmpref:";
inline constexpr std::string_view kAnimationReferencePrefix = "flashref:";

// Classifies item data. A reference must be longer than its prefix and begin
// with it exactly (case matters); its path runs to the first zero byte or the
// end of the data and is stored in *path (may be null). Anything else is a still
// image. A reference names a file in or below the engine's folder: an empty,
// absolute, drive- or UNC-prefixed path, one with a colon, one that climbs
// out with "..", one with a character Windows file names cannot hold, or one
// with a component that names a device (see isSafeRelativePath) is refused,
// and the item is passed over like an unreadable one.
ItemForm classifyItemData(const void* data, size_t size, std::string* path);

// True when a reference path stays in or below the folder it is relative to
// and names a file there: no drive, root or colon, no component of only dots
// and blanks with two dots or more, none of | < > * ? " or control characters,
// and no component that names a device (CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$, CONOUT$; any case, with or without an extension).
bool isSafeRelativePath(std::string_view path);
