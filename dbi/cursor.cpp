// Cursor records, numbers, the default cursor, finding and closing; see
// cursor.h.
#include "dbi/cursor.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "dbi/bind.h"
#include "dbi/connection.h"
#include "dbi/cursoropts.h"
#include "dbi/fetch.h"
#include "dbi/interp.h"
#include "dbi/support.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/osfile.h"
#include "screens/bits.h"
#include "sm_alloc.h"

namespace {

constexpr int kUnlimitedCursors = 32767;
// Highest number the id map records. Number 256 itself is included, so it uses bit 0 of byte 32 of
// cursor_ids.
constexpr int kNumberRange = 256;

// One bit per number: number 19 is bit 3 of byte 2. There is no range check here, so callers must
// stay within 0 to 256, as number_take does.
bool id_taken(const EngineRecord* engine, int number) {
    return (engine->cursor_ids[number / 8] & (1u << (number % 8))) != 0;
}

void id_set(EngineRecord* engine, int number, bool on) {
    if (number < 0 || number >= kNumberRange * 8) return;
    uint8_t mask = static_cast<uint8_t>(1u << (number % 8));
    if (on) {
        engine->cursor_ids[number / 8] |= mask;
    } else {
        engine->cursor_ids[number / 8] &= static_cast<uint8_t>(~mask);
    }
}

// Takes the first free number from `first` up to the smaller of max_cursors
// and 256; when every one is taken, 0 if it is free, else the number past the
// range, which is not recorded.
int number_take(EngineRecord* engine, int first) {
    // With max_cursors 3 and first 1, the numbers 1, 2 and 3 are tried, then 0, and 4 is returned
    // when all four are taken. Past 256 recorded numbers, several cursors can share 257, as it is
    // never marked.
    int last = engine->max_cursors < kNumberRange ? engine->max_cursors : kNumberRange;
    for (int n = first; n <= last; ++n) {
        if (!id_taken(engine, n)) {
            id_set(engine, n, true);
            return n;
        }
    }
    if (!id_taken(engine, 0)) {
        id_set(engine, 0, true);
        return 0;
    }
    return last + 1;
}

// One record more than max_cursors is allowed, which makes room for number 0: a maximum of 10
// gives 11 cursors, numbered 0 to 10. The value 32767 is used as the limit itself, without the
// extra one.
bool limit_reached(const EngineRecord* engine) {
    int limit = engine->max_cursors == kUnlimitedCursors ? kUnlimitedCursors : engine->max_cursors + 1;
    return engine->cursor_count >= limit;
}

// Makes a cursor record for the statement connection; it becomes current.
CursorRecord* cursor_make(EngineRecord* engine, const char* name, int number, int* result) {
    // The caller must have checked that engine->conn is set. The record is not linked here: the
    // caller puts it in the connection's list or makes it the default cursor.
    auto* cursor = static_cast<CursorRecord*>(sm_fmalloc(sizeof(CursorRecord)));
    if (cursor == nullptr) {
        *result = SM_MALLOC;
        return nullptr;
    }
    std::memset(cursor, 0, sizeof(CursorRecord));
    if (engine->cursor_block_size > 0) {
        cursor->engine_block = sm_fmalloc(static_cast<size_t>(engine->cursor_block_size));
        if (cursor->engine_block == nullptr) {
            sm_ffree(cursor);
            *result = SM_MALLOC;
            return nullptr;
        }
        std::memset(cursor->engine_block, 0, static_cast<size_t>(engine->cursor_block_size));
    }
    // A name longer than the field is cut to fit, and a null name is stored as empty.
    std::snprintf(cursor->name, sizeof cursor->name, "%s", name != nullptr ? name : "");
    cursor->conn = engine->conn;
    cursor->number = number;
    cursor->row_target.kind = 255;
    // These defaults differ from zero, so they must be set after the memset.
    cursor->start_row = 1;
    cursor->occur_first = 1;
    cursor->occur_max = INT_MAX;
    // Reached only when every allocation has succeeded, so a failure leaves the count and the
    // current cursor as they were. cursor_unlink takes this step back.
    ++engine->cursor_count;
    engine->cursor = cursor;
    *result = 0;
    return cursor;
}

// Undoes the bookkeeping of a cursor: its link, its place in the count, its number and its role as
// current cursor. The record itself stays allocated, and its conn field stays set because
// cursor_release still reads it.
void cursor_unlink(CursorRecord* cursor) {
    ConnectionRecord* conn = cursor->conn;
    if (conn == nullptr) return;
    if (conn->default_cursor == cursor) {
        conn->default_cursor = nullptr;
    } else {
        // Walking the addresses of the links lets the first cursor of the list be removed in the
        // same way as any other.
        for (CursorRecord** p = &conn->cursors; *p != nullptr; p = &(*p)->next) {
            if (*p == cursor) {
                *p = cursor->next;
                break;
            }
        }
    }
    EngineRecord* engine = conn->engine;
    --engine->cursor_count;
    // The overflow number 257 was never recorded, so there is no bit to clear for it.
    if (cursor->number <= kNumberRange) id_set(engine, cursor->number, false);
    if (engine->cursor == cursor) engine->cursor = nullptr;
}

// Frees what the record owns and then the record. Call it after cursor_unlink, while the
// connection and engine records still exist, since the engine's block size is read through them.
void cursor_release(CursorRecord* cursor) {
    if (cursor->out_file != nullptr) std::fclose(cursor->out_file);
    if (cursor->spool != nullptr) {
        // The spool file is closed before it is removed, because some systems refuse to delete an
        // open file. Its name is needed for that and is freed afterwards.
        sys_fclose(cursor->spool);
        if (cursor->spool_name != nullptr) std::remove(cursor->spool_name);
    }
    sm_ffree(cursor->spool_name);
    sm_ffree(cursor->spool_buffer);
    sm_ffree(cursor->spool_indicators);
    sm_ffree(cursor->separator);
    dbi_columns_free(cursor->columns);
    dbi_bind_list_free(cursor->binds);
    dbi_cursor_options_free(cursor);
    sm_ffree(cursor->statement);
    // The same condition under which cursor_make allocated the block.
    if (cursor->conn != nullptr && cursor->conn->engine->cursor_block_size > 0) sm_ffree(cursor->engine_block);
    sm_ffree(cursor);
}

}  // namespace

int dbi_cursor_new(const char* name) {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    if (engine->conn == nullptr) return DM_NOCONNECTION;
    if (limit_reached(engine)) return DM_MANY_CURSORS;
    int result = 0;
    CursorRecord* cursor = cursor_make(engine, name, number_take(engine, 1), &result);
    if (cursor == nullptr) return result;
    // The newest cursor goes to the head of the list, so dbi_cursor_find meets it first within its
    // connection.
    cursor->next = engine->conn->cursors;
    engine->conn->cursors = cursor;
    return 0;
}

int dbi_cursor_default_new() {
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr) return DM_NODATABASE;
    ConnectionRecord* conn = engine->conn;
    if (conn == nullptr) return DM_NOCONNECTION;
    // Calling this again is harmless: an existing default cursor just becomes current, and no
    // number is used up.
    if (conn->default_cursor != nullptr) {
        engine->cursor = conn->default_cursor;
        return 0;
    }
    if (limit_reached(engine)) return DM_MANY_CURSORS;
    int number = number_take(engine, 0);
    char name[DBI_NAME_MAX + 1] = "";
    // Number 0 leaves the name empty. Any other number is appended to the default name, so 2 gives
    // that name followed by "2".
    if (number != 0) std::snprintf(name, sizeof name, "%s%d", DBI_DEFAULT_CURSOR_NAME, number);
    int result = 0;
    CursorRecord* cursor = cursor_make(engine, name, number, &result);
    if (cursor == nullptr) return result;
    conn->default_cursor = cursor;
    return 0;
}

CursorRecord* dbi_cursor_find(const char* name) {
    // A real name is looked up over every engine, and the first match in list order wins. Only the
    // named lists are scanned, so a default cursor is not found by its generated name. Null, empty
    // or the default name means the default cursor of the current engine's statement connection.
    if (name != nullptr && name[0] != '\0' && !dbi_name_equal(name, DBI_DEFAULT_CURSOR_NAME)) {
        for (EngineRecord* engine = dbi_engine_list(); engine != nullptr; engine = engine->next)
            for (ConnectionRecord* conn = engine->conn_list; conn != nullptr; conn = conn->next) {
                if ((conn->flags & CONN_POOLED) != 0) continue;
                for (CursorRecord* cursor = conn->cursors; cursor != nullptr; cursor = cursor->next)
                    if (dbi_name_equal(cursor->name, name)) return cursor;
            }
        return nullptr;
    }
    EngineRecord* engine = dbi_engine_current();
    if (engine == nullptr || engine->conn == nullptr) return nullptr;
    return engine->conn->default_cursor;
}

CursorRecord* dbi_cursor_make_current(const char* name) {
    bool real_name = name != nullptr && name[0] != '\0' && !dbi_name_equal(name, DBI_DEFAULT_CURSOR_NAME);
    // A real name is refused when any prefix was given. The default name, when written out, is
    // refused only with a cursor prefix, while a null or empty name passes both tests.
    if (real_name && (dbi_prefix_flags() & DBI_PREFIX_GIVEN) != 0) return nullptr;
    if (!real_name && name != nullptr && name[0] != '\0' && (dbi_prefix_flags() & DBI_PREFIX_CURSOR) != 0)
        return nullptr;
    CursorRecord* cursor = dbi_cursor_find(name);
    // All checks come before the first change, so a null result leaves the current engine,
    // connection and cursor untouched.
    if (cursor == nullptr || cursor->conn == nullptr || (cursor->conn->flags & CONN_OPEN) == 0) return nullptr;
    EngineRecord* engine = cursor->conn->engine;
    dbi_engine_set_current(engine);
    engine->conn = cursor->conn;
    engine->cursor = cursor;
    return cursor;
}

void dbi_cursor_free(CursorRecord* cursor) {
    if (cursor == nullptr) return;
    // The engine is asked to close only a prepared cursor. The support call works on the current
    // engine, connection and cursor, so these are switched to this one for the call and then put
    // back.
    if ((cursor->flags & CUR_PREPARED) != 0 && cursor->conn != nullptr) {
        EngineRecord* engine = cursor->conn->engine;
        EngineRecord* previous = dbi_engine_current();
        ConnectionRecord* saved_conn = engine->conn;
        CursorRecord* saved_cursor = engine->cursor;
        dbi_engine_set_current(engine);
        engine->conn = cursor->conn;
        engine->cursor = cursor;
        dbi_support_call(DMOP_CURSOR_CLOSE);
        engine->conn = saved_conn;
        engine->cursor = saved_cursor;
        dbi_engine_set_current(previous);
    }
    // This must follow the restore above: saved_cursor may be this very cursor, and the unlinking
    // then clears engine->cursor instead of leaving it pointing at freed memory.
    dbi_cursor_discard(cursor);
}

void dbi_cursor_discard(CursorRecord* cursor) {
    if (cursor == nullptr) return;
    cursor_unlink(cursor);
    cursor_release(cursor);
}

void dbi_conn_cursors_close(ConnectionRecord* conn) {
    if (conn == nullptr) return;
    // Each call unlinks the cursor it frees, which clears default_cursor here and moves the list
    // head on in the loop below, so the loop ends.
    if (conn->default_cursor != nullptr) dbi_cursor_free(conn->default_cursor);
    while (conn->cursors != nullptr) dbi_cursor_free(conn->cursors);
    // Cleared even when the current cursor belonged to another connection of the engine.
    conn->engine->cursor = nullptr;
}

void dbi_cursor_rewind(CursorRecord* cursor) {
    if (cursor == nullptr) return;
    dbi_spool_reset(cursor);
    cursor->spool_pos = 0;
    cursor->spool_end = 0;
    cursor->spool_row = 0;
    cursor->spool_rows = 0;
    cursor->page_rows = 0;
    cursor->flags &= ~(CUR_END_REACHED | CUR_SPOOL_READING | CUR_SPOOL_WRITING | CUR_ROW_WAITING);
}

// Empties the cursor for reuse: binds, columns, statement, flags and row counts go, while the
// record keeps its name, number, connection and place in the list. Pointers are set to null after
// freeing so that a later release does not free them twice.
int dbi_cursor_release(CursorRecord* cursor) {
    if (cursor == nullptr) return 0;
    dbi_bind_list_free(cursor->binds);
    cursor->binds = nullptr;
    cursor->bind_count = 0;
    dbi_columns_free(cursor->columns);
    cursor->columns = nullptr;
    sm_ffree(cursor->statement);
    cursor->statement = nullptr;
    cursor->flags = 0;
    cursor->first_occ = 0;
    cursor->rows_left = 0;
    cursor->rows_per_fetch = 0;
    cursor->rows_fetched = 0;
    dbi_cursor_rewind(cursor);
    return 0;
}

int dbi_cursor_reset(CursorRecord* cursor) {
    if (cursor == nullptr) return 0;
    // Unlike dbi_cursor_free, this does not select the cursor first, so it must already be the
    // current one. The flag is read before the release clears it, and the engine's result is
    // returned although the cursor is emptied either way.
    int result = (cursor->flags & CUR_PREPARED) != 0 ? dbi_support_call(DMOP_CURSOR_RESET) : 0;
    dbi_cursor_release(cursor);
    return result;
}

int dbi_cursor_close(const char* name) {
    CursorRecord* cursor = nullptr;
    // With a prefix, the current cursor of the current engine is closed, and naming a cursor as
    // well is an error.
    if ((dbi_prefix_flags() & DBI_PREFIX_GIVEN) != 0) {
        if (name != nullptr && name[0] != '\0') return DM_BAD_ARGS;
        EngineRecord* engine = dbi_engine_current();
        cursor = engine != nullptr ? engine->cursor : nullptr;
    } else {
        cursor = dbi_cursor_find(name);
    }
    if (cursor == nullptr) return DM_NO_CURSOR;
    dbi_cursor_free(cursor);
    return 0;
}

extern "C" int dm_is_cursor(const char* name) { return dbi_cursor_find(name) != nullptr ? 1 : 0; }

namespace {

// A name copied into one of the runtime's rotating temporary buffers.
char* name_copy(const char* name) {
    // The caller gets a copy that does not depend on the record's lifetime, but later calls reuse
    // the buffers, so it should not be kept for long. Longer names are cut.
    char* buffer = fld_tmp_buffer();
    std::snprintf(buffer, FLD_TMP_BUFFER_SIZE, "%s", name != nullptr ? name : "");
    return buffer;
}

}  // namespace

extern "C" char* dm_cursor_connection(const char* name) {
    ConnectionRecord* conn = nullptr;
    // No name means the engine's default connection, whereas the default cursor's name goes
    // through dbi_cursor_find to the statement connection. An unknown cursor gives an empty text.
    if (name == nullptr || name[0] == '\0') {
        EngineRecord* engine = dbi_engine_current();
        conn = engine != nullptr ? engine->default_conn : nullptr;
    } else if (CursorRecord* cursor = dbi_cursor_find(name); cursor != nullptr) {
        conn = cursor->conn;
    }
    return name_copy(conn != nullptr ? conn->name : "");
}

extern "C" char* dm_cursor_engine(const char* name) {
    EngineRecord* engine = nullptr;
    if (name == nullptr || name[0] == '\0') {
        engine = dbi_engine_current();
    } else if (CursorRecord* cursor = dbi_cursor_find(name); cursor != nullptr && cursor->conn != nullptr) {
        engine = cursor->conn->engine;
    }
    return name_copy(engine != nullptr ? engine->name : "");
}

// Returns 1 when the cursor belongs to the current engine's default connection, and 0 for an
// unknown cursor.
extern "C" int dm_cursor_consistent(const char* name) {
    CursorRecord* cursor = dbi_cursor_find(name);
    EngineRecord* engine = dbi_engine_current();
    return cursor != nullptr && engine != nullptr && cursor->conn == engine->default_conn ? 1 : 0;
}

// Copies the engine's handle for a cursor into the buffer. Returns 0, -1 for a null buffer, -2 for
// an unknown cursor, -3 for a null handle and -4 when the handle's size differs from the one
// given.
extern "C" int dm_get_db_cursor_handle(const char* name, void* buffer, int size) {
    if (buffer == nullptr) return -1;
    CursorRecord* cursor = dbi_cursor_find(name);
    if (cursor == nullptr || cursor->conn == nullptr) return -2;
    EngineRecord* engine = cursor->conn->engine;
    EngineRecord* previous = dbi_engine_current();
    ConnectionRecord* previous_conn = previous != nullptr ? previous->conn : nullptr;
    ConnectionRecord* saved_conn = engine->conn;
    CursorRecord* saved_cursor = engine->cursor;
    dbi_engine_set_current(engine);
    engine->conn = cursor->conn;
    engine->cursor = cursor;
    // Cleared before the call so that values from an earlier request are not taken for a handle;
    // the answer is read back from arg and index.
    engine->arg = nullptr;
    engine->index = 0;
    engine->return_flags = nullptr;
    dbi_support_call(DMOP_CURSOR_HANDLE);
    const void* handle = engine->arg;
    int handle_size = engine->index;
    engine->arg = nullptr;
    engine->conn = saved_conn;
    engine->cursor = saved_cursor;
    dbi_engine_set_current(previous);
    if (previous != nullptr) previous->conn = previous_conn;
    // The size is compared first, so an engine that sets neither field gives -4 for any nonzero
    // size and -3 for size 0.
    if (handle_size != size) return -4;
    if (handle == nullptr) return -3;
    if (size > 0) std::memcpy(buffer, handle, static_cast<size_t>(size));
    return 0;
}
