// The built-in database dialogs and commands.
//
// Ready-made dialogs that the system menu, control strings and applications
// call: connecting to a database (choose an engine on "dmcheng", then the
// engine's own prompt, a file box for a database file, or the engine's
// connection options on "dmconn"), closing connections and choosing the
// default connection ("dmconold"), the transaction-trace switch and trace box,
// the active state of the system menu's database items, and a few small file
// functions for Zel. The dialogs are library screens of the system library;
// everything here talks to the database interface through DBMS statement
// texts (dm_dbms_noexp) and a few lookups. Values typed by the user go into
// those texts quoted as the option reader takes them back, so they reach the
// connection unchanged and cannot add options.
//
// The transaction manager's start-up installs the functions
// (dbi_dialogs_install); its request hook passes requests 9 (a connection was
// declared) and 10 (connections were closed) to dbi_menu_update.
//
// One thread; the dialog state is process-wide.
#pragma once

#include <string>

// Installs the dialogs' function lists, then dbi_menu_update(0). 0.
int dbi_dialogs_install();
// Sets the active state of the database items of the system menu for a
// reason: 0 installation, 9 a connection was made, 10 connections were
// closed. 0.
int dbi_menu_update(int reason);

// Sets the title of the current screen's window.
void dbi_dialog_title_set(const char* title);

// The connection name proposed for an engine: "dm_" + the first three
// characters of its name + the first number from 0 that no declared
// connection uses + "_conn".
std::string dbi_dialog_connection_name(const char* engine);

extern "C" {
// Connect dialog for an engine and a connection name (empty: chosen on the
// engine dialog). 0 after connecting, the result of opening a dialog window,
// -1 when the file box was cancelled, or the failing statement's result.
int dm_connect(const char* engine, const char* connection);
// The database dialog by mode: 1 connect, 2 close a connection, 3 and 4
// choose the default connection.
int dm_handle_connect(int mode);
// Switches the transaction trace and its two menu items. 0.
int sm_tm_trace(int on);
// The trace box: the statement in progress (passwords masked) in a message
// box titled "Transaction Trace"; nothing for "ONENTRY". 0.
int dm_trace(const char* statement, const char* engine, int context);
// The buttons of "dmcheng" and "dmconn".
int dm_ok_dmcheng(const char* screen);
int dm_cancel_dmcheng(const char* screen);
int dm_ok_dmconn(const char* screen);
int dm_cancel_dmconn(const char* screen);
int dm_browse_dmconn(const char* screen);
// A file chosen in the file box, or the empty text.
char* dm_filebox(const char* directory, const char* filter, const char* title, int options);
// Edits a field in the external editor; the empty text.
char* dm_editor(const char* field);
// Zel file functions over ten slots (0 to 9).
int dm_zel_fopen(const char* name, const char* mode);
int dm_zel_fclose(int slot);
int dm_zel_fputs(int slot, const char* text);
char* dm_zel_fgetline(int slot);
}

// The screen functions (name, context flags) and field functions (field
// number, contents, occurrence, context flags) of the dialog screens.
int dm_scr_dmcheng(const char* screen, int flags);
int dm_scr_dmconn(const char* screen, int flags);
int dm_get_eng_names(const char* screen, int flags);
int dm_ff_dmcheng(int field, char* contents, int occurrence, int flags);
int dm_ff_dmconn(int field, char* contents, int occurrence, int flags);
int dm_get_con_info(int field, char* contents, int occurrence, int flags);
int dm_update_connection_elements(int field, char* contents, int occurrence, int flags);
int dm_valid_connect(int field, char* contents, int occurrence, int flags);

// Closes every Zel file slot and forgets the dialog state (between tests).
void dbi_dialogs_forget();
