#pragma once
// Resource identifiers of kestrel.scr.

// String 1 is the screen saver's description: the system and the control
// program read it from the file to list the screen saver by name.
#define IDS_DESCRIPTION 1
#define IDI_KESTREL 100
