#pragma once
// SidePanes: the other monitors' panes when every monitor shows pictures of
// its own, for the show worker, which serves them between its own steps and
// during its waits. A pane's prepared picture is posted when the pane's time
// has come, then the next one is prepared: a still picture of the show's one
// sequence (a folder show's order, or the store's items) that no other pane
// shows or is about to. Videos and animations play on the primary monitor
// only. The decisions are PaneDealing's (pane_candidates.h); this class
// reads, decodes and posts.
#include "engine/records/saver_settings.h"
#include "engine/show/image_compose.h"
#include "engine/show/pane_candidates.h"
#include "engine/show/sequencing.h"

#include <windows.h>

#include <cstdint>
#include <memory>

class ContentStore;
class FolderShow;
struct ShowImageRequest;

class SidePanes {
public:
    // The store and the sequencer are the worker's; holdMs is the show's hold.
    SidePanes(ContentStore& store, const ImageSettings& images, ShowSequencer& sequencer,
              uint32_t holdMs);
    ~SidePanes();
    SidePanes(const SidePanes&) = delete;
    SidePanes& operator=(const SidePanes&) = delete;

    // A folder show deals its found pictures while it takes the folders; set
    // before the show starts.
    void useFolders(FolderShow* folders) { folders_ = folders; }
    // How the panes' pictures move (the show worker's choice).
    void setMotion(const MotionChoice& motion) { motion_ = motion; }
    // Whether the bars beside the panes' pictures are blurred copies of them.
    void setBlurredBackground(bool blurred) { blurred_ = blurred; }

    // Decides whether the items are dealt once that can be told (the window
    // has a view for every pane it deals to), then serves the panes: see
    // PaneDealing::serve.
    void serve(HANDLE stop, HWND window);
    bool dealing() const { return dealing_.dealer() != nullptr; }
    // How long, at most waitMs, a wait that begins at nowMs may last before
    // the panes need serving again.
    uint64_t waitBefore(uint64_t nowMs, uint64_t waitMs) const {
        return dealing_.waitBefore(nowMs, waitMs);
    }
    // The primary's pane: see PaneDealing.
    bool primaryTakes(int32_t item, int32_t itemCount) {
        return dealing_.primaryTakes(item, itemCount);
    }
    void primaryReserves(int32_t item) { dealing_.primaryReserves(item); }
    void primaryShows(int32_t item);
    // The show begins again with the store's own items: dealing is decided
    // afresh and the prepared picture goes.
    void reset();

private:
    class Hands;
    bool folderPictures() const;
    SidePicture prepareItem(HANDLE stop, HWND window, size_t pane, int32_t index);
    SidePicture prepareFolderPicture(HANDLE stop, HWND window, size_t pane, int32_t index);

    ContentStore& store_;
    const ImageSettings& images_;
    MotionChoice motion_;
    bool blurred_ = false;
    ShowSequencer& sequencer_;
    FolderShow* folders_ = nullptr;
    PaneDealing dealing_;
    std::unique_ptr<ShowImageRequest> prepared_; // for the dealer's prepared pane
};
