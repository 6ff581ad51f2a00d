#pragma once
// The pictures a folder scan has found, kept compact: one shared pool of
// UTF-16 names (each ended by a zero), and for each picture only its folder's
// number and where its name starts (8 bytes). A folder is kept the same way,
// so a picture's full path is put together only when it is shown. The scanner
// thread appends while the show worker reads; every operation takes the lock.
// Portable: no <windows.h>.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kPathSeparator = u'\\';

class FoundPictures {
public:
    static constexpr uint32_t kNoFolder = 0xFFFFFFFFu;

    // A root folder (its full path as name) whose number among the show's
    // roots is root; returns its folder number (kNoFolder when full).
    uint32_t addRoot(uint32_t root, std::u16string_view name);
    // A sub-folder of parent, or with parent kNoFolder a root numbered after
    // the roots added so far; returns its number (kNoFolder when full).
    uint32_t addFolder(uint32_t parent, std::u16string_view name);
    // A picture of folder; false when the list is full (4 G entries or pool).
    bool addPicture(uint32_t folder, std::u16string_view name);
    // A picture the walk passed over because its data is not on this machine
    // (a cloud placeholder, an offline file): reading it would fetch it.
    void countRemote();
    size_t remoteCount() const;
    // The scan is over (finished or stopped): no picture will be added.
    void finish();
    void reset();

    size_t count() const;
    bool finished() const;
    // Count and finished together, as one look at the list.
    size_t snapshot(bool& finished) const;

    // The picture's full path: root, sub-folders and name, joined by '\'.
    std::u16string path(size_t index) const;
    std::u16string name(size_t index) const;
    // The name of the folder the picture lies in (a root's last component).
    std::u16string folderName(size_t index) const;
    // Which root the picture came from (its number among the show's roots),
    // and its path below that root.
    uint32_t rootOf(size_t index) const;
    std::u16string relativePath(size_t index) const;

    // Bytes held by the list (capacities, not sizes), for the measurements.
    size_t bytesHeld() const;
    // Of which the names themselves.
    size_t nameBytes() const;

private:
    struct Entry {
        uint32_t folder; // a picture's folder, or a folder's parent
        uint32_t name;   // offset of the name in the pool
    };
    const char16_t* nameAt(uint32_t offset) const { return pool_.data() + offset; }
    bool addName(std::u16string_view name, uint32_t& offset);
    std::u16string folderPath(uint32_t folder, uint32_t* root, bool relative) const;

    mutable std::mutex lock_;
    std::vector<char16_t> pool_;
    std::vector<Entry> folders_;
    std::vector<Entry> pictures_;
    struct Root {
        uint32_t folder; // its folder number
        uint32_t root;   // its number among the show's roots
    };
    std::vector<Root> roots_;
    size_t remote_ = 0;
    bool finished_ = false;
};
