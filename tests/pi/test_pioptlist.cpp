// Option menus while their list is open (who opened it, choices made, the
// list closed), rebuilding item lists through the exported functions, and a
// list widget's selection brought back in line with its selection group.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interaction/fieldexit.h"
#include "interaction/optmenu.h"
#include "interaction/selgroup.h"
#include "pi/piarray.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/pievents.h"
#include "pi/pigeom.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "props/attrlist.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_updselect.h"
#include "support/fakepioptlist.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::PiArrayFixture;
using ost_test::ScreenBuilder;

class OptionMenuTest : public PiArrayFixture {
protected:
    void SetUp() override { pi_inputq_clear(); }
    void TearDown() override {
        pi_inputq_clear();
        PiArrayFixture::TearDown();
    }

    // The codes waiting in the input queue, taken off.
    static std::vector<int> queued() {
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
    static int count_of(const std::vector<int>& codes, int code) {
        int n = 0;
        for (int c : codes) n += c == code ? 1 : 0;
        return n;
    }

    PiFieldDisplay* open_menu() {
        open(ScreenBuilder("menus").field("menu", 2, 2, 10).option_menu(2).option_item("Red").option_item("Blue"));
        make(1);
        return pi_elem_display(element(1));
    }
};

TEST_F(OptionMenuTest, OpenedByTheScreenManagerAsksNothingOpenedByTheUserAsksOnce) {
    PiFieldDisplay* display = open_menu();
    ASSERT_NE(display, nullptr);

    // The screen manager opens it: the driver's notice pushes nothing.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_COMBO_DROP, 1, field(1)), 0);
    EXPECT_EQ(fake.calls_of(PI_OP_COMBO_DROP).size(), 1U);
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(pi_optmnu_exit_key(display), 0);

    // The user opens it: a go-to-field packet, then one OPTDN.
    pi_optmnu_dropdown_notify(display, 1);
    const std::vector<int> codes = queued();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), PI_EV_GOFIELD);
    EXPECT_EQ(codes.back(), OPTDN);
    EXPECT_EQ(count_of(codes, OPTDN), 1);
}

TEST_F(OptionMenuTest, ClosingPostsTheOptionChoice) {
    PiFieldDisplay* display = open_menu();
    pi_optmnu_dropdown_notify(display, 0);
    const std::vector<int> codes = queued();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), PI_EV_OPTION);
    EXPECT_EQ(codes.back(), 1) << "the field number";
    EXPECT_EQ(count_of(codes, OPTDN), 0);
}

TEST_F(OptionMenuTest, OneActivationPerOpening) {
    PiFieldDisplay* display = open_menu();
    pi_control_dispatch(PI_CTL_COMBO_DROP, 1, field(1));
    queued();
    pi_optmnu_selection_done(display);
    pi_optmnu_selection_done(display);
    EXPECT_EQ(queued(), (std::vector<int>{ACTIVATE}));
    EXPECT_EQ(pi_optmnu_is_selection_done(display), 1);

    // The next opening may activate again.
    pi_control_dispatch(PI_CTL_COMBO_DROP, 1, field(1));
    EXPECT_EQ(pi_optmnu_is_selection_done(display), 0);
    pi_optmnu_selection_done(display);
    EXPECT_EQ(queued(), (std::vector<int>{ACTIVATE}));

    // A choice the screen manager marks itself activates nothing.
    pi_control_dispatch(PI_CTL_COMBO_DROP, 1, field(1));
    pi_control_dispatch(PI_CTL_OPTION_MENU_DONE, 0, field(1));
    pi_optmnu_selection_done(display);
    EXPECT_TRUE(queued().empty());
}

TEST_F(OptionMenuTest, AFailedOpeningLeavesTheScreenManagersMark) {
    PiFieldDisplay* display = open_menu();
    fake.forget(PI_OP_COMBO_DROP);
    fake.answer(PI_OP_COMBO_DROP, 4);
    EXPECT_EQ(pi_control_dispatch(PI_CTL_COMBO_DROP, 1, field(1)), 4);
    EXPECT_EQ(pi_optmnu_exit_key(display), EXIT);
    pi_optmnu_dropdown_notify(display, 1);
    EXPECT_TRUE(queued().empty());
    pi_optmnu_selection_done(display);
    queued();
    EXPECT_EQ(pi_optmnu_exit_key(display), 0);
}

TEST_F(OptionMenuTest, SelectingAnItemCountsFromOne) {
    PiFieldDisplay* display = open_menu();
    EXPECT_EQ(pi_control_dispatch(PI_CTL_COMBO_SELECT, 3, field(1)), 0);
    const std::vector<ost_test::FakePiCall> selected = fake.calls_of(PI_OP_COMBO_SELECT);
    ASSERT_EQ(selected.size(), 1U);
    EXPECT_EQ(selected[0].arg, 2);
    EXPECT_EQ(selected[0].data, display);
    EXPECT_EQ(pi_optmnu_select(1, nullptr), -2);
    EXPECT_EQ(pi_optmnu_open(1, nullptr), 0);
}

TEST_F(OptionMenuTest, ItemsBeginMarksTheListBuilt) {
    PiFieldDisplay* display = open_menu();
    PiArray* array = display->array;
    array->flags |= PI_ARRAY_OPT_BUILT;
    OptionListIter* iter = pi_optmnu_items_begin(array, 0);
    ASSERT_NE(iter, nullptr);
    EXPECT_NE(array->flags & PI_ARRAY_OPT_BUILT, 0U);
    std::vector<std::string> items;
    while (const char* text = xi_optlist_next(iter)) items.emplace_back(text);
    EXPECT_EQ(items, (std::vector<std::string>{"Red", "Blue"}));
}

// Until a widget has once taken a list, a fill builds only lists read from a
// screen when the field's screen opened: a list of another source reaches it
// at the fill after its first use built it (a fill that finds no list asks
// whether the list is the empty placeholder, which builds it). Once the widget
// took a list, items that change reach it at the next fill.
TEST_F(OptionMenuTest, AListOfAnotherSourceReachesTheWidgetOnceItIsBuilt) {
    struct Case {
        const char* what;
        ScreenBuilder screen;
        // Makes item 3 "Green" as the screen manager does.
        void (*change)(ScreenRecord* screen, FieldRecord* field);
    };
    const Case cases[] = {
        {"stored items, one set by a procedure",
         std::move(ScreenBuilder("stored").field("menu", 2, 2, 10).option_menu(2).option_item("Red").option_item("Blue")),
         [](ScreenRecord*, FieldRecord* field) {
             ASSERT_EQ(edit_put_nth(&field->header.ext, ATTR_OPTION_ITEM, 3, "Green", 0), 0);
             optmnu_items_invalidate(field, 1);
         }},
        {"its own occurrences, the list marked for rebuilding",
         std::move(ScreenBuilder("own").field("menu", 2, 2, 10).array(4).option_menu(3).value(1, "Red").value(2, "Blue")),
         [](ScreenRecord* screen, FieldRecord* field) {
             ASSERT_GE(scr_o_putfield_on(screen, 1, 3, "Green"), 0);
             optmnu_items_invalidate(field, 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool given : {true, false}) {
            SCOPED_TRACE(given ? "a list given before" : "no list given before");
            ost_test::FakePiOptionLists lists;
            open(c.screen);
            make(1);
            PiFieldDisplay* display = pi_elem_display(element(1));
            ASSERT_NE(display, nullptr);
            lists.fill(display);
            EXPECT_TRUE(lists.items(display).empty()) << "the first fill builds no list of this source";
            EXPECT_EQ(display->array->flags & PI_ARRAY_OPT_BUILT, 0U);
            lists.fill(display);
            EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Red", "Blue"}));
            EXPECT_NE(display->array->flags & PI_ARRAY_OPT_BUILT, 0U);
            if (!given) display->array->flags &= ~PI_ARRAY_OPT_BUILT;

            c.change(screen, field(1));
            lists.fill(display);
            if (!given) {
                EXPECT_TRUE(lists.items(display).empty());
                lists.fill(display);
            }
            EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Red", "Blue", "Green"}));
            EXPECT_NE(display->array->flags & PI_ARRAY_OPT_BUILT, 0U);
            TearDown();
            stack.pop();
            screen = nullptr;
        }
    }
}

// Reading a list again: a list read from its screen when the field's screen
// opened is not touched by a list of another source, which keeps its items
// and the widget's mark.
TEST_F(OptionMenuTest, UpdSelectLeavesListsOfOtherSourcesAsTheyAre) {
    ost_test::FakePiOptionLists lists;
    PiFieldDisplay* display = open_menu();
    PiArray* array = display->array;
    lists.fill(display);  // builds the stored list; the widget takes it at the next fill
    lists.fill(display);
    ASSERT_NE(array->flags & PI_ARRAY_OPT_BUILT, 0U);

    EXPECT_EQ(sm_upd_select(1), -2);
    EXPECT_EQ(sm_n_upd_select("menu"), -2);
    EXPECT_EQ(sm_e_upd_select("menu", 1), -2);
    EXPECT_EQ(xi_field_optlist_rebuild(1), -2);
    EXPECT_NE(array->flags & PI_ARRAY_OPT_BUILT, 0U);
    EXPECT_NE(field(1)->widget_flags & WIDGET_OPTION_ITEMS, 0U) << "the list is kept";
    lists.fill(display);
    EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Red", "Blue"}));

    EXPECT_EQ(sm_n_upd_select("nosuch"), -1);
    EXPECT_EQ(sm_n_upd_select(nullptr), -1);
    EXPECT_EQ(sm_upd_select(0), -1);
    EXPECT_EQ(sm_upd_select(9), -1);
    pi_array_destroy(field(1), 0);
    EXPECT_EQ(sm_upd_select(1), -1) << "a field without widgets";
}

// A list read from its screen when the field's screen opened is read again
// on request, and the widget takes the new items at its next fill; a screen
// that can no longer be read is reported.
TEST_F(OptionMenuTest, UpdSelectReadsAListFromItsScreenAgain) {
    auto colours = [](std::vector<std::string_view> values) {
        ScreenBuilder b("colours", 4, 20);
        for (size_t i = 0; i < values.size(); ++i)
            b.field("c" + std::to_string(i + 1), static_cast<int>(i) + 1, 1, 8).value(1, values[i]);
        return b.bytes();
    };
    const std::vector<uint8_t> before = colours({"Cyan", "Blue"});
    const std::vector<uint8_t> after = colours({"Cyan", "Blue", "Green"});
    ASSERT_EQ(memform_add("colours", before.data(), static_cast<long>(before.size())), 0);
    open(ScreenBuilder("menus").field("menu", 2, 2, 10).option_menu(0, 0, "colours"));
    ASSERT_NE(optmnu_items_build(field(1), 1), nullptr);  // as the screen's opening does
    ost_test::FakePiOptionLists lists;
    make(1);
    PiFieldDisplay* display = pi_elem_display(element(1));
    ASSERT_NE(display, nullptr);
    lists.fill(display);
    EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Cyan", "Blue"}));

    // The screen changes: the list was read once and stays.
    memform_clear();
    ASSERT_EQ(memform_add("colours", after.data(), static_cast<long>(after.size())), 0);
    lists.fill(display);
    EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Cyan", "Blue"}));

    EXPECT_EQ(sm_n_upd_select("menu"), 0);
    EXPECT_EQ(display->array->flags & PI_ARRAY_OPT_BUILT, 0U);
    lists.fill(display);
    EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Cyan", "Blue", "Green"}));
    EXPECT_NE(display->array->flags & PI_ARRAY_OPT_BUILT, 0U);

    memform_clear();
    EXPECT_EQ(sm_upd_select(1), -1);
    EXPECT_NE(display->array->flags & PI_ARRAY_OPT_BUILT, 0U) << "the widget keeps its mark";
}

using ListSelectionTest = OptionMenuTest;

// A list selection event read off the queue and carried out as the input
// loop does.
void run_select_event(ScreenRecord* screen, int field_number) {
    ASSERT_EQ(pi_event_post_select(screen, field_number), 0);
    const int code = pi_inputq_pop();
    ASSERT_EQ(code, PI_EV_SELECT);
    ASSERT_EQ(pi_event_decode(code), 0);
    pi_key_change(code);
}

TEST_F(ListSelectionTest, AcceptedSelectionIsReadAppliedAndFreed) {
    ScreenBuilder b("lists");
    b.field("colour", 2, 2, 8).array(3).widget(WT_LIST_BOX);
    b.value(1, "red").value(2, "green").value(3, "blue");
    b.group("g", 0, {1});
    open(b);
    make(1);
    fake.clear_log();
    widgets.selection = {2, 3};
    widgets.selection_word = 0x5A17;
    run_select_event(screen, 1);
    EXPECT_EQ(field(1)->list_word, 0x5A17) << "the driver's word is kept with the field";
    EXPECT_EQ(fake.ops({PI_OP_LIST_SELECTION, PI_OP_WIDGET_CHECK}),
              (std::vector<int>{PI_OP_LIST_SELECTION, PI_OP_LIST_SELECTION}));
    const std::vector<ost_test::FakePiCall> reads = fake.calls_of(PI_OP_LIST_SELECTION);
    EXPECT_EQ(reads[0].arg, 0);
    EXPECT_EQ(reads[1].arg, 1);
    EXPECT_EQ(fld_elem_bitop(field(1), 2, BIT_TST, N_SELECTED), 1);
    EXPECT_EQ(fld_elem_bitop(field(1), 3, BIT_TST, N_SELECTED), 1);
    EXPECT_EQ(fld_elem_bitop(field(1), 1, BIT_TST, N_SELECTED), 0);
}

TEST_F(ListSelectionTest, RefusedOneOfChoicePutsTheWidgetBack) {
    ScreenBuilder b("lists");
    b.field("colour", 2, 2, 8).array(3).widget(WT_LIST_BOX);
    b.value(1, "red").value(2, "green").value(3, "blue");
    b.group("g", GP_SINGLE, {1});
    b.selected({1});
    open(b);
    make(1);
    PiFieldDisplay* display = pi_elem_display(element(1));
    std::vector<std::pair<int, int>> checks;  // (occurrence, state)
    fake.handle(PI_OP_WIDGET_CHECK, [&checks, display](int state, void* data) {
        const auto* record = static_cast<PiWidgetCheck*>(data);
        EXPECT_EQ(record->display, display);
        checks.emplace_back(record->occurrence, state);
        return 0;
    });
    // Two choices in a group of exactly one: the group cannot take both.
    widgets.selection = {2, 3};
    widgets.selection_word = 0x5A17;
    run_select_event(screen, 1);
    EXPECT_EQ(field(1)->list_word, 0) << "a refused selection keeps no word";
    int first = 0;
    const int selected_field = xi_field_group_first_selected(field(1), &first);
    ASSERT_EQ(selected_field, 1);
    ASSERT_NE(first, 2);
    ASSERT_EQ(checks.size(), 2U);
    EXPECT_EQ(checks[0], std::make_pair(2, 0)) << "the listed occurrence shown unselected";
    EXPECT_EQ(checks[1], std::make_pair(first, 1)) << "the group's selected item shown selected";
    EXPECT_EQ(fake.calls_of(PI_OP_LIST_SELECTION).back().arg, 1) << "the selection is freed last";
}

}  // namespace

namespace {

using PlaceTest = ost_test::PiArrayFixture;

TEST_F(PlaceTest, FieldPlacedBeyondTheLastColumnEndsOnIt) {
    open(ScreenBuilder("place", 24, 80).field("name", 2, 2, 10).label(5, 5, "Label"));
    ElementRecord* e = element(1);
    const PiObjectRef ref{OBJ_KIND_WIDGET, 0, e->field};
    EXPECT_EQ(pi_object_place_at_pixels(&ref, 2000, 3 * 16 + 5), 0);
    EXPECT_EQ(e->column + e->field->length - 1, 80);
    EXPECT_EQ(e->line, 3);
    const char* column = addin_attr_text(&e->field->header, 15);
    const char* row = addin_attr_text(&e->field->header, 16);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(column, "250.00") << "the pixels asked, not the clamped cells";
    EXPECT_STREQ(row, "3.31");

    // A position that is negative as a 16-bit value counts as 0.
    EXPECT_EQ(pi_object_place_at_pixels(&ref, 0xFFF0, 0), 0);
    EXPECT_EQ(e->column, 1);
    EXPECT_EQ(e->line, 1);
}

TEST_F(PlaceTest, LabelMovesToTheCell) {
    open(ScreenBuilder("place", 24, 80).label(5, 5, "Label"));
    TextArea* label = screen->texts;
    ASSERT_NE(label, nullptr);
    const PiObjectRef ref{OBJ_KIND_LABEL, 0, label};
    EXPECT_EQ(pi_object_place_at_pixels(&ref, 10 * 8, 7 * 16), 0);
    EXPECT_EQ(label->column, 10);
    EXPECT_EQ(label->line, 7);
}

// A validation function that refuses occurrence 3 of any field.
int refuse_third(int, char*, int occurrence, int) { return occurrence == 3 ? 1 : 0; }

TEST_F(ListSelectionTest, ACheckListTakesBackARefusedChangeAndUnchecksItInTheWidget) {
    static InstalledFunction functions[] = {
        {"refuse_third", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(refuse_third)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_FIELD_FUNCS, functions, &count);
    ScreenBuilder b("lists");
    b.field("colour", 2, 2, 8).array(3).widget(WT_LIST_BOX).attr(ATTR_VALIDATION_FUNC, "refuse_third");
    b.value(1, "red").value(2, "green").value(3, "blue");
    b.group("g", 0, {1});  // any number selected
    open(b);
    make(1);
    PiFieldDisplay* display = pi_elem_display(element(1));
    std::vector<std::pair<int, int>> checks;  // (occurrence, state)
    fake.handle(PI_OP_WIDGET_CHECK, [&checks](int state, void* data) {
        checks.emplace_back(static_cast<PiWidgetCheck*>(data)->occurrence, state);
        return 0;
    });
    widgets.selection = {2, 3};
    widgets.selection_word = 0x5A17;
    run_select_event(screen, 1);
    int none = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &none);
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(fld_elem_bitop(field(1), 2, BIT_TST, N_SELECTED), 1) << "the accepted change stays";
    EXPECT_EQ(fld_elem_bitop(field(1), 3, BIT_TST, N_SELECTED), 0) << "the refused change is taken back";
    EXPECT_EQ(field(1)->list_word, 0) << "a refused selection keeps no word";
    EXPECT_EQ(checks, (std::vector<std::pair<int, int>>{{3, 0}})) << "only the refused occurrence is unchecked";
}


// A grid placed at pixels moves to the cell and gets its start measures
// only: a grid keeps no end measures.
TEST_F(PlaceTest, GridMovesAndGetsNoEndMeasures) {
    ScreenBuilder b("place", 24, 80);
    b.field("c1", 16, 6, 6).widget(2);
    b.grid(15, 1, 23, 45).grid_columns({1});
    open(b);
    BoxObject* grid = screen->boxes;
    ASSERT_NE(grid, nullptr);
    const PiObjectRef ref{OBJ_KIND_BOX, 0, grid};
    EXPECT_EQ(pi_object_place_at_pixels(&ref, 3 * 8, 2 * 16), 0);
    EXPECT_EQ(grid->left, 3);
    EXPECT_EQ(grid->top, 2);
    ASSERT_NE(addin_attr_text(&grid->header, 15), nullptr);
    EXPECT_STREQ(addin_attr_text(&grid->header, 15), "3.00");
    EXPECT_STREQ(addin_attr_text(&grid->header, 16), "2.00");
    EXPECT_EQ(addin_attr_text(&grid->header, 37), nullptr);
    EXPECT_EQ(addin_attr_text(&grid->header, 38), nullptr);
}

// The exported rebuild of an option list refuses what names no field.
TEST_F(OptionMenuTest, UpdSelectRefusesWhatNamesNoFieldOrHasNoWidget) {
    PiFieldDisplay* display = open_menu();
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(sm_upd_select(0), -1);
    EXPECT_EQ(sm_upd_select(-3), -1);
    EXPECT_EQ(sm_upd_select(42), -1);
    EXPECT_EQ(sm_n_upd_select("no_such_field"), -1);
    EXPECT_EQ(sm_e_upd_select("menu", 7), -1);
}


}  // namespace
