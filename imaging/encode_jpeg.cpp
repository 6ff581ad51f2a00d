// JPEG encoding through libjpeg (thumbnails). Errors jump back here as in the
// decoder; nothing is printed.
#include "imaging/alloc_guard.h"
#include "imaging/image.h"
#include "imaging/jpeg_error.h"

#include <cstdlib>
#include <vector>

bool encodeJpeg(const Image& image, int quality, std::vector<uint8_t>& out) {
    out.clear();
    if (!image.isValid() || quality < 1 || quality > 100) {
        return false;
    }
    // Everything with a destructor lives outside the jump's reach.
    std::vector<uint8_t> line;
    // One row of the JPEG's samples, three bytes a pixel, refilled for each scanline; it is sized
    // before setjmp so no destructor is skipped by the jump.
    if (!tryResize(line, static_cast<size_t>(image.width()) * 3)) {
        return false;
    }
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    cinfo.err = jpegQuietErrors(err);
    // Any libjpeg error lands here with a nonzero result; buffer may still be null or partly
    // written, and std::free accepts either.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    // libjpeg allocates and grows buffer itself as output arrives, which is why it is released
    // with std::free.
    jpeg_mem_dest(&cinfo, &buffer, &length);
    cinfo.image_width = image.width();
    cinfo.image_height = image.height();
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        const uint32_t y = cinfo.next_scanline;
        for (uint32_t x = 0; x < image.width(); ++x) {
            // The bitmap's colour is reordered into red, green, blue to match JCS_RGB.
            RgbQuad c = image.pixelColor(x, y);
            line[3 * x] = c.red;
            line[3 * x + 1] = c.green;
            line[3 * x + 2] = c.blue;
        }
        JSAMPROW row = line.data();
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    // The return value depends on this copy; the compressor and buffer are released below whether
    // or not it succeeds.
    const bool copied = guardAllocation([&] {
        out.assign(buffer, buffer + length);
        return true;
    });
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return copied;
}
