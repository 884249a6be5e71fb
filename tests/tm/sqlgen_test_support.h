// Fixture of the SQL generator's tests: the customer and order screen (or
// another) with transaction t1 started, helpers that set TM properties and
// make a table view current, and the SELECT texts built for a view.
#pragma once

#include <functional>
#include <string>

#include "dm_gen.h"
#include "sm_field.h"
#include "tm/tmsql.h"
#include "tm_test_support.h"

namespace tm_test {

class SqlGenTest : public TmTest {
protected:
    void TearDown() override {
        tm_sql_reset();
        TmTest::TearDown();
    }
    // Pushes the screen, runs `before` (properties read at START) and starts
    // t1 on it.
    void open(const ScreenBuilder& builder, const std::function<void()>& before = {}) {
        push(builder);
        if (before) before();
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        clear_shown();
    }
    void open(const OrderScreen& options = {}, const std::function<void()>& before = {}) {
        open(order_screen(options), before);
    }

    // Property values stored as the objects keep them: item 0 is set, a
    // later item appended.
    static void set_tm(const char* name, int code, const char* text, int item = 0) {
        ASSERT_GE(tm_prop_set_name(name, code, item, text, item == 0 ? 2 : 1), 0) << name << " " << code;
    }
    static void set_view_tm(const char* view, int code, const char* text, int item = 0) {
        ScreenTableView* object = tm_tv_object(view, nullptr);
        ASSERT_NE(object, nullptr);
        ASSERT_GE(tm_prop_list_set(&object->header.ext, code, item, text, item == 0 ? 2 : 1), 0)
            << view << " " << code;
    }

    // Builds the column lists of every view, as a fill does.
    static void build_column_lists() {
        for (TmTableView* view = tm_current()->tv_list; view != nullptr; view = view->next) {
            tm_columns_free(view);
            ASSERT_EQ(rd_nonselect_info(view), 0) << view->name;
        }
    }

    // Makes a view current with its parent's current occurrence and TM_OCC.
    static void make_current(const char* view, int parent_occ = 1, int occ = 1) {
        tm_set_text(TM_TV_NAME, view);
        ASSERT_NE(tm_current_tv(), nullptr);
        ASSERT_EQ(tm_current_tv()->name, view);
        tm_set_int(TM_OCC, occ);
        tm_set_int(TM_PARENT_OCC, parent_occ);
    }

    // The statements of a view's SELECT, without "dbms ", for cursor "C".
    struct Built {
        int info = 0;   // dm_gen_sql_info
        int build = 0;  // dm_gen_build_select
        Lines texts;
    };
    static Built select_of(const char* view, int parent_occ = 1, int occ = 1) {
        Built b;
        make_current(view, parent_occ, occ);
        b.info = dm_gen_sql_info(DM_GEN_SELECT, "C");
        std::vector<std::string> out;
        b.build = dm_gen_build_select(tm_current_tv()->sql_info.get(), &out, parent_occ, occ, "C", view);
        for (const std::string& s : out) b.texts.push_back(s.substr(5));
        return b;
    }
    // The DECLARE of a view's SELECT ("" when none was built).
    static std::string declare_of(const char* view, int parent_occ = 1, int occ = 1) {
        const Built b = select_of(view, parent_occ, occ);
        return b.texts.empty() ? "" : b.texts.front();
    }

    TmScriptModel model{"tmtest", true};
};

}  // namespace tm_test
