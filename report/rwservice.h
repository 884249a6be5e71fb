// The report writer's runtime services: allocation with error reporting and
// the bridges to the rest of the runtime that every report Part uses.
//
// One thread.
#pragma once

#include <cstddef>

// A zero-filled block; null (after reporting error 1) when memory runs out.
void* rw_alloc(size_t size);
// Frees a block of rw_alloc; null is allowed.
void rw_free(void* block);
// A copy of the first length characters (-1: the whole text; a zero before
// length ends it, and nothing past length is read), terminated;
// null when memory runs out.
char* rw_strndup(const char* text, int length);
// The library number of the report writer's system library (negative when
// it could not be opened).
int rw_syslib();
// The runtime's current character-set code: 5 to 13 and 109 to 111 the parts
// of ISO 8859, 2250 to 2258 the Windows code pages; 0 until one is set. The
// PDF driver writes its texts in the encoding of this code.
extern int rt_charset_code;

struct ScreenRecord;

// ---- Texts and files ------------------------------------------------------------------

// The file name with the extension added or replaced; a new block, null when
// memory runs out.
char* rw_fname_ext(const char* name, const char* extension);
// Colon-expands text into *out (a new block, or null when nothing changed). 0;
// -2 after reporting error 1 when memory runs out; -1 after reporting error
// 9 ("Colon expansion error.") with the text as extra context.
int rw_colon_expand(char** out, const char* text);
// The value of the item "RWOPTIONS", else of the environment variable of that
// name; null when neither is set. The text stays valid until the next call.
const char* rw_options_value();

// Globals of the output layer: 1 the output position, 2 the appended format.
void* rw_global_get(int number);
// 1 stores the integer *value points to, 2 a deep copy of the component list
// value points to (null clears).
void rw_global_set(int number, const void* value);

// ---- Field references -------------------------------------------------------------

struct RwItem {
    char name[64];
    int field;          // field number on the current screen
    int occurrence;
    int length;         // field length
    int sub_start;      // from 0
    int sub_length;
    int expanded;       // the reference text needed colon expansion
};
// Resolves a field reference (after colon expansion). 0, or 1 after
// reporting error 47 ("Break field not found.") with the text as context.
int rw_item_resolve(const char* text, RwItem* item);

// ---- Calls ------------------------------------------------------------------------

// Calls the text as a control function, else as a Zel procedure; its integer
// value (0 for another type or an empty text), -1 after reporting error 80.
int rw_zel_eval(const char* text);
// An installed control function named by the whole text is called directly;
// anything else goes to rw_zel_eval.
int rw_call_function(const char* text);
// Calls the control function of that name with (code, text); -1 after
// reporting error 37 when none is installed.
int rw_call_hook_function(const char* name, int code, const char* text);
// Runs a transaction-manager command through the installed "sm_tm_command";
// -1 after reporting error 37 when it is not installed.
int rw_tm_command(const char* text);
// Whether the transaction manager fetched rows ("sm_tm_inquire" with 17);
// 0 after reporting error 37 when it is not installed.
int rw_tm_has_rows();
// Runs an SQL statement through the database interface's hook: request 4,
// then 1. 0 or the status (after reporting error 72 in context 3); 0 after
// reporting error 11 when there is no hook.
int rw_dbms_run(const char* statement);
// The same with request 0 and no error of its own.
int rw_dbms_exec(const char* statement);

// ---- Bundles ------------------------------------------------------------------------
// A bundle as a data source (the screens' batch receive): open binds the
// bundle's items to the destination list ("bundle \"name\" data list") and
// fetches the first row, error 74 when the bind fails; next delivers one row
// (0), 3 when the bundle is used up, -1 after showing the bundle error; close
// frees the bundle (3, or -1).
int rw_bundle_open(const char* name, const char* destinations);
int rw_bundle_next(const char* name);
int rw_bundle_close(const char* name);

// ---- Windows ----------------------------------------------------------------------

constexpr int RW_OPEN_BY_NAME = 0;
constexpr int RW_OPEN_IMAGE = 1;
constexpr int RW_OPEN_SELECT = 2;
constexpr int RW_OPEN_NO_HIDE = 0x100;
constexpr int RW_OPEN_NO_PI = 0x200;
constexpr int RW_OPEN_NO_CHANGE_HOOK = 0x400;
// Opens the report screen as a window by the low byte of flags: 0 by name at
// line 0, column 0; 1 from the memory image name points to; 2 selects the
// open window of that name. The higher bits: RW_OPEN_NO_HIDE leaves the
// window shown, RW_OPEN_NO_PI and RW_OPEN_SELECT keep the presentation layer
// out, RW_OPEN_NO_CHANGE_HOOK suppresses the change hook. In the editor state
// the window is left as the editor shows it. 0, or non-zero on failure.
int rw_window_open(const char* name, int flags);
// Whether the screen manager is in its editor state: its settable integer
// I_INXFORM, set while a screen editor works on the screens.
bool rw_in_editor();
// Frees the fonts the current screen's window owns and closes the screen
// (RW_OPEN_NO_CHANGE_HOOK: without the change hook); the result of the close.
int rw_window_close(int flags);
// Links an open screen record on top of the window stack and makes it
// current; the previous current screen.
ScreenRecord* rw_screen_push(ScreenRecord* screen);
// Unlinks the current (top) screen and makes the one below current; the
// unlinked screen, null when there is none.
ScreenRecord* rw_screen_pop();

// Polls keys while a report is produced: 0 at once when no key waits.
// Otherwise, with the editor flag cleared and EXIT and 256 standing for
// themselves, it reads keys and runs their control strings (keys 256 and EXIT
// without one close the top window) until a key without a control string,
// which is returned, or until the window count falls below its start. In
// place of the application's timers a timer of the interval (tenths of a
// second, 1 when not positive) pushes back APP20, which ends the poll, once
// the interval passes with no window opened by the keys still open, no menu
// active and no key within a further tenth. Everything is put back before it
// returns the last key read.
int rw_poll_keys(int interval);
