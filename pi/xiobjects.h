// Accessors of grids, box objects, selection groups, menus, colours and
// presentation extensions.
//
// The presentation layer and the driver read the screen manager's records
// only through accessors (this file and xiscreen.h, xifield.h). Each one here
// is a thin read of a record or a single call of the owning module's service;
// none keeps state.
//
// Grids: the grid is its BoxObject (type bit BOX_GRID) with the GridRecord of
// extension 14; member columns are fields. Box objects are boxes, lines,
// layout areas, grids, charts and tab decks. Menus are the menu manager's
// records: a menu is a MenuDef, a menu instance the MenuLink through which one
// installation shows it, an item a MenuItemDef, and an installation either a
// MenuInstance (the installed menu's root) or a MenuItemBinding (a submenu
// shown under an item). The two installation records share their first three
// words' layout: the first word is null for a MenuInstance and the item for a
// binding, the third is the installation's number.
//
// Presentation objects hang on the screen manager's objects as extension
// record 4 (EXT_PRESENTATION). Screens, fields, labels and boxes keep it in
// their extension chains; menu instances, items and installations keep a
// single presentation word, which holds the record.
//
// One thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interaction/colours.h"

struct BoxObject;
struct ElementRecord;
struct ExtRecord;
struct FieldRecord;
struct ItemRef;
struct MenuDef;
struct MenuItemDef;
struct MenuLink;
struct ScreenRecord;
struct TextArea;

// ---- Grids --------------------------------------------------------------------------

// The grid whose member column the field is, or null.
BoxObject* xi_grid_of_member(const FieldRecord* field);
int xi_field_is_grid_member(const FieldRecord* field);
// The member field at 0-based display position index; -1 gives
// xi_grid_title_member. Null out of range or for a box that is no grid.
FieldRecord* xi_grid_member(BoxObject* grid, int index);
// In row-title mode 2 the first member column (member order) that is not
// hidden; otherwise null.
FieldRecord* xi_grid_title_member(BoxObject* grid);
// The display position less 1: negative for a hidden column or no member.
int xi_grid_member_index(const FieldRecord* field);
// Displayed member columns, the row-title column not counted.
int xi_grid_num_members(BoxObject* grid);
int xi_box_is_grid(const BoxObject* box);
int xi_grid_onscreen_rows(BoxObject* grid);
int xi_grid_visible_width(BoxObject* grid);
// The occurrence count of the first member column's array; 0 without columns.
int xi_grid_member_occ_count(BoxObject* grid);
int xi_grid_frozen_columns(BoxObject* grid);
int xi_grid_row_title_mode(BoxObject* grid);
int xi_grid_column_titles(BoxObject* grid);
int xi_grid_marks_current_row(BoxObject* grid);
int xi_grid_column_resize(BoxObject* grid);
int xi_grid_current_row(BoxObject* grid);
// Calls fn(field, member number, data) for each member column until it
// answers non-zero; returns that answer (0 when every call gave 0).
int xi_grid_columns_walk(BoxObject* grid, int (*fn)(FieldRecord* field, int n, void* data), void* data);
// Joins the field to the grid: with a grid and a positive display position the
// position becomes the member number of the field shown there (0 when none).
// The field's screen is brought up to date afterwards. The join's result.
int xi_grid_join(BoxObject* grid, FieldRecord* field, int display_position);
// The line (column) just past the grid's data area less its top line (left
// column) plus 1; 0 when there is no grid record.
int xi_grid_line_extent(BoxObject* grid);
int xi_grid_column_extent(BoxObject* grid);

// ---- Box objects ----------------------------------------------------------------------

// Values of xi_box_type.
enum XiBoxType : int {
    XI_BOX_BOX = 0,
    XI_BOX_OTHER = 1,
    XI_BOX_LINE = 2,
    XI_BOX_LAYOUT = 3,
    XI_BOX_GRID = 4,
    XI_BOX_CHART = 5,
    XI_BOX_TAB_DECK = 6,
};
// The box style of a box without a style name.
constexpr int XI_BOX_STYLE_DEFAULT = 11;

BoxObject* xi_screen_first_box(const ScreenRecord* screen);
BoxObject* xi_box_next(const BoxObject* box);
int xi_screen_box_count(const ScreenRecord* screen);
// The four bounds; nothing is written for a null box.
void xi_box_bounds(const BoxObject* box, int* top, int* left, int* bottom, int* right);
int xi_box_type(const BoxObject* box);
int xi_box_is_chart(const BoxObject* box);
// 1 when type bit 0x1 is clear (the box gets a presentation object); 0 for null.
int xi_box_flag1_clear(const BoxObject* box);
// The style name (attribute 88) copied into buffer (size bytes, terminated):
// its length, or -1 when the box has none.
int xi_box_style_name(BoxObject* box, char* buffer, size_t size);
// The style-table index of the style name (attribute 88); 11 when absent or unknown.
int xi_box_style(BoxObject* box);
// The title (attribute 70) through display table 1, null when absent or empty.
// The text lives in a rotating scratch buffer.
const char* xi_box_title(BoxObject* box);
// The index of the underlined title character (attribute 56), 0 when absent.
int xi_box_mnemonic_position(BoxObject* box);
// 1 left, 2 right, 0 centred.
int xi_box_title_justify(const BoxObject* box);
// The whole attribute item {length, code, data} of that code, or null.
const uint8_t* xi_box_edit(BoxObject* box, int code);
// 1 when the box lies on a disabled tab card or has a hidden mode.
int xi_box_is_hidden(BoxObject* box);

// ---- Selection groups -------------------------------------------------------------------

// The name of the group of the element's field when it is a member, else null.
const char* xi_elem_group_name(const ElementRecord* element);
// The same for the element of a field-element reference; else null.
const char* xi_ref_group_name(const ItemRef* ref);
// GP_FLAGS or GP_NOCCS of the group of that name on the screen; -1 for other
// codes or when the name is no group.
int xi_screen_group_info(ScreenRecord* screen, const char* name, int code);
// Makes exactly the listed occurrences (count entries, from 1) of the
// element's field selected, each change validated as a toggle would be; 1
// when every change was accepted, else 0.
int xi_elem_list_selection_apply(ScreenRecord* screen, ElementRecord* element, int count, const int* list);
// For a group member: the first selected item's field index plus 1 with its
// occurrence in *occurrence (0 when nothing is selected); 0 for other fields.
int xi_field_group_first_selected(const FieldRecord* field, int* occurrence);

// ---- Menus ------------------------------------------------------------------------------

// An installation: a MenuInstance or a MenuItemBinding (see the head of the file).
using XiInstallation = void;

// Selectors of xi_menu_link.
constexpr int XI_MENU_LINK_OF_INSTANCE = 16;
constexpr int XI_MENU_LINK_OF_ITEM = 17;

XiInstallation* xi_menu_app_installation(int per_window);
XiInstallation* xi_screen_menu_installation(ScreenRecord* screen);
XiInstallation* xi_menu_current_installation();
// The item the installation hangs from (null for a root or null).
MenuItemDef* xi_installation_parent_item(const XiInstallation* installation);
// The menu instance it shows, or null.
MenuLink* xi_installation_instance(const XiInstallation* installation);
// Its number; -1 for null.
int xi_installation_id(const XiInstallation* installation);
// 1 when it has toolbar entries.
int xi_installation_has_toolbar(const XiInstallation* installation);
// 16: the installation of a menu instance (MenuLink); 17: the first submenu
// installation of an item (MenuItemDef). Null otherwise.
XiInstallation* xi_menu_link(int selector, void* object);
// The root installation above a menu instance.
XiInstallation* xi_menu_root_installation(const MenuLink* instance);
// The instance after `instance` among the menu's instances (the first for null).
MenuLink* xi_menu_next_instance(const MenuDef* menu, const MenuLink* instance);
// The item after `item` in the instance's menu (the first for null); for a
// submenu item *installation receives the binding that shows its submenu in
// this instance, else null.
MenuItemDef* xi_menu_next_item(const MenuLink* instance, const MenuItemDef* item, XiInstallation** installation);
// The toolbar entry after `entry` (the first for null) and its item; the
// entry is opaque (a ToolbarEntry).
void* xi_menu_next_toolbar_entry(const XiInstallation* installation, const void* entry, MenuItemDef** item);
// Menu properties of an instance's menu: texts into *(const char**)out,
// flags into *(int*)out. 0, or -2 for other codes or a missing menu.
int xi_menu_prop(const MenuLink* instance, int code, void* out);
// Item properties likewise; 215 (the mnemonic) gives -1 when it does not lie
// inside the label. 0, or -2.
int xi_menu_item_prop(const MenuItemDef* item, int code, void* out);
// The index of the item among the menu's shown items (hidden ones counted
// too with hidden_too); -1 when not found.
int xi_menu_item_position(const MenuDef* menu, const MenuItemDef* item, int hidden_too);
int xi_menu_item_is_shown(const MenuItemDef* item);
// Makes the item the menu manager's selected menu object (null clears it).
void xi_menu_select_set(MenuItemDef* item);
// Shows a text on the status line with attribute class 7; null refreshes it.
void xi_status_text_show(const char* text);

// ---- Colours ------------------------------------------------------------------------------

// Colour kinds of PiColorSpec.
enum XiColorKind : int {
    XI_COLOR_NAMED = 1,          // text: a named colour
    XI_COLOR_BASIC = 3,          // index: basic colour 0..15 from the attribute
    XI_COLOR_VALUE = 4,          // text: the resolver's colour text
    XI_COLOR_INHERIT = 5,        // background only, before the container is known
    XI_COLOR_FROM_SCREEN = 6,    // background of the screen `source`
    XI_COLOR_FROM_CONTAINER = 7, // background of the box `source`
};

struct PiColorValue {
    int kind;                    // XiColorKind, 0 none
    int index;                   // XI_COLOR_BASIC
    char text[CLR_NAME_MAX + 1]; // XI_COLOR_NAMED and XI_COLOR_VALUE; empty otherwise
};

struct PiColorSpec {
    uint32_t attribute;          // display attribute with the colours merged
    PiColorValue foreground;
    PiColorValue background;
    void* source;                // kinds 6 and 7: the ScreenRecord or BoxObject inherited from
};

// Each fills *out and returns 0; -1 (out cleared) for a null object.
int xi_screen_colors(ScreenRecord* screen, PiColorSpec* out);
int xi_elem_colors(ElementRecord* element, PiColorSpec* out, int whole_array);
int xi_label_colors(TextArea* label, PiColorSpec* out);
int xi_box_colors(BoxObject* box, PiColorSpec* out);
int xi_attr_colors(uint32_t attribute, PiColorSpec* out);

// Classifies a foreground and a background colour value (0 none) into out,
// whose attribute is the starting attribute and receives the colours' bits.
// fg_name and bg_name are the names that came with the values (may be null).
void xi_colors_classify(int foreground, const char* fg_name, int background, const char* bg_name,
                        PiColorSpec* out);

// ---- Presentation extensions ---------------------------------------------------------------

// Links a record into a chain, unlinks the record of a number (not freed;
// null does nothing), finds the record of a number.
void xi_ext_attach(ExtRecord** chain, ExtRecord* record);
void xi_ext_detach(ExtRecord** chain, ExtRecord* record);

void xi_ext_attach_field(FieldRecord* field, ExtRecord* record);
void xi_ext_detach_field(FieldRecord* field, ExtRecord* record);
ExtRecord* xi_ext_find_field(FieldRecord* field, int number);
void xi_ext_attach_screen(ScreenRecord* screen, ExtRecord* record);
void xi_ext_detach_screen(ScreenRecord* screen, ExtRecord* record);
ExtRecord* xi_ext_find_screen(ScreenRecord* screen, int number);
void xi_ext_attach_label(TextArea* label, ExtRecord* record);
void xi_ext_detach_label(TextArea* label, ExtRecord* record);
ExtRecord* xi_ext_find_label(TextArea* label, int number);
void xi_ext_attach_graph(BoxObject* box, ExtRecord* record);
void xi_ext_detach_graph(BoxObject* box, ExtRecord* record);
ExtRecord* xi_ext_find_graph(BoxObject* box, int number);
// The record of a number on any object whose record begins with a ScreenObject.
ExtRecord* xi_ext_find_obj(void* object, int number);
void xi_ext_attach_menu(MenuLink* instance, ExtRecord* record);
void xi_ext_detach_menu(MenuLink* instance, ExtRecord* record);
ExtRecord* xi_ext_find_menu(MenuLink* instance, int number);
void xi_ext_attach_menu_item(MenuItemDef* item, ExtRecord* record);
ExtRecord* xi_ext_find_menu_item(MenuItemDef* item, int number);
void xi_ext_attach_installation(XiInstallation* installation, ExtRecord* record);
void xi_ext_detach_installation(XiInstallation* installation, ExtRecord* record);
ExtRecord* xi_ext_find_installation(XiInstallation* installation, int number);
