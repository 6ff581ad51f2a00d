#pragma once
// FolderShow: the show of the pictures in the user's folders, for the show
// worker. It owns the walk (on a thread of its own, from the worker's start
// to its end), the order of what the walk has found, the watch that gives up
// on folders that give nothing (the show then takes the store's own items, or
// a notice), the text of each picture's caption and the place a sequential
// show resumes at next time. The worker asks it for the next picture of the
// primary's pane; the other monitors' panes are dealt from the same order
// (side_panes_win).
#include "engine/records/folder_position.h"
#include "engine/records/folder_source.h"
#include "engine/settings/hidden_pictures.h"
#include "engine/show/folder_fallback.h"
#include "engine/show/folder_scan_win.h"
#include "engine/show/folder_sequence.h"
#include "engine/show/image_compose.h"
#include "engine/show/random_source.h"
#include "imaging/image.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class ContentStore;

// Where a sequential folder show stands: the picture on screen, as its root
// (the text of the user's list of folders that named it) and its path below
// that root. The program's thread reads it when the show is over; the worker
// writes it as pictures are posted.
struct FolderPlace : SavedFolderPosition {
    std::mutex lock;
    bool known = false;
};

// The pictures the user asked never to see again: loaded by the program's
// thread before the show, added to by the worker (the H key), saved by the
// program's thread when the show is over and `changed` is set.
struct SharedHiddenPictures {
    std::mutex lock;
    HiddenPictures list;
    bool changed = false;
};

// A found picture read, decoded, turned upright and captioned.
struct FolderPicture {
    size_t index = 0; // in the walk's list of found pictures
    std::unique_ptr<Image> image;
    std::u16string caption; // with a space each side; empty for none
};

// What came of looking for the primary's next picture.
enum class FolderPick {
    Ready,       // a picture is read
    NotThisStep, // none now: nothing found yet, another pane shows it, or
                 // this step's tries are used up; the next step asks again
    Stopped,     // the stop came first
};

class FolderShow {
public:
    // `store` gives the caption of its first item (FolderCaption::AuthorText)
    // and, when the folders give nothing, its item count. caption is a
    // FolderCaption. place, when given, is where the last sequential show
    // stopped (it resumes after it) and follows the picture on screen from
    // then on.
    FolderShow(ContentStore& store, const FolderSource& source, FolderSequence::Order order,
               int32_t caption, FolderPlace* place, RandomSource& random);
    FolderShow(const FolderShow&) = delete;
    FolderShow& operator=(const FolderShow&) = delete;

    // The walk runs from the worker's first step to its last.
    void startWalk();
    void stopWalk();

    // What the show takes now.
    FolderShowSource source() const { return source_; }
    // Falls back to the store's own items, or to the notice without them,
    // once the folders give nothing (see FolderShowWatch); returns what the
    // show takes from now on.
    FolderShowSource fallBackWhenFoldersGiveNothing();

    // The pictures found so far, and whether the walk has ended.
    size_t foundSoFar(bool& walkEnded) const;
    // The found pictures, as a count of items.
    int32_t pictureCount() const;

    // The next picture of the order for the primary's pane, read and decoded
    // for a view of `params`. `mayTake` says whether the primary takes a
    // picture the order names (another pane may show it; it is asked with the
    // picture and the count of found pictures); `read` is called once a
    // picture's file is read. Pictures that cannot be shown are passed over
    // in the same step, for a bounded time, and never tried again.
    FolderPick pickPicture(const ComposeParams& params, HANDLE stop,
                           const std::function<bool(int32_t item, int32_t count)>& mayTake,
                           const std::function<void()>& read, FolderPicture& picture);
    // The primary's picture is on screen: the folders give something, and a
    // sequential show's place moves to it.
    void shown();

    // The next picture of the same order for another pane; -1 for none.
    int32_t dealPicture();
    // Reads, decodes (turned as its metadata says) and captions found picture
    // `index` for a view of `params`; null when it cannot be shown or the
    // stop came. `read`, when given, is called once the file is read.
    std::unique_ptr<Image> readPicture(size_t index, const ComposeParams& params, HANDLE stop,
                                       std::u16string& caption,
                                       const std::function<void()>& read = {});
    // Found picture `index` cannot be shown: it is not tried again.
    void failed(size_t index);

    // The list of pictures never to show; null (the default) for none. Set
    // before the walk starts.
    void useHiddenPictures(SharedHiddenPictures* hidden) { hidden_ = hidden; }
    // Found picture `index` is never shown again: it goes on the list by its
    // path, size and time written, and is not tried again in this show. The
    // full path, empty when it could not be listed (the file is gone).
    std::u16string hide(size_t index);
    // The full path of found picture `index`.
    std::u16string picturePath(size_t index) const { return scan_.found().path(index); }

    // The notice that there is nothing to show, posted once.
    static const char16_t* noticeText();
    bool noticePosted() const { return noticePosted_; }
    void noticeWasPosted() { noticePosted_ = true; }

private:
    ContentStore& store_;
    std::vector<std::u16string> roots_;
    std::vector<std::string> rootTexts_; // each root as the user's list holds it
    FolderScanOptions options_;
    FolderScanThread scan_;
    FolderSequence sequence_;
    int32_t caption_ = 0;          // a FolderCaption
    FolderPlace* place_ = nullptr; // sequential order only
    bool authorTextRead_ = false;
    std::u16string authorText_; // the caption of the store's first item
    FolderShowWatch watch_;
    FolderShowSource source_ = FolderShowSource::Folders;
    bool storeItemsRead_ = false;
    uint32_t storeItems_ = 0;
    bool noticePosted_ = false;
    SharedHiddenPictures* hidden_ = nullptr;
};
