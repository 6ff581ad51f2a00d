#pragma once
// The byte blocks that travel with the show's messages (a track for the audio
// player, a path for the video or animation view): made by the sending thread,
// owned by the window from the moment they are posted, and freed by it on
// every path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

// Made by newMessageBlock, released by freeMessageBlock (nullptr is fine).
uint8_t* newMessageBlock(size_t size);
// A zero-terminated copy of text in a message block.
char* newTextBlock(std::string_view text);
void freeMessageBlock(void* block);

struct MessageBlockDeleter {
    void operator()(void* block) const { freeMessageBlock(block); }
};
using MessageBlock = std::unique_ptr<uint8_t, MessageBlockDeleter>;
