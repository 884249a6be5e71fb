// Field numbers and the field-name index: conversions between names, field
// numbers, elements and occurrences, and the sorted name index of a screen.
#include "screens/fieldindex.h"

#include <algorithm>
#include <cstring>

#include "foundation/alloc.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "sm_screen.h"

namespace {

// The index build, the linear lookup and the walk all read names through a buffer of this size, so
// they see the same text for a widget.
constexpr size_t kNameBuffer = 256;

// The widget's name into buffer; its length (0 when it has none).
int widget_name(FieldRecord* widget, char* buffer) {
    const int n = edit_text(widget->header.ext, EDIT_CODE_NAME, buffer, kNameBuffer);
    // A negative result is folded into 0, so callers need only one test for a widget without a
    // name.
    return n > 0 ? n : 0;
}

// The widget at a slot when the slot holds its first element, else null.
FieldRecord* first_element_widget(const ScreenRecord* screen, int slot) {
    const ElementRecord* e = screen->elements[slot];
    // The element must be the very one its widget's element array starts with. An array of three
    // elements fills three slots but passes here once, so it is counted and indexed once.
    if (e == nullptr || e->field == nullptr || e->field->elements != e) return nullptr;
    return e->field;
}

}  // namespace

// ---- The index ---------------------------------------------------------------------

uint64_t scr_names_generation = 1;

// The state goes back to -1, not 0, because 0 would make lookups report that no name exists. The
// generation moves even when there was no index to free.
void scr_name_index_free(ScreenRecord* screen) {
    if (screen == nullptr) return;
    ++scr_names_generation;
    sm_ffree(screen->name_index);
    screen->name_index = nullptr;
    screen->named_field_count = -1;
}

// Works in two passes over the slots: the first counts the names and their bytes, the second fills
// one block of that size. Both passes must skip the same widgets, or the second would write past
// the block.
void scr_name_index_build(ScreenRecord* screen) {
    if (screen == nullptr) return;
    // Freeing first moves the generation and leaves state -1, which is what stays in place if the
    // allocation below fails.
    scr_name_index_free(screen);
    char name[kNameBuffer];
    int count = 0;
    size_t text_bytes = 0;
    for (int slot = 0; slot < screen->element_count; ++slot) {
        FieldRecord* widget = first_element_widget(screen, slot);
        if (widget == nullptr) continue;
        const int length = widget_name(widget, name);
        if (length == 0) continue;
        ++count;
        // One byte more for each terminator: the names "ab" and "qty" take 3 + 4 = 7 bytes behind
        // two entries.
        text_bytes += static_cast<size_t>(length) + 1;
    }
    if (count == 0) {
        screen->named_field_count = 0;
        return;
    }
    const size_t table_bytes = static_cast<size_t>(count) * sizeof(NameIndexEntry);
    auto* block = static_cast<uint8_t*>(sm_fmalloc(table_bytes + text_bytes));
    if (block == nullptr) return;  // state -1: linear search from now on
    auto* entries = reinterpret_cast<NameIndexEntry*>(block);
    char* names = reinterpret_cast<char*>(block + table_bytes);
    int at = 0;
    for (int slot = 0; slot < screen->element_count; ++slot) {
        FieldRecord* widget = first_element_widget(screen, slot);
        if (widget == nullptr) continue;
        const int length = widget_name(widget, name);
        if (length == 0) continue;
        std::memcpy(names, name, static_cast<size_t>(length) + 1);
        entries[at++] = NameIndexEntry{widget, names};
        names += length + 1;
    }
    // The order must be the one the binary search in scr_field_by_name uses. Only the entries
    // move; the texts they point to stay put, so the name pointers remain valid. Entries with
    // equal names end up in no particular order.
    std::sort(entries, entries + count,
              [](const NameIndexEntry& a, const NameIndexEntry& b) { return std::strcmp(a.name, b.name) < 0; });
    // The entries start the block, so freeing name_index releases the names as well.
    screen->name_index = entries;
    screen->named_field_count = count;
}

// State 0 answers at once, a negative state searches the slots, and otherwise the sorted index is
// searched by halving.
FieldRecord* scr_field_by_name(const char* name, const ScreenRecord* screen) {
    if (screen == nullptr || name == nullptr || screen->named_field_count == 0) return nullptr;
    if (screen->named_field_count < 0 || screen->name_index == nullptr) {
        char buffer[kNameBuffer];
        // Runs downwards, so if two widgets share a name the one with the higher field number is
        // found.
        for (int slot = screen->element_count - 1; slot >= 0; --slot) {
            FieldRecord* widget = first_element_widget(screen, slot);
            if (widget != nullptr && widget_name(widget, buffer) > 0 && std::strcmp(buffer, name) == 0) return widget;
        }
        return nullptr;
    }
    const NameIndexEntry* begin = screen->name_index;
    const NameIndexEntry* end = begin + screen->named_field_count;
    const NameIndexEntry* hit = std::lower_bound(
        begin, end, name, [](const NameIndexEntry& e, const char* key) { return std::strcmp(e.name, key) < 0; });
    // The search stops at the first entry not below the name, which may be a greater one or the
    // end, so equality still has to be checked.
    if (hit == end || std::strcmp(hit->name, name) != 0) return nullptr;
    return hit->field;
}

int scr_fldno_by_name(const char* name, const ScreenRecord* screen) {
    const FieldRecord* widget = scr_field_by_name(name, screen);
    return widget != nullptr ? widget->elements[0].field_number : 0;
}

// In the linear form the name handed to fn lies in a local buffer that the next widget overwrites,
// and in the index form it lies in the index block. A callback that wants to keep a name must copy
// it.
int scr_named_fields_walk(ScreenRecord* screen, int (*fn)(FieldRecord* widget, const char* name, void* datum),
                          void* datum) {
    if (screen == nullptr) return 0;
    if (screen->named_field_count > 0 && screen->name_index != nullptr) {
        for (int i = 0; i < screen->named_field_count; ++i) {
            const int result = fn(screen->name_index[i].field, screen->name_index[i].name, datum);
            if (result != 0) return result;
        }
        return 0;
    }
    char buffer[kNameBuffer];
    for (int slot = screen->element_count - 1; slot >= 0; --slot) {
        FieldRecord* widget = first_element_widget(screen, slot);
        if (widget == nullptr || widget_name(widget, buffer) == 0) continue;
        const int result = fn(widget, buffer, datum);
        if (result != 0) return result;
    }
    return 0;
}

// ---- Field numbers and occurrences --------------------------------------------------

int scr_base_fldno(int field_number, const ScreenRecord* screen) {
    const FieldRecord* widget = scr_field_of(screen, field_number);
    return widget != nullptr ? widget->elements[0].field_number : 0;
}

int fld_occ_to_fldno_on(const ScreenRecord* screen, int field_number, int* occurrence) {
    const FieldRecord* widget = scr_field_of(screen, field_number);
    if (widget == nullptr) return 0;
    // With three elements showing occurrences 4 to 6, occurrence 5 gives index 5 - 4 + 1 = 2, the
    // second element, and *occurrence becomes 0. Occurrence 9 gives index 6, beyond the third
    // element, so the last element's number is returned and *occurrence stays 9.
    const int k = *occurrence;
    if (k == 0) return field_number;
    if (k < 0 || k > fld_max_occurrences(widget)) return 0;
    const int index = k - fld_first_shown_occurrence(widget) + 1;
    if (index > widget->element_count) return widget->elements[widget->element_count - 1].field_number;
    if (index < 1) return widget->elements[0].field_number;
    *occurrence = 0;
    return widget->elements[index - 1].field_number;
}

int fld_occ_to_fldno(int field_number, int* occurrence) {
    return fld_occ_to_fldno_on(scr_current(), field_number, occurrence);
}

int scr_o_fldno(int field_number, int occurrence, const ScreenRecord* screen) {
    // Occurrence 0 is handled here because fld_occ_to_fldno_on would give back the number passed
    // in, which need not be the first element's.
    if (occurrence == 0) return scr_base_fldno(field_number, screen);
    int k = occurrence;
    const int number = fld_occ_to_fldno_on(screen, field_number, &k);
    // A remaining non-zero k means the occurrence is not on screen, so the nearest element's
    // number is dropped in favour of 0.
    return k == 0 ? number : 0;
}

int scr_fldno_occurrence(const char* name, int occurrence, const ScreenRecord* screen) {
    const int number = scr_fldno_by_name(name, screen);
    return number != 0 ? scr_o_fldno(number, occurrence, screen) : 0;
}

// ---- Exported ------------------------------------------------------------------------

extern "C" int sm_n_fldno(const char* name) { return scr_fldno_by_name(name, scr_current()); }

extern "C" int sm_e_fldno(const char* name, int element) {
    const FieldRecord* widget = scr_field_by_name(name, scr_current());
    // Elements count from 1, and 0 stands for the first one too: for an array of three, 0 and 1
    // give the same number, while 4 gives 0.
    if (widget == nullptr || element < 0 || element > widget->element_count) return 0;
    return widget->elements[element == 0 ? 0 : element - 1].field_number;
}

extern "C" int sm_i_fldno(const char* name, int occurrence) {
    return scr_fldno_occurrence(name, occurrence, scr_current());
}

extern "C" int sm_o_fldno(int field_number, int occurrence) {
    return scr_o_fldno(field_number, occurrence, scr_current());
}

extern "C" int sm_base_fldno(int field_number) { return scr_base_fldno(field_number, scr_current()); }
