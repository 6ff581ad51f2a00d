#include "engine/show/show_timing.h"

#include <algorithm>
#include <cstring>

TransitionPacing transitionPacing(const TransitionEffect& effect, int32_t priority, bool preview) {
    TransitionPacing pacing;
    const int32_t block = preview ? effect.blockSize / 4 : effect.blockSize;
    pacing.blockSize = std::max(block, 1);
    // A negative delay would become a sleep of weeks, a huge one a sleep of
    // days on the window's thread: stores are made with at most a second.
    const int64_t delay = std::clamp(effect.stepDelay, 0, kMaxStepDelayMs);
    pacing.stepDelayMs = static_cast<uint32_t>(preview ? delay * 2 : delay);
    switch (static_cast<TransitionPriority>(priority)) {
    case TransitionPriority::Low:
        pacing.stepsPerTick = effect.blockSize == 2 ? 2 : 1;
        pacing.timerPeriodMs = 20;
        break;
    case TransitionPriority::High:
        pacing.stepsPerTick = 16;
        pacing.timerPeriodMs = 0;
        break;
    default:
        pacing.stepsPerTick = 4;
        pacing.timerPeriodMs = 0;
        break;
    }
    // The frames of one tick and the sleeps after them run without a look at
    // the input: together they sleep no longer than kTickSleepMs, or one step
    // delay when that is longer, so a key is seen between the ticks.
    if (pacing.stepDelayMs > 0) {
        const auto fit =
            static_cast<int32_t>(std::max<uint32_t>(kTickSleepMs / pacing.stepDelayMs, 1));
        pacing.stepsPerTick = std::min(pacing.stepsPerTick, fit);
    }
    return pacing;
}

CaptionFont captionFont(int32_t size, bool bold, bool italic, std::string_view faceName,
                        bool preview) {
    CaptionFont font;
    font.height = -(preview ? size / 2 : size);
    font.weight = bold ? 700 : 400;
    font.italic = italic;
    // The stored name is a zero-terminated field; only its text counts.
    faceName = faceName.substr(0, faceName.find('\0'));
    const size_t n = std::min(faceName.size(), font.faceName.size() - 1);
    std::memcpy(font.faceName.data(), faceName.data(), n);
    return font;
}

CaptionFont captionFont(const CaptionSettings& captions, bool preview) {
    return captionFont(captions.size, captions.bold != 0, captions.italic != 0,
                       std::string_view(captions.faceName, sizeof captions.faceName), preview);
}

std::string captionText(std::string_view caption) {
    std::string text;
    text.reserve(caption.size() + 2);
    text += ' ';
    text += caption;
    text += ' ';
    return text;
}

CaptionPlacement placeCaption(int32_t location, int32_t viewWidth, int32_t viewHeight,
                              int32_t textWidth, int32_t textHeight) {
    CaptionPlacement placement;
    if (location < kCaptionTopLeft || location > kCaptionBottomRight) {
        return placement;
    }
    const CaptionLocation where =
        kCaptionLocations[static_cast<size_t>(location - kCaptionTopLeft)];
    int32_t x = 4;
    if (where.column == CaptionColumn::Middle) {
        x = (viewWidth - textWidth) / 2 + 1;
    } else if (where.column == CaptionColumn::Right) {
        x = viewWidth - textWidth - 4;
    }
    const int32_t y = where.row == CaptionRow::Top ? 1 : viewHeight - textHeight;
    placement.draw = true;
    placement.shadow = {x, y, x + textWidth, y + textHeight};
    placement.text = {x - 1, y - 1, x + textWidth - 1, y + textHeight - 1};
    return placement;
}
