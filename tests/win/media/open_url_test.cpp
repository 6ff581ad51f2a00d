// Opening links from the show: the hand-off to the tray program's window
// through the profile and message 1224, and the browser command line of the
// direct way.
#include "common/hand_off.h"
#include "engine/media/open_url_win.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<HWND> received; // receivers of the hand-off message, in order

LRESULT CALLBACK receiverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kOpenUrlMessage && wParam == 0 && lParam == 0)
        received.push_back(hwnd);
    return ::DefWindowProcA(hwnd, message, wParam, lParam);
}

// A hidden top-level window with the receiver's title, as the tray program has.
HWND makeReceiver(const char* title = kHandOffWindowTitle) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = receiverProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = "KestrelHandOffReceiver";
    ::RegisterClassA(&wc);
    return ::CreateWindowExA(0, wc.lpszClassName, title, WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                             nullptr, wc.hInstance, nullptr);
}

std::string profileLink() {
    char buffer[kHandOffBufferSize] = {};
    ::GetProfileStringA(kHandOffSection, kHandOffKey, "<none>", buffer, sizeof buffer);
    return buffer;
}

void pump() {
    MSG msg;
    while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessageA(&msg);
}

class OpenUrl : public testing::Test {
protected:
    void SetUp() override {
        ::WriteProfileStringA(kHandOffSection, kHandOffKey, "");
        received.clear();
    }
    void TearDown() override {
        for (HWND w : windows_)
            ::DestroyWindow(w);
        ::WriteProfileStringA(kHandOffSection, kHandOffKey, nullptr);
    }
    HWND receiver(const char* title = kHandOffWindowTitle) {
        windows_.push_back(makeReceiver(title));
        return windows_.back();
    }
    std::vector<HWND> windows_;
};

TEST_F(OpenUrl, TheFirstReceiverGetsTheLinkThroughTheProfile) {
    receiver("Halcyon Rerori Rudar Azorire "); // not exactly the title
    receiver("halcyon rerori rudar azorire");  // nor in another case
    const HWND first = receiver();
    const HWND second = receiver();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    openUrlFromShow("http://www.example.com/item?3", SW_SHOWNORMAL);
    EXPECT_EQ(profileLink(), "http://www.example.com/item?3");
    pump();
    ASSERT_EQ(received.size(), 1u) << "one window, once";
    EXPECT_TRUE(received[0] == first || received[0] == second);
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
    EXPECT_TRUE(received.empty());
}

TEST_F(OpenUrl, WithoutAReceiverNothingIsWritten) {
    receiver("Some other window");
    openUrlFromShow("https://example.com/", SW_SHOWNORMAL);
    EXPECT_EQ(profileLink(), "");
    pump();
    EXPECT_TRUE(received.empty());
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
