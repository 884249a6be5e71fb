// Event packets and input events of the presentation layer.
//
// Window events that the screen manager must see in its key stream are written
// into the input queue (pi/piqueue.h) as packets: an event code followed by
// 16-bit words. A 32-bit value travels as two words, high word first; a window
// id is the screen's window id.
//
//   code  words after the code                                    meaning
//   4128  -                                                       begin typed block
//   4129  -                                                       end typed block
//   4130  window id (2), field, first occurrence (2), h. offset    a field's view scrolled
//   4131  window id (2), field, occurrence, character offset      go to a field occurrence
//   4132  window id (2)                                           select this window
//   4133  -                                                       next occurrence (in a block)
//   4134  window id (2), field, occurrence, n, n characters       put text into an occurrence
//   4135  window id (2), field, occurrence                        go to a field, then key 266
//   4136  -                                                       insert mode for the block
//   4137  n, n characters                                         text for the text-event hook
//   4138  window id (2), field                                    option-menu choice made
//   4139  -                                                       overtype mode for the block
//   4140  window id (2), field                                    list selection changed
//   4141, 4142  -                                                 menu notices
//   4143  -                                                       ignored
//   4144  window id (2), field of the column's first element      sort a grid by a column
//   4145  flag (1 activated, 0 deactivated)                       application (de)activated
//
// The screen manager reads an event code like a key: the read step decodes the
// packet's words into the pending event (pi_event_decode) and the key-change
// step (control op 256, pi_key_change) carries the event out.
//
// Typed blocks: text fed in as keystrokes (paste, clear) is bracketed by 4128
// ... 4129, with 4133 between the texts of consecutive occurrences and 4136 or
// 4139 to switch insert or overtype mode for the block, so that each line goes
// into its own occurrence and a line that does not fit is cut, not spilled.
#pragma once

#include <cstdint>
#include <initializer_list>

struct ScreenRecord;
struct GridRecord;
struct PiFieldDisplay;

// The 16-bit halves of an event or mouse word, and a word made of two.
inline int pi_high_word(int32_t value) { return static_cast<int>((static_cast<uint32_t>(value) >> 16) & 0xFFFFu); }
inline int pi_low_word(int32_t value) { return static_cast<int>(static_cast<uint32_t>(value) & 0xFFFFu); }
inline int32_t pi_join_words(int high, int low) {
    return static_cast<int32_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

// Event codes.
enum PiEventCode : int {
    PI_EV_BLOCK_BEGIN = 4128,
    PI_EV_BLOCK_END = 4129,
    PI_EV_SCROLL = 4130,
    PI_EV_GOFIELD = 4131,
    PI_EV_WSELECT = 4132,
    PI_EV_NEXT_OCCURRENCE = 4133,
    PI_EV_PUTFIELD = 4134,
    PI_EV_GOFIELD_KEY = 4135,
    PI_EV_INSERT_MODE = 4136,
    PI_EV_TEXT = 4137,
    PI_EV_OPTION = 4138,
    PI_EV_OVERTYPE_MODE = 4139,
    PI_EV_SELECT = 4140,
    PI_EV_MENU_BEGIN = 4141,
    PI_EV_MENU_END = 4142,
    PI_EV_IGNORED = 4143,
    PI_EV_SORT = 4144,
    PI_EV_ACTIVATE = 4145,
};
constexpr int PI_EV_FIRST = PI_EV_BLOCK_BEGIN;
constexpr int PI_EV_LAST = PI_EV_ACTIVATE;
// The longest text a 4134 or 4137 packet delivers; longer texts are cut.
constexpr int PI_EVENT_TEXT_MAX = 255;

// ---- Writers ----------------------------------------------------------------------
// Each pushes all its words or none: 0, or -1 when the queue refused a word
// (the words already pushed are taken back).
int pi_event_post_mark_begin();
int pi_event_post_mark_end();
int pi_event_post_next_occurrence();
int pi_event_post_insert_mode();
int pi_event_post_overtype_mode();
int pi_event_post_scroll(ScreenRecord* screen, int field, int32_t first_occurrence, int offset);
int pi_event_post_gofield(ScreenRecord* screen, int field, int occurrence, int offset);
// 4131 for a field display (selector 2: its element's field number on its
// form's screen, occurrence 0) or, for any other selector, for the screen in
// object and the field number given; -2 without a screen.
int pi_event_post_gofield_at(int offset, int selector, void* object, int field = 0);
// 4132; posts nothing (0) while the layer selects a window itself.
int pi_event_post_wselect(ScreenRecord* screen);
// 4134 with the text's characters (at most 65535); refreshes the caret before
// and queues a full text refresh of the occurrence after.
int pi_event_post_putfield(ScreenRecord* screen, int field, int occurrence, const char* text);
int pi_event_post_gofield_key(ScreenRecord* screen, int field, int occurrence);
int pi_event_post_text(const char* text);
// 4138 for the display's element on its form's screen; -2 without a screen.
int pi_event_post_option(PiFieldDisplay* display);
// 4140 / 4144 only for the current screen or one in its sibling group, else -1.
// The sort event names the field number of the first element of the grid's
// displayed column (from 1).
int pi_event_post_select(ScreenRecord* screen, int field);
int pi_event_post_sort(ScreenRecord* screen, const GridRecord* grid, int column);
int pi_event_post_activate(int flag);
// Pushes the words with take-back on failure: 0 or -1.
int pi_push_words(std::initializer_list<int> words);
// Pops one word into each out-variable, only when that many are queued: 0 or -1.
int pi_pop_words(std::initializer_list<int*> out);

// ---- Decoder ------------------------------------------------------------------------
// Clears the previous pending event, then for an event code with words pops
// them into the pending event: 0, or -1 when the packet is cut short or its
// text cannot be kept (the pending event is then clear and the packet's words
// that were there are gone). Other codes: 0.
int pi_event_decode(int code);
// The decoded words of the pending event when it has that code, else null.
// Valid until the next decode.
struct PiPendingEvent;
PiPendingEvent* pi_pending_event(int code);

// ---- Key change and typed blocks -----------------------------------------------------
// Control op 256: carries out the pending event of an event code and checks
// keys inside a typed block; answers the key the screen manager is to use (0:
// nothing to do).
int pi_key_change(int key);
// Control op 257 (the input loop is about to leave the field forward): inside a
// typed block whose position is noted, discards the rest of the line and moves
// on to the next occurrence (or ends the block): 1. Otherwise ends the block: 0.
int pi_typed_block_skip();
// Whether a code is a marker, acted on as soon as it reaches the head of the
// queue: 4128, 4129, 4136, 4139, 4141, 4142.
bool pi_event_is_marker(int code);
// Acts on a marker code taken off the head of the queue (4128, 4129, 4136,
// 4139, 4141, 4142); called by the wait for input.
void pi_event_marker(int code);
// Whether a typed block is active.
bool pi_typed_block_active();
// Ends a typed block: restores the insert mode it changed and clears the input
// state.
void pi_typed_block_end();
