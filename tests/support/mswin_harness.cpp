// The driver harness; see mswin_harness.h.
#include "support/mswin_harness.h"

#include "foundation/startup.h"
#include "mswin/mwcontext.h"
#include "pi/piglobals.h"
#include "sm_msg.h"
#include "support/winsys_harness.h"
#include "zel/dbhook.h"

void mswin_test_fresh(const winsys::WorldOptions& options) {
    winsys_test_reset(options);
    mswin_test_forget();
}

void mswin_test_forget() {
    // A run the test started ends: the driver's shut-down runs now.
    startup_run_end_functions();
    pi_set_driver_callback(nullptr);
    pi_set_driver_context(nullptr);
    // The database interface keeps the driver's file name itself, not a copy.
    if (dbi_ini_name() == mw_context().ini_file.c_str()) dbi_set_ini_name(nullptr);
    mw_context() = DriverContext{};
    err_print_set_hook(nullptr);
}
