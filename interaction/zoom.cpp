// Zoom levels over the arrays of a screen; see zoom.h.
#include "interaction/zoom.h"

#include <algorithm>
#include <vector>

#include "foundation/video.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/indicators.h"
#include "screens/inquire.h"
#include "screens/occur.h"
#include "screens/options.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/viewport.h"
#include "screens/winselect.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_window.h"

namespace {

constexpr int kBorderAllowance = 3;      // border and a blank column on the left, one on the right
constexpr int kWideBorderAllowance = 5;  // when the video's flag word asks for a wider border
constexpr int kFirstColumn = 2;
constexpr int kNoZoomForm = -3;

// A zoom level. The first one zooms arrays of the underlying screen; a
// level above it zooms one array of the level below, whose window is then
// its screen.
struct ZoomLevel {
    ScreenRecord* window = nullptr;  // the zoom window
    ScreenRecord* under = nullptr;   // the screen zoomed: the underlying screen or the level below
    int arrays = 0;
    int rows = 0;
    int occurrences_before = 0;      // the zoomed array's occurrence count when the level opened
    bool owns_store = false;         // the zoom fields hold the stores (the level is current)
    FieldRecord* under_fields[255] = {};
    FieldRecord* zoom_fields[255] = {};
    FieldRecord* base_fields[255] = {};  // the arrays of the underlying screen they stand for
    FieldRecord* zoomed = nullptr;   // the field ZOOM was pressed on
    // Where the cursor stood in the zoom when it was last noted.
    int column = 0;                  // index of the array
    int occurrence = 1;
    int offset = 0;                  // cursor column in the field
};
// The open levels, the first one lowest; the top one is the current zoom.
std::vector<ZoomLevel> g_zoom_levels;
bool g_closing = false;              // a level's window is being closed

bool open_level() { return !g_zoom_levels.empty(); }
ZoomLevel& top_level() { return g_zoom_levels.back(); }
ScreenRecord* base_screen() { return g_zoom_levels.front().under; }

// Display rows and columns a zoom window may use.
void usable_size(int* rows, int* columns) {
    if (opt_get(ZM_DISPLAY) != 0) {
        *rows = 254;
        *columns = 254;
        return;
    }
    *rows = scr_display_lines();
    *columns = scr_display_columns();
    if (*rows >= 254 && *columns >= 254) {
        // A presentation layer without a character grid: a standard terminal's size.
        *rows = 29;
        *columns = 80;
    }
}

// The width a field's value takes in full: its shifting length, else its length.
int full_width(const FieldRecord* field) { return std::max<int>(fld_display_length(field), field->length); }

bool zoom_shifts(const FieldRecord* field) { return full_width(field) > field->length; }

// Columns a field's selection mark takes beside it (a member of a group drawn
// with check-box marks); 0 for any other field.
int indicator_width(const FieldRecord* field) {
    return field->element_count > 0 ? grp_marker_offset(&field->elements[0]) : 0;
}

int zoom_first_field_number(const FieldRecord* field) {
    return field->elements != nullptr ? field->elements[0].field_number : 0;
}

// The arrays of the field's synchronised ring, lowest field number first.
int ring_fields(FieldRecord* field, FieldRecord** out) {
    int n = 0;
    ScrollArray* start = field->scroll;
    ScrollArray* a = start;
    do {
        if (a->field != nullptr && n < 255) out[n++] = a->field;
        a = a->ring_next;
    } while (a != nullptr && a != start);
    std::sort(out, out + n, [](const FieldRecord* x, const FieldRecord* y) {
        return zoom_first_field_number(x) < zoom_first_field_number(y);
    });
    return n;
}

ElementRecord* zoom_first_element(FieldRecord* field) { return field != nullptr ? &field->elements[0] : nullptr; }

// Gives an array the top occurrence of the level it is switched with. A
// presentation layer hears of an array whose top changed (its occurrence
// count again, between a hold and a release of its display updates).
void top_take(ScrollArray* to, int top) {
    const int elements = to->field != nullptr ? to->field->element_count : 1;
    const int last_top = to->maximum == SCRL_UNLIMITED ? top : std::max(1, to->maximum - elements + 1);
    top = std::clamp(top, 1, std::max(1, last_top));
    if (to->first_shown == top) return;
    to->first_shown = top;
    ControlHook hook = xi_control_hook();
    if (hook == nullptr || to->field == nullptr) return;
    hook(PI_CTL_HOLD_ELEMENTS, 1, nullptr);
    hook(PI_CTL_OCCURRENCE_COUNT, to->occurrences, zoom_first_element(to->field));
    hook(PI_CTL_HOLD_ELEMENTS, 0, nullptr);
}

// Puts `in` in the place of `out` in out's synchronised ring. A zoom that
// shows one array of a group stands in the group's ring meanwhile, so lines
// inserted or deleted in the zoom move the other arrays of the group too.
void ring_swap(ScrollArray* out, ScrollArray* in) {
    if (out->ring_next == nullptr || out->ring_next == out) return;
    ScrollArray* before = out;
    while (before->ring_next != out) before = before->ring_next;
    before->ring_next = in;
    in->ring_next = out->ring_next;
    out->ring_next = out;
}

// The zoom array of column i takes the store of the array it shows, which
// first saves what its elements show.
void store_to_zoom(size_t index) {
    ZoomLevel& level = g_zoom_levels[index];
    if (level.owns_store) return;
    for (int i = 0; i < level.arrays; ++i) {
        ScrollArray* u = level.under_fields[i]->scroll;
        ScrollArray* z = level.zoom_fields[i]->scroll;
        {
            ScrCurrentScope on(level.under);
            scrl_ring_save(u);
        }
        z->method = u->method;
        z->handle = u->handle;
        z->occurrences = u->occurrences;
        top_take(z, u->first_shown);
        z->flags = static_cast<uint8_t>(z->flags & ~SCRL_LAST_USED_VALID);
    }
    if (level.arrays == 1 && level.under_fields[0]->scroll->ring_next != level.under_fields[0]->scroll)
        ring_swap(level.under_fields[0]->scroll, level.zoom_fields[0]->scroll);
    ScrCurrentScope on(level.window);
    for (int i = 0; i < level.arrays; ++i) scrl_field_show(zoom_first_element(level.zoom_fields[i]));
    level.owns_store = true;
    if (index > 0) g_zoom_levels[index - 1].owns_store = false;
}

// The other way: the zoom fields' elements into the store, which goes back to
// the arrays below; they show it again.
void store_to_under(size_t index) {
    ZoomLevel& level = g_zoom_levels[index];
    if (!level.owns_store) return;
    {
        ScrCurrentScope on(level.window);
        for (int i = 0; i < level.arrays; ++i) scrl_onscreen_save(level.zoom_fields[i]->scroll);
    }
    if (level.arrays == 1)
        ring_swap(level.zoom_fields[0]->scroll, level.under_fields[0]->scroll);
    ScrCurrentScope on(level.under);
    for (int i = 0; i < level.arrays; ++i) {
        ScrollArray* u = level.under_fields[i]->scroll;
        ScrollArray* z = level.zoom_fields[i]->scroll;
        u->handle = z->handle;
        u->occurrences = z->occurrences;
        u->flags = static_cast<uint8_t>(u->flags & ~SCRL_LAST_USED_VALID);
        z->handle = nullptr;  // not the zoom array's to free
        z->method = nullptr;
        top_take(u, z->first_shown);
        scrl_field_show(zoom_first_element(level.under_fields[i]));
        fld_scroll_indicators_mark(zoom_first_element(level.under_fields[i]));
    }
    level.owns_store = false;
    if (index > 0) g_zoom_levels[index - 1].owns_store = true;
}

// All levels give the store back, down to the underlying screen.
void store_to_base() {
    for (size_t k = g_zoom_levels.size(); k-- > 0;) store_to_under(k);
}

// The index of a zoom field of a level, or -1.
int zoom_column_of(const ZoomLevel& level, const FieldRecord* field) {
    for (int i = 0; i < level.arrays; ++i)
        if (level.zoom_fields[i] == field) return i;
    return -1;
}

// Notes the level's current field, occurrence and cursor column.
void note_position(ZoomLevel& level) {
    ElementRecord* e = level.window->current_element;
    const int column = e != nullptr ? zoom_column_of(level, e->field) : -1;
    if (column < 0) return;
    level.column = column;
    level.occurrence = fld_elem_occurrence(e);
    level.offset = fld_cursor_column(e->field);
}

// The cursor to an occurrence and column of the field, on its own screen. The
// field becomes current without a cursor move of its own: the move under way
// (the key being processed) goes on from there.
void zoom_cursor_to(FieldRecord* field, int occurrence, int offset) {
    if (field == nullptr || field->scroll == nullptr) return;
    const int n = scrl_goto_occurrence(field->scroll, occurrence);
    ScreenRecord* s = field->header.owner;
    if (n <= 0 || s == nullptr || n > s->element_count) return;
    s->current_element = s->elements[n - 1];
    fld_cursor_column_set(field, std::min(offset, std::max(0, field->length - 1)));
}

// The attribute records a zoom field keeps of the field it shows: the ones
// that govern how a value is edited and shown (masks, formats, colours by
// name and the like); names, functions, help and links stay behind. Of the
// add-in records ('>') the field's shifting width goes only when it shifts at
// full length in the zoom, its length only when that changed, and two more
// never.
constexpr uint8_t kZoomKeptCodes[] = {12, 43, 45, 52, 55, 56, 57, 62, 64, 83, 84, 97, 101};
constexpr uint8_t kZoomAddinCode = 62;
constexpr uint8_t kAddinShiftWidth = 13;
constexpr uint8_t kAddinLength = 14;
constexpr uint8_t kAddinNever[] = {15, 16};

void zoom_attributes_keep(FieldRecord* field, bool shifts_full, bool length_changed) {
    const uint8_t* items = edit_list_of(field->header.ext);
    if (items == nullptr) return;
    std::vector<uint8_t> kept;
    for (const uint8_t* p = items; *p != 0; p += *p) {
        const uint8_t code = p[1];
        if (std::find(std::begin(kZoomKeptCodes), std::end(kZoomKeptCodes), code) == std::end(kZoomKeptCodes))
            continue;
        if (code == kZoomAddinCode && p[0] >= 3) {
            const uint8_t sub = p[2];
            if (sub == kAddinShiftWidth && shifts_full) continue;
            if (sub == kAddinLength && !length_changed) continue;
            if (std::find(std::begin(kAddinNever), std::end(kAddinNever), sub) != std::end(kAddinNever)) continue;
        }
        kept.insert(kept.end(), p, p + *p);
    }
    kept.push_back(0);
    edit_list_set(&field->header.ext, kept.data(), kept.size());
}

// A new field of the zoom window showing `rows` occurrences of the
// underlying field from (line, column), `length` columns long.
FieldRecord* zoom_widget(ScreenRecord* window, FieldRecord* under, int line, int column, int length, int rows,
                         bool shifts_full) {
    FieldRecord model{};
    model.header.kind = OBJ_KIND_WIDGET;
    model.header.ext = under->header.ext;  // the attribute list and shifting data are copied from it
    model.widget_flags = under->widget_flags;
    model.widget_type = under->widget_type;
    model.length = static_cast<uint8_t>(length);
    model.element_count = static_cast<uint8_t>(rows);
    std::vector<ElementRecord> elements(static_cast<size_t>(rows), under->elements[0]);
    for (int r = 0; r < rows; ++r) {
        ElementRecord& e = elements[static_cast<size_t>(r)];
        e.line = static_cast<uint8_t>(line + r);
        e.column = static_cast<uint8_t>(column);
        e.field = &model;
        e.text = nullptr;
    }
    model.elements = elements.data();
    // fld_widget_copy would carry the scroll pointer's array over; the zoom
    // makes its own.
    model.scroll = nullptr;
    FieldRecord* copy = fld_widget_copy(window, &model);
    if (copy != nullptr) zoom_attributes_keep(copy, shifts_full, length != under->length);
    return copy;
}

// A shifting field that is no array gets a scroll record of one occurrence
// and no scroll increment, so that its whole value can be zoomed. False when
// the field does not shift or the record cannot be made.
bool shift_array_make(FieldRecord* field) {
    if ((field->widget_flags & WIDGET_SHIFTING) == 0 || field->element_count != 1) return false;
    ScrCurrentScope on(field->header.owner);
    ScrollArray* a = fld_scrolling_new(field, 1, 0, 1);
    if (a == nullptr) return false;
    a->step = 0;
    return true;
}

// Closes the top level; the store goes to the level below, or the
// underlying screen.
void close_top() {
    const size_t index = g_zoom_levels.size() - 1;
    store_to_under(index);
    const ZoomLevel level = g_zoom_levels[index];
    if (ScrollArray* u = level.zoomed != nullptr ? level.zoomed->scroll : nullptr) {
        ScrCurrentScope on(level.under);
        scrl_ring_set_occurrences(u, zoom_rows_shown(level.zoomed, level.occurrences_before));
        fld_scroll_indicators_mark(zoom_first_element(level.zoomed));
    }
    g_closing = true;
    if (scr_current() != level.window) scr_set_current(level.window);
    level.window->flags &= ~SCR_ZOOM;
    const int internal = scr_open_internal_set(1);
    sm_close_window();
    scr_open_internal_set(internal);
    g_closing = false;
    if (index == 0) level.under->flags &= ~SCR_ACTIVE_ZOOM;
    level.under->flags |= SCR_REDRAW;
    g_zoom_levels.pop_back();
}

// Brings the levels up to `index` back from the underlying screen, their
// windows on top in order, and makes that level current.
void raise_levels(size_t index) {
    for (size_t k = 0; k <= index; ++k) {
        store_to_zoom(k);
        scr_set_current(g_zoom_levels[k].window);
    }
}

}  // namespace

int zoom_mode(FieldRecord* field) {
    ScreenRecord* s = scr_current();
    ScrollArray* a = field != nullptr ? field->scroll : nullptr;
    // The zoom option word and the default mode are behaviour options, set by
    // sm_option and the set-up files.
    const int options = opt_get(ZM_SC_OPTIONS);
    int mode = ZOOM_MODE_NONE;
    const bool zoomable = a != nullptr && options != 0 && a->step != 0 && a->maximum >= field->element_count &&
                          (s == nullptr || (s->flags & SCR_ZOOM) == 0) && gw_field_grid(field) == nullptr;
    if (zoomable) {
        if ((options & ZOOM_OPT_SYNCHRONISED) != 0 && a->ring_next != nullptr && a->ring_next != a)
            mode = ZOOM_MODE_SYNCHRONISED;
        else if (a->maximum > field->element_count)
            mode = ZOOM_MODE_ARRAY;
    }
    if (field == nullptr || !zoom_shifts(field)) return mode;
    int rows = 0;
    int columns = 0;
    usable_size(&rows, &columns);
    if (field->length + indicator_width(field) >= columns - 4) return mode;
    if ((options & ZOOM_OPT_SHIFTING) != 0) mode += ZOOM_MODE_FULL_WIDTH;
    return mode == ZOOM_MODE_NONE ? opt_get(ZM_SH_OPTIONS) : mode;
}

bool zoom_layout(FieldRecord* field, int mode, ZoomLayout* layout) {
    if (field == nullptr || field->scroll == nullptr || layout == nullptr) return false;
    int rows = 0;
    int columns = 0;
    usable_size(&rows, &columns);
    const VideoDerived* video = video_derived();
    const int border =
        (video->flags & VIDEO_FLAG_WIDE_ZOOM_BORDER) != 0 ? kWideBorderAllowance : kBorderAllowance;
    auto totals = [&](int from, int count) {
        layout->short_total = border;
        layout->full_total = border;
        for (int i = from; i < from + count; ++i) {
            const int indicator = indicator_width(layout->fields[i]);
            layout->short_total += layout->fields[i]->length + indicator + 1;
            layout->full_total += full_width(layout->fields[i]) + indicator + 1;
        }
    };
    layout->mode = mode;
    if ((mode & ZOOM_OPT_SYNCHRONISED) != 0) {
        layout->arrays = ring_fields(field, layout->fields);
    } else {
        layout->arrays = 1;
        layout->fields[0] = field;
    }
    layout->current = 0;
    for (int i = 0; i < layout->arrays; ++i)
        if (layout->fields[i] == field) layout->current = i;
    totals(0, layout->arrays);
    if (layout->arrays > 1 && layout->short_total > columns) layout->mode &= ~ZOOM_OPT_SYNCHRONISED;
    if ((layout->mode & ZOOM_OPT_SYNCHRONISED) == 0 || layout->arrays == 1) {
        layout->fields[0] = field;
        layout->arrays = 1;
        layout->current = 0;
        totals(0, 1);
    } else if (layout->full_total > columns) {
        layout->full_total = layout->short_total - field->length + full_width(field);
    } else {
        layout->mode |= ZOOM_MODE_FULL_WIDTH;
        layout->short_total = layout->full_total;
    }
    layout->width = std::min(columns, layout->full_total);
    const int maximum = field->scroll->maximum;
    layout->height = maximum >= rows ? rows : maximum + 4;
    layout->height = std::min(rows, layout->height);
    return true;
}

int zoom_rows_shown(FieldRecord* field, int count) {
    ScrollArray* a = field != nullptr ? field->scroll : nullptr;
    if (a == nullptr) return count;
    int rows = std::max(count, scrl_array_last_used(a));
    ScreenRecord* s = scr_current();
    if (s != nullptr && s->current_element != nullptr && s->current_element->field == field)
        rows = std::max(rows, fld_elem_occurrence(s->current_element));
    return std::min(rows, a->maximum);
}

namespace {

// Opens a level in a mode over an array of the current screen: the
// underlying screen, or the top level for a level above it.
int open_level_over(FieldRecord* field, int occurrence, int mode) {
    ScreenRecord* under = scr_current();
    if (field == nullptr || under == nullptr || mode == ZOOM_MODE_NONE) return 0;
    if (open_level() && under != top_level().window) return 0;
    ZoomLayout layout{};
    if (!zoom_layout(field, mode, &layout)) return 0;
    int usable_rows = 0;
    int usable_columns = 0;
    usable_size(&usable_rows, &usable_columns);
    ScrollArray* array = field->scroll;
    if (occurrence == 0) {
        occurrence = under->current_element != nullptr && under->current_element->field == field
                         ? fld_elem_occurrence(under->current_element)
                         : array->first_shown;
    }
    const int offset = under->current_element != nullptr && under->current_element->field == field
                           ? fld_cursor_column(field)
                           : 0;
    const int occurrences_before = array->occurrences;

    // An open ends the zoom, or takes it up when the open runs no entry and
    // exit processing.
    scr_window_hooks().zoom_end = zoom_end;
    scr_window_hooks().zoom_resume = zoom_resume;
    scr_window_hooks().zoom_relink = zoom_relink;
    const int internal = scr_open_internal_set(1);
    const int opened = sm_r_at_cur(ZOOM_FORM_NAME);
    scr_open_internal_set(internal);
    ScreenRecord* window = scr_current();
    if (opened != 0 || window == under) return opened != 0 ? opened : kNoZoomForm;
    // The zoom form window keeps its keys as a dialog does.
    window->flags |= SCR_DIALOG;
    auto fail = [&](int code) {
        window->flags &= ~SCR_ZOOM;
        sm_close_window();
        ScrollArray* a = field->scroll;
        if (a != nullptr) {
            ScrCurrentScope on(under);
            scrl_ring_set_occurrences(a, occurrences_before);
        }
        return code;
    };
    if (window->element_count != 1 || window->elements[0] == nullptr) return fail(kNoZoomForm);

    // Rows: as many as the display takes when the array is longer.
    int rows = 0;
    int first_line = 1;
    int anchor_line = 0;
    if (usable_rows - 4 < array->maximum) {
        rows = usable_rows - 5;
        first_line = 2;
        anchor_line = usable_rows - 2;
    } else {
        rows = array->maximum;
        anchor_line = rows + 2;
    }
    if (rows < 1 || scr_size_set(window, layout.height, layout.width) < 0) return fail(-1);
    // The zoom shows the array in the colours of the screen it belongs to.
    window->background = under->background;
    ElementRecord* anchor = window->elements[0];
    anchor->line = static_cast<uint8_t>(anchor_line);
    anchor->column = static_cast<uint8_t>(kFirstColumn);

    ZoomLevel level;
    level.window = window;
    level.under = under;
    level.rows = rows;
    level.zoomed = field;
    level.occurrences_before = occurrences_before;
    int column = kFirstColumn;
    const bool full = (layout.mode & ZOOM_MODE_FULL_WIDTH) != 0;
    for (int i = 0; i < layout.arrays; ++i) {
        FieldRecord* u = layout.fields[i];
        int length = full ? full_width(u) : u->length;
        if (u == field) length += layout.full_total - layout.short_total;
        length = std::min(length, layout.width - 2 - column);
        if (length < 1) break;
        FieldRecord* z = zoom_widget(window, u, first_line, column, length, rows, full && zoom_shifts(u));
        if (z == nullptr) return fail(-5);
        level.under_fields[i] = u;
        level.zoom_fields[i] = z;
        const ZoomLevel* below = open_level() ? &top_level() : nullptr;
        const int below_column = below != nullptr ? zoom_column_of(*below, u) : -1;
        level.base_fields[i] = below == nullptr ? u : below_column >= 0 ? below->base_fields[below_column] : nullptr;
        if (level.base_fields[i] == nullptr) return fail(-5);
        level.arrays = i + 1;
        column += length + indicator_width(u) + 1;
    }
    scr_fixup_structure(window);
    // Each zoom field gets an array of its own that works on the underlying
    // array's store; the zoom's arrays scroll together.
    scr_set_current(window);
    for (int i = 0; i < level.arrays; ++i) {
        FieldRecord* z = level.zoom_fields[i];
        ScrollArray* u = level.under_fields[i]->scroll;
        ScrollArray* za = fld_scrolling_new(z, u->maximum, u->flags & (SCRL_BAR_MODE | SCRL_NO_INDICATORS | SCRL_CIRCULAR),
                                            rows > 1 ? rows - 1 : 1);
        if (za == nullptr) return fail(-5);
        if (za->method != nullptr && za->handle != nullptr) {
            ScrollRequest request{};
            scrl_request_fill(&request, za, nullptr);
            za->method(&request, SCRL_OP_FREE);
        }
        za->handle = nullptr;
        za->first_shown = u->first_shown;
    }
    for (int i = 0; i < level.arrays; ++i) {
        ScrollArray* za = level.zoom_fields[i]->scroll;
        za->ring_next = level.zoom_fields[(i + 1) % level.arrays]->scroll;
    }
    window->flags |= SCR_ZOOM;
    if ((under->flags & SCR_ZOOM) == 0) under->flags |= SCR_ACTIVE_ZOOM;
    level.column = layout.arrays > 1 ? layout.current : 0;
    if (level.column >= level.arrays) level.column = 0;
    level.occurrence = occurrence;
    level.offset = offset;
    g_zoom_levels.push_back(level);
    store_to_zoom(g_zoom_levels.size() - 1);
    scr_set_current(window);
    zoom_cursor_to(level.zoom_fields[level.column], occurrence, offset);
    // The zoom's own window is no change of the windows the application made.
    inq_integer(I_TOUCH) = 0;
    return 1;
}

}  // namespace

int zoom_open(FieldRecord* field, int occurrence) {
    if (open_level()) return 0;
    return open_level_over(field, occurrence, zoom_mode(field));
}

int zoom_field(int field_number, int occurrence) {
    ScreenRecord* s = scr_current();
    const bool known = s != nullptr && field_number >= 1 && field_number <= s->element_count &&
                       s->elements != nullptr && s->elements[field_number - 1] != nullptr;
    if (!known || occurrence < 0 || (occurrence > 1 && occurrence > sm_max_occur(field_number))) {
        sm_fquiet_err(SM_ZOOM_BAD_FIELD, nullptr);
        return -1;
    }
    if ((s->flags & SCR_NO_ZOOM) != 0) return 0;
    ElementRecord* e = s->elements[field_number - 1];
    if ((s->flags & SCR_ZOOM) != 0) {
        // The level switch: a level showing one array goes back to the level
        // below when that one shows several; a level showing several opens a
        // level for the array of the chosen column alone, at its full width.
        if (!open_level() || s != top_level().window) return 0;
        const ZoomLevel& level = top_level();
        const int column = e->field != nullptr ? zoom_column_of(level, e->field) : -1;
        if (column < 0) return 0;
        if (level.arrays == 1) {
            if (g_zoom_levels.size() < 2 || g_zoom_levels[g_zoom_levels.size() - 2].arrays < 2) return 0;
            return zoom_step_back();
        }
        FieldRecord* chosen = level.zoom_fields[column];
        const int mode = ZOOM_MODE_ARRAY | (zoom_shifts(level.base_fields[column]) ? ZOOM_MODE_FULL_WIDTH : 0);
        return open_level_over(chosen, occurrence, mode) > 0 ? 1 : 0;
    }
    if (e->field == nullptr || grp_number_of(e) != 0) return 0;
    // A presentation layer edits a word-wrapped text in place.
    if ((e->input & INPUT_WRAP) != 0 && xi_control_hook() != nullptr) return 0;
    if (e->field->scroll == nullptr && !shift_array_make(e->field)) return 0;
    return zoom_open(e->field, occurrence);
}

int zoom_leave_if_moved() {
    ScreenRecord* s = scr_current();
    if (!open_level() || s != top_level().window) return 0;
    if (s->current_element == nullptr || s->current_element->field == s->elements[s->element_count - 1]->field)
        return 0;
    ZoomLevel& level = top_level();
    note_position(level);
    store_to_base();
    scr_set_current(base_screen());
    zoom_cursor_to(level.base_fields[level.column], level.occurrence, level.offset);
    return 1;
}

int zoom_resume() {
    ScreenRecord* s = scr_current();
    if (!open_level() || s != base_screen() || (s->flags & SCR_ACTIVE_ZOOM) == 0) return 0;
    ElementRecord* e = s->current_element;
    // The highest level that shows the field the cursor is on.
    size_t index = g_zoom_levels.size();
    int column = -1;
    for (size_t k = g_zoom_levels.size(); e != nullptr && column < 0 && k-- > 0;) {
        for (int i = 0; i < g_zoom_levels[k].arrays && column < 0; ++i) {
            if (g_zoom_levels[k].base_fields[i] == e->field) {
                index = k;
                column = i;
            }
        }
    }
    if (column < 0) {
        zoom_end();
        return 0;
    }
    const int occurrence = fld_elem_occurrence(e);
    const int offset = fld_cursor_column(e->field);
    raise_levels(g_zoom_levels.size() - 1);
    while (g_zoom_levels.size() > index + 1) close_top();
    ZoomLevel& level = g_zoom_levels[index];
    level.column = column;
    level.occurrence = occurrence;
    level.offset = offset;
    scr_set_current(level.window);
    zoom_cursor_to(level.zoom_fields[column], occurrence, offset);
    return 1;
}

int zoom_step_back() {
    ScreenRecord* s = scr_current();
    if (!open_level() || s != top_level().window) return 0;
    ZoomLevel& level = top_level();
    note_position(level);
    FieldRecord* target = level.under_fields[level.column];
    const int occurrence = level.occurrence;
    const int offset = level.offset;
    close_top();
    if (open_level()) {
        // The level below shows the same array: it becomes current there.
        ZoomLevel& below = top_level();
        const int column = zoom_column_of(below, target);
        below.column = column >= 0 ? column : 0;
        below.occurrence = occurrence;
        below.offset = offset;
        scr_set_current(below.window);
    } else {
        scr_set_current(target->header.owner);
    }
    zoom_cursor_to(target, occurrence, offset);
    return 1;
}

void zoom_relink() {
    // A level closing its own window is taken off the levels afterwards.
    if (g_closing) return;
    for (const ZoomLevel& level : g_zoom_levels) {
        ScreenRecord* window = level.window;
        if (window == nullptr || level.under == nullptr || window->below == level.under) continue;
        scr_window_unlink_run(window, window);
        scr_window_link_run_above(window, window, level.under);
    }
}

void zoom_end() {
    if (!open_level()) {
        if (ScreenRecord* s = scr_current()) s->flags &= ~SCR_ACTIVE_ZOOM;
        return;
    }
    if (g_closing) return;
    ScreenRecord* under = base_screen();
    bool on_zoom = false;
    for (const ZoomLevel& level : g_zoom_levels) on_zoom = on_zoom || scr_current() == level.window;
    while (open_level()) close_top();
    if (on_zoom) scr_set_current(under);
}

bool zoom_is_open() { return open_level(); }

bool zoom_position(int* field_number, int* occurrence, int* offset) {
    if (!open_level() || scr_current() != top_level().window) return false;
    ZoomLevel& level = top_level();
    note_position(level);
    FieldRecord* u = level.base_fields[level.column];
    ScrCurrentScope on(base_screen());
    const int shown = scrl_occurrence_element(level.occurrence, zoom_first_element(u));
    if (field_number != nullptr) *field_number = zoom_first_field_number(u) + (shown > 0 ? shown - 1 : 0);
    if (occurrence != nullptr) *occurrence = level.occurrence;
    if (offset != nullptr) *offset = level.offset;
    return true;
}

ElementRecord* zoom_map_element(ElementRecord* element) {
    if (!open_level() || element == nullptr || element->field == nullptr) return element;
    for (const ZoomLevel& level : g_zoom_levels) {
        if (element->field->header.owner != level.window) continue;
        const int column = zoom_column_of(level, element->field);
        return column >= 0 ? zoom_first_element(level.base_fields[column]) : element;
    }
    return element;
}

ScreenRecord* zoom_request_screen(ScreenRecord* screen, long* field) {
    if (screen == nullptr || (screen->flags & SCR_ZOOM) == 0 || !open_level()) return screen;
    for (const ZoomLevel& level : g_zoom_levels) {
        if (level.window != screen) continue;
        if (field == nullptr || *field == 0) return base_screen();
        if (*field < 1 || *field > screen->element_count) return screen;
        const ElementRecord* e = screen->elements[*field - 1];
        const int column = e != nullptr ? zoom_column_of(level, e->field) : -1;
        if (column < 0) return screen;
        *field = zoom_first_field_number(level.base_fields[column]);
        return base_screen();
    }
    return screen;
}

bool zoom_shown_above(const FieldRecord* field) {
    if (field == nullptr) return false;
    for (const ZoomLevel& level : g_zoom_levels)
        for (int i = 0; i < level.arrays; ++i)
            if (level.under_fields[i] == field) return true;
    return false;
}
