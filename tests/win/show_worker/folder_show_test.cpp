// A folder store's show inside this process: kestrel-pack.exe makes a store
// that names a folder tree, the real worker walks it with the wide-character
// calls and posts its pictures to a show window in a preview parent. Every
// picture has a colour of its own, so a posted image tells which file it was.
#include "engine/app/saver_app_win.h"
#include "engine/show/folder_scan_win.h"
#include "engine/show/show_worker_win.h"
#include "engine/show/slide_show_wnd_win.h"
#include "engine/show/worker_threads_win.h"
#include "imaging/decode_wic_win.h"
#include "imaging/picture_metadata_win.h"
#include "tests/win/harness/win_harness.h"
#include "tests/win/show/show_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace harness;
using namespace showtest;

namespace {

constexpr DWORD kGuard = 30000; // against hangs only

bool writeWide(const std::u16string& path, const std::vector<uint8_t>& data) {
    const HANDLE f = ::CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_WRITE, 0,
                                   nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = data.empty() || (::WriteFile(f, data.data(), static_cast<DWORD>(data.size()),
                                                 &written, nullptr) &&
                                     written == data.size());
    ::CloseHandle(f);
    return ok;
}

bool makeFolder(const std::u16string& path) {
    return ::CreateDirectoryW(reinterpret_cast<const wchar_t*>(path.c_str()), nullptr) != 0;
}

// Removes a tree whose names the ANSI calls cannot spell.
void removeWide(const std::u16string& dir) {
    WIN32_FIND_DATAW fd;
    const std::u16string pattern = dir + u"\\*";
    HANDLE h = ::FindFirstFileW(reinterpret_cast<const wchar_t*>(pattern.c_str()), &fd);
    if (h != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name(reinterpret_cast<const char16_t*>(fd.cFileName));
            if (name == u"." || name == u"..")
                continue;
            const std::u16string full = dir + u"\\" + name;
            const auto* w = reinterpret_cast<const wchar_t*>(full.c_str());
            if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
                removeWide(full);
            } else {
                ::SetFileAttributesW(w, FILE_ATTRIBUTE_NORMAL);
                if (!::DeleteFileW(w))
                    ::RemoveDirectoryW(w);
            }
        } while (::FindNextFileW(h, &fd));
        ::FindClose(h);
    }
    ::RemoveDirectoryW(reinterpret_cast<const wchar_t*>(dir.c_str()));
}

std::vector<uint8_t> bmpOf(uint32_t rgb) {
    return solidImage(32, 24, rgb)->encodeBmp();
}

std::vector<uint8_t> jpegOf(const Image& image) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(encodeJpeg(image, 95, out));
    return out;
}

// The JPEG with an EXIF segment that gives the orientation, right after SOI.
std::vector<uint8_t> withOrientation(std::vector<uint8_t> jpeg, uint16_t orientation) {
    const std::vector<uint8_t> tiff = {'I',
                                       'I',
                                       42,
                                       0,
                                       8,
                                       0,
                                       0,
                                       0, // header, first directory at 8
                                       1,
                                       0, // one entry
                                       0x12,
                                       0x01,
                                       3,
                                       0,
                                       1,
                                       0,
                                       0,
                                       0, // orientation, SHORT, 1
                                       static_cast<uint8_t>(orientation),
                                       0,
                                       0,
                                       0, // value
                                       0,
                                       0,
                                       0,
                                       0}; // no next directory
    std::vector<uint8_t> segment = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    const size_t length = segment.size() - 2;
    segment[2] = static_cast<uint8_t>(length >> 8);
    segment[3] = static_cast<uint8_t>(length);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

// A baseline TIFF of one colour (32 x 24 unless given), 8-bit RGB,
// uncompressed, one strip.
// The engine's decoders do not read TIFF; the system's codecs do.
std::vector<uint8_t> tiffOf(uint32_t rgb, uint32_t kWidth = 32, uint32_t kHeight = 24) {
    constexpr uint32_t kEntries = 10;
    constexpr uint32_t kBitsAt = 8 + 2 + kEntries * 12 + 4; // after the directory
    constexpr uint32_t kPixelsAt = kBitsAt + 6;             // after bits per sample
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value); // SHORT values sit in the low half, little-endian
    };
    put16(kEntries);
    entry(256, 3, 1, kWidth);               // ImageWidth
    entry(257, 3, 1, kHeight);              // ImageLength
    entry(258, 3, 3, kBitsAt);              // BitsPerSample: 8, 8, 8
    entry(259, 3, 1, 1);                    // no compression
    entry(262, 3, 1, 2);                    // RGB
    entry(273, 4, 1, kPixelsAt);            // StripOffsets
    entry(277, 3, 1, 3);                    // SamplesPerPixel
    entry(278, 3, 1, kHeight);              // RowsPerStrip
    entry(279, 4, 1, kWidth * kHeight * 3); // StripByteCounts
    entry(284, 3, 1, 1);                    // chunky
    put32(0);                               // no next directory
    put16(8);
    put16(8);
    put16(8);
    for (uint32_t i = 0; i < kWidth * kHeight; ++i) {
        out.push_back(static_cast<uint8_t>(rgb >> 16));
        out.push_back(static_cast<uint8_t>(rgb >> 8));
        out.push_back(static_cast<uint8_t>(rgb));
    }
    return out;
}

bool closeTo(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16}) {
        const int x = static_cast<int>((a >> shift) & 0xFF),
                  y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > 24)
            return false;
    }
    return true;
}

uint32_t rgbAt(const Image& image, uint32_t x, uint32_t y) {
    const RgbQuad q = image.pixelColor(x, y);
    return (uint32_t{q.red} << 16) | (uint32_t{q.green} << 8) | q.blue;
}

constexpr uint32_t kRed = 0xC81E1E, kGreen = 0x1EC81E, kBlue = 0x1E1EC8, kYellow = 0xC8C81E,
                   kMagenta = 0xC81EC8, kHidden = 0xF0F0F0, kTurnTop = 0xE01010,
                   kTurnBottom = 0x1010E0, kCyan = 0x1EC8C8;

// What a posted image was: the file's name, "turned" for the photo taken on
// its side when it shows upright, "?" for anything else.
std::string whichPicture(const Image& image) {
    const uint32_t w = image.width(), h = image.height();
    const uint32_t centre = rgbAt(image, w / 2, h / 2);
    const std::pair<uint32_t, const char*> solid[] = {
        {kRed, "a.bmp"},     {kGreen, "b.jpg"},   {kBlue, "greek"}, {kYellow, "chinese"},
        {kMagenta, "c.tif"}, {kHidden, "hidden"}, {kCyan, "deep"}};
    if (closeTo(rgbAt(image, w / 2, h / 4), kTurnTop) &&
        closeTo(rgbAt(image, w / 2, 3 * h / 4), kTurnBottom))
        return "turned";
    for (const auto& [rgb, name] : solid)
        if (closeTo(centre, rgb))
            return name;
    return "?";
}

// A store whose pictures come from the folder named by %KESTREL_TEST_PICS%,
// with the tree:
//   a.bmp, b.jpg, c.tif, Φωτό.bmp, damaged.jpg, empty.png, hidden.bmp (hidden),
//   notes.txt, sub\turned.jpg (EXIF orientation 6), 照片\猫.jpg
struct FolderStore : PackedShow {
    explicit FolderStore(const std::string& t, int order) : PackedShow("Kestrel Folder Tests", t) {
        pics = std::u16string(dir.path().begin(), dir.path().end()) + u"pics";
        EXPECT_TRUE(makeFolder(pics));
        EXPECT_TRUE(makeFolder(pics + u"\\sub"));
        EXPECT_TRUE(makeFolder(pics + u"\\\u7167\u7247"));
        EXPECT_TRUE(writeWide(pics + u"\\a.bmp", bmpOf(kRed)));
        EXPECT_TRUE(writeWide(pics + u"\\b.jpg", jpegOf(*solidImage(32, 24, kGreen))));
        EXPECT_TRUE(writeWide(pics + u"\\c.tif", tiffOf(kMagenta)));
        EXPECT_TRUE(writeWide(pics + u"\\\u03a6\u03c9\u03c4\u03cc.bmp", bmpOf(kBlue)));
        EXPECT_TRUE(
            writeWide(pics + u"\\\u7167\u7247\\\u732b.jpg", jpegOf(*solidImage(32, 24, kYellow))));
        std::vector<uint8_t> damaged = {0xFF, 0xD8, 0xFF, 0xDB};
        damaged.resize(400, 0x5A);
        EXPECT_TRUE(writeWide(pics + u"\\damaged.jpg", damaged));
        EXPECT_TRUE(writeWide(pics + u"\\empty.png", {}));
        EXPECT_TRUE(writeWide(pics + u"\\hidden.bmp", bmpOf(kHidden)));
        ::SetFileAttributesW(reinterpret_cast<const wchar_t*>((pics + u"\\hidden.bmp").c_str()),
                             FILE_ATTRIBUTE_HIDDEN);
        EXPECT_TRUE(writeWide(pics + u"\\notes.txt", {'h', 'i'}));
        // Taken on its side: stored 40 x 20 with its top at the left, which
        // orientation 6 turns a quarter clockwise.
        auto side =
            makeImage(40, 20, [](uint32_t x, uint32_t) { return x < 20 ? kTurnTop : kTurnBottom; });
        EXPECT_TRUE(writeWide(pics + u"\\sub\\turned.jpg", withOrientation(jpegOf(*side), 6)));
        ::SetEnvironmentVariableW(L"KESTREL_TEST_PICS",
                                  reinterpret_cast<const wchar_t*>(pics.c_str()));
        EXPECT_TRUE(pack("{\"title\": \"" + title + "\", \"publisher\": \"" + publisher +
                         "\", \"userFolders\": {\"folders\": [\"%KESTREL_TEST_PICS%\"]}, "
                         "\"defaults\": {\"display\": {\"delay\": 0, \"order\": " +
                         std::to_string(order) +
                         "}, \"captions\": {\"location\": 0}}, "
                         "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}]}"));
    }
    ~FolderStore() { removeWide(pics); }
    std::u16string pics;
};

// The show of a store in a preview window inside this process; records what
// each posted image was.
struct FolderRun {
    SaverApp app;
    PreviewParent parent;
    std::unique_ptr<SlideShowWnd> show;
    WorkerThreads* workers = nullptr;
    std::atomic<int32_t> position{0};
    std::vector<std::string> pictures;
    std::vector<std::u16string> captions;
    int32_t caption = 0;          // FolderCaption for the run
    FolderPlace* place = nullptr; // where a sequential show resumes

    bool start(const PackedShow& store) {
        if (!app.openContentFor(store.engine(), true) || !app.content().hasFolderSource)
            return false;
        const LoadedContent& content = app.content();
        show = std::make_unique<SlideShowWnd>(content.settings, content.content);
        if (!show->createPreview(parent.hwnd()))
            return false;
        auto worker = std::make_unique<ShowWorker>(app.contentStore(), content.settings,
                                                   content.content, store.dir.path(), 0, &position);
        worker->useFolders(content.folderSource, caption, place);
        auto threads = std::make_unique<WorkerThreads>(std::move(worker), nullptr, true);
        workers = threads.get();
        show->setWorkers(std::move(threads));
        show->startShow();
        return true;
    }
    bool pumpUntil(size_t count) { return pumpUntilOr(count, ::GetTickCount() + kGuard); }
    // False when the tick count reaches deadline first.
    bool pumpUntilOr(size_t count, DWORD deadline) {
        while (pictures.size() < count) {
            if (static_cast<int32_t>(::GetTickCount() - deadline) >= 0)
                return false;
            MSG msg;
            while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_SHOW_IMAGE && msg.hwnd == show->hwnd()) {
                    const auto* request = reinterpret_cast<ShowImageRequest*>(msg.lParam);
                    pictures.push_back(request->notice != 0 ? "notice"
                                                            : whichPicture(*request->image));
                    captions.push_back(request->wideCaption);
                }
                ::DispatchMessageA(&msg);
            }
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        }
        return true;
    }
    // Dispatches for ms whatever arrives.
    void pumpFor(DWORD ms) {
        const size_t never = static_cast<size_t>(-1);
        pumpUntilOr(never, ::GetTickCount() + ms);
    }
    ~FolderRun() {
        if (workers != nullptr)
            workers->stop();
        if (show)
            show->destroy();
    }
};

const std::set<std::string> kShown = {"a.bmp", "b.jpg", "c.tif", "greek", "chinese", "turned"};
const size_t kRound = kShown.size();

TEST(FolderShow, RandomRoundsShowEveryReadablePictureOnceAndTurnPhotosUpright) {
    FolderStore store("Folder Random", 0);
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(3 * kRound)) << run.pictures.size();
    for (size_t round = 0; round < 3; ++round) {
        const std::set<std::string> seen(run.pictures.begin() + round * kRound,
                                         run.pictures.begin() + (round + 1) * kRound);
        EXPECT_EQ(seen, kShown) << "round " << round;
    }
    for (size_t i = 1; i < run.pictures.size(); ++i)
        EXPECT_NE(run.pictures[i], run.pictures[i - 1]) << i;
}

TEST(FolderShow, SequentialGoesByFolderAndName) {
    FolderStore store("Folder Sequential", 1);
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(7));
    const std::vector<std::string> expected = {"a.bmp",  "b.jpg",   "c.tif", "greek",
                                               "turned", "chinese", "a.bmp"};
    EXPECT_EQ(run.pictures, expected);
}

// A sequential show follows the picture on screen in its place, and the next
// show starts with the picture after it.
TEST(FolderShow, SequentialResumesAfterThePictureItEndedOn) {
    FolderStore store("Folder Resume", 1);
    const std::vector<std::pair<std::u16string, std::string>> walk = {
        {u"a.bmp", "a.bmp"},
        {u"b.jpg", "b.jpg"},
        {u"c.tif", "c.tif"},
        {u"\u03a6\u03c9\u03c4\u03cc.bmp", "greek"},
        {u"sub\\turned.jpg", "turned"},
        {u"\u7167\u7247\\\u732b.jpg", "chinese"}};
    FolderPlace place;
    {
        FolderRun run;
        run.place = &place;
        ASSERT_TRUE(run.start(store));
        ASSERT_TRUE(run.pumpUntil(3));
    }
    ASSERT_TRUE(place.known);
    EXPECT_EQ(place.root, "%KESTREL_TEST_PICS%"); // as the user's list holds it
    size_t at = walk.size();
    for (size_t i = 0; i < walk.size(); ++i)
        if (walk[i].first == place.relative)
            at = i;
    ASSERT_LT(at, walk.size());
    EXPECT_GE(at, 2u); // at least the third picture was posted
    FolderRun again;
    again.place = &place;
    ASSERT_TRUE(again.start(store));
    ASSERT_TRUE(again.pumpUntil(2));
    EXPECT_EQ(again.pictures[0], walk[(at + 1) % walk.size()].second);
    EXPECT_EQ(again.pictures[1], walk[(at + 2) % walk.size()].second);
}

// Captions from the names, in any script, and nothing where the choice finds
// nothing (no EXIF date in these pictures).
TEST(FolderShow, CaptionsFromFileAndFolderNames) {
    FolderStore store("Folder Captions", 1);
    const struct {
        int32_t choice;
        std::vector<std::u16string> expected;
    } cases[] = {
        {1, {u" a ", u" b ", u" c ", u" \u03a6\u03c9\u03c4\u03cc ", u" turned ", u" \u732b "}},
        {2, {u" pics ", u" pics ", u" pics ", u" pics ", u" sub ", u" \u7167\u7247 "}},
        {3, {u"", u"", u"", u"", u"", u""}},
        {0, {u"", u"", u"", u"", u"", u""}},
    };
    for (const auto& c : cases) {
        FolderRun run;
        run.caption = c.choice;
        ASSERT_TRUE(run.start(store));
        ASSERT_TRUE(run.pumpUntil(kRound));
        run.captions.resize(kRound);
        EXPECT_EQ(run.captions, c.expected) << c.choice;
    }
}

// A folder store whose folders give nothing. folder: below the store's own
// folder (nullptr: an empty list); unreadable: a damaged picture put there.
// The store's own items are BMPs in red, green and blue (which the pictures'
// names above call "a.bmp", "b.jpg" and "greek").
struct FallbackStore : PackedShow {
    FallbackStore(const std::string& t, const char* folder, const char* unreadable, int items)
        : PackedShow("Kestrel Folder Tests", t) {
        std::string folders = "[]";
        if (folder != nullptr) {
            std::string escaped;
            for (char c : dir.path() + folder)
                escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
            folders = "[\"" + escaped + "\"]";
        }
        if (unreadable != nullptr) {
            EXPECT_TRUE(::CreateDirectoryA((dir.path() + folder).c_str(), nullptr));
            std::vector<uint8_t> damaged = {0xFF, 0xD8, 0xFF, 0xDB};
            damaged.resize(400, 0x5A);
            EXPECT_TRUE(harness::writeFile(dir.path() + folder + "\\" + unreadable, damaged));
        }
        const uint32_t colours[] = {kRed, kGreen, kBlue};
        std::string list;
        for (int i = 0; i < items; ++i) {
            const std::string name = "own" + std::to_string(i) + ".bmp";
            EXPECT_TRUE(harness::writeFile(dir.path() + name, bmpOf(colours[i])));
            list += std::string(i > 0 ? ", " : "") + "{\"image\": \"" + name + "\"}";
        }
        EXPECT_TRUE(pack("{\"title\": \"" + title + "\", \"publisher\": \"" + publisher +
                         "\", \"userFolders\": {\"folders\": " + folders +
                         "}, \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, "
                         "\"captions\": {\"location\": 0}}, "
                         "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}], \"items\": [" +
                         list + "]}"));
    }
};

// No folder, a folder that does not exist, or one with nothing readable: the
// store's own items are shown as an ordinary store show; without items of
// its own, one notice says why nothing is shown.
TEST(FolderShow, FoldersThatGiveNothingShowTheStoresOwnItemsOrANotice) {
    const struct {
        const char* what;
        const char* folder;
        const char* unreadable;
        int items;
        std::vector<std::string> expected;
    } cases[] = {
        {"no folder", nullptr, nullptr, 3, {"a.bmp", "b.jpg", "greek", "a.bmp"}},
        {"gone folder", "gone", nullptr, 3, {"a.bmp", "b.jpg", "greek", "a.bmp"}},
        {"unreadable only", "bad", "damaged.jpg", 2, {"a.bmp", "b.jpg", "a.bmp"}},
        {"gone folder, no items", "gone", nullptr, 0, {"notice"}},
        {"no folder, no items", nullptr, nullptr, 0, {"notice"}},
    };
    for (const auto& c : cases) {
        FallbackStore store(std::string("Folder Fallback ") + c.what, c.folder, c.unreadable,
                            c.items);
        FolderRun run;
        ASSERT_TRUE(run.start(store)) << c.what;
        ASSERT_TRUE(run.pumpUntil(c.expected.size())) << c.what;
        if (c.items == 0) {
            run.pumpFor(600); // the notice is posted once, not again every hold
            ASSERT_EQ(run.captions.size(), 1u) << c.what;
            EXPECT_NE(run.captions[0].find(u"No pictures"), std::u16string::npos) << c.what;
        }
        run.pictures.resize(c.expected.size());
        EXPECT_EQ(run.pictures, c.expected) << c.what;
    }
}

// Folders taken away while the show runs: it goes on with what is left, and
// stopping it is as prompt as ever.
TEST(FolderShow, AFolderRemovedWhileTheShowRunsLeavesTheRest) {
    FolderStore store("Folder Removed", 0);
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(2));
    removeWide(store.pics + u"\\sub");
    removeWide(store.pics + u"\\\u7167\u7247");
    ASSERT_EQ(
        ::GetFileAttributesW(reinterpret_cast<const wchar_t*>((store.pics + u"\\sub").c_str())),
        INVALID_FILE_ATTRIBUTES);
    // The picture being prepared when the folders went may still come.
    const size_t from = run.pictures.size() + 1;
    ASSERT_TRUE(run.pumpUntil(from + 12)) << run.pictures.size();
    const std::set<std::string> after(run.pictures.begin() + static_cast<ptrdiff_t>(from),
                                      run.pictures.end());
    EXPECT_EQ(after, (std::set<std::string>{"a.bmp", "b.jpg", "c.tif", "greek"}));
    const DWORD before = ::GetTickCount();
    run.workers->stop();
    EXPECT_LT(::GetTickCount() - before, 1000u);
    EXPECT_FALSE(run.workers->running());
}

// Wine makes no link with CreateSymbolicLinkW and no junction with
// FSCTL_SET_REPARSE_POINT, but shows a Unix symbolic link inside the drive as
// a folder that is a reparse point: one made by the system's ln, pointing
// back up the tree, must not be followed.
TEST(FolderShow, ALinkBackUpTheTreeIsNotFollowed) {
    FolderStore store("Folder Loop", 1);
    using UnixName = char*(CDECL*)(const wchar_t*);
    const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixName == nullptr)
        GTEST_SKIP() << "not under Wine: no Unix link can be made";
    const std::u16string link = store.pics + u"\\sub\\back";
    char* unixPics = unixName(reinterpret_cast<const wchar_t*>(store.pics.c_str()));
    ASSERT_NE(unixPics, nullptr);
    const std::string target = std::string(unixPics) + "/sub/back";
    ::HeapFree(::GetProcessHeap(), 0, unixPics);
    Process ln;
    ASSERT_TRUE(ln.start("Z:\\bin\\ln", "-s .. \"" + target + "\""));
    const auto* w = reinterpret_cast<const wchar_t*>(link.c_str());
    const DWORD start = ::GetTickCount();
    while (::GetFileAttributesW(w) == INVALID_FILE_ATTRIBUTES && ::GetTickCount() - start < 5000)
        ::Sleep(20);
    const DWORD attributes = ::GetFileAttributesW(w);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "ln made no link";
    EXPECT_NE(attributes & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
    EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    {
        FolderRun run;
        ASSERT_TRUE(run.start(store));
        ASSERT_TRUE(run.pumpUntil(8));
        const std::vector<std::string> expected = {"a.bmp",  "b.jpg",   "c.tif", "greek",
                                                   "turned", "chinese", "a.bmp", "b.jpg"};
        EXPECT_EQ(run.pictures, expected);
    }
    // Wine's own calls do not remove such a link either; the system's rm does.
    Process rm;
    ASSERT_TRUE(rm.start("Z:\\bin\\rm", "\"" + target + "\""));
    const DWORD removing = ::GetTickCount();
    while (::GetFileAttributesW(w) != INVALID_FILE_ATTRIBUTES && ::GetTickCount() - removing < 5000)
        ::Sleep(20);
    EXPECT_EQ(::GetFileAttributesW(w), INVALID_FILE_ATTRIBUTES);
}

// A picture whose path is longer than the short limit of the system's file
// calls is found and shown in its place.
TEST(FolderShow, APictureBeyondTheShortPathLimitIsShown) {
    FolderStore store("Folder Long", 1);
    std::u16string deep = store.pics + u"\\zz-deep";
    ASSERT_TRUE(makeFolder(u"\\\\?\\" + deep));
    while (deep.size() < 300) {
        deep += u"\\a-folder-with-a-long-name-to-pass-the-limit";
        ASSERT_TRUE(makeFolder(u"\\\\?\\" + deep));
    }
    ASSERT_TRUE(writeWide(u"\\\\?\\" + deep + u"\\far.bmp", bmpOf(kCyan)));
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(7));
    const std::vector<std::string> expected = {"a.bmp",  "b.jpg", "c.tif",  "greek",
                                               "turned", "deep",  "chinese"};
    EXPECT_EQ(run.pictures, expected);
    removeWide(u"\\\\?\\" + store.pics + u"\\zz-deep");
}

// A picture the system's codecs read is read no larger than the view will
// show it: scaled to fit the hint's box as it is decoded, whole without a
// hint or when it fits already.
TEST(SystemCodecs, ALargePictureIsReadNoLargerThanItsBox) {
    const std::vector<uint8_t> tiff = tiffOf(kMagenta, 1600, 1200);
    const struct {
        uint32_t boxWidth, boxHeight, width, height;
    } cases[] = {
        {0, 0, 1600, 1200},       {320, 240, 320, 240},     {400, 100, 133, 100},
        {2000, 2000, 1600, 1200}, {1600, 1200, 1600, 1200},
    };
    for (const auto& c : cases) {
        Image image;
        DecodeHint hint;
        hint.boxWidth = c.boxWidth;
        hint.boxHeight = c.boxHeight;
        ASSERT_TRUE(decodeWithSystemCodecs(tiff.data(), tiff.size(), image, hint)) << c.boxWidth;
        EXPECT_EQ(image.width(), c.width) << c.boxWidth;
        EXPECT_EQ(image.height(), c.height) << c.boxWidth;
        EXPECT_EQ(image.sourceWidth(), 1600u) << c.boxWidth;
        EXPECT_TRUE(closeTo(rgbAt(image, image.width() / 2, image.height() / 2), kMagenta));
    }
}

// ---- Files the show cannot use: left out, read by their head, tried once ----

// Junk files named as camera RAW without a codec for them here: the walk
// leaves them out (not one is opened), so the store's own items come at once.
TEST(FolderShow, FilesWithoutACodecHereAreLeftOutAndTheStoresItemsComeAtOnce) {
    FallbackStore store("Folder Raw Junk", "raw", nullptr, 3);
    ASSERT_TRUE(::CreateDirectoryA((store.dir.path() + "raw").c_str(), nullptr));
    const std::vector<uint8_t> junk(64 * 1024, 0x5A);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(harness::writeFile(
            store.dir.path() + "raw\\DSC_" + std::to_string(1000 + i) + ".nef", junk));
    const uint64_t opened = folderReadTally().opened, bytes = folderReadTally().bytes;
    FolderRun run;
    const DWORD began = ::GetTickCount();
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(1));
    const DWORD firstMs = ::GetTickCount() - began;
    ASSERT_TRUE(run.pumpUntil(3));
    EXPECT_EQ(run.pictures, (std::vector<std::string>{"a.bmp", "b.jpg", "greek"}));
    EXPECT_EQ(folderReadTally().opened - opened, 0u);
    EXPECT_EQ(folderReadTally().bytes - bytes, 0u);
    // The same show with an empty folder, for the measurement's anchor.
    FallbackStore empty("Folder Raw Empty", "rawempty", nullptr, 3);
    ASSERT_TRUE(::CreateDirectoryA((empty.dir.path() + "rawempty").c_str(), nullptr));
    FolderRun anchor;
    const DWORD anchorBegan = ::GetTickCount();
    ASSERT_TRUE(anchor.start(empty));
    ASSERT_TRUE(anchor.pumpUntil(1));
    std::printf("first own item after %lu ms (200 junk .nef files), %lu ms (empty folder)\n",
                static_cast<unsigned long>(firstMs),
                static_cast<unsigned long>(::GetTickCount() - anchorBegan));
}

// Junk named as the engine's own formats, and a large file posing as a JPEG,
// among one good picture: each is tried once in the show, junk only by its
// first bytes, so what is read stays far below the junk's size.
TEST(FolderShow, JunkAmongPicturesIsTriedOnceAndReadOnlyByItsHead) {
    FallbackStore store("Folder Junk", "junk", nullptr, 0);
    const std::string folder = store.dir.path() + "junk\\";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    const std::vector<uint8_t> junk(256 * 1024, 0x5A);
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(harness::writeFile(folder + "IMG_" + std::to_string(1000 + i) + ".jpg", junk));
    std::vector<uint8_t> posing = {0xFF, 0xD8, 0xFF, 0xDB};
    posing.resize(4 << 20, 0x5A);
    ASSERT_TRUE(harness::writeFile(folder + "IMG_0999.jpg", posing));
    const std::vector<uint8_t> good = bmpOf(kRed);
    ASSERT_TRUE(harness::writeFile(folder + "IMG_2000.bmp", good));
    const uint64_t opened = folderReadTally().opened, bytes = folderReadTally().bytes;
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(6)) << run.pictures.size();
    EXPECT_EQ(run.pictures, std::vector<std::string>(6, "a.bmp"));
    run.workers->stop();
    const uint64_t read = folderReadTally().bytes - bytes;
    // The junk's heads, the posing file once, the good picture each time.
    EXPECT_LT(read, (4u << 20) + 200 * kPictureHeadBytes + 10 * good.size()) << read;
    EXPECT_LT(folderReadTally().opened - opened, 202u + 10u);
    std::printf("read %llu bytes of %llu in the folder for %zu pictures\n",
                static_cast<unsigned long long>(read),
                static_cast<unsigned long long>(200 * junk.size() + posing.size() + good.size()),
                run.pictures.size());
}

// Names the short form of a path would take for devices or trim: each is a
// file or folder of its own.
TEST(FolderShow, NamesOfDevicesAndTrailingDotsAreFilesAndFolders) {
    FallbackStore store("Folder Names", "names", nullptr, 0);
    const std::u16string names =
        std::u16string(store.dir.path().begin(), store.dir.path().end()) + u"names";
    ASSERT_TRUE(makeFolder(names));
    ASSERT_TRUE(writeWide(u"\\\\?\\" + names + u"\\COM1.jpg", jpegOf(*solidImage(32, 24, kGreen))));
    ASSERT_TRUE(makeFolder(u"\\\\?\\" + names + u"\\Photos."));
    ASSERT_TRUE(writeWide(u"\\\\?\\" + names + u"\\Photos.\\x.bmp", bmpOf(kBlue)));
    ASSERT_TRUE(makeFolder(names + u"\\Photos"));
    ASSERT_TRUE(writeWide(names + u"\\Photos\\y.bmp", bmpOf(kYellow)));
    FolderRun run;
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(4)) << run.pictures.size();
    EXPECT_EQ(run.pictures, (std::vector<std::string>{"b.jpg", "chinese", "greek", "b.jpg"}));
    removeWide(u"\\\\?\\" + names);
}

// The short form of a listing is refused before Windows 7: the lister asks
// again for the standard form, and for every folder after that.
TEST(FolderLister, FallsBackToTheStandardListingWhereTheShortOneIsRefused) {
    TempDir dir;
    ASSERT_TRUE(harness::writeFile(dir.path() + "a.jpg", {1}));
    ASSERT_TRUE(harness::writeFile(dir.path() + "b.png", {1}));
    static int basicAsked = 0, standardAsked = 0;
    basicAsked = standardAsked = 0;
    auto olderSystem = [](LPCWSTR name, FINDEX_INFO_LEVELS level, LPVOID data,
                          FINDEX_SEARCH_OPS search, LPVOID filter, DWORD flags) -> HANDLE {
        if (level == FindExInfoBasic) {
            ++basicAsked;
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        ++standardAsked;
        return ::FindFirstFileExW(name, level, data, search, filter, flags);
    };
    Win32FolderLister lister(olderSystem);
    std::string folder = dir.path();
    folder.pop_back();
    const std::u16string root(folder.begin(), folder.end());
    for (int pass = 0; pass < 2; ++pass) {
        std::set<std::u16string> names;
        EXPECT_TRUE(lister.list(root, [&](const FolderEntry& e) {
            names.insert(e.name);
            return true;
        })) << pass;
        EXPECT_TRUE(names.count(u"a.jpg") == 1 && names.count(u"b.png") == 1) << pass;
    }
    EXPECT_EQ(basicAsked, 1);
    EXPECT_EQ(standardAsked, 2);
}

// Photos in formats other than JPEG: a TIFF taken on its side (orientation 6,
// which the system's TIFF codec leaves as stored) shows upright, turned once,
// and its EXIF date makes the "Date taken" caption.
std::vector<uint8_t> sideTiff(uint16_t orientation) {
    auto side =
        makeImage(40, 20, [](uint32_t x, uint32_t) { return x < 20 ? kTurnTop : kTurnBottom; });
    constexpr uint32_t kEntries = 12, kWidth = 40, kHeight = 20;
    constexpr uint32_t kExifAt = 8 + 2 + kEntries * 12 + 4; // after the directory
    constexpr uint32_t kDateAt = kExifAt + 2 + 12 + 4;      // after the EXIF directory
    constexpr uint32_t kBitsAt = kDateAt + 20;              // after the date
    constexpr uint32_t kPixelsAt = kBitsAt + 6;             // after bits per sample
    std::vector<uint8_t> out = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put16 = [&](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        put16(tag);
        put16(type);
        put32(count);
        put32(value);
    };
    put16(kEntries);
    entry(256, 3, 1, kWidth);
    entry(257, 3, 1, kHeight);
    entry(258, 3, 3, kBitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(273, 4, 1, kPixelsAt);
    entry(274, 3, 1, orientation); // Orientation
    entry(277, 3, 1, 3);
    entry(278, 3, 1, kHeight);
    entry(279, 4, 1, kWidth * kHeight * 3);
    entry(284, 3, 1, 1);
    entry(0x8769, 4, 1, kExifAt); // the EXIF directory
    put32(0);
    put16(1);
    entry(0x9003, 2, 20, kDateAt); // DateTimeOriginal
    put32(0);
    for (char c : std::string("2019:05:04 10:11:12"))
        out.push_back(static_cast<uint8_t>(c));
    out.push_back(0);
    put16(8);
    put16(8);
    put16(8);
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint32_t rgb = rgbAt(*side, x, y);
            out.push_back(static_cast<uint8_t>(rgb >> 16));
            out.push_back(static_cast<uint8_t>(rgb >> 8));
            out.push_back(static_cast<uint8_t>(rgb));
        }
    return out;
}

TEST(FolderShow, ATiffTakenOnItsSideShowsUprightWithItsDate) {
    const std::vector<uint8_t> tiff = sideTiff(6);
    // What the system gives: the frame as stored, and the orientation through
    // its metadata reader (Wine's reader of TIFF directories does not go into
    // the EXIF directory, so the date comes from the EXIF parser alone).
    Image stored;
    ASSERT_TRUE(decodeWithSystemCodecs(tiff.data(), tiff.size(), stored));
    EXPECT_EQ(stored.width(), 40u);
    EXPECT_EQ(stored.height(), 20u);
    PictureFacts system;
    ASSERT_TRUE(readSystemPictureFacts(tiff.data(), tiff.size(), system));
    EXPECT_EQ(system.orientation, 6);

    PackedShow store("Kestrel Folder Tests", "Folder Turned Tiff");
    const std::string folder = store.dir.path() + "turned";
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(harness::writeFile(folder + "\\side.tif", tiff));
    std::string escaped;
    for (char c : folder)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    ASSERT_TRUE(store.pack("{\"title\": \"" + store.title + "\", \"publisher\": \"" +
                           store.publisher + "\", \"userFolders\": {\"folders\": [\"" + escaped +
                           "\"]}, \"defaults\": {\"display\": {\"delay\": 0, \"order\": 1}, "
                           "\"captions\": {\"location\": 0}}, "
                           "\"effects\": [{\"type\": 0, \"name\": \"Cut\"}]}"));
    FolderRun run;
    run.caption = 3; // date taken
    ASSERT_TRUE(run.start(store));
    ASSERT_TRUE(run.pumpUntil(2));
    EXPECT_EQ(run.pictures[0], "turned");
    EXPECT_EQ(run.captions[0], u" 2019-05-04 ");
}

} // namespace
