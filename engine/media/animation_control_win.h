#pragma once
// The animation control as the show worker sees it: the slide-show window
// records the control it created, and the worker, on its own thread, asks it
// whether the movie still plays. Without a recorded control there is no
// animation player on this system, and animations are passed over.
//
// Also the control's rules that need no window: the Scale a play request
// sets, how the movie window treats each input message, and when moving the
// mouse over an interactive movie brings the cursor back.
#include <cstdint>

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
// True from the moment the worker posts a play request until the window has
// taken it, then while the control says the movie plays. False also when no
// control exists.
bool isAnimationPlaying();
// The worker notes each play request just before it posts it; the window
// takes one for every request it handles (or the worker, when the post
// failed).
void noteAnimationPosted();
void takeAnimationRequest();

// The opening item's animation size code. The show worker hands it over just
// before it posts the opening animation; the window takes it with the next
// WM_PLAY_ANIMATION, so it serves exactly one play request.
void handOverOpeningAnimation(int32_t sizeCode);
// False when nothing was handed over since the last take.
bool takeOpeningAnimation(int32_t& sizeCode);

// The Scale of a play request: preview always fits the movie in ("ShowAll");
// otherwise size code 0 keeps the movie's size ("NoScale") and 1 fits it.
// Null for any other code: the movie keeps the scaling it has.
const char* animationScale(bool preview, int32_t sizeCode);

// What the movie window does with an input message.
enum class MovieInput {
    Default,         // the movie's own handling
    ToParent,        // posted to the show window as it came
    MoveToParent,    // WM_MOUSEMOVE posted with no key flags
    KeyToParent,     // posted as WM_KEYDOWN with the key data rebuilt
    CommandToParent, // posted as it came, and not carried out here
    Swallow,         // nothing at all
    RevealCursor     // cursor reveal, then the movie's own handling
};
MovieInput movieInputAction(unsigned message, bool clicksInteractive, bool movesInteractive);

// Cursor reveal over an interactive movie: the first position seen is the
// start; a position more than kCursorRevealDistance away along one axis
// shows the cursor, once.
inline constexpr int32_t kCursorRevealDistance = 100;
class CursorReveal {
public:
    // True exactly once: when the cursor is to be shown now.
    bool moved(int32_t x, int32_t y);
    bool shown() const { return shown_; }

private:
    bool started_ = false;
    bool shown_ = false;
    int32_t startX_ = 0;
    int32_t startY_ = 0;
};
