/*
 * Serves the other monitors' panes for the show worker. serve gathers facts until PaneDealing can
 * decide: the sequencer's phase and item count, the folder walk's progress, and how many pane
 * views the window has. It then runs a round through a Hands object. Hands routes PaneDealing's
 * calls back here, dealing, counting and preparing from the folder show when it supplies pictures
 * and from the sequencer otherwise. A prepared picture waits in prepared_ until post sends it to
 * the window as WM_SHOW_IMAGE.
 */
#include "engine/show/side_panes_win.h"

#include "engine/media/clock_win.h"
#include "engine/records/catalogue_records.h"
#include "engine/show/folder_show_win.h"
#include "engine/show/image_compose.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_messages_win.h"
#include "engine/show/show_timing.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"

// What a round of serving does with the window and the pictures.
class SidePanes::Hands : public SidePaneHands {
public:
    Hands(SidePanes& panes, HANDLE stop, HWND window)
        : panes_(panes), stop_(stop), window_(window) {}

    uint64_t now() override { return clockMs(); }
    uint64_t takeArrived(size_t pane) override { return takePaneArrived(pane); }
    void post(size_t pane) override {
        std::unique_ptr<ShowImageRequest>& prepared = panes_.prepared_;
        if (!prepared || !postBlock(window_, WM_SHOW_IMAGE, pane, prepared))
            notePaneArrived(pane, clockMs()); // nothing arrives: the pane goes on
        // Emptied whatever the post did, so the next prepare starts from nothing and no request is
        // posted twice.
        prepared.reset();
    }
    int32_t dealItem() override {
        return panes_.folderPictures() ? panes_.folders_->dealPicture()
                                       : panes_.sequencer_.dealItem();
    }
    int32_t itemCount() override {
        return panes_.folderPictures() ? panes_.folders_->pictureCount()
                                       : panes_.sequencer_.itemCount();
    }
    SidePicture prepare(size_t pane, int32_t item) override {
        return panes_.folderPictures() ? panes_.prepareFolderPicture(stop_, window_, pane, item)
                                       : panes_.prepareItem(stop_, window_, pane, item);
    }

private:
    SidePanes& panes_;
    HANDLE stop_;
    HWND window_;
};

SidePanes::SidePanes(ContentStore& store, const ImageSettings& images, ShowSequencer& sequencer,
                     uint32_t holdMs)
    : store_(store), images_(images), sequencer_(sequencer), dealing_(holdMs) {}

SidePanes::~SidePanes() = default;

// True only for a folder show whose source is Folders; with StoreItems or no folder show, items
// come from the sequencer.
bool SidePanes::folderPictures() const {
    return folders_ != nullptr && folders_->source() == FolderShowSource::Folders;
}

void SidePanes::serve(HANDLE stop, HWND window) {
    // Facts are gathered again on each serve until PaneDealing reports a decision, since the
    // folder walk or the views may not be ready yet.
    if (!dealing_.decided()) {
        DealingFacts facts;
        facts.mainSequence = sequencer_.phase() == ShowPhase::Main;
        facts.itemCount = sequencer_.itemCount();
        // Only a folder show that takes folders reports what it has found and whether its walk
        // ended; otherwise the facts keep their defaults.
        if (folders_ != nullptr && folders_->source() != FolderShowSource::StoreItems) {
            facts.source = folders_->source();
            facts.found = folders_->foundSoFar(facts.walkEnded);
        }
        // Counts on while the window has a child with id kSidePaneViewIdBase plus the count,
        // stopping at the first gap or at kMaxShowPanes.
        while (facts.paneCount < kMaxShowPanes &&
               ::GetDlgItem(window, static_cast<int>(kSidePaneViewIdBase + facts.paneCount)) !=
                   nullptr)
            ++facts.paneCount;
        dealing_.decide(facts);
    }
    Hands hands(*this, stop, window);
    dealing_.serve(hands);
}

void SidePanes::primaryShows(int32_t item) {
    dealing_.primaryShows(item, clockMs());
}

void SidePanes::reset() {
    dealing_.reset();
    prepared_.reset();
}

// Stop is checked before reading, after decoding and after building the request, so a stop during
// any long step returns Stopped. Data that is not a still image is Unusable, so videos and
// animations never reach a side pane.
SidePicture SidePanes::prepareItem(HANDLE stop, HWND window, size_t pane, int32_t index) {
    if (stopRequested(stop))
        return SidePicture::Stopped;
    ItemInfo info{};
    std::vector<uint8_t> data;
    if (!readItemInfo(store_, static_cast<uint32_t>(index), info) ||
        !readItemData(store_, static_cast<uint32_t>(index), data) ||
        classifyItemData(data.data(), data.size(), nullptr) != ItemForm::StillImage)
        return SidePicture::Unusable;
    ComposeParams params =
        viewParams(window, images_, kSidePaneViewIdBase + static_cast<UINT>(pane));
    params.motion = motion_.style;
    std::unique_ptr<Image> image = decodeForView(data, params, stop);
    // Swapping with an empty vector releases the encoded bytes' memory, not just their size,
    // before the request is built.
    std::vector<uint8_t>().swap(data);
    if (stopRequested(stop))
        return SidePicture::Stopped;
    if (!image)
        return SidePicture::Unusable;
    auto request =
        preparedImageRequest(images_, sequencer_, std::move(image), params, motion_, blurred_);
    if (stopRequested(stop))
        return SidePicture::Stopped;
    // Set only once no stop was asked, so a stopped preparation leaves prepared_ as it was.
    prepared_ = std::move(request);
    copyField(prepared_->caption, captionText(fieldText(info.caption)));
    copyField(prepared_->link, fieldText(info.link));
    return SidePicture::Ready;
}

SidePicture SidePanes::prepareFolderPicture(HANDLE stop, HWND window, size_t pane, int32_t index) {
    if (stopRequested(stop))
        return SidePicture::Stopped;
    ComposeParams params =
        viewParams(window, images_, kSidePaneViewIdBase + static_cast<UINT>(pane));
    params.motion = motion_.style;
    std::u16string caption;
    std::unique_ptr<Image> image =
        folders_->readPicture(static_cast<size_t>(index), params, stop, caption);
    if (stopRequested(stop))
        return SidePicture::Stopped;
    if (!image) {
        // A folder picture that cannot be read is reported to the folder show.
        folders_->failed(static_cast<size_t>(index));
        return SidePicture::Unusable;
    }
    auto request =
        preparedImageRequest(images_, sequencer_, std::move(image), params, motion_, blurred_);
    if (stopRequested(stop))
        return SidePicture::Stopped;
    prepared_ = std::move(request);
    // The narrow field gets an empty caption; the folder picture's own text travels in
    // wideCaption, which the window draws in preference when it is not empty.
    copyField(prepared_->caption, captionText(""));
    prepared_->wideCaption = std::move(caption);
    return SidePicture::Ready;
}
