// The screen manager's display-option word.
//
// One global word of bits that change how screens are shown in windows. The
// screen manager keeps it and never reads it itself; the presentation layer
// and the window driver read it, and whatever manages the screens being
// edited (an editor installed in front of the layer's control hook) sets it.
// It starts clear. One thread.
#pragma once

#include <cstdint>

// The size of the screens being edited is inherited: before a window that the
// user resized gives such a screen its new size, the user is asked whether to
// remove the inheritance; "No" keeps the size the screen had.
constexpr uint32_t SCR_DISPLAY_SIZE_INHERITED = 0x8000;

extern uint32_t scr_display_options;
