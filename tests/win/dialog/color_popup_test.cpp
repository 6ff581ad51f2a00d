// The colour options of the Options page, driven as a person would: the mouse
// clicks a colour row and a colour of the popup, the keys move in the popup;
// then OK or Cancel and the registry. At 120 and 144 dpi the rows and the
// popup grow with the display and their texts fit; screenshots of the grid
// with the open popup are kept for people to look at.
#include "engine/dialog/color_choices.h"
#include "tests/win/dialog/dialog_util.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

using namespace dialog_test;

namespace {

// Captions (1): Location (2), Font Color (3), Font Shadow Color (4); closing (5).
const char* const kCaptionColours = R"("allow": [10, 14, 15])";
constexpr int kFontColour = 3, kShadowColour = 4;
constexpr int kColourOffset = 96, kShadowOffset = 100; // in the Captions block

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | (g << 8) | (b << 16);
}

// -------------------------------------------------------------- real input

void moveMouse(POINT at) {
    ::SetCursorPos(at.x, at.y);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = MulDiv(at.x, 65535, ::GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(at.y, 65535, ::GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &in, sizeof in);
}

void clickAt(POINT at) {
    moveMouse(at);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, in, sizeof in[0]);
}

void press(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof in[0]);
}

POINT onScreen(HWND w, int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(w, &p);
    return p;
}

RECT windowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

// ------------------------------------------------------------ the popup

// The engine's open colour popup: its visible top-level window of our own
// window classes other than the dialog.
HWND findPopup(const Configure& c) {
    for (HWND w : topLevelWindows(c.process.id()))
        if (w != c.dialog && ::IsWindowVisible(w) && className(w).rfind("Kestrel:", 0) == 0)
            return w;
    return nullptr;
}

HWND waitForPopup(const Configure& c) {
    HWND popup = nullptr;
    waitUntil([&] { return (popup = findPopup(c)) != nullptr; });
    return popup;
}

bool waitGone(HWND w) {
    return waitUntil([&] { return !::IsWindow(w); });
}

// The popup's tooltip tools: one per colour with its name and its cell.
struct Tool {
    std::string name;
    RECT cell;
};

HWND tooltipsOf(const Configure& c, HWND popup) {
    for (HWND w : topLevelWindows(c.process.id()))
        if (className(w) == TOOLTIPS_CLASSA && ::GetWindow(w, GW_OWNER) == popup)
            return w;
    return nullptr;
}

std::vector<Tool> toolsOf(const Configure& c, HWND popup) {
    std::vector<Tool> tools;
    HWND tips = tooltipsOf(c, popup);
    if (!tips)
        return tools;
    const int n = static_cast<int>(sendWithin(tips, TTM_GETTOOLCOUNT, 0, 0));
    RemoteBlock block(c.process.id(), sizeof(TOOLINFOA) + 128);
    for (int i = 0; i < n; ++i) {
        TOOLINFOA info{};
        info.cbSize = TTTOOLINFOA_V1_SIZE;
        info.lpszText = reinterpret_cast<char*>(block.address() + sizeof info);
        char text[128] = {};
        block.write(&info, sizeof info);
        block.write(text, sizeof text, sizeof info);
        sendWithin(tips, TTM_ENUMTOOLSA, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(block.address()));
        block.read(&info, sizeof info);
        block.read(text, sizeof text, sizeof info);
        text[127] = 0;
        tools.push_back({text, info.rect});
    }
    return tools;
}

POINT centreOf(HWND popup, const RECT& cell) {
    return onScreen(popup, (cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
}

uint32_t storedColour(const Saver& s, size_t offset) {
    std::vector<uint8_t> data;
    if (!readRegBinary(s.options(), "Captions", data) || data.size() != 104)
        return 0xFFFFFFFFu; // no block of the right size
    uint32_t colour = 0;
    std::memcpy(&colour, &data[offset], 4);
    return colour;
}

// A point in the middle of a row's value cell, on the screen. Rows are 21
// pixels high at 96 dpi; the label column is 150 pixels wide.
POINT valueOf(HWND rows, int row) {
    return onScreen(rows, 200, row * 21 + 10);
}

// A screen saver with caption colours, its settings dialog, and the popup of
// one colour row opened with a click, as a person opens it.
struct OpenPopup {
    Saver saver;
    Configure c;
    HWND rows = nullptr;
    HWND popup = nullptr;
    std::vector<Tool> tools;

    OpenPopup(const char* title, int item, const std::string& extra = {})
        : saver(title, std::string(kCaptionColours) + (extra.empty() ? "" : ", " + extra)),
          c(saver) {
        if (!c.dialog)
            return;
        rows = rowsOf(c);
        if (!rows)
            return;
        clickAt(valueOf(rows, item - 1));
        popup = waitForPopup(c);
        if (popup)
            waitUntil([&] { return (tools = toolsOf(c, popup)).size() == 40; });
    }
    POINT colourAt(int index) const { return centreOf(popup, tools.at(index).cell); }
    bool ok() const { return popup && tools.size() == 40; }
    std::string state() const {
        return "popup " + std::to_string(reinterpret_cast<uintptr_t>(popup)) + ", " +
               std::to_string(tools.size()) + " tools";
    }
};

TEST(ColorPopup, ClickingAColourStoresIt) {
    OpenPopup p("Colour Click", kFontColour);
    ASSERT_TRUE(p.ok()) << "no popup with 40 colours after a click on Font Color";
    EXPECT_FALSE(shown(editor(p.rows, kFontColour))) << "the colour button stays hidden";
    clickAt(p.colourAt(16)); // Red
    ASSERT_TRUE(waitGone(p.popup));
    pressButton(p.c, IDOK);
    EXPECT_EQ(p.c.finish(), 0);
    EXPECT_EQ(storedColour(p.saver, kColourOffset), rgb(255, 0, 0));
    EXPECT_EQ(storedColour(p.saver, kShadowOffset), rgb(0, 0, 0)) << "the other colour changed";
}

TEST(ColorPopup, TooltipsNameTheFortyColoursInOrder) {
    OpenPopup p("Colour Names", kFontColour);
    ASSERT_TRUE(p.ok()) << p.state();
    const auto colours = namedColours();
    for (size_t i = 0; i < p.tools.size(); ++i)
        EXPECT_EQ(p.tools[i].name, colours[i].name) << i;
    EXPECT_EQ(p.tools[35].name, "Pale Green "); // with its trailing blank
    press(VK_ESCAPE);
    ASSERT_TRUE(waitGone(p.popup));
    pressButton(p.c, IDCANCEL);
    EXPECT_EQ(p.c.finish(), 0);
}

TEST(ColorPopup, KeysMoveThroughTheColoursAndEnterChooses) {
    // The font colour is white, the last colour: the first key lands on it,
    // and the boxes form a ring (Automatic, the 40 colours, More Colors...).
    const struct {
        std::vector<WORD> keys;
        uint32_t stored;
    } cases[] = {
        {{VK_LEFT, VK_LEFT}, rgb(230, 230, 250)}, // White, Lavender
        {{VK_UP, VK_UP}, rgb(192, 192, 192)},     // White, Gray-25%
        // White, More Colors..., Automatic, Black, Brown
        {{VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_RIGHT}, rgb(165, 42, 0)},
        // White, More Colors..., Automatic, Black, Dark Red
        {{VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN}, rgb(139, 0, 0)},
        {{VK_DOWN, VK_DOWN, VK_DOWN}, rgb(0, 0, 0)}, // ... Automatic
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.stored);
        OpenPopup p("Colour Keys", kFontColour);
        ASSERT_TRUE(p.ok()) << p.state();
        for (WORD k : t.keys)
            press(k);
        press(VK_RETURN);
        ASSERT_TRUE(waitGone(p.popup));
        pressButton(p.c, IDOK);
        EXPECT_EQ(p.c.finish(), 0);
        EXPECT_EQ(storedColour(p.saver, kColourOffset), t.stored);
    }
}

TEST(ColorPopup, EscapeOrAClickOutsideLeavesTheColour) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "click outside");
        OpenPopup p("Colour Escape", kFontColour);
        ASSERT_TRUE(p.ok()) << p.state();
        moveMouse(p.colourAt(16)); // over Red
        press(VK_DOWN);
        if (escape) {
            press(VK_ESCAPE);
        } else {
            RECT r = windowRect(p.popup);
            RECT d = windowRect(p.c.dialog);
            clickAt(POINT{d.left + 5, r.bottom + 30 < d.bottom ? r.bottom + 30 : d.top + 5});
        }
        ASSERT_TRUE(waitGone(p.popup));
        pressButton(p.c, IDOK);
        EXPECT_EQ(p.c.finish(), 0);
        EXPECT_EQ(storedColour(p.saver, kColourOffset), rgb(255, 255, 255));
    }
}

TEST(ColorPopup, AutomaticGivesBlack) {
    OpenPopup p("Colour Automatic", kFontColour);
    ASSERT_TRUE(p.ok()) << p.state();
    // The automatic box spans the popup above the first row of colours.
    RECT client{};
    ::GetClientRect(p.popup, &client);
    clickAt(onScreen(p.popup, client.right / 2, p.tools[0].cell.top / 2));
    ASSERT_TRUE(waitGone(p.popup));
    pressButton(p.c, IDOK);
    EXPECT_EQ(p.c.finish(), 0);
    EXPECT_EQ(storedColour(p.saver, kColourOffset), rgb(0, 0, 0));
}

TEST(ColorPopup, CancelWritesNothing) {
    OpenPopup p("Colour Cancel", kFontColour);
    ASSERT_TRUE(p.ok()) << p.state();
    clickAt(p.colourAt(16));
    ASSERT_TRUE(waitGone(p.popup));
    pressButton(p.c, IDCANCEL);
    EXPECT_EQ(p.c.finish(), 0);
    EXPECT_FALSE(anyOptionValue(p.saver));
}

// The system colour dialog of the engine, and its red, green and blue fields.
constexpr int kRedField = 706, kGreenField = 707, kBlueField = 708;

int fieldValue(HWND dialog, int id) {
    char text[16] = {};
    sendWithin(::GetDlgItem(dialog, id), WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return std::atoi(text);
}

TEST(ColorPopup, MoreColorsOpensTheSystemDialogOnTheColour) {
    const struct {
        bool ok;
        uint32_t stored;
    } cases[] = {{true, rgb(200, 34, 56)}, {false, rgb(12, 34, 56)}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.ok ? "OK" : "Cancel");
        OpenPopup p("Colour More", kFontColour,
                    R"("defaults": {"captions": {"colour": "#0C2238"}})");
        ASSERT_TRUE(p.ok()) << p.state();
        RECT client{};
        ::GetClientRect(p.popup, &client);
        const int below = p.tools[39].cell.bottom;
        clickAt(onScreen(p.popup, client.right / 2, (below + client.bottom) / 2));
        // The settings dialog is a #32770 too: wait for the other one.
        HWND system = nullptr;
        waitUntil([&] {
            for (HWND w : topLevelWindows(p.c.process.id()))
                if (w != p.c.dialog && className(w) == "#32770" && ::IsWindowVisible(w))
                    return (system = w) != nullptr;
            return false;
        });
        ASSERT_NE(system, nullptr) << "no system colour dialog";
        EXPECT_EQ(fieldValue(system, kRedField), 12);
        EXPECT_EQ(fieldValue(system, kGreenField), 34);
        EXPECT_EQ(fieldValue(system, kBlueField), 56);
        if (t.ok) {
            sendWithin(::GetDlgItem(system, kRedField), WM_SETTEXT, 0,
                       reinterpret_cast<LPARAM>("200"));
            ::PostMessageA(::GetDlgItem(system, IDOK), BM_CLICK, 0, 0);
        } else {
            ::PostMessageA(::GetDlgItem(system, IDCANCEL), BM_CLICK, 0, 0);
        }
        ASSERT_TRUE(waitGone(p.popup));
        pressButton(p.c, IDOK);
        EXPECT_EQ(p.c.finish(), 0);
        EXPECT_EQ(storedColour(p.saver, kColourOffset), t.stored);
    }
}

TEST(ColorPopup, StaysOnTheScreenNearItsEdges) {
    Saver saver("Colour Edges", kCaptionColours);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    // The dialog moved to the bottom right corner, so that the colour row
    // lies near the bottom and its value near the right edge.
    const int sw = ::GetSystemMetrics(SM_CXSCREEN), sh = ::GetSystemMetrics(SM_CYSCREEN);
    RECT d = windowRect(c.dialog);
    const POINT value = valueOf(rows, kFontColour - 1);
    const int dx = sw - 20 - value.x, dy = sh - 20 - value.y;
    ::SetWindowPos(c.dialog, nullptr, d.left + dx, d.top + dy, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(waitUntil([&] { return windowRect(c.dialog).left == d.left + dx; }));
    clickAt(valueOf(rows, kFontColour - 1));
    HWND popup = waitForPopup(c);
    ASSERT_NE(popup, nullptr);
    const RECT r = windowRect(popup);
    const RECT button = windowRect(editor(rows, kFontColour));
    EXPECT_LE(r.right, sw);
    EXPECT_GE(r.left, 0);
    EXPECT_LE(r.bottom, button.top) << "the popup does not open above the colour row";
    EXPECT_GE(r.top, 0);
    press(VK_ESCAPE);
    ASSERT_TRUE(waitGone(popup));
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

// ------------------------------------------------------------------ DPI

// The DPI a child run of this program measures at; 0 in the parent run.
int childDpi() {
    const char* dpi = std::getenv("KESTREL_TEST_DPI");
    return dpi ? std::atoi(dpi) : 0;
}

// Wine reads the display's DPI when a program starts, from the user's
// desktop settings: each DPI runs the measuring test in a child process of
// this program, with the setting changed for the child and the engine it
// starts, and put back afterwards.
class LogPixels {
public:
    explicit LogPixels(DWORD dpi) {
        ::RegCreateKeyA(HKEY_CURRENT_USER, kKey, &key_);
        DWORD size = sizeof old_;
        had_ = ::RegQueryValueExA(key_, "LogPixels", nullptr, nullptr,
                                  reinterpret_cast<BYTE*>(&old_), &size) == ERROR_SUCCESS;
        ::RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi),
                         sizeof dpi);
    }
    ~LogPixels() {
        if (had_)
            ::RegSetValueExA(key_, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&old_),
                             sizeof old_);
        else
            ::RegDeleteValueA(key_, "LogPixels");
        ::RegCloseKey(key_);
    }
    LogPixels(const LogPixels&) = delete;
    LogPixels& operator=(const LogPixels&) = delete;

private:
    static constexpr const char* kKey = "Control Panel\\Desktop";
    HKEY key_ = nullptr;
    DWORD old_ = 0;
    bool had_ = false;
};

TEST(ColorPopupDpi, RowsAndColourCellsGrowWithTheDisplay) {
    if (childDpi() != 0)
        GTEST_SKIP() << "the child run measures";
    char self[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    for (DWORD dpi : {96u, 120u, 144u}) {
        SCOPED_TRACE(dpi);
        LogPixels setting(dpi);
        ::SetEnvironmentVariableA("KESTREL_TEST_DPI", std::to_string(dpi).c_str());
        Process child;
        ASSERT_TRUE(child.start(self, "--gtest_filter=ColorPopupAtDpi.*"));
        DWORD code = 1;
        EXPECT_TRUE(child.waitExit(3 * kWait, code));
        EXPECT_EQ(code, 0u) << "the measures at " << dpi << " dpi failed";
        ::SetEnvironmentVariableA("KESTREL_TEST_DPI", nullptr);
    }
}

// Windows draws a program at the system's DPI only when its manifest says
// it can, and gives it the current common controls only when asked.
TEST(ColorPopupDpi, TheEngineManifestAsksForTheSystemDpiAndCommonControls6) {
    HMODULE engine =
        ::LoadLibraryExA((binDir() + "kestrel.scr").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(engine, nullptr);
    HRSRC found = ::FindResourceA(engine, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    ASSERT_NE(found, nullptr) << "no manifest";
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(engine, found)));
    const std::string manifest(data, ::SizeofResource(engine, found));
    ::FreeLibrary(engine);
    std::string flat;
    for (char ch : manifest)
        if (!std::isspace(static_cast<unsigned char>(ch)))
            flat += ch;
    EXPECT_NE(flat.find("name=\"Microsoft.Windows.Common-Controls\"version=\"6.0.0.0\""),
              std::string::npos);
    EXPECT_NE(flat.find(">true</dpiAware>"), std::string::npos);
}

using SetProcessDpiAware = BOOL(WINAPI*)();

// The metrics of the system's message font, the popup's font.
SIZE messageTextSize(const char* text) {
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    ::SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    HFONT font = ::CreateFontIndirectA(&metrics.lfMessageFont);
    const SIZE size = textSize(font, text);
    ::DeleteObject(font);
    return size;
}

TEST(ColorPopupAtDpi, Measure) {
    const int dpi = childDpi();
    if (dpi == 0)
        GTEST_SKIP() << "run by ColorPopupDpi";
    // Measured like the engine, which says in its manifest that it draws at
    // the system's DPI.
    if (auto aware = reinterpret_cast<SetProcessDpiAware>(reinterpret_cast<void (*)()>(
            ::GetProcAddress(::GetModuleHandleA("user32.dll"), "SetProcessDPIAware"))))
        aware();
    HDC screen = ::GetDC(nullptr);
    const int measured = ::GetDeviceCaps(screen, LOGPIXELSY);
    const int depth = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    ASSERT_EQ(measured, dpi) << "the display's DPI did not change";
    auto px = [dpi](int pixels) { return scaleForDpi(pixels, dpi); };

    Saver saver("Colour Dpi " + std::to_string(dpi), kCaptionColours);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    // Captions, then down to Font Color and open its button: the button
    // covers the row's value cell.
    sendWithin(rows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 3));
    sendWithin(rows, WM_LBUTTONUP, 0, MAKELPARAM(40, 3));
    key(rows, VK_DOWN);
    key(rows, VK_DOWN);
    key(rows, VK_RETURN);
    HWND button = editor(rows, kFontColour);
    ASSERT_TRUE(shown(button));
    RECT cell = windowRect(button);
    ::MapWindowPoints(nullptr, rows, reinterpret_cast<POINT*>(&cell), 2);
    const int rowHeight = cell.bottom - cell.top + 1; // the row's bottom line is not the cell's

    HFONT normal = gridFont(false), bold = gridFont(true);
    TEXTMETRICA tm{};
    HDC dc = ::GetDC(nullptr);
    HGDIOBJ old = ::SelectObject(dc, normal);
    ::GetTextMetricsA(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    EXPECT_EQ(rowHeight, std::max(px(21), static_cast<int>(tm.tmHeight) + px(8)));
    EXPECT_EQ(cell.top, 2 * rowHeight) << "Font Color is the third row";
    const SIZE value = textSize(normal, "RGB (255, 255, 255)");
    EXPECT_LE(value.cy, cell.bottom - cell.top) << "the value's text is cut";
    EXPECT_LE(px(20) + value.cx, cell.right - cell.left);
    EXPECT_LE(px(16), cell.bottom - cell.top) << "the swatch is cut";
    // The labels fit their column (which ends 5 pixels, scaled, before the cell).
    const int labelColumn = cell.left - px(5), labelLeft = px(16) + px(5);
    for (const char* label : {"Location", "Font Color", "Font Shadow Color"})
        EXPECT_LE(labelLeft + textWidth(normal, label), labelColumn) << label;
    EXPECT_LE(labelLeft + textWidth(bold, "Captions"), labelColumn);
    ::DeleteObject(normal);
    ::DeleteObject(bold);

    key(button, VK_RETURN);
    HWND popup = waitForPopup(c);
    ASSERT_NE(popup, nullptr);
    std::vector<Tool> tools;
    ASSERT_TRUE(waitUntil([&] { return (tools = toolsOf(c, popup)).size() == 40; }));
    const int box = px(18), margin = px(2);
    for (size_t i = 0; i < tools.size(); ++i) {
        const RECT& r = tools[i].cell;
        EXPECT_EQ(r.right - r.left, box) << i;
        EXPECT_EQ(r.bottom - r.top, box) << i;
        EXPECT_EQ(r.left, margin + static_cast<int>(i % 8) * box) << i;
        EXPECT_EQ(r.top, tools[0].cell.top + static_cast<int>(i / 8) * box) << i;
    }
    const RECT p = windowRect(popup);
    const int width = p.right - p.left, height = p.bottom - p.top;
    const SIZE automatic = messageTextSize("Automatic"), custom = messageTextSize("More Colors...");
    EXPECT_GE(width, 8 * box + 2 * margin);
    EXPECT_LE(std::max(automatic.cx, custom.cx) + 2 * margin, width) << "a text is cut";
    // The automatic box lies above the colours, the custom box below them.
    EXPECT_LE(automatic.cy + 2 * margin, tools[0].cell.top - 2 * margin);
    EXPECT_LE(custom.cy + 2 * margin, height - tools[39].cell.bottom - 2 * margin);
    std::printf(
        "at %d dpi, %d bits per pixel: row %d px, colour cell %d x %d px, popup %d x %d px\n", dpi,
        depth, rowHeight, box, box, width, height);
    std::fflush(stdout);
    key(popup, VK_ESCAPE);
    ASSERT_TRUE(waitGone(popup));
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

// ------------------------------------------------------------- screenshots

// The grid with the popup open (the keyboard's way, so that no tooltip is
// up), saved beside the test programs as colour-popup-24bit.bmp, or
// colour-popup-8bit.bmp on a display of 256 colours.
TEST(ColorPopup, Screenshot) {
    Saver saver("Colour Shot", kCaptionColours);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    moveMouse(POINT{0, 0});
    sendWithin(rows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
    sendWithin(rows, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    key(rows, VK_DOWN);
    key(rows, VK_DOWN);
    key(rows, VK_RETURN); // Font Color's button
    HWND button = editor(rows, kFontColour);
    ASSERT_TRUE(shown(button));
    key(button, VK_RETURN);
    HWND popup = waitForPopup(c);
    ASSERT_NE(popup, nullptr);
    press(VK_RIGHT); // onto White, the initial colour
    press(VK_LEFT);  // Lavender
    ::Sleep(300);    // let both windows paint
    RECT d = windowRect(c.dialog), r = windowRect(popup), all{};
    ::UnionRect(&all, &d, &r);
    HDC screen = ::GetDC(nullptr);
    const int depth = ::GetDeviceCaps(screen, BITSPIXEL) * ::GetDeviceCaps(screen, PLANES);
    ::ReleaseDC(nullptr, screen);
    // A 24-bit X screen reports 32 bits per pixel.
    const std::string path =
        binDir() + "..\\tests\\win\\colour-popup-" + (depth <= 8 ? "8bit" : "24bit") + ".bmp";
    EXPECT_TRUE(saveScreenBmp(all, path)) << path;
    std::printf("screenshot: %s\n", path.c_str());
    press(VK_ESCAPE);
    ASSERT_TRUE(waitGone(popup));
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

} // namespace
