#pragma once
// The numbers the slide-show window works out for each still image: how a
// transition is paced, and where and in which font its caption goes.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/records/saver_settings.h"
#include "engine/records/transition_effect.h"

enum class TransitionPriority : int32_t { Low = 0, Normal = 1, High = 2 };

struct TransitionPacing {
    int32_t blockSize = 1;      // at least 1
    uint32_t stepDelayMs = 0;   // slept after each frame but the last
    int32_t stepsPerTick = 4;   // frames per timer tick
    uint32_t timerPeriodMs = 0; // 0: the shortest period the system allows
};

// The longest step delay a store or the registry can ask for, in ms.
constexpr int32_t kMaxStepDelayMs = 1000;
// What the frames of one timer tick may sleep together, in ms, unless one
// step delay is longer.
constexpr uint32_t kTickSleepMs = 50;

// The pacing of `effect` at the Images "transitionPriority" setting. In preview
// the block size is a quarter of the stored one and the step delay doubled.
// A priority outside Low..High is paced as Normal. The step delay is cut to
// kMaxStepDelayMs (before the doubling), and a tick does no more frames
// than fit their sleeps into kTickSleepMs (at least one).
TransitionPacing transitionPacing(const TransitionEffect& effect, int32_t priority, bool preview);

// The caption font: height is minus the size in pixels (minus half of it in
// preview), weight 700 when bold else 400, the face name cut to 31
// characters so that it fits a 32-byte face-name field.
struct CaptionFont {
    int32_t height = 0;
    int32_t weight = 400;
    bool italic = false;
    std::array<char, 32> faceName{};
};

CaptionFont captionFont(int32_t size, bool bold, bool italic, std::string_view faceName,
                        bool preview);

// The same from the Captions settings.
CaptionFont captionFont(const CaptionSettings& captions, bool preview);

// The caption as drawn: one space before and after.
std::string captionText(std::string_view caption);

enum class CaptionColumn : int32_t { Left, Middle, Right };
enum class CaptionRow : int32_t { Top, Bottom };

struct CaptionLocation {
    CaptionColumn column;
    CaptionRow row;
};

// The places of locations kCaptionTopLeft..kCaptionBottomRight, in order.
constexpr std::array<CaptionLocation, kCaptionLocationCount> kCaptionLocations = {{
    {CaptionColumn::Left, CaptionRow::Top},
    {CaptionColumn::Middle, CaptionRow::Top},
    {CaptionColumn::Right, CaptionRow::Top},
    {CaptionColumn::Left, CaptionRow::Bottom},
    {CaptionColumn::Middle, CaptionRow::Bottom},
    {CaptionColumn::Right, CaptionRow::Bottom},
}};

struct CaptionRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

struct CaptionPlacement {
    bool draw = false;  // false for kCaptionNone and unknown locations
    CaptionRect shadow; // drawn first, in the shadow colour
    CaptionRect text;   // one pixel up and left, in the font colour
};

// Places a textWidth x textHeight caption in a viewWidth x viewHeight view.
CaptionPlacement placeCaption(int32_t location, int32_t viewWidth, int32_t viewHeight,
                              int32_t textWidth, int32_t textHeight);
