// Cursor option statements: the small DBMS statements that shape what the
// current cursor does with its next statement and its rows.
//
//   CATQUERY [cursor] [TO] FILE name | FILENAME 'name' | item  [HEADING ON|OFF] [SEPARATOR 'text']
//   REDIRECT [cursor] [TO] file [TEE]
//   ALIAS, SELECT_ALIASES, FORMAT   entries by position ("a, -, c") or by name ("price cost")
//   COLUMN_NAMES item, item ...     items that receive the result columns' names
//   DESCRIBE name type length ...   column descriptions that replace the engine's
//   TYPE name type[(n[,d])] ...     declared types the engine is told
//   SUPREPS, UNIQUE  * | n, name ... columns whose repeated values are suppressed
//   SET [EXECUTE_ALL | STOP_AT_FETCH | SINGLE_STEP | KEEP_WITH_LOCKS | KEEP_WITH_NOLOCKS | engine text]
//   START [n], OCCUR clause
//
// Each statement only records its settings; fetching and moving rows read
// them through the lookups below. The settings the cursor record has room for
// (output file, heading and TEE bits, separator, start row, occurrences,
// execution mode) live there; the lists live in a DbiCursorOptions kept per
// cursor by this module, created on first use and freed with
// dbi_cursor_options_free when the cursor goes.
//
// Every handler works on the current cursor (named by a WITH CURSOR prefix,
// else the statement connection's default cursor) and answers 0 or a message
// number for the statement runner to post; DM_NO_CURSOR when there is none.
#pragma once

#include <string>
#include <vector>

#include "dbi/cursor.h"

// A text given for a result column, by position (from 0) or by name.
struct DbiColumnText {
    int position;      // -1 for an entry by name
    std::string name;  // the column name of an entry by name
    std::string text;
};

// One DESCRIBE entry: a missing type is empty, a missing length 0.
struct DbiDescribeEntry {
    std::string name;
    std::string type;
    int length;
};

// One TYPE entry.
struct DbiTypeEntry {
    std::string name;
    int code;      // the engine's type code
    int length;    // 0 when none was given
    int decimals;  // -1 when none were given
};

// The lists of a cursor.
struct DbiCursorOptions {
    std::vector<DbiColumnText> aliases;
    std::vector<DbiColumnText> formats;
    std::vector<std::string> column_names;  // item references, by position
    std::vector<DbiDescribeEntry> describes;
    size_t describe_next = 0;
    std::vector<DbiTypeEntry> types;
    bool supreps = false;                   // the two lists below exist
    std::vector<int> supreps_numbers;
    std::vector<std::string> supreps_names; // "*" for every column
    std::string row_target;                 // name of the row target as written
};

// Statement handlers, with the text after the keyword.
int dbi_catquery_statement(const char* text);
int dbi_redirect_statement(const char* text);
int dbi_type_statement(const char* text);
// ALIAS and SELECT_ALIASES.
int dbi_alias_statement(const char* text);
int dbi_format_statement(const char* text);
int dbi_column_names_statement(const char* text);
int dbi_describe_statement(const char* text);
int dbi_supreps_statement(const char* text);
int dbi_set_statement(const char* text);
int dbi_start_statement(const char* text);
int dbi_occur_statement(const char* text);
// Dispatches a cursor option statement by its code (interp.h); any other
// statement that the interpreter does not handle is DM_NOTSUPPORTED.
int dbi_cursor_option_statement(int code, const char* text);

// The cursor's lists; null when the cursor has none yet (create: made empty).
DbiCursorOptions* dbi_cursor_options(const CursorRecord* cursor, bool create);
// Frees the lists of a cursor that is being freed. Null is ignored.
void dbi_cursor_options_free(const CursorRecord* cursor);

// Lookups of the current cursor, used while rows are fetched and moved.
// column is the column number from 1. The name a column is stored under: the
// alias for its position, else for its name, else the name itself. The
// pointer stays valid until the cursor's aliases change.
const char* dbi_alias_name(const char* column_name, int column);
// The format given for the column, or null.
const char* dbi_format_text(const char* column_name, int column);
// 1 when the column's repeated values are suppressed.
int dbi_supreps_listed(const char* column_name, int column);
// The row target's name as written ("" when none).
const char* dbi_row_target_name(const CursorRecord* cursor);
// After the cursor's statement ran: puts the name of result column i into the
// item named at position i of the column-name list. 0 or the item's error.
int dbi_column_names_store(CursorRecord* cursor);
// Number of column-name entries of the cursor (0 when none).
int dbi_column_names_count(const CursorRecord* cursor);
// DESCRIBE entries: dbi_describe_count puts their number into the engine's
// index and answers 0, or -1 when the cursor has none; dbi_describe_next
// answers 0 when the next entry described its column (DMOP_COLUMN_NAME), -1
// when the engine must describe it itself.
int dbi_describe_count();
int dbi_describe_next();
