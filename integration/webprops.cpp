// The web-deployment property vocabulary, HTML names and the web property
// hook; see webprops.h.
#include "integration/webprops.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "props/attrlist.h"
#include "props/corehandlers.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/occprops.h"
#include "props/propapi.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"

namespace {

// ---- Storage ----------------------------------------------------------------------

constexpr int kCodeWeb = 'B';
constexpr int kCodeSplitterRows = 120;
constexpr int kCodeSplitterColumns = 121;
// The longest text store_text accepts, in bytes and without the closing zero. Longer values are
// refused with PR_E_RANGE, not cut.
constexpr size_t kTextMax = 251;
// The largest 32-bit int, given by the hook as the item limit of the multi-item properties.
constexpr int kUnlimited = 2147483647;

// Sub-codes.
enum : int {
    // The sub-code, together with the code 'B', is the key under which a value is stored in an
    // object's record chain. These numbers are independent of the property numbers below, and
    // records already stored under one would no longer be found if it changed.
    S_LINK = 31, S_JAVASCRIPT = 32, S_HTML_TEMPLATE = 33, S_ON_BLUR = 34, S_ON_CHANGE = 35, S_ON_CLICK = 36,
    S_ON_FOCUS = 37, S_ON_LOAD = 38, S_ON_MOUSE_OVER = 39, S_ON_SELECT = 40, S_ON_SUBMIT = 41, S_ON_UNLOAD = 42,
    S_PREFIX_MARKUP = 43, S_ATTRIBUTES = 44, S_SUFFIX_MARKUP = 45, S_HEAD_MARKUP = 46, S_BODY_ATTRIBUTES = 47,
    S_FORM_ATTRIBUTES = 48, S_IMAGE_MAP = 49, S_SECURE_POST = 50, S_LINK_ATTRIBUTES = 51, S_AUTO_EXPAND = 52,
    S_TARGET = 53, S_DISPLAY_WINDOW = 54, S_EXPORT_TO_HTML = 55, S_TARGET_DEFAULT = 56, S_ON_MOUSE_OUT = 57,
    S_SCROLL_BUTTONS = 58, S_INS_DEL_BUTTONS = 59, S_JAVA_CLASS = 60, S_CODEBASE = 61, S_VBSCRIPT = 62,
    S_SUBMIT = 63, S_STYLESHEET_SOURCE = 64, S_STYLESHEET_TYPE = 65, S_STYLESHEET_DATA = 66,
    S_STYLESHEET_LINK = 67, S_RADIO_BUTTONS = 68, S_ITEM_LINK = 69, S_FRAME_NOFRAMES = 70,
    S_FRAME_NOBORDER = 71, S_FRAME_SCROLLING = 72, S_FRAME_NORESIZE = 73, S_FRAME_MARGIN_HEIGHT = 74,
    S_FRAME_MARGIN_WIDTH = 75, S_FRAME_SPACING = 76,
};

enum : int {
    // Numbered consecutively from 9217, so the order of the names decides their values, and
    // kWebNames repeats those values as literals. A name inserted in the middle would shift all
    // that follow.
    P_LINK = 9217, P_HTML_TEMPLATE, P_ON_BLUR, P_ON_CHANGE, P_ON_CLICK, P_ON_FOCUS, P_ON_LOAD, P_ON_MOUSE_OVER,
    P_ON_SELECT, P_ON_SUBMIT, P_ON_UNLOAD, P_PREFIX_MARKUP, P_ATTRIBUTES, P_SUFFIX_MARKUP, P_HEAD_MARKUP,
    P_BODY_ATTRIBUTES, P_FORM_ATTRIBUTES, P_IMAGE_MAP, P_SECURE_POST, P_JAVASCRIPT, P_LINK_ATTRIBUTES,
    P_AUTO_EXPAND, P_TARGET, P_DISPLAY_WINDOW, P_EXPORT_TO_HTML, P_TARGET_DEFAULT, P_ON_MOUSE_OUT,
    P_SCROLL_BUTTONS, P_INS_DEL_BUTTONS, P_JAVA_CLASS, P_CODEBASE, P_VBSCRIPT, P_HTML_NAME, P_WEBID, P_SUBMIT,
    P_STYLESHEET_SOURCE, P_STYLESHEET_TYPE, P_STYLESHEET_DATA, P_STYLESHEET_LINK, P_RADIO_BUTTONS,
    P_PREVIOUS_FORM, P_ITEM_LINK, P_HTML_MAX_LOOP, P_HTML_MAX_NEST, P_FRAME_NOFRAMES, P_FRAME_NOBORDER,
    P_FRAME_ROW_HEIGHT, P_FRAME_COL_WIDTH, P_FRAME_SCROLLING, P_FRAME_NORESIZE, P_FRAME_MARGIN_HEIGHT,
    P_FRAME_MARGIN_WIDTH, P_FRAME_SPACING,
};
// Catches a name added to or dropped from the list above, since the last value would move. Two
// names swapped inside the list would still pass.
static_assert(P_FRAME_SPACING == 9269);

// Core properties the vocabulary reads.
constexpr int kPropActive = 122;
constexpr int kPropFocusProtection = 53;
constexpr int kPropInputProtection = 327;
constexpr int kPropListboxType = 358;
constexpr int kPropActivePixmap = 3100;
constexpr int kPropSplitterRows = 450;
constexpr int kPropSplitterColumns = 451;

// Application values.
struct WebApplication {
    // Held as a bare pointer, whereas the previous form is copied into a string of its own.
    const char* webid = nullptr;
    std::string previous_form;
    // Tells a form that was never set, read back as null, from one set to an empty text.
    bool has_previous_form = false;
    int max_loop = 1000;
    int max_nest = 20;
};
WebApplication g_app;

// Returns the address of the chain's head, not the head itself, so that a store can replace the
// first record.
ExtRecord** chain_of(PropRequest* r) { return &obj_header(r->object)->ext; }
// Keeps just the registry bits of the request, so that the nested property reads below look in the
// same registry as the request itself.
int registry_of(const PropRequest* r) { return static_cast<int>(r->flags & PR_F_REGISTRY); }
// The table row that matched the request carries the sub-code, which lets one getter serve many
// properties.
int sub_code(const PropRequest* r) { return r->row->code; }

// The text of the n-th record (n 0: the first) of a code and sub-code, or null.
const char* web_stored_text(ExtRecord* head, int code, int sub, int n) {
    int length = 0;
    const uint8_t* data = edit_find_nth(head, code, sub, n, &length);
    return data != nullptr ? reinterpret_cast<const char*>(data) : nullptr;
}

// Stores a text as the n-th item (0: the only one); an empty text removes it.
int store_text(ExtRecord** chain, int code, int sub, int n, const char* text) {
    // An empty text is never stored, so a property set to "" afterwards looks exactly like one
    // that was never set. The flag setters rely on this by passing null to go back to the default.
    if (text == nullptr || text[0] == '\0') {
        edit_put_at(chain, code, sub, n, nullptr, 0);
        return 0;
    }
    if (std::strlen(text) > kTextMax) return PR_E_RANGE;
    return edit_put_at(chain, code, sub, n, text, 0) < 0 ? PR_E_MALLOC : 0;
}

// A flag's stored value: present and reading as a non-zero number.
bool flag_stored(ExtRecord* head, int sub) {
    // A flag that is missing, or whose text doesn't start with a number, reads as false because
    // atoi then gives 0.
    const char* text = web_stored_text(head, kCodeWeb, sub, 0);
    return text != nullptr && std::atoi(text) != 0;
}

// ---- Access kinds ---------------------------------------------------------------------

int text_get(PropRequest* r) { return pr_value_str(r, web_stored_text(*chain_of(r), kCodeWeb, sub_code(r), 0)); }
int text_set(PropRequest* r) { return store_text(chain_of(r), kCodeWeb, sub_code(r), 0, r->str_value); }

// The items of a multi-item property: index 1 the first. Reading past the
// last record is PR_E_PROP_ITEM, so that a reader knows where the list ends;
// a set there appends.
int many_get(PropRequest* r) {
    const int n = r->index > 0 ? r->index : 1;
    const char* text = web_stored_text(*chain_of(r), kCodeWeb, sub_code(r), n);
    // The first item reads as null when missing, while a later one reports the end of the list. In
    // set mode a missing item must not be an error, or an item could never be appended.
    if (text == nullptr && !pr_set_mode(r) && n > 1) return PR_E_PROP_ITEM;
    return pr_value_str(r, text);
}
int many_set(PropRequest* r) {
    // Index 0 is treated as item 1, as in many_get, so a set without an index and a read without
    // one meet the same record.
    const int n = r->index > 0 ? r->index : 1;
    return store_text(chain_of(r), kCodeWeb, sub_code(r), n, r->str_value);
}

// Any non-empty item_link occurrence of a widget.
bool has_item_link(PropRequest* r) {
    if (r->kind != OBJ_KIND_WIDGET) return false;
    OccPropStore* store = pr_occ_find(static_cast<FieldRecord*>(r->object), P_ITEM_LINK);
    if (store == nullptr) return false;
    char buffer[OCC_VALUE_WIDTH + 1];
    // Occurrences count from 1 to in_use. One that can't be read is skipped like an empty one, and
    // the first text found ends the search.
    for (int k = 1; k <= store->in_use; ++k) {
        if (pr_occ_get(store, k, buffer) == 0 && buffer[0] != '\0') return true;
    }
    return false;
}

// True when the object leads somewhere: it has a link, an image map or at least one item link. The
// item links are looked up last because they need a walk over the occurrences.
bool linked(PropRequest* r) {
    ExtRecord* head = *chain_of(r);
    const char* link = web_stored_text(head, kCodeWeb, S_LINK, 0);
    const char* map = web_stored_text(head, kCodeWeb, S_IMAGE_MAP, 0);
    return (link != nullptr && link[0] != '\0') || (map != nullptr && map[0] != '\0') || has_item_link(r);
}

// Hides properties such as link_attributes and target while there is no link for them to act on.
// The stored text stays in the chain, and reads return it again once linked becomes true.
int linked_get(PropRequest* r) { return linked(r) ? text_get(r) : PR_E_PROP; }

// Asks the property interface for the pixmap instead of looking in the record chain, because it is
// a core property and not part of this vocabulary.
bool has_active_pixmap(PropRequest* r) {
    const char* pixmap = pr_get_str(registry_of(r), r->object_id, 0, kPropActivePixmap, 0);
    return pixmap != nullptr && pixmap[0] != '\0';
}

int pixmap_get(PropRequest* r) { return has_active_pixmap(r) ? text_get(r) : PR_E_PROP; }

int flag_get(PropRequest* r) { return pr_value_int(r, PR_T_BOOL, flag_stored(*chain_of(r), sub_code(r)) ? 1 : 0); }
int flag_set(PropRequest* r) {
    // True is stored as "1" and false by removing the record, so a false flag takes no space and
    // matches the state of an object that never had it.
    return store_text(chain_of(r), kCodeWeb, sub_code(r), 0, r->int_value != 0 ? "1" : nullptr);
}
int inverted_get(PropRequest* r) {
    // For properties that are on by default: the record marks the off state, so an object without
    // one reads as 1. Setting 0 stores "1", and setting 1 removes the record.
    return pr_value_int(r, PR_T_BOOL, flag_stored(*chain_of(r), sub_code(r)) ? 0 : 1);
}
int inverted_set(PropRequest* r) {
    return store_text(chain_of(r), kCodeWeb, sub_code(r), 0, r->int_value != 0 ? nullptr : "1");
}

int frame_scrolling_get(PropRequest* r) {
    const char* text = web_stored_text(*chain_of(r), kCodeWeb, S_FRAME_SCROLLING, 0);
    // 2 is the default and stands for a missing record, which is why the setter stores 0 and 1 as
    // text but removes the record for 2.
    return pr_value_int(r, PR_T_INT, text != nullptr ? std::atoi(text) : 2);
}
int frame_scrolling_set(PropRequest* r) {
    switch (r->int_value) {
        case 0: return store_text(chain_of(r), kCodeWeb, S_FRAME_SCROLLING, 0, "0");
        case 1: return store_text(chain_of(r), kCodeWeb, S_FRAME_SCROLLING, 0, "1");
        case 2: return store_text(chain_of(r), kCodeWeb, S_FRAME_SCROLLING, 0, nullptr);
        default: return PR_E_PROP_VAL;
    }
}

// A splitter's row (column) n: attribute 120 (121) with sub-code n - 1.
int frame_item(PropRequest* r, int* code) {
    const bool rows = r->property == P_FRAME_ROW_HEIGHT;
    *code = rows ? kCodeSplitterRows : kCodeSplitterColumns;
    const int count = pr_get_int(registry_of(r), r->object_id, 0, rows ? kPropSplitterRows : kPropSplitterColumns, 0);
    // The index wins over the item, so the row or column may be given either way.
    const int n = r->index > 0 ? r->index : r->item;
    // A splitter with a single row or column has no sizes to give. With three rows, 1 to 3 are
    // valid, and 0 or 4 answers PR_E_PROP_ITEM.
    if (count <= 1 || n < 1 || n > count) return PR_E_PROP_ITEM;
    return n;
}
int frame_item_get(PropRequest* r) {
    int code = 0;
    const int n = frame_item(r, &code);
    // A negative n is the error from frame_item and is handed back as it is. Otherwise the size of
    // row 3 is found under code 120, sub-code 2.
    return n < 0 ? n : pr_value_str(r, web_stored_text(*chain_of(r), code, n - 1, 0));
}
int frame_item_set(PropRequest* r) {
    int code = 0;
    const int n = frame_item(r, &code);
    return n < 0 ? n : store_text(chain_of(r), code, n - 1, 0, r->str_value);
}

// Application values.
int web_app_get(PropRequest* r) {
    switch (r->property) {
        case P_WEBID: return pr_value_str(r, g_app.webid);
        // Null rather than an empty text when no form was recorded.
        case P_PREVIOUS_FORM: return pr_value_str(r, g_app.has_previous_form ? g_app.previous_form.c_str() : nullptr);
        case P_HTML_MAX_LOOP: return pr_value_int(r, PR_T_INT, g_app.max_loop);
        case P_HTML_MAX_NEST: return pr_value_int(r, PR_T_INT, g_app.max_nest);
        default: return PR_E_PROP;
    }
}
int web_app_set(PropRequest* r) {
    switch (r->property) {
        case P_HTML_MAX_LOOP: g_app.max_loop = r->int_value; return 0;
        case P_HTML_MAX_NEST: g_app.max_nest = r->int_value; return 0;
        default: return PR_E_NO_SET;
    }
}

// ---- HTML names ---------------------------------------------------------------------

// HTML kinds of elements.
enum HtmlKind : int { kNoKind = 0, kStatic = 1, kInput = 2, kMultiLine = 3, kButton = 4, kListBox = 9 };

// Reads a core property of a widget by its object id, so the value comes from the property
// interface and not from the record's raw fields.
int widget_int(FieldRecord* w, int item, int property) {
    return pr_get_int(2, pr_id_of(2, OBJ_KIND_WIDGET, w), item, property, 0);
}

// A widget is hidden by its own flags or by those of the grid that holds it, so hiding a grid
// hides all its columns here too.
bool hidden_widget(FieldRecord* w) {
    if ((w->widget_flags & WIDGET_HIDDEN_MASK) != 0) return true;
    GridRecord* grid = gw_field_grid(w);
    return grid != nullptr && grid->grid != nullptr && (grid->grid->flags & BOX_HIDDEN_MASK) != 0;
}

// The HTML kind of a widget's element (index from 0), showing an occurrence.
int html_kind(FieldRecord* w, int index, int occurrence) {
    // Starts from the widget type and narrows it step by step. The steps depend on their order:
    // inactive and unfocusable widgets must become static before the grid rules run, since those
    // rules would otherwise still turn a multi-line text into an input or a list box into a toggle
    // or button.
    int kind = w->widget_type;
    // Scales, combo boxes and the types between them are all handled as input fields from here on.
    if (kind >= WT_HSCALE && kind <= WT_COMBO_BOX) kind = kInput;
    if (!((kind >= 1 && kind <= WT_COMBO_BOX) || kind == WT_ACTIVEX)) return kNoKind;
    // An inactive widget is shown as static whatever its type. The later tests look for other
    // kinds, so it stays static.
    if (widget_int(w, 0, kPropActive) == 0) kind = kStatic;
    const GridRecord* grid = gw_field_grid(w);
    const bool in_grid = grid != nullptr;
    // A grid that keeps the focus out, and its row-title column, cannot be
    // edited.
    if (in_grid && gw_column_cannot_focus(w) && (kind == kInput || kind == kMultiLine || kind == kListBox))
        kind = kStatic;
    // Protection is read for the occurrence being shown, so two elements of one array can differ:
    // one an input field, the other static text.
    if (kind == kInput &&
        (widget_int(w, occurrence, kPropFocusProtection) == 1 || widget_int(w, occurrence, kPropInputProtection) == 1))
        kind = kStatic;
    if (in_grid) {
        if (kind == kMultiLine) {
            kind = kInput;
        } else if (kind == kListBox) {
            // A list box of a selection group, or one of type 3, is shown as
            // a toggle.
            const bool toggles = (w->widget_flags & WIDGET_IN_GROUP) != 0 || widget_int(w, 0, kPropListboxType) == 3;
            kind = toggles ? int{WT_TOGGLE_BUTTON} : int{kButton};
        } else if (kind != kInput) {
            // Inside a grid only inputs, multi-line texts and list boxes keep an editable or
            // clickable form. A push button or an ActiveX control there ends up static.
            kind = kStatic;
        }
    } else if ((kind == kMultiLine || kind == kListBox) && index != 0) {
        // Outside a grid, one element stands for the whole multi-line text or list box, and that
        // is index 0. The others have none, which html_name_get answers by going back to index 0.
        return kNoKind;
    }
    return kind;
}

std::string widget_name(FieldRecord* w) {
    char name[256] = {};
    edit_text(w->header.ext, ED_NAMED, name, sizeof name);
    return name;
}

std::string group_html_name(GroupRecord* g) {
    char name[256] = {};
    edit_text(g->header.ext, ED_NAMED, name, sizeof name);
    // A named group gives "sgn_" plus its name. Unnamed groups share a default name that tells
    // only whether they act as radio buttons or checkboxes.
    if (name[0] != '\0') return std::string("sgn_") + name;
    // Radio behaviour needs GP_SINGLE set and GP_ZERO_OR_ONE clear. With both set the choice may
    // be empty, and the name says checkbox.
    const bool exactly_one = (g->flags & (GP_SINGLE | GP_ZERO_OR_ONE)) == GP_SINGLE;
    return std::string("sgn__default_") + (exactly_one ? "radio" : "checkbox") + "__";
}

// The answer of html_name: the dispatcher copies it after the handler returns.
std::string g_name_answer;

int name_answer(PropRequest* r, std::string name) {
    g_name_answer = std::move(name);
    return pr_value_str(r, g_name_answer.c_str());
}

// Builds the name from the element's HTML kind, its field number and its occurrence. Groups have
// names of their own. For widgets the item picks the element, hidden and static ones get a name
// only when export_to_html is set, and the kind then gives the prefix.
int html_name_get(PropRequest* r) {
    if (pr_set_mode(r)) return PR_E_NO_SET;
    if (r->kind == OBJ_KIND_GROUP) return name_answer(r, group_html_name(static_cast<GroupRecord*>(r->object)));
    auto* w = static_cast<FieldRecord*>(r->object);
    if (w->element_count == 0) return PR_E_ITEM;
    int index = 0;
    if (r->item > 0) {
        // The item is either an element number from 1 or an occurrence. If the first element shows
        // occurrence 5, item 7 without PR_F_ELEMENT is index 2, and with it index 6.
        index = (r->flags & PR_F_ELEMENT) != 0 ? r->item - 1 : r->item - fld_elem_occurrence(&w->elements[0]);
        if (index < 0 || index >= w->element_count) return PR_E_ITEM;
        // An element without a kind of its own takes the name of the first one, as for the later
        // lines of a multi-line text.
        if (html_kind(w, index, fld_elem_occurrence(&w->elements[index])) == kNoKind) index = 0;
    }
    const ElementRecord& e = w->elements[index];
    const int occurrence = fld_elem_occurrence(&e);
    const std::string name = widget_name(w);
    const bool exported = flag_stored(w->header.ext, S_EXPORT_TO_HTML);
    if (hidden_widget(w)) {
        // A hidden widget has no visible element, so it has a name only if exported, and then
        // always in the unprefixed form.
        if (!exported) return PR_E_OBJ_TYPE;
        return name_answer(r, web_html_name_format("", name.c_str(), e.field_number, occurrence));
    }
    const char* prefix = "";
    int shown = occurrence;
    switch (html_kind(w, index, occurrence)) {
        case kInput:
        case WT_ACTIVEX: break;
        // An occurrence of 0 leaves the number out of the name, because one element covers all
        // occurrences. A multi-line widget called notes becomes "mn_notes".
        case kMultiLine: prefix = "m", shown = 0; break;
        case kButton: prefix = "sp"; break;
        case WT_TOGGLE_BUTTON:
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX: {
            GroupMembership* m = grp_membership(w);
            // Members of a group all answer with the group's name, so the members share one name
            // and the occurrence plays no part.
            if (m != nullptr && m->group != nullptr) return name_answer(r, group_html_name(m->group));
            // Without a group the widget type chooses the name: radio for radio buttons, checkbox
            // for toggle buttons and check boxes. A list box shown as a toggle also comes this way
            // and gets checkbox.
            const char* mode = w->widget_type == WT_RADIO_BUTTON ? "radio" : "checkbox";
            return name_answer(r, std::string("sgn__default_") + mode + "__");
        }
        case WT_OPTION_MENU: prefix = "so", shown = 0; break;
        case kListBox: prefix = "sl", shown = 0; break;
        default:
            // Static text carries no input, so it is named only when exported, and then without a
            // prefix.
            if (!exported) return PR_E_OBJ_TYPE;
            break;
    }
    return name_answer(r, web_html_name_format(prefix, name.c_str(), e.field_number, shown));
}

// ---- Tables -----------------------------------------------------------------------------

constexpr uint32_t types(std::initializer_list<int> list) {
    uint32_t mask = 0;
    for (int t : list) mask |= pr_type_bit(t);
    return mask;
}
constexpr uint32_t kAllTypes = pr_type_range(1, 12) | pr_type_bit(20);            // types 1-12, 20
constexpr uint32_t kInputs = types({2, 3, 8, 9, 10, 11, 12});                       // types 2, 3, 8-12
constexpr uint32_t kSelecting = types({2, 3, 10, 11, 12});                          // types 2, 3, 10-12
constexpr uint32_t kDynamic = pr_type_bit(WT_DYNAMIC_LABEL);
constexpr uint32_t kClickable = types({4, 5, 6, 7, 9});
constexpr uint32_t kAttributed = pr_type_range(2, 12) | pr_type_bit(20);           // types 2-12, 20
constexpr uint32_t kBoxAll = PR_BOX_BOX | PR_BOX_CHART | PR_BOX_GRID | PR_BOX_LAYOUT | PR_BOX_DECK | PR_BOX_VLINE |
                             PR_BOX_HLINE;

// Each macro ties a way of reading to a way of storing. TEXT, LINKED and PIXMAP share one setter
// and differ in when a read is allowed.
#define TEXT(id, sub, mask) {id, sub, mask, text_get, text_set}
#define LINKED(id, sub, mask) {id, sub, mask, linked_get, text_set}
#define PIXMAP(id, sub, mask) {id, sub, mask, pixmap_get, text_set}
#define MANY(id, sub, mask) {id, sub, mask, many_get, many_set}
#define FLAG(id, sub, mask) {id, sub, mask, flag_get, flag_set}
#define INVERTED(id, sub, mask) {id, sub, mask, inverted_get, inverted_set}
// The row of zeros marks the end of a table, so each table has to close with it.
constexpr PropRow kEnd = {0, 0, 0, nullptr, nullptr};

// webid and previous_form have no setter, which web_set answers with PR_E_NO_SET. They change
// through web_set_webid and web_set_previous_form instead.
const PropRow kWebAppRows[] = {
    {P_WEBID, 0, 0, web_app_get, nullptr},          {P_PREVIOUS_FORM, 0, 0, web_app_get, nullptr},
    {P_HTML_MAX_LOOP, 0, 0, web_app_get, web_app_set}, {P_HTML_MAX_NEST, 0, 0, web_app_get, web_app_set},
    kEnd,
};

const PropRow kScreenRows[] = {
    TEXT(P_HTML_TEMPLATE, S_HTML_TEMPLATE, 0),     TEXT(P_ON_LOAD, S_ON_LOAD, 0),
    TEXT(P_ON_SUBMIT, S_ON_SUBMIT, 0),             TEXT(P_ON_UNLOAD, S_ON_UNLOAD, 0),
    TEXT(P_HEAD_MARKUP, S_HEAD_MARKUP, 0),         TEXT(P_BODY_ATTRIBUTES, S_BODY_ATTRIBUTES, 0),
    TEXT(P_FORM_ATTRIBUTES, S_FORM_ATTRIBUTES, 0), FLAG(P_SECURE_POST, S_SECURE_POST, 0),
    MANY(P_JAVASCRIPT, S_JAVASCRIPT, 0),           TEXT(P_DISPLAY_WINDOW, S_DISPLAY_WINDOW, 0),
    TEXT(P_TARGET_DEFAULT, S_TARGET_DEFAULT, 0),   TEXT(P_JAVA_CLASS, S_JAVA_CLASS, 0),
    MANY(P_VBSCRIPT, S_VBSCRIPT, 0),               TEXT(P_STYLESHEET_SOURCE, S_STYLESHEET_SOURCE, 0),
    TEXT(P_STYLESHEET_TYPE, S_STYLESHEET_TYPE, 0), TEXT(P_STYLESHEET_DATA, S_STYLESHEET_DATA, 0),
    TEXT(P_STYLESHEET_LINK, S_STYLESHEET_LINK, 0), TEXT(P_FRAME_NOFRAMES, S_FRAME_NOFRAMES, 0),
    kEnd,
};

const PropRow kLabelRows[] = {
    TEXT(P_LINK, S_LINK, 0),
    LINKED(P_ON_CLICK, S_ON_CLICK, 0),
    LINKED(P_ON_MOUSE_OVER, S_ON_MOUSE_OVER, 0),
    MANY(P_PREFIX_MARKUP, S_PREFIX_MARKUP, 0),
    PIXMAP(P_ATTRIBUTES, S_ATTRIBUTES, 0),
    MANY(P_SUFFIX_MARKUP, S_SUFFIX_MARKUP, 0),
    PIXMAP(P_IMAGE_MAP, S_IMAGE_MAP, 0),
    MANY(P_JAVASCRIPT, S_JAVASCRIPT, 0),
    LINKED(P_LINK_ATTRIBUTES, S_LINK_ATTRIBUTES, 0),
    LINKED(P_TARGET, S_TARGET, 0),
    LINKED(P_ON_MOUSE_OUT, S_ON_MOUSE_OUT, 0),
    TEXT(P_JAVA_CLASS, S_JAVA_CLASS, 0),
    MANY(P_VBSCRIPT, S_VBSCRIPT, 0),
    kEnd,
};

// The mask here names box kinds, not widget types, and row_applies compares it with the kind of
// the box. The inverted rows read as on for a grid that has no record for them.
const PropRow kBoxRows[] = {
    TEXT(P_LINK, S_LINK, PR_BOX_CHART),
    MANY(P_PREFIX_MARKUP, S_PREFIX_MARKUP, kBoxAll),
    TEXT(P_ATTRIBUTES, S_ATTRIBUTES, kBoxAll),
    MANY(P_SUFFIX_MARKUP, S_SUFFIX_MARKUP, kBoxAll),
    MANY(P_JAVASCRIPT, S_JAVASCRIPT, kBoxAll),
    LINKED(P_LINK_ATTRIBUTES, S_LINK_ATTRIBUTES, PR_BOX_CHART),
    FLAG(P_AUTO_EXPAND, S_AUTO_EXPAND, PR_BOX_GRID),
    INVERTED(P_SCROLL_BUTTONS, S_SCROLL_BUTTONS, PR_BOX_GRID),
    INVERTED(P_INS_DEL_BUTTONS, S_INS_DEL_BUTTONS, PR_BOX_GRID),
    TEXT(P_JAVA_CLASS, S_JAVA_CLASS, kBoxAll),
    MANY(P_VBSCRIPT, S_VBSCRIPT, kBoxAll),
    INVERTED(P_RADIO_BUTTONS, S_RADIO_BUTTONS, PR_BOX_GRID),
    kEnd,
};

// on_click and attributes have two rows each: a conditional one for dynamic labels and a plain one
// for other types. The masks of such a pair must not overlap, or one widget type would match both.
const PropRow kWidgetRows[] = {
    TEXT(P_LINK, S_LINK, kDynamic),
    TEXT(P_ON_BLUR, S_ON_BLUR, kInputs),
    TEXT(P_ON_CHANGE, S_ON_CHANGE, kInputs),
    LINKED(P_ON_CLICK, S_ON_CLICK, kDynamic),
    TEXT(P_ON_CLICK, S_ON_CLICK, kClickable),
    TEXT(P_ON_FOCUS, S_ON_FOCUS, kInputs),
    LINKED(P_ON_MOUSE_OVER, S_ON_MOUSE_OVER, kDynamic),
    TEXT(P_ON_SELECT, S_ON_SELECT, kSelecting),
    MANY(P_PREFIX_MARKUP, S_PREFIX_MARKUP, kAllTypes),
    TEXT(P_ATTRIBUTES, S_ATTRIBUTES, kAttributed),
    PIXMAP(P_ATTRIBUTES, S_ATTRIBUTES, kDynamic),
    MANY(P_SUFFIX_MARKUP, S_SUFFIX_MARKUP, kAllTypes),
    PIXMAP(P_IMAGE_MAP, S_IMAGE_MAP, kDynamic),
    MANY(P_JAVASCRIPT, S_JAVASCRIPT, kAllTypes),
    LINKED(P_LINK_ATTRIBUTES, S_LINK_ATTRIBUTES, kDynamic),
    LINKED(P_TARGET, S_TARGET, kDynamic),
    FLAG(P_EXPORT_TO_HTML, S_EXPORT_TO_HTML, kAllTypes),
    LINKED(P_ON_MOUSE_OUT, S_ON_MOUSE_OUT, kDynamic),
    TEXT(P_JAVA_CLASS, S_JAVA_CLASS, kAllTypes),
    TEXT(P_CODEBASE, S_CODEBASE, pr_type_bit(WT_ACTIVEX)),
    MANY(P_VBSCRIPT, S_VBSCRIPT, kAllTypes),
    {P_HTML_NAME, 0, kAllTypes, html_name_get, nullptr},
    INVERTED(P_SUBMIT, S_SUBMIT, pr_type_bit(WT_PUSH_BUTTON)),
    {P_ITEM_LINK, S_ITEM_LINK, kDynamic, pr_occ_prop_get, pr_occ_prop_set},
    kEnd,
};

// Groups share html_name_get with widgets; the handler tells them apart by the kind in the
// request.
const PropRow kGroupRows[] = {
    {P_HTML_NAME, 0, 0, html_name_get, nullptr},
    kEnd,
};

// Row heights and column widths carry no sub-code in their rows because frame_item works out the
// code and sub-code from the property and the index.
const PropRow kSplitterRows[] = {
    TEXT(P_ATTRIBUTES, S_ATTRIBUTES, 0),
    FLAG(P_FRAME_NOBORDER, S_FRAME_NOBORDER, 0),
    {P_FRAME_ROW_HEIGHT, 0, 0, frame_item_get, frame_item_set},
    {P_FRAME_COL_WIDTH, 0, 0, frame_item_get, frame_item_set},
    TEXT(P_FRAME_SPACING, S_FRAME_SPACING, 0),
    kEnd,
};

const PropRow kPaneRows[] = {
    TEXT(P_ATTRIBUTES, S_ATTRIBUTES, 0),
    FLAG(P_FRAME_NOBORDER, S_FRAME_NOBORDER, 0),
    {P_FRAME_SCROLLING, 0, 0, frame_scrolling_get, frame_scrolling_set},
    FLAG(P_FRAME_NORESIZE, S_FRAME_NORESIZE, 0),
    TEXT(P_FRAME_MARGIN_HEIGHT, S_FRAME_MARGIN_HEIGHT, 0),
    TEXT(P_FRAME_MARGIN_WIDTH, S_FRAME_MARGIN_WIDTH, 0),
    kEnd,
};

#undef TEXT
#undef LINKED
#undef PIXMAP
#undef MANY
#undef FLAG
#undef INVERTED

// The dispatchers: a row whose mask names widget types or box kinds applies
// only to those; every row runs its own getter and setter.
bool row_applies(PropRequest* r) {
    if (r->kind == OBJ_KIND_WIDGET) return (r->row->mask & pr_type_bit(static_cast<FieldRecord*>(r->object)->widget_type)) != 0;
    // Boxes are compared by kind bit. Objects other than widgets and boxes have a mask of 0 in
    // their tables and skip the test.
    if (r->kind == OBJ_KIND_BOX) return (r->row->mask & pr_box_kind_bit(static_cast<BoxObject*>(r->object))) != 0;
    return true;
}
int web_get(PropRequest* r) {
    // A row for another widget type or box kind reads as if the object had no such property.
    if (!row_applies(r) || r->row->get == nullptr) return PR_E_PROP;
    return r->row->get(r);
}
int web_set(PropRequest* r) { return r->row->set != nullptr ? r->row->set(r) : PR_E_NO_SET; }

const PropHandlerTable kWebTables[] = {
    {OBJ_KIND_APPLICATION, kWebAppRows, 5, web_get, web_set},
    {OBJ_KIND_SCREEN, kScreenRows, 5, web_get, web_set},
    {OBJ_KIND_LABEL, kLabelRows, 5, web_get, web_set},
    {OBJ_KIND_BOX, kBoxRows, 5, web_get, web_set},
    {OBJ_KIND_WIDGET, kWidgetRows, 5, web_get, web_set},
    {OBJ_KIND_GROUP, kGroupRows, 5, web_get, web_set},
    {OBJ_KIND_SPLITTER, kSplitterRows, 5, web_get, web_set},
    {OBJ_KIND_PANE, kPaneRows, 5, web_get, web_set},
    {0, nullptr, 0, nullptr, nullptr},
};

// Names in alphabetical order with their property numbers. The numbers are literals that must
// agree with the enumeration above; a new property needs an entry in both and a row in each table
// it applies to.
const PropName kWebNames[] = {
    {"attributes", 9229},          {"auto_expand", 9238},        {"body_attributes", 9232},
    {"codebase", 9247},            {"display_window", 9240},     {"export_to_html", 9241},
    {"form_attributes", 9233},     {"frame_col_width", 9264},    {"frame_margin_height", 9267},
    {"frame_margin_width", 9268},  {"frame_noborder", 9262},     {"frame_noframes", 9261},
    {"frame_noresize", 9266},      {"frame_row_height", 9263},   {"frame_scrolling", 9265},
    {"frame_spacing", 9269},       {"head_markup", 9231},        {"html_max_loop", 9259},
    {"html_max_nest", 9260},       {"html_name", 9249},          {"html_template", 9218},
    {"image_map", 9234},           {"ins_del_buttons", 9245},    {"item_link", 9258},
    {"java_class", 9246},          {"javascript", 9236},         {"link", 9217},
    {"link_attributes", 9237},     {"on_blur", 9219},            {"on_change", 9220},
    {"on_click", 9221},            {"on_focus", 9222},           {"on_load", 9223},
    {"on_mouse_out", 9243},        {"on_mouse_over", 9224},      {"on_select", 9225},
    {"on_submit", 9226},           {"on_unload", 9227},          {"prefix_markup", 9228},
    {"previous_form", 9257},       {"radio_buttons", 9256},      {"scroll_buttons", 9244},
    {"secure_post", 9235},         {"stylesheet_data", 9254},    {"stylesheet_link", 9255},
    {"stylesheet_source", 9252},   {"stylesheet_type", 9253},    {"submit", 9251},
    {"suffix_markup", 9230},       {"target", 9239},             {"target_default", 9242},
    {"vbscript", 9248},            {"webid", 9250},              {nullptr, 0},
};

// ---- The hook ---------------------------------------------------------------------------

constexpr int kOpMaxItems = 25;
constexpr int kOpGeometry = PR_EVENT_GEOMETRY;
constexpr int kOpItemsInUse = 31;

// Pixel add-in attributes.
constexpr int kAddinCellWidth = 44;
constexpr int kAddinCellHeight = 45;
constexpr int kAddinX = 41;
constexpr int kAddinY = 42;
constexpr int kAddinRight = 47;
constexpr int kAddinBottom = 46;
constexpr int kAddinWidth = 39;
constexpr int kAddinHeight = 40;
constexpr int kAddinSizeToContents = 75;

constexpr int kPropStartRow = 100, kPropStartColumn = 101, kPropEndRow = 102, kPropEndColumn = 103;
constexpr int kPropLength = 104, kPropArraySize = 109, kPropOnscreenRows = 112;

using AppHook = int (*)(int, int, void*);
// The hook that was installed before this one. web_prop_hook passes on to it the operations it
// doesn't handle itself.
AppHook g_previous = nullptr;
bool g_installed = false;

// The four properties that hold a list of items. The answer -1 tells the hook that a property
// isn't one of them. Another property using many_get would need a case here to have its item count
// reported.
int multi_item_sub(int property) {
    switch (property) {
        case P_PREFIX_MARKUP: return S_PREFIX_MARKUP;
        case P_SUFFIX_MARKUP: return S_SUFFIX_MARKUP;
        case P_JAVASCRIPT: return S_JAVASCRIPT;
        case P_VBSCRIPT: return S_VBSCRIPT;
        default: return -1;
    }
}

bool addin_number(ScreenObject* object, int number, int* out) {
    const char* text = addin_attr_text(object, number);
    // A missing attribute and an empty one both count as no number, and then *out is left alone.
    if (text == nullptr || text[0] == '\0') return false;
    *out = std::atoi(text);
    return true;
}

// Keeps the pixel attributes of the request's object in step with the
// character geometry it is about to take.
int geometry_changed(PropRequest* r) {
    if (r->object == nullptr) return -1;
    ScreenObject* object = obj_header(r->object);
    int attribute = 0;
    bool vertical = false;
    int value = r->int_value;
    int pixels = 0;
    switch (r->property) {
        // Start positions count from 1 but pixels from 0, so one is taken off first. With cells 16
        // pixels high, row 3 starts at pixel 32.
        case kPropStartRow: attribute = kAddinY, vertical = true, value -= 1; break;
        case kPropStartColumn: attribute = kAddinX, value -= 1; break;
        case kPropEndRow: attribute = kAddinBottom, vertical = true; break;
        case kPropEndColumn: attribute = kAddinRight; break;
        case kPropLength: attribute = kAddinWidth; break;
        case kPropArraySize:
            if (r->kind != OBJ_KIND_WIDGET) return -1;
            // The array size sets a pixel height only for multi-line texts (type 3) and list
            // boxes. For other widgets the pixel attributes stay as they are.
            if (const int t = static_cast<FieldRecord*>(r->object)->widget_type; t != 3 && t != WT_LIST_BOX) return -1;
            attribute = kAddinHeight, vertical = true;
            break;
        case kPropOnscreenRows: attribute = kAddinHeight, vertical = true; break;
        default: return -1;
    }
    ScreenRecord* owner = object->owner;
    int cell = 0;
    // Without an owning screen or a cell size on it there is nothing to convert with, so the pixel
    // attributes stay untouched.
    if (owner == nullptr || !addin_number(&owner->header, vertical ? kAddinCellHeight : kAddinCellWidth, &cell))
        return -1;
    pixels = value * cell;
    // An end position names the last pixel inside its cell: row 5 with cells 16 pixels high ends
    // at 5 * 16 - 1 = 79.
    if (r->property == kPropEndRow || r->property == kPropEndColumn) pixels -= 1;
    // A length fixes the width, so the size-to-contents attribute is given a null text before the
    // new width is written.
    if (r->property == kPropLength) addin_attr_set(object, kAddinSizeToContents, 0, nullptr);
    char text[16];
    std::snprintf(text, sizeof text, "%d", pixels);
    return addin_attr_set(object, attribute, 0, text);
}

}  // namespace

// Answers three operations itself: the item limit and the items in use of multi-item properties,
// and geometry changes. For these, -1 means it has nothing to say and the earlier hook isn't
// asked; any other operation goes to that hook.
int web_prop_hook(int operation, int property, void* data) {
    switch (operation) {
        case kOpMaxItems: return multi_item_sub(property) >= 0 ? kUnlimited : -1;
        case kOpItemsInUse: {
            const int sub = multi_item_sub(property);
            if (sub < 0) return -1;
            const auto* query = static_cast<PropItemQuery*>(data);
            ObjIdNode* node = query != nullptr ? pr_id_find(query->registry & PR_ID_REGISTRY_MASK, query->object) : nullptr;
            if (node == nullptr || node->object == nullptr || node->kind == OBJ_KIND_APPLICATION) return -1;
            // The count is the position of the last item that isn't blank, so blank items in
            // between are included.
            return edit_last_nonblank(obj_header(node->object)->ext, kCodeWeb, sub);
        }
        case kOpGeometry: return geometry_changed(static_cast<PropRequest*>(data));
        default: return g_previous != nullptr ? g_previous(operation, property, data) : -1;
    }
}

int web_props_register() {
    // Registration runs on the first call only and its result is kept, so a failure is reported
    // again by later calls and not retried.
    static const int registered = pr_table_register(WEB_PROP_BASE, kWebNames, kWebTables);
    return registered < 0 ? -1 : 0;
}

void web_prop_hook_install() {
    // A second installation would save this hook as its own predecessor, and an operation it
    // doesn't handle would then call itself without end.
    if (g_installed) return;
    g_installed = true;
    PropServiceHooks& hooks = pr_service_hooks();
    g_previous = hooks.app_property;
    hooks.app_property = web_prop_hook;
}

// Keeps the pointer and not the text, so the caller's string has to stay valid for as long as
// webid may be read.
void web_set_webid(const char* webid) { g_app.webid = webid; }

// Copies the text, so the caller may free it afterwards. Null clears the form, while an empty text
// counts as a form that was set.
void web_set_previous_form(const char* form) {
    g_app.has_previous_form = form != nullptr;
    g_app.previous_form = form != nullptr ? form : "";
}

// The letter after the prefix tells which parts follow. With prefix "sp" and field 7, occurrence 2
// gives "spi_2_ok" for a widget named ok and "spo_2_7" for an unnamed one; occurrence 0 gives
// "spn_ok" and "spf_7". The field number appears only when there is no name.
std::string web_html_name_format(const char* prefix, const char* name, int field_number, int occurrence) {
    const std::string p = prefix != nullptr ? prefix : "";
    const bool named = name != nullptr && name[0] != '\0';
    if (named && occurrence > 0) return p + "i_" + std::to_string(occurrence) + "_" + name;
    if (named) return p + "n_" + name;
    if (occurrence > 0) return p + "o_" + std::to_string(occurrence) + "_" + std::to_string(field_number);
    return p + "f_" + std::to_string(field_number);
}
