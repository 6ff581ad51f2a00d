#pragma once
// Helpers for tests that drive the show's windows inside the test process.
#include "engine/settings/saver_settings.h"
#include "engine/show/show_messages.h"
#include "engine/store/catalogue_records.h"
#include "imaging/image.h"
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace showtest {

constexpr DWORD kGuardMs = 20000; // against hangs only

// Pixels as 0x00RRGGBB, row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

Pixels readBitmap(HBITMAP bitmap);
Pixels readScreen(const RECT& rect);

// A 24-bit image whose pixel (x, y) has colour(x, y) as 0x00RRGGBB.
std::unique_ptr<Image> makeImage(uint32_t width, uint32_t height,
                                 const std::function<uint32_t(uint32_t, uint32_t)>& colour);
std::unique_ptr<Image> solidImage(uint32_t width, uint32_t height, uint32_t rgb);

// Settings for a show: high priority, no caption, "Normal" mouse sensitivity.
SaverSettings testSettings();
// Content holding still images only.
ContentInfo imageContent();

// A request for image with the given Size/Alignment, nearest resampling.
std::unique_ptr<ShowImageRequest> imageRequest(std::unique_ptr<Image> image, int32_t size,
                                               int32_t alignment);

using harness::pumpPending;
using harness::pumpUntil;
// Whether a WM_CLOSE for window is queued; removes it.
bool takeClose(HWND window);

// 0x00BBGGRR colour as the 0x00RRGGBB pixel value.
constexpr uint32_t pixelOf(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

} // namespace showtest
