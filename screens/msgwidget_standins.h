// The widget operations of the property interface that the message window
// and message boxes use to fit their library screens ("ixmessage",
// "ixmsgbox") to a message now live with their owners; this header names
// them for the files that still reach them through it.
#pragma once

#include "sm_display.h"  // FD_LINE, FD_COLM, FD_LENG, FD_ASIZE

// Field geometry (fld_fset_rec and sm_fset) lives in props/fldfset.h.
#include "props/fldfset.h"

// Removing widgets (fld_remove) and rebuilding a screen's derived tables
// (scr_fixup_structure) live in props/widgetops.h.
#include "props/widgetops.h"
