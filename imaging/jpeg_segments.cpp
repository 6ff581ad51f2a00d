/*
 * Steps through the marker segments of JPEG data one call at a time, with the caller's pos
 * carrying the position between calls.
 */
#include "imaging/jpeg_segments.h"

bool nextJpegSegment(const uint8_t* data, size_t size, size_t& pos, JpegSegment& segment) {
    if (data == nullptr)
        return false;
    if (pos == 0) {
        if (size < 4 || data[0] != 0xFF || data[1] != 0xD8)
            return false;
        pos = 2;
    }
    while (pos <= size && size - pos >= 4) {
        if (data[pos] != 0xFF)
            return false;
        const uint8_t marker = data[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2; // markers without a length
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            return false;
        const size_t length = (size_t{data[pos + 2]} << 8) | data[pos + 3];
        // The length counts its own two bytes and must fit after the marker. A length of 16 gives
        // a 14-byte payload and moves pos 18 bytes on.
        if (length < 2 || length > size - pos - 2)
            return false;
        segment.marker = marker;
        segment.payload = data + pos + 4;
        segment.size = length - 2;
        pos += 2 + length;
        return true;
    }
    return false;
}
