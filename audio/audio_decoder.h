#pragma once
// Decoding of background-audio tracks from memory. A track is recognised by
// its content, never by a name: PCM WAV (read here), MPEG audio (libmpg123),
// Ogg Vorbis (libvorbisfile) and FLAC (libFLAC), each read through callbacks
// on the bytes in memory. Every decoder gives 16-bit signed interleaved
// samples, one or two channels, and knows the track's exact length when it
// opens, so that a player can compare how far it got with how long the track
// is.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

enum class AudioFormat : int32_t { Unknown = 0, Wave = 1, Mpeg = 2, OggVorbis = 3, Flac = 4 };

// The format the bytes look like (only the first bytes are looked at; the
// decoder decides whether the rest reads).
AudioFormat detectAudioFormat(const uint8_t* data, size_t size);
// "WAV", "MP3", "Ogg Vorbis", "FLAC" or "unknown".
const char* audioFormatName(AudioFormat format);

// Sample rates and channel counts a track may have; anything else is refused
// when the track opens.
inline constexpr uint32_t kMinSampleRate = 4000;
inline constexpr uint32_t kMaxSampleRate = 192000;
inline constexpr uint32_t kMaxChannels = 2;

struct PcmFormat {
    uint32_t sampleRate = 0;
    uint32_t channels = 0; // 1 or 2; samples are interleaved
    uint32_t bytesPerFrame() const { return channels * 2; }
};

class AudioDecoder {
public:
    virtual ~AudioDecoder() = default;
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    AudioFormat kind() const { return kind_; }
    const PcmFormat& format() const { return format_; }
    // The number of frames the track holds, as found when it opened.
    uint64_t lengthFrames() const { return length_; }
    double lengthSeconds() const {
        return format_.sampleRate == 0 ? 0.0 : static_cast<double>(length_) / format_.sampleRate;
    }

    // Decodes up to `frames` frames into `out` (frames x channels samples).
    // Returns the frames written: fewer only at the end of the track or at a
    // damaged part that cannot be read past, 0 from then on.
    virtual size_t read(int16_t* out, size_t frames) = 0;

protected:
    AudioDecoder() = default;
    AudioFormat kind_ = AudioFormat::Unknown;
    PcmFormat format_;
    uint64_t length_ = 0;
};

// A decoder over data (which is not copied and must outlive the decoder), or
// null when no decoder reads it: an unknown format, a header that does not
// hold, a rate or channel count outside the limits, or no audio at all.
std::unique_ptr<AudioDecoder> openAudioDecoder(const uint8_t* data, size_t size);

// Whether a whole track decodes: it opens, and reading it to its end gives
// the length it declared (within a few frames for damaged ends of MPEG data).
// On failure `why` says what is wrong.
bool checkAudioTrack(const uint8_t* data, size_t size, std::string* why = nullptr);
