/*
 * Encodes and decodes the folders record, checking each folder by the same rule in both
 * directions: non-empty, at most kFolderSourceMaxPath bytes, no zero byte, and well-formed UTF-8.
 * Because of this, a source that encodes also decodes to an equal value. Beside the record code
 * are the test that keeps a store's default folders on this machine, and the expansion of %NAME%
 * through a lookup the caller supplies.
 */
#include "engine/records/folder_source.h"

#include <cstring>

namespace {

// Appends v low byte first: 0x01020304 gives 04 03 02 01.
void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads four bytes low byte first; the caller has already checked that four bytes are there.
uint32_t getU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The zero-byte test matters because the record ends each folder with a zero, so a zero inside a
// folder would split it in two on reading.
bool validFolder(const std::string& folder) {
    return !folder.empty() && folder.size() <= kFolderSourceMaxPath &&
           folder.find('\0') == std::string::npos && isValidUtf8(folder);
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Characters of an environment variable's name as Windows programs write
// them: letters, digits, '_', and the parentheses and blank of
// "ProgramFiles(x86)".
bool isNameCharacter(char c) {
    return isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '_' || c == '(' || c == ')' ||
           c == ' ';
}

} // namespace

bool isLocalDefaultFolder(std::string_view folder) {
    // The length of at least three lets "C:" (too short) fall through to false, and the separator
    // test refuses the drive-relative "C:x".
    if (folder.size() >= 3 && isAsciiLetter(folder[0]) && folder[1] == ':' &&
        isSeparator(folder[2]))
        return true; // "C:\..."; nothing after the root leaves the drive
    // The name between the first two percent signs must be non-empty and made of name characters,
    // and the closing % must end the text or be followed by a separator. "%USERPROFILE%\Pictures"
    // passes, while "%%" and "%A%B" do not.
    if (folder.size() >= 3 && folder[0] == '%') {
        const size_t close = folder.find('%', 1);
        if (close == std::string_view::npos || close == 1)
            return false;
        for (size_t i = 1; i < close; ++i)
            if (!isNameCharacter(folder[i]))
                return false;
        return close + 1 == folder.size() || isSeparator(folder[close + 1]);
    }
    return false;
}

bool isValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<uint8_t>(text[i]);
        size_t extra = 0;
        uint32_t cp = 0, low = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if ((c & 0xE0) == 0xC0) {
            extra = 1, cp = c & 0x1F, low = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, cp = c & 0x0F, low = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, cp = c & 0x07, low = 0x10000;
        } else {
            return false;
        }
        // Fewer than extra + 1 bytes remain, so the sequence is cut short.
        if (text.size() - i <= extra)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            const auto next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Refuses overlong forms (C0 80 builds 0, which is below 0x80), values past U+10FFFF and
        // surrogate halves; E2 82 AC builds 0x20AC and passes.
        if (cp < low || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool encodeFolderSource(const FolderSource& source, std::vector<uint8_t>& bytes) {
    // Every folder is checked before anything is written, so a false return leaves no partial
    // record in bytes.
    bytes.clear();
    if (source.folders.size() > kFolderSourceMaxFolders)
        return false;
    for (const std::string& folder : source.folders)
        if (!validFolder(folder))
            return false;
    putU32(bytes, kFolderSourceVersion);
    putU32(bytes, source.includeSubfolders ? 1 : 0);
    putU32(bytes, static_cast<uint32_t>(source.folders.size()));
    for (const std::string& folder : source.folders) {
        bytes.insert(bytes.end(), folder.begin(), folder.end());
        bytes.push_back(0);
    }
    return true;
}

bool decodeFolderSource(const uint8_t* data, size_t size, FolderSource& source) {
    // Resetting first means every false return leaves source as a default value with no folders.
    source = FolderSource{};
    source.folders.clear();
    if (data == nullptr || size < kFolderSourceHeaderSize || getU32(data) != kFolderSourceVersion)
        return false;
    const uint32_t count = getU32(data + 8);
    if (count > kFolderSourceMaxFolders)
        return false;
    FolderSource read;
    read.includeSubfolders = getU32(data + 4) != 0;
    size_t at = kFolderSourceHeaderSize;
    for (uint32_t i = 0; i < count; ++i) {
        // The search is bounded by size - at, so a folder whose zero is missing is refused instead
        // of being read past the end; when at equals size, it finds nothing.
        const void* zero = std::memchr(data + at, 0, size - at);
        if (zero == nullptr)
            return false;
        const size_t end = static_cast<size_t>(static_cast<const uint8_t*>(zero) - data);
        std::string folder(reinterpret_cast<const char*>(data + at), end - at);
        if (!validFolder(folder))
            return false;
        read.folders.push_back(std::move(folder));
        at = end + 1;
    }
    // Trailing bytes refuse the record; with a count of 0, the size must be exactly the 12-byte
    // header.
    if (at != size)
        return false;
    // The list is built in read and moved in only on success, so source never holds part of a
    // list.
    source = std::move(read);
    return true;
}

std::string expandEnvironment(const std::string& text, const EnvironmentLookup& lookup) {
    // The long-path form names a folder literally.
    if (text.compare(0, 4, "\\\\?\\") == 0)
        return text;
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '%') {
            out.push_back(text[i++]);
            continue;
        }
        const size_t close = text.find('%', i + 1);
        // A lone % with no partner is copied together with the rest of the text.
        if (close == std::string::npos) {
            out.append(text, i, std::string::npos);
            break;
        }
        // Example, with TEMP known: in "100%%TEMP%", the first pair gives an empty name, so one %
        // is kept; the scan then restarts at the second %, and "%TEMP%" expands.
        const std::string name = text.substr(i + 1, close - i - 1);
        std::string value;
        if (!name.empty() && lookup && lookup(name, value)) {
            out += value;
            i = close + 1;
        } else {
            // Not a variable: keep the first % and look again from the second,
            // which may open a name of its own.
            out.push_back('%');
            ++i;
            out.append(text, i, close - i);
            i = close;
        }
    }
    return out;
}
