/*
 * Builds the About sheet's two pages and runs the sheet. The General page fills in the warning and
 * the version when it opens. It also gives the home-page item an underlined copy of the dialog
 * font, colours it and shows a hand cursor over it through dialogProc, and opens the address on a
 * click. The page owns that font until it is destroyed. The System Info page fills a two-column
 * list from the gathered facts and keeps the rows, so that Copy puts the same rows on the
 * clipboard.
 */
#include "control/about_sheet_win.h"

#include "control/system_facts_win.h"

#include <shellapi.h>

#include <cstring>
#include <vector>

namespace {

constexpr const char* kWarningText =
    "Warning: this computer program is protected by copyright law and international "
    "treaties. Unauthorized reproduction or distribution of this program, or of any portion "
    "of it, may result in severe civil and criminal penalties, and will be prosecuted to the "
    "maximum extent possible under the law.";

constexpr COLORREF kLinkColour = RGB(0, 0, 255);

// The buffer has room for the terminator; it is then cut to the count actually copied, which may
// be smaller.
std::string itemText(HWND item) {
    const int length = ::GetWindowTextLengthA(item);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    text.resize(static_cast<size_t>(::GetWindowTextA(item, text.data(), length + 1)));
    return text;
}

} // namespace

// The font exists only when onInitDialog found the dialog's font.
CAboutGeneralPage::~CAboutGeneralPage() {
    if (linkFont_)
        ::DeleteObject(linkFont_);
}

bool CAboutGeneralPage::onInitDialog() {
    ::SetDlgItemTextA(hwnd(), IDC_WARNING, kWarningText);
    // With no version known, the product text stays as the resource has it.
    const std::string version = programVersion();
    if (!version.empty()) {
        const std::string text = fillVersion(itemText(item(IDC_PRODUCT)), version);
        ::SetDlgItemTextA(hwnd(), IDC_PRODUCT, text.c_str());
    }
    // The link: the dialog's font underlined, drawn in the link colour.
    LOGFONTA lf{};
    // WM_GETFONT gives null for a dialog using the system font; the link then keeps that font but
    // is still coloured.
    HFONT dialogFont = reinterpret_cast<HFONT>(::SendMessageA(hwnd(), WM_GETFONT, 0, 0));
    if (dialogFont && ::GetObjectA(dialogFont, sizeof lf, &lf)) {
        lf.lfUnderline = TRUE;
        linkFont_ = ::CreateFontIndirectA(&lf);
        ::SendMessageA(item(IDC_HOME_PAGE), WM_SETFONT, reinterpret_cast<WPARAM>(linkFont_), FALSE);
    }
    return true;
}

bool CAboutGeneralPage::onCommand(int id, int notifyCode, HWND control) {
    // A static control sends STN_CLICKED only when it has the SS_NOTIFY style.
    if (id == IDC_HOME_PAGE && notifyCode == STN_CLICKED) {
        ::ShellExecuteA(hwnd(), "open", kHomePageUrl, nullptr, nullptr, SW_SHOWNORMAL);
        return true;
    }
    return PropertyPage::onCommand(id, notifyCode, control);
}

INT_PTR CAboutGeneralPage::dialogProc(UINT msg, WPARAM wp, LPARAM lp) {
    // For this message lp is the control and wp its device context. The brush returned paints the
    // background behind the transparent text.
    if (msg == WM_CTLCOLORSTATIC && reinterpret_cast<HWND>(lp) == item(IDC_HOME_PAGE)) {
        HDC dc = reinterpret_cast<HDC>(wp);
        ::SetTextColor(dc, kLinkColour);
        ::SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<INT_PTR>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    // Setting DWLP_MSGRESULT to TRUE tells the dialog manager the cursor was set, so the arrow is
    // not put back.
    if (msg == WM_SETCURSOR && reinterpret_cast<HWND>(wp) == item(IDC_HOME_PAGE)) {
        ::SetCursor(::LoadCursorA(nullptr, MAKEINTRESOURCEA(32649))); // IDC_HAND
        ::SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, TRUE);
        return TRUE;
    }
    return PropertyPage::dialogProc(msg, wp, lp);
}

bool CAboutSystemInfoPage::onInitDialog() {
    HWND list = item(IDC_INFO_LIST);
    RECT client{};
    ::GetClientRect(list, &client);
    const int width = client.right - client.left;
    // The division comes first: a 400-pixel list gives 400 / 8 * 3 = 150 for Data and 250 for
    // Value.
    const int dataWidth = width / 8 * 3;
    LVCOLUMNA column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.pszText = const_cast<char*>("Data");
    column.cx = dataWidth;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<char*>("Value");
    column.cx = width - dataWidth;
    ::SendMessageA(list, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&column));

    rows_ = systemInfoRows(gatherSystemFacts());
    for (size_t i = 0; i < rows_.size(); ++i) {
        LVITEMA row{};
        row.mask = LVIF_TEXT;
        row.iItem = static_cast<int>(i);
        row.pszText = rows_[i].label.data();
        const int at = static_cast<int>(
            ::SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&row)));
        // The list view reports the index where it placed the row, and the value is set on that
        // row.
        row.iItem = at;
        row.iSubItem = 1;
        row.pszText = rows_[i].value.data();
        ::SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(at),
                       reinterpret_cast<LPARAM>(&row));
    }
    return true;
}

bool CAboutSystemInfoPage::onCommand(int id, int notifyCode, HWND control) {
    if (id == IDC_COPY && notifyCode == BN_CLICKED) {
        copyToClipboard();
        return true;
    }
    return PropertyPage::onCommand(id, notifyCode, control);
}

void CAboutSystemInfoPage::copyToClipboard() {
    const std::string text = systemInfoText(rows_);
    // When another window holds the clipboard, nothing is copied.
    if (!::OpenClipboard(hwnd()))
        return;
    ::EmptyClipboard();
    // There is one byte more for the terminator that CF_TEXT needs.
    if (HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, text.size() + 1)) {
        if (void* p = ::GlobalLock(block)) {
            std::memcpy(p, text.c_str(), text.size() + 1);
            ::GlobalUnlock(block);
            // Once SetClipboardData succeeds the clipboard owns the block; only on failure is it
            // freed here.
            if (!::SetClipboardData(CF_TEXT, block))
                ::GlobalFree(block);
        } else {
            ::GlobalFree(block);
        }
    }
    ::CloseClipboard();
}

void runAboutSheet(HWND owner) {
    // The list view class must be registered before the sheet creates the System Info page.
    INITCOMMONCONTROLSEX classes{sizeof classes, ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&classes);
    // The pages live on the stack, which holds because PropertySheetA returns only when the modal
    // sheet closes.
    CAboutGeneralPage general;
    CAboutSystemInfoPage systemInfo;
    PROPSHEETPAGEA pages[] = {general.sheetPage(), systemInfo.sheetPage()};
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.hInstance = ::GetModuleHandleA(nullptr);
    header.pszCaption = kAboutSheetTitle;
    header.nPages = sizeof pages / sizeof pages[0];
    header.ppsp = pages;
    ::PropertySheetA(&header);
}
