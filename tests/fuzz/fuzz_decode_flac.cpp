// Decodes arbitrary bytes with the FLAC track decoder.
#include "tests/fuzz/fuzz_audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzAudio(data, size, openFlacDecoder);
}
