#include "engine/show/show_worker_win.h"

#include "engine/media/animation_control_win.h"
#include "engine/media/clock_win.h"
#include "engine/media/video_player_win.h"
#include "engine/settings/folder_settings.h"
#include "engine/show/caption_text.h"
#include "engine/show/dpi_context_win.h"
#include "engine/show/folder_fallback.h"
#include "engine/show/folder_scan_win.h"
#include "engine/show/folder_sequence.h"
#include "engine/show/image_compose.h"
#include "engine/show/image_layout.h"
#include "engine/show/monitor_layout.h"
#include "engine/show/pane_candidates.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_timing.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "imaging/decode_wic_win.h"
#include "imaging/exif.h"
#include "imaging/orient.h"
#include "imaging/picture_metadata_win.h"

namespace {

HANDLE openShowEvent(const char* name) {
    return ::OpenEventA(SYNCHRONIZE | EVENT_MODIFY_STATE, FALSE, name);
}

void closeHandle(HANDLE& handle) {
    if (handle != nullptr)
        ::CloseHandle(handle);
    handle = nullptr;
}

ImageSettings openingImageSettings(const OpeningItem& opening) {
    ImageSettings images{};
    images.size = opening.imageSize;
    images.resample = opening.resample;
    images.sharpen = opening.sharpen;
    images.alignment = opening.alignment;
    images.backgroundStyle = opening.backgroundStyle;
    images.backgroundColour = opening.backgroundColour;
    images.palette = opening.palette;
    return images;
}

// A request with the image settings it is shown with (the user's, or the
// opening item's own parameters).
std::unique_ptr<ShowImageRequest> newRequest(const ImageSettings& images) {
    auto request = std::make_unique<ShowImageRequest>();
    request->eyedrop = images.backgroundStyle != 0 ? 1 : 0;
    request->background = images.backgroundStyle != 0 ? 0 : images.backgroundColour;
    request->alignment = images.alignment;
    request->resample = images.resample;
    request->palette = images.palette;
    request->size = images.size;
    request->sharpen = images.sharpen;
    return request;
}

// A referenced video or movie that is not there cannot be played: the item is
// passed over like a picture that cannot be read.
bool fileExists(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool stopRequested(HANDLE stop) {
    return ::WaitForSingleObject(stop, 0) != WAIT_TIMEOUT;
}

// The view the image will be composed in: the image view (on one monitor of
// several, or the window's whole client area), with the Images settings that
// scaling depends on.
ComposeParams viewParams(HWND window, const ImageSettings& images, UINT viewId = kImageViewId) {
    RECT client{};
    HWND view = ::GetDlgItem(window, static_cast<int>(viewId));
    ::GetClientRect(view != nullptr ? view : window, &client);
    ComposeParams params;
    params.viewWidth = static_cast<uint32_t>(client.right > 0 ? client.right : 0);
    params.viewHeight = static_cast<uint32_t>(client.bottom > 0 ? client.bottom : 0);
    params.size = images.size;
    params.resample = images.resample;
    params.sharpen = images.sharpen;
    return params;
}

// Larger picture files are passed over: nothing this size is a photo.
constexpr uint64_t kLargestPictureFile = 512ull << 20;

// A step of a folder show tries at most this many found pictures, for at most
// this long, before it gives the window its turn.
constexpr size_t kFolderTriesPerStep = 20;
constexpr uint64_t kFolderTryMs = 1000;

} // namespace

// The show of the user's folders: the walk, what it found, and its order.
struct FolderShow {
    FolderShow(FolderSequence::Order order, RandomSource& random) : sequence(order, random) {}
    std::vector<std::u16string> roots;
    std::vector<std::string> rootTexts; // each root as the user's list holds it
    FolderScanOptions options;
    FolderScanThread scan;
    FolderSequence sequence;
    int32_t caption = 0;          // a FolderCaption
    FolderPlace* place = nullptr; // sequential order only
    bool authorTextRead = false;
    std::u16string authorText; // the caption of the store's first item
    // When the folders give nothing: the store's own items, or a notice.
    FolderShowWatch watch;
    FolderShowSource source = FolderShowSource::Folders;
    bool storeItemsRead = false;
    uint32_t storeItems = 0;
    bool noticePosted = false;
};

namespace {

// Store captions are Windows-1252 text.
std::u16string wideFromWindows1252(const std::string& text) {
    if (text.empty())
        return {};
    const int n =
        ::MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    ::MultiByteToWideChar(1252, 0, text.data(), static_cast<int>(text.size()),
                          reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

// The caption of a folder picture, with a space each side; empty for none.
std::u16string folderCaptionText(int32_t choice, const FoundPictures& found, size_t index,
                                 const std::string& dateTaken, const std::u16string& author) {
    std::u16string text;
    switch (static_cast<FolderCaption>(choice)) {
    case FolderCaption::FileName: {
        text = found.name(index);
        const size_t dot = text.find_last_of(u'.');
        if (dot != std::u16string::npos && dot > 0)
            text.erase(dot);
        break;
    }
    case FolderCaption::FolderName:
        text = found.folderName(index);
        // A picture right in a drive's root: the drive names it.
        if (text.empty())
            text = pictureFolderName(found.path(index));
        break;
    case FolderCaption::DateTaken:
        text.assign(dateTaken.begin(), dateTaken.end());
        break;
    case FolderCaption::AuthorText:
        text = author;
        break;
    case FolderCaption::None:
        break;
    }
    if (text.empty())
        return {};
    return u" " + cutCaption(std::move(text), kCaptionMax) + u" ";
}

// The orientation and date of a folder picture in any format: from its own
// container where the EXIF parser reads it, else, for the formats the
// system's codecs decode, from the system's metadata reader.
PictureFacts folderPictureFacts(const std::vector<uint8_t>& data) {
    PictureFacts facts = readPictureFacts(data.data(), data.size());
    if (!facts.known && detectImageFormat(data.data(), data.size()) == kFormatAny)
        readSystemPictureFacts(data.data(), data.size(), facts);
    return facts;
}

} // namespace

void ShowWorker::useFolders(const FolderSource& source, int32_t caption, FolderPlace* place) {
    folders_ = std::make_unique<FolderShow>(settings_.display.order == 1
                                                ? FolderSequence::Order::Sequential
                                                : FolderSequence::Order::Random,
                                            random_);
    for (const std::string& folder : source.folders) {
        std::u16string root = expandFolder(folder);
        if (!root.empty()) {
            folders_->roots.push_back(std::move(root));
            folders_->rootTexts.push_back(folder);
        }
    }
    folders_->options.includeSubfolders = source.includeSubfolders;
    folders_->caption = caption;
    if (place != nullptr && settings_.display.order == 1) {
        folders_->place = place;
        std::lock_guard<std::mutex> hold(place->lock);
        // The saved root is found by its text: a root that gives nothing
        // today does not move the others. One no longer listed: from the start.
        const auto& texts = folders_->rootTexts;
        const auto root = std::find(texts.begin(), texts.end(), place->root);
        if (place->known && root != texts.end()) {
            const FolderPosition at{static_cast<uint32_t>(root - texts.begin()), place->relative};
            // The walk begins at the saved picture's folder, so the show
            // starts at once.
            folders_->options.startRoot = at.root;
            folders_->options.startAt = at.relative;
            folders_->sequence.resumeAfter(at);
        }
    }
}

ShowWorker::ShowWorker(ContentStore& store, const SaverSettings& settings,
                       const ContentInfo& content, std::string engineFolder, int32_t nextItemIndex,
                       std::atomic<int32_t>* position)
    : store_(store), settings_(settings), content_(content), engineFolder_(std::move(engineFolder)),
      position_(position),
      sequencer_(showConfig(settings.display, settings.mouse, content.hasImages != 0),
                 settings.effects.entries, nextItemIndex, random_),
      onScreen_(nextItemIndex) {}

ShowWorker::~ShowWorker() {
    cleanup();
}

bool ShowWorker::init() {
    // The C runtime keeps one generator per thread: seed this thread's.
    random_.seed();
    // A missing event is not an error: its waits then end only with the stop.
    videoEvent_ = openShowEvent(kVideoPlayNextEventName);
    animationEvent_ = openShowEvent(kFlashPlayNextEventName);
    effectEvent_ = openShowEvent(kEffectDoneEventName);
    if (folders_)
        folders_->scan.start(folders_->roots, folders_->options);
    return true;
}

void ShowWorker::cleanup() {
    if (folders_)
        folders_->scan.stop();
    closeHandle(videoEvent_);
    closeHandle(animationEvent_);
    closeHandle(effectEvent_);
}

void ShowWorker::run(HANDLE stop, HWND window) {
    if (!dpiMatched_) {
        // The views are measured in the window's own pixels.
        dpiMatched_ = true;
        matchThreadDpiToWindow(window);
    }
    postStartAudioWhenDue(window);
    serveSidePanes(stop, window);
    // A posted image is waited for in the same step, so that the end of its
    // transition is seen when it happens and its hold counts from there.
    bool more = true;
    while (more) {
        more = false;
        ShowAction action = sequencer_.next();
        if (action.kind == ShowActionKind::Hold) {
            // The hold goes on as a deadline; this step already moves on to
            // the next item, which is posted when the deadline has passed.
            beginHold(action.waitMs);
            sequencer_.reportWait(WaitResult::TimedOut);
            action = sequencer_.next();
        }
        more = step(stop, window, action);
        if (position_ != nullptr)
            position_->store(onScreen_);
    }
}

bool ShowWorker::step(HANDLE stop, HWND window, const ShowAction& action) {
    switch (action.kind) {
    case ShowActionKind::Nothing:
        break;
    case ShowActionKind::PlayOpening: {
        uint32_t holdMs = 0;
        const OpeningOutcome outcome = playOpening(stop, window, holdMs);
        sequencer_.reportOpening(outcome, holdMs);
        break;
    }
    case ShowActionKind::PostStartAudio:
        // Audio begins when the opening item is over, not when the first item
        // starts being prepared.
        startAudioDue_ = true;
        postStartAudioWhenDue(window);
        break;
    case ShowActionKind::ReadItemCount: {
        uint32_t count = 0;
        // A folder show has one item for the sequencer: "the next picture"
        // (or the notice), until it falls back to the store's own items.
        const bool ok = showingFolders() ? (count = 1, true)
                                         : store_.countGroup(records::kItemDataGroup, count);
        sequencer_.reportItemCount(ok, static_cast<int32_t>(count));
        break;
    }
    case ShowActionKind::ShowItem:
        if (const std::optional<ItemOutcome> outcome = showItem(stop, window, action)) {
            sequencer_.reportItem(*outcome);
            return *outcome == ItemOutcome::Image;
        }
        break;
    case ShowActionKind::WaitEffectDone:
    case ShowActionKind::WaitVideoDone: {
        const WaitResult result = waitFor(
            stop, action.kind == ShowActionKind::WaitEffectDone ? effectEvent_ : videoEvent_,
            window);
        sequencer_.reportWait(result);
        if (result == WaitResult::Signalled) {
            arrived_ = clockMs();
            arrivedKnown_ = true;
        }
        break;
    }
    case ShowActionKind::PollAnimation:
        // An animation is only posted while the control exists.
        sequencer_.reportAnimationStopped(!isAnimationPlaying());
        break;
    case ShowActionKind::Hold: {
        const DWORD result = ::WaitForSingleObject(stop, action.waitMs);
        sequencer_.reportWait(result == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Stopped);
        break;
    }
    }
    return false;
}

void ShowWorker::beginHold(uint32_t waitMs) {
    holdStart_ = arrivedKnown_ ? arrived_ : clockMs();
    arrivedKnown_ = false;
    holdMs_ = waitMs;
    holding_ = true;
}

uint32_t ShowWorker::holdRemaining() const {
    const uint64_t elapsed = clockMs() - holdStart_;
    return holding_ && elapsed < holdMs_ ? holdMs_ - static_cast<uint32_t>(elapsed) : 0;
}

bool ShowWorker::waitHoldEnd(HANDLE stop, HWND window) {
    // At most a hold's length, which never reaches the infinite wait.
    const uint32_t remaining = holdRemaining();
    if (remaining > 0 && waitServing(stop, nullptr, remaining, window) != WAIT_TIMEOUT)
        return false;
    holding_ = false;
    postStartAudioWhenDue(window);
    return true;
}

void ShowWorker::postStartAudioWhenDue(HWND window) {
    if (holdRemaining() == 0)
        holding_ = false;
    if (!startAudioDue_ || holding_)
        return;
    startAudioDue_ = false;
    ::PostMessageA(window, WM_START_AUDIO, 0, 0);
}

void ShowWorker::notify(int32_t index, PrepareStage stage, HANDLE stop) const {
    if (observer_ != nullptr)
        observer_->itemStage(index, stage, stop);
}

WaitResult ShowWorker::waitFor(HANDLE stop, HANDLE event, HWND window) {
    // Without an event nothing can report the item's end; only the stop
    // ends the wait.
    const DWORD result = waitServing(stop, event, INFINITE, window);
    return result == WAIT_OBJECT_0 + 1 ? WaitResult::Signalled : WaitResult::Stopped;
}

DWORD ShowWorker::waitServing(HANDLE stop, HANDLE event, DWORD timeoutMs, HWND window) {
    const HANDLE handles[2] = {stop, event};
    const DWORD count = event != nullptr ? 2 : 1;
    if (!dealer_)
        return ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    const uint64_t start = clockMs();
    for (;;) {
        serveSidePanes(stop, window);
        const uint64_t now = clockMs();
        uint64_t wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const uint64_t elapsed = now - start;
            if (elapsed >= timeoutMs)
                return WAIT_TIMEOUT;
            wait = timeoutMs - elapsed;
        }
        const uint64_t due = dealer_->nextDueAt();
        if (due != PaneDealer::kNever)
            wait = std::min<uint64_t>(wait, due > now ? due - now : 0);
        // A picture arriving on another pane is looked for every 50 ms.
        for (size_t p = 1; p < dealer_->paneCount(); ++p)
            if (dealer_->arriving(p))
                wait = std::min<uint64_t>(wait, 50);
        const DWORD result =
            ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(wait));
        if (result != WAIT_TIMEOUT)
            return result;
    }
}

void ShowWorker::setUpSidePanes(HWND window) {
    if (sidePanesChecked_ || sequencer_.phase() != ShowPhase::Main || sequencer_.itemCount() <= 0)
        return;
    // A folder show deals its found pictures once the walk has found one for
    // every monitor (or has ended); its notice stays on the primary.
    const bool folderPictures = folders_ && folders_->source == FolderShowSource::Folders;
    int32_t items = sequencer_.itemCount();
    if (folders_ && folders_->source == FolderShowSource::Notice)
        return;
    size_t views = 0;
    while (views + 1 < kMaxShowPanes &&
           ::GetDlgItem(window, static_cast<int>(kSidePaneViewIdBase + views + 1)) != nullptr)
        ++views;
    if (folderPictures) {
        bool walkEnded = false;
        const size_t found = folders_->scan.found().snapshot(walkEnded);
        if (!walkEnded && found < views + 1)
            return;
        items = static_cast<int32_t>(std::min<size_t>(found, INT32_MAX));
    }
    sidePanesChecked_ = true;
    // With fewer items than monitors the last monitors stay black.
    const size_t panes = activePaneCount(views + 1, items);
    if (panes < 2)
        return;
    dealer_ = std::make_unique<PaneDealer>(
        panes, holdMilliseconds(settings_.display.delay, settings_.display.delayUnit));
}

void ShowWorker::primaryShows(int32_t index) {
    if (!dealer_)
        return;
    dealer_->shown(0, index);
    dealer_->start(clockMs());
}

void ShowWorker::primaryReserves(int32_t index) {
    if (dealer_)
        dealer_->reserve(0, index);
}

void ShowWorker::serveSidePanes(HANDLE stop, HWND window) {
    setUpSidePanes(window);
    if (!dealer_ || !dealer_->started())
        return;
    for (size_t p = 1; p < dealer_->paneCount(); ++p)
        if (dealer_->arriving(p))
            if (const uint64_t at = takePaneArrived(p))
                dealer_->arrived(p, at);
    if (const size_t pane = dealer_->dueToPost(clockMs())) {
        takePaneArrived(pane); // a stale note would end the arrival at once
        if (sidePrepared_ && ::PostMessageA(window, WM_SHOW_IMAGE, pane,
                                            reinterpret_cast<LPARAM>(sidePrepared_.get())))
            sidePrepared_.release(); // the window owns it now
        else
            notePaneArrived(pane, clockMs()); // nothing arrives: the pane goes on
        sidePrepared_.reset();
        dealer_->posted(pane);
    }
    if (const size_t pane = dealer_->paneToPrepare())
        prepareSidePicture(stop, window, pane);
}

void ShowWorker::prepareSidePicture(HANDLE stop, HWND window, size_t pane) {
    // Videos, animations and unreadable items are passed over: videos and
    // animations play on the primary monitor only.
    const bool folderPictures = folders_ && folders_->source == FolderShowSource::Folders;
    PaneCandidates candidates =
        folderPictures
            ? PaneCandidates(
                  [this] {
                      const int64_t index = folders_->sequence.deal(folders_->scan.found());
                      return index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
                  },
                  static_cast<int32_t>(std::min<size_t>(folders_->scan.found().count(), INT32_MAX)),
                  *dealer_, pane)
            : PaneCandidates(sequencer_, *dealer_, pane);
    for (int32_t index = candidates.next(); index >= 0; index = candidates.next()) {
        const std::optional<bool> done = folderPictures
                                             ? prepareSideFolderPicture(stop, window, pane, index)
                                             : prepareSideItem(stop, window, pane, index);
        if (!done || *done)
            return;
    }
    dealer_->nothingFor(pane, clockMs());
}

std::optional<bool> ShowWorker::prepareSideItem(HANDLE stop, HWND window, size_t pane,
                                                int32_t index) {
    if (stopRequested(stop))
        return std::nullopt;
    ItemInfo info{};
    std::vector<uint8_t> data;
    if (!readItemInfo(store_, static_cast<uint32_t>(index), info) ||
        !readItemData(store_, static_cast<uint32_t>(index), data) ||
        classifyItemData(data.data(), data.size(), nullptr) != ItemForm::StillImage)
        return false;
    const ComposeParams params =
        viewParams(window, settings_.images, kSidePaneViewIdBase + static_cast<UINT>(pane));
    std::unique_ptr<Image> image = decode(data, params, stop);
    std::vector<uint8_t>().swap(data);
    if (stopRequested(stop))
        return std::nullopt;
    if (!image)
        return false;
    prepareImage(*image, params);
    if (stopRequested(stop))
        return std::nullopt;
    auto request = requestWithEffect(std::move(image), params);
    copyField(request->caption, captionText(fieldText(info.caption)));
    copyField(request->link, fieldText(info.link));
    sidePrepared_ = std::move(request);
    dealer_->prepared(pane, index);
    return true;
}

std::optional<bool> ShowWorker::prepareSideFolderPicture(HANDLE stop, HWND window, size_t pane,
                                                         int32_t index) {
    if (stopRequested(stop))
        return std::nullopt;
    const ComposeParams params =
        viewParams(window, settings_.images, kSidePaneViewIdBase + static_cast<UINT>(pane));
    std::u16string caption;
    std::unique_ptr<Image> image =
        readFolderPicture(static_cast<size_t>(index), params, stop, caption);
    if (stopRequested(stop))
        return std::nullopt;
    if (!image) {
        folderPictureFailed(static_cast<size_t>(index));
        return false;
    }
    prepareImage(*image, params);
    if (stopRequested(stop))
        return std::nullopt;
    auto request = requestWithEffect(std::move(image), params);
    copyField(request->caption, captionText(""));
    request->wideCaption = std::move(caption);
    sidePrepared_ = std::move(request);
    dealer_->prepared(pane, index);
    return true;
}

std::unique_ptr<Image> ShowWorker::readFolderPicture(size_t index, const ComposeParams& params,
                                                     HANDLE stop, std::u16string& caption,
                                                     int32_t readStage) {
    const FoundPictures& found = folders_->scan.found();
    const std::u16string path = found.path(index);
    // The first bytes say whether it is a picture at all: a file that is not
    // is never read whole.
    uint8_t head[kPictureHeadBytes];
    size_t headSize = 0;
    if (!readFileHeadWide(path, head, sizeof head, headSize) || !looksLikePicture(head, headSize))
        return nullptr;
    std::vector<uint8_t> data;
    const bool read = readFileWide(path, data, kLargestPictureFile, stop);
    folderReadTally().bytes.fetch_add(data.size(), std::memory_order_relaxed);
    if (!read)
        return nullptr;
    if (readStage >= 0)
        notify(readStage, PrepareStage::Read, stop);
    if (stopRequested(stop))
        return nullptr;
    if (folders_->caption == static_cast<int32_t>(FolderCaption::AuthorText) &&
        !folders_->authorTextRead) {
        folders_->authorTextRead = true;
        ItemInfo info{};
        if (readItemInfo(store_, 0, info))
            folders_->authorText = wideFromWindows1252(fieldText(info.caption));
    }
    // A photo is stored as the camera was held; its metadata says how to turn it.
    const PictureFacts facts = folderPictureFacts(data);
    caption =
        folderCaptionText(folders_->caption, found, index, facts.dateTaken, folders_->authorText);
    const int orientation = facts.orientation;
    ComposeParams decodeParams = params;
    if (orientation >= 5)
        std::swap(decodeParams.viewWidth, decodeParams.viewHeight);
    std::unique_ptr<Image> image = decode(data, decodeParams, stop, true);
    if (!image || !orientImage(*image, orientation))
        return nullptr;
    return image;
}

OpeningOutcome ShowWorker::playOpening(HANDLE stop, HWND window, uint32_t& holdMs) {
    OpeningItem opening{};
    if (!readOpeningParameters(store_, opening))
        return OpeningOutcome::Absent;
    std::vector<uint8_t> data;
    // An opening item whose data cannot be read or decoded is passed over like
    // any other item; retrying it would keep the show black for good.
    if (!readOpeningData(store_, data))
        return OpeningOutcome::Absent;

    std::string path;
    bool stopped = false;
    switch (classifyItemData(data.data(), data.size(), &path)) {
    case ItemForm::VideoReference: {
        // The opening video is shown at its own size and rate.
        OpeningVideo values;
        values.size = opening.videoSize;
        values.rate = opening.videoRate;
        handOverOpeningVideo(values);
        if (postReference(stop, window, WM_PLAY_VIDEO, 1, path, stopped))
            return OpeningOutcome::Video;
        takeOpeningVideo(values); // not posted: nothing will take them
        return OpeningOutcome::Absent;
    }
    case ItemForm::AnimationReference: {
        // The opening animation is scaled by its own size code.
        handOverOpeningAnimation(opening.animationSize);
        if (postReference(stop, window, WM_PLAY_ANIMATION, 0, path, stopped))
            return OpeningOutcome::Animation;
        int32_t unused = 0;
        takeOpeningAnimation(unused); // not posted: nothing will take it
        return OpeningOutcome::Absent;
    }
    case ItemForm::RefusedReference:
        return OpeningOutcome::Absent;
    case ItemForm::StillImage:
        break;
    }
    const ImageSettings images = openingImageSettings(opening);
    const ComposeParams params = viewParams(window, images);
    std::unique_ptr<Image> image = decode(data, params, stop);
    if (!image)
        return OpeningOutcome::Absent;
    std::vector<uint8_t>().swap(data);
    prepareImage(*image, params);
    auto request = newRequest(images);
    request->image = std::move(image);
    request->prepared = params.viewWidth > 0 && params.viewHeight > 0 ? 1 : 0;
    if (postImage(stop, window, std::move(request)) != PostResult::Posted)
        return OpeningOutcome::Absent;
    holdMs = holdMilliseconds(opening.delay, opening.delayUnit);
    return OpeningOutcome::Image;
}

std::optional<ItemOutcome> ShowWorker::showItem(HANDLE stop, HWND window,
                                                const ShowAction& action) {
    if (folders_) {
        const bool wasFolders = folders_->source != FolderShowSource::StoreItems;
        if (showingFolders())
            return showFolderPicture(stop, window, action);
        if (wasFolders)
            return ItemOutcome::Skipped; // the sequence begins again with the store's items
    }
    const auto index = static_cast<uint32_t>(action.index);
    // An item on another monitor (or coming there) is not shown here as well.
    if (dealer_ && !primaryMayTake(*dealer_, action.index, primarySkips_, sequencer_.itemCount())) {
        ++primarySkips_;
        return ItemOutcome::Skipped;
    }
    primarySkips_ = 0;
    ItemInfo info{};
    std::vector<uint8_t> data;
    if (!readItemInfo(store_, index, info) || !readItemData(store_, index, data))
        return ItemOutcome::Skipped;
    notify(action.index, PrepareStage::Read, stop);
    // Every stage of the preparation may take long: the stop is looked at
    // between them, so that leaving the show waits for one stage at most.
    if (stopRequested(stop))
        return std::nullopt;

    std::string path;
    bool posted = false;
    bool stopped = false;
    ItemOutcome outcome = ItemOutcome::Skipped;
    switch (classifyItemData(data.data(), data.size(), &path)) {
    case ItemForm::VideoReference:
        posted = postReference(stop, window, WM_PLAY_VIDEO, action.playOnce ? 1 : 0, path, stopped);
        outcome = ItemOutcome::Video;
        break;
    case ItemForm::AnimationReference:
        posted = postReference(stop, window, WM_PLAY_ANIMATION, action.loop ? 1 : 0, path, stopped);
        outcome = ItemOutcome::Animation;
        break;
    case ItemForm::RefusedReference:
        return ItemOutcome::Skipped;
    case ItemForm::StillImage: {
        const ComposeParams params = viewParams(window, settings_.images);
        std::unique_ptr<Image> image = decode(data, params, stop);
        std::vector<uint8_t>().swap(data); // the file bytes go before the image is scaled
        if (!image)
            return stopRequested(stop) ? std::nullopt : std::optional(ItemOutcome::Skipped);
        auto request = preparedRequest(action.index, std::move(image), params, stop);
        if (!request)
            return std::nullopt;
        copyField(request->caption, captionText(fieldText(info.caption)));
        copyField(request->link, fieldText(info.link));
        primaryReserves(action.index);
        const PostResult result = postImage(stop, window, std::move(request));
        stopped = result == PostResult::Stopped;
        posted = result == PostResult::Posted;
        outcome = ItemOutcome::Image;
        break;
    }
    }
    if (stopped)
        return std::nullopt;
    if (!posted)
        return ItemOutcome::Skipped;
    primaryShows(action.index);
    onScreen_ = action.index;
    notify(action.index, PrepareStage::Posted, stop);
    return outcome;
}

std::optional<ItemOutcome> ShowWorker::showFolderPicture(HANDLE stop, HWND window,
                                                         const ShowAction& action) {
    if (folders_->source == FolderShowSource::Notice)
        return showFolderNotice(stop, window, action);
    const FoundPictures& found = folders_->scan.found();
    const ComposeParams params = viewParams(window, settings_.images);
    std::u16string caption;
    std::unique_ptr<Image> image;
    int64_t index = FolderSequence::kNone;
    int32_t item = 0;
    // Pictures that cannot be shown are passed over in the same step, for a
    // bounded time, and never tried again in this show.
    const uint64_t began = clockMs();
    for (size_t tried = 0; !image; ++tried) {
        if (tried >= kFolderTriesPerStep || clockMs() - began >= kFolderTryMs)
            return ItemOutcome::Skipped; // the next step goes on
        index = folders_->sequence.next(found);
        if (index == FolderSequence::kNone)
            return ItemOutcome::Skipped; // nothing found yet: asked again next step
        // A picture on another monitor (or coming there) is not shown here as well.
        item = static_cast<int32_t>(std::min<int64_t>(index, INT32_MAX));
        if (dealer_ &&
            !primaryMayTake(*dealer_, item, primarySkips_,
                            static_cast<int32_t>(std::min<size_t>(found.count(), INT32_MAX)))) {
            ++primarySkips_;
            return ItemOutcome::Skipped;
        }
        primarySkips_ = 0;
        image = readFolderPicture(static_cast<size_t>(index), params, stop, caption, action.index);
        if (!image) {
            if (stopRequested(stop))
                return std::nullopt;
            folderPictureFailed(static_cast<size_t>(index));
        }
    }
    auto request = preparedRequest(action.index, std::move(image), params, stop);
    if (!request)
        return std::nullopt;
    copyField(request->caption, captionText(""));
    request->wideCaption = caption;
    primaryReserves(item);
    const PostResult result = postImage(stop, window, std::move(request));
    if (result == PostResult::Stopped)
        return std::nullopt;
    if (result == PostResult::Refused)
        return ItemOutcome::Skipped; // not on screen: the show's fallback still may come
    primaryShows(item);
    folders_->watch.shown();
    if (FolderPlace* place = folders_->place) {
        FolderPosition here = folders_->sequence.position(found);
        if (here.root < folders_->rootTexts.size()) {
            std::lock_guard<std::mutex> hold(place->lock);
            place->known = true;
            place->root = folders_->rootTexts[here.root];
            place->relative = std::move(here.relative);
        }
    }
    notify(static_cast<int32_t>(index), PrepareStage::Posted, stop);
    return ItemOutcome::Image;
}

void ShowWorker::folderPictureFailed(size_t index) {
    folders_->sequence.passedOver();
    folders_->sequence.failed(index);
    folders_->watch.passedOver(index);
}

bool ShowWorker::showingFolders() {
    if (!folders_ || folders_->source == FolderShowSource::StoreItems)
        return false;
    if (folders_->source == FolderShowSource::Notice)
        return true;
    bool walkEnded = false;
    const size_t found = folders_->scan.found().snapshot(walkEnded);
    const bool anyFolder = !folders_->roots.empty();
    // The store's item count is only needed once the folders may give nothing.
    if (!folders_->storeItemsRead && (!anyFolder || walkEnded)) {
        folders_->storeItemsRead = true;
        if (!store_.countGroup(records::kItemDataGroup, folders_->storeItems))
            folders_->storeItems = 0;
    }
    const FolderShowSource source =
        folders_->watch.source(anyFolder, walkEnded, found, folders_->storeItems);
    if (source == FolderShowSource::Folders)
        return true;
    folders_->source = source;
    if (source == FolderShowSource::Notice)
        return true;
    // The store's own show, from the item an older engine would show next;
    // its items are dealt to the monitors as any store's are.
    sequencer_.recount(onScreen_);
    dealer_.reset();
    sidePrepared_.reset();
    sidePanesChecked_ = false;
    primarySkips_ = 0;
    return false;
}

std::optional<ItemOutcome> ShowWorker::showFolderNotice(HANDLE stop, HWND window,
                                                        const ShowAction& action) {
    // Once posted, the notice stays: the walk has ended and finds no more.
    if (folders_->noticePosted)
        return ItemOutcome::Skipped;
    auto image = std::make_unique<Image>();
    if (!image->create(64, 48, 24))
        return ItemOutcome::Skipped;
    const ComposeParams params = viewParams(window, settings_.images);
    auto request = preparedRequest(action.index, std::move(image), params, stop);
    if (!request)
        return std::nullopt;
    request->hasEffect = 0;
    request->effect = TransitionEffect{};
    request->notice = 1;
    request->wideCaption = u" No pictures were found in the folders this screen saver shows. "
                           u"Choose folders on the Pictures page of its settings. ";
    const PostResult result = postImage(stop, window, std::move(request));
    if (result == PostResult::Stopped)
        return std::nullopt;
    if (result == PostResult::Refused)
        return ItemOutcome::Skipped;
    folders_->noticePosted = true;
    return ItemOutcome::Image;
}

bool ShowWorker::postReference(HANDLE stop, HWND window, UINT message, WPARAM flag,
                               const std::string& path, bool& stopped) {
    std::string resolved = engineFolder_ + path;
    for (char& c : resolved)
        if (c == '/')
            c = '\\';
    // Without the file, or without a control for an animation (none on this
    // system), the item is passed over. So is a video when the window had no
    // video control (and so no event) as this worker started: nothing would
    // ever report its end.
    if (!fileExists(resolved) || (message == WM_PLAY_ANIMATION && !animationControlExists()) ||
        (message == WM_PLAY_VIDEO && videoEvent_ == nullptr))
        return false;
    if (!waitHoldEnd(stop, window)) {
        stopped = true;
        return false;
    }
    char* block = newTextBlock(resolved);
    if (block == nullptr)
        return false;
    // The end of the previous video left the event set, and the window resets
    // it only when it takes this request: resetting it here keeps the wait
    // that follows from ending at once while the window is busy.
    if (message == WM_PLAY_VIDEO)
        ::ResetEvent(videoEvent_);
    // The movie counts as playing from now on, not only once the window has
    // started it.
    if (message == WM_PLAY_ANIMATION)
        noteAnimationPosted();
    if (!::PostMessageA(window, message, flag, reinterpret_cast<LPARAM>(block))) {
        if (message == WM_PLAY_ANIMATION)
            takeAnimationRequest();
        freeMessageBlock(block);
        return false;
    }
    return true;
}

std::unique_ptr<Image> ShowWorker::decode(const std::vector<uint8_t>& data,
                                          const ComposeParams& params, HANDLE stop,
                                          bool systemCodecs) {
    if (data.empty())
        return nullptr;
    // A large JPEG is decoded no larger than the view will show it.
    DecodeHint hint =
        params.viewWidth > 0 && params.viewHeight > 0 ? composeDecodeHint(params) : DecodeHint{};
    // A decode can take seconds; leaving the show does not wait for it. The
    // engine's decoders ask at every row group, and under Wine each look at
    // the event is a round trip to the server (a 24-megapixel photo would pay
    // ~2,000 of them), so they look at it only when the clock has moved since
    // the last look: a few milliseconds of decoding apart whatever a row group
    // costs. The system codecs ask once a band of many rows, and every band
    // looks.
    struct StopQuestion {
        HANDLE stop;
        DWORD lastLook;
        bool looked;
    } question{stop, 0, false};
    hint.cancelled = [](void* context) {
        auto* q = static_cast<StopQuestion*>(context);
        const DWORD now = ::GetTickCount();
        if (q->looked && now == q->lastLook)
            return false;
        q->looked = true;
        q->lastLook = now;
        return stopRequested(q->stop);
    };
    hint.context = &question;
    DecodeHint bandHint = hint;
    bandHint.cancelled = [](void* context) {
        return stopRequested(static_cast<StopQuestion*>(context)->stop);
    };
    auto image = std::make_unique<Image>();
    const int format = detectImageFormat(data.data(), data.size());
    if (image->decode(data.data(), data.size(), format, hint))
        return image;
    // A TIFF, WebP, HEIF or camera RAW from the user's folders: the system may
    // have a codec for it. Damaged files of the engine's formats stay refused.
    if (systemCodecs && format == kFormatAny && !stopRequested(stop) &&
        decodeWithSystemCodecs(data.data(), data.size(), *image, bandHint))
        return image;
    return nullptr;
}

std::unique_ptr<ShowImageRequest> ShowWorker::requestWithEffect(std::unique_ptr<Image> image,
                                                                const ComposeParams& params) {
    auto request = newRequest(settings_.images);
    request->image = std::move(image);
    request->prepared = params.viewWidth > 0 && params.viewHeight > 0 ? 1 : 0;
    if (const TransitionEffect* effect = sequencer_.drawEffect()) {
        request->effect = *effect;
        request->hasEffect = 1;
    }
    return request;
}

std::unique_ptr<ShowImageRequest> ShowWorker::preparedRequest(int32_t index,
                                                              std::unique_ptr<Image> image,
                                                              const ComposeParams& params,
                                                              HANDLE stop) {
    notify(index, PrepareStage::Decoded, stop);
    if (stopRequested(stop))
        return nullptr;
    prepareImage(*image, params);
    notify(index, PrepareStage::Prepared, stop);
    if (stopRequested(stop))
        return nullptr;
    auto request = requestWithEffect(std::move(image), params);
    return request;
}

ShowWorker::PostResult ShowWorker::postImage(HANDLE stop, HWND window,
                                             std::unique_ptr<ShowImageRequest> request) {
    if (!waitHoldEnd(stop, window))
        return PostResult::Stopped; // the request is freed here
    // The previous image's transition is over, and the window resets the event
    // again when it takes this one; resetting it here as well keeps the wait
    // that follows at once from seeing the previous image's signal.
    if (effectEvent_ != nullptr)
        ::ResetEvent(effectEvent_);
    // A window that is gone, or whose queue is full, takes nothing: the
    // request stays this worker's (it is freed here) and no transition will
    // end for it.
    if (!::PostMessageA(window, WM_SHOW_IMAGE, 0, reinterpret_cast<LPARAM>(request.get())))
        return PostResult::Refused;
    request.release(); // the window owns it now
    return PostResult::Posted;
}
