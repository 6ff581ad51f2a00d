// Stores made by kestrel-pack.exe, opened by the engine's own start-up code,
// with the user's settings and the show's position in the registry.
#include "engine/app/saver_app_win.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace harness;

namespace {

// Builds picture stores with the packing tool in a temporary folder, opens them through SaverApp
// as the engine does at start-up, and checks which settings and runtime values come from the store
// and which from registry values written beforehand. PackedShow ties each store to its registry
// key, clearing that key on construction and destruction so one test's values cannot reach
// another. runEngine and the preview block launch the engine itself with /s, /c or /p, end each
// run as a user would, and the registry is then read to see which modes wrote the show's position.
constexpr DWORD kWait = 30000; // guards against hangs only

// Returns the tool's exit code, -1 if it could not be started and -2 if it did not end within
// kWait, so a caller comparing with 0 sees both as failures.
int runTool(const std::string& args, const std::string& workDir) {
    Process p;
    if (!p.start(binDir() + "kestrel-pack.exe", args, workDir))
        return -1;
    DWORD code = 0;
    return p.waitExit(kWait, code) ? static_cast<int>(code) : -2;
}

// A folder with three pictures packed into <title>.ibx, and the registry key
// that the engine uses for it, cleared before and after.
struct PackedShow {
    TempDir dir;
    std::string title, publisher;
    std::string key() const { return "Software\\" + publisher + "\\" + title; }

    // With manifestExtra, a show.json listing the three pictures is written with that text spliced
    // in as top-level keys between publisher and items, and built from it; without it, the tool's
    // --quick mode packs the pics folder directly.
    PackedShow(std::string t, std::string pub, const char* manifestExtra = nullptr)
        : title(std::move(t)), publisher(std::move(pub)) {
        // Cleared before the build so values left by an earlier run cannot reach the engine.
        deleteRegTree(key());
        ::CreateDirectoryA((dir.path() + "pics").c_str(), nullptr);
        const uint8_t colours[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
        // Widths 16, 17 and 18 by 12 pixels, each a different solid colour, so the three pictures
        // differ in both size and content.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(
                writeFile(dir.path() + "pics\\pic" + std::to_string(i) + ".bmp",
                          solidBmp(16 + i, 12, colours[i][0], colours[i][1], colours[i][2])));
        std::string args;
        if (manifestExtra) {
            std::string json = "{\"title\": \"" + title + "\", \"publisher\": \"" + publisher +
                               "\", " + manifestExtra +
                               ", \"items\": [{\"image\": \"pics/pic0.bmp\"}, {\"image\": "
                               "\"pics/pic1.bmp\"}, {\"image\": \"pics/pic2.bmp\"}]}";
            EXPECT_TRUE(writeFile(dir.path() + "show.json",
                                  std::vector<uint8_t>(json.begin(), json.end())));
            args = "build show.json -o \"" + title + ".ibx\"";
        } else {
            args = "build --quick pics --title \"" + title + "\" --publisher \"" + publisher +
                   "\" -o \"" + title + ".ibx\"";
        }
        // EXPECT rather than ASSERT, so construction completes and a failed build is reported; the
        // test's own ASSERT on openContentFor then stops it.
        EXPECT_EQ(runTool(args, dir.path()), 0) << args;
    }
    ~PackedShow() { deleteRegTree(key()); }
    // Sits beside the store title.ibx in the same folder; runEngine copies kestrel.scr to this
    // path before launching it.
    std::string engine() const { return dir.path() + title + ".scr"; }
};

TEST(StoreSettings, QuickStoreReachesTheEngine) {
    PackedShow show("Harbour Lights", "Kestrel Test Works");
    SaverApp app;
    ASSERT_TRUE(app.openContentFor(show.engine(), true));
    const LoadedContent& c = app.content();
    EXPECT_STREQ(c.info.title, "Harbour Lights");
    EXPECT_STREQ(c.info.publisher, "Kestrel Test Works");
    EXPECT_EQ(c.itemCount, 3u);
    EXPECT_NE(c.content.hasImages, 0);
    EXPECT_EQ(c.settings.display.delay, 10); // the tool's default
    EXPECT_EQ(c.settings.images.size, 1);
    EXPECT_NE(c.settings.effects.entries[0].enabled, 0);
    EXPECT_EQ(app.runtimeState().nextItemIndex, 0);
}

TEST(StoreSettings, UserValuesOverlayTheDefaultsAndWrongSizesAreIgnored) {
    PackedShow show("Overlay Show", "Kestrel Test Works");
    RegistryProfile profile("Kestrel Test Works", "Overlay Show");
    DisplaySettings display{};
    display.delay = 42;
    display.order = 1;
    ASSERT_TRUE(profile.writeBinary("Options", "Display", &display, sizeof display));
    // Written one byte short of its size; the test expects the engine to reject the whole value
    // and keep the store's default.
    MouseSettings mouse{3, 1};
    ASSERT_TRUE(
        profile.writeBinary("Options", "Mouse", &mouse, sizeof mouse - 1)); // one byte short
    // Read back as runtimeState().nextItemIndex.
    ASSERT_TRUE(profile.writeInt("Runtime", "NextIVA", 2));

    SaverApp app;
    ASSERT_TRUE(app.openContentFor(show.engine(), true));
    EXPECT_EQ(app.content().settings.display.delay, 42);
    EXPECT_EQ(app.content().settings.display.order, 1);
    EXPECT_EQ(app.content().settings.mouse.sensitivity, 1); // the author's default stays
    EXPECT_EQ(app.runtimeState().nextItemIndex, 2);
}

TEST(StoreSettings, WithoutTheOptionsPageUserValuesAreNotRead) {
    // The options page is turned off in the manifest, so the full-size Display value with delay 42
    // is present but the engine must keep the tool's default delay of 10.
    PackedShow show("Fixed Show", "Kestrel Test Works", "\"pages\": {\"options\": false}");
    RegistryProfile profile("Kestrel Test Works", "Fixed Show");
    DisplaySettings display{};
    display.delay = 42;
    ASSERT_TRUE(profile.writeBinary("Options", "Display", &display, sizeof display));
    SaverApp app;
    ASSERT_TRUE(app.openContentFor(show.engine(), false));
    EXPECT_EQ(app.content().interfaceInfo.optionsPage, 0);
    EXPECT_EQ(app.content().settings.display.delay, 10);
}

// Both stores share a publisher, so their keys differ only in the title; show B's value 2 must not
// reach show A, which expects 1.
TEST(StoreSettings, TwoTitlesUnderOnePublisherKeepApart) {
    PackedShow a("Show A", "Kestrel Test Works");
    PackedShow b("Show B", "Kestrel Test Works");
    RegistryProfile("Kestrel Test Works", "Show A").writeInt("Runtime", "NextIVA", 1);
    RegistryProfile("Kestrel Test Works", "Show B").writeInt("Runtime", "NextIVA", 2);
    SaverApp appA;
    ASSERT_TRUE(appA.openContentFor(a.engine(), true));
    EXPECT_EQ(appA.runtimeState().nextItemIndex, 1);
}

// Runs the engine beside the store with a switch; returns its exit code. A
// show runs until input, so once its window is there a key ends it, as a user
// would.
DWORD runEngine(const PackedShow& show, const std::string& args) {
    EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", show.engine()));
    Process p;
    EXPECT_TRUE(p.start(show.engine(), args));
    if (args == "/s") {
        // The show window, not a hidden helper window the process may make first.
        bool keyed = false;
        // Polls every 50 ms until a visible top-level window of the process has been sent a space
        // key, or kWait passes.
        for (const DWORD start = ::GetTickCount(); !keyed && ::GetTickCount() - start < kWait;) {
            for (HWND w : topLevelWindows(p.id())) {
                if (::IsWindowVisible(w)) {
                    ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
                    keyed = true;
                }
            }
            if (!keyed)
                ::Sleep(50);
        }
        EXPECT_TRUE(keyed) << "no show window";
    } else if (args == "/c") {
        // The settings dialog: closing it is Cancel.
        HWND w = waitForWindow(p.id(), "#32770", nullptr, kWait);
        EXPECT_NE(w, nullptr);
        ::PostMessageA(w, WM_CLOSE, 0, 0);
    }
    // Preset to 99 so that a wait that fails without writing code does not read as a clean exit of
    // 0.
    DWORD code = 99;
    EXPECT_TRUE(p.waitExit(kWait, code));
    return code;
}

// Preview and settings dialog must leave no NextIVA value; only a full show ended by a key writes
// both NextIVA and NextAudio.
TEST(StoreSettings, OnlyLeavingShowWritesThePosition) {
    PackedShow show("Position Show", "Kestrel Test Works");
    DWORD value = 0;
    {
        // A preview runs inside a window of ours until that window goes.
        HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120,
                                        nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", show.engine()));
        Process p;
        ASSERT_TRUE(
            p.start(show.engine(), "/p " + std::to_string(reinterpret_cast<intptr_t>(parent))));
        // The engine's window sends its parent messages: keep them flowing.
        const DWORD start = ::GetTickCount();
        // Polls in 20 ms steps until the engine's window has become a child of parent.
        while (::GetWindow(parent, GW_CHILD) == nullptr && ::GetTickCount() - start < kWait) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        EXPECT_NE(::GetWindow(parent, GW_CHILD), nullptr);
        ::DestroyWindow(parent);
        DWORD code = 99;
        EXPECT_TRUE(p.waitExitPumping(kWait, code));
        EXPECT_EQ(code, 0u);
    }
    // PackedShow cleared the key, and the modes run one after another, so any value found here was
    // written by the run just made.
    EXPECT_FALSE(readRegDword(show.key() + "\\Runtime", "NextIVA", value));
    EXPECT_EQ(runEngine(show, "/c"), 0u);
    EXPECT_FALSE(readRegDword(show.key() + "\\Runtime", "NextIVA", value));
    EXPECT_EQ(runEngine(show, "/s"), 0u);
    EXPECT_TRUE(readRegDword(show.key() + "\\Runtime", "NextIVA", value));
    EXPECT_TRUE(readRegDword(show.key() + "\\Runtime", "NextAudio", value));
}

} // namespace
