#include "engine/show/transitions.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <numeric>

RangeRandom::RangeRandom(RandomSource& source, int32_t low, int32_t high)
    : source_(source), low_(low), high_(low) {
    source_.seed();
    setRange(low, high);
}

void RangeRandom::setRange(int32_t low, int32_t high) {
    if (low < high) {
        low_ = low;
        high_ = high;
    }
}

int32_t RangeRandom::next() {
    const int64_t span = int64_t{high_} - low_ + 1;
    return static_cast<int32_t>(low_ + int64_t{source_.next()} * span / kRandomMax);
}

int32_t RangeRandom::nextIn(int32_t low, int32_t high) {
    setRange(low, high);
    return std::clamp(next(), low, high);
}

namespace {

// Collects the tiles of one transition, clipping every rectangle to the view
// so that no copy reads or writes outside the picture.
class FrameBuilder {
public:
    FrameBuilder(int32_t width, int32_t height, int32_t block, std::vector<BlitTile>& tiles)
        : w_(width), h_(height), b_(block), tiles_(tiles) {}

    int32_t w() const { return w_; }
    int32_t h() const { return h_; }
    int32_t b() const { return b_; }

    // A rectangle copied to its own place, clipped to the view.
    void own(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        tiles_.push_back(clipped(left, top, right, bottom));
    }

    // As own(), but a rectangle with nothing left after clipping is dropped,
    // since an empty one at the origin would end its frame. Returns whether
    // a tile was added.
    bool ownIfAny(int64_t left, int64_t top, int64_t right, int64_t bottom) {
        const BlitTile t = clipped(left, top, right, bottom);
        if (t.left == t.right || t.top == t.bottom) {
            return false;
        }
        tiles_.push_back(t);
        return true;
    }

    // A rectangle inside the view copied to another place inside the view.
    void moved(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dstX,
               int32_t dstY) {
        tiles_.push_back(
            {left, top, right, bottom, static_cast<int16_t>(dstX), static_cast<int16_t>(dstY)});
    }

    void cell(int64_t x, int64_t y) { own(x * b_, y * b_, x * b_ + b_, y * b_ + b_); }

    void end() { tiles_.push_back(BlitTile{}); }

    size_t count() const { return tiles_.size(); }
    // Reverses the order of the tiles added from index `first` on.
    void reverseFrom(size_t first) {
        std::reverse(tiles_.begin() + static_cast<std::ptrdiff_t>(first), tiles_.end());
    }

private:
    BlitTile clipped(int64_t left, int64_t top, int64_t right, int64_t bottom) const {
        BlitTile t;
        t.left = clampX(left);
        t.top = clampY(top);
        t.right = std::max(t.left, clampX(right));
        t.bottom = std::max(t.top, clampY(bottom));
        t.dstX = static_cast<int16_t>(t.left);
        t.dstY = static_cast<int16_t>(t.top);
        return t;
    }

    int32_t clampX(int64_t v) const { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, w_)); }
    int32_t clampY(int64_t v) const { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, h_)); }

    int32_t w_;
    int32_t h_;
    int32_t b_;
    std::vector<BlitTile>& tiles_;
};

int32_t ceilDiv(int32_t a, int32_t b) {
    return static_cast<int32_t>((int64_t{a} + b - 1) / b);
}

// Frame and tile counts of each type, before any tile is made.
struct Shape {
    int64_t steps = 0;
    int64_t tilesPerStep = 0;
};

Shape shapeOf(TransitionType type, int32_t w, int32_t h, int32_t b) {
    const int64_t cols = w / b + 1;
    const int64_t rows = h / b + 1;
    switch (type) {
    case TransitionType::Cut:
        return {1, 1};
    case TransitionType::WipeRight:
    case TransitionType::WipeLeft:
    case TransitionType::RandomColumns:
    case TransitionType::SlideInFromLeft:
    case TransitionType::SlideInFromRight:
        return {cols, 1};
    case TransitionType::WipeDown:
    case TransitionType::WipeUp:
    case TransitionType::RandomRows:
    case TransitionType::SlideInFromTop:
    case TransitionType::SlideInFromBottom:
        return {rows, 1};
    case TransitionType::Dissolve:
    case TransitionType::RandomWipeDown:
    case TransitionType::RandomWipeUp:
        return {rows, cols};
    case TransitionType::RandomWipeRight:
    case TransitionType::RandomWipeLeft:
        return {cols, rows};
    case TransitionType::VerticalBlinds:
        return {b, cols};
    case TransitionType::HorizontalBlinds:
        return {b, rows};
    case TransitionType::BoxIn:
    case TransitionType::BoxOut:
        return {h / b / 2 + 1, 4};
    case TransitionType::SpiralIn:
    case TransitionType::SpiralOut: {
        const int64_t cells = int64_t{ceilDiv(w, b)} * ceilDiv(h, b);
        // A view smaller than eight blocks still gets its one frame.
        return {cells == 0 ? 0 : std::max<int64_t>(1, cells / 8), 8};
    }
    case TransitionType::Fade: // mixed from both pictures, not copied in tiles
        return {};
    }
    return {};
}

void buildWipe(FrameBuilder& f, int64_t steps, bool horizontal, bool reverse) {
    for (int64_t i = 0; i < steps; ++i) {
        const int64_t c = (reverse ? steps - 1 - i : i) * f.b();
        if (horizontal) {
            f.own(c, 0, c + f.b(), f.h());
        } else {
            f.own(0, c, f.w(), c + f.b());
        }
    }
}

// Draws 0..n-1 at random, each once, from a swap-removal pool: with m the
// last remaining slot, take slot min(m, random in [0, m]) and move slot m
// into it.
template <typename Emit> void drawFromPool(int32_t n, RandomSource& random, Emit emit) {
    std::vector<int32_t> pool(static_cast<size_t>(n));
    std::iota(pool.begin(), pool.end(), 0);
    RangeRandom rr(random, 0, n - 1);
    for (int32_t m = n - 1; m >= 0; --m) {
        const int32_t g = rr.nextIn(0, m);
        emit(pool[static_cast<size_t>(g)]);
        pool[static_cast<size_t>(g)] = pool[static_cast<size_t>(m)];
    }
}

// Cells numbered in row order, drawn at random.
void buildDissolve(FrameBuilder& f, int32_t cols, int32_t rows, RandomSource& random) {
    drawFromPool(cols * rows, random, [&](int32_t c) { f.cell(c % cols, c / cols); });
}

// Cells in sweep order, each drawn from a look-ahead window of the cells not
// yet emitted.
void buildRandomWipe(FrameBuilder& f, TransitionType type, int32_t cols, int32_t rows,
                     RandomSource& random) {
    const int32_t n = cols * rows;
    const bool byColumn =
        type == TransitionType::RandomWipeRight || type == TransitionType::RandomWipeLeft;
    const bool reverse =
        type == TransitionType::RandomWipeLeft || type == TransitionType::RandomWipeUp;
    std::vector<int32_t> pool;
    pool.reserve(static_cast<size_t>(n));
    if (byColumn) {
        for (int32_t x = 0; x < cols; ++x) {
            for (int32_t y = 0; y < rows; ++y) {
                pool.push_back(y * cols + x);
            }
        }
    } else {
        for (int32_t c = 0; c < n; ++c) {
            pool.push_back(c);
        }
    }
    if (reverse) {
        std::reverse(pool.begin(), pool.end());
    }
    const int32_t lookAhead = byColumn ? rows * (cols / 16) : cols * (rows / 16);
    RangeRandom rr(random, 0, n - 1);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t t =
            rr.nextIn(k, static_cast<int32_t>(std::min<int64_t>(int64_t{k} + lookAhead, n - 1)));
        const int32_t c = pool[static_cast<size_t>(t)];
        f.cell(c % cols, c / cols);
        pool[static_cast<size_t>(t)] = pool[static_cast<size_t>(k)];
    }
}

void buildBlinds(FrameBuilder& f, int32_t strips, bool vertical) {
    const int32_t b = f.b();
    for (int32_t i = 0; i < b; ++i) {
        for (int32_t j = 0; j < strips; ++j) {
            const int64_t c = i + int64_t{j} * b;
            if (vertical) {
                f.own(c, 0, c + 1, f.h());
            } else {
                f.own(0, c, f.w(), c + 1);
            }
        }
    }
}

// Strips 0..steps-1 drawn at random.
void buildRandomStrips(FrameBuilder& f, int32_t steps, bool columns, RandomSource& random) {
    drawFromPool(steps, random, [&](int32_t strip) {
        const int64_t s = int64_t{strip} * f.b();
        if (columns) {
            f.own(s, 0, s + f.b(), f.h());
        } else {
            f.own(0, s, f.w(), s + f.b());
        }
    });
}

void buildSlide(FrameBuilder& f, TransitionType type, int32_t steps) {
    const int32_t w = f.w();
    const int32_t h = f.h();
    const int64_t b = f.b();
    for (int64_t i = 0; i < steps; ++i) {
        const int64_t reach = i * b + b; // how much of the picture is in
        const auto edge = [&](int32_t size) {
            return static_cast<int32_t>(std::max<int64_t>(size - reach, 0));
        };
        const auto part = [&](int32_t size) {
            return static_cast<int32_t>(std::min<int64_t>(reach, size));
        };
        switch (type) {
        case TransitionType::SlideInFromLeft:
            f.moved(edge(w), 0, w, h, 0, 0);
            break;
        case TransitionType::SlideInFromRight:
            f.moved(0, 0, part(w), h, edge(w), 0);
            break;
        case TransitionType::SlideInFromTop:
            f.moved(0, edge(h), w, h, 0, 0);
            break;
        default:
            f.moved(0, 0, w, part(h), 0, edge(h));
            break;
        }
    }
}

// The ring at depth p, block b: the frame [p, W-p) x [p, H-p) less its
// interior [q, W-q) x [q, H-q), q = p + b, as four tiles turning clockwise
// (top, right, bottom, left). When the ring is thicker than what is left of
// the view in one direction, its interior is empty in that direction; the
// tiles then meet in the middle instead of crossing, so the last ring fills
// the centre. Empty tiles are left out and the frame ends early.
void buildRing(FrameBuilder& f, int32_t p) {
    const int32_t w = f.w();
    const int32_t h = f.h();
    int added = 0;
    if (p < w - p && p < h - p) {
        const int32_t q = p + f.b();
        int32_t x0 = q, x1 = w - q, y0 = q, y1 = h - q;
        if (x0 > x1) {
            x0 = x1 = w / 2;
        }
        if (y0 > y1) {
            y0 = y1 = h / 2;
        }
        added += f.ownIfAny(p, p, x1, y0);
        added += f.ownIfAny(x1, p, w - p, y1);
        added += f.ownIfAny(x0, y1, w - p, h - p);
        added += f.ownIfAny(p, y0, x0, h - p);
    }
    for (; added < 4; ++added) {
        f.end();
    }
}

void buildBox(FrameBuilder& f, int32_t steps, bool inward) {
    for (int32_t i = 0; i < steps; ++i) {
        buildRing(f, (inward ? i : steps - 1 - i) * f.b());
    }
}

// Calls visit(x, y) for every cell of a cols x rows grid, ring by ring,
// clockwise from the top-left corner inward.
template <typename Visit> void walkSpiral(int32_t cols, int32_t rows, Visit visit) {
    for (int32_t r = 0; 2 * r < cols && 2 * r < rows; ++r) {
        const int32_t right = cols - 1 - r;
        const int32_t bottom = rows - 1 - r;
        for (int32_t x = r; x <= right; ++x) {
            visit(x, r);
        }
        for (int32_t y = r + 1; y <= bottom; ++y) {
            visit(right, y);
        }
        if (bottom > r) {
            for (int32_t x = right - 1; x >= r; --x) {
                visit(x, bottom);
            }
        }
        if (right > r) {
            for (int32_t y = bottom - 1; y > r; --y) {
                visit(r, y);
            }
        }
    }
}

// Eight blocks a frame along the spiral. The cells the frame count leaves out
// lie at the centre; the last tile becomes a centre rectangle over them, as
// wide as the inner rings (or as tall, on a view taller than wide).
void buildSpiral(FrameBuilder& f, int32_t steps, bool outward) {
    const int32_t b = f.b();
    const int32_t cols = ceilDiv(f.w(), b);
    const int32_t rows = ceilDiv(f.h(), b);
    const int64_t cells = int64_t{cols} * rows;
    const int64_t total = int64_t{steps} * 8;
    const size_t first = f.count();

    // Cells from index `replaceFrom` on are covered by the centre rectangle.
    const bool replace = cells >= total && (cols != rows || cells > total);
    const int64_t replaceFrom = replace ? total - 1 : cells;
    int32_t minX = cols, maxX = -1, minY = rows, maxY = -1;
    int64_t index = 0;
    walkSpiral(cols, rows, [&](int32_t x, int32_t y) {
        if (index++ < replaceFrom) {
            f.cell(x, y);
        } else {
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    });
    if (replace) {
        const int64_t wide = int64_t{cols} * b;
        const int64_t high = int64_t{rows} * b;
        int64_t left, top, right, bottom;
        if (rows <= cols) {
            const int64_t o = (4 * int64_t{b} + wide - high) / 2;
            left = wide / 2 - o;
            right = wide / 2 + o;
            top = (int64_t{minY} - 1) * b;
            bottom = (int64_t{maxY} + 1) * b;
        } else {
            const int64_t o = (4 * int64_t{b} + high - wide) / 2;
            top = high / 2 - o;
            bottom = high / 2 + o;
            left = (int64_t{minX} - 1) * b;
            right = (int64_t{maxX} + 1) * b;
        }
        // The inner rings always lie inside; the bounds of the left-out cells
        // make sure of it.
        f.own(std::min(left, int64_t{minX} * b), std::min(top, int64_t{minY} * b),
              std::max(right, (int64_t{maxX} + 1) * b), std::max(bottom, (int64_t{maxY} + 1) * b));
    }
    if (outward) {
        f.reverseFrom(first);
    }
}

void buildTiles(FrameBuilder& f, TransitionType type, const Shape& shape, RandomSource& random) {
    const auto steps = static_cast<int32_t>(shape.steps);
    const int32_t cols = f.w() / f.b() + 1;
    const int32_t rows = f.h() / f.b() + 1;
    switch (type) {
    case TransitionType::Cut:
        f.own(0, 0, f.w(), f.h());
        break;
    case TransitionType::WipeRight:
    case TransitionType::WipeLeft:
        buildWipe(f, steps, true, type == TransitionType::WipeLeft);
        break;
    case TransitionType::WipeDown:
    case TransitionType::WipeUp:
        buildWipe(f, steps, false, type == TransitionType::WipeUp);
        break;
    case TransitionType::Dissolve:
        buildDissolve(f, cols, rows, random);
        break;
    case TransitionType::RandomWipeRight:
    case TransitionType::RandomWipeLeft:
    case TransitionType::RandomWipeDown:
    case TransitionType::RandomWipeUp:
        buildRandomWipe(f, type, cols, rows, random);
        break;
    case TransitionType::VerticalBlinds:
        buildBlinds(f, cols, true);
        break;
    case TransitionType::HorizontalBlinds:
        buildBlinds(f, rows, false);
        break;
    case TransitionType::RandomColumns:
    case TransitionType::RandomRows:
        buildRandomStrips(f, steps, type == TransitionType::RandomColumns, random);
        break;
    case TransitionType::SlideInFromLeft:
    case TransitionType::SlideInFromRight:
    case TransitionType::SlideInFromTop:
    case TransitionType::SlideInFromBottom:
        buildSlide(f, type, steps);
        break;
    case TransitionType::BoxIn:
    case TransitionType::BoxOut:
        buildBox(f, steps, type == TransitionType::BoxIn);
        break;
    case TransitionType::SpiralIn:
    case TransitionType::SpiralOut:
        buildSpiral(f, steps, type == TransitionType::SpiralOut);
        break;
    case TransitionType::Fade:
        break;
    }
}

} // namespace

TransitionFrames buildTransition(int32_t type, int32_t width, int32_t height, int32_t blockSize,
                                 RandomSource& random) {
    TransitionFrames frames;
    if (type < 0 || type >= kTransitionTypeCount) {
        return frames;
    }
    const auto kind = static_cast<TransitionType>(type);
    const int32_t w = std::clamp(width, 0, kMaxTransitionView);
    const int32_t h = std::clamp(height, 0, kMaxTransitionView);
    const int32_t b = std::clamp(blockSize, 1, kMaxTransitionBlock);
    const Shape shape = shapeOf(kind, w, h, b);
    frames.steps = static_cast<int32_t>(shape.steps);
    frames.tilesPerStep = static_cast<int32_t>(shape.tilesPerStep);
    const int64_t total = shape.steps * shape.tilesPerStep;
    if (total == 0 || total > kMaxTransitionTiles) {
        return frames;
    }
    try {
        frames.tiles.reserve(static_cast<size_t>(total));
        FrameBuilder f(w, h, b, frames.tiles);
        buildTiles(f, kind, shape, random);
        // Frames not filled to tilesPerStep end at an all-zero tile.
        frames.tiles.resize(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        std::vector<BlitTile>().swap(frames.tiles);
    }
    return frames;
}
