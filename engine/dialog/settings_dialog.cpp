#include "engine/dialog/settings_dialog.h"

#include "engine/dialog/resource.h"
#include "engine/store/content_store.h"

#include <commctrl.h>

#include <string>

namespace {
constexpr UINT kBannerViewId = 100;
} // namespace

SettingsDialog::SettingsDialog(int templateId, LoadedContent& content, ContentStore& store)
    : Dialog(templateId), content_(content), store_(store), optionsPage_(content),
      picturesPage_(content), transitionsPage_(content.settings), wallpaperPage_(content, store),
      readMePage_(content.readMeText), aboutPage_(content) {}

int SettingsDialog::templateFor(const LoadedContent& content) {
    return content.bannerFlag != 0 ? IDD_SETTINGS_BANNER : IDD_SETTINGS;
}

void SettingsDialog::initControls() {
    INITCOMMONCONTROLSEX classes{};
    classes.dwSize = sizeof classes;
    classes.dwICC = ICC_TAB_CLASSES | ICC_STANDARD_CLASSES;
    ::InitCommonControlsEx(&classes);
    RichTextView::registerClass();
}

bool SettingsDialog::onInitDialog() {
    tabs_ = item(IDC_SETTINGS_TABS);
    createBanner();

    const RECT area = pageArea();
    pages_.clear();
    const InterfaceInfo& ui = content_.interfaceInfo;
    if (ui.optionsPage != 0)
        addPage(optionsPage_, "Options", area);
    // A folder store's pictures are the user's to choose.
    if (content_.hasFolderSource)
        addPage(picturesPage_, "Pictures", area);
    // Transitions apply to still images only, and are kept with the options.
    if (ui.optionsPage != 0 && content_.content.hasImages != 0 && ui.transitionsPage != 0)
        addPage(transitionsPage_, "Transitions", area);
    if (ui.wallpaperPage != 0)
        addPage(wallpaperPage_, "Wallpaper", area);
    if (ui.readMePage != 0)
        addPage(readMePage_, "Read Me", area);
    addPage(aboutPage_, "About", area);
    showSelectedPage();

    std::string caption = std::string(content_.info.title) + " Screen Saver";
    ::SetWindowTextA(hwnd(), caption.c_str());
    return true;
}

void SettingsDialog::createBanner() {
    if (content_.bannerFlag == 0 || bannerPictureSize(store_) == 0)
        return;
    std::vector<uint8_t> picture;
    if (!readBannerPicture(store_, picture))
        return;
    HWND area = item(IDC_BANNER_AREA);
    if (area == nullptr)
        return;
    RECT r{};
    ::GetWindowRect(area, &r);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    if (!banner_.create(hwnd(), r, kBannerViewId))
        return;
    banner_.setFit(false); // stretched over the whole view
    banner_.load(picture.data(), picture.size());
}

RECT SettingsDialog::pageArea() const {
    RECT r{};
    if (tabs_ == nullptr)
        return r;
    // The display area depends on the tab row's height, which only exists
    // once there is a tab: measure with a temporary one.
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    char text[] = "!";
    tab.pszText = text;
    ::SendMessageA(tabs_, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&tab));
    ::GetWindowRect(tabs_, &r);
    ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
    ::SendMessageA(tabs_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
    ::SendMessageA(tabs_, TCM_DELETEITEM, 0, 0);
    return r;
}

void SettingsDialog::addPage(SettingsPage& page, const char* tabText, const RECT& area) {
    if (!page.createPage(hwnd()))
        return;
    // Above the tab control in the z-order, so the page is drawn over it.
    ::SetWindowPos(page.hwnd(), HWND_TOP, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, SWP_NOACTIVATE);
    TCITEMA tab{};
    tab.mask = TCIF_TEXT;
    std::string text = tabText;
    tab.pszText = text.data();
    ::SendMessageA(tabs_, TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&tab));
    pages_.push_back(&page);
}

void SettingsDialog::showSelectedPage() {
    const int selected = static_cast<int>(::SendMessageA(tabs_, TCM_GETCURSEL, 0, 0));
    for (size_t i = 0; i < pages_.size(); ++i)
        ::ShowWindow(pages_[i]->hwnd(), static_cast<int>(i) == selected ? SW_SHOW : SW_HIDE);
}

void SettingsDialog::onOK() {
    if (content_.interfaceInfo.optionsPage != 0)
        optionsPage_.apply();
    picturesPage_.apply();
    if (transitionsPage_.hwnd() != nullptr)
        transitionsPage_.save();
    endDialog(IDOK);
}

INT_PTR SettingsDialog::dialogProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MOUSEWHEEL) {
        // The thumbnails scroll with the wheel wherever it turns over the
        // dialog; the message then goes its usual way.
        HWND wallpaper = wallpaperPage_.hwnd();
        if (wallpaper && ::IsWindowVisible(wallpaper))
            wallpaperPage_.grid().wheel(GET_KEYSTATE_WPARAM(wp), GET_WHEEL_DELTA_WPARAM(wp));
    }
    if ((msg == WM_SYSCOLORCHANGE ||
         (msg == WM_SETTINGCHANGE && (wp == SPI_SETNONCLIENTMETRICS || wp == 0))) &&
        optionsPage_.grid().hwnd() != nullptr) {
        // Only top-level windows hear of a new system font or colours; the
        // grid makes its fonts from the menu font.
        optionsPage_.grid().systemChanged();
    }
    if (msg == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        if (header->idFrom == IDC_SETTINGS_TABS && header->code == TCN_SELCHANGE) {
            showSelectedPage();
            ::SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 0);
            return TRUE;
        }
    }
    return Dialog::dialogProc(msg, wp, lp);
}
