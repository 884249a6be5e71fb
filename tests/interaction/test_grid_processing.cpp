// Grid entry, row entry, row exit, exit and validation while keys are typed,
// logged by installed grid functions (kind 29), and the answers of the grid
// function call and of grid validation.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/exitchain.h"
#include "interaction/grid.h"
#include "interaction/selgroup.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/fieldindex.h"
#include "screens/occur.h"
#include "screens/tabdeck.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

constexpr int kEntry = 37;
constexpr int kExit = 50;
constexpr int kRowEntry = 94;
constexpr int kRowExit = 95;
constexpr int kValidation = 7;
constexpr int kMathEdit = 10;

ost_test::EventLog g_log;
GridRecord* g_grid = nullptr;

std::string event(const char* what, int field, int row, int flags) {
    char text[80];
    std::snprintf(text, sizeof text, "%s %d %d 0x%02x", what, field, row, flags);
    return text;
}

int g_entry(int field, int row, int flags) {
    g_log.add(event("entry", field, row, flags));
    return 0;
}
int g_exit(int field, int row, int flags) {
    g_log.add(event("exit", field, row, flags));
    return 0;
}
int g_rentry(int field, int row, int flags) {
    // The grid's current row follows before the function runs.
    g_log.add(event("rentry", field, row, flags) + " current " + std::to_string(gw_current_row(g_grid)));
    return 0;
}
int g_rexit(int field, int row, int flags) {
    g_log.add(event("rexit", field, row, flags));
    return 0;
}
int g_valid(int field, int row, int flags) {
    g_log.add(event("valid", field, row, flags));
    return 0;
}
int g_fail_stay(int field, int row, int flags) {
    g_log.add(event("fail", field, row, flags));
    return 1;
}
int g_fail_move(int field, int row, int flags) {
    g_log.add(event("fail and move", field, row, flags));
    sm_gofield(1);
    return 1;
}

// Refuses, but gives in after many calls so that a loop asking again and
// again ends and shows in the count rather than hanging.
int g_refusals = 0;
int g_refuse(int field, int row, int flags) {
    g_log.add(event("refused", field, row, flags));
    return ++g_refusals < 50 ? 1 : 0;
}

sm_ifunc as_ifunc(int (*f)(int, int, int)) { return reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(f)); }

class GridProcessingTest : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        inp_hooks_install();
        gw_hooks_install();
        g_log.clear();
        static InstalledFunction functions[] = {
            {"g_entry", as_ifunc(g_entry), 0, 0, 0, 0},       {"g_exit", as_ifunc(g_exit), 0, 0, 0, 0},
            {"g_rentry", as_ifunc(g_rentry), 0, 0, 0, 0},     {"g_rexit", as_ifunc(g_rexit), 0, 0, 0, 0},
            {"g_valid", as_ifunc(g_valid), 0, 0, 0, 0},       {"g_fail_stay", as_ifunc(g_fail_stay), 0, 0, 0, 0},
            {"g_fail_move", as_ifunc(g_fail_move), 0, 0, 0, 0}, {"g_refuse", as_ifunc(g_refuse), 0, 0, 0, 0},
        };
        int count = static_cast<int>(sizeof functions / sizeof functions[0]);
        sm_install(IK_GRID_FUNCS, functions, &count);
        screen_ = push(grid_builder());
        g_grid = gw_record(screen_->boxes);
        ASSERT_NE(g_grid, nullptr);
    }
    // "outside" the grid; the grid's columns "a" and "b", three rows;
    // "total" outside. As declared the fields are numbered 1, 2-4, 5-7
    // and 8; the built screen numbers them in screen order.
    static ScreenBuilder grid_builder() {
        ScreenBuilder::GridSettings st;
        st.rows = 3;
        st.width = 20;
        st.step = 2;
        ScreenBuilder b("grid", 16, 40);
        b.field("outside", 0, 1, 6)
            .field("a", 3, 3, 5).array(3).widget(2)
            .field("b", 3, 9, 5).array(3).widget(2)
            .field("total", 10, 1, 6)
            .grid(2, 2, 6, 23)
            .grid_settings(st)
            .grid_columns({2, 5})
            .attr(kEntry, "g_entry")
            .attr(kExit, "g_exit")
            .attr(kRowEntry, "g_rentry")
            .attr(kRowExit, "g_rexit")
            .attr(kValidation, "g_valid");
        return b;
    }
    void TearDown() override {
        int none = 0;
        sm_install(IK_GRID_FUNCS, nullptr, &none);
        g_grid = nullptr;
        InputTest::TearDown();
    }
    void set_attribute(int code, const char* text) { ASSERT_EQ(edit_put_str(&g_grid->grid->header.ext, code, text), 0); }
    // The field number of a field's element: the built screen has its
    // elements in screen order, where the cells of a grid row stand together.
    int cell(const char* name, int row = 1) const { return scr_field_by_name(name, screen_)->elements[row - 1].field_number; }

    ScreenRecord* screen_ = nullptr;
};

TEST_F(GridProcessingTest, EntryRowsAndExitRunInOrder) {
    ASSERT_EQ(sm_gofield(cell("outside")), 0);
    // Into a row 1, across to b row 1, on to a row 2, and back out.
    run({TAB, TAB, TAB, BACK, BACK, BACK});
    EXPECT_EQ(g_log.events(), std::vector<std::string>({
                                  "entry 2 0 0x85",
                                  "rentry 2 1 0x85 current 1",
                                  // TAB validates the field and with it the grid at its row:
                                  // from a row 1 and from b row 1 (field 3).
                                  "valid 2 1 0x00",
                                  "valid 3 1 0x00",
                                  "rexit 2 1 0x15",
                                  "rentry 2 2 0x85 current 2",
                                  "rexit 2 2 0x15",
                                  "rentry 2 1 0x85 current 1",
                                  // BACK from b row 1 to a row 1 stays in the row.
                                  "rexit 2 1 0x15",
                                  "exit 2 0 0x15",
                              }));
    EXPECT_EQ(current_field(), cell("outside"));
    EXPECT_EQ(screen_->current_grid, nullptr);
    EXPECT_EQ(screen_->grid_row, 0);
}

// A refused grid entry or row entry is asked once on arrival: the cursor
// stays where it arrived and the loop goes on reading keys.
TEST_F(GridProcessingTest, ARefusedEntryIsAskedOnceAndTheLoopReadsOn) {
    const struct {
        const char* what;
        int code;
        const char* kept;
    } cases[] = {
        {"grid entry", kEntry, "g_entry"},
        {"row entry", kRowEntry, "g_rentry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(cell("outside")), 0);
        run({});
        set_attribute(c.code, "g_refuse");
        g_refusals = 0;
        EXPECT_EQ(run({TAB, 'x'}).key, kEnd);
        EXPECT_EQ(g_refusals, 1);
        EXPECT_EQ(current_field(), cell("a"));
        EXPECT_EQ(value(cell("a")), "x");
        set_attribute(c.code, c.kept);
        sm_putfield(cell("a"), "");
    }
}

int card_exit(int, int) {
    g_log.add("card exit");
    return 0;
}

// Toward a field off the card that holds a grid, the chain leaves the grid
// row, then the grid, then the card.
TEST_F(GridProcessingTest, TheChainLeavesTheRowTheGridAndTheCardInTurn) {
    static InstalledFunction cards[] = {
        {"card_exit", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(card_exit)), 0, 0, 0, 0}};
    int one = 1;
    sm_install(IK_TAB_CARD_FUNCS, cards, &one);
    ScreenBuilder::GridSettings st;
    st.rows = 3;
    st.width = 20;
    ScreenBuilder b("carded", 16, 40);
    // As declared: the card 1, a 2-4, b 5-7, total 8.
    b.deck(1, 0, 9, 30).card("c1", "One").attr(TAB_CARD_EXIT_CODE, "card_exit");
    b.field("a", 3, 3, 5).array(3).widget(2).field("b", 3, 9, 5).array(3).widget(2).field("total", 12, 1, 6);
    b.grid(2, 2, 6, 23).grid_settings(st).grid_columns({2, 5}).on_card(1);
    b.attr(kExit, "g_exit").attr(kRowExit, "g_rexit");
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_gofield(scr_field_by_name("a", s)->elements[0].field_number), 0);
    run({});
    ASSERT_NE(inp_entered(s).card, nullptr);
    ASSERT_NE(inp_entered(s).grid_row, 0);
    g_log.clear();
    EXPECT_EQ(inp_exit_to(K_OTHER, 0, &scr_field_by_name("total", s)->elements[0]), 0);
    EXPECT_EQ(g_log.events().size(), 3u);
    if (g_log.events().size() == 3u) {
        EXPECT_EQ(g_log.events()[0].rfind("rexit", 0), 0u);
        EXPECT_EQ(g_log.events()[1].rfind("exit", 0), 0u);
        EXPECT_EQ(g_log.events()[2], "card exit");
    }
    EXPECT_EQ(inp_entered(s).card, nullptr);
    empty_slot(IK_TAB_CARD_FUNCS);
}

// Making a grid cell current makes its row the grid's current row, whether
// the cursor goes there by number or by key.
TEST_F(GridProcessingTest, TheCurrentCellsRowBecomesTheGridsCurrentRow) {
    struct Case {
        const char* what;
        const char* column;
        int row;
    };
    const Case cases[] = {
        {"the third row of the second column", "b", 3},
        {"the second row of the first column", "a", 2},
        {"back to the first row", "b", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_gofield(cell(c.column, c.row)), 0);
        EXPECT_EQ(g_grid->current_row, c.row);
    }
    ASSERT_EQ(sm_gofield(cell("a", 1)), 0);
    run({DARR});
    EXPECT_EQ(current_field(), cell("a", 2));
    EXPECT_EQ(g_grid->current_row, 2);
}

TEST_F(GridProcessingTest, TabMovesAcrossARowBeforeTheNextRow) {
    auto where = [this] {
        const ElementRecord* e = screen_->current_element;
        if (e == nullptr) return std::string("none");
        for (const char* name : {"outside", "a", "b", "total"}) {
            if (scr_field_by_name(name, screen_) == e->field) return name + (" " + std::to_string(fld_elem_occurrence(e)));
        }
        return std::string("?");
    };
    ASSERT_EQ(sm_gofield(cell("outside")), 0);
    const struct {
        int key;
        const char* to;
    } steps[] = {{TAB, "a 1"},   {TAB, "b 1"},  {TAB, "a 2"},  {TAB, "b 2"},  {TAB, "a 3"},
                 {TAB, "b 3"},   {TAB, "total 1"}, {BACK, "b 3"}, {BACK, "a 3"}, {BACK, "b 2"}};
    for (const auto& step : steps) {
        run({step.key});
        EXPECT_EQ(where(), step.to);
    }
}

TEST_F(GridProcessingTest, FunctionCallAnswersAndValidation) {
    struct Case {
        const char* what;
        const char* function;
        int want_call;
        int want_validate;
    };
    const Case cases[] = {
        {"success in place", "g_valid", GRID_FN_OK, 0},
        {"failure in place", "g_fail_stay", GRID_FN_FAILED, -1},
        {"failure that moves the cursor", "g_fail_move", GRID_FN_FAILED_MOVED, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_attribute(kValidation, c.function);
        ASSERT_EQ(sm_gofield(cell("b", 2)), 0);
        EXPECT_EQ(grid_fn_call(g_grid, kValidation, cell("b", 2), 2, 0, 0), c.want_call);
        ASSERT_EQ(sm_gofield(cell("b", 2)), 0);
        EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("b", 2)), 0), c.want_validate);
        EXPECT_EQ(grid_fld_validate(cell("b", 2), 0), c.want_validate);
    }
    // A field outside the grid: nothing to validate.
    EXPECT_EQ(grid_fld_validate(cell("outside"), 0), 0);
}

TEST_F(GridProcessingTest, ValidationGuardSkipsEverything) {
    set_attribute(kValidation, "g_fail_stay");
    set_attribute(kMathEdit, "total = 1 / 0");
    *grid_validation_guard(scr_field_by_name("a", screen_)) = 1;
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a", 2)), 0), 0);
    EXPECT_TRUE(g_log.events().empty());
    EXPECT_EQ(grid_validation_guard(scr_field_by_name("outside", screen_)), nullptr);
}

TEST_F(GridProcessingTest, ValidatingTheWholeGridStartsAtItsFirstColumn) {
    set_attribute(kMathEdit, "total = 6 * 7");
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("b", 3)), 3), 0);
    EXPECT_EQ(g_log.events(), std::vector<std::string>({"valid 2 0 0x03"}));
    EXPECT_EQ(value(cell("total")), "42");
}

TEST_F(GridProcessingTest, ValidatingTheGridBoxValidatesTheGrid) {
    const ObjectId box = pr_id_of(0, OBJ_KIND_BOX, g_grid->grid);
    set_attribute(kValidation, "g_fail_stay");
    EXPECT_EQ(sm_validate(box), -1);
    EXPECT_EQ(g_log.events(), std::vector<std::string>({"fail 2 1 0x04"}));
    set_attribute(kValidation, "g_valid");
    EXPECT_EQ(sm_validate(box), 0);
}

TEST_F(GridProcessingTest, AFailingMathEditFailsValidation) {
    set_attribute(kMathEdit, "total = 1 / 0");
    run({});
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a")), 0), -1);
}

TEST_F(GridProcessingTest, TheExitChainValidatesTheGridOnlyWhenAskedTo) {
    // The grid is validated on leaving it exactly when the chain validates,
    // whether or not it stops after a refused field exit.
    struct Case {
        int only_field, validate;
        bool validated;
    };
    const Case cases[] = {{0, 0, false}, {1, 0, false}, {0, 1, true}, {1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "only field " << c.only_field << ", validate " << c.validate);
        ASSERT_EQ(sm_gofield(cell("a", 2)), 0);
        run({});
        g_log.clear();
        EXPECT_EQ(inp_exit_to(K_OTHER, c.only_field, scr_element_of(screen_, cell("outside")), c.validate), 0);
        const std::vector<std::string> events = g_log.events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back(), "exit 2 0 0x15");
        const bool grid_validated = std::find(events.begin(), events.end(), "valid 2 1 0x05") != events.end();
        EXPECT_EQ(grid_validated, c.validated);
        EXPECT_EQ(screen_->current_grid, nullptr);
    }
}

TEST_F(GridProcessingTest, RowExitTwiceAnswersZeroTheSecondTime) {
    set_attribute(kRowExit, "g_fail_stay");
    ASSERT_EQ(sm_gofield(cell("a", 2)), 0);
    screen_->current_grid = g_grid;
    screen_->grid_row = 2;
    EXPECT_EQ(grid_row_exit(K_OTHER, 0), GRID_FN_FAILED);
    EXPECT_EQ(grid_row_exit(K_OTHER, 0), 0);
    EXPECT_EQ(g_log.events(), std::vector<std::string>({"fail 2 2 0x15"}));
    screen_->current_grid = nullptr;
}

TEST_F(GridProcessingTest, WithoutFunctionsEverythingAnswersZero) {
    for (int code : {kEntry, kExit, kRowEntry, kRowExit, kValidation}) set_attribute(code, nullptr);
    ASSERT_EQ(sm_gofield(cell("a", 2)), 0);
    EXPECT_EQ(grid_entry(K_OTHER, 0), 0);
    EXPECT_EQ(grid_row_entry(K_OTHER, 0), 0);
    EXPECT_EQ(screen_->grid_row, 2);
    EXPECT_EQ(grid_row_exit(K_OTHER, 0), 0);
    EXPECT_EQ(grid_exit(K_OTHER, 1), 0);
    EXPECT_TRUE(g_log.events().empty());
}

TEST_F(GridProcessingTest, DeletingTheGridTheCursorIsInRunsItsExits) {
    // Deleting the grid box runs the row exit and the grid exit when the
    // cursor is in that grid, and the screen lets go of the grid: leaving
    // the cells afterwards runs no grid exit on the freed grid.
    struct Case {
        const char* what;
        std::vector<int> keys;  // from "outside"
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"cursor in the grid, row 2", {TAB, TAB, TAB}, {"rexit 2 2 0x15", "exit 2 0 0x15"}},
        {"cursor outside the grid", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen_ = push(grid_builder());
        g_grid = gw_record(screen_->boxes);
        ASSERT_NE(g_grid, nullptr);
        ASSERT_EQ(sm_gofield(cell("outside")), 0);
        run(c.keys);
        g_log.clear();
        ASSERT_EQ(sm_obj_delete_id(pr_id_of(0, OBJ_KIND_BOX, g_grid->grid)), 0);
        g_grid = nullptr;
        EXPECT_EQ(g_log.events(), c.want);
        EXPECT_EQ(screen_->current_grid, nullptr);
        EXPECT_EQ(screen_->grid_row, 0);
        g_log.clear();
        run({TAB, TAB});
        EXPECT_TRUE(g_log.events().empty());
    }
}

int g_hook_answer = 0;

void log_debugger(int event, int step, const void*) {
    if (event == 12) g_log.add("debugger " + std::to_string(step));
}
// The add-on hook's grid steps: (op, grid box, element, row, flags).
int log_grid_hook(int op, void* grid, ...) {
    std::va_list values;
    va_start(values, grid);
    auto* element = va_arg(values, ElementRecord*);
    const int row = va_arg(values, int);
    va_end(values);
    g_log.add("grid hook " + std::to_string(op) + " " + std::to_string(element != nullptr ? element->field_number : 0) +
              " " + std::to_string(row));
    return g_hook_answer;
}
int log_change(int request, long flags, long field, long row, void*) {
    if (request == 8) g_log.add(event("change", static_cast<int>(field), static_cast<int>(row), static_cast<int>(flags)));
    return 0;
}

TEST_F(GridProcessingTest, NotificationsComeInTheirOrderAndTheGridHookAnswers) {
    ScrWindowHooks& hooks = scr_window_hooks();
    const ScrWindowHooks saved = hooks;
    hooks.debugger = log_debugger;
    hooks.addon_event = log_grid_hook;
    const TmRequestHook saved_change = tm_request_hook;
    tm_request_hook = log_change;
    set_attribute(kMathEdit, "total = 2");
    ASSERT_EQ(sm_gofield(cell("a", 2)), 0);
    g_log.clear();
    g_hook_answer = 0;
    EXPECT_EQ(grid_entry(K_OTHER, 0), 0);
    EXPECT_EQ(grid_row_entry(K_OTHER, 0), 0);
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a", 2)), 0), 0);
    EXPECT_EQ(grid_row_exit(K_OTHER, 0), 0);
    EXPECT_EQ(grid_exit(K_OTHER, 0), 0);
    EXPECT_EQ(g_log.events(), std::vector<std::string>({
                                  "debugger 0",
                                  "grid hook 8 2 1",
                                  "entry 2 0 0x85",
                                  "debugger 2",
                                  "grid hook 11 " + std::to_string(cell("a", 2)) + " 2",
                                  "change 2 2 0x85",
                                  "rentry 2 2 0x85 current 2",
                                  "debugger 4",
                                  "grid hook 10 " + std::to_string(cell("a", 2)) + " 2",
                                  "valid " + std::to_string(cell("a", 2)) + " 2 0x00",
                                  "debugger 5",
                                  "debugger 3",
                                  "rexit 2 2 0x15",
                                  "grid hook 12 " + std::to_string(cell("a", 2)) + " 2",
                                  "debugger 1",
                                  "exit 2 0 0x15",
                                  "grid hook 9 2 1",
                              }));
    // A non-zero answer of the grid hook is the answer of entry; a negative
    // one fails validation before the grid's function runs.
    g_log.clear();
    g_hook_answer = -3;
    EXPECT_EQ(grid_entry(K_OTHER, 0), -3);
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a", 2)), 0), -1);
    EXPECT_EQ(std::count(g_log.events().begin(), g_log.events().end(), "valid " + std::to_string(cell("a", 2)) + " 2 0x00"),
              0);
    g_hook_answer = 0;
    tm_request_hook = saved_change;
    hooks = saved;
    screen_->current_grid = nullptr;
}

TEST_F(GridProcessingTest, AGridsZelTextValidatesIt) {
    // Attribute 40 runs as Zel with the field number, row and flags; a
    // non-zero return fails validation.
    set_attribute(kValidation, nullptr);
    const char* lines[] = {"parms f, r, k", "if r == 2", "  return 1", "return 0"};
    int n = 0;
    for (const char* line : lines)
        ASSERT_EQ(edit_put_at(&g_grid->grid->header.ext, ED_ZEL_SOURCE, -1, ++n, line,
                              static_cast<int>(std::strlen(line)) + 1),
                  0);
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a", 2)), 0), -1);
    EXPECT_EQ(grid_validate(scr_element_of(screen_, cell("a", 3)), 0), 0);
}

}  // namespace
}  // namespace input_test
