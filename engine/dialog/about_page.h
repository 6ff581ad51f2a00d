#pragma once
// The About page of the settings dialog: the screen saver's About title and
// notice lines, its publisher and certificate text, a fixed legal notice and,
// when the content names one, a button that opens the publisher's web site.
// The page only shows what the engine loaded from the content store.
#include "engine/dialog/settings_page.h"
#include "engine/store/catalogue.h"

class AboutPage : public SettingsPage {
public:
    explicit AboutPage(const LoadedContent& content);

    // The notice shown under the publisher's certificate.
    static const char* const kLegalNotice;

protected:
    bool onInitDialog() override;
    bool onCommand(int id, int notifyCode, HWND control) override;

private:
    const LoadedContent& content_;
};
