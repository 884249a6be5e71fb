// Several users of one machine at once: the sample application run by
// ostrun32 in three pseudo-terminals on one database of the built-in engine.
// One user's open screen (the orders of a customer, the report viewer) and
// one user's failed save keep nobody else's save waiting; two users who
// change the same customer or order line cannot overwrite each other.
//
// The users who must never wait run with a busy wait of 0 ms: a lock they had
// to wait for would fail their save at once ("The database is busy"), so a
// save that succeeds waited for no lock, whatever the machine's load. They
// take turns with each other, so that only the first user's state is
// measured.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/filelock.h"
#include "support/samplesession.h"
#include "support/tempdir.h"
#include "vdb/dbfile.h"

namespace {

using ost_test::SampleSession;

// Keys as an xterm sends them.
const std::string kTab = "\t";
const std::string kF2 = "\x1bOQ";
const std::string kF3 = "\x1bOR";
const std::string kF5 = "\x1b[15~";
const std::string kF7 = "\x1b[18~";
const std::string kF10 = "\x1b[21~";
const std::string kRight = "\x1bOC";
const std::string kDown = "\x1bOB";
const std::string kHome = "\x1bOH";
const std::string kEsc = "\x1b";
// The Stock menu's "View the report" (Save, Find, List all items, Orders, then it).
const std::string kViewItem = kF10 + kRight + "\r" + kDown + kDown + kDown + kDown + "\r";

const std::string kNeverWait = "VDB_BUSY_TIMEOUT=0";

// A user of the sample in the shared folder.
std::unique_ptr<SampleSession> user(const ost_test::TempDir& work, const std::string& busy_timeout = "") {
    std::vector<std::string> extra;
    if (!busy_timeout.empty()) extra.push_back(busy_timeout);
    return std::make_unique<SampleSession>(work.path(), "", 25, 80, extra);
}

// From the start screen: the orders screen with the customer selected.
::testing::AssertionResult orders_of(SampleSession& s, int customer, const std::string& name) {
    if (!s.type_until(kF7, "Customer orders")) return ::testing::AssertionFailure() << s.screen().text();
    s.type_and_settle(std::to_string(customer));
    if (!s.type_until(kF3, name)) return ::testing::AssertionFailure() << s.screen().text();
    return ::testing::AssertionSuccess();
}

// From the start screen: the stock item saved.
::testing::AssertionResult save_item(SampleSession& s, int item) {
    if (!s.type_until(kF5, "Cleared.")) return ::testing::AssertionFailure() << s.screen().text();
    const std::string n = std::to_string(item);
    if (!s.type_until(kHome + n + kTab + "Part " + n + kTab + n + kF2, "Saved item " + n + "."))
        return ::testing::AssertionFailure() << "item " << n << ":\n" << s.screen().text();
    return ::testing::AssertionSuccess();
}

// Two users take turns to save twenty stock items each (b items 1 to 20, c
// items 21 to 40), then b changes order 201's quantity (1 becomes 91) and c
// adds order 202 to the same customer, 2, each with the orders screen. A
// value that Tab enters is replaced by what is typed.
void two_users_save(SampleSession& b, SampleSession& c) {
    for (int k = 1; k <= 20; ++k) {
        ASSERT_TRUE(save_item(b, k));
        ASSERT_TRUE(save_item(c, 20 + k));
    }
    ASSERT_TRUE(orders_of(b, 2, "Bob Hill"));
    b.type_and_settle(kTab + kTab + kTab + kTab + "91");
    ASSERT_TRUE(b.type_until(kF2, "Saved customer 2.")) << b.screen().text();
    ASSERT_TRUE(b.type_until(kEsc, "Stock items")) << b.screen().text();
    ASSERT_TRUE(orders_of(c, 2, "Bob Hill"));
    c.type_and_settle(kTab + kTab + kDown + "202" + kTab + "7" + kTab + "3");
    ASSERT_TRUE(c.type_until(kF2, "Saved customer 2.")) << c.screen().text();
    ASSERT_TRUE(c.type_until(kEsc, "Stock items")) << c.screen().text();
}

// What two_users_save stored, as vdbsql finds it.
void expect_saved(const ost_test::TempDir& work) {
    EXPECT_EQ(SampleSession::database_answer(work.path(),
                                             "SELECT COUNT(*), SUM(item), SUM(qty) FROM stock WHERE item <= 40"),
              "40\t820\t820\n");
    EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT descr FROM stock WHERE item = 33"), "Part 33\n");
    EXPECT_EQ(SampleSession::database_answer(
                  work.path(), "SELECT order_id, item, qty, version FROM orders WHERE cust_id = 2 ORDER BY order_id"),
              "201\t7\t91\t2\n202\t7\t3\t1\n");
}

}  // namespace

// A shows customer 1 on the orders screen and stays there, or stays in the
// report viewer: B and C save stock items and order lines without waiting
// for A, and A's own save goes through too.
TEST(Ostrun32Users, AnOpenScreenKeepsNobodyWaiting) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    enum class Where { orders, viewer };
    for (const Where where : {Where::orders, Where::viewer}) {
        SCOPED_TRACE(where == Where::orders ? "on the orders screen" : "in the report viewer");
        ost_test::TempDir work;
        auto a = user(work);
        ASSERT_TRUE(a->wait_shows("An item number from 1 to 9999")) << a->program().errors();
        if (where == Where::orders) {
            ASSERT_TRUE(orders_of(*a, 1, "Ann Lee"));
        } else {
            ASSERT_TRUE(save_item(*a, 50));
            ASSERT_TRUE(a->type_until(kViewItem, "Page 1 of 1")) << a->screen().text();
        }
        // B and C start one after the other: what they must never wait for
        // is A, and two start-ups that meet with no wait at all would refuse
        // one of them.
        auto b = user(work, kNeverWait);
        ASSERT_TRUE(b->wait_shows("An item number from 1 to 9999")) << b->program().errors() << b->screen().text();
        auto c = user(work, kNeverWait);
        ASSERT_TRUE(c->wait_shows("An item number from 1 to 9999")) << c->program().errors() << c->screen().text();
        two_users_save(*b, *c);
        if (where == Where::orders) {
            // A's own change of the customer it shows.
            a->type_and_settle(kTab + "Zed");
            ASSERT_TRUE(a->type_until(kF2, "Saved customer 1.")) << a->screen().text();
            EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT name FROM customers WHERE cust_id = 1"),
                      "Zed\n");
        } else {
            ASSERT_TRUE(a->type_until(kEsc, "Stock items")) << a->screen().text();
            ASSERT_TRUE(save_item(*a, 51));
            EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT COUNT(*) FROM stock"), "42\n");
        }
        expect_saved(work);
    }
}

// A's save fails because the database is busy (another program holds the
// writer's lock the whole wait): after the failure A holds no lock, and B
// saves at once, while A stays where it was. Then A saves again.
TEST(Ostrun32Users, AFailedSaveLeavesNoLock) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct Case {
        const char* what;
        bool on_orders;     // A's save is of the orders screen, else of a stock item
        const char* after;  // what A's screen says once the error box is closed
        const char* saved;  // what it says after the save again
    };
    const Case cases[] = {
        {"a stock item", false, "Item 60 was not saved.", "Saved item 60."},
        // The transaction manager says that the save failed; Space
        // acknowledges it.
        {"a customer", true, "Transaction manager error", "Saved customer 1."},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        ost_test::TempDir work;
        auto a = user(work, "VDB_BUSY_TIMEOUT=300");
        ASSERT_TRUE(a->wait_shows("An item number from 1 to 9999")) << a->program().errors();
        auto b = user(work, kNeverWait);
        ASSERT_TRUE(b->wait_shows("An item number from 1 to 9999")) << b->program().errors();
        if (t.on_orders) {
            ASSERT_TRUE(orders_of(*a, 1, "Ann Lee"));
            a->type_and_settle(kTab + "Zed");
        } else {
            ASSERT_TRUE(a->type_until(kF5, "Cleared.")) << a->screen().text();
            a->type_and_settle(kHome + "60" + kTab + "Part 60" + kTab + "60");
        }
        // Another program is in the middle of a write transaction.
        std::FILE* other = std::fopen((work.path() + "/stockdb").c_str(), "rb+");
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(fl_range_try(other, VDB_LOCK_WRITER, 1, FLO_WRITE), 0);
        ASSERT_TRUE(a->type_until(kF2, "busy")) << a->screen().text();
        std::fclose(other);
        // A, its failure still on the screen, holds nothing: B's saves
        // wait for nothing.
        ASSERT_TRUE(save_item(*b, 1));
        ASSERT_TRUE(orders_of(*b, 2, "Bob Hill"));
        b->type_and_settle(kTab + kTab + kTab + kTab + "91");
        ASSERT_TRUE(b->type_until(kF2, "Saved customer 2.")) << b->screen().text();
        // A closes the error box, acknowledges what follows and saves again.
        ASSERT_TRUE(a->type_until("\r", t.after)) << a->screen().text();
        if (t.on_orders) a->type_and_settle(" ");
        ASSERT_TRUE(a->type_until(kF2, t.saved)) << a->screen().text();
        EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT COUNT(*) FROM stock"), t.on_orders ? "1\n" : "2\n");
        EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT qty FROM orders WHERE order_id = 201"), "91\n");
        if (t.on_orders) {
            EXPECT_EQ(SampleSession::database_answer(work.path(), "SELECT name FROM customers WHERE cust_id = 1"),
                      "Zed\n");
        }
    }
}

// Two users fetch customer 2 and change the same thing: the first save goes
// through, the second is refused with a message that says why, and the
// first user's change is what the database holds. The one refused fetches
// again and sees it.
TEST(Ostrun32Users, TheSecondOfTwoChangesOfOneRowIsRefused) {
    if (!SampleSession::built()) GTEST_SKIP() << "the sample application is not built";
    struct Case {
        const char* what;
        std::string first, second;  // the keys each user types after the selection
        const char* refused;        // the second user's message
        const char* query;          // what the database holds after both
        const char* held;
        const char* again;          // the first user's next change, where its cursor is
        const char* held_then;      // what the database holds after it
    };
    const Case cases[] = {
        {"the customer's name", kTab + "Al", kTab + "Bo",
         "Customer 2 was changed by another user since you fetched it; fetch it again.",
         "SELECT name, version FROM customers WHERE cust_id = 2", "Al\t2\n", "x", "Alx\t3\n"},
        {"an order line", kTab + kTab + kTab + kTab + "5", kTab + kTab + kTab + kTab + "6",
         "Order 201 was changed by another user since you fetched it; fetch it again.",
         "SELECT qty, version FROM orders WHERE order_id = 201", "5\t2\n", "5", "55\t3\n"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        ost_test::TempDir work;
        auto a = user(work);
        ASSERT_TRUE(a->wait_shows("An item number from 1 to 9999")) << a->program().errors();
        auto b = user(work);
        ASSERT_TRUE(b->wait_shows("An item number from 1 to 9999")) << b->program().errors();
        ASSERT_TRUE(orders_of(*a, 2, "Bob Hill"));
        ASSERT_TRUE(orders_of(*b, 2, "Bob Hill"));
        a->type_and_settle(t.first);
        b->type_and_settle(t.second);
        ASSERT_TRUE(a->type_until(kF2, "Saved customer 2.")) << a->screen().text();
        ASSERT_TRUE(b->type_until(kF2, t.refused)) << b->screen().text();
        EXPECT_EQ(SampleSession::database_answer(work.path(), t.query), t.held);
        // A changes the row again and saves on top of its own change: the
        // version it holds followed its save.
        a->type_and_settle(t.again);
        ASSERT_TRUE(a->type_until(kF2, "Saved customer 2.")) << a->screen().text();
        EXPECT_EQ(SampleSession::database_answer(work.path(), t.query), t.held_then);
    }
}
