#pragma once
// The animation control as the show worker sees it: the slide-show window
// records the control it created, and the worker, on its own thread, asks it
// whether the movie still plays. Without a recorded control there is no
// animation player on this system, and animations are passed over.
class AnimationControl {
public:
    virtual ~AnimationControl() = default;
    // False once a movie that does not loop has reached its end.
    virtual bool isPlaying() = 0;
};

// Recorded once by the window when it creates the control, before the worker
// starts; cleared (null) before the control goes.
void recordAnimationControl(AnimationControl* control);
bool animationControlExists();
// False also when no control exists.
bool isAnimationPlaying();
