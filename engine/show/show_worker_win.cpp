#include "engine/show/show_worker_win.h"

#include "engine/show/image_compose.h"
#include "engine/show/image_layout.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_timing.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"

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

} // namespace

ShowWorker::ShowWorker(ContentStore& store, const SaverSettings& settings,
                       const ContentInfo& content, std::string engineFolder, int32_t nextItemIndex,
                       std::atomic<int32_t>* position)
    : store_(store), settings_(settings), content_(content), engineFolder_(std::move(engineFolder)),
      position_(position),
      sequencer_(showConfig(settings.display, settings.mouse, content.hasImages != 0),
                 settings.effects.entries, nextItemIndex, random_) {}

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
    return true;
}

void ShowWorker::cleanup() {
    closeHandle(videoEvent_);
    closeHandle(animationEvent_);
    closeHandle(effectEvent_);
}

void ShowWorker::run(HANDLE stop, HWND window) {
    const ShowAction action = sequencer_.next();
    switch (action.kind) {
    case ShowActionKind::Nothing:
        break;
    case ShowActionKind::PlayOpening: {
        uint32_t holdMs = 0;
        const OpeningOutcome outcome = playOpening(window, holdMs);
        sequencer_.reportOpening(outcome, holdMs);
        break;
    }
    case ShowActionKind::PostStartAudio:
        ::PostMessageA(window, WM_START_AUDIO, 0, 0);
        break;
    case ShowActionKind::ReadItemCount: {
        uint32_t count = 0;
        const bool ok = store_.countGroup(records::kItemDataGroup, count);
        sequencer_.reportItemCount(ok, static_cast<int32_t>(count));
        break;
    }
    case ShowActionKind::ShowItem:
        sequencer_.reportItem(showItem(window, action));
        break;
    case ShowActionKind::WaitEffectDone:
        sequencer_.reportWait(waitFor(stop, effectEvent_));
        break;
    case ShowActionKind::WaitVideoDone:
        sequencer_.reportWait(waitFor(stop, videoEvent_));
        break;
    case ShowActionKind::PollAnimation:
        // The animation control comes with animation playback; until it
        // exists nothing reports that an animation stopped.
        sequencer_.reportAnimationStopped(false);
        break;
    case ShowActionKind::Hold: {
        const DWORD result = ::WaitForSingleObject(stop, action.waitMs);
        sequencer_.reportWait(result == WAIT_TIMEOUT ? WaitResult::TimedOut : WaitResult::Stopped);
        break;
    }
    }
    if (position_ != nullptr)
        position_->store(sequencer_.nextItemIndex());
}

WaitResult ShowWorker::waitFor(HANDLE stop, HANDLE event) {
    if (event == nullptr) {
        // Nothing can report the item's end; only the stop ends the wait.
        ::WaitForSingleObject(stop, INFINITE);
        return WaitResult::Stopped;
    }
    const HANDLE handles[2] = {stop, event};
    const DWORD result = ::WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    return result == WAIT_OBJECT_0 + 1 ? WaitResult::Signalled : WaitResult::Stopped;
}

OpeningOutcome ShowWorker::playOpening(HWND window, uint32_t& holdMs) {
    OpeningItem opening{};
    if (!readOpeningParameters(store_, opening))
        return OpeningOutcome::Absent;
    std::vector<uint8_t> data;
    // An opening item whose data cannot be read or decoded is passed over like
    // any other item; retrying it would keep the show black for good.
    if (!readOpeningData(store_, data))
        return OpeningOutcome::Absent;

    std::string path;
    switch (classifyItemData(data.data(), data.size(), &path)) {
    case ItemForm::VideoReference:
        return postReference(window, WM_PLAY_VIDEO, 1, path) ? OpeningOutcome::Video
                                                             : OpeningOutcome::Absent;
    case ItemForm::AnimationReference:
        return postReference(window, WM_PLAY_ANIMATION, 0, path) ? OpeningOutcome::Animation
                                                                 : OpeningOutcome::Absent;
    case ItemForm::RefusedReference:
        return OpeningOutcome::Absent;
    case ItemForm::StillImage:
        break;
    }
    const ImageSettings images = openingImageSettings(opening);
    std::unique_ptr<Image> image = decode(window, data, images);
    if (!image)
        return OpeningOutcome::Absent;
    std::vector<uint8_t>().swap(data);
    auto request = newRequest(images);
    request->image = std::move(image);
    postImage(window, std::move(request));
    holdMs = holdMilliseconds(opening.delay, opening.delayUnit);
    return OpeningOutcome::Image;
}

ItemOutcome ShowWorker::showItem(HWND window, const ShowAction& action) {
    const auto index = static_cast<uint32_t>(action.index);
    ItemInfo info{};
    std::vector<uint8_t> data;
    if (!readItemInfo(store_, index, info) || !readItemData(store_, index, data))
        return ItemOutcome::Skipped;

    std::string path;
    switch (classifyItemData(data.data(), data.size(), &path)) {
    case ItemForm::VideoReference:
        return postReference(window, WM_PLAY_VIDEO, action.playOnce ? 1 : 0, path)
                   ? ItemOutcome::Video
                   : ItemOutcome::Skipped;
    case ItemForm::AnimationReference:
        return postReference(window, WM_PLAY_ANIMATION, action.loop ? 1 : 0, path)
                   ? ItemOutcome::Animation
                   : ItemOutcome::Skipped;
    case ItemForm::RefusedReference:
        return ItemOutcome::Skipped;
    case ItemForm::StillImage:
        break;
    }
    std::unique_ptr<Image> image = decode(window, data, settings_.images);
    std::vector<uint8_t>().swap(data); // the file bytes go before the request is built
    if (!image)
        return ItemOutcome::Skipped;

    auto request = newRequest(settings_.images);
    request->image = std::move(image);
    if (const TransitionEffect* effect = sequencer_.drawEffect()) {
        request->effect = *effect;
        request->hasEffect = 1;
    }
    copyField(request->caption, captionText(fieldText(info.caption)));
    copyField(request->link, fieldText(info.link));
    // When the window is gone the stop event follows; the worker waits for it.
    postImage(window, std::move(request));
    return ItemOutcome::Image;
}

bool ShowWorker::postReference(HWND window, UINT message, WPARAM flag, const std::string& path) {
    std::string resolved = engineFolder_ + path;
    for (char& c : resolved)
        if (c == '/')
            c = '\\';
    char* block = newTextBlock(resolved);
    if (block == nullptr)
        return false;
    if (!::PostMessageA(window, message, flag, reinterpret_cast<LPARAM>(block))) {
        freeMessageBlock(block);
        return false;
    }
    return true;
}

std::unique_ptr<Image> ShowWorker::decode(HWND window, const std::vector<uint8_t>& data,
                                          const ImageSettings& images) const {
    if (data.empty())
        return nullptr;
    RECT client{};
    ::GetClientRect(window, &client);
    ComposeParams params;
    params.viewWidth = static_cast<uint32_t>(client.right > 0 ? client.right : 0);
    params.viewHeight = static_cast<uint32_t>(client.bottom > 0 ? client.bottom : 0);
    params.size = images.size;
    params.resample = images.resample;
    // A large JPEG is decoded no larger than the view will show it.
    const DecodeHint hint =
        params.viewWidth > 0 && params.viewHeight > 0 ? composeDecodeHint(params) : DecodeHint{};
    auto image = std::make_unique<Image>();
    if (!image->decode(data.data(), data.size(), detectImageFormat(data.data(), data.size()), hint))
        return nullptr;
    return image;
}

bool ShowWorker::postImage(HWND window, std::unique_ptr<ShowImageRequest> request) {
    if (!::PostMessageA(window, WM_SHOW_IMAGE, 0, reinterpret_cast<LPARAM>(request.get())))
        return false;  // the request is freed here
    request.release(); // the window owns it now
    return true;
}
