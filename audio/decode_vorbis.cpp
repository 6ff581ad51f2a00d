// Ogg Vorbis through libvorbisfile, reading the bytes in memory through its
// callbacks.
#include "audio/audio_decoders.h"

#include <vorbis/vorbisfile.h>

#include <cstring>

namespace {

// A forward and backward read position over bytes in memory, shared by the vorbisfile callbacks.
struct MemorySource {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t at = 0;
};

// Behaves like fread: returns whole items only. With size 1, count 4096 and 100 bytes left, it
// copies and returns 100.
size_t readSource(void* buffer, size_t size, size_t count, void* handle) {
    auto* s = static_cast<MemorySource*>(handle);
    if (size == 0)
        return 0;
    const size_t items = (s->size - s->at) / size;
    const size_t n = count < items ? count : items;
    std::memcpy(buffer, s->data + s->at, n * size);
    s->at += n * size;
    return n;
}

// Returns 0 on success and -1 for an unknown whence or a target outside 0..size; seeking to
// exactly size is allowed.
int seekSource(void* handle, ogg_int64_t offset, int whence) {
    auto* s = static_cast<MemorySource*>(handle);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<ogg_int64_t>(s->at);
    else if (whence == SEEK_END)
        base = static_cast<ogg_int64_t>(s->size);
    else if (whence != SEEK_SET)
        return -1;
    const ogg_int64_t to = base + offset;
    if (to < 0 || to > static_cast<ogg_int64_t>(s->size))
        return -1;
    s->at = static_cast<size_t>(to);
    return 0;
}

long tellSource(void* handle) {
    return static_cast<long>(static_cast<MemorySource*>(handle)->at);
}

// No close callback: the bytes belong to the caller and outlive the decoder.
constexpr ov_callbacks kCallbacks = {readSource, seekSource, nullptr, tellSource};

class VorbisDecoder : public AudioDecoder {
public:
    VorbisDecoder(const uint8_t* data, size_t size) { source_ = {data, size, 0}; }
    // ov_clear is called only when ov_open_callbacks succeeded, since opened_ is set just after
    // that.
    ~VorbisDecoder() override {
        if (opened_)
            ov_clear(&file_);
    }

    bool open() {
        if (ov_open_callbacks(&source_, &file_, nullptr, 0, kCallbacks) != 0)
            return false;
        opened_ = true;
        const vorbis_info* info = ov_info(&file_, -1);
        if (info == nullptr || info->channels < 1 ||
            info->channels > static_cast<int>(kMaxChannels) ||
            info->rate < static_cast<long>(kMinSampleRate) ||
            info->rate > static_cast<long>(kMaxSampleRate))
            return false;
        // Link -1 asks for the total over every link of a chained stream, which becomes the
        // track's length.
        const ogg_int64_t total = ov_pcm_total(&file_, -1);
        if (total <= 0)
            return false;
        kind_ = AudioFormat::OggVorbis;
        format_ = {static_cast<uint32_t>(info->rate), static_cast<uint32_t>(info->channels)};
        length_ = static_cast<uint64_t>(total);
        // -1 matches no real link, so the first successful read always checks that link's rate and
        // channels.
        link_ = -1;
        return true;
    }

    size_t read(int16_t* out, size_t frames) override {
        const size_t frameBytes = format_.bytesPerFrame();
        auto* bytes = reinterpret_cast<char*>(out);
        size_t filled = 0;
        const size_t wanted = frames * frameBytes;
        while (!ended_ && filled < wanted) {
            int link = 0;
            const size_t room = wanted - filled;
            // ov_read takes an int length, so each request is capped at 65536 bytes.
            const int ask = room > 65536 ? 65536 : static_cast<int>(room);
            // Asks for little-endian (0), 2-byte (2), signed (1) samples, matching the 16-bit
            // interleaved output.
            const long got = ov_read(&file_, bytes + filled, ask, 0, 2, 1, &link);
            if (got == OV_HOLE)
                continue; // a gap in the data: decoding goes on after it
            if (got <= 0) {
                ended_ = true;
                break;
            }
            if (link != link_) {
                // A chained stream that changes its rate or channels ends there.
                const vorbis_info* info = ov_info(&file_, link);
                // A link whose rate or channels differ from those found at open ends the track
                // before its bytes are counted.
                if (info == nullptr || static_cast<uint32_t>(info->rate) != format_.sampleRate ||
                    static_cast<uint32_t>(info->channels) != format_.channels) {
                    ended_ = true;
                    break;
                }
                link_ = link;
            }
            filled += static_cast<size_t>(got);
        }
        // A trailing partial frame is not counted in the returned frames.
        return filled / frameBytes;
    }

private:
    MemorySource source_;
    OggVorbis_File file_{};
    bool opened_ = false;
    bool ended_ = false;
    // The link whose format was last checked; a change triggers the check again.
    int link_ = -1;
};

} // namespace

std::unique_ptr<AudioDecoder> openVorbisDecoder(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 4 || std::memcmp(data, "OggS", 4) != 0)
        return nullptr;
    auto decoder = std::make_unique<VorbisDecoder>(data, size);
    if (!decoder->open())
        return nullptr;
    return decoder;
}
