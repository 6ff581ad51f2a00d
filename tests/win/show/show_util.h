#pragma once
// Helpers for tests that drive the show's windows inside the test process,
// and for tests that watch a packed show run in a copy of the engine: what
// is on the screen, what the engine plays and which link it hands over.
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"
#include "engine/show/show_messages.h"
#include "imaging/image.h"
#include "tests/win/harness/win_harness.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace showtest {

constexpr DWORD kGuardMs = 20000; // against hangs only

// Pixels as 0x00RRGGBB, row by row from the top.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> data;
    uint32_t at(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};

Pixels readBitmap(HBITMAP bitmap);
Pixels readScreen(const RECT& rect);

// A 24-bit image whose pixel (x, y) has colour(x, y) as 0x00RRGGBB.
std::unique_ptr<Image> makeImage(uint32_t width, uint32_t height,
                                 const std::function<uint32_t(uint32_t, uint32_t)>& colour);
std::unique_ptr<Image> solidImage(uint32_t width, uint32_t height, uint32_t rgb);

// Settings for a show: high priority, no caption, "Normal" mouse sensitivity.
SaverSettings testSettings();
// Content holding still images only.
ContentInfo imageContent();

// A request for image with the given Size/Alignment, nearest resampling.
std::unique_ptr<ShowImageRequest> imageRequest(std::unique_ptr<Image> image, int32_t size,
                                               int32_t alignment);

using harness::pumpPending;
using harness::pumpUntil;
// Whether a WM_CLOSE for window is queued; removes it.
bool takeClose(HWND window);

// 0x00BBGGRR colour as the 0x00RRGGBB pixel value.
constexpr uint32_t pixelOf(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// --- Packed shows run by a copy of the engine ---

constexpr DWORD kShowGuardMs = 30000; // against hangs only

// A show packed by kestrel-pack.exe into <title>.ibx (and <title>.mbx when it
// has music) beside a copy of the engine, in a folder of its own. The
// settings key of the title is removed before and after.
class PackedShow {
public:
    PackedShow(std::string publisher, std::string title);
    ~PackedShow();
    PackedShow(const PackedShow&) = delete;
    PackedShow& operator=(const PackedShow&) = delete;

    // Writes the manifest as show.json beside the files the test put into the
    // folder, packs it and copies the engine there; false when a step failed.
    bool pack(const std::string& manifest) const;
    // Writes track0.wav, track1.wav, ... (trackFile's tones) into the folder;
    // the manifest's list of their names.
    std::string writeTracks(int count) const;
    // Writes opening.bmp, a picture of one colour, into the folder; the
    // manifest's opening entry that holds it for delay seconds, with the comma
    // that follows it.
    std::string writeOpening(uint32_t rgb, int delay) const;
    std::string engine() const { return dir.path() + title + ".scr"; }
    std::string key() const { return "Software\\" + publisher + "\\" + title; }
    std::string runtimeKey() const { return key() + "\\Runtime"; }
    // A value of the "Runtime" section (NextIVA, NextAudio); -1 when missing.
    void setRuntime(const char* name, int32_t value) const;
    int32_t runtime(const char* name) const;

    harness::TempDir dir;
    std::string publisher;
    std::string title;
};

// The clips make-clips.sh wrote beside the test programs.
std::string clipPath(const char* name);

RECT screenRect();
uint32_t centrePixel();
// Dispatches this thread's messages while waiting until done() (polled every
// 20 ms) or the guard runs out; `beforeDispatch`, when given, sees each
// message first.
bool pumpWhileWaiting(const std::function<bool()>& done, DWORD guardMs = kShowGuardMs,
                      const std::function<void(const MSG&)>& beforeDispatch = {});
// The next picture on screen: the first centre colour that is neither
// `previous` nor black; 0 when none came within the guard.
uint32_t nextPicture(uint32_t previous);
// Whether a screen colour is the green test clip's, after its JPEG coding.
bool nearClipColour(uint32_t seen);
// The screen of the green clip shown at Videos "Size" 6 (a quarter of the
// screen): true once it is in its rectangle and black around it.
bool quarterVideoOnScreen();
// The engine's visible top-level window that covers the whole screen (the
// show, not the surface a video is drawn on); null when there is none.
HWND fullScreenWindow(DWORD pid);
// The engine's visible top-level window with the given screen rectangle.
HWND windowAt(DWORD pid, int x, int y, int width, int height);
// Ends a running show the way a user does, with a key; returns the exit code.
DWORD endWithKey(harness::Process& engine);

// --- Music ---

// Wall-clock time as the Unix clock counts it, in ms.
int64_t unixMs();

constexpr uint32_t kTrackRate = 44100;
constexpr uint32_t kTrackFrames = 11025; // a quarter second
constexpr int kTrackLevels = 3;
// A stereo track of kTrackFrames: a square wave of level (n + 1) x 1000, for
// n below kTrackLevels, so that the captured samples say which track played.
std::vector<uint8_t> trackFile(int n);

// One played piece of sound: the track it came from (-1 for anything else)
// and how many frames of it there were.
struct Played {
    int track;
    size_t frames;
    bool operator==(const Played&) const = default;
};

// Where the sound of the engines a test starts goes: a fresh folder that the
// test run's capture device (tests/win/media/capture.sh) is told to write
// into, as long as this object lives. One at a time.
class AudioCapture {
public:
    AudioCapture();
    ~AudioCapture();
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // The pieces of sound played so far, in order; silence between them is
    // left out.
    std::vector<Played> played() const;
    std::vector<int> tracks() const;
    // Unix times in ms at which the device was opened.
    std::vector<int64_t> openings() const;

private:
    std::string root_;
    std::string dir_;
};

// Waits (guarded) until the capture holds `count` whole tracks.
bool waitForTracks(const AudioCapture& capture, size_t count);

// --- Links handed over by F9 ---

// A hidden top-level window titled as the tray program's receiver (or with
// another title, which the engine must pass over): on the hand-off message it
// takes the link from the profile and empties the entry, as the tray program
// does. The entry is removed when it goes.
class HandOffReceiver {
public:
    explicit HandOffReceiver(const char* title = nullptr);
    ~HandOffReceiver();
    HandOffReceiver(const HandOffReceiver&) = delete;
    HandOffReceiver& operator=(const HandOffReceiver&) = delete;
    HWND hwnd() const { return hwnd_; }
    // The links of the hand-off messages received so far, in order, empty
    // for a message that found none (messages are taken when this thread
    // dispatches them).
    const std::vector<std::string>& links() const { return links_; }

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
    std::vector<std::string> links_;
};

// The lines of a test log the engine writes (KESTREL_MOTION_LOG,
// KESTREL_SHOW_LOG); none while there is no file.
std::vector<std::string> logLines(const std::string& path);

// Windows' "Show animations" (the client-area animation switch) set for the
// test and put back as it was.
class AnimationSwitch {
public:
    explicit AnimationSwitch(bool on);
    ~AnimationSwitch();
    AnimationSwitch(const AnimationSwitch&) = delete;
    AnimationSwitch& operator=(const AnimationSwitch&) = delete;

    static constexpr UINT kSet = 0x1043; // SPI_SETCLIENTAREAANIMATION
    static constexpr UINT kGet = 0x1042; // SPI_GETCLIENTAREAANIMATION

private:
    static void set(bool on);
    BOOL old_ = TRUE;
};

} // namespace showtest
