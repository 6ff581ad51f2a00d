/*
 * A Win32 child window that shows the show's still pictures. It keeps two top-down 32-bit DIB
 * sections of the view's size. composeBuffer receives the next picture (composed by image_compose,
 * or copied straight in) and its caption; displayBuffer holds what the screen shows, and WM_PAINT
 * copies from it. presentCompose, transitionFrame and fadeFrame carry the compose buffer into the
 * display buffer: whole, tile by tile, or blended with a frame kept by keepOutgoing. motionFrame
 * instead draws a moving window of a picture straight into the display buffer. On a display of 8
 * bits or fewer a halftone or optimized palette is selected into every context, and motion and
 * fades are refused there.
 */
#include "engine/show/image_view_win.h"

#include "engine/show/caption_win.h"
#include "engine/show/image_compose.h"
#include "imaging/frame_blend.h"
#include "imaging/image_win.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace {

// Selects and realises a palette (when there is one) for the object's life.
class PaletteScope {
public:
    // The old palette is remembered only when one was selected, so the destructor restores nothing
    // when the context or the palette was null.
    PaletteScope(HDC dc, HPALETTE palette) : dc_(dc) {
        if (dc_ != nullptr && palette != nullptr) {
            old_ = ::SelectPalette(dc_, palette, FALSE);
            ::RealizePalette(dc_);
        }
    }
    ~PaletteScope() {
        if (old_ != nullptr)
            ::SelectPalette(dc_, old_, FALSE);
    }
    PaletteScope(const PaletteScope&) = delete;
    PaletteScope& operator=(const PaletteScope&) = delete;

private:
    HDC dc_;
    HPALETTE old_ = nullptr;
};

// The view's own device context, with the palette selected.
class ViewDc {
public:
    // dc_ is declared before palette_, so the palette is selected into the context just obtained.
    ViewDc(HWND window, HPALETTE palette)
        : window_(window), dc_(::GetDC(window)), palette_(dc_, palette) {}
    ~ViewDc() {
        if (dc_ != nullptr)
            ::ReleaseDC(window_, dc_);
    }
    ViewDc(const ViewDc&) = delete;
    ViewDc& operator=(const ViewDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
    PaletteScope palette_;
};

} // namespace

// A memory context with one buffer and the palette selected. Everything is
// put back on destruction.
class ImageView::BufferDc {
public:
    // Members initialise in declaration order. The memory context is created first, the buffer is
    // selected into it only if that succeeded, and the palette comes last. A null reference makes
    // the context compatible with the screen.
    BufferDc(HDC reference, HBITMAP buffer, HPALETTE palette)
        : dc_(::CreateCompatibleDC(reference)),
          oldBitmap_(dc_ != nullptr ? ::SelectObject(dc_, buffer) : nullptr),
          palette_(dc_, palette) {}
    // Selecting the original bitmap back frees the buffer from this context. A bitmap can be
    // selected into only one memory context at a time, so it can then be selected elsewhere or
    // deleted.
    ~BufferDc() {
        if (dc_ == nullptr)
            return;
        ::SelectObject(dc_, oldBitmap_);
        ::DeleteDC(dc_);
    }
    BufferDc(const BufferDc&) = delete;
    BufferDc& operator=(const BufferDc&) = delete;

    HDC get() const { return dc_; }
    explicit operator bool() const { return dc_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ oldBitmap_;
    PaletteScope palette_;
};

namespace {

// A top-down 32-bit DIB section of width x height.
HBITMAP createBuffer(HDC reference, uint32_t width, uint32_t height) {
    // A negative height makes the DIB top-down, so row 0 is the top row. With BI_RGB at 32 bits
    // each pixel takes four bytes. The returned pointer is not kept here; dibBits reads it back
    // from the section. The result is null when creation fails.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(width);
    info.bmiHeader.biHeight = -static_cast<LONG>(height);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return ::CreateDIBSection(reference, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The pixels of a 32-bit DIB section of at least width x height.
struct DibBits {
    uint8_t* bits = nullptr;
    size_t stride = 0;
};

bool dibBits(HBITMAP buffer, uint32_t width, uint32_t height, DibBits& out) {
    DIBSECTION section{};
    // Only a DIB section makes GetObject fill a whole DIBSECTION. The buffer must also be 32-bit
    // and at least the requested size, or the caller touches no pixels.
    if (buffer == nullptr || ::GetObjectA(buffer, sizeof section, &section) != sizeof section ||
        section.dsBm.bmBits == nullptr || section.dsBm.bmBitsPixel != 32 ||
        section.dsBm.bmWidth < static_cast<LONG>(width) ||
        section.dsBm.bmHeight < static_cast<LONG>(height))
        return false;
    out.bits = static_cast<uint8_t*>(section.dsBm.bmBits);
    // Callers step rows by this stride rather than by width * 4.
    out.stride = static_cast<size_t>(section.dsBm.bmWidthBytes);
    return true;
}

} // namespace

ColorTable paletteColorTable(HPALETTE palette) {
    PALETTEENTRY entries[256] = {};
    // GetPaletteEntries returns how many entries it read. Zero, from a failure or a null palette,
    // falls back to the built-in halftone table. Entries past n stay zero.
    const UINT n = palette != nullptr ? ::GetPaletteEntries(palette, 0, 256, entries) : 0;
    if (n == 0)
        return halftoneColorTable();
    ColorTable table{};
    for (UINT i = 0; i < n && i < 256; ++i)
        table[i] = RgbQuad{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    return table;
}

ImageView::ImageView() = default;

// releaseResources also runs on WM_DESTROY. It nulls every handle it frees, so running it a second
// time here deletes nothing.
ImageView::~ImageView() {
    destroy();
    releaseResources();
}

// The size is stored before Window::create, because WM_CREATE arrives during creation and
// createBuffers builds both buffers at this size.
bool ImageView::create(HWND parent, const RECT& rect, UINT id, bool preview) {
    preview_ = preview;
    width_ = static_cast<uint32_t>(rect.right - rect.left);
    height_ = static_cast<uint32_t>(rect.bottom - rect.top);
    CreateParams params;
    params.className = registerClass();
    params.title = "SlideShowWnd";
    params.style = WS_CHILD;
    params.place(parent, rect, id);
    return Window::create(params);
}

void ImageView::releaseResources() {
    // The moving pictures and the outgoing frame are dropped before the buffers. Each handle is
    // nulled after deletion, so later calls are harmless.
    stopMotion();
    stopFade();
    transition_.clear();
    image_.reset();
    backdrop_.reset();
    for (HBITMAP* buffer : {&displayBuffer_, &composeBuffer_}) {
        if (*buffer != nullptr)
            ::DeleteObject(*buffer);
        *buffer = nullptr;
    }
    for (HPALETTE* palette : {&halftonePalette_, &optimizedPalette_}) {
        if (*palette != nullptr)
            ::DeleteObject(*palette);
        *palette = nullptr;
    }
}

// Null on a true-colour display, where PaletteScope does nothing. The optimized palette is used
// only under "Optimized", outside preview, and once one has been built; otherwise the halftone
// palette is used.
HPALETTE ImageView::currentPalette() const {
    if (!paletteDisplay_)
        return nullptr;
    return (uniformPalette_ || preview_ || optimizedPalette_ == nullptr) ? halftonePalette_
                                                                         : optimizedPalette_;
}

bool ImageView::createBuffers() {
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr)
        return false;
    // Bits per pixel times planes; for example 8 x 1 = 8 counts as a palette display.
    paletteDisplay_ = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES) <= 8;
    if (paletteDisplay_) {
        // The table is read back from the created palette, so composing maps to exactly the
        // entries the screen holds. If creation fails, paletteColorTable falls back to the
        // built-in table.
        halftonePalette_ = ::CreateHalftonePalette(screen);
        halftoneTable_ = paletteColorTable(halftonePalette_);
    }
    displayBuffer_ = createBuffer(screen, width_, height_);
    composeBuffer_ = createBuffer(screen, width_, height_);
    ::ReleaseDC(nullptr, screen);
    if (displayBuffer_ == nullptr || composeBuffer_ == nullptr)
        return false;
    // Both buffers start in the background colour, so a paint before any image shows that colour.
    fillBuffer(displayBuffer_, background_);
    fillBuffer(composeBuffer_, background_);
    return true;
}

void ImageView::fillBuffer(HBITMAP buffer, COLORREF colour) {
    // The palette is selected so that, on a palette display, the brush colour is matched against
    // it.
    BufferDc dc(nullptr, buffer, currentPalette());
    if (!dc)
        return;
    RECT all{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    HBRUSH brush = ::CreateSolidBrush(colour);
    ::FillRect(dc.get(), &all, brush);
    ::DeleteObject(brush);
}

// On a palette display the background is never changed here; it stays black after reset, as
// composeImage ignores it there.
void ImageView::setBackground(COLORREF colour) {
    if (!paletteDisplay_)
        background_ = colour;
}

// stopMotion drops the previous moving picture. Caption location 0 stops paintCaption from drawing
// until a caption is set again. The compose buffer is cleared to the background before the new
// image is composed onto it.
void ImageView::setImage(std::unique_ptr<Image> image, int32_t alignment, bool prepared) {
    alignment_ = alignment;
    prepared_ = prepared;
    stopMotion();
    caption_.location = 0;
    image_.reset();
    clearCompose();
    image_ = std::move(image);
    composeImage();
}

void ImageView::clearCompose() {
    fillBuffer(composeBuffer_, background_);
}

void ImageView::composeImage() {
    // Without a valid image or buffer, the compose buffer keeps what it holds (the background
    // after clearCompose).
    if (!image_ || !image_->isValid() || composeBuffer_ == nullptr)
        return;
    // The view's context only serves as the reference for memory contexts; no palette is selected
    // on it.
    ViewDc view(hwnd(), nullptr);
    if (!view)
        return;
    ComposeParams params;
    params.viewWidth = width_;
    params.viewHeight = height_;
    params.size = size_;
    params.resample = resample_;
    params.sharpen = sharpen_;
    params.alignment = alignment_;
    params.background = background_;
    params.eyedrop = eyedrop_;
    params.paletteDisplay = paletteDisplay_;
    params.uniformPalette = uniformPalette_;
    params.preview = preview_;
    params.halftone = &halftoneTable_;
    params.prepared = prepared_;
    params.backdrop = backdrop_.get();
    // A prepared image is copied straight into the buffer: the window's
    // thread makes no view-sized picture of its own.
    PreparedPlacement place;
    // The fast path is taken when placePreparedImage accepts the image (prepared, not on a palette
    // display, not tiled, already at its drawn size). Its random draws are composeImage's, so a
    // Random alignment and the eyedrop land the same either way.
    if (::placePreparedImage(*image_, params, random_, place)) {
        // A backdrop covers the whole view, so the fill is skipped. Otherwise the fill uses
        // place.background, which is the eyedrop colour when that is asked for.
        const bool backdrop = usesBackdrop(params);
        if (!backdrop)
            fillBuffer(composeBuffer_, place.background);
        BufferDc compose(view.get(), composeBuffer_, nullptr);
        if (compose && backdrop)
            drawImage(*backdrop_, compose.get(), 0, 0, static_cast<int>(width_),
                      static_cast<int>(height_));
        if (compose)
            drawImage(*image_, compose.get(), place.position.x, place.position.y,
                      static_cast<int>(place.size.width), static_cast<int>(place.size.height));
        return;
    }
    ComposeResult result;
    // On failure the compose buffer keeps what clearCompose left in it.
    if (!::composeImage(*image_, params, random_, result))
        return;
    // The old optimized palette is replaced only when the new one is created. If creation fails,
    // the previous one stays, and currentPalette keeps selecting it.
    if (paletteDisplay_ && result.optimizedPaletteBuilt) {
        if (HPALETTE built = createPaletteFromTable(result.palette)) {
            if (optimizedPalette_ != nullptr)
                ::DeleteObject(optimizedPalette_);
            optimizedPalette_ = built;
        }
    }
    // The palette is selected after any replacement, so the picture, whose pixels are all colours
    // of result.palette, maps onto exactly those entries.
    BufferDc compose(view.get(), composeBuffer_, currentPalette());
    if (compose)
        drawImage(result.picture, compose.get(), 0, 0, static_cast<int>(width_),
                  static_cast<int>(height_));
}

// The inner scope releases every context, and with it the selected bitmaps, before InvalidateRect.
// The WM_PAINT that follows can then select displayBuffer into its own memory context.
void ImageView::presentCompose() {
    {
        ViewDc view(hwnd(), nullptr);
        BufferDc from(view.get(), composeBuffer_, currentPalette());
        BufferDc to(view.get(), displayBuffer_, currentPalette());
        if (from && to)
            ::BitBlt(to.get(), 0, 0, static_cast<int>(width_), static_cast<int>(height_),
                     from.get(), 0, 0, SRCCOPY);
    }
    ::InvalidateRect(hwnd(), nullptr, FALSE);
}

// With image_ null, composeImage returns at once. The buffers therefore end up filled with black
// by clearCompose, and that is presented.
void ImageView::reset() {
    ::ShowWindow(hwnd(), SW_HIDE);
    stopFade();
    background_ = 0;
    image_.reset();
    backdrop_.reset();
    prepared_ = false;
    clearCompose();
    composeImage();
    presentCompose();
}

template <class Text>
void ImageView::drawCaptionAs(const Text& text, HFONT font, int32_t location, COLORREF colour,
                              COLORREF shadow) {
    // With kCaptionNone nothing is stored, so a caption stored earlier stays, and motion frames
    // would still repaint it.
    if (location == kCaptionNone)
        return;
    // The narrow overload passes std::string; the other passes std::u16string and takes the wide
    // branch.
    if constexpr (std::is_same_v<Text, std::string>) {
        caption_.wide = false;
        caption_.text = text;
    } else {
        caption_.wide = true;
        caption_.wideText = text;
    }
    caption_.font = font;
    caption_.location = location;
    caption_.colour = colour;
    caption_.shadow = shadow;
    // The caption goes into composeBuffer, so it reaches the screen with the next present,
    // transition or fade. Motion frames repaint it from caption_ every frame.
    ViewDc view(hwnd(), nullptr);
    if (!view)
        return;
    BufferDc compose(view.get(), composeBuffer_, currentPalette());
    if (!compose)
        return;
    paintCaption(compose.get());
}

void ImageView::paintCaption(HDC dc) {
    paintCaption(dc, caption_);
}

void ImageView::paintCaption(HDC dc, const CaptionLook& look) {
    // Location 0 means no caption; setImage sets it.
    if (look.location == 0)
        return;
    RECT area{};
    ::GetClientRect(hwnd(), &area);
    RECT inside{};
    // Where captionArea_ overlaps the client area, the caption is confined to the overlap. Where
    // they do not meet, IntersectRect returns zero and the whole client area is used.
    if (::IntersectRect(&inside, &area, &captionArea_))
        area = inside;
    // The caption is placed in the area as in a view of the area's size.
    POINT oldOrigin{};
    ::SetViewportOrgEx(dc, area.left, area.top, &oldOrigin);
    // drawCaptionText receives only a width and a height. The shifted viewport origin moves its
    // output to the area's corner, and the origin is restored afterwards.
    if (look.wide)
        drawCaptionText(dc, area.right - area.left, area.bottom - area.top, look.wideText,
                        look.font, look.location, look.colour, look.shadow);
    else
        drawCaptionText(dc, area.right - area.left, area.bottom - area.top, look.text, look.font,
                        look.location, look.colour, look.shadow);
    ::SetViewportOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
}

// No motion is kept on a palette display, for an invalid picture, or for a zero hold; the last
// also keeps the progress division in motionFrame away from zero.
void ImageView::setMotion(std::unique_ptr<Image> picture, const MotionPath& path, uint32_t holdMs) {
    stopMotion();
    if (paletteDisplay_ || !picture || !picture->isValid() || holdMs == 0)
        return;
    motionPicture_ = std::move(picture);
    motionPath_ = path;
    motionHoldMs_ = holdMs;
}

// Needs a picture from setMotion. motionStartMs_ is the clock against which every frame's progress
// is measured.
void ImageView::startMotion(uint64_t nowMs) {
    if (!motionPicture_)
        return;
    motionStartMs_ = nowMs;
    motionRunning_ = true;
    governor_.start(nowMs);
}

void ImageView::stopMotion() {
    motionRunning_ = false;
    motionPicture_.reset();
}

bool ImageView::motionStillMoving(uint64_t nowMs) {
    return motionRunning_ && governor_.stillMoving(nowMs);
}

// Writes the pixels straight into the DIB section's memory, not through GDI. The window is the
// part of the picture at that progress along the path, and sampler_ scales it onto the whole view.
bool ImageView::drawMotionWindow(const Image& picture, const MotionPath& path, double progress,
                                 HBITMAP buffer, MotionRect* drawn) {
    DibBits dib;
    if (!dibBits(buffer, width_, height_, dib))
        return false;
    const MotionRect window = motionWindowAt(path, picture.width(), picture.height(), progress);
    // GDI may still hold drawing for the buffer: it lands before the bits are written.
    ::GdiFlush();
    // A top-down DIB section: the first row is the top one.
    if (!sampler_.draw(picture, {window.x, window.y, window.width, window.height}, dib.bits, width_,
                       height_, dib.stride))
        return false;
    if (drawn != nullptr)
        *drawn = window;
    return true;
}

// Example: 2500 ms into a 5000 ms hold gives progress 0.5.
bool ImageView::motionFrame(uint64_t nowMs, MotionRect* drawn) {
    if (!motionRunning_ || !motionPicture_ || displayBuffer_ == nullptr)
        return false;
    const double elapsed = static_cast<double>(nowMs - motionStartMs_);
    const double progress = elapsed / motionHoldMs_;
    if (!drawMotionWindow(*motionPicture_, motionPath_, progress, displayBuffer_, drawn))
        return false;
    {
        ViewDc view(hwnd(), nullptr);
        // The window overwrites every pixel, the caption included, so the caption is repainted
        // each frame. The result is blitted to the window at once instead of waiting for WM_PAINT.
        BufferDc display(view.get(), displayBuffer_, nullptr);
        if (view && display) {
            paintCaption(display.get());
            ::BitBlt(view.get(), 0, 0, static_cast<int>(width_), static_cast<int>(height_),
                     display.get(), 0, 0, SRCCOPY);
        }
    }
    // The frame at progress 1 or beyond is drawn before stopping, so the picture rests where the
    // path ends. False tells the caller that no more motion frames are wanted.
    const bool moving = governor_.frameDrawn(nowMs);
    if (progress >= 1.0 || !moving) {
        stopMotion();
        return false;
    }
    return true;
}

// Copies the display buffer into a new DIB, the outgoing frame that fadeFrame blends from. A
// running fade is stopped first, which deletes its frame. Nothing is kept on a palette display.
bool ImageView::keepOutgoing() {
    stopFade();
    if (paletteDisplay_ || displayBuffer_ == nullptr)
        return false;
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr)
        return false;
    HBITMAP frame = createBuffer(screen, width_, height_);
    ::ReleaseDC(nullptr, screen);
    DibBits from, to;
    if (!dibBits(displayBuffer_, width_, height_, from) || !dibBits(frame, width_, height_, to)) {
        if (frame != nullptr)
            ::DeleteObject(frame);
        return false;
    }
    ::GdiFlush();
    // Each row is copied with its own buffer's stride; a row holds width * 4 bytes.
    for (uint32_t y = 0; y < height_; ++y)
        std::memcpy(to.bits + y * to.stride, from.bits + y * from.stride, size_t{width_} * 4);
    outgoing_.frame = frame;
    // A moving picture goes on moving while it fades out, with its caption.
    if (motionRunning_ && motionPicture_) {
        outgoing_.picture = std::move(motionPicture_);
        outgoing_.path = motionPath_;
        outgoing_.holdMs = motionHoldMs_;
        outgoing_.startMs = motionStartMs_;
        outgoing_.caption = caption_;
        motionRunning_ = false;
    }
    return true;
}

// Needs a frame from keepOutgoing. Example: a 5000 ms hold with a 1000 ms fade gives a 6000 ms
// path for the new picture.
bool ImageView::beginFade(uint32_t lengthMs, uint64_t nowMs) {
    if (outgoing_.frame == nullptr)
        return false;
    // The new picture moves from the fade's start to the end of its hold.
    if (motionPicture_)
        motionHoldMs_ += lengthMs;
    fadeClock_.start(lengthMs, nowMs);
    fadeRunning_ = true;
    return true;
}

// The frame is deleted before outgoing_ is reset, because the reset forgets the handle.
void ImageView::stopFade() {
    fadeRunning_ = false;
    outgoing_.picture.reset();
    if (outgoing_.frame != nullptr)
        ::DeleteObject(outgoing_.frame);
    outgoing_ = Outgoing{};
}

bool ImageView::fadeFrame(uint64_t nowMs, double* share) {
    if (!fadeRunning_)
        return false;
    // fadeClock_ gives the share of the fade already passed; it goes to the caller and to
    // blendWeight.
    const double done = fadeClock_.advance(nowMs);
    if (share != nullptr)
        *share = done;
    ViewDc view(hwnd(), nullptr);
    if (outgoing_.picture) {
        // The outgoing picture's progress is held at 1, so it rests on the path's last window. Its
        // caption is repainted from its saved copy, since caption_ now belongs to the new picture.
        const double progress =
            std::min(1.0, static_cast<double>(nowMs - outgoing_.startMs) / outgoing_.holdMs);
        if (drawMotionWindow(*outgoing_.picture, outgoing_.path, progress, outgoing_.frame)) {
            BufferDc frame(view.get(), outgoing_.frame, nullptr);
            if (frame)
                paintCaption(frame.get(), outgoing_.caption);
        }
    }
    // The new picture moves in composeBuffer; where its motion stops, the
    // last window drawn stays there for the rest of the fade.
    if (motionRunning_ && motionPicture_) {
        const double progress = static_cast<double>(nowMs - motionStartMs_) / motionHoldMs_;
        if (drawMotionWindow(*motionPicture_, motionPath_, progress, composeBuffer_)) {
            BufferDc compose(view.get(), composeBuffer_, nullptr);
            if (compose)
                paintCaption(compose.get());
        }
        // When the new picture's motion stops, composeBuffer keeps the last window drawn for the
        // rest of the fade.
        if (!governor_.frameDrawn(nowMs) || progress >= 1.0)
            stopMotion();
    }
    DibBits from, to, out;
    // blendFrames takes one stride for all three buffers, so it runs only when all three are valid
    // DIBs with equal strides.
    const bool mixed = dibBits(outgoing_.frame, width_, height_, from) &&
                       dibBits(composeBuffer_, width_, height_, to) &&
                       dibBits(displayBuffer_, width_, height_, out) && from.stride == out.stride &&
                       to.stride == out.stride;
    if (mixed) {
        ::GdiFlush();
        // The blend writes the mix of the outgoing frame and the compose buffer into the display
        // buffer, weighted by the fade's share done.
        blendFrames(from.bits, to.bits, out.bits, width_, height_, out.stride, blendWeight(done));
    }
    {
        BufferDc display(view.get(), displayBuffer_, nullptr);
        if (!mixed) {
            // Nothing to mix: the new picture comes at once.
            BufferDc compose(view.get(), composeBuffer_, nullptr);
            if (display && compose)
                ::BitBlt(display.get(), 0, 0, static_cast<int>(width_), static_cast<int>(height_),
                         compose.get(), 0, 0, SRCCOPY);
        }
        if (view && display)
            ::BitBlt(view.get(), 0, 0, static_cast<int>(width_), static_cast<int>(height_),
                     display.get(), 0, 0, SRCCOPY);
    }
    // stopFade deletes the outgoing frame. False tells the caller that the fade is over.
    if (mixed && !fadeClock_.finished())
        return true;
    stopFade();
    return false;
}

void ImageView::drawCaption(const std::string& text, HFONT font, int32_t location, COLORREF colour,
                            COLORREF shadow) {
    drawCaptionAs(text, font, location, colour, shadow);
}

void ImageView::drawCaption(const std::u16string& text, HFONT font, int32_t location,
                            COLORREF colour, COLORREF shadow) {
    drawCaptionAs(text, font, location, colour, shadow);
}

void ImageView::beginTransition(int32_t type, int32_t blockSize) {
    transition_.begin(type, static_cast<int32_t>(width_), static_cast<int32_t>(height_), blockSize);
}

// The view's context and memory contexts on both buffers, with the palette.
class ImageView::FrameContexts {
public:
    // The view context is opened first and both memory contexts reference it, all with the current
    // palette. Members are destroyed in reverse, so the buffer contexts close before the view's
    // context is released.
    explicit FrameContexts(ImageView& view)
        : view_(view.hwnd(), view.currentPalette()),
          source_(view_.get(), view.composeBuffer_, view.currentPalette()),
          display_(view_.get(), view.displayBuffer_, view.currentPalette()) {}

    HDC view() const { return view_.get(); }
    HDC source() const { return source_.get(); }
    HDC display() const { return display_.get(); }

private:
    ViewDc view_;
    BufferDc source_;
    BufferDc display_;
};

void ImageView::FrameContextsDeleter::operator()(FrameContexts* contexts) const {
    delete contexts;
}

// nothrow gives null when allocation fails; transitionFrame then clears the transition.
ImageView::FrameContextsPtr ImageView::openFrames() {
    return FrameContextsPtr(new (std::nothrow) FrameContexts(*this));
}

// A caller may pass contexts kept across frames. Otherwise contexts are opened for this one frame
// and closed at the end of the inner scope.
bool ImageView::transitionFrame(FrameContexts* contexts) {
    if (!image_) {
        transition_.clear();
        return false;
    }
    bool more = true;
    {
        FrameContextsPtr own;
        if (contexts == nullptr) {
            own = openFrames();
            contexts = own.get();
        }
        if (contexts == nullptr) {
            transition_.clear();
            return false;
        }
        const HDC source = contexts->source();
        // Builds a tile copier from the compose buffer into a given target context.
        auto copyTo = [source](HDC target) {
            return [source, target](const BlitTile& t) {
                ::BitBlt(target, t.dstX, t.dstY, t.right - t.left, t.bottom - t.top, source, t.left,
                         t.top, SRCCOPY);
            };
        };
        // The same tiles go first into the display buffer, so later paints show them, and then to
        // the window. Only the second step's result decides whether more tiles remain.
        transition_.step(copyTo(contexts->display()), false);
        more = transition_.step(copyTo(contexts->view()), true);
    }
    if (more)
        return true;
    transition_.clear();
    return false;
}

void ImageView::paint() {
    PAINTSTRUCT ps;
    // Only the invalid rectangle is copied from the display buffer, after the palette is selected
    // into and realised in the paint context.
    HDC dc = ::BeginPaint(hwnd(), &ps);
    if (dc != nullptr) {
        PaletteScope palette(dc, currentPalette());
        BufferDc display(dc, displayBuffer_, currentPalette());
        if (display) {
            const RECT& r = ps.rcPaint;
            ::BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, display.get(), r.left,
                     r.top, SRCCOPY);
        }
    }
    ::EndPaint(hwnd(), &ps);
}

void forwardMouseToParent(HWND child, UINT msg, WPARAM wp, LPARAM lp) {
    HWND parent = ::GetParent(child);
    // Going through short keeps negative coordinates. MapWindowPoints turns them into the parent's
    // client coordinates.
    POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
    ::MapWindowPoints(child, parent, &p, 1);
    ::SendMessageA(parent, msg, wp, MAKELPARAM(p.x, p.y));
}

LRESULT ImageView::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_CREATE:
        // Returning -1 from WM_CREATE aborts window creation; a failure to build the buffers
        // aborts it too.
        if (defaultProc(msg, wp, lp) == -1 || !createBuffers())
            return -1;
        return 0;
    case WM_DESTROY:
        // break lets default processing run as well.
        releaseResources();
        break;
    case WM_ERASEBKGND:
        return 1; // painting covers every pixel
    case WM_PAINT:
        paint();
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        forwardMouseToParent(hwnd(), msg, wp, lp);
        return 0;
    default:
        break;
    }
    return defaultProc(msg, wp, lp);
}
