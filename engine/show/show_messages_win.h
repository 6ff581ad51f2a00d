#pragma once
// Who owns the block that travels with one of the show's messages (see
// show_messages.h): the sender until the post succeeds, the window from then
// on. The window takes a block as it handles its message, and frees the blocks
// of the messages it will never handle.
#include "engine/media/message_block.h"
#include "engine/show/show_messages.h"

#include <windows.h>

#include <memory>

// Posts msg with the block as its lParam. When the post succeeds the window
// owns the block (block is released); when it fails block still holds it.
template <class T, class Deleter>
bool postBlock(HWND window, UINT msg, WPARAM wp, std::unique_ptr<T, Deleter>& block) {
    if (!::PostMessageA(window, msg, wp, reinterpret_cast<LPARAM>(block.get())))
        return false;
    block.release(); // the window owns it now
    return true;
}

// The window takes the block of the message it handles.
inline std::unique_ptr<ShowImageRequest> takeImageRequest(LPARAM lp) {
    return std::unique_ptr<ShowImageRequest>(reinterpret_cast<ShowImageRequest*>(lp));
}
inline MessageBlock takeMessageBlock(LPARAM lp) {
    return MessageBlock(reinterpret_cast<uint8_t*>(lp));
}

// Frees the block a message carries, for the messages that carry one.
void freePostedBlock(UINT msg, LPARAM lp);

// Removes the show's messages still queued for window, freeing their blocks:
// they will never be handled now, and the system would drop them with their
// blocks. A quit request met on the way is posted again.
void discardPendingShowMessages(HWND window);
