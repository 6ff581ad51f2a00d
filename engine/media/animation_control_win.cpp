#include "engine/media/animation_control_win.h"

#include <atomic>

namespace {

std::atomic<AnimationControl*> recorded{nullptr};

} // namespace

void recordAnimationControl(AnimationControl* control) {
    recorded.store(control);
}

bool animationControlExists() {
    return recorded.load() != nullptr;
}

bool isAnimationPlaying() {
    AnimationControl* control = recorded.load();
    return control != nullptr && control->isPlaying();
}
