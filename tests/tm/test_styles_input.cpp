// Styles at the keyboard: typed keys in the scripted terminal on the customer
// and order screen, where update mode protects the fetched occurrences of the
// key column order_id from the cursor.
#include <string>
#include <vector>

#include "dm_dbi.h"
#include "interaction/test_input_support.h"
#include "screens/bits.h"
#include "support/stylefile.h"
#include "tm_test_support.h"

namespace tm_test {
namespace {

class TmStylesInput : public input_test::InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        load_dm_messages();
        dm_dbi_init();
        dm_dbi_init_2();
        tm_request_install(1);
        push(order_screen());
    }
    void TearDown() override {
        tm_state_forget();
        tm_request_install(0);
        dbi_reset_all();
        InputTest::TearDown();
    }
    TmScriptModel model{"tmtest", true};
};

struct TabCase {
    const char* what;
    bool select;              // update mode by a SELECT of two orders, else new mode
    const char* order_class;  // order_id's class ("" automatic: a key column)
    int want_occurrence;      // where TAB from name lands in order_id
    const char* want_value;   // order_id there after typing "9"
};

const TabCase kTabCases[] = {
    {"new mode: TAB from name enters order_id's first occurrence", false, "", 1, "9"},
    {"update mode: a fetched key is visited, not changed", true, "", 1, "101"},
    {"update mode: a fetched occurrence styled to protect from the cursor is passed over", true, "locked_key", 3,
     "9"},
};

TEST_F(TmStylesInput, TabAndTypingOnFetchedOccurrences) {
    // locked_key: fetched occurrences (mode 3) get a style protecting them from entry, the cursor and clearing.
    ost_test::StyleFileStyle lock;
    lock.name = "lock";
    lock.protect_mask = lock.protect = 7;
    ost_test::StyleFileStyle free;
    free.name = "free";
    const std::vector<uint8_t> file = ost_test::StyleFileWriter(ost_test::StyleFileWriter::kModalities)
                                          .style(lock)
                                          .style(free)
                                          .modality("locked_key", {"free", "free", "free", "lock", "free", "free"})
                                          .bytes();
    ASSERT_EQ(tm_style_file_parse(file.data(), file.size()), 0);
    for (const TabCase& c : kTabCases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(tm_prop_set_name("order_id", DM_MODALITY, 0, c.order_class, 2), 0);
        ASSERT_EQ(sm_tm_command("START t1"), 0);
        if (c.select) {
            script_order_select(model, 2);
            ASSERT_EQ(sm_tm_command("SELECT"), 0);
            ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_UPDATE_MODE);
        } else {
            ASSERT_EQ(sm_tm_command("NEW"), 0);
            ASSERT_EQ(sm_tm_inquire(TM_CURRENT_MODE), TM_NEW_MODE);
        }
        ASSERT_EQ(sm_n_gofield("name"), 0);
        EXPECT_EQ(run({TAB}).key, kEnd);
        const int order_id = sm_n_fldno("order_id");
        EXPECT_EQ(current_field(), order_id + c.want_occurrence - 1);
        ScreenRecord* s = scr_current();
        ASSERT_NE(s->current_element, nullptr);
        EXPECT_EQ(s->cursor_line, s->current_element->line);
        run({'9'});
        EXPECT_STREQ(sm_i_fptr("order_id", c.want_occurrence), c.want_value);
        ASSERT_EQ(sm_tm_command("FINISH"), 0);
        sm_clear_array(order_id);
        model.clear();
    }
}

}  // namespace
}  // namespace tm_test
