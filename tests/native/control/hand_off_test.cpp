// Which handed-off links are given to the shell.
#include "control/hand_off.h"

#include <gtest/gtest.h>

namespace {

// Only http and https links that have a host are accepted, in any letter case. Mail, file, script
// and bare-path forms are refused, and so are a leading space, a quote, CR or LF, an embedded zero
// and DEL. A space inside the path is accepted.
TEST(HandOffPolicy, OnlyWebAddressesAreOpened) {
    struct Case {
        std::string url;
        bool opened;
    };
    const Case cases[] = {
        {"http://www.example.com/", true},
        {"https://example.com/gallery?item=3#top", true},
        {"HTTP://EXAMPLE.COM", true},
        {"HttpS://example.com/a b.html", true},
        {"http://example.com/caf\xE9", true},
        {"", false},
        {"http://", false},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"http:\\\\server\\share", false},
        {"http:example.com", false},
        {"www.example.com", false},
        {"file:///C:/Windows/notepad.exe", false},
        {"C:\\Windows\\notepad.exe", false},
        {"\\\\server\\share\\setup.exe", false},
        {"notepad.exe", false},
        {"mailto:someone@example.com", false},
        {"javascript:alert(1)", false},
        {" http://example.com", false},
        {"http://example.com\" --some-option", false},
        {"http://example.com/\r\nsecond", false},
        {std::string("http://example.com/\0x", 21), false},
        {"http://example.com/\x7F", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isOpenableUrl(c.url), c.opened) << c.url;
}

// Pins the message number, window title, profile section and key, so a change to any of them fails
// this test.
TEST(HandOffPolicy, TheFixedPartsOfTheHandOff) {
    EXPECT_EQ(kOpenUrlMessage, 1224u);
    EXPECT_STREQ(kHandOffWindowTitle, "Halcyon Rerori Rudar Azorire");
    EXPECT_STREQ(kHandOffSection, "DataTransfer");
    EXPECT_STREQ(kHandOffKey, "OpenURL");
}

} // namespace
