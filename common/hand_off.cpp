#include "common/hand_off.h"

namespace {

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
    size_t rest = 0;
    if (startsWithNoCase(url, "http://"))
        rest = 7;
    else if (startsWithNoCase(url, "https://"))
        rest = 8;
    else if (startsWithNoCase(url, "mailto:"))
        rest = 7;
    else
        return false;
    // A host (or an address) must follow: "http:///x" and "http:\\share" name none.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '\\')
        return false;
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '"')
            return false;
    }
    return true;
}
