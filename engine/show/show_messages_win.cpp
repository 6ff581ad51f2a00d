/*
 * Frees the blocks carried by the show's queued messages, and drains those messages without losing
 * a quit request.
 */
#include "engine/show/show_messages_win.h"

void freePostedBlock(UINT msg, LPARAM lp) {
    switch (msg) {
    case WM_SHOW_IMAGE:
        takeImageRequest(lp).reset();
        break;
    case WM_PLAY_VIDEO:
    case WM_PLAY_ANIMATION:
    case WM_PLAY_AUDIO_TRACK:
        takeMessageBlock(lp).reset();
        break;
    default:
        break;
    }
}

void discardPendingShowMessages(HWND window) {
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    // The filter spans every show message. WM_START_AUDIO and the view messages fall in the range
    // but carry no block, so freePostedBlock passes over them.
    while (::PeekMessageA(&msg, window, WM_PLAY_AUDIO_TRACK, WM_SHOW_IMAGE, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A quit request comes whatever the filter; keep it for the loop.
            quit = true;
            quitCode = msg.wParam;
            continue;
        }
        freePostedBlock(msg.message, msg.lParam);
    }
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
}
