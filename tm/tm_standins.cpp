// Stand-ins for what the transaction manager calls of modules that are not in
// the tree yet: the styles and modalities, the before images and change
// lists, the common model, the TM property cache and vocabulary, validation
// lookups, the application's web-deployment property and the runtime's
// debugger hook.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the transaction manager needs now: styles change nothing, no
// occurrence has a before image or change (nothing to save, nothing
// deleted), the common model passes every event on, nothing is cached,
// properties read through the vocabulary are absent, no validation lookup
// runs, the application is not deployed on the web, arrays are accepted into
// a join but no group is made, and no debugger hook is set. The owning module
// replaces each (and removes it from here) when it is built.
#include "tm/tm.h"

TmDebuggerHook rt_debugger_hook = nullptr;

// ---- Styles ---------------------------------------------------------------------------------------
int tm_style_apply_screen(int) { return 0; }
int tm_style_apply_view(TmTableView*, int, int, int) { return 0; }
int tm_style_record_looks() { return 0; }

// ---- Before images and change lists ----------------------------------------------------------------
int sm_bi_initialize() { return 0; }
int sm_bi_reinitialize() { return 0; }
int sm_bi_copy() { return 0; }
int sm_bi_compare() { return 0; }
int tm_bi_changed_first() { return 0; }
int tm_bi_changed_next() { return 0; }
int tm_bi_deleted_count() { return 0; }
int tm_bi_view_mode_step() { return 0; }
int tm_bi_copy_step() { return 0; }
int tm_bi_parent_change_flags() { return 0; }
void tm_bi_clear_change_list(TmTableView*) {}

// ---- The common model --------------------------------------------------------------------------------
extern "C" int dm_common_model(int) { return TM_PROCEED; }

// ---- TM properties --------------------------------------------------------------------------------------
void tm_prop_cache_drop(TmTableView*) {}
int tm_fetch_directions(ScreenTableView*) { return 0; }

// ---- Validation lookups, web deployment ---------------------------------------------------------------
bool tm_validation_lookup_running() { return false; }
int tm_app_in_web() { return 0; }
