// The text conversions of framework/wide_text.h, on the system's own code
// page tables.
#include "framework/wide_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Each case is converted in both directions, so a conversion that only works one way fails under
// that case's name.
TEST(WideText, Utf8GoesToUtf16AndBack) {
    const struct {
        const char* name;
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"empty", "", u""},
        {"ASCII", "C:\\Photos\\IMG_9.jpg", u"C:\\Photos\\IMG_9.jpg"},
        {"Greek", "\xCE\xA6\xCF\x89\xCF\x84\xCF\x8C", u"\u03a6\u03c9\u03c4\u03cc"},
        {"Chinese", "\xE7\x85\xA7\xE7\x89\x87", u"\u7167\u7247"},
        {"beyond the first plane", "\xF0\x9F\x93\xB7", u"\U0001F4F7"},
        {"a zero inside", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(wideFromUtf8(c.utf8), c.wide) << c.name;
        EXPECT_EQ(utf8FromWide(c.wide), c.utf8) << c.name;
    }
}

// Each of these inputs must give an empty result, not a partly converted string.
TEST(WideText, InvalidUtf8GivesNothing) {
    for (const std::string text : {"\xFF", "abc\xC3", "\xED\xA0\x80"})
        EXPECT_EQ(wideFromUtf8(text), u"") << text;
}

TEST(WideText, Windows1252KeepsItsOwnSigns) {
    EXPECT_EQ(wideFromWindows1252("Caf\xE9 \x80 5"), u"Caf\u00e9 \u20ac 5");
    EXPECT_EQ(wideFromWindows1252(""), u"");
}

TEST(WideText, AnsiTextEndsAtItsFirstZero) {
    EXPECT_EQ(wideFromAnsi("movie.avi"), L"movie.avi");
    // The input holds seven bytes, but only the part before the zero comes back.
    EXPECT_EQ(wideFromAnsi(std::string("one\0two", 7)), L"one");
    EXPECT_EQ(wideFromAnsi(""), L"");
    // Whatever the code page, its text comes back as the system reads it.
    const std::string ansi = "\xC0\xE9";
    // The expected text comes from the system's own conversion with CP_ACP and a length of -1, so
    // the test holds on any code page; the zeroed buffer of 8 leaves room for the terminating
    // zero.
    wchar_t expected[8] = {};
    ASSERT_GT(::MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, expected, 8), 0);
    EXPECT_EQ(wideFromAnsi(ansi), expected);
}

TEST(WideText, WideCharsAreTheStringsOwn) {
    const std::u16string text = u"abc";
    // Comparing addresses checks that the pointer is the string's own buffer and not a converted
    // copy; lstrlenW then reads it as a zero-terminated wide string of 3 characters.
    EXPECT_EQ(static_cast<const void*>(wideChars(text)), static_cast<const void*>(text.c_str()));
    EXPECT_EQ(::lstrlenW(wideChars(text)), 3);
}

} // namespace
