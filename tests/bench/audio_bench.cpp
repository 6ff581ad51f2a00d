// Benchmark, not a test: background music over a held picture, measured
// inside the show's own process. It opens the stores beside ENGINE.scr, runs
// the slide-show window full screen with its real show and audio workers on
// this thread's message loop for SECONDS, and reports
//   - processor time of the process while the music plays, as a share of one
//     processor (the picture is held all the while: give the store a long
//     delay and one picture);
//   - the gap between the end of each track (the player reaching its length,
//     sampled every 5 ms) and the start of the next, against the configured
//     Background Audio delay plus 100 ms.
//
//   audio_bench.exe ENGINE.scr SECONDS
//   audio_bench.exe make-wav OUT.wav SECONDS     a noisy chord to encode as tracks
#include "audio/wave_file.h"
#include "engine/show/audio_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "tests/bench/bench_show.h"
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <string>
#include <vector>

namespace {

using harness::nowMs;
using harness::processCpuMs;

int makeWav(const char* path, double seconds) {
    const PcmFormat f{44100, 2};
    const auto frames = static_cast<size_t>(seconds * f.sampleRate);
    std::vector<int16_t> s(frames * 2);
    uint32_t x = 1;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / f.sampleRate;
        double v = 0;
        for (double hz : {220.0, 277.2, 329.6, 440.0})
            v += 3000 * std::sin(2 * std::numbers::pi * hz * t);
        for (int c = 0; c < 2; ++c) {
            x = x * 1103515245u + 12345u;
            const double noise = static_cast<double>((x >> 16) & 0x7FFF) - 16384.0;
            s[i * 2 + c] = static_cast<int16_t>(std::lround(v + noise * 0.2));
        }
    }
    const std::vector<uint8_t> bytes = encodeWave(f, s);
    FILE* out = std::fopen(path, "wb");
    if (out == nullptr)
        return 1;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok ? 0 : 1;
}

void printStats(const char* what, std::vector<double> v) {
    if (v.empty()) {
        std::printf("%s: none\n", what);
        return;
    }
    std::sort(v.begin(), v.end());
    std::printf("%s: n=%zu min %.0f median %.0f max %.0f ms\n", what, v.size(), v.front(),
                v[v.size() / 2], v.back());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "make-wav")
        return makeWav(argv[2], std::atof(argv[3]));
    if (argc < 3) {
        std::fprintf(stderr, "usage: audio_bench ENGINE.scr SECONDS | make-wav OUT.wav SECONDS\n");
        return 2;
    }
    const double runMs = std::atof(argv[2]) * 1000.0;

    showbench::BenchStore store;
    if (!store.open("audio_bench", argv[1]))
        return 1;
    LoadedContent& content = store.content();
    const SaverSettings& settings = content.settings;
    const double pauseMs =
        settings.audio.delay * (settings.audio.delayUnit == 0 ? 1000.0 : 60000.0) + 100.0;

    SlideShowWnd show(settings, content.content);
    if (!show.createFullScreen())
        return 1;
    std::atomic<int32_t> position{0}, audioPosition{0};
    auto worker = store.pictureWorker(&position);
    auto audio = std::make_unique<AudioWorker>(argv[1], settings.audio, 0, &audioPosition);
    show.setWorkers(std::make_unique<WorkerThreads>(std::move(worker), std::move(audio), false));
    show.startShow();

    AudioPlayer& player = show.audioPlayer();
    std::vector<double> gaps, lengths;
    double musicSeconds = 0; // of the tracks played to their end
    bool playing = false;
    bool onDevice = false;
    double startedAt = -1, endedAt = -1, firstStart = -1;
    double cpuAtFirst = 0;
    int tracks = 0;
    const double begin = nowMs();
    while (nowMs() - begin < runMs) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        const bool now = player.isPlaying();
        const double t = nowMs();
        if (now && !playing) {
            ++tracks;
            onDevice = player.playsOnDevice();
            if (firstStart < 0) {
                firstStart = t;
                cpuAtFirst = processCpuMs();
            }
            if (endedAt >= 0)
                gaps.push_back(t - endedAt);
            startedAt = t;
        } else if (!now && playing) {
            endedAt = t;
            lengths.push_back(t - startedAt);
            if (player.format().sampleRate != 0)
                musicSeconds += static_cast<double>(player.length()) / player.format().sampleRate;
        }
        playing = now;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    const double end = nowMs();
    const double cpu = processCpuMs() - cpuAtFirst;
    ::PostMessageA(show.hwnd(), WM_KEYDOWN, VK_SPACE, 0);
    const double guard = nowMs() + 10000;
    while (::IsWindow(show.hwnd()) && nowMs() < guard) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageA(&msg);
        ::Sleep(5);
    }

    const PcmFormat f = player.format();
    std::printf("output: %s; tracks started: %d\n",
                onDevice ? "sound device" : "silent clock (no sound device)", tracks);
    if (f.sampleRate != 0)
        std::printf("last track: %u Hz, %u channels\n", f.sampleRate, f.channels);
    printStats("track length as played", lengths);
    std::printf("configured pause: %.0f ms (delay %d %s + 100 ms)\n", pauseMs, settings.audio.delay,
                settings.audio.delayUnit == 0 ? "s" : "min");
    printStats("gap from the end of a track to the start of the next", gaps);
    if (firstStart >= 0)
        std::printf("processor time while the music plays over a held picture: %.1f%% of one "
                    "processor (%.0f ms over %.1f s, %.0f s of music played)\n",
                    100.0 * cpu / (end - firstStart), cpu, (end - firstStart) / 1000.0,
                    musicSeconds);
    return tracks > 0 ? 0 : 1;
}
