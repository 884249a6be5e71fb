// The start-up engine table of the runtime program.
#include "app/program.h"

#include "dbi/odbc.h"
#include "sm_install.h"
#include "vdb/vdbsupport.h"

const RtEngineRow* ost_engine_table() {
    static const RtEngineRow kEngines[] = {
        {VDB_ENGINE_NAME, vdb_support, 0, nullptr},
        {ODB_ENGINE_NAME, odb_support, 0, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };
    return kEngines;
}
