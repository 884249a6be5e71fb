// Stand-ins for services that the local key handlers call, whose owning
// modules are not part of the tree yet: help and item selection, the zoom of a
// field, the option-menu key
// handling, scale values and selecting group items.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the key handlers need; nothing of its kind exists yet, so each
// answers "nothing done". The owning module replaces it (and removes it from
// here) when it is built.
#pragma once

struct ElementRecord;
struct FieldRecord;
struct KeyEvent;

// Help and item selection for HELP, FHLP, CSHLP, ITSEL, 4102 and 4103: true
// when a value was put into the calling field. No help screens yet: false.
bool help_key(int key);
// Zooms occurrence k of field n: 1 when a zoom level opened or switched, 0
// when the field cannot be zoomed, negative on error. No zoom yet: 0.
int zoom_field(int field_number, int occurrence);
// Keyboard window sizing (sm_winsize), rotating sibling windows (sm_wrotate)
// and windows opened from a window text (ctl_window_open) have their owners.
#include "interaction/winopen.h"
#include "sm_exec.h"
// The word-wrap key handling lives in interaction/wordwrap.h.
#include "interaction/wordwrap.h"
// The option-menu key handling: 0 not handled. No option menus yet: 0.
int optmnu_key(KeyEvent* event);
// Scale values: minimum, maximum, step of one track cell, the element's value
// and storing one. No scale parameters yet: 0, 0, 1, 0; storing does nothing.
int scale_minimum(const FieldRecord* field);
int scale_maximum(const FieldRecord* field);
int scale_step(const FieldRecord* field);
int scale_value(const ElementRecord* element);
void scale_value_put(ElementRecord* element, int value);
// Toggling a group item (grp_toggle_select) lives in interaction/selgroup.h.
#include "interaction/selgroup.h"
// Page and line scrolling by key (scrl_key_scroll) lives in interaction/scrlpos.h.
#include "interaction/scrlpos.h"
