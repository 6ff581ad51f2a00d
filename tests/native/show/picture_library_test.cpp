// The picture library of folder shows: its file (round trip, and every kind of
// file it refuses), the merge of a walk into it, and the order it gives across
// shows (random over the whole library, rounds kept between shows; sequential
// going on where it stopped).
#include "engine/show/picture_library.h"
#include "test_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

struct WalkFolder {
    uint32_t root;
    std::u16string path;
    std::vector<std::u16string> names;
    uint64_t size = 100; // every picture's size, unless changed
};

// Merges a walk of these folders (each picture's time written 7) into lib.
MergeCounts walk(PictureLibrary& lib, const std::vector<WalkFolder>& folders,
                 bool walkEnded = true) {
    LibraryMerge merge(lib);
    for (const WalkFolder& f : folders) {
        EXPECT_TRUE(merge.folder(f.root, f.path));
        for (const std::u16string& name : f.names)
            EXPECT_TRUE(merge.picture(name, {f.size, 7}));
    }
    EXPECT_TRUE(merge.finish(walkEnded, lib));
    return merge.counts();
}

std::vector<std::u16string> paths(const PictureLibrary& lib) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < lib.count(); ++i)
        out.push_back(lib.path(i));
    return out;
}

std::vector<uint8_t> saved(const PictureLibrary& lib) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(lib.save(bytes));
    return bytes;
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k)
        b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

// Puts the checksum right again after a change.
void reseal(std::vector<uint8_t>& b) {
    put32(b, b.size() - 4, crc32(b.data(), b.size() - 4));
}

PictureLibrary sample() {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"b.jpg", u"a.jpg"}},
               {0, u"C:\\P\\Trip", {u"x10.jpg", u"x9.jpg"}},
               {1, u"D:\\Scans", {u"s.png"}}});
    lib.learned(0, {4000, 3000, 6, 20240131});
    lib.failed(4, PictureFailure::Undecodable);
    LcgRandom random(5);
    lib.nextRandom(random);
    lib.nextSequential();
    lib.nextSequential();
    return lib;
}

} // namespace

TEST(PictureLibrary, KeepsTheWalkOrderFolderByFolderAndNamesInNaturalOrder) {
    PictureLibrary lib;
    // Listed in another order than the walk's: the library puts them right.
    walk(lib, {{1, u"D:\\Scans", {u"s.png"}},
               {0, u"C:\\P\\Trip", {u"x10.jpg", u"x9.jpg"}},
               {0, u"C:\\P", {u"b.jpg", u"a.jpg"}}});
    EXPECT_EQ(paths(lib),
              (std::vector<std::u16string>{u"C:\\P\\a.jpg", u"C:\\P\\b.jpg", u"C:\\P\\Trip\\x9.jpg",
                                           u"C:\\P\\Trip\\x10.jpg", u"D:\\Scans\\s.png"}));
    EXPECT_EQ(lib.folderCount(), 3u);
    EXPECT_EQ(lib.rootOf(4), 1u);
    EXPECT_EQ(lib.find(u"C:\\P\\Trip", u"x10.jpg"), 3u);
    EXPECT_EQ(lib.find(u"C:\\P", u"x10.jpg"), PictureLibrary::kNone);
}

TEST(PictureLibrary, ARoundTripKeepsEverything) {
    const PictureLibrary lib = sample();
    const std::vector<uint8_t> bytes = saved(lib);
    PictureLibrary back;
    ASSERT_EQ(back.load(bytes.data(), bytes.size()), LibraryLoad::Loaded);
    EXPECT_EQ(paths(back), paths(lib));
    for (size_t i = 0; i < lib.count(); ++i) {
        EXPECT_EQ(back.rootOf(i), lib.rootOf(i));
        EXPECT_EQ(back.file(i).size, lib.file(i).size);
        EXPECT_EQ(back.file(i).written, lib.file(i).written);
        EXPECT_EQ(back.failure(i), lib.failure(i));
        EXPECT_EQ(back.shownThisRound(i), lib.shownThisRound(i));
        const LearnedFacts a = back.facts(i), b = lib.facts(i);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.height, b.height);
        EXPECT_EQ(a.orientation, b.orientation);
        EXPECT_EQ(a.dateTaken, b.dateTaken);
    }
    EXPECT_EQ(back.facts(0).orientation, 6);
    EXPECT_EQ(back.facts(0).dateTaken, 20240131u);
    EXPECT_EQ(back.failure(4), PictureFailure::Undecodable);
    EXPECT_EQ(back.sequentialPlace(), lib.sequentialPlace());
    EXPECT_EQ(back.lastShown(), lib.lastShown());
    EXPECT_EQ(back.leftInRound(), lib.leftInRound());
    EXPECT_EQ(saved(back), bytes);
}

TEST(PictureLibrary, RefusesDamagedForeignOutdatedAndOversizedFiles) {
    const std::vector<uint8_t> good = saved(sample());
    // Offsets: header 32; folder 0 at 32 (root, count, length, "C:\P");
    // pictures after the three folders (10 + 8, 10 + 18, 10 + 16 bytes).
    const size_t firstPicture = 32 + 18 + 28 + 26;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> change;
        LibraryLoad expected;
    };
    const Case cases[] = {
        {"empty", [](auto& b) { b.clear(); }, LibraryLoad::Foreign},
        {"another file", [](auto& b) { b[0] = 'P'; }, LibraryLoad::Foreign},
        {"another version", [](auto& b) { put32(b, 8, 2); }, LibraryLoad::Outdated},
        {"cut short", [](auto& b) { b.resize(b.size() - 5); }, LibraryLoad::Damaged},
        {"only a header", [](auto& b) { b.resize(20); }, LibraryLoad::Damaged},
        {"a byte longer", [](auto& b) { b.push_back(0); }, LibraryLoad::Damaged},
        {"a flipped bit in a size", [&](auto& b) { b[firstPicture + 4] ^= 4; },
         LibraryLoad::Damaged},
        {"too many pictures",
         [](auto& b) {
             put32(b, 16, 1000001);
             reseal(b);
         },
         LibraryLoad::TooLarge},
        {"more pictures than the body holds",
         [](auto& b) {
             put32(b, 16, 900000);
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"folders not adding up to the pictures",
         [](auto& b) {
             put32(b, 36, 3);
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"a name of no length",
         [&](auto& b) {
             b[firstPicture] = 0;
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"a zero inside a name",
         [&](auto& b) {
             b[firstPicture + 32] = 0;
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"an orientation past 8",
         [&](auto& b) {
             b[firstPicture + 2] = 9;
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"an unknown failure",
         [&](auto& b) {
             b[firstPicture + 2] = 0x90;
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"an unknown flag",
         [&](auto& b) {
             b[firstPicture + 3] = 0x80;
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"a place past the end",
         [](auto& b) {
             put32(b, 20, 5);
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"a last picture past the end",
         [](auto& b) {
             put32(b, 24, 77);
             reseal(b);
         },
         LibraryLoad::Damaged},
        {"a body length that is wrong",
         [](auto& b) {
             put32(b, 28, 12);
             reseal(b);
         },
         LibraryLoad::Damaged},
    };
    {
        PictureLibrary lib;
        ASSERT_EQ(lib.load(good.data(), good.size()), LibraryLoad::Loaded);
    }
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.change(bytes);
        PictureLibrary lib = sample();
        EXPECT_EQ(lib.load(bytes.data(), bytes.size()), c.expected) << c.what;
        // Refused: the library is empty, to be rebuilt from the walk.
        EXPECT_EQ(lib.count(), 0u) << c.what;
        EXPECT_EQ(lib.folderCount(), 0u) << c.what;
    }
}

TEST(PictureLibrary, AMergeAddsRemovesAndUpdates) {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"a.jpg", u"b.jpg", u"c.jpg"}}, {0, u"C:\\P\\Old", {u"o.jpg"}}});
    lib.failed(0, PictureFailure::Undecodable); // a.jpg
    lib.failed(1, PictureFailure::NotAPicture); // b.jpg
    lib.learned(2, {10, 20, 3, 20200101});      // c.jpg
    LcgRandom random(1);
    std::set<uint32_t> shown{lib.nextRandom(random)};
    const std::u16string shownPath = lib.path(*shown.begin());

    // a.jpg changed (another size), b.jpg and c.jpg did not, Old is gone, d.jpg is new.
    LibraryMerge merge(lib);
    ASSERT_TRUE(merge.folder(0, u"C:\\P"));
    ASSERT_TRUE(merge.picture(u"d.jpg", {100, 7}));
    ASSERT_TRUE(merge.picture(u"c.jpg", {100, 7}));
    ASSERT_TRUE(merge.picture(u"b.jpg", {100, 7}));
    ASSERT_TRUE(merge.picture(u"a.jpg", {555, 7}));
    ASSERT_TRUE(merge.finish(true, lib));
    EXPECT_EQ(merge.counts().added, 1u);
    EXPECT_EQ(merge.counts().updated, 1u);
    EXPECT_EQ(merge.counts().kept, 2u);
    EXPECT_EQ(merge.counts().removed, 1u);

    EXPECT_EQ(paths(lib), (std::vector<std::u16string>{u"C:\\P\\a.jpg", u"C:\\P\\b.jpg",
                                                       u"C:\\P\\c.jpg", u"C:\\P\\d.jpg"}));
    EXPECT_EQ(lib.failure(0), PictureFailure::None); // its file changed: tried again
    EXPECT_EQ(lib.file(0).size, 555u);
    EXPECT_EQ(lib.failure(1), PictureFailure::NotAPicture); // unchanged: still passed over
    EXPECT_EQ(lib.facts(2).width, 10u);
    EXPECT_EQ(lib.facts(2).orientation, 3);
    // The round goes on: what had shown is still shown, if it is still there.
    for (size_t i = 0; i < lib.count(); ++i)
        EXPECT_EQ(lib.shownThisRound(i), lib.path(i) == shownPath) << i;
}

TEST(PictureLibrary, AWalkThatDidNotEndRemovesNothingItDidNotReach) {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"a.jpg", u"b.jpg", u"c.jpg"}}, {0, u"C:\\Q", {u"q.jpg"}}});
    // Stopped inside C:\P after a.jpg: b, c and all of C:\Q stay.
    MergeCounts counts = walk(lib, {{0, u"C:\\P", {u"a.jpg"}}}, false);
    EXPECT_EQ(counts.removed, 0u);
    EXPECT_EQ(paths(lib), (std::vector<std::u16string>{u"C:\\P\\a.jpg", u"C:\\P\\b.jpg",
                                                       u"C:\\P\\c.jpg", u"C:\\Q\\q.jpg"}));
    // The same walk, ended: they are gone.
    counts = walk(lib, {{0, u"C:\\P", {u"a.jpg"}}}, true);
    EXPECT_EQ(counts.removed, 3u);
    EXPECT_EQ(paths(lib), (std::vector<std::u16string>{u"C:\\P\\a.jpg"}));
}

TEST(PictureLibrary, ASequentialShowGoesOnWhereItStoppedAcrossShowsAndMerges) {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"1.jpg", u"2.jpg", u"3.jpg", u"4.jpg", u"5.jpg"}}});
    lib.failed(3, PictureFailure::Unreadable); // 4.jpg
    EXPECT_EQ(lib.nextSequential(), 0u);
    EXPECT_EQ(lib.nextSequential(), 1u);
    // The next show starts from the file.
    std::vector<uint8_t> bytes = saved(lib);
    ASSERT_EQ(lib.load(bytes.data(), bytes.size()), LibraryLoad::Loaded);
    EXPECT_EQ(lib.nextSequential(), 2u);
    EXPECT_EQ(lib.nextSequential(), 4u); // the failed one passed over
    EXPECT_EQ(lib.nextSequential(), 0u); // round again
    EXPECT_EQ(lib.nextSequential(), 1u);
    // 2.jpg (the place) is removed and 2b.jpg added: the show goes on at 3.jpg.
    walk(lib, {{0, u"C:\\P", {u"1.jpg", u"2b.jpg", u"3.jpg", u"4.jpg", u"5.jpg"}}});
    EXPECT_EQ(lib.name(lib.nextSequential()), u"3.jpg");
    // The place itself kept: the show goes on after it, past 4.jpg, whose
    // file did not change (it still cannot be shown).
    walk(lib, {{0, u"C:\\P", {u"0.jpg", u"1.jpg", u"3.jpg", u"4.jpg", u"5.jpg"}}});
    EXPECT_EQ(lib.name(lib.nextSequential()), u"5.jpg");
    // Every file changed: 4.jpg is tried again.
    walk(lib, {{0, u"C:\\P", {u"0.jpg", u"1.jpg", u"3.jpg", u"4.jpg", u"5.jpg"}, 9}});
    std::vector<std::u16string> next;
    for (int i = 0; i < 4; ++i)
        next.emplace_back(lib.name(lib.nextSequential()));
    EXPECT_EQ(next, (std::vector<std::u16string>{u"0.jpg", u"1.jpg", u"3.jpg", u"4.jpg"}));
}

TEST(PictureLibrary, RandomOrderNeverTakesAFailedPictureAndEndsWhenAllFailed) {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"a.jpg", u"b.jpg", u"c.jpg"}}});
    lib.failed(1, PictureFailure::Undecodable);
    LcgRandom random(3);
    for (int i = 0; i < 50; ++i)
        EXPECT_NE(lib.nextRandom(random), 1u);
    lib.failed(0, PictureFailure::Undecodable);
    lib.failed(2, PictureFailure::Undecodable);
    EXPECT_EQ(lib.nextRandom(random), PictureLibrary::kNone);
    EXPECT_EQ(lib.nextSequential(), PictureLibrary::kNone);
}

TEST(PictureLibrary, NewPicturesJoinTheRunningRound) {
    PictureLibrary lib;
    walk(lib, {{0, u"C:\\P", {u"1.jpg", u"2.jpg", u"3.jpg", u"4.jpg"}}});
    LcgRandom random(9);
    std::set<std::u16string> seen;
    for (int i = 0; i < 2; ++i)
        seen.insert(lib.path(lib.nextRandom(random)));
    walk(lib, {{0, u"C:\\P", {u"1.jpg", u"2.jpg", u"3.jpg", u"4.jpg", u"5.jpg", u"6.jpg"}}});
    EXPECT_EQ(lib.leftInRound(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(seen.insert(lib.path(lib.nextRandom(random))).second);
    EXPECT_EQ(seen.size(), 6u);
    EXPECT_EQ(lib.leftInRound(), 0u);
}

// A thousand shows of three pictures each over 10,000 pictures in 100 folders
// of very different sizes, the library saved and read back between shows: no
// picture shows twice before every picture has shown, and the first pictures
// of the shows fall in the folders as their sizes say (chi-square, fixed seed).
TEST(PictureLibrary, ShortShowsAreFairOverTheWholeLibrary) {
    constexpr int kFolders = 100, kPictures = 10000, kShows = 1000, kPerShow = 3;
    // Sizes from 1 to about 700 pictures (a geometric run), then the rest
    // spread so that they add up to 10,000.
    std::vector<int> sizes(kFolders);
    int total = 0;
    for (int f = 0; f < kFolders; ++f) {
        sizes[f] = std::max(1, static_cast<int>(std::lround(std::pow(1.0675, f))));
        total += sizes[f];
    }
    for (int f = 0; total != kPictures; f = (f + 1) % kFolders) {
        const int step = total < kPictures ? 1 : -1;
        if (sizes[f] + step >= 1) {
            sizes[f] += step;
            total += step;
        }
    }
    ASSERT_EQ(*std::min_element(sizes.begin(), sizes.end()), 1);
    ASSERT_GT(*std::max_element(sizes.begin(), sizes.end()), 500);

    std::vector<WalkFolder> folders;
    for (int f = 0; f < kFolders; ++f) {
        WalkFolder w{0,
                     u"C:\\Pictures\\F" + std::u16string(1, char16_t(u'A' + f / 26)) +
                         std::u16string(1, char16_t(u'a' + f % 26)),
                     {}};
        for (int i = 0; i < sizes[f]; ++i) {
            std::u16string name = u"p";
            for (int v = i; v > 0 || name.size() == 1; v /= 10)
                name.insert(name.begin() + 1, char16_t(u'0' + v % 10));
            w.names.push_back(name + u".jpg");
        }
        folders.push_back(std::move(w));
    }
    std::vector<uint8_t> file;
    {
        PictureLibrary lib;
        walk(lib, folders);
        ASSERT_EQ(lib.count(), static_cast<size_t>(kPictures));
        file = saved(lib);
    }
    std::vector<int> firstsByFolder(kFolders, 0);
    std::vector<int> timesShown(kPictures, 0);
    int shownInRound = 0, round = 0;
    LcgRandom random(20261217);
    for (int show = 0; show < kShows; ++show) {
        PictureLibrary lib;
        ASSERT_EQ(lib.load(file.data(), file.size()), LibraryLoad::Loaded);
        for (int k = 0; k < kPerShow; ++k) {
            const uint32_t picked = lib.nextRandom(random);
            ASSERT_LT(picked, static_cast<uint32_t>(kPictures));
            // No repeat within a round: every picture shows once per round.
            ASSERT_EQ(timesShown[picked], round) << "show " << show;
            ++timesShown[picked];
            if (++shownInRound == kPictures) {
                shownInRound = 0;
                ++round;
            }
            if (k == 0) {
                const std::u16string_view folder = lib.folderPath(picked);
                for (int f = 0; f < kFolders; ++f)
                    if (folders[f].path == folder)
                        ++firstsByFolder[f];
            }
        }
        ASSERT_TRUE(lib.save(file));
    }
    EXPECT_EQ(round, 0); // 3,000 of 10,000: the first round is still running
    EXPECT_EQ(shownInRound, kShows * kPerShow);

    // Folders grouped, smallest first, until each group expects at least 10
    // first pictures; then chi-square over the groups.
    std::vector<int> byFolder(kFolders);
    for (int f = 0; f < kFolders; ++f)
        byFolder[f] = f;
    std::sort(byFolder.begin(), byFolder.end(), [&](int a, int b) { return sizes[a] < sizes[b]; });
    double chi = 0, expected = 0, observed = 0;
    int groups = 0;
    for (const int f : byFolder) {
        expected += static_cast<double>(kShows) * sizes[f] / kPictures;
        observed += firstsByFolder[f];
        if (expected >= 10) {
            chi += (observed - expected) * (observed - expected) / expected;
            ++groups;
            expected = observed = 0;
        }
    }
    if (expected > 0) {
        chi += (observed - expected) * (observed - expected) / expected;
        ++groups;
    }
    ASSERT_GE(groups, 20);
    // The 0.1 % point of chi-square with groups - 1 degrees of freedom
    // (Wilson-Hilferty): a fair order fails this one time in a thousand.
    const double df = groups - 1, z = 3.09;
    const double limit = df * std::pow(1 - 2 / (9 * df) + z * std::sqrt(2 / (9 * df)), 3);
    EXPECT_LT(chi, limit) << "groups " << groups;
    // The largest folders come last in the walk: a show drawing from what
    // the walk has found so far would have started in the first folders.
    const int largest = byFolder.back();
    EXPECT_GT(firstsByFolder[largest], 0);
}

TEST(PictureLibrary, AMergeStopsAtTheWalksCap) {
    PictureLibrary lib;
    LibraryMerge merge(lib);
    ASSERT_TRUE(merge.folder(0, u"C:\\Many"));
    std::u16string name = u"000000.jpg";
    size_t taken = 0;
    for (size_t i = 0; i <= PictureLibrary::kMaxPictures; ++i) {
        for (size_t k = 6, v = i; k-- > 0; v /= 10)
            name[k] = static_cast<char16_t>(u'0' + v % 10);
        if (!merge.picture(name, {1, 1}))
            break;
        ++taken;
    }
    EXPECT_EQ(taken, PictureLibrary::kMaxPictures);
    EXPECT_FALSE(merge.folder(0, u"C:\\More"));
    ASSERT_TRUE(merge.finish(true, lib));
    EXPECT_EQ(lib.count(), PictureLibrary::kMaxPictures);
}
