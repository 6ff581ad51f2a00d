// The work a show does for every photo, timed: decode a large JPEG and
// compose it into a 1920 x 1080 view with "Fit to screen", "Interpolation"
// and Sharpen "Medium". Beside it, on the same file, two anchors: djpeg
// decoding alone (the floor for decoding) and ImageMagick doing the same job.
//
//   image_bench photo.jpg [runs]        all three, best of runs (default 5)
//   image_bench --ours-only photo.jpg   our job once (for /usr/bin/time -v)
//   image_bench --full ...              decode at full size (no DCT scaling)
#include "engine/show/image_compose.h"
#include "imaging/image.h"

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One run's timings; decodedW and decodedH show whether the hint let the decoder produce a smaller
// image than the file.
struct Phases {
    double decode = 0;
    double compose = 0;
    uint32_t decodedW = 0, decodedH = 0;
};

ComposeParams showParams() {
    ComposeParams p;
    p.viewWidth = 1920;
    p.viewHeight = 1080;
    p.size = kSizeFit;
    p.resample = 2; // Interpolation
    p.sharpen = 4;  // Medium
    p.alignment = kAlignmentCenterMiddle;
    return p;
}

// Set by --full: the decode then gets an empty DecodeHint instead of the one composeDecodeHint
// derives from the view.
bool gFullDecode = false;

// Times decode and compose separately into phases; a failed decode returns at once and leaves
// phases untouched, and the composed result is thrown away.
bool ourJob(const std::vector<uint8_t>& data, Phases& phases) {
    const ComposeParams params = showParams();
    Clock::time_point start = Clock::now();
    Image image;
    const DecodeHint hint = gFullDecode ? DecodeHint{} : composeDecodeHint(params);
    if (!image.decode(data.data(), data.size(), kFormatAny, hint)) {
        return false;
    }
    phases.decode = msSince(start);
    phases.decodedW = image.width();
    phases.decodedH = image.height();
    start = Clock::now();
    ComposeResult result;
    bool ok = composeImage(image, params, nullptr, result);
    phases.compose = msSince(start);
    return ok;
}

// Runs command under /usr/bin/time; returns wall milliseconds and peak KiB.
bool timed(const std::string& command, double& ms, long& peakKiB) {
    // GNU time writes the elapsed seconds and the peak resident KiB (%e %M) to this fixed file;
    // the command's own output is discarded.
    const char* report = "/tmp/image_bench_time.txt";
    std::string full = "/usr/bin/time -f '%e %M' -o " + std::string(report) + " " + command +
                       " >/dev/null 2>&1";
    Clock::time_point start = Clock::now();
    // A non-zero status, such as a missing program, is reported as failure and the anchor counts
    // as not available.
    if (std::system(full.c_str()) != 0) {
        return false;
    }
    // The wall time is measured here, so it includes starting the shell and time itself; the
    // seconds in the report are read but not used.
    ms = msSince(start);
    std::ifstream in(report);
    double seconds = 0;
    in >> seconds >> peakKiB;
    // False when the report could not be parsed.
    return static_cast<bool>(in);
}

// On Linux ru_maxrss is in KiB and is the peak over the whole process, including reading the file
// and every run.
long selfPeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    int first = 1;
    // --full is only recognised before --ours-only.
    if (argc > first && std::string(argv[first]) == "--full") {
        gFullDecode = true;
        ++first;
    }
    bool oursOnly = argc > first && std::string(argv[first]) == "--ours-only";
    if (oursOnly) {
        ++first;
    }
    if (argc <= first) {
        std::fprintf(stderr, "usage: image_bench [--full] [--ours-only] photo.jpg [runs]\n");
        return 2;
    }
    const std::string path = argv[first];
    // A runs argument that is zero, negative or not a number gives 1 run.
    const int runs = argc > first + 1 ? std::max(1, std::atoi(argv[first + 1])) : 5;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (data.empty()) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }
    double best = 1e30;
    Phases bestPhases;
    for (int i = 0; i < (oursOnly ? 1 : runs); ++i) {
        Phases phases;
        if (!ourJob(data, phases)) {
            std::fprintf(stderr, "decode or compose failed\n");
            return 1;
        }
        // The fastest run is chosen by decode plus compose, and its split is kept with it.
        if (phases.decode + phases.compose < best) {
            best = phases.decode + phases.compose;
            bestPhases = phases;
        }
    }
    std::printf("ours:        %8.1f ms (decode %.1f ms at %ux%u, compose %.1f ms), peak %ld KiB\n",
                best, bestPhases.decode, bestPhases.decodedW, bestPhases.decodedH,
                bestPhases.compose, selfPeakKiB());
    if (oursOnly) {
        return 0;
    }
    struct Anchor {
        const char* name;
        std::string command;
    };
    // The path is put in single quotes for the shell.
    const Anchor anchors[] = {
        {"djpeg:", "djpeg -bmp -outfile /dev/null '" + path + "'"},
        {"imagemagick:", "convert '" + path + "' -resize 1920x1080 -sharpen 0x1 /tmp/image_bench_out.bmp"},
    };
    // Each anchor keeps its best time and largest peak over runs; the first failure prints "not
    // available" and stops that anchor.
    for (const Anchor& a : anchors) {
        double bestMs = 1e30;
        long peak = 0;
        for (int i = 0; i < runs; ++i) {
            double ms = 0;
            long kib = 0;
            if (!timed(a.command, ms, kib)) {
                std::printf("%-12s not available\n", a.name);
                bestMs = -1;
                break;
            }
            bestMs = std::min(bestMs, ms);
            peak = std::max(peak, kib);
        }
        if (bestMs >= 0) {
            // Below 1 means ours is faster: ours 120 ms against 200 ms gives 0.60.
            std::printf("%-12s %8.1f ms, peak %ld KiB (ours / this = %.2f)\n", a.name, bestMs, peak,
                        best / bestMs);
        }
    }
    // Removes the BMP written by the ImageMagick anchor.
    std::remove("/tmp/image_bench_out.bmp");
    return 0;
}
