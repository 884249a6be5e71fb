// Focus and caret (see mwcaret.h).
#include "mswin/mwcaret.h"

#include <cstring>
#include <string>

#include <strings.h>

#include "gridtbl32.h"
#include "mswin/mw3d.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwloop.h"
#include "mswin/mwmltext.h"
#include "mswin/mwpalette.h"
#include "mswin/mwtab.h"
#include "mswin/mwtext.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pimouse.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"

namespace {

// Widget kinds the placement tells apart.
constexpr int kListBox = 3;
constexpr int kOptionMenu = 5;
constexpr int kNotShown = 11;
constexpr int kActiveX = 20;

// The caret bitmap of a coloured caret; null while the caret is a plain one.
HBITMAP g_caret_bitmap = nullptr;

// True when the text control (or the combo box's edit part) holds a
// non-empty selection.
bool has_selection(HWND window, int kind) {
    if (kind == PI_WK_COMBO_BOX) {
        DWORD start = 0, end = 0;
        SendMessageA(window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start != end;
    }
    int32_t anchor_line = 0, caret_line = 0;
    const LRESULT anchor = SendMessageA(window, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&anchor_line));
    const LRESULT caret = SendMessageA(window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&caret_line));
    return anchor != caret || anchor_line != caret_line;
}

// The character under the cursor: the occurrence's text at the column, a
// blank beyond it.
char char_under_cursor(ElementRecord* element, int kind, int occurrence, int column) {
    const char* text = kind == PI_WK_MULTILINE_TEXT ? pi_elem_text(PI_TEXT_ELEMENT_OCCURRENCE, element, occurrence)
                                          : pi_elem_text(PI_TEXT_ELEMENT, element, 0);
    if (text == nullptr || column < 0 || static_cast<size_t>(column) >= std::strlen(text)) return ' ';
    return text[column];
}

int char_width(FieldDriverRecord* record, HFONT font, char character) {
    const HWND form_window = record->form != nullptr ? record->form->window : nullptr;
    HDC dc = GetDC(form_window);
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    const int width = wc_text_extent_tabbed(dc, &character, 1, nullptr, 0);
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(form_window, dc);
    return width;
}

// Makes the text widget's caret in the shape of the mode: a border wide for
// insert (or over a selection), else as wide as the character under it, as
// high as a line of the element's font; it stays where the control put it.
void caret_shape(FieldDriverRecord* record, HWND target, ElementRecord* element, int kind, int occurrence,
                 int position, bool thin) {
    HFONT font = mw_field_font(record);
    TEXTMETRICA metrics{};
    wc_font_text_metrics(record, font, &metrics);
    const int width = thin ? GetSystemMetrics(SM_CXBORDER)
                           : char_width(record, font, char_under_cursor(element, kind, occurrence, position));
    // A new caret starts at the origin: it keeps the place the control gave its caret.
    POINT at{};
    GetCaretPos(&at);
    mw_caret_create(record->background.brushes[0], record->background.descriptions[0].lbColor, target, width,
                    metrics.tmHeight);
    SetCaretPos(at.x, at.y);
    ShowCaret(target);
}

// Moves the focus to the target as the kind wants it; false when the focus
// belongs to a window that is not the program's.
bool focus_move(HWND target, int kind) {
    const HWND focus = GetFocus();
    if (focus == nullptr) {
        SetFocus(target);
        return true;
    }
    if (!mw_window_is_own(focus)) return false;
    if (kind == kOptionMenu || kind == PI_WK_COMBO_BOX) {
        // The combo box's edit part keeps the focus.
        if (GetParent(focus) != target) SetFocus(target);
        return true;
    }
    if (kind == kActiveX) {
        for (HWND w = focus; w != nullptr; w = GetParent(w))
            if (w == target) return true;
        SetFocus(target);
        return true;
    }
    DriverContext& c = mw_context();
    char class_name[16] = {};
    GetClassNameA(focus, class_name, sizeof class_name);
    const bool marked = (c.flags & MW_TRACKING) != 0 && strcasecmp(class_name, "ComboBox") == 0;
    if (marked) c.flags &= ~MW_TRACKING;
    SetFocus(target);
    if (marked) c.flags |= MW_TRACKING;
    return true;
}

// The combo box's edit part takes the caret at the column: its text is padded
// with the field's own characters up to the column first.
void combo_caret_place(HWND edit, ElementRecord* element, int column, bool keep, bool insert) {
    const int length = static_cast<int>(SendMessageA(edit, EM_LINELENGTH, 0, 0));
    if (length < column) {
        const char* text = pi_elem_text(PI_TEXT_ELEMENT, element, 0);
        const int have = text != nullptr ? static_cast<int>(std::strlen(text)) : 0;
        if (have >= column) {
            const std::string padding(text + length, text + column);
            SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), static_cast<LPARAM>(length));
            SendMessageA(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(padding.c_str()));
        }
    }
    if (keep) return;
    const int line_length = static_cast<int>(SendMessageA(edit, EM_LINELENGTH, 0, 0));
    if (!insert && column + 1 <= line_length) {
        SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(column + 1), static_cast<LPARAM>(column + 1));
        SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    }
    SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(column), static_cast<LPARAM>(column));
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

}  // namespace

void mw_caret_create(HBRUSH brush, COLORREF colour, HWND window, int width, int height) {
    if (g_caret_bitmap != nullptr) {
        DestroyCaret();
        DeleteObject(g_caret_bitmap);
        g_caret_bitmap = nullptr;
    }
    if (wc_palette_in_use() == 0 || brush == nullptr) {
        CreateCaret(window, nullptr, width, height);
        return;
    }
    HDC screen = mw_context().screen_context;
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HPALETTE old_palette = wc_palette_select(dc);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, brush);
    uint16_t hue = 0, lightness = 0, saturation = 0;
    mw_rgb_to_hls(wc_palette_color(colour), &hue, &lightness, &saturation);
    if (lightness < 90 || (lightness < 128 && (hue < 30 || hue > 210))) PatBlt(dc, 0, 0, width, height, DSTINVERT);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, FALSE);
    SelectObject(dc, old_bitmap);
    DeleteDC(dc);
    g_caret_bitmap = bitmap;
    CreateCaret(window, bitmap, width, height);
}

HBITMAP mw_caret_bitmap() { return g_caret_bitmap; }

void mw_caret_bitmap_free() {
    if (g_caret_bitmap == nullptr) return;
    DestroyCaret();
    DeleteObject(g_caret_bitmap);
    g_caret_bitmap = nullptr;
}

bool mw_window_is_own(HWND window) {
    // Every window of the window layer belongs to the program's one thread.
    return window != nullptr && IsWindow(window) != FALSE;
}

int mw_caret_destroy(int keep) {
    if (keep == 0) DestroyCaret();
    return 0;
}

int wc_caret_window_check(HWND window, int kind) { return window != nullptr && kind == PI_WK_COMBO_BOX ? 1 : 0; }

void mw_caret_focus_return(HWND shown) {
    if (shown == nullptr || !IsWindowVisible(shown)) return;
    HWND parent = GetParent(shown);
    if (parent != nullptr && GetFocus() == parent && mw_form_record_of_window(parent) != nullptr) pi_caret_refresh();
}

int mw_caret_place(int kind, PiCaretPlacement* request) {
    if (request == nullptr || request->display == nullptr) return -1;
    PiFieldDisplay* display = request->display;
    const int32_t flags = request->flags;
    const bool wanted = (flags & PI_PLACE_SHAPE_PENDING) != 0 || (flags & PI_PLACE_INSERT) == 0 ||
                        (flags & PI_PLACE_VISIBILITY_PENDING) != 0;
    bool keep = (flags & PI_PLACE_MOUSE_ACTIVE) != 0;
    HWND target = nullptr;
    HWND grid = nullptr;
    if (kind == kNotShown) {
        // Only a tab card is served: its tab control takes the focus.
        FieldRecord* field = xi_elem_field(pi_display_elem(display));
        if (field == nullptr || field->widget_type != WT_TAB_CARD) return -1;
        target = wc_tab_window_of_card(field);
    } else if (kind == PI_WK_GRID_COLUMN) {
        // The element showing the occurrence; its window is the open cell editor.
        target = wc_grid_member_window(&display, request->occurrence, &grid);
        if (grid == nullptr) return -1;
    } else {
        FieldDriverRecord* own = mw_field_record(display);
        target = own != nullptr ? own->window : nullptr;
    }
    if (target == nullptr && kind != PI_WK_GRID_COLUMN) return -1;
    ElementRecord* element = pi_display_elem(display);
    FieldDriverRecord* record = mw_field_record(display);
    const int index = request->occurrence - 1;
    // A grid's cell editor that has the focus ends its editing first.
    if (HWND focus = GetFocus(); focus != nullptr && focus != target && GetDlgCtrlID(GetParent(focus)) == MW_GRID_CONTROL_ID)
        GRIDTBLEndEdit(GetParent(focus), 0);
    FieldRecord* field = xi_elem_field(element);
    ScreenRecord* screen = field != nullptr ? field->header.owner : nullptr;
    if (xi_screen_in_edit_mode(screen) != 0) {
        DestroyCaret();
        return -1;
    }
    // The ActiveX container's message filter serves only its own controls.
    wc_msg_callback_clear(kind);
    if (kind == PI_WK_GRID_COLUMN) {
        if (HWND focus = GetFocus(); focus != nullptr && !mw_window_is_own(focus)) return -1;
        target = wc_grid_member_cell(display, request->occurrence, grid, target, wanted);
        if (target == grid) {
            // A list-box member: the grid itself has the focus, without a caret.
            DestroyCaret();
            SetFocus(grid);
            return 0;
        }
        // The editor may be new since the record was read.
        record = mw_field_record(display);
        if (mw_hover_window_get() != target) keep = false;
        kind = PI_WK_SINGLE_LINE_TEXT;
    }
    if (target == nullptr || (record == nullptr && kind != kNotShown)) return -1;
    // A hidden widget (on a hidden deck, say) takes no focus: the focus stays
    // where its hiding put it, on the form, until the widget is shown again.
    if ((GetWindowLongA(target, GWL_STYLE) & WS_VISIBLE) == 0) return -1;
    if (!focus_move(target, kind)) return -1;

    const bool insert = (request->flags & PI_PLACE_INSERT) != 0;
    bool text_kind = false;
    bool selected = false;
    switch (kind) {
        case kListBox: {
            const int caret = static_cast<int>(SendMessageA(target, LB_GETCARETINDEX, 0, 0));
            const bool left_down = (GetKeyState(VK_LBUTTON) & 0x8000) != 0;
            if (caret != index && (!left_down || pi_mouse_is_capture_field(xi_elem_number(element), element) == 0 ||
                                   xi_field_in_radio_group(field) != 0)) {
                if (SendMessageA(target, LB_SETCARETINDEX, static_cast<WPARAM>(index), 0) == LB_ERR)
                    SendMessageA(target, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
            }
            pi_scroll_ring(display, static_cast<int>(SendMessageA(target, LB_GETTOPINDEX, 0, 0)));
            if (record->control_data != nullptr) static_cast<MwListBoxExt*>(record->control_data)->saved_caret = index;
            return 0;
        }
        case PI_WK_MULTILINE_TEXT:
        case PI_WK_SINGLE_LINE_TEXT:
        case PI_WK_COMBO_BOX: {
            text_kind = true;
            HWND control = target;
            if (kind == PI_WK_COMBO_BOX) {
                if (SendMessageA(target, CB_GETDROPPEDSTATE, 0, 0) != 0) return 0;
                auto* combo = static_cast<ComboState*>(record->control_data);
                if (combo == nullptr || combo->edit == nullptr) return 0;
                control = combo->edit;
            }
            selected = has_selection(control, kind);
            if (!selected) {
                pi_caret_set_keep_selection(0);
            } else if (pi_caret_keep_selection() != 0) {
                SendMessageA(target, MT_SHOW_CARET, 0, 0);
                return 0;
            }
            if (kind == PI_WK_COMBO_BOX) {
                combo_caret_place(control, element, request->position, keep, insert);
                target = control;
            } else if (!keep) {
                const bool wrapped = (GetWindowLongA(target, GWL_STYLE) & ES_AUTOHSCROLL) == 0 && kind == PI_WK_MULTILINE_TEXT;
                const int position = wrapped ? request->wrap_offset : request->position;
                const int line = kind == PI_WK_SINGLE_LINE_TEXT ? 0 : index;
                SendMessageA(target, MT_SET_ANCHOR, static_cast<WPARAM>(position), static_cast<LPARAM>(line));
                SendMessageA(target, MT_SET_CARET, static_cast<WPARAM>(position), static_cast<LPARAM>(line));
                SendMessageA(target, MT_SHOW_CARET, 0, 0);
            }
            break;
        }
        default: break;
    }

    if (text_kind && wanted && (flags & PI_PLACE_SHOWN) != 0)
        caret_shape(record, target, element, kind, request->occurrence, request->position, insert || selected);
    return 0;
}

int mw_caret_rect(int, PiCaretRectRecord* request) {
    if (request == nullptr) return -2;
    auto* display = static_cast<PiFieldDisplay*>(request->display);
    FieldDriverRecord* record = display != nullptr ? mw_field_record(display) : nullptr;
    if (record == nullptr || record->window == nullptr) return -2;
    const HWND window = record->window;
    RECT rect{};
    switch (pi_display_kind(display)) {
        case kListBox: {
            const LRESULT item = SendMessageA(window, LB_GETCARETINDEX, 0, 0);
            SendMessageA(window, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect));
            break;
        }
        case PI_WK_MULTILINE_TEXT:
        case PI_WK_SINGLE_LINE_TEXT:
        case PI_WK_GRID_COLUMN: {
            POINT at{};
            GetCaretPos(&at);
            TEXTMETRICA metrics{};
            wc_font_text_metrics(record, mw_field_font(record), &metrics);
            rect = RECT{at.x, at.y, at.x + metrics.tmMaxCharWidth, at.y + metrics.tmHeight};
            break;
        }
        default: GetClientRect(window, &rect); break;
    }
    const HWND form_window = record->form != nullptr ? record->form->window : GetParent(window);
    MapWindowPoints(window, form_window, reinterpret_cast<POINT*>(&rect), 2);
    int x = 0, y = 0;
    mw_form_scroll_offsets(record->form, &x, &y);
    request->left = rect.left + x;
    request->top = rect.top + y;
    request->right = rect.right + x;
    request->bottom = rect.bottom + y;
    return 0;
}
