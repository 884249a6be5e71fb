// The ODBC engine: the database interface's engine over an ODBC driver
// manager (unixODBC), registered as the engine "odbc".
//
// odb_support is the engine's support routine. It speaks the ODBC 2 call
// interface: an environment for the engine, a connection handle for every
// open connection (connected with SQLConnect, or with SQLDriverConnect when
// a database, a connection string or a completion mode is given) and a
// statement handle for every prepared cursor. Each connection learns its data
// source when it opens: the data types the driver lists (and what to bind in
// place of a type it lacks), which catalog functions it offers, whether rows
// can be fetched in blocks, its outer-join support and the DBMS's name, which
// switches on the workarounds some DBMSs need. Every ODBC diagnostic is posted
// into the interface's status (SQLSTATE, native code, text), with any
// password of a connection string masked.
//
// The engine's own connection keywords are COMPLETION, CONN_STRING,
// DATASOURCE and DISCONNECT_BEHAVIOR; its driver options "new_date_binding",
// "force_date_convert", "long_escape_seq" and "extended_fetch"; its connection
// options "oracle_empty_string", "force_date_convert", "long_date_bind",
// "force_char_binding", "count_decimal_digits", "no_null_bind_parameter" and
// "bind_set_scale". Statements beginning "CATALOG_FUNCTION " run an ODBC
// catalog function with the cursor's bind values as its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ConnectionRecord;

extern "C" {
// The engine's support routine (an EngineSupportRoutine).
int odb_support(int op);
// 1 when cursors of the current connection survive a commit and a rollback
// (both SQL_CB_PRESERVE), else 0. Installed as "dm_odb_preserves_cursor()".
int dm_odb_preserves_cursor(void);
}

// Name under which the start-up engine table registers the routine.
constexpr const char* ODB_ENGINE_NAME = "odbc";

// One data type entry: {SQL type, supported} in the list of a data source,
// {SQL type, substitute} in a substitution table.
struct OdbcTypeEntry {
    int16_t sql_type;
    int16_t value;
};
constexpr int ODB_TYPES_MAX = 19;
constexpr int ODB_TYPE_MAP_SIZE = 20;

// Builds the substitution table from the types a data source lists: each
// default type maps to itself when listed, else to the first listed type of
// its candidates, else to SQL_CHAR.
void odb_type_map_build(const OdbcTypeEntry* types, int type_count, OdbcTypeEntry* map);
// The substitute of a type (the type itself when the table lacks it).
int odb_type_substitute(const OdbcTypeEntry* map, int sql_type);
// Adds a type from the driver's list (DATA_TYPE column) to `types`: skipped
// when it equals the previous entry or the list is full. *count grows.
void odb_type_list_add(OdbcTypeEntry* types, int* count, int sql_type);

// The input string of SQLDriverConnect: "DSN=%s;", "UID=%s;", "PWD=%s;",
// "DB=%s;" for each non-empty value, then the connection string as it is.
std::string odb_conn_input_build(const char* datasource, const char* user, const char* password,
                                 const char* database, const char* conn_string);

// Takes the completed connection string a driver returned into the
// connection's options: UID becomes USER, DB the DATABASE option, DSN the
// DATASOURCE keyword; passwords (PWD, PASSWORD) are never stored; every other
// element is appended to CONN_STRING. Values in braces may hold ";". 0,
// DM_BAD_ARGS when the text is longer than the reported length, SM_MALLOC.
int odb_conn_string_absorb(ConnectionRecord* conn, const char* text, int reported_length);

// A text with the values of "PWD=" and "PASSWORD=" parts replaced by
// asterisks (a diagnostic that echoes a connection string).
std::string odb_mask_secrets(const char* text);

// The escape form of date-time literals and outer joins: 1 long (the
// default), 0 short (driver option "long_escape_seq").
int odb_long_escape();

// Formats the date-time record (seconds, minutes, hours, day, month from 0,
// years since 1900; hours -2: a date without time; years -2000: a time
// without date) as an SQL literal in the current escape form (literal
// nonzero) or as a plain date-time text, into out (size bytes, always
// terminated). informix makes every literal a timestamp. The full length.
int odb_date_format(const int* record, bool literal, bool informix, char* out, std::size_t size);
// Reads a date-time text into the record (fields not in the text are kept).
void odb_date_parse(const char* text, int* record);

// Number of catalog functions.
constexpr int ODB_CATALOG_FUNCTIONS = 11;
