// Journals met when a database is opened, and the commit's own record, through
// the engine's C interface: a journal that someone who may not write the
// database made or may change is never undone into it (a file at the
// journal's name in a folder others may write can be anyone's); a record
// naming the very top of the file is damage, refused without overflowing;
// the journal at rest, between transactions, is its header and one 'B'
// record; and a commit is reported made only when every sync it needed succeeded.
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/osfile.h"
#include "test_api_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using vdbapitest::query_ints;
using vdbapitest::run_text;

void put_i32(Bytes* out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

// A journal as the engine writes it, record by record, each ending with the
// position of its own first byte.
struct JournalImage {
    Bytes bytes{'V', 'D', 'B', 'J', 0, 1, 0, 1};

    void marker(char type) {
        const auto start = static_cast<uint32_t>(bytes.size());
        bytes.push_back(static_cast<uint8_t>(type));
        put_i32(&bytes, start);
    }
    // A row record ('I', 'M', 'D' with one image, 'U' with two).
    void row(char type, uint32_t position, const Bytes& first, const Bytes& second = {}) {
        const auto start = static_cast<uint32_t>(bytes.size());
        bytes.push_back(static_cast<uint8_t>(type));
        put_i32(&bytes, position);
        bytes.push_back(static_cast<uint8_t>(first.size() >> 8));
        bytes.push_back(static_cast<uint8_t>(first.size()));
        bytes.insert(bytes.end(), first.begin(), first.end());
        bytes.insert(bytes.end(), second.begin(), second.end());
        put_i32(&bytes, start);
    }
};

// The stored row of acct(id INTEGER, balance INTEGER): status, then each
// value with its indicator.
Bytes account_row(uint32_t id, uint32_t balance) {
    Bytes row{0};
    put_i32(&row, id);
    row.insert(row.end(), {0, 0});
    put_i32(&row, balance);
    row.insert(row.end(), {0, 0});
    return row;
}

std::string journal_of(const std::string& db) {
    const std::filesystem::path path(db);
    return (path.parent_path() / ("j1" + path.filename().string())).string();
}

// The number of rows a query gives on a connection.
int count_rows(VdbDatabase* db, const char* query) { return static_cast<int>(vdbapitest::query_ints_on(db, query).size()); }

void write_bytes(const std::string& path, const Bytes& bytes, mode_t mode) {
    FILE* out = std::fopen(path.c_str(), "wb");
    ASSERT_NE(out, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    ASSERT_EQ(std::fclose(out), 0);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

class JournalFoundTest : public ::testing::Test {
protected:
    void TearDown() override {
        os_io_fault_hook = nullptr;
        while (vdb_engine.databases != nullptr) vdb_disconnect(vdb_engine.databases);
        vdb_engine_end();
    }

    // A database of one account (id 1, balance 100), committed and closed,
    // with the permissions given; where its row lies in the file.
    long make_account_database(const std::string& path, mode_t mode = 0644) {
        VdbDatabase* system = nullptr;
        EXPECT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
        EXPECT_EQ(run_text(system, "CREATE DATABASE '" + path + "'"), 0);
        vdb_disconnect(system);
        VdbDatabase* db = nullptr;
        EXPECT_EQ(vdb_connect(&db, path.c_str()), 0);
        EXPECT_EQ(run_text(db, "CREATE TABLE acct (id INTEGER, balance INTEGER)"), 0);
        EXPECT_EQ(run_text(db, "INSERT INTO acct VALUES (1, 100)"), 0);
        EXPECT_EQ(vdb_disconnect(db), 0);
        std::filesystem::remove(journal_of(path));
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        const Bytes file = ost_test::read_file(path);
        const Bytes row = account_row(1, 100);
        const auto at = std::search(file.begin(), file.end(), row.begin(), row.end());
        EXPECT_NE(at, file.end());
        return at - file.begin();
    }

    // A journal of an unfinished transaction that "updated" the account
    // from a balance of 1,000,000 to 100: undoing it writes 1,000,000.
    static Bytes rich_journal(long row_position) {
        JournalImage j;
        j.marker('B');
        j.row('U', static_cast<uint32_t>(row_position), account_row(1, 1000000), account_row(1, 100));
        return j.bytes;
    }

    ost_test::TempDir dir_;
    ost_test::ScopedEnv tmp_{"TMP", dir_.path()};
};

// The undo of an unfinished transaction at open takes only a journal whose
// maker and writers may all write the database file: the owner's journal,
// writable by the owner alone, is undone; one that others (or a group the
// database does not let write) may change refuses the open with code 57,
// and neither file is touched. Removing it, as the text says, opens the
// database as it stands.
TEST_F(JournalFoundTest, AJournalOthersMayWriteIsNeverUndone) {
    struct Case {
        const char* what;
        mode_t journal_mode;
        int code;
        int balance;
    } const cases[] = {
        {"writable by its owner alone", 0600, 0, 1000000},
        {"readable by all, writable by its owner", 0644, 0, 1000000},
        {"writable by all", 0666, VDB_E_JOURNAL_NOT_TRUSTED, 100},
        {"writable by a group the database does not let write", 0620, VDB_E_JOURNAL_NOT_TRUSTED, 100},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string db = dir_.file("acct" + std::to_string(n++) + ".db");
        const long row = make_account_database(db, 0644);
        const std::string journal = journal_of(db);
        write_bytes(journal, rich_journal(row), c.journal_mode);
        const Bytes file_before = ost_test::read_file(db);
        const Bytes journal_before = ost_test::read_file(journal);

        VdbDatabase* handle = nullptr;
        EXPECT_EQ(vdb_connect(&handle, db.c_str()), c.code);
        if (c.code != 0) {
            EXPECT_EQ(handle, nullptr);
            EXPECT_EQ(ost_test::read_file(db), file_before);
            EXPECT_EQ(ost_test::read_file(journal), journal_before);
            std::filesystem::remove(journal);
        } else {
            EXPECT_EQ(vdb_disconnect(handle), 0);
        }
        EXPECT_EQ(query_ints(db, "SELECT balance FROM acct"), std::vector<int>{c.balance});
    }
}

// Two accounts on one machine: the database's owner (here root, and another
// account) keeps it, mode 644 or 600, in a folder everyone may write with
// the sticky bit, as /tmp is; the user nobody, who may not write it, plants
// a journal of an unfinished transaction beside it. The owner's open refuses
// the journal and leaves the database's bytes as they were.
TEST_F(JournalFoundTest, AJournalAnotherUserPlantedInAStickyFolderChangesNothing) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users (runs as uid " << geteuid() << ")";
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody on this machine";
    const uid_t attacker = nobody->pw_uid;
    const gid_t attacker_group = nobody->pw_gid;
    const passwd* daemon_user = getpwnam("daemon");
    const uid_t other_owner = daemon_user != nullptr ? daemon_user->pw_uid : 1;
    ASSERT_NE(other_owner, attacker);

    // The sticky folder, reachable by everyone.
    ASSERT_EQ(chmod(dir_.path().c_str(), 0755), 0);
    const std::string shared = dir_.file("shared");
    ASSERT_TRUE(std::filesystem::create_directory(shared));
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    for (std::filesystem::path up = std::filesystem::path(dir_.path()).parent_path(); up != up.parent_path();
         up = up.parent_path()) {
        struct stat info {};
        if (stat(up.c_str(), &info) == 0 && (info.st_mode & S_IXOTH) == 0) {
            GTEST_SKIP() << "the user nobody cannot reach the test's folder through " << up;
        }
    }

    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
    } const cases[] = {
        {"root's database, mode 644", 0, 0644},
        {"another account's database, mode 600", other_owner, 0600},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string db = shared + "/acct" + std::to_string(n++) + ".db";
        const long row = make_account_database(db, c.mode);
        ASSERT_EQ(chown(db.c_str(), c.owner, 0), 0);
        const std::string journal = journal_of(db);
        const Bytes planted = rich_journal(row);
        const Bytes file_before = ost_test::read_file(db);

        // The other user, who cannot write the database, makes the journal.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(attacker_group) != 0 || setuid(attacker) != 0) _exit(10);
            const int writable = open(db.c_str(), O_RDWR);
            if (writable >= 0) _exit(11);
            const int fd = open(journal.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            if (fd < 0) _exit(12);
            const bool whole = write(fd, planted.data(), planted.size()) == static_cast<ssize_t>(planted.size());
            _exit(close(fd) == 0 && whole ? 0 : 13);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "10: could not become nobody, 11: nobody may write the database, "
                                             "12/13: could not write the journal";
        struct stat info {};
        ASSERT_EQ(stat(journal.c_str(), &info), 0);
        ASSERT_EQ(info.st_uid, attacker);

        VdbDatabase* handle = nullptr;
        EXPECT_EQ(vdb_connect(&handle, db.c_str()), VDB_E_JOURNAL_NOT_TRUSTED);
        EXPECT_EQ(handle, nullptr);
        EXPECT_EQ(ost_test::read_file(db), file_before);
        EXPECT_EQ(ost_test::read_file(journal), planted);
        EXPECT_STREQ(vdb_error_file, journal.c_str());

        // The owner removes it (the sticky bit lets the folder's owner, root,
        // do so), and the database opens as it was.
        ASSERT_EQ(unlink(journal.c_str()), 0);
        EXPECT_EQ(query_ints(db, "SELECT balance FROM acct"), std::vector<int>{100});
    }
}

// A record of the unfinished transaction naming bytes at the top of the
// positions a journal can hold (0x7fffffff): bytes that would cross the end
// of their page are damage (code 55, both files as they were), bytes within
// their page past the file's end change nothing. Neither check overflows.
TEST_F(JournalFoundTest, ARecordAtTheTopPositionIsCheckedWithoutOverflow) {
    struct Case {
        const char* what;
        char type;
        uint32_t position;
        int code;
    } const cases[] = {
        {"a deleted row from the last position on", 'D', 0x7fffffffu, VDB_E_JOURNAL_DAMAGED},
        {"an updated row from the last position on", 'U', 0x7fffffffu, VDB_E_JOURNAL_DAMAGED},
        {"an inserted row ending at the last position", 'I', 0x7ffffffcu, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string db = dir_.file("top" + std::to_string(n++) + ".db");
        make_account_database(db);
        JournalImage j;
        j.marker('B');
        const Bytes image{0, 1, 2, 3};
        if (c.type == 'U') j.row(c.type, c.position, image, image);
        else j.row(c.type, c.position, image);
        write_bytes(journal_of(db), j.bytes, 0600);
        const Bytes file_before = ost_test::read_file(db);

        VdbDatabase* handle = nullptr;
        EXPECT_EQ(vdb_connect(&handle, db.c_str()), c.code);
        if (handle != nullptr) {
            EXPECT_EQ(vdb_disconnect(handle), 0);
        }
        if (c.code != 0) {
            EXPECT_EQ(ost_test::read_file(journal_of(db)), j.bytes);
            std::filesystem::remove(journal_of(db));
        }
        EXPECT_EQ(ost_test::read_file(db), file_before);
        EXPECT_EQ(query_ints(db, "SELECT balance FROM acct"), std::vector<int>{100});
    }
}

// Syncs of one database's files, one of them failing.
struct SyncFault {
    VdbDatabase* db = nullptr;
    long syncs = 0;
    long fail_at = 0;  // 0: none
    bool last_on_journal = false;
};
SyncFault g_sync;

int sync_hook(OsIoOperation op, FILE* stream, size_t) {
    SyncFault& s = g_sync;
    if (op != OsIoOperation::sync || s.db == nullptr || (stream != s.db->stream && stream != s.db->journal)) return 0;
    ++s.syncs;
    s.last_on_journal = stream == s.db->journal;
    return s.syncs == s.fail_at ? EIO : 0;
}

// A commit whose sync fails at any of the syncs it makes (the journal's,
// then the file's, which puts the pages its check record names on the disk)
// is not made: it is undone from the journal and fails with code 52, without
// warning 54; the row is neither in the connection nor after reopening, and
// the next commit is made.
TEST_F(JournalFoundTest, ACommitIsMadeOnlyWhenEverySyncSucceeded) {
    const std::string dry = dir_.file("dry.db");
    make_account_database(dry);
    VdbDatabase* db = nullptr;
    ASSERT_EQ(vdb_connect(&db, dry.c_str()), 0);
    ASSERT_EQ(run_text(db, "INSERT INTO acct VALUES (2, 5)"), 0);
    g_sync = SyncFault{db};
    os_io_fault_hook = sync_hook;
    ASSERT_EQ(vdb_commit(db), 0);
    os_io_fault_hook = nullptr;
    const long syncs = g_sync.syncs;
    EXPECT_EQ(syncs, 2);
    EXPECT_FALSE(g_sync.last_on_journal) << "a small commit's last sync is the file's";
    ASSERT_EQ(vdb_disconnect(db), 0);

    for (long k = 1; k <= syncs; ++k) {
        SCOPED_TRACE("sync " + std::to_string(k) + " of " + std::to_string(syncs) + " fails");
        const std::string path = dir_.file("sync" + std::to_string(k) + ".db");
        make_account_database(path);
        ASSERT_EQ(vdb_connect(&db, path.c_str()), 0);
        ASSERT_EQ(run_text(db, "INSERT INTO acct VALUES (2, 5)"), 0);
        g_sync = SyncFault{db, 0, k};
        os_io_fault_hook = sync_hook;
        vdb_warning = 0;
        EXPECT_EQ(vdb_commit(db), VDB_E_IO);
        os_io_fault_hook = nullptr;
        EXPECT_NE(vdb_warning, VDB_W_NOT_CONFIRMED);
        EXPECT_EQ(count_rows(db, "SELECT id FROM acct WHERE id = 2"), 0);
        ASSERT_EQ(vdb_disconnect(db), 0);
        EXPECT_EQ(query_ints(path, "SELECT id FROM acct ORDER BY id"), std::vector<int>{1});
        ASSERT_EQ(vdb_connect(&db, path.c_str()), 0);
        ASSERT_EQ(run_text(db, "INSERT INTO acct VALUES (3, 5)"), 0);
        EXPECT_EQ(vdb_commit(db), 0);
        ASSERT_EQ(vdb_disconnect(db), 0);
        EXPECT_EQ(query_ints(path, "SELECT id FROM acct ORDER BY id"), (std::vector<int>{1, 3}));
        if (HasFailure()) return;
    }
}

// Between transactions the journal is its header and the 'B' at offset 8
// that begins the next one: after the open, every commit and rollback and
// the close. A change takes that 'B' up (its statement's 'b' follows it),
// and a second connection joins the journal as it is. The resting 'B' has
// nothing to undo: the next open keeps the journal as "j0" as it stands,
// with no 'R' after it, and finds the rows as committed.
TEST_F(JournalFoundTest, TheJournalRestsWithItsHeaderAndABeginRecord) {
    const std::string path = dir_.file("rest.db");
    make_account_database(path);
    JournalImage rest;
    rest.marker('B');
    JournalImage changing = rest;
    changing.marker('b');
    VdbDatabase* db = nullptr;
    VdbDatabase* other = nullptr;
    struct Step {
        const char* what;
        std::function<int()> act;
        const Bytes& want;
        bool whole;  // else the journal begins with want
    };
    const Step steps[] = {
        {"open", [&] { return vdb_connect(&db, path.c_str()); }, rest.bytes, true},
        {"an insert", [&] { return run_text(db, "INSERT INTO acct VALUES (2, 5)"); }, changing.bytes, false},
        {"its commit", [&] { return vdb_commit(db); }, rest.bytes, true},
        {"an update", [&] { return run_text(db, "UPDATE acct SET balance = 7"); }, changing.bytes, false},
        {"its rollback", [&] { return vdb_rollback(db); }, rest.bytes, true},
        {"a commit without a change", [&] { return vdb_commit(db); }, rest.bytes, true},
        {"a second connection", [&] { return vdb_connect(&other, path.c_str()); }, rest.bytes, true},
        {"its delete", [&] { return run_text(other, "DELETE FROM acct WHERE id = 1"); }, changing.bytes, false},
        {"its rollback", [&] { return vdb_rollback(other); }, rest.bytes, true},
        {"its close", [&] { return vdb_disconnect(other); }, rest.bytes, true},
        {"a change left to the close", [&] { return run_text(db, "INSERT INTO acct VALUES (3, 9)"); },
         changing.bytes, false},
        {"the close", [&] { return vdb_disconnect(db); }, rest.bytes, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.act(), 0) << vdb_error;
        const Bytes journal = ost_test::read_file(journal_of(path));
        if (step.whole) {
            EXPECT_EQ(journal, step.want);
        } else {
            ASSERT_GE(journal.size(), step.want.size());
            EXPECT_EQ(Bytes(journal.begin(), journal.begin() + static_cast<long>(step.want.size())), step.want);
        }
    }
    EXPECT_EQ(query_ints(path, "SELECT id FROM acct ORDER BY id"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(query_ints(path, "SELECT balance, id FROM acct ORDER BY id"), (std::vector<int>{100, 5, 9}));
    const std::filesystem::path j0 = std::filesystem::path(path).parent_path() / "j0rest.db";
    EXPECT_EQ(ost_test::read_file(j0.string()), rest.bytes);
}

}  // namespace
