/*
 * Plays a video file inside a child window, drawing it through a separate pop-up surface placed
 * over the visible part of the video. setFileName closes any earlier file, then tries a DirectShow
 * graph with a windowless mixing renderer and falls back to MediaFoundationPlayer; both engines
 * draw into the surface. Graph events, Media Foundation notifications and two timers all arrive on
 * the window's thread, where they drive replays, the stopped state and the surface's position.
 * Input over either window reaches VideoEvents in the control's coordinates, and a handed-over set
 * of opening values waits under a lock for one taker.
 */
#include "engine/media/video_player_win.h"

#include "engine/media/com_class_win.h"

#include "engine/media/video_layout.h"
#include "framework/com_ref.h"
#include "framework/wide_text.h"

#include <dshow.h>

#include <mutex>

namespace {

// The graph's events arrive as this message to the video window.
constexpr UINT kGraphNotify = WM_APP + 1;
// Checks whether an opened file has started running.
constexpr UINT_PTR kStartTimerId = 1;
// While a file is open: keeps the surface over the control when a window it
// sits in moves (a preview's dialog, which may belong to another process and
// tells us nothing), and watches the position of a file Media Foundation
// plays, for an end its player misses.
constexpr UINT_PTR kFollowTimerId = 2;
// Media Foundation's end and failure of a play, handled after its callback
// has returned (handling them may close the player).
constexpr UINT kMediaNotify = WM_APP + 2;
// These are the wparam values of kMediaNotify, telling which of the two reports it carries.
constexpr WPARAM kMediaEnded = 1, kMediaFailed = 2;
constexpr UINT kPollMs = 200;          // both timers
// -10000 hundredths of a decibel is the quietest volume DirectShow's audio interface takes, used
// here as mute; 0 is full volume.
constexpr long kSilentVolume = -10000; // hundredths of a decibel
constexpr long kFullVolume = 0;

// Releases and nulls a COM pointer, so close can run any number of times.
template <typename T> void release(T*& object) {
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// Maps the mouse message's key flags to the control's button bits: left 1, right 2, middle 4.
short buttonsOf(WPARAM keys) {
    return static_cast<short>(((keys & MK_LBUTTON) != 0 ? 1 : 0) |
                              ((keys & MK_RBUTTON) != 0 ? 2 : 0) |
                              ((keys & MK_MBUTTON) != 0 ? 4 : 0));
}

// Shift 1, Control 2, Alt 4, as the control's events give them.
short shiftState() {
    // The high bit of GetKeyState is set while the key is held down.
    return static_cast<short>(((::GetKeyState(VK_SHIFT) & 0x8000) != 0 ? 1 : 0) |
                              ((::GetKeyState(VK_CONTROL) & 0x8000) != 0 ? 2 : 0) |
                              ((::GetKeyState(VK_MENU) & 0x8000) != 0 ? 4 : 0));
}

// Guards the single handed-over set of opening values shared between threads.
std::mutex openingLock;
bool openingHanded = false;
OpeningVideo openingValues;

} // namespace

void handOverOpeningVideo(const OpeningVideo& values) {
    const std::lock_guard<std::mutex> hold(openingLock);
    openingValues = values;
    openingHanded = true;
}

// Takes the values at most once: the flag is cleared either way, so a second take returns false
// until handOverOpeningVideo runs again.
bool takeOpeningVideo(OpeningVideo& values) {
    const std::lock_guard<std::mutex> hold(openingLock);
    const bool handed = openingHanded;
    if (handed)
        values = openingValues;
    openingHanded = false;
    return handed;
}

// close releases the engines before the surface goes, and the control window itself goes last.
CMediaPlayer2::~CMediaPlayer2() {
    close();
    surface_.destroy();
    destroy();
}

bool CMediaPlayer2::graphsAvailable() {
    return canCreateInProcess(CLSID_FilterGraph, IID_IGraphBuilder);
}

// Makes the black control window, then a zero-sized hidden pop-up surface owned by the parent; if
// the surface fails, the control is destroyed as well and false is returned.
bool CMediaPlayer2::create(HWND parent, const RECT& rect, UINT id, VideoEvents* events,
                           bool topmost) {
    if (!graphsAvailable())
        return false;
    topmost_ = topmost;
    events_ = events;
    CreateParams params;
    params.className = registerClass(0, ::LoadCursor(nullptr, IDC_ARROW),
                                     static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    params.style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    params.place(parent, rect, id);
    if (!Window::create(params))
        return false;
    CreateParams surface;
    // The tool-window and no-activate styles keep the surface out of the taskbar and stop it
    // taking focus.
    surface.exStyle = (topmost ? WS_EX_TOPMOST : 0) | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
    surface.className = params.className;
    surface.style = WS_POPUP | WS_CLIPSIBLINGS;
    surface.x = surface.y = 0;
    surface.width = surface.height = 0;
    surface.parent = parent; // a pop-up's owner: the show's top-level window
    if (!surface_.create(surface)) {
        destroy();
        return false;
    }
    return true;
}

// Stops watching, stops the graph and detaches its events before releasing the interfaces. It then
// resets the size, play count and state without notifying events_, and updateSurface hides the
// surface because no engine is left.
void CMediaPlayer2::close() {
    stopWatching();
    if (control_ != nullptr)
        control_->Stop();
    if (mediaEvents_ != nullptr)
        mediaEvents_->SetNotifyWindow(0, 0, 0);
    release(windowless_);
    release(audio_);
    release(seeking_);
    release(mediaEvents_);
    release(control_);
    release(graph_);
    if (hwnd() != nullptr)
        ::KillTimer(hwnd(), kFollowTimerId);
    media_.reset();
    nativeW_ = nativeH_ = 0;
    playsDone_ = 0;
    state_ = kPlayStateStopped;
    updateSurface();
}

// An empty path only closes and counts as success; a missing window or surface makes any other
// path fail. On success the state turns to playing, which notifies events_, and the start watch
// and the follow timer begin.
bool CMediaPlayer2::setFileName(const std::string& path) {
    close();
    if (path.empty() || hwnd() == nullptr || !surface_)
        return path.empty();
    const std::wstring file = wideFromAnsi(path);
    // Example: a file DirectShow cannot render falls through to openWithMediaFoundation, which
    // closes the half-built graph first.
    if (file.empty() || (!openWithGraph(file) && !openWithMediaFoundation(file)))
        return false;
    changeState(kPlayStatePlaying);
    watchStart();
    ::SetTimer(hwnd(), kFollowTimerId, kPollMs, nullptr);
    return true;
}

bool CMediaPlayer2::openWithGraph(const std::wstring& file) {
    if (FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, reinterpret_cast<void**>(&graph_))))
        return false;

    // The renderer goes into the graph before the file, so that the video
    // stream connects to it and it draws into this window.
    ComRef<IBaseFilter> renderer;
    // Without this renderer, or when its setup fails, windowless_ stays null, and updateSurface
    // never shows the surface for this file.
    if (SUCCEEDED(::CoCreateInstance(CLSID_VideoMixingRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, reinterpret_cast<void**>(renderer.out())))) {
        ComRef<IVMRFilterConfig> config;
        if (SUCCEEDED(graph_->AddFilter(renderer.get(), L"Video Renderer")) &&
            SUCCEEDED(renderer->QueryInterface(IID_IVMRFilterConfig,
                                               reinterpret_cast<void**>(config.out()))) &&
            SUCCEEDED(config->SetRenderingMode(VMRMode_Windowless)) &&
            SUCCEEDED(renderer->QueryInterface(IID_IVMRWindowlessControl,
                                               reinterpret_cast<void**>(&windowless_)))) {
            windowless_->SetVideoClippingWindow(surface_.hwnd());
            windowless_->SetAspectRatioMode(VMR_ARMODE_NONE);
        }
    }

    // Rendering, play control and event access are required; seeking and audio below are optional
    // and are simply left null when missing.
    if (FAILED(graph_->RenderFile(file.c_str(), nullptr)) ||
        FAILED(graph_->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control_))) ||
        FAILED(
            graph_->QueryInterface(IID_IMediaEventEx, reinterpret_cast<void**>(&mediaEvents_)))) {
        close();
        return false;
    }
    graph_->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking_));
    graph_->QueryInterface(IID_IBasicAudio, reinterpret_cast<void**>(&audio_));
    // Events then arrive as kGraphNotify posted to this window and are handled on its thread.
    mediaEvents_->SetNotifyWindow(reinterpret_cast<OAHWND>(hwnd()), kGraphNotify, 0);
    if (windowless_ != nullptr &&
        FAILED(windowless_->GetNativeVideoSize(&nativeW_, &nativeH_, nullptr, nullptr)))
        nativeW_ = nativeH_ = 0;
    placeVideo();
    applyRate();
    applyMute();
    // A run that fails to begin closes the graph, so that setFileName can try Media Foundation.
    if (!runGraph(*control_)) {
        close();
        return false;
    }
    return true;
}

bool CMediaPlayer2::openWithMediaFoundation(const std::wstring& file) {
    close();
    // The player sends its events to this object as its MediaFoundationListener. Its size may
    // already be known, so mediaSized is called once here.
    media_ = MediaFoundationPlayer::open(file, surface_.hwnd(), this);
    if (!media_)
        return false;
    applyRate();
    applyMute();
    mediaSized();
    return true;
}

// Both reports are posted with the reason in wparam; windowProc checks that media_ still exists
// before acting, so a report for a closed player is dropped.
void CMediaPlayer2::mediaEnded() {
    ::PostMessageA(hwnd(), kMediaNotify, kMediaEnded, 0);
}

void CMediaPlayer2::mediaFailed() {
    ::PostMessageA(hwnd(), kMediaNotify, kMediaFailed, 0);
}

void CMediaPlayer2::mediaSized() {
    if (media_ && media_->nativeSize(nativeW_, nativeH_))
        placeVideo();
}

bool CMediaPlayer2::runGraph(IMediaControl& control) {
    return SUCCEEDED(control.Run());
}

// Media Foundation reports its start through its play event. A graph counts as running only when
// GetState answers S_OK with State_Running, so a state still in transition counts as not running.
bool CMediaPlayer2::graphRunning() const {
    if (media_)
        return media_->started();
    OAFilterState state = State_Stopped;
    return control_ != nullptr && control_->GetState(0, &state) == S_OK && state == State_Running;
}

// A file already running needs no watch; otherwise the start time is kept and the timer checks
// every kPollMs.
void CMediaPlayer2::watchStart() {
    if (graphRunning())
        return;
    startTick_ = ::GetTickCount();
    watching_ = ::SetTimer(hwnd(), kStartTimerId, kPollMs, nullptr) != 0;
}

void CMediaPlayer2::onStartTimer() {
    if (!watching_)
        return;
    if (graphRunning()) {
        stopWatching();
        return;
    }
    // Unsigned subtraction keeps the elapsed time right across the wrap-around of GetTickCount.
    if (::GetTickCount() - startTick_ < kStartTimeoutMs)
        return;
    // The file never started: it is closed and ends as a play does.
    onPlayFailed();
}

// The state is saved before close resets it, so events_ hears the change from the state the play
// had; nothing is reported when it was already stopped.
void CMediaPlayer2::onPlayFailed() {
    const long old = state_;
    close();
    if (events_ != nullptr && old != kPlayStateStopped)
        events_->videoPlayStateChange(old, kPlayStateStopped);
}

void CMediaPlayer2::setRate(double rate) {
    rate_ = rate;
    applyRate();
}

void CMediaPlayer2::setDisplaySize(int32_t code) {
    displaySize_ = code;
    placeVideo();
}

void CMediaPlayer2::setMute(bool mute) {
    mute_ = mute;
    applyMute();
}

void CMediaPlayer2::stopWatching() {
    if (watching_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kStartTimerId);
    watching_ = false;
}

// Stops either engine and marks the state stopped without telling events_, unlike changeState.
void CMediaPlayer2::stop() {
    stopWatching();
    if (control_ != nullptr)
        control_->Stop();
    if (media_)
        media_->stop();
    state_ = kPlayStateStopped;
}

void CMediaPlayer2::applyRate() {
    // A rate of zero or below is not passed to the graph, and the player's setRate ignores it too.
    if (seeking_ != nullptr && rate_ > 0.0)
        seeking_->SetRate(rate_);
    if (media_)
        media_->setRate(rate_);
}

bool CMediaPlayer2::volume(long& value) const {
    return audio_ != nullptr && SUCCEEDED(audio_->get_Volume(&value));
}

void CMediaPlayer2::applyMute() {
    if (audio_ != nullptr)
        audio_->put_Volume(mute_ ? kSilentVolume : kFullVolume);
    if (media_)
        media_->setMute(mute_);
}

// The rectangle stays empty until the native size is known. Example: Fit (code 4) with a 320x240
// video in an 800x600 client gives 800x600 at 0,0.
RECT CMediaPlayer2::videoRect() const {
    RECT client{};
    if (hwnd() != nullptr)
        ::GetClientRect(hwnd(), &client);
    if (nativeW_ <= 0 || nativeH_ <= 0)
        return RECT{};
    const VideoRect r =
        ::videoRect(displaySize_, static_cast<uint32_t>(nativeW_), static_cast<uint32_t>(nativeH_),
                    static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom));
    return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

void CMediaPlayer2::placeVideo() {
    updateSurface();
}

void CMediaPlayer2::updateSurface() {
    if (!surface_)
        return;
    // The control's screen origin is kept so that the follow timer can tell when the control has
    // moved.
    placedAt_ = POINT{0, 0};
    ::ClientToScreen(hwnd(), &placedAt_);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const RECT target = videoRect();
    // The part of the video inside the control, and the part of the frame
    // it shows.
    RECT visible{};
    const bool open =
        (windowless_ != nullptr || media_) && ::IntersectRect(&visible, &target, &client);
    // The control's own show state is not enough: a window above it (a
    // tab of the dialog that holds a preview) can be hidden without telling
    // it.
    HWND parent = ::GetParent(hwnd());
    if (!open || !shown_ || (parent != nullptr && !::IsWindowVisible(parent))) {
        ::ShowWindow(surface_.hwnd(), SW_HIDE);
        return;
    }
    const long tw = target.right - target.left, th = target.bottom - target.top;
    // Maps the visible part back to frame pixels. Example: a 640x480 frame drawn 1280x960 at x =
    // -128 in a 1024-wide client shows columns 64 to 576.
    RECT source{(visible.left - target.left) * nativeW_ / tw,
                (visible.top - target.top) * nativeH_ / th,
                (visible.right - target.left) * nativeW_ / tw,
                (visible.bottom - target.top) * nativeH_ / th};
    // The surface is only as large as the visible part and sits at its screen position, so none of
    // it lies outside the control.
    RECT drawn{0, 0, visible.right - visible.left, visible.bottom - visible.top};
    if (windowless_ != nullptr)
        windowless_->SetVideoPosition(&source, &drawn);
    else
        media_->showPart(static_cast<float>(source.left) / static_cast<float>(nativeW_),
                         static_cast<float>(source.top) / static_cast<float>(nativeH_),
                         static_cast<float>(source.right) / static_cast<float>(nativeW_),
                         static_cast<float>(source.bottom) / static_cast<float>(nativeH_));
    POINT origin{visible.left, visible.top};
    ::ClientToScreen(hwnd(), &origin);
    ::SetWindowPos(surface_.hwnd(), topmost_ ? HWND_TOPMOST : HWND_TOP, origin.x, origin.y,
                   drawn.right, drawn.bottom, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::InvalidateRect(surface_.hwnd(), nullptr, FALSE);
}

// events_ hears only real changes, given the old and the new state.
void CMediaPlayer2::changeState(long state) {
    const long old = state_;
    state_ = state;
    if (events_ != nullptr && old != state)
        events_->videoPlayStateChange(old, state);
}

// Drains every queued event, freeing each one's parameters. Completion and an abort by error or by
// the user all count as the end of a play, which is handled once.
void CMediaPlayer2::onGraphEvents() {
    bool complete = false;
    long code = 0;
    LONG_PTR first = 0, second = 0;
    while (mediaEvents_ != nullptr &&
           SUCCEEDED(mediaEvents_->GetEvent(&code, &first, &second, 0))) {
        mediaEvents_->FreeEventParams(code, first, second);
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT)
            complete = true;
    }
    if (complete && control_ != nullptr)
        onPlayEnded();
}

void CMediaPlayer2::onPlayEnded() {
    stopWatching(); // a file that came to its end did start
    ++playsDone_;
    // A play count of zero repeats without limit. Example: with playCount_ 3, the play restarts
    // after the first and second ends and stops after the third.
    if (playCount_ == 0 || playsDone_ < playCount_) {
        // Another play from the start; the state stays "playing".
        LONGLONG start = 0;
        // Media Foundation restarts by a stop and a play. When that fails, seeking_ is null for
        // such a file, so the play ends below.
        if (media_ && media_->restart())
            return;
        if (seeking_ != nullptr &&
            SUCCEEDED(seeking_->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                                             AM_SEEKING_NoPositioning))) {
            control_->Run();
            return;
        }
    }
    // Paused rather than stopped, so that the last frame stays in the window
    // (Media Foundation's player keeps it by itself).
    if (control_ != nullptr)
        control_->Pause();
    changeState(kPlayStateStopped);
}

void CMediaPlayer2::paint() {
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(hwnd(), &ps);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    ::EndPaint(hwnd(), &ps);
}

// Without a listener, the input messages still count as handled, so they never reach the default
// procedure; otherwise each is passed on with its button, shift and key states.
bool CMediaPlayer2::handleInput(UINT msg, WPARAM wp, LPARAM lp) {
    if (events_ == nullptr)
        return msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN ||
               msg == WM_MBUTTONDOWN || msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
    // Coordinates are signed 16-bit values, so points left of or above the window come out
    // negative.
    const long x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
    switch (msg) {
    case WM_MOUSEMOVE:
        events_->videoMouseMove(buttonsOf(wp), shiftState(), x, y);
        return true;
    case WM_LBUTTONDOWN:
        events_->videoMouseDown(1, shiftState(), x, y);
        return true;
    case WM_RBUTTONDOWN:
        events_->videoMouseDown(2, shiftState(), x, y);
        return true;
    case WM_MBUTTONDOWN:
        events_->videoMouseDown(4, shiftState(), x, y);
        return true;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        events_->videoKeyDown(static_cast<short>(wp), shiftState());
        return true;
    default:
        return false;
    }
}

LRESULT CMediaPlayer2::Surface::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_ERASEBKGND:
        return 1; // the renderer covers the whole surface
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        if (owner_.windowless_ != nullptr)
            owner_.windowless_->RepaintVideo(hwnd(), dc);
        else if (owner_.media_ && owner_.state_ != kPlayStatePlaying)
            // While a file plays, the player draws every frame; asking it to
            // redraw then can hold its play up.
            owner_.media_->repaint();
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    // Clicking the surface does not activate it.
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        // Points reach the control's events in the control's coordinates.
        POINT point{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
        ::MapWindowPoints(hwnd(), owner_.hwnd(), &point, 1);
        if (owner_.handleInput(msg, wp, MAKELPARAM(point.x, point.y)))
            return 0;
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (owner_.handleInput(msg, wp, lp))
            return 0;
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}

// Graph events, player notifications and both timers are handled here, on the window's thread.
LRESULT CMediaPlayer2::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case kGraphNotify:
        onGraphEvents();
        return 0;
    case kMediaNotify:
        if (media_ && wp == kMediaEnded)
            onPlayEnded();
        else if (media_ && wp == kMediaFailed)
            onPlayFailed();
        return 0;
    case WM_TIMER:
        if (wp == kStartTimerId) {
            onStartTimer();
            return 0;
        }
        if (wp == kFollowTimerId) {
            POINT origin{0, 0};
            ::ClientToScreen(hwnd(), &origin);
            // It follows the control when it moves, and hides when a window
            // above the control is hidden.
            if (origin.x != placedAt_.x || origin.y != placedAt_.y ||
                (::IsWindowVisible(surface_.hwnd()) != FALSE) !=
                    (::IsWindowVisible(hwnd()) != FALSE))
                updateSurface();
            // The position is checked only while playing, so a play that has already ended is not
            // ended again by this watch.
            if (media_ && state_ == kPlayStatePlaying && media_->playedThrough())
                onPlayEnded();
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1; // painting covers every pixel
    case WM_PAINT:
        paint();
        return 0;
    case WM_SHOWWINDOW:
        // The remembered show state decides, in updateSurface, whether the surface may appear at
        // all.
        shown_ = wp != 0;
        updateSurface();
        break;
    case WM_SIZE:
    case WM_MOVE:
        updateSurface();
        break;
    case WM_DISPLAYCHANGE:
        // The windowless renderer is told of a display mode change; Media Foundation's player is
        // not.
        if (windowless_ != nullptr)
            windowless_->DisplayModeChanged();
        break;
    case WM_DESTROY:
        // The renderer draws no more once its surface goes.
        close();
        surface_.destroy();
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (handleInput(msg, wp, lp))
            return 0;
        break;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
