// make_music: writes a short piece of music as a 16-bit stereo 44.1 kHz WAV
// file for the demo's sample show: a few chords played on a soft, piano-like
// voice (a handful of harmonics with a quick attack and a slow decay), the
// notes of each chord a little apart in time and spread between left and
// right, over a bass note.
//
//   make_music 1|2 OUT.wav
//
// Piece 1 walks through C major, A minor, F major and G major and back home;
// piece 2 through D major, B minor, G major, A major and D major. Both last
// about six seconds. The output depends on nothing but the arguments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Chord {
    int bass;      // MIDI note number
    int notes[4];  // MIDI note numbers, 0 for none
    double length; // seconds
};

const Chord kPieceOne[] = {{48, {60, 64, 67, 72}, 1.2},
                           {45, {57, 60, 64, 69}, 1.2},
                           {41, {57, 60, 65, 0}, 1.2},
                           {43, {55, 59, 62, 67}, 1.2},
                           {36, {60, 64, 67, 72}, 1.8}};
const Chord kPieceTwo[] = {{50, {62, 66, 69, 0}, 1.1},
                           {47, {59, 62, 66, 71}, 1.1},
                           {43, {59, 62, 67, 0}, 1.1},
                           {45, {57, 61, 64, 69}, 1.1},
                           {38, {62, 66, 69, 74}, 1.8}};

double frequency(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

// One struck note added into the left and right buffers from sample `start`.
void strike(std::vector<double>& left, std::vector<double>& right, size_t start, int note,
            double level, double pan, double seconds) {
    const double f = frequency(note);
    const size_t length = static_cast<size_t>(seconds * kRate);
    const double harmonics[] = {1.0, 0.45, 0.2, 0.08, 0.04};
    for (size_t i = 0; i < length && start + i < left.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        // 8 ms attack, then a decay that is quicker for higher notes, and a
        // short release at the end so that nothing clicks.
        const double attack = std::min(1.0, t / 0.008);
        const double decay = std::exp(-t * (1.6 + f / 700.0));
        const double release = std::min(1.0, (seconds - t) / 0.05);
        double v = 0;
        for (size_t h = 0; h < sizeof harmonics / sizeof harmonics[0]; ++h) {
            const double fh = f * static_cast<double>(h + 1);
            if (fh > kRate / 2.5)
                break;
            // The upper harmonics fade faster, as on a struck string.
            v += harmonics[h] * std::sin(2 * kPi * fh * t) * std::exp(-t * 1.5 * h);
        }
        v *= level * attack * decay * std::max(0.0, release);
        left[start + i] += v * (1.0 - pan);
        right[start + i] += v * (1.0 + pan);
    }
}

void put16(std::FILE* f, uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
}

void put32(std::FILE* f, uint32_t v) {
    put16(f, static_cast<uint16_t>(v));
    put16(f, static_cast<uint16_t>(v >> 16));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "1") != 0 && std::strcmp(argv[1], "2") != 0)) {
        std::fprintf(stderr, "usage: make_music 1|2 OUT.wav\n");
        return 2;
    }
    const bool one = argv[1][0] == '1';
    const Chord* piece = one ? kPieceOne : kPieceTwo;
    const size_t count = one ? std::size(kPieceOne) : std::size(kPieceTwo);
    double total = 0;
    for (size_t c = 0; c < count; ++c)
        total += piece[c].length;
    const size_t frames = static_cast<size_t>((total + 0.4) * kRate);
    std::vector<double> left(frames), right(frames);

    double at = 0.05;
    for (size_t c = 0; c < count; ++c) {
        const Chord& chord = piece[c];
        const size_t start = static_cast<size_t>(at * kRate);
        const double ring = chord.length + 0.35;
        strike(left, right, start, chord.bass, 0.30, 0.0, ring);
        strike(left, right, start, chord.bass + 12, 0.12, 0.0, ring);
        int played = 0;
        for (int note : chord.notes) {
            if (note == 0)
                continue;
            // Rolled a little from the bottom up, and spread across the field.
            const size_t roll = static_cast<size_t>(played * 0.035 * kRate);
            const double pan = -0.45 + 0.3 * played;
            strike(left, right, start + roll, note, 0.16, pan, ring - played * 0.035);
            ++played;
        }
        at += chord.length;
    }

    double peak = 0;
    for (size_t i = 0; i < frames; ++i)
        peak = std::max(peak, std::max(std::fabs(left[i]), std::fabs(right[i])));
    const double gain = peak > 0 ? 0.7 / peak : 0;

    std::FILE* f = std::fopen(argv[2], "wb");
    if (!f) {
        std::perror(argv[2]);
        return 1;
    }
    const uint32_t dataBytes = static_cast<uint32_t>(frames * 4);
    std::fwrite("RIFF", 1, 4, f);
    put32(f, 36 + dataBytes);
    std::fwrite("WAVEfmt ", 1, 8, f);
    put32(f, 16);
    put16(f, 1); // PCM
    put16(f, 2);
    put32(f, kRate);
    put32(f, kRate * 4);
    put16(f, 4);
    put16(f, 16);
    std::fwrite("data", 1, 4, f);
    put32(f, dataBytes);
    for (size_t i = 0; i < frames; ++i) {
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(left[i] * gain * 32767))));
        put16(f, static_cast<uint16_t>(static_cast<int16_t>(std::lround(right[i] * gain * 32767))));
    }
    const bool ok = std::fclose(f) == 0;
    return ok ? 0 : 1;
}
