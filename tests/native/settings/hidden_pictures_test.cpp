/*
 * Tests the hidden-pictures list. An entry matches a file only when the path agrees without regard
 * to letter case and the size and time written are both exact. add refuses empty paths, paths
 * holding a zero unit and paths over kMaxHiddenPathUnits. The list saves to and loads from the
 * Options/HiddenPictures binary value of a profile. decode changes the list only when its bytes
 * form one whole encoded list. Each test builds its own HiddenPictures, so no state passes between
 * tests.
 */
#include "engine/settings/hidden_pictures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds the aggregate so that each case below reads as path, size and time written.
HiddenPicture picture(const char16_t* path, uint64_t size, uint64_t written) {
    return HiddenPicture{path, size, written};
}

TEST(HiddenPictures, APictureMatchesByPathSizeAndTimeWritten) {
    HiddenPictures list;
    ASSERT_TRUE(list.add(picture(u"C:\\Photos\\Beach.jpg", 123456, 0x01D9000012345678ull)));
    struct Case {
        const char* what;
        const char16_t* path;
        uint64_t size;
        uint64_t written;
        bool hidden;
    } cases[] = {
        {"the same file", u"C:\\Photos\\Beach.jpg", 123456, 0x01D9000012345678ull, true},
        {"letters of another case", u"c:\\PHOTOS\\beach.JPG", 123456, 0x01D9000012345678ull, true},
        {"another size: replaced", u"C:\\Photos\\Beach.jpg", 123457, 0x01D9000012345678ull, false},
        {"written again", u"C:\\Photos\\Beach.jpg", 123456, 0x01D9000012345679ull, false},
        {"another file", u"C:\\Photos\\Beach2.jpg", 123456, 0x01D9000012345678ull, false},
        {"a longer path", u"C:\\Photos\\Beach.jpg.bak", 123456, 0x01D9000012345678ull, false},
    };
    // Letter case in the path is ignored, but size and time written must match exactly. A one-step
    // change in either one is treated as a replaced file and no longer hidden, and so is a path
    // with extra characters.
    for (const Case& c : cases)
        EXPECT_EQ(list.contains(c.path, c.size, c.written), c.hidden) << c.what;
    // Added again: still one entry.
    EXPECT_TRUE(list.add(picture(u"c:\\photos\\beach.jpg", 123456, 0x01D9000012345678ull)));
    // add still returns true for a path that differs only in letter case, yet the list keeps a
    // single entry.
    EXPECT_EQ(list.entries().size(), 1u);
    // The six-unit string keeps its embedded zero unit, so this add must fail. So must a path one
    // unit longer than kMaxHiddenPathUnits.
    EXPECT_FALSE(list.add(picture(u"", 1, 1)));
    EXPECT_FALSE(list.add(HiddenPicture{std::u16string(u"C:\\a\0b", 6), 1, 1}));
    EXPECT_FALSE(list.add(HiddenPicture{std::u16string(kMaxHiddenPathUnits + 1, u'a'), 1, 1}));
}

TEST(HiddenPictures, TheListRoundTripsThroughTheProfile) {
    HiddenPictures list;
    // Non-ASCII units, a UNC path, the largest size and time values and a path of exactly
    // kMaxHiddenPathUnits check that the encoding keeps every unit and all 64 bits of each number.
    ASSERT_TRUE(list.add(picture(u"C:\\Photos\\\u03a3\u03ba\u03cd\u03bb\u03bf\u03c2.jpg", 1, 2)));
    ASSERT_TRUE(list.add(picture(u"\\\\server\\share\\\u5c71.png", 0xFFFFFFFFFFull, ~0ull)));
    ASSERT_TRUE(list.add(HiddenPicture{std::u16string(kMaxHiddenPathUnits, u'x'), 0, 0}));
    MemoryProfile profile;
    RegistryLocation where;
    where.publisher = "Tidewater";
    where.title = "Ocean";
    where.usable = true;
    ASSERT_TRUE(saveHiddenPictures(where, profile, list));
    std::vector<uint8_t> stored;
    // The save leaves a single binary value under Options/HiddenPictures.
    ASSERT_TRUE(profile.getBinary("Options", "HiddenPictures", stored));
    HiddenPictures back;
    ASSERT_TRUE(loadHiddenPictures(where, profile, back));
    // Entries come back in the order they were added, so index i of each list can be compared.
    ASSERT_EQ(back.entries().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.entries()[i].path, list.entries()[i].path);
        EXPECT_EQ(back.entries()[i].size, list.entries()[i].size);
        EXPECT_EQ(back.entries()[i].written, list.entries()[i].written);
    }
    // Given back: gone from the list, and from the profile once saved.
    ASSERT_TRUE(back.remove(1));
    EXPECT_FALSE(back.remove(5));
    ASSERT_TRUE(saveHiddenPictures(where, profile, back));
    HiddenPictures again;
    ASSERT_TRUE(loadHiddenPictures(where, profile, again));
    ASSERT_EQ(again.entries().size(), 2u);
    EXPECT_FALSE(again.contains(u"\\\\server\\share\\\u5c71.png", 0xFFFFFFFFFFull, ~0ull));
    // An unusable location reads and writes nothing.
    where.usable = false;
    HiddenPictures none;
    // Both calls fail on an unusable location, and the list passed in stays empty.
    EXPECT_FALSE(loadHiddenPictures(where, profile, none));
    EXPECT_FALSE(saveHiddenPictures(where, profile, list));
    EXPECT_TRUE(none.empty());
}

TEST(HiddenPictures, StoredBytesThatAreNotAWholeListLeaveItAsItWas) {
    HiddenPictures one;
    ASSERT_TRUE(one.add(picture(u"C:\\a.jpg", 5, 6)));
    // good is the encoding of one entry. Each case below damages its own copy of it.
    const std::vector<uint8_t> good = one.encode();
    std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
    cases.push_back({"empty", {}});
    std::vector<uint8_t> b = good;
    b[0] ^= 1;
    cases.push_back({"another mark", b});
    b = good;
    b.pop_back();
    cases.push_back({"cut short", b});
    b = good;
    b.push_back(0);
    cases.push_back({"a byte too many", b});
    b = good;
    b[4] = 2; // two pictures, one there
    cases.push_back({"a count beyond the bytes", b});
    b = good;
    // Bytes 4 and 5 are the low bytes of the count, so 0x11 and 0x27 give 0x2711, the 10001 that
    // decode must refuse as too large.
    b[4] = 0x11;
    b[5] = 0x27; // 10001 pictures
    cases.push_back({"a count beyond the limit", b});
    b = good;
    // After the 8 header bytes and 16 bytes of the entry come the four bytes of the path length.
    // All 0xFF asks for far more units than remain.
    b[8 + 16] = 0xFF;
    b[8 + 17] = 0xFF;
    b[8 + 18] = 0xFF;
    b[8 + 19] = 0xFF; // a path of 4 G units
    cases.push_back({"a path beyond the bytes", b});
    b = good;
    // Bytes 28 and 29 hold the path's first unit. A zero there is refused, as an embedded zero is
    // in add.
    b[8 + 20] = 0;
    b[8 + 21] = 0;
    cases.push_back({"a zero unit", b});
    // Each damaged copy must fail and leave D:\kept.png as the only entry. This shows decode
    // replaces the list only when it succeeds.
    for (const auto& [what, bytes] : cases) {
        HiddenPictures list;
        ASSERT_TRUE(list.add(picture(u"D:\\kept.png", 1, 1)));
        EXPECT_FALSE(list.decode(bytes.data(), bytes.size())) << what;
        ASSERT_EQ(list.entries().size(), 1u) << what;
        EXPECT_EQ(list.entries()[0].path, u"D:\\kept.png") << what;
    }
    HiddenPictures list;
    // The undamaged bytes decode, and the decoded list replaces the old one.
    EXPECT_TRUE(list.decode(good.data(), good.size()));
    EXPECT_TRUE(list.contains(u"C:\\a.jpg", 5, 6));
}

} // namespace
