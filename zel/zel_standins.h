// Stand-ins for services that the Zel modules call, whose owners are not in
// the tree yet.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owner replaces it (and removes it from
// here) when it is built.
#pragma once

// The executor, its reports and the call interface, which earlier stand-ins
// here stood for; included for the files that still reach them this way.
#include "zel/zelcall.h"
#include "zel/zelexec.h"


// The application hook: (operation, integer, pointer), operations 1 receive
// arguments, 2 return arguments or a service's return, 22 raise an exception,
// 23 log (with a null text: answers 1 when it takes log output); an answer of
// 1 means handled. Nothing installs it yet; empty means no call.
using AppHook = int (*)(int operation, int value, void* data);
extern AppHook app_hook;

// The report writer's event hook (rw_event_hook) and its codes.
#include "sm_rw.h"
constexpr int RW_EVENT_RUN = RW_EV_RUN;
