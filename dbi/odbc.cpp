// The ODBC engine: environment, connections, options and diagnostics; see
// odbc.h.
//
// Every call of odb_support starts by pointing the engine-global block at the
// current connection's and cursor's blocks; every ODBC call's result is kept
// in last_rc and handed to odb_post_diagnostics, which moves each diagnostic
// (oldest first) into the engine record and from there into the status
// variables, as an error or, after SQL_SUCCESS_WITH_INFO, as a warning.
#include "dbi/odbc.h"

#include <odbcinst.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dbi/events.h"
#include "dbi/interp.h"
#include "dbi/odbc_outerjoin.h"
#include "dbi/odbc_private.h"
#include "dbi/stmttext.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "foundation/errmsg.h"
#include "platform/codepage.h"
#include "sm_alloc.h"
#include "sm_install.h"
#include "zel/dbhook.h"

// The single environment handle of this engine. op_init allocates it, op_connect opens connections
// under it, odb_transact and odb_post_diagnostics pass it on, and op_exit frees it. It has to
// outlive the connections, because ODBC refuses to free an environment that still has connection
// handles.
SQLHENV odb_henv = SQL_NULL_HENV;
// The engine record that op_init last set up. op_exit frees the environment only when the current
// record is this one, so shutting down a different record leaves the shared handle alone.
EngineRecord* odb_engine = nullptr;

namespace {

// The long escape form by default, the form of the ODBC standard; the driver
// option "long_escape_seq" 0 gives the short form to drivers that read the
// long one as a comment (those of SQLite and PostgreSQL do).
int g_long_escape = 1;
OdbcEnvBlock g_init_block;  // the global block while DMOP_INIT runs

// Connection keywords, sorted; the code is the index into keyword_values.
constexpr int kKeyCompletion = 0;
constexpr int kKeyConnString = 1;
constexpr int kKeyDatasource = 2;
// As the highest index, this one also serves as a bound: odb_conn_string_absorb writes into
// keyword_values only when the owner's keyword count is greater than it. A keyword added after it
// has to move that check along.
constexpr int kKeyDisconnect = 3;
const DbiKeyword kConnKeywords[] = {
    {"COMPLETION", kKeyCompletion},
    {"CONN_STRING", kKeyConnString},
    {"DATASOURCE", kKeyDatasource},
    {"DISCONNECT_BEHAVIOR", kKeyDisconnect},
};
const int kConnKeywordOrder[] = {kKeyDatasource, kKeyConnString, -1, -1};

// Each mode has a short and a full spelling with the same code. keyword_code expects the rows in
// sorted order, so a new spelling goes in at its alphabetical place, not at the end.
const DbiKeyword kCompletion[] = {
    {"COMPLETE", SQL_DRIVER_COMPLETE},
    {"COMPLETE_REQUIRED", SQL_DRIVER_COMPLETE_REQUIRED},
    {"NOPROMPT", SQL_DRIVER_NOPROMPT},
    {"PROMPT", SQL_DRIVER_PROMPT},
    {"SQL_DRIVER_COMPLETE", SQL_DRIVER_COMPLETE},
    {"SQL_DRIVER_COMPLETE_REQUIRED", SQL_DRIVER_COMPLETE_REQUIRED},
    {"SQL_DRIVER_NOPROMPT", SQL_DRIVER_NOPROMPT},
    {"SQL_DRIVER_PROMPT", SQL_DRIVER_PROMPT},
};
const DbiKeyword kDisconnect[] = {
    {"ALWAYS_COMMIT", ODB_DISCONNECT_COMMIT},
    {"ALWAYS_ROLLBACK", ODB_DISCONNECT_ROLLBACK},
    {"DO_NOTHING", ODB_DISCONNECT_NOTHING},
};

constexpr int kStatusSlots = 20;
constexpr int kMaxCursors = 32767;
constexpr int kCaps = 0xF103;
constexpr int kConnOptionMask = (1 << DBI_CONN_OPT_DATABASE) | (1 << DBI_CONN_OPT_PASSWORD) | (1 << DBI_CONN_OPT_USER);
constexpr int kInfoTextMax = 255;

// The outer-join escape texts.
constexpr const char* kOjShortPrefix = "{oj ";
constexpr const char* kOjShortSuffix = "}";
constexpr const char* kOjLongPrefix = "--(*vendor(Microsoft), product(ODBC) oj";
constexpr const char* kOjLongSuffix = " *)--";

// The three rows are in the order left, right, full, and op_init hands their addresses to the
// engine record in that order. The prefix and suffix given here are only starting values, which
// oj_tables_set overwrites according to g_long_escape.
OuterJoinTable g_oj_tables[3] = {
    {kOjShortPrefix, "left outer join", "on ", kOjShortSuffix, " = ", "", ""},
    {kOjShortPrefix, "right outer join", "on ", kOjShortSuffix, " = ", "", ""},
    {kOjShortPrefix, "full outer join", "on ", kOjShortSuffix, " = ", "", ""},
};

// Rewrites the tables in place. The engine record holds pointers to them, so a change of
// "long_escape_seq" takes effect without registering the tables again. It has to run after each
// change of g_long_escape, or the option and the tables would disagree.
void oj_tables_set() {
    for (OuterJoinTable& table : g_oj_tables) {
        table.prefix = g_long_escape != 0 ? kOjLongPrefix : kOjShortPrefix;
        table.suffix = g_long_escape != 0 ? kOjLongSuffix : kOjShortSuffix;
    }
}


// Looks a word up in a sorted keyword table without regard to case: its
// code, or -1.
int keyword_code(const char* word, const DbiKeyword* table, int rows) {
    // The lookup moves cursor past the word it recognised. Only blanks and tabs may follow, so
    // "PROMPT  " is accepted while "PROMPT now" gives -1, although its first word is in the table.
    const char* cursor = word;
    int code = dbi_token_lookup(&cursor, table, rows);
    if (code < 0) return -1;
    while (*cursor == ' ' || *cursor == '\t') ++cursor;
    return *cursor == '\0' ? code : -1;
}

// Turns a missing connection, a missing value array and an unset value alike into "", so callers
// test only the first character. The result points into the connection's own storage and is valid
// until text_set replaces that value.
const char* keyword_value(const ConnectionRecord* conn, int index) {
    if (conn == nullptr || conn->keyword_values == nullptr || conn->keyword_values[index] == nullptr) return "";
    return conn->keyword_values[index];
}

// Replaces a heap text (sm_ffree'd by its owner) with a copy of value.
int text_set(char** slot, std::string_view value) {
    // The copy is made before the old text is released, so value may be a view into the old text,
    // and when memory runs out the slot keeps what it had.
    auto* copy = static_cast<char*>(sm_fmalloc(value.size() + 1));
    if (copy == nullptr) return SM_MALLOC;
    std::memcpy(copy, value.data(), value.size());
    copy[value.size()] = '\0';
    sm_ffree(*slot);
    *slot = copy;
    return 0;
}

// Accepts the codes 32 to 126 only. The cast to unsigned matters where char is signed: byte 0xE9
// would otherwise compare as a negative number. An empty text counts as printable.
bool printable(const char* text) {
    for (const char* p = text; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 32 || static_cast<unsigned char>(*p) > 126) return false;
    return true;
}

// SQLGetInfo of a 16-bit and a 32-bit answer, and of a text.
SQLRETURN info16(SQLHDBC hdbc, SQLUSMALLINT what, SQLUSMALLINT* out) {
    *out = 0;
    return SQLGetInfo(hdbc, what, out, sizeof *out, nullptr);
}
SQLRETURN info32(SQLHDBC hdbc, SQLUSMALLINT what, SQLUINTEGER* out) {
    *out = 0;
    return SQLGetInfo(hdbc, what, out, sizeof *out, nullptr);
}
// Leaves a terminated text in out whatever the driver does: empty when the driver writes nothing,
// cut at size - 1 characters when the answer is too long. size must be at least 1.
SQLRETURN info_text(SQLHDBC hdbc, SQLUSMALLINT what, char* out, SQLSMALLINT size) {
    out[0] = '\0';
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetInfo(hdbc, what, out, size, &length);
    out[size - 1] = '\0';
    return rc;
}

// Records and posts the result of one question to the driver: 0, or -1
// after a posted failure.
int info_step(SQLRETURN rc) {
    // The outcome is taken before posting, because both conditions count. SQL_SUCCESS_WITH_INFO
    // passes as 0 with its diagnostics posted as warnings, while an error gives -1 even if the
    // driver has no diagnostic to offer.
    bool ok = odb_rc(rc);
    int posted = odb_post_diagnostics(SQL_NULL_HSTMT);
    return ok && posted == 0 ? 0 : -1;
}

// Loads the data types of the data source and builds the substitution table.
void types_load(OdbcConnBlock* block) {
    // If the statement cannot be allocated or the type query fails, count stays 0 and the map is
    // still built: with no supported type known, each row falls back to SQL_CHAR. The connect goes
    // on in that case, with the diagnostics posted.
    int count = 0;
    SQLHSTMT hstmt = SQL_NULL_HSTMT;
    if (odb_rc(SQLAllocStmt(block->hdbc, &hstmt))) {
        if (odb_rc(SQLGetTypeInfo(hstmt, SQL_ALL_TYPES))) {
            char text[17];
            SQLLEN length = 0;
            while (odb_rc(SQLFetch(hstmt))) {
                text[0] = '\0';
                // Column 2 of the SQLGetTypeInfo result is the SQL type number. It is fetched as
                // text and converted, so "-1" becomes -1. A failed read leaves the loop with the
                // error still in last_rc, to be posted below.
                if (!odb_rc(SQLGetData(hstmt, 2, SQL_C_CHAR, text, sizeof text, &length))) break;
                if (length == SQL_NULL_DATA) continue;
                odb_type_list_add(block->types, &count, std::atoi(text));
            }
            // Running out of rows is the normal end of the loop. Without this reset,
            // odb_post_diagnostics would go on to ask the driver for diagnostics of a query that
            // went well.
            if (odb_env()->last_rc == SQL_NO_DATA) odb_env()->last_rc = 0;
        }
        odb_post_diagnostics(hstmt);
        SQLFreeStmt(hstmt, SQL_DROP);
    } else {
        odb_post_diagnostics(SQL_NULL_HSTMT);
    }
    odb_type_map_build(block->types, count, block->type_map);
}

}  // namespace

// Sets the quirks of known database systems by a case-sensitive prefix of the reported name, so
// "DB2/NT" matches "DB2". Some branches overwrite answers the driver has already given, such as
// active_statements and convert_char, and therefore this has to run after those questions. An
// unknown name changes nothing. The fields set here, apart from active_statements, convert_char
// and informix, can be changed later through op_conn_option.
void odb_dbms_recognise(ConnectionRecord* conn, OdbcConnBlock* block, const char* name) {
    auto starts = [name](const char* prefix) { return std::strncmp(name, prefix, std::strlen(prefix)) == 0; };
    if (starts("Oracle")) {
        conn->flags |= CONN_EMPTY_AS_BLANK;
        block->force_date_convert = 1;
        block->force_char_binding = 1;
    }
    if (starts("Informix")) {
        block->informix = 1;
        block->force_char_binding = 1;
    }
    if (starts("Microsoft SQL Server")) {
        block->long_date_bind = 1;
        block->count_decimal_digits = 1;
        block->active_statements = 0;
    }
    if (starts("ACCESS")) block->no_null_bind_parameter = 1;
    if (starts("DB2")) {
        block->bind_set_scale = 1;
        // Clears one bit and leaves the driver's other conversion answers as they are.
        block->convert_char &= ~static_cast<uint32_t>(SQL_CVT_DOUBLE);
    }
}

namespace {

// Examines the driver of a connection just opened (steps 1 to 12 of a
// connect). 0, -1 after a posted failure, SM_MALLOC.
int driver_examine(ConnectionRecord* conn, OdbcConnBlock* block) {
    types_load(block);

    // The array belongs to the block from here on, so the early returns below need no cleanup of
    // their own: op_connect calls connect_abandon, and odb_conn_block_free releases it along with
    // user_name.
    block->catalog_supported =
        static_cast<int16_t*>(sm_fmalloc(sizeof(int16_t) * static_cast<size_t>(ODB_CATALOG_FUNCTIONS)));
    if (block->catalog_supported == nullptr) return SM_MALLOC;
    for (int k = 0; k < ODB_CATALOG_FUNCTIONS; ++k) {
        SQLUSMALLINT supported = 0;
        if (info_step(SQLGetFunctions(block->hdbc, static_cast<SQLUSMALLINT>(odb_catalog_function_id(k)), &supported)) != 0)
            return -1;
        block->catalog_supported[k] = static_cast<int16_t>(supported);
    }

    SQLUSMALLINT extended = 0;
    if (info_step(SQLGetFunctions(block->hdbc, SQL_API_SQLEXTENDEDFETCH, &extended)) != 0) return -1;
    if (extended != 0) {
        // A driver may list SQLExtendedFetch and still refuse column-wise binding, so the option
        // is tried on a throwaway statement. A refusal only switches extended_fetch off and does
        // not fail the connect. When the function is not listed at all, the field keeps the 0 from
        // op_connect's memset.
        SQLHSTMT probe = SQL_NULL_HSTMT;
        block->extended_fetch = 0;
        if (odb_rc(SQLAllocStmt(block->hdbc, &probe))) {
            block->extended_fetch = odb_rc(SQLSetStmtOption(probe, SQL_BIND_TYPE, SQL_BIND_BY_COLUMN)) ? 1 : 0;
            odb_post_diagnostics(probe);
            SQLFreeStmt(probe, SQL_DROP);
        } else {
            odb_post_diagnostics(SQL_NULL_HSTMT);
        }
    }

    SQLUSMALLINT small = 0;
    SQLUINTEGER wide = 0;
    char text[kInfoTextMax + 1];
    if (!odb_rc(info16(block->hdbc, SQL_ODBC_API_CONFORMANCE, &small))) {
        // A driver that cannot say this is not asked the rest, its DBMS
        // name among it; its diagnostics are only warnings.
        block->api_conformance = 0;
        block->sql_conformance = 0;
        // The failed result is replaced by a success with information because odb_post_diagnostics
        // chooses between warning and error by last_rc. With the original code left in place, the
        // messages would be posted as errors.
        odb_env()->last_rc = SQL_SUCCESS_WITH_INFO;
        odb_post_diagnostics(SQL_NULL_HSTMT);
    } else {
        block->api_conformance = static_cast<int16_t>(small);
        if (info_step(info16(block->hdbc, SQL_MAX_TABLE_NAME_LEN, &small)) != 0) return -1;
        conn->table_name_max = small;
        if (info_step(info32(block->hdbc, SQL_CONVERT_CHAR, &wide)) != 0) return -1;
        block->convert_char = wide;
        if (info_step(info_text(block->hdbc, SQL_USER_NAME, text, sizeof text)) != 0) return -1;
        // A name with characters outside printable ASCII is not kept, and user_name stays null.
        // Readers of the field have to allow for that.
        if (printable(text)) {
            block->user_name = sm_strdup(text);
            if (block->user_name == nullptr) return SM_MALLOC;
        }
        if (info_step(info16(block->hdbc, SQL_ACTIVE_STATEMENTS, &small)) != 0) return -1;
        block->active_statements = static_cast<int16_t>(small);
        if (info_step(info16(block->hdbc, SQL_IDENTIFIER_CASE, &small)) != 0) return -1;
        // The driver's answer is used only when the engine leaves case_mode at 0, as op_init sets
        // it. A case-sensitive data source gives 1, and the other answers give 2.
        if (conn->engine->case_mode == 0) conn->case_mode = small == SQL_IC_SENSITIVE ? 1 : 2;
        // A failure here is expected from older drivers, so it is not posted and the older
        // question below is asked instead. Its result in last_rc is overwritten by the next
        // info_step.
        if (odb_rc(info32(block->hdbc, SQL_OJ_CAPABILITIES, &wide))) {
            odb_post_diagnostics(SQL_NULL_HSTMT);
            if ((wide & SQL_OJ_LEFT) != 0) conn->flags |= CONN_LEFT_JOIN;
            if ((wide & SQL_OJ_RIGHT) != 0) conn->flags |= CONN_RIGHT_JOIN;
            if ((wide & SQL_OJ_FULL) != 0) conn->flags |= CONN_FULL_JOIN;
        } else {
            // Older drivers only say whether they have outer joins at all.
            if (info_step(info_text(block->hdbc, SQL_OUTER_JOINS, text, sizeof text)) != 0) return -1;
            // Only the first letter counts, in either case: "Y", "P" and "F" mean some form of
            // support. Since the old answer does not say which kinds of join work, it sets no more
            // than the left-join flag.
            char first = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
            if (first == 'F' || first == 'P' || first == 'Y') conn->flags |= CONN_LEFT_JOIN;
        }
        // This question is optional. It goes through odb_succeeded, which records nothing, and on
        // a failure sql_conformance keeps its 0. The reset of last_rc after it drops what an
        // earlier step left behind.
        if (odb_succeeded(info16(block->hdbc, SQL_ODBC_SQL_CONFORMANCE, &small)))
            block->sql_conformance = static_cast<int16_t>(small);
        odb_env()->last_rc = 0;
        // The name is asked last because odb_dbms_recognise corrects fields that the questions
        // above fill in.
        if (info_step(info_text(block->hdbc, SQL_DBMS_NAME, text, sizeof text)) != 0) return -1;
        odb_dbms_recognise(conn, block, text);
    }
    return 0;
}

int op_init() {
    EngineRecord* e = odb_current_engine();
    if (e == nullptr) return 0;
    e->short_name = "odb";
    e->conn_option_mask = kConnOptionMask;
    e->case_mode = 0;
    e->caps = kCaps;
    e->max_cursors = kMaxCursors;
    e->quote_char = '\'';
    e->quote_chars = "'";
    e->literal_flags = 1;
    e->bind_marker = '?';
    e->named_binds = 0;
    e->conn_keywords = kConnKeywords;
    e->conn_keyword_count = static_cast<int>(std::size(kConnKeywords));
    e->conn_keyword_order = kConnKeywordOrder;
    e->errcode_slots = kStatusSlots;
    e->message_slots = kStatusSlots;
    e->errstate_slots = kStatusSlots;
    e->warnstate_slots = kStatusSlots;
    for (int k = 0; k < 3; ++k) e->outer_join_tables[k] = &g_oj_tables[k];

    // No global block exists for the engine yet, but odb_rc and odb_post_diagnostics need one to
    // keep the result and the message text. The static block is lent for the SQLAllocEnv call and
    // taken back below, where its size is recorded in the engine record instead.
    std::memset(&g_init_block, 0, sizeof g_init_block);
    e->global_block = &g_init_block;
    odb_henv = SQL_NULL_HENV;
    odb_rc(SQLAllocEnv(&odb_henv));
    int result = odb_post_diagnostics(SQL_NULL_HSTMT);
    e->global_block = nullptr;
    e->global_block_size = static_cast<int>(sizeof(OdbcEnvBlock));

    static const InstalledFunction kPreserves[] = {
        {"dm_odb_preserves_cursor()", reinterpret_cast<sm_ifunc>(dm_odb_preserves_cursor), 0, IF_PROTOTYPED, 0, 0},
    };
    // op_init can run again for the same process, while the function needs to be installed only
    // once. The flag is set before the call, so a failed installation is not tried again.
    static bool installed = false;
    if (!installed) {
        installed = true;
        int count = 1;
        sm_install(IK_PROTO_FUNCS, kPreserves, &count);
    }
    oj_tables_set();
    odb_engine = e;
    // The setup is completed even when SQLAllocEnv failed. The caller learns of the failure from
    // this result, which is -1 then and 0 otherwise.
    return result;
}

int op_exit() {
    if (odb_current_engine() == odb_engine && odb_henv != SQL_NULL_HENV) {
        odb_rc(SQLFreeEnv(odb_henv));
        odb_henv = SQL_NULL_HENV;
        odb_engine = nullptr;
    }
    odb_post_diagnostics(SQL_NULL_HSTMT);
    return 0;
}

// Drops the connection's direct-statement handle. The driver manager frees
// every statement of a connection in SQLDisconnect, so this comes first and
// the handle is forgotten: no handle is freed twice.
void direct_statement_drop(OdbcConnBlock* block) {
    if (block->hstmt_immediate == SQL_NULL_HSTMT) return;
    SQLFreeStmt(block->hstmt_immediate, SQL_DROP);
    block->hstmt_immediate = SQL_NULL_HSTMT;
}

// Abandons a connection being opened: disconnects when it was opened, frees
// the block and forgets it.
void connect_abandon(OdbcConnBlock* block, bool opened) {
    // The order matters: first the statement, then the disconnect, then the connection handle
    // inside odb_conn_block_free, since ODBC frees a connection handle only once it is
    // disconnected. Clearing cur_conn last keeps later diagnostics from reading the freed block.
    direct_statement_drop(block);
    if (opened) SQLDisconnect(block->hdbc);
    odb_conn_block_free(block);
    odb_env()->cur_conn = nullptr;
}

// The window argument of SQLDriverConnect. The driver manager reads it as
// its own record (ODBCINSTWND): the name of the dialog plugin and a window of
// that plugin's kind. With a main window the record goes with an empty name,
// so the manager's configured plugin shows the connect dialog; it gets no
// parent, as the window layer's windows are no plugin's kind. Without a main
// window nothing goes and no dialog is offered.
SQLHWND dialog_window() {
    // The record is static because its address is returned and has to stay valid during
    // SQLDriverConnect. It is cleared on each use, so nothing from an earlier connect remains in
    // it.
    static ODBCINSTWND record;
    void* const* main_window = static_cast<void* const*>(dbi_main_window_ref());
    if (main_window == nullptr || *main_window == nullptr) return nullptr;
    std::memset(&record, 0, sizeof record);
    return &record;
}

int op_connect() {
    EngineRecord* e = odb_current_engine();
    ConnectionRecord* conn = e->conn;
    if (conn == nullptr) return DM_NOCONNECTION;
    const char* user = e->argc >= 1 && e->argv[0] != nullptr ? e->argv[0] : "";
    const char* password = e->argc >= 2 && e->argv[1] != nullptr ? e->argv[1] : "";
    const char* database = conn->database != nullptr ? conn->database : "";
    // These pointers lead into the connection's keyword storage. odb_conn_string_absorb frees and
    // replaces the data source and connection-string texts, so they must not be used after that
    // call.
    const char* completion = keyword_value(conn, kKeyCompletion);
    const char* conn_string = keyword_value(conn, kKeyConnString);
    const char* datasource = keyword_value(conn, kKeyDatasource);
    const char* disconnect = keyword_value(conn, kKeyDisconnect);

    auto* block = static_cast<OdbcConnBlock*>(sm_fmalloc(sizeof(OdbcConnBlock)));
    if (block == nullptr) return SM_MALLOC;
    std::memset(block, 0, sizeof *block);
    OdbcEnvBlock* env = odb_env();
    // The block becomes current before it is complete, so that odb_post_diagnostics finds its
    // handle while the connection is being opened. conn->engine_block gets it only at the end,
    // which means a failed connect leaves nothing behind in the connection record.
    env->cur_conn = block;
    if (!odb_rc(SQLAllocConnect(odb_henv, &block->hdbc))) {
        block->hdbc = SQL_NULL_HDBC;
        odb_post_diagnostics(SQL_NULL_HSTMT);
        connect_abandon(block, false);
        return -1;
    }
    if (disconnect[0] != '\0') {
        int behavior = keyword_code(disconnect, kDisconnect, static_cast<int>(std::size(kDisconnect)));
        if (behavior < 0) {
            connect_abandon(block, false);
            return DM_BAD_ARGS;
        }
        block->disconnect_behavior = behavior;
    }

    SQLRETURN rc = SQL_SUCCESS;
    // SQLConnect can carry only a data source, a user and a password. A database, a connection
    // string or a completion mode therefore calls for SQLDriverConnect. Without an explicit
    // completion mode no dialog is allowed.
    if (database[0] != '\0' || conn_string[0] != '\0' || completion[0] != '\0') {
        int mode = SQL_DRIVER_NOPROMPT;
        if (completion[0] != '\0') {
            mode = keyword_code(completion, kCompletion, static_cast<int>(std::size(kCompletion)));
            if (mode < 0) {
                connect_abandon(block, false);
                return DM_BAD_ARGS;
            }
        }
        // The driver takes the texts in UTF-8.
        std::string typed = odb_conn_input_build(datasource, user, password, database, conn_string);
        std::string input = cp1252_to_utf8(typed);
        // The typed text contains the password just as the converted one does, so it is
        // overwritten as soon as the conversion is done.
        std::fill(typed.begin(), typed.end(), '\0');
        // The output buffer: as long as the input could grow, at least 255
        // bytes; its length travels as a 16-bit count.
        size_t out_size = std::max<size_t>(input.size() + 21, 255);
        // An input of 100 bytes gives 121, raised to 255; one of 300 bytes gives 321. The upper
        // limit of 32767 is the largest value of SQLSMALLINT, the type in which the size is
        // passed.
        out_size = std::min<size_t>(out_size, 32767);
        auto* output = static_cast<char*>(sm_fmalloc(out_size));
        if (output == nullptr) {
            connect_abandon(block, false);
            return SM_MALLOC;
        }
        output[0] = '\0';
        SQLSMALLINT out_length = 0;
        rc = SQLDriverConnect(block->hdbc, dialog_window(), reinterpret_cast<SQLCHAR*>(input.data()),
                              static_cast<SQLSMALLINT>(std::min<size_t>(input.size(), 32767)),
                              reinterpret_cast<SQLCHAR*>(output), static_cast<SQLSMALLINT>(out_size), &out_length,
                              static_cast<SQLUSMALLINT>(mode));
        odb_rc(rc);
        // The input held the password: it does not stay in memory.
        std::fill(input.begin(), input.end(), '\0');
        output[out_size - 1] = '\0';
        if (odb_succeeded(rc)) {
            // The options keep the completed texts in the code page; the
            // connection string stays as the driver wrote it, for a second
            // connection of a cursor.
            std::string completed = utf8_to_cp1252(std::string_view(output, strnlen(output, out_size)));
            // The reported length loses what the conversion took away.
            const int reported = out_length - static_cast<int>(std::strlen(output) - completed.size());
            // For example, 40 bytes of UTF-8 with one two-byte character become 39 characters. The
            // driver reported 40, and 40 - (40 - 39) = 39 matches the converted text. Without the
            // correction the count would refer to the wrong encoding.
            odb_conn_string_absorb(conn, completed.c_str(), reported);
            std::fill(completed.begin(), completed.end(), '\0');
        }
        if (rc == SQL_ERROR) {
            sm_ffree(output);
            odb_post_diagnostics(SQL_NULL_HSTMT);
            int result = -1;
            // odb_post_diagnostics has just set the flag if one of the messages said that the
            // driver lacks the function or could not show its dialog. The caller can then tell
            // this apart from an ordinary refused connection, which gives -1.
            if (env->driver_failed != 0) {
                env->driver_failed = 0;
                result = DM_NATIVE_NO_SUPPORT;
            }
            connect_abandon(block, false);
            return result;
        }
        // SQLDriverConnect answers SQL_NO_DATA when the user cancels the dialog. There is nothing
        // to post, and the caller gets a code of its own for it.
        if (rc == SQL_NO_DATA) {
            sm_ffree(output);
            connect_abandon(block, false);
            return DM_NATIVE_CANCEL;
        }
        // Ownership passes to the block, and odb_conn_block_free overwrites the text before
        // releasing it. The same path takes care of it if a check below fails.
        block->conn_string = output;
    } else {
        std::string source_utf8 = cp1252_to_utf8(datasource);
        std::string user_utf8 = cp1252_to_utf8(user);
        std::string password_utf8 = cp1252_to_utf8(password);
        rc = SQLConnect(block->hdbc, reinterpret_cast<SQLCHAR*>(source_utf8.data()), SQL_NTS,
                        reinterpret_cast<SQLCHAR*>(user_utf8.data()), SQL_NTS,
                        reinterpret_cast<SQLCHAR*>(password_utf8.data()), SQL_NTS);
        odb_rc(rc);
        // SQLConnect returns no connection string, so an equivalent one is put together here and
        // both branches leave conn_string filled. The texts stay in UTF-8, as they are in the
        // other branch.
        std::string text = "DSN=" + source_utf8 + ";UID=" + user_utf8 + ";PWD=" + password_utf8;
        block->conn_string = sm_strdup(text.c_str());
        std::fill(text.begin(), text.end(), '\0');
        std::fill(password_utf8.begin(), password_utf8.end(), '\0');
        if (block->conn_string == nullptr) {
            // Whether to disconnect depends on rc, because memory can run out after SQLConnect has
            // succeeded as well as after it has failed.
            connect_abandon(block, odb_succeeded(rc));
            return SM_MALLOC;
        }
    }
    odb_rc(rc);
    int posted = odb_post_diagnostics(SQL_NULL_HSTMT);
    if (!odb_succeeded(rc) || posted != 0) {
        // No disconnect is needed: after a successful rc odb_post_diagnostics returns 0, so this
        // point is reached only when the connection was not opened.
        connect_abandon(block, false);
        return -1;
    }
    int result = driver_examine(conn, block);
    if (result != 0) {
        connect_abandon(block, true);
        return result;
    }
    // From here on the connection record leads to the block, and odb_support makes it current
    // again on later calls. op_disconnect has to undo both links.
    conn->engine_block = block;
    block->autocommit = 0;
    // ODBC connections start in autocommit mode. It is switched off so that work stays open until
    // DMOP_COMMIT or DMOP_ROLLBACK. A refusal is posted but does not fail the connect.
    odb_rc(SQLSetConnectOption(block->hdbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
    odb_post_diagnostics(SQL_NULL_HSTMT);
    return 0;
}

int op_disconnect() {
    EngineRecord* e = odb_current_engine();
    OdbcEnvBlock* env = odb_env();
    OdbcConnBlock* block = env->cur_conn;
    if (block == nullptr) return 0;
    if (block->disconnect_behavior != ODB_DISCONNECT_NOTHING) {
        // A cursor can have a connection handle of its own. When there is a current cursor, its
        // handle is the one to commit or roll back, otherwise the block's.
        SQLHDBC hdbc = env->cur_cursor != nullptr ? env->cur_cursor->hdbc : block->hdbc;
        odb_rc(odb_transact(hdbc, block->disconnect_behavior == ODB_DISCONNECT_ROLLBACK ? 1 : 0));
        odb_post_diagnostics(SQL_NULL_HSTMT);
    }
    direct_statement_drop(block);
    if (!odb_rc(SQLDisconnect(block->hdbc))) {
        // A driver that keeps a connection with an open transaction would
        // keep it for ever: its work is rolled back and it is closed.
        odb_post_diagnostics(SQL_NULL_HSTMT);
        odb_rc(odb_transact(block->hdbc, 1));
        odb_post_diagnostics(SQL_NULL_HSTMT);
        odb_rc(SQLDisconnect(block->hdbc));
    }
    odb_post_diagnostics(SQL_NULL_HSTMT);
    odb_conn_block_free(block);
    // cur_conn survives from one call to the next, and odb_support refreshes it only when there is
    // a current connection. Both references are cleared so that neither leads to the freed block.
    env->cur_conn = nullptr;
    if (e->conn != nullptr) e->conn->engine_block = nullptr;
    return 0;
}

int op_autocommit(int value) {
    OdbcConnBlock* block = odb_env()->cur_conn;
    ConnectionRecord* conn = odb_current_engine()->conn;
    if (block == nullptr || conn == nullptr) return 0;
    const SQLULEN mode = value != 0 ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    odb_rc(SQLSetConnectOption(block->hdbc, SQL_AUTOCOMMIT, mode));
    int result = odb_post_diagnostics(SQL_NULL_HSTMT);
    // After a failure on the main handle, block->autocommit keeps the old value and the cursors
    // are not touched.
    if (result != 0) return result;
    block->autocommit = value;
    auto each = [&](CursorRecord* cursor) {
        auto* cb = cursor != nullptr ? static_cast<OdbcCursorBlock*>(cursor->engine_block) : nullptr;
        // Cursors that share the main handle are already switched and are skipped, as are those
        // without a block or handle. After the first failure the result is kept and the remaining
        // cursors are passed over.
        if (cb == nullptr || cb->hdbc == SQL_NULL_HDBC || cb->hdbc == block->hdbc || result != 0) return;
        odb_rc(SQLSetConnectOption(cb->hdbc, SQL_AUTOCOMMIT, mode));
        result = odb_post_diagnostics(SQL_NULL_HSTMT);
    };
    each(conn->default_cursor);
    for (CursorRecord* cursor = conn->cursors; cursor != nullptr; cursor = cursor->next) each(cursor);
    return result;
}

// The value travels in e->len in both directions, and the option name comes in e->arg. An unknown
// or missing name gives -1. "long_escape_seq" is held in a variable of this file, the two date
// options in the global block, and "extended_fetch" in the current connection's block, which is
// why only that one needs a connection.
int op_driver_option(bool set) {
    EngineRecord* e = odb_current_engine();
    OdbcEnvBlock* env = odb_env();
    const char* name = static_cast<const char*>(e->arg);
    if (name == nullptr) return -1;
    if (dbi_name_equal(name, "new_date_binding")) {
        // The option is stored inverted, so a zeroed block means new date binding. Setting 0
        // stores old_date_binding = 1, and reading it back gives 0 again.
        if (set) env->old_date_binding = e->len == 0 ? 1 : 0;
        else e->len = env->old_date_binding == 0 ? 1 : 0;
        return 0;
    }
    if (dbi_name_equal(name, "force_date_convert")) {
        if (set) env->force_date_convert = e->len;
        else e->len = env->force_date_convert;
        return 0;
    }
    if (dbi_name_equal(name, "long_escape_seq")) {
        if (set) {
            // Only 0 and 1 are accepted, and a refused value leaves both the option and the tables
            // unchanged.
            if (e->len != 0 && e->len != 1) return -1;
            g_long_escape = e->len;
            oj_tables_set();
        } else {
            e->len = g_long_escape;
        }
        return 0;
    }
    if (dbi_name_equal(name, "extended_fetch")) {
        OdbcConnBlock* block = env->cur_conn;
        if (block == nullptr) return -1;
        if (set) block->extended_fetch = e->len != 0 ? 1 : 0;
        else e->len = block->extended_fetch;
        return 0;
    }
    return -1;
}

// Reads or sets one per-connection quirk, with the value in e->len. "oracle_empty_string" lives in
// the flags of the connection record and works without a block. The others are fields of the
// block, so they give -1 until op_connect has created it. A value set here replaces what
// odb_dbms_recognise chose.
int op_conn_option(bool set) {
    EngineRecord* e = odb_current_engine();
    const char* name = static_cast<const char*>(e->arg);
    if (name == nullptr) return -1;
    ConnectionRecord* conn = e->conn;
    if (conn != nullptr && dbi_name_equal(name, "oracle_empty_string")) {
        if (!set) e->len = (conn->flags & CONN_EMPTY_AS_BLANK) != 0 ? 1 : 0;
        else if (e->len != 0) conn->flags |= CONN_EMPTY_AS_BLANK;
        else conn->flags &= ~CONN_EMPTY_AS_BLANK;
        return 0;
    }
    OdbcConnBlock* block = odb_env()->cur_conn;
    if (block == nullptr) return -1;
    int* field = nullptr;
    if (dbi_name_equal(name, "force_date_convert")) field = &block->force_date_convert;
    else if (dbi_name_equal(name, "long_date_bind")) field = &block->long_date_bind;
    else if (dbi_name_equal(name, "force_char_binding")) field = &block->force_char_binding;
    else if (dbi_name_equal(name, "count_decimal_digits")) field = &block->count_decimal_digits;
    else if (dbi_name_equal(name, "no_null_bind_parameter")) field = &block->no_null_bind_parameter;
    else if (dbi_name_equal(name, "bind_set_scale")) field = &block->bind_set_scale;
    if (field == nullptr) return -1;
    if (set) *field = e->len;
    else e->len = *field;
    return 0;
}

// Native handles: the address of the handle and its real size.
int op_handle(bool cursor) {
    // The address handed out points into the block, so it is valid only as long as the connection
    // or cursor block exists. Without a current one, e->arg and e->index are left as they were,
    // and the result is still 0.
    EngineRecord* e = odb_current_engine();
    OdbcEnvBlock* env = odb_env();
    if (cursor) {
        if (e->cursor != nullptr && env->cur_cursor != nullptr) {
            e->arg = &env->cur_cursor->hstmt;
            e->index = static_cast<int>(sizeof(SQLHSTMT));
        }
    } else if (e->conn != nullptr && env->cur_conn != nullptr) {
        e->arg = &env->cur_conn->hdbc;
        e->index = static_cast<int>(sizeof(SQLHDBC));
    }
    return 0;
}

// Masks the secrets of a connection-string text by reading it as the value
// of a connection string in a connection declaration, which is what the
// statement texts' masking knows.
std::string mask_through_declaration(std::string_view text) {
    constexpr std::string_view kHead = "DECLARE CONNECTION c WITH CONN_STRING=";
    // The text is wrapped in a quote character that does not occur in it, tried in the order
    // backtick, double quote, apostrophe. When it contains all three, its backticks are turned
    // into apostrophes, so the masked text may differ from the original in that respect.
    char quote = '\0';
    for (char candidate : {'`', '"', '\''})
        if (text.find(candidate) == std::string_view::npos) {
            quote = candidate;
            break;
        }
    std::string body(text);
    if (quote == '\0') {
        quote = '`';
        std::replace(body.begin(), body.end(), '`', '\'');
    }
    std::string wrapped = std::string(kHead) + quote + body + quote;
    std::string masked = dbi_text_mask_secrets(wrapped.c_str());
    if (masked.size() < kHead.size() + 2) return body;
    // Cuts off the head, the opening quote and the closing quote. The head has 38 characters, so
    // "APP=abc" is wrapped into 38 + 1 + 7 + 1 = 47, and the part from position 39 with length 47
    // - 38 - 2 = 7 is returned. The lengths come from the masked text, since masking may change
    // them.
    return masked.substr(kHead.size() + 1, masked.size() - kHead.size() - 2);
}

}  // namespace

// Returns the global block only when the current engine is an ODBC one, since another engine's
// block has a different layout. In the other cases the static block stands in, so callers need no
// null check.
OdbcEnvBlock* odb_env() {
    EngineRecord* e = odb_current_engine();
    if (e != nullptr && e->support == odb_support && e->global_block != nullptr)
        return static_cast<OdbcEnvBlock*>(e->global_block);
    return &g_init_block;
}

bool odb_succeeded(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Records a result and tells whether the call succeeded. SQL_NO_DATA counts as false, which ends
// fetch loops. odb_post_diagnostics depends on last_rc, so a call whose diagnostics matter goes
// through here first, with no other recorded call in between.
bool odb_rc(SQLRETURN rc) {
    odb_env()->last_rc = static_cast<int16_t>(rc);
    return odb_succeeded(rc);
}

OdbcConnBlock* odb_conn_block() { return odb_env()->cur_conn; }

int odb_long_escape() { return g_long_escape; }

std::string odb_mask_secrets(const char* text) {
    if (text == nullptr) return "";
    return mask_through_declaration(text);
}

// Moves the pending diagnostics into the status variables and turns last_rc into a result: 0 after
// success, information or SQL_NO_DATA, otherwise -1. After an error the answer is -1 even when the
// driver supplies no text. last_rc itself is not cleared, so callers that go on after an expected
// failure reset it themselves.
int odb_post_diagnostics(SQLHSTMT hstmt) {
    OdbcEnvBlock* env = odb_env();
    EngineRecord* e = odb_current_engine();
    if (env->last_rc == 0 || e == nullptr) return 0;
    std::memset(env->message, 0, sizeof env->message);
    SQLHDBC hdbc = SQL_NULL_HDBC;
    // The cursor's handle comes first because a cursor may run on its own connection, whose
    // messages would not be found under the block's handle.
    if (env->cur_cursor != nullptr) hdbc = env->cur_cursor->hdbc;
    else if (env->cur_conn != nullptr) hdbc = env->cur_conn->hdbc;
    for (;;) {
        SQLCHAR state[6] = "";
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        char raw[ODB_MESSAGE_MAX + 1] = "";
        // SQLError removes a record as it returns it, so the loop ends when none are left. Calling
        // it in between from elsewhere would lose messages.
        SQLRETURN rc = SQLError(odb_henv, hdbc, hstmt, state, &native, reinterpret_cast<SQLCHAR*>(raw),
                                static_cast<SQLSMALLINT>(sizeof raw), &length);
        if (!odb_succeeded(rc))
            return env->last_rc == SQL_SUCCESS_WITH_INFO || env->last_rc == SQL_NO_DATA ? 0 : -1;
        raw[ODB_MESSAGE_MAX] = '\0';
        state[5] = '\0';
        // The driver's text is UTF-8 (a server's message may quote the data).
        std::string masked = odb_mask_secrets(utf8_to_cp1252(raw).c_str());
        // Masking comes after the conversion, as it works on the code-page text, and the result is
        // limited again because masking may have changed its length. The message pointers set
        // below lead to this buffer, which the next round overwrites, so each record is posted
        // before the next one is read.
        std::snprintf(env->message, sizeof env->message, "%.*s", ODB_MESSAGE_MAX, masked.c_str());
        const char* sqlstate = reinterpret_cast<const char*>(state);
        if (std::strcmp(sqlstate, "IM001") == 0 || std::strcmp(sqlstate, "IM007") == 0 ||
            std::strcmp(sqlstate, "IM008") == 0)
            env->driver_failed = 1;
        if (env->last_rc == SQL_SUCCESS_WITH_INFO) {
            std::snprintf(e->warn_sqlstate, sizeof e->warn_sqlstate, "%s", sqlstate);
            e->warn_code = native;
            e->warn_msg = env->message;
            dbi_engine_status_post(DBI_POST_WARNING);
        } else {
            std::snprintf(e->err_sqlstate, sizeof e->err_sqlstate, "%s", sqlstate);
            e->err_code = native;
            e->err_msg = env->message;
            dbi_engine_status_post(DBI_POST_ERROR);
        }
    }
}

// Frees the block and what it owns, and accepts null. It does not disconnect: an open connection
// must go through SQLDisconnect first. Nor does it clear cur_conn or the record's engine_block,
// which is left to connect_abandon and op_disconnect.
void odb_conn_block_free(OdbcConnBlock* block) {
    if (block == nullptr) return;
    direct_statement_drop(block);
    if (block->hdbc != SQL_NULL_HDBC) SQLFreeConnect(block->hdbc);
    sm_ffree(block->catalog_supported);
    sm_ffree(block->user_name);
    if (block->conn_string != nullptr) {
        // The connection string can contain the password, so it is overwritten before the memory
        // goes back to the heap.
        std::memset(block->conn_string, 0, std::strlen(block->conn_string));
        sm_ffree(block->conn_string);
    }
    sm_ffree(block);
}

SQLRETURN odb_transact(SQLHDBC hdbc, int rollback) {
    // Ends the transaction of one connection. hdbc has to be a real handle, because with a null
    // one SQLTransact acts on all connections of the environment.
    return SQLTransact(odb_henv, hdbc, static_cast<SQLUSMALLINT>(rollback != 0 ? SQL_ROLLBACK : SQL_COMMIT));
}

void odb_type_list_add(OdbcTypeEntry* types, int* count, int sql_type) {
    // Only the previous entry is compared, which is enough because SQLGetTypeInfo returns its rows
    // ordered by type number. The rows 4, 4, 12 give two entries. Types beyond ODB_TYPES_MAX are
    // dropped without an error.
    if (*count > 0 && types[*count - 1].sql_type == sql_type) return;
    if (*count >= ODB_TYPES_MAX) return;
    types[*count] = {static_cast<int16_t>(sql_type), 1};
    ++*count;
}

void odb_type_map_build(const OdbcTypeEntry* types, int type_count, OdbcTypeEntry* map) {
    static const int16_t kDefaults[ODB_TYPE_MAP_SIZE] = {-7, -6, -5, -4, -3, -2, -1, -3, 1, 2,
                                                         3,  4,  5,  6,  7,  8,  9,  10, 11, 12};
    auto supported = [&](int type) {
        for (int k = 0; k < type_count; ++k)
            if (types[k].sql_type == type && types[k].value != 0) return true;
        return false;
    };
    // The candidates are in order of preference, and the first one the data source supports wins.
    // The views refer to static arrays, so they stay valid after the lambda returns.
    auto candidates = [](int type) -> std::basic_string_view<int16_t> {
        static const int16_t kNumeric[] = {SQL_FLOAT, SQL_DOUBLE};
        static const int16_t kInteger[] = {SQL_FLOAT, SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC};
        static const int16_t kFloat[] = {SQL_DOUBLE, SQL_DECIMAL, SQL_NUMERIC};
        static const int16_t kDouble[] = {SQL_FLOAT, SQL_DECIMAL, SQL_NUMERIC};
        static const int16_t kDate[] = {SQL_TIMESTAMP};
        static const int16_t kBinary[] = {SQL_VARBINARY};
        switch (type) {
            case SQL_NUMERIC:
            case SQL_DECIMAL: return {kNumeric, std::size(kNumeric)};
            case SQL_INTEGER:
            case SQL_SMALLINT: return {kInteger, std::size(kInteger)};
            case SQL_FLOAT: return {kFloat, std::size(kFloat)};
            case SQL_DOUBLE: return {kDouble, std::size(kDouble)};
            case SQL_DATE:
            case SQL_TIME: return {kDate, std::size(kDate)};
            case SQL_BINARY: return {kBinary, std::size(kBinary)};
            default: return {};
        }
    };
    for (int k = 0; k < ODB_TYPE_MAP_SIZE; ++k) {
        int16_t type = kDefaults[k];
        // SQL_CHAR is the last resort. For example, if SQL_INTEGER and SQL_FLOAT are missing but
        // SQL_DOUBLE is there, integers map to SQL_DOUBLE; with none of the four candidates
        // present they map to SQL_CHAR. A type without candidates, such as SQL_BIGINT, goes to
        // SQL_CHAR directly.
        int16_t substitute = SQL_CHAR;
        if (supported(type)) {
            substitute = type;
        } else {
            for (int16_t candidate : candidates(type))
                if (supported(candidate)) {
                    substitute = candidate;
                    break;
                }
        }
        map[k] = {type, substitute};
    }
}

int odb_type_substitute(const OdbcTypeEntry* map, int sql_type) {
    for (int k = 0; k < ODB_TYPE_MAP_SIZE; ++k)
        if (map[k].sql_type == sql_type) return map[k].value;
    // A type without a row in the map, such as one specific to the driver, is used as it is.
    return sql_type;
}

std::string odb_conn_input_build(const char* datasource, const char* user, const char* password, const char* database,
                                 const char* conn_string) {
    // Empty parts are left out: data source "sales" and user "u1" without a password give
    // "DSN=sales;UID=u1;". The free connection string goes last, because ODBC drivers take the
    // first occurrence of a repeated keyword, so the separate options take precedence over it.
    std::string input;
    auto add = [&input](const char* key, const char* value) {
        if (value != nullptr && value[0] != '\0') input.append(key).append(value).append(";");
    };
    add("DSN=", datasource);
    add("UID=", user);
    add("PWD=", password);
    add("DB=", database);
    if (conn_string != nullptr) input += conn_string;
    return input;
}

// Splits a completed connection string and stores its parts in the connection record: user and
// database as options, the data source and the rest as keyword values. It returns 0, DM_BAD_ARGS
// when the text is longer than the reported length, or SM_MALLOC. Elements stored before a memory
// failure stay stored.
int odb_conn_string_absorb(ConnectionRecord* conn, const char* text, int reported_length) {
    if (conn == nullptr || text == nullptr) return 0;
    const std::string_view all(text);
    if (reported_length < 0 || all.size() > static_cast<size_t>(reported_length)) return DM_BAD_ARGS;
    EngineRecord* owner = conn->engine;
    size_t pos = 0;
    while (pos < all.size()) {
        // One element up to ";", a value in braces keeping its ";".
        size_t end = pos;
        size_t equals = all.find('=', pos);
        size_t semi = all.find(';', pos);
        // Braces are looked for only when the "=" belongs to this element, meaning it comes before
        // the next ";". In "DRIVER={a;b};UID=u1" the value opens at position 7 and closes at 11,
        // so the element ends at the ";" at 12 and not at the one inside the braces. An unclosed
        // brace takes the rest of the text.
        if (equals != std::string_view::npos && (semi == std::string_view::npos || equals < semi) &&
            equals + 1 < all.size() && all[equals + 1] == '{') {
            size_t close = all.find('}', equals + 2);
            end = close == std::string_view::npos ? all.size() : all.find(';', close);
        } else {
            end = semi;
        }
        if (end == std::string_view::npos) end = all.size();
        std::string_view element = all.substr(pos, end - pos);
        // May go one past the end after the last element, which ends the loop. Two semicolons in a
        // row give an empty element, which is skipped.
        pos = end + 1;
        if (element.empty()) continue;
        size_t eq = element.find('=');
        std::string_view full_key = element.substr(0, eq);
        // Cutting the key to four characters does not make longer names match, since key_is
        // compares the length too: "UIDX" is not "UID". "PASSWORD" is longer than four and is
        // therefore compared with the full key.
        std::string_view key = full_key.substr(0, 4);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : element.substr(eq + 1);
        auto key_is = [](std::string_view k, const char* word) {
            return k.size() == std::strlen(word) && dbi_name_equal(std::string(k).c_str(), word);
        };
        int result = 0;
        if (key_is(key, "PWD") || key_is(full_key, "PASSWORD")) {
            continue;  // passwords are never stored
        } else if (key_is(key, "UID") || key_is(key, "DB")) {
            // The option array is created when first needed and zeroed, so entries not yet set
            // read as null and text_set starts from an empty slot.
            if (conn->options == nullptr) {
                size_t size = sizeof(char*) * static_cast<size_t>(DBI_CONN_OPTIONS);
                conn->options = static_cast<char**>(sm_fmalloc(size));
                if (conn->options == nullptr) return SM_MALLOC;
                std::memset(conn->options, 0, size);
            }
            result = text_set(&conn->options[key_is(key, "UID") ? DBI_CONN_OPT_USER : DBI_CONN_OPT_DATABASE], value);
        } else if (conn->keyword_values == nullptr || owner == nullptr ||
                   owner->conn_keyword_count <= kKeyDisconnect) {
            continue;
        } else if (key_is(key, "DSN")) {
            result = text_set(&conn->keyword_values[kKeyDatasource], value);
        } else {
            // Other elements are appended whole, key and braces included, so "APP=x" followed by
            // "DRIVER={a;b}" becomes "APP=x;DRIVER={a;b}".
            std::string joined = keyword_value(conn, kKeyConnString);
            if (!joined.empty()) joined += ";";
            joined += element;
            result = text_set(&conn->keyword_values[kKeyConnString], joined);
        }
        if (result != 0) return result;
    }
    return 0;
}

// Tells whether open cursors survive both commit and rollback on the current connection. The
// answer is 0 when there is no ODBC connection, when the driver reported no API conformance, or
// when either question does not give plain SQL_SUCCESS. dm_odb1 uses it after a save.
extern "C" int dm_odb_preserves_cursor(void) {
    EngineRecord* e = odb_current_engine();
    if (e == nullptr || e->support != odb_support || e->conn == nullptr) return 0;
    // The block is taken from the connection record and not from cur_conn, because this function
    // is called from outside odb_support, where cur_conn may still refer to an earlier call. The
    // questions bypass odb_rc, so last_rc and the status variables stay as they are.
    auto* block = static_cast<OdbcConnBlock*>(e->conn->engine_block);
    if (block == nullptr || block->api_conformance == 0) return 0;
    SQLUSMALLINT on_commit = 0;
    SQLUSMALLINT on_rollback = 0;
    SQLRETURN a = info16(block->hdbc, SQL_CURSOR_COMMIT_BEHAVIOR, &on_commit);
    SQLRETURN b = info16(block->hdbc, SQL_CURSOR_ROLLBACK_BEHAVIOR, &on_rollback);
    return a == SQL_SUCCESS && b == SQL_SUCCESS && on_commit == SQL_CB_PRESERVE && on_rollback == SQL_CB_PRESERVE ? 1
                                                                                                                 : 0;
}

extern "C" int odb_support(int op) {
    EngineRecord* e = odb_current_engine();
    if (e == nullptr) return 0;
    // Has to come before odb_env is used for the resets, since op_init prepares its own block for
    // the duration of the setup.
    if (op == DMOP_INIT) return op_init();
    OdbcEnvBlock* env = odb_env();
    env->driver_failed = 0;
    env->last_rc = 0;
    // The cursor is reset on each call, so without a current cursor nothing remains from the last
    // one and diagnostics use the connection's handle. cur_conn is replaced only when the engine
    // has a current connection. During DMOP_CONNECT the record has no block until op_connect
    // succeeds.
    env->cur_cursor = nullptr;
    if (e->conn != nullptr) env->cur_conn = static_cast<OdbcConnBlock*>(e->conn->engine_block);
    if (e->cursor != nullptr) env->cur_cursor = static_cast<OdbcCursorBlock*>(e->cursor->engine_block);

    switch (op) {
        case DMOP_EXIT: return op_exit();
        case DMOP_CONNECT: return op_connect();
        case DMOP_DISCONNECT: return op_disconnect();
        case DMOP_DATE_LITERAL:
        case DMOP_DATE_TO_ENGINE:
        case DMOP_DATE_FROM_ENGINE: return odb_op_date(op);
        case DMOP_EXEC_IMMEDIATE: return odb_op_exec_immediate();
        case DMOP_COMMIT: return odb_op_transact(0);
        case DMOP_ROLLBACK: return odb_op_transact(1);
        case DMOP_AUTOCOMMIT_ON: return op_autocommit(1);
        case DMOP_AUTOCOMMIT_OFF: return op_autocommit(0);
        case DMOP_PREPARE: return odb_op_prepare();
        case DMOP_BIND: return odb_op_bind();
        case DMOP_EXECUTE: return odb_op_execute();
        case DMOP_CURSOR_RESET: return odb_op_cursor_reset();
        case DMOP_CURSOR_CLOSE: return odb_op_cursor_close();
        case DMOP_COLUMN_COUNT: return odb_op_column_count();
        case DMOP_DESCRIBE_COLUMN: return odb_op_describe_column();
        case DMOP_COLUMN_TARGET: return odb_op_column_target();
        case DMOP_BIND_COLUMN: return odb_op_bind_column();
        case DMOP_FETCH: return odb_op_fetch();
        case DMOP_BIND_DESCRIBE: return odb_op_bind_describe();
        case DMOP_COLUMN_ROW: return odb_op_column_row();
        case DMOP_SET_DRIVER_OPTION: return op_driver_option(true);
        case DMOP_GET_DRIVER_OPTION: return op_driver_option(false);
        case DMOP_CONN_HANDLE: return op_handle(false);
        case DMOP_CURSOR_HANDLE: return op_handle(true);
        case DMOP_SET_CONN_OPTION: return op_conn_option(true);
        case DMOP_GET_CONN_OPTION: return op_conn_option(false);
        default:
            // The answer is an allocated empty text, not a literal, so e->data holds heap memory
            // here. Operations not known to this engine give 0, like a success without effect.
            if (op >= DMOP_OJ_1 && op <= DMOP_OJ_8) {
                // The interface builds every fragment from the outer-join tables.
                e->data = sm_strdup("");
                return e->data != nullptr ? 0 : SM_MALLOC;
            }
            return 0;
    }
}
