// Opening links from the show: the hand-off to the tray program's window
// through the profile and message 1224, and the browser command line of the
// direct way.
#include "common/hand_off.h"
#include "engine/media/open_url_win.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using showtest::HandOffReceiver;

std::string profileLink() {
    char buffer[kHandOffBufferSize] = {};
    ::GetProfileStringA(kHandOffSection, kHandOffKey, "<none>", buffer, sizeof buffer);
    return buffer;
}

// Dispatches every message already queued for this thread without blocking, so receivers created
// here handle their hand-off messages before their counts are checked.
void pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
}

class OpenUrl : public testing::Test {
protected:
    // Each test starts with the key present but empty. TearDown destroys the receivers first, then
    // a null string deletes the key.
    void SetUp() override { ::WriteProfileStringA(kHandOffSection, kHandOffKey, ""); }
    void TearDown() override {
        windows_.clear();
        ::WriteProfileStringA(kHandOffSection, kHandOffKey, nullptr);
    }
    // Receivers are owned by windows_ until TearDown. The unique_ptr keeps the returned reference
    // valid when later calls grow the vector.
    HandOffReceiver& receiver(const char* title = kHandOffWindowTitle) {
        windows_.push_back(std::make_unique<HandOffReceiver>(title));
        return *windows_.back();
    }
    // How many hand-off messages the receivers got together.
    size_t received() const {
        size_t n = 0;
        for (const auto& w : windows_)
            n += w->links().size();
        return n;
    }
    std::vector<std::unique_ptr<HandOffReceiver>> windows_;
};

TEST_F(OpenUrl, TheFirstReceiverGetsTheLinkThroughTheProfile) {
    // These decoy titles differ only in a trailing space or in case, so they must not match.
    receiver("Halcyon Rerori Rudar Azorire "); // not exactly the title
    receiver("halcyon rerori rudar azorire");  // nor in another case
    const HandOffReceiver& first = receiver();
    const HandOffReceiver& second = receiver();
    ASSERT_NE(first.hwnd(), nullptr);
    ASSERT_NE(second.hwnd(), nullptr);
    openUrlFromShow("http://www.example.com/item?3", SW_SHOWNORMAL);
    EXPECT_EQ(profileLink(), "http://www.example.com/item?3");
    pump();
    // Two windows carry the exact title, but only one of them, either one, may get the link.
    ASSERT_EQ(received(), 1u) << "one window, once";
    const std::vector<std::string>& got = first.links().empty() ? second.links() : first.links();
    EXPECT_EQ(got, std::vector<std::string>{"http://www.example.com/item?3"});
}

TEST_F(OpenUrl, LinksThatAreNotWebOrMailAddressesGoNowhere) {
    receiver();
    for (const char* link : {"", "file:///C:/windows/notepad.exe", "C:\\windows\\notepad.exe",
                             "\\\\server\\share\\setup.exe", "javascript:alert(1)",
                             "http://example.com/\" --new-option"}) {
        openUrlFromShow(link, SW_SHOWNORMAL);
        EXPECT_EQ(profileLink(), "") << link;
        EXPECT_EQ(openUrlDirect(link, SW_SHOWNORMAL), 0) << link;
    }
    pump();
    EXPECT_EQ(received(), 0u);
}

// With only a differently titled window, the profile keeps the empty value SetUp wrote.
TEST_F(OpenUrl, WithoutAReceiverNothingIsWritten) {
    receiver("Some other window");
    openUrlFromShow("https://example.com/", SW_SHOWNORMAL);
    EXPECT_EQ(profileLink(), "");
    pump();
    EXPECT_EQ(received(), 0u);
}

TEST(BrowserCommandLine, PlaceholderCutAndLinkQuoted) {
    const struct {
        const char* handler;
        const char* expected;
    } cases[] = {
        {"\"C:\\Browser\\browse.exe\" -nohome \"%1\" -tail",
         "\"C:\\Browser\\browse.exe\" -nohome \"http://e.com/\""},
        {"C:\\Browser\\browse.exe %1", "C:\\Browser\\browse.exe \"http://e.com/\""},
        {"C:\\Browser\\browse.exe", "C:\\Browser\\browse.exe \"http://e.com/\""},
        {"C:\\Browser\\browse.exe -url=%1", "C:\\Browser\\browse.exe -url= \"http://e.com/\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(browserCommandLine(c.handler, "http://e.com/"), c.expected) << c.handler;
}

} // namespace
