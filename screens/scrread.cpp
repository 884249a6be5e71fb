// The screen-file reader: the header checks, the record loop, the record
// readers of this module and the reader table. The layout is in scrfile.h.
#include "screens/scrread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "foundation/alloc.h"
#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/msgtable.h"
#include "foundation/objsearch.h"
#include "interaction/colours.h"
#include "interaction/inputtimer.h"
#include "interaction/menumgr.h"
#include "interaction/scale.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/syncgroup.h"
#include "interaction/wordwrap.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/amount.h"
#include "screens/fieldindex.h"
#include "screens/fonts.h"
#include "screens/indicators.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgbox.h"

namespace {

constexpr int kPropDisableNeverPi = 511;  // application: report definitions keep the presentation layer
constexpr int kVariant = -6;
constexpr long kAttrStep = 65536;
constexpr long kAttrLimit = 0xFFFF0000L;
// The question about a file of a newer version: OK and Cancel, a warning,
// Cancel the default.
constexpr int kMsgReadNewer = 33135;
constexpr int kAskReadNewerOptions = SM_MB_OKCANCEL | SM_MB_ICONWARNING | SM_MB_DEFBUTTON2;
// The screen's first menu: its script (48 before the menu name existed) and
// its menu name, and the messages of a script that cannot be loaded and of a
// menu that cannot be installed.
constexpr int kScrreadAttrMenuScript = 18;
constexpr int kScrreadAttrMenuName = 25;
constexpr int kAttrOldMenuScript = 48;
constexpr int kMsgMenuScriptLoad = 32829;
constexpr int kMsgMenuInstall = 32830;
// Field attributes looked at when the screen is complete: the ones that give
// an empty field a value of its own (ED_EDITMASK, ED_SDATETIME, null edit),
// the time-out in seconds.
constexpr int kAttrNullEdit = 52;
constexpr int kAttrTimeout = 57;
constexpr int kAttrAmountEdit = 47;

bool read_exact(KvFile* file, void* buffer, long n) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    long done = 0;
    while (done < n) {
        const long got = kv_file_read(file, bytes + done, n - done);
        if (got <= 0) return false;
        done += got;
    }
    return true;
}

long body_length(const KvRecordHeader* record) {
    return record->length - (record->short_form ? KV_REC_SHORT_SIZE : KV_REC_LONG_SIZE);
}

// The bytes left in the file after the current position, or -1.
long bytes_left(KvFile* file) {
    const long here = kv_file_seek(file, 0, 1);
    const long size = kv_file_size(file);
    if (here < 0 || size < 0) return -1;
    return size > here ? size - here : 0;
}

ScrRecordReader g_readers[256] = {};
ScrUnknownRecordHook g_unknown_hook = nullptr;
ScrScreenHook g_screen_hook = nullptr;

// ---- The screen record -------------------------------------------------------------

int open_detached(ScrReadContext* c, const ScreenRecord* tmpl) {
    ScreenRecord* s = scr_record_new(tmpl->lines, tmpl->columns);
    if (s == nullptr) return SCR_READ_NO_MEMORY;
    if (c->name != nullptr) {
        s->name = mem_strndup(c->name, std::strlen(c->name) + 1);
        if (s->name == nullptr) {
            scr_record_free(s);
            return SCR_READ_NO_MEMORY;
        }
    }
    s->border_style = tmpl->border_style;
    s->border_flags = tmpl->border_flags;
    s->background = tmpl->background;
    s->flags = tmpl->flags;
    s->layout_mode = tmpl->layout_mode;
    s->named_field_count = g_unknown_hook != nullptr ? -1 : 0;
    ++scr_names_generation;
    c->screen = s;
    return 0;
}

int read_screen_record(ScrReadContext* c, const KvRecordHeader* record) {
    if (c->screen != nullptr) return SCR_READ_BAD_DATA;  // a second screen record
    const long length = body_length(record);
    uint8_t b[SCR_SCREEN_BODY] = {};
    const long take = length < SCR_SCREEN_BODY ? length : SCR_SCREEN_BODY;
    if (take > 0 && !read_exact(c->file, b, take)) return SCR_READ_BAD_DATA;
    ScreenRecord tmpl{};
    tmpl.lines = b[0];
    tmpl.columns = b[1];
    uint32_t style = be_get_u16(b, 2);
    const uint32_t shape = style & 0x700;
    style = (style & ~7u) | (shape == 0x700 || shape == 0x600 || shape == 0x300 ? 0u : 7u);
    tmpl.border_style = style;
    tmpl.border_flags = b[4];
    tmpl.background = static_cast<int32_t>(be_get_u16(b, 5));
    tmpl.flags = SCR_FROM_FILE;
    const ScrReadHooks& hooks = scr_read_hooks();
    // A report definition is kept from the presentation layer unless the
    // application's ixo70_disable_never_pi says otherwise.
    if (c->header.kind == SCR_KIND_REPORT && pr_app_int_get(kPropDisableNeverPi) == 0) {
        tmpl.flags |= SCR_REPORT_NO_PI;
    }
    if (length == SCR_SCREEN_BODY) {
        // Only the flags a screen file can carry; the others describe the
        // window's state on the stack and are never stored.
        tmpl.flags |= be_get_u32(b, 10) & SCR_PERSISTENT_MASK;
        tmpl.layout_mode = b[14];
    }
    const ScrOpenOps* ops = c->ops;
    const int result = ops != nullptr && ops->open != nullptr ? ops->open(c, &tmpl) : open_detached(c, &tmpl);
    if (result != 0) return result;
    if (c->screen == nullptr) return SCR_READ_BAD_DATA;
    if (c->line >= 0) c->window_opened = 1;
    if ((c->screen->border_flags & SCR_BORDER) != 0) c->screen->flags |= SCR_REDRAW;
    if (c->header.kind == SCR_KIND_SPLITTER && hooks.splitter_screen != nullptr) return hooks.splitter_screen(c);
    return 0;
}

// ---- Element counts and fields ----------------------------------------------------------

int read_counts(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr || s->elements != nullptr || s->element_count != 0) return SCR_READ_BAD_DATA;
    if (body_length(record) < 4) return SCR_READ_BAD_DATA;
    uint8_t b[4];
    if (!read_exact(c->file, b, 4)) return SCR_READ_BAD_DATA;
    unsigned count = be_get_u16(b, 2);
    if (count == 0) count = be_get_u16(b, 0);
    if (count == 0) return 0;
    s->elements = static_cast<ElementRecord**>(mem_zalloc(count * sizeof(ElementRecord*)));
    if (s->elements == nullptr) return SCR_READ_NO_MEMORY;
    s->element_count = static_cast<int32_t>(count);
    return 0;
}

// The field item's contents, as far as its length carries them.
struct FieldItem {
    uint8_t state = 0;
    uint8_t shift_length = 0;
    uint8_t shift_increment = 0;
    uint8_t shift_options = 0;
    uint16_t hidden = 0;
    uint8_t widget_type = 0;
    int listbox_mode = -1;
};

// Takes the field item (code 5) out of the attribute bytes (whose length is
// updated) and returns its contents. Lengths 4, 5 and 7 are read as the
// longest known form they hold (3 and 6).
FieldItem take_field_item(uint8_t* bytes, long* length) {
    FieldItem item;
    long at = 0;
    while (at < *length && bytes[at] != 0) {
        const long size = bytes[at];
        if (size >= 2 && bytes[at + 1] == SCR_FIELD_ITEM_CODE) break;
        at += size;
    }
    if (at >= *length || bytes[at] == 0) return item;
    const uint8_t* p = bytes + at;
    const long size = p[0];
    if (size >= 3) item.state = p[2] & STATE_FILE_MASK;
    if (size >= 6) {
        item.shift_length = p[3];
        item.shift_increment = p[4];
        item.shift_options = p[5];
    }
    if (size >= 8) item.hidden = static_cast<uint16_t>((p[6] >> 6) * WIDGET_INACTIVE);
    if (size >= 9) item.widget_type = p[8];
    if (size >= 10 && (p[9] & 0x80) != 0) item.listbox_mode = p[9] & 0x7F;
    std::memmove(bytes + at, bytes + at + size, static_cast<size_t>(*length - at - size));
    *length -= size;
    return item;
}

// Builds one widget from an entry whose parts have been read and checked.
int make_widget(ScrReadContext* c, const uint8_t* head, const unsigned* numbers, uint8_t* attrs, long attr_length) {
    ScreenRecord* s = c->screen;
    const unsigned version = c->header.version;
    FieldRecord model{};
    ElementRecord tmpl{};
    tmpl.field = &model;
    tmpl.line = head[5];
    tmpl.column = head[6];
    tmpl.display_attribute = be_get_u16(head, 7);
    model.length = head[9];
    model.element_count = head[2];
    tmpl.edit = head[10] & static_cast<uint8_t>(~(EDIT_VALIDED | EDIT_MDT));
    tmpl.input = head[11];
    tmpl.protect = head[12];

    FieldItem item;
    if (version <= SCR_VERSION_FIELD_ITEM) {
        if (version == SCR_VERSION_FIELD_ITEM) attr_length = attr_length > 3 ? attr_length - 3 : 0;
        if ((tmpl.edit & 0x08) != 0) {
            tmpl.edit &= static_cast<uint8_t>(~0x08);
            tmpl.protect |= PROT_RTJUST;
        } else {
            tmpl.protect &= static_cast<uint8_t>(~PROT_RTJUST);
        }
    }
    // The attribute items must end within the entry.
    long list_length = attr_length > 0 ? static_cast<long>(edit_list_measure(attrs, static_cast<size_t>(attr_length))) : 0;
    if (attr_length > 0 && list_length == 0) return SCR_READ_BAD_DATA;
    if (version > SCR_VERSION_FIELD_ITEM) item = take_field_item(attrs, &list_length);
    tmpl.state = item.state;
    model.widget_type = item.widget_type;
    model.widget_flags = item.hidden;
    if (model.widget_type != WT_TEXT && (tmpl.input & INPUT_MENU) != 0) {
        tmpl.input &= static_cast<uint8_t>(~INPUT_MENU);
        tmpl.protect &= static_cast<uint8_t>(~PROT_TPROTECT);
    }

    // The template's extension records: shifting data and list-box mode.
    int result = 0;
    if (item.shift_length != 0) {
        auto* shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
        if (shift == nullptr || ext_attach_widget(&model, &shift->ext) == nullptr) {
            sm_ffree(shift);
            result = SCR_READ_NO_MEMORY;
        } else {
            shift->length = item.shift_length;
            shift->increment = item.shift_increment;
            shift->options = item.shift_options;
        }
    }
    if (result == 0 && item.listbox_mode >= 0) {
        auto* mode = reinterpret_cast<ListBoxModeExt*>(ext_new(EXT_LISTBOX_MODE, sizeof(ListBoxModeExt)));
        if (mode == nullptr || ext_attach_widget(&model, &mode->ext) == nullptr) {
            sm_ffree(mode);
            result = SCR_READ_NO_MEMORY;
        } else {
            mode->value = static_cast<uint8_t>(item.listbox_mode);
        }
    }
    ElementRecord* elements = result == 0 ? fld_widget_new(&tmpl, head[3], head[4], 0) : nullptr;
    ext_chain_free(model.header.ext);
    if (elements == nullptr) return result != 0 ? result : SCR_READ_BAD_DATA;
    FieldRecord* widget = elements[0].field;
    widget->header.owner = s;
    if (list_length > 1 && edit_list_set(&widget->header.ext, attrs, static_cast<size_t>(list_length)) != 0) {
        fld_widget_free(widget);
        return SCR_READ_NO_MEMORY;
    }
    for (int i = 0; i < widget->element_count; ++i) {
        ElementRecord& e = elements[i];
        e.field_number = static_cast<int32_t>(numbers[i]);
        s->elements[numbers[i] - 1] = &e;
        e.state |= STATE_REPAINT;
        e.input &= static_cast<uint8_t>(~INPUT_FILE_MARK);
    }
    widget->indicator_flags |= IND_WHOLE_WIDGET;
    s->flags |= SCR_REPAINT_ELEMENTS;
    return 0;
}

int read_fields(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return SCR_READ_BAD_DATA;
    long remaining = body_length(record);
    for (unsigned entry = 0; entry < record->count; ++entry) {
        uint8_t head[SCR_FIELD_HEAD];
        if (remaining < SCR_FIELD_HEAD || !read_exact(c->file, head, SCR_FIELD_HEAD)) return SCR_READ_BAD_DATA;
        const long length = be_get_u16(head, 0);
        const unsigned n = head[2];
        if (n == 0 || length < SCR_FIELD_HEAD + 2L * n || length > remaining) return SCR_READ_BAD_DATA;
        remaining -= length;
        // The field numbers: each within the element table, on a free slot,
        // and not twice in the entry.
        unsigned numbers[255];
        uint8_t raw[2 * 255];
        if (!read_exact(c->file, raw, 2L * n)) return SCR_READ_BAD_DATA;
        for (unsigned i = 0; i < n; ++i) {
            numbers[i] = be_get_u16(raw, 2L * i);
            if (numbers[i] < 1 || numbers[i] > static_cast<unsigned>(s->element_count)) return SCR_READ_BAD_DATA;
            if (s->elements[numbers[i] - 1] != nullptr) return SCR_READ_BAD_DATA;
            for (unsigned j = 0; j < i; ++j) {
                if (numbers[j] == numbers[i]) return SCR_READ_BAD_DATA;
            }
        }
        const long attr_length = length - SCR_FIELD_HEAD - 2L * n;
        uint8_t* attrs = nullptr;
        if (attr_length > 0) {
            attrs = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(attr_length)));
            if (attrs == nullptr) return SCR_READ_NO_MEMORY;
            if (!read_exact(c->file, attrs, attr_length)) {
                sm_ffree(attrs);
                return SCR_READ_BAD_DATA;
            }
        }
        const int result = make_widget(c, head, numbers, attrs, attr_length);
        sm_ffree(attrs);
        if (result != 0) return result;
    }
    return 0;
}

// ---- Display texts ---------------------------------------------------------------------

int read_texts(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return SCR_READ_BAD_DATA;
    long remaining = body_length(record);
    for (unsigned entry = 0; entry < record->count; ++entry) {
        uint8_t head[SCR_TEXT_HEAD];
        if (remaining < SCR_TEXT_HEAD || !read_exact(c->file, head, SCR_TEXT_HEAD)) return SCR_READ_BAD_DATA;
        const int length = head[6];
        char text[256 + 1];
        if (remaining < SCR_TEXT_HEAD + length + 1L || !read_exact(c->file, text, length + 1)) return SCR_READ_BAD_DATA;
        remaining -= SCR_TEXT_HEAD + length + 1L;
        text[length] = '\0';
        const uint32_t attribute = be_get_u16(head, 4);
        if (c->header.version < SCR_VERSION_FIELD_ITEM) {
            // Older files keep their texts in the screen image: written over
            // the fields that cover them, display texts elsewhere.
            ScrCurrentScope scope(s);
            const int result = scr_text_write(head[2], head[3], length, attribute, text);
            if (result != 0) return result == -1 ? SCR_READ_BAD_DATA : result;
        } else if (scr_text_area_new(s, head[2], head[3], length, attribute, text) == nullptr) {
            return SCR_READ_NO_MEMORY;
        }
    }
    return 0;
}

int read_text_attributes(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return SCR_READ_BAD_DATA;
    long remaining = body_length(record);
    for (unsigned entry = 0; entry < record->count; ++entry) {
        uint8_t head[SCR_TEXT_ATTR_HEAD];
        if (remaining < SCR_TEXT_ATTR_HEAD || !read_exact(c->file, head, SCR_TEXT_ATTR_HEAD)) return SCR_READ_BAD_DATA;
        remaining -= SCR_TEXT_ATTR_HEAD;
        const int position = static_cast<int>(be_get_u16(head, 2));
        const long size = be_get_u16(head, 4);
        if (size > remaining) return SCR_READ_BAD_DATA;
        remaining -= size;
        // Walk forward from the previous entry's text.
        if (c->text_position == 0) {
            c->text_cursor = s->texts;
            c->text_position = 1;
        }
        while (c->text_cursor != nullptr && c->text_position < position) {
            c->text_cursor = c->text_cursor->next;
            ++c->text_position;
        }
        if (c->text_cursor == nullptr || c->text_position != position) return SCR_READ_BAD_DATA;
        if (size == 0) continue;
        auto* items = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(size)));
        if (items == nullptr) return SCR_READ_NO_MEMORY;
        int result = read_exact(c->file, items, size) ? 0 : SCR_READ_BAD_DATA;
        const size_t measured = result == 0 ? edit_list_measure(items, static_cast<size_t>(size)) : 0;
        if (result == 0 && measured == 0) result = SCR_READ_BAD_DATA;
        if (result == 0 && edit_list_set(&c->text_cursor->header.ext, items, measured) != 0)
            result = SCR_READ_NO_MEMORY;
        sm_ffree(items);
        if (result != 0) return result;
    }
    return 0;
}

// ---- Boxes ---------------------------------------------------------------------------

// Hands the bytes after a box's flag word to the module of its kind: the
// number of bytes it used (0 when nobody reads that kind), or an error.
long read_box_tail(ScreenRecord* s, BoxObject* box, uint32_t kind, const uint8_t* bytes, long length) {
    const ScrBoxPart* part = kind != 0 ? scr_box_part(kind) : nullptr;
    if (part == nullptr || part->tail_read == nullptr) return 0;
    const long used = part->tail_read(s, box, bytes, length);
    if (used > length) return SCR_READ_BAD_DATA;
    return used;
}

int read_boxes(ScrReadContext* c, const KvRecordHeader* record) {
    return scr_record_entries_read(c, record, [c](ScreenRecord* s, uint8_t* body, long length, long& at) {
        if (length - at < SCR_BOX_HEAD) return SCR_READ_BAD_DATA;
        const uint8_t* e = body + at;
        const long size = be_get_u16(e, 0);
        if (size < SCR_BOX_HEAD || size > length - at) return SCR_READ_BAD_DATA;
        at += size;
        BoxObject* box = scr_box_new(s, e[3], e[4], e[5], e[6], be_get_u16(e, 11));
        if (box == nullptr) return SCR_READ_NO_MEMORY;
        if (c->last_box != nullptr && c->last_box->next != box) scr_box_move_after(box, c->last_box);
        c->last_box = box;
        const uint8_t* p = e + SCR_BOX_HEAD;
        long rest = size - SCR_BOX_HEAD;
        if (rest > 2) {
            const size_t items = edit_list_measure(p, static_cast<size_t>(rest));
            if (items == 0) return SCR_READ_BAD_DATA;
            if (items > 1 && edit_list_set(&box->header.ext, p, items) != 0) return SCR_READ_NO_MEMORY;
            p += items;
            rest -= static_cast<long>(items);
        }
        if (rest >= 2) {
            uint32_t flags = be_get_u16(p, 0);
            p += 2;
            rest -= 2;
            if (flags < 256 && (flags & ~BOX_VLINE) == 0 && box->top != box->bottom && box->left != box->right) {
                flags = (flags & ~BOX_VLINE) | BOX_BOX;
            }
            box->flags = flags;
        }
        // The data of a grid frame or a tab deck, then a chart's data, when
        // their modules read them; unread bytes are passed over.
        if (rest >= 2) {
            const uint32_t kind = (box->flags & BOX_GRID) != 0 ? BOX_GRID : (box->flags & BOX_TAB_DECK) != 0 ? BOX_TAB_DECK : 0;
            const long used = read_box_tail(s, box, kind, p, rest);
            if (used < 0) return static_cast<int>(used);
            p += used;
            rest -= used;
        }
        if (rest > 0 && (box->flags & BOX_CHART) != 0) {
            const long used = read_box_tail(s, box, BOX_CHART, p, rest);
            if (used < 0) return SCR_READ_BAD_DATA;
        }
        return 0;
    });
}

// ---- Table views -----------------------------------------------------------------------

int read_table_views(ScrReadContext* c, const KvRecordHeader* record) {
    return scr_record_entries_read(c, record, [](ScreenRecord* s, uint8_t* body, long length, long& at) {
        int result = 0;
        if (length - at < 4) return SCR_READ_BAD_DATA;
        const long members = be_get_u16(body, at + 2);
        at += 4;
        if (length - at < 2 * members) return SCR_READ_BAD_DATA;
        const long numbers_at = at;
        at += 2 * members;
        const size_t items = edit_list_measure(body + at, static_cast<size_t>(length - at));
        if (items == 0) return SCR_READ_BAD_DATA;
        ScreenTableView* view = tv_new(s);
        if (view == nullptr) return SCR_READ_NO_MEMORY;
        for (long i = 0; result == 0 && i < members; ++i) {
            FieldRecord* field = scr_field_of(s, static_cast<int>(be_get_u16(body, numbers_at + 2 * i)));
            if (field == nullptr || tv_member_add(view, field) != 0) result = SCR_READ_BAD_DATA;
        }
        if (result == 0 && items > 1 && edit_list_set(&view->header.ext, body + at, items) != 0)
            result = SCR_READ_NO_MEMORY;
        at += static_cast<long>(items);
        return result;
    });
}

// ---- Screen attributes -------------------------------------------------------------------

// The screen is opened on the window stack (not read by itself for the tools).
bool screen_on_stack(const ScrReadContext* c) { return c->ops != nullptr && c->ops->open != nullptr; }

void menu_message(int number, const char* fill, bool in_parentheses) {
    std::string text = sm_msg_get(number);
    if (in_parentheses) {
        text = text + " (" + fill + ")";
    } else {
        text = msg_fill(text.c_str(), fill);
    }
    sm_fqui_msg(number, text.c_str());
}

// Installs the menu that the screen's attributes name as its menu bar: the
// script loaded at the screen, then the menu installed from any location;
// once more without the script when that fails. Failures are shown and the
// screen opens all the same. Nothing without a menu manager or without menu
// attributes.
void first_menu_install(ScreenRecord* s, unsigned version) {
    MenuManagerHook manager = mnu_hook_get();
    if (manager == nullptr) return;
    char script[256] = "";
    char menu[256] = "";
    const bool named = version >= SCR_VERSION_MENU_NAME;
    const bool has_script =
        edit_text(s->header.ext, named ? kScrreadAttrMenuScript : kAttrOldMenuScript, script, sizeof script) > 0;
    const bool has_menu = named && edit_text(s->header.ext, kScrreadAttrMenuName, menu, sizeof menu) > 0;
    if (!has_script && !has_menu) return;
    if (manager(MNU_OP_HOLDER_ATTACH, 0, &s->header) != MNERR_OK) return;
    const char* script_name = has_script ? script : nullptr;
    const char* menu_name = has_menu ? menu : nullptr;
    if (script_name != nullptr && sm_mnscript_load(MNL_SCREEN, script_name) != MNERR_OK) {
        menu_message(kMsgMenuScriptLoad, script_name, true);
        script_name = nullptr;
        if (menu_name == nullptr) return;
    }
    int error = sm_menu_install(MNS_SCREEN, MNL_ANY, script_name, menu_name);
    if (error != MNERR_OK && script_name != nullptr) error = sm_menu_install(MNS_SCREEN, MNL_ANY, nullptr, menu_name);
    if (error != MNERR_OK) menu_message(kMsgMenuInstall, menu_name != nullptr ? menu_name : "first menu", false);
}

int read_screen_attributes(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return kVariant;
    const long start = kv_file_seek(c->file, 0, 1);
    long length = body_length(record);
    const long left = bytes_left(c->file);
    if (start < 0 || left < 0 || length > left) return kVariant;
    auto* items = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(length > 0 ? length : 1)));
    if (items == nullptr) return kVariant;
    int result = length == 0 || read_exact(c->file, items, length) ? 0 : kVariant;
    size_t measured = result == 0 ? edit_list_measure(items, static_cast<size_t>(length)) : 0;
    // A list longer than 65535 bytes was stored with its length modulo 65536.
    while (result == 0 && measured == 0) {
        if (length + kAttrStep >= kAttrLimit) {
            result = kVariant;
            break;
        }
        auto* grown = static_cast<uint8_t*>(mem_resize_keep(items, static_cast<size_t>(length > 0 ? length : 1),
                                                            static_cast<size_t>(length + kAttrStep)));
        if (grown == nullptr || !read_exact(c->file, grown + length, kAttrStep)) {
            if (grown != nullptr) items = grown;
            result = kVariant;
            break;
        }
        items = grown;
        length += kAttrStep;
        measured = edit_list_measure(items, static_cast<size_t>(length));
    }
    if (result == 0 && edit_list_set(&s->header.ext, items, measured) != 0) result = kVariant;
    sm_ffree(items);
    if (result != 0) return result;
    const long end = start + static_cast<long>(measured);
    if (kv_file_seek(c->file, end, 0) != end) return kVariant;
    if ((s->flags & SCR_NO_ENTRY_EXIT) == 0 && screen_on_stack(c)) first_menu_install(s, c->header.version);
    return 0;
}

// ---- Control strings and the end -----------------------------------------------------------

int dispatch_unrecognised(ScrReadContext* c, const KvRecordHeader* record) {
    return g_unknown_hook != nullptr ? g_unknown_hook(c->file, record) : 0;
}

// The records of a service extension go to the service layer when one is set.
int read_service_record(ScrReadContext* c, const KvRecordHeader* record) {
    const auto service = scr_window_hooks().service;
    if (service == nullptr) return 0;
    ScrHookRecord data{c->file, record};
    return service(SVC_OP_READ_RECORD, &data);
}

int read_control_strings(ScrReadContext* c, const KvRecordHeader* record) {
    if (g_screen_hook == nullptr) return dispatch_unrecognised(c, record);
    ScrHookRecord data{c->file, record};
    return g_screen_hook(0, &data);
}

bool has_field_named(const ScreenRecord* s, const char* name) { return scr_field_by_name(name, s) != nullptr; }

bool element_empty(const ElementRecord* e) {
    const int length = fld_display_length(e->field);
    for (int i = 0; i < length; ++i) {
        if (e->text[i] != ' ' && e->text[i] != '\0') return false;
    }
    return true;
}

// Loads a numbered amount edit into the field's attribute in place, so that
// every reader of the attribute sees its places, decimal character and
// currency.
void amount_edit_load(FieldRecord* field) {
    auto* item = const_cast<uint8_t*>(edit_find(field->header.ext, kAttrAmountEdit));
    if (item == nullptr || item[0] <= 2) return;
    const size_t size = std::min<size_t>(item[0] - 2u, AMT_EDIT_SIZE);
    unsigned char edit[AMT_EDIT_SIZE] = {};
    std::memcpy(edit, item + 2, size);
    fld_amount_edit_load(edit);
    std::memcpy(item + 2, edit, size);
}

// The fields of an opened screen once it is complete: empty fields that have
// a value of their own when empty get it, time-outs start, numbered amount
// edits are loaded and scales take the width of their limits. The screen is
// the current one.
void fields_finish(ScreenRecord* s) {
    const uint32_t window = s->window_id;
    for (int number = 1; number <= s->element_count; ++number) {
        ElementRecord* first = s->elements[number - 1];
        FieldRecord* field = first->field;
        if (first != &field->elements[0]) continue;
        ExtRecord* ext = field->header.ext;
        if (edit_find(ext, kAttrNullEdit) != nullptr || edit_find(ext, ED_EDITMASK) != nullptr ||
            edit_find(ext, ED_SDATETIME) != nullptr) {
            for (int i = 0; i < field->element_count; ++i) {
                if (element_empty(&field->elements[i])) sm_putfield(field->elements[i].field_number, "");
            }
            if (scr_current() != s) return;  // a put's hook closed the screen
        }
        char timeout[32] = "";
        if (edit_text(ext, kAttrTimeout, timeout, sizeof timeout) > 0) {
            const int seconds = std::atoi(timeout);
            if (seconds > 0) inp_field_timeout_set(static_cast<int>(window), number, seconds);
        }
        amount_edit_load(field);
        if (field->widget_type == WT_HSCALE || field->widget_type == WT_VSCALE) scale_size_fit(field);
    }
}

int read_end(ScrReadContext* c, const KvRecordHeader*) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return SCR_READ_BAD_DATA;
    // The file is done with: closed before the screen's own processing runs,
    // which may open the same member or library again.
    kv_file_close(c->file, 0);
    c->file = nullptr;
    // Every field number up to the element count must name an element: the
    // rest of the runtime indexes the table without checking for holes.
    for (int slot = 0; slot < s->element_count; ++slot) {
        if (s->elements[slot] == nullptr) return SCR_READ_BAD_DATA;
    }
    // Word-wrapped fields the file gave no array get one.
    ww_attach_screen(s);
    const ScrReadHooks& hooks = scr_read_hooks();
    if ((s->flags & SCR_TAB_DECKS) != 0 && hooks.tab_decks != nullptr) hooks.tab_decks(s);
    if (c->index_pending) {
        scr_name_index_build(s);
        c->index_pending = 0;
    }
    if (has_field_named(s, "ixo_menu")) s->flags |= SCR_MENU;
    // The colours, in every display mode: boxes with colours of their own
    // become containers whose background the objects inside them inherit.
    clr_screen_refresh(s);
    if (screen_on_stack(c)) fields_finish(s);
    addin_layout_reset(s);
    if (c->header.version < SCR_VERSION_FONTS) font_old_screen_convert_all(s);
    if (hooks.activex_widget != nullptr) {
        const FieldRecord* previous = nullptr;
        for (int number = 1; number <= s->element_count; ++number) {
            FieldRecord* widget = scr_field_of(s, number);
            if (widget == nullptr || widget == previous) continue;
            previous = widget;
            if (widget->widget_type == WT_ACTIVEX) hooks.activex_widget(widget);
        }
    }
    const WindowOpenOptions* pending = scr_window_stack().pending;
    if (pending != nullptr && pending->no_finish != 0) return 0;
    if (c->ops != nullptr && c->ops->finish != nullptr) return c->ops->finish(c);
    return 0;
}

void install_builtin_readers() {
    static bool done = false;
    if (done) return;
    done = true;
    g_readers[SCR_REC_SCREEN] = read_screen_record;
    g_readers[SCR_REC_COUNTS] = read_counts;
    g_readers[SCR_REC_FIELDS] = read_fields;
    g_readers[SCR_REC_FIELDS_MORE] = read_fields;
    g_readers[SCR_REC_TABLE_VIEWS] = read_table_views;
    g_readers[SCR_REC_TEXTS] = read_texts;
    g_readers[SCR_REC_TEXT_ATTRS] = read_text_attributes;
    g_readers[SCR_REC_BOXES] = read_boxes;
    g_readers[SCR_REC_SCREEN_ATTRS] = read_screen_attributes;
    g_readers[SCR_REC_CONTROL] = read_control_strings;
    g_readers[SCR_REC_END] = read_end;
    // Shifting and scrolling data, and the fields' initial values.
    g_readers[SCR_REC_SCROLL] = shift_record_read;
    g_readers[SCR_REC_VALUES] = init_data_read;
    // The group table and the selections.
    g_readers[SCR_REC_GROUPS] = grp_table_read;
    g_readers[SCR_REC_SELECTIONS] = grp_selections_read;
    // Known records whose readers other modules install; skipped until then.
    for (int type : {SCR_REC_OLD_12, SCR_REC_OLD_21, SCR_REC_OLD_SCROLL_17,
                     SCR_REC_OLD_SCROLL_18, SCR_REC_OCC_PROPS_OLD,
                     SCR_REC_OCC_PROPS, SCR_REC_SYNC, SCR_REC_TAB_MEMBERS, SCR_REC_SPLITTER}) {
        g_readers[type] = scr_record_skip;
    }
    g_readers[SCR_REC_SERVICE] = read_service_record;
    // Per-occurrence property values (28 only from its version on, see read_records).
    g_readers[SCR_REC_OCC_PROPS_OLD] = pr_occ_read_records;
    g_readers[SCR_REC_OCC_PROPS] = pr_occ_read_records;
    // Synchronised groups.
    g_readers[SCR_REC_OLD_SCROLL_17] = sync_record_read_old;
    g_readers[SCR_REC_OLD_SCROLL_18] = sync_record_read_old;
    g_readers[SCR_REC_SYNC] = sync_record_read;
    // Tab decks read their cards and memberships themselves.
    tab_hooks_install();
}

// The record loop; the file stands after the header.
int scrread_read_records(ScrReadContext* c) {
    for (;;) {
        KvRecordHeader record;
        if (kv_rec_header_read(c->file, &record) != 0 || kv_file_error(c->file) != 0) return SCR_READ_BAD_DATA;
        if (record.type == KV_REC_FILE_HEADER) return SCR_READ_BAD_DATA;
        const int type = record.type;
        ScreenRecord* s = c->screen;
        // Older files give word-wrapped fields their arrays before the
        // records that may fill them.
        if (s != nullptr && type >= SCR_REC_TEXTS && c->header.version < SCR_VERSION_FIELD_ITEM) ww_attach_screen(s);
        if (s != nullptr && type > SCR_REC_TEXTS && type != SCR_REC_TEXT_ATTRS && c->index_pending) {
            scr_name_index_build(s);
            // The fields are all in: where their shift and scroll indicators may go.
            if (screen_on_stack(c)) {
                ScrCurrentScope scope(s);
                scr_shift_init_all();
            }
            c->index_pending = 0;
        }
        int result;
        if (type == SCR_REC_OCC_PROPS && c->header.version < SCR_VERSION_OCC_PROPS) {
            result = 0;  // older files wrote these records differently
        } else if (g_readers[type] != nullptr) {
            result = g_readers[type](c, &record);
        } else {
            result = dispatch_unrecognised(c, &record);
        }
        if (result != 0 || type == SCR_REC_END) return result;
        if (kv_file_error(c->file) != 0) return SCR_READ_BAD_DATA;
        if (type != SCR_REC_SCREEN_ATTRS) {
            const long next = record.position + record.length;
            if (kv_file_seek(c->file, next, 0) != next) return SCR_READ_BAD_DATA;
        }
    }
}

}  // namespace

int scr_record_body_read(KvFile* file, const KvRecordHeader* record, uint8_t** out, long* length) {
    *out = nullptr;
    *length = body_length(record);
    if (*length <= 0) return 0;
    const long left = bytes_left(file);
    if (left < 0 || *length > left) return SCR_READ_BAD_DATA;
    *out = static_cast<uint8_t*>(sm_fmalloc(static_cast<size_t>(*length)));
    if (*out == nullptr) return SCR_READ_NO_MEMORY;
    if (!read_exact(file, *out, *length)) {
        sm_ffree(*out);
        *out = nullptr;
        return SCR_READ_BAD_DATA;
    }
    return 0;
}

ScrRecordReader scr_record_reader_set(int type, ScrRecordReader reader) {
    if (type < 0 || type > 255) return nullptr;
    install_builtin_readers();
    ScrRecordReader previous = g_readers[type];
    g_readers[type] = reader;
    return previous;
}

ScrRecordReader scr_record_reader_get(int type) {
    if (type < 0 || type > 255) return nullptr;
    install_builtin_readers();
    return g_readers[type];
}

int scr_record_skip(ScrReadContext*, const KvRecordHeader*) { return 0; }

ScrAnyHook scr_record_hook_set(ScrAnyHook hook, int selector) {
    if (selector == 0) {
        auto previous = reinterpret_cast<ScrAnyHook>(g_unknown_hook);
        g_unknown_hook = reinterpret_cast<ScrUnknownRecordHook>(hook);
        return previous;
    }
    if (selector == 1) {
        auto previous = reinterpret_cast<ScrAnyHook>(g_screen_hook);
        g_screen_hook = reinterpret_cast<ScrScreenHook>(hook);
        return previous;
    }
    return nullptr;
}

ScrUnknownRecordHook scr_unknown_record_hook() { return g_unknown_hook; }

ScrScreenHook scr_screen_hook() { return g_screen_hook; }

ScrReadHooks& scr_read_hooks() {
    static ScrReadHooks hooks;
    return hooks;
}

int scr_ask_read_newer(const char* file_name) {
    const std::string question = msg_fill(sm_msg_get(kMsgReadNewer), file_name);
    return sm_message_box(question.c_str(), " ", kAskReadNewerOptions, nullptr) == SM_IDOK ? 1 : 0;
}

int scr_file_parse(KvFile* file, int line, int column, const ScrOpenOps* ops, const char* name, ScreenRecord** out) {
    if (out != nullptr) *out = nullptr;
    if (file == nullptr) return SCR_READ_BAD_DATA;
    install_builtin_readers();
    ScrReadContext c{};
    c.file = file;
    c.line = line;
    c.column = column;
    c.ops = ops;
    c.name = name;
    c.index_pending = 1;

    // The header: any failure closes the file without a message.
    int result = 0;
    if (kv_file_header_read(file, &c.header) != 0) {
        result = SCR_READ_BAD_DATA;
    } else if (!kv_type_accepts(c.header.kind, OBJ_SCREEN)) {
        result = SCR_READ_BAD_DATA;
    } else if (c.header.sub_kind == KV_SUBKIND_VARIANT) {
        result = kVariant;
    } else if ((c.header.version >> 8) > SCR_MAJOR_MAX) {
        char file_name[KV_NAME_MAX];
        if (kv_file_name(file, 2, file_name, sizeof file_name) == nullptr || file_name[0] == '\0') {
            kv_file_name(file, 0, file_name, sizeof file_name);
        }
        if (scr_ask_read_newer(file_name) != 1) result = SCR_READ_BAD_DATA;
    }
    if (result != 0) {
        kv_file_close(file, 0);
        return result;
    }

    result = scrread_read_records(&c);
    if (c.file != nullptr) kv_file_close(c.file, 0);
    if (result != 0) {
        // The open operations report the failure also when it came before
        // the screen was made.
        if (ops != nullptr && ops->abandon != nullptr) {
            result = ops->abandon(&c, result);
        } else if (c.screen != nullptr) {
            scr_record_free(c.screen);
        }
        return result;
    }
    if (out != nullptr) *out = c.screen;
    return 0;
}

int scr_file_load(KvFile* file, ScreenRecord** out) { return scr_file_parse(file, -1, -1, nullptr, nullptr, out); }

int scr_load_by_name(const char* name, ScreenRecord** out) {
    if (out != nullptr) *out = nullptr;
    if (name == nullptr) return -2;
    KvFile* file = kv_object_open(name, OBJ_SCREEN, 0);
    if (file == nullptr) return -2;
    return scr_file_parse(file, -1, -1, nullptr, name, out);
}

int scr_load_member(int library, const char* member, ScreenRecord** out) {
    if (out != nullptr) *out = nullptr;
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr || member == nullptr) return -2;
    KvFile* file = kv_lib_member_open(lib, member, 0, -1);
    if (file == nullptr) return -2;
    return scr_file_parse(file, -1, -1, nullptr, member, out);
}
