// Owner-drawn buttons (see mwbutton.h).
//
// A button's face is drawn in four colours: face, frame, shadow and
// highlight, the system's button colours or, for a button with a background
// colour of its own, that colour with a darker and a lighter partner. The
// face shows the picture of the button's state (pressed, inactive, normal);
// without a picture it is filled with the face colour. A bevel of two rings
// of one-pixel lines gives the raised or pressed look, a default button gets
// a one-pixel frame, and the focus rectangle is drawn by XOR round the text,
// so a flag tells whether it is on the screen.
#include "mswin/mwbutton.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "mswin/mw3d.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwfield.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "pi/piarray.h"
#include "pi/picolors.h"
#include "pi/pidisplay.h"
#include "pi/piform.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"

namespace {

// The values of mw_field_kind that the code below tells apart. wc_button_update answers -2 for a
// kind without a case of its own there.
constexpr int kKindCheck = 1;
constexpr int kKindDynamicLabel = 2;
constexpr int kKindPush = 6;
constexpr int kKindRadio = 7;
constexpr int kKindSlider = 8;
constexpr int kKindToggle = 10;
constexpr int kKindCustomer = 12;
constexpr int kDrawCode = 43;
// GetWindowTextA cuts a longer caption to this length. The buffer in paint_text is one byte larger
// for the closing null.
constexpr int kButtonTextMax = 255;

// The looks are numbered in the order of ButtonDrawState::pictures, so keep the two in step.
constexpr int kStateNormal = 0;
constexpr int kStatePressed = 1;
constexpr int kStateInactive = 2;

bool vel420() { return mw_compat(MW_COMPAT_VEL420_WIDGET_SIZE); }

// Null means that this code has no drawing state for the field: there is no record, or
// wc_button_setup freed the state because the button is a plain one. Callers check for it before
// they touch pictures or flags. The cast holds just for kinds whose control data is a
// ButtonDrawState.
ButtonDrawState* button_state_of(FieldDriverRecord* field) {
    return field != nullptr ? static_cast<ButtonDrawState*>(field->control_data) : nullptr;
}

// The low four bits of the style are one number and not separate flags, so they are masked and
// compared as a whole. A bit test for BS_OWNERDRAW (0xB) would also hit BS_DEFPUSHBUTTON (1).
bool is_owner_drawn(HWND window) {
    return window != nullptr && (static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)) & 0xF) == BS_OWNERDRAW;
}

// The query writes the text's address through the pointer in the record. A failing query gives
// null, which pictures_load takes as "no such picture".
const char* array_text(PiFieldDisplay* display, int query) {
    const char* text = nullptr;
    PiArrayAttrQuery q{query, &text, 2, display, 0};
    if (pi_array_attr(&q) != 0) return nullptr;
    return text;
}

// A failing query and a count of zero or less both give 1, so wc_button_size reckons with at least
// one line of text.
int array_lines(PiFieldDisplay* display) {
    int32_t lines = 0;
    PiArrayAttrQuery q{PI_ARRAY_Q_LINES, &lines, 2, display, 0};
    if (pi_array_attr(&q) != 0) return 1;
    return lines > 0 ? lines : 1;
}

// The normal picture is the element's; the pressed and inactive ones are
// loaded from the names the array gives.
void pictures_load(FieldDriverRecord* field, ButtonDrawState* state) {
    // The set-up and wc_button_size both come here, so a second call for the same normal picture
    // returns at once. When all three slots are still empty the names are asked for again, since
    // they may have been given in the meantime.
    if (state->pictures[0] == field->picture && (field->picture != nullptr || state->pictures[1] != nullptr ||
                                                 state->pictures[2] != nullptr))
        return;
    state->pictures[0] = field->picture;
    const int queries[3] = {0, PI_ARRAY_Q_ARMED_PICTURE, PI_ARRAY_Q_INACTIVE_PICTURE};
    for (int i = 1; i < 3; ++i) {
        // A slot that is filled keeps its picture, even when the normal picture has changed.
        // Loading over it would lose the reference that wc_button_cleanup releases.
        if (state->pictures[i] != nullptr) continue;
        const char* name = array_text(field->display, queries[i]);
        if (name != nullptr && *name != '\0') state->pictures[i] = mw_picture_load(name, 0);
    }
}

ElementRecord* button_element_of(FieldDriverRecord* field) { return mw_field_element(field); }

// A field without an element counts as inactive and is painted that way.
bool element_active(FieldDriverRecord* field) {
    ElementRecord* element = button_element_of(field);
    return element != nullptr && xi_elem_is_active(element) != 0;
}

// An opaque one-pixel line as a rectangle of the colour.
void line(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
    // The right and bottom edges are exclusive, as in any RECT. On a very small button the bevel's
    // coordinates can cross, and such a line is skipped.
    RECT r{left, top, right, bottom};
    if (IsRectEmpty(&r)) return;
    SetBkColor(dc, colour);
    // With ETO_OPAQUE and no characters the call just fills the rectangle with the background
    // colour, so no pen or brush has to be made and freed. The DC keeps that background colour;
    // paint_bevel puts the old one back.
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, "", 0, nullptr);
}

void paint_bevel(HDC dc, const RECT& item, int state, const COLORREF colours[4]) {
    const COLORREF previous = GetBkColor(dc);
    RECT r = item;
    // The outermost pixel stays free for the default button's frame. An item of 0,0,20,10 gives
    // rings inside 1,1,19,9: the outer left line is column 1, rows 1 to 7, and the outer bottom
    // line is row 8.
    InflateRect(&r, -1, -1);
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;
    const bool pressed = state == kStatePressed;
    const COLORREF face = colours[MW_BUTTON_FACE];
    const COLORREF frame = colours[MW_BUTTON_FRAME];
    const COLORREF shadow = colours[MW_BUTTON_SHADOW];
    const COLORREF highlight = colours[MW_BUTTON_HIGHLIGHT];
    // Outer top and left.
    const COLORREF outer_tl = pressed ? frame : highlight;
    line(dc, L, T, L + 1, B - 1, outer_tl);
    line(dc, L, T, R - 1, T + 1, outer_tl);
    // Inner top and left.
    const COLORREF inner_tl = pressed ? shadow : face;
    line(dc, L + 1, T + 1, L + 2, B - 2, inner_tl);
    line(dc, L + 1, T + 1, R - 2, T + 2, inner_tl);
    // Outer bottom and right.
    const COLORREF outer_br = pressed ? highlight : frame;
    // These lines run the full length while the top and left ones stop a pixel short, so the top
    // right and bottom left corners take the bottom and right colour.
    line(dc, R - 1, T, R, B, outer_br);
    line(dc, L, B - 1, R, B, outer_br);
    // Inner bottom and right.
    const COLORREF inner_br = pressed ? face : shadow;
    line(dc, R - 2, T + 1, R - 1, B - 1, inner_br);
    line(dc, L + 1, B - 2, R - 1, B - 1, inner_br);
    SetBkColor(dc, previous);
}

// The window's disabled state and the element's own state are kept apart and can differ; either
// one is enough for the inactive look.
bool inactive_look(const DRAWITEMSTRUCT* item, FieldDriverRecord* field) {
    return (item->itemState & ODS_DISABLED) != 0 || !element_active(field);
}

// The face; false when nothing was to be painted (a mere deselection).
bool paint_face(HWND form, const DRAWITEMSTRUCT* item, FieldDriverRecord* field, ButtonDrawState* state,
                const COLORREF colours[4], bool* picture_shown) {
    HDC dc = item->hDC;
    const int kind = mw_field_kind(field);
    ShowWindow(item->hwndItem, SW_SHOWNORMAL);
    RECT rect = item->rcItem;
    // In this mode wc_button_size leaves the frame margin out for a button that is not the default
    // one. Growing the rectangle makes up for the bevel's inset: 0,0,20,10 becomes -1,-1,21,11,
    // and the bevel then lies on the window's edge at 0,0,20,10.
    if (vel420() && (state->flags & MW_BUTTON_DEFAULT) == 0) InflateRect(&rect, 1, 1);
    HPALETTE old_palette = wc_palette_select(dc);
    int look = kStateNormal;
    // Inactive is tested first and wins over both pressed and checked.
    if (inactive_look(item, field)) {
        look = kStateInactive;
    } else {
        const bool state_kind = kind == kKindCheck || kind == kKindRadio || kind == kKindToggle;
        // Releasing the mouse on a check box, radio or toggle button paints nothing here. The
        // palette has to be put back on this early way out too, and the false result keeps
        // wc_button_draw_item from forgetting a focus rectangle that is still on the screen.
        if (state_kind && item->itemAction == ODA_SELECT && (item->itemState & ODS_SELECTED) == 0) {
            if (old_palette != nullptr) SelectPalette(dc, old_palette, TRUE);
            return false;
        }
        // A checked button keeps the pressed look while the mouse is up.
        if ((item->itemState & ODS_SELECTED) != 0 || (state->flags & MW_BUTTON_CHECKED) != 0) look = kStatePressed;
    }
    PictureRecord* picture = nullptr;
    if (look == kStatePressed) picture = state->pictures[1];
    if (look == kStateInactive) picture = state->pictures[2];
    // A look without a picture of its own falls back to the normal one. If that is missing too,
    // the face is filled with the plain colour.
    if (picture == nullptr) picture = state->pictures[0];
    // This comes before the drawing and also runs with a null picture, which stops the animation
    // of the last one so that it does not run on over the filled face.
    wc_button_picture_show(state, picture);
    if (picture != nullptr) {
        RECT inside = rect;
        // Three pixels a side: one for the default frame and two for the bevel. This must match
        // the 4 and the margin of 2 that wc_button_size adds.
        InflateRect(&inside, -3, -3);
        if (look == kStatePressed) OffsetRect(&inside, 1, 1);
        wc_picture_draw(dc, item->hwndItem, &inside, picture);
        *picture_shown = true;
    } else {
        HBRUSH brush = CreateSolidBrush(colours[MW_BUTTON_FACE]);
        FillRect(dc, &rect, brush);
        DeleteObject(brush);
    }
    if (kind == kKindCustomer && state->draw != nullptr) {
        // The drawing function gets a copy, so that its smaller rectangle does not reach the
        // default frame drawn further down. From 0,0,20,10 it is given 3,3,19,9 when pressed and
        // 2,2,18,8 otherwise.
        DRAWITEMSTRUCT inner = *item;
        if (look == kStatePressed) {
            inner.rcItem.left += 3;
            inner.rcItem.top += 3;
            inner.rcItem.right -= 1;
            inner.rcItem.bottom -= 1;
        } else {
            InflateRect(&inner.rcItem, -2, -2);
        }
        ElementRecord* element = button_element_of(field);
        state->draw(form, kDrawCode, element != nullptr ? xi_elem_number(element) : 0, &inner);
    }
    // The bevel comes after the picture and the customer's drawing, so it covers whatever ran over
    // the edge.
    paint_bevel(dc, rect, look, colours);
    if ((state->flags & MW_BUTTON_DEFAULT) != 0) {
        // The null brush makes Rectangle draw its outline alone and leave the face as it is. The
        // outline falls on the pixel that the bevel left free.
        HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
        SelectObject(dc, old_brush);
    }
    SetRectEmpty(&state->text_rect);
    if (old_palette != nullptr) SelectPalette(dc, old_palette, TRUE);
    return true;
}

// Blanks are cut at both ends, but not tabs. A text of blanks alone comes back empty.
std::string trimmed(std::string text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// The extent of a text with "&" marks, the marks taken out.
int prefixed_extent(HDC dc, const std::string& text) {
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        // A mark is skipped and the character after it kept: "&Save" is measured as "Save" and
        // "A&&B" as "A&B". A mark at the very end has nothing to underline and is measured as it
        // stands.
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        shown += text[i];
    }
    SIZE size{};
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &size);
    return size.cx;
}

void paint_text(const DRAWITEMSTRUCT* item, FieldDriverRecord* field, ButtonDrawState* state) {
    HDC dc = item->hDC;
    RECT rect{};
    GetClientRect(item->hwndItem, &rect);
    InflateRect(&rect, -2, -2);
    if ((item->itemState & ODS_SELECTED) != 0) OffsetRect(&rect, 1, 1);
    state->text_rect = rect;
    char window_text[kButtonTextMax + 1] = {};
    GetWindowTextA(item->hwndItem, window_text, sizeof window_text);
    std::string text = window_text;
    // A window without a caption shows the element's own display text; if there is none either,
    // the text is empty.
    if (text.empty()) {
        const char* own = wc_elem_display_text(button_element_of(field), nullptr, -2);
        text = own != nullptr ? own : "";
    }
    text = trimmed(text);
    HFONT font = mw_field_font(field);
    HGDIOBJ old_font = SelectObject(dc, font != nullptr ? static_cast<HGDIOBJ>(font) : GetStockObject(SYSTEM_FONT));
    const COLORREF old_colour = SetTextColor(dc, field->foreground.brushes[1] != nullptr
                                                     ? field->foreground.descriptions[1].lbColor
                                                     : GetSysColor(COLOR_BTNTEXT));
    const int old_mode = SetBkMode(dc, TRANSPARENT);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int cw = tm.tmAveCharWidth;
    const int hc = tm.tmHeight;
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    int y = (height - hc) / 2 + rect.top;
    // The width is capped at the room inside, so x cannot fall left of it. In a window 100 wide
    // the inside runs from 2 to 98, and a text 40 wide starts at (96 - 40) / 2 + 2 = 30.
    const int tw = std::min(prefixed_extent(dc, text), width);
    int x = (width - tw) / 2 + rect.left;
    if (inactive_look(item, field)) {
        int at = x;
        if (text.find('&') != std::string::npos) {
            SIZE amp{};
            GetTextExtentPoint32A(dc, "&", 1, &amp);
            at += amp.cx / 2;
        }
        // DrawState gives the greyed look of a disabled text and still reads the "&" marks; the
        // string and its length travel in the two data arguments.
        DrawStateA(dc, nullptr, nullptr, reinterpret_cast<LPARAM>(text.c_str()), static_cast<WPARAM>(text.size()), at,
                   y, tw, hc, DST_PREFIXTEXT | DSS_DISABLED);
    } else {
        RECT all = item->rcItem;
        DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &all, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    }
    // The focus rectangle round the text, or round one cell in the middle
    // when the text does not fit the height.
    y = std::max(y, static_cast<int>(rect.top));
    RECT focus{x - 1, y - 1, x + tw + 2, y + hc + 2};
    if (y - 1 < 0) {
        focus.left = rect.left + (width - cw) / 2 - 1;
        focus.right = focus.left + cw + 2;
        focus.top = rect.top + (height - hc) / 2 - 1;
        focus.bottom = focus.top + hc + 2;
    }
    // The rectangle is clipped to the inside so that the XOR drawing does not touch the bevel. If
    // nothing is left it becomes empty, and wc_button_draw_item then draws no focus.
    IntersectRect(&state->text_rect, &focus, &rect);
    SetBkMode(dc, old_mode);
    SetTextColor(dc, old_colour);
    SelectObject(dc, old_font);
}

// Paints the button; false when nothing was to be painted.
bool paint(HWND form, const DRAWITEMSTRUCT* item, FieldDriverRecord* field, ButtonDrawState* state) {
    COLORREF colours[4];
    wc_button_colors(field, colours);
    bool picture_shown = false;
    if (!paint_face(form, item, field, state, colours, &picture_shown)) return false;
    RECT text = item->rcItem;
    InflateRect(&text, -2, -2);
    // The whole inside is the focus rectangle for customer-drawn and picture buttons, where
    // paint_text does not run. For the others paint_text narrows it to the text.
    state->text_rect = text;
    if (mw_field_kind(field) == kKindCustomer || picture_shown) return true;
    const bool pressed = (item->itemState & ODS_SELECTED) != 0;
    const bool active = (item->itemState & ODS_DISABLED) == 0 && element_active(field);
    if ((!pressed || state->pictures[1] == nullptr) && (active || state->pictures[2] == nullptr) &&
        state->pictures[0] == nullptr)
        paint_text(item, field, state);
    return true;
}

void default_look(FieldDriverRecord* field, ButtonDrawState* state, int is_default) {
    HWND window = field->window;
    if (state == nullptr) {
        // Without a drawing state the button paints itself, so the system's own default style is
        // set instead of the flag.
        if (window != nullptr) SendMessageA(window, BM_SETSTYLE, is_default != 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
        return;
    }
    const bool now = (state->flags & MW_BUTTON_DEFAULT) != 0;
    // The resizing below is relative to the present size, so a repeated call must do nothing;
    // otherwise the window would grow or shrink by two pixels each time.
    if (now == (is_default != 0)) return;
    if (window != nullptr && vel420()) {
        RECT r{};
        GetWindowRect(window, &r);
        HWND parent = GetParent(window);
        // GetWindowRect gives screen coordinates, but SetWindowPos wants those of the parent for a
        // child window.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
        const UINT flags = SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE;
        if (is_default != 0) {
            // The window grows by a pixel on every side to make room for the frame: 10,10,60,30
            // moves to 9,9 with a size of 52 by 22. The opposite branch takes back exactly this.
            SetWindowPos(window, nullptr, r.left - 1, r.top - 1, r.right - r.left + 2, r.bottom - r.top + 2, flags);
        } else {
            // The parent's area is marked before the window shrinks. SWP_NOREDRAW suppresses the
            // repaint of the uncovered border, so the old frame would otherwise stay there.
            InvalidateRect(parent, &r, TRUE);
            SetWindowPos(window, nullptr, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2, flags);
        }
    }
    if (is_default != 0) {
        state->flags |= MW_BUTTON_DEFAULT;
    } else {
        state->flags &= ~MW_BUTTON_DEFAULT;
    }
    if (window != nullptr) InvalidateRect(window, nullptr, TRUE);
}

// A background colour of the button's own: not a system colour and not the
// form's or an enclosing object's.
bool own_background(FieldDriverRecord* field) {
    if (field == nullptr || field->background.brushes[1] == nullptr || field->transparent != 0) return false;
    ElementRecord* element = button_element_of(field);
    if (element == nullptr || field->display == nullptr) return false;
    const char* foreground = nullptr;
    const char* background = nullptr;
    int flags = 0;
    void* source = nullptr;
    // The brush alone does not tell where the colour came from; the source flags do. A system,
    // form or inherited background leaves the button in the system's button colours.
    pi_display_colors(&field->display->colors, element, pi_display_is_whole_array(field->display), &foreground,
                      &background, &flags, &source);
    return background != nullptr && (flags & (MW_COLOUR_BG_SYSTEM | MW_COLOUR_BG_FORM | MW_COLOUR_BG_INHERITED)) == 0;
}

}  // namespace

int wc_button_setup(FieldDriverRecord* field, int first) {
    if (field == nullptr) return 0;
    // The first call settles who draws the button and loads the pictures. Later calls just renew
    // the caption.
    if (first != 0) {
        ButtonDrawState* state = button_state_of(field);
        ElementRecord* element = button_element_of(field);
        const bool is_default = element != nullptr && xi_elem_is_default_button(element) != 0;
        if (state != nullptr) {
            // The flag is set directly and not through default_look, whose resizing would come on
            // top of the margin that wc_button_size already counts for a default button.
            if (is_default) state->flags |= MW_BUTTON_DEFAULT;
            if (is_owner_drawn(field->window)) {
                state->window = field->window;
                pictures_load(field, state);
            } else {
                // A plain button draws itself.
                sm_ffree(state);
                // The null pointer is what tells the later calls that this button is a plain one;
                // without it they would use the freed state.
                field->control_data = nullptr;
                if (is_default && field->window != nullptr)
                    SendMessageA(field->window, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
            }
        }
    }
    if (field->window != nullptr) {
        const char* text = wc_elem_display_text(button_element_of(field), nullptr, -2);
        SetWindowTextA(field->window, text != nullptr ? text : "");
    }
    return 0;
}

int wc_button_picture_setup(FieldDriverRecord* field, int) {
    ButtonDrawState* state = button_state_of(field);
    if (state == nullptr) return 0;
    // The window has to be in the state before the picture is shown, because the animation is
    // started in it.
    state->window = field->window;
    pictures_load(field, state);
    wc_button_picture_show(state, state->pictures[0]);
    return 0;
}

void wc_button_cleanup(FieldDriverRecord* field) {
    ButtonDrawState* state = button_state_of(field);
    if (state == nullptr) return;
    default_look(field, state, 0);
    // The animation is stopped while its picture still exists; the release below may take the
    // picture away.
    if (state->shown != nullptr) mw_picture_stop(state->shown, field->window);
    state->shown = nullptr;
    for (PictureRecord*& picture : state->pictures) {
        if (picture != nullptr) mw_picture_release(picture, field->window);
        picture = nullptr;
    }
    // This was the same picture as slot 0, which has just been released, so the field must not
    // keep the pointer.
    field->picture = nullptr;
}

void wc_button_size(PiFieldDisplay* display, int cell_width, int cell_height, int* width, int* height) {
    FieldDriverRecord* field = mw_field_record(display);
    ButtonDrawState* state = button_state_of(field);
    // The size depends on the pressed and inactive pictures too, so they are loaded here if the
    // set-up has not done it yet.
    if (field != nullptr && state != nullptr && field->picture != nullptr) pictures_load(field, state);
    const bool picture = field != nullptr && (field->picture != nullptr ||
                                              (state != nullptr && (state->pictures[1] || state->pictures[2])));
    int w = 0, h = 0;
    if (!picture) {
        // On entry the width counts characters. With 10 characters, a cell of 8 by 16 and one
        // line, the result is 80 + 16 = 96 by 16 + 8 = 24, before the margin. A text wider than
        // the 80 takes their place.
        w = *width * cell_width;
        h = array_lines(display) * cell_height;
        int tw = 0, th = 0;
        if (mw_text_extent(display, nullptr, &tw, &th) == 0 && tw > w) w = tw;
        w += 2 * cell_width;
        h += cell_height / 2;
    } else {
        PictureRecord* pictures[3] = {field->picture, state != nullptr ? state->pictures[1] : nullptr,
                                      state != nullptr ? state->pictures[2] : nullptr};
        // The largest width and the largest height of all pictures count, so the window need not
        // change its size when the look changes.
        for (PictureRecord* p : pictures) {
            if (p == nullptr) continue;
            int pw = 0, ph = 0;
            mw_picture_size(p, &pw, &ph);
            w = std::max(w, pw);
            h = std::max(h, ph);
        }
        // Two pixels a side for the bevel. With the margin a 32 by 32 picture gives a window of 38
        // by 38, and the inset of 3 in paint_face leaves 32 by 32 again.
        w += 4;
        h += 4;
    }
    ElementRecord* element = pi_display_elem(display);
    const bool is_default = element != nullptr && xi_elem_is_default_button(element) != 0;
    // One pixel a side for the default frame. In the compatible mode it is left out for other
    // buttons, and default_look adds or removes it when the default button changes.
    const int margin = vel420() && !is_default ? 0 : 2;
    *width = w + margin;
    *height = h + margin;
}

int wc_button_update(int is_default, PiFieldDisplay* display) {
    FieldDriverRecord* field = mw_field_record(display);
    if (field == nullptr) return -2;
    switch (mw_field_kind(field)) {
        case kKindDynamicLabel: {
            ButtonDrawState* state = button_state_of(field);
            if (state == nullptr) return 0;
            // A dynamic label ignores the argument: the call just picks the picture anew from the
            // element's active state.
            PictureRecord* picture =
                !element_active(field) && state->pictures[2] != nullptr ? state->pictures[2] : state->pictures[0];
            wc_button_picture_show(state, picture);
            return 0;
        }
        case kKindPush:
        case kKindCustomer:
            default_look(field, button_state_of(field), is_default);
            return 0;
        case kKindSlider: {
            ElementRecord* element = button_element_of(field);
            ScreenRecord* screen = pi_form_screen(pi_form_of(2, display));
            // While the screen is open for editing the slider's window is left as it is.
            if (field->window != nullptr && element != nullptr && xi_screen_in_edit_mode(screen) == 0)
                EnableWindow(field->window, (element->state & 0x2) == 0 ? TRUE : FALSE);
            return 0;
        }
        default:
            return -2;
    }
}

int wc_button_enable(int enable, PiFieldDisplay* display) {
    FieldDriverRecord* field = mw_field_record(display);
    if (field == nullptr || field->window == nullptr) return -2;
    EnableWindow(field->window, enable != 0 ? TRUE : FALSE);
    ButtonDrawState* state = button_state_of(field);
    // With both pictures present the enabled state decides which one is seen, so the whole window
    // is painted again.
    if (state != nullptr && state->pictures[0] != nullptr && state->pictures[2] != nullptr)
        InvalidateRect(field->window, nullptr, TRUE);
    return 0;
}

void wc_button_draw_item(HWND form, const DRAWITEMSTRUCT* item) {
    if (item == nullptr) return;
    FieldDriverRecord* field = mw_field_record_of_window(item->hwndItem);
    ButtonDrawState* state = button_state_of(field);
    if (state == nullptr) return;
    // A mere focus change (ODA_FOCUS) skips the painting and goes straight to the focus rectangle.
    if (item->itemAction == ODA_DRAWENTIRE || item->itemAction == ODA_SELECT) {
        // A fresh face has no focus rectangle on it.
        if (paint(form, item, field, state)) state->flags &= ~MW_BUTTON_FOCUS_DRAWN;
    }
    const bool focus = (item->itemState & ODS_FOCUS) != 0;
    // Drawing the XOR rectangle a second time erases it, so it is drawn just when the wanted state
    // differs from the flag. If the focus leaves while the flag is set, the call removes the
    // rectangle and the flag is turned off.
    if (focus != ((state->flags & MW_BUTTON_FOCUS_DRAWN) != 0) && !IsRectEmpty(&state->text_rect)) {
        // The colours of the DC affect the XOR result, so drawing and erasing both use black on
        // white. With different colours the second call could leave traces.
        const COLORREF text = SetTextColor(item->hDC, RGB(0, 0, 0));
        const COLORREF back = SetBkColor(item->hDC, RGB(255, 255, 255));
        DrawFocusRect(item->hDC, &state->text_rect);
        SetBkColor(item->hDC, back);
        SetTextColor(item->hDC, text);
        state->flags ^= MW_BUTTON_FOCUS_DRAWN;
    }
}

void wc_button_colors(FieldDriverRecord* field, COLORREF colours[4]) {
    colours[MW_BUTTON_FRAME] = GetSysColor(COLOR_WINDOWFRAME);
    if (own_background(field)) {
        COLORREF background = field->background.descriptions[1].lbColor;
        // The palette index is turned into a real colour first, since the darker and lighter
        // partners are worked out from it.
        if (mw_is_palette_index(background)) background = wc_palette_color(background);
        colours[MW_BUTTON_FACE] = background;
        colours[MW_BUTTON_SHADOW] = mw_color_derive(background, 1);
        colours[MW_BUTTON_HIGHLIGHT] = mw_color_derive(background, 2);
        return;
    }
    colours[MW_BUTTON_FACE] = GetSysColor(COLOR_BTNFACE);
    colours[MW_BUTTON_SHADOW] = GetSysColor(COLOR_BTNSHADOW);
    colours[MW_BUTTON_HIGHLIGHT] = GetSysColor(COLOR_BTNHIGHLIGHT);
}

void wc_button_picture_show(ButtonDrawState* state, PictureRecord* picture) {
    // Repainting with the same picture returns here, so its animation is not stopped and started
    // over at each paint.
    if (state == nullptr || state->shown == picture) return;
    if (state->shown != nullptr) mw_picture_stop(state->shown, state->window);
    if (picture != nullptr) mw_picture_animate(picture, state->window);
    state->shown = picture;
}
