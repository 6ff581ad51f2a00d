#pragma once
// Which items of the show's one sequence to try for one of the other
// monitors' panes when every monitor shows pictures of its own, in order:
// the next items the sequence deals, less those on screen or coming on
// another pane; the pane's own picture is tried last (showing it again
// changes nothing on screen). The caller reads each candidate and passes it
// over when it is no still picture or cannot be read.
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/show/monitor_layout.h"
#include "engine/show/sequencing.h"

class PaneCandidates {
public:
    PaneCandidates(ShowSequencer& sequence, const PaneDealer& dealer, size_t pane);
    // Any other sequence of `itemCount` items (a folder show's found
    // pictures): `deal` gives its next item for another pane, -1 for none.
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
