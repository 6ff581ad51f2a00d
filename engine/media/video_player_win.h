#pragma once
// CMediaPlayer2: the show's video control, a child window that plays one
// video file at a time through DirectShow. Each file gets a filter graph of
// its own whose video renderer (VMR-7, windowless) draws into a surface
// window of ours; the graph's events report the end of a play, its seeking
// sets the rate and its audio the mute.
//
// The control is a black child window over the show. The video itself is
// drawn into a borderless pop-up owned by the show that lies exactly over the
// video's rectangle, because a renderer drawing into a child window shows
// nothing on some systems, and some draw over the whole window whatever
// rectangle they are given. The surface passes its input on to the control,
// shows only while the control shows and a file is open, and follows the
// control when it moves.
//
// The members follow the media player control the show is written for:
// setting FileName opens the file and starts it (an empty name closes it),
// Rate, PlayCount (1 plays once, 0 repeats without end), DisplaySize (the
// Videos "Size" codes, placed as videoRect says), Mute and Stop. Input over
// the window and the play states go to the events object: MouseMove,
// MouseDown, KeyDown and PlayStateChange, which goes from 2 (playing) to 0
// (stopped) at the end of each play that is not repeated. A file that opens
// but does not reach the running state within kStartTimeoutMs is closed and
// ends the same way, so that nothing waits on it for ever. A file DirectShow
// cannot render is handed to Media Foundation where the system has it, with
// the same members and events.
#include "engine/media/media_foundation_player_win.h"
#include "framework/window.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

struct IGraphBuilder;
struct IMediaControl;
struct IMediaEventEx;
struct IMediaSeeking;
struct IBasicAudio;
struct IVMRWindowlessControl;

inline constexpr long kPlayStateStopped = 0;
inline constexpr long kPlayStatePlaying = 2;
// How long an opened file may take to start running.
inline constexpr DWORD kStartTimeoutMs = 5000;

// The opening item's own video values. The show worker hands them over just
// before it posts the opening video; the window takes them with the next
// WM_PLAY_VIDEO or WM_PLAY_ANIMATION, whichever comes, so they serve exactly
// one play request.
struct OpeningVideo {
    int32_t size = 0; // display size
    double rate = 1.0;
};
void handOverOpeningVideo(const OpeningVideo& values);
// False when no values were handed over since the last take.
bool takeOpeningVideo(OpeningVideo& values);

class VideoEvents {
public:
    virtual ~VideoEvents() = default;
    // Points are in the video window's client coordinates.
    virtual void videoMouseMove(short button, short shift, long x, long y) = 0;
    virtual void videoMouseDown(short button, short shift, long x, long y) = 0;
    virtual void videoKeyDown(short keyCode, short shift) = 0;
    virtual void videoPlayStateChange(long oldState, long newState) = 0;
};

class CMediaPlayer2 : public Window, private MediaFoundationListener {
public:
    CMediaPlayer2() = default;
    ~CMediaPlayer2() override;

    // A hidden child window over rect; false when the window cannot be made
    // or DirectShow cannot build a filter graph on this system. The surface
    // stays above all other windows when `topmost` (a full-screen show), else
    // only above its owner (a preview inside another program's window).
    bool create(HWND parent, const RECT& rect, UINT id, VideoEvents* events, bool topmost = true);
    // Whether DirectShow can build a filter graph here at all.
    static bool graphsAvailable();

    // Opens path and starts it; an empty path only closes the open file.
    // False when the file cannot be opened or played.
    bool setFileName(const std::string& path);
    void setRate(double rate);
    void setPlayCount(long count) { playCount_ = count; }
    void setDisplaySize(int32_t code);
    void setMute(bool mute);
    void stop();

    long playState() const { return state_; }
    // The rate the next and the open file play at.
    double rate() const { return rate_; }
    // The pop-up the video is drawn in.
    HWND surfaceWindow() const { return surface_.hwnd(); }
    // The open file's sound volume in hundredths of a decibel (0 full,
    // -10000 silent); false when the file has no sound the system can play.
    bool volume(long& value) const;
    // Where the video is drawn, in this window's client coordinates; empty
    // while no file is open.
    RECT videoRect() const;

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;
    // Opens file in a DirectShow graph and starts it; false when it cannot.
    virtual bool openWithGraph(const std::wstring& file);
    // Starts the open file's graph; false when it refuses.
    virtual bool runGraph(IMediaControl& control);

private:
    // The pop-up the renderer draws into.
    class Surface : public Window {
    public:
        explicit Surface(CMediaPlayer2& owner) : owner_(owner) {}
        ~Surface() override { destroy(); }

    protected:
        LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

    private:
        CMediaPlayer2& owner_;
    };

    bool handleInput(UINT msg, WPARAM wp, LPARAM lp);
    void updateSurface();
    void close();
    void placeVideo();
    void applyRate();
    void applyMute();
    void onGraphEvents();
    bool openWithMediaFoundation(const std::wstring& file);
    void mediaEnded() override;
    void mediaFailed() override;
    void mediaSized() override;
    void onPlayEnded();
    void onPlayFailed();
    bool graphRunning() const;
    void watchStart();
    void stopWatching();
    void onStartTimer();
    void changeState(long state);
    void paint();

    Surface surface_{*this};
    bool shown_ = false; // the control's own visibility, as last shown or hidden
    bool topmost_ = true;
    POINT placedAt_{}; // the control's origin on screen when the surface was placed
    VideoEvents* events_ = nullptr;
    IGraphBuilder* graph_ = nullptr;
    IMediaControl* control_ = nullptr;
    IMediaEventEx* mediaEvents_ = nullptr;
    IMediaSeeking* seeking_ = nullptr;
    IBasicAudio* audio_ = nullptr;
    IVMRWindowlessControl* windowless_ = nullptr;
    std::unique_ptr<MediaFoundationPlayer> media_; // instead of the graph
    long nativeW_ = 0;
    long nativeH_ = 0;
    double rate_ = 1.0;
    long playCount_ = 1;
    long playsDone_ = 0;
    int32_t displaySize_ = 0;
    bool mute_ = false;
    long state_ = kPlayStateStopped;
    bool watching_ = false; // the start timer runs
    DWORD startTick_ = 0;
};
