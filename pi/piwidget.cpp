// Widget kinds and element sizes.

#include "pi/piwidget.h"

#include "interaction/optmenu.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

constexpr int kGroupMarkAttr = 55;     // the group draws its marks: check boxes or radio buttons
constexpr int kGroupRadioFlag = 0x1;   // GP_FLAGS: exactly one item is selected
constexpr int kNonDisplayBit = 0x08;   // the attribute's non-display bit
constexpr int kMeasureFieldText = 2;   // op 3093: a field element

// Gives null for an element without a field; pi_field_kind_from_attrs rules that case out before
// it asks.
ScreenRecord* widget_screen_of(const ElementRecord* element) {
    return element->field != nullptr ? element->field->header.owner : nullptr;
}

// Tests the bit for the element's current occurrence, so two occurrences of one field can answer
// differently. A zero or negative answer counts as not set.
bool bit_set(ElementRecord* element, int bit) {
    return fld_elem_bitop(element->field, xi_elem_occurrence(element), BIT_TST, bit) > 0;
}

// The attribute the element shows its current occurrence with: the scrolling
// attribute when it has one, else its own.
int shown_attribute(ScreenRecord* screen, const ElementRecord* element) {
    const int scrolling = xi_elem_info(screen, element->field_number, FD_SCATTR);
    return scrolling > 0 ? scrolling : xi_elem_info(screen, element->field_number, FD_ATTR);
}

// The display must not be null. The result can be null, and callers then treat the element as
// having no preset size or lines.
PiArray* widget_array_of(PiFieldDisplay* display) {
    if (display->array != nullptr) return display->array;
    ElementRecord* element = display->element;
    return element != nullptr ? pi_field_array(element->field) : nullptr;
}

}  // namespace

// The order of the tests decides the kind: word wrap wins over everything, then the menu bit, then
// group membership, and only what is left becomes text or a label.
int pi_field_kind_from_attrs(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return -1;
    if (xi_elem_is_wordwrap(element) != 0) return PI_WK_MULTILINE_TEXT;
    ScreenRecord* screen = widget_screen_of(element);
    const bool edit_mode = xi_screen_in_edit_mode(screen) != 0;
    // In edit mode an element that would otherwise have no visible widget becomes a label instead.
    const int unseen = edit_mode ? PI_WK_DYNAMIC_LABEL : PI_WK_NOT_SHOWN;
    const bool focusable = xi_screen_can_enter_field(screen, element->field_number, 0) != 0;

    if (bit_set(element, N_MENU)) return focusable ? PI_WK_PUSH_BUTTON : unseen;

    if (const char* group = xi_elem_group_name(element)) {
        // An empty occurrence of a group has nothing to select, so the kind can change once data
        // is put into it.
        const bool has_value = xi_elem_data_length(element, xi_elem_occurrence(element)) > 0;
        if (!has_value) return unseen;
        if (edit_get_name_on(screen, group, kGroupMarkAttr) == nullptr) return PI_WK_TOGGLE_BUTTON;
        return (xi_screen_group_info(screen, group, GP_FLAGS) & kGroupRadioFlag) != 0 ? PI_WK_RADIO_BUTTON
                                                                                     : PI_WK_CHECK_BOX;
    }
    // The non-display bit hides only elements that cannot be entered; an enterable one goes on to
    // become a text widget.
    if (!focusable && (shown_attribute(screen, element) & kNonDisplayBit) != 0) return unseen;
    // A label needs both conditions: not enterable and N_CPROTECT set. An unprotected element
    // stays a text widget even when it cannot be entered.
    if (focusable || !bit_set(element, N_CPROTECT)) return PI_WK_SINGLE_LINE_TEXT;
    return PI_WK_DYNAMIC_LABEL;
}

int pi_display_widget_kind(PiFieldDisplay* display, ElementRecord* element) {
    if (display == nullptr) return -1;
    if (element == nullptr) element = display->element;
    if (element == nullptr) return -1;
    // Looks the array up through the element passed in, not display->element, because the two may
    // differ while the slot is being prepared.
    PiArray* array = display->array != nullptr ? display->array : pi_field_array(element->field);
    // Kind 0 means that the array leaves the choice to the element's settings.
    if (array != nullptr && array->kind != 0) return array->kind;
    return pi_field_kind_from_attrs(element);
}

// Takes the size from the array first, then from measured text, then from the driver's
// lines-and-columns conversion. Either output pointer may be null, and neither is written on
// failure.
int pi_display_pixel_size(PiFieldDisplay* display, int16_t* width, int16_t* height) {
    if (display == nullptr || display->element == nullptr) return -2;
    PiArray* array = widget_array_of(display);
    FieldRecord* field = display->element->field;
    int16_t w = array != nullptr ? array->element_width : 0;
    int16_t h = array != nullptr ? array->element_height : 0;

    // One missing side is enough to measure, and a successful measurement then replaces both
    // sides. If the driver refuses, w and h are unchanged and the conversion below is tried.
    if ((w == 0 || h == 0) && xi_field_sizes_to_contents(field) != 0) {
        PiSizeRecord measured{display, w, h};
        if (pi_driver_call(PI_OP_TEXT_EXTENT, kMeasureFieldText, &measured) == 0) {
            if (width != nullptr) *width = measured.width;
            if (height != nullptr) *height = measured.height;
            return 0;
        }
    }
    if (w == 0 || h == 0) {
        // Relies on display->kind being set already. A field of 5 elements and length 20 asks for
        // 5 by 20 when the kind covers the whole array, otherwise 1 by 20.
        int lines = pi_kind_is_whole_array(display->kind) ? xi_field_num_elems(field) : 1;
        int columns = xi_field_length(field);
        int horizontal = 0;
        if (xi_field_scale_bounds(field, &horizontal, &lines, &columns) != 0) {
            // A scale takes its length from its rectangle and its thickness
            // from the driver.
            if (horizontal != 0)
                lines = 0;
            else
                columns = 0;
        }
        PiWidgetSizeRecord size{display, static_cast<int16_t>(lines), static_cast<int16_t>(columns)};
        const int answer = pi_driver_call(PI_OP_WIDGET_PIXEL_SIZE, display->kind, &size);
        if (answer != 0) return answer;
        // Only a missing side is filled: an array width of 120 with height 0 keeps 120 and takes
        // just the height from the driver.
        if (w == 0) w = size.columns;
        if (h == 0) h = size.lines;
    }
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

int pi_display_has_scrollbar(PiFieldDisplay* display, int direction) {
    if (display == nullptr || display->element == nullptr) return 0;
    const FieldRecord* field = display->element->field;
    switch (direction) {
        case PI_SCROLLBAR_HORIZONTAL:
            return xi_elem_is_wordwrap(display->element) != 0 ? 0 : xi_field_shift_scrollbar(field);
        case PI_SCROLLBAR_VERTICAL: return xi_field_array_scrollbar(field);
        default: return 0;
    }
}

// A 0 also comes back without a display or element, so it does not prove that an item source
// exists.
int pi_display_items_are_occurrences(PiFieldDisplay* display) {
    if (display == nullptr || display->element == nullptr) return 0;
    return edit_find(display->element->field->header.ext, ATTR_OPTION_SOURCE) == nullptr ? 1 : 0;
}

int pi_display_is_multiline(PiFieldDisplay* display) {
    if (display == nullptr) return 0;
    const PiArray* array = widget_array_of(display);
    return array != nullptr && array->lines != 0 ? 1 : 0;
}
