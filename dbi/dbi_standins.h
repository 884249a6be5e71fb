// Stand-ins for services the database interface calls whose owners are not in
// the tree yet.
//
// Each has the least behaviour the database interface needs now; its owner
// replaces it (and removes it from here) when it is built.
#pragma once

// The library step of dm_dbi_init_2 (dbi_ini_engines_load) lives in drivers.h.
#include "dbi/drivers.h"

// Form interaction's local print (exec_local_print): until the print command
// exists the text goes to the error output.
void dbi_local_print(const char* text);
