// Object rectangles, extents, enclosing boxes, moving and deleting objects;
// see objcopy.h.
#include <algorithm>
#include <vector>

#include "interaction/grid.h"
#include "interaction/scale.h"
#include "pi/pihooks.h"
#include "props/fldfset.h"
#include "props/objcopy.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/splitter.h"
#include "screens/tabdeck.h"
#include "screens/tableview.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_prop.h"
#include "sm_rw.h"

namespace {

// Measures screen objects, finds the box around them, and moves or deletes them by kind.
// Rectangles hold character cells and, when the presentation layer's hook answers, GUI coordinates
// too; the container searches compare these rectangles along the screen's box list and depend on
// its order. The edge, width and height functions use cells alone and answer -1 where an object
// has no extent. Deleting by id resolves the node, lets the kind's own delete run, and repairs the
// screen structure afterwards if that delete asks for it.
constexpr int kWidgetTypeNoExtent = 21;

bool rect_is_tab_card(const FieldRecord* w) { return w->widget_type == WT_TAB_CARD; }

// Needs at least one element, so callers test element_count first; a count of 0 would index before
// the array.
const ElementRecord* last_element(const FieldRecord* w) { return &w->elements[w->element_count - 1]; }

// Asks the presentation layer for the GUI rectangle.
void gui_rect(ObjRect* r) {
    // Stays 0 when there is no hook or the hook answers non-zero, so the GUI fields count only
    // after a successful call.
    r->gui_valid = 0;
    if (ControlHook hook = xi_control_hook(); hook != nullptr && hook(XI_OBJ_RECT, 0, r) == 0) r->gui_valid = 1;
}

// The grid box of a grid column, or null.
BoxObject* rect_grid_box_of(FieldRecord* column) {
    GridRecord* grid = gw_field_grid(column);
    return grid != nullptr ? grid->grid : nullptr;
}

}  // namespace

// ---- Rectangles ---------------------------------------------------------------------------

int obj_rect(void* object, ObjRect* out) {
    *out = ObjRect{};
    // The result was cleared above, so a null object leaves an empty rectangle with no object in
    // it.
    if (object == nullptr) return 0;
    ScreenObject* h = obj_header(object);
    // Kind and object are filled in before the hook is asked, because the rectangle is all it is
    // given to tell which object is meant.
    out->kind = h->kind;
    out->object = object;
    switch (h->kind) {
    case OBJ_KIND_WIDGET: {
        auto* w = static_cast<FieldRecord*>(object);
        if (w->elements == nullptr || w->element_count == 0) return 0;
        if (rect_is_tab_card(w)) {
            BoxObject* deck = tab_card_deck_box(tab_card_ext(w));
            if (deck == nullptr) return 0;
            out->left = static_cast<int16_t>(deck->left + 1);
            out->top = static_cast<int16_t>(deck->top + 1);
            out->right = static_cast<int16_t>(deck->right - 1);
            out->bottom = static_cast<int16_t>(deck->bottom - 1);
            break;
        }
        out->left = w->elements[0].column;
        out->top = w->elements[0].line;
        // Edges are inclusive: a last element at column 5 with length 10 ends at column 14.
        out->right = static_cast<int16_t>(last_element(w)->column + w->length - 1);
        out->bottom = last_element(w)->line;
        break;
    }
    case OBJ_KIND_LABEL: {
        auto* t = static_cast<TextArea*>(object);
        out->left = t->column;
        out->top = t->line;
        out->right = static_cast<int16_t>(t->column + t->length - 1);
        out->bottom = t->line;
        break;
    }
    case OBJ_KIND_BOX: {
        auto* b = static_cast<BoxObject*>(object);
        out->left = b->left;
        out->top = b->top;
        out->right = b->right;
        out->bottom = b->bottom;
        break;
    }
    default:
        // No cells; the presentation layer may still know where it is.
        gui_rect(out);
        // The 0 speaks of cells only; the GUI fields may still be valid.
        return 0;
    }
    gui_rect(out);
    return 1;
}

int rect_compare(BoxObject* box, const ObjRect* r) {
    ObjRect b;
    obj_rect(box, &b);
    int bl = b.left, bt = b.top, br = b.right, bb = b.bottom;
    int rl = r->left, rt = r->top, rr = r->right, rb = r->bottom;
    // GUI coordinates are used only when both sides have them; otherwise both stay in cells, so
    // the two units never mix.
    if (b.gui_valid && r->gui_valid) {
        bl = b.gui_left, bt = b.gui_top, br = b.gui_right, bb = b.gui_bottom;
        rl = r->gui_left, rt = r->gui_top, rr = r->gui_right, rb = r->gui_bottom;
    }
    if (bt > rt || (bt == rt && bl > rl)) return 1;
    // Equal rectangles do not enclose each other, otherwise two boxes of the same size would each
    // contain the other.
    const bool identical = bl == rl && bt == rt && br == rr && bb == rb;
    if (bl <= rl && bt <= rt && br >= rr && bb >= rb && !identical) return 0;
    return -1;
}

// Works in two modes. With OBJ_BOX_ANY it looks for the parent among boxes on the object's own
// card, plus the deck holding that card; with any other mask it goes by which boxes are hidden. In
// both modes the last enclosing box in list order wins.
BoxObject* obj_find_container_rect(const ObjRect* r, uint32_t mask) {
    if (r == nullptr || r->object == nullptr) return nullptr;
    ScreenObject* object = obj_header(r->object);
    if ((mask & BOX_GRID) != 0 && object->kind == OBJ_KIND_WIDGET) {
        auto* w = static_cast<FieldRecord*>(r->object);
        // A grid column belongs to its grid by membership, so no rectangles are compared. Only a
        // column without a grid box falls through to the search.
        if ((w->widget_flags & WIDGET_GRID_COLUMN) != 0) {
            if (BoxObject* grid = rect_grid_box_of(w)) return grid;
        }
    }
    ScreenRecord* s = object->owner;
    if (s == nullptr) return nullptr;
    TabCardExt* card = tab_object_card(object);
    BoxObject* own_deck = tab_card_deck_box(card);
    const bool any = mask == OBJ_BOX_ANY;
    BoxObject* start = s->boxes;
    // Boxes listed before the deck cannot be nearer to the object than the deck itself, so the
    // search starts there.
    if (any && own_deck != nullptr) start = own_deck;
    // Selected because the loop skips hidden boxes. The call with 0 after the loop is its
    // counterpart, so the loop must be left by break and not by return.
    if (!any && card != nullptr) tab_card_chain_select(card, 1);
    BoxObject* found = nullptr;
    for (BoxObject* b = start; b != nullptr; b = b->next) {
        if (&b->header == object || (b->flags & mask) == 0) continue;
        if (!any) {
            if (tab_widget_is_hidden(&b->header)) continue;
        } else {
            if ((b->flags & BOX_AFTER_FIELDS) != 0) continue;
            // Cards of one deck cover the same area, so geometry alone would accept a box from a
            // sibling card. The object's own deck lies on another card, or on none, and is let
            // through by name.
            if (tab_object_card(&b->header) != card && b != own_deck) continue;
        }
        const int compared = rect_compare(b, r);
        // Stopping here relies on the list being ordered by top line, then left column: every
        // later box would start after the object too.
        if (compared == 1) break;
        if (compared == 0) found = b;
    }
    if (!any && card != nullptr) tab_card_chain_select(card, 0);
    return found;
}

BoxObject* obj_find_container(ScreenObject* object, uint32_t mask) {
    ObjRect r;
    // Kinds without cells have no container, even if the presentation layer knows their place.
    if (obj_rect(object, &r) == 0) return nullptr;
    return obj_find_container_rect(&r, mask);
}

// Pure geometry: neither list order, cards nor hidden state matters, and a box with the same
// rectangle does not count.
int obj_encloses(ScreenObject* object, BoxObject* box) {
    ObjRect r;
    if (box == nullptr || obj_rect(object, &r) == 0) return 0;
    return rect_compare(box, &r) == 0 ? 1 : 0;
}

BoxObject* box_find_in_rect(ScreenRecord* s, uint32_t mask, int top, int left, int bottom, int right) {
    if (s == nullptr) return nullptr;
    // The hook decides the unit of the caller's rectangle: GUI coordinates when it is installed,
    // cells when it is not.
    const bool gui = xi_control_hook() != nullptr;
    BoxObject* found = nullptr;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        if ((b->flags & mask) == 0 || tab_widget_is_hidden(&b->header)) continue;
        int bt = b->top, bl = b->left, bb = b->bottom, br = b->right;
        if (gui) {
            ObjRect r;
            obj_rect(b, &r);
            // Without a GUI rectangle the box has only cells, which cannot be compared with the
            // caller's coordinates.
            if (!r.gui_valid) continue;
            bt = r.gui_top, bl = r.gui_left, bb = r.gui_bottom, br = r.gui_right;
        }
        if (bt <= bottom && bb >= top && bl <= right && br >= left) found = b;
    }
    return found;
}

// ---- Extents -------------------------------------------------------------------------------

namespace {

enum class Edge { kTop, kBottom, kLeft, kRight };

int widget_edge(FieldRecord* w, Edge edge) {
    if (w->widget_type == kWidgetTypeNoExtent || w->elements == nullptr || w->element_count == 0) return -1;
    if (rect_is_tab_card(w)) {
        BoxObject* deck = tab_card_deck_box(tab_card_ext(w));
        if (deck == nullptr) return -1;
        switch (edge) {
        case Edge::kTop: return deck->top + 1;
        case Edge::kBottom: return deck->bottom - 1;
        case Edge::kLeft: return deck->left + 1;
        case Edge::kRight: return deck->right - 1;
        }
    }
    switch (edge) {
    case Edge::kTop: return w->elements[0].line;
    case Edge::kBottom: return last_element(w)->line + obj_height(OBJ_KIND_WIDGET, w) - 1;
    case Edge::kLeft: return w->elements[0].column;
    case Edge::kRight: return last_element(w)->column + w->length - 1;
    }
    return -1;
}

// The kind comes from the caller and selects the cast, so it must match the object.
int edge_of(int kind, void* object, Edge edge) {
    if (object == nullptr) return -1;
    switch (kind) {
    case OBJ_KIND_SCREEN: {
        auto* s = static_cast<ScreenRecord*>(object);
        // A screen answers with its line and column counts, and 0 for top and left: 24 by 80 gives
        // 0, 24, 0 and 80.
        if (edge == Edge::kBottom) return s->lines;
        if (edge == Edge::kRight) return s->columns;
        return 0;
    }
    case OBJ_KIND_WIDGET:
        return widget_edge(static_cast<FieldRecord*>(object), edge);
    case OBJ_KIND_LABEL: {
        auto* t = static_cast<TextArea*>(object);
        if (edge == Edge::kLeft) return t->column;
        if (edge == Edge::kRight) return t->column + t->length - 1;
        return t->line;
    }
    case OBJ_KIND_BOX: {
        auto* b = static_cast<BoxObject*>(object);
        switch (edge) {
        case Edge::kTop: return b->top;
        case Edge::kBottom: return b->bottom;
        case Edge::kLeft: return b->left;
        case Edge::kRight: return b->right;
        }
        return -1;
    }
    default:
        return -1;
    }
}

}  // namespace

int obj_top_line(int kind, void* object) { return edge_of(kind, object, Edge::kTop); }
int obj_bottom_line(int kind, void* object) { return edge_of(kind, object, Edge::kBottom); }
int obj_left_column(int kind, void* object) { return edge_of(kind, object, Edge::kLeft); }
int obj_right_column(int kind, void* object) { return edge_of(kind, object, Edge::kRight); }

// For a widget this is the length of one element, not the span of all of them. A box counts both
// borders: columns 3 to 10 give 8.
int obj_width(int kind, void* object) {
    if (object == nullptr) return -1;
    switch (kind) {
    case OBJ_KIND_LABEL: return static_cast<TextArea*>(object)->length;
    case OBJ_KIND_BOX: {
        auto* b = static_cast<BoxObject*>(object);
        return b->right - b->left + 1;
    }
    case OBJ_KIND_WIDGET: {
        auto* w = static_cast<FieldRecord*>(object);
        return w->widget_type == kWidgetTypeNoExtent ? -1 : w->length;
    }
    default:
        return -1;
    }
}

int obj_height(int kind, void* object) {
    if (object == nullptr) return -1;
    switch (kind) {
    case OBJ_KIND_LABEL: return 1;
    case OBJ_KIND_BOX: {
        auto* b = static_cast<BoxObject*>(object);
        return b->bottom - b->top + 1;
    }
    case OBJ_KIND_WIDGET: {
        auto* w = static_cast<FieldRecord*>(object);
        if (w->widget_type == kWidgetTypeNoExtent) return -1;
        // The lower bound of 1 keeps a scale with no track lines from getting a height of 0.
        return w->widget_type == WT_VSCALE ? std::max(1, scale_track_lines(w)) : 1;
    }
    default:
        return -1;
    }
}

// ---- Moving ---------------------------------------------------------------------------------

int fld_move_to(FieldRecord* w, int line, int column) {
    if (w == nullptr || w->elements == nullptr) return -1;
    // A card's place comes from its deck, so there is nothing to set and the call counts as done.
    if (rect_is_tab_card(w)) return 0;
    // The flag covers both property changes, because between them the widget stands on its new
    // line but in its old column. It is cleared again whether or not they succeed.
    w->widget_flags |= WIDGET_MOVING;
    int result = fld_fset_rec(w, FD_LINE, line);
    if (result == 0) result = fld_fset_rec(w, FD_COLM, column);
    w->widget_flags &= static_cast<uint16_t>(~WIDGET_MOVING);
    return result;
}

// Takes an absolute position. Groups, table views and synchronised groups have no place of their
// own and answer 0 without doing anything.
int obj_move_to(int kind, void* object, int line, int column) {
    switch (kind) {
    case OBJ_KIND_GROUP:
    case OBJ_KIND_TABLE_VIEW:
    case OBJ_KIND_SYNC_GROUP:
        return 0;
    case OBJ_KIND_WIDGET:
        return fld_move_to(static_cast<FieldRecord*>(object), line, column);
    case OBJ_KIND_LABEL:
        scr_text_area_move(static_cast<TextArea*>(object), line, column);
        return 0;
    case OBJ_KIND_BOX:
        scr_box_move(static_cast<BoxObject*>(object), line, column);
        return 0;
    default:
        return PR_E_OBJ_TYPE;
    }
}

void obj_move_by(ScreenObject* object, int lines, int columns) {
    if (object == nullptr) return;
    switch (object->kind) {
    case OBJ_KIND_WIDGET: {
        auto* w = reinterpret_cast<FieldRecord*>(object);
        if (w->elements != nullptr) fld_move_to(w, w->elements[0].line + lines, w->elements[0].column + columns);
        break;
    }
    case OBJ_KIND_LABEL: {
        auto* t = reinterpret_cast<TextArea*>(object);
        scr_text_area_move(t, t->line + lines, t->column + columns);
        break;
    }
    case OBJ_KIND_BOX: {
        auto* b = reinterpret_cast<BoxObject*>(object);
        // A tab deck is moved through its own function, which takes the distance; a plain box
        // takes the new position.
        if ((b->flags & BOX_TAB_DECK) != 0) tab_deck_move(b, lines, columns);
        else scr_box_move(b, b->top + lines, b->left + columns);
        break;
    }
    default:
        break;
    }
}

// ---- Deleting -------------------------------------------------------------------------------

int obj_delete_kind(int kind, void* object) {
    // Answers 1 for a widget, which tells the caller that the screen structure needs fixing up;
    // the other cases written out here answer 0.
    if (object == nullptr) return 0;
    ScrWindowHooks& h = scr_window_hooks();
    switch (kind) {
    case OBJ_KIND_WIDGET: {
        auto* w = static_cast<FieldRecord*>(object);
        // Comes before the removal because the card's cleanup still works on the widget record.
        if (rect_is_tab_card(w)) tab_card_delete(w);
        fld_remove(w);
        return 1;
    }
    case OBJ_KIND_LABEL:
        scr_text_area_delete(static_cast<TextArea*>(object));
        return 0;
    case OBJ_KIND_BOX:
        scr_box_delete(static_cast<BoxObject*>(object));
        return 0;
    case OBJ_KIND_TABLE_VIEW:
        tv_delete(static_cast<ScreenTableView*>(object));
        return 0;
    case OBJ_KIND_REPORT:
        // The deletion is left to the report hook; without one nothing happens.
        if (h.report_event != nullptr) h.report_event(RW_EV_DELETE, 0, object);
        return 0;
    case OBJ_KIND_SPLITTER:
        // The frameset's owner hears of it; splitters are not deleted one
        // by one (they go with their frameset).
        splitter_hook_call(SPL_OBJ_DELETE, 0, object);
        return 0;
    default:
        // Groups, mail and component objects go through the delete their
        // owners registered. Panes register none: they go only with their
        // splitter.
        return obj_kind_destroy(kind, object);
    }
}

int obj_delete_by_id(int registry, ObjectId id) {
    // The node is fetched, not just the object, because its kind decides whether deletion is
    // allowed.
    ObjIdNode* node = pr_id_find(registry, id);
    if (node == nullptr || node->object == nullptr) return PR_E_OBJ_TYPE;
    const int kind = node->kind;
    // Screens close, and splitters and panes go with their frameset: none
    // of them is deleted through its id.
    if (kind == OBJ_KIND_SCREEN || kind == OBJ_KIND_SPLITTER || kind == OBJ_KIND_PANE || kind == OBJ_KIND_APPLICATION)
        return PR_E_OBJ_TYPE;
    void* object = node->object;
    // The owner is read now because the record cannot be used once the delete has run; the fix-up
    // below needs it.
    ScreenRecord* s = obj_header(object)->owner;
    if (obj_delete_kind(kind, object) == 1 && s != nullptr) scr_fixup_structure(s);
    return 0;
}

extern "C" int sm_obj_delete_id(ObjectId id) { return obj_delete_by_id(0, id); }

extern "C" int sm_obj_delete(const char* name) {
    if (name == nullptr) return PR_E_OBJECT;
    // Parsing and deleting must use the same registry, since the number means something else in
    // another one.
    const ObjectId id = pr_id_parse(1, name);
    if (id < 0) return PR_E_OBJECT;
    return obj_delete_by_id(1, id);
}
