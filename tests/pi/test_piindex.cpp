// Index tables (records by small dense numbers, growing by blocks, indexes
// re-used last-released-first) and alias tables (read from the driver through
// operations 4 to 7, sorted, searched by name).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pi/pidriver.h"
#include "pi/piindex.h"
#include "support/fakepidriver.h"

namespace {

// Owning the table through this deleter means a test that leaves early on a failed ASSERT still
// gives it back through pi_index_table_free.
struct TableFree {
    void operator()(PiIndexTable* t) const { pi_index_table_free(t); }
};
using TablePtr = std::unique_ptr<PiIndexTable, TableFree>;

struct Record {
    int value;
    double other;
};

// Allocates from an empty table, so the records in use are exactly indexes 0 to allocated - 1. The
// null node leaves them out of any user list. If one allocation fails the result is null and the
// partly filled table is freed on the way out.
TablePtr table_with(int allocated) {
    TablePtr t(pi_index_table_new(PI_INDEX_BLOCK_RECORDS, sizeof(Record)));
    for (int i = 0; i < allocated; ++i) {
        int index = -1;
        if (pi_index_alloc(t.get(), nullptr, &index) == nullptr) return nullptr;
    }
    return t;
}

// Indexes count from 0, so 25 records fill the first block with 0 to 24, and index 25 is the first
// one that needs another block.
TEST(PiIndexTable, TheTwentySixthRecordOpensASecondBlock) {
    TablePtr t = table_with(25);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->block_count, 1);
    auto* first = static_cast<Record*>(pi_index_get(t.get(), 0));
    // The value is written before the table grows, so that the later check covers the contents of
    // the record as well as its address.
    first->value = 7;
    int index = -1;
    void* record = pi_index_alloc(t.get(), nullptr, &index);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(index, 25);
    EXPECT_EQ(t->block_count, 2);
    EXPECT_EQ(pi_index_get(t.get(), 25), record);
    // Records never move when the table grows.
    EXPECT_EQ(pi_index_get(t.get(), 0), first);
    EXPECT_EQ(first->value, 7);
}

TEST(PiIndexTable, ReleasedIndexesComeBackLastReleasedFirst) {
    TablePtr t = table_with(10);
    pi_index_release(t.get(), 3);
    int index = -1;
    ASSERT_NE(pi_index_alloc(t.get(), nullptr, &index), nullptr);
    EXPECT_EQ(index, 3);
    pi_index_release(t.get(), 3);
    pi_index_release(t.get(), 5);
    pi_index_alloc(t.get(), nullptr, &index);
    EXPECT_EQ(index, 5);
    pi_index_alloc(t.get(), nullptr, &index);
    EXPECT_EQ(index, 3);
    // Both released indexes are used up by now, so the table goes on with 10, the first index
    // never handed out after 0 to 9.
    pi_index_alloc(t.get(), nullptr, &index);
    EXPECT_EQ(index, 10);
}

TEST(PiIndexTable, LookupsOutsideTheTableOrOfFreeRecordsGiveNull) {
    TablePtr t = table_with(3);
    struct Case {
        const char* what;
        int index;
        bool found;
    };
    // With three records allocated, 0 to 2 are in use. 3 and 24 lie inside the single block but
    // are free, while 25 would belong to a block that does not exist yet.
    const Case cases[] = {
        {"in use", 2, true},   {"free", 3, false},         {"last of the block, free", 24, false},
        {"past the table", 25, false}, {"negative", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(pi_index_get(t.get(), c.index) != nullptr, c.found);
    }
    // Releasing what is not in use changes nothing.
    pi_index_release(t.get(), 40);
    // Index 3 is already free. The next allocation must still give 3, the one that follows 0 to 2.
    pi_index_release(t.get(), 3);
    int index = -1;
    pi_index_alloc(t.get(), nullptr, &index);
    EXPECT_EQ(index, 3);
    EXPECT_EQ(pi_index_alloc(t.get(), nullptr, nullptr), nullptr);
}

TEST(PiIndexTable, NextWalksTheRecordsInUseInIndexOrder) {
    // 31 records need two blocks. Keeping 2 and 30 puts one survivor in each, so the walk has to
    // skip free records and cross from one block to the next.
    TablePtr t = table_with(31);
    for (int i = 0; i < 31; ++i)
        if (i != 2 && i != 30) pi_index_release(t.get(), i);
    std::vector<int> seen;
    // The walk looks for the first record after the given index, so it starts at -1 to include
    // index 0.
    int index = -1;
    while (pi_index_next(t.get(), &index) != nullptr) seen.push_back(index);
    EXPECT_EQ(seen, (std::vector<int>{2, 30}));
    // When nothing is left the index stops at the table's capacity, two blocks of 25.
    EXPECT_EQ(index, 50);
}

// A new record is linked directly after the node it is given. Allocating c and then b after a
// therefore gives the order a, b, c.
TEST(PiIndexTable, NodesLinkIntoTheirUsersListAndLeaveItOnRelease) {
    TablePtr t = table_with(0);
    int a = -1, b = -1, c = -1;
    pi_index_alloc(t.get(), nullptr, &a);
    pi_index_alloc(t.get(), pi_index_node(t.get(), a), &c);
    pi_index_alloc(t.get(), pi_index_node(t.get(), a), &b);   // between a and c
    PiIndexNode* na = pi_index_node(t.get(), a);
    PiIndexNode* nb = pi_index_node(t.get(), b);
    PiIndexNode* nc = pi_index_node(t.get(), c);
    EXPECT_EQ(na->next, nb);
    EXPECT_EQ(nb->next, nc);
    EXPECT_EQ(nc->previous, nb);
    pi_index_release(t.get(), b);
    EXPECT_EQ(na->next, nc);
    EXPECT_EQ(nc->previous, na);
    EXPECT_EQ(pi_index_node(t.get(), b), nullptr);
}

class PiAliasTables : public ::testing::Test {
protected:
    ost_test::FakePiDriver fake_;
};

TEST_F(PiAliasTables, AKindWithoutASectionLoadsAsNullAndLookupsGiveTheName) {
    AliasTable* table = pi_alias_table_load(PI_ALIAS_DDE);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_ALIAS_OPEN}));
    EXPECT_STREQ(pi_alias_lookup("Arial", table), "Arial");
    EXPECT_EQ(pi_alias_lookup(nullptr, table), nullptr);
}

TEST_F(PiAliasTables, TwentyOneUnsortedEntriesAreAllFound) {
    std::vector<std::pair<std::string, std::string>> entries;
    // 5 and 21 have no common factor, so the names are font0 to font20, each once, in mixed order:
    // i = 20 gives font16, i = 19 gives font11.
    for (int i = 20; i >= 0; --i) entries.emplace_back("font" + std::to_string(i * 5 % 21), "face" + std::to_string(i));
    fake_.aliases[PI_ALIAS_FONTS] = entries;
    AliasTable* table = pi_alias_table_load(PI_ALIAS_FONTS);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count, 21);
    for (const auto& [name, value] : entries) {
        SCOPED_TRACE(name);
        EXPECT_EQ(pi_alias_lookup(name.c_str(), table), value);
    }
    EXPECT_STREQ(pi_alias_lookup("font21", table), "font21");
    // Op 4, op 5 for each entry and the one that ends the list, op 7.
    std::vector<int> expected{PI_OP_ALIAS_OPEN};
    expected.insert(expected.end(), 22, PI_OP_ALIAS_NEXT);
    expected.push_back(PI_OP_ALIAS_CLOSE);
    EXPECT_EQ(fake_.ops(), expected);
    EXPECT_EQ(fake_.calls_of(PI_OP_ALIAS_CLOSE).front().arg, PI_ALIAS_FONTS);

    fake_.clear_log();
    // The log was cleared after loading, so it holds one free operation for each of the 21 entries
    // and none for the table itself.
    pi_alias_table_free(table);
    EXPECT_EQ(fake_.ops(), std::vector<int>(21, PI_OP_ALIAS_FREE));
}

// Unlike a kind without a section, an empty one does open. The reader therefore has to be closed
// although no table results.
TEST_F(PiAliasTables, AnEmptySectionLoadsAsNullAfterClosingTheReader) {
    fake_.aliases[PI_ALIAS_COLOURS] = {};
    EXPECT_EQ(pi_alias_table_load(PI_ALIAS_COLOURS), nullptr);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_ALIAS_OPEN, PI_OP_ALIAS_NEXT, PI_OP_ALIAS_CLOSE}));
}

}  // namespace
