// Describing, binding, fetching, pages, the spool file and CONTINUE; see
// fetch.h.
#include "dbi/fetch.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "dbi/connection.h"
#include "dbi/cursoropts.h"
#include "dbi/exchange.h"
#include "dbi/interp.h"
#include "dbi/smcodes.h"
#include "dbi/sqlstmt.h"
#include "dbi/support.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/osfile.h"
#include "screens/fieldquery.h"
#include "sm_alloc.h"
#include "sm_file.h"

namespace {

// Handles the result side of a cursor: result columns become a list of nodes with row buffers
// bound to the engine, and rows travel from those buffers into the targets one page at a time.
// dbi_cursor_describe or dbi_cursor_rebind has to run first, because both end in page_prepare,
// which sets up the counters that dbi_cursor_page uses up. A page takes rows from the spool file,
// an engine scroll, a row already waiting or a new fetch, as the cursor's flags and positions
// decide. The CONTINUE statements move the position and then run the same page loop. Arguments and
// answers of engine calls share one EngineRecord, so its fields are set just before a call.
constexpr int kFetchLimit = 1000;
int g_max_rows_per_fetch = 0;
int g_max_fetches = 0;

// The pointers are nulled because the nodes outlive their buffers in dbi_cursor_rebind, and later
// code reads a null buffer or indicator pointer as "this column has none".
void node_buffers_free(DbiColumnNode* c) {
    sm_ffree(c->buffer);
    sm_ffree(c->indicators);
    sm_ffree(c->last_value);
    sm_ffree(c->lengths);
    c->buffer = nullptr;
    c->indicators = nullptr;
    c->last_value = nullptr;
    c->lengths = nullptr;
}

// Takes a long long so that rows times element size cannot wrap in an int: 1000 rows of 3000000
// bytes arrive as 3000000000 and are refused. A null result means a bad size or a failed
// allocation, and callers report SM_MALLOC for both.
void* zalloc(long long size) {
    if (size <= 0 || size > INT_MAX) return nullptr;
    void* p = sm_fmalloc(static_cast<size_t>(size));
    if (p != nullptr) std::memset(p, 0, static_cast<size_t>(size));
    return p;
}

// Binds every column for rows_per_fetch rows.
int columns_bind(CursorRecord* cursor) {
    EngineRecord* engine = dbi_engine_current();
    int n = cursor->rows_per_fetch;
    int i = 1;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++i) {
        c->bind_type = c->type;
        // Binary buffers and hexadecimal fields take the value's bytes.
        // BLOB transfers take what the engine moves through them.
        if (c->target.kind == DBI_TARGET_BLOB) {
            c->bind_type = DBI_TYPE_BLOB | (c->type & DBI_TYPE_NULLABLE);
        } else if (c->target.kind == DBI_TARGET_BINARY ||
                   (c->target.kind != DBI_TARGET_NONE && (fld_ref_ftype(&c->target, nullptr) & 0x1f) == DBI_FT_HEX)) {
            // Only the nullable bit is carried over. With DBI_TYPE_LONG gone, the element length
            // below comes from the plain data_len branch.
            c->bind_type = DBI_TYPE_BINARY | (c->type & DBI_TYPE_NULLABLE);
        }
        c->col_flags = dbi_supreps_listed(c->name, i) != 0 ? DBI_COL_SUPREPS : 0;
        // Columns without a target are fetched for row texts when they have a width.
        int len = c->target_len;
        if (len == 0) {
            c->buf_elem_len = 0;
        } else if (c->target.kind == DBI_TARGET_BLOB) {
            c->buf_elem_len = len;
        } else if ((c->bind_type & 0x1f) == DBI_TYPE_TEXT) {
            // The shorter of column width and target length, plus one byte: width 30 with a target
            // of 10 gives 11 bytes per row.
            c->buf_elem_len = (c->width < len ? c->width : len) + 1;
        } else if ((c->bind_type & DBI_TYPE_LONG) != 0) {
            c->buf_elem_len = (c->data_len < len ? c->data_len : len) + 1;
        } else {
            c->buf_elem_len = c->data_len;
        }
        // A negative length counts as no buffer, the same as 0.
        if (c->buf_elem_len < 0) c->buf_elem_len = 0;
        engine->index = i;
        engine->arg = c;
        // This call comes before the bind type and element length are used for allocation, so a
        // change it makes to the node still takes effect. The bind call further down needs the
        // finished buffers.
        int result = dbi_support_call(DMOP_COLUMN_TARGET);
        if (result != 0) return result;
        int kind = c->bind_type & 0x1f;
        if (kind == 11 || kind == DBI_TYPE_BINARY) {
            c->lengths = static_cast<int16_t*>(zalloc(2LL * n));
            if (c->lengths == nullptr) return SM_MALLOC;
            // Every row starts with the same length. Without a buffer length the data length is
            // used: data_len 16 with a length_adjust of 2 gives 14.
            int start = (c->buf_elem_len != 0 ? c->buf_elem_len : c->data_len) - engine->length_adjust;
            for (int r = 0; r < n; ++r) c->lengths[r] = static_cast<int16_t>(start);
        }
        if (c->buf_elem_len != 0) {
            c->buffer = static_cast<char*>(zalloc(static_cast<long long>(n) * c->buf_elem_len));
            if (c->buffer == nullptr) return SM_MALLOC;
        }
        // Indicators depend on the described type, not on the bind type, and exist even for a
        // column that has no buffer.
        if ((c->type & DBI_TYPE_NULLABLE) != 0) {
            c->indicators = static_cast<int16_t*>(zalloc(2LL * n));
            if (c->indicators == nullptr) return SM_MALLOC;
        }
        engine->index = i;
        engine->arg = c;
        result = dbi_support_call(DMOP_BIND_COLUMN);
        // Cleared before the result is tested, so a failed bind leaves no pointer to this node in
        // the shared record.
        engine->arg = nullptr;
        if (result != 0) return result;
        // elem_len is the distance between rows in the buffer that the spool functions use, and it
        // also becomes the value length in a spool record.
        c->elem_len = c->buf_elem_len;
    }
    return 0;
}

// Sets the page's counters and chooses how many rows one fetch may bring. With the multi-row
// capability and both limits at 1000, 5 free occurrences give 5 and 2500 give 1000; without the
// capability the answer is 1.
int page_prepare(CursorRecord* cursor) {
    cursor->first_occ = 0;
    cursor->rows_left = 0;
    dbi_rows_left_compute(cursor);
    // With nothing to fill, no buffers are bound and rows_per_fetch keeps its old value;
    // dbi_cursor_page returns early in the same case.
    if (cursor->rows_left <= 0) return 0;
    EngineRecord* engine = dbi_engine_current();
    int n = 1;
    if ((engine->caps & DBI_CAP_MULTI_ROW_FETCH) != 0) {
        n = cursor->rows_left;
        if (n > dbi_max_fetches()) n = dbi_max_fetches();
    }
    if (n > dbi_max_rows_per_fetch()) n = dbi_max_rows_per_fetch();
    cursor->rows_per_fetch = n;
    int result = columns_bind(cursor);
    if (result != 0) {
        // A half-bound list is dropped whole, and the null list makes the next dbi_cursor_rebind
        // describe the columns again.
        dbi_columns_free(cursor->columns);
        cursor->columns = nullptr;
    }
    return result;
}

// ---- Spool file ----

bool spool_write_row(CursorRecord* cursor, int r) {
    std::FILE* f = cursor->spool;
    // Starts at 4 because the record length counts its own field. Two columns of 11 and 4 bytes
    // give 4 + 17 + 10 = 31.
    int total = 4;
    int values = 0;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) {
        // A column without a buffer still writes its 6 header bytes, which keeps the reader in
        // step with the column list.
        int32_t n = c->buffer != nullptr ? c->elem_len : 0;
        int16_t indicator = c->indicators != nullptr ? c->indicators[r] : 0;
        if (std::fwrite(&n, 4, 1, f) != 1 || std::fwrite(&indicator, 2, 1, f) != 1) return false;
        if (n > 0 && std::fwrite(c->buffer + static_cast<size_t>(r) * c->elem_len, 1, static_cast<size_t>(n), f) !=
                         static_cast<size_t>(n))
            return false;
        total += n + 6;
        values += n;
    }
    int32_t length = total;
    if (std::fwrite(&length, 4, 1, f) != 1) return false;
    // The counters move only after the complete record is written. After a failed write spool_end
    // still marks the last good record, and the next write seeks there.
    cursor->spool_end += total;
    cursor->spool_pos = cursor->spool_end;
    ++cursor->spool_rows;
    // The row just written goes to the targets in the same page, so the current row moves along
    // with the row count.
    ++cursor->spool_row;
    // spool_move_row sizes its value storage by this maximum.
    if (values > cursor->spool_row_max) cursor->spool_row_max = values;
    return true;
}

// Reads the row at the file's position into one-row buffers and points the
// columns at them; their own buffers are kept in saved.
bool spool_read_row(CursorRecord* cursor, char** saved_buffers, int16_t** saved_indicators, char* storage,
                    int16_t* indicators) {
    std::FILE* f = cursor->spool;
    int k = 0;
    size_t used = 0;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++k) {
        int32_t n = 0;
        int16_t indicator = 0;
        if (std::fread(&n, 4, 1, f) != 1 || std::fread(&indicator, 2, 1, f) != 1) return false;
        // The stored length must match the column as it is bound now, so a row written under other
        // element lengths is refused. The sum check keeps the values inside the caller's storage.
        if (n < 0 || n != (c->buffer != nullptr ? c->elem_len : 0) ||
            used + static_cast<size_t>(n) > static_cast<size_t>(cursor->spool_row_max))
            return false;
        if (n > 0 && std::fread(storage + used, 1, static_cast<size_t>(n), f) != static_cast<size_t>(n)) return false;
        indicators[k] = indicator;
        // The node's own pointers are saved only once its value has been read, so a failed read
        // leaves this column and those after it unswapped.
        saved_buffers[k] = c->buffer;
        saved_indicators[k] = c->indicators;
        c->buffer = n > 0 ? storage + used : nullptr;
        c->indicators = &indicators[k];
        used += static_cast<size_t>(n);
    }
    int32_t length = 0;
    if (std::fread(&length, 4, 1, f) != 1) return false;
    // The trailing length covers the whole record, which brings spool_pos level with the file's
    // real position.
    cursor->spool_pos += length;
    ++cursor->spool_row;
    return true;
}

int column_count(const CursorRecord* cursor) {
    int n = 0;
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) ++n;
    return n;
}

// Moves one spooled row into occurrence `occ`.
int spool_move_row(CursorRecord* cursor, int occ) {
    // The nodes point into these local vectors while the row is moved, so their own pointers must
    // be put back before returning.
    int n = column_count(cursor);
    std::vector<char*> buffers(static_cast<size_t>(n));
    std::vector<int16_t*> saved_indicators(static_cast<size_t>(n));
    std::vector<int16_t> indicators(static_cast<size_t>(n));
    // The extra byte keeps the storage from being empty when the rows hold no value bytes.
    std::vector<char> storage(static_cast<size_t>(cursor->spool_row_max) + 1);
    bool ok = spool_read_row(cursor, buffers.data(), saved_indicators.data(), storage.data(), indicators.data());
    int result = 0;
    if (ok) result = dbi_rows_move(cursor, occ, 1);
    int k = 0;
    for (DbiColumnNode* c = cursor->columns; c != nullptr && k < n; c = c->next, ++k) {
        // After a failed read, a column that was not reached has a null saved buffer; this test
        // keeps its real buffer from being overwritten with that null.
        if (buffers[static_cast<size_t>(k)] != nullptr || c->buffer == nullptr || ok) {
            c->buffer = buffers[static_cast<size_t>(k)];
            c->indicators = saved_indicators[static_cast<size_t>(k)];
        }
    }
    return ok ? result : DM_FETCH;
}

// Positions the spool file n rows back from its current row (its start when
// n is not below the current row number).
void spool_step_back(CursorRecord* cursor, int n) {
    // spool_row counts the rows already passed. With spool_row 25 and n 15 the file ends up after
    // row 10, so row 11 is read next.
    if (n >= cursor->spool_row) {
        std::fseek(cursor->spool, 0, SEEK_SET);
        cursor->spool_pos = 0;
        cursor->spool_row = 0;
        return;
    }
    long pos = cursor->spool_pos;
    for (int k = 0; k < n; ++k) {
        int32_t length = 0;
        // The last 4 bytes before pos hold the length of the record that ends there: at pos 62 a
        // length of 31 leads back to 31. A length that cannot fit sends the cursor to the start of
        // the file.
        if (pos < 4 || std::fseek(cursor->spool, pos - 4, SEEK_SET) != 0 || std::fread(&length, 4, 1, cursor->spool) != 1 ||
            length < 4 || length > pos) {
            pos = 0;
            cursor->spool_row = 0;
            break;
        }
        pos -= length;
        --cursor->spool_row;
    }
    // Reading a length leaves the file at the end of that record, so the start has to be sought
    // explicitly.
    std::fseek(cursor->spool, pos, SEEK_SET);
    cursor->spool_pos = static_cast<int>(pos);
}

void spool_enter_reading(CursorRecord* cursor) {
    // CUR_NO_MORE_ROWS has to go, or dbi_cursor_page would return at once. CUR_END_REACHED stays,
    // and tells the page not to ask the engine again when the spooled rows run out.
    cursor->flags &= ~(CUR_NO_MORE_ROWS | CUR_SPOOL_WRITING);
    cursor->flags |= CUR_SPOOL_READING;
}

// Asks the engine for the position of its first row; engine->position holds
// it afterwards, never before the cursor's first row. 0 or the engine's error.
int engine_scroll_first(EngineRecord* engine, const CursorRecord* cursor) {
    engine->position = 1;
    const int result = dbi_support_call(DMOP_SCROLL_FIRST);
    if (result != 0) return result;
    // Rows before start_row were skipped by the first page, so scrolling stops there too: a first
    // row of 1 with start_row 5 gives 5.
    if (engine->position < cursor->start_row) engine->position = cursor->start_row;
    return 0;
}

// Moves the engine to engine->position, whose row then waits to be fetched.
// 0 or the engine's error.
int engine_scroll_to(EngineRecord* engine, CursorRecord* cursor) {
    const int result = dbi_support_call(DMOP_SCROLL_TO);
    if (result != 0) return result;
    // Here spool_pos is a row number and already counts the waiting row. The flag makes
    // dbi_cursor_page move that row instead of fetching another.
    cursor->spool_pos = engine->position;
    cursor->flags = (cursor->flags & ~CUR_NO_MORE_ROWS) | CUR_ROW_WAITING;
    return 0;
}

}  // namespace

int dbi_max_rows_per_fetch() {
    if (g_max_rows_per_fetch <= 0) g_max_rows_per_fetch = kFetchLimit;
    return g_max_rows_per_fetch;
}

int dbi_max_fetches() {
    if (g_max_fetches <= 0) g_max_fetches = kFetchLimit;
    return g_max_fetches;
}

extern "C" int dm_set_max_rows_per_fetch(int n) {
    // Larger values are cut to 1000. Zero or a negative number changes nothing, so such a call
    // just reads the limit.
    if (n > kFetchLimit) n = kFetchLimit;
    if (n > 0) g_max_rows_per_fetch = n;
    return dbi_max_rows_per_fetch();
}

extern "C" int dm_set_max_fetches(int n) {
    // This limit is not cut to kFetchLimit, but page_prepare applies the per-fetch limit after it,
    // so 5000 here still yields at most 1000 rows a fetch.
    if (n > 0) g_max_fetches = n;
    return dbi_max_fetches();
}

void dbi_columns_free(DbiColumnNode* columns) {
    while (columns != nullptr) {
        // The link is read before the node that holds it is freed.
        DbiColumnNode* next = columns->next;
        node_buffers_free(columns);
        sm_ffree(columns->format);
        fld_ref_free(&columns->target, 0);
        sm_ffree(columns);
        columns = next;
    }
}

int dbi_cursor_describe(CursorRecord* cursor) {
    dbi_columns_free(cursor->columns);
    cursor->columns = nullptr;
    EngineRecord* engine = dbi_engine_current();
    // Columns described by DESCRIBE entries are counted by them.
    bool described = dbi_describe_count() == 0;
    int result = 0;
    if (!described) {
        engine->index = INT_MAX;
        result = dbi_support_call(DMOP_COLUMN_COUNT);
        if (result != 0) return result;
    }
    int count = engine->index;
    // Nodes are appended at the tail so that list order equals column position, which columns_bind
    // relies on when it counts from 1.
    DbiColumnNode** tail = &cursor->columns;
    char* scratch = dbi_scratch_buffer();
    for (int i = 1; i <= count; ++i) {
        scratch[0] = '\0';
        engine->index = i;
        engine->len = DBI_NAME_MAX;
        engine->data = scratch;
        engine->arg = nullptr;
        engine->width = 0;
        engine->type = 0;
        // A DESCRIBE entry is tried first, and a nonzero answer falls back to the engine for this
        // column. The request fields are filled again because the first attempt shares them.
        if (!described || dbi_describe_next() != 0) {
            engine->index = i;
            engine->len = DBI_NAME_MAX;
            engine->data = scratch;
            engine->arg = nullptr;
            result = dbi_support_call(DMOP_DESCRIBE_COLUMN);
        }
        if (result != 0) {
            dbi_columns_free(cursor->columns);
            cursor->columns = nullptr;
            return result;
        }
        // A name of length 0 ends the list; so does an empty name from an
        // engine that does not count its columns, which is all such an
        // engine leaves (its count then stays INT_MAX, and the list would
        // never end). With a count, an empty name is an unnamed column (an
        // expression such as count(*)), fetched by its position.
        if (engine->len <= 0) break;
        const char* described_name = engine->data != nullptr ? engine->data : "";
        // The name is read with a bound, so it needs no terminating zero and cannot overrun
        // node->name.
        int name_length = engine->len < DBI_NAME_MAX ? engine->len : DBI_NAME_MAX;
        if (count == INT_MAX && strnlen(described_name, static_cast<size_t>(name_length)) == 0) break;
        auto* node = static_cast<DbiColumnNode*>(zalloc(sizeof(DbiColumnNode)));
        if (node == nullptr) {
            dbi_columns_free(cursor->columns);
            cursor->columns = nullptr;
            return SM_MALLOC;
        }
        // index carries the column number into the call and the data length out of it.
        node->data_len = engine->index;
        node->width = engine->width;
        node->type = engine->type;
        // The node is zeroed, and 0 is not the "no target" value, so that has to be set here.
        node->target.kind = 255;
        size_t len = strnlen(described_name, static_cast<size_t>(name_length));
        std::memcpy(node->name, described_name, len);
        node->name[len] = '\0';
        // The connection's case mode: an engine may decide it per connection.
        const int case_mode = cursor->conn != nullptr ? cursor->conn->case_mode : engine->case_mode;
        for (char* p = node->name; *p != '\0'; ++p) {
            // Mode 3 gives upper case and mode 2 lower case; with other modes the name stays as
            // the engine gave it.
            if (case_mode == 3) *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
            if (case_mode == 2) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
        }
        *tail = node;
        tail = &node->next;
    }
    engine->data = nullptr;
    return page_prepare(cursor);
}

int dbi_cursor_rebind(CursorRecord* cursor) {
    if (cursor->columns == nullptr) return dbi_cursor_describe(cursor);
    // Nodes keep their names, types and targets. Only the buffers are rebuilt, since the number of
    // rows per fetch may differ for the new page.
    for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next) node_buffers_free(c);
    return page_prepare(cursor);
}

int dbi_cursor_fetch(int n, CursorRecord* cursor) {
    EngineRecord* engine = dbi_engine_current();
    // The buffers hold rows_per_fetch rows, so a larger request is cut to that and the caller has
    // to loop.
    int asked = cursor->rows_per_fetch < n ? cursor->rows_per_fetch : n;
    engine->index = asked;
    engine->row_count = 0;
    int result = dbi_support_call(DMOP_FETCH);
    int rows = 0;
    if ((engine->caps & DBI_CAP_CUMULATIVE_COUNT) != 0) {
        // Such an engine reports the total so far: 30 after an earlier 20 means 10 new rows.
        rows = engine->row_count - cursor->rows_fetched;
        cursor->rows_fetched = engine->row_count;
    } else {
        rows = engine->row_count;
        cursor->rows_fetched += rows;
    }
    // The buffers hold the rows asked for; a count beyond them is not believed.
    if (rows < 0) rows = 0;
    if (rows > asked) rows = asked;
    engine->row_count = rows;
    // Without a spool file, spool_pos is the number of the current row and spool_end the furthest
    // row reached. With one, both are byte offsets and must not be changed by a row count.
    if (cursor->spool == nullptr) {
        cursor->spool_pos += rows;
        if (cursor->spool_pos > cursor->spool_end) cursor->spool_end = cursor->spool_pos;
    }
    // An engine message wins over the row count, though the counters above have already moved.
    if (result != 0) return result;
    return rows == 0 ? DM_NO_MORE_ROWS : 0;
}

int dbi_cursor_page(CursorRecord* cursor) {
    EngineRecord* engine = dbi_engine_current();
    if (cursor->rows_left == 0) return 0;
    if ((cursor->flags & CUR_NO_MORE_ROWS) != 0) {
        engine->row_count = 0;
        return DM_NO_MORE_ROWS;
    }
    int result = 0;
    // Holds only before the first row has been fetched. The loop discards start_row - 1 rows in
    // batches: start_row 11 with 4 rows per fetch takes 4, 4 and 2. If the result ends during the
    // skip, the page loop does not run.
    if (cursor->rows_fetched == 0 && (cursor->flags & CUR_SPOOL_READING) == 0) {
        dbi_targets_clear(cursor);
        for (int skip = cursor->start_row - 1; skip > 0 && result == 0;) {
            result = dbi_cursor_fetch(skip, cursor);
            if (result == 0) skip -= engine->row_count;
        }
    }
    // Set after the skip, so the discarded rows are not in the spool file and its first record is
    // row start_row.
    if (cursor->spool != nullptr && (cursor->flags & CUR_SPOOL_READING) == 0) cursor->flags |= CUR_SPOOL_WRITING;
    // Rows that go only to an output file fill no occurrences: the page runs
    // to the end of the result.
    bool only_file = cursor->out_file != nullptr && (cursor->out_flags & 2) == 0;
    int moved = 0;
    while (result == 0 && cursor->rows_left > 0) {
        if ((cursor->flags & CUR_SPOOL_READING) != 0) {
            // The spooled rows are used up. If the engine had already reached its end the page
            // stops; otherwise it goes on fetching and writing, so one page can mix spooled and
            // new rows.
            if (cursor->spool_row >= cursor->spool_rows) {
                cursor->flags &= ~CUR_SPOOL_READING;
                if ((cursor->flags & CUR_END_REACHED) != 0) {
                    result = DM_NO_MORE_ROWS;
                    break;
                }
                std::fseek(cursor->spool, cursor->spool_end, SEEK_SET);
                cursor->spool_pos = cursor->spool_end;
                cursor->flags |= CUR_SPOOL_WRITING;
                continue;
            }
            result = spool_move_row(cursor, cursor->first_occ);
            if (result != 0) break;
            ++cursor->first_occ;
            if (!only_file) --cursor->rows_left;
            ++moved;
            continue;
        }
        // After a scroll back, rows up to spool_end have been seen before and are asked for by
        // position: spool_pos 6 with spool_end 20 asks for row 7. Past spool_end the normal fetch
        // takes over.
        if (cursor->spool == nullptr && (engine->caps & DBI_CAP_SCROLL_FORWARD) != 0 && cursor->buffer_rows > 0 &&
            (cursor->flags & CUR_ROW_WAITING) == 0 && cursor->spool_pos < cursor->spool_end) {
            engine->position = cursor->spool_pos + 1;
            result = dbi_support_call(DMOP_SCROLL_TO);
            if (result != 0) break;
            cursor->spool_pos = engine->position;
            result = dbi_rows_move(cursor, cursor->first_occ, 1);
            ++cursor->first_occ;
            if (!only_file) --cursor->rows_left;
            ++moved;
            continue;
        }
        int rows = 0;
        // engine_scroll_to left this row ready, so it is moved without a fetch, which would go
        // past it.
        if ((cursor->flags & CUR_ROW_WAITING) != 0) {
            cursor->flags &= ~CUR_ROW_WAITING;
            rows = 1;
        } else {
            result = dbi_cursor_fetch(cursor->rows_left, cursor);
            if (result != 0) break;
            rows = engine->row_count;
        }
        if ((cursor->flags & CUR_SPOOL_WRITING) != 0 && cursor->spool != nullptr) {
            // Reading may have left the file elsewhere; records are appended only at the end of
            // the last complete one.
            std::fseek(cursor->spool, cursor->spool_end, SEEK_SET);
            for (int r = 0; r < rows; ++r) {
                int i = 1;
                for (DbiColumnNode* c = cursor->columns; c != nullptr; c = c->next, ++i) {
                    engine->index = i;
                    engine->arg = c;
                    dbi_support_call(DMOP_COLUMN_ROW);
                }
                if (!spool_write_row(cursor, r)) {
                    // The page stops before dbi_rows_move, so no row of this batch reaches the
                    // targets.
                    result = SM_NOFILE;
                    break;
                }
            }
            if (result != 0) break;
        }
        result = dbi_rows_move(cursor, cursor->first_occ, rows);
        cursor->first_occ += rows;
        if (!only_file) cursor->rows_left -= rows;
        moved += rows;
    }
    // A later page that ends early leaves no rows of the page before it in
    // the occurrences it did not fill; a page that finds no rows at all
    // leaves the last page in place.
    if (moved != 0 && cursor->rows_left > 0 && cursor->out_file == nullptr)
        dbi_targets_clear(cursor);
    // Callers get the rows of the whole page here, not those of the last fetch.
    engine->row_count = moved;
    // An empty page keeps the earlier count, so CONTINUE_UP still steps over the page that was
    // last shown.
    if (moved != 0) cursor->page_rows = moved;
    if (result == DM_NO_MORE_ROWS) cursor->flags |= CUR_NO_MORE_ROWS | CUR_END_REACHED;
    return result;
}

void dbi_spool_drop(CursorRecord* cursor) {
    if (cursor->spool != nullptr) {
        sys_fclose(cursor->spool);
        if (cursor->spool_name != nullptr) std::remove(cursor->spool_name);
    }
    cursor->spool = nullptr;
    sm_ffree(cursor->spool_name);
    cursor->spool_name = nullptr;
    cursor->spool_rows = cursor->spool_row = cursor->spool_pos = cursor->spool_end = 0;
    cursor->flags &= ~(CUR_SPOOL_READING | CUR_SPOOL_WRITING);
}

// The file stays open under its name, and the next record is written at offset 0.
void dbi_spool_reset(CursorRecord* cursor) {
    if (cursor->spool == nullptr) return;
    sys_chsize(cursor->spool, 0);
    sys_fseek(cursor->spool, 0, SEEK_SET);
    cursor->spool_rows = cursor->spool_row = cursor->spool_pos = cursor->spool_end = 0;
}

int dbi_store_statement(const char* rest) {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = engine != nullptr ? engine->cursor : nullptr;
    if (cursor == nullptr) return DM_NO_CURSOR;
    // The old spool file goes before the text is examined, so STORE without FILE simply ends
    // spooling.
    dbi_spool_drop(cursor);
    const char* p = rest;
    static const DbiKeyword kFile[] = {{"FILE", 1}};
    if (dbi_token_lookup(&p, kFile, 1) < 0) return 0;
    while (*p == ' ' || *p == '\t') ++p;
    char* path = nullptr;
    if (*p != '\0') {
        path = sm_strdup(p);
        if (path != nullptr)
            for (char* end = path + std::strlen(path); end > path && (end[-1] == ' ' || end[-1] == '\t'); --end) end[-1] = '\0';
    } else {
        const char* temporary = sm_tmpnam();
        if (temporary == nullptr) return SM_NOFILE;
        // The cursor needs its own copy, because dbi_spool_drop later frees the name.
        path = sm_strdup(temporary);
    }
    if (path == nullptr) return SM_MALLOC;
    std::FILE* f = sys_fopen(path, SYS_FOPEN_WPB);
    if (f == nullptr) {
        sm_ffree(path);
        return SM_NOFILE;
    }
    // The cursor takes over file and name only once the file is open; on the failure paths above
    // it has no spool.
    cursor->spool = f;
    cursor->spool_name = path;
    return 0;
}

int dbi_continue_statement(int code, const char* rest) {
    EngineRecord* engine = dbi_engine_current();
    CursorRecord* cursor = nullptr;
    const char* p = rest;
    char name[DBI_NAME_MAX + 1] = "";
    dbi_name_read(&p, name);
    int flags = dbi_prefix_flags();
    if ((flags & DBI_PREFIX_CURSOR) != 0) {
        if (name[0] != '\0') return DM_BAD_ARGS;
        cursor = engine->cursor;
    } else {
        if (name[0] != '\0' && (flags & DBI_PREFIX_GIVEN) != 0) return DM_KEYWORD;
        cursor = dbi_cursor_make_current(name);
    }
    if (cursor == nullptr) return DM_NO_CURSOR;
    // Making another cursor current may change the current engine, so it is read again.
    engine = dbi_engine_current();
    if ((cursor->flags & (CUR_SELECT_ACTIVE | CUR_ROWS_MOVED)) != (CUR_SELECT_ACTIVE | CUR_ROWS_MOVED)) return DM_BAD_CMD;
    if (cursor->out_file != nullptr && (cursor->out_flags & 2) == 0) return DM_BAD_CMD;
    // Resets first_occ and rows_left for the new page, and the cases below compute their distances
    // from rows_left.
    int result = dbi_cursor_rebind(cursor);
    if (result != 0) return result;
    if (cursor->columns == nullptr) return 0;
    bool spool = cursor->spool != nullptr;
    bool engine_scroll = cursor->buffer_rows > 0;
    switch (code) {
        case DBI_STMT_CONTINUE:
        case DBI_STMT_CONTINUE_DOWN:
            if ((cursor->flags & CUR_NO_MORE_ROWS) != 0) return DM_NO_MORE_ROWS;
            break;
        case DBI_STMT_CONTINUE_UP:
            if (spool) {
                // The page shown already begins at the first spooled row, so there is nothing
                // above it.
                if (cursor->page_rows >= cursor->spool_row) return DM_NO_MORE_ROWS;
                // Steps over the page shown and one full page more. After 25 rows with a last page
                // of 5 and 10 occurrences, 15 back leaves rows 11 to 20 to be read.
                spool_step_back(cursor, cursor->page_rows + cursor->rows_left);
                spool_enter_reading(cursor);
            } else if ((engine->caps & DBI_CAP_SCROLL_UP) != 0 && engine_scroll) {
                result = engine_scroll_first(engine, cursor);
                if (result != 0) return result;
                int available = cursor->spool_pos - engine->position;
                if (available < cursor->page_rows) return DM_NO_MORE_ROWS;
                // One less than in the spool case, because position names the row to move next:
                // spool_pos 25, page_rows 5 and rows_left 10 give 25 - 14 = 11. If fewer rows are
                // available, the first row stands.
                int back = cursor->page_rows + cursor->rows_left - 1;
                if (available >= back) engine->position = cursor->spool_pos - back;
                result = engine_scroll_to(engine, cursor);
                if (result != 0) return result;
            } else {
                return DM_BAD_CMD;
            }
            break;
        case DBI_STMT_CONTINUE_TOP:
            if (spool) {
                spool_step_back(cursor, cursor->spool_row);
                spool_enter_reading(cursor);
            } else if ((engine->caps & DBI_CAP_SCROLL_TOP) != 0 && engine_scroll) {
                result = engine_scroll_first(engine, cursor);
                if (result != 0) return result;
                result = engine_scroll_to(engine, cursor);
                if (result != 0) return result;
            } else {
                return DM_BAD_CMD;
            }
            break;
        case DBI_STMT_CONTINUE_BOTTOM:
        case DBI_STMT_CONTINUE_BOT:
            if (spool) {
                int first = cursor->first_occ;
                while ((cursor->flags & CUR_END_REACHED) == 0) {
                    // Reads pages to the end without keeping them in the targets' order.
                    int rows_left = cursor->rows_left;
                    result = dbi_cursor_page(cursor);
                    // Both counters are restored after each page, so the pages overwrite the same
                    // occurrences and the final one starts with its full size.
                    cursor->first_occ = first;
                    cursor->rows_left = rows_left;
                    if (result != 0 && result != DM_NO_MORE_ROWS) return result;
                    if (result == DM_NO_MORE_ROWS) break;
                }
                // Starting from the end, the step back leaves one page: 25 rows with 10
                // occurrences continue at row 16, and a shorter result at its first row.
                cursor->spool_row = cursor->spool_rows;
                cursor->spool_pos = cursor->spool_end;
                spool_step_back(cursor, cursor->rows_left);
                spool_enter_reading(cursor);
            } else if ((engine->caps & DBI_CAP_SCROLL_BOTTOM) != 0 && engine_scroll) {
                // Fetches single rows to the end so that spool_end becomes the number of the last
                // row; the values are not moved.
                while ((result = dbi_cursor_fetch(1, cursor)) == 0) {
                }
                if (result != DM_NO_MORE_ROWS) return result;
                cursor->flags |= CUR_END_REACHED;
                result = engine_scroll_first(engine, cursor);
                if (result != 0) return result;
                // With spool_end 25 and rows_left 10 this is row 16. The engine's first row stands
                // when it lies later.
                int last_page = cursor->spool_end - cursor->rows_left + 1;
                if (engine->position < last_page) engine->position = last_page;
                result = engine_scroll_to(engine, cursor);
                if (result != 0) return result;
            } else {
                return DM_BAD_CMD;
            }
            break;
        default: return DM_BAD_CMD;
    }
    result = dbi_cursor_page(cursor);
    // Called whatever the page returned, but the page's own result takes precedence.
    int returned = dbi_return_values();
    return result != 0 ? result : returned;
}
