/*
 * Turns a folder picked on the Pictures page into three things: the text the list keeps, the text
 * duplicates are matched by, and the reason, if any, it may not join the list. folderRefusal
 * measures keptFolderForm's output against the length limit and matches the folded
 * folderComparisonText output as its key.
 */
#include "engine/settings/folder_choice.h"

#include "engine/records/folder_source.h"

#include <algorithm>

std::string keptFolderForm(const std::string& chosen) {
    // Without a '%' there is nothing to expand, and a text already in long-path form is never
    // expanded.
    if (chosen.find('%') == std::string::npos || chosen.compare(0, 4, "\\\\?\\") == 0)
        return chosen;
    if (chosen.compare(0, 2, "\\\\") == 0)
        return "\\\\?\\UNC\\" + chosen.substr(2);
    return "\\\\?\\" + chosen;
}

std::u16string folderComparisonText(std::u16string path) {
    // Example: "\\?\UNC\host\x\" gives "\\host\x", and "\\?\C:\" gives "C:".
    if (path.compare(0, 8, u"\\\\?\\UNC\\") == 0)
        path = u"\\\\" + path.substr(8);
    else if (path.compare(0, 4, u"\\\\?\\") == 0)
        path.erase(0, 4);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    while (!path.empty() && path.back() == u'\\')
        path.pop_back();
    return path;
}

FolderRefusal folderRefusal(const std::string& keptUtf8, const std::u16string& key, size_t count,
                            const std::vector<std::u16string>& listedKeys) {
    if (keptUtf8.empty() || key.empty())
        return FolderRefusal::NoPath;
    // This is checked before Full, so a folder already present is reported as listed even when the
    // list is full.
    if (std::find(listedKeys.begin(), listedKeys.end(), key) != listedKeys.end())
        return FolderRefusal::AlreadyListed;
    if (count >= kFolderSourceMaxFolders)
        return FolderRefusal::Full;
    if (keptUtf8.size() > kFolderSourceMaxPath)
        return FolderRefusal::TooLong;
    return FolderRefusal::None;
}

const char* folderRefusalText(FolderRefusal refusal) {
    static_assert(kFolderSourceMaxFolders == 64 && kFolderSourceMaxPath == 1023,
                  "the sentences give the list's limits");
    switch (refusal) {
    case FolderRefusal::None:
        return "";
    case FolderRefusal::NoPath:
        return "This is not a folder on a disk or a network share. Choose a folder that is.";
    case FolderRefusal::Full:
        return "The list holds 64 folders, as many as it can. Remove one before adding another.";
    case FolderRefusal::TooLong:
        return "This folder's path is longer than the list can keep (1,023 bytes). Choose a "
               "folder with a shorter path.";
    case FolderRefusal::AlreadyListed:
        return "The list holds this folder already.";
    }
    // Reached only for a value outside the enumerators.
    return "";
}
