// Benchmark (not a test): how fast the show's transitions run and how long a
// large photo takes from WM_SHOW_IMAGE to its first frame. Run it on a screen
// of the size to measure, e.g. an Xvfb of 1920 x 1080:
//   KESTREL_SCREEN=1920x1080x24 tests/win/wine-env.sh start STATE
//   tests/win/wine-env.sh run STATE show_transition_bench.exe
#include "engine/show/slide_show_wnd_win.h"
#include "tests/win/show/show_util.h"

#include <cstdio>

using namespace showtest;
using harness::nowMs;

namespace {

std::unique_ptr<ShowImageRequest> photoRequest(uint32_t w, uint32_t h, int32_t type,
                                               int32_t block) {
    auto r = imageRequest(makeImage(w, h,
                                    [](uint32_t x, uint32_t y) {
                                        return ((x * 7) & 0xFF) << 16 | ((y * 5) & 0xFF) << 8 |
                                               ((x ^ y) & 0xFF);
                                    }),
                          1, 5);
    r->resample = 2;
    r->sharpen = 4;
    r->hasEffect = 1;
    r->effect.type = type;
    r->effect.blockSize = block;
    return r;
}

} // namespace

int main() {
    const char* names[] = {"Low", "Normal", "High"};
    for (int32_t priority = 0; priority < 3; ++priority) {
        SaverSettings settings = testSettings();
        settings.images.transitionPriority = priority;
        SlideShowWnd window(settings, imageContent());
        window.createFullScreen();
        window.startShow();
        pumpPending();
        auto done = [&] { return ::WaitForSingleObject(window.effectEvent(), 0) == WAIT_OBJECT_0; };

        // A large photo: compose time and the wait for the first frame.
        const double start = nowMs();
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(photoRequest(4000, 3000, 1, 8).release()));
        const double handled = nowMs();
        pumpUntil([&] { return window.imageView().transition().currentStep() > 0 || done(); });
        const double firstFrame = nowMs();
        pumpUntil(done, 600000);

        // Frame rate of a wipe with 4-pixel strips (small picture, so only frames count).
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(photoRequest(64, 36, 1, 4).release()));
        const int32_t steps = window.imageView().transition().steps();
        const double wipeStart = nowMs();
        pumpUntil(done, 600000);
        const double wipeMs = nowMs() - wipeStart;
        std::printf("%-6s view %ux%u: handler %.1f ms, first frame after %.1f ms; "
                    "%d steps in %.0f ms = %.0f steps/s\n",
                    names[priority], window.imageView().width(), window.imageView().height(),
                    handled - start, firstFrame - start, steps, wipeMs, steps * 1000.0 / wipeMs);
        window.destroy();
        pumpPending();
    }
    return 0;
}
