// Copying objects onto screens, boxes, tab cards, tab decks, grids and group
// members; see objcopy.h.
#include "props/objcopy.h"

#include <algorithm>

#include "interaction/grid.h"
#include "interaction/scale.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "screens/tabdeck.h"
#include "screens/tableview.h"
#include "screens/widgetnew.h"
#include "sm_prop.h"
#include "sm_rw.h"

namespace {

// Extension 23: four values that a copy carries over from its source.
struct CopyRecord {
    // The header comes first because records travel as ExtRecord pointers and are cast back to
    // CopyRecord.
    ExtRecord ext;
    int32_t values[4];
};

// What obj_copy does once the copy exists. kJoinGroup runs the other way round from the rest: the
// source is the group, and the target widget becomes a member of the copied group.
enum class Mode { kOntoScreen, kJoinGroup, kOntoCard, kIntoBox, kGridColumn, kDeckCard };

// These modes fit the source's rectangle into the target before anything is made. The other three
// skip that check.
bool placed(Mode mode) { return mode == Mode::kOntoScreen || mode == Mode::kOntoCard || mode == Mode::kIntoBox; }

// The kind is tested first, since only a widget record may be read as a FieldRecord.
bool copy_is_tab_card(int kind, void* object) {
    return kind == OBJ_KIND_WIDGET && static_cast<FieldRecord*>(object)->widget_type == WT_TAB_CARD;
}

// The copy mode of a pair of kinds, or a negative PR_E_ code.
int copy_mode(int target_kind, void* target, int source_kind, void* source, Mode* mode) {
    // Writes the mode only when it returns 0, so a caller must not read it after a refusal.
    if (target_kind == OBJ_KIND_SCREEN) {
        const bool refused = source_kind == OBJ_KIND_SCREEN || source_kind == OBJ_KIND_GROUP ||
                             source_kind == OBJ_KIND_MAIL || (source_kind >= 10 && source_kind <= 14) ||
                             copy_is_tab_card(source_kind, source);
        if (refused) return PR_E_OBJ_TYPE;
        *mode = Mode::kOntoScreen;
        return 0;
    }
    if (target_kind == OBJ_KIND_WIDGET) {
        auto* w = static_cast<FieldRecord*>(target);
        // A card takes widgets other than cards, labels and boxes. Its card record must exist as
        // well, and that is checked here, before a copy has been made.
        if (w->widget_type == WT_TAB_CARD) {
            const bool fits = (source_kind == OBJ_KIND_WIDGET && !copy_is_tab_card(source_kind, source)) ||
                              source_kind == OBJ_KIND_LABEL || source_kind == OBJ_KIND_BOX;
            if (!fits) return PR_E_OBJ_TYPE;
            if (tab_card_ext(w) == nullptr) return PR_E_OBJID;
            *mode = Mode::kOntoCard;
            return 0;
        }
        // Only these widget types can be made members of a selection group by a copy.
        switch (w->widget_type) {
        case WT_TEXT:
        case WT_TOGGLE_BUTTON:
        case WT_RADIO_BUTTON:
        case WT_CHECK_BOX:
        case WT_LIST_BOX:
            break;
        default:
            return PR_E_OBJ_TYPE;
        }
        if (source_kind != OBJ_KIND_GROUP) return PR_E_OBJID;
        // A radio button joins only a group flagged GP_SINGLE; the other types accept either sort.
        if (w->widget_type == WT_RADIO_BUTTON && (static_cast<GroupRecord*>(source)->flags & GP_SINGLE) == 0) return PR_E_OBJID;
        *mode = Mode::kJoinGroup;
        return 0;
    }
    if (target_kind == OBJ_KIND_BOX) {
        // The bits are tested in the order deck, grid, plain box, so a box carrying more than one
        // of them is treated as the first that matches.
        const uint32_t flags = static_cast<BoxObject*>(target)->flags;
        if ((flags & BOX_TAB_DECK) != 0) {
            if (!copy_is_tab_card(source_kind, source)) return PR_E_OBJ_TYPE;
            *mode = Mode::kDeckCard;
            return 0;
        }
        if ((flags & BOX_GRID) != 0) {
            if (source_kind != OBJ_KIND_WIDGET || !gw_kind_can_be_column(static_cast<FieldRecord*>(source)->widget_type))
                return PR_E_OBJ_TYPE;
            *mode = Mode::kGridColumn;
            return 0;
        }
        if ((flags & BOX_BOX) != 0) {
            *mode = Mode::kIntoBox;
            return 0;
        }
    }
    // Reached for other target kinds and for a box with none of the three flag bits.
    return PR_E_OBJ_TYPE;
}

// Where a source of the given extent goes inside [low, high]: its start, or
// -1 when it does not fit. A source starting before low starts on it; one
// reaching high or beyond ends one before it.
int place_in(int start, int end, int low, int high, bool* moved) {
    if (end - start + 1 > high - low + 1) return -1;
    if (start < low) {
        *moved = true;
        return low;
    }
    // With low 0 and high 80, a source at 78 to 82 is five cells wide and starts at 80 - 1 - 4 =
    // 75, so its last cell is 79.
    if (end >= high) {
        *moved = true;
        return high - 1 - (end - start);
    }
    return start;
}

// GUI placement, edges inclusive: a source outside starts at the low edge or
// ends at the high one.
int place_gui(int start, int end, int low, int high, bool* moved) {
    if (end - start > high - low) return -1;
    if (start < low) {
        *moved = true;
        return low;
    }
    // With low 10 and high 100, a source at 90 to 110 starts at 100 - 20 = 80 and ends exactly on
    // the high edge.
    if (end > high) {
        *moved = true;
        return high - (end - start);
    }
    return start;
}

// A screen stands for itself; other objects name theirs in the header's owner field.
ScreenRecord* copy_screen_of(int kind, void* object) {
    return kind == OBJ_KIND_SCREEN ? static_cast<ScreenRecord*>(object) : obj_header(object)->owner;
}

}  // namespace

// Makes the bare copy through the function that handles the kind. It neither places the copy nor
// rebuilds the screen's tables; obj_copy does both afterwards. A kind without a case gives null.
void* obj_copy_make(int kind, void* source, ScreenRecord* target) {
    if (source == nullptr || target == nullptr) return nullptr;
    void* copy = nullptr;
    switch (kind) {
    case OBJ_KIND_GROUP:
        copy = grp_copy(target, static_cast<GroupRecord*>(source), 0);
        break;
    case OBJ_KIND_WIDGET:
        copy = fld_widget_copy(target, static_cast<FieldRecord*>(source));
        break;
    case OBJ_KIND_LABEL:
        copy = scr_text_area_copy(target, static_cast<TextArea*>(source));
        break;
    case OBJ_KIND_BOX:
        copy = scr_box_copy(target, static_cast<BoxObject*>(source));
        break;
    case OBJ_KIND_TABLE_VIEW:
        copy = tv_find_or_copy(target, static_cast<ScreenTableView*>(source));
        break;
    case OBJ_KIND_SYNC_GROUP:
        copy = sync_group_clone(target, static_cast<SyncGroup*>(source));
        break;
    case OBJ_KIND_REPORT: {
        // Report objects are copied by the report hook, which hands its copy back in the request's
        // result. With no hook installed the result stays null, and obj_copy turns that into
        // PR_E_MALLOC.
        auto hook = scr_window_hooks().report_event;
        RwCopyRequest request{target, source, nullptr};
        if (hook != nullptr) hook(RW_EV_COPY, 0, &request);
        copy = request.result;
        break;
    }
    default:
        break;
    }
    // Done once here, so that record 23 follows the object whatever its kind.
    if (copy != nullptr) obj_copy_carry(copy, source);
    return copy;
}

// A source without the record leaves the copy untouched. When memory runs out the copy simply goes
// without the values, and the caller is not told.
void obj_copy_carry(void* copy, void* source) {
    const auto* from = reinterpret_cast<const CopyRecord*>(ext_find(obj_header(source)->ext, EXT_COPY));
    if (from == nullptr) return;
    auto* to = reinterpret_cast<CopyRecord*>(ext_get_or_add(obj_header(copy), EXT_COPY, sizeof(CopyRecord)));
    if (to == nullptr) return;
    for (int i = 0; i < 4; ++i) to->values[i] = from->values[i];
}

// On false the out array has not been written.
bool obj_copy_values(void* object, int32_t out[4]) {
    const auto* record = reinterpret_cast<const CopyRecord*>(ext_find(obj_header(object)->ext, EXT_COPY));
    if (record == nullptr) return false;
    for (int i = 0; i < 4; ++i) out[i] = record->values[i];
    return true;
}

bool obj_copy_values_set(void* object, const int32_t values[4]) {
    auto* record = reinterpret_cast<CopyRecord*>(ext_get_or_add(obj_header(object), EXT_COPY, sizeof(CopyRecord)));
    if (record == nullptr) return false;
    for (int i = 0; i < 4; ++i) record->values[i] = values[i];
    return true;
}

// Works in phases: resolve both ids, choose the mode, work out the placement, make the copy, then
// attach it to its target. Refusals for kind and size come before the copy is made, so they leave
// nothing to undo.
ObjectId obj_copy(int registry, ObjectId target_id, ObjectId source_id) {
    ObjIdNode* target_node = pr_id_find(registry, target_id);
    ObjIdNode* source_node = pr_id_find(registry, source_id);
    // An id can have a node whose object is null, so both the nodes and their objects are tested.
    if (target_node == nullptr || source_node == nullptr || target_node->object == nullptr || source_node->object == nullptr)
        return PR_E_OBJID;
    const int target_kind = target_node->kind;
    const int source_kind = source_node->kind;
    void* target = target_node->object;
    void* source = source_node->object;
    Mode mode;
    if (const int refused = copy_mode(target_kind, target, source_kind, source, &mode); refused < 0) return refused;
    ScreenRecord* screen = copy_screen_of(target_kind, target);
    if (screen == nullptr) return PR_E_OBJID;

    // Placement in character cells, then in the presentation layer's units.
    bool moved = false;
    int line = 0;
    int column = 0;
    bool gui_moved = false;
    ObjRect gui_place{};
    if (placed(mode)) {
        ObjRect from;
        ObjRect to;
        const bool has_rect = obj_rect(source, &from) != 0;
        if (target_kind == OBJ_KIND_SCREEN) {
            // A screen's area is built by hand from 0,0. Its right and bottom are counts, one past
            // the last cell, which agrees with place_in ending a moved source one before high.
            to = ObjRect{};
            to.right = screen->columns;
            to.bottom = screen->lines;
        } else {
            obj_rect(target, &to);
        }
        // A source without a rectangle is not checked for size and keeps line and column 0.
        if (has_rect) {
            line = place_in(from.top, from.bottom, to.top, to.bottom, &moved);
            column = place_in(from.left, from.right, to.left, to.right, &moved);
            if (line < 0 || column < 0) return PR_E_TOO_BIG;
        }
        // GUI units matter only with a presentation layer installed and a target that has a GUI
        // rectangle. A screen target is placed in character cells alone.
        if (xi_control_hook() != nullptr && target_kind != OBJ_KIND_SCREEN && to.gui_valid) {
            gui_place = from;
            if (from.gui_valid) {
                const int top = place_gui(from.gui_top, from.gui_bottom, to.gui_top, to.gui_bottom, &gui_moved);
                const int left = place_gui(from.gui_left, from.gui_right, to.gui_left, to.gui_right, &gui_moved);
                if (top < 0 || left < 0) return PR_E_TOO_BIG;
                // The far edges are derived from the new near edges, so the size is kept: a source
                // at 90 to 110 that now starts at 80 ends at 80 + 110 - 90 = 100.
                gui_place.gui_bottom = static_cast<int16_t>(top + from.gui_bottom - from.gui_top);
                gui_place.gui_right = static_cast<int16_t>(left + from.gui_right - from.gui_left);
                gui_place.gui_top = static_cast<int16_t>(top);
                gui_place.gui_left = static_cast<int16_t>(left);
            } else {
                // A source with no GUI rectangle gets an empty one at the target's top left
                // corner. Setting gui_moved makes sure the presentation layer hears of it.
                gui_moved = true;
                gui_place.gui_top = to.gui_top;
                gui_place.gui_left = to.gui_left;
                gui_place.gui_bottom = to.gui_top;
                gui_place.gui_right = to.gui_left;
            }
            gui_place.gui_valid = 1;
        }
    }

    void* copy = obj_copy_make(source_kind, source, screen);
    if (copy == nullptr) return PR_E_MALLOC;
    int result = 0;
    switch (mode) {
    case Mode::kOntoScreen:
    case Mode::kIntoBox:
    case Mode::kOntoCard:
        // When only the GUI position changed, line and column still hold the source's own cells,
        // so the move gives the copy the same cell position.
        if (moved || gui_moved) {
            result = obj_move_to(source_kind, copy, line, column);
            if (result != 0) {
                // A kind that has no place to move to: the copy is not kept.
                if (obj_delete_kind(source_kind, copy) == 1) scr_fixup_structure(screen);
                return result;
            }
        }
        if (gui_moved) {
            // gui_place started as the source's rectangle, so object and kind must name the copy
            // before the hook sees it.
            gui_place.object = copy;
            gui_place.kind = static_cast<uint16_t>(source_kind);
            if (ControlHook hook = xi_control_hook()) hook(XI_OBJ_MOVED, 0, &gui_place);
        }
        if (mode == Mode::kOntoCard) {
            // Lying inside the card's rectangle is not enough: membership is recorded here, after
            // the copy has reached its final position.
            tab_widget_attach(nullptr, static_cast<FieldRecord*>(target), nullptr, obj_header(copy));
        }
        break;
    case Mode::kDeckCard: {
        auto* deck = static_cast<BoxObject*>(target);
        if (tab_deck_add_card(deck, static_cast<FieldRecord*>(copy), -1) < 0) result = PR_E_MALLOC;
        // The deck is laid out again whether or not the card was added.
        tab_deck_layout(deck);
        break;
    }
    case Mode::kGridColumn:
        if (gw_field_join(gw_record(static_cast<BoxObject*>(target)), static_cast<FieldRecord*>(copy), 0) != 0)
            result = PR_E_MALLOC;
        break;
    case Mode::kJoinGroup:
        if (grp_membership_set(static_cast<FieldRecord*>(target), static_cast<GroupRecord*>(copy)) == nullptr) {
            grp_table_rebuild(screen);
            return PR_E_MALLOC;
        }
        break;
    }
    // Runs before the result is looked at, so the screen's derived tables are rebuilt even when
    // joining a deck or grid failed.
    scr_fixup_structure(screen);
    if (result != 0) return result;
    return pr_id_of_record(registry, copy);
}

extern "C" ObjectId sm_obj_copy_id(ObjectId target, ObjectId source) { return obj_copy(0, target, source); }

// Names are parsed in registry 1 and the copy is made there, whereas sm_obj_copy_id works in
// registry 0. A valid result therefore goes through pr_id_convert, while a negative code is
// returned as it is.
extern "C" ObjectId sm_obj_copy(const char* target, const char* source) {
    if (target == nullptr || source == nullptr) return PR_E_OBJID;
    const ObjectId target_id = pr_id_parse(1, target);
    const ObjectId source_id = pr_id_parse(1, source);
    if (target_id < 0 || source_id < 0) return PR_E_OBJID;
    const ObjectId copy = obj_copy(1, target_id, source_id);
    return copy < 0 ? copy : pr_id_convert(0, 1, copy);
}
