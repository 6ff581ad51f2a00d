#pragma once
// The screen-saver password of Windows 95/98/ME: the verifier exported by
// PASSWORD.CPL, the change dialog of MPR.DLL, and the "screen saver running"
// state that disables the task-switch keys there. On the NT family the system
// asks for the password itself and these functions do nothing.
#include <windows.h>

// Loads the verifier when the system asks for a password on resume.
void loadPasswordVerifier();
void releasePasswordVerifier();
// True when the password check allows the show to close.
bool verifyPassword(HWND parent);
// Tells the system the screen saver runs (Windows 95/98/ME only).
void setSaverRunning(bool running);
void changePassword(HWND parent);
