/*
 * Chooses items for the panes beside the primary and keeps the primary's pane off items shown
 * elsewhere. PaneDealing decides once whether a PaneDealer exists. It then passes the primary's
 * items through primaryTakes, primaryReserves and primaryShows. Each serve round notes arrivals,
 * posts the due pane and fills the pane to prepare from PaneCandidates, which draws from the
 * hands' sequence. Without a dealer the primary takes every item and serve does nothing.
 */
#include "engine/show/pane_candidates.h"

#include <algorithm>
#include <utility>

namespace {
constexpr int32_t kMostDraws = 64;
} // namespace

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
        // With a single item its own picture is tried like any other. Otherwise it is passed over
        // but remembered, so it is offered only once the draws run out.
        if (index == own_ && itemCount_ > 1) {
            ownSeen_ = true;
            continue;
        }
        if (dealer_.mayShow(index, pane_)) {
            return index;
        }
    }
    // Pinning tries_ at the limit skips the loop on later calls, so after the own picture has been
    // offered once, next() gives -1 and the caller's loop ends.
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
    // The pane's own picture passes once two rounds of items were skipped in a row: with 3 items,
    // after 6 skips.
    return item != dealer.occupancy().item(0) || itemCount <= 1 || skipsInARow >= 2 * itemCount;
}

namespace {
// A picture arriving on another pane is looked for this often.
constexpr uint64_t kArrivalLookMs = 50;
} // namespace

void PaneDealing::decide(const DealingFacts& facts) {
    if (decided_ || !facts.mainSequence || facts.itemCount <= 0 ||
        facts.source == FolderShowSource::Notice)
        return;
    int32_t items = facts.itemCount;
    if (facts.source == FolderShowSource::Folders) {
        // A folder show waits until its walk has found one picture per pane or has ended, then
        // deals over the found count, clamped to int32.
        if (!facts.walkEnded && facts.found < facts.paneCount)
            return;
        items = static_cast<int32_t>(std::min<size_t>(facts.found, INT32_MAX));
    }
    decided_ = true;
    const size_t panes = activePaneCount(facts.paneCount, items);
    if (panes >= 2)
        dealer_ = std::make_unique<PaneDealer>(panes, holdMs_);
}

void PaneDealing::reset() {
    decided_ = false;
    dealer_.reset();
    primarySkips_ = 0;
}

bool PaneDealing::primaryTakes(int32_t item, int32_t itemCount) {
    if (dealer_ && !primaryMayTake(*dealer_, item, primarySkips_, itemCount)) {
        ++primarySkips_;
        return false;
    }
    primarySkips_ = 0;
    return true;
}

void PaneDealing::primaryReserves(int32_t item) {
    if (dealer_)
        dealer_->reserve(0, item);
}

void PaneDealing::primaryShows(int32_t item, uint64_t nowMs) {
    if (!dealer_)
        return;
    dealer_->shown(0, item);
    dealer_->start(nowMs);
}

void PaneDealing::serve(SidePaneHands& hands) {
    if (!dealer_ || !dealer_->started())
        return;
    for (size_t p = 1; p < dealer_->paneCount(); ++p)
        if (dealer_->arriving(p))
            if (const uint64_t at = hands.takeArrived(p))
                dealer_->arrived(p, at);
    // A result of 0 means no pane is due, since pane 0 is the primary and is never posted here.
    if (const size_t pane = dealer_->dueToPost(hands.now())) {
        hands.takeArrived(pane); // a stale note would end the arrival at once
        hands.post(pane);
        dealer_->posted(pane);
    }
    if (const size_t pane = dealer_->paneToPrepare())
        prepareFor(pane, hands);
}

void PaneDealing::prepareFor(size_t pane, SidePaneHands& hands) {
    PaneCandidates candidates([&hands] { return hands.dealItem(); }, hands.itemCount(), *dealer_,
                              pane);
    for (int32_t item = candidates.next(); item >= 0; item = candidates.next()) {
        // Ready ends the round and Unusable moves to the next candidate. Stopped leaves without
        // telling the dealer. Only running out of candidates reaches nothingFor.
        switch (hands.prepare(pane, item)) {
        case SidePicture::Ready:
            dealer_->prepared(pane, item);
            return;
        case SidePicture::Stopped:
            return;
        case SidePicture::Unusable:
            break;
        }
    }
    dealer_->nothingFor(pane, hands.now());
}

uint64_t PaneDealing::waitBefore(uint64_t nowMs, uint64_t waitMs) const {
    if (!dealer_)
        return waitMs;
    const uint64_t due = dealer_->nextDueAt();
    // A due time already past gives a zero wait. While any pane is arriving, waits are capped so
    // its arrival note is picked up soon.
    if (due != PaneDealer::kNever)
        waitMs = std::min<uint64_t>(waitMs, due > nowMs ? due - nowMs : 0);
    for (size_t p = 1; p < dealer_->paneCount(); ++p)
        if (dealer_->arriving(p))
            waitMs = std::min(waitMs, kArrivalLookMs);
    return waitMs;
}
