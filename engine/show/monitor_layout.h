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

// When each pane changes, for panes that show items of their own: pane p's
// first item is due at start + p * hold / n, so the changes are staggered
// over one hold; afterwards each pane is due one hold after its last change.
class PaneSchedule {
public:
    PaneSchedule(size_t paneCount, uint32_t holdMs, uint64_t startMs);

    size_t paneCount() const { return due_.size(); }
    // The pane due first (the lowest index among equals).
    size_t nextDue() const;
    uint64_t dueAt(size_t pane) const { return due_[pane]; }
    // The pane's new item came on screen at `shownAtMs`.
    void changed(size_t pane, uint64_t shownAtMs);
    // The pane's item could not be shown: it is due again now.
    void retry(size_t pane, uint64_t nowMs) { due_[pane] = nowMs; }

private:
    uint32_t holdMs_;
    std::vector<uint64_t> due_;
};

// Which item each pane shows, so that an item on screen on one monitor is not
// drawn for another.
class PaneOccupancy {
public:
    explicit PaneOccupancy(size_t paneCount) : items_(paneCount, -1) {}

    // True when `item` may go on `pane`: it is not on screen on another pane.
    bool mayShow(int32_t item, size_t pane) const;
    void shown(size_t pane, int32_t item) { items_[pane] = item; }
    void cleared(size_t pane) { items_[pane] = -1; }
    int32_t item(size_t pane) const { return items_[pane]; }

private:
    std::vector<int32_t> items_;
};
