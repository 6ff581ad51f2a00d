// The Transitions page, driven as a person would: clicks on the check boxes
// and names of the effect list, double clicks, the keyboard, Select All and
// Select None, the priority list; then OK or Cancel and the registry values
// that the next show reads.
#include "tests/win/dialog/pages_util.h"

using namespace pages_test;

namespace {

constexpr int kEffectsId = 1009, kPriorityId = 1003, kSelectAllId = 1075, kSelectNoneId = 1076;
constexpr int kTransitionsTab = 1; // after Options

TransitionEffect effect(int32_t type, const char* name, int32_t stepDelay, int32_t blockSize,
                        int32_t enabled) {
    TransitionEffect e{};
    e.type = type;
    setFieldText(e.name, name);
    e.stepDelay = stepDelay;
    e.blockSize = blockSize;
    e.enabled = enabled;
    return e;
}

// A user's effect list out of list order, with names in mixed case and an
// unnamed entry that is switched on.
EffectList userEffects() {
    EffectList list{};
    list.entries[0] = effect(1, "Wipe Right", 5, 16, 1);
    list.entries[1] = effect(0, "Cut", 0, 1, 0);
    list.entries[2] = effect(9, "dissolve", 3, 8, 1);
    list.entries[3] = effect(4, "", 7, 7, 1);
    list.entries[4] = effect(12, "Box In", 10, 16, 0);
    list.entries[5] = effect(20, "Spiral", 5, 48, 1);
    list.entries[50] = effect(16, "Blinds", 15, 24, 1);
    return list;
}
// userEffects() as the list shows it.
const std::vector<std::string> kUserListed = {"Blinds",   "Box In", "Cut",
                                              "dissolve", "Spiral", "Wipe Right"};

HWND effectList(const Configure& c) {
    return pageControl(c, kTransitionsPage, kEffectsId);
}

// The list box's own requests with pointers are carried between processes by
// the system, so they take buffers of this process. Texts are asked for in
// UTF-16, the form in which they cross.
std::string itemText(HWND control, UINT msg, int index) {
    wchar_t text[256] = {};
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(control, msg, index, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, kWait,
                          &result);
    text[255] = 0;
    char narrow[512] = {};
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

std::vector<std::string> listedNames(const Configure& c) {
    HWND list = effectList(c);
    std::vector<std::string> names;
    const int n = static_cast<int>(sendWithin(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i)
        names.push_back(itemText(list, LB_GETTEXT, i));
    return names;
}

RECT itemRect(const Configure& c, int index) {
    RECT r{};
    sendWithin(effectList(c), LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    return r;
}

// Points on an item: inside its check box at the left, or on its name.
LPARAM onBox(const RECT& r) {
    return MAKELPARAM(r.left + 8, (r.top + r.bottom) / 2);
}
LPARAM onName(const RECT& r) {
    return MAKELPARAM(r.left + 40, (r.top + r.bottom) / 2);
}

void click(HWND list, LPARAM at) {
    sendWithin(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    sendWithin(list, WM_LBUTTONUP, 0, at);
}

void doubleClick(HWND list, LPARAM at) {
    click(list, at);
    sendWithin(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    sendWithin(list, WM_LBUTTONUP, 0, at);
}

// Whether item `index` shows a check mark: dark pixels in the middle of its box.
bool showsCheck(const Configure& c, int index) {
    HWND list = effectList(c);
    const RECT item = itemRect(c, index);
    const int midY = (item.top + item.bottom) / 2;
    POINT p{item.left + 5, midY - 3};
    ::ClientToScreen(list, &p);
    const RECT inner{p.x, p.y, p.x + 6, p.y + 7};
    int dark = 0;
    for (uint32_t px : captureScreen(inner)) {
        const uint32_t sum = (px & 0xFF) + ((px >> 8) & 0xFF) + ((px >> 16) & 0xFF);
        if (sum < 200)
            ++dark;
    }
    return dark > 0;
}

std::vector<bool> shownChecks(const Configure& c, size_t n) {
    std::vector<bool> checks;
    for (size_t i = 0; i < n; ++i)
        checks.push_back(showsCheck(c, static_cast<int>(i)));
    return checks;
}

int selectedPriority(const Configure& c) {
    return static_cast<int>(
        sendWithin(pageControl(c, kTransitionsPage, kPriorityId), CB_GETCURSEL, 0, 0));
}

std::string priorityText(const Configure& c, int index) {
    return itemText(pageControl(c, kTransitionsPage, kPriorityId), CB_GETLBTEXT, index);
}

bool sameBytes(const EffectList& a, const EffectList& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string describe(const EffectList& list) {
    std::string s;
    for (int i = 0; i < kEffectCount; ++i) {
        const TransitionEffect& e = list.entries[i];
        if (e.type || e.name[0] || e.stepDelay || e.blockSize || e.enabled)
            s +=
                std::to_string(i) + ":" + fieldText(e.name) + "=" + std::to_string(e.enabled) + " ";
    }
    return s;
}

TEST(TransitionsPage, ClicksKeysAndPriorityReachTheRegistryOnOk) {
    Saver saver("Transitions Ok", "");
    const EffectList stored = userEffects();
    writeUserBlock(saver, "Effects", stored);
    ImageSettings images{};
    images.size = 1;
    images.transitionPriority = 2;
    writeUserBlock(saver, "Images", images);

    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND list = effectList(c);
    ASSERT_NE(list, nullptr) << "no effect list";
    showTab(c, kTransitionsTab, kTransitionsPage);

    EXPECT_EQ(listedNames(c), kUserListed);
    // Blinds, Box In, Cut, dissolve, Spiral, Wipe Right
    const std::vector<bool> opening = {true, false, false, true, true, true};
    EXPECT_EQ(waitForScreen([&] { return shownChecks(c, 6); }, opening), opening);
    EXPECT_EQ(selectedPriority(c), 2);
    EXPECT_EQ(priorityText(c, 0) + "," + priorityText(c, 1) + "," + priorityText(c, 2),
              "Low,Normal,High");

    click(list, onBox(itemRect(c, 2)));        // Cut: on
    click(list, onName(itemRect(c, 0)));       // Blinds: only selected
    doubleClick(list, onName(itemRect(c, 4))); // Spiral: off
    doubleClick(list, onBox(itemRect(c, 5)));  // Wipe Right: two clicks, stays on
    click(list, onName(itemRect(c, 1)));       // Box In: selected
    key(list, VK_DOWN);                        // to Cut
    key(list, VK_DOWN);                        // to dissolve
    key(list, VK_SPACE);                       // dissolve: off
    ::RedrawWindow(list, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const std::vector<bool> toggled = {true, false, true, false, false, true};
    EXPECT_EQ(waitForScreen([&] { return shownChecks(c, 6); }, toggled), toggled);

    HWND priority = pageControl(c, kTransitionsPage, kPriorityId);
    key(priority, VK_UP);
    key(priority, VK_UP); // High -> Normal -> Low
    EXPECT_EQ(selectedPriority(c), 0);

    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);

    EffectList expected = stored;
    expected.entries[1].enabled = 1; // Cut
    expected.entries[2].enabled = 0; // dissolve
    expected.entries[5].enabled = 0; // Spiral
    EffectList saved{};
    ASSERT_TRUE(readUserBlock(saver, "Effects", saved));
    EXPECT_TRUE(sameBytes(saved, expected))
        << "saved " << describe(saved) << "\nexpected " << describe(expected);
    ImageSettings savedImages{};
    ASSERT_TRUE(readUserBlock(saver, "Images", savedImages));
    ImageSettings expectedImages = images;
    expectedImages.transitionPriority = 0;
    EXPECT_EQ(std::memcmp(&savedImages, &expectedImages, sizeof images), 0);
}

TEST(TransitionsPage, SelectAllAndSelectNoneSwitchEveryListedEffect) {
    const struct {
        const char* what;
        std::vector<int> buttons;
        int32_t mark;
    } cases[] = {
        {"Select None", {kSelectNoneId}, 0},
        {"Select None, then Select All", {kSelectNoneId, kSelectAllId}, 1},
        {"Select All, then Select None", {kSelectAllId, kSelectNoneId}, 0},
    };
    int n = 0;
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        Saver saver("Transitions Select " + std::to_string(n++), "");
        const EffectList stored = userEffects();
        writeUserBlock(saver, "Effects", stored);
        Configure c(saver);
        ASSERT_NE(c.dialog, nullptr);
        showTab(c, kTransitionsTab, kTransitionsPage);
        for (int button : t.buttons)
            pressPageButton(c, kTransitionsPage, button);
        pressButton(c, IDOK);
        EXPECT_EQ(c.finish(), 0);

        EffectList expected = stored;
        for (TransitionEffect& e : expected.entries)
            if (e.name[0] != '\0')
                e.enabled = t.mark;
        // The unnamed entry keeps its mark.
        EXPECT_EQ(expected.entries[3].enabled, 1);
        EffectList saved{};
        ASSERT_TRUE(readUserBlock(saver, "Effects", saved));
        EXPECT_TRUE(sameBytes(saved, expected))
            << "saved " << describe(saved) << "\nexpected " << describe(expected);
    }
}

TEST(TransitionsPage, TheAuthorsListSortedInTwoColumns) {
    // The tool's default list: 51 effects, all on.
    Saver saver("Transitions Columns", "");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND list = effectList(c);
    ASSERT_NE(list, nullptr);
    showTab(c, kTransitionsTab, kTransitionsPage);

    const std::vector<std::string> names = listedNames(c);
    ASSERT_EQ(names.size(), 51u);
    for (size_t i = 1; i < names.size(); ++i)
        EXPECT_LE(::lstrcmpiA(names[i - 1].c_str(), names[i].c_str()), 0)
            << names[i - 1] << " before " << names[i];
    EXPECT_TRUE(waitForScreen([&] { return showsCheck(c, 0) && showsCheck(c, 1); }, true));

    // Top to bottom, then the next column at half the list's width.
    RECT client{};
    ::GetClientRect(list, &client);
    const RECT first = itemRect(c, 0);
    EXPECT_EQ(first.left, 0);
    EXPECT_EQ(first.right - first.left, client.right / 2);
    int rows = 1;
    while (rows < 51 && itemRect(c, rows).left == 0) {
        EXPECT_EQ(itemRect(c, rows).top, itemRect(c, rows - 1).bottom);
        ++rows;
    }
    ASSERT_LT(rows, 51) << "one column only";
    EXPECT_EQ(itemRect(c, rows).left, client.right / 2);
    EXPECT_EQ(itemRect(c, rows).top, 0);

    // Right moves to the next column; Space switches that effect off.
    click(list, onName(itemRect(c, 0)));
    key(list, VK_RIGHT);
    key(list, VK_SPACE);
    const std::string switchedOff = names[static_cast<size_t>(rows)];
    pressButton(c, IDOK);
    EXPECT_EQ(c.finish(), 0);
    EffectList saved{};
    ASSERT_TRUE(readUserBlock(saver, "Effects", saved));
    int off = 0;
    for (const TransitionEffect& e : saved.entries) {
        if (e.enabled == 0) {
            ++off;
            EXPECT_EQ(fieldText(e.name), switchedOff);
        }
    }
    EXPECT_EQ(off, 1);
}

TEST(TransitionsPage, CancelWritesNothing) {
    Saver saver("Transitions Cancel", "");
    Configure c(saver);
    ASSERT_NE(c.dialog, nullptr);
    HWND list = effectList(c);
    ASSERT_NE(list, nullptr);
    showTab(c, kTransitionsTab, kTransitionsPage);
    click(list, onBox(itemRect(c, 3)));
    pressPageButton(c, kTransitionsPage, kSelectNoneId);
    key(pageControl(c, kTransitionsPage, kPriorityId), VK_UP);
    clickTab(c, 0);
    clickTab(c, kTransitionsTab);
    pressButton(c, IDCANCEL);
    EXPECT_EQ(c.finish(), 0);
    EXPECT_FALSE(anyOptionValue(saver));
}

} // namespace
