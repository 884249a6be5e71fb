// Stand-ins for services of modules that are not part of the tree yet, called
// by the key sources and the input timers.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need; the owning module replaces it (and removes it
// from here) when it is built.
#pragma once

// The display's services these callers use: dsp_output_cursor and
// fld_element_clear (dispflush.h), scr_viewport_follow_cursor (viewport.h),
// sm_rescreen (sm_display.h).
#include "interaction/dispflush.h"
#include "screens/viewport.h"
#include "sm_display.h"

// Local print of the display (the LP key) lives in interaction/lclprint.h.
#include "interaction/lclprint.h"
