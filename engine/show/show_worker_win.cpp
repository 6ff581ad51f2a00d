#include "engine/show/show_worker_win.h"

#include "engine/media/animation_control_win.h"
#include "engine/media/clock_win.h"
#include "engine/media/video_player_win.h"
#include "engine/show/dpi_context_win.h"
#include "engine/show/image_layout.h"
#include "engine/show/monitor_layout.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_messages_win.h"
#include "engine/show/show_timing.h"
#include "engine/show/side_panes_win.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "imaging/decode_wic_win.h"

#include <algorithm>
#include <random>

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

} // namespace

bool stopRequested(HANDLE stop) {
    return ::WaitForSingleObject(stop, 0) != WAIT_TIMEOUT;
}

ComposeParams viewParams(HWND window, const ImageSettings& images, UINT viewId) {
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

std::unique_ptr<Image> decodeForView(const std::vector<uint8_t>& data, const ComposeParams& params,
                                     HANDLE stop, bool systemCodecs) {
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

MotionChoice motionChoice(const SaverSettings& settings) {
    MotionChoice choice;
    // Each its own pictures and the primary only draw each picture in one
    // view of one monitor.
    const auto mode = static_cast<MonitorMode>(settings.monitors);
    if ((settings.motion == kMotionGentle || settings.motion == kMotionLively) &&
        (mode == MonitorMode::Each || mode == MonitorMode::PrimaryOnly))
        choice.style = static_cast<MotionStyle>(settings.motion);
    choice.holdMs = holdMilliseconds(settings.display.delay, settings.display.delayUnit);
    return choice;
}

bool blurredBackground(const SaverSettings& settings) {
    if (backgroundChoice(settings.images.backgroundStyle, settings.backgroundBlur) !=
        kBackgroundBlurred)
        return false;
    HDC screen = ::GetDC(nullptr);
    if (screen == nullptr)
        return false;
    const bool paletteDisplay =
        ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES) <= 8;
    ::ReleaseDC(nullptr, screen);
    return !paletteDisplay;
}

std::unique_ptr<ShowImageRequest> preparedImageRequest(const ImageSettings& images,
                                                       ShowSequencer& sequencer,
                                                       std::unique_ptr<Image> image,
                                                       const ComposeParams& params,
                                                       const MotionChoice& motion, bool blurred) {
    // Both worker threads' pictures count in one sequence, so that zooming in
    // and out alternates across the show.
    static std::atomic<uint32_t> motionIndex{0};
    thread_local std::minstd_rand variation(::GetTickCount() ^ ::GetCurrentThreadId());
    MotionPath path;
    Image first;
    if (motion.style != MotionStyle::None && motion.holdMs > 0 &&
        prepareMotion(*image, params, motion.style, motionIndex.fetch_add(1),
                      std::uniform_real_distribution<double>(0.0, 1.0)(variation), motion.holdMs,
                      path, first)) {
        auto firstFrame = std::make_unique<Image>(std::move(first));
        auto request = requestWithEffect(images, sequencer, std::move(firstFrame), params);
        // The first frame fills the view exactly: fitted, it is placed 1:1.
        request->size = kSizeFit;
        request->sharpen = 0;
        request->motionPicture = std::move(image);
        request->motionPath = path;
        request->motionHoldMs = motion.holdMs;
        return request;
    }
    prepareImage(*image, params);
    // A moving picture covers its view; a still one may leave bars. Without
    // its backdrop (no memory for it) the eyedrop fills them.
    std::unique_ptr<Image> backdrop;
    if (blurred) {
        backdrop = std::make_unique<Image>();
        if (!prepareBackdrop(*image, params, *backdrop))
            backdrop.reset();
    }
    auto request = requestWithEffect(images, sequencer, std::move(image), params);
    request->backdrop = std::move(backdrop);
    return request;
}

std::unique_ptr<ShowImageRequest> requestWithEffect(const ImageSettings& images,
                                                    ShowSequencer& sequencer,
                                                    std::unique_ptr<Image> image,
                                                    const ComposeParams& params) {
    auto request = newRequest(images);
    request->image = std::move(image);
    request->prepared = params.viewWidth > 0 && params.viewHeight > 0 ? 1 : 0;
    if (const TransitionEffect* effect = sequencer.drawEffect()) {
        request->effect = *effect;
        request->hasEffect = 1;
    }
    return request;
}

ShowWorker::ShowWorker(ContentStore& store, const SaverSettings& settings,
                       const ContentInfo& content, std::string engineFolder, int32_t nextItemIndex,
                       std::atomic<int32_t>* position)
    : store_(store), settings_(settings), content_(content), engineFolder_(std::move(engineFolder)),
      position_(position),
      sequencer_(showConfig(settings.display, settings.mouse, content.hasImages != 0),
                 settings.effects.entries, nextItemIndex, random_),
      onScreen_(nextItemIndex),
      sidePanes_(std::make_unique<SidePanes>(
          store, settings_.images, sequencer_,
          holdMilliseconds(settings.display.delay, settings.display.delayUnit))),
      motion_(motionChoice(settings)), blurred_(blurredBackground(settings)),
      fullHoldMs_(holdMilliseconds(settings.display.delay, settings.display.delayUnit)) {
    sidePanes_->setMotion(motion_);
    sidePanes_->setBlurredBackground(blurred_);
}

ShowWorker::~ShowWorker() {
    cleanup();
}

void ShowWorker::useFolders(const FolderSource& source, int32_t caption, FolderPlace* place,
                            SharedHiddenPictures* hidden) {
    folders_ = std::make_unique<FolderShow>(store_, source, folderOrder(settings_.display), caption,
                                            place, random_);
    folders_->useHiddenPictures(hidden);
    sidePanes_->useFolders(folders_.get());
}

bool ShowWorker::init() {
    // The C runtime keeps one generator per thread: seed this thread's.
    random_.seed();
    clearShowRequests();
    // A missing event is not an error: its waits then end only with the stop.
    videoEvent_ = openShowEvent(kVideoPlayNextEventName);
    animationEvent_ = openShowEvent(kFlashPlayNextEventName);
    effectEvent_ = openShowEvent(kEffectDoneEventName);
    if (folders_)
        folders_->startWalk();
    return true;
}

void ShowWorker::cleanup() {
    if (folders_)
        folders_->stopWalk();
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
    sidePanes_->serve(stop, window);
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
        bool ok = true;
        // A folder show has one item for the sequencer: "the next picture"
        // (or the notice), until it falls back to the store's own items.
        if (fallBackWhenFoldersGiveNothing() != FolderShowSource::StoreItems)
            count = 1;
        else
            ok = store_.countGroup(records::kItemDataGroup, count);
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
    std::unique_ptr<Image> image = decodeForView(data, params, stop);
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
    if (folders_ && folders_->source() != FolderShowSource::StoreItems) {
        if (fallBackWhenFoldersGiveNothing() != FolderShowSource::StoreItems)
            return showFolderPicture(stop, window, action);
        return ItemOutcome::Skipped; // the sequence begins again with the store's items
    }
    const auto index = static_cast<uint32_t>(action.index);
    // An item on another monitor (or coming there) is not shown here as well.
    if (!sidePanes_->primaryTakes(action.index, sequencer_.itemCount()))
        return ItemOutcome::Skipped;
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
        ComposeParams params = viewParams(window, settings_.images);
        params.motion = motion_.style;
        std::unique_ptr<Image> image = decodeForView(data, params, stop);
        std::vector<uint8_t>().swap(data); // the file bytes go before the image is scaled
        if (!image)
            return stopRequested(stop) ? std::nullopt : std::optional(ItemOutcome::Skipped);
        auto request = preparedRequest(action.index, std::move(image), params, stop);
        if (!request)
            return std::nullopt;
        copyField(request->caption, captionText(fieldText(info.caption)));
        copyField(request->link, fieldText(info.link));
        request->item = action.index;
        sidePanes_->primaryReserves(action.index);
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
    sidePanes_->primaryShows(action.index);
    onScreen_ = action.index;
    if (outcome == ItemOutcome::Image)
        history_.shown(ShownPicture{action.index, false});
    notify(action.index, PrepareStage::Posted, stop);
    return outcome;
}

std::optional<ItemOutcome> ShowWorker::showFolderPicture(HANDLE stop, HWND window,
                                                         const ShowAction& action) {
    if (folders_->source() == FolderShowSource::Notice)
        return showFolderNotice(stop, window, action);
    ComposeParams params = viewParams(window, settings_.images);
    params.motion = motion_.style;
    FolderPicture picture;
    const FolderPick pick = folders_->pickPicture(
        params, stop,
        [this](int32_t item, int32_t count) { return sidePanes_->primaryTakes(item, count); },
        [&] { notify(action.index, PrepareStage::Read, stop); }, picture);
    if (pick == FolderPick::Stopped)
        return std::nullopt;
    if (pick == FolderPick::NotThisStep)
        return ItemOutcome::Skipped; // the next step goes on
    const auto item = static_cast<int32_t>(std::min<size_t>(picture.index, INT32_MAX));
    auto request = preparedRequest(action.index, std::move(picture.image), params, stop);
    if (!request)
        return std::nullopt;
    copyField(request->caption, captionText(""));
    request->wideCaption = picture.caption;
    request->filePath = folders_->picturePath(picture.index);
    sidePanes_->primaryReserves(item);
    const PostResult result = postImage(stop, window, std::move(request));
    if (result == PostResult::Stopped)
        return std::nullopt;
    if (result == PostResult::Refused)
        return ItemOutcome::Skipped; // not on screen: the show's fallback still may come
    sidePanes_->primaryShows(item);
    folders_->shown();
    history_.shown(ShownPicture{item, true});
    notify(static_cast<int32_t>(picture.index), PrepareStage::Posted, stop);
    return ItemOutcome::Image;
}

std::optional<ItemOutcome> ShowWorker::showFolderNotice(HANDLE stop, HWND window,
                                                        const ShowAction& action) {
    // Once posted, the notice stays: the walk has ended and finds no more.
    if (folders_->noticePosted())
        return ItemOutcome::Skipped;
    auto image = std::make_unique<Image>();
    if (!image->create(64, 48, 24))
        return ItemOutcome::Skipped;
    const ComposeParams params = viewParams(window, settings_.images);
    auto request = preparedRequest(action.index, std::move(image), params, stop, true);
    if (!request)
        return std::nullopt;
    request->hasEffect = 0;
    request->effect = TransitionEffect{};
    request->notice = 1;
    request->wideCaption = FolderShow::noticeText();
    const PostResult result = postImage(stop, window, std::move(request));
    if (result == PostResult::Stopped)
        return std::nullopt;
    if (result == PostResult::Refused)
        return ItemOutcome::Skipped;
    folders_->noticeWasPosted();
    return ItemOutcome::Image;
}

FolderShowSource ShowWorker::fallBackWhenFoldersGiveNothing() {
    if (!folders_ || folders_->source() == FolderShowSource::StoreItems)
        return FolderShowSource::StoreItems;
    const FolderShowSource source = folders_->fallBackWhenFoldersGiveNothing();
    if (source == FolderShowSource::StoreItems) {
        // The store's own show, from the item an older engine would show
        // next; its items are dealt to the monitors as any store's are.
        sequencer_.recount(onScreen_);
        sidePanes_->reset();
    }
    return source;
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
    std::unique_ptr<char, MessageBlockDeleter> block(newTextBlock(resolved));
    if (!block)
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
    if (!postBlock(window, message, flag, block)) {
        if (message == WM_PLAY_ANIMATION)
            takeAnimationRequest();
        return false; // the block is freed here
    }
    return true;
}

std::unique_ptr<ShowImageRequest> ShowWorker::preparedRequest(int32_t index,
                                                              std::unique_ptr<Image> image,
                                                              const ComposeParams& params,
                                                              HANDLE stop, bool still) {
    notify(index, PrepareStage::Decoded, stop);
    if (stopRequested(stop))
        return nullptr;
    auto request = preparedImageRequest(settings_.images, sequencer_, std::move(image), params,
                                        still ? MotionChoice{} : motion_, !still && blurred_);
    notify(index, PrepareStage::Prepared, stop);
    if (stopRequested(stop))
        return nullptr;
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
    return postBlock(window, WM_SHOW_IMAGE, 0, request) ? PostResult::Posted : PostResult::Refused;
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
    const HANDLE requests = showRequestEvent();
    for (;;) {
        ShowRequest request;
        if (takeShowRequest(request)) {
            const RequestOutcome outcome = doRequest(request, stop, window);
            if (outcome == RequestOutcome::Stopped)
                return false;
            if (outcome == RequestOutcome::EndHold)
                break;
            continue;
        }
        const uint32_t remaining = holdRemaining();
        if (!paused_ && remaining == 0) {
            // After stepping back the show goes on through the pictures
            // already shown before it takes the next of its order.
            ShownPicture next;
            if (!history_.forward(next))
                break;
            if (!showAgain(next, stop, window))
                return false;
            continue;
        }
        // At most a hold's length, unless paused; a key ends the wait.
        const DWORD result = waitServing(stop, requests, paused_ ? INFINITE : remaining, window);
        if (result == WAIT_OBJECT_0)
            return false;
    }
    holding_ = false;
    postStartAudioWhenDue(window);
    return true;
}

ShowWorker::RequestOutcome ShowWorker::doRequest(ShowRequest request, HANDLE stop, HWND window) {
    ShownPicture picture;
    switch (request) {
    case ShowRequest::Next:
        if (!history_.forward(picture))
            return RequestOutcome::EndHold; // the picture waiting goes now
        return showAgain(picture, stop, window) ? RequestOutcome::Wait : RequestOutcome::Stopped;
    case ShowRequest::Previous:
        if (!history_.back(picture))
            return RequestOutcome::Wait;
        return showAgain(picture, stop, window) ? RequestOutcome::Wait : RequestOutcome::Stopped;
    case ShowRequest::Pause:
        if (!paused_) {
            paused_ = true;
            pausedRemainingMs_ = holdRemaining();
            pausedHoldStart_ = holdStart_;
        }
        return RequestOutcome::Wait;
    case ShowRequest::Resume:
        if (paused_) {
            paused_ = false;
            // The rest of the hold that was paused; a picture that came
            // meanwhile (a step) gets its whole hold from now.
            if (holding_) {
                if (holdStart_ == pausedHoldStart_)
                    holdMs_ = pausedRemainingMs_;
                holdStart_ = clockMs();
            }
        }
        return RequestOutcome::Wait;
    case ShowRequest::Hide:
        // Only a folder's pictures can be hidden: the store's are its author's.
        if (!folders_ || !history_.current(picture) || !picture.fromFolders)
            return RequestOutcome::Wait;
        folders_->hide(static_cast<size_t>(picture.item));
        history_.forget(picture);
        // Another picture takes its place at once.
        if (history_.steppedBack() && history_.forward(picture))
            return showAgain(picture, stop, window) ? RequestOutcome::Wait
                                                    : RequestOutcome::Stopped;
        return RequestOutcome::EndHold;
    }
    return RequestOutcome::Wait;
}

bool ShowWorker::showAgain(const ShownPicture& picture, HANDLE stop, HWND window) {
    const ComposeParams params = viewParams(window, settings_.images);
    std::unique_ptr<ShowImageRequest> request;
    if (picture.fromFolders && folders_) {
        std::u16string caption;
        std::unique_ptr<Image> image =
            folders_->readPicture(static_cast<size_t>(picture.item), params, stop, caption);
        if (image)
            request = preparedRequest(picture.item, std::move(image), params, stop);
        if (request) {
            copyField(request->caption, captionText(""));
            request->wideCaption = std::move(caption);
            request->filePath = folders_->picturePath(static_cast<size_t>(picture.item));
        }
    } else if (!picture.fromFolders) {
        const auto index = static_cast<uint32_t>(picture.item);
        ItemInfo info{};
        std::vector<uint8_t> data;
        std::string path;
        if (readItemInfo(store_, index, info) && readItemData(store_, index, data) &&
            classifyItemData(data.data(), data.size(), &path) == ItemForm::StillImage) {
            std::unique_ptr<Image> image = decodeForView(data, params, stop);
            std::vector<uint8_t>().swap(data);
            if (image)
                request = preparedRequest(picture.item, std::move(image), params, stop);
        }
        if (request) {
            copyField(request->caption, captionText(fieldText(info.caption)));
            copyField(request->link, fieldText(info.link));
            request->item = picture.item;
        }
    }
    if (stopRequested(stop))
        return false;
    if (!request) {
        // Gone or changed since it was shown: it is not stepped to again.
        history_.forget(picture);
        return true;
    }
    if (effectEvent_ != nullptr)
        ::ResetEvent(effectEvent_);
    if (!postBlock(window, WM_SHOW_IMAGE, 0, request))
        return true; // the window takes nothing: the show goes on without it
    if (waitFor(stop, effectEvent_, window) == WaitResult::Stopped)
        return false;
    arrived_ = clockMs();
    arrivedKnown_ = true;
    beginHold(fullHoldMs_);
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
    if (!sidePanes_->dealing())
        return ::WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    const uint64_t start = clockMs();
    for (;;) {
        sidePanes_->serve(stop, window);
        const uint64_t now = clockMs();
        uint64_t wait = INFINITE;
        if (timeoutMs != INFINITE) {
            const uint64_t elapsed = now - start;
            if (elapsed >= timeoutMs)
                return WAIT_TIMEOUT;
            wait = timeoutMs - elapsed;
        }
        wait = sidePanes_->waitBefore(now, wait);
        const DWORD result =
            ::WaitForMultipleObjects(count, handles, FALSE, static_cast<DWORD>(wait));
        if (result != WAIT_TIMEOUT)
            return result;
    }
}
