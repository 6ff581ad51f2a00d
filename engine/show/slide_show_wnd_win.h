#pragma once
// SlideShowWnd: the window in which the show runs, full screen in Show mode
// or inside the Display Properties preview window. The show worker posts each
// item to it with a heap block the window owns (show_messages_win.h). The
// primary monitor and each one with pictures of its own are panes: a still
// image is composed in its pane's ImageView, its caption drawn, and a
// transition plays it onto the screen from a timer. The end of the primary's
// transition is reported through the named manual-reset event
// "EffectDoneEvent", the other panes' through notePaneArrived. Input rules
// come from SaverWnd.
#include "engine/media/audio_player_win.h"
#include "engine/media/flash_wnd_win.h"
#include "engine/media/video_player_win.h"
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"
#include "engine/show/image_view_win.h"
#include "engine/show/mirror_pane_win.h"
#include "engine/show/pause_sign_win.h"
#include "engine/show/saver_wnd_win.h"
#include "engine/show/show_keys.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_timing.h"

#include <windows.h>

#include <cstdio>

#include <memory>
#include <string>
#include <vector>

// The show's worker threads as the window sees them: started by startShow,
// stopped and waited for before the window's views are torn down.
class ShowWorkerHost {
public:
    virtual ~ShowWorkerHost() = default;
    virtual bool start(HWND window, bool preview) = 0;
    virtual void stop() = 0;
};

inline constexpr UINT kImageViewId = 100;
inline constexpr UINT kVideoViewId = 101;
inline constexpr UINT kAnimationViewId = 102;
// The image views of the other monitors when each shows pictures of its own:
// this plus the pane's number (1, 2, ...).
inline constexpr UINT kSidePaneViewIdBase = 200;
// One timer drives the transitions of every pane.
inline constexpr UINT_PTR kTransitionTimerId = 1;
// Polls the end of the background-audio track.
inline constexpr UINT_PTR kAudioTimerId = 0;
inline constexpr UINT kAudioTimerPeriodMs = 200;
// Draws the fades, and the motion of every pane whose picture moves during
// its hold; each frame comes from the time since the fade or the hold began,
// the period keeps frames under 60 a second.
inline constexpr UINT_PTR kMotionTimerId = 2;
inline constexpr UINT kMotionTimerPeriodMs = 17;
inline constexpr int kKeyOpenLink = VK_F9;

class SlideShowWnd : public SaverWnd, private VideoEvents {
public:
    // The window keeps copies of the settings and of what the content holds.
    SlideShowWnd(const SaverSettings& settings, const ContentInfo& content);
    ~SlideShowWnd() override;

    // Show mode: a topmost pop-up over every monitor. `monitors` is the
    // Monitors setting: the show runs on the primary monitor's pane (or
    // across all of them), and the other panes show pictures of their own
    // (image views the worker posts to with the pane's number), the same
    // picture as the primary, or stay black.
    bool createFullScreen(int32_t monitors = 0);
    // Preview mode: a child filling parent's client area (sets the preview flag).
    bool createPreview(HWND parent);

    // Sets the mouse rules, creates the views and events the content calls
    // for, and starts the workers.
    void startShow();

    // The worker threads; none until the show worker is built in.
    void setWorkers(std::unique_ptr<ShowWorkerHost> workers) { workers_ = std::move(workers); }

    ImageView& imageView() { return panes_.front()->view; }
    AudioPlayer& audioPlayer() { return audioPlayer_; }
    CMediaPlayer2& videoView() { return videoView_; }
    CFlashWnd& animationView() { return animationView_; }
    HANDLE effectEvent() const { return effectEvent_; }
    HANDLE videoEvent() const { return videoEvent_; }
    HANDLE animationEvent() const { return animationEvent_; }
    HANDLE audioEvent() const { return audioEvent_; }
    HFONT captionFont() const { return captionFont_; }
    const std::string& currentLink() const { return currentLink_; }
    // The folder picture on the primary's pane; empty for the store's own.
    const std::u16string& currentPath() const { return currentPath_; }
    bool paused() const { return paused_; }
    // The pacing of the primary's running (or last) transition.
    const TransitionPacing& pacing() const { return panes_.front()->pacing; }
    bool transitionRunning() const { return panes_.front()->transitionRunning; }
    // Where the views are, in client coordinates: the primary monitor's pane,
    // the span of all monitors, or (in preview) the whole client area.
    RECT viewRect() const;
    size_t mirrorCount() const { return panes_.front()->mirrors.size(); }
    // The other monitors' own panes (none unless each monitor shows pictures
    // of its own).
    size_t sidePaneCount() const { return panes_.size() - 1; }
    // A pane's image view (0 the primary's); null for a pane that does not exist.
    ImageView* paneView(size_t pane);

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // One monitor's pictures: the primary's pane (0), or another monitor's
    // own (1, 2, ...) when each monitor shows pictures of its own. Its view,
    // the pacing of its transition, and the mirrors that copy its view on
    // the other monitors (only the primary's has any, when every monitor
    // shows the same picture). The primary's view also gives way to videos
    // and animations.
    struct Pane {
        ImageView view;
        TransitionPacing pacing;
        bool transitionRunning = false;
        std::vector<std::unique_ptr<MirrorPane>> mirrors; // they paint from view
    };

    static std::string windowClass();
    // The primary's view, its mirrors and the other monitors' panes; one of
    // those that cannot be made leaves its monitor black, and the worker
    // deals to those that exist.
    bool createImageView();
    // Pane number `pane`, with its view (the views are made with the
    // primary's first picture); null when it has none.
    Pane* paneFor(size_t pane);
    // WM_SHOW_IMAGE: the request's Images settings, then its picture and
    // caption, in the pane's view, brought on with its transition or a cut.
    void showImage(size_t pane, std::unique_ptr<ShowImageRequest> request);
    void applyImageSettings(ImageView& view, const ShowImageRequest& request);
    void composeWithCaption(ImageView& view, ShowImageRequest& request);
    // The picture is on screen: the primary's sets "EffectDoneEvent"; for
    // another pane the time is noted for the worker (notePaneArrived).
    void pictureArrived(size_t pane);
    // The mirrors follow what their pane's view shows.
    static void refreshMirrors(const Pane& pane);
    void showImageView();
    void hideImageView();
    void stopTransition(Pane& pane);
    // One timer plays the transitions of every pane; it runs while any does.
    bool runTransitionTimer(uint32_t periodMs);
    void stopTransitionTimerWhenIdle();
    static void CALLBACK transitionTimerProc(HWND window, UINT msg, UINT_PTR id, DWORD time);
    void onTransitionTimer();
    // The pane's picture begins to move, when it came with a motion and the
    // system's animations are on (unless it moves already).
    void startMotion(Pane& pane, size_t number);
    // Sets the fade and motion timer when it is not running; false without it.
    bool runFrameTimer();
    // The test log (KESTREL_MOTION_LOG), opened on first use; null without it.
    std::FILE* showLog();
    void logLine(const char* what, size_t pane, int value);
    void stopMotionTimerWhenIdle();
    void onMotionTimer();
    // WM_PLAY_AUDIO_TRACK: plays the track and polls for its end.
    void playAudioTrack(MessageBlock track, uint32_t size);
    // Timer 0: when the track has ended, lets the audio worker go on.
    void onAudioTimer();
    void teardown();
    // WM_PLAY_VIDEO: plays the file at path once or (playOnce 0) without end.
    void playVideo(WPARAM playOnce, MessageBlock path);
    bool createVideoView();
    void showVideoView();
    // Stops and closes the video and hides its view.
    void closeVideo();
    // WM_PLAY_ANIMATION: starts the movie at path, repeating it when loop.
    void playAnimation(WPARAM loop, MessageBlock path);
    bool createAnimationView();
    void showAnimationView();
    // Stops the movie and hides its view.
    void hideAnimationView();
    // WM_KEYDOWN while input may end the show: true when the key was one of
    // the Keys option's (it does not end the show). `repeat`: the key was
    // down already (held).
    bool onShowKey(WPARAM key, bool repeat);
    // E: the folder of the picture on screen, opened as F9 opens a link.
    void openPictureFolder();
    // KESTREL_SHOW_LOG names a file that gets a line for each picture the
    // primary's pane shows ("shown item N", "shown path P") and for each
    // pause ("paused", "resumed"), for the tests.
    void logShow(const std::string& line);
    void videoMouseMove(short button, short shift, long x, long y) override;
    void videoMouseDown(short button, short shift, long x, long y) override;
    void videoKeyDown(short keyCode, short shift) override;
    void videoPlayStateChange(long oldState, long newState) override;
    // A point of the video view in this window's client coordinates.
    LPARAM videoPointToClient(long x, long y) const;

    SaverSettings settings_;
    ContentInfo content_;
    std::unique_ptr<ShowWorkerHost> workers_;
    std::vector<std::unique_ptr<Pane>> panes_; // never empty: the primary's comes first
    AudioPlayer audioPlayer_;
    bool audioTimerRunning_ = false;
    CMediaPlayer2 videoView_;
    CFlashWnd animationView_;
    bool clicksInteractive_ = false;
    bool movesInteractive_ = false;
    HANDLE audioEvent_ = nullptr;
    HANDLE videoEvent_ = nullptr;
    HANDLE animationEvent_ = nullptr;
    HANDLE effectEvent_ = nullptr;
    HFONT captionFont_ = nullptr;
    std::string currentLink_;
    std::u16string currentPath_;
    KeyChoice keys_ = KeyChoice::AnyKeyEnds;
    bool passwordDue_ = false;
    bool paused_ = false;
    PauseSign pauseSign_;
    std::FILE* pictureLog_ = nullptr; // KESTREL_SHOW_LOG (logShow)
    bool pictureLogOpened_ = false;
    bool transitionTimerSet_ = false;
    bool motionTimerSet_ = false;
    // KESTREL_MOTION_LOG names a file that gets a line for the tests on the
    // effect each picture comes with ("effect pane type"), each fade frame
    // ("fade pane ms share") and each motion frame ("frame pane ms x y width
    // height").
    std::FILE* showLog_ = nullptr;
    bool showLogOpened_ = false;
    bool hasViewRect_ = false;
    RECT viewRect_{};
    RECT captionArea_{}; // in the primary's view's coordinates
    // Where the primary's mirrors and the other panes go, once the views are made.
    std::vector<RECT> mirrorRects_;
    std::vector<RECT> sideRects_;
};
