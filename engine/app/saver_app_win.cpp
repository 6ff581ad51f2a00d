#include "engine/app/saver_app_win.h"

#include "engine/settings/folder_settings.h"

#include "engine/app/notice_wnd_win.h"
#include "engine/app/preview_win.h"
#include "engine/dialog/settings_dialog.h"
#include "engine/show/audio_worker_win.h"
#include "engine/show/dpi_context_win.h"
#include "engine/show/password_win.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "framework/system.h"

#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace {
constexpr const char* kDisplayPropertiesClass = "#32770";
constexpr const char* kDisplayPropertiesTitle = "Display Properties";

std::string longModuleFileName() {
    char shortName[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, shortName, MAX_PATH);
    char longName[MAX_PATH] = {};
    DWORD n = ::GetLongPathNameA(shortName, longName, MAX_PATH);
    return (n > 0 && n < MAX_PATH) ? longName : shortName;
}
} // namespace

SaverApp& theApp() {
    return *static_cast<SaverApp*>(Application::instance());
}

SaverApp::SaverApp() = default;
SaverApp::~SaverApp() = default;

HWND SaverApp::findParentWindow(intptr_t handle) {
    if (handle != 0)
        return reinterpret_cast<HWND>(handle);
    HWND dialog = ::FindWindowA(kDisplayPropertiesClass, kDisplayPropertiesTitle);
    return dialog ? dialog : ::GetForegroundWindow();
}

bool SaverApp::initInstance() {
    isWin9x_ = runsOnWindows9x();
    modulePath_ = longModuleFileName();

    CommandLine cl = parseCommandLine(commandLine());
    mode_ = cl.mode;
    HWND parent = nullptr;
    if (mode_ != SaverMode::Show)
        parent = findParentWindow(cl.parentHandle);

    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Control hosting needs COM on this thread (video and animation players).
    ::OleInitialize(nullptr);

    switch (mode_) {
    case SaverMode::Preview:
        return runPreview(parent);
    case SaverMode::Show:
        return runShow();
    case SaverMode::ChangePassword:
        return runChangePassword(parent);
    case SaverMode::Configure:
    default:
        return runConfigure(parent);
    }
}

int SaverApp::exitInstance() {
    ::ShowCursor(TRUE);
    if (mode_ == SaverMode::Show) {
        // The window's destruction has stopped the worker: its position is final.
        if (showStarted_) {
            runtime_.nextItemIndex = showPosition_.load();
            runtime_.nextAudioIndex = audioPosition_.load();
        }
        saveRuntimeState(content_.location, profile(), runtime_);
        if (showStarted_ && content_.hasFolderSource) {
            std::lock_guard<std::mutex> hold(folderPlace_.lock);
            if (folderPlace_.known)
                saveFolderPosition(content_.location, profile(), folderPlace_);
        }
        if (showStarted_ && content_.hasFolderSource) {
            std::lock_guard<std::mutex> hold(hiddenPictures_.lock);
            if (hiddenPictures_.changed)
                saveHiddenPictures(content_.location, profile(), hiddenPictures_.list);
        }
    }
    releasePasswordVerifier();
    setSaverRunning(false);
    // A worker left inside a system call (a share that does not answer, a
    // codec that hangs) may still use the store and the settings: the process
    // ends here, that thread with it, before any of them is freed.
    if (workers_ != nullptr && workers_->abandoned())
        ::ExitProcess(0);
    ::PostQuitMessage(0);
    ::OleUninitialize();
    return 0;
}

bool SaverApp::openContentFor(const std::string& enginePath, bool withRuntimeState) {
    ::SetLastError(ERROR_SUCCESS);
    if (!contentStore_.open(enginePath, StoreKind::Content, true)) {
        // A file that opens but is not a readable store leaves no system
        // error behind; say that it is damaged rather than "completed
        // successfully".
        StoreError why = storeLastError();
        if (why == StoreError::NotAStore || why == StoreError::ReadFailed ||
            why == StoreError::SeekFailed || ::GetLastError() == ERROR_SUCCESS)
            ::SetLastError(ERROR_FILE_CORRUPT);
        return false;
    }
    if (!loadStoreDescriptors(contentStore_, content_)) {
        contentStore_.close();
        ::SetLastError(ERROR_FILE_CORRUPT);
        return false;
    }
    setRegistryKey(content_.location.usable ? content_.location.publisher : std::string());
    setProfileName(content_.location.usable ? content_.location.title : std::string());
    loadUserSettings(content_.interfaceInfo, content_.location, profile(), content_.settings);
    if (content_.hasFolderSource) {
        loadFolderSettings(content_.location, profile(), content_.folderSource,
                           content_.folderCaption);
        loadHiddenPictures(content_.location, profile(), content_.hiddenPictures);
    }
    if (withRuntimeState) {
        runtime_ = loadRuntimeState(content_.location, profile());
        if (content_.hasFolderSource) {
            std::lock_guard<std::mutex> hold(folderPlace_.lock);
            folderPlace_.known = loadFolderPosition(content_.location, profile(), folderPlace_);
        }
        if (content_.hasFolderSource) {
            std::lock_guard<std::mutex> hold(hiddenPictures_.lock);
            hiddenPictures_.list = content_.hiddenPictures;
        }
    }
    return true;
}

void SaverApp::showStoreError(DWORD error) const {
    std::string path = contentStore_.path().empty()
                           ? storePathForModule(modulePath_, StoreKind::Content)
                           : contentStore_.path();
    char* systemText = nullptr;
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                   FORMAT_MESSAGE_IGNORE_INSERTS,
                               nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                               reinterpret_cast<char*>(&systemText), 0, nullptr);
    std::string text = "Unable to open a required file (" + path + ").";
    if (n > 0 && systemText)
        text += std::string("\n\n") + systemText;
    if (systemText)
        ::LocalFree(systemText);

    // The message box's title is the program's name, as for any framework message.
    std::string title = modulePath_;
    size_t slash = title.find_last_of("\\/");
    if (slash != std::string::npos)
        title.erase(0, slash + 1);
    size_t dot = title.rfind('.');
    if (dot != std::string::npos)
        title.erase(dot);
    ::MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONSTOP);
}

bool SaverApp::runConfigure(HWND parent) {
    if (!openContent(false)) {
        showStoreError(::GetLastError());
        return false;
    }
    // The parent belongs to another program (Display Properties, the control
    // program): wrap it without owning it. A handle from the command line that
    // names no window would make the dialog fail, so it is dropped.
    Window owner;
    if (parent != nullptr && ::IsWindow(parent))
        owner.attach(parent);
    SettingsDialog::initControls();
    SettingsDialog dialog(SettingsDialog::templateFor(content_), content_, contentStore_);
    if (dialog.doModal(owner.hwnd()) == IDOK) {
        saveUserSettings(content_.interfaceInfo, content_.location, profile(), content_.settings);
        if (content_.hasFolderSource)
            saveFolderSettings(content_.location, profile(), content_.folderSource,
                               content_.folderCaption, dialog.changedFolderParts());
        if (content_.hasFolderSource && (dialog.changedFolderParts() & kHiddenPicturesPart) != 0)
            saveHiddenPictures(content_.location, profile(), content_.hiddenPictures);
    }
    owner.detach();
    return false;
}

bool SaverApp::runPreview(HWND parent) {
    // Without a parent there is nothing to preview in: end at once (the
    // message loop would wait for ever with no window to end it).
    if (parent == nullptr)
        return false;
    if (!openContent(true))
        return false; // a preview never shows messages

    std::vector<uint8_t> picture;
    if (readPreviewPicture(contentStore_, picture)) {
        previewPicture_ = std::make_unique<PreviewPictureWnd>();
        if (!previewPicture_->create(parent))
            return false;
        previewPicture_->loadPicture(picture.data(), picture.size());
        setMainWindow(previewPicture_->hwnd());
        return true;
    }
    showWindow_ = std::make_unique<SlideShowWnd>(content_.settings, content_.content);
    if (!showWindow_->createPreview(parent))
        return false;
    if (!checkRequiredPlayers(showWindow_->hwnd(), true))
        startShowWindow();
    return true;
}

bool SaverApp::runShow() {
    if (isWin9x_)
        loadPasswordVerifier();
    ::SetCursor(::LoadCursorA(nullptr, IDC_ARROW));
    ::ShowCursor(FALSE);
    if (!openContent(true)) {
        showStoreError(::GetLastError());
        return false;
    }
    // The show's windows draw in every monitor's own pixels.
    usePerMonitorDpiOnThisThread();
    showWindow_ = std::make_unique<SlideShowWnd>(content_.settings, content_.content);
    if (!showWindow_->createFullScreen(content_.settings.monitors))
        return false;
    if (!checkRequiredPlayers(showWindow_->hwnd(), false))
        startShowWindow();
    return true;
}

std::string SaverApp::engineFolder() const {
    const size_t slash = modulePath_.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : modulePath_.substr(0, slash + 1);
}

void SaverApp::startShowWindow() {
    showPosition_.store(runtime_.nextItemIndex);
    auto worker =
        std::make_unique<ShowWorker>(contentStore_, content_.settings, content_.content,
                                     engineFolder(), runtime_.nextItemIndex, &showPosition_);
    if (content_.hasFolderSource)
        worker->useFolders(content_.folderSource, content_.folderCaption, &folderPlace_,
                           &hiddenPictures_);
    // The audio worker ends at once when there is no audio store beside the
    // engine; preview and Mute leave it out altogether.
    audioPosition_.store(runtime_.nextAudioIndex);
    auto audio = std::make_unique<AudioWorker>(modulePath_, content_.settings.audio,
                                               runtime_.nextAudioIndex, &audioPosition_);
    auto workers = std::make_unique<WorkerThreads>(std::move(worker), std::move(audio),
                                                   content_.settings.display.mute != 0);
    // The music goes silent with the key, before the workers are waited for.
    SlideShowWnd* window = showWindow_.get();
    workers->setBeforeWait([window] { window->audioPlayer().stop(); });
    workers_ = workers.get();
    showWindow_->setWorkers(std::move(workers));
    showStarted_ = true;
    HWND show = showWindow_->hwnd();
    setMainWindow(show);
    ::SetForegroundWindow(show);
    ::ShowWindow(show, SW_SHOW);
    ::SetForegroundWindow(show);
    showWindow_->startShow();
}

bool SaverApp::checkRequiredPlayers(HWND showWindow, bool preview) {
    const ContentInfo& c = content_.content;
    NoticeKind notice;
    PlayerKind player;
    // Videos are tested first and alone.
    if (c.hasVideos != 0 || c.openingIsVideo != 0) {
        player = PlayerKind::Video;
        notice = NoticeKind::VideoPlayerMissing;
    } else if (c.hasAnimations != 0 || c.openingIsAnimation != 0) {
        player = PlayerKind::Animation;
        notice = NoticeKind::AnimationPlayerMissing;
    } else {
        return false;
    }
    std::vector<uint8_t> picture;
    if (playerAvailable(player, showWindow) || !readNotice(contentStore_, notice, picture))
        return false; // without a notice the show runs without the player

    notice_ = std::make_unique<NoticeWnd>();
    notice_->setPreview(preview);
    if (!notice_->create(showWindow)) {
        notice_.reset();
        return false;
    }
    setMainWindow(notice_->hwnd());
    notice_->loadPicture(picture.data(), picture.size());
    return true;
}

bool SaverApp::runChangePassword(HWND parent) {
    // Acts on Windows 95/98/ME only, with the foreground window when the
    // parent is not a window.
    changePassword(parent);
    return false;
}
