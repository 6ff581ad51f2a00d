#pragma once
// What a folder show puts on screen when the folders give nothing: no folder
// to walk, every folder gone or empty, or nothing readable in what the walk
// found. The store's own items are then shown as an ordinary store show; a
// store without items shows a notice instead. Portable: no <windows.h>.
#include <cstddef>
#include <cstdint>
#include <vector>

enum class FolderShowSource {
    Folders,    // the folders' pictures (also while the walk may still find some)
    StoreItems, // the store's own items
    Notice,     // a notice that there is nothing to show
};

// What is shown when the folders give nothing.
FolderShowSource folderFallback(uint32_t storeItems);

// Watches a folder show for pictures that could not be shown, until one is.
class FolderShowWatch {
public:
    // A picture reached the screen: the folders give something, for good.
    void shown();
    // The found picture at index could not be read or decoded.
    void passedOver(size_t index);

    // What the show takes now. anyFolder: a folder is left to walk after the
    // environment's names were expanded; walkEnded: the walk will find no more
    // than found pictures.
    FolderShowSource source(bool anyFolder, bool walkEnded, size_t found,
                            uint32_t storeItems) const;

    // Distinct pictures passed over while none was shown (for tests).
    size_t passedOverCount() const { return failedCount_; }

private:
    bool anyShown_ = false;
    std::vector<bool> failed_; // by found index, while nothing was shown
    size_t failedCount_ = 0;
};
