#pragma once
// What the show's worker threads send to the slide-show window: the private
// messages with their fixed values, the still-image request, and the names of
// the events through which the window reports back. Every block that travels
// with a message belongs to the window from the moment it is posted; the
// window frees it on every path, also when it has no view for it (the helpers
// that hand it over are in show_messages_win.h).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/message_block.h"
#include "engine/records/saver_settings.h"
#include "engine/records/transition_effect.h"
#include "engine/show/motion_path.h"
#include "imaging/image.h"

// Private messages of the slide-show window (above WM_APP, 0x8000).
inline constexpr unsigned kShowMessageBase = 0x8000;
inline constexpr unsigned WM_PLAY_AUDIO_TRACK = kShowMessageBase + 2; // wParam size, lParam data
inline constexpr unsigned WM_START_AUDIO = kShowMessageBase + 3;
inline constexpr unsigned WM_SHOW_IMAGE_VIEW = kShowMessageBase + 101;
inline constexpr unsigned WM_SHOW_VIDEO_VIEW = kShowMessageBase + 102;
inline constexpr unsigned WM_SHOW_ANIMATION_VIEW = kShowMessageBase + 103;
inline constexpr unsigned WM_PLAY_VIDEO = kShowMessageBase + 110; // wParam play once, lParam path
inline constexpr unsigned WM_PLAY_ANIMATION = kShowMessageBase + 111; // wParam loop, lParam path
inline constexpr unsigned WM_SHOW_IMAGE = kShowMessageBase + 120;     // lParam ShowImageRequest

// Named manual-reset events; every engine process meets the same ones.
inline constexpr const char* kEffectDoneEventName = "EffectDoneEvent";
inline constexpr const char* kVideoPlayNextEventName = "VideoPlayNextEvent";
inline constexpr const char* kFlashPlayNextEventName = "FlashPlayNextEvent";
inline constexpr const char* kAudioPlayNextEventName = "AudioPlayNextEvent";

// The window's word on the track it took last, for the audio worker: noted
// before "AudioPlayNextEvent" is set at the track's end, taken (and cleared)
// by the worker after its wait.
void noteTrackPlayable(bool playable);
// True when the last track taken could not be played.
bool takeTrackUnplayable();

// When every monitor shows pictures of its own, WM_SHOW_IMAGE's wParam names
// the pane (0 the primary's, whose end of transition sets "EffectDoneEvent").
// For the other panes the window notes the clock time (ms) at which the
// picture finished arriving; the worker takes (and clears) it to time that
// pane's next change.
inline constexpr size_t kMaxNotedPanes = 16;
inline std::atomic<uint64_t> paneArrivals[kMaxNotedPanes];
inline void notePaneArrived(size_t pane, uint64_t atMs) {
    if (pane < kMaxNotedPanes)
        paneArrivals[pane].store(atMs == 0 ? 1 : atMs);
}
// 0 when nothing was noted since the last call.
inline uint64_t takePaneArrived(size_t pane) {
    return pane < kMaxNotedPanes ? paneArrivals[pane].exchange(0) : 0;
}

inline constexpr size_t kRequestCaptionSize = 381;
inline constexpr size_t kRequestLinkSize = 163;

// One decoded still image with the Images settings it is shown with. Built by
// the show worker with new, posted as the lParam of WM_SHOW_IMAGE and deleted
// by the window; the image itself passes on to the view. The worker usually
// sends it already scaled and sharpened to the view's size, so that the
// window's thread only does the cheap part of putting it on screen.
struct ShowImageRequest {
    int32_t eyedrop = 0;     // Background Style "Random Eyedrop"
    uint32_t background = 0; // 0x00BBGGRR; 0 with eyedrop
    int32_t alignment = kAlignmentCenterMiddle;
    int32_t resample = 2; // 0..2
    int32_t palette = kPaletteOptimized;
    int32_t size = 0;    // 0..7
    int32_t sharpen = 0; // 0..7
    int32_t hasEffect = 0;
    TransitionEffect effect{}; // zero without an effect
    std::unique_ptr<Image> image;
    char caption[kRequestCaptionSize] = {}; // " %s ": the caption with a space each side
    // A caption in any script (a folder picture's name), drawn instead of
    // caption when not empty; " %s " as well.
    std::u16string wideCaption;
    char link[kRequestLinkSize] = {};
    // Non-zero when the worker has already resampled and sharpened the image
    // for the view (prepareImage); the window then only places it.
    int32_t prepared = 0;
    // Non-zero for a notice rather than a picture (a folder show with nothing
    // to show): wideCaption is drawn at the bottom middle whatever the
    // caption settings say.
    int32_t notice = 0;
    // A picture that moves during its hold: image is then its first frame
    // (the path's start window at the view's size, which the transition
    // brings on), motionPicture the picture prepared larger than the view,
    // motionPath its path in motionPicture's pixels, motionHoldMs the hold
    // the path spans. Null motionPicture: a still picture.
    std::unique_ptr<Image> motionPicture;
    MotionPath motionPath{};
    uint32_t motionHoldMs = 0;
    // Background Style "Blurred Picture": what fills the bars beside a still
    // picture (prepareBackdrop, the view's size). Null: the eyedrop fills them.
    std::unique_ptr<Image> backdrop;
    // What the picture is, for the keys (E opens its folder): the store's
    // item number (-1 for none), or the full path of a folder picture.
    int32_t item = -1;
    std::u16string filePath;
};

// Copies text into a fixed, zero-terminated field, cutting it to fit.
template <size_t N> void copyField(char (&field)[N], std::string_view text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}
