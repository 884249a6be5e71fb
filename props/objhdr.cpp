// Screen objects: extension chains, object records and the per-kind tables of
// the kinds other modules own, the walk over a screen's objects and destroy
// watches.
#include "props/objhdr.h"

#include <cstdlib>
#include <cstring>

#include "foundation/alloc.h"
#include "foundation/rtassert.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/objid.h"
#include "screens/screenrec.h"

namespace {

// The slot of a number, or -1 for a number without one.
int ext_slot(int number) {
    // Two ranges of numbers share one slot table: 4 to 31 take slots 0 to 27, and 256 to 266 take
    // slots 28 to 38. Number 23 lands in slot 19 and number 260 in slot 32.
    if (number >= 4 && number <= 31) return number - 4;
    if (number >= 256 && number <= 266) return number - 228;
    return -1;
}

// Valid only for the first record of a chain, which ext_attach makes with the size of an ExtHead.
// Any other record has no slots behind it.
ExtHead* as_head(ExtRecord* head) { return reinterpret_cast<ExtHead*>(head); }

// Unlinks record from the chain after head; true when it was found.
bool chain_unlink(ExtRecord* head, ExtRecord* record) {
    // The search starts behind the head, so the head itself can never be unlinked.
    for (ExtRecord* prev = head; prev->next != nullptr; prev = prev->next) {
        if (prev->next == record) {
            prev->next = record->next;
            record->next = nullptr;
            return true;
        }
    }
    return false;
}

// The first record of that number after start (exclusive), or null.
ExtRecord* next_of_number(ExtRecord* start, int number) {
    // A null start is allowed and finds nothing.
    for (ExtRecord* r = start != nullptr ? start->next : nullptr; r != nullptr; r = r->next) {
        if (r->number == number) return r;
    }
    return nullptr;
}

}  // namespace

// ---- Extension records -------------------------------------------------------------

ExtRecord* ext_new(int number, size_t size) {
    // The size is raised to hold at least the common header, since number and next are written in
    // every record. The memory is zeroed, so a new record starts unlinked.
    if (size < sizeof(ExtRecord)) size = sizeof(ExtRecord);
    auto* record = static_cast<ExtRecord*>(mem_zalloc(size));
    if (record == nullptr) return nullptr;
    record->number = static_cast<int16_t>(number);
    return record;
}

// A number with a slot is answered from the head without a walk, so slots must be kept in step
// with the chain. Numbers above 266 are searched for in the chain; the rest, 0 to 3 and 32 to 255,
// give null.
ExtRecord* ext_find(ExtRecord* head, int number) {
    if (head == nullptr) return nullptr;
    const int slot = ext_slot(number);
    if (slot >= 0) return as_head(head)->slots[slot];
    if (number > 266) {
        for (ExtRecord* r = head->next; r != nullptr; r = r->next) {
            if (r->number == number) return r;
        }
    }
    return nullptr;
}

// The chain's head is made on the first attach, and that is the only step that can fail. On null
// the record still belongs to the caller.
ExtRecord* ext_attach(ExtRecord** chain, ExtRecord* record) {
    if (*chain == nullptr) {
        ExtRecord* head = ext_new(EXT_HEAD, sizeof(ExtHead));
        if (head == nullptr) return nullptr;
        *chain = head;
    }
    ExtRecord* head = *chain;
    // New records go straight behind the head, so the newest of a number is met first in the
    // chain, and it is also the one its slot names.
    record->next = head->next;
    head->next = record;
    const int slot = ext_slot(record->number);
    if (slot >= 0) as_head(head)->slots[slot] = record;
    return record;
}

// Takes out the newest record of the number. Null means either that none was found or that it was
// freed; with free_it zero the caller owns what is returned.
ExtRecord* ext_detach(ExtRecord** chain, int number, int free_it) {
    ExtRecord* head = *chain;
    if (head == nullptr) return nullptr;
    ExtRecord* found = nullptr;
    for (ExtRecord* r = head->next; r != nullptr; r = r->next) {
        if (r->number == number) {
            found = r;
            break;
        }
    }
    if (found == nullptr) return nullptr;
    chain_unlink(head, found);
    const int slot = ext_slot(number);
    // The slot is emptied, not moved on to an older record of the same number. Numbers kept
    // several times over, such as EXT_OCC_PROP, are removed through ext_occ_remove, which does
    // move it on.
    if (slot >= 0) as_head(head)->slots[slot] = nullptr;
    if (free_it) {
        sm_ffree(found);
        return nullptr;
    }
    return found;
}

// From 256 up, the presence of a record is mirrored in widget_flags. Attaching such a record to a
// widget through plain ext_attach would leave that bit unset.
ExtRecord* ext_attach_widget(FieldRecord* widget, ExtRecord* record) {
    const int number = record->number;
    if (ext_attach(&widget->header.ext, record) == nullptr) return nullptr;
    if (number >= 256) widget->widget_flags = static_cast<uint16_t>(widget->widget_flags | ext_widget_bit(number));
    return record;
}

ExtRecord* ext_detach_widget(FieldRecord* widget, int number, int free_it) {
    ExtRecord* kept = ext_detach(&widget->header.ext, number, free_it);
    // The bit is cleared even when no record was found.
    if (number >= 256) widget->widget_flags = static_cast<uint16_t>(widget->widget_flags & ~ext_widget_bit(number));
    return kept;
}

// The size counts only when the record has to be made; a record already there is returned as it
// is.
ExtRecord* ext_get_or_add(ScreenObject* object, int number, size_t size) {
    ExtRecord* found = ext_find(object->ext, number);
    if (found != nullptr) return found;
    ExtRecord* record = ext_new(number, size);
    if (record == nullptr) return nullptr;
    // Widgets take the widget route so that their flag bits follow the chain.
    ExtRecord* attached = object->kind == OBJ_KIND_WIDGET
                              ? ext_attach_widget(reinterpret_cast<FieldRecord*>(object), record)
                              : ext_attach(&object->ext, record);
    // A failed attach has not taken the record over, so it is freed here.
    if (attached == nullptr) sm_ffree(record);
    return attached;
}

// Frees the head and the records behind it with plain frees. It does not call the release function
// of an occurrence store; ext_occ_free_all does that.
void ext_chain_free(ExtRecord* head) {
    while (head != nullptr) {
        ExtRecord* next = head->next;
        sm_ffree(head);
        head = next;
    }
}

// A widget may hold several EXT_OCC_PROP records, told apart by key. The one with this key is
// unlinked but not freed, and it passes to the caller.
ExtRecord* ext_occ_remove(FieldRecord* widget, int key) {
    ExtRecord* head = widget->header.ext;
    if (head == nullptr) return nullptr;
    for (ExtRecord* r = head->next; r != nullptr; r = r->next) {
        if (r->number != EXT_OCC_PROP || reinterpret_cast<OccPropStoreHead*>(r)->key != key) continue;
        ExtRecord** slot = &as_head(head)->slots[ext_slot(EXT_OCC_PROP)];
        // If the slot names this record, it moves on to the next store in the chain. This must
        // come before the unlink, which clears the record's next pointer.
        if (*slot == r) *slot = next_of_number(r, EXT_OCC_PROP);
        chain_unlink(head, r);
        return r;
    }
    return nullptr;
}

void ext_occ_free_all(FieldRecord* widget) {
    ExtRecord* head = widget->header.ext;
    if (head == nullptr) return;
    ExtRecord** slot = &as_head(head)->slots[ext_slot(EXT_OCC_PROP)];
    // Each round starts again from the head, so no saved next pointer has to survive a release
    // call.
    for (;;) {
        ExtRecord* r = nullptr;
        for (ExtRecord* s = head->next; s != nullptr; s = s->next) {
            if (s->number == EXT_OCC_PROP) {
                r = s;
                break;
            }
        }
        if (r == nullptr) break;
        *slot = next_of_number(r, EXT_OCC_PROP);
        chain_unlink(head, r);
        auto* store = reinterpret_cast<OccPropStoreHead*>(r);
        // The record is already out of the chain here. A store with a release function leaves the
        // freeing of the whole record to it.
        if (store->release != nullptr) {
            store->release(r);
        } else {
            sm_ffree(r);
        }
    }
    *slot = nullptr;
}

// ---- Object records -------------------------------------------------------------

namespace {

// The sizes of the records the object model makes itself; 0 for the kinds
// whose owners register them.
size_t own_kind_size(int kind) {
    switch (kind) {
    case OBJ_KIND_SCREEN: return sizeof(ScreenRecord);
    case OBJ_KIND_WIDGET: return sizeof(FieldRecord);
    case OBJ_KIND_LABEL: return sizeof(TextArea);
    case OBJ_KIND_BOX: return sizeof(BoxObject);
    case OBJ_KIND_TABLE_VIEW: return sizeof(ScreenTableView);
    default: return 0;
    }
}

// The registered tables, by kind number.
ObjKindOps g_kinds[OBJ_KIND_LIMIT];

// A kind in range gives an entry even when nothing was registered for it, so callers test the
// entry's fields as well.
const ObjKindOps* registered_kind(int kind) {
    return kind >= 0 && kind < OBJ_KIND_LIMIT ? &g_kinds[kind] : nullptr;
}

}  // namespace

// Registrations out of range, or for kinds whose size is fixed above, are dropped without a
// report. A later registration of the same kind replaces the earlier one.
void obj_kind_register(int kind, const ObjKindOps& ops) {
    if (kind < 0 || kind >= OBJ_KIND_LIMIT || own_kind_size(kind) != 0) return;
    // obj_new writes the common header into each record, so a size too small for it is refused.
    // Size 0 is accepted and means that obj_new cannot make the kind.
    if (ops.size != 0 && ops.size < sizeof(ScreenObject)) return;
    g_kinds[kind] = ops;
}

// Answers 0 when the kind has no destroy function or the object is null; otherwise the owner's
// function decides.
int obj_kind_destroy(int kind, void* object) {
    const ObjKindOps* ops = registered_kind(kind);
    if (ops == nullptr || ops->destroy == nullptr || object == nullptr) return 0;
    return ops->destroy(object);
}

// Kinds are asked in ascending number and the first match wins. The kind is written only when
// something is found.
void* obj_find_unowned(const char* name, int* kind) {
    if (name == nullptr || *name == '\0') return nullptr;
    for (int k = 0; k < OBJ_KIND_LIMIT; ++k) {
        if (g_kinds[k].find_unowned == nullptr) continue;
        if (void* found = g_kinds[k].find_unowned(name); found != nullptr) {
            if (kind != nullptr) *kind = k;
            return found;
        }
    }
    return nullptr;
}

void* obj_new(int kind, ScreenRecord* owner) {
    size_t size = own_kind_size(kind);
    if (size == 0 && registered_kind(kind) != nullptr) size = registered_kind(kind)->size;
    // Asking for a kind with neither a fixed nor a registered size is a programming error, not a
    // failure to report to the caller.
    if (size == 0) rt_assert_failed("a kind with a record size", "object model");
    void* record = mem_zalloc(size);
    if (record == nullptr) return nullptr;
    ScreenObject* header = obj_header(record);
    header->kind = static_cast<uint16_t>(kind);
    // A screen is its own owner, and the owner argument is ignored for it.
    header->owner = kind == OBJ_KIND_SCREEN ? static_cast<ScreenRecord*>(record) : owner;
    return record;
}

// ---- Walking -----------------------------------------------------------------------

ObjWalkHooks& obj_walk_hooks() {
    // One table shared by all callers; what is installed here takes effect at the next walk.
    static ObjWalkHooks hooks;
    return hooks;
}

namespace {

// Stands for a list that has run out: it compares above the positions of the objects still
// waiting.
constexpr uint32_t kExhausted = 0xFFFFFFFFu;

uint32_t position_of(int line, int column) { return static_cast<uint32_t>(line) * 256u + static_cast<uint32_t>(column); }

// The next field number from index (0-based slot) on whose element is its
// widget's first element; element_count when none is left.
int next_widget_slot(const ScreenRecord* screen, int slot) {
    for (; slot < screen->element_count; ++slot) {
        const ElementRecord* e = screen->elements != nullptr ? screen->elements[slot] : nullptr;
        if (e != nullptr && e->field != nullptr && e->field->elements == e) return slot;
    }
    return screen->element_count;
}

TextArea* next_label(TextArea* label) {
    while (label != nullptr && label->type != TEXT_ORDINARY) label = label->next;
    return label;
}

// Boxes flagged BOX_AFTER_FIELDS are left out of obj_walk; obj_walk_boxes does visit them.
BoxObject* next_box(BoxObject* box) {
    while (box != nullptr && (box->flags & BOX_AFTER_FIELDS) != 0) box = box->next;
    return box;
}

// The selection groups in group-number order, then the synchronised groups in
// list order, that have no members: a group with members is visited just
// before its first member instead.
int walk_empty_groups(ScreenRecord* screen, ObjWalkFn fn, void* datum) {
    // Group numbers start at 1, so entry 0 of the table is not looked at.
    for (int number = 1; screen->groups != nullptr && number < screen->group_table_size; ++number) {
        GroupRecord* group = screen->groups[number];
        if (group == nullptr || group->member_count > 0) continue;
        const int result = fn(OBJ_KIND_GROUP, group, datum);
        if (result != 0) return result;
    }
    for (SyncGroup* group = sync_group_first(screen); group != nullptr; group = group->next) {
        if (group->head != nullptr) continue;
        const int result = fn(OBJ_KIND_SYNC_GROUP, group, datum);
        if (result != 0) return result;
    }
    return 0;
}

// What goes just before a widget: its selection group when the widget is the
// group's first member, then its synchronised group when the widget's array
// is the group's first member array.
int walk_widget_groups(FieldRecord* widget, ObjWalkFn fn, void* datum) {
    const GroupMembership* member = grp_membership(widget);
    // first_member counts from 0 and field numbers from 1: the widget whose first element is field
    // 5 opens the group whose first_member is 4.
    if (member != nullptr && member->group != nullptr && widget->elements != nullptr &&
        member->group->first_member == widget->elements->field_number - 1) {
        const int result = fn(OBJ_KIND_GROUP, member->group, datum);
        if (result != 0) return result;
    }
    const ScrollArray* array = widget->scroll;
    if (array != nullptr && array->sync_group != nullptr && array->sync_group->head == array) {
        return fn(OBJ_KIND_SYNC_GROUP, array->sync_group, datum);
    }
    return 0;
}

}  // namespace

// Visits the screen, then empty groups, then merges widgets, labels and boxes by position, and
// ends with table views, report objects and frameset objects. The merge takes the lower front item
// of three lists, so the result is in reading order only if each list is. A nonzero answer from
// the callback stops the walk and is returned.
int obj_walk(ScreenRecord* screen, ObjWalkFn fn, void* datum) {
    if (screen == nullptr) return 0;
    const ObjWalkHooks& hooks = obj_walk_hooks();
    int result = fn(OBJ_KIND_SCREEN, screen, datum);
    if (result != 0) return result;
    result = walk_empty_groups(screen, fn, datum);
    if (result != 0) return result;
    int slot = next_widget_slot(screen, 0);
    TextArea* label = next_label(screen->texts);
    BoxObject* box = next_box(screen->boxes);
    while (slot < screen->element_count || label != nullptr || box != nullptr) {
        // next_widget_slot stops only on an element that has a widget, so e->field needs no test
        // below.
        const ElementRecord* e = slot < screen->element_count ? screen->elements[slot] : nullptr;
        const uint32_t wp = e != nullptr ? position_of(e->line, e->column) : kExhausted;
        const uint32_t lp = label != nullptr ? position_of(label->line, label->column) : kExhausted;
        const uint32_t bp = box != nullptr ? position_of(box->top, box->left) : kExhausted;
        // On equal positions a widget goes before a label, and a label before a box.
        if (e != nullptr && wp <= lp && wp <= bp) {
            FieldRecord* widget = e->field;
            result = walk_widget_groups(widget, fn, datum);
            if (result != 0) return result;
            result = fn(OBJ_KIND_WIDGET, widget, datum);
            slot = next_widget_slot(screen, slot + 1);
        } else if (label != nullptr && lp <= bp) {
            result = fn(OBJ_KIND_LABEL, label, datum);
            // The successor is read after the callback, so the callback must not free the label it
            // is given. The same holds for boxes and table views in this walk.
            label = next_label(label->next);
        } else {
            result = fn(OBJ_KIND_BOX, box, datum);
            box = next_box(box->next);
        }
        if (result != 0) return result;
    }
    for (ScreenTableView* view = tv_first(screen); view != nullptr; view = view->next) {
        result = fn(OBJ_KIND_TABLE_VIEW, view, datum);
        if (result != 0) return result;
    }
    if (hooks.report_objects != nullptr) {
        result = hooks.report_objects(screen, fn, datum);
        if (result != 0) return result;
    }
    if (hooks.frameset_objects != nullptr) return hooks.frameset_objects(screen, fn, datum);
    return 0;
}

int obj_walk_boxes(ScreenRecord* screen, ObjWalkFn fn, void* datum) {
    if (screen == nullptr) return 0;
    for (BoxObject* box = screen->boxes; box != nullptr;) {
        BoxObject* next = box->next;  // the callback may take the box out
        const int result = fn(OBJ_KIND_BOX, box, datum);
        if (result != 0) return result;
        box = next;
    }
    return 0;
}

// ---- Destroy watches --------------------------------------------------------------

ObjWatch* obj_watch_add(void* object, ObjWatchFn callback, void* datum) {
    ScreenObject* header = obj_header(object);
    auto* list = reinterpret_cast<DestroyWatch*>(ext_find(header->ext, EXT_DESTROY_WATCH));
    bool made = false;
    if (list == nullptr) {
        list = reinterpret_cast<DestroyWatch*>(ext_new(EXT_DESTROY_WATCH, sizeof(DestroyWatch)));
        if (list == nullptr) return nullptr;
        list->object = object;
        if (ext_attach(&header->ext, &list->ext) == nullptr) {
            sm_ffree(list);
            return nullptr;
        }
        made = true;
    }
    auto* watch = static_cast<ObjWatch*>(mem_zalloc(sizeof(ObjWatch)));
    if (watch == nullptr) {
        // A list made for this watch alone is taken away again, leaving the object as it was
        // before the call.
        if (made) ext_detach(&header->ext, EXT_DESTROY_WATCH, 1);
        return nullptr;
    }
    watch->callback = callback;
    watch->datum = datum;
    watch->next = list->first;
    // back holds the address of whichever pointer leads to this watch, the list's first or a
    // neighbour's next. That lets obj_watch_remove unlink it without knowing the object.
    watch->back = &list->first;
    if (list->first != nullptr) list->first->back = &watch->next;
    list->first = watch;
    return watch;
}

// Frees the watch, so the handle is dead afterwards. Null is accepted.
void obj_watch_remove(ObjWatch* watch) {
    if (watch == nullptr) return;
    *watch->back = watch->next;
    if (watch->next != nullptr) watch->next->back = watch->back;
    sm_ffree(watch);
}

void obj_watch_fire(void* object) {
    ScreenObject* header = obj_header(object);
    auto* list = reinterpret_cast<DestroyWatch*>(ext_find(header->ext, EXT_DESTROY_WATCH));
    if (list == nullptr) return;
    ObjEvent event{OBJ_EVENT_DESTROY, object};
    // The list is read afresh each round, so a callback may remove other watches, and one it adds
    // to this object is fired too.
    while (list->first != nullptr) {
        ObjWatch* watch = list->first;
        list->first = watch->next;
        if (list->first != nullptr) list->first->back = &list->first;
        watch->next = nullptr;
        // The watch now hangs on a local: a callback that removes its own watch
        // frees it and clears the local, so it is not freed twice.
        ObjWatch* held = watch;
        watch->back = &held;
        watch->callback(&event, watch->datum);
        if (held != nullptr) sm_ffree(held);
    }
    // The list is empty by now, so only its own record is left to free.
    ext_detach(&header->ext, EXT_DESTROY_WATCH, 1);
}

void obj_release_refs(void* object) {
    // Watches fire first, so their callbacks run before the tab card membership and the object's
    // ids are released.
    obj_watch_fire(object);
    if (obj_walk_hooks().tab_member_release != nullptr) obj_walk_hooks().tab_member_release(obj_header(object));
    pr_id_release_all(object);
}

// The attribute-list operations are in props/attrlist.cpp.
