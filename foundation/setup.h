// Set-up variables and set-up files.
//
// One table holds the runtime's configuration: 23 string options (sm_soption),
// 22 start-up values (file names, libraries and modules needed at start-up),
// 22 pre-set slots that the presentation driver fills from its initialisation
// file before start-up, the terminal type, the base directory SMBASE and the
// version text. The behaviour options live in the table of sm_option; set-up
// files set them through it.
//
// Values are multi-texts: texts each ended by NUL, the whole ended by an empty
// text. A text that begins with "(" carries the terminal types it applies to,
// "(vt100|xterm)value": setup_select picks the text for the current terminal
// type, and empty parentheses (or no parentheses) match every terminal.
//
// Precedence, lowest first: built-in defaults, the set-up file SMVARS, the
// set-up file SMSETUP, environment variables of the same names, pre-set slots.
//
// Set-up file (binary object file of kind 9; integers big-endian):
//
//   file header   kind 9, version 0x05xx to 0x07xx (high byte 5, 6 or 7)
//   type 10       behaviour options: count n; n pairs {s16 option, s16 value};
//                 options outside 0-91 are ignored
//   type 11       string options: count n; n pairs {u16 index, u16 offset},
//                 then the text area to the end of the record; each value is
//                 the multi-text at its offset in the text area; indexes above
//                 22 are ignored
//   type 12       start-up values, laid out as type 11; indexes above 21 ignored
//   type 255      end record
//
// Other record types are skipped. A count whose pairs do not fit the record,
// an offset outside the text area or a multi-text that runs past it makes the
// file damaged (-1); nothing of such a record is applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sm_setup.h"

struct KvFile;

constexpr int SETUP_STRING_OPTIONS = 23;
constexpr int SETUP_STARTUP_VALUES = 22;
constexpr int SETUP_PRESETS = 22;
constexpr int SETUP_BEHAVIOUR_OPTIONS = 92;
constexpr size_t SETUP_TERM_MAX = 29;  // characters of the terminal type
// The base directory when neither the set-up nor the environment names one.
constexpr const char* SETUP_DEFAULT_BASE = "/ostrivan";

// Object type and record types of set-up files.
constexpr int SETUP_FILE_KIND = 9;
constexpr int SETUP_REC_OPTIONS = 10;
constexpr int SETUP_REC_STRINGS = 11;
constexpr int SETUP_REC_STARTUP = 12;
// The version the writer stores; readers accept high bytes 5 to 7.
constexpr unsigned SETUP_FILE_VERSION = 0x0502;

// Pre-set slots.
enum SetupPreset {
    SP_SMBASE = 0,  // read directly as the base directory
    SP_SMTERM = 1,
    SP_SMPATH = 2,
    SP_SMVARS = 3,  // read directly as the first set-up file's name
    SP_SMUSER = 4,  // read directly as the user name
};

// Where the terminal type came from.
enum class SetupTermSource { none, table, preset, environment, asked };

// The set-up table. One instance; read it through setup_table_get and change it
// only through the functions below.
struct SetupTable {
    char* string_options[SETUP_STRING_OPTIONS];  // owned multi-texts or null
    char* startup_values[SETUP_STARTUP_VALUES];  // owned multi-texts or null
    char* presets[SETUP_PRESETS];                // owned one-text multi-texts or null
    char terminal[SETUP_TERM_MAX + 1];           // terminal type, "" when unknown
    SetupTermSource terminal_source;
    char* base_dir;                              // SMBASE, computed once; owned
    char* version_text;                          // "5.2" after the first load; owned
    bool terminal_asked;                         // the last selection had to ask
    bool loaded;                                 // setup_init has run
    bool setup_read;                             // setup_load has begun at least once
    int edit_mode_word;                          // SETUP_EDIT_DOTS
    int keyboard_sizing_word;                    // SETUP_SIZING_ALLOWED
};

// Bits of the set-up words the form interaction reads. The empty-field word:
// SETUP_EMPTY_FIELDS makes fields and list items without a value count as
// empty for display and cursor movement (as option IXO5_COMPATIBLE does), and
// keeps the cursor off empty list boxes and empty group members even for keys
// that may stop there. It is the application's compatibility option
// ixo5_prot_empty_lb (APP_OPT1_PROT_EMPTY_LB of the first option word), which
// the application sets as a property of the application object. The edit-mode
// options word: SETUP_EDIT_DOTS shows a dot in every second background column
// of a screen in edit mode. Both words are 0 at start and survive
// setup_table_reset.
constexpr int SETUP_EMPTY_FIELDS = 0x02;
constexpr int SETUP_EDIT_DOTS = 0x02;
// The keyboard-sizing permission word: moving and sizing windows from the
// keyboard is allowed while it is 0 or has SETUP_SIZING_ALLOWED. 0 at start.
constexpr int SETUP_SIZING_ALLOWED = 0x04;
enum SetupWord { SETUP_WORD_EMPTY_FIELD = 0, SETUP_WORD_EDIT_MODE = 1, SETUP_WORD_KEYBOARD_SIZING = 2 };
// A set-up word's value; 0 for an unknown word.
int setup_word(int which);
// Sets a set-up word; returns its previous value (0 and no change for an
// unknown word).
int setup_word_set(int which, int value);

// The table (read-only view).
const SetupTable* setup_table_get();

// ---- Names -------------------------------------------------------------------

// The variable name of a string option or a start-up value; null for an index
// without one or out of range.
const char* setup_string_option_name(int index);
const char* setup_startup_value_name(int index);
// The index of a string option or start-up value by variable name, or -1.
int setup_string_option_index(const char* name);
int setup_startup_value_index(const char* name);
// The variable name of a pre-set slot, or null.
const char* setup_preset_name(int slot);

// ---- Loading -------------------------------------------------------------------

// The one-time set-up: setup_load, setup_open_libraries, then every string
// option re-selected for the terminal type. Returns the result of setup_load
// (0, -1 when SMVARS was not found or unreadable, or the positive code of a
// failed SMSETUP file), a code below -1 from setup_load at once, or the
// non-zero result of setup_open_libraries. Runs once; later calls return 0.
int setup_init();

// Fills the table; see setup.cpp for the order of the steps. block, when not
// null, is a set-up file image of `length` bytes read first (with a length of 0
// it is read through its end record, as images without a known length are).
// Returns the result of reading SMVARS (0, -1 not found or damaged, -7 wrong
// version), or the positive code -r of a failed SMSETUP file.
int setup_load(const void* block = nullptr, long length = 0);

// Reads one set-up file from an open file object. With override the file's
// values replace those set; without it values already set (non-zero options)
// are kept. 0; -1 other kind, unreadable or damaged; -7 version outside 5-7.
int setup_file_read(KvFile* file, bool override_values);

// Opens the libraries of SMFLIBS, loads the colour and font file of SMCOLMAP and
// passes SMUNITS to the presentation layer. 0, or the last failure of a library
// open minus 2.
int setup_open_libraries();

// The first library of the last setup_open_libraries that could not be opened,
// as SMFLIBS names it, with the open's result (sm_l_open's) in *result; null
// (and 0) when every library opened. The text lives until the next opening.
const char* setup_failed_library(int* result);

// The function setup_open_libraries opens a library with (sm_l_open unless
// replaced); returns the previous one. Lets tests watch the opens.
using SetupLibraryOpen = int (*)(const char* name);
SetupLibraryOpen setup_set_library_open(SetupLibraryOpen open);

// Frees every start-up value except SMTPXIF and SMINITZEL and clears the
// terminal-type-asked flag (after start-up).
void setup_values_free();

// Frees the whole table and forgets that it was loaded, the base directory and
// the terminal type, so that the next setup_init starts afresh.
void setup_table_reset();

// ---- Values ------------------------------------------------------------------

// A string option's stored multi-text, or null; the table keeps it (valid until
// the option changes). Unlike sm_soption it neither clears nor cuts the value.
const char* setup_string_option(int index);
// A start-up value's multi-text, or null; valid until the value changes.
const char* setup_startup_value(int index);
// Sets a start-up value to a copy of text as a one-text multi-text (null or
// empty clears it). 0, or -1 for a bad index or when memory runs out.
int setup_startup_value_set(int index, const char* text);

// The part of a stored value for the current terminal type: a pointer into
// value (valid as long as the value), or null. With no_prompt set an unknown
// terminal type gives null; else the user is asked on the console (see
// setup.cpp), and an empty answer or "q" ends the process with code 0.
const char* setup_select(const char* value, bool no_prompt);

// Calls fn for every item of a list text (items separated by "|" or ";",
// blanks before an item and at its end not part of it). The result is the last
// non-zero result of fn, else 0.
int setup_list_foreach(const char* text, int (*fn)(const char* item, void* context),
                       void* context);

// Pre-set slots: setup_preset_set stores a copy of text (null empties the
// slot); 0, or -1 for a slot outside 0-21 or when memory runs out.
// setup_preset_get gives the slot's text or null.
int setup_preset_set(int slot, const char* text);
const char* setup_preset_get(int slot);

// The base directory: pre-set slot 0, else the environment variable SMBASE,
// else "/ostrivan"; computed at the first call (or load) and kept.
const char* setup_smbase();

// The names under which the first set-up file is looked for when neither the
// pre-set slot nor SMVARS names it: "<base>/config/smvars.bin", then
// "<base>/smvars.bin".
std::vector<std::string> setup_default_vars_names(const char* base);

// The terminal type ("" when unknown), and its replacement (at most 29
// characters kept; null or empty forgets it).
const char* setup_terminal_type();
void setup_terminal_type_set(const char* text);
// The version text, or null before the first load.
const char* setup_version_text();

// The environment lookup of set-up variables: the installed hook, else the
// process environment. An empty value counts as not set (null).
using SetupGetenvHook = const char* (*)(const char* name);
const char* setup_getenv(const char* name);
SetupGetenvHook setup_set_getenv_hook(SetupGetenvHook hook);

// The console that setup_select asks on (standard input and output unless
// replaced); returns nothing. For tests.
void setup_set_console(FILE* in, FILE* out);

// ---- Multi-texts ---------------------------------------------------------------

// The length in bytes of a multi-text up to and including its ending empty
// text; 1 for an empty multi-text.
size_t setup_multitext_size(const char* value);

// ---- Writing set-up files ------------------------------------------------------

// The content of a set-up file, for its writer.
struct SetupFileContent {
    struct Option { int number; int value; };
    struct Value { int index; std::string texts; };  // texts: a multi-text without its final NUL
    std::vector<Option> options;
    std::vector<Value> strings;   // string options
    std::vector<Value> startup;   // start-up values
};

// Writes a whole set-up file (header, records, end record) at the file's
// position. 0, or -1 when a write fails or a record would not fit its 16-bit
// offsets.
int setup_file_write(KvFile* file, const SetupFileContent& content);
