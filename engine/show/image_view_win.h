#pragma once
// ImageView: the child of the slide-show window in which still images are
// shown. It keeps two bitmaps of its own size: composeBuffer, where the next
// picture is prepared (background, scaled and filtered image, caption), and
// displayBuffer, which always holds what the screen shows. A transition
// copies the composed picture onto the screen and into displayBuffer frame by
// frame; painting only copies from displayBuffer. Mouse input goes on to the
// parent, which decides whether it ends the show.
#include "engine/records/saver_settings.h"
#include "engine/show/fade_pacing.h"
#include "engine/show/motion_path.h"
#include "engine/show/random_source.h"
#include "engine/show/transition_player.h"
#include "framework/window.h"
#include "imaging/image.h"
#include "imaging/window_sampler.h"

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

// The colours of a logical palette as a colour table; the portable halftone
// table when the palette has no entries.
ColorTable paletteColorTable(HPALETTE palette);

// Sends a mouse message of a child of the show window on to the show window,
// in the show window's coordinates (a view or pane need not start at its
// corner, as on a primary monitor right of another one).
void forwardMouseToParent(HWND child, UINT msg, WPARAM wp, LPARAM lp);

class ImageView : public Window {
public:
    ImageView();
    ~ImageView() override;

    // A hidden child over rect with the given control id; both buffers get
    // rect's size. preview forces the halftone palette on palette displays.
    bool create(HWND parent, const RECT& rect, UINT id, bool preview);

    // Images settings for the next image.
    void setUniformPalette(bool uniform) { uniformPalette_ = uniform; }
    void setSize(int32_t size) { size_ = size; }
    void setSharpen(int32_t sharpen) { sharpen_ = sharpen; }
    void setResample(int32_t resample) { resample_ = resample; }
    void setEyedrop(bool eyedrop) { eyedrop_ = eyedrop; }
    // Ignored on a palette display, whose background stays black.
    void setBackground(COLORREF colour);
    // Background Style "Blurred Picture": the view-sized backdrop drawn
    // behind the next image instead of the background colour or the eyedrop
    // (null: none). Ignored on a palette display.
    void setBackdrop(std::unique_ptr<Image> backdrop) { backdrop_ = std::move(backdrop); }

    // Drops the current image, clears composeBuffer, takes the new image and
    // composes it at the given Alignment. `prepared`: the image was resampled
    // and sharpened for this view already (prepareImage), so only the cheap
    // steps remain here.
    void setImage(std::unique_ptr<Image> image, int32_t alignment, bool prepared = false);
    // Fills composeBuffer with the background colour.
    void clearCompose();
    // Draws the current image into composeBuffer by the settings.
    void composeImage();
    // composeBuffer becomes what the screen shows.
    void presentCompose();
    // Hidden, black, without an image (a video or animation has the screen).
    void reset();

    // The caption over the composed picture (shadow, then the text one pixel
    // up and left). Location 0 draws nothing.
    void drawCaption(const std::string& text, HFONT font, int32_t location, COLORREF colour,
                     COLORREF shadow);
    void drawCaption(const std::u16string& text, HFONT font, int32_t location, COLORREF colour,
                     COLORREF shadow);

    // Builds the frames of a transition at the view's size.
    void beginTransition(int32_t type, int32_t blockSize);
    // The drawing contexts of the frames of one timer tick: while they live,
    // frames are drawn through them rather than through contexts of their own.
    class FrameContexts;
    struct FrameContextsDeleter {
        void operator()(FrameContexts* contexts) const;
    };
    using FrameContextsPtr = std::unique_ptr<FrameContexts, FrameContextsDeleter>;
    FrameContextsPtr openFrames();
    // Plays one frame into displayBuffer and onto the window, without any
    // wait (the caller paces the frames). False when the transition is over.
    bool transitionFrame(FrameContexts* contexts = nullptr);

    // Motion during the hold: the picture prepared larger than the view and
    // its path (the composed picture is the path's start). Nothing moves on
    // a palette display.
    void setMotion(std::unique_ptr<Image> picture, const MotionPath& path, uint32_t holdMs);
    bool hasMotion() const { return motionPicture_ != nullptr; }
    // The hold begins: progress counts from nowMs.
    void startMotion(uint64_t nowMs);
    bool motionRunning() const { return motionRunning_; }
    // Draws the window of the path at the time's share of the hold into
    // displayBuffer, the caption over it, and copies it to the screen. False
    // once the picture holds still (the hold is over, or the governor stopped
    // it): the motion is then over. `drawn` receives the window drawn.
    bool motionFrame(uint64_t nowMs, MotionRect* drawn = nullptr);
    // Called between frames: false when the governor holds the picture still.
    bool motionStillMoving(uint64_t nowMs);
    // The picture stays where it is; the larger picture is dropped.
    void stopMotion();

    // A crossfade from what the screen shows to the next picture. Before the
    // next picture is composed, keepOutgoing keeps the frame on screen and,
    // when the picture moves, its motion, which goes on during the fade (its
    // caption with it). False on a palette display or when the frame cannot
    // be kept: the picture then comes without a fade.
    bool keepOutgoing();
    // Once the next picture is composed (and its motion set): the fade runs
    // from nowMs for lengthMs. A motion of the new picture started with the
    // fade moves during it (its hold grows by the fade). False, and nothing
    // kept, without a kept frame.
    bool beginFade(uint32_t lengthMs, uint64_t nowMs);
    bool fadeRunning() const { return fadeRunning_; }
    // Draws the fade's frame at nowMs (both pictures where their motions are
    // at that time, mixed by the share of the fade done) into displayBuffer
    // and onto the screen. False once the fade is over: the last frame is
    // the new picture alone. `share` receives the share done.
    bool fadeFrame(uint64_t nowMs, double* share = nullptr);
    // Drops the kept frame; the screen keeps what it shows.
    void stopFade();

    // Where captions go, in the view's coordinates (the primary monitor's
    // part of a view across several monitors); empty: the whole view.
    void setCaptionArea(const RECT& area) { captionArea_ = area; }

    HBITMAP composeBuffer() const { return composeBuffer_; }
    HBITMAP displayBuffer() const { return displayBuffer_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    bool paletteDisplay() const { return paletteDisplay_; }
    const Image* image() const { return image_.get(); }
    const TransitionPlayer& transition() const { return transition_; }
    // The palette every drawing uses on a palette display; null elsewhere.
    HPALETTE currentPalette() const;

    // Random alignment and eyedrop draws (default: the C runtime's rand()).
    void setRandomSource(RandomSource* random) { random_ = random; }

protected:
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    // How a caption is drawn: the last drawCaption's text and look.
    struct CaptionLook {
        bool wide = false;
        std::string text;
        std::u16string wideText;
        HFONT font = nullptr;
        int32_t location = 0;
        COLORREF colour = 0;
        COLORREF shadow = 0;
    };
    // The outgoing picture of a fade: its frame and, while it moves, its motion.
    struct Outgoing {
        HBITMAP frame = nullptr; // a DIB section of the view's size
        std::unique_ptr<Image> picture;
        MotionPath path{};
        uint32_t holdMs = 0;
        uint64_t startMs = 0;
        CaptionLook caption;
    };

    // Draws text (narrow or wide) as a caption into the compose buffer.
    template <class Text>
    void drawCaptionAs(const Text& text, HFONT font, int32_t location, COLORREF colour,
                       COLORREF shadow);
    // A memory context on one of the buffers, with the current palette
    // selected and realised on a palette display.
    class BufferDc;

    bool createBuffers();
    // Draws the current caption (drawCaption's last) into dc.
    void paintCaption(HDC dc);
    void paintCaption(HDC dc, const CaptionLook& look);
    // The window of the path at `progress` (a share of the hold) drawn into
    // a 32-bit buffer of the view's size.
    bool drawMotionWindow(const Image& picture, const MotionPath& path, double progress,
                          HBITMAP buffer, MotionRect* drawn = nullptr);
    void fillBuffer(HBITMAP buffer, COLORREF colour);
    void paint();
    void releaseResources();

    bool paletteDisplay_ = false;
    bool preview_ = false;
    HPALETTE halftonePalette_ = nullptr;
    ColorTable halftoneTable_{}; // its colours, for reducing images to it
    HPALETTE optimizedPalette_ = nullptr;
    bool eyedrop_ = false;
    std::unique_ptr<Image> backdrop_;
    TransitionPlayer transition_;
    COLORREF background_ = 0;
    bool uniformPalette_ = false;
    int32_t size_ = 0;
    int32_t resample_ = 2;
    std::unique_ptr<Image> image_;
    int32_t alignment_ = kAlignmentCenterMiddle;
    bool prepared_ = false; // image_ came resampled and sharpened
    int32_t sharpen_ = 0;
    uint32_t height_ = 480;
    uint32_t width_ = 640;
    HBITMAP displayBuffer_ = nullptr;
    HBITMAP composeBuffer_ = nullptr;
    RECT captionArea_{};
    // The caption of the current picture, drawn over each frame of a motion.
    CaptionLook caption_;
    std::unique_ptr<Image> motionPicture_;
    MotionPath motionPath_{};
    uint32_t motionHoldMs_ = 0;
    uint64_t motionStartMs_ = 0;
    bool motionRunning_ = false;
    MotionGovernor governor_;
    WindowSampler sampler_;
    Outgoing outgoing_;
    FadeClock fadeClock_;
    bool fadeRunning_ = false;
    CrtRandom crtRandom_;
    RandomSource* random_ = &crtRandom_;
};
