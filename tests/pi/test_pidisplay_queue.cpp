// Field displays: what each of the screen manager's field notices and each
// queue function of the layer leaves in the display's update list, one table
// of cases over a text field, a list box, a scale and a check-box array, and
// the displays' accessors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/pigraph.h"
#include "pi/pisync.h"
#include "pi/xifield.h"
#include "pi/xiobjects.h"
#include "pi/xiscreen.h"
#include "pi/xifield.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/pidisplay_fixture.h"

namespace {

using ost_test::PiDisplayFixture;
using ost_test::ScreenBuilder;

// The pending entries of a display as text: "kind@occurrence:data/first/last"
// (the data left out for texts, whose saved copy is not a number), and "F"
// after a forced text.
std::string entries(const PiFieldDisplay* d) {
    // No display, a display without an update list and one whose list is empty all give "". A case
    // that wants "" therefore shows only that nothing is pending, so the callers have to check
    // first that the display exists.
    std::string out;
    if (d == nullptr || d->updates == nullptr) return out;
    for (const PiUpdateEntry* e = d->updates->first; e != nullptr; e = e->next) {
        if (!out.empty()) out += " ";
        out += std::to_string(e->kind) + "@" + std::to_string(e->occurrence) + ":";
        // The data is printed signed, so the removal of five occurrences reads -5 in
        // "131@16:-5/0/0". For a text entry the field stays empty, as in "0@1:/1/5".
        if (e->kind != PI_UPD_TEXT) out += std::to_string(static_cast<long>(e->data));
        out += "/" + std::to_string(e->first) + "/" + std::to_string(e->last);
        if (e->kind == PI_UPD_TEXT && e->forced != 0) out += "F";
    }
    return out;
}

// The bodies below work on the fixture through a DisplayQueueTest reference held by lambdas, and a
// test class derived from it could not reach protected members that way. For this reason element
// and fake are made public again and the set-up functions, whose addresses the table takes, are
// public too.
class DisplayQueueTest : public PiDisplayFixture {
public:
    using PiDisplayFixture::element;
    using PiDisplayFixture::fake;

protected:
    // The update registry is reached through the globals, so flags left in it would carry over
    // into the next case or test. The table tests call this function themselves after each case
    // and gtest calls it again at the end, so it has to stand being run on a fixture that is
    // already empty.
    void TearDown() override {
        pi_globals().update_registry->field_update_flags = 0;
        PiDisplayFixture::TearDown();
    }
    // The hook is put back on destruction and not in TearDown, because TearDown also runs between
    // the cases of a table and the later cases still need the hook installed.
    ~DisplayQueueTest() override { xi_set_control_hook(saved_hook_); }

public:
    // Field 1: a text field of length 10 holding "hello".
    void text_field(bool wrapped = false) {
        ScreenBuilder b("text");
        b.field("name", 2, 2, 10).value(1, "hello");
        if (wrapped) b.wordwrap();
        open(b);
        make(1);
    }
    // A default argument is not part of a member function's type, so a pointer to text_field could
    // not be called with the fixture alone. These two wrappers have the signature that the table's
    // setup member takes.
    void text_field_plain() { text_field(false); }
    void text_field_wrapped() { text_field(true); }
    // Field 1: a list box of 5 rows over 20 occurrences.
    void list_box() {
        ScreenBuilder b("list");
        // Twenty values on five rows leave occurrences 6 to 20 off screen. The cases for
        // occurrence 12 depend on this, and so do the ones that change the count from 20 to 15 or
        // 23.
        b.field("list", 2, 2, 10).array(5).widget(WT_LIST_BOX).scrolling(50);
        for (int n = 1; n <= 20; ++n) b.value(n, "row " + std::to_string(n));
        open(b);
        make(1);
    }
    // Field 1: a horizontal scale.
    void scale() {
        ScreenBuilder b("scale");
        b.field("level", 2, 2, 4).widget(WT_HSCALE).value(1, "5");
        open(b);
        make(1);
    }

private:
    // The initialiser installs pi_control_dispatch and keeps what the call returns for the
    // destructor. It runs while the fixture is constructed, so the hook is in place before a SetUp
    // or a test body opens a screen.
    ControlHook saved_hook_ = xi_set_control_hook(pi_control_dispatch);
};

// Each case builds field 1 afresh, runs act on its display and compares the answer and the pending
// entries. Where act makes several calls, rc is the answer of the last one, and the effect of the
// earlier ones shows only in the entries.
TEST_F(DisplayQueueTest, EachNoticeLeavesItsEntryInTheUpdateList) {
    struct Case {
        const char* what;
        std::function<void(DisplayQueueTest&)> setup;
        std::function<int(DisplayQueueTest&, PiFieldDisplay*)> act;
        int rc;
        std::string want;
    };
    // The element is looked up when act runs, because it does not exist until the case's setup has
    // opened the screen.
    auto el = [](DisplayQueueTest& t) { return t.element(1); };
    const std::vector<Case> cases = {
        {"two typed ranges widen one text entry", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // Occurrence 0 means the occurrence of the element itself, which is why the entry is
             // filed under 1. The ranges 3 to 5 and 1 to 4 merge to the smaller start and the
             // larger end: 1 to 5.
             pi_display_queue_range_at(0, el(t), 3, 5);
             return pi_display_queue_range_at(0, el(t), 1, 4);
         },
         0, "0@1:/1/5"},
        {"the whole text covers 0 to length - 1", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(0, el(t), -1, -1); }, 0,
         "0@1:/0/9"},
        {"a whole range widens a typed one", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The bounds -1, -1 ask for the whole text and have to be turned into 0 to 9 for this
             // length of 10. Merging them as plain numbers with 4 to 4 would give -1 to 4.
             pi_display_queue_range_at(0, el(t), 4, 4);
             return pi_display_queue_range_at(0, el(t), -1, -1);
         },
         0, "0@1:/0/9"},
        {"an occurrence of a single-element widget queues nothing", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(2, el(t), -1, -1); }, 0, ""},
        {"a word-wrapped text is sent without comparing", &DisplayQueueTest::text_field_wrapped,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(0, el(t), 0, 2); }, 0,
         "0@1:/0/2F"},
        {"an off-screen list box row's text is queued at its occurrence", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(12, el(t), -1, -1); }, 0,
         "0@12:/0/9"},
        {"an onscreen row comes through its element's own notice", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(4, el(t), -1, -1); }, 0, ""},
        {"a list box element's own text is queued at its occurrence", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_display_queue_range_at(0, t.element(3), 2, 4); }, 0,
         "0@3:/2/4"},
        {"a list box row's text is not queued while occurrences are held", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The same call for occurrence 12 queues "0@12:/0/9" in an earlier case. With the
             // hold on it still answers 0, so a caller cannot tell from the answer that the text
             // was left out.
             pi_control_dispatch(PI_CTL_HOLD_OCCURRENCES, 1, nullptr);
             return pi_display_queue_range_at(12, el(t), -1, -1);
         },
         0, ""},
        {"a list box whose widget is not made yet refuses", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay* d) {
             // Clearing driver_data stands for a list box whose widget is still to be made. The
             // pointer is put back before act returns, because the tear-down works on the same
             // display.
             void* kept = d->driver_data;
             d->driver_data = nullptr;
             const int rc = pi_display_queue_range_at(12, el(t), -1, -1);
             d->driver_data = kept;
             return rc;
         },
         -17, ""},
        {"states are queued once", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             pi_control_dispatch(PI_CTL_DISPLAY_STATES, 0, el(t));
             return pi_control_dispatch(PI_CTL_DISPLAY_STATES, 0, el(t));
         },
         0, "9@0:2/0/0"},
        {"a later justification replaces the pending flag", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest&, PiFieldDisplay* d) {
             // Here the last call wins: 1 is queued, then 0, and the single entry ends with data
             // 0. The length change below goes the other way and keeps the first value.
             pi_display_queue_justify(d, 1);
             return pi_display_queue_justify(d, 0);
         },
         0, "14@0:0/0/0"},
        {"a length change keeps the first length and drops pending texts", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay* d) {
             // Three calls leave one entry. The text range 1 to 2 is dropped when the length 6 is
             // queued, and the later 8 neither adds an entry nor replaces the 6.
             pi_display_queue_range_at(0, el(t), 1, 2);
             pi_display_queue_length(d, 6);
             return pi_display_queue_length(d, 8);
         },
         0, "8@0:6/0/0"},
        {"a scale's length change is a geometry update", &DisplayQueueTest::scale,
         [&](DisplayQueueTest&, PiFieldDisplay* d) { return pi_display_queue_length(d, 3); }, 0, "7@0:4/0/0"},
        {"the caret is queued once", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             pi_control_dispatch(PI_CTL_DISPLAY_CARET, 3, el(t));
             return pi_control_dispatch(PI_CTL_DISPLAY_CARET, 3, el(t));
         },
         0, "4@0:3/0/0"},
        {"a list box brings an occurrence into view", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The occurrence to show travels as the entry's data, 7, while the entry's own
             // occurrence stays 0.
             return pi_control_dispatch(PI_CTL_DISPLAY_SHOW, 7, el(t));
         },
         0, "5@0:7/0/0"},
        {"a single-element widget has nothing to bring into view", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             return pi_control_dispatch(PI_CTL_DISPLAY_SHOW, 1, el(t));
         },
         0, ""},
        {"a list box row's selection is queued once with the caller's state", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The second notice names the same occurrence with state 0. It adds no entry and
             // leaves the 1 of the first notice in place.
             FldBitNotice n{el(t), 3, 1};
             pi_control_dispatch(PI_CTL_DISPLAY_STATE, 25, &n);
             FldBitNotice again{el(t), 3, 0};
             return pi_control_dispatch(PI_CTL_DISPLAY_STATE, 25, &again);
         },
         0, "1@3:1/0/0"},
        {"a click sends the selection in any case", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest&, PiFieldDisplay* d) { return pi_display_queue_selection(d, 2); }, 0, "1@2:1/1/0"},
        {"a put-text event sends the whole occurrence without comparing", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest&, PiFieldDisplay* d) { return pi_display_queue_text(d, 2); }, 0, "0@2:/0/9F"},
        {"fewer occurrences delete behind the new count", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The count falls from 20 to 15, so the entry starts at 15 + 1 = 16 and its data is
             // 15 - 20 = -5.
             return pi_control_dispatch(PI_CTL_OCCURRENCE_COUNT, 15, el(t));
         },
         0, "131@16:-5/0/0"},
        {"more occurrences insert behind the old count", &DisplayQueueTest::list_box,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The count grows from 20 to 23, so the entry starts at 20 + 1 = 21 and its data is
             // 23 - 20 = 3.
             return pi_control_dispatch(PI_CTL_OCCURRENCE_COUNT, 23, el(t));
         },
         0, "131@21:3/0/0"},
        {"a single-element widget keeps no occurrence count", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             return pi_control_dispatch(PI_CTL_OCCURRENCE_COUNT, 4, el(t));
         },
         0, ""},
        {"set-up is queued", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) { return pi_control_dispatch(PI_CTL_DISPLAY_SETUP, 0, el(t)); },
         0, "15@0:0/0/0"},
        {"a full text is queued once", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest&, PiFieldDisplay* d) {
             pi_display_queue_full_text(d);
             return pi_display_queue_full_text(d);
         },
         0, "17@0:0/0/0"},
        {"an occurrence attribute change of a text field covers its occurrence", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay*) {
             // The entry keeps the first notice's attribute, 0x20, printed as 32. The 0x40 of the
             // second one does not show in it.
             FldAttrNotice n{el(t), 0x20, 0};
             pi_control_dispatch(PI_CTL_DISPLAY_ATTRS, 0, &n);
             FldAttrNotice again{el(t), 0x40, 0};
             return pi_control_dispatch(PI_CTL_DISPLAY_ATTRS, 0, &again);
         },
         0, "6@1:32/0/0"},
        {"an option cleared in place when the driver can", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay* d) {
             t.fake.answer(PI_OP_WIDGET_OPTION_QUERY, 1);
             return pi_display_queue_option(d, PI_UPD_OPTION_10, nullptr);
         },
         0, "10@0:0/0/0"},
        {"a pending option takes the new value", &DisplayQueueTest::text_field_plain,
         [&](DisplayQueueTest& t, PiFieldDisplay* d) {
             // The first call queues the option with a null value, and the second has to change
             // that entry to 7 and not add another. The number is passed as a pointer, so it comes
             // back as plain data in the entry.
             t.fake.answer(PI_OP_WIDGET_OPTION_QUERY, 1);
             pi_display_queue_option(d, PI_UPD_OPTION_11, nullptr);
             return pi_display_queue_option(d, PI_UPD_OPTION_11, reinterpret_cast<void*>(intptr_t{7}));
         },
         0, "11@0:7/0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.setup(*this);
        PiFieldDisplay* d = display(1);
        // This check stops the whole table. Without it act would be handed a null display, and
        // entries would give "" for it, which is just what the cases that queue nothing expect.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(c.act(*this, d), c.rc);
        EXPECT_EQ(entries(d), c.want);
        // A scripted answer outlives the case that set it, so it is withdrawn here before the next
        // case asks the driver.
        fake.forget(PI_OP_WIDGET_OPTION_QUERY);
        // The order matters: the tear-down works on the screen and the form while both still
        // stand. Only then is the screen popped and the pointer and the form reset, so that the
        // next setup starts with no update lists or requests left over.
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// The lists are queued in the order 2, 1, 3. Element 1 goes in front of 2, and element 3 goes
// directly behind the first element's list and not at the end, which gives the chain 1, 3, 2.
TEST_F(DisplayQueueTest, ListsOfLaterElementsFollowTheirFirstElementsList) {
    open(ScreenBuilder("three").field("name", 2, 2, 10).array(3));
    make(1);
    ASSERT_EQ(pi_display_queue_range_at(0, element(2), -1, -1), 0);
    ASSERT_EQ(pi_display_queue_range_at(0, element(1), -1, -1), 0);
    ASSERT_EQ(pi_display_queue_range_at(0, element(3), -1, -1), 0);
    std::vector<PiFieldDisplay*> chain;
    // The chain is walked forwards while each backward link is checked, so an insertion that sets
    // only one of the two links fails here.
    for (PiUpdateList* l = form.update_lists; l != nullptr; l = l->next) {
        chain.push_back(l->owner);
        if (l->next != nullptr) {
            EXPECT_EQ(l->next->previous, l);
        }
    }
    EXPECT_EQ(chain, (std::vector<PiFieldDisplay*>{display(1), display(3), display(2)}));
    // Queuing does more than fill the display's list: it leaves a request on the form as well.
    EXPECT_NE(pi_update_request_find(&form, PI_REQ_ATTRS), nullptr);
}

// The screen is opened but make is not called, so the element exists without a display. The last
// check makes sure that none of the refused calls has left an update list on the form.
TEST_F(DisplayQueueTest, NoticesForAnElementWithoutDisplayAnswerMinus2) {
    open(ScreenBuilder("none").field("name", 2, 2, 10));
    EXPECT_EQ(pi_display_queue_range_at(0, element(1), -1, -1), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_STATES, 0, element(1)), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SETUP, 0, element(1)), -2);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_CARET, 1, element(1)), -2);
    EXPECT_EQ(form.update_lists, nullptr);
}

// A grid of three member columns of 4 rows, each a field of one element
// showing its grid's top row.
class GridColumnQueueTest : public DisplayQueueTest {
protected:
    // The graph of the grid is created before the widgets of its columns. The check of the kind
    // makes sure that the displays really became grid columns, since the tests below would
    // otherwise run on ordinary text widgets.
    void SetUp() override {
        ScreenBuilder b("grid", 24, 80);
        b.field("c1", 16, 6, 6).widget(2).scrolling(20).field("c2", 16, 13, 6).widget(2).scrolling(20);
        b.field("c3", 16, 20, 6).widget(2).scrolling(20);
        ScreenBuilder::GridSettings settings;
        settings.rows = 4;
        b.grid(15, 1, 23, 45).grid_settings(settings).grid_columns({1, 2, 3});
        open(b);
        ASSERT_EQ(pi_graph_create(&form, xi_screen_first_box(screen)), 0);
        for (int n = 1; n <= 3; ++n) {
            make(n);
            ASSERT_EQ(display(n)->kind, PI_WK_GRID_COLUMN);
        }
    }
    // A test that creates a graph also destroys it and empties the form's two graph lists. This
    // does it for the tests of this class, after the displays are taken down.
    void TearDown() override {
        DisplayQueueTest::TearDown();
        pi_form_destroy_graphs(&form, 1);
        pi_list_clear(&form.pending_graphs);
        pi_list_clear(&form.changed_graphs);
    }
};

// Queuing column 3, then 1, then 2 builds the chains 3, then 1 3, then 1 2 3. Each list is placed
// by its column, so neither the order of the calls nor the rule for array elements above decides.
TEST_F(GridColumnQueueTest, ColumnListsKeepTheGridsColumnOrder) {
    ASSERT_EQ(pi_display_queue_full_text(display(3)), 0);
    ASSERT_EQ(pi_display_queue_full_text(display(1)), 0);
    ASSERT_EQ(pi_display_queue_full_text(display(2)), 0);
    std::vector<PiFieldDisplay*> chain;
    for (PiUpdateList* l = form.update_lists; l != nullptr; l = l->next) chain.push_back(l->owner);
    EXPECT_EQ(chain, (std::vector<PiFieldDisplay*>{display(1), display(2), display(3)}));
}

TEST_F(GridColumnQueueTest, OnlyTheFirstColumnBringsARowIntoViewAndEveryRowKeepsItsSelection) {
    // The second column answers 0 although it queues nothing, so the notice counts as handled. The
    // grid scrolls as a whole, and one entry from its first column is enough.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SHOW, 9, element(2)), 0);
    EXPECT_EQ(entries(display(2)), "");
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_SHOW, 9, element(1)), 0);
    EXPECT_EQ(entries(display(1)), "5@0:9/0/0");
    // Row 12 lies outside the grid's 4 visible rows and its selection is queued all the same,
    // under its own occurrence.
    FldBitNotice off_screen{element(2), 12, 1};
    EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_STATE, 25, &off_screen), 0);
    EXPECT_EQ(entries(display(2)), "1@12:1/0/0");
}

// Two grid columns and a three-row array share one synchronised group. Scrolling the array to 5
// has to reach the grid through a single driver call, although two members of the group belong to
// that grid.
TEST_F(DisplayQueueTest, AScrollingRingBringsAGridToTheSameFirstRow) {
    ScreenBuilder b("ring", 24, 80);
    b.field("c1", 16, 6, 6).widget(2).scrolling(20).field("c2", 16, 13, 6).widget(2).scrolling(20);
    b.field("name", 2, 2, 6).array(3).scrolling(20);
    ScreenBuilder::GridSettings settings;
    settings.rows = 4;
    b.grid(15, 1, 23, 45).grid_settings(settings).grid_columns({1, 2});
    b.sync_group("", {1, 2, 3});
    open(b);
    ASSERT_EQ(pi_graph_create(&form, xi_screen_first_box(screen)), 0);
    PiGraph* grid = pi_graph_of(xi_screen_first_box(screen));
    make(1);
    make(2);
    make(3);
    // Making the widgets calls the driver too. With the log cleared here, the calls counted below
    // come from the scroll alone.
    fake.clear_log();
    EXPECT_EQ(pi_scroll_ring(display(3), 5), 0);
    std::vector<std::pair<int, void*>> scrolls;
    for (const auto& c : fake.calls_of(PI_OP_GRID_SCROLL)) scrolls.emplace_back(c.arg, c.data);
    EXPECT_EQ(scrolls, (std::vector<std::pair<int, void*>>{{5, grid}})) << "once, for the grid's first column";
    pi_form_destroy_graphs(&form, 1);
    pi_list_clear(&form.pending_graphs);
    pi_list_clear(&form.changed_graphs);
}

// In these entries the slot after the data is not a text position: 1 says that the change covers
// every occurrence and 0 that it covers only the entry's own.
TEST_F(DisplayQueueTest, AttributeChangesOfWholeArrayWidgetsCoverOneOrEveryOccurrence) {
    struct Case {
        const char* what;
        bool grid;     // field 1 is a grid member column, else a list box
        int element;   // the element whose attribute changed
        int one;       // the notice's one-occurrence flag
        std::string want;
    };
    const Case cases[] = {
        {"the first element's change covers every occurrence", false, 1, 0, "6@1:7/1/0"},
        {"a one-occurrence change of the first element", false, 1, 1, "6@1:7/0/0"},
        {"a one-occurrence change of another element", false, 3, 1, "6@3:7/0/0"},
        {"another element of a list box queues nothing", false, 3, 0, ""},
        {"another element of a grid column has its own colours", true, 3, 0, "6@*:7/0/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("attrs", 24, 80);
        if (c.grid) {
            // Grid columns are named by the number of their first element. The first field has
            // elements 1 to 4, so the second starts at 5.
            b.field("c1", 16, 6, 6).array(4).widget(2).scrolling(20).field("c2", 16, 13, 6).array(4).widget(2);
            ScreenBuilder::GridSettings settings;
            settings.rows = 4;
            b.grid(15, 1, 23, 45).grid_settings(settings).grid_columns({1, 5});
        } else {
            b.field("list", 2, 2, 10).array(4).widget(WT_LIST_BOX).scrolling(20);
        }
        open(b);
        if (c.grid) {
            ASSERT_EQ(pi_graph_create(&form, xi_screen_first_box(screen)), 0);
        }
        make(1);
        ASSERT_EQ(display(1)->kind, c.grid ? PI_WK_GRID_COLUMN : PI_WK_LIST_BOX);
        FldAttrNotice notice{element(c.element), 7, c.one};
        EXPECT_EQ(pi_control_dispatch(PI_CTL_DISPLAY_ATTRS, 0, &notice), 0);
        std::string want = c.want;
        // The star stands for the occurrence that the changed element shows. It is filled in here
        // because it can be asked for only once the screen is open.
        if (const size_t star = want.find('*'); star != std::string::npos)
            want.replace(star, 1, std::to_string(xi_elem_occurrence(element(c.element))));
        EXPECT_EQ(entries(display(1)), want);
        TearDown();
        if (c.grid) {
            pi_form_destroy_graphs(&form, 1);
            pi_list_clear(&form.pending_graphs);
            pi_list_clear(&form.changed_graphs);
        }
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

// A blank text keeps its full width, so the expected strings differ in length: 8 columns for a
// text field or toggle button, and 8 - 4 = 4 for a check box or radio button. Being hidden is a
// separate answer, and edit mode turns it off while the text stays blank.
TEST_F(DisplayQueueTest, ANonDisplayOccurrenceShowsBlanksAndHidesOnlyButtons) {
    struct Case {
        const char* what;
        int widget;
        uint32_t attribute;
        bool edit;
        const char* text;
        int hidden;
    };
    const Case cases[] = {
        {"a text field", WT_TEXT, 0, false, "yes     ", 0},
        {"a non-display text field", WT_TEXT, BLANK, false, "        ", 0},
        {"a non-display check box", WT_CHECK_BOX, BLANK, false, "    ", 1},
        {"a non-display radio button", WT_RADIO_BUTTON, BLANK, false, "    ", 1},
        {"a non-display toggle button", WT_TOGGLE_BUTTON, BLANK, false, "        ", 0},
        {"a non-display check box in edit mode", WT_CHECK_BOX, BLANK, true, "    ", 0},
        {"a check box (its box takes 4 of its columns)", WT_CHECK_BOX, 0, false, "yes ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("blank");
        b.field("f", 2, 2, 8).widget(c.widget).attribute(c.attribute).value(1, "yes");
        open(b);
        make(1);
        // The flag is set after the widget is made, so this case also shows that the answer
        // depends on the screen's mode at the time of asking.
        if (c.edit) screen->flags |= SCR_EDIT_MODE;
        // The same text is asked for in two ways, by element with occurrence 0 and by display with
        // occurrence 1, and both have to agree.
        EXPECT_STREQ(pi_elem_text(PI_TEXT_ELEMENT, element(1), 0), c.text);
        EXPECT_STREQ(pi_elem_text(PI_TEXT_DISPLAY, display(1), 1), c.text);
        EXPECT_EQ(pi_display_is_hidden(display(1)), c.hidden);
        screen->flags &= ~SCR_EDIT_MODE;
        TearDown();
        stack.pop();
        screen = nullptr;
        form = PiForm{};
    }
}

}  // namespace
