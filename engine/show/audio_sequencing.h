#pragma once
// The audio worker's decisions, apart from its I/O: which track comes next,
// when it may be sent and how long the pause after it lasts. A state machine
// on the values the worker keeps between its steps:
//   5  waiting for the go-ahead (the opening item is over)
//   3  about to choose: wraps the sequential position
//   1  choose a track and send it
//   2  waiting for the end of the track
//   4  the pause between tracks
//  -1  music has stopped for the rest of the show (a track could not be read)
// The worker thread asks next() what to do once per step, does it (waits on
// its events, reads and posts a track) and reports the result.
#include <cstdint>
#include <vector>

#include "engine/records/saver_settings.h"
#include "engine/show/random_source.h"
#include "engine/show/sequencing.h"
#include "engine/show/shuffle_bag.h"

enum class AudioState : int32_t {
    Stopped = -1,
    Choose = 1,
    WaitTrackEnd = 2,
    Wrap = 3,
    Pause = 4,
    WaitStart = 5,
};

enum class AudioActionKind : int32_t {
    // Nothing in this step.
    Nothing,
    // Wait without time limit on the stop event and "AudioPlayNextEvent";
    // then reportWait().
    WaitGoAhead,
    // Read track `index` and post it to the window; then reportTrack().
    SendTrack,
    // Wait on the stop event alone for `waitMs`; then reportWait().
    Pause,
};

struct AudioAction {
    AudioActionKind kind = AudioActionKind::Nothing;
    int32_t index = 0;
    uint32_t waitMs = 0;
};

struct AudioConfig {
    ShowOrder order = ShowOrder::Random;
    int32_t delay = 0;     // Background Audio "Delay between" value
    int32_t delayUnit = 0; // 0 seconds, otherwise minutes
};

AudioConfig audioConfig(const AudioSettings& audio);

class AudioSequencer {
public:
    // `trackCount` is the number of tracks in the audio store; `nextAudioIndex`
    // the persisted position.
    AudioSequencer(const AudioConfig& config, int32_t trackCount, int32_t nextAudioIndex,
                   RandomSource& random);

    AudioAction next();
    // `trackUnplayable`: the wait for the end of a track ended because the
    // window could not play it. Once every track has failed that way, with
    // none played in between, the music stops for the rest of the show.
    void reportWait(WaitResult result, bool trackUnplayable = false);
    // `sent`: the track was read whole and posted.
    void reportTrack(bool sent);

    AudioState state() const { return state_; }
    // In sequential order the track to send next; in random order the one
    // drawn last.
    int32_t nextAudioIndex() const { return nextAudioIndex_; }

private:
    AudioConfig config_;
    int32_t trackCount_;
    int32_t nextAudioIndex_;
    RandomSource& random_;
    ShuffleBag bag_;
    AudioState state_ = AudioState::WaitStart;
    int32_t sentIndex_ = -1;   // the track sent last
    std::vector<bool> failed_; // tracks that could not be played since the last one played
    int32_t failedCount_ = 0;
};
