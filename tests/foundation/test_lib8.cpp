// Library files in format 8: the stored layout, members across reopening,
// directory growth, copy-on-write under crashes, repairs at refresh, damaged
// files, sharing between processes and compaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/filelock.h"
#include "foundation/rtvector.h"
#include "test_lib_support.h"
#include "test_os_env.h"

using namespace lib_test;
using ost_test::TempDir;

namespace {

// Twelve bytes of file header and 36 of library header end at 48. The directory adds 2480 (30
// slots of 82 plus 14, rounded up to 16) and ends at 2528, the map adds 272 (16 plus 64 entries of
// 4) and ends at 2800, and the end record adds 6.
constexpr size_t kNewLibrarySize = 2806;

// A member whose data begin with an object-file header of kind 0 (a screen).
Bytes screen_image() {
    // The header states its own length, 12, at bytes 2 and 3, and byte 8 is the kind. Twenty
    // counting bytes follow, so the content is 32 bytes long and a shifted or shortened read
    // shows.
    Bytes b = {'K', 'V', 0, 12, 0, 0, 0x07, 0x52, 0, 0, 0, 0};
    for (int i = 0; i < 20; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
}

// Gives each test a temporary folder of its own and the path of a library in it that does not
// exist yet. Derived fixtures that override SetUp call this one first, since they create their
// library there.
class Lib8Test : public ::testing::Test {
protected:
    void SetUp() override { kv_lib8_register(); }
    TempDir dir;
    // Must stay below dir: members are initialized in the order of their declaration, and this one
    // calls dir.
    std::string path = dir.file("test.lib");
};

TEST_F(Lib8Test, NewLibraryHasTheStoredLayout) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(member_names(lib).empty());
    kv_lib_close(lib);

    // The file is read after the close, so the checks see what is stored and not what the handle
    // holds.
    const Bytes b = ost_test::read_file(path);
    ASSERT_EQ(b.size(), kNewLibrarySize);
    // File header: "KV", length 12, version 0x0752, kind 6, sub 0, library version 0x0201.
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{'K', 'V', 0, 12, 0, 0, 0x07, 0x52, 6, 0, 0x02, 0x01}));
    // Library header record at 12: long form, type 100, length 36.
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 24), (Bytes{100, 0, 0, 0, 0, 0, 0, 0, 0, 36, 0, 0}));
    EXPECT_EQ(u32_at(b, 24), 1u);      // update counter
    EXPECT_EQ(u32_at(b, 28), 2528u);   // map offset
    EXPECT_EQ(u16_at(b, 32), 4u);      // map entry size
    EXPECT_EQ(u16_at(b, 34), 82u);     // file-info size
    EXPECT_EQ(u32_at(b, 36), 1u);      // entries carry a serial
    for (size_t i = 40; i < 48; ++i) EXPECT_EQ(b[i], 0) << i;
    // Directory at 48: type 2, length 2480, no used slot, all zero.
    EXPECT_EQ(b[48], 2);
    // A long-form record has 12 bytes of header with its 32-bit length at offset 6, hence 48 + 6 =
    // 54 here and 2528 + 6 = 2534 for the map.
    EXPECT_EQ(u32_at(b, 54), 2480u);
    // The range starts at 60, the directory's used-slot count at offset 12 of its record, and runs
    // over all 30 slots to the end of the unit.
    for (size_t i = 60; i < 2528; ++i) ASSERT_EQ(b[i], 0) << i;
    // Map at 2528: type 1, length 272, trailer 2800, two entries.
    EXPECT_EQ(b[2528], 1);
    EXPECT_EQ(u32_at(b, 2534), 272u);
    // The map keeps the trailer's offset at 12 of its own record, 2528 + 12 = 2540, and its
    // entries start at 16.
    EXPECT_EQ(u32_at(b, 2540), 2800u);
    // A map entry is the unit's start with its kind in the low four bits. The two can share a word
    // because units start at multiples of 16: 48 | 2 is the directory, 2528 | 1 the map itself.
    EXPECT_EQ(u32_at(b, 2544), 48u | 2);
    EXPECT_EQ(u32_at(b, 2548), 2528u | 1);
    // The 62 entries not in use, 248 bytes, are zero. Zero is what marks a map slot as free to
    // take.
    for (size_t i = 2552; i < 2800; ++i) ASSERT_EQ(b[i], 0) << i;
    // End record.
    EXPECT_EQ(Bytes(b.begin() + 2800, b.end()), (Bytes{255, 0, 0, 6, 0, 0}));
}

TEST_F(Lib8Test, MembersComeBackAfterReopening) {
    const std::string long_name = "a_member_name_of_exactly_forty_chars_xyz";
    ASSERT_EQ(long_name.size(), 40u);
    const Bytes nine = bytes_of("KV\x00\x0c\x00\x00\x07\x52\x00");  // looks like a header, but 9 bytes
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    // Taken before the first write, so that the stamps checked below are bounded from both sides.
    const int32_t before = lib_time_now();
    ASSERT_EQ(put_member(lib, "screen1", screen_image()), 0);
    ASSERT_EQ(put_member(lib, long_name, bytes_of("long named content")), 0);
    ASSERT_EQ(put_member(lib, "nine", nine), 0);
    kv_lib_close(lib);

    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    // The listing is in name order, while the members were written with screen1 first.
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{long_name, "nine", "screen1"}));
    EXPECT_EQ(get_member(lib, "screen1"), screen_image());
    EXPECT_EQ(get_member(lib, long_name), bytes_of("long named content"));
    EXPECT_EQ(get_member(lib, "nine"), nine);
    KvLibMember* screen = kv_lib_member_lookup(lib, "screen1");
    ASSERT_NE(screen, nullptr);
    // The type comes from the content: byte 8 of the header in screen_image is 0. The other two
    // members have no complete 12-byte header, "nine" being three bytes short, and are stored as
    // binary.
    EXPECT_EQ(screen->type, 0);
    EXPECT_STREQ(screen->created.user, lib->user_name);
    EXPECT_STREQ(screen->modified.user, lib->user_name);
    EXPECT_GE(screen->modified.time, before);
    EXPECT_LE(screen->modified.time, lib_time_now());
    EXPECT_EQ(screen->reserved.user[0], '\0');
    EXPECT_GT(screen->serial, 0);
    EXPECT_EQ(kv_lib_member_lookup(lib, "nine")->type, OBJ_BINARY);
    EXPECT_EQ(kv_lib_member_lookup(lib, long_name.c_str())->type, OBJ_BINARY);
    kv_lib_close(lib);

    // The long name: 32 bytes in its file-info record, all 40 in its data record.
    const StoredLibrary s = stored(path);
    bool seen = false;
    // Three members were put into a new library, so they occupy the first three slots. Which slot
    // holds the long name is found by its length, 40, against 7 and 4 for the others.
    for (unsigned slot = 0; slot < 3; ++slot) {
        const size_t at = s.info(slot);
        if (u16_at(s.bytes, at) != 40) continue;
        seen = true;
        EXPECT_EQ(std::string(s.bytes.begin() + at + 2, s.bytes.begin() + at + 34), long_name.substr(0, 32));
        // Offset 36 of a file-info record holds an index into the map, not a file offset. The
        // entry found there gives the unit's start once the kind in its low four bits is masked
        // off.
        const uint32_t unit = s.map_entry(u16_at(s.bytes, at + 36)) & ~15u;
        EXPECT_EQ(u16_at(s.bytes, unit + 12), 40u);
        // A data record has the name length at 12, one byte at 14 and the name from 15 on, so 40
        // bytes of name end at 55.
        EXPECT_EQ(std::string(s.bytes.begin() + unit + 15, s.bytes.begin() + unit + 55), long_name);
    }
    EXPECT_TRUE(seen);
}

TEST_F(Lib8Test, LongNamesAgreeingInTheirFirst32BytesSortInFull) {
    const std::string stem(32, 'n');
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    // Written in the order b, a, c, so neither slot order nor time of writing gives the expected
    // listing. The 32 name bytes in the three file-info records are equal, which leaves the full
    // names in the data records to decide.
    ASSERT_EQ(put_member(lib, stem + "_b", bytes_of("b")), 0);
    ASSERT_EQ(put_member(lib, stem + "_a", bytes_of("a")), 0);
    ASSERT_EQ(put_member(lib, stem + "_c", bytes_of("c")), 0);
    kv_lib_close(lib);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{stem + "_a", stem + "_b", stem + "_c"}));
    EXPECT_EQ(get_member(lib, stem + "_b"), bytes_of("b"));
    kv_lib_close(lib);
}

// A library without free space: a compacted copy of one with the members.
std::string compacted(const TempDir& dir, const std::string& from, const std::string& name) {
    KvLibrary* lib = open_lib(from, 0);
    KvLibrary* copy = create_lib(dir.file(name));
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has a string
    // to return. The condition below therefore guards the copy.
    EXPECT_NE(lib, nullptr);
    EXPECT_NE(copy, nullptr);
    if (lib != nullptr && copy != nullptr) {
        EXPECT_EQ(kv_lib_copy_to(lib, copy), 0);
    }
    kv_lib_close(copy);
    kv_lib_close(lib);
    return dir.file(name);
}

TEST_F(Lib8Test, The31stMemberGrowsTheDirectory) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    // Thirty members fill the 30 slots that a directory of 2480 bytes holds. Three-digit numbers
    // make name order the same as the order of writing.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(put_member(lib, std::string("m").append(std::to_string(100 + i)), bytes_of("x")), 0);
    kv_lib_close(lib);
    const std::string packed = compacted(dir, path, "packed.lib");
    const StoredLibrary before = stored(packed);
    ASSERT_EQ(before.directory(), 48u);
    ASSERT_EQ(before.record_length(48), 2480u);

    lib = open_lib(packed, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(kv_lib_member_create(lib, "m130"), nullptr);
    // Read while the handle is still open: creating an entry commits by itself, before the member
    // has content.
    const StoredLibrary after = stored(packed);
    const uint32_t dir_start = after.directory();
    EXPECT_EQ(after.record_length(dir_start), 5264u);  // round16(64 * 82 + 14): 64 slots
    EXPECT_GE(dir_start, before.trailer());            // no free unit was that large: appended
    EXPECT_EQ(after.bytes[48], 5);                     // the old directory unit is free space
    EXPECT_EQ(u16_at(after.bytes, dir_start + 12), 31u);
    // The new member gets its content in the same session (an entry left
    // without content is dropped as unfinished by the next process).
    KvFile* file = kv_lib_member_open(lib, "m130", MEMBER_OPEN_WRITE, -1);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kv_file_write(file, "thirty-first", 12), 12);
    kv_file_close(file, 0);
    kv_lib_close(lib);
    lib = open_lib(packed, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib).size(), 31u);
    EXPECT_EQ(get_member(lib, "m130"), bytes_of("thirty-first"));
    EXPECT_EQ(get_member(lib, "m100"), bytes_of("x"));
    kv_lib_close(lib);
}

TEST_F(Lib8Test, DeletingTheLastUnitTruncatesTheFile) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "first", bytes_of("one")), 0);
    // Its unit takes round16(4 + 5000 + 15) = 5024 bytes. The compacted copy keeps the units in
    // their order, which puts this one last in the file.
    ASSERT_EQ(put_member(lib, "last", Bytes(5000, 7)), 0);
    kv_lib_close(lib);
    const std::string packed = compacted(dir, path, "packed.lib");
    const StoredLibrary before = stored(packed);
    // A library ends with the 6-byte end record at the trailer offset, with nothing behind it.
    ASSERT_EQ(before.bytes.size(), before.trailer() + 6u);

    lib = open_lib(packed, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(kv_lib_member_delete(lib, "last"), 0);
    kv_lib_close(lib);
    const StoredLibrary after = stored(packed);
    // The unit gives back 5024 bytes. The bound of 4000 leaves about a thousand for a directory or
    // map that the delete's own commit may place elsewhere.
    EXPECT_LT(after.trailer(), before.trailer() - 4000);
    EXPECT_EQ(after.bytes.size(), after.trailer() + 6u);
    EXPECT_EQ(Bytes(after.bytes.end() - 6, after.bytes.end()), (Bytes{255, 0, 0, 6, 0, 0}));

    lib = open_lib(packed, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"first"}));
    EXPECT_EQ(get_member(lib, "first"), bytes_of("one"));
    kv_lib_close(lib);
}

TEST_F(Lib8Test, CounterWrapsToOne) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    kv_lib_close(lib);
    Bytes b = ost_test::read_file(path);
    // Offset 24 is the update counter, the first field after the library header record's 12 bytes.
    // From this value the next change has to give 1 and not 0x7FFFFF01.
    put32_at(b, 24, 0x7FFFFF00);
    dir.write("test.lib", b);
    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    KvLibMember* m = kv_lib_member_create(lib, "one");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(kv_lib_serial(lib, nullptr), 1);
    kv_lib_close(lib);
    // The wrapped value must also have reached the file, since other processes read the counter
    // from there.
    EXPECT_EQ(stored(path).counter(), 1u);
}

TEST_F(Lib8Test, StatisticsOfANewLibraryAddUpToItsSize) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    KvLibStats s{};
    ASSERT_EQ(kv_lib_stats(lib, &s), 0);
    EXPECT_EQ(s.content, 0);
    EXPECT_EQ(s.free, 0);
    // The file and library headers together, the end record, the map's 16 bytes before its entries
    // and the directory's 14 before its slots.
    EXPECT_EQ(s.overhead, 48 + 6 + 16 + 14);
    // Two map entries in use make 8. The 6 are what the directory's 2480 bytes leave over after 14
    // + 30 * 82 = 2474.
    EXPECT_EQ(s.index_used, 8 + 6);
    // The 62 free map entries and the 30 empty directory slots. With the 84 and 14 above, 248 +
    // 2460 gives the 2806 bytes of the file.
    EXPECT_EQ(s.index_unused, 62 * 4 + 30 * 82);
    EXPECT_EQ(s.content + s.free + s.overhead + s.index_used + s.index_unused, static_cast<long>(kNewLibrarySize));
    ASSERT_EQ(put_member(lib, "data", Bytes(100, 1)), 0);
    ASSERT_EQ(kv_lib_stats(lib, &s), 0);
    EXPECT_EQ(s.content, 100);
    kv_lib_close(lib);
}

// ---- Copy-on-write under crashes --------------------------------------------

// The driver points the child has passed, and the one at which it stops.
int g_points = 0;
// Both variables are set in the child after the fork, so the parent's copies do not change. Zero
// never matches, because the count is raised before it is compared.
int g_stop_at = 0;

void stop_at_point(Lib8Point) {
    ++g_points;
    // SIGKILL lets no handler or destructor run. Without the flush, bytes still in stdio buffers
    // would vanish, and the state on disk would depend on buffer sizes instead of on the point
    // reached.
    if (g_points == g_stop_at) {
        std::fflush(nullptr);  // everything written so far reaches the file
        raise(SIGKILL);
    }
}

// Runs body in a child process that is killed at its n-th driver point (never
// for 0). The number of points passed when it ran to its end, or -1 when it
// was killed, or -2 when it failed.
int run_child(int stop_at, const std::function<bool()>& body) {
    // The body runs in a copy of this process. It must open the library itself: what it does to
    // variables is lost, and what it wrote to the file is all that the parent can look at
    // afterwards.
    pid_t pid = fork();
    if (pid == 0) {
        g_points = 0;
        g_stop_at = stop_at;
        lib8_set_point_hook(stop_at_point);
        bool ok = body();
        // _exit skips the exit handlers and buffers inherited from the test program. An exit
        // status has 8 bits, so the count is capped at 200, which keeps it apart from 250 for
        // failure.
        _exit(ok ? std::min(g_points, 200) : 250);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFSIGNALED(status)) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 250) return -2;
    return WEXITSTATUS(status);
}

// One change to the library together with the states in which a crash may leave it. Contents over
// 100 bytes are listed in the short form that check_after_crash builds, such as "g40000".
struct CrashCase {
    const char* what;
    std::function<bool(KvLibrary*)> prepare;  // done before the crash, or null
    // Runs in a child, once to its end and then once for each driver point, so it has to pass the
    // same points on each run from the same file.
    std::function<bool(KvLibrary*)> change;
    // Allowed contents per member after the crash ("" for absent).
    std::vector<std::pair<std::string, std::vector<std::string>>> allowed;
};

class Lib8CrashTest : public Lib8Test {
protected:
    void SetUp() override {
        Lib8Test::SetUp();
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(put_member(lib, "alpha", bytes_of("alpha committed")), 0);
        ASSERT_EQ(put_member(lib, "beta", bytes_of("beta committed")), 0);
        ASSERT_EQ(put_member(lib, "gamma", Bytes(40000, 'g')), 0);
        kv_lib_close(lib);
        // Taken after the close, as a complete library that the tests write back before each run.
        pristine = ost_test::read_file(path);
    }

    // Checks the library after a crash: every member holds one of its allowed
    // contents, and the library takes a further change.
    void check_after_crash(const CrashCase& c) {
        // Opened for writing, so that whatever the killed process left behind can be repaired on
        // the way.
        KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
        ASSERT_NE(lib, nullptr);
        bool ok = false;
        std::vector<std::string> names = member_names(lib, &ok);
        ASSERT_TRUE(ok) << "error " << lib->error.code;
        for (const auto& [name, contents] : c.allowed) {
            bool present = std::find(names.begin(), names.end(), name) != names.end();
            // An absent member leaves content empty, which is the "" of the allowed list.
            std::string content;
            if (present) {
                bool read_ok = false;
                Bytes data = get_member(lib, name, &read_ok);
                ASSERT_TRUE(read_ok) << name;
                content.assign(data.begin(), data.end());
                // Large contents are reduced to their first byte and size: 40000 bytes of 'g'
                // become "g40000". A commit that kept the old size with the new data would give a
                // pair that is not allowed.
                if (content.size() > 100) content = content.substr(0, 1) + std::to_string(content.size());
            }
            EXPECT_NE(std::find(contents.begin(), contents.end(), content), contents.end())
                << name << " holds \"" << content << "\"";
        }
        // A further write shows that the map and the free space are still usable, not just that
        // the old members can be read.
        ASSERT_EQ(put_member(lib, "after", bytes_of("written after the crash")), 0);
        kv_lib_close(lib);
        // Read through a new handle, so the answers come from the file and not from what the
        // writing handle remembers. No case changes alpha, so it has one right content.
        lib = open_lib(path, 0);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(get_member(lib, "after"), bytes_of("written after the crash"));
        EXPECT_EQ(get_member(lib, "alpha"), bytes_of("alpha committed"));
        kv_lib_close(lib);
    }

    Bytes pristine;
    // A killed writer leaves its buffer file of a large member behind: in
    // the test's folder, which goes with it.
    ost_test::ScopedEnv temp_folder{"TMP", dir.path().c_str()};
};

TEST_F(Lib8CrashTest, AKilledWriterLosesNothingCommittedBefore) {
    const std::string gamma = "g40000";
    const CrashCase cases[] = {
        {"rewrite a member", nullptr,
         [](KvLibrary* lib) { return put_member(lib, "beta", bytes_of("beta rewritten, longer than before")) == 0; },
         {{"alpha", {"alpha committed"}},
          {"beta", {"beta committed", "beta rewritten, longer than before"}},
          {"gamma", {gamma}}}},
        {"add a member", nullptr,
         [](KvLibrary* lib) { return put_member(lib, "delta", bytes_of("delta new")) == 0; },
         {{"alpha", {"alpha committed"}}, {"beta", {"beta committed"}}, {"delta", {"", "delta new"}}, {"gamma", {gamma}}}},
        {"rewrite the large member", nullptr,
         [](KvLibrary* lib) { return put_member(lib, "gamma", Bytes(70000, 'h')) == 0; },
         {{"alpha", {"alpha committed"}}, {"beta", {"beta committed"}}, {"gamma", {gamma, "h70000"}}}},
        {"delete a member", nullptr,
         [](KvLibrary* lib) { return kv_lib_member_delete(lib, "beta") == 0; },
         {{"alpha", {"alpha committed"}}, {"beta", {"", "beta committed"}}, {"gamma", {gamma}}}},
        {"directory growth",
         [](KvLibrary* lib) {
             // With alpha, beta and gamma this makes 30 members and fills the directory. The
             // change is then the 31st and has to move the directory while it adds the member.
             for (int i = 0; i < 27; ++i) {
                 if (put_member(lib, std::string("z").append(std::to_string(i)), bytes_of("z")) != 0) return false;
             }
             return true;
         },
         [](KvLibrary* lib) { return put_member(lib, "the31st", bytes_of("31")) == 0; },
         {{"alpha", {"alpha committed"}},
          {"beta", {"beta committed"}},
          {"gamma", {gamma}},
          {"z26", {"z"}},
          {"the31st", {"", "31"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The close is part of the body, so driver points passed during it are counted and stopped
        // at as well.
        auto body = [&]() {
            KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
            if (lib == nullptr) return false;
            bool ok = c.change(lib);
            kv_lib_close(lib);
            return ok;
        };
        dir.write("test.lib", pristine);
        if (c.prepare) {
            KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
            ASSERT_NE(lib, nullptr);
            ASSERT_TRUE(c.prepare(lib));
            kv_lib_close(lib);
        }
        // The state after prepare, if there is one. Each stop starts from these same bytes, which
        // keeps the numbering of the points the same from run to run.
        const Bytes start = ost_test::read_file(path);
        // The first run is not stopped: it tells how many points the change passes. It also alters
        // the file, which is why the loop writes the start state back first.
        const int points = run_child(0, body);
        ASSERT_GT(points, 0);
        // run_child caps its count at 200, so a result of 200 could stand for more points than the
        // loop would try.
        ASSERT_LT(points, 200);
        for (int stop = 1; stop <= points; ++stop) {
            SCOPED_TRACE("stopped at point " + std::to_string(stop));
            dir.write("test.lib", start);
            // Stops up to the counted number must all be reached. Any other result means that the
            // body failed or passed fewer points than in the first run.
            ASSERT_EQ(run_child(stop, body), -1);
            check_after_crash(c);
            // An ASSERT inside check_after_crash returns from that function alone, so the loop has
            // to ask whether one failed.
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Lib8CrashTest, AnEntryLeftWithSizePendingReadsTheSizeOfItsData) {
    // Stop right after the commit of a rewrite, before the entry is finished.
    auto body = [&]() {
        KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
        return lib != nullptr && put_member(lib, "beta", bytes_of("beta, new and longer")) == 0;
    };
    dir.write("test.lib", pristine);
    const int points = run_child(0, body);
    ASSERT_GT(points, 0);
    // The point that leaves the pending mark is not known by number. The loop tries them all and
    // requires that at least one of them showed it.
    bool seen_pending = false;
    for (int stop = 1; stop <= points; ++stop) {
        dir.write("test.lib", pristine);
        ASSERT_EQ(run_child(stop, body), -1);
        const StoredLibrary s = stored(path);
        for (unsigned slot = 0; slot < 3; ++slot) {
            const size_t at = s.info(slot);
            // Byte 35 of the file-info record holds the flags, and bit 2 is set while the recorded
            // size is not yet final. The name starts at offset 2 of the record.
            if (std::string(s.bytes.begin() + at + 2, s.bytes.begin() + at + 6) == "beta" && (s.bytes[at + 35] & 2)) {
                seen_pending = true;
            }
        }
        KvLibrary* lib = open_lib(path, 0);
        ASSERT_NE(lib, nullptr);
        Bytes beta = get_member(lib, "beta");
        // The two contents have 14 and 20 bytes. While the mark is set the size has to come from
        // the data record, since the entry's own size could cut the new content short or run past
        // it.
        EXPECT_TRUE(beta == bytes_of("beta committed") || beta == bytes_of("beta, new and longer"));
        kv_lib_close(lib);
    }
    EXPECT_TRUE(seen_pending);
}

// ---- Repairs at refresh ---------------------------------------------------------

class Lib8RepairTest : public Lib8Test {
protected:
    void SetUp() override {
        Lib8Test::SetUp();
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(put_member(lib, "keep", bytes_of("kept")), 0);
        ASSERT_EQ(put_member(lib, "victim", bytes_of("victim data")), 0);
        kv_lib_close(lib);
    }
    // The directory slot of a member.
    size_t slot_of(const StoredLibrary& s, const std::string& name) {
        // Covers the 30 slots of a new library's directory and yields the byte offset of the
        // file-info record, not a slot number. The comparison reads the name from the record
        // alone, so it suits names of up to 32 bytes.
        for (unsigned slot = 0; slot < 30; ++slot) {
            const size_t at = s.info(slot);
            if (u16_at(s.bytes, at) == name.size() &&
                std::string(s.bytes.begin() + at + 2, s.bytes.begin() + at + 2 + name.size()) == name) {
                return at;
            }
        }
        // Zero can stand for "not found", as offset 0 belongs to the file header.
        return 0;
    }
};

TEST_F(Lib8RepairTest, AnEntryWhoseUnitIndexNamesNoUnitIsDropped) {
    StoredLibrary s = stored(path);
    const size_t at = slot_of(s, "victim");
    ASSERT_NE(at, 0u);
    // The map of a new library has 64 entries and the few units here use the first ones, so entry
    // 60 is zero and leads to no unit.
    put16_at(s.bytes, at + 36, 60);  // an unused map slot
    dir.write("test.lib", s.bytes);

    KvLibrary* lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"keep"}));
    kv_lib_close(lib);
    EXPECT_NE(u16_at(stored(path).bytes, at), 0u);  // read-only: nothing written

    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    // Any change will do here: the handle dropped the entry when it read the directory, and the
    // commit of this member carries the repair into the file.
    ASSERT_EQ(put_member(lib, "new", bytes_of("new")), 0);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"keep", "new"}));
    kv_lib_close(lib);
    s = stored(path);
    EXPECT_EQ(slot_of(s, "victim"), 0u);  // the entry was rewritten empty
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(get_member(lib, "keep"), bytes_of("kept"));
    EXPECT_EQ(get_member(lib, "new"), bytes_of("new"));
    kv_lib_close(lib);
}

TEST_F(Lib8RepairTest, ARepairSeenUnderAReadLockIsWrittenByTheNextChange) {
    // The stale entry, moved to slot 5 behind empty slots, names the unit
    // index that the next allocation takes.
    StoredLibrary s = stored(path);
    const size_t at = slot_of(s, "victim");
    ASSERT_EQ(at, s.info(1));
    // Finds the lowest free map entry, the index that the next allocation is going to take.
    unsigned unused = 0;
    while (unused < s.map_slots() && s.map_entry(unused) != 0) ++unused;
    put16_at(s.bytes, at + 36, unused);
    // The record is moved whole, 82 bytes, and its old slot cleared. Slots 1 to 4 are then empty,
    // so new members fill those while the stale entry stays where it is.
    std::copy_n(s.bytes.begin() + static_cast<long>(at), 82, s.bytes.begin() + static_cast<long>(s.info(5)));
    std::fill_n(s.bytes.begin() + static_cast<long>(at), 82, 0);
    // The used-slot count is one more than the highest occupied slot, so slot 5 needs 6. With a
    // smaller count the moved entry would not belong to the directory at all.
    put16_at(s.bytes, s.directory() + 12, 6);
    dir.write("test.lib", s.bytes);
    KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    // The listing holds a read lock: the entry is dropped in memory only.
    KvEntryIterator* listing = kv_lib_entries_new(lib, -1);
    ASSERT_NE(listing, nullptr);
    EXPECT_STREQ(kv_lib_entries_next(listing)->name, "keep");
    EXPECT_EQ(kv_lib_entries_next(listing), nullptr);
    // Changes made meanwhile may take the unit index the stale entry names.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(put_member(lib, "n" + std::to_string(i), bytes_of("n")), 0);
    // Freed after the changes, so they were made while the listing was open.
    kv_lib_entries_free(listing);
    kv_lib_close(lib);
    // If the repair had stayed in memory, the file would now hold two entries for one unit, and
    // the next open would find a damaged library.
    EXPECT_EQ(slot_of(stored(path), "victim"), 0u);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    bool ok = false;
    EXPECT_EQ(member_names(lib, &ok), (std::vector<std::string>{"keep", "n0", "n1", "n2"}));
    EXPECT_TRUE(ok) << "error " << lib->error.code;
    EXPECT_EQ(get_member(lib, "n2"), bytes_of("n"));
    kv_lib_close(lib);
}

TEST_F(Lib8RepairTest, AnUnfinishedEntryIsRemovedAndItsSpaceFreed) {
    StoredLibrary s = stored(path);
    const size_t at = slot_of(s, "victim");
    ASSERT_NE(at, 0u);
    // Byte 34 is the member's type. It has this value from the creation of an entry until its
    // content is written.
    s.bytes[at + 34] = 255;  // creation never finished
    dir.write("test.lib", s.bytes);
    KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"keep"}));
    KvLibStats stats{};
    ASSERT_EQ(kv_lib_stats(lib, &stats), 0);
    // The unit of the removed entry, round16(6 + 11 + 15) = 32 bytes, now counts as free space.
    EXPECT_GT(stats.free, 0);
    ASSERT_EQ(put_member(lib, "again", bytes_of("again")), 0);
    kv_lib_close(lib);
    lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"again", "keep"}));
    kv_lib_close(lib);
}

// Writes a stamp's user name into a file-info record.
void put_user(Bytes& b, size_t at, const std::string& user) {
    // All eight bytes are cleared first, so no tail of a longer name stays behind a shorter one.
    // The name must fit these eight bytes; "xavier" takes six.
    std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at) + 8, 0);
    std::copy(user.begin(), user.end(), b.begin() + static_cast<long>(at));
}

TEST_F(Lib8RepairTest, EachUserSeesOneOfAnOriginalAndItsPrivateCopy) {
    // "victim" becomes a private copy of "keep" (both names made "keep").
    KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(kv_lib_member_delete(lib, "victim"), 0);
    // "kee2" has the length of "keep", so one byte turns the name into the other while lengths,
    // size and unit stay right.
    ASSERT_EQ(put_member(lib, "kee2", bytes_of("private copy")), 0);
    kv_lib_close(lib);
    StoredLibrary s = stored(path);
    const size_t original = slot_of(s, "keep");
    const size_t copy = slot_of(s, "kee2");
    ASSERT_NE(original, 0u);
    ASSERT_NE(copy, 0u);
    // The fourth letter lies at 2 + 3 in the file-info record and at 15 + 3 in the data record.
    // Both have to change, because an entry whose data record names another member counts as
    // damage.
    s.bytes[copy + 5] = 'p';
    const uint32_t unit = s.map_entry(u16_at(s.bytes, copy + 36)) & ~15u;
    s.bytes[unit + 15 + 3] = 'p';
    // Bit 4 of the flags marks the original, and the stamp at 66 names the user who has it
    // reserved. Bit 8 below marks the private copy, which carries the same user in its stamp at
    // 42.
    s.bytes[original + 35] = 4;
    put_user(s.bytes, original + 66, "xavier");
    s.bytes[copy + 35] = 8;
    put_user(s.bytes, copy + 42, "xavier");
    dir.write("test.lib", s.bytes);

    // The file stays the same for the three passes. The user set on the handle decides which of
    // the two entries named keep answers.
    for (const char* user : {"xavier", "yvonne", ""}) {
        SCOPED_TRACE(user);
        lib = open_lib(path, 0);
        ASSERT_NE(lib, nullptr);
        kv_lib_user_set(lib, user);
        const bool owner = std::string(user) == "xavier";
        EXPECT_EQ(get_member(lib, "keep"), bytes_of(owner ? "private copy" : "kept"));
        // With a user set, one of the two entries is hidden from the listing. Without one, both
        // are listed under the same name.
        if (*user != '\0') EXPECT_EQ(member_names(lib), (std::vector<std::string>{"keep"}));
        else EXPECT_EQ(member_names(lib), (std::vector<std::string>{"keep", "keep"}));
        kv_lib_close(lib);
    }

    // An original whose copy is gone loses its mark and its reservation.
    s.bytes[copy + 35] = 0;
    s.bytes[copy + 5] = '2';
    s.bytes[unit + 15 + 3] = '2';
    dir.write("test.lib", s.bytes);
    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    // The repair reaches the file with a change, as for a dropped entry, so an unrelated member is
    // written.
    ASSERT_EQ(put_member(lib, "other", bytes_of("o")), 0);
    KvLibMember* m = kv_lib_member_lookup(lib, "keep");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->flags & MEMBER_ORIGINAL, 0);
    EXPECT_EQ(m->reserved.user[0], '\0');
    kv_lib_close(lib);
    s = stored(path);
    // The flags byte and the first byte of the reserving user are zero in the file too, not just
    // in the handle.
    EXPECT_EQ(s.bytes[slot_of(s, "keep") + 35], 0);
    EXPECT_EQ(s.bytes[slot_of(s, "keep") + 66], 0);
}

// ---- Damaged files ----------------------------------------------------------------

struct DamageCase {
    const char* what;
    std::function<void(Bytes&, const StoredLibrary&)> damage;
    // Holds for the file cut to 8 bytes, which is less than the 12-byte file header. The other
    // cases pass the open, and their damage is found when the library is first read.
    bool open_fails;   // the open itself refuses the file
};

TEST_F(Lib8Test, DamagedLibrariesGiveALibraryError) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "alpha", bytes_of("alpha data")), 0);
    ASSERT_EQ(put_member(lib, "beta", Bytes(3000, 'b')), 0);
    kv_lib_close(lib);
    const StoredLibrary good = stored(path);
    const uint32_t map = good.map_offset();
    // Gives the file offset of the first map entry of a kind, or 0 if there is none. The kinds
    // used here are 1 for the map, 2 for the directory and 4 for member data.
    auto entry_of_kind = [&](unsigned kind) {
        for (unsigned i = 0; i < good.map_slots(); ++i) {
            if ((good.map_entry(i) & 15) == kind) return map + 16 + 4 * i;
        }
        return 0u;
    };
    const DamageCase cases[] = {
        {"truncated in the file header", [](Bytes& b, const StoredLibrary&) { b.resize(8); }, true},
        {"truncated in the library header", [](Bytes& b, const StoredLibrary&) { b.resize(30); }, false},
        {"truncated before the map", [&](Bytes& b, const StoredLibrary&) { b.resize(map + 8); }, false},
        {"truncated in member data", [](Bytes& b, const StoredLibrary& s) { b.resize(s.bytes.size() - 1000); }, false},
        {"map entry size zero", [](Bytes& b, const StoredLibrary&) { put16_at(b, 32, 0); }, false},
        {"file-info size zero", [](Bytes& b, const StoredLibrary&) { put16_at(b, 34, 0); }, false},
        {"map offset past the end", [](Bytes& b, const StoredLibrary&) { put32_at(b, 28, 0x7FFFFF00); }, false},
        {"map offset not a map", [](Bytes& b, const StoredLibrary&) { put32_at(b, 28, 48); }, false},
        {"two units at one place",
         [&](Bytes& b, const StoredLibrary& s) { put32_at(b, entry_of_kind(4), s.directory() | 4); }, false},
        {"no directory", [&](Bytes& b, const StoredLibrary&) { put32_at(b, entry_of_kind(2), 0); }, false},
        {"second map unit", [&](Bytes& b, const StoredLibrary& s) { put32_at(b, entry_of_kind(4), s.directory() | 1); }, false},
        {"trailer before the last unit", [&](Bytes& b, const StoredLibrary&) { put32_at(b, map + 12, 64); }, false},
        {"used slots beyond the directory", [&](Bytes& b, const StoredLibrary& s) { put16_at(b, s.directory() + 12, 500); }, false},
        {"member size disagrees with its unit",
         [&](Bytes& b, const StoredLibrary& s) { put32_at(b, s.info(1) + 38, 999999); }, false},
        {"two entries claim one unit",
         [&](Bytes& b, const StoredLibrary& s) { put16_at(b, s.info(1) + 36, u16_at(s.bytes, s.info(0) + 36)); }, false},
        {"huge map record", [&](Bytes& b, const StoredLibrary&) { put32_at(b, map + 6, 0x7FFFFFF0); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy of the sound file, so the damages do not add up.
        Bytes b = good.bytes;
        c.damage(b, good);
        dir.write("test.lib", b);
        KvLibError error{};
        lib = open_lib(path, 0, &error);
        if (c.open_fails) {
            EXPECT_EQ(lib, nullptr);
            EXPECT_GT(error.code, 0);
            continue;
        }
        ASSERT_NE(lib, nullptr);
        bool ok = true;
        member_names(lib, &ok);
        bool read_ok = true;
        // Some damage shows in the listing and some not until a member's data are read. The steps
        // go on until one fails, which leaves the first error in the handle.
        if (ok) {
            get_member(lib, "alpha", &read_ok);
            if (read_ok) get_member(lib, "beta", &read_ok);
        }
        EXPECT_FALSE(ok && read_ok);
        const int code = kv_lib_error_get(lib, nullptr);
        // The exact code depends on what the damage strikes first, for instance the end of the
        // file or a field that cannot be right, so a range is accepted.
        EXPECT_TRUE(code >= LIB_ERR_FILE && code <= LIB_ERR_MALLOC) << "code " << code;
        // The handle stays blocked.
        EXPECT_EQ(kv_lib_member_lookup(lib, "alpha"), nullptr);
        kv_lib_close(lib);
    }
}

// A library with the members alpha, gamma and one of a 40-byte name.
class Lib8DirectoryTest : public Lib8Test {
protected:
    void SetUp() override {
        Lib8Test::SetUp();
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(put_member(lib, "alpha", bytes_of("a")), 0);
        ASSERT_EQ(put_member(lib, "gamma", bytes_of("g")), 0);
        ASSERT_EQ(put_member(lib, kLong, bytes_of("l")), 0);
        kv_lib_close(lib);
        good = stored(path);
    }
    // The file-info record of the member whose stored name starts so.
    size_t info_of(const std::string& start) const {
        // The three members were added to a new library and lie in the first three slots.
        for (unsigned slot = 0; slot < 3; ++slot) {
            const size_t at = good.info(slot);
            if (std::string(good.bytes.begin() + at + 2, good.bytes.begin() + at + 2 + start.size()) == start) return at;
        }
        // Reported without ASSERT, since the function has to return a value.
        ADD_FAILURE() << start;
        return 0;
    }
    // Forty bytes, more than the 32 kept in a file-info record, so the full name has to come from
    // the data record. It sorts after alpha and gamma.
    const std::string kLong = "m" + std::string(39, 'x');
    StoredLibrary good;
};

TEST_F(Lib8DirectoryTest, ADirectoryOutOfNameOrderIsDamaged) {
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
    };
    // In the first case the two names have equal length, so the length field of the altered record
    // stays right and the repeated name is the one thing wrong in the directory.
    const Case cases[] = {
        {"one name twice", [&](Bytes& b) { std::memcpy(b.data() + info_of("gamma") + 2, "alpha", 5); }},
        // The data record names the member "a...": its full name would move it
        // before alpha, out of the place its entry gave it.
        {"full name out of order", [&](Bytes& b) {
             // From the entry's map index to the unit's start, as the library itself has to go to
             // find the full name.
             const uint32_t au = u16_at(good.bytes, info_of("mxx") + 36);
             const uint32_t start = good.map_entry(au) & ~15u;
             // The file-info record still begins with 'm', so the entry stays behind gamma. The
             // full name now begins with 'a' and belongs before gamma, which contradicts that
             // place.
             b[start + 15] = 'a';
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good.bytes;
        c.damage(b);
        dir.write("test.lib", b);
        KvLibrary* lib = open_lib(path, 0);
        ASSERT_NE(lib, nullptr);
        // The listing ends (it used to repeat the twice-named member for ever)
        // with the damaged-library error, and the handle stays blocked.
        bool ok = true;
        std::vector<std::string> names = member_names(lib, &ok);
        EXPECT_FALSE(ok);
        EXPECT_LE(names.size(), 3u);
        EXPECT_EQ(kv_lib_error_get(lib, nullptr), LIB_ERR_FORMAT);
        EXPECT_EQ(kv_lib_member_lookup(lib, "alpha"), nullptr);
        kv_lib_close(lib);
    }
}

// Two entries whose data units were swapped (the names and sizes agree, the
// data records name the other member): reading either is damage, never the
// other member's data under its name.
TEST_F(Lib8DirectoryTest, EntriesWithSwappedUnitsAreDamaged) {
    Bytes b = good.bytes;
    // Both names have five letters and both contents one byte. After the swap, lengths and sizes
    // still agree, and the name in the data record is the one thing that tells the units apart.
    const size_t alpha = info_of("alpha") + 36;
    const size_t gamma = info_of("gamma") + 36;
    // This is a map index, not an offset. The values are read from the good bytes, so the second
    // write does not pick up the first.
    const uint32_t alpha_unit = u16_at(good.bytes, alpha);
    put16_at(b, alpha, u16_at(good.bytes, gamma));
    put16_at(b, gamma, alpha_unit);
    dir.write("test.lib", b);
    KvLibrary* lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    bool read_ok = true;
    // No listing comes first: the read of a single member has to find the mismatch itself.
    const Bytes got = get_member(lib, "alpha", &read_ok);
    EXPECT_FALSE(read_ok) << std::string(got.begin(), got.end());
    EXPECT_EQ(kv_lib_error_get(lib, nullptr), LIB_ERR_FORMAT);
    kv_lib_close(lib);
}

TEST_F(Lib8DirectoryTest, AListingEndsWhenTwoMembersInMemoryShareAName) {
    KvLibrary* lib = open_lib(path, 0);
    ASSERT_NE(lib, nullptr);
    KvEntryIterator* entries = kv_lib_entries_new(lib, -1);
    ASSERT_NE(entries, nullptr);
    // The last member renamed in memory after the directory was read: the
    // lookup of the name returned last lands on the first of the two, and
    // without a check the second would come back for ever.
    auto* last = static_cast<KvLibMember*>(vec_ptr_slots(lib->members)[2]);
    // The member owns its name, so the old one is released and the new one comes from the same
    // allocator, to be released with the member.
    sm_ffree(last->name);
    last->name = sm_strdup("gamma");
    last->name_length = 5;
    last->flags |= MEMBER_FULL_NAME;
    std::vector<std::string> names;
    while (KvLibMember* m = kv_lib_entries_next(entries)) {
        names.push_back(m->name);
        // A limit for the test itself: if the listing repeated a name without end, the test would
        // fail on the names instead of hanging.
        if (names.size() > 10) break;
    }
    // gamma is returned once, and its second appearance ends the listing with the format error
    // checked next.
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma"}));
    EXPECT_EQ(lib->error.code, LIB_ERR_FORMAT);
    kv_lib_entries_free(entries);
    kv_lib_close(lib);
}

// ---- Adding a member: one commit, no reservation left behind --------------

// Adds (or replaces) a member from bytes as the given user; 0 or -1.
int add_member(KvLibrary* lib, const std::string& name, const std::string& data) {
    KvFile* source = kv_memfile_new();
    // The memory file is rewound after the write, since the add reads the source from its current
    // position and would otherwise find the end.
    if (source == nullptr || kv_file_write(source, data.data(), static_cast<long>(data.size())) != static_cast<long>(data.size()) ||
        kv_file_seek(source, 0, 0) != 0) {
        return -1;
    }
    int result = kv_lib_member_add(lib, name.c_str(), source);
    // The source still belongs to the caller after the add, whether that succeeded or not.
    kv_file_close(source, 0);
    return result;
}

TEST_F(Lib8CrashTest, AnAddKilledAtEachWriteLeavesNoReservation) {
    struct Case {
        const char* what;
        std::string name;
        std::vector<std::string> allowed;  // contents after the crash ("" absent)
    };
    const Case cases[] = {
        {"a new member", "delta", {"", "delta from ann"}},
        {"a member replaced", "beta", {"beta committed", "delta from ann"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto body = [&]() {
            KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
            if (lib == nullptr) return false;
            // The add runs as ann and the check as bob. A reservation that outlived the killed
            // process would then belong to another user, and bob would be turned away.
            kv_lib_user_set(lib, "ann");
            bool ok = add_member(lib, c.name, "delta from ann") == 0;
            kv_lib_close(lib);
            return ok;
        };
        dir.write("test.lib", pristine);
        const int points = run_child(0, body);
        ASSERT_GT(points, 0);
        for (int stop = 1; stop <= points; ++stop) {
            SCOPED_TRACE("stopped at point " + std::to_string(stop));
            dir.write("test.lib", pristine);
            ASSERT_EQ(run_child(stop, body), -1);
            KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE);
            ASSERT_NE(lib, nullptr);
            kv_lib_user_set(lib, "bob");
            bool listed = false;
            std::vector<std::string> names = member_names(lib, &listed);
            ASSERT_TRUE(listed) << lib->error.code;
            // Stays empty when the member is absent, which is allowed for the new member but not
            // for beta: replacing it must leave the old or the new content at each stop.
            std::string content;
            if (std::find(names.begin(), names.end(), c.name) != names.end()) {
                Bytes data = get_member(lib, c.name);
                content.assign(data.begin(), data.end());
                // The add may reserve the member for its own use, but a killed run must not let
                // that show in a committed state.
                EXPECT_EQ(kv_lib_status_by_name(lib, c.name.c_str()), MEMBER_STATUS_FREE);
            }
            EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), content), c.allowed.end()) << content;
            EXPECT_EQ(kv_lib_reserved_count(lib, 1), 0);
            // Another user's add goes through.
            ASSERT_EQ(add_member(lib, c.name, "bob's"), 0) << lib->error.code;
            kv_lib_close(lib);
            lib = open_lib(path, 0);
            ASSERT_NE(lib, nullptr);
            EXPECT_EQ(get_member(lib, c.name), bytes_of("bob's"));
            EXPECT_EQ(get_member(lib, "alpha"), bytes_of("alpha committed"));
            kv_lib_close(lib);
            if (HasFatalFailure()) return;
        }
    }
}

TEST_F(Lib8Test, AddRespectsAnotherUsersReservationAndChecksInOwn) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    kv_lib_user_set(lib, "ann");
    ASSERT_EQ(add_member(lib, "doc", "first"), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "doc"), MEMBER_STATUS_FREE);
    ASSERT_EQ(kv_lib_checkout(lib, "doc", 0), 0);
    kv_lib_user_set(lib, "bob");
    // Adding counts as a change of the member, so a reservation held by another user refuses it.
    // The error is taken from the handle before the work goes on.
    EXPECT_EQ(add_member(lib, "doc", "bob's"), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_RESERVED);
    kv_lib_user_set(lib, "ann");
    // The user holding the reservation may add, and the add also ends it: the status is free
    // afterwards without a separate check-in.
    ASSERT_EQ(add_member(lib, "doc", "second"), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "doc"), MEMBER_STATUS_FREE);
    EXPECT_EQ(get_member(lib, "doc"), bytes_of("second"));
    // A source without any bytes still makes a member, one that exists and has no content.
    ASSERT_EQ(add_member(lib, "empty", ""), 0);
    EXPECT_EQ(get_member(lib, "empty"), Bytes{});
    kv_lib_close(lib);
}

// ---- Readers beside writers ------------------------------------------------------

// The content a writer gives a member: its name, repeated to a length that
// depends on the round.
std::string content_for(const std::string& name, int round) {
    std::string text;
    // Seven lengths, from 1 byte for round 0 in steps of 1500 to 9001 for round 6. Round 3, used
    // for "steady", gives 4501. The length thus tells which round wrote the content.
    const size_t length = 1 + static_cast<size_t>(round % 7) * 1500;
    while (text.size() < length) text += name + ";";
    return text.substr(0, length);
}

bool content_is_right(const std::string& name, const Bytes& data) {
    // Seven rounds cover all contents, since content_for repeats after that. A cut or mixed
    // content fails by its length or by the name repeated inside it.
    for (int round = 0; round < 7; ++round) {
        const std::string want = content_for(name, round);
        if (data.size() == want.size() && std::equal(data.begin(), data.end(), want.begin())) return true;
    }
    return false;
}

TEST_F(Lib8Test, AReaderBesideThreeWritersSeesOnlySoundMembers) {
    // The writers' thousands of commits each sync the file, which on a disk
    // takes half of the run: the library is in memory-backed storage, where
    // the processes meet in the same file and locks as on a disk.
    const TempDir memory(TempDir::Storage::memory);
    const std::string lib_path = memory.file("test.lib");
    KvLibrary* lib = create_lib(lib_path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(add_member(lib, "steady", content_for("steady", 3)), 0);
    kv_lib_close(lib);
    // Set before the fork, so the writers inherit the same lock timing as the reader. The former
    // values are put back at the end for the tests that follow.
    const FlTiming saved = fl_set_timing(FlTiming{20000, 2, 1000, nullptr});
    // Three writers, each adding and removing members of its own until told to stop.
    const std::string stop_file = dir.file("stop");
    std::vector<pid_t> writers;
    for (int w = 0; w < 3; ++w) {
        pid_t pid = fork();
        if (pid == 0) {
            // Opened after the fork. A handle opened before it would share its file position and
            // lock state with the parent; for the same reason the parent closed its own above and
            // opens another after the forks.
            KvLibrary* own = open_lib(lib_path, LIB_OPEN_WRITE);
            int failures = own == nullptr ? 1 : 0;
            for (int round = 0; own != nullptr && !std::filesystem::exists(stop_file); ++round) {
                // Each writer has five names with its own number in front, w0_0 to w0_4 for the
                // first, so the writers share the file but not a member.
                const std::string name = "w" + std::to_string(w) + "_" + std::to_string(round % 5);
                if (round % 3 == 2) {
                    // Every third round deletes, and the member need not exist: round 2 deletes
                    // name 2 before anything was added under it, while round 5 deletes name 0 from
                    // round 0. A missing entry is therefore no failure.
                    if (kv_lib_member_delete(own, name.c_str()) != 0 && take_error(own) != LIB_ERR_NOENTRY) ++failures;
                } else if (add_member(own, name, content_for(name, round)) != 0) {
                    ++failures;
                    take_error(own);
                }
            }
            if (own != nullptr) kv_lib_close(own);
            // The result goes to the parent as the exit status, and _exit keeps the child from
            // running the rest of the test program.
            _exit(failures == 0 ? 0 : 1);
        }
        writers.push_back(pid);
    }
    lib = open_lib(lib_path, 0);
    ASSERT_NE(lib, nullptr);
    int members_read = 0;
    for (int round = 0; round < 200; ++round) {
        // Listed twice: the second listing reads the header again without a
        // read elsewhere in between, where bytes kept from the first would
        // hide a writer's commit.
        bool listed = false;
        member_names(lib, &listed);
        ASSERT_TRUE(listed) << "round " << round << ": error " << lib->error.code;
        usleep(2000);  // room for a writer's commit between the two
        const std::vector<std::string> names = member_names(lib, &listed);
        ASSERT_TRUE(listed) << "round " << round << ": error " << lib->error.code << " at " << lib->error.source << ":"
                            << lib->error.line;
        // No writer touches "steady", so a listing without it would mean that the reader saw a
        // directory in the middle of a change.
        ASSERT_NE(std::find(names.begin(), names.end(), "steady"), names.end());
        for (const std::string& name : names) {
            bool read_ok = false;
            const Bytes data = get_member(lib, name, &read_ok);
            if (!read_ok && kv_lib_error_get(lib, nullptr) == LIB_ERR_NOENTRY) {
                take_error(lib);  // removed since the listing
                continue;
            }
            ASSERT_TRUE(read_ok) << name << ": error " << lib->error.code;
            // A member may change between the listing and the read, so any round's content is
            // right, but it must be whole and must belong to this name.
            ASSERT_TRUE(content_is_right(name, data)) << name << " has " << data.size() << " bytes";
            ++members_read;
        }
    }
    kv_lib_close(lib);
    // The writers look for this file before each round and leave their loop once it exists. It
    // must be there before the waits below, or they would not end.
    dir.write("stop", std::string_view("stop"));
    for (pid_t pid : writers) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
    }
    fl_set_timing(saved);
    // "steady" alone gives 200 reads in 200 rounds, so a larger number proves that members of the
    // writers were read as well.
    EXPECT_GT(members_read, 200);
}

TEST_F(Lib8Test, EntriesOfAnotherSizeAreReadButNotWritten) {
    // A library whose file-info records are 90 bytes: built by widening every
    // directory slot of a library we wrote.
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "one", bytes_of("first")), 0);
    kv_lib_close(lib);
    StoredLibrary s = stored(path);
    const uint32_t dir_start = s.directory();
    const uint32_t dir_length = s.record_length(dir_start);
    // Everything up to the first slot: the directory's 12-byte record header and the two bytes of
    // its used-slot count stay as they are.
    Bytes widened(s.bytes.begin(), s.bytes.begin() + dir_start + 14);
    for (unsigned slot = 0; slot < 27; ++slot) {  // 27 * 90 + 14 fits the 2480 bytes
        Bytes info(s.bytes.begin() + s.info(slot), s.bytes.begin() + s.info(slot) + 82);
        widened.insert(widened.end(), info.begin(), info.end());
        // Eight more bytes per slot that mean nothing to this format. They are not zero, so
        // reading them as part of a known field or of the next slot would show.
        widened.insert(widened.end(), 8, 0xEE);
    }
    // Padded to the directory's old length, 27 * 90 + 14 = 2444 bytes growing to 2480. All units
    // behind it keep their offsets, and the map needs no change.
    widened.resize(dir_start + dir_length, 0);
    widened.insert(widened.end(), s.bytes.begin() + dir_start + dir_length, s.bytes.end());
    put16_at(widened, 34, 90);
    dir.write("test.lib", widened);

    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"one"}));
    EXPECT_EQ(get_member(lib, "one"), bytes_of("first"));
    // The open for writing succeeded, and the refusal comes with the change itself. Writing would
    // mean rebuilding entries with bytes whose meaning is not known.
    EXPECT_NE(put_member(lib, "two", bytes_of("x")), 0);
    EXPECT_EQ(take_error(lib), LIB_ERR_READONLY);
    kv_lib_close(lib);
    // The refused change has left no trace in the file, not even in the update counter.
    EXPECT_EQ(ost_test::read_file(path), widened);
}

// ---- Sharing and copying -------------------------------------------------------------

TEST_F(Lib8Test, AMemberCommittedByOneProcessIsSeenByAnother) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "mine", bytes_of("from the parent")), 0);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"mine"}));
    // The other process writes while this one keeps the library open.
    int result = run_child(0, [&]() {
        KvLibrary* other = open_lib(path, LIB_OPEN_WRITE);
        if (other == nullptr || member_names(other) != std::vector<std::string>{"mine"}) return false;
        bool ok = put_member(other, "theirs", bytes_of("from the child")) == 0 &&
                  put_member(other, "mine", bytes_of("changed by the child")) == 0;
        kv_lib_close(other);
        return ok;
    });
    ASSERT_GE(result, 0);
    bool listed = false;
    // The same handle listed just "mine" before. It has to notice the commit made by the other
    // process and read the directory again.
    EXPECT_EQ(member_names(lib, &listed), (std::vector<std::string>{"mine", "theirs"}));
    ASSERT_TRUE(listed) << lib->error.code << " at " << lib->error.source << ":" << lib->error.line << " detail " << lib->error.detail;
    EXPECT_EQ(get_member(lib, "theirs"), bytes_of("from the child"));
    EXPECT_EQ(get_member(lib, "mine"), bytes_of("changed by the child"));
    // And the other way round.
    ASSERT_EQ(put_member(lib, "later", bytes_of("parent again")), 0);
    result = run_child(0, [&]() {
        KvLibrary* other = open_lib(path, 0);
        bool ok = other != nullptr && get_member(other, "later") == bytes_of("parent again");
        kv_lib_close(other);
        return ok;
    });
    EXPECT_GE(result, 0);

    // A reservation made by a user of the other process holds here.
    auto as_bob = [&](int (*request)(KvLibrary*, const char*)) {
        return run_child(0, [&]() {
            KvLibrary* other = open_lib(path, LIB_OPEN_WRITE);
            if (other == nullptr) return false;
            kv_lib_user_set(other, "bob");
            bool ok = request(other, "mine") == 0;
            kv_lib_close(other);
            return ok;
        });
    };
    kv_lib_user_set(lib, "ann");
    ASSERT_GE(as_bob([](KvLibrary* l, const char* n) { return kv_lib_checkout(l, n, 0); }), 0);
    // Free, mine and other are judged from the user of this handle, which is ann. The reservation
    // reached it through the file.
    EXPECT_EQ(kv_lib_status_by_name(lib, "mine"), MEMBER_STATUS_OTHER);
    EXPECT_EQ(put_member(lib, "mine", bytes_of("ann's")), -1);
    EXPECT_EQ(take_error(lib), LIB_ERR_RESERVED);
    ASSERT_GE(as_bob(kv_lib_cancel), 0);
    EXPECT_EQ(kv_lib_status_by_name(lib, "mine"), MEMBER_STATUS_FREE);
    EXPECT_EQ(put_member(lib, "mine", bytes_of("ann's")), 0);
    // The cancel ended the reservation, so the check-in fails, the body returns false, and
    // run_child turns that into -2.
    EXPECT_EQ(as_bob(kv_lib_checkin), -2);  // bob holds nothing to check in
    kv_lib_close(lib);
}

TEST_F(Lib8Test, CopyingKeepsEveryMemberAndCompacts) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    for (int i = 0; i < 12; ++i) {
        // Sizes run from 1 byte for member0 to 1101 for member11, and each member is filled with
        // its own number, so contents cannot be confused in the copy.
        ASSERT_EQ(put_member(lib, "member" + std::to_string(i), Bytes(static_cast<size_t>(100 * i + 1), static_cast<uint8_t>(i))), 0);
    }
    // The larger content needs another unit, and the delete below gives up one more. Both leave
    // gaps in the source that the copy must not have.
    ASSERT_EQ(put_member(lib, "member3", Bytes(9000, 3)), 0);
    ASSERT_EQ(kv_lib_member_delete(lib, "member5"), 0);
    ASSERT_EQ(put_member(lib, std::string(36, 'L'), bytes_of("long")), 0);
    ASSERT_EQ(kv_lib_checkout(lib, "member7", 0), 0);  // a reservation travels too
    const std::string copy_path = dir.file("copy.lib");
    KvLibrary* copy = create_lib(copy_path);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(kv_lib_copy_to(lib, copy), 0);
    const std::vector<std::string> names = member_names(lib);
    EXPECT_EQ(member_names(copy), names);
    for (const auto& name : names) EXPECT_EQ(get_member(copy, name), get_member(lib, name)) << name;
    // The reservation is held by the user of both handles, so it shows as the user's own in the
    // copy.
    EXPECT_EQ(kv_lib_status_by_name(copy, "member7"), MEMBER_STATUS_MINE);
    kv_lib_close(copy);
    kv_lib_close(lib);
    EXPECT_LE(std::filesystem::file_size(copy_path), std::filesystem::file_size(path));

    copy = open_lib(copy_path, LIB_OPEN_WRITE);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(member_names(copy), names);
    KvLibStats stats{};
    ASSERT_EQ(kv_lib_stats(copy, &stats), 0);
    EXPECT_EQ(stats.free, 0);
    // A packed library has no spare room in its directory, so the first change after the copy has
    // to make some without harm to the members already there.
    ASSERT_EQ(put_member(copy, "member5", bytes_of("back")), 0);
    EXPECT_EQ(get_member(copy, "member3"), Bytes(9000, 3));
    kv_lib_close(copy);
}

TEST_F(Lib8Test, AnEmptyLibraryCopies) {
    KvLibrary* lib = create_lib(path);
    KvLibrary* copy = create_lib(dir.file("copy.lib"));
    ASSERT_NE(lib, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(kv_lib_copy_to(lib, copy), 0);
    EXPECT_TRUE(member_names(copy).empty());
    // The empty copy has a directory with one slot, 82 + 14 = 96 bytes. The first member must go
    // in although nothing was there to copy.
    EXPECT_EQ(put_member(copy, "first", bytes_of("1")), 0);
    EXPECT_EQ(get_member(copy, "first"), bytes_of("1"));
    kv_lib_close(copy);
    kv_lib_close(lib);
}

}  // namespace

namespace {

// Rounds up to the next multiple of 16, the grain of all units: 16 stays 16, and 17 becomes 32.
uint32_t unit_round(uint32_t n) { return (n + 15) & ~15u; }

// A member's data unit and its file-info record, byte for byte, for names and
// sizes that leave every amount of slack.
TEST_F(Lib8Test, AMembersUnitAndEntryHaveTheStoredLayout) {
    struct Case {
        const char* what;
        std::string name;
        size_t size;
    };
    // The unit is round16(name + size + 15). "a" with nothing gives 16 and no slack, "ab" 17 of 32
    // and slack 15, "m" with 30 bytes 46 of 48 and slack 2, and the long name 155 of 160 and slack
    // 5.
    const Case cases[] = {
        {"empty, no slack", "a", 0},
        {"empty, slack 15", "ab", 0},
        {"one byte", "abc", 1},
        {"slack 2", "m", 30},
        {"name of 40", std::string(40, 'q'), 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with a new file, so its member lies in slot 0 and nothing is left from
        // the case before.
        std::remove(path.c_str());
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        Bytes data(c.size);
        // Neighbouring bytes differ by 7, so content shifted by a byte would not compare equal.
        for (size_t i = 0; i < c.size; ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
        const int32_t before = lib_time_now();
        ASSERT_EQ(put_member(lib, c.name, data), 0);
        // Copied before the close, since the name lives in the handle.
        const std::string user = lib->user_name;
        kv_lib_close(lib);

        const StoredLibrary s = stored(path);
        const size_t info = s.info(0);
        const uint32_t nl = static_cast<uint32_t>(c.name.size());
        EXPECT_EQ(u16_at(s.bytes, s.directory() + 12), 1u);  // used-slot count
        EXPECT_EQ(u16_at(s.bytes, info), nl);
        // The field has 32 bytes, filled up with zeros for a shorter name. A longer one is cut
        // here, and the length before it still gives the full 40.
        Bytes stored_name(32, 0);
        std::copy_n(c.name.begin(), std::min<size_t>(nl, 32), stored_name.begin());
        EXPECT_EQ(Bytes(s.bytes.begin() + info + 2, s.bytes.begin() + info + 34), stored_name);
        EXPECT_EQ(s.bytes[info + 34], OBJ_BINARY);
        EXPECT_EQ(u32_at(s.bytes, info + 38), c.size);
        Bytes stored_user(8, 0);
        std::copy(user.begin(), user.end(), stored_user.begin());
        // Two stamps of 12 bytes, at 42 and 54: eight for the user and four for the time. The
        // third, at 66, is the reservation and is empty.
        for (size_t stamp : {size_t{42}, size_t{54}}) {
            EXPECT_EQ(Bytes(s.bytes.begin() + info + stamp, s.bytes.begin() + info + stamp + 8), stored_user);
            const int32_t time = static_cast<int32_t>(u32_at(s.bytes, info + stamp + 8));
            EXPECT_GE(time, before);
            EXPECT_LE(time, lib_time_now());
        }
        EXPECT_EQ(Bytes(s.bytes.begin() + info + 66, s.bytes.begin() + info + 74), Bytes(8, 0));  // not reserved
        const uint32_t serial = u32_at(s.bytes, info + 78);
        // A new library starts with counter 1, so a member written later has a larger serial, and
        // none can be ahead of the counter.
        EXPECT_GT(serial, 1u);
        EXPECT_LE(serial, s.counter());

        const uint32_t entry = s.map_entry(u16_at(s.bytes, info + 36));
        ASSERT_EQ(entry & 15, 4u);
        const uint32_t unit = entry & ~15u;
        // The 15 are the record header's 12 bytes, two for the name length and one for the slack.
        // Name and content follow without a gap.
        const uint32_t length = unit_round(nl + static_cast<uint32_t>(c.size) + 15);
        EXPECT_EQ(s.bytes[unit], 4);
        EXPECT_EQ(s.record_length(unit), length);
        EXPECT_EQ(u16_at(s.bytes, unit + 12), nl);
        const uint32_t slack = length - (nl + static_cast<uint32_t>(c.size) + 15);
        // The slack tells how many bytes at the end of the unit are filler. The record length is
        // rounded, so the content's size can be worked out from length, name length and slack
        // alone.
        EXPECT_EQ(s.bytes[unit + 14], slack);
        EXPECT_EQ(std::string(s.bytes.begin() + unit + 15, s.bytes.begin() + unit + 15 + nl), c.name);
        EXPECT_EQ(Bytes(s.bytes.begin() + unit + 15 + nl, s.bytes.begin() + unit + 15 + nl + c.size), data);
        EXPECT_EQ(Bytes(s.bytes.begin() + unit + length - slack, s.bytes.begin() + unit + length), Bytes(slack, 0));
    }
}

// A created entry before its content, and the slot a delete leaves.
TEST_F(Lib8Test, ACreatedEntryAndADeletedSlotAreStoredSo) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "first", bytes_of("one")), 0);
    ASSERT_NE(kv_lib_member_create(lib, "second"), nullptr);
    // Both steps are checked with the handle open, so the file shows what each has committed and
    // not what a close might add.
    StoredLibrary s = stored(path);
    EXPECT_EQ(u16_at(s.bytes, s.directory() + 12), 2u);
    const size_t info = s.info(1);
    EXPECT_EQ(u16_at(s.bytes, info), 6u);
    // An entry without content has the unknown type, the mark for new and size 0, yet already owns
    // a unit that holds its name.
    EXPECT_EQ(s.bytes[info + 34], MEMBER_TYPE_UNKNOWN);
    EXPECT_EQ(s.bytes[info + 35], MEMBER_NEW);
    EXPECT_EQ(u32_at(s.bytes, info + 38), 0u);
    const uint32_t unit = s.map_entry(u16_at(s.bytes, info + 36)) & ~15u;
    EXPECT_EQ(s.record_length(unit), 32u);  // round16(6 + 15)
    EXPECT_EQ(u16_at(s.bytes, unit + 12), 6u);
    EXPECT_EQ(s.bytes[unit + 14], 11);
    EXPECT_EQ(std::string(s.bytes.begin() + unit + 15, s.bytes.begin() + unit + 21), "second");

    ASSERT_EQ(kv_lib_member_delete(lib, "first"), 0);
    s = stored(path);
    // A delete clears the slot in place. The entry behind it does not move up, so slot 1 remains
    // the place of "second".
    EXPECT_EQ(Bytes(s.bytes.begin() + s.info(0), s.bytes.begin() + s.info(0) + 82), Bytes(82, 0));
    EXPECT_EQ(u16_at(s.bytes, s.directory() + 12), 2u);  // one more than the highest occupied slot
    kv_lib_close(lib);
}

// A damage with the exact code it has to give, stricter than the range that DamageCase accepts.
// The names are compared just for cases whose listing is expected to work.
struct StoredDamage {
    const char* what;
    std::function<void(Bytes&, const StoredLibrary&)> damage;
    int want_code;                      // recorded by the first listing
    std::vector<std::string> want_names;  // when the listing works
};

TEST_F(Lib8Test, EachInconsistencyOfTheMapOrDirectoryIsAFormatError) {
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "alpha", bytes_of("alpha data")), 0);
    ASSERT_EQ(put_member(lib, "beta", Bytes(300, 'b')), 0);
    kv_lib_close(lib);
    const StoredLibrary good = stored(path);
    // The map entry of a unit, found by its kind or by a directory slot.
    auto entry_of_kind = [&](unsigned kind) {
        for (unsigned i = 0; i < good.map_slots(); ++i) {
            if ((good.map_entry(i) & 15) == kind) return static_cast<size_t>(good.map_offset() + 16 + 4 * i);
        }
        return size_t{0};
    };
    auto index_of_kind = [&](unsigned kind) { return (entry_of_kind(kind) - good.map_offset() - 16) / 4; };
    // Alpha was written first and has slot 0, and beta has slot 1. The slot's map index leads to
    // the offset of its map entry.
    auto entry_of_slot = [&](unsigned slot) {
        return static_cast<size_t>(good.map_offset() + 16 + 4 * u16_at(good.bytes, good.info(slot) + 36));
    };
    auto unit_of_slot = [&](unsigned slot) { return good.map_entry(u16_at(good.bytes, good.info(slot) + 36)) & ~15u; };
    // Replaces the low four bits and keeps the start, so the unit stays where it is and just its
    // kind is wrong.
    auto set_kind = [](Bytes& b, size_t entry, unsigned kind) { put32_at(b, entry, (u32_at(b, entry) & ~15u) | kind); };
    // Offset 18 is the library header's length field. With 20 the header ends at 12 + 20 = 32, a
    // proper start for a unit, so the missing data are the fault; with 40 it ends at 52, which is
    // no multiple of 16.
    const StoredDamage cases[] = {
        {"library header of another type", [](Bytes& b, const StoredLibrary&) { b[12] = 101; }, LIB_ERR_FORMAT, {}},
        {"library header with 8 data bytes", [](Bytes& b, const StoredLibrary&) { put32_at(b, 18, 20); },
         LIB_ERR_FORMAT, {}},
        {"first unit at no multiple of 16", [](Bytes& b, const StoredLibrary&) { put32_at(b, 18, 40); },
         LIB_ERR_FORMAT, {}},
        {"map unit away from the map offset",
         [&](Bytes& b, const StoredLibrary& s) { put32_at(b, entry_of_kind(1), (s.map_offset() + 16) | 1); },
         LIB_ERR_FORMAT, {}},
        {"directory record of another type", [](Bytes& b, const StoredLibrary& s) { b[s.directory()] = 3; },
         LIB_ERR_FORMAT, {}},
        {"second directory unit", [&](Bytes& b, const StoredLibrary&) { set_kind(b, entry_of_slot(0), 2); },
         LIB_ERR_FORMAT, {}},
        {"two configuration-management units",
         [&](Bytes& b, const StoredLibrary&) {
             // A library has at most one unit of kind 3. Both members' units are turned into that
             // kind to make two.
             set_kind(b, entry_of_slot(0), 3);
             set_kind(b, entry_of_slot(1), 3);
         },
         LIB_ERR_FORMAT, {}},
        {"entry naming the directory unit",
         [&](Bytes& b, const StoredLibrary& s) { put16_at(b, s.info(0) + 36, static_cast<unsigned>(index_of_kind(2))); },
         LIB_ERR_FORMAT, {}},
        {"first unit after the end of the header",
         [&](Bytes& b, const StoredLibrary&) { put32_at(b, entry_of_kind(2), 64 | 2); }, LIB_ERR_FORMAT, {}},
        {"size pending, data record naming another length",
         [&](Bytes& b, const StoredLibrary& s) {
             // With this mark set, the size comes from the data record, so that record is checked
             // while the directory is read. The listing fails without any read of the content.
             b[s.info(0) + 35] |= MEMBER_SIZE_PENDING;
             put16_at(b, unit_of_slot(0) + 12, 4);
         },
         LIB_ERR_FORMAT, {}},
        {"size pending, data record of another kind",
         [&](Bytes& b, const StoredLibrary& s) {
             b[s.info(0) + 35] |= MEMBER_SIZE_PENDING;
             b[unit_of_slot(0)] = 5;
         },
         LIB_ERR_FORMAT, {}},
        {"size pending, data record naming another member",
         [&](Bytes& b, const StoredLibrary& s) {
             b[s.info(0) + 35] |= MEMBER_SIZE_PENDING;
             b[unit_of_slot(0) + 15] = 'A';
         },
         LIB_ERR_FORMAT, {}},
        {"entry whose unit is free space",
         [&](Bytes& b, const StoredLibrary&) {
             // The map and the record agree that this is free space, so the map is in order and
             // the entry is merely stale. It is dropped and beta still listed, unlike an entry
             // that names the directory's unit.
             set_kind(b, entry_of_slot(0), 5);
             b[unit_of_slot(0)] = 5;
         },
         LIB_ERR_NONE, {"beta"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good.bytes;
        c.damage(b, good);
        dir.write("test.lib", b);
        lib = open_lib(path, 0);
        ASSERT_NE(lib, nullptr);
        bool ok = false;
        const std::vector<std::string> names = member_names(lib, &ok);
        // Asked before anything else uses the handle, so it is the code that the listing recorded.
        EXPECT_EQ(kv_lib_error_get(lib, nullptr), c.want_code);
        if (c.want_code == LIB_ERR_NONE) {
            EXPECT_TRUE(ok);
            EXPECT_EQ(names, c.want_names);
        } else {
            EXPECT_FALSE(ok);
            EXPECT_EQ(kv_lib_member_lookup(lib, "beta"), nullptr);  // blocked
        }
        kv_lib_close(lib);
    }
}

// A compacted copy: the directory first, the map after it, then the member
// units in the source's order and the configuration-management unit, packed.
TEST_F(Lib8Test, ACompactedCopyHasTheStoredLayout) {
    struct Case {
        const char* what;
        std::function<void(KvLibrary*)> fill;
        unsigned members;
        bool cm;
    };
    const Case cases[] = {
        {"empty", [](KvLibrary*) {}, 0, false},
        {"members written, deleted and rewritten",
         [](KvLibrary* lib) {
             // The delete and the rewrite leave the members' units out of step with the order of
             // their names, which lets the check tell unit order from name order.
             ASSERT_EQ(put_member(lib, "a", bytes_of("first a")), 0);
             ASSERT_EQ(put_member(lib, "b", Bytes(500, 'b')), 0);
             ASSERT_EQ(put_member(lib, "c", bytes_of("c")), 0);
             ASSERT_EQ(kv_lib_member_delete(lib, "b"), 0);
             ASSERT_EQ(put_member(lib, "a", Bytes(40, 'a')), 0);
         },
         2, false},
        {"with a configuration-management string",
         [](KvLibrary* lib) {
             ASSERT_EQ(put_member(lib, "z", bytes_of("zz")), 0);
             ASSERT_EQ(kv_lib_cm_set(lib, "tool -b"), 0);
         },
         1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        const std::string target_path = dir.file("copy.lib");
        std::remove(target_path.c_str());
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        c.fill(lib);
        KvLibrary* target = create_lib(target_path);
        ASSERT_NE(target, nullptr);
        ASSERT_EQ(kv_lib_copy_to(lib, target), 0);
        kv_lib_close(target);
        kv_lib_close(lib);

        // Read after the source was closed and compared unit by unit, so the copy is measured
        // against the source's own bytes.
        const StoredLibrary source = stored(path);
        // The source's member and configuration-management units in start order.
        std::vector<std::pair<uint32_t, unsigned>> units;  // start, kind
        for (unsigned i = 0; i < source.map_slots(); ++i) {
            const uint32_t e = source.map_entry(i);
            if ((e & 15) == 4) units.emplace_back(e & ~15u, 4);
        }
        // Sorted by start, the order in which the copy has to place the member units. The unit of
        // kind 3 is appended after the sort, since it goes last wherever it lay in the source.
        std::sort(units.begin(), units.end());
        if (c.cm) units.emplace_back(source.unit_of_kind(3), 3);
        ASSERT_EQ(units.size(), c.members + (c.cm ? 1u : 0u));

        const StoredLibrary copy = stored(target_path);
        // A new library has counter 1, and the whole copy counts as one change, however many
        // members it has.
        EXPECT_EQ(copy.counter(), 2u);
        // As many slots as members, but at least one: 96 bytes for the empty library and round16(2
        // * 82 + 14) = 192 for two members.
        const uint32_t dir_length = unit_round(std::max(c.members, 1u) * 82 + 14);
        const uint32_t map_start = 48 + dir_length;
        // One entry for the directory, one for the map and one for each unit. Two units give 4 * 4
        // + 16 = 32, none gives 24, which is also rounded to 32.
        const uint32_t map_length = unit_round(static_cast<uint32_t>(2 + units.size()) * 4 + 16);
        EXPECT_EQ(copy.map_offset(), map_start);
        EXPECT_EQ(copy.map_entry(0), 48u | 2);
        EXPECT_EQ(copy.map_entry(1), map_start | 1);
        EXPECT_EQ(copy.bytes[48], 2);
        EXPECT_EQ(copy.record_length(48), dir_length);
        EXPECT_EQ(u16_at(copy.bytes, 48 + 12), c.members);
        EXPECT_EQ(copy.bytes[map_start], 1);
        EXPECT_EQ(copy.record_length(map_start), map_length);
        // Runs along with the units. Each must start exactly where the one before it ended, so a
        // gap anywhere shows.
        uint32_t at = map_start + map_length;
        for (unsigned i = 0; i < units.size(); ++i) {
            SCOPED_TRACE(i);
            const auto [from, kind] = units[i];
            const uint32_t length = source.record_length(from);
            // The first two map entries belong to the directory and the map, so unit i has entry 2
            // + i. The start is new and the kind is kept.
            EXPECT_EQ(copy.map_entry(2 + i), at | kind);
            ASSERT_LE(at + length, copy.bytes.size());
            EXPECT_EQ(Bytes(copy.bytes.begin() + at, copy.bytes.begin() + at + length),
                      Bytes(source.bytes.begin() + from, source.bytes.begin() + from + length));
            if (kind == 4) {
                // Slot i names map entry 2 + i, so the directory's slots follow the units too. The
                // unit of kind 3 has no slot, and as it comes last it does not shift the others.
                EXPECT_EQ(u16_at(copy.bytes, copy.info(i) + 36), 2 + i);  // slots in unit order
            }
            at += length;
        }
        // Entries that exist through rounding alone stay zero; the empty library has four entries
        // and uses two.
        for (unsigned i = 2 + static_cast<unsigned>(units.size()); i < copy.map_slots(); ++i) EXPECT_EQ(copy.map_entry(i), 0u);
        EXPECT_EQ(copy.trailer(), at);
        EXPECT_EQ(copy.bytes.size(), at + 6u);
        EXPECT_EQ(Bytes(copy.bytes.end() - 6, copy.bytes.end()), (Bytes{255, 0, 0, 6, 0, 0}));
    }
}

}  // namespace

namespace {

// The allocation map grows at a commit when fewer than eleven of its slots are
// unused: to (round16((u * 4 / 3 + 10) * 4 + 16) - 16) / 4 slots for u units.
TEST_F(Lib8Test, TheMapGrowsWhenItsSlotsRunShort) {
    struct Case {
        const char* what;
        int members;     // written, then compacted into a copy (0: a new library)
        uint32_t want;   // map record length after the change
        unsigned want_units;
    };
    // For six units the rule gives 6 * 4 / 3 + 10 = 18 entries, 18 * 4 + 16 = 88 bytes, rounded to
    // 96 and so 20 slots. For 43 units it gives 67 entries, 284 bytes, rounded to 288 and so 68
    // slots.
    const Case cases[] = {
        // 64 slots, 4 units: no growth; the map moves to a new unit.
        {"new library", 0, 272, 4},
        // Copy: 5 units in 8 slots. The string's unit makes 6: grows to 20.
        {"six units in eight slots", 3, 96, 7},
        // Copy: 42 units in 44 slots. The string's unit makes 43: grows to 68.
        {"43 units in 44 slots", 40, 288, 44},
        // Copy: 4 units in 4 slots. No slot for the string's unit: the map
        // grows first, to 16 slots; at the string's commit 6 units grow it to 20.
        {"a full map", 2, 96, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(path.c_str());
        KvLibrary* lib = create_lib(path);
        ASSERT_NE(lib, nullptr);
        for (int i = 0; i < c.members; ++i) ASSERT_EQ(put_member(lib, "m" + std::to_string(100 + i), bytes_of("x")), 0);
        kv_lib_close(lib);
        std::string target = path;
        // A new library has 64 map slots, far from short. The compacted copy has as many as its
        // units need, which brings the map close to its limit with few members.
        if (c.members > 0) {
            target = dir.file("packed.lib");
            std::remove(target.c_str());
            compacted(dir, path, "packed.lib");
        }
        const StoredLibrary before = stored(target);
        lib = open_lib(target, LIB_OPEN_WRITE);
        ASSERT_NE(lib, nullptr);
        if (c.members == 0) ASSERT_EQ(put_member(lib, "one", bytes_of("1")), 0);
        else ASSERT_EQ(kv_lib_cm_set(lib, "tool"), 0);
        kv_lib_close(lib);
        const StoredLibrary after = stored(target);
        EXPECT_EQ(after.record_length(after.map_offset()), c.want);
        // The rounding to 16 bytes can add slots beyond those asked for, so the number is worked
        // out from the record's length.
        EXPECT_EQ(after.map_slots(), (c.want - 16) / 4);
        unsigned units = 0;
        // Units of free space have entries as well and are counted, such as the one left by the
        // old map.
        for (unsigned i = 0; i < after.map_slots(); ++i) units += after.map_entry(i) != 0 ? 1 : 0;
        EXPECT_EQ(units, c.want_units);
        // Each commit here puts the map into another unit, even where it does not grow, so the old
        // one is intact until the header points to the new.
        EXPECT_GT(after.map_offset(), before.map_offset());
    }
}

}  // namespace

namespace {

// A full directory grows to 64 slots, and from 64 members on by a quarter.
TEST_F(Lib8Test, AFullDirectoryGrowsByItsRule) {
    struct Case {
        int members;         // entries that fill the directory
        uint32_t want;       // the new directory record's length
    };
    // The second and third cases add a quarter: 64 + 16 = 80 slots and 80 + 20 = 100. Rounding the
    // record to 16 bytes leaves no room for a further slot in any of the three.
    const Case cases[] = {
        {30, 5264},   // round16(64 * 82 + 14)
        {64, 6576},   // round16(80 * 82 + 14)
        {80, 8224},   // round16(100 * 82 + 14)
    };
    // One library serves all cases, with the count of entries carried along: each case fills the
    // directory that the one before it made. The handle stays open, since entries without content
    // would be dropped by the next process.
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    int made = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        for (; made < c.members; ++made) ASSERT_NE(kv_lib_member_create(lib, ("m" + std::to_string(1000 + made)).c_str()), nullptr);
        const uint32_t before = stored(path).directory();
        // One entry more than the directory holds. The postfix increment counts it, so the next
        // case goes on with the name after it.
        ASSERT_NE(kv_lib_member_create(lib, ("m" + std::to_string(1000 + made++)).c_str()), nullptr);
        const StoredLibrary s = stored(path);
        EXPECT_NE(s.directory(), before);
        EXPECT_EQ(s.record_length(s.directory()), c.want);
        EXPECT_EQ(u16_at(s.bytes, s.directory() + 12), static_cast<unsigned>(c.members + 1));
        // The old directory lies in free space.
        uint32_t covering = 0;
        // Adjoining free units may form one larger unit, so the old directory need not be the
        // start of one. The search asks for a free unit whose range contains its start.
        for (unsigned i = 0; i < s.map_slots(); ++i) {
            const uint32_t e = s.map_entry(i);
            if ((e & 15) == 5 && (e & ~15u) <= before && before < (e & ~15u) + s.record_length(e & ~15u)) covering = e;
        }
        EXPECT_NE(covering, 0u);
    }
    kv_lib_close(lib);
}

}  // namespace
