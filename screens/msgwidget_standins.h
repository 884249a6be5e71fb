// Stand-ins for the widget operations of the property interface that the
// message window and message boxes use to fit their library screens
// ("ixmessage", "ixmsgbox") to a message. Each has the name and arguments its
// owner will give it and the least behaviour these callers need; the owner
// replaces it (and removes it from here) when it is built.
//
// They work on a screen just opened with the internal-screen switch on, before
// any entry processing: nothing yet holds element pointers except the screen's
// own tables. One thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_display.h"  // FD_LINE, FD_COLM, FD_LENG, FD_ASIZE

struct ExtRecord;
struct FieldRecord;
struct ScreenRecord;

// Field geometry (fld_fset_rec and sm_fset) lives in props/fldfset.h.
#include "props/fldfset.h"

// Takes a widget out of use: until widgets can be unlinked from their screen
// it is made hidden and inactive, so it is neither drawn nor reached, and
// shrunk to one cell at the screen's first line and column.
void fld_remove(FieldRecord* widget);

// Brings the screen's derived tables up to date after widgets changed: the
// field-name index is rebuilt.
void scr_fixup_structure(ScreenRecord* screen);
