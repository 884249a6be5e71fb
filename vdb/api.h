// The engine's C interface (declared for its callers in include/vdb_api.h)
// and the engine-wide state behind it: the list of every statement record of
// every database, and the system-database handle.
#pragma once

#include "vdb/stmt.h"
#include "vdb_api.h"

// The handle a connection to "@SYSTEM" holds: no database, only CREATE
// DATABASE and DROP DATABASE run on it.
VdbDatabase* vdb_system_database();

// The number of statement records alive (all databases).
int vdb_statement_count();
