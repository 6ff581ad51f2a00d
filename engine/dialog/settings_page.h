#pragma once
// SettingsPage: one page of the settings dialog, a child dialog made from its
// own template and laid over the tab control's display area. A page only ends
// with its frame: Enter and Escape inside it belong to the frame's OK and
// Cancel, so the page itself ignores them.
#include "framework/dialog.h"

class SettingsPage : public Dialog {
public:
    explicit SettingsPage(int templateId) : Dialog(templateId) {}

    // Creates the hidden page as a child of the frame; its child ID becomes
    // its template number so the frame (and tests) can tell the pages apart.
    bool createPage(HWND frame);

protected:
    void onOK() override {}
    void onCancel() override {}
};
