#pragma once
// The marker segments at the head of a JPEG file, up to its first scan: the
// walk the metadata readers and the size probes share. Every segment handed
// out lies wholly inside the data. Portable.
#include <cstddef>
#include <cstdint>

struct JpegSegment {
    uint8_t marker = 0;               // the byte after 0xFF
    const uint8_t* payload = nullptr; // what follows the two length bytes
    size_t size = 0;                  // of the payload
};

// The next segment that carries a length; pos is 0 at the start (the file's
// start-of-image marker is checked then) and is advanced past the segment.
// Fill bytes and the markers without a length are stepped over. False at
// the first scan or the end-of-image marker, at the end of the data, and for
// data that is not a JPEG file or whose next segment is damaged (a byte that
// starts no marker, a length shorter than itself or running past the data).
bool nextJpegSegment(const uint8_t* data, size_t size, size_t& pos, JpegSegment& segment);
