/*
 * Checks text that arrives through the hand-off before it is opened. isOpenableUrl accepts only
 * web and mail links, and mail query fields are checked by mailQueryAllowed. folderFromHandOff
 * accepts only a drive or share path after the folder prefix. The small helpers do
 * case-insensitive prefix matching and hex decoding, and nothing keeps state between calls.
 */
#include "common/hand_off.h"

namespace {

// Only the characters of s are folded to lower case, so every prefix passed in must be written in
// lower case. An s shorter than the prefix gives false.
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

// Any character that is not a hex digit gives -1, which the caller treats as a broken %XX escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A mail link's query ("?subject=...&body=..."): every field must be one that
// only fills in the message. Mail programs decode %XX in field names, so the
// names are compared decoded.
bool mailQueryAllowed(const std::string& query) {
    size_t start = 0;
    // The test uses <= so that an empty last field, as after a trailing "&", is checked too. An
    // empty query is one empty field, so "mailto:a?" is refused.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string field = query.substr(start, end - start);
        std::string name;
        for (size_t i = 0; i < field.size() && field[i] != '='; ++i) {
            char c = field[i];
            if (c == '%') {
                // Two characters must follow the '%', so "%6" at the end of a field is refused
                // rather than read past the field.
                const int high = i + 2 < field.size() ? hexValue(field[i + 1]) : -1;
                const int low = high >= 0 ? hexValue(field[i + 2]) : -1;
                if (low < 0)
                    return false;
                // For example, "%62ody" decodes 0x62 to 'b', so the name becomes "body".
                c = static_cast<char>(high * 16 + low);
                i += 2;
            }
            // Case is folded after decoding, so "%53ubject" reads as "Subject" and then as
            // "subject".
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            name += c;
        }
        if (name != "subject" && name != "body" && name != "cc" && name != "bcc")
            return false;
        // After the last field, end equals query.size(), so start goes past the end and the loop
        // stops.
        start = end + 1;
    }
    return true;
}

} // namespace

bool isOpenableUrl(const std::string& url) {
    size_t rest = 0;
    bool mail = false;
    if (startsWithNoCase(url, "http://")) {
        rest = 7;
    } else if (startsWithNoCase(url, "https://")) {
        rest = 8;
    } else if (startsWithNoCase(url, "mailto:")) {
        rest = 7;
        mail = true;
    } else {
        return false;
    }
    // A host (or an address) must follow: "http:///x" and "http:\\share" name none.
    if (rest >= url.size() || url[rest] == '/' || url[rest] == '\\')
        return false;
    // The whole link is scanned, scheme included. A blank anywhere refuses it.
    for (char ch : url) {
        const auto c = static_cast<unsigned char>(ch);
        if (c <= 0x20 || c == 0x7F || c == '"')
            return false;
    }
    // The query starts at the first '?', and it is only checked for mail links. A web link may
    // carry any query.
    const size_t query = url.find('?');
    if (mail && query != std::string::npos && !mailQueryAllowed(url.substr(query + 1)))
        return false;
    return true;
}

bool folderFromHandOff(const std::string& text, std::string& folder) {
    // The prefix is compared with case kept, unlike the schemes of isOpenableUrl.
    const size_t prefix = std::char_traits<char>::length(kFolderHandOffPrefix);
    if (text.compare(0, prefix, kFolderHandOffPrefix) != 0)
        return false;
    const std::string path = text.substr(prefix);
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const bool drive = path.size() >= 3 && letter(path[0]) && path[1] == ':' && path[2] == '\\';
    // This refuses the "\\\\?" and "\\\\." device forms and a third backslash, which names no
    // server.
    const bool share = path.size() >= 3 && path[0] == '\\' && path[1] == '\\' && path[2] != '\\' &&
                       path[2] != '?' && path[2] != '.';
    if (!drive && !share)
        return false;
    // Unlike a link, a path may hold spaces: only characters below 0x20 are refused.
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '"')
            return false;
    }
    // folder is left untouched when the text is refused.
    folder = path;
    return true;
}
