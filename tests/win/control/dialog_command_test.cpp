// The framework's dialogs: what a control's WM_COMMAND hands to onCommand.
#include "control/resource.h"
#include "framework/dialog.h"
#include "tests/win/control/control_util.h"

#include <gtest/gtest.h>

namespace {

// One of the program's page templates, recording what reaches onCommand.
class RecordingDialog : public Dialog {
public:
    RecordingDialog() : Dialog(IDD_ABOUT_GENERAL) {}
    int id = 0;
    int notifyCode = 0;
    HWND control = nullptr;

protected:
    bool onCommand(int commandId, int code, HWND from) override {
        id = commandId;
        notifyCode = code;
        control = from;
        return true;
    }
};

TEST(DialogCommand, NamesTheControlThatSentIt) {
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    RecordingDialog d;
    ASSERT_TRUE(d.createModeless(parent));
    HWND button = d.item(IDC_HOME_PAGE);
    ASSERT_NE(button, nullptr);
    // A notification of a control: the identifier and the code in wParam,
    // the control's window in lParam.
    ::SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDC_HOME_PAGE, BN_CLICKED),
                   reinterpret_cast<LPARAM>(button));
    EXPECT_EQ(d.id, IDC_HOME_PAGE);
    EXPECT_EQ(d.notifyCode, BN_CLICKED);
    EXPECT_EQ(d.control, button);
    // A menu command or accelerator has no control.
    ::SendMessageA(d.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_EQ(d.id, IDOK);
    EXPECT_EQ(d.control, nullptr);
    d.destroy();
    ::DestroyWindow(parent);
}

} // namespace
