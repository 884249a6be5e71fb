// The Windows presentation driver: its entry and its life.
//
// The presentation layer reaches the driver through one function,
// wc_driver_entry, installed by sm_pi_mw_setup (include/sm_pi.h) before the
// layer starts. The entry is a plain router: each operation code goes to the
// function that carries it out, or answers a fixed value; a code without a
// row answers 0 and does nothing, which the layer reads as "nothing done".
//
// Hook operations (49152 and up) that the driver sends go through the entry
// the layer keeps (pi_driver_callback), so whatever is installed there sees
// them; the driver's own entry answers 49168 (the start-up picture).
#pragma once

#include "mswin/mwcontext.h"
#include "sm_mswin.h"

// The driver entry (PiDriverCallback).
int wc_driver_entry(int op, int arg, void* data);

// Derives the application name (the name's last path component without its
// extension) and the initialisation file (the name, with ".ini" added when it
// has no extension) and hands the file to the database interface.
void mw_ini_paths_set(const char* name);

// The output hook of sm_err_print: appends the text (and "\n" when line_end is
// set) to the output buffer, which the next pump shows.
int wc_output_text(const char* text, int line_end);

// Fills the help-hook record the layer passes (op 3086): no name, the
// dynamic-text help hook, zero flag bytes. Answers 1.
int wc_help_hook_init(void* record);

// Op 1: sets the quit flag; the message loop ends the program.
void mw_driver_quit();

// Op 3095: 3, the Windows driver.
int mw_driver_kind_get();

// Op 18: arg 1 sets the frame's title to the text data points at (kept in the
// context, shown in the frame's caption); arg 0 stores the title into the
// const char* data points at. Answers 1.
int wc_frame_title_set(int arg, void* data);

