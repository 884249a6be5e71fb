// Screen-manager messages (class 8) that the database interface returns from
// its cursor, bind and literal code.
#pragma once

// SM_NOFILE, a file that cannot be opened or made, is the library interface's.
#include "foundation/libscreen.h"

constexpr int SM_FNUM = 32776;      // a reference that names nothing
constexpr int SM_RENTRY = 32790;    // an entry is required
constexpr int SM_INVDATE = 32779;   // a date or time that is not valid
constexpr int SM_NONAME = 32878;    // a reference that cannot be read
constexpr int SM_MISMATCH = 32894;  // values that cannot be joined
constexpr int SM_QUOTE = 32896;     // an unterminated quoted text
constexpr int SM_BAD_YN = 32977;    // neither a yes nor a no character
