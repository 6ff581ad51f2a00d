#pragma once
// The texts of folder pictures' captions, cut and named as the caption shows
// them. Portable: no <windows.h>.
#include <cstddef>
#include <string>

// The text cut to at most max UTF-16 units, never between the two halves of
// a surrogate pair (the pair is dropped whole when only its first half would
// fit).
std::u16string cutCaption(std::u16string text, size_t max);

// The name of the folder that holds the picture at path ('\\' between
// components; "\\?\" and "\\?\UNC\" forms too): its last component, or for a
// picture directly in a drive's root the drive ("C:"), in a share's root the
// share's name.
std::u16string pictureFolderName(const std::u16string& path);
