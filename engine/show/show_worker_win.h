#pragma once
// ShowWorker: the worker that decides what the show puts on screen next. On
// its own thread, one step at a time, it does what the sequencer
// (ShowSequencer) asks: it plays the opening item once, then reads the items
// the sequencer picks from the content store, decodes still images, scales
// and sharpens them to the view's size and posts each item to the slide-show
// window, whose named events tell it that an item has arrived. The hold that
// follows is a deadline rather than a plain wait: meanwhile the worker
// already reads and prepares the next item (one, never more) and posts it as
// soon as the hold is over, so the delay the user set is the time between
// pictures. A store that names folders on the user's machine shows their
// pictures instead (FolderShow, folder_show_win.h); when every monitor shows
// pictures of its own, the other monitors' panes are served between the
// steps and during the waits (SidePanes, side_panes_win.h).
#include "engine/records/catalogue_records.h"
#include "engine/records/saver_settings.h"
#include "engine/show/folder_show_win.h"
#include "engine/show/image_compose.h"
#include "engine/show/random_source.h"
#include "engine/show/sequencing.h"
#include "engine/show/show_history.h"
#include "engine/show/show_requests_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContentStore;
class SidePanes;
struct ShowImageRequest;

// How far the worker has got with one item of the main sequence.
enum class PrepareStage : int32_t {
    Read,     // its records are read
    Decoded,  // the still image is decoded
    Prepared, // the still image is scaled and sharpened for the view
    Posted,   // it went to the window: it is the item on screen now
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
    // One step: serves the other panes, then does the sequencer's next
    // action (and, after posting an image, waits for it in the same step).
    void run(HANDLE stop, HWND window) override;

    // The store names folders on the user's machine: the show's pictures are
    // theirs, found by a walk that starts with the worker (see FolderShow for
    // caption and place). Set before the show starts.
    void useFolders(const FolderSource& source, int32_t caption = 0, FolderPlace* place = nullptr,
                    SharedHiddenPictures* hidden = nullptr);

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
    // The next picture of the folders (the sequencer's index stands for it).
    std::optional<ItemOutcome> showFolderPicture(HANDLE stop, HWND window,
                                                 const ShowAction& action);
    // The notice that there is nothing to show, posted once.
    std::optional<ItemOutcome> showFolderNotice(HANDLE stop, HWND window, const ShowAction& action);
    // What the show takes: in a folder show, falls back to the store's own
    // items (or the notice) once the folders give nothing, and then begins
    // the store's sequence and the dealing to the other panes afresh.
    FolderShowSource fallBackWhenFoldersGiveNothing();

    // Posts a video or animation reference once the hold is over; false when
    // it cannot be posted or the stop came first (`stopped` says which).
    bool postReference(HANDLE stop, HWND window, UINT message, WPARAM flag, const std::string& path,
                       bool& stopped);
    // A decoded picture made ready for the view and put in a request with the
    // next effect (captions are the caller's); null when the stop came first.
    // A notice (still) never moves.
    std::unique_ptr<ShowImageRequest> preparedRequest(int32_t index, std::unique_ptr<Image> image,
                                                      const ComposeParams& params, HANDLE stop,
                                                      bool still = false);
    // Posts once the hold is over. Refused (the window is gone or its queue
    // is full): the request was freed here and nothing will show it.
    enum class PostResult { Posted, Refused, Stopped };
    PostResult postImage(HANDLE stop, HWND window, std::unique_ptr<ShowImageRequest> request);

    // The hold of the item on screen: it ends waitMs after the item arrived
    // (the end of its transition or video; for the opening image, now).
    void beginHold(uint32_t waitMs);
    // Waits on the stop event until the hold is over and sends a due
    // WM_START_AUDIO; false when the stop came first. Meanwhile it does what
    // the keys ask (show_requests_win.h): Right ends the hold at once (or,
    // after Left, shows the next picture of the history), Left shows the
    // picture before, Pause holds the picture until Resume, Hide takes a
    // folder picture out of the show for good and ends the hold.
    bool waitHoldEnd(HANDLE stop, HWND window);
    enum class RequestOutcome { Wait, EndHold, Stopped };
    RequestOutcome doRequest(ShowRequest request, HANDLE stop, HWND window);
    // Shows a picture of the history again and holds it; false when the stop
    // came first. A picture that cannot be shown again leaves the history.
    bool showAgain(const ShownPicture& picture, HANDLE stop, HWND window);
    // What is left of the running hold, in ms; 0 when none runs.
    uint32_t holdRemaining() const;
    // WM_START_AUDIO when it is due and no hold is running.
    void postStartAudioWhenDue(HWND window);
    WaitResult waitFor(HANDLE stop, HANDLE event, HWND window);
    // Waits on the stop event, and on `event` when given, for at most
    // timeoutMs (INFINITE: no limit), serving the other monitors' panes
    // meanwhile: WAIT_OBJECT_0 for the stop, WAIT_OBJECT_0 + 1 for the
    // event, WAIT_TIMEOUT.
    DWORD waitServing(HANDLE stop, HANDLE event, DWORD timeoutMs, HWND window);
    void notify(int32_t index, PrepareStage stage, HANDLE stop) const;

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
    bool dpiMatched_ = false;             // this thread measures as the window does
    std::unique_ptr<FolderShow> folders_; // null: the store's own items
    std::unique_ptr<SidePanes> sidePanes_;
    MotionChoice motion_;
    bool blurred_ = false;
    // The pictures the primary's pane has shown, for the arrow keys.
    ShowHistory history_;
    bool paused_ = false;
    uint32_t pausedRemainingMs_ = 0; // of the hold that began at pausedHoldStart_
    uint64_t pausedHoldStart_ = 0;
    uint32_t fullHoldMs_ = 0; // the hold of a picture shown again
};

// What the worker and its parts (FolderShow, SidePanes) share to make a
// picture ready for a view.

// True once the stop event is set.
bool stopRequested(HANDLE stop);
// The view a picture will be composed in: the view `viewId` (the primary's
// image view, or another monitor's), else the window's whole client area,
// with the Images settings that scaling depends on.
ComposeParams viewParams(HWND window, const ImageSettings& images, UINT viewId = kImageViewId);
// Decodes still-image data for the view described by params; null when it
// cannot be or the stop came during the decode. With systemCodecs, data in a
// format the engine's decoders do not know goes to the system's codecs.
std::unique_ptr<Image> decodeForView(const std::vector<uint8_t>& data, const ComposeParams& params,
                                     HANDLE stop, bool systemCodecs = false);
// A request for an image already prepared for its view, shown with the
// Images settings and the sequencer's next effect (captions are the caller's).
// The motion of a show with these settings: None when the Options value is
// unknown or the pictures are shown on several monitors through one view or
// its copies (one picture across all, the same picture on each).
MotionChoice motionChoice(const SaverSettings& settings);
// Whether a show with these settings fills the bars beside its pictures with
// blurred copies of them (Background Style "Blurred Picture"); never on a
// palette display, which keeps its background black.
bool blurredBackground(const SaverSettings& settings);
// A decoded picture made ready for its view (prepareImage), or with motion
// made ready to move (prepareMotion, with the show's next index and a random
// variation), in a request with the next effect (captions are the caller's).
// With `blurred`, a still picture that leaves bars comes with its backdrop.
std::unique_ptr<ShowImageRequest> preparedImageRequest(const ImageSettings& images,
                                                       ShowSequencer& sequencer,
                                                       std::unique_ptr<Image> image,
                                                       const ComposeParams& params,
                                                       const MotionChoice& motion, bool blurred);
std::unique_ptr<ShowImageRequest> requestWithEffect(const ImageSettings& images,
                                                    ShowSequencer& sequencer,
                                                    std::unique_ptr<Image> image,
                                                    const ComposeParams& params);
