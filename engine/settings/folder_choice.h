#pragma once
// The user's choice of a folder on the Pictures page: the form it is kept in
// and whether the list may take it. Portable: no <windows.h>.
#include <cstddef>
#include <string>
#include <vector>

// The form a folder the user chose is kept in: as it is, or, when its name
// holds a '%' that would later be read as a variable ("%TEMP%x"), in the
// long-path form ("\\?\C:\%TEMP%x", "\\?\UNC\server\share\%x"), which names
// the folder literally and is never expanded. UTF-8 in and out.
std::string keptFolderForm(const std::string& chosen);

// The text two folders are compared by once case is folded: the long-path
// prefix taken off ("\\?\UNC\" gives "\\"), '/' read as '\', and the
// separators at the end dropped ("C:\Photos\" and "C:\Photos", "C:\" and
// "C:" compare equal). The caller expands variables first.
std::u16string folderComparisonText(std::u16string path);

// Why a chosen folder is not added to the list.
enum class FolderRefusal {
    None,          // it may be added
    NoPath,        // the chooser gave no file-system path
    Full,          // the list holds as many folders as it can
    TooLong,       // the kept form is longer than the list keeps
    AlreadyListed, // the list holds the same folder
};

// Whether a folder whose kept form is keptUtf8 and whose folded comparison
// text is key may join a list of count folders whose folded comparison texts
// are listedKeys.
FolderRefusal folderRefusal(const std::string& keptUtf8, const std::u16string& key, size_t count,
                            const std::vector<std::u16string>& listedKeys);

// The sentence a refusal is explained with; empty for None.
const char* folderRefusalText(FolderRefusal refusal);
