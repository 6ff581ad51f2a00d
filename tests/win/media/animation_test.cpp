// The animation control and the show window's animation paths, driven in
// this process. The animation player itself does not exist here, so a small
// automation object of the test stands in for it: it answers the player's
// dispatch members, records every call and says it plays for as long as the
// test wants. It is registered for this process only, and only by the tests
// that want a player.
#include "engine/app/notice_wnd_win.h"
#include "engine/app/saver_app_win.h"
#include "engine/media/animation_control_win.h"
#include "engine/media/flash_wnd_win.h"
#include "engine/show/show_messages.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <ole2.h>

#include <string>
#include <vector>

using namespace harness;

namespace {

constexpr DWORD kGuard = 20000; // against hangs only

struct Call {
    LONG id;
    WORD flags;
    std::string argument; // "" for none, "true"/"false", a number or the text

    bool operator==(const Call&) const = default;
};

std::string narrow(BSTR text) {
    std::string out;
    for (UINT i = 0; text != nullptr && i < ::SysStringLen(text); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// The stand-in player. Only IDispatch: it has no window of its own, so the
// input rules act on the control's window itself.
class FakePlayer final : public IDispatch {
public:
    static std::vector<Call> calls;
    static bool playing;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IDispatch) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO*, UINT*) override {
        Call call{id, flags, ""};
        if (params != nullptr && params->cArgs == 1) {
            const VARIANT& v = params->rgvarg[0];
            if (v.vt == VT_BOOL)
                call.argument = v.boolVal != VARIANT_FALSE ? "true" : "false";
            else if (v.vt == VT_I4)
                call.argument = std::to_string(v.lVal);
            else if (v.vt == VT_BSTR)
                call.argument = narrow(v.bstrVal);
        }
        calls.push_back(call);
        if (id == kDispIsPlaying && result != nullptr) {
            result->vt = VT_BOOL;
            result->boolVal = playing ? VARIANT_TRUE : VARIANT_FALSE;
        }
        return S_OK;
    }

private:
    ULONG refs_ = 1;
};

class FakeFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (outer != nullptr)
            return CLASS_E_NOAGGREGATION;
        auto* player = new FakePlayer;
        const HRESULT hr = player->QueryInterface(iid, out);
        player->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};
#pragma GCC diagnostic pop

std::vector<Call> FakePlayer::calls;
bool FakePlayer::playing = false;
FakeFactory factory;

// The stand-in player, registered for this process while it lives.
class RegisteredPlayer {
public:
    RegisteredPlayer() {
        FakePlayer::calls.clear();
        FakePlayer::playing = false;
        ok_ = SUCCEEDED(::CoRegisterClassObject(
            kAnimationPlayerClsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }
    ~RegisteredPlayer() {
        if (ok_)
            ::CoRevokeClassObject(cookie_);
    }
    bool ok() const { return ok_; }

private:
    DWORD cookie_ = 0;
    bool ok_ = false;
};

std::vector<Call> callsOf(LONG id) {
    std::vector<Call> out;
    for (const Call& c : FakePlayer::calls)
        if (c.id == id)
            out.push_back(c);
    return out;
}

class Animation : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::CoInitialize(nullptr); }
    static void TearDownTestSuite() { ::CoUninitialize(); }
};

// Without the player nothing can be created: the notice decision says so,
// no control is recorded for the worker (which then passes animations over)
// and no animation event exists.
TEST_F(Animation, WithoutThePlayerNothingIsCreatedAndTheNoticeIsDue) {
    EXPECT_FALSE(CFlashWnd::playerAvailable());
    EXPECT_FALSE(playerAvailable(PlayerKind::Animation, nullptr));

    PreviewParent parent;
    SaverSettings settings{};
    ContentInfo content{};
    content.hasAnimations = 1;
    SlideShowWnd show(settings, content);
    ASSERT_TRUE(show.createPreview(parent.hwnd()));
    show.startShow();
    EXPECT_FALSE(show.animationView());
    EXPECT_EQ(::GetDlgItem(show.hwnd(), kAnimationViewId), nullptr);
    EXPECT_FALSE(animationControlExists());
    EXPECT_EQ(show.animationEvent(), nullptr);
    // A play request only lets its path go.
    char* path = newTextBlock("C:\\movie.swf");
    ::SendMessageA(show.hwnd(), WM_PLAY_ANIMATION, 1, reinterpret_cast<LPARAM>(path));
    EXPECT_FALSE(show.animationView());

    RegisteredPlayer player;
    ASSERT_TRUE(player.ok());
    EXPECT_TRUE(playerAvailable(PlayerKind::Animation, nullptr));
}

// A play request as the show window carries it out: the calls in their
// order, the Scale from preview, size setting and opening size, the Loop
// from the request except for the opening item.
TEST_F(Animation, PlayRequestSetsScaleAndLoop) {
    struct Row {
        bool preview;
        int32_t sizeSetting;
        bool opening;
        int32_t openingSize;
        WPARAM loop;
        const char* scale; // null: Scale is not set
        const char* loopSet;
    };
    const Row rows[] = {
        {false, 0, false, 0, 1, "NoScale", "true"},
        {false, 1, false, 0, 0, "ShowAll", "false"},
        {false, 7, false, 0, 1, nullptr, "true"},
        {true, 0, false, 0, 1, "ShowAll", "true"},
        {true, 5, false, 0, 0, "ShowAll", "false"},
        // The opening item: its own size code, never looped.
        {false, 0, true, 1, 1, "ShowAll", "false"},
        {false, 1, true, 0, 0, "NoScale", "false"},
        {false, 1, true, 9, 0, nullptr, "false"},
        {true, 0, true, 0, 0, "ShowAll", "false"},
    };
    RegisteredPlayer player;
    ASSERT_TRUE(player.ok());
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message()
                     << "preview " << row.preview << " size " << row.sizeSetting << " opening "
                     << row.opening << " " << row.openingSize << " loop " << row.loop);
        FakePlayer::calls.clear();
        FakePlayer::playing = true;
        PreviewParent parent;
        SaverSettings settings{};
        settings.animations.size = row.sizeSetting;
        ContentInfo content{};
        content.hasAnimations = 1;
        SlideShowWnd show(settings, content);
        ASSERT_TRUE(row.preview ? show.createPreview(parent.hwnd()) : show.createFullScreen());
        show.startShow();
        ASSERT_TRUE(show.animationView());
        EXPECT_EQ(::GetDlgItem(show.hwnd(), kAnimationViewId), show.animationView().hwnd());
        EXPECT_NE(show.animationEvent(), nullptr);
        EXPECT_TRUE(animationControlExists());
        EXPECT_FALSE(::IsWindowVisible(show.animationView().hwnd()));
        ASSERT_EQ(FakePlayer::calls.size(), 1u);
        EXPECT_EQ(FakePlayer::calls[0], (Call{kDispBackgroundColor, DISPATCH_PROPERTYPUT, "0"}));
        FakePlayer::calls.clear();

        if (row.opening)
            handOverOpeningAnimation(row.openingSize);
        char* path = newTextBlock("C:\\show\\movie.swf");
        ::SendMessageA(show.hwnd(), WM_PLAY_ANIMATION, row.loop, reinterpret_cast<LPARAM>(path));

        std::vector<Call> want = {
            {kDispRewind, DISPATCH_METHOD, ""},
            {kDispMovie, DISPATCH_PROPERTYPUT, "C:\\show\\movie.swf"},
            {kDispMenu, DISPATCH_PROPERTYPUT, "false"},
        };
        if (row.scale != nullptr)
            want.push_back({kDispScale, DISPATCH_PROPERTYPUT, row.scale});
        want.push_back({kDispLoop, DISPATCH_PROPERTYPUT, row.loopSet});
        want.push_back({kDispQuality2, DISPATCH_PROPERTYPUT, "High"});
        want.push_back({kDispPlay, DISPATCH_METHOD, ""});
        std::vector<Call> seen;
        for (const Call& c : FakePlayer::calls)
            if (c.id != kDispIsPlaying && c.id != kDispStop)
                seen.push_back(c);
        EXPECT_EQ(seen, want);
        EXPECT_TRUE(::IsWindowVisible(show.animationView().hwnd()));
        int32_t unused = 0;
        EXPECT_FALSE(takeOpeningAnimation(unused)); // the request took it
    }
    EXPECT_FALSE(animationControlExists()); // cleared with the window
}

// The worker's view of the end of a movie: playing while the player says
// so, not playing soon after it stops saying so; another view stops it.
TEST_F(Animation, IsPlayingPollingEndsTheMovie) {
    RegisteredPlayer player;
    ASSERT_TRUE(player.ok());
    PreviewParent parent;
    SaverSettings settings{};
    ContentInfo content{};
    content.hasAnimations = 1;
    content.hasImages = 1;
    SlideShowWnd show(settings, content);
    ASSERT_TRUE(show.createPreview(parent.hwnd()));
    show.startShow();
    ASSERT_TRUE(animationControlExists());
    EXPECT_FALSE(isAnimationPlaying());

    FakePlayer::playing = true;
    char* path = newTextBlock("C:\\movie.swf");
    ::SendMessageA(show.hwnd(), WM_PLAY_ANIMATION, 0, reinterpret_cast<LPARAM>(path));
    EXPECT_TRUE(isAnimationPlaying());
    pumpPending();
    EXPECT_TRUE(isAnimationPlaying());

    FakePlayer::playing = false;
    const size_t asked = callsOf(kDispIsPlaying).size();
    EXPECT_TRUE(pumpUntil([] { return !isAnimationPlaying(); }, kGuard));
    EXPECT_GT(callsOf(kDispIsPlaying).size(), asked);
    // Once it has ended nobody asks any more.
    const size_t after = callsOf(kDispIsPlaying).size();
    pumpPending();
    EXPECT_EQ(callsOf(kDispIsPlaying).size(), after);

    // Bringing the image view forward stops and hides the movie.
    FakePlayer::playing = true;
    path = newTextBlock("C:\\movie.swf");
    ::SendMessageA(show.hwnd(), WM_PLAY_ANIMATION, 1, reinterpret_cast<LPARAM>(path));
    EXPECT_TRUE(isAnimationPlaying());
    FakePlayer::calls.clear();
    FakePlayer::playing = false;
    ::SendMessageA(show.hwnd(), WM_SHOW_IMAGE_VIEW, 0, 0);
    EXPECT_EQ(callsOf(kDispStop).size(), 1u);
    EXPECT_FALSE(::IsWindowVisible(show.animationView().hwnd()));
    EXPECT_FALSE(isAnimationPlaying());
}

// Input over the movie: what reaches the show window (its parent) for each
// message and pair of input flags.
TEST_F(Animation, InputIsForwardedOrKeptByTheInputFlags) {
    struct Row {
        bool clicks, moves;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        bool posted; // something reached the parent
        UINT postedMsg;
        WPARAM postedWp;
        MovieInput action;
    };
    const LPARAM at = MAKELPARAM(40, 30);
    const LPARAM keyData = 0x00230001;
    const Row rows[] = {
        // Nothing interactive: all input goes up.
        {false, false, WM_MOUSEMOVE, MK_LBUTTON, at, true, WM_MOUSEMOVE, 0,
         MovieInput::MoveToParent},
        {false, false, WM_LBUTTONDOWN, MK_LBUTTON, at, true, WM_LBUTTONDOWN, MK_LBUTTON,
         MovieInput::ToParent},
        {false, false, WM_RBUTTONDOWN, MK_RBUTTON, at, true, WM_RBUTTONDOWN, MK_RBUTTON,
         MovieInput::ToParent},
        {false, false, WM_MBUTTONDOWN, MK_MBUTTON, at, true, WM_MBUTTONDOWN, MK_MBUTTON,
         MovieInput::ToParent},
        {false, false, WM_KEYDOWN, VK_F9, keyData, true, WM_KEYDOWN, VK_F9,
         MovieInput::KeyToParent},
        {false, false, WM_SYSKEYDOWN, VK_MENU, keyData, true, WM_KEYDOWN, VK_MENU,
         MovieInput::KeyToParent},
        {false, false, WM_SYSCOMMAND, SC_CLOSE, 0, true, WM_SYSCOMMAND, SC_CLOSE,
         MovieInput::CommandToParent},
        {false, false, WM_LBUTTONUP, 0, at, false, 0, 0, MovieInput::Default},
        // Moves interactive only: the movie gets moves, clicks still go up.
        {false, true, WM_MOUSEMOVE, 0, at, false, 0, 0, MovieInput::RevealCursor},
        {false, true, WM_LBUTTONDOWN, MK_LBUTTON, at, true, WM_LBUTTONDOWN, MK_LBUTTON,
         MovieInput::ToParent},
        {false, true, WM_RBUTTONDOWN, MK_RBUTTON, at, true, WM_RBUTTONDOWN, MK_RBUTTON,
         MovieInput::ToParent},
        // Both: the movie gets the mouse, the right button does nothing.
        {true, true, WM_MOUSEMOVE, 0, at, false, 0, 0, MovieInput::RevealCursor},
        {true, true, WM_LBUTTONDOWN, MK_LBUTTON, at, false, 0, 0, MovieInput::Default},
        {true, true, WM_MBUTTONDOWN, MK_MBUTTON, at, false, 0, 0, MovieInput::Default},
        {true, true, WM_RBUTTONDOWN, MK_RBUTTON, at, false, 0, 0, MovieInput::Swallow},
        // Keys and system commands go up whatever the flags.
        {true, true, WM_KEYDOWN, VK_F9, keyData, true, WM_KEYDOWN, VK_F9, MovieInput::KeyToParent},
        {true, true, WM_SYSKEYDOWN, VK_F10, keyData, true, WM_KEYDOWN, VK_F10,
         MovieInput::KeyToParent},
        {true, true, WM_SYSCOMMAND, SC_SCREENSAVE, 0, true, WM_SYSCOMMAND, SC_SCREENSAVE,
         MovieInput::CommandToParent},
    };
    RegisteredPlayer player;
    ASSERT_TRUE(player.ok());
    PreviewParent parent;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "clicks " << row.clicks << " moves " << row.moves
                                        << " message " << row.msg);
        CFlashWnd movie;
        RECT client{};
        ::GetClientRect(parent.hwnd(), &client);
        ASSERT_TRUE(movie.create(parent.hwnd(), client, kAnimationViewId, row.clicks, row.moves));
        EXPECT_EQ(movie.clicksInteractive(), row.clicks);
        EXPECT_EQ(movie.movesInteractive(), row.moves);
        EXPECT_EQ(movieInputAction(row.msg, row.clicks, row.moves), row.action);
        // Paints first: they stay queued until handled.
        pumpPending();
        MSG drop;
        while (::PeekMessageA(&drop, parent.hwnd(), 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        }

        ::SendMessageA(movie.hwnd(), row.msg, row.wp, row.lp);
        MSG got{};
        const bool posted =
            ::PeekMessageA(&got, parent.hwnd(), 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE) != 0;
        EXPECT_EQ(posted, row.posted);
        if (posted && row.posted) {
            EXPECT_EQ(got.message, row.postedMsg);
            EXPECT_EQ(got.wParam, row.postedWp);
            EXPECT_EQ(got.lParam, row.lp);
        }
        movie.close();
    }
}

// Moving over an interactive movie brings the cursor back only after a
// move of more than 100 pixels along one axis from the first point, once.
TEST_F(Animation, CursorIsRevealedOnceAfterALongMove) {
    struct Step {
        int32_t x, y;
        bool show;
    };
    struct Row {
        const char* name;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"exactly 100 is not enough", {{10, 10, false}, {110, 110, false}, {10, 110, false}}},
        {"101 along x", {{10, 10, false}, {111, 10, true}, {500, 500, false}}},
        {"101 along y, backwards", {{200, 200, false}, {200, 99, true}}},
        {"start is the first point", {{0, 0, false}, {90, 0, false}, {150, 0, true}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CursorReveal reveal;
        for (const Step& step : row.steps)
            EXPECT_EQ(reveal.moved(step.x, step.y), step.show) << step.x << "," << step.y;
    }
}

// The show worker's view of a movie: it counts as playing from the moment the
// worker posts it, also while the window is still busy before taking it; the
// show goes on once the player says it no longer plays.
TEST_F(Animation, TheWorkerHoldsTheShowWhileTheMoviePlaysAndMovesOnAtItsEnd) {
    RegisteredPlayer player;
    ASSERT_TRUE(player.ok());
    showtest::PackedShow store("Kestrel Animation Tests", "Animation Worker");
    ASSERT_TRUE(
        writeFile(store.dir.path() + "p.bmp", showtest::solidImage(32, 24, 0x505050)->encodeBmp()));
    ASSERT_TRUE(writeFile(store.dir.path() + "movie.swf", std::vector<uint8_t>(64, 0x5A)));
    ASSERT_TRUE(store.pack(
        "{\"title\": \"" + store.title + "\", \"publisher\": \"" + store.publisher +
        "\", \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, \"captions\": "
        "{\"location\": 0}}, \"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": "
        "[{\"image\": \"p.bmp\"}, {\"animation\": \"movie.swf\"}]}"));
    SaverApp app;
    ASSERT_TRUE(app.openContentFor(store.engine(), true));
    const LoadedContent& content = app.content();
    PreviewParent parent;
    SlideShowWnd show(content.settings, content.content);
    ASSERT_TRUE(show.createPreview(parent.hwnd()));
    // The movie first.
    auto worker = std::make_unique<ShowWorker>(app.contentStore(), content.settings,
                                               content.content, store.dir.path(), 1);
    show.setWorkers(std::make_unique<WorkerThreads>(std::move(worker), nullptr, true));
    FakePlayer::playing = true;
    show.startShow();

    size_t movies = 0, pictures = 0;
    const auto pump = [&](DWORD ms) {
        const DWORD start = ::GetTickCount();
        while (::GetTickCount() - start < ms) {
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.hwnd == show.hwnd() && msg.message == WM_PLAY_ANIMATION) {
                    ++movies;
                    // The window is busy before it takes the request.
                    ::Sleep(300);
                }
                if (msg.hwnd == show.hwnd() && msg.message == WM_SHOW_IMAGE)
                    ++pictures;
                ::DispatchMessageA(&msg);
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        }
    };
    pump(1500);
    EXPECT_EQ(movies, 1u);
    EXPECT_EQ(pictures, 0u); // the movie still plays
    EXPECT_TRUE(::IsWindowVisible(show.animationView().hwnd()));

    FakePlayer::playing = false;
    const DWORD start = ::GetTickCount();
    while (pictures == 0 && ::GetTickCount() - start < kGuard)
        pump(50);
    EXPECT_GE(pictures, 1u);
    show.destroy();
    pumpPending();
}

} // namespace
