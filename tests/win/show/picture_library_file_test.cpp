// The picture library's file on a real file system: its folders made, a
// write that replaces the old file in one rename, and what a missing or
// damaged file reads as; and where the library of a screen saver lives.
#include "engine/show/picture_library_win.h"
#include "framework/wide_text.h"
#include "tests/win/harness/win_harness.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <shlobj.h>

#include <string>
#include <vector>

using namespace harness;

namespace {

// Builds a library of one folder (index 0) holding each name as a picture of size {10, 20}; the
// checks are EXPECTs, so a failed step is reported but the library is still returned.
PictureLibrary libraryOf(std::u16string folder, std::vector<std::u16string> names) {
    PictureLibrary lib;
    LibraryMerge merge(lib);
    EXPECT_TRUE(merge.folder(0, folder));
    for (const std::u16string& name : names)
        EXPECT_TRUE(merge.picture(name, {10, 20}));
    EXPECT_TRUE(merge.finish(true, lib));
    return lib;
}

// Full paths in index order, used to compare a library with the one read back.
std::vector<std::u16string> paths(const PictureLibrary& lib) {
    std::vector<std::u16string> out;
    for (size_t i = 0; i < lib.count(); ++i)
        out.push_back(lib.path(i));
    return out;
}

// INVALID_FILE_ATTRIBUTES is what GetFileAttributesW returns for a path that does not exist.
bool exists(const std::u16string& path) {
    return ::GetFileAttributesW(wideChars(path)) != INVALID_FILE_ATTRIBUTES;
}

} // namespace

TEST(PictureLibraryFile, IsWrittenIntoFoldersItMakesAndReadsBack) {
    TempDir dir;
    // Two folder levels below the temporary directory that do not exist yet; the write has to
    // create them.
    const std::u16string path =
        wideFromWindows1252(dir.path()) + u"Halcyon\\Show\\" + kPictureLibraryFile;
    PictureLibrary lib =
        libraryOf(u"C:\\Pictures\\\u0391\u03b8\u03ae\u03bd\u03b1", {u"\u5bcc\u58eb.jpg", u"b.png"});
    // Facts learned for picture 1; its orientation of 6 is checked after the read.
    lib.learned(1, {640, 480, 6, 20250704});
    ASSERT_TRUE(writePictureLibrary(path, lib));
    // A finished write leaves no ".new" file behind.
    EXPECT_FALSE(exists(path + u".new"));
    PictureLibrary back;
    ASSERT_EQ(readPictureLibrary(path, back), LibraryLoad::Loaded);
    EXPECT_EQ(paths(back), paths(lib));
    EXPECT_EQ(back.facts(1).orientation, 6);
}

TEST(PictureLibraryFile, AWriteReplacesTheOldFileWhateverLiesBesideIt) {
    TempDir dir;
    const std::u16string path = wideFromWindows1252(dir.path()) + kPictureLibraryFile;
    ASSERT_TRUE(writePictureLibrary(path, libraryOf(u"C:\\A", {u"a.jpg"})));
    // A new file left by a write that never finished.
    ASSERT_TRUE(writeFile(dir.path() + "Picture library.klib.new", {1, 2, 3}));
    ASSERT_TRUE(writePictureLibrary(path, libraryOf(u"C:\\B", {u"b1.jpg", u"b2.jpg"})));
    PictureLibrary back;
    ASSERT_EQ(readPictureLibrary(path, back), LibraryLoad::Loaded);
    // The second write replaces the first library completely: only the two pictures under C:\B
    // remain.
    EXPECT_EQ(paths(back), (std::vector<std::u16string>{u"C:\\B\\b1.jpg", u"C:\\B\\b2.jpg"}));
    EXPECT_FALSE(exists(path + u".new"));
}

TEST(PictureLibraryFile, AMissingOrDamagedFileReadsAsNoLibrary) {
    TempDir dir;
    const std::u16string path = wideFromWindows1252(dir.path()) + kPictureLibraryFile;
    PictureLibrary lib = libraryOf(u"C:\\A", {u"a.jpg"});
    // No file has been written yet; the read reports Foreign and empties a library that held one
    // picture.
    EXPECT_EQ(readPictureLibrary(path, lib), LibraryLoad::Foreign);
    EXPECT_EQ(lib.count(), 0u);
    ASSERT_TRUE(writePictureLibrary(path, libraryOf(u"C:\\A", {u"a.jpg"})));
    std::vector<uint8_t> bytes = readFile(dir.path() + "Picture library.klib");
    ASSERT_FALSE(bytes.empty());
    // Flipping one bit in a byte in the middle of the file makes it read as Damaged, and the
    // library is emptied again.
    bytes[bytes.size() / 2] ^= 0x40;
    ASSERT_TRUE(writeFile(dir.path() + "Picture library.klib", bytes));
    lib = libraryOf(u"C:\\A", {u"a.jpg"});
    EXPECT_EQ(readPictureLibrary(path, lib), LibraryLoad::Damaged);
    EXPECT_EQ(lib.count(), 0u);
}

TEST(PictureLibraryFile, LivesUnderLocalApplicationDataByPublisherAndTitle) {
    wchar_t local[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(
        ::SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, local)));
    // The colon and the question mark become underscores in the folder names; with usable set to
    // false the path is empty.
    RegistryLocation location{"Halcyon: Software", "Birds?", true};
    EXPECT_EQ(pictureLibraryPath(location),
              std::u16string(reinterpret_cast<const char16_t*>(local)) +
                  u"\\Halcyon_ Software\\Birds_\\Picture library.klib");
    location.usable = false;
    EXPECT_EQ(pictureLibraryPath(location), u"");
    // Names no file can take.
    const struct {
        // Each character a file name cannot hold becomes '_', trailing dots and spaces are
        // dropped, and a name of dots alone becomes empty.
        std::u16string text, part;
    } cases[] = {
        {u"Plain", u"Plain"},
        {u"a<b>c:d\"e/f|g?h*i", u"a_b_c_d_e_f_g_h_i"},
        {u"Trailing. . ", u"Trailing"},
        {u"...", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNamePart(c.text), c.part);
}
