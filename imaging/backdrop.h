#pragma once
// The "Blurred picture" background: what fills the bars beside a picture that
// does not fill its view (a portrait on a wide screen) is the same picture,
// cropped to fill the view, blurred until only its colours remain and darkened
// so the picture in front stays the eye's subject. Made on a worker thread
// from the picture already prepared for the view, at a fraction of the view's
// size and then enlarged: the blur hides the enlargement.
#include "imaging/image.h"

// How bright the backdrop is against the picture, in 256ths.
inline constexpr uint32_t kBackdropBrightness = 110;

// Fills `out` with a 24-bit backdrop of width x height made from `picture`
// (8 or 24 bits). Returns false for an empty picture or size, or when memory
// runs out; `out` is then empty.
bool makeBlurredBackdrop(const Image& picture, uint32_t width, uint32_t height, Image& out);
