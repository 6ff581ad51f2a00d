// FLAC through libFLAC's stream decoder, reading the bytes in memory through
// its callbacks. Samples of any depth libFLAC decodes are brought to 16 bits.
#include "audio/audio_decoders.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

// The largest block a frame header can describe.
constexpr uint32_t kMaxBlockFrames = 65536;
// The fewest bytes a frame takes (header, one byte per subframe, CRC), so a
// declared length beyond what the bytes could hold is refused at once.
constexpr uint64_t kMinFrameBytes = 10;

// Owns a libFLAC stream decoder that pulls bytes from data_ through readCallback; decoded blocks
// land in pending_ through writeCallback and read() copies them out.
class FlacDecoder : public AudioDecoder {
public:
    FlacDecoder(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // finish() runs before delete() so the decoder releases its stream state first.
    ~FlacDecoder() override {
        if (decoder_ != nullptr) {
            FLAC__stream_decoder_finish(decoder_);
            FLAC__stream_decoder_delete(decoder_);
        }
    }

    bool open() {
        decoder_ = FLAC__stream_decoder_new();
        if (decoder_ == nullptr)
            return false;
        // MD5 checking is off; damage is caught instead by the frame checks in writeCallback.
        FLAC__stream_decoder_set_md5_checking(decoder_, false);
        // No seek, tell or length callbacks are given, so the stream is only read forward.
        if (FLAC__stream_decoder_init_stream(
                decoder_, readCallback, nullptr, nullptr, nullptr, eofCallback, writeCallback,
                metadataCallback, errorCallback, this) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;
        // haveInfo_ is set by metadataCallback during this call; without a STREAMINFO block the
        // track is refused.
        if (!FLAC__stream_decoder_process_until_end_of_metadata(decoder_) || damaged_ || !haveInfo_)
            return false;
        // A total of 0 means the stream did not declare its length, which is refused because the
        // length must be known at open.
        if (channels_ < 1 || channels_ > kMaxChannels || rate_ < kMinSampleRate ||
            rate_ > kMaxSampleRate || bits_ < 4 || bits_ > 32 || total_ == 0)
            return false;
        // Caps the declared length by what the bytes could hold: 1000 bytes allow at most (100 +
        // 1) × 65536 = 6619136 frames.
        if (total_ > (size_ / kMinFrameBytes + 1) * kMaxBlockFrames)
            return false;
        try {
            // Sized for the largest block, so writeCallback never needs to resize: stereo takes
            // 131072 samples.
            pending_.resize(size_t{kMaxBlockFrames} * channels_);
        } catch (const std::bad_alloc&) {
            return false;
        }
        kind_ = AudioFormat::Flac;
        format_ = {rate_, channels_};
        length_ = total_;
        return true;
    }

    // Gives pending frames first and decodes one more FLAC frame only when pending_ is empty,
    // until `frames` are filled or the track ends.
    size_t read(int16_t* out, size_t frames) override {
        size_t filled = 0;
        while (filled < frames) {
            if (pendingAt_ < pendingFrames_) {
                size_t n = pendingFrames_ - pendingAt_;
                if (n > frames - filled)
                    n = frames - filled;
                // Frames past the declared length are not given: the track
                // is as long as it said when it opened.
                if (n > length_ - delivered_)
                    n = static_cast<size_t>(length_ - delivered_);
                // delivered_ has reached length_, so any frames left over are discarded and the
                // track is over.
                if (n == 0) {
                    ended_ = true;
                    pendingAt_ = pendingFrames_;
                    break;
                }
                std::memcpy(out + filled * channels_, pending_.data() + pendingAt_ * channels_,
                            n * channels_ * sizeof(int16_t));
                pendingAt_ += n;
                filled += n;
                delivered_ += n;
                continue;
            }
            if (ended_)
                break;
            // One frame more; a damaged frame ends the track there.
            if (!FLAC__stream_decoder_process_single(decoder_) || damaged_ ||
                FLAC__stream_decoder_get_state(decoder_) == FLAC__STREAM_DECODER_END_OF_STREAM)
                ended_ = true;
        }
        return filled;
    }

private:
    // Copies up to the requested byte count from the current position; once every byte has been
    // handed over it reports end of stream.
    static FLAC__StreamDecoderReadStatus
    readCallback(const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* handle) {
        auto* self = static_cast<FlacDecoder*>(handle);
        const size_t left = self->size_ - self->at_;
        if (left == 0) {
            *bytes = 0;
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        }
        const size_t n = *bytes < left ? *bytes : left;
        std::memcpy(buffer, self->data_ + self->at_, n);
        self->at_ += n;
        *bytes = n;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }

    static FLAC__bool eofCallback(const FLAC__StreamDecoder*, void* handle) {
        auto* self = static_cast<FlacDecoder*>(handle);
        return self->at_ >= self->size_;
    }

    // Only the first STREAMINFO block counts; later ones and other block types are ignored.
    static void metadataCallback(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata,
                                 void* handle) {
        auto* self = static_cast<FlacDecoder*>(handle);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO || self->haveInfo_)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        self->haveInfo_ = true;
        self->rate_ = info.sample_rate;
        self->channels_ = info.channels;
        self->bits_ = info.bits_per_sample;
        self->total_ = info.total_samples;
    }

    static FLAC__StreamDecoderWriteStatus writeCallback(const FLAC__StreamDecoder*,
                                                        const FLAC__Frame* frame,
                                                        const FLAC__int32* const buffer[],
                                                        void* handle) {
        auto* self = static_cast<FlacDecoder*>(handle);
        const FLAC__FrameHeader& h = frame->header;
        // A frame that differs from the stream's description, or follows a
        // damaged one, ends the track. libFLAC writes more than one frame at
        // a time only to fill a gap left by a damaged frame; that ends it too.
        if (self->damaged_ || self->pending_.empty() || self->pendingAt_ < self->pendingFrames_ ||
            h.channels != self->channels_ || h.bits_per_sample != self->bits_ ||
            h.sample_rate != self->rate_ || h.blocksize > kMaxBlockFrames) {
            self->damaged_ = true;
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }
        // Brings each sample to 16 bits: a 24-bit 8388607 shifts right by 8 to 32767, and an 8-bit
        // 127 is multiplied by 256 to 32512.
        const uint32_t bits = self->bits_;
        for (uint32_t c = 0; c < self->channels_; ++c) {
            const FLAC__int32* in = buffer[c];
            int16_t* to = self->pending_.data() + c;
            for (uint32_t i = 0; i < h.blocksize; ++i) {
                int64_t v = in[i];
                if (bits > 16)
                    v >>= bits - 16;
                else
                    v *= int64_t{1} << (16 - bits);
                // Clamps values that exceed the declared depth, so the cast cannot wrap.
                if (v > 32767)
                    v = 32767;
                else if (v < -32768)
                    v = -32768;
                // to starts at channel c and steps by the channel count, interleaving the separate
                // channel buffers libFLAC supplies.
                to[size_t{i} * self->channels_] = static_cast<int16_t>(v);
            }
        }
        // The new block is marked unread; writeCallback refuses a block while an earlier one is
        // still unread.
        self->pendingFrames_ = h.blocksize;
        self->pendingAt_ = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void errorCallback(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus,
                              void* handle) {
        (void)handle;
    }

    const uint8_t* data_;
    size_t size_;
    // Read position in data_, advanced only by readCallback.
    size_t at_ = 0;
    FLAC__StreamDecoder* decoder_ = nullptr;
    bool haveInfo_ = false;
    // Set by writeCallback on a frame it refuses; open() and read() treat it as the end of usable
    // audio.
    bool damaged_ = false;
    bool ended_ = false;
    uint32_t rate_ = 0;
    uint32_t channels_ = 0;
    uint32_t bits_ = 0;
    uint64_t total_ = 0;
    std::vector<int16_t> pending_; // one decoded frame, interleaved
    // Frames held in pending_ and the next one to hand out; equal values mean pending_ is empty.
    size_t pendingFrames_ = 0;
    size_t pendingAt_ = 0;
    // Frames given so far, compared with length_ so output never exceeds the declared length.
    uint64_t delivered_ = 0;
};

} // namespace

std::unique_ptr<AudioDecoder> openFlacDecoder(const uint8_t* data, size_t size) {
    // The signature is checked again because this opener can also be called directly, not only
    // through openAudioDecoder.
    if (data == nullptr || size < 4 || std::memcmp(data, "fLaC", 4) != 0)
        return nullptr;
    auto decoder = std::make_unique<FlacDecoder>(data, size);
    if (!decoder->open())
        return nullptr;
    return decoder;
}
