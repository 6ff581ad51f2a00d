#include "engine/dialog/read_me_page.h"

#include "engine/dialog/resource.h"
#include "framework/system_path.h"

#include <richedit.h>

#include <cctype>
#include <cstdint>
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

// How deep the groups of an RTF text nest. A "\\bin N" run holds N bytes of
// data that may or may not be read as such, so its braces are counted both
// ways and the deeper result is taken.
int rtfGroupDepth(const std::string& text, bool skipBinary) {
    int depth = 0;
    int deepest = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char ch = text[i];
        if (ch == '{') {
            if (++depth > deepest)
                deepest = depth;
            ++i;
        } else if (ch == '}') {
            if (depth > 0)
                --depth;
            ++i;
        } else if (ch != '\\') {
            ++i;
        } else if (i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            // A control word: letters, then an optional signed number.
            size_t end = i + 1;
            while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
                ++end;
            const bool binary = text.compare(i + 1, end - i - 1, "bin") == 0;
            if (end < text.size() && text[end] == '-')
                ++end;
            uint64_t number = 0;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) {
                if (number < text.size())
                    number = number * 10 + static_cast<uint64_t>(text[end] - '0');
                ++end;
            }
            if (end < text.size() && text[end] == ' ')
                ++end;
            if (binary && skipBinary)
                end = number < text.size() - end ? end + static_cast<size_t>(number) : text.size();
            i = end;
        } else {
            i += 2; // an escaped brace or backslash, or another control symbol
        }
    }
    return deepest;
}

// The control's RTF reader fails (and may take the program down) when groups
// nest deeper than this, the outermost group included.
constexpr int kMaxRtfDepth = 32;

bool rtfNestsWithinLimit(const std::string& text) {
    return rtfGroupDepth(text, false) <= kMaxRtfDepth && rtfGroupDepth(text, true) <= kMaxRtfDepth;
}

} // namespace

bool RichTextView::registerClass() {
    // The library registers "RICHEDIT" when it loads and stays loaded for
    // the program's life.
    static const HMODULE library = loadSystemLibrary("riched32.dll");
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
    if (!isRtf(text))
        streamIn(text, SF_TEXT);
    else if (rtfNestsWithinLimit(text))
        streamIn(text, SF_RTF);
    // RTF that nests too deeply for the control leaves it empty.
}

ReadMePage::ReadMePage(const std::string& text) : SettingsPage(IDD_PAGE_READ_ME), text_(text) {}

bool ReadMePage::onInitDialog() {
    view_.attach(item(IDC_READ_ME_TEXT));
    view_.setDefaultFont(reinterpret_cast<HFONT>(::SendMessageA(hwnd(), WM_GETFONT, 0, 0)));
    if (!text_.empty())
        view_.setRichText(text_);
    return true;
}
