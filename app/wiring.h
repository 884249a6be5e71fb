// The program's wiring: the steps that the libraries above the screen manager
// add to its start-up and shut-down (foundation/starthooks.h).
//
// The screen manager's start-up then starts chart support (its library closed
// at the process's exit), the chart properties, the mail objects and the
// transaction monitor's functions; its shut-down frees the mail objects while
// the screens are still open, shuts COM down once the screens are closed, and
// stops chart support before the presentation layer quits.
//
// rt_start_up installs the wiring; a program or test that starts the screen
// manager itself (sm_xinitcrt) installs it first to get the same start-up.
#pragma once

// Installs the wiring's steps, in place of any installed before.
void ost_wiring_install();
