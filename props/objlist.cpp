// Object lists and the yes-test by object id; see objlist.h.
#include "props/objlist.h"

#include "foundation/alloc.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "props/objcopy.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_prop.h"

namespace {

// Decides which objects are children of a parent and hands those children out as lists of
// registry-0 ids. Starting a list walks the parent's screen twice with the same visitor, once to
// count and once to store ids, and both passes share the child test, which picks a relation by the
// parent's kind. The finished list gets an id of its own, through which the later calls find it,
// advance its cursor and free it. The yes-test stands apart and goes through an item reference.
bool objlist_is_widget(const void* object) { return obj_header(const_cast<void*>(object))->kind == OBJ_KIND_WIDGET; }

// True when the widget lies on the card, directly or on decks nested in it.
bool on_card_chain(const FieldRecord* widget, const TabCardExt* card) {
    // Climbs from the widget's card to the card holding that card's deck, and so on outwards, so a
    // widget on a nested deck counts for the inner and the outer card. The limit of 64 levels ends
    // the climb even if the links form a ring.
    const TabCardExt* c = tab_widget_card(widget);
    for (int depth = 0; c != nullptr && depth < 64; ++depth) {
        if (c == card) return true;
        const BoxObject* box = tab_card_deck_box(c);
        c = box != nullptr ? tab_object_card(&box->header) : nullptr;
    }
    return false;
}

// True when the widget is one of the deck's cards or lies on one of them.
bool on_deck(const FieldRecord* widget, const TabDeckExt* deck) {
    // A card widget is matched through its own extension, since it belongs to the deck without
    // lying on one of its cards.
    if (const TabCardExt* own = tab_card_ext(widget); own != nullptr && own->deck == deck) return true;
    for (int i = 0; i < ptrlist_count(&deck->cards); ++i) {
        if (on_card_chain(widget, static_cast<const TabCardExt*>(ptrlist_get(&deck->cards, i)))) return true;
    }
    return false;
}

// The flags are tested in this order, so a tab deck or grid is judged by card or column membership
// and never by geometry. A plain box must be the very container the search returns: a widget
// inside two nested boxes is a child of only one of them.
bool box_child(BoxObject* box, void* object) {
    if ((box->flags & BOX_TAB_DECK) != 0) {
        const TabDeckExt* deck = tab_deck_ext(box);
        return deck != nullptr && objlist_is_widget(object) && on_deck(static_cast<FieldRecord*>(object), deck);
    }
    if ((box->flags & BOX_GRID) != 0) {
        const GridRecord* grid = gw_record(box);
        return grid != nullptr && objlist_is_widget(object) && gw_field_grid(static_cast<FieldRecord*>(object)) == grid;
    }
    if ((box->flags & BOX_BOX) != 0) return obj_find_container(obj_header(object), OBJ_BOX_ANY) == box;
    return false;
}

// State of one pass, reached through the walk's datum. During storing, count is also the index of
// the next free slot.
struct Walk {
    void* parent;
    ObjectList* list;   // null while counting
    int count;
    ObjectId error;
};

int visit(int kind, void* object, void* datum) {
    auto* w = static_cast<Walk*>(datum);
    if (obj_list_is_child(w->parent, object) == 0) return 0;
    if (w->list != nullptr) {
        const ObjectId id = pr_id_of(0, kind, object);
        if (id < 0) {
            w->error = id;
            return 1;
        }
        // The array was sized by the counting pass, so a child beyond that size is counted but not
        // written.
        if (w->count < w->list->count) w->list->ids[w->count] = id;
    }
    ++w->count;
    return 0;
}

// References go first, while the header and the extension chain are still intact. The ids pointer
// may be null here, for an empty list or a failed allocation.
void list_free(ObjectList* list) {
    obj_release_refs(list);
    ext_chain_free(list->header.ext);
    sm_ffree(list->ids);
    sm_ffree(list);
}

}  // namespace

int obj_list_is_child(void* parent, void* object) {
    if (parent == nullptr || object == nullptr || parent == object) return 0;
    switch (obj_header(parent)->kind) {
    case OBJ_KIND_SCREEN:
        // Ownership, not nesting: a widget inside a box is a child of the box and of the screen as
        // well.
        return obj_header(object)->owner == parent ? 1 : 0;
    case OBJ_KIND_GROUP: {
        if (!objlist_is_widget(object)) return 0;
        const GroupMembership* m = grp_membership(static_cast<FieldRecord*>(object));
        return m != nullptr && m->group == parent ? 1 : 0;
    }
    case OBJ_KIND_WIDGET: {
        const TabCardExt* card = tab_card_ext(static_cast<FieldRecord*>(parent));
        if (card == nullptr || !objlist_is_widget(object)) return 0;
        return on_card_chain(static_cast<FieldRecord*>(object), card) ? 1 : 0;
    }
    case OBJ_KIND_BOX:
        return box_child(static_cast<BoxObject*>(parent), object) ? 1 : 0;
    case OBJ_KIND_TABLE_VIEW: {
        if (!objlist_is_widget(object)) return 0;
        const auto* m = reinterpret_cast<TableViewMember*>(ext_find(obj_header(object)->ext, EXT_TABLE_VIEW));
        return m != nullptr && m->view == parent ? 1 : 0;
    }
    case OBJ_KIND_SYNC_GROUP:
        return objlist_is_widget(object) && sync_group_of(static_cast<FieldRecord*>(object)) == parent ? 1 : 0;
    default:
        return 0;
    }
}

ObjectList* obj_list_of(int registry, ObjectId id) {
    ObjIdNode* node = pr_id_find(registry, id);
    // The kind check makes the cast below valid, because the caller may pass the id of some other
    // object.
    if (node == nullptr || node->kind != OBJ_KIND_LIST) return nullptr;
    return static_cast<ObjectList*>(node->object);
}

int obj_is_yes(int registry, ObjectId id, int occurrence) {
    void* object = pr_id_object(registry, id);
    if (object == nullptr) return 0;
    const int kind = obj_header(object)->kind;
    if (kind != OBJ_KIND_WIDGET && kind != OBJ_KIND_GROUP) return 0;
    ItemRef ref;
    fld_ref_init(&ref);
    int yes = 0;
    // The reference is freed below whether or not it could be set up, so each init has its free.
    if (fld_ref_for_object(&ref, object, occurrence, REF_READ, 1) != nullptr) yes = fld_ref_is_yes(&ref) == 1 ? 1 : 0;
    fld_ref_free(&ref, 0);
    return yes;
}

extern "C" ObjectId sm_list_objects_start(ObjectId parent_id) {
    void* parent = pr_id_object(0, parent_id);
    ScreenRecord* screen = parent == nullptr                                   ? nullptr
                           : obj_header(parent)->kind == OBJ_KIND_SCREEN ? static_cast<ScreenRecord*>(parent)
                                                                             : obj_header(parent)->owner;
    // An object without an owner, such as the application's fixed object, has no screen to walk
    // and is refused.
    if (screen == nullptr) return PR_E_OBJID;
    auto* list = static_cast<ObjectList*>(mem_zalloc(sizeof(ObjectList)));
    if (list == nullptr) return PR_E_MALLOC;
    list->header.kind = OBJ_KIND_LIST;
    list->header.owner = screen;
    list->parent = parent;
    // With a null list the visitor makes no ids, so this pass only finds the size to allocate.
    Walk counting{parent, nullptr, 0, 0};
    obj_walk(screen, visit, &counting);
    if (counting.count > 0) {
        list->ids = static_cast<ObjectId*>(mem_zalloc(static_cast<size_t>(counting.count) * sizeof(ObjectId)));
        if (list->ids == nullptr) {
            list_free(list);
            return PR_E_MALLOC;
        }
    }
    // Must be set before the storing pass, because the visitor checks each write against it.
    list->count = counting.count;
    Walk storing{parent, list, 0, 0};
    if (counting.count > 0 && obj_walk(screen, visit, &storing) != 0) {
        list_free(list);
        return storing.error;
    }
    // Keeps the smaller count, so no unfilled slot is handed out: 5 counted and 4 stored gives 4.
    list->count = storing.count < list->count ? storing.count : list->count;
    const ObjectId id = pr_id_assign(0, OBJ_KIND_LIST, list);
    if (id < 0) {
        list_free(list);
        return PR_E_MALLOC;
    }
    return id;
}

extern "C" ObjectId sm_list_objects_next(ObjectId id) {
    ObjectList* list = obj_list_of(0, id);
    if (list == nullptr) return PR_E_OBJID;
    // An empty list ends here on the first call, with cursor 0 and count 0. The list is freed, so
    // its id must not be used afterwards.
    if (list->cursor >= list->count) {
        list_free(list);
        return -1;
    }
    return list->ids[list->cursor++];
}

extern "C" int sm_list_objects_end(ObjectId id) {
    if (ObjectList* list = obj_list_of(0, id)) list_free(list);
    return 0;
}

extern "C" int sm_list_objects_count(ObjectId id) {
    ObjectList* list = obj_list_of(0, id);
    // Ids still to come, not the total: 5 children with 2 taken gives 3.
    return list != nullptr ? list->count - list->cursor : PR_E_OBJID;
}
