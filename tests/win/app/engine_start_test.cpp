// Starting the engine and the tray program as the system would.
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

using namespace harness;

namespace {

constexpr DWORD kWindowWait = 20000; // a guard against hangs, not a speed target

// A copy of the engine in a folder of its own, with nothing beside it.
struct LoneEngine {
    TempDir dir;
    // The file name is appended straight to dir.path(), so that path ends in a separator. The
    // store the engine looks for is kestrel.ibx in the same folder, which is how the expected
    // messages below are built.
    std::string scr = dir.path() + "kestrel.scr";
    // A failed copy is recorded and construction goes on; the test then fails when starting the
    // process or at the expected text.
    LoneEngine() { EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", scr)); }
};

TEST(EngineStart, ShowWithoutStoreReportsTheMissingFile) {
    LoneEngine engine;
    Process p;
    ASSERT_TRUE(p.start(engine.scr, "/s"));
    HWND box = waitForMessageBox(p.id(), kWindowWait);
    ASSERT_NE(box, nullptr) << "no message box";

    // The box joins the missing path and the system's text for ERROR_FILE_NOT_FOUND with a blank
    // line between them.
    std::string expected = "Unable to open a required file (" + engine.dir.path() +
                           "kestrel.ibx).\n\n" + systemMessage(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(messageBoxText(box), expected);
    EXPECT_EQ(windowText(box), "kestrel");

    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    // Starts at 1 so that the exit check cannot pass on this initial value.
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code));
    EXPECT_EQ(code, 0u);
}

TEST(EngineStart, ADamagedStoreIsReportedAsDamaged) {
    LoneEngine engine;
    const std::string junk = "this is not a content store at all";
    // A file now exists under the store's name, so the same message ends with the system's text
    // for ERROR_FILE_CORRUPT instead of the not-found text.
    ASSERT_TRUE(writeFile(engine.dir.path() + "kestrel.ibx", std::vector<uint8_t>(junk.begin(), junk.end())));
    Process p;
    ASSERT_TRUE(p.start(engine.scr, "/s"));
    HWND box = waitForMessageBox(p.id(), kWindowWait);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), "Unable to open a required file (" + engine.dir.path() +
                                       "kestrel.ibx).\n\n" + systemMessage(ERROR_FILE_CORRUPT));
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code));
    EXPECT_EQ(code, 0u);
}

TEST(EngineStart, ConfigureWithoutStoreReportsTheMissingFileToo) {
    LoneEngine engine;
    Process p;
    ASSERT_TRUE(p.start(engine.scr, "/c"));
    HWND box = waitForMessageBox(p.id(), kWindowWait);
    ASSERT_NE(box, nullptr);
    // For /c only the store's name is checked in the text, and the exit code is not checked.
    EXPECT_NE(messageBoxText(box).find("kestrel.ibx)"), std::string::npos);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code));
}

TEST(EngineStart, PreviewWithoutStoreEndsSilently) {
    LoneEngine engine;
    Process p;
    // "/p 0" gives a zero parent window. The process must end with code 0 and leave no top-level
    // window, so no message box for the missing store.
    ASSERT_TRUE(p.start(engine.scr, "/p 0"));
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code)) << "preview kept running";
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(topLevelWindows(p.id()).empty());
}

TEST(EngineStart, ChangePasswordDoesNothingOnTheNtFamily) {
    LoneEngine engine;
    Process p;
    // Under /a the engine is expected to exit with 0 without showing any window.
    ASSERT_TRUE(p.start(engine.scr, "/a"));
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code));
    EXPECT_EQ(code, 0u);
}

TEST(TillerStart, RunsWithItsHandOffWindowAndEndsOnClose) {
    Process p;
    ASSERT_TRUE(p.start(binDir() + "tiller.exe", ""));
    // The window is found by its title alone, since no class name is given.
    HWND w = waitForWindow(p.id(), nullptr, "Halcyon Rerori Rudar Azorire", kWindowWait);
    ASSERT_NE(w, nullptr);
    ::PostMessageA(w, WM_CLOSE, 0, 0);
    DWORD code = 1;
    ASSERT_TRUE(p.waitExit(kWindowWait, code));
    EXPECT_EQ(code, 0u);
}

} // namespace
