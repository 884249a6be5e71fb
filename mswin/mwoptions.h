// The initialisation file's choice, its options and alias sections, the
// colour texts and the driver's two built-in key tables.
//
// The file is chosen once at start-up: a "-ini" switch (also "/ini" and longer
// words beginning so, such as "-inifile") names it, else the program's name
// with ".ini"; a bare name counts only when the profile reader finds it (in
// the current directory, then in SMBASE), an absolute one always, and without
// either the database interface's default file is taken.
#pragma once

#include "pi/pidriver.h"

// Chooses the file from the arguments (taking the switch and its file out of
// them) and stores it with the application name in the context.
void wc_ini_choose_file(int* argc, char** argv);
// 1 when the name is absolute or the profile reader finds it (".ini" added
// when it has no extension), else 0.
int wc_ini_file_exists(const char* name);
// Stores the application name (the name's last component without extension)
// and the file (with ".ini" added when it has no extension) in the context and
// tells the database interface the file.
void wc_ini_set_file(const char* name);

// Start options: set-up values, FrameTitle, 3D, KeepInMDI.
void wc_ini_frame_options();

// Op 10: the layer's driver options. 0.
int wc_ini_read_options(PiDriverOptions* options);
// Op 8: the colour texts of colours 0 to min(16, count) - 1, each a new block
// of the runtime allocator that the caller owns (sm_ffree); a slot is null
// when memory runs out. 0.
int wc_ini_palette_colors(int count, char** slots);

// Ops 4-7: alias enumeration of kind 0 (colours), 1 (fonts), 2 (DDE).
int wc_alias_open(int kind, PiAliasHandle* out);
int wc_alias_next(int kind, PiAliasRead* request);
int wc_alias_free_entry(PiAliasEntry* entry);
int wc_alias_close(PiAliasHandle* cursor);

// Ops 13 and 14: the default and the "wordwrap" key tables (the driver's own
// writable rows); the row counts 77 and 4.
int wc_default_key_table(PiKeyTableRequest* request);
int wc_wordwrap_key_table(PiKeyTableRequest* request);
