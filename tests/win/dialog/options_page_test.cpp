// The Options page of the settings dialog, driven as a person would: clicks
// on the grid's rows, keys to its lists, OK or Cancel; then the registry.
#include "tests/win/dialog/dialog_util.h"

using namespace dialog_test;

namespace {

constexpr int kRowHeight = 21;
constexpr int kValueX = 200; // inside the value column while the label column is 150 wide

LPARAM rowPoint(int row, int x) {
    return MAKELPARAM(x, row * kRowHeight + kRowHeight / 2);
}

void click(HWND rows, int row, int x) {
    sendWithin(rows, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(row, x));
    sendWithin(rows, WM_LBUTTONUP, 0, rowPoint(row, x));
}

// The left edge of a window in the rows window's client coordinates.
int leftIn(HWND rows, HWND w) {
    RECT r{};
    ::GetWindowRect(w, &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(rows, &p);
    return p.x;
}

// General (1): Delay (2), Order (3); Mouse (4): Sensitivity (5); closing (6).
const char* const kGeneralAndMouse = R"("allow": [0, 1, 21])";

// The caption block with the given face name (location Bottom Middle, 14 points).
std::vector<uint8_t> captionsWithFace(const std::string& face) {
    std::vector<uint8_t> block(104, 0);
    const int32_t location = 5, size = 14;
    std::memcpy(&block[0], &location, 4);
    std::memcpy(&block[4], face.c_str(), std::min<size_t>(face.size(), 79));
    std::memcpy(&block[84], &size, 4);
    return block;
}

std::string faceIn(const Saver& s) {
    std::vector<uint8_t> data;
    if (!readRegBinary(s.options(), "Captions", data) || data.size() != 104)
        return "(no captions)";
    return std::string(reinterpret_cast<const char*>(&data[4]));
}

TEST(OptionsPage, ChangedChoicesReachTheRegistryOnOk) {
    Saver saver("Options Ok", kGeneralAndMouse);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr) << "no option grid";

    // Order: a click in its value opens its list over the cell.
    click(rows, 2, kValueX);
    HWND order = editor(rows, 3);
    ASSERT_TRUE(shown(order)) << "the Order list did not open";
    EXPECT_EQ(leftIn(rows, order), 155);
    key(order, VK_DOWN); // "Random" -> "Sequential": committed at once
    EXPECT_FALSE(shown(order)) << "a changed choice closes the list";

    // Delay: a number list and a unit list; committed when the focus leaves.
    click(rows, 1, kValueX);
    HWND delay = editor(rows, 2);
    ASSERT_TRUE(shown(delay));
    key(::GetDlgItem(delay, 1), VK_DOWN); // 10 -> 11
    key(::GetDlgItem(delay, 2), VK_DOWN); // Seconds -> Minutes
    click(rows, 0, 40);
    EXPECT_FALSE(shown(delay));

    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(readInts(saver, "Display"), (std::vector<int32_t>{11, 1, 1, 0}));
    EXPECT_EQ(readInts(saver, "Mouse"), (std::vector<int32_t>{1, 0})); // untouched
}

TEST(OptionsPage, CancelDiscardsTheChoices) {
    Saver saver("Options Cancel", kGeneralAndMouse);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    click(rows, 2, kValueX);
    key(editor(rows, 3), VK_DOWN);
    clickTab(c, 1);
    clickTab(c, 0);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_FALSE(anyOptionValue(saver));
}

TEST(OptionsPage, StoredValuesOutsideTheListsAsTheTableSays) {
    Saver saver("Options Odd Values", R"("allow": [0, 3, 21])");
    // Delay 75 selects "7" (the list's prefix search); an image size of 9 and
    // a sensitivity of -1 select nothing. Left untouched, all are kept.
    const int32_t display[4] = {75, 0, 1, 0};
    const int32_t images[8] = {9, 2, 0, 5, 0, 0, 0, 1};
    const int32_t mouse[2] = {-1, 1};
    writeBlock(saver, "Display", display, sizeof display);
    writeBlock(saver, "Images", images, sizeof images);
    writeBlock(saver, "Mouse", mouse, sizeof mouse);
    // A block of the wrong size shows the author's value and is written back.
    const int32_t shortCaptions[25] = {};
    writeBlock(saver, "Captions", shortCaptions, sizeof shortCaptions);
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(readInts(saver, "Display"), (std::vector<int32_t>{75, 0, 1, 0}));
    EXPECT_EQ(readInts(saver, "Images"), (std::vector<int32_t>(images, images + 8)));
    EXPECT_EQ(readInts(saver, "Mouse"), (std::vector<int32_t>{-1, 1}));
    EXPECT_EQ(readInts(saver, "Captions").size(), 26u);
}

TEST(OptionsPage, VideoValuesOutsideTheListsAsTheTableSays) {
    // Videos (1): Size (2), Rate (3); closing (4). A size of 3 selects nothing
    // and a rate of 0.3 shows "Original"; left untouched, both are kept.
    Saver saver("Options Video Values", R"("allow": [16, 17])",
                R"([{"video": "a.avi"}, {"video": "b.avi"}])");
    uint8_t videos[16] = {};
    const int32_t size = 3;
    const double rate = 0.3;
    std::memcpy(&videos[0], &size, 4);
    std::memcpy(&videos[8], &rate, 8);
    writeBlock(saver, "Videos", videos, sizeof videos);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(sendWithin(editor(rows, 2), CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(sendWithin(editor(rows, 3), CB_GETCURSEL, 0, 0), 0);
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(readRegBinary(saver.options(), "Videos", stored));
    ASSERT_EQ(stored.size(), 16u);
    int32_t storedSize = 0;
    double storedRate = 0;
    std::memcpy(&storedSize, &stored[0], 4);
    std::memcpy(&storedRate, &stored[8], 8);
    EXPECT_EQ(storedSize, 3);
    EXPECT_EQ(storedRate, 0.3);
}

TEST(OptionsPage, OkKeepsUntouchedValuesTheListsDoNotOffer) {
    // Captions (1): Location (2), Font Name (3), Font Size (4), Font Style
    // (5); closing (6). Sizes the list does not hold (it selects the first
    // size that begins with the number, or none), a face that only begins an
    // installed one, and flags other than 0 and 1 come back byte for byte.
    for (const int32_t size : {1, 3, 7, 15, 200}) {
        SCOPED_TRACE(size);
        Saver saver("Options Kept Size " + std::to_string(size), R"("allow": [10, 11, 12, 13])");
        std::vector<uint8_t> captions = captionsWithFace("Tahom");
        const int32_t bold = 5, italic = 0;
        std::memcpy(&captions[84], &size, 4);
        std::memcpy(&captions[88], &bold, 4);
        std::memcpy(&captions[92], &italic, 4);
        writeBlock(saver, "Captions", captions.data(), static_cast<DWORD>(captions.size()));
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        std::vector<uint8_t> stored;
        ASSERT_TRUE(readRegBinary(saver.options(), "Captions", stored));
        EXPECT_EQ(stored, captions);
    }
}

TEST(OptionsPage, AChangedRowIsWrittenFromItsChoice) {
    // Captions (1): Location (2), Font Size (3); closing (4). A size of 15
    // selects nothing; choosing the first size stores 8.
    Saver saver("Options Changed Size", R"("allow": [10, 12])");
    std::vector<uint8_t> captions = captionsWithFace("Tahoma");
    const int32_t size = 15;
    std::memcpy(&captions[84], &size, 4);
    writeBlock(saver, "Captions", captions.data(), static_cast<DWORD>(captions.size()));
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    click(rows, 2, kValueX);
    ASSERT_TRUE(shown(editor(rows, 3)));
    key(editor(rows, 3), VK_HOME); // "8"
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(readInts(saver, "Captions").at(21), 8);
}

// The enable rules: an option whose controller's choice makes it meaningless
// is grey, and a click in its value opens no editor. Each case opens the
// dialog on its options, then changes one list at a time (a key to the list
// of the row clicked) and looks whether the greyed row opens after each
// change. Rows count from 0 in the grid; an editor's number is its row + 1.
struct RuleStep {
    int changed; // the row whose list the key changes
    UINT key;
    bool opens; // whether the greyed row opens afterwards
};

struct EnableRuleCase {
    const char* title;
    const char* config;
    int greyed; // the row the rule greys
    bool opensAtFirst;
    std::vector<RuleStep> steps;
    int storedLocation; // OK, then the stored caption location; -1: Cancel
};

TEST(OptionsPage, EnableRulesGreyOptionsTheirControllerMakesMeaningless) {
    const EnableRuleCase cases[] = {
        // Captions (0): Location (1), Font Size (2). The font options are
        // grey while there is no caption: "(None)" greys, "Top Left" opens.
        {"Options Rules",
         R"("allow": [10, 12])",
         2,
         true,
         {{1, VK_HOME, false}, {1, VK_DOWN, true}},
         1},
        // Location is not allowed and the stored location is 0 (no caption):
        // the font rows stay grey after another option changes. General (0):
        // Order (1) ("Sequential"); Captions (2): Font Size (3).
        {"Options Hidden Controller",
         R"("allow": [1, 12], "defaults": {"captions": {"location": 0}})",
         3,
         false,
         {{1, VK_DOWN, false}},
         -1},
        // General (0): Motion (1), Keys (2); Images (3): Size (4), Resample
        // (5). Resample is grey while images keep their size; "Fit to screen"
        // opens it.
        {"Options Resample",
         R"("allow": [3, 4], "defaults": {"images": {"size": 0}})",
         5,
         false,
         {{4, VK_DOWN, true}},
         -1},
    };
    for (const EnableRuleCase& t : cases) {
        SCOPED_TRACE(t.title);
        Saver saver(t.title, t.config);
        Configure c(saver);
        HWND rows = optionRows(c);
        ASSERT_NE(rows, nullptr);
        click(rows, t.greyed, kValueX);
        EXPECT_EQ(shown(editor(rows, t.greyed + 1)), t.opensAtFirst) << "before any change";
        for (size_t i = 0; i < t.steps.size(); ++i) {
            const RuleStep& step = t.steps[i];
            SCOPED_TRACE("change " + std::to_string(i + 1));
            click(rows, step.changed, kValueX);
            ASSERT_TRUE(shown(editor(rows, step.changed + 1)))
                << "the changed row's list did not open";
            key(editor(rows, step.changed + 1), step.key);
            click(rows, t.greyed, kValueX);
            EXPECT_EQ(shown(editor(rows, t.greyed + 1)), step.opens);
        }
        pressButton(c, t.storedLocation >= 0 ? IDOK : IDCANCEL);
        EXPECT_EQ(c.finish(), 0);
        if (t.storedLocation >= 0) {
            EXPECT_EQ(readInts(saver, "Captions").at(0), t.storedLocation);
        }
    }
}

// The list's selected text (a drop-down list's window text).
std::string listText(HWND list) {
    char text[64] = {};
    sendWithin(list, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST(OptionsPage, BackgroundStyleOffersTheBlurredPictureAndStoresItAsTheEyedropWithTheBlur) {
    // General (0): Motion (1), Keys (2); Images (3): Background Style (4),
    // Custom Background Color (5). Each step opens the dialog on what the one before
    // stored, chooses with a key and presses OK.
    struct Step {
        const char* shownFirst; // the style the list shows when it opens
        bool colourOpensFirst;  // the colour row before the change
        UINT key;
        const char* chosen;
        bool colourOpens; // after the change
        int32_t style;    // then stored: Images backgroundStyle, BackgroundBlur
        DWORD blur;
    };
    const Step steps[] = {
        {"Custom Color", true, VK_END, "Blurred Picture", false, 1, 1},
        {"Blurred Picture", false, VK_UP, "Random Eyedrop", false, 1, 0},
        {"Random Eyedrop", false, VK_DOWN, "Blurred Picture", false, 1, 1},
        {"Blurred Picture", false, VK_HOME, "Custom Color", true, 0, 0},
    };
    Saver saver("Options Background", R"("allow": [7, 8])");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.chosen);
        Configure c(saver);
        HWND rows = optionRows(c);
        ASSERT_NE(rows, nullptr);
        click(rows, 5, kValueX);
        EXPECT_EQ(shown(editor(rows, 6)), step.colourOpensFirst) << "before the change";
        click(rows, 4, kValueX);
        HWND style = editor(rows, 5);
        ASSERT_TRUE(shown(style)) << "the Background Style list did not open";
        EXPECT_EQ(sendWithin(style, CB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(listText(style), step.shownFirst);
        key(style, step.key);
        EXPECT_EQ(listText(style), step.chosen);
        click(rows, 5, kValueX);
        EXPECT_EQ(shown(editor(rows, 6)), step.colourOpens) << "after the change";
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        EXPECT_EQ(readInts(saver, "Images").at(4), step.style);
        DWORD blur = 99;
        ASSERT_TRUE(readRegDword(saver.options(), "BackgroundBlur", blur));
        EXPECT_EQ(blur, step.blur);
    }
}

TEST(OptionsPage, KeyboardCollapsesAndMovesTheSelection) {
    Saver saver("Options Keys", kGeneralAndMouse);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    click(rows, 0, 40); // select General
    key(rows, VK_LEFT); // collapse it: Mouse moves up to row 1
    key(rows, VK_LEFT); // at the top: nothing changes
    key(rows, VK_DOWN); // Mouse
    key(rows, VK_DOWN); // Sensitivity
    key(rows, VK_RETURN);
    EXPECT_TRUE(shown(editor(rows, 5))) << "Enter did not open Sensitivity";
    EXPECT_FALSE(shown(editor(rows, 3)));
    // The collapsed rows are gone from the grid: row 2 is Sensitivity now.
    click(rows, 0, 40);
    click(rows, 2, kValueX);
    EXPECT_TRUE(shown(editor(rows, 5)));
    key(rows, VK_HOME);
    key(rows, VK_RIGHT); // expands General again
    click(rows, 2, kValueX);
    EXPECT_TRUE(shown(editor(rows, 3))) << "General did not expand";
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

TEST(OptionsPage, SplitterDragIsClamped) {
    Saver saver("Options Splitter", kGeneralAndMouse);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    RECT client{};
    ::GetClientRect(rows, &client);
    const struct {
        int dropX;
        int labelWidth;
    } cases[] = {{10, 41}, {40, 41}, {120, 120}, {5000, client.right - 25}};
    int from = 150;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.dropX);
        sendWithin(rows, WM_LBUTTONDOWN, MK_LBUTTON, rowPoint(1, from));
        sendWithin(rows, WM_MOUSEMOVE, MK_LBUTTON, rowPoint(1, t.dropX));
        sendWithin(rows, WM_LBUTTONUP, 0, rowPoint(1, t.dropX));
        click(rows, 2, t.labelWidth + 8);
        ASSERT_TRUE(shown(editor(rows, 3)));
        EXPECT_EQ(leftIn(rows, editor(rows, 3)), t.labelWidth + 5);
        click(rows, 0, 40); // the category's label closes the list
        from = t.labelWidth;
    }
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

TEST(OptionsPage, DoubleClickOnTheSplitterFitsTheLongestLabel) {
    Saver saver("Options Fit Labels", kGeneralAndMouse);
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    HFONT normal = gridFont(false), bold = gridFont(true);
    int widest = 0;
    for (const char* label : {"Delay between", "Order", "Sensitivity"})
        widest = std::max(widest, 21 + textWidth(normal, label));
    for (const char* label : {"General", "Mouse"})
        widest = std::max(widest, 21 + textWidth(bold, label));
    ::DeleteObject(normal);
    ::DeleteObject(bold);
    ASSERT_LT(widest + 5, 150) << "the labels are too wide for this test";

    sendWithin(rows, WM_LBUTTONDBLCLK, MK_LBUTTON, rowPoint(1, 150));
    click(rows, 2, widest + 5 + 8);
    ASSERT_TRUE(shown(editor(rows, 3)));
    EXPECT_EQ(leftIn(rows, editor(rows, 3)), widest + 5 + 5);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
}

TEST(OptionsPage, FontNameOffersTheInstalledFaces) {
    // Captions (1): Location (2), Font Name (3); closing (4).
    const char* const allow = R"("allow": [10, 11])";
    {
        SCOPED_TRACE("a face that is not installed");
        Saver saver("Options Missing Face", allow);
        const std::vector<uint8_t> captions = captionsWithFace("Kestrel No Such Face");
        writeBlock(saver, "Captions", captions.data(), static_cast<DWORD>(captions.size()));
        Configure c(saver);
        HWND rows = optionRows(c);
        ASSERT_NE(rows, nullptr);
        HWND fonts = editor(rows, 3);
        ASSERT_NE(fonts, nullptr) << "no font list";
        EXPECT_GT(sendWithin(fonts, CB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(sendWithin(fonts, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_GE(sendWithin(fonts, CB_GETDROPPEDWIDTH, 0, 0), 200);
        EXPECT_EQ(sendWithin(fonts, CB_GETITEMHEIGHT, 0, 0),
                  std::max(::GetSystemMetrics(SM_CYVTHUMB), 15));
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        EXPECT_EQ(faceIn(saver), "Kestrel No Such Face");
    }
    {
        SCOPED_TRACE("choosing the last face");
        Saver saver("Options Chosen Face", allow);
        Configure c(saver);
        HWND rows = optionRows(c);
        ASSERT_NE(rows, nullptr);
        click(rows, 2, kValueX);
        HWND fonts = editor(rows, 3);
        ASSERT_TRUE(shown(fonts));
        key(fonts, VK_END);
        EXPECT_TRUE(shown(fonts)) << "a new face alone does not close the list";
        char text[128] = {};
        sendWithin(fonts, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
        const std::string chosen = text;
        ASSERT_FALSE(chosen.empty());
        click(rows, 0, 40); // moving on inside the grid commits
        EXPECT_FALSE(shown(fonts));
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);
        EXPECT_EQ(faceIn(saver), chosen);
    }
}

// A folder store carries no items of its own, yet its show has as many
// pictures as the user's folders: Order is offered and reaches the registry.
TEST(OptionsPage, AFolderStoreOffersOrderWithoutItemsOfItsOwn) {
    Saver saver("Options Folder Order",
                R"("userFolders": {"folders": ["C:\\Pictures"]}, "allow": [0, 1, 21])", "[]");
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr) << "no option grid";
    click(rows, 2, kValueX);
    HWND order = editor(rows, 3);
    ASSERT_TRUE(shown(order)) << "no Order row";
    key(order, VK_DOWN); // "Random" -> "Sequential"
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    const std::vector<int32_t> display = readInts(saver, "Display");
    ASSERT_EQ(display.size(), 4u);
    EXPECT_EQ(display[2], 1); // delay, unit, order, mute
}

TEST(OptionsPage, NothingAllowedLeavesOnlyTheClosingRow) {
    Saver saver("Options None", R"("allow": "none")");
    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(::GetWindow(rows, GW_CHILD), nullptr) << "an option editor exists";
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_EQ(readInts(saver, "Display").size(), 4u);
}

} // namespace

namespace {

// A short silent 8-bit mono WAV.
std::vector<uint8_t> silentWav() {
    std::vector<uint8_t> w;
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    const uint32_t samples = 800;
    for (char ch : std::string("RIFF"))
        w.push_back(static_cast<uint8_t>(ch));
    put(36 + samples, 4);
    for (char ch : std::string("WAVEfmt "))
        w.push_back(static_cast<uint8_t>(ch));
    put(16, 4);
    put(1, 2);
    put(1, 2);
    put(8000, 4);
    put(8000, 4);
    put(1, 2);
    put(8, 2);
    for (char ch : std::string("data"))
        w.push_back(static_cast<uint8_t>(ch));
    put(samples, 4);
    w.insert(w.end(), samples, 0x80);
    return w;
}

template <class T> void putAt(std::vector<uint8_t>& block, size_t at, T value) {
    std::memcpy(&block[at], &value, sizeof value);
}

// Selects grid row `number - 1` with the keyboard (scrolling it into view)
// and opens its editor with Enter.
void openRow(HWND rows, int number) {
    key(rows, VK_HOME);
    for (int i = 1; i < number; ++i)
        key(rows, VK_DOWN);
    key(rows, VK_RETURN);
}

HWND waitForColourPopup(const Configure& c) {
    const DWORD start = ::GetTickCount();
    while (::GetTickCount() - start < kWait) {
        for (HWND w : topLevelWindows(c.process.id()))
            if (w != c.dialog && ::IsWindowVisible(w) && className(w).rfind("Kestrel:", 0) == 0)
                return w;
        ::Sleep(20);
    }
    return nullptr;
}

} // namespace

TEST(OptionsPage, EveryRowReachesItsStoredBytes) {
    // Every option a 24-bit display shows, each changed once through its
    // editor; the last one is still open when OK is pressed. Then every byte
    // of every block is read back: the changed fields hold the choices, all
    // other bytes (the reserved bytes of Videos, the transition priority)
    // are as they were.
    const std::string items = R"([{"image": "a.bmp"}, {"image": "b.bmp"}, {"image": "c.bmp"},
                    {"video": "v.avi"}, {"animation": "m.swf"}])";
    Saver saver("Options Every Row", "", items);
    // Packed again with a music track, now that the folder holds one.
    ASSERT_TRUE(writeFile(saver.dir.path() + "t.wav", silentWav()));
    const std::string json = "{\"title\": \"" + saver.title + "\", \"publisher\": \"" + kPublisher +
                             "\", \"audio\": [\"t.wav\"], \"items\": " + items + "}";
    ASSERT_TRUE(writeFile(saver.dir.path() + "show.json", bytesOf(json)));
    {
        Process tool;
        ASSERT_TRUE(tool.start(binDir() + "kestrel-pack.exe",
                               "build show.json -o \"" + saver.title + ".ibx\"", saver.dir.path()));
        DWORD code = 1;
        ASSERT_TRUE(tool.waitExit(kWait, code));
        ASSERT_EQ(code, 0u);
    }
    constexpr uint32_t kRed = 0x0000FF;
    std::vector<uint8_t> display(16, 0), images(32, 0),
        captions = captionsWithFace("Tahoma"), videos(16, 0xA5), animations(4, 0), audio(12, 0),
        mouse(8, 0);
    putAt<int32_t>(display, 0, 10);
    putAt<int32_t>(images, 0, 1); // Fit to screen: Resample is editable
    putAt<uint32_t>(images, 20, kRed);
    putAt<int32_t>(images, 28, 1); // transition priority, not on this page
    putAt<int32_t>(captions, 0, 1);
    putAt<int32_t>(captions, 84, 12);
    putAt<uint32_t>(captions, 96, kRed);
    putAt<uint32_t>(captions, 100, kRed);
    putAt<int32_t>(videos, 0, 0);
    putAt<double>(videos, 8, 1.0);
    putAt<int32_t>(audio, 0, 5);
    const std::pair<const char*, std::vector<uint8_t>*> blocks[] = {
        {"Display", &display}, {"Images", &images},         {"Captions", &captions},
        {"Videos", &videos},   {"Animations", &animations}, {"BackgroundAudio", &audio},
        {"Mouse", &mouse}};
    for (const auto& [name, block] : blocks)
        writeBlock(saver, name, block->data(), static_cast<DWORD>(block->size()));

    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr);
    // The rows by number: General 1, Delay 2, Order 3, Mute 4, Motion 5, Keys
    // 6; Images 7, Size 8, Resample 9, Alignment 10, Sharpen 11, Background
    // Style 12, Custom Background Color 13; Captions 14, Location 15, Font
    // Name 16, Font Size 17, Font Style 18, Font Color 19, Font Shadow Color
    // 20; Videos 21, Size 22, Rate 23; Animations 24, Size 25; Background
    // Audio 26, Delay 27, Order 28; Mouse 29, Sensitivity 30, Button Clicks 31.
    struct Step {
        int number;
        std::vector<UINT> keys;   // to the list (or the delay's number list)
        std::vector<UINT> second; // to the delay's unit list, or the colour popup
    };
    const Step steps[] = {
        {2, {VK_DOWN}, {VK_DOWN}},      // 11 Minutes
        {3, {VK_DOWN}, {}},             // Sequential
        {4, {VK_HOME}, {}},             // Yes
        {5, {VK_END}, {}},              // Lively
        {6, {VK_END}, {}},              // Arrow keys and more
        {8, {VK_END}, {}},              // Tile to screen
        {9, {VK_END}, {}},              // Interpolation
        {10, {VK_END}, {}},             // Bottom Right
        {11, {VK_END}, {}},             // Very Weak
        {13, {}, {VK_RIGHT, VK_RIGHT}}, // Red, Light Orange
        {15, {VK_END}, {}},             // Bottom Right
        {16, {VK_HOME}, {}},            // the first face
        {17, {VK_END}, {}},             // 72
        {18, {VK_END}, {}},             // Bold Italic
        {19, {}, {VK_RIGHT, VK_RIGHT}}, // Red, Light Orange
        {20, {}, {VK_LEFT, VK_LEFT}},   // Red, Gray-50%
        {22, {VK_END}, {}},             // 1/2 Screen
        {23, {VK_END}, {}},             // 1%
        {25, {VK_DOWN}, {}},            // Full Screen
        {27, {VK_END}, {VK_DOWN}},      // 60 Minutes
        {28, {VK_DOWN}, {}},            // Sequential
        {30, {VK_END}, {}},             // Ignore (allow interactive)
        {31, {VK_DOWN}, {}},            // Ignore (allow interactive)
        {12, {VK_DOWN}, {}},            // Random Eyedrop: left open
    };
    std::string firstFace;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.number);
        openRow(rows, s.number);
        HWND e = editor(rows, s.number);
        ASSERT_TRUE(shown(e)) << "no editor";
        const bool delay = s.number == 2 || s.number == 27;
        const bool colour = s.number == 13 || s.number == 19 || s.number == 20;
        if (colour) {
            key(e, VK_RETURN);
            HWND popup = waitForColourPopup(c);
            ASSERT_NE(popup, nullptr) << "no colour popup";
            for (UINT k : s.second)
                key(popup, k);
            key(popup, VK_RETURN);
            continue;
        }
        HWND list = delay ? ::GetDlgItem(e, 1) : e;
        for (UINT k : s.keys)
            key(list, k);
        if (delay)
            for (UINT k : s.second)
                key(::GetDlgItem(e, 2), k);
        if (s.number == 16) {
            char text[LF_FACESIZE + 1] = {};
            sendWithin(e, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
            firstFace = text;
        }
    }
    ASSERT_FALSE(firstFace.empty());
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);

    putAt<int32_t>(display, 0, 11);
    putAt<int32_t>(display, 4, 1);
    putAt<int32_t>(display, 8, 1);
    putAt<int32_t>(display, 12, 1);
    putAt<int32_t>(images, 0, 7);
    putAt<int32_t>(images, 4, 2);
    putAt<int32_t>(images, 8, 7);
    putAt<int32_t>(images, 12, 9);
    putAt<int32_t>(images, 16, 1);
    putAt<uint32_t>(images, 20, 0x5BADFF); // 255, 173, 91
    putAt<int32_t>(captions, 0, 6);
    std::fill(captions.begin() + 4, captions.begin() + 84, 0);
    std::memcpy(&captions[4], firstFace.data(), firstFace.size());
    putAt<int32_t>(captions, 84, 72);
    putAt<int32_t>(captions, 88, 1);
    putAt<int32_t>(captions, 92, 1);
    putAt<uint32_t>(captions, 96, 0x5BADFF);
    putAt<uint32_t>(captions, 100, 0x666666);
    putAt<int32_t>(videos, 0, 7);
    putAt<double>(videos, 8, 0.01);
    putAt<int32_t>(animations, 0, 1);
    putAt<int32_t>(audio, 0, 60);
    putAt<int32_t>(audio, 4, 1);
    putAt<int32_t>(audio, 8, 1);
    putAt<int32_t>(mouse, 0, 3);
    putAt<int32_t>(mouse, 4, 1);
    for (const auto& [name, block] : blocks) {
        std::vector<uint8_t> stored;
        EXPECT_TRUE(readRegBinary(saver.options(), name, stored)) << name;
        EXPECT_EQ(stored, *block) << name;
    }
    // The Motion and Keys rows' choices, integers beside the blocks.
    HKEY k = nullptr;
    ASSERT_EQ(::RegOpenKeyA(HKEY_CURRENT_USER, saver.options().c_str(), &k), ERROR_SUCCESS);
    DWORD motion = 99, size = sizeof motion;
    EXPECT_EQ(
        ::RegQueryValueExA(k, "Motion", nullptr, nullptr, reinterpret_cast<BYTE*>(&motion), &size),
        ERROR_SUCCESS);
    DWORD keys = 99;
    size = sizeof keys;
    EXPECT_EQ(
        ::RegQueryValueExA(k, "Keys", nullptr, nullptr, reinterpret_cast<BYTE*>(&keys), &size),
        ERROR_SUCCESS);
    ::RegCloseKey(k);
    EXPECT_EQ(motion, 2u); // Lively
    DWORD blur = 99;
    ASSERT_TRUE(readRegDword(saver.options(), "BackgroundBlur", blur));
    EXPECT_EQ(blur, 0u); // Random Eyedrop
    EXPECT_EQ(keys, 2u); // Arrow keys and more
}

namespace {

// Runs on a display of two monitors (its own CTest entry): the Monitors row
// under General, from the stored value to the registry on OK.
TEST(OptionsPageMonitors, RowRoundTripsThroughTheDialog) {
    ASSERT_GE(::GetSystemMetrics(SM_CMONITORS), 2) << "needs a display of several monitors";
    // General (0): Delay (1), Order (2), Monitors (3); Mouse (4): Sensitivity (5).
    Saver saver("Options Monitors", kGeneralAndMouse);
    HKEY k = nullptr;
    ASSERT_EQ(::RegCreateKeyA(HKEY_CURRENT_USER, saver.options().c_str(), &k), ERROR_SUCCESS);
    const DWORD stored = 2; // "Same picture on each"
    ::RegSetValueExA(k, "Monitors", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&stored),
                     sizeof stored);
    ::RegCloseKey(k);

    Configure c(saver);
    HWND rows = optionRows(c);
    ASSERT_NE(rows, nullptr) << "no option grid";
    click(rows, 3, kValueX);
    HWND monitors = editor(rows, 4);
    ASSERT_TRUE(shown(monitors)) << "the Monitors list did not open";
    key(monitors, VK_DOWN); // "Same picture on each" -> "Primary monitor only"
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    DWORD value = 99;
    ASSERT_TRUE(readRegDword(saver.options(), "Monitors", value));
    EXPECT_EQ(value, 3u);
    EXPECT_EQ(readInts(saver, "Display").size(), 4u); // the blocks are written as before
}

} // namespace
