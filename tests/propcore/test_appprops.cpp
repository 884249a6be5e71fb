// The application object's properties after the screen manager's start-up:
// the code set, the end of the session, the provider URL, messages, default
// control strings, the last mouse event, the zoom and the run's state, and the
// option bits reaching the code that reads them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "foundation/executive.h"
#include "foundation/funclist.h"
#include "foundation/msgdisplay.h"
#include "foundation/startup.h"
#include "interaction/fieldexit.h"
#include "interaction/mouse.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/zoom.h"
#include "platform/codepage.h"
#include "props/appprops.h"
#include "screens/appoptions.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_calc.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_msgs.h"
#include "sm_option.h"
#include "sm_prop.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "zel/zelcompile.h"
#include "zel/zelrec.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// Sets and reads properties of the application object by name, then runs the code that should feel
// them: session end, control strings, the compiler, validation, calculation and input. The tests
// work on the CoreScreen fixture, and several push a screen of their own. Application values
// outlive a test, because the screen manager starts once per process, so tests that change them
// put them back. Installed callbacks are plain functions that report through static counters and
// texts, which are reset before the call being measured.
int app_int(const char* name) { return sm_prop_get_int(PR_APPLICATION, prop(name)); }
// A null answer becomes "<null>", so that a failed read cannot pass for the empty text some tests
// expect.
std::string app_str(const char* name) {
    const char* text = sm_prop_get_str(PR_APPLICATION, prop(name));
    return text != nullptr ? text : "<null>";
}

// ---- Code set ------------------------------------------------------------------------------

TEST_F(CoreScreen, CodesetFollowsTheAnsiCodePage) {
    struct Case {
        const char* what;
        int code_page;
        int want;
    };
    // A Windows 125x page reads as its number plus 1000, so 1251 gives 2251. 932 falls back to the
    // 2252 of page 1252, and 874 comes through unchanged. Page 0 in the first row stands for the
    // default, 1252.
    const Case cases[] = {
        {"the window layer's 1252", 0, 2252},
        {"Cyrillic 1251", 1251, 2251},
        {"Japanese 932 is not a Windows set of its own", 932, 2252},
        {"Thai 874 stays", 874, 874},
    };
    const char* saved_locale = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since setlocale may overwrite the text it returned when it is called again
    // below.
    const std::string locale = saved_locale != nullptr ? saved_locale : "C";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forgets the code set derived in the round before; without this each later case would
        // read the first one's answer.
        pr_app_state_reset();
        const int previous = platform_ansi_code_page_set(c.code_page);
        // The process locale plays no part.
        std::setlocale(LC_ALL, "C.UTF-8");
        EXPECT_EQ(app_int("codeset"), c.want);
        platform_ansi_code_page_set(previous);
        // Derived once: a later change of the code page is not seen.
        EXPECT_EQ(app_int("codeset"), c.want);
        std::setlocale(LC_ALL, locale.c_str());
    }
    EXPECT_EQ(platform_ansi_code_page(), 1252);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), 9999), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), 12345), PR_E_PROP_VAL);
    // A value that is accepted replaces the derived one, both for the property and for
    // pr_app_codeset. The reset at the end makes later tests derive the code set again instead of
    // reading 106.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("codeset"), 106), 0);  // PV_UTF8
    EXPECT_EQ(app_int("codeset"), 106);
    EXPECT_EQ(pr_app_codeset(), 106);
    pr_app_state_reset();
}

// ---- End of session ------------------------------------------------------------------------

int g_control_calls = 0;
std::string g_control_text;
// Answers 7, which is neither the 0 of a refusal nor the 1 of a plain consent, so a test can tell
// that the function's own result was handed back. The text is copied so that it can be checked
// after the call.
int end_control(char* text) {
    ++g_control_calls;
    g_control_text = text != nullptr ? text : "";
    return 7;
}

// Takes the property through its forms in turn: no text, the YES, NO and ASK words, an installed
// control function, a Zel procedure, and an empty text again. The steps build on each other, as
// the control function stays installed while the procedure is tried.
TEST_F(CoreScreen, QueryEndSessionByText) {
    const int query = prop("queryendsession");
    // No text and "YES" allow.
    EXPECT_EQ(pr_app_query_end_session(0, 0), 1);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, query, "PV_QUERYENDSESSION_YES"), 0);
    EXPECT_EQ(pr_app_query_end_session(0, 0), 1);
    EXPECT_EQ(app_str("queryendsession"), "PV_QUERYENDSESSION_YES");

    // "NO" refuses after message 33140 in a stop box; "ASK" asks with message
    // 33139, and the box's default answer, Yes (6), allows.
    struct Case {
        const char* text;
        int message;
        int want;
    };
    for (const Case& c : {Case{"PV_QUERYENDSESSION_NO", 33140, 0}, Case{"PV_QUERYENDSESSION_ASK", 33139, 1}}) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, query, c.text), 0);
        // With this set the message text comes out on stderr, so the capture has to start before
        // the query. The search is for the text of the expected message number, which tells NO
        // from ASK.
        msg_no_display = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(pr_app_query_end_session(0, 0), c.want);
        const std::string shown = testing::internal::GetCapturedStderr();
        msg_no_display = 0;
        EXPECT_NE(shown.find(sm_msg_get(c.message)), std::string::npos) << shown;
    }

    // Another text names a function: an installed control function gets the
    // name and both parameters in one text, and its result decides.
    static InstalledFunction controls[] = {{"may_end", ifunc_of(end_control), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, query, "may_end"), 0);
    // The parameters are added to the name with blanks between, giving "may_end 3 4". The 7 comes
    // back as it is and is not reduced to 1.
    EXPECT_EQ(pr_app_query_end_session(3, 4), 7);
    EXPECT_EQ(g_control_text, "may_end 3 4");

    // A Zel procedure of that name is called with the same text as its call
    // text, and its result decides.
    ost_test::TempDir dir;
    // The procedure has a name and a result of its own, 5 against 7, so the answer shows which of
    // the two was called.
    const std::string module = dir.write("ending", "proc zel_may_end\n  return 5\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, query, "zel_may_end"), 0);
    EXPECT_EQ(pr_app_query_end_session(3, 4), 5);

    // An empty text clears.
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, query, ""), 0);
    EXPECT_EQ(pr_app_query_end_session(0, 0), 1);
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

TEST_F(CoreScreen, EndSessionCallsItsFunctionOrShutsDown) {
    static InstalledFunction controls[] = {{"ending", ifunc_of(end_control), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, prop("endsession"), "ending"), 0);
    g_control_calls = 0;
    EXPECT_EQ(pr_app_end_session(1, 2), 7);
    EXPECT_EQ(g_control_text, "ending 1 2");
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, prop("endsession"), ""), 0);
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);

    // Without a text: a first parameter of 0 changes nothing, another shuts
    // the screen manager down (in a child process, which this one outlives).
    EXPECT_EQ(pr_app_end_session(0, 5), 0);
    // With a first parameter of 0 the call must leave the screen manager running, which the rest
    // of this process needs.
    EXPECT_EQ(rt_active(), 1);
    // In this style the child runs the test program anew, up to the statement under test, so it
    // has its own screen manager to shut down.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if the runtime is no longer active after the call. _Exit skips
    // static destructors and exit handlers, so these cannot change the code.
    EXPECT_EXIT(
        {
            core_test::start_screen_manager();
            pr_app_end_session(1, 0);
            std::_Exit(rt_active() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// ---- Other rows ----------------------------------------------------------------------------------

TEST_F(CoreScreen, ProviderUrlIsCopiedOnFirstRead) {
    ::setenv("SMPROVIDERURL", "http://first.example/", 1);
    const std::string first = app_str("provider_url");
    ::setenv("SMPROVIDERURL", "http://second.example/", 1);
    // Compared with the first read and not with the literal address, so the check also holds when
    // something earlier in the process has already caused the copy to be made.
    EXPECT_EQ(app_str("provider_url"), first);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, prop("provider_url"), "http://set.example/"), 0);
    EXPECT_EQ(app_str("provider_url"), "http://set.example/");
    ::unsetenv("SMPROVIDERURL");
}

TEST_F(CoreScreen, MessagesByNumber) {
    // Kept as a copy, because the message is replaced below and the old text is needed for the
    // last comparison.
    const std::string before = sm_msg_get(33139);
    EXPECT_EQ(std::string(sm_prop_get_m_str(PR_APPLICATION, prop("message"), 33139)), before);
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, prop("message"), 33139, "Quit now?"), 0);
    EXPECT_STREQ(sm_msg_get(33139), "Quit now?");
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, prop("message"), 33139), "Quit now?");
    // A null text brings the earlier message back, which also undoes the change for later tests.
    ASSERT_EQ(sm_msg_set(33139, nullptr), 0);
    EXPECT_EQ(std::string(sm_msg_get(33139)), before);
}

TEST_F(CoreScreen, DefaultControlStringOfAKeyRuns) {
    const int control = prop("control_string");
    // Item 0 is no key. The read answers null, and the reason has to be fetched from sm_prop_error
    // right after it.
    EXPECT_EQ(sm_prop_get_m_str(PR_APPLICATION, control, 0), nullptr);
    EXPECT_EQ(sm_prop_error(), -7);  // PR_E_PROP_ITEM
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, control, PF5, "^ran_on_key"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(PR_APPLICATION, control, PF5), "^ran_on_key");
    EXPECT_STREQ(sm_getxctrl(PF5, 1), "^ran_on_key");

    // The executive finds it for the key (the current screen binds none) and
    // runs it.
    static int runs = 0;
    static InstalledFunction controls[] = {
        {"ran_on_key", ifunc_of(+[](char*) { ++runs; return 0; }), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    runs = 0;
    const char* bound = exec_ctrl_lookup(PF5);
    ASSERT_NE(bound, nullptr);
    // The caret belongs to the control string and not to the function's name: "^ran_on_key" runs
    // the function installed as "ran_on_key".
    EXPECT_STREQ(bound, "^ran_on_key");
    exec_control_string(bound);
    EXPECT_EQ(runs, 1);
    // The key gets an empty string, so that it does not keep naming a function that is taken out
    // just below.
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, control, PF5, ""), 0);
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

TEST_F(CoreScreen, RangesOfPlainValues) {
    struct Case {
        const char* name;
        int value;
        int want;
    };
    // The rows sit on both sides of each limit: fill_character takes 0 to 255 and
    // message_box_width 70 to 4096. menu_idle_timeout takes a negative number as well as a large
    // one.
    const Case cases[] = {
        {"fill_character", 0, 0},        {"fill_character", 255, 0},        {"fill_character", 256, PR_E_RANGE},
        {"fill_character", -1, PR_E_RANGE}, {"message_box_width", 70, 0},  {"message_box_width", 4096, 0},
        {"message_box_width", 69, PR_E_RANGE}, {"message_box_width", 4097, PR_E_RANGE},
        {"menu_idle_timeout", -5, 0},    {"menu_idle_timeout", 90000, 0},   {"xml_import_error", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.value));
        EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop(c.name), c.value), c.want);
        // A refused value is not read back, since the property then still holds the value of an
        // earlier row.
        if (c.want == 0) {
            EXPECT_EQ(app_int(c.name), c.value);
        }
    }
    pr_app_set_xml_import_error(0);
    EXPECT_EQ(app_int("xml_import_error"), 0);
    sm_prop_set_int(PR_APPLICATION, prop("fill_character"), ' ');
    sm_prop_set_int(PR_APPLICATION, prop("message_box_width"), 240);
    sm_prop_set_int(PR_APPLICATION, prop("menu_idle_timeout"), -1);
}

// A property that describes the run refuses a set with PR_E_NO_SET. A failed integer read returns
// the error code as its value, which is how the tooltip row is checked.
TEST_F(CoreScreen, StateOfTheRunInCharacterMode) {
    EXPECT_EQ(app_int("in_gui"), 0);
    EXPECT_EQ(app_int("has_rw"), 0);
    EXPECT_EQ(app_int("in_web"), 0);
    EXPECT_EQ(app_int("in_server"), 0);
    EXPECT_EQ(app_int("agent_type"), 3);  // PV_STANDALONE
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("in_gui"), 1), PR_E_NO_SET);
    // The tooltip style is the presentation layer's.
    EXPECT_EQ(app_int("tooltip_style"), PR_E_PROP);
}

TEST_F(CoreScreen, InZoomWhileAZoomLevelIsOpen) {
    memform_clear();
    // The zoom window's form is registered in memory under the name the zoom code uses, so opening
    // a zoom does not depend on a form file.
    const std::vector<uint8_t> zoom =
        ScreenBuilder(ZOOM_FORM_NAME, 3, 10).field("anchor", 1, 2, 1).protect(PROT_ALL).bytes();
    ASSERT_EQ(memform_add(ZOOM_FORM_NAME, zoom.data(), static_cast<long>(zoom.size())), 0);
    ScreenBuilder b("zoomed", 25, 80);
    // "lines" shows 3 of its 20 occurrences, so there is more to see than the screen displays. It
    // is field 2, the number passed to sm_gofield and zoom_field below.
    b.field("plain", 1, 1, 8).field("lines", 5, 1, 20).array(3).scrolling(20);
    use(b);
    sm_gofield(2);
    EXPECT_EQ(app_int("in_zoom"), 0);
    ASSERT_EQ(zoom_field(2, 0), 1);
    EXPECT_EQ(app_int("in_zoom"), 1);
    zoom_end();
    EXPECT_EQ(app_int("in_zoom"), 0);
    memform_clear();
}

// ---- The last mouse event ---------------------------------------------------------------------------

TEST_F(CoreScreen, MouseRowsReadTheLastMouseEvent) {
    // The record is shared by the whole process and changed through the returned reference, so the
    // test begins and ends with an empty one. Otherwise it would go on pointing at this screen and
    // its element.
    mouse_last_event() = MouseLastEvent{};
    EXPECT_EQ(app_int("mouse_field"), 0);
    EXPECT_EQ(app_int("mouse_field_occ"), 0);
    EXPECT_EQ(app_str("mouse_field_name"), "");
    EXPECT_EQ(app_str("mouse_form_name"), "");

    // A window kept from no event read yet names no form.
    mouse_last_event().window = screen();
    EXPECT_EQ(app_str("mouse_form_name"), "");

    // A click on the second element of the list box "list" (fields 9-11).
    mouse_last_event().valid = true;
    // The element table counts from 0 and fields from 1, so index 9 is field 10. The list starts
    // at field 9, which makes this occurrence 10 - 9 + 1 = 2.
    mouse_last_event().element = screen()->elements[9];
    EXPECT_EQ(app_int("mouse_field"), 10);
    EXPECT_EQ(app_int("mouse_field_occ"), 2);
    EXPECT_EQ(app_str("mouse_field_name"), "list");
    EXPECT_EQ(app_str("mouse_form_name"), screen()->name != nullptr ? screen()->name : "");
    EXPECT_EQ(app_str("mouse_screen_name"), app_str("mouse_form_name"));
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("mouse_field"), 3), PR_E_NO_SET);
    mouse_last_event() = MouseLastEvent{};
}

// ---- Option words ------------------------------------------------------------------------------------

TEST_F(CoreScreen, OptionBitsByEitherSpelling) {
    // The two spellings differ in the case of one letter and must give the same id, so a value set
    // through one is read through the other.
    const int upper = sm_prop_name_to_id("ixo70_disable_new_menu_Style");
    const int lower = sm_prop_name_to_id("ixo70_disable_new_menu_style");
    ASSERT_EQ(upper, lower);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, upper), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, upper, 1), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, lower), 1);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, lower, 0), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, upper), 0);
    // The highest bit of the second word.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("always_allow_autocommit"), 1), 0);
    EXPECT_EQ(app_int("always_allow_autocommit"), 1);
    EXPECT_EQ(app_int("transparent_labels"), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("always_allow_autocommit"), 0), 0);
}

// Option bits that no code of this runtime reads: each is kept in its own
// place of its word, read back, and cleared without touching the others.
TEST_F(CoreScreen, OptionBitsHeldInTheirPlace) {
    const struct {
        const char* name;
        int word;
        uint32_t bit;
    } cases[] = {
        {"ixo5_no_mdt_exphide", APP_OPTION_WORD_1, 0x1},      {"ixo5_show_optmnu", APP_OPTION_WORD_1, 0x8},
        {"ixo5_ind_attr", APP_OPTION_WORD_1, 0x40},           {"mouse_wheel_hover_scroll", APP_OPTION_WORD_1, 0x2000},
        {"menu_close_on_select", APP_OPTION_WORD_1, 0x4000},  {"ixo70_pad_to_ctype", APP_OPTION_WORD_2, 0x8},
        {"ixo70_excess_zeroes", APP_OPTION_WORD_2, 0x10},     {"ixo70_excess_mdts", APP_OPTION_WORD_2, 0x20},
        {"ixo70_clr_optmnu", APP_OPTION_WORD_2, 0x400},       {"ixo70_extra_lb_valid", APP_OPTION_WORD_2, 0x800},
        {"ixo70_defbtn_on_click", APP_OPTION_WORD_2, 0x1000}, {"ixo70_no_xmit_ctrlstr", APP_OPTION_WORD_2, 0x2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both words are taken before the set, so that the checks hold whatever other bits happen
        // to be on.
        const uint32_t first = app_options(APP_OPTION_WORD_1), second = app_options(APP_OPTION_WORD_2);
        const uint32_t before = app_options(c.word);
        EXPECT_EQ(app_int(c.name), 0);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop(c.name), 1), 0);
        EXPECT_EQ(app_int(c.name), 1);
        // Only the named bit may be added: "ixo5_ind_attr" turns on 0x40 in the first word, and
        // the next check wants the second word as it was.
        EXPECT_EQ(app_options(c.word), before | c.bit);
        EXPECT_EQ(app_options(c.word == APP_OPTION_WORD_1 ? APP_OPTION_WORD_2 : APP_OPTION_WORD_1),
                  c.word == APP_OPTION_WORD_1 ? second : first);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop(c.name), 0), 0);
        EXPECT_EQ(app_int(c.name), 0);
        EXPECT_EQ(app_options(APP_OPTION_WORD_1), first);
        EXPECT_EQ(app_options(APP_OPTION_WORD_2), second);
    }
}

// The text of the first statement that the compiler makes of one line.
std::string compiled_text(const char* source) {
    struct OneLine {
        const char* text;
        bool given = false;
        // Hands the line over once and then answers -1 for the end of the source. The text is
        // copied without a terminator, so the returned length is what bounds it.
        static int read(void* context, char* buffer, int room) {
            auto* line = static_cast<OneLine*>(context);
            if (line->given) return -1;
            const int length = static_cast<int>(std::strlen(line->text));
            // When the buffer is too small, the length needed is returned and nothing is copied.
            // The line stays marked as not given, so a further call can still deliver it.
            if (length > room) return length;
            std::memcpy(buffer, line->text, static_cast<size_t>(length));
            line->given = true;
            return length;
        }
    } line{source};
    ZelProcedure* procedures = nullptr;
    int at = 0;
    char error_text[ZEL_COMPILE_ERROR_TEXT] = "";
    // Stays as the answer when the compile fails or yields no statement, so that a failure differs
    // from an empty statement.
    std::string text = "<not compiled>";
    if (zel_compile(&procedures, &at, ZelLineReader{OneLine::read, &line}, error_text) == 0 &&
        procedures != nullptr && procedures->statements != nullptr)
        text = procedures->statements->text;
    zel_procedures_free(procedures);
    return text;
}

// The option acts while a statement is compiled, so the same source is compiled again after each
// change. The verb dbms is not part of the statement's text in either case.
TEST_F(CoreScreen, NoDbmsSemicolonsReachesTheCompiler) {
    EXPECT_EQ(compiled_text("dbms select 1;\n"), "select 1;");
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("zel_no_dbms_semicolons"), 1), 0);
    EXPECT_EQ(compiled_text("dbms select 1;\n"), "select 1");
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("zel_no_dbms_semicolons"), 0), 0);
}

TEST_F(CoreScreen, KeepSortArrowWhenAGridColumnIsCleared) {
    ScreenBuilder b("grids", 24, 80);
    b.field("c1", 2, 2, 6).widget(2).array(3).field("c2", 2, 10, 6).widget(2).array(3);
    // The columns are named by their first fields: c1 takes fields 1 to 3, so c2 starts at 4.
    b.grid(1, 1, 8, 40).grid_columns({1, 4});
    use(b);
    const ObjectId c1 = widget("c1");
    // Keeping comes first and not keeping last, which leaves the option at 0 for the tests that
    // follow.
    for (int keep : {1, 0}) {
        SCOPED_TRACE(keep);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("keep_sort_arrow"), keep), 0);
        // The arrow is made visible in each round, so a value of 1 after the clearing can only
        // come from the clearing itself.
        ASSERT_EQ(sm_prop_set_int(c1, prop("column_arrow_hidden"), 0), 0);
        ASSERT_EQ(sm_clear_array(1), 0);
        EXPECT_EQ(sm_prop_get_int(c1, prop("column_arrow_hidden")), keep != 0 ? 0 : 1);
    }
}

int g_button_validations = 0;
// Returns 0, so the button counts as valid and validation is not stopped by it; the counter is the
// only trace of the call.
int count_button(int, char*, int, int) {
    ++g_button_validations;
    return 0;
}

TEST_F(CoreScreen, ValidatePushbuttonsReachesScreenValidation) {
    static InstalledFunction fields[] = {{"button_check", ifunc_of(count_button), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    ScreenBuilder b("buttons", 24, 80);
    b.field("text", 1, 1, 5).field("go", 3, 1, 6).widget(4).attr(ATTR_VALIDATION_FUNC, "button_check");
    use(b);
    // Only the button has a validation function, so the expected number of calls equals the
    // option: none at 0, one at 1.
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("validate_pushbuttons"), on), 0);
        g_button_validations = 0;
        sm_s_val();
        EXPECT_EQ(g_button_validations, on);
    }
    sm_prop_set_int(PR_APPLICATION, prop("validate_pushbuttons"), 0);
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

TEST_F(CoreScreen, ValidatePushbuttonsReachesRowValidation) {
    static InstalledFunction fields[] = {{"button_check", ifunc_of(count_button), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    // Rows of a text array and an array of push buttons scrolling in step.
    ScreenBuilder b("rows", 24, 80);
    // Both arrays show 2 of 5 rows. "text" takes fields 1 and 2 and "go" fields 3 and 4, hence the
    // group {1, 3}.
    b.field("text", 1, 1, 5).array(2).scrolling(5).field("go", 1, 10, 6).array(2).scrolling(5).widget(4);
    b.attr(ATTR_VALIDATION_FUNC, "button_check").sync_group("rows", {1, 3});
    ScreenRecord* s = use(b);
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("validate_pushbuttons"), on), 0);
        g_button_validations = 0;
        // Validation starts from the text array's scroll record, yet the function belongs to the
        // buttons, so the calls show that the rows of the whole group are covered. Rows 1 and 2
        // give two calls.
        EXPECT_EQ(scrl_ring_validate_rows(scr_field_of(s, 1)->scroll, 1, 2), 0);
        EXPECT_EQ(g_button_validations, 2 * on) << "each row's button";
    }
    sm_prop_set_int(PR_APPLICATION, prop("validate_pushbuttons"), 0);
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

// ---- Registration -------------------------------------------------------------------------------------

TEST_F(CoreScreen, PropertyFunctionsAreCallableFromZel) {
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("menu_idle_timeout"), 4321), 0);
    // The call is put together from the numeric ids, so the Zel statement does not depend on names
    // for the object or the property.
    const std::string call = "sm_prop_get_int(" + std::to_string(PR_APPLICATION) + "," +
                             std::to_string(prop("menu_idle_timeout")) + ")";
    ASSERT_EQ(zel(("qty = " + call).c_str()), 0);
    // Only the leading digits are compared, so whatever follows them in the five-column field does
    // not matter.
    EXPECT_EQ(field_text("qty").substr(0, 4), "4321");
    sm_prop_set_int(PR_APPLICATION, prop("menu_idle_timeout"), -1);
}

}  // namespace

// The option bit "ixo5_blank_not_numeric": a math edit leaves a blank amount
// blank instead of storing it as an amount of 0.
TEST_F(CoreScreen, MathEditsLeaveABlankAmountBlankByTheOptionBit) {
    // An amount edit: two decimals, "." as the decimal character.
    std::vector<uint8_t> edit(17, 0);
    edit[5] = '.';
    edit[6] = '.';
    edit[7] = 2;
    edit[8] = 2;
    ScreenBuilder b("amounts", 24, 80);
    b.field("amt", 2, 1, 12).attr_bytes(47, edit).field("blank", 3, 1, 12).attr_bytes(47, edit);
    ASSERT_NE(use(b), nullptr);
    const int blank_not_numeric = prop("ixo5_blank_not_numeric");

    EXPECT_EQ(sm_calc(0, 0, "amt = blank"), 0);
    // The blank counts as 0 and is edited to the full width of 12: eight blanks and "0.00".
    EXPECT_EQ(field_text("amt"), "        0.00");
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, blank_not_numeric, 1), 0);
    EXPECT_EQ(sm_calc(0, 0, "amt = blank"), 0);
    EXPECT_EQ(field_text("amt"), "");
    // A real number is still formatted with the option on, so the option changes the treatment of
    // blanks alone.
    EXPECT_EQ(sm_calc(0, 0, "amt = 5"), 0);
    EXPECT_EQ(field_text("amt"), "        5.00");
    sm_prop_set_int(PR_APPLICATION, blank_not_numeric, 0);
}

// The option bit "ixo5_fmt_is_numeric": a whole number (here a field's text)
// goes into a field as a number, with the default number of decimals, rather
// than as its digits.
TEST_F(CoreScreen, WholeNumbersAreFormattedByTheOptionBit) {
    ScreenBuilder b("plain", 24, 80);
    b.field("qty", 2, 1, 10).field("src", 3, 1, 10).value(1, "5");
    ASSERT_NE(use(b), nullptr);
    // sm_option answers the setting it replaces, which is put back at the end. The 2 fixes the
    // "5.00" expected below, whatever the default was.
    const int places = sm_option(DECIMAL_PLACES, 2);
    const int fmt_is_numeric = prop("ixo5_fmt_is_numeric");
    EXPECT_EQ(sm_calc(0, 0, "qty = src"), 0);
    EXPECT_EQ(field_text("qty"), "5");
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, fmt_is_numeric, 1), 0);
    EXPECT_EQ(sm_calc(0, 0, "qty = src"), 0);
    EXPECT_EQ(field_text("qty"), "5.00");
    sm_prop_set_int(PR_APPLICATION, fmt_is_numeric, 0);
    sm_option(DECIMAL_PLACES, places);
}

namespace {

int g_later_checks = 0;
// A validation function that moves the cursor and finds nothing wrong.
int moves_cursor(int, char*, int, int) {
    // The target is the third field, past the one whose check is counted. As the function reports
    // no error, a -1 from the screen's validation comes from the move.
    sm_gofield(3);
    return 0;
}
int later_check(int, char*, int, int) {
    ++g_later_checks;
    return 0;
}

}  // namespace

// The option bit "gofield_continue_val": a validation function that moved the
// cursor no longer stops the validation of the screen.
TEST_F(CoreScreen, ValidationGoesOnAfterACursorMoveByTheOptionBit) {
    static InstalledFunction fields[] = {{"moves_cursor", ifunc_of(moves_cursor), 0, 0, 0, 0},
                                         {"later_check", ifunc_of(later_check), 0, 0, 0, 0}};
    int count = 2;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    ScreenBuilder b("moving", 24, 80);
    b.field("first", 1, 1, 5).attr(ATTR_VALIDATION_FUNC, "moves_cursor");
    b.field("second", 2, 1, 5).attr(ATTR_VALIDATION_FUNC, "later_check");
    b.field("third", 3, 1, 5);
    use(b);
    const int continue_val = prop("gofield_continue_val");
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, continue_val, on), 0);
        // The round before left the cursor on field 3. Put back on field 1, it really moves again
        // when the validation function runs.
        sm_gofield(1);
        g_later_checks = 0;
        // With the option off, validation ends with -1 before the second field's check; with it
        // on, it gives 0 and that check runs once.
        EXPECT_EQ(sm_s_val(), on != 0 ? 0 : -1);
        EXPECT_EQ(g_later_checks, on);
    }
    sm_prop_set_int(PR_APPLICATION, continue_val, 0);
    count = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &count);
}

// The option bit "xmit_no_activate": XMIT on a push button is no press of it
// but the screen's XMIT.
TEST_F(CoreScreen, XmitPressesAButtonUnlessTheOptionBitIsSet) {
    ScreenBuilder b("press", 24, 80);
    b.field("text", 1, 1, 5).field("go", 3, 1, 6).widget(4).value(1, "Go");
    use(b);
    const int no_activate = prop("xmit_no_activate");
    for (int on : {0, 1}) {
        SCOPED_TRACE(on);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, no_activate, on), 0);
        // The cursor has to be on the button, field 2, before the key is read, since the option
        // concerns XMIT on a push button.
        ASSERT_EQ(sm_gofield(2), 0);
        core_test::terminal().key(XMIT);
        // A press of the button returns 'G', the first letter of its label "Go"; with the option
        // on, the key itself comes back.
        EXPECT_EQ(sm_input(IN_AUTO), on != 0 ? static_cast<int>(XMIT) : 'G');
    }
    sm_prop_set_int(PR_APPLICATION, no_activate, 0);
}
