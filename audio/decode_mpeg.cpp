// MPEG audio (layers I to III) through libmpg123, reading the bytes in memory
// through its handle reader callbacks: nothing is written to a file.
#include "audio/audio_decoders.h"

#include <mpg123.h>

#include <cstring>
#include <mutex>

namespace {

// A read position over bytes in memory, for the reader callbacks.
struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

mpg123_ssize_t readSource(void* handle, void* buffer, size_t bytes) {
    auto* s = static_cast<MemorySource*>(handle);
    const size_t n = bytes < s->size - s->at ? bytes : s->size - s->at;
    std::memcpy(buffer, s->data + s->at, n);
    s->at += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t seekSource(void* handle, off_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(handle);
    long long base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<long long>(s->at);
    else if (whence == SEEK_END)
        base = static_cast<long long>(s->size);
    else if (whence != SEEK_SET)
        return -1;
    const long long to = base + offset;
    if (to < 0 || to > static_cast<long long>(s->size))
        return -1;
    s->at = static_cast<size_t>(to);
    return static_cast<off_t>(to);
}

bool libraryReady() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = mpg123_init() == MPG123_OK; });
    return ready;
}

class MpegDecoder : public AudioDecoder {
public:
    MpegDecoder(const uint8_t* data, size_t size) { source_ = {data, size, 0}; }
    ~MpegDecoder() override {
        if (handle_ != nullptr) {
            mpg123_close(handle_);
            mpg123_delete(handle_);
        }
    }

    bool open() {
        int error = 0;
        handle_ = mpg123_new(nullptr, &error);
        if (handle_ == nullptr)
            return false;
        // Frankenstein streams (tracks glued together with another format
        // behind) are cut at the change rather than followed.
        const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_NO_FRANKENSTEIN;
        if (mpg123_param(handle_, MPG123_FLAGS, flags, 0) != MPG123_OK ||
            mpg123_format_none(handle_) != MPG123_OK)
            return false;
        const long* rates = nullptr;
        size_t rateCount = 0;
        mpg123_rates(&rates, &rateCount);
        for (size_t i = 0; i < rateCount; ++i)
            mpg123_format(handle_, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        if (mpg123_replace_reader_handle(handle_, readSource, seekSource, nullptr) != MPG123_OK ||
            mpg123_open_handle(handle_, &source_) != MPG123_OK)
            return false;
        // The exact length: every frame is looked at once when the track opens.
        if (mpg123_scan(handle_) != MPG123_OK)
            return false;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK ||
            encoding != MPG123_ENC_SIGNED_16 || channels < 1 ||
            channels > static_cast<int>(kMaxChannels) || rate < static_cast<long>(kMinSampleRate) ||
            rate > static_cast<long>(kMaxSampleRate))
            return false;
        const off_t length = mpg123_length(handle_);
        if (length <= 0)
            return false;
        kind_ = AudioFormat::Mpeg;
        format_ = {static_cast<uint32_t>(rate), static_cast<uint32_t>(channels)};
        length_ = static_cast<uint64_t>(length);
        return true;
    }

    size_t read(int16_t* out, size_t frames) override {
        const size_t frameBytes = format_.bytesPerFrame();
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        size_t filled = 0;
        const size_t wanted = frames * frameBytes;
        while (!ended_ && filled < wanted) {
            size_t done = 0;
            const int result = mpg123_read(handle_, bytes + filled, wanted - filled, &done);
            filled += done;
            if (result == MPG123_NEW_FORMAT) {
                long rate = 0;
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle_, &rate, &channels, &encoding);
                // A stream that changes its rate or channels midway ends there.
                if (static_cast<uint32_t>(rate) != format_.sampleRate ||
                    static_cast<uint32_t>(channels) != format_.channels)
                    ended_ = true;
            } else if (result != MPG123_OK) {
                ended_ = true; // the end, or damage the library cannot read past
            } else if (done == 0) {
                ended_ = true;
            }
        }
        // A partial frame at a damaged end is dropped.
        return filled / frameBytes;
    }

private:
    MemorySource source_;
    mpg123_handle* handle_ = nullptr;
    bool ended_ = false;
};

// Bit rates in kbit/s by [MPEG-1 or not][layer - 1][index].
constexpr uint16_t kBitRates[2][3][15] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}},
};
constexpr uint32_t kSampleRates[3] = {44100, 48000, 32000};

struct FrameHeader {
    uint32_t version = 0; // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
    uint32_t layer = 0;
    uint32_t sampleRate = 0;
    size_t length = 0; // bytes, header included
};

// A frame header at p (4 bytes available); free-format frames (bit rate
// index 0) are not recognised, since their length is not in the header.
bool parseFrameHeader(const uint8_t* p, FrameHeader& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0)
        return false;
    const uint32_t versionBits = (p[1] >> 3) & 3u;
    const uint32_t layerBits = (p[1] >> 1) & 3u;
    const uint32_t bitRateIndex = p[2] >> 4;
    const uint32_t rateIndex = (p[2] >> 2) & 3u;
    const uint32_t padding = (p[2] >> 1) & 1u;
    if (versionBits == 1 || layerBits == 0 || bitRateIndex == 0 || bitRateIndex == 15 ||
        rateIndex == 3)
        return false;
    h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
    h.layer = 4 - layerBits;
    const bool mpeg1 = h.version == 1;
    h.sampleRate = kSampleRates[rateIndex] >> (mpeg1 ? 0 : h.version == 2 ? 1 : 2);
    const uint32_t bitRate = kBitRates[mpeg1 ? 0 : 1][h.layer - 1][bitRateIndex] * 1000u;
    if (h.layer == 1)
        h.length = (12 * bitRate / h.sampleRate + padding) * 4;
    else if (h.layer == 3 && !mpeg1)
        h.length = 72 * bitRate / h.sampleRate + padding;
    else
        h.length = 144 * bitRate / h.sampleRate + padding;
    return h.length >= 4;
}

} // namespace

bool looksLikeMpeg(const uint8_t* data, size_t size) {
    if (data == nullptr)
        return false;
    size_t at = 0;
    if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
        // The tag's size is four 7-bit bytes; a footer adds 10 bytes.
        if ((data[6] | data[7] | data[8] | data[9]) & 0x80)
            return false;
        const size_t tag =
            size_t{data[6]} << 21 | size_t{data[7]} << 14 | size_t{data[8]} << 7 | size_t{data[9]};
        at = 10 + tag + ((data[5] & 0x10) != 0 ? 10 : 0);
        // Some writers pad the tag with zero bytes beyond its stated size.
        constexpr size_t kPaddingLimit = 4096;
        const size_t limit = at + kPaddingLimit;
        while (at < size && at < limit && data[at] == 0)
            ++at;
    }
    FrameHeader first;
    if (at > size || size - at < 4 || !parseFrameHeader(data + at, first))
        return false;
    // The next frame must follow where the first one says it ends (unless
    // the first one is all there is).
    const size_t next = at + first.length;
    if (next > size)
        return false;
    if (size - next < 4)
        return true;
    FrameHeader second;
    return parseFrameHeader(data + next, second) && second.version == first.version &&
           second.layer == first.layer && second.sampleRate == first.sampleRate;
}

std::unique_ptr<AudioDecoder> openMpegDecoder(const uint8_t* data, size_t size) {
    if (!looksLikeMpeg(data, size) || !libraryReady())
        return nullptr;
    auto decoder = std::make_unique<MpegDecoder>(data, size);
    if (!decoder->open())
        return nullptr;
    return decoder;
}
