// The screen-file writer: the part writers of this module, the part table, and
// saving to disk files and library members. The layout is in scrfile.h.
#include "screens/scrwrite.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/executive.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/libscreen.h"
#include "foundation/osfile.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/shiftfield.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "screens/fonts.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_rw.h"

namespace {

// ---- Small writers -------------------------------------------------------------------

void put8(KvFile* file, unsigned value) { kv_file_putc(file, static_cast<int>(value & 0xFFu)); }

// Drops the bits above 16 without an error: 65537 would be stored as 1. scrwrite_fits16 is the
// check to make before storing a length that may grow past that.
void put16(KvFile* file, unsigned value) { kv_file_write_u16(file, value & 0xFFFFu); }

void put_bytes(KvFile* file, const void* bytes, long n) {
    if (n > 0) kv_file_write(file, bytes, n);
}

// The put helpers discard their results, so a failed write shows up only through the file's error
// state. The loops test it to stop early, and fms_screen_write tests it after each part.
bool failed(KvFile* file) { return kv_file_error(file) != 0; }

// A value that must fit 16 bits: an oversized one is a write error.
bool scrwrite_fits16(KvFile* file, long value) {
    if (value >= 0 && value <= 0xFFFF) return true;
    // Setting the error on the file, besides answering false, makes fms_screen_write see the
    // failure whatever the part writer returns.
    kv_file_set_error(file, KV_EINVAL);
    return false;
}

// Zeroes the header before filling it, so one header variable can serve for several records in
// turn. Most callers ignore the result and rely on the file's error state.
int rec_begin(KvFile* file, KvRecordHeader* header, int type, int subtype = 0) {
    *header = KvRecordHeader{};
    header->short_form = 1;
    header->type = type;
    header->subtype = subtype;
    return kv_rec_begin(file, header);
}

// Starts a new record of the same type when the next n bytes would make the
// current one pass 65535 bytes.
void split_if_long(KvFile* file, KvRecordHeader* header, long n) { kv_rec_split_if_long(file, header, n); }

// The bare attribute list of an object, or null.
const uint8_t* scrwrite_items_of(void* object) { return edit_list_of(obj_header(object)->ext); }

// ---- Part writers ---------------------------------------------------------------------

int write_screen(ScrWriteContext* c) {
    KvFile* f = c->file;
    const ScreenRecord* s = c->screen;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_SCREEN);
    put8(f, s->lines);
    put8(f, s->columns);
    put16(f, s->border_style);
    put8(f, s->border_flags);
    put16(f, static_cast<unsigned>(s->background));
    for (int i = 0; i < 3; ++i) put8(f, 0);
    // Flags outside SCR_PERSISTENT_MASK belong to the running screen and are stripped here, so
    // they don't reach the file.
    kv_file_write_u32(f, s->flags & SCR_PERSISTENT_MASK);
    put8(f, s->layout_mode);
    for (int i = 0; i < 11; ++i) put8(f, 0);
    return kv_rec_end(f, &h);
}

// The first element of each widget, in field-number order.
FieldRecord* widget_at(const ScreenRecord* s, int slot) {
    ElementRecord* e = s->elements[slot];
    // A widget with several elements occupies several slots, but the comparison with the start of
    // its element array holds for the first one alone. A widget of three elements is thus returned
    // once and gives null for its other two slots.
    if (e == nullptr || e->field == nullptr || e->field->elements != e) return nullptr;
    return e->field;
}

// Asks the field_items hook to put a widget's additional attribute items into out and gives their
// length, 0 without a hook. write_counts and write_fields both call it, so the hook must give the
// same length each time for an unchanged widget, and no more than the EDIT_ITEM_MAX bytes of their
// buffers.
int field_items_length(FieldRecord* widget, uint8_t* out) {
    const auto field_items = scr_write_hooks().field_items;
    return field_items != nullptr ? field_items(widget, out) : 0;
}

// Totals are gathered in a first pass over the widgets, before the record is begun. The sums must
// use the same lengths that write_fields later writes.
int write_counts(ScrWriteContext* c) {
    KvFile* f = c->file;
    const ScreenRecord* s = c->screen;
    // Reset before the early return, because write_fields takes a value below zero to mean that
    // there is no counts record to correct.
    c->counts_body = -1;
    if (s->element_count <= 0 || s->elements == nullptr) return 0;
    if (!scrwrite_fits16(f, s->element_count)) return -1;
    unsigned with_list = 0;
    unsigned attribute_bytes = 0;
    uint8_t extra[EDIT_ITEM_MAX];
    for (int slot = 0; slot < s->element_count; ++slot) {
        FieldRecord* widget = widget_at(s, slot);
        if (widget == nullptr) continue;
        const uint8_t* items = scrwrite_items_of(widget);
        if (items == nullptr) continue;
        ++with_list;
        // Attribute bytes of a widget are its list, the fixed field item and the hook's items. A
        // list of 20 bytes with the 10-byte field item and nothing from the hook adds 30.
        attribute_bytes += static_cast<unsigned>(edit_list_length(items)) + SCR_FIELD_ITEM +
                           static_cast<unsigned>(field_items_length(widget, extra));
    }
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_COUNTS);
    h.count = 5;
    // Remembers where the first figure of the body stands. write_fields comes back to this offset
    // when the widgets don't fit one record.
    c->counts_body = kv_file_seek(f, 0, 1);
    put16(f, static_cast<unsigned>(s->element_count));
    put16(f, static_cast<unsigned>(s->element_count));
    put16(f, 0);
    put16(f, with_list);
    put16(f, attribute_bytes);
    return kv_rec_end(f, &h);
}

// Writes the field item of a widget (10 bytes).
void write_field_item(KvFile* f, const FieldRecord* widget) {
    const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
    const auto* mode = reinterpret_cast<const ListBoxModeExt*>(ext_find(widget->header.ext, EXT_LISTBOX_MODE));
    put8(f, SCR_FIELD_ITEM);
    put8(f, SCR_FIELD_ITEM_CODE);
    put8(f, widget->elements[0].state & STATE_FILE_MASK);
    put8(f, shift != nullptr ? shift->length : 0);
    put8(f, shift != nullptr ? shift->increment : 0);
    put8(f, shift != nullptr ? shift->options : 0);
    // The division moves the two-bit state that starts at WIDGET_INACTIVE down to bits 0 and 1,
    // and the multiplication puts it into bits 6 and 7 of the byte. A state of 2 is stored as 128.
    put8(f, ((widget->widget_flags / WIDGET_INACTIVE) & 3u) * 64u);
    put8(f, 0);
    put8(f, widget->widget_type);
    // The high bit tells a stored mode of 0, written as 0x80, from a widget without the extension,
    // written as 0.
    put8(f, mode != nullptr ? ((mode->value & 0x7Fu) | 0x80u) : 0);
}

// Each widget becomes one entry: head, element field numbers, field item, hook items, attribute
// list. The loop handles full records itself instead of calling split_if_long, because the
// continuation has another type, SCR_REC_FIELDS_MORE, and the counts record must be corrected at
// the first split.
int write_fields(ScrWriteContext* c) {
    KvFile* f = c->file;
    const ScreenRecord* s = c->screen;
    if (s->element_count <= 0 || s->elements == nullptr) return 0;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_FIELDS);
    bool continued = false;
    uint8_t extra[EDIT_ITEM_MAX];
    for (int slot = 0; slot < s->element_count && !failed(f); ++slot) {
        FieldRecord* widget = widget_at(s, slot);
        if (widget == nullptr) continue;
        const int n = widget->element_count;
        const int extra_length = field_items_length(widget, extra);
        const uint8_t* items = scrwrite_items_of(widget);
        // The length is needed before anything is written, since it opens the entry and decides on
        // a split. With a 13-byte head, three elements, no hook items and no attribute list, it is
        // 13 + 6 + 10 + 0 + 1 = 30; the last byte is the list's terminator.
        const long entry = SCR_FIELD_HEAD + 2L * n + SCR_FIELD_ITEM + extra_length + static_cast<long>(edit_list_length(items));
        if (!scrwrite_fits16(f, entry)) return -1;
        const long here = kv_file_seek(f, 0, 1);
        // Tested before the entry is written, so an entry is never divided between two records.
        if (here + entry - h.position > KV_REC_SHORT_MAX) {
            // Runs at the first split only: the first figure of the counts record is overwritten
            // with the number of widgets in the first fields record. Later splits leave it alone
            // because continued stays set.
            if (!continued && c->counts_body >= 0) {
                kv_file_seek(f, c->counts_body, 0);
                put16(f, h.count);
                // The position must be back at the end of the data before the record is ended, or
                // writing would go on inside the counts record.
                kv_file_seek(f, here, 0);
            }
            continued = true;
            kv_rec_end(f, &h);
            rec_begin(f, &h, SCR_REC_FIELDS_MORE);
        }
        const ElementRecord& first = widget->elements[0];
        const bool grid_column = (widget->widget_flags & WIDGET_GRID_COLUMN) != 0;
        unsigned line_step = 0;
        unsigned column_step = 0;
        if (n >= 2) {
            line_step = grid_column ? 1u : static_cast<unsigned>(widget->elements[1].line - first.line);
            column_step = grid_column ? 0u : static_cast<unsigned>(widget->elements[1].column - first.column);
        }
        put16(f, static_cast<unsigned>(entry));
        put8(f, static_cast<unsigned>(n));
        put8(f, line_step);
        put8(f, column_step);
        put8(f, first.line);
        put8(f, first.column);
        put16(f, first.attribute);
        put8(f, widget->length);
        // EDIT_VALIDED and EDIT_MDT are cleared here, and the selection and PROT_OPROTECT bits two
        // lines below, so these states of the running screen are not saved with it.
        put8(f, first.edit & static_cast<uint8_t>(~(EDIT_VALIDED | EDIT_MDT)));
        put8(f, first.input | INPUT_FILE_MARK);
        put8(f, first.protect & static_cast<uint8_t>(~(PROT_SELECTED | PROT_OPROTECT)));
        for (int i = 0; i < n; ++i) put16(f, static_cast<unsigned>(widget->elements[i].field_number));
        write_field_item(f, widget);
        // The hook's items come before the widget's own list because they carry no terminator of
        // their own; the list written next ends both.
        put_bytes(f, extra, extra_length);
        fms_write_edits(f, items);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

// Scrolling and shifting data: one entry per field that scrolls.
int write_scroll_data(ScrWriteContext* c) {
    KvFile* f = c->file;
    const ScreenRecord* s = c->screen;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_SCROLL);
    for (int slot = 0; slot < s->element_count && !failed(f); ++slot) {
        FieldRecord* widget = widget_at(s, slot);
        if (widget == nullptr || widget->scroll == nullptr) continue;
        const ScrollArray* array = widget->scroll;
        const auto* shift = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
        // Shifting counts only when the shift length exceeds the widget's visible length. A widget
        // 10 long with a shift length of 40 stores 40 and its increment; with a shift length of 10
        // it stores 10 and 0.
        const bool shifts = shift != nullptr && shift->length > widget->length;
        split_if_long(f, &h, SCR_SCROLL_ENTRY);
        put16(f, static_cast<unsigned>(widget->elements[0].field_number));
        // Zero stands for a maximum of SCR_MAX_STORED or more.
        put16(f, array->maximum >= SCR_MAX_STORED ? 0u : static_cast<unsigned>(array->maximum));
        put8(f, array->step);
        put8(f, array->flags & static_cast<uint8_t>(~SCR_SCROLL_FLAG_IGNORED));
        put8(f, shifts ? shift->length : widget->length);
        put8(f, shifts ? shift->increment : 0);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

// Field values: every occurrence that holds a text, of every field without a
// system date-time edit, read with the screen current.
int write_values(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenRecord* s = c->screen;
    // sm_o_getfield finds a field by number on the current screen, so this screen must stay
    // current until the function returns.
    ScrCurrentScope on(s);
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_VALUES);
    char text[REF_VALUE_MAX + 1];
    for (int slot = 0; slot < s->element_count && !failed(f); ++slot) {
        FieldRecord* widget = widget_at(s, slot);
        if (widget == nullptr || edit_find(widget->header.ext, ED_SDATETIME) != nullptr) continue;
        const int number = widget->elements[0].field_number;
        // A scrolling field is read through all its occurrences, including those not on display;
        // another field has one occurrence per element.
        const int count = widget->scroll != nullptr ? widget->scroll->occurrences : widget->element_count;
        for (int k = 1; k <= count && !failed(f); ++k) {
            const int length = sm_o_getfield(text, number, k);
            // Empty occurrences leave no entry, which is why each entry carries its occurrence
            // number. A failed read, with a negative length, is passed over in the same way.
            if (length <= 0) continue;
            // Counts the three words of the head, the text and its closing zero byte: a text of 5
            // characters takes 6 + 5 + 1 = 12 bytes.
            const long entry = length + SCR_VALUE_ENTRY_HEAD + 1L;
            split_if_long(f, &h, entry);
            put16(f, static_cast<unsigned>(entry));
            put16(f, static_cast<unsigned>(number));
            put16(f, static_cast<unsigned>(k));
            put_bytes(f, text, length);
            put8(f, 0);
            kv_rec_count_item(f, &h);
        }
    }
    return kv_rec_end(f, &h);
}

// Every scrolling field back at its first occurrence, with the screen current.
void arrays_rewind(ScreenRecord* s) {
    // Moves the live screen, not a copy. The old scroll positions are not noted here, so a caller
    // that needs them must keep them itself.
    ScrCurrentScope on(s);
    for (int slot = 0; slot < s->element_count; ++slot) {
        FieldRecord* widget = widget_at(s, slot);
        if (widget != nullptr && widget->scroll != nullptr) scrl_position_set(widget->elements[0].field_number, 1, -1);
    }
}

// Members of a table view in view order.
FieldRecord* next_member(FieldRecord* member) {
    // A member without the table-view extension ends the walk as the last member does.
    auto* link = reinterpret_cast<TableViewMember*>(ext_find(member->header.ext, EXT_TABLE_VIEW));
    return link != nullptr ? link->next_member : nullptr;
}

int write_table_views(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenTableView* view = tv_first(c->screen);
    if (view == nullptr) return 0;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_TABLE_VIEWS);
    for (; view != nullptr && !failed(f); view = view->next) {
        int n = 0;
        // Members are counted in a walk of their own because the length and the count stand before
        // the field numbers in the entry.
        for (FieldRecord* m = view->first_member; m != nullptr; m = next_member(m)) ++n;
        const uint8_t* items = scrwrite_items_of(view);
        // Three members and no attribute list give 4 + 6 + 1 = 11 bytes, and 12 is stored. The
        // 16-bit check therefore takes entry + 1, while the split uses the real size.
        const long entry = 4 + 2L * n + static_cast<long>(edit_list_length(items));
        if (!scrwrite_fits16(f, entry + 1)) return -1;
        split_if_long(f, &h, entry);
        // The stored length is one more than the entry's bytes, as every
        // writer of this record has stored it; readers skip the figure.
        put16(f, static_cast<unsigned>(entry + 1));
        put16(f, static_cast<unsigned>(n));
        for (FieldRecord* m = view->first_member; m != nullptr; m = next_member(m)) {
            put16(f, static_cast<unsigned>(m->elements[0].field_number));
        }
        fms_write_edits(f, items);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

int write_texts(ScrWriteContext* c) {
    KvFile* f = c->file;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_TEXTS);
    for (const TextArea* t = c->screen->texts; t != nullptr && !failed(f); t = t->next) {
        if (t->type != TEXT_ORDINARY) continue;
        // The 8 bytes are the length word, line, column, attribute word, text length and closing
        // zero. A text of 5 characters makes an entry of 13.
        const long entry = t->length + 8L;
        split_if_long(f, &h, entry);
        put16(f, static_cast<unsigned>(entry));
        put8(f, t->line);
        put8(f, t->column);
        put16(f, t->attribute);
        put8(f, t->length);
        put_bytes(f, t->text, t->length);
        put8(f, 0);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

int write_text_attributes(ScrWriteContext* c) {
    KvFile* f = c->file;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_TEXT_ATTRS);
    // Attributes are tied to their text by its position among the ordinary texts, counted from 1.
    // The walk must use the same order and the same type test as write_texts, or the attributes
    // would land on other texts.
    unsigned position = 0;
    for (TextArea* t = c->screen->texts; t != nullptr && !failed(f); t = t->next) {
        if (t->type != TEXT_ORDINARY) continue;
        // Counts before the test for attributes: if only the third ordinary text has some, its
        // entry must say 3, not 1.
        ++position;
        const uint8_t* items = scrwrite_items_of(t);
        // A list of one byte is just the terminator and is not worth an entry.
        if (items == nullptr || edit_list_length(items) <= 1) continue;
        const long a = static_cast<long>(edit_list_length(items));
        if (!scrwrite_fits16(f, a + 6)) return -1;
        split_if_long(f, &h, a + 6);
        put16(f, static_cast<unsigned>(a + 6));
        put16(f, position);
        put16(f, static_cast<unsigned>(a));
        fms_write_edits(f, items);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

// The registered parts of a box's own kind: grid frame, tab deck or chart.
const ScrBoxPart* box_part_of(const BoxObject* box) {
    // The order matters when a box has more than one of these flags: the first match wins, grid
    // before tab deck before chart.
    for (uint32_t flag : {BOX_GRID, BOX_TAB_DECK, BOX_CHART}) {
        if ((box->flags & flag) != 0) return scr_box_part(flag);
    }
    return nullptr;
}

int write_boxes(ScrWriteContext* c) {
    KvFile* f = c->file;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_BOXES);
    uint8_t item[EDIT_ITEM_MAX];
    for (BoxObject* b = c->screen->boxes; b != nullptr && !failed(f); b = b->next) {
        // Leaves out a box that has BOX_AFTER_FIELDS as its only flag within SCR_BOX_UNSAVED_MASK;
        // with another flag of the mask set as well, it is saved.
        if ((b->flags & SCR_BOX_UNSAVED_MASK) == BOX_AFTER_FIELDS) continue;
        const ScrBoxPart* part = box_part_of(b);
        const int item_length = part != nullptr && part->item != nullptr ? part->item(b, item) : 0;
        // A tail is written only when both its size and its write function are present. The size
        // goes into the entry length ahead of the data, so tail_write must write exactly that many
        // bytes.
        const long tail = part != nullptr && part->tail_size != nullptr && part->tail_write != nullptr ? part->tail_size(b) : 0;
        const uint8_t* items = scrwrite_items_of(b);
        // A box with a member list, card list or chart after its flag word
        // always has attribute bytes (at least their terminator): a reader
        // takes more than two bytes after the head as attribute items first.
        const bool has_attributes = item_length > 0 || items != nullptr || tail > 0;
        const long attributes = has_attributes ? item_length + static_cast<long>(edit_list_length(items)) : 0;
        // A plain box, with no attributes and no tail, takes the 13 bytes of the head and the 2 of
        // the flag word, 15 in all.
        const long entry = SCR_BOX_HEAD + attributes + 2 + tail;
        if (!scrwrite_fits16(f, entry)) return -1;
        split_if_long(f, &h, entry);
        put16(f, static_cast<unsigned>(entry));
        put8(f, b->style);
        put8(f, b->top);
        put8(f, b->left);
        put8(f, b->bottom);
        put8(f, b->right);
        for (int i = 0; i < 3; ++i) put16(f, b->attribute);
        if (attributes > 0) {
            put_bytes(f, item, item_length);
            fms_write_edits(f, items);
        }
        put16(f, b->flags);
        // An error the file already has is kept, since it says more than the general KV_EIO.
        if (tail > 0 && part->tail_write(f, b) != 0 && !failed(f)) kv_file_set_error(f, KV_EIO);
        kv_rec_count_item(f, &h);
    }
    return kv_rec_end(f, &h);
}

int write_screen_attributes(ScrWriteContext* c) {
    KvFile* f = c->file;
    const uint8_t* items = scrwrite_items_of(c->screen);
    if (items == nullptr || items[0] == 0) return 0;
    KvRecordHeader h;
    rec_begin(f, &h, SCR_REC_SCREEN_ATTRS);
    // Each item starts with its own length, and a zero length ends the list. Items of 4 and 6
    // bytes are found at 0 and 4, the terminator at 10, and the record counts two.
    for (size_t at = 0; items[at] != 0; at += items[at]) kv_rec_count_item(f, &h);
    fms_write_edits(f, items);
    return kv_rec_end(f, &h);
}

// The screen's own control strings, as the record they are read from.
int write_control_strings(ScrWriteContext* c) {
    std::vector<ScrControlEntry> entries;
    // The array is closed by a binding with key 0. The entries borrow the screen's strings, which
    // must stay in place until the call below returns.
    for (const CtrlBinding* b = c->screen->control_strings; b != nullptr && b->key != 0; ++b)
        entries.push_back({b->key, b->text, b->label});
    return fms_write_control_strings(c->file, entries.data(), entries.size());
}

// A service layer writes the records of a screen's service extension.
int write_service(ScrWriteContext* c) {
    const auto service = scr_window_hooks().service;
    if (service == nullptr || ext_find(c->screen->header.ext, EXT_COMPONENT) == nullptr) return 0;
    ScrFileScreen args{c->file, c->screen};
    return service(SVC_OP_WRITE, &args);
}

int write_kept_records(ScrWriteContext* c) {
    const auto* kept = reinterpret_cast<const KeptRecords*>(ext_find(c->screen->header.ext, EXT_KEPT_RECORDS));
    if (kept == nullptr || kept->length == 0) return 0;
    // Written without rec_begin or kv_rec_end, so the kept bytes must already contain their own
    // record headers.
    return kv_file_write(c->file, kept->bytes, static_cast<long>(kept->length)) == static_cast<long>(kept->length) ? 0 : -1;
}

// Indexed by the SCR_WP_ constants, and the order of the constants is the order of the records in
// the file. Counts must precede fields, because write_fields corrects the counts record already
// written. A null entry is passed over until a writer is installed with scr_write_part_set.
ScrPartWriter g_parts[SCR_WP_COUNT] = {
    write_screen,             // SCR_WP_SCREEN
    write_counts,             // SCR_WP_COUNTS
    write_fields,             // SCR_WP_FIELDS
    write_scroll_data,        // SCR_WP_SCROLL
    grp_table_write,          // SCR_WP_GROUPS
    write_table_views,        // SCR_WP_TABLE_VIEWS
    sync_record_write,        // SCR_WP_SYNC
    write_texts,              // SCR_WP_TEXTS
    write_text_attributes,    // SCR_WP_TEXT_ATTRS
    write_boxes,              // SCR_WP_BOXES
    write_values,             // SCR_WP_VALUES
    pr_occ_write_records,     // SCR_WP_OCC_PROPS
    grp_selections_write,     // SCR_WP_SELECTIONS
    write_screen_attributes,  // SCR_WP_SCREEN_ATTRS
    write_control_strings,    // SCR_WP_CONTROL
    nullptr,                  // SCR_WP_TAB_MEMBERS
    write_service,            // SCR_WP_SERVICE
    nullptr,                  // SCR_WP_SPLITTER
    write_kept_records,       // SCR_WP_KEPT
};

const ScrBoxPart* g_box_parts[3] = {};

int box_part_index(uint32_t flag) {
    switch (flag) {
        case BOX_GRID: return 0;
        case BOX_CHART: return 1;
        case BOX_TAB_DECK: return 2;
        default: return -1;
    }
}

// A file of that name for a save, created exclusively beside the target so
// that it can be renamed over it. The name in buffer; false when none could be made.
bool make_temp_beside(const char* target, char* buffer, size_t size) {
    for (int k = 0; k < 100; ++k) {
        // snprintf gives the length it needed, so a name that would be cut short is refused rather
        // than used.
        if (std::snprintf(buffer, size, "%s.~sv%d", target, k) >= static_cast<int>(size)) return false;
        // Exclusive creation fails when the name exists, so another file is not overwritten and
        // the next number is tried, from 0 to 99. The empty file stays behind to hold the name
        // until save_to_file opens it.
        const int fd = sys_create_exclusive(buffer);
        if (fd >= 0) {
            sys_close(fd);
            return true;
        }
    }
    return false;
}

// The screen is written to a temporary file that is renamed over the target at the end, so a
// failed write leaves an existing target as it was.
int save_to_file(ScreenRecord* screen, const char* file_name) {
    const char* expanded = sys_expand_base(file_name);
    if (expanded == nullptr) return SM_NOFILE;
    char target[KV_NAME_MAX + 16];
    if (std::snprintf(target, sizeof target, "%s", expanded) >= static_cast<int>(sizeof target)) return SM_NOFILE;
    char temp[sizeof target + 16];
    if (!make_temp_beside(target, temp, sizeof temp)) return SM_NOFILE;
    KvFile* file = kv_disk_open(temp, KV_MODE_WRITE | KV_MODE_CREATE);
    if (file == nullptr) {
        sm_file_remove(temp);
        return SM_NOFILE;
    }
    // Flushing is part of the test because the result of the later close is not looked at; without
    // it, a failure to write buffered data could pass unnoticed and the rename would go ahead.
    if (fms_screen_write(screen, file, 3) != 0 || kv_file_flush(file) != 0) {
        kv_file_close(file, 1);
        return SM_FILEIO;
    }
    kv_file_close(file, 0);
    // Comes after the close, as some platforms refuse to rename an open file.
    if (sys_rename(temp, target) != 0) {
        sm_file_remove(temp);
        return SM_FILEIO;
    }
    return 0;
}

// Unlike save_to_file, this writes straight to the member without a temporary copy. The member is
// checked in only after a successful write and close.
int save_to_member(ScreenRecord* screen, int library, const char* member) {
    KvLibrary* lib = kv_lib_find(library);
    if (lib == nullptr || member == nullptr) return SM_ERRLIB;
    if ((kv_lib_flags(lib, LIB_FLAGS_GET, 0) & LIB_USER_WRITABLE) == 0) return SM_LIB_LERR_READONLY;
    KvFile* file = kv_lib_member_open(lib, member, MEMBER_OPEN_WRITE | MEMBER_OPEN_CREATE, -1);
    if (file == nullptr) return SM_LIB_LERR_NEW;
    if (fms_screen_write(screen, file, 3) != 0) {
        kv_file_close(file, 1);
        return SM_FILEIO;
    }
    kv_file_close(file, 0);
    kv_lib_checkin(lib, member);
    return 0;
}

}  // namespace

// Gives back the previous writer so that the caller can restore it or call it from its own. Null
// is also the answer for a part out of range, and a null writer turns the part off.
ScrPartWriter scr_write_part_set(int part, ScrPartWriter writer) {
    if (part < 0 || part >= SCR_WP_COUNT) return nullptr;
    ScrPartWriter previous = g_parts[part];
    g_parts[part] = writer;
    return previous;
}

ScrWriteHooks& scr_write_hooks() {
    // Built at the first call, so other modules can install hooks during their own static
    // initialisation.
    static ScrWriteHooks hooks;
    return hooks;
}

int scr_box_part_set(uint32_t flag, const ScrBoxPart* part) {
    const int index = box_part_index(flag);
    if (index < 0) return -1;
    // Keeps the pointer, not a copy: the part must live as long as it is installed. The flag must
    // be exactly one of the three kinds, since a combination gives -1.
    g_box_parts[index] = part;
    return 0;
}

const ScrBoxPart* scr_box_part(uint32_t flag) {
    const int index = box_part_index(flag);
    return index >= 0 ? g_box_parts[index] : nullptr;
}

// The body is written in two passes: all the keys, then the strings in the same order, which is
// the only link between them. No entries means no record.
int fms_write_control_strings(KvFile* f, const ScrControlEntry* entries, size_t n) {
    if (n == 0) return 0;
    KvRecordHeader h{};
    h.short_form = 1;
    h.type = SCR_REC_CONTROL;
    if (kv_rec_begin(f, &h) != 0) return -1;
    for (size_t k = 0; k < n; ++k) {
        kv_file_write_u16(f, static_cast<unsigned>(entries[k].key) & 0xFFFFu);
        kv_rec_count_item(f, &h);
    }
    for (size_t k = 0; k < n; ++k) {
        const char* text = entries[k].text != nullptr ? entries[k].text : "";
        // An empty label is treated like a missing one and takes no bytes.
        const char* label = entries[k].label != nullptr && *entries[k].label != '\0' ? entries[k].label : nullptr;
        const size_t text_bytes = std::strlen(text) + 1;
        const size_t label_bytes = label != nullptr ? std::strlen(label) + 1 : 0;
        // The length byte counts itself and both terminators, so the whole must fit 255: text "ab"
        // with label "x" gives 3 + 2 + 1 = 6. A longer entry abandons the record unfinished, and
        // fms_screen_write turns the -1 into a file error.
        if (text_bytes + label_bytes + 1 > 0xFF) return -1;
        kv_file_putc(f, static_cast<int>(text_bytes + label_bytes + 1));
        kv_file_write(f, text, static_cast<long>(text_bytes));
        if (label != nullptr) kv_file_write(f, label, static_cast<long>(label_bytes));
    }
    return kv_file_error(f) != 0 ? -1 : kv_rec_end(f, &h);
}

int fms_write_edits(KvFile* file, const uint8_t* items) {
    const long length = static_cast<long>(edit_list_length(items));
    // A missing list is written as a bare terminator. The entry lengths computed by the callers
    // add edit_list_length of the same null pointer, so the two must agree on one byte.
    if (items == nullptr) return kv_file_putc(file, 0);
    return kv_file_write(file, items, length) == length ? 0 : -1;
}

// Prepares the live screen, then writes the header, the parts in table order and the end record.
// The file is left open on success and failure alike; closing it is up to the caller.
int fms_screen_write(ScreenRecord* screen, KvFile* file, int mode) {
    const ScrWriteHooks& hooks = scr_write_hooks();
    // The presentation layer and the report writer hear that the screen is saved.
    if (ControlHook control = xi_control_hook(); control != nullptr) control(PI_CTL_SCREEN_SAVING, 0, screen);
    if (auto report = scr_window_hooks().report_event; report != nullptr) report(RW_EV_SAVING, mode, screen);
    // A screen laid out from its cells is written without the add-in geometry
    // of its objects, and with their font settings up to date.
    addin_layout_reset(screen);
    font_screen_refresh(screen);
    const int before = hooks.before != nullptr ? hooks.before(screen, mode) : 0;
    arrays_rewind(screen);
    int kind = SCR_KIND_SCREEN;
    // The first match decides: a report comes before a service component, and a component before a
    // frameset, so a screen with both extensions is saved as a service.
    if (hooks.is_report != nullptr && hooks.is_report(screen)) {
        kind = SCR_KIND_REPORT;
    } else if (ext_find(screen->header.ext, EXT_COMPONENT) != nullptr) {
        kind = SCR_KIND_SERVICE;
    } else if (ext_find(screen->header.ext, EXT_FRAMESET) != nullptr) {
        kind = SCR_KIND_SPLITTER;
    }
    KvFileHeader header{};
    header.version = SCR_VERSION;
    header.kind = kind;
    header.sub_kind = 0;
    header.extra = SCR_HEADER_EXTRA;
    int result = kv_file_header_write(file, &header);
    ScrWriteContext context{file, screen, mode, -1};
    for (int part = 0; part < SCR_WP_COUNT && result == 0; ++part) {
        // A part that fails without marking the file gets KV_EIO; the test after it also catches a
        // part that answered 0 although a write went wrong. Either way the remaining parts are not
        // written.
        if (g_parts[part] != nullptr && g_parts[part](&context) != 0 && !failed(file)) kv_file_set_error(file, KV_EIO);
        if (failed(file)) result = -1;
    }
    if (kv_rec_write_end(file, -1) != 0 || failed(file)) result = -1;
    // Called after a failure too, with the value the before hook gave, so that a pair of hooks
    // stays balanced.
    if (hooks.after != nullptr) hooks.after(screen, before);
    return result == 0 ? 0 : -1;
}

int fms_save(ObjectId screen_id, const char* file_name, int library, const char* member) {
    ObjIdNode* node = pr_id_find(0, screen_id);
    if (node == nullptr) return SM_PR_OBJID;
    if (node->kind != OBJ_KIND_SCREEN) return SM_PR_OBJ_TYPE;
    auto* screen = static_cast<ScreenRecord*>(node->object);
    // A file name takes precedence; library and member are looked at only when it is null.
    if (file_name != nullptr) return save_to_file(screen, file_name);
    return save_to_member(screen, library, member);
}

extern "C" int sm_save_screen(ObjectId screen, const char* file_name) {
    // Null must be stopped here, because fms_save would take it as a request to save to a library
    // member.
    if (file_name == nullptr) return SM_NOFILE;
    return fms_save(screen, file_name, 0, nullptr);
}

extern "C" int sm_l_save_screen(ObjectId screen, int library, const char* member) {
    return fms_save(screen, nullptr, library, member);
}
