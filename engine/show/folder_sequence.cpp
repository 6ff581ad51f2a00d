/*
 * Keeps the order of a folder show over a list of found pictures that grows while the walk runs.
 * next snapshots the count and the walk's end together, then hands them to either a bag-based
 * random round or a cursor that walks in walkOrderLess order. The failed marks, last_ and avoid_
 * are shared by both orders. resumeAt or resumeAfter must be called before the first next for a
 * resume to take effect.
 */
#include "engine/show/folder_sequence.h"

#include "engine/show/folder_scan.h"

#include <string_view>

namespace {

// Returns views into path, so path must outlive them. "a/b" gives two parts; a trailing separator
// adds no empty part; an empty path gives none.
std::vector<std::u16string_view> components(const std::u16string& path) {
    std::vector<std::u16string_view> out;
    std::u16string_view rest(path);
    while (!rest.empty()) {
        const size_t cut = rest.find(kPathSeparator);
        out.push_back(rest.substr(0, cut));
        if (cut == std::u16string_view::npos)
            break;
        rest.remove_prefix(cut + 1);
    }
    return out;
}

} // namespace

bool walkOrderLess(const FolderPosition& a, const FolderPosition& b) {
    if (a.root != b.root)
        return a.root < b.root;
    // Parts that compare equal both ways are skipped. At the first differing part, a last part (a
    // file) beats a folder: "x.jpg" comes before "sub/a.jpg". If one path is a prefix of the
    // other, the shorter comes first.
    const auto pa = components(a.relative), pb = components(b.relative);
    for (size_t k = 0; k < pa.size() && k < pb.size(); ++k) {
        const bool lessAB = naturalNameLess(pa[k], pb[k]);
        const bool lessBA = naturalNameLess(pb[k], pa[k]);
        if (!lessAB && !lessBA)
            continue;
        // In one folder, its pictures come before its sub-folders.
        const bool fileA = k + 1 == pa.size(), fileB = k + 1 == pb.size();
        if (fileA != fileB)
            return fileA;
        return lessAB;
    }
    return pa.size() < pb.size();
}

void FolderSequence::resumeAt(const FolderPosition& position) {
    // An empty relative path means there is nothing to resume.
    resuming_ = !position.relative.empty();
    resumeAfter_ = false;
    resume_ = position;
    looked_ = 0;
    next_ = 0;
}

void FolderSequence::resumeAfter(const FolderPosition& position) {
    resumeAt(position);
    // Set after resumeAt, which clears it.
    resumeAfter_ = true;
}

size_t FolderSequence::draw(size_t n) {
    // Two 15-bit draws: a folder may hold far more than 32768 pictures.
    const auto r =
        (static_cast<uint64_t>(random_.next()) << 15) | static_cast<uint64_t>(random_.next());
    // Example: with n = 100000, 30 random bits reach every index, where one 15-bit draw would not.
    return static_cast<size_t>(r % n);
}

void FolderSequence::failed(size_t index) {
    if (index >= failed_.size())
        failed_.resize(index + 1, false);
    // A repeated call for the same index does not count it twice, so failedCount_ stays the number
    // of distinct failures.
    if (!failed_[index]) {
        failed_[index] = true;
        ++failedCount_;
    }
}

int64_t FolderSequence::nextRandom(size_t count) {
    // Adds only pictures found since the last call, so new finds join the running round.
    for (; known_ < count; ++known_)
        if (!hasFailed(known_))
            bag_.push_back(static_cast<uint32_t>(known_));
    for (;;) {
        if (bag_.empty()) {
            if (count == 0 || failedCount_ >= count)
                return kNone;
            // Every picture found so far has shown: a new round.
            for (size_t i = 0; i < count; ++i)
                if (!hasFailed(i))
                    bag_.push_back(static_cast<uint32_t>(i));
        }
        size_t r = draw(bag_.size());
        // Within a round, avoid_ has already left the bag, so this only matters right after a
        // refill.
        if (bag_.size() > 1 && bag_[r] == avoid_) {
            // A round's first picture is not the one that ended the last round:
            // take any other.
            r = (r + 1 + draw(bag_.size() - 1)) % bag_.size();
        }
        const uint32_t picked = bag_[r];
        // Swap with the last entry and pop, so removal is constant time and the bag's order does
        // not matter.
        bag_[r] = bag_.back();
        bag_.pop_back();
        if (hasFailed(picked))
            continue; // failed since it went into the bag
        shownBefore_ = avoid_;
        avoid_ = picked;
        return last_ = picked;
    }
}

bool FolderSequence::atOrAfterResume(const FoundPictures& found, size_t index) const {
    const FolderPosition here{found.rootOf(index), found.relativePath(index)};
    // Strictly after the position for resumeAfter; otherwise at it or after it.
    if (resumeAfter_ ? walkOrderLess(resume_, here) : !walkOrderLess(here, resume_))
        return true;
    // The walk began at the position's folder: a picture elsewhere follows it.
    const size_t cut = here.relative.find_last_of(kPathSeparator);
    const size_t resumeCut = resume_.relative.find_last_of(kPathSeparator);
    const std::u16string_view folder = cut == std::u16string::npos
                                           ? std::u16string_view()
                                           : std::u16string_view(here.relative).substr(0, cut);
    const std::u16string_view resumeFolder =
        resumeCut == std::u16string::npos
            ? std::u16string_view()
            : std::u16string_view(resume_.relative).substr(0, resumeCut);
    return here.root != resume_.root || folder != resumeFolder;
}

int64_t FolderSequence::nextSequential(const FoundPictures& found, size_t count, bool finished) {
    if (resuming_) {
        // looked_ persists across calls, so each picture is compared with the position once.
        for (; looked_ < count; ++looked_)
            if (atOrAfterResume(found, looked_))
                break;
        if (looked_ < count) {
            next_ = looked_;
            resuming_ = false;
        } else if (finished) {
            next_ = 0; // everything lies before the position: from the start
            resuming_ = false;
        } else {
            return kNone; // the position's folder is still being listed
        }
    }
    // count+1 tries allow one wrap to index 0 after the end before every picture has been checked.
    for (size_t tried = 0; tried <= count; ++tried) {
        if (next_ >= count) {
            // Before the walk ends there is no wrap, so the show waits for more finds rather than
            // starting over early.
            if (!finished || count == 0)
                return kNone;
            next_ = 0;
        }
        if (!hasFailed(next_)) {
            last_ = static_cast<int64_t>(next_++);
            return last_;
        }
        ++next_;
    }
    return kNone; // every picture found failed
}

int64_t FolderSequence::next(const FoundPictures& found) {
    bool finished = false;
    const size_t count = found.snapshot(finished);
    return order_ == Order::Random ? nextRandom(count) : nextSequential(found, count, finished);
}

int64_t FolderSequence::deal(const FoundPictures& found) {
    // Only the dealt picture's removal from the bag or the cursor's advance is kept. last_, avoid_
    // and shownBefore_ still describe what next returned.
    const int64_t last = last_, avoid = avoid_, shownBefore = shownBefore_;
    const int64_t dealt = next(found);
    last_ = last;
    avoid_ = avoid;
    shownBefore_ = shownBefore;
    return dealt;
}

FolderPosition FolderSequence::position(const FoundPictures& found) const {
    if (last_ == kNone)
        return {};
    const auto index = static_cast<size_t>(last_);
    return {found.rootOf(index), found.relativePath(index)};
}

FolderSequence::Order folderOrder(const DisplaySettings& display) {
    return isSequentialOrder(display.order) ? FolderSequence::Order::Sequential
                                            : FolderSequence::Order::Random;
}
