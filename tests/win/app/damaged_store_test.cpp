// Damaged content stores in all three modes that read one: each either shows
// the store error message (Show, Configure; Preview ends silently) or runs with
// what is sound, and never crashes, hangs or takes memory by what a damaged
// directory claims.
#include "imaging/image.h"
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace harness;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only
// A show of three small pictures peaks at a few tens of MB; a claim of a
// gigabyte that reached an allocator would be far above this.
constexpr SIZE_T kMemoryBound = 96u << 20;
constexpr const char* kPublisher = "Kestrel Damage Tests";
constexpr const char* kTitle = "Damaged";

std::vector<uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    std::memcpy(b.data() + at, &v, 4);
}

// Offset of the directory entry of group/name (0 when there is none).
size_t entryOf(const std::vector<uint8_t>& store, const char* group, const char* name) {
    const uint32_t directory = get32(store, 12);
    const uint32_t count = get32(store, directory);
    for (uint32_t i = 0; i < count; ++i) {
        const size_t at = directory + 4 + size_t{i} * 96;
        if (std::strcmp(reinterpret_cast<const char*>(&store[at]), group) == 0 &&
            std::strcmp(reinterpret_cast<const char*>(&store[at + 41]), name) == 0)
            return at;
    }
    ADD_FAILURE() << "no record " << group << "/" << name;
    return 0;
}
void claimSize(std::vector<uint8_t>& s, const char* group, const char* name, uint32_t size) {
    if (size_t at = entryOf(s, group, name))
        put32(s, at + 88, size);
}
void moveRecord(std::vector<uint8_t>& s, const char* group, const char* name, uint32_t offset) {
    if (size_t at = entryOf(s, group, name))
        put32(s, at + 84, offset);
}

// A store made by kestrel-pack from three pictures, with a Read Me and a
// preview picture: the sound original every case damages in its own way.
const std::vector<uint8_t>& soundStore() {
    static std::vector<uint8_t> made;
    if (!made.empty())
        return made;
    TempDir dir;
    std::string items;
    for (int i = 0; i < 3; ++i) {
        Image picture;
        picture.create(64, 48, 24);
        std::memset(picture.bits(), 40 + 60 * i, picture.stride() * picture.height());
        std::string name = "p";
        name += std::to_string(i) + ".bmp";
        EXPECT_TRUE(writeFile(dir.path() + name, picture.encodeBmp()));
        if (i > 0)
            items += ", ";
        items += "{\"image\": \"";
        items += name;
        items += "\"}";
    }
    EXPECT_TRUE(writeFile(dir.path() + "preview.bmp", readFile(dir.path() + "p0.bmp")));
    EXPECT_TRUE(writeFile(dir.path() + "readme.rtf", bytes("{\\rtf1 Read me.}")));
    const std::string json =
        std::string("{\"title\": \"") + kTitle + "\", \"publisher\": \"" + kPublisher +
        "\", \"readMe\": \"readme.rtf\", \"preview\": \"preview.bmp\", \"defaults\": "
        "{\"display\": {\"delay\": 1}}, \"effects\": [{\"type\": 0, \"name\": \"Cut\"}], "
        "\"items\": [" +
        items + "]}";
    EXPECT_TRUE(writeFile(dir.path() + "show.json", bytes(json)));
    Process tool;
    DWORD code = 99;
    EXPECT_TRUE(tool.start(packTool(), "build show.json -o s.ibx", dir.path()));
    EXPECT_TRUE(tool.waitExit(kGuard, code));
    EXPECT_EQ(code, 0u);
    made = readFile(dir.path() + "s.ibx");
    return made;
}

enum class Expect { Damaged, Runs };

struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
    Expect expect;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"empty file", [](auto& s) { s.clear(); }, Expect::Damaged},
        {"cut in half", [](auto& s) { s.resize(s.size() / 2); }, Expect::Damaged},
        {"cut before the header ends", [](auto& s) { s.resize(12); }, Expect::Damaged},
        {"not a store", [](auto& s) { s = bytes("just some text, not a store"); }, Expect::Damaged},
        {"directory past the end", [](auto& s) { put32(s, 12, 0xFFFFFFF0); }, Expect::Damaged},
        {"directory count absurd", [](auto& s) { put32(s, get32(s, 12), 0x7FFFFFFF); },
         Expect::Damaged},
        {"title record claims 1 GiB",
         [](auto& s) { claimSize(s, "info", "screensaver", 1u << 30); }, Expect::Damaged},
        {"display defaults past the end",
         [](auto& s) { moveRecord(s, "settings", "default.display", 0xFFFFFF00); },
         Expect::Damaged},
        {"Read Me claims 1 GiB", [](auto& s) { claimSize(s, "000", "019", 1u << 30); },
         Expect::Runs},
        {"Read Me claims 4 GiB", [](auto& s) { claimSize(s, "000", "019", 0xFFFFFFFF); },
         Expect::Runs},
        {"preview picture claims 1 GiB", [](auto& s) { claimSize(s, "000", "022", 1u << 30); },
         Expect::Runs},
        {"item claims 4 GiB", [](auto& s) { claimSize(s, "100", "1", 0xFFFFFFFF); }, Expect::Runs},
        {"item offset wraps around",
         [](auto& s) {
             moveRecord(s, "100", "0", 0xFFFFFFF0);
             claimSize(s, "100", "0", 0x20);
         },
         Expect::Runs},
        {"garbage in a picture",
         [](auto& s) {
             if (size_t at = entryOf(s, "100", "2")) {
                 const size_t data = get32(s, at + 84) + 88;
                 const size_t size = get32(s, at + 88);
                 std::memset(&s[data], 0x5A, size);
             }
         },
         Expect::Runs},
        {"every item claims 1 GiB",
         [](auto& s) {
             for (const char* n : {"0", "1", "2"})
                 claimSize(s, "100", n, 1u << 30);
         },
         Expect::Runs},
    };
    return all;
}

// A copy of the engine beside the sound store damaged as the case says.
struct Engine {
    TempDir dir;
    std::string scr = dir.path() + "kestrel.scr";
    Engine(const std::vector<uint8_t>& sound, const Case& c) {
        std::vector<uint8_t> store = sound;
        c.damage(store);
        EXPECT_TRUE(copyFile(binDir() + "kestrel.scr", scr));
        EXPECT_TRUE(writeFile(dir.path() + "kestrel.ibx", store));
    }
};

SIZE_T peakMemory(Process& p) {
    PROCESS_MEMORY_COUNTERS m{};
    m.cb = sizeof m;
    if (!::GetProcessMemoryInfo(p.handle(), &m, sizeof m))
        return 0;
    return std::max(m.PeakPagefileUsage, m.PeakWorkingSetSize);
}

void expectDamagedMessage(Process& p, const Engine& engine) {
    HWND box = waitForMessageBox(p.id(), kGuard);
    ASSERT_NE(box, nullptr) << "no message box";
    EXPECT_EQ(messageBoxText(box), "Unable to open a required file (" + engine.dir.path() +
                                       "kestrel.ibx).\n\n" + systemMessage(ERROR_FILE_CORRUPT));
    EXPECT_LT(peakMemory(p), kMemoryBound);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    DWORD code = 99;
    ASSERT_TRUE(p.waitExit(kGuard, code)) << "still running after the message";
    EXPECT_EQ(code, 0u);
}

// The window of a running show: a visible top-level window that is not a
// message box.
HWND waitForShow(Process& p) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kGuard) {
        for (HWND w : topLevelWindows(p.id())) {
            if (!::IsWindowVisible(w))
                continue;
            if (className(w) == "#32770" && !messageBoxText(w).empty())
                return nullptr; // a message where none belongs
            return w;
        }
        DWORD code = 0;
        if (::GetExitCodeProcess(p.handle(), &code) && code != STILL_ACTIVE)
            return nullptr;
        ::Sleep(50);
    }
    return nullptr;
}

// Runs every case in Show or Configure mode: a damaged store must bring the
// store message; a store that runs is handed to sound().
void runCases(const char* mode, const std::function<void(Process&)>& sound) {
    const std::vector<uint8_t>& original = soundStore();
    ASSERT_FALSE(original.empty());
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        Engine engine(original, c);
        Process p;
        ASSERT_TRUE(p.start(engine.scr, mode));
        if (c.expect == Expect::Damaged)
            expectDamagedMessage(p, engine);
        else
            sound(p);
        std::printf("[ %s %s: peak %.1f MB ]\n", mode, c.what,
                    static_cast<double>(peakMemory(p)) / (1 << 20));
    }
}

TEST(DamagedStore, ShowMode) {
    runCases("/s", [](Process& p) {
        HWND show = waitForShow(p);
        ASSERT_NE(show, nullptr) << "no show window";
        ::Sleep(1500); // a few items come and go (or are passed over)
        EXPECT_LT(peakMemory(p), kMemoryBound);
        ::PostMessageA(show, WM_KEYDOWN, VK_SPACE, 0);
        DWORD code = 99;
        ASSERT_TRUE(p.waitExit(kGuard, code)) << "the show did not end";
        EXPECT_EQ(code, 0u);
    });
}

TEST(DamagedStore, ConfigureMode) {
    runCases("/c", [](Process& p) {
        // Whatever settings window there is, no store message comes, and it
        // closes.
        DWORD code = 99;
        const DWORD start = ::GetTickCount();
        bool ended = false;
        while (!ended && ::GetTickCount() - start < kGuard) {
            for (HWND w : topLevelWindows(p.id())) {
                if (className(w) == "#32770" && !messageBoxText(w).empty())
                    ADD_FAILURE() << "message: " << messageBoxText(w);
                if (::IsWindowVisible(w))
                    ::PostMessageA(w, WM_CLOSE, 0, 0);
            }
            ended = p.waitExit(100, code);
        }
        ASSERT_TRUE(ended) << "Configure did not end";
        EXPECT_LT(peakMemory(p), kMemoryBound);
    });
}

TEST(DamagedStore, PreviewMode) {
    const std::vector<uint8_t>& sound = soundStore();
    ASSERT_FALSE(sound.empty());
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        Engine engine(sound, c);
        PreviewParent parent;
        ASSERT_NE(parent.hwnd(), nullptr);
        Process p;
        ASSERT_TRUE(p.start(engine.scr, "/p " + parent.handleText()));
        DWORD code = 99;
        if (c.expect == Expect::Damaged) {
            // A preview never shows a message: it ends.
            ASSERT_TRUE(p.waitExitPumping(kGuard, code)) << "preview kept running";
            EXPECT_EQ(code, 0u);
            EXPECT_EQ(::GetWindow(parent.hwnd(), GW_CHILD), nullptr);
            continue;
        }
        pumpUntil([&] { return ::GetWindow(parent.hwnd(), GW_CHILD) != nullptr; }, kGuard);
        ASSERT_NE(::GetWindow(parent.hwnd(), GW_CHILD), nullptr) << "no preview window";
        for (HWND w : topLevelWindows(p.id()))
            EXPECT_FALSE(::IsWindowVisible(w)) << "a window outside the preview: " << className(w);
        EXPECT_LT(peakMemory(p), kMemoryBound);
        parent.close(); // takes the engine's window with it
        ASSERT_TRUE(p.waitExitPumping(kGuard, code)) << "preview did not end";
        EXPECT_EQ(code, 0u);
    }
}

} // namespace
