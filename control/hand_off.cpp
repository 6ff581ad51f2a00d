/*
 * Checks a handed-off link against the header's policy in three steps: a case-insensitive scheme
 * prefix, a host that starts right after it, then a scan of every byte of the link.
 */
#include "control/hand_off.h"

namespace {

// Only the string's letters are folded, so the prefix must be given in small letters; a string
// shorter than the prefix fails.
bool startsWithNoCase(const std::string& s, const char* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
        if (i >= s.size())
            return false;
        char c = s[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

} // namespace

bool isOpenableUrl(const std::string& url) {
    size_t hostStart = 0;
    if (startsWithNoCase(url, "http://"))
        hostStart = 7;
    else if (startsWithNoCase(url, "https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/' || url[hostStart] == '\\')
        return false;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '"')
            return false;
    }
    return true;
}
