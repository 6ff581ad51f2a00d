#pragma once
// The order of a folder show over a list of pictures that grows while the
// scanner finds more. Random order never shows a picture twice before every
// picture found so far has shown (new finds join the round that is running),
// and a new round does not begin with the picture that ended the last one.
// Sequential order goes in the walk's order (folder by folder, by name) and
// resumes at a saved position: the first picture at or after it in that
// order. The walk begins at the saved picture's folder (scanFolders'
// startAt), so the resume never waits for the walk: it takes the first
// picture found that is at or after the position or lies outside its folder.
// A picture that could not be shown is never taken again in the show.
// Portable: no <windows.h>.
#include "engine/records/folder_position.h"
#include "engine/records/saver_settings.h"
#include "engine/show/found_pictures.h"
#include "engine/show/random_source.h"

#include <cstdint>
#include <string>
#include <vector>

// True when a comes before b in the walk: roots in order; inside a folder its
// pictures (by name) before its sub-folders (by name).
bool walkOrderLess(const FolderPosition& a, const FolderPosition& b);

class FolderSequence {
public:
    enum class Order { Random, Sequential };
    static constexpr int64_t kNone = -1;

    FolderSequence(Order order, RandomSource& random) : order_(order), random_(random) {}

    // Sequential order: start with the first picture at or after position.
    void resumeAt(const FolderPosition& position);
    // Sequential order: start with the first picture after position (the one
    // on screen when the last show ended).
    void resumeAfter(const FolderPosition& position);

    // The next picture to show given what the scan has found, or kNone when
    // there is none yet (nothing found, or, in sequential order, the scan has
    // not yet reached the next picture).
    int64_t next(const FoundPictures& found);
    // The next picture of the same order for another monitor: random order
    // draws from the same round (a picture dealt is used up for the round),
    // sequential order goes on from the last picture dealt. The position to
    // save stays the one of the picture last returned by next.
    int64_t deal(const FoundPictures& found);

    // The picture last returned by next could not be shown (unreadable,
    // damaged): a new round may then begin with anything but the picture
    // shown before it.
    void passedOver() { avoid_ = shownBefore_; }

    // The found picture at index cannot be shown (no codec, damaged, not a
    // picture): neither next nor deal returns it again.
    void failed(size_t index);
    bool hasFailed(size_t index) const { return index < failed_.size() && failed_[index]; }
    size_t failedCount() const { return failedCount_; }

    // The position of the picture last returned by next (to be saved).
    FolderPosition position(const FoundPictures& found) const;

    // Random order: pictures still to show in this round (for tests).
    size_t leftInRound() const { return bag_.size(); }

private:
    int64_t nextRandom(size_t count);
    int64_t nextSequential(const FoundPictures& found, size_t count, bool finished);
    size_t draw(size_t n);
    bool atOrAfterResume(const FoundPictures& found, size_t index) const;

    Order order_;
    RandomSource& random_;
    int64_t last_ = kNone;
    int64_t avoid_ = kNone;       // the picture on screen: a round does not begin with it
    int64_t shownBefore_ = kNone; // avoid_ before the last draw
    std::vector<bool> failed_;    // by found index
    size_t failedCount_ = 0;
    // Random order.
    std::vector<uint32_t> bag_; // not yet shown in this round
    size_t known_ = 0;          // found pictures already put in the bag
    // Sequential order.
    bool resuming_ = false;
    bool resumeAfter_ = false; // pass over the position itself too
    FolderPosition resume_;
    size_t looked_ = 0; // resuming: pictures already compared with the position
    size_t next_ = 0;
};

// The order of a folder show at the General "Order" setting, by the rule the
// store's items and the audio tracks follow too (isSequentialOrder).
FolderSequence::Order folderOrder(const DisplaySettings& display);
