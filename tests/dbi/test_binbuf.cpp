// Binary buffers: the BINARY statement and the dm_bin_ functions, and binary
// columns fetched into them.
#include <cstring>
#include <string>

#include "dbi/binbuf.h"
#include "dbi_test_support.h"
#include "dm_sql.h"

namespace dbi_test {
namespace {

using ost_test::RecResultSet;

// The tests drive buffers from two sides: BINARY statements declare them with a count and a
// length, and the dm_bin_ functions then create, fill and read single occurrences. SetUp registers
// a recording engine but declares no connection, because the statement and the functions work
// without one; the fetch test declares its own.
class BinaryBuffers : public DbiTest {
protected:
    void SetUp() override {
        DbiTest::SetUp();
        // The hook is set before register_engine so that it is in place whenever the engine is
        // initialised; the capability lets one fetch fill several occurrences.
        rec.on_init = [](EngineRecord& e) { e.caps = DBI_CAP_MULTI_ROW_FETCH; };
        ASSERT_EQ(rec.register_engine(), 0);
    }
    RecEngine rec{"rec"};
};

TEST_F(BinaryBuffers, DeclaredBuffersKeepTheirSizes) {
    struct Case {
        const char* what;
        const char* statement;
        int want;
        const char* name;
        int occurrences;
        int length;
    };
    // Nothing is reset between rows, so buffers add up. A refused statement can still leave
    // something behind: in "BINARY d e" the reference d is declared before the junk is met, while
    // c(1,5) fails inside its own reference and declares nothing. The long name has 32 characters,
    // so the kept one loses its final 9.
    const Case cases[] = {
        {"occurrences and length", "BINARY pic[3](100)", 0, "pic", 3, 100},
        {"defaults", "BINARY raw", 0, "raw", 1, 255},
        {"a list", "BINARY a[2], b(10)", 0, "b", 1, 10},
        {"a substring length is refused", "BINARY c(1,5)", DM_BAD_ARGS, "c", 0, 0},
        {"junk after a reference", "BINARY d e", DM_BAD_ARGS, "d", 1, 255},
        {"a name past 31 characters is kept cut", "BINARY long_name_of_a_buffer_0123456789[2]", 0,
         "long_name_of_a_buffer_012345678", 2, 255},
        {"and is not found by its whole name", "BINARY long_name_of_a_buffer_0123456789[2]", 0,
         "long_name_of_a_buffer_0123456789", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shown_by([&c] { dm_dbms(c.statement); });
        EXPECT_EQ(retcode(), c.want);
        EXPECT_EQ(dm_bin_max_occur(c.name), c.occurrences);
        EXPECT_EQ(dm_bin_length(c.name), c.length);
    }
    // The pic of the first row is still declared here, which is what makes the 0 below meaningful.
    ASSERT_EQ(dm_dbms("BINARY"), 0);
    EXPECT_EQ(dm_bin_max_occur("pic"), 0) << "an empty statement frees every buffer";
}

TEST_F(BinaryBuffers, OccurrencesAreMadeOnDemandWithinTheirBounds) {
    ASSERT_EQ(dm_dbms("BINARY pic[2](4)"), 0);
    // Declaring reserves no data. Occurrences count from 1, so 0 and 3 both lie outside pic[2].
    EXPECT_EQ(dm_bin_get_occur("pic", 1), nullptr);
    EXPECT_EQ(dm_bin_create_occur("pic", 0), nullptr);
    EXPECT_EQ(dm_bin_create_occur("pic", 3), nullptr);
    EXPECT_EQ(dm_bin_create_occur("nosuch", 1), nullptr);
    void* data = dm_bin_create_occur("pic", 2);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(dm_bin_get_occur("pic", 2), data);
    EXPECT_EQ(dm_bin_get_dlength("pic", 2), 0);
    dm_bin_set_dlength("pic", 2, 3);
    EXPECT_EQ(dm_bin_get_dlength("pic", 2), 3);
    // Lengths above the declared 4 are cut to it, and a negative one is ignored: 99 gives 4, and
    // -1 leaves that 4.
    dm_bin_set_dlength("pic", 2, 99);
    EXPECT_EQ(dm_bin_get_dlength("pic", 2), 4);
    dm_bin_set_dlength("pic", 2, -1);
    EXPECT_EQ(dm_bin_get_dlength("pic", 2), 4);
    dm_bin_delete_occur("pic", 2);
    EXPECT_EQ(dm_bin_get_occur("pic", 2), nullptr);
    // Declaring the name again replaces the buffer and its data.
    ASSERT_NE(dm_bin_create_occur("pic", 1), nullptr);
    ASSERT_EQ(dm_dbms("BINARY pic[5](8)"), 0);
    EXPECT_EQ(dm_bin_get_occur("pic", 1), nullptr);
    EXPECT_EQ(dm_bin_max_occur("pic"), 5);
}

TEST_F(BinaryBuffers, FetchedBinaryColumnsLandInTheirOccurrences) {
    ASSERT_EQ(dm_dbms("DECLARE CONNECTION c1"), 0);
    ASSERT_EQ(dm_dbms("BINARY pic[3](4)"), 0);
    RecResultSet set;
    set.columns = {{"pic", 20 | 0x20, 4, 8}};
    // One row per occurrence: two bytes of the four possible, NULL, and a full four.
    set.rows = {{std::string("\x0A\xFF", 2)}, {std::nullopt}, {std::string("\x01\x02\x03\x04", 4)}};
    rec.serve(set);
    ASSERT_EQ(dm_dbms("SQL SELECT pic FROM t"), 0);
    // The length is asserted first, so a missing occurrence ends the test before memcmp reads
    // through a null pointer.
    ASSERT_EQ(dm_bin_get_dlength("pic", 1), 2);
    EXPECT_EQ(std::memcmp(dm_bin_get_occur("pic", 1), "\x0A\xFF", 2), 0);
    EXPECT_EQ(dm_bin_get_occur("pic", 2), nullptr) << "NULL leaves the occurrence without data";
    ASSERT_EQ(dm_bin_get_dlength("pic", 3), 4);
    EXPECT_EQ(std::memcmp(dm_bin_get_occur("pic", 3), "\x01\x02\x03\x04", 4), 0);
}

}  // namespace
}  // namespace dbi_test
