// Background music end to end: stores with short generated tracks made by
// kestrel-pack.exe, played by a copy of kestrel.scr beside them. What the
// engine plays is captured through an ALSA "file" device that the test run's
// ALSA configuration names: every opening of the device appends the samples
// to one file and notes the time it opened. The player itself is also driven
// in this process, where there is no sound device.
#include "engine/media/audio_player_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>
#include <mmsystem.h>

#include <memory>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only
constexpr const char* kPublisher = "Kestrel Audio Tests";
constexpr int kTracks = kTrackLevels;

struct StoreOptions {
    int order = 1;        // Background Audio order: sequential
    int audioDelay = 0;   // seconds between tracks
    int mute = 0;         // General "Mute"
    bool opening = false; // an opening picture held for openingDelay seconds
    int openingDelay = 2;
};

// One grey picture, kTracks tracks, packed into <title>.ibx and .mbx beside
// a copy of the engine.
struct PackedStore : PackedShow {
    PackedStore(std::string t, const StoreOptions& o) : PackedShow(kPublisher, std::move(t)) {
        EXPECT_TRUE(
            writeFile(dir.path() + "p.bmp", showtest::solidImage(32, 24, 0x505050)->encodeBmp()));
        const std::string tracks = writeTracks(kTracks);
        const std::string extra = o.opening ? writeOpening(0x8C8C8C, o.openingDelay) : "";
        const std::string json =
            "{\"title\": \"" + title + "\", \"publisher\": \"" + kPublisher + "\", " + extra +
            "\"defaults\": {\"display\": {\"delay\": 60, \"mute\": " + std::to_string(o.mute) +
            "}, \"audio\": {\"delay\": " + std::to_string(o.audioDelay) +
            ", \"order\": " + std::to_string(o.order) +
            "}}, \"items\": [{\"image\": \"p.bmp\"}], \"audio\": [" + tracks + "]}";
        EXPECT_TRUE(pack(json));
    }

    void setNextAudio(int32_t index) const { setRuntime("NextAudio", index); }
    int32_t nextAudio() const { return runtime("NextAudio"); }
};

class AudioShow : public ::testing::Test {
protected:
    // Ends the previous capture, then starts a new one: one at a time.
    AudioCapture& freshCapture() {
        capture_.reset();
        capture_ = std::make_unique<AudioCapture>();
        return *capture_;
    }
    std::unique_ptr<AudioCapture> capture_;
};

} // namespace

TEST_F(AudioShow, SequentialTracksPlayWholeInOrderAndTheNextShowGoesOn) {
    // A pause of three seconds after each track: the show ends inside the
    // pause after the first one, so its position is known.
    PackedStore store("Audio Sequential", {.audioDelay = 3});
    const struct {
        int32_t stored;
        int first;
    } cases[] = {{7, 0}, {-1, 1}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        if (c.stored >= 0)
            store.setNextAudio(c.stored);
        AudioCapture& capture = freshCapture();
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(waitForTracks(capture, 1));
        EXPECT_EQ(endWithKey(engine), 0u);
        EXPECT_EQ(capture.played(), (std::vector<Played>{{c.first, kTrackFrames}}));
        // The track to play next: the one after it.
        EXPECT_EQ(store.nextAudio(), c.first + 1);
    }
}

TEST_F(AudioShow, TracksFollowEachOtherAfterTheDelay) {
    const struct {
        int order;
        int delay;
    } cases[] = {{1, 0}, {1, 1}, {0, 1}}; // random order: the show ends inside a pause
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << ", delay " << c.delay);
        PackedStore store("Audio Delay", {.order = c.order, .audioDelay = c.delay});
        AudioCapture& capture = freshCapture();
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), "/s"));
        ASSERT_TRUE(waitForTracks(capture, 4));
        EXPECT_EQ(endWithKey(engine), 0u);
        const std::vector<int> tracks = capture.tracks();
        ASSERT_GE(tracks.size(), 4u);
        for (size_t i = 1; i < tracks.size(); ++i) {
            ASSERT_GE(tracks[i], 0) << "unknown sound at " << i;
            if (c.order == 1) {
                EXPECT_EQ(tracks[i], (tracks[i - 1] + 1) % kTracks) << "at " << i;
            } else {
                EXPECT_NE(tracks[i], tracks[i - 1]) << "at " << i;
            }
        }
        // Each track opens the device anew; the next opening comes only after
        // the end of the track, the delay and 100 ms more.
        const std::vector<int64_t> opened = capture.openings();
        ASSERT_GE(opened.size(), 4u);
        for (size_t i = 1; i < opened.size(); ++i)
            EXPECT_GE(opened[i] - opened[i - 1], c.delay * 1000 + 100) << "at " << i;
        if (c.order == 0) {
            // The last track drawn is kept, and the next show does not begin with it.
            const int32_t last = store.nextAudio();
            EXPECT_EQ(last, tracks.back());
            AudioCapture& next = freshCapture();
            Process again;
            ASSERT_TRUE(again.start(store.engine(), "/s"));
            ASSERT_TRUE(waitForTracks(next, 1));
            EXPECT_EQ(endWithKey(again), 0u);
            ASSERT_FALSE(next.tracks().empty());
            EXPECT_NE(next.tracks().front(), last);
        }
    }
}

TEST_F(AudioShow, MusicBeginsOnlyAfterTheOpeningItem) {
    PackedStore store("Audio Opening", {.opening = true, .openingDelay = 2});
    AudioCapture& capture = freshCapture();
    const int64_t started = unixMs();
    Process engine;
    ASSERT_TRUE(engine.start(store.engine(), "/s"));
    ASSERT_TRUE(waitForTracks(capture, 1));
    EXPECT_EQ(endWithKey(engine), 0u);
    const std::vector<int64_t> opened = capture.openings();
    ASSERT_FALSE(opened.empty());
    // The opening picture is held for its delay and 100 ms from the moment it
    // arrived, which is after the engine started.
    EXPECT_GE(opened.front() - started, 2100);
}

TEST_F(AudioShow, NoMusicInPreviewOrWithMute) {
    const struct {
        const char* title;
        int mute;
        bool preview;
    } cases[] = {{"Audio Muted", 1, false}, {"Audio Preview", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        PackedStore store(c.title, {.mute = c.mute});
        AudioCapture& capture = freshCapture();
        PreviewParent parent;
        Process engine;
        ASSERT_TRUE(engine.start(store.engine(), c.preview ? "/p " + parent.handleText() : "/s"));
        ASSERT_TRUE(waitForWindow(engine.id(), nullptr, nullptr, kGuard) != nullptr || c.preview);
        // Without an opening item and with no delay music would start at once
        // (the previous tests); two seconds show that none comes.
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < 2000) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            ::Sleep(20);
        }
        EXPECT_TRUE(capture.openings().empty());
        EXPECT_TRUE(capture.played().empty());
        if (c.preview) {
            parent.close();
            DWORD code = 99;
            EXPECT_TRUE(engine.waitExitPumping(kGuard, code));
        } else {
            EXPECT_EQ(endWithKey(engine), 0u);
        }
        EXPECT_EQ(store.nextAudio(), c.preview ? -1 : 0);
    }
}

// A track plays for its length and then counts as ended: on the sound device
// when there is one, else on the silent clock (this program runs both ways).
TEST(AudioPlayer, ATrackEndsWithOrWithoutASoundDevice) {
    const bool device = ::waveOutGetNumDevs() > 0;
    SCOPED_TRACE(device ? "sound device" : "no sound device");
    AudioPlayer player;
    EXPECT_EQ(player.initialise(), device);
    const std::vector<uint8_t> file = trackFile(0);
    MessageBlock block(newMessageBlock(file.size()));
    std::copy(file.begin(), file.end(), block.get());
    ASSERT_TRUE(player.open(std::move(block), static_cast<uint32_t>(file.size())));
    EXPECT_EQ(player.length(), kTrackFrames);
    EXPECT_FALSE(player.isPlaying());
    ASSERT_TRUE(player.play());
    EXPECT_EQ(player.playsOnDevice(), device);
    EXPECT_TRUE(player.isPlaying());
    const DWORD start = ::GetTickCount();
    while (player.isPlaying() && ::GetTickCount() - start < kGuard)
        ::Sleep(20);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), player.length());
    // Played again from its beginning.
    ASSERT_TRUE(player.play());
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    player.close();
    EXPECT_EQ(player.length(), 0u);

    const uint8_t junk[] = {'n', 'o', 't', ' ', 'm', 'u', 's', 'i', 'c'};
    MessageBlock bad(newMessageBlock(sizeof junk));
    std::copy(std::begin(junk), std::end(junk), bad.get());
    EXPECT_FALSE(player.open(std::move(bad), sizeof junk));
    EXPECT_FALSE(player.play());
    EXPECT_FALSE(player.isPlaying());
}

// A FLAC track, decoded by the cross-built libFLAC, plays to its end too.
TEST(AudioPlayer, AFlacTrackPlaysToItsEnd) {
    AudioPlayer player;
    player.initialise();
    const std::vector<uint8_t> flac = readFile(KESTREL_FLAC_TRACK);
    ASSERT_FALSE(flac.empty());
    MessageBlock block(newMessageBlock(flac.size()));
    std::copy(flac.begin(), flac.end(), block.get());
    ASSERT_TRUE(player.open(std::move(block), static_cast<uint32_t>(flac.size())));
    EXPECT_EQ(player.length(), 600u); // frames at 8000 Hz
    ASSERT_TRUE(player.play());
    const DWORD start = ::GetTickCount();
    while (player.isPlaying() && ::GetTickCount() - start < kGuard)
        ::Sleep(20);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_EQ(player.position(), player.length());
    player.close();
}
