#include "engine/dialog/read_me_page.h"

#include "engine/win/resource.h"

#include <richedit.h>

#include <cstring>

namespace {

// What is left of the text being streamed in.
struct StreamSource {
    const char* next;
    size_t left;
};

// Hands the control as much as it asks for or as remains; the stream ends
// when nothing remains.
DWORD CALLBACK readStream(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
    auto* source = reinterpret_cast<StreamSource*>(cookie);
    size_t n = wanted > 0 ? static_cast<size_t>(wanted) : 0;
    if (n > source->left)
        n = source->left;
    std::memcpy(buffer, source->next, n);
    source->next += n;
    source->left -= n;
    *given = static_cast<LONG>(n);
    return 0;
}

bool isRtf(const std::string& text) {
    return text.compare(0, 5, "{\\rtf") == 0;
}

} // namespace

bool RichTextView::registerClass() {
    // The library registers "RICHEDIT" when it loads and stays loaded for
    // the program's life.
    static const HMODULE library = ::LoadLibraryA("riched32.dll");
    return library != nullptr;
}

void RichTextView::attach(HWND control) {
    control_ = control;
    if (control_)
        ::SendMessageA(control_, EM_EXLIMITTEXT, 0, kTextLimit);
}

void RichTextView::setDefaultFont(HFONT font) {
    if (!control_ || !font)
        return;
    LOGFONTA lf{};
    if (::GetObjectA(font, sizeof lf, &lf) == 0)
        return;
    ::SendMessageA(control_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    CHARFORMATA format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE |
                    CFM_STRIKEOUT | CFM_COLOR;
    format.dwEffects = CFE_AUTOCOLOR; // normal weight, upright, no lines
    const LONG height = lf.lfHeight < 0 ? -lf.lfHeight : lf.lfHeight;
    format.yHeight = dpi > 0 ? ::MulDiv(height, 1440, dpi) : 160; // twips
    format.bCharSet = lf.lfCharSet;
    format.bPitchAndFamily = lf.lfPitchAndFamily;
    static_assert(sizeof format.szFaceName == sizeof lf.lfFaceName);
    std::memcpy(format.szFaceName, lf.lfFaceName, sizeof format.szFaceName);
    format.szFaceName[sizeof format.szFaceName - 1] = '\0';
    ::SendMessageA(control_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
}

void RichTextView::streamIn(const std::string& text, UINT format) {
    StreamSource source{text.data(), text.size()};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = readStream;
    ::SendMessageA(control_, EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
}

void RichTextView::setRichText(const std::string& text) {
    if (!control_)
        return;
    ::SendMessageA(control_, EM_EXLIMITTEXT, 0, kTextLimit);
    streamIn(std::string(), SF_TEXT);
    streamIn(text, isRtf(text) ? SF_RTF : SF_TEXT);
}

ReadMePage::ReadMePage(const std::string& text) : SettingsPage(IDD_PAGE_READ_ME), text_(text) {}

bool ReadMePage::onInitDialog() {
    view_.attach(item(IDC_READ_ME_TEXT));
    view_.setDefaultFont(reinterpret_cast<HFONT>(::SendMessageA(hwnd(), WM_GETFONT, 0, 0)));
    if (!text_.empty())
        view_.setRichText(text_);
    return true;
}
