// The engine's C interface: connections, statement records, compiling,
// executing, describing and fetching, transactions and the texts of the
// engine's codes.
//
// A statement record lives in the engine-wide statement list from
// vdb_statement_new to vdb_statement_free. Its tree and everything execution
// allocates for it live in its memory pool, which is pushed while an
// interface call works on the record; its open scans and temporary tables
// (storage objects of their own) are closed whenever it is prepared again,
// executed again, freed, or its database goes.
#include "vdb/api.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/filelock.h"
#include "vdb/bind.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/exec.h"
#include "vdb/expr.h"
#include "vdb/front_pool.h"
#include "vdb/journal.h"
#include "vdb/parser.h"
#include "vdb/table.h"
#include "vdb/vdb_services.h"

namespace {

// The system-database handle: the address of a database record that is never
// opened.
VdbDatabase g_system_database{};

struct StatementList {
    int count;
    VdbStatement* first;
    VdbStatement* last;
};
StatementList g_statements{};

// The longest text a result value can have: its length travels in the 16-bit
// length field of a descriptor, and the caller's buffer holds length + 1
// bytes. A longer text is refused, never cut.
constexpr int kMaxResultText = 32766;

bool is_system(const VdbDatabase* db) { return db == &g_system_database; }

// 1 when the handle is a database the engine has open.
bool is_open(const VdbDatabase* db) {
    for (const VdbDatabase* d = vdb_engine.databases; d; d = d->next) {
        if (d == db) return true;
    }
    return false;
}

bool is_statement(const VdbStatement* st) {
    for (const VdbStatement* s = g_statements.first; s; s = s->next) {
        if (s == st) return true;
    }
    return false;
}

bool names_system(const char* name) {
    return name != nullptr && vdb_name_compare(name, "@SYSTEM") == 0;
}

bool is_database_statement(int kind) {
    return kind == VDB_STMT_CREATE_DATABASE || kind == VDB_STMT_DROP_DATABASE;
}

// The database check of compiling and executing: code 4 when the statement
// needs a database and has none.
int check_database(const VdbStatement* st) {
    if (vdb_error != 0) return vdb_error;
    const VdbDatabase* db = st->database;
    if (db == nullptr) return vdb_fail(VDB_E_NO_DATABASE);
    if (is_system(db)) return is_database_statement(st->tree->kind) ? 0 : vdb_fail(VDB_E_NO_DATABASE);
    if (!is_open(db)) return vdb_fail(VDB_E_NO_DATABASE);
    return 0;
}

// Works on a statement record: it becomes current and its pool receives
// what is allocated, until the object goes.
class Working {
public:
    explicit Working(VdbStatement* st) {
        vdb_current_statement = st;
        vdb_pool_push(&st->pool);
    }
    ~Working() {
        vdb_pool_pop();
        vdb_current_statement = nullptr;
    }
    Working(const Working&) = delete;
    Working& operator=(const Working&) = delete;
};

// Gives back the bind values of the last execution.
void release_binds(VdbStatement* st) {
    int kept = vdb_error;
    for (VdbBindParam* p = st->binds.first; p; p = p->next) {
        if ((p->value.type == VDB_TYPE_CHAR || p->value.type == VDB_TYPE_DATETIME) && p->value.u.data != nullptr) {
            vdb_mem_free(p->value.u.data);
        }
        p->value = VdbValue{};
    }
    vdb_error = kept;
}

// Closes everything an execution left open on the statement.
void close_execution(VdbStatement* st) {
    vdb_close_scans(st);
    vdb_close_result(st);
}

int create_or_drop_table(VdbStatement* st) {
    VdbDatabase* db = st->database;
    // The transaction before it commits first; one that cannot commit
    // (doomed by a failed write, or busy) keeps the table as it is.
    if (vdb_commit(db) != 0) return vdb_error;
    if (vdb_stmt_begin(db) != 0) return vdb_error;
    int rc = 0;
    if (st->tree->kind == VDB_STMT_CREATE_TABLE) {
        VdbCreateTable& c = st->tree->u.create_table;
        rc = vdb_create_table(db, c.name, c.columns, c.ncols, &c.constraints);
    } else {
        rc = vdb_table_drop(db, st->tree->u.drop_table.name);
    }
    if (rc != 0) {
        int code = vdb_error != 0 ? vdb_error : VDB_E_INTERNAL;
        vdb_stmt_rollback(db);
        return vdb_fail(code);
    }
    vdb_stmt_commit(db);
    return vdb_error;
}

// The lock a statement needs on its database while it executes: a query
// reads (its rows are copied out before the call returns, so that its
// fetches need no lock), a row change writes. CREATE and DROP TABLE commit
// first and lock in their bracket.
int lock_level_for(int kind) {
    switch (kind) {
    case VDB_STMT_SELECT: return FLO_READ;
    case VDB_STMT_INSERT:
    case VDB_STMT_UPDATE:
    case VDB_STMT_DELETE: return FLO_WRITE;
    default: return FLO_NONE;
    }
}

// Holds a database's lock for one call of the interface and lets it go at
// the end (the writer lock stays while a write transaction is open);
// vdb_error is kept.
class Locked {
public:
    Locked(VdbDatabase* db, int level) : db_(db), level_(level) {
        if (level != FLO_NONE && db_ != nullptr && !is_system(db_)) rc_ = vdb_db_lock(db_, level);
        if (rc_ != 0) db_ = nullptr;
    }
    ~Locked() {
        if (db_ == nullptr || is_system(db_) || level_ == FLO_NONE) return;
        int kept = vdb_error;
        vdb_db_unlock(db_, level_);
        vdb_error = kept;
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    int rc() const { return rc_; }

private:
    VdbDatabase* db_;
    int level_;
    int rc_ = 0;
};

int run(VdbStatement* st) {
    switch (st->tree->kind) {
    case VDB_STMT_CREATE_DATABASE:
        vdb_db_create(st->tree->u.create_database.name, nullptr);
        return vdb_error;
    case VDB_STMT_DROP_DATABASE:
        // A database that cannot be removed (it does not exist, or the
        // directory refuses it) is a failure, not a success without a code.
        if (vdb_db_drop(st->tree->u.drop_database.name, nullptr) != 0 && vdb_error == 0) {
            return vdb_fail(VDB_E_OPEN_FILE);
        }
        return vdb_error;
    case VDB_STMT_CREATE_TABLE:
    case VDB_STMT_DROP_TABLE: return create_or_drop_table(st);
    case VDB_STMT_SELECT: return vdb_exec_select(st);
    case VDB_STMT_INSERT: return vdb_exec_insert(st);
    case VDB_STMT_UPDATE: return vdb_exec_update(st);
    case VDB_STMT_DELETE: return vdb_exec_delete(st);
    default: return vdb_fail(VDB_E_INTERNAL);
    }
}

}  // namespace

VdbDatabase* vdb_system_database() { return &g_system_database; }

int vdb_statement_count() { return g_statements.count; }

extern "C" {

int vdb_connect(VdbDatabase** database, const char* name) {
    vdb_error = 0;
    vdb_warning = 0;
    if (database == nullptr) return vdb_fail(VDB_E_BAD_HANDLE);
    if (names_system(name)) {
        *database = &g_system_database;
        return 0;
    }
    VdbDatabase* db = vdb_db_open(name != nullptr ? name : "", nullptr);
    if (db == nullptr) return vdb_error != 0 ? vdb_error : vdb_fail(VDB_E_OPEN_FILE);
    if (vdb_tx_begin(db) != 0) {
        int code = vdb_error != 0 ? vdb_error : VDB_E_NO_JOURNAL;
        vdb_db_close(db);
        return vdb_fail(code);
    }
    *database = db;
    return vdb_error;
}

int vdb_disconnect(VdbDatabase* database) {
    vdb_error = 0;
    vdb_warning = 0;
    if (database == nullptr || is_system(database)) return 0;
    if (!is_open(database)) return vdb_fail(VDB_E_BAD_HANDLE);
    // The statements of the database lose it; when it is the last one open,
    // the temporary database goes with it and every statement's temporary
    // tables are closed first.
    bool last = vdb_engine.databases == database && database->next == nullptr;
    for (VdbStatement* st = g_statements.first; st; st = st->next) {
        if (st->database != database && !last) continue;
        Working working(st);
        close_execution(st);
        if (st->database == database) st->database = nullptr;
    }
    // A transaction that cannot commit (readers of other connections did
    // not end in time) is rolled back: it ends with the connection.
    if (vdb_tx_commit(database) != 0) {
        int failed = vdb_error;
        vdb_tx_rollback(database);
        vdb_error = failed;
    }
    int code = vdb_error;
    vdb_db_close(database);
    if (vdb_error == 0) vdb_error = code;
    return vdb_error;
}

int vdb_statement_new(VdbDatabase* database, VdbStatement** statement, const char* name) {
    vdb_error = 0;
    vdb_warning = 0;
    if (statement == nullptr) return vdb_fail(VDB_E_BAD_HANDLE);
    char wanted[VDB_NAME_SIZE];
    vdb_str_copy(wanted, name, VDB_NAME_SIZE);
    if (wanted[0] != '\0') {
        for (const VdbStatement* s = g_statements.first; s; s = s->next) {
            if (s->name[0] != '\0' && vdb_name_compare(s->name, wanted) == 0) {
                *statement = nullptr;
                return vdb_fail(VDB_E_DUP_STATEMENT);
            }
        }
    }
    auto* st = static_cast<VdbStatement*>(sm_fmalloc(sizeof(VdbStatement)));
    if (st == nullptr) {
        *statement = nullptr;
        return vdb_fail(VDB_E_NOMEM);
    }
    std::memset(st, 0, sizeof *st);
    std::memcpy(st->name, wanted, sizeof wanted);
    st->database = database;
    st->previous = g_statements.last;
    if (g_statements.last != nullptr) g_statements.last->next = st;
    else g_statements.first = st;
    g_statements.last = st;
    ++g_statements.count;
    *statement = st;
    return 0;
}

int vdb_prepare(VdbStatement* statement, const char* text) {
    vdb_error = 0;
    if (statement == nullptr || !is_statement(statement)) return vdb_fail(VDB_E_BAD_HANDLE);
    VdbStatement* st = statement;
    {
        Working working(st);
        release_binds(st);
        close_execution(st);
    }
    if (vdb_parse_statement(st, text) != 0) return vdb_error;
    Working working(st);
    if (check_database(st) == 0) {
        // Binding reads the catalog.
        Locked locked(is_open(st->database) ? st->database : nullptr, FLO_READ);
        int kind = st->tree->kind;
        if (kind == VDB_STMT_DELETE || kind == VDB_STMT_INSERT || kind == VDB_STMT_SELECT ||
            kind == VDB_STMT_UPDATE) {
            if (locked.rc() == 0 && vdb_bind(st) == 0 && (kind == VDB_STMT_INSERT || kind == VDB_STMT_UPDATE)) {
                vdb_match_columns(st);
            }
        }
    }
    if (vdb_error != 0) {
        int code = vdb_error;
        vdb_statement_clear(st);
        vdb_error = code;
    }
    return vdb_error;
}

int vdb_execute(VdbStatement* statement, VdbHostArray* binds) {
    vdb_error = 0;
    vdb_rows_affected = 0;
    if (statement == nullptr || !is_statement(statement)) return vdb_fail(VDB_E_BAD_HANDLE);
    VdbStatement* st = statement;
    Working working(st);
    release_binds(st);
    if (st->tree == nullptr) return vdb_fail(VDB_E_SYNTAX);

    int supplied = binds != nullptr && binds->entries != nullptr ? binds->count : 0;
    if (binds != nullptr && binds->entries != nullptr && (supplied < 0 || supplied > binds->capacity)) {
        return vdb_fail(VDB_E_BIND_COUNT);
    }
    if (supplied != st->binds.count) return vdb_fail(VDB_E_BIND_COUNT);
    int i = 0;
    for (VdbBindParam* p = st->binds.first; p; p = p->next, ++i) {
        vdb_value_from_host(&binds->entries[i], &p->value);
        if (vdb_error != 0) {
            release_binds(st);
            return vdb_error;
        }
    }
    if (vdb_type_select_lists(st) != 0) {
        int code = vdb_error;
        release_binds(st);
        return vdb_fail(code);
    }
    close_execution(st);
    if (check_database(st) != 0) return vdb_error;
    // A transaction that a failed write rolled back runs nothing more until
    // it is committed or rolled back.
    if (is_open(st->database) && st->database->doomed != 0) return vdb_fail(st->database->doomed);
    VdbDatabase* db = is_open(st->database) ? st->database : nullptr;
    const int level = lock_level_for(st->tree->kind);
    const bool first_change = db != nullptr && level == FLO_WRITE && !db->tx_open;
    Locked locked(db, level);
    if (locked.rc() != 0) return vdb_error;
    // A query's rows are all in its temporary tables (or made) when run
    // returns: the shared lock goes with this call, and the fetches, however
    // long the application keeps the cursor open, keep no other process waiting.
    const int rc = run(st);
    // A row change that failed as the first of its transaction was undone:
    // the transaction holds no change, and it ends with the statement, so
    // that the writer lock the statement took does not keep every other
    // writer waiting until the application rolls back. (A transaction that
    // a failed write doomed has ended already; it keeps its code.)
    if (rc != 0 && rc != VDB_E_END_OF_DATA && first_change && db->tx_open && db->doomed == 0) {
        vdb_tx_rollback(db);
        vdb_error = rc;
    }
    return rc;
}

int vdb_describe(VdbStatement* statement, VdbHostArray* columns) {
    vdb_error = 0;
    if (statement == nullptr || !is_statement(statement)) return vdb_fail(VDB_E_BAD_HANDLE);
    if (columns == nullptr) return 0;
    const VdbStatementNode* tree = statement->tree;
    if (tree == nullptr || tree->kind != VDB_STMT_SELECT) {
        columns->count = 0;
        return 0;
    }
    const VdbSelect& sel = tree->u.select;
    columns->count = static_cast<int16_t>(sel.nresult);
    for (int i = 0; i < sel.nresult && i < columns->capacity && columns->entries != nullptr; ++i) {
        const VdbColumn& r = sel.result_columns[i];
        VdbHostValue& h = columns->entries[i];
        int type = r.type;
        int length = r.length;
        if ((type == 0 || type == VDB_TYPE_NULL || type == VDB_TYPE_NOVALUE || type == -1) && i < sel.nfirst) {
            type = sel.first_columns[i].type;
            if (length == 0 && sel.first_columns[i].length > 0) length = sel.first_columns[i].length;
        }
        vdb_str_copy(h.name, r.name, VDB_NAME_SIZE);
        h.type = static_cast<int16_t>(type);
        h.length = static_cast<int16_t>(length > kMaxResultText ? kMaxResultText : length);
    }
    return 0;
}

int vdb_fetch(VdbStatement* statement, VdbHostArray* columns) {
    vdb_error = 0;
    if (statement == nullptr || !is_statement(statement)) return vdb_fail(VDB_E_BAD_HANDLE);
    VdbStatement* st = statement;
    Working working(st);
    if (vdb_exec_fetch(st) != 0) return vdb_error;
    if (columns == nullptr || columns->entries == nullptr) return vdb_error;
    const VdbSelect& sel = st->tree->u.select;
    const int n = std::min({static_cast<int>(columns->count), static_cast<int>(columns->capacity), sel.nfirst});
    for (int i = 0; i < n; ++i) {
        // A text longer than a result may hold fails the fetch before any
        // value is stored.
        const VdbColumn& c = sel.first_columns[i];
        if (c.type == VDB_TYPE_CHAR && c.indicator != -1 && c.value != nullptr &&
            strnlen(static_cast<const char*>(c.value), kMaxResultText + 1) > static_cast<size_t>(kMaxResultText)) {
            return vdb_fail(VDB_E_RANGE);
        }
    }
    for (int i = 0; i < n; ++i) {
        const VdbColumn& c = sel.first_columns[i];
        VdbHostValue& h = columns->entries[i];
        if (c.indicator != -1 && c.value != nullptr && c.type == h.type && h.data != nullptr && h.length > 0 &&
            (c.type == VDB_TYPE_CHAR || c.type == VDB_TYPE_INTEGER || c.type == VDB_TYPE_DOUBLE)) {
            // A text or number into a buffer of its own type is copied as
            // vdb_host_from_value would store it, without the value between:
            // the text up to the buffer's length and zeros after it.
            auto* out = static_cast<char*>(h.data);
            const auto room = static_cast<size_t>(h.length);
            size_t used = 0;
            if (c.type == VDB_TYPE_CHAR) {
                used = strnlen(static_cast<const char*>(c.value), room);
                std::memcpy(out, c.value, used);
                out[used] = '\0';
            } else {
                used = std::min(room, c.type == VDB_TYPE_DOUBLE ? sizeof(double) : sizeof(int32_t));
                std::memcpy(out, c.value, used);
            }
            if (used < room) std::memset(out + used, 0, room - used);
            if (h.indicator != nullptr) *h.indicator = 0;
            continue;
        }
        VdbValue v;
        vdb_value_from_column(&c, &v);
        if (vdb_host_from_value(&h, &v) != 0) return vdb_error;
    }
    return vdb_error;
}

int vdb_statement_free(VdbStatement* statement) {
    vdb_error = 0;
    if (statement == nullptr || !is_statement(statement)) return vdb_fail(VDB_E_BAD_HANDLE);
    VdbStatement* st = statement;
    {
        Working working(st);
        release_binds(st);
        close_execution(st);
    }
    vdb_pool_free_all(&st->pool);
    if (st->previous != nullptr) st->previous->next = st->next;
    else g_statements.first = st->next;
    if (st->next != nullptr) st->next->previous = st->previous;
    else g_statements.last = st->previous;
    --g_statements.count;
    sm_ffree(st);
    vdb_current_statement = nullptr;
    return vdb_error;
}

int vdb_commit(VdbDatabase* database) {
    vdb_error = 0;
    if (is_system(database)) return 0;
    if (database == nullptr || !is_open(database)) return vdb_fail(VDB_E_BAD_HANDLE);
    if (vdb_tx_commit(database) == 0) vdb_tx_begin(database);
    return vdb_error;
}

int vdb_rollback(VdbDatabase* database) {
    vdb_error = 0;
    if (is_system(database)) return 0;
    if (database == nullptr || !is_open(database)) return vdb_fail(VDB_E_BAD_HANDLE);
    if (vdb_tx_rollback(database) == 0) vdb_tx_begin(database);
    return vdb_error;
}

int vdb_error_text(int code, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    const char* text = sm_msg_get(DM_MSG_OF + 256 + code);
    // The journal's name goes where the text has "%s" (put in as it stands:
    // it is no format).
    const bool names_journal = code == VDB_E_JOURNAL_DAMAGED || code == VDB_E_JOURNAL_NOT_TRUSTED;
    const char* slot = names_journal && text != nullptr ? std::strstr(text, "%s") : nullptr;
    if (slot != nullptr) {
        std::string named(text, static_cast<size_t>(slot - text));
        named += vdb_error_file;
        named += slot + 2;
        vdb_str_copy(buffer, named.c_str(), size);
    } else {
        vdb_str_copy(buffer, text, size);
    }
    if (code == VDB_E_INTERNAL && vdb_error_subcode != 0) {
        int used = static_cast<int>(std::strlen(buffer));
        if (used < size - 6) std::snprintf(buffer + used, static_cast<size_t>(size - used), " %d", vdb_error_subcode);
    }
    return 0;
}

VdbHostArray* vdb_host_array_new(int size) {
    if (size < 0 || size > INT16_MAX) return nullptr;
    auto* array = static_cast<VdbHostArray*>(sm_fmalloc(sizeof(VdbHostArray)));
    if (array == nullptr) return nullptr;
    array->capacity = static_cast<int16_t>(size);
    array->count = static_cast<int16_t>(size);
    array->entries = nullptr;
    if (size > 0) {
        size_t bytes = sizeof(VdbHostValue) * static_cast<size_t>(size);
        array->entries = static_cast<VdbHostValue*>(sm_fmalloc(bytes));
        if (array->entries == nullptr) {
            sm_ffree(array);
            return nullptr;
        }
        std::memset(array->entries, 0, bytes);
    }
    return array;
}

void vdb_host_array_free(VdbHostArray* array) {
    if (array == nullptr) return;
    sm_ffree(array->entries);
    sm_ffree(array);
}

}  // extern "C"
