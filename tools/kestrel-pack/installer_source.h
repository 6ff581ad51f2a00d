#pragma once
// The Windows Installer package of one screen saver, written as a WiX source
// for wixl (msitools) plus the few table edits that wixl cannot express.
//
// Every outside value (title, publisher, file names, source paths) reaches
// wixl as a "-D name=value" definition on its argument vector and appears in
// the source only as "$(var.name)": wixl expands "$(...)" inside attribute
// values, so text written there directly could pull in other variables. The
// source itself holds only our own identifiers.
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
};

struct WixSource {
    std::string xml;
    std::vector<std::pair<std::string, std::string>> defines; // name, value for -D
    std::vector<std::string> tableEdits;                      // SQL for msibuild -q
};

WixSource makeWixSource(const PackageInput& input);

// A file name from a title: characters that Windows file names cannot hold
// become '_', and trailing dots and blanks (which Windows drops) go.
std::string packageFileName(std::string_view title);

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
