#include "engine/records/catalogue_records.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FormCase {
    std::string data; // may hold zero bytes
    ItemForm form;
    const char* path;
};

using namespace std::string_literals;

const FormCase kForms[] = {
    {"wmpref:", ItemForm::StillImage, ""}, // nothing after the prefix
    {"wmpref:a", ItemForm::VideoReference, "a"},
    {"wmpref:clips\\sea.wmv\0junk"s, ItemForm::VideoReference, "clips\\sea.wmv"},
    {"wmpref:clips/sea.wmv", ItemForm::VideoReference, "clips/sea.wmv"}, // no zero: to the end
    {"WMPREF:sea.wmv", ItemForm::StillImage, ""},                        // prefix case matters
    {"Wmpref:sea.wmv", ItemForm::StillImage, ""},
    {"flashref:", ItemForm::StillImage, ""},
    {"flashref:m", ItemForm::AnimationReference, "m"},
    {"flashref:movies\\intro.swf\0"s, ItemForm::AnimationReference, "movies\\intro.swf"},
    {"FLASHREF:intro.swf", ItemForm::StillImage, ""},
    {"flashre", ItemForm::StillImage, ""},
    {"\x89PNG\r\n\x1a\n"s, ItemForm::StillImage, ""},
    {"", ItemForm::StillImage, ""},
};

TEST(ItemReference, FormsAreRecognisedExactly) {
    for (const FormCase& c : kForms) {
        std::string path = "stale";
        EXPECT_EQ(classifyItemData(c.data.data(), c.data.size(), &path), c.form) << c.data;
        EXPECT_EQ(path, c.path) << c.data;
    }
}

// A reference must name a file in or below the engine's folder.
const char* const kRefused[] = {
    "\\Windows\\system32\\x.wmv", // rooted
    "/etc/passwd",
    "\\\\server\\share\\x.wmv", // UNC
    "//server/share/x.wmv",
    "\\\\?\\C:\\x.wmv", // device path
    "C:\\x.wmv",        // drive
    "C:x.wmv",          // drive-relative
    "c:/x.wmv",
    "x.wmv:stream", // named stream
    "..\\x.wmv",
    "clips\\..\\..\\x.wmv",
    "clips/../x.wmv",
    "..",
    "clips\\..",
    "... \\x.wmv", // Windows trims trailing dots and blanks from components
    ". .\\x.wmv",
    // Characters Windows file names cannot hold; '|' would reach an installer
    // package as a short and a long name.
    "SEA~1.WMV|sea.wmv",
    "clips\\a<b.wmv",
    "a>b.wmv",
    "*.wmv",
    "clip?.wmv",
    "\"x\".wmv",
    "clips\\a\tb.wmv",
    "a\x01.wmv",
    "a\x7F.wmv",
    // Devices, in any component, any case, with or without an extension.
    "con",
    "CON.wmv",
    "clips\\nul.avi",
    "clips/Aux.swf",
    "prn\\x.wmv",
    "com1.wmv",
    "COM9",
    "lpt1.mp4",
    "LPT9.x.y",
    "conin$",
    "CONOUT$.avi",
    "nul .wmv",
    "clips\\con \\x.wmv",
    "com\xB9.wmv", // superscript one
    "lpt\xB2",
};

TEST(ItemReference, PathsLeavingTheFolderAreRefused) {
    for (const char* target : kRefused) {
        std::string video = std::string(kVideoReferencePrefix) + target;
        std::string movie = std::string(kAnimationReferencePrefix) + target;
        std::string path = "stale";
        EXPECT_EQ(classifyItemData(video.data(), video.size(), &path), ItemForm::RefusedReference)
            << target;
        EXPECT_EQ(path, "") << target;
        EXPECT_EQ(classifyItemData(movie.data(), movie.size(), nullptr), ItemForm::RefusedReference)
            << target;
    }
    // An empty path after the prefix (a zero right after it) names no file.
    std::string empty = "wmpref:\0x"s;
    EXPECT_EQ(classifyItemData(empty.data(), empty.size(), nullptr), ItemForm::RefusedReference);
}

TEST(ItemReference, NamesBelowTheFolderAreAccepted) {
    for (const char* target :
         {"a.wmv", "clips\\a.wmv", "clips/sub/a.wmv", ".\\a.wmv", "clips\\..a.wmv", "a..b\\c.swf",
          "...hidden\\x.swf", "console.wmv", "connect\\a.wmv", "com.wmv", "com10.wmv", "lpt0.avi",
          "nul_clip.wmv", "auxiliary.swf", "conin.wmv", "my con.wmv", "a$b.wmv", "(1) & [2].wmv"})
        EXPECT_TRUE(isSafeRelativePath(target)) << target;
}

} // namespace
