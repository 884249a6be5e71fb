// The built-in database dialogs and commands in character mode, over the
// screen manager that the program's test environment started: the connect
// dialogs with the file box and the connection options, closing connections,
// the system menu's database items, the transaction trace, and the small file
// functions for Zel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dbi/connection.h"
#include "dbi/dbi_test_support.h"
#include "dbi/dialogs.h"
#include "dbi/display.h"
#include "dbi/engine.h"
#include "dbi/events.h"
#include "dbi/smcodes.h"
#include "dbi/support.h"
#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "interaction/menumgr.h"
#include "platform/tty_protocol.h"
#include "screens/bits.h"
#include "screens/fieldindex.h"
#include "screens/filebox.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_msgs.h"
#include "tm/tm.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "support/recengine.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "vdb/vdbsupport.h"

namespace {

using ost_test::RecAnswer;
using ost_test::RecEngine;
using ost_test::ScriptTerminal;
using Lines = std::vector<std::string>;

// What the terminal showed each time the program read a key, and what the
// error display was given.
std::vector<std::string> g_screens;
std::vector<std::string> g_messages;
// The device handler that was in place before SetUp, which snapshot_device forwards to. TearDown
// puts it back, so it must be saved before the hook is replaced.
int (*g_device)(int, int, void*) = nullptr;
// Action to run on key reads, or empty for none. Tests store lambdas here that capture their
// locals by reference, so it has to be cleared before those locals are used again or go away.
std::function<void(int)> g_on_key;

// Gives an empty string when no scripted terminal is active, so the device hook can call it
// without checking first.
std::string screen_text() {
    ScriptTerminal* term = ScriptTerminal::active();
    return term != nullptr ? term->screen() : "";
}

// Stands in front of the real device handler. The picture is taken before the read is forwarded,
// so it holds what the user would see while the program waits for that key. Operations other than
// the two key reads pass through untouched.
int snapshot_device(int operation, int value, void* data) {
    if (operation == TIO_READ_KEY || operation == TIO_READ_INPUT_KEY) {
        std::string text = screen_text();
        // Drops a screen equal to the one just before it, but keeps one that comes back later:
        // reads that see A, A, B, A leave A, B, A. The first read is stored whatever it shows, so
        // an empty g_screens means that no key was read since the last clear.
        if (g_screens.empty() || g_screens.back() != text) g_screens.push_back(text);
    }
    return g_device(operation, value, data);
}

// Collects the text in place of a display. A null text is stored as an empty string, so the count
// of messages still matches the count of calls.
int message_hook(int, const char* text, int) {
    g_messages.emplace_back(text != nullptr ? text : "");
    return 1;
}

// Every key read passes here; a test may act on it.
int key_hook(int key) {
    if (g_on_key) g_on_key(key);
    return key;
}

// Searches the screens recorded since g_screens was last cleared, not the present one, so a dialog
// that has already closed can still be found. The text must lie within a single recorded screen.
bool shown(const std::string& text) {
    for (const std::string& screen : g_screens)
        if (screen.find(text) != std::string::npos) return true;
    return false;
}

// Same search over the collected messages. A match may come from an earlier step of the same test
// unless g_messages was cleared in between.
bool said(const std::string& text) {
    for (const std::string& message : g_messages)
        if (message.find(text) != std::string::npos) return true;
    return false;
}

// The ODBC engine's connection keywords and their display order.
const DbiKeyword kOdbcKeywords[] = {
    {"COMPLETION", 0}, {"CONN_STRING", 1}, {"DATASOURCE", 2}, {"DISCONNECT_BEHAVIOR", 3}};
// Indexes into kOdbcKeywords in the order of display: 2 then 1 gives DATASOURCE before
// CONN_STRING. COMPLETION and DISCONNECT_BEHAVIOR are not named here, and the options dialog does
// not list them.
const int kOdbcOrder[] = {2, 1, -1, -1};
// One bit per option, at the position given by the option's number. These three options come ahead
// of the keywords in the options dialog.
constexpr int kOdbcMask = (1 << DBI_CONN_OPT_DATABASE) | (1 << DBI_CONN_OPT_PASSWORD) | (1 << DBI_CONN_OPT_USER);

// Gives each test empty screens, a freshly loaded system menu, and hooks that record screens,
// messages and keys. The engine "odbc" is prepared but not registered, so a test can also look at
// the state without an engine.
class DbDialogs : public ::testing::Test {
protected:
    // Closes the windows left over first, then initialises the database layer, the menu and the
    // hooks. The dialogs are installed last, when the menu script that holds their items is
    // already loaded.
    void SetUp() override {
        while (scr_current() != nullptr) sm_close_screen();
        term = ScriptTerminal::active();
        ASSERT_NE(term, nullptr);
        dbi_test::load_dm_messages();
        dm_dbi_init();
        dm_dbi_init_2();
        // The menu manager, as the program's start-up installs it.
        previous_menu_hook_ = mnu_hook_set(mnu_manager);
        // Loaded at application scope under the name that active() and activate() use to address
        // the items.
        ASSERT_EQ(sm_mnscript_load(MNL_APPLIC, "smsysmen"), MNERR_OK);
        g_screens.clear();
        g_messages.clear();
        // The save has to come before the replacement. In the other order g_device would hold
        // snapshot_device itself, and the first key read would recurse without end.
        g_device = os_hooks.device;
        os_hooks.device = snapshot_device;
        hook_install(IK_ERROR_DISPLAY, ufn_from(message_hook));
        hook_install(IK_KEY_CHANGE, ufn_from(key_hook));
        // Describes the engine for when a test registers it. The short name "odb" turns up in
        // proposed connection names such as dm_odb0_conn, and the mask, keywords and order decide
        // the rows of the options dialog.
        odbc.on_init = [](EngineRecord& e) {
            e.short_name = "odb";
            e.conn_option_mask = kOdbcMask;
            e.conn_keywords = kOdbcKeywords;
            e.conn_keyword_count = 4;
            e.conn_keyword_order = kOdbcOrder;
            e.caps = DBI_CAP_MULTI_OPEN | DBI_CAP_MULTI_DECLARE;
            e.max_cursors = 10;
        };
        dbi_dialogs_install();
        // Each test starts the file box without the directories of the last.
        fbx_forget();
    }
    // The key action goes first, because it may refer to locals of the finished test and closing
    // screens must not run it. Hooks, database state and menus follow, and at the end unread keys
    // are drained so that they do not reach the next test.
    void TearDown() override {
        g_on_key = nullptr;
        while (scr_current() != nullptr) sm_close_screen();
        os_hooks.device = g_device;
        hook_install(IK_ERROR_DISPLAY, nullptr);
        hook_install(IK_KEY_CHANGE, nullptr);
        dbi_message_box_hook = nullptr;
        dbi_reset_all();
        dbi_dialogs_forget();
        mnu_reset();
        mnu_hook_set(previous_menu_hook_);
        while (sm_keyhit(0) > 0) sm_getkey();
    }
    // Installs a single function of the given kind, or with a null function passes no record and a
    // count of 0 to take the hook out. The count goes by address, hence the local variable.
    static void hook_install(int kind, sm_ifunc function) {
        InstalledFunction record{"test", function, 0, 0, 0, 0};
        int count = function != nullptr ? 1 : 0;
        sm_install(kind, function != nullptr ? &record : nullptr, &count);
    }
    // Reads the item's active setting from the database submenu of the loaded system menu: 1 when
    // it can be chosen, 0 when it is greyed.
    static int active(const char* item) {
        return sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_dbi_menu", item, MNI_ACTIVE);
    }
    // Puts an item into a known state before a step, usually the opposite of what is expected, so
    // that the check afterwards proves the step changed it.
    static void activate(const char* item, int on) {
        sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_dbi_menu", item, MNI_ACTIVE, on, nullptr);
    }
    void type(const std::string& text) { term->type(text); }
    // Queues a key for a later read. Modal dialogs read their keys inside the call that opens
    // them, so the input has to be queued before that call.
    void key(int code) { term->key(code); }
    // A database of the built-in engine, made through a system connection
    // that is closed again.
    std::string database(const char* name) {
        // The engine vdb must have been registered with dm_init before this is called, since the
        // statements below name it. Failures are reported with EXPECT, and the path is returned in
        // either case.
        std::string path = dir.file(name);
        EXPECT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
        std::string literal;
        // Doubles single quotes so that the path stays one literal: it's/sales.db becomes
        // it''s/sales.db inside the quotes of the statement.
        for (char c : path) literal += c == '\'' ? std::string("''") : std::string(1, c);
        std::string create = "CREATE DATABASE '" + literal + "'";
        // Hands the statement straight to the engine's support function instead of going through
        // dm_dbms. The engine gets a pointer into create, so that string has to live until the
        // support call has returned.
        dbi_engine_current()->arg = const_cast<char*>(create.c_str());
        EXPECT_EQ(dbi_support_call(DMOP_EXEC_IMMEDIATE), 0);
        EXPECT_EQ(dm_dbms("WITH ENGINE vdb CLOSE CONNECTION sys"), 0);
        return path;
    }
    // Trailing blanks are cut, since a field's content may be padded. A field that cannot be read
    // gives the same empty string as a blank one. Occurrences count from 1.
    static std::string value(const char* name, int occurrence = 1) {
        const char* text = sm_i_fptr(name, occurrence);
        std::string v = text != nullptr ? text : "";
        while (!v.empty() && v.back() == ' ') v.pop_back();
        return v;
    }

    // Borrowed from ScriptTerminal::active() in SetUp; the fixture does not own it.
    ScriptTerminal* term = nullptr;
    // The menu manager hook found in SetUp, put back by TearDown.
    MenuManagerHook previous_menu_hook_ = nullptr;
    ost_test::TempDir dir;
    // Records the requests it receives, so tests can check which connects and disconnects reached
    // the engine and in what order. It takes part only after register_engine().
    RecEngine odbc{"odbc"};
};

// ---- The system menu ---------------------------------------------------------------------

struct MenuCase {
    const char* what;
    // Whether the recording engine is registered before the update.
    bool engine;
    // How many connections, named c0, c1 and so on, are declared first. They need an engine, so
    // the count is ignored when engine is false.
    int connections;
    // The argument of dbi_menu_update: 0 for installation, 9 after a connection was made, 10 after
    // one was closed.
    int reason;
    int want_connect;
    int want_disconnect;
};

// Rows start with connect at 0 and disconnect at 1. Reason 0 turns connect on and sets disconnect
// by the count, reason 9 leaves disconnect on without regard to the count, and reason 10 sets it
// by what remains: 0 connections give 0, 2 give 1. Without an engine both keep their starting
// values.
const MenuCase kMenuCases[] = {
    {"no engine: nothing changes", false, 0, 0, 0, 1},
    {"installation without connections", true, 0, 0, 1, 0},
    {"installation with a connection", true, 1, 0, 1, 1},
    {"a connection was made", true, 1, 9, 0, 1},
    {"after a connection, whatever the count", true, 0, 9, 0, 1},
    {"the last connection was closed", true, 0, 10, 0, 0},
    {"connections remain after a close", true, 2, 10, 0, 1},
};

TEST_F(DbDialogs, MenuItemsFollowTheConnections) {
    for (const MenuCase& c : kMenuCases) {
        SCOPED_TRACE(c.what);
        // Drops the engine and connections of the previous row, so that the engine can be
        // registered and c0 declared again.
        dbi_reset_all();
        activate("sm_db_connect", 0);
        activate("sm_db_disconnect", 1);
        if (c.engine) {
            ASSERT_EQ(odbc.register_engine(), 0);
            for (int k = 0; k < c.connections; ++k)
                ASSERT_EQ(dm_dbms(("DECLARE CONNECTION c" + std::to_string(k)).c_str()), 0)
                    << testing::PrintToString(g_messages);
        }
        EXPECT_EQ(dbi_menu_update(c.reason), 0);
        EXPECT_EQ(active("sm_db_connect"), c.want_connect);
        EXPECT_EQ(active("sm_db_disconnect"), c.want_disconnect);
    }
}

// Connections made and closed by any DBMS statement reach the menu through
// the transaction manager's request hook, not only those of the dialogs.
TEST_F(DbDialogs, ConnectionStatementsSetTheMenuItemsThroughTheTransactionManager) {
    // Switches on the hook that this test is about. It is taken out again at the end, because the
    // fixture's TearDown does not do so itself.
    ASSERT_EQ(tm_request_install(1), 0);
    ASSERT_EQ(odbc.register_engine(), 0);
    EXPECT_EQ(dbi_menu_update(0), 0);
    struct Step {
        const char* statement;
        int want_disconnect;
    };
    const Step steps[] = {
        {"DECLARE CONNECTION c0", 1},
        {"DECLARE CONNECTION c1", 1},
        {"CLOSE CONNECTION c1", 1},
        {"CLOSE CONNECTION c0", 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.statement);
        // Sets the item to the opposite of the expected value before the statement. Even "CLOSE
        // CONNECTION c1", after which c0 is still open, therefore has to set the item to 1 and
        // cannot pass by leaving it alone.
        activate("sm_db_disconnect", 1 - step.want_disconnect);
        EXPECT_EQ(dm_dbms(step.statement), 0) << testing::PrintToString(g_messages);
        EXPECT_EQ(active("sm_db_disconnect"), step.want_disconnect);
    }
    tm_request_install(0);
}

// The proposal takes the lowest free number. Connections add up over the rows: with none open it
// is 0, with 0 open it is 1, and with 0 and 2 open it is still 1, not 3.
TEST_F(DbDialogs, ProposedConnectionNames) {
    ASSERT_EQ(odbc.register_engine(), 0);
    const struct {
        const char* declared;
        const char* want;
    } cases[] = {{nullptr, "dm_odb0_conn"}, {"dm_odb0_conn", "dm_odb1_conn"}, {"dm_odb2_conn", "dm_odb1_conn"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        if (c.declared != nullptr) {
            ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION ") + c.declared).c_str()), 0);
        }
        EXPECT_EQ(dbi_dialog_connection_name("odbc"), c.want);
    }
}

// ---- The trace ---------------------------------------------------------------------------

Lines g_boxes;
// Stands in for the message box and answers plain OK, which lets the trace go on.
int box_hook(const char* text, const char* title, int, const char*) {
    g_boxes.push_back(std::string(title) + ": " + text);
    return DBI_IDOK;
}

// Follows the trace from on to off. The menu offers the opposite of the present state: while the
// trace runs, the "on" item is inactive and the "off" item active.
TEST_F(DbDialogs, TheTraceShowsStatementsWithPasswordsMasked) {
    ASSERT_EQ(odbc.register_engine(), 0);
    dbi_message_box_hook = box_hook;
    g_boxes.clear();
    EXPECT_EQ(sm_tm_trace(1), 0);
    EXPECT_EQ(dbi_trace_get(), 1);
    EXPECT_EQ(active("sm_db_trace_on"), 0);
    EXPECT_EQ(active("sm_db_trace_off"), 1);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1 FOR USER scott PASSWORD 'tiger'"), 0) << testing::PrintToString(g_messages);
    ASSERT_EQ(g_boxes.size(), 1u);
    // rfind with position 0 matches only at the start of the string, so this checks the title as a
    // prefix.
    EXPECT_EQ(g_boxes[0].rfind("Transaction Trace: ", 0), 0u) << g_boxes[0];
    EXPECT_EQ(g_boxes[0].find("tiger"), std::string::npos) << g_boxes[0];
    EXPECT_NE(g_boxes[0].find("scott"), std::string::npos) << g_boxes[0];

    g_boxes.clear();
    // The trace is still on here, yet this call succeeds without opening a box.
    EXPECT_EQ(dm_trace("ONENTRY", "odbc", 0), 0);
    EXPECT_EQ(g_boxes, Lines{});
    EXPECT_EQ(sm_tm_trace(0), 0);
    EXPECT_EQ(dbi_trace_get(), 0);
    EXPECT_EQ(active("sm_db_trace_on"), 1);
    EXPECT_EQ(active("sm_db_trace_off"), 0);
    // A statement run after the trace was switched off must leave the list empty.
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(g_boxes, Lines{});
}

// Answering the trace box with OK to all calls the installed trace function,
// which switches the trace off and turns its menu items back.
int box_ok_to_all(const char* text, const char* title, int buttons, const char*) {
    // The button set is recorded too, so the test can check that the box offered "OK to all" in
    // the first place.
    g_boxes.push_back(std::string(title) + ": " + text + " " + std::to_string(buttons));
    return DBI_IDOKALL;
}

// Two statements run but one box is expected: the answer to the first ends the trace, so COMMIT
// shows nothing. The trace switch and both menu items must then stand as after sm_tm_trace(0).
TEST_F(DbDialogs, OkToAllEndsTheTraceThroughItsInstalledFunction) {
    ASSERT_EQ(odbc.register_engine(), 0);
    dbi_message_box_hook = box_ok_to_all;
    g_boxes.clear();
    EXPECT_EQ(sm_tm_trace(1), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0) << testing::PrintToString(g_messages);
    ASSERT_EQ(dm_dbms("COMMIT"), 0);
    EXPECT_EQ(g_boxes, Lines{"Transaction Trace: DECLARE CONNECTION c1 " + std::to_string(DBI_MB_OKALL)});
    EXPECT_EQ(dbi_trace_get(), 0);
    EXPECT_EQ(active("sm_db_trace_on"), 1);
    EXPECT_EQ(active("sm_db_trace_off"), 0);
}

// ---- Zel file functions, the file box and the editor ---------------------------------------

TEST_F(DbDialogs, ZelFileFunctions) {
    std::string path = dir.file("lines.txt");
    std::vector<int> slots;
    // Fills the whole table: ten opens of the same file get slots 0 to 9 in order, and an eleventh
    // is refused with -2.
    for (int k = 0; k < 10; ++k) slots.push_back(dm_zel_fopen(path.c_str(), "a"));
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(dm_zel_fopen(path.c_str(), "a"), -2);
    // Starts at 1 on purpose. Slot 0 stays open for the writing case below, while slot 3 becomes
    // the empty slot of the two -2 cases.
    for (int k = 1; k < 10; ++k) EXPECT_EQ(dm_zel_fclose(k), 0);
    // The calls run while the array is being built, from top to bottom, so the line is written to
    // slot 0 before that slot is closed. The loop afterwards just compares the stored results.
    const struct {
        const char* what;
        int got;
        int want;
    } cases[] = {
        {"a failed open", dm_zel_fopen(dir.file("no/such/dir").c_str(), "r"), -1},
        {"closing slot 10", dm_zel_fclose(10), -1},
        {"closing an empty slot", dm_zel_fclose(3), -2},
        {"writing to an empty slot", dm_zel_fputs(3, "x"), -2},
        {"writing", dm_zel_fputs(0, "first line"), 0},
        {"closing", dm_zel_fclose(0), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
    int slot = dm_zel_fopen(path.c_str(), "r");
    ASSERT_GE(slot, 0);
    // Writing added the line end: "first line" went in and "first line\n" comes back. At the end
    // of the file, and for slot 12, which lies outside the table, the result is an empty string
    // and not a null pointer.
    EXPECT_STREQ(dm_zel_fgetline(slot), "first line\n");
    EXPECT_STREQ(dm_zel_fgetline(slot), "");
    EXPECT_STREQ(dm_zel_fgetline(12), "");
}

TEST_F(DbDialogs, TheFileBoxGivesTheChosenPathOrNothing) {
    std::string path = dir.write("chosen.txt", "x");
    type(path);
    key(XMIT);
    // Copied into a std::string at once, so the comparison does not depend on how long the
    // returned pointer stays valid.
    EXPECT_EQ(std::string(dm_filebox("", "*", "Pick", 0)), path);
    key(EXIT);
    // Leaving the box with EXIT gives an empty path, and no window may remain open after either
    // outcome.
    EXPECT_EQ(std::string(dm_filebox("", "*", "Pick", 0)), "");
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(DbDialogs, TheEditorWithoutAnEditorSaysSo) {
    ::unsetenv("SMEDITOR");
    // The field name does not exist either, but the message that is checked concerns the
    // environment variable.
    EXPECT_STREQ(dm_editor("nosuchfield"), "");
    EXPECT_TRUE(said("no SMEDITOR env var defined.")) << testing::PrintToString(g_messages);
}

// ---- Connecting --------------------------------------------------------------------------

TEST_F(DbDialogs, TheBuiltInEngineConnectsThroughTheFileBox) {
    // Registers the built-in engine, which database() needs for its system connection.
    ASSERT_EQ(dm_init("vdb", vdb_support, 0, nullptr), 0);
    // A quote in the path reaches the engine as part of the path.
    ASSERT_EQ(::mkdir(dir.file("it's").c_str(), 0700), 0);
    std::string good = database("it's/sales.db");
    std::string bad = dir.write("notes.txt", "not a database");
    // Making the database must have been silent, so that the error looked for below can come only
    // from the wrong choice.
    ASSERT_EQ(g_messages, Lines{});
    activate("sm_db_disconnect", 0);
    // The failed connection's error discards what was typed ahead, so the
    // second choice arrives later.
    type(bad);
    key(XMIT);
    // Places the second choice 10000 clock units ahead on the terminal's clock, and the EXIT for
    // the second dm_connect another 10000 after that.
    uint32_t later = term->now() + 10000;
    term->type_at(later, good);
    term->key_at(later, XMIT);
    term->key_at(later + 10000, EXIT);  // for the second box below
    // This single call covers both attempts: the file that is no database fails with a message,
    // the box asks again, and the good path then connects. That is why the result is 0 although an
    // error was shown.
    EXPECT_EQ(dm_connect("vdb", "c1"), 0) << testing::PrintToString(g_messages);
    EXPECT_TRUE(shown("vdb  c1")) << testing::PrintToString(g_screens);
    EXPECT_TRUE(said("Error executing statement")) << testing::PrintToString(g_messages);
    ASSERT_NE(dbi_conn_lookup("c1"), nullptr);
    EXPECT_TRUE(said("Connection successful")) << testing::PrintToString(g_messages);
    EXPECT_EQ(active("sm_db_disconnect"), 1);
    EXPECT_EQ(scr_current(), nullptr);

    // Cancelling the box connects nothing.
    EXPECT_EQ(dm_connect("vdb", "c2"), -1);
    EXPECT_EQ(dbi_conn_lookup("c2"), nullptr);
}

// Connecting under the name of an open connection closes that one first.
TEST_F(DbDialogs, ConnectingUnderATakenNameClosesThatConnectionFirst) {
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION sales"), 0);
    // Removes the CONNECT that the declaration itself logged, leaving the lines of dm_connect.
    odbc.clear_log();
    EXPECT_EQ(dm_connect("odbc", "sales"), 0) << testing::PrintToString(g_messages);
    Lines connects;
    // Keeps the log lines that begin with either word and preserves their order, so the comparison
    // below also proves that the old connection was closed before the new one was opened.
    for (const std::string& line : odbc.log())
        if (line.rfind("DISCONNECT", 0) == 0 || line.rfind("CONNECT", 0) == 0) connects.push_back(line);
    EXPECT_EQ(connects, (Lines{"DISCONNECT sales", "CONNECT sales /"}));
    EXPECT_NE(dbi_conn_lookup("sales"), nullptr);
    EXPECT_TRUE(said("Connection successful")) << testing::PrintToString(g_messages);
}

TEST_F(DbDialogs, ADriverThatCannotPromptLeadsToTheOptionsDialog) {
    ASSERT_EQ(odbc.register_engine(), 0);
    // Applies to the next CONNECT alone, so the later connect from the options dialog gets the
    // engine's normal answer.
    odbc.answer_once(DMOP_CONNECT, RecAnswer::code(DM_NATIVE_NO_SUPPORT));
    EXPECT_EQ(dm_connect("odbc", "sales"), 0);
    // The driver was asked to prompt, and its refusal is no error to show.
    EXPECT_EQ(odbc.log_of(DMOP_CONNECT), (Lines{"CONNECT sales /"}));
    EXPECT_EQ(g_messages, Lines{});
    // dm_connect returned 0 with the dialog still open. The test therefore fills in the fields
    // itself and calls the OK function directly instead of typing keys.
    ScreenRecord* s = scr_current();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->name, "dmconn");
    EXPECT_EQ(value("eng_slt"), "odbc");
    EXPECT_EQ(value("conn_slt"), "sales");
    Lines names;
    // Reads the option names up to the first blank row. They are the three options of the mask
    // followed by the two keywords that kOdbcOrder names.
    for (int k = 1; k <= 8 && !value("conn_texts", k).empty(); ++k) names.push_back(value("conn_texts", k));
    EXPECT_EQ(names, (Lines{"USER", "DATABASE", "PASSWORD", "DATASOURCE", "CONN_STRING"}));
    // The password's occurrence hides what is typed; the others show it.
    EXPECT_EQ(sm_i_finquire("conn_values", 3, FD_ATTR) & 0x08, 0x08);
    EXPECT_EQ(sm_i_finquire("conn_values", 1, FD_ATTR) & 0x08, 0);

    // Values with quotes and backslashes reach the connection as typed.
    const std::string password = "p'w\\\"x";
    // The value contains the text ' password 'other on purpose. If its quotes were not doubled
    // when the statement is built, the literal would end early and the rest would be read as a
    // further clause.
    const std::string database_name = "C:\\data\\o'neil' password 'other";
    ASSERT_EQ(sm_i_putfield("conn_values", 1, "scott"), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", 2, database_name.c_str()), 0);
    ASSERT_EQ(sm_i_putfield("conn_values", 3, password.c_str()), 0);
    odbc.clear_log();
    EXPECT_EQ(dm_ok_dmconn("dmconn"), 0);
    // The log shows user and password joined by a slash, so the password must arrive with its
    // quote, backslash and double quote unchanged. Earlier, without a user, the line ended in a
    // bare slash.
    EXPECT_EQ(odbc.log_of(DMOP_CONNECT), (Lines{"CONNECT sales scott/" + password}));
    const ConnectionRecord* conn = dbi_conn_lookup("sales");
    ASSERT_NE(conn, nullptr);
    EXPECT_STREQ(dbi_conn_option_text(conn, "DATABASE"), database_name.c_str());
    EXPECT_EQ(dbi_engine_current()->default_conn, conn);
    EXPECT_TRUE(said("Connection successful"));
    EXPECT_EQ(scr_current(), nullptr);
}

TEST_F(DbDialogs, TheOptionsDialogChecksItsEntries) {
    // A second engine with a different option mask, USER and SECURE, so the second row of the
    // dialog is a yes/no entry. Its connect leads to the options dialog without a refusal having
    // to be scripted.
    RecEngine other{"sybase"};
    other.on_init = [](EngineRecord& e) {
        e.short_name = "syb";
        e.conn_option_mask = (1 << DBI_CONN_OPT_USER) | (1 << DBI_CONN_OPT_SECURE);
        e.max_cursors = 10;
    };
    ASSERT_EQ(other.register_engine(), 0);
    EXPECT_EQ(dm_connect("sybase", "c1"), 0);
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_EQ(value("conn_texts", 2), "SECURE");
    ASSERT_EQ(sm_i_putfield("conn_values", 2, "maybe"), 0);
    // An entry that is neither yes nor no gives -1 and the standard message, and the cursor is
    // moved to the faulty row: occurrence 2 of conn_values.
    EXPECT_EQ(dm_ok_dmconn("dmconn"), -1);
    EXPECT_TRUE(said(sm_msg_get(SM_BAD_YN)));
    ScreenRecord* screen = scr_current();
    ASSERT_NE(screen->current_element, nullptr);
    EXPECT_STREQ(sm_name(screen->current_element->field_number), "conn_values");
    EXPECT_EQ(sm_occur_no(), 2);
    ASSERT_EQ(sm_i_putfield("conn_values", 2, "y"), 0);
    ASSERT_EQ(sm_n_putfield("conn_slt", ""), 0);
    // With the yes/no entry corrected, the empty connection name is the remaining fault. It has
    // its own result, SM_RENTRY, and again nothing is connected and the dialog stays open until it
    // is cancelled.
    EXPECT_EQ(dm_ok_dmconn("dmconn"), SM_RENTRY);
    EXPECT_EQ(dbi_conn_lookup("c1"), nullptr);
    EXPECT_EQ(dm_cancel_dmconn("dmconn"), 0);
    EXPECT_EQ(scr_current(), nullptr);
}

// ---- Closing connections -----------------------------------------------------------------

TEST_F(DbDialogs, ClosingTheOnlyConnectionNeedsNoDialog) {
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    odbc.clear_log();
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_EQ(odbc.log_of(DMOP_DISCONNECT), (Lines{"DISCONNECT c1"}));
    // No key was read, so no dialog waited for input.
    EXPECT_EQ(g_screens, Lines{});
}

// AUTOCOMMIT while a select is in progress: refused unless the application
// allows it always.
TEST_F(DbDialogs, TheApplicationMayAllowAutocommitDuringASelect) {
    ASSERT_EQ(odbc.register_engine(), 0);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("AUTOCOMMIT OFF"), 0);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR k FOR SELECT 1"), 0);
    // The property is looked up by name at run time, and a valid id is greater than 0.
    const int always = sm_prop_name_to_id("always_allow_autocommit");
    ASSERT_GT(always, 0);
    struct Case {
        int allowed;
        const char* statement;
        int want;
        int want_switch;
    };
    // The rows build on each other, as the switch keeps its value between them: refused it stays
    // 0, allowed it becomes 1, refused it stays 1, allowed it returns to 0. A refusal must report
    // DM_BAD_CMD and leave the switch as it was.
    const Case cases[] = {
        {0, "AUTOCOMMIT ON", DM_BAD_CMD, 0},
        {1, "AUTOCOMMIT ON", 0, 1},
        {0, "AUTOCOMMIT OFF", DM_BAD_CMD, 1},
        {1, "AUTOCOMMIT OFF", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + (c.allowed != 0 ? " allowed" : ""));
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, always, c.allowed), 0);
        // The return value is not used; the outcome is read from @dmretcode, as an application
        // would see it.
        dm_dbms(c.statement);
        EXPECT_EQ(std::atoi(value("@dmretcode").c_str()), c.want);
        EXPECT_EQ(odbc.record()->autocommit, c.want_switch);
    }
    // The property belongs to the application and not to the connection, so it is set back to 0
    // for the tests that follow.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, always, 0), 0);
}

TEST_F(DbDialogs, TheCloseDialogClosesTheChosenConnectionOrAll) {
    ASSERT_EQ(odbc.register_engine(), 0);
    for (const char* name : {"c1", "c2", "c3"})
        ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION ") + name).c_str()), 0);
    // Makes c2 the current connection. The dialog proposes it, so XMIT without any choice closes
    // c2 and not the first or last one declared.
    ASSERT_EQ(dm_dbms("WITH CONNECTION c2"), 0);
    odbc.clear_log();
    key(XMIT);
    EXPECT_EQ(dm_handle_connect(2), 0);
    EXPECT_TRUE(shown("Close connection"));
    EXPECT_EQ(odbc.log_of(DMOP_DISCONNECT), (Lines{"DISCONNECT c2"}));

    // With "all connections" selected every connection of the engine goes.
    odbc.clear_log();
    // Ticks the box at the moment XMIT is read. The dialog is open by then but has not yet acted
    // on the key, so the tick counts for this confirmation.
    g_on_key = [](int k) {
        if (k == XMIT) sm_n_bitop("all_connections_check", BIT_SET, N_SELECTED);
    };
    key(XMIT);
    EXPECT_EQ(dm_handle_connect(2), 0);
    // Two lines, for c1 and c3; c2 went in the first round.
    EXPECT_EQ(odbc.log_of(DMOP_DISCONNECT).size(), 2u);
    EXPECT_EQ(dbi_conn_lookup("c1"), nullptr);
    EXPECT_EQ(dbi_conn_lookup("c3"), nullptr);
    EXPECT_EQ(scr_current(), nullptr);
}

// Importing to the repository and setting the default connection: XMIT makes
// the chosen connection its engine's default and ends the dialog; a name that
// is no connection keeps the dialog open.
TEST_F(DbDialogs, TheDefaultConnectionDialogMakesTheChosenConnectionTheDefault) {
    struct Case {
        const char* what;
        int mode;
        const char* chosen;
        int want;
        const char* want_default;
        const char* title;
    };
    const Case cases[] = {
        {"import to repository", 3, "c1", 0, "c1", "Import to Repository"},
        {"set default connection", 4, "c1", 0, "c1", "Set default connection"},
        {"no such connection", 4, "nosuch", -1, "c3", "Set default connection"},
    };
    ASSERT_EQ(odbc.register_engine(), 0);
    for (const char* name : {"c1", "c2", "c3"})
        ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION ") + name).c_str()), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the default back to c3 before each row. A result of c1 must then come from the
        // dialog, and in the failing row c3 shows that the default was left alone.
        ASSERT_EQ(dm_dbms("WITH CONNECTION c3"), 0);
        g_screens.clear();
        // Writes the row's name into the field just before the dialog handles XMIT. The lambda
        // refers to the loop variable and is removed after the call.
        g_on_key = [&c](int k) {
            if (k == XMIT) sm_n_putfield("disconnection_name", c.chosen);
        };
        key(XMIT);
        // A dialog that stays open is left with EXIT, typed after the message
        // that says why it stays: a message discards what was typed ahead.
        term->key_at(term->now() + 10000, EXIT);
        EXPECT_EQ(dm_handle_connect(c.mode), c.want);
        g_on_key = nullptr;
        EXPECT_TRUE(shown(c.title));
        ASSERT_NE(odbc.record()->default_conn, nullptr);
        EXPECT_STREQ(odbc.record()->default_conn->name, c.want_default);
        EXPECT_EQ(scr_current(), nullptr);
        // Where XMIT already ended the dialog, the delayed EXIT has not been read. Left in place
        // it could end the next row's dialog.
        term->clear_input();
    }
}

TEST_F(DbDialogs, SelectingOneCheckBoxDeselectsTheOther) {
    ASSERT_EQ(odbc.register_engine(), 0);
    // Opens the screen directly, since the test calls the field's validation function itself and
    // needs no dialog loop.
    ASSERT_EQ(sm_r_window("dmconold", 2, 21), 0);
    ASSERT_GE(sm_n_bitop("all_connections_check", BIT_SET, N_SELECTED), 0);
    ASSERT_GE(sm_n_bitop("all_engines_check", BIT_SET, N_SELECTED), 0);
    // Both boxes are ticked at this point. Validating all_engines_check keeps that one and clears
    // the other, so the last box chosen wins.
    EXPECT_EQ(dm_valid_connect(sm_n_fldno("all_engines_check"), nullptr, 1, 0), 0);
    EXPECT_EQ(sm_n_bitop("all_connections_check", BIT_TST, N_SELECTED), 0);
    EXPECT_EQ(sm_n_bitop("all_engines_check", BIT_TST, N_SELECTED), 1);
}

// "dmconold" shows the fields of its mode: when connecting the new
// connection's name and the browse button, otherwise the existing
// connections, and the check boxes only when closing.
struct ModeFieldsCase {
    const char* what;
    int mode;
    std::vector<std::string> want_shown;  // of the five fields below, in their order
};

TEST_F(DbDialogs, TheConnectionDialogShowsTheFieldsOfItsMode) {
    const char* const kFields[] = {"connection_name", "browse_button", "disconnection_name", "all_connections_check",
                                   "all_engines_check"};
    const ModeFieldsCase cases[] = {
        {"connect", 1, {"connection_name", "browse_button"}},
        {"close", 2, {"disconnection_name", "all_connections_check", "all_engines_check"}},
        {"default connection", 4, {"disconnection_name"}},
    };
    ASSERT_EQ(odbc.register_engine(), 0);
    // Two connections are needed for the close mode, because a single one is closed without any
    // dialog.
    for (const char* name : {"c1", "c2"})
        ASSERT_EQ(dm_dbms((std::string("DECLARE CONNECTION ") + name).c_str()), 0);
    for (const ModeFieldsCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> seen;
        // Lists the fields visible on the current screen in the order of kFields. A field that is
        // absent and one that is hidden are treated alike. The list is emptied first, so a
        // repeated call leaves the latest view.
        auto look = [&seen, &kFields] {
            seen.clear();
            for (const char* name : kFields) {
                FieldRecord* field = scr_field_by_name(name, scr_current());
                if (field != nullptr && (field->widget_flags & WIDGET_HIDDEN_MASK) == 0) seen.emplace_back(name);
            }
        };
        if (c.mode == 1) {
            // The engine dialog first, then this one in its connect mode.
            ASSERT_EQ(dm_connect("", ""), 0);
            ASSERT_EQ(sm_r_window("dmconold", 2, 21), 0);
            look();
        } else {
            // In these modes the dialog runs and closes inside dm_handle_connect, so the fields
            // can be examined only while it waits. The EXIT key triggers the look and then cancels
            // the dialog, hence the -1.
            g_on_key = [&look](int k) {
                if (k == EXIT) look();
            };
            key(EXIT);
            EXPECT_EQ(dm_handle_connect(c.mode), -1);
            g_on_key = nullptr;
        }
        EXPECT_EQ(seen, c.want_shown);
        while (scr_current() != nullptr) sm_close_screen();
        // Clears what the dialogs remember, so that the next mode does not start with the state of
        // this one.
        dbi_dialogs_forget();
    }
}

// Names given to the dialogs go into DBMS statements as names: a name that
// is not one word of letters, digits and underscores is refused before any
// statement is made of it.
TEST_F(DbDialogs, ANameThatIsNotOneWordIsRefused) {
    struct NameCase {
        const char* what;
        const char* connection;
        int want;
    };
    // The last name is made of permitted characters only and has 32 of them, so its length alone
    // is the reason for the refusal.
    const NameCase cases[] = {
        {"two words", "c1 for completion", DM_BAD_ARGS},
        {"a quote", "c1'", DM_BAD_ARGS},
        {"longer than a name", "c_123456789012345678901234567890", DM_BAD_ARGS},
    };
    ASSERT_EQ(odbc.register_engine(), 0);
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        odbc.clear_log();
        // Cleared for each row, so the message that repeats the refused name must belong to this
        // attempt.
        g_messages.clear();
        EXPECT_EQ(dm_connect("odbc", c.connection), c.want);
        EXPECT_EQ(odbc.log_of(DMOP_CONNECT), Lines{});
        EXPECT_TRUE(said(c.connection));
        // The refusal came straight from the call: no dialog opened to wait for a key.
        EXPECT_EQ(g_screens.size(), 0u);
    }
}

// The engine dialog and the options dialog refuse such a name in the same
// way, and stay open so that it can be corrected.
TEST_F(DbDialogs, TheConnectDialogsRefuseANameThatIsNotOneWord) {
    ASSERT_EQ(odbc.register_engine(), 0);
    const char* const bad = "c1 for completion";

    // With neither engine nor name given, dm_connect opens the engine dialog and returns while it
    // is still on the screen.
    ASSERT_EQ(dm_connect("", ""), 0);
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dmcheng");
    ASSERT_EQ(sm_n_putfield("conn_slt", bad), 0);
    odbc.clear_log();
    g_messages.clear();
    // The engine dialog reports the refusal as -1, whereas the options dialog below returns
    // DM_BAD_ARGS. In both the engine must see no CONNECT.
    EXPECT_EQ(dm_ok_dmcheng("dmcheng"), -1);
    EXPECT_EQ(odbc.log_of(DMOP_CONNECT), Lines{});
    EXPECT_TRUE(said(bad));
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dmcheng");
    EXPECT_EQ(dm_cancel_dmcheng("dmcheng"), 0);

    // Scripts the driver's refusal to prompt, which is the way to the options dialog for this
    // engine.
    odbc.answer_once(DMOP_CONNECT, RecAnswer::code(DM_NATIVE_NO_SUPPORT));
    ASSERT_EQ(dm_connect("odbc", "sales"), 0);
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dmconn");
    ASSERT_EQ(sm_n_putfield("conn_slt", bad), 0);
    // Necessary because the refused prompt has already logged a CONNECT, which would spoil the
    // check that the bad name caused none.
    odbc.clear_log();
    g_messages.clear();
    EXPECT_EQ(dm_ok_dmconn("dmconn"), DM_BAD_ARGS);
    EXPECT_EQ(odbc.log_of(DMOP_CONNECT), Lines{});
    EXPECT_TRUE(said(bad));
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dmconn");
    EXPECT_EQ(dm_cancel_dmconn("dmconn"), 0);
}

}  // namespace
