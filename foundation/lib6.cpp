// Library files in format 6, read only.
//
// Libraries of earlier runtime versions. The file is a binary object file of
// kind 6 (records as in kvrecord.h); the version word of the file header
// chooses one of two layouts:
//
//   version word     layout
//   0x0602           refused (BADVERS, detail the version word)
//   high byte 5      indexed, without a type record
//   0x0601           indexed, with a type record
//   any other        record layout
//
// Indexed layout, after the file header (every record required, in this order):
//   10   short header  name table: the member names, zero-terminated, one after another
//   11   short header  directory: count (header's count, signed 16 bits) entries of
//                      8 bytes: name offset into the name table (2, signed),
//                      data offset from the start of record 20's content (4),
//                      size (2, signed)
//   20   long header   the members' data
//   30   short header  (0x0601 only) one 4-byte entry per directory entry: object
//                      type (2, signed; -1 unknown) and size high part (2,
//                      unsigned, adds 65536 times its value to the size)
//   255  short header  end
//
// Record layout, after the file header, records up to the end record:
//   40   short header  member header; subtype 1 or 2 marks a deleted member (this
//                      record and the following 41 are free space), any other
//                      subtype is the member's object type. Content: reservation
//                      stamp (user 9 bytes zero-terminated, date-time text 16
//                      bytes), modified stamp (the same 25 bytes), then the name
//                      filling the rest of the record
//   41   long header   directly after each record 40: the member's data
//   42   either        subtype 1 or 2 free space, otherwise the
//                      configuration-management record (its content is the text)
//   255  either        end
//
// A stamp with an empty user keeps no time; otherwise its text is read by the
// date-time edit "n%4y%0m%0d %0h%0M%0s", or "n%2y/%0m/%0d@ %0h:%0M", else the
// current time is taken. Of two members of exactly the same name the first is
// the member.
//
// The reader checks every record against the file's size, every name offset
// against the name table and every member's data against record 20 (indexed)
// or the file (record layout): anything outside is a FORMAT error, so that no
// member read ever leaves its member's data.
#include "foundation/lib6.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/rtvector.h"
#include "screens/datetime.h"

namespace {

// Version words and record types of the format.
constexpr unsigned LIB6_REFUSED_VERSION = 0x0602;
constexpr unsigned LIB6_TYPED_VERSION = 0x0601;
constexpr unsigned LIB6_UNTYPED_MAJOR = 5;
constexpr int REC_NAMES = 10;
constexpr int REC_DIRECTORY = 11;
constexpr int REC_DATA = 20;
constexpr int REC_TYPES = 30;
constexpr int REC_MEMBER = 40;
constexpr int REC_MEMBER_DATA = 41;
constexpr int REC_CM = 42;
constexpr int REC_END = KV_REC_END;
constexpr int DIR_ENTRY = 8;
constexpr int TYPE_ENTRY = 4;
constexpr int TYPE_KEEP = -1;             // type entry that leaves the type unknown
constexpr int SUBTYPE_DELETED_1 = 1;      // subtypes of free space
constexpr int SUBTYPE_DELETED_2 = 2;
constexpr int LIB6_STAMP_USER = 9;
constexpr int STAMP_TIME = 16;
constexpr int STAMP_SIZE = LIB6_STAMP_USER + STAMP_TIME;
constexpr int MEMBER_PREFIX = 2 * STAMP_SIZE;   // the two stamps before the name

constexpr const char* kStampEdit = "n%4y%0m%0d %0h%0M%0s";
constexpr const char* kStampEditShort = "n%2y/%0m/%0d@ %0h:%0M";

Lib6Library* lib6_of(KvLibrary* lib) { return static_cast<Lib6Library*>(lib); }

long content_length(const KvRecordHeader& h) { return h.length - kv_rec_header_size(h); }
bool deleted(int subtype) { return subtype == SUBTYPE_DELETED_1 || subtype == SUBTYPE_DELETED_2; }

// Reads the record header at the file's position; a header that cannot be read
// or a record that does not fit in the file is FORMAT.
bool read_header(Lib6Library* l, long file_size, KvRecordHeader* h) {
    if (kv_rec_header_read(l->file, h) != 0 || kv_file_error(l->file) != 0 || h->length > file_size - h->position) {
        kv_file_clear_error(l->file);
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    return true;
}

// Reads a record header that must have the given type and header form.
bool expect(Lib6Library* l, long file_size, KvRecordHeader* h, int type, bool short_form) {
    if (!read_header(l, file_size, h)) return false;
    if (h->type != type || (h->short_form != 0) != short_form) {
        lib_error(l, LIB_ERR_FORMAT);
        return false;
    }
    return true;
}

// Reads n bytes at the file's position; FILE when the read comes back short.
bool read_bytes(Lib6Library* l, void* buffer, long n) {
    if (n == 0) return true;
    if (kv_file_read(l->file, buffer, n) != n) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    return true;
}

bool seek_to(Lib6Library* l, long position) {
    if (kv_file_seek(l->file, position, 0) != position) {
        lib_error(l, LIB_ERR_FILE);
        return false;
    }
    return true;
}

// The content of the record just read, in a new block (with a terminating zero
// byte after it), or null (MALLOC or FILE recorded).
uint8_t* read_content(Lib6Library* l, const KvRecordHeader& h) {
    const long n = content_length(h);
    auto* buffer = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(n) + 1));
    if (buffer == nullptr) {
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    if (!read_bytes(l, buffer, n)) {
        sm_ffree(buffer);
        return nullptr;
    }
    buffer[n] = 0;
    return buffer;
}

// A new member record with a copy of name (length bytes); null with MALLOC.
KvLibMember* member_new(Lib6Library* l, const char* name, size_t length) {
    auto* m = static_cast<KvLibMember*>(mem_zalloc(sizeof(KvLibMember)));
    char* copy = static_cast<char*>(sm_fmalloc(length + 1));
    if (m == nullptr || copy == nullptr) {
        sm_ffree(m);
        sm_ffree(copy);
        lib_error(l, LIB_ERR_MALLOC);
        return nullptr;
    }
    std::memcpy(copy, name, length);
    copy[length] = '\0';
    m->name = copy;
    m->type = MEMBER_TYPE_UNKNOWN;
    m->flags = MEMBER_FULL_NAME;
    m->slot = -1;
    m->au_index = m->new_unit = LIB_NO_UNIT;
    m->name_length = static_cast<int>(length);
    return m;
}

bool member_append(Lib6Library* l, KvLibMember* m) {
    if (vec_insert_ptr(l->members, m, l->members->size) != 0) {
        lib_member_free(m);
        lib_error(l, LIB_ERR_MALLOC);
        return false;
    }
    return true;
}

int lib6_compare_members(const void* a, const void* b) {
    return lib_member_compare(static_cast<const KvLibMember*>(a), static_cast<const KvLibMember*>(b));
}

// A stamp of the record layout: user (9 bytes) and date-time text (16 bytes).
void stamp_read(const uint8_t* bytes, KvStamp* stamp) {
    const std::string user(reinterpret_cast<const char*>(bytes),
                           strnlen(reinterpret_cast<const char*>(bytes), LIB6_STAMP_USER));
    if (user.empty()) {
        *stamp = KvStamp{};
        return;
    }
    const std::string text(reinterpret_cast<const char*>(bytes + LIB6_STAMP_USER),
                           strnlen(reinterpret_cast<const char*>(bytes + LIB6_STAMP_USER), STAMP_TIME));
    int64_t seconds = -1;
    if (dt_parse(kStampEdit, text.c_str()) == 0 || dt_parse(kStampEditShort, text.c_str()) == 0) {
        seconds = dt_work_seconds();
    }
    const int32_t time = seconds >= 0 && seconds <= INT32_MAX ? static_cast<int32_t>(seconds) : lib_time_now();
    lib_stamp_set(stamp, user.c_str(), time);
}

// ---- Reading the directory ---------------------------------------------------------

int read_indexed(Lib6Library* l, long file_size) {
    KvLibStats& st = l->stats;
    st.overhead = kv_file_seek(l->file, 0, 1);
    KvRecordHeader h{};

    // Names.
    if (!expect(l, file_size, &h, REC_NAMES, true)) return -1;
    st.overhead += KV_REC_SHORT_SIZE;
    st.index_used += content_length(h);
    const long names_length = content_length(h);
    uint8_t* names = read_content(l, h);
    if (names == nullptr) return -1;

    // Directory.
    bool ok = expect(l, file_size, &h, REC_DIRECTORY, true);
    uint8_t* directory = nullptr;
    const int count = std::max(0, static_cast<int>(static_cast<int16_t>(h.count)));
    if (ok) {
        st.overhead += KV_REC_SHORT_SIZE;
        st.index_used += content_length(h);
        if (content_length(h) < long{count} * DIR_ENTRY) {
            lib_error(l, LIB_ERR_FORMAT);
            ok = false;
        }
    }
    if (ok) ok = (directory = read_content(l, h)) != nullptr;
    for (int i = 0; ok && i < count; ++i) {
        const uint8_t* e = directory + i * DIR_ENTRY;
        const int name_offset = be_get_s16(e, 0);
        // The name must begin inside the table and end there.
        if (name_offset < 0 || name_offset >= names_length ||
            std::memchr(names + name_offset, 0, static_cast<size_t>(names_length - name_offset)) == nullptr) {
            lib_error(l, LIB_ERR_FORMAT);
            ok = false;
            break;
        }
        const char* name = reinterpret_cast<const char*>(names + name_offset);
        KvLibMember* m = member_new(l, name, std::strlen(name));
        ok = m != nullptr;
        if (ok) {
            m->data_offset = be_get_s32(e, 2);
            m->size = be_get_s16(e, 6);
            ok = member_append(l, m);
        }
    }
    sm_ffree(names);
    sm_ffree(directory);
    if (!ok) return -1;

    // Data.
    if (!expect(l, file_size, &h, REC_DATA, false)) return -1;
    st.overhead += KV_REC_LONG_SIZE;
    st.content += content_length(h);
    const long data_start = h.position + KV_REC_LONG_SIZE;
    const long data_length = content_length(h);
    if (!seek_to(l, h.position + h.length)) return -1;

    // Types.
    if (l->layout & LIB6_TYPE_RECORD) {
        if (!expect(l, file_size, &h, REC_TYPES, true)) return -1;
        st.overhead += KV_REC_SHORT_SIZE;
        st.index_used += content_length(h);
        const unsigned members = l->members->size;
        if (content_length(h) < long{TYPE_ENTRY} * members) {
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        uint8_t* types = read_content(l, h);
        if (types == nullptr) return -1;
        for (unsigned i = 0; i < members; ++i) {
            auto* m = static_cast<KvLibMember*>(vec_ptr_slots(l->members)[i]);
            const int type = be_get_s16(types, i * TYPE_ENTRY);
            if (type != TYPE_KEEP) m->type = type;
            // The high half of a size that cannot be held is damage, not a
            // size: refuse it instead of letting the sum wrap.
            const int64_t high = static_cast<uint16_t>(be_get_s16(types, i * TYPE_ENTRY + 2));
            const int64_t size = int64_t{m->size} + high * 65536;
            if (size > INT32_MAX) {
                sm_ffree(types);
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            m->size = static_cast<int32_t>(size);
        }
        sm_ffree(types);
    }

    // End.
    l->trailer = static_cast<int32_t>(kv_file_seek(l->file, 0, 1));
    if (!expect(l, file_size, &h, REC_END, true)) return -1;
    st.overhead += KV_REC_SHORT_SIZE;

    // Data offsets become file offsets; the data must lie inside record 20. A
    // negative size (an entry without its high part) reads as empty.
    for (unsigned i = 0; i < l->members->size; ++i) {
        auto* m = static_cast<KvLibMember*>(vec_ptr_slots(l->members)[i]);
        const long extent = std::max<int32_t>(m->size, 0);
        if (m->data_offset < 0 || m->data_offset > data_length || extent > data_length - m->data_offset) {
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        m->data_offset += static_cast<int32_t>(data_start);
        if (m->type == MEMBER_TYPE_UNKNOWN) {
            uint8_t probe[KV_KIND_PROBE_SIZE] = {};
            const long n = std::min<long>(extent, sizeof probe);
            if (!seek_to(l, m->data_offset) || !read_bytes(l, probe, n)) return -1;
            m->type = kv_data_object_kind(probe, n, extent);
        }
    }
    vec_sort_ptr(l->members, lib6_compare_members);
    return 0;
}

bool name_known(Lib6Library* l, const char* name) {
    for (unsigned i = 0; i < l->members->size; ++i) {
        if (std::strcmp(static_cast<KvLibMember*>(vec_ptr_slots(l->members)[i])->name, name) == 0) return true;
    }
    return false;
}

int lib6_read_records(Lib6Library* l, long file_size) {
    KvLibStats& st = l->stats;
    st.overhead = kv_file_seek(l->file, 0, 1);
    for (;;) {
        KvRecordHeader h{};
        if (!read_header(l, file_size, &h)) return -1;
        long end = h.position + h.length;
        if (h.type == REC_MEMBER) {
            if (!h.short_form) {
                lib_error(l, LIB_ERR_FORMAT);
                return -1;
            }
            uint8_t* content = nullptr;
            if (deleted(h.subtype)) {
                st.free += h.length;
            } else {
                st.overhead += h.length;
                if (content_length(h) < MEMBER_PREFIX) {
                    lib_error(l, LIB_ERR_FORMAT);
                    return -1;
                }
                if ((content = read_content(l, h)) == nullptr) return -1;
            }
            KvRecordHeader d{};
            if (!seek_to(l, end) || !expect(l, file_size, &d, REC_MEMBER_DATA, false)) {
                sm_ffree(content);
                return -1;
            }
            if (content == nullptr) {
                st.free += d.length;
            } else {
                const char* name = reinterpret_cast<const char*>(content + MEMBER_PREFIX);
                const size_t name_length = strnlen(name, static_cast<size_t>(content_length(h) - MEMBER_PREFIX));
                const std::string member_name(name, name_length);
                if (!name_known(l, member_name.c_str())) {
                    KvLibMember* m = member_new(l, member_name.data(), member_name.size());
                    if (m == nullptr) {
                        sm_ffree(content);
                        return -1;
                    }
                    stamp_read(content, &m->reserved);
                    stamp_read(content + STAMP_SIZE, &m->modified);
                    if (m->reserved.user[0] != '\0') ++l->reserved_count;
                    m->type = h.subtype;
                    m->size = static_cast<int32_t>(content_length(d));
                    m->header_offset = static_cast<int32_t>(h.position);
                    m->data_offset = static_cast<int32_t>(d.position + KV_REC_LONG_SIZE);
                    if (!member_append(l, m)) {
                        sm_ffree(content);
                        return -1;
                    }
                }
                // A dropped second member's data count as content too.
                st.overhead += KV_REC_LONG_SIZE;
                st.content += content_length(d);
                sm_ffree(content);
            }
            end = d.position + d.length;
        } else if (h.type == REC_CM) {
            if (deleted(h.subtype)) {
                st.free += h.length;
            } else {
                st.overhead += kv_rec_header_size(h);
                st.content += content_length(h);
                l->cm_offset = static_cast<int32_t>(h.position);
            }
        } else if (h.type == REC_END) {
            st.overhead += h.length;
            l->trailer = static_cast<int32_t>(h.position);
            vec_sort_ptr(l->members, lib6_compare_members);
            return 0;
        } else {
            lib_error(l, LIB_ERR_FORMAT);
            return -1;
        }
        if (!seek_to(l, end)) return -1;
    }
}

// ---- Driver operations ---------------------------------------------------------------

int lib6_mode(KvLibrary* lib) { return lib6_of(lib)->cm_offset != 0 ? LIB_CAP_CM : 0; }

void lib6_release(KvLibrary* lib) {
    auto* l = lib6_of(lib);
    kv_lib_unregister(lib);
    if (l->members != nullptr) {
        for (unsigned i = 0; i < l->members->size; ++i) {
            lib_member_free(static_cast<KvLibMember*>(vec_ptr_slots(l->members)[i]));
        }
        vec_free(l->members);
    }
    l->~Lib6Library();
    sm_ffree(l);
}

int lib6_refresh(KvLibrary*) { return 0; }
KvLibMember* lib6_member_create(KvLibrary*, const char*) { return nullptr; }
int lib6_member_delete(KvLibrary*, KvLibMember*) { return -1; }

int lib6_write_begin(KvMemberFile* file) {
    file->size = std::max<int32_t>(file->member->size, 0);
    return 0;
}

int lib6_write_end(KvMemberFile*) { return 0; }

int lib6_read_range(KvLibrary* lib, KvLibMember* m, long offset, long* length) {
    auto* l = lib6_of(lib);
    const long size = std::max<int32_t>(m->size, 0);
    const long at = std::clamp(offset, 0L, size);
    *length = std::clamp(*length, 0L, size - at);
    return seek_to(l, m->data_offset + at) ? 0 : -1;
}

int lib6_cm_string(KvLibrary* lib, int set, char* text, size_t size) {
    auto* l = lib6_of(lib);
    if (set != 0) return -1;
    if (l->cm_offset == 0) return 0;
    KvRecordHeader h{};
    if (!seek_to(l, l->cm_offset) || !read_header(l, kv_file_size(l->file), &h)) return -1;
    if (size == 0) return 1;
    const long n = std::min<long>(content_length(h), static_cast<long>(size) - 1);
    if (!read_bytes(l, text, n)) return -1;
    text[n] = '\0';
    return 1;
}

int lib6_reservation_set(KvLibrary*, KvLibMember*, const char*, int32_t) { return -1; }
int lib6_member_complete(KvLibrary*, KvLibMember*) { return 0; }

int lib6_statistics(KvLibrary* lib, KvLibStats* stats) {
    *stats = lib6_of(lib)->stats;
    return 0;
}

int lib6_copy_to(KvLibrary*, KvLibrary*) { return -1; }
int32_t lib6_serial(KvLibrary*, KvLibMember*) { return 0; }
int lib6_entry_commit(KvLibrary*, KvLibMember*) { return 0; }

constexpr KvLibDriver kLib6Driver = {
    lib6_mode,          lib6_release,         lib6_refresh,     lib6_member_create, lib6_member_delete,
    lib6_write_begin,   lib6_write_end,       lib6_read_range,  lib6_cm_string,     lib6_reservation_set,
    lib6_member_complete, lib6_statistics,    lib6_copy_to,     lib6_serial,        lib6_entry_commit,
};

}  // namespace

KvLibrary* kv_lib6_open(KvFile* file, KvLibError* error) {
    const int mode = kv_file_mode(file);
    bool older = false;
    if (mode & (KV_MODE_WRITE | KV_MODE_LOCK)) {
        if (kv_file_reopen(file, 0) != 0) {
            lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file) != 0 ? kv_file_error(file) : KV_EIO);
            return nullptr;
        }
        older = (mode & KV_MODE_WRITE) != 0;
    }
    KvFileHeader header{};
    if (kv_file_seek(file, 0, 0) != 0 || kv_file_header_read(file, &header) != 0 || kv_file_error(file) != 0) {
        lib_error_fill(error, LIB_ERR_FILE, kv_file_error(file) != 0 ? kv_file_error(file) : KV_EIO);
        return nullptr;
    }
    if (header.version == LIB6_REFUSED_VERSION) {
        lib_error_fill(error, LIB_ERR_BADVERS, static_cast<int>(header.version));
        return nullptr;
    }
    void* block = mem_zalloc(sizeof(Lib6Library));
    if (block == nullptr) {
        lib_error_fill(error, LIB_ERR_MALLOC, KV_ENOMEM);
        return nullptr;
    }
    auto* l = new (block) Lib6Library{};
    if (kv_lib_register(l, &kLib6Driver, file) != 0) {
        l->~Lib6Library();
        sm_ffree(block);
        lib_error_fill(error, LIB_ERR_MALLOC, KV_ENOMEM);
        return nullptr;
    }
    if (((header.version >> 8) & 0xFF) == LIB6_UNTYPED_MAJOR) {
        l->layout = 0;
    } else if (header.version == LIB6_TYPED_VERSION) {
        l->layout = LIB6_TYPE_RECORD;
    } else {
        l->layout = LIB6_RECORD_LAYOUT;
    }
    const long file_size = kv_file_size(file);
    int read = -1;
    if (file_size < 0) lib_error(l, LIB_ERR_FILE);
    else read = (l->layout & LIB6_RECORD_LAYOUT) ? lib6_read_records(l, file_size) : read_indexed(l, file_size);
    if (read != 0) {
        if (error != nullptr) *error = l->error;
        lib6_release(l);
        return nullptr;
    }
    if (older) lib_error_fill(error, LIB_ERR_ROVERS, 1);
    return l;
}

void kv_lib6_register() { kv_lib_driver_register(LIB_FORMAT_6, kv_lib6_open); }
