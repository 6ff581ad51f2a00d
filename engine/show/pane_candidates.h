#pragma once
// How the show deals its items over several panes when every monitor shows
// pictures of its own: when dealing may start, whether the primary's pane
// takes the item its sequence named, and one round of serving the other
// panes (post a prepared picture whose time has come, prepare the next). The
// show worker (side_panes_win) and the simulations in the tests run this same
// code; PaneDealer keeps the times and the items on screen. Portable: no
// <windows.h>.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/show/folder_fallback.h"
#include "engine/show/monitor_layout.h"

// Which items of the show's one sequence to try for one of the other
// monitors' panes, in order: the next items the sequence deals, less those
// on screen or coming on another pane; the pane's own picture is tried last
// (showing it again changes nothing on screen). The caller reads each
// candidate and passes it over when it is no still picture or cannot be read.
class PaneCandidates {
public:
    // `deal` gives the next item of a sequence of `itemCount` items (the
    // store's items, or a folder show's found pictures) for another pane, -1
    // for none.
    PaneCandidates(std::function<int32_t()> deal, int32_t itemCount, const PaneDealer& dealer,
                   size_t pane);
    // The next item to try; -1 when there is none left. Two rounds' worth of
    // draws hold a whole round of the random order, so a free item comes up
    // when there is one.
    int32_t next();

private:
    std::function<int32_t()> deal_;
    int32_t itemCount_;
    const PaneDealer& dealer_;
    size_t pane_;
    int32_t own_;
    bool ownSeen_ = false;
    int32_t tries_ = 0;
    int32_t maxTries_;
};

// Whether the primary's pane may take `item`, which the sequence named for
// it: not while another pane shows it or is about to; not its own picture
// (showing it again changes nothing on screen) until `skipsInARow` items in a
// row were passed over this way, two rounds' worth, when nothing else can be
// shown.
bool primaryMayTake(const PaneDealer& dealer, int32_t item, int32_t skipsInARow, int32_t itemCount);

// What is known when the show asks whether dealing may start.
struct DealingFacts {
    bool mainSequence = false; // the opening item is over (the sequencer's main phase)
    int32_t itemCount = 0;     // the sequencer's items; a folder show has one
    size_t paneCount = 1;      // the window's panes, the primary's included
    // What the show takes: the store's items, or a folder show's pictures or notice.
    FolderShowSource source = FolderShowSource::StoreItems;
    size_t found = 0;       // a folder show: the pictures its walk has found so far
    bool walkEnded = false; // and whether the walk will find more
};

// What became of an item the show tried to prepare for one of the other panes.
enum class SidePicture {
    Ready,    // it is prepared for the pane
    Unusable, // no still picture, or it cannot be read: the next candidate is tried
    Stopped,  // the stop came first
};

// What one round of serving the other panes does outside the dealer: the
// worker's window and pictures, or a test's simulation of them.
class SidePaneHands {
public:
    virtual ~SidePaneHands() = default;
    // The clock, in ms.
    virtual uint64_t now() = 0;
    // When the pane's picture finished arriving, noted since the last call; 0
    // for nothing.
    virtual uint64_t takeArrived(size_t pane) = 0;
    // Hands the picture prepared for the pane to it. When nothing can arrive
    // there (the window took nothing), the pane's arrival is noted at once.
    virtual void post(size_t pane) = 0;
    // The next item of the sequence the other panes are dealt from; -1 for none.
    virtual int32_t dealItem() = 0;
    // How many items that sequence has.
    virtual int32_t itemCount() = 0;
    virtual SidePicture prepare(size_t pane, int32_t item) = 0;
};

// The dealing of one show: the dealer once it may start, and the primary's
// items passed over in a row for another pane's sake.
class PaneDealing {
public:
    // holdMs: the show's hold (the Display delay).
    explicit PaneDealing(uint32_t holdMs) : holdMs_(holdMs) {}

    // Decides once whether the items are dealt, and over how many panes, as
    // soon as that can be told: in the main sequence with items to show; in a
    // folder show once the walk has found a picture for every pane (or has
    // ended); never for its notice, which stays on the primary. With fewer
    // items than panes the last panes stay black; below two panes nothing is
    // dealt.
    void decide(const DealingFacts& facts);
    bool decided() const { return decided_; }
    // The dealer; null when nothing is dealt (yet).
    PaneDealer* dealer() { return dealer_.get(); }
    const PaneDealer* dealer() const { return dealer_.get(); }
    // The show begins again with other items (a folder show fell back to the
    // store's own): dealing is decided afresh.
    void reset();

    // Whether the primary's pane takes `item`, which its sequence named (see
    // primaryMayTake); false counts one more item passed over in a row.
    // Without dealing it takes everything.
    bool primaryTakes(int32_t item, int32_t itemCount);
    // The primary's item is coming (its picture is ready to be posted): the
    // others keep off it.
    void primaryReserves(int32_t item);
    // The primary's item is on screen from nowMs; the first one starts the
    // other panes.
    void primaryShows(int32_t item, uint64_t nowMs);

    // One round of serving the other panes once the first item is on screen:
    // notes the pictures that finished arriving, posts the prepared picture
    // whose pane is due, and prepares the next one for the pane due soonest.
    void serve(SidePaneHands& hands);
    // How long, at most `waitMs`, a wait that begins at nowMs may last before
    // the other panes need serving again.
    uint64_t waitBefore(uint64_t nowMs, uint64_t waitMs) const;

private:
    void prepareFor(size_t pane, SidePaneHands& hands);

    uint32_t holdMs_;
    bool decided_ = false;
    std::unique_ptr<PaneDealer> dealer_;
    int32_t primarySkips_ = 0;
};
