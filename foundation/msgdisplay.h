// The display core of error and status messages, and the message window.
//
// Every message of the runtime and of applications goes through msg_display: an
// intercept hook and the installed error-display hook may take it first; leading
// directives ask for the bell (%B), an acknowledgement mode (%Mu, %Md), a
// time-out (%Mt), a dialog kind (%T) or a window position (%W); the message is
// then shown on the status line or, when it does not fit or a window is asked
// for, in the message window (the library screen "ixmessage"), and the core
// waits as the acknowledgement mode says. Without a display the message goes to
// the error output (sm_err_print), wrapped at column 72.
//
// A message asked for while another is shown is dropped (msg_busy). One thread.
#pragma once

#include <string>
#include <vector>

#include "sm_msg.h"

struct FieldRecord;
struct ScreenRecord;

// Message numbers used by the message display.
constexpr int SM_SP1 = 32788;            // label of the help window at a wrong key
constexpr int SM_SP2 = 32789;            // its text
constexpr int SM_MESSAGE_TITLE = 33148;
constexpr int SM_MB_OKLABEL = 33035;
constexpr int SM_MB_YESLABEL = 33037;
constexpr int SM_MB_NOLABEL = 33038;

// Attribute code of a button's mnemonic: the index of the marked character.
constexpr int ATTR_MNEMONIC = 56;

// Bit of msg_busy set once a message window is up.
constexpr int MSG_BUSY_WINDOW = 4;
// The close code that ends every wait.
constexpr int KEY_CLOSE_INTERNAL = 32766;

// Types of msg_window_show.
constexpr int MSGW_PLAIN = 0;     // label on its own first line
constexpr int MSGW_MESSAGE = 1;   // label and text share the first line
constexpr int MSGW_NOWAIT = 2;    // sm_mwindow
constexpr int MSGW_QUESTION = 3;  // two buttons

// The core: shows text (or, when null, message number) with the error label in
// front when labelled. Returns 0, or the intercept hook's non-zero answer.
int msg_display(const char* text, int labelled, int number);

// A message waits on the status line (for its key or its time).
bool msg_status_line_waiting();
// The display changed its width: a message that waits on the status line is
// laid out again for the new width, the keys that acknowledge it at the new
// right end.
void msg_status_line_resized();

// Process-wide state. msg_no_display is the inquiry word I_NODISP, set only
// through sm_iset; the error output is also used while there is no display
// yet (no screen image).
extern int msg_busy;
extern int msg_suppressed;
extern int msg_no_display;
// The error label put in front of labelled messages: the text of SM_ERROR (or
// the label the report writer set); empty when no message gives one.
const char* msg_error_label();
// True when messages go to the error output.
bool msg_no_display_active();
// True while a message is shown on the status line (busy, but not in a window).
bool msg_busy_on_status_line();

using MsgInterceptHook = int (*)(const char* text, int number);
MsgInterceptHook msg_set_intercept(MsgInterceptHook hook);

// Prints label, two blanks and the text to the error output, wrapped at column
// 72 with continuation lines indented by eight blanks; an empty label prints the
// text alone.
void msg_print_wrapped(const char* label, const char* text);

// Lays a message out in the message window at (row, col) and opens it. Returns 1
// when the label took more than one line, a negative code when the window could
// not be opened, else 0. The window stays open; msg_window_close closes it.
// At the default position (row the screen's line count, column 0) the window
// goes just above the status line and is centred; a position given is kept.
int msg_window_show(const char* label, const char* text, int row, int col, int type, const char* kind);
// Closes the message windows the display opened and restores the keys they changed.
void msg_window_close();

// The text a presentation driver shows for message lines: the lines in one
// text, each followed by a line feed when it ended at a line end of the text
// (or breaks asks for line feeds everywhere), else by a blank; nothing after
// the last.
std::string msg_driver_text(const std::vector<std::string>& lines, const std::vector<bool>& line_ends, bool breaks);

// Breaks a text into lines of at most width columns as the message window and
// message boxes show it ("%N" breaks a line, escapes are interpreted); *widest
// (when given) gets the length of the longest line. At least one line.
// line_ends (when given) gets, per line, whether it ended at a line end of
// the text rather than at the width.
std::vector<std::string> msg_text_lines(const char* text, int width, int* widest = nullptr,
                                        std::vector<bool>* line_ends = nullptr);
// Sets a window's title attribute (36); a text longer than an attribute item
// holds is cut.
void msg_title_set(ScreenRecord* screen, const char* text);
// The named field of the current screen, or null.
FieldRecord* msg_field_by_name(const char* name);
// Puts one line into an occurrence of the current screen's field "message".
int msg_put_line(const char* text, int occurrence);
// A widget's label as shown: the first "&" (not the last character) is
// dropped and marks the character after it as the widget's mnemonic
// (attribute 56); at most limit characters.
std::string msg_mnemonic_label(FieldRecord* widget, const char* label, int limit);
// Puts a button's label (the text of its label message, else the built-in
// one; at most 27 characters) into a push button: an "&" is dropped and marks
// the next character as the mnemonic (attribute 56), and the button becomes
// the label's length plus 2 wide.
void msg_button_label(FieldRecord* button, int code);

// How a message text must be shown: the text after its directives and the
// settings they asked for.
struct MsgDirectives {
    const char* text;   // the rest of the text
    bool bell;
    int ack_mode;       // 1 ER_USE, 0 ER_NO_USE
    int timeout;        // tenths of a second, 0 none
    char kind[64];      // dialog kind as written ("" none)
    bool window;        // %W seen
    bool position_set;  // %W(row,col) gave a position
    int row;
    int col;
};
// Reads the directives off the front of text (never null).
MsgDirectives msg_directives_parse(const char* text, int ack_mode);
