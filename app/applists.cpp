// The application's function lists, installed once after initialisation:
// a placeholder in each of the lists 15, 16, 17, 19, 29 and 30, the
// application's prototyped functions in list 20 and its key-change hook.
//
// The association of documents with programs is the desktop's
// (platform/assoc.h).
#include "app/appfuncs.h"
#include "app/program.h"

#include "foundation/funclist.h"
#include "sm_install.h"

namespace {

// Wraps a single function in a one-row record, since sm_install takes an array and the address of
// its row count. The four fields after the function stay zero, unlike in the prototyped table
// below.
void install_one(int kind, const char* name, sm_ifunc function) {
    InstalledFunction record{name, function, 0, 0, 0, 0};
    int count = 1;
    sm_install(kind, &record, &count);
}

}  // namespace

void rt_install_app_lists() {
    static bool done = false;
    if (done) return;
    // Set before the first install, so a later call returns at once and no list gets its entries
    // twice.
    done = true;
    install_one(IK_SCREEN_FUNCS, "sdummy", ifunc_of(app_placeholder));
    install_one(IK_GROUP_FUNCS, "gdummy", ifunc_of(app_placeholder));
    install_one(IK_FIELD_FUNCS, "fdummy", ifunc_of(app_placeholder));
    install_one(IK_TAB_CARD_FUNCS, "cddummy", ifunc_of(app_placeholder));
    install_one(IK_GRID_FUNCS, "grdummy", ifunc_of(app_placeholder));
    install_one(IK_CONTROL_FUNCS, "cdummy", ifunc_of(app_placeholder));

    // The letters in parentheses must match the C++ parameters, s for const char* and i for int,
    // because ifunc_of gives functions of different signatures one common type. The rows whose
    // function returns char* carry 0x0c in the fourth field, so a new text function should follow
    // them.
    static const InstalledFunction kProto[] = {
        {"char_to_int(s)", ifunc_of(char_to_int), 0, 8, 0, 0},
        {"cp_WinHelp(s)", ifunc_of(cp_WinHelp), 0, 8, 0, 0},
        {"findExecutable(s)", ifunc_of(findExecutable), 0, 0x0c, 0, 0},
        {"get_current_key()", ifunc_of(get_current_key), 0, 8, 0, 0},
        {"getCurrentDirectory()", ifunc_of(getCurrentDirectory), 0, 0x0c, 0, 0},
        {"getEnvVar(s)", ifunc_of(getEnvVar), 0, 0x0c, 0, 0},
        {"getEnvVar(s)", ifunc_of(getEnvVar), 0, 0x0c, 0, 0},
        {"getFolderList(s,s)", ifunc_of(getFolderList), 0, 8, 0, 0},
        {"getIniVar(s,s)", ifunc_of(getIniVar), 0, 0x0c, 0, 0},
        {"getODBCDataSourceNames(s,s)", ifunc_of(getODBCDataSourceNames), 0, 8, 0, 0},
        {"int_to_ascii(i)", ifunc_of(int_to_ascii), 0, 0x0c, 0, 0},
        {"listDirectory(s,s)", ifunc_of(listDirectory), 0, 8, 0, 0},
        {"mkdirs(s)", ifunc_of(mkdirs), 0, 8, 0, 0},
        {"rpt_CreateProcess(s,s,s)", ifunc_of(rpt_CreateProcess), 0, 8, 0, 0},
        {"rpt_Sleep(i)", ifunc_of(rpt_Sleep), 0, 8, 0, 0},
        {"setIniVar(s,s,s)", ifunc_of(setIniVar), 0, 8, 0, 0},
        {"vym_sleep(i)", ifunc_of(vym_sleep), 0, 0, 0, 0},
        {"xlate_memofield(s,s,s)", ifunc_of(xlate_memofield), 0, 8, 0, 0},
        {"pdummy(i)", ifunc_of(app_placeholder_i), 0, 8, 0, 0},
    };
    // Computed from the array, so a row added to or removed from the table needs no change here.
    int count = static_cast<int>(sizeof kProto / sizeof kProto[0]);
    sm_install(IK_PROTO_FUNCS, kProto, &count);

    // The hook has no name to be called by. It belongs with the get_current_key row above:
    // app_key_change stores the key that get_current_key returns, which stays 0 until the hook has
    // run.
    InstalledFunction hook{nullptr, ifunc_of(app_key_change), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_KEY_CHANGE, &hook, &one);
}
