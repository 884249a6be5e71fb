// The report writer's runtime services.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/msgdisplay.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "props/attrlist.h"
#include "report/rwerror.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/colourtables.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_rw_support.h"
#include "zel/dbhook.h"
#include "zel/zelrec.h"

namespace {

// Filled by capture and emptied by SetUp. Tests that check the number of messages clear it again
// just before the call in question.
std::vector<std::string> g_messages;
int capture(const char* text, int) {
    // A null text is stored as an empty string, so it still counts as a message.
    g_messages.push_back(text != nullptr ? text : "");
    return 1;
}

class RwServiceTest : public rw_test::RwTest {
protected:
    // The list is emptied before the intercept goes in, and the previous intercept is kept for
    // TearDown to put back.
    void SetUp() override {
        RwTest::SetUp();
        g_messages.clear();
        saved_ = msg_set_intercept(capture);
        rw_error_reset();
    }
    void TearDown() override {
        msg_set_intercept(saved_);
        rw_error_reset();
        // A null list with a count of zero empties a function table. The count is set again before
        // the second call because sm_install takes it by address and can write to it.
        int none = 0;
        sm_install(IK_CONTROL_FUNCS, nullptr, &none);
        none = 0;
        sm_install(IK_PROTO_FUNCS, nullptr, &none);
        // The statement test expects no hook when it begins, so none may be left behind.
        zel_dbi_hook = nullptr;
        RwTest::TearDown();
    }
    // Whether the last message shown names the message text.
    static bool last_says(const char* text) {
        // The emptiness check has to come first, as back() on an empty vector is undefined.
        return !g_messages.empty() && g_messages.back().find(text) != std::string::npos;
    }
    MsgInterceptHook saved_ = nullptr;
};

TEST_F(RwServiceTest, ItemResolveClampsTheSubstringAndReportsUnknownFields) {
    rw_test::RwTest::close_all();
    ost_test::TempDir dir;
    const std::string path = ost_test::ScreenBuilder("items").field("code", 1, 1, 3).write(dir, "items.scr");
    ASSERT_EQ(sm_r_window(path.c_str(), 0, 0), 0);
    struct Case { const char* text; int start; int length; };
    // The field holds 3 characters and sub_start counts from zero. In "code(5,2)" start 5 is cut
    // to 3, offset 2, and no length remains. In "code(2,9)" the offset is 1 and the length is cut
    // from 9 to the 2 characters left. Without a substring the whole field is taken.
    const Case cases[] = {{"code(5,2)", 2, 0}, {"code(2,9)", 1, 2}, {"code", 0, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RwItem item{};
        ASSERT_EQ(rw_item_resolve(c.text, &item), 0);
        EXPECT_EQ(item.field, 1);
        EXPECT_EQ(item.length, 3);
        EXPECT_EQ(item.occurrence, 1);
        EXPECT_EQ(item.sub_start, c.start);
        EXPECT_EQ(item.sub_length, c.length);
    }
    RwItem item{};
    // An unknown field is told apart by the result 1, besides the message.
    EXPECT_EQ(rw_item_resolve("nothere", &item), 1);
    EXPECT_TRUE(last_says("Break field not found."));
}

int control_seven(const char*) { return 7; }
// Both arguments go into the result, so one comparison proves that both arrived: code 3 with
// "abcd" gives 3 * 100 + 4 = 304.
int hook_function(int code, const char* text) { return code * 100 + static_cast<int>(std::strlen(text)); }
std::string g_tm_text;
int service_tm_command(const char* text) {
    g_tm_text = text;
    return 12;
}

TEST_F(RwServiceTest, CallsOfInstalledFunctionsAndZelProcedures) {
    // The step through void (*)() is the conversion compilers accept without a function type
    // warning. The pointer must be called with the function's real signature again.
    InstalledFunction controls[] = {
        {"seven", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(control_seven)), 0, 0, 0, 0},
        {"hooked", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(hook_function)), 0, 0, 0, 0},
    };
    int count = 2;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    EXPECT_EQ(rw_call_function("seven"), 7);
    // A bare name reaches an installed control function through either entry point, and further
    // down a ZEL procedure does too.
    EXPECT_EQ(rw_zel_eval("seven"), 7);
    // An empty name is no error: nothing is called and the result is 0.
    EXPECT_EQ(rw_call_function(""), 0);

    ost_test::TempDir dir;
    const std::string module = dir.write("rwmod", std::string("proc answer\n  return 42\n"));
    // The module must be made public before its procedure can be found by name.
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    EXPECT_EQ(rw_zel_eval("answer"), 42);
    EXPECT_EQ(rw_call_function("answer"), 42);

    EXPECT_EQ(rw_call_hook_function("hooked", 3, "abcd"), 304);
    g_messages.clear();
    EXPECT_EQ(rw_call_hook_function("missing_hook", 3, "x"), -1);
    // Exactly one message is expected for the failed call, starting with the name that was looked
    // up.
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("missing_hook%NMessage: Function not installed."), std::string::npos);

    // The transaction command is looked up under a fixed name among the prototyped functions.
    // Until one is installed the call gives -1, and the message shows the name without the "(s)"
    // of the prototype.
    EXPECT_EQ(rw_tm_command("SELECT"), -1);
    EXPECT_TRUE(last_says("sm_tm_command%NMessage: Function not installed."));
    InstalledFunction protos[] = {
        {"sm_tm_command(s)", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(service_tm_command)), 0, 0, 0, 0},
    };
    // Reset because count last served another table, with two entries.
    count = 1;
    sm_install(IK_PROTO_FUNCS, protos, &count);
    EXPECT_EQ(rw_tm_command("SELECT"), 12);
    EXPECT_EQ(g_tm_text, "SELECT");
}

// A text that does not expand and a call that cannot be made are each
// reported, with the text as context where there is one.
TEST_F(RwServiceTest, ColonExpansionAndCallFailuresAreReported) {
    char* out = nullptr;
    EXPECT_EQ(rw_colon_expand(&out, nullptr), 0);
    // Result 0 with a null output means there was nothing to expand, both for a null text and for
    // one without a colon. No copy is handed out then.
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(rw_colon_expand(&out, "nothing to expand"), 0);
    EXPECT_EQ(out, nullptr);
    g_messages.clear();
    EXPECT_EQ(rw_colon_expand(&out, "total :nosuch"), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(last_says("total :nosuch%NMessage: Colon expansion error."));
    g_messages.clear();
    EXPECT_EQ(rw_zel_eval("no_such_procedure"), -1);
    EXPECT_TRUE(last_says("Message: Error occurred in function call."));
    // As with rw_call_function, an empty text succeeds with 0, while an unknown name gives -1 and
    // a message.
    EXPECT_EQ(rw_zel_eval(""), 0);
}

std::vector<std::pair<int, std::string>> g_requests;
int g_sql_answer = 0;
// Logs each request with its text, in order. Only the SQL request answers with g_sql_answer, so a
// test can make the statement fail while the other request succeeds.
int recording_hook(int request, void* pointer) {
    g_requests.emplace_back(request, static_cast<const char*>(pointer));
    return request == ZEL_DBI_SQL ? g_sql_answer : 0;
}

TEST_F(RwServiceTest, StatementsGoThroughTheDatabaseHook) {
    // Without a hook the statement still returns 0, so the message is the only sign that nothing
    // ran.
    EXPECT_EQ(rw_dbms_run("select 1"), 0);
    EXPECT_TRUE(last_says("DBi not installed."));
    zel_dbi_hook = recording_hook;
    g_messages.clear();
    EXPECT_EQ(rw_dbms_run("select 1"), 0);
    EXPECT_TRUE(g_messages.empty());
    // One statement makes two requests with the same text, number 4 before number 1.
    EXPECT_EQ(g_requests, (std::vector<std::pair<int, std::string>>{{4, "select 1"}, {1, "select 1"}}));
    g_sql_answer = 5;
    // A nonzero answer from the hook is passed back unchanged and reported once, with the
    // statement in the message.
    EXPECT_EQ(rw_dbms_run("select 2"), 5);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_NE(g_messages[0].find("Detail statement: select 2%NMessage: Bad query."), std::string::npos);
    // The answer is a global, so it goes back to success for whatever runs next.
    g_sql_answer = 0;
}

TEST_F(RwServiceTest, WindowsOpenInThreeModesAndTheStackIsPushedAndPopped) {
    rw_test::RwTest::close_all();
    ost_test::TempDir dir;
    ost_test::ScreenBuilder builder("win", 5, 20);
    builder.field("f", 1, 1, 4);
    const std::string path = builder.write(dir, "win.scr");
    ASSERT_EQ(rw_window_open(path.c_str(), RW_OPEN_BY_NAME), 0);
    ScreenRecord* first = scr_current();
    ASSERT_NE(first, nullptr);
    std::vector<uint8_t> image = builder.bytes();
    // The open call gets a bare pointer and no length, so the buffer is extended with zeros well
    // past the screen's own bytes.
    image.resize(65520, 0);
    ASSERT_EQ(rw_window_open(reinterpret_cast<const char*>(image.data()), RW_OPEN_IMAGE), 0);
    EXPECT_EQ(scr_window_count(), 2);
    // Selecting brings the window already open under that name to the top and opens no further
    // one. A name that is not open fails, and so does an unknown mode.
    ASSERT_EQ(rw_window_open(path.c_str(), RW_OPEN_SELECT), 0);
    EXPECT_EQ(scr_current(), first);
    EXPECT_NE(rw_window_open("nowhere", RW_OPEN_SELECT), 0);
    EXPECT_NE(rw_window_open(path.c_str(), 7), 0);

    // Popping takes the record off the stack but does not destroy it, so the same pointer can be
    // pushed back below.
    ScreenRecord* top = rw_screen_pop();
    ASSERT_EQ(top, first);
    EXPECT_EQ(scr_window_count(), 1);
    EXPECT_NE(scr_current(), first);
    ScreenRecord* below = scr_current();
    // The push returns the record that was current before, which becomes the one below the pushed
    // screen.
    EXPECT_EQ(rw_screen_push(top), below);
    EXPECT_EQ(scr_current(), top);
    EXPECT_EQ(top->below, below);
    EXPECT_EQ(rw_window_close(0), 0);
    EXPECT_EQ(scr_window_count(), 1);
}

// Overwrites the current frame's flags in the middle of a call, so the test can tell whether the
// caller puts them back: 0x05 before, 0x40 during, 0x05 after.
int change_frame_flags(const char*) {
    zel_current_frame->reason_flags = 0x40;
    return 3;
}

TEST_F(RwServiceTest, TheZelFramesFlagsAreBackAfterACall) {
    InstalledFunction controls[] = {
        {"flagger", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(change_frame_flags)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ZelFrame frame{};
    frame.reason_flags = 0x05;
    ZelFrame* saved = zel_current_frame;
    zel_current_frame = &frame;
    EXPECT_EQ(rw_call_function("flagger"), 3);
    EXPECT_EQ(frame.reason_flags, 0x05);
    // The frame is a local of this test, so the global must stop pointing at it before the test
    // returns.
    zel_current_frame = saved;
}

TEST_F(RwServiceTest, AReportWindowIsHiddenAndItsBoxesTakeTheirStyles) {
    rw_test::RwTest::close_all();
    ColourFileContent tables;
    // Only "framed" is in the table. The first box takes its style 4; the second names a style
    // that is not there and must not end up with 4.
    tables.styles = {{"framed", 4}};
    ASSERT_TRUE(ost_test::colour_tables_load(tables));
    ost_test::TempDir dir;
    ost_test::ScreenBuilder builder("styled", 8, 30);
    // Attribute 88: the style name.
    builder.box(1, 1, 4, 10).attr(88, "framed");
    builder.box(5, 1, 6, 10).attr(88, "unknown");
    const std::string path = builder.write(dir, "styled.scr");
    ASSERT_EQ(rw_window_open(path.c_str(), RW_OPEN_BY_NAME), 0);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, 123), 1);   // hidden
    ScreenRecord* screen = scr_current();
    ASSERT_NE(screen->boxes, nullptr);
    // The boxes are linked in the order they were built, so the next one is the box with the
    // unknown style.
    ASSERT_NE(screen->boxes->next, nullptr);
    EXPECT_EQ(screen->boxes->style, 4);
    EXPECT_NE(screen->boxes->next->style, 4);
    rw_window_close(0);
    // A window opened to be seen stays shown.
    ASSERT_EQ(rw_window_open(path.c_str(), RW_OPEN_BY_NAME | RW_OPEN_NO_HIDE), 0);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, 123), 0);
    rw_window_close(0);
    // In the editor state the screen stays as the editor shows it.
    const int editor = sm_iset(I_INXFORM, 1);
    ASSERT_EQ(rw_window_open(path.c_str(), RW_OPEN_BY_NAME), 0);
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, 123), 0);
    rw_window_close(0);
    sm_iset(I_INXFORM, editor);
    // The style table is global and would otherwise still hold "framed" in later tests.
    clr_font_tables_free();
}

TEST_F(RwServiceTest, GlobalsAndTheOptionsValue) {
    const int position = 77;
    rw_global_set(1, &position);
    EXPECT_EQ(*static_cast<int*>(rw_global_get(1)), 77);
    EXPECT_EQ(rw_global_get(3), nullptr);
    RwObject* format = rw_cobj_new(RW_FORMAT);
    // Slot 2 keeps a copy of its own and not the caller's pointer. The test therefore still owns
    // format and frees it, while setting the slot to null lets go of the copy.
    rw_global_set(2, format);
    RwObject* copy = *static_cast<RwObject**>(rw_global_get(2));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, format);
    rw_global_set(2, nullptr);
    rw_tree_free(format);
    ::setenv("RWOPTIONS", "VIEW", 1);
    ASSERT_NE(rw_options_value(), nullptr);
    EXPECT_STREQ(rw_options_value(), "VIEW");
    ::unsetenv("RWOPTIONS");
    // The old extension is replaced, not added to. The result is allocated for the caller, who
    // releases it with rw_free.
    char* name = rw_fname_ext("out.txt", "rwm");
    EXPECT_STREQ(name, "out.rwm");
    rw_free(name);
}

}  // namespace

namespace {

// Adds a scripted terminal with its own clock, so keys and waiting times are exact and no real
// time has to pass.
class RwPollTest : public RwServiceTest {
protected:
    void SetUp() override {
        RwServiceTest::SetUp();
        ASSERT_EQ(key_tables_init(), 0);
        term_.install();
        inp_input_reset();
    }
    // Undoes the setup in reverse: input is reset while the terminal is still installed, and the
    // base fixture goes last.
    void TearDown() override {
        inp_input_reset();
        term_.uninstall();
        inp_timers_free();
        RwServiceTest::TearDown();
    }
    ost_test::ScriptTerminal term_;
};

TEST_F(RwPollTest, NoKeyWaitingReturnsAtOnceAndChangesNoMapping) {
    const int exit_mapping = sm_keyoption(EXIT, KEY_XLATE, PF2);
    EXPECT_EQ(rw_poll_keys(5), 0);
    // sm_keyoption returns the old mapping as it sets the new one, so this call checks that PF2 is
    // still there and restores the original at once.
    EXPECT_EQ(sm_keyoption(EXIT, KEY_XLATE, exit_mapping), PF2);
}

TEST_F(RwPollTest, AKeyOpensAWindowExitClosesItTheNextKeyIsReturned) {
    rw_test::RwTest::close_all();
    ost_test::TempDir dir;
    const std::string base = ost_test::ScreenBuilder("base", 10, 40).write(dir, "base.scr");
    const std::string win = ost_test::ScreenBuilder("pop", 3, 10).write(dir, "pop.scr");
    ASSERT_EQ(sm_r_window(base.c_str(), 0, 0), 0);
    // The leading "&" makes the control string open the named screen as a window when PF1 is
    // answered.
    ASSERT_EQ(sm_putxctrl(PF1, ("&" + win).c_str(), 1), 0);
    // All three keys are queued before the poll starts, since it returns at once when none is
    // waiting. PF1 opens the window, EXIT closes it, and PF3, which has no control string, is
    // handed back.
    term_.key(PF1);
    term_.key(EXIT);
    term_.key(PF3);
    EXPECT_EQ(rw_poll_keys(1), PF3);
    EXPECT_EQ(scr_window_count(), 1);
    EXPECT_EQ(term_.pending_input(), 0u);
    sm_putxctrl(PF1, nullptr, 1);
}

int g_app_timer_calls = 0;
int app_timer(int) {
    ++g_app_timer_calls;
    return 0;
}

// What a key's control string sees while the poll runs: the editor flag and
// the two logical keys' mappings.
struct PollSeen {
    // The fields start at -1 so that a probe that never ran cannot pass for one that saw the
    // editor flag at 0.
    int editor = -1;
    int exit_mapping = -1;
    int close_mapping = -1;
    int calls = 0;
};
PollSeen g_seen;
int read_mapping(int key) {
    // The mapping can only be learnt by setting another, so 0 is put in for a moment and the value
    // returned goes straight back.
    const int mapping = sm_keyoption(key, KEY_XLATE, 0);
    sm_keyoption(key, KEY_XLATE, mapping);
    return mapping;
}
int poll_probe(const char*) {
    ++g_seen.calls;
    g_seen.editor = sm_inquire(I_INXFORM);
    g_seen.exit_mapping = read_mapping(EXIT);
    g_seen.close_mapping = read_mapping(CLWIN);
    return 0;
}

// Keys that arrive while the poll runs (milliseconds after it starts on the
// terminal's clock), the interval in tenths, the key the poll returns and the
// least and most clock time it takes.
struct PollCase {
    const char* what;
    std::vector<std::pair<uint32_t, int>> keys;
    int interval;
    int want_key;
    uint32_t least_ms;
    uint32_t most_ms;
};
// The bounds follow from the last key answered plus the interval in tenths. With EXIT at 2000 and
// interval 5 the poll cannot end before 2500; the rest up to 2800 is slack for the steps of the
// clock. A key that ends the poll itself is bounded by its own arrival, as PF3 at 300.
const PollCase kPollCases[] = {
    {"a key's control string runs, then the poll waits out its interval and APP20 ends it",
     {{0, PF1}}, 5, APP20, 500, 700},
    {"an interval that is not positive is one tenth", {{0, PF1}}, 0, APP20, 100, 300},
    {"a key without a control string within the interval ends the poll", {{0, PF1}, {300, PF3}}, 5, PF3, 300, 400},
    {"a key within a tenth after the interval keeps the poll going", {{0, PF1}, {550, PF3}}, 5, PF3, 550, 650},
    {"a window opened by a key holds the poll until EXIT closes it", {{0, PF2}, {2000, EXIT}}, 5, APP20, 2500, 2800},
    {"CLWIN closes the window as EXIT does", {{0, PF2}, {1000, CLWIN}}, 3, APP20, 1300, 1500},
};

// While a key waits the poll answers the keys until its interval passes
// without one: the timer it puts in place of the application's pushes back
// APP20, which ends the poll. The editor flag is cleared and EXIT and CLWIN
// stand for themselves meanwhile; all of it is put back afterwards.
TEST_F(RwPollTest, TheKeysAreAnsweredUntilTheIntervalPassesAndEverythingIsPutBack) {
    rw_test::RwTest::close_all();
    ost_test::TempDir dir;
    const std::string base = ost_test::ScreenBuilder("base", 10, 40).write(dir, "base.scr");
    const std::string win = ost_test::ScreenBuilder("pop", 3, 10).write(dir, "pop.scr");
    ASSERT_EQ(sm_r_window(base.c_str(), 0, 0), 0);
    InstalledFunction own{"own_timer", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(app_timer)), 0, 0, 1, 0};
    int count = 1;
    sm_install(IK_KEY_TIMERS, &own, &count);
    InstalledFunction probe{"poll_probe", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(poll_probe)), 0, 0, 0, 0};
    count = 1;
    sm_install(IK_CONTROL_FUNCS, &probe, &count);
    ASSERT_EQ(sm_putxctrl(PF1, "^poll_probe", 1), 0);
    ASSERT_EQ(sm_putxctrl(PF2, ("&" + win).c_str(), 1), 0);
    for (const PollCase& c : kPollCases) {
        SCOPED_TRACE(c.what);
        g_seen = PollSeen{};
        g_app_timer_calls = 0;
        // Both keys are mapped to something else first. If they stood for themselves already, the
        // probe could not show that the poll changes the mappings, nor the checks below that it
        // puts them back.
        const int exit_mapping = sm_keyoption(EXIT, KEY_XLATE, PF2);
        const int close_mapping = sm_keyoption(CLWIN, KEY_XLATE, PF4);
        const int editor = sm_iset(I_INXFORM, 1);
        // Key times are relative, so the clock is read just before the keys are queued; it keeps
        // running from one case to the next.
        const uint32_t started = term_.now();
        for (const auto& [at, key] : c.keys) term_.key_at(started + at, key);
        EXPECT_EQ(rw_poll_keys(c.interval), c.want_key);
        EXPECT_GE(term_.now() - started, c.least_ms);
        EXPECT_LE(term_.now() - started, c.most_ms);
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(scr_window_count(), 1);
        // Only PF1 runs the probe. The PF2 cases open a window, so g_seen keeps its initial values
        // there.
        if (c.keys.front().second == PF1) {
            EXPECT_EQ(g_seen.calls, 1);
            EXPECT_EQ(g_seen.editor, 0);
            EXPECT_EQ(g_seen.exit_mapping, EXIT);
            EXPECT_EQ(g_seen.close_mapping, CLWIN);
        }
        // The editor flag, the application's timer list and the two mappings are back.
        EXPECT_EQ(sm_iset(I_INXFORM, editor), 1);
        // A count of -1 with a null list asks for the installed table without changing it, and the
        // number of entries comes back in count.
        count = -1;
        const InstalledFunction* timers = sm_install(IK_KEY_TIMERS, nullptr, &count);
        ASSERT_EQ(count, 1);
        EXPECT_STREQ(timers[0].name, "own_timer");
        EXPECT_EQ(g_app_timer_calls, 0);   // set aside while the poll ran
        EXPECT_EQ(sm_keyoption(EXIT, KEY_XLATE, exit_mapping), PF2);
        EXPECT_EQ(sm_keyoption(CLWIN, KEY_XLATE, close_mapping), PF4);
        inp_input_reset();
    }
    sm_putxctrl(PF1, nullptr, 1);
    sm_putxctrl(PF2, nullptr, 1);
    count = 0;
    // Here the count of zero does empty the list, so own_timer is gone before the next test.
    sm_install(IK_KEY_TIMERS, nullptr, &count);
}

}  // namespace
