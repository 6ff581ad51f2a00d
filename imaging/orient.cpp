/*
 * Builds a turned copy of an 8- or 24-bit image pixel by pixel, asking orientedSource where each
 * upright pixel comes from, then replaces the image.
 */
#include "imaging/orient.h"

#include <cstring>

bool orientImage(Image& image, int orientation) {
    if (orientation < 2 || orientation > 8 || !image.isValid())
        return true;
    const uint32_t bpp = image.bitsPerPixel();
    if (bpp != 8 && bpp != 24)
        return false;
    const uint32_t bytes = bpp / 8;
    const uint32_t w = image.width(), h = image.height();
    const bool turned = orientationSwapsSides(orientation);
    Image out;
    if (!out.create(turned ? h : w, turned ? w : h, bpp))
        return false;
    if (bpp == 8)
        out.setColorTable(image.colorTable());
    for (uint32_t y = 0; y < out.height(); ++y) {
        uint8_t* to = out.row(y);
        for (uint32_t x = 0; x < out.width(); ++x, to += bytes) {
            uint32_t sx = 0, sy = 0;
            // For orientation 6 on a stored 4x3 picture, the copy is 3x4, and its pixel (0, 0) is
            // taken from stored (0, 2).
            orientedSource(orientation, x, y, w, h, sx, sy);
            std::memcpy(to, image.row(sy) + size_t{sx} * bytes, bytes);
        }
    }
    out.setSourceSize(turned ? image.sourceHeight() : image.sourceWidth(),
                      turned ? image.sourceWidth() : image.sourceHeight());
    image = std::move(out);
    return true;
}
