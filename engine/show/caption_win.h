#pragma once
// Captions of still images: one font per show, and the caption drawn into a
// picture twice, first in the shadow colour, then in the font colour one pixel
// up and to the left. Ampersands are drawn as they are.
#include "engine/records/saver_settings.h"

#include <windows.h>

#include <cstdint>
#include <string>

// The caption font from the Captions settings (half the size in preview).
// The caller deletes it; null when the system cannot make it.
HFONT createCaptionFont(const CaptionSettings& captions, bool preview);

// Draws text at Captions location 1..6 into dc, whose drawing surface is
// viewWidth x viewHeight; location 0 (or unknown) draws nothing. The font is
// selected for the drawing and deselected afterwards.
void drawCaptionText(HDC dc, int32_t viewWidth, int32_t viewHeight, const std::string& text,
                     HFONT font, int32_t location, COLORREF colour, COLORREF shadow);
// The same with wide-character text output, for captions in any script.
void drawCaptionText(HDC dc, int32_t viewWidth, int32_t viewHeight, const std::u16string& text,
                     HFONT font, int32_t location, COLORREF colour, COLORREF shadow);
