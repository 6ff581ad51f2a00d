#pragma once
// Opening a web link: from the running show (the F9 key) through the tray
// program, or directly (the settings dialog, Windows 95/98/ME). Only links
// that isOpenableUrl accepts are ever opened.
#include <windows.h>

#include <string>

// On the NT family hands url to the tray program on the desktop "default" (a
// screen saver's own desktop cannot open a browser the user would see);
// elsewhere opens it directly. Nothing happens without a receiver.
void openUrlFromShow(const std::string& url, int showCommand);

// The E key: shows folder (a full path) in the file manager, handed to the
// tray program as a link is on the NT family, opened directly elsewhere.
void openFolderFromShow(const std::string& folder);

// Opens url with the shell's "open" verb, or else with the command line of
// the .htm handler; 1 on success, 0 on failure.
int openUrlDirect(const std::string& url, int showCommand);

// The browser command line for url from an .htm handler's command line: cut
// before the placeholder ("%1" in quotes, else bare), then a blank and the
// link in quotes (a link with blanks stays one argument).
std::string browserCommandLine(const std::string& handlerCommand, const std::string& url);
