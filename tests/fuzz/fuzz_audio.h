#pragma once
// The body shared by the audio decoder fuzzers: open the bytes with one
// decoder, check what it reports, decode the whole track and check the track
// as kestrel-pack does. Every C++ allocation is capped: nothing the decoders
// take may be sized from the input (the C libraries' own blocks are capped by
// libFuzzer's malloc limit).
#include "audio/audio_decoder.h"
#include "audio/audio_decoders.h"
#include "tests/support/replace_new.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz_audio {
inline bool limitAllocations = false;
// A decoder object and one read buffer are all there is.
constexpr size_t kLargestBlock = 256 * 1024;
// Enough for any input the fuzzer makes; a longer track is only decoded so far.
constexpr uint64_t kMostFrames = 1u << 24;
} // namespace fuzz_audio

void* testAllocate(std::size_t size) {
    if (fuzz_audio::limitAllocations && size > fuzz_audio::kLargestBlock) {
        std::fprintf(stderr, "fuzz_audio: a block of %zu bytes while decoding\n", size);
        std::abort();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

template <class Open> int fuzzAudio(const uint8_t* data, size_t size, Open open) {
    constexpr size_t kChunk = 4096;
    std::vector<int16_t> buffer(kChunk * kMaxChannels);
    fuzz_audio::limitAllocations = true;
    std::unique_ptr<AudioDecoder> decoder = open(data, size);
    if (decoder) {
        const PcmFormat& f = decoder->format();
        if (f.channels < 1 || f.channels > kMaxChannels || f.sampleRate < kMinSampleRate ||
            f.sampleRate > kMaxSampleRate || decoder->lengthFrames() == 0)
            __builtin_trap();
        uint64_t frames = 0;
        while (frames < fuzz_audio::kMostFrames) {
            const size_t n = decoder->read(buffer.data(), kChunk);
            if (n > kChunk)
                __builtin_trap();
            if (n == 0)
                break;
            frames += n;
        }
        // Once at its end, a decoder stays there.
        if (frames < fuzz_audio::kMostFrames && decoder->read(buffer.data(), kChunk) != 0)
            __builtin_trap();
        decoder.reset();
        if (frames < fuzz_audio::kMostFrames)
            checkAudioTrack(data, size);
    }
    fuzz_audio::limitAllocations = false;
    return 0;
}
