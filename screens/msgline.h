// The message line and the status line.
//
// The bottom line of the character screen shows, in order of precedence, the
// application's message line (sm_d_msg_line), the busy message, the status text
// of the current field, that of the field below a pop-up window, the current
// screen's status text, the ready message and the background status text
// (sm_setbkstat). Error messages are composed onto it as well. It is the message
// area of the status bar (foundation/statusbar.h).
//
// Texts are laid out with the display's line layout into a composition buffer of
// characters and attributes, then copied into the screen image's status line and
// marked for repainting. One thread.
#pragma once

#include <cstdint>

#include "sm_msg.h"

// Attributes used on the status line.
constexpr int MSGL_BUSY_ATTR = 32839;   // B_HILIGHT | BLINK | WHITE
constexpr int MSGL_READY_ATTR = 7;
constexpr int SM_READY = 32836;
constexpr int SM_WAIT = 32837;
// Presentation control operation told of every busy-cursor setting.
constexpr int XI_DELAY_CURSOR = 4352;

// The kinds of source the status line last showed.
enum MsglSource {
    MSGL_NONE = 0,
    MSGL_BACKGROUND = 1,
    MSGL_READY = 2,
    MSGL_SCREEN_STATUS = 3,
    MSGL_FIELD_STATUS = 4,
    MSGL_BUSY = 5,
    MSGL_MESSAGE_LINE = 6,
    MSGL_DIRECT = 7
};

// Bits of msgl_put_part's result besides the column reached.
constexpr int MSGL_TEXT_LEFT = 0x100;
constexpr int MSGL_LINE_BREAK = 0x200;

// Composes text into the columns [start, end) in attr: on the status line the
// columns count from the message area's first column (cut at its last); else
// they are columns of the whole line. A null text continues the previous one,
// an empty text blanks the range. Returns the column after the last one written
// with MSGL_TEXT_LEFT when text remained, and MSGL_LINE_BREAK | MSGL_TEXT_LEFT
// when the layout stopped at a "%N" break. Leading "%B" pairs ask for the bell.
int msgl_put_part(const char* text, int start, int end, int attr, int on_status_line);
int msgl_compose(const char* text, int start, int end, int attr, int on_status_line);
// Copies composed columns [start, end) of the whole line into the displayed
// status line and marks them for repainting.
void msgl_flush_range(int start, int end);
// msgl_flush_range with columns of the message area.
int msgl_flush(int start, int end);

// The click regions of the status line: a click at or right of a region's
// column, up to the next region, gives the region's key. The mouse hook gets
// them after every flush (operation MSGL_MOUSE_CLICK_REGIONS, a pointer to a
// StatusClickRegions); composing text on the status line records {start, MOUS}.
struct StatusClickRegion {
    int column;
    int key;
};
struct StatusClickRegions {
    int count;
    const StatusClickRegion* regions;  // ordered by column; valid during the call
};
constexpr int MSGL_MOUSE_CLICK_REGIONS = 13;
// Replaces the regions that start in [from, to) by {column, key}; nothing
// without a mouse hook or when the column lies outside [from, to).
void status_click_region(int column, int key, int from, int to);
// Stores attr as the status-line attribute and writes text over the message area.
void msgl_put_full(const char* text, int attr);
// The status line's current attribute.
int msgl_status_attr();
// Blanks the whole composed and displayed status line.
void msgl_clear_all();
// The message-line text (null when none) and its attribute.
const char* msgl_current(int* attr_out);
// The background status text (sm_setbkstat) and its attribute.
const char* msgl_background(int* attr_out);
// Status-line updating on (1) or off (0); returns the previous setting.
int msgl_enable(int on);
// Recomposes the status line from the highest-ranking source.
void msgl_refresh();
// Calls the installed status-line function as every installed function is
// called, so that a Zel procedure, "nop" or a prototyped entry runs as such.
// Its answer (non-zero: it showed the status line); 0 when none is installed.
int msgl_status_hook_call();
// Forgets the source shown last and refreshes, so that the line is rewritten.
void msgl_redraw();
// The display took a new size: the status line is laid out again for its
// width, a message that waits included.
void msgl_display_resized();
// The source shown last (for tests and the presentation layer).
int msgl_last_kind();
// The busy status (-1 on, 0 off) and whether the busy cursor is shown.
int msgl_busy_status();
bool msgl_delay_on();
// The key reader's wait: a busy status that is on takes its waiting value 1
// (the ready message shows) and a busy cursor asked for until the next key is
// dropped; the status line is recomposed when either was the case. Returns
// the busy status before.
int msgl_busy_wait_begin();
// The busy status gets back the value it had before the wait, and the status
// line is recomposed.
void msgl_busy_wait_end(int before);
// Asks for the bell at the next display flush.
void msg_bell_request();
// Forgets all state of the status line (the message line, the background text,
// the busy state); used at shut-down and by tests.
void msgl_reset();
