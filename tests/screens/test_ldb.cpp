// Local data blocks: loading, handles and states, the push and pop stack,
// lookups and the widget link cache, attribute compaction, the get and put
// families, start-up loading, and the transfers between screens and blocks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/lib8.h"
#include "foundation/library.h"
#include "foundation/libscreen.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"
#include "interaction/selgroup.h"
#include "interaction/wordwrap.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "screens/datetime.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/ldb.h"
#include "sm_exec.h"
#include "sm_field.h"
#include "sm_ldb.h"
#include "sm_setup.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_open_support.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;
using ost_test::TempDir;

namespace {

constexpr int kSysDate = 45;
constexpr int kUserDate = 46;
constexpr int kAmount = 47;
constexpr int kXmlTag = 122;
constexpr const char* kSlashDate = "n%0m/%0d/%4y";
constexpr const char* kIsoDate = "n%4y-%0m-%0d";

// The block screen "ldb": custno, qty (ten occurrences), when (a date),
// dnum (numeric), note (null edit), stamp (a date), total (plain).
ScreenBuilder block_screen(const char* name = "ldb") {
    return std::move(ScreenBuilder(name)
                         .field("custno", 1, 1, 8)
                         .field("qty", 2, 1, 4).array(10)
                         .field("when", 1, 20, 10).attr(kUserDate, kSlashDate)
                         .field("dnum", 1, 40, 6).edit(EDIT_N_NUMERIC)
                         .field("note", 1, 50, 5).attr(ED_NULLFLD, "y*")
                         .field("stamp", 1, 60, 10).attr(kUserDate, kSlashDate)
                         .field("total", 3, 1, 12));
}

// A screen of the application: the same names with edits of its own, and a
// field "extra" that no block holds.
ScreenBuilder app_screen(const char* name = "app") {
    return std::move(ScreenBuilder(name)
                         .field("custno", 1, 1, 8)
                         .field("qty", 2, 1, 4).array(5)
                         .field("when", 1, 20, 10).attr(kUserDate, kIsoDate)
                         .field("dnum", 1, 40, 10).attr(kUserDate, kSlashDate)
                         .field("note", 1, 50, 5).attr(ED_NULLFLD, "y-")
                         .field("stamp", 1, 60, 8).edit(EDIT_N_NUMERIC)
                         .field("extra", 1, 70, 4)
                         .field("total", 3, 1, 12).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data("$")));
}

std::string value(const char* name, int occurrence = 1) {
    char buffer[256];
    return sm_i_getfield(buffer, name, occurrence) < 0 ? "(none)" : buffer;
}

std::string block_value(const char* name, int occurrence = 1, const char* block = "ldb") {
    char buffer[256];
    return sm_i_ldb_getfield(buffer, name, occurrence, block) < 0 ? "(none)" : buffer;
}

FieldRecord* widget(ScreenRecord* screen, const char* name) { return scr_field_by_name(name, screen); }

class LdbTest : public open_test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        ASSERT_EQ(getcwd(saved_cwd_, sizeof saved_cwd_), saved_cwd_);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        block_screen().write(dir_, "ldb.scr");
        ldb_hooks_install();
    }
    void TearDown() override {
        while (sm_ldb_pop() == 0) {
        }
        sm_dd_able(1);
        stack_.reset();
        ASSERT_EQ(chdir(saved_cwd_), 0);
        ScreenTest::TearDown();
    }
    // Loads "ldb" and makes it active.
    int load_active(const char* name = "ldb") {
        const int handle = sm_ldb_load(name);
        EXPECT_GT(handle, 0);
        EXPECT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
        return handle;
    }
    ScreenRecord* push_app() {
        if (stack_ == nullptr) stack_ = std::make_unique<StackedScreens>();
        return stack_->push(app_screen().build());
    }
    TempDir dir_;
    char saved_cwd_[PATH_MAX] = {};
    std::unique_ptr<StackedScreens> stack_;
};

// ---- Blocks --------------------------------------------------------------------

TEST_F(LdbTest, LoadingGivesHandlesNewestFirst) {
    const int older = sm_ldb_load(nullptr);
    const int newer = sm_ldb_load("");
    ASSERT_GT(older, 0);
    ASSERT_GT(newer, 0);
    EXPECT_NE(older, newer);
    EXPECT_EQ(scr_current(), nullptr);  // blocks are kept off the window stack
    EXPECT_STREQ(sm_ldb_name(newer), "ldb.scr");  // the name it was opened under
    EXPECT_EQ(sm_ldb_is_loaded("ldb"), 1);
    EXPECT_EQ(sm_ldb_is_loaded("ldb.scr"), 1);  // the screen file name matches too
    EXPECT_EQ(sm_ldb_handle("ldb"), newer);
    EXPECT_EQ(sm_ldb_next_handle(newer), older);
    EXPECT_EQ(sm_ldb_next_handle(older), -1);
    EXPECT_EQ(sm_ldb_next_handle(99999), -2);
    EXPECT_EQ(sm_ldb_name(99999), nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_ldb_load("no_such_block"), -1);
    testing::internal::GetCapturedStderr();

    // Freshly loaded blocks are inactive and writable.
    EXPECT_EQ(sm_ldb_get_active(), -1);
    EXPECT_EQ(sm_ldb_get_inactive(), newer);
    EXPECT_EQ(sm_ldb_get_next_inactive(newer), older);
    EXPECT_EQ(sm_ldb_get_next_inactive(older), -1);
    EXPECT_EQ(sm_ldb_get_next_active(99999), -2);
    EXPECT_EQ(sm_ldb_h_state_get(newer, LDB_READ_ONLY), 0);
    EXPECT_EQ(sm_ldb_state_get("ldb", LDB_FORM), -1);
    EXPECT_EQ(sm_ldb_state_get("nosuch", LDB_ACTIVE), -1);

    EXPECT_EQ(sm_ldb_h_unload(newer), 0);
    EXPECT_EQ(sm_ldb_handle("ldb"), older);
    EXPECT_EQ(sm_ldb_unload("ldb"), 0);
    EXPECT_EQ(sm_ldb_unload("ldb"), -1);
    EXPECT_EQ(sm_ldb_h_unload(older), -1);
}

TEST_F(LdbTest, StateChangesAndTheLinkCache) {
    ScreenRecord* app = push_app();
    const int handle = sm_ldb_load("ldb");
    FieldRecord* custno = widget(app, "custno");
    EXPECT_EQ(ldb_link_of_widget(custno), nullptr);  // inactive: no entry

    struct Case {
        const char* what;
        int state;
        int on;
        int answer;
        bool generation_moves;
    };
    const Case cases[] = {
        {"activate", LDB_ACTIVE, 1, 0, true},
        {"already active", LDB_ACTIVE, 1, 1, false},
        {"read-only", LDB_READ_ONLY, 1, 0, false},
        {"read-only again", LDB_READ_ONLY, 1, 1, false},
        {"bad code", LDB_FORM, 1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t before = ldb_generation();
        EXPECT_EQ(sm_ldb_h_state_set(handle, c.state, c.on), c.answer);
        EXPECT_EQ(ldb_generation() != before, c.generation_moves);
    }
    ScreenRecord* block = ldb_find_by_handle(handle);
    ASSERT_NE(block, nullptr);
    FieldRecord* entry = widget(block, "custno");
    EXPECT_EQ(ldb_link_of_widget(custno), entry);
    EXPECT_EQ(custno->ldb_generation, ldb_generation());

    // A widget given a new name looks its entry up again.
    FieldRecord* extra = widget(app, "extra");
    EXPECT_EQ(ldb_link_of_widget(extra), nullptr);
    std::vector<uint8_t> renamed = ost_test::attr_text_item(ED_NAMED, "custno");
    renamed.push_back(0);
    ASSERT_EQ(edit_put_name("extra", ED_NAMED, renamed.data()), 0);
    EXPECT_EQ(ldb_link_of_widget(extra), entry);

    // Deactivating moves the generation: the cached link is looked up again.
    EXPECT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 0), 0);
    EXPECT_EQ(ldb_link_of_widget(custno), nullptr);
}

TEST_F(LdbTest, UnloadingACachedEntryMakesTheLinkLookAgain) {
    ScreenRecord* app = push_app();
    const int first = load_active();
    const int second = load_active();
    FieldRecord* custno = widget(app, "custno");
    EXPECT_EQ(ldb_link_of_widget(custno), widget(ldb_find_by_handle(second), "custno"));
    ASSERT_EQ(sm_ldb_h_unload(second), 0);
    EXPECT_EQ(ldb_link_of_widget(custno), widget(ldb_find_by_handle(first), "custno"));
}

TEST_F(LdbTest, PushAndPop) {
    EXPECT_EQ(sm_ldb_push(), -1);  // nothing loaded: nothing saved
    EXPECT_EQ(sm_ldb_pop(), -1);
    const int saved = load_active();
    ASSERT_EQ(sm_ldb_push(), 0);
    EXPECT_EQ(sm_ldb_get_active(), -1);
    EXPECT_FALSE(ldb_in_use());
    const int later = load_active();
    EXPECT_EQ(sm_ldb_handle("ldb"), later);
    ASSERT_EQ(sm_ldb_pop(), 0);
    EXPECT_EQ(sm_ldb_handle("ldb"), saved);
    EXPECT_EQ(sm_ldb_next_handle(saved), -1);  // the later block was unloaded
    EXPECT_EQ(sm_ldb_pop(), -1);               // empty stack: the blocks go all the same
    EXPECT_EQ(sm_ldb_is_loaded("ldb"), 0);
}

// Clearing a block's unprotected fields leaves its clear-protected ones and
// the window stack as they were.
TEST_F(LdbTest, ClearingUnprotectedFields) {
    ScreenBuilder("guard").field("open", 1, 1, 8).field("kept", 2, 1, 8).protect(PROT_CPROTECT).write(dir_, "guard.scr");
    const int handle = load_active("guard");
    const struct {
        const char* what;
        int (*clear)(int handle);
        int answer;
    } cases[] = {
        {"by handle", [](int h) { return ldb_clear_unprotected(h); }, 0},
        {"by name", [](int) { return ldb_n_clear_unprotected("guard"); }, 0},
        {"an unknown handle", [](int h) { return ldb_clear_unprotected(h + 1000); }, -1},
        {"an unknown name", [](int) { return ldb_n_clear_unprotected("nosuch"); }, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_n_ldb_putfield("open", "guard", "abc"), 0);
        ASSERT_EQ(sm_n_ldb_putfield("kept", "guard", "xyz"), 0);
        EXPECT_EQ(c.clear(handle), c.answer);
        EXPECT_EQ(block_value("open", 1, "guard"), c.answer == 0 ? "" : "abc");
        EXPECT_EQ(block_value("kept", 1, "guard"), "xyz");
        EXPECT_EQ(scr_current(), nullptr);
    }
}

TEST_F(LdbTest, LookupsOffFindNoEntry) {
    const int handle = load_active();
    ScreenRecord* block = nullptr;
    EXPECT_GT(ldb_find_entry("custno", &block), 0);
    EXPECT_EQ(sm_dd_able(0), 1);
    block = nullptr;
    EXPECT_EQ(ldb_find_entry("custno", &block), 0);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(ldb_entry_by_name("custno"), nullptr);
    EXPECT_FALSE(ldb_in_use());
    EXPECT_EQ(sm_ldb_get_active(), handle);
    EXPECT_EQ(sm_dd_able(1), 0);
}

TEST_F(LdbTest, GetAndPutFamilies) {
    EXPECT_EQ(sm_n_ldb_putfield("custno", nullptr, "x"), -2);  // nothing loaded
    char buffer[256];
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "custno", nullptr), -2);
    const int handle = sm_ldb_load("ldb");  // inactive
    ASSERT_EQ(sm_n_ldb_putfield("custno", nullptr, "C9"), 0);
    EXPECT_EQ(sm_n_ldb_getfield(buffer, "custno", nullptr), 2);
    EXPECT_STREQ(buffer, "C9");
    EXPECT_EQ(ldb_entry_by_name("custno"), nullptr);  // the name lookup sees active blocks only
    // References scoped to a block reach it by name; "@@*" only the active ones.
    EXPECT_EQ(sm_n_getfield(buffer, "custno@@ldb"), 2);
    EXPECT_STREQ(buffer, "C9");
    EXPECT_EQ(sm_n_getfield(buffer, "custno@@*"), -1);
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
    EXPECT_EQ(sm_n_getfield(buffer, "custno@@*"), 2);
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 0), 0);

    ASSERT_EQ(sm_i_ldb_h_putfield("qty", 3, handle, "33"), 0);
    ASSERT_EQ(sm_o_ldb_putfield(2, 2, "ldb", "22"), 0);  // field 2 is qty[1]; occurrence 2
    EXPECT_EQ(sm_i_ldb_getfield(buffer, "qty[3]", 0, "ldb"), 2);
    EXPECT_STREQ(buffer, "33");
    EXPECT_EQ(sm_o_ldb_h_getfield(buffer, 2, 2, handle), 2);
    EXPECT_STREQ(buffer, "22");
    EXPECT_EQ(sm_ldb_h_getfield(buffer, 1, handle), 2);
    EXPECT_EQ(sm_n_ldb_h_getfield(buffer, "nosuch", handle), -1);
    EXPECT_EQ(sm_ldb_getfield(buffer, 1, "otherblock"), -2);
    EXPECT_EQ(sm_ldb_h_putfield(1, handle + 1000, "x"), -2);
    EXPECT_EQ(sm_n_ldb_fldno("qty", "ldb"), 2);
    EXPECT_EQ(sm_n_ldb_h_fldno("dnum", handle), 13);
    EXPECT_EQ(sm_n_ldb_fldno("nosuch", "ldb"), 0);
    EXPECT_EQ(sm_n_ldb_fldno(nullptr, "ldb"), 0);
    EXPECT_EQ(sm_n_ldb_fldno("qty", "nosuch"), 0);
}

TEST_F(LdbTest, LoadingCompactsTheAttributes) {
    ScreenBuilder("rich")
        .field("total", 1, 1, 10)
        .attr(ED_CPROG, "check_total")
        .attr(ED_STATUSTEXT, "Enter the total")
        .attr(kUserDate, kSlashDate)
        .attr(kSysDate, kIsoDate)
        .attr_bytes(kAmount, {2, '.', 2, 2, 'n', 0})
        .attr(ED_NULLFLD, "y-")
        .attr(ED_MEMO1, "first memo")
        .attr(ED_MEMO1 + 8, "ninth memo")
        .attr(kXmlTag, "Total")
        .write(dir_, "rich.scr");
    const int handle = sm_ldb_load("rich");
    ASSERT_GT(handle, 0);
    FieldRecord* total = widget(ldb_find_by_handle(handle), "total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(edit_find(total->header.ext, ED_CPROG), nullptr);
    EXPECT_EQ(edit_find(total->header.ext, ED_STATUSTEXT), nullptr);
    EXPECT_EQ(edit_find(total->header.ext, kUserDate), nullptr);  // the system date edit wins
    for (int code : {ED_NAMED, kSysDate, kAmount, ED_NULLFLD, ED_MEMO1, ED_MEMO1 + 8, kXmlTag}) {
        SCOPED_TRACE(code);
        EXPECT_NE(edit_find(total->header.ext, code), nullptr);
    }
    char text[64];
    ASSERT_GT(edit_text(total->header.ext, ED_MEMO1 + 8, text, sizeof text), 0);
    EXPECT_STREQ(text, "ninth memo");
}

TEST_F(LdbTest, StartUpLoadsTheLibrariesAndTheNamedScreens) {
    kv_lib8_register();
    auto make_library = [&](const char* file, std::vector<const char*> members) {
        const std::string path = dir_.file(file);
        KvLibError error{};
        KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
        ASSERT_NE(created, nullptr);
        kv_lib_close(created);
        const int library = sm_l_open_write(path.c_str());
        ASSERT_GT(library, 0);
        for (const char* member : members) {
            ost_test::ScreenPtr built = block_screen(member).build();
            ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, built.get()), library, member), 0);
        }
        sm_l_close(library);
    };
    make_library("ldb.lib", {"blk_a", "blk_b"});
    make_library("more.lib", {"blk_c"});
    sm_soption(SO_LDBLIBNAME, "ldb.lib ; nosuch.lib; more.lib");
    sm_soption(SO_LDBNAME, "ldb");
    const int application_library = sm_l_open("more.lib");  // opened by the application before
    ASSERT_GT(application_library, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_ldb_init(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // no message, not even for nosuch.lib
    // The walk releases the library it opened; the application's stays open.
    EXPECT_EQ(lib_number_by_path("ldb.lib"), -1);
    EXPECT_EQ(lib_number_by_path("more.lib"), application_library);
    sm_l_close(application_library);
    std::vector<std::string> active;
    for (int h = sm_ldb_get_active(); h > 0; h = sm_ldb_get_next_active(h)) active.emplace_back(sm_ldb_name(h));
    EXPECT_EQ(active.front(), "ldb.scr");  // the named screens are searched first
    EXPECT_EQ(active.size(), 4u);
    EXPECT_EQ(sm_ldb_get_inactive(), -1);
    for (const char* name : {"blk_a", "blk_b", "blk_c"}) EXPECT_EQ(sm_ldb_is_loaded(name), 1) << name;
    // Start-up again starts afresh.
    sm_soption(SO_LDBLIBNAME, "");
    EXPECT_EQ(sm_ldb_init(), 0);
    EXPECT_EQ(sm_ldb_is_loaded("blk_a"), 0);
    EXPECT_EQ(sm_ldb_is_loaded("ldb"), 1);
    sm_soption(SO_LDBLIBNAME, "ldb.lib");
}

// ---- Transfers -------------------------------------------------------------------

TEST_F(LdbTest, FetchCases) {
    load_active();
    ASSERT_EQ(sm_n_ldb_putfield("custno", "ldb", "C1"), 0);
    for (int k = 1; k <= 3; ++k) ASSERT_EQ(sm_i_ldb_putfield("qty", k, "ldb", std::to_string(k).c_str()), 0);
    ASSERT_EQ(sm_n_ldb_putfield("when", "ldb", "12/31/1999"), 0);
    ASSERT_EQ(sm_n_ldb_putfield("dnum", "ldb", "89119"), 0);        // 1 January 1997
    ASSERT_EQ(sm_n_ldb_putfield("stamp", "ldb", "01/02/1753"), 0);  // day 1
    ASSERT_EQ(sm_n_ldb_putfield("note", "ldb", ""), 0);             // null
    ASSERT_EQ(sm_n_ldb_putfield("total", "ldb", "1234.5"), 0);
    push_app();
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(sm_i_putfield("qty", k, "x"), 0);

    ASSERT_EQ(sm_allget(0), 0);
    struct Case {
        const char* what;
        const char* name;
        int occurrence;
        const char* want;
    };
    const Case cases[] = {
        {"plain", "custno", 1, "C1"},
        {"three into five: 1", "qty", 1, "1"},
        {"three into five: 3", "qty", 3, "3"},
        {"three into five: 4 cleared", "qty", 4, ""},
        {"three into five: 5 cleared", "qty", 5, ""},
        {"date re-formatted", "when", 1, "1999-12-31"},
        {"date from a number", "dnum", 1, "01/01/1997"},
        {"day number from a date", "stamp", 1, "1"},
        {"null entry shows the null text", "note", 1, "-----"},
        {"amount laid out by the field's edit", "total", 1, "   $1,234.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(value(c.name, c.occurrence), c.want);
    }

    // A value that does not parse by the entry's edit passes unchanged.
    ASSERT_EQ(sm_n_ldb_putfield("when", "ldb", "junk"), 0);
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(value("when"), "junk");
}

TEST_F(LdbTest, FetchKeepingModifiedOccurrences) {
    load_active();
    ASSERT_EQ(sm_n_ldb_putfield("custno", "ldb", "C1"), 0);
    ASSERT_EQ(sm_i_ldb_putfield("qty", 1, "ldb", "7"), 0);
    ASSERT_EQ(sm_i_ldb_putfield("qty", 2, "ldb", "8"), 0);
    push_app();
    ASSERT_EQ(sm_n_putfield("custno", "mine"), 0);  // typed: modified
    ASSERT_EQ(sm_allget(1), 0);
    EXPECT_EQ(value("custno"), "mine");
    EXPECT_EQ(value("qty", 1), "7");  // blank and unmodified: filled
    EXPECT_EQ(value("qty", 2), "8");
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(value("custno"), "C1");
}

// A screen with the check boxes c1 to c3 in the group "terms", items given
// as selected.
ScreenBuilder terms_screen(const char* name, std::vector<int> selected) {
    ScreenBuilder b(name);
    for (int k = 1; k <= 3; ++k) {
        b.field("c" + std::to_string(k), k, 1, 3).widget(WT_CHECK_BOX);
        if (std::find(selected.begin(), selected.end(), k) != selected.end()) b.selected({1});
    }
    b.group("terms", 0, {1, 2, 3});
    return b;
}

// The selected items of the current screen's group "terms".
std::vector<int> terms_selected(ScreenRecord* screen) {
    std::vector<int> items;
    GroupRecord* group = grp_find("terms", screen);
    for (int k = 1; group != nullptr && k <= 3; ++k)
        if (const int item = grp_nth_selected(group, k); item > 0) items.push_back(item);
    return items;
}

// Groups take the block group's selection on fetch (a group with a selection
// keeps it with the keep-modified switch) and give theirs on store, unless
// the block is read-only.
TEST_F(LdbTest, GroupsTransferTheirSelections) {
    terms_screen("tblock", {1, 3}).write(dir_, "tblock.scr");
    const int handle = load_active("tblock");
    ScreenRecord* block = ldb_find_by_handle(handle);
    struct Case {
        const char* what;
        std::vector<int> screen_before;
        bool store;
        int keep_modified;
        bool read_only;
        std::vector<int> screen_after;
        std::vector<int> block_after;
    };
    const Case cases[] = {
        {"fetch into a group without selection", {}, false, 0, false, {1, 3}, {1, 3}},
        {"fetch replaces a selection", {2}, false, 0, false, {1, 3}, {1, 3}},
        {"keep-modified keeps a selection", {2}, false, 1, false, {2}, {1, 3}},
        {"keep-modified fills an empty group", {}, false, 1, false, {1, 3}, {1, 3}},
        {"store gives the screen's selection", {2}, true, 0, false, {2}, {2}},
        {"store leaves a read-only block", {2}, true, 0, true, {2}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 1; k <= 3; ++k) {
            FieldRecord* box = scr_field_by_name(("c" + std::to_string(k)).c_str(), block);
            fld_elem_bitop(box, 1, k == 1 || k == 3 ? BIT_SET : BIT_CLR, N_SELECTED);
        }
        ASSERT_EQ(terms_selected(block), (std::vector<int>{1, 3}));
        StackedScreens stack;
        ScreenRecord* screen = stack.push(terms_screen("tapp", c.screen_before).build());
        sm_ldb_h_state_set(handle, LDB_READ_ONLY, c.read_only ? 1 : 0);
        if (c.store) {
            EXPECT_EQ(sm_lstore(), 0);
        } else {
            EXPECT_EQ(sm_allget(c.keep_modified), 0);
        }
        sm_ldb_h_state_set(handle, LDB_READ_ONLY, 0);
        EXPECT_EQ(terms_selected(screen), c.screen_after);
        EXPECT_EQ(terms_selected(block), c.block_after);
    }
}

// A block's selection group is an entry found by its name from a screen that
// has no item of that name: its value is the numbers of the selected items.
TEST_F(LdbTest, ABlockGroupIsFoundByItsName) {
    terms_screen("tblock", {1, 3}).write(dir_, "tblock.scr");
    ScreenRecord* block = ldb_find_by_handle(load_active("tblock"));
    push_app();
    char buffer[256];
    EXPECT_EQ(sm_n_getfield(buffer, "terms"), 1);
    EXPECT_STREQ(buffer, "1");
    EXPECT_EQ(sm_i_getfield(buffer, "terms", 2), 1);
    EXPECT_STREQ(buffer, "3");
    ASSERT_EQ(sm_i_putfield("terms", 2, "2"), 0);
    EXPECT_EQ(terms_selected(block), (std::vector<int>{1, 2}));
}

// The entry of a name in a block that holds a group of that name is the
// group, even when an older block holds a field of the name: a screen field
// of the name is then linked to nothing and takes no value from the blocks.
TEST_F(LdbTest, AGroupEntryHidesAFieldOfAnOlderBlock) {
    ScreenBuilder("fblock").field("terms", 1, 1, 4).write(dir_, "fblock.scr");
    load_active("fblock");
    ASSERT_EQ(sm_n_ldb_putfield("terms", "fblock", "old"), 0);
    terms_screen("tblock", {1, 3}).write(dir_, "tblock.scr");
    load_active("tblock");
    ScreenObject* entry = ldb_entry_by_name("terms");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->kind, OBJ_KIND_GROUP);
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("tfield").field("terms", 1, 1, 4).build());
    EXPECT_EQ(ldb_link_of_widget(widget(screen, "terms")), nullptr);
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(value("terms"), "");
}

// Between two word-wrapped fields the whole text goes both ways, however
// many lines either shows; a shorter text replaces a longer one entirely.
TEST_F(LdbTest, WordWrappedTextIsCopiedWhole) {
    ScreenBuilder("wblock").field("memo", 1, 1, 10).array(2).wordwrap(50).write(dir_, "wblock.scr");
    const int handle = load_active("wblock");
    WrapBuffer* block_text = ww_buffer_of(scr_field_by_name("memo", ldb_find_by_handle(handle)));
    ASSERT_NE(block_text, nullptr);
    const auto text_of = [](WrapBuffer* buffer) {
        std::string out(static_cast<size_t>(std::max(ww_text_length(buffer), 0)), '\0');
        if (!out.empty()) ww_store_call(buffer, WRAP_READ, out.data(), static_cast<int>(out.size()), 0);
        return out;
    };
    const auto set_text = [](WrapBuffer* buffer, const std::string& text) {
        ww_store_call(buffer, WRAP_DELETE, nullptr, ww_text_length(buffer), 0);
        ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
        ww_reflow_all(buffer);
    };
    const std::string long_text = "a text of more words than two lines of ten characters can show";
    set_text(block_text, long_text);
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("wapp").field("memo", 1, 1, 20).array(3).wordwrap(50).build());
    WrapBuffer* screen_text = ww_buffer_of(scr_field_by_name("memo", screen));
    ASSERT_NE(screen_text, nullptr);
    set_text(screen_text, "old");
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(text_of(screen_text), long_text);
    set_text(screen_text, "short");
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_EQ(text_of(block_text), "short");
}

// Before a scrolling array is fetched its ring is cut down to what is still
// needed: the array's elements or the occurrences of its entry holding data,
// plus (normally) the occurrences of the ring beyond the array's own data, or
// (with the scrolling-merge flag) the largest entry of any array of the ring.
// An array shown beyond the new end scrolls back first.
TEST_F(LdbTest, FetchTrimsTheRingOfAScrollingArray) {
    ScreenBuilder("rblock").field("qty", 1, 1, 4).array(10).field("side", 1, 10, 4).array(10)
        .write(dir_, "rblock.scr");
    load_active("rblock");
    struct Case {
        const char* what;
        bool merge;
        int keep_modified;
        int block_qty;   // occurrences of the block's qty holding data
        int block_side;  // and of its side
        int want_occurrences;
        int want_first;
    };
    const Case cases[] = {
        {"cut to the elements", false, 0, 2, 0, 3, 1},
        {"cut to the entry", false, 0, 5, 0, 5, 3},
        {"the entry needs more: nothing cut", false, 0, 9, 0, 9, 6},
        {"merged: the largest entry of the ring", true, 0, 2, 6, 6, 4},
        {"keeping modified values: nothing cut", false, 1, 2, 0, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int k = 1; k <= 10; ++k) {
            ASSERT_EQ(sm_i_ldb_putfield("qty", k, "rblock", k <= c.block_qty ? "b" : ""), 0);
            ASSERT_EQ(sm_i_ldb_putfield("side", k, "rblock", k <= c.block_side ? "s" : ""), 0);
        }
        app_compat_flag_set(APP_COMPAT_SCROLLING_MERGE, c.merge);
        // qty and side scroll together; qty holds eight values, shown from the sixth.
        StackedScreens stack;
        ScreenRecord* screen = stack.push(ScreenBuilder("rapp")
                                              .field("qty", 2, 1, 4).array(3).scrolling(20)
                                              .field("side", 2, 10, 4).array(3).scrolling(20)
                                              .sync_group("rows", {1, 4})
                                              .build());
        for (int k = 1; k <= 8; ++k) ASSERT_EQ(sm_i_putfield("qty", k, std::to_string(k).c_str()), 0);
        ASSERT_EQ(scrl_position_set(1, 6, -1), 0);
        ScrollArray* array = widget(screen, "qty")->scroll;
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(scrl_occurrence_count(array), 8);
        ASSERT_EQ(array->first_shown, 6);

        EXPECT_EQ(sm_allget(c.keep_modified), 0);
        EXPECT_EQ(scrl_occurrence_count(array), c.want_occurrences);
        EXPECT_EQ(scrl_occurrence_count(widget(screen, "side")->scroll), c.want_occurrences);
        EXPECT_EQ(array->first_shown, c.want_first);
        if (c.keep_modified == 0) {
            EXPECT_EQ(value("qty", 1), "b");
        }
    }
    app_compat_flag_set(APP_COMPAT_SCROLLING_MERGE, false);
}

TEST_F(LdbTest, StoreCases) {
    const int handle = load_active();
    push_app();
    ASSERT_EQ(sm_n_putfield("custno", "C2"), 0);
    ASSERT_EQ(sm_n_putfield("when", "2000-01-02"), 0);
    ASSERT_EQ(sm_n_putfield("stamp", "2"), 0);
    ASSERT_EQ(sm_i_putfield("qty", 2, "5"), 0);
    ASSERT_EQ(sm_lstore(), 0);
    EXPECT_EQ(block_value("custno"), "C2");
    EXPECT_EQ(block_value("when"), "01/02/2000");
    EXPECT_EQ(block_value("stamp"), "01/03/1753");  // day 2
    EXPECT_EQ(block_value("qty", 1), "");
    EXPECT_EQ(block_value("qty", 2), "5");

    // A read-only block keeps its values.
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_READ_ONLY, 1), 0);
    ASSERT_EQ(sm_n_putfield("custno", "C3"), 0);
    ASSERT_EQ(sm_lstore(), 0);
    EXPECT_EQ(block_value("custno"), "C2");
}

TEST_F(LdbTest, SingleFieldTransfers) {
    const int handle = load_active();
    ASSERT_EQ(sm_n_ldb_putfield("custno", "ldb", "C4"), 0);
    push_app();
    struct Case {
        const char* what;
        int result;
        int want;
    };
    const Case cases[] = {
        {"get by name", sm_h_ldb_n_fld_get(0, handle, "custno"), 0},
        {"store of a name the block lacks", sm_h_ldb_n_fld_store(handle, "extra"), -2},
        {"unknown handle", sm_h_ldb_n_fld_store(handle + 1000, "custno"), -4},
        {"unknown block name", sm_n_ldb_n_fld_get(0, "nosuch", "custno"), -4},
        {"unknown field", sm_n_ldb_n_fld_store("ldb", "nosuch"), -1},
        {"store by number", sm_n_ldb_fld_store("ldb", 1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.result, c.want);
    }
    EXPECT_EQ(value("custno"), "C4");
    ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 0), 0);
    EXPECT_EQ(sm_h_ldb_fld_get(0, handle, 1), -2);  // inactive blocks hold no entries
    EXPECT_EQ(sm_h_ldb_fld_store(handle, 1), -2);
}

// A pending screen's fields read and write their block's entries; a put into
// an entry of a read-only block goes to the screen's own element instead.
TEST_F(LdbTest, APendingScreenReadsAndWritesTheBlock) {
    const int handle = load_active();
    const struct {
        const char* what;
        bool read_only;
        const char* block_after;
        const char* screen_after;
    } cases[] = {
        {"writable block", false, "02/03/2001", ""},
        {"read-only block", true, "12/31/1999", "2001-02-03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GE(sm_ldb_h_state_set(handle, LDB_READ_ONLY, 0), 0);
        ASSERT_EQ(sm_n_ldb_putfield("when", "ldb", "12/31/1999"), 0);
        ASSERT_GE(sm_ldb_h_state_set(handle, LDB_READ_ONLY, c.read_only ? 1 : 0), 0);
        StackedScreens stack;
        ScreenRecord* app = stack.push(app_screen().build());
        app->flags |= SCR_LDB_PENDING;
        EXPECT_EQ(value("when"), "1999-12-31");
        ASSERT_EQ(sm_n_putfield("when", "2001-02-03"), 0);
        EXPECT_EQ(block_value("when"), c.block_after);
        app->flags &= ~SCR_LDB_PENDING;
        EXPECT_EQ(value("when"), c.screen_after);
    }
}

// Screens opened and closed: a value typed on the first appears on the second
// when it opens, and a change there is back on the first when it becomes
// current again. An entry step of the second screen sees the block's value
// before the fetch.
std::string g_seen_on_entry;
void entry_observer(int event, int detail, const void*) {
    if (event == DBG_EV_SCREEN && detail == 0 && scr_current() != nullptr && scr_current()->name != nullptr &&
        std::string(scr_current()->name).find("second") != std::string::npos) {
        char buffer[256];
        sm_n_getfield(buffer, "custno");
        g_seen_on_entry = buffer;
    }
}

TEST_F(LdbTest, OpeningAndClosingScreensMoveTheValues) {
    load_active();
    const std::string first = app_screen("first").write(dir_, "first.scr");
    const std::string second = app_screen("second").write(dir_, "second.scr");
    ASSERT_EQ(sm_r_form(first.c_str()), 0);
    ASSERT_EQ(sm_n_putfield("custno", "K100"), 0);
    scr_window_hooks().debugger = entry_observer;
    ASSERT_EQ(sm_r_window(second.c_str(), 2, 2), 0);
    scr_window_hooks().debugger = nullptr;
    EXPECT_EQ(g_seen_on_entry, "K100");
    EXPECT_EQ(value("custno"), "K100");
    ASSERT_EQ(sm_n_putfield("custno", "K200"), 0);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_STREQ(scr_current()->name, first.c_str());
    EXPECT_EQ(value("custno"), "K200");
    EXPECT_EQ(block_value("custno"), "K200");
}

// Selecting a window below stores the current screen's values into the
// block and fetches them into the selected one; deselecting does the same
// the other way.
TEST_F(LdbTest, SelectingAWindowMovesTheValues) {
    load_active();
    const std::string first = app_screen("first").write(dir_, "first.scr");
    const std::string second = app_screen("second").write(dir_, "second.scr");
    ASSERT_EQ(sm_r_form(first.c_str()), 0);
    ASSERT_EQ(sm_r_window(second.c_str(), 2, 2), 0);
    ASSERT_EQ(sm_n_putfield("custno", "K300"), 0);
    ASSERT_EQ(sm_wselect(0), 0);
    EXPECT_STREQ(scr_current()->name, first.c_str());
    EXPECT_EQ(value("custno"), "K300");
    ASSERT_EQ(sm_n_putfield("custno", "K400"), 0);
    ASSERT_EQ(sm_wdeselect(), 0);
    EXPECT_STREQ(scr_current()->name, second.c_str());
    EXPECT_EQ(value("custno"), "K400");
    EXPECT_EQ(block_value("custno"), "K400");
}

// With the keep-modified switch, an unmodified occurrence keeps its value
// only when it holds a character that counts for its character edit: a
// digits-only field holding letters takes the block's value.
TEST_F(LdbTest, KeepModifiedLooksForSignificantCharacters) {
    ScreenBuilder("kblock").field("digits", 1, 1, 4).edit(EDIT_N_DIGIT).field("letters", 2, 1, 4).edit(EDIT_N_ALPHA)
        .field("plain", 3, 1, 4).write(dir_, "kblock.scr");
    load_active("kblock");
    for (const char* name : {"digits", "letters", "plain"}) ASSERT_EQ(sm_n_ldb_putfield(name, "kblock", "new"), 0);
    struct Case {
        const char* name;
        const char* before;  // the screen's unmodified value
        const char* want;
    };
    const Case cases[] = {
        {"digits", "ab", "new"},
        {"digits", "a1", "a1"},
        {"letters", "12", "new"},
        {"letters", "1x", "1x"},
        {"plain", "-", "-"},
        {"plain", "", "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " holding '" + c.before + "'");
        StackedScreens stack;
        stack.push(ScreenBuilder("kapp")
                       .field("digits", 1, 1, 4).edit(EDIT_N_DIGIT)
                       .field("letters", 2, 1, 4).edit(EDIT_N_ALPHA)
                       .field("plain", 3, 1, 4)
                       .build());
        ASSERT_EQ(sm_n_putfield(c.name, c.before), 0);
        ASSERT_GE(sm_n_bitop(c.name, BIT_CLR, N_MDT), 0);
        ASSERT_EQ(value(c.name), c.before);
        ASSERT_EQ(sm_allget(1), 0);
        EXPECT_EQ(value(c.name), c.want);
    }
}

// A scrolling array with a character edit transfers the occurrences it has,
// not every one it could hold: a fetch from a block array of the same kind
// leaves the screen array as many occurrences as the two sides hold.
TEST_F(LdbTest, ScrollingArraysWithAnEditTransferTheirOccurrences) {
    ScreenBuilder("cblock").field("code", 1, 1, 4).array(3).scrolling(20).edit(EDIT_N_DIGIT).write(dir_, "cblock.scr");
    load_active("cblock");
    ASSERT_EQ(sm_i_ldb_putfield("code", 1, "cblock", "1"), 0);
    ASSERT_EQ(sm_i_ldb_putfield("code", 2, "cblock", "2"), 0);
    StackedScreens stack;
    ScreenRecord* screen =
        stack.push(ScreenBuilder("capp").field("code", 2, 1, 4).array(3).scrolling(20).edit(EDIT_N_DIGIT).build());
    for (int k = 1; k <= 5; ++k) ASSERT_EQ(sm_i_putfield("code", k, "9"), 0);
    ASSERT_EQ(sm_allget(0), 0);
    EXPECT_EQ(value("code", 1), "1");
    EXPECT_EQ(value("code", 2), "2");
    EXPECT_EQ(value("code", 3), "");
    ScrollArray* array = widget(screen, "code")->scroll;
    ASSERT_NE(array, nullptr);
    EXPECT_LT(scrl_occurrence_count(array), 20);
}

// The debugger hears of every fetch (2, 0) and store (2, 9) that finds blocks
// in use; a fetch without blocks still ends the screen's pending state.
std::vector<std::pair<int, int>> g_debugger_events;
void record_debugger(int event, int detail, const void*) { g_debugger_events.emplace_back(event, detail); }

TEST_F(LdbTest, TheDebuggerHearsOfFetchesAndStores) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(app_screen().build());
    scr_window_hooks().debugger = record_debugger;
    g_debugger_events.clear();
    screen->flags |= SCR_LDB_PENDING;
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(screen->flags & SCR_LDB_PENDING, 0u);
    EXPECT_EQ(sm_lstore(), 0);
    EXPECT_TRUE(g_debugger_events.empty());
    load_active();
    EXPECT_EQ(sm_allget(0), 0);
    EXPECT_EQ(sm_lstore(), 0);
    scr_window_hooks().debugger = nullptr;
    EXPECT_EQ(g_debugger_events, (std::vector<std::pair<int, int>>{{2, 0}, {2, 9}}));
}

}  // namespace
