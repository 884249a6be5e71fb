// Presentation labels; see pilabel.h.
#include "pi/pilabel.h"

#include <cstdio>
#include <cstring>

#include "pi/piattrs.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/piform.h"
#include "pi/piposition.h"
#include "pi/pigraph.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"

namespace {

// Also the answer for a null label, since label_form_of finds no form for one; pi_label_size gives
// it for a null PiLabel.
constexpr int kNoForm = -2;
constexpr int kLabelNoMemory = -1;

// Add-in sub-codes of a label's display attributes.
constexpr int kFlag159 = 159;

// The restack change of a tab deck's graph object.
constexpr int kRestack = static_cast<int>(PI_GRAPH_CHANGE_RESTACK);

ScreenRecord* label_screen_of(const TextArea* label) { return label != nullptr ? label->header.owner : nullptr; }

PiForm* label_form_of(TextArea* label) { return label != nullptr ? pi_form_of(10, label_screen_of(label)) : nullptr; }

// Only labels of kind byte 0 take a window.
bool takes_window(const TextArea* label) { return xi_label_is_plain(label) != 0; }

// Pixels of a measure, or `fallback` when it does not convert.
int label_measure_px(PiLabel* label, const PiMeasure& measure, int axis, int fallback) {
    int pixels = 0;
    return pi_measure_to_pixels(label->form, nullptr, label, &measure, axis, &pixels) == 0 ? pixels : fallback;
}

// Sizes and position in pixels from the display attributes: the measures
// where given, else the label's cell position; the pixel values of sub-codes
// 39-42 where set, else the converted ones.
void label_load_sizes(PiLabel* label) {
    const PiDisplayAttrs* a = label->attrs;
    int16_t cell_width = 0, cell_height = 0;
    pi_form_cell_size(label->form, &cell_width, &cell_height);
    // The cell position is only the fallback for a missing or unconvertible start measure: with
    // cells 8 pixels wide, a label in column 5 without a start column gets x = 40.
    int line = 0, column = 0;
    xi_label_position(label->label, &line, &column);

    // Height and width have no cell fallback. They stay 0 when not given, which is how
    // pi_label_size knows that the text has to be measured.
    label->height = static_cast<uint16_t>(label_measure_px(label, a->height, PI_AXIS_Y, 0));
    label->width = static_cast<uint16_t>(label_measure_px(label, a->width, PI_AXIS_X, 0));
    label->x = static_cast<int16_t>(label_measure_px(label, a->start_column, PI_AXIS_X, column * cell_width));
    label->y = static_cast<int16_t>(label_measure_px(label, a->start_row, PI_AXIS_Y, line * cell_height));
    // Here -1 means not set, so a stored 0 counts as a value. With a width of 120, an unset pixel
    // width becomes 120, while a stored 90 gives 90 and leaves label->width at 120. The four lines
    // read the fields filled just above, so they must come after them.
    label->pixel_width = a->pixel_width != -1 ? a->pixel_width : static_cast<int16_t>(label->width);
    label->pixel_height = a->pixel_height != -1 ? a->pixel_height : static_cast<int16_t>(label->height);
    label->pixel_x = a->pixel_x != -1 ? a->pixel_x : label->x;
    label->pixel_y = a->pixel_y != -1 ? a->pixel_y : label->y;
}

// Parses the label's display attribute items into its record and takes the
// anchors and the two flag bits.
void label_parse_attrs(PiLabel* label) {
    // Needs a record in label->attrs, and a fresh one, because parsing only adds what the items
    // say and does not undo earlier values.
    pi_attrs_parse(label->attrs, edit_list_of(label->label->header.ext), label_screen_of(label->label));
    label->horiz_anchor = label->attrs->horiz_anchor;
    label->vert_anchor = label->attrs->vert_anchor;
    label->flags = label->attrs->flags & (PI_ATTR_NOT_145 | PI_ATTR_NOT_146);
}

void label_free_attrs(PiLabel* label) {
    pi_attrs_free(label->attrs);
    // The null tells pi_label_attr that there are no attributes to read now, and lets the update
    // pass put in a new record without freeing an old one.
    label->attrs = nullptr;
}

// Reads the display attributes afresh (a new record: a re-parse keeps what a
// removed item set); false when no record can be made.
bool label_reload(PiLabel* label) {
    // Freeing first allows two reloads in a row. When no new record can be made, attrs stays null
    // and the sizes, anchors and flags keep their previous values.
    label_free_attrs(label);
    label->attrs = pi_attrs_new();
    if (label->attrs == nullptr) return false;
    label_parse_attrs(label);
    label_load_sizes(label);
    return true;
}

// A label on a tab card makes the card's deck restack its widget windows.
void label_mark_card(TextArea* label) {
    if (BoxObject* deck = tab_card_deck_box(tab_object_card(&label->header))) pi_graph_mark_changed(deck, kRestack);
}

// Puts the label in the form's update list with a pending bit.
int mark(TextArea* label, uint16_t bit) {
    PiForm* form = label_form_of(label);
    if (form == nullptr) return kNoForm;
    PiLabel* object = takes_window(label) ? pi_label_of(label) : nullptr;
    // Nothing is lost without an object: pi_label_create reads the attributes as they are when the
    // label is made.
    if (object == nullptr) return 0;
    // The label is listed before the bit is set, so that a failed push does not leave a new bit
    // that no list entry would bring to the driver.
    if (pi_list_push(&form->changed_labels, label) != 0) return kLabelNoMemory;
    object->pending = static_cast<uint16_t>(object->pending | bit);
    return pi_update_request_add(form, PI_REQ_ATTRS);
}

// Stores a pixel value as an add-in attribute ("%d"), or removes it for 0
// when asked.
void label_store_pixels(TextArea* label, int code, int value, bool zero_removes) {
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    addin_attr_set(&label->header, code, 0, zero_removes && value == 0 ? nullptr : text);
}

}  // namespace

// ---- Control operations ---------------------------------------------------------------------

int pi_label_queue_create(TextArea* label) {
    PiForm* form = label_form_of(label);
    if (form == nullptr) return kNoForm;
    // Before the window exists there is no need to queue: pi_form_create_labels walks all the
    // labels of the screen in the open pass.
    if (!pi_form_windowed(form) || !takes_window(label)) return 0;
    return pi_form_queue_waiting(form, &form->pending_labels, label);
}

int pi_label_forget(TextArea* label) {
    PiForm* form = label_form_of(label);
    if (form == nullptr) return kNoForm;
    if (!pi_form_windowed(form)) return 0;
    // The kind byte is not asked here, so a label that no longer takes a window still loses the
    // object it has.
    if (PiLabel* object = pi_label_of(label)) pi_label_destroy(object, 0);
    // Both lists hold the TextArea itself, and the passes follow that pointer, so a forgotten
    // label must not stay on either of them.
    pi_list_remove(&form->pending_labels, label);
    pi_list_remove(&form->changed_labels, label);
    return 0;
}

int pi_label_colors_check(TextArea* label) {
    PiForm* form = label_form_of(label);
    if (form == nullptr) return kNoForm;
    PiLabel* object = takes_window(label) ? pi_label_of(label) : nullptr;
    // The colours are made on first use by the getters; until then there is no earlier result that
    // a change could be measured against.
    if (object == nullptr || object->colors == nullptr) return 0;
    int changed = 0;
    pi_label_colors_eval(&object->colors, label, &changed);
    return changed != 0 ? mark(label, PI_LABEL_PENDING_COLOURS) : 0;
}

int pi_label_size_changed(TextArea* label) {
    // A size change also counts as a text change, so the label ends with 0x4 and 0x2, together
    // 0x6, pending. Any nonzero answer of the first step is returned before the size bit is set.
    const int result = pi_label_text_changed(label);
    if (result != 0) return result;
    return mark(label, PI_LABEL_PENDING_SIZE);
}

int pi_label_text_changed(TextArea* label) { return mark(label, PI_LABEL_PENDING_TEXT); }

// ---- Passes of the form -----------------------------------------------------------------------

int pi_label_create(PiForm* form, TextArea* label) {
    if (form == nullptr || label == nullptr) return kNoForm;
    auto* object = static_cast<PiLabel*>(sm_fmalloc(sizeof(PiLabel)));
    PiDisplayAttrs* attrs = pi_attrs_new();
    // Both allocations are tried before the test, so either pointer may be null here and the one
    // that was obtained is released.
    if (object == nullptr || attrs == nullptr) {
        sm_ffree(object);
        pi_attrs_free(attrs);
        return kLabelNoMemory;
    }
    std::memset(object, 0, sizeof *object);
    // pi_label_of finds the object by this number, so it is set before the record is attached to
    // the label.
    object->header.ext.number = PI_FORM_EXT_CODE;
    object->label = label;
    object->form = form;
    object->x = -1;
    object->y = -1;
    object->attrs = attrs;
    xi_ext_attach_label(label, &object->header.ext);

    // Op 1282 already sees the anchors and flags, but the position is still -1 and the sizes 0;
    // these are worked out only once the driver has accepted the label.
    label_parse_attrs(object);
    PiLabelRequest request{form, object};
    const int announced = pi_driver_call(PI_OP_LABEL_ANNOUNCE, 0, &request);
    if (announced != 0) {
        // The object stays attached without a window until it is made again.
        label_free_attrs(object);
        return announced;
    }
    label_load_sizes(object);
    const int result = pi_driver_call(PI_OP_LABEL_CREATE, 0, &request);
    // The record has to outlive the create call, during which the driver can query it through
    // pi_label_attr. It is freed whether or not the call succeeded.
    label_free_attrs(object);
    label_mark_card(label);
    return result;
}

void pi_label_destroy(PiLabel* label, int arg) {
    if (label == nullptr) return;
    // Both driver operations get a complete object that is still attached; only afterwards is it
    // taken apart.
    pi_driver_call(PI_OP_LABEL_DESTROY, arg, label);
    pi_driver_call(PI_OP_LABEL_RELEASE, arg, label);
    // Detached before its memory is freed, so that the label's extension chain does not lead to a
    // dead record and pi_label_of answers null again.
    xi_ext_detach_label(label->label, &label->header.ext);
    pi_colors_free(label->colors);
    pi_attrs_free(label->attrs);
    sm_ffree(label);
}

void pi_form_create_labels(PiForm* form) {
    ScreenRecord* screen = pi_form_screen(form);
    for (TextArea* label = xi_screen_first_label(screen); label != nullptr; label = xi_label_next(label))
        if (takes_window(label)) pi_label_create(form, label);
}

int pi_form_create_pending_labels(PiForm* form) {
    if (form == nullptr || !pi_form_windowed(form)) return 0;
    int made = 0;
    while (form->pending_labels != nullptr) {
        // The entry leaves the list before the label is made, so a refused label is not tried
        // again in this loop and the loop comes to an end.
        auto* label = static_cast<TextArea*>(pi_list_pop(&form->pending_labels));
        // A label that has its object already keeps it: it is made again only
        // after it was forgotten.
        if (!takes_window(label) || pi_label_of(label) != nullptr) continue;
        pi_label_create(form, label);
        ++made;
    }
    return made;
}

int pi_form_update_labels(PiForm* form) {
    if (form == nullptr) return 0;
    while (form->changed_labels != nullptr) {
        // Only looked at here and popped at the end of the round: if no record can be made, the
        // label stays at the head with its pending bits for the next pass.
        auto* label = static_cast<TextArea*>(form->changed_labels->data);
        PiLabel* object = pi_label_of(label);
        // A label without an object or without pending bits is just dropped. If a label is listed
        // twice, the first entry sends all its bits in one call and the second finds pending 0.
        if (object != nullptr && object->pending != 0) {
            object->attrs = pi_attrs_new();
            // Without a record the pass ends here; the rest waits for the next.
            if (object->attrs == nullptr) return kLabelNoMemory;
            label_parse_attrs(object);
            pi_driver_call(PI_OP_LABEL_APPLY, 0, object);
            label_free_attrs(object);
            // Cleared only after the driver call, because pi_label_colors_pending and
            // pi_label_text_pending read these bits to tell the driver what changed.
            object->pending = 0;
        }
        pi_list_pop(&form->changed_labels);
    }
    return 0;
}

void pi_form_destroy_labels(PiForm* form, int arg) {
    if (form == nullptr) return;
    ScreenRecord* screen = pi_form_screen(form);
    // Destroying frees the PiLabel and leaves the TextArea in place, so stepping on from the label
    // afterwards still works.
    for (TextArea* label = xi_screen_first_label(screen); label != nullptr; label = xi_label_next(label))
        if (PiLabel* object = pi_label_of(label)) pi_label_destroy(object, arg);
    pi_list_clear(&form->pending_labels);
    pi_list_clear(&form->changed_labels);
}

void pi_label_attr_changed(PiLabel* label, int code) {
    if (label == nullptr) return;
    TextArea* text = label->label;
    ScreenRecord* screen = label_screen_of(text);
    // The sizes must be fresh before the switch, as the cases store them. On failure nothing is
    // stored and no layout is requested.
    if (!label_reload(label)) return;
    switch (code) {
        case PI_ADDIN_HEIGHT:
        case PI_ADDIN_WIDTH: {
            // Taken from the measure before the second reload: a width that converts to 120 pixels
            // stores "120" as the pixel width, and one of 0 removes that attribute.
            const int value = code == PI_ADDIN_HEIGHT ? label->height : label->width;
            label_store_pixels(text, code == PI_ADDIN_HEIGHT ? PI_ADDIN_PIXEL_HEIGHT : PI_ADDIN_PIXEL_WIDTH, value,
                               true);
            // The first reload still saw the old pixel attribute, which wins over the measure in
            // label_load_sizes; this one brings the stored value into pixel_width or pixel_height.
            label_reload(label);
            label_free_attrs(label);
            pi_form_request_layout(screen);
            // A size of 0 gives the label its natural size again: it is made anew.
            if (value != 0)
                pi_label_size_changed(text);
            else
                pr_control(PI_CTL_LABEL_CHANGED, 1, text);
            return;
        }
        case PI_ADDIN_START_COLUMN:
        case PI_ADDIN_START_ROW:
            // Unlike a size, 0 is a real position at the left or top edge, so it is stored and not
            // treated as a removal.
            label_store_pixels(text, code == PI_ADDIN_START_COLUMN ? PI_ADDIN_PIXEL_X : PI_ADDIN_PIXEL_Y,
                               code == PI_ADDIN_START_COLUMN ? label->x : label->y, false);
            label_reload(label);
            label_free_attrs(label);
            pi_form_request_relayout(screen);
            return;
        case PI_ADDIN_HORIZ_ANCHOR:
        case PI_ADDIN_VERT_ANCHOR:
        case PI_ADDIN_FLAG_145:
        case PI_ADDIN_FLAG_146:
        case kFlag159:
            // The reload has already taken the anchors and the two flag bits, so the record can go
            // and only the placement is done again.
            label_free_attrs(label);
            pi_form_request_relayout(screen);
            return;
        default:
            label_free_attrs(label);
            pr_control(PI_CTL_LABEL_CHANGED, 1, text);
            return;
    }
}

// ---- Accessors for the driver -------------------------------------------------------------------

PiForm* pi_label_form(PiLabel* label) { return label != nullptr ? label->form : nullptr; }

TextArea* pi_label_object(const PiLabel* label) { return label != nullptr ? label->label : nullptr; }

PiLabel* pi_label_of(TextArea* label) {
    // The cast relies on the extension record being the first thing in the header, and the header
    // the first member of PiLabel.
    return label != nullptr ? reinterpret_cast<PiLabel*>(xi_ext_find_label(label, PI_FORM_EXT_CODE)) : nullptr;
}

const char* pi_label_attr(const PiLabel* label, int query) {
    return label != nullptr && label->attrs != nullptr ? pi_attrs_text(label->attrs, query) : nullptr;
}

int pi_label_size(PiLabel* label, int* width, int* height) {
    constexpr int kLabelExtent = 8;
    if (label == nullptr) return kNoForm;
    int w = label->width, h = label->height;
    // One missing dimension is enough to measure, and the answer replaces both: 0 by 20 is sent as
    // such and comes back as the driver's pair. If the driver refuses, 0 by 20 is returned. The
    // result is not kept in the label, so the next call measures again.
    if ((w == 0 || h == 0) && xi_label_sizes_to_contents(label->label) != 0) {
        PiSizeRecord request{label, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        if (pi_driver_call(PI_OP_TEXT_EXTENT, kLabelExtent, &request) == 0) {
            w = request.width;
            h = request.height;
        }
    }
    // Either pointer may be null when the caller wants only one dimension.
    if (width != nullptr) *width = w;
    if (height != nullptr) *height = h;
    return 0;
}

int pi_label_colors_pending(const PiLabel* label) {
    return label != nullptr && (label->pending & PI_LABEL_PENDING_COLOURS) != 0 ? 1 : 0;
}

int pi_label_text_pending(const PiLabel* label) {
    return label != nullptr && (label->pending & PI_LABEL_PENDING_TEXT) != 0 ? 1 : 0;
}
