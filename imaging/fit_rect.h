#pragma once
// The aspect-preserving fit of a picture into an area, shared by the still
// images' and the videos' layouts.
#include <cstdint>

struct ImageSize {
    uint32_t width = 0;
    uint32_t height = 0;
    friend bool operator==(const ImageSize&, const ImageSize&) = default;
};

// The largest size with the image's aspect ratio that fits an area x areaH,
// enlarging small images: h' = trunc((areaW / w) * h); when h' (already
// truncated) > areaH then h' = areaH and w' = trunc((areaH / h) * w), else
// w' = areaW. A zero image side gives 0 x 0.
ImageSize fitRect(uint32_t w, uint32_t h, uint32_t areaW, uint32_t areaH);
