// PCM WAV: a RIFF file of chunks. Every chunk size is checked against the
// bytes that are really there before anything is read from the chunk.
#include "audio/audio_decoders.h"

#include <cstring>

namespace {

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kFmtMinSize = 16;

class WaveDecoder : public AudioDecoder {
public:
    WaveDecoder(const uint8_t* samples, uint32_t bitsPerSample, const PcmFormat& format,
                uint64_t frames)
        : samples_(samples), bits_(bitsPerSample) {
        kind_ = AudioFormat::Wave;
        format_ = format;
        length_ = frames;
    }

    size_t read(int16_t* out, size_t frames) override {
        const uint64_t left = length_ - position_;
        const size_t n = frames < left ? frames : static_cast<size_t>(left);
        const size_t count = n * format_.channels;
        const size_t bytesPerSample = bits_ / 8;
        const uint8_t* in = samples_ + position_ * format_.channels * bytesPerSample;
        for (size_t i = 0; i < count; ++i) {
            if (bits_ == 8) {
                // 8-bit WAV samples are unsigned, centred on 128.
                out[i] = static_cast<int16_t>((in[i] - 128) * 256);
            } else {
                out[i] = static_cast<int16_t>(le16(in + i * 2));
            }
        }
        position_ += n;
        return n;
    }

private:
    const uint8_t* samples_;
    uint32_t bits_;
    uint64_t position_ = 0;
};

} // namespace

std::unique_ptr<AudioDecoder> openWaveDecoder(const uint8_t* data, size_t size) {
    if (data == nullptr || size < kRiffHeaderSize || std::memcmp(data, "RIFF", 4) != 0 ||
        std::memcmp(data + 8, "WAVE", 4) != 0)
        return nullptr;
    // The RIFF size is often wrong in files written while recording; the
    // chunks themselves are checked against the real end instead.
    const uint8_t* fmt = nullptr;
    const uint8_t* samples = nullptr;
    uint32_t fmtSize = 0;
    uint32_t dataSize = 0;
    size_t at = kRiffHeaderSize;
    while (size - at >= kChunkHeaderSize) {
        const uint8_t* chunk = data + at;
        const uint32_t chunkSize = le32(chunk + 4);
        const size_t room = size - at - kChunkHeaderSize;
        if (chunkSize > room)
            return nullptr; // a chunk that claims more than the file holds
        const uint8_t* body = chunk + kChunkHeaderSize;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (fmt != nullptr)
                return nullptr;
            fmt = body;
            fmtSize = chunkSize;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (fmt == nullptr || samples != nullptr)
                return nullptr; // the format must come before the samples
            samples = body;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even size; the pad byte may be missing at
        // the very end of the file.
        const size_t advance = kChunkHeaderSize + chunkSize + (chunkSize & 1u);
        if (advance > size - at)
            break;
        at += advance;
    }
    if (fmt == nullptr || samples == nullptr || fmtSize < kFmtMinSize)
        return nullptr;
    uint16_t tag = le16(fmt);
    const uint32_t channels = le16(fmt + 2);
    const uint32_t rate = le32(fmt + 4);
    const uint32_t blockAlign = le16(fmt + 12);
    const uint32_t bits = le16(fmt + 14);
    if (tag == kFormatExtensible && fmtSize >= 40 && le16(fmt + 16) >= 22)
        tag = le16(fmt + 24); // the sub-format GUID begins with the format tag
    if (tag != kFormatPcm || (bits != 8 && bits != 16) || channels < 1 || channels > kMaxChannels ||
        rate < kMinSampleRate || rate > kMaxSampleRate || blockAlign != channels * (bits / 8))
        return nullptr;
    const uint64_t frames = dataSize / blockAlign; // a partial last frame is dropped
    if (frames == 0)
        return nullptr;
    return std::make_unique<WaveDecoder>(samples, bits, PcmFormat{rate, channels}, frames);
}
