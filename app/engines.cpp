// The start-up engine table of the runtime program, and the engines'
// transaction models, which producing the table installs as prototyped
// functions under the names the transaction manager derives from the engines'
// short names ("dm_" + short name + "1").
#include "app/program.h"

#include "dbi/models.h"
#include "dbi/odbc.h"
#include "foundation/install.h"
#include "sm_install.h"
#include "vdb/vdbsupport.h"

namespace {

const InstalledFunction kModels[] = {
    {"dm_odb1(i)", ufn_from(dm_odb1), 0, IF_PROTOTYPED, 0, 0},
    {"dm_vdb1(i)", ufn_from(dm_vdb1), 0, IF_PROTOTYPED, 0, 0},
};

}  // namespace

// ODBC first: the first engine registered is the current one after start-up
// unless the initialisation file's "default" key names another.
const RtEngineRow* ost_engine_table() {
    static const RtEngineRow kEngines[] = {
        {ODB_ENGINE_NAME, odb_support, 0, nullptr},
        {VDB_ENGINE_NAME, vdb_support, 0, nullptr},
        {nullptr, nullptr, 0, nullptr},
    };
    // Taken out first, so that asking for the table again installs them once.
    int count = static_cast<int>(sizeof kModels / sizeof kModels[0]);
    inst_list_remove(IK_PROTO_FUNCS, kModels, count);
    sm_install(IK_PROTO_FUNCS, kModels, &count);
    return kEngines;
}
