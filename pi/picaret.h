// The caret, insert mode and busy cursor of the presentation layer.
//
// The screen manager keeps one cursor (a field, an occurrence and a position
// on the current screen); the window system shows one caret in one widget.
// Screen-manager operations only note what changed in the caret request of
// the update registry (PiCaretRequest: shown or hidden, insert or overtype,
// moved, window changed, text under the caret changed). The caret pass at the
// end of every sync pass sends the driver only what differs from what it last
// accepted, kept in PiCaretState (sub-record 7 of PiGlobals). The same state
// carries the busy-cursor mode and the keep-selection flag the driver reads
// when it places the caret over selected text.
#pragma once

#include <cstdint>

struct PiFieldDisplay;
struct ScreenRecord;

// Flags of PiCaretState::flags.
constexpr int32_t PI_CARET_SHOWN = 0x1;            // visibility the driver accepted last (op 2817)
constexpr int32_t PI_CARET_INSERT_SHAPE = 0x2;     // shape the driver accepted last (op 2818)
constexpr int32_t PI_CARET_BUSY_MASK = 0xC;        // busy mode: 0 off, 1 on, 2 on until the next wait
constexpr int PI_CARET_BUSY_SHIFT = 2;
constexpr int32_t PI_CARET_KEEP_SELECTION = 0x10;  // the driver leaves a selection under the caret
constexpr int32_t PI_CARET_WINDOW_CHANGED = 0x40;  // window activation pending (set and taken by the forms)

// Flags of PiCaretRequest::flags.
constexpr int32_t PI_CARET_REQ_VISIBILITY = 0x1;   // a visibility change is asked ...
constexpr int32_t PI_CARET_REQ_VISIBLE = 0x2;      // ... to this visibility (1 shown)
constexpr int32_t PI_CARET_REQ_SHAPE = 0x4;        // a shape change is asked ...
constexpr int32_t PI_CARET_REQ_INSERT = 0x8;       // ... to this shape (1 insert)
constexpr int32_t PI_CARET_REQ_REFRESH = 0x10;     // place the caret again whatever else says
constexpr int32_t PI_CARET_REQ_MOVED = 0x20;       // the cursor moved
constexpr int32_t PI_CARET_REQ_WINDOW = 0x40;      // a form opened or closed

// Flags of PiCaretPlacement::flags.
constexpr int32_t PI_PLACE_WHOLE_ARRAY = 0x3;       // the widget shows the whole array (both bits)
constexpr int32_t PI_PLACE_MOUSE_ACTIVE = 0x4;      // a mouse button is down
constexpr int32_t PI_PLACE_VISIBILITY_PENDING = 0x8;
constexpr int32_t PI_PLACE_SHOWN = 0x10;
constexpr int32_t PI_PLACE_SHAPE_PENDING = 0x20;
constexpr int32_t PI_PLACE_INSERT = 0x40;

// The block of driver op 2819 (the argument is the widget kind of the
// field's first element). Built on the sender's stack for the call.
struct PiCaretPlacement {
    int32_t flags = 0;                  // PI_PLACE_ bits
    PiFieldDisplay* display = nullptr;  // whole-array widget: the first element's display, else the element's
    int32_t occurrence = 0;             // whole-array widget: the occurrence the element shows, else 0
    int32_t position = 0;               // cursor position; +1 in insert mode for a right-justified element
    int32_t wrap_offset = 0;            // whole-array widget of a word-wrapped field: text offset of the cursor
};

// ---- Control operations ------------------------------------------------------------

// 789: the window stack was reordered; forget the owner window and place the
// caret again at the next pass. 0.
int pi_caret_refresh();
// 2048 and 2049: ask for the caret shown (flag bit 0 set) or hidden, and for
// the insert (1) or overtype (0) shape; both also ask for a full refresh. 0.
int pi_caret_request_visible(int flag);
int pi_caret_request_insert(int flag);
// Notes a display operation (a control code) on the object for the caret:
// 2050 a cursor placement ({line, column}), 1792 an element's value (the
// object's first word is the ElementRecord), 768/769 a form opened or closed,
// 256 an input event, 1537 the message dialog ended, 1798/1799 occurrences of
// a PiFieldDisplay, 3328 a field's widgets made again. 0.
int pi_caret_note_change(int op, void* object);
// 4352: sets the busy-cursor mode (-1 only asks; 2 stays on until the next
// wait for input); answers the mode before the call, 2 reported as 1.
int pi_busy_cursor_set(int mode);

// ---- Calls of other modules --------------------------------------------------------

// Turns a busy cursor of mode 2 off; called before a wait for input.
void pi_busy_cursor_release();
// Whether the driver keeps a selection under the caret (1) or collapses it (0).
int pi_caret_keep_selection();
void pi_caret_set_keep_selection(int flag);
// The caret pass of the sync pass: sends what changed and places the caret;
// answers the driver's answer to op 3330.
int pi_caret_sync();
// Sends the caret placement (op 2819) for field number n of the screen, when
// its field's first element has a display; records the screen's cursor line
// and column and n as what the caret shows in any case. 0, or the driver's
// answer to op 2819.
int pi_caret_place(ScreenRecord* screen, int field_number);
// For every window below the current screen whose current element is a
// one-of list box that is not the window's current field, selects the
// current occurrence when it is not selected and places that window's caret.
void pi_caret_sync_list_windows();
