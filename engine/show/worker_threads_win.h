#pragma once
// WorkerThreads: the show's worker threads. Each worker runs on its own
// thread in the same loop: wait up to 50 ms on its stop event, then take one
// step; the stop event ends the loop. Stopping sets every stop event, then
// waits for the threads for a short time at most: a worker still inside a
// system call then (an open on a share that has dropped, a codec that hangs)
// is abandoned. An abandoned thread keeps its own share of its worker and
// stop event, so nothing it uses is freed under it, and it ends on its own
// when the call returns. What the worker was lent (the store, the settings)
// stays its owner's: the destructor waits for abandoned threads without a
// limit, so an owner that cannot wait ends the process before it (as the
// screen saver does). No worker step may wait for the user-interface thread.
#include "engine/show/slide_show_wnd_win.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    // How long stop() waits for all the threads together.
    static constexpr uint32_t kStopWaitMs = 250;

    // The audio worker may be null (no background audio); it is also left
    // out in preview and when `mute` is set.
    WorkerThreads(std::unique_ptr<Worker> showWorker, std::unique_ptr<Worker> audioWorker,
                  bool mute);
    ~WorkerThreads() override;
    WorkerThreads(const WorkerThreads&) = delete;
    WorkerThreads& operator=(const WorkerThreads&) = delete;

    // Called by stop() on its own thread once every stop event is set and
    // before any thread is waited for (the music goes silent with the key).
    void setBeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }
    // The time stop() waits for the threads (kStopWaitMs unless changed).
    void setStopWait(uint32_t ms) { stopWaitMs_ = ms; }

    // Creates the stop events and starts the threads at normal priority.
    // False when the show thread could not be started.
    bool start(HWND window, bool preview) override;
    // Sets the stop event of every thread, calls the before-wait function,
    // then waits for the threads (show first) within the stop wait in all;
    // a thread that has not ended by then is abandoned. Safe to call more
    // than once.
    void stop() override;

    bool running() const { return showThread_.thread != nullptr; }
    // True once stop() has left a thread running: its worker may still be
    // inside a call that refers to what its owner lent it (the store, the
    // settings), so the owner ends the process without freeing those.
    bool abandoned() const { return abandoned_; }

private:
    // What a thread uses, shared between it and this object: whichever lets
    // go last frees it.
    struct Shared {
        Shared() = default;
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        ~Shared();
        std::shared_ptr<Worker> worker;
        HANDLE stop = nullptr;
        HWND window = nullptr;
    };
    struct Slot {
        std::shared_ptr<Shared> shared;
        HANDLE thread = nullptr;
    };
    static bool startSlot(Slot& slot, const std::shared_ptr<Worker>& worker, HWND window);
    // Waits for the slot's thread until deadline (a tick count); false when
    // it was abandoned.
    bool waitSlot(Slot& slot, DWORD deadline);
    static DWORD WINAPI threadMain(void* param);

    HWND window_ = nullptr;
    bool preview_ = false;
    bool mute_ = false;
    bool abandoned_ = false;
    uint32_t stopWaitMs_ = kStopWaitMs;
    std::function<void()> beforeWait_;
    std::shared_ptr<Worker> showWorker_;
    std::shared_ptr<Worker> audioWorker_;
    Slot showThread_;
    Slot audioThread_;
    std::vector<HANDLE> abandonedThreads_;
};
