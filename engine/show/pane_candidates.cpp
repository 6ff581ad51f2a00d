#include "engine/show/pane_candidates.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int32_t kMostDraws = 64;
} // namespace

PaneCandidates::PaneCandidates(ShowSequencer& sequence, const PaneDealer& dealer, size_t pane)
    : PaneCandidates([&sequence] { return sequence.dealItem(); }, sequence.itemCount(), dealer,
                     pane) {}

PaneCandidates::PaneCandidates(std::function<int32_t()> deal, int32_t itemCount,
                               const PaneDealer& dealer, size_t pane)
    : deal_(std::move(deal)), itemCount_(itemCount), dealer_(dealer), pane_(pane),
      own_(pane < dealer.paneCount() ? dealer.occupancy().item(pane) : -1),
      maxTries_(std::min(2 * std::max(itemCount, 0), kMostDraws)) {}

int32_t PaneCandidates::next() {
    if (pane_ >= dealer_.paneCount()) {
        return -1;
    }
    while (tries_ < maxTries_) {
        ++tries_;
        const int32_t index = deal_();
        if (index < 0) {
            break;
        }
        if (index == own_ && itemCount_ > 1) {
            ownSeen_ = true;
            continue;
        }
        if (dealer_.mayShow(index, pane_)) {
            return index;
        }
    }
    tries_ = maxTries_;
    if (ownSeen_) {
        ownSeen_ = false;
        return own_;
    }
    return -1;
}

bool primaryMayTake(const PaneDealer& dealer, int32_t item, int32_t skipsInARow,
                    int32_t itemCount) {
    if (dealer.paneCount() == 0 || !dealer.mayShow(item, 0)) {
        return false;
    }
    return item != dealer.occupancy().item(0) || itemCount <= 1 || skipsInARow >= 2 * itemCount;
}
