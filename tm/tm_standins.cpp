// Stand-ins for what the transaction manager calls of modules that are not in
// the tree yet: the styles and modalities, the application's web-deployment
// property and the runtime's debugger hook.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the transaction manager needs now: styles change nothing, the
// application is not deployed on the web, and no debugger hook is set. The
// owning module replaces each (and removes it from here) when it is built.
#include "tm/tm.h"

TmDebuggerHook rt_debugger_hook = nullptr;

// ---- Styles ---------------------------------------------------------------------------------------
int tm_style_apply_screen(int) { return 0; }
int tm_style_apply_view(TmTableView*, int, int, int) { return 0; }
int tm_style_record_looks() { return 0; }
int tm_styles_load() { return 0; }
int tm_style_apply_current_menu() { return 0; }

// ---- Web deployment -------------------------------------------------------------------------------
int tm_app_in_web() { return 0; }
