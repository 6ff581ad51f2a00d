#pragma once
// ShowWorker: the worker that decides what the show puts on screen next. On
// its own thread it plays the opening item once, then picks items in random
// or sequential order, reads them from the content store, decodes still
// images, scales and sharpens them to the view's size and posts each item to
// the slide-show window. It learns that an item has arrived through the
// window's named events. The hold that follows is a deadline rather than a
// plain wait: meanwhile the worker already reads and prepares the next item
// (one, never more) and posts it as soon as the hold is over, so the delay
// the user set is the time between pictures. The decisions themselves are
// ShowSequencer's; this class does the I/O and the timing for them.
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"
#include "engine/show/random_source.h"
#include "engine/show/sequencing.h"
#include "engine/show/worker_threads_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class ContentStore;
class PaneDealer;
struct ComposeParams;
struct FolderShow;
struct FolderSource;
struct ShowImageRequest;

// How far the worker has got with one item of the main sequence.
enum class PrepareStage : int32_t {
    Read,     // its records are read
    Decoded,  // the still image is decoded
    Prepared, // the still image is scaled and sharpened for the view
    Posted,   // it went to the window: it is the item on screen now
};

// Where a sequential folder show stands: the picture on screen, as its root
// (the text of the user's list of folders that named it) and its path below
// that root. The program's thread reads it when the show is over; the worker
// writes it as pictures are posted.
struct FolderPlace {
    std::mutex lock;
    bool known = false;
    std::string root;
    std::u16string relative;
};

// Watches the worker go through the stages of each item; called on the
// worker's thread with its stop event. For tests and measurements.
class ShowWorkerObserver {
public:
    virtual ~ShowWorkerObserver() = default;
    virtual void itemStage(int32_t index, PrepareStage stage, HANDLE stop) = 0;
};

class ShowWorker : public Worker {
public:
    // `store` is read only by this worker while the show runs. References to
    // videos and animations are resolved against `engineFolder` (with its
    // trailing separator). `position`, when given, follows the index of the
    // item on screen (the one last posted; the persisted one until then) after
    // every step, so the caller can save it once the worker is stopped. The
    // item being prepared during a hold is not on screen yet.
    ShowWorker(ContentStore& store, const SaverSettings& settings, const ContentInfo& content,
               std::string engineFolder, int32_t nextItemIndex,
               std::atomic<int32_t>* position = nullptr);
    ~ShowWorker() override;

    bool init() override;
    void cleanup() override;
    void run(HANDLE stop, HWND window) override;

    // The store names folders on the user's machine: the show's pictures are
    // theirs, found by a walk that starts with the worker. Set before the show
    // starts.
    // caption is a FolderCaption: what each picture's caption says. place,
    // when given, is where the last sequential show stopped (it resumes after
    // it) and follows the picture on screen from then on.
    void useFolders(const FolderSource& source, int32_t caption = 0, FolderPlace* place = nullptr);

    const ShowSequencer& sequencer() const { return sequencer_; }
    // Set before the show starts; null for none.
    void setObserver(ShowWorkerObserver* observer) { observer_ = observer; }

private:
    // Does one action; true when the next one belongs to the same step (the
    // wait for an image just posted).
    bool step(HANDLE stop, HWND window, const ShowAction& action);
    OpeningOutcome playOpening(HANDLE stop, HWND window, uint32_t& holdMs);
    // Nothing when the stop came while the item was being prepared.
    std::optional<ItemOutcome> showItem(HANDLE stop, HWND window, const ShowAction& action);
    // Posts a video or animation reference once the hold is over; false when
    // it cannot be posted or the stop came first (`stopped` says which).
    bool postReference(HANDLE stop, HWND window, UINT message, WPARAM flag, const std::string& path,
                       bool& stopped);
    // Decodes still-image data for the view described by params; null when
    // it cannot be or the stop came during the decode. With systemCodecs, data
    // in a format the engine's decoders do not know goes to the system's codecs.
    static std::unique_ptr<Image> decode(const std::vector<uint8_t>& data,
                                         const ComposeParams& params, HANDLE stop,
                                         bool systemCodecs = false);
    // A request for an image already prepared for its view, with the next
    // effect drawn (captions are the caller's).
    std::unique_ptr<ShowImageRequest> requestWithEffect(std::unique_ptr<Image> image,
                                                        const ComposeParams& params);
    // A decoded picture made ready for the view and put in a request with the
    // next effect (captions are the caller's); null when the stop came first.
    std::unique_ptr<ShowImageRequest> preparedRequest(int32_t index, std::unique_ptr<Image> image,
                                                      const ComposeParams& params, HANDLE stop);
    // Posts once the hold is over. Refused (the window is gone or its queue
    // is full): the request was freed here and nothing will show it.
    enum class PostResult { Posted, Refused, Stopped };
    PostResult postImage(HANDLE stop, HWND window, std::unique_ptr<ShowImageRequest> request);
    WaitResult waitFor(HANDLE stop, HANDLE event, HWND window);
    // Waits on the stop event, and on `event` when given, for at most
    // timeoutMs (INFINITE: no limit), serving the other monitors' panes
    // meanwhile: WAIT_OBJECT_0 for the stop, WAIT_OBJECT_0 + 1 for the
    // event, WAIT_TIMEOUT.
    DWORD waitServing(HANDLE stop, HANDLE event, DWORD timeoutMs, HWND window);

    // When every monitor shows pictures of its own: posts the other panes'
    // prepared picture when its time has come and prepares the next one (the
    // next still image of the one sequence that no other pane shows).
    void serveSidePanes(HANDLE stop, HWND window);
    // Makes the dealer once the item count is known and the window has
    // panes of its own for the other monitors.
    void setUpSidePanes(HWND window);
    void prepareSidePicture(HANDLE stop, HWND window, size_t pane);
    // Prepares one item for the pane: true when it is ready, false when it
    // is no still picture or cannot be read, nothing when the stop came.
    std::optional<bool> prepareSideItem(HANDLE stop, HWND window, size_t pane, int32_t index);
    // The same for a folder show's found picture `index`.
    std::optional<bool> prepareSideFolderPicture(HANDLE stop, HWND window, size_t pane,
                                                 int32_t index);
    // Found picture `index` cannot be shown: it is not tried again.
    void folderPictureFailed(size_t index);
    // Reads, decodes (turned as its EXIF says) and captions found picture
    // `index` for a view of `params`; null when it cannot be shown or the
    // stop came. With readStage >= 0 the observer hears of the read.
    std::unique_ptr<Image> readFolderPicture(size_t index, const ComposeParams& params, HANDLE stop,
                                             std::u16string& caption, int32_t readStage = -1);
    // The first pane's item is on screen (or coming): the others keep off it.
    void primaryShows(int32_t index);
    void primaryReserves(int32_t index);

    // The hold of the item on screen: it ends waitMs after the item arrived
    // (the end of its transition or video; for the opening image, now).
    void beginHold(uint32_t waitMs);
    // Waits on the stop event until the hold is over and sends a due
    // WM_START_AUDIO; false when the stop came first.
    bool waitHoldEnd(HANDLE stop, HWND window);
    // What is left of the running hold, in ms; 0 when none runs.
    uint32_t holdRemaining() const;
    // WM_START_AUDIO when it is due and no hold is running.
    void postStartAudioWhenDue(HWND window);
    void notify(int32_t index, PrepareStage stage, HANDLE stop) const;
    // The next picture of the folders (the sequencer's index stands for it).
    std::optional<ItemOutcome> showFolderPicture(HANDLE stop, HWND window,
                                                 const ShowAction& action);
    // Whether the folders are still what the show takes (see FolderShowWatch);
    // false once it fell back to the store's own items.
    bool showingFolders();
    // The notice that there is nothing to show, posted once.
    std::optional<ItemOutcome> showFolderNotice(HANDLE stop, HWND window, const ShowAction& action);

    ContentStore& store_;
    SaverSettings settings_;
    ContentInfo content_;
    std::string engineFolder_;
    std::atomic<int32_t>* position_;
    CrtRandom random_;
    ShowSequencer sequencer_;
    HANDLE videoEvent_ = nullptr;
    HANDLE animationEvent_ = nullptr;
    HANDLE effectEvent_ = nullptr;
    ShowWorkerObserver* observer_ = nullptr;
    int32_t onScreen_ = 0;   // the item on screen, as saved on leaving
    bool holding_ = false;   // a hold runs for holdMs_ from holdStart_
    uint64_t holdStart_ = 0; // clock, ms
    uint32_t holdMs_ = 0;
    uint64_t arrived_ = 0;      // when the item on screen finished arriving (clock, ms)
    bool arrivedKnown_ = false; // arrived_ is for the item on screen
    bool startAudioDue_ = false;
    std::unique_ptr<FolderShow> folders_; // null: the store's own items
    // The other monitors' panes; null with one pane (and in folder shows).
    std::unique_ptr<PaneDealer> dealer_;
    bool sidePanesChecked_ = false;
    bool dpiMatched_ = false;  // this thread measures as the window does
    int32_t primarySkips_ = 0; // items passed over in a row for another pane's sake
    std::unique_ptr<ShowImageRequest> sidePrepared_; // for the dealer's prepared pane
};
