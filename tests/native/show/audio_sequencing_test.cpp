#include "engine/show/audio_sequencing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/native/show/test_random.h"

namespace {

using A = AudioActionKind;

AudioConfig audio(ShowOrder order) {
    AudioConfig c;
    c.order = order;
    return c;
}

// Drives the sequencer as the audio worker does, every wait ending at once:
// `playable` says which tracks the window can play. Returns the tracks sent.
std::vector<int32_t> drive(AudioSequencer& seq, const std::vector<bool>& playable, int steps) {
    std::vector<int32_t> sent;
    int32_t last = -1;
    for (int i = 0; i < steps && seq.state() != AudioState::Stopped; ++i) {
        const AudioAction a = seq.next();
        switch (a.kind) {
        case A::WaitGoAhead:
            seq.reportWait(WaitResult::Signalled,
                           last >= 0 && !playable[static_cast<size_t>(last)]);
            break;
        case A::SendTrack:
            sent.push_back(a.index);
            last = a.index;
            seq.reportTrack(true);
            break;
        case A::Pause:
            seq.reportWait(WaitResult::TimedOut);
            break;
        case A::Nothing:
            break;
        }
    }
    return sent;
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
        AudioSequencer seq(audio(c.order), static_cast<int32_t>(c.playable.size()), 0, random);
        const std::vector<int32_t> sent = drive(seq, c.playable, 200);
        EXPECT_EQ(seq.state() == AudioState::Stopped, c.stopped);
        EXPECT_LE(sent.size(), c.sentAtMost);
        if (c.stopped) {
            // Every track was tried before the music stopped.
            for (int32_t t = 0; t < static_cast<int32_t>(c.playable.size()); ++t)
                EXPECT_NE(std::find(sent.begin(), sent.end(), t), sent.end()) << "track " << t;
            EXPECT_EQ(seq.next().kind, A::Nothing);
        } else {
            EXPECT_GT(sent.size(), 20u);
        }
    }
}

// Failures count only until a track plays: a later round of failures starts
// afresh.
TEST(AudioSequencer, APlayedTrackStartsTheCountAgain) {
    LcgRandom random(1);
    AudioSequencer seq(audio(ShowOrder::Sequential), 2, 0, random);
    const auto track = [&](bool playable) {
        for (AudioAction a = seq.next(); a.kind != A::SendTrack; a = seq.next())
            seq.reportWait(a.kind == A::Pause ? WaitResult::TimedOut : WaitResult::Signalled);
        seq.reportTrack(true);
        ASSERT_EQ(seq.next().kind, A::WaitGoAhead);
        seq.reportWait(WaitResult::Signalled, !playable);
    };
    track(false); // track 0 fails
    track(true);  // track 1 plays
    track(false); // track 0 fails again
    EXPECT_NE(seq.state(), AudioState::Stopped);
    track(false); // and track 1 too: all have failed since the last one played
    EXPECT_EQ(seq.state(), AudioState::Stopped);
}

} // namespace
