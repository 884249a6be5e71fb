// The ODBC engine: catalog functions and transactions; see odbc.h.
//
// A cursor statement "CATALOG_FUNCTION <name>" selects one of the catalog
// functions below instead of preparing SQL; its bind values are the
// function's arguments in table order (texts, or decimal numbers where the
// function takes a number). The argument slots point at the bind values'
// texts, which live until the function runs. A declared cursor writes one
// bind variable per argument after the name ("CATALOG_FUNCTION SQLTABLES
// :cat, :schema, :table, :type") and gives the values with USING. "USER" as
// an argument stands for the connection's user name. A function the data
// source does not offer runs as a statement without a result set. Text
// arguments reach the driver in UTF-8, as statement texts do.
#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "dbi/interp.h"
#include "dbi/odbc_private.h"
#include "dm_dbi.h"
#include "platform/codepage.h"

namespace {

struct CatalogFunction {
    const char* name;
    int function_id;
    const char* args;  // one letter per argument: 't' a text, 'n' a number
};

// Sorted by name; the index is what cursor and connection blocks keep.
const CatalogFunction kCatalog[ODB_CATALOG_FUNCTIONS] = {
    {"SQLCOLUMNPRIVILEGES", SQL_API_SQLCOLUMNPRIVILEGES, "tttt"},
    {"SQLCOLUMNS", SQL_API_SQLCOLUMNS, "tttt"},
    {"SQLFOREIGNKEYS", SQL_API_SQLFOREIGNKEYS, "tttttt"},
    {"SQLGETTYPEINFO", SQL_API_SQLGETTYPEINFO, "n"},
    {"SQLPRIMARYKEYS", SQL_API_SQLPRIMARYKEYS, "ttt"},
    {"SQLPROCEDURECOLUMNS", SQL_API_SQLPROCEDURECOLUMNS, "tttt"},
    {"SQLPROCEDURES", SQL_API_SQLPROCEDURES, "ttt"},
    {"SQLSPECIALCOLUMNS", SQL_API_SQLSPECIALCOLUMNS, "ntttnn"},
    {"SQLSTATISTICS", SQL_API_SQLSTATISTICS, "tttnn"},
    {"SQLTABLEPRIVILEGES", SQL_API_SQLTABLEPRIVILEGES, "ttt"},
    {"SQLTABLES", SQL_API_SQLTABLES, "tttt"},
};

const DbiKeyword* catalog_keywords() {
    static DbiKeyword table[ODB_CATALOG_FUNCTIONS];
    static bool made = false;
    if (!made) {
        for (int k = 0; k < ODB_CATALOG_FUNCTIONS; ++k) table[k] = {kCatalog[k].name, k};
        made = true;
    }
    return table;
}

SQLUSMALLINT number_arg(const OdbcCursorBlock* block, int k) {
    return block->catalog_args[k] != nullptr ? static_cast<SQLUSMALLINT>(std::strtol(block->catalog_args[k], nullptr, 10))
                                             : 0;
}

SQLRETURN catalog_call(int k, const OdbcCursorBlock* b) {
    SQLHSTMT h = b->hstmt;
    // The text arguments in UTF-8; an unset one stays a null pointer.
    std::array<std::optional<std::string>, ODB_CATALOG_ARGS> texts;
    for (size_t i = 0; i < texts.size(); ++i)
        if (b->catalog_args[i] != nullptr) texts[i] = cp1252_to_utf8(b->catalog_args[i]);
    auto t = [&texts](int i) {
        auto& text = texts[static_cast<size_t>(i)];
        return text ? reinterpret_cast<SQLCHAR*>(text->data()) : nullptr;
    };
    auto n = [b](int i) { return number_arg(b, i); };
    switch (k) {
        case 0: return SQLColumnPrivileges(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS);
        case 1: return SQLColumns(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS);
        case 2:
            return SQLForeignKeys(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS, t(4), SQL_NTS, t(5),
                                  SQL_NTS);
        case 3: return SQLGetTypeInfo(h, static_cast<SQLSMALLINT>(n(0)));
        case 4: return SQLPrimaryKeys(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS);
        case 5: return SQLProcedureColumns(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS);
        case 6: return SQLProcedures(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS);
        case 7: return SQLSpecialColumns(h, n(0), t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS, n(4), n(5));
        case 8: return SQLStatistics(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, n(3), n(4));
        case 9: return SQLTablePrivileges(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS);
        default: return SQLTables(h, t(0), SQL_NTS, t(1), SQL_NTS, t(2), SQL_NTS, t(3), SQL_NTS);
    }
}

}  // namespace

int odb_catalog_lookup(const char* name) {
    if (name == nullptr) return -1;
    const char* cursor = name;
    int code = dbi_token_lookup(&cursor, catalog_keywords(), ODB_CATALOG_FUNCTIONS);
    if (code < 0) return -1;
    // The name may be followed by the markers of the arguments' bind
    // variables ("? , ?"), which is how a declared cursor gets its bind count.
    while (*cursor != '\0' && std::strchr(" \t\r\n,?()", *cursor) != nullptr) ++cursor;
    return *cursor == '\0' ? code : -1;
}

int odb_catalog_function_id(int k) { return k >= 0 && k < ODB_CATALOG_FUNCTIONS ? kCatalog[k].function_id : 0; }
int odb_catalog_arg_count(int k) {
    return k >= 0 && k < ODB_CATALOG_FUNCTIONS ? static_cast<int>(std::strlen(kCatalog[k].args)) : 0;
}

int odb_catalog_prepare(OdbcCursorBlock* block, const char* name) {
    block->catalog_fn = odb_catalog_lookup(name);
    std::memset(block->catalog_args, 0, sizeof block->catalog_args);
    return block->catalog_fn < 0 ? DM_NOTSUPPORTED : 0;
}

int odb_catalog_bind(OdbcCursorBlock* block, int index, const char* text, int kind) {
    const int type = kind & 0x1f;
    if (type == 18 || type == 20) return DM_BIND_VAR;
    if (index < 1 || index > odb_catalog_arg_count(block->catalog_fn)) return DM_BIND_COUNT;
    block->catalog_args[index - 1] = nullptr;
    if (text != nullptr && text[0] != '\0') {
        block->catalog_args[index - 1] = text;
        const OdbcConnBlock* conn = odb_env()->cur_conn;
        if (dbi_name_equal(text, "USER") && conn != nullptr && conn->user_name != nullptr)
            block->catalog_args[index - 1] = conn->user_name;
    }
    return 0;
}

int odb_catalog_execute(CursorRecord* cursor, OdbcCursorBlock* block) {
    if ((block->state & ODB_STATE_EXECUTED) != 0) {
        if (!odb_rc(SQLFreeStmt(block->hstmt, SQL_CLOSE)) || !odb_rc(SQLFreeStmt(block->hstmt, SQL_UNBIND))) {
            int result = odb_post_diagnostics(block->hstmt);
            return result != 0 ? result : -1;
        }
        block->state &= ~ODB_STATE_EXECUTED;
    }
    cursor->flags &= ~CUR_SELECT_ACTIVE;
    const OdbcConnBlock* conn = odb_env()->cur_conn;
    const int k = block->catalog_fn;
    if (conn == nullptr || conn->catalog_supported == nullptr || conn->catalog_supported[k] == 0) return 0;
    if (cursor->bind_count != odb_catalog_arg_count(k)) return DM_BIND_COUNT;
    cursor->flags |= CUR_SELECT_ACTIVE;
    odb_rc(catalog_call(k, block));
    block->state |= ODB_STATE_EXECUTED;
    return odb_post_diagnostics(block->hstmt);
}

int odb_op_transact(int rollback) {
    OdbcEnvBlock* env = odb_env();
    SQLHDBC hdbc = SQL_NULL_HDBC;
    if (env->cur_cursor != nullptr) hdbc = env->cur_cursor->hdbc;
    else if (env->cur_conn != nullptr) hdbc = env->cur_conn->hdbc;
    if (hdbc == SQL_NULL_HDBC) return 0;
    odb_rc(odb_transact(hdbc, rollback));
    return odb_post_diagnostics(SQL_NULL_HSTMT);
}
