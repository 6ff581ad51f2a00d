// Benchmark, not a test: the ways a moving picture can be drawn, side by side
// on this machine. A pop-up window per pane covers WIDTH x HEIGHT; a test
// picture with fine detail, prepared a little larger than the view as the
// show prepares one, moves along a planned Gentle path for SECONDS while the
// window's thread draws it as often as it can (never more than 60 times a
// second), by one route:
//   cpu    the window sampler into a DIB section, then BitBlt 1:1
//   gdi    StretchBlt with HALFTONE from the prepared picture (whole pixels)
//   d2d    Direct2D DrawBitmap, linear interpolation, fractional source
//   still  the picture drawn once and held (the anchor: what holding costs)
// and reports frames a second, the frame time's median and 99th percentile,
// the velocity jitter of the drawn rectangle (the largest change of its
// velocity from one frame to the next, in view pixels a frame a frame, the
// velocity taken per nominal 1/60 s frame so that an uneven frame time alone
// does not count), the wait of a message posted to the window every 20 ms
// (how long a key would wait), and the process's processor share.
//
//   motion_bench.exe ROUTE WIDTH HEIGHT SECONDS [PANES]
//
// With PANES 2 the second window stands right of the first, each with its own
// path, both drawn in every frame (as two monitors are).
#include "engine/show/motion_path.h"
#include "imaging/window_sampler.h"
#include "tests/win/harness/win_harness.h"

#include <d2d1.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using harness::nowMs;
using harness::processCpuMs;

constexpr UINT kProbe = WM_APP + 1;
constexpr double kFrameMs = 1000.0 / 60;

std::vector<double> probeWaits;

LRESULT CALLBACK benchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kProbe) {
        double sent;
        static_assert(sizeof(sent) == sizeof(uint64_t));
        const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(wParam)) << 32) |
                              static_cast<uint32_t>(lParam);
        std::memcpy(&sent, &bits, sizeof(sent));
        probeWaits.push_back(nowMs() - sent);
        return 0;
    }
    if (msg == WM_ERASEBKGND)
        return 1;
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// A test pattern with detail at every scale: a one-pixel checkerboard under
// colour gradients, with a grid of dark lines every 64 pixels.
Image testPicture(uint32_t w, uint32_t h) {
    Image image;
    if (!image.create(w, h, 24))
        return image;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* p = image.row(y);
        for (uint32_t x = 0; x < w; ++x) {
            const bool line = x % 64 == 0 || y % 64 == 0;
            const int fine = ((x ^ y) & 1) ? 24 : 0;
            p[x * 3 + 0] = static_cast<uint8_t>(line ? 20 : 40 + fine + x * 160 / w);
            p[x * 3 + 1] = static_cast<uint8_t>(line ? 20 : 60 + fine + y * 160 / h);
            p[x * 3 + 2] = static_cast<uint8_t>(line ? 20 : 200 - fine - x * 100 / w);
        }
    }
    return image;
}

struct Pane {
    HWND hwnd = nullptr;
    MotionPath path;
    Image picture;
    // cpu
    HDC memory = nullptr;
    HBITMAP section = nullptr;
    uint8_t* bits = nullptr;
    WindowSampler sampler;
    // gdi
    HDC pictureDc = nullptr;
    HBITMAP pictureBitmap = nullptr;
    // d2d
    ID2D1HwndRenderTarget* target = nullptr;
    ID2D1Bitmap* bitmap = nullptr;
    std::vector<MotionRect> drawn;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

HBITMAP makeSection(HDC dc, int w, int h, uint8_t** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* p = nullptr;
    HBITMAP b = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    *bits = static_cast<uint8_t*>(p);
    return b;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: motion_bench ROUTE WIDTH HEIGHT SECONDS [PANES]\n");
        return 2;
    }
    const std::string route = argv[1];
    const int width = std::atoi(argv[2]), height = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    const int panes = argc > 5 ? std::max(1, std::min(2, std::atoi(argv[5]))) : 1;
    if (route != "cpu" && route != "gdi" && route != "d2d" && route != "still") {
        std::fprintf(stderr, "motion_bench: unknown route %s\n", route.c_str());
        return 2;
    }

    WNDCLASSW wc{};
    wc.lpfnWndProc = benchProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"KestrelMotionBench";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassW(&wc);

    ID2D1Factory* factory = nullptr;
    if (route == "d2d" &&
        FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, &factory))) {
        std::fprintf(stderr, "motion_bench: no Direct2D factory\n");
        return 1;
    }

    // Each pane's picture: a 3:2 photo prepared so that the largest window of
    // the view's shape is the view enlarged by Gentle's farthest zoom.
    const double farZoom = 1 / std::sqrt(kGentleCoverage);
    std::vector<Pane> pane(static_cast<size_t>(panes));
    for (int i = 0; i < panes; ++i) {
        Pane& p = pane[static_cast<size_t>(i)];
        const auto pw = static_cast<uint32_t>(width * farZoom);
        const auto ph = static_cast<uint32_t>(pw * 2 / 3 > height * farZoom ? pw * 2 / 3
                                                                         : height * farZoom);
        p.picture = testPicture(pw, ph);
        planMotion({double(pw), double(ph), double(width), double(height), seconds},
                   MotionStyle::Gentle, static_cast<uint32_t>(i), 0.3 + 0.4 * i, p.path);
        p.hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"motion", WS_POPUP | WS_VISIBLE,
                                 i * width, 0, width, height, nullptr, nullptr, wc.hInstance,
                                 nullptr);
        HDC dc = GetDC(p.hwnd);
        if (route == "cpu" || route == "still") {
            p.memory = CreateCompatibleDC(dc);
            p.section = makeSection(dc, width, height, &p.bits);
            SelectObject(p.memory, p.section);
        } else if (route == "gdi") {
            uint8_t* bits = nullptr;
            p.pictureDc = CreateCompatibleDC(dc);
            p.pictureBitmap = makeSection(dc, int(pw), int(ph), &bits);
            SelectObject(p.pictureDc, p.pictureBitmap);
            for (uint32_t y = 0; y < ph; ++y)
                for (uint32_t x = 0; x < pw; ++x) {
                    std::memcpy(bits + (size_t{y} * pw + x) * 4, p.picture.row(y) + x * 3, 3);
                    bits[(size_t{y} * pw + x) * 4 + 3] = 255;
                }
        } else {
            const D2D1_RENDER_TARGET_PROPERTIES props = D2D1::RenderTargetProperties();
            const D2D1_HWND_RENDER_TARGET_PROPERTIES hwndProps = D2D1::HwndRenderTargetProperties(
                p.hwnd, D2D1::SizeU(UINT32(width), UINT32(height)),
                D2D1_PRESENT_OPTIONS_IMMEDIATELY);
            if (FAILED(factory->CreateHwndRenderTarget(props, hwndProps, &p.target))) {
                std::fprintf(stderr, "motion_bench: no Direct2D render target\n");
                return 1;
            }
            std::vector<uint8_t> bgra(size_t{pw} * ph * 4);
            for (uint32_t y = 0; y < ph; ++y)
                for (uint32_t x = 0; x < pw; ++x) {
                    std::memcpy(&bgra[(size_t{y} * pw + x) * 4], p.picture.row(y) + x * 3, 3);
                    bgra[(size_t{y} * pw + x) * 4 + 3] = 255;
                }
            const D2D1_BITMAP_PROPERTIES bp = D2D1::BitmapProperties(
                D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE));
            if (FAILED(p.target->CreateBitmap(D2D1::SizeU(pw, ph), bgra.data(), pw * 4, bp,
                                              &p.bitmap))) {
                std::fprintf(stderr, "motion_bench: no Direct2D bitmap\n");
                return 1;
            }
        }
        ReleaseDC(p.hwnd, dc);
    }

    // The probe: a message posted every 20 ms, as a key would arrive.
    std::atomic<bool> running{true};
    HWND probeTarget = pane[0].hwnd;
    std::thread prober([&] {
        while (running) {
            const double sent = nowMs();
            uint64_t bits;
            std::memcpy(&bits, &sent, sizeof(bits));
            PostMessageW(probeTarget, kProbe, WPARAM(bits >> 32), LPARAM(bits & 0xFFFFFFFFu));
            Sleep(20);
        }
    });

    std::vector<double> frameTimes;
    std::vector<double> frameStarts;
    const double cpuStart = processCpuMs();
    const double start = nowMs();
    double nextFrame = start;
    bool drewStill = false;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        const double now = nowMs();
        if (now - start >= seconds * 1000)
            break;
        if (now < nextFrame || (route == "still" && drewStill)) {
            const double wait = route == "still" ? 20 : nextFrame - now;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(std::max(1.0, wait)), QS_ALLINPUT);
            continue;
        }
        nextFrame = std::max(nextFrame + kFrameMs, now);
        const double progress = (now - start) / (seconds * 1000);
        for (Pane& p : pane) {
            const MotionRect w = motionWindowAt(p.path, p.picture.width(), p.picture.height(),
                                                route == "still" ? 0 : progress);
            HDC dc = GetDC(p.hwnd);
            if (route == "cpu" || route == "still") {
                p.sampler.draw(p.picture, {w.x, w.y, w.width, w.height}, p.bits, UINT(width),
                               UINT(height), size_t(width) * 4);
                BitBlt(dc, 0, 0, width, height, p.memory, 0, 0, SRCCOPY);
                p.drawn.push_back(w);
            } else if (route == "gdi") {
                SetStretchBltMode(dc, HALFTONE);
                SetBrushOrgEx(dc, 0, 0, nullptr);
                const int x = int(std::lround(w.x)), y = int(std::lround(w.y));
                const int ww = int(std::lround(w.width)), wh = int(std::lround(w.height));
                StretchBlt(dc, 0, 0, width, height, p.pictureDc, x, y, ww, wh, SRCCOPY);
                p.drawn.push_back({double(x), double(y), double(ww), double(wh)});
            } else {
                p.target->BeginDraw();
                p.target->DrawBitmap(
                    p.bitmap, D2D1::RectF(0, 0, FLOAT(width), FLOAT(height)), 1.0f,
                    D2D1_BITMAP_INTERPOLATION_MODE_LINEAR,
                    D2D1::RectF(FLOAT(w.x), FLOAT(w.y), FLOAT(w.x + w.width), FLOAT(w.y + w.height)));
                p.target->EndDraw();
                p.drawn.push_back(w);
            }
            ReleaseDC(p.hwnd, dc);
        }
        GdiFlush();
        frameStarts.push_back(now);
        frameTimes.push_back(nowMs() - now);
        drewStill = true;
    }
    const double wall = nowMs() - start;
    const double cpu = processCpuMs() - cpuStart;
    running = false;
    prober.join();

    // The jitter of the drawn picture's rectangle, in view pixels.
    double jitter = 0;
    for (const Pane& p : pane) {
        for (size_t f = 2; f < p.drawn.size() && route != "still"; ++f) {
            auto edges = [&](size_t k) {
                const MotionRect& r = p.drawn[k];
                const double s = width / r.width;
                return std::vector<double>{-r.x * s, -r.y * s, (p.picture.width() - r.x) * s,
                                           (p.picture.height() - r.y) * s};
            };
            const auto a = edges(f - 2), b = edges(f - 1), c = edges(f);
            const double dt1 = (frameStarts[f - 1] - frameStarts[f - 2]) / kFrameMs;
            const double dt2 = (frameStarts[f] - frameStarts[f - 1]) / kFrameMs;
            if (dt1 <= 0 || dt2 <= 0)
                continue;
            for (size_t k = 0; k < 4; ++k)
                jitter = std::max(jitter, std::abs((c[k] - b[k]) / dt2 - (b[k] - a[k]) / dt1));
        }
    }
    const double fps = route == "still" ? 0 : frameTimes.size() * 1000.0 / wall;
    std::printf("%-5s %dx%d x%d  fps %6.1f  frame median %6.2f ms  p99 %6.2f ms  jitter %7.4f "
                "px/frame^2  input wait median %5.1f ms  p99 %5.1f ms  cpu %5.1f%%\n",
                route.c_str(), width, height, panes, fps, percentile(frameTimes, 0.5),
                percentile(frameTimes, 0.99), jitter, percentile(probeWaits, 0.5),
                percentile(probeWaits, 0.99), 100 * cpu / wall);
    for (Pane& p : pane) {
        if (p.bitmap)
            p.bitmap->Release();
        if (p.target)
            p.target->Release();
        DestroyWindow(p.hwnd);
    }
    if (factory)
        factory->Release();
    return 0;
}
