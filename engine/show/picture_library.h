#pragma once
// The picture library of a folder show: every picture the walks of the user's
// folders have found, kept between shows in a file of its own, with what the
// show has learned of each (its size and time written as the walk saw them,
// its dimensions, orientation and date taken, whether it could not be shown
// and why) and the order's state (which pictures have shown in the running
// round, where a sequential show goes on), so that a show can start from the
// library at once and draw its random order from every picture known, not
// from the first folders of the walk, while the walk runs behind it and its
// listing is merged in (LibraryMerge).
//
// Pictures are kept folder by folder, folders in the walk's order (roots in
// the user's order, a folder before its sub-folders, names in natural order)
// and a folder's pictures by name, so the library's order is the sequential
// show's order. A folder's path is stored once; a picture keeps its name and
// its folder's number. Not thread-safe: whoever shares it holds a lock.
//
// The file (little-endian), all counts bounded by kMaxPictures:
//   header, 32 bytes: magic "KLIB\r\n\x1a\n"; version (u32); folder count;
//     picture count; sequential place (index of the picture last shown, or
//     kNone); the random order's last picture (kNone for none); body bytes.
//   folders: root number (u32), picture count (u32), path length in UTF-16
//     units (u16), the path.
//   pictures, folder by folder: name length (u16), flags (u16: orientation in
//     bits 0-3, PictureFailure in bits 4-7, shown this round in bit 8), size
//     (u64), time written (u64), width, height, date taken as yyyymmdd (u32
//     each), the name.
//   CRC-32 (IEEE) of everything before it.
// Portable: no <windows.h>.
#include "engine/show/random_source.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Why a picture could not be shown; it is not tried again until its file
// changes (its size or time written).
enum class PictureFailure : uint8_t {
    None = 0,
    Unreadable = 1,  // the file could not be read
    NotAPicture = 2, // its first bytes are no picture format
    Undecodable = 3, // no decoder took it, or it is damaged
    Last = Undecodable,
};

// What the walk sees of a picture file.
struct PictureFile {
    uint64_t size = 0;
    uint64_t written = 0; // the file system's time written, as it gives it
};

// What showing a picture teaches.
struct LearnedFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    uint8_t orientation = 0; // 1..8 as EXIF numbers them; 0 not learned yet
    uint32_t dateTaken = 0;  // yyyymmdd; 0 none
};

// How reading a library file went.
enum class LibraryLoad {
    Loaded,
    Foreign,  // not a library file (no magic)
    Outdated, // a library file of another version
    Damaged,  // cut short, a wrong checksum or a layout that does not hold
    TooLarge, // counts past the bounds
    NoMemory,
};

class PictureLibrary {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderBytes = 32;
    static constexpr size_t kMaxPictures = 1000000; // the walk's cap
    static constexpr size_t kMaxFolders = 1000000;
    static constexpr size_t kMaxNameUnits = 32767; // the longest path the system takes

    size_t count() const { return pictures_.size(); }
    size_t folderCount() const { return folders_.size(); }
    bool empty() const { return pictures_.empty(); }

    // A picture's full path (its folder's path, '\', its name), its name and
    // its folder's path.
    std::u16string path(size_t index) const;
    std::u16string_view name(size_t index) const;
    std::u16string_view folderPath(size_t index) const;
    uint32_t rootOf(size_t index) const;
    // The picture with this folder path and name, or kNone.
    uint32_t find(std::u16string_view folder, std::u16string_view name) const;

    PictureFile file(size_t index) const;
    LearnedFacts facts(size_t index) const;
    PictureFailure failure(size_t index) const;
    bool shownThisRound(size_t index) const;

    // The show learned a picture's facts, or that it cannot be shown.
    void learned(size_t index, const LearnedFacts& facts);
    void failed(size_t index, PictureFailure why);

    // Random order: a picture not yet shown in this round (nor failed), drawn
    // evenly over the whole library, and marked shown. When every picture has
    // shown a new round begins, and not with the picture shown last. kNone
    // when no picture can be shown.
    uint32_t nextRandom(RandomSource& random);
    // Sequential order: the picture after the one shown last (wrapping round),
    // passing over failed pictures; kNone when none can be shown.
    uint32_t nextSequential();
    // Pictures still to show in this round (neither shown nor failed).
    size_t leftInRound() const { return left_; }
    uint32_t lastShown() const { return lastShown_; }
    uint32_t sequentialPlace() const { return place_; }
    // Sequential order: the next picture is the one after index.
    void setSequentialPlace(uint32_t index) { place_ = index < count() ? index : kNone; }

    // The file's bytes; false for want of memory.
    bool save(std::vector<uint8_t>& out) const;
    // Replaces the library by a file's contents; on any result but Loaded the
    // library is left empty (the caller rebuilds it from the walk).
    LibraryLoad load(const uint8_t* data, size_t size);

    // Bytes held in memory (capacities), and of them the names.
    size_t bytesHeld() const;
    size_t nameBytes() const;

    void clear();

private:
    friend class LibraryMerge;
    struct Folder {
        uint32_t root;
        uint32_t name; // path's offset in the pool
        uint32_t first;
        uint32_t count;
    };
    struct Picture {
        uint64_t size;
        uint64_t written;
        uint32_t folder;
        uint32_t name;
        uint32_t width;
        uint32_t height;
        uint32_t dateTaken;
        uint8_t orientation;
        uint8_t failure;
        uint8_t shown;
    };
    std::u16string_view textAt(uint32_t offset) const;
    bool addText(std::u16string_view text, uint32_t& offset);
    bool showable(const Picture& p) const { return p.failure == 0; }
    void countLeft();
    uint32_t draw(uint32_t n, RandomSource& random) const;

    std::vector<char16_t> pool_;
    std::vector<Folder> folders_;
    std::vector<Picture> pictures_;
    uint32_t place_ = kNone;     // sequential: the picture shown last
    uint32_t lastShown_ = kNone; // random: the picture shown last
    size_t left_ = 0;
};

// Counts of a merge, for tests and measurements.
struct MergeCounts {
    size_t kept = 0;
    size_t added = 0;
    size_t updated = 0; // size or time changed: facts and failure forgotten
    size_t removed = 0;
};

// Merges a walk's listing into a library: pictures the walk found that the
// library lacks are added (not shown yet in the running round); those whose
// size or time written changed lose what was learned of them, "could not be
// shown" included; those of a listed folder the walk did not find are
// removed. Folders the walk did not reach are kept when the walk did not end,
// and removed when it did. The place of a sequential show and the random
// order's last picture follow their pictures.
class LibraryMerge {
public:
    explicit LibraryMerge(const PictureLibrary& old);
    // A folder the walk listed (its full path) and its root's number; false
    // when the bounds are reached or memory runs out.
    bool folder(uint32_t root, std::u16string_view path);
    // A picture of the folder last given.
    bool picture(std::u16string_view name, const PictureFile& file);
    // The merged library into out (which may be the old one); false when
    // memory runs out (out is then left as it was).
    bool finish(bool walkEnded, PictureLibrary& out);
    const MergeCounts& counts() const { return counts_; }

private:
    struct Listed {
        uint32_t root;
        uint32_t path;      // offset in pool_
        uint32_t oldFolder; // PictureLibrary::kNone when new
        uint32_t first;     // in items_
        uint32_t count;
    };
    struct Item {
        PictureFile file;
        uint32_t name;     // offset in pool_
        uint32_t oldIndex; // PictureLibrary::kNone when new
    };
    std::u16string_view textAt(uint32_t offset) const;
    bool addText(std::u16string_view text, uint32_t& offset);

    const PictureLibrary& old_;
    std::unordered_map<std::u16string_view, uint32_t> oldFolders_;
    std::unordered_map<std::u16string_view, uint32_t> oldNames_; // of the folder listed last
    std::vector<bool> folderListed_;                             // by old folder
    std::vector<char16_t> pool_;
    std::vector<Listed> listed_;
    std::vector<Item> items_;
    bool full_ = false;
    bool failed_ = false;
    MergeCounts counts_;
};

// True when folder path a comes before b in the walk: by root, then by
// components in natural order, a folder before its sub-folders.
bool libraryFolderLess(uint32_t rootA, std::u16string_view a, uint32_t rootB,
                       std::u16string_view b);

// CRC-32 (IEEE 802.3) of data.
uint32_t crc32(const uint8_t* data, size_t size);
