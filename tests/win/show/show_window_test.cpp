// The slide-show window putting still images on screen: transitions, the
// picture composed in the image view, captions, and the picture view.
#include "engine/show/image_compose.h"
#include "engine/show/picture_view_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "tests/native/show/test_random.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace showtest;

namespace {

// Values are 0x00RRGGBB, as Pixels holds them.
constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// A full-screen show of still images, started.
struct Show {
    explicit Show(const SaverSettings& settings = testSettings())
        : window(settings, imageContent()) {
        EXPECT_TRUE(window.createFullScreen());
        window.startShow();
        // Handles what creation and starting posted before the test sends anything.
        pumpPending();
    }
    ~Show() {
        window.destroy();
        // Destruction messages are handled here so that they do not reach the next Show.
        pumpPending();
    }
    RECT screen() const {
        RECT r{};
        ::GetWindowRect(window.hwnd(), &r);
        return r;
    }
    bool effectDone() const {
        // A zero timeout only polls the event; it never blocks.
        return ::WaitForSingleObject(window.effectEvent(), 0) == WAIT_OBJECT_0;
    }
    // Sends the request and waits for "EffectDoneEvent".
    void showAndWait(std::unique_ptr<ShowImageRequest> request) {
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        // ASSERT_TRUE inside this helper returns from showAndWait only; the calling test runs on.
        ASSERT_TRUE(pumpUntil([this] { return effectDone(); })) << "no EffectDoneEvent";
        pumpPending();
    }
    Pixels composed() { return readBitmap(window.imageView().composeBuffer()); }
    // composeBuffer holds the picture the view builds, displayBuffer the one it draws; tests
    // compare the two to check that a transition has finished.
    Pixels displayed() { return readBitmap(window.imageView().displayBuffer()); }
    SlideShowWnd window;
};

// The bounding box of the pixels that match.
RECT boxOf(const Pixels& p, const std::function<bool(uint32_t)>& match) {
    // Starts inverted, so with no match left stays at or above right; tests use left < right to
    // mean something was found.
    RECT box{p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            if (match(p.at(x, y))) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

uint32_t quadrants(uint32_t x, uint32_t y) {
    static const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
    // 64 x 64 in four 32-pixel quarters: (10, 10) is red, (40, 10) green, (10, 40) blue, (40, 40)
    // white.
    return colours[(x >= 32 ? 1 : 0) + (y >= 32 ? 2 : 0)];
}

TEST(SlideShowWindow, CreatedFullScreenWithTheShowStylesAndOnlyTheViewsTheContentNeeds) {
    Show show;
    HWND w = show.window.hwnd();
    // Masks the style with the bits that matter, so further styles the window may have do not fail
    // the test.
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(w, GWL_STYLE)) &
                  (WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN),
              static_cast<DWORD>(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN));
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongA(w, GWL_EXSTYLE)) &
                  (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
              static_cast<DWORD>(WS_EX_TOPMOST | WS_EX_TOOLWINDOW));
    RECT r = show.screen();
    EXPECT_EQ(r.right - r.left, ::GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(r.bottom - r.top, ::GetSystemMetrics(SM_CYSCREEN));

    // The image view is found as a child of the show window by its control id.
    HWND view = ::GetDlgItem(w, static_cast<int>(kImageViewId));
    ASSERT_NE(view, nullptr);
    char text[32] = {};
    ::GetWindowTextA(view, text, sizeof text);
    EXPECT_STREQ(text, "SlideShowWnd");
    EXPECT_NE(show.window.effectEvent(), nullptr);
    // Image-only content creates the effect event and none of the others.
    EXPECT_EQ(show.window.videoEvent(), nullptr);
    EXPECT_EQ(show.window.audioEvent(), nullptr);
    EXPECT_EQ(show.window.animationEvent(), nullptr);

    // A worker opens the event by name; it starts not signalled.
    HANDLE opened = ::OpenEventA(SYNCHRONIZE, FALSE, kEffectDoneEventName);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(::WaitForSingleObject(opened, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    ::CloseHandle(opened);
}

TEST(SlideShowWindow, StartShowCreatesTheEventsOfTheContentsPlayers) {
    ContentInfo content{};
    content.openingIsVideo = 1;
    content.hasAudio = 1;
    content.hasAnimations = 1;
    SlideShowWnd window(testSettings(), content);
    ASSERT_TRUE(window.createFullScreen());
    window.startShow();
    // Content that opens with a video creates no image view at start, and so no effect event.
    EXPECT_FALSE(window.imageView());
    EXPECT_EQ(window.effectEvent(), nullptr);
    EXPECT_NE(window.videoEvent(), nullptr);
    EXPECT_NE(window.audioEvent(), nullptr);
    // The animation event comes with the animation control, which no system
    // here has (the animation tests make it with a stand-in player).
    EXPECT_EQ(window.animationEvent(), nullptr);
    // A still image still arrives: the view is made on demand.
    ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                   reinterpret_cast<LPARAM>(imageRequest(solidImage(8, 8, kRed), 1, 5).release()));
    EXPECT_TRUE(window.imageView());
    // No effect was asked for, so the event is already set when SendMessageA returns.
    EXPECT_EQ(::WaitForSingleObject(window.effectEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    // Blocks for players that do not exist yet are taken and freed.
    ::SendMessageA(window.hwnd(), WM_PLAY_VIDEO, 1,
                   reinterpret_cast<LPARAM>(newTextBlock("a.avi")));
    ::SendMessageA(window.hwnd(), WM_PLAY_ANIMATION, 0,
                   reinterpret_cast<LPARAM>(newTextBlock("b.swf")));
    ::SendMessageA(window.hwnd(), WM_PLAY_AUDIO_TRACK, 4,
                   reinterpret_cast<LPARAM>(newMessageBlock(4)));
    ::SendMessageA(window.hwnd(), WM_START_AUDIO, 0, 0);
    // WM_START_AUDIO sets the audio event even though there is no player.
    EXPECT_EQ(::WaitForSingleObject(window.audioEvent(), 0), static_cast<DWORD>(WAIT_OBJECT_0));
    window.destroy();
    pumpPending();
}

TEST(SlideShowWindow, RequestWithoutEffectIsOnScreenWhenTheHandlerReturns) {
    Show show;
    auto request = imageRequest(makeImage(64, 64, quadrants), 1, 5);
    std::strcpy(request->link, "http://example.invalid/");
    ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 0,
                   reinterpret_cast<LPARAM>(request.release()));
    // Without an effect the handler finishes the whole change before SendMessageA returns, so no
    // waiting or pumping is needed.
    EXPECT_TRUE(show.effectDone());
    EXPECT_EQ(show.window.currentLink(), "http://example.invalid/");
    Pixels composed = show.composed();
    EXPECT_EQ(show.displayed().data, composed.data);
    // The screen, the display buffer and the composed picture must all agree.
    EXPECT_EQ(readScreen(show.screen()).data, composed.data);
    // Fitted 64 x 64 into the screen, centred: the red quadrant starts at the left edge.
    const int side = composed.height;
    // On a 1024 x 768 view the side is 768 and left is (1024 - 768) / 2 = 128, so column 127 must
    // be the black background.
    const int left = (composed.width - side) / 2;
    EXPECT_EQ(composed.at(left, 0), kRed);
    EXPECT_EQ(composed.at(left + side - 1, side - 1), kWhite);
    EXPECT_EQ(composed.at(left - 1, 0), 0u);
}

TEST(SlideShowWindow, EveryTransitionTypeEndsWithTheComposedPictureOnScreen) {
    Show show;
    for (int32_t type = 0; type < kTransitionTypeCount; ++type) {
        SCOPED_TRACE("type " + std::to_string(type));
        // Alternate pictures so that each transition changes every pixel.
        const uint32_t colour = type % 2 ? kBlue : kGreen;
        auto request = imageRequest(
            makeImage(64, 64,
                      [colour](uint32_t x, uint32_t y) { return (x + y) % 16 ? colour : kRed; }),
            1, 5);
        // Grey; the fitted square leaves bars at the sides, so pixel (0, 0) shows the background.
        request->background = 0x00808080;
        request->hasEffect = 1;
        request->effect.type = type;
        request->effect.blockSize = 48;
        // A step delay of 0 keeps each transition short enough to run the whole loop.
        request->effect.stepDelay = 0;
        show.showAndWait(std::move(request));
        EXPECT_FALSE(show.window.transitionRunning());
        Pixels composed = show.composed();
        EXPECT_EQ(composed.at(0, 0), 0x808080u);
        EXPECT_EQ(show.displayed().data, composed.data);
        EXPECT_EQ(readScreen(show.screen()).data, composed.data);
    }
}

TEST(SlideShowWindow, TransitionPacingFollowsPriorityAndPreview) {
    struct Case {
        int32_t priority;
        int32_t storedBlock;
        bool preview;
        int32_t block;
        uint32_t delay;
        int32_t stepsPerTick;
        uint32_t period;
    };
    // Columns: stored priority and block size, preview or not, then the expected block, step
    // delay, steps per tick and timer period. In these rows preview turns a delay of 3 into 6 and
    // shrinks the block, and only priority 0 gets a 20 ms timer.
    const Case cases[] = {
        {0, 2, false, 2, 3, 2, 20}, {0, 8, false, 8, 3, 1, 20}, {1, 8, false, 8, 3, 4, 0},
        {2, 8, false, 8, 3, 16, 0}, {2, 8, true, 2, 6, 8, 0},   {1, 3, true, 1, 6, 4, 0},
    };
    // A small 160 x 120 window to host the preview.
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                    nullptr, nullptr, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "priority " << c.priority << " block " << c.storedBlock
                                        << " preview " << c.preview);
        SaverSettings settings = testSettings();
        settings.images.transitionPriority = c.priority;
        SlideShowWnd window(settings, imageContent());
        ASSERT_TRUE(c.preview ? window.createPreview(parent) : window.createFullScreen());
        window.startShow();
        auto request = imageRequest(solidImage(4, 4, kRed), 1, 5);
        request->hasEffect = 1;
        request->effect.type = 1;
        request->effect.blockSize = c.storedBlock;
        request->effect.stepDelay = 3;
        ::SendMessageA(window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        EXPECT_TRUE(window.transitionRunning());
        EXPECT_EQ(window.pacing().blockSize, c.block);
        EXPECT_EQ(window.pacing().stepDelayMs, c.delay);
        EXPECT_EQ(window.pacing().stepsPerTick, c.stepsPerTick);
        EXPECT_EQ(window.pacing().timerPeriodMs, c.period);
        // Steps are the view width divided by the block, plus one: width 1024 and block 8 give
        // 129.
        EXPECT_EQ(window.imageView().transition().steps(),
                  static_cast<int32_t>(window.imageView().width()) / c.block + 1);
        // Each window is left only after its transition has finished, so no timer outlives the
        // window.
        EXPECT_TRUE(pumpUntil(
            [&] { return ::WaitForSingleObject(window.effectEvent(), 0) == WAIT_OBJECT_0; }));
        window.destroy();
        pumpPending();
    }
    ::DestroyWindow(parent);
}

TEST(ImageViewCompose, PictureLandsAtTheComputedPlaceAndSizeOnTheBackground) {
    struct Case {
        const char* name;
        int32_t size;
        uint32_t w, h;
        int32_t alignment;
        RECT expected; // in a 1024 x 768 view
    };
    // Worked case: fit of 128 x 64 scales to 1024 x 512, centred at top (768 - 512) / 2 = 128,
    // giving {0, 128, 1024, 640}; 50% of 128 x 128 is 384 square, placed top right at x = 1024 -
    // 384 = 640.
    const Case cases[] = {
        {"original that fits, top left", 0, 200, 100, 1, {0, 0, 200, 100}},
        {"original wider than the view acts as fit", 0, 2048, 300, 9, {0, 618, 1024, 768}},
        {"original taller than the view acts as fit", 0, 100, 1536, 5, {487, 0, 537, 768}},
        {"fit enlarges to two edges", 1, 128, 64, 5, {0, 128, 1024, 640}},
        {"50% of screen, top right", 6, 128, 128, 3, {640, 0, 1024, 384}},
        {"90% of screen, bottom middle", 2, 512, 256, 8, {51, 308, 972, 768}},
    };
    Show show;
    // The expected rectangles assume this view size.
    ASSERT_EQ(show.window.imageView().width(), 1024u);
    ASSERT_EQ(show.window.imageView().height(), 768u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto request = imageRequest(solidImage(c.w, c.h, kBlue), c.size, c.alignment);
        // A COLORREF stores red lowest, so 0x0000FF00 is green and reads back as kGreen.
        request->background = 0x0000FF00; // green as 0x00BBGGRR
        ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        Pixels p = show.composed();
        RECT box = boxOf(p, [](uint32_t v) { return v == kBlue; });
        EXPECT_EQ(box.left, c.expected.left);
        EXPECT_EQ(box.top, c.expected.top);
        EXPECT_EQ(box.right, c.expected.right);
        EXPECT_EQ(box.bottom, c.expected.bottom);
        int blue = 0, green = 0;
        for (uint32_t v : p.data) {
            blue += v == kBlue;
            green += v == kGreen;
        }
        // Every pixel must be picture or background, so scaling may not blend colours at the
        // picture's edges.
        EXPECT_EQ(blue + green, p.width * p.height) << "other colours than picture and background";
        // The blue count equals the box area only when the box is completely filled.
        EXPECT_EQ(blue, (box.right - box.left) * (box.bottom - box.top));
    }
}

TEST(ImageViewCompose, EyedropFillsTheBackgroundWithAColourOfTheImage) {
    Show show;
    for (int i = 0; i < 4; ++i) {
        // Size 0 at alignment 1 keeps the 64 x 64 image unscaled at the top left; the rest is
        // background.
        auto request = imageRequest(makeImage(64, 64, quadrants), 0, 1);
        request->eyedrop = 1;
        ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        Pixels p = show.composed();
        const uint32_t bg = p.at(p.width - 1, p.height - 1);
        // The loop runs four times because any of the four colours may be picked; each run only
        // checks that the pick comes from the image.
        EXPECT_TRUE(bg == kRed || bg == kGreen || bg == kBlue || bg == kWhite) << std::hex << bg;
        // (100, 100) lies outside the image, so it must match the background at the far corner.
        EXPECT_EQ(p.at(100, 100), bg);
        EXPECT_EQ(p.at(63, 63), kWhite); // the image itself at the top left
    }
}

// The worker sends pictures already scaled and sharpened; the view must put
// exactly the picture on screen that it composes from the decoded image.
TEST(ImageViewCompose, PreparedImageGivesThePictureOfAnUnpreparedOne) {
    struct Case {
        const char* name;
        uint32_t w, h;
        int32_t size, resample, sharpen, alignment, eyedrop;
    };
    const Case cases[] = {
        {"fit, interpolated, sharpened", 1600, 1000, 1, 2, 3, 5, 0},
        {"original small, random place, eyedrop", 300, 200, 0, 2, 2, 0, 1},
        {"50%, nearest, bottom right", 500, 700, 6, 1, 0, 9, 0},
        {"no resampling: stretched by the drawing", 1600, 1000, 1, 0, 2, 5, 0},
        {"tile, sharpened", 300, 200, 7, 2, 4, 5, 0},
    };
    auto colour = [](uint32_t x, uint32_t y) {
        // Every byte varies with x or y, so a shift or a scaling difference of one pixel changes
        // the result.
        return ((x * 7) & 0xFFu) << 16 | ((y * 5) & 0xFFu) << 8 | ((x ^ y) & 0xFFu);
    };
    Show show;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pixels composed[2];
        for (int prepared = 0; prepared < 2; ++prepared) {
            // A fresh generator with the same seed in each pass gives both passes the same random
            // placement and eyedrop choices.
            LcgRandom random(5);
            show.window.imageView().setRandomSource(&random);
            auto request = imageRequest(makeImage(c.w, c.h, colour), c.size, c.alignment);
            request->resample = c.resample;
            request->sharpen = c.sharpen;
            request->eyedrop = c.eyedrop;
            request->background = 0x00204060;
            if (prepared) {
                ComposeParams params;
                params.viewWidth = show.window.imageView().width();
                params.viewHeight = show.window.imageView().height();
                params.size = c.size;
                params.resample = c.resample;
                params.sharpen = c.sharpen;
                // The prepared pass scales and sharpens the image here with the same parameters
                // the view would use.
                prepareImage(*request->image, params);
                request->prepared = 1;
            }
            ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 0,
                           reinterpret_cast<LPARAM>(request.release()));
            composed[prepared] = show.composed();
            // The random source is cleared before random goes out of scope, so the view never
            // keeps a pointer to a destroyed generator.
            show.window.imageView().setRandomSource(nullptr);
        }
        ASSERT_EQ(composed[1].data.size(), composed[0].data.size());
        EXPECT_TRUE(composed[1].data == composed[0].data);
    }
}

TEST(ImageViewCompose, TileCoversTheViewAndCutsAtTheEdges) {
    Show show;
    auto colour = [](uint32_t x, uint32_t y) {
        return (x * 0x010203u + y * 0x030100u) & 0xFFFFFFu;
    };
    // 300 x 200 does not divide 1024 x 768: the last tiles are cut.
    ::SendMessageA(
        show.window.hwnd(), WM_SHOW_IMAGE, 0,
        reinterpret_cast<LPARAM>(imageRequest(makeImage(300, 200, colour), 7, 5).release()));
    // 1024 = 3 x 300 + 124 and 768 = 3 x 200 + 168, so the last column of tiles is 124 pixels wide
    // and the last row 168 high.
    Pixels p = show.composed();
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            wrong += p.at(x, y) !=
                     colour(static_cast<uint32_t>(x) % 300, static_cast<uint32_t>(y) % 200);
    EXPECT_EQ(wrong, 0);
}

TEST(Captions, ShadowAndTextSitWhereTheLocationSays) {
    SaverSettings settings = testSettings();
    // White text holds green, a red shadow holds none, so the two can be told apart in the
    // picture.
    settings.captions.colour = RGB(255, 255, 255);
    settings.captions.shadowColour = RGB(255, 0, 0);
    // The spaces and the & test that measuring and drawing both keep them as plain characters.
    const std::string text = " Cap&tion ";
    for (int32_t location = 1; location <= 6; ++location) {
        SCOPED_TRACE("location " + std::to_string(location));
        settings.captions.location = location;
        Show show(settings);
        // The caption's size as the show's font measures it, without prefixes.
        HDC dc = ::CreateCompatibleDC(nullptr);
        HGDIOBJ old = ::SelectObject(dc, show.window.captionFont());
        RECT m{0, 0, 0, 0};
        ::DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &m, DT_CALCRECT | DT_NOPREFIX);
        ::SelectObject(dc, old);
        ::DeleteDC(dc);
        const int w = m.right, h = m.bottom;
        const int W = 1024, H = 768;
        // Three columns: 4 pixels from the left, centred plus one, and 4 from the right; for a
        // width of 100 the middle gives (1024 - 100) / 2 + 1 = 463.
        const int xs[] = {4, (W - w) / 2 + 1, W - w - 4};
        const int x = xs[(location - 1) % 3];
        // Locations 1 to 3 sit at the top, 4 to 6 at the bottom; the location picks its column
        // with (location - 1) % 3.
        const int y = location <= 3 ? 1 : H - h;

        auto request = imageRequest(solidImage(4, 4, 0), 1, 5);
        copyField(request->caption, text);
        ::SendMessageA(show.window.hwnd(), WM_SHOW_IMAGE, 0,
                       reinterpret_cast<LPARAM>(request.release()));
        Pixels p = show.composed();
        // Text pixels carry green; shadow pixels are pure red.
        RECT textBox = boxOf(p, [](uint32_t v) { return (v & 0x00FF00u) != 0; });
        RECT shadowBox = boxOf(p, [](uint32_t v) { return (v & 0xFF0000u) && !(v & 0x00FFFFu); });
        ASSERT_LT(textBox.left, textBox.right) << "no text drawn";
        ASSERT_LT(shadowBox.left, shadowBox.right) << "no shadow drawn";
        // The text is drawn one pixel up and left of the shadow's place, so its bounds are those
        // of the shadow shifted by -1.
        EXPECT_GE(textBox.left, x - 1);
        EXPECT_GE(textBox.top, y - 1);
        EXPECT_LE(textBox.right, x - 1 + w);
        EXPECT_LE(textBox.bottom, y - 1 + h);
        EXPECT_GE(shadowBox.left, x);
        EXPECT_GE(shadowBox.top, y);
        EXPECT_LE(shadowBox.right, x + w);
        EXPECT_LE(shadowBox.bottom, y + h);
        // The shadow shows below and right of the text.
        EXPECT_EQ(shadowBox.right, textBox.right + 1);
        EXPECT_EQ(shadowBox.bottom, textBox.bottom + 1);
        // The caption is part of the picture the transition put on screen.
        EXPECT_EQ(readScreen(show.screen()).data, p.data);
    }
}

TEST(Captions, FontIsHalfSizeInPreview) {
    SaverSettings settings = testSettings();
    settings.captions.size = 30;
    settings.captions.bold = 1;
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                    nullptr, nullptr, nullptr);
    for (bool preview : {false, true}) {
        SlideShowWnd window(settings, imageContent());
        ASSERT_TRUE(preview ? window.createPreview(parent) : window.createFullScreen());
        window.startShow();
        LOGFONTA font{};
        ASSERT_EQ(::GetObjectA(window.captionFont(), sizeof font, &font),
                  static_cast<int>(sizeof font));
        // A negative height asks for that character height; preview halves 30 to 15.
        EXPECT_EQ(font.lfHeight, preview ? -15 : -30);
        // 700 is FW_BOLD, from captions.bold.
        EXPECT_EQ(font.lfWeight, 700);
        EXPECT_STREQ(font.lfFaceName, "Tahoma");
        window.destroy();
        pumpPending();
    }
    ::DestroyWindow(parent);
}

TEST(PictureViewPaint, FitStretchAndEmpty) {
    struct Case {
        const char* name;
        bool load;
        bool fit;
        RECT red; // where the picture shows in the 120 x 120 view
    };
    // The 80 x 40 picture fitted into 120 x 120 becomes 120 x 60, centred at top (120 - 60) / 2 =
    // 30.
    const Case cases[] = {
        {"fit keeps the aspect ratio, centred", true, true, {0, 30, 120, 90}},
        {"stretch fills the view", true, false, {0, 0, 120, 120}},
        {"no picture shows the button face", false, true, {0, 0, 0, 0}},
    };
    std::vector<uint8_t> bmp = solidImage(80, 40, kRed)->encodeBmp();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND host = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 120,
                                      120, nullptr, nullptr, nullptr, nullptr);
        PictureView view;
        view.setBorder(false);
        view.setFit(c.fit);
        RECT area{0, 0, 120, 120};
        // setBorder(false) keeps the picture area equal to the whole 120 x 120 view.
        ASSERT_TRUE(view.create(host, area, 100));
        // load reports false when it is given no data, and the view then paints only its
        // background.
        EXPECT_EQ(view.load(c.load ? bmp.data() : nullptr, c.load ? bmp.size() : 0), c.load);
        pumpPending();
        Pixels p = readScreen(area);
        // With a picture the area around it is black; without one the whole view is the system
        // button face colour.
        const uint32_t outside = c.load ? 0u : pixelOf(::GetSysColor(COLOR_BTNFACE));
        int wrong = 0;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                bool inside =
                    x >= c.red.left && x < c.red.right && y >= c.red.top && y < c.red.bottom;
                wrong += p.at(x, y) != (inside ? kRed : outside);
            }
        EXPECT_EQ(wrong, 0);
        view.destroy();
        ::DestroyWindow(host);
        pumpPending();
    }
}

TEST(PictureViewPaint, SunkenBorderAroundThePicture) {
    HWND host = ::CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                  nullptr, nullptr, nullptr, nullptr);
    PictureView view;
    RECT area{0, 0, 50, 50};
    ASSERT_TRUE(view.create(host, area, 100));
    std::vector<uint8_t> bmp = solidImage(10, 10, kBlue)->encodeBmp();
    ASSERT_TRUE(view.load(bmp.data(), bmp.size()));
    // A second picture replaces the first.
    ASSERT_TRUE(view.load(bmp.data(), bmp.size()));
    pumpPending();
    Pixels p = readScreen(area);
    // Sunken means shadow on the left and top edges and light on the right and bottom.
    const uint32_t shadow = pixelOf(::GetSysColor(COLOR_BTNSHADOW));
    const uint32_t light = pixelOf(::GetSysColor(COLOR_3DLIGHT));
    EXPECT_EQ(p.at(0, 25), shadow);
    EXPECT_EQ(p.at(25, 0), shadow);
    EXPECT_EQ(p.at(49, 25), light);
    EXPECT_EQ(p.at(25, 49), light);
    // The inner corners (1, 1) and (48, 48) are picture, so it fills everything inside the
    // one-pixel border.
    EXPECT_EQ(p.at(1, 1), kBlue);
    EXPECT_EQ(p.at(48, 48), kBlue);
    view.destroy();
    ::DestroyWindow(host);
    pumpPending();
}

} // namespace
