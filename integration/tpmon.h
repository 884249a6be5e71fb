// The transaction-processing monitor hooks: what the XA functions (sm_xa.h)
// send to a monitor integration and its middleware, and their fallbacks.
//
// The monitor hook is (operation, value, pointer): an answer of 1 means the
// monitor handled the call (the caller returns 0), another non-zero answer is
// a failure code the caller returns, 0 lets the caller go on. The middleware
// hook is os_hooks.middleware (foundation/oshooks.h). Nothing in this runtime
// sets either; a monitor integration would.
//
// The six application properties the fallbacks read and write are kept here
// as stored values of the application object.
//
// One thread.
#pragma once

using TpMonitorHook = int (*)(int operation, int value, void* data);

// The monitor hook slot; null means no monitor.
extern TpMonitorHook tp_monitor_hook;

// The service request of engine drivers (slot 43 of the driver service
// table): the monitor's operation 25, then the middleware's request 123.
extern "C" int tp_service_request(void* request);
// The XA timeout as sm_xa_set_timeout left it.
int tp_xa_timeout();
// Registers the application's monitor properties and installs the
// prototyped entries of the XA functions (once).
void tp_start();
