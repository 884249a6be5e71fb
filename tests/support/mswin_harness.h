// The Windows driver under test, over a fresh window world.
//
// mswin_test_fresh starts a fresh world (winsys_test_reset), forgets every
// installed driver and the driver's state, so the next sm_pi_mw_setup
// installs the driver anew; mswin_test_forget ends the run a test started
// (the end functions run, the driver's shut-down among them) and leaves the process as a test
// without the driver expects it (no driver entry, no output hook).
#pragma once

#include "winsys/testing.h"

void mswin_test_fresh(const winsys::WorldOptions& options = {});
void mswin_test_forget();
