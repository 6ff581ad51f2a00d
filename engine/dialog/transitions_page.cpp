#include "engine/dialog/transitions_page.h"

#include "engine/dialog/resource.h"
#include "engine/records/catalogue_records.h"

#include <string>

namespace {
// The priority list, in the order of the stored values.
const char* const kPriorities[] = {"Low", "Normal", "High"};
} // namespace

TransitionsPage::TransitionsPage(SaverSettings& settings)
    : SettingsPage(IDD_PAGE_TRANSITIONS), settings_(settings) {}

bool TransitionsPage::onInitDialog() {
    if (effects_.attach(item(IDC_TRANSITION_EFFECTS))) {
        effects_.useTwoColumns();
        // Each item remembers its entry, so the sorted list leads back to it
        // even when two names differ only in case.
        for (int i = 0; i < kEffectCount; ++i) {
            const TransitionEffect& e = settings_.effects.entries[i];
            const std::string name = fieldText(e.name);
            if (!name.empty())
                effects_.addItem(name.c_str(), static_cast<uint32_t>(i), e.enabled != 0);
        }
    }
    HWND priority = item(IDC_TRANSITION_PRIORITY);
    ::SendMessageA(priority, CB_RESETCONTENT, 0, 0);
    for (const char* text : kPriorities)
        ::SendMessageA(priority, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // A stored value outside the list selects nothing.
    ::SendMessageA(priority, CB_SETCURSEL, settings_.images.transitionPriority, 0);
    return true;
}

bool TransitionsPage::onCommand(int id, int notifyCode, HWND control) {
    if (notifyCode == BN_CLICKED && (id == IDC_SELECT_ALL || id == IDC_SELECT_NONE)) {
        effects_.setAllChecked(id == IDC_SELECT_ALL);
        return true;
    }
    return SettingsPage::onCommand(id, notifyCode, control);
}

INT_PTR TransitionsPage::dialogProc(UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DRAWITEM && wp == IDC_TRANSITION_EFFECTS && effects_.hwnd()) {
        effects_.drawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lp));
        ::SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return SettingsPage::dialogProc(msg, wp, lp);
}

void TransitionsPage::save() {
    const int n = effects_.count();
    for (int i = 0; i < n; ++i) {
        const uint32_t entry = effects_.tag(i);
        if (entry < static_cast<uint32_t>(kEffectCount))
            settings_.effects.entries[entry].enabled = effects_.checked(i) ? 1 : 0;
    }
    // With nothing selected (a stored value outside the list) the value stays.
    const auto chosen =
        static_cast<int>(::SendMessageA(item(IDC_TRANSITION_PRIORITY), CB_GETCURSEL, 0, 0));
    if (chosen >= 0)
        settings_.images.transitionPriority = chosen;
}
