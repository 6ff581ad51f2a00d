#pragma once
// Decoded images and the operations the show and the dialogs apply to them.
//
// An Image is a device-independent bitmap: 8 bits per pixel with a 256-entry
// colour table, or 24 bits per pixel in blue, green, red order. Rows are stored
// bottom-up and padded to a multiple of four bytes, exactly as a Windows DIB,
// so the Win32 drawing code hands bits() and the colour table to GDI as they are.
//
// Decoders produce 8 bits per pixel for palette images (GIF, palette PNG,
// 1/4/8-bit BMP) and greyscale JPEG (grey table), 24 bits for everything else. Alpha is composited
// onto black: a fully transparent pixel becomes black, a half transparent one half as bright. GIF
// transparency likewise shows black, as does any part of the logical screen the first frame does
// not cover.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Format codes given to Image::decode (the same numbers the format detection returns).
inline constexpr int kFormatAny = 0;
inline constexpr int kFormatBmp = 1;
inline constexpr int kFormatGif = 2;
inline constexpr int kFormatJpeg = 3;
inline constexpr int kFormatPng = 4;
inline constexpr int kFormatJ2k = 5;

// The format code of image data by its first bytes: kFormatBmp, kFormatGif,
// kFormatJpeg, kFormatPng or kFormatJ2k (a JPEG 2000 codestream); kFormatAny
// when not recognised (and always for 10 bytes or fewer), in which case the
// decoder looks at the data itself.
int detectImageFormat(const uint8_t* data, size_t length);

// Images with more pixels than this are refused before any pixel memory is
// taken: large enough for any camera photo, small enough that a forged header
// cannot make us allocate gigabytes (24-bit: at most 360 MB).
inline constexpr uint64_t kMaxImagePixels = 120'000'000;
// Neither side may be longer than this (keeps every row offset well inside 32 bits).
inline constexpr uint32_t kMaxImageSide = 65'535;

// One colour-table entry, laid out as a Windows RGBQUAD.
struct RgbQuad {
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t reserved = 0;
    friend bool operator==(const RgbQuad&, const RgbQuad&) = default;
};
static_assert(sizeof(RgbQuad) == 4);

using ColorTable = std::array<RgbQuad, 256>;

// Optional decoding hint: the picture will be shown no larger than the
// largest size with the image's aspect ratio that fits boxWidth x boxHeight.
// A JPEG much larger than that is decoded at a reduced DCT scale (1/2, 1/4 or
// 1/8), never below that fitted size on either side; an image that fits the
// box is always decoded whole. sourceWidth()/sourceHeight() still report the
// size stored in the file. Zero means no hint (full size).
//
// `cancelled`, when set, is asked now and then during a long decode (with
// `context`); true abandons the decode, which then fails.
struct DecodeHint {
    uint32_t boxWidth = 0;
    uint32_t boxHeight = 0;
    // Above 0: the picture will be scaled to cover the box enlarged by this
    // factor (both sides at least as long) rather than to fit the box, unless
    // its shape is more than coverShapeLimit times longer or narrower than the
    // box's (such a picture is only fitted, and covering would keep it
    // needlessly large).
    double coverZoom = 0;
    double coverShapeLimit = 0;
    bool (*cancelled)(void* context) = nullptr;
    void* context = nullptr;
};

// The size a width x height picture will be shown at under the hint (fitted
// into its box, or covering the enlarged box), whole pixels truncated; the
// decoders read no less than this. Both sides 0 without a box.
struct HintedSize {
    double width = 0, height = 0;
};
inline HintedSize hintedSize(const DecodeHint& hint, double width, double height) {
    if (hint.boxWidth == 0 || hint.boxHeight == 0 || width <= 0 || height <= 0)
        return {};
    double boxW = hint.boxWidth, boxH = hint.boxHeight;
    bool cover = false;
    if (hint.coverZoom > 0) {
        const double shape = (width / height) / (boxW / boxH);
        cover = shape <= hint.coverShapeLimit && shape >= 1.0 / hint.coverShapeLimit;
    }
    if (cover) {
        boxW = std::ceil(boxW * hint.coverZoom);
        boxH = std::ceil(boxH * hint.coverZoom);
    }
    // Products of whole numbers divided once: exact as integer division.
    double w = boxW;
    double h = std::floor(boxW * height / width);
    if (cover ? h < boxH : h > boxH) {
        h = boxH;
        w = std::floor(boxH * width / height);
    }
    return {w, h};
}

enum class ResampleMode : int {
    // Bilinear when enlarging or reducing by at most 2; area averaging (each
    // output pixel the mean of the input area it covers) when reducing more.
    Interpolate = 0,
    Nearest = 1,
};

class Image {
public:
    Image() = default;
    Image(Image&&) noexcept = default;
    Image& operator=(Image&&) noexcept = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A deep copy.
    Image clone() const;

    // Replaces the image with the decoded data. With kFormatAny the data is
    // recognised by its content (JP2 files included). On failure returns false
    // and leaves the image empty.
    bool decode(const uint8_t* data, size_t size, int format, DecodeHint hint = {});

    // A zero-filled image of 8 (grey colour table) or 24 bits per pixel.
    bool create(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
    void clear();

    bool isValid() const { return width_ != 0; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t bitsPerPixel() const { return bpp_; }
    // The size stored in the file; differs from width()/height() only after a
    // reduced-scale decode.
    uint32_t sourceWidth() const { return sourceWidth_; }
    uint32_t sourceHeight() const { return sourceHeight_; }
    void setSourceSize(uint32_t width, uint32_t height);

    // Bytes per stored row (DWORD-aligned).
    size_t stride() const { return stride_; }
    // The pixel rows bottom-up, as a DIB.
    const uint8_t* bits() const { return bits_.data(); }
    uint8_t* bits() { return bits_.data(); }
    // Row y counted from the top.
    uint8_t* row(uint32_t y) { return bits_.data() + (height_ - 1 - y) * stride_; }
    const uint8_t* row(uint32_t y) const { return bits_.data() + (height_ - 1 - y) * stride_; }

    // The colour table of an 8-bit image (all 256 entries; unused ones black).
    const ColorTable& colorTable() const { return palette_; }
    void setColorTable(const ColorTable& table) { palette_ = table; }

    // The colour at (x, y) counted from the top-left; black outside the image.
    RgbQuad pixelColor(uint32_t x, uint32_t y) const;

    // Scales to width x height in place. An 8-bit image becomes 24-bit first.
    bool resample(uint32_t width, uint32_t height, ResampleMode mode);

    // 5x5 convolution: each channel becomes sum(weight * neighbour) / divisor +
    // offset (integer division, toward zero), clamped to 0..255. Neighbours
    // outside the image repeat the nearest edge pixel. kernel is row-major, top
    // row first. An 8-bit image becomes 24-bit first. Fails for divisor 0.
    bool filter(std::span<const int32_t, 25> kernel, int32_t divisor, int32_t offset);

    // Reduces a 24-bit image to 8 bits per pixel against the given table, with
    // Floyd-Steinberg error diffusion when asked (else nearest colour).
    bool reduceTo8Bits(const ColorTable& table, bool errorDiffusion = true);

    // An 8-bit image becomes 24-bit with the same colours (24-bit: no change).
    bool raiseTo24Bits();

    // The image as a Windows bitmap file (BITMAPFILEHEADER + BITMAPINFOHEADER
    // + colour table for 8 bits + the DIB bits); empty for an invalid image.
    std::vector<uint8_t> encodeBmp() const;
    bool saveBmp(const std::string& path) const;

private:
    bool filterRaised(std::span<const int32_t, 25> kernel, int32_t divisor, int32_t offset);
    bool reduceRaised(const ColorTable& table, bool errorDiffusion);

    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t bpp_ = 0;
    uint32_t sourceWidth_ = 0;
    uint32_t sourceHeight_ = 0;
    size_t stride_ = 0;
    std::vector<uint8_t> bits_;
    ColorTable palette_{};
};

// The image as a baseline JPEG file (4:2:0, quality 1..100).
bool encodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out);

// Octree colour quantization of the image's pixels, 8 bits per channel: at most
// maxColors colours (1..256) that represent the image. Returns false for an
// invalid image or maxColors out of range.
bool octreeQuantize(const Image& image, unsigned maxColors, std::vector<RgbQuad>& colors);

// The DIB stride for a row of width pixels at bpp bits.
inline size_t dibStride(uint32_t width, uint32_t bitsPerPixel) {
    return ((static_cast<size_t>(width) * bitsPerPixel + 31) / 32) * 4;
}
