// Tab cards in the input loop: the card events (entry, exit, expose and hide)
// logged by installed tab-card functions as the cursor moves between cards of
// nested decks; a card event that changes the current screen stops the walk;
// and a deck of three cards in character mode before and after NCARD, with the
// card keys' wrapping.
#include <string>
#include <vector>

#include "interaction/fieldexit.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "screens/tabdeck.h"
#include "support/recordhooks.h"
#include "test_form_support.h"
#include "test_input_support.h"

namespace input_test {
namespace {

ost_test::EventLog g_log;

// Tab-card functions get the card widget's id and the event flags; the card's
// tab is the field of the current function-argument record.
void note(const char* what) {
    const FieldFunctionRecord* record = inp_field_function_record();
    g_log.add(std::string(what) + " " + std::to_string(record != nullptr ? record->field_number : 0));
}
int c_entry(int, int) { return note("entry"), 0; }
int c_exit(int, int) { return note("exit"), 0; }
int c_expose(int, int) { return note("expose"), 0; }
int c_hide(int, int) { return note("hide"), 0; }

ScreenRecord* g_elsewhere = nullptr;
// An exit function that makes another screen current, as closing the window would.
int c_leave(int, int) {
    note("exit");
    scr_window_stack().current = g_elsewhere;
    return 0;
}

sm_ifunc as_ifunc(int (*f)(int, int)) { return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f)); }

// Gives the card added last its four event functions.
void events(ScreenBuilder& b, const char* exit = "c_exit") {
    b.attr(TAB_CARD_ENTRY_CODE, "c_entry").attr(TAB_CARD_EXIT_CODE, exit);
    b.attr(TAB_HIDE_CODE, "c_hide").attr(TAB_EXPOSE_CODE, "c_expose");
}

class CardEventTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        inp_hooks_install();
        g_log.clear();
        static InstalledFunction functions[] = {
            {"c_entry", as_ifunc(c_entry), 0, 0, 0, 0}, {"c_exit", as_ifunc(c_exit), 0, 0, 0, 0},
            {"c_expose", as_ifunc(c_expose), 0, 0, 0, 0}, {"c_hide", as_ifunc(c_hide), 0, 0, 0, 0},
            {"c_leave", as_ifunc(c_leave), 0, 0, 0, 0},
        };
        int count = 5;
        sm_install(IK_TAB_CARD_FUNCS, functions, &count);
    }
    void TearDown() override {
        empty_slot(IK_TAB_CARD_FUNCS);
        InputTest::TearDown();
    }

    //   outer deck: cards 1 "Outer A" and 2 "Outer B"; on card 1 an inner deck
    //   with cards 3 "In A" and 4 "In B"; field 5 on card 3, field 6 on card 2.
    static ScreenBuilder nested(const char* inner_exit = "c_exit") {
        ScreenBuilder b("cards", 24, 80);
        b.deck(1, 0, 20, 60).card("oa", "Outer A");
        events(b);
        b.card("ob", "Outer B");
        events(b);
        b.deck(3, 2, 15, 40).on_card(1).card("ia", "In A");
        events(b, inner_exit);
        b.card("ib", "In B");
        events(b);
        b.field("f5", 5, 4, 6).on_card(3).field("f6", 5, 4, 6).on_card(2);
        return b;
    }
};

TEST_F(CardEventTest, MovingToAnotherOuterCardExitsTheInnerAndOuterCardsThenEntersTheNewOne) {
    push(nested());
    ASSERT_EQ(sm_gofield(5), 0);
    run({});
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"expose 1", "expose 3", "entry 1", "entry 3"}));
    g_log.clear();
    ASSERT_EQ(sm_gofield(6), 0);
    EXPECT_EQ(tab_card_is_current(scr_field_of(scr_current(), 2)), 1) << "the cursor brought its card up";
    run({});
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"exit 3", "exit 1", "hide 1", "expose 2", "entry 2"}));
    EXPECT_EQ(scr_current()->current_tab_card, tab_card_ext(scr_field_of(scr_current(), 2)));
}

TEST_F(CardEventTest, TheMonitorHearsOfEntryAndExposeBeforeTheFunctionAndOfExitAndHideAfter) {
    push(nested());
    const ScrWindowHooks saved = scr_window_hooks();
    scr_window_hooks().debugger = [](int event, int detail, const void* data) {
        // Field steps (details 0 to 3) are told under the same event.
        if (event != DBG_EV_CARD || detail < 4) return;
        g_log.add("debugger " + std::to_string(detail) + " " +
                  std::to_string(static_cast<const ElementRecord*>(data)->field_number));
    };
    tab_monitor_hook() = [](int event, TabCardExt* card, int flags) {
        g_log.add("monitor " + std::to_string(event) + " " + std::to_string(tab_card_element(card)->field_number) +
                  (event == TAB_MONITOR_ENTRY && (flags & K_ENTRY) != 0 ? " entry" : ""));
    };
    ASSERT_EQ(sm_gofield(6), 0);
    run({});
    // Expose of the outer card B, then its entry: each told to the debugger
    // (its event code and the card's tab) and the monitor (with the event's
    // flags) before the card's function runs.
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"debugger 6 2", "monitor 16 2", "expose 2",
                                                        "debugger 4 2", "monitor 15 2 entry", "entry 2"}));
    // Leaving the card: the monitor hears of its exit and its hide after
    // the card's function ran.
    g_log.clear();
    ASSERT_EQ(sm_gofield(5), 0);
    run({});
    scr_window_hooks() = saved;
    tab_monitor_hook() = nullptr;
    const std::vector<std::string> events = g_log.events();
    ASSERT_GE(events.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 6),
              (std::vector<std::string>{"debugger 5 2", "exit 2", "monitor 17 2", "debugger 7 2", "hide 2",
                                        "monitor 18 2"}));
}

TEST_F(CardEventTest, AnEventThatChangesTheCurrentScreenStopsTheWalk) {
    ScreenRecord* s = push(nested("c_leave"));
    ScreenBuilder other("other", 5, 20);
    ost_test::ScreenPtr elsewhere = other.build();
    g_elsewhere = elsewhere.get();
    ASSERT_EQ(sm_gofield(5), 0);
    run({});
    g_log.clear();
    TabCardExt* inner_a = tab_card_ext(scr_field_of(s, 3));
    EXPECT_EQ(tab_card_hide_chain(inner_a, tab_card_ext(scr_field_of(s, 2)), K_OTHER), -2);
    scr_window_stack().current = s;
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"exit 3"})) << "the outer card's exit does not run";
}

class CardKeyTest : public InputTest {
protected:
    //   a deck with cards 1 "One" and 2 "Two"; field 3 on card 1 must be
    //   filled (4 characters), field 4 on card 2.
    ScreenRecord* two_cards() {
        ScreenBuilder b("card keys", 24, 80);
        b.deck(1, 0, 20, 60).card("one", "One").card("two", "Two");
        b.field("f3", 5, 4, 4).on_card(1).input(INPUT_FILLED).field("f4", 5, 4, 6).on_card(2);
        ScreenRecord* s = push(b);
        EXPECT_EQ(sm_gofield(3), 0);
        run({});
        return s;
    }
};

TEST_F(CardKeyTest, ValidationOfTheFieldLeftGuardsTheNextCard) {
    struct Case {
        const char* what;
        int valid_option;
        const char* text;
        int want_result;
        int want_card;
        int want_field;
    } const cases[] = {
        {"without the validation option the card changes", 0, "ab", KH_HANDLED, 2, 4},
        {"a field that fails keeps its card and the cursor", 1, "ab", KH_CONSUMED, 1, 3},
        {"a field that passes lets the card change", 1, "abcd", KH_HANDLED, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IN_VALID, c.valid_option);
        ScreenRecord* s = two_cards();
        ASSERT_EQ(sm_putfield(3, c.text), 0);
        KeyEvent event{NCARD, 0, 0, 0};
        EXPECT_EQ(inp_key_tabcard(&event), c.want_result);
        EXPECT_EQ(tab_card_is_current(scr_field_of(s, c.want_card)), 1);
        EXPECT_EQ(current_field(), c.want_field);
        stack_.pop();
    }
}

// The field a card key goes to is the card's first field that takes the
// cursor under the key's own movement options: a key whose options let it
// stop on tab-protected fields stops on one.
TEST_F(CardKeyTest, TheNewCardsFirstFieldIsLookedUpWithTheKeysMovementOptions) {
    struct Case {
        const char* what;
        int options;
        int want_field;
    } const cases[] = {
        {"plain NCARD passes over a tab-protected field", 0, 5},
        {"NCARD that stops on tab-protected fields stops on it", VF_NOPROT, 4},
    };
    const int saved = sm_keyoption(NCARD, KEY_GROUP, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(sm_keyoption(NCARD, KEY_GROUP, c.options), 0);
        ScreenBuilder b("card keys", 24, 80);
        b.deck(1, 0, 20, 60).card("one", "One").card("two", "Two");
        b.field("f3", 5, 4, 4).on_card(1);
        b.field("f4", 5, 4, 6).on_card(2).protect(2);  // tab protection
        b.field("f5", 7, 4, 6).on_card(2);
        ScreenRecord* s = push(b);
        ASSERT_EQ(sm_gofield(3), 0);
        run({});
        KeyEvent event{NCARD, 0, 0, 0};
        EXPECT_EQ(inp_key_tabcard(&event), KH_HANDLED);
        EXPECT_EQ(tab_card_is_current(scr_field_of(s, 2)), 1);
        EXPECT_EQ(current_field(), c.want_field);
        stack_.pop();
    }
    sm_keyoption(NCARD, KEY_GROUP, saved);
}

TEST_F(CardKeyTest, NoOtherCardToGoToRingsTheBell) {
    ScreenBuilder b("one card", 24, 80);
    b.deck(1, 0, 20, 60).card("one", "One");
    b.field("f2", 5, 4, 4).on_card(1);
    push(b);
    ASSERT_EQ(sm_gofield(2), 0);
    run({});
    for (int key : {NCARD, PCARD}) {
        KeyEvent event{key, 0, 0, 0};
        EXPECT_EQ(inp_key_tabcard(&event), KH_REFUSED);
        EXPECT_EQ(current_field(), 2);
    }
}

}  // namespace
}  // namespace input_test

namespace display_test {
namespace {

using ost_test::ScreenBuilder;

constexpr int kLines = 10;

class DeckScreenTest : public FormTest {};

TEST_F(DeckScreenTest, NcardBringsUpTheNextCardAndWrapsWhileTheArrowOnTheLastTabDoesNot) {
    //   a deck at lines 1..7, columns 2..41 with three cards; on each card a
    //   label and a field holding the card's name.
    ScreenBuilder b("deck", 9, 44);
    b.label(0, 2, "Settings");
    b.deck(1, 2, 7, 41).card("c1", "General").card("c2", "Colours").card("c3", "Fonts");
    const char* names[] = {"general", "colours", "fonts"};
    for (int k = 0; k < 3; ++k) {
        b.label(3, 4, "Value:").on_card(k + 1);
        b.field(std::string("v") + names[k], 3, 11, 12).on_card(k + 1).value(1, names[k]);
    }
    ScreenRecord* s = show(b.build(), 0, 0);
    ASSERT_EQ(sm_gofield(4), 0);
    keys({});
    EXPECT_EQ(screen_text(kLines), fixture_text("tabdeck_first.txt")) << screen_text(kLines);
    keys({NCARD});
    EXPECT_EQ(tab_card_is_current(scr_field_of(s, 2)), 1);
    EXPECT_EQ(s->current_element->field_number, 5) << "the cursor goes to the new card's first field";
    EXPECT_EQ(screen_text(kLines), fixture_text("tabdeck_second.txt")) << screen_text(kLines);
    keys({NCARD, NCARD});
    EXPECT_EQ(tab_card_is_current(scr_field_of(s, 1)), 1) << "NCARD on the last card wraps to the first";
    // On a tab the arrows step to the neighbouring card without wrapping, and
    // the cursor goes to that card's first field.
    ASSERT_EQ(sm_gofield(1), 0);
    keys({RARR});
    EXPECT_EQ(tab_card_is_current(scr_field_of(s, 2)), 1);
    EXPECT_EQ(s->current_element->field_number, 5) << "the cursor goes to the card's first field";
    keys({NCARD});
    ASSERT_EQ(tab_card_is_current(scr_field_of(s, 3)), 1);
    ASSERT_EQ(sm_gofield(3), 0);
    keys({RARR});
    EXPECT_EQ(tab_card_is_current(scr_field_of(s, 3)), 1) << "RARR on the last tab does not wrap";
}


// NCARD from a field on no card turns the screen's only deck that can be
// selected; with two such decks it has no deck to turn.
TEST_F(DeckScreenTest, NcardOffTheCardsTurnsTheOnlySelectableDeck) {
    struct Case {
        const char* what;
        bool second_deck;
        bool turned;
    };
    const Case cases[] = {{"one deck", false, true}, {"two decks", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("deck", 20, 44);
        b.field("outside", 0, 2, 8);
        b.deck(1, 2, 7, 41).card("c1", "General").card("c2", "Colours");
        b.field("v1", 3, 11, 12).on_card(2);
        b.field("v2", 3, 11, 12).on_card(3);
        if (c.second_deck) b.deck(10, 2, 16, 41).card("d1", "One").card("d2", "Two");
        ScreenRecord* s = show(b.build(), 0, 0);
        ASSERT_EQ(sm_n_gofield("outside"), 0);
        keys({NCARD});
        EXPECT_EQ(tab_card_is_current(scr_field_of(s, 3)), c.turned ? 1 : 0);
        EXPECT_EQ(tab_card_is_current(scr_field_of(s, 2)), c.turned ? 0 : 1);
    }
}

}  // namespace
}  // namespace display_test
