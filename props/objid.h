// Object identifiers: the integer handles through which application code,
// Zel and the runtime's own subsystems name screen objects.
//
// Nobody outside the screen layer holds object pointers: an object is named by
// an ObjectId, a positive integer made on first request and dropped with the
// object. Ids are kept in four registries numbered independently (0 the
// exported C interface, 1 name-based calls, Zel and the calculator, 2 internal
// users, 3 reserved), so that an id of one client says nothing about another's.
// Each registry is a list of nodes in most-recently-used order; lookups search
// it linearly. A node watches its object (destroy watch, props/objhdr.h) and is
// freed when the object goes, so an id of a deleted object is simply unknown.
// Numbers are not reused until a registry's counter wraps past PR_MAX_OBJID.
//
// Fixed ids: PR_APPLICATION names the application's fixed object (kind 10) in
// every registry; PR_MAIL_SYSTEM names the mail system once the mail subsystem
// has registered it; PR_CURSCREEN and PR_CURSCREEN_OR_LDB stand for the current
// screen and are replaced by its ordinary id. An element id is a widget's node
// with flag PR_ID_ELEMENT: the widget has separate ids for itself and for its
// elements in each registry.
//
// Registry flags: the registry in bits 0-1, optionally PR_ID_ELEMENT.
// Failures answer PR_E_OBJECT (-4).
#pragma once

#include <cstdint>

#include "sm_screen.h"

struct ScreenRecord;
struct ObjWatch;

constexpr int PR_ID_REGISTRY_MASK = 0x3;
constexpr int PR_ID_ELEMENT = 0x40;
constexpr int PR_ID_REGISTRIES = 4;

// One id of one object in one registry.
struct ObjIdNode {
    ObjIdNode* next;
    ObjIdNode* prev;
    uint16_t flags;     // registry in bits 0-1, PR_ID_ELEMENT
    ObjectId id;
    uint16_t kind;      // ObjectKind
    void* object;
    ObjWatch* watch;    // null for the fixed nodes
};

// The parts of id resolution that belong to other modules. Each entry may stay
// null; the comment says what is done then.
struct PrIdHooks {
    // The active local-data-block screens in list order: the one after prev
    // (null: the first), null at the end. Null hook: no local data blocks.
    ScreenRecord* (*ldb_active_next)(ScreenRecord* prev) = nullptr;
    // A local data block's screen by name, or null. Null hook: none.
    ScreenRecord* (*ldb_screen_by_name)(const char* name) = nullptr;
    // The calculator's parse of a full object name into an id of the flags'
    // registry, or PR_E_OBJECT. Null hook: every name is refused.
    ObjectId (*parse)(int flags, const char* name) = nullptr;
    // The object's name property into buffer (size bytes); its length, 0 when
    // it has none. Null hook: the object's name attribute (a screen's name).
    int (*object_name)(int kind, void* object, char* buffer, int size) = nullptr;
};
PrIdHooks& pr_id_hooks();
// The object's name property into buffer (size bytes) through the hook, else
// its name attribute (a screen's name); its length, 0 when it has none.
int pr_object_name(int kind, void* object, char* buffer, int size);

// Registers the mail system's object as the fixed node PR_MAIL_SYSTEM (kind 5);
// null removes it.
void pr_id_mail_system_set(void* mail_system);
// The application's fixed object (kind 10, no chain, no owner).
void* pr_id_application_object();

// The next id of a registry: an existing node is found first; else the next
// free number after the registry's last id. PR_E_OBJECT when none can be made.
ObjectId pr_id_assign(int flags, int kind, void* object);
// The id of an existing node of (kind, object, element flag) in the registry,
// or PR_E_OBJECT; makes none. A found ordinary node moves to the front.
ObjectId pr_id_lookup(int flags, int kind, void* object);
// pr_id_assign with the kind taken from the record's header (0 for null).
ObjectId pr_id_of(int flags, int kind, void* object);
ObjectId pr_id_of_record(int flags, void* record);
// The node of an id, or null; PR_CURSCREEN and PR_CURSCREEN_OR_LDB become the
// current screen's ordinary id (made when needed). A found ordinary node moves
// to the front of its list.
ObjIdNode* pr_id_find(int registry, ObjectId id);
// The object record of an id, or null.
void* pr_id_object(int registry, ObjectId id);
// PR_APPLICATION.
ObjectId pr_id_app(int flags);

// Screens: 0, PR_CURSCREEN and PR_CURSCREEN_OR_LDB the current screen; -k the
// k-th window below the top; any other value an id of a screen. Null when none.
ScreenRecord* pr_id_screen(int flags, ObjectId screen_id);
// The screen holding the object of an id, and that screen's id.
ScreenRecord* pr_id_owner_screen(int registry, ObjectId id);
ObjectId pr_id_owner_screen_id(int registry, ObjectId id);
ScreenRecord* pr_id_owner_screen0(ObjectId id);
ObjectId pr_id_owner_screen_id0(ObjectId id);
// Screen ids by name ("@current", else the window of that name), by place on
// the stack (1 the base window, 0 the top, -1 the one below the top) and by
// local-data-block name.
ObjectId pr_id_screen_name(int flags, const char* name, int instance);
ObjectId pr_id_screen_num(int flags, int number);
ObjectId pr_id_ldb_screen(int flags, const char* name);
ObjectId pr_id_ldb_screen0(const char* name);
// Widget (or with PR_ID_ELEMENT element) ids by name on the screen of a screen
// id, and by field number.
ObjectId pr_id_widget_name(int flags, ObjectId screen_id, const char* name);
ObjectId pr_id_widget_num(int flags, ObjectId screen_id, int field_number);
ObjectId pr_id_widget_num_on(int flags, ScreenRecord* screen, int field_number);
// A full object name ('screen!widget', '#number', "@id(%d)" ...), through the
// calculator's parser.
ObjectId pr_id_parse(int flags, const char* name);
// The same object's id in the target registry (made when needed).
ObjectId pr_id_convert(int target_flags, int source_flags, ObjectId id);

// Frees an ordinary id's node; ids from PR_MAIL_SYSTEM up are kept.
void pr_id_release(int registry, ObjectId id);
// Frees the object's nodes in registries 0, 1 and 2 (for a widget also its
// element nodes).
void pr_id_release_all(void* object);
// Unlinks and frees a node with its watch; fixed nodes are left alone.
void pr_id_node_free(int registry, ObjIdNode* node);
// callback(kind, node, datum) for each node of the registry in list order
// until one returns non-zero; that value or 0.
int pr_id_walk(int registry, int (*callback)(int kind, ObjIdNode* node, void* datum), void* datum);
// The text name of an object: "*" for the application, the object's name, a
// nameless widget "#n" (its first field number); groups, widgets, labels, boxes
// and table views of a named screen that is not current are prefixed
// "screen!". The text is in a rotating temporary buffer; null (error recorded)
// for an unknown id or a nameless object of another kind.
const char* pr_id_name(int registry, ObjectId id);
// The error recorded by the last failing pr_id_name, or 0.
int pr_id_last_error();
