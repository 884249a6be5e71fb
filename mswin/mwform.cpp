// Form records and form operations (see mwform.h).
//
// The record is made before the window and freed after it. The window is one
// of four kinds: a pane form (made by a splitter pane), a dialog window ("ostdlg", owned by the frame and modal
// over the windows below it), a pop-up window of its own ("ostform", style
// bit 0x800) or an MDI child of the frame's MDI client. Positions and sizes
// travel in the layer's 16-bit records.
#include "mswin/mwform.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwddeserver.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwgraph.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwicons.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwsplitter.h"
#include "mswin/mwwinmap.h"
#include "pi/piattrs.h"
#include "pi/picaret.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pigrow.h"
#include "pi/piqueue.h"
#include "pi/pisync.h"
#include "pi/piwingeom.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "props/objhdr.h"
#include "screens/dispoptions.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"

namespace {

// Carries out the layer's operations on form windows: creating, showing, placing, sizing,
// scrolling, painting and closing them. mw_form_op receives an operation number with its data,
// finds the form's MwFormRecord and passes the work to the matching function. The record hangs on
// the PiForm as driver data and on the window in its extra bytes at offset 0, so operations from
// the layer and messages from Windows reach the same state. Many calls here make Windows send
// messages back into these functions; flags in the shared driver context are raised around such
// calls so that the handlers can tell, and are put back afterwards.
constexpr int kHookFormCreated = 1005;    // driver hook: a form window was made
constexpr int kHookFormClosing = 1006;    // driver hook: a form window goes
constexpr int kHookFontChanged = 1014;    // driver hook: a form's font changed
constexpr int kWindowHookStyle = 4;
constexpr int kWindowHookShown = 7;
constexpr int kWindowSize = 100;          // a new form window's size until the layer sizes it
constexpr DWORD kDialogBaseStyle = WS_POPUP | 0x80;

// Without an installed hook the answer is 0, the same as from a hook that returns 0.
int hook(int code, HWND window, void* data) {
    const DriverContext& c = mw_context();
    return c.hook != nullptr ? c.hook(code, window, data) : 0;
}

// A notification through the entry the layer keeps (whatever is installed
// there sees it): a handle travels in the integer (handles fit in 31 bits).
int notify(int op, HANDLE handle, void* data) {
    // The entry is fetched again for each notice, so a replacement takes effect at once.
    PiDriverCallback entry = pi_driver_callback();
    if (entry == nullptr) return 0;
    return entry(op, static_cast<int>(reinterpret_cast<intptr_t>(handle)), data);
}

ScreenRecord* form_screen_of(PiForm* form) { return form != nullptr ? pi_form_screen(form) : nullptr; }

// Answers a copy of the style. wc_form_window_style changes the word it is given, and those
// changes stay with the caller and do not reach the form.
uint32_t style_word(PiForm* form) {
    PiFormStyle word = 0;
    pi_form_style(&word, form);
    return word;
}

bool is_pane(PiForm* form) { return form != nullptr && (form->state & PI_FORM_IN_SPLITTER) != 0; }

// A screen that follows the default, or a form without a screen, takes the driver-wide setting;
// otherwise the screen's own setting counts.
bool wants_3d(PiForm* form) {
    ScreenRecord* screen = form_screen_of(form);
    if (screen == nullptr || xi_screen_3d_default(screen) != 0) return (mw_context().flags & MW_3D_CONTROLS) != 0;
    return xi_screen_3d_on(screen) != 0;
}

// A record without a font passes null here and gets the metrics of the hook's or the default font,
// so the cell size is set in that case too. It has to run after font_make.
void measure_cell(MwFormRecord* record) {
    int average = 0, height = 0;
    mw_font_metrics_of(MW_OBJECT_FONT, record->font, &average, &height, nullptr);
    record->cell_width = average;
    record->cell_height = height;
}

// Leaves the record's font alone when the form names none or the display lacks the face. A form
// that changes its font therefore has to go through font_release first, or it would keep the old
// one.
void font_make(MwFormRecord* record) {
    const char* name = pi_form_attr(record->form, PI_ATTR_Q_FONT);
    LOGFONTA font{};
    if (name != nullptr && mw_font_parse_name(&font, name) != 0) {
        record->font_description = font;
        record->font = mw_font_acquire(font);
    }
}

// The reference is dropped by description, so the description must still be the one the font was
// acquired with; it is cleared only afterwards. The GDI object itself lives on until a purge.
void font_release(MwFormRecord* record) {
    if (record->font != nullptr) mw_font_release(record->font_description);
    record->font = nullptr;
    record->font_description = LOGFONTA{};
}

void background_release(MwFormRecord* record) {
    wc_brush_pair_release(0, &record->background);
    record->background = MwBrushPair{};
}

// Enables or disables the windows of the screens below this one that are
// neither pane forms nor MDI children.
void windows_below_enable(ScreenRecord* screen, BOOL enable) {
    for (ScreenRecord* s = xi_window_next(screen); s != nullptr; s = xi_window_next(s)) {
        PiForm* form = mw_form_of_screen(s);
        // MDI children lie inside the frame and take no input while the frame is disabled, so they
        // need no call of their own.
        if (form == nullptr || is_pane(form) || pi_form_is_mdi_child(form) != 0) continue;
        if (HWND w = mw_form_window(form); w != nullptr) EnableWindow(w, enable);
    }
}

void frame_enable() {
    HWND frame = mw_context().frame;
    if (frame != nullptr && !IsWindowEnabled(frame)) EnableWindow(frame, TRUE);
}

// The top-level ancestor of a window (climbing while it is a child).
HWND top_level_of(HWND window) {
    while (window != nullptr && (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0) {
        HWND parent = GetParent(window);
        if (parent == nullptr) break;
        window = parent;
    }
    return window;
}

// Answers screen coordinates when there is no reference window. The rectangle is mapped as two
// points, its top left and bottom right corners.
RECT window_rect_in(HWND window, HWND reference) {
    RECT r{};
    GetWindowRect(window, &r);
    if (reference != nullptr) MapWindowPoints(nullptr, reference, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A class name longer than the buffer arrives cut short, which cannot equal the short names asked
// for here.
bool form_class_is(HWND window, const char* name) {
    char buffer[32] = {};
    return GetClassNameA(window, buffer, sizeof buffer) > 0 && std::strcmp(buffer, name) == 0;
}

// ---- Window creation ---------------------------------------------------------------------

HWND create_mdi(MwFormRecord* record) {
    DriverContext& c = mw_context();
    PiForm* form = record->form;
    char title[256];
    pi_form_title(form, title);
    uint32_t word = style_word(form);
    HWND window = nullptr;
    if ((word & PI_STYLE_TOP_LEVEL) != 0) {
        // A top-level form with no screen below it is marked as centred.
        if (xi_window_next(form_screen_of(form)) == nullptr) form->state |= PI_FORM_CENTRED;
        HWND owner = (word & PI_STYLE_FRAME_OWNED) != 0 ? c.frame : nullptr;
        RECT monitor{};
        wc_monitor_rect(owner, &monitor);
        const DWORD style = wc_form_window_style(WS_POPUP | WS_VSCROLL | WS_HSCROLL, &word, 0);
        window = CreateWindowExA((word & PI_STYLE_TOPMOST) != 0 ? WS_EX_TOPMOST : 0, "ostform", title, style,
                                 monitor.left, monitor.top, kWindowSize, kWindowSize, owner, nullptr, c.instance,
                                 nullptr);
    } else if (c.mdi_client != nullptr) {
        MDICREATESTRUCTA create{};
        create.szClass = "ostform";
        create.szTitle = title;
        create.hOwner = c.instance;
        create.cx = kWindowSize;
        create.cy = kWindowSize;
        create.style = wc_form_window_style(WS_VSCROLL | WS_HSCROLL, &word, 0);
        // An MDI child has to be made by the client window, which then keeps it in its list of
        // children and in the window menu.
        window = reinterpret_cast<HWND>(SendMessageA(c.mdi_client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&create)));
    }
    if (window == nullptr) return nullptr;
    wc_mdi_first_id_note(window);
    wc_form_system_menu_trim(window, &word, 0);
    // With an active window in this thread the new one just takes the focus, unless the form is
    // still hidden. Otherwise the window is activated first and gets its WM_SETFOCUS by hand, with
    // the window that had the focus as its parameter.
    if (GetActiveWindow() != nullptr) {
        if ((record->flags & MW_FORM_HIDDEN) == 0) SetFocus(window);
    } else {
        HWND had_focus = GetFocus();
        SetActiveWindow(window);
        SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(had_focus), 0);
    }
    return window;
}

// Creates the window before disabling anything, so a failed creation leaves the frame and the
// other windows usable. mw_form_close and mw_form_activate are where the disabled windows are
// enabled again.
HWND create_dialog(MwFormRecord* record) {
    DriverContext& c = mw_context();
    PiForm* form = record->form;
    char title[256];
    pi_form_title(form, title);
    uint32_t word = style_word(form);
    HWND owner = c.frame;
    // The hook gets the address of the owner and may put another window in its place.
    if (mw_window_hook != nullptr) mw_window_hook(MW_WINDOW_HOOK_OWNER, 0, &owner);
    RECT monitor{};
    wc_monitor_rect(c.frame, &monitor);
    const DWORD style = wc_form_window_style(kDialogBaseStyle, &word, 1);
    const DWORD ex_style = WS_EX_DLGMODALFRAME | ((word & PI_STYLE_TOPMOST) != 0 ? WS_EX_TOPMOST : 0);
    HWND window = CreateWindowExA(ex_style, "ostdlg", title, style, monitor.left, monitor.top, kWindowSize,
                                  kWindowSize, owner, nullptr, c.instance, nullptr);
    if (window == nullptr) return nullptr;
    wc_form_system_menu_trim(window, &word, 1);
    // The modal effect: pop-up and dialog windows below are disabled one by one, and the frame
    // takes its MDI children with it.
    windows_below_enable(form_screen_of(form), FALSE);
    if (c.frame != nullptr) EnableWindow(c.frame, FALSE);
    return window;
}

// ---- Sizes -------------------------------------------------------------------------------

SIZE client_size(HWND window) {
    RECT r{};
    GetClientRect(window, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

// Clamps instead of wrapping, so 40000 becomes 32767 and does not turn negative in the layer's
// 16-bit fields.
int16_t to16(long value) { return static_cast<int16_t>(std::clamp<long>(value, -32768, 32767)); }

void size_out(void* data, long width, long height) {
    auto* record = static_cast<PiSizeRecord*>(data);
    record->width = to16(width);
    record->height = to16(height);
}

void point_out(void* data, long x, long y) {
    auto* record = static_cast<PiPointRecord*>(data);
    record->x = to16(x);
    record->y = to16(y);
}

// For an MDI child the result is relative to the MDI client: with arg 1 the corner of the outer
// window, otherwise the corner of its client area. For other windows arg plays no part, and the
// outer corner is given in screen coordinates.
int form_position(MwFormRecord* record, int arg, void* data) {
    HWND outer = record->outer != nullptr ? record->outer : record->window;
    if (outer == nullptr) return -2;
    const DriverContext& c = mw_context();
    if (mw_is_mdi_child(record->window)) {
        POINT p{};
        if (arg == 1) {
            const RECT r = window_rect_in(outer, c.mdi_client);
            p = POINT{r.left, r.top};
        } else {
            MapWindowPoints(record->window, c.mdi_client, &p, 1);
        }
        point_out(data, p.x, p.y);
    } else {
        const RECT r = window_rect_in(outer, nullptr);
        point_out(data, r.left, r.top);
    }
    return 0;
}

// With arg 1 this is the monitor of the topmost form that has a window, in full. Otherwise it is
// the client area of the MDI client, where only width and height are written and x and y keep what
// the caller put there.
int display_size(int arg, PiDisplayArea* area) {
    const DriverContext& c = mw_context();
    if (arg == 1) {
        HWND top = nullptr;
        for (ScreenRecord* s = xi_window_top(); s != nullptr && top == nullptr; s = xi_window_next(s))
            top = mw_form_window(mw_form_of_screen(s));
        RECT monitor{};
        wc_monitor_rect(top, &monitor);
        area->x = to16(monitor.left);
        area->y = to16(monitor.top);
        area->width = to16(monitor.right - monitor.left);
        area->height = to16(monitor.bottom - monitor.top);
        return 0;
    }
    if (sm_inquire(I_INXFORM) != 0 && c.mdi_client != nullptr) {
        const SIZE s = client_size(c.mdi_client);
        area->width = to16(s.cx);
        area->height = to16(s.cy);
    } else {
        // -1 stands for "no limit": mw_form_size clips only against limits above zero.
        area->width = -1;
        area->height = -1;
    }
    return 0;
}

// While the display options' bit 0x2 is on, a screen with edit-mode
// permissions (extension record 6) gets its background erased under a tiled
// wallpaper, and the wallpaper is drawn only when the permissions allow it
// (their flag 0x4).
bool wallpaper_not_covering(ScreenRecord* screen) {
    return (scr_display_options & 0x2) != 0 && pi_screen_edit_perms(screen) >= 0;
}

// Only permissions that exist and lack the flag suppress the wallpaper. With the option on, 0x3
// suppresses it, 0x4 lets it through, and so does a negative value, which means no permissions.
bool wallpaper_suppressed(ScreenRecord* screen) {
    if ((scr_display_options & 0x2) == 0) return false;
    const int64_t perms = pi_screen_edit_perms(screen);
    return perms >= 0 && (perms & 0x4) == 0;
}

}  // namespace

// Stays null until a hook is installed, so each caller tests it first. The callers pass a code, an
// integer and a pointer, and through the pointer the hook can change an owner window or a window
// style before it is used.
MwWindowHook mw_window_hook = nullptr;

// ---- Reaching the record ------------------------------------------------------------------

MwFormRecord* mw_form_record(PiForm* form) {
    return form != nullptr ? static_cast<MwFormRecord*>(pi_object_driver_data(form)) : nullptr;
}

// The class is checked before the extra bytes are read, because offset 0 holds a record pointer
// only in the two form classes. wc_form_create stores the pointer after the window is made, so
// handlers that run during creation must cope with a null answer.
MwFormRecord* mw_form_record_of_window(HWND window) {
    if (window == nullptr || !IsWindow(window)) return nullptr;
    if (!form_class_is(window, "ostform") && !form_class_is(window, "ostdlg")) return nullptr;
    return reinterpret_cast<MwFormRecord*>(GetWindowLongPtrA(window, 0));
}

HWND mw_form_window(PiForm* form) {
    const MwFormRecord* record = mw_form_record(form);
    return record != nullptr ? record->window : nullptr;
}

// An unknown selector, or a value without a record, answers null.
PiForm* wc_form_of(int selector, void* value) {
    const MwFormRecord* record = nullptr;
    if (selector == MW_FORM_OF_RECORD) record = static_cast<MwFormRecord*>(value);
    if (selector == MW_FORM_OF_WINDOW) record = mw_form_record_of_window(static_cast<HWND>(value));
    return record != nullptr ? record->form : nullptr;
}

ScreenRecord* wc_screen_of(int selector, void* value) { return form_screen_of(wc_form_of(selector, value)); }

bool mw_form_is_3d(const MwFormRecord* record) { return record != nullptr && (record->flags & MW_FORM_3D) != 0; }

// True only for a wallpaper that is tiled and needs no erased background under it.
bool mw_form_wallpaper_tiled(MwFormRecord* record) {
    return record != nullptr && record->wallpaper != nullptr && (record->flags & MW_FORM_WALLPAPER_CENTRED) == 0 &&
           !wallpaper_not_covering(form_screen_of(record->form));
}

// A null record reads as unscrolled.
void mw_form_scroll_offsets(const MwFormRecord* record, int* x, int* y) {
    *x = record != nullptr ? record->scroll_x : 0;
    *y = record != nullptr ? record->scroll_y : 0;
}

// ---- The record ----------------------------------------------------------------------------

int mw_form_record_new(PiForm* form) {
    auto* record = new (std::nothrow) MwFormRecord;
    if (record == nullptr) return -1;
    record->form = form;
    pi_object_set_driver_data(form, record);
    font_make(record);
    measure_cell(record);
    if (wants_3d(form)) record->flags |= MW_FORM_3D;
    mw_form_wallpaper_make(record);
    mw_form_colors_make(record);
    ScreenRecord* screen = form_screen_of(form);
    if (screen != nullptr && screen->name != nullptr) record->screen_name = sm_strdup(screen->name);
    // A form whose screen is held from painting starts as hidden, so create_mdi does not give it
    // the focus and activate_mdi passes it over.
    if (screen != nullptr && xi_screen_paint_held(screen) != 0) record->flags |= MW_FORM_HIDDEN;
    return 0;
}

// The form's own colour is tried first; if it has none, or the name cannot be resolved, the system
// colour for a 3D or a flat form is used. The callers that replace an existing brush pair release
// it beforehand. When no colour is found the pair is left as it is.
void mw_form_colors_make(MwFormRecord* record) {
    const char* background = nullptr;
    int flags = 0;
    pi_form_colors(record->form, &background, &flags);
    COLORREF colour = 0;
    bool found = background != nullptr && wc_color_resolve(background, flags, nullptr, 0, 0, &colour) != 0;
    if (!found) {
        const int index = wc_sys_color_index((record->flags & MW_FORM_3D) != 0 ? "ButtonFace" : "WindowBackground");
        if (index >= 0) {
            colour = GetSysColor(index);
            found = true;
        }
    }
    if (found) wc_brush_pair_make(colour, &record->background, 0);
}

// Drops the old bitmap and the centred flag before looking at the name, so a form whose wallpaper
// name was taken away ends up with none. A style attribute of 0 means centred, anything else
// tiled.
void mw_form_wallpaper_make(MwFormRecord* record) {
    if (record->wallpaper != nullptr) DeleteObject(record->wallpaper);
    record->wallpaper = nullptr;
    record->flags &= ~MW_FORM_WALLPAPER_CENTRED;
    const char* name = pi_form_attr(record->form, PI_ATTR_Q_WALLPAPER);
    if (name == nullptr || *name == '\0') return;
    record->wallpaper = wc_picture_to_bitmap(name, 0, 0);
    if (record->wallpaper != nullptr && pi_form_attr_flag(record->form, PI_ATTR_Q_WALLPAPER_STYLE) == 0)
        record->flags |= MW_FORM_WALLPAPER_CENTRED;
}

// Call it only after mw_form_close, because a window still open would keep a pointer to the freed
// record. The font reference is dropped before the purge, since the purge deletes only what nobody
// holds. The driver data is cleared at the end, so later look-ups on the form find no record.
void mw_form_record_free(PiForm* form) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr) return;
    // Graphic objects the layer did not destroy go with their form.
    mw_graph_destroy_all(record);
    font_release(record);
    if (record->icon != nullptr) DestroyIcon(record->icon);
    if (record->wallpaper != nullptr) DeleteObject(record->wallpaper);
    background_release(record);
    wc_palette_release_pending();
    mw_gdi_cache_purge();
    if (record->screen_name != nullptr) sm_ffree(record->screen_name);
    delete record;
    pi_object_set_driver_data(form, nullptr);
}

// ---- Creating and closing -------------------------------------------------------------------

int wc_form_create(MwFormRecord* record) {
    PiForm* form = record->form;
    // A pane form's window (the form's screen is shown in a pane) is made by
    // its splitter pane; when the pane has no splitter window the form gets
    // a window of its own.
    HWND window = mw_splitter_pane_window(record);
    // Marks the form as a pane for is_pane, which makes mw_form_move refuse it and changes how it
    // is sized and given scroll bars.
    if (window != nullptr) form->state |= PI_FORM_IN_SPLITTER;
    if (window == nullptr) window = pi_form_is_dialog(form) != 0 ? create_dialog(record) : create_mdi(record);
    if (window == nullptr) return -1;
    record->window = window;
    record->outer = window;
    // From here on the window's messages can find the record, so its window fields are filled in
    // first.
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(record));
    record->cursor = wc_form_cursor_load(form);
    record->icon = wc_form_icon_load(form);
    if (record->icon != nullptr) {
        wc_window_icon_set(window, record->icon, true);
        wc_window_icon_set(window, record->icon, false);
    }
    // Both notices go out only once window, cursor and icon are in the record, so a receiver sees
    // a finished form.
    notify(PI_NOTE_FORM_CREATED, window, form_screen_of(form));
    hook(kHookFormCreated, window, record);
    return 0;
}

// Closes the window but keeps the record, which mw_form_record_free removes later. A form whose
// window is already gone answers 0, so closing twice does no harm.
int mw_form_close(PiForm* form) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr || record->window == nullptr || !IsWindow(record->window)) return 0;
    DriverContext& c = mw_context();
    HWND window = record->window;
    hook(kHookFormClosing, window, record);
    // While this flag is on, wc_form_resized ignores forms that may not be maximised, so size
    // messages caused by the closing do not reach their layout.
    c.flags |= MW_FORM_CLOSING;
    for (WPARAM which : {static_cast<WPARAM>(ICON_SMALL), static_cast<WPARAM>(ICON_BIG)}) {
        const LRESULT old = SendMessageA(window, WM_SETICON, which, 0);
        if (old != 0) DestroyIcon(reinterpret_cast<HICON>(old));
    }
    // Paint messages that still arrive are only validated from now on.
    record->flags |= MW_FORM_NO_PAINT;
    if (mw_splitter_pane_close(record) != 0) {
        // The splitter put a blank pane in the window's place.
    } else if (mw_is_mdi_child(window)) {
        // The client window has to destroy its own children, or its list and the window menu would
        // go out of step.
        SendMessageA(c.mdi_client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(window), 0);
    } else {
        // If the closing window is the active one, the current form is activated first; otherwise
        // Windows would choose the next active window itself when this one is destroyed.
        if (GetActiveWindow() == window) {
            PiForm* current = mw_form_of_screen(xi_screen_current());
            if (current != nullptr && current != form) mw_form_activate(current);
        }
        DestroyWindow(window);
    }
    // With these cleared, operations on the form answer that there is no window instead of using a
    // dead handle.
    record->window = nullptr;
    record->outer = nullptr;
    // A dialog window disabled the frame (and the windows below it, which
    // their own activation enables again).
    if (pi_form_is_dialog(form) != 0) mw_activate_fallback();
    c.flags &= ~MW_FORM_CLOSING;
    // A DDE partner that watches the screen keeps the frame active.
    if (record->screen_name != nullptr) mw_dde_topic_watched(mw_dde_plain_name(record->screen_name));
    // Freed only now because the watch check just before still reads the name. Setting it to null
    // keeps mw_form_record_free from freeing it again.
    if (record->screen_name != nullptr) sm_ffree(record->screen_name);
    record->screen_name = nullptr;
    return 0;
}

// GetParent answers the owner of a pop-up as well, so only a window with neither parent nor owner
// is hidden and put under the frame.
int mw_form_detach(PiForm* form) {
    HWND window = mw_form_window(form);
    if (window == nullptr || !IsWindow(window) || GetParent(window) != nullptr) return 0;
    ShowWindow(window, SW_HIDE);
    SetParent(window, mw_context().frame);
    return 0;
}

// ---- Styles and the system menu ------------------------------------------------------------

DWORD wc_form_window_style(DWORD base, uint32_t* word, int dialog) {
    // WS_CAPTION contains the WS_BORDER bit. If a window with a caption kept its "no border" bit,
    // the table below would take that bit out and leave half a caption.
    if ((*word & PI_STYLE_NO_CAPTION) == 0) *word &= ~PI_STYLE_NO_BORDER;
    if (dialog != 0) {
        *word |= PI_STYLE_NO_MAXIMIZE | PI_STYLE_NO_MINIMIZE | PI_STYLE_NO_SIZING;
    } else if ((*word & PI_STYLE_NO_SYSMENU) != 0) {
        *word |= PI_STYLE_NO_MINIMIZE | PI_STYLE_NO_MAXIMIZE;
        *word &= ~PI_STYLE_MINIMIZED;
    }
    struct Bit {
        // The word's bits say what a window lacks, so a clear bit switches the Windows style on
        // and a set bit switches it off.
        uint32_t word_bit;
        DWORD style;
    };
    static constexpr Bit kBits[] = {
        {PI_STYLE_NO_MAXIMIZE, WS_MAXIMIZEBOX}, {PI_STYLE_NO_MINIMIZE, WS_MINIMIZEBOX},
        {PI_STYLE_NO_SYSMENU, WS_SYSMENU},      {PI_STYLE_NO_CAPTION, WS_CAPTION},
        {PI_STYLE_NO_BORDER, WS_BORDER},        {PI_STYLE_NO_SIZING, WS_THICKFRAME},
    };
    DWORD style = base;
    // The caption row has to come before the border row. For a form without caption but with
    // border, the caption row clears WS_BORDER along with the caption, and the border row then
    // sets it again.
    for (const Bit& b : kBits) {
        if ((*word & b.word_bit) != 0) {
            style &= ~b.style;
        } else {
            style |= b.style;
        }
    }
    // The hook sees the finished style and may still change it; its result is what the caller
    // gets.
    if (mw_window_hook != nullptr) mw_window_hook(kWindowHookStyle, dialog, &style);
    return style;
}

// Starts from a fresh copy of the standard menu, so entries removed by an earlier style come back
// when the new style allows them. A dialog keeps at most Move and Close; other windows lose only
// those two, and only if their style forbids them.
void wc_form_system_menu_trim(HWND window, const uint32_t* word, int dialog) {
    if ((GetWindowLongA(window, GWL_STYLE) & WS_SYSMENU) == 0) return;
    // TRUE throws away the window's modified menu and answers no handle; the call after it makes
    // the new copy.
    GetSystemMenu(window, TRUE);
    HMENU menu = GetSystemMenu(window, FALSE);
    if (menu == nullptr) return;
    // Runs from the bottom up, so that deleting an entry does not shift the positions still to be
    // visited.
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id == SC_MOVE) {
            if ((*word & PI_STYLE_NO_MOVE) != 0) DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        } else if (id == SC_CLOSE) {
            if ((*word & PI_STYLE_NO_CLOSE) != 0) {
                DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                // The entry above Close goes with it, so that no separator is left at the end.
                // With Close at 6, entries 6 and 5 are deleted and the loop goes on at 4.
                if (i > 0) {
                    --i;
                    DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
                }
            }
        } else if (dialog != 0) {
            DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
        }
    }
    DrawMenuBar(window);
}

int mw_form_restyle(PiForm* form) {
    HWND window = mw_form_window(form);
    if (window == nullptr) return -2;
    const int dialog = pi_form_is_dialog(form) != 0 ? 1 : 0;
    uint32_t word = style_word(form);
    // Keeps the style bits that the form's word does not govern, such as visible or child, and
    // clears the six that wc_form_window_style decides again.
    const DWORD keep = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) &
                       ~(WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_SYSMENU | WS_CAPTION | WS_BORDER | WS_THICKFRAME);
    const DWORD style = wc_form_window_style(keep, &word, dialog);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(style));
    // Windows caches the frame's layout; without SWP_FRAMECHANGED the new style would not show in
    // the borders.
    SetWindowPos(window, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE |
                                                  SWP_NOZORDER | SWP_NOACTIVATE);
    wc_form_system_menu_trim(window, &word, dialog);
    HWND focus = GetFocus();
    // The redrawn title bar is told whether the focus lies in this window or in one of its
    // children, so that it is painted as active or inactive to match.
    const bool active = focus != nullptr && (focus == window || IsChild(window, focus));
    SendMessageA(window, WM_NCACTIVATE, active ? 1 : 0, 0);
    return 0;
}

// Tries the installed entry, then the form's own icon, then the system's application icon. Only an
// answer above 0 counts as a handle. A window that is not a form goes straight to the system icon.
HICON wc_form_icon(HWND window) {
    MwFormRecord* record = mw_form_record_of_window(window);
    // The installed entry may answer an icon handle of its own.
    if (record != nullptr) {
        if (const int answer = notify(PI_NOTE_FORM_ICON, nullptr, record); answer > 0)
            return reinterpret_cast<HICON>(static_cast<intptr_t>(answer));
    }
    if (record != nullptr && record->icon != nullptr) return record->icon;
    return LoadIconA(nullptr, IDI_APPLICATION);
}

// The climb starts at the window's parent, so windows nested deeper below the client count as
// well, but the client itself does not.
bool mw_is_mdi_child(HWND window) {
    HWND client = mw_context().mdi_client;
    if (client == nullptr) return false;
    for (HWND w = window != nullptr ? GetParent(window) : nullptr; w != nullptr; w = GetParent(w))
        if (w == client) return true;
    return false;
}

// ---- Monitors and painting ------------------------------------------------------------------

void wc_monitor_rect(HWND window, RECT* rect) {
    const DriverContext& c = mw_context();
    if ((c.flags & MW_MONITORS) == 0) {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        return;
    }
    // With no window given, the topmost form that has one decides which monitor is meant, and
    // failing that the frame.
    if (window == nullptr) {
        for (ScreenRecord* s = xi_window_top(); s != nullptr && window == nullptr; s = xi_window_next(s))
            window = mw_form_window(mw_form_of_screen(s));
        if (window == nullptr) window = c.frame;
    }
    MONITORINFO info{};
    info.cbSize = sizeof info;
    HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST);
    if (monitor != nullptr && GetMonitorInfoA(monitor, &info)) {
        *rect = info.rcMonitor;
    } else {
        *rect = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    }
}

void wc_monitor_size(HWND window, int* width, int* height) {
    RECT r{};
    wc_monitor_rect(window, &r);
    *width = r.right - r.left;
    *height = r.bottom - r.top;
}

namespace {

// Travels through the single parameter of the system's enumeration, so that each_monitor can reach
// the real callback and its data.
struct MonitorPaint {
    MwMonitorPaint callback;
    LPARAM data;
    HDC dc;  // the paint structure's
};

// The enumeration may hand no device context of its own: the paint
// structure's is used then.
BOOL CALLBACK each_monitor(HMONITOR monitor, HDC dc, LPRECT rect, LPARAM data) {
    const auto* paint = reinterpret_cast<const MonitorPaint*>(data);
    return paint->callback(monitor, dc != nullptr ? dc : paint->dc, rect, paint->data);
}

// paint_monitor needs both the record and the paint structure, but gets only one parameter.
struct FormPaint {
    MwFormRecord* record;
    PAINTSTRUCT* paint;
};

void form_paint_wallpaper(MwFormRecord* record, HDC dc) {
    if (record->wallpaper == nullptr || wallpaper_suppressed(form_screen_of(record->form))) return;
    POINT old{};
    // Moves the origin so that the wallpaper scrolls with the form: at scroll_y 40, logical row 40
    // lands on the top row of the window. The old origin is put back at the end because the
    // graphic objects are painted on the same context afterwards.
    SetViewportOrgEx(dc, -record->scroll_x, -record->scroll_y, &old);
    RECT client{};
    GetClientRect(record->window, &client);
    const POINT origin{record->scroll_x, record->scroll_y};
    wc_bitmap_blit(record->wallpaper, &origin, &client, dc, (record->flags & MW_FORM_WALLPAPER_CENTRED) != 0);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

// Paints from back to front: the receiver of the paint notice first, then the wallpaper, then the
// graphic objects. Each path answers TRUE, so the enumeration goes on to the next monitor.
BOOL paint_monitor(HMONITOR, HDC dc, RECT*, LPARAM data) {
    auto* paint = reinterpret_cast<FormPaint*>(data);
    MwFormRecord* record = paint->record;
    if (IsIconic(record->window)) {
        DrawIcon(dc, 0, 0, wc_form_icon(record->window));
        return TRUE;
    }
    // Code that reads the paint structure gets this monitor's context; wc_paint_per_monitor puts
    // the original back.
    paint->paint->hdc = dc;
    HPALETTE old = wc_palette_select(dc);
    // The paint structure's device context stands for it in the notice.
    notify(PI_NOTE_FORM_PAINT, dc, record);
    form_paint_wallpaper(record, dc);
    // The form's graphic objects not on a tab card (boxes, lines, frames).
    mw_graph_paint_card(record, nullptr, dc);
    // The previous palette returns to the context when wc_palette_select replaced one.
    if (old != nullptr) SelectPalette(dc, old, TRUE);
    return TRUE;
}

}  // namespace

// Without the monitors flag the callback runs once for the whole area, with a null monitor, so
// callbacks must not depend on the monitor handle.
void wc_paint_per_monitor(PAINTSTRUCT* paint, MwMonitorPaint callback, LPARAM data) {
    if ((mw_context().flags & MW_MONITORS) != 0) {
        HDC dc = paint->hdc;
        MonitorPaint each{callback, data, dc};
        EnumDisplayMonitors(dc, &paint->rcPaint, each_monitor, reinterpret_cast<LPARAM>(&each));
        // EndPaint needs the context that BeginPaint supplied, and the callbacks may have put
        // another one in its place.
        paint->hdc = dc;
        return;
    }
    callback(nullptr, paint->hdc, &paint->rcPaint, data);
}

void wc_form_paint(HWND window) {
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr || (record->flags & MW_FORM_NO_PAINT) != 0 || form_screen_of(record->form) == nullptr) {
        // An area that is never validated would make Windows send WM_PAINT again and again, so it
        // is validated even when nothing is drawn.
        ValidateRect(window, nullptr);
        return;
    }
    PAINTSTRUCT paint{};
    BeginPaint(window, &paint);
    FormPaint data{record, &paint};
    wc_paint_per_monitor(&paint, paint_monitor, reinterpret_cast<LPARAM>(&data));
    EndPaint(window, &paint);
}

// ---- Showing, hiding, activating --------------------------------------------------------------

void mw_activate_fallback() {
    HWND window = mw_form_window(mw_form_of_screen(xi_screen_current()));
    if (window != nullptr && !mw_is_mdi_child(window)) {
        EnableWindow(window, TRUE);
        return;
    }
    frame_enable();
}

namespace {

void activate_mdi(HWND window) {
    DriverContext& c = mw_context();
    frame_enable();
    // A window nested below an MDI child counts as that child.
    HWND child = window;
    while (child != nullptr && GetParent(child) != c.mdi_client) child = GetParent(child);
    if (child == nullptr) return;
    MwFormRecord* record = mw_form_record_of_window(child);
    // Hidden forms and windows that are not forms are left alone, though the frame has been
    // enabled by then.
    if (record == nullptr || (record->flags & MW_FORM_HIDDEN) != 0) return;
    HWND active = reinterpret_cast<HWND>(SendMessageA(c.mdi_client, WM_MDIGETACTIVE, 0, 0));
    HWND top = GetWindow(c.mdi_client, GW_CHILD);
    // The child is active but lies below another one. Activating the top one first makes the
    // activation that follows a real change, which brings the child to the front.
    if (active == child && top != nullptr && top != child) {
        SendMessageA(c.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(top), 0);
    }
    SendMessageA(c.mdi_client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
    // Screens stacked as one group follow it in z-order.
    ScreenRecord* screen = form_screen_of(record->form);
    HWND previous = child;
    // Flag 0x10 ties a screen to the one after it. If A and B carry it and C does not, B is put
    // right behind A and C right behind B, and the loop ends. It also ends at a screen without a
    // window.
    for (ScreenRecord* s = screen; s != nullptr && (s->flags & 0x10) != 0;) {
        s = xi_window_next(s);
        HWND next = mw_form_window(mw_form_of_screen(s));
        if (next == nullptr) break;
        // A window that is already in place, or minimised, is not moved, but the next one is still
        // placed behind it.
        if (GetWindow(previous, GW_HWNDNEXT) != next && !IsIconic(next))
            SetWindowPos(next, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_DEFERERASE);
        previous = next;
    }
    if (GetActiveWindow() != child && c.frame != nullptr) SetActiveWindow(c.frame);
}

// A dialog leaves the frame disabled and any other pop-up enables it. The hook may name a
// different window to treat as the frame.
void activate_popup(HWND window, PiForm* form) {
    DriverContext& c = mw_context();
    // A dialog that was opened above this window may have disabled it.
    if (!IsWindowEnabled(window)) EnableWindow(window, TRUE);
    if (c.frame != nullptr) {
        HWND frame = c.frame;
        if (mw_window_hook != nullptr) mw_window_hook(MW_WINDOW_HOOK_OWNER, 0, &frame);
        EnableWindow(frame, pi_form_is_dialog(form) != 0 ? FALSE : TRUE);
    }
    if (GetActiveWindow() != window) SetActiveWindow(window);
}

}  // namespace

// Enables and activates the form's window and, unless the form is a dialog, enables the windows
// below it too. With no window the frame is enabled, so that the application still takes input,
// and the answer is -6.
int mw_form_activate(PiForm* form) {
    DriverContext& c = mw_context();
    HWND window = mw_form_window(form);
    if (window == nullptr) {
        frame_enable();
        return -6;
    }
    // The activation messages that follow are ignored by the form windows
    // meanwhile (a modal state already in force stays).
    const uint32_t modal_before = c.flags & MW_MODAL;
    c.flags |= MW_MODAL;
    if (mw_is_mdi_child(window)) {
        activate_mdi(window);
    } else {
        // The form may sit inside another window, so its top-level ancestor is activated; if that
        // is a form itself, its own record decides whether the frame is disabled.
        HWND top = top_level_of(window);
        MwFormRecord* record = mw_form_record_of_window(top);
        activate_popup(top, record != nullptr ? record->form : form);
    }
    if (pi_form_is_dialog(form) == 0) windows_below_enable(form_screen_of(form), TRUE);
    // Puts back only the modal bit; other flags changed in the meantime keep their new value.
    c.flags = (c.flags & ~MW_MODAL) | modal_before;
    return 0;
}

// Any command but SW_HIDE only means "show": the way to show is worked out from the form's options
// and its earlier state. First the branches settle show, to_top and resize, then the window calls
// follow. A show of -1 means that ShowWindow is not needed.
int mw_form_show(PiForm* form, int command) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr || record->window == nullptr) return -2;
    HWND window = record->window;
    const bool held = pi_form_display_held(form) != 0;
    const bool dialog = pi_form_is_dialog(form) != 0;
    ScreenRecord* screen = form_screen_of(form);
    bool to_top = false;
    bool resize = false;
    int show = command;
    if (command != SW_HIDE) {
        // A form that was minimised when it was hidden comes back minimised.
        if (pi_form_opens_minimized(form) != 0 || record->iconic_when_hidden != 0) {
            show = SW_SHOWMINIMIZED;
        } else if (pi_form_opens_maximized(form) != 0) {
            show = SW_SHOWMAXIMIZED;
        } else {
            show = SW_SHOWNOACTIVATE;
            to_top = !held;
        }
        // A window already on screen is only repainted, unless it is maximised: then it is
        // restored if its style forbids that state, or laid out again if it has growing widgets.
        if (IsWindowVisible(window)) {
            InvalidateRect(window, nullptr, TRUE);
            show = -1;
            if (IsZoomed(window) && (style_word(form) & PI_STYLE_NO_MAXIMIZE) != 0) {
                show = SW_RESTORE;
            } else if (IsZoomed(window) && pi_screen_has_growing_widgets(screen) != 0) {
                resize = true;
            }
        }
        // The form's grids, charts and tab cards are made by their own
        // modules when the window first shows.
        record->flags &= ~MW_FORM_HIDDEN;
    } else {
        // Lets the next mw_form_move treat the form as newly placed, so that it is centred or kept
        // inside the client area again.
        record->flags &= ~MW_FORM_POSITION_APPLIED;
        record->flags |= MW_FORM_HIDDEN;
        // Another window has to be enabled before the active dialog disappears, because Windows
        // cannot hand the activation to a disabled one.
        if (dialog && GetActiveWindow() == window) mw_activate_fallback();
        // The state is read here, before ShowWindow hides the window below.
        record->iconic_when_hidden = IsIconic(window) ? 1 : 0;
        if (dialog && !IsIconic(window) && IsZoomed(window) && mw_is_mdi_child(window)) {
            PiForm* current = mw_form_of_screen(xi_screen_current());
            if (current != nullptr && current != form) mw_form_activate(current);
        }
    }
    if (resize && screen != nullptr && xi_screen_in_edit_mode(screen) == 0) {
        const SIZE s = client_size(window);
        wc_form_resized(window, s.cx, s.cy);
    }
    if (!held && show >= 0) ShowWindow(window, show);
    if (to_top) {
        UINT flags = SWP_NOMOVE | SWP_NOSIZE;
        // Only the screen on top of the stack may become active by being raised.
        if (screen != xi_window_top()) flags |= SWP_NOACTIVATE;
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, flags);
    }
    if (!held && mw_context().mdi_client != nullptr) {
        // The client rebuilds its window menu, and the menu bar has to be redrawn for the change
        // to show.
        SendMessageA(mw_context().mdi_client, WM_MDIREFRESHMENU, 0, 0);
        if (mw_context().frame != nullptr) DrawMenuBar(mw_context().frame);
    }
    if (mw_window_hook != nullptr) mw_window_hook(kWindowHookShown, show, record);
    return 0;
}

// ---- Placing and sizing ---------------------------------------------------------------------

namespace {

// With the system's snap-to-default-button setting on, the pointer goes to
// the current field of a dialog-flagged screen on top of the stack when it
// is first placed: that field's widget window, or null.
HWND snap_target(PiForm* form) {
    BOOL snap = FALSE;
    if (!SystemParametersInfoA(SPI_GETSNAPTODEFBUTTON, 0, &snap, 0) || !snap) return nullptr;
    ScreenRecord* screen = form_screen_of(form);
    if (screen == nullptr || xi_screen_is_zoom_form(screen) == 0 || screen != xi_window_top()) return nullptr;
    ElementRecord* element = xi_screen_elem(screen, xi_screen_cur_field_number(screen));
    PiFieldDisplay* display = element != nullptr ? pi_elem_display(element) : nullptr;
    if (display == nullptr || display->kind == PI_WK_NOT_SHOWN || pi_display_is_hidden(display) != 0 ||
        xi_elem_is_active(element) == 0)
        return nullptr;
    const FieldDriverRecord* field = mw_field_record(display);
    return field != nullptr ? field->window : nullptr;
}

}  // namespace

// MW_FORM_POSITION_APPLIED separates the first placing from later moves. Keeping inside the client
// area, centring and moving the pointer happen only at the first; later calls use the coordinates
// as given. Pane forms are refused with -2.
int mw_form_move(PiForm* form, int x, int y) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr || record->window == nullptr || is_pane(form)) return -2;
    const DriverContext& c = mw_context();
    HWND window = record->window;
    const bool mdi = mw_is_mdi_child(window);
    if ((c.flags & MW_KEEP_IN_MDI) != 0 && mdi && (record->flags & MW_FORM_POSITION_APPLIED) == 0) {
        const SIZE area = client_size(c.mdi_client);
        RECT r{};
        GetWindowRect(window, &r);
        const int width = r.right - r.left, height = r.bottom - r.top;
        // In a client area 800 wide, a window 300 wide asked for at 600 goes to 500. One that is
        // 900 wide would get -100, and the outer maximum puts it at 0, so its top left corner
        // stays in reach.
        x = std::max(0, std::min(x, static_cast<int>(area.cx) - width));
        y = std::max(0, std::min(y, static_cast<int>(area.cy) - height));
    }
    if (IsIconic(window) || IsZoomed(window)) {
        if ((record->flags & MW_FORM_POSITION_APPLIED) == 0) {
            // Moving the window now would disturb its minimised or maximised state, so only the
            // normal position is shifted; it applies when the window is restored.
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(window, &placement);
            RECT& normal = placement.rcNormalPosition;
            OffsetRect(&normal, x - normal.left, y - normal.top);
            SetWindowPlacement(window, &placement);
            record->flags |= MW_FORM_POSITION_APPLIED;
        }
        return 0;
    }
    if (!mdi && (record->flags & MW_FORM_POSITION_APPLIED) == 0 && pi_form_is_centered(form) != 0) {
        RECT monitor{}, r{};
        wc_monitor_rect(window, &monitor);
        GetWindowRect(window, &r);
        // On a monitor from 0 to 1920, a window 400 wide gets 960 - 200 = 760. The sum of both
        // edges also holds for a monitor that does not start at 0.
        x = (monitor.left + monitor.right) / 2 - (r.right - r.left) / 2;
        y = (monitor.top + monitor.bottom) / 2 - (r.bottom - r.top) / 2;
    }
    // Has to be asked before the next line sets the flag that marks the first placing as done.
    HWND pointer_to = (record->flags & MW_FORM_POSITION_APPLIED) == 0 ? snap_target(form) : nullptr;
    record->flags |= MW_FORM_POSITION_APPLIED;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (pointer_to != nullptr) {
        RECT widget{}, frame{};
        GetWindowRect(pointer_to, &widget);
        GetWindowRect(window, &frame);
        const POINT centre{(widget.left + widget.right) / 2, (widget.top + widget.bottom) / 2};
        // A field that is scrolled out of the form's window does not draw the pointer away from
        // it.
        if (PtInRect(&frame, centre)) SetCursorPos(centre.x, centre.y);
    }
    return 0;
}

// Takes the wanted client size and works out the outer size from it. When the result does not fit
// the available area it is cut, and the same amount is taken off the caller's width and height, so
// the caller learns what it really got.
int mw_form_size(PiForm* form, int16_t* width, int16_t* height) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr || record->window == nullptr) return -2;
    DriverContext& c = mw_context();
    HWND window = record->window;
    // A pane that has had its first size is not resized here; only its scroll bars are fitted to
    // the content.
    if (is_pane(form) && (record->flags & MW_FORM_SIZE_APPLIED) != 0) {
        int w = 0, h = 0;
        pi_form_content_extent(form, &w, &h);
        const uint32_t saved = c.flags;
        c.flags |= MW_SIZING_2;
        wc_form_set_scroll_bars(window, w, h, true);
        c.flags = (c.flags & ~MW_SIZING_2) | (saved & MW_SIZING_2);
        return 0;
    }
    RECT outer{}, client{};
    GetWindowRect(window, &outer);
    // Scroll bars count as client area here, so that the difference is the frame alone and does
    // not change when a bar appears.
    mw_client_rect_no_bars(window, &client);
    const int border_w = (outer.right - outer.left) - (client.right - client.left);
    const int border_h = (outer.bottom - outer.top) - (client.bottom - client.top);
    PiDisplayArea area{};
    display_size(mw_is_mdi_child(window) ? 0 : 1, &area);
    // With a limit of 800, a wanted width of 1000 plus a border of 16 is 216 too much: the field
    // goes from 1000 to 784 and the total is 800. A limit of 0 or below, which includes the -1 of
    // display_size, clips nothing.
    auto clip = [](int wanted, int limit, int16_t* field) {
        if (limit > 0 && wanted > limit) {
            *field = to16(*field - (wanted - limit));
            return limit;
        }
        return wanted;
    };
    int total_w = clip(*width + border_w, area.width, width);
    int total_h = clip(*height + border_h, area.height, height);
    // A height below the content, or an offset already scrolled to, means a vertical bar, which
    // takes its room from the width. The width test below does the same for the horizontal bar.
    if (*height < record->content_height || record->scroll_y != 0)
        total_w = clip(total_w + GetSystemMetrics(SM_CXVSCROLL) - 1, area.width, width);
    if (*width < record->content_width || record->scroll_x != 0)
        total_h = clip(total_h + GetSystemMetrics(SM_CYHSCROLL) - 1, area.height, height);
    if (IsIconic(window) || IsZoomed(window)) {
        // As with the position, a minimised or maximised window only gets its normal size set, and
        // only once.
        if ((record->flags & MW_FORM_SIZE_APPLIED) == 0) {
            WINDOWPLACEMENT placement{};
            placement.length = sizeof placement;
            GetWindowPlacement(window, &placement);
            placement.rcNormalPosition.right = placement.rcNormalPosition.left + total_w;
            placement.rcNormalPosition.bottom = placement.rcNormalPosition.top + total_h;
            SetWindowPlacement(window, &placement);
            record->flags |= MW_FORM_SIZE_APPLIED;
        }
        return 0;
    }
    record->flags |= MW_FORM_SIZE_APPLIED;
    const uint32_t saved = c.flags;
    // Resizing sends WM_SIZE straight back into wc_form_resized. This flag tells it that the size
    // came from the driver, so it neither reports it to the layer nor overwrites the content size.
    c.flags |= MW_SIZING_2;
    SetWindowPos(window, nullptr, 0, 0, total_w, total_h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    c.flags = (c.flags & ~MW_SIZING_2) | (saved & MW_SIZING_2);
    return 0;
}

// Gives the client area as if no scroll bars were there, by adding back the room of the bars a
// visible window has. The same "metric - 1" is used wherever this code reckons with a bar, and
// these places have to agree.
void mw_client_rect_no_bars(HWND window, RECT* rect) {
    GetClientRect(window, rect);
    const LONG style = GetWindowLongA(window, GWL_STYLE);
    if ((style & WS_HSCROLL) != 0 && IsWindowVisible(window)) rect->bottom += GetSystemMetrics(SM_CYHSCROLL) - 1;
    if ((style & WS_VSCROLL) != 0 && IsWindowVisible(window)) rect->right += GetSystemMetrics(SM_CXVSCROLL) - 1;
}

// ---- Scrolling ----------------------------------------------------------------------------

void wc_form_scroll_window(HWND window, int x, int y) {
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr) return;
    if (!IsWindowVisible(window) && (record->flags & MW_FORM_HIDDEN) == 0) ShowWindow(window, SW_SHOWNOACTIVATE);
    ScrollWindow(window, record->scroll_x - x, record->scroll_y - y, nullptr, nullptr);
    record->scroll_x = to16(x);
    record->scroll_y = to16(y);
}

// Works out which bars are needed from the size without bars, since each bar takes room that may
// make the other one necessary. With 300 x 200 available, bars of 16 and a content of 310 x 190,
// the width is 10 short; the horizontal bar leaves 184 rows, so the height is now 6 short; and the
// vertical bar raises the missing width to 26.
void wc_form_set_scroll_bars(HWND window, int width, int height, bool force) {
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr) return;
    RECT client{};
    mw_client_rect_no_bars(window, &client);
    int avail_w = client.right - client.left;
    int avail_h = client.bottom - client.top;
    const int bar_h = GetSystemMetrics(SM_CYHSCROLL) - 1;
    const int bar_w = GetSystemMetrics(SM_CXVSCROLL) - 1;
    // A part that is already scrolled keeps its bar even if everything would fit, so that the user
    // can scroll back.
    auto excess_of = [](int needed, int available, int offset) {
        return needed > available || offset != 0 ? std::max(needed - available, offset) : 0;
    };
    int excess_x = excess_of(width, avail_w, record->scroll_x);
    if (excess_x > 0) avail_h -= bar_h;
    const int excess_y = excess_of(height, avail_h, record->scroll_y);
    if (excess_y > 0) {
        avail_w -= bar_w;
        const int before = excess_x;
        excess_x = excess_of(width, avail_w, record->scroll_x);
        // The vertical bar can be what makes the horizontal one necessary. With 300 x 200 and a
        // content of 290 x 210, the first pass finds no missing width; after the vertical bar 6
        // are missing, and the new horizontal bar takes 16 more rows.
        if (before == 0 && excess_x > 0) avail_h -= bar_h;
    }
    const int final_excess_y = excess_of(height, avail_h, record->scroll_y);
    auto set_bar = [&](int bar, int excess, int available, int offset) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        if (excess <= 0) {
            // An empty range makes Windows remove the bar.
            SetScrollInfo(window, bar, &info, TRUE);
            return;
        }
        // Without force, a bar that is needed but stands at the start is left as it is.
        if (!force && offset == 0) return;
        info.nMin = 0;
        // Windows lets the thumb go to nMax - nPage + 1. With 26 missing and 284 available, nMax
        // is 309 and the last position is 26, just the part that is missing.
        info.nMax = excess + available - 1;
        info.nPage = static_cast<UINT>(available);
        info.nPos = offset;
        SetScrollInfo(window, bar, &info, TRUE);
    };
    set_bar(SB_HORZ, excess_x, avail_w, record->scroll_x);
    set_bar(SB_VERT, final_excess_y, avail_h, record->scroll_y);
}

int wc_form_refit_scroll_bars(PiForm* form) {
    MwFormRecord* record = mw_form_record(form);
    if (record == nullptr || record->window == nullptr) return -2;
    char name[32] = {};
    if (GetClassNameA(record->window, name, sizeof name) == 0) return -2;
    // Dialog windows are made without scroll bars, so there is nothing to fit.
    if (std::strcmp(name, "ostdlg") == 0) return 0;
    DriverContext& c = mw_context();
    const uint32_t saved = c.flags;
    // Bars that come or go change the client area and send WM_SIZE; the flag keeps wc_form_resized
    // from taking that for a resize by the user.
    c.flags |= MW_SIZING_2;
    wc_form_set_scroll_bars(record->window, record->content_width, record->content_height, !is_pane(form));
    c.flags = (c.flags & ~MW_SIZING_2) | (saved & MW_SIZING_2);
    return 0;
}

// Turns each scroll code into a distance, bounds it, and moves the contents, the record's offset
// and the bar together so that the three agree. Each path answers 1.
int wc_form_scroll(HWND window, UINT message, int code, int position) {
    MwFormRecord* record = mw_form_record_of_window(window);
    if (record == nullptr || form_screen_of(record->form) == nullptr) return 1;
    const bool vertical = message == WM_VSCROLL;
    const int bar = vertical ? SB_VERT : SB_HORZ;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window, bar, &info);
    const int limit = info.nMax - static_cast<int>(info.nPage);
    const SIZE client = client_size(window);
    const int cell = vertical ? record->cell_height : record->cell_width;
    const int page = vertical ? client.cy : client.cx;
    int delta = 0;
    switch (code) {
        case SB_LINEUP: delta = -cell; break;
        case SB_LINEDOWN: delta = cell; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_THUMBPOSITION:
        // The thumb gives an absolute position, which becomes a distance like the other codes.
        case SB_THUMBTRACK: delta = position - info.nPos; break;
        case SB_ENDSCROLL:
            // Once the scrolling is over, bars that are no longer needed can go; without force a
            // bar at the start is not touched.
            wc_form_set_scroll_bars(window, record->content_width, record->content_height, false);
            return 1;
        default: return 1;
    }
    // The outer maximum keeps the position from going below 0: at position 30, a page of -50 is
    // cut to -30.
    delta = std::max(std::min(delta, limit - info.nPos), -info.nPos);
    if (delta == 0) return 1;
    if (vertical) {
        const int offset = record->scroll_y + delta;
        pi_form_fit_rows(record->form, record->cell_height, offset, client.cy);
        // The other direction is passed on with its present offset, so that it does not move.
        wc_form_scroll_window(window, record->scroll_x, offset);
    } else {
        const int offset = record->scroll_x + delta;
        pi_form_fit_columns(record->form, record->cell_width, offset, client.cx);
        wc_form_scroll_window(window, offset, record->scroll_y);
    }
    SetScrollPos(window, bar, info.nPos + delta, TRUE);
    return 1;
}

// ---- Window-procedure handlers ---------------------------------------------------------------

void wc_form_resized(HWND window, int width, int height) {
    MwFormRecord* record = mw_form_record_of_window(window);
    DriverContext& c = mw_context();
    if (record == nullptr || IsIconic(window)) return;
    PiForm* form = record->form;
    ScreenRecord* screen = form_screen_of(form);
    if (screen == nullptr) return;
    if ((c.flags & MW_FORM_CLOSING) != 0 && (style_word(form) & PI_STYLE_NO_MAXIMIZE) != 0) return;
    // Setting the bars or laying out the form can change the client area and bring another WM_SIZE
    // before this call has finished; the flag cuts that recursion. The early returns all stand
    // before it is set, so it cannot be left on.
    if ((c.flags & MW_SIZING_1) != 0) return;
    c.flags |= MW_SIZING_1;
    int need_w = record->content_width, need_h = record->content_height;
    bool force = false;
    if (xi_screen_in_edit_mode(screen) != 0 || xi_screen_attr(screen, 8) == nullptr) {
        force = true;
        if ((c.flags & MW_SIZING_2) == 0) pi_form_layout_extent(form, &need_w, &need_h);
    }
    wc_form_set_scroll_bars(window, need_w, need_h, force);
    if ((c.flags & MW_SIZING_2) == 0 && width > 0 && height > 0) {
        pi_form_window_resized(form);
        // Read again after the layout, because the layer's work may have changed the client area.
        const SIZE s = client_size(window);
        record->content_width = to16(s.cx);
        record->content_height = to16(s.cy);
    }
    c.flags &= ~MW_SIZING_1;
}

void wc_form_moved(HWND window, int, int) {
    MwFormRecord* record = mw_form_record_of_window(window);
    // A minimised window is parked at a position that means nothing for the form, so it must not
    // be taken over as the form's origin.
    if (record == nullptr || IsIconic(window) || !IsWindowVisible(window)) return;
    pi_form_origin_from_window(record->form);
}

// ---- The operations ---------------------------------------------------------------------

namespace {

// For operations whose data is a record with the PiForm pointer as its first member. Null data, a
// form without a record and a record without a window all answer -2.
int with_record(void* data, MwFormRecord** out) {
    PiForm* form = data != nullptr ? *static_cast<PiForm**>(data) : nullptr;
    *out = mw_form_record(form);
    return *out != nullptr && (*out)->window != nullptr ? 0 : -2;
}

int colors_changed(MwFormRecord* record) {
    // The old brushes are released before new ones are made, since mw_form_colors_make writes over
    // the pair.
    background_release(record);
    wc_palette_release_pending();
    mw_form_colors_make(record);
    InvalidateRect(record->window, nullptr, TRUE);
    wc_grid_colors_update(record);
    return 0;
}

// Does nothing when the look stays the same, which spares a full repaint. Otherwise the colours
// are made again too, because the default background differs between a 3D and a flat form.
int three_d_changed(MwFormRecord* record) {
    const bool wanted = wants_3d(record->form);
    if (wanted == mw_form_is_3d(record)) return 0;
    record->flags ^= MW_FORM_3D;
    background_release(record);
    mw_form_colors_make(record);
    pi_form_refresh_widgets(record->form);
    pi_form_colors_touch(record->form);
    InvalidateRect(record->window, nullptr, TRUE);
    return 0;
}

// The old reference goes first, and the cell is measured last because it depends on the new font.
// A form that no longer names a font ends with the default font's cell.
int font_changed(MwFormRecord* record) {
    font_release(record);
    font_make(record);
    measure_cell(record);
    hook(kHookFontChanged, nullptr, record);
    return 0;
}

// Op 801: 2 when the screen's form window is maximised, 1 when minimised, 0
// when normal or when the screen has no window even after the pending
// display work is brought out.
int window_state(ScreenRecord* screen) {
    constexpr int kOfScreen = 10;
    MwFormRecord* record = mw_form_record(pi_form_of(kOfScreen, screen));
    // The window may just not have been made yet, so pending work is run once and the record is
    // looked at again.
    if (record == nullptr || record->window == nullptr) {
        pi_process_pending();
        if (record == nullptr) record = mw_form_record(pi_form_of(kOfScreen, screen));
    }
    if (record == nullptr || record->window == nullptr) return 0;
    if (IsZoomed(record->window)) return 2;
    return IsIconic(record->window) ? 1 : 0;
}

}  // namespace

// Answers false for an operation that does not belong here and leaves the answer untouched, so the
// caller can offer it elsewhere. The first switch handles operations that need no existing window;
// the second finds the record and rejects forms without a window; the third can then rely on both.
bool mw_form_op(int op, int arg, void* data, int* answer) {
    // This cast holds only for operations whose data is the form itself. For those that carry a
    // record it points at that record, so their code has to use record->form.
    PiForm* form = static_cast<PiForm*>(data);
    MwFormRecord* record = nullptr;
    switch (op) {
        case PI_OP_FORM_CREATE:
            // The record has to exist before the window, because wc_form_create takes the form and
            // its settings from it.
            if (mw_form_record_new(form) != 0) {
                *answer = -1;
            } else {
                *answer = wc_form_create(mw_form_record(form));
            }
            return true;
        case PI_OP_FORM_DESTROY:
            // The window goes first, as its closing messages still need the record.
            mw_form_close(form);
            mw_form_record_free(form);
            *answer = 0;
            return true;
        case PI_OP_FORM_ACTIVATE:
            *answer = mw_form_activate(form);
            return true;
        case PI_OP_FORM_SHOW:
            *answer = mw_form_show(form, 5);
            return true;
        case PI_OP_FORM_HIDE:
            *answer = mw_form_show(form, 0);
            return true;
        case PI_OP_FORM_EXISTS:
            record = mw_form_record(form);
            *answer = record != nullptr && record->window != nullptr ? 1 : 0;
            return true;
        case PI_OP_FORM_WINDOW_STATE:
            *answer = window_state(static_cast<ScreenRecord*>(data));
            return true;
        case PI_OP_DISPLAY_AREA:
            *answer = display_size(arg, static_cast<PiDisplayArea*>(data));
            return true;
        case PI_OP_DISPLAY_ORIGIN:
            point_out(data, 0, 0);
            *answer = 0;
            return true;
        case PI_OP_CLIENT_ORIGIN: {
            POINT p{0, 0};
            // Without an MDI client the origin stays at 0, 0, the corner of the screen.
            if (mw_context().mdi_client != nullptr) ClientToScreen(mw_context().mdi_client, &p);
            auto* point = static_cast<PiPoint16*>(data);
            point->x = to16(p.x);
            point->y = to16(p.y);
            *answer = 0;
            return true;
        }
        default: break;
    }
    // The rest carry the PiForm first in a record.
    switch (op) {
        case PI_OP_FORM_POSITION:
        case PI_OP_FORM_CELL_SIZE:
        case PI_OP_FORM_OUTER_SIZE:
        case PI_OP_FORM_CONTENT_SIZE:
        case PI_OP_FORM_CLIENT_SIZE:
        case PI_OP_FORM_SCROLL_OFFSETS:
        case PI_OP_FORM_MOVE:
        case PI_OP_FORM_SCROLL:
        case PI_OP_FORM_CONTENT_SIZE_SET:
        case PI_OP_FORM_CLIENT_SIZE_SET:
            if (with_record(data, &record) != 0) {
                *answer = -2;
                return true;
            }
            break;
        case PI_OP_FORM_COLOURS:
        case PI_OP_FORM_TITLE:
        case PI_OP_FORM_STYLE:
        case PI_OP_FORM_CURSOR:
        case PI_OP_FORM_FONT:
        case PI_OP_FORM_SCROLLBARS:
        case PI_OP_FORM_ICON:
        case PI_OP_FORM_3D:
        case PI_OP_FORM_WALLPAPER:
        case PI_OP_FORM_DETACH:
            record = mw_form_record(form);
            if (record == nullptr || record->window == nullptr) {
                *answer = op == PI_OP_FORM_DETACH ? 0 : -2;
                return true;
            }
            break;
        // The record is still null here, so unknown operations have to leave before the window is
        // read from it.
        default: return false;
    }
    HWND window = record->window;
    *answer = 0;
    switch (op) {
        case PI_OP_FORM_POSITION: *answer = form_position(record, arg, data); break;
        case PI_OP_FORM_CELL_SIZE: {
            int average = 0, height = 0;
            // Measured when asked for and not taken from the record, so a change of the default
            // font shows.
            mw_font_metrics_of(MW_OBJECT_FONT, record->font, &average, &height, nullptr);
            size_out(data, average, height);
            break;
        }
        case PI_OP_FORM_OUTER_SIZE: {
            RECT r{};
            GetWindowRect(record->outer != nullptr ? record->outer : window, &r);
            size_out(data, r.right - r.left, r.bottom - r.top);
            break;
        }
        case PI_OP_FORM_CONTENT_SIZE: size_out(data, record->content_width, record->content_height); break;
        case PI_OP_FORM_CLIENT_SIZE: {
            const SIZE s = client_size(window);
            size_out(data, s.cx, s.cy);
            break;
        }
        // The layer gets the offsets negated: a form scrolled down by 40 answers y = -40.
        case PI_OP_FORM_SCROLL_OFFSETS: point_out(data, -record->scroll_x, -record->scroll_y); break;
        case PI_OP_FORM_MOVE: {
            const auto* p = static_cast<PiPointRecord*>(data);
            *answer = mw_form_move(record->form, p->x, p->y);
            break;
        }
        case PI_OP_FORM_SCROLL: {
            // A minimised window has no client area to scroll.
            if (IsIconic(window)) {
                *answer = -2;
                break;
            }
            const auto* p = static_cast<PiPointRecord*>(data);
            wc_form_scroll_window(window, p->x, p->y);
            *answer = wc_form_refit_scroll_bars(record->form);
            break;
        }
        case PI_OP_FORM_CONTENT_SIZE_SET: {
            const auto* s = static_cast<PiSizeRecord*>(data);
            // Only stores the size; the scroll bars follow when they are next fitted.
            record->content_width = s->width;
            record->content_height = s->height;
            break;
        }
        case PI_OP_FORM_CLIENT_SIZE_SET: {
            auto* s = static_cast<PiSizeRecord*>(data);
            *answer = mw_form_size(record->form, &s->width, &s->height);
            break;
        }
        case PI_OP_FORM_COLOURS: *answer = colors_changed(record); break;
        case PI_OP_FORM_TITLE: {
            char title[256];
            SetWindowTextA(window, pi_form_title(form, title));
            break;
        }
        case PI_OP_FORM_STYLE: *answer = mw_form_restyle(form); break;
        case PI_OP_FORM_CURSOR: record->cursor = wc_form_cursor_load(form); break;
        case PI_OP_FORM_FONT: *answer = font_changed(record); break;
        case PI_OP_FORM_SCROLLBARS: *answer = wc_form_refit_scroll_bars(form); break;
        case PI_OP_FORM_ICON: {
            if (record->icon != nullptr) DestroyIcon(record->icon);
            record->icon = wc_form_icon_load(form);
            if (record->icon != nullptr) {
                wc_window_icon_set(window, record->icon, true);
                wc_window_icon_set(window, record->icon, false);
            }
            break;
        }
        case PI_OP_FORM_3D: *answer = three_d_changed(record); break;
        case PI_OP_FORM_WALLPAPER:
            mw_form_wallpaper_make(record);
            InvalidateRect(window, nullptr, TRUE);
            break;
        case PI_OP_FORM_DETACH: *answer = mw_form_detach(form); break;
        default: break;
    }
    return true;
}

PiForm* mw_form_of_screen(ScreenRecord* screen) {
    return screen != nullptr ? pi_form_of(MW_FORM_OF_SCREEN, screen) : nullptr;
}
