// The journal: record writers, statement and transaction markers, the undo walk,
// and the undo of a transaction an ended process left unfinished. The format is
// described in vdb/journal.h.
#include "vdb/journal.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/filelock.h"

#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/front_pool.h"
#include "vdb/values.h"
#include "vdb/vdb_services.h"
#include "vdb/vdb_types.h"

namespace {

constexpr uint8_t kJournalMagic[4] = {'V', 'D', 'B', 'J'};
constexpr int kBackPointer = 4;
constexpr int kMaxImage = VDB_PAGE_SIZE;
// A page of a commit check record: its i32 position and its 8-byte hash.
constexpr int kCheckEntry = 12;
constexpr int kCheckMostPages = kMaxImage / kCheckEntry;

// One record read back from the journal.
struct Record {
    int type = 0;
    int32_t position = 0;
    int length = 0;
    long size = 0;                 // bytes of the whole record
    uint8_t image[kMaxImage] = {}; // the first image: new bytes of 'I'/'M', old of 'D'/'U'
};

enum ReadResult { kRecordOk = 0, kRecordDamaged = -1, kRecordUnknown = -2 };

// The journal as this process sees it: the bytes of the file, followed by the
// records it holds in memory (VdbDatabase::held).
struct JournalView {
    FILE* file;
    long file_end;
    const uint8_t* held;
    long held_length;

    long end() const { return file_end + held_length; }
    // Reads n bytes at a position of the journal. 0, or -1 with code 18.
    int read(long position, void* out, size_t n) const {
        auto* bytes = static_cast<uint8_t*>(out);
        if (position >= 0 && position < file_end) {
            size_t part = std::min(n, static_cast<size_t>(file_end - position));
            if (vdb_pread(file, position, bytes, part) != 0) return -1;
            position += static_cast<long>(part);
            bytes += part;
            n -= part;
        }
        if (n == 0) return 0;
        if (position < file_end || position + static_cast<long>(n) > end()) {
            vdb_error = VDB_E_DAMAGED;
            return -1;
        }
        std::memcpy(bytes, held + (position - file_end), n);
        return 0;
    }
};

// Reads the record starting at start into *out, checking that it lies before
// end, that its lengths are sound and that its back-pointer names its start.
ReadResult read_record(const JournalView& journal, long start, long end, Record* out) {
    uint8_t head[7];
    if (start < VDB_JOURNAL_HEADER || start + 1 + kBackPointer > end) return kRecordDamaged;
    if (journal.read(start, head, 1) != 0) return kRecordDamaged;
    out->type = head[0];
    out->position = 0;
    out->length = 0;
    long body = 0;
    switch (out->type) {
        case VDB_REC_INSERT:
        case VDB_REC_MODIFY:
        case VDB_REC_DELETE:
        case VDB_REC_UPDATE:
        case VDB_REC_COMMIT_CHECK: {
            if (start + 7 > end || journal.read(start + 1, head + 1, 6) != 0) return kRecordDamaged;
            out->position = vdb_get_i32(head + 1);
            out->length = vdb_get_i16(head + 5);
            if (out->length < 0 || out->length > kMaxImage) return kRecordDamaged;
            // A check record's position word counts its pages.
            if (out->type == VDB_REC_COMMIT_CHECK &&
                (out->position < 0 || out->length != out->position * kCheckEntry)) {
                return kRecordDamaged;
            }
            body = 6 + static_cast<long>(out->length) * (out->type == VDB_REC_UPDATE ? 2 : 1);
            break;
        }
        case VDB_REC_ALLOC: body = 4; break;
        case VDB_REC_FREE: body = 8; break;
        case VDB_REC_TX_BEGIN:
        case VDB_REC_TX_COMMIT:
        case VDB_REC_TX_ROLLBACK:
        case VDB_REC_STMT_BEGIN:
        case VDB_REC_STMT_COMMIT:
        case VDB_REC_STMT_ROLLBACK: body = 0; break;
        default: return kRecordUnknown;
    }
    out->size = 1 + body + kBackPointer;
    if (start + out->size > end) return kRecordDamaged;
    if (out->length > 0 &&
        journal.read(start + 7, out->image, static_cast<size_t>(out->length)) != 0) {
        return kRecordDamaged;
    }
    uint8_t back[kBackPointer];
    if (journal.read(start + out->size - kBackPointer, back, sizeof back) != 0 ||
        vdb_get_i32(back) != start) {
        return kRecordDamaged;
    }
    return kRecordOk;
}

// The journal at rest: the header, then the 'B' at offset 8 (its back-pointer 8).
constexpr uint8_t kJournalRest[VDB_JOURNAL_REST] = {'V', 'D', 'B', 'J', 0, 1, 0, 1, VDB_REC_TX_BEGIN, 0, 0, 0, 8};
constexpr size_t kMaxRecord = 7 + 2 * kMaxImage + kBackPointer;

// Appends a record (type byte and body) with its back-pointer in one write and
// flushes it. known_end, when not null, holds the journal's length as this
// process last left it (-1 unknown), so that the file need not be asked for
// it before every record; it is kept up to date. Returns the record's start,
// or -1 with code 51 or 52: what a failed write left of the record is cut off
// again, so the journal always ends with a whole record.
long append_record(FILE* journal, long* known_end, const uint8_t* record, size_t n) {
    long start = known_end != nullptr && *known_end >= 0 ? *known_end : os_stream_length(journal);
    if (known_end != nullptr) *known_end = -1;
    if (start < 0 || n + kBackPointer > kMaxRecord) return vdb_io_failed(journal);
    uint8_t bytes[kMaxRecord];
    std::memcpy(bytes, record, n);
    vdb_put_i32(bytes + n, static_cast<int32_t>(start));
    if (os_write(journal, bytes, n + kBackPointer) != 0 || os_flush(journal) != 0) {
        vdb_io_failed(journal);
        os_truncate(journal, start);
        return -1;
    }
    if (known_end != nullptr) *known_end = start + static_cast<long>(n + kBackPointer);
    return start;
}

long append_marker(FILE* journal, long* known_end, int type) {
    uint8_t record[1] = {static_cast<uint8_t>(type)};
    return append_record(journal, known_end, record, sizeof record);
}

// Where the journal's length is kept for append_record: only while this
// process holds the writer lock, the one time no other process appends;
// otherwise (or where the file system gives no locks) the file is asked.
long* known_end(VdbDatabase* db) {
    return db->locks && db->writer ? &db->journal_end : nullptr;
}

// Bytes of records a database holds before they are written: a statement's
// records mostly go in one write, and the memory stays the same for any
// amount of work.
constexpr long kHeldCapacity = 64 * 1024;

// Where a record of n bytes goes when it can follow the held records as they
// are (the end known, room left, nothing to flush first), else null. The
// caller writes its bytes there and seals it with seal_held.
uint8_t* held_tail(VdbDatabase* db, size_t n) {
    if (known_end(db) == nullptr || db->held == nullptr || db->journal_end < 0 ||
        db->held_length + static_cast<long>(n + kBackPointer) > kHeldCapacity) {
        return nullptr;
    }
    return db->held + db->held_length;
}

// Counts in the record of n bytes written at the end of the held ones: its
// back-pointer follows it. The record's position in the journal.
long seal_held(VdbDatabase* db, size_t n) {
    const long start = db->journal_end;
    vdb_put_i32(db->held + db->held_length + n, static_cast<int32_t>(start));
    const long size = static_cast<long>(n + kBackPointer);
    db->held_length += size;
    db->journal_end += size;
    return start;
}

// Appends a record of the database's transaction. While this process holds
// the exclusive lock (no other process reads or appends then) the record is
// held in memory and written later with the records around it
// (vdb_journal_flush), always before the change it undoes can reach the
// database file; otherwise it is written at once. Returns the record's start,
// or -1 with code 51 or 52 (code 1 when memory runs out).
long journal_append(VdbDatabase* db, const uint8_t* record, size_t n) {
    long* end = known_end(db);
    if (end == nullptr || n + kBackPointer > kMaxRecord) {
        if (vdb_journal_flush(db) != 0) return -1;
        db->journal_unsynced = 1;
        return append_record(db->journal, end, record, n);
    }
    if (db->held == nullptr) {
        db->held = static_cast<uint8_t*>(sm_fmalloc(kHeldCapacity));
        if (db->held == nullptr) {
            db->journal_unsynced = 1;
            return append_record(db->journal, end, record, n);
        }
    }
    const long size = static_cast<long>(n + kBackPointer);
    if (db->held_length + size > kHeldCapacity && vdb_journal_flush(db) != 0) return -1;
    if (*end < 0) {
        // Nothing is held while the end is not known.
        *end = os_stream_length(db->journal);
        if (*end < 0) return vdb_io_failed(db->journal);
    }
    uint8_t* at = db->held + db->held_length;
    std::memcpy(at, record, n);
    return seal_held(db, n);
}

long journal_marker(VdbDatabase* db, int type) {
    uint8_t record[1] = {static_cast<uint8_t>(type)};
    return journal_append(db, record, sizeof record);
}

// The journal at rest, written into an empty journal. 0 or -1.
int write_rest(FILE* journal) {
    if (os_write(journal, kJournalRest, sizeof kJournalRest) != 0 || os_flush(journal) != 0) {
        vdb_io_failed(journal);
        os_truncate(journal, 0);
        return -1;
    }
    return 0;
}

// Puts undo bytes back: into the page buffer that holds their page, else into
// the file (nothing is written past its end: such a page was never written).
// A record still held in memory (in_file false) undoes a change that never
// reached the file: only a page buffer can hold it.
int apply(VdbDatabase* db, VdbPageBuffer* const* buffers, int nbuffers, int32_t position,
          const uint8_t* bytes, int length, bool in_file) {
    if (length <= 0) return 0;
    int32_t page = vdb_page_of(position);
    // The bytes must lie inside one page past its header. Compared as
    // distances within the page, so that no position read from the journal
    // (up to 0x7fffffff) can overflow the sum.
    if (position < VDB_SYSTABS_FIRST + VDB_PAGE_HEADER || length > vdb_page_length(page) - (position - page)) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    for (int i = 0; i < nbuffers; i++) {
        VdbPageBuffer* b = buffers[i];
        if (b->stream == db->stream && b->position == page) {
            std::memcpy(b->bytes + (position - page), bytes, static_cast<size_t>(length));
            b->dirty = 1;
            return 0;
        }
    }
    if (!in_file) return 0;
    long end = vdb_file_length(db->stream);
    if (end >= 0 && static_cast<long>(position) + length <= end) {
        return vdb_pwrite(db->stream, position, bytes, static_cast<size_t>(length));
    }
    return 0;
}

// The undo of one row record: inserted rows become deleted, deleted and updated
// rows get their old image back, live. Other records change nothing.
int undo_record(VdbDatabase* db, VdbPageBuffer* const* buffers, int nbuffers, Record* r, bool in_file) {
    switch (r->type) {
        case VDB_REC_INSERT:
            if (r->length > 0) r->image[0] = VDB_ROW_STATUS_DELETED;
            return apply(db, buffers, nbuffers, r->position, r->image, r->length, in_file);
        case VDB_REC_DELETE:
        case VDB_REC_UPDATE:
            if (r->length > 0) r->image[0] = VDB_ROW_STATUS_LIVE;
            return apply(db, buffers, nbuffers, r->position, r->image, r->length, in_file);
        default:
            return 0;
    }
}

// Common checks of the markers: 1 = nothing to do (read-only), -1 = failure,
// 0 = write the marker.
int marker_check(VdbDatabase* db) {
    if (db == nullptr) {
        vdb_error = VDB_E_BAD_HANDLE;
        return -1;
    }
    if (db->readonly) return 1;
    if (db->journal == nullptr) {
        vdb_error = VDB_E_NO_JOURNAL;
        return -1;
    }
    return 0;
}

// The start of the last record when the journal ends with a whole, sound
// record; else -1.
long last_sound_record(const JournalView& view, long end, Record* record) {
    uint8_t word[kBackPointer];
    if (end < VDB_JOURNAL_HEADER + 1 + kBackPointer || view.read(end - kBackPointer, word, sizeof word) != 0) return -1;
    const long last = vdb_get_i32(word);
    if (last < VDB_JOURNAL_HEADER || read_record(view, last, end, record) != kRecordOk || last + record->size != end) {
        return -1;
    }
    return last;
}

// A journal whose unfinished transaction cannot be read back whole: the
// open is refused, as nothing tells what of the transaction reached the
// database file. Code 55 names the journal for the user, whose choice it is
// (the text says what it is). -2.
int journal_refused(const VdbDatabase* db, int code) {
    vdb_error = code;
    vdb_error_file[0] = '\0';
    if (char* name = vdb_journal_name(db->path, '1'); name != nullptr) {
        vdb_str_copy(vdb_error_file, name, VDB_ERROR_FILE_SIZE);
        sm_ffree(name);
    }
    return -2;
}

int journal_damaged(const VdbDatabase* db) { return journal_refused(db, VDB_E_JOURNAL_DAMAGED); }

// A journal is used, its transaction undone into the database, only when no
// one made it or may change it who may not write the database file itself:
// the undo writes whatever bytes the journal holds anywhere in a page, and a
// file at the journal's name in a folder that others may write (a sticky
// /tmp) may be anyone's. Any other journal refuses the open with code 57,
// whose text names the journal and what the user can do; it stays as it is.
// 0 when trusted, else -2.
int journal_trusted(const VdbDatabase* db, FILE* journal) {
    return os_stream_writers_within(journal, db->stream) ? 0 : journal_refused(db, VDB_E_JOURNAL_NOT_TRUSTED);
}

// The hash of a page in a check record: 8 bytes, the highest first.
void check_hash_put(uint8_t* at, uint64_t hash) {
    for (int i = 7; i >= 0; --i, hash >>= 8) at[i] = static_cast<uint8_t>(hash);
}
uint64_t check_hash_get(const uint8_t* at) {
    uint64_t hash = 0;
    for (int i = 0; i < 8; ++i) hash = hash << 8 | at[i];
    return hash;
}

// 1 when the database file holds every page a check record names with the
// bytes its commit wrote there.
bool commit_in_file(VdbDatabase* db, const Record& record) {
    for (int i = 0; i < record.position; ++i) {
        const uint8_t* entry = record.image + static_cast<std::ptrdiff_t>(i) * kCheckEntry;
        if (vdb_page_check_matches(db->stream, VdbPageCheck{vdb_get_i32(entry), check_hash_get(entry + 4)}) == 0) {
            return false;
        }
    }
    return true;
}

// Undoes a transaction that the journal (open for reading and appending)
// shows begun but neither committed nor rolled back, and marks it rolled back.
// Only that transaction's records are read: backwards from the end to its
// begin. A journal whose end is not a whole record (a process ended in the
// middle of writing one) is read forwards up to its last sound record
// instead, and cut there before the mark is appended. 0, or -2 with the code
// when the undo fails.
int recover(VdbDatabase* db, FILE* journal) {
    long end = vdb_file_length(journal);
    uint8_t header[VDB_JOURNAL_HEADER];
    if (end <= VDB_JOURNAL_HEADER || vdb_pread(journal, 0, header, sizeof header) != 0 ||
        std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
        return 0;
    }
    const JournalView view{journal, end, nullptr, 0};
    Record record;
    long sound_end = end;
    std::vector<long> changes;  // row records of the open transaction, oldest first
    bool open = false;
    long at = last_sound_record(view, end, &record);
    // Ended, or begun with nothing after its 'B' (the journal at rest).
    if (at >= 0 && (record.type == VDB_REC_TX_COMMIT || record.type == VDB_REC_TX_ROLLBACK ||
                    record.type == VDB_REC_TX_BEGIN)) {
        return 0;
    }
    // Something to undo: only from a journal that the database's writers alone made.
    if (journal_trusted(db, journal) != 0) return -2;
    // A small commit's check record last: when the file holds every page it
    // names as the commit wrote it, the commit reached the file whole and
    // stands (once the file is on the disk); else its transaction is undone
    // as any other.
    if (at >= 0 && record.type == VDB_REC_COMMIT_CHECK && commit_in_file(db, record)) {
        if (vdb_stream_sync(db->stream) != 0) return -2;
        const int kept = vdb_error;
        if (append_marker(journal, nullptr, VDB_REC_TX_COMMIT) >= 0) vdb_stream_sync(journal);
        vdb_error = kept;
        return 0;
    }
    if (at >= 0) {
        open = true;
        std::vector<long> backwards;
        while (at >= VDB_JOURNAL_HEADER && record.type != VDB_REC_TX_BEGIN &&
               record.type != VDB_REC_TX_COMMIT && record.type != VDB_REC_TX_ROLLBACK) {
            if (record.type == VDB_REC_INSERT || record.type == VDB_REC_DELETE || record.type == VDB_REC_UPDATE) {
                backwards.push_back(at);
            }
            if (at == VDB_JOURNAL_HEADER) break;
            uint8_t word[kBackPointer];
            if (view.read(at - kBackPointer, word, sizeof word) != 0) break;
            const long before = vdb_get_i32(word);
            if (before >= at || read_record(view, before, at, &record) != kRecordOk) return journal_damaged(db);
            at = before;
        }
        changes.assign(backwards.rbegin(), backwards.rend());
    } else {
        sound_end = VDB_JOURNAL_HEADER;
        for (at = VDB_JOURNAL_HEADER; at < end; at += record.size) {
            if (read_record(view, at, end, &record) != kRecordOk) break;
            sound_end = at + record.size;
            switch (record.type) {
                case VDB_REC_TX_BEGIN: changes.clear(); open = true; break;
                case VDB_REC_TX_COMMIT:
                case VDB_REC_TX_ROLLBACK: changes.clear(); open = false; break;
                case VDB_REC_INSERT:
                case VDB_REC_DELETE:
                case VDB_REC_UPDATE: changes.push_back(at); open = true; break;
                case VDB_REC_MODIFY:
                case VDB_REC_ALLOC:
                case VDB_REC_FREE: open = true; break;
                default: break;
            }
        }
    }
    if (!open) return 0;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (read_record(view, *it, sound_end, &record) != kRecordOk) return journal_damaged(db);
        // A record that names bytes outside their page is damage too.
        if (undo_record(db, nullptr, 0, &record, true) != 0) {
            return vdb_error == VDB_E_INTERNAL ? journal_damaged(db) : -2;
        }
    }
    if (vdb_stream_sync(db->stream) != 0) return -2;
    // Mark the transaction rolled back. When the journal cannot be appended to,
    // the undo is simply repeated next time: it restores the same images.
    int kept = vdb_error;
    if (sound_end < end) os_truncate(journal, sound_end);
    if (append_marker(journal, nullptr, VDB_REC_TX_ROLLBACK) >= 0) vdb_stream_sync(journal);
    vdb_error = kept;
    return 0;
}

int begin_changes(VdbDatabase* db);
int fail_transaction(VdbDatabase* db, int code);

// Appends a change record, beginning the transaction first when this is its
// first change (storage callers that skip the statement bracket). 0, or -1
// with the code; a failed write also marks the transaction failed.
int append_change(VdbDatabase* db, const uint8_t* record, size_t n) {
    if (begin_changes(db) != 0) return -1;
    return journal_append(db, record, n) < 0 ? -1 : 0;
}

// The start of the 'B' record that ends the journal (the journal at rest, or
// a 'B' a process wrote and ended without a change after it), else -1. Under
// the exclusive lock, with nothing held.
long resting_begin(VdbDatabase* db) {
    if (db->held_length != 0) return -1;
    long* known = known_end(db);
    const long end = known != nullptr && *known >= 0 ? *known : os_stream_length(db->journal);
    if (end < VDB_JOURNAL_REST) return -1;
    if (known != nullptr) *known = end;
    uint8_t last[1 + kBackPointer];
    const int kept = vdb_error;
    const bool read = vdb_pread(db->journal, end - static_cast<long>(sizeof last), last, sizeof last) == 0;
    vdb_error = kept;
    const long start = end - static_cast<long>(sizeof last);
    return read && last[0] == VDB_REC_TX_BEGIN && vdb_get_i32(last + 1) == start ? start : -1;
}

// Takes the exclusive lock and begins the transaction before its first
// change: with the 'B' the journal rests with, else with a new one. Nothing
// when the transaction has begun already. 0, or -1 with code 50 (busy), 51
// or 52.
int begin_changes(VdbDatabase* db) {
    if (db->tx_open) return 0;
    // A transaction that a failed write rolled back makes nothing more.
    if (db->doomed != 0) {
        vdb_error = db->doomed;
        return -1;
    }
    if (vdb_db_lock(db, FLO_WRITE) != 0) return -1;
    db->io_error = 0;
    long start = resting_begin(db);
    if (start < 0) start = journal_marker(db, VDB_REC_TX_BEGIN);
    if (start < 0) {
        int code = vdb_error;
        db->io_error = 0;
        vdb_db_unlock(db, FLO_WRITE);
        vdb_error = code;
        return -1;
    }
    db->tx_start = start;
    db->stmt_start = start;
    db->tx_open = 1;
    return 0;
}

// Cuts the journal back to its rest: to the header and the 'B' at offset 8
// when that is the record there, else to the header, and a 'B' is appended.
// 0, or -1 when the journal could not be cut (it stays as it was). A 'B'
// that cannot be appended leaves the header alone, which has nothing to undo
// either: the next transaction writes its own.
int cut_to_rest(VdbDatabase* db) {
    FILE* journal = db->journal;
    const long length = os_stream_length(journal);
    if (length < VDB_JOURNAL_HEADER) return 0;
    const int kept = vdb_error;
    uint8_t first[VDB_JOURNAL_REST];
    const bool begins = length >= VDB_JOURNAL_REST && vdb_pread(journal, 0, first, sizeof first) == 0 &&
                        std::memcmp(first + VDB_JOURNAL_HEADER, kJournalRest + VDB_JOURNAL_HEADER,
                                    VDB_JOURNAL_REST - VDB_JOURNAL_HEADER) == 0;
    vdb_error = kept;
    db->journal_end = -1;
    if (begins && length == VDB_JOURNAL_REST) return 0;
    db->journal_unsynced = 1;
    if (os_truncate(journal, begins ? VDB_JOURNAL_REST : VDB_JOURNAL_HEADER) != 0) {
        vdb_error = kept;
        return -1;
    }
    if (!begins) {
        append_marker(journal, nullptr, VDB_REC_TX_BEGIN);
        vdb_error = kept;
    }
    return 0;
}

// Ends the transaction (after its 'C' or 'R', or a failure) and lets the locks go.
void end_transaction(VdbDatabase* db) {
    db->tx_open = 0;
    db->io_error = 0;
    vdb_db_unlock(db, FLO_WRITE);
}

// Undoes the whole open transaction, writes 'R' and ends it. The page buffers
// that the undo changed are written back before the lock goes. 0, or -1.
int rollback_transaction(VdbDatabase* db) {
    if (vdb_db_private(db)) {
        // Nothing of the transaction reached the file: its pages and records
        // are dropped, and the journal is cut back.
        vdb_journal_forget_held(db);
        vdb_db_discard(db);
        const int kept = vdb_error;
        vdb_journal_cut_back(db);
        end_transaction(db);
        vdb_error = kept;
        return 0;
    }
    // Pages a spilled transaction collected go into the file first (their
    // records before them), so that the undo walk meets the file as the
    // journal describes it; a write that fails leaves the transaction
    // failed, its pages unwritten.
    vdb_db_write_collected(db);
    const bool failed = db->io_error != 0;
    int rc = vdb_rollback_to(db, db->tx_start);
    int code = vdb_error;
    // After a failed write the held records need not reach the file: the
    // changes they undo never did, and the page buffers that held those
    // changes have their before-images back.
    if (failed) vdb_journal_forget_held(db);
    db->io_error = 0;
    if (rc == 0 && vdb_upper_write_back(db) != 0) rc = -1;
    if (rc == 0 && db->io_error == 0) {
        // The undone pages are on the disk before the 'R' that says so: the
        // transaction's own pages may be there already (a commit whose last
        // sync failed). Without its 'R' (a full disk, a failed sync) the
        // transaction stays unfinished in the journal, and the next lock
        // undoes it once more: the same images.
        if (vdb_stream_sync(db->stream) == 0 && journal_marker(db, VDB_REC_TX_ROLLBACK) >= 0 &&
            vdb_journal_sync(db) == 0 && vdb_db_published(db) == 0) {
            vdb_journal_cut_back(db);
        }
    }
    if (rc != 0) code = vdb_error;
    // Nothing this process kept of the file is trusted after the undo (or a
    // failed write): the next statement reads the file afresh.
    vdb_db_discard(db);
    end_transaction(db);
    vdb_error = code;
    return rc;
}

// 1 for the codes of a failed write: the transaction can only be rolled back.
bool is_io_code(int code) { return code == VDB_E_DISK_FULL || code == VDB_E_IO; }

// Rolls the transaction back after a failed write of one of its statements
// and reports the write's code. The transaction is all or nothing: it stays
// doomed, so that no later statement of it is made and its commit reports
// the code, until the application commits or rolls it back.
int fail_transaction(VdbDatabase* db, int code) {
    rollback_transaction(db);
    db->doomed = code;
    vdb_error = code;
    return -1;
}

// Rolls the transaction back after its commit failed and reports the code:
// the commit has ended it.
int fail_commit(VdbDatabase* db, int code) {
    rollback_transaction(db);
    vdb_error = code;
    return -1;
}

// Ends a doomed transaction (its changes are undone already) and gives its
// code, or 0 when it is not doomed.
int end_doomed(VdbDatabase* db) {
    const int code = db->doomed;
    if (code == 0) return 0;
    db->doomed = 0;
    vdb_db_unlock(db, FLO_WRITE);
    return code;
}

// Marks the transaction committed, its pages being on disk: a commit record
// appended and put on the disk. Only a sync that succeeded tells that the
// record is stored (after a failed one the system may drop what it had not
// written), so until then the transaction's records must stay whole to undo
// it: a record that could not be written or synced is cut off again. Once
// the record is stored the journal is cut back to its rest, as every commit
// leaves it; the cut needs no sync, as a journal that ends with a commit
// record has nothing to undo either. 0 when the record is on disk, -1 with
// the code otherwise.
int mark_committed(VdbDatabase* db) {
    const long start = journal_marker(db, VDB_REC_TX_COMMIT);
    if (start < 0 || vdb_journal_flush(db) != 0) return -1;
    if (vdb_journal_sync(db) != 0) {
        const int code = vdb_error;
        os_truncate(db->journal, start);
        db->journal_end = -1;
        vdb_error = code;
        return -1;
    }
    cut_to_rest(db);
    return 0;
}

// Appends the check record of a commit that writes all its pages at once
// from memory (vdb_db_commit_pages), after the page buffers are written
// back: it is the journal's last record when the pages are written. 1 when
// it was appended, 0 when the commit is not one to check so, -1 with the
// code when a write failed.
int append_commit_check(VdbDatabase* db) {
    if (vdb_upper_write_back(db) != 0) return -1;
    VdbPageCheck pages[kCheckMostPages];
    const int count = vdb_db_commit_pages(db, pages, kCheckMostPages);
    if (count <= 0) return 0;
    uint8_t record[7 + kMaxImage];
    record[0] = static_cast<uint8_t>(VDB_REC_COMMIT_CHECK);
    vdb_put_i32(record + 1, count);
    vdb_put_i16(record + 5, count * kCheckEntry);
    for (int i = 0; i < count; ++i) {
        uint8_t* entry = record + 7 + static_cast<std::ptrdiff_t>(i) * kCheckEntry;
        vdb_put_i32(entry, pages[i].position);
        check_hash_put(entry + 4, pages[i].hash);
    }
    return journal_append(db, record, 7 + static_cast<size_t>(count) * kCheckEntry) < 0 ? -1 : 1;
}

}  // namespace

char* vdb_journal_name(const char* path, char digit) {
    size_t n = std::strlen(path);
    size_t cut = 0;
    for (size_t i = n; i > 0; i--) {
        if (path[i - 1] == '/' || path[i - 1] == '\\') {
            cut = i;
            break;
        }
    }
    auto* name = static_cast<char*>(sm_fmalloc(n + 3));
    if (name == nullptr) return nullptr;
    std::memcpy(name, path, cut);
    name[cut] = 'j';
    name[cut + 1] = digit;
    std::memcpy(name + cut + 2, path + cut, n - cut + 1);
    return name;
}

// The journal set-up of the one process that has the database open: undoes an
// unfinished transaction, keeps the journal as "j0" and starts a new "j1".
static int setup_alone(VdbDatabase* db, const char* current) {
    // A spill file a process left when it ended goes: only a writer of this
    // database uses one, and none is left.
    if (char* spill = vdb_journal_name(db->path, 's'); spill != nullptr) {
        std::remove(spill);
        sm_ffree(spill);
    }
    // The journal a process left, never read or written through a link.
    FILE* old = os_open_no_link(current, true);
    if (old == nullptr && errno != ENOENT) return -1;
    if (old != nullptr) {
        int rc = recover(db, old);
        sys_fclose(old);
        if (rc != 0) return rc;
        // A write mark left with it is cleared: the file is the last commit.
        if (vdb_db_published(db) != 0) return -2;
        char* previous = vdb_journal_name(db->path, '0');
        if (previous == nullptr) {
            vdb_error = VDB_E_NOMEM;
            return -2;
        }
        std::remove(previous);
        rc = os_rename(current, previous);
        sm_ffree(previous);
        if (rc != 0) return -1;
    }
    // The new journal is made afresh, with the database file's permissions.
    FILE* journal = os_create_fresh(current, db->stream, true);
    if (journal == nullptr) return -1;
    db->journal = journal;
    if (os_stream_unbuffered(journal) != 0 || write_rest(journal) != 0) return -1;
    return 0;
}

// The journal set-up of a process that joins others: the shared "j1" as it is.
// An empty one (made by a process that could not write it) is set at rest
// under the exclusive lock.
static int setup_shared(VdbDatabase* db, const char* current) {
    // The journal the first process made; made here when it has gone (by
    // whichever of two joining processes comes first).
    FILE* journal = os_open_no_link(current, true);
    if (journal == nullptr && errno == ENOENT) {
        journal = os_create_like(current, db->stream, true);
        if (journal == nullptr && errno == EEXIST) journal = os_open_no_link(current, true);
    }
    if (journal == nullptr) return -1;
    db->journal = journal;
    // This process's records go into it and its undo reads them back.
    if (journal_trusted(db, journal) != 0) return -2;
    if (os_stream_unbuffered(journal) != 0) return -1;
    if (os_stream_length(journal) == 0) {
        if (vdb_db_lock(db, FLO_WRITE) != 0) return vdb_error == VDB_E_BUSY ? -2 : -1;
        int rc = os_stream_length(journal) == 0 ? write_rest(journal) : 0;
        vdb_db_unlock(db, FLO_WRITE);
        if (rc != 0) return -1;
    }
    return 0;
}

int vdb_journal_setup(VdbDatabase* db) {
    char* current = vdb_journal_name(db->path, '1');
    if (current == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -2;
    }
    // A journal name that holds a symbolic link holds no journal of this
    // engine, which never makes one and reads and writes a journal only as
    // the file it made: the journal cannot be opened, and the database opens
    // read-only, the link's target never read or written.
    if (os_path_is_link(current)) {
        sm_ffree(current);
        return -1;
    }
    // A journal that is not a regular file (a FIFO would block its open for
    // ever) refuses the open: no transaction could be kept or undone.
    if (os_path_is_other_than_file(current)) {
        sm_ffree(current);
        vdb_error = VDB_E_OPEN_FILE;
        return -2;
    }
    // Alone when the open lock can be had exclusively; then no other process
    // has the database open, and no transaction in the journal is live.
    int rc = fl_range_try(db->stream, VDB_LOCK_OPEN, 1, FLO_WRITE);
    bool alone = rc != 1;
    db->locks = rc == 0 ? 1 : 0;
    if (rc < 0) vdb_warning = VDB_W_NO_LOCKS;
    if (rc == 1) {
        db->locks = 1;
        rc = fl_range_lock(db->stream, VDB_LOCK_OPEN, 1, FLO_READ, vdb_busy_timeout());
        if (rc != 0) {
            sm_ffree(current);
            vdb_error = rc == 1 ? VDB_E_BUSY : VDB_E_IO;
            return -2;
        }
    }
    if (!vdb_db_still_named(db)) {
        // DROP DATABASE removed the file while this open waited for it.
        sm_ffree(current);
        vdb_error = VDB_E_OPEN_FILE;
        return -2;
    }
    int result = 0;
    if (alone) {
        // Exclusive already: the transaction lock is taken only so that a
        // process that opens meanwhile finds it held.
        if (db->locks) fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_WRITE);
        result = setup_alone(db, current);
        if (db->locks) {
            fl_range_try(db->stream, VDB_LOCK_SHARED, 1, FLO_NONE);
            fl_range_try(db->stream, VDB_LOCK_OPEN, 1, FLO_READ);  // a downgrade is always granted
        }
    } else {
        result = setup_shared(db, current);
    }
    sm_ffree(current);
    if (result != 0) return result;
    db->tx_start = 0;
    db->stmt_start = 0;
    db->tx_open = 0;
    db->journal_unsynced = 1;
    return 0;
}

int vdb_journal_unfinished(VdbDatabase* db) {
    FILE* journal = db->journal;
    if (journal == nullptr) return 0;
    long end = os_stream_length(journal);
    // The holder of the writer lock appends next, at the end just asked.
    if (long* known = known_end(db); known != nullptr && db->held_length == 0 && end >= 0) *known = end;
    if (end <= VDB_JOURNAL_HEADER) return 0;
    // Only a marker without a body ends a journal with nothing to undo: its
    // type byte and back-pointer are the last five bytes, read at once.
    uint8_t last[1 + kBackPointer];
    if (end < VDB_JOURNAL_HEADER + 1 + kBackPointer ||
        vdb_pread(journal, end - static_cast<long>(sizeof last), last, sizeof last) != 0) {
        return 1;
    }
    if (vdb_get_i32(last + 1) != end - static_cast<long>(sizeof last)) return 1;
    const int type = last[0];
    return type == VDB_REC_TX_COMMIT || type == VDB_REC_TX_ROLLBACK || type == VDB_REC_TX_BEGIN ? 0 : 1;
}

int vdb_journal_recover(VdbDatabase* db) {
    if (db->journal == nullptr) return 0;
    int rc = recover(db, db->journal);
    db->journal_end = -1;
    db->journal_unsynced = 1;
    return rc == 0 ? 0 : -1;
}

int vdb_journal_flush(VdbDatabase* db) {
    if (db == nullptr || db->held_length == 0) return 0;
    FILE* journal = db->journal;
    const long start = db->journal_end - db->held_length;
    db->journal_unsynced = 1;
    if (os_write(journal, db->held, static_cast<size_t>(db->held_length)) != 0 || os_flush(journal) != 0) {
        // The records stay held for the undo; the journal ends with a whole record.
        vdb_io_failed(journal);
        os_truncate(journal, start);
        return -1;
    }
    db->held_length = 0;
    vdb_fault_point("journal.flush");
    return 0;
}

int vdb_journal_sync(VdbDatabase* db) {
    if (vdb_journal_flush(db) != 0) return -1;
    if (!db->journal_unsynced) return 0;
    if (vdb_stream_sync(db->journal) != 0) return -1;
    db->journal_unsynced = 0;
    return 0;
}

int vdb_journal_cut_back(VdbDatabase* db) {
    if (db == nullptr || db->journal == nullptr) return 0;
    vdb_journal_forget_held(db);
    if (cut_to_rest(db) == 0) return 0;
    // A journal that cannot be cut still ends its transaction.
    return append_marker(db->journal, nullptr, VDB_REC_TX_ROLLBACK) >= 0 ? 0 : -1;
}

void vdb_journal_forget_held(VdbDatabase* db) {
    if (db->held_length == 0) return;
    db->held_length = 0;
    db->journal_end = -1;
}

namespace {

// Makes the n bytes of an 'I', 'M', 'D' or 'U' record at out.
void make_change_record(uint8_t* out, size_t n, int type, int32_t position, int length, const uint8_t* old_bytes,
                        const uint8_t* new_bytes) {
    const size_t image = static_cast<size_t>(length);
    out[0] = static_cast<uint8_t>(type);
    vdb_put_i32(out + 1, position);
    vdb_put_i16(out + 5, length);
    const uint8_t* first = type == VDB_REC_INSERT || type == VDB_REC_MODIFY ? new_bytes : old_bytes;
    std::memcpy(out + 7, first, image);
    if (n > 7 + image) std::memcpy(out + 7 + image, new_bytes, image);
}

// Makes a change record that cannot follow the held records as they are and
// appends it (kept apart so that the common case needs no record-sized stack).
[[gnu::noinline]] int append_change_record(VdbDatabase* db, size_t n, int type, int32_t position, int length,
                                           const uint8_t* old_bytes, const uint8_t* new_bytes) {
    uint8_t record[7 + 2 * kMaxImage];
    make_change_record(record, n, type, position, length, old_bytes, new_bytes);
    return journal_append(db, record, n) < 0 ? -1 : 0;
}

}  // namespace

int vdb_journal_write(VdbDatabase* db, int type, int32_t position, int length,
                      const uint8_t* old_bytes, const uint8_t* new_bytes) {
    if (db == nullptr || db->journal == nullptr) return 0;
    bool sound = length >= 0 && length <= kMaxImage;
    switch (type) {
        case VDB_REC_INSERT:
        case VDB_REC_MODIFY: sound = sound && new_bytes != nullptr; break;
        case VDB_REC_DELETE: sound = sound && old_bytes != nullptr; break;
        case VDB_REC_UPDATE: sound = sound && old_bytes != nullptr && new_bytes != nullptr; break;
        default: sound = false; break;
    }
    if (!sound) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    const size_t image = static_cast<size_t>(length);
    const size_t n = 7 + (type == VDB_REC_UPDATE ? 2 * image : image);
    if (begin_changes(db) != 0) return -1;
    // Written in place after the held records when they take it as they are.
    if (uint8_t* held = held_tail(db, n); held != nullptr) {
        make_change_record(held, n, type, position, length, old_bytes, new_bytes);
        seal_held(db, n);
    } else if (append_change_record(db, n, type, position, length, old_bytes, new_bytes) != 0) {
        return -1;
    }
    vdb_fault_point("journal.record");
    return 0;
}

int vdb_journal_alloc(VdbDatabase* db, int32_t page) {
    if (db == nullptr || db->journal == nullptr) return 0;
    uint8_t record[5] = {VDB_REC_ALLOC};
    vdb_put_i32(record + 1, page);
    return append_change(db, record, sizeof record);
}

int vdb_journal_free(VdbDatabase* db, int32_t link_position, int32_t first_page) {
    if (db == nullptr || db->journal == nullptr) return 0;
    uint8_t record[9] = {VDB_REC_FREE};
    vdb_put_i32(record + 1, link_position);
    vdb_put_i32(record + 5, first_page);
    return append_change(db, record, sizeof record);
}

int vdb_stmt_begin(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    int kept = vdb_error;
    vdb_error = 0;
    const bool first = !db->tx_open;
    if (begin_changes(db) != 0) return -1;
    if (db->io_error != 0) return fail_transaction(db, db->io_error);
    long start = journal_marker(db, VDB_REC_STMT_BEGIN);
    // The transaction's begin is in the file once its first statement has
    // begun; later records wait for a page write, the commit or a full
    // memory.
    if (start < 0 || (first && vdb_journal_flush(db) != 0)) return fail_transaction(db, vdb_error);
    db->stmt_start = start;
    vdb_error = kept;
    return 0;
}

int vdb_stmt_commit(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    if (!db->tx_open) return 0;
    int kept = vdb_error;
    vdb_error = 0;
    // A statement one of whose writes failed cannot commit: the transaction
    // is rolled back to the last commit.
    if (db->io_error != 0) return fail_transaction(db, db->io_error);
    if (journal_marker(db, VDB_REC_STMT_COMMIT) < 0) return fail_transaction(db, vdb_error);
    vdb_error = kept;
    return 0;
}

int vdb_stmt_rollback(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    if (!db->tx_open) return 0;
    int kept = vdb_error;
    vdb_error = 0;
    // After a failed write the whole transaction goes, not just the statement.
    if (db->io_error != 0 || is_io_code(kept)) return fail_transaction(db, db->io_error != 0 ? db->io_error : kept);
    if (vdb_rollback_to(db, db->stmt_start) != 0) return -1;
    if (journal_marker(db, VDB_REC_STMT_ROLLBACK) < 0) return fail_transaction(db, vdb_error);
    vdb_error = kept;
    return 0;
}

int vdb_tx_begin(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    // The 'B' record waits for the first change (begin_changes): it may only
    // be written under the exclusive lock.
    return 0;
}

int vdb_tx_commit(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    // A transaction doomed by a failed write was rolled back: its commit
    // reports the write's code.
    if (const int code = end_doomed(db); code != 0) {
        vdb_error = code;
        return -1;
    }
    if (!db->tx_open) {
        vdb_db_unlock(db, FLO_WRITE);
        return 0;
    }
    if (db->io_error != 0) return fail_commit(db, db->io_error);
    const int checked = append_commit_check(db);
    if (checked < 0) return fail_commit(db, is_io_code(vdb_error) ? vdb_error : VDB_E_IO);
    // The transaction's pages go into the file once the readers of the moment
    // are done; readers that do not end in time leave it open, to be
    // committed again or rolled back.
    // A commit that fails once its check record may be in the journal puts
    // a statement marker after the record first, on the disk before the
    // undo writes anything: the record no longer ends the journal, so no
    // undo after a crash takes the failed commit's pages for a made one.
    auto failed = [db, checked]() {
        const int code = is_io_code(vdb_error) ? vdb_error : VDB_E_IO;
        if (checked > 0 && journal_marker(db, VDB_REC_STMT_COMMIT) >= 0) vdb_journal_sync(db);
        return fail_commit(db, code);
    };
    if (vdb_db_publish(db) != 0) {
        if (vdb_error == VDB_E_BUSY && db->io_error == 0) return -1;
        return failed();
    }
    // The changes reach the disk before the marker that commits them.
    if (vdb_db_sync(db) != 0) return failed();
    vdb_fault_point("commit.synced");
    if (checked > 0) {
        // Its check record ends the journal and every page it names is on
        // the disk: the commit is made, for this process and any undo after
        // a crash. The journal is cut back to its rest; the cut reaches the
        // disk with the next transaction's first sync of the journal, before
        // that transaction writes anything into the file. A journal that
        // cannot be cut gets a 'C' after it, as an undo would add.
        if (cut_to_rest(db) != 0) {
            const int kept = vdb_error;
            append_marker(db->journal, known_end(db), VDB_REC_TX_COMMIT);
            vdb_error = kept;
        }
    } else if (mark_committed(db) != 0) {
        // The commit record on the disk commits the transaction for every
        // process. A commit is reported made only when every sync it needed
        // succeeded: one that did not is undone with the journal's records
        // and fails.
        return fail_commit(db, is_io_code(vdb_error) ? vdb_error : VDB_E_IO);
    }
    vdb_fault_point("commit.marked");
    // Readers may come in again.
    vdb_db_published(db);
    end_transaction(db);
    vdb_error = 0;
    return 0;
}

int vdb_tx_rollback(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    // A doomed transaction was rolled back already.
    if (end_doomed(db) != 0) return 0;
    if (!db->tx_open) {
        vdb_db_unlock(db, FLO_WRITE);
        return 0;
    }
    return rollback_transaction(db);
}

int vdb_rollback_to(VdbDatabase* db, long stop) {
    if (db == nullptr || db->journal == nullptr) return 0;
    auto page_buffers = vdb_upper_hooks.page_buffers;
    int nbuffers = page_buffers != nullptr ? page_buffers(nullptr, 0) : 0;
    auto** buffers = static_cast<VdbPageBuffer**>(sm_fmalloc(sizeof(VdbPageBuffer*) * (nbuffers + 1)));
    if (buffers == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    if (nbuffers > 0) page_buffers(buffers, nbuffers);
    FILE* journal = db->journal;
    const JournalView view{journal, vdb_file_length(journal), db->held, db->held_length};
    const long end = view.end();
    int rc = 0;
    uint8_t word[kBackPointer];
    long at = 0;
    if (end >= VDB_JOURNAL_HEADER + 1 + kBackPointer && view.read(end - kBackPointer, word, sizeof word) == 0) {
        at = vdb_get_i32(word);
    }
    // The before-images written into the file do not wait for the held
    // records: they only take rows back towards what the records in the file
    // restore.
    db->undoing = 1;
    Record record;
    while (at > kBackPointer && at > stop) {
        long before = 0;
        if (at > VDB_JOURNAL_HEADER) {
            if (view.read(at - kBackPointer, word, sizeof word) != 0) {
                rc = -1;
                break;
            }
            before = vdb_get_i32(word);
        }
        // A held record's change is in a page buffer, or (in a transaction
        // whose pages are private, or collected in memory after a spill) may
        // be in a page held in memory already.
        ReadResult read = read_record(view, at, end, &record);
        if (read != kRecordOk || before >= at ||
            undo_record(db, buffers, nbuffers, &record, at < view.file_end || vdb_db_in_memory(db)) != 0) {
            rc = -1;
            break;
        }
        at = before;
    }
    db->undoing = 0;
    sm_ffree(buffers);
    sys_fseek(journal, 0, SEEK_END);
    if (rc != 0) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    if (vdb_upper_hooks.forget_dead != nullptr) vdb_upper_hooks.forget_dead(db);
    return 0;
}
