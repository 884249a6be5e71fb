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

// Applies a field attribute: FD_LINE and FD_COLM move the widget (its elements
// keep their spacing), FD_LENG gives every element a blank-padded text of the
// new length (1..255), FD_ASIZE changes the number of elements (1..255), new
// ones spaced like the first two (one line apart for a single element) and
// blank; the field numbers of the screen are renumbered in order. Returns 0,
// or -1 for a bad value, a widget without a screen, or exhausted memory (the
// widget is then unchanged).
int fld_fset_rec(FieldRecord* widget, int code, int value);
