// Stand-ins for widget operations of the property interface; see
// msgwidget_standins.h.
#include "screens/msgwidget_standins.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/alloc.h"
#include "props/objhdr.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"

namespace {

// Changes a widget's position, display length or element count in place, through fld_fset_rec.
// Length and count changes get all their new memory first and swap it in only when nothing can
// fail any more, so a failed allocation leaves the widget as it was. The widget and its screen's
// table point at the same element records, so a change of count rebuilds both together and then
// renumbers the fields from the table's order.
constexpr int kMaxCell = 254;
constexpr int kMaxCount = 255;

// Gives every element a blank text of the new display length, keeping what fits.
int length_set(FieldRecord* widget, int length) {
    if (length < 1 || length > kMaxCount) return -1;
    const int old_display = fld_display_length(widget);
    const uint8_t old_length = widget->length;
    // Stored before the texts are allocated because fld_display_length works from the widget; the
    // failure path puts the old value back.
    widget->length = static_cast<uint8_t>(length);
    const int display = std::max(fld_display_length(widget), 1);
    std::vector<char*> texts(widget->element_count, nullptr);
    for (int i = 0; i < widget->element_count; ++i) {
        texts[i] = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display)));
        if (texts[i] == nullptr) {
            for (char* t : texts) sm_ffree(t);
            widget->length = old_length;
            return -1;
        }
        std::memset(texts[i], ' ', static_cast<size_t>(display));
        const char* old = widget->elements[i].text;
        // Going from 10 columns to 4 keeps the first 4 bytes; going from 10 to 15 keeps all 10 and
        // leaves 5 blanks. The text fills its block exactly, without a terminating null.
        if (old != nullptr) std::memcpy(texts[i], old, static_cast<size_t>(std::min(display, std::max(old_display, 1))));
    }
    for (int i = 0; i < widget->element_count; ++i) {
        sm_ffree(widget->elements[i].text);
        widget->elements[i].text = texts[i];
    }
    return 0;
}

// Renumbers the screen's elements 1..n in table order.
void renumber(ScreenRecord* screen) {
    // An empty slot still uses up its number, so a field number is always the slot index plus one.
    for (int n = 1; n <= screen->element_count; ++n)
        if (screen->elements[n - 1] != nullptr) screen->elements[n - 1]->field_number = n;
}

int count_set(FieldRecord* widget, int count) {
    ScreenRecord* screen = widget->header.owner;
    if (count < 1 || count > kMaxCount || screen == nullptr || screen->elements == nullptr) return -1;
    const int old_count = widget->element_count;
    if (count == old_count) return 0;
    // The widget's slot in the table: field numbers may be stale after a
    // widget was removed.
    int first = 0;
    // Slots are matched by address and first is 1-based, so 0 means not found. The widget's
    // elements are taken to lie in consecutive slots from there.
    for (int slot = 0; slot < screen->element_count && first == 0; ++slot) {
        if (screen->elements[slot] == &widget->elements[0]) first = slot + 1;
    }
    if (first < 1 || first + old_count - 1 > screen->element_count) return -1;

    // The new elements: the old ones that stay, then copies of the first one
    // spaced as the first two are.
    const int line_step = old_count > 1 ? widget->elements[1].line - widget->elements[0].line : 1;
    const int column_step = old_count > 1 ? widget->elements[1].column - widget->elements[0].column : 0;
    const int display = std::max(fld_display_length(widget), 1);
    auto* elements = static_cast<ElementRecord*>(mem_zalloc(sizeof(ElementRecord) * static_cast<size_t>(count)));
    const int total = screen->element_count - old_count + count;
    auto* table = static_cast<ElementRecord**>(mem_zalloc(sizeof(ElementRecord*) * static_cast<size_t>(total)));
    if (elements == nullptr || table == nullptr) {
        sm_ffree(elements);
        sm_ffree(table);
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        ElementRecord& e = elements[i];
        if (i < old_count) {
            // The record copy takes the text pointer along; clearing the old one leaves each text
            // with a single owner.
            e = widget->elements[i];
            widget->elements[i].text = nullptr;
            continue;
        }
        e = widget->elements[0];
        e.line = static_cast<uint8_t>(std::clamp(widget->elements[0].line + i * line_step, 0, kMaxCell));
        e.column = static_cast<uint8_t>(std::clamp(widget->elements[0].column + i * column_step, 0, kMaxCell));
        e.text = static_cast<char*>(sm_fmalloc(static_cast<size_t>(display)));
        if (e.text == nullptr) {
            // Undoes the earlier passes: moved texts go back to the old elements, newly allocated
            // ones are freed. Element i has no text yet.
            for (int k = 0; k < i; ++k) {
                if (k < old_count) widget->elements[k].text = elements[k].text;
                else sm_ffree(elements[k].text);
            }
            sm_ffree(elements);
            sm_ffree(table);
            return -1;
        }
        std::memset(e.text, ' ', static_cast<size_t>(display));
    }
    // Nothing can fail from here on, so the texts of dropped elements may go.
    for (int i = count; i < old_count; ++i) sm_ffree(widget->elements[i].text);

    // The screen's table: the slots before the widget, the new elements, the rest.
    int at = 0;
    for (int n = 1; n < first; ++n) table[at++] = screen->elements[n - 1];
    for (int i = 0; i < count; ++i) table[at++] = &elements[i];
    for (int n = first + old_count; n <= screen->element_count; ++n) table[at++] = screen->elements[n - 1];

    ElementRecord* old_elements = widget->elements;
    // The current element may lie in the array about to be freed, so it is cleared even when its
    // occurrence survives.
    if (screen->current_element != nullptr && screen->current_element->field == widget) screen->current_element = nullptr;
    widget->elements = elements;
    widget->element_count = static_cast<uint8_t>(count);
    sm_ffree(old_elements);
    sm_ffree(screen->elements);
    screen->elements = table;
    screen->element_count = total;
    renumber(screen);
    return 0;
}

void move_to(FieldRecord* widget, int line, int column) {
    const int dl = line - widget->elements[0].line;
    const int dc = column - widget->elements[0].column;
    for (int i = 0; i < widget->element_count; ++i) {
        ElementRecord& e = widget->elements[i];
        e.line = static_cast<uint8_t>(std::clamp(e.line + dl, 0, kMaxCell));
        e.column = static_cast<uint8_t>(std::clamp(e.column + dc, 0, kMaxCell));
    }
}

}  // namespace

int fld_fset_rec(FieldRecord* widget, int code, int value) {
    if (widget == nullptr || widget->elements == nullptr || widget->element_count == 0) return -1;
    switch (code) {
    case FD_LINE:
        if (value < 0 || value > kMaxCell) return -1;
        // Passing the present column makes the column distance zero, so only the line changes.
        move_to(widget, value, widget->elements[0].column);
        return 0;
    case FD_COLM:
        if (value < 0 || value > kMaxCell) return -1;
        move_to(widget, widget->elements[0].line, value);
        return 0;
    case FD_LENG: return length_set(widget, value);
    case FD_ASIZE: return count_set(widget, value);
    default: return -1;
    }
}
