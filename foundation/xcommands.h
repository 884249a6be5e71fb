// The executive's built-in commands.
//
// Ten prototyped functions of list 20 (installed by sm_xinitcrt), called from
// control strings ("^ix_exit") and Zel like any prototyped function:
//
//   ix_gotop        reopens the bottom form of the form stack
//   ix_system       the system-command window ("ixsyswi")
//   ix_goform       asks for a screen and opens it ("ixgfrmwi")
//   ix_exit         exit from the current form or window
//   ix_keys         pushes keys back as input ("ix_keys 'abc' XMIT")
//   wselect(i)      sm_wselect
//   ix_mnutogl      menu-mode toggle ("ix_mnutogl M", "O", anything else toggles)
//   ix_winsize()    sm_winsize
//   sm_sleep(s)     waits a number of milliseconds
//   ix_appclose()   closes the application after a confirmation
//
// The names without parentheses receive the whole call text. ix_exit and
// ix_appclose are also called by the main loop for the keys CLWIN, EXIT and
// CLAPP.
#pragma once

// Installs the list (once).
void xcmd_install();

int ix_gotop(const char* text);
int ix_system(const char* text);
int ix_goform(const char* text);
// 0, or the pending key when it closed the application.
int ix_exit(const char* text);
int ix_keys(const char* text);
int ix_mnutogl(const char* text);
int ix_appclose(const char* text);

// Most keys ix_keys pushes.
constexpr int XCMD_KEYS_MAX = 20;
// The confirmation of closing the application.
constexpr int XCMD_MSG_APPCLOSE = 33218;
