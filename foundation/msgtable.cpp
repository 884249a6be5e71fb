// The message table: message classes loaded from message files, the override
// tree, on-demand texts and the values derived from a few messages.
//
// A message file is a binary object file of kind 5 (version byte 5 to 7) that
// holds one record per section, ended by the end record:
//
//   offset  size   field
//   0       12     file header "KV", version (high byte 5..7), kind 5
//   then per section, in any order:
//   +0      1      type: first character of the section id (0 for none)
//   +1      1      subtype: second character of the section id
//   +2      2      length of the record (0: 12-byte long form, see the records)
//   +4      2      count: the number of messages (signed 16-bit)
//   +6      2*n    big-endian offset of each text, from the start of the text area
//   ...            the text area: each text ends with a zero byte; text i
//                  reaches offset i+1, the last text the end of the record
//   last    6      end record: type 255, subtype 0, length 6, count 0
//
// A section is loaded into a class (its base is class << 12): eagerly, into
// one block holding the whole text area and a table of pointers into it, or on
// demand, keeping the file open and the record's position, reading single
// texts into a five-slot cache. Loaded classes form a chain ordered by
// descending base, so a number's class is the first block whose base is not
// above it.
//
// Every count and offset read from a file is checked against its record and
// the record against the file before anything is allocated or read: a
// damaged section is refused when it is loaded, and a text read on demand from
// a file that changed since comes back as no text.
#include "foundation/msgtable.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "foundation/osfile.h"
#include "foundation/setup.h"

TpMessageHook tp_message_hook = nullptr;

// The set-up table names the default message file and the object search finds
// a message file in the libraries; a program built on the foundation's base
// files alone (the SQL tool) names its message file itself. The weak references
// do not pull the set-up code and the object search, and the screen manager
// with them, into such a program.
[[gnu::weak]] const char* setup_select(const char* value, bool no_prompt);
[[gnu::weak]] const char* setup_startup_value(int index);
[[gnu::weak]] KvFile* kv_object_open(const char* name, int type, int mode);

namespace {

// Result codes of the loaders.
constexpr int MSG_OK = 0;
constexpr int MSG_KEPT = 1;
constexpr int MSG_E_NOVAR = -1;
constexpr int MSG_E_OPEN = -2;
constexpr int MSG_E_NOSECTION = -3;
constexpr int MSG_E_NOTMSG = -4;
constexpr int MSG_E_RECORD = -5;
constexpr int MSG_E_TEXTS = -6;
constexpr int MSG_E_VERSION = -7;
constexpr int MSG_E_REQUEST = -8;

constexpr int kClassShift = 12;
constexpr int kClassSize = 4096;  // numbers within one class
constexpr int kClassCount = 16;   // the class base is held in 16 bits
constexpr int kShortHeader = 6;
constexpr int kLongHeader = 12;
constexpr int kEndRecordType = 255;
constexpr int kCacheSlots = 5;

// One loaded class.
struct MessageBlock {
    MessageBlock* next;     // the chain, by descending class_base
    unsigned char section[2];  // the section id the texts came from (0,0: none)
    uint16_t class_base;    // class << 12
    int count;              // number of messages in the class
    int on_disk;            // 1: texts read from `file` on demand
    // Eager: the text area (with a guard zero after it) and count pointers into
    // it, null for a message without text.
    char* text_area;
    const char** table;
    // On demand: the file kept for the class and the section record's position.
    KvFile* file;
    long record_position;
};

MessageBlock* g_chain = nullptr;

// One node of the override tree. Level 0 is keyed by number >> 12, level 1 by
// number >> 8, level 2 by number >> 4 and level 3 by the number itself; only
// level-3 nodes carry a text.
struct OverrideNode {
    int prefix;
    OverrideNode* sibling;
    OverrideNode* child;
    int number;
    char* text;
};

OverrideNode* g_overrides = nullptr;

// The texts most recently read for on-demand classes.
struct CacheSlot {
    const MessageBlock* block;
    int index;
    char* text;
};

CacheSlot g_cache[kCacheSlots] = {};
int g_cache_next = kCacheSlots - 1;  // slots are taken from the fifth down to the first

// The derived values and the texts they point to.
MsgDerived g_derived = {};
char* g_error_label = nullptr;
char* g_null_edit = nullptr;
bool g_derived_ready = false;
char g_locale_decimal = 0;

char g_placeholder[32];  // the "<class-number>" text of sm_msg_get

// ---- Small helpers ------------------------------------------------------------

bool class_valid(int msg_class) { return msg_class >= 0 && msg_class < kClassCount; }

// The section id of a section text: its first two characters; a null or empty
// text, or one that begins with a blank, is the section without an id.
void section_id(const char* section, unsigned char id[2]) {
    id[0] = id[1] = 0;
    if (section == nullptr || section[0] == '\0' || section[0] == ' ') return;
    id[0] = static_cast<unsigned char>(section[0]);
    id[1] = static_cast<unsigned char>(section[1]);
}

MessageBlock* block_of_class(int msg_class) {
    auto base = static_cast<uint16_t>(msg_class << kClassShift);
    for (MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (b->class_base == base) return b;
        if (b->class_base < base) break;
    }
    return nullptr;
}



// ---- Section records --------------------------------------------------------

// Where a section's parts lie in its file, after checking them against the
// record and the record against the file.
struct SectionLayout {
    long position;     // the record's first byte
    long offsets_at;   // the offset table
    long area_at;      // the text area
    long area_size;    // bytes in the text area
    int count;         // messages
};

// Checks a section record header and fills the layout: the count (signed) must
// not be negative, its offsets must fit in the record, and the record must lie
// within the file. MSG_E_TEXTS when they do not.
int section_layout(KvFile* file, const KvRecordHeader& header, SectionLayout* out) {
    long header_size = header.short_form ? kShortHeader : kLongHeader;
    long length = static_cast<long>(header.length);
    int count = static_cast<int16_t>(static_cast<uint16_t>(header.count));
    if (count < 0 || length < header_size) return MSG_E_TEXTS;
    long body = length - header_size;
    if (2L * count > body) return MSG_E_TEXTS;
    long size = kv_file_size(file);
    long position = static_cast<long>(header.position);
    if (size < 0 || position < 0 || position + length > size) return MSG_E_TEXTS;
    out->position = position;
    out->offsets_at = position + header_size;
    out->area_at = out->offsets_at + 2L * count;
    out->area_size = body - 2L * count;
    out->count = count;
    return MSG_OK;
}

// Reads a section's offset table into `offsets` (count entries) and checks
// that the offsets ascend and stay within the text area. Leaves the file at
// the start of the text area. MSG_E_TEXTS on a read failure or a bad offset.
int section_offsets_read(KvFile* file, const SectionLayout& layout, unsigned* offsets) {
    if (layout.count == 0) return MSG_OK;
    long bytes = 2L * layout.count;
    auto* raw = static_cast<unsigned char*>(sm_fmalloc(static_cast<size_t>(bytes)));
    if (raw == nullptr) return MSG_E_TEXTS;
    int rc = MSG_OK;
    if (kv_file_seek(file, layout.offsets_at, 0) != layout.offsets_at || !kv_file_read_exact(file, raw, bytes)) {
        rc = MSG_E_TEXTS;
    } else {
        unsigned previous = 0;
        for (int i = 0; i < layout.count; ++i) {
            offsets[i] = be_get_u16(raw + 2 * i, 0);
            if (offsets[i] < previous || offsets[i] > static_cast<unsigned long>(layout.area_size)) {
                rc = MSG_E_TEXTS;
                break;
            }
            previous = offsets[i];
        }
    }
    sm_ffree(raw);
    return rc;
}

// Rewinds the file, checks its file header and walks its records to the
// section `id`, leaving its header in *header. Codes: MSG_E_NOTMSG (not a
// message file), MSG_E_VERSION, MSG_E_RECORD (a record header cannot be read
// or is damaged), MSG_E_NOSECTION (the end record came first).
int section_find(KvFile* file, const unsigned char id[2], KvRecordHeader* header) {
    if (kv_file_seek(file, 0, 0) != 0) return MSG_E_NOTMSG;
    KvFileHeader file_header{};
    if (kv_file_header_read(file, &file_header) != 0 || file_header.kind != MSG_FILE_KIND) {
        return MSG_E_NOTMSG;
    }
    int major = (file_header.version >> 8) & 0xff;
    if (major < MSG_VERSION_MIN || major > MSG_VERSION_MAX) return MSG_E_VERSION;
    for (;;) {
        if (kv_rec_header_read(file, header) != 0 || kv_file_error(file) != 0) return MSG_E_RECORD;
        if (header->type == kEndRecordType) return MSG_E_NOSECTION;
        long header_size = header->short_form ? kShortHeader : kLongHeader;
        long length = static_cast<long>(header->length);
        if (length < header_size) return MSG_E_RECORD;
        if (header->type == id[0] && header->subtype == id[1]) return MSG_OK;
        long next = static_cast<long>(header->position) + length;
        if (kv_file_seek(file, next, 0) != next) return MSG_E_RECORD;
    }
}

// ---- The on-demand cache ----------------------------------------------------

// Drops the cached texts of a block that is being freed or reloaded, so that a
// later block at the same address never sees them.
void cache_forget(const MessageBlock* block) {
    for (CacheSlot& slot : g_cache) {
        if (slot.block != block) continue;
        sm_ffree(slot.text);
        slot = CacheSlot{};
    }
}

const char* cache_put(const MessageBlock* block, int index, char* text) {
    CacheSlot& slot = g_cache[g_cache_next];
    g_cache_next = g_cache_next == 0 ? kCacheSlots - 1 : g_cache_next - 1;
    sm_ffree(slot.text);
    slot = CacheSlot{block, index, text};
    return text;
}

// Reads text `index` of an on-demand block from its file; null when reading
// fails, the record no longer fits, or the text is empty.
const char* on_demand_text(const MessageBlock* block, int index) {
    for (const CacheSlot& slot : g_cache) {
        if (slot.block == block && slot.index == index && slot.text != nullptr) return slot.text;
    }
    KvFile* file = block->file;
    if (kv_file_seek(file, block->record_position, 0) != block->record_position) return nullptr;
    KvRecordHeader header{};
    if (kv_rec_header_read(file, &header) != 0 || kv_file_error(file) != 0) return nullptr;
    SectionLayout layout{};
    if (section_layout(file, header, &layout) != MSG_OK || index + 1 > layout.count) return nullptr;
    // Offset i, and offset i + 1 or the end of the record for the last text.
    unsigned char raw[4];
    long want = index + 1 < layout.count ? 4 : 2;
    long at = layout.offsets_at + 2L * index;
    if (kv_file_seek(file, at, 0) != at || !kv_file_read_exact(file, raw, want)) return nullptr;
    long start = be_get_u16(raw, 0);
    long end = want == 4 ? static_cast<long>(be_get_u16(raw + 2, 0)) : layout.area_size;
    if (start > end || end > layout.area_size) return nullptr;
    long length = end - start;
    if (length == 0) return nullptr;
    at = layout.area_at + start;
    if (kv_file_seek(file, at, 0) != at) return nullptr;
    auto* text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (text == nullptr) return nullptr;
    if (!kv_file_read_exact(file, text, length)) {
        sm_ffree(text);
        return nullptr;
    }
    text[length] = '\0';
    return cache_put(block, index, text);
}

// ---- Blocks -----------------------------------------------------------------

// Closes an on-demand file unless another block than `except` keeps the
// same file (kv_file_same). Blocks that read the same file keep one object
// (see msg_file_read), so the file stays open for the others and no object
// is left that no block holds.
void file_release(KvFile* file, const MessageBlock* except) {
    if (file == nullptr) return;
    for (const MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (b != except && b->on_disk && b->file != nullptr && kv_file_same(b->file, file) != 0) return;
    }
    kv_file_close(file, 0);
}

// The file object an on-demand block keeps over the same file as `file`
// (two wrappers of one stream), or null.
KvFile* kept_same_file(KvFile* file) {
    for (const MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (b->on_disk && b->file != nullptr && kv_file_same(b->file, file) != 0) return b->file;
    }
    return nullptr;
}

// True when some block keeps this very file object.
bool file_kept(const KvFile* file) {
    for (const MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (b->on_disk && b->file == file) return true;
    }
    return false;
}

// Frees what a block holds (not the block itself).
void block_contents_free(MessageBlock* block) {
    cache_forget(block);
    if (block->on_disk) {
        file_release(block->file, block);
    } else {
        sm_ffree(block->text_area);
        sm_ffree(block->table);
    }
    block->file = nullptr;
    block->text_area = nullptr;
    block->table = nullptr;
}

// The kept file of an on-demand block whose logical name equals that of
// `file`, or null.
KvFile* kept_file_by_name(KvFile* file) {
    char name[KV_NAME_MAX];
    if (kv_file_name(file, 2, name, sizeof name) == nullptr || name[0] == '\0') return nullptr;
    for (const MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (!b->on_disk || b->file == nullptr) continue;
        char other[KV_NAME_MAX];
        if (kv_file_name(b->file, 2, other, sizeof other) != nullptr && std::strcmp(name, other) == 0) {
            return b->file;
        }
    }
    return nullptr;
}

void derived_recompute();

// Reads section `section` of `file` into class `msg_class`. Eagerly the
// caller keeps the file; on demand the table takes it over (kept on success,
// closed on failure unless another class keeps it).
int msg_file_read(KvFile* file, const char* section, int msg_class, bool on_demand, bool* out_of_memory) {
    bool memory = false;
    unsigned char id[2];
    section_id(section, id);
    auto base = static_cast<uint16_t>(msg_class << kClassShift);

    KvFile* source = file;
    if (on_demand) {
        // A file that a class keeps already, by logical name or as the same
        // file, is read through the kept object.
        KvFile* kept = kept_file_by_name(file);
        if (kept == nullptr) kept = kept_same_file(file);
        if (kept != nullptr && kept != file) {
            kv_file_close(file, 0);
            source = kept;
        }
    }

    KvRecordHeader header{};
    SectionLayout layout{};
    unsigned* offsets = nullptr;
    char* area = nullptr;
    const char** table = nullptr;
    int rc = section_find(source, id, &header);
    if (rc == MSG_OK) rc = section_layout(source, header, &layout);
    if (rc == MSG_OK && layout.count > 0) {
        offsets = static_cast<unsigned*>(sm_fmalloc(sizeof(unsigned) * static_cast<size_t>(layout.count)));
        memory = offsets == nullptr;
        rc = memory ? MSG_E_TEXTS : section_offsets_read(source, layout, offsets);
    }
    if (rc == MSG_OK && !on_demand) {
        // The text area, with a zero after it so that even a last text without
        // its zero byte ends inside the block.
        area = static_cast<char*>(sm_fmalloc(static_cast<size_t>(layout.area_size) + 1));
        if (layout.count > 0) {
            table = static_cast<const char**>(sm_fmalloc(sizeof(char*) * static_cast<size_t>(layout.count)));
        }
        if (area == nullptr || (layout.count > 0 && table == nullptr)) {
            memory = true;
            rc = MSG_E_TEXTS;
        } else if (layout.area_size > 0 &&
                   (kv_file_seek(source, layout.area_at, 0) != layout.area_at ||
                    !kv_file_read_exact(source, area, layout.area_size))) {
            rc = MSG_E_TEXTS;
        } else {
            area[layout.area_size] = '\0';
            for (int i = 0; i < layout.count; ++i) {
                unsigned end = i + 1 < layout.count ? offsets[i + 1] : static_cast<unsigned>(layout.area_size);
                table[i] = end > offsets[i] ? area + offsets[i] : nullptr;
            }
        }
    }
    sm_ffree(offsets);

    MessageBlock** link = &g_chain;
    while (*link != nullptr && (*link)->class_base > base) link = &(*link)->next;
    MessageBlock* block = (*link != nullptr && (*link)->class_base == base) ? *link : nullptr;
    bool fresh = false;
    if (rc == MSG_OK && block == nullptr) {
        block = static_cast<MessageBlock*>(mem_zalloc(sizeof(MessageBlock)));
        memory = block == nullptr;
        if (block == nullptr) rc = MSG_E_TEXTS;
        fresh = true;
    }
    if (rc != MSG_OK) {
        sm_ffree(area);
        sm_ffree(table);
        if (on_demand && !file_kept(source)) kv_file_close(source, 0);
        if (out_of_memory != nullptr) *out_of_memory = memory;
        return rc;
    }

    if (fresh) {
        block->class_base = base;
        block->next = *link;
        *link = block;
    } else {
        cache_forget(block);
        if (block->on_disk) {
            if (!(on_demand && block->file != nullptr && kv_file_same(block->file, source) != 0))
                file_release(block->file, block);
        } else {
            sm_ffree(block->text_area);
            sm_ffree(block->table);
        }
    }
    block->section[0] = id[0];
    block->section[1] = id[1];
    block->count = layout.count;
    block->on_disk = on_demand ? 1 : 0;
    block->file = on_demand ? source : nullptr;
    block->record_position = on_demand ? layout.position : 0;
    block->text_area = area;
    block->table = table;

    if (id[0] == 'S' && id[1] == 'M' && base == SM_MSG_OF) derived_recompute();
    return MSG_OK;
}

// ---- Overrides ----------------------------------------------------------------

int override_key(int number, int level) {
    static constexpr int kShift[4] = {12, 8, 4, 0};
    return number >> kShift[level];
}

const char* override_find(int number) {
    OverrideNode* list = g_overrides;
    OverrideNode* node = nullptr;
    for (int level = 0; level < 4; ++level) {
        int key = override_key(number, level);
        node = list;
        while (node != nullptr && node->prefix != key) node = node->sibling;
        if (node == nullptr) return nullptr;
        list = node->child;
    }
    return node->text;
}

void override_free(OverrideNode* node) {
    while (node != nullptr) {
        OverrideNode* sibling = node->sibling;
        override_free(node->child);
        sm_ffree(node->text);
        sm_ffree(node);
        node = sibling;
    }
}

// ---- Derived values -------------------------------------------------------------

const char* message_text(int number) {
    const char* text = sm_msgfind(number);
    return text != nullptr && text[0] != '\0' ? text : nullptr;
}

char locale_decimal() {
    if (g_locale_decimal == 0) {
        char formatted[64];
        std::snprintf(formatted, sizeof formatted, "%f", 1.0);
        g_locale_decimal = formatted[1] != '\0' ? formatted[1] : '.';
    }
    return g_locale_decimal;
}

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

void derived_recompute() {
    g_derived_ready = true;
    char* label = sm_strdup(sm_msg_get(SM_ERROR));
    if (label != nullptr) {
        sm_ffree(g_error_label);
        g_error_label = label;
    }

    const char* yes = message_text(SM_YES);
    g_derived.yes = yes != nullptr ? yes[0] : 'y';
    g_derived.yes_upper = upper(g_derived.yes);
    const char* no = message_text(SM_NO);
    g_derived.no = no != nullptr ? no[0] : 'n';
    g_derived.no_upper = upper(g_derived.no);

    const char* repeat = message_text(SM_RP_NULL);
    const char* null_text = message_text(SM_NULLEDIT);
    size_t length = null_text != nullptr ? std::strlen(null_text) : 0;
    auto* null_edit = static_cast<char*>(sm_fmalloc(length + 2));
    if (null_edit != nullptr) {
        null_edit[0] = repeat != nullptr && repeat[0] == 'y' ? 'y' : 'n';
        if (length > 0) std::memcpy(null_edit + 1, null_text, length);
        null_edit[length + 1] = '\0';
        sm_ffree(g_null_edit);
        g_null_edit = null_edit;
    }

    g_derived.locale_decimal = locale_decimal();
    const char* decimal = message_text(SM_DECIMAL);
    g_derived.decimal = decimal != nullptr ? decimal[0] : g_derived.locale_decimal;

    g_derived.error_label = g_error_label != nullptr ? g_error_label : "";
    g_derived.null_edit = g_null_edit != nullptr ? g_null_edit : "n";
}

}  // namespace

// ---- Lookup ---------------------------------------------------------------------

extern "C" const char* sm_msgfind(int number) {
    const char* text = override_find(number);
    if (text != nullptr && text[0] != '\0') return text;
    if (tp_message_hook != nullptr) {
        const char* supplied = nullptr;
        if (tp_message_hook(TP_MESSAGE_HOOK_FIND, number, &supplied) == 1 && supplied != nullptr &&
            supplied[0] != '\0') {
            return supplied;
        }
    }
    for (const MessageBlock* b = g_chain; b != nullptr; b = b->next) {
        if (b->class_base > number) continue;
        // The first block not above the number is the only candidate: a number
        // of a class that is not loaded is taken as an index of the class below
        // it, which holds it only when its section has that many messages.
        int index = number - b->class_base;
        if (index >= b->count) return nullptr;
        text = b->on_disk ? on_demand_text(b, index) : b->table[index];
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    }
    return nullptr;
}

extern "C" const char* sm_msg_get(int number) {
    const char* text = sm_msgfind(number);
    if (text != nullptr) return text;
    std::snprintf(g_placeholder, sizeof g_placeholder, "<%d-%d>", number >> kClassShift, number & (kClassSize - 1));
    return g_placeholder;
}

extern "C" int sm_msg_hastype(int msg_class) {
    int wrapped = msg_class & 0xffffff;
    return class_valid(wrapped) && block_of_class(wrapped) != nullptr ? 1 : 0;
}

// ---- Loading --------------------------------------------------------------------

namespace {

// The file named by the set-up value SMMSGS (its text for the current terminal
// type), else by the environment variable SMMSGS; null when neither is set.
const char* msg_default_file_name() {
    const char* chosen = setup_select != nullptr && setup_startup_value != nullptr
                             ? setup_select(setup_startup_value(SI_MSGS), true)
                             : nullptr;
    if (chosen != nullptr && chosen[0] != '\0') return chosen;
    return os_setup_value("SMMSGS");
}

// Checks shared by the loaders: MSG_E_REQUEST for a class outside 0-15,
// MSG_KEPT when no_replace keeps a loaded class, else MSG_OK.
int load_precheck(int msg_class, int no_replace) {
    if (!class_valid(msg_class)) return MSG_E_REQUEST;
    if (no_replace && block_of_class(msg_class) != nullptr) return MSG_KEPT;
    return MSG_OK;
}

// Reads a section eagerly from a file the function then closes.
int read_and_close(KvFile* file, const char* section, int msg_class) {
    int rc = msg_file_read(file, section, msg_class, false, nullptr);
    kv_file_close(file, 0);
    return rc;
}

}  // namespace

extern "C" int sm_msgread(const char* section, int msg_class, int flags, void* source) {
    int mode = flags & 7;
    bool on_demand = (flags & MSG_DSK) != 0;
    if (mode > MSG_FILEPTR || (mode == MSG_MEMORY && on_demand)) return MSG_E_REQUEST;
    if (mode == MSG_DELETE) return sm_msg_del(msg_class);
    int rc = load_precheck(msg_class, flags & MSG_NOREPLACE);
    if (rc != MSG_OK) return rc;

    KvFile* file = nullptr;
    if (mode == MSG_MEMORY) {
        file = kv_image_open(source);
        if (file == nullptr) return MSG_E_NOVAR;
    } else if (mode == MSG_FILEPTR) {
        file = source != nullptr ? kv_disk_wrap_stream(static_cast<FILE*>(source), 0) : nullptr;
        if (file == nullptr) return MSG_E_OPEN;
    } else {
        const char* name = nullptr;
        if (mode == MSG_DEFAULT) {
            name = msg_default_file_name();
            if (name == nullptr) return MSG_E_NOVAR;
        } else if (mode == MSG_ENVIRON) {
            name = source != nullptr ? os_setup_value(static_cast<const char*>(source)) : nullptr;
            if (name == nullptr) return MSG_E_NOVAR;
        } else {
            name = static_cast<const char*>(source);
        }
        file = name != nullptr && name[0] != '\0' ? kv_disk_open(name, 0) : nullptr;
        if (file == nullptr) return MSG_E_OPEN;
        // The name lets a second on-demand class share the open file.
        kv_file_name(file, 1, const_cast<char*>(name));
    }
    if (on_demand) return msg_file_read(file, section, msg_class, true, nullptr);
    return read_and_close(file, section, msg_class);
}

extern "C" int sm_n_msg_read(const char* section, int msg_class, int no_replace, const char* name) {
    int rc = load_precheck(msg_class, no_replace);
    if (rc != MSG_OK) return rc;
    KvFile* file = name != nullptr && kv_object_open != nullptr ? kv_object_open(name, MSG_FILE_KIND, 0) : nullptr;
    if (file == nullptr) return MSG_E_NOVAR;
    return read_and_close(file, section, msg_class);
}

extern "C" int sm_d_msg_read(const char* section, int msg_class, int no_replace) {
    const char* name = msg_default_file_name();
    if (name == nullptr) return MSG_E_NOVAR;
    return sm_n_msg_read(section, msg_class, no_replace, name);
}

extern "C" int sm_msg_read(const char* section, int msg_class, int no_replace, const void* image) {
    int rc = load_precheck(msg_class, no_replace);
    if (rc != MSG_OK) return rc;
    KvFile* file = kv_image_open(image);
    if (file == nullptr) return MSG_E_NOVAR;
    return read_and_close(file, section, msg_class);
}

int msg_read_open_file(const char* section, int msg_class, int no_replace, KvFile* file, bool* out_of_memory) {
    if (out_of_memory != nullptr) *out_of_memory = false;
    int rc = load_precheck(msg_class, no_replace);
    if (rc != MSG_OK) return rc;
    if (file == nullptr) return MSG_E_OPEN;
    return msg_file_read(file, section, msg_class, false, out_of_memory);
}

extern "C" int sm_msg_del(int msg_class) {
    if (!class_valid(msg_class)) return -1;
    auto base = static_cast<uint16_t>(msg_class << kClassShift);
    MessageBlock** link = &g_chain;
    while (*link != nullptr && (*link)->class_base != base) link = &(*link)->next;
    MessageBlock* block = *link;
    if (block == nullptr) return -1;
    *link = block->next;
    block_contents_free(block);
    sm_ffree(block);
    return 0;
}

// ---- Overrides and derived values -----------------------------------------------

extern "C" int sm_msg_set(int number, const char* text) {
    char* copy = sm_strdup(text != nullptr ? text : "");
    if (copy == nullptr) return -2;
    OverrideNode** list = &g_overrides;
    OverrideNode* node = nullptr;
    for (int level = 0; level < 4; ++level) {
        int key = override_key(number, level);
        node = *list;
        while (node != nullptr && node->prefix != key) node = node->sibling;
        if (node == nullptr) {
            node = static_cast<OverrideNode*>(mem_zalloc(sizeof(OverrideNode)));
            if (node == nullptr) {
                sm_ffree(copy);
                return -2;
            }
            node->prefix = key;
            node->sibling = *list;
            *list = node;
        }
        list = &node->child;
    }
    node->number = number;
    sm_ffree(node->text);
    node->text = copy;
    derived_recompute();
    return 0;
}

void msg_overrides_clear() {
    override_free(g_overrides);
    g_overrides = nullptr;
}

std::string msg_fill(const char* text, const char* arg) {
    std::string out;
    bool used = false;
    for (const char* p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else if (p[0] == '%' && p[1] == 's' && !used) {
            out += arg != nullptr ? arg : "";
            used = true;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

const MsgDerived* msg_derived() {
    if (!g_derived_ready) derived_recompute();
    return &g_derived;
}

int msg_error_label_set(const char* text) {
    if (!g_derived_ready) derived_recompute();
    char* label = sm_strdup(text != nullptr ? text : sm_msg_get(SM_ERROR));
    if (label == nullptr) return -2;
    sm_ffree(g_error_label);
    g_error_label = label;
    g_derived.error_label = g_error_label;
    return 0;
}
