// The Keys option in a running show: a copy of kestrel.scr from a packed
// store, keys posted to its window, and the pictures it logs as they come on
// screen (KESTREL_SHOW_LOG): the arrows step back and forth through the same
// pictures, Escape ends, the keys of a password end the show when the system
// will ask for one, H takes a folder picture out of the show for good, and E
// hands its folder over.
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr const char* kPublisher = "Kestrel Keys Tests";

// The "shown ..." lines: what came on the primary's pane, in order.
std::vector<std::string> shownLines(const std::string& path) {
    std::vector<std::string> shown;
    for (const std::string& line : logLines(path))
        if (line.rfind("shown ", 0) == 0)
            shown.push_back(line.substr(6));
    return shown;
}

bool hasLine(const std::string& path, const std::string& wanted) {
    const std::vector<std::string> lines = logLines(path);
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

bool waitForShown(const std::string& log, size_t count) {
    return pumpWhileWaiting([&] { return shownLines(log).size() >= count; });
}

void press(const Process& engine, UINT key) {
    for (HWND w : topLevelWindows(engine.id()))
        ::PostMessageA(w, WM_KEYDOWN, key, 0);
}

// The engine's log of what it shows, set for the engines this test starts.
struct ShowLog {
    explicit ShowLog(const TempDir& dir, const char* name) : path(dir.path() + name) {
        ::DeleteFileA(path.c_str());
        ::SetEnvironmentVariableA("KESTREL_SHOW_LOG", path.c_str());
    }
    ~ShowLog() { ::SetEnvironmentVariableA("KESTREL_SHOW_LOG", nullptr); }
    std::string path;
};

// Five pictures of the store's own, shown in order, each held a minute: in
// the test's time only the keys change the picture.
struct KeysStore : PackedShow {
    KeysStore(std::string t, const char* keys) : PackedShow(kPublisher, std::move(t)) {
        std::string items;
        for (int i = 0; i < 5; ++i) {
            const std::string name = "p" + std::to_string(i) + ".bmp";
            EXPECT_TRUE(writeFile(dir.path() + name,
                                  solidBmp(32, 24, static_cast<uint8_t>(40 * i), 90, 200)));
            items += std::string(i > 0 ? ", " : "") + "{\"image\": \"" + name + "\"}";
        }
        EXPECT_TRUE(pack("{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher +
                         "\", \"defaults\": {\"keys\": \"" + keys +
                         "\", \"display\": {\"delay\": 60, \"order\": 1}}, "
                         "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": [" +
                         items + "]}"));
    }
};

// "ScreenSaverIsSecure" for the test, put back as it was.
class SecureResume {
public:
    explicit SecureResume(bool on) {
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0,
                              KEY_READ | KEY_WRITE, nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        char old[16] = {};
        DWORD size = sizeof old - 1, type = 0;
        had_ = ::RegQueryValueExA(key_, "ScreenSaverIsSecure", nullptr, &type,
                                  reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS &&
               type == REG_SZ;
        old_ = old;
        const char* value = on ? "1" : "0";
        ::RegSetValueExA(key_, "ScreenSaverIsSecure", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(value), 2);
    }
    ~SecureResume() {
        if (key_ == nullptr)
            return;
        if (had_)
            ::RegSetValueExA(key_, "ScreenSaverIsSecure", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(old_.c_str()),
                             static_cast<DWORD>(old_.size() + 1));
        else
            ::RegDeleteValueA(key_, "ScreenSaverIsSecure");
        ::RegCloseKey(key_);
    }

private:
    HKEY key_ = nullptr;
    bool had_ = false;
    std::string old_;
};

TEST(Keys, LeftAndRightStepBackAndForthThroughTheSamePictures) {
    SecureResume secure(false);
    KeysStore store("Keys Arrows", "arrows");
    ShowLog log(store.dir, "show.log");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_TRUE(waitForShown(log.path, 1));
    // Right twice, Left twice, Right three times: the pictures met going
    // back are those shown before, in reverse; going forward again the same
    // ones, and then the order goes on with a picture not yet shown.
    const char keys[] = "RRLLRRR";
    for (size_t i = 0; keys[i] != '\0'; ++i) {
        press(engine, keys[i] == 'R' ? VK_RIGHT : VK_LEFT);
        ASSERT_TRUE(waitForShown(log.path, i + 2)) << "key " << i;
    }
    const std::vector<std::string> shown = shownLines(log.path);
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_EQ(shown[3], shown[1]);
    EXPECT_EQ(shown[4], shown[0]);
    EXPECT_EQ(shown[5], shown[1]);
    EXPECT_EQ(shown[6], shown[2]);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(shown[7], shown[i]) << i;
    // In order: the next item after the newest.
    EXPECT_EQ(shown[7], "item " + std::to_string((std::stoi(shown[2].substr(5)) + 1) % 5));
    press(engine, VK_ESCAPE);
    DWORD code = 99;
    ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
    EXPECT_EQ(code, 0u);
}

TEST(Keys, EscapeAlwaysEndsAndThePasswordKeysEndWhenAPasswordIsDue) {
    struct Case {
        const char* what;
        bool password;
        UINT key;
        bool ends;
    } cases[] = {
        {"Escape", false, VK_ESCAPE, true},
        {"Space pauses", false, VK_SPACE, false},
        {"a letter of no use", false, 'Q', true},
        {"Escape with a password", true, VK_ESCAPE, true},
        {"a letter with a password", true, 'A', true},
        {"Space with a password", true, VK_SPACE, true},
        {"a digit with a password", true, '7', true},
        {"Right with a password still steps", true, VK_RIGHT, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SecureResume secure(c.password);
        KeysStore store("Keys Ends " + std::to_string(n++), "arrowsAndMore");
        ShowLog log(store.dir, "show.log");
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(waitForShown(log.path, 1));
        press(engine, c.key);
        DWORD code = 99;
        if (c.ends) {
            ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
            EXPECT_EQ(code, 0u);
            continue;
        }
        // The show takes the key as its own (a marker in the log) and runs on.
        ASSERT_TRUE(pumpWhileWaiting(
            [&] { return hasLine(log.path, "paused") || shownLines(log.path).size() >= 2; }));
        EXPECT_FALSE(engine.waitExit(0, code)) << "the show ended";
        press(engine, VK_ESCAPE);
        ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
        EXPECT_EQ(code, 0u);
    }
}

// A folder show of three pictures.
struct FolderKeysStore : PackedShow {
    explicit FolderKeysStore(std::string t) : PackedShow(kPublisher, std::move(t)) {
        pics = dir.path() + "pics";
        EXPECT_TRUE(::CreateDirectoryA(pics.c_str(), nullptr));
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(writeFile(pics + "\\f" + std::to_string(i) + ".bmp",
                                  solidBmp(32, 24, 200, static_cast<uint8_t>(60 * i), 40)));
        std::string escaped;
        for (char ch : pics)
            escaped += ch == '\\' ? std::string("\\\\") : std::string(1, ch);
        EXPECT_TRUE(pack("{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher +
                         "\", \"userFolders\": {\"folders\": [\"" + escaped +
                         "\"]}, \"defaults\": {\"keys\": \"arrowsAndMore\", \"display\": "
                         "{\"delay\": 60, \"order\": 1}}, "
                         "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}]}"));
    }
    ~FolderKeysStore() {
        for (int i = 0; i < 3; ++i)
            ::DeleteFileA((pics + "\\f" + std::to_string(i) + ".bmp").c_str());
        ::RemoveDirectoryA(pics.c_str());
    }
    std::string pics;
};

TEST(Keys, HTakesAFolderPictureOutOfTheShowForGoodAndLeavesTheFileAlone) {
    SecureResume secure(false);
    FolderKeysStore store("Keys Hide");
    deleteRegTree(store.key());
    std::string hidden;
    std::vector<uint8_t> before;
    {
        ShowLog log(store.dir, "first.log");
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(waitForShown(log.path, 1));
        const std::string first = shownLines(log.path)[0];
        ASSERT_EQ(first.rfind("path ", 0), 0u) << first;
        hidden = first.substr(5);
        before = readFile(hidden);
        ASSERT_FALSE(before.empty());
        press(engine, 'H');
        // Another picture takes its place at once.
        ASSERT_TRUE(waitForShown(log.path, 2));
        EXPECT_TRUE(hasLine(log.path, "hidden " + hidden));
        EXPECT_NE(shownLines(log.path)[1], first);
        press(engine, VK_ESCAPE);
        DWORD code = 99;
        ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
        EXPECT_EQ(code, 0u);
    }
    std::vector<uint8_t> stored;
    EXPECT_TRUE(readRegBinary(store.key() + "\\Options", "HiddenPictures", stored));
    EXPECT_EQ(readFile(hidden), before) << "the user's file changed";

    // The next show steps through the other two, and never the hidden one.
    ShowLog log(store.dir, "second.log");
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_TRUE(waitForShown(log.path, 1));
    for (size_t i = 0; i < 4; ++i) {
        press(engine, VK_RIGHT);
        ASSERT_TRUE(waitForShown(log.path, i + 2)) << "key " << i;
    }
    const std::vector<std::string> shown = shownLines(log.path);
    std::vector<std::string> distinct = shown;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 2u);
    for (const std::string& s : shown)
        EXPECT_NE(s, "path " + hidden);
    // E hands the picture's folder over (no tray program runs here) and
    // ends the show, as F9 does with a link.
    press(engine, 'E');
    DWORD code = 99;
    ASSERT_TRUE(engine.waitExit(kShowGuardMs, code));
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(hasLine(log.path, "open folder " + store.pics));
    deleteRegTree(store.key());
}

} // namespace
