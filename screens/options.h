// The behaviour-option table: 92 integers, numbers 0 to 91, initialised with
// their defaults and changed through sm_option (declared in sm_option.h).
//
// Modules that consume an option read it with opt_get. The character-mode menus
// set a few options for the time of a menu and restore them afterwards; they use
// opt_set_direct, which changes the table without telling the presentation layer.
#pragma once

#include "sm_option.h"

// Number of behaviour options.
constexpr int OPT_COUNT = 92;

// The value of an option; -1 for a number out of range.
int opt_get(int option);

// Stores a value without any notification; returns the previous value, or -1
// (and no change) for a number out of range.
int opt_set_direct(int option, int value);

// The default of an option; -1 for a number out of range.
int opt_default(int option);

// The table itself (OPT_COUNT ints), which driver libraries receive as the
// runtime's settings block and may copy whole. Valid for the process.
int* opt_table();
