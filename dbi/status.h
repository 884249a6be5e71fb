// The status variables of the database interface: 21 read-only "@" named
// values that report the outcome of every statement ("@dmretcode",
// "@dmrowcount", "@dmengerrcode"[n] ...) and six that the transaction manager
// keeps ("@tm_occ" ...).
//
// Each variable holds up to 20 occurrences, each an integer or a text cell.
// They are registered with the runtime's registry of "@" named values
// (screens/namedvalue.h) with this module's read function as access callback,
// so every read of "@dmretcode" formats the current cells into the registry's
// buffer. The variables whose occurrence count follows the engines
// (@dmengerrcode, @dmengerrmsg, the SQLSTATEs ...) are registered with the
// largest slot count seen so far over all engines, and only ever enlarged.
#pragma once

#include <string>

struct EngineRecord;

// Indexes of the variables.
enum DbiStatusIndex : int {
    DBI_ST_TMP = 0,
    DBI_ST_ENGERRCODE = 1,
    DBI_ST_ENGERRDESC = 2,
    DBI_ST_ENGERRMSG = 3,
    DBI_ST_ENGRETURN = 4,
    DBI_ST_ENGWARNCODE = 5,
    DBI_ST_ENGWARNMSG = 6,
    DBI_ST_RETCODE = 7,
    DBI_ST_RETMSG = 8,
    DBI_ST_ROWCOUNT = 9,
    DBI_ST_SERIAL = 10,
    DBI_ST_WARNCODE = 11,
    DBI_ST_WARNMSG = 12,
    DBI_ST_ERRSQLSTATE = 13,
    DBI_ST_WARNSQLSTATE = 14,
    DBI_ST_TM_INITIALIZED = 15,
    DBI_ST_TM_OCC = 16,
    DBI_ST_TM_OCC_TYPE = 17,
    DBI_ST_TM_POCC = 18,
    DBI_ST_TM_SAVE_CURSOR = 19,
    DBI_ST_TM_SEL_CURSOR = 20
};
constexpr int DBI_STATUS_COUNT = 21;
constexpr int DBI_STATUS_CELLS = 20;

// The variable's name ("@dmretcode"), null outside 0..20.
const char* dbi_status_name(int k);
// Occurrence n (-1 means 1) of variable k becomes an integer. -1 for a bad k
// or n (nothing changes).
int dbi_status_set_int(int k, int n, long value);
// The same with a text (copied; null or empty reads as empty). SM_MALLOC when
// the copy fails; -1 for a bad k or n.
int dbi_status_set_str(int k, int n, const char* text);
// An integer cell's value, a text cell's text as an integer (0 when none).
long dbi_status_get_int(int k, int n);
// A text cell's text ("" when none); an integer cell formatted into a buffer of
// the cell. Null for a bad k or n or when the buffer cannot be made. Valid
// until the cell changes.
const char* dbi_status_get_text(int k, int n);
// All cells of k become empty text cells and its count 0. -1 for a bad k.
int dbi_status_clear(int k);
// Clears every variable.
void dbi_status_clear_all();
// The highest occurrence set since the variable was last cleared.
int dbi_status_count(int k);

// Registers variable k as a named value of that element length and number of
// occurrences (replacing an earlier registration). 0, or the registry's error.
int dbi_status_register(int k, int element_length, int occurrences);
// The registry's access callback: with null data clears variable k (the value
// word); otherwise writes occurrences 1..count into data, each as text cut or
// padded with NUL bytes to exactly the element length. 0.
int dbi_status_read(const char* name, int k, void* ignored, char* data, int element_length, int count);
// The engine-independent registrations with their initial values (second
// start-up step).
void dbi_status_register_fixed();
// Raises the engine-sized registrations to the engine's slot counts (at most
// 20) when they exceed the largest seen so far.
void dbi_status_size_for_engine(const EngineRecord* engine);
// The occurrences registered for variable k (0 when it is not registered).
int dbi_status_registered_occurrences(int k);
// Gives the engine-sized variables whose registration exists their initial
// values.
void dbi_status_init_engine_values();
// Forgets the registrations (the named values stay) and clears every
// variable: the state after dm_dbi_init.
void dbi_status_forget();

// Appends text to out cut into lines at word boundaries of at most width
// characters, each line followed by "%N" and every line after the first
// preceded by indent blanks. An empty text gives one empty line.
void dbi_msg_wrap(const char* text, std::string& out, int width, int indent);
