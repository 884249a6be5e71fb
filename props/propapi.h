// The property interface: one path from (object id, item, property id, index)
// to a typed value, for C code, Zel and the other subsystems.
//
// Vocabularies register a sorted name table and handler tables. Each handler
// table entry serves one object kind with a run of rows, one row per property;
// every row becomes a descriptor {property id, kind, core flag, entry, row}.
// The dispatcher finds the descriptors of a (property, kind) pair by binary
// search (descriptors of other vocabularies before the core vocabulary's) and
// calls their get dispatchers in turn until one answers something other than
// PR_E_PROP; a set first runs the get dispatcher in set mode to learn the
// current value and type, converts the new value to that type, and calls the
// set dispatcher only when the value changed (or the getter asked to force it
// by answering an odd number).
//
// Handlers answer 0 or more on success, PR_E_PROP when the property does not
// apply to the object at hand (so that the next handler is tried), other
// negative PR_E_ codes for errors. The last error is kept for sm_prop_error.
//
// Strings handed out are copies in the rotating temporary buffers of the
// screen layer (screens/bits.h), cut to 255 characters.
//
// One thread; the registry is global state that lives for the process.
#pragma once

#include <cstdint>

#include "sm_prop.h"

// ---- Requests ---------------------------------------------------------------------

// Value types of a request.
enum PropType : int {
    PR_T_INT = 0,
    PR_T_STRING = 1,
    PR_T_DOUBLE = 2,
    PR_T_BOOL = 3,
    PR_T_OBJID = 4,
    PR_T_UNSIGNED = 5,
};

// Request flags beyond the registry bits (0-1) and the element bit 0x40.
constexpr uint32_t PR_F_REGISTRY = 0x3;
constexpr uint32_t PR_F_ELEMENT = 0x40;
constexpr uint32_t PR_F_SHOW_RANGE = 0x100;   // the caller asks for user messages: range errors are shown
constexpr uint32_t PR_F_SET_MODE = 0x200;     // the get dispatcher runs as the first half of a set
constexpr uint32_t PR_F_FOR_WRITE = 0x400;    // a value fetched to be written back

struct PropRequest;
struct PropHandlerTable;
using PropFn = int (*)(PropRequest* request);

// One row of a handler table entry. Every row has the same layout; the entry's
// row size (1 to 5 words) says which fields the row uses:
//   1 {id}                         the entry's dispatchers handle the whole table
//   2 {id, code}                   an attribute code, flag bit or other selector
//   3 {id, code, mask}             accepted only for widget types whose bit is set
//   4 {id, code, get, set}         with pr_row_get / pr_row_set as dispatchers
//   5 {id, code, mask, get, set}
// A row with id 0 ends the rows of an entry.
struct PropRow {
    int id;
    int code;
    uint32_t mask;
    PropFn get;
    PropFn set;
};

// One entry of a handler table; a table ends with an entry whose rows are null.
struct PropHandlerTable {
    int kind;               // ObjectKind
    const PropRow* rows;
    int row_size;           // 1..5
    PropFn get;             // get dispatcher, or null
    PropFn set;             // set dispatcher, or null
};

// {name, property id}; a name table is sorted by name (byte order) and ends
// with a null name.
struct PropName {
    const char* name;
    int id;
};

// The record handed to every handler. The new value of a set travels in a
// second record of the same shape.
struct PropRequest {
    uint32_t flags;                  // registry, PR_F_ELEMENT, PR_F_SET_MODE ...
    int kind;                        // ObjectKind of the object
    void* object;                    // the object's record
    int item;                        // element or occurrence; 0 the whole object
    ObjectId object_id;
    int property;
    int index;                       // member of a multi-valued property; 0 none
    const PropHandlerTable* table;   // the entry being tried
    const PropRow* row;              // its row for this property
    int type;                        // PropType
    int32_t int_value;
    const char* str_value;           // never null after a handler ran
    double dbl_value;
};

// Handler results: set the request's value and type.
int pr_value_int(PropRequest* request, int type, int32_t value);
int pr_value_str(PropRequest* request, const char* text);
int pr_value_dbl(PropRequest* request, double value);

// ---- Registration --------------------------------------------------------------------

// Registers a vocabulary: one descriptor per row of every entry (core flag set
// when base is 0), and a name slot (slot 19 for the core vocabulary, else the
// first free of 0-18). The tables and names must live for the process. -1 when
// memory runs out (nothing changes) or when no slot is free (the descriptors
// stay registered, the names are not searchable).
int pr_table_register(int base, const PropName* names, const PropHandlerTable* tables);

// ---- Dispatching ------------------------------------------------------------------------

// Finds the handlers of (property, kind of the object) and tries them in turn.
// Flags: the registry in bits 0-1, plus PR_F_SET_MODE and the caller's bits.
// The handler's result (0 or more) or an error; the error is recorded.
int pr_dispatch(uint32_t flags, ObjectId object, int item, int property, int index, PropRequest* request);
// Whether the last dispatch was answered by an ActiveX table entry.
bool pr_last_answer_activex();
// Converts the request's value to the wanted type in place: 0, PR_E_PROP_VAL
// for a text that is not a number, or the error of an object-name parse.
int pr_value_convert(int wanted, PropRequest* request);
// The second half of a set: converts the new value to the current value's
// type and calls the set dispatcher unless the value is unchanged and force is
// 0. The setter's result or an error.
int pr_setter_call(int force, PropRequest* request, PropRequest* new_value);
// The generic dispatchers of rows with their own functions: the row's getter
// (PR_E_PROP without one), the row's setter (PR_E_NO_SET without one).
int pr_row_get(PropRequest* request);
int pr_row_set(PropRequest* request);
// 0, or PR_E_RANGE when the request's int value lies outside the range. A
// negative maximum means no upper bound when the minimum is 0 or more; a
// negative minimum means no lower bound.
int pr_check_int_range(const PropRequest* request, int minimum, int maximum);

// ---- Typed workers -------------------------------------------------------------------

int pr_get_int(int flags, ObjectId object, int item, int property, int index);
// The value as text in a rotating temporary buffer, or null with the error
// recorded.
const char* pr_get_str(int flags, ObjectId object, int item, int property, int index);
double pr_get_dbl(int flags, ObjectId object, int item, int property, int index);
int pr_set_int(int flags, ObjectId object, int item, int property, int index, int value);
int pr_set_str(int flags, ObjectId object, int item, int property, int index, const char* value);
int pr_set_dbl(int flags, ObjectId object, int item, int property, int index, double value);

// An integer property of the application as internal code reads it (registry
// 2); 0 when the property is not served.
int pr_app_int_get(int property);

// ---- Names, errors, item counts -----------------------------------------------------------

// The id of a name: the vocabularies' name tables in slot order (the core
// vocabulary last), then the ActiveX names, then the application's name hook;
// -1 when none knows it.
int pr_name_to_id(const char* name);
// The name of a property id in the first vocabulary that lists it, or null.
const char* pr_prop_name(int property);
// The message number a property error stands for (33082 for codes without one
// of their own, 0 for PR_E_RANGE_ERR and PR_E_SORT_FUNC).
int pr_error_msg(int code);
// The last error (0 none), and setting it.
int pr_last_error();
void pr_last_error_set(int code);

// The highest item number a property accepts, and the number of items in use.
int pr_max_items(int registry, ObjectId object, int property);
int pr_num_items(int registry, ObjectId object, int item, int property);
// The member count of an object (used for the member property), -1 when the
// kind has none.
int pr_member_count(int kind, void* object);

// ---- Hooks -------------------------------------------------------------------------------

// The record the item-count queries hand to the hooks.
struct PropItemQuery {
    ObjectId object;
    int item;
    int property;
    int registry;
};

using PropNameHook = int (*)(const char* name);
using PropUnknownHook = const PropHandlerTable* (*)(int property, int kind);
using PropMaxItemsHook = int (*)(int registry, ObjectId object, int property);
// Answers the present number of items of a property it knows (1, the count in
// *count, which may be -1 for a property that has no count) or 0 to let the
// interface count the items itself.
using PropNumItemsHook = int (*)(int registry, ObjectId object, int property, int* count);

// The application's hooks; each setter returns the hook it replaces.
PropNameHook pr_hook_name_set(PropNameHook hook);
PropUnknownHook pr_hook_prop_set(PropUnknownHook hook);
PropMaxItemsHook pr_hook_max_items_set(PropMaxItemsHook hook);
PropNumItemsHook pr_hook_num_items_set(PropNumItemsHook hook);

// The parts of the interface that belong to other subsystems. Each entry may
// stay null, which counts as "nothing to add".
struct PropServiceHooks {
    // The integration subsystem's ActiveX properties: a table entry for
    // (property id, kind) (ids from 10240 on widgets), the id of a name (0 or
    // below: none), and whether a property of a widget is one of them.
    const PropHandlerTable* (*activex_entry)(int property, int kind) = nullptr;
    int (*activex_name_to_id)(const char* name) = nullptr;
    // The middleware hook, asked for item counts (queries 106/107) with a
    // PropItemQuery; negative: no answer.
    int (*middleware)(int query, PropItemQuery* query_record) = nullptr;
    // The server hook, with no installer in this runtime: the application's
    // in_server asks it with operation 24 and the PropRequest; its answer is
    // the server kind.
    int (*server)(int operation, PropRequest* request) = nullptr;
    // The application property hook, (event, property id, pointer): queries
    // 25 (most items) and 31 (items in use) with a PropItemQuery, negative
    // for no answer; event PR_EVENT_GEOMETRY with the PropRequest of a set
    // before a widget's, static label's or box's geometry changes (the answer
    // is not used).
    int (*app_property)(int event, int property, void* data) = nullptr;
    // The number of an object's UTF-8 texts (integration subsystem).
    int (*utf8_count)(int kind, void* object) = nullptr;
    // The chart properties of a chart box (integration subsystem): get and set
    // handlers of the request; without them the properties are not served.
    int (*chart_get)(PropRequest* request) = nullptr;
    int (*chart_set)(PropRequest* request) = nullptr;
    // The application's current_component_system (integration subsystem),
    // installed when the first component system registers: get and set
    // handlers of the request. Without them no component system is there to
    // choose: the property reads 0 and every set is out of range.
    int (*component_system_get)(PropRequest* request) = nullptr;
    int (*component_system_set)(PropRequest* request) = nullptr;
};
PropServiceHooks& pr_service_hooks();

constexpr int PR_EVENT_GEOMETRY = 30;
// Tells the application property hook that the request is about to change
// its object's geometry.
void pr_geometry_event(PropRequest* request);

// Connects the field layer's property references (screens/itemref.h) to this
// interface, and object names (pr_id_parse) to the calculator's reference
// parser. Registering a vocabulary does it too.
void pr_field_hooks_install();
// Lets pr_id_parse read full object names with the calculator's reference
// parser ('screen!widget', '#3', "@id(5)" ...), unless a parser is installed.
void pr_object_names_install();
