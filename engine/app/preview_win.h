#pragma once
// PreviewPictureWnd: the store's preview picture inside the Display
// Properties preview window, fitted and centred on black.
#include "engine/show/picture_view_win.h"
#include "framework/window.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

inline constexpr UINT kPreviewViewId = 100;

class PreviewPictureWnd : public Window {
public:
    PreviewPictureWnd() = default;
    ~PreviewPictureWnd() override;

    // A visible child over the whole client area of parent.
    bool create(HWND parent);
    bool loadPicture(const uint8_t* data, size_t length) { return view_.load(data, length); }

    PictureView& view() { return view_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    PictureView view_;
};

// Creates view as a visible child over the whole client area of parent, with
// no border and the picture fitted (the preview picture's and the notice's view).
bool createFittedView(PictureView& view, HWND parent, UINT id);
