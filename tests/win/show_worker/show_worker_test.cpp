// The show end to end: stores made by kestrel-pack.exe, shown by a copy of
// kestrel.scr beside them (Show and Preview), or by the show window and its
// worker inside this process where the test must see every posted item.
#include "engine/app/saver_app_win.h"
#include "engine/media/video_layout.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only
constexpr const char* kPublisher = "Kestrel Worker Tests";
constexpr int kItems = 4;
// 0x00RRGGBB, as the screen reads back.
constexpr uint32_t kItemColours[kItems] = {0xC81E1E, 0x1EC81E, 0x1E1EC8, 0xC8C81E};
constexpr uint32_t kPreviewColour = 0xC81EC8;
constexpr uint32_t kNoticeColour = 0xF08C14;
constexpr uint32_t kOpeningColour = 0x8C8C8C;
constexpr int kNoticeW = 64, kNoticeH = 48;

bool writePicture(const std::string& path, uint32_t w, uint32_t h, uint32_t rgb) {
    return writeFile(path, showtest::solidImage(w, h, rgb)->encodeBmp());
}

struct StoreOptions {
    int order = 1; // sequential
    int delay = 2;
    bool previewPicture = false;
    bool videoWithNotice = false;
    bool opening = false; // an opening picture held for one second
    // After the pictures: a video that is missing, a video file that cannot
    // be played and an animation (no animation player exists here).
    bool unplayableMedia = false;
    // After the pictures: an animation, and the notice for a missing
    // animation player.
    bool animationWithNotice = false;
    // At or above 0: a video after the pictures (the green test clip, 3 s)
    // shown at this Videos "Size".
    int videoSize = -1;
    int sensitivity = 1; // normal
    // The green clip as the opening item, at Videos "Size" 6 of its own.
    bool openingVideo = false;
};

// A folder with four solid pictures (4:3, so "Fit to screen" fills a 4:3
// area exactly) captioned item0..item3, cut transitions only, no captions on
// screen; packed into <title>.ibx beside a copy of the engine.
struct PackedStore : PackedShow {
    PackedStore(std::string t, const StoreOptions& o) : PackedShow(kPublisher, std::move(t)) {
        std::string items;
        for (int i = 0; i < kItems; ++i) {
            std::string name = "p";
            name += std::to_string(i) + ".bmp";
            EXPECT_TRUE(writePicture(dir.path() + name, 32, 24, kItemColours[i]));
            if (i > 0)
                items += ", ";
            items +=
                "{\"image\": \"" + name + "\", \"caption\": \"item" + std::to_string(i) + "\"}";
        }
        std::string extra;
        if (o.previewPicture) {
            EXPECT_TRUE(writePicture(dir.path() + "preview.bmp", 64, 32, kPreviewColour));
            extra += "\"preview\": \"preview.bmp\", ";
        }
        if (o.opening) {
            EXPECT_TRUE(writePicture(dir.path() + "opening.bmp", 32, 24, kOpeningColour));
            extra += "\"opening\": {\"image\": \"opening.bmp\", \"delay\": 1}, ";
        }
        if (o.videoWithNotice) {
            EXPECT_TRUE(writePicture(dir.path() + "notice.bmp", kNoticeW, kNoticeH, kNoticeColour));
            extra += "\"notices\": {\"videoPlayerMissing\": \"notice.bmp\"}, ";
            items += ", {\"video\": \"clips/missing.avi\"}";
        }
        if (o.animationWithNotice) {
            EXPECT_TRUE(writePicture(dir.path() + "notice.bmp", kNoticeW, kNoticeH, kNoticeColour));
            EXPECT_TRUE(writeFile(dir.path() + "movie.swf", std::vector<uint8_t>(64, 0x5A)));
            extra += "\"notices\": {\"animationPlayerMissing\": \"notice.bmp\"}, ";
            items += ", {\"animation\": \"movie.swf\"}";
        }
        if (o.unplayableMedia) {
            EXPECT_TRUE(writeFile(dir.path() + "broken.avi", std::vector<uint8_t>(64, 0x5A)));
            EXPECT_TRUE(writeFile(dir.path() + "movie.swf", std::vector<uint8_t>(64, 0x5A)));
            items += ", {\"video\": \"clips/missing.avi\"}, {\"video\": \"broken.avi\"}, "
                     "{\"animation\": \"movie.swf\"}";
        }
        if (o.openingVideo) {
            EXPECT_TRUE(copyFile(clipPath("green.avi"), dir.path() + "opening.avi"));
            extra += "\"opening\": {\"video\": \"opening.avi\", \"videoSize\": 6}, ";
        }
        std::string videos;
        if (o.videoSize >= 0) {
            EXPECT_TRUE(copyFile(clipPath("green.avi"), dir.path() + "clip.avi"));
            items += ", {\"video\": \"clip.avi\"}";
            videos = ", \"videos\": {\"size\": " + std::to_string(o.videoSize) + "}";
        }
        std::string json =
            "{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher + "\", " + extra +
            "\"defaults\": {\"display\": {\"delay\": " + std::to_string(o.delay) +
            ", \"order\": " + std::to_string(o.order) + "}, \"captions\": {\"location\": 0}" +
            videos + ", \"mouse\": {\"sensitivity\": " + std::to_string(o.sensitivity) +
            "}}, \"effects\": [{\"type\": 0, "
            "\"name\": \"Cut\"}], \"items\": [" +
            items + "]}";
        EXPECT_TRUE(pack(json));
    }

    void setNextItem(int32_t index) const { setRuntime("NextIVA", index); }
    // NextIVA, or -1 when it is missing.
    int32_t nextItem() const { return runtime("NextIVA"); }
};

TEST(ShowWorker, SequentialShowStepsThroughItemsAndResumesWithTheOneOnScreen) {
    PackedStore store("Worker Sequential", {});
    {
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        uint32_t colour = 0;
        for (int i = 0; i < 3; ++i) {
            colour = nextPicture(colour);
            ASSERT_EQ(colour, kItemColours[i]) << "picture " << i;
        }
        // Item 2 is held for two seconds: the key comes while it is on screen.
        EXPECT_EQ(endWithKey(engine), 0u);
    }
    EXPECT_EQ(store.nextItem(), 2);

    // The next show begins with that item; a position beyond the items with item 0.
    const struct {
        int32_t stored;
        int expected;
    } cases[] = {{-1, 2}, {7, 0}};
    for (const auto& c : cases) {
        if (c.stored >= 0)
            store.setNextItem(c.stored);
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        EXPECT_EQ(nextPicture(0), kItemColours[c.expected]) << "stored " << c.stored;
        EXPECT_EQ(endWithKey(engine), 0u);
        EXPECT_EQ(store.nextItem(), c.expected) << "stored " << c.stored;
    }
}

TEST(ShowWorker, OpeningItemComesFirstThenTheFirstItem) {
    PackedStore store("Worker Opening", {.opening = true});
    store.setNextItem(3);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    EXPECT_EQ(nextPicture(0), kOpeningColour);
    EXPECT_EQ(nextPicture(kOpeningColour), kItemColours[3]);
    EXPECT_EQ(endWithKey(engine), 0u);
    EXPECT_EQ(store.nextItem(), 3);
}

// The chain of first children below a window, top first.
std::vector<HWND> childChain(HWND window) {
    std::vector<HWND> chain;
    for (HWND w = ::GetWindow(window, GW_CHILD); w != nullptr; w = ::GetWindow(w, GW_CHILD))
        chain.push_back(w);
    return chain;
}

// Disables DirectShow (quartz.dll) for one program while it lives, by
// Wine's per-program library settings: the environment of a program started
// from here does not reach Wine's library loading.
class DirectShowDisabled {
public:
    explicit DirectShowDisabled(const std::string& programName)
        : key_("Software\\Wine\\AppDefaults\\" + programName) {
        HKEY k = nullptr;
        if (::RegCreateKeyExA(HKEY_CURRENT_USER, (key_ + "\\DllOverrides").c_str(), 0, nullptr, 0,
                              KEY_SET_VALUE, nullptr, &k, nullptr) == ERROR_SUCCESS) {
            ::RegSetValueExA(k, "quartz", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1);
            ::RegCloseKey(k);
        }
    }
    ~DirectShowDisabled() { deleteRegTree(key_); }

private:
    std::string key_;
};

// Under Wine a child window of another process's window is not drawn on the
// screen, so the preview's windows are checked by their places: every window
// of the chain covers exactly the parent's client area. What they draw is
// checked in this process (below) and in Show mode.
TEST(ShowWorker, PreviewFillsExactlyTheParentsClientAreaAndWritesNothing) {
    const struct {
        const char* title;
        StoreOptions options;
        size_t depth; // the preview window and the view inside it (and the notice)
    } cases[] = {
        {"Worker Preview Live", {}, 2},                          // show window, image view
        {"Worker Preview Picture", {.previewPicture = true}, 2}, // picture window, view
        {"Worker Preview Notice", {.videoWithNotice = true}, 3}, // show, notice, stretched view
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        PackedStore store(c.title, c.options);
        // The notice shows where the video control cannot be made.
        std::optional<DirectShowDisabled> noDirectShow;
        if (c.options.videoWithNotice)
            noDirectShow.emplace(store.title + ".scr");
        store.setNextItem(1);
        PreviewParent parent;
        ASSERT_NE(parent.hwnd(), nullptr);
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/p " + parent.handleText()));

        const RECT client = parent.clientOnScreen();
        std::string places;
        auto fills = [&] {
            const std::vector<HWND> chain = childChain(parent.hwnd());
            bool all = chain.size() == c.depth;
            places.clear();
            for (HWND w : chain) {
                RECT r{};
                ::GetWindowRect(w, &r);
                const bool visible = ::IsWindowVisible(w) != FALSE;
                all = all && visible && ::EqualRect(&r, &client);
                places += className(w) + (visible ? " visible at " : " hidden at ") +
                          std::to_string(r.left) + "," + std::to_string(r.top) + "-" +
                          std::to_string(r.right) + "," + std::to_string(r.bottom) + "; ";
            }
            return all;
        };
        EXPECT_TRUE(pumpWhileWaiting(fills)) << places;
        parent.close(); // takes the engine's window with it
        DWORD code = 99;
        EXPECT_TRUE(engine.waitExitPumping(kGuard, code));
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(store.nextItem(), 1);
    }
}

// The notice of the player the content needs takes the show's place. There is
// no animation player under Wine; DirectShow is switched off for the video one.
TEST(ShowWorker, MissingPlayerShowsTheNoticeCentredAtItsOwnSize) {
    const struct {
        const char* title;
        StoreOptions options;
    } cases[] = {
        {"Worker Notice", {.videoWithNotice = true}},
        {"Worker Animation Notice", {.animationWithNotice = true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        PackedStore store(c.title, c.options);
        std::optional<DirectShowDisabled> noDirectShow;
        if (c.options.videoWithNotice)
            noDirectShow.emplace(store.title + ".scr");
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_EQ(nextPicture(0), kNoticeColour);

        const RECT s = screenRect();
        const int left = (s.right - kNoticeW) / 2, top = (s.bottom - kNoticeH) / 2;
        // The notice and a margin of black around it.
        const RECT area{left - 4, top - 4, left + kNoticeW + 4, top + kNoticeH + 4};
        const std::vector<uint32_t> pixels = captureScreen(area);
        const int w = area.right - area.left;
        for (int y = 0; y < area.bottom - area.top; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= 4 && x < 4 + kNoticeW && y >= 4 && y < 4 + kNoticeH;
                ASSERT_EQ(pixels[static_cast<size_t>(y) * w + x], inside ? kNoticeColour : 0u)
                    << "at " << x << ", " << y;
            }
        EXPECT_EQ(endWithKey(engine), 0u);
    }
}

TEST(ShowWorker, VideosAndAnimationsThatCannotPlayArePassedOver) {
    PackedStore store("Worker Unplayable", {.delay = 1, .unplayableMedia = true});
    store.setNextItem(kItems - 1);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_EQ(nextPicture(0), kItemColours[kItems - 1]);
    // The three media items follow the last picture; the show goes round to the first.
    EXPECT_EQ(nextPicture(kItemColours[kItems - 1]), kItemColours[0]);
    EXPECT_EQ(nextPicture(kItemColours[0]), kItemColours[1]);
    EXPECT_EQ(endWithKey(engine), 0u);
}

// Without DirectShow and without a notice picture the show runs on without a
// video control: its video items are passed over, not waited for.
TEST(ShowWorker, VideoItemsArePassedOverWithoutAVideoControl) {
    PackedStore store("Worker No Video Control", {.delay = 1, .videoSize = 6});
    DirectShowDisabled noDirectShow(store.title + ".scr");
    store.setNextItem(kItems - 1);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_EQ(nextPicture(0), kItemColours[kItems - 1]);
    EXPECT_EQ(nextPicture(kItemColours[kItems - 1]), kItemColours[0]);
    EXPECT_EQ(endWithKey(engine), 0u);
}

TEST(ShowWorker, VideoPlaysInPlaceAndTheShowMovesOnAtItsEnd) {
    PackedStore store("Worker Video", {.delay = 1, .videoSize = 6});
    store.setNextItem(kItems - 1);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_EQ(nextPicture(0), kItemColours[kItems - 1]);
    ASSERT_TRUE(pumpWhileWaiting(quarterVideoOnScreen));
    // At the end of the video, and the delay after it, the first picture.
    EXPECT_EQ(nextPicture(centrePixel()), kItemColours[0]);
    EXPECT_EQ(endWithKey(engine), 0u);
}

TEST(ShowWorker, OpeningVideoPlaysAtItsOwnSizeThenTheFirstItem) {
    // The Videos "Size" stays "Fit to Screen"; the opening item's is 6.
    PackedStore store("Worker Opening Video", {.delay = 1, .openingVideo = true});
    store.setNextItem(2);
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_TRUE(pumpWhileWaiting(quarterVideoOnScreen));
    EXPECT_EQ(nextPicture(centrePixel()), kItemColours[2]);
    EXPECT_EQ(endWithKey(engine), 0u);
}

TEST(ShowWorker, KeyOrMouseMoveOverTheVideoEndsTheShow) {
    const RECT s = screenRect();
    const VideoRect r =
        videoRect(6, 160, 120, static_cast<uint32_t>(s.right), static_cast<uint32_t>(s.bottom));
    for (const bool key : {true, false}) {
        // High sensitivity: any move of the cursor ends the show.
        PackedStore store("Worker Video Input", {.delay = 1, .videoSize = 6, .sensitivity = 0});
        store.setNextItem(kItems);
        ::SetCursorPos(0, 0);
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(pumpWhileWaiting(quarterVideoOnScreen)) << (key ? "key" : "move");
        if (key) {
            // Only to the window the video is drawn in.
            const HWND surface = windowAt(engine.id(), r.x, r.y, r.width, r.height);
            ASSERT_NE(surface, nullptr);
            ::PostMessageA(surface, WM_KEYDOWN, VK_SPACE, 0);
        } else {
            ::SetCursorPos(r.x + r.width / 2, r.y + r.height / 2);
        }
        DWORD code = 99;
        EXPECT_TRUE(engine.waitExit(kGuard, code)) << (key ? "key" : "move");
        EXPECT_EQ(code, 0u);
    }
}

// Random order, watched inside this process: every item the worker posts is
// seen before the window handles it.
TEST(ShowWorker, RandomOrderNeverShowsAnItemTwiceInARow) {
    PackedStore store("Worker Random", {.order = 0, .delay = 0});
    SaverApp app;
    ASSERT_TRUE(app.openContentFor(store.engine(), true));
    const LoadedContent& content = app.content();
    PreviewParent parent;
    SlideShowWnd show(content.settings, content.content);
    ASSERT_TRUE(show.createPreview(parent.hwnd()));
    std::atomic<int32_t> position{0};
    auto worker = std::make_unique<ShowWorker>(app.contentStore(), content.settings,
                                               content.content, store.dir.path(), 0, &position);
    auto threads = std::make_unique<WorkerThreads>(std::move(worker), nullptr, true);
    WorkerThreads* workers = threads.get();
    show.setWorkers(std::move(threads));
    show.startShow();

    std::vector<std::string> captions;
    const DWORD start = ::GetTickCount();
    while (captions.size() < 24 && ::GetTickCount() - start < kGuard) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_SHOW_IMAGE && msg.hwnd == show.hwnd())
                captions.push_back(
                    fieldText(reinterpret_cast<ShowImageRequest*>(msg.lParam)->caption));
            ::DispatchMessageA(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    workers->stop();
    showtest::pumpPending(); // the last item reaches the screen
    ASSERT_EQ(captions.size(), 24u);
    // The live show fills the preview parent's client area with that item.
    const std::vector<uint32_t> pixels = captureScreen(parent.clientOnScreen());
    const uint32_t last = kItemColours[position.load() % kItems];
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), last),
              static_cast<std::ptrdiff_t>(pixels.size()));
    show.destroy();
    for (size_t i = 1; i < captions.size(); ++i)
        EXPECT_NE(captions[i], captions[i - 1]) << "step " << i;
    for (int i = 0; i < kItems; ++i)
        EXPECT_NE(std::find(captions.begin(), captions.end(), " item" + std::to_string(i) + " "),
                  captions.end());
    // The position is the item last posted.
    EXPECT_EQ(" item" + std::to_string(position.load()) + " ", captions.back());
}

} // namespace

namespace {

// Records the stages the worker reports. Optionally holds the worker at one
// stage of one item until its stop event is set, so that a test can stop it
// right there.
class StageLog : public ShowWorkerObserver {
public:
    StageLog(int32_t holdIndex = -1, PrepareStage holdStage = PrepareStage::Read)
        : holdIndex_(holdIndex), holdStage_(holdStage),
          reached_(::CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~StageLog() override { ::CloseHandle(reached_); }

    void itemStage(int32_t index, PrepareStage stage, HANDLE stop) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stages_.push_back({index, stage});
        }
        if (index == holdIndex_ && stage == holdStage_) {
            ::SetEvent(reached_);
            ::WaitForSingleObject(stop, kGuard);
        }
    }
    std::vector<std::pair<int32_t, PrepareStage>> stages() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return stages_;
    }
    // The stages item `index` went through, in order.
    std::vector<PrepareStage> of(int32_t index) const {
        std::vector<PrepareStage> out;
        for (const auto& [i, stage] : stages())
            if (i == index)
                out.push_back(stage);
        return out;
    }
    bool reached() const { return ::WaitForSingleObject(reached_, 0) == WAIT_OBJECT_0; }

private:
    int32_t holdIndex_;
    PrepareStage holdStage_;
    HANDLE reached_;
    mutable std::mutex mutex_;
    std::vector<std::pair<int32_t, PrepareStage>> stages_;
};

// A show of a packed store inside this process, in a preview window, with the
// real worker; counts the pictures the window takes.
struct InProcessShow {
    SaverApp app;
    PreviewParent parent;
    std::unique_ptr<SlideShowWnd> show;
    WorkerThreads* workers = nullptr;
    ShowWorker* worker = nullptr;
    std::atomic<int32_t> position{-1};
    std::vector<std::string> pictures; // captions, in the order the window took them

    bool start(const PackedStore& store, int32_t nextItem, ShowWorkerObserver* observer) {
        if (!app.openContentFor(store.engine(), true))
            return false;
        const LoadedContent& content = app.content();
        show = std::make_unique<SlideShowWnd>(content.settings, content.content);
        if (!show->createPreview(parent.hwnd()))
            return false;
        auto w = std::make_unique<ShowWorker>(app.contentStore(), content.settings, content.content,
                                              store.dir.path(), nextItem, &position);
        w->setObserver(observer);
        worker = w.get();
        auto threads = std::make_unique<WorkerThreads>(std::move(w), nullptr, true);
        workers = threads.get();
        show->setWorkers(std::move(threads));
        show->startShow();
        return true;
    }
    // Dispatches messages until done() or the guard.
    bool pumpUntil(const std::function<bool()>& done) {
        return pumpWhileWaiting(done, kGuard, [&](const MSG& msg) {
            if (msg.message == WM_SHOW_IMAGE && msg.hwnd == show->hwnd())
                pictures.push_back(
                    fieldText(reinterpret_cast<ShowImageRequest*>(msg.lParam)->caption));
        });
    }
    ~InProcessShow() {
        if (show)
            show->destroy();
    }
};

// A long hold: the first picture stays on screen for a minute while the
// worker prepares the second; the test never waits for the hold.
TEST(ShowPace, NextItemIsPreparedDuringTheHoldAndTheItemOnScreenIsTheSavedPosition) {
    PackedStore store("Worker Pace Hold", {.delay = 60});
    StageLog log;
    InProcessShow run;
    ASSERT_TRUE(run.start(store, 0, &log));
    const auto stages = [&](int32_t i) { return log.of(i); };
    const std::vector<PrepareStage> ready = {PrepareStage::Read, PrepareStage::Decoded,
                                             PrepareStage::Prepared};
    ASSERT_TRUE(run.pumpUntil([&] { return stages(1) == ready; })) << log.stages().size();
    // Item 0 is on screen, item 1 is ready and waits for the hold to end.
    EXPECT_EQ(run.pictures, std::vector<std::string>{" item0 "});
    EXPECT_EQ(stages(0).back(), PrepareStage::Posted);
    EXPECT_EQ(run.position.load(), 0);
    EXPECT_EQ(run.worker->sequencer().nextItemIndex(), 1);

    run.workers->stop();
    run.pumpUntil([] { return true; });
    // One item ahead at most; the position to save is still the one on screen.
    EXPECT_TRUE(stages(2).empty());
    EXPECT_EQ(stages(1), ready);
    EXPECT_EQ(run.position.load(), 0);
    EXPECT_EQ(run.pictures.size(), 1u);
}

// The stop comes while the next item is being prepared: the worker ends
// without going through another stage and without posting it.
TEST(ShowPace, StopDuringPreparationEndsTheWorkerBeforeTheNextStage) {
    PackedStore store("Worker Pace Stop", {.delay = 0});
    const struct {
        PrepareStage at;
        std::vector<PrepareStage> seen;
    } cases[] = {
        {PrepareStage::Read, {PrepareStage::Read}},
        {PrepareStage::Decoded, {PrepareStage::Read, PrepareStage::Decoded}},
        {PrepareStage::Prepared,
         {PrepareStage::Read, PrepareStage::Decoded, PrepareStage::Prepared}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.at));
        StageLog log(2, c.at);
        InProcessShow run;
        ASSERT_TRUE(run.start(store, 0, &log));
        ASSERT_TRUE(run.pumpUntil([&] { return log.reached(); }));
        run.workers->stop(); // returns once the worker thread has ended
        EXPECT_FALSE(run.workers->running());
        run.pumpUntil([] { return true; });
        EXPECT_EQ(log.of(2), c.seen);
        EXPECT_TRUE(log.of(3).empty());
        EXPECT_EQ(run.pictures, (std::vector<std::string>{" item0 ", " item1 "}));
        EXPECT_EQ(run.position.load(), 1);
    }
}

} // namespace
