// The report writer's GUI hook slot (see rwgui.h).
#include "report/rwgui.h"

namespace {
RwGuiHook g_hook = nullptr;
}

RwGuiHook rw_gui_hook_set(RwGuiHook hook) {
    RwGuiHook old = g_hook;
    g_hook = hook;
    return old;
}

RwGuiHook rw_gui_hook() { return g_hook; }

int rw_gui_call(int op, int arg, void* data) { return g_hook != nullptr ? g_hook(op, arg, data) : 0; }
