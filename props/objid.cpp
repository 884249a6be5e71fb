// Object identifiers: the four registries, the fixed nodes, making, finding,
// converting and releasing ids, and the exported sm_prop_id family.
#include "props/objid.h"

#include <cstdio>
#include <cstring>

#include "foundation/alloc.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"

namespace {

// One numbering space of object ids. `last` only moves when an id is really given out, and the
// search for a new number starts after it, so a released id is not handed out again until the
// numbering has wrapped round. The list holds ordinary nodes only: the application and mail-system
// nodes are never linked into it, and every lookup answers their ids before searching.
struct Registry {
    ObjectId last;      // last id given out
    ObjIdNode* head;    // most recently used first
};

Registry g_registries[PR_ID_REGISTRIES];

// A header with no chain and no owner, so that the application has an address and a kind like any
// other object.
ScreenObject g_application{OBJ_KIND_APPLICATION, nullptr, nullptr};
// The null watch in the last place marks a fixed node: pr_id_node_free refuses nodes without a
// watch, so these static nodes never reach sm_ffree.
ObjIdNode g_application_node{nullptr, nullptr, 0, PR_APPLICATION, OBJ_KIND_APPLICATION, &g_application, nullptr};
ObjIdNode g_mail_node{nullptr, nullptr, 0, PR_MAIL_SYSTEM, OBJ_KIND_MAIL, nullptr, nullptr};
bool g_mail_registered = false;

int g_objid_last_error = 0;

Registry& objid_registry(int flags) { return g_registries[flags & PR_ID_REGISTRY_MASK]; }

// Without a predecessor the node is taken to be the head of `reg`, so `reg` must be the registry
// the node is linked in; another one would have its head overwritten. Both links are cleared so
// that the node can be pushed again.
void objid_list_unlink(Registry& reg, ObjIdNode* node) {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        reg.head = node->next;
    }
    if (node->next != nullptr) node->next->prev = node->prev;
    node->next = nullptr;
    node->prev = nullptr;
}

// The node must not be linked at this point, since its old links are overwritten without repairing
// its neighbours.
void list_push_front(Registry& reg, ObjIdNode* node) {
    node->prev = nullptr;
    node->next = reg.head;
    if (reg.head != nullptr) reg.head->prev = node;
    reg.head = node;
}

// Keeps recently used ids near the head, because every search here is a linear walk. It changes
// the list order, so even a plain lookup reorders the registry.
void move_to_front(Registry& reg, ObjIdNode* node) {
    if (reg.head == node) return;
    objid_list_unlink(reg, node);
    list_push_front(reg, node);
}

// The ordinary node of (kind, object, element flag) in a registry, or null.
ObjIdNode* node_of(int flags, int kind, const void* object) {
    const int element = flags & PR_ID_ELEMENT;
    for (ObjIdNode* n = objid_registry(flags).head; n != nullptr; n = n->next) {
        if (n->object == object && n->kind == kind && (n->flags & PR_ID_ELEMENT) == element) return n;
    }
    return nullptr;
}

ObjIdNode* node_by_id(int registry, ObjectId id) {
    for (ObjIdNode* n = objid_registry(registry).head; n != nullptr; n = n->next) {
        if (n->id == id) return n;
    }
    return nullptr;
}

// The destroy-watch callback of a node: the object goes, so does its id.
void node_watch_fired(ObjEvent* event, void* datum) {
    if (event->code != OBJ_EVENT_DESTROY) return;
    auto* node = static_cast<ObjIdNode*>(datum);
    // The registry comes from the node's own flags, as the watch carries nothing but the node.
    pr_id_node_free(node->flags & PR_ID_REGISTRY_MASK, node);
}

// The next free number of a registry after its last id, or 0 when none is free.
ObjectId next_free_number(int registry) {
    const Registry& reg = objid_registry(registry);
    const ObjectId start = reg.last > 0 && reg.last <= PR_MAX_OBJID ? reg.last : PR_MAX_OBJID;
    ObjectId n = start;
    for (;;) {
        if (n >= PR_MAX_OBJID || n < 0) n = 0;
        n += 1;
        if (n == start) return 0;
        if (node_by_id(registry, n) == nullptr) return n;
    }
}

// The screen's named object (scr_find_object: fields, groups, table views,
// boxes, labels, synchronised groups, the hooks' objects, mail objects), with
// its kind from its header.
int find_object(ScreenRecord* screen, const char* name, int* kind, void** object) {
    void* found = scr_find_object(name, screen);
    if (found == nullptr) return -1;
    *kind = obj_header(found)->kind;
    *object = found;
    return 0;
}

int default_object_name(int kind, void* object, char* buffer, int size) {
    if (kind == OBJ_KIND_SCREEN) {
        const char* name = static_cast<ScreenRecord*>(object)->name;
        if (name == nullptr) return 0;
        std::snprintf(buffer, static_cast<size_t>(size), "%s", name);
        // The length is measured in the buffer, because snprintf returns the uncut length when the
        // name did not fit.
        return static_cast<int>(std::strlen(buffer));
    }
    const int n = edit_text(obj_header(object)->ext, EDIT_CODE_NAME, buffer, static_cast<size_t>(size));
    // A missing name attribute (-1) and an empty one both count as no name.
    return n > 0 ? n : 0;
}

// Appends text to a 256-byte result, cut at 255 characters.
void append_cut(char* out, size_t* used, const char* text) {
    while (*text != '\0' && *used < 255) out[(*used)++] = *text++;
    out[*used] = '\0';
}

// Drops the element flag, so a screen gets the same id whether or not the caller asked for an
// element. A null screen becomes PR_E_OBJECT, which lets callers pass the result of a failed
// search straight in.
ObjectId screen_id(int flags, ScreenRecord* screen) {
    if (screen == nullptr) return PR_E_OBJECT;
    return pr_id_assign(flags & PR_ID_REGISTRY_MASK, OBJ_KIND_SCREEN, screen);
}

}  // namespace

PrIdHooks& pr_id_hooks() {
    static PrIdHooks hooks;
    return hooks;
}

// Null unregisters the mail system; its id then finds nothing.
void pr_id_mail_system_set(void* mail_system) {
    g_mail_node.object = mail_system;
    g_mail_registered = mail_system != nullptr;
}

void* pr_id_application_object() { return &g_application; }

// Finds an existing id without making one. The mail system is recognised by its address alone,
// whatever kind is passed, and the application by its kind alone, whatever object is passed.
ObjectId pr_id_lookup(int flags, int kind, void* object) {
    if (g_mail_registered && object == g_mail_node.object) return PR_MAIL_SYSTEM;
    if (kind == OBJ_KIND_APPLICATION) return PR_APPLICATION;
    ObjIdNode* node = node_of(flags, kind, object);
    if (node == nullptr) return PR_E_OBJECT;
    move_to_front(objid_registry(flags), node);
    return node->id;
}

// Gives the same id on repeated calls for one kind, object and element flag, and makes a node only
// the first time. The object needs a valid header, since the destroy watch is attached to its
// extension chain.
ObjectId pr_id_assign(int flags, int kind, void* object) {
    flags &= PR_ID_REGISTRY_MASK | PR_ID_ELEMENT;
    // The application may come with a null object because the lookup below identifies it by kind.
    if (object == nullptr && kind != OBJ_KIND_APPLICATION) return PR_E_OBJECT;
    const ObjectId found = pr_id_lookup(flags, kind, object);
    if (found != PR_E_OBJECT) return found;
    const ObjectId number = next_free_number(flags & PR_ID_REGISTRY_MASK);
    if (number == 0) return PR_E_OBJECT;
    auto* node = static_cast<ObjIdNode*>(mem_alloc_checked(sizeof(ObjIdNode)));
    if (node == nullptr) return PR_E_OBJECT;
    std::memset(node, 0, sizeof *node);
    node->flags = static_cast<uint16_t>(flags);
    node->id = number;
    node->kind = static_cast<uint16_t>(kind);
    node->object = object;
    // The watch is made before the node is linked or the number recorded, so a failure here only
    // has to free the node and uses up no id.
    node->watch = obj_watch_add(object, node_watch_fired, node);
    if (node->watch == nullptr) {
        sm_ffree(node);
        return PR_E_OBJECT;
    }
    Registry& reg = objid_registry(flags);
    reg.last = number;
    list_push_front(reg, node);
    return number;
}

ObjectId pr_id_of(int flags, int kind, void* object) { return pr_id_assign(flags, kind, object); }

ObjectId pr_id_of_record(int flags, void* record) {
    // The kind 0 used for a null record is only a filler: pr_id_assign rejects the null object.
    const int kind = record != nullptr ? obj_header(record)->kind : 0;
    return pr_id_assign(flags, kind, record);
}

// Returns the node of an id and moves it to the front. The returned node belongs to the registry
// and goes away with its object or on release.
ObjIdNode* pr_id_find(int registry, ObjectId id) {
    registry &= PR_ID_REGISTRY_MASK;
    if (id == PR_MAIL_SYSTEM) return g_mail_registered ? &g_mail_node : nullptr;
    if (id == PR_APPLICATION) return &g_application_node;
    if (id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) {
        // The current screen is given an id here if it had none, so a lookup of PR_CURSCREEN can
        // allocate a node.
        id = screen_id(registry, scr_current());
        if (id == PR_E_OBJECT) return nullptr;
    }
    if (id <= 0 || id > PR_MAX_OBJID) return nullptr;
    ObjIdNode* node = node_by_id(registry, id);
    if (node != nullptr) move_to_front(objid_registry(registry), node);
    return node;
}

void* pr_id_object(int registry, ObjectId id) {
    ObjIdNode* node = pr_id_find(registry, id);
    return node != nullptr ? node->object : nullptr;
}

ObjectId pr_id_app(int) { return PR_APPLICATION; }

// Unlike pr_id_find, this takes 0 as the current screen and other negative numbers as positions in
// the window stack: -3 is the third screen below the top, or null when the stack is shorter. The
// two named constants are tested first so that they are never counted as positions.
ScreenRecord* pr_id_screen(int flags, ObjectId id) {
    if (id == 0 || id == PR_CURSCREEN || id == PR_CURSCREEN_OR_LDB) return scr_current();
    if (id < 0) {
        ScreenRecord* screen = scr_window_stack().top;
        for (int k = -id; screen != nullptr && k > 0; --k) screen = screen->below;
        return screen;
    }
    ObjIdNode* node = pr_id_find(flags & PR_ID_REGISTRY_MASK, id);
    if (node == nullptr || node->kind != OBJ_KIND_SCREEN) return nullptr;
    return static_cast<ScreenRecord*>(node->object);
}

// For a screen's id this is the screen itself, since a screen's owner points to itself.
ScreenRecord* pr_id_owner_screen(int registry, ObjectId id) {
    ObjIdNode* node = pr_id_find(registry, id);
    if (node == nullptr || node->object == nullptr || node->kind == OBJ_KIND_APPLICATION) return nullptr;
    return obj_header(node->object)->owner;
}

ObjectId pr_id_owner_screen_id(int registry, ObjectId id) {
    return screen_id(registry, pr_id_owner_screen(registry, id));
}

ScreenRecord* pr_id_owner_screen0(ObjectId id) { return pr_id_owner_screen(0, id); }

ObjectId pr_id_owner_screen_id0(ObjectId id) { return pr_id_owner_screen_id(0, id); }

ObjectId pr_id_screen_name(int flags, const char* name, int instance) {
    if (name == nullptr) return PR_E_OBJECT;
    if (std::strcmp(name, "@current") == 0) return screen_id(flags, scr_current());
    return screen_id(flags, scr_window_find_by_name(name, instance));
}

// Positive numbers count up from the base, 1 being the base itself and 2 the screen above it.
// Other numbers, apart from the two constants, count down from the top. Running off either end
// leaves null, which screen_id turns into PR_E_OBJECT.
ObjectId pr_id_screen_num(int flags, int number) {
    if (number == PR_CURSCREEN || number == PR_CURSCREEN_OR_LDB) return screen_id(flags, scr_current());
    const WindowStack& stack = scr_window_stack();
    ScreenRecord* screen = nullptr;
    if (number > 0) {
        screen = stack.base;
        for (int k = number - 1; screen != nullptr && k > 0; --k) screen = screen->above;
    } else {
        screen = stack.top;
        for (int k = -number; screen != nullptr && k > 0; --k) screen = screen->below;
    }
    return screen_id(flags, screen);
}

ObjectId pr_id_ldb_screen(int flags, const char* name) {
    if (name == nullptr || pr_id_hooks().ldb_screen_by_name == nullptr) return PR_E_OBJECT;
    return screen_id(flags, pr_id_hooks().ldb_screen_by_name(name));
}

ObjectId pr_id_ldb_screen0(const char* name) { return pr_id_ldb_screen(0, name); }

// Tries the screen itself first. Only PR_CURSCREEN_OR_LDB goes on to the active LDB screens in the
// hook's order, taking the first hit, and then to the parser for names containing `!` or `#`.
ObjectId pr_id_widget_name(int flags, ObjectId screen_ref, const char* name) {
    ScreenRecord* screen = pr_id_screen(flags, screen_ref);
    if (screen == nullptr || name == nullptr) return PR_E_OBJECT;
    int kind = -1;
    void* object = nullptr;
    if (std::strcmp(name, "@current") == 0) {
        if (screen->current_element == nullptr) return PR_E_OBJECT;
        kind = OBJ_KIND_WIDGET;
        object = screen->current_element->field;
    } else if (find_object(screen, name, &kind, &object) != 0) {
        object = nullptr;
        if (screen_ref == PR_CURSCREEN_OR_LDB) {
            const PrIdHooks& hooks = pr_id_hooks();
            // Without the hook the walk starts at null and ends at once, so the step expression
            // never calls a null pointer.
            for (ScreenRecord* ldb = hooks.ldb_active_next != nullptr ? hooks.ldb_active_next(nullptr) : nullptr;
                 ldb != nullptr && object == nullptr; ldb = hooks.ldb_active_next(ldb)) {
                if (find_object(ldb, name, &kind, &object) != 0) object = nullptr;
            }
            if (object == nullptr && std::strpbrk(name, "!#") != nullptr) return pr_id_parse(flags, name);
        }
    }
    if (object == nullptr) return PR_E_OBJECT;
    // Only widgets can have element ids, so an element request that finds a box or a group fails.
    if ((flags & PR_ID_ELEMENT) != 0 && kind != OBJ_KIND_WIDGET) return PR_E_OBJECT;
    return pr_id_assign(flags, kind, object);
}

ObjectId pr_id_widget_num_on(int flags, ScreenRecord* screen, int field_number) {
    FieldRecord* widget = scr_field_of(screen, field_number);
    if (widget == nullptr) return PR_E_OBJECT;
    return pr_id_assign(flags, OBJ_KIND_WIDGET, widget);
}

ObjectId pr_id_widget_num(int flags, ObjectId screen_ref, int field_number) {
    return pr_id_widget_num_on(flags, pr_id_screen(flags, screen_ref), field_number);
}

ObjectId pr_id_parse(int flags, const char* name) {
    if (name == nullptr || pr_id_hooks().parse == nullptr) return PR_E_OBJECT;
    return pr_id_hooks().parse(flags, name);
}

// Gives the object behind an id of one registry its id in another, making one there if needed.
ObjectId pr_id_convert(int target_flags, int source_flags, ObjectId id) {
    ObjIdNode* node = pr_id_find(source_flags & PR_ID_REGISTRY_MASK, id);
    if (node == nullptr) return PR_E_OBJECT;
    int target = target_flags & (PR_ID_REGISTRY_MASK | PR_ID_ELEMENT);
    if ((node->flags & PR_ID_ELEMENT) != 0) {
        const bool widget_asked = (target_flags & PR_ID_ELEMENT) == 0 && (source_flags & PR_ID_ELEMENT) != 0;
        // An element id stays an element id unless the caller names the source as an element and
        // leaves the flag out of the target. Converting one to registry 1 gives an element id
        // there when source_flags lacks the flag, and the widget's own id when it has it.
        target = widget_asked ? target & ~PR_ID_ELEMENT : target | PR_ID_ELEMENT;
    }
    if (node->watch != nullptr && target == node->flags) return node->id;
    return pr_id_assign(target, node->kind, node->object);
}

// The one place where nodes are freed after being linked. The watch must go with the node,
// otherwise the object's destruction would call back with a freed node.
void pr_id_node_free(int registry, ObjIdNode* node) {
    if (node == nullptr || node->watch == nullptr) return;
    objid_list_unlink(objid_registry(registry), node);
    obj_watch_remove(node->watch);
    sm_ffree(node);
}

// Numbers outside the ordinary range are ignored, and so is an id that is not in use, since
// pr_id_node_free accepts null.
void pr_id_release(int registry, ObjectId id) {
    if (id >= PR_MAIL_SYSTEM || id <= 0) return;
    pr_id_node_free(registry, node_by_id(registry, id));
}

// Reads the kind from the header, so it must run while the object's record is still intact. A
// widget is looked up twice per registry, for its plain and its element node.
void pr_id_release_all(void* object) {
    if (object == nullptr) return;
    const int kind = obj_header(object)->kind;
    for (int registry = 0; registry < 3; ++registry) {
        pr_id_node_free(registry, node_of(registry, kind, object));
        if (kind == OBJ_KIND_WIDGET) pr_id_node_free(registry, node_of(registry | PR_ID_ELEMENT, kind, object));
    }
}

// Goes from the most recently used id to the oldest and stops at the first non-zero result. The
// saved pointer covers release of the visited node only; the following node must stay linked where
// it is during the callback.
int pr_id_walk(int registry, int (*callback)(int kind, ObjIdNode* node, void* datum), void* datum) {
    for (ObjIdNode* n = objid_registry(registry).head; n != nullptr;) {
        ObjIdNode* next = n->next;  // the callback may release the node
        const int result = callback(n->kind, n, datum);
        if (result != 0) return result;
        n = next;
    }
    return 0;
}

// Returns the name's length, 0 when there is none. Any answer of 0 or more from the hook is final,
// so an empty name given by it does not fall back to the attribute; only a negative answer does.
int pr_object_name(int kind, void* object, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = '\0';
    if (object == nullptr) return 0;
    const PrIdHooks& hooks = pr_id_hooks();
    // The name property; where no vocabulary gives it, the name attribute.
    const int length = hooks.object_name != nullptr ? hooks.object_name(kind, object, buffer, size) : -1;
    if (length >= 0) return length;
    // The hook may have written to the buffer before it declined.
    buffer[0] = '\0';
    return default_object_name(kind, object, buffer, size);
}

// The result lies in the buffer from fld_tmp_buffer, not in storage belonging to the id. A widget
// without a name, whose first element has field number 12, gives `#12`, or `main!#12` when its
// screen `main` is not the current one.
const char* pr_id_name(int registry, ObjectId id) {
    ObjIdNode* node = pr_id_find(registry, id);
    if (node == nullptr) {
        g_objid_last_error = PR_E_OBJECT;
        return nullptr;
    }
    char* out = fld_tmp_buffer();
    if (node->kind == OBJ_KIND_APPLICATION) {
        std::snprintf(out, 256, "*");
        return out;
    }
    // Built apart from the result because the screen's name has to come in front of it.
    char name[256] = "";
    const int length = pr_object_name(node->kind, node->object, name, sizeof name);
    if (length <= 0) {
        if (node->kind != OBJ_KIND_WIDGET) {
            g_objid_last_error = PR_E_OBJECT;
            return nullptr;
        }
        const FieldRecord* widget = static_cast<FieldRecord*>(node->object);
        std::snprintf(name, sizeof name, "#%d", widget->elements != nullptr ? widget->elements[0].field_number : 0);
    }
    const int kind = node->kind;
    // Only these kinds get the screen prefix; a screen, for instance, is returned under its bare
    // name.
    const bool screen_part = kind == OBJ_KIND_GROUP || kind == OBJ_KIND_WIDGET || kind == OBJ_KIND_LABEL ||
                             kind == OBJ_KIND_BOX || kind == OBJ_KIND_TABLE_VIEW;
    const ScreenRecord* owner = obj_header(node->object)->owner;
    size_t used = 0;
    out[0] = '\0';
    if (screen_part && owner != nullptr && owner != scr_current() && owner->name != nullptr && owner->name[0] != '\0') {
        append_cut(out, &used, owner->name);
        append_cut(out, &used, "!");
    }
    append_cut(out, &used, name);
    return out;
}

// Set only when pr_id_name fails, and not cleared by a later success. The other functions report
// failure through their return value alone.
int pr_id_last_error() { return g_objid_last_error; }

// ---- Exported ---------------------------------------------------------------------

extern "C" ObjectId sm_prop_id(const char* name) { return pr_id_parse(0, name); }

extern "C" ObjectId sm_prop_id_app(void) { return PR_APPLICATION; }

extern "C" ObjectId sm_prop_id_screen(const char* name, int instance) { return pr_id_screen_name(0, name, instance); }

extern "C" ObjectId sm_prop_id_screen_num(int number) { return pr_id_screen_num(0, number); }

extern "C" ObjectId sm_prop_id_widget(ObjectId screen, const char* name) { return pr_id_widget_name(0, screen, name); }

extern "C" ObjectId sm_prop_id_element(ObjectId screen, const char* name) {
    return pr_id_widget_name(PR_ID_ELEMENT, screen, name);
}

extern "C" ObjectId sm_prop_id_widget_num(ObjectId screen, int field_number) {
    return pr_id_widget_num(0, screen, field_number);
}

extern "C" ObjectId sm_prop_id_element_num(ObjectId screen, int field_number) {
    return pr_id_widget_num(PR_ID_ELEMENT, screen, field_number);
}
