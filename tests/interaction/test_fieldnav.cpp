// Field navigation: the search for the next field the cursor may stop at, the
// enter test under protection and movement flags, next- and previous-field
// attributes, the field at a screen position, TAB and NL, and positioning the
// cursor at an offset inside a field.
#include <string>
#include <utility>
#include <vector>

#include "foundation/setup.h"
#include "interaction/editmask.h"
#include "interaction/fieldnav.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "props/corevocab.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/occur.h"
#include "screens/scrimage.h"
#include "screens/tabdeck.h"
#include "sm_checks.h"
#include "sm_prop.h"
#include "test_input_support.h"

namespace input_test {
namespace {

class FieldNavTest : public InputTest {
protected:
    // The index (field number less one) the search finds from a start, or -1.
    int next(int start_field, int flags, int direction) {
        int occurrence = 0;
        return nav_next_field(start_field - 1, &occurrence, flags, direction);
    }
};

//   line 1   1 a (col 1, 5)   2 b (col 10, 5)
//   line 3   3 c (col 1, 5), tab-protected
//   line 5   4 d (col 1, 5), hidden
//   line 7   5 e (col 1, 5)   6 f (col 10, 5), entry- and tab-protected
TEST_F(FieldNavTest, SearchesForward) {
    ScreenBuilder b("search", 24, 80);
    b.field("a", 1, 1, 5).field("b", 1, 10, 5)
        .field("c", 3, 1, 5).protect(PROT_TPROTECT)
        .field("d", 5, 1, 5).hidden(1)
        .field("e", 7, 1, 5)
        .field("f", 7, 10, 5).protect(PROT_TPROTECT | PROT_EPROTECT);
    push(b);
    struct Case {
        const char* what;
        int start;
        int flags;
        int direction;
        int want;  // field number, 0 none
    };
    const Case cases[] = {
        {"the next field", 1, 0, NAV_FORWARD, 2},
        {"past a tab-protected and a hidden field", 2, 0, NAV_FORWARD, 5},
        {"wrapping from the end", 5, 0, NAV_FORWARD, 1},
        {"backward past them", 5, 0, NAV_BACKWARD, 2},
        {"backward wrapping", 1, 0, NAV_BACKWARD, 5},
        {"only the first step, which fails", 2, 0, NAV_FORWARD_ONCE, 0},
        {"only the first step, which succeeds", 1, 0, NAV_FORWARD_ONCE, 2},
        {"without protection, tab protection alone does not stop", 2, VF_NOPROT, NAV_FORWARD, 3},
        {"without protection, both bits still skip", 5, VF_NOPROT, NAV_FORWARD, 1},
        {"afresh from outside the table", 0, 0, NAV_FORWARD, 1},
        {"afresh backward", 0, 0, NAV_BACKWARD, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int occurrence = 0;
        const int start = c.start == 0 ? (c.direction > 0 ? -1 : 99) : c.start - 1;
        EXPECT_EQ(nav_next_field(start, &occurrence, c.flags, c.direction) + 1, c.want);
    }
    EXPECT_EQ(nav_can_enter(0, 0, 0), 1);
    EXPECT_EQ(nav_can_enter(2, 0, 0), 0);   // tab-protected: skipped
    EXPECT_EQ(nav_can_enter(3, 0, 0), -1);  // hidden: never
    EXPECT_EQ(nav_can_enter(6, 0, 0), 0);   // outside the table
    EXPECT_EQ(nav_can_enter(0, 2, 0), 0);   // an occurrence the field does not have
    EXPECT_EQ(nav_can_enter(0, -1, 0), 0);
    EXPECT_EQ(nav_after_field(1, 0), 2);
    EXPECT_EQ(nav_after_field(5, 0), 5);    // the search wraps to before it
}

TEST_F(FieldNavTest, TabComesBackToTheOnlyField) {
    ScreenBuilder b("single", 24, 80);
    b.field("a", 1, 1, 5).protect(PROT_TPROTECT).field("b", 2, 1, 5).field("c", 3, 1, 5).protect(PROT_TPROTECT);
    push(b);
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current_field(), 2);

    ScreenBuilder none("none", 24, 80);
    none.field("a", 1, 1, 5).protect(PROT_TPROTECT).field("b", 2, 1, 5).protect(PROT_TPROTECT);
    push(none);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_tab(), -1);
    EXPECT_EQ(current_field(), 1);
}

TEST_F(FieldNavTest, TabPassesOverAGridThatIsHiddenOrRefusesTheCursor) {
    inp_hooks_install();
    gw_hooks_install();
    ScreenBuilder::GridSettings st;
    st.rows = 3;
    st.width = 20;
    st.step = 2;
    struct Case {
        const char* what;
        bool hidden;
        int focus_protection;
        const char* want;
    };
    const Case cases[] = {
        {"a shown grid takes the cursor", false, 0, "a"},
        {"a hidden grid is passed over", true, 0, "total"},
        {"a focus-protected grid is passed over", false, 1, "total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        st.focus_protection = c.focus_protection;
        ScreenBuilder b("grid", 16, 40);
        b.field("outside", 0, 1, 6)
            .field("a", 3, 3, 5).array(3).widget(2)
            .field("b", 3, 9, 5).array(3).widget(2)
            .field("total", 10, 1, 6)
            .grid(2, 2, 6, 23)
            .grid_settings(st)
            .grid_columns({2, 5});
        ScreenRecord* s = push(b);
        GridRecord* grid = gw_record(s->boxes);
        ASSERT_NE(grid, nullptr);
        if (c.hidden) grid->grid->flags |= 0x8000;
        ASSERT_EQ(sm_n_gofield("outside"), 0);
        EXPECT_EQ(sm_tab(), 0);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want, s));
        // Backward from the field after the grid too.
        ASSERT_EQ(sm_n_gofield("total"), 0);
        EXPECT_EQ(sm_backtab(), 0);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want[0] == 'a' ? "b" : "outside", s));
    }
}

// A grid on a tab card that does not show takes no cursor; on the card that
// shows it does.
TEST_F(FieldNavTest, TabPassesOverAGridOnACardNotShowing) {
    inp_hooks_install();
    gw_hooks_install();
    ScreenBuilder::GridSettings st;
    st.rows = 3;
    st.width = 20;
    st.step = 2;
    struct Case {
        const char* what;
        int card;  // the card that shows
        const char* want;
    };
    const Case cases[] = {
        {"the grid's card shows", 2, "a"},
        {"another card shows", 1, "total"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("cards", 24, 60);
        b.field("outside", 0, 1, 6);                                  // 1
        b.deck(1, 0, 12, 40).card("c1", "One").card("c2", "Two");    // 2, 3
        b.field("a", 4, 3, 5).array(3).widget(2).on_card(3);         // 4-6
        b.field("b", 4, 9, 5).array(3).widget(2).on_card(3);         // 7-9
        b.field("total", 20, 1, 6);                                   // 10
        b.grid(3, 2, 7, 23).grid_settings(st).grid_columns({4, 7}).on_card(3);
        ScreenRecord* s = push(b);
        const char* card = c.card == 1 ? "c1" : "c2";
        ASSERT_GE(tab_card_select(scr_field_by_name(card, s)), 0);
        // From the tab of the card that shows.
        ASSERT_EQ(sm_n_gofield(card), 0);
        EXPECT_EQ(sm_tab(), 0);
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want, s));
    }
}

TEST_F(FieldNavTest, EmptyGroupMembersAreStoppedAtOnlyWhenAsked) {
    // Emptiness counts where the display shows empty fields as such.
    opt_set_direct(IXO5_COMPATIBLE, 1);
    ScreenBuilder b("members", 24, 80);
    b.field("m1", 2, 5, 5).field("m2", 3, 5, 5).field("m3", 4, 5, 5).field("z", 8, 5, 5).group("g", 0, {1, 2, 3});
    push(b);
    ASSERT_EQ(sm_n_putfield("m1", "one"), 0);
    ASSERT_EQ(sm_n_putfield("m3", "three"), 0);
    ASSERT_EQ(sm_n_putfield("z", "zed"), 0);
    struct Case {
        const char* what;
        int flags;
        int direction;
        int want;
    };
    const Case cases[] = {
        {"an empty member is passed over", 0, NAV_FORWARD, 3},
        {"and backward", 0, NAV_BACKWARD, 1},
        {"unless empty members are asked for", NAV_EMPTY_MEMBERS, NAV_FORWARD, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(next(c.direction > 0 ? 1 : 3, c.flags, c.direction) + 1, c.want);
    }
    // An empty field outside a group is still a stop.
    ASSERT_EQ(sm_n_putfield("z", ""), 0);
    EXPECT_EQ(next(3, 0, NAV_FORWARD) + 1, 4);
}

// The empty-field set-up flag makes empty members count as empty without the
// compatibility option, and keeps the cursor off them even for keys that may
// stop at empty members; an empty list box is then no stop at all. Without
// either, an empty member is a stop like any field. The application sets the
// flag as its option property ixo5_prot_empty_lb.
TEST_F(FieldNavTest, TheEmptyFieldSetUpFlagKeepsTheCursorOffEmptyMembers) {
    ScreenBuilder b("members", 24, 80);
    b.field("m1", 2, 5, 5).field("m2", 3, 5, 5).field("m3", 4, 5, 5).field("z", 8, 5, 5).group("g", 0, {1, 2, 3});
    b.field("list", 10, 5, 5).widget(WT_LIST_BOX).field("y", 12, 5, 5);
    push(b);
    ASSERT_EQ(sm_n_putfield("m1", "one"), 0);
    ASSERT_EQ(sm_n_putfield("m3", "three"), 0);
    ASSERT_EQ(sm_n_putfield("z", "zed"), 0);
    ASSERT_EQ(sm_n_putfield("y", "why"), 0);
    struct Case {
        const char* what;
        int word;
        int flags;
        int from;
        int want;
    };
    const Case cases[] = {
        {"neither flag nor option: the empty member is a stop", 0, 0, 1, 2},
        {"the flag: the empty member is passed over", SETUP_EMPTY_FIELDS, 0, 1, 3},
        {"the flag wins over a key that may stop at empty members", SETUP_EMPTY_FIELDS, NAV_EMPTY_MEMBERS, 1, 3},
        {"without the flag such a key stops there", 0, NAV_EMPTY_MEMBERS, 1, 2},
        {"the flag: an empty list box is passed over", SETUP_EMPTY_FIELDS, 0, 4, 6},
        {"without it the empty list box is a stop", 0, 0, 4, 5},
    };
    ASSERT_EQ(pr_core_register(), 0);  // the application's properties, as at start-up
    const int flag = sm_prop_name_to_id("ixo5_prot_empty_lb");
    ASSERT_GT(flag, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, c.word != 0 ? 1 : 0), 0);
        EXPECT_EQ(setup_word(SETUP_WORD_EMPTY_FIELD), c.word);
        EXPECT_EQ(next(c.from, c.flags, NAV_FORWARD) + 1, c.want);
    }
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, 0), 0);
}

// Under the empty-field set-up flag a member counts as empty by the display's
// rule, not only when it has no text: a member of blanks, or one whose text is
// its null text, is passed over by the tab key; any other text is a stop.
TEST_F(FieldNavTest, TheTabKeyPassesOverMembersEmptyByTheDisplaysRule) {
    ASSERT_EQ(pr_core_register(), 0);
    const int flag = sm_prop_name_to_id("ixo5_prot_empty_lb");
    const int null_field = sm_prop_name_to_id("null_field");
    const int null_text = sm_prop_name_to_id("null_text");
    ASSERT_GT(flag, 0);
    ASSERT_GT(null_field, 0);
    ASSERT_GT(null_text, 0);
    struct Case {
        const char* what;
        bool set_up_flag;
        bool has_null_text;
        const char* value;
        const char* want;
    };
    const Case cases[] = {
        {"no value", true, false, "", "m3"},
        {"all blanks", true, false, "   ", "m3"},
        {"its null text", true, true, "none", "m3"},
        {"the null text of a field without one is a value", true, false, "none", "m2"},
        {"another text", true, true, "x", "m2"},
        {"without the flag the null text is a stop", false, true, "none", "m2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("members", 24, 80);
        b.field("m1", 2, 5, 5).field("m2", 3, 5, 5).field("m3", 4, 5, 5).field("z", 8, 5, 5).group("g", 0, {1, 2, 3});
        ScreenRecord* s = push(b);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, c.set_up_flag ? 1 : 0), 0);
        if (c.has_null_text) {
            const ObjectId m2 = sm_prop_id("m2");
            ASSERT_EQ(sm_prop_set_int(m2, null_field, 1), 0);
            ASSERT_EQ(sm_prop_set_str(m2, null_text, "none"), 0);
        }
        ASSERT_EQ(sm_n_putfield("m1", "one"), 0);
        ASSERT_EQ(sm_n_putfield("m2", c.value), 0);
        ASSERT_EQ(sm_n_putfield("m3", "three"), 0);
        ASSERT_EQ(sm_n_gofield("m1"), 0);
        EXPECT_EQ(sm_tab(), 0);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want, s));
    }
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, flag, 0), 0);
}

TEST_F(FieldNavTest, EmptinessOfAnArrayMemberIsItsOwnOccurrence) {
    // One array field of three elements makes the group; its second
    // occurrence alone is empty, so only that element is passed over.
    opt_set_direct(IXO5_COMPATIBLE, 1);
    ScreenBuilder b("array members", 24, 80);
    b.field("m", 2, 5, 5).array(3).field("z", 8, 5, 5).group("g", 0, {1});
    push(b);
    ASSERT_EQ(sm_i_putfield("m", 1, "one"), 0);
    ASSERT_EQ(sm_i_putfield("m", 3, "three"), 0);
    ASSERT_EQ(sm_n_putfield("z", "zed"), 0);
    EXPECT_EQ(nav_can_enter(0, 1, 0), 1);
    EXPECT_EQ(nav_can_enter(0, 2, 0), 0);
    EXPECT_EQ(nav_can_enter(0, 3, 0), 1);
    EXPECT_EQ(nav_can_enter(1, 0, 0), 0) << "the second element shows the empty occurrence";
    EXPECT_EQ(nav_can_enter(1, 0, NAV_EMPTY_MEMBERS), 1);
    // With the first occurrence empty and the second filled, the second is a stop.
    ASSERT_EQ(sm_i_putfield("m", 1, ""), 0);
    ASSERT_EQ(sm_i_putfield("m", 2, "two"), 0);
    EXPECT_EQ(nav_can_enter(1, 0, 0), 1);
    EXPECT_EQ(nav_can_enter(0, 1, 0), 0);
}

TEST_F(FieldNavTest, EmptinessOfAnOffscreenOccurrenceIsItsOwn) {
    // A scrolling member of two elements and six occurrences: a key that
    // reaches past what shows asks about the occurrence, not the element
    // it starts from.
    opt_set_direct(IXO5_COMPATIBLE, 1);
    ScreenBuilder b("scrolling member", 24, 80);
    b.field("m", 2, 5, 5).array(2).scrolling(6).field("z", 8, 5, 5).group("g", 0, {1});
    push(b);
    ASSERT_EQ(sm_i_putfield("m", 1, "one"), 0);
    ASSERT_EQ(sm_i_putfield("m", 4, "four"), 0);
    EXPECT_EQ(nav_can_enter(0, 4, VF_OFFSCREEN), 1);
    EXPECT_EQ(nav_can_enter(0, 5, VF_OFFSCREEN), 0) << "the fifth occurrence is empty";
    ASSERT_EQ(sm_i_putfield("m", 1, ""), 0);
    EXPECT_EQ(nav_can_enter(0, 4, VF_OFFSCREEN), 1) << "the first occurrence, shown, is empty now";
}

TEST_F(FieldNavTest, KeysThatChangeGroupsEnterAGroupAtItsFirstMember) {
    // a, the check boxes m1 m2 m3 of group g, z alone in group h. Back-tab and
    // tab leave and enter groups as a whole. Coming from another group, a
    // group's first member is entered whatever its protection, and when it
    // cannot take the cursor the group's next member that can does.
    ASSERT_GE(sm_keyoption(BACK, KEY_GROUP, VF_GROUP | VF_CHANGE), 0);
    ASSERT_GE(sm_keyoption(TAB, KEY_GROUP, VF_GROUP | VF_CHANGE), 0);
    struct Case {
        const char* what;
        bool first_protected;
        const char* start;
        bool forward;
        const char* want;
    };
    const Case cases[] = {
        {"backward into the group: its first member", false, "z", false, "m1"},
        {"a protected first member: the group's next one", true, "z", false, "m2"},
        {"forward out of the group from its last member", false, "m3", true, "z"},
        {"backward out of the group from its last member", false, "m3", false, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("groups", 24, 80);
        b.field("a", 1, 5, 5)
            .field("m1", 2, 5, 3).widget(WT_CHECK_BOX).protect(c.first_protected ? PROT_TPROTECT : 0)
            .field("m2", 3, 5, 3).widget(WT_CHECK_BOX)
            .field("m3", 4, 5, 3).widget(WT_CHECK_BOX)
            .field("z", 8, 5, 5)
            .group("g", 0, {2, 3, 4})
            .group("h", 0, {5});
        ScreenRecord* s = push(b);
        ASSERT_EQ(sm_n_gofield(c.start), 0);
        EXPECT_EQ(c.forward ? sm_tab() : sm_backtab(), 0);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want, s));
    }
}

TEST_F(FieldNavTest, AListBoxIsLeftAsAWholeByKeysThatChangeGroups) {
    // Without a current selection group the current list box stands for
    // one: tab and back-tab leave it, not step through its items.
    ASSERT_GE(sm_keyoption(BACK, KEY_GROUP, VF_GROUP | VF_CHANGE), 0);
    ASSERT_GE(sm_keyoption(TAB, KEY_GROUP, VF_GROUP | VF_CHANGE), 0);
    ScreenBuilder b("list", 24, 80);
    b.field("a", 1, 5, 5).field("lb", 3, 5, 8).array(3).widget(WT_LIST_BOX).field("z", 8, 5, 5);
    ScreenRecord* s = push(b);
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(sm_i_putfield("lb", i, "item"), 0);
    ASSERT_EQ(sm_n_gofield("lb"), 0);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(s->current_element->field, scr_field_by_name("z", s));
    ASSERT_EQ(sm_n_gofield("lb"), 0);
    EXPECT_EQ(sm_backtab(), 0);
    EXPECT_EQ(s->current_element->field, scr_field_by_name("a", s));
    // The plain keys still walk the items.
    ASSERT_GE(sm_keyoption(TAB, KEY_GROUP, 0), 0);
    ASSERT_EQ(sm_n_gofield("lb"), 0);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(s->current_element, &scr_field_by_name("lb", s)->elements[1]);
}

TEST_F(FieldNavTest, MovementCanStayOnTheStartingTabCard) {
    inp_hooks_install();
    // Cards "one" and "two" of a deck; f3 and f4 on card one; "out" below the deck.
    ScreenBuilder b("cards", 24, 80);
    b.deck(1, 0, 10, 60).card("one", "One").card("two", "Two");
    b.field("f3", 5, 4, 4).on_card(1).field("f4", 7, 4, 4).on_card(1).field("out", 20, 1, 4);
    ScreenRecord* s = push(b);
    const int f4 = scr_field_by_name("f4", s)->elements[0].field_number - 1;
    EXPECT_EQ(next(f4 + 1, 0, NAV_FORWARD), scr_field_by_name("out", s)->elements[0].field_number - 1);
    EXPECT_EQ(next(f4 + 1, NAV_CARD_ONLY, NAV_FORWARD), scr_field_by_name("f3", s)->elements[0].field_number - 1);
}

// Staying on the starting card, a search that wraps enters a group on the
// card at its member.
TEST_F(FieldNavTest, MovementStayingOnACardEntersAGroupOnIt) {
    inp_hooks_install();
    ScreenBuilder b("cards", 24, 80);
    b.deck(1, 0, 10, 60).card("one", "One").card("two", "Two");                   // 1, 2
    b.field("m1", 3, 4, 4).on_card(1).widget(WT_CHECK_BOX).field("m2", 4, 4, 4).on_card(1).widget(WT_CHECK_BOX);
    b.field("f4", 7, 4, 4).on_card(1).field("out", 20, 1, 4);
    b.group("g", 0, {3, 4});
    ScreenRecord* s = push(b);
    const int f4 = scr_field_by_name("f4", s)->elements[0].field_number;
    EXPECT_EQ(next(f4, NAV_CARD_ONLY, NAV_FORWARD) + 1, sm_n_fldno("m1"));
    EXPECT_EQ(next(f4, 0, NAV_FORWARD) + 1, sm_n_fldno("out"));
}

TEST_F(FieldNavTest, NextAndPreviousFieldAttributes) {
    // 1 with a next-field reference to 3, which is protected: the search goes
    // on from 3 and finds 4. 2 names a protected field, then 5 as the
    // alternative. 5 goes back to 2 by its previous-field reference.
    ScreenBuilder b("attributes", 24, 80);
    b.field("a", 1, 1, 5).attr(ATTR_NEXTFLD, "c")
        .field("b", 2, 1, 5).attr(ATTR_NEXTFLD, "c|e")
        .field("c", 3, 1, 5).protect(PROT_TPROTECT)
        .field("d", 4, 1, 5)
        .field("e", 5, 1, 5).attr(ATTR_PREVFLD, "b")
        .field("f", 6, 1, 5).attr(ATTR_NEXTFLD, "+2")
        .field("g", 7, 1, 5)
        .field("h", 8, 1, 5);
    push(b);
    struct Case {
        const char* what;
        int start;
        int flags;
        int direction;
        int want;
    };
    const Case cases[] = {
        {"a protected target: on from it", 1, 0, NAV_FORWARD, 4},
        {"the alternative", 2, 0, NAV_FORWARD, 5},
        {"attributes off: the neighbour", 2, NAV_NO_ATTRIBUTES, NAV_FORWARD, 4},
        {"a previous-field reference", 5, 0, NAV_BACKWARD, 2},
        {"a relative reference", 6, 0, NAV_FORWARD, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(next(c.start, c.flags, c.direction) + 1, c.want);
    }
    // The attribute's target alone.
    int occurrence = 0;
    EXPECT_EQ(nav_next_by_attr(ATTR_NEXTFLD, 0, 1, &occurrence), 4);      // e, the alternative
    EXPECT_EQ(nav_next_by_attr(ATTR_NEXTFLD, 0, 0, &occurrence), -2 - 2);  // c, not enterable
    EXPECT_EQ(nav_next_by_attr(ATTR_NEXTFLD, NAV_NO_ATTRIBUTES, 0, &occurrence), -1);
    EXPECT_EQ(nav_next_by_attr(ATTR_NEXTFLD, 0, 3, &occurrence), -1);      // d has none
    // Through TAB as the key handler does.
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current_field(), 4);
}

// Under the compatibility option only the starting field's own next-field
// reference is followed: a protected target found by it is passed by the
// neighbour order, not by that target's reference.
TEST_F(FieldNavTest, TheCompatibilityOptionFollowsOnlyTheFirstReference) {
    ScreenBuilder b("compatible", 24, 80);
    b.field("a", 1, 1, 5).attr(ATTR_NEXTFLD, "c")
        .field("b", 2, 1, 5)
        .field("c", 3, 1, 5).protect(PROT_TPROTECT).attr(ATTR_NEXTFLD, "f")
        .field("d", 4, 1, 5)
        .field("e", 5, 1, 5)
        .field("f", 6, 1, 5);
    push(b);
    struct Case {
        const char* what;
        int option;
        const char* want;
    };
    const Case cases[] = {
        {"every reference is followed", 0, "f"},
        {"only the first one under the option", 1, "d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IXO5_COMPATIBLE, c.option);
        ASSERT_EQ(sm_n_gofield("a"), 0);
        EXPECT_EQ(sm_tab(), 0);
        EXPECT_EQ(current_field(), sm_n_fldno(c.want));
    }
    opt_set_direct(IXO5_COMPATIBLE, 0);
}

// With automatic toggling the screen's mode follows the field the cursor goes
// to: a tab-protected menu item puts a data-entry screen in menu mode, and a
// plain field brings a menu-mode screen back to data entry.
TEST_F(FieldNavTest, TheModeFollowsTheFieldTheCursorGoesTo) {
    ScreenBuilder b("toggle", 24, 80);
    b.field("a", 1, 1, 5).field("m", 3, 1, 5).input(INPUT_MENU).protect(PROT_TPROTECT).value(1, "go");
    ScreenRecord* s = push(b);
    opt_set_direct(AUTO_TOGGLE, 1);
    ASSERT_EQ(sm_n_gofield("a"), 0);
    ASSERT_EQ(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current_field(), sm_n_fldno("m"));
    EXPECT_NE(s->flags & SCR_MENU_MODE, 0u);
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current_field(), sm_n_fldno("a"));
    EXPECT_EQ(s->flags & SCR_MENU_MODE, 0u);
    opt_set_direct(AUTO_TOGGLE, 0);
}

// Buttons take the cursor at a fixed column whatever offset is asked: radio
// buttons and check boxes at 1, the other button-like widgets at 0.
TEST_F(FieldNavTest, ButtonsTakeTheCursorAtTheirOwnColumn) {
    struct Case {
        const char* what;
        int widget;
        int want_column;
    };
    const Case cases[] = {
        {"a radio button", WT_RADIO_BUTTON, 1},
        {"a check box", WT_CHECK_BOX, 1},
        {"a toggle button", WT_TOGGLE_BUTTON, 0},
        {"an option menu", WT_OPTION_MENU, 0},
        {"a plain field takes the offset", WT_TEXT, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("buttons", 24, 80);
        b.field("x", 1, 1, 8).field("w", 3, 1, 8).widget(c.widget);
        push(b);
        EXPECT_EQ(sm_off_gofield(2, 3), 0);
        EXPECT_EQ(current_field(), 2);
        EXPECT_EQ(cursor_column(), c.want_column);
    }
}

TEST_F(FieldNavTest, FieldAtPosition) {
    // Elements in line and column order: a (1,5), b (1,20), c (1,22) over the
    // end of b, d (3,5).
    ScreenBuilder b("cells", 24, 80);
    b.field("a", 1, 5, 5).field("b", 1, 20, 5).field("c", 1, 22, 6).field("d", 3, 5, 5);
    ScreenRecord* s = push(b);
    struct Case {
        int row;
        int column;
        int want;  // field number, or ~insertion index
    };
    const Case cases[] = {
        {1, 5, 1},  {1, 9, 1},  {1, 10, ~1}, {1, 20, 2}, {1, 23, 3},
        {1, 27, 3}, {1, 28, ~3}, {3, 5, 4},  {3, 4, ~3}, {0, 0, ~0}, {9, 9, ~4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.column));
        EXPECT_EQ(nav_field_at_position(s, c.row, c.column), c.want);
    }
    // Where fields overlap, the current field's element wins.
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(nav_field_at_position(s, 1, 23), 2);
    ASSERT_EQ(sm_gofield(3), 0);
    EXPECT_EQ(nav_field_at_position(s, 1, 23), 3);
}

// Two cards of a deck hold fields on the same cells: the cell belongs to the
// field of the card that shows, whichever card's field comes later in order.
TEST_F(FieldNavTest, FieldAtPositionPassesOverCardsNotShowing) {
    struct Case {
        const char* what;
        int card;  // the card that shows
        const char* want;
    };
    const Case cases[] = {
        {"the first card shows", 1, "one"},
        {"the second card shows", 2, "two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("cards", 24, 80);
        b.deck(1, 0, 20, 60).card("c1", "One").card("c2", "Two");
        b.field("one", 4, 5, 8).on_card(1).field("two", 4, 5, 8).on_card(2).field("z", 22, 1, 5);
        ScreenRecord* s = push(b);
        ASSERT_GE(tab_card_select(scr_field_by_name(c.card == 1 ? "c1" : "c2", s)), 0);
        ASSERT_EQ(sm_n_gofield("z"), 0);
        EXPECT_EQ(nav_field_at_position(s, 4, 7), sm_n_fldno(c.want));
    }
}

TEST_F(FieldNavTest, NewLine) {
    ScreenBuilder b("lines", 10, 40);
    b.field("a", 1, 1, 5).field("b", 1, 10, 5).field("c", 4, 20, 5)
        .field("e", 5, 1, 5).protect(PROT_TPROTECT).field("d", 9, 1, 5);
    push(b);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current_field(), 3);  // the first field after the end of line 1
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current_field(), 5);  // d on line 9, past the protected field on line 5
    // On the screen's last line NL goes home.
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(current_field(), 1);
}

// NL on a protected element of a scrolling array is the down arrow: on the
// last shown element it scrolls the array and the cursor stays on that element.
TEST_F(FieldNavTest, NewLineOnAProtectedArrayElementScrollsLikeTheDownArrow) {
    ScreenBuilder b("rows", 24, 80);
    b.field("list", 2, 1, 6).array(3).scrolling(10).protect(PROT_EPROTECT).field("z", 12, 1, 5);
    ScreenRecord* s = push(b);
    for (int i = 1; i <= 6; ++i) ASSERT_EQ(sm_i_putfield("list", i, ("r" + std::to_string(i)).c_str()), 0);
    ASSERT_EQ(sm_o_gofield(1, 3), 0);
    ASSERT_EQ(s->current_element->field_number, 3);
    EXPECT_EQ(sm_nl(), 0);
    ASSERT_NE(s->current_element, nullptr);
    EXPECT_EQ(s->current_element->field_number, 3);
    EXPECT_EQ(fld_elem_occurrence(s->current_element), 4);
}

// Without a current field and nothing to stop at after the cursor's line, NL
// puts the cursor at the start of the next line.
TEST_F(FieldNavTest, NewLineWithoutACurrentFieldGoesToTheNextLine) {
    ScreenBuilder b("bare", 10, 40);
    b.field("p", 1, 5, 5).protect(PROT_TPROTECT | PROT_EPROTECT);
    ScreenRecord* s = push(b);
    ASSERT_EQ(s->current_element, nullptr);
    s->cursor_line = 2;
    s->cursor_column = 7;
    EXPECT_EQ(sm_nl(), 0);
    EXPECT_EQ(s->current_element, nullptr);
    EXPECT_EQ(s->cursor_line, 3);
    EXPECT_EQ(s->cursor_column, 0);
}

std::vector<std::pair<int, int>> g_positioning_ops;

int record_positioning(int operation, int value, void*) {
    if (operation == CTL_SHIFT_OFFSET || operation == CTL_CARET_PLACE) g_positioning_ops.push_back({operation, value});
    return 0;
}

// Positioning tells the presentation layer of a changed shift offset, and
// always to place the caret; the screen's cursor is marked for recomputing.
TEST_F(FieldNavTest, PositioningTellsThePresentationLayer) {
    ScreenBuilder b("offsets", 24, 80);
    b.field("long", 3, 1, 5).shift(20, 1);
    ScreenRecord* s = push(b);
    struct Case {
        const char* what;
        int offset;
        std::vector<std::pair<int, int>> want;
    };
    const Case cases[] = {
        {"a shift to the offset", 12, {{CTL_SHIFT_OFFSET, 8}, {CTL_CARET_PLACE, 0}}},
        {"no shift inside the shown window", 10, {{CTL_CARET_PLACE, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_positioning_ops.clear();
        s->flags &= ~SCR_CURSOR_MOVED;
        const ControlHook saved = xi_set_control_hook(record_positioning);
        EXPECT_EQ(sm_off_gofield(1, c.offset), 0);
        xi_set_control_hook(saved);
        ASSERT_EQ(g_positioning_ops.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(g_positioning_ops[i].first, c.want[i].first);
            if (c.want[i].first == CTL_SHIFT_OFFSET) {
                EXPECT_EQ(g_positioning_ops[i].second, c.want[i].second);
            }
        }
        EXPECT_NE(s->flags & SCR_CURSOR_MOVED, 0u);
    }
}

TEST_F(FieldNavTest, PositioningInsideAField) {
    ScreenBuilder b("offsets", 24, 80);
    b.field("ten", 1, 1, 10)
        .field("button", 2, 1, 6).widget(WT_PUSH_BUTTON)
        .field("long", 3, 1, 5).shift(20, 1)
        .field("list", 4, 1, 4).array(3)
        .field("framed", 8, 1, 6).edit(7).attr(12, "0[1919190]");
    push(b);
    struct Case {
        const char* what;
        int field;
        int offset;
        int want_column;
        int want_shift;
    };
    const Case cases[] = {
        {"an offset inside", 1, 4, 4, 0},
        {"an offset of 500 in a ten-character field", 1, 500, 9, 0},
        {"a negative offset", 1, -3, 0, 0},
        {"a push button always at 0", 2, 4, 0, 0},
        {"a shifting field shifts to the offset", 3, 12, 4, 8},
        {"and back", 3, 2, 0, 2},
        {"a mask's literal columns are passed", 7, 0, 1, 0},
        {"and at the end", 7, 5, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_off_gofield(c.field, c.offset), 0);
        EXPECT_EQ(current_field(), c.field);
        EXPECT_EQ(cursor_column(), c.want_column);
        EXPECT_EQ(fld_shift_offset(scr_current()->current_element->field), c.want_shift);
        ScreenRecord* s = scr_current();
        EXPECT_EQ(s->cursor_column, s->current_element->column + c.want_column);
    }
    EXPECT_EQ(sm_off_gofield(0, 1), -1);
    EXPECT_EQ(sm_off_gofield(99, 1), -1);
    EXPECT_EQ(sm_n_off_gofield("ten", 3), 0);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(cursor_column(), 3);
    EXPECT_EQ(sm_i_off_gofield("list", 3, 2), 0);
    EXPECT_EQ(current_field(), 6);
    EXPECT_EQ(cursor_column(), 2);
    EXPECT_EQ(sm_o_off_gofield(4, 4, 0), -1);  // the array has three elements
    EXPECT_EQ(sm_e_off_gofield("list", 2, 1), 0);
    EXPECT_EQ(current_field(), 5);
    EXPECT_EQ(sm_n_off_gofield("no_such_field", 1), -1);
}

// Under VF_OFFSCREEN the tab key goes through the occurrences of a ring of
// synchronised arrays as through the cells of a table: along a row from one
// array to the next, from the last array to the next row of the first, and
// out of the ring past its last (or before its first) occurrence.
//   line 1   y
//   lines 3-4   a (col 1) and b (col 10): two elements, three occurrences each
//   line 10  z
TEST_F(FieldNavTest, TabUnderTheOffscreenOptionWalksTheRingsOccurrences) {
    struct Case {
        const char* what;
        int key;
        const char* from;
        int from_occurrence;
        int flags;
        const char* want;
        int want_occurrence;
    };
    const Case cases[] = {
        {"along a row to the next array", TAB, "a", 2, VF_OFFSCREEN, "b", 2},
        {"from the last array to the next row of the first", TAB, "b", 2, VF_OFFSCREEN, "a", 3},
        {"past the ring's last occurrence", TAB, "b", 3, VF_OFFSCREEN, "z", 1},
        {"into the ring from outside at its first occurrence", TAB, "y", 1, VF_OFFSCREEN, "a", 1},
        {"back from the first array to the last row of the last", BACK, "a", 3, VF_OFFSCREEN, "b", 2},
        {"back before the ring's first occurrence", BACK, "a", 1, VF_OFFSCREEN, "y", 1},
        {"back into the ring at its last occurrence", BACK, "z", 1, VF_OFFSCREEN, "b", 3},
        {"without the option, on screen only", TAB, "b", 2, 0, "z", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("ring", 24, 80);
        b.field("y", 1, 1, 5);
        b.field("a", 3, 1, 5).array(2).scrolling(3).value(1, "a1").value(2, "a2").value(3, "a3");
        b.field("b", 3, 10, 5).array(2).scrolling(3).value(1, "b1").value(2, "b2").value(3, "b3");
        b.field("z", 10, 1, 5);
        b.sync_group("rows", {2, 4});
        ScreenRecord* s = push(b);
        // The element table in row and column order, as a screen keeps it.
        nav_elements_sort(s);
        const int saved = sm_keyoption(c.key, KEY_GROUP, c.flags);
        ASSERT_EQ(sm_i_gofield(c.from, c.from_occurrence), 0);
        EXPECT_EQ(c.key == TAB ? sm_tab() : sm_backtab(), 0);
        sm_keyoption(c.key, KEY_GROUP, saved);
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->current_element->field, scr_field_by_name(c.want, s));
        EXPECT_EQ(fld_elem_occurrence(s->current_element), c.want_occurrence);
    }
}

// The enter test by screen mode and item kind, with option AUTO_TOGGLE at 0
// (each mode keeps to its own kind) and at 1 (the modes mix).
TEST_F(FieldNavTest, MenuItemsAndPlainFieldsByModeAndTheAutoToggleOption) {
    ScreenBuilder b("modes", 24, 80);
    b.field("plain", 1, 1, 5).value(1, "x");
    b.field("item", 2, 1, 5).input(INPUT_MENU).value(1, "go");
    b.field("empty", 3, 1, 5).input(INPUT_MENU);
    b.field("tabprot", 4, 1, 5).input(INPUT_MENU).protect(PROT_TPROTECT).value(1, "go");
    b.field("hidden", 5, 1, 5).input(INPUT_MENU).attribute(BLANK).value(1, "go");
    push(b);
    struct Case {
        const char* what;
        int toggle;
        const char* field;
        int flags;
        int want;
    };
    const int menu = NAV_MENU, group = VF_GROUP, change = VF_GROUP | VF_CHANGE;
    const Case cases[] = {
        {"a plain field in menu mode", 0, "plain", menu, -1},
        {"a menu item in data entry", 0, "item", 0, -1},
        {"a menu item in menu mode", 0, "item", menu, 1},
        {"an empty menu item in menu mode", 0, "empty", menu, 0},
        {"a non-display menu item in menu mode", 0, "hidden", menu, 0},
        {"a tab-protected menu item in menu mode", 0, "tabprot", menu, 1},
        {"mixing: a plain field in menu mode", 1, "plain", menu, 1},
        {"mixing: a plain field in menu mode, staying in the group", 1, "plain", menu | group, -1},
        {"mixing: a menu item in data entry", 1, "item", 0, 1},
        {"mixing: an empty menu item in data entry", 1, "empty", 0, 0},
        {"mixing: a tab-protected menu item in data entry", 1, "tabprot", 0, 1},
        {"mixing: a tab-protected menu item in data entry, staying in the group", 1, "tabprot", group, 0},
        {"mixing: a menu item in menu mode", 1, "item", menu, 1},
        {"mixing: a menu item in menu mode, changing groups", 1, "item", menu | change, -1},
    };
    // Emptiness counts where the display shows empty fields as such.
    opt_set_direct(IXO5_COMPATIBLE, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(AUTO_TOGGLE, c.toggle);
        EXPECT_EQ(nav_can_enter(sm_n_fldno(c.field) - 1, 0, c.flags), c.want);
    }
    opt_set_direct(AUTO_TOGGLE, 0);
}

// A dynamic label is a stop only for keys with VF_LABEL.
TEST_F(FieldNavTest, ADynamicLabelIsAStopOnlyForKeysThatAskForIt) {
    struct Case {
        const char* what;
        int flags;
        const char* want;
    };
    const Case cases[] = {
        {"passed over", 0, "b"},
        {"stopped at", VF_LABEL, "label"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("labels", 24, 80);
        b.field("a", 1, 1, 5).field("label", 2, 1, 5).widget(WT_DYNAMIC_LABEL).value(1, "text").field("b", 3, 1, 5);
        push(b);
        const int saved = sm_keyoption(TAB, KEY_GROUP, c.flags);
        ASSERT_EQ(sm_n_gofield("a"), 0);
        EXPECT_EQ(sm_tab(), 0);
        sm_keyoption(TAB, KEY_GROUP, saved);
        EXPECT_EQ(current_field(), sm_n_fldno(c.want));
    }
}

// Without a current field the tab key starts from the cursor's position.
TEST_F(FieldNavTest, TabWithoutACurrentFieldStartsAfterTheCursor) {
    ScreenBuilder b("places", 24, 80);
    b.field("a", 1, 1, 5).field("b", 3, 1, 5).field("c", 5, 1, 5);
    ScreenRecord* s = push(b);
    ASSERT_EQ(s->current_element, nullptr);
    s->cursor_line = 2;
    s->cursor_column = 0;
    EXPECT_EQ(sm_tab(), 0);
    EXPECT_EQ(current_field(), sm_n_fldno("b"));
}

// Positioning at an occurrence that is not shown scrolls it into view first.
TEST_F(FieldNavTest, PositioningAtAnOccurrenceOffScreenScrollsToIt) {
    ScreenBuilder b("long", 24, 80);
    b.field("list", 2, 1, 8).array(3).scrolling(10);
    ScreenRecord* s = push(b);
    for (int i = 1; i <= 8; ++i) ASSERT_EQ(sm_i_putfield("list", i, ("row" + std::to_string(i)).c_str()), 0);
    EXPECT_EQ(sm_o_off_gofield(1, 6, 2), 0);
    ASSERT_NE(s->current_element, nullptr);
    EXPECT_EQ(fld_elem_occurrence(s->current_element), 6);
    EXPECT_EQ(cursor_column(), 2);
    EXPECT_EQ(sm_o_off_gofield(1, 11, 0), -1);
}

}  // namespace
}  // namespace input_test
