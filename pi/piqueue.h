// The presentation layer's input queue and its terminal-I/O hook.
//
// Under a window system there is no terminal: the driver's window procedures
// push 16-bit codes (characters 0-255, key codes from 256, event codes 4128-4145
// with the words of their packets, mouse codes 294 and 305 with theirs) into one
// ring buffer, and the screen manager's terminal-I/O hook takes them from there.
// While the queue is empty the hook brings pending display work out (the sync
// pass) and lets the driver pump its window messages (driver operation 256).
//
// The ring keeps one spare slot: it is empty when the read index equals the
// write index; the read index is the slot taken last, the write index the slot
// pushed last. It has no storage until the first push, grows by 256 slots when
// a push finds it full and never shrinks.
//
// Everything runs on the one thread that owns the windows: the driver pushes
// only from inside its own operations, the layer takes codes between pumps.
#pragma once

// ---- The queue ------------------------------------------------------------------
// Appends one code; 0, or -1 when the ring could not grow (nothing changed).
int pi_inputq_push(int code);
// Append n codes (the text variant each byte as a code 0-255); when a push
// fails, the codes of this call already appended are taken back and -1 is
// returned.
int pi_inputq_push_codes(const int* codes, int n);
int pi_inputq_push_text(const char* bytes, int n);
// Removes the n codes pushed last, newest first; -1 when the queue ran empty
// before n were removed (those removed stay removed).
int pi_inputq_take_back(int n);
// The oldest code, taken or only looked at; 0 when the queue is empty.
int pi_inputq_pop();
int pi_inputq_peek();
// The number of codes queued.
int pi_inputq_count();
// The code pushed last; 0 before the first push.
int pi_inputq_last();
// Empties the queue (indexes 0, storage kept) and ends a typed block.
void pi_inputq_clear();
// Tests only: the ring refuses to grow beyond this many slots (a push that
// needs more fails as an allocation would). A negative limit removes it.
void pi_inputq_limit_capacity(int slots);

// ---- The terminal-I/O hook --------------------------------------------------------
// The screen manager's device hook under the presentation layer:
//   0, 1, 2, 3, 6  driver op 3075 with the operation and {arg, data}; 0
//   4 / 8          pi_read_key (0) / (1): the code read
//   5              pi_wait_input (*data tenths): 1 input waiting, 0 time ran out
//   7              code 61 rings the bell (driver op 3073), others driver op 3076
//   9              pi_inputq_clear; 0
//   10             sync pass, then driver op 3072 (arg, command text): its answer
//   11             pi_delay (*data milliseconds); 0
//   others         0
int pi_terminal_io_hook(int op, int arg, void* data);

// Waits for input without a limit, takes a code and decodes an event packet
// that follows it. With raw 0, code 4133 inside a typed block becomes key 266.
int pi_read_key(int raw);
// Waits for input: timeout in tenths of a second, -1 without a limit, 0 for one
// look. 1 when input is waiting, 0 when the time ran out.
int pi_wait_input(int timeout);
// Sleeps ms milliseconds (rounded to tenths, at least one when not 0) on the
// driver's timer, pumping messages meanwhile; returns at once when the driver
// refuses the timer. 0.
int pi_delay(int ms);
// Runs the sync pass and pumps (driver op 256 with 0) until a pump processes no
// message. 0. The driver calls it when it must see the display current.
int pi_process_pending();
// Control op 513: sync pass, driver op 3096 with the top window's form, then
// pumps, running the sync pass after each pump that processed a message. 0.
int pi_display_flush();
