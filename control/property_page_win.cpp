/*
 * Connects a property sheet's page windows to PropertyPage objects. The page description carries
 * the object's pointer, which the page procedure binds to the window on WM_INITDIALOG and unbinds
 * on WM_NCDESTROY.
 */
#include "control/property_page_win.h"

PROPSHEETPAGEA PropertyPage::sheetPage() {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.hInstance = ::GetModuleHandleA(nullptr);
    page.pszTemplate = MAKEINTRESOURCEA(templateId());
    page.pfnDlgProc = staticPageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
    return page;
}

INT_PTR CALLBACK PropertyPage::staticPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = dynamic_cast<PropertyPage*>(Window::fromHandle(hwnd));
    if (!self && msg == WM_INITDIALOG) {
        // The sheet passes the page description, which carries the object.
        self = reinterpret_cast<PropertyPage*>(reinterpret_cast<PROPSHEETPAGEA*>(lp)->lParam);
        self->bind(hwnd);
    }
    if (!self)
        return FALSE;
    const INT_PTR result = self->dialogProc(msg, wp, lp);
    // Unbinding only after dialogProc lets the page handle its last message while still bound.
    if (msg == WM_NCDESTROY)
        self->unbind();
    return result;
}
