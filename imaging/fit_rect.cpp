#include "imaging/fit_rect.h"

#include <cmath>

ImageSize fitRect(uint32_t w, uint32_t h, uint32_t areaW, uint32_t areaH) {
    if (w == 0 || h == 0) {
        return {};
    }
    // The quotient first, then the product, in double precision, truncated:
    // the order changes the last pixel for some sizes. The height is truncated
    // before it is compared with the area, so a fraction of a pixel too tall
    // still fills the width (the JPEG decoder's scale choice relies on this).
    const double fittedH = std::trunc(static_cast<double>(areaW) / w * h);
    if (fittedH > areaH) {
        const double fittedW = static_cast<double>(areaH) / h * w;
        return {static_cast<uint32_t>(fittedW), areaH};
    }
    return {areaW, static_cast<uint32_t>(fittedH)};
}
