#include "engine/show/slide_show_wnd_win.h"

#include "engine/media/clock_win.h"
#include "engine/media/open_url_win.h"
#include "engine/show/caption_win.h"
#include "engine/show/monitor_layout_win.h"
#include "engine/show/password_win.h"
#include "engine/show/show_messages_win.h"
#include "engine/show/show_requests_win.h"
#include "framework/wide_text.h"

namespace {

constexpr int32_t kCutTransition = 0;
// SPI_GETCLIENTAREAANIMATION, which the headers declare only for newer targets.
constexpr UINT kGetClientAreaAnimation = 0x1042;
constexpr int32_t kNoticeCaptionLocation = kCaptionBottomMiddle;

// A manual-reset event, not signalled when this call creates it.
HANDLE createShowEvent(const char* name) {
    return ::CreateEventA(nullptr, TRUE, FALSE, name);
}

// Windows' "Show animations": when off, pictures hold still and the only
// transitions are cuts and fades.
bool systemAnimationsOn() {
    BOOL animations = TRUE;
    return !::SystemParametersInfoA(kGetClientAreaAnimation, 0, &animations, 0) || animations;
}

void closeHandle(HANDLE& handle) {
    if (handle != nullptr)
        ::CloseHandle(handle);
    handle = nullptr;
}

} // namespace

SlideShowWnd::SlideShowWnd(const SaverSettings& settings, const ContentInfo& content)
    : settings_(settings), content_(content) {
    panes_.push_back(std::make_unique<Pane>());
}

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
    const MonitorMode mode = monitorModeFromValue(monitors);
    const MonitorLayout layout = currentMonitorLayout(mode);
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

ImageView* SlideShowWnd::paneView(size_t pane) {
    return pane < panes_.size() ? &panes_[pane]->view : nullptr;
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
    keys_ = keyChoiceFromValue(settings_.keys);
    passwordDue_ = !preview() && passwordDueOnResume();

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
    Pane& primary = *panes_.front();
    if (!primary.view) {
        if (!primary.view.create(hwnd(), viewRect(), kImageViewId, preview()))
            return false;
        primary.view.setCaptionArea(captionArea_);
        for (const RECT& r : mirrorRects_) {
            auto mirror = std::make_unique<MirrorPane>();
            if (mirror->create(hwnd(), r, &primary.view))
                primary.mirrors.push_back(std::move(mirror));
        }
        for (size_t i = 0; i < sideRects_.size(); ++i) {
            auto side = std::make_unique<Pane>();
            if (!side->view.create(hwnd(), sideRects_[i],
                                   kSidePaneViewIdBase + static_cast<UINT>(i + 1), preview()))
                break;
            panes_.push_back(std::move(side));
        }
    }
    if (captionFont_ == nullptr)
        captionFont_ = createCaptionFont(settings_.captions, preview());
    if (effectEvent_ == nullptr)
        effectEvent_ = createShowEvent(kEffectDoneEventName);
    return true;
}

SlideShowWnd::Pane* SlideShowWnd::paneFor(size_t pane) {
    // The views come with the primary's first picture.
    if (pane == 0)
        return createImageView() ? panes_.front().get() : nullptr;
    return pane < panes_.size() && panes_[pane]->view ? panes_[pane].get() : nullptr;
}

void SlideShowWnd::refreshMirrors(const Pane& pane) {
    for (const auto& mirror : pane.mirrors)
        ::InvalidateRect(mirror->hwnd(), nullptr, FALSE);
}

void SlideShowWnd::showImageView() {
    closeVideo();
    hideAnimationView();
    if (imageView())
        ::ShowWindow(imageView().hwnd(), SW_SHOW);
}

void SlideShowWnd::hideImageView() {
    if (!imageView())
        return;
    imageView().reset();
    // A video or animation plays on the primary monitor: the others go black
    // rather than keep the last still.
    refreshMirrors(*panes_.front());
}

void SlideShowWnd::stopTransition(Pane& pane) {
    pane.transitionRunning = false;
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
    if (!transitionTimerSet_)
        return;
    for (const auto& pane : panes_)
        if (pane->transitionRunning)
            return;
    ::KillTimer(hwnd(), kTransitionTimerId);
    transitionTimerSet_ = false;
}

void SlideShowWnd::showImage(size_t number, std::unique_ptr<ShowImageRequest> request) {
    Pane* pane = request ? paneFor(number) : nullptr;
    if (pane == nullptr) {
        // Nothing will arrive: another monitor's pane moves on.
        if (number != 0)
            notePaneArrived(number, clockMs());
        return;
    }
    if (number == 0) {
        // The worker waits for the primary's picture, F9 opens its link, and
        // it takes the screen from a video or an animation.
        ::ResetEvent(effectEvent_);
        currentLink_ = fieldText(request->link);
        currentPath_ = request->filePath;
        if (!request->filePath.empty())
            logShow("shown path " + utf8FromWide(request->filePath));
        else if (request->item >= 0)
            logShow("shown item " + std::to_string(request->item));
        closeVideo();
        hideAnimationView();
    }
    applyImageSettings(pane->view, *request);
    ::ShowWindow(pane->view.hwnd(), SW_SHOW);

    // With the system's animations off every effect but a fade is a cut.
    const int32_t shown = request->hasEffect
                              ? shownTransitionType(request->effect.type, systemAnimationsOn())
                              : kCutTransition;
    // A fade starts from the frame on screen, and from where a moving
    // picture is in its motion: both are kept before the next picture
    // replaces them.
    const bool fade = shown == kFadeEffectType && pane->view.keepOutgoing();
    if (!fade)
        pane->view.stopFade();
    // A transition still running for the previous picture ends here, and
    // the previous picture's motion.
    stopTransition(*pane);
    pane->view.stopMotion();
    stopMotionTimerWhenIdle();
    composeWithCaption(pane->view, *request);
    if (request->motionPicture)
        pane->view.setMotion(std::move(request->motionPicture), request->motionPath,
                             request->motionHoldMs);

    if (fade) {
        const uint32_t length = fadeLengthMs(request->effect, settings_.images.transitionPriority);
        pane->pacing = TransitionPacing{};
        if (pane->view.beginFade(length, clockMs()) && runFrameTimer()) {
            logLine("effect", number, static_cast<int>(kFadeEffectType));
            // The new picture moves from the fade's first frame on.
            startMotion(*pane, number);
            return;
        }
        pane->view.stopFade();
    } else if (request->hasEffect && shown == request->effect.type && shown != kFadeEffectType) {
        pane->pacing =
            transitionPacing(request->effect, settings_.images.transitionPriority, preview());
        pane->view.beginTransition(request->effect.type, pane->pacing.blockSize);
        pane->transitionRunning = runTransitionTimer(pane->pacing.timerPeriodMs);
        if (pane->transitionRunning) {
            logLine("effect", number, static_cast<int>(request->effect.type));
            return;
        }
        // Without a timer the picture still has to arrive: fall through to a cut.
    }
    // No effect, a fade that cannot run (a palette display), or an effect
    // the system's animation switch turns into a cut.
    logLine("effect", number, static_cast<int>(kCutTransition));
    pane->pacing = TransitionPacing{};
    pane->view.beginTransition(kCutTransition, 1);
    pane->view.transitionFrame();
    refreshMirrors(*pane);
    pictureArrived(number);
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
    view.setBackdrop(std::move(request.backdrop));
    view.setImage(std::move(request.image), request.alignment, request.prepared != 0);
    const CaptionSettings& captions = settings_.captions;
    if (request.notice != 0)
        view.drawCaption(request.wideCaption, captionFont_, kNoticeCaptionLocation,
                         RGB(255, 255, 255), RGB(0, 0, 0));
    else if (captions.location != kCaptionNone && !request.wideCaption.empty())
        view.drawCaption(request.wideCaption, captionFont_, captions.location, captions.colour,
                         captions.shadowColour);
    else if (captions.location != kCaptionNone)
        view.drawCaption(fieldText(request.caption), captionFont_, captions.location,
                         captions.colour, captions.shadowColour);
}

void SlideShowWnd::pictureArrived(size_t pane) {
    ::UpdateWindow(panes_[pane]->view.hwnd());
    startMotion(*panes_[pane], pane);
    // The worker paces the show by the primary's picture; each other pane
    // changes one hold after its picture came.
    if (pane == 0)
        ::SetEvent(effectEvent_);
    else
        notePaneArrived(pane, clockMs());
}

void CALLBACK SlideShowWnd::transitionTimerProc(HWND window, UINT, UINT_PTR, DWORD) {
    if (auto* self = dynamic_cast<SlideShowWnd*>(fromHandle(window)))
        self->onTransitionTimer();
    else
        ::KillTimer(window, kTransitionTimerId);
}

void SlideShowWnd::onTransitionTimer() {
    // One tick plays the frames of every pane whose transition runs, each at
    // its own pace, with the waits of all panes shared.
    const size_t panes = panes_.size();
    std::vector<ImageView::FrameContextsPtr> contexts(panes);
    TransitionTick tick;
    const uint64_t start = clockMs();
    for (size_t pane = 0; pane < panes; ++pane) {
        Pane& p = *panes_[pane];
        if (!p.transitionRunning)
            continue;
        tick.add(pane, p.pacing.stepsPerTick, p.pacing.stepDelayMs, start);
        contexts[pane] = p.view.openFrames();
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
        const bool more = panes_[next.pane]->view.transitionFrame(contexts[next.pane].get());
        tick.played(next.pane, more, clockMs());
        if (!more)
            ended.push_back(next.pane);
    }
    // The frames are drawn once their contexts are gone: then the mirrors
    // copy them.
    std::vector<bool> drew(panes);
    for (size_t pane = 0; pane < panes; ++pane)
        drew[pane] = contexts[pane] != nullptr;
    contexts.clear();
    for (size_t pane = 0; pane < panes; ++pane)
        if (drew[pane])
            refreshMirrors(*panes_[pane]);
    for (const size_t pane : ended) {
        stopTransition(*panes_[pane]);
        pictureArrived(pane);
    }
    stopTransitionTimerWhenIdle();
}

std::FILE* SlideShowWnd::showLog() {
    if (!showLogOpened_) {
        showLogOpened_ = true;
        char path[MAX_PATH] = {};
        const DWORD n = ::GetEnvironmentVariableA("KESTREL_MOTION_LOG", path, sizeof path);
        if (n > 0 && n < sizeof path)
            showLog_ = std::fopen(path, "a");
    }
    return showLog_;
}

void SlideShowWnd::logLine(const char* what, size_t pane, int value) {
    if (std::FILE* log = showLog()) {
        std::fprintf(log, "%s %zu %d\n", what, pane, value);
        std::fflush(log);
    }
}

bool SlideShowWnd::runFrameTimer() {
    if (!motionTimerSet_)
        motionTimerSet_ = ::SetTimer(hwnd(), kMotionTimerId, kMotionTimerPeriodMs, nullptr) != 0;
    return motionTimerSet_;
}

void SlideShowWnd::startMotion(Pane& pane, size_t number) {
    // A picture that came with a fade moves already.
    if (!pane.view.hasMotion() || pane.view.motionRunning())
        return;
    // Windows' "Show animations" off: the picture stays as it arrived.
    if (!systemAnimationsOn()) {
        pane.view.stopMotion();
        return;
    }
    pane.view.startMotion(clockMs());
    if (std::FILE* log = showLog()) {
        std::fprintf(log, "start %zu %llu\n", number, static_cast<unsigned long long>(clockMs()));
        std::fflush(log);
    }
    if (!runFrameTimer())
        pane.view.stopMotion();
}

void SlideShowWnd::stopMotionTimerWhenIdle() {
    if (!motionTimerSet_)
        return;
    for (const auto& pane : panes_)
        if (pane->view.motionRunning() || pane->view.fadeRunning())
            return;
    ::KillTimer(hwnd(), kMotionTimerId);
    motionTimerSet_ = false;
}

void SlideShowWnd::onMotionTimer() {
    std::FILE* log = showLog();
    for (size_t number = 0; number < panes_.size(); ++number) {
        ImageView& view = panes_[number]->view;
        if (view.fadeRunning()) {
            // The fade draws the moving pictures itself.
            const uint64_t now = clockMs();
            double share = 0;
            const bool more = view.fadeFrame(now, &share);
            refreshMirrors(*panes_[number]);
            if (log != nullptr)
                std::fprintf(log, "fade %zu %llu %.4f\n", number,
                             static_cast<unsigned long long>(now), share);
            if (!more)
                pictureArrived(number);
            continue;
        }
        // A pane in its transition has no motion yet.
        if (!view.motionRunning() || panes_[number]->transitionRunning)
            continue;
        const uint64_t now = clockMs();
        MotionRect drawn;
        const bool more = view.motionStillMoving(now) && view.motionFrame(now, &drawn);
        if (!more)
            view.stopMotion();
        else if (log != nullptr)
            std::fprintf(log, "frame %zu %llu %.4f %.4f %.4f %.4f\n", number,
                         static_cast<unsigned long long>(now), drawn.x, drawn.y, drawn.width,
                         drawn.height);
    }
    if (log != nullptr)
        std::fflush(log);
    stopMotionTimerWhenIdle();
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

bool SlideShowWnd::onShowKey(WPARAM key, bool repeat) {
    const KeyAction action = keyAction(static_cast<uint32_t>(key), keys_, passwordDue_);
    // A key held down repeats: the arrows go on stepping, the others act once.
    if (repeat && (action == KeyAction::PauseOrResume || action == KeyAction::NeverShowAgain ||
                   action == KeyAction::OpenFolder))
        return true;
    switch (action) {
    case KeyAction::EndShow:
        return false;
    case KeyAction::ChangeVolume:
        return true;
    case KeyAction::Next:
        postShowRequest(ShowRequest::Next);
        return true;
    case KeyAction::Previous:
        postShowRequest(ShowRequest::Previous);
        return true;
    case KeyAction::PauseOrResume: {
        if (!postShowRequest(paused_ ? ShowRequest::Resume : ShowRequest::Pause))
            return true;
        paused_ = !paused_;
        if (paused_) {
            RECT pane = viewRect();
            ::MapWindowPoints(hwnd(), nullptr, reinterpret_cast<POINT*>(&pane), 2);
            pauseSign_.show(hwnd(), pane);
        } else {
            pauseSign_.hide();
        }
        logShow(paused_ ? "paused" : "resumed");
        return true;
    }
    case KeyAction::NeverShowAgain:
        // Only a folder's pictures: the store's belong to its author.
        if (!currentPath_.empty() && postShowRequest(ShowRequest::Hide))
            logShow("hidden " + utf8FromWide(currentPath_));
        return true;
    case KeyAction::OpenFolder:
        if (currentPath_.empty())
            return true; // the store's own pictures have no folder
        openPictureFolder();
        return false; // then the show ends, as after F9, to show the folder
    }
    return false;
}

void SlideShowWnd::openPictureFolder() {
    std::u16string folder = currentPath_;
    const size_t slash = folder.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return;
    folder.erase(slash == 2 && folder[1] == u':' ? slash + 1 : slash); // "C:\" keeps its slash
    // The hand-off carries text of the ANSI code page: a folder whose name
    // does not fit it goes by its short name, or not at all.
    auto ansi = [](const std::u16string& text, std::string& out) {
        BOOL lost = FALSE;
        const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wideChars(text), -1,
                                            nullptr, 0, nullptr, &lost);
        if (n <= 1 || lost)
            return false;
        std::string buffer(static_cast<size_t>(n), '\0');
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wideChars(text), -1, buffer.data(), n,
                              nullptr, &lost);
        buffer.resize(static_cast<size_t>(n - 1));
        out = std::move(buffer);
        return !lost;
    };
    std::string text;
    if (!ansi(folder, text)) {
        wchar_t shortName[MAX_PATH] = {};
        const DWORD n = ::GetShortPathNameW(wideChars(folder), shortName, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return;
        const std::u16string shortFolder(reinterpret_cast<const char16_t*>(shortName), n);
        if (!ansi(shortFolder, text))
            return;
    }
    logShow("open folder " + text);
    openFolderFromShow(text);
}

void SlideShowWnd::logShow(const std::string& line) {
    if (!pictureLogOpened_) {
        pictureLogOpened_ = true;
        char path[MAX_PATH] = {};
        const DWORD n = ::GetEnvironmentVariableA("KESTREL_SHOW_LOG", path, sizeof path);
        if (n > 0 && n < sizeof path)
            pictureLog_ = std::fopen(path, "a");
    }
    if (pictureLog_ == nullptr)
        return;
    std::fprintf(pictureLog_, "%s\n", line.c_str());
    std::fflush(pictureLog_);
}

void SlideShowWnd::teardown() {
    // The workers go first: they must not post to, or wait on, what follows.
    if (workers_)
        workers_->stop();
    if (hwnd() != nullptr)
        discardPendingShowMessages(hwnd());
    for (const auto& pane : panes_)
        pane->transitionRunning = false;
    if (transitionTimerSet_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kTransitionTimerId);
    transitionTimerSet_ = false;
    if (motionTimerSet_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kMotionTimerId);
    motionTimerSet_ = false;
    for (const auto& pane : panes_) {
        pane->view.stopMotion();
        pane->view.stopFade();
    }
    if (showLog_ != nullptr)
        std::fclose(showLog_);
    showLog_ = nullptr;
    if (pictureLog_ != nullptr)
        std::fclose(pictureLog_);
    pictureLog_ = nullptr;
    pauseSign_.destroy();
    if (audioTimerRunning_ && hwnd() != nullptr)
        ::KillTimer(hwnd(), kAudioTimerId);
    audioTimerRunning_ = false;
    audioPlayer_.stop();
    audioPlayer_.close();
    // The mirrors paint from the primary's view: they go before it.
    panes_.front()->mirrors.clear();
    panes_.resize(1);
    imageView().destroy();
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
        showImage(static_cast<size_t>(wp), takeImageRequest(lp));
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
        playAudioTrack(takeMessageBlock(lp), static_cast<uint32_t>(wp));
        return 0;
    case WM_TIMER:
        if (wp == kAudioTimerId) {
            onAudioTimer();
            return 0;
        }
        if (wp == kMotionTimerId) {
            onMotionTimer();
            return 0;
        }
        break;
    case WM_PLAY_VIDEO:
        playVideo(wp, takeMessageBlock(lp));
        return 0;
    case WM_PLAY_ANIMATION:
        playAnimation(wp, takeMessageBlock(lp));
        return 0;
    case WM_START_AUDIO:
        if (audioEvent_ != nullptr)
            ::SetEvent(audioEvent_);
        return 0;
    case WM_KEYDOWN:
        if (wp == kKeyOpenLink && !currentLink_.empty())
            openUrlFromShow(currentLink_, SW_SHOWNORMAL);
        if (inputAllowed() && onShowKey(wp, (lp & (1 << 30)) != 0))
            return wp == vkey::kVolumeMute || wp == vkey::kVolumeDown || wp == vkey::kVolumeUp
                       ? defaultProc(msg, wp, lp) // the system changes the volume
                       : 0;
        break; // the base rule closes the show as for any key
    case WM_DESTROY:
        teardown();
        break;
    default:
        break;
    }
    return SaverWnd::windowProc(msg, wp, lp);
}
