#pragma once
// One entry of the show's menu of transition effects. The same 56-byte
// little-endian image is used in the content store, in the registry and in
// memory; the menu holds kEffectCount entries.
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct TransitionEffect {
    int32_t type;      // TransitionType, 0..22
    char name[40];     // NUL-terminated; an empty name is not listed in the dialog
    int32_t stepDelay; // milliseconds slept after each frame but the last; a Fade's length
    int32_t blockSize; // block size in pixels
    int32_t enabled;   // non-zero: takes part in the show
};
#pragma pack(pop)

static_assert(sizeof(TransitionEffect) == 56);
static_assert(offsetof(TransitionEffect, type) == 0);
static_assert(offsetof(TransitionEffect, name) == 4);
static_assert(offsetof(TransitionEffect, stepDelay) == 44);
static_assert(offsetof(TransitionEffect, blockSize) == 48);
static_assert(offsetof(TransitionEffect, enabled) == 52);

constexpr int kEffectCount = 51;
// The kinds built from rectangles copied unchanged, 0..21.
constexpr int kTransitionTypeCount = 22;
// A crossfade: each frame mixes the old picture with the new one. Its entry's
// stepDelay holds the whole length in ms (0: a second).
constexpr int32_t kFadeEffectType = 22;
// Every type the engine plays; an entry of a higher type (from a newer tool)
// is passed over.
constexpr int kEffectTypeCount = 23;
