// The DBMS statement interpreter; see interp.h.
//
// One statement runs as: record its text (masked) and tell the debugger hook;
// apply the WITH prefix; reset the engine status; interpret the text after the
// prefix; post the result (dbi_statement_done), with the statement's engine
// still current so that the status it posts is that engine's; then make the
// engine current before the prefix current again. Event procedures may run
// statements of their own while one runs: the statement state is kept per
// statement and put back when a nested one ends.
#include "dbi/interp.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dbi/binbuf.h"
#include "dbi/blob.h"
#include "dbi/colonval.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/cursoropts.h"
#include "dbi/dbtrans.h"
#include "dbi/drivers.h"
#include "dbi/events.h"
#include "dbi/fetch.h"
#include "dbi/hook.h"
#include "dbi/java/javabridge.h"
#include "dbi/sqlstmt.h"
#include "dbi/status.h"
#include "dbi/stmttext.h"
#include "dbi/support.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/msgtable.h"
#include "interaction/lclprint.h"
#include "props/propapi.h"
#include "sm_alloc.h"
#include "zel/colon.h"

namespace {

// ---- Keyword tables -------------------------------------------------------------------------

constexpr DbiKeyword kStatements[] = {
    {"ALIAS", DBI_STMT_ALIAS},
    {"AUTOCOMMIT", DBI_STMT_AUTOCOMMIT},
    {"BEGIN", DBI_STMT_BEGIN},
    {"BINARY", DBI_STMT_BINARY},
    {"BLOB", DBI_STMT_BLOB},
    {"BLOB_INFO", DBI_STMT_BLOB_INFO},
    {"BLOB_READ", DBI_STMT_BLOB_READ},
    {"BLOB_WRITE", DBI_STMT_BLOB_WRITE},
    {"BROWSE", DBI_STMT_BROWSE},
    {"BUFFER_DEFAULT", DBI_STMT_BUFFER_DEFAULT},
    {"CANCEL", DBI_STMT_CANCEL},
    {"CATQUERY", DBI_STMT_CATQUERY},
    {"CHECKPT_INTERVAL", DBI_STMT_CHECKPT_INTERVAL},
    {"CLOSE", DBI_STMT_CLOSE},
    {"CLOSE_ALL_CONNECTIONS", DBI_STMT_CLOSE_ALL_CONNECTIONS},
    {"CLOSE_ALL_TRANSACTIONS", DBI_STMT_CLOSE_ALL_TRANSACTIONS},
    {"COLUMN_NAMES", DBI_STMT_COLUMN_NAMES},
    {"COMMIT", DBI_STMT_COMMIT},
    {"CONNECT", DBI_STMT_CONNECT},
    {"CONTINUE", DBI_STMT_CONTINUE},
    {"CONTINUE_BOT", DBI_STMT_CONTINUE_BOT},
    {"CONTINUE_BOTTOM", DBI_STMT_CONTINUE_BOTTOM},
    {"CONTINUE_DOWN", DBI_STMT_CONTINUE_DOWN},
    {"CONTINUE_TOP", DBI_STMT_CONTINUE_TOP},
    {"CONTINUE_UP", DBI_STMT_CONTINUE_UP},
    {"COUNT", DBI_STMT_COUNT},
    {"CREATE_PROC", DBI_STMT_CREATE_PROC},
    {"CREATE_TRIGGER", DBI_STMT_CREATE_TRIGGER},
    {"DECLARE", DBI_STMT_DECLARE},
    {"DESCRIBE", DBI_STMT_DESCRIBE},
    {"DISCONNECT", DBI_STMT_DISCONNECT},
    {"DROP_PROC", DBI_STMT_DROP_PROC},
    {"DROP_TRIGGER", DBI_STMT_DROP_TRIGGER},
    {"ERROR", DBI_STMT_ERROR},
    {"ERROR_CONTINUE", DBI_STMT_ERROR_CONTINUE},
    {"EXEC", DBI_STMT_EXEC},
    {"EXECUTE", DBI_STMT_EXECUTE},
    {"FLUSH", DBI_STMT_FLUSH},
    {"FORMAT", DBI_STMT_FORMAT},
    {"LOCKLEVEL", DBI_STMT_LOCKLEVEL},
    {"LOCKTIMEOUT", DBI_STMT_LOCKTIMEOUT},
    {"LOGOFF", DBI_STMT_LOGOFF},
    {"LOGON", DBI_STMT_LOGON},
    {"NEXT", DBI_STMT_NEXT},
    {"OCCUR", DBI_STMT_OCCUR},
    {"ONENTRY", DBI_STMT_ONENTRY},
    {"ONERROR", DBI_STMT_ONERROR},
    {"ONEXIT", DBI_STMT_ONEXIT},
    {"PREPARE_COMMIT", DBI_STMT_PREPARE_COMMIT},
    {"PRINT", DBI_STMT_PRINT},
    {"PROC", DBI_STMT_PROC},
    {"QUERY", DBI_STMT_QUERY},
    {"REDIRECT", DBI_STMT_REDIRECT},
    {"RETURN", DBI_STMT_RETURN},
    {"RETVAR", DBI_STMT_RETVAR},
    {"ROLLBACK", DBI_STMT_ROLLBACK},
    {"RUN", DBI_STMT_RUN},
    {"SAVE", DBI_STMT_SAVE},
    {"SAVEPOINT", DBI_STMT_SAVEPOINT},
    {"SELECT_ALIASES", DBI_STMT_SELECT_ALIASES},
    {"SERIAL", DBI_STMT_SERIAL},
    {"SET", DBI_STMT_SET},
    {"SET_BUFFER", DBI_STMT_SET_BUFFER},
    {"SET_NULL", DBI_STMT_SET_NULL},
    {"SQL", DBI_STMT_SQL},
    {"START", DBI_STMT_START},
    {"STORE", DBI_STMT_STORE},
    {"SUPREPS", DBI_STMT_SUPREPS},
    {"TRANSACTION", DBI_STMT_TRANSACTION},
    {"TYPE", DBI_STMT_TYPE},
    {"UNIQUE", DBI_STMT_UNIQUE},
    {"UPDATE", DBI_STMT_UPDATE},
    {"USE", DBI_STMT_USE},
    {"WARN", DBI_STMT_WARN},
};
constexpr int kStatementRows = static_cast<int>(sizeof kStatements / sizeof kStatements[0]);

// Compares neighbouring keywords byte by byte at compile time. The order must be strict: equal
// keywords both stop at their ends, 0 >= 0 holds, and the check fails. A shorter word sorts first,
// so BLOB comes before BLOB_INFO because its end compares as 0 against the underscore.
constexpr bool table_sorted(const DbiKeyword* table, int rows) {
    for (int k = 1; k < rows; ++k) {
        const char* a = table[k - 1].keyword;
        const char* b = table[k].keyword;
        while (*a != '\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
    }
    return true;
}
// A keyword added to or taken from the table needs this number changed with it, so the row count
// cannot shift unnoticed.
static_assert(kStatementRows == 74, "the statement keyword table has 74 rows");
static_assert(table_sorted(kStatements, kStatementRows), "keyword tables are sorted for binary search");

// The kind codes double as the switch cases of dbi_with_prefix. ENGINE is 0, which is a valid
// answer of dbi_token_lookup, so callers must test for >= 0 and not for non-zero.
constexpr int kPrefixCursor = 1;
constexpr int kPrefixConnection = 2;
constexpr int kPrefixEngine = 0;
// These small tables are searched by the same binary search as kStatements but have no
// compile-time check, so their rows must be kept in upper case and in byte order by hand.
const DbiKeyword kPrefixKinds[] = {{"CONNECTION", kPrefixConnection}, {"CURSOR", kPrefixCursor},
                                   {"ENGINE", kPrefixEngine}};
const DbiKeyword kWith[] = {{"WITH", 1}};
// The three object words of DECLARE carry their DECLARE statement codes directly. CLOSE uses the
// same tables and maps a match to its own codes.
const DbiKeyword kCursorWord[] = {{"CURSOR", DBI_STMT_DECLARE_CURSOR}};
const DbiKeyword kConnectionWord[] = {{"CONNECTION", DBI_STMT_DECLARE_CONNECTION}};
const DbiKeyword kTransactionWord[] = {{"TRANSACTION", DBI_STMT_DECLARE_TRANSACTION}};
const DbiKeyword kFor[] = {{"FOR", 1}};
const DbiKeyword kForOrWith[] = {{"FOR", 1}, {"WITH", 2}};
// No codes may be negative here, because -1 is the lookup's answer for a word that is not in the
// table.
const DbiKeyword kAutocommitOnOff[] = {{"OFF", 0}, {"ON", 1}};

// Written out as ASCII ranges, so the answer does not depend on the locale and is defined for
// bytes above 127, which count as the end of a word.
bool interp_is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Reads a blank-delimited token (at most DBI_NAME_MAX characters kept) into
// buffer; blanks after it are skipped. Its full length.
size_t token_read(const char** cursor, char* buffer) {
    const char* p = dbi_skip_blanks(*cursor);
    const char* start = p;
    while (*p != '\0' && !dbi_is_blank(*p)) ++p;
    size_t length = static_cast<size_t>(p - start);
    // The buffer must hold DBI_NAME_MAX + 1 characters. A longer token is cut to fit while the
    // cursor still moves past the whole of it; the returned full length lets a caller notice the
    // cut.
    size_t kept = length > static_cast<size_t>(DBI_NAME_MAX) ? static_cast<size_t>(DBI_NAME_MAX) : length;
    std::memcpy(buffer, start, kept);
    buffer[kept] = '\0';
    *cursor = dbi_skip_blanks(p);
    return length;
}

// ---- Statement state ------------------------------------------------------------------------

struct StatementState {
    int prefix_flags = 0;
    int prefix_length = 0;
    // The engine that dbi_prefix_end makes current when the interrupted statement ends.
    EngineRecord* saved_engine = nullptr;
    std::string text;
    // Kept apart from the name because a std::string cannot hold null, and state_restore must be
    // able to put a null name back.
    bool has_name = false;
    std::string name;
};

// Prefix bits of the statement being run: whether a WITH prefix was given, whether it named a
// cursor, and whether it named an engine or a connection. They decide if a statement may still
// name a cursor of its own.
int g_prefix_flags = 0;
// The number of characters in the statement text before its first keyword, leading blanks
// included. It is an offset into one particular text and must be measured again when that text
// changes.
int g_prefix_length = 0;
EngineRecord* g_saved_engine = nullptr;
// How many statements are in progress. Above 0, a statement that arrives is nested in another one
// and has to save and restore the state above.
int g_depth = 0;

// Request 4's prefix waiting for its request 0 or 1, and its error.
bool g_prefix_pending = false;
// The result of request 4's prefix. A non-zero value makes the request 0 or 1 that follows answer
// it without running its statement.
int g_prefix_error = 0;
// The states of statements in progress under a nested one that came through
// the hook (an event procedure's Zel dbms statement); request 4 keeps them,
// its request 0 or 1 puts them back.
std::vector<StatementState> g_outer_states;
// True when request 4 pushed an entry on g_outer_states, so that the request 0 or 1 after it knows
// there is one to pop.
bool g_prefix_kept_outer = false;

// Takes copies of the recorded text and name, since the nested statement records its own over
// them.
StatementState state_save() {
    StatementState state;
    state.prefix_flags = g_prefix_flags;
    state.prefix_length = g_prefix_length;
    state.saved_engine = g_saved_engine;
    state.text = dbi_stmt_text();
    state.has_name = dbi_stmt_name() != nullptr;
    state.name = state.has_name ? dbi_stmt_name() : "";
    return state;
}

// Puts back the recorded state only. The current engine is not touched here; dbi_prefix_end has to
// run first, while g_saved_engine still belongs to the nested statement.
void state_restore(const StatementState& state) {
    g_prefix_flags = state.prefix_flags;
    g_prefix_length = state.prefix_length;
    g_saved_engine = state.saved_engine;
    dbi_stmt_text_set(state.text.c_str());
    dbi_stmt_name_set(state.has_name ? state.name.c_str() : nullptr);
}

// The engine's statement connection becomes its default one, the active
// transaction its statement transaction, and the connection's default cursor
// the current cursor.
void select_defaults(EngineRecord* engine) {
    engine->conn = engine->default_conn;
    engine->tran = engine->active_tran;
    // Without a connection the cursor becomes null, so no cursor of an earlier selection stays
    // current.
    engine->cursor = engine->conn != nullptr ? engine->conn->default_cursor : nullptr;
}

// ---- Actions --------------------------------------------------------------------------------

bool refused(int code) {
    // These words are in the keyword table, so they parse and get a statement name, but
    // statement_act answers DM_BAD_CMD for them. Earlier checks still come first: SAVEPOINT
    // without a connection answers DM_NOCONNECTION, while LOGON, which needs only an engine,
    // reaches this refusal.
    switch (code) {
        case DBI_STMT_LOGOFF:
        case DBI_STMT_LOGON:
        case DBI_STMT_CHECKPT_INTERVAL:
        case DBI_STMT_CONNECT:
        case DBI_STMT_CREATE_PROC:
        case DBI_STMT_CREATE_TRIGGER:
        case DBI_STMT_DISCONNECT:
        case DBI_STMT_DROP_PROC:
        case DBI_STMT_DROP_TRIGGER:
        case DBI_STMT_LOCKLEVEL:
        case DBI_STMT_LOCKTIMEOUT:
        case DBI_STMT_PROC:
        case DBI_STMT_SAVEPOINT:
        case DBI_STMT_SET_NULL: return true;
        default: return false;
    }
}

// Statements that need only a current engine ("E"); the others need an open
// statement connection as well.
bool needs_engine_only(int code) {
    // DECLARE CONNECTION has to be in this list, since it must work before there is a connection.
    // A code left out of the list may rely on engine->conn being non-null and open in its action.
    switch (code) {
        case DBI_STMT_LOGOFF:
        case DBI_STMT_LOGON:
        case DBI_STMT_ONERROR:
        case DBI_STMT_RETVAR:
        case DBI_STMT_RETURN:
        case DBI_STMT_ERROR:
        case DBI_STMT_ERROR_CONTINUE:
        case DBI_STMT_WARN:
        case DBI_STMT_COUNT:
        case DBI_STMT_SERIAL:
        case DBI_STMT_ONENTRY:
        case DBI_STMT_ONEXIT:
        case DBI_STMT_CLOSE_ALL_CONNECTIONS:
        case DBI_STMT_CLOSE_ALL_TRANSACTIONS:
        case DBI_STMT_DESCRIBE:
        case DBI_STMT_DECLARE_CONNECTION:
        case DBI_STMT_CLOSE_CONNECTION: return true;
        default: return false;
    }
}

// Maps the statements that dbi_status_stmt handles to its codes. -1 means the statement is not one
// of them, and statement_act goes on to its switch.
int status_code_of(int code) {
    switch (code) {
        case DBI_STMT_ONERROR: return DBI_STS_ONERROR;
        case DBI_STMT_ERROR_CONTINUE: return DBI_STS_ERROR_CONTINUE;
        case DBI_STMT_RETVAR: return DBI_STS_RETVAR;
        case DBI_STMT_ERROR: return DBI_STS_ERROR;
        case DBI_STMT_WARN: return DBI_STS_WARN;
        case DBI_STMT_RETURN: return DBI_STS_RETURN;
        case DBI_STMT_COUNT: return DBI_STS_COUNT;
        case DBI_STMT_SERIAL: return DBI_STS_SERIAL;
        case DBI_STMT_ONENTRY: return DBI_STS_ONENTRY;
        case DBI_STMT_ONEXIT: return DBI_STS_ONEXIT;
        default: return -1;
    }
}

// BEGIN, COMMIT, ROLLBACK, SAVE, PREPARE_COMMIT.
int transaction_verb(int code, const char* rest) {
    // Each verb has two engine operations: one for the engine's plain transaction and one for a
    // transaction made with DECLARE TRANSACTION.
    struct VerbOps {
        int code;
        int plain;
        int declared;
    };
    static const VerbOps kVerbs[] = {
        {DBI_STMT_BEGIN, DMOP_BEGIN, DMOP_BEGIN_TRAN},
        {DBI_STMT_COMMIT, DMOP_COMMIT, DMOP_COMMIT_TRAN},
        {DBI_STMT_ROLLBACK, DMOP_ROLLBACK, DMOP_ROLLBACK_TRAN},
        {DBI_STMT_SAVE, DMOP_SAVEPOINT, DMOP_SAVEPOINT_TRAN},
        {DBI_STMT_PREPARE_COMMIT, DMOP_PREPARE_COMMIT, DMOP_PREPARE_COMMIT_TRAN},
    };
    const VerbOps* ops = nullptr;
    for (const VerbOps& verb : kVerbs)
        if (verb.code == code) ops = &verb;
    if (ops == nullptr) return DM_BAD_CMD;

    const char* p = rest;
    char name[DBI_NAME_MAX + 1];
    token_read(&p, name);
    // The first word may name a declared transaction. If it does not, it is kept as a plain
    // argument, such as a savepoint name: in "SAVE s1 c1", s1 goes to the engine as the argument
    // and c1 selects the cursor.
    DbmsTransaction* tran = dbi_tran_find(name);
    EngineRecord* engine = dbi_engine_current();
    if (tran == nullptr) {
        if (*p != '\0') {
            // A second word names the cursor whose connection the verb is for.
            if ((g_prefix_flags & DBI_PREFIX_GIVEN) != 0) return DM_KEYWORD;
            char cursor_name[DBI_NAME_MAX + 1];
            token_read(&p, cursor_name);
            if (dbi_cursor_make_current(cursor_name) == nullptr) return DM_NO_CURSOR;
            // The cursor may belong to another engine, so the engine is read again; the pointer
            // taken above could be the wrong one.
            engine = dbi_engine_current();
        }
    }
    // A BEGIN without a declared transaction stores null here, which makes the plain transaction
    // the active one again.
    if (code == DBI_STMT_BEGIN) engine->active_tran = tran;
    // Committing some other transaction leaves the active one in place.
    if (code == DBI_STMT_COMMIT && engine->active_tran == tran) engine->active_tran = nullptr;
    if (tran != nullptr) return dbi_support_call(ops->declared);
    // The argument points into a local buffer, so it is cleared after the call and does not
    // outlive this function.
    engine->arg = name;
    int result = dbi_support_call(ops->plain);
    engine->arg = nullptr;
    return result;
}

// Only sets the active transaction. It becomes the statement transaction when select_defaults runs
// for a later statement, one without a prefix or with WITH ENGINE.
int transaction_statement(const char* rest) {
    const char* p = rest;
    char name[DBI_NAME_MAX + 1];
    token_read(&p, name);
    DbmsTransaction* tran = dbi_tran_find(name);
    if (tran == nullptr) return DM_NO_TRANSACTION;
    dbi_engine_current()->active_tran = tran;
    return 0;
}

// Reads a value of a DECLARE TRANSACTION keyword: a quoted text or a word; a
// keyword of the table in its place means an empty value.
bool tran_value_read(const char** cursor, const EngineRecord* engine, std::string& value) {
    const char* p = dbi_skip_blanks(*cursor);
    value.clear();
    // A quoted value ends at the same quote character that opened it, and a backslash takes the
    // next character literally: 'it\'s' gives it's. Text that ends before the closing quote fails
    // and leaves the caller's cursor where it was.
    if (dbi_is_quote(*p)) {
        char quote = *p++;
        while (*p != '\0' && *p != quote) {
            if (*p == '\\' && p[1] != '\0') ++p;
            value.push_back(*p++);
        }
        if (*p != quote) return false;
        *cursor = p + 1;
        return true;
    }
    // Looks ahead on a copy. With keywords A and B, the text "A B x" gives A an empty value and
    // leaves the cursor before B, so the caller's loop reads B as the next keyword with the value
    // x.
    const char* probe = p;
    if (dbi_token_lookup(&probe, engine->tran_keywords, engine->tran_keyword_count) >= 0) {
        *cursor = p;
        return true;
    }
    while (*p != '\0' && !dbi_is_blank(*p)) value.push_back(*p++);
    *cursor = p;
    return true;
}

// Creates the transaction first, then fills in its keyword values and asks the engine to declare
// it. Every failure after the creation goes through the dbi_tran_free at the end, so the steps in
// between set result instead of returning.
int declare_transaction(const char* name, const char* rest) {
    const char* p = dbi_skip_blanks(rest);
    // FOR is required only when text follows the name; a declaration without options is accepted.
    if (*p != '\0' && dbi_token_lookup(&p, kFor, 1) < 0) return DM_KEYWORD;
    if (dbi_tran_exists(name)) return DM_BAD_ARGS;
    int result = dbi_tran_new(name);
    if (result != 0) return result;
    EngineRecord* engine = dbi_engine_current();
    // The new transaction is taken from engine->tran, so nothing that could select another one may
    // come between dbi_tran_new and this line.
    DbmsTransaction* tran = engine->tran;
    const char* options = p;
    // An engine without a keyword table gets its options unread; they reach it as raw text through
    // engine->data below.
    if (engine->tran_keywords != nullptr && engine->tran_keyword_count > 0) {
        std::string value;
        const char* q = options;
        for (;;) {
            q = dbi_skip_blanks(q);
            if (*q == '\0') break;
            int row = dbi_token_lookup(&q, engine->tran_keywords, engine->tran_keyword_count);
            // The keyword's code is used as the index into keyword_values, hence the range test
            // before the value is read.
            if (row < 0 || row >= engine->tran_keyword_count || !tran_value_read(&q, engine, value)) {
                result = DM_BAD_ARGS;
                break;
            }
            // The copy is made before the old value is freed, so running out of memory leaves the
            // old value whole. A keyword given twice keeps its last value.
            char* copy = sm_strdup(value.c_str());
            if (copy == nullptr) {
                result = SM_MALLOC;
                break;
            }
            sm_ffree(tran->keyword_values[row]);
            tran->keyword_values[row] = copy;
        }
    }
    if (result == 0) {
        // The engine is given the raw text after FOR as well as the parsed values. The pointer
        // leads into the statement text, so it is cleared after the call.
        engine->data = const_cast<char*>(options);
        result = dbi_support_call(DMOP_DECLARE_TRAN);
        engine->data = nullptr;
    }
    // A declaration that fails leaves no transaction behind.
    if (result != 0) dbi_tran_free(tran);
    return result;
}

// Without a word AUTOCOMMIT means ON. The setting belongs to the engine, not to one connection,
// which is why the check below goes through all connections of the engine.
int autocommit_statement(const char* rest) {
    const char* p = dbi_skip_blanks(rest);
    int on = 1;
    if (*p != '\0') {
        on = dbi_token_lookup(&p, kAutocommitOnOff, 2);
        if (on < 0) return DM_BAD_ARGS;
    }
    EngineRecord* engine = dbi_engine_current();
    constexpr int kAlwaysAllowAutocommit = 539;
    // With this property at 0, the mode may not change while a select is in progress on any cursor
    // of the engine.
    if (pr_app_int_get(kAlwaysAllowAutocommit) == 0) {
        for (ConnectionRecord* conn = engine->conn_list; conn != nullptr; conn = conn->next) {
            // The default cursor is tested by itself, apart from the connection's cursor list.
            if (conn->default_cursor != nullptr && (conn->default_cursor->flags & CUR_SELECT_ACTIVE) != 0)
                return DM_BAD_CMD;
            for (CursorRecord* cursor = conn->cursors; cursor != nullptr; cursor = cursor->next)
                if ((cursor->flags & CUR_SELECT_ACTIVE) != 0) return DM_BAD_CMD;
        }
    }
    // An engine with the capability switches the mode itself; for the others only the flag is kept
    // on the engine record.
    if ((engine->caps & DBI_CAP_AUTOCOMMIT) != 0) {
        dbi_support_call(on != 0 ? DMOP_AUTOCOMMIT_ON : DMOP_AUTOCOMMIT_OFF);
    } else {
        engine->autocommit = on;
    }
    return 0;
}

// Takes "USE database [cursor]". The cursor picks the connection whose database changes, so it is
// refused after a WITH prefix, which has already picked one.
int use_statement(const char* rest) {
    const char* p = dbi_skip_blanks(rest);
    if (*p == '\0') return DM_BAD_ARGS;
    char database[DBI_NAME_MAX + 1];
    token_read(&p, database);
    if (*p != '\0') {
        if ((g_prefix_flags & DBI_PREFIX_GIVEN) != 0) return DM_BAD_ARGS;
        char cursor_name[DBI_NAME_MAX + 1];
        token_read(&p, cursor_name);
        if (dbi_cursor_make_current(cursor_name) == nullptr) return DM_BAD_ARGS;
    }
    // Read after the cursor has been selected, because that can change the current engine and its
    // connection.
    EngineRecord* engine = dbi_engine_current();
    ConnectionRecord* conn = engine->conn;
    // Copied before the old name is freed, so a failed allocation leaves the connection with its
    // former database name.
    char* copy = sm_strdup(database);
    if (copy == nullptr) return SM_MALLOC;
    sm_ffree(conn->database);
    conn->database = copy;
    // The engine operations below work on a cursor, so a connection without one gets its default
    // cursor now.
    if (engine->cursor == nullptr) dbi_cursor_default_new();
    CursorRecord* cursor = engine->cursor;
    if (cursor == nullptr) return DM_NO_CURSOR;
    int result = 0;
    // A cursor with no engine block yet has not been set up by the engine; it is given its server
    // before it is given the database.
    if (cursor->engine_block == nullptr) {
        engine->arg = conn->server;
        result = dbi_support_call(DMOP_SET_SERVER);
    }
    engine->arg = conn->database;
    int used = dbi_support_call(DMOP_USE_DATABASE);
    // An error from setting the server takes precedence over the result of the database call.
    return result != 0 ? result : used;
}

int set_buffer_statement(const char* rest) {
    const char* p = dbi_skip_blanks(rest);
    // A missing number counts as 0, and so does a word that is not a number, as atoi gives 0 for
    // it. Negative numbers are refused.
    char count_text[DBI_NAME_MAX + 1] = "0";
    if (*p != '\0') token_read(&p, count_text);
    int rows = std::atoi(count_text);
    if (rows < 0) return DM_BAD_ARGS;
    // A cursor name may follow the number only when there is no prefix: "SET_BUFFER 10 c1" selects
    // c1, while the same text after WITH CONNECTION or WITH ENGINE answers DM_BAD_ARGS.
    if (*p != '\0' && (g_prefix_flags & DBI_PREFIX_CURSOR) == 0) {
        if ((g_prefix_flags & DBI_PREFIX_GIVEN) != 0) return DM_BAD_ARGS;
        char cursor_name[DBI_NAME_MAX + 1];
        token_read(&p, cursor_name);
        if (dbi_cursor_make_current(cursor_name) == nullptr) return DM_BAD_ARGS;
    }
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine->cursor;
    if (cursor == nullptr) return DM_NO_CURSOR;
    // The engine receives the number as text. The cursor record takes the parsed value only after
    // the engine has accepted it, so the two agree.
    engine->arg = count_text;
    int result = dbi_support_call(DMOP_SET_BUFFER);
    engine->arg = nullptr;
    if (result == 0) cursor->buffer_rows = rows;
    return result;
}

int buffer_default_statement(const char* rest) {
    const char* p = dbi_skip_blanks(rest);
    char count_text[DBI_NAME_MAX + 1] = "0";
    if (*p != '\0') token_read(&p, count_text);
    int rows = std::atoi(count_text);
    if (rows < 0) return DM_BAD_ARGS;
    // The connection is non-null here because BUFFER_DEFAULT is not among the statements that need
    // only an engine, and dbi_statement_exec has checked it.
    dbi_engine_current()->conn->buffer_default = rows;
    return 0;
}

// CANCEL and FLUSH.
int cursor_op_statement(int code, const char* rest) {
    const char* p = rest;
    CursorRecord* cursor = nullptr;
    // After a prefix the selected cursor is used and the whole text goes to the engine as the
    // argument. Without one the first word names the cursor and only the text after it is passed
    // on.
    if ((g_prefix_flags & DBI_PREFIX_GIVEN) != 0) {
        cursor = dbi_engine_current()->cursor;
    } else {
        char cursor_name[DBI_NAME_MAX + 1];
        token_read(&p, cursor_name);
        cursor = dbi_cursor_make_current(cursor_name);
    }
    if (cursor == nullptr) return DM_NO_CURSOR;
    EngineRecord* engine = dbi_engine_current();
    engine->arg = const_cast<char*>(p);
    int result = dbi_support_call(code == DBI_STMT_CANCEL ? DMOP_CANCEL : DMOP_FLUSH);
    engine->arg = nullptr;
    // CANCEL also gives up the result sets still to come, so a later NEXT answers DM_END_OF_PROC.
    // FLUSH drops the rows of the current one and leaves the flag, so NEXT can go on.
    if (code == DBI_STMT_CANCEL) cursor->flags &= ~CUR_MORE_RESULTS;
    // The rewind and the cleared select flag apply whatever the engine answered, so no rows are
    // left to continue with.
    dbi_cursor_rewind(cursor);
    cursor->flags &= ~CUR_SELECT_ACTIVE;
    return result;
}

// BROWSE and UPDATE.
int browse_statement(int code, const char* rest) {
    EngineRecord* engine = dbi_engine_current();
    ConnectionRecord* conn = engine->conn;
    int op = code == DBI_STMT_BROWSE ? DMOP_BROWSE : DMOP_UPDATE;
    engine->arg = const_cast<char*>(rest);
    // Without this flag the engine carries out the operation itself. With it, the call only
    // produces an SQL text, which is run below like any SQL statement.
    if ((conn->flags & CONN_GENERATED_STATEMENTS) == 0) return dbi_support_call(op);

    CursorRecord* browsing = conn->default_cursor;
    if (code == DBI_STMT_BROWSE) {
        // BROWSE marks the default cursor and UPDATE requires that mark, so UPDATE cannot run
        // before a BROWSE on the same connection.
        if (browsing != nullptr) browsing->mode_flags |= CUR_MODE_BROWSE;
    } else if (browsing == nullptr || (browsing->mode_flags & CUR_MODE_BROWSE) == 0) {
        return DM_BAD_ARGS;
    }
    // Cleared first so that a text found in engine->data after the call is certain to come from
    // this operation.
    engine->data = nullptr;
    engine->len = 0;
    int result = dbi_support_call(op);
    if (result != 0 || engine->data == nullptr) return result;
    char* generated = engine->data;
    // A length of 1 is the engine's sign that the text was allocated and has to be freed here
    // after the run; otherwise it stays the engine's.
    bool owned = engine->len == 1;
    engine->data = nullptr;

    // UPDATE keeps the select in progress and its fetch position.
    CursorRecord* current = engine->cursor;
    // Only the select flag is saved. When it is put back, the other flags keep whatever the run
    // gave them.
    int saved_flags = current != nullptr ? current->flags & CUR_SELECT_ACTIVE : 0;
    int saved_pos = current != nullptr ? current->spool_pos : 0;
    int saved_end = current != nullptr ? current->spool_end : 0;
    result = dbi_sql_run(DBI_STMT_SQL, generated);
    // If the run left another cursor current, the saved position is dropped and not written.
    if (code == DBI_STMT_UPDATE && current != nullptr && engine->cursor == current) {
        current->flags = (current->flags & ~CUR_SELECT_ACTIVE) | saved_flags;
        current->spool_pos = saved_pos;
        current->spool_end = saved_end;
    }
    if (owned) sm_ffree(generated);
    // The end of a procedure's results is a normal end for this statement, so it is reported as
    // success.
    return result == DM_END_OF_PROC ? 0 : result;
}

int blob_statement(int code, const char* rest) {
    EngineRecord* engine = dbi_engine_current();
    // Only BLOB_WRITE needs a cursor; BLOB_INFO may run without one.
    if (code == DBI_STMT_BLOB_WRITE && engine->cursor == nullptr) return DM_NO_CURSOR;
    engine->arg = const_cast<char*>(rest);
    int result = dbi_support_call(code == DBI_STMT_BLOB_INFO ? DMOP_BLOB_INFO : DMOP_BLOB_WRITE);
    engine->arg = nullptr;
    return result;
}

// The action of a statement whose needs are met.
int statement_act(int code, const char* name, const char* rest) {
    // Runs after dbi_statement_exec has checked the engine and, except for the codes in
    // needs_engine_only, an open connection. The actions below use both without testing them
    // again, so a new caller must make the same checks.
    if (refused(code)) return DM_BAD_CMD;
    int status_code = status_code_of(code);
    if (status_code >= 0) return dbi_status_stmt(status_code, rest);
    switch (code) {
        case DBI_STMT_DECLARE_CONNECTION: return dbi_conn_declare(name, rest);
        case DBI_STMT_CLOSE_CONNECTION: {
            const char* p = rest;
            char conn_name[DBI_NAME_MAX + 1];
            token_read(&p, conn_name);
            return dbi_conn_close(conn_name);
        }
        case DBI_STMT_CLOSE_ALL_CONNECTIONS: return dbi_conn_close_all();
        case DBI_STMT_CLOSE_ALL_TRANSACTIONS: return dbi_close_all_trans_statement();
        case DBI_STMT_DECLARE_TRANSACTION: return declare_transaction(name, rest);
        case DBI_STMT_CLOSE_TRANSACTION: {
            const char* p = rest;
            char tran_name[DBI_NAME_MAX + 1];
            token_read(&p, tran_name);
            return dbi_close_tran_statement(tran_name);
        }
        case DBI_STMT_TRANSACTION: return transaction_statement(rest);
        case DBI_STMT_BEGIN:
        case DBI_STMT_COMMIT:
        case DBI_STMT_ROLLBACK:
        case DBI_STMT_SAVE:
        case DBI_STMT_PREPARE_COMMIT: return transaction_verb(code, rest);
        case DBI_STMT_AUTOCOMMIT: return autocommit_statement(rest);
        case DBI_STMT_USE: return use_statement(rest);
        case DBI_STMT_SET_BUFFER: return set_buffer_statement(rest);
        case DBI_STMT_BUFFER_DEFAULT: return buffer_default_statement(rest);
        case DBI_STMT_CANCEL:
        case DBI_STMT_FLUSH: return cursor_op_statement(code, rest);
        case DBI_STMT_BROWSE:
        case DBI_STMT_UPDATE: return browse_statement(code, rest);
        case DBI_STMT_BLOB: return dbi_blob_statement(rest);
        case DBI_STMT_BLOB_INFO:
        case DBI_STMT_BLOB_WRITE: return blob_statement(code, rest);
        case DBI_STMT_DECLARE_CURSOR: {
            const char* p = rest;
            static const DbiKeyword kForWord[] = {{"FOR", 1}};
            if (*p != '\0' && dbi_token_lookup(&p, kForWord, 1) < 0) return DM_KEYWORD;
            // Drops an ENGINE or CONNECTION prefix's given bit for the rest of the statement. A
            // CURSOR prefix keeps both of its bits.
            if ((g_prefix_flags & DBI_PREFIX_CURSOR) == 0) g_prefix_flags &= ~DBI_PREFIX_GIVEN;
            // A declaration without text passes null, which keeps "no text" distinct from a text.
            int result = dbi_cursor_declare(name, *p != '\0' ? p : nullptr);
            // A declaration that fails closes its cursor, but never a cursor
            // of that name on another connection, which it did not touch.
            if (result != 0 && name[0] != '\0' && !dbi_name_equal(name, DBI_DEFAULT_CURSOR_NAME)) {
                CursorRecord* failed = dbi_cursor_find(name);
                EngineRecord* engine = dbi_engine_current();
                // The connections are compared because the name search may find a cursor outside
                // the current connection.
                if (failed != nullptr && engine != nullptr && failed->conn == engine->conn) dbi_cursor_free(failed);
            }
            return result;
        }
        case DBI_STMT_EXECUTE: {
            const char* p = rest;
            char cursor_name[DBI_NAME_MAX + 1] = "";
            // The cursor comes either from a CURSOR prefix or from the first word, and other
            // prefixes are refused. In "EXECUTE c1 USING a, b" the name is c1 and the text "a, b"
            // after USING goes to dbi_cursor_execute.
            if ((g_prefix_flags & DBI_PREFIX_CURSOR) == 0) {
                if ((g_prefix_flags & DBI_PREFIX_GIVEN) != 0) return DM_KEYWORD;
                token_read(&p, cursor_name);
                if (cursor_name[0] == '\0' || dbi_cursor_make_current(cursor_name) == nullptr) return DM_NO_CURSOR;
            }
            static const DbiKeyword kUsingWord[] = {{"USING", 1}};
            if (*p != '\0' && dbi_token_lookup(&p, kUsingWord, 1) < 0) return DM_KEYWORD;
            CursorRecord* cursor = dbi_engine_current()->cursor;
            if (cursor == nullptr) return DM_NO_CURSOR;
            // Forgets result sets left from an earlier execution, since NEXT trusts this flag.
            cursor->flags &= ~CUR_MORE_RESULTS;
            int result = dbi_cursor_execute(p);
            return result == DM_END_OF_PROC ? 0 : result;
        }
        case DBI_STMT_CLOSE_CURSOR: {
            const char* p = rest;
            char cursor_name[DBI_NAME_MAX + 1] = "";
            token_read(&p, cursor_name);
            return dbi_cursor_close(cursor_name);
        }
        case DBI_STMT_CONTINUE:
        case DBI_STMT_CONTINUE_UP:
        case DBI_STMT_CONTINUE_DOWN:
        case DBI_STMT_CONTINUE_TOP:
        case DBI_STMT_CONTINUE_BOTTOM:
        case DBI_STMT_CONTINUE_BOT: return dbi_continue_statement(code, rest);
        case DBI_STMT_STORE: return dbi_store_statement(rest);
        case DBI_STMT_EXEC: {
            if (dbi_engine_current()->cursor == nullptr) return DM_NO_CURSOR;
            // EXEC is a declare and an execute in one step on the current cursor. The given bit is
            // cleared first, as DECLARE CURSOR does for the prefixes that name no cursor.
            g_prefix_flags &= ~DBI_PREFIX_GIVEN;
            CursorRecord* cursor = dbi_engine_current()->cursor;
            // The default cursor is declared under an empty name; a named cursor is declared again
            // under its own.
            bool is_default = cursor->conn != nullptr && cursor->conn->default_cursor == cursor;
            int result = dbi_cursor_declare(is_default ? "" : cursor->name, rest);
            // Null means there are no USING values.
            if (result == 0) result = dbi_cursor_execute(nullptr);
            return result == DM_END_OF_PROC ? 0 : result;
        }
        case DBI_STMT_BLOB_READ: {
            CursorRecord* cursor = dbi_engine_current()->cursor;
            if (cursor == nullptr) return DM_NO_CURSOR;
            // Reading a blob goes by the select in progress on the cursor, so without one the
            // statement is refused.
            if ((cursor->flags & CUR_SELECT_ACTIVE) == 0) return DM_BAD_CMD;
            cursor->mode_flags |= CUR_MODE_BLOB_READ;
            cursor->flags &= ~CUR_MORE_RESULTS;
            int result = dbi_cursor_execute(rest);
            return result == DM_END_OF_PROC ? 0 : result;
        }
        case DBI_STMT_NEXT: {
            const char* p = rest;
            CursorRecord* cursor = dbi_engine_current()->cursor;
            // With a CURSOR prefix the selected cursor is used and no name is read. After an
            // ENGINE or CONNECTION prefix a name is refused, but NEXT alone is accepted.
            if ((g_prefix_flags & DBI_PREFIX_CURSOR) == 0) {
                char cursor_name[DBI_NAME_MAX + 1] = "";
                token_read(&p, cursor_name);
                if (cursor_name[0] != '\0' && (g_prefix_flags & DBI_PREFIX_GIVEN) != 0) return DM_KEYWORD;
                cursor = dbi_cursor_make_current(cursor_name);
            }
            if (cursor == nullptr) return DM_NO_CURSOR;
            // Unlike EXECUTE and EXEC, NEXT passes DM_END_OF_PROC on, so a script that loops over
            // result sets can see where they end.
            if ((cursor->flags & CUR_MORE_RESULTS) == 0) return DM_END_OF_PROC;
            return dbi_cursor_execute(nullptr);
        }
        default:
            // The cursor option statements.
            return dbi_cursor_option_statement(code, rest);
    }
}

// Reads the object of DECLARE: its kind and name in either order.
int declare_object(const char** cursor, char* name, int* code) {
    // Tries the three one-word tables in turn. This works because a failed lookup puts the cursor
    // back to where it started.
    auto kind_read = [](const char** p) {
        int kind = dbi_token_lookup(p, kCursorWord, 1);
        if (kind < 0) kind = dbi_token_lookup(p, kConnectionWord, 1);
        if (kind < 0) kind = dbi_token_lookup(p, kTransactionWord, 1);
        return kind;
    };
    int kind = kind_read(cursor);
    name[0] = '\0';
    // A connection may be declared without a name: FOR or WITH follows at once.
    const char* probe = *cursor;
    // Checked on a copy, so FOR or WITH stays in the text for dbi_conn_declare and the name stays
    // empty.
    if (kind == DBI_STMT_DECLARE_CONNECTION && dbi_token_lookup(&probe, kForOrWith, 2) >= 0) {
        *code = kind;
        return 0;
    }
    int length = dbi_name_read(cursor, name);
    if (length == 0) return DM_NO_NAME;
    // An over-long name is refused, not cut, so two long names with the same beginning cannot end
    // up as one object.
    if (length > DBI_NAME_MAX) return DM_BAD_ARGS;
    // Covers the other order. In "DECLARE c1 CURSOR FOR ..." the first try fails at c1, c1 is read
    // as the name, and CURSOR is found here.
    if (kind < 0) kind = kind_read(cursor);
    if (kind < 0) return DM_BAD_CMD;
    *code = kind;
    return 0;
}

// Names for statements whose code comes from two words. The keyword table has only DECLARE and
// CLOSE, so the name recorded from it is replaced by one of these.
const char* statement_name_of(int code) {
    switch (code) {
        case DBI_STMT_DECLARE_CURSOR: return "DECLARE CURSOR";
        case DBI_STMT_DECLARE_CONNECTION: return "DECLARE CONNECTION";
        case DBI_STMT_DECLARE_TRANSACTION: return "DECLARE TRANSACTION";
        case DBI_STMT_CLOSE_CURSOR: return "CLOSE CURSOR";
        case DBI_STMT_CLOSE_CONNECTION: return "CLOSE CONNECTION";
        case DBI_STMT_CLOSE_TRANSACTION: return "CLOSE TRANSACTION";
        default: return nullptr;
    }
}

// The length of the WITH prefix of text (up to the first non-blank after it),
// without applying it.
int prefix_measure(const char* text) {
    // For "WITH CURSOR c1 NEXT" the answer is 5 + 7 + 3 = 15. A WITH without a known kind after it
    // does not count as a prefix, and only the leading blanks are measured.
    const char* p = text;
    if (dbi_token_lookup(&p, kWith, 1) >= 0 && dbi_token_lookup(&p, kPrefixKinds, 3) >= 0) {
        char name[DBI_NAME_MAX + 1];
        token_read(&p, name);
    } else {
        p = text;
    }
    return static_cast<int>(dbi_skip_blanks(p) - text);
}

// An SQL text as the DBMS statement SQL, after its WITH prefix.
std::string sql_statement_text(const char* text) {
    // The keyword goes after the prefix, because a prefix is recognised only at the start: "WITH
    // CURSOR c1 SELECT 1" becomes "WITH CURSOR c1 SQL SELECT 1".
    std::string given = text != nullptr ? text : "";
    size_t prefix = static_cast<size_t>(prefix_measure(given.c_str()));
    return given.substr(0, prefix) + "SQL " + given.substr(prefix);
}

// The text after the prefix passes the statement-modification step; a text
// it gives instead replaces the statement after the prefix. Then the rest is
// interpreted.
int statement_modify_and_exec(const char* text) {
    // Needs a current engine and a g_prefix_length measured on this very text; both callers see to
    // that before the call.
    const char* rest = text + g_prefix_length;
    EngineRecord* engine = dbi_engine_current();
    const char* cursor = engine->cursor != nullptr ? engine->cursor->name : "";
    const char* modified = rest;
    int owned = 0;
    int result = dbi_stmt_modify(engine->name != nullptr ? engine->name : "", cursor, rest, &modified, &owned);
    if (result != 0) return result;
    // Null or the same pointer means the statement was left as it is.
    if (modified == nullptr || modified == rest) return dbi_statement_exec(rest);
    // The replacement is copied behind the original prefix before it is freed. The prefix stays in
    // front so that g_prefix_length is still right for the new text.
    std::string replaced = std::string(text, static_cast<size_t>(g_prefix_length)) + modified;
    if (owned != 0) sm_ffree(const_cast<char*>(modified));
    // The recorded text follows the replacement, so posting and the debugger hook see the
    // statement that ran.
    dbi_stmt_text_set(replaced.c_str());
    return dbi_statement_exec(replaced.c_str() + g_prefix_length);
}

// Runs one statement whose text is recorded: prefix, reset, interpretation,
// posting, and the engine before the prefix current again.
int statement_run(const char* text) {
    ++g_depth;
    StatementState outer;
    // Only a nested statement has an outer one to protect; at depth 1 there is nothing to put
    // back.
    if (g_depth > 1) outer = state_save();

    dbi_stmt_text_set(text);
    dbi_stmt_name_set(nullptr);
    dbi_debug_before(dbi_stmt_text());
    int result = dbi_with_prefix(text);
    // The prefix step succeeds without a current engine when the text has no prefix, so that case
    // is caught here.
    if (result == 0 && dbi_engine_current() == nullptr) result = DM_NODATABASE;
    int posted = 0;
    if (result != 0) {
        // A failed prefix is posted like any other result, so it takes the same path as an error
        // in the statement itself.
        posted = dbi_statement_done(result);
    } else {
        // Comes after the prefix, so that the status reset belongs to the engine the statement
        // will use.
        dbi_engine_status_reset();
        result = statement_modify_and_exec(text);
        posted = dbi_statement_done(result);
    }
    // The engine current before this statement is current again (a bare
    // prefix made its engine the saved one, so it stays current).
    dbi_prefix_end();
    dbi_debug_result(result, dbi_stmt_text());

    if (g_depth > 1) state_restore(outer);
    --g_depth;
    // The answer is what the posting step returned, while the debugger hook was given the raw
    // result.
    return posted;
}

}  // namespace

// ---- Words ------------------------------------------------------------------------------------

const DbiKeyword* dbi_statement_keywords(int* rows) {
    if (rows != nullptr) *rows = kStatementRows;
    return kStatements;
}

// Reads a word of ASCII letters, digits and underscores and returns it in upper case. The result
// lies in a static buffer that the next call overwrites, and dbi_token_lookup calls this too, so a
// word needed for longer must be copied. Other characters stop it: at "(x" the word is empty and
// the cursor stays at the bracket.
const char* dbi_word_read(const char** cursor, int* length) {
    static char word[DBI_NAME_MAX + 1];
    const char* p = dbi_skip_blanks(*cursor);
    int kept = 0;
    while (interp_is_word_char(*p)) {
        // Characters beyond the limit are skipped but still consumed. The reported length is the
        // kept one, unlike that of dbi_name_read.
        if (kept < DBI_NAME_MAX) {
            char c = *p;
            word[kept++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        ++p;
    }
    word[kept] = '\0';
    *cursor = dbi_skip_blanks(p);
    if (length != nullptr) *length = kept;
    return word;
}

// Binary search for the next word, ignoring case. A match moves the cursor past the word and its
// blanks; a miss leaves it unmoved and answers -1, so callers can try one table after another. For
// "engine db1" in kPrefixKinds the search meets CURSOR at row 1, goes up, and finds ENGINE at row
// 2, answering 0.
int dbi_token_lookup(const char** cursor, const DbiKeyword* table, int rows) {
    if (table == nullptr || rows <= 0) return -1;
    const char* start = *cursor;
    const char* word = dbi_word_read(cursor, nullptr);
    int low = 0;
    int high = rows - 1;
    while (word[0] != '\0' && low <= high) {
        int middle = (low + high) / 2;
        const char* keyword = table[middle].keyword;
        // Comparing the first byte saves most of the string comparisons. It is unsigned, as in
        // table_sorted, so the search and the compile-time check agree on the order.
        int order = static_cast<unsigned char>(word[0]) - static_cast<unsigned char>(keyword[0]);
        if (order == 0) order = std::strcmp(word, keyword);
        if (order == 0) return table[middle].code;
        if (order < 0) {
            high = middle - 1;
        } else {
            low = middle + 1;
        }
    }
    *cursor = start;
    return -1;
}

// Reads a name in the same characters as dbi_word_read but keeps its case. The full length is
// returned even when the buffer got less, so that a caller can refuse a name over DBI_NAME_MAX.
int dbi_name_read(const char** cursor, char* buffer) {
    const char* p = dbi_skip_blanks(*cursor);
    int length = 0;
    while (interp_is_word_char(p[length])) {
        if (length < DBI_NAME_MAX) buffer[length] = p[length];
        ++length;
    }
    buffer[length < DBI_NAME_MAX ? length : DBI_NAME_MAX] = '\0';
    *cursor = dbi_skip_blanks(p + length);
    return length;
}

// ---- Prefix and statement ---------------------------------------------------------------------

int dbi_prefix_flags() { return g_prefix_flags; }
void dbi_prefix_flags_clear(int flags) { g_prefix_flags &= ~flags; }
int dbi_prefix_length() { return g_prefix_length; }
EngineRecord* dbi_saved_engine() { return g_saved_engine; }

// Ends the prefix's selection of an engine. The flags stay as they are until the next
// dbi_with_prefix resets them.
void dbi_prefix_end() {
    dbi_engine_set_current(g_saved_engine);
    g_prefix_length = 0;
}

// Returns the interpreter to its state before the first statement, dropping the saved outer states
// unrestored. It sets the depth to 0, so it must not run inside a statement, whose own decrement
// is still to come.
void dbi_interp_forget() {
    g_prefix_flags = 0;
    g_prefix_length = 0;
    g_saved_engine = nullptr;
    g_prefix_pending = false;
    g_prefix_error = 0;
    g_prefix_kept_outer = false;
    g_outer_states.clear();
    g_depth = 0;
    dbi_stmt_text_set("");
    dbi_stmt_name_set(nullptr);
}

// Selects the engine, connection and cursor for one statement and remembers the engine that was
// current, so each call has to be matched by dbi_prefix_end or by setting the engine back. On
// failure the flags and the length are 0, and the remembered engine is still valid for going back.
int dbi_with_prefix(const char* text) {
    g_prefix_flags = 0;
    g_prefix_length = 0;
    g_saved_engine = dbi_engine_current();
    const char* start = text != nullptr ? text : "";
    const char* p = start;
    bool with = dbi_token_lookup(&p, kWith, 1) >= 0;
    if (!with) {
        // Without a prefix the defaults are chosen anew for each statement, so a cursor selected
        // by the previous one does not carry over.
        if (EngineRecord* engine = dbi_engine_current(); engine != nullptr) select_defaults(engine);
        g_prefix_length = static_cast<int>(dbi_skip_blanks(start) - start);
        return 0;
    }
    int kind = dbi_token_lookup(&p, kPrefixKinds, 3);
    char name[DBI_NAME_MAX + 1];
    switch (kind) {
        case kPrefixEngine: {
            token_read(&p, name);
            EngineRecord* engine = dbi_engine_find(name);
            if (engine == nullptr) return DM_NODATABASE;
            dbi_engine_set_current(engine);
            select_defaults(engine);
            g_prefix_flags = DBI_PREFIX_GIVEN | DBI_PREFIX_ENGINE_CONN;
            break;
        }
        case kPrefixConnection: {
            token_read(&p, name);
            // An empty name is refused here without asking the lookup.
            ConnectionRecord* conn = name[0] != '\0' ? dbi_conn_lookup(name) : nullptr;
            if (conn == nullptr) return DM_BAD_ARGS;
            EngineRecord* engine = conn->engine;
            dbi_engine_set_current(engine);
            // Only the statement connection changes. The engine's default connection stays, and
            // the next statement without a prefix goes back to it.
            engine->conn = conn;
            engine->cursor = conn->default_cursor;
            g_prefix_flags = DBI_PREFIX_GIVEN | DBI_PREFIX_ENGINE_CONN;
            break;
        }
        case kPrefixCursor: {
            token_read(&p, name);
            if (name[0] == '\0') return DM_NO_CURSOR;
            if (dbi_cursor_make_current(name) == nullptr) return DM_NO_CURSOR;
            // The engine-or-connection bit is left out, so a bare WITH CURSOR is not taken as a
            // lasting selection in dbi_statement_exec and answers DM_BAD_CMD.
            g_prefix_flags = DBI_PREFIX_CURSOR | DBI_PREFIX_GIVEN;
            break;
        }
        default: return DM_KEYWORD;
    }
    // For "WITH ENGINE db1 COMMIT" this is 5 + 7 + 4 = 16, the offset of COMMIT.
    g_prefix_length = static_cast<int>(dbi_skip_blanks(p) - start);
    return 0;
}

// Interprets the text after the prefix: finds the statement and its recorded name, checks what it
// needs, then hands over to its action. The checks go from general to specific, so the answer for
// an unsupported statement does not depend on a connection being open.
int dbi_statement_exec(const char* text) {
    const char* p = text != nullptr ? text : "";
    int code = dbi_token_lookup(&p, kStatements, kStatementRows);
    if (code >= 0) {
        // The lookup gives a code but not its row, so the name is found by a second pass.
        for (const DbiKeyword& row : kStatements)
            if (row.code == code) dbi_stmt_name_set(row.keyword);
    }
    char name[DBI_NAME_MAX + 1] = "";
    if (code == DBI_STMT_DECLARE) {
        // Replaces code with the code for the kind of object, so the rest of the function treats
        // DECLARE CURSOR and the others as separate statements.
        int result = declare_object(&p, name, &code);
        if (result != 0) return result;
        dbi_stmt_name_set(statement_name_of(code));
    } else if (code == DBI_STMT_CLOSE) {
        int kind = dbi_token_lookup(&p, kCursorWord, 1);
        if (kind < 0 && dbi_token_lookup(&p, kConnectionWord, 1) >= 0) kind = DBI_STMT_CLOSE_CONNECTION;
        if (kind < 0 && dbi_token_lookup(&p, kTransactionWord, 1) >= 0) kind = DBI_STMT_CLOSE_TRANSACTION;
        // The cursor word carries its DECLARE code in the shared table and has to be turned into
        // the CLOSE one.
        if (kind == DBI_STMT_DECLARE_CURSOR) kind = DBI_STMT_CLOSE_CURSOR;
        if (kind < 0) return DM_BAD_CMD;
        code = kind;
        dbi_stmt_name_set(statement_name_of(code));
    } else if (code == DBI_STMT_SQL || code == DBI_STMT_QUERY || code == DBI_STMT_RUN) {
        // SQL texts leave here, before the statement start and the support and connection checks
        // below; dbi_sql_run gets them with the cursor just after the keyword.
        return dbi_sql_run(code, p);
    }

    dbi_statement_start();

    if (code < 0) {
        if (*dbi_skip_blanks(text) == '\0' && (g_prefix_flags & DBI_PREFIX_ENGINE_CONN) != 0) {
            // A bare WITH ENGINE or WITH CONNECTION: the selection stays.
            const char* whole = dbi_stmt_text();
            const char* after_with = whole;
            dbi_word_read(&after_with, nullptr);
            // The recorded text begins with WITH, so the letter after it tells the kind. CURSOR
            // also begins with C but cannot get here, as it does not set the engine-or-connection
            // bit.
            dbi_stmt_name_set(after_with[0] == 'C' || after_with[0] == 'c' ? "CONNECTION" : "ENGINE");
            EngineRecord* engine = dbi_engine_current();
            // dbi_prefix_end will make this engine current, which is what turns the prefix into a
            // lasting choice. The connection becomes the engine's default for the same reason.
            g_saved_engine = engine;
            if (engine != nullptr) engine->default_conn = engine->conn;
            dbi_status_init_engine_values();
            return 0;
        }
        return DM_BAD_CMD;
    }
    if (dbi_stmt_supported(code) == 0) return DM_NOTSUPPORTED;
    // PRINT and BINARY come before the connection checks because they can run without a
    // connection.
    if (code == DBI_STMT_PRINT) {
        lclprint_hand_over(dbi_skip_blanks(p));
        return 0;
    }
    if (code == DBI_STMT_BINARY) return dbi_binary_stmt(dbi_skip_blanks(p));
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    if (!needs_engine_only(code)) {
        if (engine->conn == nullptr) return DM_NOCONNECTION;
        // A connection record may exist without being open, hence the separate answer.
        if ((engine->conn->flags & CONN_OPEN) == 0) return DM_NOTLOGGEDON;
    }
    return statement_act(code, name, dbi_skip_blanks(p));
}

// ---- Entry points -----------------------------------------------------------------------------

int dbi_request_callback(int request, int, void* pointer) {
    // Treats the pointer as text only for the statement requests; for the others it may be a
    // record, and the text is not read. Zel sends request 4 with a statement's prefix, then
    // request 0 or 1 with the whole statement, and g_prefix_pending links the two. A request 0 or
    // 1 may also come alone and then applies its own prefix.
    const char* text = pointer != nullptr ? static_cast<const char*>(pointer) : "";
    // The state of a statement in progress, for a statement nested in it.
    StatementState outer_state;
    // Saved before the lines below record the new text over the outer statement's.
    if (g_depth > 0 && (request == DBI_REQ_WITH || request == DBI_REQ_DBMS || request == DBI_REQ_SQL))
        outer_state = state_save();
    if (request == DBI_REQ_DBMS || request == DBI_REQ_SQL || request == DBI_REQ_WITH ||
        request == DBI_REQ_SHUTDOWN) {
        dbi_stmt_text_set(text);
        dbi_stmt_name_set(nullptr);
    }
    if (request == DBI_REQ_DBMS || request == DBI_REQ_SQL || request == DBI_REQ_EXPAND || request == DBI_REQ_WITH) {
        if (dbi_engine_current() == nullptr) {
            // A prefix still waiting is dropped, so that it is not applied to some later
            // statement.
            g_prefix_pending = false;
            g_prefix_error = 0;
            dbi_statement_done(DM_NODATABASE);
            // Request 2 recorded no text of its own, so it has nothing to put back.
            if (g_depth > 0 && request != DBI_REQ_EXPAND) state_restore(outer_state);
            return DM_NODATABASE;
        }
    }
    switch (request) {
        case DBI_REQ_WITH: {
            if (g_depth > 0) {
                // The outer state has to survive until the following request 0 or 1 has ended, so
                // it is kept in the global list and not in this call.
                g_outer_states.push_back(outer_state);
                g_prefix_kept_outer = true;
            } else {
                g_prefix_kept_outer = false;
            }
            dbi_debug_before(dbi_stmt_text());
            // Taken before the prefix is applied, to tell the caller whether another engine became
            // current.
            EngineRecord* before = dbi_engine_current();
            int result = dbi_with_prefix(text);
            g_prefix_pending = true;
            g_prefix_error = result;
            int answer = 0;
            if (result != 0) {
                int posted = dbi_statement_done(result);
                // A failed prefix answers -2 when its posting gives -1 and 1 otherwise, which
                // keeps it apart from the two success answers 0 and -3.
                answer = posted == -1 ? -2 : 1;
            } else {
                answer = dbi_engine_current() != before ? DBI_WITH_CHANGED : DBI_WITH_UNCHANGED;
            }
            dbi_debug_result(result, dbi_stmt_text());
            return answer;
        }
        case DBI_REQ_DBMS:
        case DBI_REQ_SQL: {
            bool kept_outer = g_prefix_pending && g_prefix_kept_outer;
            // Without a preceding request 4 nobody has saved the outer state yet, so it is pushed
            // here.
            if (!g_prefix_pending && g_depth > 0) {
                g_outer_states.push_back(outer_state);
                kept_outer = true;
            }
            g_prefix_kept_outer = false;
            // Captures the flag by value, since g_prefix_kept_outer has just been cleared and may
            // be set again by statements nested in this one.
            auto put_back_outer = [kept_outer] {
                if (!kept_outer || g_outer_states.empty()) return;
                state_restore(g_outer_states.back());
                g_outer_states.pop_back();
            };
            dbi_debug_before(dbi_stmt_text());
            // The error was already posted by request 4, so it is only returned; posting it again
            // would report it twice. The engine and the outer state are still put back.
            if (g_prefix_pending && g_prefix_error != 0) {
                int remembered = g_prefix_error;
                g_prefix_pending = false;
                g_prefix_error = 0;
                dbi_prefix_end();
                dbi_debug_result(remembered, dbi_stmt_text());
                put_back_outer();
                return remembered;
            }
            ++g_depth;
            int result = 0;
            if (g_prefix_pending) {
                // The selection of request 4 stands; its length is measured
                // on this text, which Zel may have expanded again.
                g_prefix_length = prefix_measure(text);
            } else {
                result = dbi_with_prefix(text);
            }
            // Cleared before the statement runs, so that a request made by an event procedure
            // during the run does not take this prefix for its own.
            g_prefix_pending = false;
            if (result == 0 && dbi_engine_current() == nullptr) result = DM_NODATABASE;
            int posted = 0;
            if (result != 0) {
                posted = dbi_statement_done(result);
            } else {
                dbi_engine_status_reset();
                // Only DBMS statements pass the modification step; an SQL text goes directly to
                // dbi_sql_run after its prefix.
                result = request == DBI_REQ_DBMS ? statement_modify_and_exec(text)
                                                 : dbi_sql_run(DBI_STMT_SQL, text + g_prefix_length);
                posted = dbi_statement_done(result);
            }
            // The order matters: the engine is put back while g_saved_engine is still this
            // statement's, and the debugger hook is told while its text is still recorded. Then
            // the outer state returns.
            dbi_prefix_end();
            dbi_debug_result(result, dbi_stmt_text());
            --g_depth;
            put_back_outer();
            return posted;
        }
        case DBI_REQ_EXPAND: return dbi_value_expand(pointer);
        case DBI_REQ_SHUTDOWN:
            dm_set_conn_pool_size(0);
            dm_reset(nullptr);
            return 0;
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 18:
        case 19:
        case 24: return 0;  // no secondary request function is installed
        case DBI_REQ_JAVA_NATIVES: return java_dm_natives_register(static_cast<const JavaBridge*>(pointer));
        case DBI_REQ_TM_FIRST:
        case DBI_REQ_TM_LAST: return dbi_tm_request_call(request, pointer);
        default: return -2;
    }
}

extern "C" {

// Runs the text as given, without colon expansion. The installed hook serves as the sign that the
// database interface has been started.
int dm_dbms_noexp(const char* text) {
    if (dbi_stub_hook() == nullptr) return SM_DBI_NOT_INST;
    return statement_run(text != nullptr ? text : "");
}

// The SQL keyword is put in before colon expansion, so dm_dbms expands and runs the text like any
// other statement.
int dm_sql(const char* text) {
    std::string statement = sql_statement_text(text);
    return dm_dbms(statement.c_str());
}

int dm_sql_noexp(const char* text) {
    std::string statement = sql_statement_text(text);
    return dm_dbms_noexp(statement.c_str());
}

// Expands colon references and then runs the statement. It expands twice: the first pass only
// serves to learn which engine the prefix names, and the second, with that engine current, gives
// the text that is run.
int dm_dbms(const char* text) {
    if (dbi_stub_hook() == nullptr) return SM_DBI_NOT_INST;
    const char* given = text != nullptr ? text : "";
    char* expanded = nullptr;
    int result = zel_colon_expand(&expanded, given, 0, 0, -1, 0);
    if (result == 0 && expanded != nullptr) {
        // The expansion may depend on the engine: expand again with the
        // engine named by the expanded prefix current.
        EngineRecord* before = dbi_engine_current();
        // The result is not needed here: statement_run applies the prefix again and reports its
        // error.
        dbi_with_prefix(expanded);
        sm_ffree(expanded);
        expanded = nullptr;
        result = zel_colon_expand(&expanded, given, 0, 0, -1, 0);
        // Set back so that statement_run remembers the engine from before the statement, not the
        // one its prefix selected.
        dbi_engine_set_current(before);
    }
    if (result != 0) {
        sm_ffree(expanded);
        // When expansion fails the error is posted under the unexpanded text, as there is no
        // expanded one to record.
        dbi_stmt_text_set(given);
        dbi_stmt_name_set(nullptr);
        return dbi_statement_done(result);
    }
    int posted = statement_run(expanded != nullptr ? expanded : given);
    sm_ffree(expanded);
    return posted;
}

}  // extern "C"
