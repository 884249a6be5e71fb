// Starting an external program while the application waits: op 3072.
//
// The active window is disabled while the program runs and the driver's
// message pump keeps the application painted; the program's exit code is the
// answer.
#pragma once

// Op 3072: hide non-zero runs the program without showing its window. The
// program's exit code, or -1 when it could not be started.
int mw_spawn(int hide, const char* command);

// Runs the command line with the show state (SW_HIDE or SW_SHOWNORMAL); with
// wait, pumps messages until it ends and answers its exit code, else 0. -1
// when it could not be started.
int mw_spawn_run(const char* command, int show, int wait);
