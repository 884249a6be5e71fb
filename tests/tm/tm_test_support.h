// Shared fixture of the transaction-manager tests: the database interface
// started with the DM messages loaded and a recording engine "rec" registered
// (short name "rec", so the engine's model name is "dm_rec1"), messages that the runtime shows
// collected instead of printed, and everything the transaction manager keeps
// for the process reset after each test.
//
// order_screen() builds the screen of the customer and order tests: table
// view "cust" (cust_id, name) over customers, table view "ord" (arrays of
// five: order_id, qty) over orders, and link "l1" from cust to ord.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "dbi/binbuf.h"
#include "dbi/colonval.h"
#include "dbi/engine.h"
#include "dbi/status.h"
#include "dm_dbi.h"
#include "foundation/install.h"
#include "screens/namedvalue.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_tm.h"
#include "support/recengine.h"
#include "support/screenbuilder.h"
#include "support/tmmodel.h"
#include "tm/tm.h"
#include "tm/tmstyles.h"
#include "zel/zelmodule.h"
#include "zel/zelvars.h"

namespace tm_test {

using Lines = std::vector<std::string>;
using ost_test::ScreenBuilder;
using ost_test::TmModelReply;
using ost_test::TmScriptModel;
using ost_test::TmModelCall;

inline void load_dm_messages() {
    static bool loaded = false;
    if (loaded) return;
    const char* base = std::getenv("OST_BASE_DIR");
    std::string path = std::string(base != nullptr ? base : ".") + "/msgfile.bin";
    loaded = sm_msgread("DM", DM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) == 0 &&
             sm_msgread("SM", SM_MSGS, MSG_FILENAME, const_cast<char*>(path.c_str())) == 0;
}

// Zel for a test that loads public modules: the globals made at the start,
// the modules discarded and the globals cleared at the end.
inline void zel_test_begin() { zel_globals_init(); }
inline void zel_test_end() {
    ZelModuleManager& manager = zel_mm();
    while (manager.publics != nullptr) zel_module_discard(manager.publics);
    zel_globals_clear();
}

// The text of a message number ("" without one).
inline std::string msg(int number) { return tm_msg_text(number); }

// Options of the customer and order screen.
struct OrderScreen {
    std::string model = "tmtest";   // the screen's model property ("" none)
    std::string root;               // the screen's root property ("" none)
    std::string link_type = "seq";
    std::string join_type;          // the link's join_type ("" none)
    bool ord_wrap_field = false;    // a word-wrapped member of ord
    int ord_rows = 5;               // occurrences of ord's arrays
    int ver_type = 0;               // a version column "ver" in ord of this data type (0 none)
    bool joined = false;            // order_id and qty scrolling arrays (twice ord_rows) joined in one group
    bool ord_qty = true;            // false: ord has no qty (only without the options above)
    bool cust_updatable = true;     // false: cust's updatable property is "N"
};

inline ScreenBuilder order_screen(const OrderScreen& o = {}) {
    ScreenBuilder b("orders", 24, 80);
    if (!o.model.empty()) b.screen_tm(DM_TRAN_MODEL, o.model);
    if (!o.root.empty()) b.screen_tm(DM_ROOT, o.root);
    b.field("cust_id", 1, 10, 8)
        .tm(DM_COLUMN, "cust_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INWHERE, "Y");
    b.field("name", 2, 10, 20)
        .tm(DM_COLUMN, "name").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INUPDATE, "Y");
    b.field("order_id", 4, 10, 6).array(o.ord_rows)
        .tm(DM_COLUMN, "order_id").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y");
    if (o.joined) b.scrolling(2 * o.ord_rows);
    if (!o.ord_qty) {
        b.link("l1", 20, 1)
            .tm(DM_PTABLE, "cust").tm(DM_CHTABLE, "ord").tm(DM_LTYPE, o.link_type).tm(DM_RELATIONS, "cust_id cust_id join");
        b.table_view("cust", {1, 2}).tm(DM_TBLNAME, "customers").tm(DM_PKEY, "cust_id").tm(DM_UPDATABLE, "Y");
        b.table_view("ord", {3}).tm(DM_TBLNAME, "orders").tm(DM_PKEY, "order_id").tm(DM_UPDATABLE, "Y");
        return b;
    }
    b.field("qty", 4, 20, 4).array(o.ord_rows)
        .tm(DM_COLUMN, "qty").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INUPDATE, "Y");
    if (o.joined) b.scrolling(2 * o.ord_rows);
    b.link("l1", 20, 1)
        .tm(DM_PTABLE, "cust").tm(DM_CHTABLE, "ord").tm(DM_LTYPE, o.link_type).tm(DM_RELATIONS, "cust_id cust_id join");
    if (!o.join_type.empty()) b.tm(DM_JOIN_TYPE, o.join_type);
    std::vector<int> ord_members{3, 3 + o.ord_rows};
    if (o.ord_wrap_field) {
        b.field("note", 12, 10, 20).array(3).wordwrap().tm(DM_COLUMN, "note").tm(DM_INSELECT, "Y");
        ord_members.push_back(3 + 2 * o.ord_rows + 1);
    }
    if (o.ver_type != 0) {
        b.field("ver", 4, 30, 6).array(o.ord_rows).attr_bytes(16, {static_cast<uint8_t>(o.ver_type)})
            .tm(DM_COLUMN, "ver").tm(DM_INSELECT, "Y").tm(DM_ININSERT, "Y").tm(DM_INUPDATE, "Y").tm(DM_VERCOL, "Y");
        const int first = 3 + 2 * o.ord_rows + 1 + (o.ord_wrap_field ? 3 : 0);
        ord_members.push_back(first);
    }
    if (o.joined) b.sync_group("ordsync", {3, 3 + o.ord_rows});
    b.table_view("cust", {1, 2}).tm(DM_TBLNAME, "customers").tm(DM_PKEY, "cust_id").tm(DM_UPDATABLE, o.cust_updatable ? "Y" : "N");
    b.table_view("ord", ord_members).tm(DM_TBLNAME, "orders").tm(DM_PKEY, "order_id").tm(DM_UPDATABLE, "Y");
    return b;
}

// Scripts the model's answers to a SELECT on the customer and order screen:
// cust fetches one row (cust_id 7), ord `rows` rows (order_id 100 + k, qty k).
inline void script_order_select(TmScriptModel& model, int rows) {
    model.on(TM_SELECT, TmModelReply().with_rows(1).with_effect([](const ost_test::TmModelCall&) {
                 sm_n_putfield("cust_id", "7");
             }),
             "cust");
    model.on(TM_SELECT, TmModelReply().with_rows(rows).with_effect([rows](const ost_test::TmModelCall&) {
                 for (int k = 1; k <= rows; ++k) {
                     sm_i_putfield("order_id", k, std::to_string(100 + k).c_str());
                     sm_i_putfield("qty", k, std::to_string(k).c_str());
                 }
             }),
             "ord");
}

// Forgets everything the transaction manager keeps for the process: the
// transactions, the command state, the switches, the error log, the debugger
// hook and the loaded styles.
inline void tm_state_forget() {
    tm_reset_all();
    tm_command_reset();
    tm_state_reset();
    tm_errorlog_reset();
    tm_styles_clear();
    rt_debugger_hook = nullptr;
}

class TmTest : public ::testing::Test {
protected:
    void SetUp() override {
        load_dm_messages();
        dm_dbi_init();
        dm_dbi_init_2();
        rec.on_init = [](EngineRecord& e) {
            e.caps = DBI_CAP_MULTI_DECLARE | DBI_CAP_MULTI_OPEN;
            e.max_cursors = 10;
            e.short_name = "rec";
        };
        ASSERT_EQ(rec.register_engine(), 0);
        shown_.clear();
        ufn_install_hook(IK_ERROR_DISPLAY, ufn_from(capture));
    }
    void TearDown() override {
        tm_state_forget();
        ufn_install_hook(IK_ERROR_DISPLAY, nullptr);
        dbi_reset_all();
        dbi_bin_free_all();
        dbi_current_year_forget();
        dbi_status_forget();
        fld_named_values_reset();
    }

    ScreenRecord* push(const ScreenBuilder& builder) { return screens.push(builder.build()); }

    // The messages shown since the last clear, one entry per message.
    static const Lines& shown() { return shown_; }
    static void clear_shown() { shown_.clear(); }
    static bool shown_starts_with(const std::string& prefix) {
        for (const std::string& s : shown_)
            if (s.find(prefix) != std::string::npos) return true;
        return false;
    }

    ost_test::RecEngine rec{"rec"};
    ost_test::StackedScreens screens;

private:
    // The error-display hook: takes every message the runtime shows.
    static int capture(int, void* text, void*) {
        if (text != nullptr && *static_cast<const char*>(text) != '\0') shown_.push_back(static_cast<const char*>(text));
        return 1;
    }
    static inline Lines shown_;
};

// TmTest with the request hook and its companions installed, as start-up
// leaves them.
class TmHookTest : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        tm_request_install(1);
    }
    void TearDown() override {
        tm_request_install(0);
        tm_listing_callback = nullptr;
        TmTest::TearDown();
    }
};

}  // namespace tm_test
