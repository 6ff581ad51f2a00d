#pragma once
// ShowWorker: the worker that decides what the show puts on screen next. On
// its own thread it plays the opening item once, then picks items in random
// or sequential order, reads them from the content store, decodes still
// images and posts each item to the slide-show window. It learns that an item
// has arrived through the window's named events, and holds it on the stop
// event for the delay. The decisions themselves are ShowSequencer's; this
// class does the I/O for them.
#include "engine/settings/saver_settings.h"
#include "engine/show/random_source.h"
#include "engine/show/sequencing.h"
#include "engine/show/worker_threads_win.h"
#include "engine/store/catalogue_records.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ContentStore;
struct ShowImageRequest;

class ShowWorker : public Worker {
public:
    // `store` is read only by this worker while the show runs. References to
    // videos and animations are resolved against `engineFolder` (with its
    // trailing separator). `position`, when given, follows the item index
    // after every step, so the caller can save it once the worker is stopped.
    ShowWorker(ContentStore& store, const SaverSettings& settings, const ContentInfo& content,
               std::string engineFolder, int32_t nextItemIndex,
               std::atomic<int32_t>* position = nullptr);
    ~ShowWorker() override;

    bool init() override;
    void cleanup() override;
    void run(HANDLE stop, HWND window) override;

    const ShowSequencer& sequencer() const { return sequencer_; }

private:
    OpeningOutcome playOpening(HWND window, uint32_t& holdMs);
    ItemOutcome showItem(HWND window, const ShowAction& action);
    // Posts a video or animation reference; false when the item is passed over.
    bool postReference(HWND window, UINT message, WPARAM flag, const std::string& path);
    // Decodes still-image data for the window's view; null when it cannot be.
    std::unique_ptr<Image> decode(HWND window, const std::vector<uint8_t>& data,
                                  const ImageSettings& images) const;
    static bool postImage(HWND window, std::unique_ptr<ShowImageRequest> request);
    static WaitResult waitFor(HANDLE stop, HANDLE event);

    ContentStore& store_;
    SaverSettings settings_;
    ContentInfo content_;
    std::string engineFolder_;
    std::atomic<int32_t>* position_;
    CrtRandom random_;
    ShowSequencer sequencer_;
    HANDLE videoEvent_ = nullptr;
    HANDLE animationEvent_ = nullptr;
    HANDLE effectEvent_ = nullptr;
};
