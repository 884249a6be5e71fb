// Engine-wide state of the built-in SQL engine, defined in one place: the error
// codes every operation reports through, and the storage layer's state (see
// vdb/engine.h). The engine is single-threaded.
#include "vdb/engine.h"
#include "vdb/vdb_types.h"

int vdb_error = 0;
int vdb_warning = 0;
int vdb_error_subcode = 0;
char vdb_error_file[VDB_ERROR_FILE_SIZE] = "";

VdbEngineState vdb_engine;
VdbFaultHook vdb_fault_hook = nullptr;
