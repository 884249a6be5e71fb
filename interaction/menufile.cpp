// Menu scripts in binary format 6: reader and writer. The layout is described
// in menufile.h.
#include "interaction/menufile.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/osfile.h"
#include "interaction/menumgr.h"
#include "sm_file.h"

namespace {

// ---- Reading ------------------------------------------------------------------------------

// The bytes of one record's data, with a read position. Every access is
// checked against the end.
struct RecordData {
    // Belongs to menufile_read_records, which frees it after the record. Null when the record has
    // no data; length is then 0, so the take functions stop before reading through it.
    const uint8_t* bytes;
    long length;
    // Stays between 0 and length: the take functions move it only after checking that many bytes
    // remain.
    long at;
};

// On false, neither the position nor *value has changed.
bool take_s16(RecordData* d, int* value) {
    if (d->length - d->at < 2) return false;
    *value = be_get_s16(d->bytes, static_cast<size_t>(d->at));
    d->at += 2;
    return true;
}

bool take_u16(RecordData* d, uint32_t* value) {
    if (d->length - d->at < 2) return false;
    *value = (static_cast<uint32_t>(d->bytes[d->at]) << 8) | d->bytes[d->at + 1];
    d->at += 2;
    return true;
}

// One tagged entry: its tag and contents. Returns 1 for an entry, 0 at the end
// of the list (a 0 length byte, or the end of the data), -1 when the entry is
// damaged (a length that cannot hold its length and tag bytes or that runs
// past the data).
struct TaggedEntry {
    int tag;
    // Points into the record's data, not a copy, so it is valid only while that block lives;
    // take_string duplicates what is to be kept.
    const uint8_t* contents;
    long size;
};

// The length byte counts itself and the tag. The bytes 5, tag, 'a', 'b', 0 give contents "ab" with
// its end byte, size 3, and the position moves on by 5.
int take_entry(RecordData* d, TaggedEntry* entry) {
    if (d->at >= d->length) return 0;
    const long length = d->bytes[d->at];
    if (length == 0) {
        ++d->at;
        return 0;
    }
    // A length of 1 would make size -1. Comparing with the bytes that remain keeps contents inside
    // the record.
    if (length < 2 || length > d->length - d->at) return -1;
    entry->tag = d->bytes[d->at + 1];
    entry->contents = d->bytes + d->at + 2;
    entry->size = length - 2;
    // Steps over the whole entry whatever its tag, so the callers can ignore a tag they don't know
    // and carry on with the next entry.
    d->at += length;
    return 1;
}

// Replaces *field with the entry's text, which must end within the entry.
int take_string(const TaggedEntry& entry, char** field) {
    // sm_strdup reads up to a 0 byte, so one has to lie inside the entry; otherwise the copy would
    // run into the next entry or past the block. An entry of size 0 has none and counts as
    // damaged.
    const void* nul = std::memchr(entry.contents, 0, static_cast<size_t>(entry.size));
    if (nul == nullptr) return MNF_E_DAMAGED;
    // The copy is made before the old text is freed, so the field keeps its old text when memory
    // runs out. When a tag occurs twice, the later entry wins.
    char* copy = sm_strdup(reinterpret_cast<const char*>(entry.contents));
    if (copy == nullptr) return MNF_E_NOMEM;
    sm_ffree(*field);
    *field = copy;
    return MNF_OK;
}

// Returns the address of the field, so that reading, the size check and writing share one mapping
// from tag to field. Null for a tag that has no text field.
char** menu_tag_field(MenuDef* menu, int tag) {
    switch (tag) {
        case MNF_MTAG_NAME: return &menu->name;
        case MNF_MTAG_TITLE: return &menu->title;
        case MNF_MTAG_HELP_TAG: return &menu->help_tag;
        case MNF_MTAG_ENTRY_FNC: return &menu->entry_fnc;
        case MNF_MTAG_EXIT_FNC: return &menu->exit_fnc;
        case MNF_MTAG_EXT_HELP_TAG: return &menu->ext_help_tag;
        default: return nullptr;
    }
}

// The item counterpart of menu_tag_field. MNF_ITAG_ORDER has no case here because its entry holds
// a number; callers handle that tag themselves or skip the null result.
char** item_tag_field(MenuItemDef* item, int tag) {
    switch (tag) {
        case MNF_ITAG_NAME: return &item->name;
        case MNF_ITAG_HELP_TAG: return &item->help_tag;
        case MNF_ITAG_LABEL: return &item->label;
        case MNF_ITAG_CONTROL: return &item->control;
        case MNF_ITAG_SUBMENU: return &item->submenu_name;
        case MNF_ITAG_STAT_TEXT: return &item->status_text;
        case MNF_ITAG_MEMO: return &item->memo;
        case MNF_ITAG_TM_CLASS: return &item->tm_class;
        case MNF_ITAG_ACT_PIXMAP: return &item->act_pixmap;
        case MNF_ITAG_INACT_PIXMAP: return &item->inact_pixmap;
        case MNF_ITAG_ARM_PIXMAP: return &item->arm_pixmap;
        case MNF_ITAG_TOOL_TIP: return &item->tool_tip;
        case MNF_ITAG_EXT_HELP_TAG: return &item->ext_help_tag;
        case MNF_ITAG_HOT_PIXMAP: return &item->hot_pixmap;
        case MNF_ITAG_BUTTON_LABEL: return &item->button_label;
        case MNF_ITAG_TOOLBAR_NAME: return &item->toolbar_name;
        default: return nullptr;
    }
}

int read_menu(RecordData* d, MenuScript* script, MenuDef** current) {
    uint32_t flags = 0;
    if (!take_u16(d, &flags)) return MNF_E_DAMAGED;
    // The menu joins the script before its texts are read. If a later entry is damaged it stays
    // there half filled, and mnf_read clears the script.
    MenuDef* menu = mnu_menu_append(script, flags);
    if (menu == nullptr) return MNF_E_NOMEM;
    *current = menu;
    TaggedEntry entry{};
    int more;
    while ((more = take_entry(d, &entry)) > 0) {
        char** field = menu_tag_field(menu, entry.tag);
        if (field == nullptr) continue;
        const int result = take_string(entry, field);
        if (result != MNF_OK) return result;
    }
    return more < 0 ? MNF_E_DAMAGED : MNF_OK;
}

// An item is four 16-bit numbers followed by tagged entries up to a 0 length byte. That byte is
// what separates it from the next item in the same record.
int read_item(RecordData* d, MenuDef* menu) {
    int type = 0;
    int mnemonic = 0;
    int accel = 0;
    uint32_t flags = 0;
    // The calls run from left to right and stop at the first failure, so their order is the order
    // of the fields in the file; menufile_write_item has to write them in the same order.
    if (!take_s16(d, &type) || !take_s16(d, &mnemonic) || !take_s16(d, &accel) || !take_u16(d, &flags)) {
        return MNF_E_DAMAGED;
    }
    MenuItemDef* item = mnu_item_append(menu, type, flags);
    if (item == nullptr) return MNF_E_NOMEM;
    item->mnemonic = mnemonic;
    item->accel = accel;
    TaggedEntry entry{};
    int more;
    while ((more = take_entry(d, &entry)) > 0) {
        if (entry.tag == MNF_ITAG_ORDER) {
            // This entry holds a 16-bit number, not text, so it needs two bytes of contents;
            // further bytes are ignored.
            if (entry.size < 2) return MNF_E_DAMAGED;
            item->order = be_get_s16(entry.contents, 0);
            continue;
        }
        char** field = item_tag_field(item, entry.tag);
        if (field == nullptr) continue;
        const int result = take_string(entry, field);
        if (result != MNF_OK) return result;
    }
    return more < 0 ? MNF_E_DAMAGED : MNF_OK;
}

int read_items(RecordData* d, int count, MenuDef* menu) {
    // An items record carries no menu name: it belongs to the last menu record read, so one that
    // comes before any menu is damaged.
    if (menu == nullptr || count < 0) return MNF_E_DAMAGED;
    // The count decides how many items are read, not the amount of data. If the data ends early,
    // take_s16 fails in read_item and the record is reported as damaged.
    for (int k = 0; k < count; ++k) {
        const int result = read_item(d, menu);
        if (result != MNF_OK) return result;
    }
    return MNF_OK;
}

// Reads the record's data (the file stands after its header) into a new
// block; a record that runs past the end of the file reads nothing.
int read_data(KvFile* file, const KvRecordHeader& header, uint8_t** out, long* length) {
    *out = nullptr;
    *length = header.length - (header.short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE);
    const long size = kv_file_size(file);
    // header.length includes the header, so position plus length is where the next record starts.
    // Checking it against the file size first means no memory is requested for data that isn't
    // there.
    if (size < 0 || header.position + header.length > size) return MNF_E_TRUNCATED;
    // A record with only a header succeeds with *out null and *length 0.
    if (*length == 0) return MNF_OK;
    *out = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(*length)));
    if (*out == nullptr) return MNF_E_NOMEM;
    if (kv_file_read(file, *out, *length) != *length) {
        sm_ffree(*out);
        *out = nullptr;
        return MNF_E_TRUNCATED;
    }
    return MNF_OK;
}

// current lives across records, so several items records in a row add to the same menu. This is
// what lets write_items continue a long list in further records.
int menufile_read_records(KvFile* file, MenuScript* script) {
    MenuDef* current = nullptr;
    for (;;) {
        KvRecordHeader header{};
        // The script ends at the end record, or where no further record
        // header can be read: what was read up to there stays.
        if (kv_rec_header_read(file, &header) != 0) return MNF_OK;
        if (kv_file_error(file) != 0) return MNF_E_DAMAGED;
        if (header.type == KV_REC_END) return MNF_OK;
        if (header.type == KV_REC_FILE_HEADER) return MNF_E_DAMAGED;
        uint8_t* bytes = nullptr;
        long length = 0;
        int result = read_data(file, header, &bytes, &length);
        if (result == MNF_OK) {
            RecordData d{bytes, length, 0};
            // Records of other types are read but not interpreted; result stays MNF_OK and the
            // seek below moves past them.
            if (header.type == MNF_REC_MENU) {
                result = read_menu(&d, script, &current);
            } else if (header.type == MNF_REC_ITEMS) {
                // The count is taken as a signed 16-bit number: 65535 becomes -1, which read_items
                // refuses.
                result = read_items(&d, static_cast<int16_t>(header.count), current);
            }
        }
        // The texts were duplicated by take_string, so nothing in the script points into this
        // block.
        sm_ffree(bytes);
        if (result != MNF_OK) return result;
        // Computed from the header, not from where parsing stopped, so bytes left over in a record
        // don't shift the next one. A record at 40 with length 25 is followed by one at 65.
        const long next = header.position + header.length;
        if (kv_file_seek(file, next, 0) != next) return MNF_E_TRUNCATED;
    }
}

// ---- Writing ------------------------------------------------------------------------------

bool fits(const char* text) { return text == nullptr || std::strlen(text) <= MNF_STRING_MAX; }

// Signed 16-bit fields hold -32767 to 32767 (the most negative value is never stored).
bool menufile_fits16(int value) { return value >= -32767 && value <= 32767; }

// Whether every string and number of the script has room in the format.
bool script_fits(const MenuScript* script) {
    for (const MenuDef* m = script->menus; m != nullptr; m = m->next) {
        for (int tag : {MNF_MTAG_NAME, MNF_MTAG_TITLE, MNF_MTAG_HELP_TAG, MNF_MTAG_ENTRY_FNC, MNF_MTAG_EXIT_FNC,
                        MNF_MTAG_EXT_HELP_TAG}) {
            // The cast only lets the lookup serve a const menu; the field is read, not changed.
            if (!fits(*menu_tag_field(const_cast<MenuDef*>(m), tag))) return false;
        }
        for (const MenuItemDef* i = m->items; i != nullptr; i = i->next) {
            if (!menufile_fits16(i->type) || !menufile_fits16(i->mnemonic) || !menufile_fits16(i->accel) ||
                !menufile_fits16(i->order))
                return false;
            // Relies on the item text tags lying between these two. A tag added outside the range
            // needs this loop and those in item_size and menufile_write_item changed together, or
            // its text is not checked, measured or written.
            for (int tag = MNF_ITAG_NAME; tag <= MNF_ITAG_TOOLBAR_NAME; ++tag) {
                char** field = item_tag_field(const_cast<MenuItemDef*>(i), tag);
                if (field != nullptr && !fits(*field)) return false;
            }
        }
    }
    return true;
}

// Writes a string entry when the text is set.
bool write_string(KvFile* file, int tag, const char* text) {
    // An unset text writes no entry, while an empty one writes an entry holding just the end byte,
    // so the two stay distinct in the file.
    if (text == nullptr) return true;
    const size_t n = std::strlen(text);
    // The 3 stands for the length byte, the tag and the end byte: "File" gives length 7. The
    // length has to fit one byte, which is why script_fits runs before anything is written.
    uint8_t head[2] = {static_cast<uint8_t>(n + 3), static_cast<uint8_t>(tag)};
    const long body = static_cast<long>(n + 1);
    return kv_file_write(file, head, 2) == 2 && kv_file_write(file, text, body) == body;
}

// The 0 stands where the next entry's length would be, and take_entry reads it as the end of the
// list.
bool write_end_of_entries(KvFile* file) { return kv_file_putc(file, 0) == 0; }

bool write_menu(KvFile* file, const MenuDef* menu) {
    KvRecordHeader header{};
    header.type = MNF_REC_MENU;
    header.short_form = 1;
    if (kv_rec_begin(file, &header) != 0) return false;
    if (kv_file_write_u16(file, menu->flags & 0xFFFFu) != 0) return false;
    for (int tag : {MNF_MTAG_NAME, MNF_MTAG_TITLE, MNF_MTAG_HELP_TAG, MNF_MTAG_ENTRY_FNC, MNF_MTAG_EXIT_FNC,
                    MNF_MTAG_EXT_HELP_TAG}) {
        if (!write_string(file, tag, *menu_tag_field(const_cast<MenuDef*>(menu), tag))) return false;
    }
    return write_end_of_entries(file) && kv_rec_end(file, &header) == 0;
}

// The bytes an item takes in its record.
long item_size(const MenuItemDef* item) {
    // Eight bytes for type, mnemonic, accel and flags, one for the 0 that ends the entries. The
    // result must match what menufile_write_item writes, since the record is split by it: an item
    // with only the label "Open" takes 9 + 7 = 16 bytes, or 20 with an order of its own.
    long size = 8 + 1;
    for (int tag = MNF_ITAG_NAME; tag <= MNF_ITAG_TOOLBAR_NAME; ++tag) {
        char** field = item_tag_field(const_cast<MenuItemDef*>(item), tag);
        if (field != nullptr && *field != nullptr) size += static_cast<long>(std::strlen(*field)) + 3;
    }
    if (item->order != ITEM_ORDER_DEFAULT) size += 4;
    return size;
}

bool menufile_write_item(KvFile* file, const MenuItemDef* item) {
    if (kv_file_write_s16(file, item->type) != 0 || kv_file_write_s16(file, item->mnemonic) != 0 ||
        kv_file_write_s16(file, item->accel) != 0 || kv_file_write_u16(file, item->flags & 0xFFFFu) != 0) {
        return false;
    }
    for (int tag = MNF_ITAG_NAME; tag <= MNF_ITAG_TOOLBAR_NAME; ++tag) {
        if (tag == MNF_ITAG_ORDER) {
            // The default order is not stored; on reading, such an item keeps the order
            // mnu_item_append gave it.
            if (item->order == ITEM_ORDER_DEFAULT) continue;
            // Length 4 covers the length byte, the tag and the two bytes of the number, filled in
            // at offset 2 below.
            uint8_t entry[4] = {4, MNF_ITAG_ORDER, 0, 0};
            be_put_s16(entry, 2, item->order);
            if (kv_file_write(file, entry, 4) != 4) return false;
            continue;
        }
        char** field = item_tag_field(const_cast<MenuItemDef*>(item), tag);
        if (field != nullptr && !write_string(file, tag, *field)) return false;
    }
    return write_end_of_entries(file);
}

// The items of a menu: one record, continued in further records of the same
// type when it would grow past the short header's limit.
bool write_items(KvFile* file, const MenuDef* menu) {
    if (menu->items == nullptr) return true;
    KvRecordHeader header{};
    header.type = MNF_REC_ITEMS;
    header.short_form = 1;
    if (kv_rec_begin(file, &header) != 0) return false;
    for (const MenuItemDef* item = menu->items; item != nullptr; item = item->next) {
        // Done before the item is written, so that a split falls between two items; read_item
        // cannot continue an item in another record.
        if (kv_rec_split_if_long(file, &header, item_size(item)) < 0) return false;
        if (!menufile_write_item(file, item)) return false;
        // read_items loops by this count, so an item written but not counted would be lost on
        // reading.
        kv_rec_count_item(file, &header);
    }
    return kv_rec_end(file, &header) == 0;
}

}  // namespace

int mnf_read(KvFile* file, MenuScript* script) {
    KvFileHeader file_header{};
    if (kv_file_header_read(file, &file_header) != 0 || file_header.kind != OBJ_MENU) return MNF_E_HEADER;
    // Only older versions are refused. Unknown tags and record types in a newer file are skipped
    // by the readers.
    if (file_header.version < MNF_VERSION_MIN) return MNF_E_VERSION;
    const int result = menufile_read_records(file, script);
    if (result != MNF_OK) {
        // A failed read leaves no half-read menus behind for the caller.
        mnu_script_clear(script);
        return result;
    }
    // Waits until all records are in, because an item may name a submenu that comes later in the
    // file.
    mnu_script_resolve_submenus(script);
    return MNF_OK;
}

int mnf_write(KvFile* file, const MenuScript* script) {
    // Checked before the first byte goes out, so an unfit script leaves the file untouched.
    if (!script_fits(script)) return MNF_E_UNFIT;
    KvFileHeader file_header{};
    file_header.version = MNF_VERSION;
    file_header.kind = OBJ_MENU;
    if (kv_file_header_write(file, &file_header) != 0) return MNF_E_WRITE;
    for (const MenuDef* menu = script->menus; menu != nullptr; menu = menu->next) {
        if (!write_menu(file, menu) || !write_items(file, menu)) return MNF_E_WRITE;
    }
    if (kv_rec_write_end(file, -1) != 0 || kv_file_error(file) != 0) return MNF_E_WRITE;
    return MNF_OK;
}

int mnf_write_path(const char* path, const MenuScript* script) {
    // Repeats the check of mnf_write so that an unfit script is refused before a temporary is
    // created.
    if (!script_fits(script)) return MNF_E_UNFIT;
    if (path == nullptr) return MNF_E_WRITE;
    // The temporary is created exclusively beside the target, so that it can
    // be renamed over it.
    char temporary[KV_NAME_MAX + 16];
    bool reserved = false;
    for (int k = 0; k < 100 && !reserved; ++k) {
        // snprintf returns the length the whole name needs, so a result as large as the buffer
        // means the name was cut off. For the path "menus" the names tried are "menus.~mn0",
        // "menus.~mn1" and so on up to 99.
        if (std::snprintf(temporary, sizeof temporary, "%s.~mn%d", path, k) >= static_cast<int>(sizeof temporary)) {
            return MNF_E_WRITE;
        }
        const int fd = sys_create_exclusive(temporary);
        if (fd >= 0) {
            // Only the name is wanted here: the empty file stays on disk to hold it, and
            // kv_disk_open opens it again for writing.
            sys_close(fd);
            reserved = true;
        }
    }
    if (!reserved) return MNF_E_WRITE;
    KvFile* file = kv_disk_open(temporary, KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) {
        sm_file_remove(temporary);
        return MNF_E_WRITE;
    }
    int result = mnf_write(file, script);
    // Flushed while the result can still change, so that a late write error prevents the rename.
    if (result == MNF_OK && kv_file_flush(file) != 0) result = MNF_E_WRITE;
    kv_file_close(file, result == MNF_OK ? 0 : 1);
    // The target is not touched until this point, after the new file has been written and closed;
    // any earlier failure leaves the old menu file in place.
    if (result == MNF_OK && sys_rename(temporary, path) != 0) {
        sm_file_remove(temporary);
        result = MNF_E_WRITE;
    }
    return result;
}
