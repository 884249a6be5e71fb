// Properties of box objects (object kind 4): boxes, horizontal and vertical
// lines, grid frames, charts, layout areas and tab decks. The rows are chosen
// by the box's kind (props/corevocab.cpp); this file holds the corner
// geometry, visibility, label and justification of every kind, the
// synchronised group and columns of grid frames with the settings kept in
// their grid record, and the cards of tab decks.
//
// A grid setting that changes the grid's size is undone when the grid's far
// corner would leave the screen: the record's settings are saved as the
// 26-byte grid item before the change and read back from it.
#include <algorithm>
#include <cstdint>

#include "interaction/cursormove.h"
#include "interaction/grid.h"
#include "interaction/grid_sync.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/identityprops.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/ptrlist.h"
#include "props/widgetprops.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_field.h"
#include "sm_input.h"

namespace {

// Property ids.
enum : int {

    P_ONSCREEN_COLUMNS = 121, P_ROW_SEPARATORS = 135,
    P_COLUMN_SEPARATORS = 136, P_ROW_TITLES = 137, P_COLUMN_TITLES = 138, P_FROZEN_COLUMNS = 139,
    P_STRIPE_CURRENT_ROW = 140, P_COLUMN_MOVE_RESIZE = 141, P_GRID_CURRENT_OCC = 142,
    P_CONCEAL_TABS = 129, P_NUMBER_OF_CARDS = 405, P_TOPMOST_CARD = 406,
};

// Passed to pr_control beside PI_CTL_PROP_CHANGED by notify_resized, the one place here that sends
// this notice.
constexpr int kAddinResized = 4;
// Numbers of '>' add-in attributes. Both are below 128, so they are text records, not flags, and
// addin_attr_set with a null text removes them.
constexpr int kBoxAddinHeight = 13;
constexpr int kBoxAddinWidth = 14;
// Applies to both directions. The far corner is zero-based and must stay below 252, so 251 is the
// last row or column accepted.
constexpr int kPresentationLimit = 252;   // the far corner's limit with a presentation layer
// The grid's left column is taken off this, so a grid at column 10 may be at most 240 wide.
constexpr int kGridWidthLimit = 250;
constexpr int kBoxPropItemError = -7;        // PR_E_PROP_ITEM

// The notice is a local whose address is passed on, so it is valid only for the duration of the
// pr_control call.
void notify_resized(BoxObject* box) {
    PrObjectNotice notice{OBJ_KIND_BOX, box};
    pr_control(PI_CTL_PROP_CHANGED, kAddinResized, &notice);
}

}  // namespace

// ---- Corners ----------------------------------------------------------------------------------------

int pr_box_corner_get(PropRequest* r) {
    const BoxObject* box = pr_box(r);
    switch (r->property) {
        // Corners are stored zero-based and shown one-based: top 0 reads as start row 1.
        // pr_box_corner_set takes the 1 off again.
        case P_START_ROW: return pr_value_int(r, PR_T_INT, box->top + 1);
        case P_START_COLUMN: return pr_value_int(r, PR_T_INT, box->left + 1);
        case P_END_ROW: return pr_value_int(r, PR_T_INT, box->bottom + 1);
        case P_END_COLUMN: return pr_value_int(r, PR_T_INT, box->right + 1);
        default: return PR_E_PROP;
    }
}

// Works out all four new corners from the one given, checks the value against limits that keep the
// box on the screen and its corners in order, and only then touches the box: first the move, then
// the resize. A refused value therefore leaves the box unchanged and raises no geometry event.
int pr_box_corner_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    const ScreenRecord* screen = box->header.owner;
    // Without an owning screen both limits are 0, so an end row or end column is refused whatever
    // its value, since their lower limits are at least 1.
    const int lines = screen != nullptr ? screen->lines : 0;
    const int columns = screen != nullptr ? screen->columns : 0;
    const uint32_t kind = pr_box_kind_bit(box);
    // Boxes, charts and vertical lines are resized by a row change, the others
    // move keeping their height; grids and vertical lines move on a column
    // change keeping their width, the others are resized.
    const bool rows_resize = (kind & (PR_BOX_BOX | PR_BOX_CHART | PR_BOX_VLINE)) != 0;
    // The two flags are independent, because a kind may resize in one direction and move in the
    // other. A vertical line does so: a row change alters its length, a column change shifts it.
    const bool columns_move = (kind & (PR_BOX_GRID | PR_BOX_VLINE)) != 0;
    const int t = box->top, l = box->left, b = box->bottom, rt = box->right;
    int nt = t, nl = l, nb = b, nr = rt;
    const int v = r->int_value;
    int low = 1, high = 0;
    switch (r->property) {
        case P_START_ROW:
            // When resizing, the start may meet the end row but not pass it. When moving, the
            // limit keeps the bottom on the screen: on 24 lines with top 4 and bottom 9 it is 24 +
            // 4 - 9 = 19, and start row 19 gives top 18 and bottom 23, the last line.
            high = rows_resize ? b + 1 : lines + t - b;
            nt = v - 1;
            if (!rows_resize) nb = nt + (b - t);
            break;
        case P_START_COLUMN:
            high = columns_move ? columns + l - rt : rt + 1;
            nl = v - 1;
            if (columns_move) nr = nl + (rt - l);
            break;
        case P_END_ROW:
            // When moving, the lowest end row is the box's own height, which puts the top at row
            // 0. With top 4 and bottom 9 that is 6, giving bottom 5 and top 0.
            low = rows_resize ? t + 1 : b - t + 1;
            high = lines;
            nb = v - 1;
            if (!rows_resize) nt = nb - (b - t);
            break;
        case P_END_COLUMN:
            low = columns_move ? rt - l + 1 : l + 1;
            high = columns;
            nr = v - 1;
            if (columns_move) nl = nr - (rt - l);
            break;
        default: return PR_E_NO_SET;
    }
    // A case that leaves low above high refuses every value.
    if (v < low || v > high) return PR_E_RANGE;
    // Raised after the range check and before the box changes, while its old corners still stand.
    pr_geometry_event(r);
    if (nt != t || nl != l) scr_box_move(box, nt, nl);
    // Compared with the box's corners as they are after the move, so a move that kept the size
    // needs no resize. The corners are inclusive, hence the + 1: top 2 and bottom 9 make 8 lines.
    if (nb - nt != box->bottom - box->top || nr - nl != box->right - box->left) {
        if (scr_box_resize(box, nb - nt + 1, nr - nl + 1) != 0) return PR_E_RANGE;
    }
    return 0;
}

// ---- Hidden, label, justification -----------------------------------------------------------------

int pr_box_hidden_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, scr_box_hidden_set(pr_box(r), -1)); }

// The value -1 asks scr_box_hidden_set for the present state without changing it. The check is
// given the old state, the new one and the screen, and a negative result is returned before
// anything is set.
int pr_box_hidden_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    if (const int rc = pr_hidden_mode_check(scr_box_hidden_set(box, -1), r->int_value, box->header.owner); rc < 0)
        return rc;
    scr_box_hidden_set(box, r->int_value);
    return 0;
}

// The text must be stored first, because the repaint and the presentation layer's notice both
// concern the new label.
int pr_box_label_set(PropRequest* r) {
    if (const int rc = pr_edit_set(r); rc < 0) return rc;
    scr_box_repaint(pr_box(r));
    pr_control(PI_CTL_GRAPH_LABEL, 0, pr_box(r));
    return 0;
}

int pr_box_justification_get(PropRequest* r) {
    const uint32_t flags = pr_box(r)->flags;
    // The left bit is tested first and wins if both are set. Value 1 stands for neither bit.
    const int value = (flags & BOX_LABEL_LEFT) != 0 ? 0 : (flags & BOX_LABEL_RIGHT) != 0 ? 2 : 1;
    return pr_value_int(r, PR_T_INT, value);
}

int pr_box_justification_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    uint32_t bits = 0;
    switch (r->int_value) {
        case 0: bits = BOX_LABEL_LEFT; break;
        case 1: bits = 0; break;
        case 2: bits = BOX_LABEL_RIGHT; break;
        default: return PR_E_PROP_VAL;
    }
    // Both bits are cleared before the new one goes in, so left and right are not left set
    // together. An unknown value has already returned above with the flags untouched.
    box->flags = (box->flags & ~(BOX_LABEL_LEFT | BOX_LABEL_RIGHT)) | bits;
    scr_box_repaint(box);
    pr_control(PI_CTL_GRAPH_JUSTIFICATION, 0, box);
    return 0;
}

// ---- Grid frames: synchronised group and members -----------------------------------------------------

int pr_grid_sync_get(PropRequest* r) {
    GridRecord* grid = gw_record(pr_box(r));
    if (grid == nullptr) return PR_E_OBJ_TYPE;
    // This comes before the column count test, so a grid without columns, which cannot be read,
    // still gets through when the request is a set. The id 0 is only a filler, and the result is 1
    // instead of 0.
    if (pr_set_mode(r)) {
        pr_value_int(r, PR_T_OBJID, 0);
        return 1;
    }
    if (gw_column_count(grid) == 0) return PR_E_PROP;
    return pr_value_objid(r, OBJ_KIND_SYNC_GROUP, gw_grid_sync_group(grid));
}

// Puts every column of the grid into the named group, which must belong to the grid's own screen.
// With no columns the loop does nothing and the grid only takes over the group's settings.
int pr_grid_sync_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    GridRecord* grid = gw_record(box);
    if (grid == nullptr) return PR_E_OBJ_TYPE;
    auto* group = static_cast<SyncGroup*>(pr_object_of_kind(r, OBJ_KIND_SYNC_GROUP));
    if (group == nullptr) return PR_E_OBJID;
    if (group->header.owner != box->header.owner) return PR_E_BEYOND_SCREEN;
    for (int n = gw_column_count(grid); n >= 1; --n) {
        if (sync_group_add(group, gw_column_field(grid, n)) != 0) return PR_E_PROP_VAL;
    }
    // The grid record holds its own copies of the settings the group shares, so they are refreshed
    // once all columns have joined. group_setting does the same after a change.
    gw_grid_take_group_settings(grid, group);
    return 0;
}

// Gives the index-th card of a tab deck or column of a grid, counting from 1. The member list
// cannot be set.
int pr_box_member_get(PropRequest* r) {
    if (pr_set_mode(r)) return PR_E_NO_SET;
    BoxObject* box = pr_box(r);
    if (TabDeckExt* deck = tab_deck_ext(box); deck != nullptr) {
        if (r->index < 1 || r->index > ptrlist_count(&deck->cards)) return PR_E_OBJECT;
        // Cards are counted from 0 in the deck: index 1 is card 0. Grid columns below are counted
        // from 1 and take the index as it is.
        return pr_value_objid(r, OBJ_KIND_WIDGET, tab_deck_card_widget(box, r->index - 1));
    }
    GridRecord* grid = gw_record(box);
    if (grid == nullptr) return PR_E_OBJ_TYPE;
    // The index is tested here so that gw_column_field is not called with a number below 1. An
    // index that finds no column gives the item error, not the PR_E_OBJECT used for decks.
    FieldRecord* column = r->index >= 1 ? gw_column_field(grid, r->index) : nullptr;
    if (column == nullptr) return kBoxPropItemError;
    return pr_value_objid(r, OBJ_KIND_WIDGET, column);
}

// ---- Tab decks -----------------------------------------------------------------------------------------

int pr_deck_get(PropRequest* r) {
    BoxObject* box = pr_box(r);
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return PR_E_OBJ_TYPE;
    switch (r->property) {
        case P_CONCEAL_TABS: return pr_value_int(r, PR_T_BOOL, (deck->flags & TAB_DECK_CONCEAL_TABS) != 0 ? 1 : 0);
        case P_NUMBER_OF_CARDS:
            // The count follows from the list of cards, so a set is turned down already in the
            // read that belongs to it.
            if (pr_set_mode(r)) return PR_E_NO_SET;
            return pr_value_int(r, PR_T_INT, ptrlist_count(&deck->cards));
        case P_TOPMOST_CARD:
            // A negative current means that no card is on top, and the value is then a null
            // object.
            return pr_value_objid(r, OBJ_KIND_WIDGET, deck->current >= 0 ? tab_deck_card_widget(box, deck->current) : nullptr);
        default: return PR_E_PROP;
    }
}

int pr_deck_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return PR_E_OBJ_TYPE;
    if (r->property == P_CONCEAL_TABS) {
        const int flags = r->int_value != 0 ? deck->flags | TAB_DECK_CONCEAL_TABS : deck->flags & ~TAB_DECK_CONCEAL_TABS;
        // The deck is laid out again only when the flag really changes.
        if (flags != deck->flags) {
            deck->flags = flags;
            tab_deck_layout(box);
        }
        return 0;
    }
    if (r->property != P_TOPMOST_CARD) return PR_E_NO_SET;
    auto* card_widget = static_cast<FieldRecord*>(pr_object_of_kind(r, OBJ_KIND_WIDGET));
    TabCardExt* card = card_widget != nullptr ? tab_card_ext(card_widget) : nullptr;
    // The widget must be a card of this very deck. A card of another deck is refused like a widget
    // that is no card at all.
    if (card == nullptr || card->deck != deck) return PR_E_OBJ_TYPE;
    // A hidden card cannot be brought to the top.
    if ((card_widget->widget_flags & WIDGET_HIDDEN_MASK) != 0) return PR_E_PROP_VAL;
    tab_card_select(card_widget);
    // The screen's current field may now lie on a hidden card: the cursor goes
    // to the new card's tab, or, when the deck conceals its tabs, leaves the
    // field without entering another.
    ScreenRecord* screen = box->header.owner;
    ElementRecord* current = screen != nullptr ? screen->current_element : nullptr;
    if (current != nullptr && tab_widget_is_hidden(&current->field->header) != 0) {
        // Makes the deck's screen current until the end of this block, since sm_gofield takes a
        // field number of the current screen.
        ScrCurrentScope on(screen);
        if ((deck->flags & TAB_DECK_CONCEAL_TABS) != 0) {
            nav_current_field_set(screen, nullptr);
        } else {
            sm_gofield(card_widget->elements[0].field_number);
        }
    }
    return 0;
}

// ---- Grid frames: the grid record ------------------------------------------------------------------------

namespace {

// Settings treated as yes or no: pr_grid_frame_set stores them as 0 or 1 and pr_grid_frame_get
// reports any nonzero value as 1. Row and column titles are left out because they range up to 2
// and 3.
bool boolean_setting(int property) {
    switch (property) {
        case P_FOCUS_PROTECTION: case P_NO_VALIDATION: case P_HOR_SCROLL_BAR: case P_VERT_SCROLL_BAR:
        case P_CIRCULAR: case P_ROW_SEPARATORS: case P_COLUMN_SEPARATORS: case P_STRIPE_CURRENT_ROW:
        case P_COLUMN_MOVE_RESIZE: return true;
        default: return false;
    }
}

// Maps a property to its field in the grid record, for reading and writing alike. Null means the
// property has no field there; the number of occurrences is such a case and is handled before this
// is called.
int32_t* setting_of(GridRecord* g, int property) {
    switch (property) {
        case P_ONSCREEN_ROWS: return &g->rows;
        case P_ONSCREEN_COLUMNS: return &g->onscreen_columns;
        case P_LENGTH: return &g->width;
        case P_HOR_SCROLL_BAR: return &g->hscroll_bar;
        case P_MAX_OCCURRENCES: return &g->maximum;
        case P_SCROLL_INCREMENT: return &g->step;
        case P_VERT_SCROLL_BAR: return &g->vscroll_bar;
        case P_CIRCULAR: return &g->circular;
        case P_FOCUS_PROTECTION: return &g->focus_protection;
        case P_NO_VALIDATION: return &g->no_validation;
        case P_ROW_SEPARATORS: return &g->row_separators;
        case P_COLUMN_SEPARATORS: return &g->column_separators;
        case P_ROW_TITLES: return &g->row_titles;
        case P_COLUMN_TITLES: return &g->column_titles;
        case P_FROZEN_COLUMNS: return &g->frozen_columns;
        case P_STRIPE_CURRENT_ROW: return &g->stripe_current_row;
        case P_COLUMN_MOVE_RESIZE: return &g->column_move_resize;
        case P_GRID_CURRENT_OCC: return &g->current_row;
        default: return nullptr;
    }
}

// The most occurrences holding data among the grid's columns.
int grid_occurrences(GridRecord* g) {
    // Stays 0 for a grid without columns.
    int most = 0;
    for (int n = 1; n <= gw_column_count(g); ++n) most = std::max(most, fld_widget_num_occurs(gw_column_field(g, n)));
    return most;
}

// The width that shows n displayed columns: the row titles and their
// separator, each column and its separator, less the last separator.
int width_for_columns(const GridRecord* g, int n) {
    // With row titles 4 wide and columns of 10 and 6 this gives 5 + 11 + 7 = 23, less the last
    // separator 22.
    int width = g->row_titles != 0 ? g->row_title_width + 1 : 0;
    for (int k = 1; k <= n; ++k) {
        const FieldRecord* column = gw_display_column_field(g, k);
        // The range check allows n up to the count of all columns, which may exceed the displayed
        // ones. The sum then stops at the last displayed column.
        if (column == nullptr) break;
        width += pr_display_length(column) + 1;
    }
    return width - 1;
}

// The range of a setting: false with *error when the value lies outside it.
bool setting_in_range(GridRecord* g, int property, int value, int* error) {
    const BoxObject* box = g->grid;
    const ScreenRecord* screen = box->header.owner;
    const bool presentation = pr_presentation();
    // A case that sets only one limit leaves the other at 0 or at no practical limit.
    int low = 0, high = INT32_MAX;
    switch (property) {
        case P_LENGTH:
            low = 1;
            // On an 80-column screen with the grid's left at 10 the limit is 80 - 10 - 2 = 68.
            high = presentation ? kGridWidthLimit - box->left : screen->columns - box->left - 2;
            break;
        case P_ONSCREEN_ROWS:
            low = 1;
            // The column whose array can show the fewest rows sets the limit for the whole grid.
            // Screen size counts only while there are no columns.
            if (gw_column_count(g) > 0) {
                for (int n = 1; n <= gw_column_count(g); ++n)
                    high = std::min(high, sync_array_row_capacity(gw_column_field(g, n)));
            } else if (presentation) {
                high = kPresentationLimit;
            } else {
                // On 24 lines with the grid's top at 3 this gives 19. Column titles take one more
                // line, or two with row separators, leaving 18 or 17.
                high = screen->lines - box->top - 2;
                if (g->column_titles != 0) high -= g->row_separators != 0 ? 2 : 1;
            }
            break;
        case P_MAX_OCCURRENCES:
            // Zero asks for no maximum and is exempt from the lower limit; the setter turns it
            // into GRID_UNLIMITED. Any other maximum must cover the rows on screen.
            if (value == 0) return true;
            low = g->rows;
            break;
        case P_SCROLL_INCREMENT:
            low = 1;
            // The step must stay below the maximum: with 10 occurrences it is 1 to 9, and with a
            // maximum of 1 no step is accepted.
            if (g->maximum != GRID_UNLIMITED) high = g->maximum - 1;
            break;
        case P_ONSCREEN_COLUMNS: high = gw_column_count(g); break;
        case P_ROW_TITLES: high = 2; break;
        case P_COLUMN_TITLES: high = 3; break;
        case P_FROZEN_COLUMNS: high = gw_display_column_count(g); break;
        // Yes-or-no settings need no range. Properties the grid does not know also pass here and
        // are refused by the switch in pr_grid_frame_set.
        default: return true;
    }
    if (value < low || value > high) {
        *error = PR_E_RANGE;
        return false;
    }
    return true;
}

// The saved state a refused size change goes back to.
struct GridSaved {
    uint8_t item[GRID_ITEM_LENGTH];
    uint8_t bottom, right;
};

GridSaved grid_save(const GridRecord* g) {
    GridSaved s{};
    gw_settings_to_item(g, s.item);
    s.bottom = g->grid->bottom;
    s.right = g->grid->right;
    return s;
}

// Puts back the settings and both far corners, then lays the grid out and positions its columns,
// in that order, since both steps work from the restored record. The item's first two bytes are
// skipped.
void grid_restore(GridRecord* g, const GridSaved& s) {
    // Taken from the live record before the item overwrites it, so the maximum is the one in force
    // at the time of the call, not the saved one.
    const int32_t maximum = g->maximum;
    gw_settings_from_item(g, s.item + 2);
    g->maximum = maximum;   // the item keeps at most 32767
    g->grid->bottom = s.bottom;
    g->grid->right = s.right;
    gw_layout(g);
    gw_columns_reposition(g);
}

// Changes a setting the columns' synchronised group shares.
int group_setting(GridRecord* g, int what, int value) {
    // With a group the change goes through the group, and the grid then copies the result back, so
    // the two stay in step. Without one the grid's own field is written directly.
    if (SyncGroup* group = gw_grid_sync_group(g); group != nullptr) {
        if (sync_group_set(group, what, value) != 0) return PR_E_PROP_VAL;
        gw_grid_take_group_settings(g, group);
        return 0;
    }
    switch (what) {
        case SYNC_SET_MAXIMUM: g->maximum = value; break;
        case SYNC_SET_STEP: g->step = value; break;
        default: g->circular = value; break;
    }
    return 0;
}

}  // namespace

int pr_grid_frame_get(PropRequest* r) {
    GridRecord* g = gw_record(pr_box(r));
    if (g == nullptr) return PR_E_OBJ_TYPE;
    const int property = r->property;
    if (property == P_NUM_OCCURRENCES) {
        // Computed afresh from the columns at each read; nothing in the grid record holds it.
        pr_value_int(r, PR_T_INT, grid_occurrences(g));
        return pr_set_mode(r) ? 1 : 0;
    }
    const int32_t* value = setting_of(g, property);
    if (value == nullptr) return PR_E_PROP;
    // Other settings are given as stored, so an unlimited maximum reads as GRID_UNLIMITED and not
    // as the 0 used to ask for it.
    pr_value_int(r, boolean_setting(property) ? PR_T_BOOL : PR_T_INT, boolean_setting(property) ? (*value != 0 ? 1 : 0) : *value);
    return property == P_ONSCREEN_COLUMNS ? 1 : 0;
}

int pr_chart_get(PropRequest* r) {
    const PropServiceHooks& hooks = pr_service_hooks();
    // The chart properties belong to a hook that may be absent. Reading then reports an unknown
    // property, and pr_chart_set one that cannot be set.
    return hooks.chart_get != nullptr ? hooks.chart_get(r) : PR_E_PROP;
}

int pr_chart_set(PropRequest* r) {
    const PropServiceHooks& hooks = pr_service_hooks();
    return hooks.chart_set != nullptr ? hooks.chart_set(r) : PR_E_NO_SET;
}

// Checks the range, saves the old state, writes the setting, tests the far corner, drops the
// add-in sizes that no longer hold, and finally has gw_grid_resize apply rows and width. Settings
// that do not affect the layout skip that last step and only mark the grid box.
int pr_grid_frame_set(PropRequest* r) {
    BoxObject* box = pr_box(r);
    GridRecord* g = gw_record(box);
    if (g == nullptr) return PR_E_OBJ_TYPE;
    const int property = r->property;
    int value = r->int_value;
    if (boolean_setting(property)) value = value != 0 ? 1 : 0;
    if (property == P_NUM_OCCURRENCES) {
        // Setting the number of occurrences stores nothing in the grid; the box is only marked.
        gw_grid_box_mark(g);
        return 0;
    }
    if (property == P_GRID_CURRENT_OCC) return PR_E_NO_SET;
    if (int error = 0; !setting_in_range(g, property, value, &error)) return error;

    // Must be taken before the switch below, which writes straight into the record.
    const GridSaved saved = grid_save(g);
    const int old_rows = g->rows;
    const int old_width = g->width;
    bool width_changed = false;    // by a scroll bar or separators, else when the width differs
    bool height_changed = false;   // by another property than onscreen_rows
    bool relayout = true;
    int rows = g->rows;
    switch (property) {
        case P_FOCUS_PROTECTION: g->focus_protection = value; relayout = false; break;
        case P_NO_VALIDATION: g->no_validation = value; relayout = false; break;
        case P_LENGTH: g->width = value; width_changed = true; break;
        case P_HOR_SCROLL_BAR: g->hscroll_bar = value; height_changed = true; break;
        // Kept in a local and handed to gw_grid_resize, not written here. Neither change flag is
        // set, so the far corner test is skipped and the limits are those of setting_in_range and
        // gw_grid_resize.
        case P_ONSCREEN_ROWS: rows = value; break;
        case P_MAX_OCCURRENCES:
            if (const int rc = group_setting(g, SYNC_SET_MAXIMUM, value == 0 ? GRID_UNLIMITED : value); rc < 0) return rc;
            break;
        case P_SCROLL_INCREMENT:
            if (const int rc = group_setting(g, SYNC_SET_STEP, value); rc < 0) return rc;
            relayout = false;
            break;
        case P_CIRCULAR:
            if (const int rc = group_setting(g, SYNC_SET_CIRCULAR, value); rc < 0) return rc;
            relayout = false;
            break;
        case P_VERT_SCROLL_BAR: g->vscroll_bar = value; width_changed = true; break;
        case P_ONSCREEN_COLUMNS:
            g->onscreen_columns = value;
            // A count of 0 is stored but leaves the width as it is.
            if (value >= 1) {
                g->width = width_for_columns(g, value);
                width_changed = true;
            }
            break;
        case P_ROW_SEPARATORS:
        case P_COLUMN_TITLES:
            *setting_of(g, property) = value;
            // Titles and separators take up lines, so the columns are moved as soon as the setting
            // is written. If the far corner is then refused, grid_restore positions them again.
            gw_columns_reposition(g);
            height_changed = true;
            break;
        case P_COLUMN_SEPARATORS: g->column_separators = value; width_changed = true; break;
        case P_ROW_TITLES:
        case P_FROZEN_COLUMNS: *setting_of(g, property) = value; break;
        case P_STRIPE_CURRENT_ROW:
        case P_COLUMN_MOVE_RESIZE: *setting_of(g, property) = value; relayout = false; break;
        default: return PR_E_NO_SET;
    }
    // A width that comes out the same counts as no change: the corner test is skipped and the
    // add-in width stays.
    if (property == P_LENGTH || property == P_ONSCREEN_COLUMNS) width_changed = width_changed && g->width != old_width;
    if (width_changed || height_changed) {
        // The far corner follows from the settings alone: no trial layout,
        // whose cell maps are still those of the old width.
        int line = 0, column = 0;
        gw_grid_far_corner(g, &line, &column);
        const ScreenRecord* screen = box->header.owner;
        const bool presentation = pr_presentation();
        const int lines = presentation ? kPresentationLimit : screen->lines;
        const int columns = presentation ? kPresentationLimit : screen->columns;
        if (line >= lines || column >= columns) {
            grid_restore(g, saved);
            return PR_E_BEYOND_SCREEN;
        }
    }
    // The presentation layer is told of these three although the grid's size stays the same.
    if (property == P_STRIPE_CURRENT_ROW || property == P_COLUMN_MOVE_RESIZE || property == P_FROZEN_COLUMNS)
        notify_resized(box);
    if (height_changed || rows != old_rows || width_changed) {
        // The null text removes the attribute: a height given to the presentation layer no longer
        // holds once the grid's own height has changed. The width is treated likewise, each only
        // for its own direction.
        if (height_changed || rows != old_rows) addin_attr_set(&box->header, kBoxAddinHeight, 0, nullptr);
        if (width_changed) addin_attr_set(&box->header, kBoxAddinWidth, 0, nullptr);
        notify_resized(box);
    }
    if (!relayout) {
        gw_grid_box_mark(g);
        return 0;
    }
    const int width = g->width;
    // The new width is kept aside in the local and the old one put back for the call, because
    // gw_grid_resize can notice a change only while the record still differs from its argument.
    g->width = old_width;   // gw_grid_resize tells the presentation layer of a new width
    if (gw_grid_resize(g, rows, width) != 0) {
        grid_restore(g, saved);
        return PR_E_PROP_VAL;
    }
    return 0;
}
