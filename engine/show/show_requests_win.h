#pragma once
// What the keys of the show ask of the show worker: the window posts a
// request, the worker takes it while it holds a picture (show_worker_win.h).
// One queue per process, as the window and the worker are one per process;
// an event is set while requests wait, so the worker's waits can include it.
#include <windows.h>

enum class ShowRequest {
    Next,     // the next picture now (forward again after stepping back)
    Previous, // the picture shown before the one on screen
    Pause,    // the picture stays until Resume
    Resume,
    Hide, // the folder picture on screen is never shown again
};

// Queues a request; false when the queue is full (the key is dropped).
bool postShowRequest(ShowRequest request);
// The oldest request waiting; false when none waits.
bool takeShowRequest(ShowRequest& request);
// Drops every request (a new show begins).
void clearShowRequests();
// Manual-reset, set while a request waits; null when it cannot be made.
HANDLE showRequestEvent();
