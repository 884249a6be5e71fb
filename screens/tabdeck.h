// Tab decks and tab cards.
//
// A tab deck is a box with flag BOX_TAB_DECK holding an ordered list of tab
// cards; a tab card is a widget of type 15 whose single element is the card's
// tab. The objects placed on a card (its members: widgets, boxes, display
// texts) are shown only while the card is its deck's current card. Decks may
// lie on cards of other decks (nested decks): the inner deck box and its card
// widgets are then members of the outer card, the widgets on the inner cards
// members of the inner cards only.
//
// Three extension records carry the model: TabDeckExt (20) on the deck box,
// TabCardExt (22) on the card widget and TabMemberExt (266) on every member.
// Deck flags come from the box's attribute 103 and card flags from the card
// widget's attribute 104 when the records are made; both attributes are then
// removed, and the screen writer writes them back from the records.
//
// Every change is told to the presentation driver through the control hook
// with code XI_TAB_DECK (5376) and one of the TAB_OP_ operations. Four card
// events (card entry and exit, expose and hide) run functions of the card
// widget's attributes 105..108 looked up in the tab-card function list
// (kind 30); an event that changes the current screen, its window or its
// current field makes the walks that run them stop.
//
// One thread.
#pragma once

#include <cstdint>

#include "props/objhdr.h"
#include "props/ptrlist.h"

struct ScreenRecord;
struct FieldRecord;
struct ElementRecord;
struct BoxObject;

// ---- Codes ----------------------------------------------------------------------

constexpr int TAB_DECK_ITEM_CODE = 103;     // deck flags, 16-bit big-endian
constexpr int TAB_CARD_ITEM_CODE = 104;     // card flags, 16-bit big-endian
constexpr int TAB_CARD_ENTRY_CODE = 105;    // card entry function
constexpr int TAB_CARD_EXIT_CODE = 106;     // card exit function
constexpr int TAB_HIDE_CODE = 107;          // hide function
constexpr int TAB_EXPOSE_CODE = 108;        // expose function

constexpr int TAB_DECK_CONCEAL_TABS = 0x1;  // deck flag: the tabs are not shown
constexpr int TAB_CARD_UPDATE = 0x1;        // card flag: the tab is updated at every layout

// Operations of the control hook's XI_TAB_DECK code.
constexpr int TAB_OP_INSERT = 0;    // {visible index, card}
constexpr int TAB_OP_REMOVE = 1;    // {visible index, card}
constexpr int TAB_OP_CHANGED = 2;   // the deck box
constexpr int TAB_OP_UPDATE = 3;    // {visible index, card}
constexpr int TAB_OP_HIDDEN = 5;    // the card

// Event codes handed to the debugger hook (DBG_EV_CARD) with the card's tab.
constexpr int DBG_EV_CARD = 7;
constexpr int TAB_EV_ENTRY = 4;
constexpr int TAB_EV_EXIT = 5;
constexpr int TAB_EV_EXPOSE = 6;
constexpr int TAB_EV_HIDE = 7;

// ---- Records ----------------------------------------------------------------------

struct TabCardExt;

// Extension 20 of a deck box.
struct TabDeckExt {
    ExtRecord ext;
    int flags;            // TAB_DECK_CONCEAL_TABS
    BoxObject* box;
    int current;          // the card on top, -1 none
    int previous;         // the card current before the last selection, -1 none
    PtrList cards;        // TabCardExt*, in tab order
    int exposed;          // the card whose expose event ran, -1 none
    int entered;          // the card whose card entry event ran, -1 none
};

// Extension 22 of a tab-card widget.
struct TabCardExt {
    ExtRecord ext;
    int flags;            // TAB_CARD_UPDATE
    FieldRecord* widget;
    TabDeckExt* deck;     // the deck holding the card, or null
    int visible_index;    // position among the deck's shown tabs, -1 not shown
    PtrList members;      // ScreenObject*: the objects placed on the card
};

// Extension 266 of an object placed on a card.
struct TabMemberExt {
    ExtRecord ext;
    ScreenObject* object;
    TabCardExt* card;
};

// One entry of the driver's {visible index, card} operations.
struct TabDeckNotice {
    int visible_index;
    TabCardExt* card;
};

// The argument words of a tab-card function (kind 30).
struct TabCardCall {
    int field_number;     // the card's tab
    const char* text;     // null
    int occurrence;       // 1
    int flags;
    int object_id;        // the card widget's id in registry 0
};

// ---- Records of objects -----------------------------------------------------------

// The records of a deck box and a card widget, or null.
TabDeckExt* tab_deck_ext(const BoxObject* box);
TabCardExt* tab_card_ext(const FieldRecord* widget);
// Made when missing: all indexes -1, the flags taken (and removed) from
// attribute 103 or 104. Null when the object is not a deck box or tab card, or
// memory runs out. Making a deck record marks its screen SCR_TAB_DECKS.
TabDeckExt* tab_deck_ext_make(BoxObject* box);
TabCardExt* tab_card_ext_make(FieldRecord* widget);
// The membership record of an object, made when missing; null without memory.
TabMemberExt* tab_member_ext_make(ScreenObject* object);
// The card holding an object (through its record 266), or null.
TabCardExt* tab_object_card(const ScreenObject* object);
TabCardExt* tab_widget_card(const FieldRecord* widget);
// The card widget's element (its tab), or null.
ElementRecord* tab_card_element(TabCardExt* card);
// The deck box holding a card, or null.
BoxObject* tab_card_deck_box(const TabCardExt* card);
// The card widget at a deck's index, or null.
FieldRecord* tab_deck_card_widget(BoxObject* deck, int index);
// The new deck takes the source's deck flags; its indexes are -1 and it has
// no cards. 0, or -1 when the record cannot be made.
int tab_deck_copy_ext(BoxObject* from, BoxObject* to);

// ---- Cards and members ------------------------------------------------------------

// Inserts a card at a position (negative or too large: appended): its index,
// -1 when the box is not a deck, -2 when the widget is not a tab card (or its
// record cannot be made), or the negative code of a failed insertion. Lays
// the deck out unless a whole-window repaint of its screen is pending.
int tab_deck_add_card(BoxObject* deck, FieldRecord* card_widget, int position);
// Removes a card from its deck (exit and hide events run first when due).
void tab_card_unlink(TabCardExt* card);
// Deletes every member object of the card, then unlinks the card.
void tab_card_delete(FieldRecord* card_widget);
// Detaches every member of the card and frees the member list.
void tab_card_clear_members(FieldRecord* card_widget);
// Removes every card widget of the deck from its screen (last first) and
// frees the card list.
void tab_deck_free_cards(BoxObject* deck);

// Attaches an object to a card: the card given, else the card of card_widget,
// else the current card of box when it is a deck; with none, the object is
// detached. A deck brings its card widgets, a grid box its columns.
void tab_widget_attach(BoxObject* box, FieldRecord* card_widget, TabCardExt* card, ScreenObject* object);
void tab_widget_detach(ScreenObject* object);
// Attaches the object to the current card of the innermost deck enclosing it
// (flag bit 0x1), or only detaches it when it left its deck (flag 0).
void tab_widget_reattach(ScreenObject* object, int flag);
// What an object's free routine runs: its membership released, and for a card
// or a deck their lists, without events or layout.
void tab_object_release(ScreenObject* object);

// ---- Selection and layout -----------------------------------------------------------

// Makes the card current: 0, or 1 when nothing changed.
int tab_card_select(FieldRecord* card_widget);
void tab_deck_layout(BoxObject* deck);
// The next selectable card from the current one in a direction (+1, -1),
// wrapping once when wrap is set; the current index when there is none.
int tab_deck_next_card(TabDeckExt* deck, int direction, int wrap);
// The deck the card keys act on for the current screen's current field: 0
// when the field is a tab card, 1 when it lies on a card (or the screen's only
// selectable deck was taken with flag set), -1 when none. *deck gets it.
int tab_deck_of_element(int flag, ScreenRecord* screen, TabDeckExt** deck);
// Makes the cards holding the object current, up through the enclosing decks.
void tab_widget_show(ScreenObject* object);
// For the card and each enclosing card: flag 1 makes it current (the previous
// index taking the old current), flag 0 swaps current and previous back.
void tab_card_chain_select(TabCardExt* card, int flag);
// Moves a deck box and every member of its cards by the offsets.
void tab_deck_move(BoxObject* deck, int lines, int columns);

// ---- Hidden checks ---------------------------------------------------------------------

// 1 when the object lies on a card that is not its deck's current card (flag
// 0) or on a hidden deck or card, up through nested decks; else 0.
int tab_widget_hidden_check(const ScreenObject* object, int flag);
int tab_widget_is_hidden(const ScreenObject* object);
int tab_widget_in_disabled_card(const ScreenObject* object);
int tab_card_is_disabled(const FieldRecord* card_widget);
int tab_card_is_current(const FieldRecord* card_widget);
// 1 when the element's widget is a member of the card.
int tab_card_contains(const TabCardExt* card, const ElementRecord* element);
// -1 or 1 by card order when both elements stand for cards of one deck (a
// card widget for its own card, another widget for the card it lies on), else 0.
int tab_card_compare(const ElementRecord* a, const ElementRecord* b);
// The field numbers of the first elements of the card's member widgets,
// ascending, into numbers (at most capacity); their count.
int tab_card_member_fields(TabCardExt* card, int* numbers, int capacity);

// ---- Card events ---------------------------------------------------------------------

// Card entry of a card (outer cards first when decks are nested): 0, or -1
// when an event changed the screen or its current field.
int tab_card_enter(TabCardExt* card, int flags);
// Card exit of the card and its enclosing cards up to the first that is also
// on other's chain: 0, -1 when an event changed the current field, -2 when it
// changed the screen.
int tab_card_exit_chain(TabCardExt* card, TabCardExt* other, int flags);
// The hide and expose passes over the current screen's decks: 0, or -1 when
// an event changed the screen, its window or its current field.
int tab_screen_hide_expose(int flags);
// The hide pass alone; hide_all hides every exposed card (a closing window).
int tab_screen_hide(int flags, int hide_all);

// The tab-card monitor hook: told of each card event before the card's own
// function runs, with the card and the event flags. The runtime installs none;
// an add-on that watches cards may. Empty: no call.
constexpr int TAB_MONITOR_ENTRY = 15;
constexpr int TAB_MONITOR_EXPOSE = 16;
constexpr int TAB_MONITOR_EXIT = 17;
constexpr int TAB_MONITOR_HIDE = 18;
using TabMonitorHook = void (*)(int event, TabCardExt* card, int flags);
TabMonitorHook& tab_monitor_hook();

// The input loop's and the exit chain's names for the card events: the cards
// left between two cards (tab_card_exit_chain; 0, or -2 when the screen
// changed), the hide and expose passes of the current screen (non-zero when
// an event refused), and the entry of the card the cursor moves to.
int tab_card_hide_chain(TabCardExt* from, TabCardExt* to, int flags);
int tab_screen_card_exit_entry();
int tab_card_show(TabCardExt* card);
// Shows the card of a screen's current element again when the screen becomes
// the top one (window-close hook): 0, or non-zero when an event refused.
int tab_card_expose(ElementRecord* element);

// Installs the deck module into the screen reader and writer, the drawing, the
// widget operations and the object walk. Idempotent.
void tab_hooks_install();
