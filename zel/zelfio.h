// Zel file input and output: the handle table of sm_fio_ (include/sm_fio.h),
// the copies between text files and array fields, the outside editor, and
// sm_shell, the runtime's way to run an operating-system command.
//
// One thread.
#pragma once

#include "sm_fio.h"

constexpr int FIO_HANDLES = 64;       // handles 0 to 63
constexpr int FIO_LINE_MAX = 255;     // longest line sm_fio_gets returns
constexpr int FIO_TAB_WIDTH = 8;      // tab stops when a file is read into an array

// Closes every open handle and clears the error word (shut-down; tests).
void fio_close_all();
