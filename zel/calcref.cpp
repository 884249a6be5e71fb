// Calculator references: reference records, the scan actions that read names
// and their suffixes, the reduce actions of subscripts, substrings, screen
// qualifiers, properties and indirection, and the resolution of a reference
// to a value or to an object id.
#include "zel/calcref.h"

#include <cctype>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>

#include "foundation/alloc.h"
#include "foundation/textutil.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/datetime.h"
#include "screens/fieldaccess.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/ldb.h"
#include "screens/screenrec.h"
#include "sm_msgs.h"
#include "zel/calc_engine.h"
#include "zel/calc_lex.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace {

constexpr int kRecordPoolSize = 3;
ItemRefParse* g_record_pool[kRecordPoolSize];
int g_record_pool_count = 0;

// Characters of a '@date(' literal that are read.
constexpr size_t kDateLiteralMax = 19;


bool is_reference_name_character(char c) {
    auto ch = static_cast<unsigned char>(c);
    if (ch == 0 || std::isspace(ch)) return false;
    return !std::ispunct(ch) || ch == '$' || ch == '.' || ch == '_';
}

// The length of the name at p; where ranges are allowed it stops before "..".
size_t name_length(const CalcContext* c, const char* p) {
    size_t n = 0;
    while (is_reference_name_character(p[n])) {
        if ((c->flags & CF_RANGES) != 0 && p[n] == '.' && p[n + 1] == '.') break;
        ++n;
    }
    return n;
}

bool has_subscript(const ItemRefParse* r) { return (r->subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) != 0; }

// Reads an unsigned decimal number, capped at INT_MAX; -1 when no digit stands there.
long long ref_read_decimal(const char** p) {
    if (!calc_lex::is_digit(**p)) return -1;
    long long n = 0;
    while (calc_lex::is_digit(**p)) {
        if (n <= INT_MAX) n = n * 10 + (**p - '0');
        ++*p;
    }
    return n > INT_MAX ? INT_MAX : n;
}

// A copy of a record to build an item from: the calculator cuts substrings
// itself, and the build must not leave a pointer to the caller's item behind.
ItemRefParse build_copy(const ItemRefParse* record) {
    ItemRefParse copy = *record;
    copy.substring_start = 0;
    copy.substring_length = 0;
    copy.result = nullptr;
    return copy;
}

// The message of a reference that could not be built.
int build_error(const ItemRefParse* record) {
    if (record->property_id > 0) {
        int pending = sm_prop_error();
        return pending < 0 ? pr_error_msg(pending) : CALC_E_REFERENCE;
    }
    return CALC_E_REFERENCE;
}

// Pops an operand that must be a single value, for subscripts and substrings.
CalcOperand* pop_integer(CalcContext* c, CalcOperand* node, int32_t* value) {
    if (calc_resolve(c, node, CALC_INTEGER) != 0) return nullptr;
    int error = calc_to_integer(&node->value);
    if (error != 0) {
        calc_fail(c, CALC_E_BRACKETS, node->position);
        return nullptr;
    }
    *value = node->value.v.integer;
    return node;
}

bool item_exists(CalcContext* c, const ItemRefParse* record) { return calc_item_exists(record, c->occurrence); }

// The occurrence a subscript value stands for: relative to the context's
// occurrence when it carried a sign. -1 when it is negative, or 0 with a sign.
long long subscript_value(const CalcContext* c, const CalcOperand* node, int32_t value) {
    if ((node->flags & OPND_SIGNED) == 0) return value;
    if (value == 0) return -1;
    return static_cast<long long>(c->occurrence) + value;
}

}  // namespace

// ---- Building items at compiled places -------------------------------------------------------

namespace {

// Whether a record is a plain name whose lookup goes from the Zel locals and
// module variables straight to the current screen's fields.
bool site_fits(const ItemRefParse* record) {
    return record->property_id == 0 && record->object_id == 0 &&
           (record->name_kind & REF_NAME_KIND_MASK) == REF_PARSE_NAME && record->name[0] != '\0' &&
           record->name[0] != '@' && record->scope == SCOPE_NONE && (record->subscript_flags & REF_SUB_ELEMENT) == 0;
}

// Notes the current frame and bindings as those the site's note was found in.
void site_stamp(CalcRefSite* site) {
    const ZelFrame* frame = zel_current_frame;
    site->frame = frame;
    site->binding = zel_binding_generation;
    site->shared_moves = zel_binding_shared_moves;
    site->frame_stamp = frame != nullptr ? frame->binding_stamp : 0;
    site->shape = frame != nullptr ? zel_frame_shape(frame) : 0;
    site->shape_module = frame != nullptr ? frame->module_variables : nullptr;
}

// Whether a global's note (see CalcRefSite::global) holds in the current
// frame because it is a new frame of the shape and module table the note
// was found in, with nothing moved since that may bind a name anew: its
// locals have the names that frame's had, so none has the global's name.
// The frame is noted then.
bool site_shape_holds(CalcRefSite* site) {
    const ZelFrame* frame = zel_current_frame;
    if (frame == nullptr || site->shape == 0 || site->shared_moves != zel_binding_shared_moves ||
        site->shape != zel_frame_shape(frame) || site->shape_module != frame->module_variables) {
        return false;
    }
    site_stamp(site);
    return true;
}

// Whether the frame and its names are what the site's note was found in:
// the same frame, and the binding generation as it was, or moved only by
// calls that ran and returned without moving what the frame's names stand
// for (see zel_binding_shared_moves), which takes the generation up.
bool site_frame_holds(CalcRefSite* site) {
    const ZelFrame* frame = zel_current_frame;
    if (site->frame != frame) return false;
    if (site->binding == zel_binding_generation) return true;
    if (frame == nullptr || site->shared_moves != zel_binding_shared_moves ||
        site->frame_stamp != frame->binding_stamp) {
        return false;
    }
    site->binding = zel_binding_generation;
    return true;
}

// Whether the presence bits of the current frame's tables tell that none
// of them holds a variable of the site's name (a global's note then holds
// in this frame as it did in the one it was found in); the frame is noted
// then.
bool global_unhidden_here(CalcRefSite* site) {
    if (!zel_var_hooks_installed() || !zel_var_frame_lacks(site->name_hash)) return false;
    site_stamp(site);
    return true;
}

// Whether no Zel local or module variable of the site's name can be seen: asked
// of the variable tables only when the frame or the names it holds moved.
bool no_variable_of(CalcRefSite* site, const char* name) {
    if (site_frame_holds(site)) return true;
    if (!zel_var_hooks_installed() || zel_var_frame_find(name, site->name_hash) != nullptr) return false;
    site_stamp(site);
    return true;
}

// An entry of a block is noted for one occurrence given by a subscript (an
// item without one is moved to the context's occurrence as it is built).
bool entry_fits(const ItemRefParse* record) {
    return (record->subscript_flags & (REF_SUB_PRESENT | REF_SUB_ALL)) == REF_SUB_PRESENT;
}

// A global's note (see CalcRefSite::global) once the frame or the bindings
// moved: the name is still no Zel variable of the frame and still the
// global's.
[[gnu::noinline]] bool global_still(CalcRefSite* site, const char* name) {
    if (zel_var_frame_find(name, site->name_hash) != nullptr) return false;
    if (site->globals != zel_globals_generation) {
        if (zel_var_global_find(name, site->name_hash) != site->variable) return false;
        site->globals = zel_globals_generation;
    }
    site_stamp(site);
    return true;
}

// Whether a site's note holds for a record that fits it (see site_fits) and
// names name, an entry's note only when entry_fits.
bool site_holds_for(CalcRefSite* site, const char* name, bool entry_fits) {
    // (A variable's note is taken again when the screens' names moved, too.)
    if (site->names != scr_names_generation) return false;
    if (site->global) {
        if (!calc_site_global_unhidden(site)) return false;
        if (site->globals == zel_globals_generation && (site_frame_holds(site) || site_shape_holds(site))) return true;
        return global_still(site, name);
    }
    // A Zel local or module variable comes before every field: it stays the
    // name's while the frame and the names it holds are what they were.
    if (site->variable != nullptr) return site_frame_holds(site);
    if (site->screen != scr_current()) return false;
    if (site->widget == nullptr) {
        // The screen's groups are not in its name index: none may have come.
        const ScreenRecord* screen = scr_current();
        if (site->ldb != ldb_generation() || !entry_fits || (screen != nullptr && screen->group_table_size > 1)) {
            return false;
        }
        // A global of the name, or the blocks' lookup, may have come.
        if (site->nothing && (site->globals != zel_globals_generation || (site->unhooked && ldb_hooks_installed()))) {
            return false;
        }
    }
    return no_variable_of(site, name);
}

bool site_holds(CalcRefSite* site, const ItemRefParse* record) {
    return site_fits(record) && site_holds_for(site, record->name, entry_fits(record));
}

// Notes where the name leads now: to the Zel local or module variable of the
// name; when none can be seen, to the global variable of the name that the
// lookup reaches, else to a named widget of the current screen,
// found through its name index, or, when the screen has no item of the name
// (no such widget and no groups), to an entry of the active blocks.
void site_note(CalcRefSite* site, const ItemRefParse* record) {
    site->names = 0;
    if (!site_fits(record) || !zel_var_hooks_installed()) return;
    const int hash = zel_name_hash(record->name);
    if (ZelVariable* variable = zel_var_frame_find(record->name, hash); variable != nullptr) {
        *site = CalcRefSite{};
        site->names = scr_names_generation;
        site->variable = variable;
        site->name_hash = hash;
        site_stamp(site);
        return;
    }
    ScreenRecord* screen = scr_current();
    if (screen != nullptr && (screen->named_field_count < 0 || screen->group_table_size > 1)) return;
    if (screen != nullptr && screen->named_field_count > 0 && screen->name_index == nullptr) return;
    // A global variable that the lookup reaches (no field, group or entry
    // of the name before it).
    if (CalcNamesWorld world; ZelVariable* global = calc_global_bound(record->name, hash, &world)) {
        *site = CalcRefSite{};
        site->names = world.names;
        site->screen = world.screen;
        site->ldb = world.ldb;
        site->variable = global;
        site->name_hash = hash;
        site->global = true;
        site->globals = zel_globals_generation;
        site_stamp(site);
        return;
    }
    FieldRecord* widget = scr_field_by_name(record->name, screen);
    if (widget != nullptr) {
        if (widget->elements == nullptr) return;
        *site = CalcRefSite{scr_names_generation, screen, widget, nullptr, 0, 0, nullptr,
                            zel_current_frame, zel_binding_generation, hash};
        site_stamp(site);
        return;
    }
    if (!entry_fits(record)) return;
    const bool hooked = ldb_hooks_installed();
    ScreenRecord* block = nullptr;
    const int entry = hooked ? ldb_find_entry(record->name, &block) : 0;
    if (entry == 0) {
        *site = CalcRefSite{scr_names_generation, screen, nullptr, nullptr, 0, ldb_generation(), nullptr,
                            zel_current_frame, zel_binding_generation, hash};
        site->nothing = true;
        site->unhooked = !hooked;
        site->globals = zel_globals_generation;
        site_stamp(site);
        return;
    }
    *site = CalcRefSite{scr_names_generation, screen, nullptr, block, entry, ldb_generation(), nullptr,
                        zel_current_frame, zel_binding_generation, hash};
    site_stamp(site);
}

// A variable's item at the record's occurrence, as the lookup by name fills
// it (no occurrence given: the first); null beyond its occurrences.
ItemRef* variable_item(ZelVariable* variable, const ItemRefParse* record, ItemRef* item) {
    const bool given = (record->subscript_flags & REF_SUB_PRESENT) != 0;
    const int occurrence = given ? record->subscript : 0;
    char* slot = zel_var_slot(variable, occurrence);
    if (slot == nullptr) return nullptr;
    zel_var_item(item, variable);
    item->flags = given ? REF_OCC_GIVEN : 0;
    item->occurrence = occurrence == 0 ? 1 : occurrence;
    item->data = slot;
    return item;
}

// The item through a note that holds: null when the place it leads to has no
// such occurrence (the lookup goes on past it then).
ItemRef* site_build(const CalcRefSite* site, const ItemRefParse* record, ItemRef* item, int occurrence, int mode) {
    if (site->variable != nullptr) return variable_item(site->variable, record, item);
    if (site->widget != nullptr) {
        return fld_ref_build_widget(record, item, scr_current(), site->widget, occurrence, mode);
    }
    return ldb_ref_for_entry(item, site->block, site->entry, record->subscript, mode);
}

}  // namespace

ZelVariable* calc_global_bound(const char* name, int hash, CalcNamesWorld* world) {
    if (!zel_var_hooks_installed() || name[0] == '\0' || name[0] == '@' || std::strlen(name) > REF_PARSE_NAME_MAX) {
        return nullptr;
    }
    ZelVariable* global = zel_var_global_find(name, hash);
    if (global == nullptr) return nullptr;
    // As site_note: a screen whose names its index cannot tell, or that has
    // groups, is asked by name every time.
    ScreenRecord* screen = scr_current();
    if (screen != nullptr && (screen->named_field_count < 0 || screen->group_table_size > 1 ||
                              (screen->named_field_count > 0 && screen->name_index == nullptr))) {
        return nullptr;
    }
    // The general lookup must reach the global: no field, group or block
    // entry of the name comes before it now.
    ItemRefParse record{};
    record.name_kind = REF_PARSE_NAME;
    record.scope = SCOPE_NONE;
    std::memcpy(record.name, name, std::strlen(name) + 1);
    ItemRef item;
    fld_ref_init(&item);
    const bool found =
        fld_ref_build_zel(&record, &item, 0, REF_READ) != nullptr && item.kind == REF_VARIABLE && item.object == global;
    fld_ref_free(&item, 0);
    if (!found) return nullptr;
    *world = CalcNamesWorld{scr_names_generation, screen, ldb_generation()};
    return global;
}

bool calc_names_world_holds(const CalcNamesWorld& world) {
    return world.names == scr_names_generation && world.screen == scr_current() && world.ldb == ldb_generation();
}

ItemRef* calc_ref_build(const ItemRefParse* record, ItemRef* item, int occurrence, int mode, char* lent) {
    CalcRefSite* site = record->site;
    // (A name that led nowhere is built by the general steps, which report it.)
    if (site != nullptr && !site->nothing && site_holds(site, record)) {
        if (lent != nullptr) {
            item->data = lent;
            item->flags |= REF_LENT;
        }
        if (site_build(site, record, item, occurrence, mode) != nullptr) {
            // The calculator cuts substrings itself (as build_copy leaves them out).
            item->substring_start = 0;
            item->substring_length = 0;
            return item;
        }
        fld_ref_init(item);
    }
    ItemRefParse copy = build_copy(record);
    copy.site = nullptr;
    ItemRef* built = fld_ref_build_zel(&copy, item, occurrence, mode);
    if (site != nullptr) site_note(site, record);
    return built;
}

int calc_ref_text(const ItemRefParse* record, int occurrence, char* text, const unsigned char** amount_edit) {
    // An occurrence of a widget the place's note leads to is read where its
    // text lies, when nothing but the text is asked for.
    if (CalcRefSite* site = record->site; site != nullptr && amount_edit == nullptr &&
                                          (record->subscript_flags & REF_SUB_PRESENT) != 0 && record->subscript >= 1 &&
                                          site_holds(site, record) && site->widget != nullptr) {
        if (const int length = fld_widget_text_at(scr_current(), site->widget, record->subscript, text); length >= 0) {
            return length;
        }
    }
    ItemRef item;
    fld_ref_init(&item);
    // The item's text is trimmed into text: it may be fetched there too.
    if (calc_ref_build(record, &item, occurrence, REF_READ, text) == nullptr) return -1;
    int length = fld_ref_get_text(text, &item);
    if (length < 0) length = 0;
    if (amount_edit != nullptr) *amount_edit = calc_item_attribute(&item, CALC_ATTR_AMOUNT_EDIT);
    fld_ref_free(&item, 0);
    return length;
}

bool calc_ref_put_stored(const ItemRefParse* record, const char* text) {
    CalcRefSite* site = record->site;
    return site != nullptr && (record->subscript_flags & REF_SUB_PRESENT) != 0 && record->subscript >= 1 &&
           record->substring_start == 0 && site_holds(site, record) && site->widget != nullptr &&
           fld_widget_put_stored(scr_current(), site->widget, record->subscript, text) == 0;
}

ItemRefParse* calc_subscripted_record(const char* name, size_t length, int32_t subscript, CalcRefSite* site) {
    // (An empty name is no name the compiler takes.)
    ItemRefParse* record = length > 0 ? calc_ref_record_new() : nullptr;
    if (record == nullptr) return nullptr;
    // As the scanner names it and the subscript's reduce gives its occurrence.
    record->name_kind = REF_PARSE_NAME;
    const size_t kept = length > static_cast<size_t>(REF_PARSE_NAME_MAX) ? REF_PARSE_NAME_MAX : length;
    std::memcpy(record->name, name, kept);
    record->name[kept] = '\0';
    record->subscript_flags |= REF_SUB_PRESENT;
    record->subscript = subscript;
    record->site = site;
    return record;
}

namespace {

// Whether the note of a compiled place of "name[subscript]" holds and leads
// to a widget, asked without a record: such a record fits a site whole (a
// name read to its end, no '@'), and an entry's note as well.
FieldRecord* subscripted_widget(const char* name, size_t length, int32_t subscript, CalcRefSite* site) {
    if (site == nullptr || subscript < 1 || length == 0 || length > static_cast<size_t>(REF_PARSE_NAME_MAX) ||
        name[0] == '@') {
        return nullptr;
    }
    // The name is read (terminated) only when the frame or the bindings moved.
    char kept[REF_PARSE_NAME_MAX + 1];
    if (!site_frame_holds(site)) {
        std::memcpy(kept, name, length);
        kept[length] = '\0';
        name = kept;
    }
    return site_holds_for(site, name, true) ? site->widget : nullptr;
}

}  // namespace

int calc_subscripted_store_text(const char* name, size_t length, int32_t subscript, CalcRefSite* site,
                                int occurrence, const char* text) {
    // A value that reads as a number is stored as one.
    if (text[0] == '\0' || calc_number_kind(text, nullptr) != CALC_FIELD_TEXT) return -1;
    if (FieldRecord* widget = subscripted_widget(name, length, subscript, site);
        widget != nullptr && fld_widget_put_stored(scr_current(), widget, subscript, text) == 0) {
        return 0;
    }
    // (The record's put without an item is the one just tried.)
    ItemRefParse* record = calc_subscripted_record(name, length, subscript, site);
    if (record == nullptr) return -1;
    const int result = calc_store_string_by_item(record, occurrence, text);
    calc_ref_record_free(record);
    return result;
}

int calc_subscripted_store_string(const char* name, size_t length, int32_t subscript, CalcRefSite* site,
                                  int occurrence, const char* text) {
    ItemRefParse* record = calc_subscripted_record(name, length, subscript, site);
    if (record == nullptr) return -1;
    const int result = calc_store_string(record, occurrence, text);
    calc_ref_record_free(record);
    return result;
}

int calc_subscripted_text(const char* name, size_t length, int32_t subscript, CalcRefSite* site, int occurrence,
                          char* text) {
    // A widget's occurrence, read without a record where the note leads to one.
    if (FieldRecord* widget = subscripted_widget(name, length, subscript, site); widget != nullptr) {
        if (const int n = fld_widget_text_at(scr_current(), widget, subscript, text); n >= 0) return n;
    }
    ItemRefParse* record = calc_subscripted_record(name, length, subscript, site);
    if (record == nullptr) return -1;
    const int result = calc_ref_text(record, occurrence, text, nullptr);
    calc_ref_record_free(record);
    return result;
}

// ---- Records --------------------------------------------------------------------------------

// A record taken from the pool is cleared but for the scope name past its
// first byte: the name is read only under a scope that names a screen or a
// block, and the scanner writes the name with its terminator whenever it
// sets such a scope.
// That leaves the bulk of the record (the scope name's room) untouched on
// every reference the calculator makes.
static_assert(offsetof(ItemRefParse, scope_number) ==
              offsetof(ItemRefParse, scope_name) + sizeof(ItemRefParse::scope_name));

ItemRefParse* calc_ref_record_new() {
    if (g_record_pool_count == 0) {
        auto* record = static_cast<ItemRefParse*>(sm_fmalloc(sizeof(ItemRefParse)));
        if (record != nullptr) *record = ItemRefParse{};
        return record;
    }
    ItemRefParse* record = g_record_pool[--g_record_pool_count];
    auto* bytes = reinterpret_cast<unsigned char*>(record);
    std::memset(bytes, 0, offsetof(ItemRefParse, scope_name) + 1);
    std::memset(bytes + offsetof(ItemRefParse, scope_number), 0,
                sizeof(ItemRefParse) - offsetof(ItemRefParse, scope_number));
    return record;
}

void calc_ref_record_free(ItemRefParse* record) {
    if (record == nullptr) return;
    // The calculator builds items on the stack and never leaves them in a
    // record; a result here is not the record's to free.
    record->result = nullptr;
    if (g_record_pool_count < kRecordPoolSize) {
        g_record_pool[g_record_pool_count++] = record;
        return;
    }
    sm_ffree(record);
}

int calc_make_reference(CalcContext* context, CalcOperand* node, uint8_t name_kind, const char* name,
                        size_t length) {
    ItemRefParse* record = calc_ref_record_new();
    if (record == nullptr) return calc_fail(context, CALC_E_MEMORY, node->position);
    record->name_kind = name_kind;
    size_t kept = length > static_cast<size_t>(REF_PARSE_NAME_MAX) ? REF_PARSE_NAME_MAX : length;
    std::memcpy(record->name, name, kept);
    record->name[kept] = '\0';
    if (name_kind == REF_PARSE_NAME && length == 0) record->parser_marks |= CALC_MARK_EMPTY;
    calc_value_free(&node->value);
    node->value.v.ref = record;
    node->value.type = CALC_REFERENCE;
    return 0;
}

const unsigned char* calc_item_attribute(const ItemRef* ref, int code) {
    if (ref == nullptr || ref->object == nullptr) return nullptr;
    int kind = ref_kind(ref->kind);
    if (kind != REF_ELEMENT && kind != REF_SHOWN_OCC && kind != REF_STORED_OCC) return nullptr;
    const auto* element = static_cast<const ElementRecord*>(ref->object);
    if (element->field == nullptr) return nullptr;
    return edit_find(element->field->header.ext, code);
}

long calc_date_day_number(const char* edit, const char* text) {
    if (edit == nullptr || text == nullptr) return -1;
    if (dt_parse(edit, text) != 0 || dt_check_date() != 0) return -1;
    return dt_day_number(dt_work());
}

// ---- Scan actions ---------------------------------------------------------------------------

int calc_scan_name(CalcContext* c, int) {
    const char* p = c->cursor;
    size_t length = name_length(c, p);
    if (length == 0) {
        calc_fail(c, CALC_E_REFERENCE, p);
        return -1;
    }
    CalcOperand* node = calc_push_operand(c, p);
    if (node == nullptr || calc_make_reference(c, node, REF_PARSE_NAME, p, length) != 0) return -1;
    c->cursor = p + length;
    return -1;
}

int calc_scan_star(CalcContext* c, int) {
    CalcOperand* node = calc_push_operand(c, c->cursor);
    if (node == nullptr || calc_make_reference(c, node, REF_PARSE_NAME, "*", 1) != 0) return -1;
    c->cursor += 1;
    return -1;
}

// '#n', '#+n', '#-n': a field number, the signed forms counted from the
// context's field.
int calc_scan_field_number(CalcContext* c, int) {
    const char* start = c->cursor;
    const char* p = start + 1;
    int sign = 0;
    if (*p == '+' || *p == '-') sign = *p++ == '+' ? 1 : -1;
    long long n = ref_read_decimal(&p);
    long long number = n;
    if (sign != 0) number = c->field != 0 ? c->field + sign * n : -1;
    if (n < 0 || number < 1 || number > INT_MAX) {
        calc_fail(c, CALC_E_REFERENCE, start);
        return -1;
    }
    CalcOperand* node = calc_push_operand(c, start);
    if (node == nullptr || calc_make_reference(c, node, REF_PARSE_NUMBER, "", 0) != 0) return -1;
    ItemRefParse* record = node->value.v.ref;
    record->number = static_cast<int32_t>(number);
    if (sign != 0) {
        record->parser_marks |= CALC_MARK_SIGNED;
        node->flags |= OPND_SIGNED;
    }
    c->cursor = p;
    return -1;
}

// "@" where an operand is expected: a '@date(' literal, else a name that keeps
// its "@".
int calc_scan_at_name(CalcContext* c, int) {
    const char* start = c->cursor;
    static constexpr char kDateLiteral[] = "@date(";
    constexpr size_t kDateLength = sizeof kDateLiteral - 1;
    if (std::strncmp(start, kDateLiteral, kDateLength) == 0 && calc_lex::is_digit(start[kDateLength])) {
        const char* text = start + kDateLength;
        const char* close = std::strchr(text, ')');
        if (close == nullptr) {
            calc_fail(c, CALC_E_PAREN, start);
            return -1;
        }
        size_t length = static_cast<size_t>(close - text);
        std::string date(text, length > kDateLiteralMax ? kDateLiteralMax : length);
        long day = calc_date_day_number(sm_msg_get(CALC_MSG_DATE_FORMAT), date.c_str());
        if (day < 0 || day > INT32_MAX) {
            calc_fail(c, CALC_E_DATE, start);
            return -1;
        }
        CalcOperand* node = calc_push_operand(c, start);
        if (node == nullptr) return -1;
        calc_value_set_integer(&node->value, static_cast<int32_t>(day));
        c->cursor = close + 1;
        return -1;
    }
    size_t length = 1 + name_length(c, start + 1);
    CalcOperand* node = calc_push_operand(c, start);
    if (node == nullptr || calc_make_reference(c, node, REF_PARSE_NAME, start, length) != 0) return -1;
    c->cursor = start + length;
    return -1;
}

// Whether a site's notes hold now for a name: the current screen, its names
// and the local data blocks are as they were, the context occurrence is the
// one the name was looked up at (a field of fewer occurrences has an item at
// some and none at others), the screen's names are found through its index
// (or it has none) and it has no groups (whose names are read from each
// group), and Zel's own variables are reached through the hooks asked here.
bool calc_call_site_holds(const CalcCallSite* site, int occurrence) {
    if (!site->noted || site->names != scr_names_generation || site->ldb != ldb_generation() ||
        site->occurrence != occurrence) {
        return false;
    }
    const ScreenRecord* screen = scr_current();
    if (site->screen != screen) return false;
    if (screen != nullptr && (screen->named_field_count < 0 || screen->group_table_size > 1)) return false;
    return zel_var_hooks_installed();
}

bool calc_item_exists(const ItemRefParse* record, int occurrence) {
    ItemRefParse copy = build_copy(record);
    ItemRef item;
    fld_ref_init(&item);
    const bool found = fld_ref_build_zel(&copy, &item, occurrence, REF_WHOLE) != nullptr;
    fld_ref_free(&item, 0);
    return found;
}

bool calc_call_site_takes(const CalcCallSite* site, const char* name, int occurrence) {
    return calc_call_site_holds(site, occurrence) && !zel_var_name_seen(name, site->name_hash);
}

// "(" after an operand: an @-function call, a substring or a call.
int calc_scan_open_paren(CalcContext* c, int) { return calc_open_paren_at(c, nullptr); }

int calc_open_paren_at(CalcContext* c, CalcCallSite* site) {
    CalcOperand* top = c->operands;
    if (!calc_is_reference(top)) {
        calc_fail(c, CALC_E_MISMATCH, c->cursor);
        return -1;
    }
    const ItemRefParse* record = top->value.v.ref;
    bool plain_name = record->name_kind == REF_PARSE_NAME && record->object_id == 0 && record->property_id == 0;
    if (plain_name && record->name[0] == '@' && calc_function_find(record->name + 1) != nullptr) return ROW_AT_CALL;
    const CalcOperator* before = c->operators;
    if (before != nullptr && before->row == ROW_ARROW) return ROW_SUBSTRING;
    if (before == nullptr && (c->flags & (CF_TARGET | CF_REFERENCE)) != 0) return ROW_SUBSTRING;
    if (!plain_name) return ROW_SUBSTRING;
    if (calc_check_only(c) || (record->parser_marks & CALC_MARK_EMPTY) != 0) return ROW_CALL;
    if (site == nullptr || record->name[0] == '@') return item_exists(c, record) ? ROW_SUBSTRING : ROW_CALL;
    if (calc_call_site_holds(site, c->occurrence) && !zel_var_name_seen(record->name, site->name_hash)) return ROW_CALL;
    site->noted = false;
    if (item_exists(c, record)) return ROW_SUBSTRING;
    *site = CalcCallSite{true,      scr_names_generation, ldb_generation(), scr_current(), zel_name_hash(record->name),
                         site->call, c->occurrence};
    return ROW_CALL;
}

// "[" and "[[": allowed on a reference without a subscript (or on a property,
// whose item it then gives); anywhere else the expression ends before it.
int calc_scan_subscript(CalcContext* c, int row) {
    CalcOperand* top = c->operands;
    if (!calc_is_reference(top)) {
        c->stopped = true;
        return -1;
    }
    const ItemRefParse* record = top->value.v.ref;
    if (record->property_id == 0 && has_subscript(record)) {
        c->stopped = true;
        return -1;
    }
    return row;
}

// 'name@screen', 'name@#n', 'name@*', 'name@@block', 'name@@*'.
int calc_scan_scope(CalcContext* c, int row) {
    const char* at = c->cursor;
    if (at > c->start && txt_is_space(at[-1])) {
        c->stopped = true;  // a blank before the "@" ends the expression
        return -1;
    }
    CalcOperand* top = c->operands;
    if (!calc_is_reference(top) || top->value.v.ref->scope != SCOPE_NONE || top->value.v.ref->object_id != 0 ||
        top->value.v.ref->property_id != 0) {
        calc_fail(c, CALC_E_MISMATCH, at);
        return -1;
    }
    ItemRefParse* record = top->value.v.ref;
    if (row == ROW_LDB_SCOPE) {
        const char* p = at + 2;
        if (*p == '*') {
            record->scope = SCOPE_ALL_LDBS;
            c->cursor = p + 1;
            return -1;
        }
        size_t length = 0;
        while (is_reference_name_character(p[length])) ++length;
        if (length == 0) {
            calc_fail(c, CALC_E_MISMATCH, at);
            return -1;
        }
        size_t kept = length > static_cast<size_t>(REF_PARSE_SCOPE_MAX) ? REF_PARSE_SCOPE_MAX : length;
        std::memcpy(record->scope_name, p, kept);
        record->scope_name[kept] = '\0';
        record->scope = SCOPE_LDB;
        c->cursor = p + length;
        return -1;
    }
    const char* p = at + 1;
    char name[TXT_WINDOW_NAME_MAX + 1] = "";
    int number = -1;
    if (*p != '\0' && !txt_is_space(*p)) number = txt_parse_window_ref(&p, name);
    if (number < 0) {
        calc_fail(c, CALC_E_MISMATCH, at);
        return -1;
    }
    if (std::strcmp(name, "*") == 0) {
        record->scope = SCOPE_ALL_WINDOWS;
    } else if (name[0] != '\0') {
        record->scope = SCOPE_WINDOW;
        size_t length = std::strlen(name);
        size_t kept = length > static_cast<size_t>(REF_PARSE_SCOPE_MAX) ? REF_PARSE_SCOPE_MAX : length;
        std::memcpy(record->scope_name, name, kept);
        record->scope_name[kept] = '\0';
    } else {
        record->scope = SCOPE_WINDOW_NUMBER;
        record->scope_number = number;
    }
    c->cursor = p;
    return -1;
}

// ---- Reduce actions --------------------------------------------------------------------------

// '[n]', '[[n]]', '[]', '[n..m]'.
int calc_reduce_subscript(CalcContext* c, CalcOperator* entry) {
    CalcOperand* sub = calc_pop_operand(c);
    CalcOperand* target = calc_pop_operand(c);
    auto fail = [&](int error, const char* position) {
        calc_free_operand(sub);
        calc_free_operand(target);
        return calc_fail(c, error, position);
    };
    if (sub == nullptr || !calc_is_reference(target)) return fail(CALC_E_MISMATCH, entry->position);
    if (sub->arg_count > 1) return fail(CALC_E_BRACKETS, sub->position);
    ItemRefParse* record = target->value.v.ref;
    bool element = entry->row == ROW_ELEMENT_SUB;
    bool all = (sub->flags & OPND_EMPTY) != 0;
    long long first = 0;
    long long last = 0;
    bool range = (sub->flags & OPND_RANGE) != 0;
    if (!all) {
        CalcOperand* end = sub->next_arg;
        sub->next_arg = nullptr;
        int32_t value = 0;
        if (pop_integer(c, sub, &value) == nullptr) {
            calc_free_operand(end);
            return fail(c->error, sub->position);
        }
        first = subscript_value(c, sub, value);
        if (range) {
            if ((end->flags & OPND_EMPTY) != 0) {
                last = INT_MAX;
            } else if (pop_integer(c, end, &value) == nullptr) {
                calc_free_operand(end);
                return fail(c->error, sub->position);
            } else {
                last = subscript_value(c, end, value);
            }
            calc_free_operand(end);
            if (last < 0 || last > INT_MAX) return fail(CALC_E_BRACKETS, sub->position);
        }
        if (first < 0 || first > INT_MAX) return fail(CALC_E_BRACKETS, sub->position);
    }

    if (record->property_id > 0 && (record->parser_marks & CALC_MARK_PROPERTY) == 0) {
        if (record->property_index != 0 || range) return fail(CALC_E_BRACKETS, entry->position);
        record->property_index = all ? -1 : static_cast<int32_t>(first);
    } else {
        if (has_subscript(record)) return fail(CALC_E_BRACKETS, entry->position);
        if (element && record->object_id != 0 && !calc_check_only(c)) {
            ObjectId id = pr_id_convert(CALC_ID_REGISTRY | PR_ID_ELEMENT, CALC_ID_REGISTRY, record->object_id);
            if (id < 0) return fail(CALC_E_OBJECT, entry->position);
            record->object_id = id;
        }
        if (all) {
            record->subscript_flags |= REF_SUB_ALL;
        } else {
            record->subscript_flags |= REF_SUB_PRESENT;
            record->subscript = static_cast<int32_t>(first);
            if (range) record->subscript_end = static_cast<int32_t>(last);
        }
        if (element) record->subscript_flags |= REF_SUB_ELEMENT;
    }
    calc_free_operand(sub);
    calc_repush_operand(c, target);
    return 0;
}

// 'name(start, length)'.
int calc_reduce_substring(CalcContext* c, CalcOperator* entry) {
    CalcOperand* args = calc_pop_operand(c);
    CalcOperand* target = calc_pop_operand(c);
    auto fail = [&](int error, const char* position) {
        calc_free_operand(args);
        calc_free_operand(target);
        return calc_fail(c, error, position);
    };
    if (args == nullptr || !calc_is_reference(target)) return fail(CALC_E_MISMATCH, entry->position);
    ItemRefParse* record = target->value.v.ref;
    bool named = record->name_kind != 0 || record->object_id != 0 || record->property_id > 0;
    if ((args->flags & OPND_EMPTY) != 0 || args->arg_count > 2 || record->substring_start != 0 || !named) {
        return fail(CALC_E_BRACKETS, entry->position);
    }
    CalcOperand* second = args->next_arg;
    args->next_arg = nullptr;
    int32_t start = 0;
    int32_t length = -1;
    bool ok = pop_integer(c, args, &start) != nullptr;
    if (ok && second != nullptr) ok = pop_integer(c, second, &length) != nullptr;
    calc_free_operand(second);
    if (!ok) return fail(c->error, entry->position);
    if (start < 1 || (second != nullptr && length < 0)) return fail(CALC_E_BRACKETS, entry->position);
    record->substring_start = start;
    record->substring_length = length;
    calc_free_operand(args);
    calc_repush_operand(c, target);
    return 0;
}

// 'screen!widget'.
int calc_reduce_qualifier(CalcContext* c, CalcOperator* entry) {
    CalcOperand* right = calc_pop_operand(c);
    CalcOperand* left = calc_pop_operand(c);
    auto fail = [&](int error, const char* position) {
        calc_free_operand(left);
        calc_free_operand(right);
        return calc_fail(c, error, position);
    };
    if (!calc_is_reference(left)) return fail(CALC_E_MISMATCH, left != nullptr ? left->position : entry->position);
    ObjectId screen = 0;
    if (calc_resolve_object(c, left->value.v.ref, true, 0, &screen) != 0) return fail(c->error, left->position);
    if (!calc_is_reference(right)) return fail(CALC_E_MISMATCH, right != nullptr ? right->position : entry->position);
    ObjectId id = 0;
    if (calc_resolve_object(c, right->value.v.ref, false, screen, &id) != 0) return fail(c->error, right->position);
    right->flags |= OPND_QUALIFIED;
    calc_free_operand(left);
    calc_repush_operand(c, right);
    return 0;
}

// 'object->property'.
int calc_reduce_property(CalcContext* c, CalcOperator* entry) {
    CalcOperand* right = calc_pop_operand(c);
    CalcOperand* left = calc_pop_operand(c);
    auto fail = [&](int error, const char* position) {
        calc_free_operand(left);
        calc_free_operand(right);
        return calc_fail(c, error, position);
    };
    const char* right_at = right != nullptr ? right->position : entry->position;
    if (!calc_is_reference(right)) return fail(CALC_E_PROPERTY, right_at);
    ItemRefParse* property = right->value.v.ref;
    bool made_by_function = (property->parser_marks & CALC_MARK_PROPERTY) != 0;
    bool plain_name = property->name_kind == REF_PARSE_NAME && property->object_id == 0 &&
                      property->scope == SCOPE_NONE && (property->subscript_flags & REF_SUB_ELEMENT) == 0 &&
                      property->property_id == 0;
    if (!made_by_function && !plain_name) return fail(CALC_E_PROPERTY, right_at);
    if (!calc_is_reference(left)) return fail(CALC_E_BRACKETS, left != nullptr ? left->position : entry->position);
    ItemRefParse* object = left->value.v.ref;
    if (object->property_id > 0 || object->substring_start != 0) return fail(CALC_E_BRACKETS, left->position);
    if (object->object_id == 0) {
        ObjectId id = 0;
        if (calc_resolve_object(c, object, false, 0, &id) != 0) return fail(c->error, left->position);
    }
    int property_id = property->property_id;
    if (!made_by_function) {
        property_id = pr_name_to_id(property->name);
        if (property_id <= 0) return fail(CALC_E_PROPERTY, right_at);
    }
    object->property_id = property_id;
    object->substring_start = property->substring_start;
    object->substring_length = property->substring_length;
    if ((property->subscript_flags & REF_SUB_ALL) != 0) {
        object->property_index = -1;
    } else if ((property->subscript_flags & REF_SUB_PRESENT) != 0) {
        object->property_index = property->subscript;
    }
    calc_free_operand(right);
    calc_repush_operand(c, left);
    return 0;
}

// ':' prefix: the operand's text is evaluated as an expression of its own.
int calc_reduce_indirect(CalcContext* c, CalcOperator* entry) {
    CalcOperand* node = calc_pop_operand(c);
    if (node == nullptr) return calc_fail(c, CALC_E_SYNTAX, entry->position);
    if ((node->flags & OPND_EMPTY) != 0 || node->arg_count > 1) {
        calc_free_operand(node);
        return calc_fail(c, CALC_E_BRACKETS, entry->position);
    }
    if (calc_resolve(c, node, CALC_STRING) != 0 || calc_to_string(&node->value) != 0) {
        calc_free_operand(node);
        return calc_fail(c, CALC_E_MISMATCH, entry->position);
    }
    if (calc_nesting() >= CALC_NESTING_MAX) {
        calc_free_operand(node);
        return calc_fail(c, CALC_E_SYNTAX, entry->position);
    }
    std::string text = node->value.v.text;
    CalcContext inner;
    calc_context_init(&inner, text.c_str(), 0, 0, static_cast<uint16_t>(CF_VALUE | (c->flags & CF_CHECK_ONLY)),
                      CT_TERMINATOR, nullptr);
    inner.cursor = txt_skip_blanks(inner.cursor);
    ++calc_nesting();
    int error = calc_run(&inner);
    --calc_nesting();
    if (error == 0 && *txt_skip_blanks(inner.cursor) != '\0') error = CALC_E_INDIRECT;
    // The result is a value read without the field and occurrence context, as
    // every reference inside the text is: a lone name reads the same as that
    // name inside a longer expression would.
    CalcOperand* result = error == 0 ? calc_pop_operand(&inner) : nullptr;
    if (result != nullptr && calc_resolve(&inner, result, CALC_ANY_VALUE) != 0) error = inner.error;
    if (error == 0 && result == nullptr) error = CALC_E_SYNTAX;
    if (error != 0) {
        if (result != nullptr) calc_free_operand(result);
        calc_context_release(&inner);
        calc_free_operand(node);
        return calc_fail(c, error, entry->position);
    }
    calc_value_move(&node->value, &result->value);
    node->flags = result->flags & OPND_SIGNED;
    node->position = entry->position;
    calc_free_operand(result);
    calc_context_release(&inner);
    calc_repush_operand(c, node);
    return 0;
}

// ---- Resolution ---------------------------------------------------------------------------

int calc_resolve(CalcContext* c, CalcOperand* node, uint32_t wanted) {
    if ((calc_type(&node->value) & CALC_REFERENCE_TYPES) == 0) {
        if ((node->flags & OPND_EMPTY) != 0) return calc_fail(c, CALC_E_SYNTAX, node->position);
        return 0;
    }
    if ((node->flags & OPND_EMPTY) != 0) return calc_fail(c, CALC_E_SYNTAX, node->position);
    ItemRefParse* record = node->value.v.ref;
    if (record == nullptr) return calc_fail(c, CALC_E_REFERENCE, node->position);

    if (calc_check_only(c)) {
        // An empty value of the wanted type.
        if ((wanted & CALC_FIELD_TEXT) != 0 || (wanted & CALC_ANY_VALUE) == 0) {
            calc_value_set_string(&node->value, "", CALC_FIELD_TEXT);
        } else if ((wanted & CALC_INTEGER) != 0) {
            calc_value_set_integer(&node->value, 0);
        } else if ((wanted & CALC_DOUBLE) != 0) {
            calc_value_set_double(&node->value, 0);
        } else if ((wanted & CALC_LOGICAL) != 0) {
            calc_value_set_logical(&node->value, false);
        } else {
            calc_value_set_string(&node->value, "", CALC_STRING);
        }
        return 0;
    }
    if ((record->parser_marks & CALC_MARK_EMPTY) != 0) {
        return calc_value_set_string(&node->value, "", CALC_FIELD_TEXT) != 0
                   ? calc_fail(c, CALC_E_MEMORY, node->position)
                   : 0;
    }

    char text[REF_VALUE_MAX + 1];
    const unsigned char* amount_edit = nullptr;
    int length = calc_ref_text(record, c->occurrence, text,
                               (wanted & (CALC_NUMBER_TYPES | CALC_FIELD_TEXT)) != 0 ? &amount_edit : nullptr);
    if (length < 0) return calc_fail(c, build_error(record), node->position);

    // A substring: from the start (1-based; beyond the text: empty), at most
    // the length.
    int start = record->substring_start;
    int offset = 0;
    if (start > 0) {
        offset = start - 1 < length ? start - 1 : length;
        length -= offset;
        if (record->substring_length >= 0 && record->substring_length < length) length = record->substring_length;
    }
    if (calc_value_set_text(&node->value, text + offset, static_cast<size_t>(length), CALC_FIELD_TEXT) != 0) {
        return calc_fail(c, CALC_E_MEMORY, node->position);
    }
    node->value.amount_edit = amount_edit;
    return 0;
}

int calc_resolve_object(CalcContext* c, ItemRefParse* record, bool as_screen, ObjectId screen, ObjectId* id) {
    if (record->object_id != 0 && record->property_id == 0) {
        *id = record->object_id;
        return 0;
    }
    bool named = record->name_kind == REF_PARSE_NAME || record->name_kind == REF_PARSE_NUMBER;
    if (record->scope != SCOPE_NONE || !named || record->property_id > 0) return calc_fail(c, CALC_E_MISMATCH, nullptr);
    ObjectId result = 1;
    if (!calc_check_only(c)) {
        int flags = CALC_ID_REGISTRY | ((record->subscript_flags & REF_SUB_ELEMENT) != 0 ? PR_ID_ELEMENT : 0);
        if (record->name_kind == REF_PARSE_NUMBER) {
            result = pr_id_widget_num(flags, screen, record->number);
            if (result < 0) return calc_fail(c, CALC_E_REFERENCE, nullptr);
        } else if (as_screen) {
            int instance = (record->subscript_flags & REF_SUB_PRESENT) != 0 ? record->subscript : 0;
            result = pr_id_screen_name(flags, record->name, instance);
            if (result < 0) result = pr_id_ldb_screen(flags, record->name);
            if (result < 0) return calc_fail(c, CALC_E_REFERENCE, nullptr);
            record->subscript_flags = 0;
            record->subscript = 0;
        } else {
            result = calc_resolvers_run(record->name, screen, flags);
            if (result == PR_E_OBJECT) return calc_fail(c, CALC_E_REFERENCE, nullptr);
            if (result < 0) return calc_fail(c, pr_error_msg(result), nullptr);
        }
    }
    record->object_id = result;
    record->name_kind = 0;
    record->name[0] = '\0';
    record->number = 0;
    record->parser_marks |= CALC_MARK_OBJECT;
    *id = result;
    return 0;
}

bool calc_site_global_unhidden(const CalcRefSite* site) {
    // A global comes after the fields, groups and entries: none of the
    // name may have come since.
    const ScreenRecord* screen = scr_current();
    return site->screen == screen && site->ldb == ldb_generation() &&
           (screen == nullptr || screen->group_table_size <= 1);
}

ZelVariable* calc_site_variable(CalcRefSite* site, const char* name) {
    if (site->names == scr_names_generation) {
        if (!site->global) {
            // A local or module variable; or a widget or entry, before which no
            // Zel variable of the name has come (null: the general steps then
            // build the item, and note it again when the note no longer holds).
            if (site->frame == zel_current_frame && site->binding == zel_binding_generation) return site->variable;
        } else if (calc_site_global_unhidden(site) && site->globals == zel_globals_generation &&
                   (site_frame_holds(site) || site_shape_holds(site) || global_unhidden_here(site))) {
            // A global the global table still holds under the name, which
            // no Zel variable of the frame hides.
            return site->variable;
        }
    }
    // A plain name, as the scanner reads it, with an occurrence given.
    const size_t length = std::strlen(name);
    if (length == 0 || length > static_cast<size_t>(REF_PARSE_NAME_MAX)) return nullptr;
    if (site->names != 0 && site_holds_for(site, name, true)) return site->variable;
    ItemRefParse record{};
    record.name_kind = REF_PARSE_NAME;
    record.scope = SCOPE_NONE;
    std::memcpy(record.name, name, length + 1);
    record.subscript_flags = REF_SUB_PRESENT;
    record.subscript = 1;
    site_note(site, &record);
    return site->names != 0 ? site->variable : nullptr;
}
