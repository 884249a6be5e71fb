// The journal: record writers, statement and transaction markers, the undo walk,
// and the undo of a transaction an ended process left unfinished. The format is
// described in vdb/journal.h.
#include "vdb/journal.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "vdb/vdb_services.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/table.h"
#include "vdb/values.h"
#include "vdb/vdb_types.h"

namespace {

constexpr uint8_t kJournalMagic[4] = {'V', 'D', 'B', 'J'};
constexpr int kBackPointer = 4;
constexpr int kMaxImage = VDB_PAGE_SIZE;

// One record read back from the journal.
struct Record {
    int type = 0;
    int32_t position = 0;
    int length = 0;
    long size = 0;                 // bytes of the whole record
    uint8_t image[kMaxImage] = {}; // the first image: new bytes of 'I'/'M', old of 'D'/'U'
};

enum ReadResult { kRecordOk = 0, kRecordDamaged = -1, kRecordUnknown = -2 };

// Reads the record starting at start into *out, checking that it lies before
// end, that its lengths are sound and that its back-pointer names its start.
ReadResult read_record(FILE* journal, long start, long end, Record* out) {
    uint8_t head[7];
    if (start < VDB_JOURNAL_HEADER || start + 1 + kBackPointer > end) return kRecordDamaged;
    if (vdb_read_at(journal, start, head, 1) != 0) return kRecordDamaged;
    out->type = head[0];
    out->position = 0;
    out->length = 0;
    long body = 0;
    switch (out->type) {
        case VDB_REC_INSERT:
        case VDB_REC_MODIFY:
        case VDB_REC_DELETE:
        case VDB_REC_UPDATE: {
            if (start + 7 > end || vdb_read_at(journal, start + 1, head + 1, 6) != 0) return kRecordDamaged;
            out->position = vdb_get_i32(head + 1);
            out->length = vdb_get_i16(head + 5);
            if (out->length < 0 || out->length > kMaxImage) return kRecordDamaged;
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
        vdb_read_at(journal, start + 7, out->image, static_cast<size_t>(out->length)) != 0) {
        return kRecordDamaged;
    }
    uint8_t back[kBackPointer];
    if (vdb_read_at(journal, start + out->size - kBackPointer, back, sizeof back) != 0 ||
        vdb_get_i32(back) != start) {
        return kRecordDamaged;
    }
    return kRecordOk;
}

// Appends a record (type byte and body) with its back-pointer and flushes it.
// Returns the record's start, or -1.
long append_record(FILE* journal, const uint8_t* record, size_t n) {
    long start = vdb_file_length(journal);
    if (start < 0) return -1;
    uint8_t back[kBackPointer];
    vdb_put_i32(back, static_cast<int32_t>(start));
    std::fwrite(record, 1, n, journal);
    std::fwrite(back, 1, sizeof back, journal);
    std::fflush(journal);
    return start;
}

long append_marker(FILE* journal, int type) {
    uint8_t record[1] = {static_cast<uint8_t>(type)};
    return append_record(journal, record, sizeof record);
}

// Puts undo bytes back: into the page buffer that holds their page, else into
// the file (nothing is written past its end: such a page was never written).
int apply(VdbDatabase* db, VdbPageBuffer* const* buffers, int nbuffers, int32_t position,
          const uint8_t* bytes, int length) {
    if (length <= 0) return 0;
    int32_t page = vdb_page_of(position);
    if (position < VDB_SYSTABS_FIRST + VDB_PAGE_HEADER ||
        position + length > page + vdb_page_length(page)) {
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
    long end = vdb_file_length(db->stream);
    if (end >= 0 && position + length <= end) {
        vdb_write_at(db->stream, position, bytes, static_cast<size_t>(length));
        std::fflush(db->stream);
    }
    return 0;
}

// The undo of one row record: inserted rows become deleted, deleted and updated
// rows get their old image back, live. Other records change nothing.
int undo_record(VdbDatabase* db, VdbPageBuffer* const* buffers, int nbuffers, Record* r) {
    switch (r->type) {
        case VDB_REC_INSERT:
            if (r->length > 0) r->image[0] = VDB_ROW_STATUS_DELETED;
            return apply(db, buffers, nbuffers, r->position, r->image, r->length);
        case VDB_REC_DELETE:
        case VDB_REC_UPDATE:
            if (r->length > 0) r->image[0] = VDB_ROW_STATUS_LIVE;
            return apply(db, buffers, nbuffers, r->position, r->image, r->length);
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

// Undoes a transaction that the journal shows begun but neither committed nor
// rolled back, and marks it rolled back. The journal is read up to its last
// sound record: a record cut short by the end of a process ends it.
int recover(VdbDatabase* db, const char* journal_name) {
    FILE* journal = sys_fopen(journal_name, SYS_FOPEN_RB);
    if (journal == nullptr) return -1;
    long end = vdb_file_length(journal);
    uint8_t header[VDB_JOURNAL_HEADER];
    if (end < VDB_JOURNAL_HEADER || vdb_read_at(journal, 0, header, sizeof header) != 0 ||
        std::memcmp(header, kJournalMagic, sizeof kJournalMagic) != 0) {
        sys_fclose(journal);
        return 0;
    }
    std::vector<long> changes;  // row records of the open transaction
    bool open = false;
    Record record;
    for (long at = VDB_JOURNAL_HEADER; at < end; at += record.size) {
        if (read_record(journal, at, end, &record) != kRecordOk) break;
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
    if (!open) {
        sys_fclose(journal);
        return 0;
    }
    for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
        if (read_record(journal, *it, end, &record) != kRecordOk ||
            undo_record(db, nullptr, 0, &record) != 0) {
            sys_fclose(journal);
            vdb_error = VDB_E_DAMAGED;
            return -2;
        }
    }
    sys_fclose(journal);
    vdb_stream_sync(db->stream);
    // Mark the transaction rolled back. When the journal cannot be appended to,
    // the undo is simply repeated at the next open: it restores the same images.
    journal = sys_fopen(journal_name, SYS_FOPEN_APB);
    if (journal != nullptr) {
        append_marker(journal, VDB_REC_TX_ROLLBACK);
        vdb_stream_sync(journal);
        sys_fclose(journal);
    }
    return 0;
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

int vdb_journal_setup(VdbDatabase* db) {
    char* current = vdb_journal_name(db->path, '1');
    if (current == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -2;
    }
    if (FILE* probe = sys_fopen(current, SYS_FOPEN_RB); probe != nullptr) {
        sys_fclose(probe);
        int rc = recover(db, current);
        if (rc != 0) {
            sm_ffree(current);
            return rc;
        }
        char* previous = vdb_journal_name(db->path, '0');
        if (previous == nullptr) {
            sm_ffree(current);
            vdb_error = VDB_E_NOMEM;
            return -2;
        }
        std::remove(previous);
        rc = std::rename(current, previous);
        sm_ffree(previous);
        if (rc != 0) {
            sm_ffree(current);
            return -1;
        }
    }
    FILE* journal = sys_fopen(current, SYS_FOPEN_APB);
    sm_ffree(current);
    if (journal == nullptr) return -1;
    static const uint8_t header[VDB_JOURNAL_HEADER] = {'V', 'D', 'B', 'J', 0, 1, 0, 1};
    std::fwrite(header, 1, sizeof header, journal);
    std::fflush(journal);
    db->journal = journal;
    db->tx_start = 0;
    db->stmt_start = 0;
    return 0;
}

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
    uint8_t record[7 + 2 * kMaxImage];
    record[0] = static_cast<uint8_t>(type);
    vdb_put_i32(record + 1, position);
    vdb_put_i16(record + 5, length);
    size_t n = 7;
    const uint8_t* first = type == VDB_REC_INSERT || type == VDB_REC_MODIFY ? new_bytes : old_bytes;
    std::memcpy(record + n, first, static_cast<size_t>(length));
    n += static_cast<size_t>(length);
    if (type == VDB_REC_UPDATE) {
        std::memcpy(record + n, new_bytes, static_cast<size_t>(length));
        n += static_cast<size_t>(length);
    }
    append_record(db->journal, record, n);
    vdb_fault_point("journal.record");
    return 0;
}

int vdb_journal_alloc(VdbDatabase* db, int32_t page) {
    if (db == nullptr || db->journal == nullptr) return 0;
    uint8_t record[5] = {VDB_REC_ALLOC};
    vdb_put_i32(record + 1, page);
    append_record(db->journal, record, sizeof record);
    return 0;
}

int vdb_journal_free(VdbDatabase* db, int32_t link_position, int32_t first_page) {
    if (db == nullptr || db->journal == nullptr) return 0;
    uint8_t record[9] = {VDB_REC_FREE};
    vdb_put_i32(record + 1, link_position);
    vdb_put_i32(record + 5, first_page);
    append_record(db->journal, record, sizeof record);
    return 0;
}

int vdb_stmt_begin(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    int kept = vdb_error;
    vdb_error = 0;
    db->stmt_start = append_marker(db->journal, VDB_REC_STMT_BEGIN);
    if (vdb_error == 0) vdb_error = kept;
    return 0;
}

int vdb_stmt_commit(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    int kept = vdb_error;
    vdb_error = 0;
    append_marker(db->journal, VDB_REC_STMT_COMMIT);
    if (vdb_error == 0) vdb_error = kept;
    return 0;
}

int vdb_stmt_rollback(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    int kept = vdb_error;
    vdb_error = 0;
    if (vdb_rollback_to(db, db->stmt_start) != 0) return -1;
    append_marker(db->journal, VDB_REC_STMT_ROLLBACK);
    if (vdb_error == 0) vdb_error = kept;
    return 0;
}

int vdb_tx_begin(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    db->tx_start = append_marker(db->journal, VDB_REC_TX_BEGIN);
    return 0;
}

int vdb_tx_commit(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    // The changes reach the disk before the marker that commits them.
    vdb_db_sync(db);
    vdb_fault_point("commit.synced");
    append_marker(db->journal, VDB_REC_TX_COMMIT);
    vdb_stream_sync(db->journal);
    vdb_fault_point("commit.marked");
    return 0;
}

int vdb_tx_rollback(VdbDatabase* db) {
    int check = marker_check(db);
    if (check != 0) return check > 0 ? 0 : -1;
    if (vdb_rollback_to(db, db->tx_start) != 0) return -1;
    append_marker(db->journal, VDB_REC_TX_ROLLBACK);
    return 0;
}

int vdb_rollback_to(VdbDatabase* db, long stop) {
    if (db == nullptr || db->journal == nullptr) return 0;
    int nbuffers = 0;
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) {
        if (t->buffer != nullptr) nbuffers++;
    }
    auto** buffers = static_cast<VdbPageBuffer**>(sm_fmalloc(sizeof(VdbPageBuffer*) * (nbuffers + 1)));
    if (buffers == nullptr) {
        vdb_error = VDB_E_NOMEM;
        return -1;
    }
    nbuffers = 0;
    for (VdbTableDesc* t = vdb_engine.descriptors; t != nullptr; t = t->next) {
        if (t->buffer != nullptr) buffers[nbuffers++] = t->buffer;
    }
    FILE* journal = db->journal;
    long end = vdb_file_length(journal);
    int rc = 0;
    uint8_t word[kBackPointer];
    long at = 0;
    if (end >= VDB_JOURNAL_HEADER + 1 + kBackPointer &&
        vdb_read_at(journal, end - kBackPointer, word, sizeof word) == 0) {
        at = vdb_get_i32(word);
    }
    Record record;
    while (at > kBackPointer && at > stop) {
        long before = 0;
        if (at > VDB_JOURNAL_HEADER) {
            if (vdb_read_at(journal, at - kBackPointer, word, sizeof word) != 0) {
                rc = -1;
                break;
            }
            before = vdb_get_i32(word);
        }
        ReadResult read = read_record(journal, at, end, &record);
        if (read != kRecordOk || before >= at || undo_record(db, buffers, nbuffers, &record) != 0) {
            rc = -1;
            break;
        }
        at = before;
    }
    sm_ffree(buffers);
    sys_fseek(journal, 0, SEEK_END);
    if (rc != 0) {
        vdb_error = VDB_E_INTERNAL;
        return -1;
    }
    vdb_forget_dead_descriptors(db);
    return 0;
}
