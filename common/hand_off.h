#pragma once
// The hand-off by which a running engine asks the tray program to open a web
// link: the engine writes the link to the user's profile and posts a message
// to the tray program's hidden window, found by its exact title. Both
// programs build this file in; it is their whole interface. Portable: no
// <windows.h>.
#include <string>

// The receiving window's title; engines compare it exactly.
constexpr const char* kHandOffWindowTitle = "Halcyon Rerori Rudar Azorire";
// WM_USER + 200, posted with wParam 0 and lParam 0.
constexpr unsigned kOpenUrlMessage = 0x0400 + 200;
// Where the link travels: the profile section and key.
constexpr const char* kHandOffSection = "DataTransfer";
constexpr const char* kHandOffKey = "OpenURL";
// The receiver's buffer, terminator included: longer links arrive cut.
constexpr unsigned kHandOffBufferSize = 1000;
// Where the link travels when the profile cannot carry it (a standard user
// on current Windows may not write win.ini): one string value under
// HKEY_CURRENT_USER. Installers map the profile section to the same key, so
// that both ways meet in one value.
constexpr const char* kHandOffRegistryKey = "Software\\Halcyon Software\\DataTransfer";

// Whether a link may be given to the shell or a browser. Links come from
// content stores and, through the hand-off, from any process of the user, so
// only web and mail addresses are opened: "http://" or "https://" (any case)
// followed by a host, or "mailto:" followed by an address; with no control
// characters, blanks or double quotes, which could end the quoted argument
// of a browser's command line. A mail address may carry a query only of the
// fields "subject", "body", "cc" and "bcc" (any case, names also compared
// after %XX decoding): others, such as "attach", make some mail programs
// do more than fill in a message. Anything else (a program, a document, a
// share, another protocol) is dropped.
bool isOpenableUrl(const std::string& url);

// A folder to show in the file manager travels the same way, as this prefix
// and its full path: the E key during a show opens the folder of the picture
// on screen.
constexpr const char* kFolderHandOffPrefix = "folder:";

// The folder a hand-off names: "folder:" then a full path of a drive ("C:\\")
// or a share ("\\\\server\\share"), with no control characters or double
// quotes. False for anything else (a web link included); the receiver still
// checks that the folder exists before it opens it.
bool folderFromHandOff(const std::string& text, std::string& folder);
