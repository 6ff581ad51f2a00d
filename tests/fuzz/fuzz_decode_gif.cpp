// Decodes arbitrary bytes as GIF.
#include "tests/fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzDecode(data, size, kFormatGif);
}
