#pragma once
// The small sign that says the show is paused (Space): two bars in a dark
// square near the top right corner of the primary's pane. A window of its
// own above the show, owned by it, so that no picture or motion frame drawn
// underneath covers it; it never takes the activation or input.
#include <windows.h>

class PauseSign {
public:
    PauseSign() = default;
    PauseSign(const PauseSign&) = delete;
    PauseSign& operator=(const PauseSign&) = delete;
    ~PauseSign() { destroy(); }

    // Shows the sign in the top right corner of `pane` (screen coordinates).
    void show(HWND owner, const RECT& pane);
    void hide();
    void destroy();
    bool shown() const { return window_ != nullptr && ::IsWindowVisible(window_); }

private:
    HWND window_ = nullptr;
};
