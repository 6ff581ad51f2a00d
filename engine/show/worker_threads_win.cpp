/*
 * Runs each worker on its own Win32 thread, which polls a manual-reset stop event every 50 ms and
 * takes one step on each timeout. startSlot() builds a Shared block (worker, window, stop event)
 * and gives the thread its own heap-held shared_ptr to it, so the object and the thread each keep
 * the block alive. stop() sets every event, calls the before-wait hook, then waits on both slots
 * against one common deadline. A thread still running at the deadline goes to abandonedThreads_,
 * which the destructor waits on without limit.
 */
#include "engine/show/worker_threads_win.h"

namespace {
constexpr DWORD kStepWaitMs = 50;

bool tryPush(std::vector<HANDLE>& list, HANDLE h) {
    try {
        list.push_back(h);
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

WorkerThreads::Shared::~Shared() {
    if (stop != nullptr)
        ::CloseHandle(stop);
}

WorkerThreads::WorkerThreads(std::unique_ptr<Worker> showWorker,
                             std::unique_ptr<Worker> audioWorker, bool mute)
    : mute_(mute), showWorker_(std::move(showWorker)), audioWorker_(std::move(audioWorker)) {}

WorkerThreads::~WorkerThreads() {
    stop();
    for (HANDLE thread : abandonedThreads_) {
        ::WaitForSingleObject(thread, INFINITE);
        ::CloseHandle(thread);
    }
}

bool WorkerThreads::start(HWND window, bool preview) {
    if (running() || !showWorker_)
        return false;
    window_ = window;
    preview_ = preview;
    if (!startSlot(showThread_, showWorker_, window))
        return false;
    // If the audio thread fails to start, start() still succeeds and the show runs without audio.
    if (!preview && !mute_ && audioWorker_)
        startSlot(audioThread_, audioWorker_, window);
    return true;
}

void WorkerThreads::stop() {
    for (Slot* slot : {&showThread_, &audioThread_})
        if (slot->shared)
            ::SetEvent(slot->shared->stop);
    if (beforeWait_ && (showThread_.thread != nullptr || audioThread_.thread != nullptr))
        beforeWait_();
    // The deadline is computed once, so the show and audio waits together use at most stopWaitMs_.
    const DWORD deadline = ::GetTickCount() + stopWaitMs_;
    if (!waitSlot(showThread_, deadline))
        abandoned_ = true;
    if (!waitSlot(audioThread_, deadline))
        abandoned_ = true;
}

bool WorkerThreads::startSlot(Slot& slot, const std::shared_ptr<Worker>& worker, HWND window) {
    std::shared_ptr<Shared> shared;
    try {
        shared = std::make_shared<Shared>();
    } catch (...) {
        return false;
    }
    shared->worker = worker;
    shared->window = window;
    // Manual reset keeps the event signalled once set, so it also ends every later wait inside
    // run().
    shared->stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (shared->stop == nullptr)
        return false;
    // The thread's own share, which it lets go of as it ends.
    auto* parameter = new (std::nothrow) std::shared_ptr<Shared>(shared);
    if (parameter == nullptr)
        return false;
    slot.thread = ::CreateThread(nullptr, 0, threadMain, parameter, 0, nullptr);
    if (slot.thread == nullptr) {
        // The thread never took ownership of parameter, so it is freed here; the stop event is
        // closed when shared is released.
        delete parameter;
        return false;
    }
    slot.shared = std::move(shared);
    return true;
}

bool WorkerThreads::waitSlot(Slot& slot, DWORD deadline) {
    bool ended = true;
    if (slot.thread != nullptr) {
        // Unsigned subtraction read as signed stays correct across a tick-count wrap, and a
        // deadline already passed becomes a zero-length poll.
        const auto left = static_cast<int32_t>(deadline - ::GetTickCount());
        ended = ::WaitForSingleObject(slot.thread, left > 0 ? static_cast<DWORD>(left) : 0) ==
                WAIT_OBJECT_0;
        // An abandoned thread runs on with its own share of the slot.
        if (ended || !tryPush(abandonedThreads_, slot.thread))
            ::CloseHandle(slot.thread);
        slot.thread = nullptr;
    }
    slot.shared.reset();
    return ended;
}

DWORD WINAPI WorkerThreads::threadMain(void* param) {
    // Owning the heap copy releases the thread's share on every return, including when init()
    // fails, which skips cleanup().
    const std::unique_ptr<std::shared_ptr<Shared>> held(
        static_cast<std::shared_ptr<Shared>*>(param));
    const Shared& slot = **held;
    if (!slot.worker->init())
        return 0;
    for (;;) {
        const DWORD result = ::WaitForSingleObject(slot.stop, kStepWaitMs);
        if (result == WAIT_OBJECT_0)
            break;
        if (result == WAIT_TIMEOUT)
            slot.worker->run(slot.stop, slot.window);
        else if (result == WAIT_FAILED)
            break; // the stop event is gone: nothing could ever end a wait
    }
    slot.worker->cleanup();
    return 0;
}
