// The screen image and character-cell drawing; see scrimage.h.
#include "screens/scrimage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/alloc.h"
#include "foundation/oshooks.h"
#include "foundation/video.h"
#include "interaction/colours.h"
#include "interaction/dispflush.h"
#include "interaction/fieldnav.h"
#include "interaction/inputloop.h"
#include "interaction/keysource.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "zel/zelvars.h"

namespace {

// Used for both lines and columns when a control hook is installed, in place of the terminal's own
// size.
constexpr int kPresentationSize = 254;
constexpr int kMouseClear = 7;
// The glyph tables in the video file hold ten styles one after another, then two attribute bytes
// per style. That makes 80 + 20 bytes for borders and 130 + 20 for boxes.
constexpr int kBorderStyles = 10;
constexpr int kBorderGlyphs = 8;
constexpr int kBoxGlyphs = 13;
// One style only. The border glyph lookup reduces its index modulo 8, so all ten styles share
// these characters when the video file has no table.
constexpr const char kDefaultBorder[] = "+-+||+-+";
// Positions 5 to 7 are the top left corner, top edge and top right corner, 8 and 9 the left and
// right edges, and 10 to 12 the bottom row. The box drawing below relies on this order.
constexpr const char kDefaultBox[] = "|-++++-+||+-+";
// Blanks here mean that no mark is drawn, since draw_glyph_if_shown skips them. Positions 1 and 2
// point left and right, 5 and 6 up and down.
constexpr const char kDefaultIndicators[] = " <>  ^v ";
constexpr const char kDefaultScrollMarks[] = "^v<>#*";
// The first four serve horizontal tracks (left end, right end, track, thumb) and the last four
// vertical ones (top end, bottom end, track, thumb).
constexpr const char kDefaultScale[] = "<>-#^v|#";

// State of the one physical display. `text` and `attrs` hold a single row being composed, indexed
// by column, while `first_dirty` and `last_dirty` are indexed by line. The drawing functions
// therefore take a line number only to decide what falls on the row, never to choose where to
// store it.
struct Image {
    bool ready = false;
    DisplayGeometry geometry{};
    std::array<uint8_t, SCR_IMAGE_CELLS> blank_text{};
    std::array<uint8_t, SCR_IMAGE_CELLS> text{};
    std::array<uint8_t, SCR_IMAGE_CELLS> first_dirty{};
    std::array<uint8_t, SCR_IMAGE_CELLS> last_dirty{};
    std::array<uint32_t, SCR_IMAGE_CELLS> blank_attrs{};
    std::array<uint32_t, SCR_IMAGE_CELLS> attrs{};
    std::array<char, SCR_IMAGE_CELLS> status_text{};
    std::array<uint32_t, SCR_IMAGE_CELLS> status_attrs{};
    std::array<char, SCR_IMAGE_CELLS> background_status{};
    bool full_redraw = false;
    // Read only when the buffers are set up, so a change has no effect until the next
    // scr_image_buffers_alloc.
    bool line_image_wanted = false;
    uint8_t* line_image = nullptr;  // rows of `columns` bytes
    int line_image_rows = 0;
    bool suspended = false;
    bool left = false;  // between sm_leave and sm_return
};

Image g_image;
DisplayHooks g_hooks;
// Keyed by the widget's address, so an entry must go when its widget is freed, or a later widget
// at the same address would inherit the old state. Growth of the map does not move the entries, so
// pointers to them stay valid until erased.
std::unordered_map<const FieldRecord*, WidgetDisplay> g_widgets;

// ---- Small helpers ------------------------------------------------------------------

int clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Byte k of a video entry, or the default's byte when the entry is shorter than
// `needed` bytes.
uint8_t table_byte(int entry, size_t needed, size_t k, const char* fallback) {
    // The entry is taken whole or not at all: if it is too short or starts with a zero byte, the
    // default supplies the byte. `k` must be below `needed`, and `fallback` must have a byte at
    // `k`.
    const VideoValue v = video_entry(entry);
    if (v.bytes != nullptr && v.size >= needed && v.bytes[0] != 0) return v.bytes[k];
    return static_cast<uint8_t>(fallback[k]);
}

// Styles outside 0 to 9 become style 0, so the table offsets computed from the result stay inside
// the ten styles.
int scrimage_border_style_of(int style) { return style >= 0 && style < kBorderStyles ? style : 0; }

// Null means the widget does not shift. The flag is tested first, so a shift record on a widget
// without the flag is ignored.
const ShiftRecord* scrimage_shift_of(const FieldRecord* field) {
    if ((field->widget_flags & WIDGET_SHIFTING) == 0) return nullptr;
    return reinterpret_cast<const ShiftRecord*>(ext_find(field->header.ext, EXT_SHIFT));
}

int shift_offset(const FieldRecord* field) {
    const ShiftRecord* s = scrimage_shift_of(field);
    return s != nullptr ? s->offset : 0;
}

bool screen_in_edit_mode(const ScreenRecord* screen) { return (screen->flags & SCR_EDIT_MODE) != 0; }

// Applied by draw_row_text only. Glyphs written with draw_row_fill go into the row as they are.
uint8_t xlate(uint8_t c) {
    const unsigned char* table = fld_xlate_table(XLATE_DISPLAY);
    return table != nullptr ? table[c] : c;
}

// The cursor may stop at the element (with its screen made current for the test).
bool can_enter(ElementRecord* e) {
    // The current screen is swapped only around the navigation test. It must be put back on any
    // path out, because the window stack is shared with the rest of the program.
    WindowStack& ws = scr_window_stack();
    ScreenRecord* saved = ws.current;
    ws.current = e->field->header.owner;
    const bool yes = nav_can_enter(e->field_number - 1, 0, 0) == 1;
    ws.current = saved;
    return yes;
}

// The field is its screen's entered field (the one whose entry ran last).
bool is_entered_field(const FieldRecord* field) {
    // The comparison is by field, not by element, so the answer is yes for any occurrence of the
    // entered field.
    ScreenRecord* screen = field->header.owner;
    if (screen == nullptr) return false;
    const ElementRecord* entered = scr_element_of(screen, inp_entered(screen).field);
    return entered != nullptr && entered->field == field;
}

// Watch callback registered by scr_widget_display. It uses the object's address only as a key and
// does not read the widget.
void free_widget_state(ObjEvent* event, void*) {
    if (event != nullptr) g_widgets.erase(static_cast<const FieldRecord*>(event->object));
}

// Pointer and row count are reset together, so scr_line_image_row gives null until a new image is
// set up.
void line_image_free() {
    sm_ffree(g_image.line_image);
    g_image.line_image = nullptr;
    g_image.line_image_rows = 0;
}

}  // namespace

// Handed out by reference for others to fill in. Any hook may be empty, and the code here tests
// each one before calling it.
DisplayHooks& scr_display_hooks() { return g_hooks; }

// ---- Geometry and buffers -----------------------------------------------------------

const DisplayGeometry& scr_display_geometry() { return g_image.geometry; }

bool scr_image_ready() { return g_image.ready; }

void scr_line_image_request(bool on) { g_image.line_image_wanted = on; }

int scr_line_to_display(int line) {
    const int status = scr_status_row();
    const int lines = scr_display_geometry().lines;
    if (status == lines) return line;
    if (line == lines) return status;
    return line >= status ? line + 1 : line;
}

int scr_display_to_line(int row) {
    const int status = scr_status_row();
    const int lines = scr_display_geometry().lines;
    if (status == lines) return row;
    if (row == status) return lines;
    return row > status ? row - 1 : row;
}

// Runs for the first display and again when the display takes a new size. Row buffers and dirty
// marks are reset each time, but the status line's contents are initialised only on the first run
// and so survive a resize.
void scr_image_buffers_alloc() {
    DisplayGeometry& g = g_image.geometry;
    const VideoDerived* v = video_derived();
    g.presentation = xi_control_hook() != nullptr;
    if (g.presentation) {
        g.lines = kPresentationSize;
        g.columns = kPresentationSize;
        g.status_own_line = false;
    } else {
        // Without loaded video data the display is taken to be 24 by 80.
        g.lines = v->loaded ? v->usable_lines : 24;
        g.columns = v->loaded ? v->columns : 80;
        g.status_own_line = !video_entry_empty(VID_STATUS_CLEAR);
    }
    // One line stays for the status line, and the marks cover 256 lines.
    g.lines = clamp(g.lines, 1, SCR_IMAGE_CELLS - 1);
    g.columns = clamp(g.columns, 1, SCR_IMAGE_CELLS);
    // This is an index, not a count: it starts at `lines`, the status line's own number, and the
    // clearing loop runs up to and including it.
    g.highest_line = g.lines;
    if (g.status_own_line && !g.presentation) {
        // The option counts from 1. With 24 lines a setting of 26 gives position 25, which raises
        // the highest line from 24 to 25. The cap keeps it a valid index into the dirty marks.
        const int position = opt_get(SMSGPOS) - 1;
        if (position > g.highest_line) g.highest_line = std::min(position, SCR_IMAGE_CELLS - 1);
    }

    // Told only after the clamping, so it receives the size that is really used.
    video_display_taken(g.lines, g.columns, g.presentation);

    // The old line image was laid out for the previous number of columns, so it cannot be kept
    // across a size change.
    line_image_free();
    g_image.blank_text.fill(' ');
    g_image.text.fill(' ');
    g_image.first_dirty.fill(DIRTY_CLEAN_FIRST);
    g_image.last_dirty.fill(DIRTY_CLEAN_LAST);
    g_image.blank_attrs.fill(ATTR_NORMAL);
    g_image.attrs.fill(ATTR_NORMAL);
    // `ready` is still false only on the first run. It is set further down, so this block must
    // stay ahead of that assignment.
    if (!g_image.ready) {
        g_image.background_status.fill('\0');
        g_image.status_text.fill(' ');
        g_image.status_attrs.fill(ATTR_NORMAL);
        // The table of Zel global variables exists from the first display on.
        zel_globals_init();
    }
    g_image.full_redraw = true;
    g_image.ready = true;
    // A character-mode menu that is open (the display took a new size under
    // it) keeps its submenu state: its pull-downs open on a key, not where
    // the cursor lands.
    const DisplayHooks& hooks = scr_display_hooks();
    if (hooks.char_menu_shown == nullptr || !hooks.char_menu_shown()) scr_submenu_state() = opt_get(OP_SUBMENU);
    dsp_hooks_install();

    // The line image is optional. If the allocation fails, pointer and row count keep their empty
    // values, scr_line_image_row returns null and drawing goes on without it.
    if (g_image.line_image_wanted) {
        const int rows = std::max(g.lines + 1, g.highest_line);
        const size_t size = static_cast<size_t>(rows) * static_cast<size_t>(g.columns);
        g_image.line_image = static_cast<uint8_t*>(sm_fmalloc(size));
        if (g_image.line_image != nullptr) {
            std::memset(g_image.line_image, 0, size);
            g_image.line_image_rows = rows;
        }
    }
    dsp_charset_init();
}

// Gives null when there is no line image or the line lies outside it, so callers must test the
// result. The row has as many bytes as the display has columns, and the pointer dies at the next
// buffer setup.
uint8_t* scr_line_image_row(int line) {
    if (g_image.line_image == nullptr || line < 0 || line >= g_image.line_image_rows) return nullptr;
    return g_image.line_image + static_cast<size_t>(line) * static_cast<size_t>(g_image.geometry.columns);
}

// This is the very array the draw_row functions write into, so a caller that prepares or reads the
// row shares it with them.
uint8_t* scr_image_text() { return g_image.text.data(); }
uint32_t* scr_image_attrs() { return g_image.attrs.data(); }
const uint8_t* scr_image_blank_text() { return g_image.blank_text.data(); }
const uint32_t* scr_image_blank_attrs() { return g_image.blank_attrs.data(); }
uint8_t* scr_dirty_first() { return g_image.first_dirty.data(); }
uint8_t* scr_dirty_last() { return g_image.last_dirty.data(); }
bool& scr_full_redraw() { return g_image.full_redraw; }
char* scr_status_text() { return g_image.status_text.data(); }
uint32_t* scr_status_attrs() { return g_image.status_attrs.data(); }
char* scr_background_status() { return g_image.background_status.data(); }

// ---- Clearing -------------------------------------------------------------------------

void scr_display_clear_raw() {
    dsp_attr_forget();
    // The normal attribute goes out before the clear because many terminals erase with the colour
    // in force.
    dsp_attr_put(ATTR_NORMAL);
    if (MouseHook mouse = inp_mouse_hook()) mouse(kMouseClear, nullptr);
    if (os_hooks.device != nullptr) os_hooks.device(TIO_CONTROL, TIO_C_CLEAR_DISPLAY, nullptr);
    // The cursor position is dropped and set again after the clear, since the clear may have moved
    // the cursor.
    crs_forget();
    crs_put(0, 0);
    // Zeroed along with the terminal so that it does not go on describing characters that are
    // gone.
    if (g_image.line_image != nullptr) {
        std::memset(g_image.line_image, 0,
                    static_cast<size_t>(g_image.line_image_rows) * static_cast<size_t>(g_image.geometry.columns));
    }
}

void scr_display_clear() {
    // While the display is suspended or left, the terminal and the dirty marks stay untouched. The
    // blank row below is reset in either case.
    if (!g_image.suspended && !g_image.left) {
        scr_display_clear_raw();
        // The bound is inclusive so that the status line's mark is covered too. highest_line is
        // capped below the array size when the geometry is set.
        for (int line = 0; line <= g_image.geometry.highest_line; ++line) {
            g_image.first_dirty[static_cast<size_t>(line)] = DIRTY_CLEAN_FIRST;
            g_image.last_dirty[static_cast<size_t>(line)] = DIRTY_CLEAN_LAST;
        }
    }
    g_image.blank_text.fill(' ');
    g_image.blank_attrs.fill(ATTR_NORMAL);
}

// Unlike scr_display_clear, this changes neither the dirty marks nor the blank row, but it also
// clears a status line that lies outside the normal lines.
void scr_clear_display() {
    if (g_image.suspended || g_image.left) return;
    scr_display_clear_raw();
    if (g_image.geometry.status_own_line && os_hooks.device != nullptr) {
        os_hooks.device(TIO_CONTROL, TIO_C_STATUS_CLEAR, nullptr);
        os_hooks.device(TIO_CONTROL, TIO_C_STATUS_CLEAR_2, nullptr);
    }
}

void scr_display_suspend(bool on) { g_image.suspended = on; }
bool scr_display_suspended() { return g_image.suspended; }
void scr_display_leave(bool on) { g_image.left = on; }
bool scr_display_left() { return g_image.left; }

// ---- Glyphs ---------------------------------------------------------------------------

uint8_t scr_border_glyph(int style, int which) {
    // Style 2 with glyph 5 gives 2 * 8 + 5 = 21. With the default string, 21 % 8 brings it back to
    // glyph 5, a plus sign.
    const size_t k =
        static_cast<size_t>(scrimage_border_style_of(style) * kBorderGlyphs + clamp(which, 0, kBorderGlyphs - 1));
    const VideoValue v = video_entry(VID_BORDER_GLYPHS);
    // The table is used only if it goes beyond the 80 glyph bytes and its first byte is not zero.
    // A zero inside an accepted table shows as a blank.
    if (v.bytes != nullptr && v.size > static_cast<size_t>(kBorderStyles * kBorderGlyphs) && v.bytes[0] != 0)
        return v.bytes[k] != 0 ? v.bytes[k] : ' ';
    return static_cast<uint8_t>(kDefaultBorder[k % kBorderGlyphs]);
}

uint32_t scr_border_style_attr(int style) {
    // The attribute pairs follow the 80 glyph bytes, high byte first. Style 3 reads bytes 86 and
    // 87, so the entry must have at least 88 bytes. A shorter one gives 0, which adds nothing when
    // combined with other attributes.
    const size_t at = static_cast<size_t>(kBorderStyles * kBorderGlyphs + scrimage_border_style_of(style) * 2);
    const VideoValue v = video_entry(VID_BORDER_GLYPHS);
    if (v.bytes == nullptr || v.size < at + 2) return 0;
    return static_cast<uint32_t>(v.bytes[at] << 8 | v.bytes[at + 1]);
}

uint8_t scr_box_glyph(int style, int which) {
    // Works like the border lookup with 13 glyphs to a style: style 1 with glyph 6 is byte 19, and
    // 19 % 13 finds the same glyph in the default string.
    const size_t k =
        static_cast<size_t>(scrimage_border_style_of(style) * kBoxGlyphs + clamp(which, 0, kBoxGlyphs - 1));
    const VideoValue v = video_entry(VID_BOX_GLYPHS);
    if (v.bytes != nullptr && v.size > static_cast<size_t>(kBorderStyles * kBoxGlyphs) && v.bytes[0] != 0)
        return v.bytes[k] != 0 ? v.bytes[k] : ' ';
    return static_cast<uint8_t>(kDefaultBox[k % kBoxGlyphs]);
}

uint32_t scr_box_style_attr(int style) {
    // Here the pairs start after 130 glyph bytes, so style 3 reads bytes 136 and 137.
    const size_t at = static_cast<size_t>(kBorderStyles * kBoxGlyphs + scrimage_border_style_of(style) * 2);
    const VideoValue v = video_entry(VID_BOX_GLYPHS);
    if (v.bytes == nullptr || v.size < at + 2) return 0;
    return static_cast<uint32_t>(v.bytes[at] << 8 | v.bytes[at + 1]);
}

// Numbers outside 0 to 7 are clamped to the nearest end, so 9 yields the vertical thumb glyph.
uint8_t scr_scale_glyph(int which) {
    return table_byte(VID_SCALE_GLYPHS, 8, static_cast<size_t>(clamp(which, 0, 7)), kDefaultScale);
}

uint8_t scr_indicator_glyph(int which) {
    return table_byte(VID_INDICATOR_GLYPHS, 8, static_cast<size_t>(clamp(which, 0, 7)), kDefaultIndicators);
}

// Replaces control characters one for one, so the columns of a value do not shift.
char scr_value_shown_char(char c) {
    // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and
    // be taken for a control character.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? SCR_CONTROL_SHOWN : c;
}

uint8_t scr_scroll_mark_glyph(int which) {
    return table_byte(VID_SCROLL_MARKS, 6, static_cast<size_t>(clamp(which, 0, 5)), kDefaultScrollMarks);
}

// ---- Per-widget display state -----------------------------------------------------------

WidgetDisplay* scr_widget_display_find(const FieldRecord* field) {
    auto it = g_widgets.find(field);
    return it != g_widgets.end() ? &it->second : nullptr;
}

WidgetDisplay* scr_widget_display(FieldRecord* field) {
    // Creates the state on first use. Null comes back for a null field or when the watch cannot be
    // set, so callers must be ready for it.
    if (field == nullptr) return nullptr;
    WidgetDisplay* d = scr_widget_display_find(field);
    if (d == nullptr) {
        // The entry goes when the widget is freed.
        if (obj_watch_add(field, free_widget_state, nullptr) == nullptr) return nullptr;
        // The entry is made only after the watch succeeded, so none can outlive its widget. A
        // widget that already has an entry gets no second watch.
        d = &g_widgets[field];
    }
    // The number of elements may have changed since the last call. Values of elements that remain
    // are kept and added ones start at 0.
    const size_t n = field->element_count;
    if (d->paint.size() != n) d->paint.resize(n, 0);
    if (d->shift_marks.size() != n) d->shift_marks.resize(n, 0);
    return d;
}

// ---- Row primitives ----------------------------------------------------------------------

namespace {

// The allowed columns limited to the row.
bool row_window(int* first, int* last) {
    *first = std::max(*first, 0);
    *last = std::min(*last, std::min(g_image.geometry.columns, SCR_IMAGE_CELLS) - 1);
    // A range wholly off the row ends up reversed, which callers take as nothing to draw. On 80
    // columns, 90 to 100 becomes 90 to 79.
    return *first <= *last;
}

}  // namespace

// Cells outside the allowed columns are skipped one by one: with 10 to 20 allowed, column 8 and
// count 5, only 10, 11 and 12 are written. An attribute of 0 changes the character and keeps the
// cell's attribute.
void draw_row_fill(int first_allowed, int last_allowed, int column, int ch, int count, uint32_t attribute) {
    if (!row_window(&first_allowed, &last_allowed)) return;
    for (int i = 0; i < count; ++i) {
        const int x = column + i;
        if (x < first_allowed || x > last_allowed) continue;
        g_image.text[static_cast<size_t>(x)] = static_cast<uint8_t>(ch);
        if (attribute != 0) g_image.attrs[static_cast<size_t>(x)] = attribute;
    }
}

// The text does not slide when its start is cut off, because character i belongs to column + i.
// There is no stop at a NUL, so `count` must not exceed the readable text. Unlike draw_row_fill,
// an attribute of 0 is stored too.
void draw_row_text(int first_allowed, int last_allowed, int column, const char* text, int count, uint32_t attribute) {
    if (text == nullptr || !row_window(&first_allowed, &last_allowed)) return;
    for (int i = 0; i < count; ++i) {
        const int x = column + i;
        if (x < first_allowed || x > last_allowed) continue;
        g_image.text[static_cast<size_t>(x)] = xlate(static_cast<uint8_t>(text[i]));
        g_image.attrs[static_cast<size_t>(x)] = attribute;
    }
}

// Recolours cells and leaves their characters standing.
void draw_row_attr(int first_allowed, int last_allowed, int column, int count, uint32_t attribute) {
    if (!row_window(&first_allowed, &last_allowed)) return;
    for (int i = 0; i < count; ++i) {
        const int x = column + i;
        if (x >= first_allowed && x <= last_allowed) g_image.attrs[static_cast<size_t>(x)] = attribute;
    }
}

// ---- Boxes ----------------------------------------------------------------------------------

void draw_horizontal_track(int x0, int x1, int column, int width, int thumb, uint32_t attribute) {
    if (width <= 0) return;
    draw_row_fill(x0, x1, column, scr_scale_glyph(0), 1, attribute);
    for (int i = 1; i < width - 1; ++i) {
        const bool is_thumb = thumb < 0 || i == thumb;
        draw_row_fill(x0, x1, column + i, scr_scale_glyph(is_thumb ? 3 : 2), 1, attribute);
    }
    if (width > 1) draw_row_fill(x0, x1, column + width - 1, scr_scale_glyph(1), 1, attribute);
}

// Called per row and per layer: layer 1 takes the boxes flagged to come after the fields, layer 0
// the others. In list order, a later box overwrites an earlier one.
void draw_screen_boxes(ScreenRecord* screen, int layer, int y, int x0, int x1) {
    if (screen == nullptr) return;
    const bool edit = screen_in_edit_mode(screen);
    BoxObject* current_grid = nullptr;
    if (screen->current_element != nullptr && g_hooks.grid_of_column != nullptr)
        current_grid = g_hooks.grid_of_column(screen->current_element->field);
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        // Edit mode shows hidden boxes as well, but the card test that follows applies in edit
        // mode too.
        if (!edit && (box->flags & BOX_HIDDEN_MASK) != 0) continue;
        if (g_hooks.on_hidden_card != nullptr && g_hooks.on_hidden_card(&box->header)) continue;
        if (((box->flags & BOX_AFTER_FIELDS) != 0 ? 1 : 0) != layer) continue;
        // If no grid hook is set, a grid falls through and is drawn as an ordinary box.
        if ((box->flags & BOX_GRID) != 0 && g_hooks.grid_line != nullptr) {
            // The grid holding the current field is drawn last, with the fields.
            if (current_grid != box) g_hooks.grid_line(box, y, x0, x1);
            continue;
        }
        draw_box_line(box, layer, y, x0, x1);
    }
}

void draw_box_line(BoxObject* box, int layer, int y, int x0, int x1) {
    const ScreenRecord* screen = box->header.owner;
    if (screen == nullptr) return;
    // Box positions are relative to the screen. The offsets turn them into display positions,
    // which is what `y`, `x0` and `x1` are.
    const int top = box->top + screen->line_offset;
    const int bottom = box->bottom + screen->line_offset;
    const int left = box->left + screen->column_offset;
    const int right = box->right + screen->column_offset;
    if (y < top || y > bottom || right < x0 || left > x1) return;
    const int style = box->style;
    // BLANK is taken out so that the lines of a box stay visible, and the style's own attribute is
    // added. The result is limited to 16 bits.
    const uint32_t attribute = ((box->attribute & ~static_cast<uint32_t>(BLANK)) | scr_box_style_attr(style)) & 0xFFFF;
    const int width = right - left + 1;
    const bool vline = (box->flags & BOX_VLINE) != 0;
    auto glyph = [&](int which) { return static_cast<int>(scr_box_glyph(style, which)); };

    // A box of one row is a horizontal line unless it is flagged vertical. The vertical test comes
    // before the corner cases, so a vertical line gets the same glyph on all its rows.
    if (top == bottom && !vline) {
        draw_row_fill(x0, x1, left, glyph(6), width, attribute);
    } else if (vline) {
        draw_row_fill(x0, x1, left, glyph(8), width, attribute);
    } else if (y == top) {
        draw_row_fill(x0, x1, left, glyph(5), 1, attribute);
        draw_row_fill(x0, x1, left + 1, glyph(6), width - 2, attribute);
        draw_row_fill(x0, x1, right, glyph(7), 1, attribute);
    } else if (y == bottom) {
        draw_row_fill(x0, x1, left, glyph(10), 1, attribute);
        draw_row_fill(x0, x1, left + 1, glyph(11), width - 2, attribute);
        draw_row_fill(x0, x1, right, glyph(12), 1, attribute);
    } else {
        draw_row_fill(x0, x1, left, glyph(8), 1, attribute);
        // Only a layer 0 box blanks its inside. A layer 1 box leaves those cells alone so that
        // what is already in the row shows through.
        if (layer == 0) draw_row_fill(x0, x1, left + 1, ' ', width - 2, attribute);
        draw_row_fill(x0, x1, right, glyph(9), 1, attribute);
    }

    // The label sits in the top edge and so must be written after it. A one-row horizontal box can
    // carry one too.
    if (y == top && !vline) {
        char label[EDIT_ITEM_MAX + 1];
        const int length = edit_text(box->header.ext, ATTR_CODE_BOXLABEL, label, sizeof label);
        const int inner = width - 2;
        if (length > 0 && inner > 0) {
            const int shown = std::min(length, inner);
            // Centred by default, with an odd spare cell going to the right: 5 characters in 10
            // inner cells start 2 cells in. If both alignment flags are set, left wins.
            int column = left + 1 + (inner - shown) / 2;
            if ((box->flags & BOX_LABEL_LEFT) != 0) column = left + 1;
            else if ((box->flags & BOX_LABEL_RIGHT) != 0) column = right - shown;
            // The window is narrowed to the inner columns, so a label cannot overwrite the
            // corners.
            draw_row_text(std::max(x0, left + 1), std::min(x1, right - 1), column, label, shown, attribute);
        }
    }
}

// ---- Display texts ----------------------------------------------------------------------------

void draw_screen_texts(ScreenRecord* screen, const int* types, int type_count, int y, int x0, int x1) {
    if (screen == nullptr) return;
    const int line = y - screen->line_offset;
    for (TextArea* area = screen->texts; area != nullptr; area = area->next) {
        if (area->line != line || area->text == nullptr) continue;
        if (std::find(types, types + type_count, static_cast<int>(area->type)) == types + type_count) continue;
        if (g_hooks.on_hidden_card != nullptr && g_hooks.on_hidden_card(&area->header)) continue;
        const int column = area->column + screen->column_offset;
        // A frozen area only recolours what is already in the row, so the cells it covers must be
        // drawn first.
        if (area->type == TEXT_FROZEN) {
            draw_row_attr(x0, x1, column, area->length, area->attribute);
            continue;
        }
        // The text may end early with a NUL or fill its whole length without one. An area of 10
        // cells holding "Total" gets 5 characters, then 5 blanks.
        const int length = static_cast<int>(strnlen(area->text, area->length));
        draw_row_text(x0, x1, column, area->text, length, area->attribute);
        if (length < area->length) draw_row_fill(x0, x1, column + length, ' ', area->length - length, area->attribute);
    }
}

// ---- Fields ----------------------------------------------------------------------------------

namespace {

struct WidgetBounds {
    int first_line, last_line, first_column, last_column;  // screen cells of the elements
};

WidgetBounds widget_bounds(const FieldRecord* field) {
    // The limits start reversed so that the first element sets all four. Elements of length 8 at
    // columns 5 and 20 span columns 5 to 27. With no elements the limits stay reversed, so callers
    // need at least one.
    WidgetBounds b{255, 0, 255, 0};
    for (int i = 0; i < field->element_count; ++i) {
        const ElementRecord& e = field->elements[i];
        b.first_line = std::min<int>(b.first_line, e.line);
        b.last_line = std::max<int>(b.last_line, e.line);
        b.first_column = std::min<int>(b.first_column, e.column);
        b.last_column = std::max<int>(b.last_column, e.column + field->length - 1);
    }
    return b;
}

// A box one cell outside the widget's elements, with its label.
void draw_field_border(FieldRecord* field, const uint8_t* item, int y, int x0, int x1) {
    const ScreenRecord* screen = field->header.owner;
    const WidgetBounds b = widget_bounds(field);
    const int top = b.first_line - 1 + screen->line_offset;
    const int bottom = b.last_line + 1 + screen->line_offset;
    const int left = b.first_column - 1 + screen->column_offset;
    const int right = b.last_column + 1 + screen->column_offset;
    if (y < top || y > bottom) return;
    // Byte 0 is the item's length, byte 2 the style and the label starts at byte 4. An item too
    // short to hold a style gets style 0.
    const int style = item[0] >= 3 ? item[2] : 0;
    // The border takes the first element's colours without its underline, which would otherwise
    // run along the frame.
    const uint32_t attribute = (clr_element_attr(&field->elements[0]) & ~static_cast<uint32_t>(UNDERLN)) |
                               scr_box_style_attr(style);
    const int width = right - left + 1;
    auto glyph = [&](int which) { return static_cast<int>(scr_box_glyph(style, which)); };
    if (y == top || y == bottom) {
        const bool is_top = y == top;
        draw_row_fill(x0, x1, left, glyph(is_top ? 5 : 10), 1, attribute);
        draw_row_fill(x0, x1, left + 1, glyph(is_top ? 6 : 11), width - 2, attribute);
        draw_row_fill(x0, x1, right, glyph(is_top ? 7 : 12), 1, attribute);
        if (is_top && item[0] > 4) {
            const char* label = reinterpret_cast<const char*>(item + 4);
            // An item length of 9 leaves at most 5 label bytes. The label may end earlier with a
            // NUL but need not have one.
            const int length = static_cast<int>(strnlen(label, static_cast<size_t>(item[0] - 4)));
            draw_row_text(std::max(x0, left + 1), std::min(x1, right - 1), left + 1, label,
                          std::min(length, width - 2), attribute);
        }
    } else {
        draw_row_fill(x0, x1, left, glyph(8), 1, attribute);
        draw_row_fill(x0, x1, right, glyph(9), 1, attribute);
    }
}

void draw_glyph_if_shown(int x0, int x1, int column, uint8_t glyph, uint32_t attribute) {
    // These marks lie outside the field's own cells, so a blank glyph must not wipe out a
    // neighbour.
    if (glyph != ' ' && glyph != 0) draw_row_fill(x0, x1, column, glyph, 1, attribute);
}

void draw_shift_indicators(FieldRecord* field, const ShiftRecord* shift, int line, int x0, int x1) {
    const ScreenRecord* screen = field->header.owner;
    const WidgetDisplay* d = scr_widget_display_find(field);
    const uint32_t attribute = dsp_element_paint_attr(&field->elements[0]) & ~static_cast<uint32_t>(BLANK);
    // With this option the widget has one track on the line below its last element, and the marks
    // beside single elements are not drawn.
    if ((shift->options & 0x1) != 0) {
        const ElementRecord& last = field->elements[field->element_count - 1];
        if (line != last.line + 1) return;
        // The stored thumb counts from the first cell after the left end, so 0 becomes cell 1. No
        // state, or 255, becomes -1, which shows the whole track as thumb.
        const int thumb = d == nullptr || d->shift_thumb == 255 ? -1 : d->shift_thumb + 1;
        draw_horizontal_track(x0, x1, last.column + screen->column_offset, field->length, thumb, attribute);
        return;
    }
    if (d == nullptr) return;
    for (int i = 0; i < field->element_count; ++i) {
        const ElementRecord& e = field->elements[i];
        if (e.line != line) continue;
        const uint8_t marks = d->shift_marks[static_cast<size_t>(i)];
        const int column = e.column + screen->column_offset;
        // One bit says that the cell beside the element may be used, the other whether there is
        // something to point at. Without the second, glyph 0 is chosen, which is blank by default
        // and leaves the cell alone.
        if (marks & SHIFT_CELL_LEFT_FREE)
            draw_glyph_if_shown(x0, x1, column - 1, scr_indicator_glyph(marks & SHIFT_MARK_LEFT ? 1 : 0), attribute);
        if (marks & SHIFT_CELL_RIGHT_FREE)
            draw_glyph_if_shown(x0, x1, column + field->length,
                                scr_indicator_glyph(marks & SHIFT_MARK_RIGHT ? 2 : 0), attribute);
    }
}

void draw_scroll_indicators(FieldRecord* field, bool bordered, bool shift_bar, int line, int x0, int x1) {
    ScrollView view{};
    if (g_hooks.scroll_view == nullptr || !g_hooks.scroll_view(field, &view)) return;
    const ScreenRecord* screen = field->header.owner;
    const ElementRecord& first = field->elements[0];
    const ElementRecord& last = field->elements[field->element_count - 1];
    const uint32_t attribute = dsp_element_paint_attr(&field->elements[0]) & ~static_cast<uint32_t>(BLANK);
    // In bar mode the whole indicator is one column of glyphs, one per element, and the marks
    // above and below are not used.
    if (view.flags != nullptr && (*view.flags & SCROLL_BAR_MODE) != 0) {
        // A vertical scroll bar one column right of the field.
        const int column = first.column + field->length + screen->column_offset;
        const int thumb = view.thumb != nullptr ? *view.thumb : 255;
        for (int i = 0; i < field->element_count; ++i) {
            const ElementRecord& e = field->elements[i];
            if (e.line != line) continue;
            // The first element gets the top end and the last the bottom end. A thumb of 0 falls
            // on the second element, and 255 turns all the elements between into thumb.
            int glyph = 6;
            if (i == 0) glyph = 4;
            else if (i == field->element_count - 1) glyph = 5;
            else if (thumb > 254 || i + 1 == thumb + 2) glyph = 7;
            draw_row_fill(x0, x1, column, scr_scale_glyph(glyph), 1, attribute);
        }
        return;
    }
    // A border or a shift bar already occupies the lines where these marks would go.
    if (bordered || shift_bar || view.marks == nullptr) return;
    const bool above = line == first.line - 1;
    const bool below = line == last.line + 1;
    if (!above && !below) return;
    for (int i = 0; i < field->length; ++i) {
        // The high bits (0x10 above, 0x20 below) allow use of the cell, the low bits (0x01, 0x02)
        // choose the arrow. A value of 0x11 puts glyph 5, an up arrow by default, above that
        // column. `marks` must hold one byte per column of the field.
        const uint8_t m = view.marks[i];
        const int column = first.column + i + screen->column_offset;
        if (above && (m & 0x10)) draw_glyph_if_shown(x0, x1, column, scr_indicator_glyph(m & 0x01 ? 5 : 4), attribute);
        if (below && (m & 0x20)) draw_glyph_if_shown(x0, x1, column, scr_indicator_glyph(m & 0x02 ? 6 : 4), attribute);
    }
}

void draw_scale(FieldRecord* field, ElementRecord* e, int y, int x0, int x1) {
    const ScreenRecord* screen = field->header.owner;
    ScaleView view{-1, 0, 0, field->length};
    // If the hook refuses, the view goes back to its starting values, whatever the hook may have
    // written into it.
    if (g_hooks.scale_view != nullptr && !g_hooks.scale_view(field, &view)) view = ScaleView{-1, 0, 0, field->length};
    char text[64];
    scr_scale_value_text(e, view.minimum, view.decimals, text, sizeof text);
    const int length = static_cast<int>(std::strlen(text));
    const uint32_t attribute = dsp_element_paint_attr(e) & ~static_cast<uint32_t>(BLANK);
    const int line = y - screen->line_offset;
    const int column = e->column + screen->column_offset;
    if (field->widget_type == WT_HSCALE) {
        if (line == e->line) draw_horizontal_track(x0, x1, column, field->length, view.thumb, attribute);
        if (line == e->line - 1 && length <= screen->columns) {
            // The value stands one line above the track, centred on the thumb, or on the middle of
            // the field when there is none. With column 10, thumb 6 and a text of 3 characters it
            // starts at column 15.
            const int centre = view.thumb >= 0 ? column + view.thumb : column + field->length / 2;
            draw_row_text(x0, x1, centre - length / 2, text, length, attribute);
        }
        return;
    }
    // At least two lines, so that the track has both its ends.
    const int lines = std::max(view.track_lines, 2);
    const int offset = line - e->line;
    if (offset < 0 || offset >= lines) return;
    int glyph = 6;
    if (offset == 0) glyph = 4;
    else if (offset == lines - 1) glyph = 5;
    else if (view.thumb < 0 || offset == view.thumb) glyph = 7;
    draw_row_fill(x0, x1, column, scr_scale_glyph(glyph), 1, attribute);
    // The value ends in the cell just left of the thumb.
    if (view.thumb >= 0 && offset == view.thumb) draw_row_text(x0, x1, column - length, text, length, attribute);
}

// The element's own cells: its text, then the marks of its widget type.
void draw_element_text(FieldRecord* field, ElementRecord* e, int x0, int x1) {
    const ScreenRecord* screen = field->header.owner;
    const int type = field->widget_type;
    int column = e->column + screen->column_offset;
    int width = field->length;
    const bool boxed = type == WT_RADIO_BUTTON || type == WT_CHECK_BOX;
    // Radio buttons and check boxes give their first four cells to the mark, so the text has four
    // fewer and starts four further right.
    if (boxed) width -= 4;
    const int text_column = boxed ? column + 4 : column;
    uint32_t attribute = dsp_element_paint_attr(e);
    const int display_length = fld_display_length(field);
    // A shift offset beyond the text is cut to its length, which leaves nothing to show instead of
    // reading past the end.
    const int offset = std::min(shift_offset(field), display_length);
    const char* text = e->text != nullptr ? e->text : "";
    const int available = e->text != nullptr ? std::max(0, display_length - offset) : 0;

    if (width > 0) {
        if ((attribute & BLANK) != 0) {
            // A non-display field shows its echo character over its text's extent.
            const uint8_t* echo_item = edit_find(field->header.ext, ATTR_CODE_PWDCHAR);
            const char echo = echo_item != nullptr && echo_item[0] >= 3 ? static_cast<char>(echo_item[2]) : ' ';
            attribute &= ~static_cast<uint32_t>(BLANK);
            const int length = std::min<int>(field->length, display_length);
            int from = 0;
            // Starting with `to` below `from` stands for no text, so an empty or all-blank field
            // gets no echo characters and its length is not given away by trailing blanks.
            int to = -1;
            if (e->text != nullptr && length > 0) {
                // The padding of right-justified text is on the left, so leading blanks are
                // skipped and trailing ones count. "  ab" echoes in cells 2 and 3, while "ab  " in
                // another field echoes in cells 0 and 1.
                if ((e->protect & PROT_RTJUST) != 0) {
                    while (from < length && text[from] == ' ') ++from;
                    to = length - 1;
                } else {
                    to = length - 1;
                    while (to >= 0 && text[to] == ' ') --to;
                }
            }
            draw_row_fill(x0, x1, text_column, ' ', width, attribute);
            if (to >= from) draw_row_fill(x0, x1, text_column + from, echo, std::min(to - from + 1, width - from), attribute);
        } else {
            // With 30 characters of text, an offset of 5 and a width of 10, characters 5 to 14 are
            // shown. The last limit is the size of `value`.
            const int shown = std::min({width, available, SCR_IMAGE_CELLS});
            char value[SCR_IMAGE_CELLS];
            const char* from = text + (e->text != nullptr ? offset : 0);
            // Control characters are replaced before draw_row_text translates the value for the
            // display.
            for (int i = 0; i < shown; ++i) value[i] = scr_value_shown_char(from[i]);
            draw_row_text(x0, x1, text_column, value, shown, attribute);
            if (shown < width) draw_row_fill(x0, x1, text_column + shown, ' ', width - shown, attribute);
        }
        // The mnemonic character's cell: a menu item's takes the accelerator
        // attribute unless it is the entered field; another element's the
        // accelerator masks when the cursor may stop there.
        if (e->text != nullptr) {
            // The search covers the whole value, not just the visible part, and needs a
            // NUL-terminated copy of it.
            char terminated[SCR_IMAGE_CELLS + 1];
            const int n = std::min(display_length, SCR_IMAGE_CELLS);
            std::memcpy(terminated, e->text, static_cast<size_t>(n));
            terminated[n] = '\0';
            const int index = edit_mnemonic_index(e, terminated);
            // The index counts from the start of the value, so the shift is taken off: index 7
            // with offset 5 is the third text cell.
            const int x = text_column + index - offset;
            // The cell is changed directly, without the clipping of the draw_row functions, so its
            // column must be checked here against the text, the allowed columns and the array. A
            // negative index means no mnemonic.
            if (index >= 0 && x >= text_column && x < text_column + width && x >= std::max(x0, 0) &&
                x <= std::min(x1, SCR_IMAGE_CELLS - 1)) {
                uint32_t& cell = g_image.attrs[static_cast<size_t>(x)];
                if ((e->input & INPUT_MENU) != 0 && !is_entered_field(field)) {
                    cell |= static_cast<uint32_t>(opt_get(MB_ACCATT));
                } else if (can_enter(e)) {
                    // Keep first, then set, then swap. With cell 0x0107, keep 0xFFFF, set 0x0020
                    // and swap 0x0001 the steps give 0x0107, 0x0127 and 0x0126.
                    cell = ((cell & static_cast<uint32_t>(opt_get(AC_KEEPATTRS))) |
                            static_cast<uint32_t>(opt_get(AC_SETATTRS))) ^ static_cast<uint32_t>(opt_get(AC_SWATTRS));
                }
            }
        }
    }

    const bool selected = (e->protect & PROT_SELECTED) != 0;
    if (type == WT_TEXT && g_hooks.group_mark != nullptr) {
        GroupMarkView mark{};
        // Only the visible part of the text is looked at. An element that shows nothing but blanks
        // gets no group mark.
        bool blank = true;
        for (int i = 0; i < available && i < field->length; ++i)
            if (text[offset + i] != ' ') blank = false;
        if (g_hooks.group_mark(e, &mark) && mark.has_mark && !blank) {
            const uint8_t glyph = static_cast<uint8_t>(video_entry_byte(mark.selected ? VID_SELECTED_MARK
                                                                                      : VID_UNSELECTED_MARK, 0));
            // The mark lies `column_offset` cells left of the element and takes the element's
            // attribute when it has none of its own.
            draw_row_fill(x0, x1, column - mark.column_offset, glyph != 0 ? glyph : ' ', 1,
                          mark.attribute != 0 ? mark.attribute : attribute);
        }
    } else if (boxed) {
        const bool radio = type == WT_RADIO_BUTTON;
        // Gives "(x) " or "[X] ", with a blank in the middle when not selected. The fourth cell
        // separates the mark from the text.
        const char marks[5] = {radio ? '(' : '[', selected ? (radio ? 'x' : 'X') : ' ', radio ? ')' : ']', ' ', 0};
        draw_row_text(x0, x1, column, marks, 4, attribute & ~static_cast<uint32_t>(BLANK));
    } else if (type == WT_OPTION_MENU || type == WT_COMBO_BOX) {
        const int glyph = video_entry_byte(VID_DROPDOWN_MARK, 0);
        // The mark goes in the cell just right of the field, so it does not cover the value.
        draw_row_fill(x0, x1, column + field->length, glyph != 0 ? glyph : 'v', 1, attribute & ~static_cast<uint32_t>(BLANK));
    }
}

}  // namespace

void draw_widget_line(FieldRecord* field, int y, int x0, int x1) {
    // The helpers read the first and last element without a test of their own, so a widget without
    // elements must stop here.
    if (field == nullptr || field->element_count == 0 || field->elements == nullptr) return;
    ScreenRecord* screen = field->header.owner;
    if (screen == nullptr) return;
    const WidgetBounds b = widget_bounds(field);
    const int line = y - screen->line_offset;
    // A vertical scale runs below its element's line, so the element bounds say nothing about the
    // rows it covers. Other widgets reach at most one cell beyond their elements, for a border, a
    // track or marks.
    if (field->widget_type != WT_VSCALE) {
        if (line < b.first_line - 1 || line > b.last_line + 1) return;
        const int left = b.first_column - 1 + screen->column_offset;
        const int right = b.last_column + 1 + screen->column_offset;
        if (right < x0 || left > x1) return;
    }

    const uint8_t* border = edit_find(field->header.ext, ATTR_CODE_FLDBORDER);
    // The border is drawn first, so indicators and element text written later win where they share
    // a cell.
    if (border != nullptr) draw_field_border(field, border, y, x0, x1);

    // No shift or scroll indicators are drawn while the layout is being changed.
    if ((screen->flags & SCR_LAYOUT_CHANGE) == 0) {
        const ShiftRecord* shift = scrimage_shift_of(field);
        if (shift != nullptr) draw_shift_indicators(field, shift, line, x0, x1);
        if (field->scroll != nullptr && field->widget_type != WT_LIST_BOX && field->widget_type != WT_COMBO_BOX) {
            const bool shift_bar = shift != nullptr && (shift->options & 0x1) != 0;
            draw_scroll_indicators(field, border != nullptr, shift_bar, line, x0, x1);
        }
    }

    for (int i = 0; i < field->element_count; ++i) {
        ElementRecord* e = &field->elements[i];
        // Scales are called for any row and test the line themselves, because their value text or
        // track lies on other lines than the element's.
        if (field->widget_type == WT_HSCALE || field->widget_type == WT_VSCALE) {
            draw_scale(field, e, y, x0, x1);
        } else if (e->line == line) {
            draw_element_text(field, e, x0, x1);
        }
    }
}

void draw_screen_fields(ScreenRecord* screen, int y, int x0, int x1) {
    if (screen == nullptr || screen->elements == nullptr) return;
    const bool edit = screen_in_edit_mode(screen);
    FieldRecord* current = screen->current_element != nullptr ? screen->current_element->field : nullptr;
    bool current_shown = false;
    for (int n = 1; n <= screen->element_count; ++n) {
        ElementRecord* e = screen->elements[n - 1];
        // The list holds elements, so a widget with several occurrences turns up several times.
        // Acting only on the first element draws it once.
        if (e == nullptr || e->field == nullptr || e != &e->field->elements[0]) continue;
        FieldRecord* field = e->field;
        if (!edit && (field->widget_flags & WIDGET_HIDDEN_MASK) != 0) continue;
        if (g_hooks.on_hidden_card != nullptr && g_hooks.on_hidden_card(&field->header)) continue;
        // The tabs of a deck that conceals them or is hidden are not drawn.
        if (field->widget_type == WT_TAB_CARD && tab_card_is_disabled(field) != 0) continue;
        // Grid columns are drawn by their grid.
        if ((field->widget_flags & WIDGET_GRID_COLUMN) != 0) continue;
        // The current field is put off to the end so that it lies over any field it overlaps. This
        // comes after the hidden tests, so a hidden current field is not drawn.
        if (field == current) {
            current_shown = true;
            continue;
        }
        draw_widget_line(field, y, x0, x1);
    }
    if (current_shown) {
        draw_widget_line(current, y, x0, x1);
    } else if (current != nullptr && g_hooks.grid_of_column != nullptr && g_hooks.grid_line != nullptr) {
        // The loop passed over the current field, as it does with a grid column. draw_screen_boxes
        // left out the grid that holds it, so the grid is drawn here, on top of the other fields.
        BoxObject* grid = g_hooks.grid_of_column(current);
        if (grid != nullptr && (edit || (grid->flags & BOX_HIDDEN_MASK) == 0)) g_hooks.grid_line(grid, y, x0, x1);
    }
}

// Gives the element's text without surrounding blanks, or the formatted minimum when there is no
// text or only blanks. The buffer is always NUL-terminated, and a result too long for it is cut.
char* scr_scale_value_text(const ElementRecord* element, long minimum, int decimals, char* buffer, size_t size) {
    if (buffer == nullptr || size == 0) return buffer;
    buffer[0] = '\0';
    const FieldRecord* field = element != nullptr ? element->field : nullptr;
    if (field != nullptr && element->text != nullptr) {
        // One byte is kept back for the terminating NUL.
        const int length = std::min(fld_display_length(field), static_cast<int>(size) - 1);
        int from = 0;
        int to = length - 1;
        while (from <= to && element->text[from] == ' ') ++from;
        while (to >= from && element->text[to] == ' ') --to;
        if (to >= from) {
            std::memcpy(buffer, element->text + from, static_cast<size_t>(to - from + 1));
            buffer[to - from + 1] = '\0';
            return buffer;
        }
    }
    // Limits the zero padding below to 21 characters, well within `digits`.
    decimals = clamp(decimals, 0, 20);
    char digits[64];
    // Padding to decimals + 1 digits leaves a digit in front of the point: a minimum of 5 with 2
    // decimals becomes "005" and then "0.05", and 150 with 1 decimal becomes "15.0".
    std::snprintf(digits, sizeof digits, "%0*ld", decimals + 1, minimum);
    std::string text(digits);
    if (decimals > 0) text.insert(text.size() - static_cast<size_t>(decimals), 1, '.');
    std::snprintf(buffer, size, "%s", text.c_str());
    return buffer;
}
