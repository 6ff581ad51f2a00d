#pragma once
// Whether a file that a project names stays inside the project's folder.
// Authors build from folders they did not always make themselves: a manifest
// name that climbs out with "..", an absolute name, or a symbolic link in the
// folder could otherwise pack a file of the author's own (a key, a document)
// into a store that is then published.
#include <filesystem>

// True when file, with every symbolic link resolved, lies in folder (also with
// its links resolved) or below it. resolved (may be null) receives where file
// leads. A file that does not exist is judged by the links of the part of its
// path that does, and its name otherwise.
bool staysInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& file,
                       std::filesystem::path* resolved = nullptr);
