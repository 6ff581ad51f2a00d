// The audio worker's state machine: order of tracks, the go-ahead, the pause
// between tracks and what ends the music.
#include "engine/show/audio_sequencing.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

AudioConfig config(ShowOrder order, int32_t delay = 0, int32_t unit = 0) {
    return {.order = order, .delay = delay, .delayUnit = unit};
}

// Runs the machine as the worker would, with every wait answered at once:
// `playable` says which tracks the window can play (empty: all of them).
// Returns the tracks sent, at most `count`, within `steps` steps or until the
// music stops.
std::vector<int32_t> drive(AudioSequencer& s, const std::vector<bool>& playable, int steps,
                           size_t count = SIZE_MAX) {
    std::vector<int32_t> sent;
    int32_t last = -1;
    for (int i = 0; i < steps && sent.size() < count && s.state() != AudioState::Stopped; ++i) {
        const AudioAction a = s.next();
        switch (a.kind) {
        case AudioActionKind::WaitGoAhead:
            s.reportWait(WaitResult::Signalled,
                         last >= 0 && !playable.empty() && !playable[static_cast<size_t>(last)]);
            break;
        case AudioActionKind::SendTrack:
            sent.push_back(a.index);
            last = a.index;
            s.reportTrack(true);
            break;
        case AudioActionKind::Pause:
            s.reportWait(WaitResult::TimedOut);
            break;
        case AudioActionKind::Nothing:
            break;
        }
    }
    return sent;
}

// The first `count` tracks sent when every track plays.
std::vector<int32_t> tracksSent(AudioSequencer& s, size_t count) {
    return drive(s, {}, 100000, count);
}

} // namespace

TEST(AudioSequencer, NothingIsSentBeforeTheGoAhead) {
    LcgRandom random;
    AudioSequencer s(config(ShowOrder::Sequential), 3, 0, random);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.next().kind, AudioActionKind::WaitGoAhead);
        s.reportWait(WaitResult::Stopped);
        EXPECT_EQ(s.state(), AudioState::WaitStart);
    }
    s.reportWait(WaitResult::Signalled);
    const AudioAction a = s.next();
    EXPECT_EQ(a.kind, AudioActionKind::SendTrack);
    EXPECT_EQ(a.index, 0);
}

TEST(AudioSequencer, SequentialOrderWrapsAndStartsOverBeyondTheTracks) {
    const struct {
        int32_t stored;
        std::vector<int32_t> expected;
    } cases[] = {
        {7, {0, 1, 2, 3, 4, 0, 1}}, // a position from a larger store
        {3, {3, 4, 0, 1, 2, 3, 4}},
        {-2, {0, 1, 2, 3, 4, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        LcgRandom random;
        AudioSequencer s(config(ShowOrder::Sequential), 5, c.stored, random);
        EXPECT_EQ(tracksSent(s, c.expected.size()), c.expected);
        // The position saved on leaving is the track to play next.
        EXPECT_EQ(s.nextAudioIndex(), (c.expected.back() + 1));
    }
}

TEST(AudioSequencer, AfterATrackComesItsEndThenThePause) {
    const struct {
        int32_t delay;
        int32_t unit;
        uint32_t ms;
    } cases[] = {{0, 0, 100}, {3, 0, 3100}, {1, 1, 60100}, {60, 0, 60100}};
    for (const auto& c : cases) {
        LcgRandom random;
        AudioSequencer s(config(ShowOrder::Sequential, c.delay, c.unit), 2, 0, random);
        s.next();
        s.reportWait(WaitResult::Signalled);
        ASSERT_EQ(s.next().kind, AudioActionKind::SendTrack);
        s.reportTrack(true);
        EXPECT_EQ(s.state(), AudioState::WaitTrackEnd);
        EXPECT_EQ(s.next().kind, AudioActionKind::WaitGoAhead);
        s.reportWait(WaitResult::Stopped); // a stop is not the track's end
        EXPECT_EQ(s.state(), AudioState::WaitTrackEnd);
        s.reportWait(WaitResult::Signalled);
        const AudioAction pause = s.next();
        EXPECT_EQ(pause.kind, AudioActionKind::Pause);
        EXPECT_EQ(pause.waitMs, c.ms);
        s.reportWait(WaitResult::Stopped);
        EXPECT_EQ(s.state(), AudioState::Pause);
        s.reportWait(WaitResult::TimedOut);
        const AudioAction second = s.next();
        EXPECT_EQ(second.kind, AudioActionKind::SendTrack);
        EXPECT_EQ(second.index, 1);
    }
}

TEST(AudioSequencer, RandomOrderNeverRepeatsATrackAtOnceUnlessThereIsOnlyOne) {
    LcgRandom one;
    AudioSequencer single(config(ShowOrder::Random), 1, 0, one);
    EXPECT_EQ(tracksSent(single, 4), (std::vector<int32_t>{0, 0, 0, 0}));

    for (int32_t tracks : {2, 3, 7}) {
        for (uint32_t seed : {1u, 2u, 99u}) {
            SCOPED_TRACE(testing::Message() << tracks << " tracks, seed " << seed);
            LcgRandom random(seed);
            const int32_t stored = tracks - 1;
            AudioSequencer s(config(ShowOrder::Random), tracks, stored, random);
            const std::vector<int32_t> sent = tracksSent(s, 300); // many refills of the bag
            ASSERT_EQ(sent.size(), 300u);
            // The last track of the previous show does not come first.
            EXPECT_NE(sent.front(), stored);
            std::vector<int> seen(static_cast<size_t>(tracks));
            for (size_t i = 0; i < sent.size(); ++i) {
                ASSERT_GE(sent[i], 0);
                ASSERT_LT(sent[i], tracks);
                ++seen[static_cast<size_t>(sent[i])];
                if (i > 0) {
                    EXPECT_NE(sent[i], sent[i - 1]) << "at " << i;
                }
            }
            for (int n : seen)
                EXPECT_GT(n, 0);
            EXPECT_EQ(s.nextAudioIndex(), sent.back());
        }
    }
}

TEST(AudioSequencer, ATrackThatCannotBeReadEndsTheMusic) {
    LcgRandom random;
    AudioSequencer s(config(ShowOrder::Sequential), 3, 1, random);
    s.next();
    s.reportWait(WaitResult::Signalled);
    ASSERT_EQ(s.next().kind, AudioActionKind::SendTrack);
    s.reportTrack(false);
    EXPECT_EQ(s.state(), AudioState::Stopped);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(s.next().kind, AudioActionKind::Nothing);
        s.reportWait(WaitResult::Signalled);
    }
    EXPECT_EQ(s.state(), AudioState::Stopped);
    EXPECT_EQ(s.nextAudioIndex(), 1);
}

// A store whose tracks no decoder reads is sent round once, then the music
// stops; one track that plays keeps it going.
TEST(AudioSequencer, MusicStopsOnceEveryTrackHasFailed) {
    const struct {
        const char* what;
        ShowOrder order;
        std::vector<bool> playable;
        size_t sentAtMost; // within 200 steps
        bool stopped;
    } cases[] = {
        {"sequential, none plays", ShowOrder::Sequential, {false, false, false}, 3, true},
        {"random, none plays", ShowOrder::Random, {false, false, false}, 12, true},
        {"one track, it fails", ShowOrder::Sequential, {false}, 1, true},
        {"sequential, one plays", ShowOrder::Sequential, {false, true, false}, 200, false},
        {"random, one plays", ShowOrder::Random, {false, false, true}, 200, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LcgRandom random(7);
        AudioSequencer seq(config(c.order), static_cast<int32_t>(c.playable.size()), 0, random);
        const std::vector<int32_t> sent = drive(seq, c.playable, 200);
        EXPECT_EQ(seq.state() == AudioState::Stopped, c.stopped);
        EXPECT_LE(sent.size(), c.sentAtMost);
        if (c.stopped) {
            // Every track was tried before the music stopped.
            for (int32_t t = 0; t < static_cast<int32_t>(c.playable.size()); ++t)
                EXPECT_NE(std::find(sent.begin(), sent.end(), t), sent.end()) << "track " << t;
            EXPECT_EQ(seq.next().kind, AudioActionKind::Nothing);
        } else {
            EXPECT_GT(sent.size(), 20u);
        }
    }
}

// Failures count only until a track plays: a later round of failures starts
// afresh.
TEST(AudioSequencer, APlayedTrackStartsTheCountAgain) {
    LcgRandom random(1);
    AudioSequencer seq(config(ShowOrder::Sequential), 2, 0, random);
    const auto track = [&](bool playable) {
        for (AudioAction a = seq.next(); a.kind != AudioActionKind::SendTrack; a = seq.next())
            seq.reportWait(a.kind == AudioActionKind::Pause ? WaitResult::TimedOut : WaitResult::Signalled);
        seq.reportTrack(true);
        ASSERT_EQ(seq.next().kind, AudioActionKind::WaitGoAhead);
        seq.reportWait(WaitResult::Signalled, !playable);
    };
    track(false); // track 0 fails
    track(true);  // track 1 plays
    track(false); // track 0 fails again
    EXPECT_NE(seq.state(), AudioState::Stopped);
    track(false); // and track 1 too: all have failed since the last one played
    EXPECT_EQ(seq.state(), AudioState::Stopped);
}
