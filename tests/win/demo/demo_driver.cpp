// The demo's hands: drives our programs as a person would and saves
// screenshots of what they show, one .bmp per moment, into a folder.
//
//   demo_driver show ENGINE FOLDER SECONDS INTERVAL
//       runs ENGINE /s for SECONDS, a screenshot every INTERVAL seconds
//       (show-01.bmp, ...), then ends the show with a key press
//   demo_driver settings ENGINE TITLE FOLDER
//       opens ENGINE /c and shows each page in turn (settings-1-options.bmp
//       with a colour popup open, then one per tab), then Cancel
//   demo_driver tray TILLER FOLDER
//       starts TILLER, opens its tray menu and its Preview submenu
//       (tray-menu.bmp), closes the menu and exits the program
//
// Each screenshot is announced on a line "shot FILE". The exit code is 0
// when every step worked; otherwise a line says what did not.
#include "common/hand_off.h"
#include "control/resource.h"
#include "control/tray_icon_win.h"
#include "tests/win/harness/win_harness.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace harness;

namespace {

constexpr DWORD kWait = 30000; // guards against hangs only
constexpr int kTabsId = 1001;
constexpr int kOptionsPage = 136;
constexpr int kGridId = 100, kRowsId = 30000;

int failWith(const std::string& why) {
    std::printf("demo_driver: %s\n", why.c_str());
    std::fflush(stdout);
    return 1;
}

RECT windowRect(HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    return r;
}

RECT screenRect() {
    return RECT{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
}

bool shot(const std::string& folder, const std::string& name, const RECT& r) {
    const std::string path = folder + "\\" + name + ".bmp";
    if (!saveScreenBmp(r, path))
        return false;
    std::printf("shot %s.bmp\n", name.c_str());
    std::fflush(stdout);
    return true;
}

void press(WORD vk) {
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(2, in, sizeof in[0]);
}

LRESULT sendWithin(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(w, msg, wp, lp, SMTO_NORMAL, kWait, &result);
    return static_cast<LRESULT>(result);
}

void key(HWND w, UINT vk) {
    sendWithin(w, WM_KEYDOWN, vk, 1);
    sendWithin(w, WM_KEYUP, vk, 0xC0000001);
}

// ------------------------------------------------------------------ show

// Whether a screen area is all but black (every 61st pixel looked at).
bool blank(const RECT& r) {
    const std::vector<uint32_t> pixels = captureScreen(r);
    for (size_t i = 0; i < pixels.size(); i += 61) {
        const uint32_t p = pixels[i];
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) > 90)
            return false;
    }
    return true;
}

int runShow(const std::string& engine, const std::string& folder, int seconds, int interval) {
    if (interval < 1)
        interval = 1;
    Process show;
    if (!show.start(engine, "/s"))
        return failWith("cannot start " + engine);
    int taken = 0;
    for (int t = interval; t <= seconds; t += interval) {
        ::Sleep(static_cast<DWORD>(interval) * 1000);
        DWORD code = 0;
        if (show.waitExit(0, code))
            return failWith("the show ended by itself, exit code " + std::to_string(code));
        // Between two items the screen may be black for a moment; a
        // picture of that shows nothing, so wait for the next one.
        for (int retry = 0; retry < 8 && blank(screenRect()); ++retry)
            ::Sleep(250);
        char name[32];
        std::snprintf(name, sizeof name, "show-%02d", ++taken);
        if (!shot(folder, name, screenRect()))
            return failWith("cannot save a screenshot into " + folder);
    }
    // A key press ends the show, as it would for a user.
    press(VK_SPACE);
    DWORD code = 0;
    if (!show.waitExit(10000, code)) {
        show.terminate();
        return failWith("the show did not end on a key press");
    }
    std::printf("show ended on a key press, exit code %lu\n", code);
    return code == 0 ? 0 : 1;
}

// -------------------------------------------------------------- settings

struct Dialog {
    Process process;
    HWND hwnd = nullptr;
    bool ready() const {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return ::IsWindowVisible(hwnd) &&
               ::GetGUIThreadInfo(::GetWindowThreadProcessId(hwnd, nullptr), &info) &&
               info.hwndActive == hwnd && info.hwndFocus != nullptr;
    }
};

// The engine's colour popup: a visible top-level window of our own classes
// other than the dialog.
HWND findPopup(const Dialog& d) {
    for (HWND w : topLevelWindows(d.process.id()))
        if (w != d.hwnd && ::IsWindowVisible(w) && className(w).rfind("Kestrel:", 0) == 0)
            return w;
    return nullptr;
}

// The number of the grid's colour rows: their editors are the only ones of
// our own window classes without child windows. The caption's font colour
// (the second) when there is one, else the first.
int colourRow(HWND rows) {
    std::vector<int> found;
    for (int n = 1; n < 100; ++n) {
        HWND w = ::GetDlgItem(rows, n);
        if (w && className(w).rfind("Kestrel:", 0) == 0 && !::GetWindow(w, GW_CHILD))
            found.push_back(n);
    }
    if (found.empty())
        return 0;
    return found.size() > 1 ? found[1] : found[0];
}

bool clickTab(const Dialog& d, int index) {
    HWND tabs = ::GetDlgItem(d.hwnd, kTabsId);
    RemoteBlock block(d.process.id(), sizeof(RECT));
    sendWithin(tabs, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(block.address()));
    RECT r{};
    if (!block.read(&r, sizeof r))
        return false;
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    sendWithin(tabs, WM_LBUTTONDOWN, MK_LBUTTON, at);
    sendWithin(tabs, WM_LBUTTONUP, 0, at);
    return sendWithin(tabs, TCM_GETCURSEL, 0, 0) == index;
}

std::string tabText(const Dialog& d, int index) {
    HWND tabs = ::GetDlgItem(d.hwnd, kTabsId);
    RemoteBlock block(d.process.id(), sizeof(TCITEMA) + 64);
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = reinterpret_cast<char*>(block.address() + sizeof item);
    item.cchTextMax = 64;
    if (!block.write(&item, sizeof item))
        return {};
    sendWithin(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(block.address()));
    char all[sizeof(TCITEMA) + 64] = {};
    block.read(all, sizeof all);
    all[sizeof all - 1] = 0;
    return all + sizeof item;
}

std::string fileNameOf(int index, const std::string& tab) {
    std::string name = "settings-" + std::to_string(index + 1) + "-";
    for (char c : tab)
        if (c != ' ')
            name += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return name;
}

int runSettings(const std::string& engine, const std::string& title, const std::string& folder) {
    Dialog d;
    if (!d.process.start(engine, "/c"))
        return failWith("cannot start " + engine);
    d.hwnd = waitForWindow(d.process.id(), "#32770", (title + " Screen Saver").c_str(), kWait);
    if (!d.hwnd || !waitUntil([&] { return d.ready(); }))
        return failWith("no settings dialog \"" + title + " Screen Saver\"");
    ::SetCursorPos(0, 0); // no tooltips in the pictures
    HWND tabs = ::GetDlgItem(d.hwnd, kTabsId);
    const int pages = static_cast<int>(sendWithin(tabs, TCM_GETITEMCOUNT, 0, 0));
    if (pages < 1)
        return failWith("the dialog has no pages");

    // The Options page with the caption colour's popup open.
    HWND page = ::GetDlgItem(d.hwnd, kOptionsPage);
    HWND grid = page ? ::GetDlgItem(page, kGridId) : nullptr;
    HWND rows = grid ? ::GetDlgItem(grid, kRowsId) : nullptr;
    const int colour = rows ? colourRow(rows) : 0;
    if (colour == 0)
        return failWith("no colour row on the Options page");
    sendWithin(rows, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(40, 5));
    sendWithin(rows, WM_LBUTTONUP, 0, MAKELPARAM(40, 5));
    for (int i = 1; i < colour; ++i)
        key(rows, VK_DOWN);
    key(rows, VK_RETURN);
    HWND button = ::GetDlgItem(rows, colour);
    if (!waitUntil([&] { return ::IsWindowVisible(button) != FALSE; }, 5000))
        return failWith("the colour row did not open its button");
    key(button, VK_RETURN);
    HWND popup = nullptr;
    if (!waitUntil([&] { return (popup = findPopup(d)) != nullptr; }, 10000))
        return failWith("the colour popup did not open");
    press(VK_RIGHT); // a colour under the keyboard, as a person choosing one
    ::Sleep(400);    // let both windows paint
    RECT all{}, dialogRect = windowRect(d.hwnd), popupRect = windowRect(popup);
    ::UnionRect(&all, &dialogRect, &popupRect);
    if (!shot(folder, fileNameOf(0, tabText(d, 0)), all))
        return failWith("cannot save a screenshot into " + folder);
    press(VK_ESCAPE);
    if (!waitUntil([&] { return !::IsWindow(popup); }, 10000))
        return failWith("the colour popup did not close");

    // Every other page in turn.
    std::string names = tabText(d, 0);
    for (int i = 1; i < pages; ++i) {
        names += ", " + tabText(d, i);
        if (!clickTab(d, i))
            return failWith("tab " + std::to_string(i) + " did not open");
        // The Wallpaper page fills its thumbnails as it goes.
        ::Sleep(900);
        if (!shot(folder, fileNameOf(i, tabText(d, i)), windowRect(d.hwnd)))
            return failWith("cannot save a screenshot into " + folder);
    }
    ::PostMessageA(::GetDlgItem(d.hwnd, IDCANCEL), BM_CLICK, 0, 0);
    DWORD code = 1;
    if (!d.process.waitExit(kWait, code))
        return failWith("the dialog did not close on Cancel");
    std::printf("settings dialog: %d pages shown (%s), closed with Cancel\n", pages, names.c_str());
    return code == 0 ? 0 : 1;
}

// ------------------------------------------------------------------ tray

HWND visibleMenu(HWND after = nullptr) {
    HWND w = nullptr;
    while ((w = ::FindWindowExA(nullptr, w, "#32768", nullptr)) != nullptr)
        if (::IsWindowVisible(w) && w != after)
            return w;
    return nullptr;
}

int runTray(const std::string& tiller, const std::string& folder) {
    Process program;
    if (!program.start(tiller, ""))
        return failWith("cannot start " + tiller);
    HWND window = waitForWindow(program.id(), nullptr, kHandOffWindowTitle, kWait);
    if (!window)
        return failWith("tiller's window did not appear");
    // The menu opens at the mouse, as over an icon at the bottom right.
    const RECT screen = screenRect();
    ::SetCursorPos(screen.right - 40, screen.bottom - 30);
    ::PostMessageA(window, TrayIcon::kTrayMessage, 0, WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!waitUntil([&] { return (menu = visibleMenu()) != nullptr; }, 10000))
        return failWith("the tray menu did not open");
    ::Sleep(300);
    // Down to "Preview Screen Saver" and into its list of screen savers.
    press(VK_DOWN);
    press(VK_DOWN);
    press(VK_RIGHT);
    const bool submenu = waitUntil([&] { return visibleMenu(menu) != nullptr; }, 5000);
    ::Sleep(400);
    // The menu and its submenu, with a margin of the screen around them.
    RECT area = windowRect(menu);
    if (HWND sub = visibleMenu(menu)) {
        const RECT subRect = windowRect(sub);
        ::UnionRect(&area, &area, &subRect);
    }
    ::InflateRect(&area, 24, 24);
    RECT onScreen{};
    ::IntersectRect(&onScreen, &area, &screen);
    if (!shot(folder, "tray-menu", onScreen))
        return failWith("cannot save a screenshot into " + folder);
    if (!submenu)
        std::printf("tray menu: the Preview submenu did not open; the menu alone is shown\n");
    press(VK_ESCAPE);
    press(VK_ESCAPE);
    if (!waitUntil([] { return visibleMenu() == nullptr; }, 5000))
        ::PostMessageA(window, WM_CANCELMODE, 0, 0);
    ::PostMessageA(window, WM_COMMAND, ID_EXIT, 0);
    DWORD code = 1;
    if (!program.waitExit(kWait, code))
        return failWith("tiller did not exit");
    std::printf("tray menu shown, tiller exited with code %lu\n", code);
    return code == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "show")
        return runShow(args[1], args[2], std::atoi(args[3].c_str()), std::atoi(args[4].c_str()));
    if (args.size() == 4 && args[0] == "settings")
        return runSettings(args[1], args[2], args[3]);
    if (args.size() == 3 && args[0] == "tray")
        return runTray(args[1], args[2]);
    std::fprintf(stderr, "usage: demo_driver show ENGINE FOLDER SECONDS INTERVAL\n"
                         "       demo_driver settings ENGINE TITLE FOLDER\n"
                         "       demo_driver tray TILLER FOLDER\n");
    return 2;
}
