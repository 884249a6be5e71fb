// Library files in format 8: how freed allocation units are reused.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "test_lib_support.h"

using namespace lib_test;
using ost_test::TempDir;

namespace {

class Lib8UnitTest : public ::testing::Test {
protected:
    void SetUp() override { kv_lib8_register(); }
    TempDir dir;
    std::string path = dir.file("test.lib");
};

// The start of the data unit of the member named name (short names only), or 0.
uint32_t unit_of(const StoredLibrary& s, const std::string& name) {
    const unsigned used = u16_at(s.bytes, s.directory() + 12);
    for (unsigned slot = 0; slot < used; ++slot) {
        const size_t info = s.info(slot);
        if (u16_at(s.bytes, info) != name.size()) continue;
        if (std::memcmp(s.bytes.data() + info + 2, name.data(), name.size()) != 0) continue;
        return s.map_entry(u16_at(s.bytes, info + 36)) & ~15u;
    }
    return 0;
}

TEST_F(Lib8UnitTest, AFreedUnitWaitsForTheCommitThenIsTakenWholeOrSplit) {
    // Three members of one unit size (round16(1 + 100 + 15) = 128), packed.
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    for (const char* name : {"b", "a", "z"}) ASSERT_EQ(put_member(lib, name, Bytes(100, name[0])), 0);
    KvLibrary* copy = create_lib(dir.file("packed.lib"));
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(kv_lib_copy_to(lib, copy), 0);
    kv_lib_close(copy);
    kv_lib_close(lib);
    const std::string packed = dir.file("packed.lib");
    const StoredLibrary before = stored(packed);
    const uint32_t a_start = unit_of(before, "a");
    ASSERT_NE(a_start, 0u);
    ASSERT_EQ(before.record_length(a_start), 128u);
    // "a" lies between two members: its space cannot merge with the map's.
    ASSERT_NE(a_start, before.map_offset() + before.record_length(before.map_offset()));
    ASSERT_NE(a_start + 128, before.trailer());

    // Deleting "a" frees its unit; the map the same commit rewrites does not
    // go there although it would fit, but after the end of the file.
    lib = open_lib(packed, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(kv_lib_member_delete(lib, "a"), 0);
    const StoredLibrary deleted = stored(packed);
    EXPECT_GE(deleted.map_offset(), before.trailer());
    EXPECT_LT(deleted.record_length(deleted.map_offset()), 128u);
    EXPECT_EQ(deleted.bytes[a_start], 5);
    EXPECT_EQ(deleted.record_length(a_start), 128u);

    // After the commit, new data of the same rounded size take it whole.
    ASSERT_EQ(put_member(lib, "b", Bytes(100, 'B')), 0);
    const StoredLibrary rewritten = stored(packed);
    EXPECT_EQ(unit_of(rewritten, "b"), a_start);
    EXPECT_EQ(rewritten.bytes[a_start], 4);
    EXPECT_EQ(rewritten.record_length(a_start), 128u);

    // Smaller data split the first free unit that is large enough: their
    // unit at its start, the rest a unit of its own right after it (free
    // space, which the same commit's new map may take in turn).
    ASSERT_EQ(put_member(lib, "z", Bytes(40, 'Z')), 0);  // round16(1 + 40 + 15) = 64
    const StoredLibrary split = stored(packed);
    const uint32_t z_start = unit_of(split, "z");
    ASSERT_NE(z_start, 0u);
    EXPECT_EQ(rewritten.bytes[z_start], 5);
    EXPECT_GT(rewritten.record_length(z_start), 64u);
    EXPECT_EQ(split.bytes[z_start], 4);
    EXPECT_EQ(split.record_length(z_start), 64u);
    const uint8_t tail_kind = split.bytes[z_start + 64];
    EXPECT_TRUE(tail_kind == 5 || tail_kind == 1) << int{tail_kind};
    kv_lib_close(lib);

    lib = open_lib(packed, 0);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(member_names(lib), (std::vector<std::string>{"b", "z"}));
    EXPECT_EQ(get_member(lib, "b"), Bytes(100, 'B'));
    EXPECT_EQ(get_member(lib, "z"), Bytes(40, 'Z'));
    kv_lib_close(lib);
}

}  // namespace

namespace {

// The sub byte of the file header (byte 9) and what an open makes of it.
struct SubByteCase {
    const char* what;
    int sub;
    int open_mode;
    int want_warning;   // error block after the open
    int want_file_mode; // the library file's mode afterwards
    bool want_marked;   // user flag "marked read-only"
};

TEST_F(Lib8UnitTest, TheSubByteDecidesLockingAndWriting) {
    const SubByteCase cases[] = {
        {"ordinary, for writing", 0, LIB_OPEN_WRITE, LIB_ERR_NONE, KV_MODE_WRITE | KV_MODE_LOCK, false},
        {"ordinary, for reading", 0, 0, LIB_ERR_NONE, KV_MODE_LOCK, false},
        {"marked read-only, for writing", 3, LIB_OPEN_WRITE, LIB_ERR_READONLY, 0, true},
        {"marked read-only, for reading", 3, 0, LIB_ERR_NONE, 0, true},
        {"lock files", 4, LIB_OPEN_WRITE, LIB_ERR_NONE, KV_MODE_WRITE | KV_MODE_LOCK | KV_MODE_LOCK_FILES, false},
    };
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("content")), 0);
    kv_lib_close(lib);
    const Bytes image = ost_test::read_file(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = image;
        b[9] = static_cast<uint8_t>(c.sub);
        dir.write("test.lib", b);
        KvLibError error{};
        lib = open_lib(path, c.open_mode, &error);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(error.code, c.want_warning);
        EXPECT_EQ(kv_file_mode(lib->file), c.want_file_mode);
        EXPECT_EQ((kv_lib_flags(lib, LIB_FLAGS_GET, 0) & LIB_USER_MARKED_RO) != 0, c.want_marked);
        EXPECT_EQ(get_member(lib, "m"), bytes_of("content"));
        const bool writable = (c.want_file_mode & KV_MODE_WRITE) != 0;
        EXPECT_EQ(kv_lib_member_create(lib, "new") != nullptr, writable);
        if (!writable) {
            EXPECT_EQ(take_error(lib), LIB_ERR_READONLY);
        }
        kv_lib_close(lib);
    }
}

TEST_F(Lib8UnitTest, ALibraryCreatedWithLockFilesSaysSoInItsHeader) {
    KvLibrary* lib = open_lib(path, LIB_OPEN_WRITE | LIB_OPEN_CREATE | LIB_OPEN_LOCK | LIB_OPEN_EXT_LOCKS);
    ASSERT_NE(lib, nullptr);
    kv_lib_close(lib);
    Bytes b = ost_test::read_file(path);
    EXPECT_EQ(b[9], 4);
    // Opened without asking for lock files, it uses them all the same.
    lib = open_lib(path, LIB_OPEN_WRITE);
    ASSERT_NE(lib, nullptr);
    EXPECT_NE(kv_file_mode(lib->file) & KV_MODE_LOCK_FILES, 0);
    kv_lib_close(lib);
    std::remove(path.c_str());
    lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    kv_lib_close(lib);
    EXPECT_EQ(ost_test::read_file(path)[9], 0);
}

}  // namespace

namespace {

struct CmUnitCase {
    size_t length;        // of the configuration-management string
    long unit;            // its unit: round16(length + 12)
};

TEST_F(Lib8UnitTest, TheConfigurationManagementStringsUnitIsCountedAsItsText) {
    // Texts that fill their unit to the last byte (4, 20) and texts followed by
    // zero bytes (3, 10, 33): either way the text is the content.
    const CmUnitCase cases[] = {{3, 16}, {4, 16}, {10, 32}, {20, 32}, {33, 48}};
    KvLibrary* lib = create_lib(path);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(put_member(lib, "m", bytes_of("member")), 0);
    KvLibStats plain{};
    ASSERT_EQ(kv_lib_stats(lib, &plain), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'c');
        for (size_t i = 0; i < c.length; ++i) text[i] = static_cast<char>('a' + i % 26);
        ASSERT_EQ(kv_lib_cm_set(lib, text.c_str()), 0);
        char back[400];
        EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_CM, back, sizeof back), text.c_str());
        EXPECT_NE(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CM, 0);
        KvLibStats s{};
        ASSERT_EQ(kv_lib_stats(lib, &s), 0);
        EXPECT_EQ(s.content, plain.content + static_cast<long>(c.length));
        const StoredLibrary now = stored(path);
        EXPECT_EQ(now.record_length(now.unit_of_kind(3)), static_cast<uint32_t>(c.unit));
        EXPECT_EQ(s.content + s.free + s.overhead + s.index_used + s.index_unused, static_cast<long>(now.bytes.size()));
    }
    ASSERT_EQ(kv_lib_cm_set(lib, nullptr), 0);
    EXPECT_EQ(stored(path).unit_of_kind(3), 0u);
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0) & LIB_STATUS_CM, 0);
    kv_lib_close(lib);
}

}  // namespace
