#pragma once
// AudioWorker: the worker that chooses the show's music. On its own thread it
// reads tracks whole from the audio store (its own ContentStore over the
// ".mbx" beside the engine) and posts each to the slide-show window with
// WM_PLAY_AUDIO_TRACK. It waits for the window's "AudioPlayNextEvent" before
// the first track (the opening item is over) and after each one (the track
// has ended), and pauses for the Background Audio delay between tracks. The
// decisions are AudioSequencer's; this class does the I/O for them.
#include "engine/records/saver_settings.h"
#include "engine/show/audio_sequencing.h"
#include "engine/show/random_source.h"
#include "engine/show/worker_threads_win.h"
#include "engine/store/content_store.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class AudioWorker : public Worker {
public:
    // `longModulePath` names the engine whose audio store is read.
    // `position`, when given, follows nextAudioIndex after every step, so the
    // caller can save it once the worker is stopped.
    AudioWorker(std::string longModulePath, const AudioSettings& settings, int32_t nextAudioIndex,
                std::atomic<int32_t>* position = nullptr);
    ~AudioWorker() override;

    // Opens the audio store and "AudioPlayNextEvent"; false (the thread ends,
    // the show goes on without music) when there is no store, no track or no
    // event.
    bool init() override;
    void cleanup() override;
    void run(HANDLE stop, HWND window) override;

    // Null before init.
    const AudioSequencer* sequencer() const { return sequencer_.get(); }

private:
    bool sendTrack(HWND window, int32_t index);

    std::string modulePath_;
    AudioConfig config_;
    int32_t startIndex_;
    std::atomic<int32_t>* position_;
    ContentStore store_;
    HANDLE event_ = nullptr;
    CrtRandom random_;
    std::unique_ptr<AudioSequencer> sequencer_;
};
