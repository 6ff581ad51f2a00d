// JPEG 2000 through OpenJPEG: raw codestreams and JP2 files. One or two
// components are grey (+ alpha), three or more are red, green, blue (+ alpha);
// sYCC is converted to RGB. Samples of any precision are scaled to 8 bits and
// subsampled components are stretched over the full grid. Alpha is
// composited onto black. OpenJPEG's messages are dropped.
#include "imaging/decoders.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t position;
};

OPJ_SIZE_T readFn(void* buffer, OPJ_SIZE_T bytes, void* user) {
    Reader* r = static_cast<Reader*>(user);
    if (r->position >= r->size) {
        return static_cast<OPJ_SIZE_T>(-1);
    }
    size_t n = std::min<size_t>(bytes, r->size - r->position);
    std::memcpy(buffer, r->data + r->position, n);
    r->position += n;
    return n;
}

OPJ_OFF_T skipFn(OPJ_OFF_T bytes, void* user) {
    Reader* r = static_cast<Reader*>(user);
    if (bytes < 0) {
        return -1;
    }
    size_t n = std::min<size_t>(static_cast<size_t>(bytes), r->size - r->position);
    r->position += n;
    return static_cast<OPJ_OFF_T>(n);
}

OPJ_BOOL seekFn(OPJ_OFF_T offset, void* user) {
    Reader* r = static_cast<Reader*>(user);
    if (offset < 0 || static_cast<uint64_t>(offset) > r->size) {
        return OPJ_FALSE;
    }
    r->position = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

void quiet(const char*, void*) {}

// Owns the three OpenJPEG objects of one decode.
struct Session {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~Session() {
        if (image != nullptr) {
            opj_image_destroy(image);
        }
        if (stream != nullptr) {
            opj_stream_destroy(stream);
        }
        if (codec != nullptr) {
            opj_destroy_codec(codec);
        }
    }
};

// A component's sample at output pixel (x, y), scaled to 0..255.
struct Plane {
    const opj_image_comp_t* comp;
    uint32_t outW;
    uint32_t outH;
    int32_t offset;
    int64_t max;

    uint32_t at(uint32_t x, uint32_t y) const {
        // Most components cover the full grid: no division per sample then.
        uint64_t cx = comp->w == outW ? x : static_cast<uint64_t>(x) * comp->w / outW;
        uint64_t cy = comp->h == outH ? y : static_cast<uint64_t>(y) * comp->h / outH;
        int64_t v = int64_t{comp->data[cy * comp->w + cx]} + offset;
        v = std::clamp<int64_t>(v, 0, max);
        return static_cast<uint32_t>((v * 255 + max / 2) / max);
    }
};

// OpenJPEG holds every sample of every component as a 32-bit integer while
// it decodes, so a file of a few hundred bytes that claims a large picture
// with several components would take gigabytes. Beyond this many samples the
// picture is decoded at a reduced resolution (each level halves both sides),
// as a large JPEG is; its stored size stays known.
constexpr uint64_t kMaxDecodedSamples = 64'000'000; // 256 MB of samples

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Where the codestream starts: at 0 for a raw codestream, after the header of
// the top-level "jp2c" box of a JP2 file; size when there is none.
size_t codestreamStart(const uint8_t* data, size_t size, bool jp2) {
    if (!jp2) {
        return 0;
    }
    size_t at = 0;
    while (size - at >= 8) {
        uint64_t length = be32(data + at);
        size_t header = 8;
        if (length == 1) {
            if (size - at < 16) {
                return size;
            }
            length = (uint64_t{be32(data + at + 8)} << 32) | be32(data + at + 12);
            header = 16;
        } else if (length == 0) {
            length = size - at;
        }
        if (std::memcmp(data + at + 4, "jp2c", 4) == 0) {
            return at + header;
        }
        if (length < header || length > size - at) {
            return size;
        }
        at += static_cast<size_t>(length);
    }
    return size;
}

// OpenJPEG keeps a large record for every tile the image size marker
// announces, before any tile is read; a file of a few hundred bytes could
// announce 65,535 tiles and take a gigabyte. Every tile has at least one
// tile-part, whose header alone takes 14 bytes, so a codestream can hold no
// more tiles than that. False when the marker announces more; true when it
// fits or cannot be read here (OpenJPEG then judges the file).
bool tilesFitTheData(const uint8_t* data, size_t size, bool jp2) {
    const size_t start = codestreamStart(data, size, jp2);
    if (start >= size || size - start < 42) {
        return true;
    }
    const uint8_t* siz = data + start;
    if (siz[0] != 0xFF || siz[1] != 0x4F || siz[2] != 0xFF || siz[3] != 0x51) {
        return true;
    }
    const uint64_t width = be32(siz + 8);
    const uint64_t height = be32(siz + 12);
    const uint64_t tileW = be32(siz + 24);
    const uint64_t tileH = be32(siz + 28);
    const uint64_t tileX = be32(siz + 32);
    const uint64_t tileY = be32(siz + 36);
    if (tileW == 0 || tileH == 0 || width <= tileX || height <= tileY) {
        return true;
    }
    const uint64_t tiles =
        ((width - tileX + tileW - 1) / tileW) * ((height - tileY + tileH - 1) / tileH);
    constexpr uint64_t kTilePartHeaderBytes = 14;
    return tiles <= (size - start) / kTilePartHeaderBytes;
}

// The fewest resolution levels of any component: how far decoding can reduce.
uint32_t reducibleLevels(opj_codec_t* codec, uint32_t components) {
    opj_codestream_info_v2_t* info = opj_get_cstr_info(codec);
    if (info == nullptr) {
        return 0;
    }
    uint32_t levels = 0;
    if (info->m_default_tile_info.tccp_info != nullptr && info->nbcomps == components) {
        levels = 33;
        for (uint32_t i = 0; i < components; ++i) {
            levels = std::min(levels, info->m_default_tile_info.tccp_info[i].numresolutions);
        }
    }
    opj_destroy_cstr_info(&info);
    return levels;
}

uint8_t clampByte(double v) {
    return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

} // namespace

bool decodeJ2k(const uint8_t* data, size_t size, bool jp2, Image& image) {
    image.clear();
    if (!tilesFitTheData(data, size, jp2)) {
        return false;
    }
    Session s;
    s.codec = opj_create_decompress(jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    if (s.codec == nullptr) {
        return false;
    }
    opj_set_info_handler(s.codec, quiet, nullptr);
    opj_set_warning_handler(s.codec, quiet, nullptr);
    opj_set_error_handler(s.codec, quiet, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    if (!opj_setup_decoder(s.codec, &parameters)) {
        return false;
    }
    Reader reader{data, size, 0};
    s.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
    if (s.stream == nullptr) {
        return false;
    }
    opj_stream_set_user_data(s.stream, &reader, nullptr);
    opj_stream_set_user_data_length(s.stream, size);
    opj_stream_set_read_function(s.stream, readFn);
    opj_stream_set_skip_function(s.stream, skipFn);
    opj_stream_set_seek_function(s.stream, seekFn);
    if (!opj_read_header(s.stream, s.codec, &s.image) || s.image == nullptr) {
        return false;
    }
    const opj_image_t* img = s.image;
    if (img->numcomps == 0 || img->x1 <= img->x0 || img->y1 <= img->y0 ||
        !imageSizeAllowed(img->x1 - img->x0, img->y1 - img->y0)) {
        return false;
    }
    uint64_t samples = 0;
    for (uint32_t i = 0; i < img->numcomps; ++i) {
        samples += uint64_t{img->comps[i].w} * img->comps[i].h;
    }
    uint32_t reduce = 0;
    while ((samples >> (2 * reduce)) > kMaxDecodedSamples && reduce < 16) {
        ++reduce;
    }
    if ((samples >> (2 * reduce)) > kMaxDecodedSamples) {
        return false;
    }
    if (reduce > 0 && (reduce >= reducibleLevels(s.codec, img->numcomps) ||
                       !opj_set_decoded_resolution_factor(s.codec, reduce))) {
        return false;
    }
    const uint32_t storedW = img->comps[0].w;
    const uint32_t storedH = img->comps[0].h;
    if (!opj_decode(s.codec, s.stream, s.image) || !opj_end_decompress(s.codec, s.stream)) {
        return false;
    }
    const opj_image_comp_t& first = img->comps[0];
    if (!imageSizeAllowed(first.w, first.h)) {
        return false;
    }
    const uint32_t w = first.w;
    const uint32_t h = first.h;
    Plane planes[4]{};
    int colourCount = 0;
    const opj_image_comp_t* alphaComp = nullptr;
    for (uint32_t i = 0; i < img->numcomps; ++i) {
        const opj_image_comp_t& c = img->comps[i];
        if (c.data == nullptr || c.w == 0 || c.h == 0 || c.prec == 0 || c.prec > 31) {
            return false;
        }
        if (c.alpha != 0 || (i == 3 && img->color_space != OPJ_CLRSPC_CMYK) ||
            (i == 1 && img->numcomps == 2)) {
            if (alphaComp == nullptr) {
                alphaComp = &c;
            }
            continue;
        }
        if (colourCount < 3) {
            int32_t offset = c.sgnd ? (int32_t{1} << (c.prec - 1)) : 0;
            planes[colourCount++] = {&c, w, h, offset, (int64_t{1} << c.prec) - 1};
        }
    }
    if (colourCount == 0) {
        return false;
    }
    Plane alpha{};
    if (alphaComp != nullptr) {
        int32_t offset = alphaComp->sgnd ? (int32_t{1} << (alphaComp->prec - 1)) : 0;
        alpha = {alphaComp, w, h, offset, (int64_t{1} << alphaComp->prec) - 1};
    }
    const bool grey = colourCount < 3;
    const bool sycc = !grey && img->color_space == OPJ_CLRSPC_SYCC;
    if (!image.create(w, h, 24)) {
        return false;
    }
    image.setSourceSize(storedW, storedH);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* d = image.row(y);
        for (uint32_t x = 0; x < w; ++x, d += 3) {
            uint32_t r = planes[0].at(x, y);
            uint32_t g = grey ? r : planes[1].at(x, y);
            uint32_t b = grey ? r : planes[2].at(x, y);
            if (sycc) {
                double yy = r;
                double cb = static_cast<double>(g) - 128.0;
                double cr = static_cast<double>(b) - 128.0;
                r = clampByte(yy + 1.402 * cr);
                g = clampByte(yy - 0.344136 * cb - 0.714136 * cr);
                b = clampByte(yy + 1.772 * cb);
            }
            if (alphaComp != nullptr) {
                uint32_t a = alpha.at(x, y);
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            d[0] = static_cast<uint8_t>(b);
            d[1] = static_cast<uint8_t>(g);
            d[2] = static_cast<uint8_t>(r);
        }
    }
    return true;
}
