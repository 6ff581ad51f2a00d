#pragma once
// Resource identifiers of kestrel.scr.

// String 1 is the screen saver's description: the system and the control
// program read it from the file to list the screen saver by name.
#define IDS_DESCRIPTION 1
#define IDI_KESTREL 100

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif

// The settings dialog: the frame with the banner area (108) or without it
// (123), and its pages. The page templates' numbers double as the pages'
// child IDs inside the frame.
#define IDD_SETTINGS_BANNER 108
#define IDD_SETTINGS 123
#define IDD_PAGE_ABOUT 111
#define IDD_PAGE_TRANSITIONS 113
#define IDD_PAGE_READ_ME 115
#define IDD_PAGE_WALLPAPER 135
#define IDD_PAGE_OPTIONS 136
#define IDD_PAGE_PICTURES 137

#define IDC_SETTINGS_TABS 1001
#define IDC_BANNER_AREA 1093
#define IDC_OPTIONS_GRID_AREA 1096

// The Transitions page.
#define IDC_TRANSITION_PRIORITY 1003
#define IDC_TRANSITION_EFFECTS 1009
#define IDC_SELECT_ALL 1075
#define IDC_SELECT_NONE 1076

// The About page.
#define IDC_ABOUT_CERTIFICATE 1001
#define IDC_ABOUT_WEB_SITE 1002
#define IDC_ABOUT_TITLE 1055
#define IDC_ABOUT_NOTICE 1056
#define IDC_ABOUT_LEGAL 1057
#define IDC_ABOUT_PUBLISHER 1080
#define IDC_ABOUT_ENGINE 1091

// The Wallpaper page.
#define IDC_WALLPAPER_POSITION 1000
#define IDC_WALLPAPER_GRID_AREA 1092
#define IDC_WALLPAPER_APPLY 1095

// The Read Me page.
#define IDC_READ_ME_TEXT 1094

// Pictures page (folder stores)
#define IDC_PICTURES_LIST_AREA 1100
#define IDC_PICTURES_ADD 1101
#define IDC_PICTURES_REMOVE 1102
#define IDC_PICTURES_SUBFOLDERS 1103
#define IDC_PICTURES_CAPTIONS 1104
#define IDC_PICTURES_LIST 1105
#define IDC_PICTURES_FALLBACK 1106
#define IDC_PICTURES_UNHIDE 1107

// The options grid's column-resize cursor (over the splitter).
#define IDC_COLUMN_RESIZE 100

// The font list's marks (16 x 15 each, magenta transparent): a printer
// (unused) and the TrueType mark.
#define IDB_FONT_MARKS 4502
