// Stand-ins for the services that the menu functions call and whose owning
// modules are not part of the tree yet: the input loop's state flags and a screen's
// add-in pop-up menu name.
//
// Each has the name and arguments its owner will give it and the least
// behaviour the menu functions need; the owning module replaces it (and
// removes it from here) when it is built.
#pragma once

struct ScreenRecord;
struct ElementRecord;

// Input loop: the input-state flag word. Bit INP_POPUP_PENDING marks a pop-up
// menu request that the input loop has not served yet.
constexpr int INP_POPUP_PENDING = 0x4000;
// Bit INP_CLICK_AT_CELL: a click on an empty clear-on-input field that is not
// current puts the cursor at the clicked cell, not at the field's start.
constexpr int INP_CLICK_AT_CELL = 0x10000;
int& inp_state_flags();

// The last mouse event, which is also where a pop-up menu request applies,
// lives in interaction/mouse.h.
#include "interaction/mouse.h"

