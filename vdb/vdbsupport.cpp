// The built-in engine's support routine; see vdbsupport.h.
//
// It reaches the database interface through five of its functions
// (dbi_engine_find, dbi_scratch_buffer, dbi_scratch_buffer_size,
// dbi_service_true, dbi_engine_status_post) and the
// runtime through sm_fi_path and the allocator. Linked into the runtime these
// are the runtime's own functions; in the driver library they forward through
// the service table.
#include "vdb/vdbsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dbi/bind.h"
#include "dbi/connection.h"
#include "dbi/cursor.h"
#include "dbi/engine.h"
#include "dbi/events.h"
#include "dbi/fetch.h"
#include "dbi/sqlstmt.h"
#include "dbi/support.h"
#include "foundation/errmsg.h"
#include "sm_alloc.h"
#include "sm_msgs.h"
#include "sm_window.h"
#include "vdb/stmt.h"
#include "vdb_api.h"

namespace {

// The private block of a connection.
struct VdbConnBlock {
    VdbDatabase* database;
};

// The private block of a cursor.
struct VdbCursorBlock {
    VdbStatement* statement;
    VdbHostArray* columns;
    VdbHostArray* binds;
};

EngineRecord* g_engine = nullptr;
VdbConnBlock* g_conn = nullptr;
VdbCursorBlock* g_cursor = nullptr;
int g_status = 0;

constexpr int kPostError = 4;
constexpr int kPostWarning = 5;
constexpr int kDateRecordSize = 36;   // nine 32-bit integers of a struct tm
constexpr int kMaxCursors = 32767;
constexpr int kBindNameMax = 31;
constexpr int kDateKind = 18;          // the data kind of a date-time bind value

// Option 0 has no help text, option 1 (the database) the empty one.
const char* const kOptionHelp[] = {nullptr, ""};

VdbDatabase* conn_database() { return g_conn != nullptr ? g_conn->database : nullptr; }

// Posts the last status and the engine's warning into the engine record and
// the status variables: -1 for a failure, else 0 (end of data included).
// The texts go into the scratch buffer the runtime lends (of the size it
// tells), when it wants them: the error's takes the buffer but its last 256
// bytes, which hold the warning's (the warnings' texts are short), so that a
// warning posted after an error leaves the error's text in the record.
constexpr int kWarningTextSize = 256;

int status_post() {
    char* scratch = dbi_scratch_buffer();
    const int size = dbi_scratch_buffer_size();
    const int warning_size = std::min(kWarningTextSize, size / 2);
    char* warning_text = scratch + (size - warning_size);
    if (g_status != 0) {
        g_engine->warn_code = 0;
        g_engine->warn_msg = "";
        dbi_engine_status_post(kPostWarning);
        g_engine->serial = 0;
        g_engine->err_code = g_status;
        scratch[0] = '\0';
        if (g_status != VDB_E_END_OF_DATA && dbi_service_true(kPostError))
            vdb_error_text(g_status, scratch, size - warning_size);
        g_engine->err_msg = scratch;
        dbi_engine_status_post(kPostError);
    }
    if (vdb_warning != 0) {
        warning_text[0] = '\0';
        if (dbi_service_true(kPostWarning)) vdb_error_text(vdb_warning, warning_text, warning_size);
        g_engine->warn_msg = warning_text;
        g_engine->warn_code = vdb_warning;
        dbi_engine_status_post(kPostWarning);
    }
    return g_status != 0 && g_status != VDB_E_END_OF_DATA ? -1 : 0;
}

int op_init() {
    g_engine = dbi_engine_find(nullptr);
    if (g_engine == nullptr) return 0;
    g_engine->short_name = VDB_ENGINE_NAME;
    g_engine->conn_option_mask = 2;
    g_engine->option_help = kOptionHelp;
    g_engine->case_mode = 2;
    g_engine->caps = DBI_CAP_ONE_STEP_SQL | DBI_CAP_MULTI_OPEN | DBI_CAP_MULTI_DECLARE;
    g_engine->max_cursors = kMaxCursors;
    g_engine->quote_char = '\'';
    g_engine->quote_chars = "'";
    g_engine->literal_flags = 0;
    g_engine->named_binds = 1;
    g_engine->bind_name_max = kBindNameMax;
    return 0;
}

int op_connect() {
    ConnectionRecord* conn = g_engine->conn;
    if (conn == nullptr) return DM_NOCONNECTION;
    const char* name = conn->database != nullptr ? conn->database : "";
    if (name[0] != '@') {
        const char* path = sm_fi_path(name);
        name = path != nullptr ? path : "";
    }
    char* copy = sm_strdup(name);
    if (copy == nullptr) return SM_MALLOC;
    VdbDatabase* database = nullptr;
    g_status = vdb_connect(&database, copy);
    sm_ffree(copy);
    if (g_status == 0 || g_status == VDB_E_END_OF_DATA) {
        auto* block = static_cast<VdbConnBlock*>(sm_fmalloc(sizeof(VdbConnBlock)));
        if (block == nullptr) {
            g_status = vdb_disconnect(database);
            return SM_MALLOC;
        }
        block->database = database;
        conn->engine_block = block;
        g_conn = block;
    }
    return status_post();
}

int op_disconnect() {
    if (g_conn != nullptr) {
        g_status = vdb_disconnect(g_conn->database);
        sm_ffree(g_conn);
        if (g_engine->conn != nullptr) g_engine->conn->engine_block = nullptr;
        g_conn = nullptr;
    }
    return status_post();
}

int op_date_literal() {
    const auto* tm = static_cast<const std::tm*>(g_engine->arg);
    if (tm == nullptr || g_engine->data == nullptr) return 0;
    // A quoted date-time is 21 characters; the DBI's buffer takes 32, and a
    // record with fields out of range is cut to that.
    char literal[96];
    std::snprintf(literal, sizeof literal, "'%04d/%02d/%02d %02d:%02d:%02d'", tm->tm_year + 1900, tm->tm_mon + 1,
                  tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec);
    std::size_t n = std::min<std::size_t>(std::strlen(literal), 31);
    std::memcpy(g_engine->data, literal, n);
    g_engine->data[n] = '\0';
    return 0;
}

int op_exec_immediate() {
    VdbStatement* statement = nullptr;
    g_status = vdb_statement_new(conn_database(), &statement, "_dm_immediate");
    if (g_status == 0) g_status = vdb_prepare(statement, static_cast<const char*>(g_engine->arg));
    g_engine->row_count = 0;
    // A statement that returns rows is not run here: the interface runs it
    // once on the default cursor, which fetches its rows.
    if (g_status == 0 && statement->tree != nullptr && statement->tree->kind == VDB_STMT_SELECT) {
        vdb_statement_free(statement);
        return DBI_EXEC_USE_CURSOR;
    }
    if (g_status == 0) {
        g_status = vdb_execute(statement, nullptr);
        if (g_status == 0) g_engine->row_count = vdb_rows_affected;
    }
    if (statement != nullptr) {
        int freed = vdb_statement_free(statement);
        if (g_status == 0) g_status = freed;
    }
    return status_post();
}

// Frees a cursor block with its statement and descriptors, and forgets it.
void cursor_block_free(CursorRecord* cursor) {
    if (g_cursor == nullptr) return;
    if (g_cursor->statement != nullptr) g_status = vdb_statement_free(g_cursor->statement);
    vdb_host_array_free(g_cursor->columns);
    vdb_host_array_free(g_cursor->binds);
    sm_ffree(g_cursor);
    g_cursor = nullptr;
    if (cursor != nullptr) cursor->engine_block = nullptr;
}

int op_prepare() {
    CursorRecord* cursor = g_engine->cursor;
    if (cursor == nullptr) return DM_NO_CURSOR;
    if (g_cursor == nullptr) {
        g_cursor = static_cast<VdbCursorBlock*>(sm_fmalloc(sizeof(VdbCursorBlock)));
        if (g_cursor == nullptr) return SM_MALLOC;
        std::memset(g_cursor, 0, sizeof(VdbCursorBlock));
        cursor->engine_block = g_cursor;
    }
    if (g_cursor->statement != nullptr) {
        g_status = vdb_statement_free(g_cursor->statement);
        g_cursor->statement = nullptr;
    }
    char name[DBI_NAME_MAX + 34];
    if (cursor->name[0] != '\0') {
        std::snprintf(name, sizeof name, "%s", cursor->name);
    } else {
        const char* conn_name = cursor->conn != nullptr && cursor->conn->name != nullptr ? cursor->conn->name : "";
        std::snprintf(name, sizeof name, "@%.32s", conn_name);
    }
    int status = vdb_statement_new(conn_database(), &g_cursor->statement, name);
    if (status == 0) status = vdb_prepare(g_cursor->statement, static_cast<const char*>(g_engine->arg));
    bool out_of_memory = false;
    if (status == 0) {
        vdb_host_array_free(g_cursor->binds);
        g_cursor->binds = nullptr;
        if (cursor->bind_count > 0) {
            g_cursor->binds = vdb_host_array_new(cursor->bind_count);
            out_of_memory = g_cursor->binds == nullptr;
        }
    }
    if (status == 0 && !out_of_memory) return 0;
    cursor_block_free(cursor);
    if (out_of_memory) return SM_MALLOC;
    g_status = status;  // the failure, not the release of the statement
    return status_post();
}

int op_execute() {
    if (g_cursor == nullptr || g_cursor->statement == nullptr) return DM_NO_CURSOR;
    g_status = vdb_execute(g_cursor->statement, g_cursor->binds);
    g_engine->row_count = g_status == 0 ? vdb_rows_affected : 0;
    return status_post();
}

// The indicator of a NULL bind value; the engine only reads it.
int16_t g_null_indicator = -1;

// Describes bind value index (from 1) from the bind record in arg. Every
// value that is not NULL reaches the engine as text or as a date-time record,
// and the engine converts it to the column's type.
int op_bind() {
    const auto* bind = static_cast<const BindVariable*>(g_engine->arg);
    if (g_cursor == nullptr || g_cursor->binds == nullptr || bind == nullptr) return DM_BIND_VAR;
    int index = g_engine->index;
    if (index < 1 || index > g_cursor->binds->count) return DM_BIND_VAR;
    VdbHostValue& host = g_cursor->binds->entries[index - 1];
    std::memset(&host, 0, sizeof host);
    std::snprintf(host.name, sizeof host.name, "%.32s", bind->name);
    if ((bind->kind & DBI_BIND_NULL) != 0) {
        host.type = VDB_TYPE_INTEGER;
        host.indicator = &g_null_indicator;
        return 0;
    }
    host.data = bind->value;
    if ((bind->kind & DBI_BIND_KIND_MASK) == kDateKind) {
        host.type = VDB_TYPE_DATETIME;
        host.length = kDateRecordSize;
    } else {
        host.type = VDB_TYPE_CHAR;
        host.length = static_cast<int16_t>(std::clamp(bind->value_len, 0, 32767));
    }
    return 0;
}

int op_cursor_reset() {
    if (g_cursor == nullptr) return 0;
    vdb_host_array_free(g_cursor->binds);
    vdb_host_array_free(g_cursor->columns);
    g_cursor->binds = nullptr;
    g_cursor->columns = nullptr;
    return 0;
}

int op_cursor_close() {
    cursor_block_free(g_engine->cursor);
    return status_post();
}

int op_column_count() {
    CursorRecord* cursor = g_engine->cursor;
    if (cursor == nullptr || g_cursor == nullptr || g_cursor->statement == nullptr) return DM_NO_CURSOR;
    vdb_host_array_free(g_cursor->columns);
    g_cursor->columns = nullptr;
    cursor->flags &= ~CUR_SELECT_ACTIVE;
    g_engine->index = 0;
    VdbHostArray probe{0, 0, nullptr};
    g_status = vdb_describe(g_cursor->statement, &probe);
    if (g_status == 0 && probe.count > 0) {
        cursor->flags |= CUR_SELECT_ACTIVE;
        g_cursor->columns = vdb_host_array_new(probe.count);
        if (g_cursor->columns == nullptr) return SM_MALLOC;
        g_status = vdb_describe(g_cursor->statement, g_cursor->columns);
        if (g_status != 0) {
            vdb_host_array_free(g_cursor->columns);
            g_cursor->columns = nullptr;
        } else {
            g_engine->index = g_cursor->columns->count;
        }
    }
    return status_post();
}

// The descriptor of result column index (from 1), or null.
VdbHostValue* column_at(int index) {
    if (g_cursor == nullptr || g_cursor->columns == nullptr) return nullptr;
    if (index < 1 || index > g_cursor->columns->count) return nullptr;
    return &g_cursor->columns->entries[index - 1];
}

int op_describe_column() {
    VdbHostValue* column = column_at(g_engine->index);
    if (column == nullptr) return DM_DESC_COL;
    std::size_t name_length = strnlen(column->name, sizeof column->name);
    g_engine->data = column->name;
    g_engine->len = name_length > 0 ? static_cast<int>(name_length) : 1;
    g_engine->index = column->length;
    const int numeric_width = (column->length * 25 + 9) / 10 + 1;
    switch (column->type) {
    case VDB_TYPE_SMALLINT: g_engine->type = 3; g_engine->width = numeric_width; break;
    case VDB_TYPE_INTEGER: g_engine->type = 6; g_engine->width = numeric_width; break;
    case VDB_TYPE_REAL: g_engine->type = 7; g_engine->width = 16; break;
    case VDB_TYPE_DOUBLE: g_engine->type = 8; g_engine->width = 16; break;
    case VDB_TYPE_DATETIME: g_engine->type = 18; g_engine->width = 19; break;
    default:
        g_engine->type = 2;
        g_engine->width = column->length;
        g_engine->index = column->length + 1;
        break;
    }
    g_engine->type |= 0x20;
    return 0;
}

bool is_character(const VdbHostValue* column) {
    return column->type < VDB_TYPE_SMALLINT || column->type > VDB_TYPE_DATETIME;
}

// Bytes a fetched value of a column that is not character takes in a row
// buffer: the engine hands numbers over as 32-bit integers, floats and
// doubles, and date-times as the 36-byte record, whatever their stored size.
int16_t value_size(const VdbHostValue* column) {
    switch (column->type) {
    case VDB_TYPE_DOUBLE: return 8;
    case VDB_TYPE_DATETIME: return kDateRecordSize;
    default: return 4;
    }
}

// Agrees the buffer of column index with its target (the column node in arg):
// a target without room takes no value; a character column is cut to the
// room left after its terminator; any other column tells the interface how
// many bytes its value takes.
int op_column_target() {
    VdbHostValue* column = column_at(g_engine->index);
    auto* node = static_cast<DbiColumnNode*>(g_engine->arg);
    if (column == nullptr || node == nullptr) return DM_DESC_COL;
    if (node->buf_elem_len <= 0) {
        column->length = 0;
    } else if (is_character(column)) {
        column->length = static_cast<int16_t>(std::min(node->buf_elem_len - 1, 32767));
    } else {
        // Values arrive in their in-memory form, whatever size the column
        // is stored in (a date-time, for one, is stored in seven bytes).
        column->length = value_size(column);
        node->buf_elem_len = column->length;
    }
    return 0;
}

// Column index delivers its values into the target's row buffer and
// indicators.
int op_bind_column() {
    VdbHostValue* column = column_at(g_engine->index);
    auto* node = static_cast<DbiColumnNode*>(g_engine->arg);
    if (column == nullptr || node == nullptr) return DM_DESC_COL;
    column->data = node->buffer;
    column->indicator = node->indicators;
    if (column->indicator != nullptr) *column->indicator = 0;
    // Without a buffer there is nowhere to write a value.
    if (column->data == nullptr) column->length = 0;
    return 0;
}

int op_fetch() {
    if (g_cursor == nullptr || g_cursor->statement == nullptr) return DM_NO_CURSOR;
    g_status = vdb_fetch(g_cursor->statement, g_cursor->columns);
    int result = status_post();
    if (g_status == VDB_E_END_OF_DATA) result = DM_NO_MORE_ROWS;
    g_engine->row_count = g_status == 0 ? 1 : 0;
    return result;
}

}  // namespace

extern "C" int vdb_support(int op) {
    g_status = 0;
    // Each operation posts its own warning, never one an earlier call left.
    vdb_warning = 0;
    g_conn = nullptr;
    g_cursor = nullptr;
    if (op == DMOP_INIT) return op_init();
    if (g_engine == nullptr) return 0;
    if (g_engine->conn != nullptr) g_conn = static_cast<VdbConnBlock*>(g_engine->conn->engine_block);
    if (g_engine->cursor != nullptr) g_cursor = static_cast<VdbCursorBlock*>(g_engine->cursor->engine_block);

    switch (op) {
    case DMOP_CONNECT: return op_connect();
    case DMOP_DISCONNECT: return op_disconnect();
    case DMOP_DATE_LITERAL: return op_date_literal();
    case DMOP_DATE_TO_ENGINE:
        if (g_engine->arg != nullptr && g_engine->data != nullptr) {
            std::memcpy(g_engine->data, g_engine->arg, kDateRecordSize);
            g_engine->len = kDateRecordSize;
        }
        return 0;
    case DMOP_DATE_FROM_ENGINE:
        if (g_engine->arg != nullptr && g_engine->data != nullptr)
            std::memcpy(g_engine->arg, g_engine->data, 6 * sizeof(int));
        return 0;
    case DMOP_EXEC_IMMEDIATE: return op_exec_immediate();
    // A commit or rollback the engine refuses is a failed operation, posted
    // as a failed statement is; a busy commit (50) keeps the transaction
    // open.
    case DMOP_COMMIT:
        if (g_conn == nullptr) return 0;
        g_status = vdb_commit(g_conn->database);
        return status_post();
    case DMOP_ROLLBACK:
        if (g_conn == nullptr) return 0;
        g_status = vdb_rollback(g_conn->database);
        return status_post();
    case DMOP_PREPARE: return op_prepare();
    case DMOP_BIND: return op_bind();
    case DMOP_EXECUTE: return op_execute();
    case DMOP_CURSOR_RESET: return op_cursor_reset();
    case DMOP_CURSOR_CLOSE: return op_cursor_close();
    case DMOP_COLUMN_COUNT: return op_column_count();
    case DMOP_DESCRIBE_COLUMN: return op_describe_column();
    case DMOP_COLUMN_TARGET: return op_column_target();
    case DMOP_BIND_COLUMN: return op_bind_column();
    case DMOP_FETCH: return op_fetch();
    case DMOP_BIND_DESCRIBE:
        // A negative length becomes 0; the engine takes any other as it is.
        if (auto* bind = static_cast<BindVariable*>(g_engine->arg); bind != nullptr && bind->value_len < 0)
            bind->value_len = 0;
        return 0;
    default: return 0;
    }
}
