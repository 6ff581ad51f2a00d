/*
 * Chooses what a folder show puts on screen. passedOver counts each distinct failed index until
 * shown frees that record for good; source falls back only when the walk has ended and every found
 * picture has failed.
 */
#include "engine/show/folder_fallback.h"

FolderShowSource folderFallback(uint32_t storeItems) {
    return storeItems > 0 ? FolderShowSource::StoreItems : FolderShowSource::Notice;
}

void FolderShowWatch::shown() {
    anyShown_ = true;
    std::vector<bool>().swap(failed_);
    failedCount_ = 0;
}

void FolderShowWatch::passedOver(size_t index) {
    if (anyShown_)
        return;
    if (index >= failed_.size())
        failed_.resize(index + 1, false);
    if (!failed_[index]) {
        failed_[index] = true;
        ++failedCount_;
    }
}

FolderShowSource FolderShowWatch::source(bool anyFolder, bool walkEnded, size_t found,
                                         uint32_t storeItems) const {
    if (anyShown_)
        return FolderShowSource::Folders;
    if (!anyFolder)
        return folderFallback(storeItems);
    // Until the walk has ended, a readable picture may still come.
    if (walkEnded && failedCount_ >= found)
        return folderFallback(storeItems);
    return FolderShowSource::Folders;
}
