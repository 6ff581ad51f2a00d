#pragma once
// NoticeWnd: takes the show's place when the content needs a player that
// cannot be created, and shows the store's notice picture about it. It follows
// the screen saver's input rules, so the user ends it like the show. The
// picture is centred at its own size, or stretched over the window in preview.
#include "engine/show/picture_view_win.h"
#include "engine/show/saver_wnd_win.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

inline constexpr UINT kNoticeViewId = 100;

class NoticeWnd : public SaverWnd {
public:
    NoticeWnd() = default;
    ~NoticeWnd() override;

    // A visible child over the whole client area of the show window.
    bool create(HWND showWindow);

    // Hides the view, loads the picture and places the view for it.
    bool loadPicture(const uint8_t* data, size_t length);

    PictureView& view() { return view_; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    void placeView();

    PictureView view_;
};

// The players the content may need.
enum class PlayerKind { Video, Animation };

// True when the player's control can be created on this system. The video
// control is created as a hidden child of showWindow with the test
// identifier (300) and destroyed again at once.
bool playerAvailable(PlayerKind kind, HWND showWindow);
