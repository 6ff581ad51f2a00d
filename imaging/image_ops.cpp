// Resampling and the 5x5 convolution filter.
#include "imaging/alloc_guard.h"
#include "imaging/image.h"

#include "imaging/decoders.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Weights are fixed point with this many fraction bits and sum to 1 << kBits.
constexpr int kBits = 14;
constexpr int32_t kOne = 1 << kBits;

// The input samples one output sample is made of.
struct Contribution {
    uint32_t first = 0;
    std::vector<int32_t> weights;
};

// Normalises float weights to fixed point summing exactly to kOne.
void quantizeWeights(const std::vector<double>& in, Contribution& c) {
    double total = 0;
    for (double w : in) {
        total += w;
    }
    c.weights.resize(in.size());
    int32_t sum = 0;
    size_t largest = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        c.weights[i] = static_cast<int32_t>(std::lround(in[i] / total * kOne));
        sum += c.weights[i];
        if (c.weights[i] > c.weights[largest]) {
            largest = i;
        }
    }
    c.weights[largest] += kOne - sum;
}

// Contributions along one axis from srcLen samples to dstLen samples.
// Bilinear: output centre mapped to (d + 0.5) * scale - 0.5, edges repeated.
// Area (reductions by more than 2): each output sample is the mean of the
// input interval [d * scale, (d + 1) * scale), partial samples weighted by
// their overlap.
std::vector<Contribution> contributions(uint32_t srcLen, uint32_t dstLen) {
    std::vector<Contribution> out(dstLen);
    const double scale = static_cast<double>(srcLen) / dstLen;
    std::vector<double> w;
    for (uint32_t d = 0; d < dstLen; ++d) {
        Contribution& c = out[d];
        w.clear();
        if (scale > 2.0) {
            double start = d * scale;
            double end = std::min(static_cast<double>(srcLen), (d + 1) * scale);
            uint32_t first = static_cast<uint32_t>(start);
            uint32_t last = std::min(srcLen - 1, static_cast<uint32_t>(std::ceil(end)) - 1);
            c.first = first;
            for (uint32_t s = first; s <= last; ++s) {
                double lo = std::max(start, static_cast<double>(s));
                double hi = std::min(end, static_cast<double>(s) + 1);
                w.push_back(std::max(0.0, hi - lo));
            }
        } else {
            double centre = (d + 0.5) * scale - 0.5;
            centre = std::clamp(centre, 0.0, static_cast<double>(srcLen - 1));
            uint32_t left = static_cast<uint32_t>(centre);
            double frac = centre - left;
            c.first = left;
            w.push_back(1.0 - frac);
            if (left + 1 < srcLen) {
                w.push_back(frac);
            }
        }
        quantizeWeights(w, c);
    }
    return out;
}

bool resampleNearest(Image& image, uint32_t w, uint32_t h) {
    Image out;
    if (!out.create(w, h, image.bitsPerPixel())) {
        return false;
    }
    out.setColorTable(image.colorTable());
    const uint32_t bytes = image.bitsPerPixel() / 8;
    std::vector<uint32_t> columns(w);
    for (uint32_t x = 0; x < w; ++x) {
        // The input pixel under the centre of the output pixel.
        columns[x] =
            static_cast<uint32_t>((2 * uint64_t{x} + 1) * image.width() / (2 * uint64_t{w}));
    }
    for (uint32_t y = 0; y < h; ++y) {
        uint32_t sy =
            static_cast<uint32_t>((2 * uint64_t{y} + 1) * image.height() / (2 * uint64_t{h}));
        const uint8_t* src = image.row(sy);
        uint8_t* dst = out.row(y);
        for (uint32_t x = 0; x < w; ++x) {
            for (uint32_t b = 0; b < bytes; ++b) {
                dst[x * bytes + b] = src[columns[x] * bytes + b];
            }
        }
    }
    image = std::move(out);
    return true;
}

bool resampleInterpolate(Image& image, uint32_t w, uint32_t h) {
    if (!image.raiseTo24Bits()) {
        return false;
    }
    Image out;
    if (!out.create(w, h, 24)) {
        return false;
    }
    const uint32_t srcW = image.width();
    const std::vector<Contribution> cx = contributions(srcW, w);
    const std::vector<Contribution> cy = contributions(image.height(), h);
    // Input rows are scaled horizontally into 16-bit samples (value << 8) as
    // the vertical pass first needs them, kept in a ring just large enough
    // for one output row's window (the windows only move down).
    const size_t tmpStride = static_cast<size_t>(w) * 3;
    size_t ringSize = 1;
    for (const Contribution& c : cy) {
        ringSize = std::max(ringSize, c.weights.size());
    }
    std::vector<uint16_t> ring(tmpStride * ringSize);
    std::vector<int64_t> ringRow(ringSize, -1);
    auto horizontal = [&](uint32_t y) -> const uint16_t* {
        size_t slot = y % ringSize;
        uint16_t* t = ring.data() + slot * tmpStride;
        if (ringRow[slot] == y) {
            return t;
        }
        ringRow[slot] = y;
        const uint8_t* src = image.row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const Contribution& c = cx[x];
            int32_t b = 0, g = 0, r = 0;
            const uint8_t* p = src + 3 * static_cast<size_t>(c.first);
            for (int32_t weight : c.weights) {
                b += weight * p[0];
                g += weight * p[1];
                r += weight * p[2];
                p += 3;
            }
            constexpr int kShift = kBits - 8;
            constexpr int32_t kHalf = 1 << (kShift - 1);
            t[3 * x] = static_cast<uint16_t>((b + kHalf) >> kShift);
            t[3 * x + 1] = static_cast<uint16_t>((g + kHalf) >> kShift);
            t[3 * x + 2] = static_cast<uint16_t>((r + kHalf) >> kShift);
        }
        return t;
    };
    // Vertical pass.
    std::vector<int32_t> acc(tmpStride);
    for (uint32_t y = 0; y < h; ++y) {
        const Contribution& c = cy[y];
        std::fill(acc.begin(), acc.end(), 0);
        for (size_t k = 0; k < c.weights.size(); ++k) {
            const uint16_t* t = horizontal(c.first + static_cast<uint32_t>(k));
            const int32_t weight = c.weights[k];
            for (size_t i = 0; i < tmpStride; ++i) {
                acc[i] += weight * t[i];
            }
        }
        uint8_t* dst = out.row(y);
        constexpr int kShift = kBits + 8;
        constexpr int32_t kHalf = 1 << (kShift - 1);
        for (size_t i = 0; i < tmpStride; ++i) {
            dst[i] = static_cast<uint8_t>(std::min((acc[i] + kHalf) >> kShift, 255));
        }
    }
    image = std::move(out);
    return true;
}

} // namespace

bool Image::resample(uint32_t width, uint32_t height, ResampleMode mode) {
    if (!isValid() || !imageSizeAllowed(width, height)) {
        return false;
    }
    const uint32_t sw = sourceWidth_;
    const uint32_t sh = sourceHeight_;
    // The result replaces the image only when it is complete: a failure
    // leaves the picture as it was (at worst raised to 24 bits).
    bool ok = guardAllocation([&] {
        return mode == ResampleMode::Nearest ? resampleNearest(*this, width, height)
                                             : resampleInterpolate(*this, width, height);
    });
    if (ok) {
        setSourceSize(sw, sh);
    }
    return ok;
}

bool Image::filter(std::span<const int32_t, 25> kernel, int32_t divisor, int32_t offset) {
    if (!isValid() || divisor == 0 || !raiseTo24Bits()) {
        return false;
    }
    return guardAllocation([&] { return filterRaised(kernel, divisor, offset); });
}

bool Image::filterRaised(std::span<const int32_t, 25> kernel, int32_t divisor, int32_t offset) {
    // Only the non-zero taps cost anything (sharpening uses five).
    struct Tap {
        int dx;
        int dy;
        int32_t weight;
    };
    std::vector<Tap> taps;
    for (int i = 0; i < 25; ++i) {
        if (kernel[i] != 0) {
            taps.push_back({i % 5 - 2, i / 5 - 2, kernel[i]});
        }
    }
    const int64_t w = width_;
    const int64_t h = height_;
    std::vector<uint8_t> out(bits_.size());
    std::vector<const uint8_t*> rows(taps.size());
    auto store = [&](uint8_t* dst, int64_t b, int64_t g, int64_t r) {
        dst[0] = static_cast<uint8_t>(std::clamp<int64_t>(b / divisor + offset, 0, 255));
        dst[1] = static_cast<uint8_t>(std::clamp<int64_t>(g / divisor + offset, 0, 255));
        dst[2] = static_cast<uint8_t>(std::clamp<int64_t>(r / divisor + offset, 0, 255));
    };
    // One pixel with the edges repeated.
    auto edgePixel = [&](int64_t x, uint8_t* dst) {
        int64_t b = 0, g = 0, r = 0;
        for (size_t t = 0; t < taps.size(); ++t) {
            int64_t sx = std::clamp<int64_t>(x + taps[t].dx, 0, w - 1);
            const uint8_t* p = rows[t] + 3 * sx;
            b += int64_t{taps[t].weight} * p[0];
            g += int64_t{taps[t].weight} * p[1];
            r += int64_t{taps[t].weight} * p[2];
        }
        store(dst + 3 * x, b, g, r);
    };
    for (int64_t y = 0; y < h; ++y) {
        for (size_t t = 0; t < taps.size(); ++t) {
            int64_t sy = std::clamp<int64_t>(y + taps[t].dy, 0, h - 1);
            // Pointing at the tap's column for x = 0; only dereferenced
            // where x + dx lies inside the row.
            rows[t] = row(static_cast<uint32_t>(sy));
        }
        uint8_t* dst = out.data() + (height_ - 1 - y) * stride_;
        const int64_t inner = 2;
        for (int64_t x = 0; x < std::min(inner, w); ++x) {
            edgePixel(x, dst);
        }
        // Away from the left and right edges no tap needs clamping.
        for (int64_t x = inner; x < w - 2; ++x) {
            int64_t b = 0, g = 0, r = 0;
            for (size_t t = 0; t < taps.size(); ++t) {
                const uint8_t* p = rows[t] + 3 * (x + taps[t].dx);
                const int64_t weight = taps[t].weight;
                b += weight * p[0];
                g += weight * p[1];
                r += weight * p[2];
            }
            store(dst + 3 * x, b, g, r);
        }
        for (int64_t x = std::max(inner, w - 2); x < w; ++x) {
            edgePixel(x, dst);
        }
    }
    bits_ = std::move(out);
    return true;
}
