// Stand-ins for what the transaction manager calls of modules that are not in
// the tree yet: the runtime's debugger hook.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the transaction manager needs now: no debugger hook is set. The
// owning module replaces each (and removes it from here) when it is built.
#include "tm/tm.h"

TmDebuggerHook rt_debugger_hook = nullptr;
