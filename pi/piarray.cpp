// Presentation arrays and synchronised scrolling.

#include "pi/piarray.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "interaction/scrollarray.h"
#include "pi/piattrs.h"
#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pigraph.h"
#include "pi/pihooks.h"
#include "pi/pisync.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

// Keeps one presentation array per field, attached to the field as an extension record, and holds
// the widgets' displays, texts, sizes, position and visible range in it. pi_array_create decodes
// the field's display attributes into a temporary record, moves the texts out, converts measures
// to pixels, has the widgets made and then drops the record; a reload repeats the decoding for an
// existing array. Fields can also wait in the form's pending list, from which one pass creates the
// arrays and a later pass shows them. The loaders work only between decoding and dropping, because
// they read the temporary record unchecked. Scrolling one field is passed on to the other fields
// of its scroll ring through the driver.
constexpr int kAxisHorizontal = 0;
constexpr int kAxisVertical = 1;
constexpr int kActivePictureCode = 28;  // the display attribute a tab card reacts to
// Mask that keeps the low 16 bits of the driver's row height answer; pi_array_visible_rows uses
// nothing above them.
constexpr int kArrayWordMask = 0xFFFF;
// Selectors tell how an untyped object pointer is to be read: these two belong to pi_object_of,
// the three after them to the selector of a PiArrayAttrQuery. The two sets are separate, so 2
// happens to mean a display in both, but the other values must not be exchanged.
constexpr int kSelectorDisplay = 2;
constexpr int kSelectorExtension = 4;
constexpr int kFormSelectorArray = 1;
constexpr int kFormSelectorDisplay = 2;
constexpr int kFormSelectorForm = 3;

// Sub-codes of the display attributes that reach pi_array_attr_changed.
constexpr int kHeightCode = 13;
constexpr int kWidthCode = 14;
constexpr int kStartColumnCode = 15;
constexpr int kStartRowCode = 16;
constexpr int kSpacingCode = 17;
constexpr int kWidgetTypeCode = 257;
// These three codes are written rather than received: array_store_pixels puts a converted column,
// row or spacing back on the field under them.
constexpr int kPixelXCode = 41;
constexpr int kPixelYCode = 42;
constexpr int kPixelSpacingCode = 43;

// ---- Small helpers -------------------------------------------------------------------

ScreenRecord* array_screen_of(const FieldRecord* field) { return field != nullptr ? field->header.owner : nullptr; }

PiForm* array_form_of_screen(ScreenRecord* screen) {
    return static_cast<PiForm*>(pi_object_of(kSelectorExtension, screen));
}

// Answers null for a null field or a field without a screen, since pi_object_of passes a null
// object through as null; callers turn that into -2.
PiForm* form_of_field(FieldRecord* field) { return array_form_of_screen(array_screen_of(field)); }

// The first element's number stands for the whole field. 0 means that there is no field or no
// element list.
int array_field_number(const FieldRecord* field) {
    return field != nullptr && field->elements != nullptr ? field->elements[0].field_number : 0;
}

// Whole-array widgets hang on this first display, and queued updates of an array wait on it, so it
// stands for the array in most driver calls. Null when the array is missing or has no displays.
PiFieldDisplay* array_first_display(PiArray* array) {
    return array != nullptr && array->display_count > 0 ? &array->displays[0] : nullptr;
}

// The kind the widgets of the array have: the array's own, else the kind its
// first element was given.
int array_kind(PiArray* array) {
    if (array->kind != 0) return array->kind;
    const PiFieldDisplay* display = array_first_display(array);
    return display != nullptr ? display->kind : 0;
}

// The slot is cleared after the release, so a later take_text or free_text on it does not release
// the same text twice.
void free_text(char** slot) {
    sm_ffree(*slot);
    *slot = nullptr;
}

// Moves an owned text of the display attributes into the array.
void take_text(char** into, char** from) {
    // Ownership moves with the pointer: the source is cleared, so dropping the attribute record
    // afterwards cannot free the text the array now holds. An absent source leaves the array's
    // earlier text as it is.
    if (*from == nullptr) return;
    sm_ffree(*into);
    *into = *from;
    *from = nullptr;
}

// Pixels of a measure on an axis; `fallback` when it has no unit or cannot
// be converted.
int measure_pixels(PiArray* array, const PiMeasure& measure, int axis, int fallback) {
    // A measure without a unit counts as not set, which differs from a measure of 0: the first
    // takes the fallback, the second is converted.
    if (measure.unit == PI_UNIT_NONE) return fallback;
    int pixels = 0;
    return pi_measure_to_pixels(array->form, array, nullptr, &measure, axis, &pixels) == 0 ? pixels : fallback;
}

// Clamps before narrowing, so a large value stays at the edge instead of wrapping: 40000 becomes
// 32767, where a plain cast would give -25536.
int16_t to_pixels16(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// An array without a form gets a cell of 0 by 0, so positions derived from cells become 0.
void cell_size(const PiArray* array, int* width, int* height) {
    *width = array->form != nullptr ? array->form->cell_width : 0;
    *height = array->form != nullptr ? array->form->cell_height : 0;
}

// ---- Frame boxes ---------------------------------------------------------------------

void frame_free(PiFrameBox* frame) {
    if (frame == nullptr) return;
    sm_ffree(frame->caption);
    delete frame;
}

// The frame box of flag 147, made when missing; without memory the frame is
// turned off for the array.
void load_frame(PiArray* array) {
    PiDisplayAttrs* attrs = array->attrs;
    if ((attrs->flags & PI_ATTR_147) == 0) return;
    if (array->frame_box == nullptr) {
        array->frame_box = new (std::nothrow) PiFrameBox{};
        if (array->frame_box == nullptr) {
            attrs->flags &= ~PI_ATTR_147;
            return;
        }
        // The back pointer is what pi_frame_owner answers; the array owns the box, so it must be
        // freed no later than the array.
        array->frame_box->owner = array;
    }
    PiFrameBox* frame = array->frame_box;
    frame->style = static_cast<uint8_t>(attrs->border_style);
    take_text(&frame->caption, &attrs->extra_text_21);
}

// ---- Loading the display attributes --------------------------------------------------

// The lines the text needs with flag 144: the longer of the shift length and
// the length, in lines of the field's length.
int text_lines(FieldRecord* field) {
    const int length = xi_field_length(field);
    // A length of 0 or less would make the division below meaningless, so it answers 0 lines.
    if (length <= 0) return 0;
    const int shifted = xi_elem_info(array_screen_of(field), array_field_number(field), FD_SHLENG);
    const int longest = std::max(shifted, length);
    // Rounds up to whole lines: with a length of 20 and a shift length of 50, (50 + 19) / 20 gives
    // 3. A shift length below the field's length gives 1.
    return (longest + length - 1) / length;
}

// Must run after array_parse_attrs and before drop_attrs. It empties the text slots of the
// attribute record as it goes, so a second run on the same record finds no new texts.
void load_texts(PiArray* array) {
    PiDisplayAttrs* attrs = array->attrs;
    take_text(&array->popup_menu, &attrs->popup_menu);
    take_text(&array->picture, &attrs->picture);
    take_text(&array->armed_picture, &attrs->armed_picture);
    take_text(&array->inactive_picture, &attrs->inactive_picture);
    array->horiz_anchor = attrs->horiz_anchor;
    array->vert_anchor = attrs->vert_anchor;
    // Replaces just the two copied attribute bits; the state bits the array keeps in the same
    // word, such as shown or range asked, survive a reload.
    array->flags = (array->flags & ~(PI_ARRAY_ATTR_1 | PI_ARRAY_ATTR_2)) |
                   (attrs->flags & (PI_ARRAY_ATTR_1 | PI_ARRAY_ATTR_2));
    array->lines = (attrs->flags & PI_ATTR_144) != 0 ? text_lines(array->field) : 0;
    load_frame(array);
}

// -1 is the mark for a pixel value that was not set, so 0 is a real setting and does not fall
// back.
int16_t pixel_setting(int16_t value, int16_t fallback) { return value != -1 ? value : fallback; }

// Fills the sizes in two layers: element_width and element_height come from the measures,
// pixel_width and pixel_height take an explicit pixel attribute first. With a measured width of 80
// and a pixel width of 120, element_width is 80 and pixel_width 120; with -1 both are 80. The
// elements must come first because they are the fallbacks.
void array_load_sizes(PiArray* array) {
    const PiDisplayAttrs& attrs = *array->attrs;
    array->element_height = to_pixels16(measure_pixels(array, attrs.height, kAxisVertical, 0));
    array->element_width = to_pixels16(measure_pixels(array, attrs.width, kAxisHorizontal, 0));
    array->pixel_width = pixel_setting(attrs.pixel_width, array->element_width);
    array->pixel_height = pixel_setting(attrs.pixel_height, array->element_height);
    array->grows_horiz = attrs.grows_horiz;
    array->grows_vert = attrs.grows_vert;
    int cell_width = 0, cell_height = 0;
    cell_size(array, &cell_width, &cell_height);
    // Without a minimum the limit is one character cell, and without a maximum it is
    // PI_PIXELS_MAX, so later code can compare against both without testing whether they were set.
    array->min_width = to_pixels16(measure_pixels(array, attrs.min_width, kAxisHorizontal, cell_width));
    array->min_height = to_pixels16(measure_pixels(array, attrs.min_height, kAxisVertical, cell_height));
    array->max_width = to_pixels16(measure_pixels(array, attrs.max_width, kAxisHorizontal, PI_PIXELS_MAX));
    array->max_height = to_pixels16(measure_pixels(array, attrs.max_height, kAxisVertical, PI_PIXELS_MAX));
}

// Characters converted to pixels on an axis; 0 when they cannot be.
int chars_to_pixels(PiArray* array, int chars, int axis) {
    const PiMeasure measure{static_cast<float>(chars), PI_UNIT_CHARS};
    return measure_pixels(array, measure, axis, 0);
}

// The space between two occurrences when no spacing is set: the cells
// between the first two elements, as characters.
int element_gap(PiArray* array) {
    const FieldRecord* field = array->field;
    if (field->element_count < 2) return 0;
    const ElementRecord& first = field->elements[0];
    const ElementRecord& second = field->elements[1];
    if (first.line != second.line) return chars_to_pixels(array, second.line - first.line - 1, kAxisVertical);
    return chars_to_pixels(array, second.column - first.column - field->length, kAxisHorizontal);
}

// Needs the decoded attributes and at least one element in the field. A missing start measure
// falls back to the first element's cell position: column 12 with cells 8 pixels wide gives x 96.
void array_load_geometry(PiArray* array) {
    const PiDisplayAttrs& attrs = *array->attrs;
    const ElementRecord& first = array->field->elements[0];
    int cell_width = 0, cell_height = 0;
    cell_size(array, &cell_width, &cell_height);
    array->x = to_pixels16(measure_pixels(array, attrs.start_column, kAxisHorizontal, first.column * cell_width));
    array->y = to_pixels16(measure_pixels(array, attrs.start_row, kAxisVertical, first.line * cell_height));
    // A set spacing is converted on the vertical axis, whichever way the elements run; only the
    // fallback looks at their direction. The full int is kept in spacing, while occ_spacing gets
    // the 16-bit clamped value or the explicit pixel setting.
    array->spacing = attrs.spacing.unit != PI_UNIT_NONE ? measure_pixels(array, attrs.spacing, kAxisVertical, 0)
                                                        : element_gap(array);
    array->occ_spacing = pixel_setting(attrs.occ_spacing_px, to_pixels16(array->spacing));
    array->pixel_x = pixel_setting(attrs.pixel_x, array->x);
    array->pixel_y = pixel_setting(attrs.pixel_y, array->y);
    // A position given by a measure is written back as cells by the layout.
    if ((attrs.pixel_x == -1 && attrs.start_column.unit != PI_UNIT_NONE) ||
        (attrs.pixel_y == -1 && attrs.start_row.unit != PI_UNIT_NONE))
        array->flags |= PI_ARRAY_POSITION_PENDING;
    // Each of the two margin measures is converted once per axis, so the four entries are
    // horizontal and vertical of the first, then horizontal and vertical of the second. An unset
    // measure gives 0.
    if (PiFrameBox* frame = array->frame_box) {
        frame->margins[0] = to_pixels16(measure_pixels(array, attrs.extra_22, kAxisHorizontal, 0));
        frame->margins[1] = to_pixels16(measure_pixels(array, attrs.extra_22, kAxisVertical, 0));
        frame->margins[2] = to_pixels16(measure_pixels(array, attrs.extra_23, kAxisHorizontal, 0));
        frame->margins[3] = to_pixels16(measure_pixels(array, attrs.extra_23, kAxisVertical, 0));
    }
}

// Decodes the field's display attributes into the array's record (made when
// missing); false without memory.
bool array_parse_attrs(PiArray* array) {
    // An existing record is reused: pi_array_create has already made one, while a reload normally
    // starts without any because the last load dropped it.
    if (array->attrs == nullptr) array->attrs = pi_attrs_new();
    if (array->attrs == nullptr) return false;
    pi_attrs_parse(array->attrs, edit_list_of(array->field->header.ext), array_screen_of(array->field));
    return true;
}

void drop_attrs(PiArray* array) {
    pi_attrs_free(array->attrs);
    array->attrs = nullptr;
}

// Frees an array detached or never attached, with what it owns.
void array_free(PiArray* array) {
    // Also used on a half-built array when an allocation failed, so it must cope with missing
    // parts; delete[] accepts a null pointer. It does not detach, so an attached array has to go
    // through array_detach_free.
    delete[] array->displays;
    drop_attrs(array);
    free_text(&array->popup_menu);
    free_text(&array->picture);
    free_text(&array->armed_picture);
    free_text(&array->inactive_picture);
    frame_free(array->frame_box);
    delete array;
}

void array_detach_free(PiArray* array) {
    // Detaching comes first; otherwise the field's extension list would keep pointing into freed
    // memory.
    xi_ext_detach_field(array->field, &array->header.ext);
    array_free(array);
}

// Stores "%d" of a pixel value as an add-in attribute of the field, then
// decodes the attributes again.
void array_store_pixels(PiArray* array, int code, int value) {
    // Sixteen bytes hold any 32-bit int: the longest, -2147483648, takes 11 characters and the
    // NUL.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    addin_attr_set(&array->field->header, code, 0, text);
    // The reload makes the array's pixel fields follow the attribute just stored. It does not
    // store anything itself, so the two cannot call each other endlessly.
    pi_array_reload_attrs(array);
}

// ---- Synchronised scrolling ------------------------------------------------------------

void array_send_text(PiFieldDisplay* display, int occurrence) {
    FieldRecord* field = display->element->field;
    const char* text = pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, display->element, occurrence);
    PiWidgetText record{display, text, 0, xi_field_data_length(field) - 1, 0};
    pi_driver_call(PI_OP_WIDGET_TEXT, display->kind, &record);
}

// These kinds carry a selected state besides their text, so a scroll has to send both.
bool is_button_kind(int kind) {
    return kind == PI_WK_CHECK_BOX || kind == PI_WK_RADIO_BUTTON || kind == PI_WK_TOGGLE_BUTTON;
}

// The element widgets of an array show occurrences first + 1 onwards.
void scroll_elements(PiArray* array, int first) {
    FieldRecord* field = array->field;
    const int elements = array->display_count;
    // No element may show an occurrence past the field's limit.
    first = std::max(0, std::min(first, xi_field_max_occurs(field) - elements));
    for (int i = 1; i <= elements; ++i) {
        PiFieldDisplay* display = &array->displays[i - 1];
        // A skipped display still uses up its place, so the widgets after it keep the occurrence
        // that belongs to their position.
        if (display->element == nullptr || display->kind == PI_WK_NOT_SHOWN) continue;
        const int occurrence = first + i;
        array_send_text(display, occurrence);
        if (!is_button_kind(display->kind)) continue;
        PiWidgetCheck check{display, occurrence};
        // A zero or negative answer counts as not selected, so the driver receives just 0 or 1.
        const int selected = fld_elem_bitop(field, occurrence, BIT_TST, N_SELECTED) > 0 ? 1 : 0;
        pi_driver_call(PI_OP_WIDGET_CHECK, selected, &check);
    }
}

// Chooses who does the scrolling: the grid as a whole, one widget that holds all occurrences, or
// separate element widgets that have to be given new contents. first is the zero-based top
// occurrence in all three.
void scroll_array(PiArray* array, int first) {
    FieldRecord* field = array->field;
    const int kind = array_kind(array);
    if (kind == PI_WK_GRID_COLUMN) {
        // The grid scrolls all its columns: only its first member column asks.
        BoxObject* grid = xi_grid_of_member(field);
        // Ring members can be columns of the same grid; letting each of them ask would scroll that
        // grid several times for one movement.
        if (grid != nullptr && pi_grid_is_first_column(array) != 0)
            pi_driver_call(PI_OP_GRID_SCROLL, first, pi_object_of(kSelectorExtension, grid));
        return;
    }
    if (pi_kind_is_whole_array(kind)) {
        pi_driver_call(PI_OP_WIDGET_SCROLL_TO, first, array_first_display(array));
        return;
    }
    scroll_elements(array, first);
}

}  // namespace

// ---- Accessors -------------------------------------------------------------------------

void* pi_object_of(int selector, void* object) {
    // The pointer is untyped and not checked against the selector: selector 2 must come with a
    // PiFieldDisplay, selector 4 with an object that carries extensions. An unknown selector
    // answers null.
    if (object == nullptr) return nullptr;
    switch (selector) {
        case kSelectorDisplay: return static_cast<PiFieldDisplay*>(object)->array;
        case kSelectorExtension: return xi_ext_find_obj(object, PI_FORM_EXT_CODE);
        default: return nullptr;
    }
}

PiArray* pi_field_array(FieldRecord* field) {
    // The cast relies on the extension record lying at the very start of PiArray, as
    // pi_array_create attaches &array->header.ext. Moving that member would break every lookup.
    return reinterpret_cast<PiArray*>(xi_ext_find_field(field, PI_FORM_EXT_CODE));
}

PiForm* pi_array_form(PiArray* array) { return array != nullptr ? array->form : nullptr; }
PiArray* pi_display_array(PiFieldDisplay* display) { return display != nullptr ? display->array : nullptr; }
PiArray* pi_frame_box_array(void* frame_box) { return pi_frame_owner(static_cast<PiFrameBox*>(frame_box)); }

PiFieldDisplay* pi_array_displays(PiArray* array) { return array != nullptr ? array->displays : nullptr; }
FieldRecord* pi_array_field(PiArray* array) { return array != nullptr ? array->field : nullptr; }
int pi_array_is_shown(const PiArray* array) { return array != nullptr && (array->flags & PI_ARRAY_SHOWN) != 0; }

// First finds the array through the selector, then writes one answer through query->out, whose
// type depends on the query: a text pointer, a float or a 32-bit integer. Texts are handed out
// without copying and stay the array's, so a pointer is good until that text is replaced or the
// array is freed. A missing array or unknown query answers -2 and writes nothing.
int pi_array_attr(PiArrayAttrQuery* query) {
    if (query == nullptr) return -2;
    PiArray* array = nullptr;
    switch (query->selector) {
        case kFormSelectorArray: array = static_cast<PiArray*>(query->object); break;
        case kFormSelectorDisplay:
            array = query->object != nullptr ? static_cast<PiFieldDisplay*>(query->object)->array : nullptr;
            break;
        // A form names its array by field number: the number leads to an element, the element to
        // its field and the field to the array. A break at any step leaves the array null.
        case kFormSelectorForm: {
            auto* form = static_cast<PiForm*>(query->object);
            ElementRecord* element =
                form != nullptr ? xi_screen_elem(form->screen, query->field_number) : nullptr;
            array = element != nullptr ? pi_field_array(element->field) : nullptr;
            break;
        }
        default: break;
    }
    if (array == nullptr) return -2;
    const PiDisplayAttrs* attrs = array->attrs;
    auto kept_or_attrs = [&](const char* kept, int attrs_query) {
        *static_cast<const char**>(query->out) = kept != nullptr ? kept : pi_attrs_text(attrs, attrs_query);
        return 0;
    };
    switch (query->query) {
        case PI_ARRAY_Q_ATTRS:
        case PI_ARRAY_Q_ATTRS_8:
            // The decoded attributes are dropped at the end of creation and of each reload, so
            // these queries have an answer while the driver is called during those steps and
            // usually -2 afterwards.
            if (attrs == nullptr) return -2;
            *static_cast<const char**>(query->out) = pi_attrs_text(attrs, query->query);
            return 0;
        case PI_ARRAY_Q_PICTURE:
        case PI_ARRAY_Q_ARMED_PICTURE:
        case PI_ARRAY_Q_INACTIVE_PICTURE: {
            const char* kept = query->query == PI_ARRAY_Q_PICTURE         ? array->picture
                               : query->query == PI_ARRAY_Q_ARMED_PICTURE ? array->armed_picture
                                                                          : array->inactive_picture;
            // The array's own text wins. The attribute record serves a query that arrives before
            // load_texts has moved the text over.
            const char* fallback = nullptr;
            if (attrs != nullptr)
                fallback = query->query == PI_ARRAY_Q_PICTURE         ? attrs->picture
                           : query->query == PI_ARRAY_Q_ARMED_PICTURE ? attrs->armed_picture
                                                                      : attrs->inactive_picture;
            *static_cast<const char**>(query->out) = kept != nullptr ? kept : fallback;
            return 0;
        }
        case PI_ARRAY_Q_POPUP: return kept_or_attrs(array->popup_menu, PI_ATTR_Q_POPUP);
        case PI_ARRAY_Q_HORIZ_ANCHOR: *static_cast<float*>(query->out) = array->horiz_anchor; return 0;
        case PI_ARRAY_Q_VERT_ANCHOR: *static_cast<float*>(query->out) = array->vert_anchor; return 0;
        case PI_ARRAY_Q_LINES: *static_cast<int32_t*>(query->out) = array->lines; return 0;
        default: return -2;
    }
}

void pi_array_set_visible_range(PiFieldDisplay* display, int first, int count) {
    PiArray* array = display != nullptr ? display->array : nullptr;
    if (array == nullptr) return;
    array->first_visible = first;
    array->visible_count = count;
    // Setting the flag here too means that a range reported unasked is accepted as current, and no
    // question follows.
    array->flags |= PI_ARRAY_RANGE_ASKED;
}

void pi_array_forget_visible_range(PiFieldDisplay* display) {
    PiArray* array = display != nullptr ? display->array : nullptr;
    // Clearing the flag is enough: the next pi_array_occurrence_visible asks the driver again.
    if (array != nullptr) array->flags &= ~PI_ARRAY_RANGE_ASKED;
}

int pi_array_occurrence_visible(PiArray* array, int index) {
    if (array == nullptr) return 0;
    if (array_kind(array) == PI_WK_GRID_COLUMN) {
        // index is zero-based and occurrences count from 1, hence the subtraction. If the first
        // element shows occurrence 3 and there are 5 elements, top is 2 and indexes 2 to 6 are
        // visible. Grid columns need no driver call for this.
        const int top = xi_elem_occurrence(&array->field->elements[0]) - 1;
        return index >= top && index < top + array->field->element_count ? 1 : 0;
    }
    if ((array->flags & PI_ARRAY_RANGE_ASKED) == 0) {
        // Both settings must precede the call, because the driver's answer overwrites
        // first_visible during it. Without an answer -1 remains, and the flag keeps the question
        // from being repeated for each occurrence.
        array->flags |= PI_ARRAY_RANGE_ASKED;
        array->first_visible = -1;
        // The driver answers by calling pi_array_set_visible_range.
        pi_driver_call(PI_OP_WIDGET_VISIBLE_RANGE, array_kind(array), array_first_display(array));
    }
    // An unknown range counts as visible, so an update is done needlessly rather than lost.
    if (array->first_visible == -1) return 1;
    return index >= array->first_visible && index < array->first_visible + array->visible_count ? 1 : 0;
}

void* pi_frame_node(const PiFrameBox* frame) { return frame != nullptr ? frame->node : nullptr; }
void pi_frame_set_node(PiFrameBox* frame, void* node) {
    if (frame != nullptr) frame->node = node;
}
PiArray* pi_frame_owner(const PiFrameBox* frame) { return frame != nullptr ? frame->owner : nullptr; }
int pi_frame_style(const PiFrameBox* frame) { return frame != nullptr ? frame->style : 0; }

const char* pi_frame_caption(const PiFrameBox* frame, const char** caption, int* has_caption) {
    // An empty caption still counts as a caption; only a null one sets has_caption to 0. Either
    // out pointer may be null.
    const char* text = frame != nullptr ? frame->caption : nullptr;
    if (caption != nullptr) *caption = text;
    if (has_caption != nullptr) *has_caption = text != nullptr ? 1 : 0;
    return nullptr;
}

// ---- Making and destroying -------------------------------------------------------------

int pi_array_create(PiForm* form, int field_number, int shown) {
    // Answers 0 when the array is made, -1 without memory, -2 when the form or field cannot be
    // found, and otherwise the driver's own refusal.
    ScreenRecord* screen = form != nullptr ? form->screen : nullptr;
    ElementRecord* element = screen != nullptr ? xi_screen_elem(screen, field_number) : nullptr;
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    if (field == nullptr) return -2;
    // A field carries one array: an older one goes first.
    pi_array_destroy(field, 0);

    auto* array = new (std::nothrow) PiArray{};
    if (array == nullptr) return -1;
    array->display_count = field->element_count;
    // The trailing parentheses zero the records, so each display starts with a null element and
    // loops can tell it has no widget yet.
    array->displays = new (std::nothrow) PiFieldDisplay[static_cast<size_t>(field->element_count)]();
    array->attrs = pi_attrs_new();
    if (array->displays == nullptr || array->attrs == nullptr) {
        array_free(array);
        return -1;
    }
    array->header.ext.number = PI_FORM_EXT_CODE;
    array->field = field;
    array->form = form;
    // Position and range are unknown until later: x and y are filled by array_load_geometry after
    // the widgets are made, and -1 in first_visible reads as no known range.
    array->x = -1;
    array->y = -1;
    array->first_visible = -1;
    if (shown != 0) array->flags |= PI_ARRAY_SHOWN;
    // Attached before the driver and display calls below, so that code reached from them can find
    // the array through pi_field_array.
    xi_ext_attach_field(field, &array->header.ext);

    array_parse_attrs(array);
    load_texts(array);
    array->kind = xi_field_widget_kind(field);
    if (array->kind == PI_WK_NOT_SHOWN) {
        // Nothing is drawn for the field, its frame neither.
        frame_free(array->frame_box);
        array->frame_box = nullptr;
    } else {
        const int answer = pi_driver_call(PI_OP_ARRAY_ANNOUNCE, 0, array);
        // A refused array is taken off the field again without PI_OP_ARRAY_RELEASE, which
        // pi_array_destroy sends for announced arrays.
        if (answer != 0) {
            array_detach_free(array);
            return answer;
        }
    }
    array_load_sizes(array);

    const bool framed = array->frame_box != nullptr && array->kind != PI_WK_NOT_SHOWN;
    if (framed) {
        const int answer = pi_driver_call(PI_OP_FRAMEBOX_CREATE, 0, array->frame_box);
        if (answer != 0) {
            frame_free(array->frame_box);
            array->frame_box = nullptr;
            drop_attrs(array);
            return answer;
        }
        // Opens a batch on the form around the making of the framed widgets; the matching call
        // with 0 below must follow on the same condition.
        pi_driver_call(PI_OP_FORM_BATCH, 1, form);
    }
    for (int i = 0; i < field->element_count; ++i) pi_display_create(&field->elements[i]);
    if (array->kind == PI_WK_GRID_COLUMN) array->flags |= PI_ARRAY_GRID_COLUMN;
    if (framed) pi_driver_call(PI_OP_FORM_BATCH, 0, form);

    pi_chart_field_changed(field, 0);
    array_load_geometry(array);
    // The texts have moved to the array and the measures are converted, so the record is no longer
    // needed; a later change decodes the field afresh.
    drop_attrs(array);
    pi_caret_note_change(PI_CTL_ARRAY_CREATE, field);
    // A field on a tab card makes the card's deck restack its widget windows.
    if (BoxObject* deck = tab_card_deck_box(tab_widget_card(field)))
        pi_graph_mark_changed(deck, static_cast<int>(PI_GRAPH_CHANGE_RESTACK));
    return 0;
}

// Takes things down from the inside out: element widgets, then the frame box, then the driver's
// release, and the memory last, because each driver call is still given a live array or frame. A
// field without an array is left alone, which lets pi_array_create call this unconditionally.
void pi_array_destroy(FieldRecord* field, int argument) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return;
    pi_chart_field_changed(field, 0);
    for (int i = 0; i < array->display_count; ++i)
        if (array->displays[i].element != nullptr) pi_display_destroy_widget(array->displays[i].element, argument);
    if (array->frame_box != nullptr) {
        pi_driver_call(PI_OP_FRAMEBOX_DESTROY, argument, array->frame_box);
        frame_free(array->frame_box);
        array->frame_box = nullptr;
    }
    if (array->kind != PI_WK_NOT_SHOWN) pi_driver_call(PI_OP_ARRAY_RELEASE, 0, array);
    array_detach_free(array);
}

int pi_array_queue_create(FieldRecord* field) {
    PiForm* form = form_of_field(field);
    if (form == nullptr) return -2;
    // Without a window nothing is queued, and that is not an error.
    if ((form->state & PI_FORM_WINDOW) == 0) return 0;
    return pi_form_queue_waiting(form, &form->pending_arrays, field);
}

int pi_array_forget(FieldRecord* field) {
    PiForm* form = form_of_field(field);
    if (form == nullptr) return -2;
    // Leaving the pending list comes first, so a later creation pass does not make the array
    // again.
    pi_list_remove(&form->pending_arrays, field);
    pi_array_destroy(field, 0);
    return 0;
}

int pi_form_create_pending_arrays(PiForm* form) {
    if (form == nullptr) return 0;
    int made = 0;
    // The nodes stay in the list, since pi_form_show_pending_arrays still needs them. A field that
    // already has an array is skipped and not counted, and one whose creation fails does not stop
    // the others.
    for (PiListNode* node = form->pending_arrays; node != nullptr; node = node->next) {
        auto* field = static_cast<FieldRecord*>(node->data);
        if (pi_field_array(field) != nullptr) continue;
        if (pi_array_create(form, array_field_number(field), 0) != 0) continue;
        PiArray* array = pi_field_array(field);
        // Grid columns are made but not counted, so the answer can be 0 although arrays were
        // created.
        if (array != nullptr && array->kind != PI_WK_GRID_COLUMN) ++made;
    }
    return made;
}

int pi_form_show_pending_arrays(PiForm* form) {
    if (form == nullptr) return 0;
    // Popping empties the list even for fields whose array could not be made; those are passed
    // over.
    while (void* data = pi_list_pop(&form->pending_arrays)) {
        PiArray* array = pi_field_array(static_cast<FieldRecord*>(data));
        if (array == nullptr) continue;
        array->flags |= PI_ARRAY_SHOWN;
        // A whole-array kind has its one widget on the first display, so the other displays must
        // not be shown separately.
        const int count = pi_kind_is_whole_array(array_kind(array)) ? 1 : array->display_count;
        for (int i = 0; i < count; ++i) {
            PiFieldDisplay* display = &array->displays[i];
            if (display->element == nullptr || display->kind == PI_WK_NOT_SHOWN) continue;
            pi_driver_call(PI_OP_WIDGET_SHOW_UNLESS_HIDDEN, 0, display);
        }
    }
    return 0;
}

// ---- Attribute changes -----------------------------------------------------------------

void pi_array_reload_attrs(PiArray* array) {
    if (array == nullptr) return;
    // Without memory the array keeps its former values.
    if (!array_parse_attrs(array)) return;
    load_texts(array);
    array_load_sizes(array);
    array_load_geometry(array);
    drop_attrs(array);
}

// Handles a change at the lowest sufficient cost: some codes end after the reload, position and
// spacing ask for a new layout, and the rest fall out of the switch to have the widgets made
// again.
void pi_array_attr_changed(PiArray* array, int sub_code) {
    if (array == nullptr) return;
    FieldRecord* field = array->field;
    ScreenRecord* screen = array_screen_of(field);
    if (xi_field_widget_type(field) == WT_TAB_CARD) {
        // A tab card reacts to this one attribute and returns before the reload.
        if (sub_code == kActivePictureCode) pi_display_queue_full_text(array_first_display(array));
        return;
    }
    if (sub_code == kHeightCode || sub_code == kWidthCode) {
        pi_display_queue_geometry(array_first_display(array));
        pi_form_request_layout(screen);
    }
    pi_array_reload_attrs(array);
    switch (sub_code) {
        case kHeightCode:
        case kWidthCode:
        case 62:
        case 63:
        case 64:
        case 65:
        case 131:
        case 157:
        case 158: return;
        case kStartColumnCode:
            // The reload above has turned the new start column into array->x; storing that as the
            // pixel attribute makes pixel_x follow it. Row and spacing below work the same way.
            array_store_pixels(array, kPixelXCode, array->x);
            pi_form_request_relayout(screen);
            return;
        case kStartRowCode:
            array_store_pixels(array, kPixelYCode, array->y);
            pi_form_request_relayout(screen);
            return;
        case kSpacingCode:
            array_store_pixels(array, kPixelSpacingCode, array->spacing);
            pi_field_apply_geometry(field, 1);
            pi_form_request_relayout(screen);
            return;
        case 18:
        case 19:
        case 145:
        case 146:
        case 159: pi_form_request_relayout(screen); return;
        // A reload leaves the kind alone, so it is read again here before the widgets are remade.
        case kWidgetTypeCode: array->kind = xi_field_widget_kind(field); break;
        default: break;
    }
    // Anything else needs the field's widgets made again (through the
    // control hook, as the form's refresh does).
    pi_control_call(PI_CTL_ARRAY_CHANGED, 1, field);
}

// ---- Control operations ----------------------------------------------------------------

int pi_array_queue_geometry(FieldRecord* field) {
    // The queue functions of this group answer -2 for a field without an array; otherwise the
    // answer is that of the display's queue.
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return -2;
    return pi_display_queue_geometry(array_first_display(array));
}

// The element-level updates of an array wait on its first display; the
// flush brings them to every display.
int pi_array_queue_length(int previous_length, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return -2;
    return pi_display_queue_length(array_first_display(array), previous_length);
}

int pi_array_queue_option(int kind, int value, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return -2;
    // The number travels inside the pointer itself and must never be dereferenced; going through
    // intptr_t widens it to pointer size with its sign kept.
    void* data = reinterpret_cast<void*>(static_cast<intptr_t>(value));
    return pi_display_queue_option(array_first_display(array), kind, data);
}

int pi_array_queue_justify(int flag, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return -2;
    return pi_display_queue_justify(array_first_display(array), flag);
}

int pi_array_queue_grid_repaint(FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return -2;
    return pi_display_queue_grid_repaint(array_first_display(array));
}

// Converts a number of character rows into the rows the widget can really show. Where no widget or
// size is available, the number asked for comes back unchanged.
int pi_array_visible_rows(int rows, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr) return rows;
    const int kind = array_kind(array);
    if (kind == PI_WK_NOT_SHOWN) return rows;
    if (kind == PI_WK_OPTION_MENU || kind == PI_WK_COMBO_BOX) return 0;
    PiFieldDisplay* display = array_first_display(array);
    int row_height = 0;
    if (pi_kind_is_whole_array(kind)) {
        row_height = pi_driver_call(PI_OP_WIDGET_ROW_HEIGHT, kind, display) & kArrayWordMask;
    } else {
        PiSizeRecord size{display, 0, 0};
        if (pi_driver_call(PI_OP_WIDGET_SIZE, 0, &size) != 0) return rows;
        // A negative spacing, from overlapping elements, is counted as none so that it cannot
        // shrink the row height.
        row_height = size.height + std::max(array->spacing, 0);
    }
    // A widget of no height (and no spacing) shows what it is asked to.
    if (row_height <= 0) return rows;
    int cell_width = 0, cell_height = 0;
    cell_size(array, &cell_width, &cell_height);
    // The space asked for is rows times the cell height: 10 rows of 16 pixels with widget rows of
    // 20 give 160 / 20, so 8. Lower widget rows would give more than 10, and the min keeps 10.
    return std::min(rows, rows * cell_height / row_height);
}

int pi_array_visible_columns(int columns, FieldRecord* field) {
    PiArray* array = pi_field_array(field);
    if (array == nullptr || array_kind(array) == PI_WK_NOT_SHOWN) return columns;
    const PiMeasure one_char{1.0F, PI_UNIT_CHARS};
    int char_width = 0;
    // The array is passed along, so the character is measured for it and may differ in width from
    // the form's cell.
    if (pi_measure_to_pixels(array->form, array, nullptr, &one_char, kAxisHorizontal, &char_width) != 0)
        return columns;
    if (char_width <= 0) return columns;
    int cell_width = 0, cell_height = 0;
    cell_size(array, &cell_width, &cell_height);
    // For example 40 columns of 8 pixels hold 32 characters of 10 pixels; with characters of 6
    // pixels the quotient is 53 and the answer stays 40.
    return std::min(columns, columns * cell_width / char_width);
}

int pi_scroll_ring(PiFieldDisplay* display, int first_index) {
    ElementRecord* element = display != nullptr ? display->element : nullptr;
    ScrollArray* start = element != nullptr && element->field != nullptr ? element->field->scroll : nullptr;
    if (start == nullptr) return 0;
    // Starts after the display's own field and stops on returning to it, so the field that caused
    // the scroll is not scrolled again. A null link also ends the walk, and members without an
    // array are skipped.
    for (ScrollArray* ring = xi_scroll_ring_next(start); ring != nullptr && ring != start;
         ring = xi_scroll_ring_next(ring)) {
        PiArray* array = pi_field_array(ring->field);
        if (array != nullptr) scroll_array(array, first_index);
    }
    return 0;
}
