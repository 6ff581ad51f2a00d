#pragma once
// The hand-off by which a running engine asks this program to open a web
// link: the engine writes the link to the user's profile and posts a message
// to our hidden window, found by its exact title. Portable: no <windows.h>.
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

// Whether a handed-off link may be given to the shell. Any process of the
// user can write the profile entry and post the message, so only web
// addresses are opened: "http://" or "https://" (any case) followed by a
// host, with no control characters and no double quote, which could end the
// quoted argument of the browser's command line. Anything else (a program,
// a document, a share, another protocol) is dropped.
bool isOpenableUrl(const std::string& url);
