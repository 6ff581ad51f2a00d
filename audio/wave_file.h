#pragma once
// Writes 16-bit PCM WAV files: the tools and tests make short tracks with it.
#include "audio/audio_decoder.h"

#include <cstdint>
#include <span>
#include <vector>

// A RIFF/WAVE file of interleaved 16-bit samples in the given format; empty
// when the samples do not fit the 32-bit sizes of the header.
std::vector<uint8_t> encodeWave(const PcmFormat& format, std::span<const int16_t> samples);
