// Stand-ins for what the transaction manager calls of modules that are not in
// the tree yet: the styles and modalities, the common model, the fetch
// directions read through the property interface, validation lookups, the
// application's web-deployment property and the runtime's debugger hook.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the transaction manager needs now: styles change nothing, the
// common model passes every event on, fetch directions are absent, no
// validation lookup runs, the application is not deployed on the web, and no
// debugger hook is set. The owning module replaces each (and removes it from
// here) when it is built.
#include "tm/tm.h"
#include "tm/tmsql.h"

TmDebuggerHook rt_debugger_hook = nullptr;

// ---- Styles ---------------------------------------------------------------------------------------
int tm_style_apply_screen(int) { return 0; }
int tm_style_apply_view(TmTableView*, int, int, int) { return 0; }
int tm_style_record_looks() { return 0; }

// ---- The common model --------------------------------------------------------------------------------
extern "C" int dm_common_model(int) { return TM_PROCEED; }

// ---- TM properties --------------------------------------------------------------------------------------
int tm_fetch_directions(ScreenTableView*) { return 0; }

// ---- Validation lookups, web deployment ---------------------------------------------------------------
bool tm_validation_lookup_running() { return false; }
int tm_app_in_web() { return 0; }

// ---- Validation and duplicate-key records ------------------------------------------------------------
int dm_gen_validate_info() { return 0; }
int dm_gen_check_pkey() { return 0; }
