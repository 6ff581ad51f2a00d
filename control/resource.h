#pragma once
// Resource and command identifiers of tiller.exe. Plain definitions: the
// resource script includes this file too.

// Icons: the tray icon, and the one shown while this program has switched
// the screen saver off.
#define IDI_TILLER 1
#define IDI_TILLER_OFF 143

// The tray menu: one popup with three submenus of screen savers.
#define IDM_TRAY 132
#define ID_LAUNCH_DEFAULT 32771
#define ID_EXIT 32773
#define ID_DISABLE_30_MINUTES 32774
#define ID_DISABLE_1_HOUR 32775
#define ID_DISABLE_2_HOURS 32776
#define ID_DISABLE_4_HOURS 32777
#define ID_RANDOM_AT_STARTUP 32778
#define ID_CHANGE_NOW 32779
#define ID_ABOUT 32780
#define ID_DISABLE 32781
#define ID_ENABLE 32782
#define ID_DESKTOP_PROPERTIES 32784
#define ID_PREVIEW_NONE 32786
#define ID_CONFIGURE_NONE 32787
#define ID_SET_DEFAULT_NONE 32788

// The About sheet's pages and their controls.
#define IDD_ABOUT_GENERAL 101
#define IDD_ABOUT_SYSTEM_INFO 107
#define IDC_WARNING 1002
#define IDC_INFO_LIST 1003
#define IDC_HOME_PAGE 1010
#define IDC_COPY 1011
#define IDC_PRODUCT 1031
#define IDC_PRODUCT_ICON 1043
