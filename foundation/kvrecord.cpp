// Binary object files: record headers, the file header, the end record, and the
// object types with their default extensions. The stored layout is described in
// kvrecord.h.
#include "foundation/kvrecord.h"

#include <cstring>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/msgtable.h"
#include "foundation/oshooks.h"

namespace {

// Reads and writes the typed records that make up a binary object file, and answers questions
// about object kinds. Writers fill a KvRecordHeader, call kv_rec_begin, write the body and call
// kv_rec_end, which goes back to store the real length. Readers start with kv_file_header_read and
// then step from header to header by position plus length. The two functions over raw bytes apply
// the same header rules without a KvFile. Extension and acceptance answers depend on the
// process-wide hooks, so they can change as hooks are installed.
int header_size(const KvRecordHeader* header) { return header->short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE; }

}  // namespace

// ---- Records ------------------------------------------------------------------

int kv_rec_header_read(KvFile* file, KvRecordHeader* header) {
    std::memset(header, 0, sizeof *header);
    // Seeking by 0 from the current position only asks where the file stands; the start is kept
    // because the next record is found from it.
    header->position = kv_file_seek(file, 0, 1);
    if (header->position < 0) return -1;
    uint8_t b[KV_REC_LONG_SIZE];
    if (!kv_file_read_exact(file, b, KV_REC_SHORT_SIZE)) return -1;
    // The magic pair is tested before the bytes count as type and subtype, so an ordinary record
    // of type 0x4B cannot use subtype 0x56 or 0x57: it would come back as a file header.
    if (b[0] == KV_MAGIC_0 && (b[1] == KV_MAGIC_1 || b[1] == KV_MAGIC_1_VARIANT)) {
        header->type = KV_REC_FILE_HEADER;
        header->subtype = b[1] == KV_MAGIC_1 ? 0 : 1;
    } else {
        header->type = b[0];
        header->subtype = b[1];
    }
    header->count = be_get_u16(b, 4);
    const unsigned short_length = be_get_u16(b, 2);
    if (short_length != 0) {
        header->short_form = 1;
        header->length = short_length;
        // A record shorter than its own header would make a reader stand still
        // or step backwards.
        if (short_length < KV_REC_SHORT_SIZE) kv_file_set_error(file, KV_EIO);
        return 0;
    }
    // A zero short length means six more header bytes follow. They are read only now, because a
    // short record at the end of the file may have nothing after its first six.
    if (!kv_file_read_exact(file, b + KV_REC_SHORT_SIZE, KV_REC_LONG_SIZE - KV_REC_SHORT_SIZE)) return -1;
    header->short_form = 0;
    header->length = static_cast<long>(be_get_u32(b, 6));
    // Exactly 12 is refused too, so a long record must have a body, while a short record of 6 is
    // valid, as the end record shows.
    if (header->length <= KV_REC_LONG_SIZE) kv_file_set_error(file, KV_EIO);
    return 0;
}

int kv_rec_header_write(KvFile* file, const KvRecordHeader* header) {
    // Starting from zeros leaves bytes 2-3 at 0 in the long form, which is what marks it as long
    // for a reader.
    uint8_t b[KV_REC_LONG_SIZE] = {};
    // KV_REC_FILE_HEADER is 256 and does not fit the type byte; the cast in the other branch would
    // store it as type 0.
    if (header->type == KV_REC_FILE_HEADER) {
        b[0] = KV_MAGIC_0;
        b[1] = KV_MAGIC_1;
    } else {
        b[0] = static_cast<uint8_t>(header->type);
        b[1] = static_cast<uint8_t>(header->subtype);
    }
    be_put_u16(b, 4, header->count);
    long n = KV_REC_SHORT_SIZE;
    if (header->short_form) {
        if (header->length < 0 || header->length > KV_REC_SHORT_MAX) {
            kv_file_set_error(file, KV_EINVAL);
            return -1;
        }
        be_put_u16(b, 2, static_cast<unsigned>(header->length));
    } else {
        if (header->length < 0 || header->length > 0xFFFFFFFFL) {
            kv_file_set_error(file, KV_EINVAL);
            return -1;
        }
        be_put_u32(b, 6, static_cast<uint32_t>(header->length));
        n = KV_REC_LONG_SIZE;
    }
    return kv_file_write(file, b, n) == n ? 0 : -1;
}

int kv_file_header_read(KvFile* file, KvFileHeader* file_header) {
    std::memset(file_header, 0, sizeof *file_header);
    KvRecordHeader header;
    if (kv_rec_header_read(file, &header) != 0) return -1;
    // The header read returns 0 even for an impossible length, so the sticky error must be checked
    // before the length is used.
    if (kv_file_error(file) != 0) return -1;
    if (header.type != KV_REC_FILE_HEADER || header.length > KV_FILE_HEADER_MAX) return -1;
    const long body = header.length - header_size(&header);
    if (body < KV_FILE_HEADER_MIN_BODY) return -1;
    uint8_t b[6] = {};
    // With a record length of 12 the body is 6 and all of it is read; with 10 it is 4, so version,
    // kind and sub-kind are read and extra stays 0.
    const long take = body < 6 ? body : 6;
    if (!kv_file_read_exact(file, b, take)) return -1;
    file_header->version = be_get_u16(b, 0);
    file_header->kind = b[2];
    file_header->sub_kind = header.subtype == 1 ? KV_SUBKIND_VARIANT : b[3];
    file_header->extra = take == 6 ? be_get_u16(b, 4) : 0;
    // The body may be longer than the bytes taken, so the file is moved to the record's stated end
    // rather than left after the read.
    const long end = header.position + header.length;
    return kv_file_seek(file, end, 0) == end ? 0 : -1;
}

// Builds header and body in one buffer, as the length is fixed. A header read from a "KW" file and
// written back becomes "KV" with sub-kind 2 in byte 9, so it still reads back as
// KV_SUBKIND_VARIANT.
int kv_file_header_write(KvFile* file, const KvFileHeader* file_header) {
    uint8_t b[KV_FILE_HEADER_LENGTH] = {};
    b[0] = KV_MAGIC_0;
    b[1] = KV_MAGIC_1;
    be_put_u16(b, 2, KV_FILE_HEADER_LENGTH);
    be_put_u16(b, 4, 0);
    be_put_u16(b, 6, file_header->version & 0xFFFFu);
    b[8] = static_cast<uint8_t>(file_header->kind);
    b[9] = static_cast<uint8_t>(file_header->sub_kind);
    be_put_u16(b, 10, file_header->extra & 0xFFFFu);
    return kv_file_write(file, b, KV_FILE_HEADER_LENGTH) == KV_FILE_HEADER_LENGTH ? 0 : -1;
}

int kv_rec_begin(KvFile* file, KvRecordHeader* header) {
    header->position = kv_file_seek(file, 0, 1);
    if (header->position < 0) return -1;
    return kv_rec_header_write(file, header);
}

// Call it before writing the n bytes, with the file at the end of the body so far. After a return
// of 1 the header describes the new record, so anything counted belongs to that one.
int kv_rec_split_if_long(KvFile* file, KvRecordHeader* header, long n) {
    if (!header->short_form) return 0;
    const long here = kv_file_seek(file, 0, 1);
    if (here < 0) return -1;
    // For a record at 1000 with the file at 66000, 535 more bytes give exactly 65535 and still
    // fit; 536 cause a split.
    if (here + n - header->position <= KV_REC_SHORT_MAX) return 0;
    if (kv_rec_end(file, header) != 0) return -1;
    header->length = 0;
    header->count = 0;
    if (kv_rec_begin(file, header) != 0) return -1;
    return 1;
}

// The mask keeps the count within its 16-bit field: 65535 wraps to 0.
void kv_rec_count_item(KvFile*, KvRecordHeader* header) { header->count = (header->count + 1) & 0xFFFFu; }

// The length is taken from the file position, so the file must stand right after the last body
// byte when this is called.
int kv_rec_end(KvFile* file, KvRecordHeader* header) {
    const long end = kv_file_seek(file, 0, 1);
    if (end < 0) return -1;
    header->length = end - header->position;
    // This seek serves both outcomes: a dropped record leaves the file here, and a kept one has
    // its provisional header overwritten in place.
    if (kv_file_seek(file, header->position, 0) != header->position) return -1;
    if (header->length == header_size(header)) return 0;  // no body: dropped
    if (kv_rec_header_write(file, header) != 0) return -1;
    return kv_file_seek(file, end, 0) == end ? 0 : -1;
}

int kv_rec_write_end(KvFile* file, long position) {
    if (position != -1 && kv_file_seek(file, position, 0) != position) return -1;
    KvRecordHeader end = {};
    end.short_form = 1;
    end.type = KV_REC_END;
    end.subtype = 0;
    end.length = KV_REC_SHORT_SIZE;
    end.count = 0;
    return kv_rec_header_write(file, &end);
}

// ---- Object types -------------------------------------------------------------

KvObjectHooks& kv_object_hooks() {
    // A local static is built on the first call, so code running during static initialisation can
    // already fill entries.
    static KvObjectHooks hooks;
    return hooks;
}

namespace {

bool installed(bool (*probe)()) { return probe != nullptr && probe(); }

// Whether a transaction-processing middleware takes part: its hook, its
// message hook or its service hook.
bool middleware_present(const KvObjectHooks& hooks) {
    return os_hooks.middleware != nullptr || tp_message_hook != nullptr || installed(hooks.service_installed);
}

}  // namespace

const char* kv_type_extension(int type) {
    switch (type) {
        case OBJ_SCREEN: {
            const auto& hooks = kv_object_hooks();
            const char* ext = hooks.screen_extension != nullptr ? hooks.screen_extension() : nullptr;
            // An option that is set but empty counts as not set.
            return ext != nullptr && ext[0] != '\0' ? ext : "scr";
        }
        case OBJ_LIBRARY: return "lib";
        case OBJ_ZEL: return "zel";
        case OBJ_MENU: return "mnu";
        case OBJ_REPORT: return "rpt";
        case OBJ_SERVICE: return "svr";
        case OBJ_TEXT: return "asc";
        default: return "bin";
    }
}

// Reports, services and splitters change sides with their hooks: with the report hook installed a
// report opens as a screen and is refused as data, without it the reverse. Any other request needs
// the exact kind.
int kv_type_accepts(int kind, int requested) {
    if (kind == requested || requested == OBJ_ANY) return 1;
    const auto& hooks = kv_object_hooks();
    const bool report = installed(hooks.report_hook_installed);
    const bool middleware = middleware_present(hooks);
    const bool splitter = installed(hooks.splitter_installed);
    if (requested == OBJ_SCREEN) {
        switch (kind) {
            case OBJ_REPORT: return report ? 1 : 0;
            case OBJ_SERVICE: return middleware ? 1 : 0;
            case OBJ_SPLITTER: return splitter ? 1 : 0;
            default: return 0;
        }
    }
    if (requested == OBJ_DATA) {
        switch (kind) {
            case OBJ_SCREEN:
            case OBJ_ZEL:
            case OBJ_MENU: return 0;
            case OBJ_REPORT: return report ? 0 : 1;
            case OBJ_SERVICE: return middleware ? 0 : 1;
            case OBJ_SPLITTER: return splitter ? 0 : 1;
            default: return 1;
        }
    }
    return 0;
}

// Walks the chain by record length. A 12-byte file header, a 20-byte record and the end record
// move position through 0, 12 and 32, and the result is 38.
long kv_image_extent(const uint8_t* image, long limit) {
    long position = 0;
    for (;;) {
        if (limit - position < KV_REC_SHORT_SIZE) return limit;
        const uint8_t* h = image + position;
        const bool file_header = h[0] == KV_MAGIC_0 && (h[1] == KV_MAGIC_1 || h[1] == KV_MAGIC_1_VARIANT);
        if (position == 0 && !file_header) return KV_REC_SHORT_SIZE;
        long header_size = KV_REC_SHORT_SIZE;
        long length = be_get_u16(h, 2);
        if (length == 0) {
            header_size = KV_REC_LONG_SIZE;
            if (limit - position < KV_REC_LONG_SIZE) return limit;
            length = static_cast<long>(be_get_u32(h, 6));
            // The broken header itself stays inside the extent, so a reader meets it and reports
            // the error.
            if (length <= KV_REC_LONG_SIZE) return position + header_size;
        } else if (length < KV_REC_SHORT_SIZE) {
            return position + header_size;
        }
        // Comparing with the space left, before adding, keeps position below limit for the next
        // round.
        if (length >= limit - position) return limit;
        position += length;
        // Position has already moved past the end record, so its six bytes are part of the result.
        if (!file_header && h[0] == KV_REC_END) return position;
    }
}

KvFile* kv_image_open(const void* image) {
    if (image == nullptr) return nullptr;
    const auto* bytes = static_cast<const uint8_t*>(image);
    return kv_memfile_open_data(image, kv_image_extent(bytes, KV_IMAGE_UNKNOWN_LENGTH));
}

// Here n is how many bytes are at hand and size how long the whole member is: the header bytes are
// checked against n, the stated record length against size.
int kv_data_object_kind(const uint8_t* b, long n, long size) {
    // Members shorter than a file-header record with its shortest body are data.
    if (size < KV_REC_SHORT_SIZE + KV_FILE_HEADER_MIN_BODY || n < KV_REC_SHORT_SIZE) return OBJ_BINARY;
    if (b[0] != KV_MAGIC_0 || (b[1] != KV_MAGIC_1 && b[1] != KV_MAGIC_1_VARIANT)) return OBJ_BINARY;
    long header_size = KV_REC_SHORT_SIZE;
    long length = (b[2] << 8) | b[3];
    if (length == 0) {
        header_size = KV_REC_LONG_SIZE;
        if (n < KV_REC_LONG_SIZE) return OBJ_BINARY;
        length = (static_cast<long>(b[6]) << 24) | (b[7] << 16) | (b[8] << 8) | b[9];
    }
    // The last test makes sure the kind byte is at hand: it is the third body byte, after the
    // 2-byte version, so b[8] with a short header needs n of at least 9, and b[14] with a long one
    // at least 15.
    if (length < header_size + KV_FILE_HEADER_MIN_BODY || length > KV_FILE_HEADER_MAX || length > size ||
        header_size + 3 > n) {
        return OBJ_BINARY;
    }
    return b[header_size + 2];
}
