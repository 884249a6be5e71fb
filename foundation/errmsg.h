// Error and status output of the runtime, in its simplest form: texts go to the
// standard error stream. The message display replaces the bodies with its
// windows and message lines; callers keep calling these.
#pragma once

#include "sm_msg.h"

// Message numbers are the class shifted left by 12 plus the number.
constexpr int SM_MALLOC = 32769;  // out of memory

// The class and the number within the class of a message number.
constexpr int msg_class(int msgno) { return msgno >> 12; }
constexpr int msg_number(int msgno) { return msgno & 0xfff; }
