/*
 * Tests two caption helpers against tables of cases: cutCaption trims UTF-16 text to a length
 * without keeping half a surrogate pair, and pictureFolderName gives a picture's parent folder, or
 * its drive or share when the picture lies in a root.
 */
#include "engine/show/caption_text.h"

#include <gtest/gtest.h>

namespace {

TEST(CaptionText, ACutNeverSplitsASurrogatePair) {
    // U+1F600 is the pair D83D DE00.
    const std::u16string face = u"\U0001F600";
    const struct {
        std::u16string text;
        // Counted in UTF-16 code units: the face takes two, so "ab" plus the face (four units) cut
        // at 3 keeps only "ab".
        size_t max;
        std::u16string expected;
    } cases[] = {
        {u"abc", 80, u"abc"},
        {u"abcd", 3, u"abc"},
        {u"ab" + face, 3, u"ab"},        // only the high half would fit
        {u"ab" + face, 4, u"ab" + face}, // the whole pair fits
        {u"a" + face + u"b", 3, u"a" + face},
        {face, 1, u""},
        {face + face, 3, face},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutCaption(c.text, c.max), c.expected) << c.max;
}

TEST(CaptionText, TheFolderNameOfAPictureInARootIsTheDriveOrShare) {
    const struct {
        // The "\\?\" and "\\?\UNC\" prefixes do not change the name found, and a bare file name
        // gives an empty string.
        std::u16string path, expected;
    } cases[] = {
        {u"C:\\Photos\\x.jpg", u"Photos"},
        {u"C:\\Photos\\2019\\x.jpg", u"2019"},
        {u"C:\\x.jpg", u"C:"},
        {u"\\\\?\\C:\\x.jpg", u"C:"},
        {u"\\\\?\\D:\\Trips\\x.jpg", u"Trips"},
        {u"\\\\server\\share\\x.jpg", u"share"},
        {u"\\\\?\\UNC\\server\\share\\x.jpg", u"share"},
        {u"x.jpg", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFolderName(c.path), c.expected);
}

} // namespace
