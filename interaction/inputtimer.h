// Input timers: what runs while the program waits for a key.
//
// - The timeout function (hook slot 13): no argument is needed; the flags byte
//   of its entry is its interval in tenths of a second. It counts down from the
//   start of each wait and runs again every interval while the wait lasts.
// - Timer functions (lists 21 and 23): the interval byte of an entry counted in
//   minutes when the name begins with "m", in seconds when it begins with "s",
//   else in tenths. Kind-21 timers count waiting time from the start of each
//   wait; kind-23 timers count clock time across waits and catch up on
//   intervals they missed. They are called with 0 when due, and with 1 when a
//   key arrived after a kind-21 timer fired or for each further kind-23 interval
//   that passed (while the calls return 0).
// - Per-field timeouts: every interval the field's element is emptied.
//
// A function's result is a key to deliver, 0 for none, or -1: not called again
// during the current wait. A function that is running is not entered again by
// a wait it starts itself. An interval of 0 is no timer at all.
//
// Times of kind-23 timers come from the input clock, sys_tick_count unless a
// test installs another.
#pragma once

#include <cstdint>

#include "sm_install.h"

// The clock of the input timers: milliseconds of a monotonic clock.
using InputClock = uint32_t (*)();
// Installs a clock (null: sys_tick_count) and returns the one it replaces.
InputClock inp_clock_set(InputClock clock);
// The input clock's time now, in milliseconds.
uint32_t inp_clock_now();

// Told by sm_install whenever timer list 21 or 23 changes, with the whole list:
// entries with a non-zero interval byte keep their timer (matched by the whole
// record) or get a new one; timers of that kind whose entry is gone are
// dropped. For kind 23 the timers are first brought up to the present time.
void inp_timer_list_update(const InstalledFunction* entries, int count, int kind);
inline void timer_table_rebuild(const InstalledFunction* entries, int count, int kind) {
    inp_timer_list_update(entries, count, kind);
}

// Sets or replaces the timeout of a field of the open screen with that window
// id: the element is emptied every `seconds` seconds while the program waits.
// Nothing happens when no such screen is open or the field number is outside
// 1 .. its element count; a time of 0 or less removes the timeout.
void inp_field_timeout_set(int window_id, int field_number, int seconds);
// Removes the timeout of a field of that window; field number 0 removes those of
// every field of the window.
void inp_field_timeout_clear(int window_id, int field_number);

// Drops every timer and resets the timeout function's state.
void inp_timers_free();

// ---- The key sources' wait ---------------------------------------------------------

// Readies the timers at the start of a wait. Returns a token for
// inp_timers_finish.
int inp_timers_prepare();
// The chunk of time to wait next: the smallest of limit (tenths, -1 without
// limit) and the times left until each timer is due.
int inp_timers_chunk(int limit);
// Advances the timers by a chunk that has passed (tenths; -1 passes nothing).
// When a key arrived, only the kind-21 timers that fired during the wait are
// called once more, with 1. Keys the functions return are pushed back.
void inp_timers_advance(int tenths, bool key_arrived);
// Ends a wait begun with inp_timers_prepare.
void inp_timers_finish(int token);
