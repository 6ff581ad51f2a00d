#pragma once
// Dialog: a window made from a dialog template in the program's resources,
// modal (doModal) or modeless (createModeless, e.g. a property page inside a
// tab control). Its messages reach dialogProc; the common ones are split out
// into onInitDialog, onCommand, onOK and onCancel.
#include "framework/window.h"

class Dialog : public Window {
public:
    explicit Dialog(int templateId) : templateId_(templateId) {}

    // Runs the dialog modally; returns the value given to endDialog (IDOK,
    // IDCANCEL, ...) or -1 when the template cannot be loaded.
    INT_PTR doModal(HWND parent);
    // Creates the dialog as a modeless window (for example a child page).
    bool createModeless(HWND parent);

    HWND item(int id) const { return ::GetDlgItem(hwnd(), id); }
    int templateId() const { return templateId_; }
    bool isModal() const { return modal_; }

protected:
    // Return false when the focus was set by the handler.
    virtual bool onInitDialog() { return true; }
    // A WM_COMMAND from a control or menu; return true when handled.
    virtual bool onCommand(int id, int notifyCode, HWND control);
    virtual void onOK() { endDialog(IDOK); }
    virtual void onCancel() { endDialog(IDCANCEL); }

    // Returns true (and sets the message result) for handled messages.
    virtual INT_PTR dialogProc(UINT msg, WPARAM wp, LPARAM lp);
    void endDialog(INT_PTR result);

private:
    static INT_PTR CALLBACK staticDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT windowProc(UINT msg, WPARAM wp, LPARAM lp) final;

    int templateId_;
    bool modal_ = false;
};
