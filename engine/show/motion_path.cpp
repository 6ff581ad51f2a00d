#include "engine/show/motion_path.h"

#include <algorithm>
#include <cmath>

namespace {

// How far a picture may travel and zoom in one second, so that a short hold
// moves no faster than a long one: the travel as a share of the view's long
// side, the zoom as its natural log.
struct Pace {
    double coverage;
    double travelPerSecond;
    double zoomPerSecond;
};

constexpr Pace kGentle{kGentleCoverage, 0.025, 0.018};
constexpr Pace kLively{kLivelyCoverage, 0.06, 0.045};

// A picture counts as longer than the view when its shape differs by more than
// this ratio; closer shapes zoom with a small drift instead of travelling.
constexpr double kTravelShapeRatio = 1.08;

double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// The place of a window of `size` along an axis of `extent`, as a share of the
// room beside it (0 at the start of the axis, 1 at its end).
double shareOf(double at, double size, double extent) {
    const double room = extent - size;
    return room > 0 ? clamp01(at / room) : 0.5;
}

} // namespace

bool planMotion(const MotionShape& shape, MotionStyle style, uint32_t index, double variation,
                MotionPath& path) {
    if (style != MotionStyle::Gentle && style != MotionStyle::Lively)
        return false;
    const double pw = shape.pictureWidth, ph = shape.pictureHeight;
    if (!(pw >= 1 && ph >= 1 && shape.viewWidth >= 1 && shape.viewHeight >= 1))
        return false;
    const Pace& pace = style == MotionStyle::Gentle ? kGentle : kLively;
    const double hold = std::max(shape.holdSeconds, 0.0);
    variation = clamp01(variation);

    // The largest window of the view's shape that fits in the picture.
    const double viewAspect = shape.viewWidth / shape.viewHeight;
    const double pictureAspect = pw / ph;
    double fullWidth = pw, fullHeight = pw / viewAspect;
    if (fullHeight > ph) {
        fullHeight = ph;
        fullWidth = ph * viewAspect;
    }

    // Zoom: the window shrinks to at most 1 / sqrt(coverage) of the full one,
    // no faster than the pace allows; a travelling picture zooms half as far so
    // that the travel leads.
    const bool wide = pictureAspect > viewAspect * kTravelShapeRatio;
    const bool tall = pictureAspect * kTravelShapeRatio < viewAspect;
    double zoomLog = std::min(-0.5 * std::log(pace.coverage), pace.zoomPerSecond * hold);
    if (wide || tall)
        zoomLog *= 0.5;
    const double near = 1.0, far = std::exp(zoomLog);
    const bool zoomIn = index % 2 == 0;
    const double startZoom = zoomIn ? near : far, endZoom = zoomIn ? far : near;

    // Travel, in view pixels, turned into a share of the room along the axis.
    const double viewLong = std::max(shape.viewWidth, shape.viewHeight);
    const double travelView = pace.travelPerSecond * viewLong * hold;
    const double scale = shape.viewWidth / fullWidth; // view pixels per picture pixel
    const bool forward = variation < 0.5;
    double fromX = 0.5, toX = 0.5, fromY = 0.5, toY = 0.5;
    auto travel = [&](double extent, double window, double& from, double& to) {
        const double room = (extent - window) * scale;
        const double span = room > 0 ? std::min(1.0, travelView / room) : 0.0;
        // Where the span begins among the places it may: spread by variation.
        const double offset = (1.0 - span) * std::fmod(variation * 2.0, 1.0);
        from = forward ? offset : offset + span;
        to = forward ? offset + span : offset;
    };
    if (wide) {
        travel(pw, fullWidth / std::max(startZoom, endZoom), fromX, toX);
    } else if (tall) {
        travel(ph, fullHeight / std::max(startZoom, endZoom), fromY, toY);
    } else {
        // Of the view's shape: drift from the middle towards a corner region
        // while the zoom opens room, along the picture's own long axis first.
        const double drift = 0.25 + 0.5 * std::fmod(variation * 2.0, 1.0);
        if (pictureAspect >= 1) {
            toX = drift;
            toY = 0.5 + (drift - 0.5) * 0.5;
        } else {
            toY = drift;
            toX = 0.5 + (drift - 0.5) * 0.5;
        }
        if (!zoomIn) {
            std::swap(fromX, toX);
            std::swap(fromY, toY);
        }
    }

    auto windowAt = [&](double zoom, double shareX, double shareY) {
        MotionRect r;
        r.width = fullWidth / zoom;
        r.height = fullHeight / zoom;
        r.x = (pw - r.width) * shareX;
        r.y = (ph - r.height) * shareY;
        return r;
    };
    path.start = windowAt(startZoom, fromX, fromY);
    path.end = windowAt(endZoom, toX, toY);
    return true;
}

MotionRect motionWindowAt(const MotionPath& path, double pictureWidth, double pictureHeight,
                          double progress) {
    const double t = clamp01(progress);
    const MotionRect& a = path.start;
    const MotionRect& b = path.end;
    MotionRect r;
    if (a.width <= 0 || b.width <= 0 || a.height <= 0 || b.height <= 0)
        return a;
    r.width = a.width * std::pow(b.width / a.width, t);
    r.height = a.height * std::pow(b.height / a.height, t);
    const double sx =
        shareOf(a.x, a.width, pictureWidth) +
        (shareOf(b.x, b.width, pictureWidth) - shareOf(a.x, a.width, pictureWidth)) * t;
    const double sy =
        shareOf(a.y, a.height, pictureHeight) +
        (shareOf(b.y, b.height, pictureHeight) - shareOf(a.y, a.height, pictureHeight)) * t;
    r.x = std::max(0.0, pictureWidth - r.width) * sx;
    r.y = std::max(0.0, pictureHeight - r.height) * sy;
    return r;
}

void MotionGovernor::start(uint64_t nowMs) {
    startMs_ = nowMs;
    count_ = 0;
    next_ = 0;
    moving_ = true;
}

bool MotionGovernor::stillMoving(uint64_t nowMs) {
    if (!moving_ || nowMs < startMs_ + 1000)
        return moving_;
    // recent_[next_] is the oldest of the last kMotionMinFps frames once the
    // ring is full; it must lie within the last second.
    if (count_ < kMotionMinFps || nowMs - recent_[next_] > 1000)
        moving_ = false;
    return moving_;
}

bool MotionGovernor::frameDrawn(uint64_t nowMs) {
    if (!moving_)
        return false;
    recent_[next_] = nowMs;
    next_ = (next_ + 1) % kMotionMinFps;
    count_ = std::min(count_ + 1, static_cast<int>(kMotionMinFps));
    return stillMoving(nowMs);
}
