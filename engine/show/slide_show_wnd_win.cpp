#include "engine/show/slide_show_wnd_win.h"

#include "engine/media/clock_win.h"
#include "engine/media/open_url_win.h"
#include "engine/show/caption_win.h"
#include "engine/show/monitor_layout.h"

namespace {

constexpr int32_t kSensitivityIgnore = 3;
constexpr int32_t kClicksIgnored = 1;
constexpr int32_t kPaletteUniform = 1;
constexpr int32_t kCutTransition = 0;
constexpr int32_t kNoticeCaptionLocation = 5; // "Bottom Middle"

// A manual-reset event, not signalled when this call creates it.
HANDLE createShowEvent(const char* name) {
    return ::CreateEventA(nullptr, TRUE, FALSE, name);
}

void closeHandle(HANDLE& handle) {
    if (handle != nullptr)
        ::CloseHandle(handle);
    handle = nullptr;
}

// Frees the block a private message carries, for the messages that carry one.
void freeMessageBlockOf(UINT msg, LPARAM lp) {
    switch (msg) {
    case WM_SHOW_IMAGE:
        delete reinterpret_cast<ShowImageRequest*>(lp);
        break;
    case WM_PLAY_VIDEO:
    case WM_PLAY_ANIMATION:
    case WM_PLAY_AUDIO_TRACK:
        freeMessageBlock(reinterpret_cast<void*>(lp));
        break;
    default:
        break;
    }
}

// Messages the workers posted that will never be handled now: the system
// would drop them with their blocks.
void discardPendingShowMessages(HWND window) {
    MSG msg;
    bool quit = false;
    WPARAM quitCode = 0;
    while (::PeekMessageA(&msg, window, WM_PLAY_AUDIO_TRACK, WM_SHOW_IMAGE, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            // A quit request comes whatever the filter; keep it for the loop.
            quit = true;
            quitCode = msg.wParam;
            continue;
        }
        freeMessageBlockOf(msg.message, msg.lParam);
    }
    if (quit)
        ::PostQuitMessage(static_cast<int>(quitCode));
}

BOOL CALLBACK addMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data) {
    auto* found = reinterpret_cast<std::vector<std::pair<ScreenRect, bool>>*>(data);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (::GetMonitorInfoA(monitor, &info))
        found->push_back(
            {{info.rcMonitor.left, info.rcMonitor.top, info.rcMonitor.right, info.rcMonitor.bottom},
             (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
    return TRUE;
}

// The layout of the monitors as the system has them now.
MonitorLayout currentMonitorLayout(MonitorMode mode) {
    std::vector<std::pair<ScreenRect, bool>> found;
    ::EnumDisplayMonitors(nullptr, nullptr, addMonitor, reinterpret_cast<LPARAM>(&found));
    std::vector<ScreenRect> rects;
    size_t primary = found.size();
    for (size_t i = 0; i < found.size(); ++i) {
        rects.push_back(found[i].first);
        if (found[i].second && primary == found.size())
            primary = i;
    }
    return layoutMonitors(rects, primary, mode);
}

RECT toRect(const ScreenRect& r) {
    return RECT{r.left, r.top, r.right, r.bottom};
}

} // namespace

SlideShowWnd::SlideShowWnd(const SaverSettings& settings, const ContentInfo& content)
    : settings_(settings), content_(content) {}

SlideShowWnd::~SlideShowWnd() {
    // Destroying here, while the object is still a SlideShowWnd, runs the
    // teardown of WM_DESTROY; the base class could only destroy the window.
    destroy();
    teardown();
    audioPlayer_.shutdown();
}

std::string SlideShowWnd::windowClass() {
    return registerClass(0, nullptr, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)), nullptr);
}

bool SlideShowWnd::createFullScreen(int32_t monitors) {
    CreateParams params;
    params.exStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
    params.className = windowClass();
    params.style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    params.x = 0;
    params.y = 0;
    params.width = ::GetSystemMetrics(SM_CXSCREEN);
    params.height = ::GetSystemMetrics(SM_CYSCREEN);
    // Nothing of the desktop may stay visible: the window covers every
    // monitor, and what the show does not draw on stays black.
    const MonitorLayout layout = currentMonitorLayout(monitorModeFromValue(monitors));
    hasViewRect_ = false;
    mirrorRects_.clear();
    sideRects_.clear();
    if (!layout.panes.empty()) {
        params.x = layout.window.left;
        params.y = layout.window.top;
        params.width = layout.window.width();
        params.height = layout.window.height();
        hasViewRect_ = true;
        viewRect_ = toRect(layout.panes.front().rect);
        captionArea_ = toRect(layout.captionArea);
        const MonitorMode mode = monitorModeFromValue(monitors);
        static_assert(kMaxShowPanes <= kMaxNotedPanes);
        for (size_t i = 1; i < layout.panes.size(); ++i) {
            if (mode == MonitorMode::Same)
                mirrorRects_.push_back(toRect(layout.panes[i].rect));
            else if (mode == MonitorMode::Each)
                sideRects_.push_back(toRect(layout.panes[i].rect));
        }
    }
    return create(params);
}

RECT SlideShowWnd::viewRect() const {
    if (hasViewRect_)
        return viewRect_;
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    return client;
}

void SlideShowWnd::createMirrors() {
    if (!mirrors_.empty() || mirrorRects_.empty() || !imageView_)
        return;
    for (const RECT& r : mirrorRects_) {
        auto pane = std::make_unique<MirrorPane>();
        if (pane->create(hwnd(), r, &imageView_))
            mirrors_.push_back(std::move(pane));
    }
}

ImageView* SlideShowWnd::sidePaneView(size_t pane) {
    return pane >= 1 && pane <= sides_.size() ? &sides_[pane - 1]->view : nullptr;
}

void SlideShowWnd::refreshMirrors() {
    for (const auto& pane : mirrors_)
        ::InvalidateRect(pane->hwnd(), nullptr, FALSE);
}

bool SlideShowWnd::createPreview(HWND parent) {
    setPreview(true);
    return create(coveringChildParams(parent));
}

void SlideShowWnd::startShow() {
    setMouseRules(mouseRules(settings_.mouse));
    const bool ignoreMoves = settings_.mouse.sensitivity == kSensitivityIgnore;
    movesInteractive_ = ignoreMoves;
    clicksInteractive_ = ignoreMoves && settings_.mouse.buttonClicks == kClicksIgnored;

    if (content_.hasImages || content_.openingIsImage)
        createImageView();
    // The video and animation controls come with media playback; their
    // events exist already so that the workers can open them.
    if (content_.hasVideos || content_.openingIsVideo)
        createVideoView();
    if (content_.hasAudio) {
        // Without a sound device tracks still take their time (silent clock).
        audioPlayer_.initialise();
        if (audioEvent_ == nullptr)
            audioEvent_ = createShowEvent(kAudioPlayNextEventName);
    }
    if (content_.hasAnimations || content_.openingIsAnimation)
        createAnimationView();

    if (workers_)
        workers_->start(hwnd(), preview());
}

bool SlideShowWnd::createImageView() {
    if (!imageView_) {
        if (!imageView_.create(hwnd(), viewRect(), kImageViewId, preview()))
            return false;
        imageView_.setCaptionArea(captionArea_);
        createMirrors();
        // The other monitors' views: one that cannot be made leaves its
        // monitor black, and the worker deals to those that exist.
        for (size_t i = 0; i < sideRects_.size(); ++i) {
            auto side = std::make_unique<SidePane>();
            if (!side->view.create(hwnd(), sideRects_[i],
                                   kSidePaneViewIdBase + static_cast<UINT>(i + 1), preview()))
                break;
            sides_.push_back(std::move(side));
        }
    }
    if (captionFont_ == nullptr)
        captionFont_ = createCaptionFont(settings_.captions, preview());
    if (effectEvent_ == nullptr)
        effectEvent_ = createShowEvent(kEffectDoneEventName);
    return true;
}

void SlideShowWnd::showImageView() {
    closeVideo();
    hideAnimationView();
    if (imageView_)
        ::ShowWindow(imageView_.hwnd(), SW_SHOW);
}

void SlideShowWnd::hideImageView() {
    if (!imageView_)
        return;
    imageView_.reset();
    // A video or animation plays on the primary monitor: the others go black
    // rather than keep the last still.
    refreshMirrors();
}

void SlideShowWnd::stopTransition() {
    timerRunning_ = false;
    stopTransitionTimerWhenIdle();
}

bool SlideShowWnd::runTransitionTimer(uint32_t periodMs) {
    // Every pane's transition has the period of the one priority setting.
    if (!transitionTimerSet_)
        transitionTimerSet_ =
            ::SetTimer(hwnd(), kTransitionTimerId, periodMs, transitionTimerProc) != 0;
    return transitionTimerSet_;
}

void SlideShowWnd::stopTransitionTimerWhenIdle() {
    if (!transitionTimerSet_ || timerRunning_)
        return;
    for (const auto& side : sides_)
        if (side->transitionRunning)
            return;
    ::KillTimer(hwnd(), kTransitionTimerId);
    transitionTimerSet_ = false;
}

void SlideShowWnd::showImage(std::unique_ptr<ShowImageRequest> request) {
    if (!request || !createImageView())
        return;
    ::ResetEvent(effectEvent_);
    currentLink_ = fieldText(request->link);

    const ImageSettings& images = settings_.images;
    applyImageSettings(imageView_, *request);
    showImageView();

    // A transition still running for the previous image ends here.
    stopTransition();
    composeWithCaption(imageView_, *request);

    if (request->hasEffect) {
        pacing_ = transitionPacing(request->effect, images.transitionPriority, preview());
        imageView_.beginTransition(request->effect.type, pacing_.blockSize);
        timerRunning_ = runTransitionTimer(pacing_.timerPeriodMs);
        if (timerRunning_)
            return;
        // Without a timer the picture still has to arrive: fall through to a cut.
    }
    pacing_ = TransitionPacing{};
    imageView_.beginTransition(kCutTransition, 1);
    imageView_.transitionFrame();
    ::UpdateWindow(imageView_.hwnd());
    refreshMirrors();
    ::SetEvent(effectEvent_);
}

void SlideShowWnd::applyImageSettings(ImageView& view, const ShowImageRequest& request) {
    view.setUniformPalette(request.palette == kPaletteUniform);
    view.setSize(request.size);
    view.setSharpen(request.sharpen);
    view.setResample(request.resample);
    view.setEyedrop(request.eyedrop != 0);
    view.setBackground(request.background);
}

void SlideShowWnd::composeWithCaption(ImageView& view, ShowImageRequest& request) {
    view.setImage(std::move(request.image), request.alignment, request.prepared != 0);
    const CaptionSettings& captions = settings_.captions;
    if (request.notice != 0)
        view.drawCaption(request.wideCaption, captionFont_, kNoticeCaptionLocation,
                         RGB(255, 255, 255), RGB(0, 0, 0));
    else if (captions.location != 0 && !request.wideCaption.empty())
        view.drawCaption(request.wideCaption, captionFont_, captions.location, captions.colour,
                         captions.shadowColour);
    else if (captions.location != 0)
        view.drawCaption(fieldText(request.caption), captionFont_, captions.location,
                         captions.colour, captions.shadowColour);
}

void SlideShowWnd::showSideImage(size_t pane, std::unique_ptr<ShowImageRequest> request) {
    ImageView* view = sidePaneView(pane);
    if (!request || view == nullptr || !*view) {
        notePaneArrived(pane, clockMs()); // nothing will arrive: the pane moves on
        return;
    }
    SidePane& side = *sides_[pane - 1];
    applyImageSettings(*view, *request);
    ::ShowWindow(view->hwnd(), SW_SHOW);
    stopSideTransition(pane);
    composeWithCaption(*view, *request);
    if (request->hasEffect) {
        side.pacing =
            transitionPacing(request->effect, settings_.images.transitionPriority, preview());
        view->beginTransition(request->effect.type, side.pacing.blockSize);
        side.transitionRunning = runTransitionTimer(side.pacing.timerPeriodMs);
        if (side.transitionRunning)
            return;
    }
    side.pacing = TransitionPacing{};
    view->beginTransition(kCutTransition, 1);
    view->transitionFrame();
    ::UpdateWindow(view->hwnd());
    notePaneArrived(pane, clockMs());
}

void SlideShowWnd::stopSideTransition(size_t pane) {
    if (pane < 1 || pane > sides_.size() || !sides_[pane - 1]->transitionRunning)
        return;
    sides_[pane - 1]->transitionRunning = false;
    stopTransitionTimerWhenIdle();
}

void CALLBACK SlideShowWnd::transitionTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
    if (auto* self = dynamic_cast<SlideShowWnd*>(fromHandle(window)))
        self->onTransitionTimer();
    else
        ::KillTimer(window, kTransitionTimerId);
}

void SlideShowWnd::onTransitionTimer() {
    // One tick plays the frames of every pane whose transition runs (0 the
    // primary's), each at its own pace, with the waits of all panes shared.
    const size_t panes = 1 + sides_.size();
    auto viewOf = [this](size_t pane) -> ImageView& {
        return pane == 0 ? imageView_ : sides_[pane - 1]->view;
    };
    std::vector<ImageView::FrameContextsPtr> contexts(panes);
    TransitionTick tick;
    const uint64_t start = clockMs();
    for (size_t pane = 0; pane < panes; ++pane) {
        const bool running = pane == 0 ? timerRunning_ : sides_[pane - 1]->transitionRunning;
        if (!running)
            continue;
        const TransitionPacing& pacing = pane == 0 ? pacing_ : sides_[pane - 1]->pacing;
        tick.add(pane, pacing.stepsPerTick, pacing.stepDelayMs, start);
        contexts[pane] = viewOf(pane).openFrames();
    }
    std::vector<size_t> ended;
    for (;;) {
        const TransitionTick::Next next = tick.next(clockMs());
        if (next.done)
            break;
        if (next.waitMs > 0) {
            ::Sleep(next.waitMs);
            continue;
        }
        const bool more = viewOf(next.pane).transitionFrame(contexts[next.pane].get());
        tick.played(next.pane, more, clockMs());
        if (!more)
            ended.push_back(next.pane);
    }
    const bool primaryDrew = contexts[0] != nullptr;
    contexts.clear();
    if (primaryDrew)
        refreshMirrors();
    for (const size_t pane : ended) {
        if (pane == 0) {
            stopTransition();
            ::UpdateWindow(imageView_.hwnd());
            ::SetEvent(effectEvent_);
        } else {
            stopSideTransition(pane);
            ::UpdateWindow(sides_[pane - 1]->view.hwnd());
            notePaneArrived(pane, clockMs());
        }
    }
    stopTransitionTimerWhenIdle();
}

void SlideShowWnd::playAudioTrack(MessageBlock track, uint32_t size) {
    if (audioEvent_ == nullptr)
        return; // no music in this content: the block is freed
    ::ResetEvent(audioEvent_);
    if (!audioPlayer_.open(std::move(track), size) || !audioPlayer_.play()) {
        // A track no decoder reads is passed over: the worker goes on to the
        // pause and the next track instead of ending the music (it ends it
        // once every track has failed).
        noteTrackPlayable(false);
        ::SetEvent(audioEvent_);
        return;
    }
    noteTrackPlayable(true);
    audioTimerRunning_ = ::SetTimer(hwnd(), kAudioTimerId, kAudioTimerPeriodMs, nullptr) != 0;
    if (!audioTimerRunning_)
        ::SetEvent(audioEvent_); // nothing would ever notice the end
}

void SlideShowWnd::onAudioTimer() {
    if (audioPlayer_.isPlaying())
        return;
    if (audioEvent_ != nullptr)
        ::SetEvent(audioEvent_);
    ::KillTimer(hwnd(), kAudioTimerId);
    audioTimerRunning_ = false;
}

bool SlideShowWnd::createVideoView() {
    if (!videoView_) {
        if (!videoView_.create(hwnd(), viewRect(), kVideoViewId, this, !preview()))
            return false;
        videoView_.setMute(preview() || settings_.display.mute != 0);
        videoView_.setDisplaySize(settings_.videos.size);
    }
    if (videoEvent_ == nullptr)
        videoEvent_ = createShowEvent(kVideoPlayNextEventName);
    return true;
}

void SlideShowWnd::playVideo(WPARAM playOnce, MessageBlock path) {
    if (videoEvent_ == nullptr)
        videoEvent_ = createShowEvent(kVideoPlayNextEventName);
    if (videoEvent_ != nullptr)
        ::ResetEvent(videoEvent_);
    OpeningVideo opening;
    const bool isOpening = takeOpeningVideo(opening);
    bool playing = false;
    if (path && createVideoView()) {
        videoView_.setPlayCount(isOpening || playOnce != 0 ? 1 : 0);
        // In preview the opening item's size is not used, its rate is.
        videoView_.setDisplaySize(isOpening && !preview() ? opening.size : settings_.videos.size);
        const double rate = isOpening ? opening.rate : settings_.videos.rate;
        videoView_.setRate(rate == 0.0 ? 1.0 : rate);
        playing = videoView_.setFileName(reinterpret_cast<const char*>(path.get()));
        if (playing)
            showVideoView();
    }
    // A video that cannot be played ends at once, so the show moves on.
    if (!playing && videoEvent_ != nullptr && path)
        ::SetEvent(videoEvent_);
}

void SlideShowWnd::showVideoView() {
    if (videoView_) {
        ::ShowWindow(videoView_.hwnd(), SW_SHOW);
        ::UpdateWindow(videoView_.hwnd());
    }
    hideImageView();
    hideAnimationView();
}

void SlideShowWnd::closeVideo() {
    if (!videoView_)
        return;
    videoView_.stop();
    videoView_.setFileName(std::string());
    ::ShowWindow(videoView_.hwnd(), SW_HIDE);
}

bool SlideShowWnd::createAnimationView() {
    if (!animationView_) {
        // Without the player nothing is recorded, and the worker passes
        // animations over.
        if (!animationView_.create(hwnd(), viewRect(), kAnimationViewId, clicksInteractive_,
                                   movesInteractive_))
            return false;
        animationView_.setBackgroundColor(0);
        recordAnimationControl(&animationView_);
    }
    if (animationEvent_ == nullptr)
        animationEvent_ = createShowEvent(kFlashPlayNextEventName);
    return true;
}

void SlideShowWnd::playAnimation(WPARAM loop, MessageBlock path) {
    // Until here the worker counted the movie as playing; from here on the
    // control says whether it plays.
    const struct RequestTaken {
        ~RequestTaken() { takeAnimationRequest(); }
    } taken;
    OpeningVideo unusedVideo;
    takeOpeningVideo(unusedVideo); // the opening values serve one play request
    int32_t openingSize = 0;
    const bool isOpening = takeOpeningAnimation(openingSize);
    if (!createAnimationView())
        return;
    ::ResetEvent(animationEvent_);
    if (!path)
        return;
    animationView_.rewind();
    animationView_.setMovie(reinterpret_cast<const char*>(path.get()));
    animationView_.setMenu(false);
    if (const char* scale =
            animationScale(preview(), isOpening ? openingSize : settings_.animations.size))
        animationView_.setScale(scale);
    animationView_.setLoop(!isOpening && loop != 0);
    animationView_.setQuality2("High");
    showAnimationView();
    animationView_.play();
}

void SlideShowWnd::showAnimationView() {
    if (animationView_)
        ::ShowWindow(animationView_.hwnd(), SW_SHOW);
    hideImageView();
    closeVideo();
}

void SlideShowWnd::hideAnimationView() {
    if (!animationView_)
        return;
    animationView_.stop();
    ::ShowWindow(animationView_.hwnd(), SW_HIDE);
}

LPARAM SlideShowWnd::videoPointToClient(long x, long y) const {
    POINT point{x, y};
    ::ClientToScreen(videoView_.hwnd(), &point);
    ::ScreenToClient(hwnd(), &point);
    return MAKELPARAM(static_cast<short>(point.x), static_cast<short>(point.y));
}

// The video's input reaches the show's own input rules as posted messages:
// they may close the window, which must not happen inside the video's call.
void SlideShowWnd::videoMouseMove(short, short shift, long x, long y) {
    ::PostMessageA(hwnd(), WM_MOUSEMOVE, static_cast<WPARAM>(static_cast<unsigned short>(shift)),
                   videoPointToClient(x, y));
}

void SlideShowWnd::videoMouseDown(short, short, long x, long y) {
    ::PostMessageA(hwnd(), WM_LBUTTONDOWN, 0, videoPointToClient(x, y));
}

void SlideShowWnd::videoKeyDown(short, short) {
    // The key itself is not passed on, so F9 opens nothing over a video.
    ::PostMessageA(hwnd(), WM_KEYDOWN, 0, 0);
}

void SlideShowWnd::videoPlayStateChange(long oldState, long newState) {
    if (oldState != kPlayStatePlaying || newState != kPlayStateStopped)
        return;
    // With a delay the bare window shows until the next item.
    if (settings_.display.delay != 0) {
        videoView_.setFileName(std::string());
        ::ShowWindow(videoView_.hwnd(), SW_HIDE);
    }
    if (videoEvent_ != nullptr)
        ::SetEvent(videoEvent_);
}

void SlideShowWnd::teardown() {
    // The workers go first: they must not post to, or wait on, what follows.
    if (workers_)
        workers_->stop();
    if (hwnd() != nullptr) {
        stopTransition();
        discardPendingShowMessages(hwnd());
    }
    timerRunning_ = false;
    for (const auto& side : sides_)
        side->transitionRunning = false;
    if (transitionTimerSet_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kTransitionTimerId);
    transitionTimerSet_ = false;
    if (audioTimerRunning_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kAudioTimerId);
    audioTimerRunning_ = false;
    audioPlayer_.stop();
    audioPlayer_.close();
    // The mirrors paint from the image view: they go before it.
    mirrors_.clear();
    sides_.clear();
    imageView_.destroy();
    videoView_.setFileName(std::string());
    videoView_.destroy();
    recordAnimationControl(nullptr);
    animationView_.close();
    closeHandle(effectEvent_);
    closeHandle(videoEvent_);
    closeHandle(animationEvent_);
    closeHandle(audioEvent_);
    if (captionFont_ != nullptr)
        ::DeleteObject(captionFont_);
    captionFont_ = nullptr;
}

LRESULT SlideShowWnd::windowProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_DISPLAYCHANGE:
        if (hasViewRect_) {
            // A monitor came, went or changed: first cover whatever the
            // screen is now, so that no monitor shows the desktop, then end
            // the show the way input does.
            ::SetWindowPos(hwnd(), HWND_TOPMOST, ::GetSystemMetrics(SM_XVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_YVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_CXVIRTUALSCREEN),
                           ::GetSystemMetrics(SM_CYVIRTUALSCREEN), SWP_NOACTIVATE);
            ::PostMessageA(hwnd(), WM_CLOSE, 0, 0);
        }
        break;
    case WM_SHOW_IMAGE:
        if (wp != 0)
            showSideImage(static_cast<size_t>(wp), std::unique_ptr<ShowImageRequest>(
                                                       reinterpret_cast<ShowImageRequest*>(lp)));
        else
            showImage(std::unique_ptr<ShowImageRequest>(reinterpret_cast<ShowImageRequest*>(lp)));
        return 0;
    case WM_SHOW_IMAGE_VIEW:
        showImageView();
        return 0;
    case WM_SHOW_VIDEO_VIEW:
        showVideoView();
        return 0;
    case WM_SHOW_ANIMATION_VIEW:
        showAnimationView();
        return 0;
    case WM_PLAY_AUDIO_TRACK:
        playAudioTrack(MessageBlock(reinterpret_cast<uint8_t*>(lp)), static_cast<uint32_t>(wp));
        return 0;
    case WM_TIMER:
        if (wp == kAudioTimerId) {
            onAudioTimer();
            return 0;
        }
        break;
    case WM_PLAY_VIDEO:
        playVideo(wp, MessageBlock(reinterpret_cast<uint8_t*>(lp)));
        return 0;
    case WM_PLAY_ANIMATION:
        playAnimation(wp, MessageBlock(reinterpret_cast<uint8_t*>(lp)));
        return 0;
    case WM_START_AUDIO:
        if (audioEvent_ != nullptr)
            ::SetEvent(audioEvent_);
        return 0;
    case WM_KEYDOWN:
        if (wp == kKeyOpenLink && !currentLink_.empty())
            openUrlFromShow(currentLink_, SW_SHOWNORMAL);
        break; // the base rule closes the show as for any key
    case WM_DESTROY:
        teardown();
        break;
    default:
        break;
    }
    return SaverWnd::windowProc(msg, wp, lp);
}
