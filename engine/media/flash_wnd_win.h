#pragma once
// CFlashWnd: the show's animation control, a child window hosting the
// animation player control by its class id through ControlSite. The members
// are the control's dispatch members the show uses (BackgroundColor, Loop,
// Movie, Play, Stop, Rewind, IsPlaying, Menu, Scale, Quality2).
//
// The window also decides where input over the movie goes: an interactive
// movie gets the mouse (moves and/or clicks, fixed at creation); everything
// else is posted to the parent, the show window, whose input rules end the
// show. The player's own window, when it makes one, is taken over for this.
//
// IsPlaying is asked on the window's thread only: while a movie plays a timer
// asks it, and other threads read the last answer.
#include "engine/media/animation_control_win.h"
#include "framework/window.h"

#include <windows.h>

#include <ole2.h>

#include <atomic>
#include <string>

class ControlSite;

inline constexpr UINT_PTR kMoviePollTimerId = 1;
inline constexpr UINT kMoviePollPeriodMs = 50;

// The animation player's class id.
extern const CLSID kAnimationPlayerClsid;

// Dispatch identifiers of the player's members.
enum FlashDispId : LONG {
    kDispMovie = 102,
    kDispLoop = 106,
    kDispPlay = 112,
    kDispStop = 113,
    kDispRewind = 116,
    kDispBackgroundColor = 123,
    kDispIsPlaying = 129,
    kDispMenu = 135,
    kDispScale = 137,
    kDispQuality2 = 141
};

class CFlashWnd : public Window, public AnimationControl {
public:
    CFlashWnd() = default;
    ~CFlashWnd() override;

    // A hidden child window over rect with the player in it; false (and no
    // window) when the player is not registered on this system.
    bool create(HWND parent, const RECT& rect, UINT id, bool clicksInteractive,
                bool movesInteractive);
    // Whether the player can be created here at all.
    static bool playerAvailable();

    bool clicksInteractive() const { return clicksInteractive_; }
    bool movesInteractive() const { return movesInteractive_; }

    // The dispatch members; each is false when the player rejects the call.
    bool setBackgroundColor(long colour);
    bool setLoop(bool loop);
    bool setMovie(const std::string& path);
    bool setMenu(bool menu);
    bool setScale(const char* scale);
    bool setQuality2(const char* quality);
    bool rewind();
    // Starts the movie and watches for its end.
    bool play();
    bool stop();

    // The last answer of IsPlaying (any thread).
    bool isPlaying() override { return playing_.load(); }
    // Asks IsPlaying now (window thread) and keeps the answer.
    bool pollPlaying();

    // Stops watching, lets the player go and destroys the window.
    void close();

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // The player's own window, taken over for its input.
    class MovieWindow : public Window {
    public:
        explicit MovieWindow(CFlashWnd& owner) : owner_(owner) {}
        ~MovieWindow() override;

    protected:
        LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    private:
        CFlashWnd& owner_;
    };

    // Applies the input rules to a message of window (ours or the player's);
    // true when it was dealt with.
    bool routeInput(HWND window, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result);
    bool invoke(DISPID id, WORD flags, VARIANT* argument, VARIANT* result);
    bool putProperty(DISPID id, VARIANT& value);
    bool putText(DISPID id, const char* text);
    bool putBool(DISPID id, bool value);
    bool call(DISPID id);

    ControlSite* site_ = nullptr;
    MovieWindow movie_{*this};
    bool clicksInteractive_ = false;
    bool movesInteractive_ = false;
    bool polling_ = false;
    std::atomic<bool> playing_{false};
};
