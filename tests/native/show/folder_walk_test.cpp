// The folder show's portable parts: the walk of the user's folders and the
// pictures it takes, their order (FolderSequence) and the fallback when the
// folders give nothing.
#include "engine/show/folder_fallback.h"
#include "engine/show/folder_scan.h"
#include "engine/show/folder_sequence.h"
#include "engine/show/found_pictures.h"
#include "imaging/image.h"
#include "test_random.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// A file system in memory: folders by full path, each with its entries.
// A folder entry whose path has no listing cannot be listed (gone, denied).
class FakeFileSystem : public FolderLister {
public:
    void folder(const std::u16string& path, std::vector<FolderEntry> entries) {
        folders_[path] = std::move(entries);
    }
    bool list(const std::u16string& folder,
              const std::function<bool(const FolderEntry&)>& entry) override {
        listed.push_back(folder);
        const auto it = folders_.find(folder);
        if (it == folders_.end())
            return false;
        for (const FolderEntry& e : it->second) {
            ++entriesGiven;
            if (!entry(e))
                break;
        }
        return true;
    }
    std::vector<std::u16string> listed;
    size_t entriesGiven = 0;

private:
    std::map<std::u16string, std::vector<FolderEntry>> folders_;
};

FolderEntry file(const std::u16string& name) {
    return {name, false, false, false, false};
}
FolderEntry dir(const std::u16string& name) {
    return {name, true, false, false, false};
}

std::vector<std::u16string> relativePaths(const FoundPictures& found) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < found.count(); ++i)
        out.push_back(found.relativePath(i));
    return out;
}

// Root: pictures in natural name order, other files, hidden and system ones,
// a junction back to the root, a folder that is gone, Greek and Chinese names.
FakeFileSystem pictureTree() {
    FakeFileSystem fs;
    FolderEntry hidden = file(u"secret.jpg");
    hidden.hidden = true;
    FolderEntry system = file(u"thumb.bmp");
    system.system = true;
    FolderEntry loop = dir(u"loop");
    loop.reparsePoint = true;
    FolderEntry hiddenDir = dir(u"cache");
    hiddenDir.hidden = true;
    fs.folder(u"C:\\Pics",
              {file(u"IMG_10.jpg"), file(u"b.PNG"), file(u"IMG_9.jpg"), file(u"notes.txt"), hidden,
               system, loop, hiddenDir, dir(u"10 Autumn"), dir(u"9 Summer"), dir(u"gone"),
               file(u"A.gif"), file(u"\u03a6\u03c9\u03c4\u03cc.jpg"), dir(u"\u7167\u7247")});
    fs.folder(u"C:\\Pics\\9 Summer", {file(u"sea.jpeg"), file(u"scan.tif"), file(u"clip.mp4")});
    fs.folder(u"C:\\Pics\\10 Autumn", {file(u"leaf.webp"), dir(u"deep")});
    fs.folder(u"C:\\Pics\\10 Autumn\\deep", {file(u"x.heic")});
    fs.folder(u"C:\\Pics\\\u7167\u7247", {file(u"\u732b.jpg")});
    fs.folder(u"C:\\Pics\\loop", {dir(u"loop")}); // never to be listed
    return fs;
}

TEST(FolderScan, WalksByFolderAndNameSkippingWhatTheShowMustNotTake) {
    FakeFileSystem fs = pictureTree();
    FoundPictures found;
    std::atomic<bool> stop{false};
    const FolderScanCounts counts = scanFolders(fs, {u"C:\\Pics\\"}, {}, found, stop);
    EXPECT_TRUE(found.finished());
    const std::vector<std::u16string> expected = {u"A.gif",
                                                  u"b.PNG",
                                                  u"IMG_9.jpg",
                                                  u"IMG_10.jpg",
                                                  u"\u03a6\u03c9\u03c4\u03cc.jpg",
                                                  u"9 Summer\\scan.tif",
                                                  u"9 Summer\\sea.jpeg",
                                                  u"10 Autumn\\leaf.webp",
                                                  u"10 Autumn\\deep\\x.heic",
                                                  u"\u7167\u7247\\\u732b.jpg"};
    EXPECT_EQ(relativePaths(found), expected);
    EXPECT_EQ(found.path(9), u"C:\\Pics\\\u7167\u7247\\\u732b.jpg");
    EXPECT_EQ(found.name(5), u"scan.tif");
    EXPECT_EQ(found.folderName(5), u"9 Summer");
    EXPECT_EQ(found.folderName(0), u"Pics");
    EXPECT_EQ(counts.linksSkipped, 1u);
    EXPECT_EQ(counts.hiddenSkipped, 3u);
    EXPECT_EQ(counts.foldersPassedOver, 1u); // "gone"
    EXPECT_EQ(counts.otherFiles, 2u);
    for (const std::u16string& listed : fs.listed)
        EXPECT_EQ(listed.find(u"loop"), std::u16string::npos);
}

TEST(FolderScan, WithoutSubFoldersOnlyTheRootsOwnPictures) {
    FakeFileSystem fs = pictureTree();
    FoundPictures found;
    std::atomic<bool> stop{false};
    FolderScanOptions options;
    options.includeSubfolders = false;
    scanFolders(fs, {u"C:\\Pics"}, options, found, stop);
    EXPECT_EQ(found.count(), 5u);
    EXPECT_EQ(fs.listed, std::vector<std::u16string>{u"C:\\Pics"});
}

TEST(FolderScan, RootsThatAreGoneOrRepeatedArePassedOver) {
    FakeFileSystem fs = pictureTree();
    FoundPictures found;
    std::atomic<bool> stop{false};
    const FolderScanCounts counts = scanFolders(
        fs, {u"\\\\server\\gone", u"C:\\Pics\\9 Summer", u"c:\\pics\\9 summer\\", u"C:\\Pics"}, {},
        found, stop);
    // The sub-folder root comes first; the whole tree after it would repeat it.
    // A root keeps its number in the user's list whether or not an earlier
    // one gave anything: a gone drive does not move the others.
    EXPECT_EQ(found.count(), 2u + 10u);
    EXPECT_EQ(found.rootOf(0), 1u);
    EXPECT_EQ(found.relativePath(0), u"scan.tif");
    EXPECT_EQ(found.rootOf(2), 3u);
    EXPECT_EQ(counts.foldersPassedOver, 2u); // the share and "gone"
}

TEST(FolderScan, DistinctRoots) {
    const struct {
        std::vector<std::u16string> roots;
        bool subfolders;
        std::vector<std::u16string> expected;
    } cases[] = {
        {{u"C:\\A\\", u"c:\\a", u""}, true, {u"C:\\A"}},
        {{u"C:\\A", u"C:\\A\\B", u"C:\\AB"}, true, {u"C:\\A", u"C:\\AB"}},
        {{u"C:\\A", u"C:\\A\\B"}, false, {u"C:\\A", u"C:\\A\\B"}},
        {{u"C:\\", u"C:\\Photos"}, true, {u"C:\\"}},
        {{u"C:\\A\\B", u"C:\\A"}, true, {u"C:\\A\\B", u"C:\\A"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(distinctRoots(c.roots, c.subfolders), c.expected);
}

// Every entry of a large folder passes the stop flag: once it is set, the
// walk ends within the entry it is on.
TEST(FolderScan, StopsWithinOneEntry) {
    FakeFileSystem fs;
    std::vector<FolderEntry> many;
    for (int i = 0; i < 10000; ++i)
        many.push_back(
            file(u"p" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u".jpg"));
    many.push_back(dir(u"sub"));
    fs.folder(u"R", many);
    fs.folder(u"R\\sub", many);
    std::atomic<bool> stop{false};
    class Stopping : public FolderLister {
    public:
        Stopping(FakeFileSystem& inner, std::atomic<bool>& stop) : inner_(inner), stop_(stop) {}
        bool list(const std::u16string& folder,
                  const std::function<bool(const FolderEntry&)>& entry) override {
            size_t seen = 0;
            return inner_.list(folder, [&](const FolderEntry& e) {
                if (++seen == 100)
                    stop_ = true;
                return entry(e);
            });
        }
        FakeFileSystem& inner_;
        std::atomic<bool>& stop_;
    } lister(fs, stop);
    FoundPictures found;
    scanFolders(lister, {u"R"}, {}, found, stop);
    EXPECT_TRUE(found.finished());
    EXPECT_EQ(fs.entriesGiven, 100u);
    EXPECT_EQ(fs.listed.size(), 1u);
}

// A large tree on a slow share, still being walked when the show ends: the
// stop comes from another thread while the lister is waiting in the middle of
// a folder, and the walk ends with that entry (the time it takes against the
// show's goal is run-stop-bench.sh's).
TEST(FolderScan, StoppingDuringTheWalkOfALargeTreeIsPrompt) {
    FakeFileSystem fs;
    std::vector<FolderEntry> root;
    for (int f = 0; f < 40; ++f) {
        const std::u16string name = u"many" + std::u16string(1, static_cast<char16_t>(u'A' + f));
        root.push_back(dir(name));
        std::vector<FolderEntry> pictures;
        for (int p = 0; p < 40; ++p)
            pictures.push_back(
                file(u"p" + std::u16string(1, static_cast<char16_t>(u'A' + p)) + u".bmp"));
        fs.folder(u"R\\" + name, pictures);
    }
    fs.folder(u"R", root);
    // Gives the entries one by one; at the 500th (in the walk's 13th folder)
    // it waits until the test lets it go on.
    class Waiting : public FolderLister {
    public:
        explicit Waiting(FakeFileSystem& inner) : inner_(inner) {}
        bool list(const std::u16string& folder,
                  const std::function<bool(const FolderEntry&)>& entry) override {
            return inner_.list(folder, [&](const FolderEntry& e) {
                if (++given == 500) {
                    std::unique_lock<std::mutex> hold(lock);
                    waiting = true;
                    changed.notify_all();
                    changed.wait(hold, [&] { return goOn; });
                }
                return entry(e);
            });
        }
        FakeFileSystem& inner_;
        std::mutex lock;
        std::condition_variable changed;
        bool waiting = false;
        bool goOn = false;
        size_t given = 0;
    } lister(fs);
    std::atomic<bool> stop{false};
    FoundPictures found;
    std::thread walk([&] { scanFolders(lister, {u"R"}, {}, found, stop); });
    {
        std::unique_lock<std::mutex> hold(lister.lock);
        lister.changed.wait(hold, [&] { return lister.waiting; });
        EXPECT_FALSE(found.finished());
        stop = true;
        lister.goOn = true;
        lister.changed.notify_all();
    }
    walk.join();
    EXPECT_TRUE(found.finished());
    EXPECT_EQ(lister.given, 500u); // nothing after the entry it was waiting on
    EXPECT_LT(found.count(), 500u);
    EXPECT_LT(fs.listed.size(), 15u);
}

TEST(FolderScan, PictureFilesByExtension) {
    const struct {
        const char16_t* name;
        PictureFileKind kind;
    } cases[] = {
        {u"a.JPG", PictureFileKind::Engine},  {u"a.jpeg", PictureFileKind::Engine},
        {u"a.png", PictureFileKind::Engine},  {u"a.Gif", PictureFileKind::Engine},
        {u"a.bmp", PictureFileKind::Engine},  {u"a.jp2", PictureFileKind::Engine},
        {u"a.tiff", PictureFileKind::System}, {u"a.HEIC", PictureFileKind::System},
        {u"a.webp", PictureFileKind::System}, {u"a.avif", PictureFileKind::System},
        {u"a.cr2", PictureFileKind::System},  {u"a.tif", PictureFileKind::System},
        {u"a.jxl", PictureFileKind::System},  {u"a.ARW", PictureFileKind::System},
        {u"a.txt", PictureFileKind::None},    {u".jpg", PictureFileKind::None},
        {u"jpg", PictureFileKind::None},      {u"a.jpg.lnk", PictureFileKind::None},
        {u"a.", PictureFileKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pictureFileKind(c.name), c.kind);
}

// Files of the system's kinds count only where this machine has a codec for
// them; the engine's own formats always count.
TEST(FolderScan, SystemKindsWithoutACodecHereAreLeftOut) {
    FakeFileSystem fs = pictureTree();
    FoundPictures found;
    std::atomic<bool> stop{false};
    FolderScanOptions options;
    options.systemCodecsKnown = true;
    options.systemExtensions = {u"tif", u"tiff"};
    const FolderScanCounts counts = scanFolders(fs, {u"C:\\Pics"}, options, found, stop);
    const std::vector<std::u16string> expected = {u"A.gif",
                                                  u"b.PNG",
                                                  u"IMG_9.jpg",
                                                  u"IMG_10.jpg",
                                                  u"\u03a6\u03c9\u03c4\u03cc.jpg",
                                                  u"9 Summer\\scan.tif",
                                                  u"9 Summer\\sea.jpeg",
                                                  u"\u7167\u7247\\\u732b.jpg"};
    EXPECT_EQ(relativePaths(found), expected);
    EXPECT_EQ(counts.otherFiles, 2u + 2u); // notes.txt, clip.mp4, leaf.webp, x.heic
}

// The first bytes tell a picture from junk that only has its name.
TEST(FolderScan, PicturesByTheirFirstBytes) {
    auto bytes = [](std::initializer_list<int> b) {
        std::vector<uint8_t> out;
        for (const int v : b)
            out.push_back(static_cast<uint8_t>(v));
        out.resize(std::max<size_t>(out.size(), 16), 0);
        return out;
    };
    const struct {
        const char* what;
        std::vector<uint8_t> head;
        bool picture;
    } cases[] = {
        {"JPEG", bytes({0xFF, 0xD8, 0xFF, 0xE0}), true},
        {"PNG", bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10}), true},
        {"GIF", bytes({'G', 'I', 'F', '8', '9', 'a'}), true},
        {"BMP", bytes({'B', 'M'}), true},
        {"TIFF and NEF", bytes({'I', 'I', 42, 0}), true},
        {"big-endian TIFF", bytes({'M', 'M', 0, 42}), true},
        {"HEIF", bytes({0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c'}), true},
        {"WebP", bytes({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'}), true},
        {"JPEG 2000", bytes({0, 0, 0, 12, 'j', 'P', ' ', ' ', 13, 10, 0x87, 10}), true},
        {"JPEG XR", bytes({'I', 'I', 0xBC, 1}), true},
        {"RAF", bytes({'F', 'U', 'J', 'I', 'F', 'I', 'L', 'M'}), true},
        {"junk", bytes({0x5A, 0x5A, 0x5A, 0x5A}), false},
        {"zeros", bytes({}), false},
        {"RIFF but a wave", bytes({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}), false},
        {"text", bytes({'h', 'e', 'l', 'l', 'o'}), false},
        {"too short", {0xFF, 0xD8}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(looksLikePicture(c.head.data(), c.head.size()), c.picture) << c.what;
    EXPECT_FALSE(looksLikePicture(nullptr, 0));
}

// Cloud placeholders and offline files would be fetched by reading them, and a
// file link may lead anywhere: the walk passes them over and counts them.
TEST(FolderScan, FilesWhoseDataIsElsewhereAndFileLinksArePassedOver) {
    FakeFileSystem fs;
    FolderEntry cloud = file(u"cloud.jpg");
    cloud.remote = true;
    FolderEntry link = file(u"link.jpg");
    link.reparsePoint = true;
    FolderEntry cloudText = file(u"cloud.txt");
    cloudText.remote = true;
    fs.folder(u"C:\\OneDrive\\Pictures", {cloud, file(u"here.jpg"), link, cloudText});
    FoundPictures found;
    std::atomic<bool> stop{false};
    const FolderScanCounts counts = scanFolders(fs, {u"C:\\OneDrive\\Pictures"}, {}, found, stop);
    EXPECT_EQ(relativePaths(found), std::vector<std::u16string>{u"here.jpg"});
    EXPECT_EQ(counts.remoteSkipped, 1u);
    EXPECT_EQ(found.remoteCount(), 1u); // kept for the user to see
    EXPECT_EQ(counts.linksSkipped, 1u);
    EXPECT_EQ(counts.otherFiles, 1u);
}

// A lister that never ends: one folder streaming entries without end, or
// folders without end. The walk ends at its limits all the same.
class EndlessLister : public FolderLister {
public:
    enum class Kind { EntriesWithoutEnd, FoldersWithoutEnd, MemoryRunsOut };
    explicit EndlessLister(Kind kind) : kind_(kind) {}
    bool list(const std::u16string&,
              const std::function<bool(const FolderEntry&)>& entry) override {
        for (uint64_t i = 0;; ++i) {
            ++given;
            std::u16string name = u"n" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                  std::u16string(1, static_cast<char16_t>(u'a' + i / 26 % 26));
            if (kind_ == Kind::MemoryRunsOut && given > 500)
                throw std::bad_alloc();
            const bool folder = kind_ != Kind::EntriesWithoutEnd && i % 2 == 1;
            if (!entry(folder ? dir(name) : file(name + u".jpg")))
                return true;
            if (kind_ != Kind::EntriesWithoutEnd && i == 20)
                return true; // each folder: ten pictures, ten folders
        }
    }
    uint64_t given = 0;

private:
    Kind kind_;
};

TEST(FolderScan, AListerThatNeverEndsEndsTheWalkAtItsLimits) {
    EXPECT_EQ(FolderScanOptions{}.maxPictures, 1000000u);
    EXPECT_EQ(FolderScanOptions{}.maxEntriesPerFolder, 100000u);
    std::atomic<bool> stop{false};
    {
        EndlessLister lister(EndlessLister::Kind::EntriesWithoutEnd);
        FolderScanOptions options;
        options.maxEntriesPerFolder = 3000;
        FoundPictures found;
        const FolderScanCounts counts = scanFolders(lister, {u"\\\\nas\\x"}, options, found, stop);
        EXPECT_TRUE(found.finished());
        EXPECT_EQ(found.count(), 3000u);
        EXPECT_EQ(counts.entriesCut, 1u);
    }
    {
        EndlessLister lister(EndlessLister::Kind::FoldersWithoutEnd);
        FolderScanOptions options;
        options.maxPictures = 5000;
        FoundPictures found;
        scanFolders(lister, {u"\\\\nas\\x"}, options, found, stop);
        EXPECT_TRUE(found.finished());
        EXPECT_EQ(found.count(), 5000u);
        EXPECT_LT(lister.given, 5000u * 3);
    }
    {
        // Memory runs out on the walk's thread: the walk ends, the show keeps
        // what was found.
        EndlessLister lister(EndlessLister::Kind::MemoryRunsOut);
        FoundPictures found;
        const FolderScanCounts counts = scanFolders(lister, {u"\\\\nas\\x"}, {}, found, stop);
        EXPECT_TRUE(found.finished());
        EXPECT_TRUE(counts.memoryRanOut);
        EXPECT_GT(found.count(), 100u);
    }
}

TEST(FolderScan, NaturalNameOrder) {
    EXPECT_TRUE(naturalNameLess(u"IMG_9", u"IMG_10"));
    EXPECT_TRUE(naturalNameLess(u"a.jpg", u"B.jpg"));
    EXPECT_TRUE(naturalNameLess(u"x2", u"x02") || naturalNameLess(u"x02", u"x2"));
    EXPECT_FALSE(naturalNameLess(u"abc", u"abc"));
    EXPECT_TRUE(naturalNameLess(u"ab", u"abc"));
}

// 100,000 pictures in 1,000 folders: what the list costs beyond the names.
TEST(FoundPictures, CostsFewBytesPerPictureBeyondItsName) {
    FoundPictures found;
    const uint32_t root = found.addFolder(FoundPictures::kNoFolder, u"C:\\Users\\Ana\\Pictures");
    for (int f = 0; f < 1000; ++f) {
        const uint32_t folder =
            found.addFolder(root, u"Folder " + std::u16string(1, u'A' + f % 26));
        for (int p = 0; p < 100; ++p)
            ASSERT_TRUE(found.addPicture(folder, u"IMG_0000.JPG"));
    }
    EXPECT_EQ(found.count(), 100000u);
    const double beyond = static_cast<double>(found.bytesHeld() - found.nameBytes()) / 100000.0;
    EXPECT_LT(beyond, 40.0);
    EXPECT_EQ(found.path(99999), u"C:\\Users\\Ana\\Pictures\\Folder L\\IMG_0000.JPG");
}

void numbered(FoundPictures& found, size_t n, bool finished = true) {
    const uint32_t root = found.addFolder(FoundPictures::kNoFolder, u"R");
    for (size_t i = 0; i < n; ++i)
        found.addPicture(root, u"p" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)));
    if (finished)
        found.finish();
}

TEST(FolderSequence, RandomShowsEveryPictureOnceARoundAndNeverTwiceInARow) {
    FoundPictures found;
    numbered(found, 50);
    LcgRandom random(7);
    FolderSequence sequence(FolderSequence::Order::Random, random);
    int64_t last = FolderSequence::kNone;
    for (int round = 0; round < 20; ++round) {
        std::set<int64_t> seen;
        for (int i = 0; i < 50; ++i) {
            const int64_t next = sequence.next(found);
            ASSERT_GE(next, 0);
            ASSERT_LT(next, 50);
            EXPECT_TRUE(seen.insert(next).second) << "round " << round;
            EXPECT_NE(next, last);
            last = next;
        }
    }
    // With three pictures a round's first would often be the last one's end.
    FoundPictures three;
    numbered(three, 3);
    FolderSequence small(FolderSequence::Order::Random, random);
    last = FolderSequence::kNone;
    for (int i = 0; i < 300; ++i) {
        const int64_t next = small.next(three);
        EXPECT_NE(next, last);
        last = next;
    }
}

// A picture that cannot be shown does not count as the one on screen: the
// next round still does not begin with the picture that is.
TEST(FolderSequence, RandomNeverRepeatsThePictureOnScreenAcrossPassedOverOnes) {
    FoundPictures found;
    numbered(found, 3);
    LcgRandom random(11);
    FolderSequence sequence(FolderSequence::Order::Random, random);
    int64_t onScreen = FolderSequence::kNone;
    for (int i = 0; i < 300; ++i) {
        const int64_t next = sequence.next(found);
        if (next == 2) { // damaged
            sequence.passedOver();
            continue;
        }
        EXPECT_NE(next, onScreen) << i;
        onScreen = next;
    }
}

TEST(FolderSequence, RandomTakesNewFindsIntoTheRunningRound) {
    FoundPictures found;
    const uint32_t root = found.addFolder(FoundPictures::kNoFolder, u"R");
    LcgRandom random(3);
    FolderSequence sequence(FolderSequence::Order::Random, random);
    EXPECT_EQ(sequence.next(found), FolderSequence::kNone); // nothing found yet
    std::set<int64_t> seen;
    for (int i = 0; i < 10; ++i)
        found.addPicture(root, u"a");
    for (int i = 0; i < 5; ++i)
        seen.insert(sequence.next(found));
    for (int i = 0; i < 40000; ++i) // beyond one 15-bit draw
        found.addPicture(root, u"b");
    for (int i = 0; i < 40005; ++i)
        EXPECT_TRUE(seen.insert(sequence.next(found)).second);
    EXPECT_EQ(seen.size(), 40010u);
    EXPECT_EQ(*seen.rbegin(), 40009);
}

TEST(FolderSequence, SequentialFollowsTheWalkAndWrapsOnlyWhenTheScanIsOver) {
    FoundPictures found;
    numbered(found, 3, false);
    LcgRandom random;
    FolderSequence sequence(FolderSequence::Order::Sequential, random);
    EXPECT_EQ(sequence.next(found), 0);
    EXPECT_EQ(sequence.next(found), 1);
    EXPECT_EQ(sequence.next(found), 2);
    EXPECT_EQ(sequence.next(found), FolderSequence::kNone); // the scan may find more
    found.finish();
    EXPECT_EQ(sequence.next(found), 0);
    EXPECT_EQ(sequence.position(found), (FolderPosition{0, u"p0"}));
}

// The walk of pictureTree begun at a saved position, as the show begins it.
std::unique_ptr<FoundPictures> walkedFrom(FakeFileSystem& fs, const FolderPosition& at,
                                          std::vector<std::u16string> roots = {u"C:\\Pics"}) {
    auto found = std::make_unique<FoundPictures>();
    std::atomic<bool> stop{false};
    FolderScanOptions options;
    options.startRoot = at.root;
    options.startAt = at.relative;
    scanFolders(fs, roots, options, *found, stop);
    return found;
}

const std::vector<std::u16string> kTreeWalk = {u"A.gif",
                                               u"b.PNG",
                                               u"IMG_9.jpg",
                                               u"IMG_10.jpg",
                                               u"\u03a6\u03c9\u03c4\u03cc.jpg",
                                               u"9 Summer\\scan.tif",
                                               u"9 Summer\\sea.jpeg",
                                               u"10 Autumn\\leaf.webp",
                                               u"10 Autumn\\deep\\x.heic",
                                               u"\u7167\u7247\\\u732b.jpg"};

// Begun at a saved picture's folder, the walk finds the rest of the walk
// from there first and the part before it last; the show's order, round
// after round, is the walk's order all the same.
TEST(FolderScan, AWalkBegunAtASavedFolderFindsTheSameOrderTurned) {
    const struct {
        FolderPosition at;
        size_t first; // in kTreeWalk
    } cases[] = {
        {{0, u"9 Summer\\sea.jpeg"}, 5},
        {{0, u"10 Autumn\\deep\\x.heic"}, 8},
        {{0, u"10 Autumn\\gone\\x.jpg"}, 9}, // a folder gone since: what follows it
        {{0, u"IMG_10.jpg"}, 0},
        {{0, u"\u7167\u7247\\\u732b.jpg"}, 9},
        {{1, u"a.jpg"}, 0},        // a root no longer listed: from the start
        {{0, u"..\\x\\a.jpg"}, 0}, // not a path the walk made
        {{0, u"a\\\\b.jpg"}, 0},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs = pictureTree();
        const auto walked = walkedFrom(fs, c.at);
        const FoundPictures& found = *walked;
        std::vector<std::u16string> expected;
        for (size_t i = 0; i < kTreeWalk.size(); ++i)
            expected.push_back(kTreeWalk[(c.first + i) % kTreeWalk.size()]);
        EXPECT_EQ(relativePaths(found), expected)
            << std::string(c.at.relative.begin(), c.at.relative.end());
        for (const std::u16string& listed : fs.listed)
            EXPECT_EQ(listed.find(u"loop"), std::u16string::npos);
    }
    // Several roots: those before the saved one come after the end.
    FakeFileSystem fs = pictureTree();
    fs.folder(u"D:\\More", {file(u"m.jpg")});
    const auto walked =
        walkedFrom(fs, {1, u"10 Autumn\\leaf.webp"}, {u"D:\\More", u"C:\\Pics", u"E:\\gone"});
    const FoundPictures& found = *walked;
    ASSERT_EQ(found.count(), 11u);
    EXPECT_EQ(found.relativePath(0), u"10 Autumn\\leaf.webp");
    EXPECT_EQ(found.rootOf(0), 1u);
    EXPECT_EQ(found.relativePath(3), u"m.jpg");
    EXPECT_EQ(found.rootOf(3), 0u);
    EXPECT_EQ(found.relativePath(4), u"A.gif");
}

TEST(FolderSequence, SequentialResumesAtTheSavedPosition) {
    LcgRandom random;
    const struct {
        FolderPosition at;
        std::u16string first;
    } cases[] = {
        {{0, u"9 Summer\\sea.jpeg"}, u"9 Summer\\sea.jpeg"},
        {{0, u"9 Summer\\sea-old.jpg"}, u"9 Summer\\sea.jpeg"}, // gone since: the next one
        {{0, u"9 Summer\\a.jpg"}, u"9 Summer\\scan.tif"},
        {{0, u"IMG_10.jpg"}, u"IMG_10.jpg"},
        {{0, u"\u03a9.jpg"}, u"9 Summer\\scan.tif"}, // after the root's files: its first sub-folder
        {{0, u"\u7167\u7247\\\u732c.jpg"}, u"A.gif"}, // after the last: from the start
        {{1, u"a.jpg"}, u"A.gif"},                    // a root that is no longer there
        {{0, u""}, u"A.gif"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs = pictureTree();
        const auto walked = walkedFrom(fs, c.at);
        const FoundPictures& found = *walked;
        FolderSequence sequence(FolderSequence::Order::Sequential, random);
        sequence.resumeAt(c.at);
        const int64_t first = sequence.next(found);
        ASSERT_GE(first, 0);
        EXPECT_EQ(found.relativePath(static_cast<size_t>(first)), c.first)
            << std::string(c.at.relative.begin(), c.at.relative.end());
    }
}

// A show that ended on a picture starts next time with the one after it;
// pictures added or removed since do not move it to another place.
TEST(FolderSequence, SequentialResumesAfterThePictureOnScreen) {
    LcgRandom random;
    const size_t count = kTreeWalk.size();
    for (size_t i = 0; i < count; ++i) {
        const FolderPosition at{0, kTreeWalk[i]};
        FakeFileSystem fs = pictureTree();
        const auto walked = walkedFrom(fs, at);
        const FoundPictures& found = *walked;
        FolderSequence sequence(FolderSequence::Order::Sequential, random);
        sequence.resumeAfter(at);
        // After the last picture: from the start again; then on in walk order.
        for (size_t k = 1; k <= count + 1; ++k) {
            const int64_t next = sequence.next(found);
            ASSERT_GE(next, 0);
            EXPECT_EQ(found.relativePath(static_cast<size_t>(next)), kTreeWalk[(i + k) % count])
                << i << " " << k;
        }
    }
    FakeFileSystem fs = pictureTree();
    const FolderPosition gone{0, u"9 Summer\\sea-old.jpg"}; // removed since: the next one
    const auto walked = walkedFrom(fs, gone);
    const FoundPictures& found = *walked;
    FolderSequence sequence(FolderSequence::Order::Sequential, random);
    sequence.resumeAfter(gone);
    EXPECT_EQ(found.relativePath(static_cast<size_t>(sequence.next(found))), u"9 Summer\\sea.jpeg");
}

// A lister that holds one folder's listing until released, and says when the
// walk has reached it.
class HoldingLister : public FolderLister {
public:
    HoldingLister(FakeFileSystem& inner, std::u16string held) : inner_(inner), held_(held) {}
    bool list(const std::u16string& folder,
              const std::function<bool(const FolderEntry&)>& entry) override {
        if (folder == held_) {
            std::unique_lock<std::mutex> hold(lock_);
            reached_ = true;
            changed_.notify_all();
            changed_.wait(hold, [this] { return released_; });
        }
        return inner_.list(folder, entry);
    }
    void waitReached() {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return reached_; });
    }
    void release() {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    FakeFileSystem& inner_;
    std::u16string held_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool reached_ = false, released_ = false;
};

// The resume never waits for the walk to reach the saved picture: with the
// walk held in a folder that comes before it (a share asleep), the picture
// after the saved one is there to show; a damaged or foreign position starts
// with the first picture found.
TEST(FolderSequence, SequentialResumeNeverWaitsForTheWalk) {
    LcgRandom random;
    const struct {
        const char* what;
        FolderPosition at;
        const char16_t* held;
        std::u16string first;
    } cases[] = {
        {"saved late in the walk",
         {0, u"10 Autumn\\leaf.webp"},
         u"C:\\Pics\\9 Summer",
         u"10 Autumn\\deep\\x.heic"},
        {"a root not listed", {4, u"10 Autumn\\leaf.webp"}, u"C:\\Pics\\9 Summer", u"A.gif"},
        {"damaged", {0, u"..\\..\\leaf.webp"}, u"C:\\Pics\\9 Summer", u"A.gif"},
    };
    for (const auto& c : cases) {
        FakeFileSystem fs = pictureTree();
        HoldingLister lister(fs, c.held);
        FoundPictures found;
        std::atomic<bool> stop{false};
        FolderScanOptions options;
        options.startRoot = c.at.root;
        options.startAt = c.at.relative;
        std::thread walk([&] { scanFolders(lister, {u"C:\\Pics"}, options, found, stop); });
        lister.waitReached();
        FolderSequence sequence(FolderSequence::Order::Sequential, random);
        sequence.resumeAfter(c.at);
        const int64_t first = sequence.next(found);
        EXPECT_FALSE(found.finished()) << c.what;
        EXPECT_NE(first, FolderSequence::kNone) << c.what;
        if (first >= 0) {
            EXPECT_EQ(found.relativePath(static_cast<size_t>(first)), c.first) << c.what;
        }
        lister.release();
        walk.join();
    }
}

// A picture that could not be shown is never taken again in the show, in
// either order, and every picture failing gives nothing rather than a loop.
TEST(FolderSequence, APictureThatFailedIsNotTriedAgain) {
    LcgRandom random;
    for (const auto order : {FolderSequence::Order::Sequential, FolderSequence::Order::Random}) {
        FoundPictures found;
        numbered(found, 5);
        FolderSequence sequence(order, random);
        sequence.failed(1);
        sequence.failed(3);
        std::map<int64_t, int> seen;
        for (int i = 0; i < 30; ++i) {
            const int64_t next = sequence.next(found);
            if (next == 2)
                sequence.failed(2); // fails the first time it is tried
            ++seen[next];
        }
        EXPECT_EQ(seen.count(1) + seen.count(3), 0u);
        EXPECT_EQ(seen[2], 1);
        EXPECT_EQ(seen[0] + seen[4], 29);
        EXPECT_EQ(sequence.deal(found) % 4, 0); // 0 or 4
        sequence.failed(0);
        sequence.failed(4);
        EXPECT_EQ(sequence.next(found), FolderSequence::kNone);
        EXPECT_EQ(sequence.deal(found), FolderSequence::kNone);
        EXPECT_EQ(sequence.failedCount(), 5u);
    }
}

TEST(FolderSequence, WalkOrder) {
    const struct {
        FolderPosition a, b;
        bool less;
    } cases[] = {
        {{0, u"z.jpg"}, {0, u"a\\b.jpg"}, true}, // files before sub-folders
        {{0, u"a\\b.jpg"}, {0, u"z.jpg"}, false},      {{0, u"a\\z.jpg"}, {0, u"b\\a.jpg"}, true},
        {{0, u"IMG_9.jpg"}, {0, u"IMG_10.jpg"}, true}, {{0, u"z.jpg"}, {1, u"a.jpg"}, true},
        {{0, u"a.jpg"}, {0, u"a.jpg"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walkOrderLess(c.a, c.b), c.less);
}

// When the folders give nothing the store's own items are shown, and only a
// store without items shows the notice; while the walk runs the show waits.
TEST(FolderFallback, TheStoresOwnItemsOrANoticeWhenTheFoldersGiveNothing) {
    using S = FolderShowSource;
    const struct {
        const char* what;
        bool anyFolder;
        bool walkEnded;
        size_t found;
        std::vector<size_t> passedOver; // found indexes, in the order tried
        bool shownAfter;                // a picture reached the screen after them
        uint32_t storeItems;
        S expected;
    } cases[] = {
        {"no folder, items", false, false, 0, {}, false, 3, S::StoreItems},
        {"no folder, no items", false, false, 0, {}, false, 0, S::Notice},
        {"walk running, nothing yet", true, false, 0, {}, false, 3, S::Folders},
        {"walk ended, nothing found", true, true, 0, {}, false, 3, S::StoreItems},
        {"walk ended, nothing found, no items", true, true, 0, {}, false, 0, S::Notice},
        {"walk running, all so far unreadable", true, false, 2, {0, 1}, false, 3, S::Folders},
        {"walk ended, all unreadable", true, true, 3, {2, 0, 1}, false, 3, S::StoreItems},
        {"walk ended, one repeated, one untried", true, true, 3, {0, 1, 0}, false, 3, S::Folders},
        {"walk ended, all unreadable, no items", true, true, 2, {1, 0}, false, 0, S::Notice},
        {"one was shown, then all failed", true, true, 2, {0, 1}, true, 3, S::Folders},
        {"found, nothing tried yet", true, true, 5, {}, false, 3, S::Folders},
    };
    for (const auto& c : cases) {
        FolderShowWatch watch;
        for (size_t index : c.passedOver)
            watch.passedOver(index);
        if (c.shownAfter)
            watch.shown();
        EXPECT_EQ(watch.source(c.anyFolder, c.walkEnded, c.found, c.storeItems), c.expected)
            << c.what;
    }
    // Once a picture has shown, later failures are not even counted.
    FolderShowWatch watch;
    watch.shown();
    watch.passedOver(0);
    EXPECT_EQ(watch.passedOverCount(), 0u);
    EXPECT_EQ(watch.source(true, true, 1, 0), S::Folders);
}

// A JPEG whose data ends early (an interrupted copy) is shown only when most
// of it is there; libjpeg would fill the rest with grey.
TEST(FolderPictures, AJpegMissingMostOfItsDataIsRefused) {
    Image picture;
    ASSERT_TRUE(picture.create(96, 256, 24));
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < picture.height(); ++y)
        for (uint32_t x = 0; x < picture.width() * 3; ++x) {
            noise = noise * 1103515245u + 12345u;
            picture.row(y)[x] = static_cast<uint8_t>(noise >> 24);
        }
    std::vector<uint8_t> whole;
    ASSERT_TRUE(encodeJpeg(picture, 90, whole));
    const struct {
        int percent; // of the file kept
        bool shown;
    } cases[] = {{100, true}, {90, true}, {70, true}, {40, false}, {10, false}};
    for (const auto& c : cases) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() * c.percent / 100);
        Image decoded;
        EXPECT_EQ(decoded.decode(cut.data(), cut.size(), kFormatAny), c.shown) << c.percent;
    }
}

// Every full path takes the "\\?\" form, normalised first: a device name is
// then a file's name, and a trailing dot stays part of a name.
TEST(FolderScan, FullPathsTakeTheLiteralFormNormalisedOnce) {
    const std::u16string longTail(260, u'x');
    const struct {
        std::u16string path;
        std::u16string expected;
    } cases[] = {
        {u"C:\\Pictures\\a.jpg", u"\\\\?\\C:\\Pictures\\a.jpg"},
        {u"C:\\Pictures\\CON.jpg", u"\\\\?\\C:\\Pictures\\CON.jpg"},
        {u"C:\\Pictures\\COM1.jpg", u"\\\\?\\C:\\Pictures\\COM1.jpg"},
        {u"C:\\Photos.\\a.jpg", u"\\\\?\\C:\\Photos.\\a.jpg"},
        {u"C:\\Photos \\a.jpg", u"\\\\?\\C:\\Photos \\a.jpg"},
        {u"C:\\" + longTail, u"\\\\?\\C:\\" + longTail},
        {u"d:/photos/" + longTail, u"\\\\?\\d:\\photos\\" + longTail},
        {u"C:\\a\\\\b\\.\\c\\..\\d.jpg", u"\\\\?\\C:\\a\\b\\d.jpg"},
        {u"C:\\..\\..\\a.jpg", u"\\\\?\\C:\\a.jpg"},
        {u"C:\\", u"\\\\?\\C:\\"},
        {u"C:\\Pictures\\*", u"\\\\?\\C:\\Pictures\\*"},
        {u"\\\\server\\share\\" + longTail, u"\\\\?\\UNC\\server\\share\\" + longTail},
        {u"\\\\server\\share\\..\\..\\a.jpg", u"\\\\?\\UNC\\server\\share\\a.jpg"},
        {u"\\\\server\\share", u"\\\\?\\UNC\\server\\share\\"},
        {u"\\\\?\\C:\\" + longTail, u"\\\\?\\C:\\" + longTail},
        {u"\\\\.\\device\\" + longTail, u"\\\\.\\device\\" + longTail},
        {u"relative\\" + longTail, u"relative\\" + longTail},
        {std::u16string(247, u'y'), std::u16string(247, u'y')},
        {u"C:" + std::u16string(5, u'z'), u"C:" + std::u16string(5, u'z')}, // drive-relative
    };
    for (const auto& c : cases)
        EXPECT_EQ(longPathForm(c.path), c.expected) << std::string(c.path.begin(), c.path.end());
}

} // namespace
