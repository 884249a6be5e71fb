// What the ODBC engine hands the driver when it binds parameters, describes
// columns, fetches blocks of rows and steps through result sets, seen at the
// driver manager's door.
//
// This program's own definitions of a few ODBC functions stand in front of the
// driver manager's: they pass every call on unchanged, except while a test
// asks them to record a call or to give an answer of the test's choosing
// (a driver that cannot describe parameters, a column of a given type, a
// further result set). The statements themselves are prepared on the SQLite
// driver.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbi/bind.h"
#include "odbc_test_support.h"
#include "sm_alloc.h"

namespace {

// Both SQLBindParameter and SQLSetParam fill this record. The indicator and the value are turned
// into text during the call, so a test can compare them after the bound buffers have changed or
// gone.
struct BindCall {
    int index;
    int value_type;
    int sql_type;
    SQLULEN size;
    int scale;
    std::string indicator;  // "none", or the value the indicator holds
    std::string value;
};

// The interposed functions and the tests share this one state. With its default values every call
// goes on to the driver manager; prepared texts, row set sizes and the count of SQLMoreResults
// calls are collected even then, so a test that compares them has to clear them first or know what
// came before.
struct Probe {
    bool record_binds = false;
    std::vector<BindCall> binds;
    bool bind_fails = false;             // SQLBindParameter answers SQL_ERROR
    // Filled under the same switch as binds, record_binds, but kept apart so that a test can tell
    // a first attempt from its fallback.
    std::vector<BindCall> set_params;    // calls of SQLSetParam
    // SQLDescribeParam: passed on (0), fails (1), or answers param_* (2).
    int describe_param = 0;
    // The three param_ values are read only while describe_param is 2.
    SQLSMALLINT param_type = 0;
    SQLULEN param_size = 0;
    SQLSMALLINT param_digits = 0;
    // Values given for SQL_ROWSET_SIZE, in call order; other statement options are not recorded.
    std::vector<SQLULEN> rowset_sizes;
    // SQLDescribeCol and SQLColAttributes answer the column below.
    bool fake_column = false;
    SQLSMALLINT col_type = 0;
    SQLULEN col_size = 0;
    SQLSMALLINT col_digits = 0;
    SQLSMALLINT col_nullable = 0;
    // Answered for SQL_COLUMN_DISPLAY_SIZE alone, through SQLColAttributes, while the other col_
    // values come out of SQLDescribeCol.
    SQLLEN col_display = 0;
    int more_results_calls = 0;
    bool more_results_found = false;  // answer one further result set
    bool record_frees = false;
    std::vector<int> frees;           // SQLFreeStmt options
    bool prepare_fails = false;
    std::vector<std::string> prepared;  // texts given to SQLPrepare
};

// The instance is built on the first call, so an interposed function may use it however early it
// runs. It belongs to the process, not to a statement handle: a setting affects calls on every
// handle.
Probe& probe() {
    static Probe instance;
    return instance;
}

template <typename F>
F next_definition(const char* name) {
    // RTLD_NEXT starts the search after the object that contains this code. An ordinary lookup
    // could return this program's own function of that name, which would then call itself without
    // end. F must match the real signature, since the cast checks nothing.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// Turns a bound buffer into comparable text according to its C type. The NULL indicator is tested
// before the pointer and the buffer, because a NULL parameter need not have a readable value
// behind it.
std::string value_text(SQLSMALLINT value_type, SQLPOINTER value, const SQLLEN* indicator) {
    if (indicator != nullptr && *indicator == SQL_NULL_DATA) return "NULL";
    if (value == nullptr) return "(none)";
    char text[96] = "";
    switch (value_type) {
        case SQL_C_CHAR: {
            const char* s = static_cast<const char*>(value);
            size_t n = std::strlen(s);
            // A non-negative indicator can shorten the text but not lengthen it: "abc" with
            // indicator 2 gives "ab", with 10 still "abc". Negative indicators such as SQL_NTS
            // leave the terminator to decide, and strlen has already run, so the buffer must be
            // terminated in either case.
            if (indicator != nullptr && *indicator >= 0) n = std::min(n, static_cast<size_t>(*indicator));
            return std::string(s, n);
        }
        case SQL_C_LONG: std::snprintf(text, sizeof text, "%d", *static_cast<SQLINTEGER*>(value)); break;
        case SQL_C_DOUBLE: std::snprintf(text, sizeof text, "%g", *static_cast<double*>(value)); break;
        case SQL_C_DATE: {
            const auto* d = static_cast<DATE_STRUCT*>(value);
            // The fields are printed without leading zeros, so the text 2001-02-03 converted to a
            // DATE_STRUCT reads "2001-2-3". That makes a converted date distinguishable from one
            // passed on as characters, which keeps its zeros.
            std::snprintf(text, sizeof text, "%d-%d-%d", d->year, d->month, d->day);
            break;
        }
        case SQL_C_TIME: {
            const auto* t = static_cast<TIME_STRUCT*>(value);
            std::snprintf(text, sizeof text, "%d:%d:%d", t->hour, t->minute, t->second);
            break;
        }
        case SQL_C_TIMESTAMP: {
            const auto* t = static_cast<TIMESTAMP_STRUCT*>(value);
            // The fraction is printed even when it is zero, hence the ".0" at the end of an
            // expected "2001-2-3 4:5:6.0".
            std::snprintf(text, sizeof text, "%d-%d-%d %d:%d:%d.%d", t->year, t->month, t->day, t->hour, t->minute,
                          t->second, static_cast<int>(t->fraction));
            break;
        }
        case SQL_C_BINARY:
            // For binary values the length alone is recorded, as the indicator gives it; the bytes
            // are not compared. Without an indicator the text is "-1 bytes".
            std::snprintf(text, sizeof text, "%ld bytes", indicator != nullptr ? static_cast<long>(*indicator) : -1L);
            break;
        default: std::snprintf(text, sizeof text, "type %d", value_type); break;
    }
    return text;
}

}  // namespace

extern "C" {

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fParamType, SQLSMALLINT fCType,
                                   SQLSMALLINT fSqlType, SQLULEN cbColDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue,
                                   SQLLEN cbValueMax, SQLLEN* pcbValue) {
    // While recording, the call ends here and the real statement gets no binding. A test must
    // therefore not execute the statement on the strength of a recorded bind.
    if (probe().record_binds) {
        // The call is recorded before the answer is chosen, so a refused bind also appears in
        // binds. The parameter's direction and the buffer's maximum length are not kept.
        probe().binds.push_back({ipar, fCType, fSqlType, cbColDef, ibScale,
                                 pcbValue != nullptr ? std::to_string(*pcbValue) : "none",
                                 value_text(fCType, rgbValue, pcbValue)});
        return probe().bind_fails ? SQL_ERROR : SQL_SUCCESS;
    }
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                             SQLPOINTER, SQLLEN, SQLLEN*);
    // The lookup happens once, on the first call that is passed on; later calls reuse the pointer.
    static const Fn next = next_definition<Fn>("SQLBindParameter");
    return next(hstmt, ipar, fParamType, fCType, fSqlType, cbColDef, ibScale, rgbValue, cbValueMax, pcbValue);
}

SQLRETURN SQL_API SQLSetParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT fCType, SQLSMALLINT fSqlType,
                              SQLULEN cbParamDef, SQLSMALLINT ibScale, SQLPOINTER rgbValue, SQLLEN* pcbValue) {
    // Recording is switched by the same flag as for SQLBindParameter, but bind_fails has no effect
    // here: the fallback succeeds when the first attempt is made to fail.
    if (probe().record_binds) {
        probe().set_params.push_back({ipar, fCType, fSqlType, cbParamDef, ibScale,
                                      pcbValue != nullptr ? std::to_string(*pcbValue) : "none",
                                      value_text(fCType, rgbValue, pcbValue)});
        return SQL_SUCCESS;
    }
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT, SQLSMALLINT, SQLULEN, SQLSMALLINT, SQLPOINTER,
                             SQLLEN*);
    static const Fn next = next_definition<Fn>("SQLSetParam");
    return next(hstmt, ipar, fCType, fSqlType, cbParamDef, ibScale, rgbValue, pcbValue);
}

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT* pfSqlType, SQLULEN* pcbParamDef,
                                   SQLSMALLINT* pibScale, SQLSMALLINT* pfNullable) {
    const Probe& p = probe();
    // The output arguments stay untouched on this path, so a caller has to look at the return code
    // before it uses them.
    if (p.describe_param == 1) return SQL_ERROR;
    if (p.describe_param == 2) {
        *pfSqlType = p.param_type;
        *pcbParamDef = p.param_size;
        *pibScale = p.param_digits;
        *pfNullable = SQL_NULLABLE;
        return SQL_SUCCESS;
    }
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLSMALLINT*, SQLULEN*, SQLSMALLINT*, SQLSMALLINT*);
    static const Fn next = next_definition<Fn>("SQLDescribeParam");
    return next(hstmt, ipar, pfSqlType, pcbParamDef, pibScale, pfNullable);
}

SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value) {
    // The option is recorded and still passed on, because the block fetch that follows needs the
    // real statement to have that row set size.
    if (option == SQL_ROWSET_SIZE) probe().rowset_sizes.push_back(value);
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLULEN);
    static const Fn next = next_definition<Fn>("SQLSetStmtOption");
    return next(hstmt, option, value);
}

SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT column, SQLCHAR* name, SQLSMALLINT name_max,
                                 SQLSMALLINT* name_length, SQLSMALLINT* type, SQLULEN* size, SQLSMALLINT* digits,
                                 SQLSMALLINT* nullable) {
    const Probe& p = probe();
    if (p.fake_column) {
        // The copy is limited by the caller's buffer, while the length reported is 6 in any case.
        // The column number is ignored: each column described while fake_column is set looks the
        // same.
        std::snprintf(reinterpret_cast<char*>(name), static_cast<size_t>(name_max), "Amount");
        *name_length = 6;
        *type = p.col_type;
        *size = p.col_size;
        *digits = p.col_digits;
        *nullable = p.col_nullable;
        return SQL_SUCCESS;
    }
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLSMALLINT*, SQLULEN*,
                             SQLSMALLINT*, SQLSMALLINT*);
    static const Fn next = next_definition<Fn>("SQLDescribeCol");
    return next(hstmt, column, name, name_max, name_length, type, size, digits, nullable);
}

SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT fDescType, SQLPOINTER rgbDesc,
                                   SQLSMALLINT cbDescMax, SQLSMALLINT* pcbDesc, SQLLEN* pfDesc) {
    // Other attributes still go to the real statement, so a column of that number has to exist
    // there even while its description is made up.
    if (probe().fake_column && fDescType == SQL_COLUMN_DISPLAY_SIZE) {
        *pfDesc = probe().col_display;
        return SQL_SUCCESS;
    }
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT, SQLUSMALLINT, SQLPOINTER, SQLSMALLINT, SQLSMALLINT*, SQLLEN*);
    static const Fn next = next_definition<Fn>("SQLColAttributes");
    return next(hstmt, icol, fDescType, rgbDesc, cbDescMax, pcbDesc, pfDesc);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR* text, SQLINTEGER length) {
    // The text is read up to its terminator and the length argument is not consulted. It is
    // recorded ahead of the failure check, so a refused preparation leaves its text in the list
    // too.
    probe().prepared.emplace_back(reinterpret_cast<const char*>(text));
    if (probe().prepare_fails) return SQL_ERROR;
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLCHAR*, SQLINTEGER);
    static const Fn next = next_definition<Fn>("SQLPrepare");
    return next(hstmt, text, length);
}

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
    // Recording does not replace the call. The statement really is closed, unbound or dropped, so
    // the test can go on using the cursor afterwards.
    if (probe().record_frees) probe().frees.push_back(option);
    using Fn = SQLRETURN (*)(SQLHSTMT, SQLUSMALLINT);
    static const Fn next = next_definition<Fn>("SQLFreeStmt");
    return next(hstmt, option);
}

SQLRETURN SQL_API SQLMoreResults(SQLHSTMT hstmt) {
    // Counted before the answer is chosen, so both a found and a missing result set add one. A set
    // that is found this way exists in the answer only: the real statement is not moved.
    ++probe().more_results_calls;
    if (probe().more_results_found) return SQL_SUCCESS;
    using Fn = SQLRETURN (*)(SQLHSTMT);
    static const Fn next = next_definition<Fn>("SQLMoreResults");
    return next(hstmt);
}

}  // extern "C"

namespace {

using odbc_test::config;

// The bind record's type word of a date-time value.
constexpr int kBindDate = 18;

// Each test gets its own connection and an empty table with columns k and v. The probe is reset on
// both sides of a test, so settings left by a test that stopped early do not reach the next.
class OdbcStatements : public odbc_test::OdbcTest {
protected:
    void SetUp() override {
        // The skip comes before the base class sets anything up. GoogleTest still runs TearDown
        // after a skip, which is why TearDown checks engine and its connection before using them.
        if (config().sqlite_driver.empty()) GTEST_SKIP() << "the SQLite ODBC driver (libsqliteodbc) is not installed";
        OdbcTest::SetUp();
        probe() = Probe{};
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c WITH DATASOURCE=ostsqlite"), 0) << value("@dmengerrmsg");
        // The process id keeps test programs running at the same time from using each other's
        // table.
        table = "stmts" + std::to_string(getpid());
        // Removes a table left by an earlier run with the same process id. The result is ignored
        // because normally there is none to drop.
        immediate("DROP TABLE " + table);
        ASSERT_EQ(immediate("CREATE TABLE " + table + " (k INTEGER, v VARCHAR(20))"), 0);
        ASSERT_EQ(dm_dbms("COMMIT"), 0);
    }
    void TearDown() override {
        // This has to come first: a failure or a made-up answer still switched on would otherwise
        // affect the cleanup statements below.
        probe() = Probe{};
        if (engine != nullptr && engine->conn != nullptr) {
            cursor_close();
            immediate("DROP TABLE " + table);
            dm_dbms("COMMIT");
        }
        // The option belongs to the driver and not to the connection's block, and a failed ASSERT
        // skips the reset at the end of a case. Restoring it here, outside the condition, covers
        // that as well.
        dm_set_driver_option(ODB_ENGINE_NAME, "new_date_binding", 1);
        OdbcTest::TearDown();
    }
    // Gives direct access to the live settings of the connection, so a change takes effect for the
    // calls that follow. It needs an open connection, as neither pointer is checked.
    OdbcConnBlock* block() const { return static_cast<OdbcConnBlock*>(engine->conn->engine_block); }

    std::string table;
};

// The data source's type list: every type (the substitute of each type is
// itself), or one without integers and FLOAT.
void types_set(OdbcConnBlock* block, bool all) {
    // The list holds 19 types. With all unset, types 4, 5 and 6 are left out and 16 remain, DOUBLE
    // among them; the few_types case expects a number to be sent as DOUBLE for that reason.
    const int16_t every[] = {-7, -6, -5, -4, -3, -2, -1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    OdbcTypeEntry types[ODB_TYPES_MAX]{};
    int count = 0;
    for (int16_t type : every)
        if (all || (type != SQL_INTEGER && type != SQL_SMALLINT && type != SQL_FLOAT)) types[count++] = {type, 1};
    // Only the first count entries are filled, so the count must go along with the array. The
    // block's existing map is what gets rebuilt.
    odb_type_map_build(types, count, block->type_map);
}

// One parameter bound as the interface binds it: described, then bound.
struct BindCase {
    // The fields up to setup describe the input, those after it what SQLBindParameter must
    // receive. The texts are compared with what value_text makes of the buffer.
    const char* what;
    // A DBI_BIND_ code or kBindDate, with DBI_BIND_NULL added as a flag for a NULL value.
    int kind;
    std::string text;
    int value_len;             // 0: the text's length and its terminator
    int describe;              // 1: the driver cannot describe; 2: it answers param_type
    // Without effect where describe is 1, since SQLDescribeParam then fails and the type has to
    // come from the kind of value.
    SQLSMALLINT param_type;
    SQLSMALLINT param_digits;
    // Runs after the block has been put back to the common settings, so each case differs from
    // them only by what its function changes.
    void (*setup)(OdbcConnBlock*);
    int value_type;
    int sql_type;
    SQLULEN size;
    int scale;
    const char* indicator;
    std::string value;
};

void plain(OdbcConnBlock*) {}
// With no conversion bits the source is taken to convert nothing itself, so "42" is expected as a
// four-byte SQL_C_LONG instead of characters.
void no_conversion(OdbcConnBlock* b) { b->convert_char = 0; }
// The scale is then taken from the text: "-12.345" has three digits after the point and is bound
// with scale 3.
void digits_counted(OdbcConnBlock* b) { b->count_decimal_digits = 1; }
// Changes an option of the driver, not of the block, so restoring the block does not undo it; the
// test loop and TearDown set it back to 1.
void old_dates(OdbcConnBlock*) { dm_set_driver_option(ODB_ENGINE_NAME, "new_date_binding", 0); }
// Gives a date 19 places, where "2001-02-03" would otherwise count 11 with its terminator.
void long_dates(OdbcConnBlock* b) { b->long_date_bind = 1; }
// The value is bound with an indicator holding its length, "3" for "abc", where other texts are
// bound with no indicator at all.
void lengths_given(OdbcConnBlock* b) { b->no_null_bind_parameter = 1; }
void char_forced(OdbcConnBlock* b) { b->force_char_binding = 1; }
void dates_converted(OdbcConnBlock* b) { b->force_date_convert = 1; }
// Both settings matter: conversion is off so that "2.5" becomes a double, and the described scale,
// 2 in this case, is then passed with it.
void scale_set(OdbcConnBlock* b) {
    b->convert_char = 0;
    b->bind_set_scale = 1;
}
void few_types(OdbcConnBlock* b) { types_set(b, false); }

TEST_F(OdbcStatements, ParametersAreBoundInTheFormTheDataSourceTakes) {
    // One bit for each target type the source is said to convert characters to. The common
    // settings use the full mask, so values stay characters unless a case says otherwise.
    const uint32_t all = SQL_CVT_NUMERIC | SQL_CVT_DECIMAL | SQL_CVT_INTEGER | SQL_CVT_SMALLINT | SQL_CVT_FLOAT |
                         SQL_CVT_REAL | SQL_CVT_DOUBLE | SQL_CVT_DATE | SQL_CVT_TIME | SQL_CVT_TIMESTAMP;
    const std::string long_text(300, 'x');
    // Expected sizes follow the form sent. As characters, "42" counts 3 and "2001-02-03" counts
    // 11, terminators included, while a text parameter such as "abc" counts 3 without one.
    // Converted values have the size of their C type: 4 for an SQLINTEGER, 8 for a double, 6 for a
    // date or time structure, 16 for a timestamp structure. "abc" in a buffer of 11 is still bound
    // with 3, so the text itself is measured.
    const BindCase cases[] = {
        {"a number the source converts", DBI_BIND_NUMBER, "42", 0, 1, 0, 0, plain, SQL_C_CHAR, SQL_INTEGER, 3, 0,
         "none", "42"},
        {"a number the source cannot convert", DBI_BIND_NUMBER, "42", 0, 1, 0, 0, no_conversion, SQL_C_LONG,
         SQL_INTEGER, 4, 0, "4", "42"},
        {"a number of a source without integers", DBI_BIND_NUMBER, "42", 0, 1, 0, 0, few_types, SQL_C_CHAR,
         SQL_DOUBLE, 3, 0, "none", "42"},
        {"a double converted", DBI_BIND_DECIMAL, "2.5", 0, 1, 0, 0, no_conversion, SQL_C_DOUBLE, SQL_DOUBLE, 8, 0,
         "8", "2.5"},
        {"decimal digits counted", DBI_BIND_DECIMAL, "-12.345", 0, 1, 0, 0, digits_counted, SQL_C_CHAR, SQL_DOUBLE,
         8, 3, "none", "-12.345"},
        {"a date as a timestamp", kBindDate, "2001-02-03", 0, 1, 0, 0, plain, SQL_C_CHAR, SQL_TIMESTAMP, 11, 0,
         "none", "2001-02-03"},
        {"a date with the old binding", kBindDate, "2001-02-03", 0, 1, 0, 0, old_dates, SQL_C_CHAR, SQL_DATE, 11, 0,
         "none", "2001-02-03"},
        {"a time with the old binding", kBindDate, "12:34:56", 0, 1, 0, 0, old_dates, SQL_C_CHAR, SQL_TIME, 9, 0,
         "none", "12:34:56"},
        {"a date converted", kBindDate, "2001-02-03", 0, 1, 0, 0, no_conversion, SQL_C_DATE, SQL_TIMESTAMP, 6, 0, "6",
         "2001-2-3"},
        {"a time converted", kBindDate, "12:34:56", 0, 1, 0, 0, no_conversion, SQL_C_TIME, SQL_TIMESTAMP, 6, 0, "6",
         "12:34:56"},
        {"a date given 19 places", kBindDate, "2001-02-03", 0, 1, 0, 0, long_dates, SQL_C_CHAR, SQL_TIMESTAMP, 19, 0,
         "none", "2001-02-03"},
        {"a NULL timestamp", kBindDate | DBI_BIND_NULL, "", 0, 1, 0, 0, plain, SQL_C_CHAR, SQL_TIMESTAMP, 19, 0, "-1",
         "NULL"},
        {"a long text", DBI_BIND_TEXT, long_text, 0, 1, 0, 0, plain, SQL_C_CHAR, SQL_LONGVARCHAR, 300, 0, "none",
         long_text},
        {"a short binary", DBI_BIND_BINARY, "0123456789", 10, 1, 0, 0, plain, SQL_C_BINARY, SQL_BINARY, 10, 0, "10",
         "10 bytes"},
        {"a long binary", DBI_BIND_BINARY, long_text, 300, 1, 0, 0, plain, SQL_C_BINARY, SQL_LONGVARBINARY, 300, 0,
         "300", "300 bytes"},
        {"a text with its length", DBI_BIND_TEXT, "abc", 0, 1, 0, 0, lengths_given, SQL_C_CHAR, SQL_CHAR, 3, 0, "3",
         "abc"},
        {"a text shorter than its buffer", DBI_BIND_TEXT, "abc", 11, 2, SQL_VARCHAR, 0, plain, SQL_C_CHAR,
         SQL_VARCHAR, 3, 0, "none", "abc"},
        {"an empty text as one blank", DBI_BIND_TEXT, "", 0, 2, SQL_VARCHAR, 0, char_forced, SQL_C_CHAR, SQL_CHAR, 1,
         0, "none", " "},
        {"a date for a text parameter", kBindDate, "2001-02-03 04:05:06", 0, 2, SQL_VARCHAR, 0, dates_converted,
         SQL_C_TIMESTAMP, SQL_TIMESTAMP, 16, 0, "16", "2001-2-3 4:5:6.0"},
        {"a date as text for a text parameter", kBindDate, "2001-02-03 04:05:06", 0, 2, SQL_VARCHAR, 0, plain,
         SQL_C_CHAR, SQL_VARCHAR, 20, 0, "none", "2001-02-03 04:05:06"},
        {"the described scale of a converted value", DBI_BIND_DECIMAL, "2.5", 0, 2, SQL_DECIMAL, 2, scale_set,
         SQL_C_DOUBLE, SQL_DECIMAL, 8, 2, "8", "2.5"},
    };
    cursor_open();
    // One prepared statement serves all the cases. Recorded binds do not reach it, so nothing
    // carries over from one case to the next on the driver's side.
    ASSERT_EQ(prepare("INSERT INTO " + table + " (v) VALUES (?)"), 0) << value("@dmengerrmsg");
    // Taken by value before any case runs, because the setup functions write to the live block.
    const OdbcConnBlock saved = *block();
    for (const BindCase& c : cases) {
        SCOPED_TRACE(c.what);
        *block() = saved;
        block()->convert_char = all;
        types_set(block(), true);
        // Must follow the two lines that set the common values, since it overrides one or both of
        // them.
        c.setup(block());
        probe().describe_param = c.describe;
        probe().param_type = c.param_type;
        // The described size is not what most cases expect back: a VARCHAR described with 20 gets
        // 3 for "abc", and a double gets 8. A bind that simply copied the description would show
        // up here.
        probe().param_size = 20;
        probe().param_digits = c.param_digits;
        probe().record_binds = true;
        probe().binds.clear();

        BindVariable var{};
        // The buffer comes from sm_fmalloc and is marked as owned, so that code handling the
        // variable can release or replace it with the matching functions.
        var.value = static_cast<char*>(sm_fmalloc(c.text.size() + 1));
        std::memcpy(var.value, c.text.c_str(), c.text.size() + 1);
        var.owns_value = 1;
        // Where a case gives no length it is the text's with its terminator: "42" gives 3 and the
        // empty text 1. Binary values state their length, as they have no terminator to count.
        var.value_len = c.value_len != 0 ? c.value_len : static_cast<int>(c.text.size()) + 1;
        var.kind = c.kind;
        engine->cursor = &cursor;
        engine->index = 1;
        engine->arg = &var;
        // Describing comes first because it adjusts value_len, which the bind then works from; a
        // text loses its terminator here, so 301 becomes 300 for the long text.
        ASSERT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
        EXPECT_EQ(dbi_support_call(DMOP_BIND), 0) << value("@dmengerrmsg");
        probe().record_binds = false;
        // An ASSERT, because the next line reads the first element. It also shows that the
        // parameter was bound in a single attempt.
        ASSERT_EQ(probe().binds.size(), 1u);
        const BindCall& got = probe().binds[0];
        EXPECT_EQ(got.index, 1);
        EXPECT_EQ(got.value_type, c.value_type);
        EXPECT_EQ(got.sql_type, c.sql_type);
        EXPECT_EQ(got.size, c.size);
        EXPECT_EQ(got.scale, c.scale);
        EXPECT_EQ(got.indicator, c.indicator);
        EXPECT_EQ(got.value, c.value);
        // The flag is read again after the bind, since ownership may have changed during it; a
        // value no longer owned must not be freed here.
        if (var.owns_value != 0) sm_ffree(var.value);
        dm_set_driver_option(ODB_ENGINE_NAME, "new_date_binding", 1);
    }
    *block() = saved;
}

// A driver that refuses SQLBindParameter gets the same parameter through
// SQLSetParam, without its scale, and the bind succeeds with it.
TEST_F(OdbcStatements, AParameterTheDriverCannotBindIsSetInstead) {
    cursor_open();
    ASSERT_EQ(prepare("INSERT INTO " + table + " (k) VALUES (?)"), 0) << value("@dmengerrmsg");
    // With the conversion mask empty, "2.5" is sent as a double of 8 bytes, and bind_set_scale
    // makes the described scale go with it. Without the scale in the first call, its absence from
    // the second would prove nothing.
    block()->convert_char = 0;
    block()->bind_set_scale = 1;
    probe().describe_param = 2;
    probe().param_type = SQL_DECIMAL;
    probe().param_size = 10;
    probe().param_digits = 2;
    probe().record_binds = true;
    probe().bind_fails = true;
    BindVariable var{};
    // Three characters and the terminator, which is also the value_len given below.
    var.value = static_cast<char*>(sm_fmalloc(4));
    std::memcpy(var.value, "2.5", 4);
    var.owns_value = 1;
    var.value_len = 4;
    var.kind = DBI_BIND_DECIMAL;
    engine->cursor = &cursor;
    engine->index = 1;
    engine->arg = &var;
    ASSERT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
    EXPECT_EQ(dbi_support_call(DMOP_BIND), 0) << value("@dmengerrmsg");
    probe().record_binds = false;
    ASSERT_EQ(probe().binds.size(), 1u);
    // The refused attempt did carry the described scale of 2, so the 0 found in the second call
    // was dropped on the way to SQLSetParam.
    EXPECT_EQ(probe().binds[0].scale, 2);
    ASSERT_EQ(probe().set_params.size(), 1u);
    const BindCall& got = probe().set_params[0];
    EXPECT_EQ(got.index, 1);
    EXPECT_EQ(got.value_type, SQL_C_DOUBLE);
    EXPECT_EQ(got.sql_type, SQL_DECIMAL);
    // The size is that of the double and not the described precision of 10.
    EXPECT_EQ(got.size, 8u);
    EXPECT_EQ(got.scale, 0);
    EXPECT_EQ(got.indicator, "8");
    EXPECT_EQ(got.value, "2.5");
    if (var.owns_value != 0) sm_ffree(var.value);
}

// The fields up to display are what the driver answers; type, width and index are what the engine
// must report for it.
struct DescribeCase {
    const char* what;
    SQLSMALLINT sql_type;
    SQLULEN size;
    SQLSMALLINT digits;
    SQLSMALLINT nullable;
    SQLLEN display;
    int type;
    int width;
    int index;
};

TEST_F(OdbcStatements, ColumnsAreDescribedInTheInterfacesTypes) {
    // The bit 0x20 marks a column that may be NULL, and unknown nullability counts as that. Widths
    // leave room for sign and point: DECIMAL(10,2) needs 12 and INTEGER 11. LONGVARCHAR is cut to
    // 1000000. A size of 2147483647 means unknown: VARCHAR reports 0 for it and LONGVARBINARY
    // keeps it, so a real size of 4000000000 is limited to 2147483646, one less, and stays
    // distinct.
    const DescribeCase cases[] = {
        {"nullable VARCHAR(30)", SQL_VARCHAR, 30, 0, SQL_NULLABLE, 0, 2 | 0x20, 30, 30},
        {"DECIMAL(10,2)", SQL_DECIMAL, 10, 2, SQL_NO_NULLS, 0, 8, 12, 10},
        {"NUMERIC of unknown nullability", SQL_NUMERIC, 5, 0, SQL_NULLABLE_UNKNOWN, 0, 8 | 0x20, 7, 5},
        {"INTEGER", SQL_INTEGER, 10, 0, SQL_NO_NULLS, 0, 2, 11, 10},
        {"BIGINT", SQL_BIGINT, 19, 0, SQL_NO_NULLS, 0, 2, 20, 19},
        {"DOUBLE", SQL_DOUBLE, 15, 0, SQL_NO_NULLS, 0, 8, 22, 15},
        {"REAL", SQL_REAL, 7, 0, SQL_NO_NULLS, 0, 8, 13, 7},
        {"TIMESTAMP", SQL_TIMESTAMP, 19, 0, SQL_NO_NULLS, 19, 18, 20, 19},
        {"TIMESTAMP with fractions", SQL_TIMESTAMP, 26, 6, SQL_NO_NULLS, 30, 18, 30, 26},
        {"VARBINARY(16)", SQL_VARBINARY, 16, 0, SQL_NO_NULLS, 0, 20, 16, 16},
        {"LONGVARCHAR of 2000000", SQL_LONGVARCHAR, 2000000, 0, SQL_NO_NULLS, 0, 128, 1000000, 1000000},
        {"VARCHAR of unknown size", SQL_VARCHAR, 2147483647, 0, SQL_NO_NULLS, 0, 2, 0, 0},
        {"LONGVARBINARY of unknown size", SQL_LONGVARBINARY, 2147483647, 0, SQL_NO_NULLS, 0, 20, 2147483647,
         2147483647},
        {"a size beyond the largest int", SQL_LONGVARBINARY, 4000000000ULL, 0, SQL_NO_NULLS, 0, 20, 2147483646,
         2147483646},
    };
    cursor_open();
    ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    // The column count comes back in index, the same field that later carries the column number in
    // and the column's size out.
    ASSERT_EQ(engine->index, 1);
    for (const DescribeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Switched on around the one call, after the statement was executed with its real column;
        // the made-up description replaces column 1 of that statement.
        probe().fake_column = true;
        probe().col_type = c.sql_type;
        probe().col_size = c.size;
        probe().col_digits = c.digits;
        probe().col_nullable = c.nullable;
        probe().col_display = c.display;
        engine->cursor = &cursor;
        // Has to be set again for each case, because describing overwrites the column number with
        // the column's size.
        engine->index = 1;
        ASSERT_EQ(dbi_support_call(DMOP_DESCRIBE_COLUMN), 0);
        probe().fake_column = false;
        EXPECT_EQ(engine->type, c.type);
        EXPECT_EQ(engine->width, c.width);
        EXPECT_EQ(engine->index, c.index);
        EXPECT_EQ(engine->len, 6);
        // Compared by length, so the test does not depend on a terminator after the name.
        EXPECT_EQ(std::string(engine->data, 6), "Amount");
    }
}

// A column is bound only into the cursor's column nodes: a cursor that has
// none refuses the binding, which the interface reports as a describe error.
TEST_F(OdbcStatements, BindingAColumnOfACursorWithoutColumnNodesFails) {
    cursor_open();
    ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(dbi_support_call(DMOP_COLUMN_COUNT), 0);
    ASSERT_EQ(engine->index, 1);
    std::vector<char> buffer(16, '\0');
    DbiColumnNode node{};
    node.type = 2;
    node.bind_type = 2;
    node.width = 11;
    // The 11 characters of the column and a terminator, which the buffer of 16 can hold.
    node.buf_elem_len = 12;
    node.buffer = buffer.data();
    // Takes away the nodes while the call below still passes a valid one in arg, so the refusal
    // can only come from the cursor's missing list.
    cursor.columns = nullptr;
    engine->cursor = &cursor;
    engine->index = 1;
    engine->arg = &node;
    EXPECT_EQ(dbi_support_call(DMOP_BIND_COLUMN), DM_DESC_COL);
    // With the node in the cursor the same column is bound.
    cursor.columns = &node;
    engine->index = 1;
    engine->arg = &node;
    EXPECT_EQ(dbi_support_call(DMOP_BIND_COLUMN), 0);
    // Closed here while node and buffer still exist, since the cursor points at the node and the
    // driver has been given the buffer.
    cursor_close();
}

TEST_F(OdbcStatements, ABlockFetchAsksForTheRowsWantedAndAPlainFetchForOne) {
    // Sixty rows are more than the fifty asked for, so a full block does not depend on reaching
    // the end of the table.
    for (int k = 1; k <= 60; ++k)
        ASSERT_EQ(immediate("INSERT INTO " + table + " (k) VALUES (" + std::to_string(k) + ")"), 0);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    const std::string select = "SELECT k FROM " + table + " ORDER BY k";
    const int extended = block()->extended_fetch;
    for (int block_fetch : {1, 0}) {
        SCOPED_TRACE(block_fetch);
        block()->extended_fetch = block_fetch;
        // The probe records row set sizes all the time, so the first round's 50 would otherwise
        // still be there when the second expects none.
        probe().rowset_sizes.clear();
        cursor_open();
        ASSERT_EQ(prepare(select), 0);
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        ASSERT_EQ(describe_and_bind(50), 0);
        engine->cursor = &cursor;
        // For a fetch, index is the number of rows wanted. It must not exceed the 50 rows the
        // columns were bound for just above.
        engine->index = 50;
        ASSERT_EQ(dbi_support_call(DMOP_FETCH), 0) << value("@dmengerrmsg");
        if (block_fetch != 0) {
            EXPECT_EQ(probe().rowset_sizes, std::vector<SQLULEN>{50});
            EXPECT_EQ(engine->row_count, 50);
            // Rows count from zero, so row 49 holds the fiftieth value of the ordered select.
            EXPECT_EQ(cell(0, 49), "50");
        } else {
            // Fifty rows are asked for in this round as well; without block fetching the request
            // yields one row and the row set size is never set.
            EXPECT_TRUE(probe().rowset_sizes.empty());
            EXPECT_EQ(engine->row_count, 1);
        }
        EXPECT_EQ(cell(0, 0), "1");
        cursor_close();
    }
    block()->extended_fetch = extended;
}

TEST_F(OdbcStatements, EachFurtherExecutionStepsToTheNextResultSet) {
    cursor_open();
    ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
    engine->cursor = &cursor;
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    EXPECT_NE(cursor.flags & CUR_MORE_RESULTS, 0);
    EXPECT_NE(cursor.flags & CUR_SELECT_ACTIVE, 0);
    // The first execution runs the statement itself and does not look for a further result set.
    EXPECT_EQ(probe().more_results_calls, 0);

    // The rows of the first set run out; the procedure has a second one.
    cursor.flags |= CUR_NO_MORE_ROWS;
    // The flags are set by hand to the state that a fetch past the last row leaves behind; no rows
    // are read in this test.
    cursor.flags &= ~CUR_SELECT_ACTIVE;
    probe().more_results_found = true;
    EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    EXPECT_EQ(probe().more_results_calls, 1);
    EXPECT_EQ(cursor.flags & CUR_NO_MORE_ROWS, 0);
    EXPECT_NE(cursor.flags & CUR_SELECT_ACTIVE, 0);
    EXPECT_NE(cursor.flags & CUR_MORE_RESULTS, 0);

    // There is no third.
    probe().more_results_found = false;
    // The call now goes on to the real driver, which has no second set for a plain SELECT.
    // CUR_MORE_RESULTS is cleared then, so the cursor no longer expects one.
    EXPECT_EQ(dbi_support_call(DMOP_EXECUTE), DM_END_OF_PROC);
    EXPECT_EQ(probe().more_results_calls, 2);
    EXPECT_EQ(cursor.flags & CUR_MORE_RESULTS, 0);
}

TEST_F(OdbcStatements, TheEndOfASetsRowsIsMarkedWhileFurtherSetsMayFollow) {
    ASSERT_EQ(immediate("INSERT INTO " + table + " (k) VALUES (1)"), 0);
    cursor_open();
    ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
    ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
    ASSERT_EQ(describe_and_bind(), 0);
    // Reads until the fetch reports the end, which is what sets the flag checked below; the final,
    // empty fetch leaves row_count at 0.
    EXPECT_EQ(rows(), std::vector<std::string>{"1"});
    EXPECT_EQ(engine->row_count, 0);
    EXPECT_NE(cursor.flags & CUR_NO_MORE_ROWS, 0);
    // Without a statement that may have further sets, the end is only reported.
    cursor.flags &= ~(CUR_NO_MORE_ROWS | CUR_MORE_RESULTS);
    // Asks for one row again. CUR_MORE_RESULTS is cleared together with the end mark, so this
    // fetch shows the difference that flag makes.
    engine->index = 1;
    EXPECT_EQ(dbi_support_call(DMOP_FETCH), DM_NO_MORE_ROWS);
    EXPECT_EQ(cursor.flags & CUR_NO_MORE_ROWS, 0);
}

TEST_F(OdbcStatements, PreparationNamesTheCursorOnceAndAFailureLeavesNoBlock) {
    cursor_open();
    const std::string select = "SELECT k FROM " + table;
    // SetUp has already sent statements, and any that were prepared are in the list.
    probe().prepared.clear();
    ASSERT_EQ(prepare(select), 0);
    auto* first = static_cast<OdbcCursorBlock*>(cursor.engine_block);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(probe().prepared, std::vector<std::string>{select});
    // A driver without cursor names is not asked to name the cursor.
    SQLUSMALLINT can_name = SQL_FALSE;
    // The driver's own answer decides what is expected, so the test holds with drivers that name
    // cursors and with those that do not.
    SQLGetFunctions(block()->hdbc, SQL_API_SQLSETCURSORNAME, &can_name);
    EXPECT_EQ((first->state & ODB_STATE_NAMED) != 0, can_name != SQL_FALSE);
    EXPECT_EQ(first->hdbc, block()->hdbc);
    // The value -1 stands for no catalog function; a chosen one is a number from 0 up, as checked
    // after the second preparation.
    EXPECT_EQ(first->catalog_fn, -1);
    // Prepared again, the statement is closed and the block kept; a catalog
    // function is chosen, not prepared.
    probe().record_frees = true;
    ASSERT_EQ(prepare("catalog_function SQLTables"), 0);
    probe().record_frees = false;
    EXPECT_EQ(cursor.engine_block, first);
    EXPECT_EQ(probe().frees, std::vector<int>{SQL_CLOSE});
    // Still the one text of the first preparation: the catalog function's text did not reach
    // SQLPrepare.
    EXPECT_EQ(probe().prepared.size(), 1u);
    EXPECT_GE(first->catalog_fn, 0);

    probe().prepare_fails = true;
    EXPECT_EQ(prepare(select), DM_PARSE_ERROR);
    probe().prepare_fails = false;
    // The cursor no longer has a block after the failure, so the pointer kept in first must not be
    // used beyond this point.
    EXPECT_EQ(cursor.engine_block, nullptr);
}

TEST_F(OdbcStatements, ResettingACursorRenewsABlockFetchingStatementAndClosesAnyOther) {
    ASSERT_EQ(immediate("INSERT INTO " + table + " (k) VALUES (1)"), 0);
    const int extended = block()->extended_fetch;
    struct Case {
        int block_fetch;
        std::vector<int> frees;
    };
    // The row lengths are unbound first; then the statement is dropped (and
    // another allocated), or closed with its bindings and parameters reset.
    const Case cases[] = {
        {1, {SQL_UNBIND, SQL_DROP}},
        {0, {SQL_UNBIND, SQL_CLOSE, SQL_UNBIND, SQL_RESET_PARAMS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.block_fetch);
        // Set before the cursor is opened and prepared, so that the statement is created, bound
        // and reset under the same setting.
        block()->extended_fetch = c.block_fetch;
        cursor_open();
        ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        // Binding the columns is what creates length_ind; without it the reset would have no row
        // lengths to unbind.
        ASSERT_EQ(describe_and_bind(2), 0);
        auto* b = static_cast<OdbcCursorBlock*>(cursor.engine_block);
        ASSERT_NE(b->length_ind, nullptr);
        EXPECT_NE(b->state & ODB_STATE_EXECUTED, 0);
        probe().record_frees = true;
        // Opening and executing may free things too. Clearing right before the reset leaves
        // exactly its own calls, which are compared in order.
        probe().frees.clear();
        engine->cursor = &cursor;
        EXPECT_EQ(dbi_support_call(DMOP_CURSOR_RESET), 0);
        probe().record_frees = false;
        EXPECT_EQ(probe().frees, c.frees);
        EXPECT_EQ(b->length_ind, nullptr);
        EXPECT_EQ(b->bound, nullptr);
        EXPECT_EQ(b->state & ODB_STATE_EXECUTED, 0);
        EXPECT_EQ(b->catalog_fn, -1);
        // Holds for both ways: the closed statement keeps its handle, and the dropped one has been
        // replaced by a new one in the same cursor block.
        EXPECT_NE(b->hstmt, nullptr);
        // The statement runs again.
        ASSERT_EQ(prepare("SELECT k FROM " + table), 0);
        ASSERT_EQ(dbi_support_call(DMOP_EXECUTE), 0);
        ASSERT_EQ(describe_and_bind(), 0);
        // A reset has to leave a cursor that can be prepared, bound and read from the start, and
        // the one row inserted above must come back.
        EXPECT_EQ(rows(), std::vector<std::string>{"1"});
        cursor_close();
    }
    block()->extended_fetch = extended;
}

TEST_F(OdbcStatements, BufferSizesOfColumnsAndLengthsOfBindValues) {
    struct Target {
        int type;
        int width;
        int target_len;
        int want;
    };
    // Long text keeps what the interface gave it (-1 here).
    const Target targets[] = {
        {2, 30, 255, 31}, {2 | 0x20, 0, 40, 41}, {8, 22, 255, 8}, {7, 13, 255, 8},
        {20, 16, 64, 64}, {18, 20, 255, 21},     {128, 1000, 255, -1},
    };
    // Characters and dates get a byte for the terminator: 30 gives 31. A character column of
    // unknown width, 0, takes the target's 40 and gives 41. Type 8 gets the 8 bytes of a double
    // whatever its display width, and binary takes the target's 64 with nothing added.
    for (const Target& t : targets) {
        SCOPED_TRACE(t.type);
        DbiColumnNode node{};
        node.type = t.type;
        node.width = t.width;
        node.target_len = t.target_len;
        // An impossible size as a marker, so an untouched field can be told from one that was set.
        node.buf_elem_len = -1;
        engine->index = 1;
        engine->arg = &node;
        EXPECT_EQ(dbi_support_call(DMOP_COLUMN_TARGET), 0);
        EXPECT_EQ(node.buf_elem_len, t.want);
    }
    struct Length {
        int kind;
        int length;
        int want;
    };
    // A text loses its terminator unless it is only that; other values get
    // at least one byte, binary values keep theirs.
    const Length lengths[] = {{DBI_BIND_TEXT, 4, 3}, {DBI_BIND_TEXT, 1, 1},  {DBI_BIND_NUMBER, 0, 1},
                              {DBI_BIND_NUMBER, 5, 5}, {DBI_BIND_BINARY, 0, 0}, {kBindDate, -3, 1}};
    // The variables have no value behind them, so the result can depend on kind and length alone.
    // A text of 4 gives 3 and one of 1 stays 1, while a date's negative length of -3 is raised to
    // 1.
    for (const Length& l : lengths) {
        SCOPED_TRACE(l.kind);
        BindVariable var{};
        var.kind = l.kind;
        var.value_len = l.length;
        engine->arg = &var;
        EXPECT_EQ(dbi_support_call(DMOP_BIND_DESCRIBE), 0);
        EXPECT_EQ(var.value_len, l.want);
    }
}

}  // namespace
