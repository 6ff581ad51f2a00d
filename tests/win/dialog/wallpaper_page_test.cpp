// The Wallpaper page: the thumbnails in their grid, a click that selects one,
// the position list read from the desktop settings, and Apply to Desktop,
// which writes the chosen picture into the Windows directory (or the user's
// application-data folder when that cannot be written) and sets the desktop
// wallpaper values, or says why it could not. The desktop settings of the test's Wine prefix
// are put back afterwards.
#include "tests/win/dialog/pages_util.h"

#include <shlobj.h>

#include <fstream>
#include <iterator>

using namespace pages_test;

namespace {

constexpr int kGridId = 100, kPositionId = 1000, kApplyId = 1095;
constexpr int kCellW = 75, kCellH = 66, kMargin = 4, kGap = 6;
const char* const kDesktop = "Control Panel\\Desktop";

// Keeps the desktop values the page writes and puts them back.
class DesktopValues {
public:
    DesktopValues() {
        for (Saved& v : saved_) {
            HKEY k = nullptr;
            if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktop, 0, KEY_READ, &k) != ERROR_SUCCESS)
                continue;
            DWORD size = sizeof v.data;
            v.present =
                ::RegQueryValueExA(k, v.name, nullptr, &v.type, v.data, &size) == ERROR_SUCCESS;
            v.size = size;
            ::RegCloseKey(k);
        }
    }
    ~DesktopValues() {
        HKEY k = nullptr;
        if (::RegCreateKeyA(HKEY_CURRENT_USER, kDesktop, &k) != ERROR_SUCCESS)
            return;
        for (const Saved& v : saved_) {
            if (v.present)
                ::RegSetValueExA(k, v.name, 0, v.type, v.data, v.size);
            else
                ::RegDeleteValueA(k, v.name);
        }
        ::RegCloseKey(k);
    }
    static void set(const char* tile, const char* style) {
        HKEY k = nullptr;
        ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, kDesktop, &k), ERROR_SUCCESS);
        ::RegSetValueExA(k, "TileWallpaper", 0, REG_SZ, reinterpret_cast<const BYTE*>(tile),
                         static_cast<DWORD>(std::strlen(tile) + 1));
        ::RegSetValueExA(k, "WallpaperStyle", 0, REG_SZ, reinterpret_cast<const BYTE*>(style),
                         static_cast<DWORD>(std::strlen(style) + 1));
        ::RegCloseKey(k);
    }
    // A value's text, up to a terminator if it has one (the page writes the
    // digit alone; the registry may keep a terminator after it).
    static std::string get(const char* name) {
        HKEY k = nullptr;
        if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktop, 0, KEY_READ, &k) != ERROR_SUCCESS)
            return "<no key>";
        char data[MAX_PATH + 1] = {};
        DWORD size = MAX_PATH;
        DWORD type = 0;
        const bool ok = ::RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(data),
                                           &size) == ERROR_SUCCESS;
        ::RegCloseKey(k);
        return ok && type == REG_SZ ? std::string(data, strnlen(data, size)) : "<none>";
    }

private:
    struct Saved {
        const char* name;
        bool present = false;
        DWORD type = 0;
        BYTE data[1024] = {};
        DWORD size = 0;
    };
    Saved saved_[3] = {{"TileWallpaper"}, {"WallpaperStyle"}, {"Wallpaper"}};
};

std::string wallpaperFile(const std::string& title) {
    char windows[MAX_PATH] = {};
    ::GetWindowsDirectoryA(windows, MAX_PATH);
    return std::string(windows) + "\\" + title + " Wallpaper.bmp";
}

// A 24-bit bitmap file's size and the colour of its middle pixel (0xRRGGBB);
// width 0 when there is no such file.
struct BmpFacts {
    int32_t width = 0, height = 0;
    uint32_t middle = 0;
};
BmpFacts bmpFacts(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BmpFacts facts;
    if (f.size() < 54 || f[0] != 'B' || f[1] != 'M' || f[28] != 24)
        return facts;
    uint32_t offset = 0;
    std::memcpy(&offset, &f[10], 4);
    std::memcpy(&facts.width, &f[18], 4);
    std::memcpy(&facts.height, &f[22], 4);
    const size_t stride = (static_cast<size_t>(facts.width) * 3 + 3) & ~size_t{3};
    const size_t at = offset + stride * static_cast<size_t>(facts.height / 2) +
                      static_cast<size_t>(facts.width / 2) * 3;
    if (at + 3 <= f.size())
        facts.middle = (f[at + 2] << 16) | (f[at + 1] << 8) | f[at];
    return facts;
}

// Which of red, green and blue clearly leads in a colour: 'r', 'g', 'b' or '?'.
char leading(uint32_t rgb) {
    const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (r > 150 && g < 100 && b < 100)
        return 'r';
    if (g > 150 && r < 100 && b < 100)
        return 'g';
    if (b > 150 && r < 100 && g < 100)
        return 'b';
    return '?';
}

HWND gridOf(const Configure& c) {
    return pageControl(c, kWallpaperPage, kGridId);
}

// The middle of a cell's picture, in the grid's client coordinates.
POINT cellMiddle(int row, int column) {
    return POINT{column * (kCellW + kGap) + kMargin + kCellW / 2,
                 row * (kCellH + kGap) + kMargin + 6 + (kCellH - 22) / 2};
}

void clickCell(const Configure& c, int row, int column) {
    const POINT p = cellMiddle(row, column);
    sendWithin(gridOf(c), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    sendWithin(gridOf(c), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
}

uint32_t screenAt(HWND w, POINT p) {
    ::ClientToScreen(w, &p);
    return captureScreen(RECT{p.x, p.y, p.x + 1, p.y + 1}).at(0);
}

int position(const Configure& c) {
    return static_cast<int>(
        sendWithin(pageControl(c, kWallpaperPage, kPositionId), CB_GETCURSEL, 0, 0));
}

void apply(const Configure& c) {
    sendWithin(pageControl(c, kWallpaperPage, kApplyId), BM_CLICK, 0, 0);
}

constexpr int kWallpaperTab = 2; // after Options and Transitions

TEST(WallpaperPage, ApplyWritesTheSelectedPictureAndThePosition) {
    DesktopValues keep;
    DesktopValues::set("0", "2");
    Saver saver("Wallpaper Apply", "");
    const std::string file = wallpaperFile(saver.title);
    ::DeleteFileA(file.c_str());
    {
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        ASSERT_NE(gridOf(c), nullptr) << "no thumbnail grid";
        showTab(c, kWallpaperTab, kWallpaperPage);
        EXPECT_EQ(position(c), 2) << "Stretch";

        // The third picture (blue, 18 x 12), stretched.
        clickCell(c, 0, 2);
        apply(c);
        BmpFacts bmp = bmpFacts(file);
        EXPECT_EQ(bmp.width, 18);
        EXPECT_EQ(bmp.height, 12);
        EXPECT_EQ(leading(bmp.middle), 'b');
        EXPECT_EQ(DesktopValues::get("TileWallpaper"), "0");
        EXPECT_EQ(DesktopValues::get("WallpaperStyle"), "2");
        EXPECT_EQ(DesktopValues::get("Wallpaper").c_str(), file);

        // The first picture (red, 16 x 12), tiled: the same file again.
        key(pageControl(c, kWallpaperPage, kPositionId), VK_UP);
        EXPECT_EQ(position(c), 1);
        clickCell(c, 0, 0);
        apply(c);
        bmp = bmpFacts(file);
        EXPECT_EQ(bmp.width, 16);
        EXPECT_EQ(leading(bmp.middle), 'r');
        EXPECT_EQ(DesktopValues::get("TileWallpaper"), "1");
        EXPECT_EQ(DesktopValues::get("WallpaperStyle"), "0");

        // Cancel does not undo it, and writes no settings.
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
    EXPECT_EQ(bmpFacts(file).width, 16);
    EXPECT_FALSE(anyOptionValue(saver));
    ::DeleteFileA(file.c_str());
}

TEST(WallpaperPage, ThePositionFollowsTheDesktopSettings) {
    DesktopValues keep;
    const struct {
        const char* tile;
        const char* style;
        int position;
    } cases[] = {{"0", "2", 2}, {"1", "0", 1}, {"0", "0", 0}, {"0", "1", 1}, {"x", "2x", 2}};
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(std::string(t.tile) + "/" + t.style);
        DesktopValues::set(t.tile, t.style);
        Saver saver("Wallpaper Position " + std::to_string(n++), R"("pages": {"options": false})");
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        EXPECT_EQ(position(c), t.position);
        pressButton(c, IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
    }
}

std::vector<uint8_t> itemInfo(const char* caption) {
    ItemInfo info{};
    setFieldText(info.caption, caption);
    return recordBytes(info);
}

InterfaceInfo wallpaperOnly() {
    InterfaceInfo ui{};
    ui.wallpaperPage = 1;
    return ui;
}

TEST(WallpaperPage, CellsAreNumberedInOrderWhateverTheItemNumbers) {
    DesktopValues keep;
    // Thumbnails for items 0 and 2 only: two cells, the second is item 2.
    RawSaver saver("Wallpaper Cells", wallpaperOnly(),
                   {{"100/0", solidBmp(16, 12, 200, 30, 30)},
                    {"100/1", solidBmp(17, 12, 30, 200, 30)},
                    {"100/2", solidBmp(18, 12, 30, 30, 200)},
                    {"103/0", itemInfo("Red")},
                    {"103/1", itemInfo("Green")},
                    {"103/2", itemInfo("Blue")},
                    {"109/0", solidBmp(63, 44, 200, 30, 30)},
                    {"109/2", solidBmp(63, 44, 30, 30, 200)}});
    const std::string file = wallpaperFile(saver.title);
    ::DeleteFileA(file.c_str());
    Configure c(saver.engine(), saver.title);
    ASSERT_NE(c.dialog, nullptr);
    HWND grid = gridOf(c);
    ASSERT_NE(grid, nullptr);
    showTab(c, 0, kWallpaperPage);
    auto cellColour = [&](int column) {
        return [&, column] { return leading(screenAt(grid, cellMiddle(0, column))); };
    };
    EXPECT_EQ(waitForScreen(cellColour(0), 'r'), 'r');
    EXPECT_EQ(waitForScreen(cellColour(1), 'b'), 'b');
    // The third cell is empty: the button face a shade darker.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const uint32_t darker = (((GetRValue(face) - 8) & 0xFF) << 16) |
                            (((GetGValue(face) - 8) & 0xFF) << 8) | ((GetBValue(face) - 8) & 0xFF);
    EXPECT_EQ(waitForScreen([&] { return screenAt(grid, cellMiddle(0, 2)); }, darker), darker);

    clickCell(c, 0, 1);
    apply(c);
    const BmpFacts bmp = bmpFacts(file);
    EXPECT_EQ(bmp.width, 18) << "not item 2";
    EXPECT_EQ(leading(bmp.middle), 'b');
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
    ::DeleteFileA(file.c_str());
}

TEST(WallpaperPage, TheWheelOverTheDialogScrollsTheThumbnailsByRows) {
    // Rows of red, green, blue, red, ...: enough items for more rows than fit.
    const uint8_t colours[3][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}};
    std::vector<std::pair<std::string, std::vector<uint8_t>>> records;
    constexpr int kItems = 24;
    for (int n = 0; n < kItems; ++n) {
        const uint8_t* rgb = colours[(n / 4) % 3];
        records.push_back({"100/" + std::to_string(n), solidBmp(8, 8, rgb[0], rgb[1], rgb[2])});
        records.push_back({"103/" + std::to_string(n), itemInfo("")});
        records.push_back({"109/" + std::to_string(n), solidBmp(8, 8, rgb[0], rgb[1], rgb[2])});
    }
    RawSaver saver("Wallpaper Wheel", wallpaperOnly(), records);
    Configure c(saver.engine(), saver.title);
    ASSERT_NE(c.dialog, nullptr);
    HWND grid = gridOf(c);
    ASSERT_NE(grid, nullptr);
    RECT client{};
    ::GetClientRect(grid, &client);
    ASSERT_EQ((client.right + 2) / (kCellW + kGap), 4) << "the rows below assume 4 columns";
    showTab(c, 0, kWallpaperPage);
    auto topLeftNow = [&] {
        ::RedrawWindow(grid, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        return leading(screenAt(grid, cellMiddle(0, 0)));
    };
    // A check that the top row has not moved would pass at once; the next
    // check that it has moved catches a wrong step.
    auto topLeft = [&](char expected) { return waitForScreen(topLeftNow, expected); };
    EXPECT_EQ(topLeft('r'), 'r');
    const LPARAM at = MAKELPARAM(10, 10);
    sendWithin(c.dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), at);
    EXPECT_EQ(topLeft('g'), 'g') << "one row down";
    sendWithin(c.dialog, WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-WHEEL_DELTA)), at);
    EXPECT_EQ(topLeft('g'), 'g') << "Shift: no scrolling";
    sendWithin(c.dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), at);
    EXPECT_EQ(topLeft('r'), 'r') << "one row up";
    sendWithin(c.dialog, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(WHEEL_DELTA)), at);
    EXPECT_EQ(topLeft('r'), 'r') << "not above the first row";
    // The scroll bar: line down moves one row, bottom shows the last rows.
    sendWithin(grid, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(topLeft('g'), 'g');
    sendWithin(grid, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(topLeft('r'), 'r');
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

TEST(WallpaperPage, AVideoItemIsNotApplied) {
    DesktopValues keep;
    DesktopValues::set("7", "7");
    const std::string reference = std::string("wmpref:clip.avi") + '\0';
    RawSaver saver("Wallpaper Video", wallpaperOnly(),
                   {{"100/0", bytesOf(reference)},
                    {"103/0", itemInfo("Clip")},
                    {"109/0", solidBmp(63, 44, 30, 200, 30)}});
    const std::string file = wallpaperFile(saver.title);
    ::DeleteFileA(file.c_str());
    Configure c(saver.engine(), saver.title);
    ASSERT_NE(c.dialog, nullptr);
    ASSERT_NE(gridOf(c), nullptr);
    apply(c);
    EXPECT_EQ(::GetFileAttributesA(file.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(DesktopValues::get("TileWallpaper"), "7");
    EXPECT_EQ(DesktopValues::get("WallpaperStyle"), "7");
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

// The bitmap's place in the user's application-data folder.
std::string userWallpaperFile(const std::string& title) {
    char appData[MAX_PATH] = {};
    ::SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData);
    return std::string(appData) + "\\" + title + "\\" + title + " Wallpaper.bmp";
}

// A folder standing where a bitmap is to be written: the file cannot be made.
struct Blocked {
    std::string path;
    explicit Blocked(std::string p) : path(std::move(p)) {
        const std::string parent = path.substr(0, path.find_last_of('\\'));
        ::CreateDirectoryA(parent.c_str(), nullptr);
        ::DeleteFileA(path.c_str());
        EXPECT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << path;
    }
    ~Blocked() { ::RemoveDirectoryA(path.c_str()); }
};

TEST(WallpaperPage, AWindowsDirectoryThatCannotBeWrittenGivesTheUsersOwnFolder) {
    DesktopValues keep;
    Saver saver("Wallpaper Own Folder", "");
    Blocked windows(wallpaperFile(saver.title));
    const std::string own = userWallpaperFile(saver.title);
    ::DeleteFileA(own.c_str());
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    showTab(c, kWallpaperTab, kWallpaperPage);
    clickCell(c, 0, 1); // green, 17 x 12
    apply(c);
    const BmpFacts bmp = bmpFacts(own);
    EXPECT_EQ(bmp.width, 17);
    EXPECT_EQ(leading(bmp.middle), 'g');
    EXPECT_EQ(DesktopValues::get("Wallpaper"), own);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
    ::DeleteFileA(own.c_str());
}

TEST(WallpaperPage, AWallpaperThatCannotBeSavedSaysSo) {
    DesktopValues keep;
    Saver saver("Wallpaper Nowhere", "");
    Blocked windows(wallpaperFile(saver.title));
    Blocked own(userWallpaperFile(saver.title));
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    showTab(c, kWallpaperTab, kWallpaperPage);
    const std::string before = DesktopValues::get("Wallpaper");
    clickCell(c, 0, 0);
    // Posted: the message box holds the click until it is closed.
    ::PostMessageA(pageControl(c, kWallpaperPage, kApplyId), BM_CLICK, 0, 0);
    HWND box = waitForMessageBox(c.process.id(), kWait);
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(messageBoxText(box).rfind("The wallpaper could not be saved (" + own.path + ").", 0),
              0u)
        << messageBoxText(box);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(DesktopValues::get("Wallpaper"), before);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

} // namespace
