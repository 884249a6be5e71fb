// Transfers between screens and local data blocks.
//
// Every named field of a screen is tied to the block entry of the same name.
// When a screen becomes current its values are fetched from the active blocks
// (sm_allget); when it is left they are stored back (sm_lstore). Values are
// converted between the two sides' date-time and amount edits, numeric fields
// and date fields exchange day numbers, and a null entry shows as the field's
// null text. Until the fetch has run, the item resolver serves the screen's
// named fields from the blocks through ldb_value_for_screen and
// ldb_value_from_screen.
//
// Named selection groups take part too: their selected item numbers are
// copied. Between two word-wrapped fields the whole text is copied. Before a
// scrolling array is fetched (unless modified values are kept) the occurrences
// of its ring are cut down to what the blocks and the screen still need.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"
#include "interaction/selgroup.h"
#include "interaction/wordwrap.h"
#include "props/attrlist.h"
#include "screens/amount.h"
#include "screens/amtfield.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"

namespace {

constexpr int kLdbxferDebuggerLdb = 2;
constexpr int kDebuggerFetch = 0;
constexpr int kDebuggerStore = 9;
constexpr int kAttrUserDateTime = 46;
constexpr int kLdbxferNameMax = 255;

// The edits of one side of a transfer.
struct ItemFormat {
    std::string datetime;    // the date-time edit; empty when none
    bool has_amount = false;
    unsigned char amount[AMT_EDIT_SIZE] = {};
    int char_edit = 0;       // EDIT_N_...
};

FieldRecord* ldbxfer_field_of(const ItemRef* ref) {
    const int kind = ref_kind(ref->kind);
    if (kind > REF_STORED_OCC) return nullptr;
    auto* element = static_cast<const ElementRecord*>(ref->object);
    return element != nullptr ? element->field : nullptr;
}

ItemFormat format_of(const ItemRef* ref) {
    ItemFormat format;
    FieldRecord* field = ldbxfer_field_of(ref);
    if (field == nullptr) return format;
    for (int code : {ED_SDATETIME, kAttrUserDateTime}) {
        const uint8_t* item = edit_find(field->header.ext, code);
        if (item == nullptr || item[0] <= 2) continue;
        const char* text = reinterpret_cast<const char*>(item + 2);
        format.datetime.assign(text, strnlen(text, item[0] - 2));
        break;
    }
    format.has_amount = fld_ref_amount_edit(ref, format.amount);
    format.char_edit = ref->edit & EDIT_CHAR_MASK;
    return format;
}

bool ldbxfer_has_null_edit(const ItemRef* ref) {
    FieldRecord* field = ldbxfer_field_of(ref);
    return field != nullptr && edit_find(field->header.ext, ED_NULLFLD) != nullptr;
}

long ldbxfer_integer_of(const char* text) { return std::strtol(text, nullptr, 10); }

// The text of source converted for destination.
std::string convert(const ItemRef* source, const ItemRef* destination) {
    if (ldbxfer_has_null_edit(destination) && fld_ref_is_null(source) == 1)
        return fld_null_text_expand(ldbxfer_field_of(destination), destination->length);
    char buffer[REF_VALUE_MAX + 1];
    if (fld_ref_get_text(buffer, source) <= 0) std::strcpy(buffer, " ");
    const ItemFormat from = format_of(source);
    const ItemFormat to = format_of(destination);
    if (ref_kind(source->kind) == REF_GROUP) fld_amount_strip(buffer, nullptr);
    if (ref_kind(destination->kind) == REF_GROUP) {
        fld_amount_strip(buffer, from.has_amount ? from.amount : nullptr);
        return std::to_string(static_cast<int>(ldbxfer_integer_of(buffer)));
    }
    if (!to.datetime.empty()) {
        if (from.datetime.empty()) {
            if (from.char_edit != EDIT_N_NUMERIC) return buffer;
            char number[REF_VALUE_MAX + 1];
            std::snprintf(number, sizeof number, "%s", buffer);
            fld_amount_strip(number, from.has_amount ? from.amount : nullptr);
            dt_from_day_number(ldbxfer_integer_of(number));
            return dt_check_date() == 0 ? std::string(dt_format(to.datetime.c_str())) : std::string(buffer);
        }
        if (from.datetime == to.datetime || dt_parse(from.datetime.c_str(), buffer) != 0) return buffer;
        return dt_check_date() == 0 ? std::string(dt_format(to.datetime.c_str())) : std::string(buffer);
    }
    std::string text = buffer;
    if (!from.datetime.empty() && to.char_edit == EDIT_N_NUMERIC && dt_parse(from.datetime.c_str(), buffer) == 0)
        text = std::to_string(dt_day_number(dt_work()));
    if (to.has_amount) {
        char work[AMT_WORK_SIZE];
        std::snprintf(work, sizeof work, "%s", text.c_str());
        fld_amount_strip(work, from.has_amount ? from.amount : nullptr);
        char out[AMT_WORK_SIZE];
        amt_reformat(work, to.amount, destination->length, fld_ref_amount_left(destination, to.amount), out,
                     sizeof out);
        text = out;
    }
    return text;
}

// Makes text, blank-padded to the item length, the reference's own value.
void set_own_value(ItemRef* ref, const std::string& text) {
    const int length = ref->length;
    auto* buffer = static_cast<char*>(sm_fmalloc(static_cast<size_t>(length) + 1));
    if (buffer == nullptr) return;
    std::memset(buffer, ' ', static_cast<size_t>(length));
    std::memcpy(buffer, text.data(), std::min(text.size(), static_cast<size_t>(length)));
    buffer[length] = '\0';
    if ((ref->flags & REF_OWNED) != 0) sm_ffree(ref->data);
    ref->data = buffer;
    ref->flags |= REF_OWNED;
}

// The occurrences of an item that hold data, counted on its own screen.
int holding_data(const ItemRef* ref) {
    const bool suspended = ldb_link_suspend(true);
    const int count = fld_ref_num_occurs(ref);
    ldb_link_suspend(suspended);
    return count < 0 ? 0 : count;
}

// The occurrences of an item a transfer goes over: when it has a character
// edit or a null edit, every one it has (a scrolling array's occurrences in
// use, else the field's elements; not the array's maximum, which would grow
// the array to its full size), else those holding data.
int transfer_count(const ItemRef* ref) {
    if ((ref->edit & EDIT_CHAR_MASK) != 0 || ldbxfer_has_null_edit(ref)) {
        const FieldRecord* field = ldbxfer_field_of(ref);
        if (field == nullptr) return fld_ref_max_occur(ref);
        return fld_has_scroll_store(field) ? scrl_occurrence_count(field->scroll) : field->element_count;
    }
    return holding_data(ref);
}

// True when the occurrence holds a character that counts for its edit.
bool has_significant(const ItemRef* ref) {
    if (ref->data == nullptr) return false;
    const int edit = ref->edit & EDIT_CHAR_MASK;
    for (int k = 0; k < ref->length; ++k) {
        const auto c = static_cast<unsigned char>(ref->data[k]);
        const bool significant = edit == EDIT_N_DIGIT    ? std::isdigit(c) != 0
                                 : edit == EDIT_N_ALPHA   ? std::isalpha(c) != 0
                                 : edit == 5              ? std::isalnum(c) != 0
                                                          : c != ' ' && c != '\0';
        if (significant) return true;
    }
    return false;
}

struct Transfer {
    ScreenRecord* block;   // null: every active block
    int keep_modified;
    bool found = false;
    int result = 0;
};

// The entry of a screen field: in the given block by name, else the widget's
// linked entry. Whole-item mode.
bool ldbxfer_entry_for(Transfer* t, FieldRecord* widget, const char* name, ItemRef* entry) {
    fld_ref_init(entry);
    if (t->block != nullptr) {
        ScreenRecord* block = t->block;
        const int number = ldb_find_entry(name, &block);
        return number != 0 && fld_ref_for_fldno(entry, block, number, 0, 1, REF_WHOLE) != nullptr;
    }
    return ldb_ref_for_widget(entry, widget, 1, REF_WHOLE) != nullptr;
}

// Cuts the ring of a scrolling screen array down before its fetch. The count
// kept starts at the array's elements and grows to the occurrences of its own
// entry holding data (and, with the scrolling-merge compatibility flag, those of
// the entries of the other arrays of the ring). Without the flag the
// occurrences of the ring beyond the array's own data are kept on top. The
// array scrolls back first when its first shown occurrence would be cut off.
void trim_ring(Transfer* t, FieldRecord* widget, const ItemRef* screen_ref) {
    ScrollArray* own = widget->scroll;
    const int elements = widget->element_count;
    int needed = elements;
    int own_value = elements;
    ScrollArray* array = own;
    do {
        char name[kLdbxferNameMax + 1];
        if (array->field != nullptr && ldb_widget_name(array->field, name)) {
            ItemRef entry;
            if (ldbxfer_entry_for(t, array->field, name, &entry)) needed = std::max(needed, holding_data(&entry));
            fld_ref_free(&entry, 0);
        }
        if (array == own) own_value = needed;
        array = array->ring_next;
    } while (array != nullptr && array != own);
    const int current = scrl_occurrence_count(own);
    if (!app_compat_flag(APP_COMPAT_SCROLLING_MERGE)) needed = own_value + current - holding_data(screen_ref);
    if (needed >= current) return;
    const int last_first = needed - elements + 1;
    if (own->first_shown > last_first)
        scrl_field_position_set(widget->header.owner, widget->elements[0].field_number, last_first, -1);
    scrl_ring_set_occurrences(own, needed);
}

// Replaces the text of one word-wrapped field by the whole text of another.
void ldbxfer_copy_wrapped(WrapBuffer* from, WrapBuffer* to) {
    const int length = std::max(ww_text_length(from), 0);
    std::string text(static_cast<size_t>(length), '\0');
    if (length > 0) ww_store_call(from, WRAP_READ, text.data(), length, 0);
    const int old = ww_text_length(to);
    if (old > 0) ww_store_call(to, WRAP_DELETE, nullptr, old, 0);
    if (length > 0) ww_store_call(to, WRAP_INSERT, text.data(), length, 0);
    ww_reflow_all(to);
}

// The per-field step of the fetch (store false: entry into screen field) and
// of the store (entry from screen field; a read-only block is left alone).
void transfer_field(Transfer* t, FieldRecord* widget, const char* name, bool store) {
    ItemRef entry;
    if (!ldbxfer_entry_for(t, widget, name, &entry)) return;
    const ScreenRecord* block = fld_ref_screen(&entry);
    ItemRef screen_ref;
    fld_ref_init(&screen_ref);
    if ((store && block != nullptr && (block->flags & SCR_READ_ONLY) != 0) ||
        fld_ref_for_widget_occ(&screen_ref, widget, 1, REF_WHOLE) == nullptr) {
        fld_ref_free(&entry, 0);
        return;
    }
    t->found = true;
    if (!store && t->keep_modified == 0 && widget->scroll != nullptr && widget->element_count > 0)
        trim_ring(t, widget, &screen_ref);
    WrapBuffer* screen_text = ww_buffer_of(widget);
    WrapBuffer* entry_text = ww_buffer_of(ldbxfer_field_of(&entry));
    if (screen_text != nullptr && entry_text != nullptr) {
        if (store) {
            ldbxfer_copy_wrapped(screen_text, entry_text);
        } else {
            ldbxfer_copy_wrapped(entry_text, screen_text);
        }
        fld_ref_free(&screen_ref, 0);
        fld_ref_free(&entry, 0);
        return;
    }
    const int s = transfer_count(&screen_ref);
    const int l = transfer_count(&entry);
    const int top = std::min({std::max(s, l), fld_ref_max_occur(&screen_ref), fld_ref_max_occur(&entry)});
    ItemRef& to = store ? entry : screen_ref;
    ItemRef& from = store ? screen_ref : entry;
    const int from_count = store ? s : l;
    for (int i = 1; i <= top; ++i) {
        if (fld_ref_seek(&to, i, REF_WRITE) == nullptr) break;
        if (!store && t->keep_modified != 0 && i <= s &&
            ((screen_ref.edit & EDIT_MDT) != 0 || has_significant(&screen_ref)))
            continue;
        std::string value;
        if (i <= from_count) {
            if (fld_ref_seek(&from, i, REF_READ) == nullptr) break;
            value = convert(&from, &to);
        }
        if (fld_ref_put(&to, value.c_str()) != 0 && store) t->result = -3;
    }
    fld_ref_free(&screen_ref, 0);
    fld_ref_free(&entry, 0);
}

int fetch_one(FieldRecord* widget, const char* name, void* datum) {
    transfer_field(static_cast<Transfer*>(datum), widget, name, false);
    return 0;
}

int store_one(FieldRecord* widget, const char* name, void* datum) {
    transfer_field(static_cast<Transfer*>(datum), widget, name, true);
    return 0;
}


// Copies the selected item numbers of one group into another: the k-th
// selection of the source becomes the k-th of the target, the target's
// selections beyond the source's are dropped.
void copy_selection(ScreenRecord* to_screen, GroupRecord* to, GroupRecord* from) {
    const int limit = std::min(grp_max_occurrences(to), grp_max_occurrences(from));
    const int n = std::min(grp_selected_count(to), limit);
    const int e = std::min(grp_selected_count(from), limit);
    const char* name = grp_name(to);
    if (name == nullptr) return;
    const std::string target(name);
    for (int k = 1; k <= std::max(n, e); ++k) {
        const std::string value = k <= e ? std::to_string(grp_nth_selected(from, k)) : "";
        ItemRef ref;
        fld_ref_init(&ref);
        if (grp_ref_init_on(&ref, to_screen, target.c_str(), k, REF_WRITE) == nullptr) break;
        grp_ref_store(&ref, value.c_str());
        fld_ref_free(&ref, 0);
    }
}

// The group step of the fetch (store false) and of the store: every named
// group of the screen with a block group of its name.
void transfer_groups(Transfer* t, ScreenRecord* screen, bool store) {
    for (int g = 1; g < screen->group_table_size; ++g) {
        GroupRecord* group = screen->groups[g];
        const char* name = group != nullptr ? grp_name(group) : nullptr;
        if (name == nullptr) continue;
        if (!store && t->keep_modified != 0 && (group->flags & GP_MODIFIED) != 0) continue;
        ScreenRecord* block = t->block;
        GroupRecord* entry = ldb_find_group(name, &block);
        if (entry == nullptr) continue;
        if (store) {
            if ((block->flags & SCR_READ_ONLY) != 0) continue;
            grp_clear_for_ldb(entry);
            copy_selection(block, entry, group);
            t->found = true;
            continue;
        }
        if (t->keep_modified != 0) {
            // A group that has a selection keeps it.
            const int first = grp_nth_selected(group, 1);
            if (first > 1 || (first > 0 && !grp_exactly_one(group))) continue;
        } else if (!grp_exactly_one(group)) {
            grp_clear(group->number);
        }
        copy_selection(screen, group, entry);
        t->found = true;
    }
}

void ldbxfer_tell_debugger(int detail, const void* data) {
    if (scr_window_hooks().debugger != nullptr) scr_window_hooks().debugger(kLdbxferDebuggerLdb, detail, data);
}

// ---- Single fields ----------------------------------------------------------------

int single_field(ScreenRecord* block, const char* field_name, int field_number, int keep_modified, bool store) {
    if (block == nullptr) return -4;
    if (!ldb_in_use()) return -2;
    ItemRef ref;
    fld_ref_init(&ref);
    if (fld_ref_resolve(&ref, field_name, field_number, 0, 0, REF_WHOLE) == nullptr) return -1;
    FieldRecord* widget = ldbxfer_field_of(&ref);
    ScreenRecord* screen = fld_ref_screen(&ref);
    fld_ref_free(&ref, 0);
    if (widget == nullptr || screen == nullptr) return -1;
    char name[kLdbxferNameMax + 1];
    Transfer t{block, keep_modified};
    if (ldb_widget_name(widget, name)) {
        const uint32_t pending = screen->flags & SCR_LDB_PENDING;
        screen->flags &= ~SCR_LDB_PENDING;
        transfer_field(&t, widget, name, store);
        screen->flags |= pending;
    }
    if (!t.found) return -2;
    return store ? t.result : 0;
}

}  // namespace

// ---- Internal interface ------------------------------------------------------------

int ldb_fetch(int keep_modified, ScreenRecord* block) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr) return 0;
    screen->flags &= ~SCR_LDB_PENDING;
    if (!ldb_in_use() || (screen->flags & SCR_LDB) != 0) return 0;
    Transfer t{block, keep_modified};
    ldbxfer_tell_debugger(kDebuggerFetch, &t);
    scr_named_fields_walk(screen, fetch_one, &t);
    transfer_groups(&t, screen, false);
    return 0;
}

int ldb_store(ScreenRecord* block) {
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || !ldb_in_use() || (screen->flags & SCR_LDB) != 0) return 0;
    ldbxfer_tell_debugger(kDebuggerStore, nullptr);
    Transfer t{block, 0};
    scr_named_fields_walk(screen, store_one, &t);
    transfer_groups(&t, screen, true);
    return t.result;
}

void ldb_value_for_screen(const ItemRef* entry, ItemRef* screen_ref) {
    set_own_value(screen_ref, convert(entry, screen_ref));
}

void ldb_value_from_screen(const ItemRef* screen_ref, ItemRef* entry) {
    set_own_value(entry, convert(screen_ref, entry));
}

// ---- Exported ------------------------------------------------------------------------

extern "C" {

int sm_allget(int keep_modified) { return ldb_fetch(keep_modified, nullptr); }
int sm_lstore(void) { return ldb_store(nullptr); }

int sm_h_ldb_fld_get(int keep_modified, int handle, int field_number) {
    return single_field(ldb_find_by_handle(handle), nullptr, field_number, keep_modified, false);
}
int sm_n_ldb_fld_get(int keep_modified, const char* block_name, int field_number) {
    return single_field(ldb_find_by_name(block_name), nullptr, field_number, keep_modified, false);
}
int sm_h_ldb_n_fld_get(int keep_modified, int handle, const char* field_name) {
    return single_field(ldb_find_by_handle(handle), field_name, 0, keep_modified, false);
}
int sm_n_ldb_n_fld_get(int keep_modified, const char* block_name, const char* field_name) {
    return single_field(ldb_find_by_name(block_name), field_name, 0, keep_modified, false);
}
int sm_h_ldb_fld_store(int handle, int field_number) {
    return single_field(ldb_find_by_handle(handle), nullptr, field_number, 0, true);
}
int sm_n_ldb_fld_store(const char* block_name, int field_number) {
    return single_field(ldb_find_by_name(block_name), nullptr, field_number, 0, true);
}
int sm_h_ldb_n_fld_store(int handle, const char* field_name) {
    return single_field(ldb_find_by_handle(handle), field_name, 0, 0, true);
}
int sm_n_ldb_n_fld_store(const char* block_name, const char* field_name) {
    return single_field(ldb_find_by_name(block_name), field_name, 0, 0, true);
}

}  // extern "C"
