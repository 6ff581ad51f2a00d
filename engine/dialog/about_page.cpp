/*
 * Fills the settings dialog's About page from the loaded content: the interface's title and
 * notice, the publisher and certificate fields, and a fixed legal text. When its button is
 * clicked, it opens the content's web address. Every other command goes on to the settings page
 * base.
 */
#include "engine/dialog/about_page.h"

#include "engine/dialog/resource.h"
#include "engine/media/open_url_win.h"

#include <string>

const char* const AboutPage::kLegalNotice =
    "This screen saver and the pictures, videos, animations, music and texts it shows "
    "belong to their publisher and are protected by copyright law and international "
    "treaties. You may use it for your own viewing; copying, changing, selling or "
    "passing on any part of it without the publisher's permission is not allowed.";

AboutPage::AboutPage(const LoadedContent& content)
    : SettingsPage(IDD_PAGE_ABOUT), content_(content) {}

bool AboutPage::onInitDialog() {
    const InterfaceInfo& ui = content_.interfaceInfo;
    ::SetDlgItemTextA(hwnd(), IDC_ABOUT_TITLE, fieldText(ui.aboutTitle).c_str());
    ::SetDlgItemTextA(hwnd(), IDC_ABOUT_NOTICE, fieldText(ui.aboutNotice).c_str());
    ::SetDlgItemTextA(hwnd(), IDC_ABOUT_PUBLISHER, fieldText(content_.info.publisher).c_str());
    ::SetDlgItemTextA(hwnd(), IDC_ABOUT_CERTIFICATE, fieldText(content_.info.certificate).c_str());
    ::ShowWindow(item(IDC_ABOUT_WEB_SITE), ui.webSiteButton != 0 ? SW_SHOW : SW_HIDE);
    ::SetDlgItemTextA(hwnd(), IDC_ABOUT_LEGAL, kLegalNotice);
    return true;
}

bool AboutPage::onCommand(int id, int notifyCode, HWND control) {
    // Only a click on the web-site button is handled here; its other notifications, and all other
    // controls, go to the base page.
    if (id == IDC_ABOUT_WEB_SITE && notifyCode == BN_CLICKED) {
        // The dialog runs on the user's own desktop: the link is opened here,
        // and only when it is a web or mail address.
        openUrlDirect(fieldText(content_.interfaceInfo.webSiteAddress), SW_SHOWNORMAL);
        return true;
    }
    return SettingsPage::onCommand(id, notifyCode, control);
}
