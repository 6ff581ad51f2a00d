// Decodes arbitrary bytes with the Ogg Vorbis track decoder.
#include "tests/fuzz/fuzz_audio.h"

// libvorbisfile 1.3.7 loses its list of stream serial numbers (8 bytes a
// stream) when a file with a broken header chain fails to open; the leak is
// the library's, in its error path, and is left out of the leak report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzAudio(data, size, openVorbisDecoder);
}
