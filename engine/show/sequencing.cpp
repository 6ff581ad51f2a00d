/*
 * Runs the show worker as a state machine with no I/O of its own. next() turns the current phase
 * and state into one action. The worker performs it and calls the matching report method, and only
 * that report moves the state. Until the report arrives, next() keeps giving the same action. The
 * opening phase runs first; finishOpening() switches to the main phase and queues one
 * PostStartAudio. The main phase reads the item count, then cycles through pick, show, wait and
 * hold.
 */
#include "engine/show/sequencing.h"

#include <algorithm>
#include <cstddef>

uint32_t holdMilliseconds(int32_t delay, int32_t unit) {
    // The widening to 64 bits keeps large delays from overflowing. Delay 5 in seconds gives 5100
    // ms; delay 3 in minutes gives 180100 ms. A delay of 100000 minutes gives 6000000100 and is
    // capped at 4294967294.
    const int64_t perUnit = unit == 0 ? 1000 : 60000;
    const int64_t ms = int64_t{std::max(delay, 0)} * perUnit + 100;
    // 0xFFFFFFFF would be a wait without end.
    return static_cast<uint32_t>(std::min<int64_t>(ms, 0xFFFFFFFEll));
}

ShowConfig showConfig(const DisplaySettings& display, const MouseSettings& mouse,
                      bool hasStillImages) {
    ShowConfig config;
    config.order = isSequentialOrder(display.order) ? ShowOrder::Sequential : ShowOrder::Random;
    config.delay = display.delay;
    config.delayUnit = display.delayUnit;
    config.clicksIgnored = mouse.buttonClicks == kClicksIgnored;
    config.hasStillImages = hasStillImages;
    return config;
}

// The effect list is copied, so the caller's span need not outlive the sequencer.
ShowSequencer::ShowSequencer(const ShowConfig& config, std::span<const TransitionEffect> effects,
                             int32_t nextItemIndex, RandomSource& random)
    : config_(config), effectList_(effects.begin(), effects.end()), random_(random),
      nextItemIndex_(nextItemIndex) {}

ShowAction ShowSequencer::next() {
    if (phase_ == ShowPhase::Opening) {
        return openingStep();
    }
    // Comes only once, on the first step after the opening is over.
    if (startAudioDue_) {
        startAudioDue_ = false;
        return {.kind = ShowActionKind::PostStartAudio};
    }
    return mainStep();
}

ShowAction ShowSequencer::openingStep() {
    switch (openingState_) {
    case OpeningState::Start:
        return {.kind = ShowActionKind::PlayOpening};
    case OpeningState::HoldImage:
        return {.kind = ShowActionKind::Hold, .waitMs = openingHoldMs_};
    case OpeningState::WaitVideo:
        return {.kind = ShowActionKind::WaitVideoDone};
    case OpeningState::WaitAnimation:
        return {.kind = ShowActionKind::PollAnimation};
    }
    return {};
}

ShowAction ShowSequencer::mainStep() {
    switch (state_) {
    case ShowState::Init:
        activeEffects_.clear();
        // Without still images no effect is ever drawn, so activeEffects_ stays empty and
        // drawEffect() gives nullptr.
        if (config_.hasStillImages) {
            // An effect of a type this engine does not know (written by a
            // newer authoring tool) is passed over, never played as nothing.
            for (const TransitionEffect& e : effectList_) {
                if (e.enabled != 0 && e.type >= 0 && e.type < kEffectTypeCount) {
                    activeEffects_.push_back(e);
                }
            }
        }
        return {.kind = ShowActionKind::ReadItemCount};
    case ShowState::Advance:
        // In random order the bag chooses, so only sequential order steps and wraps the index
        // here. Example: with 4 items, index 3 becomes 0. The first pick after Init goes straight
        // to Pick, so the persisted index is itself shown first.
        if (config_.order == ShowOrder::Sequential) {
            ++nextItemIndex_;
            if (nextItemIndex_ >= itemCount_) {
                nextItemIndex_ = 0;
            }
        }
        state_ = ShowState::Pick;
        return pick();
    case ShowState::Pick:
        return pick();
    case ShowState::WaitEffect:
        return {.kind = ShowActionKind::WaitEffectDone};
    case ShowState::Hold:
        return {.kind = ShowActionKind::Hold,
                .waitMs = holdMilliseconds(config_.delay, config_.delayUnit)};
    case ShowState::WaitVideo:
        return {.kind = ShowActionKind::WaitVideoDone};
    case ShowState::WaitAnimation:
        // With clicks going to the animation it stays until the show ends.
        if (config_.clicksIgnored) {
            // Gives Nothing on every step from now on, so the animation plays until the show is
            // stopped.
            return {};
        }
        return {.kind = ShowActionKind::PollAnimation};
    // Reached after a failed count read. Every step from here gives Nothing.
    case ShowState::Idle:
        return {};
    }
    return {};
}

// Shares itemBag_ and nextItemIndex_ with pick(), so the panes of other monitors and the main pane
// draw from one sequence.
int32_t ShowSequencer::dealItem() {
    if (phase_ != ShowPhase::Main || itemCount_ <= 0) {
        return -1;
    }
    if (config_.order == ShowOrder::Random) {
        return itemBag_.draw(itemCount_, random_);
    }
    ++nextItemIndex_;
    if (nextItemIndex_ < 0 || nextItemIndex_ >= itemCount_) {
        nextItemIndex_ = 0;
    }
    return nextItemIndex_;
}

ShowAction ShowSequencer::pick() {
    if (itemCount_ <= 0) {
        return {};
    }
    if (config_.order == ShowOrder::Random) {
        const int32_t drawn = itemBag_.draw(itemCount_, random_);
        // Never the same item twice in a row; the drawn index is used up.
        if (itemCount_ > 1 && drawn == nextItemIndex_) {
            return {};
        }
        nextItemIndex_ = drawn;
    }
    // A persisted position from a larger store (or a damaged one) starts over.
    if (nextItemIndex_ < 0 || nextItemIndex_ >= itemCount_) {
        nextItemIndex_ = 0;
    }
    // With a single item, a delay of 0 clears the play-once flag, and looping is set unless clicks
    // go to the animation.
    return {.kind = ShowActionKind::ShowItem,
            .index = nextItemIndex_,
            .playOnce = !(itemCount_ == 1 && config_.delay == 0),
            .loop = itemCount_ == 1 && !config_.clicksIgnored};
}

// The opening item is over (or there is none): the main sequence follows and
// background audio may start.
void ShowSequencer::finishOpening() {
    phase_ = ShowPhase::Main;
    startAudioDue_ = true;
}

void ShowSequencer::reportOpening(OpeningOutcome outcome, uint32_t holdMs) {
    // Only the first answer to PlayOpening counts. Retry leaves the state at Start, so the next
    // step asks for PlayOpening again.
    if (phase_ != ShowPhase::Opening || openingState_ != OpeningState::Start) {
        return;
    }
    switch (outcome) {
    case OpeningOutcome::Absent:
        finishOpening();
        break;
    case OpeningOutcome::Retry:
        break;
    case OpeningOutcome::Image:
        openingHoldMs_ = holdMs;
        openingState_ = OpeningState::HoldImage;
        break;
    case OpeningOutcome::Video:
        openingState_ = OpeningState::WaitVideo;
        break;
    case OpeningOutcome::Animation:
        openingState_ = OpeningState::WaitAnimation;
        break;
    }
}

void ShowSequencer::reportItemCount(bool ok, int32_t count) {
    if (phase_ != ShowPhase::Main || state_ != ShowState::Init) {
        return;
    }
    // A failed read goes to Idle. A successful read of 0 or a negative count goes to Pick with no
    // items, where every step gives Nothing.
    itemCount_ = ok ? std::max(count, 0) : 0;
    state_ = ok ? ShowState::Pick : ShowState::Idle;
}

void ShowSequencer::recount(int32_t nextItemIndex) {
    if (phase_ != ShowPhase::Main)
        return;
    // A fresh bag, because draws from the old one were made for the old item count. Back at Init,
    // the next step refilters the effects and reads the count again.
    itemBag_ = ShuffleBag();
    itemCount_ = 0;
    nextItemIndex_ = nextItemIndex;
    state_ = ShowState::Init;
}

void ShowSequencer::reportItem(ItemOutcome outcome) {
    if (phase_ != ShowPhase::Main || state_ != ShowState::Pick) {
        return;
    }
    switch (outcome) {
    case ItemOutcome::Skipped:
        // A skipped item moves straight on to the next one, with no hold.
        state_ = ShowState::Advance;
        break;
    case ItemOutcome::Image:
        state_ = ShowState::WaitEffect;
        break;
    case ItemOutcome::Video:
        state_ = ShowState::WaitVideo;
        break;
    case ItemOutcome::Animation:
        state_ = ShowState::WaitAnimation;
        break;
    }
}

void ShowSequencer::reportWait(WaitResult result) {
    // In the opening phase, only a timed-out image hold or a signalled video end finishes it.
    // Stopped, or a result that doesn't fit the state, changes nothing.
    if (phase_ == ShowPhase::Opening) {
        const bool done =
            (openingState_ == OpeningState::HoldImage && result == WaitResult::TimedOut) ||
            (openingState_ == OpeningState::WaitVideo && result == WaitResult::Signalled);
        if (done) {
            finishOpening();
        }
        return;
    }
    switch (state_) {
    case ShowState::WaitEffect:
        if (result == WaitResult::Signalled) {
            state_ = ShowState::Hold;
        }
        break;
    case ShowState::Hold:
        if (result == WaitResult::TimedOut) {
            state_ = ShowState::Advance;
        }
        break;
    case ShowState::WaitVideo:
        if (result == WaitResult::Signalled) {
            // With a delay of 0 the next item follows the video at once; otherwise it is held like
            // an image.
            state_ = config_.delay != 0 ? ShowState::Hold : ShowState::Advance;
        }
        break;
    default:
        break;
    }
}

void ShowSequencer::reportAnimationStopped(bool stopped) {
    if (!stopped) {
        return;
    }
    if (phase_ == ShowPhase::Opening) {
        if (openingState_ == OpeningState::WaitAnimation) {
            finishOpening();
        }
        return;
    }
    // When clicks go to the animation, it is never left. This matches the Nothing action that
    // WaitAnimation gives then.
    if (state_ == ShowState::WaitAnimation && !config_.clicksIgnored) {
        state_ = ShowState::Advance;
    }
}

const TransitionEffect* ShowSequencer::drawEffect() {
    if (activeEffects_.empty()) {
        return nullptr;
    }
    // The bag's index points into activeEffects_. The pointer stays valid until the next Init
    // clears that list.
    const int32_t i = effectBag_.draw(static_cast<int32_t>(activeEffects_.size()), random_);
    return &activeEffects_[static_cast<size_t>(i)];
}
