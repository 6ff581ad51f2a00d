#pragma once
// Plays one transition frame by frame. The caller supplies the copy (a
// BitBlt from the composed picture into the display buffer or the window);
// the player only knows which rectangles make each frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/show/random_source.h"
#include "engine/show/transitions.h"

class TransitionPlayer {
public:
    using CopyTile = std::function<void(const BlitTile&)>;

    // Discards any unfinished transition and builds the frames of `type` for a
    // width x height view. The first overload draws from the C runtime's
    // generator. When the frames cannot be allocated the steps still run,
    // copying nothing.
    void begin(int32_t type, int32_t width, int32_t height, int32_t blockSize);
    void begin(int32_t type, int32_t width, int32_t height, int32_t blockSize,
               RandomSource& random);
    // Frees the frames; all counts 0.
    void clear();

    // Passes each tile of the current frame to `copy`, in order, until
    // tilesPerStep tiles or an all-zero tile, then moves to the next frame when
    // `advance` is set. Returns whether frames remain.
    bool step(const CopyTile& copy, bool advance);

    // The tiles `step` would copy now; empty when finished or without frames.
    std::span<const BlitTile> currentFrame() const;
    bool finished() const { return current_ >= steps_; }

    int32_t steps() const { return steps_; }
    int32_t tilesPerStep() const { return tilesPerStep_; }
    int32_t currentStep() const { return current_; }
    bool hasTiles() const { return !tiles_.empty(); }

private:
    std::vector<BlitTile> tiles_;
    int32_t tilesPerStep_ = 0;
    int32_t steps_ = 0;
    int32_t current_ = 0;
};

// The frames of one timer tick for the transitions running at once on
// several panes, all driven from one window thread. Each pane plays up to its
// steps per tick, and waits its step delay after each frame while frames
// remain; the waits of all panes run side by side, so that a pane's
// transition keeps its pace however many others run with it. The tick ends
// when every pane has played its frames and waited its last delay.
class TransitionTick {
public:
    struct Next {
        bool done = true;    // the tick is over
        size_t pane = 0;     // the pane whose frame is due now (waitMs 0)
        uint32_t waitMs = 0; // else how long until the next frame is due
    };

    // The pane's transition takes part in the tick, its first frame due at nowMs.
    void add(size_t pane, int32_t steps, uint32_t stepDelayMs, uint64_t nowMs);
    // What to do at nowMs: play a pane's frame, wait, or end the tick. Of the
    // frames due, the earliest goes first; among equals the pane that played
    // longest ago (the panes take turns).
    Next next(uint64_t nowMs) const;
    // The pane played a frame that ended at nowMs; `more`: frames remain.
    void played(size_t pane, bool more, uint64_t nowMs);

private:
    struct Entry {
        size_t pane = 0;
        int32_t left = 0; // frames still to play in this tick
        uint32_t delayMs = 0;
        uint64_t dueAt = 0; // the next frame, or the end of the last delay
        uint64_t turn = 0;  // when it last played, counted in frames
    };
    std::vector<Entry> entries_;
    uint64_t turns_ = 0;
};
