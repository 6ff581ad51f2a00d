#pragma once
// MirrorPane: a child of the show window over one more monitor, showing what
// the image view shows, fitted to the monitor with its aspect kept, on black
// (all black while the image view is hidden: a video or animation plays on
// the primary monitor). Used when every monitor shows the same picture. Input over it goes to the
// show window, in the show window's coordinates.
#include "engine/show/image_view_win.h"
#include "framework/window.h"

#include <windows.h>

class MirrorPane : public Window {
public:
    // `source` must outlive the pane.
    bool create(HWND parent, const RECT& rect, const ImageView* source);

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void paint();

    const ImageView* source_ = nullptr;
};
