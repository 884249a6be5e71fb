// Display refresh and terminal output; see refresh.h.
#include "interaction/refresh.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/video.h"
#include "interaction/colours.h"
#include "interaction/dirty.h"
#include "interaction/dispflush.h"
#include "interaction/keysource.h"
#include "interaction/mouse.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/inquire.h"
#include "screens/itemref.h"
#include "screens/msgline.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_install.h"

namespace {

// Option number asked through opt_get. Non-zero makes compute_paint_attr highlight the current
// element for the text-like types it lists, and for non-empty text fields as well.
constexpr int kOptionHighlightCurrent = 3;
constexpr int kGroupBox = 4;      // GP_BOX
constexpr int kGroupBounce = 2;   // GP_BOUNCE
// Attribute bits that stay in an attribute whatever the capability words say; dsp_border_attr and
// dsp_attr_put add them to their masks.
constexpr uint32_t kRefreshFixedAttr = 0x1010;
// In an element's own attribute this bit asks for the colours of the effective attribute, while
// the other own bits stay.
constexpr uint32_t kInheritBit = 0x4000;
constexpr int kRefreshCharTableSize = 512;
// Sets are numbered from 1. Number 0 means no set, so the table of set attributes has one slot
// more than this.
constexpr int kCharSets = 7;
// Spans longer than this many cells have the cursor hidden before they are sent.
constexpr int kWideSpan = 5;
constexpr int kAllKinds = 0xFFFF;
constexpr uint32_t kOwnBits = 0xFFFF78FFu;          // own bits 0-7, 11-14 and 16-31 ...
constexpr uint32_t kEffectiveColours = 0x0000C700u;  // ... with the colours' bits 8-10, 14 and 15
// Bounds the walk along the window links, so that a chain looping back on itself still ends.
constexpr int kRefreshStackLimit = 4096;
constexpr uint32_t kPopupWindow = 0x1000;  // a pop-up window of the runtime

// Attribute output: attribute bit, TioAttribute slot, string of video entry 18 (from 1).
struct AttrString {
    uint32_t bit;
    int slot;
    int string;
};
// The string numbers count from 1 while entry_string counts from 0, so dsp_attr_put subtracts one.
// The two colour slots below are filled separately, because their string depends on the colour
// value and not on a single bit.
constexpr AttrString kAttrStrings[] = {
    {UNDERLN, 1, 4}, {REVERSE, 2, 2}, {BLINK, 3, 3}, {DIM, 4, 6}, {HILIGHT, 5, 5},
    {BLANK, 6, 9}, {ATTR_GRAPHICS, 8, 11}, {STANDOUT, 0, 10}, {B_HILIGHT, 11, 12},
};
constexpr int kSlotForeground = 9;
constexpr int kSlotBackground = 10;

struct Terminal {
    // Holds the attribute after masking with the supported bits, not the one the caller passed.
    long current = -1;          // attribute sent last, -1 unknown
    bool graphics_on = false;   // a graphics set is switched on
    // Graphics character sets.
    const uint8_t* table_source = nullptr;  // the video entry the tables were made from
    bool table = false;         // the character table translates characters
    bool sets_active = false;   // some set has an attribute word
    std::array<uint8_t, 256> glyphs{};
    // Set number of each character, used as an index into set_attr. Slot 0 there stays zero, so a
    // character without a set gains no attribute bits.
    std::array<uint8_t, 256> set_of{};
    std::array<uint32_t, kCharSets + 1> set_attr{};
};
Terminal g_term;

int refresh_device(int operation, int value, void* data) {
    return os_hooks.device != nullptr ? os_hooks.device(operation, value, data) : -1;
}

int refresh_control(int operation, int value, void* data) {
    ControlHook hook = xi_control_hook();
    return hook != nullptr ? hook(operation, value, data) : 0;
}

// Until the video data is loaded every one of the low 16 bits counts as supported, so nothing is
// masked away early.
uint32_t capability_words() {
    const VideoDerived* v = video_derived();
    return v->loaded ? static_cast<uint32_t>(inq_integer(I_LMASK) | inq_integer(I_AMASK)) & 0xFFFF : 0xFFFF;
}

// The k-th (from 0) NUL-ended string of a video entry, or null when absent or empty.
const char* entry_string(int entry, int k) {
    const VideoValue v = video_entry(entry);
    if (v.bytes == nullptr) return nullptr;
    size_t at = 0;
    // Each pass steps over one string and its NUL; empty strings count as positions too. With the
    // bytes "A", NUL, "B", NUL, "C", NUL and k = 2, the offset goes 0, 2, 4 and the result is "C".
    for (int i = 0; i < k; ++i) {
        const void* end = std::memchr(v.bytes + at, 0, v.size - at);
        if (end == nullptr) return nullptr;
        at = static_cast<size_t>(static_cast<const uint8_t*>(end) - v.bytes) + 1;
        if (at >= v.size) return nullptr;
    }
    // The terminator must lie inside the entry, since the caller gets a bare pointer with no
    // length.
    if (std::memchr(v.bytes + at, 0, v.size - at) == nullptr || v.bytes[at] == 0) return nullptr;
    return reinterpret_cast<const char*>(v.bytes + at);
}

bool refresh_char_menu_shown() {
    const DisplayHooks& h = scr_display_hooks();
    return h.char_menu_shown != nullptr && h.char_menu_shown();
}

// While either of these modes is active, dsp_line_compose may not start at the current window and
// walks the whole stack.
bool stack_rearranged() {
    const DisplayHooks& h = scr_display_hooks();
    return refresh_char_menu_shown() || (h.window_selection_active != nullptr && h.window_selection_active());
}

// A screen whose background has BLANK draws nothing of itself, so it can neither hide the windows
// below it nor serve as the starting window of a composition.
bool transparent(const ScreenRecord* s) { return (static_cast<uint32_t>(s->background) & BLANK) != 0; }

struct RefreshRect {
    int top, left, bottom, right;
};
// View positions count within the screen; adding the screen's offsets turns them into display
// positions. All four sides are inclusive, and a border takes the outermost cells of this
// rectangle.
RefreshRect refresh_displayed_rect(const ScreenRecord* s) {
    return {s->view_first_line + s->line_offset, s->view_first_column + s->column_offset,
            s->view_last_line + s->line_offset, s->view_last_column + s->column_offset};
}

// ---- Paint attribute --------------------------------------------------------------

uint32_t highlighted(uint32_t a) { return (a | HILIGHT) ^ REVERSE; }
uint32_t refresh_current_form(uint32_t a) { return dsp_current_form_attr(a); }

// Keeps "no group" (-1) apart from "a group with no flags" (0), because compute_paint_attr tests
// the sign first. A grouped field gives 0 when no hook is set.
int group_flags(FieldRecord* field) {
    if ((field->widget_flags & WIDGET_IN_GROUP) == 0) return -1;  // no group
    const DisplayHooks& h = scr_display_hooks();
    return h.group_flags != nullptr ? h.group_flags(field) : 0;
}

// The range test relies on the button types being numbered without foreign types between
// WT_PUSH_BUTTON and WT_CHECK_BOX.
bool disabled_button(ElementRecord* e) {
    const int type = e->field->widget_type;
    if (type != WT_DYNAMIC_LABEL && (type < WT_PUSH_BUTTON || type > WT_CHECK_BOX)) return false;
    return scr_fld_button_state(e, 0, BUTTON_QUERY) == 0;
}

}  // namespace

uint32_t dsp_current_form_attr(uint32_t a) {
    // A bit in the mask alone is cleared, a bit in both options ends up set, and a bit in
    // GA_CURATT alone is toggled.
    return (a & ~static_cast<uint32_t>(opt_get(GA_CURMASK))) ^ static_cast<uint32_t>(opt_get(GA_CURATT));
}

namespace {

// Works in layers, each changing the result of the one before: own or inherited attribute, shown
// tab, current element, selection, disabled state. Their order matters because several layers
// toggle bits. Callers go through dsp_element_paint_attr, which caches the result.
uint32_t compute_paint_attr(ElementRecord* e) {
    FieldRecord* field = e->field;
    ScreenRecord* screen = field->header.owner;
    // An occurrence carries its own attribute over the element's.
    const uint32_t own = e->occurrence_attribute != 0 ? e->occurrence_attribute : e->display_attribute;
    uint32_t a = own;
    // Zero means no own attribute at all, so the effective one is taken whole. With the inherit
    // bit the two are merged: own 0x4007 and effective 0x0102 give 0x4007 | 0x0100 = 0x4107, the
    // own foreground on the inherited background.
    if (own == 0 || (own & kInheritBit) != 0) {
        const uint32_t effective = clr_element_attr(e);
        a = own == 0 ? effective : (own & kOwnBits) | (effective & kEffectiveColours);
    }
    if (screen == nullptr) return a;

    const int type = field->widget_type;
    // The tab of the card its deck shows stands out from the others.
    if (type == WT_TAB_CARD && tab_card_is_current(field) == 1) a = refresh_current_form(a);
    // Stays false on a screen in edit mode, where the current-element forms are skipped
    // altogether.
    bool empty = false;
    if ((screen->flags & SCR_EDIT_MODE) == 0) {
        WindowStack& ws = scr_window_stack();
        ScreenRecord* saved = ws.current;
        // fld_occ_is_empty looks the field up on the current screen, so this element's screen is
        // made current for the call and the old one put back at once. Leaving it switched would
        // redirect later work that depends on the current window.
        ws.current = screen;
        empty = fld_occ_is_empty(e->field_number, 0, type) == 1;
        ws.current = saved;
        const bool on_current_screen = screen == saved;
        if (screen->current_element == e) {
            const bool option = opt_get(kOptionHighlightCurrent) != 0;
            // Empty text fields and other widget types take this branch; a text field holding data
            // takes the one below, where its group decides the form.
            if (empty || type != WT_TEXT) {
                if ((type == WT_TEXT || type == 2 || type == 3 || type == WT_COMBO_BOX) && option) a = highlighted(a);
                else if (type == WT_TAB_CARD) a = highlighted(a);
                else if (type == WT_PUSH_BUTTON) a = refresh_current_form(a);
                else if ((type == WT_TOGGLE_BUTTON || type == WT_LIST_BOX) && on_current_screen)
                    a = refresh_current_form(a);
            } else {
                const int flags = group_flags(field);
                // An ungrouped field, or one in a boxed group without bounce, is highlighted on
                // any screen. Members of the remaining groups take the current form, and just
                // while their screen is the current one.
                if (flags < 0 || ((flags & kGroupBox) != 0 && (flags & kGroupBounce) == 0)) {
                    const bool menu_item = (screen->flags & SCR_MENU) != 0 && (e->input & INPUT_MENU) != 0;
                    if (option || menu_item) a = highlighted(a);
                } else if (on_current_screen) {
                    a = refresh_current_form(a);
                }
            }
        }
    }
    // While a selection drag runs over the field its rows show the drag's state.
    const bool selected = mouse_drag_shows_selected(e, fld_elem_occurrence(e), (e->protect & PROT_SELECTED) != 0);
    // Empty and BLANK elements keep their attribute even when selected, so a selection neither
    // marks rows without data nor alters hidden ones.
    if (selected && !empty && (a & BLANK) == 0) {
        const int flags = group_flags(field);
        const bool plain_member = type == WT_TEXT && flags >= 0 && (flags & kGroupBox) == 0;
        if (type == WT_TOGGLE_BUTTON || type == WT_LIST_BOX || plain_member)
            a = (a & ~static_cast<uint32_t>(opt_get(GA_SELMASK))) ^ static_cast<uint32_t>(opt_get(GA_SELATT));
    }
    // Comes last so that the masks of the disabled form act on the finished attribute, highlight
    // and selection included.
    if (disabled_button(e)) {
        a = dsp_disabled_attr(a);
    }
    return a;
}

// ---- Composition ----------------------------------------------------------------

void draw_window_border(ScreenRecord* s, const RefreshRect& r, int y, int a0, int a1) {
    const int style = s->border_flags & SCR_BORDER_STYLE_MASK;
    const uint32_t attribute = dsp_border_attr(s->border_flags, clr_screen_border_attr(s));
    auto glyph = [&](int which) { return static_cast<int>(scr_border_glyph(style, which)); };
    const int width = r.right - r.left + 1;
    if (y == r.top || y == r.bottom) {
        const bool top = y == r.top;
        // The pieces are given for the whole window; a0 and a1 clip them to the columns being
        // composed, so a partial repaint shows the same border as a full one.
        draw_row_fill(a0, a1, r.left, glyph(top ? BG_TOP_LEFT : BG_BOTTOM_LEFT), 1, attribute);
        draw_row_fill(a0, a1, r.left + 1, glyph(top ? BG_TOP : BG_BOTTOM), width - 2, attribute);
        draw_row_fill(a0, a1, r.right, glyph(top ? BG_TOP_RIGHT : BG_BOTTOM_RIGHT), 1, attribute);
        if (top && (s->flags & SCR_NO_TITLE) == 0) {
            char title[EDIT_ITEM_MAX + 1];
            const int length = edit_text(s->header.ext, ATTR_CODE_TITLE, title, sizeof title);
            // Cells kept free at each end: the corner, and two more when there is a system menu.
            // The same amount is kept on the right so the title stays centred. In a 20-column
            // window with the menu, room is 14, and a 5-character title starts at r.left + 3 + 4.
            const int in = (s->border_flags & SCR_BORDER_SYSMENU) != 0 ? 3 : 1;
            const int room = width - 2 * in;
            if (length > 0 && room > 0) {
                const int shown = std::min(length, room);
                const int column = r.left + in + (room - shown) / 2;
                draw_row_text(std::max(a0, r.left + in), std::min(a1, r.right - in), column, title, shown, attribute);
            }
        }
        return;
    }
    // Side glyphs; a display text standing on the border column shows instead.
    const int line = y - s->line_offset;
    for (const int x : {r.left, r.right}) {
        TextArea* area = scr_text_area_at(s, line, x - s->column_offset);
        if (area != nullptr && area->text != nullptr) {
            // Index of the border column within the text. Positions before its start or past its
            // end show a blank in the text's attribute rather than the border glyph.
            const int k = x - s->column_offset - area->column;
            const char c = k >= 0 && k < static_cast<int>(strnlen(area->text, area->length)) ? area->text[k] : ' ';
            draw_row_text(a0, a1, x, &c, 1, area->attribute);
        } else {
            draw_row_fill(a0, a1, x, glyph(x == r.left ? BG_LEFT : BG_RIGHT), 1, attribute);
        }
    }
}

// Replaces a border cell by a scroll-mark glyph while it still shows the plain
// border glyph in the border attribute.
void put_scroll_mark(int a0, int a1, int x, uint8_t plain, uint32_t attribute, uint8_t mark) {
    // The limits of the image are tested as well as the span, because the next line reads the
    // arrays directly.
    if (x < a0 || x > a1 || x < 0 || x >= SCR_IMAGE_CELLS) return;
    if (scr_image_text()[x] != plain || scr_image_attrs()[x] != attribute) return;
    draw_row_fill(a0, a1, x, mark, 1, attribute);
}

// Scroll marks of one direction on the inner cells of a border: the thumb
// and/or the arrows; a border of at most three inner cells has room for no
// thumb and shows the both-ways glyph instead. cell(k, glyph) puts a glyph on
// inner cell k (from 0).
template <typename Cell>
void refresh_scroll_marks(int cells, int visible, int total, int first_visible, uint8_t back, uint8_t forward,
                          Cell cell) {
    // Bit 1 asks for the thumb and bit 2 for the arrows. Nothing is drawn when the whole extent is
    // visible.
    const int option = opt_get(SB_OPTIONS);
    if (cells <= 0 || total <= visible || total <= 0) return;
    if ((option & 1) != 0 && cells <= 3) {
        cell(0, scr_scroll_mark_glyph(SM_BOTH_WAYS));
        return;
    }
    int from = 0;
    int count = cells;
    // The arrows take the two end cells, and the thumb then moves over the cells left between
    // them.
    if ((option & 2) != 0 && cells >= 2) {
        cell(0, back);
        cell(cells - 1, forward);
        from = 1;
        count = cells - 2;
    }
    if ((option & 1) != 0 && count > 0) {
        // Both divisions round to the nearest cell, and the thumb is at least one cell long. With
        // 8 cells, 10 of 40 lines visible and first_visible 20, the length is 100 / 40 = 2 and the
        // position 180 / 40 = 4; with arrows that is inner cells 5 and 6. The limit on position
        // keeps the thumb within the track when the view is at the end.
        const int length = std::max(1, (count * visible + total / 2) / total);
        int position = (count * first_visible + total / 2) / total;
        position = std::min(position, count - length);
        for (int k = 0; k < length; ++k) cell(from + std::max(position, 0) + k, scr_scroll_mark_glyph(SM_THUMB));
    }
}

void draw_border_scroll_marks(ScreenRecord* s, const RefreshRect& r, int y, int a0, int a1) {
    const int style = s->border_flags & SCR_BORDER_STYLE_MASK;
    const uint32_t attribute = dsp_border_attr(s->border_flags, clr_screen_border_attr(s));
    const int visible_columns = s->view_last_column - s->view_first_column + 1;
    const int visible_lines = s->view_last_line - s->view_first_line + 1;
    if (y == r.bottom && s->columns > visible_columns) {
        const uint8_t plain = scr_border_glyph(style, BG_BOTTOM);
        refresh_scroll_marks(r.right - r.left - 1, visible_columns, s->columns, s->view_first_column,
                     scr_scroll_mark_glyph(SM_LEFT), scr_scroll_mark_glyph(SM_RIGHT),
                     [&](int k, uint8_t mark) { put_scroll_mark(a0, a1, r.left + 1 + k, plain, attribute, mark); });
    }
    if (y > r.top && y < r.bottom && s->lines > visible_lines) {
        const uint8_t plain = scr_border_glyph(style, BG_RIGHT);
        // Composition runs one display line at a time, so all marks of the right border are worked
        // out and just the one belonging to this row is put.
        const int row = y - r.top - 1;
        refresh_scroll_marks(r.bottom - r.top - 1, visible_lines, s->lines, s->view_first_line,
                     scr_scroll_mark_glyph(SM_UP), scr_scroll_mark_glyph(SM_DOWN), [&](int k, uint8_t mark) {
                         if (k == row) put_scroll_mark(a0, a1, r.right, plain, attribute, mark);
                     });
    }
}

// The shadow is two columns wide at the right and one row high below, where it starts two columns
// in. A window over columns 10 to 20 shades 21 and 22 beside it and 12 to 22 under it. Only an
// attribute is passed, no characters.
void draw_shadow(const RefreshRect& r, int y, int x0, int x1) {
    const uint32_t shadow = scr_emphasis_shadow_attr();
    if (y >= r.top && y <= r.bottom) draw_row_attr(x0, x1, r.right + 1, 2, shadow);
    if (y == r.bottom + 1) draw_row_attr(x0, x1, r.left + 2, r.right - r.left + 1, shadow);
}

// Lays one window's part of line y over what the image already holds. The caller must therefore go
// from the lowest window to the highest.
void compose_window(ScreenRecord* s, int y, int x0, int x1) {
    if (!scr_has_viewport(s) || transparent(s)) return;
    const RefreshRect r = refresh_displayed_rect(s);
    const int emphasised = scr_is_emphasised(s);
    if (y >= r.top && y <= r.bottom) {
        const int a0 = std::max(x0, r.left);
        const int a1 = std::min(x1, r.right);
        if (a0 <= a1) {
            draw_row_fill(a0, a1, a0, ' ', a1 - a0 + 1, static_cast<uint32_t>(s->background) & 0xFFFF);
            // A screen being edited shows its grid: a dot in every second
            // column from its column origin (not on component screens).
            if ((s->flags & SCR_EDIT_MODE) != 0 && (setup_word(SETUP_WORD_EDIT_MODE) & SETUP_EDIT_DOTS) != 0 &&
                ext_find(s->header.ext, EXT_COMPONENT) == nullptr) {
                uint8_t* text = scr_image_text();
                for (int x = a0; x <= a1; ++x)
                    if ((x - s->column_offset) % 2 == 1) text[x] = '.';
            }
            const bool bordered = (s->border_flags & SCR_BORDER) != 0;
            int i0 = a0;
            int i1 = a1;
            if (bordered) {
                crs_screen_cursor_update(s);
                draw_window_border(s, r, y, a0, a1);
                i0 = std::max(a0, r.left + 1);
                i1 = std::min(a1, r.right - 1);
            }
            // The top and bottom rows of a bordered window belong wholly to the border, so
            // contents are drawn on the rows between them.
            const bool interior = !bordered || (y != r.top && y != r.bottom);
            if (interior && i0 <= i1) {
                // Labels and background rectangles lie under the fields; the
                // frozen copies laid over fields (their attribute only) and
                // the texts drawn after the fields lie over them and the
                // frame's marks.
                static constexpr int kUnder[] = {TEXT_ORDINARY, TEXT_BACKGROUND};
                static constexpr int kOver[] = {TEXT_FROZEN, TEXT_AFTER_FIELDS};
                draw_screen_boxes(s, 0, y, i0, i1);
                draw_screen_texts(s, kUnder, 2, y, i0, i1);
                draw_screen_fields(s, y, i0, i1);
                if (bordered) draw_border_scroll_marks(s, r, y, a0, a1);
                draw_screen_texts(s, kOver, 2, y, i0, i1);
                draw_screen_boxes(s, 1, y, i0, i1);
            } else if (bordered) {
                draw_border_scroll_marks(s, r, y, a0, a1);
            }
            uint32_t* attrs = scr_image_attrs();
            // Done after everything else in the window so that emphasis covers border, fields and
            // texts alike.
            for (int x = a0; x <= a1; ++x) attrs[x] = scr_emphasis_attr(attrs[x], emphasised, kAllKinds);
        }
    }
    // Stands outside the row test because the shadow also needs the row below the window.
    if (emphasised && opt_get(EMPHASIS) == DROPSHADOW) draw_shadow(r, y, x0, x1);
}

// Sends the composed columns first..last of a line and makes the line clean.
void write_span(int line, int first, int last) {
    const DisplayGeometry& g = scr_display_geometry();
    const VideoValue no_last = video_entry(VID_NO_LAST_CELL);
    // On some terminals writing the bottom right cell scrolls the display, so a non-zero first
    // byte in this entry leaves that cell out. If it was the whole span nothing is sent, yet the
    // line still becomes clean.
    if (line == g.highest_line && last == g.columns - 1 && no_last.bytes != nullptr && no_last.size >= 2 &&
        no_last.bytes[0] != 0)
        --last;
    if (last >= first) {
        if (MouseHook mouse = inp_mouse_hook()) {
            int span[4] = {line, first, line, last};
            mouse(MOUSE_OP_SPAN, span);
        }
        const int count = last - first + 1;
        if (count > kWideSpan) crs_hide_for_output();
        // Points straight into the image row, without copying. The device gets dsp_attr_put as the
        // callback for attribute changes, and a null table when characters go out unchanged.
        TioSpan span{line,
                     first,
                     count,
                     scr_image_text() + first,
                     scr_image_attrs() + first,
                     dsp_attr_put,
                     g_term.table ? g_term.glyphs.data() : nullptr};
        refresh_device(TIO_CONTROL, TIO_C_SPAN, &span);
        crs_forget();
        // Keeps the characters as composed, before the glyph table translates them for the
        // terminal.
        if (uint8_t* stored = scr_line_image_row(line)) std::memcpy(stored + first, scr_image_text() + first, static_cast<size_t>(count));
    }
    dsp_line_clean(line);
}

void charset_check() {
    if (video_entry(VID_CHAR_TABLE).bytes != g_term.table_source) dsp_charset_init();
}

}  // namespace

// ---- Elements ----------------------------------------------------------------------

void dsp_element_invalidate(ElementRecord* element) {
    if (element == nullptr) return;
    // Dropping the valid bit makes dsp_element_paint_attr compute the attribute afresh; the
    // repaint bit and the screen's flag announce that the element must be drawn again.
    element->state = static_cast<uint8_t>((element->state | STATE_REPAINT) & ~STATE_PAINT_VALID);
    if (element->field != nullptr && element->field->header.owner != nullptr)
        element->field->header.owner->flags |= SCR_REPAINT_ELEMENTS;
}

void dsp_element_attr_set(ElementRecord* element, uint32_t attribute) {
    if (element == nullptr || element->field == nullptr) return;
    WidgetDisplay* d = scr_widget_display(element->field);
    if (d == nullptr) return;
    // The element must lie in its field's own array, since its index there selects the cached
    // paint value.
    const size_t i = static_cast<size_t>(element - element->field->elements);
    if (i >= d->paint.size()) return;
    // Filling the cache after an invalidation requests no repaint; replacing a value that was
    // still valid by a different one does. Merely asking for a paint attribute while drawing thus
    // starts no further pass.
    const bool was_valid = (element->state & STATE_PAINT_VALID) != 0;
    if (was_valid && d->paint[i] == attribute) return;
    d->paint[i] = attribute;
    element->state |= STATE_PAINT_VALID;
    // A paint attribute that changes under a valid one shows at the next pass.
    if (was_valid) {
        element->state |= STATE_REPAINT;
        if (ScreenRecord* screen = element->field->header.owner) screen->flags |= SCR_REPAINT_ELEMENTS;
    }
}

uint32_t dsp_element_paint_attr(ElementRecord* element) {
    if (element == nullptr || element->field == nullptr) return ATTR_NORMAL;
    // Uses the cached value while the valid bit is set; otherwise the attribute is computed and
    // stored for the next caller.
    if (element->state & STATE_PAINT_VALID) {
        const WidgetDisplay* d = scr_widget_display_find(element->field);
        const size_t i = static_cast<size_t>(element - element->field->elements);
        if (d != nullptr && i < d->paint.size()) return d->paint[i];
    }
    const uint32_t attribute = compute_paint_attr(element);
    dsp_element_attr_set(element, attribute);
    return attribute;
}

uint32_t dsp_disabled_attr(uint32_t attribute) {
    // Toggles first, then keeps, then sets, so the set bits survive both masks. For instance 0x17
    // with switch 0x10, keep 0x0F and set 0x20 becomes 0x07, stays 0x07 and ends as 0x27.
    return ((attribute ^ static_cast<uint32_t>(opt_get(FE_SWATTRS))) & static_cast<uint32_t>(opt_get(FE_KEEPATTRS))) |
           static_cast<uint32_t>(opt_get(FE_SETATTRS));
}

int fld_occ_is_empty(int field_number, int occurrence, int widget_type) {
    // The answer 0 also covers every case where emptiness is not considered: other widget types,
    // the feature switched off, no screen, a pop-up window or a field that is not found.
    if (widget_type != WT_TEXT && widget_type != WT_LIST_BOX) return 0;
    if (opt_get(IXO5_COMPATIBLE) != 1 && (setup_word(SETUP_WORD_EMPTY_FIELD) & SETUP_EMPTY_FIELDS) == 0) return 0;
    ScreenRecord* screen = scr_current();
    if (screen == nullptr || (screen->flags & kPopupWindow) != 0) return 0;
    ItemRef ref;
    if (fld_ref_for_fldno(&ref, screen, field_number, 0, occurrence, REF_READ) == nullptr) return 0;
    int empty = 1;
    // Missing data, no value, zero length and all blanks count as empty. Text that is not blank
    // still counts as empty when the field is null.
    if (ref.data != nullptr && (ref.flags & REF_NO_VALUE) == 0) {
        for (int i = 0; i < ref.length; ++i)
            if (ref.data[i] != ' ') empty = 0;
        if (!empty && fld_ref_is_null(&ref) == 1) empty = 1;
    }
    // Reached on each path once the reference was obtained; a new early return above would have to
    // free it too.
    fld_ref_free(&ref, 0);
    return empty;
}

// ---- Lines ---------------------------------------------------------------------------

void dsp_line_compose(int y, int first, int last) {
    const DisplayGeometry& g = scr_display_geometry();
    first = std::max(first, 0);
    last = std::min(last, g.columns - 1);
    if (first > last) return;
    // Gives every cell of the span a defined content, for the places no window covers.
    draw_row_fill(first, last, first, ' ', last - first + 1, WHITE);

    WindowStack& ws = scr_window_stack();
    ScreenRecord* start = nullptr;
    ScreenRecord* current = ws.current;
    // Windows below the current one cannot show when it is opaque and covers the whole span, so
    // composition may begin there. A span of columns 0 to 79 over a window at 10 to 30 fails the
    // test and starts at the base.
    if (current != nullptr && !stack_rearranged() && scr_has_viewport(current) && !transparent(current)) {
        const RefreshRect r = refresh_displayed_rect(current);
        if (y >= r.top && y <= r.bottom && first >= r.left && last <= r.right) start = current;
    }
    if (start == nullptr) start = ws.base;
    // The menu bar window links upwards to the starting window, so beginning with it draws the bar
    // first and then carries on into the same chain.
    if (start != nullptr && ws.menu_bar_window != nullptr && ws.menu_bar_window->above == start)
        start = ws.menu_bar_window;
    int guard = 0;
    for (ScreenRecord* s = start; s != nullptr && guard < kRefreshStackLimit; s = s->above, ++guard)
        compose_window(s, y, first, last);
}

void dsp_line_refresh(int line) {
    if (!scr_image_ready()) return;
    const DisplayGeometry& g = scr_display_geometry();
    const int status = g.highest_line;
    if (line < 0 || line > status) return;
    const bool presentation = xi_control_hook() != nullptr;
    // With a control hook installed, ordinary lines are not composed or sent here; they are just
    // marked clean.
    if (line < status) {
        if (presentation) {
            dsp_line_clean(line);
            return;
        }
        dsp_repaint_pending(0);
    }
    // Read after the pending repaints have run, so that columns they mark are included. A last
    // column below the first means the line has nothing to send.
    const uint8_t first = scr_dirty_first()[line];
    const uint8_t last = scr_dirty_last()[line];
    if (last < first) return;

    if (line == status) {
        const bool hooked = inst_hook_get(IK_STATUS_LINE) != nullptr;
        // A non-zero result ends the work on the status line: neither the presentation layer nor
        // the terminal output below is used.
        if (hooked && msgl_status_hook_call() != 0) {
            dsp_line_clean(line);
            return;
        }
        if (presentation) {
            if (hooked) refresh_control(XI_STATUS_PENDING, 0, nullptr);
            refresh_control(XI_STATUS_REDRAW, 0, nullptr);
            dsp_line_clean(line);
            return;
        }
        const int to = std::min<int>(last, g.columns - 1);
        // The status line has its own text and attributes and no windows over it, so they are
        // copied into the row image instead of being composed.
        for (int x = first; x <= to; ++x) {
            scr_image_text()[x] = static_cast<uint8_t>(scr_status_text()[x]);
            scr_image_attrs()[x] = scr_status_attrs()[x];
        }
    } else {
        dsp_line_compose(line, first, last);
    }

    // Must come before the set tables are used, since the video entry may have changed since the
    // last line.
    charset_check();
    const int to = std::min<int>(last, g.columns - 1);
    // Adds the attribute word of each character's set, so the attribute sent with the character
    // also switches that set on.
    if (g_term.sets_active) {
        for (int x = first; x <= to; ++x) {
            const uint8_t c = scr_image_text()[x];
            scr_image_attrs()[x] |= g_term.set_attr[g_term.set_of[c]];
        }
    }
    if (MouseHook mouse = inp_mouse_hook()) mouse(MOUSE_OP_LINE, &line);
    write_span(line, first, to);
}

uint32_t dsp_border_attr(uint8_t border_byte, uint32_t attribute) {
    // The style's bits are added before masking, so what the terminal cannot show is removed from
    // them too.
    return (attribute | scr_border_style_attr(border_byte & SCR_BORDER_STYLE_MASK)) &
           (capability_words() | kRefreshFixedAttr);
}

void scr_border_invalidate() {
    ScreenRecord* s = scr_current();
    if (s != nullptr && (s->border_flags & SCR_BORDER) != 0) s->flags |= SCR_REDRAW;
}

// ---- Terminal attributes and character sets -----------------------------------------

void dsp_attr_forget() { g_term.current = -1; }

void dsp_graphics_reset() {
    if (!g_term.graphics_on) return;
    refresh_device(TIO_CONTROL, TIO_C_CHARSET_OFF, nullptr);
    g_term.graphics_on = false;
    // The remembered attribute loses its graphics bit along with the terminal, so a following
    // graphics attribute differs from it and is sent again.
    if (g_term.current >= 0) g_term.current &= ~static_cast<long>(ATTR_GRAPHICS);
}

uint32_t dsp_reverse_colours(uint32_t attribute) {
    if ((attribute & REVERSE) == 0) return attribute;
    // The old foreground becomes the background and the old background is dropped. Cyan, yellow
    // and white get foreground 0 with HILIGHT toggled; every other colour gets a white foreground.
    const uint32_t fg = attribute & 0x7;
    uint32_t mapped = attribute & ~static_cast<uint32_t>(B_COLOR | REVERSE | 0x7);
    mapped |= fg << 8;
    if (fg == CYAN || fg == YELLOW || fg == WHITE)
        mapped ^= HILIGHT;
    else
        mapped |= WHITE;
    return mapped;
}

void dsp_attr_put(uint32_t attribute) {
    // Must precede the comparison below, because it changes the remembered attribute.
    dsp_graphics_reset();
    const uint32_t capabilities = capability_words();
    const uint32_t supported = capabilities | kRefreshFixedAttr;
    // Differences in bits the terminal does not support cause no output.
    if (g_term.current >= 0 && ((attribute ^ static_cast<uint32_t>(g_term.current)) & supported) == 0) return;

    // Reverse is turned into a colour pair where the terminal has background colours; elsewhere
    // the REVERSE string does the work. The attribute reported in out and remembered afterwards is
    // the unmapped one, which keeps the comparison above consistent.
    const uint32_t mapped = (capabilities & B_COLOR) != 0 ? dsp_reverse_colours(attribute) : attribute;
    TioAttribute out{};
    out.attribute = attribute & supported;
    const uint32_t chosen = mapped & capabilities;
    for (const AttrString& s : kAttrStrings)
        if (chosen & s.bit) out.strings[s.slot] = entry_string(VID_ATTR_STRINGS, s.string - 1);
    // The entry holds eight foreground strings followed by eight background strings, counted from
    // 0. A mapped value of 0x0107 takes string 7 for the foreground and 8 + 1 = 9 for the
    // background.
    if (capabilities & 0x7) out.strings[kSlotForeground] = entry_string(VID_COLOUR_STRINGS, static_cast<int>(mapped & 0x7));
    if (capabilities & B_COLOR)
        out.strings[kSlotBackground] = entry_string(VID_COLOUR_STRINGS, 8 + static_cast<int>((mapped & B_COLOR) >> 8));
    refresh_device(TIO_CONTROL, TIO_C_ATTRIBUTE, &out);
    g_term.current = static_cast<long>(attribute & supported);
    g_term.graphics_on = (chosen & ATTR_GRAPHICS) != 0;
}

void dsp_charset_init() {
    const VideoValue table = video_entry(VID_CHAR_TABLE);
    g_term.table_source = table.bytes;
    g_term.table = table.bytes != nullptr && table.size >= static_cast<size_t>(kRefreshCharTableSize);
    g_term.sets_active = false;
    g_term.set_attr.fill(0);
    // Starts from characters that stand for themselves and belong to no set, which is also the
    // final state when the entry is absent or too short. Clearing matters because the function
    // runs again when the entry changes.
    for (int c = 0; c < 256; ++c) {
        g_term.glyphs[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
        g_term.set_of[static_cast<size_t>(c)] = 0;
    }
    if (!g_term.table) return;
    for (int c = 0; c < 256; ++c) {
        // Each character has two bytes: the low half of the first is its set, the second the byte
        // to send. Set numbers above 7 fall back to 0 and a zero byte is sent as a space, so
        // set_of is always a legal index into set_attr.
        const uint8_t set = table.bytes[c * 2] & 0x0F;
        const uint8_t send = table.bytes[c * 2 + 1];
        g_term.set_of[static_cast<size_t>(c)] = set <= kCharSets ? set : 0;
        g_term.glyphs[static_cast<size_t>(c)] = send != 0 ? send : ' ';
    }
    const VideoValue words = video_entry(VID_CHARSET_ATTRS);
    if (words.bytes != nullptr && words.size >= static_cast<size_t>(kCharSets * 2)) {
        for (int k = 0; k < kCharSets; ++k) {
            // The words are stored high byte first: 0x01, 0x20 gives 0x0120. Word k belongs to set
            // k + 1, as set 0 has none.
            const uint32_t w = static_cast<uint32_t>(words.bytes[k * 2] << 8 | words.bytes[k * 2 + 1]);
            g_term.set_attr[static_cast<size_t>(k + 1)] = w;
            if (w != 0) g_term.sets_active = true;
        }
    }
}
