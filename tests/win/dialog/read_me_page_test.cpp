// The Read Me page: the content's read-me record in a rich-edit control, read
// back from the running engine. RTF shows its text in the dialog's normal
// font, anything else shows as plain text, damaged RTF never stops the page,
// and the page follows the Read Me flag.
#include "tests/win/dialog/pages_util.h"

#include <richedit.h>

using namespace pages_test;

namespace {

constexpr int kReadMeTextId = 1094;

InterfaceInfo readMeOnly(int32_t flag = 1) {
    InterfaceInfo ui{};
    ui.readMePage = flag;
    return ui;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> readMeRecord(const std::string& text) {
    return {{"000/019", bytesOf(text)}};
}

HWND readMeText(const Configure& c) {
    return pageControl(c, kReadMePage, kReadMeTextId);
}

// The control's length, or -1 when it does not answer.
long textLength(HWND control) {
    DWORD_PTR length = 0;
    if (!::SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kWait, &length))
        return -1;
    return static_cast<long>(length);
}

// The control's text through EM_GETTEXTEX (line breaks as CR LF).
std::string textOf(const Configure& c, HWND control) {
    const long length = textLength(control);
    if (length <= 0)
        return std::string();
    const size_t size = static_cast<size_t>(length) * 2 + 16;
    RemoteBlock block(c.process.id(), sizeof(GETTEXTEX) + size);
    GETTEXTEX request{};
    request.cb = static_cast<DWORD>(size);
    request.flags = GT_USECRLF;
    request.codepage = CP_ACP;
    std::vector<char> text(size, '\0');
    EXPECT_TRUE(block.write(text.data(), text.size(), sizeof request));
    EXPECT_TRUE(block.write(&request, sizeof request));
    sendWithin(control, EM_GETTEXTEX, reinterpret_cast<WPARAM>(block.address()),
               reinterpret_cast<LPARAM>(block.address() + sizeof request));
    EXPECT_TRUE(block.read(text.data(), text.size(), sizeof request));
    text.back() = '\0';
    return text.data();
}

// The character format of the whole text.
CHARFORMATA formatOf(const Configure& c, HWND control) {
    sendWithin(control, EM_SETSEL, 0, -1);
    RemoteBlock block(c.process.id(), sizeof(CHARFORMATA));
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    EXPECT_TRUE(block.write(&format, sizeof format));
    sendWithin(control, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(block.address()));
    EXPECT_TRUE(block.read(&format, sizeof format));
    sendWithin(control, EM_SETSEL, 0, 0);
    return format;
}

TEST(ReadMePage, RtfAndPlainTextShowTheirTextInANormalFont) {
    const struct {
        const char* what;
        std::string record;
        std::string shown;
    } cases[] = {
        {"RTF", "{\\rtf1\\ansi Read me first.\\par Then {\\i this} line.}",
         "Read me first.\r\nThen this line."},
        {"plain text", "Plain words, {no} \\par markup.\r\nSecond line.",
         "Plain words, {no} \\par markup.\r\nSecond line."},
        {"an empty record", "", ""},
    };
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        RawSaver saver("Read Me Text " + std::to_string(n++), readMeOnly(), readMeRecord(t.record));
        Configure c(saver.engine(), saver.title);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(tabTexts(c), (std::vector<std::string>{"Read Me", "About"}));
        HWND text = readMeText(c);
        ASSERT_NE(text, nullptr) << "no Read Me text";
        EXPECT_EQ(waitForVisiblePages(c, {kReadMePage}), std::vector<int>{kReadMePage});
        EXPECT_EQ(textOf(c, text), t.shown);
        if (!t.shown.empty()) {
            const CHARFORMATA format = formatOf(c, text);
            EXPECT_NE(format.dwMask & CFM_BOLD, 0u) << "mixed weights";
            EXPECT_EQ(format.dwEffects & CFE_BOLD, 0u) << "bold";
            EXPECT_STREQ(format.szFaceName, "MS Sans Serif");
        }
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

TEST(ReadMePage, TheRichEditLibraryComesFromTheSystemFolder) {
    // A library of the same name beside the engine (a download folder) is
    // never loaded: the page's control is the system's and shows the text.
    RawSaver saver("Read Me Planted", readMeOnly(), readMeRecord("{\\rtf1 From the system.}"));
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string planted = self;
    planted = planted.substr(0, planted.find_last_of('\\') + 1) + "planted_library.dll";
    ASSERT_TRUE(copyFile(planted, saver.dir.path() + "riched32.dll"));
    // Windows looks beside the program first. (Wine prefers its own library
    // to one found there, so under Wine this passes either way; on Windows
    // it fails when the library is loaded by its bare name.)
    Configure c(saver.engine(), saver.title);
    ASSERT_NE(c.dialog, nullptr);
    HWND text = readMeText(c);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(textOf(c, text), "From the system.");
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(::GetFileAttributesA((saver.dir.path() + "planted.log").c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "the planted library ran";
}

TEST(ReadMePage, ALongReadMeLoadsInFull) {
    // 1000 lines of 99 characters: more than the control's default limit.
    std::string rtf = "{\\rtf1\\ansi ";
    const std::string line(99, 'x');
    for (int i = 0; i < 1000; ++i)
        rtf += line + "\\par\n";
    rtf += "The end.}";
    RawSaver saver("Read Me Long", readMeOnly(), readMeRecord(rtf));
    Configure c(saver.engine(), saver.title);
    ASSERT_NE(c.dialog, nullptr);
    HWND text = readMeText(c);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(sendWithin(text, EM_GETLIMITTEXT, 0, 0), 1048576);
    const std::string shown = textOf(c, text);
    EXPECT_EQ(shown.size(), 1000u * 101 + 8);
    EXPECT_EQ(shown.substr(shown.size() - 8), "The end.");
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

std::string nested(int depth, const std::string& inside) {
    return std::string(static_cast<size_t>(depth), '{') + inside +
           std::string(static_cast<size_t>(depth), '}');
}

TEST(ReadMePage, DamagedRtfNeverStopsThePage) {
    std::string garbage = "{\\rtf1 ";
    for (int i = 0; i < 4096; ++i)
        garbage += static_cast<char>(1 + (i * 37) % 255);
    const char* const kAny = "<any>";
    const struct {
        const char* what;
        std::string record;
        std::string shown; // kAny: whatever the control makes of it
    } cases[] = {
        {"an unclosed group", "{\\rtf1\\ansi Unclosed {\\b group and more",
         "Unclosed group and more"},
        {"a huge binary run", "{\\rtf1\\ansi Before\\bin2000000000 abc}", kAny},
        {"stray bytes", garbage, kAny},
        {"a truncated control word", "{\\rtf1\\ansi Cut \\", kAny},
        {"too many closing braces", "{\\rtf1\\ansi Closed.}}}}}}", "Closed."},
        // The control's reader follows 32 levels of groups, the outermost
        // included; deeper RTF is not loaded.
        {"32 levels", "{\\rtf1 " + nested(31, "deep") + "}", "deep"},
        {"33 levels", "{\\rtf1 " + nested(32, "deep") + "}", ""},
        {"deep nesting", "{\\rtf1 " + std::string(50000, '{') + "deep", ""},
        {"escaped braces do not nest", "{\\rtf1 " + nested(31, std::string(40, '\\') + "{x") + "}",
         kAny},
        {"deep groups behind a binary run",
         "{\\rtf1 x\\bin40 " + std::string(40, '}') + nested(32, "deep") + "}", ""},
        {"deep groups inside a binary run",
         "{\\rtf1 x\\bin40 " + std::string(40, '{') + nested(32, "deep") + "}", ""},
    };
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        RawSaver saver("Read Me Damaged " + std::to_string(n++), readMeOnly(),
                       readMeRecord(t.record));
        Configure c(saver.engine(), saver.title);
        ASSERT_NE(c.dialog, nullptr);
        HWND text = readMeText(c);
        ASSERT_NE(text, nullptr);
        EXPECT_GE(textLength(text), 0) << "the Read Me text does not answer";
        if (t.shown != kAny) {
            EXPECT_EQ(textOf(c, text), t.shown);
        }
        clickTab(c, 1);
        EXPECT_EQ(waitForVisiblePages(c, {kAboutPage}), std::vector<int>{kAboutPage});
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

TEST(ReadMePage, ThePageFollowsTheReadMeFlag) {
    {
        SCOPED_TRACE("flag on, no record");
        RawSaver saver("Read Me Missing", readMeOnly(), {});
        Configure c(saver.engine(), saver.title);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(tabTexts(c), (std::vector<std::string>{"Read Me", "About"}));
        HWND text = readMeText(c);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(textLength(text), 0);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
    {
        SCOPED_TRACE("flag off, a record");
        RawSaver saver("Read Me Off", readMeOnly(0), readMeRecord("{\\rtf1 Hidden.}"));
        Configure c(saver.engine(), saver.title);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(tabTexts(c), std::vector<std::string>{"About"});
        EXPECT_EQ(existingPages(c), std::vector<int>{kAboutPage});
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

} // namespace
