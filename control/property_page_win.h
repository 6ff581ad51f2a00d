#pragma once
// PropertyPage: a dialog from a template shown as one page of a property
// sheet. The sheet creates the page's window; the page object receives its
// messages through dialogProc like any Dialog.
#include "framework/dialog.h"

#include <commctrl.h>
#include <prsht.h>

class PropertyPage : public Dialog {
public:
    explicit PropertyPage(int templateId) : Dialog(templateId) {}

    // The page's description for PropertySheet; the object must outlive the sheet.
    PROPSHEETPAGEA sheetPage();

private:
    static INT_PTR CALLBACK staticPageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
};
