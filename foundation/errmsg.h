// Error and status output. The exported functions are in sm_msg.h; the display
// core that shows messages is in foundation/msgdisplay.h.
#pragma once

#include "sm_msg.h"

// Message numbers are the class shifted left by 12 plus the number.
constexpr int SM_MALLOC = 32769;  // out of memory

// The class and the number within the class of a message number.
constexpr int msg_class(int msgno) { return msgno >> 12; }
constexpr int msg_number(int msgno) { return msgno & 0xfff; }
