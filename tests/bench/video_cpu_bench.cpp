// Processor use while a video plays: the video control fills a full-screen
// pop-up ("Fit to Screen") and repeats the clip; the process's processor
// time (every thread, decoding included) is read over a stretch of wall time,
// first with the window alone, then while the video plays.
//
//   video_cpu_bench.exe CLIP SECONDS [mediafoundation]
//
// With "mediafoundation" the control finds no DirectShow graph for the clip,
// so that its second engine plays it.
#include "engine/media/video_player_win.h"

#include <windows.h>

#include <ole2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

uint64_t processTime100ns() {
    FILETIME created, exited, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    const auto value = [](const FILETIME& t) {
        return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return value(kernel) + value(user);
}

// Dispatches messages for ms milliseconds; returns the processor time used,
// as a share of one processor (1.0 = one core busy throughout).
double measure(DWORD ms) {
    const uint64_t before = processTime100ns();
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        const DWORD elapsed = ::GetTickCount() - start;
        if (elapsed >= ms)
            break;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
    }
    const double wall = static_cast<double>(::GetTickCount() - start) * 10000.0;
    return static_cast<double>(processTime100ns() - before) / wall;
}

class NoEvents : public VideoEvents {
    void videoMouseMove(short, short, long, long) override {}
    void videoMouseDown(short, short, long, long) override {}
    void videoKeyDown(short, short) override {}
    void videoPlayStateChange(long, long) override {}
};

class GraphlessPlayer : public CMediaPlayer2 {
protected:
    bool openWithGraph(const std::wstring&) override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: video_cpu_bench CLIP SECONDS [mediafoundation]\n");
        return 2;
    }
    const DWORD ms = static_cast<DWORD>(std::atoi(argv[2])) * 1000;
    ::CoInitialize(nullptr);
    const int w = ::GetSystemMetrics(SM_CXSCREEN), h = ::GetSystemMetrics(SM_CYSCREEN);
    HWND host = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, w, h,
                                  nullptr, nullptr, nullptr, nullptr);
    NoEvents events;
    const bool second = argc > 3 && std::strcmp(argv[3], "mediafoundation") == 0;
    const std::unique_ptr<CMediaPlayer2> control(second ? new GraphlessPlayer : new CMediaPlayer2);
    CMediaPlayer2& player = *control;
    if (host == nullptr || !player.create(host, RECT{0, 0, w, h}, 101, &events)) {
        std::fprintf(stderr, "no video control\n");
        return 1;
    }
    ::ShowWindow(player.hwnd(), SW_SHOW);
    const double idle = measure(ms);
    player.setDisplaySize(4);
    player.setPlayCount(0);
    if (!player.setFileName(argv[1])) {
        std::fprintf(stderr, "cannot play %s\n", argv[1]);
        return 1;
    }
    measure(1000); // the start of playback is not counted
    const double playing = measure(ms);
    std::printf("%s, screen %dx%d, %s s each: window alone %.1f%% of one processor, "
                "video playing %.1f%%\n",
                second ? "Media Foundation" : "DirectShow", w, h, argv[2], idle * 100.0,
                playing * 100.0);
    player.setFileName(std::string());
    player.destroy();
    ::DestroyWindow(host);
    ::CoUninitialize();
    return 0;
}
