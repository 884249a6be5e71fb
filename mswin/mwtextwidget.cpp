// Text widgets of kinds 4 and 9 (see mwtextwidget.h).
#include "mswin/mwtextwidget.h"

#include <algorithm>
#include <cstring>

#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwmltext.h"
#include "mswin/mwole.h"
#include "mswin/mwwrap.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "sm_alloc.h"

namespace {

// Creation-record flags: a control that scrolls horizontally or vertically
// shows its bar disabled while there is nothing to scroll.
constexpr uint32_t kScrollsHorizontally = 2u << MT_CREATE_HSCROLL_SHIFT;
constexpr uint32_t kScrollsVertically = 2u << MT_CREATE_VSCROLL_SHIFT;

// A null display gives a null element, which the callbacks below answer as no text or no change.
ElementRecord* textwidget_element_of(void* display) {
    return display != nullptr ? pi_display_elem(static_cast<PiFieldDisplay*>(display)) : nullptr;
}

// The display is not checked here, so callers first make sure that textwidget_element_of found an
// element.
bool shows_current_text(void* display) {
    const int kind = pi_display_kind(static_cast<const PiFieldDisplay*>(display));
    return kind == PI_WK_SINGLE_LINE_TEXT || kind == PI_WK_GRID_COLUMN;
}

// Shared by both kinds. It only fills the creation record and adjusts the style; no window exists
// yet, so whatever needs one waits for text_setup.
int text_create(WidgetCreateRequest* request, void** creation, DWORD* style, bool multi_line) {
    PiFieldDisplay* display = request->display;
    ElementRecord* element = pi_display_elem(display);
    FieldDriverRecord* record = request->record;
    const bool wrapped = xi_elem_is_wordwrap(element) != 0;
    if (multi_line) {
        // Starts the private record at zero; text_setup fills it once the window can be measured.
        if (record != nullptr && record->control_data != nullptr) *static_cast<MwMultiExt*>(record->control_data) = {};
        // Wrapped lines never run past the width. mw_multi_first_occurrence later takes a window
        // without ES_AUTOHSCROLL for a wrapped one, so this bit must stay in step with the
        // wrapping.
        if (wrapped) *style &= ~(WS_HSCROLL | ES_AUTOHSCROLL);
    }
    auto* create = static_cast<MultiTextCreate*>(sm_fmalloc(sizeof(MultiTextCreate)));
    if (create == nullptr) return -1;
    std::memset(create, 0, sizeof *create);
    create->size = static_cast<int32_t>(sizeof(MultiTextCreate));
    // An index from 0: ten occurrences give 9. The lower limit of 0 keeps one line even for an
    // element without occurrences.
    create->last_line = multi_line ? std::max(xi_elem_occ_count(element) - 1, 0) : 0;
    create->line_width = xi_elem_length(element);
    create->datum = display;
    // Must agree with MT_CREATE_WORDWRAP below: the two callbacks expect different datums, the
    // control's own record for wrapped text and the display for plain lines.
    create->line_callback = wrapped ? mw_multi_wrapped_text : mw_multi_line_text;
    create->position_callback = mw_multi_position;
    // Wrapped and single-line texts get no horizontal bar. For the others the scrollbar setting
    // alone is not enough: the element must shift, or xi_screen_is_zoom_level must answer 0 for
    // the screen.
    if (multi_line && !wrapped && pi_display_has_scrollbar(display, PI_SCROLLBAR_HORIZONTAL) != 0 &&
        (xi_elem_is_shifting(element) != 0 || xi_screen_is_zoom_level(request->screen) == 0)) {
        create->flags |= kScrollsHorizontally;
        *style |= WS_HSCROLL;
    }
    if (multi_line && pi_display_has_scrollbar(display, PI_SCROLLBAR_VERTICAL) != 0) {
        create->flags |= kScrollsVertically;
        *style |= WS_VSCROLL;
    }
    if (xi_elem_is_right_justified(element) != 0) *style |= ES_RIGHT;
    if (record != nullptr && mw_form_is_3d(record->form)) create->flags |= MT_CREATE_BIT0;
    if (wrapped) create->flags |= MT_CREATE_WORDWRAP;
    if (xi_field_is_grid_member(xi_elem_field(element)) != 0) create->flags |= MT_CREATE_GRID_EDITOR;
    *creation = create;
    return 0;
}

// Brings the window in line with the element; without a window it does nothing and still answers
// 0.
int text_setup(FieldDriverRecord* record, int first, bool multi_line) {
    if (record == nullptr || record->window == nullptr) return 0;
    const HWND window = record->window;
    ElementRecord* element = mw_field_element(record);
    const int length = xi_elem_length(element);
    // The creation record already carried the line width, so only a later refresh sends it; the
    // font is set only once, on the new window.
    if (first != 0) {
        mw_widget_set_font(record->display, window);
    } else {
        SendMessageA(window, MT_SET_LINE_WIDTH, static_cast<WPARAM>(length), 0);
    }
    if (multi_line && record->control_data != nullptr) {
        auto* ext = static_cast<MwMultiExt*>(record->control_data);
        TEXTMETRICA metrics{};
        wc_font_text_metrics(record, mw_field_font(record), &metrics);
        ext->line_height = metrics.tmHeight;
        RECT format{};
        SendMessageA(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
        // Counts whole lines only: a rectangle 100 pixels high with 16-pixel lines gives 6. The
        // test guards the division against a font without a height.
        ext->visible_lines = ext->line_height > 0 ? (format.bottom - format.top) / ext->line_height : 0;
        ext->last_line = xi_elem_occ_count(element) - 1;
    }
    RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_ERASE | RDW_INVALIDATE);
    // Right-justified text is entered from the right end, so anchor and caret both go to the
    // element's length, for example 10 for a ten-character field.
    if (xi_elem_is_right_justified(element) != 0) {
        SendMessageA(window, MT_SET_ANCHOR, static_cast<WPARAM>(length), 0);
        SendMessageA(window, MT_SET_CARET, static_cast<WPARAM>(length), 0);
        SendMessageA(window, MT_SHOW_CARET, 0, 0);
    }
    // Text can be dropped on the field unless its screen is being edited.
    if (first != 0 && xi_screen_in_edit_mode(pi_form_screen(pi_form_of(2, record->display))) == 0)
        wc_drop_target_register(window);
    return 0;
}

}  // namespace

int mw_multi_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t*) {
    return text_create(request, creation, style, true);
}

int mw_single_create(WidgetCreateRequest* request, void** creation, DWORD* style, int16_t*) {
    return text_create(request, creation, style, false);
}

int mw_multi_setup(FieldDriverRecord* record, int first) { return text_setup(record, first, true); }

int mw_single_setup(FieldDriverRecord* record, int first) { return text_setup(record, first, false); }

int mw_multi_lines_changed(FieldDriverRecord* record, int position, int count) {
    if (record == nullptr || record->window == nullptr) return 0;
    SendMessageA(record->window, MT_LINES_CHANGED, static_cast<WPARAM>(position - 1), static_cast<LPARAM>(count));
    // Keeps last_line at the occurrence count less 1 between set-ups: with ten occurrences,
    // inserting three moves it from 9 to 12.
    if (record->control_data != nullptr) static_cast<MwMultiExt*>(record->control_data)->last_line += count;
    return 0;
}

int mw_multi_first_occurrence(FieldDriverRecord* record) {
    if (record == nullptr || record->window == nullptr) return 0;
    const HWND window = record->window;
    const int line = static_cast<int>(SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    // Without wrapping, one line is one occurrence, so the first visible line is already the
    // answer.
    if ((GetWindowLongA(window, GWL_STYLE) & ES_AUTOHSCROLL) != 0) return line;
    // With wrapping, an occurrence may span several visual lines, so the line is first turned into
    // a character index, which xi_elem_wrap_locate then maps to an occurrence and a column.
    const int start = static_cast<int>(SendMessageA(window, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    int occurrence = 0, column = 0;
    // Occurrences count from 1 and the answer from 0. Occurrence 3 at column 0 answers 2; at
    // column 5 its start lies above the view, so the answer is 3, the index of the next one. If
    // the position cannot be located, the visual line number is used instead.
    if (xi_elem_wrap_locate(mw_field_element(record), start, &occurrence, &column) == 0 && occurrence > 0)
        return column <= 0 ? occurrence - 1 : occurrence;
    return line;
}

int mw_multi_line_text(void* display, int line, char* buffer, int length) {
    ElementRecord* element = textwidget_element_of(display);
    if (element == nullptr || buffer == nullptr || length <= 0) return 0;
    const char* text = shows_current_text(display) ? pi_elem_text(PI_TEXT_ELEMENT, element, 0)
                                                   : pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, element, line + 1);
    if (text == nullptr) return 0;
    // The shortest of the text, the element's length and the buffer wins. The lower limit of 0
    // below keeps a negative length from turning into a huge size_t.
    const int count = std::min({static_cast<int>(std::strlen(text)), xi_elem_length(element), length});
    std::memcpy(buffer, text, static_cast<size_t>(std::max(count, 0)));
    return std::max(count, 0);
}

int mw_multi_wrapped_text(void* control_record, int index, char* buffer, int length) {
    if (control_record == nullptr) return 0;
    return wc_wrap_line_fill(control_record, index, buffer, length);
}

void mw_multi_position(void* display, int* occurrence, int* column) {
    ElementRecord* element = textwidget_element_of(display);
    if (element == nullptr || occurrence == nullptr || column == nullptr) return;
    // During the snap, -1 stands for the element's current text in place of a numbered occurrence.
    // It is turned back into 0 afterwards, so the control does not get the -1 to see.
    if (*occurrence == 0 && shows_current_text(display)) *occurrence = -1;
    xi_elem_snap_position(element, occurrence, column);
    if (*occurrence == -1) *occurrence = 0;
}
