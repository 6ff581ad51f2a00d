/*
 * Builds the caption font from captionFont()'s description and draws narrow or UTF-16 caption text
 * through one template. The template measures the text, asks placeCaption() where the text and its
 * shadow go, then draws the shadow before the text so the text lies on top.
 */
#include "engine/show/caption_win.h"

#include "engine/show/show_timing.h"

#include <cstring>

HFONT createCaptionFont(const CaptionSettings& captions, bool preview) {
    const CaptionFont spec = captionFont(captions, preview);
    // Zero-initialised, so every field not set below stays zero.
    LOGFONTA font{};
    font.lfHeight = spec.height;
    font.lfWeight = spec.weight;
    font.lfItalic = spec.italic ? TRUE : FALSE;
    static_assert(sizeof font.lfFaceName == sizeof spec.faceName);
    // The assert guarantees the two arrays are the same size, so the whole face-name array is
    // copied as it is.
    std::memcpy(font.lfFaceName, spec.faceName.data(), sizeof font.lfFaceName);
    return ::CreateFontIndirectA(&font);
}

namespace {

int drawText(HDC dc, const std::string& text, RECT* r, UINT flags) {
    return ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), r, flags);
}

int drawText(HDC dc, const std::u16string& text, RECT* r, UINT flags) {
    // wchar_t is two bytes on Windows, so the UTF-16 units pass to DrawTextW unchanged.
    return ::DrawTextW(dc, reinterpret_cast<const wchar_t*>(text.c_str()),
                       static_cast<int>(text.size()), r, flags);
}

template <class Text>
void drawCaptionWith(HDC dc, int32_t viewWidth, int32_t viewHeight, const Text& text, HFONT font,
                     int32_t location, COLORREF colour, COLORREF shadow) {
    if (location < kCaptionTopLeft || location > kCaptionBottomRight || dc == nullptr)
        return;
    // With a null font, the text is drawn in whatever font the DC already holds, and no font is
    // restored afterwards.
    HGDIOBJ oldFont = font != nullptr ? ::SelectObject(dc, font) : nullptr;
    constexpr UINT kFlags = DT_NOPREFIX;
    RECT bounds{0, 0, 0, 0};
    // DT_CALCRECT only measures. Starting from a zero rectangle, right and bottom become the
    // text's width and height, and nothing is drawn.
    drawText(dc, text, &bounds, kFlags | DT_CALCRECT);
    const CaptionPlacement at = placeCaption(
        location, viewWidth, viewHeight, bounds.right - bounds.left, bounds.bottom - bounds.top);
    // placeCaption can refuse. Then nothing is drawn, but the font is still restored.
    if (at.draw) {
        const int oldMode = ::SetBkMode(dc, TRANSPARENT);
        const COLORREF oldColour = ::SetTextColor(dc, shadow);
        RECT r{at.shadow.left, at.shadow.top, at.shadow.right, at.shadow.bottom};
        drawText(dc, text, &r, kFlags);
        ::SetTextColor(dc, colour);
        r = RECT{at.text.left, at.text.top, at.text.right, at.text.bottom};
        drawText(dc, text, &r, kFlags);
        ::SetTextColor(dc, oldColour);
        ::SetBkMode(dc, oldMode);
    }
    if (oldFont != nullptr)
        ::SelectObject(dc, oldFont);
}

} // namespace

void drawCaptionText(HDC dc, int32_t viewWidth, int32_t viewHeight, const std::string& text,
                     HFONT font, int32_t location, COLORREF colour, COLORREF shadow) {
    drawCaptionWith(dc, viewWidth, viewHeight, text, font, location, colour, shadow);
}

void drawCaptionText(HDC dc, int32_t viewWidth, int32_t viewHeight, const std::u16string& text,
                     HFONT font, int32_t location, COLORREF colour, COLORREF shadow) {
    drawCaptionWith(dc, viewWidth, viewHeight, text, font, location, colour, shadow);
}
