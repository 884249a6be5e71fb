// Stand-ins for services whose owning modules are not part of the tree yet.
//
// Each function here has the name and arguments its owner will give it and the
// least behaviour that the callers in this tree need; the owning module replaces
// it (and removes it from here) when it is built.
#pragma once

#include "sm_install.h"

// inp_timer_list_update, which sm_install calls, now lives with the input timers.
#include "interaction/inputtimer.h"

// The window count (sm_wcount) lives with window selection.
#include "sm_exec.h"

// fld_tmp_buffer lives in screens/bits.h; included here for the files that still
// reach it through this header.
#include "screens/bits.h"
