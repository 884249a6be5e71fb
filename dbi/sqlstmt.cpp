// Cursor declaration and execution, return values, and the SQL, QUERY and
// RUN statements; see sqlstmt.h.
#include "dbi/sqlstmt.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "dbi/bind.h"
#include "dbi/connection.h"
#include "dbi/cursoropts.h"
#include "dbi/events.h"
#include "dbi/exchange.h"
#include "dbi/fetch.h"
#include "dbi/interp.h"
#include "dbi/odbc_outerjoin.h"
#include "dbi/stmttext.h"
#include "dbi/support.h"
#include "dm_dbi.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "sm_alloc.h"

namespace {

// Execution modes of a cursor (SET statement).
constexpr int kExecuteAll = 1;
constexpr int kSingleStep = 2;

bool first_word_is(const char* text, const char* word) {
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)) != 0) ++text;
    size_t n = std::strlen(word);
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(text[k])) != word[k]) return false;
    return std::isalnum(static_cast<unsigned char>(text[n])) == 0 && text[n] != '_';
}

// Removes the first word of text and the blanks after it.
void first_word_remove(char* text) {
    char* p = text;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) == 0) ++p;
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)) != 0) ++p;
    std::memmove(text, p, std::strlen(p) + 1);
}

void counters_clear(CursorRecord* cursor) {
    cursor->first_occ = 0;
    cursor->rows_left = 0;
    cursor->rows_per_fetch = 0;
    cursor->rows_fetched = 0;
}

}  // namespace

int dbi_cursor_declare(const char* name, const char* text) {
    EngineRecord* before = dbi_engine_current();
    ConnectionRecord* before_conn = before != nullptr ? before->conn : nullptr;
    bool real_name = name != nullptr && name[0] != '\0' && !dbi_name_equal(name, DBI_DEFAULT_CURSOR_NAME);
    CursorRecord* cursor = dbi_cursor_find(name);
    if (cursor != nullptr && real_name) {
        // A cursor of another engine or connection is left as it is.
        if (before == nullptr || cursor->conn != before_conn || cursor->conn->engine != before ||
            dbi_cursor_make_current(name) == nullptr)
            return DM_BAD_ARGS;
        int result = dbi_cursor_reset(cursor);
        if (result != 0) return result;
    } else if (cursor != nullptr && dbi_cursor_make_current(name) != nullptr) {
        // The statement connection's default cursor takes the new statement
        // as a named cursor does: the engine lets go of the old one first.
        int result = dbi_cursor_reset(cursor);
        if (result != 0) return result;
    } else {
        int result = real_name ? dbi_cursor_new(name) : dbi_cursor_default_new();
        if (result != 0) return result;
    }
    EngineRecord* engine = dbi_engine_current();
    cursor = engine->cursor;
    if (text == nullptr) return 0;

    char* copy = sm_strdup(text);
    if (copy == nullptr) return SM_MALLOC;
    // Outer-join clauses become the engine's own syntax before the bind
    // variables are read; on a connection that makes no outer join (the
    // built-in engine's) a clause is refused here, before the engine gets a
    // statement it cannot read. The copy is the cursor's statement even when
    // that fails.
    int rewritten = dbi_outer_join_rewrite(&copy);
    sm_ffree(cursor->statement);
    cursor->statement = copy;
    dbi_bind_list_free(cursor->binds);
    cursor->binds = nullptr;
    // A new statement has a result of its own: the columns described for the
    // previous one must not survive it, even on a cursor that was not reset
    // (a default cursor whose connection is not open), or a new select would
    // be fetched into the old column names and types on an engine that does
    // not describe again.
    dbi_columns_free(cursor->columns);
    cursor->columns = nullptr;
    // A statement declared anew has no result sets of an earlier execution
    // left to read, whatever the engine's preparation does with the flag.
    cursor->flags &= ~(CUR_MORE_RESULTS | CUR_NO_MORE_ROWS);
    if (rewritten != 0) return rewritten;
    int result = dbi_bind_scan(copy);
    if (result != 0) return result;

    if (engine->stmt_prefix_words != nullptr && engine->stmt_prefix_word_count > 0) {
        const char* p = copy;
        int bits = dbi_token_lookup(&p, engine->stmt_prefix_words, engine->stmt_prefix_word_count);
        if (bits >= 0) {
            cursor->flags |= bits;
            first_word_remove(copy);
        }
    }
    cursor->flags &= ~CUR_SELECT_ACTIVE;
    if (first_word_is(copy, "RPC")) {
        first_word_remove(copy);
        cursor->flags |= CUR_PROCEDURE;
    } else if (first_word_is(copy, "SELECT")) {
        cursor->flags |= CUR_SELECT_ACTIVE;
    }
    cursor->mode_flags &= ~CUR_MODE_BLOB_READ;
    engine->index = cursor->number;
    engine->arg = copy;
    result = dbi_support_call(DMOP_PREPARE);
    engine->arg = nullptr;
    if (result != 0) return result;
    cursor->flags = (cursor->flags | CUR_PREPARED) & ~CUR_ROWS_MOVED;

    ConnectionRecord* conn = cursor->conn;
    if (conn != nullptr && conn->buffer_default != 0 && (cursor->mode_flags & CUR_MODE_BUFFER_SET) == 0) {
        char rows[16];
        std::snprintf(rows, sizeof rows, "%d", conn->buffer_default);
        engine->arg = rows;
        result = dbi_support_call(DMOP_SET_BUFFER);
        engine->arg = nullptr;
        if (result == 0) {
            cursor->buffer_rows = conn->buffer_default;
            cursor->mode_flags |= CUR_MODE_BUFFER_SET;
        }
    }
    return result;
}

int dbi_return_values() {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine != nullptr ? engine->cursor : nullptr;
    if (cursor == nullptr) return 0;
    engine->index = 0;
    int result = dbi_support_call(DMOP_RETURN_COUNT);
    if (result != 0) return result;
    int count = engine->index;
    if (count <= 0) return 0;

    // The nodes' buffers and indicators belong to the engine; a NULL value
    // without indicators points at this constant.
    static int16_t null_indicator = -1;
    struct NodeFree {
        void operator()(DbiColumnNode* node) const {
            node->buffer = nullptr;
            node->indicators = nullptr;
            node->next = nullptr;
            dbi_columns_free(node);
        }
    };
    std::vector<std::unique_ptr<DbiColumnNode, NodeFree>> nodes;
    std::vector<int> rows;
    char* scratch = dbi_scratch_buffer();
    for (int i = 1; i <= count; ++i) {
        engine->index = i;
        engine->len = DBI_NAME_MAX;
        engine->data = scratch;
        engine->row_count = 1;
        engine->return_flags = nullptr;
        engine->arg = nullptr;
        result = dbi_support_call(DMOP_DESCRIBE_RETURN);
        if (result != 0) break;
        if (engine->len <= 0) break;
        auto* node = static_cast<DbiColumnNode*>(sm_fmalloc(sizeof(DbiColumnNode)));
        if (node == nullptr) {
            result = SM_MALLOC;
            break;
        }
        std::memset(node, 0, sizeof(DbiColumnNode));
        nodes.emplace_back(node);
        node->target.kind = 255;
        node->data_len = node->elem_len = engine->index;
        node->type = node->bind_type = engine->type;
        node->width = engine->width;
        int length = engine->len < DBI_NAME_MAX ? engine->len : DBI_NAME_MAX;
        std::memcpy(node->name, engine->data != nullptr ? engine->data : "", static_cast<size_t>(length));
        node->name[length] = '\0';
        node->indicators = engine->return_flags;
        if (engine->return_flags == nullptr && engine->index == 0) {
            node->bind_type |= DBI_TYPE_NULLABLE;
            node->indicators = &null_indicator;
        }
        node->buffer = static_cast<char*>(engine->arg);
        node->buf_elem_len = engine->position;
        node->lengths = static_cast<int16_t*>(sm_fmalloc(sizeof(int16_t)));
        if (node->lengths == nullptr) {
            result = SM_MALLOC;
            break;
        }
        node->lengths[0] = static_cast<int16_t>(engine->index);
        rows.push_back(engine->row_count > 0 ? engine->row_count : 1);
    }
    engine->data = nullptr;
    engine->arg = nullptr;
    if (result != 0) return result;
    for (size_t k = 0; k + 1 < nodes.size(); ++k) nodes[k]->next = nodes[k + 1].get();
    if (!nodes.empty()) dbi_targets_resolve(nodes.front().get());
    for (size_t k = 0; k < nodes.size(); ++k) {
        DbiColumnNode* node = nodes[k].get();
        node->next = nullptr;
        if ((cursor->flags & CUR_CLEAR_RETURNS) != 0) dbi_item_clear_all(&node->target);
        int moved = dbi_column_move(node, 1, rows[k]);
        if (moved != 0 && result == 0) result = moved;
    }
    return result;
}

int dbi_cursor_execute(const char* using_text) {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine != nullptr ? engine->cursor : nullptr;
    if (cursor == nullptr) return DM_NO_CURSOR;
    dbi_bind_values_release(cursor->binds);
    counters_clear(cursor);
    cursor->flags &= ~CUR_NO_MORE_ROWS;
    dbi_cursor_rewind(cursor);
    int result = dbi_using_bind(using_text);
    if (result != 0) return result;

    int last = 0;
    for (;;) {
        result = dbi_support_call(DMOP_EXECUTE);
        if (result != 0) {
            if (result != DM_END_OF_PROC) return result;
            if ((cursor->flags & CUR_NO_MORE_ROWS) != 0) return DM_NO_MORE_ROWS;
            last = result;
            break;
        }
        last = 0;
        if ((cursor->flags & CUR_SELECT_ACTIVE) != 0) {
            result = (engine->caps & DBI_CAP_REDESCRIBE) != 0 ? dbi_cursor_describe(cursor) : dbi_cursor_rebind(cursor);
            if (result != 0) return result;
            if (cursor->columns != nullptr) {
                dbi_column_names_store(cursor);
                int page = dbi_cursor_page(cursor);
                cursor->flags |= CUR_ROWS_MOVED;
                if (cursor->exec_mode != kExecuteAll && page != DM_NO_MORE_ROWS) {
                    int returned = dbi_return_values();
                    return page != 0 ? page : returned;
                }
            }
        }
        int returned = dbi_return_values();
        if (returned != 0) return returned;
        if (cursor->exec_mode == kSingleStep) return last;
        counters_clear(cursor);
        if ((cursor->flags & CUR_MORE_RESULTS) == 0) break;
        // The next result set starts with its own page and its own end.
        cursor->flags &= ~(CUR_NO_MORE_ROWS | CUR_END_REACHED);
        dbi_cursor_rewind(cursor);
    }
    int returned = dbi_return_values();
    if (returned != 0) return returned;
    if (last == 0 && engine->autocommit != 0) return dbi_support_call(DMOP_AUTOCOMMIT_STEP);
    return last;
}

int dbi_sql_run(int code, const char* text) {
    const char* name = code == DBI_STMT_QUERY ? "QUERY" : code == DBI_STMT_RUN ? "RUN" : "SQL";
    dbi_stmt_name_set(name);
    dbi_statement_start();
    if ((dbi_prefix_flags() & DBI_PREFIX_CURSOR) != 0) return DM_KEYWORD;
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    ConnectionRecord* conn = engine->conn;
    if (conn == nullptr) return DM_NOCONNECTION;
    if ((conn->flags & CONN_OPEN) == 0) return DM_NOTLOGGEDON;
    const char* body = text != nullptr ? text : "";

    bool one_step = (engine->caps & DBI_CAP_ONE_STEP_SQL) != 0 &&
                    (code == DBI_STMT_RUN || (code == DBI_STMT_SQL && !first_word_is(body, "SELECT")));
    int result = 0;
    if (one_step) {
        char* copy = sm_strdup(body);
        if (copy == nullptr) return SM_MALLOC;
        CursorRecord* kept = conn->default_cursor;
        if (kept != nullptr) {
            sm_ffree(kept->statement);
            kept->statement = copy;
        }
        engine->cursor = kept;
        engine->arg = copy;
        result = dbi_support_call(DMOP_EXEC_IMMEDIATE);
        engine->arg = nullptr;
        if (result == 0 && engine->autocommit != 0) result = dbi_support_call(DMOP_AUTOCOMMIT_STEP);
        if (kept != nullptr && kept->statement == copy) kept->statement = nullptr;
        sm_ffree(copy);
    }
    if (!one_step || result == DBI_EXEC_USE_CURSOR) {
        result = dbi_cursor_declare("", body);
        if (result == 0) result = dbi_cursor_execute(nullptr);
        // The default cursor keeps no statement once it has run: the engine
        // holds what it prepared, and the rows are already in their targets.
        // (A procedure run while rows were moved may have closed the
        // connection, so it is looked up again.)
        for (ConnectionRecord* open = engine->conn_list; open != nullptr; open = open->next) {
            if (open != conn || open->default_cursor == nullptr) continue;
            sm_ffree(open->default_cursor->statement);
            open->default_cursor->statement = nullptr;
        }
    }
    return result == DM_END_OF_PROC ? 0 : result;
}

int dbi_stmt_modify(const char*, const char*, const char* text, const char** out, int* owned) {
    if (out != nullptr) *out = text;
    if (owned != nullptr) *owned = 0;
    return 0;
}
