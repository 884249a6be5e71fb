// The test agent: the recording agent "assist" is loaded when the "QAP"
// option is on, the class functions are registered with it in their order,
// and the registered handlers answer through the agent's return calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "foundation/setup.h"
#include "interaction/grid.h"
#include "mswin/mwfield.h"
#include "mswin/mwgridhost.h"
#include "mswin/mwqap.h"
#include "pi/pidisplay.h"
#include "pi/pimouse.h"
#include "pi/xifield.h"
#include "platform/dynlib.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_mswin.h"
#include "sm_prop.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "tests/mswin/record/assist_record.h"

namespace {

// The record returned lives inside the agent library, so a test reads there what the driver's
// calls into that library left behind. It is one object for the whole process, which is why tests
// assign a fresh AssistRecord before they start the driver.
AssistRecord* assist() {
    // The static initialiser runs once per process. A failed load is therefore not tried again:
    // later calls find the same null, report the failure and return null.
    static void* library = [] {
        int error = 0;
        return dynlib_open(OST_ASSIST_RECORD, &error);
    }();
    // An EXPECT and a plain return are used because the ASSERT macros compile only in functions
    // returning void. The callers assert on the pointer instead.
    EXPECT_NE(library, nullptr) << dynlib_last_error_text();
    if (library == nullptr) return nullptr;
    return reinterpret_cast<AssistRecordAccess>(dynlib_symbol(library, "assist_record"))();
}

// Each value gets a start and a stop of its own. The registrations are looked at while the driver
// runs, the events after mswin_test_forget, because "terminate" can be the last event only once
// the shut-down has happened.
TEST(DriverAgent, TheOptionLoadsTheAgentAndItIsTerminatedAtShutdown) {
    AssistRecord* record = assist();
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* value;
        bool loads;
    };
    // "yes", "True" and "1" switch the agent on. "No", an empty value and "on" leave it off, so a
    // word that merely sounds affirmative is not enough.
    const Case cases[] = {{"yes", true}, {"True", true}, {"1", true}, {"No", false}, {"", false}, {"on", false}};
    ost_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        *record = AssistRecord{};
        mswin_test_fresh();
        const std::string ini = dir.write("q.ini", std::string("[Ostrivans Options]\nQAP=") + c.value + "\n");
        ASSERT_EQ(mswin_test_start(ini.c_str()), 0);
        EXPECT_EQ(mw_qap_wanted(), c.loads);
        EXPECT_EQ(record->registrations.empty(), !c.loads);
        mswin_test_forget();
        if (c.loads) {
            // front() and back() are undefined on an empty vector, so this must stop the test
            // before they are reached.
            ASSERT_FALSE(record->events.empty());
            EXPECT_EQ(record->events.front(), "init 2");
            EXPECT_EQ(record->events.back(), "terminate");
        } else {
            // With the option off the agent is not called at all, not even to be terminated.
            EXPECT_TRUE(record->events.empty());
        }
    }
}

// The four classes fill the record as consecutive blocks: Control at 0 to 26, ChildWin at 27 to
// 53, MainWin at 54 to 80 and CustomWin at 81 to 104. The fixed indices below rest on this layout,
// so a function added or moved in a class shifts them.
TEST(DriverAgent, RegistrationsComeInOrderWithARoutingCallAfterEachWindowClass) {
    AssistRecord* record = assist();
    ASSERT_NE(record, nullptr);
    *record = AssistRecord{};
    mswin_test_fresh();
    ost_test::TempDir dir;
    ASSERT_EQ(mswin_test_start(dir.write("q.ini", "[Ostrivans Options]\nQAP=Yes\n").c_str()), 0);
    // The whole list is compared, which also shows that CustomWin gets no routing call and that
    // nothing is terminated while the driver still runs.
    EXPECT_EQ(record->events, (std::vector<std::string>{"init 2", "route Control", "route ChildWin", "route MainWin"}));
    const auto count = [&](const char* name) {
        return std::count_if(record->registrations.begin(), record->registrations.end(),
                             [&](const AssistRegistration& r) { return r.class_name == name; });
    };
    EXPECT_EQ(count("Control"), 27);
    EXPECT_EQ(count("ChildWin"), 27);
    EXPECT_EQ(count("MainWin"), 27);
    EXPECT_EQ(count("CustomWin"), 24);
    // 3 * 27 + 24 = 105. This is an ASSERT because the code below indexes the vector up to 104
    // without further checks.
    ASSERT_EQ(record->registrations.size(), 105u);
    // The classes follow one another; the same names in the same order.
    for (size_t k = 0; k < 27; ++k) {
        EXPECT_EQ(record->registrations[k].class_name, "Control");
        // Names are compared between Control and ChildWin, handlers between ChildWin and MainWin.
        // For k = 5 the entries are 5, 32 and 59: the first two must have one name, the last two
        // one handler.
        EXPECT_EQ(record->registrations[27 + k].function, record->registrations[k].function);
        EXPECT_EQ(record->registrations[54 + k].handler, record->registrations[27 + k].handler);
    }
    // The first three functions share their handlers in all three classes.
    for (size_t k = 0; k < 3; ++k) EXPECT_EQ(record->registrations[k].handler, record->registrations[27 + k].handler);
    // Entry 3 is Control's prop_get_int and entry 30 is ChildWin's. From here the handlers differ,
    // because a Control window answers for its field and a ChildWin or MainWin window for its
    // screen.
    EXPECT_NE(record->registrations[3].handler, record->registrations[30].handler);
    const AssistRegistration& first = record->registrations[0];
    EXPECT_EQ(first.function, "get_sm_base");
    EXPECT_EQ(first.returns, 19);
    EXPECT_TRUE(first.arguments.empty());
    // Entry 13 takes a property and a text, so its second type differs from its first. That makes
    // it a good probe for the order of the arguments.
    const AssistRegistration& set_str = record->registrations[13];
    EXPECT_EQ(set_str.function, "prop_set_str");
    EXPECT_EQ(set_str.arguments, (std::vector<int>{273, 275}));
    // Entry 26 is the last of Control's block and has the longest argument list, four integers and
    // then the value.
    const AssistRegistration& core = record->registrations[26];
    EXPECT_EQ(core.function, "pr_set_x_m_dbl");
    EXPECT_EQ(core.arguments, (std::vector<int>{273, 273, 273, 273, 274}));
    std::vector<std::string> grid;
    for (size_t k = 81; k < 105; ++k) grid.push_back(record->registrations[k].function);
    EXPECT_EQ(grid, (std::vector<std::string>{
                        "get_cell_text", "get_row_text", "set_cell_text", "get_column_count", "get_column_name",
                        "get_current_column", "get_current_row", "get_onscreen_row_count", "get_total_row_count",
                        "is_cell_empty", "set_current_cell", "set_current_row", "prop_get_int", "prop_get_str",
                        "prop_get_dbl", "prop_set_int", "prop_set_str", "prop_set_dbl", "prop_col_get_int",
                        "prop_col_get_str", "prop_col_get_dbl", "prop_col_set_int", "prop_col_set_str",
                        "prop_col_set_dbl"}));
    // Entry 82 is get_row_text, the second of CustomWin's block. It has a return type of its own
    // because it hands back a list in several answers, where the others give one.
    EXPECT_EQ(record->registrations[82].returns, 147);
    mswin_test_forget();
}

// Every class function's return type and argument types, row by row: the
// 27 of Control (the same for ChildWin and MainWin) and the 24 of CustomWin.
TEST(DriverAgent, EachClassFunctionIsRegisteredWithItsTypes) {
    struct Row {
        const char* function;
        int returns;
        std::vector<int> arguments;
    };
    constexpr int I = 273, R = 274, S = 275;
    // The rows follow a pattern that helps when one is added. Getters return 17, 19 or 18 for int,
    // str and dbl, while setters return 17 whatever they write. An "_x" or "_m" form takes one
    // integer more than the plain one, the "x_m" form three more, and a setter's value comes last.
    const std::vector<Row> window_rows = {
        {"get_sm_base", 19, {}},
        {"prop_error", 17, {}},
        {"pr_err_msg", 17, {I}},
        {"prop_get_int", 17, {I}},
        {"prop_get_str", 19, {I}},
        {"prop_get_dbl", 18, {I}},
        {"prop_get_x_int", 17, {I, I}},
        {"prop_get_x_str", 19, {I, I}},
        {"prop_get_x_dbl", 18, {I, I}},
        {"prop_get_m_int", 17, {I, I}},
        {"prop_get_m_str", 19, {I, I}},
        {"prop_get_m_dbl", 18, {I, I}},
        {"prop_set_int", 17, {I, I}},
        {"prop_set_str", 17, {I, S}},
        {"prop_set_dbl", 17, {I, R}},
        {"prop_set_x_int", 17, {I, I, I}},
        {"prop_set_x_str", 17, {I, I, S}},
        {"prop_set_x_dbl", 17, {I, I, R}},
        {"prop_set_m_int", 17, {I, I, I}},
        {"prop_set_m_str", 17, {I, I, S}},
        {"prop_set_m_dbl", 17, {I, I, R}},
        {"pr_get_x_m_int", 17, {I, I, I, I}},
        {"pr_get_x_m_str", 19, {I, I, I, I}},
        {"pr_get_x_m_dbl", 18, {I, I, I, I}},
        {"pr_set_x_m_int", 17, {I, I, I, I, I}},
        {"pr_set_x_m_str", 17, {I, I, I, I, S}},
        {"pr_set_x_m_dbl", 17, {I, I, I, I, R}},
    };
    // The plain property functions take the same arguments as those of the window classes. The
    // "prop_col" ones have one more integer in front, the column.
    const std::vector<Row> grid_rows = {
        {"get_cell_text", 19, {I, I}},
        {"get_row_text", 147, {I}},
        {"set_cell_text", 17, {I, I, S}},
        {"get_column_count", 17, {}},
        {"get_column_name", 19, {I}},
        {"get_current_column", 17, {}},
        {"get_current_row", 17, {}},
        {"get_onscreen_row_count", 17, {}},
        {"get_total_row_count", 17, {}},
        {"is_cell_empty", 17, {I, I}},
        {"set_current_cell", 17, {I, I}},
        {"set_current_row", 17, {I}},
        {"prop_get_int", 17, {I}},
        {"prop_get_str", 19, {I}},
        {"prop_get_dbl", 18, {I}},
        {"prop_set_int", 17, {I, I}},
        {"prop_set_str", 17, {I, S}},
        {"prop_set_dbl", 17, {I, R}},
        {"prop_col_get_int", 17, {I, I}},
        {"prop_col_get_str", 19, {I, I}},
        {"prop_col_get_dbl", 18, {I, I}},
        {"prop_col_set_int", 17, {I, I, I}},
        {"prop_col_set_str", 17, {I, I, S}},
        {"prop_col_set_dbl", 17, {I, I, R}},
    };
    AssistRecord* record = assist();
    ASSERT_NE(record, nullptr);
    *record = AssistRecord{};
    mswin_test_fresh();
    ost_test::TempDir dir;
    ASSERT_EQ(mswin_test_start(dir.write("q.ini", "[Ostrivans Options]\nQAP=1\n").c_str()), 0);
    ASSERT_EQ(record->registrations.size(), 3 * window_rows.size() + grid_rows.size());
    // The index runs on through all four classes and is not reset, so the loop checks the order of
    // the classes as well as that of the functions. CustomWin's rows start at k = 81.
    size_t k = 0;
    for (const char* class_name : {"Control", "ChildWin", "MainWin", "CustomWin"}) {
        // The name is turned into a std::string because == on two char pointers would compare
        // addresses, not texts.
        const std::vector<Row>& rows = std::string(class_name) == "CustomWin" ? grid_rows : window_rows;
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(class_name) + "." + row.function);
            const AssistRegistration& got = record->registrations[k++];
            EXPECT_EQ(got.class_name, class_name);
            EXPECT_EQ(got.function, row.function);
            EXPECT_EQ(got.returns, row.returns);
            EXPECT_EQ(got.arguments, row.arguments);
            EXPECT_NE(got.handler, nullptr);
        }
    }
    mswin_test_forget();
}

// The handlers on the windows of a program run with the agent.
class DriverAgentCalls : public ::testing::Test {
protected:
    // Runs the program with the agent on, its start screen holding
    // the field "name"; the checks run when it waits for input.
    void run_with(const std::function<void()>& checks) {
        // The default screen has a single field called "name" that holds "Smith". The tests that
        // need no grid run on it.
        run_with(ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 12).value(1, "Smith").bytes(), checks);
    }
    // The checks run inside the program's input loop, since the windows exist only while it runs.
    // A skip or failed ASSERT in here returns from this function alone, not from the test that
    // called it, so nothing that depends on the run should follow the call.
    void run_with(const std::vector<uint8_t>& image, const std::function<void()>& checks) {
        if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
        record_ = assist();
        ASSERT_NE(record_, nullptr);
        *record_ = AssistRecord{};
        mswin_test_fresh();
        ost_test::TempDir dir;
        const std::string ini = dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\nQAP=yes\n");
        winsys::Script steps;
        // A failed ASSERT in this step or in the checks leaves just that lambda. The Escape queued
        // behind it still ends the program, so one failure does not leave the run waiting for
        // input.
        steps.check([&] {
            form_window_ = sm_mw_drawingarea();
            widget_window_ = sm_mwn_widget("name");
            ASSERT_NE(form_window_, nullptr);
            ASSERT_EQ(record_->registrations.size(), 105u);
            checks();
        });
        // Escape closes the start screen, which lets the program end by itself with the result 0
        // expected below.
        steps.key(VK_ESCAPE);
        EXPECT_EQ(mswin_run_program(image, {"-ini", ini, "start"}, mswin_when_ready(steps)).result, 0);
        mswin_test_forget();
        // The last event is read after mswin_test_forget, when the driver has been shut down.
        EXPECT_EQ(record_->events.back(), "terminate");
    }
    // Calls the class function on the window; the answers it handed back.
    std::vector<std::string> call(const char* class_name, const char* function, HWND window,
                                  std::vector<MwQapArgument> arguments) {
        // The class is part of the search because a name alone is ambiguous: prop_get_int is
        // registered for all four classes. Within one class the names are distinct, so at most one
        // entry matches.
        const AssistRegistration* found = nullptr;
        for (const AssistRegistration& r : record_->registrations)
            if (r.class_name == class_name && r.function == function) found = &r;
        EXPECT_NE(found, nullptr) << class_name << "." << function;
        // An unknown function yields no answers, so the caller's comparison fails too, and the
        // null entry is not used.
        if (found == nullptr) return {};
        // The record gathers answers across calls. Without the clear, a test would see those of
        // its earlier calls as well.
        record_->answers.clear();
        // The window travels as a 32-bit number. Windows handles have no more than 32 significant
        // bits even in a 64-bit process, so the cast loses nothing. A null window becomes 0.
        MwQapCall record{static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), 0, 0, arguments.data()};
        const int result = found->handler(&record);
        // With the answers cleared, a handler that answers once must return 1, and get_row_text
        // answering "list" and "end" must return 2.
        EXPECT_EQ(result, static_cast<int>(record_->answers.size())) << "the handler answers its return call's result";
        return record_->answers;
    }
    static MwQapArgument integer(int value) {
        // The braces zero the whole argument first, so whatever is not set here has a defined
        // value.
        MwQapArgument a{};
        a.value.integer = value;
        return a;
    }
    static MwQapArgument text(const char* value) {
        MwQapArgument a{};
        a.value.text = value;
        return a;
    }
    // This points into the agent library and is not owned by the fixture. The two windows below
    // are fetched anew in each run and are valid only during its checks.
    AssistRecord* record_ = nullptr;
    HWND form_window_ = nullptr;
    HWND widget_window_ = nullptr;
};

TEST_F(DriverAgentCalls, AWidgetWindowAnswersItsFieldsProperties) {
    run_with([this] {
    // "name" is used twice here: as the property asked for and as the name of the field on the
    // screen. That is why reading the property on this widget answers "name".
    const int name = sm_prop_name_to_id("name");
    EXPECT_EQ(call("Control", "prop_get_str", widget_window_, {integer(name)}),
              std::vector<std::string>{"string name"});
    const ObjectId field = sm_prop_id("name");
    // The expected length is read straight from the runtime, so the test compares two ways to one
    // value and does not depend on the field's size.
    const int expected = sm_prop_get_int(field, sm_prop_name_to_id("length"));
    EXPECT_EQ(call("Control", "prop_get_int", widget_window_, {integer(sm_prop_name_to_id("length"))}),
              std::vector<std::string>{"int " + std::to_string(expected)});
    // A form window is no widget: the property call fails as on no object.
    const std::vector<std::string> none = call("Control", "prop_get_int", form_window_, {integer(name)});
    ASSERT_EQ(none.size(), 1u);
    EXPECT_NE(none[0], "int " + std::to_string(expected));
    });
}

TEST_F(DriverAgentCalls, AFormWindowSetsItsScreensProperties) {
    run_with([this] {
    const int title = sm_prop_name_to_id("title");
    // The title is set through ChildWin, checked on the screen itself and then read back through
    // MainWin on the same window. This shows that both classes reach the same screen.
    EXPECT_EQ(call("ChildWin", "prop_set_str", form_window_, {integer(title), text("Agent set")}),
              std::vector<std::string>{"int 0"});
    EXPECT_STREQ(sm_prop_get_str(sm_prop_id_screen("start", 0), title), "Agent set");
    EXPECT_EQ(call("MainWin", "prop_get_str", form_window_, {integer(title)}),
              std::vector<std::string>{"string Agent set"});
    // get_sm_base looks at no window, so it answers the base directory even for a null one.
    EXPECT_EQ(call("MainWin", "get_sm_base", nullptr, {}), std::vector<std::string>{std::string("string ") + setup_smbase()});
    // The core call: the agent's integers are registry flags, item, property and index.
    EXPECT_EQ(call("ChildWin", "pr_get_x_m_str", form_window_, {integer(0), integer(0), integer(title), integer(0)}),
              std::vector<std::string>{"string Agent set"});
    });
}

TEST_F(DriverAgentCalls, GridFunctionsOutsideAGrid) {
    run_with([this] {
    // On a window that is no grid the functions still answer, so the agent is not left without a
    // result. Note that 0 is also what set_current_row and set_current_cell answer on a grid; it
    // does not tell the caller that the grid was missing.
    EXPECT_EQ(call("CustomWin", "set_current_row", form_window_, {integer(3)}), std::vector<std::string>{"int 0"});
    EXPECT_EQ(call("CustomWin", "get_current_column", form_window_, {}), std::vector<std::string>{"int 0"});
    EXPECT_EQ(call("CustomWin", "is_cell_empty", form_window_, {integer(1), integer(1)}),
              std::vector<std::string>{"int 0"});
    // Here a 1 reports that no text was put, the same answer as for an empty cell of a real grid.
    EXPECT_EQ(call("CustomWin", "set_cell_text", form_window_, {integer(1), integer(1), text("x")}),
              std::vector<std::string>{"int 1"});
    // The list is opened and closed even when there are no columns to put between, so the agent
    // always gets a complete one in this case.
    EXPECT_EQ(call("CustomWin", "get_row_text", form_window_, {integer(1)}), (std::vector<std::string>{"list", "end"}));
    });
}

}  // namespace

namespace {

// An agent that lacks one entry point (in a process of its own: the agent
// is loaded once per process).
TEST(DriverAgentPartial, WithAnEntryPointMissingNothingIsRegistered) {
    // An agent already loaded by an earlier test would stand in for the partial one, so the test
    // can only say something in a process where that has not happened.
    if (dynlib_find_loaded("assist.dll") != nullptr) GTEST_SKIP() << "the whole agent is loaded in this process";
    int error = 0;
    void* library = dynlib_open(OST_ASSIST_PARTIAL, &error);
    ASSERT_NE(library, nullptr) << dynlib_last_error_text();
    AssistRecord* record = reinterpret_cast<AssistRecordAccess>(dynlib_symbol(library, "assist_record"))();
    ASSERT_NE(record, nullptr);
    mswin_test_fresh();
    ost_test::TempDir dir;
    ASSERT_EQ(mswin_test_start(dir.write("q.ini", "[Ostrivans Options]\nQAP=yes\n").c_str()), 0);
    EXPECT_TRUE(record->registrations.empty());
    mswin_test_forget();
    // This is read after the shut-down, so it also covers a termination call that would have no
    // matching initialisation.
    EXPECT_TRUE(record->events.empty()) << "neither initialised nor terminated";
}

}  // namespace

namespace {

// A grid of two member columns (titles "Alpha" and "Beta", three rows) below
// a field of its own.
std::vector<uint8_t> grid_screen(int row_titles = 0) {
    // Each element of an array takes a field number of its own: "name" is 1, the three elements of
    // "a" are 2 to 4 and those of "b" are 5 to 7. The grid's columns are named by their first
    // elements, hence {2, 5} below. A field put in before them would shift these numbers.
    ost_test::ScreenBuilder b("start", 12, 40);
    b.field("name", 1, 2, 12);
    b.field("a", 4, 2, 6).array(3).widget(2).attr(92, "Alpha");
    // Each text names its column and row, such as "v2" or "w3", so an answer taken from the wrong
    // cell is recognised at once.
    for (int k = 1; k <= 3; ++k) b.value(k, "v" + std::to_string(k));
    b.field("b", 4, 12, 6).array(3).widget(2).attr(92, "Beta");
    for (int k = 1; k <= 3; ++k) b.value(k, "w" + std::to_string(k));
    ost_test::ScreenBuilder::GridSettings st;
    st.rows = 3;
    st.width = 16;
    st.column_titles = GRID_TITLES_TEXTS;
    // 0 gives no row titles, GRID_ROW_NUMBERS gives numbers, and a field number takes that field's
    // texts. With 2 the titles come from "a".
    st.row_titles = row_titles;
    b.grid(3, 1, 8, 30).grid_settings(st).grid_columns({2, 5});
    return b.bytes();
}

// The walk covers the form's direct children and picks the one with the grid's control id. It
// answers null when there is none, which the callers assert against.
HWND grid_window(HWND form) {
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == MW_GRID_CONTROL_ID) return child;
    return nullptr;
}

// An answer without the blanks round a string's text.
std::string trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // "string   zz  " becomes "string zz". For a blank text the loop above has already removed the
    // blank after the word too, so the prefix no longer matches and plain "string" is returned.
    // Answers of another kind lose just their trailing blanks.
    const std::string kind = "string ";
    if (text.compare(0, kind.size(), kind) == 0) {
        size_t at = kind.size();
        while (at < text.size() && text[at] == ' ') ++at;
        text = kind + text.substr(at);
    }
    return text;
}

TEST_F(DriverAgentCalls, GridCellsAndTheCurrentCell) {
    run_with(grid_screen(), [this] {
        HWND grid = grid_window(form_window_);
        ASSERT_NE(grid, nullptr);
        // Any number of answers other than one is turned into a mark such as "<2>", which equals
        // no expected text and shows the count in the failure message.
        const auto one = [&](const char* function, std::vector<MwQapArgument> arguments) {
            const std::vector<std::string> answers = call("CustomWin", function, grid, std::move(arguments));
            return answers.size() == 1 ? trimmed(answers[0]) : std::string("<") + std::to_string(answers.size()) + ">";
        };
        // For get_cell_text row 0 holds the column titles, and both the data rows and the member
        // columns count from 1.
        EXPECT_EQ(one("get_cell_text", {integer(0), integer(1)}), "string Alpha");
        EXPECT_EQ(one("get_cell_text", {integer(2), integer(2)}), "string w2");
        // get_column_name counts from 0, so 1 is "Beta" here, while column 1 of get_cell_text is
        // the "Alpha" column.
        EXPECT_EQ(one("get_column_name", {integer(1)}), "string Beta");
        EXPECT_EQ(one("get_column_count", {}), "int 2");
        // The row comes as one string per member column between "list" and "end".
        std::vector<std::string> row = call("CustomWin", "get_row_text", grid, {integer(3)});
        for (std::string& text : row) text = trimmed(text);
        EXPECT_EQ(row, (std::vector<std::string>{"list", "string v3", "string w3", "end"}));
        // The cursor in the field outside the grid.
        ASSERT_EQ(sm_n_fldno("name"), 1);
        // The cursor stands in field 1, outside the grid, and the answer is 0 as on a window
        // without a grid.
        EXPECT_EQ(one("get_current_column", {}), "int 0");
        EXPECT_EQ(one("set_current_row", {integer(2)}), "int 0");
        // (1, c) goes to the column's field; (3, c) to its occurrence 2.
        EXPECT_EQ(one("set_current_cell", {integer(1), integer(1)}), "int 0");
        // The column counts from 0 here, so 1 moves the cursor to "b".
        EXPECT_EQ(xi_screen_cur_field(scr_current()), sm_n_fldno("b"));
        EXPECT_EQ(one("get_current_column", {}), "int 1");
        // The row passed is one more than the occurrence reached, unlike in get_cell_text and
        // set_cell_text, where row 2 is occurrence 2.
        EXPECT_EQ(one("set_current_cell", {integer(3), integer(1)}), "int 0");
        EXPECT_EQ(sm_occur_no(), 2);
        // The column is given by the first argument, not by the cursor: column 0 is "a" although
        // the cursor is in "b".
        EXPECT_EQ(one("prop_col_get_str", {integer(0), integer(sm_prop_name_to_id("name"))}), "string a");
    });
}

TEST_F(DriverAgentCalls, ColumnZeroIsTheRowTitle) {
    // Row numbers, or the first member column's texts as titles.
    struct Case {
        int row_titles;
        int row;
        const char* text;
    };
    // In the last case there are no row titles, and the blank answer is cut down to "string" by
    // trimmed.
    const Case cases[] = {
        {GRID_ROW_NUMBERS, 2, "string 2"},
        {GRID_ROW_NUMBERS, 3, "string 3"},
        {2, 2, "string v2"},
        {2, 3, "string v3"},
        {0, 2, "string"},
    };
    // The row titles are part of the screen's image, so each case builds its own screen and runs
    // the whole program once.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row_titles) + " row " + std::to_string(c.row));
        run_with(grid_screen(c.row_titles), [&] {
            HWND grid = grid_window(form_window_);
            ASSERT_NE(grid, nullptr);
            const std::vector<std::string> answers =
                call("CustomWin", "get_cell_text", grid, {integer(c.row), integer(0)});
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(trimmed(answers[0]), c.text);
        });
    }
}

}  // namespace

namespace {

TEST(DriverAgent, ARefusedInitialisationRegistersNothing) {
    AssistRecord* record = assist();
    ASSERT_NE(record, nullptr);
    *record = AssistRecord{};
    // This must come after the record is reset, which would overwrite it, and before the start,
    // when the agent is asked.
    record->init_answer = 0;
    mswin_test_fresh();
    ost_test::TempDir dir;
    ASSERT_EQ(mswin_test_start(dir.write("q.ini", "[Ostrivans Options]\nQAP=yes\n").c_str()), 0);
    // The one event shows that the driver asks once and makes no routing calls after the refusal.
    EXPECT_EQ(record->events, std::vector<std::string>{"init 2"});
    EXPECT_TRUE(record->registrations.empty());
    mswin_test_forget();
    // The record outlives this test, so the refusal is taken back here.
    record->init_answer = 1;
}

TEST_F(DriverAgentCalls, SetCellTextPutsTheTextIntoTheCell) {
    run_with(grid_screen(), [this] {
        HWND grid = grid_window(form_window_);
        ASSERT_NE(grid, nullptr);
        // Row 2, column 1 is the second occurrence of "a". The next checks read the field itself,
        // so they show that the text reached the data and not just the grid's display.
        EXPECT_EQ(call("CustomWin", "set_cell_text", grid, {integer(2), integer(1), text("zz")}),
                  std::vector<std::string>{"int 0"});
        EXPECT_STREQ(sm_o_fptr(sm_n_fldno("a"), 2), "zz");
        EXPECT_STREQ(sm_o_fptr(sm_n_fldno("a"), 1), "v1") << "the other rows are left";
        // An empty cell has no item: nothing is put and the answer is 1.
        ASSERT_EQ(sm_o_putfield(sm_n_fldno("b"), 3, ""), 0);
        EXPECT_EQ(call("CustomWin", "set_cell_text", grid, {integer(3), integer(2), text("yy")}),
                  std::vector<std::string>{"int 1"});
        // The field is read again because the answer 1 alone would not show that it was left
        // unchanged.
        EXPECT_STREQ(sm_o_fptr(sm_n_fldno("b"), 3), "");
        // Reading the cell back through the agent shows that the grid gives the new text as well.
        const std::vector<std::string> shown = call("CustomWin", "get_cell_text", grid, {integer(2), integer(1)});
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(trimmed(shown[0]), "string zz");
    });
}

}  // namespace
