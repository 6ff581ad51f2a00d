#pragma once
// Application: the program's single application object. The program defines
// one global object of a class derived from Application; the framework's
// WinMain finds it through instance(), calls initInstance(), runs the message
// loop while a main window exists, and ends with exitInstance().
//
// It also holds the per-user profile: after setRegistryKey("Company") and
// setProfileName("Title"), profile() reads and writes
// HKEY_CURRENT_USER\Software\Company\Title\<section>.
#include "framework/registry_profile.h"

#include <windows.h>

#include <string>

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* instance() { return instance_; }

    // Start-up: true runs the message loop, false ends the program at once.
    virtual bool initInstance() = 0;
    // Shut-down; the result is the process exit code.
    virtual int exitInstance() { return 0; }

    // Runs the message loop until WM_QUIT; returns its exit code. Messages
    // for a modeless dialog in the main window are given to IsDialogMessage.
    int run();

    HINSTANCE instanceHandle() const { return instanceHandle_; }
    // The argument text after the program name.
    const std::string& commandLine() const { return commandLine_; }

    // The window whose destruction ends the message loop.
    HWND mainWindow() const { return mainWindow_; }
    void setMainWindow(HWND hwnd) { mainWindow_ = hwnd; }

    void setRegistryKey(const std::string& company) { profile_.setLocation(company, profileName_); profileCompany_ = company; }
    void setProfileName(const std::string& name) { profileName_ = name; profile_.setLocation(profileCompany_, name); }
    RegistryProfile& profile() { return profile_; }

    // Called by WinMain.
    int main(HINSTANCE instance, const char* commandLine);

private:
    static Application* instance_;
    HINSTANCE instanceHandle_ = nullptr;
    std::string commandLine_;
    HWND mainWindow_ = nullptr;
    std::string profileCompany_;
    std::string profileName_;
    RegistryProfile profile_;
};
