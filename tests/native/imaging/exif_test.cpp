/*
 * Builds small TIFF, JPEG and HEIF byte streams by hand and checks what readPictureFacts reads
 * from them: whether the container is known, the orientation code from 1 to 8, and the date taken,
 * rewritten with dashes. Tiff lays out a header and one directory, photoTiff and withExifDirectory
 * add the orientation entry and an EXIF directory holding the date at fixed offsets, and
 * jpegWithExif or heif wrap those bytes in an APP1 segment or in an item of an ISO box file.
 * Further tests feed every prefix of these files to the reader, check combineOrientations against
 * applying two orientations in turn with orientImage, and walk JPEG segments with nextJpegSegment
 * up to the first scan.
 */
#include "imaging/exif.h"
#include "imaging/jpeg_segments.h"
#include "imaging/orient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A TIFF-like block: byte order, mark, and one directory at 8 with the
// entries (tag, type, count, value or offset); ASCII texts go after it.
struct Tiff {
    bool bigEndian = false;
    // Written right after the byte-order letters; 42 is the plain TIFF value, and the other values
    // used below mark the variants named in each case.
    uint16_t mark = 42;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    std::vector<Entry> entries;
    // Each text is zero-padded up to its offset and written NUL-terminated; if the output has
    // already passed that offset, the text simply follows.
    std::vector<std::pair<uint32_t, std::string>> texts; // at offsets

    // The bigEndian flag sets the byte order; put32 writes two halves, so their order flips too: 8
    // as little-endian gives 08 00 00 00.
    void put16(Bytes& out, uint32_t v) const {
        if (bigEndian) {
            out.push_back(static_cast<uint8_t>(v >> 8));
            out.push_back(static_cast<uint8_t>(v));
        } else {
            out.push_back(static_cast<uint8_t>(v));
            out.push_back(static_cast<uint8_t>(v >> 8));
        }
    }
    void put32(Bytes& out, uint32_t v) const {
        if (bigEndian) {
            put16(out, v >> 16);
            put16(out, v & 0xFFFF);
        } else {
            put16(out, v & 0xFFFF);
            put16(out, v >> 16);
        }
    }
    // The directory always starts at 8, after the 8-byte header, and takes 2 + 12 per entry + 4
    // bytes; with two entries it ends at 38, well before the EXIF directory at 200.
    Bytes bytes() const {
        Bytes out = {static_cast<uint8_t>(bigEndian ? 'M' : 'I'),
                     static_cast<uint8_t>(bigEndian ? 'M' : 'I')};
        put16(out, mark);
        put32(out, 8);
        put16(out, static_cast<uint32_t>(entries.size()));
        for (const Entry& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            // A single SHORT is left-justified in the four-byte value field, so in big-endian
            // order it reads 00 06 00 00 rather than 00 00 00 06.
            if (e.type == 3 && e.count == 1) {
                put16(out, e.value); // a SHORT sits in the first half
                put16(out, 0);
            } else {
                put32(out, e.value);
            }
        }
        // A next-directory offset of 0 ends the chain.
        put32(out, 0);
        for (const auto& [at, text] : texts) {
            if (out.size() < at)
                out.resize(at, 0);
            out.insert(out.end(), text.begin(), text.end());
            out.push_back(0);
        }
        return out;
    }
};

// A directory at 8 with the orientation and, in the EXIF directory at 200,
// the date taken (its text at 300).
Tiff photoTiff(uint16_t orientation, bool bigEndian = false, uint16_t mark = 42) {
    Tiff t;
    t.bigEndian = bigEndian;
    t.mark = mark;
    // Tag 0x0112 holds the orientation as one SHORT; tag 0x8769, a LONG, points to the EXIF
    // directory at 200.
    t.entries = {{0x0112, 3, 1, orientation}, {0x8769, 4, 1, 200}};
    return t;
}

// Pads to 200, where the pointer entry points, and writes a one-entry directory there; its count
// of 20 fits the 19-character dates passed in, plus the NUL.
Bytes withExifDirectory(Tiff t, const std::string& date) {
    Bytes out = t.bytes();
    out.resize(200, 0);
    // The EXIF directory: DateTimeOriginal, ASCII, 20 bytes at 300.
    t.put16(out, 1);
    t.put16(out, 0x9003);
    t.put16(out, 2);
    t.put32(out, 20);
    t.put32(out, 300);
    t.put32(out, 0);
    out.resize(300, 0);
    out.insert(out.end(), date.begin(), date.end());
    out.push_back(0);
    return out;
}

// Puts the TIFF bytes in an APP1 segment after the start-of-image marker, then adds a scan header
// and the end marker. The length field counts itself, the six-byte Exif header and the TIFF: for a
// 38-byte TIFF it is 46, and the payload is 44.
Bytes jpegWithExif(const Bytes& tiff) {
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    out.insert(out.end(), tiff.begin(), tiff.end());
    const size_t length = out.size() - 4;
    out[4] = static_cast<uint8_t>(length >> 8);
    out[5] = static_cast<uint8_t>(length);
    for (uint8_t b : {0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9})
        out.push_back(b);
    return out;
}

// ISO base media boxes.
void put32be(Bytes& out, uint32_t v) {
    for (int shift : {24, 16, 8, 0})
        out.push_back(static_cast<uint8_t>(v >> shift));
}
void put16be(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}
// The size counts the 8-byte header, so an empty body makes a box of 8 bytes.
Bytes box(const char* type, const Bytes& body) {
    Bytes out;
    put32be(out, static_cast<uint32_t>(body.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
// Puts the version byte and the 24-bit flags, high byte first, before the body.
Bytes fullBox(const char* type, uint8_t version, uint32_t flags, const Bytes& body) {
    Bytes b = {version, static_cast<uint8_t>(flags >> 16), static_cast<uint8_t>(flags >> 8),
               static_cast<uint8_t>(flags)};
    b.insert(b.end(), body.begin(), body.end());
    return box(type, b);
}
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A HEIF file: image item 1 (primary unless told), EXIF item 2 holding exif
// (after its four-byte header offset of 0), and the properties listed for
// item 1 (indexes into ipco, counted from 1): ispe, irot(turns), imir(axis).
Bytes heif(const std::vector<uint8_t>& associations, uint8_t turns, uint8_t axis, const Bytes& exif,
           uint16_t primary = 1, const char* brand = "heic") {
    const Bytes ftyp =
        box("ftyp", cat({Bytes(brand, brand + 4), {0, 0, 0, 0}, Bytes{'m', 'i', 'f', '1'}}));
    Bytes pitmBody;
    put16be(pitmBody, primary);
    const Bytes pitm = fullBox("pitm", 0, 0, pitmBody);
    // A version 2 item entry: a 16-bit id, a zero protection index, the four-character type and an
    // empty NUL-terminated name.
    auto infe = [](uint16_t id, const char* type) {
        Bytes b;
        put16be(b, id);
        put16be(b, 0);
        b.insert(b.end(), type, type + 4);
        b.push_back(0); // empty name
        return fullBox("infe", 2, 0, b);
    };
    // In version 0 the entry count is 16 bits: item 1 is the picture, item 2 the EXIF block.
    Bytes iinfBody;
    put16be(iinfBody, 2);
    const Bytes iinf = fullBox("iinf", 0, 0, cat({iinfBody, infe(1, "hvc1"), infe(2, "Exif")}));
    Bytes ispeBody(4, 0);
    put32be(ispeBody, 64);
    put32be(ispeBody, 48);
    const Bytes ipco = box(
        "ipco", cat({fullBox("ispe", 0, 0, ispeBody), box("irot", {turns}), box("imir", {axis})}));
    // ipco holds ispe, irot and imir in that order, so associations 1, 2 and 3 name them. In
    // version 0, ipma has a 32-bit entry count, a 16-bit item id and an 8-bit association count.
    Bytes ipmaBody;
    put32be(ipmaBody, 1);
    put16be(ipmaBody, 1);
    // The associations keep their order, which is why "irot 1 then imir 0" expects 5 while "imir 0
    // then irot 1" expects 7.
    ipmaBody.push_back(static_cast<uint8_t>(associations.size()));
    for (uint8_t a : associations)
        ipmaBody.push_back(static_cast<uint8_t>(0x80 | a)); // essential
    const Bytes iprp = box("iprp", cat({ipco, fullBox("ipma", 0, 0, ipmaBody)}));
    // The EXIF item's data goes in mdat; its place is known once meta's size is.
    const Bytes exifData = cat({{0, 0, 0, 0}, exif});
    // The extent offset counts from the start of the file, so it depends on the sizes of ftyp and
    // meta.
    auto ilocFor = [&](uint32_t offset) {
        Bytes b = {0x44, 0x00}; // offset and length of 4 bytes, no base
        put16be(b, 1);
        put16be(b, 2); // item 2
        put16be(b, 0); // data reference
        put16be(b, 1); // one extent
        put32be(b, offset);
        put32be(b, static_cast<uint32_t>(exifData.size()));
        return fullBox("iloc", 0, 0, b);
    };
    // After four zero bytes comes the handler "pict", then twelve reserved zero bytes and the NUL
    // of an empty name.
    const Bytes hdlr = fullBox(
        "hdlr", 0, 0, {0, 0, 0, 0, 'p', 'i', 'c', 't', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    auto metaFor = [&](uint32_t offset) {
        return fullBox("meta", 0, 0, cat({hdlr, pitm, iinf, ilocFor(offset), iprp}));
    };
    // The offset field is always four bytes, so meta's size does not depend on its value and can
    // be measured with 0. exifAt then skips ftyp, meta and mdat's 8-byte header and lands on
    // exifData.
    const size_t metaSize = metaFor(0).size();
    const uint32_t exifAt = static_cast<uint32_t>(ftyp.size() + metaSize + 8);
    return cat({ftyp, metaFor(exifAt), box("mdat", exifData)});
}

// The date comes back as year-month-day with dashes. In HEIF, irot 3 gives 6 and irot 1 gives 8;
// with no irot or imir on item 1, or with item 7 primary, the result is 1 although the EXIF says
// 6, and the date is still read.
TEST(PictureFacts, ReadsTheOrientationAndDateOfEachContainer) {
    const std::string date = "2019:05:04 10:11:12";
    const Bytes exif6 = withExifDirectory(photoTiff(6), date);
    const Bytes jxr = withExifDirectory(photoTiff(6, false, 0x01BC), date);
    const struct {
        const char* what;
        Bytes data;
        bool known;
        int orientation;
        const char* date;
    } cases[] = {
        {"JPEG", jpegWithExif(exif6), true, 6, "2019-05-04"},
        {"JPEG without EXIF", {0xFF, 0xD8, 0xFF, 0xDA, 0, 2, 0xFF, 0xD9}, true, 1, ""},
        {"TIFF", exif6, true, 6, "2019-05-04"},
        {"TIFF, big-endian", withExifDirectory(photoTiff(8, true), date), true, 8, "2019-05-04"},
        {"ORF", withExifDirectory(photoTiff(3, false, 0x4F52), date), true, 3, "2019-05-04"},
        {"RW2", withExifDirectory(photoTiff(5, false, 0x0055), date), true, 5, "2019-05-04"},
        // The JPEG XR codec turns the frame by its container itself.
        {"JPEG XR", jxr, true, 1, "2019-05-04"},
        // HEIF: the properties turn it; the EXIF item's orientation repeats
        // them and is not applied again.
        {"HEIF, irot 3", heif({1, 2}, 3, 0, exif6), true, 6, "2019-05-04"},
        {"HEIF, irot 1", heif({1, 2}, 1, 0, exif6), true, 8, "2019-05-04"},
        {"HEIF, irot 2", heif({2}, 2, 0, {}), true, 3, ""},
        {"HEIF, imir 1", heif({1, 3}, 0, 1, {}), true, 2, ""},
        {"HEIF, imir 0", heif({3}, 0, 0, {}), true, 4, ""},
        {"HEIF, irot 1 then imir 0", heif({1, 2, 3}, 1, 0, {}), true, 5, ""},
        {"HEIF, imir 0 then irot 1", heif({3, 2}, 1, 0, {}), true, 7, ""},
        {"HEIF, no transform", heif({1}, 3, 0, exif6), true, 1, "2019-05-04"},
        {"HEIF, another primary item", heif({1, 2}, 3, 0, exif6, 7), true, 1, "2019-05-04"},
        {"AVIF", heif({2}, 1, 0, exif6, 1, "avif"), true, 8, "2019-05-04"},
        {"PNG", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}, false, 1, ""},
        {"nothing", {}, false, 1, ""},
    };
    // An unknown container, or empty input, still gives orientation 1 and an empty date.
    for (const auto& c : cases) {
        const PictureFacts facts = readPictureFacts(c.data.data(), c.data.size());
        EXPECT_EQ(facts.known, c.known) << c.what;
        EXPECT_EQ(facts.orientation, c.orientation) << c.what;
        EXPECT_EQ(facts.dateTaken, c.date) << c.what;
    }
}

TEST(PictureFacts, AnIsoFileOfAnotherKindIsNotRead) {
    // An MP4 whose only compatible brand is mif1 is HEIF; with "isom" and
    // "mp41" only it is not.
    Bytes mp4 = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0, 'm', 'p', '4', '1'});
    const PictureFacts facts = readPictureFacts(mp4.data(), mp4.size());
    EXPECT_FALSE(facts.known);
}

TEST(PictureFacts, EveryCutOfAFileIsReadSafely) {
    const Bytes exif6 = withExifDirectory(photoTiff(6), "2019:05:04 10:11:12");
    // The HEIF file uses all three properties, with irot 3 and imir 1.
    for (const Bytes& file : {heif({1, 2, 3}, 3, 1, exif6), jpegWithExif(exif6), exif6}) {
        // Every length from 0 up to one byte short is tried, cutting through headers, directories,
        // boxes and the date; the orientation must still be a code from 1 to 8.
        for (size_t n = 0; n < file.size(); ++n) {
            const Bytes cut(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
            const PictureFacts facts = readPictureFacts(cut.data(), cut.size());
            EXPECT_GE(facts.orientation, 1);
            EXPECT_LE(facts.orientation, 8);
        }
    }
}

// Turning by the combination is turning by one, then by the other.
TEST(PictureFacts, CombinedOrientationsTurnAsBothInTurn) {
    // Each pixel's first byte is 10 * y + x, so every pixel can be told apart. The 3 x 2 shape
    // makes turns that swap width and height show up in the size check.
    auto numbered = [] {
        Image image;
        EXPECT_TRUE(image.create(3, 2, 24));
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                image.row(y)[x * 3] = static_cast<uint8_t>(10 * y + x);
        return image;
    };
    auto same = [](const Image& a, const Image& b) {
        if (a.width() != b.width() || a.height() != b.height())
            return false;
        for (uint32_t y = 0; y < a.height(); ++y)
            for (uint32_t x = 0; x < a.width(); ++x)
                if (a.row(y)[x * 3] != b.row(y)[x * 3])
                    return false;
        return true;
    };
    // All 64 pairs, including the identity 1.
    for (int first = 1; first <= 8; ++first) {
        for (int then = 1; then <= 8; ++then) {
            Image twice = numbered();
            ASSERT_TRUE(orientImage(twice, first));
            ASSERT_TRUE(orientImage(twice, then));
            Image once = numbered();
            ASSERT_TRUE(orientImage(once, combineOrientations(first, then)));
            EXPECT_TRUE(same(once, twice)) << first << " then " << then;
        }
    }
}

// The segments of a JPEG head, as "marker:size" each, then "end".
std::string segmentsOf(const Bytes& data) {
    // Returns "outside" if any payload pointer leaves the input. Sizes leave out the two length
    // bytes.
    std::string out;
    size_t pos = 0;
    JpegSegment segment;
    while (nextJpegSegment(data.data(), data.size(), pos, segment)) {
        if (segment.payload < data.data() ||
            segment.payload + segment.size > data.data() + data.size())
            return "outside";
        out += std::to_string(segment.marker) + ":" + std::to_string(segment.size) + " ";
    }
    return out + "end";
}

// In the first case, E0 with length 4 has a two-byte payload and C0 with length 3 has one byte.
// The walk stops at the scan marker DA, so the E1 after it is never reported. In the second case
// the fill byte FF and the markers D0 and 01 carry no length and are passed over.
TEST(JpegSegments, WalksTheHeadUpToTheFirstScan) {
    const struct {
        const char* name;
        Bytes data;
        std::string expected;
    } cases[] = {
        {"two segments, then the scan",
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 1,    2,    0xFF, 0xC0, 0,
          3,    9,    0xFF, 0xDA, 0, 2, 0xFF, 0xE1, 0,    2},
         "224:2 192:1 end"},
        {"fill bytes and markers without a length",
         {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xD0, 0xFF, 0x01, 0xFF, 0xE1, 0, 2, 0xFF, 0xD9, 0, 0},
         "225:0 end"},
        {"not a JPEG file", {0xFF, 0xD9, 0xFF, 0xE0, 0, 2, 0, 0}, "end"},
        {"too short to hold a segment", {0xFF, 0xD8, 0xFF}, "end"},
        {"a byte that starts no marker",
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0x00, 0xE0, 0, 2},
         "224:0 end"},
        {"a length shorter than itself", {0xFF, 0xD8, 0xFF, 0xE0, 0, 1, 0, 0}, "end"},
        {"a segment running past the data",
         {0xFF, 0xD8, 0xFF, 0xE0, 0, 2, 0xFF, 0xE1, 0, 5, 1, 2},
         "224:0 end"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(segmentsOf(c.data), c.expected) << c.name;
    // For the bare 38-byte photoTiff this is "225:44": the six Exif header bytes plus the TIFF.
    EXPECT_EQ(segmentsOf(jpegWithExif(photoTiff(6).bytes())),
              "225:" + std::to_string(6 + photoTiff(6).bytes().size()) + " end");
    size_t pos = 0;
    JpegSegment segment;
    // A null pointer is refused even when a non-zero size is given.
    EXPECT_FALSE(nextJpegSegment(nullptr, 100, pos, segment));
}

} // namespace
