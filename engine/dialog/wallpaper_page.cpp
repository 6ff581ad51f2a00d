/*
 * The Wallpaper page of the settings dialog: a ThumbnailGrid of the content items that have
 * thumbnails, a position list read from the desktop's registry settings, and an Apply button that
 * makes the selected item the desktop wallpaper at once. onInitDialog builds the grid and reads
 * the position. applyToDesktop reads and decodes the selected item and writes it as a bitmap file.
 * Only then does it set the position and file through Active Desktop, the desktop registry key and
 * SystemParametersInfo. Failures in encoding, saving and the final system call are shown by
 * tellFailure.
 */
#include "engine/dialog/wallpaper_page.h"

#include "engine/dialog/resource.h"
#include "engine/settings/option_table.h"
#include "framework/com_ref.h"
#include "framework/wide_text.h"
#include "imaging/image.h"

// The Active Desktop declarations need the internet types first.
#include <wininet.h>

#include <shlobj.h>

#include <cctype>
#include <vector>

namespace {

constexpr UINT kGridId = 100;
constexpr const char* kDesktopKey = "Control Panel\\Desktop";
// The list index is the position used throughout: 0 Center, 1 Tile, 2 Stretch, matching
// wallpaperPositionFor, the two value tables and the Active Desktop style.
const char* const kPositions[] = {"Center", "Tile", "Stretch"};
// "TileWallpaper" and "WallpaperStyle" for each position.
const char* const kTileValues[] = {"0", "1", "0"};
// So Stretch is TileWallpaper "0" with WallpaperStyle "2", and Tile is "1" with "0".
const char* const kStyleValues[] = {"0", "0", "2"};

// The leading digits of a text as a number; anything else gives 0.
int leadingNumber(const char* text) {
    int n = 0;
    // The cap keeps n far from overflow; "2" gives 2, "10x" gives 10 and an empty text 0.
    for (const char* p = text; std::isdigit(static_cast<unsigned char>(*p)) && n < 100000; ++p)
        n = n * 10 + (*p - '0');
    return n;
}

// A value of the desktop key as text, empty when missing or too long.
void readDesktopText(HKEY key, const char* name, char (&buffer)[10]) {
    DWORD type = 0;
    // The caller must pass a zeroed buffer. At most 9 bytes are read, so even an unterminated
    // 9-byte string ends at the untouched tenth; a longer value fails and leaves the text empty.
    DWORD size = sizeof buffer - 1; // the last byte stays the terminator
    if (::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_SZ)
        buffer[0] = '\0';
}

// Writes a whole file; 0 or the system's error code.
DWORD writeWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    // CREATE_ALWAYS replaces an earlier wallpaper file, with no sharing while it is written.
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    DWORD written = 0;
    DWORD error = 0;
    // A short write counts as ERROR_WRITE_FAULT.
    if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        error = ::GetLastError();
    else if (written != bytes.size())
        error = ERROR_WRITE_FAULT;
    // A close failure counts only when nothing failed before, so the first error is the one
    // returned.
    if (!::CloseHandle(file) && error == 0)
        error = ::GetLastError();
    // On any error the file is deleted, so no partial bitmap is left at the path.
    if (error != 0)
        ::DeleteFileA(path.c_str());
    return error;
}

std::string systemText(DWORD error) {
    char* text = nullptr;
    // The system allocates the text; a code without a message gives n of 0 and an empty result,
    // which tellFailure then leaves out.
    const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                     reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result = n != 0 && text != nullptr ? std::string(text, n) : std::string();
    if (text != nullptr)
        ::LocalFree(text);
    return result;
}

// The engine's file name without its folder and extension.
std::string engineBaseName() {
    char module[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string base = module;
    // With no separator, find_last_of gives npos and npos + 1 wraps to 0, erasing nothing;
    // "C:\Dir\Engine.exe" becomes "Engine".
    base.erase(0, base.find_last_of("\\/") + 1);
    const size_t dot = base.find_last_of('.');
    if (dot != std::string::npos)
        base.erase(dot);
    return base;
}

void setActiveDesktopWallpaper(const std::string& path, int style) {
    const ComScope com(COINIT_APARTMENTTHREADED);
    ComRef<IActiveDesktop> desktop;
    // When the object cannot be made nothing is done here and nothing is reported; the registry
    // values and SystemParametersInfo still follow.
    if (SUCCEEDED(::CoCreateInstance(CLSID_ActiveDesktop, nullptr, CLSCTX_INPROC_SERVER,
                                     IID_IActiveDesktop,
                                     reinterpret_cast<void**>(desktop.out())))) {
        WALLPAPEROPT options{};
        options.dwSize = sizeof options;
        // The position 0, 1 or 2 is passed as the style as it is; these are the WPSTYLE values for
        // centre, tile and stretch.
        options.dwStyle = static_cast<DWORD>(style);
        desktop->SetWallpaperOptions(&options, 0);
        desktop->SetWallpaper(wideFromAnsi(path).c_str(), 0);
    }
}

} // namespace

int wallpaperPositionFor(const char* tileWallpaper, const char* wallpaperStyle) {
    const int tile = leadingNumber(tileWallpaper);
    const int style = leadingNumber(wallpaperStyle);
    // Any tile value other than 0, or a style other than 0 and 2, shows as Tile; otherwise the
    // style is the index. Tile "0" with style "2" gives Stretch, tile "1" gives Tile, and two
    // empty texts give Center.
    if (tile != 0 || (style != 0 && style != 2))
        return 1;
    return style;
}

WallpaperPage::WallpaperPage(const LoadedContent& content, ContentStore& store)
    : SettingsPage(IDD_PAGE_WALLPAPER), content_(content), store_(store) {}

std::string WallpaperPage::wallpaperPath() {
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    std::string path = windows;
    // A root directory already ends in a backslash; "C:\WINDOWS" gives "C:\WINDOWS\Engine
    // Wallpaper.bmp".
    if (path.empty() || path.back() != '\\')
        path += '\\';
    return path + engineBaseName() + " Wallpaper.bmp";
}

std::string WallpaperPage::userWallpaperPath() {
    char appData[MAX_PATH] = {};
    // CSIDL_FLAG_CREATE makes the application-data folder if needed; an empty result means there
    // is no second place to try.
    if (FAILED(::SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr,
                                  SHGFP_TYPE_CURRENT, appData)))
        return std::string();
    const std::string base = engineBaseName();
    std::string folder = std::string(appData) + "\\" + base;
    ::CreateDirectoryA(folder.c_str(), nullptr); // may be there already
    return folder + "\\" + base + " Wallpaper.bmp";
}

bool WallpaperPage::onInitDialog() {
    RECT area{};
    // The grid takes the placeholder's place, mapped from screen to page client coordinates;
    // without a placeholder the area, and so the grid, stays empty.
    if (HWND placeholder = item(IDC_WALLPAPER_GRID_AREA)) {
        ::GetWindowRect(placeholder, &area);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&area), 2);
    }
    const bool large = content_.interfaceInfo.largeThumbnails != 0;
    grid_.setLargeCells(large);
    const int locationOption = static_cast<int>(OptionId::CaptionLocation);
    // Names are shown when the caption-location option is allowed or a caption location other than
    // none is set.
    grid_.setShowNames(content_.allow.allowed[locationOption] != 0 ||
                       content_.settings.captions.location != kCaptionNone);
    if (grid_.create(hwnd(), area, kGridId, WS_CHILD | WS_VISIBLE | WS_TABSTOP)) {
        // The grid reads a thumbnail only when its cell comes into view; here
        // only the size of each record is looked up, so that a store of
        // thousands of items opens at once.
        grid_.setThumbnailSource([this](int n, std::vector<uint8_t>& thumbnail) {
            // Negative numbers are refused before the cast to an unsigned item number.
            return n >= 0 && readThumbnail(store_, static_cast<uint32_t>(n), thumbnail);
        });
        // Items without readable info or with an empty thumbnail get no cell, so grid positions
        // and item numbers can differ; each cell carries its item number for applyToDesktop.
        for (uint32_t n = 0; n < content_.itemCount; ++n) {
            ItemInfo info{};
            if (!readItemInfo(store_, n, info) || thumbnailSize(store_, n) == 0)
                continue;
            grid_.addItem(fieldText(info.caption), static_cast<int>(n), large);
        }
        // Runs after all items are added, so the columns, rows and scroll range count them.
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
        // Both values are read as text and mapped to a list index by wallpaperPositionFor.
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
    // With no cells there is nothing to apply.
    if (grid_.itemCount() == 0)
        return;
    const int selected = grid_.selectedItemNumber();
    if (selected < 0)
        return;
    const auto n = static_cast<uint32_t>(selected);
    ItemInfo info{};
    // The full item data is read only now, for the one selected item; an item without data stops
    // here without a message.
    if (!readItemInfo(store_, n, info) || itemDataSize(store_, n) == 0)
        return;
    std::vector<uint8_t> data;
    if (!readItemData(store_, n, data))
        return;
    // Videos and animations do not decode: nothing happens for them.
    Image picture;
    if (!picture.decode(data.data(), data.size(), kFormatAny))
        return;
    // The picture is written as BMP whatever its source format, matching the .bmp paths.
    const std::vector<uint8_t> bitmap = picture.encodeBmp();
    if (bitmap.empty()) {
        tellFailure("The wallpaper could not be made from this picture.", ERROR_OUTOFMEMORY);
        return;
    }
    // The Windows directory, as always; a user who may not write there
    // (standard users on current systems) gets the bitmap in their own
    // application-data folder.
    std::string path = wallpaperPath();
    DWORD error = writeWholeFile(path, bitmap);
    if (error != 0) {
        // When that fails too, the message names the place the user owns.
        const std::string own = userWallpaperPath();
        // With no application-data folder, the first path and error stay for the message.
        if (!own.empty()) {
            path = own;
            error = writeWholeFile(own, bitmap);
        }
    }
    if (error != 0) {
        tellFailure("The wallpaper could not be saved (" + path + ").", error);
        return;
    }

    auto position =
        static_cast<int>(::SendMessageA(item(IDC_WALLPAPER_POSITION), CB_GETCURSEL, 0, 0));
    // CB_ERR (-1) with nothing chosen, or any value out of range, falls back to Center so it can
    // index the value tables.
    if (position < 0 || position > 2)
        position = 0;
    // Active Desktop first, then the registry, then SystemParametersInfo; only the last one's
    // failure is reported.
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
    // SPIF_UPDATEINIFILE stores the setting in the user profile, and SPIF_SENDCHANGE tells other
    // windows of the change.
    if (!::SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                                 SPIF_UPDATEINIFILE | SPIF_SENDCHANGE))
        tellFailure("The desktop wallpaper could not be set to " + path + ".", ::GetLastError());
}

void WallpaperPage::tellFailure(const std::string& what, DWORD error) {
    std::string text = what;
    // The system's text for the code follows after a blank line; a code without one shows only
    // what.
    const std::string why = systemText(error);
    if (!why.empty())
        text += "\n\n" + why;
    // The box takes the title of the top-level window that holds this page.
    char title[256] = {};
    ::GetWindowTextA(::GetAncestor(hwnd(), GA_ROOT), title, sizeof title);
    ::MessageBoxA(hwnd(), text.c_str(), title, MB_OK | MB_ICONEXCLAMATION);
}
