/*
 * Recognises a track's format from its first bytes, hands the bytes to the matching format
 * decoder, and can check a whole track by decoding it to the end. detectAudioFormat feeds both
 * openAudioDecoder and checkAudioTrack. checkAudioTrack detects the format first, so it can tell
 * an unrecognised file apart from one that is recognised but will not open. It then drains the
 * decoder in fixed chunks and compares the frames it got with the length the decoder reported when
 * it opened.
 */
#include "audio/audio_decoder.h"

#include "audio/audio_decoders.h"

#include <cstring>
#include <vector>

AudioFormat detectAudioFormat(const uint8_t* data, size_t size) {
    if (data == nullptr)
        return AudioFormat::Unknown;
    // WAV needs 12 bytes because its second signature sits at offset 8, after the RIFF size field.
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0)
        return AudioFormat::Wave;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0)
        return AudioFormat::OggVorbis;
    if (size >= 4 && std::memcmp(data, "fLaC", 4) == 0)
        return AudioFormat::Flac;
    // MPEG is tried last because it has no fixed signature; looksLikeMpeg relies on an ID3 tag or
    // two consistent frame headers.
    if (looksLikeMpeg(data, size))
        return AudioFormat::Mpeg;
    return AudioFormat::Unknown;
}

const char* audioFormatName(AudioFormat format) {
    switch (format) {
    case AudioFormat::Wave:
        return "WAV";
    case AudioFormat::Mpeg:
        return "MP3";
    case AudioFormat::OggVorbis:
        return "Ogg Vorbis";
    case AudioFormat::Flac:
        return "FLAC";
    case AudioFormat::Unknown:
        break;
    }
    return "unknown";
}

// Each format opener checks its own signature again and may still return null, so a recognised
// format does not guarantee a decoder.
std::unique_ptr<AudioDecoder> openAudioDecoder(const uint8_t* data, size_t size) {
    switch (detectAudioFormat(data, size)) {
    case AudioFormat::Wave:
        return openWaveDecoder(data, size);
    case AudioFormat::Mpeg:
        return openMpegDecoder(data, size);
    case AudioFormat::OggVorbis:
        return openVorbisDecoder(data, size);
    case AudioFormat::Flac:
        return openFlacDecoder(data, size);
    case AudioFormat::Unknown:
        break;
    }
    return nullptr;
}

bool checkAudioTrack(const uint8_t* data, size_t size, std::string* why) {
    // Stores the reason only when the caller asked for one, and always yields false so each
    // failure path is a single return.
    auto fail = [why](std::string text) {
        if (why != nullptr)
            *why = std::move(text);
        return false;
    };
    const AudioFormat format = detectAudioFormat(data, size);
    if (format == AudioFormat::Unknown)
        return fail("not a WAV, MP3, Ogg Vorbis or FLAC file");
    std::unique_ptr<AudioDecoder> decoder = openAudioDecoder(data, size);
    if (!decoder)
        return fail(std::string("looks like ") + audioFormatName(format) +
                    " but does not decode (damaged, or an unsupported kind)");
    constexpr size_t kChunkFrames = 8192;
    // The buffer holds samples, not frames: 8192 frames of stereo need 16384 int16 values.
    std::vector<int16_t> buffer(kChunkFrames * decoder->format().channels);
    uint64_t frames = 0;
    for (;;) {
        const size_t n = decoder->read(buffer.data(), kChunkFrames);
        if (n == 0)
            break;
        frames += n;
    }
    // MPEG data damaged at its end may lose its last frame or so when decoded
    // (the length scan counts it); anything more is damage in the middle.
    const uint64_t slack = format == AudioFormat::Mpeg ? 1152 * 2 : 0;
    // For MPEG, 2304 frames may be missing: a declared 441000 passes with 438696 decoded, but
    // 438500 + 2304 = 440804 < 441000 fails.
    if (frames + slack < decoder->lengthFrames())
        return fail("decodes only " + std::to_string(frames) + " of its " +
                    std::to_string(decoder->lengthFrames()) + " samples");
    return true;
}
