/*
 * Converts text between narrow code pages and UTF-16 with the system's conversion calls. Each
 * conversion takes two passes: one to measure the result, then one to convert into a buffer of
 * that length.
 */
#include "framework/wide_text.h"

#include <windows.h>

#include <climits>
#include <cstring>

namespace {

std::u16string wideFrom(UINT codePage, DWORD flags, const char* text, size_t size) {
    // The system calls take an int length, so text longer than that, like empty text, gives an
    // empty result.
    if (size == 0 || size > INT_MAX)
        return {};
    // With MB_ERR_INVALID_CHARS a bad UTF-8 byte makes this return 0, which gives an empty result.
    const int n = ::MultiByteToWideChar(codePage, flags, text, static_cast<int>(size), nullptr, 0);
    if (n <= 0)
        return {};
    std::u16string out(static_cast<size_t>(n), u'\0');
    ::MultiByteToWideChar(codePage, flags, text, static_cast<int>(size),
                          reinterpret_cast<wchar_t*>(out.data()), n);
    return out;
}

} // namespace

std::u16string wideFromUtf8(const std::string& text) {
    return wideFrom(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), text.size());
}

std::string utf8FromWide(const std::u16string& text) {
    if (text.empty() || text.size() > INT_MAX)
        return {};
    const int size = static_cast<int>(text.size());
    const int n =
        ::WideCharToMultiByte(CP_UTF8, 0, wideChars(text), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wideChars(text), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring wideFromAnsi(const std::string& text) {
    const std::u16string wide = wideFrom(CP_ACP, 0, text.c_str(), std::strlen(text.c_str()));
    // Each UTF-16 unit becomes one wchar_t, which has the same size, as the header asserts.
    return std::wstring(wide.begin(), wide.end());
}

std::u16string wideFromWindows1252(const std::string& text) {
    return wideFrom(1252, 0, text.data(), text.size());
}
