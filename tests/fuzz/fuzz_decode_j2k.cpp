// Decodes arbitrary bytes as a JPEG 2000 codestream, and with format code 0,
// which recognises JP2 files as well.
#include "tests/fuzz/fuzz_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzDecode(data, size, kFormatJ2k);
    return fuzzDecode(data, size, kFormatAny);
}
