#pragma once
// SaverApp: the engine's application object. It reads the screen-saver command
// line, picks the mode and the parent window, opens the content store, loads
// the descriptors and the user's settings, and runs one mode. It owns the
// loaded records, the settings and the show's positions for the whole run.
#include "engine/app/command_line.h"
#include "engine/settings/settings_persistence.h"
#include "engine/show/show_worker_win.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "framework/application.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class NoticeWnd;
class PreviewPictureWnd;
class SlideShowWnd;
class WorkerThreads;

class SaverApp : public Application {
public:
    SaverApp();
    ~SaverApp() override;

    bool initInstance() override;
    int exitInstance() override;

    SaverMode mode() const { return mode_; }
    bool isWin9x() const { return isWin9x_; }
    ContentStore& contentStore() { return contentStore_; }
    LoadedContent& content() { return content_; }
    RuntimeState& runtimeState() { return runtime_; }
    // The engine's own file name in its long form.
    const std::string& modulePath() const { return modulePath_; }

    // Opens the content store that belongs to an engine file (normally the
    // running engine) and loads what every mode needs; in Preview and Show
    // also the runtime state. False when the store cannot be opened, with the
    // system's error code left for the message.
    bool openContentFor(const std::string& enginePath, bool withRuntimeState);

    // The parent window for the modes that have one: the given handle, else
    // the Display Properties dialog, else the foreground window.
    static HWND findParentWindow(intptr_t handle);

private:
    bool runConfigure(HWND parent);
    bool runPreview(HWND parent);
    bool runShow();
    bool runChangePassword(HWND parent);
    // True when a notice about a missing player took the show's place.
    bool checkRequiredPlayers(HWND showWindow, bool preview);
    // Gives the show window its worker, makes it the main window, brings it
    // to the front and starts the show.
    void startShowWindow();
    // The folder of the engine file, with its trailing separator.
    std::string engineFolder() const;

    bool openContent(bool withRuntimeState) {
        return openContentFor(modulePath_, withRuntimeState);
    }
    void showStoreError(DWORD error) const;

    SaverMode mode_ = SaverMode::Configure;
    bool isWin9x_ = false;
    std::string modulePath_;
    ContentStore contentStore_;
    LoadedContent content_{};
    RuntimeState runtime_;
    std::unique_ptr<SlideShowWnd> showWindow_;
    std::unique_ptr<NoticeWnd> notice_;
    std::unique_ptr<PreviewPictureWnd> previewPicture_;
    // The show window's workers (it owns them), once the show has started.
    WorkerThreads* workers_ = nullptr;
    // The show worker's item index, written by its thread; read once the
    // workers are stopped.
    std::atomic<int32_t> showPosition_{0};
    // The audio worker's track index, likewise.
    std::atomic<int32_t> audioPosition_{0};
    // A sequential folder show's picture on screen, likewise.
    FolderPlace folderPlace_;
    // A folder show's pictures never to show again (the H key).
    SharedHiddenPictures hiddenPictures_;
    bool showStarted_ = false;
};

SaverApp& theApp();
