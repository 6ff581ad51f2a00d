/*
 * Runs a dialog template with staticDialogProc as its procedure and binds the new window to its
 * Dialog object on the first message it gets; every message after that goes to the virtual
 * dialogProc. doModal and createModeless leave the object in a thread-local slot, and
 * staticDialogProc takes it from there. WM_NCDESTROY unbinds the object again.
 */
#include "framework/dialog.h"

namespace {
thread_local Dialog* dialogBeingCreated = nullptr;
}

INT_PTR Dialog::doModal(HWND parent) {
    modal_ = true;
    dialogBeingCreated = this;
    INT_PTR r = ::DialogBoxParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_),
                                  parent, staticDialogProc, reinterpret_cast<LPARAM>(this));
    // Cleared here as well because, when the template cannot be loaded, no message ever arrives to
    // clear it.
    dialogBeingCreated = nullptr;
    return r;
}

bool Dialog::createModeless(HWND parent) {
    modal_ = false;
    dialogBeingCreated = this;
    HWND h = ::CreateDialogParamA(::GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_),
                                  parent, staticDialogProc, reinterpret_cast<LPARAM>(this));
    dialogBeingCreated = nullptr;
    return h != nullptr;
}

void Dialog::endDialog(INT_PTR result) {
    // EndDialog only ends a modal loop, so a modeless dialog is destroyed instead.
    if (modal_)
        ::EndDialog(hwnd(), result);
    else
        destroy();
}

bool Dialog::onCommand(int id, int, HWND) {
    switch (id) {
    case IDOK:
        onOK();
        return true;
    case IDCANCEL:
        onCancel();
        return true;
    default:
        return false;
    }
}

INT_PTR Dialog::dialogProc(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_INITDIALOG:
        return onInitDialog() ? TRUE : FALSE;
    case WM_COMMAND:
        return onCommand(LOWORD(wp), HIWORD(wp), reinterpret_cast<HWND>(lp)) ? TRUE : FALSE;
    default:
        // FALSE passes the message on to the dialog manager's own handling.
        return FALSE;
    }
}

// Dialogs are routed through the dialog procedure, not through windowProc.
LRESULT Dialog::windowProc(UINT msg, WPARAM wp, LPARAM lp) { return defaultProc(msg, wp, lp); }

INT_PTR CALLBACK Dialog::staticDialogProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = dynamic_cast<Dialog*>(Window::fromHandle(hwnd));
    if (!self) {
        // WM_SETFONT comes before WM_INITDIALOG; bind on the first message.
        self = dialogBeingCreated;
        // A message for a handle that no object claims, outside any creation, is left unhandled.
        if (!self)
            return FALSE;
        dialogBeingCreated = nullptr;
        self->bind(hwnd);
    }
    INT_PTR result = self->dialogProc(msg, wp, lp);
    if (msg == WM_NCDESTROY)
        self->unbind();
    return result;
}
