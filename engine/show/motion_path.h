#pragma once
// The slow movement of a picture during its hold ("Motion"): the part of the
// picture the view shows, its window, travels from a start to an end rectangle
// in the picture's pixels. The window always has the view's shape and lies
// wholly inside the picture, so the view never shows background. Its size
// changes on a log scale (the eye sees a steady zoom) and its place moves at a
// steady pace; both are functions of the elapsed share of the hold, never of
// the number of frames drawn, so a slow frame never makes the picture jump.
#include "engine/records/saver_settings.h"

#include <cstdint>

// MotionStyle, the Options value, is named beside the settings record; None
// keeps the still picture fitted to the view.

struct MotionRect {
    double x = 0, y = 0, width = 0, height = 0;
};

struct MotionPath {
    MotionRect start, end; // in picture pixels
};

struct MotionShape {
    double pictureWidth = 0, pictureHeight = 0; // upright, in pixels
    double viewWidth = 0, viewHeight = 0;       // in pixels
    double holdSeconds = 0;                     // how long the picture stays
};

// The smallest share of the picture's largest view-shaped window that stays on
// screen: in Gentle a picture of the view's own shape always shows at least
// three quarters of itself.
inline constexpr double kGentleCoverage = 0.75;
inline constexpr double kLivelyCoverage = 0.5;

// Plans the path of the show's index-th moving picture: even indices zoom in,
// odd ones out; a picture longer than the view (a panorama on a wide screen, a
// portrait on any landscape screen) fills the view across and travels along its
// long axis. `variation` in [0, 1) picks the direction and the part of the
// picture the path visits. Returns false for None and for empty shapes.
bool planMotion(const MotionShape& shape, MotionStyle style, uint32_t index, double variation,
                MotionPath& path);

// The window at `progress` (0 at the start of the hold, 1 at its end; clamped).
// The size is interpolated on a log scale and the place as a share of the room
// left beside the window, so every window of the path lies inside the picture.
MotionRect motionWindowAt(const MotionPath& path, double pictureWidth, double pictureHeight,
                          double progress);

// Watches the frames of a motion. When fewer than kMotionMinFps frames were drawn
// in the last second (after the first second), the picture holds still where it
// is for the rest of its hold: a still picture reads better than a stutter.
class MotionGovernor {
public:
    static constexpr int kMotionMinFps = 15;

    void start(uint64_t nowMs);
    // Called after each drawn frame; returns whether the picture still moves.
    bool frameDrawn(uint64_t nowMs);
    // Called from the timer between frames: a long stall also stops the motion.
    bool stillMoving(uint64_t nowMs);
    bool moving() const { return moving_; }

private:
    uint64_t startMs_ = 0;
    uint64_t recent_[kMotionMinFps] = {}; // the last frames' times, a ring
    int count_ = 0;
    int next_ = 0;
    bool moving_ = false;
};
