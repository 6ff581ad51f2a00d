#pragma once
// The Transitions page of the settings dialog: which transition effects the
// show may use between still images, and the transition priority. The effect
// names are listed sorted, in two columns, each with a check box for its
// enabled mark; entries without a name are not effects and are left alone.
// Nothing reaches the settings before save(), which the frame calls on OK.
#include "engine/dialog/check_list_box.h"
#include "engine/dialog/settings_page.h"
#include "engine/records/saver_settings.h"

class TransitionsPage : public SettingsPage {
public:
    explicit TransitionsPage(SaverSettings& settings);

    // The checked effects become the enabled ones and the chosen priority
    // the transition priority.
    void save();

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;
    INT_PTR dialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    SaverSettings& settings_;
    CheckListBox effects_;
};
