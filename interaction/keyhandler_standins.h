// Stand-ins for services that the local key handlers call, whose owning
// modules are not part of the tree yet: help and item selection, the zoom of a
// field, scale values and selecting group items.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the key handlers need; nothing of its kind exists yet, so each
// answers "nothing done". The owning module replaces it (and removes it from
// here) when it is built.
#pragma once

struct ElementRecord;
struct FieldRecord;
struct KeyEvent;

// Help and item selection (help_key) live in interaction/help.h.
#include "interaction/help.h"
// The ZOOM key's field (zoom_field) lives in interaction/zoom.h.
#include "interaction/zoom.h"
// Keyboard window sizing (sm_winsize), rotating sibling windows (sm_wrotate)
// and windows opened from a window text (ctl_window_open) have their owners.
#include "interaction/winopen.h"
#include "sm_exec.h"
// The word-wrap key handling lives in interaction/wordwrap.h.
#include "interaction/wordwrap.h"
// The option-menu key handling (optmnu_key) lives in interaction/optmenu.h.
#include "interaction/optmenu.h"
// Scale values (scale_minimum, scale_value_put and the like) live in interaction/scale.h.
#include "interaction/scale.h"
// Toggling a group item (grp_toggle_select) lives in interaction/selgroup.h.
#include "interaction/selgroup.h"
// Page and line scrolling by key (scrl_key_scroll) lives in interaction/scrlpos.h.
#include "interaction/scrlpos.h"
