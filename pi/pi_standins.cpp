// Least behaviour of the presentation layer's operations that are not built
// yet: the caret, editing, widget geometry and the layout pass.
//
// Each function keeps the name and arguments its own module declares, and
// does nothing: queue functions queue nothing and answer 0, tests answer 0
// (no form, no window, no capture), lookups answer null, and the queries that
// need a presentation object answer what they answer without one (bounds -3,
// a list selection -2). The owning module replaces the body here when it is
// built.

#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/piflush.h"
#include "pi/piedit.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pilayout.h"
#include "pi/pimenu.h"
#include "pi/pimsg.h"
#include "pi/pioptlist.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"

// picaret
void pi_busy_cursor_release() {}
int pi_caret_keep_selection() { return 0; }
void pi_caret_set_keep_selection(int) {}
int pi_caret_refresh() { return 0; }
int pi_caret_request_visible(int) { return 0; }
int pi_caret_request_insert(int) { return 0; }
int pi_caret_note_change(int, void*) { return 0; }
int pi_busy_cursor_set(int) { return 0; }

// piedit
int pi_edit_cut(int) { return 0; }
int pi_edit_copy(int) { return 0; }
int pi_edit_paste(int, int) { return 0; }
int pi_edit_delete(int, int) { return 0; }
int pi_edit_select_all(int) { return 0; }
int pi_edit_clear(int) { return 0; }
int pi_edit_single_selection(int, void*) { return 0; }
int pi_edit_deselect(int) { return 0; }
int pi_edit_selection_key(int, ElementRecord*) { return 0; }
int pi_edit_wrap_key(int, ElementRecord*) { return 0; }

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

// piedit, owned by the editing module: no selection is known yet.
int pi_edit_has_selection(int, ScreenRecord*) { return 0; }

// Called by the sync pass.
// owned by the caret module: no caret pass yet.
int pi_caret_sync() { return 0; }
// owned by the layout module: windows keep their size and scroll bars, and
// layout areas their bounds.
void pi_form_set_window_size(PiForm*, int, int) {}
void pi_form_refit_scrollbars(PiForm*) {}
void pi_layout_area_bounds(PiForm*) {}
