#include "imaging/exif.h"

#include "imaging/jpeg_segments.h"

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

// The marks a TIFF-like file may give after its byte order: TIFF's own 42,
// and those of the camera RAW formats built on it (ORF, RW2) and of JPEG XR.
enum class TiffMarks { Exif, Raw, JpegXr };

bool acceptedMark(uint16_t mark, TiffMarks marks) {
    switch (marks) {
    case TiffMarks::Exif:
        return mark == 42;
    case TiffMarks::Raw:
        return mark == 42 || mark == 0x4F52 || mark == 0x5352 || mark == 0x0055;
    case TiffMarks::JpegXr:
        return mark == 0x01BC || mark == 0x00BC;
    }
    return false;
}

// The TIFF structure of an EXIF block (with or without the "Exif\0\0" prefix
// that JPEG's APP1 segment gives it); false when it is not one.
bool openTiff(const uint8_t*& data, size_t& size, bool& bigEndian, uint32_t& firstDirectory,
              TiffMarks marks = TiffMarks::Exif) {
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
    if (!acceptedMark(tiff.u16(2), marks) || (marks == TiffMarks::JpegXr && bigEndian))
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
    static const uint8_t kExifPrefix[6] = {'E', 'x', 'i', 'f', 0, 0};
    size_t pos = 0;
    JpegSegment segment;
    // The metadata segments come before the first scan.
    while (nextJpegSegment(data, size, pos, segment)) {
        if (segment.marker == 0xE1 && segment.size >= 6 &&
            std::memcmp(segment.payload, kExifPrefix, 6) == 0) {
            block = segment.payload;
            blockSize = segment.size;
            return true;
        }
    }
    return false;
}

// The orientation in the directory (1 when absent or not understood).
int directoryOrientation(const TiffBytes& tiff, uint32_t directory) {
    size_t at = 0;
    if (!tiff.findEntry(directory, kOrientationTag, at))
        return 1;
    // A SHORT value of count 1 sits in the first two bytes of the value field.
    if (tiff.u16(at + 2) != kShortType || tiff.u32(at + 4) < 1)
        return 1;
    const uint16_t value = tiff.u16(at + 8);
    return value >= 1 && value <= 8 ? value : 1;
}

// The date taken, "YYYY-MM-DD", from the EXIF directory the directory points
// to, else from the directory's own date; empty when neither gives one.
std::string directoryDateTaken(const TiffBytes& tiff, uint32_t directory) {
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
    return exifDateText(text);
}

// Both facts of a TIFF-like block; false when it is not one of marks.
bool tiffFacts(const uint8_t* data, size_t size, TiffMarks marks, PictureFacts& facts) {
    bool bigEndian = false;
    uint32_t directory = 0;
    if (!openTiff(data, size, bigEndian, directory, marks))
        return false;
    const TiffBytes tiff(data, size, bigEndian);
    facts.known = true;
    facts.orientation = directoryOrientation(tiff, directory);
    facts.dateTaken = directoryDateTaken(tiff, directory);
    return true;
}

// The boxes of an ISO base media file (HEIF, AVIF).
class MediaBoxes {
public:
    MediaBoxes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    struct Box {
        uint32_t type = 0;
        size_t body = 0; // where its contents start
        size_t end = 0;  // where it ends
    };

    // The box at pos, which must end by end; false when none fits there.
    bool boxAt(size_t pos, size_t end, Box& box) const {
        if (end > size_ || pos > end || end - pos < 8)
            return false;
        uint64_t length = u32(pos);
        box.type = u32(pos + 4);
        box.body = pos + 8;
        if (length == 1) { // a 64-bit length follows
            if (end - pos < 16)
                return false;
            length = (uint64_t{u32(pos + 8)} << 32) | u32(pos + 12);
            box.body = pos + 16;
        } else if (length == 0) { // to the end of what holds it
            length = end - pos;
        }
        if (length < box.body - pos || length > end - pos)
            return false;
        box.end = pos + static_cast<size_t>(length);
        return true;
    }

    // The first box of the type among those from pos to end.
    bool find(size_t pos, size_t end, uint32_t type, Box& box) const {
        Box at;
        while (boxAt(pos, end, at)) {
            if (at.type == type) {
                box = at;
                return true;
            }
            pos = at.end;
        }
        return false;
    }

    bool has(size_t pos, size_t length, size_t end) const {
        return end <= size_ && pos <= end && length <= end - pos;
    }
    uint8_t u8(size_t pos) const { return data_[pos]; }
    uint16_t u16(size_t pos) const {
        return static_cast<uint16_t>((data_[pos] << 8) | data_[pos + 1]);
    }
    uint32_t u32(size_t pos) const { return (uint32_t{u16(pos)} << 16) | u16(pos + 2); }
    // A big-endian number of 0, 4 or 8 bytes (iloc's sizes); false for others.
    bool number(size_t pos, unsigned bytes, uint64_t& value) const {
        if (bytes == 0)
            value = 0;
        else if (bytes == 4)
            value = u32(pos);
        else if (bytes == 8)
            value = (uint64_t{u32(pos)} << 32) | u32(pos + 4);
        else
            return false;
        return true;
    }
    const uint8_t* at(size_t pos) const { return data_ + pos; }
    size_t size() const { return size_; }

private:
    const uint8_t* data_;
    size_t size_;
};

constexpr uint32_t fourCc(const char (&text)[5]) {
    return (uint32_t{static_cast<uint8_t>(text[0])} << 24) |
           (uint32_t{static_cast<uint8_t>(text[1])} << 16) |
           (uint32_t{static_cast<uint8_t>(text[2])} << 8) | static_cast<uint8_t>(text[3]);
}

// Whether the file type box names a brand of HEIF or AVIF.
bool isHeifFile(const MediaBoxes& file) {
    MediaBoxes::Box type;
    if (!file.boxAt(0, file.size(), type) || type.type != fourCc("ftyp"))
        return false;
    static const uint32_t kBrands[] = {
        fourCc("heic"), fourCc("heix"), fourCc("heim"), fourCc("heis"), fourCc("hevc"),
        fourCc("hevx"), fourCc("mif1"), fourCc("msf1"), fourCc("avif"), fourCc("avis")};
    for (size_t pos = type.body; pos + 4 <= type.end; pos += 4) {
        if (pos == type.body + 4)
            continue; // the minor version
        for (uint32_t brand : kBrands)
            if (file.u32(pos) == brand)
                return true;
    }
    return false;
}

// The id of the item of the type in the item information box; false when
// none is there.
bool findItemOfType(const MediaBoxes& file, const MediaBoxes::Box& iinf, uint32_t itemType,
                    uint32_t& id) {
    if (!file.has(iinf.body, 4, iinf.end))
        return false;
    const uint8_t version = file.u8(iinf.body);
    size_t pos = iinf.body + 4 + (version == 0 ? 2 : 4);
    MediaBoxes::Box entry;
    while (file.boxAt(pos, iinf.end, entry)) {
        pos = entry.end;
        if (entry.type != fourCc("infe") || !file.has(entry.body, 4, entry.end))
            continue;
        const uint8_t entryVersion = file.u8(entry.body);
        if (entryVersion < 2)
            continue;
        const size_t idSize = entryVersion == 2 ? 2 : 4;
        const size_t typeAt = entry.body + 4 + idSize + 2;
        if (!file.has(typeAt, 4, entry.end))
            continue;
        if (file.u32(typeAt) == itemType) {
            id = idSize == 2 ? file.u16(entry.body + 4) : file.u32(entry.body + 4);
            return true;
        }
    }
    return false;
}

// Where the item's data lies in the file (its first extent, stored in the
// file itself); false when the item location box does not give it.
bool itemExtent(const MediaBoxes& file, const MediaBoxes::Box& iloc, uint32_t id, size_t& offset,
                size_t& length) {
    if (!file.has(iloc.body, 6, iloc.end))
        return false;
    const uint8_t version = file.u8(iloc.body);
    if (version > 2)
        return false;
    const unsigned offsetSize = file.u8(iloc.body + 4) >> 4;
    const unsigned lengthSize = file.u8(iloc.body + 4) & 15;
    const unsigned baseSize = file.u8(iloc.body + 5) >> 4;
    const unsigned indexSize = version >= 1 ? file.u8(iloc.body + 5) & 15 : 0;
    size_t pos = iloc.body + 6;
    const size_t idSize = version < 2 ? 2 : 4;
    if (!file.has(pos, idSize, iloc.end))
        return false;
    const uint32_t count = idSize == 2 ? file.u16(pos) : file.u32(pos);
    pos += idSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (!file.has(pos, idSize + (version >= 1 ? 2 : 0) + 2 + baseSize + 2, iloc.end))
            return false;
        const uint32_t itemId = idSize == 2 ? file.u16(pos) : file.u32(pos);
        pos += idSize;
        unsigned method = 0;
        if (version >= 1) {
            method = file.u16(pos) & 15;
            pos += 2;
        }
        pos += 2; // data reference index
        uint64_t base = 0;
        if (!file.number(pos, baseSize, base))
            return false;
        pos += baseSize;
        const uint16_t extents = file.u16(pos);
        pos += 2;
        const size_t extentSize = indexSize + offsetSize + lengthSize;
        if (!file.has(pos, size_t{extents} * extentSize, iloc.end))
            return false;
        if (itemId == id) {
            uint64_t extentOffset = 0;
            uint64_t extentLength = 0;
            if (extents == 0 || method != 0 ||
                !file.number(pos + indexSize, offsetSize, extentOffset) ||
                !file.number(pos + indexSize + offsetSize, lengthSize, extentLength))
                return false;
            const uint64_t start = base + extentOffset;
            if (start > file.size())
                return false;
            const uint64_t room = file.size() - start;
            if (extentLength == 0) // to the end of the file
                extentLength = room;
            if (extentLength > room)
                return false;
            offset = static_cast<size_t>(start);
            length = static_cast<size_t>(extentLength);
            return true;
        }
        pos += size_t{extents} * extentSize;
    }
    return false;
}

// The EXIF orientation of one HEIF transformative property: 'irot' turns
// anticlockwise by quarters, 'imir' mirrors top to bottom (axis 0) or left to
// right (axis 1); 1 for any other property.
int propertyOrientation(const MediaBoxes& file, const MediaBoxes::Box& property) {
    if (!file.has(property.body, 1, property.end))
        return 1;
    const uint8_t value = file.u8(property.body);
    if (property.type == fourCc("irot")) {
        static const int kTurns[4] = {1, 8, 3, 6};
        return kTurns[value & 3];
    }
    if (property.type == fourCc("imir"))
        return (value & 1) != 0 ? 2 : 4;
    return 1;
}

// The turn the primary item's transformative properties give, in the order
// the property association box lists them.
int itemOrientation(const MediaBoxes& file, const MediaBoxes::Box& iprp, uint32_t id) {
    MediaBoxes::Box ipco;
    MediaBoxes::Box ipma;
    if (!file.find(iprp.body, iprp.end, fourCc("ipco"), ipco) ||
        !file.find(iprp.body, iprp.end, fourCc("ipma"), ipma) || !file.has(ipma.body, 8, ipma.end))
        return 1;
    const uint8_t version = file.u8(ipma.body);
    const bool wideIndex = (file.u8(ipma.body + 3) & 1) != 0;
    const uint32_t entries = file.u32(ipma.body + 4);
    size_t pos = ipma.body + 8;
    const size_t idSize = version < 1 ? 2 : 4;
    for (uint32_t e = 0; e < entries; ++e) {
        if (!file.has(pos, idSize + 1, ipma.end))
            return 1;
        const uint32_t itemId = idSize == 2 ? file.u16(pos) : file.u32(pos);
        const uint8_t count = file.u8(pos + idSize);
        pos += idSize + 1;
        const size_t each = wideIndex ? 2 : 1;
        if (!file.has(pos, size_t{count} * each, ipma.end))
            return 1;
        if (itemId != id) {
            pos += size_t{count} * each;
            continue;
        }
        int orientation = 1;
        for (uint8_t a = 0; a < count; ++a, pos += each) {
            const uint32_t index = wideIndex ? file.u16(pos) & 0x7FFF : file.u8(pos) & 0x7F;
            if (index == 0)
                continue; // no property
            // The index'th property of the container, counted from 1.
            MediaBoxes::Box property;
            size_t at = ipco.body;
            uint32_t n = 0;
            while (file.boxAt(at, ipco.end, property) && ++n < index)
                at = property.end;
            if (n == index)
                orientation = combineOrientations(orientation, propertyOrientation(file, property));
        }
        return orientation;
    }
    return 1;
}

bool heifFacts(const uint8_t* data, size_t size, PictureFacts& facts) {
    const MediaBoxes file(data, size);
    if (!isHeifFile(file))
        return false;
    facts.known = true;
    MediaBoxes::Box meta;
    if (!file.find(0, size, fourCc("meta"), meta) || !file.has(meta.body, 4, meta.end))
        return true;
    const size_t children = meta.body + 4; // after the version and flags
    MediaBoxes::Box box;
    uint32_t primary = 0;
    if (file.find(children, meta.end, fourCc("pitm"), box) && file.has(box.body, 4, box.end)) {
        const bool shortId = file.u8(box.body) == 0;
        if (file.has(box.body + 4, shortId ? 2 : 4, box.end))
            primary = shortId ? file.u16(box.body + 4) : file.u32(box.body + 4);
    }
    if (primary != 0 && file.find(children, meta.end, fourCc("iprp"), box))
        facts.orientation = itemOrientation(file, box, primary);
    MediaBoxes::Box iinf;
    MediaBoxes::Box iloc;
    uint32_t exifItem = 0;
    size_t offset = 0;
    size_t length = 0;
    // The EXIF item: a four-byte offset to the TIFF header, then the block.
    if (file.find(children, meta.end, fourCc("iinf"), iinf) &&
        file.find(children, meta.end, fourCc("iloc"), iloc) &&
        findItemOfType(file, iinf, fourCc("Exif"), exifItem) &&
        itemExtent(file, iloc, exifItem, offset, length) && length >= 4) {
        const uint32_t skip = file.u32(offset);
        if (skip <= length - 4) {
            PictureFacts exif;
            if (tiffFacts(data + offset + 4 + skip, length - 4 - skip, TiffMarks::Exif, exif))
                facts.dateTaken = exif.dateTaken;
        }
    }
    return true;
}

} // namespace

std::string exifDateText(const std::string& text) {
    // "YYYY:MM:DD HH:MM:SS"; blanks or zeros where the camera did not know.
    if (text.size() < 10 || text.compare(0, 4, "0000") == 0 || text[4] != ':' || text[7] != ':')
        return {};
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return {};
    return text.substr(0, 4) + "-" + text.substr(5, 2) + "-" + text.substr(8, 2);
}

int exifOrientation(const uint8_t* data, size_t size) {
    PictureFacts facts;
    return tiffFacts(data, size, TiffMarks::Exif, facts) ? facts.orientation : 1;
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
    PictureFacts facts;
    return tiffFacts(data, size, TiffMarks::Exif, facts) ? facts.dateTaken : std::string();
}

std::string jpegExifDateTaken(const uint8_t* data, size_t size) {
    const uint8_t* block = nullptr;
    size_t blockSize = 0;
    return jpegExifSegment(data, size, block, blockSize) ? exifDateTaken(block, blockSize)
                                                         : std::string();
}

PictureFacts readPictureFacts(const uint8_t* data, size_t size) {
    PictureFacts facts;
    if (data == nullptr || size < 4)
        return facts;
    if (data[0] == 0xFF && data[1] == 0xD8) {
        facts.known = true;
        const uint8_t* block = nullptr;
        size_t blockSize = 0;
        if (jpegExifSegment(data, size, block, blockSize))
            tiffFacts(block, blockSize, TiffMarks::Exif, facts);
        return facts;
    }
    if (tiffFacts(data, size, TiffMarks::Raw, facts))
        return facts;
    if (tiffFacts(data, size, TiffMarks::JpegXr, facts)) {
        // The codec turns the frame by the container's transformation itself.
        facts.orientation = 1;
        return facts;
    }
    heifFacts(data, size, facts);
    return facts;
}

int combineOrientations(int first, int then) {
    // Each orientation as the matrix that takes a stored pixel's position
    // (x right, y down, about the centre) to its place in the upright
    // picture; index 0 stands for anything outside 1..8 (no turn).
    struct Matrix {
        int a, b, c, d; // x' = a x + b y, y' = c x + d y
    };
    static const Matrix kMatrices[9] = {
        {1, 0, 0, 1}, {1, 0, 0, 1},  {-1, 0, 0, 1},  {-1, 0, 0, -1}, {1, 0, 0, -1},
        {0, 1, 1, 0}, {0, -1, 1, 0}, {0, -1, -1, 0}, {0, 1, -1, 0},
    };
    auto matrixOf = [](int o) { return kMatrices[o >= 1 && o <= 8 ? o : 0]; };
    const Matrix f = matrixOf(first), t = matrixOf(then);
    const Matrix m{t.a * f.a + t.b * f.c, t.a * f.b + t.b * f.d, t.c * f.a + t.d * f.c,
                   t.c * f.b + t.d * f.d};
    for (int o = 1; o <= 8; ++o) {
        const Matrix& k = kMatrices[o];
        if (k.a == m.a && k.b == m.b && k.c == m.c && k.d == m.d)
            return o;
    }
    return 1;
}
