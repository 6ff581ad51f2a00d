#include "engine/show/worker_threads_win.h"

namespace {
constexpr DWORD kStepWaitMs = 50;
} // namespace

WorkerThreads::WorkerThreads(std::unique_ptr<Worker> showWorker,
                             std::unique_ptr<Worker> audioWorker, bool mute)
    : mute_(mute), showWorker_(std::move(showWorker)), audioWorker_(std::move(audioWorker)) {}

WorkerThreads::~WorkerThreads() {
    stop();
}

bool WorkerThreads::start(HWND window, bool preview) {
    if (running() || !showWorker_)
        return false;
    window_ = window;
    preview_ = preview;
    if (!startSlot(showThread_, showWorker_.get(), window))
        return false;
    if (!preview && !mute_ && audioWorker_)
        startSlot(audioThread_, audioWorker_.get(), window);
    return true;
}

void WorkerThreads::stop() {
    stopSlot(showThread_);
    stopSlot(audioThread_);
}

bool WorkerThreads::startSlot(Slot& slot, Worker* worker, HWND window) {
    slot.worker = worker;
    slot.window = window;
    slot.stop = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (slot.stop == nullptr)
        return false;
    slot.thread = ::CreateThread(nullptr, 0, threadMain, &slot, 0, nullptr);
    if (slot.thread == nullptr) {
        ::CloseHandle(slot.stop);
        slot.stop = nullptr;
        return false;
    }
    return true;
}

void WorkerThreads::stopSlot(Slot& slot) {
    if (slot.thread != nullptr) {
        ::SetEvent(slot.stop);
        ::WaitForSingleObject(slot.thread, INFINITE);
        ::CloseHandle(slot.thread);
        slot.thread = nullptr;
    }
    if (slot.stop != nullptr)
        ::CloseHandle(slot.stop);
    slot.stop = nullptr;
}

DWORD WINAPI WorkerThreads::threadMain(void* param) {
    // The slot outlives the thread: stop() waits for the thread before it
    // touches the slot again.
    const Slot& slot = *static_cast<const Slot*>(param);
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
