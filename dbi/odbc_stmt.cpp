// The ODBC engine: statements, binding and fetching; see odbc.h.
//
// A cursor's block holds its statement handle, which columns are bound with
// SQLBindCol, and the lengths and indicators ODBC writes for them (SQLLEN
// each, rows_per_fetch of them per column, column after column). Result
// columns are bound straight onto the interface's row buffers; a column that
// follows an unbound one is read with SQLGetData after each fetch. Rows are
// fetched in blocks with SQLExtendedFetch when the driver allows it.
//
// Parameters are described by the driver when it can; otherwise their SQL
// type comes from the interface's type and the data source's substitution
// table. A value the data source cannot convert from text is converted here
// (integers, floating values, dates and times).
//
// Text crosses the driver in UTF-8, the narrow encoding of the drivers of this
// platform: statement texts and text parameters are converted from the
// runtime's code page 1252, and text columns are fetched into buffers of the
// engine's and converted back into the interface's buffers, a character that
// the code page lacks becoming '?'. (The drivers' wide calls are no way
// round it: the driver manager hands a wide statement text to a driver
// without them in ISO 8859-1.)
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "dbi/bind.h"
#include "dbi/fetch.h"
#include "dbi/odbc_private.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "platform/codepage.h"
#include "sm_alloc.h"

namespace {

constexpr int kNeedsPrepare = 11;   // EXEC_IMMEDIATE: run it through the default cursor
// The blank at the end belongs to the prefix, so the text after it begins directly with the name
// of the catalog function.
constexpr std::string_view kCatalogPrefix = "CATALOG_FUNCTION ";
constexpr int kNameMax = 255;
// Largest 32-bit signed number. It serves as the mark of an unknown column size and as the limit
// above which a reported size no longer fits the interface's int fields.
constexpr SQLULEN kSizeUnknown = 2147483647;
constexpr int kLongTextMax = 1000000;

// DBI type codes.
constexpr int kDbiFloat = 7;
constexpr int kDbiDouble = 8;
constexpr int kDbiDate = 18;
// Lies outside the low five bits, so kind & 0x1f yields the type whether or not the value is NULL.
constexpr int kDbiNull = 0x20;


// Only the text is folded to upper case, so the prefix must be given in upper case or it cannot
// match.
bool starts_nocase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t k = 0; k < prefix.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
    return true;
}

// Null is answered with false, which lets the operations pass the engine's arg without testing it
// first.
bool is_catalog_text(const char* text) { return text != nullptr && starts_nocase(text, kCatalogPrefix); }

// The value type of a bound or read column, by the type used for moving it.
SQLSMALLINT value_type_of(int type) {
    // The mask drops the flag bits above the type. Dates fall under the default and move as text,
    // which odb_op_date then takes apart.
    switch (type & 0x1f) {
        case kDbiFloat:
        case kDbiDouble: return SQL_C_DOUBLE;
        case DBI_TYPE_BINARY: return SQL_C_BINARY;
        default: return SQL_C_CHAR;
    }
}

// Opens the second connection of a cursor on a driver that allows one
// active statement per connection.
int second_connection_open(OdbcCursorBlock* block, OdbcConnBlock* conn) {
    // The handle goes straight into the block, which is how odb_cursor_block_free later recognises
    // a connection of the cursor's own: it differs from that of the connection block.
    if (!odb_rc(SQLAllocConnect(odb_henv, &block->hdbc))) {
        block->hdbc = SQL_NULL_HDBC;
        return odb_post_diagnostics(SQL_NULL_HSTMT) != 0 ? -1 : -1;
    }
    const char* text = conn->conn_string != nullptr ? conn->conn_string : "";
    char out[256] = "";
    SQLSMALLINT out_length = 0;
    // The result is tested here without being recorded, because a refusal may still be made good
    // by SQLConnect below. Whichever call came last is recorded by odb_rc after that.
    SQLRETURN rc = SQLDriverConnect(block->hdbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text)), SQL_NTS,
                                    reinterpret_cast<SQLCHAR*>(out), sizeof out, &out_length, SQL_DRIVER_COMPLETE);
    if (!odb_succeeded(rc)) {
        // The text written after SQLConnect is taken apart again.
        std::string_view s(text);
        // In "DSN=sales;UID=ann;PWD=pw" uid is 9 and pwd is 17: the source name is the 5
        // characters from 4, the user the 17 - 9 - 5 = 3 characters from 14, and the password
        // everything from 22 on, further semicolons included.
        size_t uid = s.find(";UID=");
        size_t pwd = s.find(";PWD=");
        if (s.substr(0, 4) == "DSN=" && uid != std::string_view::npos && pwd != std::string_view::npos && uid < pwd) {
            std::string dsn(s.substr(4, uid - 4));
            std::string user(s.substr(uid + 5, pwd - uid - 5));
            std::string password(s.substr(pwd + 5));
            rc = SQLConnect(block->hdbc, reinterpret_cast<SQLCHAR*>(dsn.data()), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(user.data()), SQL_NTS,
                            reinterpret_cast<SQLCHAR*>(password.data()), SQL_NTS);
            std::fill(password.begin(), password.end(), '\0');
        }
    }
    std::memset(out, 0, sizeof out);
    if (!odb_rc(rc)) {
        odb_post_diagnostics(SQL_NULL_HSTMT);
        // The handle is freed and set to null here, so that the cleanup of the block, which the
        // caller runs next, does not try to end a transaction or disconnect on it.
        SQLFreeConnect(block->hdbc);
        block->hdbc = SQL_NULL_HDBC;
        return -1;
    }
    odb_post_diagnostics(SQL_NULL_HSTMT);
    // The second connection takes over the autocommit mode of the first, since the cursor's work
    // is done on it. A failure is posted but does not fail the opening.
    odb_rc(SQLSetConnectOption(block->hdbc, SQL_AUTOCOMMIT,
                               conn->autocommit != 0 ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF));
    odb_post_diagnostics(SQL_NULL_HSTMT);
    return 0;
}

// Forgets a cursor's block after a failed preparation or a close.
void cursor_block_forget(CursorRecord* cursor, OdbcCursorBlock* block) {
    // Drops the block together with both references to it, the cursor's and the environment's. The
    // cursor's is cleared only when it still points to this block. Callers must not touch the
    // block afterwards.
    odb_cursor_block_free(block);
    if (cursor != nullptr && cursor->engine_block == block) cursor->engine_block = nullptr;
    odb_env()->cur_cursor = nullptr;
}

// True when a text holds a byte that UTF-8 writes otherwise.
bool has_high_bytes(std::string_view text) {
    // Bytes below 0x80 are the same in code page 1252 and UTF-8, so a text without higher bytes
    // can be handed to the driver as it stands, with no copy.
    return std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A newly allocated zero-terminated copy of a text in UTF-8, or null.
char* utf8_copy(std::string_view text) {
    // The copy comes from sm_fmalloc and belongs to the caller; bind_parameter keeps it in
    // param_text, where params_free releases it.
    const std::string utf8 = cp1252_to_utf8(text);
    auto* copy = static_cast<char*>(sm_fmalloc(utf8.size() + 1));
    if (copy != nullptr) std::memcpy(copy, utf8.c_str(), utf8.size() + 1);
    return copy;
}

// Converts a UTF-8 value of a driver (length bytes, or up to its terminating
// zero when the length is unknown) into a row of the interface's buffer of
// size bytes; returns the length of the converted text.
SQLLEN text_from_driver(const char* bytes, SQLLEN length, int capacity, char* out, int size) {
    // With no room for even the terminating zero nothing is written to out.
    if (size <= 0) return 0;
    // The last byte of a row is left for the zero, so at most capacity - 1 bytes count as text
    // even when the driver reports a longer value.
    const size_t available = strnlen(bytes, static_cast<size_t>(std::max(capacity - 1, 0)));
    // A negative length, such as SQL_NO_TOTAL, means the driver did not know it; then the
    // terminating zero decides. Callers deal with SQL_NULL_DATA before they come here.
    const size_t n = length >= 0 ? std::min(static_cast<size_t>(length), available) : available;
    const std::string text = utf8_to_cp1252(std::string_view(bytes, n));
    // Only what fits is copied, while the length returned is that of the whole converted text: 15
    // characters for a size of 11 copy 10 and return 15, which tells the caller that the value was
    // cut.
    const size_t kept = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(out, text.data(), kept);
    out[kept] = '\0';
    // A value the driver cut off stays longer than the buffer.
    if (length >= 0 && static_cast<size_t>(length) > n) return std::max<SQLLEN>(static_cast<SQLLEN>(text.size()), size);
    return static_cast<SQLLEN>(text.size());
}

// The bytes a driver needs for a row of text that fills size bytes of the
// interface's buffer in code page 1252: four for each character (the longest
// UTF-8 sequence), and the terminating zero.
int utf8_capacity(int size) { return std::max(size - 1, 0) * 4 + 1; }

// The array has bound_count entries, so this must run before bound_count changes;
// odb_op_column_count and odb_op_cursor_reset keep that order by calling length_ind_free first.
void text_columns_free(OdbcCursorBlock* block) {
    if (block->text_columns == nullptr) return;
    for (int k = 0; k < block->bound_count; ++k) sm_ffree(block->text_columns[k].bytes);
    sm_ffree(block->text_columns);
    block->text_columns = nullptr;
}

// Releases everything the column bindings point to. Text columns are made only once length_ind
// exists, so the early return cannot leave a bound text buffer behind. The marks in block->bound
// are not touched: a caller that keeps the array must clear them itself.
void length_ind_free(OdbcCursorBlock* block) {
    text_columns_free(block);
    if (block->length_ind == nullptr) return;
    // The driver holds the addresses of the lengths and buffers, and a later fetch would write
    // through them, so the columns are unbound as well. This needs the statement handle, hence
    // callers drop the statement afterwards.
    if (block->hstmt != SQL_NULL_HSTMT) SQLFreeStmt(block->hstmt, SQL_UNBIND);
    sm_ffree(block->length_ind);
    block->length_ind = nullptr;
    block->length_ind_rows = 0;
    block->length_ind_columns = 0;
}

// Both arrays have param_count entries and are made and released together. The driver reads
// through these addresses when it executes, so free them only when the statement will not run
// again with the present bindings.
void params_free(OdbcCursorBlock* block) {
    if (block->param_len == nullptr) return;
    for (int k = 0; k < block->param_count; ++k) {
        sm_ffree(block->param_len[k]);
        sm_ffree(block->param_text[k]);
    }
    sm_ffree(block->param_len);
    sm_ffree(block->param_text);
    block->param_len = nullptr;
    block->param_text = nullptr;
    block->param_count = 0;
}

// The length cell of parameter index (from 1), made on first use; cells never
// move once made, because ODBC keeps their addresses until execution.
SQLLEN* param_cell(OdbcCursorBlock* block, int index) {
    // Parameters count from 1. The caller cannot tell this null from a failed allocation and
    // answers SM_MALLOC for both.
    if (index < 1) return nullptr;
    if (index > block->param_count) {
        // Binding parameters 1, 2, 3 and 5 in turn gives sizes 1, 2, 4 and 8; a jump beyond the
        // double, say to 10 from a size of 4, gives exactly 10.
        int count = std::max(index, block->param_count * 2);
        auto* cells = static_cast<SQLLEN**>(sm_fmalloc(sizeof(SQLLEN*) * static_cast<size_t>(count)));
        auto* texts = static_cast<char**>(sm_fmalloc(sizeof(char*) * static_cast<size_t>(count)));
        if (cells == nullptr || texts == nullptr) {
            // The block still holds its old arrays at this point, so the parameters bound before
            // stay valid after a failed growth.
            sm_ffree(cells);
            sm_ffree(texts);
            return nullptr;
        }
        std::memset(cells, 0, sizeof(SQLLEN*) * static_cast<size_t>(count));
        std::memset(texts, 0, sizeof(char*) * static_cast<size_t>(count));
        if (block->param_len != nullptr) {
            // Only the pointers move into the larger arrays. The cells and texts stay where they
            // are, which keeps the addresses given to the driver valid.
            std::memcpy(cells, block->param_len, sizeof(SQLLEN*) * static_cast<size_t>(block->param_count));
            std::memcpy(texts, block->param_text, sizeof(char*) * static_cast<size_t>(block->param_count));
        }
        sm_ffree(block->param_len);
        sm_ffree(block->param_text);
        block->param_len = cells;
        block->param_text = texts;
        block->param_count = count;
    }
    // A parameter bound again gets the same cell, so its address does not change between
    // executions.
    SQLLEN*& cell = block->param_len[index - 1];
    if (cell == nullptr) {
        cell = static_cast<SQLLEN*>(sm_fmalloc(sizeof(SQLLEN)));
        if (cell != nullptr) *cell = 0;
    }
    return cell;
}

// The number of a text field at offset, or 0 when the text is too short.
int field_at(const char* text, size_t length, size_t offset) {
    // atoi stops at the first character that is not a digit, so the separators are skipped by the
    // offsets and not checked: "12:34:56" at offset 3 gives 34.
    return offset < length ? std::atoi(text + offset) : 0;
}

// SQL_CVT_ bit of an SQL type (0 for types that are not converted here).
uint32_t convert_bit(int sql_type) {
    // Every type from SQL_NUMERIC to SQL_TIMESTAMP, the range bind_parameter asks about, has its
    // bit here. A 0 would read there as "the source cannot convert this from text" and send the
    // value to value_convert.
    switch (sql_type) {
        case SQL_NUMERIC: return SQL_CVT_NUMERIC;
        case SQL_DECIMAL: return SQL_CVT_DECIMAL;
        case SQL_INTEGER: return SQL_CVT_INTEGER;
        case SQL_SMALLINT: return SQL_CVT_SMALLINT;
        case SQL_FLOAT: return SQL_CVT_FLOAT;
        case SQL_REAL: return SQL_CVT_REAL;
        case SQL_DOUBLE: return SQL_CVT_DOUBLE;
        case SQL_DATE: return SQL_CVT_DATE;
        case SQL_TIME: return SQL_CVT_TIME;
        case SQL_TIMESTAMP: return SQL_CVT_TIMESTAMP;
        default: return 0;
    }
}

// Converts a text parameter into the binary form of its SQL type. The new
// value replaces the record's (which owns it from then on). 0 or SM_MALLOC.
int value_convert(OdbcBindFields& f, int sql_type, SQLSMALLINT* value_type) {
    // A missing value is converted like an empty text, which gives a number of 0 or a timestamp
    // with all fields 0.
    const char* text = *f.value != nullptr ? *f.value : "";
    const size_t length = std::strlen(text);
    void* converted = nullptr;
    int size = 0;
    if (sql_type == SQL_INTEGER || sql_type == SQL_SMALLINT) {
        // A small integer also travels as a 32-bit SQL_C_LONG; the driver narrows it to the SQL
        // type of the parameter. strtol stops at the first character that is no digit, so "12.7"
        // is sent as 12.
        auto* v = static_cast<SQLINTEGER*>(sm_fmalloc(sizeof(SQLINTEGER)));
        if (v != nullptr) *v = static_cast<SQLINTEGER>(std::strtol(text, nullptr, 10));
        converted = v;
        size = static_cast<int>(sizeof(SQLINTEGER));
        *value_type = SQL_C_LONG;
    } else if (sql_type == SQL_DATE || sql_type == SQL_TIME || sql_type == SQL_TIMESTAMP) {
        // The length of the text chooses the structure, not the SQL type: 8 characters are
        // hh:mm:ss, 10 are yyyy-mm-dd, anything else is read as a timestamp. A timestamp parameter
        // with a text of 10 is thus sent as SQL_C_DATE and widened by the driver.
        if (length == 8) {
            auto* v = static_cast<TIME_STRUCT*>(sm_fmalloc(sizeof(TIME_STRUCT)));
            if (v != nullptr) {
                v->hour = static_cast<SQLUSMALLINT>(field_at(text, length, 0));
                v->minute = static_cast<SQLUSMALLINT>(field_at(text, length, 3));
                v->second = static_cast<SQLUSMALLINT>(field_at(text, length, 6));
            }
            converted = v;
            size = static_cast<int>(sizeof(TIME_STRUCT));
            *value_type = SQL_C_TIME;
        } else if (length == 10) {
            // "2024-03-15" is cut at offsets 0, 5 and 8 into 2024, 3 and 15. ODBC counts months
            // from 1, unlike the interface's date record.
            auto* v = static_cast<DATE_STRUCT*>(sm_fmalloc(sizeof(DATE_STRUCT)));
            if (v != nullptr) {
                v->year = static_cast<SQLSMALLINT>(field_at(text, length, 0));
                v->month = static_cast<SQLUSMALLINT>(field_at(text, length, 5));
                v->day = static_cast<SQLUSMALLINT>(field_at(text, length, 8));
            }
            converted = v;
            size = static_cast<int>(sizeof(DATE_STRUCT));
            *value_type = SQL_C_DATE;
        } else {
            auto* v = static_cast<TIMESTAMP_STRUCT*>(sm_fmalloc(sizeof(TIMESTAMP_STRUCT)));
            if (v != nullptr) {
                // Clears the fraction, which no line below sets. Fields the text does not reach
                // become 0 through field_at: "2024-03-15 10:30" has 16 characters, so the second
                // at offset 17 is 0.
                std::memset(v, 0, sizeof *v);
                v->year = static_cast<SQLSMALLINT>(field_at(text, length, 0));
                v->month = static_cast<SQLUSMALLINT>(field_at(text, length, 5));
                v->day = static_cast<SQLUSMALLINT>(field_at(text, length, 8));
                v->hour = static_cast<SQLUSMALLINT>(field_at(text, length, 11));
                v->minute = static_cast<SQLUSMALLINT>(field_at(text, length, 14));
                v->second = static_cast<SQLUSMALLINT>(field_at(text, length, 17));
            }
            converted = v;
            size = static_cast<int>(sizeof(TIMESTAMP_STRUCT));
            *value_type = SQL_C_TIMESTAMP;
        }
    } else {
        // The remaining types, exact decimals included, travel as a double. A text that does not
        // begin with a number gives 0.
        auto* v = static_cast<double*>(sm_fmalloc(sizeof(double)));
        if (v != nullptr) *v = std::strtod(text, nullptr);
        converted = v;
        size = static_cast<int>(sizeof(double));
        *value_type = SQL_C_DOUBLE;
    }
    // One test covers all the allocations above. The record has not been changed yet, so after a
    // failure it still holds its text.
    if (converted == nullptr) return SM_MALLOC;
    // The old text may be released only now, because text points into it and the conversions above
    // read from it.
    if (*f.owns != 0) sm_ffree(*f.value);
    *f.value = static_cast<char*>(converted);
    *f.owns = 1;
    *f.length = size;
    return 0;
}

// The scale of a decimal text: the characters after the first non-digit that
// follows an optional "-" and the digits ('-12.345' gives 3).
int decimal_digits(const char* text) {
    const char* p = text;
    if (*p == '-') ++p;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p;
    // Digits alone have no scale. Otherwise the one character at p counts as the decimal sign
    // whatever it is, so "12,50" gives 2 just as "12.50" does.
    if (*p == '\0') return 0;
    return static_cast<int>(std::strlen(p + 1));
}

// Works in stages: find the SQL type, settle NULL and the length, choose the form in which the
// value travels, turn text into UTF-8, then bind. The driver reads value and indicator only at
// execution, so whatever they point to must last until then: the cell and the UTF-8 copy live in
// the block, any other value in the bind record.
int bind_parameter(CursorRecord* cursor, OdbcCursorBlock* block, int index, OdbcBindFields& f) {
    (void)cursor;
    OdbcEnvBlock* env = odb_env();
    OdbcConnBlock* conn = env->cur_conn;
    if (conn == nullptr || block->hstmt == SQL_NULL_HSTMT) return DM_NOTLOGGEDON;
    const int dbi_type = f.kind & 0x1f;
    SQLSMALLINT value_type = SQL_C_CHAR;
    SQLSMALLINT scale = 0;
    SQLSMALLINT sql_type = 0;
    SQLULEN described_size = 0;
    SQLSMALLINT described_digits = 0;
    SQLSMALLINT nullable = 0;
    const size_t text_length = *f.value != nullptr ? std::strlen(*f.value) : 0;
    // Drivers may lack this call, so a failure is neither recorded nor posted; the type is then
    // derived from the interface's type below.
    if (!odb_succeeded(SQLDescribeParam(block->hstmt, static_cast<SQLUSMALLINT>(index), &sql_type, &described_size,
                                        &described_digits, &nullable))) {
        // Keeps whatever a failed call may have left there from being used as the scale further
        // down.
        described_digits = 0;
        if (dbi_type >= 3 && dbi_type <= 6) {
            sql_type = SQL_INTEGER;
        } else if (dbi_type == kDbiFloat || dbi_type == kDbiDouble) {
            sql_type = SQL_DOUBLE;
        } else if (dbi_type == kDbiDate) {
            sql_type = SQL_TIMESTAMP;
            // With the old date binding the length of the text decides: 8 characters make a time,
            // 10 a date. All other dates, and every date without the option, stay timestamps.
            if (env->old_date_binding != 0) {
                if (text_length == 8) sql_type = SQL_TIME;
                else if (text_length == 10) sql_type = SQL_DATE;
            }
        } else if (dbi_type == DBI_TYPE_BINARY) {
            // The long type begins at 256 bytes for binary values and at 255 characters for text:
            // a text of 254 is SQL_CHAR, one of 255 SQL_LONGVARCHAR.
            sql_type = *f.length < 256 ? SQL_BINARY : SQL_LONGVARBINARY;
        } else {
            sql_type = text_length < 255 ? SQL_CHAR : SQL_LONGVARCHAR;
        }
        // Only a type derived here goes through the data source's substitution table; one that the
        // driver described is taken as it is.
        sql_type = static_cast<SQLSMALLINT>(odb_type_substitute(conn->type_map, sql_type));
    }
    // The cell must come before the text copy further down as well: param_cell also makes room in
    // param_text for this index.
    SQLLEN* cell = param_cell(block, index);
    if (cell == nullptr) return SM_MALLOC;
    SQLLEN* indicator = nullptr;
    if ((f.kind & kDbiNull) != 0) {
        *cell = SQL_NULL_DATA;
        indicator = cell;
        // Length of "yyyy-mm-dd hh:mm:ss". It becomes the column size of the NULL, which has no
        // text to measure.
        if (sql_type == SQL_TIMESTAMP) *f.length = 19;
    } else {
        // Without an indicator ODBC takes the value to be not NULL and its text to end at the
        // zero. Connections with this setting get a pointer to the length for every value instead.
        if (conn->no_null_bind_parameter != 0) indicator = cell;
        // A copy, so that the date case below can clear it for this one parameter without changing
        // the connection's conversions.
        uint32_t convert_char = conn->convert_char;
        if (dbi_type == DBI_TYPE_TEXT) {
            // The length is lowered to that of the text but not raised: 20 with the text "abc"
            // becomes 3. An empty text keeps the length it came with.
            if (text_length > 0 && static_cast<int>(text_length) < *f.length) *f.length = static_cast<int>(text_length);
            // On these connections an empty text for a character column is bound as one blank. The
            // blank is a literal, so the record is marked as not owning it; otherwise it would
            // later be freed.
            if (text_length == 0 && conn->force_char_binding != 0 && (sql_type == SQL_VARCHAR || sql_type == SQL_CHAR)) {
                if (*f.owns != 0) sm_ffree(*f.value);
                *f.value = const_cast<char*>(" ");
                *f.owns = 0;
                *f.length = 1;
            }
        } else if (dbi_type == kDbiDate && sql_type == SQL_VARCHAR &&
                   (env->force_date_convert != 0 || conn->force_date_convert != 0)) {
            // A date meant for a VARCHAR parameter is bound as a timestamp. Clearing the
            // conversion bits makes the test below fail to find one, so value_convert builds the
            // binary structure.
            sql_type = SQL_TIMESTAMP;
            convert_char = 0;
        }
        // The binary type codes are negative, SQL_LONGVARBINARY being the lowest at -4 and
        // SQL_BINARY the highest at -2, so the range takes in SQL_VARBINARY too.
        if (sql_type >= SQL_LONGVARBINARY && sql_type <= SQL_BINARY) {
            value_type = SQL_C_BINARY;
        } else if (sql_type >= SQL_NUMERIC && sql_type <= SQL_TIMESTAMP && (convert_bit(sql_type) & convert_char) == 0) {
            // Changes the record as well: its value becomes the binary one, its length the size of
            // that structure. The lines below therefore have to read *f.value and *f.length
            // afresh.
            int result = value_convert(f, sql_type, &value_type);
            if (result != 0) return result;
        }
        if (value_type == SQL_C_CHAR) {
            if (conn->force_char_binding != 0 && sql_type == SQL_VARCHAR) sql_type = SQL_CHAR;
            // For these types the scale is counted from the text itself, so "12.50" is bound with
            // a scale of 2; other texts go with scale 0.
            if (conn->count_decimal_digits != 0 && dbi_type >= 7 && dbi_type <= 10 && *f.value != nullptr)
                scale = static_cast<SQLSMALLINT>(decimal_digits(*f.value));
        } else {
            // A binary value has no terminating zero to end it, so the driver needs the length.
            indicator = cell;
            if (conn->bind_set_scale != 0 && value_type == SQL_C_DOUBLE) scale = described_digits;
        }
        // Comes after all changes to the length. A NULL does not pass here and keeps SQL_NULL_DATA
        // in its cell.
        if (indicator != nullptr) *cell = *f.length;
    }
    // A text goes in UTF-8; the column size stays the number of characters.
    SQLPOINTER value = *f.value;
    // A NULL is left out because its value is not sent.
    if (value_type == SQL_C_CHAR && (f.kind & kDbiNull) == 0 && *f.value != nullptr) {
        size_t sent = std::strlen(*f.value);
        // Where the driver is told a length, no more than that is converted; without an indicator
        // the whole text up to its zero is sent.
        if (indicator != nullptr) sent = std::min(sent, static_cast<size_t>(std::max(*f.length, 0)));
        const std::string_view text(*f.value, sent);
        char*& copy = block->param_text[index - 1];
        // Drops the copy of an earlier binding of the same parameter. It is done even when the new
        // text needs no copy, so no stale text stays in the slot.
        sm_ffree(copy);
        copy = nullptr;
        if (has_high_bytes(text)) {
            copy = utf8_copy(text);
            if (copy == nullptr) return SM_MALLOC;
            value = copy;
            // The indicator counts bytes while the column size counts characters: "café" has a
            // size of 4 and an indicator of 5, as the é takes two bytes in UTF-8.
            if (indicator != nullptr) *cell = static_cast<SQLLEN>(std::strlen(copy));
        }
    }
    SQLULEN size = static_cast<SQLULEN>(std::max(*f.length, 0));
    // Such connections get room for a full "yyyy-mm-dd hh:mm:ss" even when the text is a date of
    // 10 characters.
    if (sql_type == SQL_TIMESTAMP && value_type == SQL_C_CHAR && size < 19 && conn->long_date_bind != 0) size = 19;
    SQLRETURN rc = SQLBindParameter(block->hstmt, static_cast<SQLUSMALLINT>(index), SQL_PARAM_INPUT, value_type,
                                    sql_type, size, scale, value, 0, indicator);
    // A driver that refuses SQLBindParameter is tried with SQLSetParam, its ODBC 1.0 forerunner,
    // with a scale of 0. Only the result of the last call made is recorded and posted.
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO)
        rc = SQLSetParam(block->hstmt, static_cast<SQLUSMALLINT>(index), value_type, sql_type, size, 0, value,
                         indicator);
    odb_rc(rc);
    return odb_post_diagnostics(block->hstmt);
}

// The statement of the current cursor, or null.
OdbcCursorBlock* cursor_block() { return odb_env()->cur_cursor; }

// Closes a statement for its next execution: SQL_CLOSE, then SQL_UNBIND.
int statement_close(OdbcCursorBlock* block) {
    // SQL_UNBIND is not tried when SQL_CLOSE has failed, so the diagnostics posted are those of
    // the call that went wrong.
    if (!odb_rc(SQLFreeStmt(block->hstmt, SQL_CLOSE)) || !odb_rc(SQLFreeStmt(block->hstmt, SQL_UNBIND)))
        return odb_post_diagnostics(block->hstmt);
    return 0;
}

}  // namespace

// The order matters: the columns are unbound while the statement exists, the statement is dropped
// before its connection is closed, and the parameter cells go last, when no statement can read
// them any more.
void odb_cursor_block_free(OdbcCursorBlock* block) {
    if (block == nullptr) return;
    length_ind_free(block);
    if (block->hstmt != SQL_NULL_HSTMT) SQLFreeStmt(block->hstmt, SQL_DROP);
    block->hstmt = SQL_NULL_HSTMT;
    OdbcConnBlock* conn = odb_env()->cur_conn;
    // Applies only to a connection the cursor opened for itself. The shared one belongs to the
    // connection block and must outlive the cursor.
    if (block->hdbc != SQL_NULL_HDBC && (conn == nullptr || block->hdbc != conn->hdbc)) {
        int behavior = conn != nullptr ? conn->disconnect_behavior : ODB_DISCONNECT_COMMIT;
        bool ok = true;
        // SQLDisconnect refuses a connection with an open transaction, so that is ended first, by
        // commit unless the connection asks for rollback. When ending it fails, the connection is
        // neither disconnected nor freed, and the diagnostics are posted.
        if (behavior != ODB_DISCONNECT_NOTHING)
            ok = odb_rc(odb_transact(block->hdbc, behavior == ODB_DISCONNECT_ROLLBACK ? 1 : 0));
        if (ok && odb_rc(SQLDisconnect(block->hdbc))) odb_rc(SQLFreeConnect(block->hdbc));
        odb_post_diagnostics(SQL_NULL_HSTMT);
    }
    params_free(block);
    sm_ffree(block->bound);
    sm_ffree(block);
}

// Prepares the text in e->arg on the cursor's block. An existing block is reused with its
// statement handle and connection; otherwise one is made. After any failure the block is gone, so
// the next preparation starts from nothing.
int odb_op_prepare() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcEnvBlock* env = odb_env();
    OdbcConnBlock* conn = env->cur_conn;
    const char* text = static_cast<const char*>(e->arg);
    if (cursor == nullptr) return DM_NO_CURSOR;
    if (conn == nullptr) return DM_NOTLOGGEDON;
    // A statement prepared anew has no further result sets of an earlier one.
    cursor->flags &= ~(CUR_MORE_RESULTS | CUR_NO_MORE_ROWS);
    OdbcCursorBlock* block = env->cur_cursor;
    if (block == nullptr) {
        block = static_cast<OdbcCursorBlock*>(sm_fmalloc(sizeof(OdbcCursorBlock)));
        if (block == nullptr) return SM_MALLOC;
        std::memset(block, 0, sizeof *block);
        // The cleared value 0 would stand for the first catalog function, so an ordinary statement
        // has to be marked explicitly.
        block->catalog_fn = -1;
        // The block is attached to the cursor and the environment before the second connection is
        // tried, so that cursor_block_forget can undo both in the failure case.
        cursor->engine_block = block;
        env->cur_cursor = block;
        // A driver with one active statement per connection gets a connection for each cursor, so
        // that an open result set does not stop the others.
        if (conn->active_statements != 1) {
            block->hdbc = conn->hdbc;
        } else if (second_connection_open(block, conn) != 0) {
            cursor_block_forget(cursor, block);
            return -1;
        }
    }
    int result = 0;
    if (block->hstmt != SQL_NULL_HSTMT) {
        // A reused handle still may have an open result set, which would make SQLPrepare fail.
        if (!odb_rc(SQLFreeStmt(block->hstmt, SQL_CLOSE))) result = odb_post_diagnostics(block->hstmt);
    } else if (!odb_rc(SQLAllocStmt(block->hdbc, &block->hstmt))) {
        block->hstmt = SQL_NULL_HSTMT;
        result = odb_post_diagnostics(SQL_NULL_HSTMT);
        // Without a handle nothing further can be done, so this is a failure even when the driver
        // left no diagnostics.
        if (result == 0) result = -1;
    }
    // A driver without cursor names (positioned updates) still runs the
    // cursor's statements: it is not asked to name it.
    SQLUSMALLINT can_name = SQL_TRUE;
    // If the driver does not answer, it is assumed to support cursor names; a refusal then shows
    // up at SQLSetCursorName.
    if (!odb_succeeded(SQLGetFunctions(block->hdbc, SQL_API_SQLSETCURSORNAME, &can_name))) can_name = SQL_TRUE;
    // The name belongs to the statement handle and is given once. ODB_STATE_NAMED remembers that
    // across preparations, until odb_op_cursor_reset renews the handle and clears it.
    if (result == 0 && can_name != SQL_FALSE && cursor->name[0] != '\0' && (block->state & ODB_STATE_NAMED) == 0) {
        if (odb_rc(SQLSetCursorName(block->hstmt, reinterpret_cast<SQLCHAR*>(cursor->name), SQL_NTS)))
            block->state |= ODB_STATE_NAMED;
        else
            result = odb_post_diagnostics(block->hstmt);
    }
    if (result == 0) {
        if (is_catalog_text(text)) {
            result = odb_catalog_prepare(block, text + kCatalogPrefix.size());
        } else {
            block->catalog_fn = -1;
            std::string statement = cp1252_to_utf8(text != nullptr ? text : "");
            // The outcome is read from the diagnostics alone: a success with warnings yields 0 and
            // the preparation stands.
            odb_rc(SQLPrepare(block->hstmt, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS));
            result = odb_post_diagnostics(block->hstmt);
        }
    }
    // Also closes the second connection if this cursor had one, and clears env->cur_cursor, so
    // block must not be used after this line.
    if (result != 0) cursor_block_forget(cursor, block);
    return result;
}

int odb_op_bind_describe() {
    OdbcBindFields f{};
    if (!odb_bind_fields(odb_current_engine()->arg, &f)) return 0;
    const int type = f.kind & 0x1f;
    if (type == DBI_TYPE_TEXT) {
        // A text length loses one, 11 becoming 10, but a length of 1 is kept so that it does not
        // drop to 0.
        if (*f.length != 1) *f.length -= 1;
    } else if (type != DBI_TYPE_BINARY && *f.length <= 0) {
        *f.length = 1;
    }
    return 0;
}

int odb_op_bind() {
    EngineRecord* e = odb_current_engine();
    OdbcCursorBlock* block = cursor_block();
    if (block == nullptr) return DM_NO_CURSOR;
    OdbcBindFields f{};
    if (!odb_bind_fields(e->arg, &f)) return DM_BIND_VAR;
    // The arguments of a catalog function are kept as texts until execution; they are no
    // parameters of an SQL statement, so the driver is not asked to bind them.
    if (block->catalog_fn >= 0) return odb_catalog_bind(block, e->index, *f.value, f.kind);
    return bind_parameter(e->cursor, block, e->index, f);
}

int odb_op_execute() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcCursorBlock* block = cursor_block();
    if (cursor == nullptr || block == nullptr || block->hstmt == SQL_NULL_HSTMT) return DM_NO_CURSOR;
    if (block->catalog_fn >= 0) return odb_catalog_execute(cursor, block);
    // The flag is left set by a successful execution below. While it stands, another call does not
    // run the statement again but steps to its next result set; a new preparation clears it.
    if ((cursor->flags & CUR_MORE_RESULTS) != 0) {
        SQLRETURN rc = SQLMoreResults(block->hstmt);
        // Any result other than a success ends the sequence. With the flag cleared, the next call
        // executes the statement anew.
        if (!odb_succeeded(rc)) {
            cursor->flags &= ~CUR_MORE_RESULTS;
            return DM_END_OF_PROC;
        }
        // The end of rows belonged to the previous result set; the new one can be fetched from the
        // start.
        cursor->flags &= ~CUR_NO_MORE_ROWS;
        SQLSMALLINT columns = 0;
        if (odb_succeeded(SQLNumResultCols(block->hstmt, &columns)) && columns != 0) cursor->flags |= CUR_SELECT_ACTIVE;
        return 0;
    }
    // ODBC refuses to execute a statement whose result set is still open. The mark is removed
    // first, so a failed close is not repeated by the next call.
    if ((block->state & ODB_STATE_EXECUTED) != 0) {
        block->state &= ~ODB_STATE_EXECUTED;
        int result = statement_close(block);
        if (result != 0) return result;
    }
    // Set in advance for the result sets that may follow the first, and taken back when the
    // execution fails.
    cursor->flags |= CUR_MORE_RESULTS;
    e->row_count = 0;
    SQLRETURN rc = SQLExecute(block->hstmt);
    block->state |= ODB_STATE_EXECUTED;
    // SQL_NO_DATA is how ODBC 3 reports an UPDATE or DELETE that met no rows, so it counts as
    // done, with a row count of 0.
    if (!odb_rc(rc) && rc != SQL_NO_DATA) {
        cursor->flags &= ~CUR_MORE_RESULTS;
        int result = odb_post_diagnostics(block->hstmt);
        return result != 0 ? result : -1;
    }
    int result = odb_post_diagnostics(block->hstmt);
    SQLSMALLINT columns = 0;
    odb_rc(SQLNumResultCols(block->hstmt, &columns));
    if (columns != 0) {
        cursor->flags |= CUR_SELECT_ACTIVE;
    } else {
        cursor->flags &= ~CUR_SELECT_ACTIVE;
        // Drivers answer -1 when they do not know the count; e->row_count then keeps the 0 set
        // before the execution.
        SQLLEN rows = 0;
        if (odb_succeeded(SQLRowCount(block->hstmt, &rows)) && rows > 0)
            e->row_count = static_cast<int>(std::min<SQLLEN>(rows, 2147483647));
    }
    // The statement has run, so neither SQL_NO_DATA nor a failed SQLNumResultCols may stay behind
    // as the last result.
    odb_env()->last_rc = 0;
    return result;
}

int odb_op_exec_immediate() {
    EngineRecord* e = odb_current_engine();
    OdbcConnBlock* conn = odb_env()->cur_conn;
    const char* text = static_cast<const char*>(e->arg);
    if (conn == nullptr) return DM_NOTLOGGEDON;
    // On a driver with one active statement the shared handle would compete with the cursors for
    // the connection, and a catalog function needs a cursor block for its arguments. Both go
    // through the default cursor, where odb_op_prepare handles them.
    if (conn->active_statements == 1 || is_catalog_text(text)) return kNeedsPrepare;
    // The handle is made on first use and kept for later statements of the connection; closing the
    // default cursor drops it.
    if (conn->hstmt_immediate == SQL_NULL_HSTMT && !odb_rc(SQLAllocStmt(conn->hdbc, &conn->hstmt_immediate))) {
        conn->hstmt_immediate = SQL_NULL_HSTMT;
        int result = odb_post_diagnostics(SQL_NULL_HSTMT);
        return result != 0 ? result : -1;
    }
    e->row_count = 0;
    // The statement is prepared and asked for its result columns before it
    // runs: one that returns rows is answered with 11 without being executed,
    // so the default cursor that then runs it runs it the only time.
    SQLHSTMT h = conn->hstmt_immediate;
    std::string statement = cp1252_to_utf8(text != nullptr ? text : "");
    SQLRETURN rc = SQLPrepare(h, reinterpret_cast<SQLCHAR*>(statement.data()), SQL_NTS);
    if (!odb_rc(rc)) {
        // The diagnostics are read before the handle is closed, since the next ODBC call on a
        // handle discards them.
        int result = odb_post_diagnostics(h);
        SQLFreeStmt(h, SQL_CLOSE);
        return result != 0 ? result : -1;
    }
    SQLSMALLINT columns = 0;
    // If the driver cannot tell the number of columns, the statement is taken to return none and
    // runs here.
    if (odb_succeeded(SQLNumResultCols(h, &columns)) && columns > 0) {
        SQLFreeStmt(h, SQL_CLOSE);
        return kNeedsPrepare;
    }
    rc = SQLExecute(h);
    if (!odb_rc(rc) && rc != SQL_NO_DATA) {
        int result = odb_post_diagnostics(h);
        SQLFreeStmt(h, SQL_CLOSE);
        return result != 0 ? result : -1;
    }
    int result = odb_post_diagnostics(h);
    SQLLEN rows = 0;
    if (odb_succeeded(SQLRowCount(h, &rows)) && rows > 0)
        e->row_count = static_cast<int>(std::min<SQLLEN>(rows, 2147483647));
    // Leaves the shared handle ready for the next immediate statement without dropping it.
    SQLFreeStmt(h, SQL_CLOSE);
    return result;
}

// Answers the number of columns in e->index and starts a new round of binding: old buffers and
// marks are discarded and a cleared mark is made for each column. It has to run before
// odb_op_bind_column, which accepts only indexes up to bound_count.
int odb_op_column_count() {
    EngineRecord* e = odb_current_engine();
    OdbcCursorBlock* block = cursor_block();
    e->index = 0;
    if (block == nullptr || block->hstmt == SQL_NULL_HSTMT) return DM_NO_CURSOR;
    SQLSMALLINT columns = 0;
    if (!odb_rc(SQLNumResultCols(block->hstmt, &columns))) {
        int result = odb_post_diagnostics(block->hstmt);
        return result != 0 ? result : -1;
    }
    e->index = columns;
    // Must come before bound_count is reset, because freeing the text columns still counts by it.
    length_ind_free(block);
    sm_ffree(block->bound);
    block->bound = nullptr;
    block->bound_count = 0;
    if (columns > 0) {
        block->bound = static_cast<int*>(sm_fmalloc(sizeof(int) * static_cast<size_t>(columns)));
        if (block->bound == nullptr) return SM_MALLOC;
        std::memset(block->bound, 0, sizeof(int) * static_cast<size_t>(columns));
        block->bound_count = columns;
    }
    return 0;
}

int odb_op_describe_column() {
    EngineRecord* e = odb_current_engine();
    OdbcCursorBlock* block = cursor_block();
    if (block == nullptr || block->hstmt == SQL_NULL_HSTMT) return DM_NO_CURSOR;
    // Static because e->data points to it after the return. The name is good until the next column
    // is described, so the caller has to copy it before that.
    static char name[kNameMax + 1];
    std::memset(name, 0, sizeof name);
    SQLSMALLINT name_length = 0;
    SQLSMALLINT sql_type = 0;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = 0;
    // e->index is the column number on entry and carries the column's size on return, so the
    // number is taken out first.
    const SQLUSMALLINT column = static_cast<SQLUSMALLINT>(e->index);
    if (!odb_rc(SQLDescribeCol(block->hstmt, column, reinterpret_cast<SQLCHAR*>(name), sizeof name, &name_length,
                               &sql_type, &size, &digits, &nullable))) {
        int result = odb_post_diagnostics(block->hstmt);
        return result != 0 ? result : -1;
    }
    odb_post_diagnostics(block->hstmt);
    name[kNameMax] = '\0';
    // The name in the code page (never longer than its UTF-8).
    const std::string converted = utf8_to_cp1252(std::string_view(name, strnlen(name, kNameMax)));
    std::memset(name, 0, sizeof name);
    std::memcpy(name, converted.data(), std::min<size_t>(converted.size(), kNameMax));
    // The driver's own figure counts UTF-8 bytes and may exceed the buffer; the length of the
    // converted name replaces it. An empty name is still reported with length 1 by the clamp
    // below.
    name_length = static_cast<SQLSMALLINT>(converted.size());
    int length = std::clamp<int>(name_length, 1, kNameMax);
    if (block->catalog_fn >= 0)
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // An unknown size is useful only for the long types, whose width is capped below. For the
    // others 0 makes odb_op_column_target fall back on the length of the target.
    if (size == kSizeUnknown && sql_type != SQL_LONGVARCHAR && sql_type != SQL_LONGVARBINARY) size = 0;
    // SQLULEN can be wider than int. Such a size becomes 2147483646, one below the mark for
    // unknown, and then fits the casts that follow.
    if (size > kSizeUnknown) size = kSizeUnknown - 1;
    int width = static_cast<int>(size);
    int type = DBI_TYPE_TEXT;
    // The size goes out unpadded, apart from the width: a DECIMAL of 10 digits is reported with
    // index 10 and width 12, which has room for a sign and a decimal point.
    e->index = width;
    switch (sql_type) {
        case SQL_NUMERIC:
        case SQL_DECIMAL: type = kDbiDouble; width += 2; break;
        // Integers are fetched as text. An SQL_INTEGER of 10 digits gets width 11, just enough for
        // "-2147483648".
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_BIGINT: type = DBI_TYPE_TEXT; width += 1; break;
        case SQL_FLOAT:
        case SQL_DOUBLE: type = kDbiDouble; width = 22; break;
        case SQL_REAL: type = kDbiDouble; width = 13; break;
        case SQL_DATE:
        case SQL_TIME:
        case SQL_TIMESTAMP: {
            type = kDbiDate;
            SQLLEN display = 0;
            if (!odb_rc(SQLColAttributes(block->hstmt, column, SQL_COLUMN_DISPLAY_SIZE, nullptr, 0, nullptr, &display))) {
                int result = odb_post_diagnostics(block->hstmt);
                return result != 0 ? result : -1;
            }
            // With 3 fractional digits, digits + 20 is 23, the length of "yyyy-mm-dd
            // hh:mm:ss.fff"; a larger display size of the driver wins. The clamp keeps an
            // unreasonable answer from turning into a huge or negative width.
            width = static_cast<int>(std::clamp<SQLLEN>(std::max<SQLLEN>(digits + 20, display), 0, kLongTextMax));
            break;
        }
        case SQL_LONGVARBINARY:
        case SQL_VARBINARY:
        case SQL_BINARY: type = DBI_TYPE_BINARY; break;
        case SQL_LONGVARCHAR:
            type = DBI_TYPE_LONG;
            width = std::min(width, kLongTextMax);
            e->index = std::min(e->index, kLongTextMax);
            break;
        default: break;
    }
    // ODBC has 0 for "no NULLs", 1 for nullable and 2 for unknown, so a column of unknown
    // nullability is treated as one that can be NULL.
    if (nullable != 0) type |= DBI_TYPE_NULLABLE;
    e->data = name;
    e->len = length;
    e->width = width;
    e->type = type;
    return 0;
}

int odb_op_column_target() {
    auto* node = static_cast<DbiColumnNode*>(odb_current_engine()->arg);
    if (node == nullptr) return 0;
    const int type = node->type;
    // Long columns get no row size from the engine; node->buf_elem_len stays as the interface set
    // it.
    if ((type & DBI_TYPE_LONG) != 0) return 0;
    switch (type & 0x1f) {
        case kDbiFloat:
        // Both floating types are moved as SQL_C_DOUBLE by value_type_of, so a row takes the 8
        // bytes of a double even for the shorter type.
        case kDbiDouble: node->buf_elem_len = 8; break;
        case DBI_TYPE_BINARY: node->buf_elem_len = node->target_len; break;
        // The extra byte is for the terminating zero: a width of 11 makes rows of 12 bytes.
        default: node->buf_elem_len = (node->width > 0 ? node->width : node->target_len) + 1; break;
    }
    return 0;
}

int odb_op_bind_column() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcCursorBlock* block = cursor_block();
    auto* node = static_cast<DbiColumnNode*>(e->arg);
    const int index = e->index;
    if (cursor == nullptr || block == nullptr || node == nullptr) return DM_NO_CURSOR;
    // Guards the marks, whose number comes from the last odb_op_column_count.
    if (index < 1 || index > block->bound_count) return -1;
    const OdbcConnBlock* conn = odb_env()->cur_conn;
    // SQLFetch delivers one row at a time, so without extended fetching there is nothing to gain
    // from more than one length per column.
    const int rows = conn != nullptr && conn->extended_fetch != 0 ? std::max(cursor->rows_per_fetch, 1) : 1;
    // Cleared before anything can return early, so that a column that ends up unbound is read by
    // odb_op_column_row with SQLGetData.
    block->bound[index - 1] = 0;
    // Drivers need support only SQLGetData for columns behind the last bound one, so the bound
    // columns have to form an unbroken run from the first. If column 2 of 3 has no buffer, 1 is
    // bound and 2 and 3 are read after the fetch. Columns must therefore be bound in ascending
    // order.
    if (node->buf_elem_len <= 0 || node->buffer == nullptr || (index > 1 && block->bound[index - 2] == 0)) return 0;
    int columns = 0;
    for (DbiColumnNode* n = cursor->columns; n != nullptr; n = n->next) ++columns;
    if (columns == 0 || index > columns) return -1;
    // The lengths are made for the rows and columns bound now; a cursor
    // bound again for more rows gets a new array.
    if (block->length_ind != nullptr && (block->length_ind_rows != rows || block->length_ind_columns != columns)) {
        // This unbinds every column, so all marks are cleared with it. Any column but the first
        // then lacks a bound predecessor and is left to SQLGetData.
        length_ind_free(block);
        std::fill(block->bound, block->bound + block->bound_count, 0);
        if (index > 1) return 0;
    }
    if (block->length_ind == nullptr) {
        size_t count = static_cast<size_t>(columns) * static_cast<size_t>(rows);
        block->length_ind = static_cast<SQLLEN*>(sm_fmalloc(sizeof(SQLLEN) * count));
        if (block->length_ind == nullptr) return SM_MALLOC;
        std::memset(block->length_ind, 0, sizeof(SQLLEN) * count);
        block->length_ind_rows = rows;
        block->length_ind_columns = columns;
    }
    // Each column has its rows next to one another, as column-wise binding requires: with 10 rows,
    // column 3 begins at entry 20.
    SQLLEN* lengths = block->length_ind + static_cast<size_t>(index - 1) * static_cast<size_t>(rows);
    const SQLSMALLINT value_type = value_type_of(node->type);
    char* buffer = node->buffer;
    SQLLEN buffer_len = node->buf_elem_len;
    if (value_type == SQL_C_CHAR) {
        // Text is fetched into the engine's buffer and converted at each fetch.
        if (block->text_columns == nullptr) {
            const size_t bytes = sizeof(OdbcTextColumn) * static_cast<size_t>(block->bound_count);
            block->text_columns = static_cast<OdbcTextColumn*>(sm_fmalloc(bytes));
            if (block->text_columns == nullptr) return SM_MALLOC;
            std::memset(block->text_columns, 0, bytes);
        }
        OdbcTextColumn& text = block->text_columns[index - 1];
        // Releases the buffer of an earlier binding of this column; SQLBindCol below replaces its
        // address in the driver.
        sm_ffree(text.bytes);
        text = {};
        // A row of 12 bytes holds 11 characters, so the driver's row gets 11 * 4 + 1 = 45 bytes;
        // 10 such rows take 450.
        const int capacity = utf8_capacity(node->buf_elem_len);
        text.bytes = static_cast<char*>(sm_fmalloc(static_cast<size_t>(capacity) * static_cast<size_t>(rows)));
        if (text.bytes == nullptr) return SM_MALLOC;
        std::memset(text.bytes, 0, static_cast<size_t>(capacity) * static_cast<size_t>(rows));
        text.elem_len = capacity;
        // Noted for texts_convert, which writes here after each fetch. The interface's buffer must
        // therefore stay in place as long as the column is bound.
        text.target = node->buffer;
        text.target_len = node->buf_elem_len;
        buffer = text.bytes;
        buffer_len = capacity;
    }
    // If the driver refuses, the mark stays 0: texts_convert then passes over the column's buffer
    // and odb_op_column_row reads it with SQLGetData.
    if (odb_rc(SQLBindCol(block->hstmt, static_cast<SQLUSMALLINT>(index), value_type, buffer, buffer_len, lengths)))
        block->bound[index - 1] = 1;
    return odb_post_diagnostics(block->hstmt);
}

namespace {

// Converts the text columns of the rows just fetched into the interface's
// buffers; their lengths become those of the converted texts.
void texts_convert(OdbcCursorBlock* block, int fetched) {
    // Run it once after a fetch. It replaces the byte counts by character counts in the same
    // cells, and a second run would take the shorter count for the driver's and cut the text.
    if (block->text_columns == nullptr || block->length_ind == nullptr) return;
    const int rows = std::min(fetched, block->length_ind_rows);
    // Marks and lengths are sized separately, one by the result columns and the other by the
    // interface's list of columns, so both limits apply.
    for (int k = 0; k < block->bound_count && k < block->length_ind_columns; ++k) {
        const OdbcTextColumn& text = block->text_columns[k];
        // Doubles and binary columns have no buffer here; the driver wrote them straight into the
        // interface's.
        if (text.bytes == nullptr || block->bound[k] == 0) continue;
        SQLLEN* lengths = block->length_ind + static_cast<size_t>(k) * static_cast<size_t>(block->length_ind_rows);
        for (int r = 0; r < rows; ++r) {
            // The two sides have different row sizes: with rows of 12 bytes, row 2 is written at
            // offset 24 but read at 2 * 45 = 90.
            char* out = text.target + static_cast<size_t>(r) * static_cast<size_t>(text.target_len);
            if (lengths[r] == SQL_NULL_DATA) {
                // The length keeps SQL_NULL_DATA, from which odb_op_column_row later derives the
                // indicator.
                out[0] = '\0';
                continue;
            }
            const char* in = text.bytes + static_cast<size_t>(r) * static_cast<size_t>(text.elem_len);
            lengths[r] = text_from_driver(in, lengths[r], text.elem_len, out, text.target_len);
        }
    }
}

}  // namespace

// Fetches the next block, or a single row, and converts its text columns. e->index gives the
// number of rows wanted and e->row_count the number received. Lengths and indicators reach the
// interface afterwards through odb_op_column_row.
int odb_op_fetch() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcCursorBlock* block = cursor_block();
    if (cursor == nullptr || block == nullptr || block->hstmt == SQL_NULL_HSTMT) return DM_NO_CURSOR;
    const OdbcConnBlock* conn = odb_env()->cur_conn;
    e->row_count = 0;
    SQLRETURN rc = SQL_SUCCESS;
    SQLULEN fetched = 0;
    if (conn != nullptr && conn->extended_fetch != 0) {
        // Never more rows than the buffers were bound for.
        int rows = std::max(e->index, 1);
        if (block->length_ind_rows > 0) rows = std::min(rows, block->length_ind_rows);
        // This catalog function is read row by row. Ordinary statements have catalog_fn -1, which
        // is also the answer for an unknown name, so the lookup has to know this one or they would
        // all fetch single rows.
        if (block->catalog_fn == odb_catalog_lookup("SQLCOLUMNS")) rows = 1;
        if (!odb_rc(SQLSetStmtOption(block->hstmt, SQL_ROWSET_SIZE, static_cast<SQLULEN>(rows)))) {
            int result = odb_post_diagnostics(block->hstmt);
            return result != 0 ? result : -1;
        }
        // SQLExtendedFetch insists on a place for one status per row; the values are not used.
        auto* status = static_cast<SQLUSMALLINT*>(sm_fmalloc(sizeof(SQLUSMALLINT) * static_cast<size_t>(rows)));
        if (status == nullptr) return SM_MALLOC;
        rc = SQLExtendedFetch(block->hstmt, SQL_FETCH_NEXT, 0, &fetched, status);
        sm_ffree(status);
    } else {
        rc = SQLFetch(block->hstmt);
        // Set before the outcome is known, but used only when the fetch has succeeded.
        fetched = 1;
    }
    odb_rc(rc);
    int result = odb_post_diagnostics(block->hstmt);
    if (rc == SQL_NO_DATA) {
        // The statement may have further result sets, so the end of this one is marked;
        // odb_op_execute clears the mark when it moves on to the next.
        if ((cursor->flags & CUR_MORE_RESULTS) != 0) cursor->flags |= CUR_NO_MORE_ROWS;
        return DM_NO_MORE_ROWS;
    }
    if (!odb_succeeded(rc)) return result != 0 ? result : -1;
    // At the end of a result set this can be less than the rows asked for: 25 rows in blocks of 10
    // give 10, 10 and 5.
    e->row_count = static_cast<int>(std::min<SQLULEN>(fetched, 2147483647));
    texts_convert(block, e->row_count);
    return result;
}

// Hands the lengths and NULL indicators of one column to the interface. For a bound column the
// fetch has already brought the values; an unbound one is read from the current row here.
int odb_op_column_row() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcCursorBlock* block = cursor_block();
    auto* node = static_cast<DbiColumnNode*>(e->arg);
    const int index = e->index;
    if (cursor == nullptr || block == nullptr || node == nullptr) return DM_NO_CURSOR;
    if (index < 1) return 0;
    const bool bound = index <= block->bound_count && block->bound[index - 1] != 0;
    if (node->buf_elem_len > 0 && !bound) {
        if (node->buffer == nullptr) return 0;
        SQLLEN length = 0;
        // Reading goes by bind_type, whereas odb_op_bind_column chooses by the node's type.
        const SQLSMALLINT value_type = value_type_of(node->bind_type);
        if (value_type == SQL_C_CHAR) {
            // Read in UTF-8 and converted as a bound text column is.
            std::string bytes(static_cast<size_t>(utf8_capacity(node->buf_elem_len)), '\0');
            const SQLRETURN rc = SQLGetData(block->hstmt, static_cast<SQLUSMALLINT>(index), SQL_C_CHAR, bytes.data(),
                                            static_cast<SQLLEN>(bytes.size()), &length);
            odb_rc(rc);
            // A NULL leaves the driver's buffer without a value, so the interface gets an empty
            // text, and length keeps SQL_NULL_DATA for the indicator.
            if (length == SQL_NULL_DATA) node->buffer[0] = '\0';
            else if (odb_succeeded(rc))
                length = text_from_driver(bytes.data(), length, static_cast<int>(bytes.size()), node->buffer,
                                          node->buf_elem_len);
        } else {
            odb_rc(SQLGetData(block->hstmt, static_cast<SQLUSMALLINT>(index), value_type, node->buffer,
                              node->buf_elem_len, &length));
        }
        if (node->indicators != nullptr) node->indicators[0] = length == SQL_NULL_DATA ? -1 : 0;
        // The interface's lengths have 16 bits: 40000 is stored as 32767, and the negative mark of
        // a NULL as 0.
        if (node->lengths != nullptr) node->lengths[0] = static_cast<int16_t>(std::clamp<SQLLEN>(length, 0, 32767));
        return odb_post_diagnostics(block->hstmt);
    }
    if (!bound || block->length_ind == nullptr || index > block->length_ind_columns) return 0;
    const int rows = block->length_ind_rows;
    const SQLLEN* lengths = block->length_ind + static_cast<size_t>(index - 1) * static_cast<size_t>(rows);
    // rows_per_fetch can have changed since binding, so no more entries are read than the length
    // array holds.
    const int wanted = std::min(rows, std::max(cursor->rows_per_fetch, 1));
    for (int r = 0; r < wanted; ++r) {
        if (node->lengths != nullptr) node->lengths[r] = static_cast<int16_t>(std::clamp<SQLLEN>(lengths[r], 0, 32767));
        if (node->indicators != nullptr) node->indicators[r] = lengths[r] == SQL_NULL_DATA ? -1 : 0;
    }
    return 0;
}

// Returns a cursor to the state before its preparation but keeps the block, its connection and,
// where possible, its statement handle. Columns are unbound first, while the handle is still the
// one they were bound on.
int odb_op_cursor_reset() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcCursorBlock* block = cursor_block();
    if (block == nullptr) return 0;
    length_ind_free(block);
    const OdbcConnBlock* conn = odb_env()->cur_conn;
    SQLRETURN rc = SQL_SUCCESS;
    if (block->hstmt != SQL_NULL_HSTMT) {
        if (conn != nullptr && conn->extended_fetch != 0 && cursor != nullptr &&
            (cursor->flags & CUR_SELECT_ACTIVE) != 0) {
            // A statement that has fetched blocks of rows is renewed.
            rc = SQLFreeStmt(block->hstmt, SQL_DROP);
            block->hstmt = SQL_NULL_HSTMT;
            // The new statement is made on the block's own connection, which need not be the
            // shared one.
            if (odb_succeeded(rc)) rc = SQLAllocStmt(block->hdbc, &block->hstmt);
            if (!odb_succeeded(rc)) block->hstmt = SQL_NULL_HSTMT;
            // The cursor name went with the old handle; the next preparation sets it again.
            block->state &= ~ODB_STATE_NAMED;
        } else {
            rc = SQLFreeStmt(block->hstmt, SQL_CLOSE);
            if (odb_succeeded(rc)) rc = SQLFreeStmt(block->hstmt, SQL_UNBIND);
            // Makes the driver forget the addresses of the parameters, which params_free releases
            // a few lines below.
            if (odb_succeeded(rc)) rc = SQLFreeStmt(block->hstmt, SQL_RESET_PARAMS);
        }
    }
    block->state &= ~ODB_STATE_EXECUTED;
    params_free(block);
    if (!odb_succeeded(rc)) return rc;
    sm_ffree(block->bound);
    block->bound = nullptr;
    block->bound_count = 0;
    block->catalog_fn = -1;
    return 0;
}

int odb_op_cursor_close() {
    EngineRecord* e = odb_current_engine();
    CursorRecord* cursor = e->cursor;
    OdbcEnvBlock* env = odb_env();
    OdbcCursorBlock* block = env->cur_cursor;
    if (block != nullptr) {
        length_ind_free(block);
        if (block->hstmt != SQL_NULL_HSTMT) {
            // The statement is dropped here rather than in cursor_block_forget so that a failure
            // can be reported. Setting the handle to null keeps the cleanup from dropping it a
            // second time.
            SQLRETURN rc = SQLFreeStmt(block->hstmt, SQL_DROP);
            block->hstmt = SQL_NULL_HSTMT;
            if (!odb_rc(rc)) {
                int result = odb_post_diagnostics(SQL_NULL_HSTMT);
                cursor_block_forget(cursor, block);
                return result != 0 ? result : -1;
            }
        }
        cursor_block_forget(cursor, block);
    }
    OdbcConnBlock* conn = env->cur_conn;
    // The handle for immediate statements belongs to the connection and not to a cursor block; it
    // goes when the connection's default cursor is closed, even if that cursor has no block.
    if (cursor != nullptr && conn != nullptr && cursor->conn != nullptr && cursor->conn->default_cursor == cursor &&
        conn->hstmt_immediate != SQL_NULL_HSTMT) {
        SQLRETURN rc = SQLFreeStmt(conn->hstmt_immediate, SQL_DROP);
        conn->hstmt_immediate = SQL_NULL_HSTMT;
        if (!odb_rc(rc)) return odb_post_diagnostics(SQL_NULL_HSTMT);
    }
    return 0;
}

// Writes a date record as text. The record holds second, minute, hour, day, month from 0 and year
// less 1900, so {0, 30, 14, 15, 2, 124} gives "2024-03-15 14:30:00". Hour -2 marks a missing time,
// year -2000 a missing date. The result is that of snprintf: the full length, even if size cut the
// text.
int odb_date_format(const int* r, bool literal, bool informix, char* out, std::size_t size) {
    int seconds = r[0], minutes = r[1], hours = r[2], day = r[3], month = r[4], year = r[5];
    const bool no_time = hours == -2;
    const bool no_date = year == -2000;
    // An Informix source takes only timestamps: a date gets midnight, a time
    // the first day of 1900 (a day 0 would make a literal no driver reads).
    if (literal && informix) {
        if (no_time && !no_date) hours = minutes = seconds = 0;
        if (no_date && !no_time) {
            day = 1;
            month = year = 0;
        }
    }
    // For an Informix literal both are false, which leads to the timestamp form below with the
    // parts filled in above.
    const bool is_time = !(literal && informix) && no_date;
    const bool is_date = !(literal && informix) && no_time && !no_date;
    const char* prefix = "";
    const char* suffix = "";
    if (literal) {
        // A literal is wrapped in one of the two ODBC escape forms, and the letters d, t or ts
        // after the prefix tell the driver its kind: the short form of a date is {d '2024-03-15'}.
        prefix = odb_long_escape() != 0 ? "--(*vendor(Microsoft), product(ODBC) " : "{";
        suffix = odb_long_escape() != 0 ? " *)--" : "}";
    }
    int n = 0;
    if (is_time) {
        n = literal ? std::snprintf(out, size, "%st '%02d:%02d:%02d'%s", prefix, hours, minutes, seconds, suffix)
                    : std::snprintf(out, size, "%02d:%02d:%02d", hours, minutes, seconds);
    } else if (is_date) {
        n = literal ? std::snprintf(out, size, "%sd '%04d-%02d-%02d'%s", prefix, year + 1900, month + 1, day, suffix)
                    : std::snprintf(out, size, "%04d-%02d-%02d", year + 1900, month + 1, day);
    } else {
        n = literal ? std::snprintf(out, size, "%sts '%04d-%02d-%02d %02d:%02d:%02d'%s", prefix, year + 1900, month + 1,
                                    day, hours, minutes, seconds, suffix)
                    : std::snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d", year + 1900, month + 1, day, hours,
                                    minutes, seconds);
    }
    return n;
}

// Reverse of odb_date_format for plain texts. Only the fields the text contains are written: a
// time of 8 characters leaves day, month and year as the caller set them, and a date of 10 leaves
// the time.
void odb_date_parse(const char* text, int* r) {
    const size_t length = std::strlen(text);
    if (length == 8) {
        r[2] = field_at(text, length, 0);
        r[1] = field_at(text, length, 3);
        r[0] = field_at(text, length, 6);
        return;
    }
    // Back to the record's counting: "2024-03-15" gives year 124, month 2 and day 15.
    r[5] = field_at(text, length, 0) - 1900;
    r[4] = field_at(text, length, 5) - 1;
    r[3] = field_at(text, length, 8);
    if (length <= 10) return;
    r[2] = field_at(text, length, 11);
    r[1] = field_at(text, length, 14);
    r[0] = field_at(text, length, 17);
}

int odb_op_date(int op) {
    EngineRecord* e = odb_current_engine();
    auto* record = static_cast<int*>(e->arg);
    if (record == nullptr || e->data == nullptr) return 0;
    // In this direction e->data is the input and the record is filled; in the other two the record
    // is read and e->data written.
    if (op == DMOP_DATE_FROM_ENGINE) {
        odb_date_parse(e->data, record);
        return 0;
    }
    const OdbcConnBlock* conn = odb_env()->cur_conn;
    const bool informix = conn != nullptr && conn->informix != 0;
    // data is the interface's scratch buffer.
    int n = odb_date_format(record, op == DMOP_DATE_LITERAL, informix, e->data, DBI_SCRATCH_HALF);
    // snprintf reports the length the text would have had, so it is limited to what the buffer
    // holds without the zero. A literal sets no length.
    if (op == DMOP_DATE_TO_ENGINE) e->len = std::min(n, DBI_SCRATCH_HALF - 1);
    return 0;
}

// The fields are handed out as addresses inside the record, so a new value, length or ownership
// set through them takes effect in the record itself. The kind is a copy, and changes to it stay
// local.
bool odb_bind_fields(void* record, OdbcBindFields* out) {
    auto* bind = static_cast<BindVariable*>(record);
    if (bind == nullptr) return false;
    *out = {&bind->value, &bind->value_len, bind->kind, &bind->owns_value};
    return true;
}
