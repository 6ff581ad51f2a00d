#include "engine/show/transition_player.h"

void TransitionPlayer::begin(int32_t type, int32_t width, int32_t height, int32_t blockSize) {
    CrtRandom random;
    begin(type, width, height, blockSize, random);
}

void TransitionPlayer::begin(int32_t type, int32_t width, int32_t height, int32_t blockSize,
                             RandomSource& random) {
    clear();
    TransitionFrames frames = buildTransition(type, width, height, blockSize, random);
    tiles_ = std::move(frames.tiles);
    steps_ = frames.steps;
    tilesPerStep_ = frames.tilesPerStep;
}

void TransitionPlayer::clear() {
    std::vector<BlitTile>().swap(tiles_);
    tilesPerStep_ = 0;
    steps_ = 0;
    current_ = 0;
}

std::span<const BlitTile> TransitionPlayer::currentFrame() const {
    if (finished() || tiles_.empty()) {
        return {};
    }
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
