// The application's own functions: placeholders of the function lists, the
// prototyped functions of list 20 that work on this platform, and the
// key-change hook.
//
// Texts come back in static buffers, each valid until the function is called
// again.
#pragma once

int app_placeholder();
int app_placeholder_i(int);
int char_to_int(const char* text);
// Opens the help file that key "HelpFile" of section "Ostrivans Help" of the
// application's initialisation file names, at the context number the text
// gives (its contents for 0); without that key a message says so. 0.
int cp_WinHelp(const char* context);
// Shows the help file at a context number (0: its contents) for the window
// that has the focus (apphelp.cpp).
void app_help_open(const char* file, long context);
// The program that the desktop opens the document with (platform/assoc.h),
// as a path; an empty text when there is none.
char* findExecutable(const char* file);
int get_current_key();
char* getCurrentDirectory();
char* getEnvVar(const char* name);
int getFolderList(const char* directory, const char* field);
int listDirectory(const char* directory, const char* field);
// Puts the names of the ODBC data sources whose descriptions begin with the
// prefix (every one for a null prefix) into occurrences 1, 2, ... of the
// field. 0, or 1 when the driver manager failed.
int getODBCDataSourceNames(const char* prefix, const char* field);
// A key of the application's initialisation file "VymReportGen.ini" in the
// directory that the environment variable windir names (then in its system32
// directory); "(ERROR)" when neither holds it.
char* getIniVar(const char* section, const char* key);
// Writes a key of that file; 1, or 0 when it cannot be written. Without windir
// the process ends with exit code 1.
int setIniVar(const char* section, const char* key, const char* value);
char* int_to_ascii(int value);
int mkdirs(const char* path);
// Shows the command line, then runs it: "HIDE" keeps the program off the
// terminal (no input, output to /dev/null); a wait mode other than "NOWAIT"
// waits for it to end. 0, or -1 with a message when it cannot be started.
int rpt_CreateProcess(const char* command_line, const char* wait_mode, const char* show_mode);
int rpt_Sleep(int milliseconds);
int vym_sleep(int milliseconds);
int xlate_memofield(const char* field, const char* search, const char* replacement);
// The key-change hook (kind 5): when the current widget's memo property 8 is
// "DETECT_CAPS_LOCK" and Caps Lock is on, opens the window
// "caps_lock_is_on" at (10,10) and empties the property; notes the key, drops
// the double quote, percent and single quote characters (unless the widget's
// memo property 9 is "Y"), returns the key.
int app_key_change(int key);

// Where the hook learns whether Caps Lock is on (1) or not: the terminal
// (tty_caps_lock_on) unless replaced; null puts the terminal back. Returns the
// query it replaces.
using AppCapsLockQuery = int (*)();
AppCapsLockQuery app_caps_lock_query_set(AppCapsLockQuery query);
