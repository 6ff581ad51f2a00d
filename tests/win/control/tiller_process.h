#pragma once
// tiller.exe started as the user starts it, and the machine's web-link
// handler replaced for a test.
#include "common/hand_off.h"
#include "control/resource.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <string>

namespace controltest {

constexpr DWORD kWait = 20000; // a guard against hangs, not a speed target

// A running tiller.exe with its hidden window; Exit ends it.
struct Tiller {
    Tiller() {
        EXPECT_TRUE(process.start(harness::binDir() + "tiller.exe", ""));
        window = harness::waitForWindow(process.id(), nullptr, kHandOffWindowTitle, kWait);
        EXPECT_NE(window, nullptr);
    }
    ~Tiller() {
        if (window)
            ::PostMessageA(window, WM_COMMAND, ID_EXIT, 0);
        DWORD code = 1;
        EXPECT_TRUE(process.waitExit(kWait, code));
        EXPECT_EQ(code, 0u);
    }
    harness::Process process;
    HWND window = nullptr;
};

// The web-link handler of the machine, replaced for one test.
class HttpHandlerScope {
public:
    explicit HttpHandlerScope(const std::string& command) {
        if (::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE,
                              nullptr, &key_, nullptr) != ERROR_SUCCESS)
            return;
        char old[1024] = {};
        DWORD size = sizeof old - 1;
        had_ = ::RegQueryValueExA(key_, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old),
                                  &size) == ERROR_SUCCESS;
        old_ = old;
        set(command);
    }
    ~HttpHandlerScope() {
        if (!key_)
            return;
        if (had_)
            set(old_);
        else
            ::RegDeleteValueA(key_, nullptr);
        ::RegCloseKey(key_);
    }
    HttpHandlerScope(const HttpHandlerScope&) = delete;
    HttpHandlerScope& operator=(const HttpHandlerScope&) = delete;
    bool ok() const { return key_ != nullptr; }

private:
    static constexpr const char* kKey = "Software\\Classes\\http\\shell\\open\\command";
    void set(const std::string& command) {
        ::RegSetValueExA(key_, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                         static_cast<DWORD>(command.size() + 1));
    }
    HKEY key_ = nullptr;
    bool had_ = false;
    std::string old_;
};

} // namespace controltest
