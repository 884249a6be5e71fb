// Label windows (see mwlabel.h).
#include "mswin/mwlabel.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwpicture.h"
#include "mswin/mwtext.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwinmap.h"
#include "pi/piattrs.h"
#include "pi/picolors.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"

namespace {

// Codes of the driver's widget hook for label windows.
constexpr int kHookLabelCreated = 1009;
constexpr int kHookLabelDestroyed = 1010;

// The label's text: its TextArea's text, without trailing blanks when the
// label sizes itself to its contents.
std::string label_shown_text(PiLabel* label) {
    // A label without a text area gives an empty string, and so does a null text or a length of 0,
    // so callers always have a valid string to measure and set.
    TextArea* area = pi_label_object(label);
    const char* text = area != nullptr ? xi_label_text(area) : nullptr;
    const int length = area != nullptr ? xi_label_length(area) : 0;
    std::string copy(text != nullptr && length > 0 ? text : "", text != nullptr && length > 0 ? length : 0);
    if (area != nullptr && xi_label_sizes_to_contents(area) != 0) {
        // The trim works in place on a C string, so a terminator is added first. The resize then
        // cuts to the trimmed length and drops that terminator too: "Name" with two blanks grows
        // from 6 to 7 characters and ends at 4.
        copy.push_back('\0');
        copy.resize(std::strlen(wc_text_trim(copy.data(), 0)));
    }
    return copy;
}

// The text's extent in the label's font as drawn in its form's window (the
// display without one); only a width or height of 0 is filled.
void label_measure(const MwLabelRecord* record, const std::string& text, int* width, int* height) {
    // GetDC with a null window gives the device context of the whole screen, so a label can be
    // measured before its form has a window.
    const HWND form_window = record->form != nullptr ? record->form->window : nullptr;
    HDC dc = GetDC(form_window);
    HGDIOBJ old = record->font != nullptr ? SelectObject(dc, record->font) : nullptr;
    SIZE size{0, 0};
    wc_text_extent_tabbed(dc, text.c_str(), static_cast<int>(text.size()), &size, 0);
    // The previous font goes back in before the release, so the record's font is never left
    // selected in a device context that is given up.
    if (old != nullptr) SelectObject(dc, old);
    ReleaseDC(form_window, dc);
    // A dimension that is already set wins over the measured one: a width of 120 with a height of
    // 0 keeps the 120 and takes only the height from the text.
    if (*width == 0) *width = size.cx;
    if (*height == 0) *height = size.cy;
}

// Looks only at the label's own font description. A label drawn in the driver's label font has
// none and gives false, whatever that font looks like.
bool underlined_courier(const MwLabelRecord* record) {
    return record->own_font != nullptr && record->own_font->lfUnderline != 0 &&
           std::strcmp(record->own_font->lfFaceName, "Courier New") == 0;
}

// Decides whether the move and position calls may show the window; a label without a text area
// counts as not being on a disabled card.
bool in_disabled_card(PiLabel* label) {
    TextArea* area = pi_label_object(label);
    return area != nullptr && tab_widget_in_disabled_card(&area->header) != 0;
}

ScreenRecord* label_screen(PiLabel* label) { return pi_form_screen(pi_label_form(label)); }

// The hook is optional. For a destroyed label the window passed may be null, since that call comes
// before the check for a window.
void label_hook_call(int code, HWND window, MwLabelRecord* record) {
    if (MwDriverHook hook = mw_context().hook) hook(code, window, record);
}

// Does nothing while the label has no window; mw_label_window_create then passes the same bit at
// creation. The style is written only when the bit really changes, and the other extended styles
// are kept.
void extended_style_set(HWND window, bool transparent) {
    if (window == nullptr) return;
    const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
    const LONG_PTR bit = WS_EX_TRANSPARENT;
    const LONG_PTR wanted = transparent ? (style | bit) : (style & ~bit);
    if (wanted != style) SetWindowLongPtrA(window, GWL_EXSTYLE, wanted);
}

}  // namespace

MwLabelRecord* mw_label_record(PiLabel* label) {
    return static_cast<MwLabelRecord*>(pi_object_driver_data(label));
}

// Mode 0 must be used only on a record that holds no brushes yet, as it overwrites both pairs
// without releasing them. Mode 1 releases first and then resolves again; mode 2 stops after the
// release.
void mw_label_colors(MwLabelRecord* record, int mode) {
    if (record == nullptr) return;
    if (mode == 1 || mode == 2) {
        // The release must come before the transparent flag is worked out again below: the flag
        // still tells how the present background pair was made. Emptying both pairs afterwards
        // keeps a second release from meeting the old brushes.
        wc_brush_pair_release(0, &record->text);
        // A transparent label's null brushes never came from the cache.
        if (!record->transparent) wc_brush_pair_release(0, &record->background);
        record->text = MwBrushPair{};
        record->background = MwBrushPair{};
        if (mode == 2) return;
    }
    const char* foreground = nullptr;
    const char* background = nullptr;
    int flags = 0;
    void* source = nullptr;
    PiLabel* label = record->label;
    TextArea* area = pi_label_object(label);
    if (label != nullptr) pi_label_colors(&label->colors, area, &foreground, &background, &flags, &source);
    // Inherited means that the colour came from the form or from a box around the label. A label
    // with a colour of its own stays opaque even when the transparent labels option is on, unless
    // it has a picture.
    const bool inherited = (flags & (PI_COLORS_FROM_FORM | PI_COLORS_FROM_BOX)) != 0;
    const bool transparent_labels = (app_options(APP_OPTION_WORD_2) & APP_OPT2_TRANSPARENT_LABELS) != 0;
    record->transparent = record->picture != nullptr || (transparent_labels && inherited);
    if (record->transparent) {
        wc_brush_pair_null(&record->background);
    } else {
        wc_brush_pair_from_text(background, 0, flags, 0, &record->background, source);
    }
    extended_style_set(record->window, record->transparent);
    // The text pair is resolved for transparent labels as well, which is why the release above
    // never makes an exception for it.
    wc_brush_pair_from_text(foreground, 0, flags, 1, &record->text, source);
}

// Builds the record without a window. The order counts: the picture and the label pointer must be
// in the record before the colours are resolved, because both decide on transparency and colour
// source.
int mw_label_record_new(PiLabelRequest* request) {
    if (request == nullptr || request->label == nullptr) return -2;
    PiLabel* label = request->label;
    auto* record = static_cast<MwLabelRecord*>(sm_fmalloc(sizeof(MwLabelRecord)));
    if (record == nullptr) return -1;
    // The memory comes from the C style allocator, so the member defaults are set by constructing
    // in place; mw_label_record_free calls the destructor by hand to match.
    new (record) MwLabelRecord;
    const char* font_name = pi_label_attr(label, PI_ATTR_Q_FONT);
    if (font_name != nullptr && *font_name != '\0') {
        auto* font = static_cast<LOGFONTA*>(sm_fmalloc(sizeof(LOGFONTA)));
        // Failing to get memory for the font description is not an error: the label goes on
        // without an own font and takes the driver's label font below.
        if (font != nullptr) {
            std::memset(font, 0, sizeof *font);
            if (mw_font_parse_name(font, font_name) != 0) {
                record->own_font = font;
                record->font = mw_font_acquire(*font);
            } else {
                // A name that does not parse leaves own_font null, so the free routine will not
                // release a font that was never acquired.
                sm_ffree(font);
            }
        }
    }
    const char* picture = pi_label_attr(label, PI_ATTR_Q_PICTURE);
    if (picture != nullptr && *picture != '\0') record->picture = mw_picture_load(picture, 0);
    record->label = label;
    mw_label_colors(record, 0);
    record->form = mw_form_record(request->form);
    pi_object_set_driver_data(label, record);
    // Runs when the label names no usable font, and also when the own font could not be acquired.
    if (record->font == nullptr) record->font = mw_object_font_get(MW_OBJECT_LABEL, record);
    return 0;
}

int mw_label_record_free(PiLabel* label) {
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr) return 0;
    if (record->picture != nullptr) mw_picture_release(record->picture, record->window);
    mw_label_colors(record, 2);
    // Only the label's own font is released here. A font from mw_object_font_get is left alone,
    // and own_font being null is what tells the two apart.
    if (record->own_font != nullptr) {
        mw_font_release(*record->own_font);
        sm_ffree(record->own_font);
    }
    record->~MwLabelRecord();
    sm_ffree(record);
    // Clearing the driver data makes a second free return 0 at once.
    pi_object_set_driver_data(label, nullptr);
    return 0;
}

// Needs the record from mw_label_record_new. The window is made at 0, 0 and without WS_VISIBLE, so
// it stays hidden until mw_label_move or mw_label_get_pos shows it.
int mw_label_window_create(PiLabelRequest* request) {
    MwLabelRecord* record = request != nullptr ? mw_label_record(request->label) : nullptr;
    if (record == nullptr) return -2;
    PiLabel* label = request->label;
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    const std::string text = label_shown_text(label);
    int width = 0, height = 0;
    const bool sized = pi_label_size(label, &width, &height) == 0;
    if (!sized || width == 0 || height == 0) {
        // A failed size query may have left something in the variables, so both start again from 0
        // and are filled from the picture or the text.
        if (!sized) width = height = 0;
        if (record->picture != nullptr) {
            mw_picture_size(record->picture, &width, &height);
        } else {
            style |= SS_NOPREFIX | SS_LEFTNOWORDWRAP;
        }
        // Text is the last resort: it fills what neither the label nor its picture supplied.
        if (width == 0 || height == 0) {
            label_measure(record, text, &width, &height);
            if (underlined_courier(record)) ++height;
        }
    }
    if (record->picture == nullptr && xi_screen_in_edit_mode(label_screen(label)) != 0) style |= WS_BORDER;
    const HWND parent = record->form != nullptr ? record->form->window : nullptr;
    const HWND window = CreateWindowExA(record->transparent ? WS_EX_TRANSPARENT : 0, "static", "", style, 0, 0, width,
                                        height, parent, nullptr, mw_context().instance, nullptr);
    if (window == nullptr) return -7;
    record->window = window;
    // The property is set before the label procedure is installed, so mw_label_record_of_window
    // can find the record from the first message that procedure receives.
    mw_window_prop_set(window, 0, record);
    wc_tooltip_window_register(window);  // marks the record's registration when it adds a tool
    label_hook_call(kHookLabelCreated, window, record);
    record->old_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(mw_label_proc)));
    // Text and font are set after the subclassing, so WM_SETTEXT and WM_SETFONT already pass
    // through the label procedure. A label with a picture gets neither.
    if (record->picture != nullptr) {
        mw_picture_animate(record->picture, window);
    } else {
        SetWindowTextA(window, text.c_str());
        SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(record->font), FALSE);
    }
    // The handle is passed as an int; this loses nothing because Windows keeps only 32 significant
    // bits in window handles.
    if (PiDriverCallback entry = pi_driver_callback())
        entry(PI_NOTE_LABEL_CREATED, static_cast<int>(reinterpret_cast<intptr_t>(window)), pi_label_object(label));
    return 0;
}

MwLabelRecord* mw_label_record_of_window(HWND window) {
    // A label window is recognised by its current window procedure, so a window that someone has
    // subclassed again on top is no longer taken for a label.
    if (window == nullptr || GetWindowLongPtrA(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(mw_label_proc))
        return nullptr;
    return static_cast<MwLabelRecord*>(mw_window_prop_get(window, 0));
}

int mw_label_window_destroy(int keep, PiLabel* label) {
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr) return 0;
    // The hook runs first, while the window, its property and its tooltip registration are all
    // still in place.
    label_hook_call(kHookLabelDestroyed, record->window, record);
    if (record->window == nullptr) return 0;
    if (record->tooltip_registered) wc_tooltip_window_unregister(record->window);
    mw_window_prop_remove(record->window, 0);
    // Only a real destruction detaches the picture and clears the handle; a kept window remains in
    // the record.
    if (keep == 0) {
        if (record->picture != nullptr) mw_picture_forget(record->picture, record->window);
        DestroyWindow(record->window);
        record->window = nullptr;
    }
    return 0;
}

int mw_label_get_size(PiSizeRecord* request) {
    MwLabelRecord* record = request != nullptr ? mw_label_record(static_cast<PiLabel*>(request->object)) : nullptr;
    if (record == nullptr || record->window == nullptr) return -2;
    return mw_widget_get_size(record->window, &request->width, &request->height);
}

int mw_label_get_pos(PiPointRecord* request) {
    auto* label = request != nullptr ? static_cast<PiLabel*>(request->object) : nullptr;
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr || record->window == nullptr) return -2;
    const bool painting_held = record->form != nullptr && (record->form->flags & MW_FORM_HIDDEN) != 0;
    // IsWindowVisible is also false when a parent is hidden, so a label in a hidden form can reach
    // this ShowWindow too.
    if (IsWindowVisible(record->window) == FALSE && !painting_held && !in_disabled_card(label))
        ShowWindow(record->window, SW_SHOW);
    return mw_widget_get_pos(record->window, &request->x, &request->y);
}

int mw_label_move(PiPointRecord* request) {
    auto* label = request != nullptr ? static_cast<PiLabel*>(request->object) : nullptr;
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr || record->window == nullptr) return -2;
    mw_widget_move(record->window, request->x, request->y);
    if (!in_disabled_card(label)) ShowWindow(record->window, SW_SHOW);
    return 0;
}

int mw_label_refresh(PiLabel* label) {
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr || record->window == nullptr) return -2;
    // One call applies either colours or text and size, never both; pending colours go first and
    // leave the size untouched.
    if (pi_label_colors_pending(label) != 0) {
        mw_label_colors(record, 1);
    } else {
        int width = 0, height = 0;
        pi_label_size(label, &width, &height);
        const std::string text = label_shown_text(label);
        if (width == 0 || height == 0) label_measure(record, text, &width, &height);
        if (pi_label_text_pending(label) != 0) SetWindowTextA(record->window, text.c_str());
        // The size is set even when no text is pending, without moving the window or changing its
        // order or activation.
        SetWindowPos(record->window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(record->window, nullptr, TRUE);
    return 0;
}

// Needs no window, only the record, so a label can be measured before mw_label_window_create. A
// width or height already set in the request comes back unchanged.
int mw_label_natural_size(PiSizeRecord* request) {
    auto* label = request != nullptr ? static_cast<PiLabel*>(request->object) : nullptr;
    MwLabelRecord* record = mw_label_record(label);
    if (record == nullptr) return -2;
    int width = request->width, height = request->height;
    label_measure(record, label_shown_text(label), &width, &height);
    request->width = static_cast<int16_t>(width);
    request->height = static_cast<int16_t>(height);
    return 0;
}
