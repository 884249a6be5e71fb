// Field displays and their update lists.
//
// A list holds the pending updates of one display in occurrence order, and
// its numbering is that of the widget after the entries before it have been
// applied: an insertion or deletion of occurrences moves every entry behind
// it, and is merged with the insertions and deletions already waiting so that
// the flush sends as few row operations as it can. Text edits of word-wrapped
// multi-line texts (kind 2) are merged the same way by character position.

#include "pi/pidisplay.h"
#include "pi/pihooks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "interaction/scrlpos.h"
#include "interaction/wordwrap.h"
#include "interaction/zoom.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piflush.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pisync.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

// Also the answer for null records and elements, for elements outside any array, and for a display
// that has no form.
constexpr int kResultNoDisplay = -2;
// The display exists, but the first display of its array carries no driver data, so there is no
// widget to send to.
constexpr int kResultNoWidget = -17;
// pi_display_create also answers this when the driver refuses to create the widget, so it does not
// prove that an allocation failed.
constexpr int kResultNoMemory = -1;

// Types of control op 1795.
constexpr int kStateProtect = 21;
// Protect and default changes take the same route: pi_display_queue_state hands both to
// pi_display_queue_states, which reads the current states from the element instead of trusting the
// notice.
constexpr int kStateDefault = 24;
constexpr int kStateSelected = 25;

// The element's index in its field's elements, from 1; 0 when it is none.
int display_element_index(const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr || element->field->elements == nullptr) return 0;
    // The elements of a field lie in one contiguous array, so the pointer difference is the index.
    // The bounds check turns an element outside the field's range into 0, which callers treat as
    // no element.
    const std::ptrdiff_t index = element - element->field->elements;
    if (index < 0 || index >= element->field->element_count) return 0;
    return static_cast<int>(index) + 1;
}

PiArray* display_array_of(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr ? pi_field_array(element->field) : nullptr;
}

PiFieldDisplay* display_first_display(PiArray* array) {
    // Slot 0 is the display that owns the widget of a whole-array kind, so it also carries the
    // update list for all rows of such an array.
    return array != nullptr && array->displays != nullptr && array->display_count > 0 ? &array->displays[0] : nullptr;
}

PiForm* display_form_of(const PiFieldDisplay* display) {
    return display != nullptr && display->array != nullptr ? display->array->form : nullptr;
}

FieldRecord* display_field_of(const PiFieldDisplay* display) {
    return display != nullptr && display->element != nullptr ? display->element->field : nullptr;
}

// The hold bits live in the global registry, not in a form, so a hold set through
// pi_updates_hold_occurrences or pi_updates_hold_elements applies to the displays of every form.
int32_t& hold_word() { return pi_globals().update_registry->field_update_flags; }

// The array's widget shows every occurrence (its first display's kind).
bool array_is_whole(PiArray* array) {
    const PiFieldDisplay* first = display_first_display(array);
    return first != nullptr && pi_kind_is_whole_array(first->kind);
}

bool display_is_tab_card(const FieldRecord* field) { return field != nullptr && field->widget_type == WT_TAB_CARD; }

bool display_is_grid_column(const PiFieldDisplay* display) {
    return display != nullptr && display->kind == PI_WK_GRID_COLUMN;
}

// The display that takes an element's updates: the array's first display for
// whole-array widgets, else the element's own.
PiFieldDisplay* target_display(ElementRecord* element) {
    // Null means that the element has no array or no slot in it. For a list box, multi-line text
    // or grid column, updates for element 3 still go to the list of slot 0, since that is where
    // the widget is.
    PiArray* array = display_array_of(element);
    if (array == nullptr) return nullptr;
    return array_is_whole(array) ? display_first_display(array) : pi_elem_display(element);
}

PiUpdateEntry* new_entry(int kind, int occurrence) {
    auto* entry = new (std::nothrow) PiUpdateEntry{};
    if (entry == nullptr) return nullptr;
    entry->kind = kind;
    entry->occurrence = occurrence;
    return entry;
}

// The sign of data tells the two row operations apart: +3 inserts three occurrences at the entry's
// occurrence, -3 deletes three starting there. An entry whose data has fallen to 0 is neither, and
// must be freed rather than linked.
bool is_insertion(const PiUpdateEntry* e) { return e != nullptr && e->kind == PI_UPD_OCCURRENCES && e->data > 0; }
bool is_deletion(const PiUpdateEntry* e) { return e != nullptr && e->kind == PI_UPD_OCCURRENCES && e->data < 0; }
int display_count_of(const PiUpdateEntry* e) { return static_cast<int>(e->data); }

void reset_last(PiUpdateList* list) {
    // Removals do not maintain the tail, so it is found again by walking the list. Whoever unlinks
    // entries and keeps the list has to call this, because pi_update_insert relies on last for its
    // append shortcut.
    PiUpdateEntry* last = list->first;
    while (last != nullptr && last->next != nullptr) last = last->next;
    list->last = last;
}

// Unlinks and frees the entry after `before` (the first entry for null).
void remove_after(PiUpdateList* list, PiUpdateEntry* before) {
    // The reference names either the next pointer of the previous entry or the list head, so one
    // assignment unlinks in both cases. The list's last pointer is left as it was; see reset_last.
    PiUpdateEntry*& link = before != nullptr ? before->next : list->first;
    PiUpdateEntry* gone = link;
    if (gone == nullptr) return;
    link = gone->next;
    pi_update_entry_free(gone);
}

// Renumbers an entry and all behind it. Since the list is in occurrence order and the
// element-level entries at occurrence 0 stand in front, a move that starts behind a row operation
// does not touch them.
void move_from(PiUpdateEntry* from, int by) {
    for (PiUpdateEntry* e = from; e != nullptr; e = e->next) e->occurrence += by;
}

// Frees the display's list when it holds nothing any more; while its form
// flushes, the flush walks the list and frees it.
void drop_list_if_empty(PiFieldDisplay* display) {
    // An emptied list is a normal outcome: inserting two occurrences at 5 and then deleting two at
    // 5 cancels out and leaves no entry.
    PiUpdateList* list = display->updates;
    if (list == nullptr || list->first != nullptr) return;
    PiForm* form = display_form_of(display);
    if (form != nullptr && (form->state & PI_FORM_FLUSHING) != 0) return;
    pi_update_list_free(form, list);
}

// Links a new list into the form's chain: a grid member column after the
// nearest earlier member column that has a list, any other element after
// its array's first display's list, else at the head.
void chain_list(PiForm* form, PiFieldDisplay* display, PiUpdateList* list) {
    PiUpdateList* after = nullptr;
    PiArray* array = display->array;
    if (display_is_grid_column(display) && pi_grid_is_first_column(array) == 0) {
        PiGraph* grid = pi_grid_of_member(array);
        // Walks leftwards from the column before this one and stops at the first member whose
        // first display has a list. Columns without pending updates leave after null, so the
        // search goes on past them; if none has a list, the new one goes to the head of the chain.
        for (int index = pi_grid_member_index(array) - 1; grid != nullptr && index >= 0 && after == nullptr; --index) {
            const PiFieldDisplay* first = display_first_display(pi_grid_member_array(grid, index));
            if (first != nullptr) after = first->updates;
        }
    } else if (PiFieldDisplay* first = display_first_display(array); first != nullptr && first != display) {
        after = first->updates;
    }
    if (after != nullptr) {
        // The chain is doubly linked, so the neighbour's back pointer has to be set before
        // after->next is overwritten; otherwise the old successor could no longer be reached from
        // here.
        list->previous = after;
        list->next = after->next;
        if (after->next != nullptr) after->next->previous = list;
        after->next = list;
    } else if (form != nullptr) {
        list->next = form->update_lists;
        if (list->next != nullptr) list->next->previous = list;
        form->update_lists = list;
    }
}

// Absorbs into a deletion of |c| occurrences at a what follows the
// predecessor inside the deleted range, then lets it cancel against an
// insertion or deletion that is its predecessor. Answers the first entry
// behind the deleted range (the entries that move).
PiUpdateEntry* absorb_deletion(PiUpdateList* list, PiUpdateEntry* deletion, PiUpdateEntry* predecessor) {
    // data is negative for a deletion, so subtracting it adds the count: -3 at occurrence 5 gives
    // end 8, the first occurrence that survives.
    const int a = deletion->occurrence;
    const int end = a - display_count_of(deletion);  // a + |c|
    PiUpdateEntry* before = predecessor;
    PiUpdateEntry* e = before != nullptr ? before->next : list->first;
    while (e != nullptr && e->occurrence < end) {
        if (is_insertion(e) && e->occurrence + display_count_of(e) > end) {
            // The block's part after the deleted range stays, at a.
            const int block_end = e->occurrence + display_count_of(e);
            // With a deletion of 3 at 5 (end 8) and a pending block of 4 at 6 (6 to 9), two of the
            // block's rows fall in the range. The deletion shrinks to 1, and the block becomes 2
            // rows at 5. The block already has its final position, so the walk steps past it
            // before returning the first entry to move.
            deletion->data += end - e->occurrence;
            e->occurrence = a;
            e->data = block_end - end;
            before = e;
            e = e->next;
            break;
        }
        // A block wholly inside the range was not sent yet, so its rows need no deletion: -4 with
        // a block of +2 leaves -2. A pending deletion inside the range adds up instead: -3 and -2
        // become -5. Entries of other kinds concern rows that are going away and are simply
        // dropped.
        if (e->kind == PI_UPD_OCCURRENCES) deletion->data += e->data;
        e = e->next;
        remove_after(list, before);
    }
    // The predecessor starts before the deletion or is a deletion at the same place. A block of 4
    // at 3 (3 to 6) and a deletion of 5 at 5 share rows 5 and 6: the block keeps 2 rows and the
    // deletion keeps 3. If the deletion lies wholly inside the block its data reaches 0, and
    // pi_update_insert frees it.
    if (deletion->data < 0 && predecessor != nullptr && predecessor->kind == PI_UPD_OCCURRENCES) {
        if (is_insertion(predecessor) && predecessor->occurrence + display_count_of(predecessor) > a) {
            const int cancelled =
                std::min(-display_count_of(deletion), predecessor->occurrence + display_count_of(predecessor) - a);
            predecessor->data -= cancelled;
            deletion->data += cancelled;
        } else if (is_deletion(predecessor) && predecessor->occurrence == a) {
            // After the first deletion the rows behind have moved up to the same number, so
            // deleting 2 at 5 and then 3 at 5 is one deletion of 5 at 5.
            predecessor->data += deletion->data;
            deletion->data = 0;
        }
    }
    return e;
}

// Makes the display's list with the entry alone.
int start_list(PiForm* form, PiFieldDisplay* display, PiUpdateEntry* entry) {
    // Owns the entry from here on: on failure it is freed, so the caller must not touch it after
    // either result.
    auto* list = new (std::nothrow) PiUpdateList{};
    if (list == nullptr) {
        pi_update_entry_free(entry);
        return kResultNoMemory;
    }
    list->owner = display;
    list->first = list->last = entry;
    display->updates = list;
    chain_list(form, display, list);
    return 0;
}

// Stops the walk for the predecessor before e: the new entry goes in front of it.
bool goes_before(const PiUpdateEntry* fresh, const PiUpdateEntry* e) {
    // A row operation stands before the entries of its own occurrence, so that they are
    // renumbered: a text entry at 5 becomes 6 when one occurrence is inserted at 5. A deletion at
    // the same place is the exception; the new operation goes behind it, where absorb_deletion can
    // add two deletions together.
    if (fresh->kind == PI_UPD_OCCURRENCES && e->occurrence == fresh->occurrence && !is_deletion(e)) return true;
    // Stops at a pending block that contains or touches the new position, so that the block
    // becomes the next entry and pi_update_insert can enlarge it. A block of 4 at 3 is met by an
    // insertion at 7, since 3 + 4 >= 7.
    if (is_insertion(fresh) && is_insertion(e) && e->occurrence + display_count_of(e) >= fresh->occurrence) return true;
    // The edits of a text share one occurrence, so their order comes from the character position
    // in first. Of two at the same position, the newer one goes in front.
    return fresh->kind == PI_UPD_EDIT && e->kind == PI_UPD_EDIT && e->occurrence == fresh->occurrence &&
           e->first >= fresh->first;
}

// Queues an entry for the display: the form gets an attribute pass.
int display_queue(PiFieldDisplay* display, PiUpdateEntry* entry) {
    // Consumes the entry whatever the result: it is linked, merged or freed. The pass is requested
    // before the entry is linked, so a failed request leaves nothing in the list that no flush was
    // asked to send.
    PiForm* form = display_form_of(display);
    if (form == nullptr) {
        pi_update_entry_free(entry);
        return kResultNoDisplay;
    }
    if (pi_update_request_add(form, PI_REQ_ATTRS) != 0) {
        pi_update_entry_free(entry);
        return kResultNoMemory;
    }
    return pi_update_insert(form, display, entry);
}

PiUpdateEntry* find_at(PiFieldDisplay* display, int kind, int occurrence) {
    if (display == nullptr || display->updates == nullptr) return nullptr;
    for (PiUpdateEntry* e = display->updates->first; e != nullptr; e = e->next)
        if (e->kind == kind && e->occurrence == occurrence) return e;
    return nullptr;
}

// Finds the display's element-level entry of a kind or queues a new one;
// *made tells which. Null when it cannot be made.
PiUpdateEntry* element_entry(PiFieldDisplay* display, int kind, bool* made, int* result) {
    *made = false;
    *result = 0;
    if (PiUpdateEntry* found = pi_update_find(display, kind)) return found;
    // The entry is only created here, at occurrence 0, and is not linked yet. queue_element_value
    // fills in its value first and then queues it.
    PiUpdateEntry* entry = new_entry(kind, 0);
    if (entry == nullptr) {
        *result = kResultNoMemory;
        return nullptr;
    }
    *made = true;
    return entry;
}

// Queues (or keeps) an element-level entry with a value: keep_pending leaves
// a pending entry's value as it is.
int queue_element_value(PiFieldDisplay* display, int kind, intptr_t value, bool keep_pending) {
    if (display == nullptr) return kResultNoDisplay;
    bool made = false;
    int result = 0;
    PiUpdateEntry* entry = element_entry(display, kind, &made, &result);
    if (entry == nullptr) return result;
    // keep_pending suits values that describe the state before the first change, such as the
    // previous length, and kinds that carry no value. Without it the latest value wins, as for the
    // caret. An entry that was found is already in the list, so only a new one is queued.
    if (made || !keep_pending) entry->data = value;
    return made ? display_queue(display, entry) : 0;
}

int field_length(const ElementRecord* element) {
    return element != nullptr ? xi_field_data_length(element->field) : 0;
}

char* display_copy_text(const char* text, int length) {
    // Allocated with malloc because pi_update_entry_free releases the text with free. The caller
    // must pass a length that is not negative and a text with at least that many readable bytes.
    auto* copy = static_cast<char*>(std::malloc(static_cast<size_t>(length) + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

// The hold bits that stop updates of whole-array widgets.
bool held(int32_t bits) { return (hold_word() & bits) != 0; }

}  // namespace

// ---- Update entries and lists ------------------------------------------------------------

void pi_update_entry_free(PiUpdateEntry* entry) {
    // Only releases memory. The entry must be out of its list already, or the list keeps a
    // dangling pointer; remove_after does both steps in order.
    if (entry == nullptr) return;
    std::free(entry->text);
    delete entry;
}

void pi_update_list_free(PiForm* form, PiUpdateList* list) {
    // Frees the list record only, not its entries, so callers empty the list first. It also clears
    // the owner's updates pointer, so that the next update for that display starts a fresh list
    // instead of using the freed one.
    if (list == nullptr) return;
    if (list->previous != nullptr) list->previous->next = list->next;
    else if (form != nullptr && form->update_lists == list) form->update_lists = list->next;
    if (list->next != nullptr) list->next->previous = list->previous;
    if (list->owner != nullptr && list->owner->updates == list) list->owner->updates = nullptr;
    delete list;
}

void pi_form_updates_free(PiForm* form) {
    if (form == nullptr) return;
    // The loop ends because freeing the head list advances form->update_lists to the next one.
    while (PiUpdateList* list = form->update_lists) {
        while (list->first != nullptr) remove_after(list, nullptr);
        pi_update_list_free(form, list);
    }
}

// Occurrence 0 is the place of the element-level kinds, such as setup, caret or geometry; at most
// one entry per kind is wanted there, which is why callers search before they queue.
PiUpdateEntry* pi_update_find(PiFieldDisplay* display, int kind) { return find_at(display, kind, 0); }

int pi_update_insert(PiForm* form, PiFieldDisplay* display, PiUpdateEntry* entry) {
    // Takes ownership of the entry in every case. After the call the caller must not use it,
    // because it may have been linked, merged into another entry or freed.
    if (display == nullptr || entry == nullptr) {
        pi_update_entry_free(entry);
        return kResultNoDisplay;
    }
    PiUpdateList* list = display->updates;
    if (list == nullptr) return start_list(form, display, entry);

    PiUpdateEntry* predecessor = nullptr;
    // Shortcut for appending: if the last entry lies before the new one, the whole list does.
    // Otherwise the walk looks for the last entry that must stay in front, with goes_before
    // settling ties and stopping at blocks that can be merged.
    if (list->last != nullptr && list->last->occurrence < entry->occurrence) {
        predecessor = list->last;
    } else {
        for (PiUpdateEntry* e = list->first; e != nullptr && e->occurrence <= entry->occurrence; e = e->next) {
            if (goes_before(entry, e)) break;
            predecessor = e;
        }
    }

    // Changes of an occurrence inside a pending inserted block: the block is
    // sent whole.
    if ((entry->kind == PI_UPD_TEXT || entry->kind == PI_UPD_SELECTION || entry->kind == PI_UPD_ATTRS) &&
        is_insertion(predecessor) && entry->occurrence < predecessor->occurrence + display_count_of(predecessor)) {
        pi_update_entry_free(entry);
        return 0;
    }

    PiUpdateEntry* moved = nullptr;  // the first entry that moves
    int move_by = 0;
    bool keep = true;
    if (is_deletion(entry)) {
        // Read before absorb_deletion changes data. The rows behind move by all that was deleted,
        // even if part of it cancelled against unsent insertions: a deletion of 4 that swallows a
        // block of 2 sends only 2, but the entries behind still move by -4.
        move_by = display_count_of(entry);
        moved = absorb_deletion(list, entry, predecessor);
        keep = entry->data < 0;
    } else if (is_insertion(entry)) {
        PiUpdateEntry* next = predecessor != nullptr ? predecessor->next : list->first;
        // After a walk the block to enlarge is the next entry, because goes_before stopped there.
        // After the append shortcut there is no next entry, and the candidate is the predecessor.
        PiUpdateEntry* into = next != nullptr ? next : predecessor;
        move_by = display_count_of(entry);
        if (is_insertion(into) && into->occurrence <= entry->occurrence &&
            entry->occurrence <= into->occurrence + display_count_of(into)) {
            // A block of 2 at 3 with 3 more inserted at 4 becomes one block of 5 at 3. The
            // position inside the block is not kept, as the block is sent whole, and the entries
            // after the block move by 3.
            into->data += entry->data;
            moved = into->next;
            keep = false;
        } else {
            moved = next;
        }
    }
    // Done before the new entry is linked, since the entry already has its right number and must
    // not be moved by its own count.
    move_from(moved, move_by);

    if (keep) {
        PiUpdateEntry*& link = predecessor != nullptr ? predecessor->next : list->first;
        entry->next = link;
        link = entry;
    } else {
        pi_update_entry_free(entry);
    }
    // Absorbing may have removed the tail, so last is found again before the list is used or
    // dropped. The drop comes last because it can free the list.
    reset_last(list);
    drop_list_if_empty(display);
    return 0;
}

// ---- Displays --------------------------------------------------------------------------

PiFieldDisplay* pi_display_init(PiFieldDisplay* slot, ElementRecord* element) {
    // Overwrites the slot without releasing what it held, so a used slot must go through
    // pi_display_remove first. Null means failure; a slot marked PI_WK_NOT_SHOWN is a success
    // without a widget.
    if (slot == nullptr || element == nullptr) return nullptr;
    PiArray* array = display_array_of(element);
    if (array == nullptr) return nullptr;
    *slot = PiFieldDisplay{};
    slot->element = element;
    slot->array = array;
    int kind = pi_display_widget_kind(slot, element);
    // One widget serves the whole array, so only element 1 gets the kind. In a list box with five
    // elements, slots 2 to 5 become PI_WK_NOT_SHOWN; they keep their element and array pointers
    // but are not announced to the driver.
    if (kind == PI_WK_NOT_SHOWN || (pi_kind_is_whole_array(kind) && display_element_index(element) != 1)) {
        slot->kind = PI_WK_NOT_SHOWN;
        return slot;
    }
    slot->kind = kind;
    if (pi_driver_call(PI_OP_ELEM_ANNOUNCE, 0, slot) != 0) {
        *slot = PiFieldDisplay{};
        return nullptr;
    }
    return slot;
}

int pi_display_create(ElementRecord* element) {
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return kResultNoDisplay;
    bool prepared_here = false;
    // A null element marks a slot that was never initialised or was cleared by pi_display_remove.
    // Remembering who initialised it matters on failure: only a slot prepared in this call is
    // undone, and one prepared earlier stays as it was.
    if (display->element == nullptr) {
        if (pi_display_init(display, element) == nullptr) return kResultNoMemory;
        prepared_here = true;
    }
    if (display->kind == PI_WK_NOT_SHOWN) return 0;
    if (pi_driver_call(PI_OP_WIDGET_CREATE, display->kind, display) != 0) {
        if (prepared_here) pi_display_remove(display);
        return kResultNoMemory;
    }
    if (pi_kind_is_whole_array(display->kind)) {
        // A new widget starts at its top, so one whose field is already scrolled is brought to the
        // same place. Occurrences count from 1 and the driver call takes an offset from 0: first
        // shown occurrence 4 is sent as 3.
        const int first = fld_first_shown_occurrence(element->field);
        if (first != 1) pi_driver_call(PI_OP_WIDGET_SCROLL_TO, first - 1, display);
        if (display->kind == PI_WK_LIST_BOX) pi_display_send_selection(display, 1, 0);
    }
    return 0;
}

void pi_display_remove(PiFieldDisplay* display) {
    if (display == nullptr) return;
    // The updates go first because display_form_of reaches the form through display->array. Were
    // the array cleared before, the form's chain could not be told that its head list is gone.
    if (PiUpdateList* list = display->updates) {
        while (list->first != nullptr) remove_after(list, nullptr);
        pi_update_list_free(display_form_of(display), list);
    }
    if (display->driver_data != nullptr) pi_driver_call(PI_OP_ELEM_RELEASE, 0, display);
    // Cleared, not freed: the slot stays part of the array's displays. A null element lets
    // pi_display_create set it up again.
    display->driver_data = nullptr;
    display->element = nullptr;
    display->array = nullptr;
    display->kind = 0;
    pi_colors_free(display->colors);
    display->colors = nullptr;
}

void pi_display_destroy_widget(ElementRecord* element, int arg) {
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return;
    // Slots that are not shown never got a widget, so the driver is not called for them, but their
    // list and pointers are still cleared.
    if (display->kind != PI_WK_NOT_SHOWN) pi_driver_call(PI_OP_WIDGET_DESTROY, arg, display);
    pi_display_remove(display);
}

namespace {

// Calls fn(field number) for the first element of every field of the form's screen.
template <typename Fn>
void display_for_each_field(PiForm* form, Fn fn) {
    ScreenRecord* screen = pi_form_screen(form);
    if (screen == nullptr || screen->elements == nullptr) return;
    for (int n = 1; n <= screen->element_count; ++n) {
        // Field numbers count from 1 while the table counts from 0. The index test yields one call
        // per array, however many elements it has.
        ElementRecord* element = screen->elements[n - 1];
        if (element != nullptr && display_element_index(element) == 1) fn(n, element);
    }
}

}  // namespace

// The open pass makes the arrays shown: the form's window is not shown yet,
// and nothing shows them later (only arrays made by the attribute pass wait
// for pi_form_show_pending_arrays).
void pi_form_create_fields(PiForm* form) {
    display_for_each_field(form, [form](int n, ElementRecord*) { pi_array_create(form, n, 1); });
}

void pi_form_destroy_fields(PiForm* form, int argument) {
    display_for_each_field(form,
                           [argument](int, ElementRecord* element) { pi_array_destroy(element->field, argument); });
}

// ---- Accessors ---------------------------------------------------------------------------

PiFieldDisplay* pi_elem_display(ElementRecord* element) {
    PiArray* array = display_array_of(element);
    const int index = display_element_index(element);
    // Displays run parallel to the field's elements, so element 3 has slot 2. The count is checked
    // as well because it belongs to the array and not to the field. The slot returned may be
    // uninitialised, with a null element.
    if (array == nullptr || array->displays == nullptr || index < 1 || index > array->display_count) return nullptr;
    return &array->displays[index - 1];
}

PiFieldDisplay* pi_ref_display(const ItemRef* ref) {
    return ref != nullptr ? pi_elem_display(xi_ref_elem(ref)) : nullptr;
}

ElementRecord* pi_display_elem(PiFieldDisplay* display) { return display != nullptr ? display->element : nullptr; }

int pi_display_kind(const PiFieldDisplay* display) { return display != nullptr ? display->kind : 0; }

void* pi_display_driver_data(int selector, void* object, int field_number) {
    if (object == nullptr) return nullptr;
    // The selector decides what object is: 2 means a display and 3 means a form, where
    // field_number picks the field. With 3, any element of an array leads to the data of its first
    // display. A wrong selector would cast the pointer to the wrong type.
    if (selector == 2) return static_cast<PiFieldDisplay*>(object)->driver_data;
    if (selector != 3) return nullptr;
    ElementRecord* element = xi_screen_field_elem(pi_form_screen(static_cast<PiForm*>(object)), field_number, 0);
    if (element == nullptr || element->field == nullptr) return nullptr;
    PiFieldDisplay* display = pi_elem_display(&element->field->elements[0]);
    return display != nullptr ? display->driver_data : nullptr;
}

void pi_display_set_driver_data(PiFieldDisplay* display, void* data) {
    if (display != nullptr) display->driver_data = data;
}

void* pi_display_array_driver_data(PiFieldDisplay* display) {
    return display != nullptr && display->array != nullptr ? display->array->header.driver_data : nullptr;
}

int pi_display_field_number(PiFieldDisplay* display) {
    return display != nullptr && display->element != nullptr ? display->element->field_number : 0;
}

bool pi_kind_is_whole_array(int kind) {
    return kind == PI_WK_LIST_BOX || kind == PI_WK_MULTILINE_TEXT || kind == PI_WK_GRID_COLUMN;
}

int pi_display_is_whole_array(const PiFieldDisplay* display) {
    return display != nullptr && pi_kind_is_whole_array(display->kind) ? 1 : 0;
}

int pi_display_is_hscale(PiFieldDisplay* display) {
    const FieldRecord* field = display_field_of(display);
    return field != nullptr && field->widget_type == WT_HSCALE ? 1 : 0;
}

double pi_display_range_min(PiFieldDisplay* display) {
    const FieldRecord* field = display_field_of(display);
    return field != nullptr ? xi_field_range_min(field) : 0;
}

double pi_display_range_max(PiFieldDisplay* display) {
    const FieldRecord* field = display_field_of(display);
    return field != nullptr ? xi_field_range_max(field) : 0;
}

int pi_display_scale_digits(PiFieldDisplay* display) {
    FieldRecord* field = display_field_of(display);
    return field != nullptr ? xi_field_scale_decimals(field) : 0;
}

int pi_display_is_hidden(PiFieldDisplay* display) {
    FieldRecord* field = display_field_of(display);
    // In edit mode nothing counts as hidden. Otherwise a check box or radio button is also hidden
    // by the BLANK attribute, whereas other kinds stay visible and have their text blanked by
    // pi_elem_text.
    if (field == nullptr || xi_screen_in_edit_mode(field->header.owner) != 0) return 0;
    if (xi_field_is_hidden(field) != 0) return 1;
    const bool button = display->kind == PI_WK_CHECK_BOX || display->kind == PI_WK_RADIO_BUTTON;
    return button && (xi_elem_attr(display->element) & BLANK) != 0 ? 1 : 0;
}

const char* pi_elem_text(int selector, void* object, int occurrence) {
    // Answers the text padded with blanks to the field length, in the buffer from fld_tmp_buffer.
    // The caller does not own it, so a text that must last has to be copied, as
    // pi_display_queue_range_at does.
    if (object == nullptr) return nullptr;
    ElementRecord* element = nullptr;
    int mode = 0;
    switch (selector) {
        case PI_TEXT_DISPLAY:
            element = static_cast<PiFieldDisplay*>(object)->element;
            // The text is fetched by element, so a display is replaced by its element here and
            // both selectors continue on the same path.
            object = element;
            mode = XI_TEXT_ELEMENT_OCCURRENCE;
            break;
        case PI_TEXT_ELEMENT:
            element = static_cast<ElementRecord*>(object);
            mode = XI_TEXT_ELEMENT;
            break;
        case PI_TEXT_ELEMENT_OCCURRENCE:
            element = static_cast<ElementRecord*>(object);
            mode = XI_TEXT_ELEMENT_OCCURRENCE;
            break;
        case PI_TEXT_REF:
        case PI_TEXT_REF_OCCURRENCE:
            element = xi_ref_elem(static_cast<const ItemRef*>(object));
            mode = selector == PI_TEXT_REF ? XI_TEXT_REF : XI_TEXT_REF_OCCURRENCE;
            break;
        default: return nullptr;
    }
    if (element == nullptr || element->field == nullptr) return nullptr;
    // Keeps the length between 0 and one less than the buffer size, so that the terminating zero
    // always fits.
    const int length = std::max(std::min(field_length(element), FLD_TMP_BUFFER_SIZE - 1), 0);
    char* out = fld_tmp_buffer();
    std::memset(out, ' ', static_cast<size_t>(length));
    out[length] = '\0';
    // An occurrence past the stored ones holds nothing: blanks (and no read
    // of a store entry that is not there).
    const bool asked = mode == XI_TEXT_ELEMENT_OCCURRENCE || mode == XI_TEXT_REF_OCCURRENCE;
    if (asked && occurrence > xi_elem_occ_count(element) && xi_elem_is_wordwrap(element) == 0) return out;
    uint32_t attribute = 0;
    const char* text = xi_elem_display_text(&attribute, mode, object, occurrence);
    if (text == nullptr || (attribute & BLANK) != 0) return out;
    // Copies the text without its terminator, so a shorter text keeps the blanks behind it: "abc"
    // in a field of 5 gives "abc" and two blanks.
    const size_t have = strnlen(text, static_cast<size_t>(std::max(length, 0)));
    std::memcpy(out, text, have);
    return out;
}

// ---- Queuing texts ---------------------------------------------------------------------

int pi_display_queue_range_at(int occurrence, ElementRecord* element, int first, int last) {
    if (element == nullptr || element->field == nullptr) return kResultNoDisplay;
    FieldRecord* field = element->field;
    pi_chart_field_changed(field, 0);

    // A zoom window's field shows a field of the screen below enlarged: an
    // occurrence that field does not show on screen gets the change too.
    if (ScreenRecord* screen = field->header.owner; screen != nullptr && xi_screen_is_zoom_level(screen) != 0) {
        ElementRecord* base = zoom_map_element(element);
        if (base != nullptr && base != element && base->field != nullptr) {
            const int shown = xi_elem_occurrence(element);
            ElementRecord* base_first = &base->field->elements[0];
            if (scrl_occurrence_element(shown, base_first) == 0) pi_display_queue_range_at(shown, base_first, first, last);
        }
    }

    PiArray* array = display_array_of(element);
    PiFieldDisplay* head = display_first_display(array);
    if (head == nullptr) return kResultNoDisplay;
    const bool whole = pi_kind_is_whole_array(head->kind);
    PiFieldDisplay* display = whole ? head : pi_elem_display(element);
    if (display == nullptr) return kResultNoDisplay;
    // A tab card is let through without driver data, and further down also with a kind that is not
    // shown.
    if (head->driver_data == nullptr && !display_is_tab_card(field)) return kResultNoWidget;

    const char* saved = nullptr;
    // Occurrence 0 stands for the element itself, and n becomes the occurrence it shows now.
    // Another number names an occurrence that no element shows; only a whole-array widget can
    // display that, so single widgets ignore it. An update stopped by a hold is dropped with
    // result 0, not kept for later.
    int n = occurrence;
    if (whole) {
        if (n != 0) {
            if (held(PI_HOLD_OCCURRENCES) || scrl_occurrence_element(n, element) != 0) return 0;
            saved = pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, element, n);
        } else {
            if (held(PI_HOLD_OCCURRENCES | PI_HOLD_ELEMENTS)) return 0;
            n = xi_elem_occurrence(element);
        }
        if (pi_array_occurrence_visible(array, n - 1) == 0) return 0;
    } else {
        if (n != 0 || (display->kind == PI_WK_NOT_SHOWN && !display_is_tab_card(field))) return 0;
        n = xi_elem_occurrence(element);
    }

    const int length = field_length(element);
    // A negative first asks for the whole text: a field of length 20 gives 0 to 19.
    if (first < 0) {
        first = 0;
        last = length - 1;
    }
    if (PiUpdateEntry* pending = find_at(display, PI_UPD_TEXT, n)) {
        // Several changes before a flush become one range that covers them all: characters 3 and 7
        // give 3 to 7. The pending entry's text copy and forced flag stay as they were first
        // queued.
        pending->first = std::min(pending->first, first);
        pending->last = std::max(pending->last, last);
    } else {
        PiUpdateEntry* entry = new_entry(PI_UPD_TEXT, n);
        if (entry == nullptr) return kResultNoMemory;
        entry->first = first;
        entry->last = last;
        // A forced entry carries no text copy. The others keep the text as read now, so this copy
        // belongs to the first change since the last flush.
        if (xi_elem_is_wordwrap(element) != 0 || (occurrence != 0 && zoom_shown_above(field))) {
            entry->forced = 1;
        } else {
            if (saved == nullptr) saved = whole ? pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, element, n)
                                                : pi_elem_text(PI_TEXT_ELEMENT, element, 0);
            entry->text = display_copy_text(saved != nullptr ? saved : "", saved != nullptr ? length : 0);
            if (entry->text == nullptr) {
                pi_update_entry_free(entry);
                return kResultNoMemory;
            }
        }
        if (const int result = display_queue(display, entry); result != 0) return result;
    }
    pi_caret_note_change(PI_CTL_DISPLAY_RANGE, display);
    return 0;
}

int pi_display_queue_range(int arg, void* data) {
    // data has two possible types, and arg tells which: with -1 it is the element, otherwise a
    // notice. It must not be read as a notice before that test. A notice value that is not
    // negative limits the update to that one character.
    if (data == nullptr) return kResultNoDisplay;
    // A scale's value: (-1, the element).
    if (arg == -1) return pi_display_queue_range_at(0, static_cast<ElementRecord*>(data), -1, -1);
    const auto* notice = static_cast<const FldUpdateNotice*>(data);
    // A typed character: (its position, {element, position}).
    if (notice->value >= 0) return pi_display_queue_range_at(0, notice->element, notice->value, notice->value);
    return pi_display_queue_range_at(arg, notice->element, -1, -1);
}

int pi_display_queue_text(PiFieldDisplay* display, int occurrence) {
    if (display == nullptr || display->element == nullptr) return kResultNoDisplay;
    const int length = field_length(display->element);
    if (PiUpdateEntry* pending = find_at(display, PI_UPD_TEXT, occurrence)) {
        pending->first = 0;
        pending->last = length - 1;
        // Upgrades a pending partial update to the full text instead of queuing a second one.
        // Unlike pi_display_queue_range_at, this checks neither holds nor visibility; the caller
        // names the display and occurrence it wants sent.
        pending->forced = 1;
        return 0;
    }
    PiUpdateEntry* entry = new_entry(PI_UPD_TEXT, occurrence);
    if (entry == nullptr) return kResultNoMemory;
    entry->first = 0;
    entry->last = length - 1;
    entry->forced = 1;
    return display_queue(display, entry);
}

int pi_display_queue_selection(PiFieldDisplay* display, int occurrence) {
    if (display == nullptr || display->element == nullptr) return kResultNoDisplay;
    PiUpdateEntry* entry = new_entry(PI_UPD_SELECTION, occurrence);
    if (entry == nullptr) return kResultNoMemory;
    // Only a positive answer counts as selected. The entry stores the opposite of the current
    // state and sets first to 1, whereas pi_display_queue_state stores the state from its notice
    // and does not set first.
    const int selected = fld_elem_bitop(display->element->field, occurrence, BIT_TST, N_SELECTED) > 0 ? 1 : 0;
    entry->data = !selected;
    entry->first = 1;
    return display_queue(display, entry);
}

// ---- Text edits of word-wrapped texts ------------------------------------------------

namespace {

// One edit of the widget's text at character p: an insertion or deletion of n.
struct Edit {
    int op;
    int p;
    int n;
};

// Merges the edit into the display's kind-2 entries; answers true when it
// was absorbed. Entries behind the point where it was absorbed or stopped
// move by its whole count: a deletion that takes pending insertions with it
// sends fewer characters, but the text behind it moves back by all it
// deleted.
bool merge_edit(PiUpdateList* list, Edit& d) {
    if (list == nullptr) return false;
    // Kept because d.n shrinks as pending insertions are eaten, while o counts the characters
    // eaten. Thus d.p + o + d.n stays the original end of the deleted range, in the numbering the
    // entries still have until the final move.
    const int whole = d.n;
    int o = 0;
    bool absorbed = false;
    PiUpdateEntry* stop = nullptr;  // the first entry behind the edit
    PiUpdateEntry* before = nullptr;
    for (PiUpdateEntry* e = list->first; e != nullptr;) {
        PiUpdateEntry* next = e->next;
        if (e->kind != PI_UPD_EDIT) {
            before = e;
            e = next;
            continue;
        }
        const int q = e->first;
        const int m = display_count_of(e);
        const bool e_inserts = e->last == PI_EDIT_INSERT;
        if (d.op == PI_EDIT_DELETE) {
            const int reach = d.p + o + d.n;
            if (!e_inserts) {
                // Two deletions join when they start at the same character or the new one ends
                // where the old one starts. With 2 pending at 5, deleting 3 at 5 gives 5 at 5, and
                // deleting 3 at 2 gives 5 at 2.
                if (q < d.p) {
                } else if (q == d.p || q == reach) {
                    e->first = d.p;
                    e->data += d.n;
                    absorbed = true;
                    stop = next;
                    break;
                } else {
                    stop = e;
                    break;
                }
            } else if (d.p >= q + m) {
            } else if (reach <= q) {
                stop = e;
                break;
            } else if (d.p <= q && reach >= q + m) {
                // The deletion covers the insertion: both go.
                d.n -= m;
                // Deleting 5 characters at 3 over a pending insertion of 2 at 4 removes that
                // insertion and leaves a deletion of 3 at 3, as the widget never had the other
                // two. The entries behind still move by -5.
                o += m;
                remove_after(list, before);
                e = next;
                continue;
            } else if (d.p >= q && reach <= q + m) {
                // The deletion lies inside text not sent yet, so nothing needs deleting in the
                // widget: an insertion of 10 at 4 minus 3 characters at 6 becomes an insertion of
                // 7 at 4.
                e->data -= d.n;
                absorbed = true;
                stop = next;
                break;
            } else if (d.p < q) {
                // What is left of the insertion starts where the deleted
                // range ends, at d.p once the text behind it moves back.
                const int overlap = reach - q;
                // Deleting 5 at 3 reaches 8. From a pending insertion of 4 at 6 it takes 2,
                // leaving 2 that start at 8 and a deletion of 3. Since stop is this entry, the
                // final move by -5 puts it at 3.
                e->first = reach;
                e->data -= overlap;
                d.n -= overlap;
                o += overlap;
                stop = e;
                break;
            } else {
                // The deletion starts inside the insertion and runs past its end. An insertion of
                // 4 at 2 and a deletion of 4 at 4 share two characters, so both shrink to 2; the
                // walk goes on, as later entries may be hit too.
                const int overlap = q + m - d.p - o;
                e->data -= overlap;
                d.n -= overlap;
                o += overlap;
            }
        } else if (!e_inserts) {
            if (d.p <= q) {
                stop = e;
                break;
            }
        } else if (d.p < q) {
            stop = e;
            break;
        } else if (d.p <= q + m) {
            // Text typed inside or right at the end of a pending insertion enlarges it: 3
            // characters at 5 and one more at 8 become 4 at 5. Typing therefore collects in one
            // entry until the flush.
            e->data += d.n;
            absorbed = true;
            stop = next;
            break;
        }
        before = e;
        e = next;
    }
    const int by = d.op == PI_EDIT_INSERT ? whole : -whole;
    // Only edits are numbered by character. Entries of other kinds in the same list use first for
    // other purposes and must not be moved.
    for (PiUpdateEntry* e = stop; e != nullptr; e = e->next)
        if (e->kind == PI_UPD_EDIT) e->first += by;
    reset_last(list);
    return absorbed;
}

// The edit is a copy on purpose of the merge: merge_edit may shorten it without absorbing it, and
// the entry below is then queued with what is left, not with the count that was asked for.
int queue_one_edit(PiFieldDisplay* display, Edit edit) {
    if (merge_edit(display->updates, edit)) {
        drop_list_if_empty(display);
        return 0;
    }
    // Every edit is queued at occurrence 1, so goes_before orders them by character position
    // alone.
    PiUpdateEntry* entry = new_entry(PI_UPD_EDIT, 1);
    if (entry == nullptr) return kResultNoMemory;
    entry->data = edit.n;
    entry->first = edit.p;
    entry->last = edit.op;
    return display_queue(display, entry);
}

}  // namespace

int pi_display_queue_edit(void* record) {
    if (record == nullptr) return kResultNoDisplay;
    const auto* change = static_cast<const WwChange*>(record);
    PiArray* array = display_array_of(change->element);
    PiFieldDisplay* display = display_first_display(array);
    if (display == nullptr) return kResultNoDisplay;
    if (!pi_kind_is_whole_array(display->kind)) return 0;
    const int start = change->start;
    const int end = change->end;
    const int count = change->count;
    if (start == end && count == 0) return 0;
    int result = 0;
    if (start == end) {
        result = queue_one_edit(display, Edit{PI_EDIT_INSERT, start, count});
    } else {
        // A replacement is sent as a deletion followed by an insertion at the same place: start 4,
        // end 7 and count 5 give a deletion of 3 at 4 and an insertion of 5 at 4. If the deletion
        // cannot be queued, the insertion is skipped.
        result = queue_one_edit(display, Edit{PI_EDIT_DELETE, start, end - start});
        if (result == 0 && count > 0) result = queue_one_edit(display, Edit{PI_EDIT_INSERT, start, count});
    }
    pi_chart_field_changed(change->element->field, 0);
    return result;
}

// ---- Occurrences ---------------------------------------------------------------------

namespace {

// The first display of an element's array when its widget shows the whole
// array as rows (not word-wrapped text) and no hold is set; else null.
PiFieldDisplay* row_widget(ElementRecord* element) {
    // Null means that there is nothing to send, and callers answer 0 for it. They test for a
    // missing display themselves beforehand, so that case still gets its own error code.
    PiFieldDisplay* display = display_first_display(display_array_of(element));
    if (display == nullptr || !pi_kind_is_whole_array(display->kind)) return nullptr;
    if (xi_elem_is_wordwrap(display->element) != 0) return nullptr;
    if (held(PI_HOLD_OCCURRENCES | PI_HOLD_ELEMENTS)) return nullptr;
    return display;
}

int queue_rows(PiFieldDisplay* display, int occurrence, int count) {
    // A count of 0 would make an entry that is neither insertion nor deletion, so it is not
    // queued.
    if (count == 0) return 0;
    PiUpdateEntry* entry = new_entry(PI_UPD_OCCURRENCES, occurrence);
    if (entry == nullptr) return kResultNoMemory;
    entry->data = count;
    return display_queue(display, entry);
}

}  // namespace

int pi_display_set_occurrence_count(int count, void* element) {
    auto* first = static_cast<ElementRecord*>(element);
    if (pi_elem_display(first) == nullptr) return kResultNoDisplay;
    PiFieldDisplay* display = row_widget(first);
    if (display == nullptr) return 0;
    // Must run while the element still has its old count, because the change is the difference
    // between the two. From 10 to 7 deletes 3 at 8; from 10 to 12 inserts 2 at 11.
    const int current = xi_elem_occ_count(first);
    return queue_rows(display, (count <= current ? count : current) + 1, count - current);
}

int pi_display_shift_occurrences(int count, void* ref) {
    ElementRecord* element = xi_ref_elem(static_cast<const ItemRef*>(ref));
    if (pi_elem_display(element) == nullptr) return kResultNoDisplay;
    PiFieldDisplay* display = row_widget(element);
    if (display == nullptr || count == 0) return 0;
    const int at = static_cast<const ItemRef*>(ref)->occurrence;
    const int occurrences = xi_elem_occ_count(element);
    int first = count;
    if (count < 0 && at - 1 - count > occurrences) first = at - 1 - occurrences;
    // A shift opens or closes rows at the occurrence and makes up for it at the end. With 10
    // occurrences and count 2 at 4, two rows are inserted at 4 and two deleted at 11, numbered
    // after the insertion. With count -2, two are deleted at 4 and two inserted at 9.
    if (const int result = queue_rows(display, at, first); result != 0) return result;
    return queue_rows(display, count > 0 ? occurrences + 1 : occurrences + 1 + count, -count);
}

int pi_updates_hold_occurrences(int flag) {
    // The hold is one bit, not a counter: a single call with 0 ends it, however often it was set.
    if (flag != 0) hold_word() |= PI_HOLD_OCCURRENCES;
    else hold_word() &= ~PI_HOLD_OCCURRENCES;
    return 0;
}

int pi_updates_hold_elements(int flag) {
    if (flag != 0) hold_word() |= PI_HOLD_ELEMENTS;
    else hold_word() &= ~PI_HOLD_ELEMENTS;
    return 0;
}

// ---- States, attributes and element-level kinds --------------------------------------

int pi_display_queue_state(int type, void* record) {
    if (record == nullptr) return kResultNoDisplay;
    const auto* notice = static_cast<const FldBitNotice*>(record);
    auto* element = static_cast<ElementRecord*>(notice->element);
    if (type == kStateProtect || type == kStateDefault) return pi_display_queue_states(element);
    if (type != kStateSelected) return 0;
    PiFieldDisplay* own = pi_elem_display(element);
    if (own == nullptr) return kResultNoDisplay;
    PiArray* array = own->array;
    PiFieldDisplay* display = own;
    int occurrence = notice->occurrence;
    if (array_is_whole(array)) {
        if (held(PI_HOLD_OCCURRENCES | PI_HOLD_ELEMENTS)) return 0;
        // Without an occurrence in the notice, the one the element shows is computed: first shown
        // occurrence 4 and element 2 give 4 + 2 - 1 = 5. This must come before display is switched
        // to the array's first one.
        if (occurrence <= 0)
            occurrence = fld_first_shown_occurrence(element->field) + display_element_index(element) - 1;
        display = display_first_display(array);
        if (!display_is_grid_column(display) && pi_array_occurrence_visible(array, occurrence - 1) == 0) return 0;
    } else if (occurrence <= 0) {
        occurrence = xi_elem_occurrence(element);
    } else if (scrl_occurrence_element(occurrence, element) <= 0) {
        return 0;  // scrolled off: no widget shows it
    }
    // One pending selection entry per occurrence is enough; the state from the first notice stays
    // in it.
    if (find_at(display, PI_UPD_SELECTION, occurrence) != nullptr) return 0;
    PiUpdateEntry* entry = new_entry(PI_UPD_SELECTION, occurrence);
    if (entry == nullptr) return kResultNoMemory;
    entry->data = notice->state;
    return display_queue(display, entry);
}

int pi_display_queue_attrs(int occurrence, void* record) {
    if (record == nullptr) return kResultNoDisplay;
    const auto* notice = static_cast<const FldAttrNotice*>(record);
    auto* element = static_cast<ElementRecord*>(notice->element);
    PiFieldDisplay* own = pi_elem_display(element);
    if (own == nullptr) return kResultNoDisplay;
    PiArray* array = own->array;
    PiFieldDisplay* display = own;
    const bool one = notice->occurrence_level != 0;
    bool every = false;
    int n = occurrence;
    if (array_is_whole(array)) {
        if (held(PI_HOLD_OCCURRENCES | PI_HOLD_ELEMENTS)) return 0;
        const bool first_element = display_element_index(element) == 1;
        // An element-level change reported for element 1 stands for the whole widget. The same
        // change for the other elements is dropped, unless the array is flagged as a grid column,
        // in which case it is queued for that element's occurrence.
        if (!one && first_element) every = true;
        else if (!one && (array->flags & PI_ARRAY_GRID_COLUMN) == 0) return 0;
        if (n == 0) n = xi_elem_occurrence(element);
        if (pi_array_occurrence_visible(array, n - 1) == 0) return 0;
        display = display_first_display(array);
    } else {
        if (n != 0 && scrl_occurrence_element(n, element) == 0) return 0;
        if (n == 0) n = xi_elem_occurrence(element);
    }
    // A pending entry covers the new one only if it has the same scope, all rows or one. It keeps
    // its own old attribute, the one from before the first change. A pending entry of the other
    // scope does not stop the new one.
    if (PiUpdateEntry* pending = find_at(display, PI_UPD_ATTRS, n); pending != nullptr && pending->first == (every ? 1 : 0))
        return 0;
    PiUpdateEntry* entry = new_entry(PI_UPD_ATTRS, n);
    if (entry == nullptr) return kResultNoMemory;
    entry->data = static_cast<intptr_t>(notice->old_attribute);
    entry->first = every ? 1 : 0;
    entry->last = element->occurrence_attribute != 0 ? 1 : 0;
    return display_queue(display, entry);
}

int pi_display_queue_caret(void* record) {
    if (record == nullptr) return kResultNoDisplay;
    const auto* value = static_cast<const PiElementValue*>(record);
    PiFieldDisplay* display = target_display(value->element);
    if (display == nullptr) return kResultNoDisplay;
    // The driver data of the array's first display decides, even when the target is another
    // element's display.
    if (display_first_display(display->array)->driver_data == nullptr) return kResultNoWidget;
    return queue_element_value(display, PI_UPD_CARET, value->value, false);
}

int pi_display_queue_show(void* record) {
    if (record == nullptr) return kResultNoDisplay;
    const auto* value = static_cast<const PiElementValue*>(record);
    PiFieldDisplay* display = target_display(value->element);
    if (display == nullptr) return kResultNoDisplay;
    if (!pi_kind_is_whole_array(display->kind)) return 0;
    // Within a grid only the first column queues this, so a request for another column is answered
    // 0 without an entry.
    if (display_is_grid_column(display) && pi_grid_is_first_column(display->array) == 0) return 0;
    const int result = queue_element_value(display, PI_UPD_SHOW, value->value, false);
    pi_caret_note_change(PI_CTL_DISPLAY_SHOW, display);
    return result;
}

int pi_display_queue_states(void* element) {
    auto* e = static_cast<ElementRecord*>(element);
    PiFieldDisplay* display = pi_elem_display(e);
    if (display == nullptr) return kResultNoDisplay;
    // Bit 1 is the default button and bit 2 the active state, so an active default button gives 3.
    // A pending entry keeps the value it was first queued with.
    const intptr_t states = (xi_elem_is_default_button(e) != 0 ? 1 : 0) | (xi_elem_is_active(e) != 0 ? 2 : 0);
    return queue_element_value(display, PI_UPD_STATES, states, true);
}

int pi_display_queue_mnemonic(int, void* element) {
    auto* e = static_cast<ElementRecord*>(element);
    PiFieldDisplay* display = pi_elem_display(e);
    if (display == nullptr) return kResultNoDisplay;
    const char* text = pi_elem_text(PI_TEXT_ELEMENT, e, 0);
    return queue_element_value(display, PI_UPD_MNEMONIC, edit_mnemonic_index(e, text), false);
}

int pi_display_queue_setup(int, void* element) {
    return queue_element_value(pi_elem_display(static_cast<ElementRecord*>(element)), PI_UPD_SETUP, 0, true);
}

int pi_display_queue_justify(PiFieldDisplay* display, int flag) {
    return queue_element_value(display, PI_UPD_JUSTIFY, flag, false);
}

int pi_display_queue_grid_repaint(PiFieldDisplay* display) {
    if (display == nullptr) return kResultNoDisplay;
    if (display->driver_data == nullptr) return kResultNoWidget;
    return queue_element_value(display, PI_UPD_GRID_REPAINT, 0, true);
}

int pi_display_queue_full_text(PiFieldDisplay* display) {
    return queue_element_value(display, PI_UPD_FULL_TEXT, 0, true);
}

int pi_display_queue_geometry(PiFieldDisplay* display) {
    if (display == nullptr || display->array == nullptr) return kResultNoDisplay;
    if (pi_update_find(display, PI_UPD_GEOMETRY) != nullptr) return 0;
    PiUpdateEntry* entry = new_entry(PI_UPD_GEOMETRY, 0);
    if (entry == nullptr) return kResultNoMemory;
    const PiArray* array = display->array;
    entry->data = display->element != nullptr ? xi_elem_width(display->element) : 0;
    // Packs the element size into one word, width in the low 16 bits and height in the high 16:
    // width 20 and height 3 give 3 * 65536 + 20 = 196628. The casts to unsigned 16 bits keep a
    // negative width from spilling into the height.
    entry->first = static_cast<int32_t>(static_cast<uint16_t>(array->element_width) |
                                        (static_cast<uint32_t>(static_cast<uint16_t>(array->element_height)) << 16));
    return display_queue(display, entry);
}

int pi_display_queue_length(PiFieldDisplay* display, int previous_length) {
    if (display == nullptr) return kResultNoDisplay;
    const FieldRecord* field = display_field_of(display);
    // For a scale, a new length is handled as a change of geometry, and its pending texts are left
    // alone.
    if (field != nullptr && (field->widget_type == WT_HSCALE || field->widget_type == WT_VSCALE))
        return pi_display_queue_geometry(display);
    // The first previous length is kept across several changes. This entry also keeps the list
    // from becoming empty when the text entries are removed below.
    int result = queue_element_value(display, PI_UPD_LENGTH, previous_length, true);
    if (result != 0) return result;
    // The texts are sent again whole with the new length.
    if (PiUpdateList* list = display->updates) {
        PiUpdateEntry* before = nullptr;
        for (PiUpdateEntry* e = list->first; e != nullptr;) {
            PiUpdateEntry* next = e->next;
            if (e->kind == PI_UPD_TEXT) remove_after(list, before);
            else before = e;
            e = next;
        }
        reset_last(list);
    }
    return 0;
}

int pi_display_queue_option(PiFieldDisplay* display, int kind, void* data) {
    if (display == nullptr) return kResultNoDisplay;
    if (PiUpdateEntry* pending = pi_update_find(display, kind)) {
        // Only the bare pointer is stored. Freeing the entry does not free what it points to, so
        // that stays the caller's concern.
        pending->data = reinterpret_cast<intptr_t>(data);
        return 0;
    }
    // Only taking an option away, with null data, can be queued as new, and only if the driver
    // answers the query with something other than 0. Setting an option that has no pending entry
    // goes to the rebuild below.
    if (data == nullptr && pi_driver_call(PI_OP_WIDGET_OPTION_QUERY, display->kind, nullptr) != 0)
        return queue_element_value(display, kind, 0, false);
    // The driver cannot apply it in place: the field's widgets are made again,
    // through the control hook so that a hook in front of the layer sees it.
    return pi_control_call(PI_CTL_ARRAY_CHANGED, 1, display_field_of(display));
}

int pi_field_queue_visibility(int flag, FieldRecord* field) {
    // Visibility belongs to the field, so it is queued once, on the array's first display,
    // whatever the kind of widget. A null field or one without displays gives the no-display
    // result.
    PiFieldDisplay* display = display_first_display(field != nullptr ? pi_field_array(field) : nullptr);
    if (display == nullptr) return kResultNoDisplay;
    return queue_element_value(display, PI_UPD_VISIBILITY, flag != 0 ? 1 : 0, true);
}
