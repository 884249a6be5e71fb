// Stand-ins for services that the input loop, field validation, cursor
// movement and the exit chain call, whose owning modules are not part of the
// tree yet: the zoom, selection groups, tab decks, option menus, the
// mouse support's click state, window selection and the per-occurrence control
// string of a button.
//
// Each has the name and arguments its owner will give it and the least
// behaviour these callers need: nothing exists of its kind yet (no zoom level,
// no group membership, no tab card), so every one answers
// "nothing to do". The owning module replaces it (and
// removes it from here) when it is built.
#pragma once

#include <cstdint>

struct ScreenRecord;
struct ElementRecord;
struct FieldRecord;
struct GridRecord;
struct TabCardExt;

// ---- Zoom --------------------------------------------------------------------------------
// No zoom level exists: nothing is resumed, left or stepped back (0).
int zoom_resume();
int zoom_leave_if_moved();
int zoom_step_back();

// Selection groups (grp_number_of, grp_entry, grp_exit, grp_validate and the
// like) live in interaction/selgroup.h.
#include "interaction/selgroup.h"

// Grids live in interaction/grid.h.
#include "interaction/grid.h"

// ---- Tab decks -------------------------------------------------------------------------
// The card record of a tab-card widget (extension 22), null for others.
TabCardExt* tab_card_ext(const FieldRecord* widget);
// The card holding a widget (through its membership record 266), null for none.
TabCardExt* tab_widget_card(const FieldRecord* widget);
// The card widget's element of a card record, null when unknown.
ElementRecord* tab_card_element(TabCardExt* card);
// Shows a card: 0, or non-zero when a card event refuses.
int tab_card_show(TabCardExt* card);
// The hide events of the cards left on the way from one card to another: 0, or
// -2 when the screen changed.
int tab_card_hide_chain(TabCardExt* from, TabCardExt* to, int key);
// The card exit and entry events of the current screen's decks: 0, -1 when one
// refuses.
int tab_screen_card_exit_entry();
// The field numbers of the elements of a card's members, ascending, into
// numbers (at most capacity); their count.
int tab_card_member_fields(TabCardExt* card, int* numbers, int capacity);
// The order of the tab cards of two elements within their deck (negative: a
// first); no field lies on a tab card yet: 0.
int tab_card_compare(const ElementRecord* a, const ElementRecord* b);

// Scrolling arrays (scrl_goto_occurrence and the like) live in interaction/scrlpos.h.
#include "interaction/scrlpos.h"

// Closing an option menu's drop-down list (opt_menu_list_close) lives in interaction/optmenu.h.
#include "interaction/optmenu.h"

// The status line (msgl_refresh) lives in screens/msgline.h.
#include "screens/msgline.h"

// ---- Buttons ------------------------------------------------------------------------------
// The per-occurrence control string of a button occurrence (property
// PR_CONTROL_STRING), null when none is set.
const char* pr_occ_control_string(const ElementRecord* element, int occurrence);

// The control-string hook's calls live with the window texts.
#include "interaction/winopen.h"

// ---- Mouse support -------------------------------------------------------------------------
// The last click as the mouse support records it.
struct MouseClickState {
    ScreenRecord* window;      // the window clicked, null none
    ElementRecord* element;    // the element clicked, null none
    int row;                   // display row and column of the click
    int column;
    int click_flag;            // set when the click should act as a selection
};
MouseClickState& mouse_click_state();

// Window selection (scr_window_select) lives in screens/winselect.h.
#include "screens/winselect.h"
