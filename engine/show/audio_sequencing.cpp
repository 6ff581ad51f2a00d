#include "engine/show/audio_sequencing.h"

AudioConfig audioConfig(const AudioSettings& audio) {
    AudioConfig config;
    config.order = audio.order == 0 ? ShowOrder::Random : ShowOrder::Sequential;
    config.delay = audio.delay;
    config.delayUnit = audio.delayUnit;
    return config;
}

AudioSequencer::AudioSequencer(const AudioConfig& config, int32_t trackCount,
                               int32_t nextAudioIndex, RandomSource& random)
    : config_(config), trackCount_(trackCount), nextAudioIndex_(nextAudioIndex), random_(random) {}

AudioAction AudioSequencer::next() {
    switch (state_) {
    case AudioState::WaitStart:
    case AudioState::WaitTrackEnd:
        return {.kind = AudioActionKind::WaitGoAhead};
    case AudioState::Pause:
        // The same pause as between items: the delay plus 100 ms, so that a
        // delay of 0 still leaves a short gap.
        return {.kind = AudioActionKind::Pause,
                .waitMs = holdMilliseconds(config_.delay, config_.delayUnit)};
    case AudioState::Wrap:
        if (config_.order == ShowOrder::Sequential &&
            (nextAudioIndex_ >= trackCount_ || nextAudioIndex_ < 0))
            nextAudioIndex_ = 0;
        state_ = AudioState::Choose;
        [[fallthrough]];
    case AudioState::Choose:
        if (config_.order == ShowOrder::Random) {
            const int32_t drawn = bag_.draw(trackCount_, random_);
            // The track heard last is not heard again at once; the draw is
            // used up and the next step draws again.
            if (trackCount_ > 1 && drawn == nextAudioIndex_)
                return {};
            nextAudioIndex_ = drawn;
        }
        return {.kind = AudioActionKind::SendTrack, .index = nextAudioIndex_};
    case AudioState::Stopped:
        break;
    }
    return {};
}

void AudioSequencer::reportWait(WaitResult result) {
    switch (state_) {
    case AudioState::WaitStart:
        if (result == WaitResult::Signalled)
            state_ = AudioState::Wrap;
        break;
    case AudioState::WaitTrackEnd:
        if (result == WaitResult::Signalled)
            state_ = AudioState::Pause;
        break;
    case AudioState::Pause:
        if (result == WaitResult::TimedOut)
            state_ = AudioState::Wrap;
        break;
    default:
        break;
    }
}

void AudioSequencer::reportTrack(bool sent) {
    if (state_ != AudioState::Choose)
        return;
    if (!sent) {
        state_ = AudioState::Stopped;
        return;
    }
    state_ = AudioState::WaitTrackEnd;
    if (config_.order == ShowOrder::Sequential)
        ++nextAudioIndex_;
}
