// The driver library's exported entry points.
//
// The runtime loads the library, hands it its service table with
// dm_dll_set_globals and, when the table is accepted, registers dm_dllsup as
// the support routine of the engine the initialisation file names.
#include "vdb/vdbsupport.h"
#include "vdbdm/services.h"

namespace {

// The accepted table. The runtime owns it and keeps it alive while the
// library is loaded; it is never copied.
const DriverServiceTable* g_services = nullptr;

}  // namespace

const DriverServiceTable* vdbdm_services() { return g_services; }

extern "C" {

// Keeps the table when its header words are 276, 7 and 82 (replacing a table
// kept before) and answers 0; any other header is refused with 1 and the
// table kept before stays.
__attribute__((visibility("default"))) int dm_dll_set_globals(const DriverServiceTable* table) {
    if (!dbi_table_header_ok(table, DBI_DRIVER_TABLE_SIZE)) return 1;
    g_services = table;
    return 0;
}

// The engine's support routine: the built-in engine's own, unchanged.
__attribute__((visibility("default"))) int dm_dllsup(int op) { return vdb_support(op); }

}  // extern "C"
