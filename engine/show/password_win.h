#pragma once
// The screen-saver password of Windows 95/98/ME: the verifier exported by
// PASSWORD.CPL, the change dialog of MPR.DLL, and the "screen saver running"
// state that disables the task-switch keys there. On the NT family the system
// asks for the password itself and these services do nothing.
//
// The state is one per process and lives on the user-interface thread.
#include <windows.h>

#include <functional>

// Whether the services act: on Windows 95/98/ME, or once a verifier was
// installed by installPasswordVerifier.
bool passwordServicesActive();

// Loads the system's verifier when the desktop settings ask for a password
// on resume ("ScreenSaveUsePassword"), and tells the system a saver runs.
void loadPasswordVerifier();
// Unloads the verifier; when one was known, the saver no longer runs.
void releasePasswordVerifier();

// Asks for the password (see the rules in the .cpp): true when it was
// accepted or none is needed; false when rejected, when the dialog is already
// open, when it was accepted before, or within 200 ms after the last dialog.
bool verifyPassword(HWND window);

// Tells the system the screen saver runs (Windows 95/98/ME only).
void setSaverRunning(bool running);
// The system's password change dialog for screen savers.
void changePassword(HWND parent);

// The system will ask for a password when the show ends: on Windows
// 95/98/ME a verifier is in place; on the NT family the desktop settings lock
// the session on resume ("ScreenSaverIsSecure"). The keys of a password then
// end the show whatever the Keys option says.
bool passwordDueOnResume();

// The password was accepted (or none is needed): input stops closing.
bool passwordVerified();
// The verifier's dialog is open: input is ignored.
bool passwordDialogActive();

// A verifier in place of the system's: returns true when the password was
// accepted. Installing one makes the services active as on Windows 95/98/ME
// and clears the verified state and the time of the last dialog, so that a
// test program can walk the password path; an empty function restores the
// system's behaviour.
using PasswordVerifier = std::function<bool(HWND)>;
void installPasswordVerifier(PasswordVerifier verifier);
