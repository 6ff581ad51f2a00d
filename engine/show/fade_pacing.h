#pragma once
// The Fade effect's numbers: how long a crossfade takes, how far it is at a
// given time, and which effects the show plays while the system's animations
// are off. The mixing of the pixels is imaging/frame_blend.h.
#include <cstdint>

#include "engine/records/transition_effect.h"

// The length of a Fade entry whose stepDelay is 0.
constexpr uint32_t kDefaultFadeMs = 1000;
// The longest fade an entry can ask for, in ms; kestrel-pack accepts no more.
constexpr uint32_t kMaxFadeMs = 10000;
// What one frame may move a fade on, in ms: a frame that comes late (the
// window thread was busy) moves it on by this much, not by the whole gap, so
// the picture does not jump; the fade then ends that much later.
constexpr uint32_t kFadeMaxStepMs = 50;

// The length of a Fade entry at the Images "transitionPriority" setting:
// stepDelay ms (0, or a damaged negative value: kDefaultFadeMs; at most
// kMaxFadeMs), twice that at "Low", half at "High" (at least 1 ms). An
// unknown priority counts as "Normal". Preview keeps the length: a fade
// costs the same frames at any size.
uint32_t fadeLengthMs(const TransitionEffect& effect, int32_t priority);

// The type the show plays for an entry of `type`: with the system's
// animations off ("Show animations" / SPI_GETCLIENTAREAANIMATION) every
// effect but a Fade is a Cut; a Fade stays, being a change of light rather
// than of movement.
int32_t shownTransitionType(int32_t type, bool animationsOn);

// How far a fade is, paced by the time that passed between its frames
// (never by their count), each gap counted up to kFadeMaxStepMs.
class FadeClock {
public:
    void start(uint32_t lengthMs, uint64_t nowMs);
    // Moves on to nowMs and returns the share done, 0..1. A time before the
    // last one moves nothing.
    double advance(uint64_t nowMs);
    double share() const;
    bool finished() const { return doneMs_ >= lengthMs_; }
    uint32_t lengthMs() const { return lengthMs_; }

private:
    uint32_t lengthMs_ = 1;
    uint64_t lastMs_ = 0;
    uint64_t doneMs_ = 0;
};
