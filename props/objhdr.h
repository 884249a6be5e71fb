// Screen objects: the common header of every object a screen is built from,
// the numbered extension records chained to it, the walk over a screen's
// objects and the destroy watches.
//
// Every record of a screen object (the screen itself, selection groups,
// widgets, static labels, boxes, table views, synchronised groups, mail
// objects, object lists) begins with a ScreenObject: {kind, extension chain,
// owning screen}. Almost everything an object carries beyond its fixed fields
// lives in its extension chain: a head record (number 1) holding one slot per
// number 4..31 and 256..266, followed by the records in most-recently-attached
// order. Records of numbers above 266 have no slot and are found by walking.
// Widgets also keep one bit per number >= 256 in their extension-flag word.
//
// A destroy watch (extension record 21) lets other modules, above all the
// object-id registries, learn that an object goes away: every object's free
// routine calls obj_release_refs first, which runs the watches once.
//
// The attribute list (extension 259) is kept here in its plain form: a record
// {number, next} followed by the attribute items {length, code, data} and a
// zero byte. The operations the screen files need on it are at the end.
//
// One thread; the chains are plain global state.
#pragma once

#include <cstddef>
#include <cstdint>

struct ScreenRecord;
struct FieldRecord;
struct BoxObject;

// ---- Object kinds ----------------------------------------------------------------

enum ObjectKind : uint16_t {
    OBJ_KIND_SCREEN = 0,
    OBJ_KIND_GROUP = 1,
    OBJ_KIND_WIDGET = 2,
    OBJ_KIND_LABEL = 3,
    OBJ_KIND_BOX = 4,
    OBJ_KIND_MAIL = 5,
    OBJ_KIND_TABLE_VIEW = 6,
    OBJ_KIND_SYNC_GROUP = 8,
    OBJ_KIND_REPORT = 9,
    OBJ_KIND_APPLICATION = 10,
    OBJ_KIND_LIST = 12,
    OBJ_KIND_COM_WRAPPER = 13,   // a component object's wrapper
    OBJ_KIND_COM_INSTANCE = 14,  // a component object's instance
    OBJ_KIND_SPLITTER = 17,
    OBJ_KIND_PANE = 18,
};

struct ExtRecord;

// The header every object record begins with.
struct ScreenObject {
    uint16_t kind;        // ObjectKind
    ExtRecord* ext;       // head of the extension chain, null while there is none
    ScreenRecord* owner;  // the screen the object belongs to; a screen points to itself
};

// ---- Extension records -------------------------------------------------------------

// The common beginning of every extension record.
struct ExtRecord {
    int16_t number;   // the record's type within the chain
    ExtRecord* next;  // the following record, null at the end
};

constexpr int EXT_SLOT_COUNT = 39;

// The head record of a chain (number 1): one slot per number 4..31 and 256..266,
// pointing to the first record of that number in the chain.
struct ExtHead {
    ExtRecord ext;
    ExtRecord* slots[EXT_SLOT_COUNT];
};

// Extension numbers in use. Each number belongs to one record type.
enum ExtNumber : int {
    EXT_HEAD = 1,
    EXT_PRESENTATION = 4,     // the object's presentation object
    EXT_PI_EDIT_PERMS = 6,    // edit-mode permissions of a form
    EXT_TM_TABLE_VIEW = 7,    // a transaction's table-view link
    EXT_TM_8 = 8,             // transaction-manager data
    EXT_MENU_HOLDER = 9,      // menus attached to the object
    EXT_UTF8_DATA = 13,       // per-occurrence UTF-8 texts
    EXT_GRID = 14,            // GridRecord of a grid box
    EXT_CHART = 15,           // ChartRecord of a chart box
    EXT_SYNC_GROUPS = 16,     // list of a screen's synchronised groups
    EXT_REPORT = 17,          // report-writer data
    EXT_MENU_DATA = 18,       // menu-manager data of a screen
    EXT_KEPT_RECORDS = 19,    // screen-file records kept whole and written back
    EXT_TAB_DECK = 20,        // TabDeckExt
    EXT_DESTROY_WATCH = 21,   // destroy-watch list
    EXT_TAB_CARD = 22,        // TabCardExt
    EXT_COPY = 23,            // copy bookkeeping and splitter data
    EXT_TM_24 = 24,           // transaction-manager data
    EXT_OCC_PROP = 25,        // OccPropStore, one record per property key
    EXT_SCREEN_LAYER = 26,    // a record of the screen layer
    EXT_COMPONENT = 28,       // component data of a screen
    EXT_FRAMESET = 30,        // frameset record of a screen
    EXT_PANE_LINK = 31,       // the splitter pane a screen is shown in
    EXT_SHIFT = 256,          // shifting data of a field
    EXT_SCROLL = 257,         // ScrollArray
    EXT_GROUP_MEMBER = 258,   // GroupMembership
    EXT_EDIT_LIST = 259,      // the attribute list
    EXT_TABLE_VIEW = 261,     // table views of a screen / membership of a field
    EXT_OPTION_ITEMS = 262,   // option-menu items
    EXT_GRID_MEMBER = 263,    // GridMembership
    EXT_LISTBOX_MODE = 264,   // list-box text mode
    EXT_TAB_MEMBER = 266,     // TabMemberExt
};

// The widget's extension-flag bit of a number >= 256.
constexpr uint16_t ext_widget_bit(int number) { return static_cast<uint16_t>(1u << (number % 32)); }

// A zero-filled record of size bytes (at least sizeof(ExtRecord)) with its
// number set, not attached. Null when memory is exhausted.
ExtRecord* ext_new(int number, size_t size);
// The first record of that number in the chain whose head is given, or null.
// Numbers 4..31 and 256..266 come from the slot, numbers above 266 from a walk;
// a null head gives null. Other numbers are a programming error.
ExtRecord* ext_find(ExtRecord* head, int number);
// Links the record directly after the head (making the head first when the
// object has none) and points its number's slot at it. Returns the record, or
// null (not attached) when the head cannot be allocated.
ExtRecord* ext_attach(ExtRecord** chain, ExtRecord* record);
// Unlinks the first record of that number in chain order and clears its slot;
// frees it when free_it is non-zero. Returns the record when it was kept, else
// null (also when none was found).
ExtRecord* ext_detach(ExtRecord** chain, int number, int free_it);
// ext_attach and ext_detach on a widget, also setting or clearing the widget's
// extension-flag bit for numbers >= 256.
ExtRecord* ext_attach_widget(FieldRecord* widget, ExtRecord* record);
ExtRecord* ext_detach_widget(FieldRecord* widget, int number, int free_it);
// The object's record of that number, made (ext_new) and attached when missing
// (through ext_attach_widget for a widget). Null when making it fails.
ExtRecord* ext_get_or_add(ScreenObject* object, int number, size_t size);
// Frees the head and every record of the chain (only the records themselves).
void ext_chain_free(ExtRecord* head);

// The common beginning of a per-occurrence property store (number 25): the
// property key, and the store's own release of everything the record owns
// (the record itself included).
struct OccPropStoreHead {
    ExtRecord ext;
    int key;
    void (*release)(ExtRecord* record);
};
// Unlinks the store of that key and returns it (null when none); when the slot
// pointed to it, the slot moves to the next record of number 25.
ExtRecord* ext_occ_remove(FieldRecord* widget, int key);
// Detaches and releases every store of the widget.
void ext_occ_free_all(FieldRecord* widget);

// ---- Object records -------------------------------------------------------------

// What the object model needs of a kind whose records another module owns.
// The object model makes and deletes screens, widgets, static labels, boxes
// and table views itself, and reaches the report writer's objects and the
// splitters through their hooks. Every other kind's owner registers one
// table for it before it makes the kind's first object: selection and
// synchronised groups (interaction/), mail objects and component objects
// (integration/). An entry left null is not offered for the kind.
struct ObjKindOps {
    // The size of the kind's record; obj_new makes records only of a kind
    // with a size.
    size_t size = 0;
    // Deletes the object and everything it owns: 1 when its screen's
    // structure must be fixed up afterwards, else 0.
    int (*destroy)(void* object) = nullptr;
    // The first object of the kind with that name that belongs to no screen,
    // or null.
    void* (*find_unowned)(const char* name) = nullptr;
};
// One past the highest kind number.
constexpr int OBJ_KIND_LIMIT = 32;
// Keeps a copy of the kind's table, replacing an earlier one. A kind the
// object model owns itself, or a number out of range, is ignored; so is a
// size smaller than the common header.
void obj_kind_register(int kind, const ObjKindOps& ops);
// Deletes the object through its kind's registered destroy: that answer, or
// 0 (nothing done) when the kind has none.
int obj_kind_destroy(int kind, void* object);
// The first object of that name that belongs to no screen, asking each kind
// with a find_unowned in kind order; its kind goes to *kind when kind is not
// null. Null when there is none (or the name is null or empty).
void* obj_find_unowned(const char* name, int* kind);
// A zero-filled record of the kind's record type with the header set: kind, no
// chain, owner the given screen (the record itself for a screen). The object
// model's own kinds and the registered kinds with a size only; another kind
// stops the program. Null when memory is exhausted.
void* obj_new(int kind, ScreenRecord* owner);
// The header of any object record.
inline ScreenObject* obj_header(void* record) { return static_cast<ScreenObject*>(record); }

// ---- Walking a screen's objects ---------------------------------------------------

using ObjWalkFn = int (*)(int kind, void* object, void* datum);

// The parts of the walk that belong to other modules. Each entry may stay null.
struct ObjWalkHooks {
    // The report writer's objects (kind 9) and the splitters and panes of a
    // frameset (kinds 17 and 18); each answers the walk's result.
    int (*report_objects)(ScreenRecord* screen, ObjWalkFn fn, void* datum) = nullptr;
    int (*frameset_objects)(ScreenRecord* screen, ObjWalkFn fn, void* datum) = nullptr;
    // Releases an object's tab-card membership (record 266) when it is freed.
    void (*tab_member_release)(ScreenObject* object) = nullptr;
};
ObjWalkHooks& obj_walk_hooks();

// Calls fn for the screen, its selection groups and synchronised groups
// without members, its objects in screen order (widgets, labels and boxes
// merged by position, ties widget before label before box; a group with
// members just before its first member widget), then its table views; stops
// at and returns the first non-zero result, else 0.
int obj_walk(ScreenRecord* screen, ObjWalkFn fn, void* datum);
// fn(4, box, datum) for each box of the screen's list in order; the first
// non-zero result or 0.
int obj_walk_boxes(ScreenRecord* screen, ObjWalkFn fn, void* datum);
// The address of the extension-chain pointer of an object a walk reported.
inline ExtRecord** obj_walk_item_chain(void* object) { return &obj_header(object)->ext; }

// ---- Destroy watches --------------------------------------------------------------

constexpr int OBJ_EVENT_DESTROY = 2;

struct ObjEvent {
    int code;      // OBJ_EVENT_DESTROY
    void* object;
};

using ObjWatchFn = void (*)(ObjEvent* event, void* datum);

struct ObjWatch {
    ObjWatch** back;   // the pointer that points to this watch
    ObjWatch* next;
    ObjWatchFn callback;
    void* datum;
};

// Extension record 21.
struct DestroyWatch {
    ExtRecord ext;
    void* object;      // the watched object
    ObjWatch* first;
};

// A new watch at the front of the object's list (record 21 made on first use);
// null when memory is exhausted, nothing then left allocated.
ObjWatch* obj_watch_add(void* object, ObjWatchFn callback, void* datum);
// Unlinks a watch through its back link and frees it.
void obj_watch_remove(ObjWatch* watch);
// Runs and frees every watch of the object, then frees record 21. A callback
// may remove its own watch.
void obj_watch_fire(void* object);
// What every object's free routine calls first: the destroy watches, the
// tab-card membership and all object ids of the object.
void obj_release_refs(void* object);

// ---- Attribute lists (extension 259) -----------------------------------------------
//
// Item: {length byte counting the whole item (1..255), code, data}; a zero
// length byte ends the list.

constexpr int EDIT_ITEM_MAX = 255;

// The bare item list of the chain's attribute list, or null when there is none.
const uint8_t* edit_list_of(ExtRecord* head);
// The size of a bare list including its terminating zero (1 for null).
size_t edit_list_length(const uint8_t* items);
// Checks a list of at most size bytes: the length of the items with their
// terminator when it ends within size, else 0.
size_t edit_list_measure(const uint8_t* items, size_t size);
// Replaces the list by a copy of length bytes of items (which must end with
// the terminator); a length of 0 measures the items up to their terminator. A
// list of 1 byte or less, or null items, leave the object without a list. -1
// when memory is exhausted (the old list is kept).
int edit_list_set(ExtRecord** chain, const uint8_t* items, size_t length);
// Detaches and frees the attribute list.
void edit_list_free(ExtRecord** chain);
// The first item of the code in a bare list (the whole item), or null.
const uint8_t* edit_find_in(const uint8_t* items, int code);
// The first item of the code in the object's list, or null.
const uint8_t* edit_find(ExtRecord* head, int code);
// The text of the first item of the code: its data bytes up to the first zero
// or the item's end, copied into buffer (size bytes, terminated). Returns the
// text's length, or -1 when there is no such item.
int edit_text(ExtRecord* head, int code, char* buffer, size_t size);

// Attribute codes (the ED_ constants less 768) used by the screen layer.
constexpr int EDIT_CODE_NAME = 1;     // the object's name
