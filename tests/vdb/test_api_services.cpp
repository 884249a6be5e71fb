// The engine's small service layers under its C interface (the memory pools
// and the string functions), and what the interface keeps between calls: the
// warning of a statement and the described type of a result column known
// only once the statement has run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "test_api_support.h"
#include "vdb/vdb_types.h"

namespace {

using namespace vdbapitest;

// Pops every level a test pushed, so that the stack is as the engine left it.
struct PoolLevels {
    ~PoolLevels() {
        while (vdb_pool_level() > 0) vdb_pool_pop();
    }
};

TEST(VdbPools, TheStackStopsAtLevelNineAndAPushThereReplacesTheTop) {
    PoolLevels restore;
    ASSERT_EQ(vdb_pool_level(), 0);
    VdbPool pools[11]{};
    for (int i = 0; i < 10; ++i) vdb_pool_push(&pools[i]);
    EXPECT_EQ(vdb_pool_level(), 9);
    // The tenth push replaced slot 9: allocations go to its pool.
    void* p = vdb_mem_alloc(8);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(pools[8].first, nullptr);
    EXPECT_NE(pools[9].first, nullptr);
    vdb_pool_push(&pools[10]);
    EXPECT_EQ(vdb_pool_level(), 9);
    EXPECT_NE(vdb_mem_alloc(8), nullptr);
    EXPECT_NE(pools[10].first, nullptr);
    vdb_pool_free_all(&pools[9]);
    vdb_pool_free_all(&pools[10]);
    // Popping below the base stays at 0.
    for (int i = 0; i < 12; ++i) vdb_pool_pop();
    EXPECT_EQ(vdb_pool_level(), 0);
}

TEST(VdbPools, BlocksAreZeroFilledAndAForeignPointerIsRefused) {
    PoolLevels restore;
    VdbPool pool{};
    vdb_pool_push(&pool);
    vdb_error = 0;
    auto* bytes = static_cast<unsigned char*>(vdb_mem_alloc(64));
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 64; ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::memset(bytes, 0x5a, 64);

    // Memory the pools did not hand out (also one inside a block) is
    // refused with code 41, subcode 10, and nothing is freed.
    std::vector<unsigned char> foreign(128, 0);
    const struct {
        const char* what;
        void* pointer;
    } kForeign[] = {{"the caller's own memory", foreign.data() + 64}, {"inside a block", bytes + 16}};
    for (const auto& c : kForeign) {
        SCOPED_TRACE(c.what);
        vdb_error = 0;
        vdb_error_subcode = 0;
        EXPECT_EQ(vdb_mem_free(c.pointer), -1);
        EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
        EXPECT_EQ(vdb_error_subcode, VDB_SUB_FOREIGN_BLOCK);
    }
    EXPECT_EQ(bytes[0], 0x5a);
    ASSERT_NE(pool.first, nullptr);

    // A null pointer does nothing; a real block goes back and leaves the
    // pool empty; a second free of it is refused.
    vdb_error = 0;
    EXPECT_EQ(vdb_mem_free(nullptr), 0);
    EXPECT_EQ(vdb_error, 0);
    EXPECT_EQ(vdb_mem_free(bytes), 0);
    EXPECT_EQ(pool.first, nullptr);
    EXPECT_EQ(vdb_mem_free(bytes), -1);
    EXPECT_EQ(vdb_error, VDB_E_INTERNAL);
    vdb_error = 0;
    vdb_error_subcode = 0;

    // Free all gives back every block, whatever their order.
    for (int i = 0; i < 5; ++i) ASSERT_NE(vdb_mem_alloc(static_cast<size_t>(i) * 10 + 1), nullptr);
    char* dup = vdb_str_dup(nullptr);
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "");
    vdb_pool_free_all(&pool);
    EXPECT_EQ(pool.first, nullptr);
    vdb_pool_pop();
}

TEST(VdbPools, ManyBlocksFreedInAnyOrderAndOnlyFromPoolsOnTheStack) {
    PoolLevels restore;
    VdbPool outer{}, inner{}, off{};
    // A block of a pool that is no longer on the stack is refused.
    vdb_pool_push(&off);
    void* stray = vdb_mem_alloc(24);
    ASSERT_NE(stray, nullptr);
    vdb_pool_pop();

    vdb_pool_push(&outer);
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) {
        if (i == 1500) vdb_pool_push(&inner);
        // Small sizes that are kept and large ones that are not.
        void* p = vdb_mem_alloc(static_cast<size_t>(i % 7 == 0 ? 700 : 1 + i % 40));
        ASSERT_NE(p, nullptr) << i;
        std::memset(p, i & 0xff, 1);
        blocks.push_back(p);
    }
    vdb_error = 0;
    vdb_error_subcode = 0;
    EXPECT_EQ(vdb_mem_free(stray), -1);
    EXPECT_EQ(vdb_error_subcode, VDB_SUB_FOREIGN_BLOCK);
    vdb_error = 0;
    vdb_error_subcode = 0;

    // Every other block in a scattered order, with new blocks taken between:
    // the first free of each works and a second one is refused; the blocks
    // not freed are still intact and go back after.
    std::vector<bool> freed(blocks.size(), false);
    for (size_t k = 0; k < blocks.size(); ++k) {
        const size_t i = (k * 1237) % blocks.size();
        if (i % 2 != 0) continue;
        ASSERT_EQ(vdb_mem_free(blocks[i]), 0) << i;
        ASSERT_EQ(vdb_mem_free(blocks[i]), -1) << i;
        freed[i] = true;
        if (k % 5 == 0) {
            ASSERT_NE(vdb_mem_alloc(16), nullptr);
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (freed[i]) continue;
        EXPECT_EQ(*static_cast<unsigned char*>(blocks[i]), i & 0xff) << i;
        EXPECT_EQ(vdb_mem_free(blocks[i]), 0) << i;
    }
    vdb_error = 0;
    vdb_error_subcode = 0;
    vdb_pool_free_all(&inner);
    vdb_pool_free_all(&outer);
    EXPECT_EQ(inner.first, nullptr);
    EXPECT_EQ(outer.first, nullptr);
    vdb_pool_pop();
    vdb_pool_pop();
    vdb_pool_push(&off);
    EXPECT_EQ(vdb_mem_free(stray), 0);
    EXPECT_EQ(off.first, nullptr);
    vdb_pool_pop();
}

TEST(VdbStrings, CopyCompareAndFold) {
    char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    vdb_str_copy(buffer, "abcdefgh", 6);
    EXPECT_STREQ(buffer, "abcde");
    vdb_str_copy(buffer, nullptr, 6);
    EXPECT_STREQ(buffer, "");
    buffer[0] = 'y';
    vdb_str_copy(buffer, "abc", 0);
    EXPECT_EQ(buffer[0], 'y');
    vdb_str_copy(nullptr, "abc", 6);

    unsigned char bytes[4] = {1, 2, 3, 4};
    vdb_mem_copy(bytes, nullptr, 3);
    EXPECT_EQ(bytes[0] + bytes[1] + bytes[2], 0);
    EXPECT_EQ(bytes[3], 4);
    vdb_mem_copy(bytes, "\x09\x08", 2);
    EXPECT_EQ(bytes[1], 8);
    vdb_mem_copy(bytes, "\x07", 0);
    EXPECT_EQ(bytes[0], 9);

    const struct {
        const char* a;
        const char* b;
        int exact;
        int names;
    } kCompare[] = {{"abc", "abd", -1, -1}, {"Abc", "abc", -1, 0},  {"abc", "ABC", 1, 0},
                    {nullptr, "", 0, 0},    {"", nullptr, 0, 0},    {nullptr, "a", -1, -1},
                    {"ab", "a", 1, 1},      {"Q1", "q1", -1, 0},    {"a\xe9", "a", 1, 1}};
    for (const auto& c : kCompare) {
        SCOPED_TRACE(std::string(c.a ? c.a : "(null)") + " / " + (c.b ? c.b : "(null)"));
        EXPECT_EQ(vdb_str_compare(c.a, c.b), c.exact);
        EXPECT_EQ(vdb_name_compare(c.a, c.b), c.names);
    }
    char name[] = "MixED_9";
    vdb_str_fold(name);
    EXPECT_STREQ(name, "mixed_9");
    vdb_str_fold(nullptr);
}

// A warning raised while a statement runs stays for every later call on
// statements, and through COMMIT and ROLLBACK, until a new statement record
// is made or a connection opens or closes.
TEST_F(ApiTest, AWarningStaysUntilTheNextStatementIsMade) {
    ASSERT_EQ(run("CREATE TABLE t (b CHAR(4))"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES ('abc')"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT b FROM t"), 0);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    std::vector<Host> hosts{Host(VDB_TYPE_INTEGER, 4)};
    Array a(hosts);
    ASSERT_EQ(vdb_fetch(st, &a.array), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    EXPECT_EQ(vdb_fetch(st, &a.array), VDB_E_END_OF_DATA);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    ASSERT_EQ(vdb_prepare(st, "SELECT b FROM t WHERE b = 'abc'"), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    ASSERT_EQ(vdb_execute(st, nullptr), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    EXPECT_EQ(vdb_describe(st, &a.array), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    EXPECT_EQ(vdb_commit(db_), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    EXPECT_EQ(vdb_rollback(db_), 0);
    EXPECT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
    statement();
    EXPECT_EQ(vdb_warning, 0);

    // Opening and closing a connection clear it as well.
    VdbDatabase* system = nullptr;
    const std::pair<const char*, std::function<int()>> kClearing[] = {
        {"connect", [&] { return vdb_connect(&system, "@SYSTEM"); }},
        {"disconnect", [&] { return vdb_disconnect(system); }},
    };
    for (const auto& [what, call] : kClearing) {
        SCOPED_TRACE(what);
        ASSERT_EQ(vdb_prepare(st, "SELECT b FROM t"), 0);
        ASSERT_EQ(vdb_execute(st, nullptr), 0);
        std::vector<Host> number{Host(VDB_TYPE_INTEGER, 4)};
        Array column(number);
        ASSERT_EQ(vdb_fetch(st, &column.array), 0);
        ASSERT_EQ(vdb_warning, VDB_W_NOT_A_NUMBER);
        EXPECT_EQ(call(), 0);
        EXPECT_EQ(vdb_warning, 0);
    }
}

// A result column whose type is not known when the statement is compiled (a
// bind value alone) is described with the type the select list took at the
// last execution.
TEST_F(ApiTest, AResultColumnOfABindValueIsDescribedAsExecuted) {
    ASSERT_EQ(run("CREATE TABLE t (a INT)"), 0);
    ASSERT_EQ(run("INSERT INTO t VALUES (1)"), 0);
    VdbStatement* st = statement();
    ASSERT_EQ(vdb_prepare(st, "SELECT :p, a FROM t"), 0);
    const struct {
        Host bind;
        int type;
        int length;
    } kCases[] = {{text_value("hello"), VDB_TYPE_CHAR, 6}, {int_value(7), VDB_TYPE_INTEGER, 4}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.type);
        std::vector<Host> binds{c.bind};
        Array b(binds);
        ASSERT_EQ(vdb_execute(st, &b.array), 0);
        VdbHostArray* d = vdb_host_array_new(2);
        ASSERT_NE(d, nullptr);
        ASSERT_EQ(vdb_describe(st, d), 0);
        EXPECT_EQ(d->count, 2);
        EXPECT_EQ(d->entries[0].type, c.type);
        EXPECT_EQ(d->entries[0].length, c.length);
        EXPECT_STREQ(d->entries[0].name, "");
        EXPECT_EQ(d->entries[1].type, VDB_TYPE_INTEGER);
        EXPECT_STREQ(d->entries[1].name, "a");
        vdb_host_array_free(d);
    }
}

}  // namespace
