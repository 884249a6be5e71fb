// Fetching typed rows into "@" values through SQL and CONTINUE paging.
#include "dbi/exchange.h"
#include "dbi_test_support.h"

namespace dbi_test {
namespace {

using ost_test::RecColumn;
using ost_test::RecResultSet;

class FetchTest : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        rec.on_init = [](EngineRecord& e) {
            e.caps = DBI_CAP_MULTI_ROW_FETCH;
            e.max_cursors = 10;
        };
        ASSERT_EQ(rec.register_engine(), 0);
        ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    }
    static void make_value(const char* name, int occurrences) {
        ASSERT_EQ(fld_named_value_register(name, 40, occurrences, 0, nullptr, nullptr), 0);
    }
    RecEngine rec{"vdb"};
};

RecResultSet typed_rows() {
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}, {"@price", 8 | 0x20, 8, 20}, {"@name", 2 | 0x20, 20, 20}};
    set.rows = {{"1", "12.5", "apple"}, {"2", "3", std::nullopt}, {"3", std::nullopt, ""}};
    return set;
}

TEST_F(FetchTest, ValuesLandInArrayOccurrences) {
    make_value("@id", 3);
    make_value("@price", 3);
    make_value("@name", 3);
    rec.serve(typed_rows());
    EXPECT_EQ(dm_dbms("SQL SELECT id, price, name FROM t"), 0);
    EXPECT_EQ(value("@id", 1), "1");
    EXPECT_EQ(value("@id", 3), "3");
    EXPECT_EQ(value("@price", 1), "12.5");
    EXPECT_EQ(value("@price", 2), "3");
    EXPECT_EQ(value("@price", 3), "");
    EXPECT_EQ(value("@name", 1), "apple");
    EXPECT_EQ(value("@name", 2), "");
    EXPECT_EQ(rec.log_of(DMOP_PREPARE), (Lines{"PREPARE SELECT id, price, name FROM t"}));
    EXPECT_EQ(rec.log_of(DMOP_EXECUTE).size(), 1u);
}

TEST_F(FetchTest, ContinuePagesThroughTheSpool) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    for (int k = 1; k <= 5; ++k) set.rows.push_back({std::to_string(k)});
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    ASSERT_EQ(dm_dbms("WITH CURSOR c STORE FILE"), 0);
    ASSERT_EQ(dm_dbms("EXECUTE c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
    EXPECT_EQ(dm_dbms("CONTINUE c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "34");
    EXPECT_EQ(dm_dbms("CONTINUE_UP c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
    EXPECT_EQ(dm_dbms("CONTINUE_BOTTOM c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "45");
    EXPECT_EQ(dm_dbms("CONTINUE_TOP c"), 0);
    EXPECT_EQ(value("@id", 1) + value("@id", 2), "12");
}

TEST_F(FetchTest, EndOfDataGivesNoMoreRowsWithoutErrorBox) {
    make_value("@id", 2);
    RecResultSet set;
    set.columns = {{"@id", 3, 4, 10}};
    set.rows = {{"7"}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("DECLARE CURSOR c FOR SELECT id FROM t"), 0);
    std::string shown = shown_by([] { EXPECT_EQ(dm_dbms("EXECUTE c"), 0); });
    EXPECT_EQ(value("@id", 1), "7");
    EXPECT_EQ(retcode(), 0);
    shown += shown_by([] { EXPECT_EQ(dm_dbms("CONTINUE c"), 0); });
    EXPECT_EQ(retcode(), DM_NO_MORE_ROWS);
    EXPECT_EQ(shown, "");
}

TEST_F(FetchTest, HexEncodingAndDecoding) {
    unsigned char bytes[] = {0x0A, 0xFF};
    char out[8];
    dbi_hex_encode(out, sizeof out, bytes, 2);
    EXPECT_STREQ(out, "0AFF");
    unsigned char back[4] = {};
    EXPECT_EQ(dbi_hex_decode(back, 4, "ABC"), 2);
    EXPECT_EQ(back[0], 0x0A);
    EXPECT_EQ(back[1], 0xBC);
}

}  // namespace
}  // namespace dbi_test
