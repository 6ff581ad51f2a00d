/*
 * Keeps the folder tree and picture list that a scan reports as 8-byte entries pointing into one
 * pool of zero-ended names, and rebuilds paths from them on request. The scanner appends folders
 * and pictures under the lock. The path readers take the same lock and then walk parent links
 * through folderPath, which takes no lock itself and relies on its caller holding it. reset
 * empties everything, and finish marks that no more entries will come.
 */
#include "engine/show/found_pictures.h"

#include <algorithm>

// The name goes at the end of the pool with a zero after it, and its offset is the pool's size
// before it. Offsets are 32-bit, so a name that would carry the pool past 0xFFFFFFFF chars is
// refused. Example: with 10 chars held, "a.jpg" gets offset 10 and the pool grows to 16.
bool FoundPictures::addName(std::u16string_view name, uint32_t& offset) {
    if (pool_.size() + name.size() + 1 > 0xFFFFFFFFu)
        return false;
    offset = static_cast<uint32_t>(pool_.size());
    pool_.insert(pool_.end(), name.begin(), name.end());
    pool_.push_back(u'\0');
    return true;
}

uint32_t FoundPictures::addRoot(uint32_t root, std::u16string_view name) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t offset = 0;
    // kNoFolder can never be a folder number, because it marks both "no parent" and the failure
    // result; hence the limit on the count.
    if (folders_.size() >= kNoFolder || !addName(name, offset))
        return kNoFolder;
    const auto number = static_cast<uint32_t>(folders_.size());
    roots_.push_back({number, root});
    // A root has kNoFolder as its parent, which is where folderPath's walk up stops; roots_ maps
    // its folder number to the caller's root number.
    folders_.push_back({kNoFolder, offset});
    return number;
}

uint32_t FoundPictures::addFolder(uint32_t parent, std::u16string_view name) {
    // With no parent, the new root takes the next root number: after two roots, it is numbered 2.
    if (parent == kNoFolder) {
        uint32_t roots = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            roots = static_cast<uint32_t>(roots_.size());
        }
        return addRoot(roots, name);
    }
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t offset = 0;
    if (parent >= folders_.size() || folders_.size() >= kNoFolder || !addName(name, offset))
        return kNoFolder;
    const auto number = static_cast<uint32_t>(folders_.size());
    folders_.push_back({parent, offset});
    return number;
}

void FoundPictures::countRemote() {
    std::lock_guard<std::mutex> hold(lock_);
    ++remote_;
}

size_t FoundPictures::remoteCount() const {
    std::lock_guard<std::mutex> hold(lock_);
    return remote_;
}

bool FoundPictures::addPicture(uint32_t folder, std::u16string_view name) {
    std::lock_guard<std::mutex> hold(lock_);
    uint32_t offset = 0;
    // A picture is refused rather than stored when its folder number was never handed out or it
    // would push the list past 32-bit counts.
    if (folder >= folders_.size() || pictures_.size() >= 0xFFFFFFFFu || !addName(name, offset))
        return false;
    pictures_.push_back({folder, offset});
    return true;
}

void FoundPictures::finish() {
    std::lock_guard<std::mutex> hold(lock_);
    finished_ = true;
}

// Also clears finished_, so the list can take a new walk from scratch.
void FoundPictures::reset() {
    std::lock_guard<std::mutex> hold(lock_);
    pool_.clear();
    folders_.clear();
    pictures_.clear();
    roots_.clear();
    remote_ = 0;
    finished_ = false;
}

size_t FoundPictures::count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pictures_.size();
}

bool FoundPictures::finished() const {
    std::lock_guard<std::mutex> hold(lock_);
    return finished_;
}

// Both values are read under one lock: when finished comes back true, the count returned is the
// final one.
size_t FoundPictures::snapshot(bool& finished) const {
    std::lock_guard<std::mutex> hold(lock_);
    finished = finished_;
    return pictures_.size();
}

// Called only with the lock held by the public readers. It collects the folder and its ancestors
// innermost first, then joins their names from the root down, adding a separator only where the
// previous name does not already end in one. Example: root "C:\Pics\" (folder 0) with sub-folder
// "2020" (folder 1) gives "C:\Pics\2020" for folder 1, or "2020" when relative skips the root.
std::u16string FoundPictures::folderPath(uint32_t folder, uint32_t* root, bool relative) const {
    std::vector<uint32_t> chain;
    for (uint32_t f = folder; f != kNoFolder && f < folders_.size(); f = folders_[f].folder)
        chain.push_back(f);
    if (root != nullptr) {
        // The outermost folder of the chain is the root; its number among the show's roots is
        // looked up, and 0 is used when it is not among them.
        const uint32_t top = chain.empty() ? 0 : chain.back();
        const auto it = std::find_if(roots_.begin(), roots_.end(),
                                     [top](const Root& r) { return r.folder == top; });
        *root = it != roots_.end() ? it->root : 0;
    }
    std::u16string path;
    for (size_t i = chain.size(); i-- > 0;) {
        if (relative && i == chain.size() - 1)
            continue; // the root itself
        if (!path.empty() && path.back() != kPathSeparator)
            path.push_back(kPathSeparator);
        path += nameAt(folders_[chain[i]].name);
    }
    return path;
}

std::u16string FoundPictures::path(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (index >= pictures_.size())
        return {};
    std::u16string path = folderPath(pictures_[index].folder, nullptr, false);
    if (!path.empty() && path.back() != kPathSeparator)
        path.push_back(kPathSeparator);
    return path + nameAt(pictures_[index].name);
}

std::u16string FoundPictures::name(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    return index < pictures_.size() ? std::u16string(nameAt(pictures_[index].name))
                                    : std::u16string();
}

std::u16string FoundPictures::folderName(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (index >= pictures_.size())
        return {};
    std::u16string name = nameAt(folders_[pictures_[index].folder].name);
    // A root is a whole path: its last component names it.
    while (!name.empty() && name.back() == kPathSeparator)
        name.pop_back();
    // Example: "C:\Pics\" is trimmed to "C:\Pics" and gives "Pics". A sub-folder's name has no
    // separator and is returned whole. "D:\" is trimmed to "D:" and gives an empty name.
    const size_t cut = name.find_last_of(u"\\:");
    return cut == std::u16string::npos ? name : name.substr(cut + 1);
}

uint32_t FoundPictures::rootOf(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    // Stays 0 for an index out of range.
    uint32_t root = 0;
    if (index < pictures_.size())
        folderPath(pictures_[index].folder, &root, true);
    return root;
}

std::u16string FoundPictures::relativePath(size_t index) const {
    std::lock_guard<std::mutex> hold(lock_);
    if (index >= pictures_.size())
        return {};
    std::u16string path = folderPath(pictures_[index].folder, nullptr, true);
    // A picture lying directly in a root gets just its name, with no leading separator.
    if (!path.empty())
        path.push_back(kPathSeparator);
    return path + nameAt(pictures_[index].name);
}

size_t FoundPictures::bytesHeld() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pool_.capacity() * sizeof(char16_t) + folders_.capacity() * sizeof(Entry) +
           pictures_.capacity() * sizeof(Entry) + roots_.capacity() * sizeof(Root);
}

size_t FoundPictures::nameBytes() const {
    std::lock_guard<std::mutex> hold(lock_);
    return pool_.size() * sizeof(char16_t);
}
