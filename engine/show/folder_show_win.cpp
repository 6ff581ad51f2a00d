#include "engine/show/folder_show_win.h"

#include "engine/media/clock_win.h"
#include "engine/records/catalogue_records.h"
#include "engine/settings/folder_settings.h"
#include "engine/show/caption_text.h"
#include "engine/show/image_layout.h"
#include "engine/show/show_worker_win.h"
#include "engine/store/catalogue.h"
#include "engine/store/content_store.h"
#include "framework/wide_text.h"
#include "imaging/exif.h"
#include "imaging/orient.h"
#include "imaging/picture_metadata_win.h"

#include <algorithm>

namespace {

// Larger picture files are passed over: nothing this size is a photo.
constexpr uint64_t kLargestPictureFile = 512ull << 20;

// A step of a folder show tries at most this many found pictures, for at most
// this long, before it gives the window its turn.
constexpr size_t kFolderTriesPerStep = 20;
constexpr uint64_t kFolderTryMs = 1000;

// The caption of a folder picture, with a space each side; empty for none.
std::u16string folderCaptionText(int32_t choice, const FoundPictures& found, size_t index,
                                 const std::string& dateTaken, const std::u16string& author) {
    std::u16string text;
    switch (static_cast<FolderCaption>(choice)) {
    case FolderCaption::FileName: {
        text = found.name(index);
        const size_t dot = text.find_last_of(u'.');
        if (dot != std::u16string::npos && dot > 0)
            text.erase(dot);
        break;
    }
    case FolderCaption::FolderName:
        text = found.folderName(index);
        // A picture right in a drive's root: the drive names it.
        if (text.empty())
            text = pictureFolderName(found.path(index));
        break;
    case FolderCaption::DateTaken:
        text.assign(dateTaken.begin(), dateTaken.end());
        break;
    case FolderCaption::AuthorText:
        text = author;
        break;
    case FolderCaption::None:
        break;
    }
    if (text.empty())
        return {};
    return u" " + cutCaption(std::move(text), kCaptionMax) + u" ";
}

// The orientation and date of a folder picture in any format: from its own
// container where the EXIF parser reads it, else, for the formats the
// system's codecs decode, from the system's metadata reader.
PictureFacts folderPictureFacts(const std::vector<uint8_t>& data) {
    PictureFacts facts = readPictureFacts(data.data(), data.size());
    if (!facts.known && detectImageFormat(data.data(), data.size()) == kFormatAny)
        readSystemPictureFacts(data.data(), data.size(), facts);
    return facts;
}

// The size and time last written of a file, as the list of hidden pictures
// tells one file from another.
bool fileStamp(const std::u16string& path, uint64_t& size, uint64_t& written) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const std::u16string longPath = longPathForm(path);
    if (!::GetFileAttributesExW(reinterpret_cast<const wchar_t*>(longPath.c_str()),
                                GetFileExInfoStandard, &data))
        return false;
    size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    written = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
              data.ftLastWriteTime.dwLowDateTime;
    return true;
}

int32_t itemFromIndex(size_t index) {
    return static_cast<int32_t>(std::min<size_t>(index, INT32_MAX));
}

} // namespace

FolderShow::FolderShow(ContentStore& store, const FolderSource& source, FolderSequence::Order order,
                       int32_t caption, FolderPlace* place, RandomSource& random)
    : store_(store), sequence_(order, random), caption_(caption) {
    for (const std::string& folder : source.folders) {
        std::u16string root = expandFolder(folder);
        if (!root.empty()) {
            roots_.push_back(std::move(root));
            rootTexts_.push_back(folder);
        }
    }
    options_.includeSubfolders = source.includeSubfolders;
    if (place == nullptr || order != FolderSequence::Order::Sequential)
        return;
    place_ = place;
    std::lock_guard<std::mutex> hold(place->lock);
    // The saved root is found by its text: a root that gives nothing today
    // does not move the others. One no longer listed: from the start.
    const auto root = std::find(rootTexts_.begin(), rootTexts_.end(), place->root);
    if (place->known && root != rootTexts_.end()) {
        const FolderPosition at{static_cast<uint32_t>(root - rootTexts_.begin()), place->relative};
        // The walk begins at the saved picture's folder, so the show starts
        // at once.
        options_.startRoot = at.root;
        options_.startAt = at.relative;
        sequence_.resumeAfter(at);
    }
}

void FolderShow::startWalk() {
    scan_.start(roots_, options_);
}

void FolderShow::stopWalk() {
    scan_.stop();
}

FolderShowSource FolderShow::fallBackWhenFoldersGiveNothing() {
    if (source_ != FolderShowSource::Folders)
        return source_;
    bool walkEnded = false;
    const size_t found = scan_.found().snapshot(walkEnded);
    const bool anyFolder = !roots_.empty();
    // The store's item count is only needed once the folders may give nothing.
    if (!storeItemsRead_ && (!anyFolder || walkEnded)) {
        storeItemsRead_ = true;
        if (!store_.countGroup(records::kItemDataGroup, storeItems_))
            storeItems_ = 0;
    }
    source_ = watch_.source(anyFolder, walkEnded, found, storeItems_);
    return source_;
}

size_t FolderShow::foundSoFar(bool& walkEnded) const {
    return scan_.found().snapshot(walkEnded);
}

int32_t FolderShow::pictureCount() const {
    return itemFromIndex(scan_.found().count());
}

FolderPick FolderShow::pickPicture(const ComposeParams& params, HANDLE stop,
                                   const std::function<bool(int32_t, int32_t)>& mayTake,
                                   const std::function<void()>& read, FolderPicture& picture) {
    const FoundPictures& found = scan_.found();
    const uint64_t began = clockMs();
    for (size_t tried = 0;; ++tried) {
        if (tried >= kFolderTriesPerStep || clockMs() - began >= kFolderTryMs)
            return FolderPick::NotThisStep;
        const int64_t index = sequence_.next(found);
        if (index == FolderSequence::kNone)
            return FolderPick::NotThisStep; // nothing found yet
        // A picture on another monitor (or coming there) is not shown here as well.
        if (!mayTake(itemFromIndex(static_cast<size_t>(index)), pictureCount()))
            return FolderPick::NotThisStep;
        picture.index = static_cast<size_t>(index);
        picture.image = readPicture(picture.index, params, stop, picture.caption, read);
        if (picture.image)
            return FolderPick::Ready;
        if (stopRequested(stop))
            return FolderPick::Stopped;
        failed(picture.index);
    }
}

void FolderShow::shown() {
    watch_.shown();
    if (place_ == nullptr)
        return;
    FolderPosition here = sequence_.position(scan_.found());
    if (here.root < rootTexts_.size()) {
        std::lock_guard<std::mutex> hold(place_->lock);
        place_->known = true;
        place_->root = rootTexts_[here.root];
        place_->relative = std::move(here.relative);
    }
}

int32_t FolderShow::dealPicture() {
    const int64_t index = sequence_.deal(scan_.found());
    return index >= 0 && index <= INT32_MAX ? static_cast<int32_t>(index) : -1;
}

std::unique_ptr<Image> FolderShow::readPicture(size_t index, const ComposeParams& params,
                                               HANDLE stop, std::u16string& caption,
                                               const std::function<void()>& read) {
    const FoundPictures& found = scan_.found();
    const std::u16string path = found.path(index);
    if (hidden_ != nullptr) {
        uint64_t size = 0, written = 0;
        std::lock_guard<std::mutex> hold(hidden_->lock);
        if (!hidden_->list.empty() && fileStamp(path, size, written) &&
            hidden_->list.contains(path, size, written))
            return nullptr; // the user asked never to see it again
    }
    // The first bytes say whether it is a picture at all: a file that is not
    // is never read whole.
    uint8_t head[kPictureHeadBytes];
    size_t headSize = 0;
    if (!readFileHeadWide(path, head, sizeof head, headSize) || !looksLikePicture(head, headSize))
        return nullptr;
    std::vector<uint8_t> data;
    const bool wholeRead = readFileWide(path, data, kLargestPictureFile, stop);
    folderReadTally().bytes.fetch_add(data.size(), std::memory_order_relaxed);
    if (!wholeRead)
        return nullptr;
    if (read)
        read();
    if (stopRequested(stop))
        return nullptr;
    if (caption_ == static_cast<int32_t>(FolderCaption::AuthorText) && !authorTextRead_) {
        authorTextRead_ = true;
        ItemInfo info{};
        if (readItemInfo(store_, 0, info))
            authorText_ = wideFromWindows1252(fieldText(info.caption));
    }
    // A photo is stored as the camera was held; its metadata says how to turn it.
    const PictureFacts facts = folderPictureFacts(data);
    caption = folderCaptionText(caption_, found, index, facts.dateTaken, authorText_);
    const int orientation = facts.orientation;
    ComposeParams decodeParams = params;
    if (orientationSwapsSides(orientation))
        std::swap(decodeParams.viewWidth, decodeParams.viewHeight);
    std::unique_ptr<Image> image = decodeForView(data, decodeParams, stop, true);
    if (!image || !orientImage(*image, orientation))
        return nullptr;
    return image;
}

void FolderShow::failed(size_t index) {
    sequence_.passedOver();
    sequence_.failed(index);
    watch_.passedOver(index);
}

std::u16string FolderShow::hide(size_t index) {
    HiddenPicture picture;
    picture.path = scan_.found().path(index);
    failed(index);
    if (hidden_ == nullptr || !fileStamp(picture.path, picture.size, picture.written))
        return {};
    std::lock_guard<std::mutex> hold(hidden_->lock);
    if (!hidden_->list.add(picture))
        return {};
    hidden_->changed = true;
    return picture.path;
}

const char16_t* FolderShow::noticeText() {
    return u" No pictures were found in the folders this screen saver shows. "
           u"Choose folders on the Pictures page of its settings. ";
}
