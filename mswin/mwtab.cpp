// The tab-card widget (see mwtab.h).
//
// The deck's graph node keeps the tab control's window; the control's tab
// items carry their card (TCITEM lParam). Stacking: a card's member windows
// are placed directly behind the tab window, so they lie under the control;
// then, for the selected card, the tab window is placed behind that card's
// first member, so the selected card's members lie above the control.
#include "mswin/mwtab.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "mswin/mwcolors.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwform.h"
#include "mswin/mwgraph.h"
#include "mswin/mwlabel.h"
#include "mswin/mwmenu.h"
#include "mswin/mwmouse.h"
#include "mswin/mwpalette.h"
#include "mswin/mwpicture.h"
#include "mswin/mwtooltip.h"
#include "mswin/mwwinmap.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pigraph.h"
#include "pi/pilabel.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/ptrlist.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"

namespace {

constexpr int kPictureAttribute = 28;  // add-in attribute: the card's picture name
constexpr UINT kRepaintTabs = 1084;    // private: the tab strip repaints without erasing
// Room for a tab label with its closing zero: copies are cut at 255 characters.
constexpr int kTextRoom = 256;
// Boxes with one of these flags take no part in the member reordering of wc_form_widgets_zorder.
constexpr uint32_t kNoFlags = BOX_GRID | BOX_CHART | BOX_TAB_DECK;

// The tab control's own procedure (all tab controls are of one class) and
// the erase counter the procedure shares between them.
WNDPROC g_tab_proc = nullptr;
// Counts erases since the last paint. The first erase posts one kRepaintTabs and later ones post
// none; WM_PAINT sets the count back to 0, and a full WM_NCPAINT sets it to 2 because it posts the
// message itself.
int g_erase_count = 0;

MwGraphNode* node_of_box(BoxObject* box) { return box != nullptr ? mw_graph_node(pi_graph_of(box)) : nullptr; }

// Null for a null box, for a box without a graph node and for a deck whose control is not made
// yet; callers test for it before sending messages.
HWND tab_window_of(BoxObject* box) {
    MwGraphNode* node = node_of_box(box);
    return node != nullptr ? node->tab_window : nullptr;
}

HWND tab_window_of_deck(const TabDeckExt* deck) { return deck != nullptr ? tab_window_of(deck->box) : nullptr; }

// Goes back from a control to its deck through window property 0, which wc_tab_create sets and
// WM_NCDESTROY removes. Null for a window without the property or a node that stands for a frame
// box, so callers can hand in a window without checking it first.
BoxObject* deck_of_window(HWND window) {
    auto* node = static_cast<MwGraphNode*>(mw_window_prop_get(window, 0));
    if (node == nullptr || node->frame_box) return nullptr;
    return pi_graph_object(static_cast<PiGraph*>(node->object));
}

bool screen_in_edit_mode(const BoxObject* box) {
    return box != nullptr && box->header.owner != nullptr && xi_screen_in_edit_mode(box->header.owner) != 0;
}

// True when the deck conceals its tabs and its screen is not being edited. The cards'
// visible_index then says nothing about the selection, so deck_stack works from the deck's current
// card instead. The deck must not be null.
bool one_tab_mode(const TabDeckExt* deck) {
    return (deck->flags & TAB_DECK_CONCEAL_TABS) != 0 && !screen_in_edit_mode(deck->box);
}

TabCardExt* card_at(const TabDeckExt* deck, int index) {
    return deck != nullptr ? static_cast<TabCardExt*>(ptrlist_get(&deck->cards, index)) : nullptr;
}

// The result can be null even for a good deck: deck_stack stores -1 in current when no card
// matches the selected tab.
TabCardExt* current_card(const TabDeckExt* deck) { return deck != nullptr ? card_at(deck, deck->current) : nullptr; }

constexpr UINT kStackOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;

// The window of a member object: a field's first element, a label's, a box's.
HWND member_window(ScreenObject* object) {
    if (object == nullptr) return nullptr;
    switch (object->kind) {
        case OBJ_KIND_WIDGET: {
            auto* field = reinterpret_cast<FieldRecord*>(object);
            // A field without elements has no window; the count is tested before the first element
            // is touched.
            return field->element_count > 0 ? mw_element_window(&field->elements[0]) : nullptr;
        }
        case OBJ_KIND_BOX: {
            MwGraphNode* node = node_of_box(reinterpret_cast<BoxObject*>(object));
            if (node == nullptr) return nullptr;
            // A box shown as a grid answers with its grid window; the tab window is the answer for
            // decks.
            return node->grid_window != nullptr ? node->grid_window : node->tab_window;
        }
        case OBJ_KIND_LABEL: {
            PiLabel* label = pi_label_of(reinterpret_cast<TextArea*>(object));
            MwLabelRecord* record = label != nullptr ? mw_label_record(label) : nullptr;
            return record != nullptr ? record->window : nullptr;
        }
        default:
            return nullptr;
    }
}

// Puts window directly below after in the stacking order, without moving, sizing or activating it.
// Null handles and a window placed behind itself are passed over, so callers need not test for
// them.
void place_behind(HWND window, HWND after) {
    if (window != nullptr && after != nullptr && window != after) SetWindowPos(window, after, 0, 0, 0, 0, kStackOnly);
}

void deck_stack(HWND tab_window, int mode);

// The card's members behind the tab window; the first member window placed.
HWND card_members_stack(TabCardExt* card, HWND tab_window) {
    HWND first = nullptr;
    for (int k = 0; k < ptrlist_count(&card->members); ++k) {
        auto* object = static_cast<ScreenObject*>(ptrlist_get(&card->members, k));
        HWND window = member_window(object);
        if (window == nullptr) continue;
        // Each placement goes directly under the tab window and pushes earlier ones down: members
        // A, B, C end as tab, C, B, A. The first window placed is therefore the lowest of the
        // members' own windows, which deck_stack relies on to lift the whole card.
        place_behind(window, tab_window);
        if (first == nullptr) first = window;
        if (object->kind == OBJ_KIND_WIDGET) {
            auto* field = reinterpret_cast<FieldRecord*>(object);
            // The first element was placed above as the member's window, so this starts with the
            // second.
            for (int e = 2; e <= field->element_count; ++e) place_behind(mw_element_window(&field->elements[e - 1]), tab_window);
        } else if (object->kind == OBJ_KIND_BOX) {
            // A nested deck or grid has windows of its own that must follow it; for a nested deck
            // this comes back into deck_stack for the inner control.
            wc_widget_stack_after(object, window, tab_window);
        }
    }
    return first;
}

// Mode 0 stacks every card, 1 the selected card's members below the control,
// 2 also lifts the selected card's members above it.
void deck_stack(HWND tab_window, int mode) {
    BoxObject* box = deck_of_window(tab_window);
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return;
    const bool one_tab = one_tab_mode(deck);
    TabCardExt* current = current_card(deck);
    int selected = -1;
    if (one_tab) {
        if (current != nullptr) {
            selected = 0;
            // With concealed tabs the card is given index 0 for the length of this call, so that
            // the comparison in the loop finds it. The index goes back to -1 once the card has
            // been stacked.
            current->visible_index = 0;
        }
    } else {
        // The control's own selection decides here, not the deck's current card; the two can
        // differ while a selection is changing.
        selected = static_cast<int>(SendMessageA(tab_window, TCM_GETCURSEL, 0, 0));
    }
    int selected_index = -1;
    HWND first_member = nullptr;
    for (int k = 0; k < ptrlist_count(&deck->cards); ++k) {
        TabCardExt* card = card_at(deck, k);
        if (card == nullptr) continue;
        const bool is_selected = selected >= 0 && card->visible_index == selected;
        if (is_selected) selected_index = k;
        if (mode == 0 || is_selected) {
            HWND first = card_members_stack(card, tab_window);
            if (is_selected && first != nullptr) first_member = first;
            // Mode 0 passes here for every card, so no card keeps an old index that could match 0
            // in a later call.
            if (one_tab) card->visible_index = -1;
        }
    }
    if (mode == 0) {
        // Mode 0 carries the deck's current card to the control; mode 2 below goes the other way
        // and takes the deck's current card from the control.
        if (current != nullptr) SendMessageA(tab_window, TCM_SETCURSEL, static_cast<WPARAM>(current->visible_index), 0);
    } else if (mode == 2) {
        // This is where the deck learns of a tab the user has picked. When no card carries the
        // selected index, current becomes -1 and current_card has to cope with it.
        deck->current = selected_index;
        // The loop has just left the order tab, C, B, A with A as first_member. Moving the tab
        // window behind A gives C, B, A, tab, so one move lifts the whole card above the control.
        if (first_member != nullptr) place_behind(tab_window, first_member);
    }
    InvalidateRect(tab_window, nullptr, TRUE);
}

// Adds the card's picture to the control's image list and returns its index, or -1 for no image
// when the name is empty, the control has no list or the picture can't be made. The list must be
// set before tabs are inserted, since its icon size decides the bitmap's size.
int card_image(HWND tab_window, FieldRecord* widget) {
    const char* name = addin_attr_text(&widget->header, kPictureAttribute);
    if (name == nullptr || *name == '\0') return -1;
    auto list = reinterpret_cast<HIMAGELIST>(SendMessageA(tab_window, TCM_GETIMAGELIST, 0, 0));
    int width = 0, height = 0;
    if (list == nullptr || !ImageList_GetIconSize(list, &width, &height)) return -1;
    HBITMAP bitmap = wc_picture_to_bitmap(name, width, height);
    if (bitmap == nullptr) return -1;
    const int index = ImageList_Add(list, bitmap, nullptr);
    // ImageList_Add copies the bits, so the bitmap is still ours to delete, also when the call
    // failed and index is -1.
    DeleteObject(bitmap);
    return index;
}

void tab_item_insert(HWND tab_window, TabCardExt* card, int index) {
    ElementRecord* tab = tab_card_element(card);
    const char* text = tab != nullptr ? wc_elem_display_text(tab, nullptr, -2) : "";
    char label[kTextRoom] = {};
    // The buffer starts zeroed and the copy stops one short of its end, so a long text is cut but
    // still terminated.
    std::strncpy(label, text != nullptr ? text : "", sizeof label - 1);
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM;
    item.pszText = label;
    item.iImage = card_image(tab_window, card->widget);
    // The item points at the card without owning it, and card_move carries the pointer along when
    // the tab changes place.
    item.lParam = reinterpret_cast<LPARAM>(card);
    SendMessageA(tab_window, TCM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
}

int card_select(BoxObject* box) {
    HWND tab_window = tab_window_of(box);
    TabDeckExt* deck = tab_deck_ext(box);
    if (tab_window == nullptr || deck == nullptr) return 0;
    TabCardExt* current = current_card(deck);
    // Read before the stacking below, which sets visible_index to -1 when the tabs are concealed.
    const int wanted = current != nullptr ? current->visible_index : -1;
    if ((deck->flags & TAB_DECK_CONCEAL_TABS) != 0 && !screen_in_edit_mode(box) && current != nullptr) {
        // Mode 0 first puts every card's members below the control, so those of the card shown
        // before disappear; mode 2 then lifts the current card's. Mode 2 alone would leave the old
        // card's members on top.
        deck_stack(tab_window, 0);
        deck_stack(tab_window, 2);
    }
    if (SendMessageA(tab_window, TCM_GETCURSEL, 0, 0) == wanted) return 0;
    // TCM_SETCURSEL sends no selection notifications to the parent, so the two stackings that
    // surround a user's click are done here by hand: mode 1 sinks the old card while it is still
    // selected, mode 2 lifts the new one.
    deck_stack(tab_window, 1);
    SendMessageA(tab_window, TCM_SETCURSEL, static_cast<WPARAM>(wanted), 0);
    deck_stack(tab_window, 2);
    return 0;
}

// Moves a tab by reading its item, deleting it and inserting it again, so text, image and card
// pointer survive. The card's visible_index must still be the old position, and the notice's index
// counts after the removal: with tabs A, B, C, moving A from 0 to 2 leaves B, C and then gives B,
// C, A.
int card_move(const TabDeckNotice* notice) {
    if (notice == nullptr || notice->card == nullptr) return 0;
    HWND tab_window = tab_window_of_deck(notice->card->deck);
    if (tab_window == nullptr) return 0;
    char text[kTextRoom] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT | TCIF_IMAGE | TCIF_PARAM | TCIF_STATE;
    item.pszText = text;
    item.cchTextMax = kTextRoom;
    const auto from = static_cast<WPARAM>(notice->card->visible_index);
    // Nothing is deleted unless the item was read, so a wrong old index leaves the tabs as they
    // are.
    if (SendMessageA(tab_window, TCM_GETITEMA, from, reinterpret_cast<LPARAM>(&item)) == 0) return 0;
    SendMessageA(tab_window, TCM_DELETEITEM, from, 0);
    SendMessageA(tab_window, TCM_INSERTITEMA, static_cast<WPARAM>(notice->visible_index), reinterpret_cast<LPARAM>(&item));
    return 0;
}

// Answers the tab under the mouse pointer: -2 without a control, 0 when the control has no tabs,
// -1 when no tab lies in the pointer's column.
int hit_test(BoxObject* box) {
    HWND tab_window = tab_window_of(box);
    if (tab_window == nullptr) return -2;
    if (SendMessageA(tab_window, TCM_GETITEMCOUNT, 0, 0) == 0) return 0;
    TCHITTESTINFO info{};
    GetCursorPos(&info.pt);
    ScreenToClient(tab_window, &info.pt);
    int tab = static_cast<int>(SendMessageA(tab_window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
    if (tab >= 0) return tab;
    // Below or left of the tab row: the tab in that column of the first row.
    RECT first{};
    SendMessageA(tab_window, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    // With a first tab of (2,2) to (60,22), a pointer at (-5,100) is tested as (3,12) and gives
    // tab 0. Right of the last tab x stays as it is, so the second test can still miss.
    if (info.pt.x < first.left) info.pt.x = first.left + 1;
    info.pt.y = (first.top + first.bottom) / 2;
    return static_cast<int>(SendMessageA(tab_window, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
}

// Brings the members' visibility in line with their card after the card was shown or hidden.
// Fields are queued with their own hidden state, nested decks are handled card by card through
// recursion, and other members have their windows shown or hidden directly from the card's state.
void card_widgets_state(FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    if (card == nullptr) return;
    const int hidden = xi_field_is_hidden(card_widget);
    for (int k = 0; k < ptrlist_count(&card->members); ++k) {
        auto* object = static_cast<ScreenObject*>(ptrlist_get(&card->members, k));
        if (object == nullptr) continue;
        if (object->kind == OBJ_KIND_WIDGET) {
            auto* field = reinterpret_cast<FieldRecord*>(object);
            // Grid columns are left out; no visibility change is queued for them.
            if ((field->widget_flags & WIDGET_GRID_COLUMN) == 0)
                pi_field_queue_visibility(xi_field_is_hidden(field) != 0 ? 0 : 1, field);
            continue;
        }
        if (object->kind == OBJ_KIND_BOX) {
            auto* box = reinterpret_cast<BoxObject*>(object);
            if (TabDeckExt* inner = (box->flags & BOX_TAB_DECK) != 0 ? tab_deck_ext(box) : nullptr) {
                for (int c = 0; c < ptrlist_count(&inner->cards); ++c)
                    if (TabCardExt* nested = card_at(inner, c)) card_widgets_state(nested->widget);
                // The inner control's own visibility is left to the graph update, so the loop goes
                // on without reaching the ShowWindow calls below.
                pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHANGE_VISIBILITY));
                continue;
            }
        }
        HWND window = member_window(object);
        if (window == nullptr) continue;
        const bool visible = IsWindowVisible(window) != FALSE;
        if (hidden == 0 && !visible) ShowWindow(window, SW_SHOW);
        if (hidden != 0 && visible) ShowWindow(window, SW_HIDE);
    }
}

// Raises a member to the top of its siblings without activating it. A window that is not visible
// is shown first, unless its field or graph is marked hidden; labels have no such test here.
void show_on_top(ScreenObject* object) {
    if (object == nullptr) return;
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* field = reinterpret_cast<FieldRecord*>(object);
        for (int e = 0; e < field->element_count; ++e) {
            ElementRecord* element = &field->elements[e];
            HWND window = mw_element_window(element);
            if (window == nullptr) continue;
            if (!IsWindowVisible(window) && xi_field_is_hidden(field) == 0) ShowWindow(window, SW_SHOWNA);
            // Every element goes to the top in turn, so the last one ends highest.
            SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kStackOnly);
        }
        return;
    }
    HWND window = member_window(object);
    if (window == nullptr) return;
    PiGraph* graph = nullptr;
    if (object->kind == OBJ_KIND_BOX) {
        auto* box = reinterpret_cast<BoxObject*>(object);
        graph = pi_graph_of(box);
        if ((box->flags & BOX_CHART) != 0 && graph != nullptr) {
            // A chart is marked for a redraw in both its graph and its box before it is raised.
            pi_chart_mark_redraw(graph);
            pi_graph_mark_changed(box, static_cast<int>(PI_GRAPH_CHART_REDRAW));
        }
    }
    if (!IsWindowVisible(window) && (graph == nullptr || pi_graph_is_hidden(graph) == 0)) ShowWindow(window, SW_SHOWNA);
    SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, kStackOnly);
}

// A card field's display area: the control's position in its form (with the
// form's scroll offsets) and its client area less the tabs.
bool card_rect(PiFieldDisplay* display, RECT* out) {
    ElementRecord* element = display != nullptr ? display->element : nullptr;
    FieldRecord* field = element != nullptr ? element->field : nullptr;
    if (field == nullptr || field->widget_type != WT_TAB_CARD) return false;
    TabCardExt* card = tab_card_ext(field);
    HWND tab_window = card != nullptr ? tab_window_of_deck(card->deck) : nullptr;
    if (tab_window == nullptr) return false;
    RECT area{};
    GetClientRect(tab_window, &area);
    // With FALSE the message turns the control's whole area into the part below the tabs where the
    // card's content goes.
    SendMessageA(tab_window, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    POINT origin{0, 0};
    MapWindowPoints(tab_window, GetParent(tab_window), &origin, 1);
    int sx = 0, sy = 0;
    mw_form_scroll_offsets(mw_form_record_of_window(GetParent(tab_window)), &sx, &sy);
    // Suppose the area is (4,24) to (296,196), the control sits at (10,20) in its form and the
    // form is scrolled down by 50. The offset is then (10,70) and the result (14,94) to (306,266),
    // a position in the unscrolled form.
    OffsetRect(&area, origin.x + sx, origin.y + sy);
    *out = area;
    return true;
}

// Handed to the paint callback by address. It lives on the stack of paint_card_graphics, so it
// must not be used after that returns.
struct CardPaint {
    MwFormRecord* form;
    TabCardExt* card;
    POINT offset;
};

// Draws the current card's graphics over what the tab control has just painted. It must run after
// the control's own WM_PAINT, which would otherwise cover them.
void paint_card_graphics(HWND tab_window) {
    BoxObject* box = deck_of_window(tab_window);
    TabCardExt* card = current_card(tab_deck_ext(box));
    if (card == nullptr || tab_widget_is_hidden(&box->header) != 0) return;
    MwFormRecord* form = mw_form_record_of_window(GetParent(tab_window));
    // The control's own painting has already validated the window. Without this, BeginPaint would
    // give an empty area to draw in; FALSE keeps the tabs just painted from being erased.
    InvalidateRect(tab_window, nullptr, FALSE);
    PAINTSTRUCT paint{};
    BeginPaint(tab_window, &paint);
    POINT origin{0, 0};
    // Gives the form's origin in the control's coordinates. For a control at (10,20) it is
    // (-10,-20), so what the form has at (10,20) is drawn at the control's (0,0).
    MapWindowPoints(GetParent(tab_window), tab_window, &origin, 1);
    CardPaint data{form, card, origin};
    wc_paint_per_monitor(
        &paint,
        [](HMONITOR, HDC dc, LPRECT, LPARAM param) -> BOOL {
            const auto* p = reinterpret_cast<const CardPaint*>(param);
            POINT old{};
            SetViewportOrgEx(dc, p->offset.x, p->offset.y, &old);
            HPALETTE palette = wc_palette_handle();
            HPALETTE previous = palette != nullptr ? SelectPalette(dc, palette, TRUE) : nullptr;
            mw_graph_paint_card(p->form, p->card, dc);
            if (previous != nullptr) SelectPalette(dc, previous, TRUE);
            // The device context is left with the origin and palette it came with, since the
            // callback may run more than once in a paint.
            SetViewportOrgEx(dc, old.x, old.y, nullptr);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&data));
    EndPaint(tab_window, &paint);
    // Transparent members paint over the control again.
    for (int k = 0; k < ptrlist_count(&card->members); ++k) {
        HWND window = member_window(static_cast<ScreenObject*>(ptrlist_get(&card->members, k)));
        if (window != nullptr && (GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0)
            InvalidateRect(window, nullptr, FALSE);
    }
}

}  // namespace

// Makes the tab control for a deck whose graph node already has its form, and fills it with the
// cards that have a tab. 0 on success, -2 without a node or form or when the window can't be made.
int wc_tab_create(void* deck_object) {
    auto* box = static_cast<BoxObject*>(deck_object);
    PiGraph* graph = box != nullptr ? pi_graph_of(box) : nullptr;
    MwGraphNode* node = mw_graph_node(graph);
    if (node == nullptr || node->form == nullptr) return -2;
    DriverContext& c = mw_context();
    // The members are siblings of the control and overlap it; WS_CLIPSIBLINGS keeps the control
    // from painting over those stacked above it.
    DWORD style = WS_CHILD | WS_CLIPSIBLINGS;
    if (pi_graph_is_hidden(graph) == 0) style |= WS_VISIBLE;
    HWND window = CreateWindowExA(0, WC_TABCONTROLA, nullptr, style, 0, 0, 100, 100, node->form->window,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(MW_TAB_CONTROL_ID)), c.instance, nullptr);
    if (window == nullptr) return -2;
    node->tab_window = window;
    // Set before the procedure is replaced, so that wc_tab_window_proc finds the deck from its
    // first message on.
    mw_window_prop_set(window, 0, node);
    // The old procedure is the class's, so storing it again for each further control changes
    // nothing.
    g_tab_proc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc_tab_window_proc)));
    if (PiDriverCallback entry = pi_driver_callback())
        entry(PI_NOTE_WIDGET_CREATED, static_cast<int>(reinterpret_cast<intptr_t>(window)), box->header.owner);
    wc_tooltip_window_register(window);
    // The deck's own font if it has one, otherwise the form's.
    HFONT font = node->font != nullptr ? node->font : node->form->font;
    if (font != nullptr) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    // The tab control doesn't destroy this list; WM_DESTROY in wc_tab_window_proc does. It has to
    // be in place before the tabs are inserted, because card_image reads the icon size from it.
    HIMAGELIST images = ImageList_Create(MW_TAB_IMAGE_SIZE, MW_TAB_IMAGE_SIZE, 0, 2, 2);
    SendMessageA(window, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    if (TabDeckExt* deck = tab_deck_ext(box)) {
        for (int k = 0; k < ptrlist_count(&deck->cards); ++k) {
            TabCardExt* card = card_at(deck, k);
            // A negative visible_index means the card has no tab.
            if (card != nullptr && card->visible_index >= 0) tab_item_insert(window, card, card->visible_index);
        }
    }
    return 0;
}

// The deck operations by number; what data points to depends on sub: a notice for 0, 1 and 3, a
// deck box for 2 and 4, a card for 5 and 6, a member object for 7. Unknown numbers and missing
// data mostly answer 0; only the hit test gives back a meaningful value.
int wc_tab_op(int sub, void* data) {
    switch (sub) {
        case 0: {
            auto* notice = static_cast<TabDeckNotice*>(data);
            if (notice == nullptr || notice->card == nullptr || notice->card->deck == nullptr) return 0;
            ElementRecord* tab = tab_card_element(notice->card);
            // The tab's element may have no display record yet. The form's attributes are applied
            // first, before its display text is read for the label.
            if (tab != nullptr && pi_elem_display(tab) == nullptr)
                pi_form_apply_attrs(pi_graph_form(pi_graph_of(notice->card->deck->box)));
            if (HWND window = tab_window_of_deck(notice->card->deck)) tab_item_insert(window, notice->card, notice->visible_index);
            return 0;
        }
        case 1: {
            auto* notice = static_cast<TabDeckNotice*>(data);
            if (notice == nullptr || notice->card == nullptr) return 0;
            if (HWND window = tab_window_of_deck(notice->card->deck))
                SendMessageA(window, TCM_DELETEITEM, static_cast<WPARAM>(notice->visible_index), 0);
            return 0;
        }
        case 2:
            return card_select(static_cast<BoxObject*>(data));
        case 3:
            return card_move(static_cast<TabDeckNotice*>(data));
        case 4:
            return hit_test(static_cast<BoxObject*>(data));
        case 5:
        case 6: {
            // The card's record: its widget, and its deck's box.
            auto* card = static_cast<TabCardExt*>(data);
            if (card == nullptr) return 0;
            // Both operations ask for a restack through the graph's change flags; 5 first updates
            // the visibility of the card's members.
            if (sub == 5) card_widgets_state(card->widget);
            BoxObject* deck = tab_card_deck_box(card);
            if (deck != nullptr) pi_graph_mark_changed(deck, static_cast<int>(PI_GRAPH_CHANGE_RESTACK));
            return 0;
        }
        case 7:
            show_on_top(static_cast<ScreenObject*>(data));
            return 0;
        default:
            return 0;
    }
}

// Makes the stacking follow the screen's object order: first the cards' member lists are sorted,
// then the windows on no card are stacked, then the decks on no card, which stack their own cards
// from the sorted lists.
int wc_form_widgets_zorder(ScreenRecord* screen) {
    if (screen == nullptr) return 0;
    // The member lists follow the screen's object order.
    std::vector<ScreenObject*> objects;
    obj_walk(
        screen,
        [](int kind, void* object, void* datum) {
            if (kind == OBJ_KIND_WIDGET || kind == OBJ_KIND_LABEL || kind == OBJ_KIND_BOX)
                static_cast<std::vector<ScreenObject*>*>(datum)->push_back(obj_header(object));
            return 0;
        },
        &objects);
    auto flags_of = [](ScreenObject* o) -> uint32_t {
        return o->kind == OBJ_KIND_BOX ? reinterpret_cast<BoxObject*>(o)->flags & kNoFlags : 0;
    };
    std::vector<TabCardExt*> cards;
    for (ScreenObject* o : objects)
        if (o->kind == OBJ_KIND_BOX && (reinterpret_cast<BoxObject*>(o)->flags & BOX_TAB_DECK) != 0)
            if (TabDeckExt* deck = tab_deck_ext(reinterpret_cast<BoxObject*>(o)))
                for (int k = 0; k < ptrlist_count(&deck->cards); ++k) cards.push_back(card_at(deck, k));
    std::vector<int> counters(cards.size(), 0);
    // The card must be in cards, since a missing one would index past the counters; the loop below
    // checks this before calling.
    auto counter_of = [&](TabCardExt* card) -> int& {
        const auto at = std::find(cards.begin(), cards.end(), card);
        return counters[static_cast<size_t>(at - cards.begin())];
    };
    std::vector<ScreenObject*> free_objects;
    for (ScreenObject* o : objects) {
        if (flags_of(o) != 0) continue;
        TabCardExt* card = tab_object_card(o);
        // An object whose card belongs to none of the screen's decks is passed over altogether; it
        // counts neither as a member nor as free.
        if (card == nullptr || std::find(cards.begin(), cards.end(), card) == cards.end()) {
            if (card == nullptr) free_objects.push_back(o);
            continue;
        }
        int& counter = counter_of(card);
        // The counter is the place the object should have in its card. For a list X, Y, Z and
        // screen order Z, X, Y, object Z is found at 2 instead of 0 and moved, giving Z, X, Y; X
        // and Y then match 1 and 2.
        if (member_window(o) != nullptr && ptrlist_find(&card->members, o) != counter) {
            ptrlist_remove(&card->members, o);
            ptrlist_insert(&card->members, o, counter);
        }
        // Objects without a window also advance the counter, so they keep their slot in the list.
        ++counter;
    }
    // Objects on no card: the first lowest.
    HWND first = nullptr, second = nullptr;
    for (ScreenObject* o : free_objects) {
        HWND window = member_window(o);
        if (window == nullptr) continue;
        if (first == nullptr) {
            first = window;
            continue;
        }
        if (second == nullptr) second = window;
        // Each window goes directly behind the first, pushing earlier ones down: a, b, c, d give
        // a, d, c, b from the top. Moving a behind b, the second, then yields d, c, b, a, with the
        // last object on top. A single window stays where it is.
        place_behind(window, first);
    }
    if (first != nullptr && second != nullptr) place_behind(first, second);
    // Decks on no card.
    for (ScreenObject* o : objects)
        if (o->kind == OBJ_KIND_BOX && (reinterpret_cast<BoxObject*>(o)->flags & BOX_TAB_DECK) != 0 &&
            tab_object_card(o) == nullptr)
            wc_widget_stack_after(o, member_window(o), nullptr);
    return 0;
}

// Updates one part of a card's tab: the text, or with a null text the image, read again from the
// card's picture attribute. The mask names just that part, so the other stays. A card without a
// tab is left alone.
void wc_tab_card_label_set(FieldRecord* card_field, const char* text) {
    TabCardExt* card = card_field != nullptr ? tab_card_ext(card_field) : nullptr;
    if (card == nullptr || card->visible_index < 0) return;
    HWND window = tab_window_of_deck(card->deck);
    if (window == nullptr) return;
    char label[kTextRoom] = {};
    TCITEMA item{};
    if (text != nullptr) {
        std::strncpy(label, text, sizeof label - 1);
        item.mask = TCIF_TEXT;
        item.pszText = label;
    } else {
        item.mask = TCIF_IMAGE;
        item.iImage = card_image(window, card_field);
    }
    SendMessageA(window, TCM_SETITEMA, static_cast<WPARAM>(card->visible_index), reinterpret_cast<LPARAM>(&item));
}

// Fills in the top left corner of a card's display area; for anything that is not a card field
// with a control it gives -1, -1 and returns -1.
int wc_tab_card_position(PiPointRecord* request) {
    if (request == nullptr) return -1;
    RECT area{};
    if (!card_rect(static_cast<PiFieldDisplay*>(request->object), &area)) {
        request->x = -1;
        request->y = -1;
        return -1;
    }
    request->x = static_cast<int16_t>(area.left);
    request->y = static_cast<int16_t>(area.top);
    return 0;
}

// The counterpart for the size of the same area, with 0 by 0 on failure.
int wc_tab_card_size(PiSizeRecord* request) {
    if (request == nullptr) return -1;
    RECT area{};
    if (!card_rect(static_cast<PiFieldDisplay*>(request->object), &area)) {
        request->width = 0;
        request->height = 0;
        return -1;
    }
    request->width = static_cast<int16_t>(area.right - area.left);
    request->height = static_cast<int16_t>(area.bottom - area.top);
    return 0;
}

// Call with phase 1 before the control changes its selection and with another value after it. The
// first call still sees the old tab and puts its card below the control; the second sees the new
// one, lifts it and records it as the deck's current card.
void wc_tab_selection_notify(HWND tab_window, int phase) {
    if (deck_of_window(tab_window) == nullptr) return;
    deck_stack(tab_window, phase == 1 ? 1 : 2);
}

TabCardExt* wc_tab_current_card(HWND tab_window) { return current_card(tab_deck_ext(deck_of_window(tab_window))); }

HWND wc_tab_window_of_card(const FieldRecord* card_field) {
    const TabCardExt* card = card_field != nullptr ? tab_card_ext(card_field) : nullptr;
    return card != nullptr ? tab_window_of(tab_card_deck_box(card)) : nullptr;
}

// Restacks what a box brings along beyond its own window. A deck ignores window and after: mode 0
// puts all its cards below the control, then mode 2 lifts the current one. Decks nested in its
// cards come through here again.
void wc_widget_stack_after(ScreenObject* object, HWND window, HWND after) {
    if (object == nullptr || object->kind != OBJ_KIND_BOX) return;
    auto* box = reinterpret_cast<BoxObject*>(object);
    if ((box->flags & BOX_TAB_DECK) != 0) {
        if (HWND tab_window = tab_window_of(box)) {
            deck_stack(tab_window, 0);
            deck_stack(tab_window, 2);
        }
    } else if ((box->flags & BOX_GRID) != 0 && window != nullptr && after != nullptr) {
        // The grid's item window goes behind the given window.
        if (HWND item = GetDlgItem(window, 1)) place_behind(item, after);
    }
}

// Replaces the tab controls' procedure. The first switch acts before the class's own procedure,
// the second after it, which is where the card's graphics and the mouse handling belong.
LRESULT CALLBACK wc_tab_window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_NCPAINT:
            if (wparam == 1) {
                // A wparam of 1 stands for the whole frame. The erase that follows raises the
                // count to 3, so it posts no second repaint.
                g_erase_count = 2;
                PostMessageA(hwnd, kRepaintTabs, 0, 0);
            }
            break;
        case WM_PAINT:
            g_erase_count = 0;
            break;
        case WM_ERASEBKGND:
            if (++g_erase_count == 1) PostMessageA(hwnd, kRepaintTabs, 0, 0);
            break;
        case kRepaintTabs: {
            RECT first{};
            SendMessageA(hwnd, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
            RECT client{};
            GetClientRect(hwnd, &client);
            // Covers everything down to the lower edge of tab 0: for a tab from 2 to 22 the strip
            // is (22 - 2) + 2 = 22 high.
            const RECT strip{client.left, client.top, client.right, client.top + (first.bottom - first.top) + first.top};
            InvalidateRect(hwnd, &strip, FALSE);
            return 0;
        }
        case WM_INITMENU:
            wc_menu_enable_edit_items(reinterpret_cast<HMENU>(wparam));
            return 0;
        case WM_NOTIFY:
            if (wc_tooltip_notify(hwnd, reinterpret_cast<NMHDR*>(lparam)) != 0) return 1;
            break;
        case WM_DESTROY: {
            // Setting a null list returns the one in use, which is detached before it is destroyed
            // so the control never holds a dead handle.
            auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(hwnd, TCM_SETIMAGELIST, 0, 0));
            if (images != nullptr) ImageList_Destroy(images);
            SendMessageA(hwnd, TCM_SETTOOLTIPS, 0, 0);
            break;
        }
        default:
            break;
    }
    WNDPROC own = g_tab_proc != nullptr ? g_tab_proc : DefWindowProcA;
    // The control answers first; most branches below keep its answer, while the cursor and mouse
    // cases return their own.
    const LRESULT answer = CallWindowProcA(own, hwnd, message, wparam, lparam);
    MwFormRecord* form = mw_form_record_of_window(GetParent(hwnd));
    switch (message) {
        case WM_PAINT:
            paint_card_graphics(hwnd);
            break;
        case WM_SETCURSOR:
            return mw_form_cursor_apply(answer, message, form);
        case WM_CONTEXTMENU: {
            // The message carries screen coordinates; the signed casts keep positions on monitors
            // left of or above the main one correct.
            POINT p{static_cast<int16_t>(LOWORD(lparam)), static_cast<int16_t>(HIWORD(lparam))};
            ScreenToClient(hwnd, &p);
            wc_widget_mouse(form, nullptr, hwnd, WM_RBUTTONDOWN, MK_RBUTTON, p.x, p.y);
            break;
        }
        case WM_NCDESTROY:
            // The property stays until the window's last message, so the deck can still be found
            // during WM_DESTROY.
            mw_window_prop_remove(hwnd, 0);
            break;
        default:
            // The range takes in mouse moves, the left button's down, up and double click, and the
            // right button's down. The control has already handled them, so a click has changed
            // the tab before the form hears of it.
            if (message >= WM_MOUSEMOVE && message <= WM_RBUTTONDOWN) {
                wc_widget_mouse(form, nullptr, hwnd, message, wparam, static_cast<int16_t>(LOWORD(lparam)),
                                static_cast<int16_t>(HIWORD(lparam)));
                return 0;
            }
            break;
    }
    return answer;
}
