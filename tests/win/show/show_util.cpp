/*
 * Supplies the helpers the show tests share: reading pixels from bitmaps and the screen, building
 * test images, settings and show requests, and running a packed show in a separate engine process
 * while watching its screen, its sound and the links it hands over. PackedShow, AudioCapture,
 * HandOffReceiver and AnimationSwitch each change some outside state in their constructor (a
 * registry key, a capture folder, a profile entry, a system parameter) and undo it in their
 * destructor, so the object's lifetime bounds the change. The waiting helpers poll against a guard
 * time and dispatch this thread's messages meanwhile, so that windows the test itself owns keep
 * running while it waits.
 */
#include "tests/win/show/show_util.h"

#include "audio/wave_file.h"
#include "common/hand_off.h"
#include "engine/media/video_layout.h"
#include "framework/registry_profile.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

namespace showtest {

// Returns an empty 0 x 0 Pixels when GetObjectA does not fill a whole BITMAP, e.g. for a handle
// that is not a bitmap; otherwise GDI converts the bitmap, whatever its own format, into 32-bit
// rows.
Pixels readBitmap(HBITMAP bitmap) {
    Pixels p;
    BITMAP bm{};
    if (::GetObjectA(bitmap, sizeof bm, &bm) != sizeof bm)
        return p;
    p.width = bm.bmWidth;
    p.height = bm.bmHeight;
    // One 32-bit word per pixel, so a row needs no padding and the buffer's layout is exactly the
    // one Pixels::at indexes.
    p.data.resize(static_cast<size_t>(p.width) * p.height);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // A negative height asks for top-down rows, so data[0] is the top-left pixel as Pixels
    // promises.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    // GetDIBits needs a device context for the conversion; the screen's is borrowed and released
    // straight after the call.
    HDC screen = ::GetDC(nullptr);
    ::GetDIBits(screen, bitmap, 0, static_cast<UINT>(p.height), p.data.data(), &bi, DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, screen);
    // The top byte of a 32-bit DIB pixel is not colour; clearing it lets results compare equal to
    // plain 0x00RRGGBB constants.
    for (uint32_t& v : p.data)
        v &= 0x00FFFFFFu;
    return p;
}

Pixels readScreen(const RECT& rect) {
    // Wine hands drawing on to the display at intervals while messages are
    // processed; let that happen first.
    const DWORD start = ::GetTickCount();
    // The unsigned subtraction keeps the 150 ms wait correct even if the tick count wraps during
    // it.
    while (::GetTickCount() - start < 150) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        pumpPending();
    }
    Pixels p;
    p.width = rect.right - rect.left;
    p.height = rect.bottom - rect.top;
    // Width and height come from the rectangle itself, so at() on the result is only meaningful if
    // captureScreen returns rows of that width.
    p.data = harness::captureScreen(rect);
    return p;
}

// The callback is called once per pixel, row by row; 24-bit rows store blue, green, red in that
// order, so 0x00123456 becomes the bytes 0x56, 0x34, 0x12.
std::unique_ptr<Image> makeImage(uint32_t width, uint32_t height,
                                 const std::function<uint32_t(uint32_t, uint32_t)>& colour) {
    auto image = std::make_unique<Image>();
    // The source size is set equal to the created size, so the image reads as undecoded and
    // unscaled.
    image->create(width, height, 24);
    image->setSourceSize(width, height);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* row = image->row(y);
        for (uint32_t x = 0; x < width; ++x) {
            uint32_t c = colour(x, y);
            row[3 * x] = static_cast<uint8_t>(c);
            row[3 * x + 1] = static_cast<uint8_t>(c >> 8);
            row[3 * x + 2] = static_cast<uint8_t>(c >> 16);
        }
    }
    return image;
}

std::unique_ptr<Image> solidImage(uint32_t width, uint32_t height, uint32_t rgb) {
    return makeImage(width, height, [rgb](uint32_t, uint32_t) { return rgb; });
}

SaverSettings testSettings() {
    SaverSettings s;
    // Every field starts at zero, so only the values set below differ from a zeroed record; this
    // needs SaverSettings to be plain data.
    std::memset(&s, 0, sizeof s);
    s.images.resample = 1;
    s.images.alignment = 5;
    s.images.transitionPriority = 2;
    s.mouse.sensitivity = 1;
    std::strcpy(s.captions.faceName, "Tahoma");
    s.captions.size = 24;
    return s;
}

ContentInfo imageContent() {
    ContentInfo c{};
    c.hasImages = 1;
    return c;
}

std::unique_ptr<ShowImageRequest> imageRequest(std::unique_ptr<Image> image, int32_t size,
                                               int32_t alignment) {
    auto r = std::make_unique<ShowImageRequest>();
    r->image = std::move(image);
    r->size = size;
    r->alignment = alignment;
    // Resample 1 is the nearest resampling the header names.
    r->resample = 1;
    return r;
}

bool takeClose(HWND window) {
    MSG msg;
    bool found = false;
    // WM_QUIT (posted when a show window is destroyed) comes whatever the filter.
    while (::PeekMessageA(&msg, window, WM_CLOSE, WM_CLOSE, PM_REMOVE))
        found |= msg.message == WM_CLOSE;
    return found;
}

PackedShow::PackedShow(std::string p, std::string t)
    : publisher(std::move(p)), title(std::move(t)) {
    // Removing the key first keeps values left by an earlier run from reaching this test.
    harness::deleteRegTree(key());
}

PackedShow::~PackedShow() {
    harness::deleteRegTree(key());
}

bool PackedShow::pack(const std::string& manifest) const {
    // Steps run in order and stop at the first failure: write the manifest, run the pack tool,
    // copy the engine.
    if (!harness::writeFile(dir.path() + "show.json", {manifest.begin(), manifest.end()}))
        return false;
    harness::Process tool;
    // The code starts at 99 rather than 0, so only an exit code the tool reports as 0 lets the
    // packing count as done.
    DWORD code = 99;
    // The tool runs inside the show's folder and names its output after the title, which engine()
    // matches with title + ".scr" beside it.
    if (!tool.start(harness::packTool(), "build show.json -o \"" + title + ".ibx\"", dir.path()) ||
        !tool.waitExit(kShowGuardMs, code) || code != 0)
        return false;
    return harness::copyFile(harness::binDir() + "kestrel.scr", engine());
}

// Builds the manifest list: count 2 gives "track0.wav", "track1.wav" (each quoted, separated by a
// comma and a space); count 0 gives an empty string. A failed write is recorded by EXPECT_TRUE but
// the name is still listed.
std::string PackedShow::writeTracks(int count) const {
    std::string tracks;
    for (int i = 0; i < count; ++i) {
        const std::string name = "track" + std::to_string(i) + ".wav";
        EXPECT_TRUE(harness::writeFile(dir.path() + name, trackFile(i)));
        tracks += (i > 0 ? ", \"" : "\"") + name + "\"";
    }
    return tracks;
}

// With delay 5 the result is "opening": {"image": "opening.bmp", "delay": 5}, followed by a space,
// ready to be joined ahead of the next entry.
std::string PackedShow::writeOpening(uint32_t rgb, int delay) const {
    EXPECT_TRUE(
        harness::writeFile(dir.path() + "opening.bmp", solidImage(32, 24, rgb)->encodeBmp()));
    return "\"opening\": {\"image\": \"opening.bmp\", \"delay\": " + std::to_string(delay) + "}, ";
}

void PackedShow::setRuntime(const char* name, int32_t value) const {
    // Writes through RegistryProfile, while runtime() reads runtimeKey() directly, so the test
    // sees exactly what is stored under the title's key.
    RegistryProfile(publisher, title).writeInt("Runtime", name, value);
}

int32_t PackedShow::runtime(const char* name) const {
    DWORD value = 0;
    // A missing value reads as -1, so a test cannot tell it apart from a stored -1.
    return harness::readRegDword(runtimeKey(), name, value) ? static_cast<int32_t>(value) : -1;
}

std::string clipPath(const char* name) {
    return harness::binDir() + "..\\tests\\win\\clips\\" + name;
}

RECT screenRect() {
    return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

// Reads one pixel at half the screen size: on 1024 x 768 that is (512, 384).
uint32_t centrePixel() {
    const RECT s = screenRect();
    const RECT c{s.right / 2, s.bottom / 2, s.right / 2 + 1, s.bottom / 2 + 1};
    return harness::captureScreen(c)[0];
}

bool pumpWhileWaiting(const std::function<bool()>& done, DWORD guardMs,
                      const std::function<void(const MSG&)>& beforeDispatch) {
    // Each round drains the queue, then checks done(), then the guard, then waits up to 20 ms for
    // new input; done() is checked at least once even with a guard of 0.
    const DWORD start = ::GetTickCount();
    for (;;) {
        MSG msg;
        while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // A WM_QUIT is dropped without ending the wait, so a quit posted when a show window is
            // destroyed does not stop a test that waits on another condition.
            if (msg.message == WM_QUIT)
                continue;
            if (beforeDispatch)
                beforeDispatch(msg);
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
        if (done())
            return true;
        if (::GetTickCount() - start > guardMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

uint32_t nextPicture(uint32_t previous) {
    uint32_t seen = 0;
    // seen keeps the last colour polled, also when the guard ends the wait.
    pumpWhileWaiting([&] {
        seen = centrePixel();
        return seen != previous && seen != 0;
    });
    // Both time-out cases give 0: a last colour equal to previous is mapped to 0, and a black last
    // colour is 0 already.
    return seen != previous ? seen : 0;
}

bool nearClipColour(uint32_t seen) {
    constexpr uint32_t kClipColour = 0x20C040;
    // Compares the three colour bytes one at a time and fails on any that is more than 24 off; a
    // reference byte of 100 accepts 76 to 124.
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((seen >> shift) & 0xFF);
        const int b = static_cast<int>((kClipColour >> shift) & 0xFF);
        if (a - b > 24 || b - a > 24)
            return false;
    }
    return true;
}

bool quarterVideoOnScreen() {
    const RECT s = screenRect();
    // The expected rectangle is the one videoRect computes for size 6 on this screen, so the test
    // follows any change to that calculation.
    const VideoRect r =
        videoRect(6, 160, 120, static_cast<uint32_t>(s.right), static_cast<uint32_t>(s.bottom));
    // Points sit 3 pixels inside the corners and 3 pixels outside each edge, keeping them clear of
    // edge pixels that scaling may blend.
    const int in = 3, cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    const POINT inside[] = {
        {cx, cy}, {r.x + in, r.y + in}, {r.x + r.width - 1 - in, r.y + r.height - 1 - in}};
    const POINT outside[] = {
        {r.x - in, cy}, {r.x + r.width + in, cy}, {cx, r.y - in}, {cx, r.y + r.height + in}};
    const auto pixel = [](POINT p) {
        return harness::captureScreen(RECT{p.x, p.y, p.x + 1, p.y + 1})[0];
    };
    for (const POINT& p : inside)
        if (!nearClipColour(pixel(p)))
            return false;
    for (const POINT& p : outside)
        if (pixel(p) != 0)
            return false;
    return true;
}

HWND windowAt(DWORD pid, int x, int y, int width, int height) {
    for (HWND w : harness::topLevelWindows(pid)) {
        RECT r{};
        ::GetWindowRect(w, &r);
        // Position and size must match exactly; the first visible match in topLevelWindows' order
        // is returned.
        if (::IsWindowVisible(w) && r.left == x && r.top == y && r.right - r.left == width &&
            r.bottom - r.top == height)
            return w;
    }
    return nullptr;
}

HWND fullScreenWindow(DWORD pid) {
    const RECT s = screenRect();
    return windowAt(pid, 0, 0, s.right, s.bottom);
}

DWORD endWithKey(harness::Process& engine) {
    // The key goes to every top-level window of the engine, since which one has the focus is not
    // known.
    for (HWND w : harness::topLevelWindows(engine.id()))
        ::PostMessageA(w, WM_KEYDOWN, VK_SPACE, 0);
    // Stays 99 when the wait fails, which EXPECT_TRUE records as a failure.
    DWORD code = 99;
    EXPECT_TRUE(engine.waitExit(kShowGuardMs, code));
    return code;
}

int64_t unixMs() {
    FILETIME ft{};
    ::GetSystemTimeAsFileTime(&ft);
    const int64_t t = static_cast<int64_t>((uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime);
    // FILETIME counts 100 ns units since 1601; dividing by 10000 gives ms, and subtracting the
    // 11644473600000 ms between 1601 and 1970 gives Unix time.
    return t / 10000 - 11644473600000LL;
}

std::vector<uint8_t> trackFile(int n) {
    // Interleaved stereo: two samples per frame, both channels the same, so the left channel alone
    // tells the track.
    std::vector<int16_t> s(size_t{kTrackFrames} * 2);
    const auto level = static_cast<int16_t>((n + 1) * 1000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = (i / 100) % 2 == 0 ? level : static_cast<int16_t>(-level);
    return encodeWave({kTrackRate, 2}, s);
}

namespace {

// Drive Z: is the Unix root.
std::string windowsPath(const std::string& unixPath) {
    // "/tmp/cap" becomes "Z:\tmp\cap".
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

bool silentBefore(const std::vector<uint8_t>& raw, size_t i) {
    // True when the left sample of the frame before i is zero, i.e. the sound resumes after
    // silence; the first frame has no frame before it.
    return i >= 4 && raw[i - 4] == 0 && raw[i - 3] == 0;
}

} // namespace

AudioCapture::AudioCapture() {
    // The serial gives every capture in this process its own folder, named pid-serial, so a later
    // capture never reads an earlier one's files.
    static int serial = 0;
    char root[MAX_PATH] = {};
    ::GetEnvironmentVariableA("KESTREL_AUDIO_CAPTURE", root, MAX_PATH);
    root_ = root;
    EXPECT_FALSE(root_.empty()) << "no capture device in this run";
    const std::string unixDir =
        root_ + "/" + std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(++serial);
    dir_ = windowsPath(unixDir) + "\\";
    EXPECT_TRUE(::CreateDirectoryA(dir_.c_str(), nullptr));
    // The device learns where to write from the file root/target, which holds the folder's Unix
    // path.
    EXPECT_TRUE(
        harness::writeFile(windowsPath(root_ + "/target"), {unixDir.begin(), unixDir.end()}));
}

AudioCapture::~AudioCapture() {
    ::DeleteFileA(windowsPath(root_ + "/target").c_str());
    for (const char* name : {"played.raw", "opened"})
        ::DeleteFileA((dir_ + name).c_str());
    ::RemoveDirectoryA(dir_.c_str());
}

std::vector<Played> AudioCapture::played() const {
    const std::vector<uint8_t> raw = harness::readFile(dir_ + "played.raw");
    std::vector<Played> out;
    // Reads whole 4-byte frames only, taking the little-endian 16-bit left sample; a trailing
    // partial frame is ignored.
    for (size_t i = 0; i + 4 <= raw.size(); i += 4) {
        const auto left = static_cast<int16_t>(raw[i] | raw[i + 1] << 8);
        const int level = std::abs(left);
        if (level == 0)
            continue;
        // Only exact multiples of 1000 up to kTrackLevels x 1000 name a track: 2000 gives track 1,
        // while 1500 or 4000 give -1.
        const int track = level % 1000 == 0 && level / 1000 <= kTrackLevels ? level / 1000 - 1 : -1;
        // A new piece starts when the track changes or after silence, so the same track played
        // twice with a gap counts twice.
        if (out.empty() || out.back().track != track || silentBefore(raw, i))
            out.push_back({track, 0});
        ++out.back().frames;
    }
    return out;
}

std::vector<int> AudioCapture::tracks() const {
    std::vector<int> t;
    for (const Played& p : played())
        t.push_back(p.track);
    return t;
}

// Each newline-ended line is a count divided by 1000000 to give ms; a line of 5000000 gives 5.
// Text after the last newline is left out, and std::stoll throws on a line that is not a number.
std::vector<int64_t> AudioCapture::openings() const {
    const std::vector<uint8_t> text = harness::readFile(dir_ + "opened");
    std::vector<int64_t> times;
    std::string line;
    for (uint8_t c : text) {
        if (c == '\n') {
            if (!line.empty())
                times.push_back(std::stoll(line) / 1000000);
            line.clear();
        } else {
            line += static_cast<char>(c);
        }
    }
    return times;
}

bool waitForTracks(const AudioCapture& capture, size_t count) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kShowGuardMs) {
        size_t whole = 0;
        for (const Played& piece : capture.played())
            whole += piece.frames == kTrackFrames ? 1 : 0;
        if (whole >= count)
            return true;
        ::Sleep(50);
    }
    return false;
}

HandOffReceiver::HandOffReceiver(const char* title) {
    static constexpr const char* kClass = "KestrelTestHandOffReceiver";
    WNDCLASSA wc{};
    wc.lpfnWndProc = windowProc;
    wc.hInstance = ::GetModuleHandleA(nullptr);
    wc.lpszClassName = kClass;
    ::RegisterClassA(&wc); // fails harmlessly when registered already
    ::WriteProfileStringA(kHandOffSection, kHandOffKey, "");
    hwnd_ = ::CreateWindowExA(0, kClass, title != nullptr ? title : kHandOffWindowTitle,
                              WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ::SetWindowLongPtrA(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

HandOffReceiver::~HandOffReceiver() {
    if (hwnd_ != nullptr)
        ::DestroyWindow(hwnd_);
    ::WriteProfileStringA(kHandOffSection, kHandOffKey, nullptr);
}

LRESULT CALLBACK HandOffReceiver::windowProc(HWND hwnd, UINT message, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<HandOffReceiver*>(::GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // Only the hand-off message with both parameters zero is taken; any other use of that message
    // number falls through to default handling.
    if (message == kOpenUrlMessage && wp == 0 && lp == 0 && self != nullptr) {
        char link[kHandOffBufferSize] = {};
        ::GetProfileStringA(kHandOffSection, kHandOffKey, "", link, sizeof link);
        // An empty link is recorded too, so links() shows hand-off messages that found nothing.
        self->links_.push_back(link);
        if (link[0] != '\0')
            ::WriteProfileStringA(kHandOffSection, kHandOffKey, "");
        return 0;
    }
    return ::DefWindowProcA(hwnd, message, wp, lp);
}

std::vector<std::string> logLines(const std::string& path) {
    // A file that cannot be opened gives an empty list, the same as an empty file.
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

AnimationSwitch::AnimationSwitch(bool on) {
    ::SystemParametersInfoA(kGet, 0, &old_, 0);
    set(on);
}

AnimationSwitch::~AnimationSwitch() {
    set(old_ != FALSE);
}

void AnimationSwitch::set(bool on) {
    ::SystemParametersInfoA(kSet, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(on ? 1 : 0)),
                            SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}

} // namespace showtest
