/*
 * Turns a decoded picture into what a view shows: a full-view 24-bit picture holding a background,
 * an optional blurred backdrop and the picture, resized and placed by the Size and alignment
 * settings, or reduced to 8 bits for a palette display. prepareImage and placePreparedImage let a
 * picture be scaled and sharpened ahead of time and then only placed. prepareMotion scales a
 * picture for a moving view and draws its first frame. composeImage does the whole composition
 * under an allocation guard, and composeDecodeHint tells the decoder how large the picture needs
 * to be for these steps.
 */
#include "engine/show/image_compose.h"

#include "imaging/alloc_guard.h"
#include "imaging/backdrop.h"
#include "imaging/window_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kResampleNearest = 1;
constexpr int32_t kResampleInterpolate = 2;
constexpr unsigned kOptimizedColors = 216;

// Fills all 256 entries: 0–9 and 246–255 from the two fixed lists, 10–225 with a 6×6×6 cube whose
// channels step by 0x33 (0, 51, …, 255), and 226–245 with twenty greys. Entries are stored blue,
// green, red, reserved.
ColorTable buildHalftone() {
    ColorTable t{};
    auto set = [&t](int i, uint8_t r, uint8_t g, uint8_t b) { t[i] = {b, g, r, 0}; };
    // The first ten static colours.
    static const uint8_t kLow[10][3] = {{0x00, 0x00, 0x00}, {0x80, 0x00, 0x00}, {0x00, 0x80, 0x00},
                                        {0x80, 0x80, 0x00}, {0x00, 0x00, 0x80}, {0x80, 0x00, 0x80},
                                        {0x00, 0x80, 0x80}, {0xC0, 0xC0, 0xC0}, {0xC0, 0xDC, 0xC0},
                                        {0xA6, 0xCA, 0xF0}};
    // The last ten static colours.
    static const uint8_t kHigh[10][3] = {{0xFF, 0xFB, 0xF0}, {0xA0, 0xA0, 0xA4}, {0x80, 0x80, 0x80},
                                         {0xFF, 0x00, 0x00}, {0x00, 0xFF, 0x00}, {0xFF, 0xFF, 0x00},
                                         {0x00, 0x00, 0xFF}, {0xFF, 0x00, 0xFF}, {0x00, 0xFF, 0xFF},
                                         {0xFF, 0xFF, 0xFF}};
    for (int i = 0; i < 10; ++i) {
        set(i, kLow[i][0], kLow[i][1], kLow[i][2]);
        set(246 + i, kHigh[i][0], kHigh[i][1], kHigh[i][2]);
    }
    int index = 10;
    for (int r = 0; r < 6; ++r) {
        for (int g = 0; g < 6; ++g) {
            for (int b = 0; b < 6; ++b) {
                set(index++, static_cast<uint8_t>(r * 0x33), static_cast<uint8_t>(g * 0x33),
                    static_cast<uint8_t>(b * 0x33));
            }
        }
    }
    // Twenty greys: four between each pair of neighbouring cube greys.
    for (int step = 0; step < 5; ++step) {
        for (int k = 1; k <= 4; ++k) {
            // Each grey gap of 51 in the cube is split into four: from step 0, k = 1..4 gives 10,
            // 20, 31 and 41 before the cube's 51.
            uint8_t v = static_cast<uint8_t>(step * 0x33 + (k * 0x33 + 2) / 5);
            set(index++, v, v, v);
        }
    }
    return t;
}

// Writes every pixel as three bytes in blue, green, red order, so the picture must be 24 bits.
void fill(Image& picture, RgbQuad color) {
    for (uint32_t y = 0; y < picture.height(); ++y) {
        uint8_t* row = picture.row(y);
        for (uint32_t x = 0; x < picture.width(); ++x) {
            row[3 * x] = color.blue;
            row[3 * x + 1] = color.green;
            row[3 * x + 2] = color.red;
        }
    }
}

// Copies source pixels sx[0..count) of row src into dst (24-bit).
void copyRow(const Image& src, const uint8_t* srcRow, const uint32_t* sx, uint32_t count,
             uint8_t* dst) {
    // An 8-bit source holds palette indices, which are looked up in its colour table; any other
    // source is treated as 24-bit and copied three bytes at a time.
    if (src.bitsPerPixel() == 8) {
        const ColorTable& table = src.colorTable();
        for (uint32_t i = 0; i < count; ++i) {
            const RgbQuad& c = table[srcRow[sx[i]]];
            dst[3 * i] = c.blue;
            dst[3 * i + 1] = c.green;
            dst[3 * i + 2] = c.red;
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::memcpy(dst + 3 * i, srcRow + 3 * static_cast<size_t>(sx[i]), 3);
    }
}

// The image at the size it is drawn with, unless it is tiled or "None" leaves
// the stretching to the drawing (as does a failed resample).
void resampleToTarget(Image& image, const ComposeParams& params, ImageSize target) {
    // The image is left untouched for a tiled size, an empty target, or an image already at the
    // target size. A resample value other than the two known ones also leaves it, so the drawing
    // stretches it.
    if (params.size == kSizeTile || target.width == 0 || target.height == 0 ||
        (image.width() == target.width && image.height() == target.height)) {
        return;
    }
    if (params.resample == kResampleNearest) {
        image.resample(target.width, target.height, ResampleMode::Nearest);
    } else if (params.resample == kResampleInterpolate) {
        image.resample(target.width, target.height, ResampleMode::Interpolate);
    }
}

// Runs the filter only when sharpenKernel yields a kernel for the setting.
void sharpen(Image& image, const ComposeParams& params) {
    SharpenKernel kernel;
    if (sharpenKernel(params.sharpen, kernel)) {
        image.filter(kernel.weights, kernel.divisor, 0);
    }
}

} // namespace

// The target comes from the size stored in the file, not from the possibly reduced decoded size,
// so it matches what composeSteps computes. An empty view or target leaves the image as it was.
void prepareImage(Image& image, const ComposeParams& params) {
    if (!image.isValid() || params.viewWidth == 0 || params.viewHeight == 0) {
        return;
    }
    const ImageSize target = targetSize(params.size, image.sourceWidth(), image.sourceHeight(),
                                        params.viewWidth, params.viewHeight);
    if (target.width == 0 || target.height == 0) {
        return;
    }
    resampleToTarget(image, params, target);
    sharpen(image, params);
}

bool motionPreparedSize(uint32_t pictureW, uint32_t pictureH, uint32_t viewW, uint32_t viewH,
                        MotionStyle style, ImageSize& size) {
    // Zero sizes, or a style other than Gentle and Lively, give no size.
    if (pictureW == 0 || pictureH == 0 || viewW == 0 || viewH == 0)
        return false;
    double coverage = 0;
    if (style == MotionStyle::Gentle)
        coverage = kGentleCoverage;
    else if (style == MotionStyle::Lively)
        coverage = kLivelyCoverage;
    else
        return false;
    const double pw = pictureW, ph = pictureH, vw = viewW, vh = viewH;
    // Compares the picture's aspect ratio to the view's. A picture wider or taller than the view
    // by more than kMotionShapeLimit either way gets no motion. Example: 4000×3000 on 1920×1080
    // gives 1.333 / 1.778 = 0.75.
    const double shape = (pw / ph) / (vw / vh);
    if (shape > kMotionShapeLimit || shape < 1.0 / kMotionShapeLimit)
        return false;
    // The scale at which the picture just covers the view, then enlarged by the
    // farthest zoom, within the cap (never below covering).
    const double cover = std::max(vw / pw, vh / ph);
    double scale = cover / std::sqrt(coverage);
    // cap is the scale at which the picture's pixel count equals kMotionPixelsPerView times the
    // view's. The final max with cover means a low cap never leaves the view uncovered: for
    // 4000×3000 on 1920×1080, cover is max(0.48, 0.36) = 0.48, so the picture is at least
    // 1920×1440.
    const double cap = std::sqrt(kMotionPixelsPerView * vw * vh / (pw * ph));
    scale = std::max(cover, std::min(scale, cap));
    // Rounding could fall a pixel short of the view; taking the max with the view's side prevents
    // that.
    size.width = std::max(viewW, static_cast<uint32_t>(std::lround(pw * scale)));
    size.height = std::max(viewH, static_cast<uint32_t>(std::lround(ph * scale)));
    return true;
}

bool prepareMotion(Image& image, const ComposeParams& params, MotionStyle style, uint32_t index,
                   double variation, uint32_t holdMs, MotionPath& path, Image& firstFrame) {
    ImageSize size{};
    // Palette displays, invalid pictures and pictures too far from the view's shape get no motion,
    // and the image is left as it was.
    if (!image.isValid() || params.paletteDisplay ||
        !motionPreparedSize(image.width(), image.height(), params.viewWidth, params.viewHeight,
                            style, size))
        return false;
    MotionShape shape;
    shape.pictureWidth = size.width;
    shape.pictureHeight = size.height;
    shape.viewWidth = params.viewWidth;
    shape.viewHeight = params.viewHeight;
    shape.holdSeconds = holdMs / 1000.0;
    MotionPath planned;
    if (!planMotion(shape, style, index, variation, planned))
        return false;
    // The frame is drawn in 32 bits (as the window draws the motion) and kept
    // in 24.
    const size_t frameStride = static_cast<size_t>(params.viewWidth) * 4;
    std::vector<uint8_t> frame;
    Image first;
    // The frame buffer and the first frame are allocated before the image is resampled, so running
    // out of memory here returns with the image unchanged.
    if (!tryResize(frame, frameStride * params.viewHeight) ||
        !first.create(params.viewWidth, params.viewHeight, 24))
        return false;
    // Scaled in place: a failure after this leaves a picture that the still
    // preparation still takes (it scales from any size).
    if ((image.width() != size.width || image.height() != size.height) &&
        !image.resample(size.width, size.height, ResampleMode::Interpolate))
        return false;
    // The sampler reads 24-bit input; an image of another depth is refused after scaling.
    if (image.bitsPerPixel() != 24)
        return false;
    // The window of the planned path at time 0.0 gives the first frame.
    const MotionRect start = motionWindowAt(planned, size.width, size.height, 0.0);
    WindowSampler sampler;
    if (!sampler.draw(image, {start.x, start.y, start.width, start.height}, frame.data(),
                      params.viewWidth, params.viewHeight, frameStride))
        return false;
    // Each 4-byte frame pixel gives its first three bytes to the 24-bit row, and the fourth is
    // dropped.
    for (uint32_t y = 0; y < params.viewHeight; ++y) {
        const uint8_t* from = frame.data() + frameStride * y;
        uint8_t* to = first.row(y);
        for (uint32_t x = 0; x < params.viewWidth; ++x)
            std::memcpy(to + 3 * x, from + 4 * x, 3);
    }
    // path and firstFrame are set only on success; every earlier return leaves them as they were.
    firstFrame = std::move(first);
    path = planned;
    return true;
}

// The backdrop is cleared first, so a false result leaves none behind. One is made only when the
// drawn picture leaves part of the view uncovered: a target at least as wide and as tall as the
// view returns false.
bool prepareBackdrop(const Image& image, const ComposeParams& params, Image& backdrop) {
    backdrop.clear();
    if (!image.isValid() || params.paletteDisplay || params.size == kSizeTile ||
        params.viewWidth == 0 || params.viewHeight == 0) {
        return false;
    }
    const ImageSize target = targetSize(params.size, image.sourceWidth(), image.sourceHeight(),
                                        params.viewWidth, params.viewHeight);
    if (target.width == 0 || target.height == 0 ||
        (target.width >= params.viewWidth && target.height >= params.viewHeight)) {
        return false;
    }
    return makeBlurredBackdrop(image, params.viewWidth, params.viewHeight, backdrop);
}

// The size and depth must match exactly, because composeSteps copies viewWidth × 3 bytes of each
// backdrop row straight into the composed picture.
bool usesBackdrop(const ComposeParams& params) {
    return params.backdrop != nullptr && !params.paletteDisplay && params.backdrop->isValid() &&
           params.backdrop->bitsPerPixel() == 24 && params.backdrop->width() == params.viewWidth &&
           params.backdrop->height() == params.viewHeight;
}

// Succeeds only for a picture already prepared to exactly its target size, which then needs just a
// position and a background colour. Tiled, palette and unprepared pictures go through composeImage
// instead.
bool placePreparedImage(const Image& image, const ComposeParams& params, RandomSource* random,
                        PreparedPlacement& placement) {
    if (!params.prepared || params.paletteDisplay || params.size == kSizeTile || !image.isValid()) {
        return false;
    }
    const ImageSize target = targetSize(params.size, image.sourceWidth(), image.sourceHeight(),
                                        params.viewWidth, params.viewHeight);
    if (target.width == 0 || target.height == 0 || image.width() != target.width ||
        image.height() != target.height) {
        return false;
    }
    placement.size = target;
    placement.position = alignImage(params.alignment, target.width, target.height, params.viewWidth,
                                    params.viewHeight, random);
    placement.background = params.background;
    if (params.eyedrop && !usesBackdrop(params)) {
        // y is drawn before x, as in composeImage.
        uint32_t ry = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        uint32_t rx = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        const RgbQuad c = image.pixelColor(rx % image.width(), ry % image.height());
        // The colour is packed with red in the low byte and blue in bits 16–23, the same layout
        // composeSteps unpacks params.background from.
        placement.background = uint32_t{c.red} | uint32_t{c.green} << 8 | uint32_t{c.blue} << 16;
    }
    return true;
}

const ColorTable& halftoneColorTable() {
    // Built once on first use, then shared by every caller.
    static const ColorTable table = buildHalftone();
    return table;
}

// Nearest-neighbour scaling of src into the w×h rectangle at x,y, clipped to dst. Each destination
// column and row maps back to a source one as (d − origin) × source size / drawn size. Example:
// with x = −10, w = 200 and a source 100 wide, destination column 0 reads source column 5.
void drawStretched(const Image& src, Image& dst, int32_t x, int32_t y, uint32_t w, uint32_t h) {
    if (!src.isValid() || !dst.isValid() || dst.bitsPerPixel() != 24 || w == 0 || h == 0) {
        return;
    }
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    // Computed in 64 bits so that x + w cannot overflow and negative origins clip correctly.
    const int64_t right = std::min<int64_t>(int64_t{x} + w, dst.width());
    const int64_t bottom = std::min<int64_t>(int64_t{y} + h, dst.height());
    if (left >= right || top >= bottom) {
        return;
    }
    std::vector<uint32_t> columns(static_cast<size_t>(right - left));
    for (int64_t dx = left; dx < right; ++dx) {
        columns[dx - left] = static_cast<uint32_t>((dx - x) * src.width() / w);
    }
    for (int64_t dy = top; dy < bottom; ++dy) {
        uint32_t sy = static_cast<uint32_t>((dy - y) * src.height() / h);
        copyRow(src, src.row(sy), columns.data(), static_cast<uint32_t>(columns.size()),
                dst.row(static_cast<uint32_t>(dy)) + 3 * left);
    }
}

void tileImage(const Image& src, Image& dst) {
    if (!src.isValid() || !dst.isValid() || dst.bitsPerPixel() != 24) {
        return;
    }
    // Repeats the source from the top-left corner: column dx reads source column dx mod width, and
    // row dy reads source row dy mod height.
    std::vector<uint32_t> columns(dst.width());
    for (uint32_t dx = 0; dx < dst.width(); ++dx) {
        columns[dx] = dx % src.width();
    }
    for (uint32_t dy = 0; dy < dst.height(); ++dy) {
        copyRow(src, src.row(dy % src.height()), columns.data(), dst.width(), dst.row(dy));
    }
}

DecodeHint composeDecodeHint(const ComposeParams& params) {
    // Gives an empty hint when drawing does not interpolate or the size is tiled; a still picture
    // or a palette display asks for the view's size.
    if (params.resample != kResampleInterpolate || params.size == kSizeTile) {
        return {};
    }
    const double coverage = params.motion == MotionStyle::Gentle   ? kGentleCoverage
                            : params.motion == MotionStyle::Lively ? kLivelyCoverage
                                                                   : 0.0;
    if (coverage <= 0.0 || params.paletteDisplay) {
        return {params.viewWidth, params.viewHeight};
    }
    // motionPreparedSize scales the picture to cover the view enlarged by
    // 1/sqrt(coverage) (less under its cap): a picture decoded to cover that
    // box is never enlarged to move.
    DecodeHint hint{params.viewWidth, params.viewHeight};
    hint.coverZoom = 1.0 / std::sqrt(coverage);
    hint.coverShapeLimit = kMotionShapeLimit;
    return hint;
}

namespace {

// Everything is drawn into result.picture at the view's size in 24 bits; failing to create it is
// the only false result.
bool composeSteps(Image& image, const ComposeParams& params, RandomSource* random,
                  ComposeResult& result) {
    if (!result.picture.create(params.viewWidth, params.viewHeight, 24)) {
        return false;
    }
    // A palette display keeps its background black.
    const uint32_t bg = params.paletteDisplay ? 0 : params.background;
    // fill takes blue, green and red from bits 16, 8 and 0 of the background, the layout
    // placePreparedImage also writes.
    fill(result.picture, {static_cast<uint8_t>(bg >> 16), static_cast<uint8_t>(bg >> 8),
                          static_cast<uint8_t>(bg), 0});
    const bool backdrop = usesBackdrop(params);
    if (backdrop) {
        for (uint32_t y = 0; y < params.viewHeight; ++y)
            std::memcpy(result.picture.row(y), params.backdrop->row(y),
                        static_cast<size_t>(params.viewWidth) * 3);
    }
    // An invalid picture still yields the background, or the backdrop, alone, and counts as
    // success.
    if (!image.isValid()) {
        return true;
    }
    const uint32_t viewW = params.viewWidth;
    const uint32_t viewH = params.viewHeight;
    // The Size rules use the size stored in the file, also when the decoder
    // delivered a reduced-scale picture.
    const ImageSize target =
        targetSize(params.size, image.sourceWidth(), image.sourceHeight(), viewW, viewH);
    const ImagePlacement at =
        alignImage(params.alignment, target.width, target.height, viewW, viewH, random);
    result.position = at;
    result.drawnSize = target;
    // position and drawnSize are recorded before this check, so an empty target leaves them set
    // beside a background-only picture.
    if (target.width == 0 || target.height == 0) {
        return true;
    }
    const bool tile = params.size == kSizeTile;
    resampleToTarget(image, params, target);
    // A prepared picture was already sharpened by prepareImage, and sharpening here would apply
    // the filter a second time.
    if (!params.prepared) {
        sharpen(image, params);
    }
    if (params.paletteDisplay) {
        // A uniform palette or a preview uses the halftone table, the caller's when given.
        // Otherwise an optimized table is built, and if quantizing or reducing fails, the picture
        // stays above 8 bits with no optimized palette flagged.
        if (params.uniformPalette || params.preview) {
            result.palette = params.halftone != nullptr ? *params.halftone : halftoneColorTable();
            if (image.bitsPerPixel() > 8) {
                image.reduceTo8Bits(result.palette, true);
            }
        } else if (image.bitsPerPixel() > 8) {
            std::vector<RgbQuad> colors;
            if (octreeQuantize(image, kOptimizedColors, colors)) {
                ColorTable table{};
                // Entries past the colours the quantizer returns stay zero in the 256-entry table.
                std::copy(colors.begin(), colors.end(), table.begin());
                if (image.reduceTo8Bits(table, true)) {
                    result.palette = table;
                    result.optimizedPaletteBuilt = true;
                }
            }
        }
    } else if (params.eyedrop && !backdrop) {
        // y is drawn before x.
        uint32_t ry = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        uint32_t rx = random != nullptr ? static_cast<uint32_t>(random->next()) : 0;
        RgbQuad c = image.pixelColor(rx % image.width(), ry % image.height());
        fill(result.picture, c);
    }
    // Tiling ignores the alignment and fills the view from its corner.
    if (tile) {
        tileImage(image, result.picture);
    } else {
        drawStretched(image, result.picture, at.x, at.y, target.width, target.height);
    }
    return true;
}

} // namespace

bool composeImage(Image& image, const ComposeParams& params, RandomSource* random,
                  ComposeResult& result) {
    // The result is reset up front and again on failure, so the caller never sees a partly
    // composed result.
    result = ComposeResult{};
    // Without memory for the composed picture the caller keeps what it shows.
    if (!guardAllocation([&] { return composeSteps(image, params, random, result); })) {
        result = ComposeResult{};
        return false;
    }
    return true;
}

bool makeThumbnail(const uint8_t* data, size_t size, uint32_t areaW, uint32_t areaH,
                   std::vector<uint8_t>& jpeg) {
    jpeg.clear();
    Image image;
    // The decoder is given the area as a size hint, while the fitted size still comes from the
    // stored source size.
    if (!image.decode(data, size, detectImageFormat(data, size), {areaW, areaH})) {
        return false;
    }
    ImageSize fit = fitRect(image.sourceWidth(), image.sourceHeight(), areaW, areaH);
    if (fit.width == 0 || fit.height == 0) {
        return false;
    }
    // The picture is resized only when it differs from the fitted size; a failed resample gives no
    // thumbnail.
    if ((image.width() != fit.width || image.height() != fit.height) &&
        !image.resample(fit.width, fit.height, ResampleMode::Interpolate)) {
        return false;
    }
    return encodeJpeg(image, 90, jpeg);
}

// Without fit, the picture fills the whole area from its corner. With fit, it keeps its shape and
// is centred: an 800×600 area with a fitted size of 800×450 gives position (0, 75).
PicturePlacement placePicture(uint32_t w, uint32_t h, uint32_t areaW, uint32_t areaH, bool fit) {
    if (!fit) {
        return {{0, 0}, {areaW, areaH}};
    }
    ImageSize size = fitRect(w, h, areaW, areaH);
    return {{static_cast<int32_t>((areaW - size.width) / 2),
             static_cast<int32_t>((areaH - size.height) / 2)},
            size};
}
