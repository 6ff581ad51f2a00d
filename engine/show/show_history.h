#pragma once
// What the primary monitor's pane has shown, for the arrow keys: Left steps
// back through the pictures shown before, Right forward again, and once the
// newest is on screen Right asks the show for the next picture of its order.
// The other monitors' panes keep their own order and are not stepped.
// Portable: no <windows.h>.
#include <cstddef>
#include <cstdint>
#include <deque>

// One picture on screen: an item of the store, or a picture the folder walk
// found (its number in the walk's list).
struct ShownPicture {
    int32_t item = -1;
    bool fromFolders = false;
    bool operator==(const ShownPicture&) const = default;
};

class ShowHistory {
public:
    // At least the last 50 pictures can be stepped back to.
    static constexpr size_t kDefaultCapacity = 64;

    explicit ShowHistory(size_t capacity = kDefaultCapacity)
        : capacity_(capacity > 0 ? capacity : 1) {}

    // A picture of the show's order came on screen: it becomes the newest
    // (the oldest goes beyond the capacity) and the one on screen. Pictures
    // met again by stepping are not noted.
    void shown(const ShownPicture& picture);
    // Left: the picture before the one on screen, which becomes the one on
    // screen; false (nothing changes) when there is none.
    bool back(ShownPicture& picture);
    // Right after Left: the picture after the one on screen; false when the
    // one on screen is the newest (the show's order goes on).
    bool forward(ShownPicture& picture);
    // A step back is on screen, not the newest picture.
    bool steppedBack() const { return !entries_.empty() && cursor_ + 1 < entries_.size(); }
    // The picture on screen; false before any.
    bool current(ShownPicture& picture) const;
    // The picture is never shown again: every note of it goes; the one on
    // screen becomes the one before it (or after it, when it was the first).
    void forget(const ShownPicture& picture);

    size_t size() const { return entries_.size(); }
    size_t capacity() const { return capacity_; }

private:
    std::deque<ShownPicture> entries_;
    size_t cursor_ = 0; // the one on screen
    size_t capacity_;
};
