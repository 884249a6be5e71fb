// Binary buffers and the dm_bin_ functions; see binbuf.h.
#include "dbi/binbuf.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "dm_dbi.h"
#include "dm_sql.h"
#include "foundation/errmsg.h"
#include "foundation/textutil.h"
#include "screens/itemref.h"
#include "sm_alloc.h"

// Keeps named buffers in a singly linked list headed by one global and hands out their occurrences
// by number. A declaration only sizes a buffer; the block of an occurrence is allocated when its
// data is first asked for with create set. The dm_bin_ functions look the buffer up by name on
// each call and pass the result on, null included, so an unknown name gives null or 0. Pointers to
// a buffer or its data end when it is declared again or freed, and data pointers also end when
// their occurrence is deleted.
struct BinaryBuffer {
    BinaryBuffer* next;
    char name[DBI_BIN_NAME_MAX + 1];
    int count;
    int length;
    // One storage block per occurrence: a 32-bit data length, then `length` bytes.
    std::vector<unsigned char*> occurrences;
};

namespace {

BinaryBuffer* g_buffers = nullptr;

constexpr size_t kLengthWord = sizeof(int32_t);

// Gives the raw block with its length word, not the data behind it. Null means either an
// occurrence out of range or one not yet created; the callers treat both alike.
unsigned char* storage_of(const BinaryBuffer* buffer, int occurrence) {
    if (buffer == nullptr || occurrence < 1 || occurrence > buffer->count) return nullptr;
    return buffer->occurrences[static_cast<size_t>(occurrence - 1)];
}

int32_t stored_length(const unsigned char* storage) {
    int32_t length = 0;
    // The block is plain bytes, so the length is copied out instead of being read through a cast
    // pointer.
    std::memcpy(&length, storage, kLengthWord);
    return length;
}

void buffer_free(BinaryBuffer* buffer) {
    // Blocks come from sm_fmalloc and the record from new, so the two must go back by different
    // routes.
    for (unsigned char* storage : buffer->occurrences) sm_ffree(storage);
    delete buffer;
}

void buffer_remove(const char* name) {
    // p points at the link leading to a record, so unlinking the head needs no case of its own.
    for (BinaryBuffer** p = &g_buffers; *p != nullptr; p = &(*p)->next) {
        if (std::strcmp((*p)->name, name) == 0) {
            BinaryBuffer* gone = *p;
            *p = gone->next;
            buffer_free(gone);
            return;
        }
    }
}

// The name as it is kept: cut to DBI_BIN_NAME_MAX characters.
void name_keep(const char* name, char* out) {
    // A 40-character name keeps its first 31 characters, and a null name becomes the empty string.
    std::snprintf(out, DBI_BIN_NAME_MAX + 1, "%s", name != nullptr ? name : "");
}

}  // namespace

BinaryBuffer* dbi_bin_find(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    for (BinaryBuffer* buffer = g_buffers; buffer != nullptr; buffer = buffer->next)
        if (std::strcmp(buffer->name, name) == 0) return buffer;
    return nullptr;
}

int dbi_bin_declare(const char* name, int occurrences, int length) {
    char kept[DBI_BIN_NAME_MAX + 1];
    name_keep(name, kept);
    // The old buffer goes before the new one is allocated, so running out of memory below leaves
    // no buffer of this name.
    buffer_remove(kept);
    if (occurrences <= 0) occurrences = 1;
    if (length <= 0) length = DBI_BIN_DEFAULT_LENGTH;
    auto* buffer = new (std::nothrow) BinaryBuffer{};
    if (buffer == nullptr) return SM_MALLOC;
    std::memcpy(buffer->name, kept, sizeof kept);
    buffer->count = occurrences;
    buffer->length = length;
    try {
        // A null entry marks an occurrence without storage.
        buffer->occurrences.assign(static_cast<size_t>(occurrences), nullptr);
    } catch (const std::bad_alloc&) {
        delete buffer;
        return SM_MALLOC;
    }
    // Linked in last, so the failure paths above can delete the record without touching the list.
    buffer->next = g_buffers;
    g_buffers = buffer;
    return 0;
}

int dbi_bin_count(const BinaryBuffer* buffer) { return buffer != nullptr ? buffer->count : 0; }
int dbi_bin_length(const BinaryBuffer* buffer) { return buffer != nullptr ? buffer->length : 0; }

unsigned char* dbi_bin_occur_data(BinaryBuffer* buffer, int occurrence, bool create) {
    if (buffer == nullptr || occurrence < 1 || occurrence > buffer->count) return nullptr;
    // A reference to the slot, so that the allocation below is stored in the buffer itself.
    unsigned char*& storage = buffer->occurrences[static_cast<size_t>(occurrence - 1)];
    if (storage == nullptr && create) {
        storage = static_cast<unsigned char*>(sm_fmalloc(kLengthWord + static_cast<size_t>(buffer->length)));
        // Clearing also sets the length word to 0. With length 10 the block is 14 bytes and
        // callers get the address of byte 4.
        if (storage != nullptr) std::memset(storage, 0, kLengthWord + static_cast<size_t>(buffer->length));
    }
    return storage != nullptr ? storage + kLengthWord : nullptr;
}

int dbi_bin_occur_dlength(const BinaryBuffer* buffer, int occurrence) {
    const unsigned char* storage = storage_of(buffer, occurrence);
    return storage != nullptr ? stored_length(storage) : 0;
}

void dbi_bin_occur_set_dlength(BinaryBuffer* buffer, int occurrence, int length) {
    unsigned char* storage = storage_of(buffer, occurrence);
    if (storage == nullptr) return;
    // Compared as unsigned: a negative length is the whole buffer.
    int32_t kept = static_cast<unsigned>(length) > static_cast<unsigned>(buffer->length) ? buffer->length : length;
    // With a buffer length of 255, a length of 40 is kept and 300 becomes 255.
    std::memcpy(storage, &kept, kLengthWord);
}

void dbi_bin_occur_delete(BinaryBuffer* buffer, int occurrence) {
    if (storage_of(buffer, occurrence) == nullptr) return;
    unsigned char*& storage = buffer->occurrences[static_cast<size_t>(occurrence - 1)];
    sm_ffree(storage);
    // The null makes the occurrence count as empty and lets a later create allocate it again.
    storage = nullptr;
}

int dbi_bin_occur_empty(const BinaryBuffer* buffer, int occurrence) {
    return storage_of(buffer, occurrence) == nullptr ? 1 : 0;
}

void dbi_bin_free_all() {
    while (g_buffers != nullptr) {
        BinaryBuffer* next = g_buffers->next;
        buffer_free(g_buffers);
        g_buffers = next;
    }
}

// Declarations take effect as they are read, so an error in the third entry leaves the first two
// declared.
int dbi_binary_stmt(const char* text) {
    const char* p = txt_skip_blanks(text != nullptr ? text : "");
    if (*p == '\0') {
        dbi_bin_free_all();
        return 0;
    }
    for (;;) {
        ItemRefParse parse{};
        constexpr int kParseOnly = 2;
        if (fld_ref_parse(&parse, &p, 0, 0, kParseOnly) != 0) return DM_BAD_ARGS;
        // The number in parentheses arrives as the substring start, so pic[3](1000) declares 3
        // occurrences of 1000 bytes. A second number there is refused.
        if ((parse.name_kind & REF_PARSE_NAME) == 0 || parse.name[0] == '\0' || parse.substring_length != 0)
            return DM_BAD_ARGS;
        int occurrences = (parse.subscript_flags & REF_SUB_PRESENT) != 0 ? parse.subscript : 0;
        int result = dbi_bin_declare(parse.name, occurrences, parse.substring_start);
        if (result != 0) return result;
        p = txt_skip_blanks(p);
        if (*p == '\0') return 0;
        if (*p != ',') return DM_BAD_ARGS;
        p = txt_skip_blanks(p + 1);
    }
}

extern "C" {

void* dm_bin_create_occur(const char* name, int occurrence) {
    return dbi_bin_occur_data(dbi_bin_find(name), occurrence, true);
}

void* dm_bin_get_occur(const char* name, int occurrence) {
    return dbi_bin_occur_data(dbi_bin_find(name), occurrence, false);
}

int dm_bin_delete_occur(const char* name, int occurrence) {
    dbi_bin_occur_delete(dbi_bin_find(name), occurrence);
    // The result is 0 whether or not there was something to delete.
    return 0;
}

int dm_bin_get_dlength(const char* name, int occurrence) {
    return dbi_bin_occur_dlength(dbi_bin_find(name), occurrence);
}

int dm_bin_set_dlength(const char* name, int occurrence, int length) {
    dbi_bin_occur_set_dlength(dbi_bin_find(name), occurrence, length);
    return 0;
}

int dm_bin_length(const char* name) { return dbi_bin_length(dbi_bin_find(name)); }

int dm_bin_max_occur(const char* name) { return dbi_bin_count(dbi_bin_find(name)); }

}  // extern "C"
