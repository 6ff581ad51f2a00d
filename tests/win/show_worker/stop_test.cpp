// Leaving the show: what the worker reads can be cut off, a worker stuck in a
// call is left behind within the stop wait, the music stops before any wait,
// a picture the window does not take is not counted as shown, and a key ends
// the engine while its worker meets a named pipe and a large TIFF. How long
// the key takes is run-stop-bench.sh's.
#include "engine/app/saver_app_win.h"
#include "engine/show/folder_scan_win.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/worker_threads_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only

std::u16string wideOf(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The Unix name of a path inside the Wine drive; empty when not under Wine.
std::string unixName(const std::string& path) {
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto get = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (get == nullptr)
        return {};
    const std::u16string wide = wideOf(path);
    char* name = get(reinterpret_cast<const wchar_t*>(wide.c_str()));
    if (name == nullptr)
        return {};
    std::string out(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return out;
}

// Runs a program of the host system (under Wine) and waits until the file it
// makes (a path inside the Wine drive) is there: Wine gives no exit code of a
// host program.
bool runUnixFor(const std::string& program, const std::string& args, const std::string& made) {
    Process p;
    if (!p.start(program, args))
        return false;
    DWORD code = 0;
    p.waitExit(kGuard, code);
    // Wine gives no attributes of a FIFO, but lists it.
    const auto there = [&] {
        WIN32_FIND_DATAA data;
        const HANDLE find = ::FindFirstFileA(made.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return false;
        ::FindClose(find);
        return true;
    };
    const DWORD start = ::GetTickCount();
    while (!there() && ::GetTickCount() - start < kGuard)
        ::Sleep(20);
    return there();
}

// A named pipe (a Unix FIFO) at path inside the Wine drive.
bool makeFifo(const std::string& path) {
    const std::string name = unixName(path);
    return !name.empty() && runUnixFor("Z:\\usr\\bin\\mkfifo", "\"" + name + "\"", path);
}

// What readFileWide takes and what it refuses: a named pipe is never read
// (under Wine a Unix FIFO opens at once, without waiting for a writer, as a
// pipe with no size and no attributes), nor a file once the stop is set.
TEST(ReadFileWide, ReadsPicturesAndRefusesPipesAndTheStop) {
    TempDir dir;
    ASSERT_TRUE(writeFile(dir.path() + "a.bmp", solidImage(32, 24, 0xC81E1E)->encodeBmp()));
    ASSERT_TRUE(writeFile(dir.path() + "big.jpg", std::vector<uint8_t>(3u << 20, 0x5A)));
    const bool underWine = !unixName(dir.path()).empty();
    if (underWine) {
        ASSERT_TRUE(makeFifo(dir.path() + "zz.jpg"));
    }
    const HANDLE set = ::CreateEventA(nullptr, TRUE, TRUE, nullptr);
    const HANDLE clear = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const struct {
        const char* name;
        HANDLE stop;
        bool read;
    } cases[] = {
        {"a.bmp", nullptr, true}, {"a.bmp", clear, true},  {"big.jpg", clear, true},
        {"a.bmp", set, false},    {"big.jpg", set, false}, {"gone.jpg", clear, false},
        {"zz.jpg", clear, false},
    };
    for (const auto& c : cases) {
        if (std::string(c.name) == "zz.jpg" && !underWine)
            continue;
        std::vector<uint8_t> data(3, 1);
        EXPECT_EQ(readFileWide(wideOf(dir.path() + c.name), data, 64u << 20, c.stop), c.read)
            << c.name << " " << (c.stop == set);
        EXPECT_EQ(data.empty(), !c.read) << c.name;
    }
    ::CloseHandle(set);
    ::CloseHandle(clear);
}

// A worker that does not come back from a call that ignores its stop event
// (a share that does not answer, a codec that hangs) until the test lets it.
class StuckWorker : public Worker {
public:
    StuckWorker(HANDLE release, std::atomic<int>& destroyed)
        : release_(release), destroyed_(destroyed) {}
    ~StuckWorker() override { ++destroyed_; }
    bool init() override { return true; }
    void cleanup() override { cleanedUp = true; }
    void run(HANDLE, HWND) override {
        inside = true;
        ::WaitForSingleObject(release_, INFINITE);
        left = true;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> left{false};
    std::atomic<bool> cleanedUp{false};

private:
    HANDLE release_;
    std::atomic<int>& destroyed_;
};

// Stopping sets the stop events, calls the before-wait function (which stops
// the music) while the worker is still inside its call, and returns within
// the stop wait, the worker abandoned but not freed: it ends on its own once
// its call returns.
TEST(WorkerThreads, AWorkerStuckInACallIsAbandonedAfterTheStopWait) {
    const HANDLE release = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::atomic<int> destroyed{0};
    auto owned = std::make_unique<StuckWorker>(release, destroyed);
    StuckWorker& worker = *owned;
    auto threads = std::make_unique<WorkerThreads>(std::move(owned), nullptr, true);
    bool hookSawTheWorkerInside = false;
    bool hookCameBeforeTheWait = false;
    int hookCalls = 0;
    WorkerThreads& t = *threads;
    threads->setBeforeWait([&] {
        ++hookCalls;
        hookSawTheWorkerInside = worker.inside && !worker.left;
        hookCameBeforeTheWait = t.running(); // the wait lets go of the thread
    });
    ASSERT_TRUE(threads->start(nullptr, true));
    const DWORD start = ::GetTickCount();
    while (!worker.inside && ::GetTickCount() - start < kGuard)
        ::Sleep(10);
    ASSERT_TRUE(worker.inside);
    // stop() on a thread of its own, so that a stop that never returns
    // fails the test instead of hanging it.
    const HANDLE stopping = ::CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            static_cast<WorkerThreads*>(p)->stop();
            return 0;
        },
        threads.get(), 0, nullptr);
    ASSERT_NE(stopping, nullptr);
    const bool returned = ::WaitForSingleObject(stopping, kGuard) == WAIT_OBJECT_0;
    EXPECT_TRUE(returned) << "stop() waited for a worker stuck in a call";
    EXPECT_EQ(hookCalls, 1);
    EXPECT_TRUE(hookSawTheWorkerInside);
    EXPECT_TRUE(hookCameBeforeTheWait);
    EXPECT_TRUE(threads->abandoned());
    EXPECT_FALSE(threads->running());
    EXPECT_FALSE(worker.left);
    EXPECT_EQ(destroyed.load(), 0);
    // The call returns: the abandoned thread finishes its step and cleans up.
    ::SetEvent(release);
    ::WaitForSingleObject(stopping, kGuard);
    ::CloseHandle(stopping);
    threads.reset();
    EXPECT_EQ(destroyed.load(), 1);
    ::CloseHandle(release);
}

// Records the stages the worker reports.
class StageCount : public ShowWorkerObserver {
public:
    void itemStage(int32_t, PrepareStage stage, HANDLE) override {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[static_cast<size_t>(stage)];
    }
    size_t count(PrepareStage stage) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return counts_[static_cast<size_t>(stage)];
    }

private:
    mutable std::mutex mutex_;
    size_t counts_[8] = {};
};

// A window that is gone takes no picture: the worker does not count one as
// shown and does not wait for its transition, but goes on to the next item
// (and the show's fallbacks stay open).
TEST(ShowWorker, APictureTheWindowDoesNotTakeIsNotCountedAsShown) {
    PackedShow store("Kestrel Stop Tests", "Stop Gone Window");
    std::string items;
    const uint32_t colours[] = {0xC81E1E, 0x1EC81E, 0x1E1EC8};
    for (int i = 0; i < 3; ++i) {
        const std::string name = "p" + std::to_string(i) + ".bmp";
        ASSERT_TRUE(
            writeFile(store.dir.path() + name, solidImage(32, 24, colours[i])->encodeBmp()));
        items += std::string(i > 0 ? ", " : "") + "{\"image\": \"" + name + "\"}";
    }
    ASSERT_TRUE(store.pack("{\"title\": \"" + store.title + "\", \"publisher\": \"" +
                           store.publisher +
                           "\", \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, "
                           "\"captions\": {\"location\": 0}}, "
                           "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": [" +
                           items + "]}"));
    SaverApp app;
    ASSERT_TRUE(app.openContentFor(store.engine(), true));
    const LoadedContent& content = app.content();
    const HWND gone =
        ::CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(gone, nullptr);
    ::DestroyWindow(gone);
    StageCount stages;
    std::atomic<int32_t> position{0};
    auto worker = std::make_unique<ShowWorker>(app.contentStore(), content.settings,
                                               content.content, store.dir.path(), 0, &position);
    worker->setObserver(&stages);
    WorkerThreads threads(std::move(worker), nullptr, true);
    ASSERT_TRUE(threads.start(gone, true));
    const DWORD start = ::GetTickCount();
    while (stages.count(PrepareStage::Prepared) < 6 && ::GetTickCount() - start < kGuard)
        ::Sleep(20);
    threads.stop();
    EXPECT_GE(stages.count(PrepareStage::Prepared), 6u);
    EXPECT_EQ(stages.count(PrepareStage::Posted), 0u);
    EXPECT_FALSE(threads.abandoned());
}

// The engine itself, on a folder whose pictures are a named pipe posing as a
// JPEG and a large LZW TIFF that only the system's codecs read: the show
// goes on past the pipe, and a key while the worker is at them ends the
// process.
TEST(StopKey, EndsTheEngineWhileItsWorkerMeetsAPipeAndALargeTiff) {
    PackedShow store("Kestrel Stop Tests", "Stop Key");
    const std::string pics = store.dir.path() + "pics";
    ASSERT_TRUE(::CreateDirectoryA(pics.c_str(), nullptr));
    ASSERT_TRUE(writeFile(pics + "\\a.bmp", solidImage(32, 24, 0xC81E1E)->encodeBmp()));
    const std::string unixPics = unixName(pics);
    if (unixPics.empty())
        GTEST_SKIP() << "not under Wine: no FIFO can be made";
    ASSERT_TRUE(makeFifo(pics + "\\b.jpg"));
    // Made outside the folder and moved in whole, so that the walk never
    // meets it half-written.
    const std::string made = store.dir.path() + "c.tif";
    ASSERT_TRUE(runUnixFor("Z:\\usr\\local\\bin\\convert",
                           "-size 6000x4500 gradient:red-blue -compress LZW \"" +
                               unixName(store.dir.path()) + "/c.tif\"",
                           made));
    ::Sleep(500); // the file appears before convert has written it all
    ASSERT_TRUE(::MoveFileA(made.c_str(), (pics + "\\c.tif").c_str()));
    std::string escaped;
    for (char c : pics)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    ASSERT_TRUE(store.pack("{\"title\": \"" + store.title + "\", \"publisher\": \"" +
                           store.publisher + "\", \"userFolders\": {\"folders\": [\"" + escaped +
                           "\"]}, \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, "
                           "\"captions\": {\"location\": 0}}, "
                           "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}]}"));
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    // The first picture on screen: the worker then passes the pipe over and
    // decodes the TIFF.
    ASSERT_NE(nextPicture(0), 0u);
    ::Sleep(500);
    for (HWND w : topLevelWindows(engine.id()))
        ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    DWORD code = 99;
    EXPECT_TRUE(engine.waitExit(kGuard, code));
    EXPECT_EQ(code, 0u);
}

} // namespace
