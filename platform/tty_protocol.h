// The terminal-I/O hook: its operations and the records they pass.
//
// The screen manager reaches the display and the keyboard only through one hook,
// a function of (operation, integer, pointer) returning an int, kept in
// os_hooks.device. In a terminal it is tty_hook (platform/tty.h); tests install
// a scripted terminal. Whatever sits behind the hook, the callers use these
// operation codes and records, so that one caller drives every implementation.
//
//   op  integer        pointer             effect and answer
//   0   -              -                   enter screen mode (raw terminal); 0 or -1
//   1   -              -                   leave screen mode (terminal as it was)
//   2   character      -                   write one byte
//   3   -              -                   flush written output
//   4   -              -                   read one input code for sm_getkey: a byte
//                                          (or a key code), waiting until there is one;
//                                          -1 when nothing came (interrupted)
//   5   tenths         int* tenths         wait up to that long (-1 without limit) for
//                                          input; 1 when input is ready, else 0; the
//                                          hook reads the pointer (null: one look)
//   6   -              -                   the screen manager starts up
//   7   control code   record or null      display control (TioControl below)
//   8   -              -                   as 4, for the input loop
//   9   -              -                   discard pending input
//   10  started flag   command text        run an operating-system command; its result
//   11  -              int* milliseconds   wait, rounded to the nearest tenth of a
//                                          second (at least one tenth when not 0)
//
// A display-control code k that TioControl does not name sends the terminal
// string of video entry k as it stands.
#pragma once

#include <cstdint>

enum TioOperation : int {
    TIO_ENTER = 0,
    TIO_LEAVE = 1,
    TIO_PUTC = 2,
    TIO_FLUSH = 3,
    TIO_READ_KEY = 4,
    TIO_WAIT = 5,
    TIO_STARTUP = 6,
    TIO_CONTROL = 7,
    TIO_READ_INPUT_KEY = 8,
    TIO_DISCARD_INPUT = 9,
    TIO_COMMAND = 10,
    TIO_SLEEP = 11,
};

// Display-control codes (the integer of TIO_CONTROL), with the record each takes.
enum TioControl : int {
    TIO_C_START = 0,            // the screen manager takes the terminal
    TIO_C_LEAVE = 1,            // it gives the terminal back
    TIO_C_CLEAR_DISPLAY = 4,
    TIO_C_CLEAR_LINE = 5,       // TioPosition* or null: clear to the end of the line
    TIO_C_CHARSET_OFF = 6,      // back to the normal character set
    TIO_C_CURSOR_ON = 10,
    TIO_C_CURSOR_OFF = 11,
    TIO_C_CURSOR_MOVE = 12,     // TioPosition*
    TIO_C_ATTRIBUTE = 18,       // TioAttribute*
    TIO_C_CLEAR_RUN = 25,       // TioRun*
    TIO_C_STATUS_CLEAR = 29,
    TIO_C_STATUS_CLEAR_2 = 30,
    TIO_C_SPAN = 38,            // TioSpan*
    TIO_C_CURSOR_INSERT = 53,
    TIO_C_CURSOR_OVERTYPE = 54,
    TIO_C_BELL = 61,
};

// A display position, both counted from 0.
struct TioPosition {
    int row;
    int column;
};

// Sends a display attribute to the terminal: the screen manager's attribute
// output, which chooses the terminal strings and sends them with
// TIO_C_ATTRIBUTE.
using TioAttributePut = void (*)(uint32_t attribute);

// The terminal strings of one display attribute, by slot: 0 standout,
// 1 underline, 2 reverse, 3 blink, 4 dim, 5 highlight, 6 blank, 8 graphics set,
// 9 foreground colour, 10 background colour, 11 background highlight; null for
// a slot not wanted. The terminal first sends the normal-attribute string (the
// first string of video entry 18), then each slot's string in slot order.
constexpr int TIO_ATTR_SLOTS = 12;
struct TioAttribute {
    uint32_t attribute;  // the display attribute the strings stand for
    const char* strings[TIO_ATTR_SLOTS];
};

// A run of cells to blank from a position, in an attribute.
struct TioRun {
    int row;
    int column;
    int width;
    uint32_t attribute;
    TioAttributePut attribute_put;  // sends the attribute; null sends none
};

// A span of one display line: count cells from a column. chars holds the
// count characters; attributes, when not null, the count display attributes.
// attribute_put is called before the first cell and wherever the attribute
// changes. glyphs, when not null, is a 256-byte table of the byte to send for
// each character code (graphics characters); null sends the characters as
// they are.
struct TioSpan {
    int line;
    int column;
    int count;
    const uint8_t* chars;
    const uint32_t* attributes;
    TioAttributePut attribute_put;
    const uint8_t* glyphs;
};
