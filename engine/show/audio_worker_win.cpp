#include "engine/show/audio_worker_win.h"

#include "engine/records/catalogue_records.h"
#include "engine/show/show_messages_win.h"
#include "engine/store/catalogue.h"

AudioWorker::AudioWorker(std::string longModulePath, const AudioSettings& settings,
                         int32_t nextAudioIndex, std::atomic<int32_t>* position)
    : modulePath_(std::move(longModulePath)), config_(audioConfig(settings)),
      startIndex_(nextAudioIndex), position_(position) {}

AudioWorker::~AudioWorker() {
    cleanup();
}

bool AudioWorker::init() {
    random_.seed();
    if (!store_.open(modulePath_, StoreKind::Audio, true))
        return false;
    uint32_t count = 0;
    if (!store_.countGroup(records::kAudioTrackGroup, count) || count == 0 ||
        count > static_cast<uint32_t>(INT32_MAX)) {
        store_.close();
        return false;
    }
    // The window creates the event only when the content has music.
    event_ = ::OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, kAudioPlayNextEventName);
    if (event_ == nullptr) {
        store_.close();
        return false;
    }
    sequencer_ = std::make_unique<AudioSequencer>(config_, static_cast<int32_t>(count), startIndex_,
                                                  random_);
    return true;
}

void AudioWorker::cleanup() {
    store_.close();
    if (event_ != nullptr)
        ::CloseHandle(event_);
    event_ = nullptr;
}

void AudioWorker::run(HANDLE stop, HWND window) {
    if (!sequencer_)
        return;
    const AudioAction action = sequencer_->next();
    switch (action.kind) {
    case AudioActionKind::Nothing:
        break;
    case AudioActionKind::WaitGoAhead: {
        const HANDLE handles[2] = {stop, event_};
        const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        const bool signalled = result == WAIT_OBJECT_0 + 1;
        sequencer_->reportWait(signalled ? WaitResult::Signalled : WaitResult::Stopped,
                               signalled && takeTrackUnplayable());
        break;
    }
    case AudioActionKind::SendTrack:
        sequencer_->reportTrack(sendTrack(window, action.index));
        break;
    case AudioActionKind::Pause: {
        const DWORD result = ::WaitForSingleObject(stop, action.waitMs);
        sequencer_->reportWait(result == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Stopped);
        break;
    }
    }
    if (position_ != nullptr)
        position_->store(sequencer_->nextAudioIndex());
}

bool AudioWorker::sendTrack(HWND window, int32_t index) {
    if (index < 0)
        return false;
    const std::string name = std::to_string(index);
    uint32_t size = 0;
    if (!store_.sizeOf(records::kAudioTrackGroup, name.c_str(), size) || size == 0)
        return false;
    // The size lies inside the store file, but a large track may still not
    // fit in memory: then it is unreadable like a damaged one.
    MessageBlock block(newMessageBlock(size));
    if (!block || !store_.readRecord(records::kAudioTrackGroup, name.c_str(), block.get(), size))
        return false;
    // The end of the previous track left the event set, and the window
    // resets it only when it takes this one: resetting it here keeps the wait
    // that follows from ending at once while the window is busy.
    ::ResetEvent(event_);
    takeTrackUnplayable();
    // When the window is gone its stop event follows; the worker waits for it.
    postBlock(window, WM_PLAY_AUDIO_TRACK, size, block);
    return true;
}
