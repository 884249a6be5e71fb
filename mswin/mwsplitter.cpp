// Splitter windows: the presentation side of the splitter hook and the
// driver's splitter operations.
#include "mswin/mwsplitter.h"

#include <utility>

#include "pi/pidriver.h"
#include "screens/splitter.h"

namespace {

SplitterHook g_next = nullptr;
bool g_installed = false;

}  // namespace

int pi_splitter_hook(int code, int argument, void* object) {
    switch (code) {
        case SPL_PI_BUILD:
        case SPL_PI_POSITION:
        case SPL_PI_RELAYOUT:
        case SPL_PI_STORE:
        case SPL_PI_APPLY:
        case SPL_PI_REBUILD:
        case SPL_PI_DESTROY:
            // No splitter windows are made yet: nothing is shown, nothing to store.
            return code == SPL_PI_STORE || code == SPL_PI_APPLY ? -1 : 0;
        default: return g_next != nullptr ? g_next(code, argument, object) : 0;
    }
}

void mw_splitter_install() {
    if (g_installed) return;
    g_installed = true;
    splitter_screen_install();
    g_next = splitter_hook_set(pi_splitter_hook);
}

void mw_splitter_uninstall() {
    if (!g_installed) return;
    g_installed = false;
    if (splitter_hook() == pi_splitter_hook) splitter_hook_set(g_next);
    g_next = nullptr;
    splitter_screen_uninstall();
}

bool mw_splitter_class_register() { return true; }
void mw_splitter_class_unregister() {}

int mw_splitter_new(PiSplitter*) { return -1; }
int mw_splitter_create(PiSplitter*) { return -1; }
int mw_splitter_detach(int, PiSplitter*) { return 0; }
int mw_splitter_delete(PiSplitter*) { return 0; }
int mw_splitter_rect_position(void*) { return 0; }
int mw_splitter_relayout(PiForm*) { return -1; }
int mw_splitter_store_sizes(PiSplitter*) { return -1; }
int mw_splitter_apply_sizes(PiSplitter*) { return -1; }

int mw_splitter_op(int op, int arg, void* data) {
    auto* pi = static_cast<PiSplitter*>(data);
    switch (op) {
        case PI_OP_SPLITTER_CREATE: return mw_splitter_create(pi);
        case PI_OP_SPLITTER_DESTROY: return mw_splitter_detach(arg, pi);
        case PI_OP_SPLITTER_NEW: return mw_splitter_new(pi);
        case PI_OP_SPLITTER_DELETE: return mw_splitter_delete(pi);
        case PI_OP_SPLITTER_PLACE: return mw_splitter_rect_position(data);
        case PI_OP_SPLITTER_REFRESH: return mw_splitter_relayout(static_cast<PiForm*>(data));
        case PI_OP_SPLITTER_STORE: return mw_splitter_store_sizes(pi);
        case PI_OP_SPLITTER_APPLY: return mw_splitter_apply_sizes(pi);
        default: return 0;
    }
}

HWND mw_splitter_pane_window(MwFormRecord*) { return nullptr; }
int mw_splitter_pane_close(MwFormRecord*) { return 0; }
void mw_splitter_activate(HWND) {}
