// Library files in format 8.
//
// A library is one object file of kind 6. After the file header and the library
// header, everything up to the trailer (the end record) is tiled without gaps by
// allocation units (AU): each starts at a multiple of 16, is a multiple of 16
// long and holds one record (long header, subtype 0, count 0) whose type is the
// unit's kind. The AU map lists every unit by index; the directory lists the
// members in 82-byte file-info records.
//
//   offset  size  record (a new library: exactly 2806 bytes)
//   0       12    file header "KV": version 0x0752, kind 6, sub byte, library version 0x0201
//   12      36    library header, type 100: update counter, AU-map offset, map entry
//                 size (4), file-info size (82), flags (bit 0: entries carry a serial)
//   48      2480  directory, type 2: used-slot count, 30 empty slots of 82 bytes
//   2528    272   AU map, type 1: trailer 2800, entries 48|2 and 2528|1, 62 empty
//   2800    6     end record
//
// Unit kinds: 1 AU map (trailer offset, then one 4-byte entry per slot: start |
// kind, 0 unused), 2 directory, 3 configuration-management string, 4 member data
// (name length 2 bytes, slack 1 byte, the full name, the data, slack zero bytes),
// 5 free space.
//
// File-info record (82 bytes, all zero for an empty slot):
//   0 name length (2), 2 first 32 bytes of the name, 34 object type, 35 flags,
//   36 AU index (2), 38 size (4), 42 created stamp, 54 modified stamp,
//   66 reservation stamp (each: user 8 bytes, time 4), 78 commit serial (4).
//
// Commit rule (copy-on-write): a change is written into fresh units, never over
// data that the last commit still uses; the AU map is rewritten into a new unit;
// then the 8 bytes of update counter and map offset in the library header are
// rewritten. That rewrite is the commit: a process that dies before it leaves the
// previous state readable. Units freed in a transaction are not reused before
// its commit. Other processes reload their cached tables when they see a new
// update counter. Directory entries are rewritten in place: before the commit
// that gives a member new data its entry keeps what it said, marked size
// pending; after the commit it gets the new size and type. A refresh takes a
// pending entry's size and type from the data record its unit holds, and
// removes an entry still of unknown type (a member whose first content was
// never committed).
#include "foundation/lib8.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/rtvector.h"
#include "foundation/textutil.h"

namespace {

// Layout constants of the format.
constexpr unsigned LIB8_VERSION_WORD = 0x0752;
// The high byte is the part kv_lib8_open insists on when it opens an existing file; the low byte,
// when not zero, is one of the conditions for private copies.
constexpr unsigned LIB8_LIBRARY_VERSION = 0x0201;
constexpr int LIB8_FILE_KIND = 6;
// Sub byte of a library that is opened without locks and without write access, whatever mode the
// caller asked for.
constexpr int LIB8_SUB_MARKED_RO = 3;
// Sub byte that adds KV_MODE_LOCK_FILES to the mode when the file is opened with locking. A new
// library gets it when its creator already uses that mode.
constexpr int LIB8_SUB_EXT_LOCKS = 4;
constexpr int LIB8_HEADER_TYPE = 100;
constexpr int32_t LIB8_HEADER_RECORD = 12;     // offset of the library header record
constexpr int32_t LIB8_HEADER_LENGTH = 36;
constexpr int LIB8_HEADER_DATA_SIZE = 16;
constexpr int LIB8_LONG_HEADER = 12;
constexpr int LIB8_MAP_ENTRY = 4;
constexpr int LIB8_INFO = 82;
constexpr int LIB8_DIR_PREFIX = 14;            // record header + used-slot count
constexpr int LIB8_MAP_PREFIX = 16;            // record header + trailer offset
constexpr int LIB8_DATA_PREFIX = 15;           // record header + name length + slack
constexpr int LIB8_INITIAL_SLOTS = 30;
constexpr int LIB8_INITIAL_MAP_SLOTS = 64;
constexpr int LIB8_NAME_PREFIX = 32;
constexpr int LIB8_END_TYPE = 255;
constexpr int LIB8_END_LENGTH = 6;
// From this value on, the update counter goes back to 1 and not to 0, because a cached counter of
// 0 stands for tables that must be loaded again.
constexpr int32_t LIB8_COUNTER_WRAP = 0x7FFFFF00;
constexpr int LIB8_MAX_INDEX = 0xFFFE;         // 0xFFFF means "no unit"
constexpr uint32_t LIB8_FLAG_SERIAL = 1;
// The highest multiple of 16 that fits a signed 32-bit offset. Starts and trailers are kept as
// int32_t, so sums are formed in 64 bits and compared with this limit before they are narrowed.
constexpr int64_t LIB8_MAX_OFFSET = 0x7FFFFFF0;

// File-info record fields.
constexpr int INFO_NAME_LENGTH = 0;
constexpr int INFO_NAME = 2;
constexpr int INFO_TYPE = 34;
constexpr int INFO_FLAGS = 35;
constexpr int INFO_AU = 36;
constexpr int INFO_SIZE = 38;
constexpr int INFO_CREATED = 42;
constexpr int INFO_MODIFIED = 54;
constexpr int INFO_RESERVED = 66;
// The last field: 78 + 4 gives the 82 bytes of LIB8_INFO.
constexpr int INFO_SERIAL = 78;
constexpr int LIB8_STAMP_USER = 8;

// One hook for the whole process, not one per library. Null means the points pass without effect.
Lib8PointHook g_point_hook = nullptr;

// Reports that a stage of a change has been reached. write_at reports before it touches the file;
// commit and lib8_write_end report between their steps, so a hook sees the file exactly as it
// stands at that stage.
void at_point(Lib8Point point) {
    if (g_point_hook != nullptr) g_point_hook(point);
}

Lib8Library* lib8_of(KvLibrary* lib) { return static_cast<Lib8Library*>(lib); }

// Rounds up to a multiple of 16 and leaves multiples as they are: 2474 (14 + 30 * 82) becomes
// 2480, while 272 stays 272.
int64_t round16(int64_t n) { return (n + 15) & ~static_cast<int64_t>(15); }

// A long record header: type, subtype 0, 0, count 0, length, 0.
void put_long_header(uint8_t* b, int type, int64_t length) {
    // The length stored at offset 6 counts the header itself, so for a unit it equals the unit's
    // full length. lib8_reload compares the two for the map, the directory and pending member
    // data.
    std::memset(b, 0, LIB8_LONG_HEADER);
    b[0] = static_cast<uint8_t>(type);
    be_put_u32(b, 6, static_cast<uint32_t>(length));
}

// The vectors hold untyped pointers; T must be the type that was stored. There is no range check,
// so i has to be below the vector's size, and the result is null for an unused slot.
template <class T>
T* lib8_slot_of(RtVector* v, unsigned i) {
    return static_cast<T*>(vec_ptr_slots(v)[i]);
}

// ---- File access, with the library's error recorded on failure --------------

// Reads n bytes at pos. A short read is FILE when the file reports an error or
// its end, else FORMAT.
bool read_at(Lib8Library* l, int64_t pos, void* buffer, long n) {
    // The position often comes from the file itself, so it is checked before it is narrowed to
    // long. A position out of range counts as damage to the format, not as a file error.
    if (pos < 0 || pos > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    if (kv_file_seek(l->file, static_cast<long>(pos), 0) != static_cast<long>(pos)) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    long done = 0;
    // A read may deliver fewer bytes than asked for; the loop goes on until the request is filled
    // or nothing more arrives.
    while (done < n) {
        long got = kv_file_read(l->file, out + done, n - done);
        if (got <= 0) break;
        done += got;
    }
    if (done == n) return true;
    if (kv_file_error(l->file) != 0 || kv_file_eof(l->file)) lib_error(l, LIB_ERR_FILE);
    else lib_error(l, LIB_ERR_FORMAT);
    return false;
}

// The single route for changes to an open library, apart from the appended bytes of lib8_copy_to.
// The file position is moved, so callers must not rely on it afterwards. A partial write counts as
// a failure.
bool write_at(Lib8Library* l, int64_t pos, const void* buffer, long n) {
    at_point(Lib8Point::Write);
    if (pos < 0 || pos > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    if (kv_file_seek(l->file, static_cast<long>(pos), 0) != static_cast<long>(pos) ||
        kv_file_write(l->file, buffer, n) != n) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    return true;
}

// Writes in pieces of at most 512 bytes; 1000 bytes go out as 512 and 488. A count of zero writes
// nothing and succeeds, which callers use when a unit has no padding.
bool write_zeros(Lib8Library* l, int64_t pos, int64_t n) {
    static const uint8_t zeros[512] = {};
    while (n > 0) {
        long part = static_cast<long>(std::min<int64_t>(n, sizeof zeros));
        if (!write_at(l, pos, zeros, part)) return false;
        pos += part;
        n -= part;
    }
    return true;
}

// Besides recording the error, this marks the places where order matters: commit flushes before
// and after it rewrites the library header.
bool flush(Lib8Library* l) {
    if (kv_file_flush(l->file) != 0) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    return true;
}

// Reads the record header at pos: its type and length and the header's size.
bool read_record_header(Lib8Library* l, int64_t pos, int* type, int64_t* length) {
    // Leaves the file position behind the record header. The caller must compare type and length
    // with what it expects, since nothing is judged here beyond the read itself.
    if (kv_file_seek(l->file, static_cast<long>(pos), 0) != static_cast<long>(pos)) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    KvRecordHeader header{};
    if (kv_rec_header_read(l->file, &header) != 0 || kv_file_error(l->file) != 0) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    *type = header.type;
    *length = header.length;
    return true;
}

// ---- Stamps and file-info records -----------------------------------------------

void put_stamp(uint8_t* b, size_t at, const KvStamp& stamp) {
    // A user name of eight characters fills the field and has no terminator in the file; a longer
    // one is cut. The cleared bytes keep remains of a previous user out of the record.
    std::memset(b + at, 0, LIB8_STAMP_USER);
    std::memcpy(b + at, stamp.user, strnlen(stamp.user, LIB8_STAMP_USER));
    be_put_u32(b, at + LIB8_STAMP_USER, static_cast<uint32_t>(stamp.time));
}

void get_stamp(const uint8_t* b, size_t at, KvStamp* stamp) {
    std::memcpy(stamp->user, b + at, LIB8_STAMP_USER);
    // The stored field may be full, so the terminator is added here. An empty first character
    // later means that the stamp is not set, which is how reservations are tested.
    stamp->user[LIB8_STAMP_USER] = '\0';
    stamp->time = be_get_s32(b, at + LIB8_STAMP_USER);
}

// Builds the complete 82-byte entry from the member in memory. The full name length is stored even
// though at most 32 bytes of the name follow: a 40-byte name gives length 40 and its first 32
// bytes, and a reader fetches the whole name from the data record.
void encode_info(const KvLibMember* m, uint8_t* b) {
    std::memset(b, 0, LIB8_INFO);
    be_put_u16(b, INFO_NAME_LENGTH, static_cast<unsigned>(m->name_length));
    size_t prefix = std::min<size_t>(strnlen(m->name, LIB8_NAME_PREFIX), LIB8_NAME_PREFIX);
    std::memcpy(b + INFO_NAME, m->name, prefix);
    b[INFO_TYPE] = static_cast<uint8_t>(m->type);
    // Flags outside the mask, which describe the state in memory, do not reach the file.
    b[INFO_FLAGS] = static_cast<uint8_t>(m->flags & MEMBER_STORED_MASK);
    be_put_u16(b, INFO_AU, static_cast<unsigned>(m->au_index));
    be_put_u32(b, INFO_SIZE, static_cast<uint32_t>(m->size));
    put_stamp(b, INFO_CREATED, m->created);
    put_stamp(b, INFO_MODIFIED, m->modified);
    put_stamp(b, INFO_RESERVED, m->reserved);
    be_put_u32(b, INFO_SERIAL, static_cast<uint32_t>(m->serial));
}

// Returns null for an index outside the table as well as for an unused slot. Table sizes stop at
// 0xFFFF entries, so the index 0xFFFF finds no unit and callers can pass an unset index without
// testing it first.
KvAllocUnit* unit_at(Lib8Library* l, int index) {
    if (index < 0 || static_cast<unsigned>(index) >= l->au_table->size) return nullptr;
    return lib8_slot_of<KvAllocUnit>(l->au_table, static_cast<unsigned>(index));
}

// Rewrites one entry where it stands in the current directory unit. With the directory at 48, slot
// 3 lies at 48 + 14 + 3 * 82 = 308. Other processes notice the change through the update counter,
// so callers pair this with a commit.
bool write_info(Lib8Library* l, KvLibMember* m) {
    KvAllocUnit* dir = unit_at(l, l->dir_index);
    if (dir == nullptr) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    uint8_t b[LIB8_INFO];
    encode_info(m, b);
    return write_at(l, int64_t{dir->start} + LIB8_DIR_PREFIX + int64_t{m->slot} * LIB8_INFO, b, LIB8_INFO);
}

// An entry of zeros has name length 0, which lib8_reload takes as an empty slot.
bool write_empty_info(Lib8Library* l, int slot) {
    KvAllocUnit* dir = unit_at(l, l->dir_index);
    if (dir == nullptr) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    return write_zeros(l, int64_t{dir->start} + LIB8_DIR_PREFIX + int64_t{slot} * LIB8_INFO, LIB8_INFO);
}

// Counts up to the last slot in use, holes included: with slots 0 and 2 taken the result is 3. A
// reload looks at just that many entries, so a smaller number would hide members.
unsigned used_slots(Lib8Library* l) {
    for (unsigned i = l->slots->size; i > 0; --i) {
        if (vec_ptr_slots(l->slots)[i - 1] != nullptr) return i;
    }
    return 0;
}

// Reads the slot table in memory, so a member must have been entered there, or taken out, before
// this call.
bool write_used_count(Lib8Library* l) {
    KvAllocUnit* dir = unit_at(l, l->dir_index);
    if (dir == nullptr) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    uint8_t b[2];
    be_put_u16(b, 0, used_slots(l));
    return write_at(l, int64_t{dir->start} + LIB8_LONG_HEADER, b, 2);
}

// Changes need the entry sizes this driver writes.
bool can_write(Lib8Library* l) {
    // lib8_reload steps through map and directory by the sizes given in the library header and so
    // can read wider entries. The writing code uses the constants, and wider entries would be
    // overwritten at wrong offsets; such a library is therefore treated as read-only.
    if (l->map_entry_size == LIB8_MAP_ENTRY && l->info_size == LIB8_INFO) return true;
    lib_error(l, LIB_ERR_READONLY);
    return false;
}

// ---- Tables ----------------------------------------------------------------------

KvAllocUnit* unit_new(int kind, int index, int64_t start, int64_t length) {
    // The unit starts with both marks off, no slack and no member. It comes from sm_fmalloc and is
    // released with sm_ffree; the caller still has to put it into the unit list and the table.
    void* block = sm_fmalloc(sizeof(KvAllocUnit));
    if (block == nullptr) return nullptr;
    return new (block) KvAllocUnit{kind, index, false, false, 0, nullptr, static_cast<int32_t>(start),
                                   static_cast<int32_t>(length)};
}

// The list is kept in order of start offset, so the positions before and after the result are the
// unit's neighbours in the file. A negative result means that the unit is not in the list.
int list_position(Lib8Library* l, const KvAllocUnit* u) { return vec_find_ptr(l->au_list, u); }

// An emptied slot can be handed out again by unused_table_slot and is written as 0 in the next
// map.
void table_clear_slot(Lib8Library* l, int index) {
    if (index >= 0 && static_cast<unsigned>(index) < l->au_table->size) vec_ptr_slots(l->au_table)[index] = nullptr;
}

// Removes a member from the member vector and the slot table and frees it.
void member_forget(Lib8Library* l, KvLibMember* m) {
    // Does not touch the member's unit, so a caller must first free that unit or cut its link to
    // the member. The slot is compared before it is cleared because a deletion has already emptied
    // it.
    vec_remove_ptr(l->members, m);
    if (m->slot >= 0 && static_cast<unsigned>(m->slot) < l->slots->size &&
        vec_ptr_slots(l->slots)[m->slot] == m) {
        vec_ptr_slots(l->slots)[m->slot] = nullptr;
    }
    lib_member_free(m);
}

// Empties the cache but keeps the vectors' storage for the next load. Units appear in both the
// list and the table, so they are freed through the list alone; members are likewise freed through
// the member vector and not through the slots. The update counter stays, and a caller that wants a
// reload must reset it itself.
void drop_tables(Lib8Library* l) {
    if (l->au_list != nullptr) {
        for (unsigned i = 0; i < l->au_list->size; ++i) sm_ffree(vec_ptr_slots(l->au_list)[i]);
        l->au_list->size = 0;
    }
    if (l->au_table != nullptr) l->au_table->size = 0;
    if (l->members != nullptr) {
        for (unsigned i = 0; i < l->members->size; ++i) lib_member_free(lib8_slot_of<KvLibMember>(l->members, i));
        l->members->size = 0;
    }
    if (l->slots != nullptr) l->slots->size = 0;
    l->dirty = 0;
    l->map_index = l->dir_index = l->cm_index = LIB_NO_UNIT;
    l->reserved_count = 0;
}

bool table_resize(Lib8Library* l, RtVector* v, unsigned n) {
    unsigned old = v->size;
    if (vec_resize(v, n) != 0) {
        lib_error(l, LIB_ERR_MALLOC);
        return false;
    }
    // Null means an unused index or an empty slot, so added places must be set before anything
    // searches the table.
    for (unsigned i = old; i < n; ++i) vec_ptr_slots(v)[i] = nullptr;
    return true;
}

// Gives the lowest unused index, or -1 when the table is full. The limit keeps the index 0xFFFF
// from being handed out.
int unused_table_slot(Lib8Library* l) {
    unsigned limit = std::min<unsigned>(l->au_table->size, LIB8_MAX_INDEX + 1);
    for (unsigned i = 0; i < limit; ++i) {
        if (vec_ptr_slots(l->au_table)[i] == nullptr) return static_cast<int>(i);
    }
    return -1;
}

// Orders units by their place in the file, which lib8_reload needs to work out their lengths.
int compare_units(const void* a, const void* b) {
    auto* x = static_cast<const KvAllocUnit*>(a);
    auto* y = static_cast<const KvAllocUnit*>(b);
    return x->start < y->start ? -1 : x->start > y->start ? 1 : 0;
}

int lib8_compare_members(const void* a, const void* b) {
    return lib_member_compare(static_cast<const KvLibMember*>(a), static_cast<const KvLibMember*>(b));
}

// Declared early because the two depend on each other: alloc_unit commits to make the map grow,
// and a commit allocates the new map.
int commit(Lib8Library* l);

// ---- Allocation --------------------------------------------------------------------

// Frees a unit: it becomes free space, joined with free neighbours. keep marks
// content the last commit still uses, which stays in place until the next
// commit even at the end of the file.
void free_unit(Lib8Library* l, KvAllocUnit* u, bool keep) {
    // The unit passed in may be merged into a neighbour or dropped, and its record freed, so
    // callers must not use the pointer after this call. The dirty mark keeps the space away from
    // alloc_unit until the commit has gone through.
    u->kind = AU_FREE;
    u->dirty = true;
    u->keep = u->keep || keep;
    u->member = nullptr;
    l->dirty |= LIB8_MAP_CHANGED;
    int pos = list_position(l, u);
    if (pos < 0) return;
    if (pos > 0) {
        auto* before = lib8_slot_of<KvAllocUnit>(l->au_list, static_cast<unsigned>(pos - 1));
        // Joins with the free unit before it: one at 2800 of 32 bytes and one at 2832 of 48 bytes
        // become a single unit at 2800 of 80 bytes. The absorbed unit gives up its index.
        if (before->kind == AU_FREE) {
            // Both marks spread to the joined unit. Otherwise space freed in this transaction
            // could be handed out as part of an older free unit, or cut off the file while the
            // last commit still needs it.
            before->dirty = before->dirty || u->dirty;
            before->keep = before->keep || u->keep;
            before->length += u->length;
            vec_remove(l->au_list, static_cast<unsigned>(pos));
            table_clear_slot(l, u->index);
            sm_ffree(u);
            u = before;
            --pos;
        }
    }
    if (static_cast<unsigned>(pos + 1) < l->au_list->size) {
        auto* after = lib8_slot_of<KvAllocUnit>(l->au_list, static_cast<unsigned>(pos + 1));
        // The same join on the other side. At most one neighbour on either side can be free, since
        // free units are joined as soon as they arise.
        if (after->kind == AU_FREE) {
            u->dirty = u->dirty || after->dirty;
            u->keep = u->keep || after->keep;
            u->length += after->length;
            vec_remove(l->au_list, static_cast<unsigned>(pos + 1));
            table_clear_slot(l, after->index);
            sm_ffree(after);
        }
    }
    // A free unit at the very end is not kept as a unit: the trailer moves back to its start and
    // the next commit shortens the file. Content marked keep blocks this, because cutting it off
    // would destroy the state that the last commit describes.
    if (static_cast<unsigned>(pos + 1) == l->au_list->size && !u->keep &&
        int64_t{u->start} + u->length == l->trailer) {
        vec_remove(l->au_list, static_cast<unsigned>(pos));
        table_clear_slot(l, u->index);
        l->trailer = u->start;
        l->dirty |= LIB8_END_MOVED | LIB8_TRUNCATE;
        sm_ffree(u);
    }
}

// Allocates a unit of round16(n) bytes of the given kind (dirty); null with the
// error recorded.
KvAllocUnit* alloc_unit(Lib8Library* l, int64_t n, int kind) {
    // The caller must count the record header and prefix in n. A member with a 5-byte name and 100
    // bytes of data asks for 120 and receives 128; the caller works out the slack from the
    // difference.
    const int64_t size = round16(n);
    if (size <= 0 || size > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return nullptr;
    }
    // First fit among free units not freed in this transaction.
    auto first_fit = [&]() -> KvAllocUnit* {
        for (unsigned i = 0; i < l->au_list->size; ++i) {
            auto* u = lib8_slot_of<KvAllocUnit>(l->au_list, i);
            // The first unit that is large enough wins, even if a later one would fit exactly.
            // Dirty free units are passed over because their bytes may still belong to the last
            // commit.
            if (u->kind == AU_FREE && !u->dirty && u->length >= size) return u;
        }
        return nullptr;
    };
    KvAllocUnit* found = first_fit();
    // An exact fit changes its kind and keeps its index, so it needs no free place in the table.
    // Splitting a unit or adding one at the end does.
    if (found != nullptr && found->length == size) {
        // The map holds each unit's kind: it changes with it.
        l->dirty |= LIB8_MAP_CHANGED;
        found->dirty = true;
        found->kind = kind;
        found->keep = false;
        return found;
    }
    int index = unused_table_slot(l);
    if (index < 0) {
        // The map grows at a commit; the free units may have changed with it.
        l->dirty |= LIB8_MAP_CHANGED;
        // write_map enlarges the table when it is nearly full. This commit also publishes whatever
        // the caller has changed so far, so callers for whom that would be too early make room
        // beforehand.
        if (commit(l) != 0) return nullptr;
        index = unused_table_slot(l);
        if (index < 0) {
            lib_error(l, LIB_ERR_FORMAT);
            return nullptr;
        }
        // The commit may have used, joined or released the unit found before, and has made space
        // freed earlier available, so the search starts over.
        found = first_fit();
        if (found != nullptr && found->length == size) {
            l->dirty |= LIB8_MAP_CHANGED;
            found->dirty = true;
            found->kind = kind;
            found->keep = false;
            return found;
        }
    }
    // Splits the unit: the front part keeps start and index, the rest becomes a new free unit. A
    // request of 100 bytes met by a free unit at 2528 of 272 bytes takes 112 there and leaves 160
    // at 2640.
    if (found != nullptr) {
        KvAllocUnit* tail = unit_new(AU_FREE, index, int64_t{found->start} + size, found->length - size);
        if (tail == nullptr) {
            lib_error(l, LIB_ERR_MALLOC);
            return nullptr;
        }
        int pos = list_position(l, found);
        // The rest goes directly behind its front part, which keeps the list in start order.
        if (vec_insert_ptr(l->au_list, tail, static_cast<unsigned>(pos + 1)) != 0) {
            sm_ffree(tail);
            lib_error(l, LIB_ERR_MALLOC);
            return nullptr;
        }
        vec_ptr_slots(l->au_table)[index] = tail;
        l->dirty |= LIB8_MAP_CHANGED;
        uint8_t header[LIB8_LONG_HEADER];
        put_long_header(header, AU_FREE, tail->length);
        // The rest is not dirty, so commit would not write its header; it is written here. The
        // bytes were free in the last commit as well, and the rest can be used again within the
        // same transaction.
        if (!write_at(l, tail->start, header, LIB8_LONG_HEADER)) return nullptr;
        found->length = static_cast<int32_t>(size);
        found->dirty = true;
        found->keep = false;
        found->kind = kind;
        return found;
    }
    if (int64_t{l->trailer} + size > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return nullptr;
    }
    // Nothing suitable is free, so the unit goes at the end of the file, starting where the
    // trailer was.
    KvAllocUnit* u = unit_new(kind, index, l->trailer, size);
    if (u == nullptr || vec_insert_ptr(l->au_list, u, l->au_list->size) != 0) {
        sm_ffree(u);
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    u->dirty = true;
    vec_ptr_slots(l->au_table)[index] = u;
    l->trailer = static_cast<int32_t>(l->trailer + size);
    l->dirty |= LIB8_MAP_CHANGED;
    // If the end has not moved in this transaction, the unit starts right at the committed end
    // record. Those 6 bytes stay readable, the other 6 bytes of the future header are set to zero,
    // and write_unit_headers fills in the real header during the commit.
    if (l->dirty & LIB8_END_MOVED) {
        uint8_t header[LIB8_LONG_HEADER];
        put_long_header(header, kind, size);
        if (!write_at(l, u->start, header, LIB8_LONG_HEADER)) return nullptr;
    } else {
        // The old end record at the unit's start stays until the commit.
        if (!write_zeros(l, int64_t{u->start} + LIB8_END_LENGTH, LIB8_END_LENGTH)) return nullptr;
        l->dirty |= LIB8_END_MOVED;
    }
    return u;
}

// ---- Commit ------------------------------------------------------------------------

bool write_map(Lib8Library* l) {
    unsigned t = l->au_table->size;
    unsigned used = 0;
    for (unsigned i = 0; i < t; ++i) used += vec_ptr_slots(l->au_table)[i] != nullptr ? 1 : 0;
    // Keeps more than ten indexes in reserve, since this rewrite and the next changes need some.
    // With 54 of 64 used: 54 * 4 / 3 + 10 = 82 entries, 344 bytes with the prefix, rounded to 352,
    // which gives 84 entries. Working back from the rounded size lets the entries fill the unit.
    if (used + 10 >= t) {
        int64_t grown = (round16((int64_t{used} * 4 / 3 + 10) * 4 + 16) - 16) / 4;
        t = static_cast<unsigned>(std::min<int64_t>(grown, LIB8_MAX_INDEX + 1));
        // The table grows but is not made smaller here, because indexes stored in directory
        // entries must keep their meaning.
        if (t > l->au_table->size && !table_resize(l, l->au_table, t)) return false;
        t = l->au_table->size;
    }
    // The library header still points at the old map until the commit, so its bytes are marked
    // keep. The new map has to go elsewhere, which the dirty mark on the freed unit ensures.
    if (KvAllocUnit* old = unit_at(l, l->map_index)) free_unit(l, old, true);
    KvAllocUnit* map = alloc_unit(l, int64_t{t} * LIB8_MAP_ENTRY + LIB8_MAP_PREFIX, AU_MAP);
    if (map == nullptr) return false;
    l->map_index = map->index;
    l->map_offset = map->start;
    // Rounding can make the unit hold more entries than were asked for: 65 entries need 276 bytes,
    // get 288 and so have room for 68. A reader derives the count from the length, so the table is
    // enlarged to match.
    const unsigned slots = static_cast<unsigned>((map->length - LIB8_MAP_PREFIX) / LIB8_MAP_ENTRY);
    if (slots > l->au_table->size && !table_resize(l, l->au_table, std::min<unsigned>(slots, LIB8_MAX_INDEX + 1))) {
        return false;
    }
    const size_t bytes = size_t{4} + size_t{slots} * LIB8_MAP_ENTRY;
    auto* b = static_cast<uint8_t*>(mem_zalloc(bytes));
    if (b == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return false;
    }
    // Trailer and entries are collected after the allocation, because placing the map may itself
    // move the trailer, split a unit or take an index. An image built earlier would not describe
    // the map's own unit.
    be_put_u32(b, 0, static_cast<uint32_t>(l->trailer));
    for (unsigned i = 0; i < slots && i < l->au_table->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(l->au_table, i);
        // Starts are multiples of 16, which leaves the low four bits for the kind. Unused indexes
        // keep the zero from mem_zalloc.
        if (u != nullptr) be_put_u32(b, 4 + size_t{i} * LIB8_MAP_ENTRY, static_cast<uint32_t>(u->start) | static_cast<uint32_t>(u->kind));
    }
    bool ok = write_at(l, int64_t{map->start} + LIB8_LONG_HEADER, b, static_cast<long>(bytes));
    sm_ffree(b);
    // Freeing the old map and allocating the new one set this flag again. Both changes are
    // contained in the bytes just written, so it can be cleared at this point, and after a failed
    // write it stays set for the next commit.
    if (ok) l->dirty &= ~LIB8_MAP_CHANGED;
    return ok;
}

// Writes the headers of dirty units in two groups, chosen by free_units: units in use before the
// library header is rewritten, free units after it. Clearing the dirty mark of a free unit is what
// makes its space available to alloc_unit again.
bool write_unit_headers(Lib8Library* l, bool free_units) {
    for (unsigned i = 0; i < l->au_list->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(l->au_list, i);
        if (!u->dirty || (u->kind == AU_FREE) != free_units) continue;
        uint8_t header[LIB8_LONG_HEADER];
        put_long_header(header, u->kind, u->length);
        if (!write_at(l, u->start, header, LIB8_LONG_HEADER)) return false;
        u->dirty = false;
        u->keep = false;
    }
    return true;
}

int commit(Lib8Library* l) {
    // write_map calls alloc_unit, which calls commit when no index is left. The counter turns that
    // circle into an error instead of endless recursion.
    static int depth = 0;
    if (depth > 0) {
        // Growing the map inside the map's own rewrite: the table is full.
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    ++depth;
    bool ok = true;
    // Without a change to the map, as after a new reservation, the old map stays in force. The
    // update counter still moves on below, so other processes learn of the rewritten directory
    // entry.
    if (l->dirty & LIB8_MAP_CHANGED) ok = write_map(l);
    --depth;
    if (!ok) return -1;
    at_point(Lib8Point::MapWritten);
    // Written just when the trailer moved. The flags are cleared after both steps have succeeded,
    // so a commit that failed here repeats them next time.
    if (l->dirty & LIB8_END_MOVED) {
        uint8_t end[LIB8_END_LENGTH] = {LIB8_END_TYPE, 0, 0, LIB8_END_LENGTH, 0, 0};
        if (!write_at(l, l->trailer, end, LIB8_END_LENGTH)) return -1;
        if ((l->dirty & LIB8_TRUNCATE) && kv_file_truncate(l->file, long{l->trailer} + LIB8_END_LENGTH) != 0) {
            lib_error(l, LIB_ERR_FILE);
            return -1;
        }
        l->dirty &= ~(LIB8_END_MOVED | LIB8_TRUNCATE);
    }
    // New content must be complete and flushed before the header points to it. After this flush
    // the file holds the old state, still in force, and the new one beside it.
    if (!write_unit_headers(l, false)) return -1;
    if (!flush(l)) return -1;
    at_point(Lib8Point::HeadersWritten);
    l->counter = l->counter >= LIB8_COUNTER_WRAP ? 1 : l->counter + 1;
    uint8_t header[8];
    be_put_u32(header, 0, static_cast<uint32_t>(l->counter));
    be_put_u32(header, 4, static_cast<uint32_t>(l->map_offset));
    // Counter and map offset are adjacent and go out in a single write, so a reader that finds the
    // new counter finds the matching map offset with it.
    if (!write_at(l, l->header_data, header, sizeof header) || !flush(l)) return -1;
    at_point(Lib8Point::HeaderUpdated);
    // Up to this point the freed units may hold content of the previous state, which a process
    // that stopped earlier would still have needed. Now nothing refers to it, and free-space
    // headers may overwrite it.
    if (!write_unit_headers(l, true) || !flush(l)) return -1;
    // Nothing is left that belongs to an older commit, so free space at the end may be cut off
    // when a neighbour is freed in a later transaction.
    for (unsigned i = 0; i < l->au_list->size; ++i) lib8_slot_of<KvAllocUnit>(l->au_list, i)->keep = false;
    at_point(Lib8Point::Committed);
    return 0;
}

// ---- Members -----------------------------------------------------------------------

// Reads the full name of a long-named member from its data record.
int lib8_member_complete(KvLibrary* lib, KvLibMember* m) {
    auto* l = lib8_of(lib);
    // Names of up to 32 bytes are complete as read from the directory. For a longer one the entry
    // holds the first 32 bytes and the rest is fetched here on demand; on failure the member keeps
    // its short name and can be tried again.
    if (m->flags & MEMBER_FULL_NAME) return 0;
    KvAllocUnit* u = unit_at(l, m->au_index);
    // Checks that the name fits into the unit before reading, as the length comes from the
    // directory entry. A 40-byte name needs a unit of at least 55 bytes.
    if (u == nullptr || u->kind != AU_MEMBER || m->name_length + LIB8_DATA_PREFIX > u->length) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    auto* name = static_cast<char*>(sm_fmalloc(static_cast<size_t>(m->name_length) + 1));
    if (name == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return -1;
    }
    long done = 0;
    if (kv_file_seek(l->file, u->start + LIB8_DATA_PREFIX, 0) == u->start + LIB8_DATA_PREFIX) {
        while (done < m->name_length) {
            long got = kv_file_read(l->file, name + done, m->name_length - done);
            if (got <= 0) break;
            done += got;
        }
    }
    if (done < m->name_length) {
        sm_ffree(name);
        lib_error(l, kv_file_error(l->file) != 0 ? LIB_ERR_FILE : LIB_ERR_FORMAT);
        return -1;
    }
    name[m->name_length] = '\0';
    // The entry holds the name's first bytes: a data record that names another
    // member would move this one out of its place in the sorted vector.
    if (std::strncmp(name, m->name, LIB8_NAME_PREFIX) != 0) {
        sm_ffree(name);
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    // The short name is released after the full one has passed the checks, and the flag makes
    // later calls return at once.
    sm_ffree(m->name);
    m->name = name;
    m->flags |= MEMBER_FULL_NAME;
    return 0;
}

// The object kind recorded in the header of data that begin with an object
// file header, or binary data.
int data_type(Lib8Library* l, const KvAllocUnit* u, int32_t size) {
    // Data too small for a short record header and the smallest file header body cannot be an
    // object file and count as binary without a read.
    if (size < KV_REC_SHORT_SIZE + KV_FILE_HEADER_MIN_BODY) return OBJ_BINARY;
    // The data begin behind the stored name, so the unit must already be linked to its member;
    // without a link the name length counts as 0.
    const int name_length = u->member != nullptr ? u->member->name_length : 0;
    uint8_t b[KV_KIND_PROBE_SIZE] = {};
    // Reads no more than the probe size, however large the data are. The result -1 is a read
    // error, which callers tell from a type by its sign.
    const long n = std::min<long>(size, sizeof b);
    if (!read_at(l, int64_t{u->start} + LIB8_DATA_PREFIX + name_length, b, n)) return -1;
    return kv_data_object_kind(b, n, size);
}

// ---- Refresh -------------------------------------------------------------------------

bool same_full_name(const KvLibMember* a, const KvLibMember* b) {
    // Gives a true answer only for names that lib8_member_complete has filled in: two long names
    // may agree in their first 32 bytes and differ after them.
    return a->name_length == b->name_length && std::strcmp(a->name, b->name) == 0;
}

// Whether two members' names agree in the bytes a file-info record holds.
bool same_name_prefix(const KvLibMember* a, const KvLibMember* b) {
    // The buffers have one byte more than the prefix and start as zeros, so the copies are
    // terminated even when all 32 bytes are used.
    char x[LIB8_NAME_PREFIX + 1] = {};
    char y[LIB8_NAME_PREFIX + 1] = {};
    std::memcpy(x, a->name, strnlen(a->name, LIB8_NAME_PREFIX));
    std::memcpy(y, b->name, strnlen(b->name, LIB8_NAME_PREFIX));
    return txt_name_cmp(x, y) == 0;
}

// Removes a member found damaged or superseded during a refresh.
void refresh_remove(Lib8Library* l, KvLibMember* m, bool write_locked) {
    if (m->reserved.user[0] != '\0' && l->reserved_count > 0) --l->reserved_count;
    // The unit is freed just if it refers back to this member, so a unit that belongs to somebody
    // else stays untouched.
    if (KvAllocUnit* u = unit_at(l, m->au_index); u != nullptr && u->member == m) free_unit(l, u, false);
    // With a write lock the repair goes to the file. Without one it exists in memory alone, and
    // the cache is marked so that lib8_refresh loads the tables again once writing is possible.
    if (write_locked) {
        write_empty_info(l, m->slot);
    } else {
        l->untrusted = true;
    }
    // Frees the member; the caller must not use it again and must expect the member vector to be
    // one shorter.
    member_forget(l, m);
}

// A repaired entry: written when the library is write-locked, else the cache
// is only good for this lock period.
bool refresh_rewrite(Lib8Library* l, KvLibMember* m, bool write_locked) {
    if (!write_locked) {
        l->untrusted = true;
        return true;
    }
    return write_info(l, m);
}

// Checks the pairs of originals and private copies.
bool check_private_copies(Lib8Library* l, bool write_locked) {
    // Works on the sorted member vector, where an original is expected directly before the private
    // copy of the same name. The index moves on just for members that stay; after a removal the
    // next member has slid into the same place.
    unsigned i = 0;
    while (i < l->members->size) {
        auto* m = lib8_slot_of<KvLibMember>(l->members, i);
        if (!(m->flags & (MEMBER_ORIGINAL | MEMBER_PRIVATE))) {
            ++i;
            continue;
        }
        if (lib8_member_complete(l, m) != 0) {
            // An error in the format means that this member is damaged: the error is cleared and
            // the member removed. Other errors, such as a failed read or lack of memory, say
            // nothing about the member and end the check.
            if (lib_error_blocked(l) && l->error.code != LIB_ERR_FORMAT) return false;
            l->error = KvLibError{};
            refresh_remove(l, m, write_locked);
            continue;
        }
        KvLibMember* next = i + 1 < l->members->size ? lib8_slot_of<KvLibMember>(l->members, i + 1) : nullptr;
        bool next_removed = false;
        if (next != nullptr && lib8_member_complete(l, next) != 0) {
            if (lib_error_blocked(l) && l->error.code != LIB_ERR_FORMAT) return false;
            l->error = KvLibError{};
            refresh_remove(l, next, write_locked);
            next = nullptr;
            next_removed = true;
        }
        const bool next_same = next != nullptr && same_full_name(m, next);
        if (m->flags & MEMBER_ORIGINAL) {
            // A proper pair: both members stay and are stepped over together.
            if (next_same && (next->flags & MEMBER_PRIVATE)) {
                i += 2;
                continue;
            }
            // The next member has the same name but is no private copy. It replaces the original,
            // since a name may appear twice only as a pair.
            if (next_same) {
                refresh_remove(l, m, write_locked);
                continue;
            }
            // An original whose private copy is gone becomes an ordinary member again, and the
            // reservation that went with the copy is dropped.
            m->flags &= ~MEMBER_ORIGINAL;
            if (m->reserved.user[0] != '\0' && l->reserved_count > 0) --l->reserved_count;
            m->reserved = KvStamp{};
            if (!next_removed && write_locked) l->dirty |= LIB8_MAP_CHANGED;
            if (!refresh_rewrite(l, m, write_locked)) return false;
            ++i;
            continue;
        }
        // A private copy that does not follow its original.
        if (m->reserved.user[0] == '\0') {
            m->flags &= ~MEMBER_PRIVATE;
            if (write_locked) l->dirty |= LIB8_MAP_CHANGED;
            if (!refresh_rewrite(l, m, write_locked)) return false;
            ++i;
        } else if (next_same) {
            // Reserved, but in front of a member of the same name: the two do not form a pair in
            // the expected order, so the private copy goes. A reserved copy with no such neighbour
            // stays as it is.
            refresh_remove(l, m, write_locked);
        } else {
            ++i;
        }
    }
    return true;
}

// Whether this process may write the file now: a write lock is held, or the
// file is writable and takes no locks (a memory library).
bool may_write_now(Lib8Library* l) {
    // The answer decides how lib8_reload repairs: in the file when it is true, in memory alone
    // when it is false. The same test later tells lib8_refresh whether a cache repaired in memory
    // can be replaced.
    const int mode = kv_file_mode(l->file);
    if (!(mode & KV_MODE_WRITE)) return false;
    return !(mode & KV_MODE_LOCK) || kv_file_lock(l->file, LOCK_QUERY) == 2;
}

// Reloads the cached tables from the file.
int lib8_reload(Lib8Library* l) {
    // Rebuilds everything from the map offset and sizes that lib8_refresh took from the library
    // header: first the units from the map, then the members from the directory, then the checks
    // of one against the other. A failure leaves the tables partly filled; the callers set the
    // counter to 0 so that the next refresh starts again.
    drop_tables(l);
    l->untrusted = false;
    const bool write_locked = may_write_now(l);
    // The allocation-unit map.
    int type = 0;
    int64_t length = 0;
    if (l->map_offset < l->first_au || l->map_offset % 16 != 0) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    if (!read_record_header(l, l->map_offset, &type, &length)) return -1;
    if (type != AU_MAP || length < LIB8_MAP_PREFIX) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    const int64_t entries = (length - LIB8_MAP_PREFIX) / l->map_entry_size;
    // Stops at 65535 entries, because a unit index must fit into the two bytes of a directory
    // entry with 0xFFFF left over.
    if (entries > LIB8_MAX_INDEX + 1) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    uint8_t trailer_bytes[4];
    if (!read_at(l, int64_t{l->map_offset} + LIB8_LONG_HEADER, trailer_bytes, 4)) return -1;
    const uint32_t trailer = be_get_u32(trailer_bytes, 0);
    if (trailer > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    l->trailer = static_cast<int32_t>(trailer);
    // Set again below if the map names a configuration-management string and the library's version
    // allows private copies.
    l->state_flags &= ~LIB_STATE_PRIVATE_COPIES;
    if (!table_resize(l, l->au_table, static_cast<unsigned>(entries))) return -1;
    // The entries, read in blocks (a damaged length must not cost memory the
    // file does not back).
    const size_t map_bytes = static_cast<size_t>(entries) * static_cast<size_t>(l->map_entry_size);
    constexpr size_t block = 65536;
    // The extra byte keeps the request above zero when the map has no entries.
    auto* map = static_cast<uint8_t*>(sm_fmalloc(std::min(map_bytes, block) + 1));
    if (map == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return -1;
    }
    std::vector<uint32_t> values;
    // With 4-byte entries one block takes 65536 / 4 = 16384 of them.
    const size_t per_block = std::max<size_t>(1, block / static_cast<size_t>(l->map_entry_size));
    for (unsigned first = 0; first < entries; first += static_cast<unsigned>(per_block)) {
        const size_t count = std::min<size_t>(per_block, static_cast<size_t>(entries - first));
        if (!read_at(l, int64_t{l->map_offset} + LIB8_MAP_PREFIX + int64_t{first} * l->map_entry_size, map,
                     static_cast<long>(count * static_cast<size_t>(l->map_entry_size)))) {
            sm_ffree(map);
            return -1;
        }
        // An entry may be wider than four bytes; its first four carry start and kind, and the
        // remainder is passed over.
        for (size_t k = 0; k < count; ++k) values.push_back(be_get_u32(map, k * static_cast<size_t>(l->map_entry_size)));
    }
    sm_ffree(map);
    for (unsigned i = 0; i < entries; ++i) {
        const uint32_t value = values[i];
        // Takes the entry apart: 2529 is 0x9E1, so the kind is 1 and the start is 2528.
        const int kind = static_cast<int>(value & 15);
        if (kind == 0) continue;
        const uint32_t start = value & ~uint32_t{15};
        // Map, directory and configuration-management string may appear once each, and the map's
        // own entry must give the offset at which the map was just read.
        bool bad = start > LIB8_MAX_OFFSET;
        if (kind == AU_MAP) bad = bad || l->map_index != LIB_NO_UNIT || static_cast<int32_t>(start) != l->map_offset;
        if (kind == AU_DIRECTORY) bad = bad || l->dir_index != LIB_NO_UNIT;
        if (kind == AU_CM_STRING) bad = bad || l->cm_index != LIB_NO_UNIT;
        if (bad) {
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        // The map stores no lengths, so 0 stands in until the units are sorted.
        KvAllocUnit* u = unit_new(kind, static_cast<int>(i), start, 0);
        if (u == nullptr || vec_insert_ptr(l->au_list, u, l->au_list->size) != 0) {
            sm_ffree(u);
            lib_error(l, LIB_ERR_MALLOC);
            return -1;
        }
        vec_ptr_slots(l->au_table)[i] = u;
        if (kind == AU_MAP) l->map_index = static_cast<int>(i);
        if (kind == AU_DIRECTORY) l->dir_index = static_cast<int>(i);
        if (kind == AU_CM_STRING) {
            l->cm_index = static_cast<int>(i);
            // Private copies depend on three things together: a configuration-management string, a
            // low version byte other than zero, and a user who has not declared the version
            // read-only.
            if ((l->version & 0xFF) != 0 && !(l->user_flags & LIB_USER_VERSION_RO)) {
                l->state_flags |= LIB_STATE_PRIVATE_COPIES;
            }
        }
    }
    if (l->map_index == LIB_NO_UNIT || l->dir_index == LIB_NO_UNIT) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    vec_sort_ptr(l->au_list, compare_units);
    // The first unit must follow the library header directly. With the lengths taken from
    // neighbour to neighbour below, this leaves no byte before the trailer outside a unit.
    if (lib8_slot_of<KvAllocUnit>(l->au_list, 0)->start != l->first_au) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    for (unsigned i = 0; i < l->au_list->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(l->au_list, i);
        int64_t end =
            i + 1 < l->au_list->size ? lib8_slot_of<KvAllocUnit>(l->au_list, i + 1)->start : int64_t{l->trailer};
        if (end <= u->start) {
            // Two units at one place, or a unit past the trailer.
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        // A unit reaches to the start of the next one, the last to the trailer. In a new library
        // the directory gets 2528 - 48 = 2480 bytes and the map 2800 - 2528 = 272.
        u->length = static_cast<int32_t>(end - u->start);
    }
    // The map record was read before the units were known. Its own length must agree with the
    // space that the map gives it.
    if (unit_at(l, l->map_index)->length != length) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }

    // The directory.
    KvAllocUnit* dir = unit_at(l, l->dir_index);
    if (!read_record_header(l, dir->start, &type, &length)) return -1;
    if (type != AU_DIRECTORY || length != dir->length || length < LIB8_DIR_PREFIX) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    // The rounding bytes at the end do not make a slot: (2480 - 14) / 82 gives 30 with 6 bytes
    // left over.
    const int64_t slot_count = (length - LIB8_DIR_PREFIX) / l->info_size;
    if (slot_count > 0xFFFF) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    if (!table_resize(l, l->slots, static_cast<unsigned>(slot_count))) return -1;
    uint8_t count_bytes[2];
    if (!read_at(l, int64_t{dir->start} + LIB8_LONG_HEADER, count_bytes, 2)) return -1;
    const unsigned used = be_get_u16(count_bytes, 0);
    // The count comes from the file, and the loop below uses it as an index into the slot table,
    // so it must not exceed the slots that exist.
    if (used > slot_count) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    auto* info = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(l->info_size)));
    if (info == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return -1;
    }
    bool long_names = false;
    for (unsigned i = 0; i < used; ++i) {
        if (!read_at(l, int64_t{dir->start} + LIB8_DIR_PREFIX + int64_t{i} * l->info_size, info, l->info_size)) {
            sm_ffree(info);
            return -1;
        }
        const int name_length = static_cast<int>(be_get_u16(info, INFO_NAME_LENGTH));
        // An empty slot. Its place in the slot table stays null and can be taken by the next new
        // member.
        if (name_length == 0) continue;
        const int au = static_cast<int>(be_get_u16(info, INFO_AU));
        KvAllocUnit* u = unit_at(l, au);
        if (u == nullptr || u->kind == AU_FREE) {
            // The entry names no unit: it is dropped.
            if (write_locked) {
                if (!write_empty_info(l, static_cast<int>(i)) || !flush(l)) {
                    sm_ffree(info);
                    return -1;
                }
            } else {
                l->untrusted = true;
            }
            continue;
        }
        // The unit must hold member data and must not be claimed already. Two entries for one unit
        // would let the deletion of one member free the data of the other.
        if (u->kind != AU_MEMBER || u->member != nullptr) {
            sm_ffree(info);
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        auto* m = static_cast<KvLibMember*>(mem_zalloc(sizeof(KvLibMember)));
        const size_t prefix = std::min(name_length, LIB8_NAME_PREFIX);
        char* name = static_cast<char*>(sm_fmalloc(prefix + 1));
        if (m == nullptr || name == nullptr) {
            sm_ffree(m);
            sm_ffree(name);
            sm_ffree(info);
            lib_error(l, LIB_ERR_MALLOC);
            return -1;
        }
        std::memcpy(name, info + INFO_NAME, prefix);
        name[prefix] = '\0';
        m->name = name;
        m->slot = static_cast<int>(i);
        m->name_length = name_length;
        m->type = info[INFO_TYPE];
        // Whatever the file says, a member read from it is not taken as newly created.
        m->flags = info[INFO_FLAGS] & ~MEMBER_NEW;
        if (name_length <= LIB8_NAME_PREFIX) m->flags |= MEMBER_FULL_NAME;
        else long_names = true;
        m->au_index = au;
        m->new_unit = LIB_NO_UNIT;
        m->size = be_get_s32(info, INFO_SIZE);
        get_stamp(info, INFO_CREATED, &m->created);
        get_stamp(info, INFO_MODIFIED, &m->modified);
        get_stamp(info, INFO_RESERVED, &m->reserved);
        // Without the flag the library carries no serials, the field means nothing, and the member
        // keeps the 0 from mem_zalloc.
        if (l->header_flags & LIB8_FLAG_SERIAL) m->serial = be_get_s32(info, INFO_SERIAL);
        if (vec_insert_ptr(l->members, m, l->members->size) != 0) {
            lib_member_free(m);
            sm_ffree(info);
            lib_error(l, LIB_ERR_MALLOC);
            return -1;
        }
        // Links unit and member in both directions. Units that still have no member after this
        // loop are recognised below as data that nobody owns.
        u->member = m;
        vec_ptr_slots(l->slots)[i] = m;
    }
    sm_ffree(info);

    // Long names take part with their first 32 bytes, so two of them can compare equal here. The
    // step below settles those cases by reading the full names.
    vec_sort_ptr(l->members, lib8_compare_members);
    if (long_names) {
        // Neighbours that agree in the name bytes held in memory, one of them
        // cut short, are told apart by their full names.
        for (unsigned i = 0; i + 1 < l->members->size; ++i) {
            auto* a = lib8_slot_of<KvLibMember>(l->members, i);
            auto* b = lib8_slot_of<KvLibMember>(l->members, i + 1);
            if ((!(a->flags & MEMBER_FULL_NAME) || !(b->flags & MEMBER_FULL_NAME)) && same_name_prefix(a, b)) {
                if (lib8_member_complete(l, a) != 0 || lib8_member_complete(l, b) != 0) return -1;
            }
        }
        // Names filled in above may belong in a different order than their shortened forms, and
        // searches rely on the final one.
        vec_sort_ptr(l->members, lib8_compare_members);
    }

    // Units against members: orphans, unfinished entries, pending sizes.
    l->reserved_count = 0;
    unsigned i = 0;
    while (i < l->au_list->size) {
        auto* u = lib8_slot_of<KvAllocUnit>(l->au_list, i);
        // Remembered to find out whether freeing a unit has joined or removed entries of the list.
        const unsigned size_before = l->au_list->size;
        if (u->kind != AU_MEMBER) {
            ++i;
            continue;
        }
        KvLibMember* m = u->member;
        if (m == nullptr) {
            // Data of no member: its space becomes free.
            free_unit(l, u, false);
            if (!write_locked) l->untrusted = true;
        } else if (m->type == MEMBER_TYPE_UNKNOWN) {
            // An entry whose creation never finished.
            refresh_remove(l, m, write_locked);
            if (write_locked && !flush(l)) return -1;
        } else if (!(m->flags & MEMBER_SIZE_PENDING)) {
            // The entry's size must account for the unit exactly. A 5-byte name and 100 bytes of
            // data give 5 + 15 + 100 = 120, rounded to 128, so the unit must be 128 bytes long and
            // its slack is 8.
            const int64_t expected = round16(int64_t{m->name_length} + LIB8_DATA_PREFIX + m->size);
            if (m->size < 0 || u->length != expected) {
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            u->slack = static_cast<int>(expected - (m->name_length + LIB8_DATA_PREFIX + int64_t{m->size}));
        } else {
            // The entry does not know its size yet, so it is taken from the data record: three
            // bytes hold the name length and the slack, and the name follows them.
            uint8_t prologue[3];
            if (!read_record_header(l, u->start, &type, &length)) return -1;
            if (type != AU_MEMBER || length != u->length) {
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            if (!read_at(l, int64_t{u->start} + LIB8_LONG_HEADER, prologue, 3)) return -1;
            char name[LIB8_NAME_PREFIX];
            const int prefix = std::min(m->name_length, LIB8_NAME_PREFIX);
            if (static_cast<int>(be_get_u16(prologue, 0)) != m->name_length) {
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            if (!read_at(l, int64_t{u->start} + LIB8_DATA_PREFIX, name, prefix)) return -1;
            // The reverse of the sum made when the unit was written: 128 - (5 + 15) - 8 gives 100.
            // Rounding to 16 adds at most 15 bytes, so a larger slack is damage.
            const int64_t size = length - (m->name_length + LIB8_DATA_PREFIX) - prologue[2];
            if (std::memcmp(name, m->name, static_cast<size_t>(prefix)) != 0 || size < 0 || prologue[2] > 15) {
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            u->slack = prologue[2];
            m->size = static_cast<int32_t>(size);
            // The entry may still name the type of the content it replaced.
            const int data_kind = data_type(l, u, m->size);
            if (data_kind < 0) return -1;
            m->type = data_kind;
            m->flags &= ~MEMBER_SIZE_PENDING;
            // Replaces the pending entry by a complete one, so that later loads need not look into
            // the data record.
            if (!refresh_rewrite(l, m, write_locked)) return -1;
        }
        // Freeing can join units and release their records, which makes the position and the
        // pointer stale. Each restart follows a shortening of the list, so the loop comes to an
        // end. The size is compared first, because the position may no longer exist.
        if (l->au_list->size == size_before && lib8_slot_of<KvAllocUnit>(l->au_list, i) == u) {
            if (u->member != nullptr && u->member->reserved.user[0] != '\0') ++l->reserved_count;
            ++i;
        } else {
            // The list changed around this place: count again from the start.
            i = 0;
            l->reserved_count = 0;
        }
    }
    bool copies = false;
    for (unsigned k = 0; k < l->members->size && !copies; ++k) {
        copies = (lib8_slot_of<KvLibMember>(l->members, k)->flags & (MEMBER_ORIGINAL | MEMBER_PRIVATE)) != 0;
    }
    // The pairs are examined after sizes and types have been settled, since a repaired entry is
    // written back whole.
    if (copies && !check_private_copies(l, write_locked)) return -1;
    vec_compact_ptr(l->members);
    // Every name once: two entries of one name (or an order the lookups cannot
    // rely on) make the directory damaged.
    if (!lib_members_in_order(l)) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    // Set as the very last step. A load that failed halfway does not set it, and its tables do not
    // pass for valid ones.
    l->state_flags |= LIB_STATE_MAP_LOADED;
    return 0;
}

int lib8_refresh(KvLibrary* lib) {
    auto* l = lib8_of(lib);
    // Open member files hold member records: the tables stay as they are.
    const bool in_use = lib->open_member_count > 0;
    // While the flag is set the cache counts as current and the file is not read. The exception is
    // a cache repaired in memory: it is loaded again, this time with the repairs written, when no
    // member file is open and writing is allowed.
    if (lib->state_flags & LIB_STATE_MAP_LOADED) {
        // Repairs applied in memory only are written once writing is allowed.
        if (!l->untrusted || in_use || !may_write_now(l)) return 0;
        if (lib8_reload(l) != 0) {
            l->counter = 0;
            return -1;
        }
        return 0;
    }
    KvFileHeader file_header{};
    if (kv_file_seek(l->file, 0, 0) != 0 || kv_file_header_read(l->file, &file_header) != 0 ||
        kv_file_error(l->file) != 0) {
        lib_error(l, LIB_ERR_FILE);
        return -1;
    }
    // The library header is looked for where the file header ended, not at a fixed offset.
    const long record = kv_file_seek(l->file, 0, 1);
    KvRecordHeader header{};
    if (record < 0 || kv_rec_header_read(l->file, &header) != 0 || kv_file_error(l->file) != 0) {
        lib_error(l, LIB_ERR_FILE);
        return -1;
    }
    // The record may have a short or a long header; the offset of its data is kept in header_data,
    // where commit later writes the counter.
    const long header_size = header.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
    if (header.type != LIB8_HEADER_TYPE || header.length - header_size < LIB8_HEADER_DATA_SIZE) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    uint8_t data[LIB8_HEADER_DATA_SIZE];
    if (!read_at(l, record + header_size, data, LIB8_HEADER_DATA_SIZE)) return -1;
    const int32_t counter = be_get_s32(data, 0);
    // An unchanged counter means that no other process has committed, so the tables are still
    // right unless they were repaired in memory. With open member files the tables stay even if
    // they are out of date, provided they were loaded before, which a counter other than 0 shows.
    if ((counter == l->counter && !l->untrusted) || (in_use && l->counter != 0)) return 0;
    l->counter = counter;
    l->map_offset = be_get_s32(data, 4);
    l->map_entry_size = static_cast<int>(be_get_u16(data, 8));
    l->info_size = static_cast<int>(be_get_u16(data, 10));
    l->header_flags = be_get_u32(data, 12);
    l->header_data = static_cast<int32_t>(record + header_size);
    // The units begin behind the library header: 12 + 36 = 48 in a library made by this driver.
    // Other header lengths are accepted as long as the sum is a multiple of 16.
    const int64_t first = int64_t{record} + header.length;
    if (first % 16 != 0 || first > LIB8_MAX_OFFSET || l->map_entry_size < LIB8_MAP_ENTRY ||
        l->info_size < LIB8_INFO) {
        // Entries narrower than the fields they must hold (a zero size among them).
        l->counter = 0;
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    l->first_au = static_cast<int32_t>(first);
    // The new counter was stored before the load. Setting it back to 0 on failure keeps the next
    // refresh from taking the incomplete tables for current.
    if (lib8_reload(l) != 0) {
        l->counter = 0;
        return -1;
    }
    return 0;
}

// ---- Driver operations ----------------------------------------------------------------

int lib8_mode(KvLibrary* lib) {
    // Whether there is a configuration-management string is answered from the tables as last
    // loaded; before the first refresh the index is unset and the capability is not reported.
    auto* l = lib8_of(lib);
    int caps = LIB_CAP_FORMAT_WRITABLE;
    if (l->file != nullptr && (kv_file_mode(l->file) & KV_MODE_WRITE)) caps |= LIB_CAP_WRITABLE;
    if (l->cm_index != LIB_NO_UNIT) caps |= LIB_CAP_CM;
    return caps;
}

void lib8_release(KvLibrary* lib) {
    auto* l = lib8_of(lib);
    // The handle is unregistered while it is still intact. Then go the units and members, the
    // vectors that held them, and last the handle, whose destructor is called by hand because it
    // was built with placement new.
    kv_lib_unregister(lib);
    drop_tables(l);
    vec_free(l->au_list);
    vec_free(l->au_table);
    vec_free(l->slots);
    vec_free(l->members);
    l->~Lib8Library();
    sm_ffree(l);
}

// Makes an entry and a unit that holds nothing but the name, and commits both. The type stays
// unknown until lib8_write_end has stored the first content; until then a reload by another
// process regards the member as unfinished. The caller is expected to have made sure that the name
// is new, as duplicates are not looked for here.
KvLibMember* lib8_member_create(KvLibrary* lib, const char* name) {
    auto* l = lib8_of(lib);
    if (!can_write(l)) return nullptr;
    const size_t name_length = std::strlen(name);
    // The name length has two bytes in the entry, and 0 there marks an empty slot.
    if (name_length == 0 || name_length > 0xFFFF) {
        lib_error(l, LIB_ERR_NOENTRY);
        return nullptr;
    }
    int slot = -1;
    for (unsigned i = 0; i < l->slots->size && slot < 0; ++i) {
        if (vec_ptr_slots(l->slots)[i] == nullptr) slot = static_cast<int>(i);
    }
    if (slot < 0) {
        // The directory grows into a new unit.
        if (unused_table_slot(l) < 0) {
            // Makes room in the map while the old directory is still in place. Otherwise
            // alloc_unit might commit between freeing the old directory and entering the new one,
            // and would publish a map without a directory.
            l->dirty |= LIB8_MAP_CHANGED;
            if (commit(l) != 0) return nullptr;
        }
        const int64_t m = l->slots->size;
        // Grows to 64 slots at first and by a quarter from then on: 30 become 64, then 80. For 80
        // slots that is 80 * 82 + 14 = 6574 bytes, rounded to 6576, and the slot count is then
        // taken back from the rounded size.
        const int64_t size = round16((m >= 64 ? m * 5 / 4 : 64) * LIB8_INFO + LIB8_DIR_PREFIX);
        const int64_t s = (size - LIB8_DIR_PREFIX) / LIB8_INFO;
        if (s > 0xFFFF) {
            lib_error(l, LIB_ERR_FORMAT);
            return nullptr;
        }
        // The last commit still uses the old directory, so its bytes are kept until the new one is
        // in force.
        if (KvAllocUnit* old = unit_at(l, l->dir_index)) free_unit(l, old, true);
        KvAllocUnit* dir = alloc_unit(l, size, AU_DIRECTORY);
        if (dir == nullptr) return nullptr;
        l->dir_index = dir->index;
        if (!table_resize(l, l->slots, static_cast<unsigned>(s))) return nullptr;
        auto* b = static_cast<uint8_t*>(mem_zalloc(static_cast<size_t>(dir->length - LIB8_LONG_HEADER)));
        if (b == nullptr) {
            lib_error(l, LIB_ERR_MALLOC);
            return nullptr;
        }
        be_put_u16(b, 0, used_slots(l));
        for (unsigned i = 0; i < l->slots->size; ++i) {
            // Members keep their slot numbers in the larger directory, so nothing in memory has to
            // be renumbered. The unit is written whole, empty slots as zeros.
            if (auto* member = lib8_slot_of<KvLibMember>(l->slots, i))
                encode_info(member, b + 2 + size_t{i} * LIB8_INFO);
        }
        bool ok = write_at(l, int64_t{dir->start} + LIB8_LONG_HEADER, b, dir->length - LIB8_LONG_HEADER);
        sm_ffree(b);
        if (!ok) return nullptr;
        for (unsigned i = 0; i < l->slots->size && slot < 0; ++i) {
            if (vec_ptr_slots(l->slots)[i] == nullptr) slot = static_cast<int>(i);
        }
    }
    auto* m = static_cast<KvLibMember*>(mem_zalloc(sizeof(KvLibMember)));
    char* copy = sm_strdup(name);
    if (m == nullptr || copy == nullptr) {
        sm_ffree(m);
        sm_ffree(copy);
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    const int32_t now = lib_time_now();
    m->type = MEMBER_TYPE_UNKNOWN;
    m->name = copy;
    m->name_length = static_cast<int>(name_length);
    lib_stamp_set(&m->created, l->user_name, now);
    lib_stamp_set(&m->modified, l->user_name, now);
    m->slot = slot;
    m->flags = MEMBER_NEW | MEMBER_FULL_NAME;
    m->new_unit = LIB_NO_UNIT;
    m->au_index = LIB_NO_UNIT;
    // Keeps the member vector in name order without sorting it again. The vector takes over the
    // member, which from here on is released through member_forget.
    if (lib_member_insert_sorted(l, m) != 0) {
        lib_member_free(m);
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    vec_ptr_slots(l->slots)[slot] = m;
    // Room for the prefix and the name, with no data yet: a 5-byte name needs 20 bytes, gets 32
    // and has a slack of 12.
    KvAllocUnit* u = alloc_unit(l, int64_t{m->name_length} + LIB8_DATA_PREFIX, AU_MEMBER);
    if (u == nullptr) {
        member_forget(l, m);
        return nullptr;
    }
    u->member = m;
    m->au_index = u->index;
    u->slack = static_cast<int>(u->length - (m->name_length + LIB8_DATA_PREFIX));
    // Covers everything behind the record header, padding included: 3 + 5 + 12 = 20 bytes in the
    // example of a 5-byte name. This way a unit at the end of the file is filled up to the new
    // trailer.
    const size_t prologue_size = 3 + name_length + static_cast<size_t>(u->slack);
    auto* prologue = static_cast<uint8_t*>(mem_zalloc(prologue_size));
    if (prologue == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    be_put_u16(prologue, 0, static_cast<unsigned>(name_length));
    prologue[2] = static_cast<uint8_t>(u->slack);
    std::memcpy(prologue + 3, name, name_length);
    bool ok = write_at(l, int64_t{u->start} + LIB8_LONG_HEADER, prologue, static_cast<long>(prologue_size));
    sm_ffree(prologue);
    // The unit's contents come first, then the entry and the used count, and last the commit,
    // which makes the map name the new unit.
    if (!ok || !write_info(l, m) || !write_used_count(l) || commit(l) != 0) return nullptr;
    return m;
}

int lib8_member_delete(KvLibrary* lib, KvLibMember* m) {
    auto* l = lib8_of(lib);
    if (!can_write(l)) return -1;
    if (m->reserved.user[0] != '\0' && l->reserved_count > 0) --l->reserved_count;
    const int slot = m->slot;
    // The slot is emptied before the used count is written, because the count is taken from the
    // slot table. Removing the last of three members lowers it to 2; removing the first leaves it
    // at 3.
    vec_ptr_slots(l->slots)[slot] = nullptr;
    if (!write_empty_info(l, slot) || !write_used_count(l)) return -1;
    if (KvAllocUnit* u = unit_at(l, m->au_index)) free_unit(l, u, false);
    // A replacement that was begun but not finished has a unit of its own, which would otherwise
    // stay allocated without an owner.
    if (KvAllocUnit* u = unit_at(l, m->new_unit)) free_unit(l, u, false);
    // The member is freed here, so the caller's pointer is invalid after this call even if the
    // commit fails.
    member_forget(l, m);
    return commit(l);
}

// Writes the data record's prologue (name length, slack, name) and leaves the
// data to the member file.
bool write_prologue(Lib8Library* l, const KvAllocUnit* u, const KvLibMember* m) {
    // Copies name_length bytes from the name in memory, so a long name must have been completed
    // first; lib8_write_begin sees to that. The slack must be set in the unit before the call.
    const size_t n = 3 + static_cast<size_t>(m->name_length);
    auto* b = static_cast<uint8_t*>(sm_fmalloc(n));
    if (b == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return false;
    }
    be_put_u16(b, 0, static_cast<unsigned>(m->name_length));
    b[2] = static_cast<uint8_t>(u->slack);
    std::memcpy(b + 3, m->name, static_cast<size_t>(m->name_length));
    bool ok = write_at(l, int64_t{u->start} + LIB8_LONG_HEADER, b, static_cast<long>(n));
    sm_ffree(b);
    return ok;
}

// For writing, reserves a second unit of the full size while the member's current one stays
// untouched and readable. The size must therefore be known before the first byte is written. For
// reading it merely reports the size.
int lib8_write_begin(KvMemberFile* file) {
    auto* l = lib8_of(file->lib);
    KvLibMember* m = file->member;
    if (!(file->mode & MEMBER_MODE_WRITE)) {
        file->size = m->size;
        return 0;
    }
    if (!can_write(l)) return -1;
    if (file->size < 0 || file->size > LIB8_MAX_OFFSET) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    if (lib8_member_complete(l, m) != 0) return -1;
    // A unit left from an earlier write that did not reach lib8_write_end is given back first, so
    // a member has at most one unfinished unit.
    if (KvAllocUnit* pending = unit_at(l, m->new_unit)) free_unit(l, pending, false);
    m->new_unit = LIB_NO_UNIT;
    const int64_t need = int64_t{m->name_length} + file->size + LIB8_DATA_PREFIX;
    KvAllocUnit* u = alloc_unit(l, need, AU_MEMBER);
    if (u == nullptr) return -1;
    u->member = m;
    u->slack = static_cast<int>(u->length - need);
    // The new unit is recorded apart from au_index. The entry keeps naming the old content until
    // lib8_write_end exchanges the two.
    m->new_unit = u->index;
    return write_prologue(l, u, m) ? 0 : -1;
}

int lib8_write_end(KvMemberFile* file) {
    auto* l = lib8_of(file->lib);
    KvLibMember* m = file->member;
    if (!(file->mode & MEMBER_MODE_WRITE)) return 0;
    KvAllocUnit* u = unit_at(l, m->new_unit);
    if (u == nullptr) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    at_point(Lib8Point::DataWritten);
    const int64_t data_end = int64_t{u->start} + LIB8_DATA_PREFIX + m->name_length + file->size;
    // With a size of 100 and 60 bytes written, the remaining 40 are filled with zeros.
    if (file->written < file->size) {
        // Data the writer left out read as zeros (and the file reaches the
        // end of the data when the unit is its last).
        const int64_t written_end = data_end - file->size + file->written;
        if (!write_zeros(l, written_end, data_end - written_end)) return -1;
    }
    if (u->slack > 0 && !write_zeros(l, data_end, u->slack)) return -1;
    // Determined after the gaps are filled, so the bytes examined are the ones that will be
    // committed. This uses the unit's link to the member to find where the data begin.
    const int type = data_type(l, u, static_cast<int32_t>(file->size));
    if (type < 0) return -1;
    // Until the commit the entry keeps what it said, with the size marked
    // pending: a process that dies before the header update leaves the old
    // member (a new one still of unknown type, which the next refresh
    // removes), one that dies after it leaves the new content, whose size and
    // type the next refresh takes from the data record.
    KvLibMember before = *m;
    // Works on a copy, so the member in memory keeps its old size and type if one of the following
    // steps fails.
    before.flags |= MEMBER_SIZE_PENDING;
    before.serial = 0;
    // The member keeps its unit index, which now names the new unit.
    KvAllocUnit* old = unit_at(l, m->au_index);
    const int new_index = u->index;
    if (old != nullptr) {
        // Exchanges the indexes. If the old unit has index 5 and the new one 9, the new content
        // becomes 5 and the old becomes 9 and is freed. The entry says 5 throughout: under the old
        // map that is the old content, under the new map the new one, so an entry written in place
        // fits either state.
        old->index = new_index;
        vec_ptr_slots(l->au_table)[new_index] = old;
        u->index = m->au_index;
        vec_ptr_slots(l->au_table)[m->au_index] = u;
        free_unit(l, old, true);
    } else {
        // No old unit to exchange with, so the member takes the new unit's own index.
        m->au_index = new_index;
    }
    m->new_unit = LIB_NO_UNIT;
    before.au_index = m->au_index;
    if (!write_info(l, &before)) return -1;
    at_point(Lib8Point::EntryWritten);
    if (commit(l) != 0) return -1;
    // The size and type are adopted after the commit has succeeded, and the entry is written once
    // more without the pending mark.
    m->type = type;
    m->size = static_cast<int32_t>(file->size);
    lib_stamp_set(&m->modified, l->user_name, lib_time_now());
    m->flags &= ~MEMBER_SIZE_PENDING;
    // The serial is the counter value of the commit that brought this content, which is known only
    // now that the commit has raised it.
    m->serial = l->counter;
    if (!write_info(l, m) || !flush(l)) return -1;
    return 0;
}

int lib8_read_range(KvLibrary* lib, KvLibMember* m, long offset, long* length) {
    auto* l = lib8_of(lib);
    // While a replacement is being written, reads go to the new unit, so a writer can read back
    // its own bytes. Otherwise they go to the committed content.
    const bool own = m->new_unit == LIB_NO_UNIT;
    KvAllocUnit* u = unit_at(l, own ? m->au_index : m->new_unit);
    if (u == nullptr || u->kind != AU_MEMBER || offset < 0) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    // What remains of the unit for data: 128 - 5 - 8 - 15 = 100. For committed content this must
    // equal the member's size; during a write the member still has the size of its old content, so
    // the comparison is left out.
    const int64_t capacity = int64_t{u->length} - m->name_length - u->slack - LIB8_DATA_PREFIX;
    if (capacity < 0 || (own && capacity != m->size)) {
        lib_error(l, LIB_ERR_FORMAT);
        return -1;
    }
    // A read from the start checks that the data record carries the entry's
    // name: entries whose units were swapped (same sizes) are damage, not
    // another member's data under this one's name.
    if (own && offset == 0) {
        char stored[LIB8_NAME_PREFIX];
        const int prefix = std::min(m->name_length, LIB8_NAME_PREFIX);
        if (!read_at(l, int64_t{u->start} + LIB8_DATA_PREFIX, stored, prefix)) return -1;
        if (std::memcmp(stored, m->name, static_cast<size_t>(prefix)) != 0) {
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
    }
    // Limits the caller's length to what is left. An offset at or past the end gives length 0 and
    // positions the file at the end of the data.
    const int64_t rest = std::max<int64_t>(0, capacity - offset);
    if (*length > rest) *length = static_cast<long>(rest);
    const int64_t position = int64_t{u->start} + LIB8_DATA_PREFIX + m->name_length + std::min<int64_t>(offset, capacity);
    // The file is left at the first byte wanted; the caller reads from there, so no other file
    // access may come in between.
    if (kv_file_seek(l->file, static_cast<long>(position), 0) != position) {
        lib_error(l, LIB_ERR_FILE);
        return -1;
    }
    return 0;
}

int lib8_cm_string(KvLibrary* lib, int set, char* text, size_t size) {
    auto* l = lib8_of(lib);
    // A query returns 1 if there is a string, 0 if there is none and -1 after an error. Without a
    // buffer it just tells whether the string exists.
    if (set == 0) {
        KvAllocUnit* u = unit_at(l, l->cm_index);
        if (u == nullptr) return 0;
        if (text == nullptr || size == 0) return 1;
        // Copies what fits and keeps one byte for the terminator. The zeros that fill up the unit
        // may be copied too and end the text earlier.
        const long n = static_cast<long>(std::min<int64_t>(u->length - LIB8_LONG_HEADER, static_cast<int64_t>(size) - 1));
        if (n > 0 && !read_at(l, int64_t{u->start} + LIB8_LONG_HEADER, text, n)) return -1;
        text[n > 0 ? n : 0] = '\0';
        return 1;
    }
    if (!can_write(l)) return -1;
    // The string decides whether private copies are in force, so it cannot change while members
    // are reserved.
    if (l->reserved_count > 0) {
        lib_error(l, LIB_ERR_RESERVED);
        return -1;
    }
    KvAllocUnit* old = unit_at(l, l->cm_index);
    if (text != nullptr) {
        const size_t n = std::strlen(text);
        // No terminator is stored for its own sake: a string of 20 bytes makes a unit of exactly
        // 32 without a zero byte. Readers must use the unit's length as the limit.
        KvAllocUnit* u = alloc_unit(l, static_cast<int64_t>(n) + LIB8_LONG_HEADER, AU_CM_STRING);
        if (u == nullptr) return -1;
        if (!write_at(l, int64_t{u->start} + LIB8_LONG_HEADER, text, static_cast<long>(n)) ||
            !write_zeros(l, int64_t{u->start} + LIB8_LONG_HEADER + static_cast<int64_t>(n),
                         u->length - LIB8_LONG_HEADER - static_cast<int64_t>(n))) {
            return -1;
        }
        // The old string is released after the new one has been written, and its bytes are kept
        // for the last commit.
        if (old != nullptr) free_unit(l, old, true);
        l->cm_index = u->index;
        if ((l->version & 0xFF) != 0 && !(l->user_flags & LIB_USER_VERSION_RO)) {
            l->state_flags |= LIB_STATE_PRIVATE_COPIES;
        }
    } else {
        if (old != nullptr) free_unit(l, old, true);
        l->cm_index = LIB_NO_UNIT;
        l->state_flags &= ~LIB_STATE_PRIVATE_COPIES;
    }
    return commit(l);
}

int lib8_reservation_set(KvLibrary* lib, KvLibMember* m, const char* user, int32_t time) {
    auto* l = lib8_of(lib);
    if (!can_write(l)) return -1;
    // Counts changes of state, not calls: reserving a member that is reserved already, for another
    // user for example, leaves the count alone.
    const bool was = m->reserved.user[0] != '\0';
    if (user == nullptr || *user == '\0') m->reserved = KvStamp{};
    else lib_stamp_set(&m->reserved, user, time);
    const bool now = m->reserved.user[0] != '\0';
    if (now && !was) ++l->reserved_count;
    if (!now && was && l->reserved_count > 0) --l->reserved_count;
    if (!write_info(l, m)) return -1;
    // The entry was changed in place and the map need not be rewritten; the commit serves to raise
    // the update counter so that other processes reload.
    return commit(l);
}

int lib8_statistics(KvLibrary* lib, KvLibStats* stats) {
    auto* l = lib8_of(lib);
    *stats = KvLibStats{};
    // The fixed parts, file header, library header and end record: 48 + 6 = 54 bytes. In a new
    // library the sums come to 84 overhead, 14 index used and 2708 index unused, which together
    // are its 2806 bytes.
    stats->overhead = l->first_au + LIB8_END_LENGTH;
    for (unsigned i = 0; i < l->au_table->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(l->au_table, i);
        if (u == nullptr) {
            // The map unit is counted as used in full; each unused index moves its four bytes to
            // the other side. The order in which the two are met does not matter.
            stats->index_used -= LIB8_MAP_ENTRY;
            stats->index_unused += LIB8_MAP_ENTRY;
            continue;
        }
        switch (u->kind) {
        case AU_MAP:
            stats->overhead += LIB8_MAP_PREFIX;
            stats->index_used += u->length - LIB8_MAP_PREFIX;
            break;
        case AU_DIRECTORY:
            stats->overhead += LIB8_DIR_PREFIX;
            stats->index_used += u->length - LIB8_DIR_PREFIX;
            break;
        case AU_CM_STRING: {
            uint8_t tail[16];
            if (u->length < 16 || !read_at(l, int64_t{u->start} + u->length - 16, tail, 16)) {
                if (u->length < 16) lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            int p = 16;
            // Looks for the end of the string in the unit's last 16 bytes, since the padding is
            // shorter than that. A unit of 16 bytes consists of the header up to offset 12, so the
            // search starts behind it.
            for (int k = u->length == 16 ? 12 : 0; k < 16; ++k) {
                if (tail[k] == 0) {
                    p = k;
                    break;
                }
            }
            // The overhead is 12 header bytes and 16 - p padding bytes. A string of 10 bytes lies
            // in a 32-byte unit, its first zero is at p = 6 of the tail, so the overhead is 22 and
            // the content 10.
            stats->overhead += 28 - p;
            stats->content += u->length - (28 - p);
            break;
        }
        case AU_MEMBER: {
            // What surrounds the data: prefix, stored name and slack. The slack was set when the
            // tables were loaded or the unit was written.
            const long prefix = (u->member != nullptr ? u->member->name_length : 0) + u->slack + LIB8_DATA_PREFIX;
            stats->overhead += prefix;
            stats->content += u->length - prefix;
            break;
        }
        case AU_FREE: stats->free += u->length; break;
        default: stats->overhead += u->length; break;
        }
    }
    // Does for directory slots what was done for map entries above: empty slots move from used to
    // unused, 82 bytes each.
    for (unsigned i = 0; i < l->slots->size; ++i) {
        if (vec_ptr_slots(l->slots)[i] == nullptr) {
            stats->index_used -= LIB8_INFO;
            stats->index_unused += LIB8_INFO;
        }
    }
    return 0;
}

// Needed before the driver table is defined, because lib8_copy_to compares the target's driver
// with it and is itself an entry of that table.
const KvLibDriver* lib8_driver();

// Copies the bytes [from, from + n) of the source file to the target's current position.
bool copy_bytes(Lib8Library* source, Lib8Library* target, int64_t from, int64_t n) {
    // Goes through a fixed buffer, so large units need no memory of their size. A read error is
    // recorded in the source, a write error in the target.
    uint8_t buffer[8192];
    while (n > 0) {
        long part = static_cast<long>(std::min<int64_t>(n, sizeof buffer));
        if (!read_at(source, from, buffer, part)) return false;
        long position = kv_file_seek(target->file, 0, 1);
        if (position < 0 || kv_file_write(target->file, buffer, part) != part) {
            lib_error(target, LIB_ERR_FILE);
            return false;
        }
        from += part;
        n -= part;
    }
    return true;
}

// Writes at the current position, unlike write_at, and so depends on nothing moving the target's
// position between calls.
bool lib8_append(Lib8Library* target, const void* bytes, long n) {
    if (kv_file_write(target->file, bytes, n) != n) {
        lib_error(target, LIB_ERR_FILE);
        return false;
    }
    return true;
}

// Rebuilds the target from the source without its free space: directory, map and units are laid
// out one behind the other from the target's first unit on. The target's former members are
// replaced, not merged. The positions are worked out in advance, so the file is written in one
// pass and the library header comes last.
int lib8_copy_to(KvLibrary* lib, KvLibrary* target_lib) {
    auto* s = lib8_of(lib);
    if (target_lib->driver != lib8_driver()) {
        lib_error(target_lib, LIB_ERR_FORMAT);
        return -1;
    }
    auto* t = lib8_of(target_lib);
    if (lib8_refresh(s) != 0 || lib8_refresh(t) != 0 || !can_write(t)) return -1;
    // The units to copy, in the source's start order: members, then the
    // configuration-management string.
    RtVector* order = vec_new(sizeof(void*));
    if (order == nullptr) {
        lib_error(t, LIB_ERR_MALLOC);
        return -1;
    }
    KvAllocUnit* cm = nullptr;
    unsigned members = 0;
    for (unsigned i = 0; i < s->au_list->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(s->au_list, i);
        if (u->kind == AU_MEMBER && u->member != nullptr) {
            // The entries are built from names in memory and the units are copied as they are, so
            // long names are completed first. If the source has no error recorded, the failure was
            // the insertion, which is reported at the target.
            if (lib8_member_complete(s, u->member) != 0 || vec_insert_ptr(order, u, order->size) != 0) {
                vec_free(order);
                if (s->error.code == LIB_ERR_NONE) lib_error(t, LIB_ERR_MALLOC);
                return -1;
            }
            ++members;
        } else if (u->kind == AU_CM_STRING) {
            cm = u;
        }
    }
    if (cm != nullptr && vec_insert_ptr(order, cm, order->size) != 0) {
        vec_free(order);
        lib_error(t, LIB_ERR_MALLOC);
        return -1;
    }
    // Just as many slots as there are members, but at least one. Three members take 3 * 82 + 14 =
    // 260 bytes, rounded to 272.
    const int64_t dir_length = round16(int64_t{std::max(members, 1u)} * LIB8_INFO + LIB8_DIR_PREFIX);
    const unsigned units = 2 + order->size;
    // Three members and a string make six units with directory and map: 6 * 4 + 16 = 40, rounded
    // to 48. With a first unit at 48 the map then starts at 320 and the first copied unit at 368.
    const int64_t map_length = round16(int64_t{units} * LIB8_MAP_ENTRY + LIB8_MAP_PREFIX);
    const int64_t dir_start = t->first_au;
    const int64_t map_start = dir_start + dir_length;
    int64_t trailer = map_start + map_length;
    for (unsigned i = 0; i < order->size; ++i) trailer += lib8_slot_of<KvAllocUnit>(order, i)->length;
    // Checked before the first byte is written, so a copy that would be too large leaves the
    // target file as it was.
    bool ok = trailer <= LIB8_MAX_OFFSET && units <= LIB8_MAX_INDEX + 1;
    if (!ok) lib_error(t, LIB_ERR_FORMAT);

    // Directory record.
    uint8_t header[LIB8_LONG_HEADER];
    if (ok) {
        put_long_header(header, AU_DIRECTORY, dir_length);
        uint8_t count[2];
        be_put_u16(count, 0, members);
        // The one seek of the layout; what follows is appended in exactly the order in which the
        // offsets were computed.
        ok = kv_file_seek(t->file, static_cast<long>(dir_start), 0) == dir_start &&
             lib8_append(t, header, LIB8_LONG_HEADER) && lib8_append(t, count, 2);
        if (!ok && t->error.code == LIB_ERR_NONE) lib_error(t, LIB_ERR_FILE);
    }
    for (unsigned i = 0; ok && i < members; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(order, i);
        // A copy of the record is renumbered, so the source's tables stay unchanged. Index 0 is
        // the directory and 1 the map, hence member i gets unit 2 + i and slot i. Stamps, flags
        // and serial are taken over.
        KvLibMember copy = *u->member;
        copy.au_index = static_cast<int>(2 + i);
        copy.slot = static_cast<int>(i);
        uint8_t info[LIB8_INFO];
        encode_info(&copy, info);
        ok = lib8_append(t, info, LIB8_INFO);
    }
    if (ok && members == 0) {
        uint8_t info[LIB8_INFO] = {};
        ok = lib8_append(t, info, LIB8_INFO);
    }
    if (ok) {
        const int64_t written = LIB8_DIR_PREFIX + int64_t{std::max(members, 1u)} * LIB8_INFO;
        uint8_t zeros[16] = {};
        // The padding up to the multiple of 16, fewer than 16 bytes: 272 - 260 = 12 for three
        // members.
        ok = lib8_append(t, zeros, static_cast<long>(dir_length - written));
    }
    // Map record.
    if (ok) {
        put_long_header(header, AU_MAP, map_length);
        uint8_t word[4];
        be_put_u32(word, 0, static_cast<uint32_t>(trailer));
        ok = lib8_append(t, header, LIB8_LONG_HEADER) && lib8_append(t, word, 4);
        // The order of the map entries defines the indexes, so directory and map must come first
        // to agree with the 2 + i in the directory entries.
        be_put_u32(word, 0, static_cast<uint32_t>(dir_start) | AU_DIRECTORY);
        ok = ok && lib8_append(t, word, 4);
        be_put_u32(word, 0, static_cast<uint32_t>(map_start) | AU_MAP);
        ok = ok && lib8_append(t, word, 4);
        int64_t start = map_start + map_length;
        for (unsigned i = 0; ok && i < order->size; ++i) {
            auto* u = lib8_slot_of<KvAllocUnit>(order, i);
            be_put_u32(word, 0, static_cast<uint32_t>(start) | static_cast<uint32_t>(u->kind));
            ok = lib8_append(t, word, 4);
            // The starts add up the lengths in the same sequence in which the units are copied
            // below; the two loops must not differ.
            start += u->length;
        }
        const int64_t written = LIB8_MAP_PREFIX + int64_t{units} * LIB8_MAP_ENTRY;
        uint8_t zeros[16] = {};
        ok = ok && lib8_append(t, zeros, static_cast<long>(map_length - written));
    }
    // The units' bytes.
    for (unsigned i = 0; ok && i < order->size; ++i) {
        auto* u = lib8_slot_of<KvAllocUnit>(order, i);
        // Record header included. Kind and length do not change with the new place, so the bytes
        // can be taken over as they are.
        ok = copy_bytes(s, t, u->start, u->length);
    }
    vec_free(order);
    if (ok) {
        uint8_t end[LIB8_END_LENGTH] = {LIB8_END_TYPE, 0, 0, LIB8_END_LENGTH, 0, 0};
        ok = lib8_append(t, end, LIB8_END_LENGTH) && kv_file_truncate(t->file, -1) == 0;
        if (!ok && t->error.code == LIB_ERR_NONE) lib_error(t, LIB_ERR_FILE);
    }
    // The header last: it publishes the copy.
    if (ok) {
        // Continues from the target's own counter, so processes that have the old target cached
        // see a different value and reload.
        const int32_t counter = t->counter >= LIB8_COUNTER_WRAP ? 1 : t->counter + 1;
        uint8_t data[8];
        be_put_u32(data, 0, static_cast<uint32_t>(counter));
        be_put_u32(data, 4, static_cast<uint32_t>(map_start));
        ok = write_at(t, t->header_data, data, sizeof data) && flush(t);
    }
    // The target reloads its tables at its next refresh.
    drop_tables(t);
    // Done after a failure too, since the cached tables no longer describe the file. Counter 0 and
    // the cleared flag make the next refresh read it.
    t->counter = 0;
    t->state_flags &= ~LIB_STATE_MAP_LOADED;
    return ok ? 0 : -1;
}

// Without a member the answer is the library's own update counter, as of the last refresh or
// commit.
int32_t lib8_serial(KvLibrary* lib, KvLibMember* m) { return m != nullptr ? m->serial : lib8_of(lib)->counter; }

// Stores an entry whose fields the caller has changed in memory. The commit adds no new content;
// it raises the counter so that others see the entry.
int lib8_entry_commit(KvLibrary* lib, KvLibMember* m) {
    auto* l = lib8_of(lib);
    if (!can_write(l) || !write_info(l, m)) return -1;
    return commit(l);
}

// The functions are matched to the driver's fields by position, so their order must follow the
// declaration of KvLibDriver.
constexpr KvLibDriver kLib8Driver = {
    lib8_mode,          lib8_release,         lib8_refresh,     lib8_member_create, lib8_member_delete,
    lib8_write_begin,   lib8_write_end,       lib8_read_range,  lib8_cm_string,     lib8_reservation_set,
    lib8_member_complete, lib8_statistics,    lib8_copy_to,     lib8_serial,        lib8_entry_commit,
};

const KvLibDriver* lib8_driver() { return &kLib8Driver; }

// ---- Creating and opening ---------------------------------------------------------------

// Writes the layout of a new library.
bool create_layout(KvFile* file, int sub) {
    // The sizes are worked out at compile time: 14 + 30 * 82 = 2474, rounded to 2480 for the
    // directory, and 16 + 64 * 4 = 272 for the map. That puts the map at 2528 and the trailer at
    // 2800.
    constexpr int64_t dir_length = (LIB8_DIR_PREFIX + LIB8_INITIAL_SLOTS * LIB8_INFO + 15) & ~15;
    constexpr int64_t map_length = (LIB8_MAP_PREFIX + LIB8_INITIAL_MAP_SLOTS * LIB8_MAP_ENTRY + 15) & ~15;
    constexpr int64_t first = LIB8_HEADER_RECORD + LIB8_HEADER_LENGTH;
    constexpr int64_t map_start = first + dir_length;
    constexpr int64_t trailer = map_start + map_length;
    uint8_t image[trailer + LIB8_END_LENGTH] = {};
    // File header.
    image[0] = KV_MAGIC_0;
    image[1] = KV_MAGIC_1;
    be_put_u16(image, 2, KV_FILE_HEADER_LENGTH);
    be_put_u16(image, 6, LIB8_VERSION_WORD);
    image[8] = LIB8_FILE_KIND;
    image[9] = static_cast<uint8_t>(sub);
    be_put_u16(image, 10, LIB8_LIBRARY_VERSION);
    // Library header.
    put_long_header(image + LIB8_HEADER_RECORD, LIB8_HEADER_TYPE, LIB8_HEADER_LENGTH);
    uint8_t* data = image + LIB8_HEADER_RECORD + LIB8_LONG_HEADER;
    // The update counter starts at 1, because 0 is the value with which a handle marks tables that
    // are not loaded.
    be_put_u32(data, 0, 1);
    be_put_u32(data, 4, static_cast<uint32_t>(map_start));
    be_put_u16(data, 8, LIB8_MAP_ENTRY);
    be_put_u16(data, 10, LIB8_INFO);
    be_put_u32(data, 12, LIB8_FLAG_SERIAL);
    // Directory and map.
    put_long_header(image + first, AU_DIRECTORY, dir_length);
    put_long_header(image + map_start, AU_MAP, map_length);
    be_put_u32(image, map_start + LIB8_LONG_HEADER, static_cast<uint32_t>(trailer));
    // The directory gets index 0 and the map index 1. The other entries, the used count and the 30
    // slots keep the zeros of the image, which mean unused.
    be_put_u32(image, map_start + LIB8_MAP_PREFIX, static_cast<uint32_t>(first) | AU_DIRECTORY);
    be_put_u32(image, map_start + LIB8_MAP_PREFIX + 4, static_cast<uint32_t>(map_start) | AU_MAP);
    // End record.
    image[trailer] = LIB8_END_TYPE;
    image[trailer + 3] = LIB8_END_LENGTH;
    // The image goes out in one write and is flushed; a short write counts as a failure.
    return kv_file_seek(file, 0, 0) == 0 && kv_file_write(file, image, sizeof image) == static_cast<long>(sizeof image) &&
           kv_file_flush(file) == 0;
}

}  // namespace

// Replaces the hook for the whole process; null switches the reports off.
void lib8_set_point_hook(Lib8PointHook hook) { g_point_hook = hook; }

// Creates the layout in an empty file if the mode allows it, else checks the version of the
// existing one and adapts the file's mode to its sub byte. Tables are not read here: the unit
// indexes start unset and the first lib8_refresh fills them in.
KvLibrary* kv_lib8_open(KvFile* file, KvLibError* error) {
    int mode = kv_file_mode(file);
    unsigned version = LIB8_LIBRARY_VERSION;
    int sub = 0;
    bool warn_readonly = false;
    // A file that already has content is opened as it is, even when the caller asked for creation.
    if ((mode & KV_MODE_CREATE) && kv_file_size(file) == 0) {
        sub = (mode & KV_MODE_LOCK_FILES) ? LIB8_SUB_EXT_LOCKS : 0;
        if (!create_layout(file, sub)) {
            lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file) != 0 ? kv_file_error(file) : KV_EIO);
            return nullptr;
        }
    } else {
        KvFileHeader header{};
        if (kv_file_seek(file, 0, 0) != 0 || kv_file_header_read(file, &header) != 0 || kv_file_error(file) != 0) {
            lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file) != 0 ? kv_file_error(file) : KV_EIO);
            return nullptr;
        }
        // Compares the high byte alone, so 0x0200 and 0x0201 are both accepted. The full value is
        // kept, since its low byte matters for private copies.
        if (((header.extra >> 8) & 0xFF) != 2) {
            lib_error_fill(error, LIB_ERR_BADVERS, static_cast<int>(header.version));
            return nullptr;
        }
        version = header.extra;
        sub = header.sub_kind;
        // A library marked read-only loses locks and write access; one with the other sub byte
        // gets lock files if it is locked at all. The file is reopened just when this changes the
        // mode.
        int adjusted = mode;
        if (sub == LIB8_SUB_MARKED_RO) adjusted &= ~(KV_MODE_LOCK | KV_MODE_LOCK_FILES);
        if (sub == LIB8_SUB_EXT_LOCKS && (adjusted & KV_MODE_LOCK)) adjusted |= KV_MODE_LOCK_FILES;
        if (sub == LIB8_SUB_MARKED_RO && (mode & KV_MODE_WRITE)) {
            adjusted &= ~(KV_MODE_WRITE | KV_MODE_CREATE);
            warn_readonly = true;
        }
        if (adjusted != mode && kv_file_reopen(file, adjusted) != 0) {
            lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file) != 0 ? kv_file_error(file) : KV_EIO);
            return nullptr;
        }
    }
    void* block = mem_zalloc(sizeof(Lib8Library));
    if (block == nullptr) {
        lib_error_fill(error, LIB_ERR_MALLOC, 0);
        return nullptr;
    }
    auto* l = new (block) Lib8Library{};
    l->au_table = vec_new(sizeof(void*));
    l->au_list = vec_new(sizeof(void*));
    l->slots = vec_new(sizeof(void*));
    if (l->au_table == nullptr || l->au_list == nullptr || l->slots == nullptr ||
        kv_lib_register(l, &kLib8Driver, file) != 0) {
        vec_free(l->au_table);
        vec_free(l->au_list);
        vec_free(l->slots);
        sm_ffree(block);
        lib_error_fill(error, LIB_ERR_MALLOC, 0);
        return nullptr;
    }
    l->version = version;
    l->map_index = l->dir_index = l->cm_index = LIB_NO_UNIT;
    if (sub == LIB8_SUB_MARKED_RO) l->user_flags |= LIB_USER_MARKED_RO;
    // The error is filled in although the open succeeds: the caller asked for writing and gets a
    // read-only library. Success must be told from the returned handle, not from an empty error.
    if (warn_readonly) lib_error_fill(error, LIB_ERR_READONLY, 0);
    return l;
}

void kv_lib8_register() { kv_lib_driver_register(LIB_FORMAT_8, kv_lib8_open); }
