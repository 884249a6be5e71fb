// Tab decks and tab cards; see tabdeck.h.
//
// Stored form. A deck box's entry in the box record (25) carries the deck
// item {4, 103, deck flags (2)} first in its attribute bytes and, after the
// flag word, the card count (2) and each card's first field number - 1 (2
// each). A card widget's field entry carries {4, 104, card flags (2)} right
// after its field item. Record 37 holds the memberships, one record per
// subtype (1 fields, 2 display texts, 3 boxes), 4 bytes an entry:
//
//   offset  size
//   0       2     the card's field number - 1
//   2       2     subtype 1: the member element's field number - 1 (one entry
//                 per element); 2: the display text's position among the
//                 saved ones; 3: the box's position among the boxes without
//                 flag 0x1 (all counted from 0)
#include "screens/tabdeck.h"

#include <algorithm>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/setup.h"
#include "interaction/dirty.h"
#include "interaction/fieldexit.h"
#include "interaction/grid.h"
#include "interaction/refresh.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/fldfset.h"
#include "props/objcopy.h"
#include "props/objid.h"
#include "props/widgetops.h"
#include "screens/bits.h"
#include "screens/filebox.h"
#include "screens/itemref.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrimage.h"
#include "screens/scropen.h"
#include "screens/scrread.h"
#include "screens/scrwrite.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_install.h"
#include "zel/ufncall.h"

namespace {

// The same bit is tested in two different words: widget_flags of a field and flags of a box.
constexpr uint32_t kHiddenBit = 0x8000;

bool edit_mode(const ScreenRecord* s) { return s != nullptr && (s->flags & SCR_EDIT_MODE) != 0; }
bool nested(const ScreenRecord* s) { return s != nullptr && (s->flags & SCR_NESTED_DECKS) != 0; }
bool tabdeck_widget_hidden(const FieldRecord* w) { return w != nullptr && (w->widget_flags & kHiddenBit) != 0; }
bool box_hidden(const BoxObject* b) { return b != nullptr && (b->flags & kHiddenBit) != 0; }

// The position is looked up on each call and not kept in the card, so a caller has to ask again
// after anything that may have changed the deck's list. -1 stands for a card that is null or in no
// deck.
int card_index(const TabCardExt* card) {
    return card != nullptr && card->deck != nullptr ? ptrlist_find(&card->deck->cards, card) : -1;
}

// Callers also pass -1, the value of an index that names no card, and test the result for null.
TabCardExt* card_at(const TabDeckExt* deck, int index) {
    return deck != nullptr ? static_cast<TabCardExt*>(ptrlist_get(&deck->cards, index)) : nullptr;
}

ScreenRecord* deck_screen(const TabDeckExt* deck) {
    return deck != nullptr && deck->box != nullptr ? deck->box->header.owner : nullptr;
}

void tabdeck_notify(int operation, void* data) {
    if (ControlHook hook = xi_control_hook()) hook(XI_TAB_DECK, operation, data);
}

// The notice lies on the stack, so the hook may use it only until it returns.
void notify_card(int operation, int visible_index, TabCardExt* card) {
    TabDeckNotice notice{visible_index, card};
    tabdeck_notify(operation, &notice);
}

// Marks the cells of a rectangle of a screen for redrawing.
void mark_rect(ScreenRecord* s, int top, int left, int bottom, int right) {
    // All four bounds are inclusive: columns 3 to 7 mark 7 - 3 + 1 = 5 cells on every line.
    // Without the mark_span hook nothing is marked.
    auto mark = scr_widget_hooks().mark_span;
    if (s == nullptr || mark == nullptr || right < left) return;
    for (int line = top; line <= bottom; ++line) mark(s, line, left, right - left + 1);
}

// Marks the tab at the line and column its element holds now. Code that moves a tab therefore has
// to call this before the move and again after it.
void mark_tab(TabCardExt* card) {
    ElementRecord* e = tab_card_element(card);
    if (e == nullptr) return;
    fld_elem_invalidate(e);
    dsp_element_invalidate(e);  // the current card's tab is painted apart
    mark_rect(e->field->header.owner, e->line, e->column, e->line, e->column + e->field->length - 1);
}

void mark_deck(const TabDeckExt* deck) {
    const BoxObject* b = deck->box;
    mark_rect(b->header.owner, b->top, b->left, b->bottom, b->right);
}

// The integer of a 16-bit attribute item (code, 2 bytes), taken out of the
// object's attribute list; 0 when there is none.
int take_flag_item(ScreenObject* object, int code) {
    // The item's first byte is its length with both header bytes counted, so 4 is the least that
    // holds a 16-bit value, high byte first: {4, 103, 1, 2} gives 258. The value is read before
    // edit_put, which removes the item from that very list; from then on the deck or card record
    // holds the flags, and saving makes the item anew.
    const uint8_t* item = edit_find(object->ext, code);
    if (item == nullptr) return 0;
    const int value = item[0] >= 4 ? (item[2] << 8 | item[3]) : 0;
    edit_put(&object->ext, code, nullptr, 0);
    return value;
}

// A widget's record is detached through its own function, that of a text or box directly from the
// extension list.
void detach_member_record(ScreenObject* object) {
    if (object->kind == OBJ_KIND_WIDGET) {
        ext_detach_widget(reinterpret_cast<FieldRecord*>(object), EXT_TAB_MEMBER, 1);
    } else {
        ext_detach(&object->ext, EXT_TAB_MEMBER, 1);
    }
}

TabMemberExt* member_record(const ScreenObject* object) {
    return object != nullptr ? reinterpret_cast<TabMemberExt*>(ext_find(object->ext, EXT_TAB_MEMBER)) : nullptr;
}

bool is_deck_box(const ScreenObject* object) {
    return object != nullptr && object->kind == OBJ_KIND_BOX &&
           (reinterpret_cast<const BoxObject*>(object)->flags & BOX_TAB_DECK) != 0;
}

bool is_grid_box(const ScreenObject* object) {
    return object != nullptr && object->kind == OBJ_KIND_BOX &&
           (reinterpret_cast<const BoxObject*>(object)->flags & BOX_GRID) != 0;
}

// The column fields of a grid box in member order.
std::vector<FieldRecord*> grid_columns(BoxObject* box) {
    // Columns are numbered from 1, and one without a field is left out. The caller gets a copy of
    // the list, so it may change memberships while walking it.
    std::vector<FieldRecord*> columns;
    const GridRecord* grid = gw_record(box);
    if (grid == nullptr) return columns;
    const int count = gw_column_count(grid);
    for (int n = 1; n <= count; ++n) {
        if (FieldRecord* column = gw_column_field(grid, n)) columns.push_back(column);
    }
    return columns;
}

// Removes an object from its card's member list and drops its record.
void member_unlink(ScreenObject* object) {
    // The record holds the pointer to the card, so the object has to leave the card's member list
    // before the record is detached. An object without a record is left alone.
    TabMemberExt* m = member_record(object);
    if (m == nullptr) return;
    if (m->card != nullptr) ptrlist_remove(&m->card->members, object);
    detach_member_record(object);
}

// ---- Card events ----------------------------------------------------------------------

// The state an event may change; the walks stop when it did.
struct Watch {
    // Constructed before an event runs and asked afterwards. The window id is compared besides the
    // pointer, so the same screen record with another window counts as a change too.
    ScreenRecord* screen;
    uint32_t window;
    ElementRecord* field;
    // The members are initialised in the order they are declared; window and field read screen, so
    // screen has to stay first.
    Watch() : screen(scr_current()), window(screen ? screen->window_id : 0), field(screen ? screen->current_element : nullptr) {}
    bool screen_changed() const {
        ScreenRecord* now = scr_current();
        return now != screen || (now != nullptr && now->window_id != window);
    }
    // The screen comparison comes first, so current_element is read only while the remembered
    // screen is still the current one; after a change the old pointer may no longer be usable.
    bool changed() const { return screen_changed() || (screen != nullptr && screen->current_element != field); }
};

int monitor_event(int event) {
    switch (event) {
    case TAB_EV_ENTRY: return TAB_MONITOR_ENTRY;
    case TAB_EV_EXPOSE: return TAB_MONITOR_EXPOSE;
    case TAB_EV_EXIT: return TAB_MONITOR_EXIT;
    default: return TAB_MONITOR_HIDE;
    }
}

// Runs the event of attribute code for card index i of the deck: -1 when the
// current screen, its window or its current field changed, else 0.
int run_card_event(TabDeckExt* deck, int index, int flags, int code, int event) {
    // An index that names no card runs nothing and counts as no change.
    TabCardExt* card = card_at(deck, index);
    if (card == nullptr) return 0;
    // Taken before the debugger, the monitor and the card's function are called, so a change made
    // by one of them is noticed.
    const Watch watch;
    ElementRecord* tab = tab_card_element(card);
    ScrWindowHooks& h = scr_window_hooks();
    if (h.debugger != nullptr) h.debugger(DBG_EV_CARD, event, tab);
    // The monitor hears of an entry or an expose before the card's function
    // runs, and of an exit or a hide after it.
    const bool tell_first = event == TAB_EV_ENTRY || event == TAB_EV_EXPOSE;
    if (TabMonitorHook monitor = tab_monitor_hook(); monitor != nullptr && tell_first) {
        monitor(monitor_event(event), card, flags);
    }
    char name[256];
    // A card without a function name skips the call, but the monitor is still told.
    if (edit_text(card->widget->header.ext, code, name, sizeof name) > 0) {
        InstalledFunction* found = ufn_lookup(IK_TAB_CARD_FUNCS, name);
        if (found != nullptr) {
            // Works on a copy, because the name is pointed at the local buffer, which must not end
            // up in the installed entry.
            InstalledFunction entry = *found;
            entry.name = name;
            const int field_number = tab != nullptr ? tab->field_number : 0;
            char contents[1] = {'\0'};
            FieldFunctionRecord record{field_number, contents, 1, flags, nullptr};
            // The record describes the field to the called function and points to locals of this
            // block, so the pop below has to follow on every path.
            inp_field_function_push(&record);
            // The function gets the tab's field number (0 without an element), 0, 1, the event
            // flags and the object id of the card widget.
            UfnWord words[5] = {field_number, 0, 1, flags, pr_id_of(0, OBJ_KIND_WIDGET, card->widget)};
            ufn_call(IK_TAB_CARD_FUNCS, &entry, 0, words);
            inp_field_function_pop();
        }
    }
    if (TabMonitorHook monitor = tab_monitor_hook(); monitor != nullptr && !tell_first) {
        monitor(monitor_event(event), card, flags);
    }
    // The function's own return value is not used; what counts is whether the screen, window or
    // field is still the same.
    return watch.changed() ? -1 : 0;
}

// Asks about the box as a member of an enclosing card. A deck that lies on no card is not hidden
// in this sense.
bool deck_on_hidden_card(const TabDeckExt* deck) {
    return tab_widget_is_hidden(&deck->box->header) != 0;
}

// Does nothing while the current card is already the exposed one, or while the deck itself can't
// be seen. The index is stored before the event runs, so a card function that gets here again does
// not start the same expose twice.
int deck_expose(TabDeckExt* deck, int flags) {
    if (deck->current == deck->exposed || box_hidden(deck->box) || deck_on_hidden_card(deck)) return 0;
    deck->exposed = deck->current;
    return run_card_event(deck, deck->exposed, flags | K_EXPOSE, TAB_EXPOSE_CODE, TAB_EV_EXPOSE);
}

// The index is saved and exposed cleared before the event runs, so a nested call finds nothing
// left to hide. Unlike expose and exit, hide adds no bit of its own to the flags.
int deck_hide(TabDeckExt* deck, int flags) {
    const int index = deck->exposed;
    deck->exposed = -1;
    return run_card_event(deck, index, flags, TAB_HIDE_CODE, TAB_EV_HIDE);
}

// Same order as in deck_hide: entered is cleared first, so the exit function runs once for an
// entry even if it leads back here.
int deck_exit(TabDeckExt* deck, int flags) {
    const int index = deck->entered;
    deck->entered = -1;
    return run_card_event(deck, index, flags | K_EXIT, TAB_CARD_EXIT_CODE, TAB_EV_EXIT);
}

// The decks of a screen to pass over: every deck box, or with nested decks the
// top-level ones followed (depth first) by the decks on their cards.
void collect_decks(TabDeckExt* deck, std::vector<TabDeckExt*>* out) {
    // The outer deck goes in before the decks on its cards, so the event walks meet an enclosing
    // deck first. The recursion relies on the nesting having no loop.
    out->push_back(deck);
    for (int i = 0; i < deck->cards.count; ++i) {
        auto* card = card_at(deck, i);
        for (int k = 0; k < card->members.count; ++k) {
            auto* member = static_cast<ScreenObject*>(card->members.items[k]);
            if (is_deck_box(member)) {
                if (TabDeckExt* inner = tab_deck_ext(reinterpret_cast<BoxObject*>(member))) collect_decks(inner, out);
            }
        }
    }
}

std::vector<TabDeckExt*> screen_decks(ScreenRecord* s) {
    std::vector<TabDeckExt*> decks;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        TabDeckExt* deck = tab_deck_ext(b);
        if (deck == nullptr) continue;
        if (nested(s)) {
            // A deck lying on a card is skipped here because collect_decks reaches it through that
            // card; otherwise it would be in the list twice.
            if (tab_object_card(&b->header) == nullptr) collect_decks(deck, &decks);
        } else {
            decks.push_back(deck);
        }
    }
    return decks;
}

// The chain of cards from a card outward through the enclosing decks.
std::vector<TabCardExt*> card_chain(TabCardExt* card) {
    // Innermost card first. Every card in the result has a deck, so callers use c->deck without a
    // test. The search for the card in the chain ends the walk if decks should enclose each other
    // in a loop.
    std::vector<TabCardExt*> chain;
    while (card != nullptr && card->deck != nullptr &&
           std::find(chain.begin(), chain.end(), card) == chain.end()) {
        chain.push_back(card);
        card = tab_object_card(&card->deck->box->header);
    }
    return chain;
}

// ---- Layout ---------------------------------------------------------------------------------

bool g_layout_running = false;

// Finds the next card that can be shown, starting beside c, and returns c itself when there is
// none. c may lie just outside the list: -1 with step 1 finds the first card, the count with step
// -1 the last.
int next_from(const TabDeckExt* deck, int c, int step, bool wrap) {
    const int n = deck->cards.count;
    const bool edit = edit_mode(deck_screen(deck));
    // One wrap at most, and none from a start of -1.
    bool wrap_left = wrap && c >= 0;
    int i = c + step;
    for (;;) {
        if (i < 0 || i >= n) {
            if (!wrap_left || n == 0) break;
            // With 3 cards, stepping on from 2 gives 3 - 3 = 0, and stepping back from 0 gives -1
            // + 3 = 2.
            i -= n * step;
            wrap_left = false;
        }
        if (i == c) break;
        // In edit mode hidden cards count as well, so that they can be reached and worked on.
        if (edit || !tabdeck_widget_hidden(card_at(deck, i)->widget)) return i;
        i += step;
    }
    return c;
}

// ---- Screen-file parts -------------------------------------------------------------------

int deck_item(BoxObject* box, uint8_t* out) {
    // Builds the item that take_flag_item takes apart on reading: length, code, then the flags
    // with the high byte first. Returns the bytes used, 0 for a box without a deck record.
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return 0;
    out[0] = SCR_CARD_ITEM;
    out[1] = TAB_DECK_ITEM_CODE;
    out[2] = static_cast<uint8_t>(deck->flags >> 8);
    out[3] = static_cast<uint8_t>(deck->flags);
    return SCR_CARD_ITEM;
}

// Has to match what deck_tail_write puts out: 2 bytes for the count and 2 for each card, so 3
// cards need 8.
long deck_tail_size(BoxObject* box) {
    TabDeckExt* deck = tab_deck_ext(box);
    return deck != nullptr ? 2 + 2L * deck->cards.count : 0;
}

int deck_tail_write(KvFile* file, BoxObject* box) {
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return -1;
    kv_file_write_u16(file, static_cast<unsigned>(deck->cards.count));
    for (int i = 0; i < deck->cards.count; ++i) {
        ElementRecord* tab = tab_card_element(card_at(deck, i));
        // A card without an element still gets its two bytes, so the count and the announced size
        // stay right.
        kv_file_write_u16(file, tab != nullptr ? static_cast<unsigned>(tab->field_number - 1) : 0xFFFFu);
    }
    return kv_file_error(file) != 0 ? -1 : 0;
}

// Returns the number of bytes used, or one of the SCR_READ_ codes on failure. The field entries
// must be in the element table already, since the cards are found through it.
long deck_tail_read(ScreenRecord* s, BoxObject* box, const uint8_t* bytes, long length) {
    if (length < 2) return 0;
    if (!setup_table_get()->setup_read) box->flags |= WIDGET_INACTIVE;
    // Also takes the deck flags out of the attribute bytes read with the box.
    TabDeckExt* deck = tab_deck_ext_make(box);
    if (deck == nullptr) return SCR_READ_NO_MEMORY;
    const long count = bytes[0] << 8 | bytes[1];
    // Checked before the loop reads any index: a count of 5 needs 12 bytes.
    if (2 + 2 * count > length) return SCR_READ_BAD_DATA;
    for (long i = 0; i < count; ++i) {
        const int index = bytes[2 + 2 * i] << 8 | bytes[3 + 2 * i];
        // The stored number is the field number less 1, which is directly the slot in the element
        // table.
        ElementRecord* e = index < s->element_count ? s->elements[index] : nullptr;
        if (e == nullptr || e->field == nullptr || e->field->widget_type != WT_TAB_CARD) return SCR_READ_BAD_DATA;
        const int added = tab_deck_add_card(box, e->field, -1);
        // -2 is told apart as a lack of memory; other negative results are reported as bad data.
        if (added == -2) return SCR_READ_NO_MEMORY;
        if (added < 0) return SCR_READ_BAD_DATA;
    }
    return 2 + 2 * count;
}

// The size, write and read functions describe one layout and have to change together.
const ScrBoxPart kDeckPart = {deck_item, deck_tail_size, deck_tail_write, deck_tail_read};

int card_flags_item(FieldRecord* widget, uint8_t* out) {
    TabCardExt* card = widget->widget_type == WT_TAB_CARD ? tab_card_ext(widget) : nullptr;
    // Flags of 0 write no item; on reading, a missing item gives 0 again.
    if (card == nullptr || card->flags == 0) return 0;
    out[0] = SCR_CARD_ITEM;
    out[1] = SCR_CARD_ITEM_CODE;
    out[2] = static_cast<uint8_t>(card->flags >> 8);
    out[3] = static_cast<uint8_t>(card->flags);
    return SCR_CARD_ITEM;
}

// These numbers are stored in screen files, so changing one makes saved memberships unreadable.
constexpr int kSubtypeFields = 1;
constexpr int kSubtypeTexts = 2;
constexpr int kSubtypeBoxes = 3;

// Used both when positions are written and when they are looked up in nth_box. The two must count
// the same boxes, or members land on the wrong card.
bool box_counted(const BoxObject* b) { return (b->flags & BOX_AFTER_FIELDS) == 0; }

// Writes nothing for an object on no card, or for one whose card has no element.
void put_entry(KvFile* f, KvRecordHeader* h, const TabMemberExt* m, int index) {
    ElementRecord* tab = m != nullptr ? tab_card_element(m->card) : nullptr;
    if (tab == nullptr) return;
    // Asked before the entry's 4 bytes go out, so a split can fall only between two entries.
    kv_rec_split_if_long(f, h, 4);
    kv_file_write_u16(f, static_cast<unsigned>(tab->field_number - 1));
    kv_file_write_u16(f, static_cast<unsigned>(index));
    kv_rec_count_item(f, h);
}

int begin_members(KvFile* f, KvRecordHeader* h, int subtype) {
    *h = KvRecordHeader{};
    h->short_form = 1;
    h->type = SCR_REC_TAB_MEMBERS;
    h->subtype = subtype;
    return kv_rec_begin(f, h);
}

// Writes three records in turn, each ended before the next begins. They are begun and ended even
// when there are no entries for them.
int write_members(ScrWriteContext* c) {
    KvFile* f = c->file;
    ScreenRecord* s = c->screen;
    KvRecordHeader h;
    begin_members(f, &h, kSubtypeFields);
    for (int slot = 0; slot < s->element_count && s->elements != nullptr; ++slot) {
        ElementRecord* e = s->elements[slot];
        // A field with several elements gives one entry for each. On reading, the repeated attach
        // moves the field to the end of the same card's list and does not add it twice.
        if (e != nullptr && e->field != nullptr) put_entry(f, &h, member_record(&e->field->header), slot);
    }
    if (kv_rec_end(f, &h) != 0) return -1;
    begin_members(f, &h, kSubtypeTexts);
    int position = 0;
    for (TextArea* t = s->texts; t != nullptr; t = t->next) {
        if (t->type != TEXT_ORDINARY) continue;
        // The position goes up for each ordinary text, also when put_entry writes nothing. If only
        // the third text lies on a card, its entry holds 2, which is what nth_text counts to.
        put_entry(f, &h, member_record(&t->header), position++);
    }
    if (kv_rec_end(f, &h) != 0) return -1;
    begin_members(f, &h, kSubtypeBoxes);
    position = 0;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        if (!box_counted(b)) continue;
        put_entry(f, &h, member_record(&b->header), position++);
    }
    return kv_rec_end(f, &h);
}

ScreenObject* nth_text(ScreenRecord* s, int position) {
    for (TextArea* t = s->texts; t != nullptr; t = t->next) {
        // The counter goes down only for ordinary texts, because the type is tested first:
        // position 1 passes the first of them and returns the second.
        if (t->type == TEXT_ORDINARY && position-- == 0) return &t->header;
    }
    return nullptr;
}

ScreenObject* nth_box(ScreenRecord* s, int position) {
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        // Counts as nth_text does, over the boxes that box_counted accepts.
        if (box_counted(b) && position-- == 0) return &b->header;
    }
    return nullptr;
}

// Entries read before a bad one stay attached; the error code tells the caller that the record was
// not read to its end.
int read_members(ScrReadContext* c, const KvRecordHeader* record) {
    ScreenRecord* s = c->screen;
    if (s == nullptr) return SCR_READ_BAD_DATA;
    uint8_t* body = nullptr;
    long length = 0;
    int result = scr_record_body_read(c->file, record, &body, &length);
    // Compares the body with the announced count before the loop, which then needs no length
    // checks of its own.
    if (result == 0 && length < 4L * record->count) result = SCR_READ_BAD_DATA;
    for (unsigned i = 0; result == 0 && i < record->count; ++i) {
        const uint8_t* p = body + 4 * i;
        const int card_index_number = p[0] << 8 | p[1];
        const int member = p[2] << 8 | p[3];
        ElementRecord* card_element = card_index_number < s->element_count ? s->elements[card_index_number] : nullptr;
        // Gives null when the numbered field is no card widget, so a wrong number ends as bad data
        // below.
        TabCardExt* card = card_element != nullptr ? tab_card_ext_make(card_element->field) : nullptr;
        ScreenObject* object = nullptr;
        if (record->subtype == kSubtypeFields) {
            ElementRecord* e = member < s->element_count ? s->elements[member] : nullptr;
            object = e != nullptr ? &e->field->header : nullptr;
        } else if (record->subtype == kSubtypeTexts) {
            object = nth_text(s, member);
        } else {
            // Any subtype other than fields and texts is taken as boxes.
            object = nth_box(s, member);
        }
        if (card == nullptr || object == nullptr) {
            result = SCR_READ_BAD_DATA;
            break;
        }
        // Attaching a deck box or grid box takes its card widgets or columns along, so their own
        // entries may repeat what is already done.
        tab_widget_attach(nullptr, nullptr, card, object);
    }
    sm_ffree(body);
    return result;
}

// At the end of reading: every deck's current card is chosen.
void setup_screen_decks(ScreenRecord* s) {
    // SCR_REPAINT_WINDOW is off while the decks are laid out and comes back afterwards only if it
    // was set. Other flags that the layout sets, such as SCR_REPAINT_ELEMENTS, stay.
    const uint32_t repaint = s->flags & SCR_REPAINT_WINDOW;
    s->flags &= ~SCR_REPAINT_WINDOW;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        // Making the record here also covers a deck box that has none yet, for example one read
        // without a card tail.
        if ((b->flags & BOX_TAB_DECK) != 0 && tab_deck_ext_make(b) != nullptr) tab_deck_layout(b);
    }
    s->flags |= repaint;
}

// ---- Hooks of other modules --------------------------------------------------------------

bool tabdeck_on_hidden_card(ScreenObject* object) { return tab_widget_is_hidden(object) != 0; }

// The hook passes the target first, tab_deck_copy_ext takes the source first; the arguments are
// swapped on purpose.
int deck_copy(BoxObject* to, BoxObject* from) { return tab_deck_copy_ext(from, to); }

// The members are collected first because reattaching removes objects from the lists being walked.
// With flag 0 an object that no longer lies in its card's deck is detached, and none is put on a
// new card.
void deck_reattach(BoxObject* box) {
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return;
    std::vector<ScreenObject*> members;
    for (int i = 0; i < deck->cards.count; ++i) {
        const PtrList& list = card_at(deck, i)->members;
        for (int k = 0; k < list.count; ++k) members.push_back(static_cast<ScreenObject*>(list.items[k]));
    }
    for (ScreenObject* m : members) tab_widget_reattach(m, 0);
}

void card_layout(FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    if (card != nullptr && card->deck != nullptr) tab_deck_layout(card->deck->box);
}

// The screen argument is not used: the cards of the current screen are hidden, all decks included.
// 1 tells the caller that an event changed the screen or window.
int window_card_exit(ScreenRecord*) { return tab_screen_hide(K_OTHER, 1) != 0 ? 1 : 0; }

}  // namespace

// ---- Records -------------------------------------------------------------------------------

TabMonitorHook& tab_monitor_hook() {
    // The caller gets a reference, so assigning to the result installs a monitor and assigning
    // null removes it.
    static TabMonitorHook hook = nullptr;
    return hook;
}

// Looks up only; a null result also stands for a deck box whose record has not been made yet.
TabDeckExt* tab_deck_ext(const BoxObject* box) {
    return box != nullptr ? reinterpret_cast<TabDeckExt*>(ext_find(box->header.ext, EXT_TAB_DECK)) : nullptr;
}

TabCardExt* tab_card_ext(const FieldRecord* widget) {
    return widget != nullptr ? reinterpret_cast<TabCardExt*>(ext_find(widget->header.ext, EXT_TAB_CARD)) : nullptr;
}

TabDeckExt* tab_deck_ext_make(BoxObject* box) {
    // A box without the deck flag gets no record, so null means either that or a lack of memory.
    if (box == nullptr || (box->flags & BOX_TAB_DECK) == 0) return nullptr;
    // Runs on each call, before the record is looked up, so the hooks are in place as soon as a
    // deck exists.
    tab_hooks_install();
    if (TabDeckExt* deck = tab_deck_ext(box)) return deck;
    auto* deck = reinterpret_cast<TabDeckExt*>(ext_get_or_add(&box->header, EXT_TAB_DECK, sizeof(TabDeckExt)));
    if (deck == nullptr) return nullptr;
    deck->box = box;
    // -1 stands for no card in all four indexes; the first layout that finds a card to show sets
    // current.
    deck->current = deck->previous = deck->exposed = deck->entered = -1;
    deck->flags = take_flag_item(&box->header, TAB_DECK_ITEM_CODE);
    // The hidden checks and the event walks return at once on a screen without this flag.
    if (box->header.owner != nullptr) box->header.owner->flags |= SCR_TAB_DECKS;
    return deck;
}

// Returns the existing record or makes one; null for a widget of another type or when memory runs
// out.
TabCardExt* tab_card_ext_make(FieldRecord* widget) {
    if (widget == nullptr || widget->widget_type != WT_TAB_CARD) return nullptr;
    tab_hooks_install();
    if (TabCardExt* card = tab_card_ext(widget)) return card;
    auto* card = reinterpret_cast<TabCardExt*>(ext_get_or_add(&widget->header, EXT_TAB_CARD, sizeof(TabCardExt)));
    if (card == nullptr) return nullptr;
    card->widget = widget;
    // -1 means the presentation side has no tab for this card yet, so the next layout sends an
    // insert for it.
    card->visible_index = -1;
    card->flags = take_flag_item(&widget->header, TAB_CARD_ITEM_CODE);
    return card;
}

// An existing record is returned with its card still set; tab_widget_attach needs that to take the
// object out of its old card.
TabMemberExt* tab_member_ext_make(ScreenObject* object) {
    auto* m = reinterpret_cast<TabMemberExt*>(ext_get_or_add(object, EXT_TAB_MEMBER, sizeof(TabMemberExt)));
    if (m != nullptr) m->object = object;
    return m;
}

TabCardExt* tab_object_card(const ScreenObject* object) {
    const TabMemberExt* m = member_record(object);
    return m != nullptr ? m->card : nullptr;
}

TabCardExt* tab_widget_card(const FieldRecord* widget) {
    return widget != nullptr ? tab_object_card(&widget->header) : nullptr;
}

ElementRecord* tab_card_element(TabCardExt* card) {
    // The first element of the card widget serves as the tab: its line and column place it, and
    // its field number names the card to functions and in the file.
    return card != nullptr && card->widget != nullptr ? card->widget->elements : nullptr;
}

BoxObject* tab_card_deck_box(const TabCardExt* card) {
    return card != nullptr && card->deck != nullptr ? card->deck->box : nullptr;
}

FieldRecord* tab_deck_card_widget(BoxObject* deck, int index) {
    TabCardExt* card = card_at(tab_deck_ext(deck), index);
    return card != nullptr ? card->widget : nullptr;
}

// Copies the deck flags only; cards and members are not copied. A source without a record gives
// flags of 0, and -1 means the target could not get a record.
int tab_deck_copy_ext(BoxObject* from, BoxObject* to) {
    TabDeckExt* source = tab_deck_ext(from);
    TabDeckExt* deck = tab_deck_ext_make(to);
    if (deck == nullptr) return -1;
    deck->flags = source != nullptr ? source->flags : 0;
    return 0;
}

// ---- Cards and members -------------------------------------------------------------------

int tab_deck_add_card(BoxObject* box, FieldRecord* card_widget, int position) {
    // Returns the card's index in the deck. -2 means no card widget or no card record, -1 a box
    // that can't get a deck record; a failed insert passes on its own negative result.
    if (card_widget == nullptr || card_widget->widget_type != WT_TAB_CARD) return -2;
    TabCardExt* card = tab_card_ext_make(card_widget);
    if (card == nullptr) return -2;
    // Leaving the old deck can run exit and hide functions and shifts its indexes, so it has to be
    // done before the insert. If it is the same deck, position counts in the list without the
    // card.
    if (card->deck != nullptr) tab_card_unlink(card);
    TabDeckExt* deck = tab_deck_ext_make(box);
    if (deck == nullptr) return -1;
    const int at = ptrlist_insert(&deck->cards, card, position);
    if (at < 0) return at;
    card->visible_index = -1;
    card->deck = deck;
    // Keeps these indexes on the same cards: with current at 2, an insert at 1 makes it 3. An
    // index of -1 stays, as at is 0 or more.
    for (int* index : {&deck->current, &deck->entered, &deck->exposed}) {
        if (*index >= at) ++*index;
    }
    // On a nested deck the card widgets are members of the enclosing card too, as when the whole
    // deck is attached.
    if (TabCardExt* holder = tab_object_card(&box->header)) tab_widget_attach(nullptr, nullptr, holder, &card_widget->header);
    ScreenRecord* s = box->header.owner;
    // While SCR_REPAINT_WINDOW is set the layout is left out, so adding several cards does not lay
    // out and notify for each; a later tab_deck_layout has to do it.
    if (s == nullptr || (s->flags & SCR_REPAINT_WINDOW) == 0) tab_deck_layout(box);
    return at;
}

void tab_card_unlink(TabCardExt* card) {
    TabDeckExt* deck = card != nullptr ? card->deck : nullptr;
    if (deck == nullptr) return;
    // The index is asked again after each event, because a card function can add or remove cards
    // or even unlink this one.
    int i = card_index(card);
    if (i == deck->entered) deck_exit(deck, K_OTHER);
    i = card_index(card);
    if (i >= 0 && i == deck->exposed) deck_hide(deck, K_OTHER);
    i = card_index(card);
    // An event has already taken the card out of the deck; nothing is left to do.
    if (i < 0) return;
    ptrlist_remove_at(&deck->cards, i);
    // Sent before visible_index is reset, since the driver finds its tab by that number.
    notify_card(TAB_OP_REMOVE, card->visible_index, card);
    card->deck = nullptr;
    card->visible_index = -1;
    // Indexes behind the removed card move down by one: with card 1 gone, 3 becomes 2. One equal
    // to i then names the card that moved into the place, and the layout below corrects current if
    // that is past the end.
    for (int* index : {&deck->current, &deck->previous, &deck->entered, &deck->exposed}) {
        if (*index > i) --*index;
    }
    if (ScreenRecord* s = deck_screen(deck); s != nullptr && s->current_tab_card == card) s->current_tab_card = nullptr;
    tab_deck_layout(deck->box);
}

// Deletes the objects on the card along with their memberships, then takes the card out of its
// deck. The card widget itself is not deleted here.
void tab_card_delete(FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    if (card == nullptr) return;
    ScreenRecord* s = card_widget->header.owner;
    while (card->members.count > 0) {
        auto* member = static_cast<ScreenObject*>(card->members.items[card->members.count - 1]);
        // Unlinked before the delete, so the list gets shorter on each pass and the loop ends
        // whatever the deletion does.
        member_unlink(member);
        obj_delete_kind(member->kind, member);
    }
    tab_card_unlink(card);
    if (s != nullptr) scr_fixup_structure(s);
}

// The members stay on the screen; they just belong to no card any more.
void tab_card_clear_members(FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    if (card == nullptr) return;
    while (card->members.count > 0) {
        member_unlink(static_cast<ScreenObject*>(card->members.items[card->members.count - 1]));
    }
    ptrlist_free(&card->members);
}

void tab_deck_free_cards(BoxObject* box) {
    TabDeckExt* deck = tab_deck_ext(box);
    if (deck == nullptr) return;
    // The card widgets leave the element table: its numbering is rebuilt.
    const bool removed = deck->cards.count > 0;
    while (deck->cards.count > 0) {
        TabCardExt* card = card_at(deck, deck->cards.count - 1);
        ptrlist_remove_at(&deck->cards, deck->cards.count - 1);
        // Cleared before the widget is removed, so code that releases the widget finds no deck to
        // take it out of.
        card->deck = nullptr;
        tab_card_clear_members(card->widget);
        // The card record hangs on the widget, so it must not be used after this call.
        fld_remove(card->widget);
    }
    ptrlist_free(&deck->cards);
    deck->current = deck->previous = deck->exposed = deck->entered = -1;
    // The element table is rebuilt once after the loop, not once for each card.
    if (removed && box->header.owner != nullptr) scr_fixup_structure(box->header.owner);
}

// The target is the given card, else that of the card widget, else the current card of the deck
// box. With none of them the object is detached from its card.
void tab_widget_attach(BoxObject* box, FieldRecord* card_widget, TabCardExt* card, ScreenObject* object) {
    if (object == nullptr) return;
    if (card == nullptr && card_widget != nullptr && card_widget->widget_type == WT_TAB_CARD) card = tab_card_ext(card_widget);
    if (card == nullptr && box != nullptr && (box->flags & BOX_TAB_DECK) != 0) {
        TabDeckExt* deck = tab_deck_ext(box);
        card = card_at(deck, deck != nullptr ? deck->current : -1);
    }
    if (card == nullptr) {
        tab_widget_detach(object);
        if (is_grid_box(object)) {
            // The columns of a grid follow their box off the card, as they followed it on.
            for (FieldRecord* column : grid_columns(reinterpret_cast<BoxObject*>(object))) tab_widget_detach(&column->header);
        }
        return;
    }
    TabMemberExt* m = tab_member_ext_make(object);
    if (m == nullptr) return;
    // An object lies on one card at most, so it leaves the old one first. Attaching it to its own
    // card again just moves it to the end of the list.
    if (m->card != nullptr) ptrlist_remove(&m->card->members, object);
    // When the list can't grow, the record goes as well and the object ends up on no card, so no
    // record is left without a list entry.
    if (ptrlist_append(&card->members, object) < 0) {
        detach_member_record(object);
        return;
    }
    m->card = card;
    if (is_deck_box(object)) {
        auto* deck_box = reinterpret_cast<BoxObject*>(object);
        if (TabDeckExt* deck = tab_deck_ext(deck_box)) {
            // The tabs of a nested deck go onto the enclosing card with their box. What lies on
            // the nested cards stays with those cards.
            for (int i = 0; i < deck->cards.count; ++i) tab_widget_attach(nullptr, nullptr, card, &card_at(deck, i)->widget->header);
        }
        // Switches on the walks through enclosing decks; without this flag the checks look at the
        // innermost card only.
        if (deck_box->header.owner != nullptr) deck_box->header.owner->flags |= SCR_NESTED_DECKS;
    } else if (is_grid_box(object)) {
        for (FieldRecord* column : grid_columns(reinterpret_cast<BoxObject*>(object))) {
            tab_widget_attach(nullptr, nullptr, card, &column->header);
        }
    }
}

void tab_widget_detach(ScreenObject* object) {
    if (object == nullptr) return;
    member_unlink(object);
    if (is_deck_box(object)) {
        if (TabDeckExt* deck = tab_deck_ext(reinterpret_cast<BoxObject*>(object))) {
            // Takes back what attaching did for the tabs of a nested deck. Members of the nested
            // cards keep their cards.
            for (int i = 0; i < deck->cards.count; ++i) member_unlink(&card_at(deck, i)->widget->header);
        }
    }
}

// Brings the membership in line with where the object lies now. Without bit 0x1 in flag an object
// can only lose its card; with it, the object goes onto a card of the deck that encloses it.
void tab_widget_reattach(ScreenObject* object, int flag) {
    if (object == nullptr) return;
    TabCardExt* card = tab_object_card(object);
    BoxObject* holder = tab_card_deck_box(card);
    BoxObject* enclosing = obj_find_container(object, BOX_TAB_DECK);
    // Also true when both are null: the object lies in no deck and belongs to none.
    if (enclosing == holder) return;
    if (card == nullptr && (flag & 0x1) == 0) return;
    if ((flag & 0x1) == 0 || enclosing == nullptr) {
        tab_widget_detach(object);
        return;
    }
    TabDeckExt* deck = tab_deck_ext(enclosing);
    if (deck == nullptr) return;
    int index = deck->current;
    // A deck enclosing the holder's deck through its cards: its previous card
    // is the one the object was placed on.
    for (TabCardExt* c : card_chain(card)) {
        if (c->deck == deck && c != card) index = deck->previous;
    }
    // Null for a deck without a current card; the object then belongs to no card.
    TabCardExt* target = card_at(deck, index);
    if (target != nullptr) tab_widget_attach(nullptr, nullptr, target, object);
    else tab_widget_detach(object);
}

// Reached through the object walk hooks. It only undoes links: no card event runs, no notice is
// sent and no layout follows, so the object's surroundings need not be complete.
void tab_object_release(ScreenObject* object) {
    if (object == nullptr) return;
    member_unlink(object);
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* widget = reinterpret_cast<FieldRecord*>(object);
        TabCardExt* card = widget->widget_type == WT_TAB_CARD ? tab_card_ext(widget) : nullptr;
        if (card == nullptr) return;
        if (TabDeckExt* deck = card->deck) {
            const int i = card_index(card);
            ptrlist_remove_at(&deck->cards, i);
            for (int* index : {&deck->current, &deck->previous, &deck->entered, &deck->exposed}) {
                // An index behind the card moves down; one on the card itself does so only if it
                // would lie past the end. Removing the last of 3 cards turns 2 into 1, removing a
                // single card turns 0 into -1.
                if (*index > i || (*index == i && i >= deck->cards.count)) --*index;
            }
            card->deck = nullptr;
        }
        while (card->members.count > 0) member_unlink(static_cast<ScreenObject*>(card->members.items[0]));
        ptrlist_free(&card->members);
        if (ScreenRecord* s = object->owner; s != nullptr && s->current_tab_card == card) s->current_tab_card = nullptr;
    } else if (is_deck_box(object)) {
        TabDeckExt* deck = tab_deck_ext(reinterpret_cast<BoxObject*>(object));
        if (deck == nullptr) return;
        // The cards outlive the deck here, so their pointers to it have to go before the list is
        // freed.
        for (int i = 0; i < deck->cards.count; ++i) card_at(deck, i)->deck = nullptr;
        ptrlist_free(&deck->cards);
        deck->current = deck->previous = deck->exposed = deck->entered = -1;
    }
}

// ---- Selection and layout ----------------------------------------------------------------

int tab_card_select(FieldRecord* card_widget) {
    // Returns 0 when the current card changed and 1 when nothing was done. No card function runs
    // here; exposing and hiding follow in tab_screen_hide_expose, which compares exposed with
    // current.
    TabCardExt* card = tab_card_ext(card_widget);
    if (card == nullptr || card->deck == nullptr) return 1;
    TabDeckExt* deck = card->deck;
    const int index = card_index(card);
    if (index == deck->current) return 1;
    if (tabdeck_widget_hidden(card_widget) && !edit_mode(card_widget->header.owner)) return 1;
    // Both tabs are marked because both change their look. There may be no current card, which
    // mark_tab accepts.
    mark_tab(card_at(deck, deck->current));
    mark_tab(card);
    // tab_widget_reattach and tab_card_chain_select go back to this card later.
    deck->previous = deck->current;
    deck->current = index;
    mark_deck(deck);
    card_widget->header.owner->flags |= SCR_REPAINT_ELEMENTS;
    tabdeck_notify(TAB_OP_CHANGED, deck->box);
    return 0;
}

namespace {

// The editor state word (I_INXFORM) that a screen editor sets while it has
// the screens: under the mask 0x28 the value 8 is its edit mode (0x20 with
// it is the editor running the screens as they run for the user).
constexpr int kEditorStateMask = 0x28;
constexpr int kEditorEditing = 0x8;

// Both bits count: 0x08 is edit mode, while 0x28, the editor running the screens, is not.
bool global_edit_mode() { return (sm_inquire(I_INXFORM) & kEditorStateMask) == kEditorEditing; }

}  // namespace

// Works in three steps: choose a current card that can be shown, place the tabs along the top line
// of the box, then tell the driver which tabs came, changed or went. It has to run after any
// change to the cards, their hidden flags or the box.
void tab_deck_layout(BoxObject* box) {
    TabDeckExt* deck = tab_deck_ext(box);
    // The hooks and scr_fixup_structure called below may lead back here. Code added after the flag
    // is set must not return early, or no deck would be laid out again.
    if (deck == nullptr || g_layout_running) return;
    g_layout_running = true;
    ScreenRecord* s = box->header.owner;
    // A screen editor's global edit mode counts as the screen's own.
    const bool edit = edit_mode(s) || global_edit_mode();
    const int n = deck->cards.count;
    if (n == 0) {
        deck->current = -1;
    } else if (deck->current < 0) {
        deck->current = next_from(deck, -1, 1, false);
    } else if (deck->current >= n) {
        deck->current = next_from(deck, n, -1, false);
        // next_from gives back its start n when no card can be shown; that becomes -1.
        if (deck->current >= n) deck->current = -1;
    } else if (tabdeck_widget_hidden(card_at(deck, deck->current)->widget) && !edit) {
        // A hidden card can't stay current: the next one that can be shown is taken, going round
        // the end once. Getting the same index back means there is none.
        const int next = next_from(deck, deck->current, 1, true);
        deck->current = next == deck->current ? -1 : next;
    }

    const bool conceal = (deck->flags & TAB_DECK_CONCEAL_TABS) != 0;
    // The first tab starts one column inside the left edge.
    int column = box->left + 1;
    bool full = false;
    int visible_count = 0;
    std::vector<int> visible(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        TabCardExt* card = card_at(deck, i);
        FieldRecord* w = card->widget;
        const bool shown = edit || (!conceal && !tabdeck_widget_hidden(w));
        // Numbers the shown tabs without gaps: with the second of three cards hidden, they get 0,
        // -1 and 1.
        if (shown) visible[static_cast<size_t>(i)] = visible_count++;
        // Marks the old place; the second call marks the new one after the move.
        mark_tab(card);
        ElementRecord* tab = tab_card_element(card);
        if (tab == nullptr) continue;
        tab->line = box->top;
        // The column is kept in one byte, so values beyond 255 have to be cut off.
        tab->column = static_cast<uint8_t>(std::clamp(column, 0, 255));
        mark_tab(card);
        if (shown && !full) {
            // One column stays free between tabs: a tab at column 6 with length 8 puts the next at
            // 15. Once that passes the right edge, the column stops and the remaining tabs share
            // it.
            const int next = column + w->length + 1;
            if (next > box->right) full = true;
            else column = next;
        }
        w->indicator_flags |= IND_WHOLE_WIDGET;
    }
    const bool driver = xi_control_hook() != nullptr;
    // The driver's numbering shifts with each notice sent. If tabs 0 and 1 of three are hidden,
    // the first removal names 0 and makes this -1, so the second names 1 - 1 = 0, where that tab
    // is by then.
    int correction = 0;
    for (int i = 0; i < n; ++i) {
        TabCardExt* card = card_at(deck, i);
        const int now = visible[static_cast<size_t>(i)];
        if (driver) {
            if (card->visible_index < 0 && now >= 0) {
                // The new number can be used as it is, because all cards before this one have
                // already been brought to their new state.
                notify_card(TAB_OP_INSERT, now, card);
                ++correction;
            } else if (card->visible_index >= 0 && now >= 0) {
                if ((card->flags & TAB_CARD_UPDATE) != 0) notify_card(TAB_OP_UPDATE, now, card);
            } else if (card->visible_index >= 0 && now < 0) {
                notify_card(TAB_OP_REMOVE, card->visible_index + correction, card);
                --correction;
            }
        }
        card->visible_index = now;
    }
    // Comes after the inserts and removals, when the driver's tabs match the deck again.
    tabdeck_notify(TAB_OP_CHANGED, box);
    // The tabs moved: the element order and the tab order follow them.
    if (s != nullptr) {
        scr_fixup_structure(s);
        s->flags |= SCR_REPAINT_ELEMENTS;
    }
    g_layout_running = false;
}

int tab_deck_next_card(TabDeckExt* deck, int direction, int wrap) {
    if (deck == nullptr) return -1;
    // Returns the current index when no other card can be shown, so a caller sees from an equal
    // value that there is nowhere to go.
    return next_from(deck, deck->current, direction < 0 ? -1 : 1, wrap != 0);
}

// Returns 0 when the cursor is on a tab, 1 for a deck found in another way, -1 for none. With flag
// 0 only the tab itself counts.
int tab_deck_of_element(int flag, ScreenRecord* s, TabDeckExt** out) {
    *out = nullptr;
    if (s == nullptr || s->current_element == nullptr) return -1;
    FieldRecord* w = s->current_element->field;
    const bool edit = edit_mode(s);
    int result = -1;
    TabCardExt* card = nullptr;
    if (w->widget_type == WT_TAB_CARD && tab_card_ext(w) != nullptr) {
        card = tab_card_ext(w);
        result = 0;
    } else if ((card = tab_widget_card(w)) != nullptr) {
        result = 1;
    }
    TabDeckExt* deck = card != nullptr ? card->deck : nullptr;
    // Outside edit mode a deck that conceals its tabs is not given out.
    if (deck != nullptr && ((deck->flags & TAB_DECK_CONCEAL_TABS) == 0 || edit) && (result == 0 || flag != 0)) {
        *out = deck;
        return result;
    }
    if (flag == 0) return -1;
    TabDeckExt* only = nullptr;
    int count = 0;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        TabDeckExt* d = tab_deck_ext(b);
        // The fallback takes a deck only if exactly one on the screen can be seen and shows its
        // tabs; with two the choice would be open, so the result is -1.
        if (d == nullptr || box_hidden(b) || tab_widget_is_hidden(&b->header) || (d->flags & TAB_DECK_CONCEAL_TABS) != 0) continue;
        only = d;
        ++count;
    }
    if (count != 1) return -1;
    *out = only;
    return 1;
}

void tab_widget_show(ScreenObject* object) {
    if (object == nullptr) return;
    std::vector<TabCardExt*> seen;
    if (object->kind == OBJ_KIND_WIDGET) {
        auto* w = reinterpret_cast<FieldRecord*>(object);
        if (w->widget_type == WT_TAB_CARD) tab_card_select(w);
    }
    TabCardExt* card = tab_object_card(object);
    // Goes outward and selects the card in each enclosing deck, since an object shows only when
    // all of them are current. The list of cards seen ends a loop of decks.
    while (card != nullptr && std::find(seen.begin(), seen.end(), card) == seen.end()) {
        seen.push_back(card);
        tab_card_select(card->widget);
        BoxObject* box = tab_card_deck_box(card);
        card = box != nullptr ? tab_object_card(&box->header) : nullptr;
    }
}

// With flag set, every deck from the card outward is switched to the card in the chain. A second
// call with flag 0 swaps back: current 0 becomes 2 with previous 0, then 0 again. Nothing is
// marked or notified.
void tab_card_chain_select(TabCardExt* card, int flag) {
    for (TabCardExt* c : card_chain(card)) {
        TabDeckExt* deck = c->deck;
        if (flag != 0) {
            deck->previous = deck->current;
            deck->current = card_index(c);
        } else {
            std::swap(deck->current, deck->previous);
        }
    }
}

void tab_deck_move(BoxObject* box, int lines, int columns) {
    TabDeckExt* deck = tab_deck_ext(box);
    if (box == nullptr) return;
    scr_box_move(box, box->top + lines, box->left + columns);
    if (deck == nullptr) return;
    // Collected before anything moves, because moving an object may change the member lists.
    std::vector<ScreenObject*> members;
    for (int i = 0; i < deck->cards.count; ++i) {
        const PtrList& list = card_at(deck, i)->members;
        for (int k = 0; k < list.count; ++k) members.push_back(static_cast<ScreenObject*>(list.items[k]));
    }
    for (ScreenObject* m : members) obj_move_by(m, lines, columns);
    // The tabs take their places from the box, so this has to follow the move of the box.
    tab_deck_layout(box);
}

// ---- Hidden checks ------------------------------------------------------------------------

int tab_widget_hidden_check(const ScreenObject* object, int flag) {
    // With flag 0 an object is hidden when its card is not the current one. Any other flag leaves
    // that out and looks only at the hidden bits of card and box.
    const ScreenRecord* s = object != nullptr ? object->owner : nullptr;
    if (s == nullptr || (s->flags & SCR_TAB_DECKS) == 0) return 0;
    const bool edit = edit_mode(s);
    const ScreenObject* at = object;
    // The limit ends the walk even if decks should enclose each other in a loop.
    for (int depth = 0; depth < 64; ++depth) {
        TabCardExt* card = tab_object_card(at);
        if (card == nullptr || card->deck == nullptr) return 0;
        TabDeckExt* deck = card->deck;
        // Applies in edit mode too; only the hidden bits below are passed over there.
        if (flag == 0 && deck->current != card_index(card)) return 1;
        if ((!box_hidden(deck->box) && !tabdeck_widget_hidden(card->widget)) || edit) {
            // Without nested decks the innermost card decides; otherwise the deck box is checked
            // next as an object on its own enclosing card.
            if (!nested(s)) return 0;
            at = &deck->box->header;
            continue;
        }
        return 1;
    }
    return 0;
}

int tab_widget_is_hidden(const ScreenObject* object) { return tab_widget_hidden_check(object, 0); }

int tab_widget_in_disabled_card(const ScreenObject* object) {
    const ScreenRecord* s = object != nullptr ? object->owner : nullptr;
    if (s == nullptr || (s->flags & SCR_TAB_DECKS) == 0 || edit_mode(s)) return 0;
    TabCardExt* card = nullptr;
    // A card widget is judged by its own card first, any other object by the card it lies on.
    // Whether the card is current plays no part.
    if (object->kind == OBJ_KIND_WIDGET) card = tab_card_ext(reinterpret_cast<const FieldRecord*>(object));
    if (card == nullptr) card = tab_object_card(object);
    for (TabCardExt* c : card_chain(card)) {
        if (tabdeck_widget_hidden(c->widget) || box_hidden(c->deck->box)) return 1;
        if (!nested(s)) break;
    }
    return 0;
}

int tab_card_is_disabled(const FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    if (card == nullptr || card->deck == nullptr || edit_mode(card_widget->header.owner)) return 0;
    // A tab can't be used while its deck conceals tabs or its box is hidden; edit mode was let
    // through above.
    return (card->deck->flags & TAB_DECK_CONCEAL_TABS) != 0 || box_hidden(card->deck->box) ? 1 : 0;
}

int tab_card_is_current(const FieldRecord* card_widget) {
    TabCardExt* card = tab_card_ext(card_widget);
    return card != nullptr && card->deck != nullptr && card->deck->current == card_index(card) ? 1 : 0;
}

int tab_card_contains(const TabCardExt* card, const ElementRecord* element) {
    if (card == nullptr || element == nullptr || element->field == nullptr) return 0;
    // Objects on nested decks count as well. A tab is not contained in its own card, because the
    // chain starts with the card it lies on.
    for (TabCardExt* c : card_chain(tab_widget_card(element->field))) {
        if (c == card) return 1;
    }
    return 0;
}

// Orders two elements by the position of their cards; 0 means they do not belong to cards of one
// deck and can't be compared this way.
int tab_card_compare(const ElementRecord* a, const ElementRecord* b) {
    if (a == nullptr || b == nullptr || a->field == nullptr || b->field == nullptr) return 0;
    // A card widget stands for its own card, any other widget for the card it lies on.
    auto card_of = [](const FieldRecord* widget) {
        TabCardExt* own = tab_card_ext(widget);
        return own != nullptr ? own : tab_widget_card(widget);
    };
    TabCardExt* ca = card_of(a->field);
    TabCardExt* cb = card_of(b->field);
    if (ca == nullptr || cb == nullptr || ca->deck == nullptr || ca->deck != cb->deck) return 0;
    return card_index(ca) < card_index(cb) ? -1 : 1;
}

// Returns how many fields there are, even if more than capacity: with 5 found and room for 3, the
// lowest 3 numbers are stored and 5 is returned. A field with several elements counts once, by its
// first.
int tab_card_member_fields(TabCardExt* card, int* numbers, int capacity) {
    if (card == nullptr) return 0;
    std::vector<int> found;
    for (int k = 0; k < card->members.count; ++k) {
        auto* m = static_cast<ScreenObject*>(card->members.items[k]);
        if (m->kind != OBJ_KIND_WIDGET) continue;
        auto* w = reinterpret_cast<FieldRecord*>(m);
        if (w->elements != nullptr) found.push_back(w->elements[0].field_number);
    }
    std::sort(found.begin(), found.end());
    const int count = static_cast<int>(found.size());
    for (int i = 0; i < count && i < capacity; ++i) numbers[i] = found[static_cast<size_t>(i)];
    return count;
}

// ---- Card events --------------------------------------------------------------------------

int tab_card_enter(TabCardExt* card, int flags) {
    TabDeckExt* deck = card != nullptr ? card->deck : nullptr;
    ScreenRecord* s = scr_current();
    if (deck == nullptr || s == nullptr) return 0;
    if (nested(s)) {
        // Enclosing cards are entered first, from the outside in, and a change made by their
        // functions stops the entry here.
        TabCardExt* holder = tab_object_card(&deck->box->header);
        if (holder != nullptr && holder != s->current_tab_card && holder != card) {
            if (tab_card_enter(holder, flags) != 0) return -1;
        }
    }
    s->current_tab_card = card;
    // The event runs for the deck's current card, so the caller has to select the card beforehand.
    // A card already entered is not entered again until its exit clears the index.
    if (deck->current == deck->entered) return 0;
    deck->entered = deck->current;
    return run_card_event(deck, deck->entered, flags | K_ENTRY, TAB_CARD_ENTRY_CODE, TAB_EV_ENTRY);
}

// Leaves cards from the inside outward and stops at the first that also encloses other, because
// the cursor stays within that one.
int tab_card_exit_chain(TabCardExt* card, TabCardExt* other, int flags) {
    ScreenRecord* s = scr_current();
    if (card == nullptr || s == nullptr) return 0;
    const std::vector<TabCardExt*> others = card_chain(other);
    std::vector<TabCardExt*> chain = card_chain(card);
    if (!nested(s) && chain.size() > 1) chain.erase(chain.begin() + 1, chain.end());
    const Watch watch;
    for (size_t k = 0; k < chain.size(); ++k) {
        TabCardExt* c = chain[k];
        if (std::find(others.begin(), others.end(), c) != others.end()) return 0;
        // Set before the exit function runs, so that the function already finds the enclosing card
        // as the current one.
        s->current_tab_card = k + 1 < chain.size() ? chain[k + 1] : nullptr;
        // A change of field alone does not stop the walk; -2 is returned only for another screen
        // or window.
        if (deck_exit(c->deck, flags) != 0 && watch.screen_changed()) return -2;
    }
    return 0;
}

int tab_screen_hide(int flags, int hide_all) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & SCR_TAB_DECKS) == 0) return 0;
    const Watch watch;
    for (TabDeckExt* deck : screen_decks(s)) {
        // With hide_all 0 only decks whose exposed card has lost its place as current are hidden;
        // otherwise all that have an exposed card.
        if (deck->exposed < 0 || (!hide_all && deck->exposed == deck->current)) continue;
        // Hiding everything goes on after a mere change of field, since the remaining cards still
        // have to hear of it; another screen or window ends it in both cases.
        if (deck_hide(deck, flags) != 0 && (hide_all == 0 || watch.screen_changed())) return -1;
    }
    return 0;
}

int tab_screen_hide_expose(int flags) {
    ScreenRecord* s = scr_current();
    if (s == nullptr || (s->flags & SCR_TAB_DECKS) == 0) return 0;
    // All hide functions run before the first expose function. After a change the rest is left
    // out, as the decks collected may no longer fit the current screen.
    if (tab_screen_hide(flags, 0) != 0) return -1;
    for (TabDeckExt* deck : screen_decks(s)) {
        if (deck_expose(deck, flags) != 0) return -1;
    }
    return 0;
}

int tab_card_hide_chain(TabCardExt* from, TabCardExt* to, int flags) {
    // Runs the exit events of the chain up to the card shared with to.
    return tab_card_exit_chain(from, to, flags) == -2 ? -2 : 0;
}

int tab_screen_card_exit_entry() { return tab_screen_hide_expose(K_OTHER); }

int tab_card_show(TabCardExt* card) { return tab_card_enter(card, K_OTHER); }

int tab_card_expose(ElementRecord* element) {
    // Brings the element's cards to the front first, so that the events below run for the new
    // state. Without an element only the outstanding events run.
    if (element != nullptr && element->field != nullptr) tab_widget_show(&element->field->header);
    return tab_screen_hide_expose(K_EXPOSE) != 0 ? 1 : 0;
}

// ---- Installing ------------------------------------------------------------------------------

void tab_hooks_install() {
    // Assigns the same functions each time, so repeated calls from the functions that make records
    // change nothing. A new hook of this module belongs here, so that it is set before the first
    // deck is used.
    scr_box_part_set(BOX_TAB_DECK, &kDeckPart);
    scr_write_hooks().field_items = card_flags_item;
    scr_write_part_set(SCR_WP_TAB_MEMBERS, write_members);
    scr_record_reader_set(SCR_REC_TAB_MEMBERS, read_members);
    scr_read_hooks().tab_decks = setup_screen_decks;
    scr_display_hooks().on_hidden_card = tabdeck_on_hidden_card;
    ScrWidgetHooks& w = scr_widget_hooks();
    w.on_hidden_card = tabdeck_on_hidden_card;
    w.deck_copy = deck_copy;
    w.deck_layout = tab_deck_layout;
    w.deck_reattach = deck_reattach;
    w.deck_delete = tab_deck_free_cards;
    w.card_layout = card_layout;
    obj_walk_hooks().tab_member_release = tab_object_release;
    ScrWindowHooks& h = scr_window_hooks();
    h.tab_card_exit = window_card_exit;
    h.tab_card_expose = tab_card_expose;
}
