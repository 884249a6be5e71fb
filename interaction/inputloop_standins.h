// Stand-ins for services that the input loop, field validation, cursor
// movement and the exit chain call, whose owning modules are not part of the
// tree yet: selection groups, option menus and window selection.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need: nothing exists of its kind yet (no group
// membership), so every one answers
// "nothing to do". The owning module replaces it (and
// removes it from here) when it is built.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;
struct GridRecord;
struct TabCardExt;

// The zoom (zoom_resume, zoom_leave_if_moved, zoom_step_back) lives in interaction/zoom.h.
#include "interaction/zoom.h"

// Selection groups (grp_number_of, grp_entry, grp_exit, grp_validate and the
// like) live in interaction/selgroup.h.
#include "interaction/selgroup.h"

// Grids live in interaction/grid.h.
#include "interaction/grid.h"

// Tab decks (tab_card_ext, tab_widget_card and the card events) live in
// screens/tabdeck.h.
#include "screens/tabdeck.h"

// Scrolling arrays (scrl_goto_occurrence and the like) live in interaction/scrlpos.h.
#include "interaction/scrlpos.h"

// Closing an option menu's drop-down list (opt_menu_list_close) lives in interaction/optmenu.h.
#include "interaction/optmenu.h"

// The status line (msgl_refresh) lives in screens/msgline.h.
#include "screens/msgline.h"

// ---- Buttons ------------------------------------------------------------------------------
// The per-occurrence control string of a button occurrence (pr_occ_control_string)
// lives in props/occprops.h.
#include "props/occprops.h"

// The control-string hook's calls live with the window texts.
#include "interaction/winopen.h"

// The mouse support's click state (mouse_click_state) lives in interaction/mouse.h.
#include "interaction/mouse.h"

// Window selection (scr_window_select) lives in screens/winselect.h.
#include "screens/winselect.h"
