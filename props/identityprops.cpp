// Widget properties of identity, membership and appearance: the field number
// an item shows, the displayed text of labels and buttons, whether a widget is
// active or hidden, the selection group, table view and synchronised group it
// belongs to, the tab-card properties (deck, place, members), the list-box
// kind, the frame (attribute 17: {length, 17, style byte, second byte, title})
// and the XML export settings.
//
// Links to other objects are read and written as object ids: a getter makes
// the linked object's id, a setter takes one, checks its kind and screen and
// relinks.
#include <cstdio>
#include <cstring>
#include <string>

#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/identityprops.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/ptrlist.h"
#include "props/utf8store.h"
#include "props/widgetops.h"
#include "props/widgetprops.h"
#include "screens/bits.h"
#include "screens/itemref.h"
#include "screens/occur.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/tableview.h"
#include "screens/widgetnew.h"
#include "sm_alloc.h"
#include "sm_field.h"

namespace {

constexpr int kPropBorder = 37;
constexpr int kPropTitle = 30;
constexpr int kPropDeck = 408;
constexpr int kPropCardNumber = 360;
constexpr int kIdentityPropItemError = -7;   // PR_E_PROP_ITEM: an index beyond the members

constexpr int kCodeFrame = 17;
// The length of the stored record has to fit in a single byte.
constexpr int kFrameRecordMax = 255;   // length byte, code, style, second byte, title, zero
constexpr int kStyleMax = 9;
constexpr int kAddinWhole = 0;
constexpr int kListboxTextMode = 3;
constexpr int kListboxPlain = 2;

void invalidate(FieldRecord* w) {
    for (int k = 0; k < w->element_count; ++k) fld_elem_invalidate(&w->elements[k]);
}

// The element index (from 0) that shows the request's item: an element
// number with PR_F_ELEMENT, else an occurrence turned into the element
// showing it. PR_E_ITEM for an item outside the elements.
int identity_element_index(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Item 0 means the whole widget and is treated here as the first one.
    const int item = r->item == 0 ? 1 : r->item;
    int element = item;
    if (!pr_element_item(r)) {
        // As an occurrence, a word-wrapped widget has only item 1, since its elements share one
        // text.
        if (pr_widget_wrapped(w) && item != 1) return PR_E_ITEM;
        // The first element need not show occurrence 1. If it shows occurrence 4, item 6 gives 6 -
        // 4 + 1 = element 3, so index 2, and item 3 gives 0, which is refused below as scrolled
        // off.
        element = item - fld_elem_occurrence(&w->elements[0]) + 1;
    }
    if (element < 1 || element > w->element_count) return PR_E_ITEM;
    return element - 1;
}

}  // namespace

// ---- Field number and displayed text -------------------------------------------------------------

int pr_fldnum_get(PropRequest* r) {
    if (pr_set_mode(r)) return PR_E_NO_SET;
    const int index = identity_element_index(r);
    // A negative index is the error code itself and is passed on.
    if (index < 0) return index;
    return pr_value_int(r, PR_T_INT, pr_widget(r)->elements[index].field_number);
}

int pr_widget_label_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Field numbers count within the current screen, so the widget's own screen has to be current
    // for the calls below; the scope ends on every return.
    ScrCurrentScope current(w->header.owner);
    const int item = r->item == 0 ? 1 : r->item;
    const char* text = nullptr;
    if (pr_element_item(r)) {
        // An element number indexes the array directly and must be checked first. An occurrence
        // goes to sm_o_fptr instead, whose null result is turned into PR_E_ITEM at the end.
        if (item < 1 || item > w->element_count) return PR_E_ITEM;
        text = sm_fptr(w->elements[item - 1].field_number);
    } else {
        text = sm_o_fptr(pr_first_number(w), item);
    }
    return text != nullptr ? pr_value_str(r, text) : PR_E_ITEM;
}

int pr_widget_label_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScrCurrentScope current(w->header.owner);
    const int item = r->item == 0 ? 1 : r->item;
    // A null text is stored as an empty one.
    const char* text = r->str_value != nullptr ? r->str_value : "";
    int rc = 0;
    if (pr_element_item(r)) {
        if (item < 1 || item > w->element_count) return PR_E_ITEM;
        rc = sm_putfield(w->elements[item - 1].field_number, text);
    } else {
        rc = sm_o_putfield(pr_first_number(w), item, text);
    }
    // Only a negative result counts as failure; a positive one is accepted as success.
    return rc < 0 ? PR_E_ITEM : 0;
}

// ---- Active and hidden ------------------------------------------------------------------------------

int pr_active_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // The on-screen elements the change concerns: all of them for item 0.
    int first = 0;
    int last = w->element_count - 1;
    if (r->item != 0) {
        // The index is negative when the item is not on screen. Both loops then run zero times,
        // but the flag change itself still goes ahead.
        const int index = identity_element_index(r);
        first = last = index;   // an occurrence scrolled off shows on no element
    }
    // The repaint call goes out before the flag changes, and the elements are marked for redrawing
    // only after the change has succeeded.
    for (int k = first; k >= 0 && k <= last; ++k) pr_control(XI_BUTTON_REPAINT, 0, &w->elements[k]);
    const int rc = pr_flag_inverted_set(r);
    if (rc < 0) return rc;
    for (int k = first; k >= 0 && k <= last; ++k) fld_elem_invalidate(&w->elements[k]);
    return 0;
}

// The value -1 asks for the current mode without changing it.
int pr_hidden_get(PropRequest* r) { return pr_value_int(r, PR_T_INT, fld_widget_hidden_set(pr_widget(r), -1)); }

// Kept apart from the setter so that it needs only the two modes and the screen. Going from 2 to 0
// is refused outside edit mode, while setting 2 again is accepted; a null screen counts as not
// being in edit mode.
int pr_hidden_mode_check(int current, int wanted, const ScreenRecord* screen) {
    if (wanted < 0 || wanted > 2) return PR_E_PROP_VAL;
    // Hidden and inactive stays so outside edit mode.
    if (current == 2 && wanted != 2 && (screen == nullptr || (screen->flags & SCR_EDIT_MODE) == 0)) return PR_E_PROP_VAL;
    return 0;
}

int pr_hidden_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // The check comes before the change, so a refused mode leaves the widget untouched.
    if (const int rc = pr_hidden_mode_check(fld_widget_hidden_set(w, -1), r->int_value, w->header.owner); rc < 0)
        return rc;
    fld_widget_hidden_set(w, r->int_value);
    return 0;
}

// ---- Selection group ------------------------------------------------------------------------------

namespace {

// Consulted when a request in set mode asks whether the group property applies to this widget.
bool group_type_ok(const FieldRecord* w) {
    const int t = w->widget_type;
    return t == WT_TEXT || t == WT_TOGGLE_BUTTON || t == WT_RADIO_BUTTON || t == WT_CHECK_BOX || t == WT_LIST_BOX;
}

}  // namespace

int pr_member_group_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // In set mode the answer is not the present group but whether the property can be set: an
    // empty object id is left as the value and 1 is returned instead of 0. The table view and
    // synchronised group getters answer the same way.
    if (pr_set_mode(r)) {
        if (!group_type_ok(w)) return PR_E_NO_SET;
        pr_value_int(r, PR_T_OBJID, 0);
        return 1;
    }
    const GroupMembership* m = grp_membership(w);
    if (m == nullptr || m->group == nullptr) return pr_value_int(r, PR_T_OBJID, 0);
    const char* name = grp_name(m->group);
    // A named group is looked up again on the widget's screen, and a name that is no longer found
    // there gives PR_E_OBJECT. Only an unnamed group is answered from the stored pointer.
    GroupRecord* found = name != nullptr ? grp_find(name, w->header.owner) : m->group;
    if (found == nullptr) return PR_E_OBJECT;
    return pr_value_objid(r, OBJ_KIND_GROUP, found);
}

int pr_member_group_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    ScreenRecord* screen = w->header.owner;
    if (r->int_value == 0) {
        // Without a membership there is nothing to drop, and the group table needs no rebuilding.
        if (grp_membership(w) == nullptr) return 0;
        // The elements are marked both before and after the drop, once as members of the group and
        // once without it.
        invalidate(w);
        grp_membership_drop(w);
        invalidate(w);
    } else {
        auto* group = static_cast<GroupRecord*>(pr_object_of_kind(r, OBJ_KIND_GROUP));
        if (group == nullptr) return PR_E_OBJID;
        // A group of another screen is refused, because first_member below is an index into this
        // widget's own screen.
        if (group->header.owner != screen) return PR_E_BEYOND_SCREEN;
        // The first member sets the widget type for the group, so a check box cannot join a group
        // that starts with a radio button. When the index is out of range or its entry is null
        // there is nothing to compare with, and the type is not checked.
        const int first = group->first_member;
        if (first >= 0 && first < screen->element_count && screen->elements[first] != nullptr &&
            screen->elements[first]->field->widget_type != w->widget_type)
            return PR_E_OBJ_TYPE;
        if (grp_membership_set(w, group) == nullptr) return PR_E_MALLOC;
    }
    // Both joining and leaving change the memberships, so the screen's group table is rebuilt on
    // either path.
    grp_table_rebuild(screen);
    return 0;
}

// ---- Table view -----------------------------------------------------------------------------------

namespace {

// Null when the widget belongs to no table view; the record hangs on the widget's own extension
// chain, not on the view.
TableViewMember* view_link(const FieldRecord* w) {
    return reinterpret_cast<TableViewMember*>(ext_find(w->header.ext, EXT_TABLE_VIEW));
}

// Takes the widget out of its view's member chain and drops its record.
void view_leave(FieldRecord* w) {
    TableViewMember* link = view_link(w);
    if (link == nullptr) return;
    if (ScreenTableView* view = link->view; view != nullptr) {
        // The walk keeps the address of the pointer that leads to a member, so the first member
        // and a later one are unlinked by the same assignment. With the chain A, B, C and B
        // leaving, it stops at A's next_member, which then becomes C.
        FieldRecord** at = &view->first_member;
        while (*at != nullptr && *at != w) {
            TableViewMember* m = view_link(*at);
            // A member without a link record ends the walk, as there is no next pointer to follow;
            // the chain is then left as it is.
            at = m != nullptr ? &m->next_member : nullptr;
            if (at == nullptr) break;
        }
        if (at != nullptr && *at == w) *at = link->next_member;
    }
    // Must come last: the record being dropped holds the next_member that the unlinking above
    // reads.
    ext_detach_widget(w, EXT_TABLE_VIEW, 1);
}

}  // namespace

int pr_tableview_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_set_mode(r)) {
        pr_value_int(r, PR_T_OBJID, 0);
        return 1;
    }
    const TableViewMember* link = view_link(w);
    if (link == nullptr || link->view == nullptr) return pr_value_int(r, PR_T_OBJID, 0);
    char name[FLD_TMP_BUFFER_SIZE];
    ScreenTableView* view = link->view;
    // A view with a name is found again by that name on the widget's screen, and the stored
    // pointer is answered only for a view without one.
    if (edit_text(link->view->header.ext, ED_NAMED, name, sizeof name) >= 0 && name[0] != '\0') {
        view = tv_find(name, w->header.owner);
    }
    if (view == nullptr) return PR_E_OBJECT;
    return pr_value_objid(r, OBJ_KIND_TABLE_VIEW, view);
}

int pr_tableview_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->int_value == 0) {
        // Harmless for a widget without a view, since view_leave returns at once when there is no
        // record.
        view_leave(w);
        return 0;
    }
    auto* view = static_cast<ScreenTableView*>(pr_object_of_kind(r, OBJ_KIND_TABLE_VIEW));
    if (view == nullptr) return PR_E_OBJID;
    if (view->header.owner != w->header.owner) return PR_E_BEYOND_SCREEN;
    // The id and the screen are checked before this, so a refused request keeps the old view. The
    // widget has to leave first because its single link record can hold only one view and one next
    // member.
    view_leave(w);
    return tv_member_add(view, w) == 0 ? 0 : PR_E_MALLOC;
}

// ---- Synchronised group ----------------------------------------------------------------------------

int pr_widget_sync_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // The comparison relies on the numeric order of the widget types: those up to WT_CHECK_BOX
    // qualify, and the list box is named separately.
    const bool allowed = w->widget_type <= WT_CHECK_BOX || w->widget_type == WT_LIST_BOX;
    if (pr_set_mode(r)) {
        if (!allowed || pr_grid_column(w)) return PR_E_NO_SET;
        pr_value_int(r, PR_T_OBJID, 0);
        return 1;
    }
    SyncGroup* group = sync_group_of(w);
    if (group == nullptr) return pr_value_int(r, PR_T_OBJID, 0);
    char name[FLD_TMP_BUFFER_SIZE];
    if (edit_text(group->header.ext, ED_NAMED, name, sizeof name) >= 0 && name[0] != '\0') {
        // The name decides here as well: the group found under it on the widget's screen is the
        // one answered.
        group = sync_group_find(name, w->header.owner);
        if (group == nullptr) return PR_E_OBJECT;
    }
    return pr_value_objid(r, OBJ_KIND_SYNC_GROUP, group);
}

int pr_widget_sync_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->int_value == 0) {
        sync_group_remove(w);
        return 0;
    }
    auto* group = static_cast<SyncGroup*>(pr_object_of_kind(r, OBJ_KIND_SYNC_GROUP));
    if (group == nullptr) return PR_E_OBJID;
    if (group->header.owner != w->header.owner) return PR_E_BEYOND_SCREEN;
    // The kinds a group refuses and a field of another screen are turned
    // away above, so a refusal here is the group's shape (the array cannot
    // show its rows) and anything else is a failed allocation.
    switch (sync_group_add(group, w)) {
        case 0: return 0;
        case -2: return PR_E_PROP;
        default: return PR_E_MALLOC;
    }
}

// ---- Tab cards --------------------------------------------------------------------------------------

int pr_card_prop_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    TabCardExt* card = tab_card_ext(w);
    switch (r->property) {
        case kPropDeck:
            if (card == nullptr || card->deck == nullptr) return PR_E_OBJECT;
            return pr_value_objid(r, OBJ_KIND_BOX, tab_card_deck_box(card));
        case kPropCardNumber: {
            if (card == nullptr || card->deck == nullptr) return PR_E_OBJ_TYPE;
            // A card does not store its number; it is the card's place in the deck's list, counted
            // from 1, so the card at index 0 reads as 1.
            const int at = ptrlist_find(&card->deck->cards, card);
            return at < 0 ? PR_E_OBJ_TYPE : pr_value_int(r, PR_T_INT, at + 1);
        }
        case P_MEMBER: {
            if (pr_set_mode(r)) return PR_E_NO_SET;
            if (card == nullptr) return PR_E_OBJ_TYPE;
            // Members are picked by the request's index, not its item, and also count from 1.
            if (r->index < 1 || r->index > ptrlist_count(&card->members)) return kIdentityPropItemError;
            auto* member = static_cast<ScreenObject*>(ptrlist_get(&card->members, r->index - 1));
            // The kind is taken from the member itself, because the id has to be made for whatever
            // kind of object it is.
            return pr_value_objid(r, member->kind, member);
        }
        default: return PR_E_PROP;
    }
}

int pr_card_prop_set(PropRequest* r) {
    // Of the card properties only the place in the deck can be set.
    if (r->property != kPropCardNumber) return PR_E_NO_SET;
    TabCardExt* card = tab_card_ext(pr_widget(r));
    if (card == nullptr || card->deck == nullptr) return PR_E_OBJ_TYPE;
    TabDeckExt* deck = card->deck;
    const int count = ptrlist_count(&deck->cards);
    // The place is counted in the list after the move. With cards A, B, C, D, giving A the number
    // 3 makes this 2: taking A out leaves B, C, D, and inserting at 2 gives B, C, A, D.
    const int to = r->int_value - 1;
    if (to < 0 || to >= count) return PR_E_PROP_VAL;
    const int from = ptrlist_find(&deck->cards, card);
    if (from < 0) return PR_E_OBJ_TYPE;
    // The current and previous cards stay the same cards at their new places.
    void* current = deck->current >= 0 ? ptrlist_get(&deck->cards, deck->current) : nullptr;
    // The deck stores both as indexes, which shift when a card is taken out, so the cards
    // themselves are remembered across the move. A negative index means there is none and stays as
    // it is.
    void* previous = deck->previous >= 0 ? ptrlist_get(&deck->cards, deck->previous) : nullptr;
    ptrlist_remove_at(&deck->cards, from);
    if (ptrlist_insert(&deck->cards, card, to) < 0) {
        // Back at its old place, the card restores the order that the indexes in the deck still
        // refer to.
        ptrlist_insert(&deck->cards, card, from);
        return PR_E_MALLOC;
    }
    // In the example above, a current card B goes from index 1 to 0 although it was not the one
    // moved.
    if (current != nullptr) deck->current = ptrlist_find(&deck->cards, current);
    if (previous != nullptr) deck->previous = ptrlist_find(&deck->cards, previous);
    // The moved card is marked for updating its tab during the layout.
    const int flags = card->flags;
    card->flags |= TAB_CARD_UPDATE;
    if (deck->box != nullptr) tab_deck_layout(deck->box);
    // The whole flag word is put back, so the mark lasts only for this layout and nothing the
    // layout does to this card's flags outlives it.
    card->flags = flags;
    return 0;
}

// ---- List-box kind ------------------------------------------------------------------------------------

int pr_listbox_type_get(PropRequest* r) {
    // The kind is not stored as a number: the record being there means text mode, whatever it
    // holds.
    const bool text_mode = ext_find(pr_widget(r)->header.ext, EXT_LISTBOX_MODE) != nullptr;
    return pr_value_int(r, PR_T_INT, text_mode ? kListboxTextMode : kListboxPlain);
}

int pr_listbox_type_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    // Each value other than text mode removes the record, and so reads back as kListboxPlain.
    if (r->int_value != kListboxTextMode) {
        ext_detach_widget(w, EXT_LISTBOX_MODE, 1);
        return 0;
    }
    // An existing record is kept, so setting text mode twice does not attach a second one.
    if (ext_find(w->header.ext, EXT_LISTBOX_MODE) != nullptr) return 0;
    ExtRecord* record = ext_new(EXT_LISTBOX_MODE, sizeof(ListBoxModeExt));
    if (record == nullptr) return PR_E_MALLOC;
    if (ext_attach_widget(w, record) == nullptr) {
        // A record that could not be attached still belongs to this function and has to be freed
        // here.
        sm_ffree(record);
        return PR_E_MALLOC;
    }
    return 0;
}

// ---- Frame --------------------------------------------------------------------------------------------

namespace {

// A working copy of the attribute: the setter reads it, changes one member and writes all of it
// back, which keeps the others. The present flag tells a missing frame from one with style 0 and
// no title.
struct Frame {
    bool present = false;
    uint8_t style = 0;
    uint8_t second = 0;
    std::string title;
};

Frame frame_read(const FieldRecord* w) {
    Frame f;
    int length = 0;
    const uint8_t* data = edit_get(w->header.ext, kCodeFrame, &length);
    if (data == nullptr) return f;
    f.present = true;
    // A record shorter than expected is accepted, and the bytes it lacks keep their zero defaults.
    if (length >= 1) f.style = data[0];
    if (length >= 2) f.second = data[1];
    // The title ends at its zero byte or at the end of the data, whichever comes first, so one
    // without a zero byte is not read past its record.
    for (int k = 2; k < length && data[k] != 0; ++k) f.title += static_cast<char>(data[k]);
    return f;
}

int frame_write(FieldRecord* w, const Frame& f) {
    // The 5 counts the bytes around the title: length, code, style, second byte and closing zero.
    // A title of 250 characters just fits, and one of 251 is refused before anything is stored.
    if (5 + static_cast<int>(f.title.size()) > kFrameRecordMax) return PR_E_PROP_VAL;
    std::string data;
    data += static_cast<char>(f.style);
    data += static_cast<char>(f.second);
    data += f.title;
    data += '\0';
    // The size counts zero bytes within the data and the closing one; the title "Box" makes 2 + 3
    // + 1 = 6 bytes.
    const int rc = edit_put(&w->header.ext, kCodeFrame, data.data(), static_cast<int>(data.size()));
    return rc == 0 ? 0 : PR_E_MALLOC;
}

}  // namespace

int pr_frame_get(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (pr_grid_column(w)) return PR_E_PROP;
    const Frame f = frame_read(w);
    // Whether there is a border can be answered without a frame, while the title and the style
    // need one.
    if (r->property == kPropBorder) return pr_value_int(r, PR_T_BOOL, f.present ? 1 : 0);
    if (!f.present) return PR_E_PROP;
    if (r->property == kPropTitle) return pr_value_str(r, f.title.c_str());
    return pr_value_int(r, PR_T_INT, f.style);
}

int pr_frame_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    Frame f = frame_read(w);
    // Every property other than border and title is taken as the style. frame_write does not look
    // at the present flag, so setting a style or a title on a widget without a frame gives it one.
    if (r->property != kPropBorder && r->property != kPropTitle) {
        if (r->int_value < 0 || r->int_value > kStyleMax) return PR_E_PROP_VAL;
        f.style = static_cast<uint8_t>(r->int_value);
        invalidate(w);
        return frame_write(w, f);
    }
    int rc = 0;
    invalidate(w);
    if (r->property == kPropBorder) {
        if (r->int_value == 0) {
            // Null data of length 0 takes the attribute away, together with its style and title.
            edit_put(&w->header.ext, kCodeFrame, nullptr, 0);
        } else if (!f.present) {
            // A new frame starts with style 1 and no title. Switching the border on when there
            // already is a frame changes nothing, so its style and title survive.
            rc = frame_write(w, Frame{true, 1, 0, ""});
        }
    } else {
        f.title = r->str_value != nullptr ? r->str_value : "";
        rc = frame_write(w, f);
    }
    // After a failed write no change is announced.
    if (rc < 0) return rc;
    invalidate(w);
    PrObjectNotice notice{OBJ_KIND_WIDGET, w};
    pr_control(PI_CTL_PROP_CHANGED, kAddinWhole, &notice);
    return 0;
}

// ---- XML export ----------------------------------------------------------------------------------------

int pr_xml_import_error_get(PropRequest* r) {
    return pr_value_int(r, PR_T_BOOL, (pr_widget(r)->widget_flags & WIDGET_XML_IMPORT_ERROR) != 0 ? 1 : 0);
}

int pr_xml_import_error_set(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->int_value != 0) {
        w->widget_flags |= WIDGET_XML_IMPORT_ERROR;
    } else {
        // The complement is an int, so it is narrowed back to the width of the flag word; the
        // other flags are kept.
        w->widget_flags &= static_cast<uint16_t>(~WIDGET_XML_IMPORT_ERROR);
    }
    return 0;
}

namespace {

// The occurrence utf8_data addresses: an occurrence, or with PR_F_ELEMENT an
// element number turned into the occurrence it shows; PR_E_ITEM otherwise.
int utf8_occurrence(PropRequest* r) {
    FieldRecord* w = pr_widget(r);
    if (r->item < 0) return PR_E_ITEM;
    // An occurrence number is passed on without an upper limit; only element numbers are checked
    // against the widget.
    if (!pr_element_item(r)) return r->item == 0 ? 1 : r->item;
    const int element = r->item == 0 ? 1 : r->item;
    if (element > w->element_count) return PR_E_ITEM;
    return fld_elem_occurrence(&w->elements[element - 1]);
}

}  // namespace

// The UTF-8 text an XML import kept for the occurrence (null when none).
int pr_utf8_data_get(PropRequest* r) {
    const int occurrence = utf8_occurrence(r);
    if (occurrence < 0) return occurrence;
    return pr_value_str(r, xml_utf8_get(pr_widget(r), occurrence));
}

int pr_utf8_data_set(PropRequest* r) {
    const int occurrence = utf8_occurrence(r);
    if (occurrence < 0) return occurrence;
    // A negative result is reported as a failed allocation. The text is passed on as it came, null
    // included.
    return xml_utf8_set(pr_widget(r), occurrence, r->str_value) < 0 ? PR_E_MALLOC : 0;
}
