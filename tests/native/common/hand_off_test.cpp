// Which links are opened, and the fixed parts of the hand-off.
#include "common/hand_off.h"

#include <gtest/gtest.h>

namespace {

TEST(HandOffPolicy, OnlyWebAndMailAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"http://www.example.com/", true},
        {"https://example.com/gallery?item=3#top", true},
        {"HTTP://EXAMPLE.COM", true},
        {"http://example.com/caf\xE9", true},
        {"mailto:someone@example.com", true},
        {"MAILTO:someone@example.com?subject=Hello", true},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"mailto:", false},
        {"http:///etc/passwd", false},
        {"http:\\\\server\\share", false},
        {"http:example.com", false},
        {"www.example.com", false},
        {"file:///C:/Windows/notepad.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"notepad.exe", false},
        {"javascript:alert(1)", false},
        {" http://example.com", false},
        {"http://example.com/a b.html", false},
        {"http://example.com\" --some-option", false},
        {"http://example.com/\r\nsecond", false},
        {std::string("http://example.com/\0x", 21), false},
        {"http://example.com/\x7F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableUrl(c.url), c.opened) << c.url;
}

// A mail link may only fill in a message: some mail programs honour other
// fields, such as attaching a file of the user's.
TEST(HandOffPolicy, MailLinksCarryOnlyMessageFields) {
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"mailto:a@example.com?subject=Hi&body=Text", true},
        {"mailto:a@example.com?cc=b@example.com&bcc=c@example.com", true},
        {"mailto:a@example.com?SUBJECT=Hi&Body=x", true},
        {"mailto:a@example.com?subject=a%3Fb%26attach%3Dx", true}, // encoded inside a value
        {"mailto:a@example.com?subject", true},
        {"mailto:a@example.com?attach=C:/Users/me/secret.txt", false},
        {"mailto:a@example.com?subject=Hi&attach=C:/x", false},
        {"mailto:a@example.com?subject=Hi&ATTACHMENT=x", false},
        {"mailto:a@example.com?%61ttach=C:/x", false}, // "%61" is "a"
        {"mailto:a@example.com?subject=Hi&%41ttach=x", false},
        {"mailto:a@example.com?subj%65ct=Hi", true},      // decoded, one of the four
        {"mailto:a@example.com?to=b@example.com", false}, // more recipients than shown
        {"mailto:a@example.com?subject=x&", false},       // an empty field
        {"mailto:a@example.com?%zzsubject=x", false},
        {"mailto:a@example.com?subject%=x", false},
        {"http://example.com/?attach=x", true}, // web queries are the site's own
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableUrl(c.url), c.opened) << c.url;
}

TEST(HandOffPolicy, TheFixedPartsOfTheHandOff) {
    EXPECT_EQ(kOpenUrlMessage, 1224u);
    EXPECT_STREQ(kHandOffWindowTitle, "Halcyon Rerori Rudar Azorire");
    EXPECT_STREQ(kHandOffSection, "DataTransfer");
    EXPECT_STREQ(kHandOffKey, "OpenURL");
    EXPECT_EQ(kHandOffBufferSize, 1000u);
    // The key installers map the profile section to (IniFileMapping "USR:").
    EXPECT_STREQ(kHandOffRegistryKey, "Software\\Halcyon Software\\DataTransfer");
}

// The E key's folder: a full path of a drive or a share behind "folder:";
// nothing else, and never a web link as a folder.
TEST(HandOff, AFolderTravelsAsItsPrefixAndAFullPath) {
    const struct {
        std::string text;
        const char* folder; // null: refused
    } cases[] = {
        {"folder:C:\\Users\\me\\Pictures", "C:\\Users\\me\\Pictures"},
        {"folder:d:\\", "d:\\"},
        {"folder:\\\\server\\photos\\2024", "\\\\server\\photos\\2024"},
        {"folder:C:\\My Pictures\\Summer 2024", "C:\\My Pictures\\Summer 2024"},
        {"folder:", nullptr},
        {"folder:C:", nullptr},
        {"folder:C:Pictures", nullptr},
        {"folder:Pictures\\Summer", nullptr},
        {"folder:\\\\?\\C:\\Pictures", nullptr},
        {"folder:\\\\.\\pipe\\x", nullptr},
        {"folder:\\\\\\server", nullptr},
        {"folder:C:\\a\" /select,evil", nullptr},
        {"folder:C:\\a\r\nb", nullptr},
        {std::string("folder:C:\\a\0b", 13), nullptr},
        {"Folder:C:\\Pictures", nullptr},
        {"C:\\Pictures", nullptr},
        {"http://example.com/", nullptr},
    };
    for (const auto& c : cases) {
        std::string folder = "unchanged";
        EXPECT_EQ(folderFromHandOff(c.text, folder), c.folder != nullptr) << c.text;
        EXPECT_EQ(folder, c.folder != nullptr ? c.folder : "unchanged") << c.text;
        // And no folder passes as a web link.
        if (c.folder != nullptr) {
            EXPECT_FALSE(isOpenableUrl(c.text)) << c.text;
        }
    }
}

} // namespace
