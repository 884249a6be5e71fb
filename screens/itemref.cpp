// Item references and name resolution; see itemref.h.
#include "screens/itemref.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/errmsg.h"
#include "foundation/kvrecord.h"
#include "foundation/textutil.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/fieldindex.h"
#include "screens/namedvalue.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/symconst.h"
#include "sm_alloc.h"
#include "zel/calc.h"
#include "zel/calc_engine.h"

// Turns a parsed reference to a field, group, property, variable or constant into an ItemRef that
// says where the value lies, then reads, moves and stores through it. fld_ref_build takes one of
// three paths, by property, by object id or by name; the field paths end in
// fld_ref_fill_from_element unless a data block link fills the item first. The get functions only
// trim and copy, fld_ref_seek points the same reference at another occurrence, and fld_ref_store
// writes value and flags back. Other modules join in through the shared FldItemHooks table.
// REF_OWNED marks a buffer the reference must release with fld_ref_free.
TmRequestHook tm_request_hook = nullptr;

namespace {

constexpr int kWidgetTextInset = 4;      // radio buttons and check boxes show 4 columns of their own
constexpr int kAttrNamed = 1;            // the name attribute
constexpr int kRegistryNames = 1;        // object ids of name-based calls
constexpr int kRegistryElements = 65;    // registry 1 with element ids
// Or'ed into either registry code above when property_fetch runs in REF_WRITE mode.
constexpr int kRegistryForWrite = 0x400;
constexpr uint16_t kIndShiftRecompute = 0x100;

ItemRef* fill_ldb_aware(ItemRef* ref, ElementRecord* element, int occurrence, int mode);


// A field item's value in its data form: an edit mask's literals removed.
void strip_mask(ItemRef* ref) {
    // Without a hook, or with no value fetched, the reference keeps its text as it stands.
    if (const auto strip = fld_item_hooks().mask_strip; strip != nullptr && ref->data != nullptr) strip(ref);
}

ScreenRecord* element_screen(const ElementRecord* element) {
    return element != nullptr && element->field != nullptr ? element->field->header.owner : nullptr;
}

// The property fetch: the value of the reference's property at index into an
// owned 256-byte buffer. 0, or a property error.
int property_fetch(ItemRef* ref, int index, int mode) {
    const FldItemHooks& hooks = fld_item_hooks();
    // Index 0 and 1 pass without asking for a count. With no count hook a property has one item,
    // so index 2 is refused. The test comes before any change to the reference, so a refused index
    // leaves its old value in place.
    if (index > 1) {
        int count = hooks.prop_item_count != nullptr ? hooks.prop_item_count(ref->object_id, ref->property_id) : 1;
        if (index > count) {
            pr_last_error_set(PR_E_PROP_ITEM);
            return PR_E_PROP_ITEM;
        }
    }
    // Index 0 means that no index was given: REF_INDEX_GIVEN stays clear and the occurrence reads
    // 1, yet prop_get still receives the 0. Only REF_WHOLE turns it into a request for item 1.
    if (index != 0) ref->flags |= REF_INDEX_GIVEN;
    ref->occurrence = index == 0 ? 1 : index;
    if (index == 0 && mode == REF_WHOLE) index = 1;
    ref->length = REF_VALUE_MAX;
    // The new buffer is obtained before the old one is freed, so running out of memory leaves the
    // reference with its former value. The extra byte holds the terminator, as REF_VALUE_MAX
    // characters may be used in full.
    auto* buffer = static_cast<char*>(sm_fmalloc(REF_VALUE_MAX + 1));
    if (buffer == nullptr) return SM_MALLOC;
    std::memset(buffer, 0, REF_VALUE_MAX + 1);
    if (ref->flags & REF_OWNED) sm_ffree(ref->data);
    ref->data = buffer;
    ref->flags |= REF_OWNED;
    if (hooks.prop_get == nullptr) return 0;
    int registry = (ref->flags & REF_ELEMENTS) ? kRegistryElements : kRegistryNames;
    if (mode == REF_WRITE) registry |= kRegistryForWrite;
    int rc = hooks.prop_get(registry, ref->object_id, ref->item, ref->property_id, index, buffer, REF_VALUE_MAX + 1);
    buffer[REF_VALUE_MAX] = '\0';
    // An item the property does not have is no failure here but an empty value. A read also
    // records REF_NO_VALUE; in the write and whole modes the flag is left alone, and the caller
    // just gets the empty buffer.
    if (rc == PR_E_PROP_ITEM) {
        buffer[0] = '\0';
        if (mode == REF_WRITE || mode == REF_WHOLE) return 0;
        ref->flags |= REF_NO_VALUE;
        return 0;
    }
    return rc < 0 ? rc : 0;
}

// The screen a scope names, or null.
ScreenRecord* itemref_scope_screen(const ItemRefParse* parse) {
    ScreenRecord* screen = nullptr;
    // SCOPE_ALL_WINDOWS and SCOPE_ALL_LDBS stand for no single screen and so end in the default
    // branch with null; lookup_by_name deals with them before or instead of calling this.
    switch (parse->scope) {
        case SCOPE_NONE: return scr_current();
        case SCOPE_WINDOW:
            // Here scope_number selects among windows of the same name, counted from the top,
            // while for SCOPE_WINDOW_NUMBER below it is the window's position counted from the
            // base.
            return fld_screen_find_by_name(parse->scope_name, parse->scope_number, &screen) < 0 ? nullptr : screen;
        case SCOPE_WINDOW_NUMBER:
            return fld_screen_find_by_number(parse->scope_number, &screen) < 0 ? nullptr : screen;
        case SCOPE_LDB:
            return pr_id_hooks().ldb_screen_by_name != nullptr ? pr_id_hooks().ldb_screen_by_name(parse->scope_name)
                                                                : nullptr;
        case SCOPE_LDB_HANDLE: {
            const FldItemHooks& hooks = fld_item_hooks();
            if (hooks.ldb_next == nullptr) return nullptr;
            // The handle is compared as a signed 32-bit number, the form in which the parse holds
            // it; a handle that no block bears gives null.
            for (ScreenRecord* s = hooks.ldb_next(nullptr); s != nullptr; s = hooks.ldb_next(s))
                if (static_cast<int32_t>(s->window_id) == parse->scope_number) return s;
            return nullptr;
        }
        default: return nullptr;
    }
}

// The search key handed from lookup_by_name to lookup_on_screen. A reference has one subscript,
// which fills either element or occurrence, so at most one of them is non-zero.
struct Lookup {
    const char* name;   // null for a field number
    int number;
    int element;        // element subscript, 0 none
    int occurrence;     // occurrence subscript, 0 none
};

// A field or group of one screen.
ItemRef* lookup_on_screen(ItemRef* ref, ScreenRecord* screen, const Lookup& l, int mode) {
    if (screen == nullptr) return nullptr;
    if (l.name == nullptr) return fld_ref_for_fldno(ref, screen, l.number, l.element, l.occurrence, mode);
    // A widget takes precedence over a group of the same name. The search goes on with the number
    // of the widget's first element, so that both kinds of subscript count from the start of the
    // widget.
    if (FieldRecord* widget = scr_field_by_name(l.name, screen); widget != nullptr && widget->elements != nullptr)
        return fld_ref_for_fldno(ref, screen, widget->elements[0].field_number, l.element, l.occurrence, mode);
    // Groups are addressed by occurrence only, so an element subscript ends the search once no
    // widget has the name.
    if (l.element != 0) return nullptr;
    const FldItemHooks& hooks = fld_item_hooks();
    if (hooks.group_by_name == nullptr || hooks.group_fill == nullptr) return nullptr;
    GroupRecord* group = hooks.group_by_name(screen, l.name);
    if (group == nullptr) return nullptr;
    ref->screen = screen;
    return hooks.group_fill(ref, group, l.occurrence, mode);
}

ItemRef* lookup_by_name(ItemRefParse* parse, ItemRef* ref, int mode, int zel_locals) {
    const FldItemHooks& hooks = fld_item_hooks();
    bool has_sub = (parse->subscript_flags & REF_SUB_PRESENT) != 0;
    bool element_sub = has_sub && (parse->subscript_flags & REF_SUB_ELEMENT) != 0;
    Lookup l{};
    // The two kinds of subscript also leave different flags behind. fld_ref_next_match reads them
    // later to ask the next screen for the same element or the same occurrence.
    if (has_sub) {
        if (element_sub) {
            ref->flags |= REF_ELEMENTS;
            l.element = parse->subscript;
        } else {
            ref->flags |= REF_OCC_GIVEN;
            l.occurrence = parse->subscript;
        }
    }
    bool by_name = (parse->name_kind & REF_NAME_KIND_MASK) == REF_PARSE_NAME;
    if (by_name) {
        if (parse->name[0] == '\0') return nullptr;
        l.name = parse->name;
    } else if ((parse->name_kind & REF_NAME_KIND_MASK) == REF_PARSE_NUMBER) {
        l.number = parse->number;
    } else {
        return nullptr;
    }
    uint8_t scope = parse->scope;
    // REF_SPANNING lets fld_ref_next_match carry on to further screens, and it keeps build_finish
    // from moving the item to the default occurrence.
    if (scope == SCOPE_ALL_WINDOWS || scope == SCOPE_ALL_LDBS) ref->flags |= REF_SPANNING;
    if (scope == SCOPE_ALL_LDBS) {
        if (!by_name || element_sub || hooks.ldb_ref_by_name == nullptr) return nullptr;
        return hooks.ldb_ref_by_name(ref, l.name, "*", l.occurrence, mode);
    }
    // Names beginning with @ bypass the ordinary search. @current becomes a field number on one
    // screen; the others are named values, which have no screen and therefore take neither a scope
    // nor an element subscript.
    if (by_name && l.name[0] == '@') {
        if (scope == SCOPE_ALL_WINDOWS) return nullptr;
        if (std::strcmp(l.name, "@current") == 0) {
            ScreenRecord* screen = itemref_scope_screen(parse);
            if (screen == nullptr || screen->current_element == nullptr) return nullptr;
            Lookup current = l;
            // A null name makes lookup_on_screen go by number, while the subscript is carried
            // over: with subscript 3 the result is occurrence 3 of the field the current element
            // belongs to.
            current.name = nullptr;
            current.number = screen->current_element->field_number;
            return lookup_on_screen(ref, screen, current, mode);
        }
        if (scope != SCOPE_NONE || element_sub) return nullptr;
        return fld_named_value_ref(ref, l.name, has_sub ? l.occurrence : 1);
    }
    if (scope == SCOPE_ALL_WINDOWS && !by_name) ref->flags |= REF_BY_NUMBER;
    // The order of the steps from here on decides what a plain name means: Zel variables of the
    // first search (only if zel_locals is set), the current screen, the data blocks, Zel variables
    // of the second search, and last the symbolic constants. Moving a step changes which item wins
    // when a name is used twice. An element subscript leaves only the screen step.
    if (by_name && scope == SCOPE_NONE && !element_sub && zel_locals && hooks.zel_var_find != nullptr) {
        if (hooks.zel_var_find(ref, l.name, l.occurrence, 1) != nullptr) return ref;
    }
    // A failed try may already have set flags such as REF_OCC_GIVEN or REF_ELEMENTS, so the state
    // from before the screens is put back before the next place is tried.
    uint16_t kept_flags = ref->flags;
    if (scope == SCOPE_ALL_WINDOWS) {
        // Windows are tried from the top down, so the uppermost window with a matching item gives
        // the first result.
        for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below) {
            if (lookup_on_screen(ref, s, l, mode) != nullptr) return ref;
            ref->flags = kept_flags;
        }
    } else if (lookup_on_screen(ref, itemref_scope_screen(parse), l, mode) != nullptr) {
        return ref;
    }
    ref->flags = kept_flags;
    if (by_name && !element_sub && (scope == SCOPE_NONE || scope == SCOPE_ALL_WINDOWS) &&
        hooks.ldb_ref_by_name != nullptr) {
        ItemRef* found = hooks.ldb_ref_by_name(ref, l.name, nullptr, l.occurrence, mode);
        // A search over all windows ends with the data blocks. Only a reference without scope goes
        // on to variables and constants.
        if (found != nullptr || scope == SCOPE_ALL_WINDOWS) return found;
    }
    if (!by_name || scope != SCOPE_NONE || element_sub) return nullptr;
    if (hooks.zel_var_find != nullptr && hooks.zel_var_find(ref, l.name, l.occurrence, 2) != nullptr) return ref;
    // A constant is a single value: no subscript or subscript 1 reaches it, subscript 2 finds
    // nothing.
    if (l.occurrence > 1) return nullptr;
    const char* value = sym_const_lookup(l.name);
    if (value == nullptr) return nullptr;
    size_t length = std::strlen(value);
    ref->kind = REF_CONSTANT;
    // The length field is one byte wide, so the length is limited before the cast; without the
    // limit a text of 300 characters would be recorded as 44.
    ref->length = static_cast<uint8_t>(length > REF_VALUE_MAX ? REF_VALUE_MAX : length);
    ref->occurrence = 1;
    ref->data = const_cast<char*>(value);   // read-only: every write to a constant is refused
    ref->object = nullptr;
    ref->screen = nullptr;
    return ref;
}

// The last steps of a build once the item is found: an item without
// subscript moved to the default occurrence, and the substring taken over.
ItemRef* build_finish(const ItemRefParse* parse, ItemRef* ref, int default_occurrence, int mode) {
    // REF_SUB_ALL counts as a subscript too, so a reference to a whole array is not narrowed to
    // the default occurrence.
    bool any_subscript = (parse->subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) != 0;
    // With default occurrence 3, an array of 5 written without a subscript moves to its third
    // occurrence, while a field with one occurrence stays where it is. If the default lies beyond
    // the array, the seek fails and with it the build.
    if (!any_subscript && default_occurrence > 0 && !(ref->flags & REF_SPANNING) && ref_is_field_kind(ref) &&
        fld_ref_max_occur(ref) > 1 && ref->occurrence != default_occurrence) {
        if (fld_ref_seek(ref, default_occurrence, mode) == nullptr) return nullptr;
    }
    ref->substring_start = parse->substring_start;
    ref->substring_length = parse->substring_length < 0 ? 0 : parse->substring_length;
    return ref;
}

ItemRef* build_by_object_id(ItemRefParse* parse, ItemRef* ref, int mode) {
    ObjIdNode* node = pr_id_find(kRegistryNames, parse->object_id);
    if (node == nullptr || node->object == nullptr) return nullptr;
    bool has_sub = (parse->subscript_flags & REF_SUB_PRESENT) != 0;
    bool element_sub = has_sub && (parse->subscript_flags & REF_SUB_ELEMENT) != 0;
    int sub = has_sub ? parse->subscript : 0;
    if (node->kind != OBJ_KIND_WIDGET) {
        if (element_sub) return nullptr;
        return fld_ref_for_object(ref, node->object, sub, mode, 1);
    }
    auto* widget = static_cast<FieldRecord*>(node->object);
    if (widget->elements == nullptr) return nullptr;
    bool element_id = (node->flags & PR_ID_ELEMENT) != 0;
    int element = 0;
    int occurrence = 0;
    // An id that carries PR_ID_ELEMENT addresses elements even when the subscript is not marked as
    // an element subscript, and without any subscript it means element 1. For other widget ids the
    // subscript is an occurrence, and 0 leaves the choice to the fill.
    if (element_sub || element_id) {
        element = has_sub ? sub : 1;
        ref->flags |= REF_ELEMENTS;
    } else {
        occurrence = sub;
        if (has_sub) ref->flags |= REF_OCC_GIVEN;
    }
    return fld_ref_for_fldno(ref, widget->header.owner, widget->elements[0].field_number, element, occurrence, mode);
}

}  // namespace

FldItemHooks& fld_item_hooks() {
    // One table for the whole program, made on the first call and handed out by reference, so a
    // hook set by one module is seen by all users at their next call.
    static FldItemHooks hooks;
    return hooks;
}

// ---- Field helpers ---------------------------------------------------------------

int fld_value_length(const FieldRecord* field) {
    if (field == nullptr) return 0;
    int length = fld_display_length(field);
    // The columns such a widget draws itself are not part of its value. A radio button 10 columns
    // wide has a value of 6 characters; one of 3 columns would come to -1 and gives 0.
    if (field->widget_type == WT_RADIO_BUTTON || field->widget_type == WT_CHECK_BOX) length -= kWidgetTextInset;
    if (length < 0) return 0;
    return length > REF_VALUE_MAX ? REF_VALUE_MAX : length;
}

int fld_elem_index(const ElementRecord* element) {
    // Counts from 1. The subtraction has a meaning only if the element lies in the elements array
    // of its own field.
    return static_cast<int>(element - element->field->elements) + 1;
}

bool fld_has_scroll_store(const FieldRecord* field) {
    // Both the store and the hook that reads it are needed. If either is missing, the field is
    // handled as its plain elements, and occurrences beyond element_count are refused.
    return field != nullptr && field->scroll != nullptr && fld_item_hooks().scroll_fetch != nullptr;
}

void fld_elem_invalidate(ElementRecord* element) {
    if (element == nullptr) return;
    // The change is marked on three levels: the element to be redrawn, the field whose indicators
    // need recomputing, and the screen flag that tells there are elements to repaint. The outer
    // two are skipped when an element has no field or a field no owner.
    element->state |= STATE_REPAINT;
    if (element->field != nullptr) {
        element->field->indicator_flags |= kIndShiftRecompute;
        if (ScreenRecord* screen = element->field->header.owner; screen != nullptr)
            screen->flags |= SCR_REPAINT_ELEMENTS;
    }
}

// ---- Building ------------------------------------------------------------------

void fld_ref_init(ItemRef* ref) {
    // Overwrites every member without releasing anything, so a reference that owns its buffer has
    // to go through fld_ref_free first.
    if (ref != nullptr) *ref = ItemRef{};
}

void fld_ref_free(ItemRef* ref, int free_self) {
    if (ref == nullptr) return;
    // Borrowed data, such as an element's own text, is left alone. Clearing pointer and flag makes
    // a second call with free_self 0 harmless. free_self is only for a structure that itself came
    // from sm_fmalloc, as fld_ref_new makes it.
    if (ref->flags & REF_OWNED) {
        sm_ffree(ref->data);
        ref->data = nullptr;
        ref->flags &= static_cast<uint16_t>(~REF_OWNED);
    }
    if (free_self) sm_ffree(ref);
}

ItemRef* fld_ref_fill_from_element(ItemRef* ref, ElementRecord* element, int occurrence, int mode) {
    if (ref == nullptr || element == nullptr || element->field == nullptr) return nullptr;
    FieldRecord* field = element->field;
    ref->length = static_cast<uint8_t>(fld_value_length(field));
    // A screen set by the caller is kept; the field's owner only fills the gap.
    if (ref->screen == nullptr) ref->screen = field->header.owner;
    if (fld_has_scroll_store(field)) {
        ElementRecord* shown = element;
        if (occurrence > 0) {
            if (occurrence > fld_max_occurrences(field)) return nullptr;
            // Finds the element that shows the occurrence now. If a field of 3 elements shows
            // occurrences from 5 on, occurrence 6 is index 1 and thus on screen, while occurrence
            // 9 is index 4 and has to come from the store.
            int first = fld_first_shown_occurrence(field);
            int index = occurrence - first;
            shown = index >= 0 && index < field->element_count ? &field->elements[index] : nullptr;
        } else {
            occurrence = fld_elem_occurrence(element);
        }
        ref->occurrence = occurrence;
        // REF_OFFSCREEN forces the stored kind even for an occurrence in view, so that later steps
        // work on the store and not on the element.
        ref->kind = shown != nullptr && mode != REF_OFFSCREEN ? REF_SHOWN_OCC : REF_STORED_OCC;
        ref->flags &= static_cast<uint16_t>(~REF_NO_VALUE);
        // The store supplies the value when no element shows the occurrence, when the caller asks
        // for it, or when the text is word-wrapped. In other cases the element's text below is
        // used directly.
        if (shown == nullptr || mode == REF_OFFSCREEN || (element->input & INPUT_WRAP)) {
            // With the occurrence out of view, object is just some element of the field. It serves
            // to find the field again and must not be taken for the place of the value.
            ref->object = shown != nullptr ? shown : element;
            // The lines of a word-wrapped text share the flags of the first element, the same one
            // store_value_bytes writes them to.
            const ElementRecord* flags_from = (element->input & INPUT_WRAP) ? &field->elements[0] : element;
            ref->edit = flags_from->edit;
            ref->input = flags_from->input;
            ref->protect = flags_from->protect;
            ref->state = flags_from->state;
            ref->attribute = flags_from->occurrence_attribute;
            // REF_WHOLE stops short of fetching: the reference then tells the position and the
            // flags, but no text has been read for it here. A failing fetch in the other modes
            // does not fail the fill; it sets REF_NO_VALUE.
            if (mode != REF_WHOLE) {
                if (fld_item_hooks().scroll_fetch(ref, field, occurrence) != 0) ref->flags |= REF_NO_VALUE;
                else strip_mask(ref);
            }
            if (ref->screen != nullptr && (ref->screen->flags & SCR_LDB)) ref->kind |= REF_LDB;
            return ref;
        }
        element = shown;
    } else {
        // Without a store each element is one occurrence: occurrence 2 is elements[1], and 0 means
        // the element passed in, whose own index becomes the occurrence.
        if (occurrence > 0) {
            if (occurrence > field->element_count) return nullptr;
            element = &field->elements[occurrence - 1];
        } else {
            occurrence = fld_elem_index(element);
        }
        ref->occurrence = occurrence;
        ref->kind = REF_ELEMENT;
    }
    ref->object = element;
    ref->edit = element->edit;
    ref->input = element->input;
    ref->protect = element->protect;
    ref->state = element->state;
    ref->attribute = element->occurrence_attribute;
    // From here on data is borrowed from the element, so an owned buffer is released and both
    // ownership flags are cleared first. Otherwise fld_ref_free would later free the element's
    // text.
    if (ref->flags & REF_OWNED) sm_ffree(ref->data);
    ref->flags &= static_cast<uint16_t>(~(REF_OWNED | REF_LENT));
    ref->data = element->text;
    if (mode != REF_WHOLE) strip_mask(ref);
    // REF_LDB is a bit added to the kind, which is why users compare ref_kind(ref->kind) and not
    // the member itself. It goes in last because the assignments above replace the whole kind.
    if (ref->screen != nullptr && (ref->screen->flags & SCR_LDB)) ref->kind |= REF_LDB;
    return ref;
}

namespace {

ItemRef* fill_ldb_aware(ItemRef* ref, ElementRecord* element, int occurrence, int mode) {
    const FldItemHooks& hooks = fld_item_hooks();
    ScreenRecord* screen = element_screen(element);
    // Only an ordinary screen with a transfer pending offers the item to the link hook. If the
    // hook has no entry for it, the element itself is used.
    if (hooks.ldb_link_fill != nullptr && screen != nullptr && !(screen->flags & SCR_LDB) &&
        (screen->flags & SCR_LDB_PENDING)) {
        if (hooks.ldb_link_fill(ref, element, occurrence, mode) != nullptr) return ref;
    }
    return fld_ref_fill_from_element(ref, element, occurrence, mode);
}

// Fills ref for element e of screen at occurrence (0: the context's).
ItemRef* fill_on_screen(ItemRef* ref, ScreenRecord* screen, ElementRecord* e, int occurrence, int mode) {
    // The flag records that the caller chose the occurrence, which fld_ref_next_match needs to
    // repeat the choice on another screen. Occurrence 0 leaves the flag clear and lets the fill
    // take the occurrence from the element.
    if (occurrence != 0) ref->flags |= REF_OCC_GIVEN;
    if (occurrence < 0) return nullptr;
    ref->screen = screen;
    return fill_ldb_aware(ref, e, occurrence, mode);
}

}  // namespace

ItemRef* fld_ref_for_fldno(ItemRef* ref, ScreenRecord* screen, int field, int element, int occurrence, int mode) {
    if (ref == nullptr || screen == nullptr || field < 1 || field > screen->element_count) return nullptr;
    ElementRecord* e = scr_element_of(screen, field);
    if (e == nullptr || e->field == nullptr) return nullptr;
    if (element != 0) {
        // Element numbers run from 1 to element_count and count within the field, not within the
        // screen. An element number of 0 keeps the element that the field number itself names.
        if (element < 1 || element > e->field->element_count) return nullptr;
        e = &e->field->elements[element - 1];
        ref->flags |= REF_ELEMENTS;
    }
    return fill_on_screen(ref, screen, e, occurrence, mode);
}

ItemRef* fld_ref_for_element(ItemRef* ref, ElementRecord* element, int occurrence, int mode) {
    if (ref == nullptr || element == nullptr || element->field == nullptr || occurrence < 0) return nullptr;
    ref->screen = element_screen(element);
    return fill_ldb_aware(ref, element, occurrence, mode);
}

ItemRef* fld_ref_for_widget(ItemRef* ref, FieldRecord* field, int mode) {
    return fld_ref_for_widget_occ(ref, field, 1, mode);
}

ItemRef* fld_ref_for_widget_occ(ItemRef* ref, FieldRecord* field, int occurrence, int mode) {
    if (field == nullptr || field->elements == nullptr) return nullptr;
    return fld_ref_for_element(ref, &field->elements[0], occurrence, mode);
}

ItemRef* fld_ref_for_object(ItemRef* ref, void* object, int occurrence, int mode, int follow_link) {
    if (ref == nullptr || object == nullptr || occurrence < 0) return nullptr;
    ScreenObject* header = obj_header(object);
    // A group goes to its own hook; object kinds other than group and widget give null.
    if (header->kind == OBJ_KIND_GROUP) {
        const FldItemHooks& hooks = fld_item_hooks();
        if (hooks.group_fill == nullptr) return nullptr;
        ref->screen = header->owner;
        return hooks.group_fill(ref, static_cast<GroupRecord*>(object), occurrence, mode);
    }
    if (header->kind != OBJ_KIND_WIDGET) return nullptr;
    auto* field = static_cast<FieldRecord*>(object);
    if (field->elements == nullptr) return nullptr;
    ref->screen = header->owner;
    // With follow_link 0 the widget's own element is read even while a transfer is pending, which
    // bypasses the link to a data block.
    if (follow_link) return fill_ldb_aware(ref, &field->elements[0], occurrence, mode);
    return fld_ref_fill_from_element(ref, &field->elements[0], occurrence, mode);
}

ItemRef* fld_ref_build(ItemRefParse* parse, ItemRef* ref, int default_occurrence, int mode, int zel_locals) {
    if (parse == nullptr || ref == nullptr) return nullptr;
    ItemRef* result = nullptr;
    // A property id takes precedence over the other ways, and the object must already be known by
    // its id. For a property the subscript selects the item and property_index the entry within
    // the property.
    if (parse->property_id > 0) {
        if (parse->object_id == 0) return nullptr;
        ref->kind = REF_PROPERTY;
        ref->screen = nullptr;
        ref->property_id = parse->property_id;
        ref->object_id = parse->object_id;
        ref->item = (parse->subscript_flags & REF_SUB_PRESENT) ? parse->subscript : 0;
        if (parse->subscript_flags & REF_SUB_ELEMENT) ref->flags |= REF_ELEMENTS;
        if (fld_item_hooks().prop_get == nullptr) return nullptr;
        // The fetch may have failed after the buffer was allocated, so the buffer is released
        // while the caller's structure is kept.
        if (property_fetch(ref, parse->property_index, mode) != 0) {
            fld_ref_free(ref, 0);
            return nullptr;
        }
        result = ref;
    } else if (parse->object_id != 0) {
        result = build_by_object_id(parse, ref, mode);
    } else {
        result = lookup_by_name(parse, ref, mode, zel_locals);
    }
    if (result == nullptr) {
        fld_ref_free(ref, 0);
        return nullptr;
    }
    if (build_finish(parse, ref, default_occurrence, mode) == nullptr) return nullptr;
    // Set only when the whole build has succeeded, so a failed build puts no new result into the
    // parse.
    parse->result = ref;
    return ref;
}

ItemRef* fld_ref_build_widget(const ItemRefParse* parse, ItemRef* ref, ScreenRecord* screen, FieldRecord* widget,
                              int default_occurrence, int mode) {
    if (parse == nullptr || ref == nullptr || screen == nullptr || widget == nullptr || widget->elements == nullptr)
        return nullptr;
    // As lookup_by_name reaches the widget on the screen.
    int occurrence = 0;
    if (parse->subscript_flags & REF_SUB_PRESENT) {
        ref->flags |= REF_OCC_GIVEN;
        occurrence = parse->subscript;
    }
    // The widget's first element is the screen's element of its number as a
    // rule: filled at once, without looking the number up.
    ElementRecord* first = &widget->elements[0];
    const int number = first->field_number;
    ItemRef* const filled = number >= 1 && number <= screen->element_count && screen->elements != nullptr &&
                                    screen->elements[number - 1] == first && first->field != nullptr
                                ? fill_on_screen(ref, screen, first, occurrence, mode)
                                : fld_ref_for_fldno(ref, screen, number, 0, occurrence, mode);
    if (filled == nullptr) {
        fld_ref_free(ref, 0);
        return nullptr;
    }
    return build_finish(parse, ref, default_occurrence, mode);
}

ItemRef* fld_ref_build_zel(ItemRefParse* parse, ItemRef* ref, int default_occurrence, int mode) {
    return fld_ref_build(parse, ref, default_occurrence, mode, 1);
}

ItemRef* fld_ref_new(ItemRefParse* parse, int default_occurrence, int mode) {
    // The caller owns the structure and ends it with fld_ref_free and free_self 1. On failure the
    // structure is freed here and the result in the parse is cleared, so that no pointer to it
    // remains.
    auto* ref = static_cast<ItemRef*>(sm_fmalloc(sizeof(ItemRef)));
    if (ref == nullptr) return nullptr;
    fld_ref_init(ref);
    if (fld_ref_build_zel(parse, ref, default_occurrence, mode) == nullptr) {
        sm_ffree(ref);
        if (parse != nullptr) parse->result = nullptr;
        return nullptr;
    }
    return ref;
}

ItemRef* fld_ref_resolve(ItemRef* ref, const char* text, int field, int element, int occurrence, int mode) {
    if (ref == nullptr) return nullptr;
    fld_ref_init(ref);
    // Without text the item is found by its numbers alone, as a field of the current screen.
    if (text == nullptr || text[0] == '\0')
        return fld_ref_for_fldno(ref, scr_current(), field, element, occurrence, mode);
    ItemRefParse parse{};
    int base_occurrence = 0;
    // The occurrence is passed on as the context for evaluating the text only if the field
    // numbered here has several occurrences; for a single one the context stays 0.
    if (field > 0) {
        const FieldRecord* widget = scr_field_of(scr_current(), field);
        if (widget != nullptr && fld_max_occurrences(widget) > 1) base_occurrence = occurrence;
    }
    const char* cursor = text;
    if (calc_eval_item_ref(&parse, &cursor, field, base_occurrence, CALC_REF_ALLOWED, nullptr) != 0) return nullptr;
    // The reference has to use up the whole text; anything but blanks after it makes the call
    // fail.
    cursor = txt_skip_blanks(cursor);
    if (*cursor != '\0') return nullptr;
    // Numbers passed as arguments take the place of a subscript, so they are refused if the text
    // brings its own. For a property the occurrence becomes the index and an element is not
    // allowed.
    if (element != 0 || occurrence != 0) {
        if (parse.property_id > 0) {
            if (element != 0 || parse.property_index != 0) return nullptr;
            parse.property_index = occurrence;
        } else {
            if (parse.subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) return nullptr;
            parse.subscript_flags |= REF_SUB_PRESENT;
            // If both numbers are given, the occurrence is used and the element is ignored.
            if (occurrence != 0) {
                parse.subscript = occurrence;
            } else {
                parse.subscript = element;
                parse.subscript_flags |= REF_SUB_ELEMENT;
            }
        }
    }
    // Default occurrence 0 leaves an item without subscript where the lookup put it, and the last
    // 0 skips the first search for Zel variables.
    return fld_ref_build(&parse, ref, 0, mode, 0);
}

ItemRef* fld_ref_resolve_on_screen(ItemRef* ref, ScreenRecord* screen, const char* text, int field, int element,
                                   int occurrence, int mode) {
    WindowStack& stack = scr_window_stack();
    ScreenRecord* saved = stack.current;
    // Resolution without a scope goes by the current window, so it is replaced for the length of
    // the call and then put back, whether or not the item was found. A null screen means the
    // current one.
    if (screen != nullptr) stack.current = screen;
    ItemRef* result = fld_ref_resolve(ref, text, field, element, occurrence, mode);
    stack.current = saved;
    return result;
}

// ---- Access ----------------------------------------------------------------------

namespace {

// Trims text of length n by the justification of the item: leading blanks of a
// right-justified item, trailing blanks of others, both for a centred widget.
int trim_copy(char* buffer, const char* text, int n, bool right_justified, bool centred) {
    int start = 0;
    // The text may end before n characters; blanks are then counted back from its terminator and
    // not from the full width.
    const void* terminator = n > 0 ? std::memchr(text, '\0', static_cast<size_t>(n)) : nullptr;
    int end = terminator != nullptr ? static_cast<int>(static_cast<const char*>(terminator) - text) : (n > 0 ? n : 0);
    if (right_justified || centred)
        while (start < end && text[start] == ' ') ++start;
    if (!right_justified || centred) {
        // Trailing blanks eight at a time; in the first word that is not all
        // blanks, its trailing blanks are counted at once (the last byte is
        // the word's highest on a little-endian machine); then one at a time.
        constexpr uint64_t kBlanks = 0x2020202020202020u;
        // Each pass drops 8 bytes as long as they are all blanks. The break skips the step of the
        // loop, so the last word examined is shortened only by its own trailing blanks.
        for (uint64_t word = 0; end - start >= 8; end -= 8) {
            std::memcpy(&word, text + end - 8, sizeof word);
            if (word != kBlanks) {
                // For "abc" and five blanks the exclusive or is zero in the five highest bytes.
                // Counting gives 40 zero bits plus 1 from the letter c, and 41 / 8 = 5 bytes to
                // drop. The part bits of the last letter vanish in the division.
                if constexpr (std::endian::native == std::endian::little)
                    end -= std::countl_zero(word ^ kBlanks) / 8;
                break;
            }
        }
        while (end > start && text[end - 1] == ' ') --end;
    }
    int length = end - start;
    if (buffer != nullptr) {
        // memmove allows the caller to trim a text within its own buffer. The buffer needs room
        // for the length and a terminator, at most n + 1 bytes; a null buffer just asks for the
        // length.
        if (length > 0) std::memmove(buffer, text + start, static_cast<size_t>(length));
        buffer[length] = '\0';
    }
    return length;
}

bool itemref_is_centred(const FieldRecord* field) {
    return field != nullptr && (field->widget_type == WT_PUSH_BUTTON || field->widget_type == WT_TOGGLE_BUTTON);
}

}  // namespace

int fld_ref_get_text(char* buffer, const ItemRef* ref) {
    if (ref == nullptr) return -1;
    if (ref->data == nullptr) {
        if (buffer != nullptr) buffer[0] = '\0';
        return 0;
    }
    const FieldRecord* field = nullptr;
    // Only for the field kinds is object an ElementRecord; for groups and variables the cast would
    // read another structure, so these are trimmed without regard to centring.
    if (ref_is_field_kind(ref) && ref->object != nullptr) field = static_cast<const ElementRecord*>(ref->object)->field;
    return trim_copy(buffer, ref->data, ref->length, (ref->protect & PROT_RTJUST) != 0, itemref_is_centred(field));
}

int fld_elem_get_text(char* buffer, const ElementRecord* element) {
    if (element == nullptr || element->field == nullptr || element->text == nullptr) {
        if (buffer != nullptr) buffer[0] = '\0';
        return 0;
    }
    const int length = fld_value_length(element->field);
    const char* text = element->text;
    char data_form[REF_VALUE_MAX + 1];
    // A masked element is read through a local copy with the literals removed; the element's text
    // keeps its display form.
    if (const auto strip = fld_item_hooks().mask_element_text; strip != nullptr && strip(element, length, data_form))
        text = data_form;
    return trim_copy(buffer, text, length, (element->protect & PROT_RTJUST) != 0, itemref_is_centred(element->field));
}

bool fld_widget_place(ScreenRecord* screen, FieldRecord* widget, int occurrence, FldOccurrencePlace* place) {
    if (screen == nullptr || widget == nullptr || widget->elements == nullptr || occurrence < 1) return false;
    // Where fld_ref_build_widget fills at once, the screen of no block and
    // with no transfer pending (whose fill may link the item to an entry).
    ElementRecord* first = &widget->elements[0];
    const int number = first->field_number;
    FieldRecord* field = first->field;
    if (number < 1 || number > screen->element_count || screen->elements == nullptr ||
        screen->elements[number - 1] != first || field != widget || field->header.owner != screen ||
        (screen->flags & (SCR_LDB | SCR_LDB_PENDING)) != 0) {
        return false;
    }
    // As fld_ref_fill_from_element finds the occurrence: a shown element's
    // text, or the store's bytes (whose flag bytes leave the justification
    // as it is on the first element).
    *place = FldOccurrencePlace{first, nullptr, fld_value_length(field), false};
    if (const FldItemHooks& hooks = fld_item_hooks(); field->scroll != nullptr && hooks.scroll_fetch != nullptr) {
        int stored = 0;
        // The hook answers in three ways: negative means it cannot tell, a positive number is the
        // shown element counted from 1, and 0 means that the value lies in the store, with its
        // address and length filled in.
        const int at = hooks.scroll_place != nullptr ? hooks.scroll_place(field, occurrence, &place->data, &stored) : -1;
        if (at < 0) return false;
        if (at > 0) {
            place->element = &field->elements[at - 1];
            place->data = place->element->text;
            return true;
        }
        // (A store of another length is padded or cut by the fetch.)
        place->stored = true;
        // False sends the caller back to the ordinary build, here because a stored length that
        // differs from the field's cannot be used in place. A null address counts as found and
        // reads as empty.
        return place->data == nullptr || stored == place->length;
    }
    if (occurrence > field->element_count) return false;
    place->element = &field->elements[occurrence - 1];
    place->data = place->element->text;
    return true;
}

int fld_widget_text_at(ScreenRecord* screen, FieldRecord* widget, int occurrence, char* buffer) {
    FldOccurrencePlace place;
    // -1 does not mean an empty value but that this short way does not apply; an empty value gives
    // 0.
    if (!fld_widget_place(screen, widget, occurrence, &place)) return -1;
    if (place.data == nullptr) {
        buffer[0] = '\0';
        return 0;
    }
    return trim_copy(buffer, place.data, place.length, (place.element->protect & PROT_RTJUST) != 0,
                     itemref_is_centred(place.element->field));
}

ItemRef* fld_ref_seek(ItemRef* ref, int occurrence, int mode) {
    if (ref == nullptr || occurrence < 1) return nullptr;
    int kind = ref_kind(ref->kind);
    // A constant has one occurrence and cannot be sought for writing. The test comes before the
    // data pointer is cleared, so the constant keeps its value either way.
    if (kind == REF_CONSTANT) return occurrence == 1 && mode != REF_WRITE ? ref : nullptr;
    // A private reference keeps the same buffer across seeks. The buffer is set aside here, the
    // fill below works with a fresh pointer, and the value is then copied back into it.
    bool private_copy = (ref->kind & REF_PRIVATE) != 0;
    char* private_buffer = private_copy ? ref->data : nullptr;
    if (!private_copy && (ref->flags & REF_OWNED)) sm_ffree(ref->data);
    ref->flags &= static_cast<uint16_t>(~REF_OWNED);
    ref->data = nullptr;
    ref->occurrence = occurrence;
    ItemRef* result = nullptr;
    switch (kind) {
        case REF_ELEMENT:
        case REF_SHOWN_OCC:
        case REF_STORED_OCC: {
            auto* element = static_cast<ElementRecord*>(ref->object);
            if (element == nullptr || element->field == nullptr || element->field->elements == nullptr) break;
            // The seek starts again from the field's first element, since the element held so far
            // may show a different occurrence by now.
            result = fill_ldb_aware(ref, &element->field->elements[0], occurrence, mode);
            break;
        }
        case REF_GROUP:
            if (fld_item_hooks().group_fill != nullptr)
                result = fld_item_hooks().group_fill(ref, static_cast<GroupRecord*>(ref->object), occurrence, mode);
            break;
        case REF_VARIABLE: {
            if (FldVarHeader* header = fld_named_value_header(ref->object); header != nullptr) {
                if (occurrence > header->occurrences) break;
                // Occurrences lie one after another, size bytes each: with size 20, occurrence 3
                // begins at offset 40.
                ref->data = header->data + static_cast<size_t>(occurrence - 1) * static_cast<size_t>(header->size);
                result = ref;
            } else if (fld_item_hooks().zel_var_slot != nullptr && ref->object != nullptr) {
                ref->data = fld_item_hooks().zel_var_slot(ref->object, occurrence);
                if (ref->data != nullptr) result = ref;
            }
            break;
        }
        case REF_PROPERTY:
            if (property_fetch(ref, occurrence, mode) == 0) result = ref;
            break;
        default: break;
    }
    // Whatever buffer the fill has taken is released and the private one put back, even after a
    // failed seek, where it still holds the old value. The fill replaced kind and flags, so
    // REF_PRIVATE and REF_OWNED are set again.
    if (private_copy) {
        if (result != nullptr && ref->data != nullptr && private_buffer != nullptr)
            std::memcpy(private_buffer, ref->data, ref->length);
        if (ref->flags & REF_OWNED) sm_ffree(ref->data);
        ref->data = private_buffer;
        ref->kind |= REF_PRIVATE;
        ref->flags |= REF_OWNED;
    }
    return result;
}

namespace {

// Writes the value and the flag bytes to the element, and an occurrence of a
// scrolling array to its store.
int store_value_bytes(ItemRef* ref, ElementRecord* element, int kind, bool wrap, int notify) {
    const FldItemHooks& hooks = fld_item_hooks();
    // A stored occurrence without word wrap leaves the elements untouched, because its object may
    // be an element that shows some other occurrence.
    if (kind == REF_ELEMENT || kind == REF_SHOWN_OCC || wrap) {
        if (ref->data != nullptr && ref->data != element->text && element->text != nullptr) {
            // The copy is limited by both the value and the element's display width, as the text
            // area is no longer than the field. A reference that points at the element's own text
            // needs no copy.
            int room = fld_display_length(element->field);
            std::memcpy(element->text, ref->data, static_cast<size_t>(ref->length < room ? ref->length : room));
        }
        ElementRecord* flags_target = wrap ? &element->field->elements[0] : element;
        flags_target->edit = ref->edit;
        flags_target->input = ref->input;
        flags_target->protect = ref->protect;
        flags_target->state = ref->state;
    }
    // A line of a word-wrapped text goes into the text only with notice of
    // the change: a store without notice writes its flag bytes, which the
    // first element keeps for every line.
    if ((kind == REF_SHOWN_OCC || kind == REF_STORED_OCC) && (!wrap || notify)) {
        // The change is announced before the store is written, so at the time of the request the
        // store still holds the former value.
        if (notify && tm_request_hook != nullptr)
            tm_request_hook(TM_REQ_VALUE_CHANGE, ref->length, element->field_number, ref->occurrence, element);
        if (!(ref->kind & REF_PRIVATE) && hooks.scroll_store != nullptr) return hooks.scroll_store(ref);
    }
    return 0;
}

}  // namespace

int fld_ref_store(ItemRef* ref, int notify) {
    if (ref == nullptr) return -1;
    const FldItemHooks& hooks = fld_item_hooks();
    // A linked item whose block takes the value is finished here. If the link hook reports
    // anything but 0, the element is written instead.
    if ((ref->flags & REF_LDB_LINKED) && hooks.ldb_link_store != nullptr && hooks.ldb_link_store(ref) == 0) return 0;
    int kind = ref_kind(ref->kind);
    // Kinds after REF_STORED_OCC have no element or store to write to; the call reports success
    // and does nothing.
    if (kind > REF_STORED_OCC) return 0;
    auto* element = static_cast<ElementRecord*>(ref->object);
    if (element == nullptr || element->field == nullptr) return -1;
    bool wrap = (element->input & INPUT_WRAP) != 0;
    // A masked value is stored in its display form: merged into the mask in
    // a buffer of its own for the length of the store, the reference keeping
    // its data form. A value that is the element's own text is stored as it
    // stands.
    char* data_form = ref->data;
    const uint16_t data_owned = ref->flags & REF_OWNED;
    bool merged = false;
    if (hooks.mask_merge != nullptr && data_form != nullptr && !(ref->kind & REF_PRIVATE) &&
        (kind == REF_STORED_OCC || data_form != element->text)) {
        // The ownership flag is taken off during the merge, as the data form is still needed
        // afterwards and belongs to the reference. If no new buffer results, the flag is put back
        // at once.
        ref->flags &= static_cast<uint16_t>(~REF_OWNED);
        merged = hooks.mask_merge(ref) == 0 && ref->data != data_form;
        if (!merged) ref->flags |= data_owned;
    }
    const int result = store_value_bytes(ref, element, kind, wrap, notify);
    // The display form was needed only for the write. It is freed, and pointer and ownership go
    // back to the data form, so the caller sees its value unchanged.
    if (merged) {
        sm_ffree(ref->data);
        ref->data = data_form;
        ref->flags = static_cast<uint16_t>((ref->flags & ~REF_OWNED) | data_owned);
    }
    return result;
}

ScreenRecord* fld_ref_screen(const ItemRef* ref) {
    if (ref != nullptr) {
        // The screen noted in the reference comes first, then the owner of the element or group.
        // Items without a screen, such as constants, give the current one.
        if (ref->screen != nullptr) return ref->screen;
        if (ref_is_field_kind(ref) && ref->object != nullptr) {
            if (ScreenRecord* s = element_screen(static_cast<const ElementRecord*>(ref->object)); s != nullptr)
                return s;
        }
        if (ref_kind(ref->kind) == REF_GROUP && ref->object != nullptr) {
            if (ScreenRecord* s = obj_header(ref->object)->owner; s != nullptr) return s;
        }
    }
    return scr_current();
}

ItemRef* fld_ref_next_match(ItemRef* ref, int mode) {
    if (ref == nullptr || !(ref->flags & REF_SPANNING) || !ref_is_field_kind(ref) || ref->object == nullptr)
        return nullptr;
    const FldItemHooks& hooks = fld_item_hooks();
    auto* element = static_cast<ElementRecord*>(ref->object);
    FieldRecord* field = element->field;
    int field_number = field->elements[0].field_number;
    char name[REF_VALUE_MAX + 1] = "";
    bool by_number = (ref->flags & REF_BY_NUMBER) != 0;
    // Name, numbers and flags are read before the loop, since fld_ref_free and fld_ref_init wipe
    // the reference they come from. An unnamed widget cannot be looked for elsewhere, unless the
    // search goes by field number.
    if (!by_number && edit_text(field->header.ext, kAttrNamed, name, sizeof name) <= 0) return nullptr;
    int element_index = (ref->flags & REF_ELEMENTS) ? fld_elem_index(element) : 0;
    int occurrence = (ref->flags & REF_OCC_GIVEN) ? ref->occurrence : 0;
    uint16_t keep = ref->flags & (REF_SPANNING | REF_BY_NUMBER | REF_ELEMENTS | REF_OCC_GIVEN);
    ScreenRecord* screen = fld_ref_screen(ref);
    // A match already found in a data block continues among the blocks; otherwise the windows
    // below are searched first and the blocks follow once.
    bool in_blocks = screen != nullptr && (screen->flags & SCR_LDB) != 0;
    for (;;) {
        if (screen == nullptr) return nullptr;
        if (!in_blocks) {
            screen = screen->below;
            if (screen == nullptr) {
                in_blocks = true;
                screen = hooks.ldb_next != nullptr ? hooks.ldb_next(nullptr) : nullptr;
            }
        } else {
            screen = hooks.ldb_next != nullptr ? hooks.ldb_next(screen) : nullptr;
        }
        if (screen == nullptr) return nullptr;
        // Inactive blocks are passed over; for windows this test does not apply.
        if (in_blocks && !(screen->flags & SCR_LDB_ACTIVE)) continue;
        int number = by_number ? field_number : scr_fldno_by_name(name, screen);
        if (number <= 0) continue;
        fld_ref_free(ref, 0);
        fld_ref_init(ref);
        ref->flags = keep;
        // A screen may have the name but not the element or occurrence asked for. The search then
        // moves on, with the kept flags restored because the failed fill may have changed them.
        if (fld_ref_for_fldno(ref, screen, number, element_index, occurrence, mode) != nullptr) return ref;
        ref->flags = keep;
    }
}

namespace {

// The name without directory.
const char* base_name(const char* name) {
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

// The name with the default screen extension added when it has none.
void itemref_with_extension(const char* name, char* out, size_t size) {
    // Any dot in the name counts as an extension, so such a name is taken over as it is.
    if (std::strchr(name, '.') != nullptr) std::snprintf(out, size, "%s", name);
    else std::snprintf(out, size, "%s.%s", name, kv_type_extension(0));
}

// Names compare without directory, exactly or with the default extension added
// to a name that has none.
bool screen_name_matches(const char* window, const char* sought) {
    const char* a = base_name(window);
    const char* b = base_name(sought);
    // The plain comparison settles most cases without building the longer names. The second one
    // lets a name without extension match the same name with the default extension, whichever side
    // lacks it.
    if (txt_name_cmp(a, b) == 0) return true;
    char a_ext[512];
    char b_ext[512];
    itemref_with_extension(a, a_ext, sizeof a_ext);
    itemref_with_extension(b, b_ext, sizeof b_ext);
    return txt_name_cmp(a_ext, b_ext) == 0;
}

}  // namespace

int fld_screen_find_by_name(const char* name, int instance, ScreenRecord** out) {
    if (name == nullptr || name[0] == '\0') return -1;
    // Windows are numbered from 0 at the base, so the top one has the count less 1. With three
    // windows the walk goes 2, 1, 0, the same numbers fld_screen_find_by_number accepts.
    int number = scr_window_count() - 1;
    int hits = 0;
    for (ScreenRecord* s = scr_window_stack().top; s != nullptr; s = s->below, --number) {
        if (s->name == nullptr || !screen_name_matches(s->name, name)) continue;
        // Instance 2 passes over the first match from the top and takes the second; 0 or a
        // negative instance takes the first. With fewer matches than asked for, the result is -1
        // and out is not written.
        if (instance > 0 && ++hits < instance) continue;
        if (out != nullptr) *out = s;
        return number;
    }
    return -1;
}

int fld_screen_find_by_number(int number, ScreenRecord** out) {
    if (number < 0) return -1;
    ScreenRecord* s = scr_window_stack().base;
    // Number 0 is the base window itself; a number past the top runs off the chain and gives -1.
    for (int i = 0; i < number && s != nullptr; ++i) s = s->above;
    if (s == nullptr) return -1;
    if (out != nullptr) *out = s;
    return number;
}
