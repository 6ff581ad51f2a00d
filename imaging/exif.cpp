#include "imaging/exif.h"

#include <cstring>

namespace {

constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kDateTimeTag = 0x0132;
constexpr uint16_t kExifDirectoryTag = 0x8769;
constexpr uint16_t kDateTakenTag = 0x9003;
constexpr uint16_t kShortType = 3;
constexpr uint16_t kLongType = 4;
constexpr uint16_t kAsciiType = 2;

class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    bool has(uint64_t offset, uint64_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }
    uint16_t u16(size_t offset) const {
        const uint8_t* p = data_ + offset;
        return static_cast<uint16_t>(bigEndian_ ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
    }
    uint32_t u32(size_t offset) const {
        const uint32_t high = u16(offset), low = u16(offset + 2);
        return bigEndian_ ? (high << 16) | low : (low << 16) | high;
    }

    const uint8_t* at(size_t offset) const { return data_ + offset; }

    // The entry of the tag in the directory at offset directory: where its
    // 12 bytes start. False when the directory or the tag is not there.
    bool findEntry(uint32_t directory, uint16_t tag, size_t& entryAt) const {
        if (directory < 8 || !has(directory, 2))
            return false;
        const uint16_t count = u16(directory);
        for (uint32_t i = 0; i < count; ++i) {
            const uint64_t entry = uint64_t{directory} + 2 + uint64_t{i} * 12;
            if (!has(entry, 12))
                return false;
            if (u16(static_cast<size_t>(entry)) == tag) {
                entryAt = static_cast<size_t>(entry);
                return true;
            }
        }
        return false;
    }

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

// The TIFF structure of an EXIF block (with or without the "Exif\0\0" prefix
// that JPEG's APP1 segment gives it); false when it is not one.
bool openTiff(const uint8_t*& data, size_t& size, bool& bigEndian, uint32_t& firstDirectory) {
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data == nullptr)
        return false;
    if (size >= 6 && std::memcmp(data, kExifPrefix, 6) == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8)
        return false;
    if (data[0] == 'M' && data[1] == 'M')
        bigEndian = true;
    else if (data[0] == 'I' && data[1] == 'I')
        bigEndian = false;
    else
        return false;
    const TiffBytes tiff(data, size, bigEndian);
    if (tiff.u16(2) != 42)
        return false;
    firstDirectory = tiff.u32(4);
    return true;
}

// The text of an ASCII entry, up to its first zero.
std::string asciiValue(const TiffBytes& tiff, size_t entry) {
    if (tiff.u16(entry + 2) != kAsciiType)
        return {};
    const uint32_t count = tiff.u32(entry + 4);
    const size_t at = count <= 4 ? entry + 8 : tiff.u32(entry + 8);
    if (count == 0 || count > 64 || !tiff.has(at, count))
        return {};
    const auto* text = reinterpret_cast<const char*>(tiff.at(at));
    return std::string(text, strnlen(text, count));
}

// The APP1 "Exif" segment of a JPEG file; false when it has none before its
// first scan.
bool jpegExifSegment(const uint8_t* data, size_t size, const uint8_t*& block, size_t& blockSize) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return false;
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    size_t pos = 2;
    // The metadata segments come before the first scan.
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2; // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const size_t length = (size_t{data[pos + 2]} << 8) | data[pos + 3];
        if (length < 2 || length > size - pos - 2)
            return false;
        const uint8_t* payload = data + pos + 4;
        const size_t payloadSize = length - 2;
        if (marker == 0xE1 && payloadSize >= 6 && std::memcmp(payload, kExifPrefix, 6) == 0) {
            block = payload;
            blockSize = payloadSize;
            return true;
        }
        pos += 2 + length;
    }
    return false;
}

} // namespace

int exifOrientation(const uint8_t* data, size_t size) {
    bool bigEndian = false;
    uint32_t directory = 0;
    if (!openTiff(data, size, bigEndian, directory))
        return 1;
    const TiffBytes tiff(data, size, bigEndian);
    size_t at = 0;
    if (!tiff.findEntry(directory, kOrientationTag, at))
        return 1;
    // A SHORT value of count 1 sits in the first two bytes of the value field.
    if (tiff.u16(at + 2) != kShortType || tiff.u32(at + 4) < 1)
        return 1;
    const uint16_t value = tiff.u16(at + 8);
    return value >= 1 && value <= 8 ? value : 1;
}

int jpegExifOrientation(const uint8_t* data, size_t size) {
    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    return jpegExifSegment(data, size, block, blockSize) ? exifOrientation(block, blockSize) : 1;
}

bool tiffFirstDirectoryHas(const uint8_t* data, size_t size, uint16_t tag) {
    bool bigEndian = false;
    uint32_t directory = 0;
    if (!openTiff(data, size, bigEndian, directory))
        return false;
    size_t at = 0;
    return TiffBytes(data, size, bigEndian).findEntry(directory, tag, at);
}

std::string exifDateTaken(const uint8_t* data, size_t size) {
    bool bigEndian = false;
    uint32_t directory = 0;
    if (!openTiff(data, size, bigEndian, directory))
        return {};
    const TiffBytes tiff(data, size, bigEndian);
    size_t at = 0;
    std::string text;
    if (tiff.findEntry(directory, kExifDirectoryTag, at) &&
        (tiff.u16(at + 2) == kLongType || tiff.u16(at + 2) == 13 /* IFD */)) {
        size_t taken = 0;
        if (tiff.findEntry(tiff.u32(at + 8), kDateTakenTag, taken))
            text = asciiValue(tiff, taken);
    }
    // Cameras that keep no EXIF directory give the date in the first one.
    if (text.empty() && tiff.findEntry(directory, kDateTimeTag, at))
        text = asciiValue(tiff, at);
    // "YYYY:MM:DD HH:MM:SS"; blanks or zeros where the camera did not know.
    if (text.size() < 10 || text.compare(0, 4, "0000") == 0 || text[4] != ':' || text[7] != ':')
        return {};
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return {};
    return text.substr(0, 4) + "-" + text.substr(5, 2) + "-" + text.substr(8, 2);
}

std::string jpegExifDateTaken(const uint8_t* data, size_t size) {
    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    return jpegExifSegment(data, size, block, blockSize) ? exifDateTaken(block, blockSize)
                                                         : std::string();
}
