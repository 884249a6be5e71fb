// The driver's start-up and shut-down, and its initialisation file.
//
// Op 0 (mw_driver_init) registers the driver's window classes, makes the
// frame window with its MDI client, places the frame as the initialisation
// file says and registers mw_driver_shutdown with the runtime's exit
// (startup_at_end), so shut-down runs once per run: at the program's exit or
// when rt_main returns. Every profile read and write of the driver goes to the
// context's initialisation file through mw_profile_string and
// mw_profile_write, over the profile reader of platform/ (a bare name is
// looked for in the current directory, then in SMBASE).
#pragma once

#include "winsys/win32.h"

// The driver's main section of the initialisation file.
inline constexpr const char* MW_OPTIONS_SECTION = "Ostrivans Options";

// Op 0; data a PiSetupArgs. 0, or -1 when a window class or the frame cannot
// be made.
int mw_driver_init(void* data);
// Shut-down; runs once per start (the end function of the run).
void mw_driver_shutdown();

// Op 49168: stores the IntroPixmap text into the const char* data points at
// (a scratch text, valid until the next profile read). 0.
int mw_intro_picture(void* data);

// The value of a key of the driver's initialisation file, or the default.
// The text lives in the runtime's scratch buffer when it has at most 254
// characters, else in a buffer the next long read replaces; callers copy what
// they keep. Values of any length come back whole.
const char* mw_profile_string(const char* section, const char* key, const char* default_value);
// Writes a key of the driver's initialisation file; 1 on success.
int mw_profile_write(const char* section, const char* key, const char* value);

// Reads the placement of the frame from the initialisation file into *out,
// starting from the frame's own; the show command given is the default.
// False when the frame's placement cannot be read.
bool mw_window_placement_read(HWND frame, WINDOWPLACEMENT* out, int show_command);
// Writes the frame's state back to the keys the file already has, when
// SaveStateOnExit asked for it.
void mw_window_state_save();
