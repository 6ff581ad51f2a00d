#include "engine/dialog/settings_page.h"

bool SettingsPage::createPage(HWND frame) {
    if (!createModeless(frame))
        return false;
    ::SetWindowLongPtrA(hwnd(), GWLP_ID, templateId());
    // Tab and the dialog keys reach the page's controls through the frame.
    LONG_PTR ex = ::GetWindowLongPtrA(hwnd(), GWL_EXSTYLE);
    ::SetWindowLongPtrA(hwnd(), GWL_EXSTYLE, ex | WS_EX_CONTROLPARENT);
    return true;
}
