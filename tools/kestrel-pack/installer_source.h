#pragma once
// The Windows Installer package of one screen saver, written as a WiX source
// for wixl (msitools) plus the few table edits that wixl cannot express.
//
// Every outside value (title, publisher, file names, source paths) reaches
// wixl as a "-D name=value" definition on its argument vector and appears in
// the source only as "$(var.name)": wixl expands "$(...)" inside attribute
// values, so text written there directly could pull in other variables. The
// source itself holds only our own identifiers.
#include "tools/kestrel-pack/project_path.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class PackageArch { X64, X86 };

struct PackageFile {
    std::string source;      // path of the file on this machine
    std::string installPath; // relative to the System folder, '\' separated
};

struct PackageInput {
    PackageArch arch = PackageArch::X64;
    std::string title;     // the store's title (ASCII)
    std::string publisher; // the store's publisher (ASCII)
    std::string version = "1.0.0";
    std::string baseName;                // installed file names: <baseName>.scr, .ibx, .mbx
    std::string engineSource;            // kestrel.scr to install as <baseName>.scr
    std::string storeSource;             // the content store
    std::string audioSource;             // the audio store; empty when there is none
    std::vector<PackageFile> mediaFiles; // video and animation files the items refer to
    std::string tillerSource;            // tiller.exe; empty leaves it out
    // "Software\<publisher>\<title>" under HKEY_CURRENT_USER, or empty when the
    // engine keeps no settings for this store.
    std::string settingsKey;
    // kestrel-setup.dll, the custom action that removes those settings with
    // REMOVESETTINGS=1; needed when settingsKey is not empty.
    std::string setupSource;
};

struct WixSource {
    std::string xml;
    std::vector<std::pair<std::string, std::string>> defines; // name, value for -D
    std::vector<std::string> tableEdits;                      // SQL for msibuild -q
    // Whole tables for msibuild -i, as archive files (.idt): file name and
    // text. Rows that hold outside text go this way, since SQL text cannot
    // hold a quote.
    std::vector<std::pair<std::string, std::string>> tables;
};

WixSource makeWixSource(const PackageInput& input);

// Why a video or animation reference cannot go into the package of the show
// whose installed files are named baseName, or empty when it can. The package
// installs below the System folder, so it takes only files that the engine
// plays and that nothing else there loads:
// - a path that stays in the engine's folder and names a file (see
//   isSafeRelativePath) in printable ASCII;
// - a video or animation file by its extension (kMediaExtensions);
// - directly in the engine's folder, or in a sub-folder named after the show
//   (baseName\...), never in another folder that Windows may use.
// Files already there are not replaced either: the package's launch
// conditions refuse to install over them (makeWixSource).
std::string mediaReferenceProblem(std::string_view reference, std::string_view baseName);

// The extensions of the video and animation files a package installs.
inline constexpr const char* kMediaExtensions[] = {
    "avi", "wmv", "asf", "wm",  "mpg", "mpeg", "mpe",  "m1v", "m2v", "mp4",
    "m4v", "mov", "qt",  "3gp", "3g2", "mkv",  "webm", "flv", "swf"};

// True when text can go into a package: printable ASCII only. wixl cannot
// carry other characters into the package's code page.
bool packageText(std::string_view text);

// A product version Windows Installer accepts: MAJOR.MINOR.BUILD with major and
// minor at most 255 and build at most 65535.
bool validProductVersion(std::string_view version);

// A name-based (SHA-1) UUID in upper case with braces, stable for one name.
std::string nameBasedGuid(std::string_view name);

// Text for a formatted column of the package: the characters that formatting
// would interpret ([, ], {, }) are written as [\c].
std::string msiFormatLiteral(std::string_view text);

// One argument of a Windows command line, quoted as the C runtime parses it.
std::string windowsArgument(std::string_view text);

// Text for an XML attribute value or element content.
std::string xmlEscape(std::string_view text);
