// The show's workers against a busy window thread: the show window and its
// workers run inside this process, and the test's own message loop stalls
// before the window takes a request, as a window does while it builds a
// video's graph or scans a long track. The worker waits on the window's
// events right after it posts; a signal left from the previous item must not
// end the new one early.
#include "engine/app/saver_app_win.h"
#include "engine/show/audio_worker_win.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "engine/store/store_writer.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only
constexpr DWORD kStallMs = 300;
constexpr const char* kPublisher = "Kestrel Stall Tests";
constexpr uint32_t kLongTrackMs = 1000;

// A silent stereo 16-bit WAV of `ms` milliseconds at 44100 Hz.
std::vector<uint8_t> silentWav(uint32_t ms) {
    const uint32_t frames = kTrackRate * ms / 1000;
    const uint32_t dataSize = frames * 4;
    std::vector<uint8_t> file(44 + dataSize, 0);
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&file[at], &v, 4); };
    const auto put16 = [&](size_t at, uint16_t v) { std::memcpy(&file[at], &v, 2); };
    std::memcpy(&file[0], "RIFF", 4);
    put32(4, 36 + dataSize);
    std::memcpy(&file[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1); // PCM
    put16(22, 2);
    put32(24, kTrackRate);
    put32(28, kTrackRate * 4);
    put16(32, 4);
    put16(34, 16);
    std::memcpy(&file[36], "data", 4);
    put32(40, dataSize);
    return file;
}

struct Options {
    bool video = false; // the green clip (3 s) after the pictures
    int tracks = 0;     // silent tracks of kLongTrackMs
    int pictures = 2;
};

// Solid pictures (and a clip, and music), sequential, no delay, cut
// transitions, no captions.
struct StallStore : PackedShow {
    StallStore(std::string t, const Options& o) : PackedShow(kPublisher, std::move(t)) {
        std::string items;
        for (int i = 0; i < o.pictures; ++i) {
            std::string name = "p";
            name += std::to_string(i) + ".bmp";
            EXPECT_TRUE(
                writeFile(dir.path() + name, solidImage(32, 24, 0x202020u * (i + 1))->encodeBmp()));
            items += std::string(i > 0 ? ", " : "") + "{\"image\": \"" + name +
                     "\", \"caption\": \"item" + std::to_string(i) + "\"}";
        }
        if (o.video) {
            EXPECT_TRUE(copyFile(clipPath("green.avi"), dir.path() + "clip.avi"));
            items += ", {\"video\": \"clip.avi\"}";
        }
        std::string tracks;
        for (int i = 0; i < o.tracks; ++i) {
            const std::string name = "track" + std::to_string(i) + ".wav";
            EXPECT_TRUE(writeFile(dir.path() + name, silentWav(kLongTrackMs)));
            tracks += std::string(i > 0 ? ", " : "") + "\"" + name + "\"";
        }
        const std::string json =
            "{\"title\": \"" + title + "\", \"publisher\": \"" + publisher +
            "\", \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, \"captions\": "
            "{\"location\": 0}, \"videos\": {\"size\": 6}, \"audio\": {\"delay\": 0, \"order\": "
            "1}}, \"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": [" +
            items + "]" + (o.tracks > 0 ? ", \"audio\": [" + tracks + "]" : "") + "}";
        EXPECT_TRUE(pack(json));
    }
};

// When the window took each kind of request, in ms of the tick count.
struct Dispatch {
    UINT message;
    DWORD at;
};

// A full-screen show of a packed store in this process, with the real show
// worker and, when the store has music, the audio worker.
struct StalledShow {
    SaverApp app;
    std::unique_ptr<SlideShowWnd> show;
    std::atomic<int32_t> position{-1};
    std::atomic<int32_t> audioPosition{-1};
    std::vector<Dispatch> taken;
    std::set<UINT> stallBefore; // the window stalls before taking these

    bool start(const PackedShow& store, int32_t nextItem) {
        if (!app.openContentFor(store.engine(), true))
            return false;
        const LoadedContent& content = app.content();
        show = std::make_unique<SlideShowWnd>(content.settings, content.content);
        if (!show->createFullScreen())
            return false;
        auto worker =
            std::make_unique<ShowWorker>(app.contentStore(), content.settings, content.content,
                                         store.dir.path(), nextItem, &position);
        auto audio = std::make_unique<AudioWorker>(store.engine(), content.settings.audio, 0,
                                                   &audioPosition);
        show->setWorkers(
            std::make_unique<WorkerThreads>(std::move(worker), std::move(audio), false));
        show->startShow();
        return true;
    }
    size_t count(UINT message) const {
        size_t n = 0;
        for (const Dispatch& d : taken)
            n += d.message == message ? 1 : 0;
        return n;
    }
    std::vector<DWORD> times(UINT message) const {
        std::vector<DWORD> out;
        for (const Dispatch& d : taken)
            if (d.message == message)
                out.push_back(d.at);
        return out;
    }
    // Dispatches messages until done() or the guard.
    bool pumpUntil(const std::function<bool()>& done) {
        return pumpWhileWaiting(done, kGuard, [&](const MSG& msg) {
            if (msg.hwnd == show->hwnd() && msg.message >= kShowMessageBase) {
                if (stallBefore.count(msg.message) != 0)
                    ::Sleep(kStallMs);
                taken.push_back({msg.message, ::GetTickCount()});
            }
        });
    }
    ~StalledShow() {
        if (show)
            show->destroy();
    }
};

// A second play of the clip begins with the end of the first one still
// signalled: it must play to its end before the next picture comes.
TEST(StalledWindow, AVideoPlaysToItsEndWhenTheWindowTakesItLate) {
    StallStore store("Stall Video", {.video = true});
    StalledShow run;
    run.stallBefore = {WM_PLAY_VIDEO};
    ASSERT_TRUE(run.start(store, 2)); // the clip first
    ASSERT_TRUE(run.pumpUntil([&] {
        const std::vector<DWORD> videos = run.times(WM_PLAY_VIDEO);
        if (videos.size() < 2)
            return false;
        for (const Dispatch& d : run.taken)
            if (d.message == WM_SHOW_IMAGE && d.at > videos[1])
                return true;
        return false;
    })) << run.count(WM_PLAY_VIDEO)
        << " videos, " << run.count(WM_SHOW_IMAGE) << " pictures";
    const std::vector<DWORD> videos = run.times(WM_PLAY_VIDEO);
    for (size_t i = 0; i < 2; ++i) {
        DWORD next = 0;
        for (const Dispatch& d : run.taken)
            if (d.message == WM_SHOW_IMAGE && d.at > videos[i]) {
                next = d.at;
                break;
            }
        // The clip lasts three seconds.
        EXPECT_GE(next - videos[i], 2500u) << "play " << i;
    }
}

// Each track plays whole: the next one comes only after its length.
TEST(StalledWindow, ATrackPlaysWholeWhenTheWindowTakesItLate) {
    StallStore store("Stall Music", {.tracks = 3, .pictures = 1});
    StalledShow run;
    run.stallBefore = {WM_PLAY_AUDIO_TRACK};
    ASSERT_TRUE(run.start(store, 0));
    ASSERT_TRUE(run.pumpUntil([&] { return run.count(WM_PLAY_AUDIO_TRACK) >= 4; }))
        << run.count(WM_PLAY_AUDIO_TRACK) << " tracks";
    const std::vector<DWORD> tracks = run.times(WM_PLAY_AUDIO_TRACK);
    for (size_t i = 1; i < tracks.size(); ++i)
        EXPECT_GE(tracks[i] - tracks[i - 1], kLongTrackMs) << "track " << i;
}

// An audio store in which no track decodes: each is sent once, then the
// music stops for the rest of the show.
TEST(StalledWindow, MusicStopsWhenNoTrackPlays) {
    StallStore store("Stall Bad Music", {.tracks = 2, .pictures = 1});
    // The same store with tracks no decoder reads.
    StoreWriter writer;
    for (int i = 0; i < 2; ++i) {
        std::vector<uint8_t> junk(4096, static_cast<uint8_t>(0x5A + i));
        ASSERT_TRUE(writer.add(records::kAudioTrackGroup, std::to_string(i), junk));
    }
    ASSERT_TRUE(writer.write(store.dir.path() + store.title + ".mbx"));
    StalledShow run;
    ASSERT_TRUE(run.start(store, 0));
    // Both tracks fail within a second (two pauses of 100 ms); three seconds
    // would see some thirty more without the stop.
    const DWORD start = ::GetTickCount();
    run.pumpUntil([&] { return ::GetTickCount() - start > 3000; });
    EXPECT_EQ(run.count(WM_PLAY_AUDIO_TRACK), 2u);
}

} // namespace
