// Calculator references: the reference records that stand for names in an
// expression, their resolution to values and to object ids, and the store of a
// value into a target reference (math edits).
//
// A name, '#n', '*' or '@name' in an expression becomes an operand holding an
// owned ItemRefParse (type CALC_REFERENCE). Suffixes fill it in as the scanner
// meets them: '[n]' and '[[n]]' subscripts, '(start, length)' substrings,
// '@screen' and '@@block' scopes, 'screen!' qualifiers and '->property'. Only
// when an operator needs a value is the record built into an ItemRef (Zel
// locals first, then fields, local data blocks, global variables and
// constants) and its text read. Inside the calculator a substring length of -1
// means "to the end"; the record handed out by calc_eval_item_ref has 0 there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sm_screen.h"

struct CalcContext;
struct CalcOperand;
struct ItemRef;
struct ItemRefParse;

// Field attributes the calculator reads (the ED_ codes less 768).
constexpr int CALC_ATTR_SYSTEM_DATE = 45;   // ED_SDATETIME: date-time edit of a system date field
constexpr int CALC_ATTR_USER_DATE = 46;     // ED_UDATETIME: date-time edit
constexpr int CALC_ATTR_AMOUNT_EDIT = 47;   // CURRED: amount edit

// The calculator's marks in ItemRefParse::parser_marks.
constexpr uint8_t CALC_MARK_SIGNED = 0x01;     // '#+n' or '#-n'
constexpr uint8_t CALC_MARK_EMPTY = 0x02;      // an empty argument (a "," where a value was expected)
constexpr uint8_t CALC_MARK_PROPERTY = 0x04;   // made by @property: names a property only
constexpr uint8_t CALC_MARK_OBJECT = 0x08;     // names an object by id (its name is resolved)

// The object-id registry of the calculator (name-based calls, Zel, the calculator).
constexpr int CALC_ID_REGISTRY = 1;

// The attribute item {length, code, data} of code `code` of the field an item
// belongs to, or null (no field, or no such attribute).
const unsigned char* calc_item_attribute(const ItemRef* ref, int code);

// The day number of a date text read by a date-time edit (a leading clock
// letter allowed); -1 when the text is no valid date.
long calc_date_day_number(const char* edit, const char* text);

// Resolves a reference record to an object id (for "!", "->" and @-function
// qualifiers): as a screen when as_screen is set, else as an object on the
// screen `screen` (0: the current screen). The record then holds the id and no
// longer its name. 0 with *id set, or the error (recorded in the context).
int calc_resolve_object(CalcContext* context, ItemRefParse* record, bool as_screen, ObjectId screen,
                        ObjectId* id);

// The object resolvers of the registered @-functions, in registration order,
// tried one after another: the id, or the first error other than PR_E_OBJECT
// (PR_E_OBJECT when none accepts).
int calc_resolvers_run(const char* name, ObjectId screen, int id_flags);

// Looks up a registered @-function by name (without its "@"); its flags and
// handler through the out arguments. False when none is registered.
struct CalcFunction;
const CalcFunction* calc_function_find(const char* name);
// Moves on every change of the registered @-functions (a registration, which
// may replace a built-in): what was found by name before still holds while
// it stands.
uint64_t calc_function_generation();
// Whether "@length" is the built-in length now: the sum of the lengths of its
// arguments' texts as strings, with no other effect.
bool calc_length_is_builtin();

// What a reference by name made at one place of a compiled expression learnt
// the last time it was built: that the name led to a Zel local or module
// variable, which holds while the Zel frame and zel_binding_generation are
// what they were; or, no Zel variable having it, to a widget of the current
// screen or (the screen having no item of the name) to an entry of an active
// local data block. Those hold while the screens' names
// (scr_names_generation), the current screen and, for an entry, the blocks
// (ldb_generation) are what they were, and no Zel variable of the name can
// be seen: the last is asked again only when the Zel frame or
// zel_binding_generation moved. names is 0 while nothing is noted.
struct ZelFrame;
struct ZelVariable;
struct FieldRecord;
struct ScreenRecord;
struct CalcRefSite {
    uint64_t names = 0;                  // scr_names_generation
    const ScreenRecord* screen = nullptr;
    FieldRecord* widget = nullptr;       // the widget the name leads to on it, or null
    ScreenRecord* block = nullptr;       // else the block holding the entry
    int entry = 0;                       // and the entry's field number there
    int32_t ldb = 0;                     // ldb_generation then
    ZelVariable* variable = nullptr;     // or the Zel variable of the name
    const ZelFrame* frame = nullptr;     // no Zel variable of the name was seen in this frame
    uint64_t binding = 0;                // at this zel_binding_generation
    int name_hash = 0;                   // zel_name_hash of the name
    // variable is a global variable: no Zel local or module variable, field,
    // group or block entry of the name came before it when it was noted. It
    // holds while the screens' names, the current screen (screen) and the
    // blocks (ldb) are what they were, and, asked again only when the Zel
    // frame or zel_binding_generation moved, no Zel variable of the frame
    // has the name and the global table still holds the variable under it.
    bool global = false;
    // zel_globals_generation when the global was last found under the name.
    uint64_t globals = 0;
    // With frame and binding: zel_binding_shared_moves and the frame's
    // binding_stamp then. While both stand in the same frame, what the note
    // found there stands too, however many calls ran and returned since.
    uint64_t shared_moves = 0;
    uint64_t frame_stamp = 0;
    // The name led nowhere: no Zel variable, global, widget or entry of it.
    // The note holds as an entry's does, while globals stands too, and
    // while the blocks' lookup by name is still not installed when it was
    // not (unhooked).
    bool nothing = false;
    bool unhooked = false;
    // With frame and binding: the frame's shape (zel_frame_shape) and module
    // table then. In a new frame of that shape and module table, while
    // shared_moves stands, no Zel variable of the frame has a global's
    // name either (see site_shape_holds).
    uint64_t shape = 0;
    const void* shape_module = nullptr;
};

// The Zel variable (local, module or global) a site's note leads to for the
// plain name it stands for, noted again first when the note does not hold
// now (as a build of the name's reference would note it); null when the
// name leads anywhere else or nowhere.
ZelVariable* calc_site_variable(CalcRefSite* site, const char* name);
// Whether no field, group or block entry can have come before the global
// a site's note leads to (CalcRefSite::global) since it was noted: the
// current screen and the blocks are what they were and the screen has no
// groups. With the screens' names, the Zel frame and
// zel_binding_generation as they were too, the note holds.
bool calc_site_global_unhidden(const CalcRefSite* site);

// Where a plain name that no Zel local or module variable has may lead
// beyond the global variables: the current screen's fields and groups and
// the active local data blocks' entries, which a reference by name looks at
// before the globals. A global variable a name was bound to stays the name's
// while the screens' names (scr_names_generation), the current screen and
// the blocks (ldb_generation) are what they were: no field or entry of the
// name can have come in between.
struct CalcNamesWorld {
    uint64_t names = 0;
    const ScreenRecord* screen = nullptr;
    int32_t ldb = 0;
};
// The global variable that a reference by the plain name finds now, when
// the current screen's name index can tell that no field of the name hides
// it (the caller has found no Zel local or module variable of the name), with
// what that depends on into *world; null otherwise.
ZelVariable* calc_global_bound(const char* name, int hash, CalcNamesWorld* world);
// Whether a binding made by calc_global_bound with world still holds (the
// Zel frame and zel_binding_generation the caller checks).
bool calc_names_world_holds(const CalcNamesWorld& world);

// Builds the item a reference record names into item (made by fld_ref_init),
// as the calculator builds every item: the general lookup with Zel locals
// first, on a copy without the substring, in the context's occurrence. A
// record made at a compiled place (its site set) builds through the place's
// note while it holds, and notes the place again when it did not. An
// occurrence a field's scrolling store holds is fetched into lent (REF_VALUE_MAX
// + 1 bytes, living as long as the item) when it is given. The item, or null
// when nothing matches.
ItemRef* calc_ref_build(const ItemRefParse* record, ItemRef* item, int occurrence, int mode, char* lent = nullptr);

// The text of the item a reference record names, built by calc_ref_build in
// the occurrence given and trimmed as a field's text is read, into text
// (REF_VALUE_MAX + 1 bytes): its length, or -1 when nothing matches. With
// amount_edit given, the item's amount-edit attribute (or null) goes there.
int calc_ref_text(const ItemRefParse* record, int occurrence, char* text, const unsigned char** amount_edit);
// The put of a string (not empty) into the occurrence a subscripted record
// made at a compiled place names, when the place's note leads to a widget
// whose store keeps that occurrence off screen: done as the put does it,
// without an item (see fld_widget_put_stored). False when the store needs
// the item (nothing done then).
bool calc_ref_put_stored(const ItemRefParse* record, const char* text);
// A record of "name[subscript]" as a compiled place with the note site makes
// it, from the record pool (freed with calc_ref_record_free); null when
// memory fails or the name is empty.
ItemRefParse* calc_subscripted_record(const char* name, size_t length, int32_t subscript, CalcRefSite* site);
// calc_store_text into such a record, the record made only when the store
// needs one: 0, the error, or -1 when the text takes the value's steps or no
// record can be had (nothing is stored then).
int calc_subscripted_store_text(const char* name, size_t length, int32_t subscript, CalcRefSite* site,
                                int occurrence, const char* text);
// calc_store_string into such a record: 0, the error, or -1 when no record
// can be had (nothing is stored then).
int calc_subscripted_store_string(const char* name, size_t length, int32_t subscript, CalcRefSite* site,
                                  int occurrence, const char* text);
// calc_ref_text of such a record: -1 also when no record can be had (the
// general steps then give the error).
int calc_subscripted_text(const char* name, size_t length, int32_t subscript, CalcRefSite* site, int occurrence,
                          char* text);

// Stores the value of an operand into a target reference, as math edits do
// (format: the number format of a "%" prefix, or null). 0 or the error
// (recorded at the operand's text).
int calc_store_value(CalcContext* context, ItemRefParse* target, CalcOperand* value, const char* format);
// calc_store_value of field text (a name's text, NUL-terminated) in the
// context occurrence given, without a context: 0, or the error the store
// records; -1 when the text is empty or reads as a number (whose store takes
// the value's steps; nothing is stored then).
int calc_store_text(ItemRefParse* target, int occurrence, const char* text);
// calc_store_value of a string (any text, empty too, which the store
// writes as it is), through the put without an item where it serves (see
// calc_ref_put_stored): 0, or the error the store records.
int calc_store_string(ItemRefParse* target, int occurrence, const char* text);
// calc_store_string once the put without an item was tried and refused.
int calc_store_string_by_item(ItemRefParse* target, int occurrence, const char* text);
