#pragma once
// How the show spreads over the monitors: the window that covers all of them,
// the panes the show draws in, the monitors that stay black, and, when every
// monitor shows pictures of its own, which monitor takes the next item and
// when each one changes.
//
// Monitor rectangles are in virtual-screen coordinates (the primary's top-left
// corner is (0, 0); monitors left of or above it have negative coordinates).
// Panes and black rectangles are in the window's own coordinates.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct ScreenRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// The "Monitors" setting. The stored value is the position of the choice.
enum class MonitorMode : int32_t {
    Each = 0,        // every monitor its own pictures
    Span = 1,        // one picture across the bounding rectangle of all monitors
    Same = 2,        // the same picture on every monitor
    PrimaryOnly = 3, // the show on the primary monitor, the others black
};
inline constexpr int32_t kMonitorModeCount = 4;

// A stored value as a mode; anything unknown is the default, Each.
MonitorMode monitorModeFromValue(int32_t value);

// More monitors than this are left black (the window still covers them).
inline constexpr size_t kMaxShowPanes = 16;

struct ShowPane {
    ScreenRect rect;     // window coordinates
    int32_t monitor = 0; // index into the monitor list; -1 for a span pane
    friend bool operator==(const ShowPane&, const ShowPane&) = default;
};

struct MonitorLayout {
    // The window in virtual-screen coordinates: the bounding box of all monitors.
    ScreenRect window;
    // Where the show draws. The first pane is the primary monitor's (or the
    // span); videos and animations play there. The others follow left to
    // right, then top to bottom.
    std::vector<ShowPane> panes;
    // Monitors that show nothing, in window coordinates.
    std::vector<ScreenRect> black;
    // Where the first pane's caption and notices go, in that pane's own
    // coordinates: the primary monitor's part of it. Across all monitors the
    // pane's corners and middle may fall on no monitor at all.
    ScreenRect captionArea;
};

// The layout for `monitors` (empty rectangles are ignored) with the monitor at
// `primary` as the primary; an index out of range means the monitor that
// contains (0, 0), else the first. An empty list gives an empty layout: the
// caller then covers the primary screen as it knows it.
MonitorLayout layoutMonitors(std::span<const ScreenRect> monitors, size_t primary,
                             MonitorMode mode);

// How many panes take items: with fewer items than panes the extra panes stay
// black, so that no item shows on two monitors at once. A count below 1 still
// gives one pane (it shows the notices and what the show has).
size_t activePaneCount(size_t paneCount, int32_t itemCount);

// Which item each pane shows, and which one it is about to show, so that an
// item on screen on one monitor is not drawn for another.
class PaneOccupancy {
public:
    explicit PaneOccupancy(size_t paneCount) : items_(paneCount, -1), coming_(paneCount, -1) {}

    // True when `item` may go on `pane`: it is neither on screen nor coming
    // on another pane.
    bool mayShow(int32_t item, size_t pane) const;
    // The item is on screen on the pane (it is no longer only coming).
    void shown(size_t pane, int32_t item);
    // The item is prepared for the pane and will be on screen there soon.
    void reserve(size_t pane, int32_t item) { coming_[pane] = item; }
    int32_t item(size_t pane) const { return items_[pane]; }
    size_t size() const { return items_.size(); }

private:
    std::vector<int32_t> items_;
    std::vector<int32_t> coming_;
};

// The panes beside the first (the primary's, which keeps the show's own pace)
// when every monitor shows pictures of its own. The worker prepares one
// picture at a time, for the side pane due soonest; it posts it when that
// pane's time has come; the pane is due again one hold after the picture has
// arrived (its transition is over). Every side pane is due at the show's
// first item, so that no monitor waits black; the later changes are
// staggered over one hold: with n panes, pane p's first picture stays p / n
// of a hold longer than a hold.
class PaneDealer {
public:
    static constexpr uint64_t kNever = UINT64_MAX;

    // paneCount counts the first pane too; below 2 there is nothing to deal.
    PaneDealer(size_t paneCount, uint32_t holdMs);

    size_t paneCount() const { return occupancy_.size(); }
    // The first item came on screen at nowMs: every side pane is due now.
    void start(uint64_t nowMs);
    bool started() const { return started_; }

    // The side pane to prepare a picture for: the one due soonest among
    // those with nothing prepared or arriving. None (0) before the start,
    // while a picture waits to be posted, or without side panes.
    size_t paneToPrepare() const;
    // A picture of `item` is ready for `pane` (the item counts as coming).
    void prepared(size_t pane, int32_t item);
    // Nothing could be prepared for the pane: it asks again one hold later.
    void nothingFor(size_t pane, uint64_t nowMs);
    // The pane whose prepared picture is due by nowMs; 0 for none.
    size_t dueToPost(uint64_t nowMs) const;
    // The prepared picture went to its pane: it is on screen from now on,
    // arriving until arrived() is called.
    void posted(size_t pane);
    bool arriving(size_t pane) const { return pane < arriving_.size() && arriving_[pane]; }
    // The pane's picture finished arriving at atMs: it is due one hold
    // later (plus its share of the stagger after its first picture).
    void arrived(size_t pane, uint64_t atMs);
    // The earliest time something is due (a prepared picture's pane, or a
    // pane waiting for a picture to be prepared); kNever when nothing is.
    uint64_t nextDueAt() const;
    uint64_t dueAt(size_t pane) const { return due_[pane]; }

    // The items: see PaneOccupancy. The first pane's are the worker's to report.
    bool mayShow(int32_t item, size_t pane) const { return occupancy_.mayShow(item, pane); }
    void reserve(size_t pane, int32_t item) { occupancy_.reserve(pane, item); }
    void shown(size_t pane, int32_t item) { occupancy_.shown(pane, item); }
    const PaneOccupancy& occupancy() const { return occupancy_; }

private:
    uint32_t holdMs_;
    bool started_ = false;
    size_t prepared_ = 0; // 0: none
    int32_t preparedItem_ = -1;
    std::vector<uint64_t> due_;
    std::vector<uint64_t> stagger_; // added to the pane's first hold
    std::vector<bool> arriving_;
    PaneOccupancy occupancy_;
};
