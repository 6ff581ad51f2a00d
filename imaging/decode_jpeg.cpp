// JPEG through libjpeg(-turbo): baseline and progressive, greyscale (8-bit
// grey table), colour (24-bit, decoded straight into BGR rows), CMYK and YCCK
// (read as Adobe's inverted ink). libjpeg reports fatal errors by calling
// error_exit, which here jumps back to the decoder instead of ending the
// process; its warnings are dropped, but for one: data that ends before the
// first half of the picture (an interrupted copy) fails the decode, where
// libjpeg would fill the rest with grey.
#include "imaging/alloc_guard.h"
#include "imaging/decoders.h"
#include "imaging/jpeg_error.h"

#include <jerror.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

// A progressive file can hold thousands of tiny scans that each cost a pass
// over the whole image; real encoders write a dozen or so, and files tuned
// scan by scan a few dozen.
constexpr int kMaxScans = 256;

// libjpeg's progress manager with the caller's cancel question beside it,
// and what the warnings said.
struct Progress {
    jpeg_progress_mgr base{};
    DecodeHint hint;
    bool mostDataMissing = false;
};

void emitMessage(j_common_ptr cinfo, int level) {
    if (level >= 0 || !cinfo->is_decompressor || cinfo->err->msg_code != JWRN_JPEG_EOF ||
        cinfo->progress == nullptr)
        return;
    // The data ended early: in the first scan (the only one of a baseline
    // file), the rows read so far are all the picture will have.
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number <= 1 && d->total_iMCU_rows > 0 &&
        d->input_iMCU_row < (d->total_iMCU_rows + 1) / 2)
        reinterpret_cast<Progress*>(cinfo->progress)->mostDataMissing = true;
}

// Called by libjpeg for each row group of each pass: the place to give up a
// file with too many scans, or a decode its caller no longer wants.
void progressMonitor(j_common_ptr cinfo) {
    const auto* progress = reinterpret_cast<const Progress*>(cinfo->progress);
    if (cinfo->is_decompressor) {
        j_decompress_ptr d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxScans) {
            jpegErrorExit(cinfo);
        }
    }
    if (progress->hint.cancelled != nullptr && progress->hint.cancelled(progress->hint.context)) {
        jpegErrorExit(cinfo);
    }
}

// Picks the smallest DCT scale whose output still covers the size the image
// will be shown at under the hint.
void chooseScale(jpeg_decompress_struct& cinfo, DecodeHint hint) {
    if (hint.boxWidth == 0 || hint.boxHeight == 0) {
        return;
    }
    const double w = cinfo.image_width;
    const double h = cinfo.image_height;
    const HintedSize shown = hintedSize(hint, w, h);
    const double fitW = shown.width;
    const double fitH = shown.height;
    for (unsigned denom : {8u, 4u, 2u}) {
        double scaledW = std::ceil(w / denom);
        double scaledH = std::ceil(h / denom);
        if (scaledW >= fitW && scaledH >= fitH) {
            cinfo.scale_num = 1;
            cinfo.scale_denom = denom;
            return;
        }
    }
}

} // namespace

bool decodeJpeg(const uint8_t* data, size_t size, DecodeHint hint, Image& image) {
    image.clear();
    if (size > ULONG_MAX) {
        return false;
    }
    // Everything with a destructor lives outside the jump's reach.
    std::vector<uint8_t> cmykRow;
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    Progress progress;
    progress.hint = hint;
    cinfo.err = jpegQuietErrors(err);
    err.base.emit_message = emitMessage;
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&cinfo);
        image.clear();
        return false;
    }
    jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof(cinfo));
    progress.base.progress_monitor = progressMonitor;
    cinfo.progress = &progress.base;
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    const uint32_t sourceW = cinfo.image_width;
    const uint32_t sourceH = cinfo.image_height;
    if (!imageSizeAllowed(sourceW, sourceH)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bool cmyk = false;
    switch (cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
        cinfo.out_color_space = JCS_GRAYSCALE;
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        cinfo.out_color_space = JCS_CMYK;
        cmyk = true;
        // Adobe's writers store CMYK inverted (0 = full ink), and practically
        // every CMYK JPEG comes from them; files without their APP14 marker
        // are read the same way, as other readers do.
        break;
    default:
        cinfo.out_color_space = JCS_EXT_BGR;
        break;
    }
    chooseScale(cinfo, hint);
    jpeg_calc_output_dimensions(&cinfo);
    const bool grey = cinfo.out_color_space == JCS_GRAYSCALE;
    if (!image.create(cinfo.output_width, cinfo.output_height, grey ? 8 : 24)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    image.setSourceSize(sourceW, sourceH);
    if (cmyk && !tryResize(cmykRow, static_cast<size_t>(cinfo.output_width) * 4)) {
        jpeg_destroy_decompress(&cinfo);
        image.clear();
        return false;
    }
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
        uint32_t y = cinfo.output_scanline;
        uint8_t* dst = image.row(y);
        JSAMPROW rowPtr = cmyk ? cmykRow.data() : dst;
        if (jpeg_read_scanlines(&cinfo, &rowPtr, 1) != 1) {
            break; // suspended: cannot happen with a memory source
        }
        if (cmyk) {
            const uint8_t* s = cmykRow.data();
            for (uint32_t x = 0; x < cinfo.output_width; ++x, s += 4) {
                const uint32_t c = s[0], m = s[1], yl = s[2], k = s[3];
                // 255 means no ink: each channel is (1 - ink) * (1 - black).
                dst[3 * x] = static_cast<uint8_t>((yl * k + 127) / 255);
                dst[3 * x + 1] = static_cast<uint8_t>((m * k + 127) / 255);
                dst[3 * x + 2] = static_cast<uint8_t>((c * k + 127) / 255);
            }
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (progress.mostDataMissing) {
        image.clear();
        return false;
    }
    return true;
}
