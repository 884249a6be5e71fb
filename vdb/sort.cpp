// Temporary names, the external sort, the sort file of sorted scans and saved
// scan positions. The sort's method is described in vdb/sort.h.
#include "vdb/sort.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/table.h"
#include "vdb/values.h"
#include "vdb/vdb_services.h"
#include "vdb/vdb_types.h"

namespace {

constexpr size_t kCopyChunk = 8192;

// Compares two sort-file records by the keys of a scan's sort after the
// first skip (see below).
int compare_keys(const VdbScan* scan, bool keys_in_row, const uint8_t* ra, const uint8_t* rb, int skip);

// The number keys a sort begins with, up to two, each with a 64-bit code
// (see key_code): records of unequal codes are in the codes' order, and those
// of equal codes are compared by the keys after them.
struct LeadingKeys {
    int count = 0;
    VdbSortKey key[2]{};
    int type[2]{};
    int offset[2]{};  // of the key in a record
};

uint64_t key_code(const VdbSortKey& key, int type, const uint8_t* record);

uint64_t leading_code(const LeadingKeys& lead, int k, const uint8_t* record) {
    return key_code(lead.key[k], lead.type[k], record + lead.offset[k]);
}

// The large blocks of sorts (record memory, sorted order, merge buffer) are
// kept for the next sort when they are given back, two at the most: a block
// that large, fresh from the system, costs a page fault per page on its first
// use, which made a sort of 100,000 records in memory twice as slow.
struct SpareBlock {
    void* block = nullptr;
    size_t size = 0;
};
SpareBlock g_spares[2];

// A block of at least want bytes, a kept one when one is large enough;
// *size receives its size. A caller that can work in less names the least
// it takes: a kept block of that many bytes or more, the largest, serves
// when none has want, its pages already given. Null when memory runs out.
void* sort_take_block(size_t want, size_t* size, size_t least = 0) {
    SpareBlock* best = nullptr;
    for (SpareBlock& spare : g_spares) {
        if (spare.block != nullptr && spare.size >= want && (best == nullptr || spare.size < best->size)) best = &spare;
    }
    for (SpareBlock& spare : g_spares) {
        if (best == nullptr || best->size < want) {
            if (spare.block != nullptr && least > 0 && spare.size >= least && (best == nullptr || spare.size > best->size)) {
                best = &spare;
            }
        }
    }
    if (best != nullptr) {
        void* block = best->block;
        *size = best->size;
        *best = SpareBlock{};
        return block;
    }
    *size = want;
    return sm_fmalloc(want);
}

// Gives a block back: kept in place of an empty or smaller spare, else freed.
void sort_give_block(void* block, size_t size) {
    if (block == nullptr) return;
    SpareBlock* smallest = &g_spares[0];
    for (SpareBlock& spare : g_spares) {
        if (spare.block == nullptr || spare.size < smallest->size) smallest = &spare;
        if (spare.block == nullptr) break;
    }
    if (smallest->block != nullptr && smallest->size >= size) {
        sm_ffree(block);
        return;
    }
    sm_ffree(smallest->block);
    *smallest = SpareBlock{block, size};
    vdb_upper_hooks.engine_end = vdb_sort_free_spares;
}

// One external sort: record length, run size and the run buffer.
struct ExternalSort {
    long length;
    long run;        // records sorted in memory at once
    uint8_t* buffer; // run * length bytes
    int (*compare)(const void*, const void*);
    // With lead, the records are a sort file's, ordered by the keys of scan
    // (their fields in the carried row when keys_in_row).
    const LeadingKeys* lead = nullptr;
    const VdbScan* scan = nullptr;
    bool keys_in_row = false;
    // Without number keys in lead, a first key that is a text: where a
    // record holds its field (-1: none), and the key.
    int text_field = -1;
    VdbSortKey text_key{};
};

// The first 16 bytes of a text field as two numbers in the key's order (see
// text_prefix_codes below).
void text_prefix_codes(const VdbSortKey& key, const uint8_t* field, uint64_t codes[2], int from = 0);
// Where text b first differs from text a from byte from on, or a ends (see
// below).
int text_mismatch(const uint8_t* a, const uint8_t* b, int from, int limit);

// Writes records (length bytes) at the stream's position; -1 with code 51 or 52.
int write_record(FILE* stream, const uint8_t* record, long length) {
    return os_write(stream, record, static_cast<size_t>(length)) == 0 ? 0 : vdb_io_failed(stream);
}

int read_records(FILE* stream, long first, long count, long length, uint8_t* out) {
    return vdb_read_at(stream, first * length, out, static_cast<size_t>(count * length));
}

// Runs merged at once: each is read through its own window of the run
// buffer, of at least kMinWindow records and kMinWindowBytes bytes, up to
// kMaxFanIn runs. A merge pass writes and reads every record once more, so
// the memory of a large sort (4 MiB: windows of 20 KiB and more) takes up to
// 128 runs at once, where a cap of 32 made a sort of 5 million rows take a
// pass more; 64 KiB still merges 32 runs of small records.
constexpr long kMaxFanIn = 128;
constexpr long kMinWindow = 8;
constexpr long kMinWindowBytes = 2048;
constexpr long kOutBytes = 65536;

long fan_in(const ExternalSort& sort) {
    const long window = std::max(kMinWindow, (kMinWindowBytes + sort.length - 1) / sort.length);
    return std::max(2L, std::min(kMaxFanIn, sort.run / window));
}

// Merges the sorted runs of width records that start at lo, lo + width, ...
// (the last one ending at end) of a file, record by record. Each run is read
// through its own window of the sort's buffer. Records that compare equal
// come out in the order of their runs, so the merge keeps the order of equal
// records.
class RunMerge {
public:
    // Reads the first records of every run. 0, or -1 (a read failed).
    int start(const ExternalSort& sort, FILE* x, long lo, long width, long end) {
        sort_ = sort;
        x_ = x;
        taken_ = -2;
        const long runs = (end - lo + width - 1) / width;
        window_ = sort.run / runs;
        coded_ = sort.lead != nullptr ? sort.lead->count : 0;
        // A text's codes order records of unequal prefixes only: equal codes
        // leave every key to the comparison.
        text_ = coded_ == 0 && sort.text_field >= 0;
        run_.resize(static_cast<size_t>(runs));
        top_.assign(static_cast<size_t>(runs), nullptr);
        code_.assign(static_cast<size_t>(runs) * 2, 0);
        done_.assign(static_cast<size_t>(runs), 0);
        if (text_) {
            against_.assign(static_cast<size_t>(runs), kSameText);
            given_.resize(static_cast<size_t>(sort.text_key.width) + VDB_INDICATOR_WIDTH);
        }
        for (long r = 0; r < runs; ++r) {
            const long first = lo + r * width;
            run_[static_cast<size_t>(r)] = {sort.buffer + r * window_ * sort.length, first, 0, first,
                                            std::min(end, first + width)};
        }
        for (long r = 0; r < runs; ++r) {
            const Run& w = run_[static_cast<size_t>(r)];
            if (w.next >= w.last) done_[static_cast<size_t>(r)] = 1;
            else if (!take_head(r)) return -1;
        }
        tree_.assign(static_cast<size_t>(runs), 0);
        tree_[0] = play(1);
        taken_ = -1;
        return 0;
    }

    // The next record in order, valid until the next call; null at the end
    // (*failed false) or when a read failed (*failed true).
    const uint8_t* next(bool* failed) {
        *failed = false;
        if (taken_ >= 0) {
            // The run of the record given last moves on only now: its window
            // held that record. Its next record meets, on the way up, the
            // runs that lost to it before, one comparison a level.
            const long r = taken_;
            taken_ = -1;
            Run& w = run_[static_cast<size_t>(r)];
            // The text of the record given, which the window may not keep.
            if (text_) std::memcpy(given_.data(), top_[static_cast<size_t>(r)] + sort_.text_field, given_.size());
            if (++w.next < w.last) {
                if (!take_head(r)) {
                    *failed = true;
                    return nullptr;
                }
                if (text_) against_[static_cast<size_t>(r)] = code_against(top_[static_cast<size_t>(r)], given_.data());
            } else {
                done_[static_cast<size_t>(r)] = 1;
            }
            replay(r);
        }
        if (done_[static_cast<size_t>(tree_[0])] != 0) return nullptr;
        taken_ = tree_[0];
        return top_[static_cast<size_t>(taken_)];
    }

private:
    struct Run {
        uint8_t* base;
        long first;  // the record in the window's first slot
        long count;  // records in the window
        long next;   // the run's next record
        long last;   // one past its last record
    };
    // The runs are merged through a tree of losers: the runs are its leaves
    // (run r at place runs + r), each inner place (1 to runs - 1, children
    // 2i and 2i + 1) keeps the run that lost the match there, and place 0
    // the winner. A run whose record comes later loses: the records' leading
    // codes, where the sort has them, decide unless they are equal (the keys
    // after them decide then); the earlier run first among equals; a run
    // that has ended loses to every other.
    bool after(long a, long b) const {
        const char ended_a = done_[static_cast<size_t>(a)], ended_b = done_[static_cast<size_t>(b)];
        if (ended_a != 0 || ended_b != 0) return ended_a != 0 && (ended_b == 0 || a > b);
        const auto i = static_cast<size_t>(a) * 2, j = static_cast<size_t>(b) * 2;
        if (code_[i] != code_[j]) return code_[i] > code_[j];
        if (code_[i + 1] != code_[j + 1]) return code_[i + 1] > code_[j + 1];
        const auto* x = top_[static_cast<size_t>(a)];
        const auto* y = top_[static_cast<size_t>(b)];
        int c = sort_.scan != nullptr ? compare_keys(sort_.scan, sort_.keys_in_row, x, y, coded_) : sort_.compare(x, y);
        return c > 0 || (c == 0 && a > b);
    }
    // Plays the matches below a place of the tree; the winner there.
    long play(size_t place) {
        const size_t runs = tree_.size();
        if (place >= runs) return static_cast<long>(place - runs);
        const long a = play(2 * place), b = play(2 * place + 1);
        const bool a_loses = after(a, b);
        const long loser = a_loses ? a : b, winner = a_loses ? b : a;
        tree_[place] = loser;
        if (text_ && done_[static_cast<size_t>(loser)] == 0 && done_[static_cast<size_t>(winner)] == 0) {
            against_[static_cast<size_t>(loser)] =
                code_against(top_[static_cast<size_t>(loser)], top_[static_cast<size_t>(winner)] + sort_.text_field);
        }
        return winner;
    }
    // Plays run r's new record up from its leaf against the losers kept on
    // the way.
    void replay(long r) {
        long winner = r;
        for (size_t place = (tree_.size() + static_cast<size_t>(r)) / 2; place >= 1; place /= 2) {
            if (text_ ? after_coded(winner, tree_[place]) : after(winner, tree_[place])) std::swap(winner, tree_[place]);
        }
        tree_[0] = winner;
    }

    // A merge led by a text codes each run's head against the record it
    // lost to last, or, on the way up from the run of the record given
    // last, against that record: by the first place where their texts
    // differ and the head's value there (a text seen as a mark for null or
    // not, its bytes, and a zero at its end), in one number that is larger
    // for a head closer to that record. The heads met on the way up are all
    // coded against the same record, so that unequal codes order them
    // without reading them (and the later one's code holds against the
    // earlier one too); equal codes are compared from the place after
    // theirs, and the later one coded against the earlier one. Texts that
    // are equal leave the order to the keys after them and to the runs.
    static constexpr uint32_t kSameText = UINT32_MAX;

    uint32_t later_code(int place, int value) const {
        const int v = sort_.text_key.direction == VDB_SORT_ASC ? 255 - value : value;
        return static_cast<uint32_t>(place) << 8 | static_cast<uint32_t>(v);
    }
    int code_value(uint32_t code) const {
        const int v = static_cast<int>(code & 0xff);
        return sort_.text_key.direction == VDB_SORT_ASC ? 255 - v : v;
    }
    // The first place from from on where the text fields x and y differ
    // (they are equal before it, and neither has ended there), and their
    // values there; -1 when the texts are equal.
    int text_difference(const uint8_t* x, const uint8_t* y, int from, int* vx, int* vy) const {
        const int width = sort_.text_key.width;
        if (from == 0) {
            const int nx = vdb_get_i16(x + width) == VDB_IND_NULL ? 0 : 1;
            const int ny = vdb_get_i16(y + width) == VDB_IND_NULL ? 0 : 1;
            if (nx != ny) {
                *vx = nx;
                *vy = ny;
                return 0;
            }
            if (nx == 0) return -1;
            from = 1;
        }
        const int i = text_mismatch(x, y, from - 1, width);
        if (i >= width || x[i] == y[i]) return -1;
        *vx = x[i];
        *vy = y[i];
        return i + 1;
    }
    // The code of a head's text against a text (field) it comes no earlier
    // than.
    uint32_t code_against(const uint8_t* head, const uint8_t* field) const {
        int vh = 0, vf = 0;
        const int place = text_difference(head + sort_.text_field, field, 0, &vh, &vf);
        return place < 0 ? kSameText : later_code(place, vh);
    }
    // after for heads coded against one record, the later one's code made
    // against the earlier one's head.
    bool after_coded(long a, long b) {
        const char ended_a = done_[static_cast<size_t>(a)], ended_b = done_[static_cast<size_t>(b)];
        if (ended_a != 0 || ended_b != 0) return ended_a != 0 && (ended_b == 0 || a > b);
        uint32_t& ca = against_[static_cast<size_t>(a)];
        uint32_t& cb = against_[static_cast<size_t>(b)];
        if (ca != cb) return ca < cb;
        const uint8_t* x = top_[static_cast<size_t>(a)];
        const uint8_t* y = top_[static_cast<size_t>(b)];
        if (ca != kSameText && code_value(ca) != 0) {
            int vx = 0, vy = 0;
            const int place = text_difference(x + sort_.text_field, y + sort_.text_field,
                                              static_cast<int>(ca >> 8) + 1, &vx, &vy);
            if (place >= 0) {
                const bool a_later = sort_.text_key.direction == VDB_SORT_ASC ? vx > vy : vx < vy;
                if (a_later) ca = later_code(place, vx);
                else cb = later_code(place, vy);
                return a_later;
            }
        }
        // Equal texts.
        const int c = compare_keys(sort_.scan, sort_.keys_in_row, x, y, 1);
        const bool a_later = c > 0 || (c == 0 && a > b);
        (a_later ? ca : cb) = kSameText;
        return a_later;
    }
    // The run's next record, read into its window when it lies past it.
    const uint8_t* head(Run& w) {
        if (w.next >= w.first + w.count) {
            long n = std::min(window_, w.last - w.next);
            if (read_records(x_, w.next, n, sort_.length, w.base) != 0) return nullptr;
            w.first = w.next;
            w.count = n;
        }
        return w.base + (w.next - w.first) * sort_.length;
    }
    bool take_head(long r) {
        const auto i = static_cast<size_t>(r);
        if ((top_[i] = head(run_[i])) == nullptr) return false;
        for (int k = 0; k < coded_; ++k) code_[i * 2 + static_cast<size_t>(k)] = leading_code(*sort_.lead, k, top_[i]);
        // A text's codes serve only the first matches (after_coded the others).
        if (text_ && taken_ == -2) text_prefix_codes(sort_.text_key, top_[i] + sort_.text_field, &code_[i * 2]);
        return true;
    }

    ExternalSort sort_{};
    FILE* x_ = nullptr;
    long window_ = 0;
    int coded_ = 0;
    bool text_ = false;
    std::vector<Run> run_;
    std::vector<long> tree_;  // the tree of losers (see after)
    std::vector<char> done_;  // the runs that have ended
    std::vector<const uint8_t*> top_;
    std::vector<uint64_t> code_;
    std::vector<uint32_t> against_;  // a merge led by a text: each head's code (see after_coded)
    std::vector<uint8_t> given_;     // and the text field of the record given last
    long taken_ = -2;  // the run of the record given last (-1 none, -2 before the first matches)
};

// Merges the sorted runs of width records that start at lo, lo + width, ...
// (the last one ending at end) from x into y.
int merge_runs(const ExternalSort& sort, FILE* x, FILE* y, long lo, long width, long end) {
    RunMerge merge;
    if (merge.start(sort, x, lo, width, end) != 0) return -1;
    if (sys_fseek(y, lo * sort.length, SEEK_SET) != 0) {
        vdb_error = VDB_E_DAMAGED;
        return -1;
    }
    // The merged records go out through a buffer of some 64 KiB.
    const size_t length = static_cast<size_t>(sort.length);
    std::vector<uint8_t> out(static_cast<size_t>(std::max(1L, kOutBytes / sort.length)) * length);
    size_t used = 0;
    bool failed = false;
    for (const uint8_t* record; (record = merge.next(&failed)) != nullptr;) {
        if (used == out.size()) {
            if (write_record(y, out.data(), static_cast<long>(used)) != 0) return -1;
            used = 0;
        }
        std::memcpy(out.data() + used, record, length);
        used += length;
    }
    if (failed) return -1;
    return used > 0 ? write_record(y, out.data(), static_cast<long>(used)) : 0;
}

// Sorts the count records of a into b (both hold them at the start): runs of
// sort.run records sorted in memory, then merged many at a time, from one
// file into the other, until one run is left in b.
int sort_runs(const ExternalSort& sort, FILE* a, FILE* b, long count) {
    const long fan = fan_in(sort);
    int passes = 0;
    for (long width = sort.run; width < count; width *= fan) ++passes;
    // The runs go where an even number of passes leaves the order in b.
    FILE* from = passes % 2 == 0 ? b : a;
    for (long lo = 0; lo < count; lo += sort.run) {
        long n = std::min(sort.run, count - lo);
        if (read_records(a, lo, n, sort.length, sort.buffer) != 0) return -1;
        std::qsort(sort.buffer, static_cast<size_t>(n), static_cast<size_t>(sort.length), sort.compare);
        if (vdb_write_at(from, lo * sort.length, sort.buffer, static_cast<size_t>(n * sort.length)) != 0) return -1;
    }
    if (os_flush(from) != 0) return vdb_io_failed(from);
    FILE* to = from == a ? b : a;
    for (long width = sort.run; width < count; width *= fan) {
        for (long lo = 0; lo < count; lo += width * fan) {
            if (merge_runs(sort, from, to, lo, width, std::min(count, lo + width * fan)) != 0) return -1;
        }
        if (os_flush(to) != 0) return vdb_io_failed(to);
        std::swap(from, to);
    }
    return 0;
}

// The records a merge of records of length bytes reads through its windows
// at once, in run_memory bytes (at least two).
long merge_records(long length, size_t run_memory) {
    return std::max(2L, static_cast<long>(run_memory / static_cast<size_t>(length)));
}

// Merges the sorted runs of *width records that a holds (count records in
// all), many at a time between a and b, until at most leave runs are left
// (one at the least); *result is the file that holds them and *width their
// width. The sort gives the records' length and order; the merge buffer
// takes at most run_memory bytes.
int merge_sorted_runs(FILE* a, FILE* b, long count, long* width, ExternalSort sort, size_t run_memory, long leave,
                      FILE** result) {
    *result = a;
    sort.run = merge_records(sort.length, run_memory);
    const long fan = fan_in(sort);
    auto runs_left = [&](long w) { return (count + w - 1) / w; };
    if (*width >= count || runs_left(*width) <= std::max(1L, leave)) return 0;
    size_t buffer_size = 0;
    sort.buffer = static_cast<uint8_t*>(sort_take_block(static_cast<size_t>(sort.run * sort.length), &buffer_size));
    if (sort.buffer == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    FILE* from = a;
    FILE* to = b;
    int rc = 0;
    for (; rc == 0 && runs_left(*width) > std::max(1L, leave); *width *= fan) {
        for (long lo = 0; rc == 0 && lo < count; lo += *width * fan) {
            rc = merge_runs(sort, from, to, lo, *width, std::min(count, lo + *width * fan));
        }
        if (rc == 0 && os_flush(to) != 0) rc = vdb_io_failed(to);
        std::swap(from, to);
    }
    sort_give_block(sort.buffer, buffer_size);
    *result = from;
    return rc;
}

// Sorts the count records of a into b (both hold them at the start), in runs
// of at most run_memory bytes.
int sort_from(FILE* a, FILE* b, long length, long count, int (*compare)(const void*, const void*),
              size_t run_memory) {
    if (count <= 0) return 0;
    long run = static_cast<long>(run_memory / static_cast<size_t>(length));
    run -= run % 2;
    if (run == 0) run = 2;
    if (count < run) run = count;
    uint8_t* buffer = nullptr;
    for (;;) {
        buffer = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(run * length)));
        if (buffer != nullptr || run <= 2) break;
        run = std::max(2L, run / 2);
    }
    if (buffer == nullptr) return 0;  // no memory for two records: left unsorted
    vdb_engine.sort.last_run_records = run;
    vdb_engine.sort.last_run_bytes = static_cast<size_t>(run * length);
    ExternalSort sort{length, run, buffer, compare};
    int rc = sort_runs(sort, a, b, count);
    if (os_flush(b) != 0 && rc == 0) rc = vdb_io_failed(b);
    sm_ffree(buffer);
    return rc;
}

}  // namespace

void vdb_temp_file_remove(char* name) {
    if (name == nullptr) return;
    std::remove(name);
    sm_ffree(name);
}

FILE* vdb_temp_file_open(char** name) {
    char* temp = vdb_temp_name(nullptr, 0);
    *name = temp != nullptr ? sm_strdup(temp) : nullptr;
    // Made afresh, private, never through a link at the name.
    FILE* stream = *name != nullptr ? os_create_fresh(*name, nullptr, false) : nullptr;
    if (stream == nullptr) {
        vdb_temp_file_remove(*name);
        *name = nullptr;
        vdb_error = VDB_E_OPEN_FILE;
    }
    return stream;
}

char* vdb_temp_name(char* buffer, size_t size) {
    char* name = sm_tmpnam();
    if (name == nullptr) return nullptr;
    if (buffer != nullptr) {
        size_t n = std::strlen(name);
        if (n >= size) return nullptr;
        std::memcpy(buffer, name, n + 1);
        return buffer;
    }
    char* copy = sm_strdup(name);
    if (copy == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    sm_ffree(vdb_engine.temp_name);
    vdb_engine.temp_name = copy;
    return copy;
}

int vdb_sort_stream(FILE* stream, int record_length, long count,
                    int (*compare)(const void*, const void*), size_t run_memory) {
    if (count < 2 || record_length <= 0) return 0;
    char* name = nullptr;
    FILE* copy = vdb_temp_file_open(&name);
    if (copy == nullptr) return -1;
    static uint8_t chunk[kCopyChunk];
    sys_fseek(stream, 0, SEEK_SET);
    sys_fseek(copy, 0, SEEK_SET);
    int rc = 0;
    for (size_t n; rc == 0 && (n = std::fread(chunk, 1, sizeof chunk, stream)) > 0;) {
        if (os_write(copy, chunk, n) != 0) rc = vdb_io_failed(copy);
    }
    if (rc == 0 && os_flush(copy) != 0) rc = vdb_io_failed(copy);
    sys_fseek(stream, 0, SEEK_SET);
    sys_fseek(copy, 0, SEEK_SET);
    if (rc == 0) rc = sort_from(copy, stream, record_length, count, compare, run_memory);
    sys_fclose(copy);
    vdb_temp_file_remove(name);
    sys_fseek(stream, 0, SEEK_SET);
    return rc;
}

int vdb_merge_runs(FILE** stream, char** name, int record_length, long count, long run,
                   int (*compare)(const void*, const void*), size_t run_memory) {
    if (record_length <= 0 || run <= 0) return 0;
    // Its runs were sorted in memory by the caller.
    vdb_engine.sort.last_run_records = run;
    vdb_engine.sort.last_run_bytes = static_cast<size_t>(run) * static_cast<size_t>(record_length);
    if (count <= run) return 0;
    if (os_flush(*stream) != 0) return vdb_io_failed(*stream);
    char* other_name = nullptr;
    FILE* other = vdb_temp_file_open(&other_name);
    if (other == nullptr) return -1;
    ExternalSort sort{record_length, 0, nullptr, compare};
    long width = run;
    FILE* result = *stream;
    const int rc = merge_sorted_runs(*stream, other, count, &width, sort, run_memory, 1, &result);
    if (rc == 0 && result == other) {
        sys_fclose(*stream);
        vdb_temp_file_remove(*name);
        *stream = other;
        *name = other_name;
    } else {
        sys_fclose(other);
        vdb_temp_file_remove(other_name);
    }
    return rc;
}

// ---- Sort file -------------------------------------------------------------------

size_t vdb_sort_memory() {
    return static_cast<size_t>(vdb_env_number("VDB_SORT_MEMORY", VDB_SORT_MEMORY_DEFAULT, 4096, 1LL << 40));
}

namespace {

void free_memory(VdbSortState& st) {
    sort_give_block(st.memory, st.memory_size);
    sort_give_block(st.order, st.order_size);
    st.order = nullptr;
    st.order_size = 0;
    st.memory = nullptr;
    st.memory_used = st.memory_size = 0;
    st.next = 0;
    st.in_memory = false;
}

// What sorting the records in memory takes beside them, per record: a rank
// and place (8 bytes) and as much again for the pass that orders them.
constexpr size_t kSortBytesPerRecord = 2 * sizeof(uint64_t);

// The bytes of records of length n that the sort memory keeps with what
// ordering them takes.
size_t records_memory(size_t budget, size_t n) { return budget / (n + kSortBytesPerRecord) * n; }

// The record memory of a sort grows by doubling up to this size.
constexpr size_t kDoubledUpTo = 64 * 1024;

// Whether one more record of n bytes fits the sort memory with what sorting
// it there takes (and, once runs go to the sort file, the run that is being
// gathered has room).
bool sort_budget_keeps(const VdbSortState& st, size_t n) {
    if (st.run_records > 0 && static_cast<long>(st.memory_used / n) >= st.run_records) return false;
    const size_t records = st.memory_used / n + 1;
    return st.memory_used + n + records * kSortBytesPerRecord <= st.memory_budget;
}

// Keeps a record in memory when the budget keeps it: 1 kept, 0 not.
int keep_in_memory(VdbSortState& st, const uint8_t* record, size_t n) {
    if (!sort_budget_keeps(st, n)) return 0;
    if (st.memory_used + n > st.memory_size) {
        // Never more than the records the budget keeps fill: the memory
        // that orders them comes out of the same budget. Past the first
        // blocks the memory takes that whole size at once: the system gives
        // it a page at a time as the records come, where growing by halves
        // would have each block's pages given (and, in a virtual machine,
        // paid for) again and the old block held beside the new one.
        const size_t most = records_memory(st.memory_budget, n);
        size_t size = std::max<size_t>(st.memory_size * 2, 4096);
        size = std::max(std::min(size, most), st.memory_used + n);
        uint8_t* grown = nullptr;
        if (size > kDoubledUpTo && size < most) {
            size_t whole = 0;
            grown = static_cast<uint8_t*>(sort_take_block(most, &whole));
            if (grown != nullptr) size = whole;
        }
        if (grown == nullptr) grown = static_cast<uint8_t*>(sort_take_block(size, &size));
        if (grown == nullptr) return 0;
        if (st.memory_used > 0) std::memcpy(grown, st.memory, st.memory_used);
        // The smaller block is freed, not kept: kept, the blocks the memory
        // grew through would stay beside it (half as much again).
        sm_ffree(st.memory);
        st.memory = grown;
        st.memory_size = size;
    }
    std::memcpy(st.memory + st.memory_used, record, n);
    st.memory_used += n;
    return 1;
}

// Bytes of one record of the sort: its key fields, the row's position and
// the row when the records carry it.
size_t record_length(const VdbSortState& st) {
    return static_cast<size_t>(st.key_length) + sizeof(int32_t) + static_cast<size_t>(st.row_length);
}

// Where a record holds a key's field: the key fields follow one another from
// the record's start, each the width of its key and its indicator (offset
// counts those before it), or, when the keys are read in the carried row,
// the field lies where the row holds it, after the position.
int key_field(const VdbSortKey& key, int offset, bool keys_in_row) {
    return keys_in_row ? static_cast<int>(sizeof(int32_t)) + key.offset : offset;
}

// The number keys a scan's sort begins with (up to two) whose fields lie
// within a record's key fields, and how many keys it has.
LeadingKeys leading_keys(const VdbScan* scan, int key_length, bool keys_in_row, int* keys) {
    LeadingKeys lead;
    *keys = 0;
    int offset = 0;
    bool numbers = true;
    for (int k = 0; scan != nullptr && k < scan->key_count; ++k) {
        const VdbSortKey& key = scan->keys[k];
        if (key.direction == 0) continue;
        ++*keys;
        int type = 0;
        for (int t : {VDB_TYPE_SMALLINT, VDB_TYPE_INTEGER, VDB_TYPE_REAL, VDB_TYPE_DOUBLE}) {
            if (key.compare == vdb_compare_for_type(t)) type = t;
        }
        numbers = numbers && type != 0 && lead.count < 2 &&
                  (keys_in_row || offset + key.width + VDB_INDICATOR_WIDTH <= key_length);
        if (numbers) {
            lead.key[lead.count] = key;
            lead.type[lead.count] = type;
            lead.offset[lead.count] = key_field(key, offset, keys_in_row);
            ++lead.count;
        }
        offset += key.width + VDB_INDICATOR_WIDTH;
    }
    return lead;
}

// A record's leading number key as a 64-bit code in ascending order, 0 for a
// null (nulls come first); equal codes are equal keys. An integer's code is
// the value moved up past zero (integers are stored within 2^31 - 1 either
// way of it), a real's the double's bits made to order as the values do
// (-0.0 as 0.0).
uint64_t ascending_code(int type, const uint8_t* record, int width) {
    if (vdb_get_i16(record + width) == VDB_IND_NULL) return 0;
    if (type == VDB_TYPE_SMALLINT || type == VDB_TYPE_INTEGER) {
        const int32_t value = type == VDB_TYPE_SMALLINT ? vdb_get_i16(record) : vdb_get_i32(record);
        return static_cast<uint64_t>(static_cast<int64_t>(value) + 2147483649LL);
    }
    double value = type == VDB_TYPE_REAL ? vdb_get_real_float(record) : vdb_get_real(record);
    if (value == 0) value = 0.0;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return std::max<uint64_t>((bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63), 1);
}

// The code in the key's order: all reversed when descending.
uint64_t key_code(const VdbSortKey& key, int type, const uint8_t* record) {
    const uint64_t code = ascending_code(type, record, key.width);
    return key.direction == VDB_SORT_ASC ? code : ~code;
}

// The code in 32 bits, all reversed when descending: an integer's whole
// (equal ranks are equal keys), a real's top half (keys of equal ranks are
// compared in full); 0 still for a null.
uint32_t sort_key_rank(const VdbSortKey& key, int type, const uint8_t* record) {
    const uint64_t code = ascending_code(type, record, key.width);
    uint32_t rank = 0;
    if (code != 0 && (type == VDB_TYPE_SMALLINT || type == VDB_TYPE_INTEGER)) {
        rank = static_cast<uint32_t>(code - 1);
    } else if (code != 0) {
        rank = std::max<uint32_t>(static_cast<uint32_t>(code >> 32), 1);
    }
    return key.direction == VDB_SORT_ASC ? rank : ~rank;
}

// Sorts numbers whose low halves rise (the places of records) by their high
// halves (their ranks), which orders them as numbers: by the rank's bytes
// from the lowest, each pass keeping the order of the one before (a byte
// that all share is passed over), through a block as large beside them. A
// sort of the numbers as they are when that block cannot be had: random
// ranks made std::sort mispredict its branches at every step.
void sort_by_high_half(uint64_t* numbers, size_t count) {
    size_t size = 0;
    auto* other = count > 1 ? static_cast<uint64_t*>(sort_take_block(count * sizeof(uint64_t), &size)) : nullptr;
    if (other == nullptr) {
        std::sort(numbers, numbers + count);
        return;
    }
    uint64_t* from = numbers;
    uint64_t* to = other;
    for (int shift = 32; shift < 64; shift += 8) {
        size_t start[257] = {};
        for (size_t i = 0; i < count; ++i) ++start[((from[i] >> shift) & 0xff) + 1];
        if (start[((from[0] >> shift) & 0xff) + 1] == count) continue;
        for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
        for (size_t i = 0; i < count; ++i) to[start[(from[i] >> shift) & 0xff]++] = from[i];
        std::swap(from, to);
    }
    if (from != numbers) std::memcpy(numbers, from, count * sizeof(uint64_t));
    sort_give_block(other, size);
}

// Where a record holds the field of the sort's second key when the first is
// a number and the second a text that lies within the record's key fields
// (*key set to it); -1 otherwise.
int text_after_lead(const VdbSortState& st, const VdbSortKey** key) {
    int offset = 0;
    int seen = 0;
    for (int k = 0; st.scan != nullptr && k < st.scan->key_count; ++k) {
        const VdbSortKey& next = st.scan->keys[k];
        if (next.direction == 0) continue;
        if (seen++ == 1) {
            if (next.compare != vdb_compare_for_type(VDB_TYPE_CHAR)) return -1;
            if (!st.keys_in_row && offset + next.width + VDB_INDICATOR_WIDTH > st.key_length) return -1;
            *key = &next;
            return key_field(next, offset, st.keys_in_row);
        }
        offset += next.width + VDB_INDICATOR_WIDTH;
    }
    return -1;
}

// Orders the records of each rank among ranks (rank above, place below, the
// records of one rank in the order they came) by the leading keys' codes (an
// integer's rank is its whole code), then by the keys after them, equal ones
// by place. The second key's code (a number's, or a text's first 8 bytes)
// is kept by place in a block of 8 bytes a record, what the sort memory
// keeps for the pass that ordered the ranks; records of equal text codes
// are ordered again by the text's next 8 bytes, so that the texts are read
// in full only where their first 16 bytes are equal. The records are sorted
// where they lie. 0, or -1 with code 1.
int sort_rank_ties(VdbSortState& st, const LeadingKeys& lead, uint64_t* ranks, size_t length, size_t count) {
    const uint8_t* base = st.memory;
    const int type = lead.type[0];
    const bool rank_is_code = type == VDB_TYPE_SMALLINT || type == VDB_TYPE_INTEGER;
    const int coded = lead.count;
    const VdbScan* scan = st.scan;
    const bool in_row = st.keys_in_row;
    // A text key right after a single number key.
    const VdbSortKey* text_key = nullptr;
    const int text_field = lead.count == 1 ? text_after_lead(st, &text_key) : -1;
    const bool second = lead.count > 1 || text_field >= 0;
    size_t codes_size = 0;
    uint64_t* codes = nullptr;
    auto place_of = [](uint64_t rank) { return static_cast<uint32_t>(rank); };
    auto record_of = [&](uint64_t rank) { return base + size_t{place_of(rank)} * length; };
    auto text_code = [&](uint64_t rank, int half) {
        uint64_t both[2];
        text_prefix_codes(*text_key, record_of(rank) + text_field, both);
        return both[half];
    };
    auto first_differs = [&](uint64_t a, uint64_t b, bool* before) {
        if (!rank_is_code) {
            const uint64_t ca = leading_code(lead, 0, record_of(a)), cb = leading_code(lead, 0, record_of(b));
            if (ca != cb) {
                *before = ca < cb;
                return true;
            }
        }
        if (second && codes[place_of(a)] != codes[place_of(b)]) {
            *before = codes[place_of(a)] < codes[place_of(b)];
            return true;
        }
        return false;
    };
    auto in_full = [&](uint64_t a, uint64_t b) {
        const int c = compare_keys(scan, in_row, record_of(a), record_of(b), coded);
        return c != 0 ? c < 0 : place_of(a) < place_of(b);
    };
    for (size_t i = 0; i < count;) {
        size_t j = i + 1;
        while (j < count && (ranks[j] >> 32) == (ranks[i] >> 32)) ++j;
        if (j - i > 1 && second && codes == nullptr) {
            codes = static_cast<uint64_t*>(sort_take_block(count * sizeof(uint64_t), &codes_size));
            if (codes == nullptr) {
                vdb_error = VDB_E_NOMEM;
                return -1;
            }
        }
        if (j - i > 1 && text_field >= 0) {
            // By the first 8 bytes, then each stretch of equal ones by the
            // next 8 and in full.
            for (size_t k = i; k < j; ++k) codes[place_of(ranks[k])] = text_code(ranks[k], 0);
            std::sort(ranks + i, ranks + j, [&](uint64_t a, uint64_t b) {
                bool before = false;
                return first_differs(a, b, &before) ? before : place_of(a) < place_of(b);
            });
            for (size_t a = i; a < j;) {
                size_t b = a + 1;
                bool before = false;
                while (b < j && !first_differs(ranks[a], ranks[b], &before)) ++b;
                if (b - a > 1) {
                    for (size_t k = a; k < b; ++k) codes[place_of(ranks[k])] = text_code(ranks[k], 1);
                    std::sort(ranks + a, ranks + b, [&](uint64_t x, uint64_t y) {
                        if (codes[place_of(x)] != codes[place_of(y)]) return codes[place_of(x)] < codes[place_of(y)];
                        return in_full(x, y);
                    });
                }
                a = b;
            }
        } else if (j - i > 1) {
            if (second) {
                for (size_t k = i; k < j; ++k) codes[place_of(ranks[k])] = leading_code(lead, 1, record_of(ranks[k]));
            }
            std::sort(ranks + i, ranks + j, [&](uint64_t a, uint64_t b) {
                bool before = false;
                return first_differs(a, b, &before) ? before : in_full(a, b);
            });
        }
        i = j;
    }
    sort_give_block(codes, codes_size);
    return 0;
}

// Sorts records whose first key is a number: each record's rank and place as
// one 64-bit number, sorted as numbers when the rank is the whole key (equal
// keys then stay in their order), else with the records of equal ranks
// compared in full and then by place; the places are then packed into
// st.order, in the same block. 0, or -1 with code 1.
int sort_by_ranks(VdbSortState& st, const LeadingKeys& lead, bool whole, size_t length, size_t count) {
    const VdbSortKey& key = lead.key[0];
    const int type = lead.type[0];
    auto* ranks =
        static_cast<uint64_t*>(sort_take_block(std::max<size_t>(count, 1) * sizeof(uint64_t), &st.order_size));
    if (ranks == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    const uint8_t* base = st.memory;
    const size_t field = static_cast<size_t>(lead.offset[0]);
    for (size_t i = 0; i < count; ++i) {
        ranks[i] = static_cast<uint64_t>(sort_key_rank(key, type, base + i * length + field)) << 32 | i;
    }
    sort_by_high_half(ranks, count);
    if (!whole && sort_rank_ties(st, lead, ranks, length, count) != 0) {
        sort_give_block(ranks, st.order_size);
        st.order_size = 0;
        return -1;
    }
    // Each place is written no further on than the rank it comes from.
    auto* bytes = reinterpret_cast<unsigned char*>(ranks);
    for (size_t i = 0; i < count; ++i) {
        uint64_t rank = 0;
        std::memcpy(&rank, bytes + i * sizeof rank, sizeof rank);
        const auto place = static_cast<uint32_t>(rank);
        std::memcpy(bytes + i * sizeof place, &place, sizeof place);
    }
    st.order = static_cast<uint32_t*>(static_cast<void*>(ranks));
    return 0;
}

// Where a record holds the field of the sort's first key when it is a text
// that lies within the record's key fields; -1 otherwise.
int leading_text_field(const VdbSortState& st, const VdbSortKey** first) {
    for (int k = 0; st.scan != nullptr && k < st.scan->key_count; ++k) {
        const VdbSortKey& key = st.scan->keys[k];
        if (key.direction == 0) continue;
        if (key.compare != vdb_compare_for_type(VDB_TYPE_CHAR)) return -1;
        if (!st.keys_in_row && key.width + VDB_INDICATOR_WIDTH > st.key_length) return -1;
        *first = &key;
        return key_field(key, 0, st.keys_in_row);
    }
    return -1;
}

// The codes hold the text's bytes up to its first zero byte (at most the
// field's width), from + 0 to 7 and from + 8 to 15, read big-endian, the rest
// zeros; all reversed when descending (texts equal in their first from bytes,
// none of them a zero, are ordered by these codes as by their first). Two texts of unequal prefixes compare as their
// prefixes do (bytes as unsigned, the shorter text first), so the codes
// order them; equal codes say nothing (a null's codes are the empty text's).
// The word of 8 text bytes read little-endian, its bytes from its first zero
// byte on cleared; *ended is set when it has one.
uint64_t text_word_to_zero(uint64_t word, bool* ended) {
    // The lowest byte that is zero has the lowest marked bit (bytes above it
    // may be marked wrongly, which does not matter).
    const uint64_t zeros = (word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL;
    if (zeros == 0) return word;
    *ended = true;
    const int kept_bits = std::countr_zero(zeros) - 7;
    return kept_bits == 0 ? 0 : word & ((uint64_t{1} << kept_bits) - 1);
}

void text_prefix_codes(const VdbSortKey& key, const uint8_t* field, uint64_t codes[2], int from) {
    if constexpr (std::endian::native == std::endian::little) {
        // 16 bytes or more of the field from there: two words, cut at the
        // first zero.
        if (key.width - from >= 16) {
            uint64_t word[2] = {0, 0};
            if (vdb_get_i16(field + key.width) != VDB_IND_NULL) {
                bool ended = false;
                std::memcpy(word, field + from, sizeof word);
                word[0] = text_word_to_zero(word[0], &ended);
                word[1] = ended ? 0 : text_word_to_zero(word[1], &ended);
            }
            for (int half = 0; half < 2; ++half) {
                const uint64_t code = __builtin_bswap64(word[half]);
                codes[half] = key.direction == VDB_SORT_ASC ? code : ~code;
            }
            return;
        }
    }
    uint8_t bytes[16] = {};
    if (vdb_get_i16(field + key.width) != VDB_IND_NULL) {
        const auto n = static_cast<size_t>(std::clamp(key.width - from, 0, 16));
        const uint8_t* at = field + std::min(from, key.width);
        const void* end = std::memchr(at, 0, n);
        std::memcpy(bytes, at, end != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(end) - at) : n);
    }
    for (int half = 0; half < 2; ++half) {
        uint64_t code = 0;
        std::memcpy(&code, bytes + half * 8, sizeof code);
        if constexpr (std::endian::native == std::endian::little) code = __builtin_bswap64(code);
        codes[half] = key.direction == VDB_SORT_ASC ? code : ~code;
    }
}

// Where text b first differs from text a from byte from on, or a has a
// zero byte, or the field of width bytes ends (limit at the most).
int text_mismatch(const uint8_t* a, const uint8_t* b, int from, int limit) {
    int i = from;
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 <= limit; i += 8) {
            uint64_t wa = 0, wb = 0;
            std::memcpy(&wa, a + i, sizeof wa);
            std::memcpy(&wb, b + i, sizeof wb);
            const uint64_t zeros = (wa - 0x0101010101010101ULL) & ~wa & 0x8080808080808080ULL;
            const uint64_t stop = (wa ^ wb) | zeros;
            if (stop != 0) return std::min(limit, i + std::countr_zero(stop) / 8);
        }
    }
    while (i < limit && a[i] != 0 && a[i] == b[i]) ++i;
    return i;
}

// Sorts records whose first key is a text: each record's first 12 bytes of
// it as codes, and its place, ordered by the codes. A stretch of records of
// equal codes whose texts go on past them is ordered again by the codes of
// the bytes from where the first of its texts that differ from the others
// does (the bytes before it shared by all), and so on; a stretch whose texts
// end within their codes (or fill their field) is ordered by the keys in
// full and then by place (so equal records keep their order, and a null
// comes before an empty text). A text is read only as far as others share
// it, and a comparison of records reads no record but where their texts are
// equal. The places are then packed into st.order, in the same block. 0, or
// -1 with code 1.
int sort_by_text_prefix(VdbSortState& st, const VdbSortKey& key, int field, size_t length, size_t count) {
    struct Prefixed {
        uint64_t code;
        uint32_t more;  // the top half of the second code
        uint32_t place;
    };
    static_assert(sizeof(Prefixed) == kSortBytesPerRecord);
    constexpr int kStep = 12;  // the text bytes the codes of an item hold
    auto* items =
        static_cast<Prefixed*>(sort_take_block(std::max<size_t>(count, 1) * sizeof(Prefixed), &st.order_size));
    if (items == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    const uint8_t* base = st.memory;
    auto text_of = [&](uint32_t place) { return base + size_t{place} * length + field; };
    auto code_items = [&](Prefixed* first, Prefixed* last, int from) {
        for (Prefixed* p = first; p != last; ++p) {
            uint64_t codes[2];
            text_prefix_codes(key, text_of(p->place), codes, from);
            p->code = codes[0];
            p->more = static_cast<uint32_t>(codes[1] >> 32);
        }
    };
    auto equal_codes = [](const Prefixed& a, const Prefixed& b) { return a.code == b.code && a.more == b.more; };
    auto by_codes = [](const Prefixed& a, const Prefixed& b) {
        return a.code != b.code ? a.code < b.code : a.more < b.more;
    };
    for (size_t i = 0; i < count; ++i) items[i].place = static_cast<uint32_t>(i);
    code_items(items, items + count, 0);
    std::sort(items, items + count, by_codes);
    const VdbScan* scan = st.scan;
    const bool in_row = st.keys_in_row;
    auto in_full = [=](const Prefixed& a, const Prefixed& b) {
        const int c = compare_keys(scan, in_row, base + size_t{a.place} * length, base + size_t{b.place} * length, 0);
        return c != 0 ? c < 0 : a.place < b.place;
    };
    // The stretches of equal codes left to order, each with the bytes of the
    // text its records share before their codes (none of them a zero).
    struct Stretch {
        size_t first;
        size_t last;
        int shared;
    };
    std::vector<Stretch> left;
    auto add_ties = [&](size_t first, size_t last, int shared) {
        for (size_t a = first; a < last;) {
            size_t b = a + 1;
            while (b < last && equal_codes(items[a], items[b])) ++b;
            if (b - a > 1) left.push_back({a, b, shared});
            a = b;
        }
    };
    try {
        add_ties(0, count, 0);
        while (!left.empty()) {
            const Stretch s = left.back();
            left.pop_back();
            Prefixed* first = items + s.first;
            Prefixed* last = items + s.last;
            // The texts share the codes' bytes too unless one ends there.
            const uint8_t* text = text_of(first->place);
            const bool ended = s.shared + kStep >= key.width || vdb_get_i16(text + key.width) == VDB_IND_NULL ||
                               std::memchr(text + s.shared, 0, kStep) != nullptr;
            int next = key.width;
            for (Prefixed* p = first + 1; !ended && p != last; ++p) {
                next = text_mismatch(text, text_of(p->place), s.shared + kStep, next);
            }
            if (ended || next >= key.width) {
                std::sort(first, last, in_full);
                continue;
            }
            code_items(first, last, next);
            std::sort(first, last, by_codes);
            add_ties(s.first, s.last, next);
        }
    } catch (const std::bad_alloc&) {
        sort_give_block(items, st.order_size);
        st.order_size = 0;
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    // Each place is written no further on than the item it comes from.
    auto* bytes = reinterpret_cast<unsigned char*>(items);
    for (size_t i = 0; i < count; ++i) {
        uint32_t place = 0;
        std::memcpy(&place, bytes + i * sizeof(Prefixed) + offsetof(Prefixed, place), sizeof place);
        std::memcpy(bytes + i * sizeof place, &place, sizeof place);
    }
    st.order = static_cast<uint32_t*>(static_cast<void*>(items));
    return 0;
}

// Gives a merge of the sort's records the codes of a leading text key.
void set_text_lead(const VdbSortState& st, ExternalSort* sort) {
    const VdbSortKey* first = nullptr;
    sort->text_field = leading_text_field(st, &first);
    if (sort->text_field >= 0) sort->text_key = *first;
}

// Sorts the records kept in memory into st.order (they stay where they are);
// records that compare equal keep their order, as they do in the sort
// through files. 0, or -1 with code 1.
int sort_in_memory(VdbSortState& st) {
    const size_t length = record_length(st);
    const size_t count = st.memory_used / length;
    int keys = 0;
    if (const LeadingKeys lead = leading_keys(st.scan, st.key_length, st.keys_in_row, &keys); lead.count > 0) {
        const bool whole = keys == 1 && (lead.type[0] == VDB_TYPE_SMALLINT || lead.type[0] == VDB_TYPE_INTEGER);
        return sort_by_ranks(st, lead, whole, length, count);
    }
    const VdbSortKey* first = nullptr;
    if (const int field = leading_text_field(st, &first); field >= 0) {
        return sort_by_text_prefix(st, *first, field, length, count);
    }
    st.order = static_cast<uint32_t*>(sort_take_block(std::max<size_t>(count, 1) * sizeof(uint32_t), &st.order_size));
    if (st.order == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    for (size_t i = 0; i < count; ++i) st.order[i] = static_cast<uint32_t>(i);
    const uint8_t* base = st.memory;
    std::stable_sort(st.order, st.order + count, [base, length](uint32_t a, uint32_t b) {
        return vdb_sort_key_compare(base + a * length, base + b * length) < 0;
    });
    return 0;
}

// The merge memory of the sort through files: what the records took in
// memory (the merge reads its runs through that block again, without
// taking more beside it), and never less than the 64 KiB the sort has
// always had.
size_t run_memory(size_t n) { return std::max<size_t>(records_memory(vdb_sort_memory(), n), 65536); }

// The runs the merge of records of length bytes takes at once.
long read_fan(long length) {
    ExternalSort sort{length, merge_records(length, run_memory(static_cast<size_t>(length))), nullptr, nullptr};
    return fan_in(sort);
}

// Makes the sort file. 0, or -1 with code 20 (the records are dropped).
int open_sort_file(VdbSortState& st) {
    st.stream = vdb_temp_file_open(&st.name);
    if (st.stream != nullptr) return 0;
    free_memory(st);
    return -1;
}

// Sorts the records kept in memory and appends them to the sort file as one
// run (making the file for the first). Every run but the last has as many
// records as the first. 0, or -1.
int write_run(VdbSortState& st) {
    if (st.stream == nullptr && open_sort_file(st) != 0) return -1;
    const size_t n = record_length(st);
    const long count = static_cast<long>(st.memory_used / n);
    if (st.run_records == 0) {
        st.run_records = count;
        st.last_run_records = count;
        st.last_run_bytes = st.memory_used;
    }
    st.in_memory = false;
    if (sort_in_memory(st) != 0) return -1;
    // The records go out in their order through a buffer of some 64 KiB.
    int rc = 0;
    std::vector<uint8_t> out(std::max<size_t>(1, static_cast<size_t>(kOutBytes) / n) * n);
    size_t used = 0;
    for (long i = 0; rc == 0 && i < count; ++i) {
        std::memcpy(out.data() + used, st.memory + static_cast<size_t>(st.order[i]) * n, n);
        used += n;
        if ((used == out.size() || i + 1 == count) && os_write(st.stream, out.data(), used) != 0) {
            rc = vdb_io_failed(st.stream);
        }
        if (used == out.size()) used = 0;
    }
    sort_give_block(st.order, st.order_size);
    st.order = nullptr;
    st.order_size = 0;
    st.memory_used = 0;
    return rc;
}

// Merges the runs of the sort file into one; the file that holds it becomes
// the sort file. 0, or -1.
int merge_sort_file(VdbSortState& st) {
    if (os_flush(st.stream) != 0) return vdb_io_failed(st.stream);
    st.run_width = st.run_records;
    const long length = static_cast<long>(record_length(st));
    // Records read once in their order are merged the last time as they are
    // read: the runs are left for that merge.
    const long leave = st.sequential ? read_fan(length) : 1;
    if ((st.count + st.run_width - 1) / st.run_width <= leave) return 0;
    char* name = nullptr;
    FILE* other = vdb_temp_file_open(&name);
    if (other == nullptr) return -1;
    FILE* result = nullptr;
    // Records whose first keys are numbers are merged by their codes first.
    int keys = 0;
    const LeadingKeys lead = leading_keys(st.scan, st.key_length, st.keys_in_row, &keys);
    ExternalSort sort{length, 0, nullptr, vdb_sort_key_compare, &lead, st.scan, st.keys_in_row};
    set_text_lead(st, &sort);
    int rc = merge_sorted_runs(st.stream, other, st.count, &st.run_width, sort, run_memory(record_length(st)), leave,
                               &result);
    if (result == other) {
        std::swap(st.stream, other);
        std::swap(st.name, name);
    }
    sys_fclose(other);
    vdb_temp_file_remove(name);
    return rc;
}

}  // namespace

int vdb_sortfile_open(bool carry_rows, bool sequential) {
    VdbSortState& st = vdb_engine.sort;
    if (st.stream != nullptr || st.in_memory) vdb_sortfile_close();
    st.sequential = carry_rows && sequential;
    st.run_width = 0;
    st.count = 0;
    st.key_length = 0;
    st.row_length = 0;
    st.carry_rows = carry_rows;
    st.keys_in_row = false;
    st.run_records = 0;
    const size_t memory = vdb_sort_memory();
    st.memory_budget = std::max(memory - std::min(memory, vdb_engine.sort_memory_held), memory / 2);
    st.in_memory = true;
    // The sort file is made at the open, whether or not the records come to
    // need it: a sort that cannot have its file fails here, before any
    // record, not once its records outgrow the memory.
    return open_sort_file(st);
}

int vdb_sortfile_add(const uint8_t* row, int row_length, int32_t position, VdbScan* scan) {
    VdbSortState& st = vdb_engine.sort;
    // A carried row whose keys are read in it, of the length of the records
    // before it, goes straight into the sort memory when there is room: the
    // record is its position and the row.
    if (st.keys_in_row && st.count > 0 && st.scan == scan && st.row_length == row_length) {
        const size_t n = sizeof position + static_cast<size_t>(row_length);
        if (st.memory_used + n <= st.memory_size && sort_budget_keeps(st, n)) {
            uint8_t* record = st.memory + st.memory_used;
            std::memcpy(record, &position, sizeof position);
            std::memcpy(record + sizeof position, row, static_cast<size_t>(row_length));
            st.memory_used += n;
            st.count++;
            return 0;
        }
    }
    int need = row_length + 4 + (st.carry_rows ? row_length : 0);
    if (st.record_size < need) {
        auto* grown = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(need)));
        if (grown == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -1;
        }
        sm_ffree(st.record);
        st.record = grown;
        st.record_size = need;
    }
    // A carried row that holds every key's field is the records' keys.
    bool keys_in_row = st.carry_rows;
    for (int k = 0; k < scan->key_count && keys_in_row; k++) {
        const VdbSortKey& key = scan->keys[k];
        if (key.direction != 0 && (key.offset < 0 || key.offset + key.width + VDB_INDICATOR_WIDTH > row_length)) {
            keys_in_row = false;
        }
    }
    int length = 0;
    for (int k = 0; k < scan->key_count && !keys_in_row; k++) {
        const VdbSortKey& key = scan->keys[k];
        if (key.direction == 0) continue;
        int n = key.width + VDB_INDICATOR_WIDTH;
        if (key.offset + n > row_length) continue;
        std::memcpy(st.record + length, row + key.offset, static_cast<size_t>(n));
        length += n;
    }
    st.key_length = length;
    st.keys_in_row = keys_in_row;
    st.scan = scan;
    std::memcpy(st.record + length, &position, sizeof position);
    if (st.carry_rows) {
        std::memcpy(st.record + length + sizeof position, row, static_cast<size_t>(row_length));
        st.row_length = row_length;
    }
    const size_t n = record_length(st);
    if (keep_in_memory(st, st.record, n) == 0) {
        // The memory is full: its records go to the sort file as a sorted run.
        if (st.memory_used == 0 || write_run(st) != 0 || keep_in_memory(st, st.record, n) == 0) {
            if (vdb_error == 0) vdb_error = VDB_E_NOMEM;
            return -1;
        }
    }
    st.count++;
    return 0;
}

int vdb_sortfile_sort(VdbScan* scan) {
    VdbSortState& st = vdb_engine.sort;
    st.scan = scan;
    if (st.in_memory) {
        st.next = 0;
        return sort_in_memory(st);
    }
    if (st.memory_used > 0 && write_run(st) != 0) return -1;
    free_memory(st);
    int rc = merge_sort_file(st);
    if (st.stream != nullptr) sys_fseek(st.stream, 0, SEEK_SET);
    return rc;
}

int vdb_sortfile_next(int32_t* position) {
    VdbSortState& st = vdb_engine.sort;
    if ((st.key_length == 0 && !st.keys_in_row) || st.record == nullptr) return 0;
    size_t n = record_length(st);
    if (st.in_memory) {
        if (static_cast<size_t>(st.next + 1) * n > st.memory_used) return 0;
        size_t at = static_cast<size_t>(st.order[st.next]) * n;
        std::memcpy(position, st.memory + at + st.key_length, sizeof *position);
        st.next++;
        return 1;
    }
    if (st.stream == nullptr) return 0;
    if (std::fread(st.record, 1, n, st.stream) != n) return 0;
    std::memcpy(position, st.record + st.key_length, sizeof *position);
    return 1;
}

void vdb_sortfile_close() {
    VdbSortState& st = vdb_engine.sort;
    if (st.stream != nullptr) sys_fclose(st.stream);
    st.stream = nullptr;
    vdb_temp_file_remove(st.name);
    st.name = nullptr;
    free_memory(st);
}

struct VdbSortedRows {
    uint8_t* memory = nullptr;   // the records in memory, in the order they came
    size_t memory_size = 0;
    uint32_t* order = nullptr;   // their sorted order
    size_t order_size = 0;
    FILE* stream = nullptr;      // or the sorted sort file
    char* name = nullptr;
    // Or that file's sorted runs, merged as the records are read in their
    // order (next the index of the next one), through a block of its own.
    RunMerge* merge = nullptr;
    uint8_t* merge_buffer = nullptr;
    size_t merge_buffer_size = 0;
    LeadingKeys lead;
    long next = 0;
    bool merge_failed = false;
    long count = 0;
    size_t length = 0;           // bytes of a record
    size_t row_offset = 0;       // of the position in a record; the row follows it
    // The records of the sort file read last: window_count from window_first.
    uint8_t* window = nullptr;
    long window_first = 0;
    long window_count = 0;
};

namespace {

// Bytes of sort-file records read at once.
constexpr size_t kWindowBytes = 65536;

// Starts the merge of the sort file's runs that rows are read through. 0, or
// -1 with the code.
int start_merge(const VdbSortState& st, VdbSortedRows* rows) {
    const long length = static_cast<long>(rows->length);
    int keys = 0;
    rows->lead = leading_keys(st.scan, st.key_length, st.keys_in_row, &keys);
    ExternalSort sort{length, merge_records(length, run_memory(rows->length)), nullptr, vdb_sort_key_compare,
                      &rows->lead, st.scan, st.keys_in_row};
    set_text_lead(st, &sort);
    // A kept block of half the size will do when the buffer holds 16
    // records or more: the windows are then half as large, and at least 4
    // records each (the runs are then no more than the buffer's records
    // over 8).
    const auto want = static_cast<size_t>(sort.run * length);
    sort.buffer =
        static_cast<uint8_t*>(sort_take_block(want, &rows->merge_buffer_size, sort.run >= 16 ? want / 2 : want));
    if (sort.buffer != nullptr) sort.run = std::min(sort.run, static_cast<long>(rows->merge_buffer_size) / length);
    rows->merge_buffer = sort.buffer;
    rows->merge = sort.buffer != nullptr ? new (std::nothrow) RunMerge : nullptr;
    if (rows->merge == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    return rows->merge->start(sort, rows->stream, 0, st.run_width, st.count);
}

}  // namespace

VdbSortedRows* vdb_sortfile_take() {
    VdbSortState& st = vdb_engine.sort;
    auto* rows = static_cast<VdbSortedRows*>(sm_fmalloc(sizeof(VdbSortedRows)));
    if (rows == nullptr) {
        vdb_sortfile_close();
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    *rows = VdbSortedRows{};
    rows->count = st.count;
    rows->length = record_length(st);
    rows->row_offset = static_cast<size_t>(st.key_length);
    if (st.in_memory) {
        rows->memory = st.memory;
        rows->memory_size = st.memory_size;
        rows->order = st.order;
        rows->order_size = st.order_size;
        st.memory = nullptr;
        st.order = nullptr;
        st.memory_size = st.order_size = 0;
    } else {
        rows->stream = st.stream;
        rows->name = st.name;
        st.stream = nullptr;
        st.name = nullptr;
        if (st.sequential && st.run_width < st.count && start_merge(st, rows) != 0) {
            const int code = vdb_error;
            vdb_sorted_free(rows);
            vdb_sortfile_close();
            vdb_error = code;
            return nullptr;
        }
    }
    vdb_sortfile_close();
    return rows;
}

long vdb_sorted_count(const VdbSortedRows* rows) { return rows != nullptr ? rows->count : 0; }

size_t vdb_sorted_memory(const VdbSortedRows* rows) {
    return rows != nullptr ? rows->memory_size + rows->order_size + rows->merge_buffer_size : 0;
}

const uint8_t* vdb_sorted_row(VdbSortedRows* rows, long index, int32_t* position) {
    if (index < 0 || index >= rows->count) {
        vdb_error = VDB_E_DAMAGED;
        return nullptr;
    }
    const uint8_t* record = nullptr;
    if (rows->merge != nullptr) {
        // Only in order, each once.
        if (rows->merge_failed || index != rows->next) {
            if (!rows->merge_failed) vdb_error = VDB_E_INTERNAL;
            return nullptr;
        }
        bool failed = false;
        record = rows->merge->next(&failed);
        if (record == nullptr) {
            // A read failed (its code is set), or the runs held fewer records.
            rows->merge_failed = true;
            if (!failed) vdb_error = VDB_E_DAMAGED;
            return nullptr;
        }
        ++rows->next;
    } else if (rows->memory != nullptr) {
        record = rows->memory + static_cast<size_t>(rows->order[index]) * rows->length;
    } else {
        if (index < rows->window_first || index >= rows->window_first + rows->window_count) {
            const long per_window = std::max<long>(1, static_cast<long>(kWindowBytes / rows->length));
            if (rows->window == nullptr) {
                rows->window = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(per_window) * rows->length));
                if (rows->window == nullptr) {
                    vdb_error = VDB_E_NOMEM;
                    return nullptr;
                }
            }
            const long n = std::min(per_window, rows->count - index);
            rows->window_count = 0;
            if (read_records(rows->stream, index, n, static_cast<long>(rows->length), rows->window) != 0) {
                return nullptr;
            }
            rows->window_first = index;
            rows->window_count = n;
        }
        record = rows->window + static_cast<size_t>(index - rows->window_first) * rows->length;
    }
    std::memcpy(position, record + rows->row_offset, sizeof *position);
    return record + rows->row_offset + sizeof *position;
}

void vdb_sorted_free(VdbSortedRows* rows) {
    if (rows == nullptr) return;
    delete rows->merge;
    sort_give_block(rows->merge_buffer, rows->merge_buffer_size);
    sort_give_block(rows->memory, rows->memory_size);
    sort_give_block(rows->order, rows->order_size);
    sm_ffree(rows->window);
    if (rows->stream != nullptr) sys_fclose(rows->stream);
    vdb_temp_file_remove(rows->name);
    sm_ffree(rows);
}

namespace {

// Compares two records by the keys of a scan's sort, the first skip left out
// (the caller knows the two equal in them).
int compare_keys(const VdbScan* scan, bool keys_in_row, const uint8_t* ra, const uint8_t* rb, int skip) {
    int offset = 0;
    for (int k = 0; k < scan->key_count; k++) {
        const VdbSortKey& key = scan->keys[k];
        if (key.direction == 0) continue;
        const int at = key_field(key, offset, keys_in_row);
        offset += key.width + VDB_INDICATOR_WIDTH;
        if (skip > 0) {
            --skip;
            continue;
        }
        bool null_a = vdb_get_i16(ra + at + key.width) == VDB_IND_NULL;
        bool null_b = vdb_get_i16(rb + at + key.width) == VDB_IND_NULL;
        int c = 0;
        if (null_a != null_b) c = null_a ? -1 : 1;
        else if (!null_a) c = key.compare(ra + at, rb + at, key.width);
        if (c != 0) return key.direction == VDB_SORT_ASC ? c : -c;
    }
    return 0;
}

}  // namespace

int vdb_sort_key_compare(const void* a, const void* b) {
    const VdbSortState& st = vdb_engine.sort;
    return compare_keys(st.scan, st.keys_in_row, static_cast<const uint8_t*>(a), static_cast<const uint8_t*>(b), 0);
}

// ---- Saved positions ----------------------------------------------------------------

VdbSavedPosition* vdb_pos_save(VdbScan* scan) {
    const VdbRowHolder* holder = scan->holder;
    int length = holder != nullptr ? holder->length : 0;
    auto* saved = static_cast<VdbSavedPosition*>(sm_fmalloc(sizeof(VdbSavedPosition) + static_cast<size_t>(length)));
    if (saved == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return nullptr;
    }
    std::memset(saved, 0, sizeof *saved);
    saved->scan = scan;
    saved->page = scan->current_page;
    saved->slot = scan->slot;
    saved->page_count = scan->page_count;
    saved->bytes = reinterpret_cast<uint8_t*>(saved + 1);
    if (length > 0) {
        saved->row_position = holder->position;
        saved->row_length = length;
        std::memcpy(saved->bytes, holder->bytes, static_cast<size_t>(length));
    }
    saved->next = scan->saved;
    if (saved->next != nullptr) saved->next->prev = saved;
    scan->saved = saved;
    return saved;
}

int vdb_pos_restore(VdbSavedPosition* saved) {
    VdbScan* scan = saved->scan;
    scan->current_page = saved->page;
    scan->slot = saved->slot;
    scan->page_count = saved->page_count;
    if (VdbRowHolder* holder = scan->holder; holder != nullptr) {
        holder->position = saved->row_position;
        holder->length = saved->row_length;
        std::memcpy(holder->bytes, saved->bytes, static_cast<size_t>(saved->row_length));
    }
    // The loop guard counts the pages moved through since the scan was last
    // put somewhere; a scan that goes back to a saved place again and again
    // (the inner table of a join) would otherwise outgrow it and read as a
    // looping chain.
    if (scan->guard.stream != nullptr) vdb_chain_guard_init(&scan->guard, scan->guard.stream);
    return 0;
}

int vdb_pos_drop(VdbSavedPosition* saved) {
    if (saved == nullptr) return 0;
    VdbScan* scan = saved->scan;
    if (saved->prev != nullptr) saved->prev->next = saved->next;
    else if (scan->saved == saved) scan->saved = saved->next;
    if (saved->next != nullptr) saved->next->prev = saved->prev;
    sm_ffree(saved);
    return 0;
}

void vdb_pos_drop_all(VdbScan* scan) {
    while (scan->saved != nullptr) vdb_pos_drop(scan->saved);
}

int vdb_pos_at(const VdbSavedPosition* saved) {
    if (saved == nullptr) return 0;
    const VdbScan* scan = saved->scan;
    return scan->current_page == saved->page && scan->slot == saved->slot &&
           scan->page_count == saved->page_count ? 1 : 0;
}

void vdb_sort_free_spares() {
    for (SpareBlock& spare : g_spares) {
        sm_ffree(spare.block);
        spare = SpareBlock{};
    }
}
