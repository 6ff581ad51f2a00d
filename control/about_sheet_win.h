#pragma once
// The About sheet: a modal property sheet with the General page (product,
// version, legal texts, a link to the maker's home page) and the System Info
// page (facts about the machine, copied to the clipboard on request).
#include "control/property_page_win.h"
#include "control/resource.h"
#include "control/system_info.h"

#include <windows.h>

#include <string>
#include <vector>

// The address behind the General page's link.
constexpr const char* kHomePageUrl = "https://www.example.com/halcyon/";
constexpr const char* kAboutSheetTitle = "About Rerori Rudar Azorire";

class CAboutGeneralPage : public PropertyPage {
public:
    CAboutGeneralPage() : PropertyPage(IDD_ABOUT_GENERAL) {}
    ~CAboutGeneralPage() override;

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;
    INT_PTR dialogProc(UINT msg, WPARAM wp, LPARAM lp) override;

private:
    HFONT linkFont_ = nullptr;
};

class CAboutSystemInfoPage : public PropertyPage {
public:
    CAboutSystemInfoPage() : PropertyPage(IDD_ABOUT_SYSTEM_INFO) {}

    const std::vector<SystemInfoRow>& rows() const { return rows_; }

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    void copyToClipboard();

    std::vector<SystemInfoRow> rows_;
};

// Runs the sheet modally, owned by `owner`.
void runAboutSheet(HWND owner);
