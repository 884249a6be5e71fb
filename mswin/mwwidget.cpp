// The widget table and widget windows.
#include "mswin/mwwidget.h"

#include <cstring>

#include "mswin/mwaxcontainer.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwgridglue.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwservices.h"
#include "mswin/mwslider.h"
#include "mswin/mwtextwidget.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/bits.h"
#include "sm_alloc.h"

namespace {

// Codes of the widget hook.
constexpr int kHookWidgetMade = 1007;
constexpr int kHookWidgetGoing = 1008;

// The drawing area's set-up as a table handler: its private record is the
// area (window and attached function).
int drawing_area_setup(FieldDriverRecord* record, int first) {
    // Row 13's set-up, called by mw_widget_create with first 1 and by mw_widget_refresh with first
    // 0. The area is the block that mw_widget_create zeroed and hung on the record; without one
    // there is nothing to set up. The window is stored on both calls.
    auto* area = static_cast<MwDrawingArea*>(record->control_data);
    if (area == nullptr) return 0;
    mw_drawing_area_setup(area, first);
    area->window = record->window;
    return 0;
}

constexpr DWORD kNone = 0;

// The rows need not stand in the order of their kinds, because mw_widget_type_find compares the
// kind field and does not use it as an index. A null class name means that mw_widget_create makes
// no window even when the create handler answers 0. A private_size must match the struct that the
// row's handlers cast control_data to.
const WidgetTypeEntry kTypes[MW_WIDGET_TYPE_COUNT] = {
    {0, nullptr, kNone, 0, nullptr, nullptr, nullptr},
    {1, "button", kNone, sizeof(ButtonDrawState), mw_button_style, mw_button_state_setup, wc_button_cleanup},
    {2, "static", kNone, sizeof(ButtonDrawState), mw_static_style, mw_static_setup, wc_button_cleanup},
    {3, "listbox", WS_BORDER | LBS_NOINTEGRALHEIGHT, sizeof(MwListBoxExt), mw_list_style, mw_list_fill, nullptr},
    {4, "KAVEXmultitext", WS_BORDER | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_MULTILINE, sizeof(MwMultiExt),
     mw_multi_create, mw_multi_setup, nullptr},
    {5, "combobox", WS_VSCROLL | CBS_DROPDOWNLIST, sizeof(ComboState), nullptr, wc_combo_setup, nullptr},
    {14, "combobox", WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWN, sizeof(ComboState), nullptr, wc_combo_setup,
     nullptr},
    {6, "button", kNone, sizeof(ButtonDrawState), mw_button_style, wc_button_setup, wc_button_cleanup},
    {7, "button", kNone, sizeof(ButtonDrawState), mw_button_style, mw_button_state_setup, wc_button_cleanup},
    {8, "SLIDER", kNone, sizeof(MwSliderExt), mw_slider_create, mw_slider_setup, nullptr},
    {9, "KAVEXmultitext", WS_BORDER | ES_AUTOHSCROLL, 0, mw_single_create, mw_single_setup, nullptr},
    {10, "button", kNone, sizeof(ButtonDrawState), mw_button_style, mw_button_state_setup, wc_button_cleanup},
    {11, nullptr, kNone, 0, nullptr, nullptr, nullptr},
    {12, "button", BS_OWNERDRAW, sizeof(ButtonDrawState), nullptr, wc_button_setup, wc_button_cleanup},
    {13, "static", WS_DISABLED | SS_WHITERECT, sizeof(MwDrawingArea), nullptr, drawing_area_setup, nullptr},
    {15, nullptr, kNone, 0, wc_grid_column_create, nullptr, nullptr},
    {16, "SysTabControl32", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, mw_tab_create, mw_tab_setup, nullptr},
    {20, "KAVEXactivex", kNone, sizeof(MwAxExt), ax_widget_precreate, ax_widget_postcreate,
     ax_widget_cleanup},
};

// Releases the block that mw_widget_create took with sm_fmalloc. The pointer is cleared so that a
// second call does nothing: mw_static_setup frees the block of a text label early, and
// mw_widget_destroy calls this again for the same record.
void private_free(FieldDriverRecord* record) {
    if (record->control_data != nullptr) sm_ffree(record->control_data);
    record->control_data = nullptr;
}

PiFieldDisplay* display_of(const FieldDriverRecord* record) { return record != nullptr ? record->display : nullptr; }

ScreenRecord* widget_screen_of(const FieldDriverRecord* record) {
    return record != nullptr && record->form != nullptr ? wc_screen_of(MW_FORM_OF_RECORD, record->form) : nullptr;
}

bool widget_in_edit_mode(const FieldDriverRecord* record) { return xi_screen_in_edit_mode(widget_screen_of(record)) != 0; }

bool has_picture(const FieldDriverRecord* record) { return record != nullptr && record->picture != nullptr; }

// The kind the element's array keeps (the table's kind for the window's
// styles), else the display's.
int array_kind(const FieldDriverRecord* record) {
    // Without a display the answer is -1, which matches none of the kinds apply_3d_look tests. An
    // array kind of 0 counts as not set, so a display of kind 9 whose array says 4 gives 4, and
    // one whose array says 0 gives 9.
    PiFieldDisplay* display = display_of(record);
    if (display == nullptr) return -1;
    if (display->array != nullptr && display->array->kind != 0) return display->array->kind;
    return display->kind;
}

// Width and height changes for the 3-D look of a bordered widget: the
// border goes, the client edge comes.
void apply_3d_look(const FieldDriverRecord* record, DWORD* style, DWORD* ex_style, int16_t* size) {
    // The border bit is the switch for the whole function: a widget without it keeps its size and
    // styles even on a 3-D form. Both the table's style and the create handler can set the bit, so
    // this has to run after the handler.
    if (!mw_form_is_3d(record->form) || (*style & WS_BORDER) == 0) return;
    const int kind = array_kind(record);
    if (kind == 3) {
        // A list box of 100 x 60 becomes 102 x 62 and loses its border when one of the two
        // LB_HEIGHT bits is set. With only other bits of the group it becomes 104 x 64 and keeps
        // the border. With no bit of the group the size and the border stay as they are, and just
        // the client edge is added.
        if (mw_compat_list_group()) {
            if (mw_compat(MW_COMPAT_W16_LB_HEIGHT) || mw_compat(MW_COMPAT_W32_LB_HEIGHT)) {
                size[0] = static_cast<int16_t>(size[0] + 2);
                size[1] = static_cast<int16_t>(size[1] + 2);
                *style &= ~WS_BORDER;
            } else {
                size[0] = static_cast<int16_t>(size[0] + 4);
                size[1] = static_cast<int16_t>(size[1] + 4);
            }
        }
        *ex_style = WS_EX_CLIENTEDGE;
    } else if (kind == 4 || kind == 9 || kind == 20) {
        // For these kinds the border goes in both cases; the compatibility bit decides only
        // whether the window also grows by 2 pixels each way, from 100 x 60 to 102 x 62.
        if (mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE)) {
            size[0] = static_cast<int16_t>(size[0] + 2);
            size[1] = static_cast<int16_t>(size[1] + 2);
        }
        *style &= ~WS_BORDER;
        *ex_style = WS_EX_CLIENTEDGE;
    }
}

HWND widget_form_window(const FieldDriverRecord* record) { return record->form != nullptr ? record->form->window : nullptr; }

}  // namespace

const WidgetTypeEntry* mw_widget_types() { return kTypes; }

const WidgetTypeEntry* mw_widget_type_find(int kind) {
    // The search starts at 1 so that kind 0 finds no row instead of the zero row. Numbers without
    // a row, such as 17, also end in null.
    for (int k = 1; k < MW_WIDGET_TYPE_COUNT; ++k)
        if (kTypes[k].kind == static_cast<uint32_t>(kind)) return &kTypes[k];
    return nullptr;
}

// Works in a fixed order: private block, size, create handler, 3-D look, window, set-up, hook,
// subclassing, notes to the presentation layer. A failure before the window exists frees the
// private block again, so the record is left without control_data.
HWND mw_widget_create(int kind, WidgetCreateRequest* request) {
    const WidgetTypeEntry* row = mw_widget_type_find(kind);
    if (row == nullptr || request == nullptr || request->record == nullptr) return nullptr;
    FieldDriverRecord* record = request->record;
    // The block is on the record before the create handler runs, so the handler can already fill
    // it. It is zeroed because sm_fmalloc's memory is not relied on to be clear, and the set-up
    // handlers test its fields.
    if (row->private_size != 0) {
        void* block = sm_fmalloc(row->private_size);
        if (block == nullptr) return nullptr;
        std::memset(block, 0, row->private_size);
        record->control_data = block;
    }
    int16_t size[2] = {0, 0};
    pi_display_pixel_size(request->display, &size[0], &size[1]);
    int width = size[0], height = size[1];
    // The adjustment works on ints while the display call and the create handlers use 16-bit
    // values, hence the copying to and fro. It comes before the create handler, which therefore
    // sees the adjusted size and may still change it.
    wc_field_size_adjust(record, &width, &height, 0);
    size[0] = static_cast<int16_t>(width);
    size[1] = static_cast<int16_t>(height);
    DWORD style = row->style | WS_CHILD | WS_CLIPSIBLINGS;
    void* param = nullptr;
    // A handler may have stored creation data before declining, so that data is freed here as well
    // as the private block.
    if (row->create != nullptr && row->create(request, &param, &style, size) != 0) {
        if (param != nullptr) sm_ffree(param);
        private_free(record);
        return nullptr;
    }
    HWND window = nullptr;
    if (row->class_name != nullptr) {
        // Built from the record's transparent mark first; apply_3d_look then replaces the whole
        // value, not just one bit, when it gives the widget a client edge.
        DWORD ex_style = record->transparent != 0 ? WS_EX_TRANSPARENT : 0;
        apply_3d_look(record, &style, &ex_style, size);
        // The window starts at 0, 0 of the form's client area with an empty text; its contents
        // come from the set-up handler. For a child window the menu argument is the control's
        // identifier, so the form's notifications carry the field number.
        window = CreateWindowExA(ex_style, row->class_name, "", style, 0, 0, size[0], size[1], widget_form_window(record),
                                 reinterpret_cast<HMENU>(static_cast<intptr_t>(request->field_number)),
                                 mw_context().instance, param);
    }
    // CreateWindowExA delivers the creation messages before it returns, so the creation data is
    // needed no longer. It is freed whether or not a window came out.
    if (param != nullptr) sm_ffree(param);
    // Reached both when CreateWindowExA fails and when the row has no class name, as for kinds 11
    // and 15.
    if (window == nullptr) {
        private_free(record);
        return nullptr;
    }
    // The window and the property that leads from it back to the record must be in place before
    // the set-up handler, which reads record->window. mw_widget_destroy later compares the same
    // property with the record.
    record->window = window;
    mw_window_prop_set(window, 0, record);
    if (row->setup != nullptr) row->setup(record, 1);
    if (MwDriverHook hook = mw_context().hook) hook(kHookWidgetMade, window, record);
    // Subclassing comes last, so the messages sent by creation, set-up and the hook reach the
    // class's own procedure and not mw_control_proc. The old procedure is kept in the record
    // because mw_widget_destroy may have to put it back.
    record->native_proc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_control_proc)));
    if (PiDriverCallback entry = pi_driver_callback()) {
        ElementRecord* element = pi_display_elem(request->display);
        // The handle is passed through an int. That loses nothing on 64-bit Windows, where window
        // handles have only 32 significant bits.
        entry(PI_NOTE_WIDGET_CREATED, static_cast<int>(reinterpret_cast<intptr_t>(window)), element);
        // A new window starts enabled, so an inactive element is switched off here, after the note
        // has announced the window.
        if (element != nullptr && xi_elem_is_active(element) == 0) entry(PI_OP_WIDGET_ENABLE, 0, request->display);
    }
    return window;
}

void mw_widget_destroy(FieldDriverRecord* record) {
    if (record == nullptr) return;
    // The hook runs first, while the record still holds its window and private block.
    if (MwDriverHook hook = mw_context().hook) hook(kHookWidgetGoing, record->window, record);
    const int kind = mw_field_kind(record);
    // A grid column has no window of its own from mw_widget_create, so it is taken out of its grid
    // instead of going through DestroyWindow.
    if (kind == 15) {
        wc_grid_column_remove(record);
    } else {
        // The site is destroyed while its host window still exists.
        if (kind == 20) ax_site_destroy(record);
        if (record->window != nullptr) {
            HWND window = record->window;
            // Cleared before DestroyWindow, which sends its messages before it returns: code that
            // runs on them and looks at the record finds no window to use.
            record->window = nullptr;
            DestroyWindow(window);
            // While an ancestor is being destroyed the window goes only with
            // it, after this record: it gets its own procedure back and
            // forgets the record, so its last messages reach no freed memory.
            if (IsWindow(window) && mw_window_prop_get(window, 0) == static_cast<HANDLE>(record)) {
                if (record->native_proc != nullptr)
                    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->native_proc));
                mw_window_prop_remove(window, 0);
            }
        }
    }
    // Must follow DestroyWindow, because the clean-up handlers run at WM_NCDESTROY and work on the
    // record whose private block this frees.
    private_free(record);
}

int mw_widget_refresh(FieldDriverRecord* record) {
    // The kind is looked up afresh from the record. A row without a set-up handler, such as 11 or
    // 15, counts as success with nothing done.
    const WidgetTypeEntry* row = mw_widget_type_find(mw_field_kind(record));
    if (row == nullptr) return -2;
    if (row->setup != nullptr) row->setup(record, 0);
    return 0;
}

// ---- Shared window operations --------------------------------------------------------------

int mw_widget_get_size(HWND window, int16_t* width, int16_t* height) {
    // Zeroed so that a window GetWindowRect refuses gives 0 x 0 rather than stray values.
    RECT r{};
    GetWindowRect(window, &r);
    *width = static_cast<int16_t>(r.right - r.left);
    *height = static_cast<int16_t>(r.bottom - r.top);
    return 0;
}

int mw_widget_get_pos(HWND window, int16_t* x, int16_t* y) {
    RECT r{};
    GetWindowRect(window, &r);
    POINT corner{r.left, r.top};
    HWND parent = GetParent(window);
    ScreenToClient(parent, &corner);
    int dx = 0, dy = 0;
    // Adding the scroll offsets turns the visible place into a place on the whole form. A widget
    // seen at 10, 5 on a form scrolled by 20, 0 is reported at 30, 5, and mw_widget_move with 30,
    // 5 puts it back at 10, 5.
    mw_form_scroll_offsets(mw_form_record_of_window(parent), &dx, &dy);
    *x = static_cast<int16_t>(corner.x + dx);
    *y = static_cast<int16_t>(corner.y + dy);
    return 0;
}

int mw_widget_move(HWND window, int x, int y) {
    if (window == nullptr) return 0;
    int dx = 0, dy = 0;
    mw_form_scroll_offsets(mw_form_record_of_window(GetParent(window)), &dx, &dy);
    SetWindowPos(window, nullptr, x - dx, y - dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return 0;
}

BOOL CALLBACK mw_find_edit_child(HWND child, LPARAM lparam) {
    char name[5] = {};
    GetClassNameA(child, name, sizeof name);
    if (strcasecmp(name, "Edit") != 0) return TRUE;
    *reinterpret_cast<HWND*>(lparam) = child;
    return FALSE;
}

void mw_widget_set_font(PiFieldDisplay* display, HWND window) {
    HFONT font = mw_object_font_get(MW_OBJECT_ELEMENT, display);
    // A control draws with the system font until it is told otherwise, so the message can be left
    // out for that font.
    if (font == nullptr || font == static_cast<HFONT>(GetStockObject(SYSTEM_FONT))) return;
    SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
}

// ---- Create handlers -----------------------------------------------------------------------

int mw_button_style(WidgetCreateRequest* request, void**, DWORD* style, int16_t*) {
    const FieldDriverRecord* record = request->record;
    const int kind = pi_display_kind(request->display);
    // Owner-drawn buttons return before the lines below because the button types are numbers in
    // the low style bits, not separate flags: adding BS_CHECKBOX or BS_RADIOBUTTON to BS_OWNERDRAW
    // would give another type.
    if (has_picture(record) || kind == 6 || kind == 10) {
        *style |= BS_OWNERDRAW;
        return 0;
    }
    if (kind == 1) *style |= BS_CHECKBOX;
    if (kind == 7) *style |= BS_RADIOBUTTON;
    if ((kind == 1 || kind == 7) && widget_in_edit_mode(record)) *style |= WS_BORDER;
    return 0;
}

int mw_static_style(WidgetCreateRequest* request, void**, DWORD* style, int16_t*) {
    const FieldDriverRecord* record = request->record;
    // A label with a picture needs no text alignment, and it gets no edit-mode border either.
    if (has_picture(record)) return 0;
    ElementRecord* element = pi_display_elem(request->display);
    *style |= element != nullptr && xi_elem_is_right_justified(element) != 0 ? SS_RIGHT : SS_LEFTNOWORDWRAP;
    if (widget_in_edit_mode(record)) *style |= WS_BORDER;
    return 0;
}

// The non-zero answer makes mw_widget_create return null before it reaches CreateWindowExA, so
// kind 16 gets no window.
int mw_tab_create(WidgetCreateRequest*, void**, DWORD*, int16_t*) { return 1; }

// ---- Set-up handlers -----------------------------------------------------------------------

int mw_static_set_text(FieldDriverRecord* record, int first) {
    if (record == nullptr || record->window == nullptr) return 0;
    // The font is sent once, right after creation; a refresh changes only the text.
    if (first != 0) mw_widget_set_font(record->display, record->window);
    // The element's whole text, with its mnemonic marked as on every later
    // text change.
    const char* text = wc_elem_display_text(pi_display_elem(record->display), nullptr, -2);
    SetWindowTextA(record->window, text != nullptr ? text : "");
    return 0;
}

int mw_static_setup(FieldDriverRecord* record, int first) {
    // Every label is created with a ButtonDrawState. A picture label keeps it, and the picture is
    // shown again only when it differs from the one in slot 0, so a refresh with the same picture
    // costs nothing. A text label has no use for the block and frees it.
    if (has_picture(record)) {
        if (auto* state = static_cast<ButtonDrawState*>(record->control_data)) {
            state->window = record->window;
            if (state->pictures[0] != record->picture) {
                state->pictures[0] = record->picture;
                wc_button_picture_show(state, record->picture);
            }
        }
        return 0;
    }
    private_free(record);
    return mw_static_set_text(record, first);
}

int mw_button_state_setup(FieldDriverRecord* record, int first) {
    wc_button_setup(record, first);
    // The selection is taken over only at creation; a refresh leaves the check mark as it stands.
    if (first == 0 || record->window == nullptr) return 0;
    // The comparison with 0 makes a negative answer count as not selected.
    const int selected =
        xi_elem_test(widget_screen_of(record), pi_display_field_number(record->display), BIT_TST, N_SELECTED) > 0 ? 1 : 0;
    // With a draw state the mark lives in its flags. Without one the native control keeps it, so
    // it has to be told by message. The test comes after wc_button_setup because that call works
    // on the same record.
    if (auto* state = static_cast<ButtonDrawState*>(record->control_data)) {
        if (selected != 0) state->flags |= MW_BUTTON_CHECKED;
        else state->flags &= ~MW_BUTTON_CHECKED;
    } else {
        SendMessageA(record->window, BM_SETCHECK, static_cast<WPARAM>(selected), 0);
    }
    return 0;
}

int mw_tab_setup(FieldDriverRecord* record, int first) {
    if (first == 0 || record->window == nullptr) return 0;
    const char* labels[] = {"< 1 >", "<               2               >", "< 3 >", "< 4 >"};
    for (int k = 0; k < 4; ++k) {
        TCITEMA item{};
        item.mask = TCIF_TEXT | TCIF_IMAGE;
        item.pszText = const_cast<char*>(labels[k]);
        item.iImage = -1;
        SendMessageA(record->window, TCM_INSERTITEMA, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(&item));
    }
    return 0;
}

std::string mw_trim_end(const char* text) {
    std::string t = text != nullptr ? text : "";
    // Only blanks are cut; a tab or line break at the end stays. For "ab  " the last other
    // character is at 1 and the text is erased from 2, leaving "ab". A text of blanks alone has no
    // such position and is erased from 0.
    const size_t last = t.find_last_not_of(' ');
    t.erase(last == std::string::npos ? 0 : last + 1);
    return t;
}
