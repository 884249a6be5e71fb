// Query execution (see exec.h).
//
// Row production is a loop over the FROM entries of a query block, the join
// position being the entry advanced next. A fetched row of an outer entry
// descends into its inner neighbour when the WHERE condition, evaluated in
// prefilter mode, can still hold; a row of the innermost entry is a candidate
// row, taken when the full condition is true. In a grouped query the fetches
// stop at the end of each entry's current group (the scans are sorted by the
// grouping columns), and a complete group of the outermost entry ends with
// its aggregates finished, HAVING tested and one row made.
#include "vdb/exec.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/expr.h"
#include "vdb/front_pool.h"
#include "vdb/journal.h"
#include "vdb/sort.h"
#include "vdb/table.h"

int vdb_rows_affected = 0;

namespace {

// Closes a scan, keeping vdb_error.
void close_scan(VdbScan** scan) {
    if (*scan == nullptr) return;
    int kept = vdb_error;
    vdb_scan_close(*scan);
    vdb_error = kept;
    *scan = nullptr;
}

// A temporary table for the rows of a column list, and an open scan on it
// (sorted when the list has sort directions). A column whose type cannot be
// stored (a NULL constant, an expression without a type) is kept as a
// one-character column: it only ever holds nulls.
VdbScan* temp_table(VdbColumn* columns, int ncols) {
    std::vector<VdbColumn> list(columns, columns + ncols);
    for (VdbColumn& c : list) {
        if (c.type < VDB_TYPE_SMALLINT || c.type > VDB_TYPE_CHAR) {
            c.type = VDB_TYPE_CHAR;
            c.length = 1;
        } else if (c.type == VDB_TYPE_CHAR && c.length < 1) {
            c.length = 1;
        }
    }
    return vdb_table_create_temp(list.data(), ncols, true);
}

// Whether a binding's value goes into a target binding as it is, copy_plain_column
// doing what converting it would: both of one type and length, a number or a
// text, and the target with a buffer.
bool copies_plainly(const VdbColumn* from, const VdbColumn& target) {
    if (from == nullptr || from->type != target.type || from->length != target.length || target.value == nullptr) {
        return false;
    }
    const int t = from->type;
    return t == VDB_TYPE_SMALLINT || t == VDB_TYPE_INTEGER || t == VDB_TYPE_REAL || t == VDB_TYPE_DOUBLE ||
           t == VDB_TYPE_CHAR;
}

// The binding a select item copies as it is: a plain column whose binding
// has the target's type and length (a number or a text), or null.
const VdbColumn* plain_column_source(const VdbExpr* item, const VdbColumn& target) {
    if (item->kind != VDB_NODE_COLUMN || item->column == nullptr) return nullptr;
    const VdbColumnUsage* usage = item->column->usage;
    if (usage == nullptr || usage->grouping || usage->novalue) return nullptr;
    return copies_plainly(usage->column, target) ? usage->column : nullptr;
}

// Copies a plain column's binding into a target of its type and length, as
// evaluating it and converting the value would: a null leaves the target's
// value as it was, a text is copied up to its terminator (at most the
// length) and ended there.
void copy_plain_column(const VdbColumn* from, VdbColumn* to) {
    if (from->indicator == -1 || from->value == nullptr) {
        to->indicator = -1;
        return;
    }
    to->indicator = 0;
    if (to->length <= 0) {
        if (from->type == VDB_TYPE_CHAR) static_cast<char*>(to->value)[0] = '\0';
        return;
    }
    if (from->type == VDB_TYPE_CHAR) {
        const auto* text = static_cast<const char*>(from->value);
        const size_t n = strnlen(text, static_cast<size_t>(to->length));
        std::memmove(to->value, text, n);
        static_cast<char*>(to->value)[n] = '\0';
        return;
    }
    const int size = from->type == VDB_TYPE_DOUBLE ? 8 : 4;
    std::memcpy(to->value, from->value, static_cast<size_t>(std::min(to->length, size)));
}

// Evaluates the select list of a query into target.
int eval_select(VdbQuerySpec* q, VdbColumn* target) {
    int i = 0;
    for (VdbExpr* item = q->select ? q->select->first : nullptr; item && i < q->nselect; item = item->next, ++i) {
        if (const VdbColumn* from = plain_column_source(item, target[i]); from != nullptr) {
            copy_plain_column(from, &target[i]);
            continue;
        }
        VdbValue v;
        if (vdb_eval_value(item, &v, 0, nullptr) != 0) return vdb_error;
        if (vdb_column_from_value(&target[i], &v) != 0) return vdb_error;
    }
    return vdb_error;
}

// Ends a group of rows: finishes the aggregates and tests HAVING, in a
// grouped query with only the grouping columns having values; when HAVING
// holds the select list is evaluated into target. Sets *made when a row was
// made. Returns vdb_error.
int finish_group(VdbQuerySpec* q, bool grouped, VdbColumn* target, bool* made) {
    *made = false;
    VdbQueryBlock* b = q->block;
    if (vdb_agg_finish_all(b) != 0) return vdb_error;
    // The columns' flags as they were, kept on the stack for the usual few
    // columns (a query of many groups finishes a group for each).
    constexpr size_t kKeptHere = 32;
    int here[kKeptHere];
    std::vector<int> more;
    int* flags = here;
    if (grouped) {
        size_t n = 0;
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            for (VdbColumnUsage* u = f->usage.first; u; u = u->next) ++n;
        }
        if (n > kKeptHere) {
            more.resize(n);
            flags = more.data();
        }
        size_t k = 0;
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            for (VdbColumnUsage* u = f->usage.first; u; u = u->next) {
                flags[k++] = u->novalue;
                if (!u->grouping) u->novalue = 1;
            }
        }
    }
    int truth = vdb_eval_condition(q->having, 0);
    if (vdb_error == 0 && truth == VDB_TRUE && eval_select(q, target) == 0) {
        ++q->rows;
        *made = true;
    }
    if (grouped) {
        size_t k = 0;
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            for (VdbColumnUsage* u = f->usage.first; u; u = u->next) u->novalue = flags[k++];
        }
    }
    return vdb_error;
}

// ---- Equality joins ------------------------------------------------------------
//
// An inner FROM entry of an ungrouped query that the WHERE condition ties to an
// entry before it by an equality of two columns (a conjunct at the top level
// of the condition) is not read whole for every row of the outer entries: its
// copy is indexed once by the hash of its column's values, and each outer row
// reads only the rows whose value hashes like its own. The full condition is
// still evaluated on every row read, so the index only skips rows on which
// the equality is false or unknown (a null never matches); the rows come in
// the order the nested loop gives, since each hash's rows are kept in scan
// order. Each entry of the index carries the stored fields of its row that
// the query reads, so an outer row's matches are taken from the index itself:
// reading each at its position in the table went through the page cache once
// a row, a read of the file for nearly every row once the table outgrew the
// cache. The index takes at most the join memory (the smaller of the work and
// the sort memory, as it is sorted); a larger one is built in a temporary
// file instead: its entries (hash, place in scan order, position, fields) go
// there as the rows are read, in runs that fill the join memory, each sorted
// in memory by bucket and scan order before it is written; the runs are then
// merged there, and only the buckets' starts stay in memory (at most an
// eighth of the join memory: the buckets grow longer instead; counted as the
// runs are written), with a filter of the hashes (an eighth more, three bits
// a hash) so that an outer row whose hash is not there reads nothing: an
// outer table many times larger than the index's once read the file for
// every row. An outer row reads its bucket's
// entries from the file, one stretch of it, so a join stays one reading of
// each side and a read of the matching entries whatever its size, and its
// rows come in the same order as from an index in memory.
//
// A block of two entries tied so may be read with the index over the
// smaller one: while the inner entry's rows are indexed the outer entry is
// read along, a row for each, without delivering anything; when the outer
// entry ends first, the partial index is dropped, the two entries change
// places and the former outer entry is indexed. The rows then come in the
// order of the larger entry's scan, and the index takes the memory of the
// smaller side only. That is done only where the order of the rows cannot be
// seen: the rows of a SELECT or of the query of an INSERT come in the order
// of the FROM entries as written, and so do the values a sum of reals adds
// (or a MIN or MAX meets among equal values of different bytes); there the
// inner entry is indexed, whichever is the smaller.
//
// An inner entry whose integer key never goes down in the order its scan
// reads (rows stored in key order, as numbered rows often are) needs no
// index: one reading checks that order, and the entry is then read along
// with the outer rows while their keys do not go down either, as a merge of
// two ordered lists. The rows of one key are read again from their first
// for each outer row of that key, in scan order, so the rows come as the
// nested loop gives them. An outer key lower than the one before ends the
// merge: the entry is indexed by hash then, and read so from that outer row
// on.

// A filter of 32-bit hashes, three bits a hash: a hash that was never added
// is mostly refused, one that was is always let through.
struct HashFilter {
    std::vector<uint64_t> words;
    int bits = 0;  // log2 of its bits
    // Takes at most the given bytes (at least 8).
    void make(size_t bytes) {
        bits = 6;
        while (bits < 40 && (size_t{1} << (bits + 1)) / 8 <= bytes) ++bits;
        words.assign((size_t{1} << bits) / 64, 0);
    }
    void three(uint32_t hash, uint64_t out[3]) const {
        const uint64_t x = hash * 0x9E3779B97F4A7C15ULL;
        const uint64_t y = (x ^ (x >> 29)) * 0xBF58476D1CE4E5B9ULL;
        const int shift = 64 - bits;
        out[0] = x >> shift;
        out[1] = (x << 20) >> shift;
        out[2] = y >> shift;
    }
    void add(uint32_t hash) {
        uint64_t b[3];
        three(hash, b);
        for (uint64_t k : b) words[k / 64] |= uint64_t{1} << (k % 64);
    }
    bool may_hold(uint32_t hash) const {
        uint64_t b[3];
        three(hash, b);
        for (uint64_t k : b) {
            if ((words[k / 64] & (uint64_t{1} << (k % 64))) == 0) return false;
        }
        return true;
    }
};

struct PairJoin;
void drop_pair_join(PairJoin* p);

// The stored field of an entry's integer key column in its scan's rows
// (offset -1: none), read there from rows that are not delivered.
struct JoinKeyField {
    int offset = -1;
    int type = 0;
    int length = 0;
};

}  // namespace

struct VdbJoinIndex {
    VdbExpr* inner_key = nullptr;  // the entry's column
    VdbExpr* outer_key = nullptr;  // the column of an entry before it
    int type = 0;                  // the type the two are compared in
    int state = 0;                 // 0 not built, 1 built, 2 merged, -1 not usable
    uint32_t mask = 0;             // buckets - 1
    // In a file, bucket b's entries are entries starts[b] to starts[b + 1] - 1;
    // in memory, starts[b] is the first row of bucket b's chain (kNoRow: none).
    std::vector<uint32_t> starts;
    struct Row {
        uint32_t hash;
        int32_t position;
        // Its place in the scan's order. In memory, once the index is
        // built, the next row of its bucket instead (kNoRow after the last):
        // a row's place is then its index among the rows and their fields.
        uint32_t seq;
    };
    static constexpr uint32_t kNoRow = UINT32_MAX;
    // Items in one block that grows by reallocation: a large block grows
    // where the system can move its pages, without a copy of it beside the
    // new one (which doubled the peak memory of a large index).
    template <typename T>
    class Grown {
    public:
        Grown() = default;
        ~Grown() { std::free(data_); }
        Grown(const Grown&) = delete;
        Grown& operator=(const Grown&) = delete;
        size_t size() const { return size_; }
        T* begin() { return data_; }
        T* end() { return data_ + size_; }
        const T& operator[](size_t i) const { return data_[i]; }
        const T* at(size_t i) const { return data_ + i; }
        // Drops the items, keeping the memory for more.
        void empty_out() { size_ = 0; }
        void clear() {
            std::free(data_);
            data_ = nullptr;
            size_ = capacity_ = 0;
        }
        // Appends n items: false when memory runs out.
        bool append(const T* items, size_t n) {
            if (size_ + n > capacity_) {
                size_t grown = std::max<size_t>(capacity_ * 2, 1024);
                while (grown < size_ + n) grown *= 2;
                void* block = std::realloc(data_, grown * sizeof(T));
                if (block == nullptr) return false;
                data_ = static_cast<T*>(block);
                capacity_ = grown;
            }
            if (n > 0) std::memcpy(data_ + size_, items, n * sizeof(T));
            size_ += n;
            return true;
        }
        bool push(const T& item) { return append(&item, 1); }

    private:
        T* data_ = nullptr;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };
    Grown<Row> rows;
    // The carried fields: the stretches of a stored row the query reads, and
    // for each row in memory their bytes, carry bytes a row (row seq's at
    // seq * carry).
    std::vector<VdbRowStretch> stretches;
    size_t carry = 0;
    Grown<uint8_t> carried;
    // A row rebuilt from its carried fields (the others left null), as the
    // scan's table lays it out.
    std::vector<uint8_t> image;
    // An index built in a file (see above): its entries (the hash, then the
    // position, native order, then the carried fields), sorted by bucket and
    // position; a window of them read at a time.
    struct Spill {
        FILE* stream = nullptr;
        char* name = nullptr;
        size_t count = 0;             // entries written
        size_t run = 0;               // entries of each sorted run written (but the last)
        // A filter of the hashes written: an outer row whose hash is not
        // there reads nothing from the file.
        HashFilter filter;
        std::vector<uint8_t> window;  // entries window_first to window_first + window_count - 1
        size_t window_first = 0;
        size_t window_count = 0;
    } spill;
    // A join by pairs (see below), made at the first outer row instead of
    // an index when the inner entry's index would be past the join memory;
    // null when none.
    PairJoin* pairs = nullptr;
    bool entered = false;  // an outer row has reached the entry since the query opened
    // The entry is read in a grouped query: through its hash table only,
    // neither merged with nor joined by pairs to an outer scan, whose rows
    // come group by group.
    bool grouped = false;
    // The block's condition: a join by pairs tests it on the outer side's
    // rows (the inner side's columns unknown) before it keeps them.
    VdbExpr* where = nullptr;
    // The entry's rows are known to end before the outer entry's: the two
    // changed places when the outer entry ended first, read along with the
    // rows of this one. Its index is then built alone, without reading the
    // outer entry along again, and a join by pairs is left for an index
    // past the join memory.
    bool ends_first = false;
    // build_join_index kept the rows it read when its rival ended first;
    // every_row_kept: none of them was left out for a null key.
    bool kept_read = false;
    bool every_row_kept = true;
    ~VdbJoinIndex() {
        drop_spill();
        drop_pair_join(pairs);
    }
    void drop_spill() {
        if (spill.stream != nullptr) sys_fclose(spill.stream);
        vdb_temp_file_remove(spill.name);
        spill = Spill{};
    }
    uint32_t probe = 0;            // the current outer row's hash
    size_t next = 0;               // its candidates still to read
    size_t end = 0;
    // The merge (state 2). The run is the rows of the key the outer rows
    // last met; the row ahead is the first row after the run whose key is
    // not null, read when ahead_known.
    struct Merge {
        bool outer_seen = false;
        int32_t outer_last = 0;   // the key of the outer row before
        bool run = false;         // the run holds the rows of run_key
        int32_t run_key = 0;
        int32_t run_first = 0;    // the position of its first row
        VdbScanPlace run_after_first{};
        bool ahead_known = false;
        bool at_end = false;      // the scan ended after the run: no row ahead
        int32_t ahead_key = 0;
        int32_t ahead_position = 0;
        VdbScanPlace ahead_after{};
        int step = 0;             // 0 no rows for the current outer row, 1 the first to read, 2 the rest
        // The key's field in the stored rows, read there from rows that are
        // only passed over.
        JoinKeyField key_field;
    } merge;
};

namespace {

bool is_number_type(int t) { return t >= VDB_TYPE_SMALLINT && t <= VDB_TYPE_DOUBLE; }

// The FROM entry of a block a column node reads, or null.
VdbFromEntry* column_entry(VdbQueryBlock* b, const VdbExpr* e) {
    if (e == nullptr || e->kind != VDB_NODE_COLUMN || e->column == nullptr || !e->column->same_block) return nullptr;
    const VdbColumnUsage* usage = e->column->usage;
    if (usage == nullptr || usage->column == nullptr) return nullptr;
    for (VdbFromEntry* f = b->from.first; f; f = f->next) {
        for (const VdbColumnUsage* u = f->usage.first; u; u = u->next) {
            if (u == usage) return f;
        }
    }
    return nullptr;
}

bool is_before(const VdbFromEntry* outer, const VdbFromEntry* inner) {
    for (const VdbFromEntry* f = inner->previous; f; f = f->previous) {
        if (f == outer) return true;
    }
    return false;
}

// Whether an expression is a number worked out from number columns of
// entries before f (inner false) or of f itself (inner true), number
// constants and + - * / alone (at least one column): its value, null or a
// number, never fails to come.
bool number_expression_of(VdbQueryBlock* b, const VdbFromEntry* f, bool inner, const VdbExpr* e, bool* has_column) {
    if (e == nullptr) return false;
    switch (e->kind) {
    case VDB_NODE_CONSTANT: return is_number_type(e->value.type);
    case VDB_NODE_COLUMN: {
        const VdbFromEntry* entry = column_entry(b, e);
        if (entry == nullptr || !(inner ? entry == f : is_before(entry, f)) ||
            !is_number_type(e->column->usage->column->type)) {
            return false;
        }
        *has_column = true;
        return true;
    }
    case VDB_NODE_OPERATOR: {
        const bool binary = e->op == VDB_OP_ADD || e->op == VDB_OP_SUB || e->op == VDB_OP_MUL || e->op == VDB_OP_DIV;
        const bool unary = e->op == VDB_OP_PLUS || e->op == VDB_OP_NEG;
        if (!(binary && e->nops == 2) && !(unary && e->nops == 1)) return false;
        for (int i = 0; i < e->nops; ++i) {
            if (!number_expression_of(b, f, inner, e->operands[i], has_column)) return false;
        }
        return true;
    }
    default: return false;
    }
}

// The type of a number expression (number_expression_of), or -1.
int number_expression_type(VdbExpr* e) {
    VdbValue described;
    const int kept = vdb_error;
    const int rc = vdb_eval_value(e, &described, 1, nullptr);
    vdb_error = kept;
    return rc == 0 && is_number_type(described.type) ? described.type : -1;
}

// Finds in the top-level conjuncts of a condition an equality between a column
// of f and a column of an entry before f, both numbers or both texts, or else
// between two numbers, one worked out from f's columns alone and the other
// from those of entries before f (number_expression_of): each side's values
// are then hashed as its columns' would be.
bool find_join_equality(VdbQueryBlock* b, VdbFromEntry* f, VdbExpr* e, VdbJoinIndex* index) {
    if (e == nullptr || e->kind != VDB_NODE_OPERATOR) return false;
    if (e->op == VDB_OP_AND && e->nops == 2) {
        return find_join_equality(b, f, e->operands[0], index) || find_join_equality(b, f, e->operands[1], index);
    }
    if (e->op != VDB_OP_EQ || e->nops != 2) return false;
    for (int side = 0; side < 2; ++side) {
        VdbExpr* mine = e->operands[side];
        VdbExpr* other = e->operands[1 - side];
        VdbFromEntry* outer = column_entry(b, other);
        if (column_entry(b, mine) != f || outer == nullptr || !is_before(outer, f)) continue;
        int a = mine->column->usage->column->type;
        int c = other->column->usage->column->type;
        bool numbers = is_number_type(a) && is_number_type(c);
        bool texts = a == VDB_TYPE_CHAR && c == VDB_TYPE_CHAR;
        if (!numbers && !texts) continue;
        index->inner_key = mine;
        index->outer_key = other;
        index->type = vdb_common_type(a, c);
        return index->type != -1;
    }
    for (int side = 0; side < 2; ++side) {
        VdbExpr* mine = e->operands[side];
        VdbExpr* other = e->operands[1 - side];
        bool inner_column = false;
        bool outer_column = false;
        if (!number_expression_of(b, f, true, mine, &inner_column) || !inner_column ||
            !number_expression_of(b, f, false, other, &outer_column) || !outer_column) {
            continue;
        }
        const int a = number_expression_type(mine);
        const int c = number_expression_type(other);
        if (a == -1 || c == -1) continue;
        index->inner_key = mine;
        index->outer_key = other;
        index->type = vdb_common_type(a, c);
        return index->type != -1;
    }
    return false;
}

// Whether both keys of a join are columns (a key worked out by an
// expression is hashed, never merged).
bool keys_are_columns(const VdbJoinIndex* index) {
    return index->inner_key->kind == VDB_NODE_COLUMN && index->outer_key->kind == VDB_NODE_COLUMN;
}

long column_place(const VdbFromEntry* f, const VdbColumn* column);
int deliver_referenced(VdbFromEntry* f, VdbScan* scan);
bool condition_columns(const VdbExpr* e, const VdbFromEntry* f, std::vector<char>* wanted);

bool integer_type(int t) { return t == VDB_TYPE_SMALLINT || t == VDB_TYPE_INTEGER; }

// Finds the stored field of an entry's integer key column in its scan's
// rows; none (offset -1) for a key of another kind.
JoinKeyField find_key_field(VdbFromEntry* f, const VdbExpr* key) {
    JoinKeyField out;
    if (key->kind != VDB_NODE_COLUMN || key->column == nullptr || key->column->usage == nullptr) return out;
    const VdbTableDesc* t = f->scan->table;
    const VdbColumn* binding = key->column->usage->column;
    int offset = 1;
    for (int i = 0; i < t->ncols; ++i) {
        const VdbColumn& column = t->columns[i];
        if (vdb_find_binding(column.name, f->columns, f->ncols, i) == binding) {
            if (!integer_type(column.type) || column.type != binding->type) return out;
            out.offset = offset;
            out.type = column.type;
            out.length = column.length;
            return out;
        }
        offset += column.length + VDB_INDICATOR_WIDTH;
    }
    return out;
}

// The key a stored row holds in its field: false when it is null.
bool stored_key(const JoinKeyField& k, const uint8_t* row, int32_t* key) {
    const uint8_t* field = row + k.offset;
    if (vdb_get_i16(field + k.length) == -1) return false;
    *key = k.type == VDB_TYPE_INTEGER ? vdb_get_i32(field) : vdb_get_i16(field);
    return true;
}

// The memory a join's index may take: it is sorted, so no more than a sort
// takes, nor than the work memory.
size_t join_memory() { return std::min(vdb_work_memory(), vdb_sort_memory()); }

// ---- A join index in a file ----
//
// Its entries are the hash, the place in the scan's order and the position,
// each a native 4-byte integer (the file lives only as long as the index),
// then the carried fields.
constexpr size_t kSpillHead = 12;
// Bytes of entries read from the file at a time (at least one entry).
constexpr size_t kSpillWindowBytes = 16384;

size_t spill_entry(const VdbJoinIndex* index) { return kSpillHead + index->carry; }

void spill_head_put(uint8_t* at, const VdbJoinIndex::Row& r) {
    std::memcpy(at, &r.hash, 4);
    std::memcpy(at + 4, &r.seq, 4);
    std::memcpy(at + 8, &r.position, 4);
}

VdbJoinIndex::Row spill_head_get(const uint8_t* at) {
    VdbJoinIndex::Row r{};
    std::memcpy(&r.hash, at, 4);
    std::memcpy(&r.seq, at + 4, 4);
    std::memcpy(&r.position, at + 8, 4);
    return r;
}

// A failed read or write of an index's file: its code.
int io_failed(FILE* stream) {
    vdb_io_failed(stream);
    return vdb_error;
}

// The bucket mask the external sort of an index's file orders by: its
// compare function takes nothing else, and the engine runs one statement
// at a time.
uint32_t g_spill_mask = 0;

// Orders two entries by bucket, then in the scan's order.
int spill_entry_compare(const void* a, const void* b) {
    const VdbJoinIndex::Row x = spill_head_get(static_cast<const uint8_t*>(a));
    const VdbJoinIndex::Row y = spill_head_get(static_cast<const uint8_t*>(b));
    const uint32_t bx = x.hash & g_spill_mask, by = y.hash & g_spill_mask;
    if (bx != by) return bx < by ? -1 : 1;
    return x.seq < y.seq ? -1 : (x.seq > y.seq ? 1 : 0);
}

// The buckets of an index in a file: their starts take at most an eighth of
// the join memory (the buckets grow longer instead).
uint32_t spill_buckets(size_t budget) {
    const size_t most = budget / 8 / sizeof(uint32_t);
    uint32_t buckets = 1;
    while (buckets < (1u << 30) && static_cast<size_t>(buckets) * 2 + 1 <= most) buckets <<= 1;
    return buckets;
}

// Appends the entries gathered in memory to the index's file (made on the
// first call) as one run sorted by bucket and scan order, counts them in
// their buckets, and empties the memory for more. Every run but the last
// has as many entries as the first. 0, or the code.
int spill_rows(VdbJoinIndex* index, size_t budget) {
    VdbJoinIndex::Spill& sp = index->spill;
    if (sp.stream == nullptr) {
        sp.stream = vdb_temp_file_open(&sp.name);
        if (sp.stream == nullptr) return vdb_error;
        sp.run = index->rows.size();
        const uint32_t buckets = spill_buckets(budget);
        index->mask = buckets - 1;
        index->starts.assign(static_cast<size_t>(buckets) + 1, 0);
        // The filter takes an eighth of the join memory too.
        sp.filter.make(budget / 8);
    }
    const uint32_t mask = index->mask;
    std::sort(index->rows.begin(), index->rows.end(), [mask](const VdbJoinIndex::Row& x, const VdbJoinIndex::Row& y) {
        const uint32_t bx = x.hash & mask, by = y.hash & mask;
        return bx != by ? bx < by : x.seq < y.seq;
    });
    const size_t entry = spill_entry(index);
    const size_t per_write = std::max<size_t>(kSpillWindowBytes / entry, 1);
    std::vector<uint8_t> buffer(per_write * entry);
    size_t n = 0;
    for (const VdbJoinIndex::Row& r : index->rows) {
        uint8_t* at = buffer.data() + n * entry;
        spill_head_put(at, r);
        // The run's first row is the one after the rows written before.
        const size_t place = r.seq - sp.count;
        if (index->carry > 0) std::memcpy(at + kSpillHead, index->carried.at(place * index->carry), index->carry);
        ++index->starts[(r.hash & mask) + 1];
        sp.filter.add(r.hash);
        if (++n == per_write) {
            if (os_write(sp.stream, buffer.data(), n * entry) != 0) return io_failed(sp.stream);
            n = 0;
        }
    }
    if (n > 0 && os_write(sp.stream, buffer.data(), n * entry) != 0) return io_failed(sp.stream);
    sp.count += index->rows.size();
    index->rows.empty_out();
    index->carried.empty_out();
    return 0;
}

// Ends an index in a file: merges its runs there into one sequence sorted
// by bucket and scan order, and sums the buckets' counts into their starts,
// which are all it keeps in memory. 0, or the code.
int finish_spill(VdbJoinIndex* index, size_t budget) {
    if (spill_rows(index, budget) != 0) return vdb_error;
    index->rows.clear();
    index->carried.clear();
    VdbJoinIndex::Spill& sp = index->spill;
    g_spill_mask = index->mask;
    const size_t entry = spill_entry(index);
    // The memory that gathered the entries is free again: the merge takes
    // half of it.
    if (vdb_merge_runs(&sp.stream, &sp.name, static_cast<int>(entry), static_cast<long>(sp.count),
                       static_cast<long>(sp.run), spill_entry_compare, budget / 2) != 0) {
        return vdb_error != 0 ? vdb_error : vdb_fail(VDB_E_DAMAGED);
    }
    for (uint32_t i = 0; i <= index->mask; ++i) index->starts[i + 1] += index->starts[i];
    sp.window.clear();
    sp.window_first = sp.window_count = 0;
    index->state = 1;
    return 0;
}

// An entry of an index: its hash and position and its carried fields.
struct IndexEntry {
    VdbJoinIndex::Row row;
    const uint8_t* fields;
};

// Entry i of an index in a file, valid until the next call; false with the
// code when the file cannot be read there. The file is
// read from i up to at most entry end (the end of the bucket being read).
bool index_entry(VdbJoinIndex* index, size_t i, size_t end, IndexEntry* out) {
    VdbJoinIndex::Spill& sp = index->spill;
    const size_t entry = spill_entry(index);
    if (i < sp.window_first || i >= sp.window_first + sp.window_count) {
        const size_t most = std::max<size_t>(kSpillWindowBytes / entry, 1);
        const size_t n = std::min({most, sp.count - std::min(i, sp.count), end - std::min(i, end)});
        if (n == 0) {
            vdb_fail(VDB_E_DAMAGED);
            return false;
        }
        sp.window.resize(n * entry);
        const long got = os_pread(sp.stream, static_cast<long>(i * entry), sp.window.data(), n * entry);
        if (got != static_cast<long>(n * entry)) {
            if (got < 0) io_failed(sp.stream);
            else vdb_fail(VDB_E_DAMAGED);
            return false;
        }
        sp.window_first = i;
        sp.window_count = n;
    }
    const uint8_t* at = sp.window.data() + (i - sp.window_first) * entry;
    out->row = spill_head_get(at);
    out->fields = at + kSpillHead;
    return true;
}

// Works out the fields an index over entry f carries (those its scan
// delivers) and readies the row image they are put back into. 0, or the code.
int plan_fields(VdbFromEntry* f, std::vector<VdbRowStretch>* stretches, size_t* carry, std::vector<uint8_t>* image) {
    if (vdb_scan_delivered_stretches(f->scan, f->columns, f->ncols, stretches) != 0) return vdb_error;
    *carry = 0;
    for (const VdbRowStretch& stretch : *stretches) *carry += static_cast<size_t>(stretch.length);
    // Every field the image does not carry reads as null.
    const VdbTableDesc* t = f->scan->table;
    image->assign(static_cast<size_t>(vdb_row_length(t)), 0);
    (*image)[0] = VDB_ROW_STATUS_LIVE;
    int offset = 1;
    for (int i = 0; i < t->ncols; ++i) {
        offset += t->columns[i].length;
        vdb_put_i16(image->data() + offset, -1);
        offset += VDB_INDICATOR_WIDTH;
    }
    return 0;
}

int plan_carried(VdbFromEntry* f, VdbJoinIndex* index) {
    return plan_fields(f, &index->stretches, &index->carry, &index->image);
}

// Makes the carried fields of a row (the stretches' bytes one after another)
// the current row of entry f's scan, at position, and delivers it. 0, or -1
// with the code.
int hold_fields(VdbFromEntry* f, const std::vector<VdbRowStretch>& stretches, std::vector<uint8_t>* image,
                const uint8_t* from, int32_t position) {
    for (const VdbRowStretch& stretch : stretches) {
        std::memcpy(image->data() + stretch.offset, from, static_cast<size_t>(stretch.length));
        from += stretch.length;
    }
    return vdb_scan_hold(f->scan, image->data(), position, f->columns, f->ncols);
}

// Makes an entry's row the current row of the indexed entry's scan and
// delivers it. 0, or -1 with the code.
int hold_entry(VdbFromEntry* f, const IndexEntry& e) {
    VdbJoinIndex* index = f->join;
    return hold_fields(f, index->stretches, &index->image, e.fields, e.row.position);
}

// Chains the rows of an index in memory (in the scan's order) by bucket: the
// index is built (state 1).
void chain_rows(VdbJoinIndex* index) {
    VdbJoinIndex::Grown<VdbJoinIndex::Row>& rows = index->rows;
    uint32_t buckets = 1;
    while (static_cast<size_t>(buckets) * 2 <= rows.size() && buckets < (1u << 30)) buckets <<= 1;
    index->mask = buckets - 1;
    const uint32_t mask = index->mask;
    // Each bucket's rows are chained in the scan's order (which is not
    // always the order of the rows' positions: a table's pages may come from
    // the free list).
    index->starts.assign(static_cast<size_t>(buckets), VdbJoinIndex::kNoRow);
    VdbJoinIndex::Row* row = rows.begin();
    for (size_t i = rows.size(); i-- > 0;) {
        const uint32_t bucket = row[i].hash & mask;
        row[i].seq = index->starts[bucket];
        index->starts[bucket] = static_cast<uint32_t>(i);
    }
    index->state = 1;
}

// Reads the entry's copy once and indexes its rows by their key's hash: in
// memory, or in a file when the index would not fit the join memory.
// With a rival scan (rewound), a row of it is read for each row of the entry;
// when the rival ends before the entry, the index is left unmade (state 0)
// and *rival_smaller set: with keep_read (and no file made), its rows read so
// far stay in index->rows and index->carried, unchained (each row's seq its
// place among them), kept_read set, and the entry's scan stands after them;
// else there are no rows. With past_memory, an index that would not fit the
// join memory is not built in a file: it is left unmade and *past_memory set.
int build_join_index(VdbFromEntry* f, VdbJoinIndex* index, VdbScan* rival = nullptr, bool* rival_smaller = nullptr,
                     bool* past_memory = nullptr, bool keep_read = false) {
    index->state = -1;
    index->kept_read = false;
    index->every_row_kept = true;
    index->drop_spill();
    const size_t budget = join_memory();
    if (vdb_scan_rewind(f->scan) != 0) return vdb_error;
    vdb_entry_mark(f, 0);
    VdbJoinIndex::Grown<VdbJoinIndex::Row>& rows = index->rows;
    rows.clear();
    index->carried.clear();
    int rc = plan_carried(f, index);
    // While the rows are read, only the key is delivered: the index takes
    // the other fields as they are stored.
    if (rc == 0) {
        std::vector<char> key_only(static_cast<size_t>(f->ncols), 0);
        const long key_at =
            index->inner_key->kind == VDB_NODE_COLUMN ? column_place(f, index->inner_key->column->usage->column) : -1;
        if (key_at >= 0) {
            key_only[static_cast<size_t>(key_at)] = 1;
            if (vdb_scan_deliver_only(f->scan, f->columns, f->ncols, key_only) != 0) rc = vdb_error;
        }
    }
    // A row in memory: its entry, its fields and its share of the chains'
    // starts.
    const size_t per_row = sizeof(VdbJoinIndex::Row) + index->carry + sizeof(uint32_t);
    uint32_t seq = 0;
    while (rc == 0) {
        if (vdb_scan_fetch(f->scan, f->columns, f->ncols) != 0) {
            rc = vdb_error == VDB_E_END_OF_DATA ? 0 : vdb_error;
            break;
        }
        vdb_error = 0;
        bool rival_ended = false;
        if (rival != nullptr) {
            if (vdb_scan_fetch(rival, nullptr, 0) != 0) {
                if (vdb_error != VDB_E_END_OF_DATA) {
                    rc = vdb_error;
                    break;
                }
                vdb_error = 0;
                if (!keep_read || index->spill.stream != nullptr) {
                    rows.clear();
                    index->carried.clear();
                    index->drop_spill();
                    index->state = 0;
                    *rival_smaller = true;
                    return deliver_referenced(f, f->scan) != 0 ? vdb_error : (vdb_error = 0);
                }
                // The row read last is kept with the others.
                rival_ended = true;
            }
        }
        VdbValue v;
        if (vdb_eval_value(index->inner_key, &v, 0, nullptr) != 0) {
            rc = vdb_error;
            break;
        }
        uint32_t hash = 0;
        const bool keyed = vdb_value_hash_as(&v, index->type, &hash) != 0;
        if (!keyed) index->every_row_kept = false;
        if (!keyed && !rival_ended) continue;  // never equal to anything
        if (!keyed) {
            index->state = 0;
            index->kept_read = true;
            *rival_smaller = true;
            return deliver_referenced(f, f->scan) != 0 ? vdb_error : (vdb_error = 0);
        }
        // Entries past the join memory (less the eighth that the buckets'
        // starts may take) go to the index's file (whose filter takes an
        // eighth more once it is made).
        if ((rows.size() + 1) * per_row > budget - budget / 8 || rows.size() + 1 >= VdbJoinIndex::kNoRow) {
            if (rival_ended) {
                // The rival ended first all the same: nothing is kept.
                rows.clear();
                index->carried.clear();
                index->state = 0;
                *rival_smaller = true;
                return deliver_referenced(f, f->scan) != 0 ? vdb_error : (vdb_error = 0);
            }
            if (past_memory != nullptr) {
                rows.clear();
                index->carried.clear();
                index->state = 0;
                *past_memory = true;
                return deliver_referenced(f, f->scan) != 0 ? vdb_error : (vdb_error = 0);
            }
            if (spill_rows(index, budget) != 0) {
                rc = vdb_error;
                break;
            }
        }
        const uint8_t* row = f->scan->holder->bytes;
        bool pushed = rows.push({hash, f->scan->holder->position, seq++});
        for (size_t k = 0; pushed && k < index->stretches.size(); ++k) {
            const VdbRowStretch& stretch = index->stretches[k];
            pushed = index->carried.append(row + stretch.offset, static_cast<size_t>(stretch.length));
        }
        if (!pushed) {
            rc = VDB_E_NOMEM;
            break;
        }
        if (rival_ended) {
            index->state = 0;
            index->kept_read = true;
            *rival_smaller = true;
            return deliver_referenced(f, f->scan) != 0 ? vdb_error : (vdb_error = 0);
        }
    }
    if (rc == 0 && index->spill.stream != nullptr) rc = finish_spill(index, budget);
    if (deliver_referenced(f, f->scan) != 0 && rc == 0) rc = vdb_error;
    vdb_error = rc;
    if (rc != 0) {
        rows.clear();
        index->carried.clear();
        index->drop_spill();
        index->state = -1;
        return rc;
    }
    if (index->spill.stream != nullptr) {
        index->state = 1;
        return 0;
    }
    // One or two rows a bucket: a chain's rows lie apart in memory, so a
    // long chain costs a cache miss a row (with eight rows a bucket a join
    // probing a small index for each of many outer rows took half as long
    // again); the chains' starts take two to four bytes a row.
    chain_rows(index);
    return 0;
}

// ---- A join by pairs ----
//
// An inner entry whose index would be past the join memory, in a block of
// two entries, is joined by pairs instead when the block's first row reaches
// it. The inner side is indexed in memory with the outer side read along, a
// row of each in turn, until one ends or the index passes the join memory:
// - The inner side ends first: its index in memory serves, and the outer
//   side goes on from the row it stood at.
// - The outer side ends first: its entries (hash, place in its scan's
//   order, position, carried fields) are kept in memory by hash when they
//   fit, and the inner side is read once in its order through them, each
//   meeting a pair (the two places, the two positions, both rows' fields).
//   An outer side that meets many inner rows a row (more than
//   kPairsPerOuterRow) may be better read through an index of the inner
//   side: the pairs are dropped and that index is built when the inner
//   side's index fits the join memory (probing it costs less than sorting
//   the pairs), or when the pairs outnumber the inner rows read
//   kPairsPerInnerRow times (an index in a file sorts the inner rows once,
//   the pairs would sort every meeting). Otherwise the pairs stay: an index
//   in a file would sort about as many entries as there are pairs, and
//   takes the whole join memory where the pairs' sort takes a quarter.
// - Otherwise (the inner index passed the memory first) the outer side is
//   read into memory alone: when its entries fit (an outer entry holds only
//   what the query reads of it, often far less than an inner one), the
//   inner side is read once through them as above, with no file.
// - Otherwise both sides go to files, each in kJoinPartitions parts by a hash
//   of their keys, the inner first, read along with the outer until one
//   ends; that side leaves a filter of its hashes, and the other side's rows
//   whose hash is not there are not kept. Each part of one side then meets
//   only the same part of the other: the smaller of the two is held in
//   memory by hash (in turns of what fits, when it does not) and the other
//   read through it, each meeting a pair.
// The conjuncts of the condition that read one side alone are tested on its
// rows before they make pairs: an outer row's before it is kept, an inner
// row's at its first meeting (or before it goes to a part). An integer key
// column is read from the stored rows, which are then not delivered.
// The pairs are sorted by the outer place, then the inner place (in memory,
// or in runs in a file merged once, past a quarter of the join memory): they come in
// the order the nested loop gives, so a sum of reals adds the same values in
// the same order. Each pair makes both rows the current rows of their scans
// and the condition is then evaluated on them in full, as on a row of an
// index. Each side is read at most four times in its order (the first
// readings stop at the smaller side's size or the join memory), and no file
// is read at random.

constexpr size_t kPairHead = 12;         // place, hash, position of an entry
constexpr int kPartitionShift = 58;      // 64 parts: the top six bits of a mixed hash
constexpr int kJoinPartitions = 64;
constexpr size_t kPartBuffer = 4096;     // bytes buffered for each part's file
constexpr size_t kPairsPerOuterRow = 8;
constexpr size_t kPairsPerInnerRow = 2;

uint32_t get_u32(const uint8_t* at) {
    uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

void put_u32(uint8_t* at, uint32_t v) { std::memcpy(at, &v, 4); }

int partition_of(uint32_t hash) {
    return static_cast<int>((hash * 0xD6E8FEB86659FD93ULL) >> kPartitionShift);
}

// A file of entries of one size, written through a buffer, read back in
// windows.
struct EntryFile {
    FILE* stream = nullptr;
    char* name = nullptr;
    size_t count = 0;
    std::vector<uint8_t> buffer;
    size_t buffered = 0;  // bytes
    ~EntryFile() { drop(); }
    void drop() {
        if (stream != nullptr) sys_fclose(stream);
        vdb_temp_file_remove(name);
        stream = nullptr;
        name = nullptr;
        count = buffered = 0;
        buffer.clear();
        buffer.shrink_to_fit();
    }
    int flush() {
        if (buffered == 0) return 0;
        if (stream == nullptr) {
            stream = vdb_temp_file_open(&name);
            if (stream == nullptr) return vdb_error;
        }
        // Written through to the file: it is read back with pread.
        if (os_write(stream, buffer.data(), buffered) != 0 || os_flush(stream) != 0) return io_failed(stream);
        buffered = 0;
        return 0;
    }
    int put(const uint8_t* entry, size_t size, size_t buffer_bytes) {
        if (buffer.size() < std::max(buffer_bytes, size)) buffer.resize(std::max(buffer_bytes, size));
        if (buffered + size > buffer.size() && flush() != 0) return vdb_error;
        std::memcpy(buffer.data() + buffered, entry, size);
        buffered += size;
        ++count;
        return 0;
    }
    // Entries first to first + n - 1 into out (flushed before). 0, or the code.
    int read(size_t first, size_t n, size_t size, uint8_t* out) {
        const long got = os_pread(stream, static_cast<long>(first * size), out, n * size);
        if (got != static_cast<long>(n * size)) return got < 0 ? io_failed(stream) : vdb_fail(VDB_E_DAMAGED);
        return 0;
    }
};

// One side of a join by pairs.
struct PairSide {
    VdbFromEntry* f = nullptr;
    VdbExpr* key = nullptr;
    std::vector<VdbRowStretch> stretches;
    size_t carry = 0;
    std::vector<uint8_t> image;
    size_t entry = 0;          // kPairHead + carry
    // The key's stored field: rows are read without being delivered,
    // unless tests read them (deliver).
    JoinKeyField key_field;
    bool deliver = false;
    VdbJoinIndex::Grown<uint8_t> mem;  // entries kept in memory
    uint32_t seq = 0;          // rows read
    size_t kept = 0;           // entries kept (rows with a key)
    bool ended = false;
    bool partitioned = false;
    HashFilter filter;
    std::unique_ptr<EntryFile[]> parts;  // kJoinPartitions of them once partitioned

    size_t in_memory() const { return mem.size() / std::max<size_t>(entry, 1); }
};

// The sorted pairs: each the outer place, the inner place, the outer and
// inner positions, the outer's fields, the inner's fields.
struct PairSorter {
    size_t record = 0;
    size_t run = 0;  // records of each run in the file (the memory's worth)
    VdbJoinIndex::Grown<uint8_t> mem;
    std::vector<uint8_t> one;  // a record being made
    size_t count = 0;  // records in memory
    EntryFile file;    // the runs, then the merged pairs
    std::vector<uint32_t> order;  // the records in memory in order, when no file
    // When not 0: each record's outer place is a rank below it, and the
    // records of one rank come in the order of their inner places, so
    // counting the ranks sorts them.
    size_t ranks = 0;
    std::vector<uint32_t> rank_starts;
    size_t next = 0;
    size_t total = 0;
    std::vector<uint8_t> window;
    size_t window_first = 0;
    size_t window_count = 0;
};

// Orders two pairs by their outer, then their inner place.
int pair_compare(const void* a, const void* b) {
    const uint8_t* x = static_cast<const uint8_t*>(a);
    const uint8_t* y = static_cast<const uint8_t*>(b);
    const uint32_t xo = get_u32(x), yo = get_u32(y);
    if (xo != yo) return xo < yo ? -1 : 1;
    const uint32_t xi = get_u32(x + 4), yi = get_u32(y + 4);
    return xi < yi ? -1 : (xi > yi ? 1 : 0);
}

// The records in memory in order.
void sort_pairs_in_memory(PairSorter* s) {
    s->order.resize(s->count);
    if (s->ranks > 0) {
        std::vector<uint32_t>& starts = s->rank_starts;
        starts.assign(s->ranks + 1, 0);
        for (size_t i = 0; i < s->count; ++i) ++starts[get_u32(s->mem.at(i * s->record)) + 1];
        for (size_t r = 0; r < s->ranks; ++r) starts[r + 1] += starts[r];
        for (size_t i = 0; i < s->count; ++i) {
            s->order[starts[get_u32(s->mem.at(i * s->record))]++] = static_cast<uint32_t>(i);
        }
        return;
    }
    // Each record's two places as one number, sorted beside its number:
    // the comparisons read no record. No two pairs have the same places.
    struct PlacedPair {
        uint64_t places;
        uint32_t at;
    };
    std::vector<PlacedPair> placed(s->count);
    for (size_t i = 0; i < s->count; ++i) {
        const uint8_t* r = s->mem.at(i * s->record);
        placed[i] = PlacedPair{uint64_t{get_u32(r)} << 32 | get_u32(r + 4), static_cast<uint32_t>(i)};
    }
    std::sort(placed.begin(), placed.end(), [](const PlacedPair& a, const PlacedPair& b) { return a.places < b.places; });
    for (size_t i = 0; i < s->count; ++i) s->order[i] = placed[i].at;
}

// Writes the records in memory to the sorter's file as one sorted run.
int write_pair_run(PairSorter* s) {
    sort_pairs_in_memory(s);
    for (uint32_t i : s->order) {
        if (s->file.put(s->mem.at(i * s->record), s->record, kSpillWindowBytes) != 0) return vdb_error;
    }
    if (s->file.flush() != 0) return vdb_error;
    s->count = 0;
    s->mem.empty_out();
    s->order.clear();
    return 0;
}

struct PairJoin {
    PairSide outer;
    PairSide inner;
    PairSorter pairs;
    // The conjuncts of the block's condition that read no column of the
    // inner side: an outer row one of them refuses meets no inner row.
    std::vector<VdbExpr*> outer_tests;
    // Those that read no column of the outer side: an inner row one of them
    // refuses makes no pair.
    std::vector<VdbExpr*> inner_tests;
    size_t budget = 0;
    bool done = false;
    // The outer row the last pair held (by its place): the pairs of one
    // outer row come together, and it is held once for them.
    bool outer_held = false;
    uint32_t outer_place = 0;
};

void drop_pair_join(PairJoin* p) { delete p; }

// Adds the pair of an outer and an inner entry. 0, or the code.
int add_pair(PairJoin* pj, const uint8_t* o, const uint8_t* i) {
    PairSorter& s = pj->pairs;
    if (s.count == s.run && write_pair_run(&s) != 0) return vdb_error;
    s.one.resize(s.record);
    uint8_t* at = s.one.data();
    std::memcpy(at, o, 4);
    std::memcpy(at + 4, i, 4);
    std::memcpy(at + 8, o + 8, 4);
    std::memcpy(at + 12, i + 8, 4);
    std::memcpy(at + 16, o + kPairHead, pj->outer.carry);
    std::memcpy(at + 16 + pj->outer.carry, i + kPairHead, pj->inner.carry);
    if (!s.mem.append(at, s.record)) return vdb_fail(VDB_E_NOMEM);
    ++s.count;
    ++s.total;
    return 0;
}

// Ends the pairs: sorted in memory, or their runs merged in their file.
int finish_pairs(PairJoin* pj) {
    PairSorter& s = pj->pairs;
    if (s.file.count == 0) {
        sort_pairs_in_memory(&s);
        vdb_engine.sort.last_run_records = static_cast<long>(s.count);
        vdb_engine.sort.last_run_bytes = s.count * s.record;
        return 0;
    }
    if (s.count > 0 && write_pair_run(&s) != 0) return vdb_error;
    s.mem.clear();
    if (vdb_merge_runs(&s.file.stream, &s.file.name, static_cast<int>(s.record), static_cast<long>(s.file.count),
                       static_cast<long>(s.run), pair_compare, pj->budget / 4) != 0) {
        return vdb_error != 0 ? vdb_error : vdb_fail(VDB_E_DAMAGED);
    }
    return 0;
}

// The next pair, or null at the end (or with the code set on a failure).
const uint8_t* next_pair(PairJoin* pj) {
    PairSorter& s = pj->pairs;
    if (s.next >= s.total) return nullptr;
    const size_t k = s.next++;
    if (s.file.count == 0) return s.mem.at(s.order[k] * s.record);
    if (k < s.window_first || k >= s.window_first + s.window_count) {
        const size_t n = std::min(std::max<size_t>(kSpillWindowBytes / s.record, 1), s.total - k);
        s.window.resize(n * s.record);
        if (s.file.read(k, n, s.record, s.window.data()) != 0) return nullptr;
        s.window_first = k;
        s.window_count = n;
    }
    return s.window.data() + (k - s.window_first) * s.record;
}

// Readies a side: its carried fields, its scan's fetches delivering only
// the key (nothing when the key is read from its stored field), or with
// deliver the columns the statement reads. With tested, or a stored key,
// a row held from its entry delivers those columns (for its tests).
int plan_side(PairSide* side, VdbFromEntry* f, VdbExpr* key, bool deliver, bool tested) {
    side->f = f;
    side->key = key;
    side->deliver = deliver;
    if (plan_fields(f, &side->stretches, &side->carry, &side->image) != 0) return vdb_error;
    side->entry = kPairHead + side->carry;
    side->key_field = find_key_field(f, key);
    if (deliver || tested || side->key_field.offset >= 0) return deliver_referenced(f, f->scan);
    std::vector<char> key_only(static_cast<size_t>(f->ncols), 0);
    const long key_at = key->kind == VDB_NODE_COLUMN ? column_place(f, key->column->usage->column) : -1;
    if (key_at >= 0) {
        key_only[static_cast<size_t>(key_at)] = 1;
        if (vdb_scan_deliver_only(f->scan, f->columns, f->ncols, key_only) != 0) return vdb_error;
    }
    return 0;
}

// Reads the next row of a side: 1 with its key's hash in *hash, 0 for a row
// whose key is null or converts to nothing (or after the end, side->ended
// set), or -1 with the code.
int read_key(PairSide* side, int type, uint32_t* hash) {
    VdbScan* scan = side->f->scan;
    const bool stored = side->key_field.offset >= 0;
    const bool deliver = side->deliver || !stored;
    if (vdb_scan_fetch(scan, deliver ? side->f->columns : nullptr, deliver ? side->f->ncols : 0) != 0) {
        if (vdb_error != VDB_E_END_OF_DATA) return -1;
        vdb_error = 0;
        side->ended = true;
        return 0;
    }
    ++side->seq;
    VdbValue v{};
    if (stored) {
        if (!stored_key(side->key_field, scan->holder->bytes, &v.u.i)) return 0;
        v.type = side->key_field.type;
    } else if (vdb_eval_value(side->key, &v, 0, nullptr) != 0) {
        return -1;
    }
    return vdb_value_hash_as(&v, type, hash);
}

// Makes the entry (room for side->entry bytes) of the row a side read last,
// whose key has the hash.
void make_entry(const PairSide* side, uint32_t hash, uint8_t* entry) {
    const VdbRowHolder* row = side->f->scan->holder;
    put_u32(entry, side->seq - 1);
    put_u32(entry + 4, hash);
    put_u32(entry + 8, static_cast<uint32_t>(row->position));
    uint8_t* to = entry + kPairHead;
    for (const VdbRowStretch& stretch : side->stretches) {
        std::memcpy(to, row->bytes + stretch.offset, static_cast<size_t>(stretch.length));
        to += stretch.length;
    }
}

// Reads the next row of a side into entry (room for side->entry bytes): 1
// with an entry, 0 for a row with a null key (or after the end, side->ended
// set), or -1 with the code.
int read_side(PairSide* side, int type, uint8_t* entry) {
    uint32_t hash = 0;
    const int got = read_key(side, type, &hash);
    if (got > 0) make_entry(side, hash, entry);
    return got;
}

// Puts an entry into the part of its hash.
int put_in_part(PairSide* side, const uint8_t* entry) {
    const uint32_t hash = get_u32(entry + 4);
    side->filter.add(hash);
    return side->parts[static_cast<size_t>(partition_of(hash))].put(entry, side->entry, kPartBuffer);
}

// Moves a side to parts in files: its entries in memory go there first.
int partition_side(PairJoin* pj, PairSide* side) {
    if (side->partitioned) return 0;
    side->partitioned = true;
    side->parts = std::make_unique<EntryFile[]>(kJoinPartitions);
    side->filter.make(pj->budget / 8);
    for (size_t at = 0; at < side->mem.size(); at += side->entry) {
        if (put_in_part(side, side->mem.at(at)) != 0) return vdb_error;
    }
    side->mem.clear();
    return 0;
}

// Keeps an entry of a side: in memory while the side's entries fit its
// share of the join memory, then in parts.
int keep_entry(PairJoin* pj, PairSide* side, const uint8_t* entry, size_t share) {
    ++side->kept;
    if (side->partitioned) return put_in_part(side, entry);
    if (side->mem.size() + side->entry > share) {
        if (partition_side(pj, side) != 0) return vdb_error;
        return put_in_part(side, entry);
    }
    return side->mem.append(entry, side->entry) ? 0 : vdb_fail(VDB_E_NOMEM);
}

// Entries in memory by hash: chains of their numbers in a block of entries.
struct EntryTable {
    const uint8_t* base = nullptr;
    size_t size = 0;
    uint32_t mask = 0;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> next;
    void build(const uint8_t* entries, size_t n, size_t entry) {
        base = entries;
        size = entry;
        uint32_t buckets = 1;
        while (static_cast<size_t>(buckets) < n && buckets < (1u << 30)) buckets <<= 1;
        mask = buckets - 1;
        starts.assign(buckets, VdbJoinIndex::kNoRow);
        next.assign(n, VdbJoinIndex::kNoRow);
        for (size_t k = n; k-- > 0;) {
            const uint32_t b = get_u32(entries + k * entry + 4) & mask;
            next[k] = starts[b];
            starts[b] = static_cast<uint32_t>(k);
        }
    }
    // Calls meet(entry) for each entry of the hash.
    template <typename Meet>
    int probe(uint32_t hash, Meet meet) const {
        for (uint32_t k = starts[hash & mask]; k != VdbJoinIndex::kNoRow; k = next[k]) {
            const uint8_t* e = base + static_cast<size_t>(k) * size;
            if (get_u32(e + 4) == hash && meet(e) != 0) return vdb_error;
        }
        return 0;
    }
};

// Joins part p of the two sides: the smaller part kept in memory by hash, in
// turns of what fits, the other read through it. 0, or the code.
int join_parts(PairJoin* pj, size_t p) {
    EntryFile& o = pj->outer.parts[p];
    EntryFile& i = pj->inner.parts[p];
    if (o.count == 0 || i.count == 0) return 0;
    const bool outer_held = o.count * pj->outer.entry <= i.count * pj->inner.entry;
    EntryFile& held = outer_held ? o : i;
    EntryFile& read = outer_held ? i : o;
    const size_t held_size = outer_held ? pj->outer.entry : pj->inner.entry;
    const size_t read_size = outer_held ? pj->inner.entry : pj->outer.entry;
    const size_t turn = std::max<size_t>((pj->budget - pj->budget / 4) / (held_size + 8), 1);
    std::vector<uint8_t> block;
    std::vector<uint8_t> window;
    EntryTable table;
    for (size_t first = 0; first < held.count; first += turn) {
        const size_t n = std::min(turn, held.count - first);
        block.resize(n * held_size);
        if (held.read(first, n, held_size, block.data()) != 0) return vdb_error;
        table.build(block.data(), n, held_size);
        const size_t per = std::max<size_t>(kSpillWindowBytes / read_size, 1);
        for (size_t at = 0; at < read.count; at += per) {
            const size_t m = std::min(per, read.count - at);
            window.resize(m * read_size);
            if (read.read(at, m, read_size, window.data()) != 0) return vdb_error;
            for (size_t k = 0; k < m; ++k) {
                const uint8_t* e = window.data() + k * read_size;
                const int rc = table.probe(get_u32(e + 4), [&](const uint8_t* h) {
                    return outer_held ? add_pair(pj, h, e) : add_pair(pj, e, h);
                });
                if (rc != 0) return vdb_error;
            }
        }
    }
    o.drop();
    i.drop();
    return 0;
}

enum PairOutcome { kPairsMade, kIndexInMemory, kIndexWanted };

// Adds to out the conjuncts at the top of a condition that read no column of
// entry f (where that can be told).
void conjuncts_without(VdbExpr* e, const VdbFromEntry* f, std::vector<VdbExpr*>* out) {
    if (e == nullptr) return;
    if (e->kind == VDB_NODE_OPERATOR && e->op == VDB_OP_AND && e->nops == 2) {
        conjuncts_without(e->operands[0], f, out);
        conjuncts_without(e->operands[1], f, out);
        return;
    }
    std::vector<char> wanted(static_cast<size_t>(f->ncols), 0);
    if (!condition_columns(e, f, &wanted) || std::find(wanted.begin(), wanted.end(), 1) != wanted.end()) return;
    out->push_back(e);
}

// Whether one of the tests is false on the current rows, each evaluated as
// the nested loop tests an outer row before it reads the inner side: a test
// that fails lets the row through (the pair's full test meets the failure).
bool tests_refuse(const std::vector<VdbExpr*>& tests) {
    for (VdbExpr* test : tests) {
        const int truth = vdb_eval_condition(test, 1);
        const bool failed = vdb_error != 0;
        vdb_error = 0;
        if (failed) return false;
        if (truth == VDB_FALSE) return true;
    }
    return false;
}

// Whether the inner side's tests refuse the row of an inner entry (made
// current from the entry). 0 with *refused set, or the code.
int inner_refused(PairJoin* pj, const uint8_t* entry, bool* refused) {
    *refused = false;
    if (pj->inner_tests.empty()) return 0;
    PairSide& in = pj->inner;
    if (hold_fields(in.f, in.stretches, &in.image, entry + kPairHead, static_cast<int32_t>(get_u32(entry + 8))) != 0) {
        return vdb_error;
    }
    *refused = tests_refuse(pj->inner_tests);
    return 0;
}

// Reads the outer side from its start and keeps the entries of the rows its
// tests let through (with filtered, only those whose hash the inner side's
// filter holds): in memory while they fit the share, then in parts. With
// stop_past_share, the reading stops instead when they would pass it,
// *past set. 0, or the code.
int keep_outer(PairJoin* pj, int type, size_t share, bool filtered, bool stop_past_share, bool* past) {
    PairSide& o = pj->outer;
    o.seq = 0;
    o.kept = 0;
    o.ended = false;
    o.mem.empty_out();
    if (vdb_scan_rewind(o.f->scan) != 0) return vdb_error;
    std::vector<uint8_t> entry(o.entry);
    vdb_entry_mark(pj->inner.f, 1);
    int rc = 0;
    for (;;) {
        uint32_t hash = 0;
        const int got = read_key(&o, type, &hash);
        if (got < 0) {
            rc = vdb_error;
            break;
        }
        if (o.ended) break;
        if (got == 0 || (filtered && !pj->inner.filter.may_hold(hash))) continue;
        if (!pj->outer_tests.empty() && tests_refuse(pj->outer_tests)) continue;
        if (stop_past_share && !o.partitioned && o.mem.size() + o.entry > share) {
            *past = true;
            break;
        }
        make_entry(&o, hash, entry.data());
        if (keep_entry(pj, &o, entry.data(), share) != 0) {
            rc = vdb_error;
            break;
        }
    }
    vdb_entry_mark(pj->inner.f, 0);
    return vdb_error = rc;
}

// Joins the outer side's entries in memory with the inner side read once in
// its order through them (see above). 0, or the code.
int pairs_through_outer(PairJoin* pj, VdbJoinIndex* index, PairOutcome* outcome) {
    PairSide& o = pj->outer;
    PairSide& in = pj->inner;
    PairSorter& s = pj->pairs;
    const size_t share = pj->budget - pj->budget / 8;
    vdb_engine.last_pair_join = 2;
    // The outer entries' places become their ranks (the same order): the
    // inner side is read in its order, so the pairs of each come in order
    // of their inner places and are sorted by counting.
    for (size_t k = 0; k < o.in_memory(); ++k) put_u32(o.mem.begin() + k * o.entry, static_cast<uint32_t>(k));
    s.ranks = o.in_memory();
    EntryTable table;
    table.build(o.mem.begin(), o.in_memory(), o.entry);
    const size_t most = kPairsPerOuterRow * std::max<size_t>(o.kept, 1);
    // What an index of the inner side in memory takes a row (as
    // build_join_index counts it).
    const size_t index_row = sizeof(VdbJoinIndex::Row) + in.carry + sizeof(uint32_t);
    size_t keyed = 0;     // inner rows read with a key
    size_t counted = 0;   // meetings counted, not made into pairs
    // Past `most` pairs while the inner side's index still fits the
    // join memory: the meetings are only counted until the inner side
    // ends (its index serves) or passes the memory (the pairs are made
    // after all, from its start).
    bool counting = false;
    bool settled = false;  // the pairs serve unless they outnumber the inner rows
    std::vector<uint8_t> entry(in.entry);
    while (!in.ended) {
        uint32_t hash = 0;
        const int got = read_key(&in, index->type, &hash);
        if (got < 0) return vdb_error;
        if (got == 0) continue;
        ++keyed;
        // The inner row's entry is made, and tested, at its first meeting:
        // most rows of a large inner side meet none.
        bool made = false;
        bool refused = false;
        const int rc = counting ? table.probe(hash, [&](const uint8_t*) { return ++counted, 0; })
                                : table.probe(hash, [&](const uint8_t* h) {
                                      if (!made) {
                                          made = true;
                                          make_entry(&in, hash, entry.data());
                                          if (inner_refused(pj, entry.data(), &refused) != 0) return vdb_error;
                                      }
                                      return refused ? 0 : add_pair(pj, h, entry.data());
                                  });
        if (rc != 0) return vdb_error;
        const size_t meetings = s.total + counted;
        if (meetings > most && meetings > kPairsPerInnerRow * keyed) {
            *outcome = kIndexWanted;
            vdb_engine.last_pair_join = 4;
            return 0;
        }
        if (!settled && !counting && meetings > most) counting = true;
        if (counting && keyed * index_row > share) {
            counting = false;
            settled = true;
            if (vdb_scan_rewind(in.f->scan) != 0) return vdb_error;
            in.seq = 0;
            keyed = counted = 0;
            s.file.drop();
            s.mem.empty_out();
            s.count = s.total = 0;
        }
    }
    if (counting) {
        *outcome = kIndexWanted;
        vdb_engine.last_pair_join = 4;
        return 0;
    }
    o.mem.clear();
    return finish_pairs(pj);
}

// The work of join_by_pairs once both sides are planned and rewound.
int make_pairs(PairJoin* pj, VdbJoinIndex* index, PairOutcome* outcome) {
    PairSide& o = pj->outer;
    PairSide& in = pj->inner;
    const size_t budget = pj->budget;
    const size_t share = budget - budget / 8;
    // The inner side indexed in memory, the outer side read along.
    bool outer_smaller = false;
    bool past = false;
    if (build_join_index(in.f, index, o.f->scan, &outer_smaller, &past) != 0) return vdb_error;
    if (index->state == 1) {
        *outcome = kIndexInMemory;
        vdb_engine.last_pair_join = 1;
        return 0;
    }
    *outcome = kPairsMade;
    if (plan_side(&o, o.f, o.key, !pj->outer_tests.empty(), false) != 0 ||
        plan_side(&in, in.f, in.key, false, !pj->inner_tests.empty()) != 0) {
        return vdb_error;
    }
    if (vdb_scan_rewind(o.f->scan) != 0 || vdb_scan_rewind(in.f->scan) != 0) return vdb_error;
    PairSorter& s = pj->pairs;
    s.record = 16 + o.carry + in.carry;
    s.run = std::max<size_t>((budget / 4) / s.record, 2);
    if (past) {
        // Both sides past the join memory so far. An outer side whose
        // entries fit its share is kept in memory and the inner side read
        // through it, with no file.
        bool outer_past = false;
        if (keep_outer(pj, index->type, share, false, true, &outer_past) != 0) return vdb_error;
        if (!outer_past) return pairs_through_outer(pj, index, outcome);
        // Else the inner side goes to parts, read along with the outer
        // until one ends.
        o.mem.clear();
        if (vdb_scan_rewind(o.f->scan) != 0 || partition_side(pj, &in) != 0) return vdb_error;
        std::vector<uint8_t> entry(in.entry);
        while (!in.ended && !o.ended) {
            const int got = read_side(&in, index->type, entry.data());
            if (got < 0) return vdb_error;
            bool refused = false;
            if (got > 0 && inner_refused(pj, entry.data(), &refused) != 0) return vdb_error;
            if (got > 0 && !refused && keep_entry(pj, &in, entry.data(), share) != 0) return vdb_error;
            if (in.ended) break;
            if (vdb_scan_fetch(o.f->scan, nullptr, 0) != 0) {
                if (vdb_error != VDB_E_END_OF_DATA) return vdb_error;
                vdb_error = 0;
                o.ended = true;
            }
        }
        if (partition_side(pj, &o) != 0) return vdb_error;
    }
    // The outer side, from its start: filtered by the inner side's hashes
    // when they are all known, and by its own tests.
    bool unused = false;
    if (keep_outer(pj, index->type, share, in.ended, false, &unused) != 0) return vdb_error;
    if (!o.partitioned) return pairs_through_outer(pj, index, outcome);
    // Both sides in parts: the inner side's rest filtered by the outer's.
    vdb_engine.last_pair_join = 3;
    if (partition_side(pj, &in) != 0) return vdb_error;
    std::vector<uint8_t> entry(in.entry);
    while (!in.ended) {
        uint32_t hash = 0;
        const int got = read_key(&in, index->type, &hash);
        if (got < 0) return vdb_error;
        if (got == 0 || !o.filter.may_hold(hash)) continue;
        make_entry(&in, hash, entry.data());
        bool refused = false;
        if (inner_refused(pj, entry.data(), &refused) != 0) return vdb_error;
        if (!refused && keep_entry(pj, &in, entry.data(), share) != 0) return vdb_error;
    }
    o.filter = HashFilter{};
    in.filter = HashFilter{};
    for (size_t p = 0; p < static_cast<size_t>(kJoinPartitions); ++p) {
        if (o.parts[p].flush() != 0 || in.parts[p].flush() != 0) return vdb_error;
    }
    for (size_t p = 0; p < static_cast<size_t>(kJoinPartitions); ++p) {
        if (join_parts(pj, p) != 0) return vdb_error;
    }
    return finish_pairs(pj);
}

// Whether inner entry f may be joined by pairs: the second and last entry
// of its block, both entries read in their scans' order, the outer entry
// indexing nothing.
bool pairs_possible(const VdbFromEntry* f) {
    const VdbFromEntry* o = f->previous;
    return o != nullptr && o->previous == nullptr && f->next == nullptr && o->scan != nullptr &&
           o->scan->key_count == 0 && o->join == nullptr && o->scan->holder != nullptr && o->scan->holder->length > 0 &&
           f->scan != nullptr && f->scan->key_count == 0;
}

// Joins inner entry f by pairs (see above) at the first outer row that
// reaches it, or builds its index in memory on the way when it fits; leaves
// the index unmade (state 0) when an index of the inner side serves better.
// The outer scan stands at its current row again unless pairs were made.
// 0, or the code.
int join_by_pairs(VdbFromEntry* f, VdbJoinIndex* index) {
    VdbFromEntry* o = f->previous;
    const int32_t here = o->scan->holder->position;
    const VdbScanPlace place = vdb_scan_place(o->scan);
    auto* pj = new (std::nothrow) PairJoin;
    if (pj == nullptr) return 0;
    pj->budget = join_memory();
    index->state = -1;
    pj->outer.f = o;
    pj->outer.key = index->outer_key;
    pj->inner.f = f;
    pj->inner.key = index->inner_key;
    conjuncts_without(index->where, f, &pj->outer_tests);
    conjuncts_without(index->where, o, &pj->inner_tests);
    int rc = vdb_scan_rewind(o->scan) != 0 ? vdb_error : 0;
    PairOutcome outcome = kIndexWanted;
    if (rc == 0) rc = make_pairs(pj, index, &outcome);
    if (deliver_referenced(o, o->scan) != 0 && rc == 0) rc = vdb_error;
    if (deliver_referenced(f, f->scan) != 0 && rc == 0) rc = vdb_error;
    if (rc == 0 && outcome == kPairsMade) {
        index->pairs = pj;
        index->state = 1;
        return vdb_error = 0;
    }
    delete pj;
    if (rc != 0) return vdb_error = rc;
    if (outcome == kIndexWanted) {
        index->state = 0;
        index->rows.clear();
        index->carried.clear();
    }
    vdb_scan_go_to(o->scan, place);
    if (vdb_scan_fetch_at(o->scan, here, o->columns, o->ncols) != 0) return vdb_error;
    return vdb_error = 0;
}

// Makes the next pair's rows the current rows of the two entries: 0, or -1
// with code 6 at the end or another code.
int fetch_pair(VdbFromEntry* f) {
    PairJoin* pj = f->join->pairs;
    const uint8_t* p = pj->done ? nullptr : next_pair(pj);
    if (p == nullptr) {
        if (vdb_error != 0) return -1;
        pj->done = true;
        vdb_error = VDB_E_END_OF_DATA;
        return -1;
    }
    PairSide& o = pj->outer;
    PairSide& in = pj->inner;
    if (!pj->outer_held || pj->outer_place != get_u32(p)) {
        pj->outer_held = false;
        if (hold_fields(o.f, o.stretches, &o.image, p + 16, static_cast<int32_t>(get_u32(p + 8))) != 0) return -1;
        pj->outer_held = true;
        pj->outer_place = get_u32(p);
    }
    return hold_fields(f, in.stretches, &in.image, p + 16 + o.carry, static_cast<int32_t>(get_u32(p + 12)));
}

// Whether the outer entry f has given all its rows through its inner
// entry's pairs.
bool pairs_done(const VdbFromEntry* f) {
    const VdbFromEntry* inner = f->next;
    return inner != nullptr && inner->join != nullptr && inner->join->pairs != nullptr && inner->join->pairs->done;
}

// An integer key of a row: false when it is null or not an integer.
bool integer_key(VdbExpr* key, int32_t* out) {
    VdbValue v;
    if (vdb_eval_value(key, &v, 0, nullptr) != 0) {
        vdb_error = 0;
        return false;
    }
    if (v.type != VDB_TYPE_SMALLINT && v.type != VDB_TYPE_INTEGER) return false;
    *out = v.u.i;
    return true;
}


// The next row of a merged entry's scan with its key: 0 with *has_key false
// for a null key, 1 at the end, or -1 with the code. With a stored key
// field the row is not delivered.
int fetch_key(VdbFromEntry* f, bool deliver, bool* has_key, int32_t* key) {
    const VdbJoinIndex::Merge& m = f->join->merge;
    const bool stored = !deliver && m.key_field.offset >= 0;
    if (vdb_scan_fetch(f->scan, stored ? nullptr : f->columns, stored ? 0 : f->ncols) != 0) {
        if (vdb_error != VDB_E_END_OF_DATA) return -1;
        vdb_error = 0;
        return 1;
    }
    if (!stored) {
        *has_key = integer_key(f->join->inner_key, key);
        return 0;
    }
    *has_key = stored_key(m.key_field, f->scan->holder->bytes, key);
    return 0;
}

// Reads the entry's rows once to see whether their integer keys never go
// down; when they do not, the entry is merged (state 2), its first row with
// a key the row ahead (none: the scan's end is ahead), so that the merge
// does not read again the rows before it. A key that goes down stops the
// reading, leaving the state as it was. 0, or the code.
int try_merge(VdbFromEntry* f, VdbJoinIndex* index) {
    if (!keys_are_columns(index) || !integer_type(index->inner_key->column->usage->column->type) ||
        !integer_type(index->outer_key->column->usage->column->type)) {
        return 0;
    }
    if (vdb_scan_rewind(f->scan) != 0) return vdb_error;
    vdb_entry_mark(f, 0);
    index->merge = VdbJoinIndex::Merge{};
    index->merge.key_field = find_key_field(f, index->inner_key);
    VdbJoinIndex::Merge& m = index->merge;
    bool seen = false;
    int32_t last = 0;
    for (;;) {
        bool has_key = false;
        int32_t key = 0;
        const int rc = fetch_key(f, false, &has_key, &key);
        if (rc < 0) return vdb_error;
        if (rc > 0) break;
        if (!has_key) continue;
        if (seen && key < last) return vdb_error = 0;
        if (!seen) {
            m.ahead_key = key;
            m.ahead_position = f->scan->holder->position;
            m.ahead_after = vdb_scan_place(f->scan);
        }
        seen = true;
        last = key;
    }
    m.ahead_known = true;
    m.at_end = !seen;
    index->state = 2;
    return vdb_error = 0;
}

// Reads the row ahead: the next row of the merged entry's scan whose key is
// not null. 0, or the code.
int read_ahead(VdbFromEntry* f) {
    VdbJoinIndex::Merge& m = f->join->merge;
    for (;;) {
        bool has_key = false;
        const int rc = fetch_key(f, false, &has_key, &m.ahead_key);
        if (rc < 0) return vdb_error;
        if (rc > 0) {
            m.at_end = m.ahead_known = true;
            return 0;
        }
        if (!has_key) continue;
        m.ahead_position = f->scan->holder->position;
        m.ahead_after = vdb_scan_place(f->scan);
        m.ahead_known = true;
        return 0;
    }
}

// Puts a merged entry at the first of its rows of the current outer row's
// key: the run of that key, found by reading on from the row ahead. Sets
// *gone_down when the outer key is lower than the one before. 0, or the code.
int enter_merged(VdbFromEntry* f, bool* gone_down) {
    VdbJoinIndex::Merge& m = f->join->merge;
    m.step = 0;
    int32_t key = 0;
    if (!integer_key(f->join->outer_key, &key)) return 0;
    if (m.outer_seen && key < m.outer_last) {
        *gone_down = true;
        return 0;
    }
    m.outer_seen = true;
    m.outer_last = key;
    // The entry's columns take the rows read on (marked without value at
    // the end of the outer row before).
    vdb_entry_mark(f, 0);
    if (m.run && key == m.run_key) {
        m.step = 1;
        return 0;
    }
    // The rows of the run not read yet lead to the row ahead.
    while (!m.ahead_known) {
        if (read_ahead(f) != 0) return vdb_error;
        if (m.run && !m.at_end && m.ahead_key == m.run_key) m.ahead_known = false;
    }
    if (!m.at_end && m.ahead_key < key) {
        vdb_scan_go_to(f->scan, m.ahead_after);
        do {
            m.ahead_known = false;
            if (read_ahead(f) != 0) return vdb_error;
        } while (!m.at_end && m.ahead_key < key);
    }
    m.run = false;
    if (m.at_end || m.ahead_key != key) return 0;
    m.run = true;
    m.run_key = key;
    m.run_first = m.ahead_position;
    m.run_after_first = m.ahead_after;
    m.ahead_known = false;
    m.step = 1;
    return 0;
}

// The next row of a merged entry for the current outer row: 0, or -1 with
// code 6 at the end of the run or another code.
int fetch_merged(VdbFromEntry* f) {
    VdbJoinIndex::Merge& m = f->join->merge;
    if (m.step == 1) {
        m.step = 2;
        if (vdb_scan_fetch_at(f->scan, m.run_first, f->columns, f->ncols) != 0) return -1;
        vdb_scan_go_to(f->scan, m.run_after_first);
        return 0;
    }
    while (m.step == 2) {
        bool has_key = false;
        int32_t key = 0;
        const int rc = fetch_key(f, true, &has_key, &key);
        if (rc < 0) return -1;
        if (rc > 0) {
            m.at_end = m.ahead_known = true;
            break;
        }
        if (!has_key) continue;
        if (key == m.run_key) return 0;
        m.ahead_key = key;
        m.ahead_position = f->scan->holder->position;
        m.ahead_after = vdb_scan_place(f->scan);
        m.ahead_known = true;
        m.at_end = false;
        break;
    }
    m.step = 0;
    vdb_error = VDB_E_END_OF_DATA;
    return -1;
}

// Outer rows read ahead to see whether their keys go up.
constexpr int kOuterLook = 4096;

// Whether a merge of entry f can serve the outer rows: false when the outer
// entry is the first of the block, is read in its scan's order, and the
// integer keys of its next rows (up to kOuterLook) go down; true when they
// do not or it cannot be told. A merge that meets an outer key going down is
// given up, after reading the inner entry once to check its order and then
// along the outer keys: without a look ahead a join whose outer keys are
// scattered read the inner entry three times. The outer scan is put back at
// its current row (delivered again). *rc receives 0, or the code.
bool outer_keys_go_up(VdbFromEntry* f, int* rc) {
    *rc = 0;
    VdbFromEntry* o = f->previous;
    if (!keys_are_columns(f->join) || !integer_type(f->join->inner_key->column->usage->column->type) ||
        !integer_type(f->join->outer_key->column->usage->column->type)) {
        return true;  // no merge is tried
    }
    if (o == nullptr || o->previous != nullptr || o->scan == nullptr || o->scan->key_count > 0 ||
        o->scan->holder == nullptr || o->scan->holder->length == 0 || o->join != nullptr) {
        return true;
    }
    int32_t last = 0;
    bool seen = integer_key(f->join->outer_key, &last);
    const int32_t here = o->scan->holder->position;
    const VdbScanPlace place = vdb_scan_place(o->scan);
    bool up = true;
    for (int k = 0; k < kOuterLook && up; ++k) {
        if (vdb_scan_fetch(o->scan, o->columns, o->ncols) != 0) {
            if (vdb_error != VDB_E_END_OF_DATA) *rc = vdb_error;
            break;
        }
        int32_t key = 0;
        if (!integer_key(f->join->outer_key, &key)) continue;
        up = !seen || key >= last;
        seen = true;
        last = key;
    }
    vdb_error = 0;
    vdb_scan_go_to(o->scan, place);
    if (vdb_scan_fetch_at(o->scan, here, o->columns, o->ncols) != 0 && *rc == 0) *rc = vdb_error;
    vdb_error = *rc;
    return up;
}

// Puts an indexed entry at the first of the rows the current outer row can
// meet. 0, or the code.
int enter_indexed(VdbFromEntry* f) {
    VdbJoinIndex* index = f->join;
    const bool first = !index->entered;
    index->entered = true;
    if (index->state == 0 && !index->grouped) {
        int rc = 0;
        const bool up = outer_keys_go_up(f, &rc);
        if (rc != 0) return rc;
        if (up && try_merge(f, index) != 0) return vdb_error;
    }
    if (index->state == 2) {
        bool gone_down = false;
        if (enter_merged(f, &gone_down) != 0) return vdb_error;
        if (!gone_down) return 0;
        index->state = 0;
    }
    // Pairs are made only before any row: they give the rows from the first.
    if (index->state == 0 && first && !index->grouped && pairs_possible(f)) {
        bool past = false;
        if (index->ends_first && build_join_index(f, index, nullptr, nullptr, &past) != 0) return vdb_error;
        if (index->state == 1) vdb_engine.last_pair_join = 1;
        if (index->state != 1 && join_by_pairs(f, index) != 0) return vdb_error;
    }
    if (index->pairs != nullptr) return 0;
    if (index->state == 0 && build_join_index(f, index) != 0) return vdb_error;
    if (index->state != 1) return 0;
    index->next = VdbJoinIndex::kNoRow;  // no rows (in memory or in a file)
    index->end = 0;
    VdbValue v;
    if (vdb_eval_value(index->outer_key, &v, 0, nullptr) != 0) return vdb_error;
    uint32_t hash = 0;
    if (vdb_value_hash_as(&v, index->type, &hash) == 0) return 0;
    if (index->spill.stream != nullptr && !index->spill.filter.may_hold(hash)) return 0;
    ++vdb_engine.join_index_probes;
    uint32_t bucket = hash & index->mask;
    index->probe = hash;
    index->next = index->starts[bucket];
    index->end = index->spill.stream != nullptr ? index->starts[bucket + 1] : index->next;
    return 0;
}

// The next row of an indexed entry for the current outer row: 0, or -1 with
// code 6 at the end or another code.
int fetch_indexed(VdbFromEntry* f) {
    VdbJoinIndex* index = f->join;
    if (index->state == 2) return fetch_merged(f);
    if (index->pairs != nullptr) return fetch_pair(f);
    if (index->spill.stream == nullptr) {
        // The bucket's chain in memory.
        while (index->next != VdbJoinIndex::kNoRow) {
            const size_t at = index->next;
            const VdbJoinIndex::Row& r = index->rows[at];
            index->next = r.seq;
            if (r.hash != index->probe) continue;
            return hold_entry(f, IndexEntry{r, index->carried.at(at * index->carry)});
        }
    }
    while (index->next < index->end) {
        IndexEntry e{};
        if (!index_entry(index, index->next++, index->end, &e)) return -1;
        if (e.row.hash != index->probe) continue;
        return hold_entry(f, e);
    }
    vdb_error = VDB_E_END_OF_DATA;
    return -1;
}

bool uses_index(const VdbFromEntry* f) { return f->join != nullptr && f->join->state != -1; }

void forget_join(VdbFromEntry* f) {
    delete f->join;
    f->join = nullptr;
}

void forget_ahead(VdbFromEntry* f) {
    delete f->ahead;
    f->ahead = nullptr;
}

// Makes the next row read ahead of entry f's scan (index_smaller_side) its
// current row, as a fetch of the scan would: true with *rc 0 or the code,
// false (the rows forgotten) when none is left.
bool fetch_ahead(VdbFromEntry* f, int* rc) {
    VdbJoinIndex* a = f->ahead;
    if (a == nullptr) return false;
    if (a->next >= a->rows.size()) {
        forget_ahead(f);
        return false;
    }
    const size_t k = a->next++;
    *rc = hold_fields(f, a->stretches, &a->image, a->carried.at(k * a->carry), a->rows[k].position) != 0 ? vdb_error
                                                                                                         : 0;
    return true;
}

// In a block of two entries tied by an equality, indexes the inner entry
// when it is not the larger of the two, or else makes the two change places
// (the other is then indexed when first entered). Both scans are left at
// their start. 0, or the code.
int index_smaller_side(VdbQuerySpec* q) {
    VdbQueryBlock* b = q->block;
    VdbFromEntry* outer = b->from.first;
    VdbFromEntry* inner = outer != nullptr ? outer->next : nullptr;
    if (b->from.count != 2 || inner == nullptr || outer->join != nullptr || inner->join != nullptr) return 0;
    if (outer->scan == nullptr || inner->scan == nullptr || outer->scan->key_count > 0 || inner->scan->key_count > 0) {
        return 0;
    }
    auto* index = new (std::nothrow) VdbJoinIndex;
    if (index == nullptr) return 0;
    if (!find_join_equality(b, inner, q->where, index)) {
        delete index;
        return 0;
    }
    inner->join = index;
    bool outer_smaller = false;
    int rc = build_join_index(inner, index, outer->scan, &outer_smaller, nullptr, true);
    vdb_entry_mark(inner, 1);
    if (rc == 0 && vdb_scan_rewind(outer->scan) != 0) rc = vdb_error;
    if (rc != 0 || !outer_smaller) return rc;
    // The rows read while the entry was inner are its first rows as the
    // outer entry: given from what was read when every row read was kept,
    // the scan read on after them.
    inner->join = nullptr;
    if (index->kept_read && index->every_row_kept) {
        index->next = 0;
        inner->ahead = index;
    } else {
        delete index;
        if (vdb_scan_rewind(inner->scan) != 0) return vdb_error;
    }
    b->from.first = inner;
    b->from.last = outer;
    inner->previous = nullptr;
    inner->next = outer;
    outer->previous = inner;
    outer->next = nullptr;
    q->join_position = inner;
    // The entry now inner ended first: its index is built alone.
    auto* swapped = new (std::nothrow) VdbJoinIndex;
    if (swapped == nullptr) return 0;
    if (!find_join_equality(b, outer, q->where, swapped)) {
        delete swapped;
        return 0;
    }
    swapped->where = q->where;
    swapped->ends_first = true;
    outer->join = swapped;
    return 0;
}

// Whether an aggregate gives the same value whatever the order of its rows:
// a count, or any aggregate of integers (their sums are kept exact).
bool aggregate_ignores_order(const VdbAggregate* a) {
    if (a->function == VDB_FN_COUNT || a->argument == nullptr) return true;
    VdbValue v;
    if (vdb_eval_value(a->argument, &v, 1, nullptr) != 0) {
        vdb_error = 0;
        return false;
    }
    return v.type == VDB_TYPE_SMALLINT || v.type == VDB_TYPE_INTEGER;
}

// Whether the order in which a query makes its rows can be seen: in the rows
// themselves when they are the rows of the statement's SELECT (unless it is
// DISTINCT or ordered, which sort them) or the rows its INSERT stores, and
// in the aggregates of its block that depend on the order of their values.
// A subquery's rows are only tested or taken as one value.
bool row_order_seen(const VdbQuerySpec* q) {
    for (const VdbAggregate* a = q->block->aggregates.first; a; a = a->next) {
        if (!aggregate_ignores_order(a)) return true;
    }
    if (q->distinct) return false;
    const VdbStatement* st = vdb_current_statement;
    if (st == nullptr || st->tree == nullptr) return true;
    if (st->tree->kind == VDB_STMT_SELECT) {
        const VdbSelect& sel = st->tree->u.select;
        const bool first_term = sel.query != nullptr && sel.query->kind == VDB_QUERY_TERM && sel.query->qblock == q;
        return first_term && sel.sort == nullptr;
    }
    if (st->tree->kind == VDB_STMT_INSERT) return st->tree->u.insert.query == q;
    return false;
}

// Works out which inner entries of a query are read through an index. In a
// grouped query, an entry with grouping columns is read group by group, in
// its scan, and so is every entry before it (a new group of a later entry
// puts them back at the start of their groups). One after the last entry
// with grouping columns is a single group, read through an index as in any
// join: the outer entries keep their places, so the groups, their rows and
// the order of those rows are the nested loops'.
int plan_joins(VdbQuerySpec* q) {
    VdbQueryBlock* b = q->block;
    // Rows grouped by hashing come as an ungrouped query's (but the entries
    // keep their places: the groups' order follows them).
    const bool grouped = q->grouped != 0;
    if (vdb_has_grouping(b->from.first) == 0 && !row_order_seen(q) && index_smaller_side(q) != 0) return vdb_error;
    for (VdbFromEntry* f = b->from.first; f; f = f->next) {
        if (f->join != nullptr) {
            // Pairs serve one reading of the query.
            f->join->entered = false;
            if (f->join->pairs != nullptr) {
                drop_pair_join(f->join->pairs);
                f->join->pairs = nullptr;
                f->join->state = 0;
            }
        }
        if (f->previous == nullptr || f->join != nullptr || f->scan == nullptr || f->scan->key_count > 0) continue;
        // An entry a later entry's groups restart is read in its scan.
        if (grouped && vdb_has_grouping(f)) continue;
        auto* index = new (std::nothrow) VdbJoinIndex;
        if (index == nullptr) continue;
        if (!find_join_equality(b, f, q->where, index)) {
            delete index;
            continue;
        }
        index->grouped = grouped;
        index->where = q->where;
        f->join = index;
    }
    return 0;
}

// Puts an inner entry at the start of its current group (or of its scan).
int enter_inner(VdbFromEntry* f) {
    if (f->join != nullptr && enter_indexed(f) != 0) return vdb_error;
    if (uses_index(f)) {
        vdb_entry_mark(f, 0);
        return 0;
    }
    if (f->group_start != nullptr) vdb_pos_restore(f->group_start);
    else if (vdb_scan_rewind(f->scan) != 0) return vdb_error;
    vdb_entry_mark(f, 0);
    return 0;
}

// While a loop reads the rows of one FROM entry's unsorted scan and tests
// each with a condition (a query of one entry, an UPDATE or DELETE), each
// IN over a subquery in the condition whose left side is a text column of
// the entry is told the scan: a set of the subquery's texts probed from
// file reads that column of the rows to come and looks their values up
// together. The scan is taken away again when the loop returns.
class InReadAhead {
public:
    InReadAhead(VdbExpr* where, VdbFromEntry* f, VdbScan* scan) : scan_(scan) {
        if (where != nullptr && f != nullptr && scan != nullptr && scan->key_count == 0) mark(where, f);
    }
    // The loop of a query: one that reads one entry's rows as they come.
    explicit InReadAhead(VdbQuerySpec* q)
        : InReadAhead(q->grouped == 0 && q->block->from.first != nullptr && q->block->from.first->next == nullptr &&
                              !uses_index(q->block->from.first)
                          ? q->where
                          : nullptr,
                      q->block->from.first, q->block->from.first != nullptr ? q->block->from.first->scan : nullptr) {}
    ~InReadAhead() {
        for (int i = 0; i < count_; ++i) {
            sets_[i]->ahead_scan = nullptr;
            sets_[i]->ahead_column = nullptr;
        }
    }
    InReadAhead(const InReadAhead&) = delete;
    InReadAhead& operator=(const InReadAhead&) = delete;

private:
    void mark(VdbExpr* e, VdbFromEntry* f) {
        if (e == nullptr) return;
        if (e->kind == VDB_NODE_OPERATOR && (e->op == VDB_OP_AND || e->op == VDB_OP_OR || e->op == VDB_OP_NOT)) {
            for (int i = 0; i < e->nops && i < 3; ++i) mark(e->operands[i], f);
            return;
        }
        if (e->kind != VDB_NODE_QUANTIFIED || e->subquery == nullptr || e->left == nullptr ||
            e->left->kind != VDB_NODE_COLUMN || e->left->column == nullptr || count_ == kMost) {
            return;
        }
        const VdbColumnUsage* u = e->left->column->usage;
        if (u == nullptr || u->column == nullptr || u->column->type != VDB_TYPE_CHAR || column_place(f, u->column) < 0) {
            return;
        }
        VdbValueSet* set = &e->subquery->in_values;
        set->ahead_scan = scan_;
        set->ahead_column = u->column;
        sets_[count_++] = set;
    }
    static constexpr int kMost = 8;
    VdbScan* scan_;
    VdbValueSet* sets_[kMost] = {};
    int count_ = 0;
};

// Produces the next row of a query into target by nested loops over its
// FROM entries: 0, 6 at the end, or another code. A query whose rows are
// grouped by hashing (hash_rows) gives each row the loops make in its
// entries' columns, target untouched.
int produce_row(VdbQuerySpec* q, VdbColumn* target) {
    const InReadAhead read_ahead(q);
    VdbQueryBlock* b = q->block;
    const bool grouped = q->grouped != 0;
    const bool each_row = q->hash_rows != 0;
    const bool aggregates = !each_row && b->aggregates.count > 0;
    vdb_error = 0;
    for (;;) {
        VdbFromEntry* f = q->join_position;
        if (f == nullptr) return vdb_fail(VDB_E_END_OF_DATA);
        if (!each_row && vdb_agg_reset_all(b) != 0) return vdb_error;
        vdb_entry_mark(f, 0);
        int taken = 0;  // rows of the current group that met the condition
        bool next_group = false;
        while (!next_group) {
            int rc = 0;
            bool taken_by_test = false;  // the scan's test found the condition true
            if (grouped && !(f->previous != nullptr && uses_index(f))) {
                rc = vdb_group_fetch(f);
                if (rc == VDB_E_END_OF_DATA) rc = VDB_END_OF_GROUP;
            } else if (f->scan == nullptr) {
                rc = VDB_E_BAD_HANDLE;
            } else if (f->previous != nullptr && uses_index(f)) {
                if (fetch_indexed(f) != 0) rc = vdb_error;
            } else if (pairs_done(f)) {
                rc = VDB_E_END_OF_DATA;
            } else if (fetch_ahead(f, &rc)) {
                // A row read ahead: the scan's test did not take it.
            } else if (vdb_scan_fetch(f->scan, f->columns, f->ncols) != 0) {
                rc = vdb_error;
            } else {
                taken_by_test = vdb_scan_row_taken(f->scan);
            }
            vdb_error = 0;

            if (rc == VDB_E_END_OF_DATA) {
                if (f->previous != nullptr) {
                    vdb_entry_mark(f, 1);
                    f = q->join_position = f->previous;
                    continue;
                }
                q->join_position = nullptr;
                if (!aggregates) return vdb_fail(VDB_E_END_OF_DATA);
                bool made = false;
                if (finish_group(q, false, target, &made) != 0) return vdb_error;
                return made ? 0 : vdb_fail(VDB_E_END_OF_DATA);
            }

            if (rc == VDB_END_OF_GROUP) {
                if (f->previous != nullptr) {
                    vdb_entry_mark(f, 1);
                    f = q->join_position = f->previous;
                    continue;
                }
                bool made = false;
                if (taken > 0 && finish_group(q, true, target, &made) != 0) return vdb_error;
                rc = vdb_next_group(q);
                if (rc == VDB_E_END_OF_DATA) {
                    q->join_position = nullptr;
                    return made ? vdb_fail(0) : vdb_fail(VDB_E_END_OF_DATA);
                }
                if (rc != 0) return vdb_fail(rc);
                if (made) return 0;
                next_group = true;  // start the new group from the top
                continue;
            }

            if (rc != 0) return vdb_fail(rc);

            if (f->next != nullptr) {
                int truth = vdb_eval_condition(q->where, 1);
                if (vdb_error != 0) return vdb_error;
                if (truth != VDB_FALSE) {
                    f = q->join_position = f->next;
                    if (enter_inner(f) != 0) return vdb_error;
                }
                continue;
            }
            int truth = taken_by_test ? VDB_TRUE : vdb_eval_condition(q->where, 0);
            if (vdb_error != 0) return vdb_error;
            if (truth != VDB_TRUE) continue;
            if (vdb_scan_deliver_later(f->scan) != 0) return vdb_error;
            ++taken;
            if (each_row) return 0;
            if (aggregates) {
                if (vdb_agg_accumulate_all(b) != 0) return vdb_error;
                continue;
            }
            if (grouped) continue;
            if (eval_select(q, target) != 0) return vdb_error;
            ++q->rows;
            return 0;
        }
    }
}

// Frees the copy of the last row a DISTINCT query delivered.
void free_previous_row(VdbQuerySpec* q) {
    if (q->previous_row != nullptr) {
        int kept = vdb_error;
        for (int i = 0; i < q->nprevious; ++i) vdb_mem_free(q->previous_row[i].value);
        vdb_mem_free(q->previous_row);
        vdb_error = kept;
    }
    q->previous_row = nullptr;
    q->nprevious = 0;
}

// Keeps a copy of the row in target as the previous row. Returns vdb_error.
int keep_previous_row(VdbQuerySpec* q, const VdbColumn* target) {
    if (q->previous_row == nullptr) {
        q->previous_row = vdb_new<VdbColumn>(q->nselect);
        if (q->previous_row == nullptr) return vdb_error;
        for (int i = 0; i < q->nselect; ++i) {
            q->previous_row[i] = target[i];
            q->previous_row[i].value = vdb_mem_alloc(static_cast<size_t>(target[i].length < 0 ? 0 : target[i].length) + 1);
            if (q->previous_row[i].value == nullptr) {
                q->nprevious = i;
                free_previous_row(q);
                return vdb_error;
            }
        }
        q->nprevious = q->nselect;
    }
    for (int i = 0; i < q->nselect; ++i) {
        VdbColumn& p = q->previous_row[i];
        void* buffer = p.value;
        p = target[i];
        p.value = buffer;
        if (target[i].value != nullptr) {
            std::memcpy(buffer, target[i].value, static_cast<size_t>(target[i].length < 0 ? 0 : target[i].length) + 1);
        }
    }
    q->nprevious = q->nselect;
    return vdb_error;
}

bool same_as_previous(const VdbQuerySpec* q, const VdbColumn* target) {
    if (q->previous_row == nullptr || q->nprevious != q->nselect) return false;
    for (int i = 0; i < q->nselect; ++i) {
        if (!vdb_binding_equal(&target[i], &q->previous_row[i])) return false;
    }
    return true;
}

// Fetches the next row of a scan into the entry's columns and evaluates the
// condition on it (in prefilter mode when asked): 1 with *truth set, 0 at the
// end, -1 with the code.
int fetch_and_test(VdbScan* scan, VdbFromEntry* f, VdbExpr* where, int prefilter, int* truth) {
    if (vdb_scan_fetch(scan, f->columns, f->ncols) != 0) return vdb_error == VDB_E_END_OF_DATA ? 0 : -1;
    vdb_error = 0;
    *truth = vdb_scan_row_taken(scan) ? VDB_TRUE : vdb_eval_condition(where, prefilter);
    return vdb_error != 0 ? -1 : 1;
}

// The place of a column among entry f's columns, or -1 when it is another
// entry's. The addresses are compared one by one: subtracting a pointer into
// another entry's columns would not give a place to test (an optimizing
// build computed one that wrote far outside the list).
long column_place(const VdbFromEntry* f, const VdbColumn* column) {
    for (int i = 0; i < f->ncols; ++i) {
        if (&f->columns[i] == column) return i;
    }
    return -1;
}

// A scan of a FROM entry's rows delivers only the columns the statement
// names: the others are never read.
int deliver_referenced(VdbFromEntry* f, VdbScan* scan) {
    std::vector<char> wanted(static_cast<size_t>(f->ncols), 0);
    for (const VdbColumnUsage* u = f->usage.first; u; u = u->next) {
        const long at = column_place(f, u->column);
        if (u->referenced && at >= 0) wanted[static_cast<size_t>(at)] = 1;
    }
    return vdb_scan_deliver_only(scan, f->columns, f->ncols, wanted) == 0 ? 0 : vdb_error;
}

// Marks in wanted the columns of entry f that a condition names (in a
// subquery, those it reads from outside it); false when it holds anything
// whose columns are not followed here.
bool condition_columns(const VdbExpr* e, const VdbFromEntry* f, std::vector<char>* wanted) {
    if (e == nullptr) return true;
    switch (e->kind) {
    case VDB_NODE_CONSTANT:
    case VDB_NODE_BIND:
        return true;
    case VDB_NODE_COLUMN: {
        const VdbColumnUsage* u = e->column != nullptr ? e->column->usage : nullptr;
        if (u == nullptr) return false;
        const long at = column_place(f, u->column);
        if (at >= 0) (*wanted)[static_cast<size_t>(at)] = 1;
        return true;
    }
    case VDB_NODE_OPERATOR:
        for (int i = 0; i < e->nops && i < 3; ++i) {
            if (!condition_columns(e->operands[i], f, wanted)) return false;
        }
        return true;
    case VDB_NODE_IN_LIST:
        if (!condition_columns(e->left, f, wanted)) return false;
        for (const VdbExpr* item = e->list != nullptr ? e->list->first : nullptr; item; item = item->next) {
            if (!condition_columns(item, f, wanted)) return false;
        }
        return true;
    case VDB_NODE_QUANTIFIED:
    case VDB_NODE_SUBQUERY: {
        // The left value, and the outer columns the subquery reads.
        if (e->kind == VDB_NODE_QUANTIFIED && !condition_columns(e->left, f, wanted)) return false;
        std::vector<VdbColumnSpec*> outer;
        if (e->subquery == nullptr || !vdb_subquery_outer_columns(e->subquery, &outer)) return false;
        for (const VdbColumnSpec* c : outer) {
            const long at = column_place(f, c->usage->column);
            if (at >= 0) (*wanted)[static_cast<size_t>(at)] = 1;
        }
        return true;
    }
    default:
        return false;
    }
}

// The rows of a query of one table, neither grouped nor DISTINCT: its scan
// delivers the columns the condition reads, and the rest the statement reads
// only for the rows the condition takes (produce_row asks for them).
int split_delivery(VdbQuerySpec* q) {
    VdbFromEntry* f = q->block->from.first;
    if (f == nullptr || f->next != nullptr || f->scan == nullptr || q->where == nullptr || q->distinct ||
        vdb_has_grouping(f) != 0) {
        return 0;
    }
    std::vector<char> first(static_cast<size_t>(f->ncols), 0);
    if (!condition_columns(q->where, f, &first)) return 0;
    std::vector<char> later(static_cast<size_t>(f->ncols), 0);
    bool any_later = false;
    for (const VdbColumnUsage* u = f->usage.first; u; u = u->next) {
        const long at = column_place(f, u->column);
        if (!u->referenced || at < 0 || first[static_cast<size_t>(at)]) continue;
        later[static_cast<size_t>(at)] = 1;
        any_later = true;
    }
    if (!any_later) return 0;
    return vdb_scan_deliver_in_two(f->scan, f->columns, f->ncols, first, later) == 0 ? 0 : vdb_error;
}

// The scan a copy of entry f is made from delivers the columns the condition
// reads (the copy takes each row's stored bytes): only those the condition
// names when they can be told, else those the statement names.
int deliver_for_condition(VdbFromEntry* f, const VdbExpr* where, VdbScan* scan) {
    std::vector<char> wanted(static_cast<size_t>(f->ncols), 0);
    if (!condition_columns(where, f, &wanted)) return deliver_referenced(f, scan);
    return vdb_scan_deliver_only(scan, f->columns, f->ncols, wanted) == 0 ? 0 : vdb_error;
}

// Whether a query is a subquery, which may read its enclosing rows'
// columns: a block enclosing it has FROM entries (a SELECT's own query is
// enclosed by the statement's block, which has none).
bool is_subquery(const VdbQuerySpec* q) {
    for (const VdbQueryBlock* up = q->block->enclosing; up != nullptr; up = up->enclosing) {
        if (up->from.first != nullptr) return true;
    }
    return false;
}

// Copies the rows of one FROM entry's table that can still qualify into a
// temporary table, which becomes the entry's scan.
int copy_entry(VdbDatabase* db, VdbQuerySpec* q, VdbFromEntry* f) {
    VdbScan* source = vdb_scan_open(db, f->table->name, nullptr, 0);
    if (source == nullptr) return vdb_error;
    // Made before the copy, which may start a sort: the test may run a
    // subquery.
    vdb_scan_test_stored_rows(source, q->where, f);
    // An unsorted copy holds only the columns the statement reads (the rows
    // are stored and delivered by the columns' names), so that reading it
    // again, as a subquery run for each outer row does, reads fewer pages.
    std::vector<VdbColumn> read;
    bool sorted = false;
    for (int i = 0; i < f->ncols; ++i) sorted = sorted || f->columns[i].direction != VDB_SORT_NONE;
    std::vector<char> taken(static_cast<size_t>(f->ncols), 0);
    for (const VdbColumnUsage* u = f->usage.first; u && !sorted; u = u->next) {
        const long at = column_place(f, u->column);
        if (!u->referenced || at < 0 || taken[static_cast<size_t>(at)] != 0) continue;
        taken[static_cast<size_t>(at)] = 1;
        read.push_back(f->columns[at]);
    }
    const bool narrow = !sorted && !read.empty() && read.size() < static_cast<size_t>(f->ncols);
    VdbScan* copy = narrow ? vdb_table_create_temp(read.data(), static_cast<int>(read.size()), true)
                           : vdb_table_create_temp(f->columns, f->ncols, true);
    if (copy == nullptr) {
        close_scan(&source);
        return vdb_error;
    }
    vdb_entry_mark(f, 0);
    // A copy laid out like its table takes each row's stored bytes as they are.
    const bool same_layout = vdb_same_row_layout(copy, source);
    // Only the condition reads the fetched columns then: the rest need not be delivered.
    int rc = same_layout ? deliver_for_condition(f, q->where, source) : 0;
    while (rc == 0) {
        int truth = 0;
        if (int got = fetch_and_test(source, f, q->where, 1, &truth); got <= 0) {
            rc = got == 0 ? 0 : vdb_error;
            break;
        }
        if (truth == VDB_FALSE) continue;
        if (same_layout ? vdb_scan_copy_row(copy, source) != 0 : vdb_scan_insert(copy, f->columns, f->ncols) != 0) {
            rc = vdb_error;
            break;
        }
    }
    vdb_error = rc;
    close_scan(&source);
    vdb_entry_mark(f, 1);
    if (rc != 0) {
        close_scan(&copy);
        return vdb_fail(rc);
    }
    forget_join(f);
    forget_ahead(f);
    f->scan = copy;
    // A subquery reads its copy again for each row of its enclosing query:
    // the copy's rows are tested as stored against that row's columns too.
    if (is_subquery(q)) vdb_scan_test_stored_rows(copy, q->where, f, true);
    return deliver_referenced(f, copy);
}

// Opens the scan of a FROM entry on its table itself, sorted as a copy would
// be. Only for a query whose rows are all made before its statement's call
// returns: nothing can change the table while the scan reads it, and no scan
// stays open on it afterwards.
int open_direct(VdbDatabase* db, const VdbQuerySpec* q, VdbFromEntry* f) {
    VdbScan* scan = vdb_scan_open(db, f->table->name, f->columns, f->ncols, true);
    if (scan == nullptr) return vdb_error;
    forget_join(f);
    forget_ahead(f);
    f->scan = scan;
    f->fresh = 1;
    vdb_scan_test_stored_rows(scan, q->where, f, is_subquery(q));
    return deliver_referenced(f, scan);
}

// Gives up the scans of a statement's FROM entries and their grouping state.
void close_entries(VdbStatement* st) {
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            vdb_entry_mark(f, 1);
            close_scan(&f->scan);  // also frees the entry's saved positions
            forget_join(f);
            forget_ahead(f);
            f->group_start = nullptr;
            f->pending = nullptr;
            f->unchanged = 0;
            f->at_end = 0;
            f->fresh = 0;
            vdb_group_forget(f);
        }
    }
}

// Regions of memory for records, made present when they were mapped, kept
// when they are given back (up to kSpareBytes) for the next records: a
// process that runs statement after statement then finds their pages ready.
struct RecordRegion {
    uint8_t* base;
    size_t size;
};
constexpr size_t kSpareBytes = 4 << 20;
std::vector<RecordRegion> g_spare_regions;
size_t g_spare_bytes = 0;

// A region of at least want bytes (size bytes when one is mapped), or null.
RecordRegion take_region(size_t want, size_t size) {
    for (size_t i = 0; i < g_spare_regions.size(); ++i) {
        if (g_spare_regions[i].size < want) continue;
        const RecordRegion r = g_spare_regions[i];
        g_spare_regions.erase(g_spare_regions.begin() + static_cast<std::ptrdiff_t>(i));
        g_spare_bytes -= r.size;
        return r;
    }
    return {static_cast<uint8_t*>(vdb_present_alloc(size)), size};
}

void give_region(const RecordRegion& r) {
    if (g_spare_bytes + r.size <= kSpareBytes) {
        try {
            g_spare_regions.push_back(r);
            g_spare_bytes += r.size;
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    vdb_present_free(r.base, r.size);
}

// Records of one size in blocks of about 16 KiB, so that they grow without
// being moved (nothing is copied as they grow) and take little more memory
// than they fill. The blocks are cut from regions made present when they are
// mapped (one block's first, then twice the last one's size up to 512 KiB),
// or kept from records given up before: records are added to be filled, and
// a fault for each page first touched would cost more.
class RecordBlocks {
public:
    RecordBlocks() = default;
    RecordBlocks(const RecordBlocks&) = delete;
    RecordBlocks& operator=(const RecordBlocks&) = delete;
    ~RecordBlocks() {
        for (const Region& r : regions_) give_region(r);
        for (uint8_t* block : own_) delete[] block;
    }
    // The size of a record; set before the first is added.
    void set_record_size(size_t size) {
        record_size_ = std::max<size_t>(size, 1);
        shift_ = 0;
        while ((size_t{2} << shift_) * record_size_ <= kBlockBytes) ++shift_;
    }
    size_t record_size() const { return record_size_; }
    size_t size() const { return count_; }
    // The bytes the records fill.
    size_t bytes() const { return count_ * record_size_; }
    uint8_t* at(size_t i) const {
        return blocks_[i >> shift_] + (i & ((size_t{1} << shift_) - 1)) * record_size_;
    }
    // A new record at the end, its bytes zero; null when out of memory.
    uint8_t* add() {
        if ((count_ >> shift_) == blocks_.size()) {
            uint8_t* block = new_block();
            if (block == nullptr) return nullptr;
            try {
                blocks_.push_back(block);
            } catch (const std::bad_alloc&) {
                return nullptr;
            }
        }
        uint8_t* record = at(count_++);
        std::memset(record, 0, record_size_);
        return record;
    }

private:
    using Region = RecordRegion;
    static constexpr size_t kBlockBytes = 16384;
    static constexpr size_t kLargestRegion = 512 * 1024;

    // A block for 2^shift_ records; null when out of memory.
    uint8_t* new_block() {
        const size_t n = record_size_ << shift_;
        if (left_ < n) {
            const size_t size = std::max(n, regions_.empty() ? n : std::min(2 * regions_.back().size, kLargestRegion));
            const Region region = take_region(n, size);
            if (region.base == nullptr) {
                // Without a region, a block of its own from the heap.
                uint8_t* block = new (std::nothrow) uint8_t[n];
                if (block == nullptr) return nullptr;
                try {
                    own_.push_back(block);
                } catch (const std::bad_alloc&) {
                    delete[] block;
                    return nullptr;
                }
                return block;
            }
            try {
                regions_.push_back(region);
            } catch (const std::bad_alloc&) {
                give_region(region);
                return nullptr;
            }
            next_ = region.base;
            left_ = region.size;
        }
        uint8_t* block = next_;
        next_ += n;
        left_ -= n;
        return block;
    }

    std::vector<uint8_t*> blocks_;
    std::vector<Region> regions_;
    std::vector<uint8_t*> own_;  // blocks from the heap
    uint8_t* next_ = nullptr;    // the current region's room left
    size_t left_ = 0;
    size_t record_size_ = 1;
    size_t shift_ = 0;  // a block holds 2^shift_ records
    size_t count_ = 0;
};

}  // namespace

struct VdbHashedGroups;
struct VdbSortedGroups;

// The rows of a grouped or aggregating query, made while it executes and kept
// for the fetches as the select columns held them: for each row and column
// the indicator and the bytes of the value buffer. Rows past the memory they
// may take go on into a temporary table, read after them. A query grouped by
// hashing may keep its last groups instead, each finished into a row when it
// is fetched, after the rows kept; one grouped by sorting its rows keeps the
// sorted rows, each group finished when its row is fetched.
struct VdbMadeRows {
    VdbMadeRows();
    ~VdbMadeRows();
    VdbMadeRows(const VdbMadeRows&) = delete;
    VdbMadeRows& operator=(const VdbMadeRows&) = delete;
    RecordBlocks rows;
    size_t next = 0;
    VdbScan* more = nullptr;  // the rows after those in memory, or null
    bool more_read = false;   // the fetches have started on more
    int failed = 0;           // the code the making ended with, given after the rows
    std::unique_ptr<VdbHashedGroups> groups;
    std::unique_ptr<VdbSortedGroups> sorted_groups;
};

namespace {

size_t value_bytes(const VdbColumn& c) {
    return c.value != nullptr ? static_cast<size_t>(c.length < 0 ? 0 : c.length) + 1 : 0;
}

// Bytes the rows a query makes take in memory before the rest go into a
// temporary table: a quarter of the sort memory, which the making may take
// beside them.
size_t made_rows_budget() { return std::max<size_t>(vdb_sort_memory() / 4, 4096); }

// Sets the size of sel.made's rows from the select columns.
void set_made_row_size(VdbSelect& sel) {
    size_t size = 0;
    for (int i = 0; i < sel.nfirst; ++i) size += sizeof(int16_t) + value_bytes(sel.first_columns[i]);
    sel.made->rows.set_record_size(size);
}

// Appends the row the select columns hold to sel.made, in memory while the
// rows fit the budget, then into the temporary table: 0, or the code.
int keep_made_row(VdbSelect& sel, size_t budget) {
    VdbMadeRows& made = *sel.made;
    RecordBlocks& rows = made.rows;
    if (made.more != nullptr || rows.bytes() + rows.record_size() > budget) {
        if (made.more == nullptr) {
            // Kept in the order made: the table is read as it was filled.
            std::vector<VdbColumn> list(sel.first_columns, sel.first_columns + sel.nfirst);
            for (VdbColumn& c : list) c.direction = VDB_SORT_NONE;
            made.more = temp_table(list.data(), sel.nfirst);
            if (made.more == nullptr) return vdb_error;
        }
        return vdb_scan_insert(made.more, sel.first_columns, sel.nfirst) == 0 ? 0 : vdb_error;
    }
    uint8_t* at = rows.add();
    if (at == nullptr) return vdb_fail(VDB_E_NOMEM);
    for (int i = 0; i < sel.nfirst; ++i) {
        const VdbColumn& c = sel.first_columns[i];
        std::memcpy(at, &c.indicator, sizeof c.indicator);
        at += sizeof c.indicator;
        if (size_t n = value_bytes(c); n > 0) {
            std::memcpy(at, c.value, n);
            at += n;
        }
    }
    return 0;
}

// Makes every row of the query into sel.made. 0 (a failure of the making is
// kept for the fetch that meets it), or the code.
int make_rows(VdbSelect& sel, VdbQuerySpec* q) {
    auto* made = new (std::nothrow) VdbMadeRows;
    if (made == nullptr) return vdb_fail(VDB_E_NOMEM);
    sel.made = made;
    set_made_row_size(sel);
    const size_t budget = made_rows_budget();
    int rc = 0;
    while ((rc = vdb_query_next(q, sel.first_columns)) == 0) {
        if (rc = keep_made_row(sel, budget); rc != 0) return rc;
    }
    if (rc != VDB_E_END_OF_DATA) made->failed = rc;
    vdb_error = 0;
    return 0;
}

// ---- Grouping by hashing ------------------------------------------------------------
//
// A grouped query whose grouping columns are numbers or texts and whose
// aggregates take every value (no DISTINCT) is grouped without sorting its
// tables: its rows are read in the table's order (a join's as its nested
// loops make them, the inner tables read through their join indexes), each
// group found by the bytes of its grouping values in a hash table and its
// aggregates kept per group, in a record of a few bytes each. The groups are
// then ordered as the sorted scans order them (nulls first, then ascending;
// a join's by the grouping columns of its first table, then of the next) and
// each is finished as the sorted path finishes it, so the rows, their order
// and a failure's place are the same. When the groups would take more than
// the sort memory, the rows are grouped in passes or by sorting instead.

constexpr int kHashGiveUp = -2;
// Too many groups for hashing: the rows are grouped by sorting them.
constexpr int kSortInstead = -3;
// Keys that repeat: the rows are grouped by hashing them.
constexpr int kHashInstead = -4;

bool hash_group_type(int t) {
    return t == VDB_TYPE_SMALLINT || t == VDB_TYPE_INTEGER || t == VDB_TYPE_REAL || t == VDB_TYPE_DOUBLE ||
           t == VDB_TYPE_CHAR;
}

bool kept_per_group(int function) {
    return function == VDB_FN_COUNT_STAR || function == VDB_FN_COUNT || function == VDB_FN_SUM ||
           function == VDB_FN_AVG || function == VDB_FN_MIN || function == VDB_FN_MAX;
}

// The first FROM entry of a query that can be grouped by hashing, or null.
VdbFromEntry* hash_group_entry(VdbQuerySpec* q) {
    VdbQueryBlock* b = q->block;
    if (q->distinct || b->from.first == nullptr || vdb_has_grouping(b->from.first) == 0) return nullptr;
    for (const VdbAggregate* a = b->aggregates.first; a; a = a->next) {
        if (a->distinct || !kept_per_group(a->function)) return nullptr;
    }
    for (const VdbFromEntry* f = b->from.first; f; f = f->next) {
        for (const VdbColumnUsage* u = f->usage.first; u; u = u->next) {
            if (u->grouping && !hash_group_type(u->column->type)) return nullptr;
        }
    }
    return b->from.first;
}

// Marks the columns of the entries from first on as having values or not.
void mark_entries(VdbFromEntry* first, int novalue) {
    for (VdbFromEntry* f = first; f; f = f->next) vdb_entry_mark(f, novalue);
}

// A hash of a key's bytes.
uint64_t key_hash(const uint8_t* key, size_t size) {
    uint64_t h = 0x9e3779b97f4a7c15ULL ^ size;
    for (size_t i = 0; i < size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, key + i, std::min<size_t>(8, size - i));
        h = (h ^ word) * 0xff51afd7ed558ccdULL;
        h ^= h >> 29;
    }
    h *= 0xc4ceb9fe1a85ec53ULL;
    return h ^ (h >> 32);
}

// Whether two keys of n bytes are equal.
bool same_key(const uint8_t* x, const uint8_t* y, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, x + i, sizeof a);
        std::memcpy(&b, y + i, sizeof b);
        if (a != b) return false;
    }
    return std::memcmp(x + i, y + i, n - i) == 0;
}

// Keys of one size, each kept once in the order first met, with room after
// each for a record of the caller's: the records in blocks, found through an
// index of open addressing with linear probing, at most half full. An index
// entry holds a key's place + 1 in its low 24 bits and 8 bits of its hash
// above them, so that a probe reads a record only when those bits match. The
// index grows in place (its block reallocated and filled again from the
// records), so that its pages are given once; once the keys are all in, its
// block can be taken to order them (keys_in_order).
class KeyTable {
public:
    KeyTable(size_t key_size, size_t extra) : key_size_(key_size) { records_.set_record_size(key_size + extra); }
    ~KeyTable() { std::free(slots_); }
    KeyTable(const KeyTable&) = delete;
    KeyTable& operator=(const KeyTable&) = delete;
    size_t size() const { return records_.size(); }
    uint8_t* record(size_t i) const { return records_.at(i); }
    size_t key_size() const { return key_size_; }
    // The bytes the records fill.
    size_t bytes() const { return records_.bytes(); }

    // The place of a key, or npos with *slot the index entry a new key would
    // take.
    static constexpr size_t npos = SIZE_MAX;
    size_t find(const uint8_t* key, uint64_t hash, size_t* slot) const {
        if (nslots_ == 0) return npos;
        const size_t mask = nslots_ - 1;
        const uint32_t tag = tag_of(hash);
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const uint32_t entry = slots_[i];
            if (entry == 0) {
                *slot = i;
                return npos;
            }
            if ((entry & ~kPlaceMask) == tag && same_key(records_.at((entry & kPlaceMask) - 1), key, key_size_)) {
                return (entry & kPlaceMask) - 1;
            }
        }
    }

    // The bytes the records and the index take once one more key is added;
    // more than any memory when the index could name no key after that one
    // (a caller that adds the key before it hands over still has room).
    size_t bytes_with_one_more() const {
        if (records_.size() + 2 >= kPlaceMask) return SIZE_MAX;
        return records_.bytes() + records_.record_size() + grown_slots(records_.size() + 1) * sizeof(uint32_t);
    }

    // Adds a key not in the table at the index entry find gave; its record
    // after the key zero. The new record, or null when out of memory (the
    // table is then to be given up).
    uint8_t* add(const uint8_t* key, uint64_t hash, size_t slot) {
        const size_t count = records_.size();
        if (count + 1 >= kPlaceMask) return nullptr;
        if (const size_t wanted = grown_slots(count + 1); wanted != nslots_) {
            // The entries are made again from the records, in a block that
            // comes zero from calloc (nothing copied, fresh pages not
            // written twice), the old one freed first. Without memory the
            // table has no index left: the caller gives it up.
            std::free(slots_);
            slots_ = nullptr;
            nslots_ = 0;
            auto* grown = static_cast<uint32_t*>(std::calloc(wanted, sizeof(uint32_t)));
            if (grown == nullptr) return nullptr;
            slots_ = grown;
            nslots_ = wanted;
            const size_t mask = wanted - 1;
            for (size_t k = 0; k < count; ++k) {
                const uint64_t h = key_hash(records_.at(k), key_size_);
                size_t i = h & mask;
                while (slots_[i] != 0) i = (i + 1) & mask;
                slots_[i] = static_cast<uint32_t>(k + 1) | tag_of(h);
            }
            slot = hash & mask;
            while (slots_[slot] != 0) slot = (slot + 1) & mask;
        }
        uint8_t* record = records_.add();
        if (record == nullptr) return nullptr;
        std::memcpy(record, key, key_size_);
        slots_[slot] = static_cast<uint32_t>(count + 1) | tag_of(hash);
        return record;
    }

    // Frees the index; the records stay.
    void drop_index() {
        std::free(slots_);
        slots_ = nullptr;
        nslots_ = 0;
    }

    // Hands the index's block (from malloc) and its size in bytes to the
    // caller, who frees it; the records stay. Null when there is none.
    void* take_index(size_t* bytes) {
        void* block = slots_;
        *bytes = nslots_ * sizeof(uint32_t);
        slots_ = nullptr;
        nslots_ = 0;
        return block;
    }

private:
    static constexpr uint32_t kPlaceMask = (uint32_t{1} << 24) - 1;
    static uint32_t tag_of(uint64_t hash) { return static_cast<uint32_t>(hash >> 56) << 24; }

    // The index entries for count keys: at most half of them used, growing
    // fourfold, so that the keys are placed again fewer times (each placing
    // a write at random into a block that outgrows the caches).
    size_t grown_slots(size_t count) const {
        size_t n = nslots_ == 0 ? 64 : nslots_;
        while (count * 2 > n) n *= 4;
        return n;
    }

    size_t key_size_;
    RecordBlocks records_;
    uint32_t* slots_ = nullptr;  // a key's place + 1; 0 for none
    size_t nslots_ = 0;
};

// The places of a table's records in an order, in a block from malloc.
class KeyOrder {
public:
    KeyOrder() = default;
    KeyOrder(void* block, size_t count) : block_(static_cast<uint8_t*>(block)), count_(count) {}
    ~KeyOrder() { std::free(block_); }
    KeyOrder(KeyOrder&& other) noexcept : block_(other.block_), count_(other.count_) {
        other.block_ = nullptr;
        other.count_ = 0;
    }
    KeyOrder& operator=(KeyOrder&& other) noexcept {
        if (this != &other) {
            std::free(block_);
            block_ = other.block_;
            count_ = other.count_;
            other.block_ = nullptr;
            other.count_ = 0;
        }
        return *this;
    }
    KeyOrder(const KeyOrder&) = delete;
    KeyOrder& operator=(const KeyOrder&) = delete;
    size_t size() const { return count_; }
    uint32_t operator[](size_t i) const {
        uint32_t place = 0;
        std::memcpy(&place, block_ + i * sizeof place, sizeof place);
        return place;
    }

private:
    uint8_t* block_ = nullptr;
    size_t count_ = 0;
};

// The grouping columns of the entries from first on: the entries in FROM
// order (a later entry's groups nest in an earlier one's), each entry's in
// the order of its sort keys.
std::vector<VdbColumn*> grouping_columns(VdbFromEntry* first) {
    std::vector<VdbColumn*> out;
    for (VdbFromEntry* f = first; f; f = f->next) {
        const size_t from = out.size();
        for (VdbColumnUsage* u = f->usage.first; u; u = u->next) {
            if (u->grouping) out.push_back(u->column);
        }
        std::sort(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(),
                  [](const VdbColumn* a, const VdbColumn* b) { return a->sortpos < b->sortpos; });
    }
    return out;
}

// The bytes a grouping value takes in a key: a number's, or a text's buffer
// (its width and the terminator) with the bytes after the text zero.
size_t key_value_size(const VdbColumn* c) {
    if (c->type == VDB_TYPE_CHAR) return static_cast<size_t>(c->length > 0 ? c->length : 0) + 1;
    return static_cast<size_t>(vdb_type_size(c->type));
}

size_t key_size_of(const std::vector<VdbColumn*>& columns) {
    size_t size = 0;
    for (const VdbColumn* c : columns) size += sizeof(int16_t) + key_value_size(c);
    return size;
}

// Appends a value to a key: its indicator (-1 null, else 0), then its bytes.
void append_key_value(std::string* key, const VdbColumn* c) {
    int16_t indicator = c->indicator == -1 || c->value == nullptr ? -1 : 0;
    key->append(reinterpret_cast<const char*>(&indicator), sizeof indicator);
    const size_t n = key_value_size(c);
    if (indicator == -1 || vdb_binding_is_zero(c)) {
        // A null, or a zero: -0.0 and 0.0 are one value, keyed as 0.0.
        key->append(n, '\0');
    } else if (c->type == VDB_TYPE_CHAR) {
        const size_t length = strnlen(static_cast<const char*>(c->value), n);
        key->append(static_cast<const char*>(c->value), length);
        key->append(n - length, '\0');
    } else {
        key->append(static_cast<const char*>(c->value), n);
    }
}

// The key of the values the columns hold.
void make_key(std::string* key, const std::vector<VdbColumn*>& columns) {
    key->clear();
    for (const VdbColumn* c : columns) append_key_value(key, c);
}

const uint8_t* key_bytes(const std::string& key) { return reinterpret_cast<const uint8_t*>(key.data()); }

// Puts the value a key holds at a place back into a column; the place of the
// next value.
size_t put_key_value(const uint8_t* key, size_t at, VdbColumn* c) {
    int16_t indicator = 0;
    std::memcpy(&indicator, key + at, sizeof indicator);
    at += sizeof indicator;
    const size_t n = key_value_size(c);
    c->indicator = indicator;
    if (c->value != nullptr) std::memcpy(c->value, key + at, n);
    return at + n;
}

// Orders two keys as the sort orders their rows.
bool key_before(const uint8_t* x, const uint8_t* y, const std::vector<VdbColumn*>& columns) {
    size_t at = 0;
    for (const VdbColumn* c : columns) {
        int16_t ix = 0, iy = 0;
        std::memcpy(&ix, x + at, sizeof ix);
        std::memcpy(&iy, y + at, sizeof iy);
        at += sizeof ix;
        const size_t n = key_value_size(c);
        const bool nx = ix == -1, ny = iy == -1;
        if (nx != ny) return nx;
        if (!nx) {
            int cmp = 0;
            if (c->type == VDB_TYPE_CHAR) {
                cmp = std::strncmp(reinterpret_cast<const char*>(x + at), reinterpret_cast<const char*>(y + at), n);
            } else if (c->type == VDB_TYPE_DOUBLE || c->type == VDB_TYPE_REAL) {
                double dx = 0, dy = 0;
                if (c->type == VDB_TYPE_DOUBLE) {
                    std::memcpy(&dx, x + at, sizeof dx);
                    std::memcpy(&dy, y + at, sizeof dy);
                } else {
                    float fx = 0, fy = 0;
                    std::memcpy(&fx, x + at, sizeof fx);
                    std::memcpy(&fy, y + at, sizeof fy);
                    dx = fx;
                    dy = fy;
                }
                cmp = dx < dy ? -1 : (dx > dy ? 1 : (std::signbit(dx) == std::signbit(dy) ? 0 : (std::signbit(dx) ? -1 : 1)));
            } else {
                int32_t vx = 0, vy = 0;
                std::memcpy(&vx, x + at, sizeof vx);
                std::memcpy(&vy, y + at, sizeof vy);
                cmp = vx < vy ? -1 : (vx > vy ? 1 : 0);
            }
            if (cmp != 0) return cmp < 0;
        }
        at += n;
    }
    return false;
}

// A key's first value as a 32-bit rank in key_before's order, when it is a
// number (else 0): 0 for a null, an integer moved up by 2^31, a real the top
// half of its bits made to order as the values do. Keys of equal ranks are
// compared in full.
uint32_t key_rank(const uint8_t* key, int type) {
    int16_t indicator = 0;
    std::memcpy(&indicator, key, sizeof indicator);
    if (indicator == -1 || !is_number_type(type)) return 0;
    key += sizeof indicator;
    if (integer_type(type)) {
        int32_t value = 0;
        std::memcpy(&value, key, sizeof value);
        return static_cast<uint32_t>(static_cast<int64_t>(value) + 2147483648LL);
    }
    double value = 0;
    if (type == VDB_TYPE_REAL) {
        float f = 0;
        std::memcpy(&f, key, sizeof f);
        value = f;
    } else {
        std::memcpy(&value, key, sizeof value);
    }
    if (value == 0) value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    bits = (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
    return static_cast<uint32_t>(bits >> 32);
}

// How many records ahead a walk in key order asks for the record it reads.
constexpr size_t kPrefetchAhead = 8;

// Orders the keys whose places are the low 24 bits of items[0] to
// items[count - 1] (their first values texts that agree in their first
// `from` bytes) in key_before's order: by the next 5 bytes of the text
// (zero-padded in its key, so a shorter text comes first, as strncmp has it)
// read as one number above the place, then each stretch of keys that agree
// in them by the 5 after, until the text's width, where key_before decides.
// The items are ordered where they lie.
void texts_from(const KeyTable& keys, const std::vector<VdbColumn*>& columns, uint64_t* items, size_t count,
                size_t from) {
    constexpr uint64_t kPlaces = (uint64_t{1} << 24) - 1;
    constexpr size_t kChunk = 5;
    const size_t width = key_value_size(columns[0]);
    if (from >= width) {
        std::sort(items, items + count, [&](uint64_t a, uint64_t b) {
            return key_before(keys.record(static_cast<uint32_t>(a & kPlaces)),
                              keys.record(static_cast<uint32_t>(b & kPlaces)), columns);
        });
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* text = keys.record(static_cast<uint32_t>(items[i] & kPlaces)) + sizeof(int16_t);
        uint64_t chunk = 0;
        for (size_t b = from; b < from + kChunk; ++b) chunk = chunk << 8 | (b < width ? text[b] : 0);
        items[i] = chunk << 24 | (items[i] & kPlaces);
    }
    std::sort(items, items + count);
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && (items[j] >> 24) == (items[i] >> 24)) ++j;
        if (j - i > 1) texts_from(keys, columns, items + i, j - i, from + kChunk);
        i = j;
    }
}

// The places of a table's keys in key_before's order (the keys are all
// different; a table holds fewer than 2^24), ordered in the table's index
// block, whose pages are already given (it is taken from the table: at most
// half full, it holds 8 bytes a key). Sets *failed when memory runs out.
KeyOrder keys_in_order(KeyTable& keys, const std::vector<VdbColumn*>& columns, bool* failed) {
    *failed = false;
    const size_t count = keys.size();
    const int type = columns.empty() ? 0 : columns[0]->type;
    size_t bytes = 0;
    void* block = keys.take_index(&bytes);
    if (bytes < std::max<size_t>(count, 1) * sizeof(uint64_t)) {
        std::free(block);
        block = std::malloc(std::max<size_t>(count, 1) * sizeof(uint64_t));
        if (block == nullptr) {
            *failed = true;
            return KeyOrder();
        }
    }
    auto* ranked = static_cast<uint64_t*>(block);
    constexpr uint64_t kPlaces = (uint64_t{1} << 24) - 1;
    if (columns.size() == 1 && integer_type(type)) {
        // One integer: the whole key in 33 bits (a null below every value)
        // above the place's 24, sorted as numbers.
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* key = keys.record(i);
            int16_t indicator = 0;
            int32_t value = 0;
            std::memcpy(&indicator, key, sizeof indicator);
            std::memcpy(&value, key + sizeof indicator, sizeof value);
            const uint64_t rank = indicator == -1 ? 0 : static_cast<uint64_t>(static_cast<int64_t>(value) + 2147483649LL);
            ranked[i] = rank << 24 | i;
        }
        // Rows read in key order (a table filled in that order) made their
        // groups in it.
        if (!std::is_sorted(ranked, ranked + count)) std::sort(ranked, ranked + count);
    } else if (type == VDB_TYPE_CHAR) {
        for (size_t i = 0; i < count; ++i) ranked[i] = i;
        texts_from(keys, columns, ranked, count, 0);
    } else {
        for (size_t i = 0; i < count; ++i) ranked[i] = static_cast<uint64_t>(key_rank(keys.record(i), type)) << 32 | i;
        std::sort(ranked, ranked + count, [&](uint64_t a, uint64_t b) {
            if ((a >> 32) != (b >> 32)) return a < b;
            return key_before(keys.record(static_cast<uint32_t>(a)), keys.record(static_cast<uint32_t>(b)), columns);
        });
    }
    // The places packed at the block's start, each written no further on
    // than the rank it comes from.
    const uint64_t mask = (columns.size() == 1 && integer_type(type)) || type == VDB_TYPE_CHAR ? kPlaces : UINT32_MAX;
    auto* at = static_cast<uint8_t*>(block);
    for (size_t i = 0; i < count; ++i) {
        uint64_t rank = 0;
        std::memcpy(&rank, at + i * sizeof rank, sizeof rank);
        const auto place = static_cast<uint32_t>(rank & mask);
        std::memcpy(at + i * sizeof place, &place, sizeof place);
    }
    return KeyOrder(block, count);
}

// A group's aggregates, each in a few bytes after its key: a count (4 bytes)
// for COUNT; the value for SUM, MIN and MAX; both for AVG. A value is a byte
// for its type and as many bytes as the aggregate's values need: 4 for MIN,
// MAX, SUM and AVG of an integer or single real column (an integer SUM or AVG
// keeps its exact 64-bit sum, 8 bytes), 8 otherwise. A value's length is
// kept once per aggregate and type (the first seen), so the record holds
// only the type. A text or a date-time is kept in the groups' own blocks of
// memory (a slot of its type, its length and its bytes), the record holding
// where in 4 bytes: one allocation a block, not one a value, so a hundred
// thousand groups' texts take little more than their bytes. A value that
// fits neither way (a length other than the kept one, more bytes than there
// are) is kept aside, its place in the value's bytes.
//
// A group's text goes to its aggregate as a copy in a buffer that the
// aggregate lends back when the group's row has been taken (one a value, kept
// from group to group): an aggregate that replaces its value frees the one it
// held, so it must own what it holds.
class GroupStates {
public:
    explicit GroupStates(VdbQueryBlock* b) : block_(b) {
        size_t at = 0;
        for (const VdbAggregate* a = b->aggregates.first; a; a = a->next) {
            Form form;
            form.place = at;
            if (a->function != VDB_FN_COUNT_STAR && a->function != VDB_FN_COUNT) {
                form.width = value_width(b, a);
                for (int t = 0; t < kTypes; ++t) form.fits[t] = needs(a, t + 100) <= form.width;
                at += 1 + form.width;
            }
            if (a->function == VDB_FN_COUNT_STAR || a->function == VDB_FN_COUNT || a->function == VDB_FN_AVG) {
                at += sizeof(int32_t);
            }
            forms_.push_back(form);
        }
        size_ = at;
        lent_.resize(forms_.size());
    }
    ~GroupStates() {
        int kept = vdb_error;
        for (VdbValue& v : aside_) vdb_value_release(&v);
        for (Lent& l : lent_) vdb_mem_free(l.data);
        vdb_error = kept;
    }
    GroupStates(const GroupStates&) = delete;
    GroupStates& operator=(const GroupStates&) = delete;

    size_t size() const { return size_; }
    // The bytes the blocks of the groups' texts and date-times hold.
    size_t bytes() const { return blocks_bytes_; }

    // Moves the aggregates' state into a group's record (a new one's bytes
    // are zero), leaving the aggregates without values. 0, or the code.
    int take(uint8_t* record) {
        size_t i = 0;
        int rc = 0;
        for (VdbAggregate* a = block_->aggregates.first; a; a = a->next, ++i) {
            Form& form = forms_[i];
            uint8_t* at = record + form.place;
            if (a->function != VDB_FN_COUNT_STAR && a->function != VDB_FN_COUNT) {
                if (rc == 0) rc = put_value(at, a, form, i);
                else let_go(a, i);
                at += 1 + form.width;
            }
            if (a->function == VDB_FN_COUNT_STAR || a->function == VDB_FN_COUNT || a->function == VDB_FN_AVG) {
                std::memcpy(at, &a->count, sizeof a->count);
            }
            vdb_value_set_novalue(&a->accumulated);
        }
        return rc;
    }

    // Moves a group's state into the aggregates. 0, or the code (memory for
    // a text's copy: no aggregate then has a value of the group's).
    int give(uint8_t* record) {
        size_t i = 0;
        // The buffers of the texts first, so that a failure gives nothing.
        for (VdbAggregate* a = block_->aggregates.first; a; a = a->next, ++i) {
            const Form& form = forms_[i];
            const uint8_t* at = record + form.place;
            if (form.width != 0 && at[0] == kSlot && !lend_room(i, slot_used(slot_of(at)))) return vdb_error;
        }
        i = 0;
        for (VdbAggregate* a = block_->aggregates.first; a; a = a->next, ++i) {
            const Form& form = forms_[i];
            const uint8_t* at = record + form.place;
            a->count = 0;
            a->exact_sum = 0;
            if (a->function == VDB_FN_COUNT_STAR || a->function == VDB_FN_COUNT) {
                std::memcpy(&a->count, at, sizeof a->count);
                a->accumulated = VdbValue{};
                a->accumulated.type = VDB_TYPE_INTEGER;
                a->accumulated.length = 4;
                a->accumulated.u.i = a->function == VDB_FN_COUNT ? a->count : 0;
                continue;
            }
            get_value(at, a, form, i);
            if (a->function == VDB_FN_AVG) std::memcpy(&a->count, at + 1 + form.width, sizeof a->count);
        }
        return 0;
    }

    // Frees the aggregates' values after a group's row was made from what
    // give put there (the buffers lent kept for the next group).
    void release(const uint8_t* record) {
        int kept = vdb_error;
        size_t i = 0;
        for (VdbAggregate* a = block_->aggregates.first; a; a = a->next, ++i) {
            const Form& form = forms_[i];
            const uint8_t* at = record + form.place;
            const uint8_t* slot = form.width != 0 && at[0] == kSlot ? slot_of(at) : nullptr;
            if (!keep_lent(a, i, slot)) vdb_value_release(&a->accumulated);
            vdb_value_set_novalue(&a->accumulated);
        }
        vdb_error = kept;
    }

    // Moves the texts and date-times of the groups a table keeps into new
    // blocks, leaving behind those of the groups it gave up. 0, or the code
    // of a failure, after which the groups are to be given up unread (some
    // name slots of blocks no longer kept).
    int compact(KeyTable& groups, size_t key_size) {
        std::vector<Block> old;
        old.swap(blocks_);
        blocks_bytes_ = 0;
        for (size_t g = 0; g < groups.size(); ++g) {
            uint8_t* record = groups.record(g) + key_size;
            for (const Form& form : forms_) {
                uint8_t* at = record + form.place;
                if (form.width == 0 || at[0] != kSlot) continue;
                const uint8_t* from = slot_in(old, ref_of(at));
                const size_t n = slot_used(from);
                uint32_t ref = 0;
                uint8_t* to = new_slot(slot_header(from) + n, &ref);
                if (to == nullptr) return vdb_error;
                std::memcpy(to, from, slot_header(from) + n);
                std::memcpy(at + 1, &ref, sizeof ref);
            }
        }
        return 0;
    }

private:
    static constexpr uint8_t kAside = 0xff;
    static constexpr uint8_t kSlot = 0xfe;
    static constexpr int kTypes = VDB_TYPE_NOVALUE - 100 + 1;
    static constexpr size_t kBlockBytes = 65536;

    struct Form {
        size_t place = 0;   // after the key
        size_t width = 0;   // the value's bytes after its type's: 4 or 8
        bool fits[kTypes] = {};  // per type, whether its values fit in them
        int lengths[kTypes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};  // kept per type, -1 until seen
    };
    // A text or date-time of a group (a slot): a byte for its type, 4 for
    // its length as the value had it when that is not the length the
    // aggregate keeps for the type (the first seen; the type's byte tells),
    // then the value's bytes (a text's to its zero).
    static constexpr uint8_t kLengthStored = 0x80;
    static constexpr size_t kSlotHeader = 1 + sizeof(int32_t);  // at the most
    struct Block {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        size_t used = 0;
    };
    // The buffer lent to an aggregate for a group's value: its room, and
    // whether the aggregate holds it now.
    struct Lent {
        void* data = nullptr;
        size_t room = 0;
        bool out = false;
    };

    static bool sums(const VdbAggregate* a) { return a->function == VDB_FN_SUM || a->function == VDB_FN_AVG; }

    // The value bytes an aggregate's record keeps: 4 when its argument is a
    // column of 4-byte values it does not sum exactly, else 8.
    static size_t value_width(VdbQueryBlock* b, const VdbAggregate* a) {
        if (column_entry(b, a->argument) == nullptr) return 8;
        const int type = a->argument->column->usage->column->type;
        if (type == VDB_TYPE_REAL) return 4;
        if (integer_type(type)) return sums(a) ? 8 : 4;
        return 8;
    }

    // The bytes a value of the type needs in a record.
    static size_t needs(const VdbAggregate* a, int type) {
        switch (type) {
        case VDB_TYPE_SMALLINT:
        case VDB_TYPE_INTEGER: return sums(a) ? sizeof(int64_t) : sizeof(int32_t);
        case VDB_TYPE_REAL: return sizeof(float);
        case VDB_TYPE_DOUBLE: return sizeof(double);
        case VDB_TYPE_NULL:
        case VDB_TYPE_NOVALUE: return 0;
        default: return SIZE_MAX;
        }
    }

    // The bytes of a text or date-time value that a slot keeps; 0 for a
    // value of another kind (or none).
    static size_t slot_bytes(const VdbValue& v) {
        if (v.u.data == nullptr) return 0;
        if (v.type == VDB_TYPE_CHAR) return std::strlen(v.u.text) + 1;
        if (v.type == VDB_TYPE_DATETIME) return sizeof(VdbDateTime);
        return 0;
    }

    // Where a slot lies: its block's index above its place in the block.
    static uint32_t ref_of(const uint8_t* at) {
        uint32_t ref = 0;
        std::memcpy(&ref, at + 1, sizeof ref);
        return ref;
    }
    static uint8_t* slot_in(const std::vector<Block>& blocks, uint32_t ref) {
        return blocks[ref >> 16].bytes.get() + (ref & 0xffff);
    }
    uint8_t* slot_of(const uint8_t* at) const { return slot_in(blocks_, ref_of(at)); }
    static int slot_type(const uint8_t* slot) { return (slot[0] & ~kLengthStored) + 100; }
    static size_t slot_header(const uint8_t* slot) { return (slot[0] & kLengthStored) != 0 ? kSlotHeader : 1; }
    static int slot_length(const uint8_t* slot, const Form& form) {
        if ((slot[0] & kLengthStored) == 0) return form.lengths[slot_type(slot) - 100];
        int32_t length = 0;
        std::memcpy(&length, slot + 1, sizeof length);
        return length;
    }
    static const uint8_t* slot_data(const uint8_t* slot) { return slot + slot_header(slot); }
    static uint8_t* slot_data(uint8_t* slot) { return slot + slot_header(slot); }
    // The value's bytes in the slot.
    static size_t slot_used(const uint8_t* slot) {
        if (slot_type(slot) == VDB_TYPE_CHAR) return std::strlen(reinterpret_cast<const char*>(slot_data(slot))) + 1;
        return sizeof(VdbDateTime);
    }

    // A new slot of want bytes (at most a block's) at the end of the last
    // block, or in a new one, and where it lies in *ref; null with code 1.
    uint8_t* new_slot(size_t want, uint32_t* ref) {
        if (blocks_.empty() || blocks_.back().size - blocks_.back().used < want) {
            if (blocks_.size() > 0xffff) {
                vdb_fail(VDB_E_NOMEM);
                return nullptr;
            }
            Block b;
            // Blocks from 4 KiB, each as large as those before (few groups
            // take little), up to 64 KiB.
            b.size = std::max(want, std::clamp<size_t>(blocks_bytes_, 4096, kBlockBytes));
            b.bytes.reset(new (std::nothrow) uint8_t[b.size]);
            if (b.bytes == nullptr) {
                vdb_fail(VDB_E_NOMEM);
                return nullptr;
            }
            try {
                blocks_.push_back(std::move(b));
            } catch (const std::bad_alloc&) {
                vdb_fail(VDB_E_NOMEM);
                return nullptr;
            }
            blocks_bytes_ += blocks_.back().size;
        }
        Block& last = blocks_.back();
        uint8_t* slot = last.bytes.get() + last.used;
        *ref = static_cast<uint32_t>((blocks_.size() - 1) << 16 | last.used);
        last.used += want;
        return slot;
    }

    // Makes the buffer lent to aggregate i hold room bytes at least. False
    // with code 1.
    bool lend_room(size_t i, size_t room) {
        Lent& l = lent_[i];
        if (l.room >= room && l.data != nullptr) return true;
        vdb_mem_free(l.data);
        l.data = vdb_mem_alloc(std::max<size_t>(room, 32));
        l.room = l.data != nullptr ? std::max<size_t>(room, 32) : 0;
        return l.data != nullptr;
    }

    // After the aggregate's value was made from what give lent it: true when
    // the aggregate still holds the buffer lent (it stays lent's, with the
    // room it has), false when the buffer was freed with a value the
    // aggregate replaced. A new value's copy may lie where the lent one did:
    // its bytes then differ from the slot's, and its room is its bytes.
    bool keep_lent(const VdbAggregate* a, size_t i, const uint8_t* slot) {
        Lent& l = lent_[i];
        if (!l.out) return false;
        l.out = false;
        const VdbValue& v = a->accumulated;
        const size_t n = slot_bytes(v);
        if (n == 0 || v.u.data != l.data) {
            l.data = nullptr;
            l.room = 0;
            return false;
        }
        if (slot == nullptr || slot_type(slot) != v.type || slot_used(slot) != n ||
            std::memcmp(slot_data(slot), v.u.data, n) != 0) {
            l.room = n;
        }
        return true;
    }

    // Frees aggregate i's value after a failure, or takes back the buffer
    // lent to it.
    void let_go(VdbAggregate* a, size_t i) {
        int kept = vdb_error;
        if (!keep_lent(a, i, nullptr)) vdb_value_release(&a->accumulated);
        vdb_value_set_novalue(&a->accumulated);
        vdb_error = kept;
    }

    int put_value(uint8_t* at, VdbAggregate* a, Form& form, size_t i) {
        VdbValue& v = a->accumulated;
        if (v.type >= 100 && v.type < 100 + kTypes && form.fits[v.type - 100] && v.length >= 0) {
            int& length = form.lengths[v.type - 100];
            if (length == -1) length = v.length;
            if (length == v.length) {
                keep_lent(a, i, nullptr);  // a number replaced the text lent (and freed it)
                at[0] = static_cast<uint8_t>(v.type - 100);
                if (sums(a) && integer_type(v.type)) std::memcpy(at + 1, &a->exact_sum, sizeof a->exact_sum);
                else if (form.width == 8) std::memcpy(at + 1, &v.u, 8);
                else std::memcpy(at + 1, &v.u, 4);
                return 0;
            }
        }
        const size_t n = slot_bytes(v);
        if (n != 0 && form.width >= sizeof(uint32_t) && at[0] != kAside && kSlotHeader + n <= kBlockBytes) {
            uint8_t* slot = at[0] == kSlot ? slot_of(at) : nullptr;
            // Judged against the slot before it takes the new bytes.
            const bool lent = keep_lent(a, i, slot);
            const size_t used = slot != nullptr ? slot_used(slot) : 0;
            const bool same = slot != nullptr && slot_type(slot) == v.type && slot_length(slot, form) == v.length &&
                              used == n && std::memcmp(slot_data(slot), v.u.data, n) == 0;
            if (!same) {
                int& kept_length = form.lengths[v.type - 100];
                if (kept_length == -1) kept_length = v.length;
                const size_t header = kept_length == v.length ? 1 : kSlotHeader;
                // A value no longer than the one before takes its place.
                uint32_t ref = slot != nullptr ? ref_of(at) : 0;
                if (slot == nullptr || used < n || slot_header(slot) != header) slot = new_slot(header + n, &ref);
                if (slot == nullptr) {
                    if (lent) vdb_value_set_novalue(&v);
                    else let_go(a, i);
                    return vdb_error;
                }
                slot[0] = static_cast<uint8_t>(v.type - 100);
                if (header != 1) {
                    slot[0] |= kLengthStored;
                    const int32_t length = v.length;
                    std::memcpy(slot + 1, &length, sizeof length);
                }
                std::memcpy(slot_data(slot), v.u.data, n);
                at[0] = kSlot;
                std::memcpy(at + 1, &ref, sizeof ref);
            }
            if (!lent) {
                // A new value's copy: kept as the buffer lent next time when
                // there is none, else freed.
                Lent& l = lent_[i];
                if (l.data == nullptr) {
                    l.data = v.u.data;
                    l.room = n;
                } else {
                    int kept = vdb_error;
                    vdb_mem_free(v.u.data);
                    vdb_error = kept;
                }
            }
            vdb_value_set_novalue(&v);
            return 0;
        }
        // Kept aside, in the place the group had there if it had one.
        if (keep_lent(a, i, nullptr)) {
            // The buffer lent is the value's now: the slot's copy stays.
            lent_[i].data = nullptr;
            lent_[i].room = 0;
        }
        uint32_t place = 0;
        if (at[0] == kAside) {
            std::memcpy(&place, at + 1, sizeof place);
            aside_[place] = v;
        } else {
            if (aside_.size() >= UINT32_MAX) return vdb_fail(VDB_E_NOMEM);
            try {
                aside_.push_back(v);
            } catch (const std::bad_alloc&) {
                return vdb_fail(VDB_E_NOMEM);
            }
            place = static_cast<uint32_t>(aside_.size() - 1);
        }
        at[0] = kAside;
        std::memcpy(at + 1, &place, sizeof place);
        vdb_value_set_novalue(&v);
        return 0;
    }

    void get_value(const uint8_t* at, VdbAggregate* a, const Form& form, size_t i) {
        VdbValue& v = a->accumulated;
        v = VdbValue{};
        if (at[0] == kAside) {
            uint32_t place = 0;
            std::memcpy(&place, at + 1, sizeof place);
            v = aside_[place];
            vdb_value_set_novalue(&aside_[place]);
            return;
        }
        if (at[0] == kSlot) {
            const uint8_t* slot = slot_of(at);
            Lent& l = lent_[i];
            std::memcpy(l.data, slot_data(slot), slot_used(slot));
            l.out = true;
            v.type = slot_type(slot);
            v.length = slot_length(slot, form);
            v.u.data = l.data;
            return;
        }
        v.type = at[0] + 100;
        v.length = form.lengths[at[0]];
        if (sums(a) && integer_type(v.type)) {
            std::memcpy(&a->exact_sum, at + 1, sizeof a->exact_sum);
            v.u.i = static_cast<int32_t>(a->exact_sum);
        } else if (form.width == 8) {
            std::memcpy(&v.u, at + 1, 8);
        } else {
            std::memcpy(&v.u, at + 1, 4);
        }
    }

    VdbQueryBlock* block_;
    std::vector<Form> forms_;  // per aggregate
    size_t size_ = 0;
    std::vector<VdbValue> aside_;  // values that do not fit, owned
    std::vector<Block> blocks_;    // the slots of texts and date-times
    size_t blocks_bytes_ = 0;
    std::vector<Lent> lent_;       // per aggregate
};

// The rank (key_rank) below which a full table keeps its groups when it must
// give up about half of them: the median of its keys' ranks, or, when more
// than half share the lowest rank, the next rank above it. 0 when all its
// keys share one rank (no split is possible).
uint64_t split_rank(const KeyTable& groups, int type) {
    std::vector<uint32_t> ranks(groups.size());
    for (size_t i = 0; i < ranks.size(); ++i) ranks[i] = key_rank(groups.record(i), type);
    auto middle = ranks.begin() + static_cast<std::ptrdiff_t>(ranks.size() / 2);
    std::nth_element(ranks.begin(), middle, ranks.end());
    const uint32_t lowest = *std::min_element(ranks.begin(), ranks.end());
    if (*middle != lowest) return *middle;
    uint64_t above = UINT64_MAX;
    for (uint32_t r : ranks) {
        if (r > lowest) above = std::min<uint64_t>(above, r);
    }
    return above == UINT64_MAX ? 0 : above;
}

}  // namespace

// The groups of a pass of grouping by hashing, in the groups' order, each
// finished into a row when its turn comes.
struct VdbHashedGroups {
    VdbQuerySpec* q;
    VdbFromEntry* f;  // the first of the entries grouped
    std::vector<VdbColumn*> columns;  // the grouping columns, as the keys hold them
    std::unique_ptr<KeyTable> groups;
    std::unique_ptr<GroupStates> states;
    KeyOrder order;  // the groups' places in their order
    size_t next = 0;

    // The bytes the groups and their order hold (the order in the block of
    // the table's index, at least 8 bytes a group).
    size_t memory() const { return groups->bytes() + states->bytes() + order.size() * sizeof(uint64_t); }

    // Finishes the groups from the next one on until one makes a row (HAVING
    // holds) into target: 0, 6 after the last group, or the code finishing a
    // group failed with (no group follows it).
    int next_row(VdbColumn* target) {
        const size_t key_size = groups->key_size();
        mark_entries(f, 0);
        int rc = VDB_E_END_OF_DATA;
        while (rc == VDB_E_END_OF_DATA && next < order.size()) {
            // The records are read in the groups' order, not as they lie: the
            // one some groups ahead is asked for early.
            if (next + kPrefetchAhead < order.size()) __builtin_prefetch(groups->record(order[next + kPrefetchAhead]));
            // The group's values into the grouping columns' bindings.
            uint8_t* record = groups->record(order[next++]);
            size_t at = 0;
            for (VdbColumn* c : columns) at = put_key_value(record, at, c);
            bool row = false;
            rc = states->give(record + key_size);
            if (rc == 0) {
                rc = finish_group(q, true, target, &row);
                states->release(record + key_size);
            }
            if (rc != 0) next = order.size();
            else if (!row) rc = VDB_E_END_OF_DATA;
        }
        mark_entries(f, 1);
        return rc == 0 ? vdb_error = 0 : vdb_fail(rc);
    }
};

namespace {

// The values grouping columns hold as they are (each one's indicator and
// value bytes), and back.
void save_values(std::string* out, const std::vector<VdbColumn*>& columns) {
    out->clear();
    for (const VdbColumn* c : columns) {
        out->append(reinterpret_cast<const char*>(&c->indicator), sizeof c->indicator);
        if (size_t n = value_bytes(*c); n > 0) out->append(static_cast<const char*>(c->value), n);
    }
}

void restore_values(const std::string& in, const std::vector<VdbColumn*>& columns) {
    const char* at = in.data();
    for (VdbColumn* c : columns) {
        std::memcpy(&c->indicator, at, sizeof c->indicator);
        at += sizeof c->indicator;
        if (size_t n = value_bytes(*c); n > 0) {
            std::memcpy(c->value, at, n);
            at += n;
        }
    }
}

void release_aggregates(VdbQueryBlock* b) {
    int kept = vdb_error;
    for (VdbAggregate* a = b->aggregates.first; a; a = a->next) vdb_value_release(&a->accumulated);
    vdb_error = kept;
}

}  // namespace

// ---- Grouping by sorting the rows read ---------------------------------------------
//
// Groups that outgrow the sort memory with keys that hardly repeat are made
// by sorting the rows instead: the rows the condition takes go, with the
// columns the query reads, into a sort by the grouping columns that carries
// them (a temporary table's, whose rows are never stored), and each group is
// finished once the sorted rows pass its end. The sort keeps rows of equal
// keys in the order read, and a group's key is the bytes hashing keys it by,
// so the rows, their order and the place of a failure are those of grouping
// by a sorted scan. The sorted rows are read once, in order: the sort's last
// merge is made as they are read, and no group is held beside them.
struct VdbSortedGroups {
    VdbQuerySpec* q = nullptr;
    VdbFromEntry* f = nullptr;
    std::vector<VdbColumn*> columns;  // the grouping columns, as the keys hold them
    VdbScan* rows = nullptr;          // the sorted rows
    std::string key;                  // the key of the group being made
    std::string next_key;             // that of the row read past its end
    std::string next_values;          // that row's grouping values as read
    bool waiting = false;             // that row is in the entry's columns
    bool ended = false;               // no row is left to read
    // For a join: the columns its sorted rows carry, bound under names of
    // their own to the entries' value buffers (two tables may have columns
    // of one name), and those columns, whose indicators follow the bound ones.
    std::vector<VdbColumn> bound;
    std::vector<VdbColumn*> real;

    VdbSortedGroups() = default;
    VdbSortedGroups(const VdbSortedGroups&) = delete;
    VdbSortedGroups& operator=(const VdbSortedGroups&) = delete;
    ~VdbSortedGroups() { close_scan(&rows); }

    // Reads the next row into the entry's columns: 1, 0 at the end (ended
    // set), or -1 with the code.
    int read_row() {
        if (bound.empty() ? vdb_scan_fetch(rows, f->columns, f->ncols) == 0
                          : vdb_scan_fetch(rows, bound.data(), static_cast<int>(bound.size())) == 0) {
            for (size_t i = 0; i < bound.size(); ++i) real[i]->indicator = bound[i].indicator;
            vdb_error = 0;
            return 1;
        }
        ended = true;
        if (vdb_error != VDB_E_END_OF_DATA) return -1;
        vdb_error = 0;
        return 0;
    }

    // Makes groups from the next one on until one makes a row (HAVING holds)
    // into target: 0, 6 after the last group, or the code a group failed
    // with (no group follows it).
    int next_row(VdbColumn* target) {
        VdbQueryBlock* b = q->block;
        vdb_error = 0;
        mark_entries(f, 0);
        int rc = VDB_E_END_OF_DATA;
        while (rc == VDB_E_END_OF_DATA && (waiting || !ended)) {
            // The group's first row, read past the group before or now.
            if (waiting) {
                key.swap(next_key);
                restore_values(next_values, columns);
                waiting = false;
            } else if (int got = read_row(); got <= 0) {
                rc = got == 0 ? VDB_E_END_OF_DATA : vdb_error;
                break;
            } else {
                make_key(&key, columns);
            }
            rc = vdb_agg_reset_all(b) != 0 ? vdb_error : vdb_agg_accumulate_all(b);
            // Its other rows, up to one of another key.
            while (rc == 0) {
                if (int got = read_row(); got <= 0) {
                    if (got < 0) rc = vdb_error;
                    break;
                }
                make_key(&next_key, columns);
                if (next_key != key) {
                    save_values(&next_values, columns);
                    waiting = true;
                    break;
                }
                rc = vdb_agg_accumulate_all(b);
            }
            if (rc == 0) {
                // The group's values (as its first row had them, a zero
                // made positive) into the grouping columns.
                size_t at = 0;
                for (VdbColumn* c : columns) at = put_key_value(key_bytes(key), at, c);
                bool row = false;
                rc = finish_group(q, true, target, &row);
                if (rc == 0 && !row) rc = VDB_E_END_OF_DATA;
            }
            release_aggregates(b);
            if (rc != 0 && rc != VDB_E_END_OF_DATA) {
                ended = true;
                waiting = false;
            }
        }
        mark_entries(f, 1);
        return rc == 0 ? vdb_error = 0 : vdb_fail(rc);
    }
};

VdbMadeRows::VdbMadeRows() = default;
VdbMadeRows::~VdbMadeRows() { close_scan(&more); }

namespace {

// The next row a grouped query's rows come from into its entries' columns,
// with whether the condition holds: 1, 0 after the last, or -1 with the
// code. One entry's scan is read and tested; a join (opened with hash_rows)
// gives the rows its nested loops make, which meet the condition.
int read_grouped_row(VdbQuerySpec* q, VdbFromEntry* f, int* truth) {
    if (f->next == nullptr) return fetch_and_test(f->scan, f, q->where, 0, truth);
    *truth = VDB_TRUE;
    if (produce_row(q, nullptr) == 0) return 1;
    if (vdb_error != VDB_E_END_OF_DATA) return -1;
    vdb_error = 0;
    return 0;
}

// Groups the rows of the query (its one entry's scan opened unsorted, or a
// join opened with hash_rows) by sorting them, as above, from the start, and
// makes the groups' rows into a new sel.made, or, with on_fetch, keeps the
// sorted rows there for the fetches: 0 (a failure of the making kept for the
// fetch), kHashGiveUp when reading or sorting the rows failed (the sorted
// scans meet a failure where their order puts it), or the code. With a
// sample (one entry only), the keys of the first sample rows taken are
// watched as they go into the sort: one that repeats gives the sort up
// (kHashInstead), to group the rows by hashing.
int sort_group_rows(VdbSelect& sel, VdbQuerySpec* q, VdbFromEntry* f, bool on_fetch, size_t sample) {
    auto made = std::unique_ptr<VdbSortedGroups>(new (std::nothrow) VdbSortedGroups);
    if (made == nullptr) return vdb_fail(VDB_E_NOMEM);
    const bool joined = f->next != nullptr;
    made->q = q;
    made->f = f;
    made->columns = grouping_columns(f);
    // The sort's rows: the grouping columns, its keys in their order, then
    // the other columns the query reads.
    std::vector<VdbColumn*> carried = made->columns;
    for (VdbFromEntry* e = f; e; e = e->next) {
        for (const VdbColumnUsage* u = e->usage.first; u; u = u->next) {
            if (u->referenced && column_place(e, u->column) >= 0 &&
                std::find(carried.begin(), carried.end(), u->column) == carried.end()) {
                carried.push_back(u->column);
            }
        }
    }
    std::vector<VdbColumn> list;
    for (size_t i = 0; i < carried.size(); ++i) {
        list.push_back(*carried[i]);
        if (i >= made->columns.size()) list.back().direction = VDB_SORT_NONE;
        list.back().sortpos = static_cast<int>(i);
        if (joined) std::snprintf(list.back().name, sizeof list.back().name, "c%zu", i);
    }
    if (joined) {
        made->bound = list;
        made->real = carried;
    }
    int rc = (joined ? vdb_query_open(q) : vdb_scan_rewind(f->scan)) != 0 ? vdb_error : 0;
    if (rc == 0) {
        made->rows = temp_table(list.data(), static_cast<int>(list.size()));
        if (made->rows == nullptr || vdb_scan_sort_begin(made->rows, true) != 0) rc = vdb_error;
    }
    // The keys met while they are watched.
    const size_t key_size = key_size_of(made->columns);
    std::unique_ptr<KeyTable> seen = sample > 0 && !joined ? std::make_unique<KeyTable>(key_size, 0) : nullptr;
    std::string key;
    if (rc == 0) {
        if (!joined) vdb_entry_mark(f, 0);
        for (;;) {
            int truth = 0;
            if (int got = read_grouped_row(q, f, &truth); got <= 0) {
                rc = got == 0 ? 0 : vdb_error;
                break;
            }
            if (truth != VDB_TRUE) continue;
            if (seen != nullptr) {
                make_key(&key, made->columns);
                const uint64_t hash = key_hash(key_bytes(key), key_size);
                size_t slot = 0;
                if (seen->find(key_bytes(key), hash, &slot) != KeyTable::npos) {
                    rc = kHashInstead;
                    break;
                }
                if (seen->add(key_bytes(key), hash, slot) == nullptr) {
                    rc = vdb_fail(VDB_E_NOMEM);
                    break;
                }
                if (seen->size() >= sample) seen.reset();
            }
            for (size_t i = 0; i < made->bound.size(); ++i) made->bound[i].indicator = carried[i]->indicator;
            if (joined ? vdb_scan_sort_add(made->rows, made->bound.data(), static_cast<int>(made->bound.size())) != 0
                       : vdb_scan_sort_add(made->rows, f->columns, f->ncols) != 0) {
                rc = vdb_error;
                break;
            }
        }
        mark_entries(f, 1);
        seen.reset();
        if (rc != 0) vdb_scan_sort_abandon(made->rows);
        else if (vdb_scan_sort_end(made->rows) != 0) rc = vdb_error;
    }
    if (rc != 0) {
        made.reset();
        vdb_error = 0;
        return rc == kHashInstead ? kHashInstead : kHashGiveUp;
    }
    vdb_error = 0;
    sel.made = new (std::nothrow) VdbMadeRows;
    if (sel.made == nullptr) return vdb_fail(VDB_E_NOMEM);
    set_made_row_size(sel);
    if (on_fetch) {
        sel.made->sorted_groups = std::move(made);
        return vdb_error = 0;
    }
    int kept = 0;
    const size_t budget = made_rows_budget();
    while ((rc = made->next_row(sel.first_columns)) == 0) {
        if ((kept = keep_made_row(sel, budget)) != 0) return kept;
    }
    if (rc != VDB_E_END_OF_DATA) sel.made->failed = rc;
    return vdb_error = 0;
}

// The rows whose keys sort_group_rows watches, for a table that may hold
// more than twice the rows whose groups the sort memory holds in a table of
// groups (their records and two index entries each; the table's rows are
// counted by the pages its file holds): a quarter of those groups. Keys
// that do not repeat among them are taken for keys that hardly ever repeat.
// 0 for a smaller table: its rows are hashed first (a table of groups is
// cheaper to fill than a sort) and sorted only when the groups outgrow it.
size_t unrepeated_sample(VdbQuerySpec* q, VdbFromEntry* f) {
    const size_t group = key_size_of(grouping_columns(f)) + GroupStates(q->block).size() + 2 * sizeof(uint32_t);
    const size_t groups = vdb_sort_memory() / group;
    if (f->scan == nullptr) return 0;
    const long length = vdb_file_length(f->scan->stream);
    const int row = vdb_row_length(f->scan->table);
    vdb_error = 0;
    if (length < 0 || row <= 0) return 0;
    const size_t rows = static_cast<size_t>(length / VDB_PAGE_SIZE) * static_cast<size_t>((VDB_PAGE_SIZE - VDB_PAGE_HEADER) / row);
    return rows > 2 * groups ? std::max<size_t>(groups / 4, 16) : 0;
}

// Groups the rows of the query's one entry (its scan opened unsorted) by
// hashing and makes the groups' rows into sel.made: 0 (a failure of the
// making kept for the fetch, as make_rows keeps it), kHashGiveUp when a row
// failed (sel.made dropped: the sorted scan meets the failure in its place),
// or the code. With
// on_fetch, the groups of the last pass are kept in sel.made as they are and
// each is finished when its row is fetched, so that the groups and the rows
// they make are not held at once (only for a query that nothing else runs
// beside: the rows are then the same whenever they are made).
//
// When the groups outgrow the sort memory and the first grouping column is a
// number, the table gives up the upper half of its keys (by their rank in
// the groups' order) and keeps only groups below that rank from then on; the
// groups given up are made in the next pass over the rows, which takes the
// keys from there up. Each pass makes its groups' rows in order, after those
// of the pass before, so the rows come out in the groups' order as one table
// would give them. Keys that all share one rank cannot be split, and the
// first pass gives up once it takes more than twice the rows it had taken when
// its table first filled (at that rate of new groups, more than four passes
// of half a table each): the rows are then grouped by sorting them
// (sort_group_rows) when may_sort (no other query of the statement sorts
// while they are read), else by a sorted scan.
//
// A query of several entries (opened with hash_rows) groups the rows its
// nested loops make, the inner entries read through their join indexes, and
// each pass runs the loops again from the start. The rows of a group come in
// the order the loops give them, as from the sorted scans, so the groups'
// aggregates take their values in the same order; sorted instead, the rows
// made by the loops are sorted, never the tables' rows apart.
int hash_group_rows(VdbSelect& sel, VdbQuerySpec* q, VdbFromEntry* f, bool on_fetch, bool may_sort) {
    VdbQueryBlock* b = q->block;
    const bool joined = f->next != nullptr;
    const std::vector<VdbColumn*> columns = grouping_columns(f);
    const size_t key_size = key_size_of(columns);
    const int first_type = columns.empty() ? 0 : columns[0]->type;
    const bool splits = is_number_type(first_type);
    const size_t budget = vdb_sort_memory();
    const size_t texts_budget = std::max(budget, vdb_work_memory());
    constexpr uint64_t kNoRank = uint64_t{1} << 32;
    long rows = 0;        // rows the first pass took
    long rows_full = 0;   // of them, those before its table first filled
    uint64_t low = 0;  // this pass takes the keys of ranks from low to below high
    uint64_t high = kNoRank;
    std::string key;
    for (bool first_pass = true;; first_pass = false) {
        if (!first_pass && (joined ? vdb_query_open(q) : vdb_scan_rewind(f->scan)) != 0) {
            delete sel.made;
            sel.made = nullptr;
            mark_entries(f, 1);
            vdb_error = 0;
            return kHashGiveUp;
        }
        auto states = std::make_unique<GroupStates>(b);
        auto groups = std::make_unique<KeyTable>(key_size, states->size());
        if (!joined) vdb_entry_mark(f, 0);
        int rc = 0;
        for (;;) {
            int truth = 0;
            if (int got = read_grouped_row(q, f, &truth); got <= 0) {
                rc = got == 0 ? 0 : vdb_error;
                break;
            }
            if (truth != VDB_TRUE) continue;
            if (++rows > 2 * rows_full && rows_full != 0 && first_pass) {
                rc = kSortInstead;
                break;
            }
            make_key(&key, columns);
            const uint64_t rank = splits ? key_rank(key_bytes(key), first_type) : 0;
            if (rank < low || rank >= high) continue;
            const uint64_t hash = key_hash(key_bytes(key), key_size);
            size_t slot = 0;
            size_t found = groups->find(key_bytes(key), hash, &slot);
            uint8_t* record = nullptr;
            // The groups' table within the sort memory, and with their texts
            // within the work memory.
            if (found == KeyTable::npos && (groups->bytes_with_one_more() > budget ||
                                            groups->bytes_with_one_more() + states->bytes() > texts_budget)) {
                // The upper half of the keys goes, for a later pass.
                const uint64_t split = splits ? split_rank(*groups, first_type) : 0;
                // Every row so far made a group of its own (keys that never
                // repeat): a pass would make few more groups than it reads
                // rows, so sorting does the work in one.
                if (split <= low || (first_pass && groups->size() + 1 >= static_cast<size_t>(rows))) {
                    rc = kSortInstead;
                    break;
                }
                if (rows_full == 0) rows_full = rows;
                auto kept = std::make_unique<KeyTable>(key_size, states->size());
                const size_t record_size = key_size + states->size();
                for (size_t i = 0; i < groups->size() && rc == 0; ++i) {
                    const uint8_t* old = groups->record(i);
                    if (key_rank(old, first_type) >= split) continue;
                    size_t at = 0;
                    const uint64_t h = key_hash(old, key_size);
                    kept->find(old, h, &at);
                    uint8_t* copy = kept->add(old, h, at);
                    if (copy == nullptr) rc = vdb_fail(VDB_E_NOMEM);
                    else std::memcpy(copy, old, record_size);
                }
                if (rc == 0) rc = states->compact(*kept, key_size);
                if (rc != 0) break;
                groups = std::move(kept);
                high = split;
                if (rank >= high) continue;
                found = groups->find(key_bytes(key), hash, &slot);
            }
            if (found == KeyTable::npos) {
                record = groups->add(key_bytes(key), hash, slot);
                if (record == nullptr) {
                    rc = vdb_fail(VDB_E_NOMEM);
                    break;
                }
                if (vdb_agg_reset_all(b) != 0) {
                    rc = vdb_error;
                    break;
                }
            } else {
                record = groups->record(found);
                if (states->give(record + key_size) != 0) {
                    rc = vdb_error;
                    break;
                }
            }
            int accumulated = vdb_agg_accumulate_all(b);
            if (states->take(record + key_size) != 0 && accumulated == 0) accumulated = vdb_error;
            if (accumulated != 0) {
                rc = accumulated;
                break;
            }
        }
        mark_entries(f, 1);
        if (rc != 0) {
            // Too many groups: the rows are sorted, the groups and rows made
            // so far given up first. A failure: the sorted scan meets it
            // where its order puts it, after the groups before it.
            release_aggregates(b);
            groups.reset();
            states.reset();
            delete sel.made;
            sel.made = nullptr;
            vdb_error = 0;
            return rc == kSortInstead && may_sort ? sort_group_rows(sel, q, f, on_fetch, 0) : kHashGiveUp;
        }

        vdb_error = 0;
        bool failed = false;
        KeyOrder order = keys_in_order(*groups, columns, &failed);
        if (failed) return vdb_fail(VDB_E_NOMEM);
        if (sel.made == nullptr) {
            sel.made = new (std::nothrow) VdbMadeRows;
            if (sel.made == nullptr) return vdb_fail(VDB_E_NOMEM);
            set_made_row_size(sel);
        }
        VdbMadeRows* made = sel.made;
        auto pass = std::unique_ptr<VdbHashedGroups>(new (std::nothrow) VdbHashedGroups{
            q, f, columns, std::move(groups), std::move(states), std::move(order)});
        if (pass == nullptr) return vdb_fail(VDB_E_NOMEM);
        if (on_fetch && high == kNoRank) {
            made->groups = std::move(pass);
            return vdb_error = 0;
        }
        int kept = 0;
        const size_t rows_budget = made_rows_budget();
        while ((rc = pass->next_row(sel.first_columns)) == 0) {
            if ((kept = keep_made_row(sel, rows_budget)) != 0) break;
        }
        if (kept != 0) return kept;
        if (rc != VDB_E_END_OF_DATA) made->failed = rc;
        if (rc != VDB_E_END_OF_DATA || high == kNoRank) return vdb_error = 0;
        low = high;
        high = kNoRank;
    }
}

// ---- DISTINCT by hashing -------------------------------------------------------------
//
// A DISTINCT query whose select columns are all numbers or texts keeps each
// row once in a hash table, by the bytes the sorted temporary table would
// hold (texts zero-padded, -0.0 made 0.0 as for that table), and orders the
// rows as that table orders them (nulls first, then ascending): the rows and
// order the sorted path delivers, since it drops a row equal in every value
// to the one before it. When the rows would take more than the sort memory,
// the rows kept so far and the rest go through the sorted temporary table
// instead.

}  // namespace

struct VdbDistinctRows {
    VdbDistinctRows(std::unique_ptr<KeyTable> kept, KeyOrder in_order)
        : rows(std::move(kept)), order(std::move(in_order)) {}
    std::unique_ptr<KeyTable> rows;
    KeyOrder order;  // the rows' places in the order they are delivered
    size_t next = 0;
};

namespace {

bool distinct_by_hashing(const VdbQuerySpec* q) {
    if (q->nselect < 1) return false;
    for (int i = 0; i < q->nselect; ++i) {
        const VdbColumn& c = q->select_columns[i];
        if (!hash_group_type(c.type) || c.value == nullptr) return false;
        if (c.type == VDB_TYPE_CHAR && c.length < 1) return false;
    }
    return true;
}

// Makes a zero of a row's real or double values positive: -0.0 and 0.0 are
// one value, and a DISTINCT keeps one row for them, by the same bytes on the
// hashed and the sorted path.
void positive_zeros(VdbQuerySpec* q) {
    for (int i = 0; i < q->nselect; ++i) vdb_binding_positive_zero(&q->select_columns[i]);
}

void drop_distinct_rows(VdbQuerySpec* q) {
    delete q->distinct_rows;
    q->distinct_rows = nullptr;
}

std::vector<VdbColumn*> select_column_list(VdbQuerySpec* q) {
    std::vector<VdbColumn*> columns;
    for (int i = 0; i < q->nselect; ++i) columns.push_back(&q->select_columns[i]);
    return columns;
}

// Makes the rows of a DISTINCT query into q->distinct_rows: 0, the code of a
// failure, or kHashGiveUp with the distinct rows met so far in *kept, in the
// order met (the rows do not fit the sort memory).
int hash_distinct_rows(VdbQuerySpec* q, std::unique_ptr<KeyTable>* kept) {
    const std::vector<VdbColumn*> columns = select_column_list(q);
    const size_t key_size = key_size_of(columns);
    const size_t budget = vdb_sort_memory();
    auto rows = std::make_unique<KeyTable>(key_size, 0);
    std::string key;
    int rc = 0;
    while ((rc = produce_row(q, q->select_columns)) == 0) {
        positive_zeros(q);
        make_key(&key, columns);
        const uint64_t hash = key_hash(key_bytes(key), key_size);
        size_t slot = 0;
        if (rows->find(key_bytes(key), hash, &slot) != KeyTable::npos) continue;
        const bool full = rows->bytes_with_one_more() > budget;
        if (rows->add(key_bytes(key), hash, slot) == nullptr) return vdb_fail(VDB_E_NOMEM);
        if (full) {
            // The sort goes on from the row after this one.
            rows->drop_index();
            *kept = std::move(rows);
            return kHashGiveUp;
        }
    }
    if (rc != VDB_E_END_OF_DATA) return rc;
    bool failed = false;
    KeyOrder order = keys_in_order(*rows, columns, &failed);
    if (failed) return vdb_fail(VDB_E_NOMEM);
    auto* made = new (std::nothrow) VdbDistinctRows(std::move(rows), std::move(order));
    if (made == nullptr) return vdb_fail(VDB_E_NOMEM);
    q->distinct_rows = made;
    return vdb_error = 0;
}

// The next row of a DISTINCT made by hashing into target: 0, or 6 at the end.
int next_distinct_row(VdbQuerySpec* q, VdbColumn* target) {
    VdbDistinctRows& made = *q->distinct_rows;
    if (made.next >= made.order.size()) return vdb_fail(VDB_E_END_OF_DATA);
    if (made.next + kPrefetchAhead < made.order.size()) __builtin_prefetch(made.rows->record(made.order[made.next + kPrefetchAhead]));
    const uint8_t* row = made.rows->record(made.order[made.next++]);
    size_t at = 0;
    for (int i = 0; i < q->nselect; ++i) at = put_key_value(row, at, &target[i]);
    return vdb_error = 0;
}

// The next made row into the select columns: 0, 6 at the end, or the code the
// making failed with (once).
int next_made_row(VdbSelect& sel) {
    VdbMadeRows& made = *sel.made;
    if (made.next >= made.rows.size()) {
        if (made.more != nullptr) {
            if (!made.more_read && vdb_scan_rewind(made.more) != 0) return vdb_error;
            made.more_read = true;
            if (vdb_scan_fetch(made.more, sel.first_columns, sel.nfirst) == 0) return 0;
            if (vdb_error != VDB_E_END_OF_DATA) return vdb_error;
            close_scan(&made.more);
            vdb_error = 0;
        }
        if (made.groups != nullptr) {
            // The groups kept are finished now; they go once they end.
            if (made.groups->next_row(sel.first_columns) == 0) return 0;
            const int code = vdb_error;
            made.groups.reset();
            return vdb_fail(code);
        }
        if (made.sorted_groups != nullptr) {
            // So are the groups of the sorted rows.
            if (made.sorted_groups->next_row(sel.first_columns) == 0) return 0;
            const int code = vdb_error;
            made.sorted_groups.reset();
            return vdb_fail(code);
        }
        int code = made.failed != 0 ? made.failed : VDB_E_END_OF_DATA;
        made.failed = 0;
        return vdb_fail(code);
    }
    const uint8_t* at = made.rows.at(made.next++);
    for (int i = 0; i < sel.nfirst; ++i) {
        VdbColumn& c = sel.first_columns[i];
        std::memcpy(&c.indicator, at, sizeof c.indicator);
        at += sizeof c.indicator;
        if (size_t n = value_bytes(c); n > 0) {
            std::memcpy(c.value, at, n);
            at += n;
        }
    }
    return 0;
}

// Opens the statement bracket of a DML statement and an unsorted scan on its
// target (one that only inserts is not rewound). Null with the code when
// either fails (the bracket rolled back).
VdbScan* begin_change(VdbStatement* st, const char* table, bool reads) {
    if (vdb_stmt_begin(st->database) != 0) return nullptr;
    VdbScan* scan = reads ? vdb_scan_open(st->database, table, nullptr, 0)
                          : vdb_scan_open_for_insert(st->database, table);
    if (scan == nullptr) vdb_stmt_rollback(st->database);
    return scan;
}

// Closes the target scan and closes the bracket, or rolls it back on failure.
int end_change(VdbStatement* st, VdbScan* scan, int rc) {
    vdb_error = rc;
    close_scan(&scan);
    if (rc != 0 && rc != VDB_E_END_OF_DATA) {
        vdb_rows_affected = 0;
        vdb_stmt_rollback(st->database);
        if (vdb_error == 0) vdb_error = rc;
        return vdb_error;
    }
    vdb_error = 0;
    vdb_stmt_commit(st->database);
    return vdb_error;
}

// Whether a FROM entry of the statement, in any of its blocks (those of its
// subqueries too), reads the given table.
bool reads_target(const VdbStatement* st, const VdbTableEntry* target) {
    for (const VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (const VdbFromEntry* f = b->from.first; f; f = f->next) {
            if (f->table == target || (f->table != nullptr && vdb_name_compare(f->table->name, target->name) == 0)) {
                return true;
            }
        }
    }
    return false;
}

// The target's FROM entry of UPDATE and DELETE: the top block's only entry.
VdbFromEntry* target_entry(VdbQueryBlock* top) { return top != nullptr ? top->from.first : nullptr; }

// UPDATE and DELETE: every target row whose condition holds is changed.
int change_rows(VdbStatement* st, const char* table, VdbExpr* where, VdbQueryBlock* top,
                VdbColumn* set_columns, int nset, VdbExpr** set_exprs, bool remove) {
    VdbFromEntry* target = target_entry(top);
    if (target == nullptr) return vdb_fail(VDB_E_INTERNAL);
    VdbScan* scan = begin_change(st, table, true);
    if (scan == nullptr) return vdb_error;
    vdb_close_scans(st);
    // The subqueries read their tables themselves, as those of a query whose
    // rows are all made at once do: none reads the target (refused when the
    // statement is made), and their scans close before the statement
    // returns. A copy of each wrote every row it kept and read it back.
    int rc = vdb_open_scans(st, target);
    // The target's rows are read for the columns the statement names: a
    // changed row is made from its stored bytes and the SET values.
    if (rc == 0) rc = deliver_referenced(target, scan);
    if (rc == 0) {
        vdb_entry_mark(target, 0);
        vdb_scan_test_stored_rows(scan, where, target);
        const InReadAhead read_ahead(where, target, scan);
        // A SET value that is a constant is the same for every row: it is
        // converted into its column for the first row changed, and kept.
        std::vector<char> settled(static_cast<size_t>(nset));
        for (;;) {
            if (vdb_scan_fetch(scan, target->columns, target->ncols) != 0) {
                rc = vdb_error;
                break;
            }
            vdb_error = 0;
            int truth = vdb_scan_row_taken(scan) ? VDB_TRUE : vdb_eval_condition(where, 0);
            if ((rc = vdb_error) != 0) break;
            if (truth != VDB_TRUE) continue;
            if (remove) {
                if (vdb_scan_delete(scan) != 0) {
                    rc = vdb_error;
                    break;
                }
            } else {
                // Every SET value sees the row as it was before the update.
                for (int i = 0; i < nset && rc == 0; ++i) {
                    if (settled[static_cast<size_t>(i)] != 0) continue;
                    VdbValue v;
                    if (vdb_eval_value(set_exprs[i], &v, 0, nullptr) != 0) rc = vdb_error;
                    else if (vdb_column_from_value(&set_columns[i], &v) != 0) rc = vdb_error;
                    else settled[static_cast<size_t>(i)] = set_exprs[i]->kind == VDB_NODE_CONSTANT ? 1 : 0;
                }
                if (rc != 0) break;
                if (vdb_scan_update(scan, set_columns, nset) != 0) {
                    rc = vdb_error;
                    break;
                }
            }
            ++vdb_rows_affected;
        }
    }
    vdb_entry_mark(target, 1);
    vdb_close_scans(st);
    return end_change(st, scan, rc);
}

}  // namespace

// ---- Scans ------------------------------------------------------------------------

namespace {

// Whether a FROM entry of a statement whose rows are all made at its
// execution reads its table itself: every entry then does, those of its
// subqueries too. Nothing can change a table while the statement runs, and
// scans of one table share its page buffer, each reading its page again
// (from the page cache) when another moved the buffer: cheaper than a copy
// of the table, which writes every page and reads it back.
bool reads_directly(const VdbFromEntry* direct) { return direct != nullptr; }

// A subquery that refers to no outer column and gives one row (it aggregates
// without grouping or DISTINCT), with no subquery inside it, is run while
// the statement opens, reading its tables themselves: its row is then fixed
// as a copy of them would fix it, and no copy is written. Its scans close
// again. False (nothing open) when it is not of that kind or its run failed
// or warned: it reads copies then, and runs where it is used.
// The statement's own query (that of a SELECT or an INSERT ... SELECT),
// which is never run at open: its rows are what the statement reads.
const VdbQuerySpec* statement_query(const VdbStatement* st) {
    if (st->tree == nullptr) return nullptr;
    if (st->tree->kind == VDB_STMT_INSERT) return st->tree->u.insert.query;
    if (st->tree->kind == VDB_STMT_SELECT) {
        const VdbSelect& sel = st->tree->u.select;
        return sel.query != nullptr && sel.query->kind == VDB_QUERY_TERM ? sel.query->qblock : nullptr;
    }
    return nullptr;
}

bool run_at_open(VdbStatement* st, VdbQuerySpec* q) {
    VdbQueryBlock* b = q->block;
    if (q == statement_query(st)) return false;
    if (b == nullptr || b->enclosing == nullptr || b->aggregates.count == 0 || b->from.first == nullptr ||
        vdb_has_grouping(b->from.first) != 0) {
        return false;
    }
    for (const VdbQueryBlock* other = st->first_block; other; other = other->next) {
        if (other->enclosing == b) return false;
    }
    // A DISTINCT aggregate may sort; it runs where it is used, as ever.
    for (const VdbAggregate* a = b->aggregates.first; a; a = a->next) {
        if (a->distinct) return false;
    }
    std::vector<VdbColumnSpec*> outer;
    if (!vdb_subquery_outer_columns(q, &outer) || !outer.empty()) return false;
    int rc = 0;
    for (VdbFromEntry* f = b->from.first; f && rc == 0; f = f->next) rc = open_direct(st->database, q, f);
    const bool ran = rc == 0 && vdb_subquery_run_now(q);
    for (VdbFromEntry* f = b->from.first; f; f = f->next) {
        vdb_entry_mark(f, 1);
        close_scan(&f->scan);
        forget_join(f);
        forget_ahead(f);
        f->fresh = 0;
    }
    vdb_error = 0;
    return ran;
}

}  // namespace

int vdb_open_scans(VdbStatement* st, const VdbFromEntry* direct) {
    vdb_error = 0;
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        for (VdbFromEntry* f = b->from.first; f; f = f->next) vdb_entry_mark(f, 1);
        if (vdb_agg_reset_all(b) != 0) return vdb_error;
    }
    // The blocks of subqueries (which follow the blocks enclosing them) are
    // opened first: a stored test of an enclosing block's table may run a
    // subquery it compares with before reading the table.
    std::vector<VdbQueryBlock*> blocks;
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) blocks.push_back(b);
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
        VdbQueryBlock* b = *it;
        VdbQuerySpec* q = b->qblock;
        if (q == nullptr) continue;
        q->join_position = b->from.first;
        q->rows = 0;
        if (!reads_directly(direct) && run_at_open(st, q)) continue;
        for (VdbFromEntry* f = b->from.first; f; f = f->next) {
            int rc = reads_directly(direct) ? open_direct(st->database, q, f) : copy_entry(st->database, q, f);
            if (rc != 0) return vdb_error;
        }
    }
    return vdb_error;
}

void vdb_close_scans(VdbStatement* st) {
    int kept = vdb_error;
    close_entries(st);
    for (VdbQueryBlock* b = st->first_block; b; b = b->next) {
        vdb_agg_forget_all(b);
        if (VdbQuerySpec* q = b->qblock) {
            close_scan(&q->result);
            free_previous_row(q);
            drop_distinct_rows(q);
            vdb_subquery_forget(q);
            q->join_position = nullptr;
        }
    }
    vdb_error = kept;
}

void vdb_close_result(VdbStatement* st) {
    if (st->tree == nullptr || st->tree->kind != VDB_STMT_SELECT) return;
    close_scan(&st->tree->u.select.result);
    delete st->tree->u.select.made;
    st->tree->u.select.made = nullptr;
}

// ---- Queries ------------------------------------------------------------------------

int vdb_query_open(VdbQuerySpec* q) {
    vdb_error = 0;
    VdbQueryBlock* b = q->block;
    q->rows = 0;
    q->grouped = q->hash_rows != 0 ? 0 : vdb_has_grouping(b->from.first);
    q->join_position = b->from.first;
    for (VdbFromEntry* f = b->from.first; f; f = f->next) {
        vdb_entry_mark(f, 1);
        forget_ahead(f);
        if (f->scan == nullptr) return vdb_fail(VDB_E_BAD_HANDLE);
        // A scan just opened on its table stands at its start (and a sorted
        // one has sorted its rows).
        if (f->fresh) f->fresh = 0;
        else if (vdb_scan_rewind(f->scan) != 0) return vdb_error;
        vdb_pos_drop_all(f->scan);
        f->group_start = nullptr;
        f->pending = nullptr;
        f->at_end = 0;
        f->unchanged = 0;
        vdb_group_forget(f);
        f->group_start = vdb_pos_save(f->scan);
        if (f->group_start == nullptr) return vdb_error;
    }
    if (plan_joins(q) != 0) return vdb_error;
    free_previous_row(q);
    close_scan(&q->result);
    drop_distinct_rows(q);
    if (!q->distinct) return 0;

    std::unique_ptr<KeyTable> kept;
    if (distinct_by_hashing(q)) {
        if (int rc = hash_distinct_rows(q, &kept); rc != kHashGiveUp) return vdb_error = rc;
    }
    VdbScan* result = temp_table(q->select_columns, q->nselect);
    if (result == nullptr) return vdb_error;
    // The rows go into the result table and are sorted when it is rewound,
    // or straight into its sort.
    const bool as_made = q->sort_as_made != 0 && result->carry_rows && result->key_count > 0;
    auto add = [&]() { return as_made ? vdb_scan_sort_add(result, q->select_columns, q->nselect)
                                      : vdb_scan_insert(result, q->select_columns, q->nselect); };
    int rc = as_made && vdb_scan_sort_begin(result) != 0 ? vdb_error : 0;
    for (size_t k = 0; rc == 0 && kept != nullptr && k < kept->size(); ++k) {
        size_t at = 0;
        for (int i = 0; i < q->nselect; ++i) at = put_key_value(kept->record(k), at, &q->select_columns[i]);
        if (add() != 0) rc = vdb_error;
    }
    kept.reset();
    while (rc == 0 && (rc = produce_row(q, q->select_columns)) == 0) {
        positive_zeros(q);
        if (add() != 0) rc = vdb_error;
    }
    if (rc == VDB_E_END_OF_DATA) rc = 0;
    if (as_made) {
        if (rc == 0 && vdb_scan_sort_end(result) != 0) rc = vdb_error;
        else if (rc != 0) vdb_scan_sort_abandon(result);
    } else if (rc == 0 && vdb_scan_rewind(result) != 0) {
        rc = vdb_error;
    }
    if (rc != 0) {
        vdb_error = rc;
        close_scan(&result);
        return vdb_error;
    }
    q->result = result;
    return vdb_error = 0;
}

int vdb_query_next(VdbQuerySpec* q, VdbColumn* target) {
    vdb_error = 0;
    if (q->distinct_rows != nullptr) return next_distinct_row(q, target);
    if (q->result == nullptr || !q->distinct) return produce_row(q, target);
    for (;;) {
        if (vdb_scan_fetch(q->result, target, q->nselect) != 0) {
            int code = vdb_error;
            free_previous_row(q);
            return vdb_fail(code);
        }
        if (same_as_previous(q, target)) continue;
        if (keep_previous_row(q, target) != 0) return vdb_error;
        return 0;
    }
}

// ---- Statements ------------------------------------------------------------------------

namespace {

// Whether no other query of the statement sorts while a query's rows are
// made: none of them is grouped or DISTINCT (the engine has one sort at a
// time).
bool others_sort_nothing(const VdbStatement* st, const VdbQuerySpec* q) {
    for (const VdbQueryBlock* b = st->first_block; b; b = b->next) {
        if (b->qblock == nullptr || b == q->block) continue;
        if (b->qblock->distinct || vdb_has_grouping(b->from.first) != 0) return false;
    }
    return true;
}

// Whether making a query's rows sorts nothing: the query is not grouped,
// and no subquery of the statement (which runs while the rows are made) is
// grouped or DISTINCT. Only those sort: a grouped block reads its tables
// through sorted scans (or groups by hashing, falling back to them), and a
// DISTINCT block sorts its rows (or hashes them, falling back to the sort);
// the other blocks read their tables, and copies of them made when the
// statement opened, unsorted.
bool makes_rows_sorting_nothing(const VdbStatement* st, const VdbQuerySpec* q) {
    return others_sort_nothing(st, q) && vdb_has_grouping(q->block->from.first) == 0;
}

// Whether a query is the statement's only one: no subquery runs beside it.
bool only_query(const VdbStatement* st, const VdbQuerySpec* q) {
    for (const VdbQueryBlock* b = st->first_block; b; b = b->next) {
        if (b->qblock != nullptr && b->qblock != q) return false;
    }
    return true;
}

// Whether an ordered query's rows go straight into the sort as they are made,
// without being stored in the temporary result table first: the engine has
// one sort at a time, so only when making the rows sorts nothing and the
// query is not DISTINCT (its rows are made distinct by a sort of their own).
bool sorts_as_read(const VdbStatement* st, const VdbQuerySpec* q) {
    return !q->distinct && makes_rows_sorting_nothing(st, q);
}

}  // namespace

int vdb_exec_select(VdbStatement* st) {
    VdbSelect& sel = st->tree->u.select;
    vdb_close_scans(st);
    vdb_close_result(st);
    VdbQuerySpec* q = sel.query != nullptr && sel.query->kind == VDB_QUERY_TERM ? sel.query->qblock : nullptr;
    // Which rows the call makes before it returns: every row of an ordered or
    // DISTINCT query, and (kept for the fetches) every group of a grouped or
    // aggregating one. Such a query needs no copy of the table its outermost
    // entry reads: that entry reads the table itself.
    const bool ordered_here = q != nullptr && (sel.sort != nullptr || q->distinct);
    const bool grouped =
        q != nullptr && (vdb_has_grouping(q->block->from.first) != 0 || q->block->aggregates.count > 0);
    const bool grouped_here = grouped && !ordered_here;
    const VdbFromEntry* direct = ordered_here || grouped_here ? q->block->from.first : nullptr;
    // A query grouped by hashing reads its tables unsorted; with ORDER BY,
    // its rows are all made first and then sorted.
    VdbFromEntry* hashed = grouped_here || (grouped && sel.sort != nullptr) ? hash_group_entry(q) : nullptr;
    std::vector<int> directions;
    for (VdbFromEntry* f = hashed; f; f = f->next) {
        for (int i = 0; i < f->ncols; ++i) {
            directions.push_back(f->columns[i].direction);
            f->columns[i].direction = VDB_SORT_NONE;
        }
    }
    int opened = vdb_open_scans(st, direct);
    size_t put_back = 0;
    for (VdbFromEntry* f = hashed; f; f = f->next) {
        for (int i = 0; i < f->ncols; ++i) f->columns[i].direction = directions[put_back++];
    }
    if (opened != 0) {
        vdb_close_scans(st);
        return vdb_error;
    }
    if (q == nullptr) {
        vdb_close_scans(st);
        return vdb_fail(VDB_E_NOT_SUPPORTED);
    }
    // A DISTINCT whose making sorts nothing else sorts its rows as they are made.
    q->sort_as_made = q->distinct && makes_rows_sorting_nothing(st, q);
    // A join grouped by hashing opens as an ungrouped one.
    q->hash_rows = hashed != nullptr && hashed->next != nullptr ? 1 : 0;
    int rc = vdb_query_open(q);
    if (rc == 0) rc = split_delivery(q);
    if (rc == 0 && hashed != nullptr) {
        // The rows of a large table are sorted from the start, unless one of
        // the first keys repeats: they are hashed then, from the start again.
        // A query that no subquery runs beside keeps its last groups, each
        // finished when its row is fetched, or, with ORDER BY, as it goes
        // into the sort: its rows are not held a second time before that.
        const bool on_fetch = only_query(st, q);
        const bool may_sort = others_sort_nothing(st, q);
        const size_t sample = may_sort && hashed->next == nullptr ? unrepeated_sample(q, hashed) : 0;
        rc = sample > 0 ? sort_group_rows(sel, q, hashed, on_fetch, sample) : kHashInstead;
        if (rc == kHashInstead) {
            rc = vdb_scan_rewind(hashed->scan) != 0 ? kHashGiveUp : hash_group_rows(sel, q, hashed, on_fetch, may_sort);
        }
        q->hash_rows = 0;
        if (rc == kHashGiveUp) {
            // Grouped by sorting after all, from a sorted scan.
            vdb_close_result(st);
            vdb_close_scans(st);
            hashed = nullptr;
            rc = vdb_open_scans(st, direct);
            if (rc == 0) rc = vdb_query_open(q);
        }
    }
    q->hash_rows = 0;
    if (rc == 0 && sel.sort != nullptr) {
        VdbScan* ordered = temp_table(sel.first_columns, sel.nfirst);
        if (ordered == nullptr) {
            rc = vdb_error;
        } else if (hashed != nullptr) {
            // The grouped rows are all made, or their last groups kept to be
            // finished as they go into the sort, in their order: nothing
            // else sorts meanwhile, and the sort takes the memory those
            // groups leave.
            const VdbMadeRows* made = sel.made;
            if (made != nullptr && made->groups != nullptr) {
                vdb_engine.sort_memory_held = made->groups->memory();
            } else if (made != nullptr && made->sorted_groups != nullptr && made->sorted_groups->rows != nullptr) {
                vdb_engine.sort_memory_held = vdb_sorted_memory(made->sorted_groups->rows->sorted);
            }
            rc = vdb_scan_sort_begin(ordered, true) != 0 ? vdb_error : 0;
            while (rc == 0 && (rc = next_made_row(sel)) == 0) {
                if (vdb_scan_sort_add(ordered, sel.first_columns, sel.nfirst) != 0) rc = vdb_error;
            }
            vdb_engine.sort_memory_held = 0;
            if (rc == VDB_E_END_OF_DATA) rc = vdb_scan_sort_end(ordered) != 0 ? vdb_error : 0;
            else vdb_scan_sort_abandon(ordered);
            delete sel.made;
            sel.made = nullptr;
            if (rc == 0) sel.result = ordered;
            else close_scan(&ordered);
        } else if (sorts_as_read(st, q)) {
            // The result is fetched once, row after row, so a sort past its
            // memory leaves its last merge to the fetches: the records are
            // not written to a file merged and read back from it.
            rc = vdb_scan_sort_begin(ordered, true) != 0 ? vdb_error : 0;
            while (rc == 0 && (rc = vdb_query_next(q, sel.first_columns)) == 0) {
                if (vdb_scan_sort_add(ordered, sel.first_columns, sel.nfirst) != 0) rc = vdb_error;
            }
            if (rc == VDB_E_END_OF_DATA) rc = vdb_scan_sort_end(ordered) != 0 ? vdb_error : 0;
            else vdb_scan_sort_abandon(ordered);
            if (rc == 0) sel.result = ordered;
            else close_scan(&ordered);
        } else {
            while ((rc = vdb_query_next(q, sel.first_columns)) == 0) {
                if (vdb_scan_insert(ordered, sel.first_columns, sel.nfirst) != 0) {
                    rc = vdb_error;
                    break;
                }
            }
            if (rc == VDB_E_END_OF_DATA) rc = 0;
            if (rc == 0 && vdb_scan_rewind(ordered) != 0) rc = vdb_error;
            if (rc == 0) sel.result = ordered;
            else close_scan(&ordered);
        }
    } else if (rc == 0 && grouped_here && hashed == nullptr) {
        rc = make_rows(sel, q);
    }
    if (rc != 0) {
        vdb_error = rc;
        vdb_close_scans(st);
        return vdb_error;
    }
    // The tables were read to their end; no scan stays open on them.
    if (direct != nullptr) close_entries(st);
    return vdb_error = 0;
}

int vdb_exec_fetch(VdbStatement* st) {
    vdb_error = 0;
    if (st->tree == nullptr || st->tree->kind != VDB_STMT_SELECT) return vdb_fail(VDB_E_END_OF_DATA);
    VdbSelect& sel = st->tree->u.select;
    if (sel.made != nullptr) return next_made_row(sel);
    if (sel.result != nullptr) {
        if (vdb_scan_fetch(sel.result, sel.first_columns, sel.nfirst) != 0) return vdb_error;
        return 0;
    }
    if (sel.query == nullptr || sel.query->kind != VDB_QUERY_TERM || sel.query->qblock == nullptr) {
        return vdb_fail(VDB_E_END_OF_DATA);
    }
    return vdb_query_next(sel.query->qblock, sel.first_columns);
}

int vdb_exec_insert(VdbStatement* st) {
    VdbInsert& ins = st->tree->u.insert;
    // The statement's entries stay as bound until it is prepared again (the
    // tree goes with them), so the target is looked up by name once.
    if (ins.target == nullptr) ins.target = vdb_statement_table(st, ins.table);
    VdbTableEntry* table = ins.target;
    if (table == nullptr) return vdb_fail(VDB_E_NO_TABLE);
    VdbColumn* columns = ins.columns != nullptr ? ins.columns : table->columns;
    int ncols = ins.columns != nullptr ? ins.ncols : table->ncols;

    VdbScan* scan = begin_change(st, ins.table, false);
    if (scan == nullptr) return vdb_error;
    int rc = 0;
    if (ins.query != nullptr) {
        VdbQuerySpec* q = ins.query;
        if (q->nselect != ncols) {
            rc = VDB_E_COLUMN_COUNT;
        } else {
            vdb_close_scans(st);
            // The rows are all inserted before the call returns, so the
            // query reads its tables themselves unless one of them is the
            // target: it must not see the rows it inserts, and reads a copy
            // of every table then.
            rc = vdb_open_scans(st, reads_target(st, table) ? nullptr : q->block->from.first);
            if (rc == 0) rc = vdb_query_open(q);
            // Which values go into their columns as they are, settled once
            // for every row: the others are converted.
            std::vector<char> plain(static_cast<size_t>(ncols));
            for (int i = 0; i < ncols; ++i) plain[static_cast<size_t>(i)] = copies_plainly(&q->select_columns[i], columns[i]);
            while (rc == 0 && (rc = vdb_query_next(q, q->select_columns)) == 0) {
                for (int i = 0; i < ncols && rc == 0; ++i) {
                    if (plain[static_cast<size_t>(i)] != 0) {
                        copy_plain_column(&q->select_columns[i], &columns[i]);
                        continue;
                    }
                    VdbValue v;
                    vdb_value_from_column(&q->select_columns[i], &v);
                    rc = vdb_column_from_value(&columns[i], &v);
                }
                if (rc == 0 && vdb_scan_insert(scan, columns, ncols) != 0) rc = vdb_error;
                if (rc == 0) ++vdb_rows_affected;
            }
            vdb_close_scans(st);
        }
    } else {
        int nvalues = ins.values != nullptr ? ins.values->count : 0;
        if (nvalues != ncols) {
            rc = VDB_E_INSERT_COUNT;
        } else {
            int i = 0;
            for (VdbExpr* e = ins.values->first; e && rc == 0; e = e->next, ++i) {
                VdbValue v;
                if (vdb_eval_value(e, &v, 0, nullptr) != 0) rc = vdb_error;
                else rc = vdb_column_from_value(&columns[i], &v);
            }
            if (rc == 0 && vdb_scan_insert(scan, columns, ncols) != 0) rc = vdb_error;
            if (rc == 0) vdb_rows_affected = 1;
        }
    }
    return end_change(st, scan, rc);
}

int vdb_exec_update(VdbStatement* st) {
    VdbUpdate& up = st->tree->u.update;
    return change_rows(st, up.table, up.where, up.block, up.columns, up.ncols, up.exprs, false);
}

int vdb_exec_delete(VdbStatement* st) {
    VdbDelete& del = st->tree->u.del;
    return change_rows(st, del.table, del.where, del.block, nullptr, 0, nullptr, true);
}
