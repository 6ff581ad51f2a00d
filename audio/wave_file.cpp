/*
 * Builds a complete PCM WAV file in memory from interleaved 16-bit samples: a fixed 44-byte header
 * with a single fmt chunk and a single data chunk, then the samples in little-endian order. It
 * returns an empty vector when the sizes would not fit the header's 32-bit fields.
 */
#include "audio/wave_file.h"

#include <cstdint>
#include <cstring>

namespace {
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
constexpr size_t kHeaderSize = 44;
} // namespace

// 1000 stereo frames are 2000 samples, giving 4000 data bytes, a 4044-byte file and a RIFF size of
// 4036.
std::vector<uint8_t> encodeWave(const PcmFormat& format, std::span<const int16_t> samples) {
    // The sizes in the header are 32-bit.
    if (samples.size() > (UINT32_MAX - kHeaderSize) / 2)
        return {};
    const auto dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out(kHeaderSize + size_t{dataBytes});
    if (out.size() < kHeaderSize)
        return {};
    uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // The RIFF size counts everything after its own 8-byte header: 44 − 8 = 36 plus the data.
    put32(p + 4, 36 + dataBytes);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    put32(p + 16, 16);
    put16(p + 20, 1); // PCM
    put16(p + 22, format.channels);
    put32(p + 24, format.sampleRate);
    // Byte rate is rate times frame size: 44100 Hz stereo gives 176400.
    put32(p + 28, format.sampleRate * format.bytesPerFrame());
    put16(p + 32, format.bytesPerFrame());
    put16(p + 34, 16);
    std::memcpy(p + 36, "data", 4);
    put32(p + 40, dataBytes);
    for (size_t i = 0; i < samples.size(); ++i)
        put16(p + kHeaderSize + 2 * i, static_cast<uint16_t>(samples[i]));
    return out;
}
