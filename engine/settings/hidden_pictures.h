#pragma once
// The pictures of a folder show the user asked never to see again (the H
// key during the show). The user's files are never touched: the list is the
// user's own, kept beside the Options values as "HiddenPictures" (REG_BINARY,
// little-endian: uint32 kHiddenPicturesMark, uint32 count; per picture uint64
// size in bytes, uint64 time last written (the system's file time), uint32 n,
// then n UTF-16 units of its full path, 1 to kMaxHiddenPathUnits, no zero
// unit). A picture is the same only when its path (letters of any case), its
// size and its time last written all match: a file replaced under the same
// name shows again. Portable: no <windows.h>.
#include "engine/settings/settings_persistence.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr uint32_t kHiddenPicturesMark = 0x31504B48u; // "HKP1"
inline constexpr size_t kMaxHiddenPictures = 10000;
inline constexpr size_t kMaxHiddenPathUnits = 32767;

struct HiddenPicture {
    std::u16string path;
    uint64_t size = 0;
    uint64_t written = 0;
};

class HiddenPictures {
public:
    bool contains(std::u16string_view path, uint64_t size, uint64_t written) const;
    // False when the path is empty, too long or holds a zero unit, or the list
    // is full; a picture already on the list is not added twice (true).
    bool add(const HiddenPicture& picture);
    // Gives picture `index` back to the show; false when there is none.
    bool remove(size_t index);
    const std::vector<HiddenPicture>& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }

    std::vector<uint8_t> encode() const;
    // False, leaving the list as it was, unless the bytes are a whole value.
    bool decode(const uint8_t* data, size_t size);

private:
    std::vector<HiddenPicture> entries_;
};

// The part of a folder store's settings the Pictures page changes when it
// gives the hidden pictures back (beside kFolderListPart, kFolderCaptionPart).
inline constexpr unsigned kHiddenPicturesPart = 4;

// Read and written only where the location is usable; a stored value that
// does not decode reads as an empty list.
bool loadHiddenPictures(const RegistryLocation& where, Profile& profile, HiddenPictures& list);
bool saveHiddenPictures(const RegistryLocation& where, Profile& profile,
                        const HiddenPictures& list);
