// Option menus and combo boxes: fields whose value is chosen from a list of
// items.
//
// Each such field (widget types 8 and 12) keeps its item list in extension
// record 262, built from the field's item source:
//
//   attribute 87   {length, 87, source kind, rows, screen name}
//   kind 0         the values of a named screen's fields in tab order, read
//                  once when the screen holding the field opens
//   kind 1         the same, read when first needed and after invalidation
//   kind 2         the texts of the field's attribute-26 records, in order
//   kind 3         no attribute 87: the field's own occurrences holding data
//
// A source that gives nothing yields one empty item. The record holds its
// item texts itself, one after another with their terminators, so freeing
// the record (also with the widget's whole extension chain) frees them.
//
// Keys: OPTDN and ZOOM open the list; on an option menu DARR, UARR and typed
// characters step through the items (a combo box leaves characters to its
// editor). In character mode the list is shown in a window of the library
// screen "ixoptmnu" below the field, run by a list loop of its own.
//
// One thread.
#pragma once

#include <cstddef>

#include "props/objhdr.h"

struct ElementRecord;
struct FieldRecord;
struct KeyEvent;
struct ScreenRecord;

// Extension record 262. The item texts follow the record in the same block.
struct OptionMenuItems {
    ExtRecord ext;
    int kind;          // source kind 0..3
    int rows;          // rows the list shows, 0 as many as there are items
    int count;         // number of items
    int rebuild;       // non-zero: build again before the next use
    size_t bytes;      // bytes of item texts after the record
};

// Attribute codes (ED_ less 768) of the item source and the stored items.
constexpr int ATTR_OPTION_SOURCE = 87;
constexpr int ATTR_OPTION_ITEM = 26;
// The extended help tag copied to the list field.
constexpr int ATTR_HELP_TAG = 71;

// Source kinds.
constexpr int OPTMNU_SCREEN_ON_OPEN = 0;
constexpr int OPTMNU_SCREEN_ON_USE = 1;
constexpr int OPTMNU_STORED = 2;
constexpr int OPTMNU_OCCURRENCES = 3;

// Field operations of the presentation layer's control hook.
constexpr int CTL_OPTION_DROP_DOWN = 1802;   // 1 show, 0 closed; non-zero: the driver shows it
constexpr int CTL_OPTION_SELECTION = 1803;   // selection index
constexpr int CTL_OPTION_DONE = 1808;

// The event code of a selection made in the driver's list.
constexpr int KEY_OPTION_SELECTED = 4106;

// The library screen of the character-mode list.
constexpr char OPTMNU_LIST_SCREEN[] = "ixoptmnu";

// The field's item list, built when missing or marked for rebuilding; null
// for other widget types, when only_kind_0 is set and the source is not of
// kind 0, or when building failed (the list is then marked for rebuilding).
OptionMenuItems* optmnu_items_build(FieldRecord* field, int only_kind_0);
// The field's item list as it stands: null when it has none or the list is
// marked for rebuilding (a build that failed leaves it so). Builds nothing.
OptionMenuItems* optmnu_items_built(FieldRecord* field);
// Nothing unless the field has a list and no list is being built; with
// discard frees the list, otherwise marks a list of kinds 1-3 for rebuilding.
void optmnu_items_invalidate(FieldRecord* field, int discard);
// Item `index` (1-based) of a list, or null outside 1..count. Valid while the
// list is not rebuilt or discarded.
const char* optmnu_item_text(const OptionMenuItems* items, int index);
// The 1-based position of the element's value among its field's items
// (comparing at most the field's maximum length); 0 when none matches or the
// field has no list.
int optmnu_value_index(ElementRecord* element);
// The option-menu key handler of the input loop: 0 not handled, 1 handled,
// -2 drop the key, -1 a character that matches no item.
int optmnu_key(KeyEvent* event);
// True for an option menu or combo box without an item-source attribute.
bool optmnu_has_no_source(FieldRecord* field);
// Closes the drop-down list of the field when the window system shows it.
void opt_menu_list_close(FieldRecord* field);
// Puts the building of the kind-0 lists of a screen being opened
// (optmnu_items_build with only_kind_0) and the release of the lists of a
// screen being closed (optmnu_items_invalidate with discard) into the screen
// layer's window hooks.
void optmnu_hooks_install();
