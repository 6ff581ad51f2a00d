#pragma once
// Where a video is drawn in the video view, by the Videos "Size" code (the
// player's display size). The view is the slide-show window's client area:
// the whole screen in Show mode, the preview window in Preview.
//
// With the video's own size w x h and the view W x H, the drawn size is
//   0 "Original"      w x h
//   1 "Half Size"     trunc(w / 2) x trunc(h / 2)
//   2 "Double Size"   2w x 2h
//   4 "Fit to Screen" fitRect(w, h, W, H): the largest size with the video's
//                     aspect ratio inside the view
//   5 "1/16 Screen"   fitRect(w, h, trunc(W / 4), trunc(H / 4)): a box of a
//                     sixteenth of the view's area
//   6 "1/4 Screen"    fitRect(w, h, trunc(W / 2), trunc(H / 2))
//   7 "1/2 Screen"    fitRect(w, h, trunc(W * 0.70711), trunc(H * 0.70711)):
//                     a box of half the view's area, computed as
//                     W * 70711 / 100000 in integers
// and any other code is taken as "Original". The drawn rectangle is centred:
// x = trunc((W - width) / 2), y = trunc((H - height) / 2), rounded toward
// zero, so a video larger than the view starts left of or above it and the
// view clips it on both sides alike. A zero video side gives an empty
// rectangle at the centre.
#include <cstdint>

inline constexpr int32_t kVideoSizeOriginal = 0;
inline constexpr int32_t kVideoSizeHalf = 1;
inline constexpr int32_t kVideoSizeDouble = 2;
inline constexpr int32_t kVideoSizeFit = 4;
inline constexpr int32_t kVideoSizeSixteenth = 5;
inline constexpr int32_t kVideoSizeQuarter = 6;
inline constexpr int32_t kVideoSizeHalfScreen = 7;

struct VideoRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const VideoRect&, const VideoRect&) = default;
};

VideoRect videoRect(int32_t sizeCode, uint32_t videoW, uint32_t videoH, uint32_t viewW,
                    uint32_t viewH);
