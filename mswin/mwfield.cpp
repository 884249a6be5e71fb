// Field windows: the driver's record of each element shown through a widget,
// the field operations on one widget, and the text measuring of widgets.
#include "mswin/mwfield.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "interaction/optmenu.h"
#include "mswin/mwaxcontainer.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcaret.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeclient.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwlabel.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmltext.h"
#include "mswin/mwpicture.h"
#include "mswin/mwservices.h"
#include "mswin/mwtab.h"
#include "mswin/mwtextwidget.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/pilabel.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "props/attrlist.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

// Carries out the layer's operations on single field widgets and measures their text. mw_field_op
// picks the function for an operation; that function finds the driver record through the display,
// branches on the widget kind and acts on the record's window. wc_field_data_create makes the
// record without a window and wc_field_data_free ends it, so most operations first test for both.
// Grid columns (kind 15) and tab cards may lack a window of their own and are sent to their own
// modules. Operations commonly answer 0 when done, -2 when the record or window needed is absent
// and -14 when the widget's kind does not take part.
constexpr int kNoRecord = -2;
// Taken from a default record, so each record made by wc_field_data_create carries this value in
// its size member; mw_field_record compares against it.
constexpr int32_t kFieldRecordSize = FieldDriverRecord{}.size;
constexpr int kNotThisKind = -14;
constexpr int kActiveXKind = 20;       // the widget kind of an ActiveX control

// The protocol blocks hold the display as an untyped pointer; this spares the callers the cast.
FieldDriverRecord* field_record_of(void* display) { return mw_field_record(static_cast<PiFieldDisplay*>(display)); }

// The display a record block of the protocol starts with.
PiFieldDisplay* display_at(void* block) {
    // This works only for blocks whose first member is the display pointer, because the block's
    // address is read as the address of that pointer.
    return block != nullptr ? *static_cast<PiFieldDisplay**>(block) : nullptr;
}

bool word_wrapped(const FieldDriverRecord* record) {
    ElementRecord* element = mw_field_element(record);
    // Without an element the answer is false, so the callers treat the widget as unwrapped.
    return element != nullptr && xi_elem_is_wordwrap(element) != 0;
}

// The module's temporary text (one thread; valid until the next call).
std::string& scratch_text() {
    // One string serves all callers. A pointer into it goes stale as soon as wc_elem_display_text
    // runs again, so it has to be used at once.
    static std::string text;
    return text;
}

int element_length(const FieldDriverRecord* record) {
    ElementRecord* element = mw_field_element(record);
    return element != nullptr ? xi_elem_length(element) : 0;
}

// The text of an element without its trailing blanks.
std::string_view trimmed_element_text(ElementRecord* element) {
    // The view returned points into the element's own text and copies nothing, so it must not
    // outlive a change of that text. Only spaces are cut and only at the end: "ab  " gives "ab",
    // and a text of blanks gives an empty view.
    const char* text = pi_elem_text(PI_TEXT_ELEMENT, element, 0);
    if (text == nullptr) return {};
    std::string_view view(text);
    while (!view.empty() && view.back() == ' ') view.remove_suffix(1);
    return view;
}

// Cell width, line height and widest character of the element's font.
void element_font_cells(const FieldDriverRecord* record, int* cw, int* ch, int* widest) {
    *cw = *ch = *widest = 0;
    // The three results are set to 0 beforehand, so the callers have defined numbers even when no
    // metrics are stored.
    mw_font_metrics_of(MW_OBJECT_ELEMENT, record->display, cw, ch, widest);
}

bool form_3d(const FieldDriverRecord* record) { return mw_form_is_3d(record->form); }

// ---- Text of a text widget (op 1038, kinds 4 and 9) ----------------------------------------

void text_widget_replace(FieldDriverRecord* record, int kind, const PiWidgetText* block) {
    HWND window = record->window;
    if (window == nullptr || block->text == nullptr) return;
    const int first = std::max(block->first, 0);
    // A last before first becomes first - 1, which is an empty range: with first 3 and last 0
    // nothing is selected and nothing inserted.
    const int last = std::max(block->last, first - 1);
    const int length = static_cast<int>(std::strlen(block->text));
    // The new text may be shorter than the range. With first 2, last 9 and the text "abcd", the
    // part taken is "cd", but the selection still covers 2 to 9, so the window's old tail
    // disappears.
    const int end = std::min(first + (last - first + 1), length);
    const int from = std::min(first, length);
    const std::string range(block->text + from, block->text + std::max(end, from));
    // HideCaret succeeds only if this window owns the caret, and hiding is counted by Windows.
    // ShowCaret is therefore called once, and only after a hide that worked.
    const bool hidden = HideCaret(window) != 0;
    if (kind == 4) {
        // Occurrences count from 1 and lines from 0; occurrence 0 is taken as the first line as
        // well.
        const int line = std::max(block->occurrence - 1, 0);
        SendMessageA(window, MT_SET_ANCHOR, static_cast<WPARAM>(first), line);
        SendMessageA(window, MT_SET_CARET, static_cast<WPARAM>(last + 1), line);
    } else {
        // The end of a selection lies behind its last character, hence last + 1.
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(first), last + 1);
    }
    // The range is a string of its own because the message needs a terminating zero, which
    // block->text has only at its end. The 0 asks for a replacement that cannot be undone.
    SendMessageA(window, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(range.c_str()));
    if (hidden) ShowCaret(window);
}

// ---- Characters for pixels (op 3088) -------------------------------------------------------

int pixels_to_chars(int pixels, int cw, int widest) {
    // A width smaller than the widest character still counts as one character. Otherwise the
    // average width decides: 100 pixels at an average of 7 give 14. With no average known, the
    // pixels come back unchanged, which also avoids a division by 0.
    if (pixels < widest) return 1;
    return cw > 0 ? pixels / cw : pixels;
}

// Turns the pixel size in the request into characters and, for some kinds, lines. Borders, scroll
// bars and marks come off first, largely the reverse of what wc_field_text_extent adds. Kinds
// without a line count leave request->lines as the caller set it.
void chars_for_pixels(int kind, FieldDriverRecord* record, PiSizeConvert* request) {
    int cw = 0, ch = 0, widest = 0;
    element_font_cells(record, &cw, &ch, &widest);
    HFONT font = mw_field_font(record);
    TEXTMETRICA tm{};
    wc_font_text_metrics(record, font, &tm);
    // The height is a divisor in rows_of, so it is kept at 1 or more even if the metrics came back
    // as zeros.
    const int t = std::max<int>(tm.tmHeight, 1);
    const int W = request->width;
    const int H = request->height;
    const bool three_d = form_3d(record);
    // Only full rows count, but never fewer than one: at a line height of 16, 50 pixels give 3
    // rows and 10 pixels give 1.
    auto rows_of = [t](int height) { return std::max(height / t, 1); };
    int characters = W;
    bool counted = false;  // characters already a count, not pixels
    switch (kind) {
        case 1:
        case 7: {
            const int mark = mw_check_mark_width();
            int width = 0;
            // A width that the check mark fills completely leaves no room for text; 1 pixel is
            // used so that the fit below still gets a positive width.
            if (W <= mark) {
                width = 1;
            } else if (mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE) || mw_compat(MW_COMPAT_VEL426_WIDGET_SIZE)) {
                // Takes back the factor of 1.1 before the mark. With a mark of 16, a width of 83
                // gives 75.45 - 16, cut to 59 pixels for the text.
                width = static_cast<int>(W / 1.1 - mark);
            } else {
                // The reverse of the sum in wc_field_text_extent. With a mark of 16 and an average
                // width of 7, a text of 60 pixels needs 60 + 16 + 3 + 5 = 84, and 84 leads back to
                // 60 here.
                width = W - mark - cw / 2 - 5;
            }
            // The fit is measured on the window's own text and is already a number of characters,
            // so counted keeps the last line from dividing it again.
            characters = wc_window_text_fit(record->window, width, font);
            counted = true;
            break;
        }
        case 2:
            characters = wc_window_text_fit(record->window, W, font);
            counted = true;
            break;
        case 6:
        case 10:
            // One average character on each side is kept free, the same 2 * cw that
            // wc_field_text_extent adds for these kinds.
            characters = wc_window_text_fit(record->window, W - 2 * cw, font);
            counted = true;
            break;
        case 8:
            // For this kind the request is left exactly as it came, characters and lines included.
            return;
        case 3:
            // Bar 2 is the vertical one, which takes width; bar 1, asked for further down, is the
            // horizontal one, which takes height.
            if (pi_display_has_scrollbar(record->display, 2) != 0) characters -= GetSystemMetrics(SM_CXVSCROLL);
            request->lines = rows_of(H);
            break;
        case 4:
        case 9: {
            // The text margins go off first, then 2 more pixels on a 3D form.
            characters = W - mw_text_extra_width() - (three_d ? 2 : 0);
            if (pi_display_has_scrollbar(record->display, 2) != 0) characters -= GetSystemMetrics(SM_CXVSCROLL);
            // Kind 9 shares the width rule but reports no lines; only kind 4 turns its height into
            // rows.
            if (kind == 4) {
                int height = H - mw_text_extra_height() - (three_d ? 2 : 0);
                if (pi_display_has_scrollbar(record->display, 1) != 0) height -= GetSystemMetrics(SM_CYHSCROLL);
                request->lines = rows_of(height);
            }
            break;
        }
        case 5:
        case 14:
            // The width of a vertical scroll bar is taken off without asking whether the display
            // has one; kind 14 gives up one more average character.
            characters = W - mw_text_extra_width() - GetSystemMetrics(SM_CXVSCROLL) - (kind == 14 ? cw : 0);
            break;
        case 12:
            characters = W - 2 * cw;
            break;
        default:
            request->lines = rows_of(H);
            break;
    }
    // Kinds that only took pixels off are converted here. A width made negative by the deductions
    // gives 1, as long as the font's widest character is known.
    request->characters = counted ? characters : pixels_to_chars(characters, cw, widest);
}

// ---- Horizontal reveal (op 1042) -----------------------------------------------------------

int list_hscroll_to(int offset, FieldDriverRecord* record) {
    TEXTMETRICA tm{};
    wc_font_text_metrics(record, mw_field_font(record), &tm);
    const int cw = std::max<int>(tm.tmAveCharWidth, 1);
    const int p = GetScrollPos(record->window, SB_HORZ);
    // The scroll position is in pixels and is rounded to the nearest column. With cw 8, position
    // 20 gives (8 + 40) / 16 = 3 and position 19 gives 46 / 16 = 2. The list is scrolled only if
    // this differs from the column wanted. The message goes straight to native_proc, past the
    // procedure now installed on the window.
    if ((cw + 2 * p) / (2 * cw) != offset && record->native_proc != nullptr)
        CallWindowProcA(record->native_proc, record->window, WM_HSCROLL,
                        MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(offset * cw)), 0);
    return 0;
}

// Anchor and caret are put on the same spot, so nothing is selected; the last message then scrolls
// that spot into view. A selection the window had before is lost.
void text_select_visible(HWND window, int column, int line) {
    SendMessageA(window, MT_SET_ANCHOR, static_cast<WPARAM>(column), line);
    SendMessageA(window, MT_SET_CARET, static_cast<WPARAM>(column), line);
    SendMessageA(window, EM_SCROLLCARET, 0, 0);
}

}  // namespace

// ---- Accessors -------------------------------------------------------------------------------

int mw_text_extra_width() {
    const MwTextMetrics* m = mw_context().text_metrics;
    // Before the context has text metrics, a margin of 8 pixels is assumed, so sizes can be worked
    // out early.
    return m != nullptr ? m->margin_x : 8;
}

int mw_text_extra_height() {
    const MwTextMetrics* m = mw_context().text_metrics;
    return m != nullptr ? m->margin_y : 8;
}

int mw_check_mark_width() {
    const MwTextMetrics* m = mw_context().text_metrics;
    // Unlike the margins, a missing metric counts as 0 here: no room is set aside for the mark.
    return m != nullptr ? m->check_indent : 0;
}

// The way from a display to its record, used by nearly all operations. Null means that there is no
// display, no record yet or data of another driver; callers turn it into their own answer.
FieldDriverRecord* mw_field_record(PiFieldDisplay* display) {
    if (display == nullptr) return nullptr;
    auto* record = static_cast<FieldDriverRecord*>(pi_display_driver_data(2, display, 0));
    // The size word tells this driver's records from another driver's data.
    return record != nullptr && record->size == kFieldRecordSize ? record : nullptr;
}

FieldDriverRecord* mw_field_record_of_window(HWND window) {
    // Windows with a control identifier of 0 or less are not taken for fields. For the others the
    // window property is returned as it is, without the size test of mw_field_record, so that
    // property must hold a field record.
    if (window == nullptr || GetDlgCtrlID(window) <= 0) return nullptr;
    return static_cast<FieldDriverRecord*>(mw_window_prop_get(window, 0));
}

int mw_field_kind(const FieldDriverRecord* record) {
    // The -1 for a missing record or display matches none of the kinds tested in this module, so a
    // switch on the result ends in its default branch.
    return record != nullptr && record->display != nullptr ? pi_display_kind(record->display) : -1;
}

ElementRecord* mw_field_element(const FieldDriverRecord* record) {
    return record != nullptr && record->display != nullptr ? pi_display_elem(record->display) : nullptr;
}

HFONT mw_field_font(const FieldDriverRecord* record) {
    return mw_object_font_get(MW_OBJECT_ELEMENT, record != nullptr ? record->display : nullptr);
}

// ---- The record (ops 1026, 1027) -----------------------------------------------------------

int wc_field_data_create(PiFieldDisplay* display) {
    if (display == nullptr) return kNoRecord;
    auto* record = new (std::nothrow) FieldDriverRecord{};
    if (record == nullptr) return -1;
    record->array_record = static_cast<MwArrayRecord*>(pi_display_array_driver_data(display));
    record->display = display;
    record->form = mw_form_record(pi_form_of(2, display));
    pi_display_set_driver_data(display, record);
    const char* picture = nullptr;
    PiArrayAttrQuery query{PI_ARRAY_Q_PICTURE, &picture, 2, display, 0};
    // The picture's name is only read and not freed here. An array without the attribute, or with
    // an empty one, leaves record->picture null, which makes the widget a text widget for
    // wc_field_text_extent.
    if (pi_array_attr(&query) == 0 && picture != nullptr && *picture != '\0')
        record->picture = mw_picture_load(picture, 0);
    // The brushes come last because the choice between a coloured and a transparent background
    // depends on the display, the kind and the picture set above.
    wc_field_brushes(record, 0);
    return 0;
}

int wc_field_data_free(PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    // Mode 2 only releases. It has to run while the record is intact, because record->transparent
    // tells whether the background brush may be given back.
    wc_field_brushes(record, 2);
    if (record->picture != nullptr) mw_picture_release(record->picture, record->window);
    // The link is found by field number and screen, both read from the display, so it can be
    // removed without the record's help.
    wc_dde_link_remove(display, pi_display_field_number(display), pi_form_screen(pi_form_of(2, display)));
    // The record owns these three texts, and deleting it does not free them.
    for (char* text : {record->dde.application, record->dde.topic, record->dde.item})
        if (text != nullptr) sm_ffree(text);
    delete record;
    // Clearing the pointer makes later calls with this display answer -2 instead of reaching the
    // deleted record.
    pi_display_set_driver_data(display, nullptr);
    return 0;
}

// ---- Brushes ---------------------------------------------------------------------------------

void wc_field_brushes(FieldDriverRecord* record, int mode) {
    // Mode 0 builds the brushes of a new record, mode 1 releases the old ones and builds again,
    // mode 2 only releases. Mode 0 must not be used on a record that already holds brushes, since
    // it gives nothing back.
    if (record == nullptr) return;
    if (mode == 1 || mode == 2) {
        // The release comes before transparent is worked out anew, because the old value describes
        // the brushes held now. Both pairs are then emptied, so a second release finds nothing to
        // give back twice.
        wc_brush_pair_release(0, &record->foreground);
        record->foreground = MwBrushPair{};
        // A transparent widget's background is the stock null brush, which
        // never came from the cache.
        if (record->transparent == 0) wc_brush_pair_release(0, &record->background);
        record->background = MwBrushPair{};
        if (mode == 2) return;
    }
    ElementRecord* element = mw_field_element(record);
    const char* foreground = nullptr;
    const char* background = nullptr;
    int flags = 0;
    void* source = nullptr;
    if (element != nullptr)
        pi_display_colors(&record->display->colors, element, pi_display_is_whole_array(record->display), &foreground,
                          &background, &flags, &source);
    // Two cases make a widget transparent: a picture on kind 1, 2 or 7, or, under the
    // compatibility setting, a background that comes from the form or is inherited.
    const int kind = mw_field_kind(record);
    const bool transparent = ((kind == 1 || kind == 2 || kind == 7) && record->picture != nullptr) ||
                             (mw_compat(MW_COMPAT_TRANSPARENT_LABELS) &&
                              (flags & (MW_COLOUR_BG_FORM | MW_COLOUR_BG_INHERITED)) != 0);
    // Kept in the record for the next release, which must know whether the background is the stock
    // brush.
    record->transparent = transparent ? 1 : 0;
    if (transparent) wc_brush_pair_null(&record->background);
    else if (background != nullptr || (flags & (MW_COLOUR_BG_FORM | MW_COLOUR_BG_INHERITED)) != 0)
        // An inherited background has no text of its own: the form's or the
        // enclosing box's colour is resolved.
        wc_brush_pair_from_text(background, 0, flags, 0, &record->background, source);
    // The window's extended style has to agree with the brush, and it is written only when the bit
    // really changes. On the first call, from wc_field_data_create, there is no window yet and
    // this step is skipped.
    if (record->window != nullptr) {
        const auto ex = static_cast<DWORD>(GetWindowLongPtrA(record->window, GWL_EXSTYLE));
        const DWORD wanted = transparent ? (ex | WS_EX_TRANSPARENT) : (ex & ~WS_EX_TRANSPARENT);
        if (wanted != ex) SetWindowLongPtrA(record->window, GWL_EXSTYLE, static_cast<LONG_PTR>(wanted));
    }
    // The foreground has no inherited case here: without a colour text of its own the pair stays
    // empty.
    if (foreground != nullptr) wc_brush_pair_from_text(foreground, 0, flags, 1, &record->foreground, source);
}

// ---- Texts -----------------------------------------------------------------------------------

const char* wc_elem_display_text(ElementRecord* element, const char* text, int mnemonic) {
    if (text == nullptr) {
        const char* own = element != nullptr ? pi_elem_text(PI_TEXT_ELEMENT, element, 0) : nullptr;
        text = own != nullptr ? own : "";
    }
    if (mnemonic < -1) mnemonic = element != nullptr ? edit_mnemonic_index(element, text) : -1;
    scratch_text() = mw_label_with_mnemonic(text, mnemonic);
    // The result lies in the shared scratch string and is valid only until the next call, so
    // callers pass it straight on to a window or tab label.
    return scratch_text().c_str();
}

void wc_elem_window_text_set(ElementRecord* element, const char* text) {
    if (element == nullptr) return;
    FieldRecord* field = xi_elem_field(element);
    // A tab card shows its text on the tab, so this test has to come before the search for a
    // window, which would end without doing anything.
    if (field != nullptr && field->widget_type == WT_TAB_CARD) {
        wc_tab_card_label_set(field, text);
        return;
    }
    PiFieldDisplay* display = pi_elem_display(element);
    if (display == nullptr) return;
    FieldDriverRecord* record = mw_field_record(display);
    // A null text empties the window. An element without a record or window is passed over
    // silently.
    if (record != nullptr && record->window != nullptr) SetWindowTextA(record->window, text != nullptr ? text : "");
}

void wc_text_extent(FieldDriverRecord* object, HFONT font, const char* text, int length, SIZE* size) {
    *size = SIZE{0, 0};
    // An empty or missing text measures 0 by 0, height included; callers that need a line height
    // take it from the font.
    if (text == nullptr || length <= 0) return;
    // Under the older size rules, or without an object, the shared screen context measures the
    // text; otherwise the form's window does, or the widget's own if the form has none.
    const bool screen = mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE) || mw_compat(MW_COMPAT_VEL450_WIDGET_SIZE) ||
                        mw_compat(MW_COMPAT_VEL426_WIDGET_SIZE) || object == nullptr;
    HWND window = nullptr;
    if (!screen) {
        const bool in_form = object->form != nullptr && object->form->window != nullptr;
        window = in_form ? object->form->window : object->window;
    }
    HDC dc = window != nullptr ? GetDC(window) : mw_context().screen_context;
    // Only a context obtained here with GetDC may be released. The shared screen context belongs
    // to the driver and must stay open, so release is false for it.
    bool release = window != nullptr;
    if (dc == nullptr) {
        dc = GetDC(nullptr);
        release = true;
    }
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32A(dc, text, length, size);
    // The old font goes back before the release. This matters most for the shared screen context,
    // where the selection would otherwise last into later measurements.
    if (old != nullptr) SelectObject(dc, old);
    if (release) ReleaseDC(window, dc);
}

// Tells how many characters fit into a width, judged by the text the window shows now. The answer
// is at least 1, even for an empty text or a width of 0.
int wc_window_text_fit(HWND window, int width, HFONT font) {
    char buffer[255] = {};
    // At most 254 characters are read, as the last byte is for the terminating zero. Without a
    // window the buffer stays empty and the average width alone decides.
    if (window != nullptr) GetWindowTextA(window, buffer, sizeof buffer);
    std::string_view text(buffer);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    int average = 0, line_height = 0, widest = 0;
    mw_font_metrics(font != nullptr ? font : mw_object_font_get(MW_OBJECT_FONT, nullptr), &average, &line_height,
                    &widest);
    const int n = width / std::max(average, 1);
    int length = static_cast<int>(text.size());
    // If the average width promises room for the whole text, that estimate is the answer, not the
    // text's length: 100 pixels at an average of 7 give 14 for the text "Name".
    if (n >= length) return std::max(n, 1);
    // Otherwise the text is measured and shortened from its end until it fits. A text of 20 narrow
    // letters can thus give more than the 14 of the estimate, and wide letters can give fewer.
    while (length > 1) {
        SIZE extent{};
        wc_text_extent(nullptr, font, text.data(), length, &extent);
        if (extent.cx <= width) break;
        --length;
    }
    return std::max(length, 1);
}

void wc_font_text_metrics(FieldDriverRecord* record, HFONT font, TEXTMETRICA* metrics) {
    mw_form_text_metrics(record != nullptr ? record->form : nullptr, font, metrics);
}

// Reads the font's metrics in the context of the form's window, or of the screen when there is no
// form or window. As in wc_text_extent, the old font is put back and only a context obtained here
// is released.
void mw_form_text_metrics(const MwFormRecord* form, HFONT font, TEXTMETRICA* metrics) {
    *metrics = TEXTMETRICA{};
    HWND window = form != nullptr ? form->window : nullptr;
    HDC dc = window != nullptr ? GetDC(window) : mw_context().screen_context;
    bool release = window != nullptr;
    if (dc == nullptr) {
        dc = GetDC(nullptr);
        release = true;
    }
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    GetTextMetricsA(dc, metrics);
    if (old != nullptr) SelectObject(dc, old);
    if (release) ReleaseDC(window, dc);
}

// Under the oldest size rules, kinds 5 and 14 have a height that differs by 2 pixels between
// window and layer. A direction other than 0 adds them (20 becomes 22), 0 takes them off. The
// width parameter is not used.
void wc_field_size_adjust(const FieldDriverRecord* record, int*, int* height, int direction) {
    if (!mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE)) return;
    const int kind = mw_field_kind(record);
    if (kind != 5 && kind != 14) return;
    *height += direction != 0 ? 2 : -2;
}

// ---- Operations ------------------------------------------------------------------------------

int wc_field_window_destroy(int arg, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    // With arg set, the form is told not to paint before its widget goes away; the flag is not
    // cleared here.
    if (arg != 0 && record->form != nullptr) record->form->flags |= MW_FORM_NO_PAINT;
    // The tooltip is taken off while the window handle is still valid, so before the widget is
    // destroyed. The record itself stays until wc_field_data_free.
    if (record->window != nullptr) wc_tooltip_window_unregister(record->window);
    mw_widget_destroy(record);
    return 0;
}

int wc_field_occurrences_insert(int count, void* block) {
    auto* r = static_cast<PiOccurrenceRecord*>(block);
    FieldDriverRecord* record = r != nullptr ? field_record_of(r->display) : nullptr;
    if (record == nullptr) return kNoRecord;
    // Only kinds 3 and 4 hold several occurrences in one window. For the others there is nothing
    // to move, and the answer is still 0.
    switch (mw_field_kind(record)) {
        case 3: mw_list_lines_changed(record, r->occurrence, count, r->text); break;
        case 4: mw_multi_lines_changed(record, r->occurrence, count); break;
        default: break;
    }
    return 0;
}

int wc_field_size_get(void* block) {
    auto* r = static_cast<PiSizeRecord*>(block);
    if (r == nullptr) return kNoRecord;
    FieldDriverRecord* record = field_record_of(r->object);
    // Without a window the element may be a tab card.
    if (record == nullptr || record->window == nullptr) return wc_tab_card_size(r) == 0 ? 0 : kNoRecord;
    mw_widget_get_size(record->window, &r->width, &r->height);
    // The record's members are 16 bits wide while the adjustment works on int, so the values pass
    // through two locals.
    int width = r->width, height = r->height;
    wc_field_size_adjust(record, &width, &height, 1);
    r->width = static_cast<int16_t>(width);
    r->height = static_cast<int16_t>(height);
    return 0;
}

int wc_field_position_get(int arg, void* block) {
    auto* r = static_cast<PiPointRecord*>(block);
    if (r == nullptr) return kNoRecord;
    FieldDriverRecord* record = field_record_of(r->object);
    if (record == nullptr || record->window == nullptr) return wc_tab_card_position(r) == 0 ? 0 : kNoRecord;
    mw_widget_get_pos(record->window, &r->x, &r->y);
    // With arg 1 the position is shifted from the form's client area to its whole window, and only
    // if that window exists; otherwise it stays relative to the client area.
    if (arg == 1 && record->form != nullptr && record->form->window != nullptr) {
        int x = r->x, y = r->y;
        mw_client_to_window_offset(record->form->window, &x, &y);
        r->x = static_cast<int16_t>(x);
        r->y = static_cast<int16_t>(y);
    }
    return 0;
}

int wc_field_top_occurrence_get(void* block) {
    auto* r = static_cast<PiVisibleRange*>(block);
    FieldDriverRecord* record = r != nullptr ? field_record_of(r->display) : nullptr;
    if (record == nullptr) return kNoRecord;
    switch (mw_field_kind(record)) {
        case 3: {
            if (record->window == nullptr) return kNoRecord;
            const auto* list = static_cast<const MwListBoxExt*>(record->control_data);
            r->first = static_cast<int32_t>(SendMessageA(record->window, LB_GETTOPINDEX, 0, 0));
            // The number of visible rows comes from the list's own data, and is 0 when the list
            // has none attached.
            r->count = list != nullptr ? list->visible_count : 0;
            return 0;
        }
        case 4: {
            const MultiTextRecord* text = wc_mltext_record(record->window);
            if (text == nullptr) return kNoRecord;
            // For kind 4 the first row is asked from mw_multi_first_occurrence, while the count is
            // what the text window itself keeps.
            r->first = mw_multi_first_occurrence(record);
            r->count = text->visible_lines;
            return 0;
        }
        case 15: return wc_grid_top_row_get(record, &r->first, &r->count);
        default: return kNoRecord;
    }
}

// The kind is the caller's argument here and is not compared with the display's own. Kinds other
// than 3 and 4 answer -2.
int wc_field_row_height_get(int kind, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->window == nullptr) return kNoRecord;
    if (kind == 3) return static_cast<int>(SendMessageA(record->window, LB_GETITEMHEIGHT, 0, 0));
    if (kind == 4) {
        const MultiTextRecord* text = wc_mltext_record(record->window);
        return text != nullptr ? text->line_height : kNoRecord;
    }
    return kNoRecord;
}

int wc_field_move(void* block) {
    auto* r = static_cast<PiPointRecord*>(block);
    FieldDriverRecord* record = r != nullptr ? field_record_of(r->object) : nullptr;
    if (record == nullptr) return kNoRecord;
    return mw_widget_move(record->window, r->x, r->y);
}

// Shows a new text in whatever way the widget's kind needs, then tells the data links. The kind
// comes from the caller; -1 is a special request that only refreshes a tab card's label and needs
// no record.
int wc_field_text_set(int kind, void* block) {
    auto* r = static_cast<PiWidgetText*>(block);
    if (r == nullptr) return kNoRecord;
    ElementRecord* element = r->display != nullptr ? pi_display_elem(r->display) : nullptr;
    FieldDriverRecord* record = field_record_of(r->display);
    if (kind == -1) {
        if (element != nullptr)
            wc_tab_card_label_set(xi_elem_field(element), wc_elem_display_text(element, nullptr, -2));
        return 0;
    }
    // Without a record only a grid goes on, and a tab card, whose text is its
    // tab's label (it has no window of its own).
    FieldRecord* field = element != nullptr ? xi_elem_field(element) : nullptr;
    const bool tab_card = field != nullptr && field->widget_type == WT_TAB_CARD;
    if (record == nullptr && kind != 15 && !tab_card) return kNoRecord;
    // A tab card is sent to the default branch whatever kind was passed; from there
    // wc_elem_window_text_set finds the tab and sets its label.
    switch (tab_card ? 0 : kind) {
        // Occurrences count from 1 and list items from 0, so occurrence 1 is item 0.
        case 3: mw_list_item_set(record, r->occurrence - 1, r->text); break;
        case 4:
        case 9: text_widget_replace(record, kind, r); break;
        case 5:
            wc_optmenu_text_set(record, r->text);
            // A text for another occurrence than the element shows: the
            // items are built again for the occurrence shown.
            if (element != nullptr && r->occurrence != xi_elem_occurrence(element))
                optmnu_items_invalidate(xi_elem_field(element), 0);
            break;
        case 14: wc_combo_edit_text_set(record, r->text); break;
        case 15: wc_grid_cell_changed(record, r); break;
        default: wc_elem_window_text_set(element, wc_elem_display_text(element, nullptr, -2)); break;
    }
    // The links are told only while the I_INXFORM inquiry answers 0, and only after the widget has
    // its new text.
    if (sm_inquire(I_INXFORM) == 0)
        mw_dde_post_advise(pi_form_screen(pi_form_of(2, r->display)), pi_display_field_number(r->display));
    return 0;
}

int wc_field_check_set(int state, void* block) {
    auto* r = static_cast<PiWidgetCheck*>(block);
    FieldDriverRecord* record = r != nullptr ? field_record_of(r->display) : nullptr;
    if (record == nullptr) return kNoRecord;
    switch (mw_field_kind(record)) {
        case 1:
        case 7:
        case 10: {
            if (record->window == nullptr) return kNoRecord;
            // A button with drawing data of its own keeps the check in its flags and is repainted
            // only if the bit changed. A button without such data is a native one and gets the
            // standard message.
            if (auto* button = static_cast<ButtonDrawState*>(record->control_data)) {
                const uint32_t before = button->flags;
                if (state != 0) button->flags |= MW_BUTTON_CHECKED;
                else button->flags &= ~MW_BUTTON_CHECKED;
                if (button->flags != before) InvalidateRect(record->window, nullptr, TRUE);
            } else {
                SendMessageA(record->window, BM_SETCHECK, state != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            break;
        }
        case 3: mw_list_item_select(record, r->occurrence - 1, state); break;
        case 15: wc_grid_cell_repaint(record, r->occurrence); break;
        default: break;
    }
    return 0;
}

int wc_field_list_redraw_hold(int begin, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    // Only a list needs its drawing held while items change; other kinds accept the call and do
    // nothing.
    if (mw_field_kind(record) == 3) mw_list_redraw(begin, record);
    return 0;
}

int wc_field_top_occurrence_set(int first, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->window == nullptr) return kNoRecord;
    const int kind = mw_field_kind(record);
    if (kind == 3) {
        mw_list_set_top(record, first);
    } else if (kind == 4 && (GetWindowLongPtrA(record->window, GWL_STYLE) & 0x80) != 0) {
        const auto now = static_cast<int>(SendMessageA(record->window, EM_GETFIRSTVISIBLELINE, 0, 0));
        SendMessageA(record->window, EM_LINESCROLL, 0, first - now);
    }
    return 0;
}

int wc_field_column_show(int offset, PiFieldDisplay* display) {
    // While the left mouse button is down nothing moves, because moving the caret here would
    // disturb a selection being dragged. The answer is 0, not a refusal.
    if (GetKeyState(VK_LBUTTON) < 0) return 0;
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->window == nullptr) return kNoRecord;
    const int kind = mw_field_kind(record);
    if (wc_caret_window_check(record->window, kind) != 0) return 0;
    if (kind == 3) return list_hscroll_to(offset, record);
    if (kind != 4 && kind != 9) return kNotThisKind;
    // Wrapped text has no columns to scroll sideways, so it is refused like a kind that does not
    // take part.
    if (word_wrapped(record)) return kNotThisKind;
    int line = 0;
    if (kind == 4) {
        // With the focus, the line of the caret is kept; without it, the first visible line is
        // used, so that the text does not jump up or down.
        if (GetFocus() == record->window)
            SendMessageA(record->window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line));
        else
            line = static_cast<int>(SendMessageA(record->window, EM_GETFIRSTVISIBLELINE, 0, 0));
    }
    ElementRecord* element = mw_field_element(record);
    int width = xi_elem_width(element);
    const int length = xi_elem_length(element);
    // The right end is held to the element's length: offset 30, width 20 and length 40 leave a
    // width of 10 and a right end of 40.
    if (offset + width > length) width = length - offset;
    // The right end is shown first and the left end second. If both do not fit into the window,
    // the left one wins, and the caret ends at offset.
    text_select_visible(record->window, offset + width, line);
    text_select_visible(record->window, offset, line);
    return 0;
}

int wc_field_colors_apply(int occurrence, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    const int kind = mw_field_kind(record);
    if (kind == 15) {
        // In a grid, an occurrence other than 0 means just one cell, which is repainted without
        // new brushes.
        if (occurrence != 0) return wc_grid_cell_repaint(record, occurrence);
        ElementRecord* element = mw_field_element(record);
        // For the whole column only the element with index 1 does the work, so a call for each
        // element does not rebuild the brushes again and again.
        if (element == nullptr || xi_elem_index(element) != 1) return 0;
    }
    // The brushes must be new before anything below is repainted, or the old colours would be
    // drawn again.
    wc_field_brushes(record, 1);
    if (kind == 15) wc_grid_column_repaint(record);
    else if (kind == kActiveXKind) ax_colors_changed(record);  // the control hears its new back and fore colours
    else if (record->window != nullptr) InvalidateRect(record->window, nullptr, TRUE);
    return 0;
}

int wc_field_geometry_apply(void* block) {
    PiFieldDisplay* display = display_at(block);
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    // A grid column has no window to resize, so this test comes before the one for the window.
    if (mw_field_kind(record) == 15) return wc_grid_column_refresh(record);
    if (record->window == nullptr) return kNoRecord;
    int16_t width = 0, height = 0;
    pi_display_pixel_size(display, &width, &height);
    // Only the size changes; position, stacking order and activation stay as they were, so the
    // zeros for the position are ignored.
    SetWindowPos(record->window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A widget that shows a whole array is also set up again, since its size affects more than one
    // occurrence.
    if (pi_display_is_whole_array(display) != 0) mw_widget_refresh(record);
    return 0;
}

int wc_field_setup_again(PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->window == nullptr) return kNoRecord;
    return mw_widget_refresh(record);
}

int wc_field_show(int hidden, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    if (mw_field_kind(record) == 15) return wc_grid_column_show(record, hidden);
    if (record->window != nullptr) {
        // The argument says hidden, so 0 shows the window. Only after showing is the focus offered
        // back through mw_caret_focus_return.
        ShowWindow(record->window, hidden != 0 ? SW_HIDE : SW_SHOW);
        if (hidden == 0) mw_caret_focus_return(record->window);
    }
    return 0;
}

int wc_field_reveal(PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr || record->window == nullptr) return kNoRecord;
    // The layer's own hidden state has the last word: a display marked hidden stays hidden, and
    // the answer is 0 all the same.
    if (pi_display_is_hidden(display) == 0) {
        ShowWindow(record->window, SW_SHOW);
        mw_caret_focus_return(record->window);
    }
    return 0;
}

int wc_field_mnemonic_set(int position, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    ElementRecord* element = mw_field_element(record);
    // The position goes through unchanged, so a value below -1 has the mnemonic looked up from the
    // element. The window text is built again from the element's own text.
    wc_elem_window_text_set(element, wc_elem_display_text(element, nullptr, position));
    return 0;
}

int wc_field_justify_set(int right, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    const int kind = mw_field_kind(record);
    if (kind == 15) return wc_grid_column_refresh(record);
    HWND window = record->window;
    if (window == nullptr) return kNoRecord;
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE));
    if (kind == 2) {
        const DWORD alignment = right != 0 ? SS_RIGHT : SS_LEFTNOWORDWRAP;
        // The type bits of a static control form one number, not separate flags, so the old type
        // is cleared before the new one goes in. ES_RIGHT below is a single bit and can be set or
        // cleared alone.
        const DWORD wanted = (style & ~static_cast<DWORD>(SS_TYPEMASK)) | alignment;
        SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        InvalidateRect(window, nullptr, TRUE);
    } else if (kind == 4 || kind == 9) {
        const DWORD wanted = right != 0 ? (style | ES_RIGHT) : (style & ~static_cast<DWORD>(ES_RIGHT));
        SetWindowLongPtrA(window, GWL_STYLE, static_cast<LONG_PTR>(wanted));
        InvalidateRect(window, nullptr, TRUE);
        // The caret moves to the end of right-justified text and to the start of other text, so
        // that the side the text is aligned to is in view afterwards.
        const int position = right != 0 ? element_length(record) : 0;
        SendMessageA(window, EM_SETSEL, static_cast<WPARAM>(position), position);
        SendMessageA(window, EM_SCROLLCARET, 0, 0);
    }
    return 0;
}

int wc_field_visible_range_get(int kind, PiFieldDisplay* display) {
    FieldDriverRecord* record = mw_field_record(display);
    if (record == nullptr) return kNoRecord;
    if (kind == 15) return wc_grid_visible_range(record);
    if (kind != 4 || word_wrapped(record)) return kNotThisKind;
    const MultiTextRecord* text = wc_mltext_record(record->window);
    if (text == nullptr) return kNoRecord;
    // The range is not returned; it is stored in the layer's array through this call, and the
    // answer 0 only says that it was done.
    pi_array_set_visible_range(display, text->first_line, text->visible_lines);
    return 0;
}

int wc_field_zero_offset_get(void* block) {
    // The object is the frame box round the widget; a box that op 1792 made
    // no drawing node for has no record here.
    auto* r = static_cast<PiPointRecord*>(block);
    if (r == nullptr) return kNoRecord;
    // The offset is set to 0 before the test, so the caller has defined numbers even when the
    // answer is -2.
    r->x = 0;
    r->y = 0;
    auto* frame = static_cast<PiFrameBox*>(r->object);
    return frame != nullptr && pi_frame_node(frame) != nullptr ? 0 : kNoRecord;
}

// Converts a pixel size for a field, label or grid. The answer is 0 in every case; an object that
// cannot be converted shows only in the request's results staying as they were.
int wc_widget_size_in_chars(void* block) {
    auto* request = static_cast<PiSizeConvert*>(block);
    if (request == nullptr || request->object == nullptr || request->object->object == nullptr) return 0;
    void* object = request->object->object;
    switch (request->object->kind) {
        case PI_OBJECT_FIELD: {
            PiArray* array = pi_field_array(static_cast<FieldRecord*>(object));
            // The array's first display stands for the whole field. With no array or an empty one
            // the pointer is null, which mw_field_record answers with null.
            PiFieldDisplay* first = array != nullptr && array->display_count > 0 ? pi_array_displays(array) : nullptr;
            FieldDriverRecord* record = mw_field_record(first);
            if (record != nullptr) chars_for_pixels(mw_field_kind(record), record, request);
            break;
        }
        case PI_OBJECT_LABEL: {
            MwLabelRecord* label = mw_label_record(pi_label_of(static_cast<TextArea*>(object)));
            if (label != nullptr) request->characters = wc_window_text_fit(label->window, request->width, label->font);
            break;
        }
        case PI_OBJECT_GRAPH: {
            auto* box = static_cast<BoxObject*>(object);
            if (xi_box_is_grid(box) != 0) {
                request->lines = wc_grid_rows_for_height(box, request->height);
                request->characters = wc_grid_chars_for_width(box, request->width);
            }
            break;
        }
        default: break;
    }
    return 0;
}

// Works out the size a widget needs for its present text. A widget with a picture answers -2,
// because its text says nothing about its size.
int wc_field_text_extent(void* block) {
    auto* r = static_cast<PiSizeRecord*>(block);
    if (r == nullptr) return kNoRecord;
    FieldDriverRecord* record = field_record_of(r->object);
    if (record == nullptr || record->picture != nullptr) return kNoRecord;
    const std::string_view text = trimmed_element_text(mw_field_element(record));
    SIZE extent{};
    wc_text_extent(record, mw_field_font(record), text.data(), static_cast<int>(text.size()), &extent);
    int w = extent.cx, h = extent.cy;
    int cw = 0, hc = 0, widest = 0;
    element_font_cells(record, &cw, &hc, &widest);
    switch (mw_field_kind(record)) {
        case 1:
        case 7:
            if (mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE)) {
                // The whole width, mark included, grows by a tenth: a text of 60 and a mark of 16
                // give 83.6, cut to 83.
                w = static_cast<int>((w + mw_check_mark_width()) * 1.1);
                h = static_cast<int>(hc * 1.1);
            } else {
                w = w + mw_check_mark_width() + cw / 2 + 5;
                h = hc + 4;
            }
            break;
        // The height comes from the font because an empty text measures 0 and would give a widget
        // without height.
        case 2: h = hc; break;
        case 6:
        case 10:
        case 12:
            // One average character is added on each side and half a line in height: a text of 40
            // by 16 with cw 7 and hc 16 needs 54 by 24.
            w += 2 * cw;
            h += hc / 2;
            break;
        case 14: w += mw_text_extra_width() + GetSystemMetrics(SM_CXVSCROLL); break;
        default: break;
    }
    // Only a size of 0 is filled in. A width or height that the caller has already set is kept, so
    // one of them can be fixed and the other measured.
    if (r->width == 0) r->width = static_cast<int16_t>(w);
    if (r->height == 0) r->height = static_cast<int16_t>(h);
    return 0;
}

// Routes a field operation and stores the handler's answer through answer. The result tells only
// whether the code is known here: for an unknown one it is false and the answer is untouched.
bool mw_field_op(int op, int arg, void* data, int* answer) {
    // The cast is meant for the operations that pass a display. Those that pass a record block use
    // data itself, and for them this pointer must not be followed.
    auto* display = static_cast<PiFieldDisplay*>(data);
    switch (op) {
        case PI_OP_WIDGET_DESTROY: *answer = wc_field_window_destroy(arg, display); return true;
        case PI_OP_ELEM_ANNOUNCE: *answer = wc_field_data_create(display); return true;
        case PI_OP_ELEM_RELEASE: *answer = wc_field_data_free(display); return true;
        case PI_OP_OCCURRENCES_MOVE: *answer = wc_field_occurrences_insert(arg, data); return true;
        case PI_OP_WIDGET_SIZE: *answer = wc_field_size_get(data); return true;
        case PI_OP_WIDGET_POSITION: *answer = wc_field_position_get(arg, data); return true;
        case PI_OP_WIDGET_FIRST_VISIBLE: *answer = wc_field_top_occurrence_get(data); return true;
        case PI_OP_WIDGET_ROW_HEIGHT: *answer = wc_field_row_height_get(arg, display); return true;
        case PI_OP_WIDGET_MOVE: *answer = wc_field_move(data); return true;
        case PI_OP_WIDGET_TEXT: *answer = wc_field_text_set(arg, data); return true;
        case PI_OP_WIDGET_CHECK: *answer = wc_field_check_set(arg, data); return true;
        case PI_OP_WIDGET_ITEMS_BRACKET:
        case PI_OP_WIDGET_REFILL_BRACKET: *answer = wc_field_list_redraw_hold(arg, display); return true;
        case PI_OP_WIDGET_SCROLL_TO: *answer = wc_field_top_occurrence_set(arg, display); return true;
        case PI_OP_WIDGET_HSCROLL: *answer = wc_field_column_show(arg, display); return true;
        case PI_OP_WIDGET_COLOURS: *answer = wc_field_colors_apply(arg, display); return true;
        case PI_OP_WIDGET_RESIZE: *answer = wc_field_geometry_apply(data); return true;
        case PI_OP_WIDGET_MAX_LENGTH:
        case PI_OP_WIDGET_SETUP: *answer = wc_field_setup_again(display); return true;
        case PI_OP_WIDGET_HIDE: *answer = wc_field_show(arg, display); return true;
        case PI_OP_WIDGET_SHOW_UNLESS_HIDDEN: *answer = wc_field_reveal(display); return true;
        case PI_OP_WIDGET_MNEMONIC: *answer = wc_field_mnemonic_set(arg, display); return true;
        case PI_OP_WIDGET_JUSTIFY: *answer = wc_field_justify_set(arg, display); return true;
        case PI_OP_WIDGET_VISIBLE_RANGE: *answer = wc_field_visible_range_get(arg, display); return true;
        case PI_OP_FRAMEBOX_OFFSET: *answer = wc_field_zero_offset_get(data); return true;
        case PI_OP_SIZE_CONVERT: *answer = wc_widget_size_in_chars(data); return true;
        default: return false;
    }
}

HWND mw_element_window(ElementRecord* element) {
    FieldDriverRecord* record = mw_field_record(pi_elem_display(element));
    // Null stands both for an element without a record and for a widget whose window has not been
    // created.
    return record != nullptr ? record->window : nullptr;
}
