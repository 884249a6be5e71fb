// Report items; see rwitems.h.
#include "report/rwitems.h"
#include "report/rwwebdata.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "report/rwmerge.h"
#include "report/rwobject.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "report/rwplace.h"
#include "report/rwservice.h"
#include "report/rwwidgetprops.h"
#include "screens/bits.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_screen.h"

namespace {

// Add-in geometry attributes.
constexpr int kAttrWidth = 39;
constexpr int kAttrHeight = 40;
constexpr int kAttrGap = 43;
// Serves two scales: add-in attributes are multiplied by it to get screen units, and finished
// items count a cell or line as this many hundredths. On a character screen the two coincide.
constexpr int kUnit = 100;
constexpr int kOpenPictures = 0x2000;
constexpr uint8_t kWtList = 9;
constexpr uint8_t kWtMultiLine = 3;
// Boxes that are not drawn as lines: read_box gives them a picture, a chart or no item, and never
// calls box_parts for them.
constexpr uint32_t kSpecialBoxes = BOX_LAYOUT | BOX_GRID | BOX_CHART | BOX_TAB_DECK;
constexpr int kInternalRegistry = 2;
constexpr int kPropLink = 9217;
constexpr int kPropItemLink = 9258;

// The font of a widget or label from the runtime's font descriptors, not yet
// matched to a device: its name, size in twips (0 the device's) and style
// fields go into the run. False when memory runs out.
bool widget_font(ScreenObject* source, TextRun* run) {
    constexpr int kNoFamily = -1;
    constexpr int kTwipsPerTenth = 2;
    const int handle = font_rw_widget_font(kNoFamily, FontItem{source->kind, source});
    if (handle == 0) return false;
    const char* name = nullptr;
    int size = 0, bold = 0, italic = 0, underlined = 0;
    font_desc_get_list(handle, {{FONT_NAME, nullptr, &name},
                                {FONT_SIZE, &size, nullptr},
                                {FONT_BOLD, &bold, nullptr},
                                {FONT_ITALIC, &italic, nullptr},
                                {FONT_UNDERLINED, &underlined, nullptr}});
    run->font_name = name != nullptr ? rw_strndup(name, -1) : nullptr;
    // Two bits for each style: bold in bits 0 and 1, italic in 2 and 3, underlined in 4 and 5.
    // Bold 1 with italic 1 gives 5.
    run->flags = (bold & 3) | (italic & 3) << 2 | (underlined & 3) << 4;
    run->size = size * kTwipsPerTenth;
    // A font without a name is accepted; only a failed copy of an existing name counts as running
    // out of memory. The name is copied before the descriptor is freed below.
    const bool ok = name == nullptr || run->font_name != nullptr;
    font_desc_free(handle);
    return ok;
}

// An add-in attribute read with "%d" and scaled to screen units; false when
// absent or not a number.
bool attr_units(ScreenObject* object, int number, int* out) {
    const char* text = addin_attr_text(object, number);
    int value = 0;
    // *out is left untouched on failure. Callers rely on this: they preset the value derived from
    // lines and columns and ignore the result, so an absent attribute keeps that value.
    if (text == nullptr || std::sscanf(text, "%d", &value) != 1) return false;
    *out = value * kUnit;
    return true;
}

// The state of one reading of a screen, handed through obj_walk to visit. Cell size, tops and
// flags must be set before the walk starts, because each item is fitted to the areas as it is
// stored.
struct Reader {
    ScreenRecord* screen;
    bool graphical;
    int cw, ch;                 // cell in screen units
    std::vector<int> tops;      // layout-area tops in screen units, ascending
    std::vector<ReportItem> items;
    int open_flags;
    // With the snap flag on a character screen: the layout-area tops and cell
    // height in graphical units, for fields that carry graphical geometry.
    bool second_check;
    std::vector<int> graphical_tops;
    int graphical_ch;
};

// A widget without a pixmap name is never a picture. With one, it is a picture for web output, on
// a graphical screen, or when the screen was opened with the picture flag; otherwise it stays a
// field or label.
bool shows_picture(Reader* r, ScreenObject* object) {
    if (*rw_widget_prop_active_pixmap(object) == '\0') return false;
    return rw_widget_prop_in_web() != 0 || r->graphical || (r->open_flags & kOpenPictures) != 0;
}

// Lets the layout areas (tops ascending, one line ch high) cut or move the
// item; false when nothing of it is left.
bool fit_areas(ReportItem* item, const std::vector<int>& tops, int ch) {
    if (item->y < 0) return false;
    for (int top : tops) {
        // The tops ascend, so once one lies at or below the item's bottom the later ones cannot
        // touch it either. A rule has height 0 and therefore stays when it lies exactly on a top.
        if (top >= item->y + item->height) break;
        if (item->y < top) {
            // With a top at 300, an item at 250 of height 100 keeps only its upper 50.
            item->height = top - item->y;
        } else if (item->y < top + ch) {
            // The item's bottom stays where it was and only its start moves. With ch 100 and a top
            // at 300, an item at 350 of height 100 moves to 400 and keeps 50; one that lies wholly
            // in that first line has nothing left and is dropped.
            const int shift = top + ch - item->y;
            item->y += shift;
            item->height -= shift;
        }
    }
    // Height 0 is legitimate only for a rule. A rule that was moved out of an area's first line
    // has a negative height by now and is dropped like the others.
    return item->height >= 0 && (item->height > 0 || item->kind == RW_IK_RULE);
}

// Stores an item after the layout areas had their say.
void store(Reader* r, ReportItem item) {
    if (fit_areas(&item, r->tops, r->ch)) r->items.push_back(item);
}

ReportItem make(int kind, int x, int y, int w, int h, ScreenObject* source, void* element) {
    return ReportItem{0, kind, x, y, w, h, source, element};
}

// Makes one item for each occurrence of the widget. The position comes from the first element, and
// the others follow at equal steps, so only the first two elements and the last one are looked at
// for the layout.
void read_widget(Reader* r, FieldRecord* widget) {
    const uint8_t type = widget->widget_type;
    if (!(type <= 3 || type == kWtList || type == 12) || widget->element_count == 0) return;
    ScreenObject* object = &widget->header;
    const int kind = shows_picture(r, object) ? RW_IK_PICTURE : RW_IK_FIELD;
    const ElementRecord& first = widget->elements[0];
    int x = first.column * r->cw;
    int y = first.line * r->ch;
    int w = widget->length * r->cw;
    int h = r->ch;
    bool has_x = false;
    if (r->graphical) {
        // Remembered because a widget with its own x is placed graphically, and then its gap must
        // not be taken from the lines and columns below.
        has_x = attr_units(object, RW_ATTR_X, &x);
        attr_units(object, RW_ATTR_Y, &y);
        attr_units(object, kAttrWidth, &w);
        // Multi-line and list widgets ignore the height attribute; each of their occurrences stays
        // one line high.
        if (type != kWtMultiLine && type != kWtList) attr_units(object, kAttrHeight, &h);
    }
    const int count = widget->element_count;
    bool horizontal = false;
    int gap = 0;
    if (count > 1) {
        const ElementRecord& second = widget->elements[1];
        // The occurrences run across when the last one is on the first one's line, otherwise down.
        horizontal = widget->elements[count - 1].line == first.line;
        gap = horizontal ? (second.column - first.column - widget->length) * r->cw : (second.line - first.line - 1) * r->ch;
        if (r->graphical && (has_x || addin_attr_text(object, kAttrGap) != nullptr)) {
            // Cleared first, because attr_units leaves the value alone when the attribute is
            // absent: a widget with an x but no gap attribute has its occurrences side by side.
            gap = 0;
            attr_units(object, kAttrGap, &gap);
        }
    }
    // A field of a character screen placed graphically as well must also
    // fit the layout areas where the graphical placement puts it.
    int gx = 0;
    int gy = 0;
    int gw = 0;
    int gh = r->graphical_ch;
    int ggap = 0;
    // Only a field with a y attribute gets the second check; the call also fills in gy. Fields
    // without one are fitted by their lines alone.
    const bool check = r->second_check && attr_units(object, RW_ATTR_Y, &gy);
    if (check) {
        // The values from the character grid stand in for an absent x or width attribute.
        gx = x;
        gw = w;
        attr_units(object, RW_ATTR_X, &gx);
        attr_units(object, kAttrWidth, &gw);
        if (type != kWtMultiLine && type != kWtList) attr_units(object, kAttrHeight, &gh);
        attr_units(object, kAttrGap, &ggap);
    }
    for (int i = 0; i < count; ++i) {
        const int dx = horizontal ? i * (w + gap) : 0;
        const int dy = horizontal ? 0 : i * (h + gap);
        if (check) {
            // This copy exists only to be tested against the graphical tops. If nothing of it is
            // left, just this occurrence is skipped; if some is left, the item stored below still
            // has the character position, not this one.
            ReportItem placed = make(kind, gx + (horizontal ? i * (gw + ggap) : 0), gy + (horizontal ? 0 : i * (gh + ggap)),
                                     gw, gh, object, &widget->elements[i]);
            if (!fit_areas(&placed, r->graphical_tops, r->graphical_ch)) continue;
        }
        store(r, make(kind, x + dx, y + dy, w, h, object, &widget->elements[i]));
    }
}

void read_label(Reader* r, TextArea* label) {
    ScreenObject* object = &label->header;
    int x = label->column * r->cw;
    int y = label->line * r->ch;
    int w = label->length * r->cw;
    int h = r->ch;
    if (r->graphical) {
        attr_units(object, RW_ATTR_X, &x);
        attr_units(object, RW_ATTR_Y, &y);
        attr_units(object, kAttrWidth, &w);
        attr_units(object, kAttrHeight, &h);
    }
    store(r, make(shows_picture(r, object) ? RW_IK_PICTURE : RW_IK_LABEL, x, y, w, h, object, label));
}

// The parts of a plain box or line with corners (x, y) and (x + w, y + h).
void box_parts(Reader* r, BoxObject* box, int x, int y, int w, int h) {
    ScreenObject* object = &box->header;
    const int e = r->cw;
    const int g = r->ch;
    // Gives the boundary strictly after v: with step 100, both 250 and 299 give 300, and 300 gives
    // 400. A corner that starts on a boundary therefore still gets a full cell.
    const auto next_boundary = [](int v, int step) { return (v / step + 1) * step; };
    const auto boundary_at = [](int v, int step) { return v / step * step; };
    const int right = x + w;
    const int bottom = y + h;
    const int f = next_boundary(x, e);
    const int gg = next_boundary(y, g);
    // The right corner starts at the last boundary not past the right edge, but never left of the
    // box. A box from 210 to 280 in cells of 100 would otherwise get a corner starting at 200.
    const int l = std::max(boundary_at(right, e), x);
    const int m = std::max(boundary_at(bottom, g), y);
    const auto part = [&](int kind, int px, int py, int pw, int ph) { store(r, make(kind, px, py, pw, ph, object, box)); };
    // A horizontal line is split at cell boundaries: from 150 to 650 in cells of 100 it becomes
    // 150 to 200, 200 to 600 and 600 to 650. The last piece is left out when the line ends on a
    // boundary.
    if (h == 0) {
        // Web output takes the line whole, and so does a line that ends at or before the first
        // boundary, where there is nothing to split.
        if (rw_widget_prop_in_web() != 0 || f >= right) {
            part(RW_IK_RULE, x, y, w, 0);
            return;
        }
        part(RW_IK_RULE, x, y, f - x, 0);
        if (f < l) part(RW_IK_RULE, f, y, l - f, 0);
        if (l < right && l >= f) part(RW_IK_RULE, l, y, right - l, 0);
        return;
    }
    // A vertical line is handled as a box of no width: it has left corners and one side, with no
    // right corners and no rules.
    const bool thin = w == 0;
    const int corner_w = thin ? 0 : std::min(f, right) - x;
    // The corner ends at the next cell and line boundary or at the box's edge, whichever comes
    // first, so that a small box does not get corners larger than itself.
    part(thin ? RW_IK_TOP_LEFT_THIN : RW_IK_TOP_LEFT, x, y, corner_w, std::min(gg, bottom) - y);
    if (!thin) {
        part(RW_IK_TOP_RIGHT, l, y, right - l, std::min(gg, bottom) - y);
        if (f < l) part(RW_IK_RULE, f, y, l - f, 0);
    }
    part(thin ? RW_IK_BOTTOM_LEFT_THIN : RW_IK_BOTTOM_LEFT, x, m, corner_w, bottom - m);
    if (!thin) {
        part(RW_IK_BOTTOM_RIGHT, l, m, right - l, bottom - m);
        if (f < l) part(RW_IK_RULE, f, bottom, l - f, 0);
    }
    // The sides fill the whole lines between the corners, one part per line. For a box from 150 to
    // 550 with lines of 100, the corners cover 150 to 200 and 500 to 550, and the sides start at
    // 200, 300 and 400.
    for (int b = gg; b < m; b += g) {
        part(RW_IK_VERTICAL, x, b, 0, g);
        if (!thin) part(RW_IK_VERTICAL, right, b, 0, g);
    }
}

void read_box(Reader* r, BoxObject* box) {
    ScreenObject* object = &box->header;
    // On a character screen lines run through the middle of their cells: column 3 with cells of
    // 100 gives 350. Graphical attributes replace these positions without the half cell.
    int x = box->left * r->cw + r->cw / 2;
    int y = box->top * r->ch + r->ch / 2;
    int x2 = box->right * r->cw + r->cw / 2;
    int y2 = box->bottom * r->ch + r->ch / 2;
    if (r->graphical) {
        attr_units(object, RW_ATTR_X, &x);
        attr_units(object, RW_ATTR_Y, &y);
        attr_units(object, RW_ATTR_END_X, &x2);
        attr_units(object, RW_ATTR_END_Y, &y2);
    }
    int w = x2 - x;
    int h = y2 - y;
    // A picture takes precedence over a chart. A layout area, grid or tab deck that shows no
    // picture prints nothing itself.
    if ((box->flags & kSpecialBoxes) != 0) {
        if (shows_picture(r, object)) store(r, make(RW_IK_PICTURE, x, y, w, h, object, box));
        else if ((box->flags & BOX_CHART) != 0) store(r, make(RW_IK_CHART, x, y, w, h, object, box));
        return;
    }
    // Anything that is not a full box is flattened to a line: upright with the vertical flag,
    // level without it.
    if ((box->flags & BOX_BOX) == 0) {
        if ((box->flags & BOX_VLINE) != 0) w = 0;
        else h = 0;
    }
    box_parts(r, box, x, y, w, h);
}

int visit(int kind, void* object, void* datum) {
    auto* r = static_cast<Reader*>(datum);
    switch (kind) {
        case OBJ_KIND_WIDGET: read_widget(r, static_cast<FieldRecord*>(object)); break;
        case OBJ_KIND_LABEL: read_label(r, static_cast<TextArea*>(object)); break;
        case OBJ_KIND_BOX: read_box(r, static_cast<BoxObject*>(object)); break;
        default: break;
    }
    return 0;
}

// A layout area's top: its row, or attribute 42 in graphical units.
int area_top_units(bool graphical, BoxObject* area, int ch) {
    int top = area->top * ch;
    if (graphical) attr_units(&area->header, RW_ATTR_Y, &top);
    return top;
}

// Compares whole lines, then whole columns, so x 120 and x 180 on one line count as equal. The
// sort is stable, so items that share a cell keep the order in which they were added.
void sort_items(std::vector<ReportItem>* items) {
    std::stable_sort(items->begin(), items->end(), [](const ReportItem& a, const ReportItem& b) {
        if (a.y / kUnit != b.y / kUnit) return a.y / kUnit < b.y / kUnit;
        return a.x / kUnit < b.x / kUnit;
    });
}

// The text an item shows: the element's for a field, the label's.
std::string item_text(const ReportItem& item) {
    if (item.kind == RW_IK_FIELD && item.source->kind == OBJ_KIND_WIDGET) {
        const auto* widget = reinterpret_cast<const FieldRecord*>(item.source);
        const auto* element = static_cast<const ElementRecord*>(item.element);
        if (element->text == nullptr) return {};
        // An element's text is taken at the widget's full length and may not end at a terminator,
        // so its buffer must hold that many bytes. A label's text ends at its terminator instead.
        return std::string(element->text, static_cast<size_t>(widget->length));
    }
    if (item.kind == RW_IK_LABEL) {
        const auto* label = static_cast<const TextArea*>(item.element);
        return label->text != nullptr ? std::string(label->text, std::strlen(label->text)) : std::string();
    }
    return {};
}

bool non_display(const ReportItem& item) {
    if (item.kind == RW_IK_FIELD && item.source->kind == OBJ_KIND_WIDGET) {
        return (static_cast<const ElementRecord*>(item.element)->attribute & BLANK) != 0;
    }
    if (item.kind == RW_IK_LABEL) return (static_cast<const TextArea*>(item.element)->attribute & BLANK) != 0;
    return false;
}

// Goes by the item's kind as well as its source: a widget shown as a picture answers 0 to the
// placement queries.
bool carries_entry(const ReportItem& item) {
    return (item.kind == RW_IK_FIELD || item.kind == RW_IK_LABEL) &&
           (item.source->kind == OBJ_KIND_WIDGET || item.source->kind == OBJ_KIND_LABEL);
}

}  // namespace

bool rw_screen_graphical(const ScreenRecord* screen) { return screen != nullptr && screen->layout_mode != 0; }

std::vector<ReportItem> rw_items_read(ScreenRecord* screen, int* char_width, int* line_height, int snap) {
    Reader r{screen, rw_screen_graphical(screen), kUnit, kUnit, {}, {}, 0, false, {}, kUnit};
    // Nothing is written to *char_width and *line_height for a null screen.
    if (screen == nullptr) return {};
    if (r.graphical) {
        // Snapping comes before any position is read, so that the area tops and the items both see
        // the snapped rows.
        if (snap != 0) rw_screen_snap(screen);
        attr_units(&screen->header, RW_ATTR_CELL_WIDTH, &r.cw);
        attr_units(&screen->header, RW_ATTR_CELL_HEIGHT, &r.ch);
        // The cell width and height are divisors further down, so an absent, zero or negative size
        // must become the default cell here.
        if (r.cw <= 0) r.cw = kUnit;
        if (r.ch <= 0) r.ch = kUnit;
    }
    const RwScreenExt* ext = rw_screen_ext(screen);
    r.open_flags = ext != nullptr ? ext->open_flags : 0;
    if (char_width != nullptr) *char_width = ext != nullptr && ext->cell_width > 0 ? ext->cell_width : RW_DEFAULT_CHAR_WIDTH;
    if (line_height != nullptr) {
        *line_height = ext != nullptr && ext->cell_height > 0 ? ext->cell_height : RW_DEFAULT_LINE_HEIGHT;
    }
    for (BoxObject* area = rw_first_area(screen); area != nullptr; area = rw_next_area(area)) {
        r.tops.push_back(area_top_units(r.graphical, area, r.ch));
    }
    std::sort(r.tops.begin(), r.tops.end());
    // A character screen read with snap also collects its areas' graphical tops, against which
    // read_widget tests the fields that have graphical positions.
    if (!r.graphical && snap != 0) {
        r.second_check = true;
        attr_units(&screen->header, RW_ATTR_CELL_HEIGHT, &r.graphical_ch);
        if (r.graphical_ch <= 0) r.graphical_ch = kUnit;
        for (BoxObject* area = rw_first_area(screen); area != nullptr; area = rw_next_area(area)) {
            r.graphical_tops.push_back(area_top_units(true, area, r.graphical_ch));
        }
        std::sort(r.graphical_tops.begin(), r.graphical_tops.end());
    }
    obj_walk(screen, visit, &r);

    for (ReportItem& item : r.items) {
        // Turns screen units into hundredths of a cell: in a cell 800 units wide, x 2000 becomes
        // 250, two and a half cells. The wider type keeps the multiplication from overflowing.
        item.x = static_cast<int>(static_cast<long long>(item.x) * kUnit / r.cw);
        item.width = static_cast<int>(static_cast<long long>(item.width) * kUnit / r.cw);
        item.y = static_cast<int>(static_cast<long long>(item.y) * kUnit / r.ch);
        item.height = static_cast<int>(static_cast<long long>(item.height) * kUnit / r.ch);
    }
    sort_items(&r.items);
    // Character screens and screens without layout areas are finished here and get no continuation
    // items. The explicit move is needed because a member of a local object would be copied on
    // return.
    if (!r.graphical || r.tops.empty()) return std::move(r.items);

    // Each area that follows a layout area starts on a whole line.
    std::vector<int> tops;
    for (int top : r.tops) tops.push_back(static_cast<int>(static_cast<long long>(top) * kUnit / r.ch));
    for (ReportItem& item : r.items) {
        for (size_t k = 0; k + 1 < tops.size(); ++k) {
            if (item.y >= tops[k] && item.y < tops[k + 1]) {
                item.y -= tops[k] % kUnit;
                break;
            }
        }
    }
    // Items covering several lines continue on each further line.
    std::vector<ReportItem> continuations;
    // The new items are gathered apart, because adding to the list during this loop could
    // invalidate its iterators.
    for (const ReportItem& item : r.items) {
        const int bottom = item.y + item.height;
        // An item at 150 of height 200 ends at 350 and gets continuations at 200 with height 150
        // and at 300 with height 50. One that ends exactly on a line boundary gets none for the
        // line after it.
        for (int line = item.y / kUnit + 1; line * kUnit < bottom; ++line) {
            ReportItem more = item;
            more.flags |= RW_IF_CONTINUATION;
            more.y = line * kUnit;
            more.height = bottom - more.y;
            continuations.push_back(more);
        }
    }
    r.items.insert(r.items.end(), continuations.begin(), continuations.end());
    // Sorted again to bring the continuations to their lines; an original comes before a
    // continuation that falls in the same cell.
    sort_items(&r.items);
    return std::move(r.items);
}

int rw_item_query(const ReportItem& item, int what, char** text) {
    if (text != nullptr) *text = nullptr;
    // Text answers return the length in bytes even when the caller passes no place for the copy.
    const auto give = [text](const std::string& value) {
        if (text != nullptr) *text = rw_strndup(value.c_str(), static_cast<int>(value.size()));
        return static_cast<int>(value.size());
    };
    switch (what) {
        case RW_IQ_COLUMN: return item.x / kUnit;
        case RW_IQ_ROW: return item.y / kUnit;
        case RW_IQ_LENGTH: return item.width / kUnit;
        case RW_IQ_TEXT: return give(item_text(item));
        case RW_IQ_NON_DISPLAY: return non_display(item) ? 1 : 0;
        case RW_IQ_FIELD:
            // The field number is given only on the item's first line, so a field covering several
            // lines is not reported again by its continuations.
            if ((item.flags & RW_IF_CONTINUATION) != 0 || item.kind != RW_IK_FIELD) return 0;
            return static_cast<const ElementRecord*>(item.element)->field_number;
        case RW_IQ_BOTTOM:
            // The bottom counted from the start of the item's own line: y 350 with height 120
            // gives 170. Continuations answer 0, since the first line's answer already includes
            // the full height.
            return (item.flags & RW_IF_CONTINUATION) != 0 ? 0 : item.y % kUnit + item.height;
        default: break;
    }
    // The range test leaves RW_IQ_UPDATE_IN as the one query that reaches the default below; a new
    // number inside the range needs a case of its own.
    if (!carries_entry(item) || what < RW_IQ_PLACEMENT || what > RW_IQ_CONTEXT) return 0;
    const RwPlacementEntry entry = rw_placement_read(item.source);
    switch (what) {
        case RW_IQ_PLACEMENT:
            // Right justification of the widget overrides the placement stored in its entry.
            return rw_widget_prop_justification(item.source) == 2 ? RW_PLACE_RIGHT : entry.placement;
        case RW_IQ_VALUE: return entry.value;
        case RW_IQ_CONTEXT: return entry.context;
        case RW_IQ_SOURCE: return give(entry.source);
        case RW_IQ_INITIALIZE_IN: return give(entry.initialize_in);
        default: return give(entry.update_in);
    }
}

OutputItem* rw_item_output(const std::vector<ReportItem>& items, int index, int row_width) {
    if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
    const ReportItem& item = items[static_cast<size_t>(index)];
    if (non_display(item)) return nullptr;
    if (item.source->kind == OBJ_KIND_WIDGET &&
        rw_widget_prop_hidden(reinterpret_cast<const FieldRecord*>(item.source)) != 0) {
        return nullptr;
    }
    const bool continuation = (item.flags & RW_IF_CONTINUATION) != 0;
    // Box parts that end left of column 0 print nothing. Texts reaching past that edge are cut
    // further down instead.
    if (!continuation && item.kind >= RW_IK_RULE && item.kind <= RW_IK_BOTTOM_LEFT_THIN && item.x + item.width < 0) {
        return nullptr;
    }
    OutputItem* out = rw_item_new();
    if (out == nullptr) return nullptr;
    // Only the first line of an item carries web data, so links and handlers are not repeated on
    // its continuations.
    if (!continuation) out->web_data = webdata_from_widget(item.source);
    out->x = item.x;
    out->y = item.y;
    out->width = item.width;
    out->height = item.height;
    out->column = item.x / kUnit;
    out->cell_width = item.width / kUnit;
    const auto fail = [out]() {
        rw_item_free(out);
        rw_free(out);
        return static_cast<OutputItem*>(nullptr);
    };
    if (continuation) {
        auto* run = static_cast<TextRun*>(rw_alloc(sizeof(TextRun)));
        if (run == nullptr || (run->text = rw_strndup("", 0)) == nullptr) {
            // The run is not attached to the output item yet, so it has to be released here.
            rw_free(run);
            return fail();
        }
        // An empty text marked as not drawn, one cell long, stands for the item on this further
        // line.
        run->flags = RW_RUN_NO_DRAW;
        out->payload = run;
        out->flags = RW_ITEM_TEXT | RW_ITEM_CONTINUATION;
        out->length = 1;
        out->cell_width = 1;
    } else if (item.kind == RW_IK_FIELD || item.kind == RW_IK_LABEL) {
        std::string text = item_text(item);
        int column = out->column;
        size_t start = 0;
        if (column < 0) {
            // Characters left of column 0 are cut off, then those past row_width. Column -3 with
            // ten characters and a row width of 5 prints the characters at index 3 to 7, in column
            // 0.
            start = static_cast<size_t>(-column);
            column = 0;
        }
        int length = static_cast<int>(text.size()) - static_cast<int>(std::min(start, text.size()));
        if (length > row_width - column) length = row_width - column;
        if (length < 0) length = 0;
        text = start < text.size() ? text.substr(start, static_cast<size_t>(length)) : std::string();
        const int placement = rw_item_query(item, RW_IQ_PLACEMENT);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
        int offset = 0;
        // Trailing blanks and tabs always go, leading ones only when the placement is not as is. "
        // 12 " then becomes "12" with offset 2, which records how many were taken from the front.
        if (placement != RW_PLACE_AS_IS) {
            while (static_cast<size_t>(offset) < text.size() && (text[static_cast<size_t>(offset)] == ' ' ||
                                                                 text[static_cast<size_t>(offset)] == '\t')) {
                ++offset;
            }
            text.erase(0, static_cast<size_t>(offset));
        }
        if (const unsigned char* table = fld_xlate_table(XLATE_DISPLAY)) {
            // Translated after trimming, so blanks are recognized in the characters as stored. The
            // index goes through unsigned char because a plain char may be negative.
            for (char& c : text) c = static_cast<char>(table[static_cast<unsigned char>(c)]);
        }
        auto* run = static_cast<TextRun*>(rw_alloc(sizeof(TextRun)));
        if (run == nullptr) return fail();
        out->payload = run;
        run->text = rw_strndup(text.c_str(), static_cast<int>(text.size()));
        if (run->text == nullptr || !widget_font(item.source, run)) return fail();
        out->flags = RW_ITEM_TEXT;
        out->placement = placement;
        out->column = column;
        out->offset = offset;
        // The length of the trimmed text, while cell_width keeps the full width of the item.
        out->length = static_cast<int>(text.size());
    } else if (item.kind == RW_IK_PICTURE) {
        auto* picture = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
        if (picture == nullptr) return fail();
        out->payload = picture;
        out->flags = RW_ITEM_PICTURE;
        // A picture that cannot be loaded leaves the item without image.
        picture->picture = picture_load_for_widget(item.source, &picture->name);
    } else if (item.kind == RW_IK_CHART) {
        auto* graph = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
        if (graph == nullptr) return fail();
        // Both fields are set before the payload is attached, so the item never holds undefined
        // values if saving the chart fills in nothing.
        graph->name = nullptr;
        graph->bytes = 0;
        out->payload = graph;
        out->flags = RW_ITEM_CHART;
        // The chart as it stands now, saved for the driver to render.
        chart_save_temp(item.source, graph);
    } else {
        auto* box = static_cast<RwBox*>(rw_alloc(sizeof(RwBox)));
        if (box == nullptr) return fail();
        // Item kinds 3 to 11 are used directly as box kinds, so the two sets of numbers must stay
        // the same.
        box->kind = item.kind;
        box->style = static_cast<const BoxObject*>(item.element)->style;
        out->payload = box;
        out->flags = RW_ITEM_BOX;
    }
    if (out->x < 0) {
        // The part left of the page is taken off the width, so the right edge stays put: x -50
        // with width 300 becomes x 0 with width 250.
        out->width += out->x;
        out->x = 0;
    }
    // Boxes and pictures print over the cells they cover.
    if (!(out->flags & RW_ITEM_TEXT)) out->length = std::max(out->width / kUnit, 1);
    return out;
}

char* rw_item_prop_str(const std::vector<ReportItem>& items, int index, int property) {
    if (index < 0 || index >= static_cast<int>(items.size())) return nullptr;
    const ReportItem& item = items[static_cast<size_t>(index)];
    if (property >= RW_IQ_SOURCE && property <= RW_IQ_UPDATE_IN) {
        char* text = nullptr;
        rw_item_query(item, property, &text);
        return text;
    }
    const ObjectId id = pr_id_of_record(kInternalRegistry, item.source);
    if (id <= 0) return nullptr;
    if (property == kPropLink && item.kind == RW_IK_FIELD) {
        const auto* widget = reinterpret_cast<const FieldRecord*>(item.source);
        // The element's position in the widget's array, counted from 1: the third element asks for
        // occurrence 3. This needs an element pointer into that same array.
        const int occurrence = static_cast<int>(static_cast<const ElementRecord*>(item.element) - widget->elements) + 1;
        const char* link = pr_get_str(kInternalRegistry, id, occurrence, kPropItemLink, 0);
        if (link != nullptr && *link != '\0') return rw_strndup(link, -1);
    }
    // Reached also for a field whose occurrence has no link or an empty one, which then falls back
    // to the widget's own link. Occurrence 0 asks for the object as a whole.
    const char* text = pr_get_str(kInternalRegistry, id, 0, property, 0);
    return text != nullptr ? rw_strndup(text, -1) : nullptr;
}

int rw_java_hook(FieldRecord*) { return 0; }

int rw_value_kind(const FieldRecord* widget) {
    if (widget == nullptr) return PR_E_OBJECT;
    return rw_placement_read(const_cast<ScreenObject*>(&widget->header)).value;
}

BoxObject* rw_first_area(ScreenRecord* screen) {
    BoxObject* box = screen != nullptr ? screen->boxes : nullptr;
    while (box != nullptr && (box->flags & BOX_LAYOUT) == 0) box = box->next;
    return box;
}

BoxObject* rw_next_area(BoxObject* area) {
    BoxObject* box = area != nullptr ? area->next : nullptr;
    while (box != nullptr && (box->flags & BOX_LAYOUT) == 0) box = box->next;
    return box;
}

// What 2 returns the row itself, while what 11 answers through *out and returns 0. A graphical
// area with its top at 2000 units and lines of 800 gives 250.
int rw_area_row(BoxObject* area, int what, int* out) {
    if (area == nullptr) return 0;
    if (what == 2) return area->top;
    if (what == 11 && out != nullptr) {
        ScreenRecord* screen = area->header.owner;
        int ch = kUnit;
        int top = area->top * kUnit;
        if (rw_screen_graphical(screen)) {
            attr_units(&screen->header, RW_ATTR_CELL_HEIGHT, &ch);
            if (ch <= 0) ch = kUnit;
            top = area->top * ch;
            attr_units(&area->header, RW_ATTR_Y, &top);
        }
        *out = static_cast<int>(static_cast<long long>(top) * kUnit / ch);
        return 0;
    }
    return 0;
}

const char* rw_area_name(BoxObject* area) {
    char* buffer = fld_tmp_buffer();
    // Emptied first, so that a null area gives "".
    buffer[0] = '\0';
    if (area != nullptr) edit_text(area->header.ext, EDIT_CODE_NAME, buffer, 256);
    return buffer;
}
