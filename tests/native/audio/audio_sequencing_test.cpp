// The audio worker's state machine: order of tracks, the go-ahead, the pause
// between tracks and what ends the music.
#include "engine/show/audio_sequencing.h"
#include "tests/native/show/test_random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

AudioConfig config(ShowOrder order, int32_t delay = 0, int32_t unit = 0) {
    return {.order = order, .delay = delay, .delayUnit = unit};
}

// Runs the machine as the worker would, with every wait answered at once,
// and returns the first `count` tracks sent.
std::vector<int32_t> tracksSent(AudioSequencer& s, size_t count) {
    std::vector<int32_t> sent;
    for (int guard = 0; sent.size() < count && guard < 100000; ++guard) {
        const AudioAction a = s.next();
        switch (a.kind) {
        case AudioActionKind::WaitGoAhead:
            s.reportWait(WaitResult::Signalled);
            break;
        case AudioActionKind::SendTrack:
            sent.push_back(a.index);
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
