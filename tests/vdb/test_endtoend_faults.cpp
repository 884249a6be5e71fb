// The built-in engine under device faults, driven as an application drives
// it: Zel procedures whose dbms statements reach the engine through the
// database interface. A commit the engine refuses is a failed statement
// (@dmretcode, @dmengerrcode), a busy commit keeps the transaction open, and
// a transaction reported committed is there after reopening while none of a
// transaction reported failed is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dbi/dbi_test_support.h"
#include "endtoend_script.h"
#include "foundation/filelock.h"
#include "foundation/osfile.h"
#include "support/scopedenv.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_api_support.h"
#include "vdb/dbfile.h"
#include "vdb/engine.h"
#include "vdb/vdbsupport.h"
#include "vdb_api.h"
#include "zel/test_zel_support.h"

namespace {

// The injected device: counts the writes, flushes, syncs, truncations and
// renames of every file but the engine's temporary database (only the syncs
// with syncs_only) and fails the one numbered fail_at, once.
struct Device {
    bool syncs_only = false;
    long calls = 0;
    long fail_at = 0;
    int error = EIO;
    int failures = 0;
};
Device g_device;

int device_hook(OsIoOperation op, FILE* stream, size_t) {
    Device& d = g_device;
    if (stream != nullptr && vdb_engine.temp_db != nullptr && stream == vdb_engine.temp_db->stream) return 0;
    if (d.syncs_only && op != OsIoOperation::sync) return 0;
    if (++d.calls != d.fail_at) return 0;
    ++d.failures;
    return d.error;
}

const char* const kModule =
    "proc open_database\n"
    "  dbms WITH ENGINE vdb\n"
    "  dbms DECLARE CONNECTION app WITH DATABASE='%DATABASE%'\n"
    "  return 0\n"
    "\n"
    "proc put_row\n"
    "  sql INSERT INTO t VALUES (:new_id, 'row')\n"
    "  return 0\n"
    "\n"
    "proc commit_work\n"
    "  dbms COMMIT\n"
    "  return 0\n"
    "\n"
    "proc roll_back\n"
    "  dbms ROLLBACK\n"
    "  return 0\n"
    "\n"
    "proc close_database\n"
    "  dbms CLOSE CONNECTION app\n"
    "  return 0\n";

class ZelFaults : public dbi_test::DbiTest {
protected:
    void SetUp() override {
        dbi_test::DbiTest::SetUp();
        zel_test::manager_reset();
        screens.push(e2e::e2e_screen());
        ASSERT_EQ(dm_init(VDB_ENGINE_NAME, vdb_support, 0, nullptr), 0);
        path = dir.file("faults.db");
        saved = dir.file("saved.db");
        std::string module = kModule;
        module.replace(module.find("%DATABASE%"), 10, path);
        ASSERT_EQ(sm_zelpublic(dir.write("faults.zel", module).c_str()), 0);
        // The database with its table, kept to start each run from.
        VdbDatabase* system = nullptr;
        ASSERT_EQ(vdb_connect(&system, "@SYSTEM"), 0);
        ASSERT_EQ(vdbapitest::run_text(system, "CREATE DATABASE '" + path + "'"), 0);
        ASSERT_EQ(vdb_disconnect(system), 0);
        VdbDatabase* db = nullptr;
        ASSERT_EQ(vdb_connect(&db, path.c_str()), 0);
        ASSERT_EQ(vdbapitest::run_text(db, "CREATE TABLE t (id INTEGER, name CHAR(300))"), 0);
        ASSERT_EQ(vdb_disconnect(db), 0);
        std::filesystem::copy_file(path, saved);
    }
    void TearDown() override {
        os_io_fault_hook = nullptr;
        zel_test::manager_reset();
        dbi_test::DbiTest::TearDown();
    }

    // The ids stored (the application's connection closed).
    std::vector<int> stored_ids() { return vdbapitest::query_ints(path, "SELECT id FROM t ORDER BY id"); }

    void restore() {
        namespace fs = std::filesystem;
        fs::copy_file(saved, path, fs::copy_options::overwrite_existing);
        fs::remove(dir.file("j1faults.db"));
        fs::remove(dir.file("j0faults.db"));
    }

    // Calls a procedure (its error box, if any, goes to standard error):
    // its return value.
    static int call(const char* procedure) {
        ::testing::internal::CaptureStderr();
        int result = sm_zelcall(procedure);
        ::testing::internal::GetCapturedStderr();
        return result;
    }
    static int put_row(int id) {
        sm_n_putfield("new_id", std::to_string(id).c_str());
        return call("put_row");
    }

    // The workload: four transactions of three INSERTs and a COMMIT each; a
    // transaction whose statement or commit fails is rolled back. The ids
    // of the transactions reported committed.
    std::vector<int> workload() {
        std::vector<int> committed;
        if (call("open_database") != 0) return committed;
        for (int tx = 1; tx <= 4; ++tx) {
            bool ok = true;
            for (int j = 1; j <= 3 && ok; ++j) ok = put_row(tx * 10 + j) == 0;
            ok = ok && call("commit_work") == 0;
            if (ok) {
                for (int j = 1; j <= 3; ++j) committed.push_back(tx * 10 + j);
            } else {
                call("roll_back");
            }
        }
        call("close_database");
        return committed;
    }

    ost_test::TempDir dir;
    ost_test::StackedScreens screens;
    std::string path;
    std::string saved;
};

// A device fault at each write, flush, sync, truncation and rename of the
// workload (the open included), a device error (and a full disk at every
// third): every
// transaction reported committed is there after reopening, and no row of a
// transaction reported failed is.
TEST_F(ZelFaults, EveryTransactionReportedCommittedIsThereAndNoOtherRow) {
    restore();
    g_device = Device{};
    os_io_fault_hook = device_hook;
    ASSERT_EQ(workload().size(), 12u);
    os_io_fault_hook = nullptr;
    const long points = g_device.calls;
    ASSERT_GT(points, 20);
    // A device error at every call, a full disk at every third one.
    for (int error : {EIO, ENOSPC}) {
        for (long k = 1; k <= points; k += error == EIO ? 1 : 3) {
            SCOPED_TRACE("call " + std::to_string(k) + " of " + std::to_string(points) + " fails with " +
                         std::to_string(error));
            restore();
            g_device = Device{false, 0, k, error};
            os_io_fault_hook = device_hook;
            std::vector<int> committed = workload();
            os_io_fault_hook = nullptr;
            EXPECT_EQ(g_device.failures, 1);
            EXPECT_EQ(stored_ids(), committed);
            if (HasFailure()) return;
        }
    }
}

// A commit whose sync fails: the commit is a failed statement with the
// engine's code, and the row is not stored.
TEST_F(ZelFaults, ACommitWhoseSyncFailsReportsTheEnginesCode) {
    restore();
    ASSERT_EQ(call("open_database"), 0);
    ASSERT_EQ(put_row(7), 0);
    g_device = Device{true, 0, 1, EIO};
    os_io_fault_hook = device_hook;
    EXPECT_NE(call("commit_work"), 0);
    os_io_fault_hook = nullptr;
    EXPECT_EQ(g_device.failures, 1);
    EXPECT_EQ(e2e::e2e_value("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(e2e::e2e_value("@dmengerrcode[1]"), std::to_string(VDB_E_IO));
    EXPECT_NE(e2e::e2e_value("@dmengerrmsg[1]"), "");
    // The next transaction works.
    ASSERT_EQ(put_row(8), 0);
    ASSERT_EQ(call("commit_work"), 0);
    EXPECT_EQ(e2e::e2e_value("@dmretcode"), "0");
    ASSERT_EQ(call("close_database"), 0);
    EXPECT_EQ(stored_ids(), std::vector<int>({8}));
}

// A commit whose last sync (the one that puts its commit record on the disk)
// fails is not made: it is a failed statement with the engine's code 52, no
// warning is posted, and the row is not stored.
TEST_F(ZelFaults, ACommitWhoseLastSyncFailsIsNotMade) {
    restore();
    ASSERT_EQ(call("open_database"), 0);
    // A dry run counts the syncs of a commit; the last one confirms it.
    ASSERT_EQ(put_row(1), 0);
    g_device = Device{true};
    os_io_fault_hook = device_hook;
    ASSERT_EQ(call("commit_work"), 0);
    const long syncs = g_device.calls;
    ASSERT_GT(syncs, 1);
    ASSERT_EQ(put_row(2), 0);
    g_device = Device{true, 0, syncs, EIO};
    EXPECT_NE(call("commit_work"), 0);
    os_io_fault_hook = nullptr;
    EXPECT_EQ(g_device.failures, 1);
    EXPECT_EQ(e2e::e2e_value("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(e2e::e2e_value("@dmengerrcode[1]"), std::to_string(VDB_E_IO));
    EXPECT_NE(e2e::e2e_value("@dmengwarncode[1]"), std::to_string(VDB_W_NOT_CONFIRMED));
    ASSERT_EQ(call("close_database"), 0);
    EXPECT_EQ(stored_ids(), std::vector<int>({1}));
}

// A commit while another process reads the file the whole busy wait (a
// query in the middle of its execution, stood for by the shared lock held on
// a descriptor of its own) is busy (50): the transaction stays open and
// commits once the reader is done.
TEST_F(ZelFaults, ABusyCommitKeepsTheTransactionForTheNextCommit) {
    restore();
    ost_test::ScopedEnv patience("VDB_BUSY_TIMEOUT", "200");
    ASSERT_EQ(call("open_database"), 0);
    ASSERT_EQ(put_row(5), 0);
    std::FILE* reading = std::fopen(path.c_str(), "rb");
    ASSERT_NE(reading, nullptr);
    ASSERT_EQ(fl_range_try(reading, VDB_LOCK_SHARED, 1, FLO_READ), 0);
    EXPECT_NE(call("commit_work"), 0);
    EXPECT_EQ(e2e::e2e_value("@dmretcode"), std::to_string(DM_COMMIT));
    EXPECT_EQ(e2e::e2e_value("@dmengerrcode[1]"), std::to_string(VDB_E_BUSY));
    std::fclose(reading);
    EXPECT_EQ(call("commit_work"), 0);
    EXPECT_EQ(e2e::e2e_value("@dmretcode"), "0");
    ASSERT_EQ(call("roll_back"), 0);
    ASSERT_EQ(call("close_database"), 0);
    EXPECT_EQ(stored_ids(), std::vector<int>({5}));
}

}  // namespace
