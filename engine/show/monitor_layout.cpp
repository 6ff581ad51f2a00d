/*
 * Turns monitor rectangles into the show's window, panes and black areas, and paces the side panes
 * when each monitor shows its own pictures. layoutMonitors only computes from the rectangles.
 * PaneOccupancy records, per pane, the item on screen and the item coming. PaneDealer moves each
 * side pane through paneToPrepare, prepared, dueToPost, posted and arrived, with nothingFor to
 * retry later, and does nothing before start.
 */
#include "engine/show/monitor_layout.h"

#include <algorithm>

MonitorMode monitorModeFromValue(int32_t value) {
    if (value < 0 || value >= kMonitorModeCount) {
        return MonitorMode::Each;
    }
    return static_cast<MonitorMode>(value);
}

namespace {

ScreenRect toWindow(const ScreenRect& r, const ScreenRect& window) {
    return {r.left - window.left, r.top - window.top, r.right - window.left, r.bottom - window.top};
}

// Half-open: a point on an edge shared by two monitors lies in only one of them.
bool contains(const ScreenRect& r, int32_t x, int32_t y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

} // namespace

MonitorLayout layoutMonitors(std::span<const ScreenRect> monitors, size_t primary,
                             MonitorMode mode) {
    MonitorLayout layout;
    // The monitors that count, by their index in the list.
    std::vector<size_t> used;
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (!monitors[i].empty()) {
            used.push_back(i);
        }
    }
    if (used.empty()) {
        return layout;
    }
    // An unusable primary becomes the monitor holding the virtual-screen origin, which is the
    // primary's corner, or else the first non-empty one.
    if (primary >= monitors.size() || monitors[primary].empty()) {
        primary = used.front();
        for (size_t i : used) {
            if (contains(monitors[i], 0, 0)) {
                primary = i;
                break;
            }
        }
    }

    // 64-bit sums: hostile rectangles must not overflow the bounding box.
    int64_t left = monitors[used.front()].left;
    int64_t top = monitors[used.front()].top;
    int64_t right = monitors[used.front()].right;
    int64_t bottom = monitors[used.front()].bottom;
    for (size_t i : used) {
        left = std::min<int64_t>(left, monitors[i].left);
        top = std::min<int64_t>(top, monitors[i].top);
        right = std::max<int64_t>(right, monitors[i].right);
        bottom = std::max<int64_t>(bottom, monitors[i].bottom);
    }
    // Each bound is one of the monitors' own edges, so it fits back into 32 bits.
    layout.window = {static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(right), static_cast<int32_t>(bottom)};

    // The primary first, then left to right, top to bottom.
    std::vector<size_t> order;
    order.push_back(primary);
    for (size_t i : used) {
        if (i != primary) {
            order.push_back(i);
        }
    }
    // Only the panes after the primary are sorted, by left, then top. With the primary at left 0
    // and others at 1920 and -1280, the order is primary, -1280, 1920.
    std::stable_sort(order.begin() + 1, order.end(), [&](size_t a, size_t b) {
        if (monitors[a].left != monitors[b].left) {
            return monitors[a].left < monitors[b].left;
        }
        return monitors[a].top < monitors[b].top;
    });

    switch (mode) {
    case MonitorMode::Span:
        // Areas of the bounding box that no monitor covers are part of this one pane, and nothing
        // is black.
        layout.panes.push_back({{0, 0, layout.window.width(), layout.window.height()}, -1});
        break;
    case MonitorMode::PrimaryOnly:
        layout.panes.push_back(
            {toWindow(monitors[primary], layout.window), static_cast<int32_t>(primary)});
        for (size_t k = 1; k < order.size(); ++k) {
            layout.black.push_back(toWindow(monitors[order[k]], layout.window));
        }
        break;
    case MonitorMode::Each:
    case MonitorMode::Same:
    default:
        for (size_t k = 0; k < order.size(); ++k) {
            const ScreenRect r = toWindow(monitors[order[k]], layout.window);
            if (k < kMaxShowPanes) {
                layout.panes.push_back({r, static_cast<int32_t>(order[k])});
            } else {
                layout.black.push_back(r);
            }
        }
        break;
    }
    // panes is never empty here, since used is non-empty and every branch pushes at least one
    // pane. For a span whose window starts at -1920, a primary at 0 gives a caption area starting
    // at x = 1920.
    const ScreenRect& first = layout.panes.front().rect;
    const ScreenRect primaryRect = toWindow(monitors[primary], layout.window);
    layout.captionArea = {primaryRect.left - first.left, primaryRect.top - first.top,
                          primaryRect.right - first.left, primaryRect.bottom - first.top};
    return layout;
}

size_t activePaneCount(size_t paneCount, int32_t itemCount) {
    if (paneCount == 0) {
        return 0;
    }
    if (itemCount < 1) {
        return 1;
    }
    return std::min(paneCount, static_cast<size_t>(itemCount));
}

bool PaneOccupancy::mayShow(int32_t item, size_t pane) const {
    for (size_t p = 0; p < items_.size(); ++p) {
        if (p != pane && (items_[p] == item || coming_[p] == item)) {
            return false;
        }
    }
    return true;
}

void PaneOccupancy::shown(size_t pane, int32_t item) {
    items_[pane] = item;
    if (coming_[pane] == item) {
        coming_[pane] = -1;
    }
}

// Pane 0 stays kNever throughout: every loop starts at 1 and every setter rejects pane 0.
PaneDealer::PaneDealer(size_t paneCount, uint32_t holdMs)
    : holdMs_(holdMs), due_(paneCount, kNever), stagger_(paneCount, 0), arriving_(paneCount, false),
      occupancy_(paneCount) {}

// Runs once. For example, with a 9000 ms hold and 3 panes, pane 1 gets a stagger of 3000 and pane
// 2 gets 6000.
void PaneDealer::start(uint64_t nowMs) {
    if (started_ || due_.size() < 2) {
        return;
    }
    started_ = true;
    for (size_t p = 1; p < due_.size(); ++p) {
        due_[p] = nowMs;
        stagger_[p] = static_cast<uint64_t>(holdMs_) * p / due_.size();
    }
}

// Ties go to the lower pane because of the strict <. A pane due in the future can be chosen, so
// preparing runs ahead, and dueToPost holds the picture back until its time.
size_t PaneDealer::paneToPrepare() const {
    if (!started_ || prepared_ != 0) {
        return 0;
    }
    size_t best = 0;
    for (size_t p = 1; p < due_.size(); ++p) {
        if (!arriving_[p] && due_[p] != kNever && (best == 0 || due_[p] < due_[best])) {
            best = p;
        }
    }
    return best;
}

void PaneDealer::prepared(size_t pane, int32_t item) {
    if (pane == 0 || pane >= due_.size()) {
        return;
    }
    prepared_ = pane;
    preparedItem_ = item;
    occupancy_.reserve(pane, item);
}

void PaneDealer::nothingFor(size_t pane, uint64_t nowMs) {
    if (pane == 0 || pane >= due_.size()) {
        return;
    }
    due_[pane] = nowMs + holdMs_;
}

size_t PaneDealer::dueToPost(uint64_t nowMs) const {
    return prepared_ != 0 && due_[prepared_] <= nowMs ? prepared_ : 0;
}

void PaneDealer::posted(size_t pane) {
    if (pane == 0 || pane != prepared_) {
        return;
    }
    occupancy_.shown(pane, preparedItem_);
    prepared_ = 0;
    preparedItem_ = -1;
    arriving_[pane] = true;
    due_[pane] = kNever;
}

// For example, with a 9000 ms hold, pane 2 arriving at 1000 after its first picture is due at 1000
// + 9000 + 6000 = 16000. Zeroing the stagger keeps later holds plain.
void PaneDealer::arrived(size_t pane, uint64_t atMs) {
    if (pane == 0 || pane >= due_.size() || !arriving_[pane]) {
        return;
    }
    arriving_[pane] = false;
    due_[pane] = atMs + holdMs_ + stagger_[pane];
    stagger_[pane] = 0;
}

// While a picture is pending, only its pane's time matters, because nothing else is prepared until
// it is posted.
uint64_t PaneDealer::nextDueAt() const {
    if (prepared_ != 0) {
        return due_[prepared_];
    }
    uint64_t next = kNever;
    for (size_t p = 1; p < due_.size(); ++p) {
        if (!arriving_[p]) {
            next = std::min(next, due_[p]);
        }
    }
    return next;
}
