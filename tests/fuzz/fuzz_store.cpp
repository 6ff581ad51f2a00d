// Fuzzes the store library: the input is a store file. Opens it read-only and
// runs every lookup and read over every name the directory holds, then every
// whole-record read the engine makes (descriptors, pictures, items,
// thumbnails, tracks), then opens it for update and commits, and reads the
// compacted result again. No single allocation may be much larger than the
// file: a size taken from a damaged directory must never reach an allocator.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "engine/store/store_file.h"
#include "tests/support/replace_new.h"

namespace {

// The largest block the code under test may take for an input of this size:
// records are at most the file, plus room for the lookup index's own blocks.
size_t allowedBlock = 0;
bool limitAllocations = false;

} // namespace

void* testAllocate(std::size_t size) {
    if (limitAllocations && size > allowedBlock) {
        std::fprintf(stderr, "fuzz_store: a block of %zu bytes for a file of limited size\n", size);
        std::abort();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

namespace {

std::string scratchPath() {
    static const std::string path = [] {
        std::random_device random;
        return (std::filesystem::temp_directory_path() /
                ("fuzz_store_" + std::to_string(random()) + ".ibx"))
            .string();
    }();
    return path;
}

std::string fieldText(const char (&field)[kStoreNameField]) {
    std::string text(field, kStoreNameField);
    return text.substr(0, text.find('\0'));
}

void readEverything(const std::string& path) {
    ContentStore store;
    if (!store.openPath(path, true))
        return;
    StoreHandle* handle = store.handle();
    std::vector<uint8_t> buffer(4096);
    const uint32_t entries = storeEntryCount(handle);
    for (uint32_t i = 0; i < entries && i < 64; ++i) {
        const StoreDirectoryEntry* entry = storeEntryAt(handle, i);
        const std::string group = fieldText(entry->group);
        const std::string name = fieldText(entry->name);
        uint32_t size = 0;
        uint32_t count = 0;
        storeSizeByName(handle, group.c_str(), name.c_str(), &size);
        storeCountGroup(handle, group.c_str(), &count);
        const uint32_t bufferSize = size < buffer.size() ? (size == 0 ? 1 : size) : 4096;
        store.readRecord(group.c_str(), name.c_str(), buffer.data(), bufferSize);
        storeReadByName(handle, group.c_str(), name.c_str(), buffer.data(), 1);
        for (uint32_t index = 0; index <= count && index < 8; ++index) {
            storeSizeByIndex(handle, group.c_str(), index, &size);
            store.readRecordAt(group.c_str(), index, buffer.data(), 4096);
        }
    }
    uint32_t count = 0;
    store.countGroup("100", count);
    store.sizeOf("info", "screensaver", count);
    store.readRecord("info", "content", buffer.data(), 28);

    // What the engine reads, with the sizes the directory gives.
    LoadedContent loaded{};
    loadStoreDescriptors(store, loaded);
    std::vector<uint8_t> data;
    readBannerPicture(store, data);
    readPreviewPicture(store, data);
    OpeningItem opening{};
    readOpeningParameters(store, opening);
    readOpeningData(store, data);
    readNotice(store, NoticeKind::VideoPlayerMissing, data);
    readNotice(store, NoticeKind::AnimationPlayerMissing, data);
    for (uint32_t i = 0; i < loaded.itemCount && i < 16; ++i) {
        ItemInfo info{};
        readItemInfo(store, i, info);
        readItemData(store, i, data);
        readThumbnail(store, i, data);
    }
    for (uint32_t i = 0; i < audioTrackCount(store) && i < 8; ++i)
        readAudioTrack(store, i, data);
    // The Read Me once more, whatever the interface record says.
    readWholeRecord(store, "000", "019", data);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = scratchPath();
    allowedBlock = 4 * size + (1 << 20);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    limitAllocations = true;
    readEverything(path);
    if (StoreHandle* update = storeOpen(path.c_str(), false)) {
        if (storeClose(update, false))
            readEverything(path);
    }
    limitAllocations = false;
    std::error_code ec;
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path + ".tmp", ec);
    return 0;
}
