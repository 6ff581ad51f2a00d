/*
 * Shares the animation control between the slide-show window and the show worker through
 * process-wide atomics, and holds the window-free rules for scaling, input routing and cursor
 * reveal. The worker notes each play request and hands over the opening size code; the window
 * takes both as it handles the request. isAnimationPlaying() therefore reads true from the moment
 * of the post until the movie itself reports its end.
 */
#include "engine/media/animation_control_win.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<AnimationControl*> recorded{nullptr};
std::atomic<int32_t> requestsPending{0};
std::atomic<bool> openingHandedOver{false};
std::atomic<int32_t> openingSize{0};

} // namespace

void recordAnimationControl(AnimationControl* control) {
    // Pending requests start again from zero for each recorded control.
    requestsPending.store(0);
    recorded.store(control);
}

bool animationControlExists() {
    return recorded.load() != nullptr;
}

bool isAnimationPlaying() {
    AnimationControl* control = recorded.load();
    if (control == nullptr)
        return false;
    return requestsPending.load() > 0 || control->isPlaying();
}

void noteAnimationPosted() {
    requestsPending.fetch_add(1);
}

void takeAnimationRequest() {
    int32_t pending = requestsPending.load();
    // Takes one request without ever going below zero: with nothing pending the count stays at 0,
    // and a failed exchange reloads pending and tries again.
    while (pending > 0 && !requestsPending.compare_exchange_weak(pending, pending - 1)) {
    }
}

void handOverOpeningAnimation(int32_t sizeCode) {
    openingSize.store(sizeCode);
    openingHandedOver.store(true);
}

bool takeOpeningAnimation(int32_t& sizeCode) {
    // exchange clears the flag as it reads it, so two takes after one hand-over yield true only
    // once.
    if (!openingHandedOver.exchange(false))
        return false;
    sizeCode = openingSize.load();
    return true;
}

const char* animationScale(bool preview, int32_t sizeCode) {
    if (preview || sizeCode == 1)
        return "ShowAll";
    if (sizeCode == 0)
        return "NoScale";
    return nullptr;
}

MovieInput movieInputAction(unsigned message, bool clicksInteractive, bool movesInteractive) {
    switch (message) {
    case WM_MOUSEMOVE:
        return movesInteractive ? MovieInput::RevealCursor : MovieInput::MoveToParent;
    case WM_RBUTTONDOWN:
        // An interactive movie never opens its context menu.
        return clicksInteractive ? MovieInput::Swallow : MovieInput::ToParent;
    case WM_LBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return clicksInteractive ? MovieInput::Default : MovieInput::ToParent;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return MovieInput::KeyToParent;
    case WM_SYSCOMMAND:
        return MovieInput::CommandToParent;
    default:
        return MovieInput::Default;
    }
}

bool CursorReveal::moved(int32_t x, int32_t y) {
    if (shown_)
        return false;
    if (!started_) {
        started_ = true;
        startX_ = x;
        startY_ = y;
    }
    // Strictly more than the distance: from a start of (200, 200), (300, 200) keeps the cursor
    // hidden and (301, 200) shows it.
    if (std::abs(x - startX_) > kCursorRevealDistance ||
        std::abs(y - startY_) > kCursorRevealDistance) {
        shown_ = true;
        return true;
    }
    return false;
}
