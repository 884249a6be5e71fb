// Merging, normalising and snapping report screens; see rwmerge.h.
#include "report/rwmerge.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "interaction/colours.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/widgetops.h"
#include "report/rwerror.h"
#include "report/rwitems.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwservice.h"
#include "report/rwwidgetprops.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "screens/winselect.h"
#include "sm_exec.h"
#include "zel/zelcall.h"

namespace {

constexpr int kAttrStartColumn = 15;
constexpr int kAttrStartRow = 16;
constexpr int kAttrEndRow = 37;
constexpr int kAttrEndColumn = 38;
constexpr int kAttrControlName = 70;
constexpr int RW_MSG_TOO_LONG = 84;
constexpr int kMaxSuffix = 100;

// False for an attribute that is absent or empty, with out left as it was. Text that is not a
// number reads as 0 and still counts as present.
bool attr_number(ScreenObject* object, int number, double* out) {
    const char* text = addin_attr_text(object, number);
    if (text == nullptr || *text == '\0') return false;
    *out = std::strtod(text, nullptr);
    return true;
}

// Without decimal the value is cut toward zero, not rounded, so a caller that cares about halves
// rounds first, as snap_visit does.
void attr_write(ScreenObject* object, int number, double value, bool decimal) {
    char text[32];
    if (decimal) std::snprintf(text, sizeof text, "%.2f", value);
    else std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    addin_attr_set(object, number, 0, text);
}

// Adds to an attribute that is present; "%.2f" for rows and columns, "%d"
// for positions.
void attr_add(ScreenObject* object, int number, double delta) {
    double value = 0;
    if (!attr_number(object, number, &value)) return;
    const bool decimal = number == kAttrStartColumn || number == kAttrStartRow || number == kAttrEndRow ||
                         number == kAttrEndColumn;
    attr_write(object, number, value + delta, decimal);
}

// The factor that turns a number of rows into a distance in the position attributes. It is 1 when
// the screen is not graphical or has no positive cell height.
int cell_height(ScreenRecord* screen) {
    if (!rw_screen_graphical(screen)) return 1;
    double h = 0;
    return attr_number(&screen->header, RW_ATTR_CELL_HEIGHT, &h) && h > 0 ? static_cast<int>(h) : 1;
}

// ---- Screen-level records ------------------------------------------------------------

std::vector<std::string> texts_of(ScreenRecord* screen, int code) {
    // The records are copied with their full length, zero bytes included, so the texts stay valid
    // while the screen's records are changed afterwards. Records count from 1.
    std::vector<std::string> texts;
    const int count = edit_count(screen->header.ext, code, -1);
    for (int n = 1; n <= count; ++n) {
        int length = 0;
        const uint8_t* data = edit_get_nth(screen->header.ext, code, n, &length);
        if (data == nullptr) break;
        texts.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    }
    return texts;
}

// Appends records of the code after the screen's own.
int append_records(ScreenRecord* screen, int code, const std::vector<std::string>& records) {
    // New records are numbered on from the present count: with 2 in place the first goes in as 3.
    // A failure returns -1 and leaves those already appended.
    int n = edit_count(screen->header.ext, code, -1);
    for (const std::string& data : records) {
        if (edit_put_at(&screen->header.ext, code, -1, ++n, data.data(), static_cast<int>(data.size())) != 0) return -1;
    }
    return 0;
}

// The stored-tree records of a screen, or for a screen without them those an
// older screen keeps as "#" lines of its Zel text.
std::vector<std::string> trees_of(ScreenRecord* screen, const std::vector<std::string>& zel) {
    std::vector<std::string> trees = texts_of(screen, RW_TREE_CODE);
    // Stored records take precedence: once a screen has one, its "#" lines are no longer read. The
    // order of writing in merge_screen_records rests on this.
    if (!trees.empty()) return trees;
    for (const std::string& line : zel) {
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos || line[start] != '#') continue;
        std::string rest = line.substr(start + 1);
        // The line "  #abc" gives "abc" and a closing zero byte, which is added unless the line
        // brought its own.
        if (rest.empty() || rest.back() != '\0') rest.push_back('\0');
        trees.push_back(rest);
    }
    return trees;
}

int merge_screen_records(ScreenRecord* destination, ScreenRecord* source) {
    // The destination's own trees are taken before its Zel text grows.
    const bool destination_stored = edit_count(destination->header.ext, RW_TREE_CODE, -1) > 0;
    const std::vector<std::string> destination_trees =
        destination_stored ? std::vector<std::string>{} : trees_of(destination, texts_of(destination, ED_ZEL_SOURCE));
    const std::vector<std::string> source_zel = texts_of(source, ED_ZEL_SOURCE);
    if (!source_zel.empty()) {
        if (append_records(destination, ED_ZEL_SOURCE, source_zel) != 0) return -1;
        // The source's compiled records are taken over when the destination has none; existing
        // ones are not extended.
        if (edit_count(destination->header.ext, ED_ZEL_COMPILED, -1) == 0 &&
            append_records(destination, ED_ZEL_COMPILED, texts_of(source, ED_ZEL_COMPILED)) != 0) {
            return -1;
        }
    }
    // Trees found in the destination's "#" lines become stored records ahead of the source's. With
    // the source's stored alone, trees_of would stop at them and the destination's own trees would
    // no longer be read.
    if (append_records(destination, RW_TREE_CODE, destination_trees) != 0) return -1;
    return append_records(destination, RW_TREE_CODE, trees_of(source, source_zel));
}

// Builds the destination's screen module again from its merged Zel text. The
// module belongs to the current screen, so the destination is selected for the
// call when another screen is current.
void zel_module_rebuild(ScreenRecord* destination) {
    const uint8_t* item = edit_find(destination->header.ext, ED_ZEL_SOURCE);
    if (item == nullptr) return;
    const bool select = scr_current() != destination;
    // When the destination cannot be selected its module stays as it was, and the merge goes on
    // without an error.
    if (select && scr_wselect_screen(destination) != 0) return;
    zel_screen_module_open(nullptr);
    zel_screen_module_open(item);
    if (select) sm_wdeselect();
}

// The presentation layer hears nothing of the objects a merge copies; its
// control hook is taken away for the merge and put back however it ends.
class DispatchOff {
public:
    // The setter hands back the hook it replaces. Holding it here lets every return from
    // rw_screen_merge, early ones included, put it back.
    DispatchOff() : saved_(xi_set_control_hook(nullptr)) {}
    ~DispatchOff() { xi_set_control_hook(saved_); }
    DispatchOff(const DispatchOff&) = delete;
    DispatchOff& operator=(const DispatchOff&) = delete;

private:
    ControlHook saved_;
};

// ---- Objects ---------------------------------------------------------------------------

struct MergeState {
    ScreenRecord* destination;
    ScreenRecord* source;
    int g;        // rows the merged objects move down
    int h;        // cell height of the destination
    int extra;    // 1 with the merge switch
    // Nonzero turns the source's page counters into references to the source screen; see
    // copy_widget.
    int link;
    // Outcome of the latest object visited: 0, or the code that stopped the walk.
    int result;
};

// The copy moves down g rows and its bottom extra rows more. With g 24, extra 1 and a cell height
// of 16, a box on rows 2 to 5 lands on 26 to 30, its y grows by 384 and its end y by 400.
int copy_box(MergeState* m, BoxObject* box) {
    BoxObject* copy = scr_box_copy(m->destination, box);
    if (copy == nullptr) return RW_MERGE_OBJECT;
    const int bottom = box->bottom + m->g + m->extra;
    scr_box_move(copy, box->top + m->g, box->left);
    // Set after the move, so that the extra row is kept whatever the move made of the bottom. The
    // limit is needed because extra can carry a box on the last row past the end.
    copy->bottom = static_cast<uint8_t>(std::min(bottom, RW_MAX_ROWS - 1));
    attr_add(&copy->header, kAttrStartRow, m->g);
    attr_add(&copy->header, kAttrEndRow, m->g + m->extra);
    attr_add(&copy->header, RW_ATTR_Y, m->g * m->h);
    attr_add(&copy->header, RW_ATTR_END_Y, m->h * (m->g + m->extra));
    return 0;
}

// As copy_box, for an object without an end row: the start row and y are the attributes that move.
int copy_label(MergeState* m, TextArea* label) {
    TextArea* copy = scr_text_area_copy(m->destination, label);
    if (copy == nullptr) return RW_MERGE_OBJECT;
    scr_text_area_move(copy, label->line + m->g, label->column);
    attr_add(&copy->header, kAttrStartRow, m->g);
    attr_add(&copy->header, RW_ATTR_Y, m->g * m->h);
    return 0;
}

std::string widget_name(FieldRecord* widget) {
    char name[256] = {};
    return edit_text(widget->header.ext, EDIT_CODE_NAME, name, sizeof name) > 0 ? std::string(name) : std::string();
}

int copy_widget(MergeState* m, FieldRecord* widget) {
    FieldRecord* copy = fld_widget_copy(m->destination, widget);
    if (copy == nullptr) return RW_MERGE_WIDGET;
    for (int i = 0; i < copy->element_count; ++i) {
        // Each element carries its own line, so an array has to be moved element by element. The
        // sum is formed as an int and limited before it goes back into a byte.
        copy->elements[i].line = static_cast<uint8_t>(std::min(copy->elements[i].line + m->g, RW_MAX_ROWS - 1));
    }
    attr_add(&copy->header, kAttrStartRow, m->g);
    attr_add(&copy->header, RW_ATTR_Y, m->g * m->h);
    const std::string name = widget_name(widget);
    // A copy that arrives without the original's name gets the first free one from name.1 to
    // name.100: with "total.1" taken in the destination, "total.2". When none is free the merge
    // ends with RW_MERGE_NO_NAME.
    if (!name.empty() && widget_name(copy).empty()) {
        bool named = false;
        for (int k = 1; k <= kMaxSuffix && !named; ++k) {
            const std::string candidate = name + "." + std::to_string(k);
            if (scr_find_object(candidate.c_str(), m->destination) != nullptr) continue;
            if (edit_put_str(&copy->header.ext, EDIT_CODE_NAME, candidate.c_str()) != 0) return RW_MERGE_WIDGET;
            named = true;
        }
        if (!named) return RW_MERGE_NO_NAME;
    }
    scr_fixup_structure(m->destination);
    // The counter becomes a widget that takes its value from the source screen, as "main!page", or
    // "main!@field_num(7)" when it has no name. The original's name and number are used, not the
    // copy's, because the reference points into the source screen.
    if (m->link != 0 && rw_value_kind(widget) == RW_VALUE_PAGE_COUNTER) {
        RwPlacementEntry entry = rw_placement_read(&copy->header);
        entry.value = RW_VALUE_SOURCE;
        const char* screen_name = m->source->name != nullptr ? m->source->name : "";
        entry.source = name.empty() ? std::string(screen_name) + "!@field_num(" +
                                          std::to_string(widget->elements[0].field_number) + ")"
                                    : std::string(screen_name) + "!" + name;
        if (rw_placement_write(&copy->header, entry) != 0) return RW_MERGE_WIDGET;
    }
    return 0;
}

// The result is overwritten at each visit, so the nonzero return has to end the walk for a failing
// code to survive. Objects of other kinds are passed over as successes.
int merge_visit(int kind, void* object, void* datum) {
    auto* m = static_cast<MergeState*>(datum);
    int rc = 0;
    switch (kind) {
        case OBJ_KIND_WIDGET: rc = copy_widget(m, static_cast<FieldRecord*>(object)); break;
        case OBJ_KIND_LABEL: rc = copy_label(m, static_cast<TextArea*>(object)); break;
        case OBJ_KIND_BOX: rc = copy_box(m, static_cast<BoxObject*>(object)); break;
        default: break;
    }
    m->result = rc;
    return rc != 0 ? 1 : 0;
}

// ---- Snapping ------------------------------------------------------------------------

bool has_end_row(int kind, void* object) {
    if (kind != OBJ_KIND_BOX) return false;
    const uint32_t flags = static_cast<BoxObject*>(object)->flags;
    // Boxes with one of these flags are snapped by their start row alone, as widgets and labels
    // are.
    return (flags & (BOX_LAYOUT | BOX_GRID | BOX_TAB_DECK)) == 0;
}

// Rows in hundredths, so that "%.2f" values compare exactly.
int hundredths(double row) { return static_cast<int>(std::lround(row * 100)); }

// The % operator keeps the sign of the dividend; this gives 0 to step - 1, so -30 with a step of
// 100 gives 70.
int floor_mod(int value, int step) { return ((value % step) + step) % step; }

// Shared by the two walks of rw_screen_snap: the first fills shifts with the rows in use, the
// second applies the deltas worked out in between. Objects on equal rows share an entry and so
// stay level.
struct SnapState {
    std::map<int, int> shifts;   // row -> delta, both in hundredths
    int cell;
    bool apply;
};

int snap_visit(int kind, void* object, void* datum) {
    if (kind != OBJ_KIND_WIDGET && kind != OBJ_KIND_LABEL && kind != OBJ_KIND_BOX) return 0;
    auto* s = static_cast<SnapState*>(datum);
    ScreenObject* header = obj_header(object);
    for (int end = 0; end <= (has_end_row(kind, object) ? 1 : 0); ++end) {
        const double row = rw_widget_prop_gui_row(header, end);
        // A negative row is left alone in both walks.
        if (row < 0) continue;
        const int v = hundredths(row);
        if (!s->apply) {
            s->shifts.emplace(v, 0);
            continue;
        }
        // Relies on the entry made for this row in the first walk; for a row not seen then, the
        // map would insert a delta of 0.
        const int snapped = v + s->shifts[v];
        rw_widget_prop_gui_row_set(header, end, snapped / 100.0);
        // The nearest whole number, halves up.
        const long long scaled = static_cast<long long>(s->cell) * snapped;
        // A row of 300 hundredths with a cell height of 16 gives 4800, then 48. Unlike attr_add,
        // this writes the position even when the object had none.
        attr_write(header, end != 0 ? RW_ATTR_END_Y : RW_ATTR_Y, static_cast<double>((scaled + 50) / 100), false);
    }
    return 0;
}

}  // namespace

// The destination is extended in place: objects first, then Zel text and trees, then what is
// derived from them. An error after the row check leaves in the destination what was merged up to
// then.
int rw_screen_merge(ScreenRecord* destination, ScreenRecord* source, int link) {
    if (destination == nullptr || source == nullptr) return RW_MERGE_OBJECT;
    const DispatchOff dispatch_off;
    const int b = destination->lines;
    const int d = source->lines;
    BoxObject* area = rw_first_area(destination);
    const int rows = (area != nullptr ? 1 : 0) + b + d;
    // Tested before anything is changed, so a refusal leaves the destination as it was. Screens of
    // 24 and 20 rows with a separator need 45.
    if (rows > RW_MAX_ROWS) {
        rw_error(rw_code(1, RW_CTX_NONE, RW_MSG_TOO_LONG));
        return RW_MERGE_TOO_LONG;
    }
    destination->lines = static_cast<uint8_t>(rows);
    destination->columns = std::max(destination->columns, source->columns);
    // The values follow the field order of MergeState. Starting g at b puts the source's row 0 on
    // the first row below the destination's own.
    MergeState m{destination, source, b, cell_height(destination), rw_merge_is_broken() != 0 ? 1 : 0, link, 0};
    // When the destination has an area, a copy of its first one takes row b as a separator between
    // the two screens.
    if (area != nullptr) {
        BoxObject* separator = scr_box_copy(destination, area);
        if (separator == nullptr) return RW_MERGE_OBJECT;
        scr_box_move(separator, b, 0);
        separator->bottom = static_cast<uint8_t>(b + m.extra);
        ScreenObject* header = &separator->header;
        // The separator must not go on bearing the name and control name of the area it was copied
        // from.
        edit_put(&header->ext, EDIT_CODE_NAME, nullptr, 0);
        addin_attr_set(header, kAttrControlName, 0, nullptr);
        // Absent attributes stay absent, as in attr_add, but the value is set outright because the
        // separator's place does not depend on where the area stood.
        const auto set_if_present = [header](int number, double value, bool decimal) {
            if (addin_attr_text(header, number) != nullptr) attr_write(header, number, value, decimal);
        };
        set_if_present(kAttrStartRow, b, true);
        set_if_present(kAttrStartColumn, 0, true);
        set_if_present(kAttrEndRow, b + m.extra, true);
        set_if_present(kAttrEndColumn, 0, true);
        set_if_present(RW_ATTR_Y, b * m.h, false);
        set_if_present(RW_ATTR_X, 0, false);
        set_if_present(RW_ATTR_END_Y, m.h * (b + m.extra), false);
        set_if_present(RW_ATTR_END_X, 0, false);
        // Row b is now taken: after 24 rows the source's row 0 lands on 25.
        m.g = b + 1;
    }
    obj_walk(source, merge_visit, &m);
    if (m.result != 0) return m.result;
    if (merge_screen_records(destination, source) != 0) return RW_MERGE_ATTRIBUTES;
    // Has to follow merge_screen_records, whose text it reads. The name index comes after the
    // copies have received their final names.
    zel_module_rebuild(destination);
    scr_name_index_build(destination);
    clr_screen_refresh(destination);
    return RW_MERGE_OK;
}

void rw_screen_normalise_mark(ScreenRecord* screen) {
    // Nothing moves yet; the shift waits for rw_screen_normalise.
    if (RwScreenExt* ext = rw_screen_ext_make(screen)) ext->needs_normalise = 1;
}

void rw_screen_normalise(ScreenRecord* screen) {
    RwScreenExt* ext = rw_screen_ext(screen);
    // In the editor the mark is kept, so a later call outside it still does the work.
    if (ext == nullptr || ext->needs_normalise == 0 || rw_in_editor()) return;
    // Cleared first, so one mark leads to one shift at most and a repeated call does not move the
    // screen again.
    ext->needs_normalise = 0;
    // A single object on row 0 or column 0 rules out the shift in that direction. This is what
    // keeps the byte subtractions below from wrapping round.
    bool row_zero = false;
    bool column_zero = false;
    for (int k = 0; k < screen->element_count; ++k) {
        const ElementRecord* element = screen->elements[k];
        if (element == nullptr) continue;
        row_zero |= element->line == 0;
        column_zero |= element->column == 0;
    }
    for (const TextArea* label = screen->texts; label != nullptr; label = label->next) {
        row_zero |= label->line == 0;
        column_zero |= label->column == 0;
    }
    for (const BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        // Layout boxes do not hold the shift back, so they may stand at 0 and need the tests made
        // before boxes are moved below.
        if ((box->flags & BOX_LAYOUT) != 0) continue;
        row_zero |= box->top == 0;
        column_zero |= box->left == 0;
    }
    // The shift is one row and one column at most: if the topmost object is on row 3, it moves to
    // 2, not to 0.
    const int rows = row_zero ? 0 : 1;
    const int columns = column_zero ? 0 : 1;
    if (rows == 0 && columns == 0) return;
    const bool compat = rw_screen_compat_get(screen) != 0;
    const int h = cell_height(screen);
    double cell_width = 0;
    const int w = rw_screen_graphical(screen) && attr_number(&screen->header, 44, &cell_width) && cell_width > 0
                      ? static_cast<int>(cell_width) : 1;
    const auto shift_attrs = [&](ScreenObject* object, bool box) {
        // Without the compat setting the cell coordinates change alone and the attributes keep
        // their values.
        if (!compat) return;
        attr_add(object, kAttrStartRow, -rows);
        attr_add(object, RW_ATTR_Y, -rows * h);
        attr_add(object, kAttrStartColumn, -columns);
        attr_add(object, RW_ATTR_X, -columns * w);
        if (box) {
            attr_add(object, kAttrEndRow, -rows);
            attr_add(object, RW_ATTR_END_Y, -rows * h);
            attr_add(object, kAttrEndColumn, -columns);
            attr_add(object, RW_ATTR_END_X, -columns * w);
        }
    };
    for (int k = 0; k < screen->element_count; ++k) {
        ElementRecord* element = screen->elements[k];
        if (element == nullptr) continue;
        element->line = static_cast<uint8_t>(element->line - rows);
        element->column = static_cast<uint8_t>(element->column - columns);
        // The attributes belong to the widget, not to its elements, so they are shifted once, at
        // the first element. Done per element, an array of 5 would have them moved by 5 rows.
        if (element->field != nullptr && &element->field->elements[0] == element) shift_attrs(&element->field->header, false);
    }
    for (TextArea* label = screen->texts; label != nullptr; label = label->next) {
        label->line = static_cast<uint8_t>(label->line - rows);
        label->column = static_cast<uint8_t>(label->column - columns);
        shift_attrs(&label->header, false);
    }
    for (BoxObject* box = screen->boxes; box != nullptr; box = box->next) {
        // A layout box on row 0 stays there, since 0 - 1 would become 255 in a byte. Top and
        // bottom move together, so the height is kept.
        if (box->top >= rows) {
            box->top = static_cast<uint8_t>(box->top - rows);
            box->bottom = static_cast<uint8_t>(box->bottom - rows);
        }
        // Layout boxes keep their columns even when the rest of the screen moves left.
        if (box->left >= columns && (box->flags & BOX_LAYOUT) == 0) {
            box->left = static_cast<uint8_t>(box->left - columns);
            box->right = static_cast<uint8_t>(box->right - columns);
        }
        shift_attrs(&box->header, true);
    }
}

// Brings objects onto whole rows while keeping their order: rows that differed before still differ
// afterwards, and a shift is carried on to the rows below.
void rw_screen_snap(ScreenRecord* screen) {
    if (screen == nullptr) return;
    SnapState s{{}, cell_height(screen), false};
    obj_walk(screen, snap_visit, &s);
    int carry = 0;
    // Low enough that the first row cannot count as a collision: v is at least 0 and the fraction
    // at most 99.
    int previous = -200;
    for (auto& [v, delta] : s.shifts) {
        // Rows 1.25, 1.50 and 3.00 become 1, 2 and 3. 125 loses 25; 150 carries -25 to 125, would
        // drop to 100 and is pushed on to 200, a delta of 50; 300 carries 50 to 350 and drops back
        // to 300.
        const int fraction = floor_mod(v + carry, 100);
        delta = carry - fraction;
        // True when the row would land on the snapped place of the row before it. One whole row
        // more is enough to part them, because rounding down cannot take it below that place.
        if (v - fraction <= previous) delta += 100;
        carry = delta;
        previous = v;
    }
    // If the lowest row moved down, the screen grows by the same amount, 50 hundredths giving half
    // a row. This comes before the second walk puts objects there.
    if (!s.shifts.empty() && s.shifts.rbegin()->second > 0) {
        rw_widget_prop_gui_height_grow(screen, s.shifts.rbegin()->second / 100.0);
    }
    s.apply = true;
    obj_walk(screen, snap_visit, &s);
}
