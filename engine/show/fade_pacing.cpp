/*
 * Turns a Fade entry's stepDelay and the priority setting into a length in ms, maps effects to a
 * Cut while animations are off, and paces a fade by elapsed time. FadeClock::start sets the length
 * and start time before advance is called; advance clamps each gap and the total, and share reads
 * the result.
 */
#include "engine/show/fade_pacing.h"

#include "engine/show/show_timing.h"
#include "engine/show/transitions.h"

#include <algorithm>

uint32_t fadeLengthMs(const TransitionEffect& effect, int32_t priority) {
    uint32_t length = effect.stepDelay > 0 ? static_cast<uint32_t>(effect.stepDelay) : 0;
    if (length == 0)
        length = kDefaultFadeMs;
    length = std::min(length, kMaxFadeMs);
    switch (static_cast<TransitionPriority>(priority)) {
    case TransitionPriority::Low:
        return length * 2;
    case TransitionPriority::High:
        // Example: a stepDelay of 15000 is capped to 10000, so High gives 5000 and Low 20000.
        return std::max<uint32_t>(length / 2, 1);
    default:
        return length;
    }
}

int32_t shownTransitionType(int32_t type, bool animationsOn) {
    if (animationsOn || type == kFadeEffectType)
        return type;
    return static_cast<int32_t>(TransitionType::Cut);
}

void FadeClock::start(uint32_t lengthMs, uint64_t nowMs) {
    lengthMs_ = std::max<uint32_t>(lengthMs, 1);
    lastMs_ = nowMs;
    doneMs_ = 0;
}

double FadeClock::advance(uint64_t nowMs) {
    if (nowMs > lastMs_) {
        doneMs_ += std::min<uint64_t>(nowMs - lastMs_, kFadeMaxStepMs);
        lastMs_ = nowMs;
    }
    doneMs_ = std::min<uint64_t>(doneMs_, lengthMs_);
    return share();
}

double FadeClock::share() const {
    return static_cast<double>(doneMs_) / lengthMs_;
}
