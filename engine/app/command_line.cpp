/*
 * Turns the argument text after the program name into a mode and the number that may follow the
 * switch. The text is trimmed and split at its first blank or, when it has none, at its first
 * colon. The part after the split is read as a signed decimal. The part before, trimmed again, is
 * compared without regard to case against the four switches in slash or dash form. An empty or
 * unrecognised switch keeps the default mode, Configure.
 */
#include "engine/app/command_line.h"

#include <cctype>
#include <string>

namespace {

// The cast to unsigned char keeps characters above 127 from reaching isspace as negative values,
// which it does not accept.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Leading white space and one sign, then digits up to the first other
// character; no digits gives 0. Overlong numbers saturate rather than wrap.
intptr_t readSignedDecimal(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && isBlank(s[i]))
        ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    intptr_t value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        int digit = s[i] - '0';
        // The check comes before the multiply, so value * 10 + digit can never pass INTPTR_MAX;
        // once at the limit, every further digit leaves it there.
        if (value > (INTPTR_MAX - digit) / 10)
            value = INTPTR_MAX; // saturate; the remaining digits are read and ignored
        else
            value = value * 10 + digit;
    }
    // Negating a saturated value gives -INTPTR_MAX, which fits; " -12x" gives -12.
    return static_cast<intptr_t>(negative ? -value : value);
}

} // namespace

CommandLine parseCommandLine(std::string_view arguments) {
    std::string_view text = trim(arguments);
    std::string_view switchText = text;
    CommandLine result;

    // A blank wins over a colon: "/p 1234" splits at the blank and "/c:1234" at the colon, and
    // both give 1234 as the number.
    size_t p = text.find(' ');
    if (p == std::string_view::npos)
        p = text.find(':');
    if (p != std::string_view::npos) {
        result.parentHandle = readSignedDecimal(text.substr(p + 1));
        switchText = trim(text.substr(0, p));
    }

    if (switchText.empty() || equalsNoCase(switchText, "/c") || equalsNoCase(switchText, "-c"))
        result.mode = SaverMode::Configure;
    else if (equalsNoCase(switchText, "/p") || equalsNoCase(switchText, "-p"))
        result.mode = SaverMode::Preview;
    else if (equalsNoCase(switchText, "/s") || equalsNoCase(switchText, "-s"))
        result.mode = SaverMode::Show;
    else if (equalsNoCase(switchText, "/a") || equalsNoCase(switchText, "-a"))
        result.mode = SaverMode::ChangePassword;
    return result;
}
