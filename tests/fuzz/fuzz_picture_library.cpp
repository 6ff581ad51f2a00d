// Fuzzes the picture library's reader: the input is a library file. It is read
// as it is, and again with its checksum made right, so that the fuzzer gets
// past the checksum into the layout. A file that reads must write back to the
// same bytes; the library read is then merged with a walk and drawn from in
// both orders. No single allocation may be much larger than the file: a count
// taken from a damaged file must never reach an allocator.
#include "engine/show/picture_library.h"
#include "tests/support/replace_new.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

size_t allowedBlock = 0;
bool limitAllocations = false;

class CountingRandom : public RandomSource {
public:
    int32_t next() override { return (state_ = state_ * 1103515245u + 12345u) >> 17; }

private:
    uint32_t state_ = 1;
};

void exercise(const uint8_t* data, size_t size) {
    PictureLibrary lib;
    if (lib.load(data, size) != LibraryLoad::Loaded)
        return;
    limitAllocations = false;
    std::vector<uint8_t> again;
    if (!lib.save(again) || again.size() != size || !std::equal(again.begin(), again.end(), data)) {
        std::fprintf(stderr, "fuzz_picture_library: a file read does not write back the same\n");
        std::abort();
    }
    limitAllocations = true;
    CountingRandom random;
    for (int i = 0; i < 4; ++i) {
        lib.nextRandom(random);
        lib.nextSequential();
    }
    for (size_t i = 0; i < lib.count() && i < 16; ++i) {
        lib.path(i);
        lib.failed(i, PictureFailure::Unreadable);
    }
    // A walk that lists the first folder again, with one picture changed and
    // one new, and stops there.
    LibraryMerge merge(lib);
    if (lib.count() > 0) {
        merge.folder(lib.rootOf(0), lib.folderPath(0));
        const PictureFile file = lib.file(0);
        merge.picture(lib.name(0), {file.size + 1, file.written});
        merge.picture(u"new.jpg", {1, 2});
    }
    merge.finish(false, lib);
    lib.nextRandom(random);
    lib.nextSequential();
}

} // namespace

void* testAllocate(std::size_t size) {
    if (limitAllocations && size > allowedBlock) {
        std::fprintf(stderr,
                     "fuzz_picture_library: a block of %zu bytes for a file of limited size\n",
                     size);
        std::abort();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    allowedBlock = 4 * size + (1 << 16);
    limitAllocations = true;
    exercise(data, size);
    if (size >= PictureLibrary::kHeaderBytes + 4) {
        limitAllocations = false;
        std::vector<uint8_t> sealed(data, data + size);
        const uint32_t sum = crc32(sealed.data(), size - 4);
        for (int k = 0; k < 4; ++k)
            sealed[size - 4 + k] = static_cast<uint8_t>(sum >> (8 * k));
        limitAllocations = true;
        exercise(sealed.data(), sealed.size());
    }
    limitAllocations = false;
    return 0;
}
