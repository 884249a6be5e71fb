// Binary object files: the record container of every binary runtime object.
//
// Screens, menu scripts, reports, compiled Zel modules, message, set-up, key,
// video and colour files and libraries are all stored as one file-header record
// followed by typed records, ended by an end record. Integers are big-endian.
//
// Record header, short form (6 bytes):
//   offset  size  field
//   0       1     type (0-255)
//   1       1     subtype
//   2       2     length of the whole record, header included (6-65535)
//   4       2     count: an item count or other 16-bit value of the record
//
// Record header, long form (12 bytes), for records longer than 65535 bytes:
//   0       1     type
//   1       1     subtype
//   2       2     0 (marks the long form)
//   4       2     count
//   6       4     length of the whole record, header included (above 12)
//   10      2     0 (written as zero, ignored when read)
//
// The body follows the header; the next record starts at the record's position
// plus its length.
//
// File-header record: "KV" (0x4B 0x56) in place of type and subtype ("KW" is
// read the same way and flagged; writers always write "KV"), short form, length
// 12, count 0, then the body:
//   6       2     version
//   8       1     kind: the object type of the file
//   9       1     sub-kind
//   10      2     extra value
// A reader accepts a header record of at most 256 bytes whose body holds at
// least 4 bytes, reads at most the first 6 body bytes (extra is 0 when the body
// is shorter) and continues after the header record.
//
// End record: type 255, subtype 0, short form, length 6, count 0, no body.
//
// A header whose length cannot even hold itself (short form below 6, long form
// 12 or less) sets the file's sticky error 5: the call still returns 0, and the
// caller's next operation on the file fails. Short reads and writes return -1
// with the sticky error as the file layer set it.
#pragma once

#include <cstdint>

struct KvFile;

// Sizes and markers of the stored format.
constexpr int KV_REC_SHORT_SIZE = 6;
constexpr int KV_REC_LONG_SIZE = 12;
constexpr long KV_REC_SHORT_MAX = 65535;    // longest record with a short header
constexpr int KV_FILE_HEADER_LENGTH = 12;   // the file-header record as written
constexpr int KV_FILE_HEADER_MAX = 256;     // longest file-header record a reader accepts
constexpr int KV_FILE_HEADER_MIN_BODY = 4;  // shortest body a reader accepts
constexpr uint8_t KV_MAGIC_0 = 0x4B;        // "K"
constexpr uint8_t KV_MAGIC_1 = 0x56;        // "V"
constexpr uint8_t KV_MAGIC_1_VARIANT = 0x57;  // "W"
constexpr int KV_REC_FILE_HEADER = 256;     // type of a file-header record in memory
constexpr int KV_REC_END = 255;             // type of the end record
constexpr int KV_SUBKIND_VARIANT = 2;       // sub-kind reported for a "KW" file

// Object types: the kind byte of the file header, and what callers request.
enum ObjectType : int {
    OBJ_ANY = -1,         // request: any kind (the file header is not read)
    OBJ_DATA = -2,        // request: data objects (see kv_type_accepts)
    OBJ_SCREEN = 0,
    OBJ_MESSAGES = 5,
    OBJ_LIBRARY = 6,
    OBJ_KEYS = 7,
    OBJ_VIDEO = 8,
    OBJ_SETUP = 9,
    OBJ_ZEL = 11,
    OBJ_MENU = 12,
    OBJ_REPORT = 13,
    OBJ_COLOURS = 15,
    OBJ_SERVICE = 18,
    OBJ_SPLITTER = 19,
    OBJ_TEXT = 253,
    OBJ_BINARY = 254,
};

// A record header in memory: filled by kv_rec_header_read, kept by writers
// between kv_rec_begin and kv_rec_end.
struct KvRecordHeader {
    long position;    // file position of the record's first byte
    int short_form;   // 1 for the 6-byte header, 0 for the 12-byte one
    int type;         // the type byte, or KV_REC_FILE_HEADER
    int subtype;      // the subtype byte; for a file header 0 "KV", 1 "KW"
    long length;      // length of the whole record including its header
    unsigned count;   // 16-bit count field
};

// The size of a record's header: 6 bytes short, 12 long.
inline long kv_rec_header_size(const KvRecordHeader& rec) {
    return rec.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE;
}

// The file-header record's content.
struct KvFileHeader {
    unsigned version;   // 16-bit
    unsigned extra;     // 16-bit
    int kind;           // 8-bit object type
    int sub_kind;       // 8-bit; KV_SUBKIND_VARIANT when the file starts with "KW"
};

// ---- Records ------------------------------------------------------------------
// Each returns 0 on success and -1 on failure unless it says otherwise.

// Reads the record header at the current position into *header and leaves the
// file after it. A length that cannot hold the header sets sticky error 5 and
// still returns 0 (see above).
int kv_rec_header_read(KvFile* file, KvRecordHeader* header);
// Writes the header at the current position: "KV" for a file-header record; the
// short form when short_form is set, else the long form. A short-form length
// above 65535 writes nothing, sets sticky error 22 (so that a writer's final
// error check sees it) and fails.
int kv_rec_header_write(KvFile* file, const KvRecordHeader* header);
// Reads the file-header record (at most 256 bytes, body at least 4) and leaves
// the file after it.
int kv_file_header_read(KvFile* file, KvFileHeader* file_header);
// Writes the 12-byte file-header record.
int kv_file_header_write(KvFile* file, const KvFileHeader* file_header);

// Starts a record at the current position: position is set and the provisional
// header (type, subtype, short_form, length and count as prepared) is written.
int kv_rec_begin(KvFile* file, KvRecordHeader* header);
// For a short-form record: when writing n more bytes would make it longer than
// 65535 bytes, ends it and begins a new record of the same type and subtype
// (length and count 0) and returns 1; otherwise 0; -1 when ending or beginning
// fails.
int kv_rec_split_if_long(KvFile* file, KvRecordHeader* header, long n);
// Adds 1 to the count.
void kv_rec_count_item(KvFile* file, KvRecordHeader* header);
// Ends the record begun at header->position: a record without body is dropped
// (the file is left at its start, so that the next record overwrites it);
// otherwise the header is rewritten with the final length and count and the file
// positioned at the record's end.
int kv_rec_end(KvFile* file, KvRecordHeader* header);
// Writes the end record at position (after seeking there), or at the current
// position when position is -1.
int kv_rec_write_end(KvFile* file, long position);

// ---- Object types -------------------------------------------------------------

// Answers about the rest of the runtime that object types depend on. Each entry
// may stay null: a null entry answers "not set" or "not installed".
struct KvObjectHooks {
    // The set-up option SMFEXTENSION (default extension of screens), or null.
    const char* (*screen_extension)() = nullptr;
    // Whether the report writer's event hook is installed.
    bool (*report_hook_installed)() = nullptr;
    // Whether the service hook is installed. The middleware hook and the
    // transaction-processing message hook are foundation slots, looked at
    // directly; any of the three lets service definitions open as screens.
    bool (*service_installed)() = nullptr;
    // Whether the split-window hook is installed.
    bool (*splitter_installed)() = nullptr;
};

// The process-wide hooks; the owners of those values fill their entries.
KvObjectHooks& kv_object_hooks();

// The default file extension of an object type ("scr" or SMFEXTENSION for
// screens, "bin" for types without one of their own). The text is static, or
// the set-up option's own text.
const char* kv_type_extension(int type);
// 1 when a stored object of kind satisfies a request for requested, else 0.
int kv_type_accepts(int kind, int requested);

// The length of an object-file image in memory whose length is not known: from
// its start through its end record, as its record headers tell, and at most
// limit bytes. Only the header bytes along that chain are looked at, none at or
// past limit. A first record that is not a file header, or a record too short to
// hold its own header, ends the image after that header (a reader then refuses
// it); a chain that reaches limit first gives limit.
long kv_image_extent(const uint8_t* image, long limit);
// The longest image of unknown length that is read.
constexpr long KV_IMAGE_UNKNOWN_LENGTH = 65520;
// A read-only memory file over an object-file image of unknown length: it ends
// after the image's end record (kv_image_extent), at most 65520 bytes on, so
// that no reader sees bytes past the image. Null for a null image or no memory.
KvFile* kv_image_open(const void* image);

// Bytes of stored data that kv_data_object_kind needs to see.
constexpr long KV_KIND_PROBE_SIZE = 18;
// The object kind of a library member's data: the kind byte of the object-file
// header that begins them, or OBJ_BINARY when they do not begin with a whole
// one. bytes holds the first n bytes (at most KV_KIND_PROBE_SIZE are looked at)
// of data that are size bytes long; nothing past n is read.
int kv_data_object_kind(const uint8_t* bytes, long n, long size);
