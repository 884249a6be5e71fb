// Field widgets and their sizes.
#include "mswin/mwwidgetsize.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "mswin/mwbutton.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeclient.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "mswin/mwpicture.h"
#include "mswin/mwservices.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pilabel.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/appoptions.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "sm_display.h"

namespace {

MwFormRecord* form_of_display(PiFieldDisplay* display) { return mw_form_record(pi_form_of(2, display)); }

// The element's picture: the one its record took, else none.
bool display_has_picture(PiFieldDisplay* display) {
    // Asks the record and not the display, so a display without a driver record counts as having
    // no picture.
    const FieldDriverRecord* record = mw_field_record(display);
    return record != nullptr && record->picture != nullptr;
}

// The extent of a text in the element's font, in its form window.
SIZE extent_in_form(PiFieldDisplay* display, const char* text, int length) {
    // wc_text_extent expects a driver record, so a temporary one is filled with just the display
    // and its form. That lets a text be measured before the field has a widget window, which
    // mw_field_widget_size depends on.
    FieldDriverRecord probe{};
    probe.display = display;
    probe.form = form_of_display(display);
    SIZE size{};
    wc_text_extent(&probe, mw_object_font_get(MW_OBJECT_ELEMENT, display), text, length, &size);
    return size;
}

// The cast keeps the low 16 bits and does not limit the value: 40000 would come out as -25536.
// Sizes must therefore stay below 32768.
int16_t clip16(int value) { return static_cast<int16_t>(value); }

}  // namespace

// ---- Compatibility bits --------------------------------------------------------------------

bool mw_compat(MwCompatBit bit) {
    // A compatibility bit names one of two option words and a mask in it; word 0 selects the
    // first, any other number the second. The options are read at each call, so a change shows at
    // the next size calculation.
    return (app_options(bit.word == 0 ? APP_OPTION_WORD_1 : APP_OPTION_WORD_2) & bit.bit) != 0;
}

bool mw_compat_list_group() {
    // True when at least one of six bits is set. apply_3d_look uses it to decide whether a list
    // box changes its size for the client edge.
    return mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE) || mw_compat(MW_COMPAT_OST4_BIG_LISTBOX) ||
           mw_compat(MW_COMPAT_W16_LB_HEIGHT) || mw_compat(MW_COMPAT_W32_LB_HEIGHT) ||
           mw_compat(MW_COMPAT_IXO70_ADJ_LB_WIDTH) || mw_compat(MW_COMPAT_IXO6_ADJ_LB_WIDTH);
}

// ---- Creation requests ---------------------------------------------------------------------

WidgetCreateRequest* mw_widget_request_new(PiFieldDisplay* display) {
    if (display == nullptr) return nullptr;
    auto* request = new (std::nothrow) WidgetCreateRequest{};
    if (request == nullptr) return nullptr;
    // The record may be null here; the request is still made, and mw_field_widget_create is the
    // one that turns it down.
    request->record = mw_field_record(display);
    request->screen = pi_form_screen(pi_form_of(2, display));
    request->display = display;
    request->field_number = pi_display_field_number(display);
    request->item = xi_ref_new(request->screen, nullptr, request->field_number, 0, 1, REF_WHOLE);
    // A request without its item reference is not handed out, so a caller that gets a request can
    // rely on item. The caller owns the result and gives it back with mw_widget_request_free.
    if (request->item == nullptr) {
        delete request;
        return nullptr;
    }
    return request;
}

void mw_widget_request_free(WidgetCreateRequest* request) {
    if (request == nullptr) return;
    if (request->item != nullptr) xi_ref_free(request->item);
    // A DDE link made at the widget's creation stays until the field's widget
    // record is freed (wc_field_data_free), so that a hot link goes on
    // delivering.
    delete request;
}

// ---- Op 1024 -------------------------------------------------------------------------------

int mw_field_widget_create(int kind, PiFieldDisplay* display) {
    WidgetCreateRequest* request = mw_widget_request_new(display);
    // Covers a null display, lack of memory and a display without a record. The free function
    // accepts null, so one path serves all three.
    if (request == nullptr || request->record == nullptr) {
        mw_widget_request_free(request);
        return -1;
    }
    FieldDriverRecord* record = request->record;
    HWND window = mw_widget_create(kind, request);
    // No window is not an error: kinds 11, 15 and 16 have none by design, and the function goes on
    // to the DDE link and answers 0.
    if (window != nullptr) {
        record->window = window;
        ScreenRecord* screen = request->screen;
        ElementRecord* element = pi_display_elem(display);
        // The field's mark may still be set from an earlier window. It is cleared first because
        // registration skips an object that carries it, and the new window would then have no
        // tooltip. In edit mode nothing is registered.
        if (xi_screen_in_edit_mode(screen) == 0 && element != nullptr && element->field != nullptr) {
            uint16_t& flags = element->field->widget_flags;
            flags = static_cast<uint16_t>(flags & ~WIDGET_TOOLTIP_REGISTERED);
            wc_tooltip_window_register(window);
        }
        // The BLANK bit is taken off the screen while the window is shown, since ShowWindow sends
        // messages before it returns and their handlers would see the bit. Afterwards it is put
        // back only if it was set before.
        const int32_t held = screen != nullptr ? (screen->background & BLANK) : 0;
        if (screen != nullptr) screen->background &= ~BLANK;
        // mw_widget_create does not add WS_VISIBLE, so this call is what brings the widget up. A
        // display without an array, with an array not shown, or hidden itself keeps an invisible
        // window until something else shows it.
        if (display->array != nullptr && pi_array_is_shown(display->array) != 0 && pi_display_is_hidden(display) == 0)
            ShowWindow(window, SW_SHOW);
        if (screen != nullptr) screen->background |= held;
    }
    // Occurrence 1 of a named field connects its DDE link as a hot link; a
    // field without a link of its own takes the one the initialisation file
    // remembers for it.
    ElementRecord* first = pi_display_elem(display);
    const char* field_name = first != nullptr ? xi_field_name(xi_elem_field(first)) : nullptr;
    // The link is left alone when the record already has conversations, so making the widget a
    // second time does not connect twice.
    if (sm_inquire(I_INXFORM) == 0 && first != nullptr && xi_elem_index(first) == 1 && field_name != nullptr &&
        *field_name != '\0' && record->dde.conversations == nullptr) {
        MwDdeLink& link = record->dde;
        link.kind = 2;
        if (link.application != nullptr && link.topic != nullptr && link.item != nullptr)
            link.conversations = mw_dde_link_make(record, field_name, request->screen);
        // Also tried when the field has a complete link of its own but mw_dde_link_make gave
        // nothing.
        if (link.conversations == nullptr) link.conversations = wc_dde_link_restore(&link, field_name, request->screen);
    }
    mw_widget_request_free(request);
    return 0;
}

// ---- Op 1031 -------------------------------------------------------------------------------

int mw_field_widget_size(int kind, void* block) {
    auto* request = static_cast<PiWidgetSizeRecord*>(block);
    if (request == nullptr || request->display == nullptr) return 0;
    PiFieldDisplay* display = request->display;
    // The same two fields carry the question in lines and columns and the answer in pixels. They
    // are copied here and overwritten only at the end.
    const int lines = request->lines;
    const int characters = request->columns;
    int cw = 0, ch = 0, mw = 0;
    mw_font_metrics_of(MW_OBJECT_ELEMENT, display, &cw, &ch, &mw);
    MwFormRecord* form = form_of_display(display);
    TEXTMETRICA tm{};
    mw_form_text_metrics(form, mw_object_font_get(MW_OBJECT_ELEMENT, display), &tm);
    int W = characters * cw;
    // Makes room for one character of the third metric's width when the plain product is too
    // narrow. With cw 8 and mw 14, one column gives 0 * 8 + 14 = 14 instead of 8, while two
    // columns give 16 and stay.
    if (W < mw) W = (characters - 1) * cw + mw;
    const bool three_d = mw_form_is_3d(form);
    const bool vel420 = mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE);
    const bool vel426 = mw_compat(MW_COMPAT_VEL426_WIDGET_SIZE);
    const bool picture = display_has_picture(display);
    const int cx_vscroll = GetSystemMetrics(SM_CXVSCROLL);
    const int cy_hscroll = GetSystemMetrics(SM_CYHSCROLL);
    int width = W, height = lines * ch;
    switch (kind) {
        case 1:
        case 2:
        case 7:
            // Without a picture these kinds are sized by their text. With one they fall through to
            // the button sizes below, as they are drawn like buttons.
            if (!picture) {
                int text_width = 0, text_height = 0;
                mw_text_extent(display, nullptr, &text_width, &text_height);
                // The text may be wider than its columns, so the larger of the two counts. The
                // measured height is not used; the height stays lines * ch.
                width = std::max(width, text_width);
                // A label is done here, since it has no check mark to make room for.
                if (kind == 2) break;
                // With width 80, height 16, cw 8 and a mark of 13, the compatible sizes are 93 *
                // 1.1 = 102 and 16 * 1.1 = 17, cut to whole pixels. The others are 80 + 13 + 4 + 5
                // = 102 and 16 + 4 = 20.
                if (vel420 || vel426) {
                    width = static_cast<int>((width + mw_check_mark_width()) * 1.1);
                    height = static_cast<int>(height * 1.1);
                } else {
                    width += mw_check_mark_width() + cw / 2 + 5;
                    height += 4;
                }
                break;
            }
            [[fallthrough]];
        case 6:
        case 10:
        case 12:
            // wc_button_size is given the number of columns in width, not the pixel width W, while
            // height goes in as lines * ch. Both are replaced through the pointers.
            width = characters;
            wc_button_size(display, cw, ch, &width, &height);
            break;
        case 3: {
            // Ten columns of 8 pixels with a border of 1, no 3-D look and a scroll bar of 17 make
            // 80 + 2 + 2 + 17 = 101, and 103 without compatibility bits.
            width = W + 2 * GetSystemMetrics(SM_CXBORDER) + 2 + (three_d ? 4 : 0);
            if (pi_display_has_scrollbar(display, PI_SCROLLBAR_VERTICAL) != 0) width += cx_vscroll;
            // The first bit that matches decides: IXO6 wins over IXO70 when both are set. The 2
            // pixels are added only when no bit of mw_compat_list_group is set; with just one of
            // the other four the width stays as computed.
            if (mw_compat(MW_COMPAT_IXO6_ADJ_LB_WIDTH)) width -= 2;
            else if (mw_compat(MW_COMPAT_IXO70_ADJ_LB_WIDTH)) width -= 4;
            else if (!vel420 && !mw_compat(MW_COMPAT_OST4_BIG_LISTBOX) && !mw_compat(MW_COMPAT_W32_LB_HEIGHT) &&
                     !mw_compat(MW_COMPAT_W16_LB_HEIGHT))
                width += 2;
            // Rows are counted in tmHeight of the element's font, not in ch. Five rows of 16 give
            // 80 + 2 + 2 = 84 with a border of 1 and no 3-D look, and 82 without compatibility
            // bits.
            height = lines * tm.tmHeight + 2 * GetSystemMetrics(SM_CYBORDER) + 2 + (three_d ? 4 : 0);
            if (pi_display_has_scrollbar(display, 1) != 0) height += cy_hscroll;
            // The same scheme as for the width, but here the two LB_HEIGHT bits make the
            // correction, W32 before W16, and the IXO bits leave the height alone.
            if (mw_compat(MW_COMPAT_W32_LB_HEIGHT)) height -= 4;
            else if (mw_compat(MW_COMPAT_W16_LB_HEIGHT)) height -= 6;
            else if (!vel420 && !mw_compat(MW_COMPAT_OST4_BIG_LISTBOX) && !mw_compat(MW_COMPAT_IXO70_ADJ_LB_WIDTH) &&
                     !mw_compat(MW_COMPAT_IXO6_ADJ_LB_WIDTH))
                height -= 2;
            break;
        }
        case 4:
        case 8:
        case 9: {
            int text_lines = lines;
            bool vertical_scale = false, horizontal_scale = false;
            // Only a scale replaces missing sizes: no lines become one, and no columns become the
            // element's length. It is either horizontal or vertical, and the two flags stay false
            // for kinds 4 and 9.
            if (kind == 8) {
                if (text_lines == 0) text_lines = 1;
                if (characters == 0) {
                    ElementRecord* element = pi_display_elem(display);
                    W = (element != nullptr ? xi_elem_length(element) : 0) * cw;
                }
                horizontal_scale = pi_display_is_hscale(display) != 0;
                vertical_scale = !horizontal_scale;
            }
            // The VEL420 bit turns the 3-D allowance off here; apply_3d_look adds 2 pixels each
            // way for text widgets under that same bit when the window is made.
            const bool look_3d = three_d && !vel420;
            width = W + mw_text_extra_width() + (look_3d ? 2 : 0);
            if (pi_display_has_scrollbar(display, PI_SCROLLBAR_VERTICAL) != 0 || vertical_scale) {
                width += cx_vscroll;
                // With a scroll bar of 17 pixels a text widget grows by 17 - 2 = 15, and a
                // vertical scale by 17 + 8 = 25, half a bar more.
                width += vertical_scale ? cx_vscroll / 2 : -2;
            }
            height = text_lines * tm.tmHeight + mw_text_extra_height();
            // The 2 extra pixels go to the width under VEL426 and to the height otherwise, not to
            // both.
            if (look_3d) {
                if (vel426) width += 2;
                else height += 2;
            }
            // The mirror image for the horizontal bar: a horizontal scale gets one and a half bar
            // heights. For a text widget the 2 pixels come off the width under VEL420 and off the
            // height otherwise.
            if (pi_display_has_scrollbar(display, 1) != 0 || horizontal_scale) {
                height += cy_hscroll;
                if (horizontal_scale) height += cy_hscroll / 2;
                else if (vel420) width -= 2;
                else height -= 2;
            }
            break;
        }
        case 5:
        case 14:
            // Kind 14, the combo box with an edit field, gets one more character of width than the
            // plain drop-down list.
            width = W + cx_vscroll + mw_text_extra_width() + (kind == 14 ? cw : 0);
            height = lines;
            break;
        case 20:
            width = W + 2;
            // The height is three text rows plus 2, whatever number of lines was asked for.
            height = 3 * ch + 2;
            break;
        default:
            // Other kinds take the size of their picture; without one they keep W and lines * ch.
            // The record needs no test here, because display_has_picture has already found it.
            if (picture) {
                int pw = 0, ph = 0;
                mw_picture_size(mw_field_record(display)->picture, &pw, &ph);
                width = pw;
                height = ph;
            }
            break;
    }
    request->columns = clip16(width);
    request->lines = clip16(height);
    return 0;
}

// ---- Text extents --------------------------------------------------------------------------

int mw_text_extent(PiFieldDisplay* display, const char* text, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (display == nullptr) return 0;
    // A multi-line display is measured from its own split text, and the text argument is then
    // ignored.
    if (pi_display_is_multiline(display) != 0) {
        int line_width = 0, rows = 0;
        std::vector<char> buffer;
        if (wc_widget_split_text(display, &line_width, &rows, &buffer) != 0) return 0;
        for (int k = 0; k < rows; ++k) {
            // The rows lie one after another in the buffer, each with room for its terminator.
            // With a line_width of 10 the step is 11, so row 2 begins at 22.
            const char* line = buffer.data() + static_cast<size_t>(k) * static_cast<size_t>(line_width + 1);
            const SIZE size = extent_in_form(display, line, static_cast<int>(std::strlen(line)));
            *width = std::max<int>(*width, size.cx);
            *height = size.cy;
        }
        return 0;
    }
    int length = 0;
    if (text == nullptr) {
        text = pi_elem_text(PI_TEXT_DISPLAY, display, 0);
        ElementRecord* element = pi_display_elem(display);
        length = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
        // The display text can be longer than the element, so only the part the element can hold
        // is measured: a text of 30 in an element of 20 counts 20. A text given by the caller is
        // measured whole.
        if (element != nullptr) length = std::min(length, xi_elem_length(element));
    } else {
        length = static_cast<int>(std::strlen(text));
    }
    // Nothing to measure leaves the zeros set at the start, which a caller can compare with
    // std::max as it stands.
    if (text == nullptr || length <= 0) return 0;
    const SIZE size = extent_in_form(display, text, length);
    *width = size.cx;
    *height = size.cy;
    return 0;
}

void mw_client_to_window_offset(HWND window, int* x, int* y) {
    // Adds the distance from the window's outer corner to its client area onto the caller's
    // values, so these must be set beforehand. A window at 100, 100 whose client area starts at
    // 103, 126 adds 3 and 26.
    RECT outer{};
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    *x += origin.x - outer.left;
    *y += origin.y - outer.top;
}

// ---- Array records (ops 1028, 1029) --------------------------------------------------------

int mw_array_record_new(PiArray* array) {
    if (array == nullptr) return -1;
    auto* record = new (std::nothrow) MwArrayRecord{};
    if (record == nullptr) return -1;
    record->size = static_cast<int32_t>(sizeof(MwArrayRecord));
    record->array = array;
    const char* font = nullptr;
    PiArrayAttrQuery query{PI_ARRAY_Q_ATTRS, &font, 1, array, 0};
    // An array without a font, or with a name that does not parse, still gets its record; font and
    // font_description then stay unset together.
    if (pi_array_attr(&query) == 0 && font != nullptr && *font != '\0') {
        auto* description = new (std::nothrow) LOGFONTA{};
        if (description != nullptr && mw_font_parse_name(description, font) != 0) {
            // The description is kept beside the font because mw_array_record_free releases the
            // font by its description, not by its handle.
            record->font_description = description;
            record->font = mw_font_acquire(*description);
        } else {
            delete description;
        }
    }
    pi_object_set_driver_data(array, record);
    return 0;
}

void mw_array_record_free(PiArray* array) {
    if (array == nullptr) return;
    auto* record = static_cast<MwArrayRecord*>(pi_object_driver_data(array));
    if (record == nullptr) return;
    // A description is present only when a font was acquired, so this test also keeps the release
    // paired with mw_font_acquire.
    if (record->font_description != nullptr) {
        mw_font_release(*record->font_description);
        delete record->font_description;
    }
    delete record;
    // Cleared so that a second release, or a later mw_measure_to_pixels, finds no record instead
    // of freed memory.
    pi_object_set_driver_data(array, nullptr);
}

// ---- Op 3077 -------------------------------------------------------------------------------

int mw_measure_to_pixels(int vertical, void* block) {
    auto* request = static_cast<PiUnitsRequest*>(block);
    if (request == nullptr || request->measure == nullptr) return -2;
    double factor = 0;
    switch (request->measure->unit) {
        // Unit 2 counts in characters of a font. An array's record is asked first, and a label's
        // font only when there is no such record; with neither the conversion is refused with -2
        // and result stays untouched.
        case 2: {
            int width = 0, height = 0;
            auto* array = request->array != nullptr
                              ? static_cast<MwArrayRecord*>(pi_object_driver_data(request->array))
                              : nullptr;
            if (array != nullptr) {
                if (mw_font_metrics_of(MW_OBJECT_ARRAY, array, &width, &height, nullptr) != 0) return -2;
            } else if (const MwLabelRecord* label = mw_label_record(request->label); label != nullptr) {
                if (mw_font_metrics_of(MW_OBJECT_FONT, label->font, &width, &height, nullptr) != 0) return -2;
            } else {
                return -2;
            }
            factor = vertical != 0 ? height : width;
            break;
        }
        case 4:
        case 5: {
            // The driver's shared screen context is used when there is one and must not be
            // released here. Only a context fetched by this call is given back.
            HDC dc = mw_context().screen_context;
            const bool own = dc == nullptr;
            if (own) dc = GetDC(nullptr);
            factor = GetDeviceCaps(dc, vertical != 0 ? LOGPIXELSY : LOGPIXELSX);
            if (own) ReleaseDC(nullptr, dc);
            // LOGPIXELS is pixels per inch, so unit 4 is in inches and unit 5, divided by 25.4, in
            // millimetres. At 96 per inch, 10 of unit 5 are 10 * 3.78 = 37.8, which rounds to 38.
            if (request->measure->unit == 5) factor /= 25.4;
            break;
        }
        default: return -2;
    }
    const double value = request->measure->value * factor;
    // The cast cuts toward zero, so half a pixel is added away from zero first: 2.5 becomes 3 and
    // -2.5 becomes -3.
    request->result = static_cast<int32_t>(value >= 0 ? value + 0.5 : value - 0.5);
    return 0;
}

bool mw_widget_size_op(int op, int arg, void* data, int* answer) {
    // True means that the operation belongs here, not that it succeeded; success is in *answer.
    // For other operations *answer is left as it was, so the caller can offer them elsewhere. The
    // arg is the widget kind for the two widget operations and the vertical flag for the measure.
    switch (op) {
        case PI_OP_WIDGET_CREATE:
            *answer = mw_field_widget_create(arg, static_cast<PiFieldDisplay*>(data));
            return true;
        case PI_OP_ARRAY_ANNOUNCE: *answer = mw_array_record_new(static_cast<PiArray*>(data)); return true;
        case PI_OP_ARRAY_RELEASE:
            mw_array_record_free(static_cast<PiArray*>(data));
            *answer = 0;
            return true;
        case PI_OP_WIDGET_PIXEL_SIZE: *answer = mw_field_widget_size(arg, data); return true;
        case PI_OP_MEASURE_CONVERT: *answer = mw_measure_to_pixels(arg, data); return true;
        default: return false;
    }
}
