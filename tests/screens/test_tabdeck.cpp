// Tab decks and cards: choosing the current card at layout, placing the tabs
// on the deck's top line, telling the driver which tabs come and go, keeping
// the current card through insertions and removals, stepping to the next card;
// the hidden checks of members; and decks, cards, members and card flags
// through the screen file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/attrlist.h"
#include "props/ptrlist.h"
#include "screens/fieldindex.h"
#include "screens/filebox.h"
#include "screens/screenrec.h"
#include "screens/tabdeck.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;

BoxObject* first_deck(ScreenRecord* s) {
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) {
        if ((b->flags & BOX_TAB_DECK) != 0) return b;
    }
    return nullptr;
}

TabDeckExt* deck_of(ScreenRecord* s) { return tab_deck_ext(first_deck(s)); }

// A deck at lines 2..10, columns 5..24 (20 wide) with cards of tabs 8 long.
ScreenBuilder deck_screen(int cards, int deck_flags = 0) {
    ScreenBuilder b("deck", 24, 80);
    b.deck(2, 5, 10, 24, deck_flags);
    for (int k = 0; k < cards; ++k) b.card("card" + std::to_string(k), "Tab " + std::to_string(k) + "...");
    return b;
}

// ---- The cases of the deck model ----------------------------------------------------------------

struct DeckCase {
    const char* what;
    void (*check)();
};

const DeckCase kDeckCases[] = {
    {"current -1 becomes card 0 at layout, card 1 when card 0 is hidden",
     [] {
         ScreenPtr s = deck_screen(3).build();
         TabDeckExt* d = deck_of(s.get());
         d->current = -1;
         tab_deck_layout(d->box);
         EXPECT_EQ(d->current, 0);
         scr_field_of(s.get(), 1)->widget_flags |= WIDGET_HIDDEN;
         d->current = -1;
         tab_deck_layout(d->box);
         EXPECT_EQ(d->current, 1);
     }},
    {"four tabs of 8 in a deck 20 wide start at left + 1, + 10, + 19, + 19",
     [] {
         ScreenPtr s = deck_screen(4).build();
         std::vector<int> columns;
         for (int n = 1; n <= 4; ++n) {
             EXPECT_EQ(scr_element_of(s.get(), n)->line, 2);
             columns.push_back(scr_element_of(s.get(), n)->column - 5);
         }
         EXPECT_EQ(columns, (std::vector<int>{1, 10, 19, 19}));
     }},
    {"inserting a card before the current one keeps that card current",
     [] {
         ScreenPtr s = deck_screen(3).build();
         TabDeckExt* d = deck_of(s.get());
         FieldRecord* current = scr_field_of(s.get(), 2);
         ASSERT_EQ(tab_card_select(current), 0);
         FieldRecord* moved = scr_field_of(s.get(), 3);
         tab_card_unlink(tab_card_ext(moved));
         ASSERT_EQ(d->current, 1);
         EXPECT_EQ(tab_deck_add_card(d->box, moved, 0), 0);
         EXPECT_EQ(d->current, 2);
         EXPECT_EQ(tab_deck_card_widget(d->box, d->current), current);
         // The moved card's tab now comes first: the field numbers follow.
         EXPECT_EQ(scr_field_of(s.get(), 1), moved);
         EXPECT_EQ(scr_field_of(s.get(), 3), current);
     }},
    {"removing the current card leaves the index on the next card",
     [] {
         ScreenPtr s = deck_screen(3).build();
         TabDeckExt* d = deck_of(s.get());
         ASSERT_EQ(tab_card_select(scr_field_of(s.get(), 2)), 0);
         tab_card_unlink(tab_card_ext(scr_field_of(s.get(), 2)));
         EXPECT_EQ(d->current, 1);
         EXPECT_EQ(tab_deck_card_widget(d->box, 1), scr_field_of(s.get(), 3));
         tab_card_unlink(tab_card_ext(scr_field_of(s.get(), 3)));
         EXPECT_EQ(d->current, 0) << "past the end, the layout takes the last card";
     }},
    {"the next card wraps to card 0 with wrap, stays on the last without",
     [] {
         ScreenPtr s = deck_screen(3).build();
         TabDeckExt* d = deck_of(s.get());
         ASSERT_EQ(tab_card_select(scr_field_of(s.get(), 3)), 0);
         EXPECT_EQ(tab_deck_next_card(d, 1, 1), 0);
         EXPECT_EQ(tab_deck_next_card(d, 1, 0), 2);
         EXPECT_EQ(tab_deck_next_card(d, -1, 0), 1);
     }},
    {"a hidden card is passed over by the next card and cannot be selected",
     [] {
         ScreenPtr s = deck_screen(3).build();
         TabDeckExt* d = deck_of(s.get());
         scr_field_of(s.get(), 2)->widget_flags |= WIDGET_HIDDEN;
         EXPECT_EQ(tab_deck_next_card(d, 1, 1), 2);
         EXPECT_EQ(tab_card_select(scr_field_of(s.get(), 2)), 1);
         EXPECT_EQ(d->current, 0);
     }},
};

TEST(TabDeck, CasesOfTheDeckModel) {
    for (const DeckCase& c : kDeckCases) {
        SCOPED_TRACE(c.what);
        c.check();
    }
}

TEST(TabDeck, ConcealingTheTabsRemovesEachVisibleTabWithTheRunningCorrection) {
    ost_test::ControlRecorder recorder;
    ScreenPtr s = deck_screen(3).build();
    TabDeckExt* d = deck_of(s.get());
    tab_deck_layout(d->box);
    std::vector<std::pair<int, int>> removed;  // {visible index sent, card}
    recorder.on_call([&](const ost_test::ControlCall& call) {
        if (call.operation != XI_TAB_DECK || call.value != TAB_OP_REMOVE) return;
        const auto* notice = static_cast<const TabDeckNotice*>(call.data);
        removed.emplace_back(notice->visible_index, notice->card->widget->elements[0].field_number);
    });
    d->flags |= TAB_DECK_CONCEAL_TABS;
    tab_deck_layout(d->box);
    EXPECT_EQ(removed, (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {0, 3}}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TabCardExt*>(ptrlist_get(&d->cards, i))->visible_index, -1);
    // In edit mode every card counts as visible again: three inserts.
    recorder.clear();
    s->flags |= SCR_EDIT_MODE;
    tab_deck_layout(d->box);
    EXPECT_EQ(recorder.calls_of(XI_TAB_DECK).size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(static_cast<TabCardExt*>(ptrlist_get(&d->cards, i))->visible_index, i);
}

// A screen editor's global edit mode (the editor state word's bits under 0x28
// equal to 8) counts as the screen's own edit mode at layout: a hidden card's tab
// then takes its place on the top line.
TEST(TabDeck, TheGlobalEditModeShowsHiddenCardsAtLayout) {
    struct Case {
        const char* what;
        int mode_word;
        int third_tab;  // column of the third tab from the deck's left column
    };
    const Case cases[] = {
        {"no edit mode: the hidden second card takes no room", 0, 10},
        {"edit mode 8", 0x8, 19},
        {"edit mode with another bit set", 0x9, 19},
        {"0x28 is not edit mode", 0x28, 10},
        {"0x20 alone is not edit mode", 0x20, 10},
    };
    const int saved = sm_inquire(I_INXFORM);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenPtr s = deck_screen(3).build();
        scr_field_of(s.get(), 2)->widget_flags |= WIDGET_HIDDEN;
        sm_iset(I_INXFORM, c.mode_word);
        tab_deck_layout(first_deck(s.get()));
        sm_iset(I_INXFORM, saved);
        EXPECT_EQ(tab_card_element(static_cast<TabCardExt*>(ptrlist_get(&deck_of(s.get())->cards, 2)))->column - 5,
                  c.third_tab);
    }
}

// ---- Hidden checks -------------------------------------------------------------------------------

TEST(TabDeck, MembersOfCardsThatAreNotCurrentAreHiddenUpThroughNestedDecks) {
    //   outer deck: cards 1 "Outer A", 2 "Outer B"; on card 1 an inner deck
    //   with cards 3 "In A", 4 "In B"; field 5 on card 3, field 6 on card 4,
    //   field 7 on card 2, field 8 on no card.
    ScreenBuilder b("nested", 24, 80);
    b.deck(1, 0, 20, 60).card("oa", "Outer A").card("ob", "Outer B");
    b.deck(3, 2, 15, 40).on_card(1).card("ia", "In A").card("ib", "In B");
    b.field("f5", 5, 4, 6).on_card(3).field("f6", 5, 4, 6).on_card(4).field("f7", 5, 4, 6).on_card(2);
    b.field("f8", 22, 0, 6);
    ScreenPtr s = b.build();
    ASSERT_NE(s->flags & SCR_NESTED_DECKS, 0u);
    auto hidden = [&](int n) { return tab_widget_is_hidden(&scr_field_of(s.get(), n)->header); };
    EXPECT_EQ(hidden(5), 0);
    EXPECT_EQ(hidden(6), 1);
    EXPECT_EQ(hidden(7), 1);
    EXPECT_EQ(hidden(8), 0);
    EXPECT_EQ(hidden(3), 0) << "the inner deck's card widgets lie on the outer card";
    ASSERT_EQ(tab_card_select(scr_field_of(s.get(), 2)), 0);
    EXPECT_EQ(hidden(5), 1) << "the inner deck's card is current, but its deck lies on a hidden card";
    EXPECT_EQ(hidden(7), 0);
    EXPECT_EQ(tab_widget_hidden_check(&scr_field_of(s.get(), 5)->header, 1), 0)
        << "with the flag only hidden decks and cards count";
    // The inner deck box and its card widgets are members of the outer card.
    TabCardExt* outer_a = tab_card_ext(scr_field_of(s.get(), 1));
    EXPECT_EQ(ptrlist_count(&outer_a->members), 3);
    int numbers[8];
    EXPECT_EQ(tab_card_member_fields(tab_card_ext(scr_field_of(s.get(), 3)), numbers, 8), 1);
    EXPECT_EQ(numbers[0], 5);
}

// ---- The screen file ------------------------------------------------------------------------

TEST(TabDeck, DecksCardsMembersAndFlagsRoundTripThroughTheScreenFile) {
    ScreenBuilder b("trip", 24, 80);
    // The reader marks decks inactive (0x4000) while the set-up files are not
    // read, as in these tests; the deck is built so.
    b.deck(1, 0, 12, 50, TAB_DECK_CONCEAL_TABS).box_flags(BOX_TAB_DECK | WIDGET_INACTIVE);
    b.card("one", "One", TAB_CARD_UPDATE).card("two", "Two");
    b.field("name", 3, 2, 10).on_card(1).label(4, 2, "Label").on_card(2).box(5, 1, 8, 20).on_card(1);
    b.field("free", 14, 0, 5);
    const std::vector<uint8_t> first = b.bytes();
    ScreenPtr read;
    ASSERT_EQ(ost_test::screen_load(first, &read), 0);
    ASSERT_NE(read, nullptr);
    TabDeckExt* deck = deck_of(read.get());
    ASSERT_NE(deck, nullptr);
    EXPECT_EQ(deck->flags, TAB_DECK_CONCEAL_TABS);
    EXPECT_EQ(edit_find(deck->box->header.ext, TAB_DECK_ITEM_CODE), nullptr) << "the item became the deck flags";
    ASSERT_EQ(ptrlist_count(&deck->cards), 2);
    EXPECT_EQ(tab_deck_card_widget(deck->box, 0), scr_field_of(read.get(), 1));
    EXPECT_EQ(tab_card_ext(scr_field_of(read.get(), 1))->flags, TAB_CARD_UPDATE);
    EXPECT_EQ(tab_card_ext(scr_field_of(read.get(), 2))->flags, 0);
    EXPECT_EQ(tab_widget_card(scr_field_of(read.get(), 3)), tab_card_ext(scr_field_of(read.get(), 1)));
    EXPECT_EQ(tab_object_card(&read->texts->header), tab_card_ext(scr_field_of(read.get(), 2)));
    EXPECT_EQ(tab_object_card(&read->boxes->next->header), tab_card_ext(scr_field_of(read.get(), 1)));
    EXPECT_EQ(tab_widget_card(scr_field_of(read.get(), 4)), nullptr);
    EXPECT_EQ(ost_test::screen_file_bytes(read.get()), first);
}

TEST(TabDeck, DamagedCardNumbersAreRefused) {
    // A card "one" (field 1) holding field "name" (2), a label and a box;
    // "free" (3) on no card.
    ScreenBuilder b("bad", 24, 80);
    b.deck(1, 0, 12, 50).card("one", "One").field("name", 3, 2, 10).on_card(1);
    b.label(4, 2, "Label").on_card(1).box(5, 1, 8, 20).on_card(1).field("free", 14, 0, 5);
    const std::vector<uint8_t> good = b.bytes();
    ScreenPtr sound;
    ASSERT_EQ(ost_test::screen_load(good, &sound), 0);
    struct Damage {
        const char* what;
        unsigned record;   // the record type whose first entry is damaged
        unsigned subtype;  // of a record 37
        size_t offset;     // from the record's body
        uint8_t value;
        bool cut;          // the record's count claims one entry more than its body holds
    };
    const Damage cases[] = {
        {"a deck's card beyond the screen's elements", 25, 0, 0, 0x7F, false},
        {"a membership's card beyond the screen's elements", 37, 1, 0, 0x7F, false},
        {"a membership's member beyond the screen's elements", 37, 1, 2, 0x7F, false},
        {"a membership's card that is no tab card", 37, 1, 1, 2, false},
        {"a display text beyond the saved ones", 37, 2, 3, 9, false},
        {"a box beyond the saved ones", 37, 3, 3, 9, false},
        {"more entries than the body holds", 37, 3, 0, 0, true},
    };
    for (const Damage& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        bool damaged = false;
        for (const auto& r : ost_test::record_spans(bytes)) {
            if (r.type != c.record || damaged || (c.record == 37 && r.subtype != c.subtype)) continue;
            ASSERT_GT(r.count, 0u);
            if (c.cut) {
                bytes[r.offset + 5] = static_cast<uint8_t>(r.count + 1);  // the short header's count
            } else {
                size_t at = r.offset + r.header + c.offset;
                if (c.record == 25) {
                    // The deck's one card number ends its entry, the record's first.
                    const size_t body = r.offset + r.header;
                    at = body + (static_cast<size_t>(bytes[body]) << 8 | bytes[body + 1]) - 2;
                }
                bytes[at] = c.value;
            }
            damaged = true;
        }
        ASSERT_TRUE(damaged);
        ScreenPtr read;
        EXPECT_EQ(ost_test::screen_load(bytes, &read), -1);
    }
}

// ---- Pointer lists ----------------------------------------------------------------------------

TEST(PtrList, InsertsAppendRemoveAndGrowByFive) {
    PtrList list{};
    int items[12];
    EXPECT_EQ(ptrlist_insert(&list, &items[0], 0), 0);
    EXPECT_EQ(list.capacity, 5) << "the first insert allocates 5 slots";
    ptrlist_append(&list, &items[1]);
    ptrlist_append(&list, &items[2]);
    EXPECT_EQ(ptrlist_insert(&list, &items[3], 7), 3) << "a position past the count appends";
    EXPECT_EQ(ptrlist_insert(&list, &items[4], 0), 0);
    EXPECT_EQ(list.capacity, 5);
    EXPECT_EQ(ptrlist_insert(&list, &items[5], -1), 5);
    EXPECT_EQ(list.capacity, 10) << "the sixth insert grows the array to 10";
    EXPECT_EQ(ptrlist_get(&list, 0), &items[4]);
    EXPECT_EQ(ptrlist_get(&list, 1), &items[0]);
    EXPECT_EQ(ptrlist_get(&list, 6), nullptr);
    EXPECT_EQ(ptrlist_find(&list, &items[2]), 3);
    EXPECT_EQ(ptrlist_remove(&list, &items[0]), 1);
    EXPECT_EQ(ptrlist_get(&list, 1), &items[1]) << "later items move down";
    EXPECT_EQ(ptrlist_remove(&list, &items[0]), -1);
    EXPECT_EQ(ptrlist_remove_at(&list, 4), 4);
    EXPECT_EQ(ptrlist_remove_at(&list, 4), -1);
    EXPECT_EQ(ptrlist_count(&list), 4);
    ptrlist_clear(&list);
    EXPECT_EQ(ptrlist_count(&list), 0);
    EXPECT_EQ(list.capacity, 10) << "clearing keeps the array";
    ptrlist_free(&list);
    EXPECT_EQ(list.items, nullptr);
    ptrlist_free(nullptr);
}

}  // namespace

// ---- Moving a deck ------------------------------------------------------------------------------

TEST(TabDeck, AMovedDeckTakesItsMembersAlongAndTheFieldOrderFollowsItsTabs) {
    //   the deck at lines 2..10, columns 5..24 with cards 1 and 2; a member
    //   of card 1 at line 4; a field on no card at line 2, column 30.
    ScreenBuilder b = deck_screen(2);
    b.field("member", 4, 8, 5).on_card(1);
    b.field("outside", 2, 30, 5);
    ScreenPtr s = b.build();
    FieldRecord* member = scr_field_by_name("member", s.get());
    FieldRecord* outside = scr_field_by_name("outside", s.get());
    ASSERT_EQ(scr_field_of(s.get(), 3), outside) << "in screen order, after the tabs";
    ASSERT_EQ(scr_field_of(s.get(), 4), member);
    tab_deck_move(first_deck(s.get()), 1, 30);
    EXPECT_EQ(first_deck(s.get())->top, 3);
    EXPECT_EQ(first_deck(s.get())->left, 35);
    EXPECT_EQ(member->elements[0].line, 5);
    EXPECT_EQ(member->elements[0].column, 38);
    EXPECT_EQ(outside->elements[0].line, 2) << "an object on no card stays";
    // The tabs now lie on line 3, below the outside field: the field numbers
    // follow the new order.
    EXPECT_EQ(scr_field_of(s.get(), 1), outside);
    EXPECT_EQ(scr_element_of(s.get(), 2)->line, 3);
    EXPECT_EQ(scr_element_of(s.get(), 2)->column, 36);
    EXPECT_EQ(scr_field_of(s.get(), 4), member);
}
