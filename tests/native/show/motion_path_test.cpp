#include "engine/show/motion_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct ShapeCase {
    const char* name;
    double pictureWidth, pictureHeight, viewWidth, viewHeight;
    enum Travel { Zoom, Across, Down } travel;
};

const ShapeCase kShapes[] = {
    {"4:3 photo on a wide screen", 4000, 3000, 1920, 1080, ShapeCase::Down},
    {"picture of the view's shape", 1920, 1080, 1920, 1080, ShapeCase::Zoom},
    {"panorama on a wide screen", 8000, 2000, 1920, 1080, ShapeCase::Across},
    {"portrait on a wide screen", 3000, 4000, 1920, 1080, ShapeCase::Down},
    {"very tall strip on a 4K screen", 600, 5000, 3840, 2160, ShapeCase::Down},
    {"square on a portrait monitor", 1000, 1000, 1080, 1920, ShapeCase::Across},
    {"small picture, larger view", 320, 200, 1920, 1200, ShapeCase::Zoom},
    {"3:2 photo on a 4:3 screen", 6000, 4000, 1024, 768, ShapeCase::Across},
};

const double kVariations[] = {0.0, 0.37, 0.74, 0.999};

// Samples the window at 30 frames a second over the hold.
std::vector<MotionRect> sample(const MotionPath& path, const ShapeCase& c, double hold) {
    std::vector<MotionRect> out;
    const int frames = static_cast<int>(hold * 30);
    for (int f = 0; f <= frames; ++f)
        out.push_back(
            motionWindowAt(path, c.pictureWidth, c.pictureHeight, static_cast<double>(f) / frames));
    return out;
}

// Every window of every path: inside the picture (no background in the view),
// of the view's shape, covering at least the style's share of the largest such
// window, travelling along the picture's long axis, zooming in and out in turn.
TEST(MotionPath, WindowsStayInsideAndCoverForEveryShape) {
    for (const MotionStyle style : {MotionStyle::Gentle, MotionStyle::Lively}) {
        const double coverage = style == MotionStyle::Gentle ? kGentleCoverage : kLivelyCoverage;
        for (const ShapeCase& c : kShapes) {
            const double viewAspect = c.viewWidth / c.viewHeight;
            const double fullArea = std::min(c.pictureWidth, c.pictureHeight * viewAspect) *
                                    std::min(c.pictureHeight, c.pictureWidth / viewAspect);
            for (uint32_t index : {0u, 1u}) {
                for (double variation : kVariations) {
                    SCOPED_TRACE(testing::Message()
                                 << c.name << ", style " << static_cast<int>(style) << ", index "
                                 << index << ", variation " << variation);
                    MotionPath path;
                    ASSERT_TRUE(planMotion(
                        {c.pictureWidth, c.pictureHeight, c.viewWidth, c.viewHeight, 30.0}, style,
                        index, variation, path));
                    const auto windows = sample(path, c, 30.0);
                    double minX = 1e18, maxX = -1e18, minY = 1e18, maxY = -1e18;
                    for (const MotionRect& w : windows) {
                        ASSERT_GE(w.x, -1e-9);
                        ASSERT_GE(w.y, -1e-9);
                        ASSERT_LE(w.x + w.width, c.pictureWidth + 1e-9);
                        ASSERT_LE(w.y + w.height, c.pictureHeight + 1e-9);
                        ASSERT_NEAR(w.width / w.height, viewAspect, 1e-9 * viewAspect);
                        ASSERT_GE(w.width * w.height, coverage * fullArea * (1 - 1e-9));
                        const double cx = w.x + w.width / 2, cy = w.y + w.height / 2;
                        minX = std::min(minX, cx), maxX = std::max(maxX, cx);
                        minY = std::min(minY, cy), maxY = std::max(maxY, cy);
                    }
                    // Even pictures zoom in, odd ones out.
                    if (index == 0) {
                        EXPECT_LT(windows.back().width, windows.front().width);
                    } else {
                        EXPECT_GT(windows.back().width, windows.front().width);
                    }
                    const double travelX = (maxX - minX) / c.pictureWidth;
                    const double travelY = (maxY - minY) / c.pictureHeight;
                    if (c.travel == ShapeCase::Across) {
                        EXPECT_GT(travelX, 4 * travelY);
                    } else if (c.travel == ShapeCase::Down) {
                        EXPECT_GT(travelY, 4 * travelX);
                    }
                }
            }
        }
    }
}

// The size follows a log scale (the halfway window is the geometric mean) and
// what the view draws moves steadily: the picture's drawn rectangle changes its
// velocity by less than 0.05 pixels a frame, a frame, at 30 frames a second.
TEST(MotionPath, ZoomIsLogarithmicAndTheDrawnPictureMovesSteadily) {
    for (const MotionStyle style : {MotionStyle::Gentle, MotionStyle::Lively}) {
        for (const ShapeCase& c : kShapes) {
            for (double hold : {4.0, 10.0, 60.0}) {
                SCOPED_TRACE(testing::Message() << c.name << ", hold " << hold << " s, style "
                                                << static_cast<int>(style));
                MotionPath path;
                ASSERT_TRUE(
                    planMotion({c.pictureWidth, c.pictureHeight, c.viewWidth, c.viewHeight, hold},
                               style, 0, 0.3, path));
                const MotionRect mid = motionWindowAt(path, c.pictureWidth, c.pictureHeight, 0.5);
                EXPECT_NEAR(mid.width, std::sqrt(path.start.width * path.end.width),
                            1e-6 * mid.width);
                // The picture's rectangle in view pixels: left, top, right, bottom.
                std::vector<std::vector<double>> drawn;
                for (const MotionRect& w : sample(path, c, hold)) {
                    const double scale = c.viewWidth / w.width;
                    drawn.push_back({-w.x * scale, -w.y * scale, (c.pictureWidth - w.x) * scale,
                                     (c.pictureHeight - w.y) * scale});
                }
                double jitter = 0;
                for (size_t f = 2; f < drawn.size(); ++f)
                    for (size_t k = 0; k < 4; ++k)
                        jitter = std::max(
                            jitter, std::abs(drawn[f][k] - 2 * drawn[f - 1][k] + drawn[f - 2][k]));
                EXPECT_LT(jitter, 0.05);
            }
        }
    }
}

TEST(MotionPath, NoneAndEmptyShapesHaveNoPath) {
    MotionPath path;
    EXPECT_FALSE(planMotion({4000, 3000, 1920, 1080, 10}, MotionStyle::None, 0, 0, path));
    EXPECT_FALSE(planMotion({0, 3000, 1920, 1080, 10}, MotionStyle::Gentle, 0, 0, path));
    EXPECT_FALSE(planMotion({4000, 3000, 1920, 0, 10}, MotionStyle::Gentle, 0, 0, path));
    EXPECT_FALSE(planMotion({4000, 3000, 1920, 1080, 10}, static_cast<MotionStyle>(7), 0, 0, path));
    // A zero hold still gives a path, which stands still.
    ASSERT_TRUE(planMotion({4000, 3000, 1920, 1080, 0}, MotionStyle::Gentle, 0, 0, path));
    EXPECT_DOUBLE_EQ(path.start.width, path.end.width);
}

// The governor stops the motion once fewer than 15 frames came in a second,
// and never in the first second; a steady 20 frames a second keeps it moving.
TEST(MotionGovernor, HoldsStillWhenTheFrameRateFallsBelowFifteen) {
    struct Case {
        const char* name;
        int intervalMs;   // between frames
        int frames;       // drawn
        bool movingAfter; // at the end
    } cases[] = {
        {"smooth 60 fps for 3 s", 16, 180, true},
        {"20 fps for 3 s", 50, 60, true},
        {"14 fps for 3 s", 72, 42, false},
        {"10 fps, but only the first second", 100, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MotionGovernor g;
        g.start(1000);
        uint64_t now = 1000;
        for (int f = 0; f < c.frames; ++f) {
            now += c.intervalMs;
            g.frameDrawn(now);
        }
        EXPECT_EQ(g.moving(), c.movingAfter);
    }
    // A stall between frames: no frame for 1.2 s after a smooth start.
    MotionGovernor g;
    g.start(0);
    uint64_t now = 0;
    for (int f = 0; f < 90; ++f)
        g.frameDrawn(now += 16);
    EXPECT_TRUE(g.stillMoving(now + 500));
    EXPECT_FALSE(g.stillMoving(now + 1200));
    EXPECT_FALSE(g.frameDrawn(now + 1216)); // once still, it stays still
}

} // namespace
