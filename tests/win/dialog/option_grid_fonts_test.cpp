// The option grid's fonts when the system's fonts or colours change, driven
// in-process (another process cannot read a window's font under Wine): every
// editor takes the new fonts, and the old ones are deleted only then.
#include "engine/dialog/option_grid.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

HFONT fontOf(HWND w) {
    return reinterpret_cast<HFONT>(::SendMessageA(w, WM_GETFONT, 0, 0));
}

TEST(OptionGridFonts, ASystemChangeGivesEveryEditorTheNewFonts) {
    HWND parent = ::CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 320, nullptr,
                                    nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    {
        OptionGrid grid;
        const RECT r{0, 0, 400, 300};
        ASSERT_TRUE(grid.create(WS_CHILD | WS_VISIBLE, r, parent, 100, 31));
        OptionItem* category = grid.insert(std::make_unique<CategoryItem>("Captions"));
        auto* list = grid.insert(std::make_unique<ListItem>("Location", ""), category);
        ASSERT_TRUE(list->createEditor());
        list->addChoice("(None)");
        auto* delay = grid.insert(std::make_unique<DelayItem>("Delay between", ""), category);
        ASSERT_TRUE(delay->createEditor({"0", "1"}, {"Seconds", "Minutes"}));
        auto* colour = grid.insert(std::make_unique<ColorItem>("Font Color", ""), category);
        ASSERT_TRUE(colour->createEditor(0, RGB(12, 34, 56), RGB(0, 0, 0)));
        auto* face = grid.insert(std::make_unique<FontItem>("Font Name", ""), category);
        ASSERT_TRUE(face->createEditor());
        grid.expandAll();
        const std::vector<HWND> editors = {list->editor(), ::GetDlgItem(delay->editor(), 1),
                                           ::GetDlgItem(delay->editor(), 2), colour->editor(),
                                           face->editor()};

        HFONT font = grid.normalFont();
        for (HWND e : editors)
            ASSERT_EQ(fontOf(e), font);
        // Called by the settings dialog on a new system font; the grid's own
        // colour-change message does the same.
        for (const bool byMessage : {false, true}) {
            SCOPED_TRACE(byMessage);
            const HFONT old = font, oldBold = grid.boldFont();
            if (byMessage)
                ::SendMessageA(grid.hwnd(), WM_SYSCOLORCHANGE, 0, 0);
            else
                grid.systemChanged();
            font = grid.normalFont();
            EXPECT_NE(font, old);
            EXPECT_EQ(::GetObjectType(font), static_cast<DWORD>(OBJ_FONT));
            EXPECT_EQ(::GetObjectType(grid.boldFont()), static_cast<DWORD>(OBJ_FONT));
            for (HWND e : editors)
                EXPECT_EQ(fontOf(e), font);
            // Nobody holds the old fonts any more: they are gone.
            EXPECT_EQ(::GetObjectType(old), 0u);
            EXPECT_EQ(::GetObjectType(oldBold), 0u);
        }
    }
    ::DestroyWindow(parent);
}

} // namespace
