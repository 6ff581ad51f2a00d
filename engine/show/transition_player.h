#pragma once
// Plays one transition frame by frame. The caller supplies the copy (a
// BitBlt from the composed picture into the display buffer or the window);
// the player only knows which rectangles make each frame.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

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
