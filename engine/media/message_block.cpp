/*
 * A process-wide flag marks that a track could not be played, and message blocks are plain byte
 * arrays released with the matching delete[].
 */
#include "engine/media/message_block.h"

#include <atomic>
#include <cstring>
#include <new>

namespace {
std::atomic<bool> trackUnplayable{false};
} // namespace

void noteTrackPlayable(bool playable) {
    trackUnplayable.store(!playable);
}

bool takeTrackUnplayable() {
    // exchange reads and clears the flag in one step, so a note is seen by one taker only.
    return trackUnplayable.exchange(false);
}

uint8_t* newMessageBlock(size_t size) {
    // A zero size becomes one byte, so success never yields null; a failed allocation yields null
    // instead of throwing.
    return new (std::nothrow) uint8_t[size == 0 ? 1 : size];
}

char* newTextBlock(std::string_view text) {
    uint8_t* block = newMessageBlock(text.size() + 1);
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = 0;
    return reinterpret_cast<char*>(block);
}

void freeMessageBlock(void* block) {
    delete[] static_cast<uint8_t*>(block);
}
