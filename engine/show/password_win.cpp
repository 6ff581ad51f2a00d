#include "engine/show/password_win.h"

// Placeholders until input and dismissal are built: on the NT family, which is
// every system we run on today, the system checks the password itself.
void loadPasswordVerifier() {}
void releasePasswordVerifier() {}
bool verifyPassword(HWND) { return true; }
void setSaverRunning(bool) {}
void changePassword(HWND) {}
