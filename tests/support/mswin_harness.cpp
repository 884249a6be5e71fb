// The driver harness; see mswin_harness.h.
#include "support/mswin_harness.h"

#include "foundation/startup.h"
#include "mswin/mwcontext.h"
#include "pi/piglobals.h"
#include "sm_msg.h"
#include "support/winsys_harness.h"

void mswin_test_fresh(const winsys::WorldOptions& options) {
    winsys_test_reset(options);
    mswin_test_forget();
}

void mswin_test_forget() {
    // A run the test started ends: the driver's shut-down runs now.
    startup_run_end_functions();
    pi_set_driver_callback(nullptr);
    pi_set_driver_context(nullptr);
    mw_context() = DriverContext{};
    err_print_set_hook(nullptr);
}
