#pragma once
// Whether a file that a project names stays inside the project's folder.
// Authors build from folders they did not always make themselves: a manifest
// name that climbs out with "..", an absolute name, or a symbolic link in the
// folder could otherwise pack a file of the author's own (a key, a document)
// into a store that is then published.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

// True when file, with every symbolic link resolved, lies in folder (also with
// its links resolved) or below it. resolved (may be null) receives where file
// leads. A file that does not exist is judged by the links of the part of its
// path that does, and its name otherwise.
bool staysInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& file,
                       std::filesystem::path* resolved = nullptr);

// True when path itself (not what it leads to) is a link: a symbolic link, or
// in the Windows build any reparse point that stands for another name (a
// symbolic link, a junction), told by the file's attributes and reparse tag,
// since the C++ library there reports none of them.
bool isLinkEntry(const std::filesystem::path& path);

// The absolute path with every link resolved; the part of it that does not
// exist is taken by its name (as std::filesystem::weakly_canonical).
std::filesystem::path resolvedPath(const std::filesystem::path& path, std::error_code& ec);

// A file name from a title: characters that Windows file names cannot hold
// become '_', and trailing dots and blanks (which Windows drops) and leading
// blanks go; "screensaver" when nothing is left.
std::string packageFileName(std::string_view title);

// True when the files named after title (TITLE.ibx, .scr, .mbx, .msi) would
// name a device instead of a file: CON, PRN, AUX, NUL, COM1-9, LPT1-9,
// CONIN$ or CONOUT$ in any case, with or without an extension (the rule of
// isSafeRelativePath).
bool titleNamesDevice(std::string_view title);
