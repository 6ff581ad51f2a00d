/*
 * Checks buildTransition and RangeRandom. buildTransition turns a transition kind, a view size and
 * a block size into a flat tile list cut into steps of tilesPerStep. frame and copiedTiles read
 * that list the way a player would: a step ends early at a tile whose endsFrame() is true.
 * playOnScreen replays the copied tiles onto an index screen, so a test can require that every
 * pixel ends up holding its own picture pixel. Each test passes one generator to all its builds,
 * so the random kinds see a stream that moves on from build to build.
 */
#include "engine/show/transitions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/native/show/test_random.h"

namespace {

struct View {
    int32_t w;
    int32_t h;
};

// Square, wide, tall, one pixel wide or high, and sizes that are not
// multiples of the block sizes below.
const View kViews[] = {{1, 1},   {1, 9},   {9, 1},   {2, 3},   {16, 16}, {17, 9},  {9, 17},
                       {33, 20}, {20, 33}, {64, 48}, {100, 1}, {1, 100}, {37, 53}, {120, 41}};
// 0 is used as 1; 200 is larger than every view above.
const int32_t kBlocks[] = {0, 1, 2, 3, 4, 5, 7, 8, 16, 40, 200};

// Kinds whose tiles must be exactly the block grid, each cell once, in any order. RandomColumns
// and RandomRows are checked against their own strips.
const TransitionType kRandomCellTypes[] = {
    TransitionType::Dissolve, TransitionType::RandomWipeRight, TransitionType::RandomWipeLeft,
    TransitionType::RandomWipeDown, TransitionType::RandomWipeUp};

// Steps and tiles per step as the table of transition kinds gives them.
std::pair<int64_t, int64_t> expectedShape(int type, int32_t w, int32_t h, int32_t b) {
    // Counts run one past the whole blocks. For w = 20 and b = 5, cols = 5, and the fifth column
    // starts at x = 20 and is empty, as the WipeLeft test shows.
    const int64_t cols = w / b + 1, rows = h / b + 1;
    switch (type) {
    // Kind 0 is one tile of the whole picture, whatever the block size.
    case 0:
        return {1, 1};
    case 1:
    case 2:
    case 12:
    case 14:
    case 15:
        return {cols, 1};
    case 3:
    case 4:
    case 13:
    case 16:
    case 17:
        return {rows, 1};
    case 5:
    case 8:
    case 9:
        return {rows, cols};
    case 6:
    case 7:
        return {cols, rows};
    // b steps of one tile per column. With b = 1 that is a single step, as the vertical blinds
    // test expects.
    case 10:
        return {b, cols};
    case 11:
        return {b, rows};
    // One ring of four sides per step. For h = 30 and b = 5, 30 / 5 / 2 + 1 = 4 rings.
    case 18:
    case 19:
        return {h / b / 2 + 1, 4};
    // Covers the spiral kinds. For 8 x 8 with b = 2 there are 4 x 4 = 16 cells and 2 steps. For 1
    // x 1 there is 1 cell, 1 / 8 = 0, and max raises it to 1.
    default: {
        // Spiral: (C x R) / 8 frames of eight blocks, but never none for a
        // view that has pixels.
        const int64_t cells = int64_t{(w + b - 1) / b} * ((h + b - 1) / b);
        return {std::max<int64_t>(1, cells / 8), 8};
    }
    }
}

// The tiles frame s really copies: up to tilesPerStep or an all-zero tile.
std::vector<BlitTile> frame(const TransitionFrames& f, int32_t s) {
    // Returns nothing when the list is empty, which a build gives when it has too many tiles to
    // list. s must be below f.steps.
    std::vector<BlitTile> out;
    if (f.tiles.empty()) {
        return out;
    }
    for (int32_t t = 0; t < f.tilesPerStep; ++t) {
        // Steps are laid out back to back, so tile t of step s sits at s * tilesPerStep + t.
        const BlitTile& tile = f.tiles[static_cast<size_t>(s) * f.tilesPerStep + t];
        if (tile.endsFrame()) {
            break;
        }
        out.push_back(tile);
    }
    return out;
}

// All the tiles that are really copied, in play order across every step.
std::vector<BlitTile> copiedTiles(const TransitionFrames& f) {
    std::vector<BlitTile> out;
    for (int32_t s = 0; s < f.steps; ++s) {
        const std::vector<BlitTile> tiles = frame(f, s);
        out.insert(out.end(), tiles.begin(), tiles.end());
    }
    return out;
}

// A tile copied in place: its destination is its own top-left corner, narrowed to the int16_t
// destination fields.
BlitTile at(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {l, t, r, b, static_cast<int16_t>(l), static_cast<int16_t>(t)};
}

// Orders by the source rectangle only, so sorted lists compare as sets of rectangles.
bool lessTile(const BlitTile& a, const BlitTile& b) {
    return std::tie(a.left, a.top, a.right, a.bottom) < std::tie(b.left, b.top, b.right, b.bottom);
}

// Plays every frame onto a simulated screen whose pixels remember which
// picture pixel landed on them; returns false when a tile reads or writes
// outside the picture.
bool playOnScreen(const TransitionFrames& f, int32_t w, int32_t h, std::vector<int32_t>& screen) {
    // -1 marks a pixel no tile has touched. Later tiles overwrite earlier ones, so only the final
    // screen is checked.
    screen.assign(static_cast<size_t>(w) * h, -1);
    for (const BlitTile& t : copiedTiles(f)) {
        const int32_t cw = t.right - t.left, ch = t.bottom - t.top;
        // Empty tiles (cw or ch of 0) pass. Any part of the source or destination outside w x h
        // fails the whole replay.
        if (t.left < 0 || t.top < 0 || cw < 0 || ch < 0 || t.right > w || t.bottom > h ||
            t.dstX < 0 || t.dstY < 0 || t.dstX + cw > w || t.dstY + ch > h) {
            return false;
        }
        for (int32_t y = 0; y < ch; ++y) {
            for (int32_t x = 0; x < cw; ++x) {
                // Each screen pixel records which picture pixel it got, so a tile copied in place
                // writes index p at p.
                screen[static_cast<size_t>(t.dstY + y) * w + t.dstX + x] =
                    (t.top + y) * w + t.left + x;
            }
        }
    }
    return true;
}

// Every kind is built for every view and block size. Each build must have the expected shape, a
// full-length list, tiles inside the picture, and a final screen equal to the picture.
TEST(Transitions, EveryTypeEndsWithTheWholePictureAndStaysInside) {
    LcgRandom random(7);
    std::vector<int32_t> screen;
    for (int type = 0; type < kTransitionTypeCount; ++type) {
        for (const View& v : kViews) {
            for (int32_t block : kBlocks) {
                // The expected shape uses block 0 as 1, but the build still gets the raw value.
                const int32_t b = std::max(block, 1);
                SCOPED_TRACE(testing::Message()
                             << "type " << type << " view " << v.w << "x" << v.h << " b " << block);
                const TransitionFrames f = buildTransition(type, v.w, v.h, block, random);
                const auto [steps, perStep] = expectedShape(type, v.w, v.h, b);
                ASSERT_EQ(f.steps, steps);
                ASSERT_EQ(f.tilesPerStep, perStep);
                // The list always holds steps * tilesPerStep tiles. Shorter steps are padded with
                // tiles whose endsFrame() is true.
                ASSERT_EQ(f.tiles.size(), static_cast<size_t>(steps * perStep));
                ASSERT_TRUE(playOnScreen(f, v.w, v.h, screen));
                // A pixel that is still -1 or holds another index means part of the picture is
                // missing or shifted at the end.
                for (size_t p = 0; p < screen.size(); ++p) {
                    ASSERT_EQ(screen[p], static_cast<int32_t>(p)) << "pixel " << p;
                }
            }
        }
    }
}

// Builds each random kind and compares its sorted tiles with the expected grid. Any repeated,
// missing or extra tile breaks the equality.
TEST(Transitions, RandomTypesEmitEveryCellExactlyOnce) {
    LcgRandom random(11);
    for (const View& v : kViews) {
        for (int32_t b : {1, 3, 8, 50}) {
            // Cells are clamped to the view, so the extra row and column may be empty. For w = 16
            // and b = 8, the third column is 16..16.
            const int32_t cols = v.w / b + 1, rows = v.h / b + 1;
            std::vector<BlitTile> cells, columns, strips;
            for (int32_t y = 0; y < rows; ++y) {
                for (int32_t x = 0; x < cols; ++x) {
                    cells.push_back(at(std::min(x * b, v.w), std::min(y * b, v.h),
                                       std::min(x * b + b, v.w), std::min(y * b + b, v.h)));
                }
            }
            for (int32_t s = 0; s < cols; ++s) {
                columns.push_back(at(std::min(s * b, v.w), 0, std::min(s * b + b, v.w), v.h));
            }
            for (int32_t s = 0; s < rows; ++s) {
                strips.push_back(at(0, std::min(s * b, v.h), v.w, std::min(s * b + b, v.h)));
            }
            std::sort(cells.begin(), cells.end(), lessTile);
            std::sort(columns.begin(), columns.end(), lessTile);
            std::sort(strips.begin(), strips.end(), lessTile);
            // Uses the same shared generator as every other build in the loop, so each kind is
            // checked under a different part of the stream.
            const auto check = [&](TransitionType type, const std::vector<BlitTile>& expected) {
                std::vector<BlitTile> got =
                    buildTransition(static_cast<int32_t>(type), v.w, v.h, b, random).tiles;
                std::sort(got.begin(), got.end(), lessTile);
                EXPECT_EQ(got, expected) << "type " << static_cast<int>(type) << " view " << v.w
                                         << "x" << v.h << " b " << b;
            };
            for (TransitionType type : kRandomCellTypes) {
                check(type, cells);
            }
            check(TransitionType::RandomColumns, columns);
            check(TransitionType::RandomRows, strips);
        }
    }
}

// 22 is expected to be past the last kind.
TEST(Transitions, TypesOutsideTheRangeGiveNoFrames) {
    LcgRandom random;
    for (int32_t type : {-1, 22, 1000}) {
        const TransitionFrames f = buildTransition(type, 64, 48, 8, random);
        EXPECT_EQ(f.steps, 0);
        EXPECT_TRUE(f.tiles.empty());
    }
}

TEST(Transitions, CutIsOneFrameOfTheWholePicture) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(0, 640, 480, 9, random);
    ASSERT_EQ(f.steps, 1);
    EXPECT_EQ(frame(f, 0), std::vector<BlitTile>{at(0, 0, 640, 480)});
}

// A 5-pixel-wide view gives 6 columns. The sixth lies at x = 5 and copies nothing.
TEST(Transitions, VerticalBlindsWithBlockOneIsASingleFrameOfColumns) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(10, 5, 3, 1, random);
    ASSERT_EQ(f.steps, 1);
    std::vector<BlitTile> expected;
    for (int32_t x = 0; x < 5; ++x) {
        expected.push_back(at(x, 0, x + 1, 3));
    }
    expected.push_back(at(5, 0, 5, 3)); // the column past the edge is empty
    EXPECT_EQ(frame(f, 0), expected);
}

// For w = 20 and b = 5 there are 5 steps. Step 0 is the empty column at x = 20, and step 4 reaches
// the left edge.
TEST(Transitions, WipeLeftStartsBeyondTheEdgeOnAMultiple) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(2, 20, 7, 5, random);
    ASSERT_EQ(f.steps, 5);
    EXPECT_EQ(frame(f, 0), std::vector<BlitTile>{at(20, 0, 20, 7)});
    EXPECT_EQ(frame(f, 4), std::vector<BlitTile>{at(0, 0, 5, 7)});
}

// For w = 20 and b = 8 a slide has 20 / 8 + 1 = 3 steps. Step 0 of the left slide copies source x
// 12..20 to x 0. The right slide's step 1 copies 0..16 to x 4. Both end with the whole picture at
// its place.
TEST(Transitions, SlidesMoveThePictureIn) {
    LcgRandom random;
    const TransitionFrames left = buildTransition(14, 20, 7, 8, random);
    EXPECT_EQ(frame(left, 0), (std::vector<BlitTile>{{12, 0, 20, 7, 0, 0}}));
    EXPECT_EQ(frame(left, 2), (std::vector<BlitTile>{{0, 0, 20, 7, 0, 0}}));
    const TransitionFrames right = buildTransition(15, 20, 7, 8, random);
    EXPECT_EQ(frame(right, 1), (std::vector<BlitTile>{{0, 0, 16, 7, 4, 0}}));
    // A block wider than the view: one frame that copies the whole picture.
    const TransitionFrames wide = buildTransition(15, 20, 7, 64, random);
    ASSERT_EQ(wide.steps, 1);
    EXPECT_EQ(frame(wide, 0), std::vector<BlitTile>{at(0, 0, 20, 7)});
}

// For a 40 x 30 view with b = 5 there are 4 rings. Each side is b thick and stops b short of the
// next corner: top, right, bottom, left.
TEST(Transitions, BoxInRingsTurnClockwise) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(18, 40, 30, 5, random);
    ASSERT_EQ(f.steps, 4);
    EXPECT_EQ(frame(f, 0), (std::vector<BlitTile>{at(0, 0, 35, 5), at(35, 0, 40, 25),
                                                  at(5, 25, 40, 30), at(0, 5, 5, 30)}));
    // BoxOut plays the same rings from the centre outward.
    const TransitionFrames out = buildTransition(19, 40, 30, 5, random);
    EXPECT_EQ(frame(out, 3), frame(f, 0));
    EXPECT_EQ(frame(out, 0), frame(f, 3));
}

// For h = 10 and b = 3 there are 10 / 3 / 2 + 1 = 2 rings. The second ring is inset by 3, and its
// halves stop at y = h / 2 = 5.
TEST(Transitions, BoxInOnAWideViewEndsWithABandThroughTheMiddle) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(18, 40, 10, 3, random);
    ASSERT_EQ(f.steps, 2);
    // The last ring is thicker than what is left: its halves meet at y = 5.
    EXPECT_EQ(frame(f, 1), (std::vector<BlitTile>{at(3, 3, 34, 5), at(34, 3, 37, 5),
                                                  at(6, 5, 37, 7), at(3, 5, 6, 7)}));
}

// 16 cells give 2 frames of 8. The outer ring goes along the top, down the right, back along the
// bottom and up the left, then the inner 2 x 2 ring follows.
TEST(Transitions, SpiralRunsClockwiseFromTheTopLeftInward) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(20, 8, 8, 2, random);
    ASSERT_EQ(f.steps, 2);
    EXPECT_EQ(frame(f, 0), (std::vector<BlitTile>{at(0, 0, 2, 2), at(2, 0, 4, 2), at(4, 0, 6, 2),
                                                  at(6, 0, 8, 2), at(6, 2, 8, 4), at(6, 4, 8, 6),
                                                  at(6, 6, 8, 8), at(4, 6, 6, 8)}));
    EXPECT_EQ(frame(f, 1), (std::vector<BlitTile>{at(2, 6, 4, 8), at(0, 6, 2, 8), at(0, 4, 2, 6),
                                                  at(0, 2, 2, 4), at(2, 2, 4, 4), at(4, 2, 6, 4),
                                                  at(4, 4, 6, 6), at(2, 4, 4, 6)}));
    // SpiralOut is the same list backwards.
    const TransitionFrames out = buildTransition(21, 8, 8, 2, random);
    std::vector<BlitTile> forward = copiedTiles(f), backward = copiedTiles(out);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(forward, backward);
}

// 20 x 8 cells with b = 1 give 160 / 8 = 20 frames.
TEST(Transitions, SpiralEndsWithTheCentreRectangle) {
    LcgRandom random;
    // 20 x 8 blocks: 20 frames; the last tile is 2 o = 4 + 20 - 8 = 16 blocks
    // wide, centred, from one row above the last undone row to its bottom.
    const TransitionFrames f = buildTransition(20, 20, 8, 1, random);
    ASSERT_EQ(f.steps, 20);
    EXPECT_EQ(f.tiles.back(), at(2, 3, 18, 5));
    // On a tall view the axes are exchanged, and SpiralOut starts with it.
    const TransitionFrames out = buildTransition(21, 8, 20, 1, random);
    EXPECT_EQ(out.tiles.front(), at(2, 2, 4, 18));
}

// Two generators with the same seed, so the random kinds draw the same values for block 0 and
// block 1.
TEST(Transitions, BlockSizeZeroIsUsedAsOne) {
    LcgRandom a(5), b(5);
    for (int type = 0; type < kTransitionTypeCount; ++type) {
        EXPECT_EQ(buildTransition(type, 13, 9, 0, a).tiles,
                  buildTransition(type, 13, 9, 1, b).tiles)
            << "type " << type;
    }
}

// A dissolve over 32767 x 32767 with b = 1 has 32768 steps of 32768 tiles each. The step count is
// still given, but the list is left empty.
TEST(Transitions, TooManyTilesRunTheStepsWithoutAList) {
    LcgRandom random;
    const TransitionFrames f = buildTransition(5, 32767, 32767, 1, random);
    EXPECT_EQ(f.steps, 32768);
    EXPECT_TRUE(f.tiles.empty());
}

// The script gives 0, kRandomMax, 16384 and kRandomMax in that order. 0 maps to low = 10 and
// kRandomMax to one past high. 16384 lands at 15 because setRange(5, 5) left the range at 10..19.
TEST(RangeRandom, ScalesAndKeepsTheLastRealRange) {
    ScriptedRandom source({0, kRandomMax, 16384, kRandomMax});
    RangeRandom rr(source, 10, 19);
    EXPECT_EQ(rr.next(), 10);
    EXPECT_EQ(rr.next(), 20); // one past high: the caller clamps
    rr.setRange(5, 5);        // a single value leaves the range as it was
    EXPECT_EQ(rr.next(), 15);
    EXPECT_EQ(rr.nextIn(5, 5), 5);
}

} // namespace
