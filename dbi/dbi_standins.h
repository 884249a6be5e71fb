// Stand-ins for services the database interface calls whose owners are not in
// the tree yet.
//
// Each has the least behaviour the database interface needs now; its owner
// replaces it (and removes it from here) when it is built.
#pragma once

// The library step of dm_dbi_init_2 (dbi_ini_engines_load) lives in drivers.h.
#include "dbi/drivers.h"

// The transaction manager's start-up (dm_dbi6_init): until the transaction
// manager exists, only its database-interface part: the built-in database
// dialogs are installed (dbi_dialogs_install), the system menu's "Database"
// item is enabled, and, when no request hook is installed, the request hook
// below. 0.
int dm_dbi6_init();
// The transaction manager's request hook (tm_request_hook) until it exists:
// requests 9 (a connection was declared) and 10 (connections were closed) go
// to dbi_menu_update; every other request answers 0, as an empty hook does.
int dbi_tm_request_standin(int request, long a, long b, long c, void* pointer);
