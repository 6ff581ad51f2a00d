#pragma once
// The picture the show's view puts on screen for one still image: the image
// scaled by the Size choice, resampled, sharpened, reduced to 256 colours on a
// palette display, drawn on its background at the Alignment position (or
// tiled). The Win32 view fills ComposeParams, calls composeImage and blits the
// result; everything that touches pixels happens here.
#include "engine/show/image_layout.h"
#include "engine/show/motion_path.h"
#include "imaging/image.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct ComposeParams {
    uint32_t viewWidth = 640;
    uint32_t viewHeight = 480;
    int32_t size = 0;     // Images "Size", 0..7
    int32_t resample = 2; // Images "Resample": 0 none, 1 nearest, 2 interpolation
    int32_t sharpen = 0;  // Images "Sharpen", 0..7
    int32_t alignment = kAlignmentCenterMiddle; // Images "Alignment"
    uint32_t background = 0;     // colour 0x00BBGGRR; ignored on a palette display (black)
    bool eyedrop = false;        // Background Style "Random Eyedrop"
    bool paletteDisplay = false; // 8 bits per pixel or fewer on screen
    bool uniformPalette = false; // Palette "Uniform" (else "Optimized")
    bool preview = false;        // preview mode: the halftone palette always
    // The screen's halftone palette as read from it (GetPaletteEntries); null:
    // halftoneColorTable().
    const ColorTable* halftone = nullptr;
    // The image went through prepareImage already (resampled and sharpened for
    // this view), so composing does not sharpen it a second time.
    bool prepared = false;
    // The picture may move during its hold (Motion): decoded large enough to
    // cover the view at the path's farthest zoom, not only to fit it.
    MotionStyle motion = MotionStyle::None;
    // Background Style "Blurred Picture": the backdrop made by prepareBackdrop,
    // drawn instead of the background colour and the eyedrop. Ignored on a
    // palette display and when it is not of the view's size.
    const Image* backdrop = nullptr;
};

struct ComposeResult {
    // viewWidth x viewHeight, 24 bits per pixel. On a palette display every
    // pixel is a colour of the palette below.
    Image picture;
    // Where the image landed (before clipping to the view); for Tile, the
    // first tile at (0, 0) with the image's own size.
    ImagePlacement position;
    ImageSize drawnSize;
    // The colour table used on a palette display (halftone or optimized).
    ColorTable palette{};
    // On a palette display with "Optimized": whether a new optimized table was
    // built (a failed quantization keeps the caller's previous palette).
    bool optimizedPaletteBuilt = false;
};

// Decoding hint for an image that will be composed with these parameters. A
// reduced-scale JPEG decode is allowed only where the picture shown is the
// same: interpolating resampling, and never "Tile to screen" (an image that
// fits the view under "Original" is decoded whole by the hint's rule).
DecodeHint composeDecodeHint(const ComposeParams& params);

// The costly first steps of composing, which need nothing of the screen but
// its size: the image is resampled to the size the Size choice gives it in the
// view (unless "Tile to screen" or resampling "None") and sharpened. Safe on
// any thread; composeImage with params.prepared set then only places it.
void prepareImage(Image& image, const ComposeParams& params);

// Motion: the size a still picture of pictureW x pictureH is prepared at to
// move in a view of viewW x viewH. Its view-shaped window is enlarged by the
// path's farthest zoom (1/sqrt(coverage)), so the smallest window is still
// drawn at one picture pixel a view pixel or more; its pixels are capped at
// kMotionPixelsPerView times the view's. False (the picture stays still, fitted
// as today) for empty sizes and for a picture whose shape is more than
// kMotionShapeLimit times longer or narrower than the view's.
inline constexpr double kMotionPixelsPerView = 3.0;
inline constexpr double kMotionShapeLimit = 3.0;
bool motionPreparedSize(uint32_t pictureW, uint32_t pictureH, uint32_t viewW, uint32_t viewH,
                        MotionStyle style, ImageSize& size);

// How the show's still pictures move (None: they stay still) and the hold a
// path spans.
struct MotionChoice {
    MotionStyle style = MotionStyle::None;
    uint32_t holdMs = 0;
};

// A still picture made ready to move: `image` is scaled to motionPreparedSize,
// its path planned (planMotion with `index` and `variation`), and `firstFrame`
// (24 bits, the view's size) drawn from the path's start window, so that the
// transition lands where the motion starts. Safe on any thread. False, with
// image unchanged, when the picture stays still.
bool prepareMotion(Image& image, const ComposeParams& params, MotionStyle style, uint32_t index,
                   double variation, uint32_t holdMs, MotionPath& path, Image& firstFrame);

// Background Style "Blurred Picture": what fills the bars beside a picture
// prepared for its view (prepareImage): a darkened, blurred copy of the same
// picture at the view's size (makeBlurredBackdrop). Safe on any thread. False,
// with backdrop empty, where there are no bars to fill (the picture covers the
// view, or is tiled), on a palette display, and when it cannot be made.
bool prepareBackdrop(const Image& image, const ComposeParams& params, Image& backdrop);
// Whether a backdrop is drawn with these parameters.
bool usesBackdrop(const ComposeParams& params);

// For a prepared image that needs nothing more than a plain copy onto its
// background (not on a palette display, not tiled, already at the size it is
// drawn with): where it goes and the background colour (0x00BBGGRR, the
// eyedrop's when asked for). The window then fills its buffer and copies the
// image itself, which gives the same picture as composeImage without making
// a view-sized one. The random draws are composeImage's, in its order. False,
// without drawing anything, when composeImage has to do it.
struct PreparedPlacement {
    ImagePlacement position;
    ImageSize size;
    uint32_t background = 0;
};
bool placePreparedImage(const Image& image, const ComposeParams& params, RandomSource* random,
                        PreparedPlacement& placement);

// Composes image (changed in place: resampled, sharpened, colour-reduced) into
// a new view-sized picture. The image's true size (sourceWidth/Height) drives
// the Size rules. random supplies the Random alignment and the eyedrop
// (none: both draws are 0).
// Returns false when the picture cannot be made (invalid view size, or no
// memory for it): the caller keeps what it shows.
bool composeImage(Image& image, const ComposeParams& params, RandomSource* random,
                  ComposeResult& result);

// The 256-colour halftone table. The screen's halftone palette holds the 20
// static system colours (ten at each end), the 6x6x6 colour cube and twenty
// further grey shades between the cube's greys; this table is built the same
// way, in that order: entries 0..9 system colours, 10..225 the cube (blue
// fastest, steps 0, 0x33, .. 0xFF), 226..245 greys, 246..255 system colours.
const ColorTable& halftoneColorTable();

// Stretches src onto dst at (x, y) with size w x h, clipped to dst (nearest
// pixel, as a DIB stretch blit does). src 8 or 24-bit, dst 24-bit.
void drawStretched(const Image& src, Image& dst, int32_t x, int32_t y, uint32_t w, uint32_t h);

// Fills dst with copies of src at its own size from the top-left corner; the
// last row and column are cut at the edges. src 8 or 24-bit, dst 24-bit.
void tileImage(const Image& src, Image& dst);

// The thumbnail of a picture held as image file bytes: decoded, scaled with
// interpolation to its fitted size in areaW x areaH (the cell's picture area,
// e.g. 63 x 44 or 92 x 83) and encoded as a JPEG. False when the data cannot
// be decoded.
bool makeThumbnail(const uint8_t* data, size_t size, uint32_t areaW, uint32_t areaH,
                   std::vector<uint8_t>& jpeg);

// Where a picture of w x h goes in an area of areaW x areaH: fitted with its
// aspect ratio and centred (halves rounded down) when fit is set, else the
// whole area.
struct PicturePlacement {
    ImagePlacement position;
    ImageSize size;
};
PicturePlacement placePicture(uint32_t w, uint32_t h, uint32_t areaW, uint32_t areaH, bool fit);
