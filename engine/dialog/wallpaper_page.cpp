#include "engine/dialog/wallpaper_page.h"

#include "engine/settings/option_table.h"
#include "engine/win/resource.h"
#include "imaging/image.h"

// The Active Desktop declarations need the internet types first.
#include <wininet.h>

#include <shlobj.h>

#include <cctype>
#include <vector>

namespace {

constexpr UINT kGridId = 100;
constexpr const char* kDesktopKey = "Control Panel\\Desktop";
const char* const kPositions[] = {"Center", "Tile", "Stretch"};
// "TileWallpaper" and "WallpaperStyle" for each position.
const char* const kTileValues[] = {"0", "1", "0"};
const char* const kStyleValues[] = {"0", "0", "2"};

// The leading digits of a text as a number; anything else gives 0.
int leadingNumber(const char* text) {
    int n = 0;
    for (const char* p = text; std::isdigit(static_cast<unsigned char>(*p)) && n < 100000; ++p)
        n = n * 10 + (*p - '0');
    return n;
}

// A value of the desktop key as text, empty when missing or too long.
void readDesktopText(HKEY key, const char* name, char (&buffer)[10]) {
    DWORD type = 0;
    DWORD size = sizeof buffer - 1; // the last byte stays the terminator
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        buffer[0] = '\0';
}

void setActiveDesktopWallpaper(const std::string& path, int style) {
    const HRESULT init = ::CoInitialize(nullptr);
    IActiveDesktop* desktop = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IActiveDesktop, reinterpret_cast<void**>(&desktop)))) {
        WALLPAPEROPT options{};
        options.dwSize = sizeof options;
        options.dwStyle = static_cast<DWORD>(style);
        desktop->SetWallpaperOptions(&options, 0);
        wchar_t wide[MAX_PATH] = {};
        ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
        wide[MAX_PATH - 1] = L'\0';
        desktop->SetWallpaper(wide, 0);
        desktop->Release();
    }
    if (SUCCEEDED(init))
        ::CoUninitialize();
}

} // namespace

int wallpaperPositionFor(const char* tileWallpaper, const char* wallpaperStyle) {
    const int tile = leadingNumber(tileWallpaper);
    const int style = leadingNumber(wallpaperStyle);
    if (tile != 0 || (style != 0 && style != 2))
        return 1;
    return style;
}

WallpaperPage::WallpaperPage(const LoadedContent& content, ContentStore& store)
    : SettingsPage(IDD_PAGE_WALLPAPER), content_(content), store_(store) {}

std::string WallpaperPage::wallpaperPath() {
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string base = module;
    base.erase(0, base.find_last_of("\\/") + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    std::string path = windows;
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + base + " Wallpaper.bmp";
}

bool WallpaperPage::onInitDialog() {
    RECT area{};
    if (HWND placeholder = item(IDC_WALLPAPER_GRID_AREA)) {
        ::GetWindowRect(placeholder, &area);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&area), 2);
    }
    const bool large = content_.interfaceInfo.largeThumbnails != 0;
    grid_.setLargeCells(large);
    const int locationOption = static_cast<int>(OptionId::CaptionLocation);
    grid_.setShowNames(content_.allow.allowed[locationOption] != 0 ||
                       content_.settings.captions.location != 0);
    if (grid_.create(hwnd(), area, kGridId, WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
        // The grid reads a thumbnail only when its cell comes into view; here
        // only the size of each record is looked up, so that a store of
        // thousands of items opens at once.
        grid_.setThumbnailSource([this](int n, std::vector<uint8_t>& thumbnail) {
            return n >= 0 && readThumbnail(store_, static_cast<uint32_t>(n), thumbnail);
        });
        for (uint32_t n = 0; n < content_.itemCount; ++n) {
            ItemInfo info{};
            if (!readItemInfo(store_, n, info) || thumbnailSize(store_, n) == 0)
                continue;
            grid_.addItem(fieldText(info.caption), static_cast<int>(n), large);
        }
        grid_.updateLayout();
        // In the tab order right after the placeholder.
        ::SetWindowPos(grid_.hwnd(), item(IDC_WALLPAPER_GRID_AREA), 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }

    HWND position = item(IDC_WALLPAPER_POSITION);
    ::SendMessageA(position, CB_RESETCONTENT, 0, 0);
    for (const char* text : kPositions)
        ::SendMessageA(position, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // Without the desktop's settings the list shows the system's default.
    int chosen = 0;
    HKEY key = nullptr;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char tile[10] = {};
        char style[10] = {};
        readDesktopText(key, "TileWallpaper", tile);
        readDesktopText(key, "WallpaperStyle", style);
        ::RegCloseKey(key);
        chosen = wallpaperPositionFor(tile, style);
    }
    ::SendMessageA(position, CB_SETCURSEL, chosen, 0);
    return true;
}

bool WallpaperPage::onCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_WALLPAPER_APPLY && notifyCode == BN_CLICKED) {
        applyToDesktop();
        return true;
    }
    return SettingsPage::onCommand(id, notifyCode, control);
}

void WallpaperPage::applyToDesktop() {
    if (grid_.itemCount() == 0)
        return;
    const int selected = grid_.selectedItemNumber();
    if (selected < 0)
        return;
    const auto n = static_cast<uint32_t>(selected);
    ItemInfo info{};
    if (!readItemInfo(store_, n, info) || itemDataSize(store_, n) == 0)
        return;
    std::vector<uint8_t> data;
    if (!readItemData(store_, n, data))
        return;
    // Videos and animations do not decode: nothing happens for them.
    Image picture;
    if (!picture.decode(data.data(), data.size(), kFormatAny))
        return;
    const std::string path = wallpaperPath();
    if (!picture.saveBmp(path))
        return;

    auto position =
        static_cast<int>(::SendMessageA(item(IDC_WALLPAPER_POSITION), CB_GETCURSEL, 0, 0));
    if (position < 0 || position > 2)
        position = 0;
    setActiveDesktopWallpaper(path, position);

    HKEY key = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                          &key, nullptr) == ERROR_SUCCESS) {
        // The digit alone, one byte, as the desktop settings are written.
        ::RegSetValueExA(key, "TileWallpaper", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(kTileValues[position]), 1);
        ::RegSetValueExA(key, "WallpaperStyle", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(kStyleValues[position]), 1);
        ::RegCloseKey(key);
    }
    ::SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                            SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
}
