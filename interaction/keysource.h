// Key sources: where every key of the screen manager comes from.
//
// Keys come from, in this order of preference: a pending abort, the push-back
// stack, the pending key of the application's playback function (kind 7, asked
// when the key filter is active, through the playback-check gate of kind 9),
// and raw input from the mouse hook or the terminal-I/O hook (os_hooks.device).
// Every key any source produces is pushed on the push-back stack and popped by
// the reader, so a key pushed back is always the next key read.
//
// Raw input passes the multi-key sequence translation: the key file's sets
// (foundation/keyfile.h), each sorted by its byte sequences, are searched one
// byte at a time. A printable byte never starts a sequence. While a longer
// sequence may still follow, the key matched so far (or the first byte) is held:
// it is delivered when the key file's sequence time-out passes with no further
// input, and with no time-out it waits for the next byte. A sequence that fails
// delivers the key matched so far, then its remaining bytes again, in order:
// a sequence no set knows (ESC [ x) arrives as ESC, "[" and "x".
//
// Then, for every key but the ones popped unchanged from the stack: the
// key-change function (kind 5) may replace or drop it and the key-record
// function (kind 8) sees it. Immediate keys act at once (INS, LP, REFR, SFTS,
// DBUG, ADDM when their routing byte has KEY_PROCESS; they reach the caller only
// with KEY_RETURN too); ABORT is dropped while aborts are disabled. Keys 0..255
// go through the character map (sm_xlate_table, table XLATE_KEYS) when they
// are read.
//
// While waiting, the display is brought up to date and the input timers run
// (interaction/inputtimer.h), each wait cut into chunks that end when the next
// timer is due.
//
// Exported functions are in sm_keysource.h. One thread; timer and playback
// functions run inside a wait and may push keys or wait themselves.
#pragma once

#include "sm_keysource.h"

struct ScreenRecord;
struct ElementRecord;

// Internal keys of the key sources.
constexpr int KEY_MOUSE_PENDING = 4105;  // MOUS, valid only on the screen and element that queued it
constexpr int KEY_EVENT_FIRST = 4128;    // presentation event packets
constexpr int KEY_EVENT_LAST = 4159;

// The mouse hook: (operation, argument) -> int. The key sources use operations
// 6 (show the pointer before a wait), 10 (wait: argument int* tenths; 0 nothing,
// 1 input ready, -1 not able to tell), 11 (read a raw code, -1 none), 14
// (argument int* key: may replace the key, 0 drops it) and 17 (discard pending
// events). Empty until the mouse support installs it.
using MouseHook = int (*)(int operation, void* argument);
// Installs the mouse hook (null empties the slot) and returns the one it replaces.
MouseHook inp_mouse_hook_set(MouseHook hook);
MouseHook inp_mouse_hook();
// The mouse code notes where a KEY_MOUSE_PENDING key it queues belongs; the key
// is delivered as MOUS only while that screen and element are still current.
void inp_mouse_key_origin_set(const ScreenRecord* screen, const ElementRecord* element);

// The input loop's read: as sm_getkey, reading the terminal with its
// input-loop operation.
int inp_input_getkey();

// Pushes a key on the push-back stack without telling anyone. 0, or -1 when
// the stack cannot grow.
int inp_push_key(int key);
// Keys on the push-back stack.
int inp_pushback_depth();
// Takes the most recently pushed key off the stack; 0 when it is empty.
int inp_pushback_pop();

// Empties the push-back stack, the pending playback key, the sequence state
// and the replay buffer; the mouse hook discards its events (17) and the
// terminal its pending input (terminal-I/O operation 9). Used to discard
// typed-ahead keys.
void inp_input_reset();
inline void key_flush_typeahead() { inp_input_reset(); }

// Insert mode (I_INSMODE): flips it, refreshes the status bar's insert
// indicator, then tells the insert-toggle function (kind 6) the new mode, or
// without one stores it as the display's insert state.
void key_insert_toggle();
int inp_insert_mode();
// The insert state the display shows when no insert-toggle function takes it.
int inp_display_insert_state();
// Add mode (I_ADDMODE): flips it and returns the new value.
int key_add_mode_toggle();
int inp_add_mode();

// The message-mode word: what kind of message waits for its answer. A
// message box sets it to KEY_MSG_MODE_BOX and a query to KEY_MSG_MODE_QUERY
// while they read keys, and both put back the value they found.
constexpr int KEY_MSG_MODE_NONE = 0;
constexpr int KEY_MSG_MODE_QUERY = 2;
constexpr int KEY_MSG_MODE_BOX = 20;
int& key_message_mode();
