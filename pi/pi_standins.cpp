// Least behaviour of the presentation layer's operations that are not built
// yet: widget geometry and the layout pass.
//
// Each function keeps the name and arguments its own module declares, and
// does nothing: queue functions queue nothing and answer 0, tests answer 0
// (no form, no window, no capture), lookups answer null, and the queries that
// need a presentation object answer what they answer without one (bounds -3,
// a list selection -2). The owning module replaces the body here when it is
// built.

#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pilayout.h"
#include "pi/pimenu.h"
#include "pi/pimsg.h"
#include "pi/pioptlist.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/piwingeom.h"

// pigeom
extern "C" int sm_adjust_area() { return 0; }
extern "C" int sm_win_shrink() { return 0; }
int pi_form_apply_geometry(void*) { return 0; }
int pi_form_content_cells(void*) { return 0; }
int pi_object_bounds(const PiObjectRef*, int, int16_t*, int16_t*, int16_t*, int16_t*) { return -3; }
int pi_array_element_bounds(void*, int) { return -3; }
// Declared by pi/piarray.cpp until the widget geometry is built.
int pi_field_apply_geometry(FieldRecord*, int) { return 0; }

// pilayout
int pi_form_layout(void*) { return 0; }

// Called by the sync pass.
// owned by the layout module: windows keep their size and scroll bars, and
// layout areas their bounds.
void pi_form_set_window_size(PiForm*, int, int) {}
void pi_form_refit_scrollbars(PiForm*) {}
void pi_layout_area_bounds(PiForm*) {}
