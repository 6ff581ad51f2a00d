#pragma once
// Where a folder show's picture library lives and how it is read and written.
// One file per user and per screen saver: "Picture library.klib" in
// <local application data>\<publisher>\<title>, the names of the settings'
// location (characters a file name cannot hold become '_'). It is written
// whole to a new file beside it, which then replaces it in one rename, so a
// show that ends (or a machine that stops) part-way through leaves the last
// library as it was.
#include "engine/settings/settings_persistence.h"
#include "engine/show/picture_library.h"

#include <string>

inline constexpr const char16_t* kPictureLibraryFile = u"Picture library.klib";

// The library's path for the screen saver at location; empty when the
// location is unusable or the folder of local application data is unknown.
std::u16string pictureLibraryPath(const RegistryLocation& location);

// The folder part of a file name made from text: characters no file name
// holds become '_', and trailing dots and blanks are cut.
std::u16string fileNamePart(std::u16string text);

// Reads the library at path into library; on any result but Loaded the
// library is empty. A missing file reads as Foreign.
LibraryLoad readPictureLibrary(const std::u16string& path, PictureLibrary& library);

// Writes library to path (its folders made when missing) through a new file
// and one rename; false when it could not be written (the old file stays).
bool writePictureLibrary(const std::u16string& path, const PictureLibrary& library);
