/*
 * Keeps the list of pictures the user hid and turns it into and out of the stored bytes. A picture
 * is identified by its path, its size and its time last written. add refuses bad paths and skips
 * duplicates, encode and decode work in little-endian through put and get, and the load and save
 * functions pass those bytes through the profile only when the location is usable.
 */
#include "engine/settings/hidden_pictures.h"

#include <algorithm>

namespace {

// Folds only the ASCII letters a to z; every other unit, accented letters included, must match
// exactly.
char16_t folded(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Paths on the system's file systems match letters of either case.
bool samePath(std::u16string_view a, std::u16string_view b) {
    // Paths of different lengths never match, so the fold is applied unit by unit with no change
    // in length.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](char16_t x, char16_t y) { return folded(x) == folded(y); });
}

bool usablePath(std::u16string_view path) {
    return !path.empty() && path.size() <= kMaxHiddenPathUnits &&
           path.find(u'\0') == std::u16string_view::npos;
}

// Writes the low byte first, keeping only the width lowest bytes: put(bytes, 0x0102, 2) appends 02
// then 01.
void put(std::vector<uint8_t>& bytes, uint64_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Reads back what put wrote, for example bytes 02 01 at width 2 give 0x0102. The caller must check
// that width bytes remain.
uint64_t get(const uint8_t* p, int width) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}

} // namespace

// Scans the list, so each call costs time in proportion to the list's length, up to
// kMaxHiddenPictures.
bool HiddenPictures::contains(std::u16string_view path, uint64_t size, uint64_t written) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const HiddenPicture& p) {
        return p.size == size && p.written == written && samePath(p.path, path);
    });
}

bool HiddenPictures::add(const HiddenPicture& picture) {
    if (!usablePath(picture.path))
        return false;
    // Duplicates are checked before the size limit, so adding a picture that is already on a full
    // list still returns true.
    if (contains(picture.path, picture.size, picture.written))
        return true;
    if (entries_.size() >= kMaxHiddenPictures)
        return false;
    entries_.push_back(picture);
    return true;
}

bool HiddenPictures::remove(size_t index) {
    if (index >= entries_.size())
        return false;
    // Later entries move down by one, so an index taken from entries() before the call no longer
    // names the same picture.
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

// One picture with a 3-unit path encodes to 8 + 20 + 6 = 34 bytes.
std::vector<uint8_t> HiddenPictures::encode() const {
    std::vector<uint8_t> bytes;
    put(bytes, kHiddenPicturesMark, 4);
    put(bytes, entries_.size(), 4);
    for (const HiddenPicture& p : entries_) {
        put(bytes, p.size, 8);
        put(bytes, p.written, 8);
        put(bytes, p.path.size(), 4);
        for (char16_t c : p.path)
            put(bytes, c, 2);
    }
    return bytes;
}

bool HiddenPictures::decode(const uint8_t* data, size_t size) {
    if (data == nullptr || size < 8 || get(data, 4) != kHiddenPicturesMark)
        return false;
    const uint64_t count = get(data + 4, 4);
    if (count > kMaxHiddenPictures)
        return false;
    // Entries are built in a separate list so that a failure at any point leaves entries_ as it
    // was.
    std::vector<HiddenPicture> entries;
    size_t at = 8;
    for (uint64_t i = 0; i < count; ++i) {
        // Each picture needs 20 fixed bytes: the size (8), the time written (8) and the unit count
        // (4). at never passes size, so the subtraction cannot wrap.
        if (size - at < 20)
            return false;
        HiddenPicture p;
        p.size = get(data + at, 8);
        p.written = get(data + at + 8, 8);
        const uint64_t units = get(data + at + 16, 4);
        at += 20;
        // Checked before anything is sized from it.
        if (units == 0 || units > kMaxHiddenPathUnits || (size - at) / 2 < units)
            return false;
        p.path.resize(static_cast<size_t>(units));
        for (size_t u = 0; u < units; ++u)
            p.path[u] = static_cast<char16_t>(get(data + at + 2 * u, 2));
        at += static_cast<size_t>(units) * 2;
        if (!usablePath(p.path))
            return false;
        entries.push_back(std::move(p));
    }
    // Bytes left over after the last picture make the whole value invalid.
    if (at != size)
        return false;
    entries_ = std::move(entries);
    return true;
}

// Whether the list is replaced is decided by decode.
bool loadHiddenPictures(const RegistryLocation& where, Profile& profile, HiddenPictures& list) {
    if (!where.usable)
        return false;
    std::vector<uint8_t> stored;
    return readProfileBinary(profile, ProfileValue::HiddenPictures, stored) &&
           list.decode(stored.data(), stored.size());
}

bool saveHiddenPictures(const RegistryLocation& where, Profile& profile,
                        const HiddenPictures& list) {
    if (!where.usable)
        return false;
    const std::vector<uint8_t> bytes = list.encode();
    return writeProfileBinary(profile, ProfileValue::HiddenPictures, bytes.data(), bytes.size());
}
