// Accessors of grids, box objects, selection groups, menus, colours and
// presentation extensions (see xiobjects.h).
#include "pi/xiobjects.h"

#include <cstring>

#include "interaction/grid.h"
#include "interaction/menuapi.h"
#include "interaction/menuinst.h"
#include "interaction/menumgr.h"
#include "interaction/selgroup.h"
#include "pi/piglobals.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_menu.h"

namespace {

// The first three codes are looked up in a box's extension chain through edit_text and edit_find,
// while kStatusClass goes to msgl_put_full with a status text.
constexpr int kBoxTitle = 70;
constexpr int kBoxMnemonic = 56;
constexpr int kBoxStyleName = 88;
constexpr int kStatusClass = 7;
// Covers bits 3 to 8 of the box flags. xi_box_type compares the masked value as a whole, so a
// combination without a case of its own ends as XI_BOX_OTHER.
constexpr uint32_t kBoxTypeBits = 0x1F8;
// color_kind strips this bit first, so a value that holds nothing else counts as no colour given.
constexpr uint32_t kColorBackgroundFlag = CLR_VALUE_BACKGROUND;

// Null stands both for a null box and for a box without a grid record. Callers rely on this: a
// record in hand also proves that the box pointer may be dereferenced.
GridRecord* grid_record(BoxObject* box) {
    if (box == nullptr) return nullptr;
    return reinterpret_cast<GridRecord*>(ext_find(box->header.ext, EXT_GRID));
}

// A setting of the grid's record, or a query of the grid model; 0 without a record.
int grid_value(BoxObject* grid, int32_t GridRecord::*setting) {
    const GridRecord* g = grid_record(grid);
    return g != nullptr ? g->*setting : 0;
}
// The query is called with a non-null record, so functions of the grid model can be passed here as
// they are.
int grid_query(BoxObject* grid, int (*query)(const GridRecord*)) {
    const GridRecord* g = grid_record(grid);
    return g != nullptr ? query(g) : 0;
}

// The far corner's line and column less the grid's top line and left column, plus 1.
int grid_extent(BoxObject* grid, bool lines) {
    const GridRecord* g = grid_record(grid);
    if (g == nullptr) return 0;
    int line = 0;
    int column = 0;
    gw_grid_far_corner(g, &line, &column);
    return lines ? line - grid->top + 1 : column - grid->left + 1;
}

// ---- Installations ----
// A MenuInstance's first word is null; a MenuItemBinding's is its item.

bool is_instance(const XiInstallation* installation) {
    // Reads the first word to tell the two record kinds apart, so that word must stay first in
    // both structures. The pointer must not be null; callers test that beforehand.
    return static_cast<const MenuInstance*>(installation)->zero == nullptr;
}
// An unchecked cast, as is as_binding below: call is_instance first and use the cast that matches
// its answer, or fields of the wrong structure are read.
const MenuInstance* as_instance(const XiInstallation* installation) {
    return static_cast<const MenuInstance*>(installation);
}
const MenuItemBinding* as_binding(const XiInstallation* installation) {
    return static_cast<const MenuItemBinding*>(installation);
}

// The installation's presentation word.
void** presentation_word(XiInstallation* installation) {
    // Hands back the address of the word rather than its value, so that one function serves
    // attaching, detaching and finding for both kinds.
    if (is_instance(installation)) return &static_cast<MenuInstance*>(installation)->presentation;
    return &static_cast<MenuItemBinding*>(installation)->presentation;
}

XiInstallation* installation_of(InstalledMenu* entry) { return entry != nullptr ? entry->instance : nullptr; }

// A record kept in a single presentation word: attach replaces, detach
// clears the word when it holds a record of that number.
void word_attach(void** word, ExtRecord* record) { *word = record; }
// Compares record numbers, not pointers, so a different record with the same number is cleared
// too. The record itself is not freed here.
void word_detach(void** word, ExtRecord* record) {
    if (record == nullptr) return;
    auto* held = static_cast<ExtRecord*>(*word);
    if (held != nullptr && held->number == record->number) *word = nullptr;
}
// The word holds at most one record, so a record of another number gives null just like an empty
// word.
ExtRecord* word_find(void* word, int number) {
    auto* held = static_cast<ExtRecord*>(word);
    return held != nullptr && held->number == number ? held : nullptr;
}

// ---- Colours ----

// Basic colour index of a colour byte: bits 0-2, plus 8 for bit 7.
int basic_color(uint32_t byte) { return static_cast<int>((byte & 0x7) + ((byte & 0x80) != 0 ? 8 : 0)); }

// Needs the text that clr_color_resolve filled in. With no colour given, a background can still
// come out as inherited when the attribute carries B_INHERITED; a foreground then is basic.
int color_kind(int value, const char* text, bool background, uint32_t attribute) {
    const int bare = value & ~static_cast<int>(kColorBackgroundFlag);
    if (bare == 0) return background && (attribute & B_INHERITED) != 0 ? XI_COLOR_INHERIT : XI_COLOR_BASIC;
    // A named colour whose resolved text is empty falls back to the basic colour held in the
    // attribute.
    if (bare == CLR_TYPE_NAMED) return text[0] != '\0' ? XI_COLOR_NAMED : XI_COLOR_BASIC;
    return XI_COLOR_VALUE;
}

// A background to inherit becomes the container's (kind 7) or the screen's (6).
void resolve_inherit(PiColorSpec* out, ScreenObject* object) {
    if (out->background.kind != XI_COLOR_INHERIT) return;
    // Besides the kind, the source pointer is set to the object whose colour is to be used, so a
    // reader of the result need not search for the container again.
    if (BoxObject* container = clr_container_of(object)) {
        out->background.kind = XI_COLOR_FROM_CONTAINER;
        out->source = container;
    } else {
        out->background.kind = XI_COLOR_FROM_SCREEN;
        out->source = object->owner;
    }
}

// Zeroes the whole result before the attribute goes in, so no text, index or source of an earlier
// use remains. xi_colors_classify then takes that attribute as its input, so this must run first.
void clear_spec(PiColorSpec* out, uint32_t attribute) {
    std::memset(out, 0, sizeof *out);
    out->attribute = attribute;
}

// Classifies an object's colour edits 83 and 84 (read by `color`) over the
// attribute in *out, an inherited background then resolved.
template <typename Object>
void object_colors(Object* object, int (*color)(Object*, int, char*), PiColorSpec* out) {
    char fg_name[CLR_NAME_MAX + 1];
    char bg_name[CLR_NAME_MAX + 1];
    const int foreground = color(object, CLR_CODE_FOREGROUND, fg_name);
    const int background = color(object, CLR_CODE_BACKGROUND, bg_name);
    // A result of zero or less from the reader is passed on as 0, which color_kind treats as no
    // colour given.
    xi_colors_classify(foreground > 0 ? foreground : 0, fg_name, background > 0 ? background : 0, bg_name, out);
    // Done here and not in xi_colors_classify because it needs the object's header to find the
    // container or the owning screen.
    resolve_inherit(out, &object->header);
}

}  // namespace

// ---- Grids --------------------------------------------------------------------------

BoxObject* xi_grid_of_member(const FieldRecord* field) {
    const GridRecord* grid = field != nullptr ? gw_field_grid(field) : nullptr;
    return grid != nullptr ? grid->grid : nullptr;
}

int xi_field_is_grid_member(const FieldRecord* field) { return xi_grid_of_member(field) != nullptr ? 1 : 0; }

// Indexes start at 0 and the grid model's display positions at 1, so index 0 asks for position 1.
// Index -1 means the row title column; other negative values give null.
FieldRecord* xi_grid_member(BoxObject* grid, int index) {
    if (index == -1) return xi_grid_title_member(grid);
    const GridRecord* g = grid_record(grid);
    return g != nullptr && index >= 0 ? gw_display_column_field(g, index + 1) : nullptr;
}

// Answers only when the grid takes its row titles from the first column. The columns are tried in
// the order of the record's array, and the first one with a field that is not hidden wins.
FieldRecord* xi_grid_title_member(BoxObject* grid) {
    const GridRecord* g = grid_record(grid);
    if (g == nullptr || g->row_titles != GRID_ROW_FIRST_COLUMN) return nullptr;
    for (int i = 0; i < g->column_count; ++i) {
        FieldRecord* field = g->columns[i].field;
        if (field != nullptr && (field->widget_flags & WIDGET_HIDDEN_MASK) == 0) return field;
    }
    return nullptr;
}

// The reverse of xi_grid_member: display position 1 becomes index 0. The value -2 for a null field
// keeps it apart from -1, which xi_grid_member reads as the title column.
int xi_grid_member_index(const FieldRecord* field) { return field != nullptr ? gw_column_display_pos(field) - 1 : -2; }

int xi_grid_num_members(BoxObject* grid) {
    const GridRecord* g = grid_record(grid);
    return g != nullptr ? gw_display_column_count(g) : 0;
}

// Tests the flag bit alone and does not look for a grid record, so a box can pass here while the
// grid inquiries still answer 0 for it.
int xi_box_is_grid(const BoxObject* box) { return box != nullptr && (box->flags & BOX_GRID) != 0 ? 1 : 0; }

// Like the inquiries below it, this gives 0 for a box without a grid record, so 0 does not tell a
// setting of zero from a missing grid.
int xi_grid_onscreen_rows(BoxObject* grid) { return grid_value(grid, &GridRecord::rows); }
int xi_grid_visible_width(BoxObject* grid) { return grid_value(grid, &GridRecord::width); }
int xi_grid_member_occ_count(BoxObject* grid) { return grid_query(grid, gw_grid_occurrences); }
int xi_grid_frozen_columns(BoxObject* grid) { return grid_value(grid, &GridRecord::frozen_columns); }
int xi_grid_row_title_mode(BoxObject* grid) { return grid_value(grid, &GridRecord::row_titles); }
int xi_grid_column_titles(BoxObject* grid) { return grid_query(grid, gw_column_titles); }
int xi_grid_marks_current_row(BoxObject* grid) { return grid_value(grid, &GridRecord::stripe_current_row); }
int xi_grid_column_resize(BoxObject* grid) { return grid_value(grid, &GridRecord::column_move_resize); }
int xi_grid_current_row(BoxObject* grid) { return grid_query(grid, gw_current_row); }

// The callback's data pointer is passed through untouched. A missing grid record or a null
// callback gives 0 without a call.
int xi_grid_columns_walk(BoxObject* grid, int (*fn)(FieldRecord* field, int n, void* data), void* data) {
    GridRecord* g = grid_record(grid);
    return g != nullptr && fn != nullptr ? gw_columns_walk(g, fn, data) : 0;
}

// gw_field_join is given a column number, while the caller gives a display position, and the two
// can differ. A positive position is translated through the field shown there, and becomes 0 when
// no field is shown at it; zero and negative values pass unchanged.
int xi_grid_join(BoxObject* grid, FieldRecord* field, int display_position) {
    if (field == nullptr) return -1;
    GridRecord* g = grid_record(grid);
    int number = display_position;
    if (g != nullptr && display_position > 0) {
        const FieldRecord* shown = gw_display_column_field(g, display_position);
        number = shown != nullptr ? gw_column_number(shown) : 0;
    }
    const int result = gw_field_join(g, field, number);
    // Runs whatever the join returned, on the screen that owns the field; the join's result is
    // kept so that it can still be returned.
    scr_fixup_structure(field->header.owner);
    return result;
}

int xi_grid_line_extent(BoxObject* grid) { return grid_extent(grid, true); }
int xi_grid_column_extent(BoxObject* grid) { return grid_extent(grid, false); }

// ---- Box objects ----------------------------------------------------------------------

BoxObject* xi_screen_first_box(const ScreenRecord* screen) { return screen != nullptr ? screen->boxes : nullptr; }
BoxObject* xi_box_next(const BoxObject* box) { return box != nullptr ? box->next : nullptr; }

// Walks the list on each call, so a loop over the boxes does better with xi_box_next than with a
// repeated count.
int xi_screen_box_count(const ScreenRecord* screen) {
    int count = 0;
    for (const BoxObject* box = xi_screen_first_box(screen); box != nullptr; box = box->next) ++count;
    return count;
}

// A null box leaves the four out arguments untouched, so callers must set them beforehand if they
// may pass one. With a box, all four pointers are written without a test.
void xi_box_bounds(const BoxObject* box, int* top, int* left, int* bottom, int* right) {
    if (box == nullptr) return;
    *top = box->top;
    *left = box->left;
    *bottom = box->bottom;
    *right = box->right;
}

int xi_box_type(const BoxObject* box) {
    switch (box != nullptr ? box->flags & kBoxTypeBits : 0) {
        case BOX_BOX: return XI_BOX_BOX;
        case BOX_VLINE: return XI_BOX_LINE;
        case BOX_LAYOUT: return XI_BOX_LAYOUT;
        case BOX_GRID: return XI_BOX_GRID;
        case BOX_CHART: return XI_BOX_CHART;
        case BOX_TAB_DECK: return XI_BOX_TAB_DECK;
        default: return XI_BOX_OTHER;
    }
}

int xi_box_is_chart(const BoxObject* box) { return box != nullptr && (box->flags & BOX_CHART) != 0 ? 1 : 0; }

// A null box answers 0, the same as a box with the flag set, so 0 does not prove that the flag is
// there.
int xi_box_flag1_clear(const BoxObject* box) {
    return box != nullptr && (box->flags & BOX_AFTER_FIELDS) == 0 ? 1 : 0;
}

// A negative result means that no name was read; xi_box_style depends on that to choose the
// default style.
int xi_box_style_name(BoxObject* box, char* buffer, size_t size) {
    if (box == nullptr) return -1;
    return edit_text(box->header.ext, kBoxStyleName, buffer, size);
}

// Two failures lead to the default: a box without a readable style name, and a name that
// scr_box_style_lookup answers with a negative value.
int xi_box_style(BoxObject* box) {
    char name[EDIT_ITEM_MAX + 1];
    if (xi_box_style_name(box, name, sizeof name) < 0) return XI_BOX_STYLE_DEFAULT;
    const int style = scr_box_style_lookup(name);
    return style >= 0 ? style : XI_BOX_STYLE_DEFAULT;
}

const char* xi_box_title(BoxObject* box) {
    // The title goes to a rotating buffer first: without a translation table
    // the translation hands back the text it was given.
    char* title = fld_tmp_buffer();
    // A result of 0 is treated like a failure, so an empty title comes back as null. The returned
    // text may lie in a temporary buffer, so callers copy what they keep.
    if (box == nullptr || edit_text(box->header.ext, kBoxTitle, title, FLD_TMP_BUFFER_SIZE) <= 0) return nullptr;
    return xi_text_translate(1, title);
}

int xi_box_mnemonic_position(BoxObject* box) {
    const uint8_t* item = box != nullptr ? edit_find(box->header.ext, kBoxMnemonic) : nullptr;
    // The first byte must be at least 3 before the third byte is read. The value 0 also stands for
    // a missing or shorter item.
    return item != nullptr && item[0] >= 3 ? item[2] : 0;
}

// With both label bits set the masked value equals neither case, so the answer is 0, as with none
// set.
int xi_box_title_justify(const BoxObject* box) {
    switch (box != nullptr ? box->flags & (BOX_LABEL_LEFT | BOX_LABEL_RIGHT) : 0) {
        case BOX_LABEL_LEFT: return 1;
        case BOX_LABEL_RIGHT: return 2;
        default: return 0;
    }
}

const uint8_t* xi_box_edit(BoxObject* box, int code) {
    return box != nullptr ? edit_find(box->header.ext, code) : nullptr;
}

int xi_box_is_hidden(BoxObject* box) {
    if (box == nullptr) return 0;
    // The tab card is asked first, and a box in a disabled card is hidden whatever its own state.
    // The value returned by scr_box_hidden_set is the box's own answer.
    return tab_widget_in_disabled_card(&box->header) != 0 || scr_box_hidden_set(box, -1) != 0 ? 1 : 0;
}

// ---- Selection groups -------------------------------------------------------------------

const char* xi_elem_group_name(const ElementRecord* element) {
    const FieldRecord* field = element != nullptr ? element->field : nullptr;
    if (field == nullptr || (field->widget_flags & WIDGET_IN_GROUP) == 0) return nullptr;
    const GroupMembership* m = grp_membership(field);
    return m != nullptr && m->group != nullptr ? grp_name(m->group) : nullptr;
}

// xi_ref_elem gives null for references that are not to an element, and xi_elem_group_name accepts
// that, so such references have no group name.
const char* xi_ref_group_name(const ItemRef* ref) {
    return ref != nullptr ? xi_elem_group_name(xi_ref_elem(ref)) : nullptr;
}

// The code is checked before the name is resolved, so a code other than the two accepted ones
// costs no lookup. The value -1 is used for bad arguments and for an unknown name alike.
int xi_screen_group_info(ScreenRecord* screen, const char* name, int code) {
    if (screen == nullptr || name == nullptr || (code != GP_FLAGS && code != GP_NOCCS)) return -1;
    ItemRef ref;
    if (fld_ref_resolve_on_screen(&ref, screen, name, 0, 0, 0, 2) == nullptr) return -1;
    const int result = grp_ref_inquire(&ref, code);
    // The reference lives on the stack but was filled by the resolver, so it is released once the
    // answer has been taken. A new return between the two calls must release it too.
    fld_ref_free(&ref, 0);
    return result;
}

// The screen is only tested for null; the work is done from the element and the list.
int xi_elem_list_selection_apply(ScreenRecord* screen, ElementRecord* element, int count, const int* list) {
    if (screen == nullptr || element == nullptr) return 0;
    return grp_list_selection_apply(element, count, list);
}

// Returns the member's index plus 1, so 0 can mean nothing selected: index 2 gives 3, index -1
// gives 0. The occurrence is set to 0 when nothing is selected, but stays untouched when the field
// has no group.
int xi_field_group_first_selected(const FieldRecord* field, int* occurrence) {
    if (field == nullptr || (field->widget_flags & WIDGET_IN_GROUP) == 0) return 0;
    const GroupMembership* m = grp_membership(field);
    if (m == nullptr || m->group == nullptr) return 0;
    int at = 0;
    const int index = grp_first_selected(m->group, &at);
    if (occurrence != nullptr) *occurrence = index >= 0 ? at : 0;
    return index + 1;
}

// ---- Menus ------------------------------------------------------------------------------

XiInstallation* xi_menu_app_installation(int per_window) {
    // With per_window zero, the scope now shown decides, and a negative scope means no menu.
    // Otherwise the application scope's top menu is taken, unless the system menu switch is on or
    // that scope is empty; then the system scope is used.
    if (!per_window) {
        const int scope = mnu_shown_scope();
        return scope >= 0 ? installation_of(mnu_scope_top(scope)) : nullptr;
    }
    InstalledMenu* entry = mnu_scope_top(MNS_APPLIC);
    if (mnu_sysmenu_switch() != 0 || entry == nullptr) entry = mnu_scope_top(MNS_SYSTEM);
    return installation_of(entry);
}

// The holder in the screen's extension chain may exist without an installed menu; installation_of
// turns that case into null as well.
XiInstallation* xi_screen_menu_installation(ScreenRecord* screen) {
    if (screen == nullptr) return nullptr;
    const auto* holder = reinterpret_cast<const MenuHolder*>(ext_find(screen->header.ext, EXT_MENU_HOLDER));
    return holder != nullptr ? installation_of(holder->installed) : nullptr;
}

XiInstallation* xi_menu_current_installation() { return installation_of(mnu_current_menu_get()); }

// A MenuInstance has no item above it, so it answers null; a binding answers with the item that
// its submenu hangs from.
MenuItemDef* xi_installation_parent_item(const XiInstallation* installation) {
    if (installation == nullptr || is_instance(installation)) return nullptr;
    return as_binding(installation)->item;
}

// Gives the menu link shown through the installation: the root for a whole instance, the submenu
// for a binding.
MenuLink* xi_installation_instance(const XiInstallation* installation) {
    if (installation == nullptr) return nullptr;
    return is_instance(installation) ? as_instance(installation)->root : as_binding(installation)->submenu;
}

int xi_installation_id(const XiInstallation* installation) {
    if (installation == nullptr) return -1;
    return static_cast<int>(is_instance(installation) ? as_instance(installation)->sequence
                                                      : as_binding(installation)->sequence);
}

int xi_installation_has_toolbar(const XiInstallation* installation) {
    return installation != nullptr && is_instance(installation) && as_instance(installation)->toolbar != nullptr ? 1
                                                                                                                 : 0;
}

// The selector alone decides how the untyped object is read, so the pair must match. For an item
// the result is the first of its bindings; further ones follow through their next pointers.
XiInstallation* xi_menu_link(int selector, void* object) {
    if (object == nullptr) return nullptr;
    if (selector == XI_MENU_LINK_OF_INSTANCE) return static_cast<MenuLink*>(object)->owner;
    if (selector == XI_MENU_LINK_OF_ITEM) return static_cast<MenuItemDef*>(object)->bindings;
    return nullptr;
}

// Climbs from a link to its owner, and from a binding to the parent link, until the owner is an
// instance. A submenu two levels below the root passes two bindings before it gets there. A link
// without an owner on the way ends the climb with null.
XiInstallation* xi_menu_root_installation(const MenuLink* instance) {
    XiInstallation* owner = instance != nullptr ? instance->owner : nullptr;
    while (owner != nullptr && !is_instance(owner)) {
        const MenuLink* parent = as_binding(owner)->parent;
        owner = parent != nullptr ? parent->owner : nullptr;
    }
    return owner;
}

// Pass a null instance to start at the menu's first link, then the last result to go on. The menu
// argument is not read once an instance is given.
MenuLink* xi_menu_next_instance(const MenuDef* menu, const MenuLink* instance) {
    if (instance != nullptr) return instance->next;
    return menu != nullptr ? menu->links : nullptr;
}

// Pass a null item to start. The instance is needed on later calls too, as it picks the submenu's
// binding. The out argument is cleared first, so it stays null for plain items, at the end, and
// for a submenu with no binding under this instance.
MenuItemDef* xi_menu_next_item(const MenuLink* instance, const MenuItemDef* item, XiInstallation** installation) {
    if (installation != nullptr) *installation = nullptr;
    MenuItemDef* next = nullptr;
    if (item != nullptr)
        next = item->next;
    else if (instance != nullptr && instance->menu != nullptr)
        next = instance->menu->items;
    if (next != nullptr && next->type == MI_SUBMENU && installation != nullptr) {
        // One item can have several bindings; the one whose parent is the instance being walked
        // belongs to this place in the menu.
        for (MenuItemBinding* b = next->bindings; b != nullptr; b = b->next) {
            if (b->parent == instance) {
                *installation = b;
                break;
            }
        }
    }
    return next;
}

// An entry takes precedence over the installation, which matters only on the first call. At the
// end both the result and the item become null.
void* xi_menu_next_toolbar_entry(const XiInstallation* installation, const void* entry, MenuItemDef** item) {
    const ToolbarEntry* next = nullptr;
    if (entry != nullptr)
        next = static_cast<const ToolbarEntry*>(entry)->next;
    else if (installation != nullptr && is_instance(installation))
        next = as_instance(installation)->toolbar;
    if (item != nullptr) *item = next != nullptr ? next->item : nullptr;
    return const_cast<ToolbarEntry*>(next);
}

// What out must point to depends on the code: a const char pointer for titles and function names,
// an int for flags. A wrong pairing cannot be noticed here. The value -2 covers a missing menu, a
// null out and an unknown code.
int xi_menu_prop(const MenuLink* instance, int code, void* out) {
    const MenuDef* menu = instance != nullptr ? instance->menu : nullptr;
    if (menu == nullptr || out == nullptr) return -2;
    auto text = [out](const char* value) {
        *static_cast<const char**>(out) = value;
        return 0;
    };
    // Stores the masked bits as they are, not 0 or 1, so callers should test for non-zero.
    auto flag = [out](uint32_t value) {
        *static_cast<int*>(out) = static_cast<int>(value);
        return 0;
    };
    switch (code) {
        case MN_TITLE: return text(menu->title);
        case MN_TEAR: return flag(menu->flags & MENU_FLAG_TEAR);
        case MN_ENTRY_FNC: return text(menu->entry_fnc);
        case MN_EXIT_FNC: return text(menu->exit_fnc);
        case MNI_RIGHT_2_LEFT: return flag(menu->flags & ITEM_FLAG_RIGHT_2_LEFT);
        default: return -2;
    }
}

// Follows the same contract as xi_menu_prop: text codes write a const char pointer and the others
// an int. Texts may be null, and still return 0.
int xi_menu_item_prop(const MenuItemDef* item, int code, void* out) {
    if (item == nullptr || out == nullptr) return -2;
    auto text = [out](const char* value) {
        *static_cast<const char**>(out) = value;
        return 0;
    };
    // Takes 64 bits so that accelerators, flags and positions share one path, then narrows to the
    // int that the caller supplies.
    auto number = [out](int64_t value) {
        *static_cast<int*>(out) = static_cast<int>(value);
        return 0;
    };
    switch (code) {
        // The label is translated, so the result may lie in a temporary buffer and has to be
        // copied to be kept; the other texts here point into the item.
        case MNI_LABEL: return text(item->label != nullptr ? xi_text_translate(1, item->label) : nullptr);
        case MNI_CONTROL: return text(item->control);
        case MNI_ACCEL: return number(item->accel);
        case MNI_SHOW_ACCEL: return number(item->flags & ITEM_FLAG_SHOW_ACCEL);
        case MNI_SEP_STYLE: return number(item->flags & ITEM_SEP_STYLE_MASK);
        case MNI_INDICATOR: return number(item->flags & ITEM_FLAG_INDICATOR);
        case MNI_ACTIVE: return number(item->flags & ITEM_FLAG_ACTIVE);
        case MNI_STAT_TEXT: return text(item->status_text);
        case MNI_HELP_SCREEN: return text(item->help_tag);
        case MNI_IS_HELP: return number(item->flags & ITEM_FLAG_IS_HELP);
        case MNI_MNEMONIC: {
            const int length = item->label != nullptr ? static_cast<int>(std::strlen(item->label)) : 0;
            // Only a position inside the untranslated label is reported: for the label File, of
            // length 4, positions 0 to 3 pass, while 4 or a negative one gives -1.
            return number(item->label != nullptr && item->mnemonic >= 0 && item->mnemonic < length ? item->mnemonic
                                                                                                   : -1);
        }
        case MNI_TYPE: return number(item->type);
        case MNI_ACCEL_ACTIVE: return number(item->flags & ITEM_FLAG_ACCEL_ACTIVE);
        case MNI_RIGHT_2_LEFT: return number(item->flags & ITEM_FLAG_RIGHT_2_LEFT);
        case MNI_DISPLAY_ON: return number(item->flags & ITEM_DISPLAY_MASK);
        case MNI_ACT_PIXMAP: return text(item->act_pixmap);
        case MNI_INACT_PIXMAP: return text(item->inact_pixmap);
        case MNI_ARM_PIXMAP: return text(item->arm_pixmap);
        case MNI_TOOL_TIP: return text(item->tool_tip);
        case MNI_EXT_HELP_TAG: return text(item->ext_help_tag);
        case MNI_HOT_PIXMAP: return text(item->hot_pixmap);
        case MNI_BUTTON_LABEL: return text(item->button_label);
        case MNI_TOOLBAR_NAME: return text(item->toolbar_name);
        default: return -2;
    }
}

// Counts the shown items ahead of the wanted one. With A shown, B not shown and C shown, C is at
// 1; B gives -1, or with hidden_too also 1, the place where it would appear.
int xi_menu_item_position(const MenuDef* menu, const MenuItemDef* item, int hidden_too) {
    if (menu == nullptr || item == nullptr) return -1;
    int index = 0;
    for (const MenuItemDef* it = menu->items; it != nullptr; it = it->next) {
        const bool shown = xi_menu_item_is_shown(it) != 0;
        if (it == item) return shown || hidden_too ? index : -1;
        if (shown) ++index;
    }
    return -1;
}

int xi_menu_item_is_shown(const MenuItemDef* item) {
    if (item == nullptr) return 0;
    if ((item->flags & ITEM_FLAG_NOT_IN_MENU) == 0) return 1;
    // Two item types count as shown even when they carry the flag that keeps others out of the
    // menu.
    return item->type == MT_WINDOWS_OPT || item->type == MT_WINDOWS_LIST ? 1 : 0;
}

void xi_menu_select_set(MenuItemDef* item) { mnu_selected_item_set(item); }

// Null does not clear the line itself but calls msgl_refresh; an empty string still goes through
// as a text.
void xi_status_text_show(const char* text) {
    if (text != nullptr)
        msgl_put_full(text, kStatusClass);
    else
        msgl_refresh();
}

// ---- Colours ------------------------------------------------------------------------------

void xi_colors_classify(int foreground, const char* fg_name, int background, const char* bg_name,
                        PiColorSpec* out) {
    // The attribute in *out is an input and must be set before the call. Both resolves work on
    // this copy, the background on what the foreground left, and color_kind reads the final value.
    uint32_t attribute = out->attribute;
    clr_color_resolve(foreground, &attribute, fg_name, out->foreground.text);
    clr_color_resolve(background, &attribute, bg_name, out->background.text);
    out->foreground.kind = color_kind(foreground, out->foreground.text, false, attribute);
    out->background.kind = color_kind(background, out->background.text, true, attribute);
    // The colour map applies only when both colours are basic, as it maps the whole attribute at
    // once. It must run before the indexes below are taken, since they come from the mapped value.
    if (out->foreground.kind == XI_COLOR_BASIC && out->background.kind == XI_COLOR_BASIC &&
        pi_globals().colour_map != nullptr)
        attribute = static_cast<uint32_t>(pi_globals().colour_map(static_cast<int>(attribute)));
    // The foreground is in the low byte and the background in the next one. For 0x1287 the
    // foreground byte 0x87 gives 7 + 8 = 15, and the background byte 0x12 gives 2.
    if (out->foreground.kind == XI_COLOR_BASIC) out->foreground.index = basic_color(attribute & 0xFF);
    if (out->background.kind == XI_COLOR_BASIC) out->background.index = basic_color((attribute >> 8) & 0xFF);
    out->attribute = attribute;
}

int xi_screen_colors(ScreenRecord* screen, PiColorSpec* out) {
    // Filled before the null test, so the caller gets a cleared result even when -1 is returned.
    clear_spec(out, screen != nullptr ? static_cast<uint32_t>(screen->background) : 0);
    if (screen == nullptr) return -1;
    char name[CLR_NAME_MAX + 1];
    const int background = clr_screen_color(screen, CLR_CODE_BACKGROUND, name);
    // A screen supplies only a background here, so the foreground is classified as basic. There is
    // no inherit step, so a background of kind XI_COLOR_INHERIT stays as it is.
    xi_colors_classify(0, nullptr, background > 0 ? background : 0, name, out);
    return 0;
}

// whole_array selects where the starting attribute comes from: clr_element_attr for the array, or
// the attribute that goes with the element's current text. The field's own colours are then
// classified over it in both cases.
int xi_elem_colors(ElementRecord* element, PiColorSpec* out, int whole_array) {
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    if (field == nullptr) {
        clear_spec(out, 0);
        return -1;
    }
    uint32_t attribute = 0;
    if (whole_array)
        attribute = clr_element_attr(element);
    else
        xi_elem_display_text(&attribute, XI_TEXT_ELEMENT, element, 0);
    clear_spec(out, attribute);
    object_colors(field, clr_field_color, out);
    return 0;
}

int xi_label_colors(TextArea* label, PiColorSpec* out) {
    clear_spec(out, label != nullptr ? label->attribute : 0);
    if (label == nullptr) return -1;
    object_colors(label, clr_label_color, out);
    return 0;
}

int xi_box_colors(BoxObject* box, PiColorSpec* out) {
    clear_spec(out, box != nullptr ? box->attribute : 0);
    if (box == nullptr) return -1;
    object_colors(box, clr_box_color, out);
    return 0;
}

// With no object there are no colour edits and no container, so both colours come from the
// attribute, and an inherited background is left unresolved.
int xi_attr_colors(uint32_t attribute, PiColorSpec* out) {
    clear_spec(out, attribute);
    xi_colors_classify(0, nullptr, 0, nullptr, out);
    return 0;
}

// ---- Presentation extensions ---------------------------------------------------------------

void xi_ext_attach(ExtRecord** chain, ExtRecord* record) {
    if (chain != nullptr && record != nullptr) ext_attach(chain, record);
}

// Only the record's number is used to find what to remove, so any record with that number will do
// as the argument.
void xi_ext_detach(ExtRecord** chain, ExtRecord* record) {
    if (chain != nullptr && record != nullptr) ext_detach(chain, record->number, 0);
}

// Fields go through ext_attach_widget and ext_detach_widget instead of the plain chain functions
// used for screens, labels and boxes; keep the pair together.
void xi_ext_attach_field(FieldRecord* field, ExtRecord* record) {
    if (field != nullptr && record != nullptr) ext_attach_widget(field, record);
}
void xi_ext_detach_field(FieldRecord* field, ExtRecord* record) {
    if (field != nullptr && record != nullptr) ext_detach_widget(field, record->number, 0);
}
ExtRecord* xi_ext_find_field(FieldRecord* field, int number) {
    return field != nullptr ? ext_find(field->header.ext, number) : nullptr;
}

void xi_ext_attach_screen(ScreenRecord* screen, ExtRecord* record) {
    // The owner must be tested here, before the address of its chain is formed; the record is
    // tested in xi_ext_attach. Labels and boxes below follow the same split.
    if (screen != nullptr) xi_ext_attach(&screen->header.ext, record);
}
void xi_ext_detach_screen(ScreenRecord* screen, ExtRecord* record) {
    if (screen != nullptr) xi_ext_detach(&screen->header.ext, record);
}
ExtRecord* xi_ext_find_screen(ScreenRecord* screen, int number) {
    return screen != nullptr ? ext_find(screen->header.ext, number) : nullptr;
}

void xi_ext_attach_label(TextArea* label, ExtRecord* record) {
    if (label != nullptr) xi_ext_attach(&label->header.ext, record);
}
void xi_ext_detach_label(TextArea* label, ExtRecord* record) {
    if (label != nullptr) xi_ext_detach(&label->header.ext, record);
}
ExtRecord* xi_ext_find_label(TextArea* label, int number) {
    return label != nullptr ? ext_find(label->header.ext, number) : nullptr;
}

void xi_ext_attach_graph(BoxObject* box, ExtRecord* record) {
    if (box != nullptr) xi_ext_attach(&box->header.ext, record);
}
void xi_ext_detach_graph(BoxObject* box, ExtRecord* record) {
    if (box != nullptr) xi_ext_detach(&box->header.ext, record);
}
ExtRecord* xi_ext_find_graph(BoxObject* box, int number) {
    return box != nullptr ? ext_find(box->header.ext, number) : nullptr;
}

// obj_header is applied to whatever is passed, so the pointer must be to an object that has such a
// header; menus and installations have their own functions below.
ExtRecord* xi_ext_find_obj(void* object, int number) {
    return object != nullptr ? ext_find(obj_header(object)->ext, number) : nullptr;
}

// A menu link holds one record, not a chain: a second attach replaces the first without freeing
// it, and a null record empties the word.
void xi_ext_attach_menu(MenuLink* instance, ExtRecord* record) {
    if (instance != nullptr) word_attach(&instance->presentation, record);
}
void xi_ext_detach_menu(MenuLink* instance, ExtRecord* record) {
    if (instance != nullptr) word_detach(&instance->presentation, record);
}
ExtRecord* xi_ext_find_menu(MenuLink* instance, int number) {
    return instance != nullptr ? word_find(instance->presentation, number) : nullptr;
}

// An item's record goes with the item: the menu manager frees its extra word.
void xi_ext_attach_menu_item(MenuItemDef* item, ExtRecord* record) {
    if (item != nullptr) word_attach(&item->extra, record);
}
ExtRecord* xi_ext_find_menu_item(MenuItemDef* item, int number) {
    return item != nullptr ? word_find(item->extra, number) : nullptr;
}

// presentation_word finds the right word for an instance or a binding, so both keep one record
// with the same replacing behaviour as menu links.
void xi_ext_attach_installation(XiInstallation* installation, ExtRecord* record) {
    if (installation != nullptr) word_attach(presentation_word(installation), record);
}
void xi_ext_detach_installation(XiInstallation* installation, ExtRecord* record) {
    if (installation != nullptr) word_detach(presentation_word(installation), record);
}
ExtRecord* xi_ext_find_installation(XiInstallation* installation, int number) {
    return installation != nullptr ? word_find(*presentation_word(installation), number) : nullptr;
}
