#include "engine/show/audio_sequencing.h"

AudioConfig audioConfig(const AudioSettings& audio) {
    AudioConfig config;
    config.order = isSequentialOrder(audio.order) ? ShowOrder::Sequential : ShowOrder::Random;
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

void AudioSequencer::reportWait(WaitResult result, bool trackUnplayable) {
    switch (state_) {
    case AudioState::WaitStart:
        if (result == WaitResult::Signalled)
            state_ = AudioState::Wrap;
        break;
    case AudioState::WaitTrackEnd:
        if (result != WaitResult::Signalled)
            break;
        state_ = AudioState::Pause;
        if (!trackUnplayable) {
            std::vector<bool>().swap(failed_);
            failedCount_ = 0;
            break;
        }
        // A store in which no track plays would otherwise be read and sent
        // again after every pause for the whole show.
        if (failed_.empty())
            failed_.assign(static_cast<size_t>(trackCount_), false);
        if (sentIndex_ >= 0 && sentIndex_ < trackCount_ &&
            !failed_[static_cast<size_t>(sentIndex_)]) {
            failed_[static_cast<size_t>(sentIndex_)] = true;
            ++failedCount_;
        }
        if (failedCount_ >= trackCount_)
            state_ = AudioState::Stopped;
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
    sentIndex_ = nextAudioIndex_;
    if (config_.order == ShowOrder::Sequential)
        ++nextAudioIndex_;
}
