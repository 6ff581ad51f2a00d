// Input that ends the show, and the password asked on close.
#include "engine/show/dpi_context_win.h"
#include "engine/show/password_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <thread>

using namespace showtest;

namespace {

constexpr POINT kStart{500, 400};

enum class Input { MoveX, MoveY, LeftClick, RightClick, MiddleClick, Key, SysKey, Deactivate };

// A started show window whose reference point is kStart.
struct InputShow {
    InputShow(int32_t sensitivity, int32_t clicks, HWND previewParent = nullptr)
        : window(settingsFor(sensitivity, clicks), ContentInfo{}) {
        ::SetCursorPos(kStart.x, kStart.y);
        EXPECT_TRUE(previewParent ? window.createPreview(previewParent)
                                  : window.createFullScreen());
        window.startShow();
    }
    ~InputShow() {
        takeClose(window.hwnd());
        window.destroy();
        pumpPending();
    }
    static SaverSettings settingsFor(int32_t sensitivity, int32_t clicks) {
        SaverSettings s = testSettings();
        s.mouse.sensitivity = sensitivity;
        s.mouse.buttonClicks = clicks;
        return s;
    }
    // Sends the input; true when it asked the window to close.
    bool send(Input input, int distance = 0) {
        HWND w = window.hwnd();
        switch (input) {
        case Input::MoveX:
        case Input::MoveY: {
            POINT to = window.referencePoint();
            (input == Input::MoveX ? to.x : to.y) += distance;
            ::SetCursorPos(to.x, to.y);
            ::SendMessageA(w, WM_MOUSEMOVE, 0, MAKELPARAM(to.x, to.y));
            break;
        }
        case Input::LeftClick:
            ::SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, 0);
            break;
        case Input::RightClick:
            ::SendMessageA(w, WM_RBUTTONDOWN, MK_RBUTTON, 0);
            break;
        case Input::MiddleClick:
            ::SendMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON, 0);
            break;
        case Input::Key:
            ::SendMessageA(w, WM_KEYDOWN, 'A', 0);
            break;
        case Input::SysKey:
            ::SendMessageA(w, WM_SYSKEYDOWN, VK_MENU, 0);
            break;
        case Input::Deactivate:
            ::SendMessageA(w, WM_ACTIVATEAPP, FALSE, 0);
            break;
        }
        return takeClose(w);
    }
    SlideShowWnd window;
};

struct InputCase {
    int32_t sensitivity; // 0 high, 1 normal, 2 low, 3 ignore
    int32_t clicks;      // 0 dismiss, 1 ignore
    Input input;
    int distance;
    bool closes;
};

// The last four: a sensitivity of no known choice keeps the initial rules
// (400 pixels, left clicks close whatever Button Clicks says).
const InputCase kInputCases[] = {
    {0, 0, Input::MoveX, 1, true},       {0, 0, Input::MoveY, 0, false},
    {1, 0, Input::MoveX, 201, true},     {1, 0, Input::MoveX, 200, false},
    {1, 0, Input::MoveY, -201, true},    {1, 1, Input::MoveY, 200, false},
    {2, 0, Input::MoveX, -401, true},    {2, 0, Input::MoveY, 400, false},
    {3, 0, Input::MoveX, 480, false},    {3, 1, Input::MoveY, -390, false},
    {1, 1, Input::LeftClick, 0, true},   {3, 0, Input::LeftClick, 0, true},
    {3, 1, Input::LeftClick, 0, false},  {3, 1, Input::RightClick, 0, true},
    {3, 1, Input::MiddleClick, 0, true}, {3, 1, Input::Key, 0, true},
    {3, 1, Input::SysKey, 0, true},      {3, 1, Input::Deactivate, 0, true},
    {4, 1, Input::MoveX, 401, true},     {4, 1, Input::MoveY, -400, false},
    {-1, 1, Input::LeftClick, 0, true},  {4, 0, Input::LeftClick, 0, true},
};

TEST(SaverInput, MouseSettingsGiveTheRules) {
    struct Case {
        int32_t sensitivity, clicks;
        uint32_t threshold;
        bool dismissOnMouse;
    };
    // The last three: unknown values (a damaged or foreign registry value)
    // keep the window's initial rules, never "ignore".
    const Case cases[] = {{0, 0, 0, true},   {0, 1, 0, true},           {1, 1, 200, true},
                          {2, 0, 400, true}, {3, 0, 0xFFFFFFFFu, true}, {3, 1, 0xFFFFFFFFu, false},
                          {4, 1, 400, true}, {-1, 1, 400, true},        {0x7FFFFFFF, 0, 400, true}};
    for (const Case& c : cases) {
        MouseRules rules = mouseRules(MouseSettings{c.sensitivity, c.clicks});
        EXPECT_EQ(rules.moveThreshold, c.threshold) << c.sensitivity << " " << c.clicks;
        EXPECT_EQ(rules.dismissOnMouse, c.dismissOnMouse) << c.sensitivity << " " << c.clicks;
    }
    // The show takes its rules from the settings when it starts.
    {
        InputShow show(3, 1);
        EXPECT_EQ(show.window.moveThreshold(), 0xFFFFFFFFu);
        EXPECT_FALSE(show.window.dismissOnMouse());
    }
    InputShow unknown(4, 1);
    EXPECT_EQ(unknown.window.moveThreshold(), 400u);
    EXPECT_TRUE(unknown.window.dismissOnMouse());
}

TEST(SaverInput, DismissalFollowsTheMouseSettings) {
    InputShow show(1, 0);
    // Moves are measured from the reference point, which the window took
    // from the cursor when it was created.
    for (const InputCase& c : kInputCases) {
        SCOPED_TRACE(testing::Message()
                     << "sensitivity " << c.sensitivity << " clicks " << c.clicks << " input "
                     << static_cast<int>(c.input) << " distance " << c.distance);
        show.window.setMouseRules(mouseRules(MouseSettings{c.sensitivity, c.clicks}));
        EXPECT_EQ(show.send(c.input, c.distance), c.closes);
    }
}

TEST(SaverInput, MovementIsMeasuredFromTheReferencePoint) {
    InputShow show(1, 0);
    EXPECT_FALSE(show.send(Input::MoveX, 150));
    EXPECT_FALSE(show.send(Input::MoveX, 200));
    // 150 pixels from the last message, but 250 from the reference point.
    EXPECT_TRUE(show.send(Input::MoveX, 250));
}

TEST(SaverInput, CursorHiddenOverTheShowAndKeysStillCloseAfterF9) {
    InputShow show(1, 0);
    HWND w = show.window.hwnd();
    EXPECT_EQ(::SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w),
                             MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
              TRUE);
    ::SendMessageA(w, WM_KEYDOWN, VK_F9, 0);
    EXPECT_TRUE(takeClose(w));
}

TEST(SaverInput, PreviewIgnoresAllInput) {
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                    nullptr, nullptr, nullptr);
    {
        InputShow show(0, 0, parent);
        EXPECT_TRUE(show.window.preview());
        for (Input input : {Input::MoveX, Input::LeftClick, Input::RightClick, Input::MiddleClick,
                            Input::Key, Input::SysKey, Input::Deactivate})
            EXPECT_FALSE(show.send(input, 300)) << static_cast<int>(input);
        RECT r{};
        ::GetClientRect(show.window.hwnd(), &r);
        EXPECT_EQ(r.right, 160);
        EXPECT_EQ(r.bottom, 120);
    }
    ::DestroyWindow(parent);
}

// The password verifier of these tests: answers from a script, and checks
// that input arriving while its dialog is open is ignored.
struct ScriptedVerifier {
    std::vector<bool> answers;
    int calls = 0;
    bool inputIgnoredWhileOpen = true;
    bool reentryRefused = true;
    bool operator()(HWND window) {
        inputIgnoredWhileOpen &= passwordDialogActive();
        ::SendMessageA(window, WM_KEYDOWN, 'A', 0);
        inputIgnoredWhileOpen &= !takeClose(window);
        reentryRefused &= !verifyPassword(window);
        return answers.at(static_cast<size_t>(calls++));
    }
};

// A monitor added or removed while the show runs: the show window covers the
// virtual screen as it is now and ends as input would; a preview goes on.
TEST(DisplayChange, EndsTheShowAndLeavesThePreview) {
    {
        InputShow show(1, 0);
        HWND w = show.window.hwnd();
        ::SetWindowPos(w, nullptr, 0, 0, 100, 100, SWP_NOZORDER | SWP_NOACTIVATE);
        ::SendMessageA(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
        RECT r{};
        ::GetWindowRect(w, &r);
        EXPECT_EQ(r.left, ::GetSystemMetrics(SM_XVIRTUALSCREEN));
        EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXVIRTUALSCREEN));
        EXPECT_EQ(r.bottom - r.top, ::GetSystemMetrics(SM_CYVIRTUALSCREEN));
        EXPECT_TRUE(takeClose(w));
    }
    Window parent;
    Window::CreateParams params;
    params.className = Window::registerClass();
    params.style = WS_POPUP | WS_VISIBLE;
    params.x = 0;
    params.y = 0;
    params.width = 200;
    params.height = 150;
    ASSERT_TRUE(parent.create(params));
    {
        InputShow preview(1, 0, parent.hwnd());
        ::SendMessageA(preview.window.hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
        EXPECT_FALSE(takeClose(preview.window.hwnd()));
    }
    parent.destroy();
}

class PasswordTest : public testing::Test {
protected:
    void TearDown() override { installPasswordVerifier(nullptr); }
};

TEST_F(PasswordTest, CloseWithinTheFirstSecondDoesNotAsk) {
    auto verifier = std::make_shared<ScriptedVerifier>();
    installPasswordVerifier([verifier](HWND w) { return (*verifier)(w); });
    InputShow show(1, 0);
    ::SendMessageA(show.window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(show.window.hwnd()));
    EXPECT_EQ(verifier->calls, 0);
}

TEST_F(PasswordTest, RejectedKeepsTheShowThenTheGapThenAcceptedCloses) {
    auto verifier = std::make_shared<ScriptedVerifier>();
    verifier->answers = {false, true};
    installPasswordVerifier([verifier](HWND w) { return (*verifier)(w); });
    InputShow show(1, 0);
    HWND w = show.window.hwnd();
    ::Sleep(1100); // past the first second of the show

    ::SetCursorPos(kStart.x + 30, kStart.y);
    ::SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(w)) << "a rejected password must keep the show";
    EXPECT_EQ(verifier->calls, 1);
    EXPECT_FALSE(passwordVerified());
    // The reference point moved to where the cursor was at the rejection.
    EXPECT_EQ(show.window.referencePoint().x, kStart.x + 30);

    // Input that follows the dialog at once does not reopen it.
    EXPECT_TRUE(show.send(Input::Key));
    ::SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(w));
    EXPECT_EQ(verifier->calls, 1);

    ::Sleep(250);
    ::SendMessageA(w, WM_CLOSE, 0, 0);
    EXPECT_EQ(verifier->calls, 2);
    EXPECT_TRUE(passwordVerified());
    EXPECT_FALSE(::IsWindow(w));
    EXPECT_TRUE(verifier->inputIgnoredWhileOpen);
    EXPECT_TRUE(verifier->reentryRefused);
}

TEST_F(PasswordTest, AfterAcceptanceInputNoLongerCloses) {
    auto verifier = std::make_shared<ScriptedVerifier>();
    verifier->answers = {true};
    installPasswordVerifier([verifier](HWND w) { return (*verifier)(w); });
    InputShow first(1, 0);
    ::Sleep(1100);
    ::SendMessageA(first.window.hwnd(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(passwordVerified());
    // Verified for the rest of the process: a further window is not closed by input,
    // and its close is not asked again.
    InputShow second(1, 0);
    ASSERT_TRUE(passwordVerified());
    EXPECT_FALSE(second.send(Input::Key));
    ::SendMessageA(second.window.hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(second.window.hwnd()));
    EXPECT_EQ(verifier->calls, 1);
}

// The show's windows are per-monitor aware where the system has that, and a
// worker thread that takes the show window's awareness measures them in their
// own pixels.
TEST(ShowDpi, ShowWindowsArePerMonitorAwareAndTheWorkerMeasuresAsTheyDo) {
    using Context = HANDLE;
    HMODULE user32 = ::GetModuleHandleA("user32.dll");
    const auto proc = [user32](const char* name) {
        return reinterpret_cast<void*>(::GetProcAddress(user32, name));
    };
    const auto windowContext =
        reinterpret_cast<Context(WINAPI*)(HWND)>(proc("GetWindowDpiAwarenessContext"));
    const auto threadContext =
        reinterpret_cast<Context(WINAPI*)()>(proc("GetThreadDpiAwarenessContext"));
    const auto setThreadContext =
        reinterpret_cast<Context(WINAPI*)(Context)>(proc("SetThreadDpiAwarenessContext"));
    const auto awareness =
        reinterpret_cast<int(WINAPI*)(Context)>(proc("GetAwarenessFromDpiAwarenessContext"));
    if (windowContext == nullptr || threadContext == nullptr || setThreadContext == nullptr ||
        awareness == nullptr)
        GTEST_SKIP() << "no per-monitor DPI awareness on this system";
    constexpr int kPerMonitorAware = 2;
    const Context before = threadContext();
    const Context systemAware = reinterpret_cast<Context>(static_cast<INT_PTR>(-2));
    // The program's thread is system aware, as the engine's manifest says.
    setThreadContext(systemAware);
    ASSERT_TRUE(usePerMonitorDpiOnThisThread());
    HWND window = ::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(awareness(windowContext(window)), kPerMonitorAware);
    int workerAwareness = -1, unmatchedAwareness = -1;
    std::thread([&] {
        // A thread of a system-aware program, as the worker's is.
        setThreadContext(systemAware);
        unmatchedAwareness = awareness(threadContext());
        matchThreadDpiToWindow(window);
        workerAwareness = awareness(threadContext());
    }).join();
    EXPECT_NE(unmatchedAwareness, kPerMonitorAware);
    EXPECT_EQ(workerAwareness, kPerMonitorAware);
    ::DestroyWindow(window);
    setThreadContext(before);
}

} // namespace
