// The one timer of the screen manager's waits (ops 257 and 258).
//
// The screen manager waits in tenths of a second; window timers are limited,
// so a long wait runs in chunks of at most 60000 ms on one thread timer.
#pragma once

#include "winsys/win32.h"

// The timer record the context points at: the running timer's id, 0 when
// none.
struct MwTimerRecord {
    UINT_PTR id = 0;
};

// Op 257: tenths of a second; 0 stops the timer. 0, -2 for a negative time,
// -7 when a timer runs already or the window system refuses one.
int wc_timer_set(int tenths);
// Op 258: -1 while the timer runs, else 0.
int wc_timer_running();
