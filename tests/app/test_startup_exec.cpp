// The screen-manager start-up and shut-down in order (with the program's
// wiring), the program's choice of start screen, and the application
// executive's control strings and keys, in one process that starts the screen
// manager once over a scripted terminal (the runtime's own message, video and
// key files from the build's base directory).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/wiring.h"
#include "foundation/executive.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/libscreen.h"
#include "foundation/msgdisplay.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/starthooks.h"
#include "foundation/startup.h"
#include "foundation/xcommands.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_lib.h"
#include "sm_option.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "sm_prop.h"
#include "sm_setup.h"
#include "sm_window.h"
#include "support/newlibrary.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "zel/zelstmt.h"

namespace {

using ost_test::EventLog;
using ost_test::ScreenBuilder;
using ost_test::ScriptTerminal;

EventLog g_log;
ScriptTerminal* g_term = nullptr;

// The terminal-I/O hook: every operation logged, then the scripted terminal.
int logging_device(int operation, int value, void* data) {
    if (operation != TIO_PUTC && operation != TIO_READ_KEY && operation != TIO_WAIT &&
        operation != TIO_READ_INPUT_KEY)
        g_log.add("io " + std::to_string(operation) + ":" + std::to_string(value));
    return g_term->hook(operation, value, data);
}

int startup_hook(char*) {
    g_log.add("startup hook");
    return 0;
}
int reset_hook() {
    g_log.add("reset hook");
    return 0;
}
void terminal_state(int operation, int) { g_log.add("state " + std::to_string(operation)); }

// The program's wiring, each of its steps logged before it runs.
SmStartHooks g_wiring;
void run_logged(const char* name, void (*step)()) {
    g_log.add(std::string("upper ") + name);
    if (step != nullptr) step();
}
void install_logged_wiring() {
    ost_wiring_install();
    SmStartHooks logged;
    logged.first_start = [] { run_logged("first start", g_wiring.first_start); };
    logged.started = [] { run_logged("started", g_wiring.started); };
    logged.ending = [] { run_logged("ending", g_wiring.ending); };
    logged.screens_closed = [] { run_logged("screens closed", g_wiring.screens_closed); };
    logged.presentation_ending = [] { run_logged("presentation ending", g_wiring.presentation_ending); };
    g_wiring = sm_start_hooks_set(logged);
}

// Starts the screen manager once for the whole program, recording the order.
class ScreenManagerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        ost_test::use_build_runtime_files();
        static ScriptTerminal term(25, 80);
        g_term = &term;
        term.install();
        os_hooks.device = logging_device;
        InstalledFunction start{"start", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(startup_hook)), 0,
                                0, 0, 0};
        InstalledFunction reset{"reset", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(reset_hook)), 0,
                                0, 0, 0};
        int one = 1;
        sm_install(IK_STARTUP, &start, &one);
        one = 1;
        sm_install(IK_RESET, &reset, &one);
        rt_terminal_state_hook_set(terminal_state);
        install_logged_wiring();
        sm_xinitcrt("");
        sm_l_open_syslib((std::string(std::getenv("SMBASE")) + "/ostrun5.lib").c_str());
        startup_events = g_log.events();
        g_log.clear();
    }
    static std::vector<std::string> startup_events;
};
std::vector<std::string> ScreenManagerEnvironment::startup_events;

const ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new ScreenManagerEnvironment);

// The position of an event in a log; the log's size when it is not there.
size_t at(const std::vector<std::string>& events, const std::string& event) {
    return static_cast<size_t>(std::find(events.begin(), events.end(), event) - events.begin());
}

std::vector<uint8_t> screen_bytes(const char* name, int lines = 10, int columns = 40) {
    ScreenBuilder b(name, lines, columns);
    b.field("fld", 1, 1, 20);
    return b.bytes();
}

// Memory-resident screens "alpha", "beta" and "gamma", an empty window stack
// and script before every test.
class ExecutiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        while (scr_current() != nullptr) sm_close_screen();
        for (const char* name : {"alpha", "beta", "gamma"}) {
            images_.push_back(screen_bytes(name));
            memform_add(name, images_.back().data(), static_cast<long>(images_.back().size()));
        }
        exec_ctrl_defaults(nullptr);
        exec_pending_key_set(0);
        sm_isabort(ABT_OFF);
        g_term->clear_input();
        g_term->clear_record();
        g_log.clear();
    }
    void TearDown() override {
        while (scr_current() != nullptr) sm_close_screen();
        memform_clear();
        int none = 0;
        sm_install(IK_CONTROL_FUNCS, nullptr, &none);
    }
    // The key that acknowledges a message, ready to be read.
    static void acknowledge() { g_term->key_at(g_term->now() + 1000, sm_option(ER_ACK_KEY, OPTION_READ_ONLY)); }
    static std::string current_name() {
        ScreenRecord* s = scr_current();
        return s != nullptr && s->name != nullptr ? s->name : "";
    }
    std::vector<std::vector<uint8_t>> images_;
};

}  // namespace

TEST(StartupOrder, ScreenManagerStartsInOrder) {
    const std::vector<std::string>& e = ScreenManagerEnvironment::startup_events;
    // The terminal hook is told of the start-up, the start-up hook runs, then
    // the terminal enters screen mode and the terminal-state hook hears of it.
    ASSERT_LT(at(e, "io 6:0"), e.size());
    EXPECT_LT(at(e, "io 6:0"), at(e, "startup hook"));
    EXPECT_LT(at(e, "startup hook"), at(e, "io 0:0"));
    EXPECT_LT(at(e, "io 0:0"), at(e, "io 7:0"));
    EXPECT_LT(at(e, "io 7:0"), at(e, "state 0"));
    EXPECT_EQ(rt_active(), 1);
    // The program's wiring: its one-time step before the start-up hook, its
    // start after the terminal entered screen mode.
    EXPECT_LT(at(e, "upper first start"), at(e, "startup hook"));
    EXPECT_LT(at(e, "state 0"), at(e, "upper started"));
    ASSERT_LT(at(e, "upper started"), e.size());
    // The built-in commands and the prototyped list are installed.
    int count = -1;
    InstalledFunction* list = sm_install(IK_PROTO_FUNCS, nullptr, &count);
    ASSERT_NE(list, nullptr);
    const auto has = [&](const char* name) {
        return std::any_of(list, list + count, [&](const InstalledFunction& f) { return std::string(f.name) == name; });
    };
    EXPECT_TRUE(has("ix_exit"));
    EXPECT_TRUE(has("ix_appclose()"));
    EXPECT_TRUE(has("sm_xform(s)"));
    // The wiring's start installed the mail objects' and the transaction
    // monitor's functions.
    EXPECT_TRUE(has("sm_mail_new(s)"));
    EXPECT_TRUE(has("sm_xa_begin()"));
}

// Configuration-management tools of list 26: one that serves, one that says
// it cannot.
int serving_tool(int, void*) { return 0; }
int refusing_tool(int operation, void*) { return operation == 11 ? 1 : 0; }

// Once the screen manager has started, a library opened for writing is checked
// against the configuration-management tool its line names: a tool that is not
// installed or cannot serve makes it read-only with a warning; a tool that
// serves leaves it writable.
TEST(StartupOrder, ALibraryOpenedForWritingAfterTheStartUpIsCheckedAgainstItsTool) {
    static const InstalledFunction tools[] = {
        {"serving", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(serving_tool)), 0, 0, 0, 0},
        {"refusing", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(refusing_tool)), 0, 0, 0, 0},
    };
    int two = 2;
    sm_install(IK_CM_FUNCS, tools, &two);
    static std::vector<std::string>* g_boxes = nullptr;
    LibReportHooks& reports = lib_report_hooks();
    const LibReportHooks saved = reports;
    struct Case {
        const char* what;
        const char* line;  // the library's configuration-management line
        bool writable;
    };
    const Case cases[] = {
        {"a tool that is not installed", "notinstalled", false},
        {"a tool that cannot serve", "refusing -b", false},
        {"a tool that serves", "serving some arguments", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::TempDir dir;
        const std::string path = dir.file("cm.lib");
        const int made = ost_test::open_new_library(path);
        ASSERT_GT(made, 0);
        ASSERT_EQ(kv_lib_cm_set(kv_lib_find(made), c.line), 0);
        sm_l_close(made);

        std::vector<std::string> shown;
        g_boxes = &shown;
        reports.active = [] { return true; };
        reports.message_box = [](const char* text, const char*) { g_boxes->push_back(text); };
        const int again = sm_l_open_write(path.c_str());
        reports = saved;
        ASSERT_GT(again, 0);
        const int flags = kv_lib_flags(kv_lib_find(again), LIB_FLAGS_GET, 0);
        EXPECT_EQ((flags & LIB_USER_WRITABLE) != 0, c.writable);
        EXPECT_EQ(shown.size(), c.writable ? 0u : 1u);
        if (!c.writable && !shown.empty()) {
            EXPECT_NE(shown[0].find(path), std::string::npos) << shown[0];
        }
        sm_l_close(again);
    }
    int none = 0;
    sm_install(IK_CM_FUNCS, nullptr, &none);
}

TEST(StartupOrder, ShutDownInOrderAndAgain) {
    g_log.clear();
    sm_xresetcrt();
    const std::vector<std::string> e = g_log.events();
    // Cursor on, terminal-state hook, leave the terminal's screen state, drop
    // pending input, leave screen mode; then the reset hook and the flush.
    EXPECT_LT(at(e, "io 7:10"), at(e, "state 1"));
    EXPECT_LT(at(e, "state 1"), at(e, "io 7:1"));
    EXPECT_LT(at(e, "io 7:1"), at(e, "io 9:0"));
    EXPECT_LT(at(e, "io 9:0"), at(e, "io 1:0"));
    EXPECT_LT(at(e, "io 1:0"), at(e, "reset hook"));
    EXPECT_LT(at(e, "reset hook"), at(e, "io 3:0"));
    ASSERT_LT(at(e, "io 3:0"), e.size());
    EXPECT_EQ(rt_active(), 0);
    // The wiring's steps: the first before the terminal is touched, the last
    // after the terminal is flushed.
    EXPECT_LT(at(e, "upper ending"), at(e, "upper screens closed"));
    EXPECT_LT(at(e, "upper screens closed"), at(e, "io 7:10"));
    EXPECT_LT(at(e, "io 3:0"), at(e, "upper presentation ending"));
    ASSERT_LT(at(e, "upper presentation ending"), e.size());

    // A second shut-down only tells the report writer and the terminal to
    // leave screen mode.
    g_log.clear();
    const RwEventHook report_writer = rw_event_hook;
    rw_event_hook = [](int event, int value, void*) {
        g_log.add("report writer " + std::to_string(event) + ":" + std::to_string(value));
        return 0;
    };
    sm_xresetcrt();
    rw_event_hook = report_writer;
    EXPECT_EQ(g_log.events(), (std::vector<std::string>{"report writer 20:0", "io 1:0"}));

    // Starting again does not repeat the one-time part.
    g_log.clear();
    sm_xinitcrt("");
    EXPECT_EQ(at(g_log.events(), "startup hook"), g_log.events().size());
    EXPECT_EQ(at(g_log.events(), "upper first start"), g_log.events().size());
    EXPECT_LT(at(g_log.events(), "upper started"), g_log.events().size());
    EXPECT_LT(at(g_log.events(), "io 0:0"), g_log.events().size());
    EXPECT_EQ(rt_active(), 1);
}

// At shut-down an application manager is asked to close each screen; one
// it leaves open is closed as without a manager, so the shut-down ends.
std::vector<std::string> g_closing_asked;
int manager_that_closes_beta(int operation, int, void*) {
    if (operation != 16) return 0;
    ScreenRecord* top = scr_current();
    g_closing_asked.push_back(top != nullptr && top->name != nullptr ? top->name : "-");
    if (top != nullptr && top->name != nullptr && std::string(top->name) == "beta") sm_close_screen();
    return 0;
}

TEST(StartupOrder, ShutDownClosesTheScreensAnApplicationManagerLeaves) {
    std::vector<uint8_t> alpha = screen_bytes("alpha");
    std::vector<uint8_t> beta = screen_bytes("beta");
    memform_add("alpha", alpha.data(), static_cast<long>(alpha.size()));
    memform_add("beta", beta.data(), static_cast<long>(beta.size()));
    ASSERT_EQ(sm_xwindow("alpha"), 0);
    ASSERT_EQ(sm_xwindow("&beta"), 0);
    ScrWindowHooks& hooks = scr_window_hooks();
    const auto saved = hooks.app_manager;
    hooks.app_manager = manager_that_closes_beta;
    g_closing_asked.clear();
    sm_xresetcrt();
    hooks.app_manager = saved;
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_closing_asked, (std::vector<std::string>{"beta", "alpha"}));
    memform_clear();
    sm_xinitcrt("");
    EXPECT_EQ(rt_active(), 1);
}

// While the screen manager runs, a library that cannot be opened is reported
// in a message box rather than on the error output.
TEST_F(ExecutiveTest, LibraryErrorsAreShownInAMessageBox) {
    ost_test::TempDir dir;
    const std::string not_a_library = dir.write("plain.lib", "not a library at all");
    acknowledge();
    testing::internal::CaptureStderr();
    EXPECT_LT(sm_l_open(not_a_library.c_str()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The box waited for its answer: the acknowledgement was read.
    EXPECT_EQ(g_term->pending_input(), 0u);
}

TEST_F(ExecutiveTest, APlainNameOpensAForm) {
    exec_control_string("alpha");
    EXPECT_EQ(current_name(), "alpha");
    exec_control_string("  beta  ");
    EXPECT_EQ(current_name(), "beta");
    EXPECT_EQ(scr_window_count(), 1);
    EXPECT_NE(scr_current()->flags & SCR_BASE_FORM, 0u);
}

TEST_F(ExecutiveTest, AnAmpersandOpensAWindowAtItsPosition) {
    struct Case {
        const char* control;
        int line;
        int column;
    };
    const Case cases[] = {
        {"&(5,10)beta", 4, 9},
        {"&(+2,+3)beta", 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        exec_control_string("alpha");
        exec_control_string(c.control);
        ASSERT_EQ(current_name(), "beta");
        EXPECT_EQ(scr_window_count(), 2);
        EXPECT_EQ(scr_current()->line_offset, c.line);
        EXPECT_EQ(scr_current()->column_offset, c.column);
    }
}

namespace {

std::string g_call_text;
int g_call_result = 0;
int control_function(const char* text) {
    g_call_text = text != nullptr ? text : "";
    return g_call_result;
}

void install_control_function() {
    InstalledFunction f{"myfunc", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(control_function)), 0, 0,
                        0, 0};
    int one = 1;
    sm_install(IK_CONTROL_FUNCS, &f, &one);
}

}  // namespace

TEST_F(ExecutiveTest, ACaretCallsAFunctionAndItsResultChoosesWhatFollows) {
    install_control_function();
    struct Case {
        const char* what;
        int result;
        const char* control;
        const char* screen;  // the current screen afterwards
        int pending;
    };
    const Case cases[] = {
        {"a positive result becomes the next key", XMIT, "^myfunc(x)", "alpha", XMIT},
        {"alternative 1 opens a window", 1, "^(1=&beta; 2=gamma; alpha)myfunc(x)", "beta", 0},
        {"alternative 2 opens a form", 2, "^(1=&beta; 2=gamma; alpha)myfunc(x)", "gamma", 0},
        {"an item without a number is chosen for any result", 7, "^(1=&beta; 2 = gamma ; &beta)myfunc(x)", "beta", 0},
        {"no alternative chosen: the result is the next key", 9, "^(1=&beta)myfunc(x)", "alpha", 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        exec_control_string("alpha");
        exec_pending_key_set(0);
        g_call_result = c.result;
        exec_control_string(c.control);
        EXPECT_EQ(g_call_text, "myfunc(x)");
        EXPECT_EQ(current_name(), c.screen);
        EXPECT_EQ(exec_pending_key(), c.pending);
    }
}

TEST_F(ExecutiveTest, ACaretCallReceivesItsExpandedArguments) {
    install_control_function();
    exec_control_string("alpha");
    sm_n_putfield("fld", "north");
    g_call_result = 0;
    exec_control_string("^myfunc(:fld)");
    EXPECT_EQ(g_call_text, "myfunc(north)");
}

TEST_F(ExecutiveTest, AnExclamationMarkRunsACommandOutsideScreenMode) {
    exec_control_string("alpha");
    sm_n_putfield("fld", "a b; rm x");
    g_log.clear();
    acknowledge();  // the "press a key" after the command
    exec_control_string("!echo :fld");
    ASSERT_EQ(g_term->commands().size(), 1u);
    // The field's value is one quoted word of the command.
    EXPECT_EQ(g_term->commands()[0], "echo 'a b; rm x'");
    const std::vector<std::string>& e = g_log.events();
    // The terminal leaves screen mode before the command and comes back after.
    EXPECT_LT(at(e, "io 1:0"), at(e, "io 10:1"));
    EXPECT_LT(at(e, "io 10:1"), at(e, "io 0:0"));
    ASSERT_LT(at(e, "io 0:0"), e.size());
    EXPECT_EQ(rt_active(), 1);
}

// What a shell prints for a command text.
std::string shell_output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "(no shell)";
    std::string output;
    char buffer[256];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    ::pclose(pipe);
    return output;
}

// A field's value in a "!" command reaches the program as exactly that value,
// whether the reference stands outside quotes or inside the command's own
// single or double quotes; nothing in the value changes what the command does.
TEST_F(ExecutiveTest, AnExclamationMarkCommandReceivesTheValueWhereverItStands) {
    struct Place {
        const char* what;
        const char* control;  // the program prints its first argument between "<" and ">"
        const char* before;   // what the program receives around the value
        const char* after;
    };
    const Place places[] = {
        {"outside quotes", "!printf '<%s>' :fld", "", ""},
        {"in double quotes", "!printf '<%s>' \":fld done\"", "", " done"},
        {"in single quotes", "!printf '<%s>' 'x:fld'", "x", ""},
        {"a single quote in double quotes", "!printf '<%s>' \"it's :fld\"", "it's ", ""},
        {"a double quote in single quotes", "!printf '<%s>' 'say \"'\":fld\"", "say \"", ""},
        {"after an escaped double quote", "!printf '<%s>' \\\":fld", "\"", ""},
        {"after an escaped quote in double quotes", "!printf '<%s>' \"a\\\":fld\"", "a\"", ""},
        {"joined to a word outside quotes", "!printf '<%s>' /tmp/:fld/x", "/tmp/", "/x"},
    };
    const char* values[] = {"two  words", "it's", "say \"hi\"", "$HOME", "`echo no`", "a\\b", "end\\", "x; echo no"};
    exec_control_string("alpha");
    for (const Place& place : places) {
        for (const char* value : values) {
            SCOPED_TRACE(std::string(place.what) + ": " + value);
            ASSERT_EQ(sm_n_putfield("fld", value), 0);
            const size_t before = g_term->commands().size();
            acknowledge();
            exec_control_string(place.control);
            ASSERT_EQ(g_term->commands().size(), before + 1);
            EXPECT_EQ(shell_output(g_term->commands().back()),
                      std::string("<") + place.before + value + place.after + ">");
        }
    }
}

TEST_F(ExecutiveTest, BindingsOfTheScreenComeBeforeTheDefaults) {
    exec_control_string("alpha");
    EXPECT_EQ(sm_putxctrl(PF2, "beta", 1), 0);
    EXPECT_STREQ(exec_ctrl_lookup(PF2), "beta");
    EXPECT_EQ(sm_putxctrl(PF2, "gamma", 0), 0);
    EXPECT_STREQ(exec_ctrl_lookup(PF2), "gamma");
    EXPECT_STREQ(sm_getxctrl(PF2, 1), "beta");
    // An empty text removes a binding; for an unbound key it changes nothing.
    EXPECT_EQ(sm_putxctrl(PF2, "", 0), 0);
    EXPECT_STREQ(exec_ctrl_lookup(PF2), "beta");
    EXPECT_EQ(sm_putxctrl(PF3, "", 0), 0);
    EXPECT_EQ(sm_getxctrl(PF3, 0), nullptr);
    // A control string longer than a binding takes is refused (the message
    // shown is acknowledged with ABORT).
    acknowledge();
    EXPECT_EQ(sm_putxctrl(PF3, std::string(300, 'x').c_str(), 0), -5);
    EXPECT_EQ(sm_getxctrl(PF3, 0), nullptr);
}

TEST_F(ExecutiveTest, TheMainLoopRunsBoundKeysAndClosesWindowsAndTheLastForm) {
    exec_control_string("alpha");
    ASSERT_EQ(sm_putxctrl(PF2, "&(3,3)beta", 0), 0);
    install_control_function();
    g_call_text.clear();
    g_call_result = 0;
    ASSERT_EQ(sm_putxctrl(PF3, "^myfunc(no screen)", 1), 0);
    // PF2 opens the window, CLWIN closes it, EXIT closes the only form. With
    // no screen the loop still reads keys: PF3 runs its default binding and
    // ABORT ends the loop.
    g_term->key(PF2);
    g_term->key(CLWIN);
    g_term->key(EXIT);
    g_term->key(PF3);
    g_term->key(ABORT);
    EXPECT_EQ(exec_main_loop(), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_call_text, "myfunc(no screen)");
    EXPECT_EQ(g_term->pending_input(), 0u);
}

// With the only form closed the loop waits for the next key without a
// screen: the default bindings still run, and only ABORT or the end key
// (the close-application key answered yes, or a function that gives it)
// ends the loop. Keys after the answer are timed after the question, whose
// box drops what was typed before it.
TEST_F(ExecutiveTest, WithNoScreenTheLoopWaitsForAKeyUntilTheEndKey) {
    install_control_function();
    struct Case {
        const char* what;
        int result;             // of myfunc, bound to PF3
        std::vector<int> keys;  // after EXIT, each a second after the one before
        const char* called;     // what myfunc was called with, "" not called
        const char* screen;     // current when the loop has ended
        size_t left;            // keys not read
    };
    const Case cases[] = {
        {"ABORT", 0, {PF3, ABORT}, "myfunc(no screen)", "", 0},
        {"the close-application key answered yes", 0, {CLAPP, XMIT, PF3}, "", "", 1},
        {"the close-application key answered no", 0, {CLAPP, EXIT, PF3, ABORT}, "myfunc(no screen)", "", 0},
        {"a function that gives the end key", EXEC_KEY_END, {PF3, PF4}, "myfunc(no screen)", "", 1},
        {"a default binding opens a form", 0, {PF4, ABORT}, "", "gamma", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        exec_ctrl_defaults(nullptr);
        sm_isabort(ABT_OFF);
        g_term->clear_input();
        g_call_text.clear();
        g_call_result = c.result;
        ASSERT_EQ(sm_putxctrl(PF3, "^myfunc(no screen)", 1), 0);
        ASSERT_EQ(sm_putxctrl(PF4, "gamma", 1), 0);
        exec_control_string("alpha");
        g_term->key(EXIT);
        uint32_t at = g_term->now();
        for (const int key : c.keys) g_term->key_at(at += 1000, key);
        EXPECT_EQ(exec_main_loop(), 0);
        EXPECT_EQ(g_call_text, c.called);
        EXPECT_EQ(current_name(), c.screen);
        EXPECT_EQ(g_term->pending_input(), c.left);
    }
}

// The closing keys run their own control strings when bound, as any key
// does while a screen is current; unbound, they close.
TEST_F(ExecutiveTest, BoundClosingKeysRunTheirControlStrings) {
    struct Case {
        const char* what;
        int key;
        const char* bound;  // null: unbound
        const char* screen;  // current afterwards
        size_t windows;
    };
    const Case cases[] = {
        {"CLWIN bound", CLWIN, "gamma", "gamma", 1},
        {"EXIT bound", EXIT, "gamma", "gamma", 1},
        {"CLAPP bound", CLAPP, "gamma", "gamma", 1},
        {"CLWIN unbound closes the window", CLWIN, nullptr, "alpha", 1},
        {"EXIT unbound closes the window", EXIT, nullptr, "alpha", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        exec_ctrl_defaults(nullptr);
        sm_isabort(ABT_OFF);
        g_term->clear_input();
        exec_control_string("alpha");
        exec_control_string("&beta");
        if (c.bound != nullptr) {
            ASSERT_EQ(sm_putxctrl(c.key, c.bound, 1), 0);
        }
        g_term->key(c.key);
        g_term->key(ABORT);
        EXPECT_EQ(exec_main_loop(), 0);
        EXPECT_EQ(current_name(), c.screen);
        EXPECT_EQ(static_cast<size_t>(scr_window_count()), c.windows);
    }
}

// Where bindings come from and what a screen is told of its name: the
// start-up value of default control strings, a screen's own bindings kept in
// its file, and the field "ixo_name" of an opened screen.
TEST_F(ExecutiveTest, BindingsFromTheStartUpValueAndTheScreenFile) {
    // {control string, NUL, key high byte, key low byte} ..., an empty string
    // and a zero byte.
    const std::string value = std::string("beta") + '\0' + char(PF2 >> 8) + char(PF2 & 0xFF) + "&gamma" + '\0' +
                              char(PF3 >> 8) + char(PF3 & 0xFF) + '\0' + '\0';
    exec_ctrl_defaults(value.data());
    EXPECT_STREQ(sm_getxctrl(PF2, 1), "beta");
    EXPECT_STREQ(sm_getxctrl(PF3, 1), "&gamma");
    exec_ctrl_defaults(nullptr);
    EXPECT_EQ(sm_getxctrl(PF2, 1), nullptr);

    // A screen's own binding is written with it and read back when it opens.
    ost_test::TempDir dir;
    ScreenBuilder b("named", 10, 40);
    b.field("ixo_name", 1, 1, 20);
    images_.push_back(b.bytes());
    memform_add("named", images_.back().data(), static_cast<long>(images_.back().size()));
    exec_control_string("named");
    ASSERT_EQ(current_name(), "named");
    EXPECT_EQ(std::string(sm_n_fptr("ixo_name")), "named");
    ASSERT_EQ(sm_putxctrl(PF4, "gamma", 0), 0);
    const std::string saved = dir.file("kept.scr");
    ASSERT_EQ(sm_save_screen(sm_prop_id("@screen('@current')"), saved.c_str()), 0);
    // The name loses its directory, and the default screen extension when
    // one is set.
    struct Case {
        const char* extension;
        const char* name;
    };
    const Case cases[] = {{"scr", "kept"}, {nullptr, "kept.scr"}};
    const char* before = sm_soption(SO_FEXTENSION, nullptr);  // reading clears it
    const std::string kept_extension = before != nullptr ? before : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sm_soption(SO_FEXTENSION, c.extension);
        while (scr_current() != nullptr) sm_close_screen();
        exec_control_string(saved.c_str());
        sm_soption(SO_FEXTENSION, nullptr);
        ASSERT_NE(current_name().find("kept"), std::string::npos);
        EXPECT_STREQ(sm_getxctrl(PF4, 0), "gamma");
        EXPECT_EQ(std::string(sm_n_fptr("ixo_name")), c.name);
    }
    sm_soption(SO_FEXTENSION, kept_extension.c_str());
}

TEST_F(ExecutiveTest, ExitReturnsToThePreviousForm) {
    exec_control_string("alpha");
    ASSERT_EQ(sm_putxctrl(PF2, "gamma", 0), 0);
    g_term->key(PF2);
    g_term->key(EXIT);
    g_term->key(ABORT);
    exec_main_loop();
    EXPECT_EQ(current_name(), "alpha");
}

// A form opened by a key's control string, from the main loop or from a
// nested loop as the input routine runs one, then a key that calls a
// function: EXIT still returns to the form it was opened from and the
// application runs on (ABORT then ends the loop with alpha current).
TEST_F(ExecutiveTest, ExitReturnsToThePreviousFormAfterAFunctionKey) {
    install_control_function();
    g_call_result = 0;
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "opened in a nested loop" : "opened by the main loop");
        while (scr_current() != nullptr) sm_close_screen();
        exec_ctrl_defaults(nullptr);
        sm_isabort(ABT_OFF);  // the ABORT that ended the previous case
        exec_control_string("alpha");
        ASSERT_EQ(sm_putxctrl(PF2, "beta", 1), 0);
        ASSERT_EQ(sm_putxctrl(PF3, "^myfunc(x)", 1), 0);
        if (nested) {
            int key = PF2;
            EXPECT_EQ(exec_screen_hook(EXEC_HOOK_KEY, &key), 0);
            ASSERT_EQ(current_name(), "beta");
        } else {
            g_term->key(PF2);
        }
        g_term->key(PF3);
        g_term->key(EXIT);
        g_term->key(ABORT);
        EXPECT_EQ(exec_main_loop(), 0);
        EXPECT_EQ(g_call_text, "myfunc(x)");
        EXPECT_EQ(current_name(), "alpha");
        EXPECT_EQ(g_term->pending_input(), 0u);
    }
}

// The confirmation is the system library's message box; its default button
// is "yes".
TEST_F(ExecutiveTest, CloseApplicationAsksAndEndsTheLoopOnYes) {
    exec_control_string("alpha");
    ASSERT_EQ(sm_putxctrl(PF2, "gamma", 0), 0);
    g_term->key(CLAPP);
    g_term->key_at(g_term->now() + 1000, XMIT);
    g_term->key_at(g_term->now() + 2000, PF2);
    g_term->key_at(g_term->now() + 3000, ABORT);
    EXPECT_EQ(exec_main_loop(), 0);
    EXPECT_EQ(current_name(), "alpha");
    // The answer was read; PF2 and ABORT were not.
    EXPECT_EQ(g_term->pending_input(), 2u);
}

// Closing the application: the question is asked unless an application
// event hook is installed; only a yes (or no question) ends the loop; the
// Zel run state becomes -1 either way. Exiting the only form asks it when
// the last screen may not be closed like a window.
int g_silent_app_events = 0;
int silent_app_event(int, int, void*) { return ++g_silent_app_events, 0; }

TEST_F(ExecutiveTest, ClosingTheApplicationAsksUnlessAnApplicationHookSpeaksForIt) {
    struct Case {
        const char* what;
        bool app_event_hook;
        int (*close)();
        int answer;  // the key typed into the question, 0 none
        int result;
        int pending;
    };
    const Case cases[] = {
        {"asked, answered yes", false, [] { return ix_appclose(nullptr); }, XMIT, 0, EXEC_KEY_END},
        {"asked, answered no", false, [] { return ix_appclose(nullptr); }, 'n', 0, 0},
        {"an application event hook: nothing asked", true, [] { return ix_appclose(nullptr); }, 0, 0, EXEC_KEY_END},
        {"exit from the only form that may not close like a window, answered no", false,
         [] { return ix_exit(nullptr); }, 'n', 0, 0},
        {"exit from the only form that may not close like a window, answered yes", false,
         [] { return ix_exit(nullptr); }, XMIT, EXEC_KEY_END, EXEC_KEY_END},
    };
    const AppHook saved_app = app_hook;
    const int saved_last = sm_option(CLOSELAST_OPT, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exec_control_string("alpha");
        exec_pending_key_set(7);
        zel_run_state(3);
        g_term->clear_input();
        if (c.answer != 0) g_term->key_at(g_term->now() + 1000, c.answer);
        g_term->key_at(g_term->now() + 2000, PF2);
        if (c.app_event_hook) app_hook = silent_app_event;
        EXPECT_EQ(c.close(), c.result);
        app_hook = saved_app;
        EXPECT_EQ(exec_pending_key(), c.pending);
        EXPECT_EQ(zel_run_state(0), -1);
        EXPECT_EQ(g_term->pending_input(), 1u) << "the answer, and only it, was read";
        EXPECT_EQ(current_name(), "alpha") << "the form stays open";
    }
    sm_option(CLOSELAST_OPT, saved_last);
    EXPECT_EQ(g_silent_app_events, 0) << "the hook is not told anything by the close";
}

// sm_xtop opens its screen as the application's first form and runs the main
// loop until it ends; closing the last form leaves the loop reading keys.
TEST_F(ExecutiveTest, TopStartsAtItsScreenAndReturnsWhenTheLoopEnds) {
    const size_t pending = g_term->pending_input();  // keys a test before left unread
    g_term->key(EXIT);
    g_term->key(ABORT);
    EXPECT_EQ(sm_xtop("alpha"), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_term->pending_input(), pending);
    EXPECT_EQ(exec_stack_size(), 0) << "the loop empties the form stack";

    sm_isabort(ABT_OFF);
    g_term->key(ABORT);
    EXPECT_EQ(sm_xtop(nullptr), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_term->pending_input(), pending);

    // A start screen that cannot be opened is reported, and the loop runs:
    // the default bindings still work without a screen.
    install_control_function();
    g_call_text.clear();
    g_call_result = 0;
    ASSERT_EQ(sm_putxctrl(PF3, "^myfunc(started)", 1), 0);
    sm_isabort(ABT_OFF);
    acknowledge();
    g_term->key_at(g_term->now() + 2000, PF3);
    g_term->key_at(g_term->now() + 2000, ABORT);
    EXPECT_EQ(sm_xtop("no_such_screen"), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_call_text, "myfunc(started)");
    EXPECT_EQ(g_term->pending_input(), pending);
}

// What the debugger hook and the add-on event hook hear of the executive:
// the start screen, each control string before and after it runs, and each
// key (AUTO for a newly opened screen) before its control string runs.
std::vector<std::string> g_heard;
std::string key_text(int key) { return key == AUTO ? "AUTO" : key == PF3 ? "PF3" : key == PF2 ? "PF2" : std::to_string(key); }
void hear_debugger(int event, int detail, const void* data) {
    if (event != DBG_EV_START && event != DBG_EV_CONTROL) return;
    g_heard.push_back("debugger " + std::to_string(event) + " " + std::to_string(detail) + " " +
                      (data != nullptr ? static_cast<const char*>(data) : "-"));
}
int hear_addon(int operation, void* object, ...) {
    std::va_list values;
    va_start(values, object);
    const int key = va_arg(values, int);
    va_end(values);
    auto* screen = static_cast<ScreenRecord*>(object);
    g_heard.push_back("addon " + std::to_string(operation) + " " + (screen != nullptr ? screen->name : "-") + " " +
                      key_text(key));
    return 0;
}

TEST_F(ExecutiveTest, TheDebuggerAndTheAddOnHookHearTheExecutive) {
    struct Case {
        const char* what;
        void (*run)();
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"a control string",
         [] { exec_control_string("alpha"); },
         {"debugger 3 0 alpha", "debugger 3 1 -"}},
        {"the main loop from its start screen: PF3 is unbound, PF2 opens beta",
         [] {
             ASSERT_EQ(sm_putxctrl(PF2, "beta", 1), 0);
             g_term->key(PF3);
             g_term->key(PF2);
             g_term->key(ABORT);
             EXPECT_EQ(sm_xtop("alpha"), 0);
         },
         {"debugger -1 0 alpha", "addon 19 alpha AUTO", "addon 19 alpha PF3", "debugger 3 0 beta", "debugger 3 1 -",
          "addon 19 beta AUTO"}},
    };
    ScrWindowHooks& hooks = scr_window_hooks();
    const ScrWindowHooks saved = hooks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        sm_isabort(ABT_OFF);
        g_heard.clear();
        hooks.debugger = hear_debugger;
        hooks.addon_event = hear_addon;
        c.run();
        hooks = saved;
        EXPECT_EQ(g_heard, c.heard);
    }
}

// Every place where the executive reaches the debugger (installed as an
// application installs it, IK_DEBUGGER), the add-on event hook and the
// application event hook: what each hears, in order.
std::vector<std::string> g_probe;
std::string probe_key(int key) {
    switch (key) {
        case AUTO: return "AUTO";
        case SPF5: return "SPF5";
        case EXIT: return "EXIT";
        default: return std::to_string(key);
    }
}
void probe_debugger(int event, int detail, const void* data, int value) {
    if (event != DBG_EV_START && event != DBG_EV_CONTROL) return;
    g_probe.push_back("debugger " + std::to_string(event) + " " + std::to_string(detail) + " " +
                      (data != nullptr ? static_cast<const char*>(data) : "-") + " " + std::to_string(value));
}
int probe_addon(int operation, void* object, ...) {
    std::va_list values;
    va_start(values, object);
    const int key = va_arg(values, int);
    va_end(values);
    auto* screen = static_cast<ScreenRecord*>(object);
    g_probe.push_back("addon " + std::to_string(operation) + " " + (screen != nullptr ? screen->name : "-") + " " +
                      probe_key(key));
    return 0;
}
int probe_app_event(int operation, int value, void*) {
    g_probe.push_back("app " + std::to_string(operation) + " " + std::to_string(value));
    return 0;
}
// An application manager that ends the application at once (operation 3)
// and takes no key.
int probe_ending_manager(int operation, int value, void*) {
    g_probe.push_back("manager " + std::to_string(operation) + " " + probe_key(value));
    return operation == 3 ? 5 : 0;
}

TEST_F(ExecutiveTest, EveryCallPointOfTheExecutiveReachesItsHooks) {
    install_control_function();
    g_call_result = 0;
    struct Case {
        const char* what;
        void (*prepare)();  // before the hooks listen
        void (*run)();
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"an alternative runs within the control string that chose it",
         [] {
             exec_control_string("alpha");
             g_call_result = 1;
         },
         [] { exec_control_string("^(1=&beta)myfunc(x)"); },
         {"debugger 3 0 ^(1=&beta)myfunc(x) 0", "debugger 3 1 - 0"}},
        {"closing keys are not told: CLWIN and EXIT close, the form below is entered again",
         [] {
             exec_control_string("alpha");
             exec_control_string("&beta");
             g_term->key(CLWIN);
             g_term->key(ABORT);
         },
         [] { exec_main_loop(); },
         {"addon 19 beta AUTO", "addon 19 alpha AUTO"}},
        {"a nested loop runs a control string (screen-hook operation 3)",
         [] {
             exec_control_string("alpha");
             scr_current()->flags &= ~SCR_FROM_FILE;
             g_term->key(EXIT);
         },
         [] { exec_screen_hook(EXEC_HOOK_RUN, const_cast<char*>("&beta")); },
         {"debugger 3 0 &beta 0", "debugger 3 1 - 0", "addon 19 beta AUTO"}},
        {"a pending control string runs in a nested loop (screen-hook operations 6 and 2)",
         [] {
             exec_control_string("alpha");
             scr_current()->flags &= ~SCR_FROM_FILE;
             exec_screen_hook(EXEC_HOOK_PENDING, const_cast<char*>("&beta"));
             g_term->key(EXIT);
         },
         [] {
             int key = XCTL;
             exec_screen_hook(EXEC_HOOK_KEY, &key);
         },
         {"debugger 3 0 &beta 0", "debugger 3 1 - 0", "addon 19 beta AUTO"}},
        {"sm_xtop tells the application event hook, then the debugger of the start screen",
         [] { g_term->key(ABORT); },
         [] { sm_xtop("alpha"); },
         {"app 1 0", "debugger -1 0 alpha 0", "addon 19 alpha AUTO"}},
        {"an application manager that ends at once: no form, SPF5 is the first key",
         [] {
             scr_window_hooks().app_manager = probe_ending_manager;
             g_term->key(ABORT);
         },
         [] { sm_xtop("alpha"); },
         {"app 1 0", "manager 2 0", "manager 7 0", "manager 3 0", "debugger -1 5 alpha 0", "manager 1 SPF5",
          "addon 19 - SPF5", "manager 1 4097"}},
    };
    ScrWindowHooks& hooks = scr_window_hooks();
    const ScrWindowHooks saved = hooks;
    const AppHook saved_app = app_hook;
    InstalledFunction debugger{nullptr,
                               reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(probe_debugger)), 0, 0, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (scr_current() != nullptr) sm_close_screen();
        sm_isabort(ABT_OFF);
        exec_ctrl_defaults(nullptr);
        exec_pending_key_set(0);
        g_term->clear_input();
        c.prepare();
        g_probe.clear();
        int one = 1;
        sm_install(IK_DEBUGGER, &debugger, &one);
        hooks.addon_event = probe_addon;
        app_hook = probe_app_event;
        c.run();
        int none = 0;
        sm_install(IK_DEBUGGER, nullptr, &none);
        hooks = saved;
        app_hook = saved_app;
        EXPECT_EQ(g_probe, c.heard);
    }
}

TEST_F(ExecutiveTest, WindowsAndSiblingWindows) {
    EXPECT_EQ(sm_xwindow("alpha"), 0);
    EXPECT_EQ(sm_xwindow("&beta"), 0);
    EXPECT_EQ(current_name(), "beta");
    EXPECT_EQ(scr_window_count(), 2);
    EXPECT_EQ(sm_xwindow("&&gamma"), 0);
    EXPECT_NE(scr_current()->flags & SCR_SIBLING, 0u);
    EXPECT_EQ(sm_xwindow("beta"), 0);
    EXPECT_EQ(scr_window_count(), 4);
    // "&&" with a sibling of that name open brings it to the top.
    EXPECT_EQ(sm_xwindow("&&gamma"), 0);
    EXPECT_EQ(current_name(), "gamma");
    EXPECT_EQ(scr_window_count(), 4);
    // A screen that does not exist opens nothing.
    acknowledge();
    EXPECT_NE(sm_xwindow("nosuchscreen"), 0);
    EXPECT_EQ(scr_window_count(), 4);
    EXPECT_EQ(sm_xwindow(nullptr), -1);
}

TEST_F(ExecutiveTest, CloseTellsWhetherAScreenRemains) {
    EXPECT_EQ(sm_xclose(), -1) << "no screen open";
    exec_control_string("alpha");
    exec_control_string("&beta");
    EXPECT_EQ(sm_xclose(), 0);
    EXPECT_EQ(current_name(), "alpha");
    EXPECT_EQ(sm_xclose(), -1);
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(ExecutiveTest, NoFormChangeRefusesFormsWindowsAndClosing) {
    exec_control_string("alpha");
    sm_iset(I_INXFORM, 1);
    // The refusals' messages go to the error output rather than wait for a key.
    const int saved_no_display = msg_no_display;
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_xform("beta"), 1);
    EXPECT_EQ(sm_xwindow("&beta"), 1);
    EXPECT_EQ(sm_xclose(), 1);
    testing::internal::GetCapturedStderr();
    msg_no_display = saved_no_display;
    sm_iset(I_INXFORM, 0);
    EXPECT_EQ(current_name(), "alpha");
    EXPECT_EQ(scr_window_count(), 1);
}

namespace {

// A presentation layer that saves a form's window state by writing a mark
// into the block (774) and records what it is given back (775).
std::vector<std::string> g_window_states;
int window_state_hook(int operation, int, void* data) {
    if (operation != 774 && operation != 775) return 0;
    auto* state = static_cast<ExecWindowState*>(data);
    const std::string screen = state->screen != nullptr && state->screen->name != nullptr ? state->screen->name : "";
    if (operation == 774) {
        state->words[0] = 7;
        state->words[1] = static_cast<intptr_t>(screen.size());
    }
    g_window_states.push_back(std::to_string(operation) + " " + screen + " " + std::to_string(state->words[0]));
    return 0;
}

}  // namespace

// Returning to a form gives the presentation layer back the window state it
// saved when the form was left; a form never left has none to give.
TEST_F(ExecutiveTest, TheFormStackKeepsEachFormsWindowState) {
    g_window_states.clear();
    ControlHook previous = xi_set_control_hook(window_state_hook);
    exec_control_string("alpha");
    exec_control_string("beta");
    exec_control_string("alpha");
    xi_set_control_hook(previous);
    // Each form's state is saved when it is left; only alpha is returned to.
    ASSERT_FALSE(g_window_states.empty());
    EXPECT_NE(std::find(g_window_states.begin(), g_window_states.end(), "774 alpha 7"), g_window_states.end());
    EXPECT_NE(std::find(g_window_states.begin(), g_window_states.end(), "774 beta 7"), g_window_states.end());
    EXPECT_EQ(std::count_if(g_window_states.begin(), g_window_states.end(),
                            [](const std::string& s) { return s.rfind("775", 0) == 0; }),
              1);
    EXPECT_EQ(g_window_states.back(), "775 alpha 7");
}

// A form returned to gets the viewport it had when it was left; the top
// entry's state can be taken out and put back.
TEST_F(ExecutiveTest, TheTopFormsStateIsSavedAndRestored) {
    ExecFormState record;
    exec_stack_save(&record);
    EXPECT_EQ(record.field, -1) << "an empty stack leaves the record as it is";
    exec_control_string("alpha");
    sm_viewport(3, 4, 5, 30, 0, 0);
    auto view = [] {
        const ScreenRecord* s = scr_current();
        return std::vector<int>{s->line_offset, s->column_offset, s->view_last_line - s->view_first_line,
                                s->view_last_column - s->view_first_column};
    };
    const std::vector<int> before = view();
    exec_control_string("beta");
    exec_control_string("alpha");
    ASSERT_EQ(current_name(), "alpha");
    EXPECT_EQ(view(), before);

    exec_stack_save(&record);
    EXPECT_TRUE(record.viewport_known);
    EXPECT_EQ(record.viewport[2], 5);
    EXPECT_EQ(record.viewport[3], 30);
    EXPECT_EQ(record.field, 1);

    ExecFormState changed = record;
    changed.viewport[2] = 4;
    changed.field = -1;
    exec_stack_restore(&changed);  // a negative field number: nothing happens
    ExecFormState again;
    exec_stack_save(&again);
    EXPECT_EQ(again.viewport[2], 5);
    changed.field = 0;
    exec_stack_restore(&changed);
    exec_stack_save(&again);
    EXPECT_EQ(again.viewport[2], 4);
    EXPECT_EQ(again.field, 0);
}

TEST(StartScreen, OptionSevenThenTheFirstArgumentThenTheBuiltInName) {
    char program[] = "ostrun32";
    char first[] = "orders";
    char* with_argument[] = {program, first, nullptr};
    char* without[] = {program, nullptr};

    sm_soption(SO_STARTSCREEN, nullptr);
    EXPECT_STREQ(rt_start_screen(1, without), RT_DEFAULT_START_SCREEN);
    EXPECT_STREQ(rt_start_screen(2, with_argument), "orders");

    sm_soption(SO_STARTSCREEN, "welcome");
    EXPECT_STREQ(rt_start_screen(2, with_argument), "welcome");
    // The option keeps its value.
    EXPECT_STREQ(setup_string_option(SO_STARTSCREEN), "welcome");
    sm_soption(SO_STARTSCREEN, nullptr);
}

namespace {

std::vector<std::string> g_manager_ops;
int log_manager(int operation, int value, void*) {
    g_manager_ops.push_back(std::to_string(operation) + " " + std::to_string(value));
    return 0;
}

// The application manager hears of each call while the test runs.
class ExecutiveCommandTest : public ExecutiveTest {
protected:
    void SetUp() override {
        ExecutiveTest::SetUp();
        saved_ = scr_window_hooks().app_manager;
        scr_window_hooks().app_manager = log_manager;
        g_manager_ops.clear();
    }
    void TearDown() override {
        scr_window_hooks().app_manager = saved_;
        ExecutiveTest::TearDown();
    }
    int (*saved_)(int, int, void*) = nullptr;
};

}  // namespace

TEST_F(ExecutiveCommandTest, ExitFromAWindowClosesTheOtherWindowsOfItsGroup) {
    // alpha the form; beta and gamma windows of group 3 with delta of group 5
    // between them. Exit from gamma closes gamma and beta, not delta.
    exec_control_string("alpha");
    ScreenRecord* alpha = scr_current();
    exec_control_string("&beta");
    scr_current()->window_group = 3;
    images_.push_back(screen_bytes("delta"));
    memform_add("delta", images_.back().data(), static_cast<long>(images_.back().size()));
    exec_control_string("&delta");
    scr_current()->window_group = 5;
    exec_control_string("&gamma");
    scr_current()->window_group = 3;
    ASSERT_EQ(scr_window_count(), 4);
    EXPECT_EQ(ix_exit(nullptr), 0);
    EXPECT_EQ(scr_window_count(), 2);
    EXPECT_EQ(current_name(), "delta");
    EXPECT_EQ(scr_window_stack().base, alpha);
}

TEST_F(ExecutiveCommandTest, MenuToggleFollowsTheWordAfterTheName) {
    exec_control_string("alpha");
    struct Case {
        const char* text;
        bool menu;
    };
    const Case cases[] = {{"ix_mnutogl M", true}, {"ix_mnutogl Off", false}, {"ix_mnutogl menu", true},
                          {"ix_mnutogl o", false}, {"ix_mnutogl", true}, {"ix_mnutogl x", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ix_mnutogl(c.text), 0);
        EXPECT_EQ((scr_current()->flags & SCR_MENU) != 0, c.menu);
    }
}

TEST_F(ExecutiveCommandTest, GoToFormOpensTheNamedScreenAsAskedAndTellsTheManager) {
    exec_control_string("alpha");
    struct Case {
        const char* group;
        int windows;
    };
    const Case cases[] = {{"", 1}, {"1", 2}, {"2", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        while (scr_window_count() > 1) sm_close_window();
        g_manager_ops.clear();
        g_term->type("gamma");
        g_term->key(TAB);
        g_term->type(c.group);
        g_term->key(XMIT);
        EXPECT_EQ(ix_goform(nullptr), 0);
        EXPECT_EQ(current_name(), "gamma");
        EXPECT_EQ(scr_window_count(), c.windows);
        EXPECT_EQ(std::count(g_manager_ops.begin(), g_manager_ops.end(), "2 0"), 1);
    }
    // Closing the dialog opens nothing.
    g_term->key(EXIT);
    EXPECT_EQ(ix_goform(nullptr), -1);
    EXPECT_EQ(current_name(), "gamma");
}

TEST_F(ExecutiveCommandTest, TheSystemCommandRunsOutsideScreenModeWhateverTheMessageWindowOption) {
    exec_control_string("alpha");
    const int saved = sm_option(MESSAGE_WINDOW, 1);
    g_term->clear_record();
    g_term->type("echo hi");
    g_term->key(XMIT);
    acknowledge();  // the "press a key" after the command
    EXPECT_EQ(ix_system(nullptr), 0);
    ASSERT_EQ(g_term->commands().size(), 1u);
    EXPECT_EQ(g_term->commands()[0], "echo hi");
    EXPECT_EQ(sm_option(MESSAGE_WINDOW, saved), 1) << "the option is put back";
    EXPECT_EQ(current_name(), "alpha");
    EXPECT_EQ(std::count(g_manager_ops.begin(), g_manager_ops.end(), "2 0"), 1);
}

namespace {

int quiet_control(int, int, void*) { return 0; }

}  // namespace

// Leaving screen mode clears the display and hands the terminal back; coming
// back redraws everything that was shown, though nothing changed meanwhile.
TEST_F(ExecutiveTest, ReturningToScreenModeRedrawsTheWholeDisplay) {
    exec_control_string("alpha");
    sm_n_putfield("fld", "hello");
    sm_flush();
    ASSERT_NE(g_term->screen().find("hello"), std::string::npos);

    sm_leave();
    EXPECT_EQ(rt_active(), 0);
    EXPECT_FALSE(g_term->in_screen_mode());
    EXPECT_EQ(g_term->screen().find("hello"), std::string::npos);

    g_log.clear();
    sm_return();
    EXPECT_EQ(rt_active(), 1);
    EXPECT_TRUE(g_term->in_screen_mode());
    EXPECT_LT(at(g_log.events(), "io 0:0"), at(g_log.events(), "io 7:0"));
    sm_flush();
    EXPECT_NE(g_term->screen().find("hello"), std::string::npos) << g_term->screen();
}

// Under the presentation layer the terminal is not touched: leaving and
// coming back only say whether the screen manager is active.
TEST_F(ExecutiveTest, UnderThePresentationLayerLeavingOnlyChangesTheActiveState) {
    const ControlHook previous = xi_set_control_hook(quiet_control);
    g_log.clear();
    sm_leave();
    EXPECT_EQ(rt_active(), 0);
    EXPECT_EQ(sm_return(), 0);
    EXPECT_EQ(rt_active(), 1);
    xi_set_control_hook(previous);
    EXPECT_EQ(g_log.events(), std::vector<std::string>{});
}

namespace {

// An application manager that takes PF1 and SPF5 (operation 1) and answers
// operation 3 as asked; every call is logged as "operation value".
std::vector<std::string> g_taking_ops;
int g_manager_ends = 0;
int taking_manager(int operation, int value, void*) {
    g_taking_ops.push_back(std::to_string(operation) + " " + std::to_string(value));
    if (operation == 1) return value == PF1 || value == SPF5 ? 1 : 0;
    if (operation == 3) return g_manager_ends;
    return 0;
}

class ApplicationManagerTest : public ExecutiveTest {
protected:
    void SetUp() override {
        ExecutiveTest::SetUp();
        saved_ = scr_window_hooks().app_manager;
        scr_window_hooks().app_manager = taking_manager;
        g_taking_ops.clear();
        g_manager_ends = 0;
    }
    void TearDown() override {
        scr_window_hooks().app_manager = saved_;
        g_term->clear_input();
        ExecutiveTest::TearDown();
    }
    static bool told(const std::string& call) {
        return std::find(g_taking_ops.begin(), g_taking_ops.end(), call) != g_taking_ops.end();
    }
    int (*saved_)(int, int, void*) = nullptr;
};

}  // namespace

// A key the manager takes runs no control string, in the main loop and in a
// nested loop; when the manager then says the application ends, the loop
// ends.
TEST_F(ApplicationManagerTest, AKeyTheManagerTakesRunsNoControlString) {
    exec_control_string("alpha");
    ASSERT_EQ(sm_putxctrl(PF1, "&beta", 1), 0);
    ASSERT_EQ(sm_putxctrl(PF2, "&gamma", 1), 0);

    int key = PF1;
    EXPECT_EQ(exec_screen_hook(EXEC_HOOK_KEY, &key), 0);
    EXPECT_EQ(current_name(), "alpha");
    EXPECT_TRUE(told("1 " + std::to_string(PF1)));

    g_manager_ends = 1;
    g_term->key(PF2);
    g_term->key(PF1);
    g_term->key(ABORT);  // ends the loop should the manager's answer not
    EXPECT_EQ(exec_main_loop(), 0);
    // PF2 ran its control string; PF1 went to the manager, which ended the
    // application before ABORT was read.
    EXPECT_EQ(current_name(), "gamma");
    EXPECT_TRUE(told("3 0"));
    EXPECT_EQ(g_term->pending_input(), 1u);
}

// With an application manager, sm_xtop tells it the start (operations 2, 7,
// 3) in place of installing the menus; when it answers 3, no form opens and
// SPF5 is the loop's first key, which the manager takes and, answering 3
// again, ends the loop with.
TEST_F(ApplicationManagerTest, TopTellsTheManagerAndOpensNoFormWhenItEnds) {
    g_manager_ends = 1;
    g_term->key(PF2);  // never read: the loop ends on SPF5
    EXPECT_EQ(sm_xtop("alpha"), 0);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(g_taking_ops, (std::vector<std::string>{"2 0", "7 0", "3 0", "1 " + std::to_string(SPF5), "3 0"}));
    EXPECT_EQ(g_term->pending_input(), 1u);
}

// The built-in commands called from control strings: ix_gotop reopens the
// oldest form of the form stack, ix_winsize() sizes and moves the current
// window from the keyboard.
TEST_F(ExecutiveTest, GoTopReopensTheOldestFormAndWinSizeMovesTheWindow) {
    exec_control_string("^ix_gotop");
    EXPECT_EQ(scr_current(), nullptr) << "an empty form stack opens nothing";

    exec_control_string("alpha");
    exec_control_string("beta");
    exec_control_string("gamma");
    ASSERT_EQ(exec_stack_size(), 3);
    exec_control_string("^ix_gotop");
    EXPECT_EQ(current_name(), "alpha");
    EXPECT_EQ(scr_window_count(), 1);
    EXPECT_EQ(exec_stack_size(), 1);

    exec_control_string("&(5,10)beta");
    ASSERT_EQ(current_name(), "beta");
    const int line = scr_current()->line_offset;
    const int column = scr_current()->column_offset;
    g_term->key(RARR);
    g_term->key(RARR);
    g_term->key(DARR);
    g_term->key(XMIT);
    exec_control_string("^ix_winsize()");
    EXPECT_EQ(scr_current()->line_offset, line + 1);
    EXPECT_EQ(scr_current()->column_offset, column + 2);
}

// sm_sleep(s) waits the milliseconds its text gives, to the nearest tenth of
// a second, and does not wait for a number of 0 or less.
TEST_F(ExecutiveTest, SleepWaitsThePositiveMillisecondsItIsGiven) {
    struct Case {
        const char* control;
        uint32_t waited;
    };
    const Case cases[] = {
        {"^sm_sleep(1240)", 1200},
        {"^sm_sleep(\"260\")", 300},
        {"^sm_sleep(0x64)", 100},
        {"^sm_sleep(0)", 0},
        {"^sm_sleep(-500)", 0},
        {"^sm_sleep(none)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        const uint32_t before = g_term->now();
        exec_control_string(c.control);
        EXPECT_EQ(g_term->now() - before, c.waited);
        EXPECT_EQ(exec_pending_key(), 0);
    }
}

namespace {

// The terminal of the test environment, with a bound of its own: once the
// scripted terminal has answered twice its limit of reads past the end of its
// script, an abort is requested, which ends any wait.
int g_bounded_reads = 0;
int bounded_device(int operation, int value, void* data) {
    if ((operation == TIO_READ_KEY || operation == TIO_READ_INPUT_KEY) &&
        ++g_bounded_reads >= 2 * ScriptTerminal::kStrayReadLimit)
        sm_isabort(ABT_ON);
    return logging_device(operation, value, data);
}

}  // namespace

// A message that waits for its acknowledgement when no key is typed: the
// scripted terminal ends the program rather than answer stray keys for ever.
TEST_F(ExecutiveTest, AMessageWaitingPastTheEndOfTheScriptEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            g_bounded_reads = 0;
            os_hooks.device = bounded_device;
            exec_control_string("nosuchscreen");
        },
        "keys read past the end of the script");
}
