// Engine-wide error state of the built-in SQL engine (Part 10.103), defined in
// one place. The engine is single-threaded; every operation sets vdb_error.
#include "vdb/vdb_types.h"

int vdb_error = 0;
int vdb_warning = 0;
int vdb_error_subcode = 0;
