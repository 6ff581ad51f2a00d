#pragma once
// The format decoders behind openAudioDecoder. Each returns null when its
// format does not read.
#include "audio/audio_decoder.h"

std::unique_ptr<AudioDecoder> openWaveDecoder(const uint8_t* data, size_t size);
std::unique_ptr<AudioDecoder> openMpegDecoder(const uint8_t* data, size_t size);
std::unique_ptr<AudioDecoder> openVorbisDecoder(const uint8_t* data, size_t size);
std::unique_ptr<AudioDecoder> openFlacDecoder(const uint8_t* data, size_t size);

// Whether the bytes begin with an MPEG audio stream: an ID3v2 tag, or a
// frame header followed by the next one where its length says.
bool looksLikeMpeg(const uint8_t* data, size_t size);
