#pragma once
// SaverWnd: the window that ends a screen saver when the user comes back.
// Mouse movement beyond a threshold from a fixed reference point, clicks,
// keys and losing the activation post WM_CLOSE; WM_CLOSE asks for the
// Windows 95/98/ME password when one is set. In preview nothing of this
// applies. The cursor is hidden over the window while the rules apply.
#include "engine/records/saver_settings.h"
#include "framework/window.h"

#include <windows.h>

#include <cstdint>

// How the Mouse settings translate into the dismissal rules.
struct MouseRules {
    uint32_t moveThreshold = 400; // pixels along either axis; 0xFFFFFFFF: no move is enough
    bool dismissOnMouse = true;   // left clicks and movement may close
};
MouseRules mouseRules(const MouseSettings& mouse);

class SaverWnd : public Window {
public:
    SaverWnd();

    // Set by the preview runner before the window is created.
    void setPreview(bool preview) { preview_ = preview; }
    bool preview() const { return preview_; }

    void setMouseRules(const MouseRules& rules);
    uint32_t moveThreshold() const { return moveThreshold_; }
    bool dismissOnMouse() const { return dismissOnMouse_; }

    // Closing within more than this many whole seconds of the object's
    // construction asks for the password; within it, the saver just closes.
    void setGrace(uint32_t seconds) { grace_ = seconds; }

    POINT referencePoint() const { return reference_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    // Input may close the window: not in preview, no password accepted yet
    // and no password dialog open.
    bool inputAllowed() const;

private:
    void requestClose();
    void onMouseMove();
    // The password check of WM_CLOSE: true lets the window close.
    bool closeAllowed();

    POINT reference_{};
    DWORD startTick_;
    uint32_t grace_ = 0;
    uint32_t moveThreshold_ = 400;
    bool preview_ = false;
    bool dismissOnMouse_ = true;
};
