/*
 * Plays a transition as frames of tiles to copy, and schedules the frames of several panes on one
 * timer. TransitionPlayer holds the tiles from buildTransition and hands out one frame per step.
 * TransitionTick keeps, for each pane, its steps left and when the next is due. The caller asks
 * next for a pane and a wait, plays that pane's frame, then reports it with played.
 */
#include "engine/show/transition_player.h"

void TransitionPlayer::begin(int32_t type, int32_t width, int32_t height, int32_t blockSize) {
    CrtRandom random;
    begin(type, width, height, blockSize, random);
}

void TransitionPlayer::begin(int32_t type, int32_t width, int32_t height, int32_t blockSize,
                             RandomSource& random) {
    // Clearing resets current_, so the new transition starts at its first frame.
    clear();
    TransitionFrames frames = buildTransition(type, width, height, blockSize, random);
    tiles_ = std::move(frames.tiles);
    steps_ = frames.steps;
    tilesPerStep_ = frames.tilesPerStep;
}

void TransitionPlayer::clear() {
    // Swapping with an empty vector frees the tiles' memory as well.
    std::vector<BlitTile>().swap(tiles_);
    tilesPerStep_ = 0;
    steps_ = 0;
    current_ = 0;
}

std::span<const BlitTile> TransitionPlayer::currentFrame() const {
    if (finished() || tiles_.empty()) {
        return {};
    }
    // Frames start tilesPerStep_ tiles apart, so with 8 per step frame 2 starts at tile 16; a
    // shorter frame ends at its first endsFrame tile.
    const auto first = static_cast<size_t>(current_) * static_cast<size_t>(tilesPerStep_);
    std::span<const BlitTile> frame(tiles_.data() + first, static_cast<size_t>(tilesPerStep_));
    size_t n = 0;
    while (n < frame.size() && !frame[n].endsFrame()) {
        ++n;
    }
    return frame.first(n);
}

bool TransitionPlayer::step(const CopyTile& copy, bool advance) {
    for (const BlitTile& tile : currentFrame()) {
        copy(tile);
    }
    if (advance && !finished()) {
        ++current_;
    }
    return !finished();
}

void TransitionTick::add(size_t pane, int32_t steps, uint32_t stepDelayMs, uint64_t nowMs) {
    entries_.push_back({pane, steps < 1 ? 1 : steps, stepDelayMs, nowMs});
}

TransitionTick::Next TransitionTick::next(uint64_t nowMs) const {
    const Entry* frame = nullptr;
    uint64_t lastWait = 0; // the end of the latest delay still running
    for (const Entry& e : entries_) {
        // On equal due times, the entry with the lower turn (played less recently) goes first, so
        // panes take turns.
        if (e.left > 0 && (frame == nullptr || e.dueAt < frame->dueAt ||
                           (e.dueAt == frame->dueAt && e.turn < frame->turn))) {
            frame = &e;
        }
        // A spent entry may still be holding its last frame for one delay; if no frame is left,
        // the wait runs to the latest such end.
        if (e.left == 0 && e.dueAt > nowMs) {
            lastWait = e.dueAt > lastWait ? e.dueAt : lastWait;
        }
    }
    Next next;
    if (frame != nullptr) {
        next.done = false;
        next.pane = frame->pane;
        next.waitMs = frame->dueAt > nowMs ? static_cast<uint32_t>(frame->dueAt - nowMs) : 0;
    } else if (lastWait > nowMs) {
        next.done = false;
        next.pane = SIZE_MAX;
        next.waitMs = static_cast<uint32_t>(lastWait - nowMs);
    }
    return next;
}

void TransitionTick::played(size_t pane, bool more, uint64_t nowMs) {
    for (Entry& e : entries_) {
        if (e.pane != pane || e.left == 0) {
            continue;
        }
        e.turn = ++turns_;
        e.left = more ? e.left - 1 : 0;
        // After the last step with more set, left is 0 but dueAt is still one delay ahead, which
        // next counts as a wait.
        e.dueAt = more ? nowMs + e.delayMs : nowMs;
        return;
    }
}
