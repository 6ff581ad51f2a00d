// A small program outside the engine that shows where the memory of a show
// with music and video grows under Wine: a DirectShow graph with the
// windowless mixing renderer is built, played to the clip's end and released
// again and again on the main thread, while one thread opens the sound
// device, plays four seconds of silence and closes it, over and over, and
// another draws a changing 1280 x 720 picture into a window (as a picture
// transition does). The program's own allocations are all on the Windows
// side; run-unix-heap-probe.sh reads the Unix side of the process.
//
//   unix_heap_probe.exe CLIP PLAYS
#include <dshow.h>
#include <mmsystem.h>
#include <psapi.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Set once by main after the last play. Both threads poll it, and main waits for them after
// setting it.
volatile LONG stopping = 0;
const int kWidth = 1280;
const int kHeight = 720;

// Prints the working set and pagefile usage (labelled private) in MB. It flushes so a script
// reading the output sees each line as it is written.
void report(int plays) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    std::printf("%3d plays: working set %6.1f MB, private %6.1f MB\n", plays,
                counters.WorkingSetSize / 1048576.0, counters.PagefileUsage / 1048576.0);
    std::fflush(stdout);
}

// Opens the sound device, plays 16 quarter-second buffers of silence and closes the device again.
// It repeats this until stopping is set, or returns 1 at once if the device cannot be opened.
DWORD WINAPI playSilence(void*) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 44100 * 4;
    // 44100 / 4 frames of two channels is 22050 zeroed samples, or 44100 bytes: a quarter second
    // at 176400 bytes per second.
    std::vector<short> quarter(44100 / 4 * 2);
    ::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_ABOVE_NORMAL);
    while (!stopping) {
        // An auto-reset event the device signals through CALLBACK_EVENT. It is made anew for each
        // opening and closed with the device.
        HANDLE done = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
        HWAVEOUT device = nullptr;
        if (::waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(done), 0,
                          CALLBACK_EVENT) != MMSYSERR_NOERROR) {
            std::printf("no sound device\n");
            ::CloseHandle(done);
            return 1;
        }
        // 16 buffers of a quarter second each make four seconds per opening. Stopping is checked
        // between buffers, so the thread ends within about one buffer of being told to.
        for (int i = 0; i < 16 && !stopping; ++i) {
            WAVEHDR header{};
            header.lpData = reinterpret_cast<LPSTR>(quarter.data());
            header.dwBufferLength = static_cast<DWORD>(quarter.size() * sizeof(short));
            ::waveOutPrepareHeader(device, &header, sizeof header);
            ::waveOutWrite(device, &header, sizeof header);
            // The event is also signalled for notifications other than this buffer's end, so the
            // WHDR_DONE flag decides. The 100 ms timeout rechecks the flag even without a signal.
            while (!(header.dwFlags & WHDR_DONE))
                ::WaitForSingleObject(done, 100);
            ::waveOutUnprepareHeader(device, &header, sizeof header);
        }
        ::waveOutReset(device);
        ::waveOutClose(device);
        ::CloseHandle(done);
    }
    return 0;
}

// Creates its own window of the class main registered before starting the threads. The window
// belongs to this thread, so the loop below has to pump its messages.
DWORD WINAPI paint(void*) {
    HWND window =
        ::CreateWindowExA(0, "UnixHeapProbe", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, kHeight,
                          nullptr, nullptr, ::GetModuleHandleA(nullptr), nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the bitmap top-down, so row 0 of pixels is the top of the window.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<unsigned> pixels(size_t{kWidth} * kHeight);
    for (unsigned frame = 0; !stopping; ++frame) {
        // Every pixel changes each frame, a multiplicative hash of its index shifted by the frame
        // number, so each StretchDIBits draws a wholly new picture.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned>(i * 2654435761u + frame * 97u);
        HDC dc = ::GetDC(window);
        ::StretchDIBits(dc, 0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, pixels.data(), &info,
                        DIB_RGB_COLORS, SRCCOPY);
        ::ReleaseDC(window, dc);
        MSG msg;
        // Dispatches this thread's window messages, then sleeps 20 ms, which gives at most about
        // 50 frames a second.
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(20);
    }
    ::DestroyWindow(window);
    return 0;
}

// Skips null pointers and always leaves the pointer null, so playOnce can release everything
// whatever point building reached.
template <typename T> void release(T*& object) {
    if (object != nullptr)
        object->Release();
    object = nullptr;
}

// One play of the clip through a new graph, drawn by the windowless renderer
// into the window; false when the graph cannot be built.
bool playOnce(const wchar_t* clip, HWND window) {
    // Every play builds a new filter graph, so the memory of building and releasing a graph is
    // what the reports show growing or not.
    IGraphBuilder* graph = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, reinterpret_cast<void**>(&graph))))
        return false;
    IBaseFilter* renderer = nullptr;
    IVMRFilterConfig* config = nullptr;
    IVMRWindowlessControl* windowless = nullptr;
    // The windowless setup is a chain. A failure at any step leaves windowless null, and the clip
    // then still plays without the video being positioned.
    if (SUCCEEDED(::CoCreateInstance(CLSID_VideoMixingRenderer, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IBaseFilter, reinterpret_cast<void**>(&renderer))) &&
        SUCCEEDED(graph->AddFilter(renderer, L"Video Renderer")) &&
        SUCCEEDED(
            renderer->QueryInterface(IID_IVMRFilterConfig, reinterpret_cast<void**>(&config))) &&
        SUCCEEDED(config->SetRenderingMode(VMRMode_Windowless)) &&
        SUCCEEDED(renderer->QueryInterface(IID_IVMRWindowlessControl,
                                           reinterpret_cast<void**>(&windowless))))
        windowless->SetVideoClippingWindow(window);
    // The graph holds the renderer it was given, so the local references can go at once;
    // windowless is kept until the end.
    release(config);
    release(renderer);
    IMediaControl* control = nullptr;
    IMediaEvent* events = nullptr;
    // A play counts as built only when the file renders and both control and event interfaces are
    // obtained.
    bool built =
        SUCCEEDED(graph->RenderFile(clip, nullptr)) &&
        SUCCEEDED(graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control))) &&
        SUCCEEDED(graph->QueryInterface(IID_IMediaEvent, reinterpret_cast<void**>(&events)));
    if (built) {
        if (windowless != nullptr) {
            // Stretches the clip's native size to the whole 1280 x 720 window.
            LONG width = 0, height = 0;
            windowless->GetNativeVideoSize(&width, &height, nullptr, nullptr);
            RECT source{0, 0, width, height};
            RECT target{0, 0, kWidth, kHeight};
            windowless->SetVideoPosition(&source, &target);
        }
        OAEVENT handle = 0;
        events->GetEventHandle(&handle);
        HANDLE ended = reinterpret_cast<HANDLE>(handle);
        control->Run();
        const DWORD start = ::GetTickCount();
        bool complete = false;
        // The play ends at EC_COMPLETE or after 10 s, whichever comes first. Unsigned subtraction
        // of GetTickCount keeps the timeout right across its wraparound.
        while (!complete && ::GetTickCount() - start < 10000) {
            ::MsgWaitForMultipleObjects(1, &ended, FALSE, 50, QS_ALLINPUT);
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageA(&msg);
            long code = 0;
            LONG_PTR first = 0, second = 0;
            // Drains every queued graph event without waiting and frees the parameters of each
            // one.
            while (events->GetEvent(&code, &first, &second, 0) == S_OK) {
                complete = complete || code == EC_COMPLETE;
                events->FreeEventParams(code, first, second);
            }
        }
        // The graph is stopped before any interface is released.
        control->Stop();
    }
    release(events);
    release(control);
    release(windowless);
    release(graph);
    // Reports only whether the graph was built; a clip cut off by the 10 s limit still counts as
    // played.
    return built;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::printf("usage: unix_heap_probe CLIP PLAYS\n");
        return 2;
    }
    // A value that is not a number gives 0 plays, so the only report is the one at 0.
    const int plays = std::atoi(argv[2]);
    wchar_t clip[MAX_PATH];
    ::MultiByteToWideChar(CP_ACP, 0, argv[1], -1, clip, MAX_PATH);
    ::CoInitialize(nullptr);
    // Registered before the threads start, because paint creates its window from this class.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = ::DefWindowProcA;
    windowClass.hInstance = ::GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "UnixHeapProbe";
    windowClass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    ::RegisterClassA(&windowClass);
    // The video window belongs to the main thread, whose messages playOnce pumps during each play.
    HWND video = ::CreateWindowExA(0, "UnixHeapProbe", "", WS_POPUP | WS_VISIBLE, 0, 0, kWidth,
                                   kHeight, nullptr, nullptr, windowClass.hInstance, nullptr);
    HANDLE threads[2] = {::CreateThread(nullptr, 0, playSilence, nullptr, 0, nullptr),
                         ::CreateThread(nullptr, 0, paint, nullptr, 0, nullptr)};
    int result = 0;
    // Runs to plays inclusive, so that with PLAYS 30 the reports fall at 0, 10, 20 and 30, the
    // last after every play has run.
    for (int i = 0; i <= plays; ++i) {
        if (i % 10 == 0)
            report(i);
        if (i < plays && !playOnce(clip, video)) {
            std::printf("the clip does not play\n");
            result = 1;
            break;
        }
    }
    // Both threads see the flag at their next check. The wait can last up to one quarter-second
    // buffer for the sound thread and one frame for the painter.
    stopping = 1;
    ::WaitForMultipleObjects(2, threads, TRUE, INFINITE);
    ::CloseHandle(threads[0]);
    ::CloseHandle(threads[1]);
    ::DestroyWindow(video);
    ::CoUninitialize();
    return result;
}
