#include "engine/records/folder_source.h"
#include "engine/settings/folder_choice.h"
#include "engine/settings/folder_settings.h"
#include <cstring>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A chosen folder whose name holds a '%' is kept so that it is never read as
// a variable, and stays readable.
TEST(FolderChoice, AFolderNamedLikeAVariableStaysLiteral) {
    // Only TEMP is known; had the kept form been expanded, %TEMP% would become C:\Temp and the
    // comparison below would fail.
    auto lookup = [](const std::string& name, std::string& value) {
        if (name != "TEMP")
            return false;
        value = "C:\\Temp";
        return true;
    };
    const struct {
        const char* chosen;
        const char* kept;
    } cases[] = {
        {"C:\\Photos", "C:\\Photos"},
        {"C:\\%TEMP%x", "\\\\?\\C:\\%TEMP%x"},
        {"\\\\nas\\share\\%TEMP%", "\\\\?\\UNC\\nas\\share\\%TEMP%"},
        {"D:\\100% mine", "\\\\?\\D:\\100% mine"},
        {"\\\\?\\C:\\%TEMP%", "\\\\?\\C:\\%TEMP%"},
    };
    for (const auto& c : cases) {
        const std::string kept = keptFolderForm(c.chosen);
        EXPECT_EQ(kept, c.kept);
        // Expanded, it names the folder chosen.
        const std::string expanded = expandEnvironment(kept, lookup);
        // Each byte is widened to one UTF-16 unit, which holds for these ASCII paths.
        EXPECT_EQ(folderComparisonText(std::u16string(expanded.begin(), expanded.end())),
                  folderComparisonText(std::u16string(c.chosen, c.chosen + strlen(c.chosen))))
            << c.chosen;
    }
}

TEST(FolderChoice, FoldersCompareWithoutTheirFormOrEndSeparator) {
    const struct {
        const char16_t* path;
        const char16_t* text;
    } cases[] = {
        {u"C:\\Photos\\", u"C:\\Photos"},      {u"C:\\Photos", u"C:\\Photos"},
        {u"C:/Photos/", u"C:\\Photos"},        {u"C:\\", u"C:"},
        {u"\\\\?\\C:\\Photos", u"C:\\Photos"}, {u"\\\\?\\UNC\\nas\\pics\\", u"\\\\nas\\pics"},
        {u"\\\\nas\\pics", u"\\\\nas\\pics"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(folderComparisonText(c.path), c.text);
}

TEST(FolderChoice, EachRefusalHasItsReasonAndSentence) {
    const std::vector<std::u16string> listed = {u"C:\\PHOTOS", u"D:\\TRIPS"};
    // 3 + 1020 = 1023 bytes is accepted; the case with one byte more is refused as too long.
    const std::string longPath = "C:\\" + std::string(1020, 'x'); // 1,023 bytes
    const struct {
        std::string kept;
        std::u16string key;
        size_t count;
        FolderRefusal refusal;
    } cases[] = {
        {"E:\\New", u"E:\\NEW", 2, FolderRefusal::None},
        {"c:\\photos\\", u"C:\\PHOTOS", 2, FolderRefusal::AlreadyListed},
        {"E:\\New", u"E:\\NEW", 64, FolderRefusal::Full},
        {"E:\\New", u"E:\\NEW", 63, FolderRefusal::None},
        {longPath, u"C:\\X", 2, FolderRefusal::None},
        {longPath + "y", u"C:\\XY", 2, FolderRefusal::TooLong},
        {"", u"", 2, FolderRefusal::NoPath},
    };
    for (const auto& c : cases) {
        // Only 12 characters of the path are printed, so failures with the long paths stay
        // readable.
        EXPECT_EQ(folderRefusal(c.kept, c.key, c.count, listed), c.refusal) << c.kept.substr(0, 12);
        // Each refusal but None has a non-empty sentence.
        EXPECT_EQ(std::string(folderRefusalText(c.refusal)).empty(),
                  c.refusal == FolderRefusal::None);
    }
}

// OK writes only the values the user changed, so that a value left as it was
// keeps following the store's defaults.
TEST(FolderChoice, OnlyTheValuesTheUserChangedAreWritten) {
    RegistryLocation where;
    where.publisher = "Me";
    where.title = "Photos";
    where.usable = true;
    FolderSource users;
    users.folders = {"D:\\Trips"};
    const struct {
        unsigned parts;
        bool folders, caption;
    } cases[] = {
        {0, false, false},
        {kFolderListPart, true, false},
        {kFolderCaptionPart, false, true},
        {kAllFolderParts, true, true},
    };
    // The parts mask picks what is written: with 0 neither value exists, so getBinary fails and
    // getInt returns its -1 default.
    for (const auto& c : cases) {
        MemoryProfile profile;
        EXPECT_TRUE(saveFolderSettings(where, profile, users, 2, c.parts));
        std::vector<uint8_t> stored;
        EXPECT_EQ(profile.getBinary("Options", "Folders", stored), c.folders) << c.parts;
        EXPECT_EQ(profile.getInt("Options", "FolderCaptions", -1), c.caption ? 2 : -1) << c.parts;
    }
}

} // namespace
