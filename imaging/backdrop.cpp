#include "imaging/backdrop.h"

#include "imaging/alloc_guard.h"

#include <algorithm>
#include <vector>

namespace {

// The backdrop is blurred at 1/kShrink of the view's size.
constexpr uint32_t kShrink = 8;
// Three box blurs in a row are close to a Gaussian; the radius is a share of
// the small image's longer side.
constexpr int kBoxPasses = 3;
constexpr uint32_t kRadiusDivisor = 24;

// One box blur of radius r along rows (horizontal) or columns, in place, with
// the edge pixels repeated beyond the border.
void boxBlur(Image& image, int r, bool horizontal) {
    const int w = static_cast<int>(image.width()), h = static_cast<int>(image.height());
    const int length = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<uint8_t> line(static_cast<size_t>(length) * 3);
    auto at = [&](int lineIndex, int k) -> uint8_t* {
        return horizontal ? image.row(static_cast<uint32_t>(lineIndex)) + k * 3
                          : image.row(static_cast<uint32_t>(k)) + lineIndex * 3;
    };
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        for (int k = 0; k < length; ++k)
            std::copy_n(at(l, k), 3, &line[static_cast<size_t>(k) * 3]);
        for (int c = 0; c < 3; ++c) {
            auto value = [&](int k) {
                return static_cast<int>(line[static_cast<size_t>(std::clamp(k, 0, length - 1)) * 3 +
                                             static_cast<size_t>(c)]);
            };
            int sum = 0;
            for (int k = -r; k <= r; ++k)
                sum += value(k);
            for (int k = 0; k < length; ++k) {
                at(l, k)[c] = static_cast<uint8_t>((sum + window / 2) / window);
                sum += value(k + r + 1) - value(k - r);
            }
        }
    }
}

bool makeBackdrop(const Image& picture, uint32_t width, uint32_t height, Image& out) {
    // The part of the picture with the view's shape, found in the picture's pixels.
    const double pw = picture.width(), ph = picture.height();
    const double viewAspect = static_cast<double>(width) / height;
    double cropW = pw, cropH = pw / viewAspect;
    if (cropH > ph) {
        cropH = ph;
        cropW = ph * viewAspect;
    }
    const uint32_t smallW = std::max<uint32_t>(1, width / kShrink);
    const uint32_t smallH = std::max<uint32_t>(1, height / kShrink);
    // Scale the whole picture so that its cropped part becomes smallW x smallH,
    // then take that part: the large picture is read once, by the resampler.
    const double scale = smallW / cropW;
    const uint32_t scaledW = std::max<uint32_t>(smallW, static_cast<uint32_t>(pw * scale + 0.5));
    const uint32_t scaledH = std::max<uint32_t>(smallH, static_cast<uint32_t>(ph * scale + 0.5));
    Image scaled = picture.clone();
    if (!scaled.isValid() || !scaled.resample(scaledW, scaledH, ResampleMode::Interpolate))
        return false;
    Image small;
    if (!small.create(smallW, smallH, 24))
        return false;
    const uint32_t left = (scaledW - smallW) / 2, top = (scaledH - smallH) / 2;
    for (uint32_t y = 0; y < smallH; ++y)
        std::copy_n(scaled.row(top + y) + static_cast<size_t>(left) * 3,
                    static_cast<size_t>(smallW) * 3, small.row(y));
    scaled.clear();

    const int radius =
        static_cast<int>(std::max<uint32_t>(1, std::max(smallW, smallH) / kRadiusDivisor));
    for (int pass = 0; pass < kBoxPasses; ++pass) {
        boxBlur(small, radius, true);
        boxBlur(small, radius, false);
    }
    for (uint32_t y = 0; y < smallH; ++y) {
        uint8_t* p = small.row(y);
        for (uint32_t k = 0; k < smallW * 3; ++k)
            p[k] = static_cast<uint8_t>((p[k] * kBackdropBrightness + 128) >> 8);
    }
    if (!small.resample(width, height, ResampleMode::Interpolate))
        return false;
    out = std::move(small);
    return true;
}

} // namespace

bool makeBlurredBackdrop(const Image& picture, uint32_t width, uint32_t height, Image& out) {
    out.clear();
    if (!picture.isValid() || width == 0 || height == 0)
        return false;
    Image raised = picture.bitsPerPixel() == 24 ? Image() : picture.clone();
    if (!raised.isValid() && picture.bitsPerPixel() != 24)
        return false;
    if (raised.isValid() && !raised.raiseTo24Bits())
        return false;
    const Image& source = raised.isValid() ? raised : picture;
    const bool ok = guardAllocation([&] { return makeBackdrop(source, width, height, out); });
    if (!ok)
        out.clear();
    return ok;
}
