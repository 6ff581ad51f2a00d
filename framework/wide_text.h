// Text between the program's narrow forms (UTF-8, the ANSI code page,
// Windows-1252) and the system's wide characters (UTF-16).
#pragma once

#include <string>

// UTF-8 to UTF-16 and back; invalid input gives an empty result.
std::u16string wideFromUtf8(const std::string& text);
std::string utf8FromWide(const std::u16string& text);

// Text of the ANSI code page (what the system's "A" calls take), up to its
// first zero, as wide text.
std::wstring wideFromAnsi(const std::string& text);

// Windows-1252 text as wide text.
std::u16string wideFromWindows1252(const std::string& text);

// The characters of wide text as the system's "W" calls take them.
inline const wchar_t* wideChars(const std::u16string& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.c_str());
}
