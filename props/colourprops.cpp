// Colours and display attributes of screens, widgets, static labels and
// boxes, by colour name, by number or through a colour edit (attributes 83 to
// 86); the position, length and text of static labels; and the item lists of
// option menus and combo boxes (source, size, initialisation, items).
//
// Display attribute words: foreground 0x07 with HILIGHT 0x80, background
// 0x0700 with B_HILIGHT 0x8000, the container's background B_INHERITED
// 0x4000, and the single bits BLANK 0x08, REVERSE 0x10, UNDERLN 0x20, BLINK
// 0x40 and DIM 0x1000. A row's code is its colour edit for the _type and _name
// rows and the mask of its bits for the others.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "interaction/colours.h"
#include "interaction/optmenu.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/widgetprops.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/fonts.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_field.h"

namespace {

// The bit stands alone wherever it occurs: a read that finds it drops the other colour bits, and a
// write that carries it drops the rest of the value. It equals the 16384 of kContainerName.
constexpr uint32_t kContainer = 0x4000;
// The background bits 0x0700 and 0x8000 with the container bit. DIM, 0x1000, is outside this mask,
// so side_edit counts a DIM row as foreground.
constexpr uint32_t kColourBackgroundBits = 0xC700;
// The part of a screen's own background word that bg_color_num reads and writes; the other bits of
// that word are kept on a write.
constexpr uint32_t kScreenColourBits = 0x8700;
// A row whose mask touches these bits holds a colour number and is reported as unsigned; the other
// rows are reported as booleans.
constexpr uint32_t kColourBits = 0x0707;
// On a widget this row is answered even while a named or default colour edit is in force, but it
// is refused for a wrapped widget.
constexpr uint32_t kPasswordMask = 0x08;
constexpr int kScreenBgNum = 15;

// The value is the number on the foreground side; the background side multiplies it by
// kBackgroundFactor.
struct ColourName {
    const char* name;
    int value;
};

// A bright colour is its plain colour plus 128, the HILIGHT bit: Red is 4 and Brightred 132.
constexpr ColourName kColours[] = {
    {"Black", 0},         {"Blue", 1},          {"Green", 2},         {"Cyan", 3},
    {"Red", 4},           {"Magenta", 5},       {"Yellow", 6},        {"White", 7},
    {"Brightblack", 128}, {"Brightblue", 129},  {"Brightgreen", 130}, {"Brightcyan", 131},
    {"Brightred", 132},   {"Brightmagenta", 133}, {"Brightyellow", 134}, {"Brightwhite", 135},
};
// Moves a foreground number to the background byte. Brightred, 132, becomes 33792, which is
// 0x8400: B_HILIGHT with colour 4.
constexpr int kBackgroundFactor = 256;
// Kept out of kColours because its number is not multiplied and it exists on the background side
// only.
constexpr ColourName kContainerName{"Container", 16384};

bool background_side(int code) { return code == CLR_CODE_BACKGROUND || code == CLR_CODE_BORDER_BACKGROUND; }

// The name of a colour number on one side, or null.
const char* colour_name(int value, bool background) {
    if (background && value == kContainerName.value) return kContainerName.name;
    for (const ColourName& c : kColours) {
        // The table value is scaled, not the argument, so a number with stray bits matches
        // nothing. On the background side 1024 is 4 * 256 and gives Red.
        if ((background ? c.value * kBackgroundFactor : c.value) == value) return c.name;
    }
    return nullptr;
}

// The number of a colour name on one side (exact spelling), or -1.
int colour_number(std::string_view name, bool background) {
    // On the foreground side this name falls through to the table, is not found there and gives
    // -1.
    if (background && name == kContainerName.name) return kContainerName.value;
    for (const ColourName& c : kColours) {
        if (name == c.name) return background ? c.value * kBackgroundFactor : c.value;
    }
    return -1;
}

// A screen is its own owner. For other objects the result can be null, which mark_repaint allows
// for when it handles a box.
ScreenRecord* colour_owner_of(PropRequest* r) {
    return r->kind == OBJ_KIND_SCREEN ? static_cast<ScreenRecord*>(r->object) : obj_header(r->object)->owner;
}

// These rows take any nonzero number as "on". Colour rows are left out because their number is
// stored as it is, cut to the mask.
bool single_bit(uint32_t mask) {
    return mask == 0x08 || mask == 0x10 || mask == 0x20 || mask == 0x40 || mask == 0x1000;
}

// The screen's attribute rows other than bg_color_num work on its border word.
bool screen_background_row(const PropRequest* r) { return r->property == kScreenBgNum; }

// The colour edit whose type decides whether a numeric row applies.
int side_edit(const PropRequest* r, uint32_t mask) {
    const bool background = (mask & kColourBackgroundBits) != 0;
    // A screen has two attribute words: bg_color_num goes with the plain background edit, while
    // its other rows go with the border edits.
    if (r->kind == OBJ_KIND_SCREEN && !screen_background_row(r)) {
        return background ? CLR_CODE_BORDER_BACKGROUND : CLR_CODE_BORDER_FOREGROUND;
    }
    return background ? CLR_CODE_BACKGROUND : CLR_CODE_FOREGROUND;
}

void mark_repaint(PropRequest* r) {
    switch (r->kind) {
        case OBJ_KIND_SCREEN: static_cast<ScreenRecord*>(r->object)->flags |= SCR_REDRAW; break;
        case OBJ_KIND_WIDGET: {
            auto* w = static_cast<FieldRecord*>(r->object);
            // The widget is marked as a whole and its screen is told that it has elements to
            // repaint; the two flags are set together, the second only if there is an owner.
            w->indicator_flags |= IND_WHOLE_WIDGET;
            if (w->header.owner != nullptr) w->header.owner->flags |= SCR_REPAINT_ELEMENTS;
            break;
        }
        case OBJ_KIND_LABEL: scr_text_area_repaint(static_cast<TextArea*>(r->object)); break;
        case OBJ_KIND_BOX:
            // A box is repainted by redrawing its whole screen, so a box without a screen needs
            // nothing.
            if (ScreenRecord* s = colour_owner_of(r); s != nullptr) s->flags |= SCR_REDRAW;
            break;
        default: break;
    }
}

// The element (0-based) of an element item; PR_E_ITEM when out of range; -1
// for item 0 (every element).
int colour_element_item(PropRequest* r) {
    const auto* w = static_cast<FieldRecord*>(r->object);
    // The item counts from 1 and the result from 0: with 5 elements, item 5 gives 4 and item 6
    // gives PR_E_ITEM. Callers must test for PR_E_ITEM before they take a negative result to mean
    // the whole widget.
    if (r->item == 0) return -1;
    if (r->item < 1 || r->item > w->element_count) return PR_E_ITEM;
    return r->item - 1;
}

// A nonzero item names an occurrence of the data unless PR_F_ELEMENT says it names an element on
// the screen. The callers ask this first, since the two are looked up in different ways.
bool occurrence_item(const PropRequest* r) { return r->item != 0 && (r->flags & PR_F_ELEMENT) == 0; }

// The attribute word a numeric row reads, or a PR_E_ code.
int64_t attribute_word(PropRequest* r) {
    // The result is 64 bits wide so that a 32-bit word with its top bit set stays positive and
    // cannot be taken for a PR_E_ code, which the caller recognises by its sign.
    switch (r->kind) {
        case OBJ_KIND_SCREEN: {
            auto* s = static_cast<ScreenRecord*>(r->object);
            // The background is held as a signed number; without the cast a set top bit would make
            // it negative, and the caller would read it as an error.
            return screen_background_row(r) ? static_cast<uint32_t>(s->background) : s->border_style;
        }
        case OBJ_KIND_LABEL: return static_cast<TextArea*>(r->object)->attribute;
        case OBJ_KIND_BOX: return static_cast<BoxObject*>(r->object)->attribute;
        case OBJ_KIND_WIDGET: {
            auto* w = static_cast<FieldRecord*>(r->object);
            if (occurrence_item(r)) {
                if (pr_widget_wrapped(w)) return PR_E_ITEM;
                ItemRef ref;
                fld_ref_init(&ref);
                int64_t word = PR_E_ITEM;
                if (fld_ref_for_widget_occ(&ref, w, r->item, REF_READ) != nullptr) {
                    // A zero attribute means the occurrence has none of its own, so the widget's
                    // first element answers for it.
                    word = ref.attribute != 0 ? ref.attribute : clr_element_attr(&w->elements[0]);
                }
                // The reference is released whether or not the occurrence was found, which is why
                // the error is kept in word and not returned at once.
                fld_ref_free(&ref, 0);
                return word;
            }
            const int element = colour_element_item(r);
            if (element == PR_E_ITEM) return PR_E_ITEM;
            // Item 0 stands for the whole widget and is answered by its first element, even if the
            // others differ.
            return clr_element_attr(&w->elements[element < 0 ? 0 : element]);
        }
        default: return PR_E_PROP;
    }
}

}  // namespace

// ---- Colour edits -------------------------------------------------------------------------

int pr_colour_type_get(PropRequest* r) {
    // The colour edit hangs on the widget's own chain and not on an element or occurrence, so an
    // item has nothing to refer to.
    if (r->kind == OBJ_KIND_WIDGET && r->item != 0) return PR_E_ITEM;
    return pr_value_int(r, PR_T_INT, clr_edit_read(*pr_chain(r), r->row->code, nullptr));
}

// Stores, replaces or removes the colour edit of the row's side. The object is marked for
// repainting before the edit changes, and the screen's colours are refreshed after it is stored;
// if the store fails the refresh is skipped.
int pr_colour_type_set(PropRequest* r) {
    const int code = r->row->code;
    if (r->int_value < 0 || r->int_value > 2) return PR_E_PROP_VAL;
    mark_repaint(r);
    int rc = 0;
    // Null data with length 0 takes the edit out of the chain.
    if (r->int_value == CLR_TYPE_NONE) {
        rc = edit_put(pr_chain(r), code, nullptr, 0);
    } else {
        // The second byte is an empty, zero-ended name. A named edit is stored with it, so
        // pr_colour_name_get has a string to read before a name is set; the other type is stored
        // as its type byte alone.
        const uint8_t data[2] = {static_cast<uint8_t>(r->int_value), 0};
        rc = edit_put(pr_chain(r), code, data, r->int_value == CLR_TYPE_NAMED ? 2 : 1);
    }
    if (rc != 0) return PR_E_MALLOC;
    if (r->int_value == CLR_TYPE_NONE) {
        // Without the edit the object's own settings hold again: they are
        // passed on for every kind of object.
        if (r->kind == OBJ_KIND_WIDGET) clr_field_invalidate(static_cast<FieldRecord*>(r->object));
        font_widget_sync(FontItem{r->kind, r->object});
    }
    clr_screen_refresh(colour_owner_of(r));
    return 0;
}

// A colour name belongs to the whole widget, as its colour edit does: no item.
int pr_colour_name_get(PropRequest* r) {
    if (r->kind == OBJ_KIND_WIDGET && r->item != 0) return PR_E_ITEM;
    const int code = r->row->code;
    char* name = fld_tmp_buffer();
    // Fills the buffer with the name if the edit is a named one, and gives the type in either
    // case.
    const int type = clr_edit_read(*pr_chain(r), code, name);
    if (type == CLR_TYPE_NAMED) return pr_value_str(r, name);
    if (type != CLR_TYPE_NONE) return PR_E_PROP;
    // Without an edit: the number of the matching _num row, by name.
    const int registry = static_cast<int>(r->flags & PR_F_REGISTRY);
    // The number's property must directly follow the name's in the property numbering, here and in
    // the setter. The registry flags go along so that the object id is looked up in the same
    // registry.
    const int number = pr_get_int(registry, r->object_id, r->item, r->property + 1, 0);
    if (number < 0) return number;
    // Trying the foreground first is unambiguous: its numbers end at 135 and the background's
    // start at 256. The one shared number, 0, is Black on both sides.
    const char* text = colour_name(number, false);
    if (text == nullptr) text = colour_name(number, true);
    if (text == nullptr) return PR_E_ERROR;
    return pr_value_str(r, text);
}

// The edit in force decides where the name goes. A named edit takes the text as it stands, without
// a look in kColours; otherwise the text must be one of the known names and is stored as a number
// through the property that follows.
int pr_colour_name_set(PropRequest* r) {
    const int code = r->row->code;
    const char* text = r->str_value != nullptr ? r->str_value : "";
    if (clr_edit_read(*pr_chain(r), code, nullptr) == CLR_TYPE_NAMED) {
        // The record is the type byte, the name and a zero byte. "Red" makes a string of 4
        // characters and is stored with length 5, the last byte being the zero that c_str
        // supplies.
        std::string data(1, static_cast<char>(CLR_TYPE_NAMED));
        data += text;
        if (edit_put(pr_chain(r), code, data.c_str(), static_cast<int>(data.size()) + 1) != 0) return PR_E_MALLOC;
        if (r->kind == OBJ_KIND_WIDGET) clr_field_invalidate(static_cast<FieldRecord*>(r->object));
        clr_screen_refresh(colour_owner_of(r));
        mark_repaint(r);
        return 0;
    }
    // The side matters to the number: "Red" is 4 for a foreground edit and 1024 for a background
    // one. An unknown name is refused here, before anything changes.
    const int number = colour_number(text, background_side(code));
    if (number < 0) return PR_E_PROP_VAL;
    const int registry = static_cast<int>(r->flags & PR_F_REGISTRY);
    const int rc = pr_set_int(registry, r->object_id, r->item, r->property + 1, 0, number);
    // A positive result of the inner set counts as success, so it is turned into 0.
    return rc < 0 ? rc : 0;
}

// ---- Numbers and attribute bits ---------------------------------------------------------------

int pr_colour_num_get(PropRequest* r) {
    const auto mask = static_cast<uint32_t>(r->row->code);
    const bool password = mask == kPasswordMask && r->kind == OBJ_KIND_WIDGET;
    if (password && pr_widget_wrapped(static_cast<FieldRecord*>(r->object))) return PR_E_PROP;
    // The screen's own background has its own edit and its own bits, so it is answered here and
    // skips the general path below.
    if (r->kind == OBJ_KIND_SCREEN && screen_background_row(r)) {
        const int type = clr_edit_read(*pr_chain(r), CLR_CODE_BACKGROUND, nullptr);
        // While a named or default edit decides the colour, the stored number is not in use, and
        // the row reports that it does not apply.
        if (type == CLR_TYPE_NAMED || type == CLR_TYPE_DEFAULT) return PR_E_PROP;
        const auto word = static_cast<uint32_t>(static_cast<ScreenRecord*>(r->object)->background);
        return pr_value_int(r, PR_T_UNSIGNED, static_cast<int32_t>(word & kScreenColourBits));
    }
    // An occurrence carries its own attribute, so the widget's colour edit does not hide it. The
    // password row is no colour at all and skips the test too.
    if (!password && !occurrence_item(r)) {
        const int type = clr_edit_read(*pr_chain(r), side_edit(r, mask), nullptr);
        if (type == CLR_TYPE_NAMED || type == CLR_TYPE_DEFAULT) return PR_E_PROP;
    }
    const int64_t word = attribute_word(r);
    if (word < 0) return static_cast<int>(word);
    uint32_t value = static_cast<uint32_t>(word) & mask;
    // A word of 0x4700 is reported as 0x4000, the one number that colour_name turns into
    // "Container".
    if ((value & kContainer) != 0) value = kContainer;
    // A boolean row hands over its masked bit unchanged, for example 0x40 for BLINK, and marks it
    // as a boolean by type.
    const int type = (mask & kColourBits) != 0 ? PR_T_UNSIGNED : PR_T_BOOL;
    return pr_value_int(r, type, static_cast<int32_t>(value));
}

namespace {

// Replaces the bits of one row in a widget. A data occurrence is changed through sm_o_achg; an
// element, or each element when the item is 0, is changed in place.
int widget_num_set(PropRequest* r, uint32_t mask, uint32_t bits) {
    auto* w = static_cast<FieldRecord*>(r->object);
    ScreenRecord* s = w->header.owner;
    if (occurrence_item(r)) {
        // The container's background can be given to elements but not to a single occurrence.
        if ((bits & kContainer) != 0) return PR_E_PROP;
        ItemRef ref;
        fld_ref_init(&ref);
        uint32_t old = 0;
        const bool found = fld_ref_for_widget_occ(&ref, w, r->item, REF_READ) != nullptr;
        // The old word is needed so that the bits outside the row survive. An occurrence without
        // its own attribute starts from that of the first element.
        if (found) old = ref.attribute != 0 ? ref.attribute : clr_element_attr(&w->elements[0]);
        fld_ref_free(&ref, 0);
        if (!found) return PR_E_ITEM;
        // sm_o_achg is given a field number but no screen, so the widget's screen is made the
        // current one for this scope.
        ScrCurrentScope current(s);
        // With mask 0x0700 and bits 0x0400, an old word of 0x0107 becomes 0x0407: the foreground 7
        // stays and the background goes from 1 to 4.
        const auto attribute = static_cast<int>((old & ~mask) | bits);
        return sm_o_achg(w->elements[0].field_number, r->item, attribute) == 0 ? 0 : PR_E_ERROR;
    }
    const int element = colour_element_item(r);
    if (element == PR_E_ITEM) return PR_E_ITEM;
    const int first = element < 0 ? 0 : element;
    // Item 0 runs over elements 0 to element_count - 1; a given item makes first and last equal,
    // so the loop runs once.
    const int last = element < 0 ? w->element_count - 1 : element;
    bool container_changed = false;
    for (int k = first; k <= last; ++k) {
        ElementRecord& e = w->elements[k];
        const uint32_t old = clr_element_attr(&e);
        const uint32_t attribute = (old & ~mask) | bits;
        // The exclusive or shows whether the container bit was switched on or off. Only then is
        // the screen refreshed after the loop, once for all the elements.
        if (((old ^ attribute) & kContainer) != 0) container_changed = true;
        clr_element_attr_set(&e, attribute);
        // An element whose occurrence has an attribute of its own does not show the one changed
        // here, so it needs no repaint.
        if (e.occurrence_attribute == 0) fld_elem_invalidate(&e);
    }
    if (container_changed) clr_screen_refresh(s);
    return 0;
}

}  // namespace

int pr_colour_num_set(PropRequest* r) {
    const auto mask = static_cast<uint32_t>(r->row->code);
    const auto value = static_cast<uint32_t>(r->int_value);
    uint32_t bits = 0;
    if (single_bit(mask)) {
        // Any nonzero number switches the bit on: 1 on the UNDERLN row stores 0x20, not 1.
        bits = r->int_value != 0 ? mask : 0;
    } else if ((value & kContainer) != 0) {
        // The container's background stands alone, whatever the row.
        bits = kContainer;
    } else {
        // Bits outside the row are dropped without an error: with mask 0x8700, the value 0x0107
        // leaves 0x0100.
        bits = value & mask;
    }
    switch (r->kind) {
        case OBJ_KIND_SCREEN: {
            auto* s = static_cast<ScreenRecord*>(r->object);
            if (screen_background_row(r)) {
                const auto word = static_cast<uint32_t>(s->background);
                s->background = static_cast<int32_t>((word & ~kScreenColourBits) | (bits & kScreenColourBits));
            } else {
                s->border_style = (s->border_style & ~mask) | bits;
            }
            s->flags |= SCR_REDRAW;
            clr_screen_refresh(s);
            return 0;
        }
        case OBJ_KIND_LABEL: {
            auto* label = static_cast<TextArea*>(r->object);
            // The label is marked for repainting before its attribute changes; the screen's
            // colours are refreshed after it.
            scr_text_area_repaint(label);
            label->attribute = (label->attribute & ~mask) | bits;
            clr_screen_refresh(label->header.owner);
            return 0;
        }
        case OBJ_KIND_BOX: {
            auto* box = static_cast<BoxObject*>(r->object);
            box->attribute = (box->attribute & ~mask) | bits;
            clr_screen_refresh(box->header.owner);
            if (box->header.owner != nullptr) box->header.owner->flags |= SCR_REDRAW;
            return 0;
        }
        case OBJ_KIND_WIDGET: return widget_num_set(r, mask, bits);
        default: return PR_E_PROP;
    }
}

// ---- Static labels -----------------------------------------------------------------------------

namespace {

enum : int { P_LABEL = 303 };
// The same record code that pr_size_to_contents_store writes. The two numbers must agree, or a
// label would not see its own setting.
constexpr int kColourSizeToContents = 102;
constexpr int kColourAddinWidth = 14;
constexpr int kColourAddinActivePixmap = 28;
// Limits the start row, the start column and the length to 1..255, and cuts a longer label text to
// 255 characters.
constexpr int kLabelMax = 255;

void label_resize(TextArea* label, int length) {
    // A label that shrinks gives up cells at its right end. They are repainted while the label
    // still covers them; after the resize they would be outside it and the old text could stay on
    // the screen.
    if (length < label->length) scr_text_area_repaint(label);
    scr_text_area_resize(label, length);
    scr_text_area_repaint(label);
    if (pr_presentation()) {
        // Under a presentation layer the label's stored width no longer matches the new length, so
        // it is removed and the change is announced.
        addin_attr_set(&label->header, kColourAddinWidth, 0, nullptr);
        PrObjectNotice notice{OBJ_KIND_LABEL, label};
        pr_control(PI_CTL_PROP_CHANGED, kColourAddinWidth, &notice);
    }
}

bool label_fits(const TextArea* label, int line, int column, int length) {
    const ScreenRecord* s = label->header.owner;
    // Line and column count from 0 here. A label may end exactly at the right edge: column 70 with
    // length 10 fits 80 columns. Without a screen there is no limit.
    return s == nullptr || (line < s->lines && column + length <= s->columns);
}

int label_size_to_contents(TextArea* label, int on) {
    ScreenObject* object = &label->header;
    // A label that shows a pixmap in the presentation layer is left alone: the call succeeds but
    // neither trims it nor stores the setting.
    if (on != 0 && pr_presentation() && addin_attr_text(object, kColourAddinActivePixmap) != nullptr) return 0;
    if (on != 0) pr_label_trim(label);
    return pr_size_to_contents_store(OBJ_KIND_LABEL, label, on);
}

}  // namespace

void pr_label_trim(TextArea* label) {
    // Blanks and zero bytes at the end both count as padding. A length of 5 holding "OK" and three
    // blanks becomes 2, and a label of nothing but blanks keeps one cell.
    int used = label->length;
    while (used > 1 && (label->text[used - 1] == ' ' || label->text[used - 1] == '\0')) --used;
    if (used != label->length) label_resize(label, used);
}

int pr_label_get(PropRequest* r) {
    const auto* label = static_cast<TextArea*>(r->object);
    switch (r->property) {
        case P_START_ROW: return pr_value_int(r, PR_T_INT, label->line + 1);
        case P_START_COLUMN: return pr_value_int(r, PR_T_INT, label->column + 1);
        case P_LENGTH: return pr_value_int(r, PR_T_INT, label->length);
        case P_SIZE_TO_CONTENTS:
            // The presence of the record is the setting; its contents are not looked at.
            return pr_value_int(r, PR_T_BOOL, edit_find(label->header.ext, kColourSizeToContents) != nullptr ? 1 : 0);
        case P_LABEL: {
            char* text = fld_tmp_buffer();
            const int n = std::min<int>(label->length, FLD_TMP_BUFFER_SIZE - 1);
            // A label without text copies zero bytes from an empty string, so memcpy gets a valid
            // pointer and the result is "".
            std::memcpy(text, label->text != nullptr ? label->text : "", static_cast<size_t>(label->text != nullptr ? n : 0));
            text[label->text != nullptr ? n : 0] = '\0';
            return pr_value_str(r, text);
        }
        default: return PR_E_PROP;
    }
}

int pr_label_set(PropRequest* r) {
    auto* label = static_cast<TextArea*>(r->object);
    const int value = r->int_value;
    switch (r->property) {
        case P_START_ROW:
        case P_START_COLUMN:
        case P_LENGTH: {
            if (const int rc = pr_check_int_range(r, 1, kLabelMax); rc < 0) return rc;
            // The property being set supplies its new value and the other two keep their current
            // ones, so one test covers all three cases. Positions arrive counted from 1 and are
            // stored from 0.
            const int line = r->property == P_START_ROW ? value - 1 : label->line;
            const int column = r->property == P_START_COLUMN ? value - 1 : label->column;
            const int length = r->property == P_LENGTH ? value : label->length;
            if (!label_fits(label, line, column, length)) return PR_E_BEYOND_SCREEN;
            // Sent after the checks and before the label changes, so a refused value raises no
            // event.
            pr_geometry_event(r);
            if (r->property == P_LENGTH) {
                // An explicit length ends sizing to contents; otherwise the next new text would
                // resize the label again.
                edit_put_str(&label->header.ext, kColourSizeToContents, nullptr);
                label_resize(label, length);
            } else {
                scr_text_area_move(label, line, column);
            }
            return 0;
        }
        case P_SIZE_TO_CONTENTS: return label_size_to_contents(label, value);
        case P_LABEL: {
            const char* text = r->str_value != nullptr ? r->str_value : "";
            const int wanted = static_cast<int>(std::min<size_t>(std::strlen(text), kLabelMax));
            // A label sized to its contents takes the text's length; only in
            // character cells must it stay within the screen's columns.
            if (edit_find(label->header.ext, kColourSizeToContents) != nullptr) {
                if (!pr_presentation() && !label_fits(label, label->line, label->column, std::max(wanted, 1)))
                    return PR_E_BEYOND_SCREEN;
                // Empty text still leaves a label of one cell.
                label_resize(label, std::max(wanted, 1));
            } else {
                // A label of fixed length keeps it: longer text is cut and shorter text is padded.
                scr_text_area_repaint(label);
            }
            const int n = std::min(wanted, static_cast<int>(label->length));
            // Blanks go in first so that nothing of the old text remains. With length 8, "Name" is
            // stored as four letters and four blanks.
            std::memset(label->text, ' ', label->length);
            std::memcpy(label->text, text, static_cast<size_t>(n));
            // The zero byte goes after the last cell, so the text buffer must hold one byte more
            // than the label's length.
            label->text[label->length] = '\0';
            scr_text_area_repaint(label);
            pr_control(PI_CTL_LABEL_TEXT_CHANGED, 0, label);
            return 0;
        }
        default: return PR_E_NO_SET;
    }
}

// ---- Drop-down lists -------------------------------------------------------------------------------

namespace {

enum : int { P_DATA = 150, P_SIZE = 151, P_SOURCE = 152, P_INIT = 153, P_SCREEN = 154, P_DATA_INDEX = 155 };
// With the source byte, the size byte and the closing zero, the longest record comes to 254 bytes.
constexpr int kSourceNameMax = 251;
constexpr int kItemMax = 254;

// The unpacked ATTR_OPTION_SOURCE record: a source byte, a size byte and a screen name. When
// present is false the list keeps its items in the occurrences of its field.
struct SourceRecord {
    bool present = false;
    int source = 0;
    int size = 0;
    std::string screen;
};

SourceRecord colour_source_read(const FieldRecord* w) {
    SourceRecord s;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, ATTR_OPTION_SOURCE, &length);
    if (data == nullptr) return s;
    s.present = true;
    // Bytes missing from a short record read as 0 and a missing name as empty.
    s.source = length > 0 ? data[0] : 0;
    s.size = length > 1 ? data[1] : 0;
    // The search for the closing zero stops at the end of the record, so a name without one is not
    // read past it.
    if (length > 2) s.screen.assign(reinterpret_cast<const char*>(data + 2), strnlen(reinterpret_cast<const char*>(data + 2), static_cast<size_t>(length - 2)));
    return s;
}

int source_write(FieldRecord* w, const SourceRecord& s) {
    std::string data;
    data += static_cast<char>(s.source);
    data += static_cast<char>(s.size);
    data += s.screen.substr(0, kSourceNameMax);
    if (edit_put(&w->header.ext, ATTR_OPTION_SOURCE, data.data(), static_cast<int>(data.size()) + 1) != 0) return PR_E_MALLOC;
    // A list built from the old source no longer holds.
    optmnu_items_invalidate(w, 1);
    return 0;
}

}  // namespace

int pr_drop_down_get(PropRequest* r) {
    auto* w = static_cast<FieldRecord*>(r->object);
    const SourceRecord s = colour_source_read(w);
    switch (r->property) {
        case P_DATA: {
            if (r->index < 1) return -7;
            // A set always runs: the setter adds items past the end.
            if (pr_set_mode(r)) {
                // No text exists yet at an index past the end, so an empty one is given and the
                // set can go on.
                pr_value_str(r, "");
                return 1;
            }
            OptionMenuItems* items = optmnu_items_build(w, 0);
            if (items == nullptr) {
                const bool empty_list =
                    s.present && s.source == OPTMNU_STORED && edit_count(w->header.ext, ATTR_OPTION_ITEM, -1) == 0;
                // A stored list without any item is simply at its end and gives the same -7 as an
                // index past the last item; other failures to build the list are errors.
                return empty_list ? -7 : PR_E_ERROR;
            }
            const char* text = optmnu_item_text(items, r->index);
            return text != nullptr ? pr_value_str(r, text) : -7;
        }
        case P_DATA_INDEX: {
            // A list that cannot be built reads as index 0. A set goes on to the line below, and
            // the setter then reports the missing list.
            if (optmnu_items_build(w, 0) == nullptr && !pr_set_mode(r)) return pr_value_int(r, PR_T_INT, 0);
            return pr_value_int(r, PR_T_INT, optmnu_value_index(&w->elements[0]));
        }
        default: break;
    }
    if (!s.present) {
        // A list that keeps its items in its occurrences has no source to
        // answer; setting one gives it a source record.
        if (!pr_set_mode(r)) return PR_E_ERROR;
        switch (r->property) {
            case P_SOURCE:
            case P_SIZE:
            case P_INIT: return pr_value_int(r, PR_T_INT, 0);
            case P_SCREEN: return pr_value_str(r, "");
            default: return PR_E_PROP;
        }
    }
    switch (r->property) {
        // Sources 0 and 1 both take their items from a screen and read as 1; source 2 reads as 0
        // and higher ones as 2.
        case P_SOURCE: return pr_value_int(r, PR_T_INT, s.source <= 1 ? 1 : s.source == 2 ? 0 : 2);
        case P_SIZE: return pr_value_int(r, PR_T_INT, s.size);
        case P_INIT:
            // Initialisation and screen name mean something only while the items come from a
            // screen, sources 0 and 1.
            if (s.source > 1) return PR_E_PROP;
            return pr_value_int(r, PR_T_INT, s.source == 0 ? 1 : 0);
        case P_SCREEN:
            if (s.source > 1) return PR_E_PROP;
            return pr_value_str(r, s.screen.c_str());
        default: return PR_E_PROP;
    }
}

int pr_drop_down_set(PropRequest* r) {
    auto* w = static_cast<FieldRecord*>(r->object);
    // The whole record is read, one part is changed and all of it is written back, so the other
    // parts survive. A list without a record starts from source 0, size 0 and no screen name, and
    // the write creates the record.
    SourceRecord s = colour_source_read(w);
    const int value = r->int_value;
    switch (r->property) {
        case P_DATA: {
            std::string text = r->str_value != nullptr ? r->str_value : "";
            // The length is tested before trailing blanks are cut, so 255 characters are refused
            // even if the last one is a blank.
            if (text.size() > kItemMax) return PR_E_PROP_VAL;
            while (!text.empty() && text.back() == ' ') text.pop_back();
            if (s.present) {
                if (s.source != OPTMNU_STORED) return PR_E_ERROR;
                // Text that is empty after the cut passes null data, which takes the item away and
                // does not store a blank one.
                const int rc = edit_put_nth(&w->header.ext, ATTR_OPTION_ITEM, r->index,
                                            text.empty() ? nullptr : text.c_str(), 0);
                if (rc != 0) return PR_E_MALLOC;
            } else {
                // Without a source record the items are the occurrences of the field, so the index
                // serves as the occurrence number on the widget's screen.
                ScrCurrentScope current(w->header.owner);
                if (sm_o_putfield(w->elements[0].field_number, r->index, text.c_str()) < 0) return PR_E_ERROR;
            }
            optmnu_items_invalidate(w, 1);
            return 0;
        }
        case P_DATA_INDEX: {
            // The getter, run first, built the list; one that could not be
            // built is not tried again.
            OptionMenuItems* items = optmnu_items_built(w);
            if (items == nullptr) return PR_E_NO_SET;
            if (const int rc = pr_check_int_range(r, 1, items->count); rc < 0) return rc;
            // The text is copied out of the list before the field is written, so it stays valid
            // even if that write drops the built list.
            const std::string text = optmnu_item_text(items, value);
            return scr_o_putfield_on(w->header.owner, w->elements[0].field_number, 1, text.c_str()) < 0 ? PR_E_ERROR : 0;
        }
        case P_SOURCE:
            if (value == 0) {
                s.source = OPTMNU_STORED;
            } else if (value == 1) {
                s.source = OPTMNU_SCREEN_ON_USE;
                // Items stored in the widget have no use once a screen supplies them.
                edit_put(&w->header.ext, ATTR_OPTION_ITEM, nullptr, 0);
            } else {
                return PR_E_PROP_VAL;
            }
            // A change of source in either direction forgets the screen name but keeps the size.
            s.screen.clear();
            return source_write(w, s);
        case P_SIZE:
            // The size is stored in a single byte, which sets the upper limit of 255.
            if (const int rc = pr_check_int_range(r, 0, 255); rc < 0) return rc;
            s.size = value;
            return source_write(w, s);
        case P_INIT:
            if (value != 0 && value != 1) return PR_E_PROP_VAL;
            // Both choices are screen sources, so the time of reading and the kind of source share
            // one byte of the record.
            s.source = value == 1 ? OPTMNU_SCREEN_ON_OPEN : OPTMNU_SCREEN_ON_USE;
            return source_write(w, s);
        case P_SCREEN:
            s.screen = r->str_value != nullptr ? r->str_value : "";
            return source_write(w, s);
        default: return PR_E_NO_SET;
    }
}
