// The interpreter's database hook, the debugger hook and the transaction
// manager's request function; see hook.h.
#include "dbi/hook.h"

#include "dm_dbi.h"
#include "foundation/install.h"
#include "foundation/msgtable.h"
#include "screens/screenrec.h"
#include "screens/scrwrite.h"
#include "sm_msgs.h"
#include "zel/dbhook.h"

namespace {

DbiRequestHook g_hook = nullptr;
DbiDebugHook g_debug_hook = nullptr;
DbiTmRequest g_tm_request = nullptr;
DbiPropReader g_prop_reader = nullptr;

// The screen manager's two-argument view of the hook.
int view_forwarder(int request, void* record) {
    return g_hook != nullptr ? g_hook(request, 0, record) : 0;
}

// Saving a screen: the hook hears request 11 with 1 before the records are
// written and again afterwards with the answer it gave, the screen current
// both times.
constexpr int kScreenSaving = 11;

int before_screen_save(ScreenRecord* screen, int) {
    if (g_hook == nullptr) return 0;
    ScrCurrentScope on(screen);
    return g_hook(kScreenSaving, 1, nullptr);
}

void after_screen_save(ScreenRecord* screen, int answer) {
    if (g_hook == nullptr) return;
    ScrCurrentScope on(screen);
    g_hook(kScreenSaving, answer, nullptr);
}

}  // namespace

int dbi_set_stub_hook(DbiRequestHook hook) {
    if (hook == nullptr) return 0;
    g_hook = hook;
    zel_dbi_hook = view_forwarder;
    ScrWriteHooks& save = scr_write_hooks();
    save.before = before_screen_save;
    save.after = after_screen_save;
    return 0;
}

DbiRequestHook dbi_stub_hook() { return g_hook; }

void dbi_stub_hook_clear() {
    g_hook = nullptr;
    if (zel_dbi_hook == view_forwarder) zel_dbi_hook = nullptr;
    ScrWriteHooks& save = scr_write_hooks();
    if (save.before == before_screen_save) save.before = nullptr;
    if (save.after == after_screen_save) save.after = nullptr;
}

void dbi_tm_request_set(DbiTmRequest function) { g_tm_request = function; }

int dbi_tm_request_call(int request, void* text) {
    return g_tm_request != nullptr ? g_tm_request(request, text) : -1;
}

void dbi_prop_reader_set(DbiPropReader reader) { g_prop_reader = reader; }
DbiPropReader dbi_prop_reader() { return g_prop_reader; }

void dbi_debug_hook_set(DbiDebugHook hook) { g_debug_hook = hook; }
DbiDebugHook dbi_debug_hook() { return g_debug_hook; }

namespace {

// The debugger the application installed (sm_install kind IK_DEBUGGER), or null.
const InstalledFunction* installed_debugger() {
    const InstalledFunction* installed = inst_hook_get(IK_DEBUGGER);
    return installed != nullptr && installed->function != nullptr ? installed : nullptr;
}

// Tells the database interface's debug hook and the installed debugger.
void debug_tell(int what, const char* text) {
    if (g_debug_hook != nullptr) g_debug_hook(DBI_DEBUG_OPERATION, what, text);
    if (const InstalledFunction* installed = installed_debugger())
        ufn_as<void (*)(int, int, const void*, int)>(installed->function)(DBI_DEBUG_OPERATION, what, text, 0);
}

}  // namespace

void dbi_debug_before(const char* text) {
    if (g_debug_hook == nullptr && installed_debugger() == nullptr) return;
    debug_tell(DBI_DEBUG_BEFORE, text != nullptr ? text : "");
}

void dbi_debug_result(int result, const char* text) {
    if (g_debug_hook == nullptr && installed_debugger() == nullptr) return;
    if (result != 0) {
        int what = result == DM_NO_MORE_ROWS ? DBI_DEBUG_NO_MORE_ROWS : DBI_DEBUG_ERROR;
        debug_tell(what, result > 0 ? sm_msg_get(result) : "");
    }
    debug_tell(DBI_DEBUG_AFTER, text != nullptr ? text : "");
}
