#pragma once
// WorkerThreads: the show's worker threads. Each worker runs on its own
// thread in the same loop: wait up to 50 ms on its stop event, then take one
// step; the stop event ends the loop. Stopping sets the event and waits for
// the thread without a time limit, so no worker step may wait for the
// user-interface thread.
#include "engine/show/slide_show_wnd_win.h"

#include <windows.h>

#include <memory>

// One worker: the object a worker thread drives.
class Worker {
public:
    virtual ~Worker() = default;
    // Called on the worker's thread before the first step; false ends the
    // thread at once.
    virtual bool init() = 0;
    // Called on the worker's thread after the last step.
    virtual void cleanup() = 0;
    // One step. Every wait inside a step must include `stop`.
    virtual void run(HANDLE stop, HWND window) = 0;
};

class WorkerThreads : public ShowWorkerHost {
public:
    // The audio worker may be null (no background audio); it is also left
    // out in preview and when `mute` is set.
    WorkerThreads(std::unique_ptr<Worker> showWorker, std::unique_ptr<Worker> audioWorker,
                  bool mute);
    ~WorkerThreads() override;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Creates the stop events and starts the threads at normal priority.
    // False when the show thread could not be started.
    bool start(HWND window, bool preview) override;
    // Show thread first, then audio: set its stop event and wait for it to
    // end. Safe to call more than once.
    void stop() override;

    bool running() const { return showThread_.thread != nullptr; }

private:
    struct Slot {
        Worker* worker = nullptr;
        HANDLE stop = nullptr;
        HANDLE thread = nullptr;
        HWND window = nullptr;
    };
    static bool startSlot(Slot& slot, Worker* worker, HWND window);
    static void stopSlot(Slot& slot);
    static DWORD WINAPI threadMain(void* param);

    HWND window_ = nullptr;
    bool preview_ = false;
    bool mute_ = false;
    std::unique_ptr<Worker> showWorker_;
    std::unique_ptr<Worker> audioWorker_;
    Slot showThread_;
    Slot audioThread_;
};
