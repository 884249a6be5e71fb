// The terminal-I/O hook over a POSIX terminal.
//
// tty_hook is the hook of platform/tty_protocol.h for a terminal reached through
// file descriptors (standard input and output unless tty_attach names others).
// Entering screen mode saves the terminal's settings and switches it to raw
// mode: bytes arrive one by one, unechoed, with no signal characters and no
// output processing. The saved settings come back when screen mode is left, when
// the process exits normally (exit, or a fatal error that ends in exit), and when
// it is ended by SIGINT, SIGTERM, SIGHUP, SIGQUIT or SIGABRT (the assertion
// failures of the runtime end in abort); then, when the start string was sent
// and the leave string was not, the cursor-on and leave strings go out first.
// The clean-up set with tty_ending_cleanup_set runs next (the temporary
// files go), and the signal then takes its previous course. A window-size
// change (SIGWINCH) is only recorded, for tty_resize_pending.
//
// Input is read as bytes; turning byte sequences into keys is the key
// sources' work. Text crosses the terminal in the terminal's character set
// and is kept by the runtime in its code page (1252): when the locale's
// character set (LC_CTYPE of the environment) is UTF-8, a typed UTF-8
// sequence becomes the one code-page byte it stands for (a character the code
// page lacks rings the bell and is dropped) and every code-page byte above
// 0x7F drawn on the display goes out as its UTF-8 sequence. In any other
// terminal the bytes 0x80 to 0x9F, control codes there, go out as '?'. Output is kept until a flush, a wait for input or a command.
// The terminal strings (cursor movement, clearing, attributes, ...) are those
// of the loaded video file, handed over by the screen manager with
// tty_strings_set; this module knows no terminal of its own.
//
// When reading or waiting finds the terminal gone (end of input, an input
// descriptor that is no longer open, or an I/O error), the
// process gets SIGHUP as it would from a controlling terminal that hangs up; if
// it survives that (SIGHUP ignored or handled), it exits with status 1 rather
// than keep trying to read from nothing.
//
// One thread.
#pragma once

#include <string>

// The terminal string of video entry `number` with "%1" and "%2" replaced by p1
// and p2 (video_format of the screen manager); empty for an empty entry.
using TtyStringFormat = std::string (*)(int number, int p1, int p2);

// The terminal-I/O hook. See platform/tty_protocol.h for the operations.
int tty_hook(int operation, int value, void* data);

// Reads input from in_fd and writes output to out_fd from now on; pending
// input and output are dropped. Not while in screen mode: -1 then, else 0.
int tty_attach(int in_fd, int out_fd);

// A clean-up that the ending signals run after the terminal is given back and
// before the signal takes its course (null: none). It must be safe in a
// signal handler.
void tty_ending_cleanup_set(void (*cleanup)());

// Installs the terminal strings' source (null: no terminal strings are sent).
void tty_strings_set(TtyStringFormat format);

// Whether the terminal is taken as UTF-8 from the next entry into screen
// mode on: 1 yes, 0 no, -1 as the locale says (the start).
void tty_utf8_set(int mode);
// Whether the terminal is UTF-8 (as decided when screen mode was entered).
bool tty_utf8();

// The terminal's size from the output descriptor (the input descriptor when
// that fails): 0 with *lines and *columns set, or -1.
int tty_window_size(int* lines, int* columns);

// The size the display should take: the terminal's own (tty_window_size)
// when it tells one that is not zero, else the environment's LINES and
// COLUMNS when both are whole numbers from 1 on; 0 with *lines and *columns
// set, or -1 when neither says (the video file's size holds then).
int tty_display_size(int* lines, int* columns);

// 1 when the keyboard's Caps Lock is toggled on, else 0. Only a Linux virtual
// console tells its keyboard's state; any other terminal answers 0.
int tty_caps_lock_on();

// True once after each window-size change signalled since the last call.
bool tty_resize_pending();

// True while the terminal is in raw mode.
bool tty_in_screen_mode();

// The mouse driver of xterm-compatible terminals (the mouse-driver entry
// TTY_MOUSE_DRIVER_NAME; operations of platform/mouse_protocol.h). Starting
// and resuming switch the terminal's mouse reporting on in its SGR form
// (buttons and drags), ending and suspending switch it off, and so does every
// path that gives the terminal back (exit, the ending signals). A report
// arrives in the terminal input as "ESC [ <" (the announcing sequence) and
// "button;column;line" ended by M (press, drag) or m (release); the state
// operation reads it from the input. Wheel reports are dropped.
constexpr const char* TTY_MOUSE_DRIVER_NAME = "XTERM";
int tty_mouse_driver(int operation, void* argument);
// True while the terminal's mouse reporting is on.
bool tty_mouse_reporting();

// Which of the attached descriptors is not a terminal: "standard input",
// "standard output" (for the default descriptors; "input", "output" after
// tty_attach), or null when both are terminals.
const char* tty_not_a_terminal();
