// A link handed from a running show to tiller.exe: a store made by
// kestrel-pack.exe, shown by a copy of kestrel.scr; F9 on the show hands the
// item's link over, and tiller opens it with the machine's web-link handler
// (a stand-in that records how it was started). Links that are not web or
// mail addresses are opened by nobody.
#include "tests/win/control/control_util.h"
#include "tests/win/control/tiller_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace controltest;
using harness::Process;
using harness::TempDir;

namespace {

constexpr const char* kPublisher = "Kestrel Hand-off Tests";
constexpr uint32_t kColour = 0x1EC81E; // 0x00RRGGBB, as the screen reads back

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A solid 24-bit bottom-up BMP.
std::vector<uint8_t> solidBmp(uint32_t width, uint32_t height, uint32_t rgb) {
    const uint32_t stride = (width * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + stride * height);
    put32(out, 0);
    put32(out, 54);
    put32(out, 40);
    put32(out, width);
    put32(out, height);
    put16(out, 1);
    put16(out, 24);
    for (int i = 0; i < 6; ++i)
        put32(out, 0);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            out.push_back(static_cast<uint8_t>(rgb));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb >> 16));
        }
        out.resize(out.size() + (stride - width * 3), 0);
    }
    return out;
}

// One picture with a link, packed into <title>.ibx beside a copy of the
// engine. JSON strings: the link must not hold quotes; backslashes are
// escaped here.
struct LinkedShow {
    LinkedShow(std::string t, const std::string& link) : title(std::move(t)) {
        harness::deleteRegTree(key());
        EXPECT_TRUE(harness::writeFile(dir.path() + "p0.bmp", solidBmp(32, 24, kColour)));
        std::string escaped;
        for (char c : link) {
            if (c == '\\')
                escaped += '\\';
            escaped += c;
        }
        const std::string json =
            "{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher +
            "\", \"defaults\": {\"display\": {\"delay\": 30, \"order\": 1}, \"captions\": "
            "{\"location\": 0}}, \"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": "
            "[{\"image\": \"p0.bmp\", \"caption\": \"linked\", \"link\": \"" +
            escaped + "\"}]}";
        EXPECT_TRUE(harness::writeFile(dir.path() + "show.json",
                                       std::vector<uint8_t>(json.begin(), json.end())));
        Process tool;
        DWORD code = 99;
        EXPECT_TRUE(tool.start(harness::packTool(), "build show.json -o \"" + title + ".ibx\"",
                               dir.path()));
        EXPECT_TRUE(tool.waitExit(kWait, code));
        EXPECT_EQ(code, 0u);
        EXPECT_TRUE(harness::copyFile(harness::binDir() + "kestrel.scr", engine()));
    }
    ~LinkedShow() { harness::deleteRegTree(key()); }
    std::string key() const { return std::string("Software\\") + kPublisher + "\\" + title; }
    std::string engine() const { return dir.path() + title + ".scr"; }

    TempDir dir;
    std::string title;
};

uint32_t centrePixel() {
    const int cx = ::GetSystemMetrics(SM_CXSCREEN) / 2, cy = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    const RECT r{cx, cy, cx + 1, cy + 1};
    return harness::captureScreen(r)[0];
}

// Runs the show until its picture is on screen, presses F9 on it and waits
// for the show to end (the key ends it, as any key does).
void pressF9OnShow(const LinkedShow& show) {
    Process engine;
    ASSERT_TRUE(engine.start(show.engine(), "/s", show.dir.path()));
    HWND window = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (HWND w : harness::topLevelWindows(engine.id()))
                if (::IsWindowVisible(w))
                    window = w;
            return window != nullptr;
        },
        kWait))
        << "no show window";
    ASSERT_TRUE(pumpUntil([] { return centrePixel() == kColour; }, kWait)) << "no picture";
    ::PostMessageA(window, WM_KEYDOWN, VK_F9, 0);
    DWORD code = 1;
    EXPECT_TRUE(engine.waitExit(kWait, code)) << "the show kept running";
}

TEST(HandOffEndToEnd, F9InAShowOpensTheItemsWebLinkThroughTiller) {
    SystemSettingsScope settings;
    TempDir browserDir;
    const std::string browser = installSaver(browserDir, "browser.exe");
    HttpHandlerScope handler("\"" + browser + "\" \"%1\"");
    ASSERT_TRUE(handler.ok());
    LinkedShow show("Hand-off Web", "http://www.example.com/gallery/item?id=7");

    Tiller t;
    ASSERT_NE(t.window, nullptr);
    pressF9OnShow(show);
    EXPECT_EQ(saverRuns(browserDir, 1),
              std::vector<std::string>{"browser.exe \"http://www.example.com/gallery/item?id=7\""});
    // Used once: the entry is left empty.
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));
}

// Whether this user may write the profile (win.ini); a test for the other
// case runs under run-readonly-profile.sh, which says so.
bool profileWritable() {
    return ::WriteProfileStringA(kHandOffSection, kHandOffKey, "") != FALSE;
}

std::string registryHandOff() {
    return regString(kHandOffRegistryKey, kHandOffKey);
}

TEST(HandOffEndToEnd, F9ReachesTillerWhenTheProfileCannotBeWritten) {
    const bool readOnlyRun = std::getenv("KESTREL_READONLY_PROFILE") != nullptr;
    if (profileWritable()) {
        if (readOnlyRun)
            FAIL() << "win.ini can still be written";
        GTEST_SKIP() << "needs an unwritable win.ini (run-readonly-profile.sh)";
    }
    SystemSettingsScope settings;
    deleteRegValue(kHandOffRegistryKey, kHandOffKey);
    TempDir browserDir;
    const std::string browser = installSaver(browserDir, "browser.exe");
    HttpHandlerScope handler("\"" + browser + "\" \"%1\"");
    ASSERT_TRUE(handler.ok());
    LinkedShow show("Hand-off Standard User", "http://www.example.com/standard?user=1");

    Tiller t;
    ASSERT_NE(t.window, nullptr);
    pressF9OnShow(show);
    EXPECT_EQ(saverRuns(browserDir, 1),
              std::vector<std::string>{"browser.exe \"http://www.example.com/standard?user=1\""});
    // Nothing is left to be opened again: the entry that carried the link
    // is empty, and a further message opens nothing.
    EXPECT_TRUE(pumpUntil([] { return registryHandOff().empty(); }));
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_EQ(saverRuns(browserDir, 2, 1500).size(), 1u);
    EXPECT_EQ(handOffEntry(), "");
    deleteRegValue(kHandOffRegistryKey, kHandOffKey);
}

TEST(HandOffEndToEnd, ALinkToAProgramIsOpenedByNobody) {
    SystemSettingsScope settings;
    TempDir browserDir;
    const std::string browser = installSaver(browserDir, "browser.exe");
    HttpHandlerScope handler("\"" + browser + "\" \"%1\"");
    ASSERT_TRUE(handler.ok());
    // Were the link opened, this program would record its start. (kestrel-pack
    // builds no store with such a link; the engine's own refusal is tested
    // with the engine.) What reaches tiller directly is dropped.
    TempDir programDir;
    const std::string program = installSaver(programDir, "program.exe");

    Tiller t;
    ASSERT_NE(t.window, nullptr);
    setHandOffEntry(program);
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_TRUE(pumpUntil([] { return handOffEntry().empty(); }));
    // A web link handed over afterwards still opens: the program had its chance.
    setHandOffEntry("http://www.example.com/after");
    ::PostMessageA(t.window, kOpenUrlMessage, 0, 0);
    EXPECT_EQ(saverRuns(browserDir, 1),
              std::vector<std::string>{"browser.exe \"http://www.example.com/after\""});
    EXPECT_TRUE(saverRuns(programDir, 1, 500).empty());
}

} // namespace
