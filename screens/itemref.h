// Item references: the one record through which every value is read or written
// by name or number.
//
// An ItemRef names an element or occurrence of a field, a selection group, an
// entry of a local data block, a Zel variable, an "@"-named value, a symbolic
// constant or a property of an object. The field access functions, occurrences,
// bits, queries, colon references, local data blocks, bundles, the calculator
// and the executor all build one (usually on the stack), read or write through
// it, and release it with fld_ref_free.
//
// A reference text ("name", "#3", "name[2]", "name[[2]]", "name(2,3)",
// "name@screen", "name@#2", "name@*", "name@@block", "@value", "@current",
// "object->property") is parsed by the calculator's reference parser into an
// ItemRefParse; fld_ref_build turns that into an ItemRef by the lookup order:
//   1. "@" names: "@current" (the current field of the scope's screen), else
//      the registered named values (namedvalue.h);
//   2. with Zel locals asked for: the running procedure's local variables, then
//      its module's variables;
//   3. the scope's screen (or, for name@*, each window from the top down): by
//      field number, by the field-name index, then as a selection group;
//   4. the active local data blocks;
//   5. without scope: the global Zel variables, then the symbolic constants (a
//      read-only kind-8 item of one occurrence).
//
// The parts of resolution that belong to modules built elsewhere (Zel
// variables, local data blocks and their links, selection groups, properties,
// the scrolling stores of scrolling arrays) are reached through FldItemHooks;
// an empty entry means that kind of item does not exist, and the lookup goes on.
//
// References never own screen records, elements, variables or named values;
// they must not outlive the screen they point into. One thread.
#pragma once

#include <cstdint>

#include "sm_screen.h"

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;
struct GroupRecord;
struct CalcRefSite;

// ---- Kinds (ItemRef::kind; the kind proper is kind & REF_KIND_MASK) --------------

constexpr uint8_t REF_ELEMENT = 0;       // element of a field without scrolling array
constexpr uint8_t REF_SHOWN_OCC = 1;     // occurrence of a scrolling array shown on screen
constexpr uint8_t REF_STORED_OCC = 2;    // occurrence of a scrolling array held off screen
constexpr uint8_t REF_GROUP = 4;         // selection group
constexpr uint8_t REF_VARIABLE = 5;      // Zel variable or "@"-named value
constexpr uint8_t REF_TEXT = 7;          // a text value the reference owns (grid titles)
constexpr uint8_t REF_CONSTANT = 8;      // symbolic constant: read-only, one occurrence
constexpr uint8_t REF_LDB = 0x10;        // added to 0, 1, 2, 4: the item lies on a local data block
constexpr uint8_t REF_PROPERTY = 0x20;   // property of an object
constexpr uint8_t REF_PRIVATE = 0x80;    // private copy: moves copy into, writes only change its buffer
constexpr uint8_t REF_KIND_MASK = 0x6f;

// The kind without the local-data-block and private-copy bits.
constexpr int ref_kind(uint8_t kind) { return kind & REF_KIND_MASK & ~REF_LDB; }

// ---- Reference flags (ItemRef::flags) ------------------------------------------

constexpr uint16_t REF_OWNED = 0x0001;         // data is the reference's own heap buffer
constexpr uint16_t REF_SPANNING = 0x0004;      // a write also goes to every further match
constexpr uint16_t REF_BY_NUMBER = 0x0008;     // with REF_SPANNING: matches are sought by field number
constexpr uint16_t REF_NO_VALUE = 0x0020;      // the occurrence or property index holds no value
constexpr uint16_t REF_ELEMENTS = 0x0040;      // the subscript counts elements
constexpr uint16_t REF_OCC_GIVEN = 0x0100;     // the occurrence was given explicitly
constexpr uint16_t REF_INDEX_GIVEN = 0x0200;   // the property index was given explicitly
constexpr uint16_t REF_LDB_LINKED = 0x0400;    // mirrored into a linked local-data-block entry
// data is a buffer of REF_VALUE_MAX + 1 bytes its caller lent: an occurrence
// fetched from a scrolling store is written into it rather than into a buffer
// of the reference's own. Never freed here; dropped when data points elsewhere.
constexpr uint16_t REF_LENT = 0x0800;

// ---- Modes (the last argument of every builder) ---------------------------------

constexpr int REF_READ = 0;       // the value is fetched
constexpr int REF_WRITE = 1;      // as read; a property is fetched for writing
constexpr int REF_WHOLE = 2;      // the structure only, no value (counting, clearing, inserting)
constexpr int REF_OFFSCREEN = 3;  // an occurrence of a scrolling array is taken from its store

// ---- Scopes (ItemRefParse::scope) -------------------------------------------------

constexpr uint8_t SCOPE_NONE = 0;           // the current screen
constexpr uint8_t SCOPE_WINDOW = 2;         // name@screen
constexpr uint8_t SCOPE_ALL_WINDOWS = 4;    // name@*: every window from the top down, then the LDBs
constexpr uint8_t SCOPE_WINDOW_NUMBER = 8;  // name@#n
constexpr uint8_t SCOPE_LDB = 18;           // name@@block
constexpr uint8_t SCOPE_ALL_LDBS = 20;      // name@@*
constexpr uint8_t SCOPE_LDB_HANDLE = 24;    // the block whose window id is the scope number

// Longest item value: every item fits a 256-byte buffer with its terminator.
constexpr int REF_VALUE_MAX = 255;

// ---- Records ------------------------------------------------------------------

struct ItemRef {
    uint8_t kind;               // REF_... kinds
    uint8_t length;             // value length in characters, 1..255 (0 for an empty widget)
    uint8_t edit;               // copies of the element's flag bytes (EDIT_..., INPUT_..., PROT_...)
    uint8_t input;
    uint8_t protect;
    uint8_t state;
    uint16_t flags;             // REF_OWNED ...
    int32_t occurrence;         // 1-based; for a property its index
    int32_t substring_start;    // from the reference text, 1-based; 0 none
    int32_t substring_length;   // 0 none or to the end
    uint32_t attribute;         // the element's occurrence attribute
    ScreenRecord* screen;       // null for variables, named values and properties
    char* data;                 // the value text (not terminated; length characters)
    void* object;               // ElementRecord (kinds 0-2), GroupRecord (4), Zel variable or FldVarHeader (5)
    int32_t property_id;        // kind 0x20: the property
    ObjectId object_id;         // kind 0x20: the object whose property is meant
    int32_t item;               // kind 0x20: the object's occurrence; 0 none
};

// Whether the reference is to a field element or an occurrence.
inline bool ref_is_field_kind(const ItemRef* ref) { return ref_kind(ref->kind) <= REF_STORED_OCC; }

// Name kinds of a parse (tested with REF_NAME_KIND_MASK).
constexpr uint8_t REF_PARSE_NAME = 2;
constexpr uint8_t REF_PARSE_NUMBER = 8;
constexpr uint8_t REF_NAME_KIND_MASK = 0x0a;
// Subscript flags of a parse.
constexpr uint8_t REF_SUB_ELEMENT = 0x01;   // name[[k]]
constexpr uint8_t REF_SUB_ALL = 0x02;       // name[]: every occurrence (no one item)
constexpr uint8_t REF_SUB_PRESENT = 0x08;   // one subscript
constexpr int REF_PARSE_NAME_MAX = 34;
constexpr int REF_PARSE_SCOPE_MAX = 262;

// The parsed form of a reference text, filled by the calculator's reference
// parser (calc_eval_item_ref) and consumed by fld_ref_build.
struct ItemRefParse {
    uint8_t name_kind;                          // REF_PARSE_NAME, REF_PARSE_NUMBER
    char name[REF_PARSE_NAME_MAX + 1];          // an "@" name keeps its "@"
    int32_t number;                             // the field number of a # reference
    ObjectId object_id;                         // object named by id; for a property its object
    uint8_t subscript_flags;                    // REF_SUB_...
    int32_t subscript;                          // the occurrence or element
    int32_t substring_start;                    // from 1; 0 none
    int32_t substring_length;                   // 0 for the rest of the value
    uint8_t scope;                              // SCOPE_...
    char scope_name[REF_PARSE_SCOPE_MAX + 1];   // the screen or block name of the scope
    int32_t scope_number;                       // window number, instance count or block handle
    int32_t property_id;                        // above 0 for a property reference
    int32_t property_index;                     // the property's subscript; 0 none
    ItemRef* result;                            // set by fld_ref_build
    int32_t subscript_end;                      // end of a subscript range; 0 none
    uint8_t parser_marks;                       // the parser's own marks (signed #+n, ...)
    // The calculator's note of the compiled place that made the record
    // (calcref.h), or null; the builders here never read it.
    CalcRefSite* site;
};

// ---- Hooks to the modules that own the other kinds of item -----------------------

struct FldItemHooks {
    // Zel variables: mode 1 the running procedure's locals then its module's
    // variables, mode 2 the global variables. Fills a kind-5 reference (object =
    // the ZelVariable, data = the occurrence's slot) and returns it; null when
    // absent or the occurrence exceeds the variable's count. Empty: no variables.
    ItemRef* (*zel_var_find)(ItemRef* ref, const char* name, int occurrence, int mode) = nullptr;
    // The other operations on a Zel variable (the object of a kind-5 reference
    // that is no named value): its occurrence count, its occurrences in use,
    // clearing it, and the data slot of an occurrence (null beyond the count).
    int (*zel_var_max_occur)(void* variable) = nullptr;
    int (*zel_var_num_occurs)(void* variable) = nullptr;
    int (*zel_var_clear)(void* variable) = nullptr;
    char* (*zel_var_slot)(void* variable, int occurrence) = nullptr;
    // Told after a write through a kind-5 reference into a Zel variable's
    // bytes (the variable drops what it keeps beside its text).
    void (*zel_var_written)(void* variable) = nullptr;

    // Local data blocks: the entry of that name in the active blocks (block_name
    // null), or in the named block ("*" every block), built at the occurrence in
    // the mode. Empty: no local data blocks.
    ItemRef* (*ldb_ref_by_name)(ItemRef* ref, const char* name, const char* block_name, int occurrence,
                                int mode) = nullptr;
    // The LDB-aware fill of an element whose screen has a transfer pending:
    // fills a linked reference (REF_LDB_LINKED) and returns it, or null for the
    // plain fill. Empty: no links.
    ItemRef* (*ldb_link_fill)(ItemRef* ref, ElementRecord* element, int occurrence, int mode) = nullptr;
    // Stores a linked reference's value into its entry: 0 stored, -1 when the
    // entry cannot be built (the element is written instead).
    int (*ldb_link_store)(ItemRef* ref) = nullptr;
    // Clears the linked entry of a reference (fld_ref_clear step 2).
    int (*ldb_link_clear)(ItemRef* ref, int only_this_array) = nullptr;
    // Occurrences holding data of the linked entry; negative when it cannot be built.
    int (*ldb_link_num_occurs)(ItemRef* ref) = nullptr;
    // The next local-data-block screen for a spanning walk (null prev: the
    // first), active or not; null at the end.
    ScreenRecord* (*ldb_next)(ScreenRecord* prev) = nullptr;

    // Selection groups: the named group of a screen, or null.
    GroupRecord* (*group_by_name)(ScreenRecord* screen, const char* name) = nullptr;
    // Fills a kind-4 reference for occurrence of the group (0: 1) and returns
    // it, or null.
    ItemRef* (*group_fill)(ItemRef* ref, GroupRecord* group, int occurrence, int mode) = nullptr;
    // Takes the text as the group's selection; 0 or negative.
    int (*group_select)(ItemRef* ref, const char* text) = nullptr;
    int (*group_max_occur)(GroupRecord* group) = nullptr;
    int (*group_num_occurs)(GroupRecord* group) = nullptr;
    // Removes every selection.
    int (*group_clear)(GroupRecord* group) = nullptr;
    // Told after an occurrence's selected bit changed, and after occurrences
    // were inserted (n above 0) or deleted at a position, so that the group
    // keeps the range of its members' selected occurrences.
    void (*group_selection_note)(FieldRecord* field, int occurrence, int selected) = nullptr;
    void (*group_occurrences_shift)(FieldRecord* field, int position, int n) = nullptr;

    // Properties: the value of (registry, object id, item, property id, index)
    // as text into buffer (size bytes): 0, or a negative property error.
    int (*prop_get)(int registry, ObjectId object, int item, int property, int index, char* buffer,
                    int size) = nullptr;
    // Sets a property from text: 0 or a negative property error.
    int (*prop_set)(int registry, ObjectId object, int item, int property, int index, const char* text) = nullptr;
    // The property's item count, and its number of items in use.
    int (*prop_item_count)(ObjectId object, int property) = nullptr;
    int (*prop_items_in_use)(ObjectId object, int property) = nullptr;

    // Scrolling stores (fields whose scroll record is set). Fetches an
    // occurrence into an owned buffer of ref (REF_OWNED) with its attribute and
    // flag bytes: 0, or -1 when the store holds no such occurrence.
    int (*scroll_fetch)(ItemRef* ref, FieldRecord* field, int occurrence) = nullptr;
    // Where occurrence (1 up) of the field lies for a read or a store in
    // place: the element that shows it (1 up); or 0 for the bytes where the
    // store keeps them, as scroll_fetch would give them, *data pointing at
    // them (valid until the store next changes) and *length their count, or
    // *data null when the store holds no value there; or -1 when only a
    // built item tells (past the maximum, word wrap, or a method of the
    // application's, which is called for every fetch).
    int (*scroll_place)(FieldRecord* field, int occurrence, const char** data, int* length) = nullptr;
    // Writes ref's value and flag bytes as its occurrence; 0 or -1.
    int (*scroll_store)(ItemRef* ref) = nullptr;
    // What scroll_store does for an occurrence no element shows whose store,
    // read in place (see scroll_place), holds the bytes and flag bytes that are
    // stored again, beyond writing them: 0, or -1 when the store cannot tell
    // (nothing is done then).
    int (*scroll_stored_again)(FieldRecord* field, int occurrence) = nullptr;
    // What the build of an item for occurrence (no element shows it, its
    // store read in place, see scroll_place) and scroll_store do when the item
    // is stored with data (the store's length) as its new value: the item's
    // flag bytes as the build gives them (with EDIT_MDT set and EDIT_VALIDED
    // cleared when modified), the store grown to the occurrence first when it
    // holds fewer, the stored notice and the last-used cache. 0, or -1 when
    // the store cannot tell (nothing is done then).
    int (*scroll_put_new)(FieldRecord* field, int occurrence, const char* data, bool modified) = nullptr;
    // Gives an off-screen occurrence without value a buffer of blanks; 0 or -1.
    int (*scroll_blank)(ItemRef* ref) = nullptr;
    // Clears the store (flags: 1 only this array, plus 4); 0, non-zero failure.
    int (*scroll_clear)(FieldRecord* field, int flags) = nullptr;
    // Inserts (count above 0) or deletes occurrences; the number moved.
    int (*scroll_ioccur)(FieldRecord* field, int occurrence, int count) = nullptr;
    // The last occurrence holding data.
    int (*scroll_num_occurs)(FieldRecord* field) = nullptr;
    // The protection byte given to occurrences made later.
    uint8_t* (*scroll_default_protect)(FieldRecord* field) = nullptr;

    // Edit masks (character edit 7 on a field that carries a mask): the
    // value of a field item replaced by its data form, the mask's literals
    // removed (strip), or by its display form (merge), in a buffer the
    // reference owns; 0, or -1 when memory runs out; nothing is done for an
    // item without mask. The data form of length characters of an element's
    // text into out: true, or false when the element has no mask. Empty:
    // values are taken as they stand.
    int (*mask_strip)(ItemRef* ref) = nullptr;
    int (*mask_merge)(ItemRef* ref) = nullptr;
    bool (*mask_element_text)(const ElementRecord* element, int length, char* out) = nullptr;
};
FldItemHooks& fld_item_hooks();

// The transaction manager's request hook: (request, three integers, a pointer).
// The one way the screen manager, form interaction, the object sort and the
// database interface tell the transaction manager of what concerns it.
// Requests from the field layer: 1 a value is about to change (length, field
// number, occurrence, element); 4 occurrences move (count, first field number,
// occurrence, first element) and (0, 0, 0, first element) after. Screens send
// 5 and 12 (scropen.h), the menus 11, the database interface 9 and 10. The
// transaction manager installs it; empty means no call.
using TmRequestHook = int (*)(int request, long a, long b, long c, void* pointer);
extern TmRequestHook tm_request_hook;
constexpr int TM_REQ_VALUE_CHANGE = 1;
constexpr int TM_REQ_OCCURRENCES_MOVE = 4;
constexpr int TM_REQ_MENUS_CHANGED = 11;

// Property errors used here.
constexpr int PR_E_PROP_ITEM = -7;

// ---- Building ------------------------------------------------------------------

// Clears every field.
void fld_ref_init(ItemRef* ref);
// Frees an owned buffer (REF_OWNED) and clears the flag; with free_self also frees
// a reference made by fld_ref_new. Null is ignored.
void fld_ref_free(ItemRef* ref, int free_self);

// The central resolver: clears ref and resolves the reference text (null or
// empty: field number `field` of the current screen). A non-zero element or
// occurrence adds a subscript (null when the text has one already; an
// occurrence wins over an element). Returns ref, or null when nothing matches,
// the text does not parse, or text is left after the reference.
ItemRef* fld_ref_resolve(ItemRef* ref, const char* text, int field, int element, int occurrence, int mode);
// A reference resolved for the length of one call (fld_ref_resolve) and freed
// when it goes out of scope; item is null when nothing matches.
struct ResolvedRef {
    ItemRef ref{};
    ItemRef* item = nullptr;
    ResolvedRef(const char* name, int field, int element, int occurrence, int mode) {
        item = fld_ref_resolve(&ref, name, field, element, occurrence, mode);
    }
    ~ResolvedRef() { fld_ref_free(&ref, 0); }
    ResolvedRef(const ResolvedRef&) = delete;
    ResolvedRef& operator=(const ResolvedRef&) = delete;
};
// fld_ref_resolve with the screen made current for the call (null: the current one).
ItemRef* fld_ref_resolve_on_screen(ItemRef* ref, ScreenRecord* screen, const char* text, int field,
                                   int element, int occurrence, int mode);
// Builds from a parse (zel_locals: the procedure's locals and module variables
// are searched first). A default occurrence moves a field item without
// subscript there. The result is also stored in parse->result.
ItemRef* fld_ref_build(ItemRefParse* parse, ItemRef* ref, int default_occurrence, int mode, int zel_locals);
ItemRef* fld_ref_build_zel(ItemRefParse* parse, ItemRef* ref, int default_occurrence, int mode);
// The build of a parse by plain name (no scope, no element subscript, no
// object or property) whose lookup is known to reach the named widget of
// screen, the current screen: what fld_ref_build_zel gives when no Zel local
// or module variable has the name, without the lookup. Null when that
// widget has no such occurrence (the lookup would go on past the screen:
// the caller builds the general way then). parse->result is not set.
ItemRef* fld_ref_build_widget(const ItemRefParse* parse, ItemRef* ref, ScreenRecord* screen, FieldRecord* widget,
                              int default_occurrence, int mode);
// Where occurrence (1 up) of such a widget lies for a build with that
// subscript, found without an item: the element that shows it (its text), or
// the bytes a memory-based scrolling store keeps (stored set, data null when
// the store holds no value there), length the item's length. False when
// only a built item tells (the widget is not the screen's element of its
// number, the screen takes part in local data blocks, the widget has no such
// occurrence, word wrap, a store read through its method or of another
// length).
struct FldOccurrencePlace {
    const ElementRecord* element;   // whose flag bytes the item takes (the first one for a stored occurrence)
    const char* data;               // length bytes, valid until the element or the store changes
    int length;
    bool stored;
};
bool fld_widget_place(ScreenRecord* screen, FieldRecord* widget, int occurrence, FldOccurrencePlace* place);
// The text of such an occurrence, as the build of a read and fld_ref_get_text
// give it, into buffer (REF_VALUE_MAX + 1 bytes): its length; -1 when only a
// built item tells.
int fld_widget_text_at(ScreenRecord* screen, FieldRecord* widget, int occurrence, char* buffer);
// A new heap reference built from a parse with Zel locals searched first; freed
// with fld_ref_free(ref, 1). Null when nothing matches.
ItemRef* fld_ref_new(ItemRefParse* parse, int default_occurrence, int mode);

// By field number on a screen: number in 1..element count; element in 1..the
// field's element count selects that element; occurrence as given.
ItemRef* fld_ref_for_fldno(ItemRef* ref, ScreenRecord* screen, int field, int element, int occurrence, int mode);
ItemRef* fld_ref_for_element(ItemRef* ref, ElementRecord* element, int occurrence, int mode);
ItemRef* fld_ref_for_widget(ItemRef* ref, FieldRecord* field, int mode);
ItemRef* fld_ref_for_widget_occ(ItemRef* ref, FieldRecord* field, int occurrence, int mode);
// A selection group (object kind 1) or a field widget (kind 2); with
// follow_link a local-data-block link is followed.
ItemRef* fld_ref_for_object(ItemRef* ref, void* object, int occurrence, int mode, int follow_link);
// Fills kind, flags, attribute and data from an element (no LDB link).
ItemRef* fld_ref_fill_from_element(ItemRef* ref, ElementRecord* element, int occurrence, int mode);

// ---- Access ----------------------------------------------------------------------

// Copies the value (at most the item length, trimmed: leading blanks of a
// right-justified item, trailing blanks of others, both for a centred widget)
// into buffer (null: only measures) and terminates it. Its length; -1 for a
// null reference; 0 with an empty buffer when there is no data.
int fld_ref_get_text(char* buffer, const ItemRef* ref);
// The same for an element's current text.
int fld_elem_get_text(char* buffer, const ElementRecord* element);
// Moves the reference to another occurrence of the same item; ref or null.
ItemRef* fld_ref_seek(ItemRef* ref, int occurrence, int mode);
// Writes the value and the four flag bytes back to the item's storage (into the
// linked entry when linked); notify tells the transaction manager of stored
// occurrences. 0, or -1.
int fld_ref_store(ItemRef* ref, int notify);
// The item's screen: its screen field, else the element's, else the current one.
ScreenRecord* fld_ref_screen(const ItemRef* ref);
// Moves a spanning reference to the same item in the next window down the
// stack, then in the local data blocks; null when there is none.
ItemRef* fld_ref_next_match(ItemRef* ref, int mode);

// The window whose screen has that name (the instance-th match counting from
// the top, 0 and 1 both the first): its window number (0 the base form) and the
// screen in *out; -1 when absent.
int fld_screen_find_by_name(const char* name, int instance, ScreenRecord** out);
// The window `number` steps above the base form; the number, or -1.
int fld_screen_find_by_number(int number, ScreenRecord** out);

// ---- Field helpers shared by the value modules -------------------------------------

// The value length of a field: its shifting length when it shifts, else its
// length; 4 less for radio buttons and check boxes. Never negative.
int fld_value_length(const FieldRecord* field);
// The element's 1-based index within its field.
int fld_elem_index(const ElementRecord* element);
// True when the field is a scrolling array whose store is reachable.
bool fld_has_scroll_store(const FieldRecord* field);
// Marks an element for repainting: its state and field and the screen.
void fld_elem_invalidate(ElementRecord* element);

// ---- Reference-taking text parsers (with the text utilities) -------------------------

// The item's value limited to its substring (start from 1), at most 255
// characters, in buffer (256 bytes); null when the start lies above 255.
char* txt_ref_value_text(const ItemRef* ref, char* buffer);
// Runs the reference parser at the cursor into parse and, unless mode is 2
// (parse only), builds a heap reference (fld_ref_new; parse->result). 0, or the
// parser's message number (32776 when nothing resolves). The cursor moves past
// the reference.
int fld_ref_parse(ItemRefParse* parse, const char** cursor, int field, int occurrence, int mode);
// A new heap reference for the reference at the cursor, or null.
ItemRef* fld_ref_parse_new(const char** cursor);
