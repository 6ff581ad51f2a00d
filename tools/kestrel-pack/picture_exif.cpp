// The one EXIF value kestrel-pack needs: the orientation tag of the first
// directory. Every offset is checked against the block before it is read.
#include "tools/kestrel-pack/picture_pixels.h"

#include <cstring>

namespace {

// Tag 0x0112 is the TIFF/EXIF Orientation tag; type 3 is SHORT.
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

// Reads 16- and 32-bit values in the byte order the header names. Only has() checks bounds; u16
// and u32 read wherever they are told.
class TiffBytes {
public:
    TiffBytes(const uint8_t* data, size_t size, bool bigEndian)
        : data_(data), size_(size), bigEndian_(bigEndian) {}

    // Written as length <= size_ - offset after offset <= size_, so no sum can overflow. Example:
    // size 100, offset 98, length 4 fails because 4 > 2.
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

private:
    const uint8_t* data_;
    size_t size_;
    bool bigEndian_;
};

} // namespace

// Returns the EXIF orientation (1 to 8) from a TIFF-structured block, with or without the
// "Exif\0\0" prefix that JPEG APP1 segments carry. Anything it cannot read counts as 1 (upright),
// so callers never need a separate failure case.
int exifOrientation(const uint8_t* data, size_t size) {
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data == nullptr)
        return 1;
    if (size >= 6 && std::memcmp(data, kExifPrefix, 6) == 0) {
        data += 6;
        size -= 6;
    }
    if (size < 8)
        return 1;
    bool bigEndian = false;
    if (data[0] == 'M' && data[1] == 'M')
        bigEndian = true;
    else if (data[0] != 'I' || data[1] != 'I')
        return 1;
    const TiffBytes tiff(data, size, bigEndian);
    // 42 is the TIFF magic number that follows the byte-order mark.
    if (tiff.u16(2) != 42)
        return 1;
    const uint32_t directory = tiff.u32(4);
    // A first directory below offset 8 would overlap the 8-byte header.
    if (directory < 8 || !tiff.has(directory, 2))
        return 1;
    const uint16_t count = tiff.u16(directory);
    for (uint32_t i = 0; i < count; ++i) {
        // Computed in 64 bits, so 65535 entries of 12 bytes cannot wrap. An entry running off the
        // block ends the search as upright.
        const uint64_t entry = uint64_t{directory} + 2 + uint64_t{i} * 12;
        if (!tiff.has(entry, 12))
            return 1;
        const auto at = static_cast<size_t>(entry);
        if (tiff.u16(at) != kOrientationTag)
            continue;
        // A SHORT value of count 1 sits in the first two bytes of the value field.
        if (tiff.u16(at + 2) != kShortType || tiff.u32(at + 4) < 1)
            return 1;
        const uint16_t value = tiff.u16(at + 8);
        // Values outside 1 to 8 are treated as upright.
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

// Walks the marker segments from the SOI marker to the first EXIF APP1 segment. It stops at SOS or
// EOI, or at any byte that is not a marker.
int jpegExifOrientation(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4 || data[0] != 0xFF || data[1] != 0xD8)
        return 1;
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    size_t pos = 2;
    // The metadata segments come before the first scan.
    while (pos + 4 <= size) {
        if (data[pos] != 0xFF)
            return 1;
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
            return 1;
        // The length counts its own two bytes but not the marker. For example, FF E1 00 10 at pos
        // 2 gives a 14-byte payload at pos 6, and the check keeps that payload inside data.
        const size_t length = (size_t{data[pos + 2]} << 8) | data[pos + 3];
        if (length < 2 || length > size - pos - 2)
            return 1;
        const uint8_t* payload = data + pos + 4;
        const size_t payloadSize = length - 2;
        if (marker == 0xE1 && payloadSize >= 6 && std::memcmp(payload, kExifPrefix, 6) == 0)
            return exifOrientation(payload, payloadSize);
        pos += 2 + length;
    }
    return 1;
}
