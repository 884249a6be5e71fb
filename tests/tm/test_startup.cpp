// The transaction manager's start-up (dm_dbi6_init), the property reader the
// database interface asks after a fetch, and current-occurrence tracking.
#include <dlfcn.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "dbi/drivers.h"
#include "dbi/hook.h"
#include "dm_gen.h"
#include "foundation/install.h"
#include "interaction/menumgr.h"
#include "screens/bits.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_menu.h"
#include "sm_zel.h"
#include "support/tempdir.h"
#include "tm_test_support.h"
#include "zel/dbhook.h"
#include "zel/ufncall.h"

namespace tm_test {
namespace {

// Start-up with the function lists as they were before it put back
// afterwards, so that each test sees only what start-up installed.
class TmStartup : public TmTest {
protected:
    void SetUp() override {
        TmTest::SetUp();
        zel_test_begin();
        saved_proto_ = inst_list_take(IK_PROTO_FUNCS);
        saved_field_ = inst_list_take(IK_FIELD_FUNCS);
    }
    void TearDown() override {
        tm_request_install(0);
        dbi_prop_reader_set(nullptr);
        inst_list_restore(IK_PROTO_FUNCS, std::move(saved_proto_));
        inst_list_restore(IK_FIELD_FUNCS, std::move(saved_field_));
        zel_test_end();
        TmTest::TearDown();
    }
    ost_test::TempDir dir;

private:
    std::vector<InstalledFunction> saved_proto_;
    std::vector<InstalledFunction> saved_field_;
};

TEST_F(TmStartup, InstallsItsListsHooksAndMenuEntries) {
    const MenuManagerHook manager = mnu_hook_set(mnu_manager);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "smsysmen", "sm_main_menu"), MNERR_OK);
    for (const char* item : {"sm_database", "sm_transaction"}) {
        ASSERT_GE(sm_n_mnitem_create(MNL_APPLIC, "smsysmen", "sm_main_menu", nullptr, MI_ACTION_BTTN, item), 0);
        ASSERT_EQ(sm_n_mnitem_change(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_ACTIVE, 0, nullptr), 0);
    }

    EXPECT_EQ(ost_program_steps().tm_init, dm_dbi6_init);
    EXPECT_EQ(dm_dbi6_init(), 0);

    // The prototyped list: 61 entries, then 9 with text results; the
    // database interface's dialogs and the request hook add theirs after.
    std::vector<InstalledFunction> proto = inst_list_take(IK_PROTO_FUNCS);
    ASSERT_GT(proto.size(), 70u);
    struct Entry {
        size_t at;
        const char* name;
        int flags;
    };
    const Entry entries[] = {
        {0, "dm_set_empty_is_null(i)", IF_PROTOTYPED},
        {6, "sm_tm_command(s)", IF_PROTOTYPED},
        {50, "dm_gen_get_tv_alias(s)", IF_PROTOTYPED | IF_RETURNS_TEXT},
        {60, "dm_set_tm_protect_elements(i)", IF_PROTOTYPED},
        {61, "sm_tm_pinquire(i)", IF_PROTOTYPED | IF_RETURNS_TEXT},
        {69, "dm_cursor_engine(s)", IF_PROTOTYPED | IF_RETURNS_TEXT},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(proto[e.at].name, e.name);
        EXPECT_EQ(proto[e.at].flags, e.flags);
    }
    for (size_t k = 0; k < 61; ++k) {
        const int want = k == 50 ? IF_PROTOTYPED | IF_RETURNS_TEXT : IF_PROTOTYPED;
        EXPECT_EQ(proto[k].flags, want) << proto[k].name;
    }
    for (size_t k = 61; k < 70; ++k) EXPECT_EQ(proto[k].flags, IF_PROTOTYPED | IF_RETURNS_TEXT) << proto[k].name;
    inst_list_restore(IK_PROTO_FUNCS, std::move(proto));
    std::vector<InstalledFunction> field = inst_list_take(IK_FIELD_FUNCS);
    ASSERT_GE(field.size(), 2u);
    EXPECT_STREQ(field[0].name, "sm_fkeyval");
    EXPECT_STREQ(field[1].name, "dm_set_ptocc");
    inst_list_restore(IK_FIELD_FUNCS, std::move(field));

    EXPECT_EQ(tm_request_hook, tm_request);
    EXPECT_EQ(dbi_prop_reader(), tm_prop_reader);
    for (const char* item : {"sm_database", "sm_transaction"})
        EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", item, MNI_ACTIVE), 1) << item;
    mnu_reset();
    mnu_hook_set(manager);

    // The model service table holds the template.
    const ModelServiceTable* table = dbi_model_services();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->size, 268);
    EXPECT_EQ(table->version, 7);
    EXPECT_EQ(table->magic, 82);
    EXPECT_EQ(table->exec_sql, dm_exec_sql);
    EXPECT_EQ(table->tm_inquire_core, sm_tm_curinfo_get);
    EXPECT_EQ(table->named_int_set, tm_named_int_set);
}

TEST_F(TmStartup, ZelCallsTheCommandAndTheTextInquiryByName) {
    ASSERT_EQ(dm_dbi6_init(), 0);
    push(order_screen());
    const std::string path = dir.write("tmmod",
                                       "proc start_it\n"
                                       "  return sm_tm_command(\"START \" ## \"zt\")\n"
                                       "string proc which\n"
                                       "  return sm_tm_pinquire(1)\n");
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
    EXPECT_EQ(sm_zelcall("start_it"), 0);
    const char* name = sm_szelcall("which");
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "zt");
}

// The property reader and what the database interface does with it after a
// fetch: "select_set_valid" marks the fetched occurrence validated,
// "select_force_valid" validates it (a required empty field then fails).
TEST_F(TmStartup, FetchedOccurrencesAreMarkedByTheirWidgetsProperties) {
    struct Case {
        const char* what;
        const char* set_valid;
        int want_validated;
    };
    const Case cases[] = {{"Y", "Y", 1}, {"y", "y", 1}, {"n", "n", 0}, {"absent", nullptr, 0}};
    dbi_prop_reader_set(tm_prop_reader);
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("fetch");
        b.field("order_id", 1, 1, 6).array(3).tm(DM_COLUMN, "order_id");
        if (c.set_valid != nullptr) b.tm(DBI_PROP_SET_VALID, c.set_valid);
        b.table_view("ord", {1}).tm(DM_TBLNAME, "orders");
        ScreenRecord* screen = push(b);
        FieldRecord* widget = scr_field_of(screen, 1);
        EXPECT_EQ(tm_prop_reader(widget, DBI_PROP_SET_VALID, 0) != nullptr, c.set_valid != nullptr);
        EXPECT_EQ(tm_prop_reader(nullptr, DBI_PROP_SET_VALID, 0), nullptr);
        ost_test::RecResultSet set;
        set.columns = {{"order_id", 3, 4, 10}};
        set.rows = {{"101"}, {"102"}};
        rec.serve(set);
        ASSERT_EQ(dm_dbms("SQL SELECT order_id FROM orders"), 0);
        EXPECT_STREQ(sm_o_fptr(1, 2), "102");
        EXPECT_EQ(sm_o_bitop(1, 1, BIT_TST, N_VALIDED), c.want_validated);
        EXPECT_EQ(sm_o_bitop(1, 2, BIT_TST, N_VALIDED), c.want_validated);
        screens.pop();
    }
}

// A driver library and a transaction-model library named in the engine's
// "dbms" section: the model library receives the model service table, its
// dm_dll1 is the table views' transaction model, and through the table it
// reads TM_TV_NAME and TM_OCC and runs the generated select.
TEST_F(TmTest, AModelLibraryWorksThroughTheModelServiceTable) {
    ost_test::TempDir dir;
    const std::string ini = dir.write("test.ini", std::string("[databases]\ninstalled=trx\ndefault=trx\n"
                                                              "[dbms trx]\ndriver=") +
                                                      OST_TM_DRIVER + "\nmodel=" + OST_TM_MODEL + "\n");
    dbi_set_ini_name(ini.c_str());
    dbi_engine_libs_load();
    dbi_set_ini_name(nullptr);
    ASSERT_NE(dbi_engine_find("trx"), nullptr);
    EXPECT_STREQ(dbi_engine_model_name(nullptr), "dm_trx1");
    // The start-up's first step: the template goes into the loaded table.
    dbi_model_services_set(tm_model_services_template());
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);

    OrderScreen options;
    options.model = "";
    push(order_screen(options));
    ASSERT_EQ(sm_tm_command("START t1"), 0);
    EXPECT_EQ(sm_tm_pinquire(TM_TRANS_MODEL_NAME), std::string("dm_trx1"));
    EXPECT_EQ(sm_tm_command("SELECT"), 0);

    void* model = dlopen(OST_TM_MODEL, RTLD_NOW | RTLD_NOLOAD);
    void* driver = dlopen(OST_TM_DRIVER, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(driver, nullptr);
    using Text = const char* (*)();
    const std::string trace = reinterpret_cast<Text>(dlsym(model, "trx_model_trace"))();
    const std::string statements = reinterpret_cast<Text>(dlsym(driver, "trx_statements"))();
    dlclose(model);
    dlclose(driver);
    EXPECT_NE(trace.find(std::to_string(TM_SEL_GEN) + " cust 1\n"), std::string::npos) << trace;
    EXPECT_NE(trace.find(std::to_string(TM_SEL_BUILD_PERFORM) + " cust 1\nexec 0\n"), std::string::npos) << trace;
    EXPECT_NE(statements.find("from customers"), std::string::npos) << statements;
}

// Current-occurrence tracking: two server views (cust, and ord with its
// member view "ordx" of the same server view) on the order screen.
class TmCurrentOcc : public TmTest {
protected:
    void open(const OrderScreen& options = {}) {
        push(order_screen(options));
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        TmTransaction* t = tm_current();
        cust = tm_tv_lookup("cust");
        ord = tm_tv_lookup("ord");
        ASSERT_NE(cust, nullptr);
        ASSERT_NE(ord, nullptr);
        // A second view served by ord's server view.
        other = get_tv("ordx");
        ASSERT_NE(other, nullptr);
        cust->server_view = cust;
        ord->server_view = ord;
        other->server_view = ord;
        cust->current_occ = ord->current_occ = other->current_occ = 1;
        t->current_tv = cust;
    }
    TmTableView* cust = nullptr;
    TmTableView* ord = nullptr;
    TmTableView* other = nullptr;
};

TEST_F(TmCurrentOcc, EnteringAnOccurrenceSetsItsServerViewsCurrentOccurrence) {
    open();
    const int qty = tm_fldno("qty", nullptr);
    EXPECT_EQ(dm_set_ptocc(qty, nullptr, 3, K_ENTRY), 0);
    EXPECT_EQ(ord->current_occ, 3);
    EXPECT_EQ(other->current_occ, 3);
    EXPECT_EQ(cust->current_occ, 1);
    EXPECT_EQ(tm_current()->current_tv, cust);
    // Without K_ENTRY (field exit) nothing changes.
    EXPECT_EQ(dm_set_ptocc(qty, nullptr, 4, K_EXIT), 0);
    EXPECT_EQ(ord->current_occ, 3);
    // The request hook passes field entry on (request 8).
    tm_request_install(1);
    EXPECT_EQ(tm_request_hook(8, K_ENTRY, qty, 2, nullptr), 0);
    tm_request_install(0);
    EXPECT_EQ(ord->current_occ, 2);
    // A field of no table view, or no transaction: nothing, 0.
    tm_set_current(nullptr);
    EXPECT_EQ(dm_set_ptocc(qty, nullptr, 5, K_ENTRY), 0);
    EXPECT_EQ(ord->current_occ, 2);
}

TEST_F(TmCurrentOcc, AWordWrappedFieldSetsOne) {
    OrderScreen options;
    options.ord_wrap_field = true;
    open(options);
    ord->current_occ = 4;
    EXPECT_EQ(dm_set_ptocc(tm_fldno("note", nullptr), nullptr, 3, K_ENTRY), 0);
    EXPECT_EQ(ord->current_occ, 1);
}

// The model library's dm_dll1 is installed as a prototyped function with one
// integer argument under the engine's model name; a model library whose
// engine is not registered is reported and installs nothing.
TEST_F(TmTest, AModelLibraryIsInstalledOnlyForARegisteredEngine) {
    ost_test::TempDir dir;
    const std::string ini = dir.write("test.ini", std::string("[databases]\ninstalled=trx\n[dbms trx]\ndriver=") +
                                                      OST_TM_DRIVER + "\nmodel=" + OST_TM_MODEL +
                                                      "\n[dbms ghost]\nmodel=" + OST_TM_MODEL + "\n");
    dbi_set_ini_name(ini.c_str());
    dbi_engine_libs_load();
    EXPECT_EQ(dbi_model_lib_load("ghost"), -1);
    dbi_set_ini_name(nullptr);
    EXPECT_TRUE(shown_starts_with(sm_msg_get(DM_NODATABASE))) << ::testing::PrintToString(shown());
    EXPECT_EQ(ufn_lookup(IK_PROTO_FUNCS, "dm_ghost1")->state, IS_NOT_INSTALLED);

    const InstalledFunction* model = ufn_lookup(IK_PROTO_FUNCS, "dm_trx1");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->state, 0);
    EXPECT_EQ(model->flags, IF_PROTOTYPED);
    EXPECT_EQ(model->arg_mask, inst_arg_mask("dm_trx1(i)"));  // one integer argument
    void* library = dlopen(OST_TM_MODEL, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(reinterpret_cast<void*>(model->function), dlsym(library, "dm_dll1"));
    dlclose(library);
}


// The two prototyped lists row for row: every name in its place, each entry
// calling a function.
TEST_F(TmStartup, ThePrototypedListsInTheirOrder) {
    ASSERT_EQ(dm_dbi6_init(), 0);
    const std::vector<std::string> names{
        "dm_set_empty_is_null(i)", "dm_set_regenerate_sql(i)", "dm_set_selective_update(i)", "dm_set_selective_insert(i)", "dm_exec_sql(i,s)", "sm_home()", "sm_tm_command(s)", "sm_tm_errorlog(i,i,s)", "sm_tm_inquire(i)", "sm_tm_iset(i,i)", "sm_tm_pset(i,s)", "sm_transfer(s)", "dm_gen_sql_info(i,s)", "dm_free_sql_info(i)", "sm_tm_dbi_checker(i)", "sm_tm_msg_count_error(s,i,i)", "sm_tm_msg_error(s,i)", "sm_tm_msg_emsg(s,i)", "sm_tm_clear(i)", "sm_bi_initialize()", "sm_bi_reinitialize()", "sm_bi_copy()", "dm_val_relative()", "sm_query_msg(s)", "sm_n_intval(s)", "dm_is_cursor(s)", "sm_message_box(s,s,i,s)", "sm_tm_command_errset(s,i)", "sm_tm_command_emsgset(s,i)", "sm_tm_push_model_event(i)", "sm_tm_pop_model_event()", "sm_tm_clear_model_events()", "sm_tm_failure_message(i,s,s)", "dm_dbms(s)", "sm_tm_prop_set(i,i,s)", "sm_n_tm_prop_set(s,i,s)", "sm_tm_prop_set_m(i,i,i,s)", "sm_n_tm_prop_set_m(s,i,i,s)", "sm_tm_event(s)", "dm_gen_change_select_list(s,s,s,i)", "dm_gen_change_execute_using(s,s,s,i,i,i)", "dm_gen_change_select_from(s,s,s,i)", "dm_gen_change_select_where(s,s,i)", "dm_gen_change_select_group_by(s,s,i)", "dm_gen_change_select_having(s,s,i)", "dm_gen_change_select_order_by(s,s,i,i)", "dm_gen_change_select_suffix(s,s)", "dm_gen_set_select_suffix(s)", "sm_tm_synchronization(i)", "sm_tm_rm_tvlist()", "dm_gen_get_tv_alias(s)", "sm_tm_continuation_validity(i)", "dm_cursor_consistent(s)", "sm_tm_set_max_bind_name_len(i)", "dm_disable_styles()", "dm_enable_styles()", "sm_tm_clear_no_select(i)", "dm_set_tm_clear_fast(i)", "sm_tm_handling(i)", "sm_tm_update_pkey()", "dm_set_tm_protect_elements(i)",
        "sm_tm_pinquire(i)", "sm_msg_get(i)", "sm_tm_prop_get(i,i)", "sm_n_tm_prop_get(s,i)", "sm_tm_prop_get_m(i,i,i)", "sm_n_tm_prop_get_m(s,i,i)", "sm_tm_event_name(i)", "dm_cursor_connection(s)", "dm_cursor_engine(s)"};
    ASSERT_EQ(names.size(), 70u);
    std::vector<InstalledFunction> proto = inst_list_take(IK_PROTO_FUNCS);
    ASSERT_GE(proto.size(), names.size());
    for (size_t k = 0; k < names.size(); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(std::string(proto[k].name), names[k]);
        EXPECT_NE(reinterpret_cast<void*>(proto[k].function), nullptr);
    }
    inst_list_restore(IK_PROTO_FUNCS, std::move(proto));
}

}  // namespace
}  // namespace tm_test
