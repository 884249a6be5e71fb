// Tables, rows and scans: the catalog lookup and the descriptor cache, CREATE
// TABLE and DROP TABLE, scans in file or sorted order, and row changes. The
// catalog layout is described in vdb/table.h.
//
// Every change of a page goes through the page buffer that holds the page and is
// journalled before the buffer changes, so the journal always holds the
// before-image of what may reach the file. Chains are walked with a guard that
// ends a looping chain with code 18.
#include "vdb/table.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/journal.h"
#include "vdb/sort.h"
#include "vdb/values.h"
#include "vdb/vdb_services.h"

namespace {

// The order matters: is_catalog_name looks at the first kTablesWithCatalogRows names and stops
// there, while vdb_is_system_table looks at the whole array. A name added for a table with rows in
// the catalog must go among the first ones and the count below must grow with it.
constexpr const char* kSystemNames[] = {"systabs",    "syscols",     "syskeys",   "syskeycols",
                                        "sysrkeycols", "sysindexes", "sysviews"};
constexpr int kTablesWithCatalogRows = 5;  // the first five system names have catalog rows
// Upper bound for the column count read from a systabs row, tested in vdb_table_open before a
// descriptor of that size is allocated. A damaged count is thus refused instead of turned into a
// huge allocation.
constexpr int kMaxColumns = VDB_MAX_COLUMN_BYTES / 3;
// Buffer lengths describe gives for types 101..105.
constexpr int kTimeRecordLength = 36;

// The name is brought into its stored form and the whole field compared, so a name that is only
// the beginning of the stored one does not match: looking for "ab" does not find "abc".
bool name_matches(const uint8_t* field, const char* name) {
    uint8_t padded[VDB_NAME_MAX];
    vdb_put_name(padded, name);
    return std::memcmp(field, padded, VDB_NAME_MAX) == 0;
}

// Cuts the name at VDB_NAME_MAX bytes and adds the terminator itself, so out needs VDB_NAME_MAX +
// 1 bytes. The source may lack a terminator when it fills those bytes; load_columns relies on this
// when it passes a name field straight from a catalog page.
void copy_name(char* out, const char* name) {
    size_t n = strnlen(name, VDB_NAME_MAX);
    std::memcpy(out, name, n);
    out[n] = '\0';
}

// Bytes past VDB_NAME_MAX do not count, in line with the cut copy_name makes: two long names that
// differ only beyond it are the same table.
bool same_table_name(const char* a, const char* b) { return std::strncmp(a, b, VDB_NAME_MAX) == 0; }

// Unlike vdb_is_system_table this leaves vdb_error alone, and it answers false for the last two
// system names. vdb_forget_dead_descriptors uses it to pass over the descriptors of the catalog
// tables themselves.
bool is_catalog_name(const char* name) {
    for (int i = 0; i < kTablesWithCatalogRows; i++) {
        if (same_table_name(name, kSystemNames[i])) return true;
    }
    return false;
}

VdbDatabase* temp_db() { return vdb_engine.temp_db; }

// ---- Descriptor cache ---------------------------------------------------------

VdbTableDesc* find_cached(VdbDatabase* db, const char* name) {
    // The key is the database together with the name, since two open databases may each have a
    // table of one name.
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) {
        if (t->db == db && same_table_name(t->name, name)) return t;
    }
    return nullptr;
}

// The table layer's entries of the page layer's hooks.
int page_buffers(VdbPageBuffer** out, int room) {
    int n = 0;
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) {
        if (t->buffer == nullptr) continue;
        // Entries past room are counted but not stored. With room 2 and three buffers, two are
        // written and 3 is returned, so a result above room tells the caller that its array was
        // too short.
        if (n < room) out[n] = t->buffer;
        n++;
    }
    return n;
}

void register_hooks() {
    vdb_upper_hooks.write_back = vdb_write_back_all;
    vdb_upper_hooks.forget_database = vdb_forget_database;
    vdb_upper_hooks.forget_stale = vdb_forget_stale_descriptors;
    vdb_upper_hooks.forget_changed = vdb_forget_changed_pages;
    vdb_upper_hooks.forget_dead = vdb_forget_dead_descriptors;
    vdb_upper_hooks.page_buffers = page_buffers;
}

void cache_insert(VdbTableDesc* t) {
    // The hooks are set with the first descriptor that enters the cache. Before that this layer
    // holds no page buffer through a descriptor, so the page layer has nothing to ask of it.
    if (vdb_upper_hooks.write_back == nullptr) register_hooks();
    t->prev = nullptr;
    t->next = vdb_engine.descriptors;
    if (t->next != nullptr) t->next->prev = t;
    vdb_engine.descriptors = t;
}

// Unlinks and nothing more: the descriptor's buffer is neither written back nor freed. The links
// are cleared afterwards, so a walk over the cache must save t->next before it calls this.
void cache_remove(VdbTableDesc* t) {
    if (t->prev != nullptr) t->prev->next = t->next;
    else vdb_engine.descriptors = t->next;
    if (t->next != nullptr) t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

VdbTableDesc* new_descriptor(VdbDatabase* db, const char* name, int ncols) {
    auto* t = static_cast<VdbTableDesc*>(sm_fmalloc(sizeof(VdbTableDesc)));
    auto* columns = static_cast<VdbColumn*>(sm_fmalloc(sizeof(VdbColumn) * static_cast<size_t>(ncols)));
    if (t == nullptr || columns == nullptr) {
        sm_ffree(t);
        sm_ffree(columns);
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    std::memset(t, 0, sizeof *t);
    std::memset(columns, 0, sizeof(VdbColumn) * static_cast<size_t>(ncols));
    t->db = db;
    copy_name(t->name, name);
    t->ncols = ncols;
    t->columns = columns;
    // vdb_is_system_table sets vdb_error when the answer is yes. Here that answer is a property of
    // the table and no failure, so the code from before the call is put back.
    const int kept = vdb_error;
    t->system = vdb_is_system_table(t->name) != 0;
    vdb_error = kept;
    return t;
}

// Frees the buffer without writing it, so changes still in it are lost. Callers that need them in
// the file call vdb_page_write_back first, as vdb_forget_descriptor does;
// vdb_forget_stale_descriptors and vdb_forget_changed_pages drop them.
void free_descriptor(VdbTableDesc* t) {
    sm_ffree(t->buffer);
    sm_ffree(t->columns);
    sm_ffree(t);
}

int ensure_buffer(VdbTableDesc* t) {
    if (t->buffer != nullptr) return 0;
    auto* b = static_cast<VdbPageBuffer*>(sm_fmalloc(sizeof(VdbPageBuffer)));
    if (b == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    std::memset(b, 0, sizeof *b);
    // The zero fill would leave position 0, which reads like a place in the file; VDB_NO_PAGE
    // marks the buffer as holding nothing yet.
    b->position = VDB_NO_PAGE;
    t->buffer = b;
    return 0;
}

// A scan keeps a bare pointer to its descriptor. The functions that forget descriptors ask this
// first, because freeing one that a scan still reads would leave s->table pointing at freed
// memory.
bool scan_reads(const VdbTableDesc* t) {
    for (VdbScan* s = vdb_engine.scans; s != nullptr; s = s->next) {
        if (s->table == t) return true;
    }
    return false;
}

// The descriptor and page buffer of a catalog table; code 18 when the catalog
// does not describe it.
VdbTableDesc* catalog_table(VdbDatabase* db, const char* name) {
    VdbTableDesc* t = vdb_table_open(db, name);
    if (t == nullptr) {
        // The catalog tables have rows in systabs themselves, so a missing one means a broken
        // catalog and not a mistyped table name.
        if (vdb_error == VDB_E_NO_TABLE) vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    if (ensure_buffer(t) != 0) return nullptr;
    return t;
}

// The buffer to read a catalog table's pages through: its descriptor's when the
// descriptor is cached (it may hold the newest bytes), else the default buffer,
// emptied so that it never serves a page it read earlier.
VdbPageBuffer* catalog_reader(VdbDatabase* db, const char* name) {
    // The cache is asked directly and not through vdb_table_open, which itself calls this
    // function. That is what lets the first opening of systabs or syscols end: it finds no
    // descriptor, takes the default buffer and does not call itself again.
    if (VdbTableDesc* t = find_cached(db, name); t != nullptr) {
        return ensure_buffer(t) == 0 ? t->buffer : nullptr;
    }
    VdbPageBuffer* b = vdb_engine.default_buffer;
    if (b == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return nullptr;
    }
    vdb_page_forget(b);
    return b;
}

// Journals a change of a buffer's page ('I' or 'M'), then makes it.
int buffer_change(VdbDatabase* db, VdbPageBuffer* b, int type, int offset, const uint8_t* bytes, int n) {
    // The record names the place in the file, the buffer's page position plus the offset, so the
    // right page must be in the buffer before the call. When the journal write fails the buffer is
    // left as it was.
    if (vdb_journal_write(db, type, b->position + offset, n, nullptr, bytes) != 0) return -1;
    std::memcpy(b->bytes + offset, bytes, static_cast<size_t>(n));
    b->dirty = 1;
    return 0;
}

int buffer_set_count(VdbDatabase* db, VdbPageBuffer* b, int count) {
    uint8_t word[2];
    // A page begins with a 4-byte link to the next page, followed at byte 4 by this 2-byte row
    // count. The count includes deleted rows, whose slots stay in place.
    vdb_put_i16(word, count);
    return buffer_change(db, b, VDB_REC_MODIFY, 4, word, 2);
}

// Allocates a page, links it after the page in the buffer and makes the buffer
// hold it fresh. The new page's position, or -1.
int32_t extend_chain(VdbDatabase* db, VdbPageBuffer* b) {
    int32_t page = vdb_page_alloc(db);
    if (page < 0) return -1;
    uint8_t word[4];
    vdb_put_i32(word, page);
    // The link goes into the old page while the buffer still holds it; vdb_page_fresh then turns
    // the buffer over to the new page. Offsets worked out for the old page mean nothing after this
    // function, so callers restart at VDB_PAGE_HEADER.
    if (buffer_change(db, b, VDB_REC_MODIFY, 0, word, 4) != 0) return -1;
    if (vdb_page_fresh(db->stream, page, b) != 0) return -1;
    return page;
}

// Reads the next page of a chain into the buffer: *page becomes the link of the
// page the buffer holds (0 at the end). 0, or -1 with code 18.
int next_page(VdbChainGuard* guard, int32_t* page, VdbPageBuffer* b) {
    int32_t link = vdb_page_link(b);
    if (link < 0) return -1;
    *page = link;
    // Only the link is taken here; the page it names is read at the top of the caller's loop. The
    // guard counts real links and not the 0 that ends the chain.
    if (link != 0 && vdb_chain_guard_step(guard) != 0) return -1;
    return 0;
}

// ---- Catalog lookup -------------------------------------------------------------

int load_columns(VdbTableDesc* t) {
    VdbDatabase* db = t->db;
    VdbPageBuffer* b = catalog_reader(db, "syscols");
    if (b == nullptr) return -1;
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, db->stream) != 0) return -1;
    // Columns get their places in the order their rows lie in syscols, as no column number is
    // stored. write_syscols_row keeps to this by placing each column of a table behind the one
    // before it.
    int filled = 0;
    int sum = 0;
    for (int32_t page = VDB_SYSCOLS_FIRST; page != 0;) {
        if (vdb_page_read(db->stream, page, b) != 0) return -1;
        int count = vdb_page_row_count(b, VDB_SYSCOLS_ROW);
        if (count < 0) return -1;
        for (int i = 0; i < count; i++) {
            const uint8_t* row = b->bytes + VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * i;
            if (row[0] != VDB_ROW_STATUS_LIVE || !name_matches(row + 1, t->name)) continue;
            int ctype = vdb_get_i16(row + VDB_SYSCOLS_CTYPE);
            // The stored type word carries the not-null flag as an extra bit, which is masked off
            // here and read again below for c.notnull.
            int type = ctype & ~VDB_CTYPE_NOT_NULL;
            int width = vdb_get_i16(row + VDB_SYSCOLS_LENGTH);
            // A row too many would be written past the end of t->columns, so the count is tested
            // before the slot is used. The stored width must be one that vdb_stored_width gives
            // back unchanged, since every later row offset is summed from these widths.
            if (filled == t->ncols || ctype < 0 || vdb_stored_width(type, width) != width) {
                vdb_error = VDB_E_DAMAGED;
                return -1;
            }
            sum += width + VDB_INDICATOR_WIDTH;
            VdbColumn& c = t->columns[filled++];
            copy_name(c.name, reinterpret_cast<const char*>(row + VDB_SYSCOLS_CNAME));
            c.type = type;
            c.length = width;
            c.notnull = (ctype & VDB_CTYPE_NOT_NULL) != 0 ? 1 : 0;
        }
        if (next_page(&guard, &page, b) != 0) return -1;
    }
    // Too few rows are as damaging as too many: the columns left over would have type and length
    // 0. The sum includes the indicator of each column, as the stored row does.
    if (filled != t->ncols || sum > VDB_MAX_COLUMN_BYTES + 1) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return 0;
}

// Walks systabs for the live row of a name: its page and in-page offset. 1 when
// found, 0 when not, -1 on failure.
int find_systabs_row(VdbDatabase* db, VdbPageBuffer* b, const char* name, int32_t* page_out, int* offset_out) {
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, db->stream) != 0) return -1;
    for (int32_t page = VDB_SYSTABS_FIRST; page != 0;) {
        if (vdb_page_read(db->stream, page, b) != 0) return -1;
        int count = vdb_page_row_count(b, VDB_SYSTABS_ROW);
        if (count < 0) return -1;
        for (int i = 0; i < count; i++) {
            int offset = VDB_PAGE_HEADER + VDB_SYSTABS_ROW * i;
            const uint8_t* row = b->bytes + offset;
            // On a hit the function returns with the row's page still in b. Callers read the row's
            // fields at b->bytes + offset without reading the page again, so they must do so
            // before using b for anything else.
            if (row[0] == VDB_ROW_STATUS_LIVE && name_matches(row + 1, name)) {
                *page_out = page;
                *offset_out = offset;
                return 1;
            }
        }
        if (next_page(&guard, &page, b) != 0) return -1;
    }
    return 0;
}

// ---- Rows ---------------------------------------------------------------------

// Writes bytes of the current row of a scan: into the table's buffer when it
// holds the row's page, else directly into the file (a sorted scan's buffer
// holds an order page; no other buffer holds the table's pages).
void write_row_bytes(VdbScan* s, int32_t position, const uint8_t* bytes, int n) {
    VdbPageBuffer* b = s->table->buffer;
    // If the page is in the buffer the bytes must go there: written to the file alone, they would
    // be overwritten by the buffer's older copy at its next write-back. The callers journal the
    // change beforehand, since nothing here does.
    if (b->stream == s->stream && b->position == vdb_page_of(position)) {
        std::memcpy(b->bytes + (position - b->position), bytes, static_cast<size_t>(n));
        b->dirty = 1;
        return;
    }
    vdb_pwrite(s->stream, position, bytes, static_cast<size_t>(n));
}

int row_change_checks(VdbScan* s, bool allow_system) {
    // The tests run in a fixed order, so a system table in a read-only database is reported as
    // read-only. allow_system is set for the catalog rows that creating and dropping a table
    // write; it lifts the last test and neither of the others.
    if (s == nullptr || s->stream == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    if ((s->table->ttype & VDB_TTYPE_READONLY) != 0 || s->table->db->readonly) {
        vdb_error = VDB_E_READ_ONLY;
        return -1;
    }
    if (!allow_system && s->table->system) {
        vdb_error = VDB_E_SYSTEM_TABLE;
        return -1;
    }
    return 0;
}

// Appends a built row image of the table's length to the table.
int append_row(VdbScan* s, const uint8_t* row, int length);

// The scan's map of a list rows are built from, made when the list (or its
// count) is not the one it was made for. Null with code 1.
const int16_t* build_map(VdbScan* s, VdbColumn* list, int count) {
    // The map is recognised by the list's address and count, not by its contents. A caller that
    // puts other column names into the same array without changing the count would get rows built
    // through the old map.
    if (s->build_map != nullptr && s->build_list == list && s->build_count == count) return s->build_map;
    if (s->build_map == nullptr) {
        s->build_map = static_cast<int16_t*>(sm_fmalloc(sizeof(int16_t) * static_cast<size_t>(s->table->ncols)));
        if (s->build_map == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return nullptr;
        }
    }
    vdb_delivery_map(s->table, list, count, s->build_map);
    s->build_list = list;
    s->build_count = count;
    return s->build_map;
}

// Appends the row of a list. A catalog row's list is made anew for each row
// and its bindings are found by name; any other list's through the scan's map.
int insert_row(VdbScan* s, VdbColumn* list, int count, bool allow_system) {
    if (row_change_checks(s, allow_system) != 0) return -1;
    int length = 0;
    const uint8_t* built = nullptr;
    // Catalog lists are arrays on the caller's stack, and a later one may lie at the same address
    // with the same count. The address test in build_map could not tell them apart, so these rows
    // are matched by name each time.
    if (allow_system) {
        built = vdb_build_row(list, count, s->table, nullptr, &length);
    } else if (const int16_t* map = build_map(s, list, count); map != nullptr) {
        built = vdb_build_row_mapped(list, map, s->table, nullptr, &length);
    }
    if (built == nullptr) return -1;
    // The image is copied to the stack first, so page reads and catalog lookups inside append_row
    // cannot change it before it is journalled and placed.
    uint8_t row[VDB_ROW_SCRATCH_SIZE];
    std::memcpy(row, built, static_cast<size_t>(length));
    return append_row(s, row, length);
}

int append_row(VdbScan* s, const uint8_t* row, int length) {
    VdbTableDesc* t = s->table;
    VdbDatabase* db = t->db;
    VdbPageBuffer* b = t->buffer;
    FILE* stream = db->stream;

    // A table gets its first page with its first row. The row and the count are in that page
    // before the table's systabs row points to it, and t->first_page is set last: after a failure
    // on the way the descriptor still says "no pages", and the next insert begins here again.
    if (t->first_page == 0) {
        int32_t page = vdb_page_alloc(db);
        if (page < 0 || vdb_page_fresh(stream, page, b) != 0) return -1;
        if (buffer_change(db, b, VDB_REC_INSERT, VDB_PAGE_HEADER, row, length) != 0) return -1;
        t->append = page + VDB_PAGE_HEADER + length;
        if (buffer_set_count(db, b, 1) != 0) return -1;
        VdbTableDesc* systabs = catalog_table(db, "systabs");
        if (systabs == nullptr) return -1;
        // seek_position is the place in the file of the table's first-page field. Its page is read
        // into the buffer of systabs, not into the table's own, and the difference of the two
        // positions is the field's offset in that page.
        int32_t seek_page = vdb_page_of(t->seek_position);
        if (vdb_page_read(stream, seek_page, systabs->buffer) != 0) return -1;
        uint8_t word[4];
        vdb_put_i32(word, page);
        if (buffer_change(db, systabs->buffer, VDB_REC_MODIFY, t->seek_position - seek_page, word, 4) != 0) {
            return -1;
        }
        t->first_page = page;
        return 0;
    }
    // An append point of 0 means unknown, as after opening the table or after
    // vdb_forget_changed_pages. It is worked out from the last page: with 3 rows of 20 bytes there
    // it lies 60 bytes past the header. Deleted rows are counted too, so their slots are not
    // filled again.
    if (t->append == 0) {
        const int32_t page = vdb_chain_last(stream, t->first_page);
        if (page == 0 || vdb_page_read(stream, page, b) != 0) return -1;
        int rows = vdb_page_row_count(b, length);
        if (rows < 0) return -1;
        t->append = page + VDB_PAGE_HEADER + rows * length;
    }
    // The page of the last row; a row that fills its page to the last byte leaves
    // the append point on the boundary, which still belongs to that page.
    int32_t page = vdb_page_of(t->append - 1);
    if (vdb_page_read(stream, page, b) != 0) return -1;
    int offset = t->append - page;
    // A row is never split over two pages. If it would reach beyond byte VDB_PAGE_SIZE - 1 the
    // chain grows by a page and the append point moves to that page's first slot.
    if (offset + length > VDB_PAGE_SIZE - 1) {
        page = extend_chain(db, b);
        if (page < 0) return -1;
        offset = VDB_PAGE_HEADER;
        t->append = page + offset;
    }
    // Read after the chain may have grown, so that it is the count of the page the row goes to: 0
    // on a new page, which makes the new count 1.
    int rows = vdb_page_row_count(b, length);
    if (rows < 0) return -1;
    // The row goes in before the count is raised. Until then the slot lies beyond the count, where
    // no walk over the page looks, so a row is not seen half made.
    if (buffer_change(db, b, VDB_REC_INSERT, offset, row, length) != 0) return -1;
    vdb_fault_point("insert.row");
    t->append += length;
    if (buffer_set_count(db, b, rows + 1) != 0) return -1;
    vdb_fault_point("insert.count");
    return 0;
}

// ---- CREATE TABLE keys ------------------------------------------------------------

struct KeyScans {
    VdbScan* keys = nullptr;
    VdbScan* columns = nullptr;
    VdbScan* referenced = nullptr;
};

// The binding points at the caller's text and does not copy it, so the text must stay in place
// until insert_row returns. Its length is that of the text, not of the catalog column.
VdbColumn char_binding(const char* name, const char* text) {
    VdbColumn c{};
    copy_name(c.name, name);
    c.type = VDB_TYPE_CHAR;
    c.length = static_cast<int>(std::strlen(text));
    c.value = const_cast<char*>(text);
    return c;
}

VdbColumn int_binding(const char* name, int32_t* value) {
    VdbColumn c{};
    copy_name(c.name, name);
    c.type = VDB_TYPE_INTEGER;
    c.length = 4;
    c.value = value;
    return c;
}

// One syskeycols or sysrkeycols row per name of the list.
int insert_key_columns(VdbScan* scan, const char* table, int32_t keyno, const VdbNameList* names) {
    // No list means no rows. That is how a foreign key without named referenced columns passes
    // through; write_keys records the same fact with "n" in hasreflist.
    if (names == nullptr) return 0;
    int32_t position = 0;
    for (const VdbNameItem* item = names->first; item != nullptr; item = item->next) {
        // Places count from 1 in list order. Key 2 of table t on (a, b) gives the rows t, 2, 1, a
        // and t, 2, 2, b.
        position++;
        char cname[VDB_NAME_SIZE];
        copy_name(cname, item->name);
        int32_t key = keyno;
        int32_t place = position;
        VdbColumn row[] = {char_binding("tname", table), int_binding("keyno", &key),
                           int_binding("position", &place), char_binding("cname", cname)};
        if (insert_row(scan, row, 4, true) != 0) return -1;
    }
    return 0;
}

int insert_key(VdbScan* scan, const char* table, int32_t keyno, const char* keytype,
               const char* hasreflist, const char* rtname) {
    int32_t key = keyno;
    VdbColumn row[] = {char_binding("tname", table),   int_binding("keyno", &key),
                       char_binding("resolved", "n"),  char_binding("hasreflist", hasreflist),
                       char_binding("rtname", rtname != nullptr ? rtname : ""),
                       char_binding("keytype", keytype)};
    // Index 4 is the rtname entry of the list above, so the two must be kept in step when the list
    // changes. The empty text given to char_binding lets it measure a length; the null indicator
    // then makes the stored value null.
    if (rtname == nullptr) {
        row[4].value = nullptr;
        row[4].indicator = VDB_IND_NULL;
    }
    return insert_row(scan, row, 6, true);
}

int write_keys(VdbDatabase* db, const char* table, const VdbConstraintList* constraints) {
    if (constraints == nullptr || constraints->first == nullptr) return 0;
    KeyScans scans;
    scans.keys = vdb_scan_open(db, "syskeys", nullptr, 0);
    scans.columns = vdb_scan_open(db, "syskeycols", nullptr, 0);
    scans.referenced = vdb_scan_open(db, "sysrkeycols", nullptr, 0);
    // All three scans are opened before any row is written. If one fails the loop is skipped, and
    // the closing code below handles whichever did open.
    int rc = scans.keys != nullptr && scans.columns != nullptr && scans.referenced != nullptr ? 0 : -1;
    int32_t keyno = 0;
    for (const VdbConstraint* c = constraints->first; rc == 0 && c != nullptr; c = c->next) {
        // Numbers run from 1 in the order of the constraint list, whatever the kind of each
        // constraint, and tie a syskeys row to its column rows. A primary key followed by a
        // foreign key become keys 1 and 2.
        keyno++;
        switch (c->kind) {
            case VDB_CONSTRAINT_FOREIGN: {
                // The kind decides what the payload points to: a VdbForeignKey here, a plain name
                // list for the two kinds below. A constraint made with the wrong payload for its
                // kind would be read as something else.
                const auto* fk = static_cast<const VdbForeignKey*>(c->payload);
                char rtname[VDB_NAME_SIZE];
                copy_name(rtname, fk->rtname);
                bool listed = fk->referenced != nullptr;
                if (insert_key_columns(scans.columns, table, keyno, fk->own) != 0 ||
                    insert_key_columns(scans.referenced, table, keyno, fk->referenced) != 0 ||
                    insert_key(scans.keys, table, keyno, "F", listed ? "y" : "n", rtname) != 0) {
                    rc = -1;
                }
                break;
            }
            case VDB_CONSTRAINT_PRIMARY:
            case VDB_CONSTRAINT_UNIQUE: {
                const auto* names = static_cast<const VdbNameList*>(c->payload);
                const char* keytype = c->kind == VDB_CONSTRAINT_PRIMARY ? "P" : "U";
                if (insert_key_columns(scans.columns, table, keyno, names) != 0 ||
                    insert_key(scans.keys, table, keyno, keytype, "n", nullptr) != 0) {
                    rc = -1;
                }
                break;
            }
            default:
                vdb_error = VDB_E_INTERNAL;
                rc = -1;
                break;
        }
    }
    // Closing a scan may write a page back and set its own code, so the outcome of the inserts is
    // saved and put back after it.
    int kept = vdb_error;
    if (scans.keys != nullptr) vdb_scan_close(scans.keys);
    if (scans.columns != nullptr) vdb_scan_close(scans.columns);
    if (scans.referenced != nullptr) vdb_scan_close(scans.referenced);
    vdb_error = kept;
    return rc;
}

// Deletes the rows of syskeys, syskeycols and sysrkeycols of a table.
int delete_key_rows(VdbDatabase* db, const char* table) {
    for (const char* catalog : {"syskeys", "syskeycols", "sysrkeycols"}) {
        VdbScan* scan = vdb_scan_open(db, catalog, nullptr, 0);
        if (scan == nullptr) return -1;
        int rc = 0;
        while (vdb_scan_fetch(scan, nullptr, 0) == 0) {
            // The fetch is given no list, so the row is only held and nothing is delivered. The
            // table name is the first column of all three catalogs and starts right after the
            // status byte.
            if (!name_matches(scan->holder->bytes + 1, table)) continue;
            if (row_change_checks(scan, true) != 0 ||
                vdb_journal_write(db, VDB_REC_DELETE, scan->holder->position, scan->holder->length,
                                  scan->holder->bytes, nullptr) != 0) {
                rc = -1;
                break;
            }
            const uint8_t deleted = VDB_ROW_STATUS_DELETED;
            // One byte changes and the slot keeps its place. The whole row went into the journal
            // just before, so the deletion can be undone.
            write_row_bytes(scan, scan->holder->position, &deleted, 1);
        }
        // The loop ends at the last row and on a failed read alike. Only the end-of-data code
        // means that all rows were seen; any other code makes the deletion fail.
        if (rc == 0 && vdb_error != VDB_E_END_OF_DATA) rc = -1;
        int kept = vdb_error;
        vdb_scan_close(scan);
        vdb_error = rc == 0 ? 0 : kept;
        if (rc != 0) return -1;
    }
    return 0;
}

// Writes one syscols row for a column, reusing the first deleted slot from the
// free-slot hint's page on.
int write_syscols_row(VdbDatabase* db, const char* table, const VdbColumn& column, int width) {
    VdbTableDesc* syscols = catalog_table(db, "syscols");
    if (syscols == nullptr) return -1;
    VdbPageBuffer* b = syscols->buffer;
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, db->stream) != 0) return -1;
    // For syscols the append field is no append point but a hint: the place of the last row
    // written, or of a slot freed earlier in the file. The search starts on that page; a hint of 0
    // is below VDB_SYSCOLS_FIRST and starts it at the first page.
    int32_t page = syscols->append >= VDB_SYSCOLS_FIRST ? vdb_page_of(syscols->append) : VDB_SYSCOLS_FIRST;
    int32_t last_page = page;
    int last_count = 0;
    int offset = -1;
    int count = 0;
    while (page != 0) {
        if (vdb_page_read(db->stream, page, b) != 0) return -1;
        int rows = vdb_page_row_count(b, VDB_SYSCOLS_ROW);
        if (rows < 0) return -1;
        for (int i = 0; i < rows && offset < 0; i++) {
            if (b->bytes[VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * i] == VDB_ROW_STATUS_DELETED) {
                offset = VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * i;
                // A reused slot lies inside the existing count, so the page's count is written
                // back unchanged; only a slot past the end raises it.
                count = rows;
            }
        }
        if (offset >= 0) break;
        last_page = page;
        last_count = rows;
        if (next_page(&guard, &page, b) != 0) return -1;
    }
    if (offset < 0) {
        if (vdb_page_read(db->stream, last_page, b) != 0) return -1;
        offset = VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * last_count;
        count = last_count + 1;
        // Page lengths are asked for by position because they are not all equal. A row that would
        // reach the end of the page goes to a new one, where it is row 1.
        if (offset + VDB_SYSCOLS_ROW >= vdb_page_length(last_page)) {
            if (extend_chain(db, b) < 0) return -1;
            offset = VDB_PAGE_HEADER;
            count = 1;
        }
    }
    if (buffer_set_count(db, b, count) != 0) return -1;
    uint8_t row[VDB_SYSCOLS_ROW];
    // The new row starts from the bytes the slot already has, so any bytes that none of the fields
    // below covers are journalled and written back as they were.
    std::memcpy(row, b->bytes + offset, sizeof row);
    row[0] = VDB_ROW_STATUS_LIVE;
    vdb_put_name(row + 1, table);
    vdb_put_name(row + VDB_SYSCOLS_CNAME, column.name);
    vdb_put_i16(row + VDB_SYSCOLS_CTYPE, column.type + (column.notnull != 0 ? VDB_CTYPE_NOT_NULL : 0));
    vdb_put_i16(row + VDB_SYSCOLS_LENGTH, width);
    if (buffer_change(db, b, VDB_REC_INSERT, offset, row, sizeof row) != 0) return -1;
    // The next column of the table is searched from this page on. The slots before this one have
    // been found in use or have just been filled, so the next row lands behind it, which keeps the
    // column order load_columns depends on.
    syscols->append = b->position + offset;
    return 0;
}

// ---- Sorted scans ---------------------------------------------------------------

// Gives an order list back to the temporary database's free list. The table's
// buffer is emptied first when it holds an order page, so it never writes a
// freed page back later.
void free_order_list(VdbScan* s) {
    if (s->order_list == 0) return;
    VdbDatabase* temp = temp_db();
    VdbPageBuffer* b = s->table->buffer;
    // The test is on the buffer's file, not on one page. For a table that itself lives in the
    // temporary database it also holds when the buffer has a page of the table; that page is
    // written back and read again when next needed.
    if (temp != nullptr && b != nullptr && b->stream == temp->stream) {
        vdb_page_write_back(b);
        vdb_page_forget(b);
    }
    if (temp != nullptr) vdb_free_list_append(temp, s->order_list);
    s->order_list = 0;
}

void free_sorted_rows(VdbScan* s) {
    vdb_sorted_free(s->sorted);
    s->sorted = nullptr;
}

// Works in two passes over the table's one buffer. The first reads the table and gives each live
// row with its position to the sort. The second either takes over the sorted rows themselves
// (carry_rows) or writes their positions into a chain of order pages in the temporary database,
// which fetch_sorted follows.
int rewind_sorted(VdbScan* s) {
    VdbTableDesc* t = s->table;
    VdbPageBuffer* b = t->buffer;
    VdbDatabase* temp = temp_db();
    int length = vdb_row_length(t);
    if (length == 0 || temp == nullptr) return -1;
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, s->stream) != 0) return -1;
    // The sort file is made with the first live row: a table whose rows are
    // all deleted needs none, as one without rows does.
    bool opened = false;
    for (int32_t page = t->first_page; page != 0;) {
        int rows = -1;
        if (vdb_page_read(s->stream, page, b) == 0) rows = vdb_page_row_count(b, length);
        if (rows < 0) {
            if (opened) vdb_sortfile_close();
            return -1;
        }
        for (int i = 0; i < rows; i++) {
            int offset = VDB_PAGE_HEADER + i * length;
            if (b->bytes[offset] != VDB_ROW_STATUS_LIVE) continue;
            if (!opened) {
                if (vdb_sortfile_open(s->carry_rows) != 0) return -1;
                opened = true;
            }
            // The position is the row's place in the file, page plus offset. Without carry_rows it
            // is what remains of the row after sorting, and fetch_sorted finds the row again by
            // it.
            if (vdb_sortfile_add(b->bytes + offset, length, page + offset, s) != 0) {
                vdb_sortfile_close();
                return -1;
            }
        }
        if (next_page(&guard, &page, b) != 0) {
            if (opened) vdb_sortfile_close();
            return -1;
        }
    }
    if (!opened) {
        // No live row: the scan stands at its end.
        free_order_list(s);
        s->order_list = 0;
        // Both ways of fetching must find the end at once: fetch_sorted stops at current_page 0,
        // and fetch_carried stops because s->sorted is null.
        s->current_page = s->carry_rows ? t->first_page : 0;
        s->page_count = 0;
        s->slot = 0;
        if (s->holder != nullptr) {
            s->holder->position = 0;
            s->holder->length = 0;
        }
        return 0;
    }
    if (vdb_sortfile_sort(s) != 0) {
        vdb_sortfile_close();
        return -1;
    }
    if (s->carry_rows) {
        s->sorted = vdb_sortfile_take();
        if (s->sorted == nullptr) return -1;
        s->current_page = t->first_page;
        // For carried rows page_count and slot run over the whole sorted result and not over a
        // page; fetch_carried uses slot as the index of the next row.
        s->page_count = static_cast<int>(vdb_sorted_count(s->sorted));
        s->slot = 0;
        if (s->holder != nullptr) {
            s->holder->position = 0;
            s->holder->length = 0;
        }
        return 0;
    }
    // The order list of an earlier rewind goes first, so its pages can be taken again for the new
    // one. It also has to happen before the buffer is given to a new order page, because freeing
    // may empty that buffer.
    free_order_list(s);
    int32_t first = vdb_page_alloc(temp);
    if (first < 0 || vdb_page_fresh(temp->stream, first, b) != 0) {
        vdb_sortfile_close();
        return -1;
    }
    int offset = VDB_PAGE_HEADER;
    int count = 0;
    int first_count = -1;
    int32_t position = 0;
    while (vdb_sortfile_next(&position) == 1) {
        // An order page is the usual header followed by 4-byte row positions, so the third entry
        // starts 8 bytes past the header. The room is tested before an entry is written; a full
        // page gets its link and count while the buffer still holds it.
        if (offset + 4 >= VDB_PAGE_SIZE) {
            int32_t next = vdb_page_alloc(temp);
            if (next < 0) {
                vdb_sortfile_close();
                return -1;
            }
            vdb_put_i32(b->bytes, next);
            vdb_put_i16(b->bytes + 4, count);
            // The scan starts on the first order page, so that page's count is kept apart for it.
            // The counts of later pages are read by fetch_sorted when it reaches them.
            if (first_count < 0) first_count = count;
            if (vdb_page_fresh(temp->stream, next, b) != 0) {
                vdb_sortfile_close();
                return -1;
            }
            offset = VDB_PAGE_HEADER;
            count = 0;
        }
        vdb_put_i32(b->bytes + offset, position);
        offset += 4;
        count++;
    }
    vdb_put_i16(b->bytes + 4, count);
    b->dirty = 1;
    if (first_count < 0) first_count = count;
    vdb_sortfile_close();
    s->order_list = first;
    s->current_page = first;
    s->page_count = first_count;
    s->slot = 0;
    if (s->holder != nullptr) {
        s->holder->position = 0;
        s->holder->length = 0;
    }
    // From here the scan's guard watches the order chain in the temporary database, not the
    // table's chain; the local guard above watched the table during the first pass.
    return vdb_chain_guard_init(&s->guard, temp->stream);
}

// The entry count of an order page; -1 with code 18 beyond what a page holds.
int order_count(const VdbPageBuffer* b) {
    int count = vdb_get_i16(b->bytes + 4);
    // The slot number is turned into an offset in the page, so a count above VDB_ORDER_ENTRIES
    // would lead reads past its end.
    if (count < 0 || count > VDB_ORDER_ENTRIES) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return count;
}

// The position of the next row of a sorted scan, read back from the table.
const uint8_t* fetch_sorted(VdbScan* s, int32_t* position) {
    VdbTableDesc* t = s->table;
    VdbPageBuffer* b = t->buffer;
    VdbDatabase* temp = temp_db();
    if (s->current_page == 0 || temp == nullptr) {
        vdb_error = VDB_E_END_OF_DATA;
        return nullptr;
    }
    // The order page is asked for at each fetch, since another scan or an insert may have used the
    // table's buffer in between.
    if (vdb_page_read(temp->stream, s->current_page, b) != 0) return nullptr;
    // A loop and not a single step, so that an order page without entries is passed over. The
    // scan's place moves only after the next page was read and its count accepted.
    while (s->slot >= s->page_count) {
        int32_t link = vdb_page_link(b);
        if (link < 0) return nullptr;
        if (link == 0) {
            vdb_error = VDB_E_END_OF_DATA;
            return nullptr;
        }
        if (vdb_chain_guard_step(&s->guard) != 0 || vdb_page_read(temp->stream, link, b) != 0) return nullptr;
        int count = order_count(b);
        if (count < 0) return nullptr;
        s->current_page = link;
        s->page_count = count;
        s->slot = 0;
    }
    int32_t row_position = vdb_get_i32(b->bytes + VDB_PAGE_HEADER + 4 * s->slot);
    s->slot++;
    int length = vdb_row_length(t);
    if (length == 0) return nullptr;
    // No row can begin before the header of the first systabs page ends, so a smaller value is not
    // a row position.
    if (row_position < VDB_SYSTABS_FIRST + VDB_PAGE_HEADER) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    // Read at its position: one system call, and no seek.
    uint8_t* row = vdb_engine.row_scratch;
    if (vdb_pread(s->stream, row_position, row, static_cast<size_t>(length)) != 0) return nullptr;
    *position = row_position;
    return row;
}

// The next row of a sorted scan that carries its rows.
const uint8_t* fetch_carried(VdbScan* s, int32_t* position) {
    if (s->sorted == nullptr || s->slot >= vdb_sorted_count(s->sorted)) {
        vdb_error = VDB_E_END_OF_DATA;
        return nullptr;
    }
    const uint8_t* row = vdb_sorted_row(s->sorted, s->slot, position);
    if (row != nullptr) s->slot++;
    return row;
}

// The row length of a scan's table, worked out at the scan's first need.
int scan_row_length(VdbScan* s) {
    // Length 0 stands for "not worked out" and is also what vdb_row_length gives on failure, so a
    // failed attempt is simply made again at the next call.
    if (s->row_length == 0) s->row_length = vdb_row_length(s->table);
    return s->row_length;
}

// The next live row of an unsorted scan, in the table's buffer.
const uint8_t* fetch_unsorted(VdbScan* s, int32_t* position) {
    VdbTableDesc* t = s->table;
    VdbPageBuffer* b = t->buffer;
    int length = scan_row_length(s);
    if (length == 0) return nullptr;
    if (s->current_page == 0) {
        // The table had no page when the scan was rewound.
        if (vdb_page_read(s->stream, t->first_page, b) != 0) return nullptr;
        int count = vdb_page_row_count(b, length);
        if (count < 0) return nullptr;
        s->current_page = t->first_page;
        s->page_count = count;
        s->slot = 0;
    }
    // Tables have one buffer however many scans read them, so the scan's page may have been
    // replaced since the last fetch. The pointer given to the caller is likewise good only until
    // the buffer is used again.
    if (vdb_page_read(s->stream, s->current_page, b) != 0) return nullptr;
    for (;;) {
        // The bound is the count taken when the scan entered the page. Rows appended to this page
        // afterwards are not delivered in this pass, while a page linked on later is reached
        // through the link read below.
        while (s->slot < s->page_count) {
            int offset = VDB_PAGE_HEADER + s->slot * length;
            s->slot++;
            if (b->bytes[offset] != VDB_ROW_STATUS_LIVE) continue;
            // The test sees the stored row with its status byte, before anything is copied or
            // delivered. A refused row costs no delivery and is not counted in s->delivered; the
            // taken verdict is passed on in row_taken, which vdb_scan_fetch clears before each
            // row.
            if (s->row_test != nullptr) {
                const int verdict = s->row_test(s->row_test_data, b->bytes + offset);
                if (verdict == VDB_ROW_REFUSED) continue;
                s->row_taken = verdict == VDB_ROW_TAKEN;
            }
            *position = s->current_page + offset;
            return b->bytes + offset;
        }
        int32_t link = vdb_page_link(b);
        if (link < 0) return nullptr;
        if (link == 0) {
            vdb_error = VDB_E_END_OF_DATA;
            return nullptr;
        }
        if (vdb_chain_guard_step(&s->guard) != 0 || vdb_page_read(s->stream, link, b) != 0) return nullptr;
        int count = vdb_page_row_count(b, length);
        if (count < 0) return nullptr;
        s->current_page = link;
        s->page_count = count;
        s->slot = 0;
    }
}

// Frees the memory the scan owns, including the data of its row test. It neither unlinks the scan
// nor gives back its order list, so vdb_scan_close does both first; open_scan may call it directly
// for a scan not yet linked.
void free_scan(VdbScan* s) {
    vdb_pos_drop_all(s);
    free_sorted_rows(s);
    sm_ffree(s->holder);
    sm_ffree(s->keys);
    sm_ffree(s->map);
    sm_ffree(s->later_map);
    sm_ffree(s->build_map);
    sm_ffree(s->steps);
    sm_ffree(s->later_steps);
    sm_ffree(s->row_test_data);
    sm_ffree(s);
}

void unlink_scan(VdbScan* s) {
    // The head is moved only when it really is this scan, so a scan that was never linked does not
    // cut the list.
    if (s->prev != nullptr) s->prev->next = s->next;
    else if (vdb_engine.scans == s) vdb_engine.scans = s->next;
    if (s->next != nullptr) s->next->prev = s->prev;
    s->next = s->prev = nullptr;
}

// Fills the scan's sort keys from the bindings of a sorting column list.
int set_sort_keys(VdbScan* s, VdbColumn* list, int count) {
    VdbTableDesc* t = s->table;
    // A key count above 0 is what makes the rest of the code treat the scan as sorted:
    // vdb_scan_rewind then sorts, and vdb_scan_fetch reads the sorted result.
    s->key_count = count;
    s->keys = static_cast<VdbSortKey*>(sm_fmalloc(sizeof(VdbSortKey) * static_cast<size_t>(count)));
    if (s->keys == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    std::memset(s->keys, 0, sizeof(VdbSortKey) * static_cast<size_t>(count));
    // Key offsets point into the stored row, whose first byte is the status. For columns of stored
    // lengths 10 and 4 the first value starts at 1 and the second at 11 plus the indicator width.
    int offset = 1;
    for (int i = 0; i < t->ncols; i++) {
        const VdbColumn& column = t->columns[i];
        for (int j = 0; j < count; j++) {
            if (!same_table_name(list[j].name, column.name)) continue;
            // The list may name the columns in any order; sortpos, counted from 0, says which key
            // a column is. For a sort by b, then a, b has 0 and a has 1, so keys[0] gets the
            // offset of b. A place outside the key array is refused before it is written.
            int place = list[j].sortpos;
            // The stored bytes are compared by the column's own type.
            VdbCompareFn compare = vdb_compare_for_type(column.type);
            if (place < 0 || place >= count || place > t->ncols || compare == nullptr) {
                vdb_error = VDB_E_BAD_SORT_POSITION;
                return -1;
            }
            s->keys[place] = {compare, offset, column.length, list[j].direction};
        }
        offset += column.length + VDB_INDICATOR_WIDTH;
    }
    return 0;
}

// Makes the steps of a map into *steps (made on first use); their count in
// *n. 0, or -1 with code 1.
int make_steps(const VdbScan* s, const int16_t* map, VdbDeliveryStep** steps, int* n) {
    // The array has room for one step per table column and is kept, so a later map of the same
    // scan overwrites it without a new allocation.
    if (*steps == nullptr) {
        *steps = static_cast<VdbDeliveryStep*>(sm_fmalloc(sizeof(VdbDeliveryStep) * static_cast<size_t>(s->table->ncols)));
        if (*steps == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    *n = vdb_delivery_steps(s->table, map, *steps);
    return 0;
}

// Makes the scan's delivery map for a list. 0, or -1 with code 1.
int map_list(VdbScan* s, VdbColumn* list, int count) {
    if (s->map == nullptr) {
        s->map = static_cast<int16_t*>(sm_fmalloc(sizeof(int16_t) * static_cast<size_t>(s->table->ncols)));
        if (s->map == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    vdb_delivery_map(s->table, list, count, s->map);
    // These two fields tell hold_row that the map fits the list it is given. The comparison is by
    // address and count, as in build_map.
    s->map_list = list;
    s->map_count = count;
    return make_steps(s, s->map, &s->steps, &s->nsteps);
}

// Makes a row the scan's current row and delivers it into the list.

int hold_row(VdbScan* s, const uint8_t* row, int32_t position, VdbColumn* list, int count) {
    VdbTableDesc* t = s->table;
    if (s->holder == nullptr) {
        s->holder = static_cast<VdbRowHolder*>(sm_fmalloc(sizeof(VdbRowHolder)));
        if (s->holder == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    int length = scan_row_length(s);
    // The row still lies in a page buffer, the scratch area or the sort's memory, all of which
    // change with later calls. The copy is what update, delete and copy work from, and what
    // vdb_scan_deliver_later delivers from.
    std::memcpy(s->holder->bytes, row, static_cast<size_t>(length));
    s->holder->position = position;
    s->holder->length = length;
    if (list == nullptr) return 0;
    // While the list and count stay the same the existing map is used, even one that
    // vdb_scan_deliver_only has narrowed. A fetch into another list replaces it with a full map,
    // and the narrowing is gone.
    if ((s->map_list != list || s->map_count != count) && map_list(s, list, count) != 0) return -1;
    vdb_deliver_row_steps(s->holder->bytes, t, list, s->steps, s->nsteps);
    return 0;
}

}  // namespace

// ---- Catalog and descriptors -----------------------------------------------------

VdbTableDesc* vdb_table_open(VdbDatabase* db, const char* name) {
    if (db == nullptr || db->stream == nullptr || name == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return nullptr;
    }
    // A cached descriptor is returned without reading the catalog again, so its column list and
    // first page must be kept true by whoever changes them. The pointer belongs to the cache, not
    // to the caller.
    if (VdbTableDesc* cached = find_cached(db, name); cached != nullptr) return cached;
    VdbPageBuffer* b = catalog_reader(db, "systabs");
    if (b == nullptr) return nullptr;
    int32_t page = 0;
    int offset = 0;
    int found = find_systabs_row(db, b, name, &page, &offset);
    if (found < 0) return nullptr;
    if (found == 0) {
        vdb_error = VDB_E_NO_TABLE;
        return nullptr;
    }
    const uint8_t* row = b->bytes + offset;
    // The fields are copied out now because b may be the default buffer, which load_columns may
    // use again for the pages of syscols; row would then point at other bytes.
    int ttype = vdb_get_i16(row + VDB_SYSTABS_TTYPE);
    int ncols = vdb_get_i16(row + VDB_SYSTABS_NCOLS);
    int32_t first = vdb_get_i32(row + VDB_SYSTABS_SEEK);
    // Only systabs begins on the page inside page 0.
    bool first_sound = first == 0 || (vdb_is_page_position(first) &&
                                      (first != VDB_SYSTABS_FIRST || same_table_name(name, "systabs")));
    if (ncols < 1 || ncols > kMaxColumns || !first_sound) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    VdbTableDesc* t = new_descriptor(db, name, ncols);
    if (t == nullptr) return nullptr;
    // The read-only bit of the database is added to the descriptor in memory and not to the
    // catalog row.
    t->ttype = static_cast<int16_t>(ttype | (db->readonly ? VDB_TTYPE_READONLY : 0));
    // This is the place in the file of the row's first-page field. append_row writes the first
    // page there, and vdb_forget_dead_descriptors steps back from it to the row's status byte.
    t->seek_position = page + offset + VDB_SYSTABS_SEEK;
    t->first_page = first;
    t->append = 0;
    // The descriptor enters the cache only once its columns are complete, so find_cached cannot
    // give out a half-filled one.
    if (load_columns(t) != 0) {
        free_descriptor(t);
        return nullptr;
    }
    cache_insert(t);
    return t;
}

int vdb_table_column_count(VdbDatabase* db, const char* name) {
    VdbTableDesc* t = vdb_table_open(db, name);
    return t != nullptr ? t->ncols : -1;
}

int vdb_table_describe(VdbDatabase* db, const char* name, VdbColumn* list, int capacity, int* count) {
    VdbTableDesc* t = vdb_table_open(db, name);
    if (t == nullptr) return -1;
    // Fills as many entries as fit but reports the full number: for 5 columns and a capacity of 3,
    // three entries are written and count becomes 5. The lengths are those of value buffers, which
    // may differ from the stored widths.
    for (int i = 0; i < t->ncols && i < capacity; i++) {
        const VdbColumn& c = t->columns[i];
        VdbColumn& out = list[i];
        copy_name(out.name, c.name);
        out.type = c.type;
        switch (c.type) {
            case VDB_TYPE_DOUBLE: out.length = 8; break;
            case VDB_TYPE_DATETIME: out.length = kTimeRecordLength; break;
            case VDB_TYPE_CHAR: out.length = c.length; break;
            default: out.length = 4; break;
        }
        out.notnull = c.notnull;
    }
    if (count != nullptr) *count = t->ncols;
    return 0;
}

int vdb_columns_check(const VdbColumn* columns, int ncols) {
    // A table without columns is refused here, which also keeps the later allocations and the row
    // length from being 0.
    if (ncols <= 0 || columns == nullptr) {
        vdb_error = VDB_E_BAD_COLUMN_TYPE;
        return -1;
    }
    // The row's length first: it bounds the number of columns (every column
    // takes at least 3 bytes), so nothing after it grows with a long list.
    int sum = 0;
    for (int i = 0; i < ncols; i++) {
        int width = vdb_stored_width(columns[i].type, columns[i].length);
        if (width < 0) {
            vdb_error = VDB_E_BAD_COLUMN_TYPE;
            return -1;
        }
        // Compared before adding, so a declared width near the top of the
        // int range cannot overflow the sum.
        if (width > VDB_MAX_COLUMN_BYTES - VDB_INDICATOR_WIDTH - sum) {
            vdb_error = VDB_E_ROW_TOO_LONG;
            return -1;
        }
        sum += width + VDB_INDICATOR_WIDTH;
    }
    // Names compared byte for byte, each looked up once.
    std::unordered_set<std::string_view> names;
    names.reserve(static_cast<size_t>(ncols));
    for (int i = 0; i < ncols; i++) {
        const char* name = columns[i].name;
        // The views point into the caller's array and copy no name; the array outlives the set.
        if (!names.emplace(name, strnlen(name, VDB_NAME_SIZE)).second) {
            vdb_error = VDB_E_DUP_COLUMN;
            return -1;
        }
    }
    return 0;
}

// Walks systabs once, both to refuse a name in use and to find a slot, then writes the table's
// row, one syscols row per column, and a finished descriptor into the cache. No data page is
// allocated; the first insert does that.
int vdb_table_create(VdbDatabase* db, const char* name, VdbColumn* columns, int ncols, int ttype) {
    if (db == nullptr || db->stream == nullptr || name == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    if (db->readonly) {
        vdb_error = VDB_E_READ_ONLY;
        return -1;
    }
    if (vdb_columns_check(columns, ncols) != 0) return -1;

    VdbTableDesc* systabs = catalog_table(db, "systabs");
    if (systabs == nullptr) return -1;
    VdbPageBuffer* b = systabs->buffer;
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, db->stream) != 0) return -1;
    int32_t free_page = 0;
    int free_offset = 0;
    int free_count = 0;
    int32_t last_page = VDB_SYSTABS_FIRST;
    int last_count = 0;
    for (int32_t page = VDB_SYSTABS_FIRST; page != 0;) {
        if (vdb_page_read(db->stream, page, b) != 0) return -1;
        int rows = vdb_page_row_count(b, VDB_SYSTABS_ROW);
        if (rows < 0) return -1;
        for (int i = 0; i < rows; i++) {
            int offset = VDB_PAGE_HEADER + VDB_SYSTABS_ROW * i;
            const uint8_t* row = b->bytes + offset;
            if (row[0] == VDB_ROW_STATUS_LIVE && name_matches(row + 1, name)) {
                vdb_error = VDB_E_TABLE_EXISTS;
                return -1;
            }
            // The first deleted slot is remembered but the walk goes on to the end, because a live
            // row of the same name may come after it.
            if (row[0] == VDB_ROW_STATUS_DELETED && free_page == 0) {
                free_page = page;
                free_offset = offset;
                free_count = rows;
            }
        }
        last_page = page;
        last_count = rows;
        if (next_page(&guard, &page, b) != 0) return -1;
    }
    int offset = free_offset;
    int count = free_count;
    if (free_page != 0) {
        // The walk left another page in the buffer, and the slot's bytes and count are about to be
        // changed there.
        if (vdb_page_read(db->stream, free_page, b) != 0) return -1;
    } else {
        if (vdb_page_read(db->stream, last_page, b) != 0) return -1;
        offset = VDB_PAGE_HEADER + VDB_SYSTABS_ROW * last_count;
        count = last_count + 1;
        if (offset + VDB_SYSTABS_ROW >= vdb_page_length(last_page)) {
            if (extend_chain(db, b) < 0) return -1;
            offset = VDB_PAGE_HEADER;
            count = 1;
        }
    }
    if (buffer_set_count(db, b, count) != 0) return -1;
    uint8_t row[VDB_SYSTABS_ROW];
    std::memcpy(row, b->bytes + offset, sizeof row);
    row[0] = VDB_ROW_STATUS_LIVE;
    vdb_put_name(row + 1, name);
    vdb_put_i16(row + VDB_SYSTABS_TTYPE, ttype);
    vdb_put_i16(row + VDB_SYSTABS_NCOLS, ncols);
    vdb_put_i32(row + VDB_SYSTABS_SEEK, 0);
    if (buffer_change(db, b, VDB_REC_INSERT, offset, row, sizeof row) != 0) return -1;
    // Taken from the buffer's position and not from last_page, since extend_chain may have moved
    // the buffer to a new page.
    int32_t seek_position = b->position + offset + VDB_SYSTABS_SEEK;

    for (int i = 0; i < ncols; i++) {
        // One call per column in declaration order: the order of these rows becomes the order of
        // the columns when the table is opened again.
        if (write_syscols_row(db, name, columns[i], vdb_stored_width(columns[i].type, columns[i].length)) != 0) {
            return -1;
        }
    }

    VdbTableDesc* t = new_descriptor(db, name, ncols);
    if (t == nullptr) return -1;
    t->ttype = static_cast<int16_t>(ttype);
    // first_page and append stay 0 from the zero fill, which sends the first insert down the path
    // that allocates a page and completes the systabs row at this position.
    t->seek_position = seek_position;
    for (int i = 0; i < ncols; i++) {
        copy_name(t->columns[i].name, columns[i].name);
        t->columns[i].type = columns[i].type;
        // The stored width is kept, not the declared one, so this descriptor gives the same row
        // offsets as one that load_columns reads from the catalog.
        t->columns[i].length = vdb_stored_width(columns[i].type, columns[i].length);
        t->columns[i].notnull = columns[i].notnull != 0 ? 1 : 0;
    }
    cache_insert(t);
    return 0;
}

int vdb_create_table(VdbDatabase* db, const char* name, VdbColumn* columns, int ncols,
                     const VdbConstraintList* constraints) {
    int rc = vdb_table_create(db, name, columns, ncols, VDB_TTYPE_USER);
    // Keys are written once the table and its columns are in the catalog; the sync below runs for
    // a failed creation too, whenever the database can be written.
    if (rc == 0) rc = write_keys(db, name, constraints);
    if (db != nullptr && db->stream != nullptr && !db->readonly) vdb_db_sync(db);
    return rc;
}

VdbScan* vdb_table_create_temp(VdbColumn* columns, int ncols, bool carry_rows) {
    VdbDatabase* temp = temp_db();
    if (temp == nullptr) {
        vdb_error = VDB_E_TEMP_DATABASE;
        return nullptr;
    }
    char name[VDB_NAME_SIZE];
    // A counter supplies the name, so each temporary table gets a new one. The scan returned below
    // stands for the table: closing it drops the table, and no separate drop is needed.
    std::snprintf(name, sizeof name, "@%u", static_cast<unsigned>(vdb_engine.temp_table_counter++));
    if (vdb_table_create(temp, name, columns, ncols, VDB_TTYPE_TEMP) != 0) return nullptr;
    return vdb_scan_open(temp, name, columns, ncols, carry_rows);
}

int vdb_table_drop(VdbDatabase* db, const char* name) {
    if (db == nullptr || db->stream == nullptr || name == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    // The in-use test goes by name alone, so a scan on a table of the same name in another
    // database also blocks the drop. Both helpers set vdb_error themselves.
    if (vdb_is_system_table(name) || vdb_table_in_use(name) != 0) return -1;
    if (db->readonly) {
        vdb_error = VDB_E_READ_ONLY;
        return -1;
    }
    bool temporary = db == temp_db();
    VdbTableDesc* systabs = catalog_table(db, "systabs");
    if (systabs == nullptr) return -1;
    VdbPageBuffer* b = systabs->buffer;
    int32_t page = 0;
    int offset = 0;
    int found = find_systabs_row(db, b, name, &page, &offset);
    if (found < 0) return -1;
    if (found == 0) {
        vdb_error = VDB_E_NO_TABLE;
        return -1;
    }
    int ttype = vdb_get_i16(b->bytes + offset + VDB_SYSTABS_TTYPE);
    int32_t first = vdb_get_i32(b->bytes + offset + VDB_SYSTABS_SEEK);
    // Tested before the first change: if the chain could not be freed, the table is refused with
    // its catalog rows still whole.
    if (first != 0 && !vdb_is_page_position(first)) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    const uint8_t deleted = VDB_ROW_STATUS_DELETED;
    if (buffer_change(db, b, VDB_REC_MODIFY, offset, &deleted, 1) != 0) return -1;
    // Key rows exist for user tables, as write_keys runs from vdb_create_table alone; temporary
    // tables skip three catalog scans here.
    if ((ttype & VDB_TTYPE_USER) != 0 && delete_key_rows(db, name) != 0) return -1;

    VdbTableDesc* syscols = catalog_table(db, "syscols");
    if (syscols == nullptr) return -1;
    VdbPageBuffer* cb = syscols->buffer;
    VdbChainGuard guard;
    if (vdb_chain_guard_init(&guard, db->stream) != 0) return -1;
    int32_t first_freed = 0;
    for (int32_t p = VDB_SYSCOLS_FIRST; p != 0;) {
        if (vdb_page_read(db->stream, p, cb) != 0) return -1;
        int rows = vdb_page_row_count(cb, VDB_SYSCOLS_ROW);
        if (rows < 0) return -1;
        for (int i = 0; i < rows; i++) {
            int o = VDB_PAGE_HEADER + VDB_SYSCOLS_ROW * i;
            if (cb->bytes[o] != VDB_ROW_STATUS_LIVE || !name_matches(cb->bytes + o + 1, name)) continue;
            if (buffer_change(db, cb, VDB_REC_MODIFY, o, &deleted, 1) != 0) return -1;
            if (first_freed == 0) first_freed = p + o;
        }
        if (next_page(&guard, &p, cb) != 0) return -1;
    }
    // A hint of 0 already starts the search at the first page.
    if (first_freed != 0 && syscols->append != 0 && first_freed < syscols->append) {
        syscols->append = first_freed;
    }

    // The catalog rows that drop the table reach the file before its pages join
    // the free list: a table that is still live never has free pages.
    if (!temporary) vdb_write_back_all(db);
    if (first != 0 && vdb_free_list_append(db, first) != 0) return -1;
    if (VdbTableDesc* t = find_cached(db, name); t != nullptr) {
        // The pages of the table have just joined the free list. vdb_forget_descriptor writes a
        // buffer back, so for a temporary table it is emptied first and its old row page cannot
        // land on a freed page. Other tables had their buffers written back above.
        if (temporary && t->buffer != nullptr) vdb_page_forget(t->buffer);
        vdb_forget_descriptor(db, name);
    }
    // A dropped table stays dropped: the drop is committed at once, so no
    // later rollback of the transaction brings the table back.
    if (!temporary && vdb_tx_commit(db) == 0) vdb_tx_begin(db);
    return 0;
}

// A yes also sets vdb_error, so callers that refuse system tables can return at once. A caller
// that merely wants to know must save the code, as new_descriptor does.
int vdb_is_system_table(const char* name) {
    for (const char* system : kSystemNames) {
        if (name != nullptr && same_table_name(name, system)) {
            vdb_error = VDB_E_SYSTEM_TABLE;
            return 1;
        }
    }
    return 0;
}

int vdb_table_in_use(const char* name) {
    for (VdbScan* s = vdb_engine.scans; s != nullptr; s = s->next) {
        if (same_table_name(s->table->name, name)) {
            vdb_error = VDB_E_TABLE_IN_USE;
            return -1;
        }
    }
    return 0;
}

void vdb_forget_descriptor(VdbDatabase* db, const char* name) {
    VdbTableDesc* t = find_cached(db, name);
    if (t == nullptr) return;
    // Writes the buffer back before it is freed, so no change is lost. The caller must have made
    // sure that no scan reads the descriptor: vdb_table_drop by the in-use test,
    // vdb_forget_dead_descriptors by scan_reads.
    if (t->buffer != nullptr) vdb_page_write_back(t->buffer);
    cache_remove(t);
    free_descriptor(t);
}

void vdb_forget_database(VdbDatabase* db) {
    // Scans go before descriptors because they point to them, and closing one uses its table's
    // buffer.
    for (VdbScan* s = vdb_engine.scans; s != nullptr;) {
        if (s->table->db == db) {
            vdb_scan_close(s);
            // The closed scan is freed, so its next field cannot be followed. Starting again at
            // the head ends all the same, as each close takes one scan off the list.
            s = vdb_engine.scans;
        } else {
            s = s->next;
        }
    }
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr;) {
        VdbTableDesc* next = t->next;
        if (t->db == db) {
            if (t->buffer != nullptr) vdb_page_write_back(t->buffer);
            cache_remove(t);
            free_descriptor(t);
        }
        t = next;
    }
}

void vdb_forget_dead_descriptors(VdbDatabase* db) {
    int kept = vdb_error;
    VdbTableDesc* systabs = catalog_table(db, "systabs");
    if (systabs != nullptr) {
        for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr;) {
            VdbTableDesc* next = t->next;
            if (t->db == db && !is_catalog_name(t->name) && !scan_reads(t)) {
                // seek_position is the row's start plus VDB_SYSTABS_SEEK, so taking that off gives
                // the position of the status byte. A descriptor whose catalog row is no longer
                // live is dropped; one that a scan reads, or whose page cannot be read, stays.
                int32_t status = t->seek_position - VDB_SYSTABS_SEEK;
                int32_t page = vdb_page_of(status);
                if (vdb_page_read(db->stream, page, systabs->buffer) == 0 &&
                    systabs->buffer->bytes[status - page] != VDB_ROW_STATUS_LIVE) {
                    vdb_forget_descriptor(db, t->name);
                }
            }
            t = next;
        }
    }
    vdb_error = kept;
}

// Takes the descriptors off without writing their buffers back, so the next opening reads the
// catalog anew. One that a scan reads is left untouched, its buffer included.
void vdb_forget_stale_descriptors(VdbDatabase* db) {
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr;) {
        VdbTableDesc* next = t->next;
        if (t->db == db && !scan_reads(t)) {
            cache_remove(t);
            free_descriptor(t);
        }
        t = next;
    }
}

void vdb_forget_changed_pages(VdbDatabase* db) {
    int kept = vdb_error;
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr;) {
        VdbTableDesc* next = t->next;
        if (t->db == db) {
            // The buffer is emptied and not written, so that an older copy does not overwrite what
            // the file now holds. The append point goes back to unknown for the same reason: the
            // last page may be another one.
            if (t->buffer != nullptr) vdb_page_forget(t->buffer);
            t->append = 0;
            if (!scan_reads(t)) {
                cache_remove(t);
                free_descriptor(t);
            } else {
                // An open scan keeps the descriptor: its first page is read
                // again from the catalog as the file has it.
                uint8_t word[4];
                if (vdb_pread(db->stream, t->seek_position, word, sizeof word) == 0) {
                    int32_t first = vdb_get_i32(word);
                    // A value that is no page position is taken as "no pages", so an open scan
                    // finds its end instead of following it.
                    t->first_page = first == 0 || vdb_is_page_position(first) ? first : 0;
                }
            }
        }
        t = next;
    }
    vdb_error = kept;
}

int vdb_write_back_all(VdbDatabase* db) {
    // In page order, so that the file is written front to back; a buffer is
    // clean after its write-back (a failed one is emptied), so this ends.
    int rc = 0;
    for (;;) {
        VdbPageBuffer* lowest = nullptr;
        for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) {
            VdbPageBuffer* b = t->buffer;
            // Each round picks the dirty buffer of this database with the lowest position: dirty
            // pages at 300, 100 and 200 are written as 100, 200, 300. A failed write is remembered
            // in rc and the rest are still written.
            if (t->db == db && b != nullptr && b->dirty && (lowest == nullptr || b->position < lowest->position)) {
                lowest = b;
            }
        }
        if (lowest == nullptr) return rc;
        if (vdb_page_write_back(lowest) != 0) rc = -1;
    }
}

// ---- Scans ------------------------------------------------------------------------

namespace {

// Opens a scan; rewinds it when asked.
VdbScan* open_scan(VdbDatabase* db, const char* name, VdbColumn* list, int count, bool carry_rows, bool rewind) {
    bool sorted = false;
    // One column with a direction makes the scan sorted. Without any, the list serves for delivery
    // alone and rows come in file order.
    for (int i = 0; list != nullptr && i < count; i++) sorted = sorted || list[i].direction != 0;
    VdbTableDesc* t = vdb_table_open(db, name);
    if (t == nullptr || ensure_buffer(t) != 0) return nullptr;
    auto* s = static_cast<VdbScan*>(sm_fmalloc(sizeof(VdbScan)));
    if (s == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    // The zero fill carries meaning: no keys, no map, no sorted rows, no order list, and a guard
    // without a stream, which tells vdb_scan_fetch to start the guard itself.
    std::memset(s, 0, sizeof *s);
    s->stream = db->stream;
    s->table = t;
    s->carry_rows = carry_rows;
    if (sorted) {
        if (set_sort_keys(s, list, count) != 0) {
            free_scan(s);
            return nullptr;
        }
    } else {
        s->current_page = t->first_page;
    }
    // The scan is linked before the rewind. From then on a failure must go through vdb_scan_close,
    // which unlinks it, while a failure above needs free_scan alone.
    s->next = vdb_engine.scans;
    if (s->next != nullptr) s->next->prev = s;
    vdb_engine.scans = s;
    if (rewind && vdb_scan_rewind(s) != 0) {
        int kept = vdb_error;
        vdb_scan_close(s);
        vdb_error = kept;
        return nullptr;
    }
    return s;
}

}  // namespace

VdbScan* vdb_scan_open(VdbDatabase* db, const char* name, VdbColumn* list, int count, bool carry_rows) {
    return open_scan(db, name, list, count, carry_rows, true);
}

VdbScan* vdb_scan_open_for_insert(VdbDatabase* db, const char* name) {
    // Without the rewind no page is read and no row counted, which an insert does not need. The
    // scan can still be read, but only after vdb_scan_rewind has set its page count.
    return open_scan(db, name, nullptr, 0, false, false);
}

int vdb_scan_rewind(VdbScan* s) {
    if (s == nullptr || s->stream == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    s->slot = 0;
    s->page_count = 0;
    free_sorted_rows(s);
    VdbTableDesc* t = s->table;
    if (t->first_page == 0) {
        s->current_page = 0;
        return 0;
    }
    // A sorted scan is sorted anew at each rewind, so it shows the rows as they are now and costs
    // a full pass over the table.
    if (s->key_count > 0) return rewind_sorted(s);
    int length = vdb_row_length(t);
    if (length == 0) return -1;
    s->current_page = t->first_page;
    VdbPageBuffer* b = t->buffer;
    int count = 0;
    if (b->dirty != 0 && b->stream == s->stream && b->position != s->current_page) {
        // The buffer keeps the page it changed (an insert goes on where the
        // last one stopped); the first page is in the file as it is, and its
        // row count is read from there. The first fetch reads the page.
        uint8_t word[2];
        if (!vdb_is_page_position(s->current_page) ||
            vdb_pread(s->stream, s->current_page + 4, word, sizeof word) != 0) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        count = vdb_get_i16(word);
        // The same bound vdb_page_row_count keeps for a buffered page, needed here because the
        // count came straight from the file. The product is taken as long.
        if (count < 0 ||
            VDB_PAGE_HEADER + static_cast<long>(count) * length > vdb_page_length(s->current_page)) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
    } else {
        if (vdb_page_read(s->stream, s->current_page, b) != 0) return -1;
        count = vdb_page_row_count(b, length);
        if (count < 0) return -1;
    }
    s->page_count = count;
    return vdb_chain_guard_init(&s->guard, s->stream);
}

int vdb_scan_fetch(VdbScan* s, VdbColumn* list, int count) {
    if (s == nullptr || s->stream == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    VdbTableDesc* t = s->table;
    // A scan filled through vdb_scan_sort_add has a table without pages but rows in s->sorted, so
    // it must not be stopped here.
    if (t->first_page == 0 && s->sorted == nullptr) {
        vdb_error = VDB_E_END_OF_DATA;
        return -1;
    }
    // The guard has no stream yet when the scan was rewound on an empty table or opened for
    // inserts; it is made now, before a chain is followed.
    if (s->guard.stream == nullptr && vdb_chain_guard_init(&s->guard, s->stream) != 0) return -1;
    s->row_taken = false;
    int32_t position = 0;
    const uint8_t* row = s->key_count == 0 ? fetch_unsorted(s, &position)
                         : s->carry_rows   ? fetch_carried(s, &position)
                                           : fetch_sorted(s, &position);
    if (row == nullptr) return -1;
    ++s->delivered;
    return hold_row(s, row, position, list, count);
}

int vdb_scan_fetch_at(VdbScan* s, int32_t position, VdbColumn* list, int count) {
    if (s == nullptr || s->stream == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    VdbTableDesc* t = s->table;
    VdbPageBuffer* b = t->buffer;
    int length = vdb_row_length(t);
    if (length == 0 || b == nullptr) return -1;
    int32_t page = vdb_page_of(position);
    if (vdb_page_read(s->stream, page, b) != 0) return -1;
    int rows = vdb_page_row_count(b, length);
    if (rows < 0) return -1;
    int offset = position - page - VDB_PAGE_HEADER;
    // The position must hit the start of a live row inside the count. With rows of 20 bytes, 40
    // bytes past the header is slot 2 and needs at least 3 rows; 45 is refused. The scan's own
    // page and slot are not moved, so the next fetch goes on where it was.
    if (offset < 0 || offset % length != 0 || offset / length >= rows ||
        b->bytes[VDB_PAGE_HEADER + offset] != VDB_ROW_STATUS_LIVE) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    return hold_row(s, b->bytes + VDB_PAGE_HEADER + offset, position, list, count);
}


int vdb_scan_delivered_stretches(VdbScan* s, VdbColumn* list, int count, std::vector<VdbRowStretch>* out) {
    out->clear();
    if ((s->map_list != list || s->map_count != count || s->map == nullptr) && map_list(s, list, count) != 0) return -1;
    const VdbTableDesc* t = s->table;
    int offset = 1;
    for (int i = 0; i < t->ncols; ++i) {
        const int length = t->columns[i].length + VDB_INDICATOR_WIDTH;
        if (s->map[i] >= 0) {
            // Neighbouring delivered columns are joined into one stretch. If the first two of
            // three columns are delivered, with lengths 4 and 4, the result is one stretch at
            // offset 1 of 8 bytes plus two indicators.
            if (!out->empty() && out->back().offset + out->back().length == offset) out->back().length += length;
            else out->push_back({offset, length});
        }
        offset += length;
    }
    return 0;
}

int vdb_scan_hold(VdbScan* s, const uint8_t* row, int32_t position, VdbColumn* list, int count) {
    s->row_taken = false;
    return hold_row(s, row, position, list, count);
}

void vdb_scan_go_to(VdbScan* s, const VdbScanPlace& place) {
    s->current_page = place.page;
    s->slot = place.slot;
    s->page_count = place.page_count;
    // The walk starts over from the given place, so the steps counted so far no longer apply. A
    // guard without a stream is left for vdb_scan_fetch to make.
    if (s->guard.stream != nullptr) vdb_chain_guard_init(&s->guard, s->guard.stream);
}

int vdb_scan_insert(VdbScan* s, VdbColumn* list, int count) { return insert_row(s, list, count, false); }

int vdb_scan_deliver_only(VdbScan* s, VdbColumn* list, int count, const std::vector<char>& wanted) {
    // The full map is made first, so columns left out by an earlier call come back when they are
    // wanted now. wanted is indexed by place in the list, and places beyond its end count as not
    // wanted. The steps are remade after the narrowing, since delivery follows them and not the
    // map.
    if (map_list(s, list, count) != 0) return -1;
    for (int i = 0; i < s->table->ncols; ++i) {
        const int at = s->map[i];
        if (at >= 0 && (static_cast<size_t>(at) >= wanted.size() || wanted[static_cast<size_t>(at)] == 0)) s->map[i] = -1;
    }
    return make_steps(s, s->map, &s->steps, &s->nsteps);
}

int vdb_scan_deliver_in_two(VdbScan* s, VdbColumn* list, int count, const std::vector<char>& first,
                            const std::vector<char>& later) {
    // The later half is made first and copied away, so that the last call leaves the scan's own
    // map on the first half. hold_row then delivers the first half with each row, and
    // vdb_scan_deliver_later adds the rest on request.
    if (vdb_scan_deliver_only(s, list, count, later) != 0) return -1;
    const size_t n = sizeof(int16_t) * static_cast<size_t>(s->table->ncols);
    if (s->later_map == nullptr) {
        s->later_map = static_cast<int16_t*>(sm_fmalloc(n));
        if (s->later_map == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    std::memcpy(s->later_map, s->map, n);
    if (make_steps(s, s->later_map, &s->later_steps, &s->later_nsteps) != 0) return -1;
    s->later_list = list;
    return vdb_scan_deliver_only(s, list, count, first);
}

int vdb_scan_deliver_later(VdbScan* s) {
    // Nothing is delivered when the scan has no second half, when another list has since taken
    // over the map, or when there is no current row. None of these counts as a failure.
    if (s->later_map == nullptr || s->later_list != s->map_list || s->holder == nullptr || s->holder->length == 0) {
        return 0;
    }
    vdb_deliver_row_steps(s->holder->bytes, s->table, s->later_list, s->later_steps, s->later_nsteps);
    return 0;
}

void vdb_scan_set_row_test(VdbScan* s, VdbRowTestFn test, void* data) {
    // The scan owns the data and frees the old block before taking the new one, so the block
    // already installed must not be passed again. With a null test the data passed in is freed at
    // once.
    sm_ffree(s->row_test_data);
    s->row_test = test;
    s->row_test_data = test != nullptr ? data : nullptr;
    if (test == nullptr) sm_ffree(data);
}

int vdb_scan_sort_begin(VdbScan* s, bool sequential) {
    // Rows may be given straight to the sort only for a scan that carries its rows, has sort keys
    // and whose table has no pages; otherwise the table's own rows would be missing from the
    // result.
    if (s == nullptr || s->stream == nullptr || !s->carry_rows || s->key_count == 0 || s->table->first_page != 0) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    free_sorted_rows(s);
    s->sort_waiting = true;
    s->sort_sequential = sequential;
    return 0;
}

int vdb_scan_sort_add(VdbScan* s, VdbColumn* list, int count) {
    if (s->sort_waiting) {
        // The sort file is opened with the first row, so a result without rows makes none.
        // sort_waiting records that it is not open yet, which the end and abandon functions rely
        // on.
        if (vdb_sortfile_open(true, s->sort_sequential) != 0) return -1;
        s->sort_waiting = false;
    }
    // The row is built through the scan's map of the list, as its rows are
    // delivered into it.
    if ((s->map_list != list || s->map_count != count) && map_list(s, list, count) != 0) return -1;
    int length = 0;
    const uint8_t* built = vdb_build_row_mapped(list, s->map, s->table, nullptr, &length);
    if (built == nullptr) return -1;
    // The sort's positions count the rows from 1: nothing reads a row at its
    // position, the rows being carried in the sort.
    return vdb_sortfile_add(built, length, ++s->slot, s);
}

int vdb_scan_sort_end(VdbScan* s) {
    // slot counted the added rows until now; from here it is again the index of the next row to
    // fetch.
    s->slot = 0;
    if (s->sort_waiting) {
        // No row came: the scan is at its end, as a table without rows is.
        s->sort_waiting = false;
        s->page_count = 0;
        if (s->holder != nullptr) {
            s->holder->position = 0;
            s->holder->length = 0;
        }
        return 0;
    }
    if (vdb_sortfile_sort(s) != 0) {
        vdb_sortfile_close();
        return -1;
    }
    s->sorted = vdb_sortfile_take();
    if (s->sorted == nullptr) return -1;
    s->page_count = static_cast<int>(vdb_sorted_count(s->sorted));
    if (s->holder != nullptr) {
        s->holder->position = 0;
        s->holder->length = 0;
    }
    return 0;
}

void vdb_scan_sort_abandon(VdbScan* s) {
    s->slot = 0;
    // While still waiting no sort file has been opened by this scan, so there is none to close.
    if (s->sort_waiting) {
        s->sort_waiting = false;
        return;
    }
    vdb_sortfile_close();
}

int vdb_scan_copy_row(VdbScan* target, const VdbScan* source) {
    if (row_change_checks(target, false) != 0) return -1;
    const VdbRowHolder* holder = source != nullptr ? source->holder : nullptr;
    if (holder == nullptr || holder->length == 0) {
        vdb_error = VDB_E_NO_CURRENT_ROW;
        return -1;
    }
    // The stored bytes are taken over as they are, without going through bindings, so both tables
    // must lay out their rows alike.
    if (!vdb_same_row_layout(target, source)) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    return append_row(target, holder->bytes, holder->length);
}

bool vdb_same_row_layout(const VdbScan* a, const VdbScan* b) {
    const VdbTableDesc* x = a->table;
    const VdbTableDesc* y = b->table;
    if (x->ncols != y->ncols) return false;
    for (int i = 0; i < x->ncols; ++i) {
        const VdbColumn& p = x->columns[i];
        const VdbColumn& q = y->columns[i];
        // Names are compared as well as types, lengths and not-null flags, so tables that differ
        // in a column's name alone are not treated as alike.
        if (p.type != q.type || p.length != q.length || p.notnull != q.notnull || !same_table_name(p.name, q.name)) {
            return false;
        }
    }
    return vdb_row_length(x) > 0;
}

int vdb_scan_update(VdbScan* s, VdbColumn* list, int count) {
    if (row_change_checks(s, false) != 0) return -1;
    VdbRowHolder* holder = s->holder;
    if (holder == nullptr || holder->length == 0) {
        vdb_error = VDB_E_NO_CURRENT_ROW;
        return -1;
    }
    const int16_t* map = build_map(s, list, count);
    if (map == nullptr) return -1;
    int length = 0;
    // The row is built over the bytes of the current one, so columns that the list does not name
    // keep their values and indicators.
    const uint8_t* built = vdb_build_row_mapped(list, map, s->table, holder->bytes, &length);
    if (built == nullptr) return -1;
    uint8_t row[VDB_ROW_SCRATCH_SIZE];
    std::memcpy(row, built, static_cast<size_t>(length));
    if (vdb_journal_write(s->table->db, VDB_REC_UPDATE, holder->position, length, holder->bytes, row) != 0) {
        return -1;
    }
    // Rows of a table all have one length, so the new image goes exactly where the old one was.
    // The journal already has both images.
    write_row_bytes(s, holder->position, row, length);
    return 0;
}

int vdb_scan_delete(VdbScan* s) {
    if (row_change_checks(s, false) != 0) return -1;
    VdbRowHolder* holder = s->holder;
    if (holder == nullptr || holder->length == 0) {
        vdb_error = VDB_E_NO_CURRENT_ROW;
        return -1;
    }
    if (vdb_journal_write(s->table->db, VDB_REC_DELETE, holder->position, holder->length, holder->bytes,
                          nullptr) != 0) {
        return -1;
    }
    const uint8_t deleted = VDB_ROW_STATUS_DELETED;
    // The status byte alone changes. The slot stays counted in its page and is passed over by
    // fetches, and the offsets of the other rows do not move.
    write_row_bytes(s, holder->position, &deleted, 1);
    return 0;
}

int vdb_scan_close(VdbScan* s) {
    if (s == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    // Unlinking comes first because vdb_table_drop below refuses a table that a listed scan is
    // reading, and this scan would be one.
    unlink_scan(s);
    VdbTableDesc* t = s->table;
    // Inside a transaction the page stays in its buffer: the commit writes
    // every buffer back, in page order, and a rollback undoes it there.
    if (t->buffer != nullptr && !t->db->tx_open) vdb_page_write_back(t->buffer);
    // Must come before the drop: it looks at the table's buffer, which goes away with the
    // descriptor.
    free_order_list(s);
    if ((t->ttype & VDB_TTYPE_TEMP) != 0 && t->db == temp_db()) {
        // The name is copied because the drop frees the descriptor it is stored in.
        char name[VDB_NAME_SIZE];
        copy_name(name, t->name);
        vdb_table_drop(temp_db(), name);
    }
    free_scan(s);
    return 0;
}
