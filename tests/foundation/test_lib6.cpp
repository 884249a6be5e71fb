// Library files in format 6, read only: both layouts, member types and sizes,
// stamps, deleted and doubled members, the configuration-management record, the
// statistics, the refused writes, and damaged directories.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "foundation/lib6.h"
#include "support/lib6writer.h"
#include "support/objwriter.h"
#include "test_lib_support.h"

using namespace lib_test;
using ost_test::BeBytes;
using ost_test::Lib6Member;
using ost_test::ObjWriter;
using ost_test::TempDir;

namespace {

// The data of an object file of the given kind (a screen, a Zel module, ...).
Bytes object_of(unsigned kind, size_t body = 20) {
    // The file header carries the kind, which is what lets a reader find a member's type from its
    // data alone. The single record of filler only gives the object some length.
    ObjWriter w;
    w.header(0x0752, kind).record(1, 0, 0, BeBytes().fill(body, 'x')).end();
    return w.bytes();
}

// Opens library images from real files and closes them after the test. Tests may hold several
// libraries at once, since each image gets a file of its own and each library stays open until
// TearDown.
class Lib6Test : public ::testing::Test {
protected:
    // Runs before each test, so within one process the drivers are registered repeatedly and
    // registration has to tolerate that.
    void SetUp() override {
        kv_lib8_register();
        kv_lib6_register();
    }
    void TearDown() override {
        // Runs before the members are destroyed, so the libraries are closed while the temporary
        // directory still exists.
        for (KvLibrary* lib : opened) kv_lib_close(lib);
    }

    // Writes the image and opens it with mode; null on failure (*error filled).
    KvLibrary* open_image(const Bytes& image, int mode = 0, KvLibError* error = nullptr) {
        // The counter gives each image a new name; reusing one would overwrite a file that an
        // earlier library in the same test still has open.
        const std::string path = dir.write("old" + std::to_string(++count) + ".lib", image);
        // Takes the error when the caller passes none, so the open call gets a valid place to
        // write in either case.
        KvLibError scratch{};
        KvLibrary* lib = kv_lib_open_path(path.c_str(), mode, error != nullptr ? error : &scratch);
        // Only successful opens are kept, so TearDown has no null entries to close.
        if (lib != nullptr) opened.push_back(lib);
        return lib;
    }

    static KvLibMember* member(KvLibrary* lib, const char* name) { return kv_lib_member_lookup(lib, name); }

    static std::vector<std::string> listing(KvLibrary* lib) {
        std::vector<std::string> names;
        // The loop below treats a null iterator as an empty listing.
        KvEntryIterator* it = kv_lib_entries_new(lib, OBJ_ANY);
        while (KvLibMember* m = it != nullptr ? kv_lib_entries_next(it) : nullptr) names.emplace_back(m->name);
        // The names were copied into strings during the loop, so the list does not depend on the
        // iterator or its members any more.
        kv_lib_entries_free(it);
        return names;
    }

    TempDir dir;
    int count = 0;
    std::vector<KvLibrary*> opened;
};

// The high byte alone does not decide the layout: 0x0601 is indexed, 0x0600 is made of records,
// and 0x0602 is refused although it lies right next to them.
TEST_F(Lib6Test, AVersionWordChoosesTheLayoutOrIsRefused) {
    const std::vector<Lib6Member> members = {{"menu", object_of(OBJ_MENU)}, {"notes", bytes_of("plain text")}};
    struct Case {
        const char* what;
        Bytes image;
    };
    const Case cases[] = {
        {"indexed without types (0x05xx)", ost_test::lib6_indexed(members, false)},
        {"indexed with types (0x0601)", ost_test::lib6_indexed(members, true)},
        {"record layout (0x0600)", ost_test::lib6_records({{"menu", object_of(OBJ_MENU), OBJ_MENU},
                                                           {"notes", bytes_of("plain text"), OBJ_BINARY}})},
        {"record layout (0x07xx, library version 0)",
         ost_test::lib6_records({{"notes", bytes_of("plain text"), OBJ_BINARY}, {"menu", object_of(OBJ_MENU), OBJ_MENU}},
                                "", 0x0752)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvLibrary* lib = open_image(c.image);
        ASSERT_NE(lib, nullptr);
        // The listing is sorted by name. The last image stores "notes" before "menu" and must
        // still give this order.
        EXPECT_EQ(listing(lib), (std::vector<std::string>{"menu", "notes"}));
        ASSERT_NE(member(lib, "menu"), nullptr);
        // The layout without types stores none, so there the type has to come from the file header
        // inside the member's data.
        EXPECT_EQ(member(lib, "menu")->type, OBJ_MENU);
        // Plain text has no file header, so in the layout without types this is the fallback for
        // data that cannot be recognised.
        EXPECT_EQ(member(lib, "notes")->type, OBJ_BINARY);
        EXPECT_EQ(get_member(lib, "menu"), object_of(OBJ_MENU));
        EXPECT_EQ(get_member(lib, "notes"), bytes_of("plain text"));
        EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), 0);  // neither writable nor a writable format
    }

    ObjWriter refused;
    refused.header(0x0602, OBJ_LIBRARY).end();
    KvLibError error{};
    EXPECT_EQ(open_image(refused.bytes(), 0, &error), nullptr);
    EXPECT_EQ(error.code, LIB_ERR_BADVERS);
    // The refused version word itself: 0x0602 is 6 * 256 + 2 = 1538.
    EXPECT_EQ(error.detail, 1538);
}

TEST_F(Lib6Test, OpenedForWritingItOpensReadOnlyWithAWarning) {
    KvLibError error{};
    KvLibrary* lib = open_image(ost_test::lib6_indexed({{"a", bytes_of("data")}}, true), LIB_OPEN_WRITE, &error);
    ASSERT_NE(lib, nullptr);
    // The library is open and yet the error is filled: a warning, not a failure. Callers have to
    // judge success by the returned pointer and not by the code.
    EXPECT_EQ(error.code, LIB_ERR_ROVERS);
    EXPECT_EQ(error.detail, 1);
    // The file must really have been opened without writing and locking, not merely marked as
    // read-only higher up.
    EXPECT_EQ(kv_file_mode(lib->file) & (KV_MODE_WRITE | KV_MODE_LOCK), 0);
    EXPECT_EQ(get_member(lib, "a"), bytes_of("data"));

    // Opened for reading there is no warning.
    error = KvLibError{};
    // The error was reset just before, so a code left over from the first open cannot be mistaken
    // for a new one.
    ASSERT_NE(open_image(ost_test::lib6_indexed({{"a", bytes_of("data")}}, true), 0, &error), nullptr);
    EXPECT_EQ(error.code, LIB_ERR_NONE);
}

TEST_F(Lib6Test, TypeEntriesAndSizeHighParts) {
    // 36864 is 0x9000, which no longer fits a signed 16-bit size. Read as signed it is -28672, and
    // only the high part from the type record restores it: 65536 - 28672 = 36864.
    const Bytes big(36864, 'b');
    const std::vector<Lib6Member> members = {
        {"screen", object_of(OBJ_SCREEN), -1},      // the type comes from the data
        {"blob", bytes_of("no header here"), -1},   // data without a header: binary
        {"zel", bytes_of("says it is zel"), OBJ_ZEL},
        {"big", big, OBJ_BINARY},                   // size bytes 0x9000, high part 1
    };
    KvLibrary* typed = open_image(ost_test::lib6_indexed(members, true));
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(member(typed, "screen")->type, OBJ_SCREEN);
    EXPECT_EQ(member(typed, "blob")->type, OBJ_BINARY);
    // The stored type is taken as it is. The data has no header that would support it, and the
    // same member reads as binary below, where no type is stored.
    EXPECT_EQ(member(typed, "zel")->type, OBJ_ZEL);
    EXPECT_EQ(member(typed, "big")->size, 36864);
    EXPECT_EQ(get_member(typed, "big"), big);

    // Without the type record the same entry's size reads negative, and the
    // member reads as empty.
    KvLibrary* untyped = open_image(ost_test::lib6_indexed(members, false));
    ASSERT_NE(untyped, nullptr);
    // The bare 16-bit value, with no high part to correct it. The library still opens, so code
    // that uses a member's size must expect a negative one.
    EXPECT_EQ(member(untyped, "big")->size, -28672);
    EXPECT_EQ(get_member(untyped, "big"), Bytes{});
    EXPECT_EQ(member(untyped, "zel")->type, OBJ_BINARY);
    EXPECT_EQ(get_member(untyped, "zel"), bytes_of("says it is zel"));
}

time_t local_seconds(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    // struct tm counts years from 1900 and, in the next line, months from 0.
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // Lets mktime work out whether daylight saving time applies on that day. The expected values
    // are in local time, so the test holds in any time zone in which the library also reads stamps
    // as local.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Uses four stored members of which two survive: the deleted one is passed over and the second
// "report" is dropped in favour of the first.
TEST_F(Lib6Test, RecordLayoutStampsDeletedAndDoubledMembers) {
    Lib6Member first{"report", bytes_of("first"), OBJ_REPORT};
    first.reserved_user = "ann";
    // One of two accepted ways to write a time, with a four-digit year and seconds.
    first.reserved_time = "20240315 101112";
    first.modified_user = "bob";
    // The other way, with a two-digit year and no seconds. 24 is read as 2024 and the seconds
    // become 0.
    first.modified_time = "24/03/15@ 10:11";
    Lib6Member gone{"gone", bytes_of("deleted data"), OBJ_BINARY};
    gone.deleted = true;
    Lib6Member second{"report", bytes_of("second one"), OBJ_REPORT};
    Lib6Member odd{"odd", bytes_of("x"), OBJ_BINARY};
    odd.modified_user = "carl";
    odd.modified_time = "not a date";
    // Taken before the open, because a stamp that cannot be parsed receives the time at which it
    // is read and must not lie before this.
    const time_t before = std::time(nullptr);
    KvLibrary* lib = open_image(ost_test::lib6_records({first, gone, second, odd}));
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(listing(lib), (std::vector<std::string>{"odd", "report"}));
    EXPECT_EQ(member(lib, "gone"), nullptr);
    // The first of two members with the same name wins, not the later one.
    EXPECT_EQ(get_member(lib, "report"), bytes_of("first"));

    const KvLibMember* r = member(lib, "report");
    EXPECT_STREQ(r->reserved.user, "ann");
    EXPECT_EQ(r->reserved.time, local_seconds(2024, 3, 15, 10, 11, 12));
    EXPECT_STREQ(r->modified.user, "bob");
    EXPECT_EQ(r->modified.time, local_seconds(2024, 3, 15, 10, 11, 0));
    EXPECT_EQ(r->created.user[0], '\0');
    EXPECT_EQ(r->flags & MEMBER_STORED_MASK, 0);
    // Reserved by someone else.
    kv_lib_user_set(lib, "me");
    EXPECT_EQ(kv_lib_status_by_name(lib, "report"), MEMBER_STATUS_OTHER);

    // An empty user keeps no time; a text of neither edit gives the time of reading.
    const KvLibMember* o = member(lib, "odd");
    EXPECT_EQ(o->reserved.time, 0);
    EXPECT_GE(o->modified.time, before);
    // One second of slack on the upper side; the lower bound is the time taken before the open.
    EXPECT_LE(o->modified.time, std::time(nullptr) + 1);
}

TEST_F(Lib6Test, StatisticsCountEveryByteOnce) {
    struct Case {
        const char* what;
        Bytes image;
        // The values run content, free, overhead, index_used, index_unused.
        KvLibStats want;
    };
    Lib6Member kept{"m1", bytes_of("data"), OBJ_BINARY};
    Lib6Member gone{"x", bytes_of("old"), OBJ_BINARY};
    gone.deleted = true;
    // In the indexed case the index is the bodies of the names, directory and type records, 4 + 16
    // + 8 = 28, and the overhead is the file header, the record headers and the end record, 12 + 6
    // + 6 + 12 + 6 + 6 = 48. In the record layout a deleted member is free space as a whole, 57 +
    // 15 = 72, and the configuration-management text counts as content, 4 + 7 = 11. A dropped
    // double is not free: its data stays content, 4 + 2 = 6, and its headers stay overhead.
    const Case cases[] = {
        // Header 12, names 6 + 4, directory 6 + 16, data 12 + 8, types 6 + 8, end 6.
        {"indexed", ost_test::lib6_indexed({{"a", bytes_of("12345")}, {"b", bytes_of("678")}}, true),
         {8, 0, 48, 28, 0}},
        // Header 12, member 58 + 12 + 4, deleted 57 + 15, cm 6 + 7, end 6.
        {"records", ost_test::lib6_records({kept, gone}, "tool -b"), {11, 72, 94, 0, 0}},
        // Header 12, member 58 + 12 + 4, its dropped double 58 + 12 + 2, end 6.
        {"records with a doubled name", ost_test::lib6_records({kept, {"m1", bytes_of("xy"), OBJ_BINARY}}),
         {6, 0, 158, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvLibrary* lib = open_image(c.image);
        ASSERT_NE(lib, nullptr);
        KvLibStats stats{};
        ASSERT_EQ(kv_lib_stats(lib, &stats), 0);
        EXPECT_EQ(stats.content, c.want.content);
        EXPECT_EQ(stats.free, c.want.free);
        EXPECT_EQ(stats.overhead, c.want.overhead);
        EXPECT_EQ(stats.index_used, c.want.index_used);
        EXPECT_EQ(stats.index_unused, c.want.index_unused);
        // Ties the statistics to the file size, so no byte may be left out or counted twice.
        // index_unused is not part of the sum and is 0 in each of these cases.
        EXPECT_EQ(stats.content + stats.free + stats.overhead + stats.index_used, static_cast<long>(c.image.size()));
    }
}

TEST_F(Lib6Test, TheConfigurationManagementRecordIsTheLibrarysString) {
    KvLibrary* with = open_image(ost_test::lib6_records({{"m", bytes_of("x"), OBJ_BINARY}}, "rcs -b  the rest"));
    ASSERT_NE(with, nullptr);
    // The capability depends on the library, not only on the driver: it is reported when the
    // record is present and is 0 for the library without one below.
    EXPECT_EQ(with->driver->mode(with), LIB_CAP_CM);
    char text[64];
    // The second argument 0 reads the string and 1, used in the write test, sets it. Reading
    // returns 1 when there is a string and 0 when there is none.
    EXPECT_EQ(with->driver->cm_string(with, 0, text, sizeof text), 1);
    EXPECT_STREQ(text, "rcs -b  the rest");
    char small[4];
    // A buffer that is too small still counts as success. The text is cut to 3 characters so that
    // the terminator fits into the 4 bytes.
    EXPECT_EQ(with->driver->cm_string(with, 0, small, sizeof small), 1);
    EXPECT_STREQ(small, "rcs");

    KvLibrary* without = open_image(ost_test::lib6_records({{"m", bytes_of("x"), OBJ_BINARY}}));
    ASSERT_NE(without, nullptr);
    EXPECT_EQ(without->driver->mode(without), 0);
    EXPECT_EQ(without->driver->cm_string(without, 0, text, sizeof text), 0);
}

// Calls the driver directly first, because the library layer refuses a write before the driver is
// reached and would hide what the driver's own slots return.
TEST_F(Lib6Test, EveryWriteIsRefused) {
    KvLibrary* lib = open_image(ost_test::lib6_records({{"m", bytes_of("content"), OBJ_BINARY}}));
    ASSERT_NE(lib, nullptr);
    KvLibMember* m = member(lib, "m");
    ASSERT_NE(m, nullptr);
    // The driver's writing slots.
    EXPECT_EQ(lib->driver->member_create(lib, "new"), nullptr);
    EXPECT_EQ(lib->driver->member_delete(lib, m), -1);
    EXPECT_EQ(lib->driver->cm_string(lib, 1, nullptr, 0), -1);
    EXPECT_EQ(lib->driver->reservation_set(lib, m, "me", 1), -1);
    EXPECT_EQ(lib->driver->copy_to(lib, lib), -1);
    // Neither this nor the refresh is a write; both answer 0, which here is not a failure.
    EXPECT_EQ(lib->driver->serial(lib, m), 0);
    EXPECT_EQ(lib->driver->refresh(lib), 0);
    // Through the library layer: the write lock is refused.
    EXPECT_EQ(kv_lib_member_open(lib, "m", MEMBER_OPEN_WRITE, -1), nullptr);
    // The refused open leaves its reason on the library, since a null member pointer alone cannot
    // tell a read-only library from a missing member.
    EXPECT_EQ(kv_lib_error_get(lib, nullptr), LIB_ERR_READONLY);
    KvLibError cleared{};
    kv_lib_error_get(lib, &cleared);
    EXPECT_EQ(kv_lib_member_delete(lib, "m"), -1);
    kv_lib_error_get(lib, &cleared);
    EXPECT_EQ(kv_lib_checkout(lib, "m", 0), -1);
    kv_lib_error_get(lib, &cleared);
    // After all the refused attempts the member must still read back unchanged.
    EXPECT_EQ(get_member(lib, "m"), bytes_of("content"));
}

// Damaged images: each is refused with FORMAT, never read outside its data.
TEST_F(Lib6Test, DamagedDirectoriesAreFormatErrors) {
    // An indexed image with one directory entry and the given fields.
    auto indexed = [](int name_offset, uint32_t data_offset, int size, size_t data_length) {
        // Record 10 holds the names, here "m" and its terminator; record 11 holds one 8-byte entry
        // of name offset, data offset and size; record 20 holds the data. Name offset and size are
        // signed, so negative values can be stored.
        ObjWriter w;
        w.header(ost_test::kLib6Untyped, OBJ_LIBRARY)
            .record(10, 0, 0, BeBytes().text0("m"))
            .record(11, 0, 1, BeBytes().s16(name_offset).u32(data_offset).s16(size))
            .long_record(20, 0, 0, BeBytes().fill(data_length, 'd'))
            .end();
        return w.bytes();
    };
    ObjWriter unterminated;
    // text() leaves out the terminator that text0() writes, so the name runs up to the end of the
    // record with nothing to stop it.
    unterminated.header(ost_test::kLib6Untyped, OBJ_LIBRARY)
        .record(10, 0, 0, BeBytes().text("m"))
        .record(11, 0, 1, BeBytes().s16(0).u32(0).s16(1))
        .long_record(20, 0, 0, BeBytes().fill(4, 'd'))
        .end();
    ObjWriter short_directory;
    // The header promises 3 entries, 24 bytes, but the body has the 8 bytes of one.
    short_directory.header(ost_test::kLib6Untyped, OBJ_LIBRARY)
        .record(10, 0, 0, BeBytes().text0("m"))
        .record(11, 0, 3, BeBytes().s16(0).u32(0).s16(1))
        .long_record(20, 0, 0, BeBytes().fill(4, 'd'))
        .end();
    ObjWriter data_past_file;
    // The long header claims a length of 1000 while only 20 bytes follow it. There is no end
    // record either, because the file stops inside the data.
    data_past_file.header(ost_test::kLib6Records, OBJ_LIBRARY)
        .record(40, OBJ_BINARY, 0, BeBytes().zeros(50).text("m"))
        .raw_long_header(41, 0, 0, 1000)
        .raw(BeBytes().fill(20, 'd'));
    ObjWriter short_member_header;
    // The stamps take 50 bytes before the name begins, and this body has 20.
    short_member_header.header(ost_test::kLib6Records, OBJ_LIBRARY)
        .record(40, OBJ_BINARY, 0, BeBytes().zeros(20))
        .long_record(41, 0, 0, BeBytes().fill(4, 'd'))
        .end();
    ObjWriter no_data_record;
    // The end record comes where the data record of the member is due.
    no_data_record.header(ost_test::kLib6Records, OBJ_LIBRARY).record(40, OBJ_BINARY, 0, BeBytes().zeros(50).text("m")).end();
    ObjWriter foreign_record;
    foreign_record.header(ost_test::kLib6Records, OBJ_LIBRARY).record(77, 0, 0, BeBytes().zeros(4)).end();
    ObjWriter missing_types;
    // The version word 0x0601 promises a type record, so leaving it out is damage here, while the
    // same records under the untyped version are a sound library.
    missing_types.header(ost_test::kLib6Typed, OBJ_LIBRARY)
        .record(10, 0, 0, BeBytes().text0("m"))
        .record(11, 0, 1, BeBytes().s16(0).u32(0).s16(1))
        .long_record(20, 0, 0, BeBytes().fill(4, 'd'))
        .end();
    ObjWriter size_past_int;
    // The high part 0xFFFF gives 65535 * 65536 + 1 = 4294901761, more than a 32-bit int can hold.
    size_past_int.header(ost_test::kLib6Typed, OBJ_LIBRARY)
        .record(10, 0, 0, BeBytes().text0("m"))
        .record(11, 0, 1, BeBytes().s16(0).u32(0).s16(1))
        .long_record(20, 0, 0, BeBytes().fill(4, 'd'))
        .record(30, 0, 1, BeBytes().s16(OBJ_BINARY).u16(0xFFFF))
        .end();
    // The end record is one short header without a body, so cutting that many bytes removes
    // exactly this record.
    Bytes no_end = ost_test::lib6_indexed({{"a", bytes_of("x")}}, false);
    no_end.resize(no_end.size() - ObjWriter::kShortHeader);
    struct Case {
        const char* what;
        Bytes image;
    };
    // The name table is 2 bytes long, so a name offset of 7 lies outside it. Record 20 holds 4
    // bytes: offset 2 with size 3 would end at 5, and offset 9 is refused even though its size is
    // 0 and no byte would be read.
    const Case cases[] = {
        {"name offset past the name table", indexed(7, 0, 1, 4)},
        {"negative name offset", indexed(-3, 0, 1, 4)},
        {"name without its end in the table", unterminated.bytes()},
        {"data past record 20", indexed(0, 2, 3, 4)},
        {"data offset past record 20", indexed(0, 9, 0, 4)},
        {"directory shorter than its count", short_directory.bytes()},
        {"member data past the end of the file", data_past_file.bytes()},
        {"member header shorter than its stamps", short_member_header.bytes()},
        {"member header without data record", no_data_record.bytes()},
        {"a record of no layout", foreign_record.bytes()},
        {"0x0601 without its type record", missing_types.bytes()},
        {"a size high part past what a size holds", size_past_int.bytes()},
        {"end record missing", no_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvLibError error{};
        EXPECT_EQ(open_image(c.image, 0, &error), nullptr);
        EXPECT_EQ(error.code, LIB_ERR_FORMAT);
    }
    // The data ending exactly at the end of record 20 is sound.
    EXPECT_NE(open_image(indexed(0, 1, 3, 4)), nullptr);
}

}  // namespace

namespace {

// Each record of both layouts must have its header form; records the reader
// passes over (free space, the end record in either form) are accepted.
TEST_F(Lib6Test, EachRecordHasItsHeaderForm) {
    // Name offset 0, data offset 0, size 4: the member "m" with the four bytes of "data".
    const Bytes entry = BeBytes().s16(0).u32(0).s16(4);
    // Each flag puts one record into the form it should not have. All false is the sound image,
    // which is why the data flag says short: record 20 is the one that needs the long form.
    auto indexed = [&](bool long_names, bool long_directory, bool short_data, bool long_types, bool long_end) {
        ObjWriter w;
        w.header(ost_test::kLib6Typed, OBJ_LIBRARY);
        if (long_names) w.long_record(10, 0, 0, BeBytes().text0("m"));
        else w.record(10, 0, 0, BeBytes().text0("m"));
        if (long_directory) w.long_record(11, 0, 1, entry);
        else w.record(11, 0, 1, entry);
        if (short_data) w.record(20, 0, 0, BeBytes().text("data"));
        else w.long_record(20, 0, 0, BeBytes().text("data"));
        if (long_types) w.long_record(30, 0, 1, BeBytes().s16(OBJ_BINARY).u16(0));
        else w.record(30, 0, 1, BeBytes().s16(OBJ_BINARY).u16(0));
        if (long_end) w.long_record(255, 0, 0, BeBytes().zeros(4));  // a long header holds more than itself
        else w.end();
        return w.bytes();
    };
    // Works like the lambda above for the record layout, where the member header is short and its
    // data long. The flags for free space, the configuration-management record and the end record
    // give images that must still open.
    auto records = [&](bool long_header, bool short_data, bool free_space, bool long_cm, bool long_end) {
        ObjWriter w;
        w.header(ost_test::kLib6Records, OBJ_LIBRARY);
        // Type 42 has several uses told apart by the subtype: 1 and 2 are free space, in a short
        // and a long header here, and 0 is the configuration-management record further down.
        if (free_space) w.record(42, 1, 0, BeBytes().zeros(10)).long_record(42, 2, 0, BeBytes().zeros(4));
        // Fifty zero bytes stand for stamps without users or times, followed by the name, which
        // has no terminator.
        const Bytes member_header = BeBytes().zeros(50).text("m");
        if (long_header) w.long_record(40, OBJ_BINARY, 0, member_header);
        else w.record(40, OBJ_BINARY, 0, member_header);
        if (short_data) w.record(41, 0, 0, BeBytes().text("data"));
        else w.long_record(41, 0, 0, BeBytes().text("data"));
        if (long_cm) w.long_record(42, 0, 0, BeBytes().text("tool"));
        if (long_end) w.long_record(255, 0, 0, BeBytes().zeros(4));  // a long header holds more than itself
        else w.end();
        return w.bytes();
    };
    struct Case {
        const char* what;
        Bytes image;
        int want_code;
    };
    // The two layouts differ on the end record: with a long header it is refused in the indexed
    // layout and accepted in the record layout.
    const Case cases[] = {
        {"indexed, sound", indexed(false, false, false, false, false), LIB_ERR_NONE},
        {"name table with a long header", indexed(true, false, false, false, false), LIB_ERR_FORMAT},
        {"directory with a long header", indexed(false, true, false, false, false), LIB_ERR_FORMAT},
        {"data with a short header", indexed(false, false, true, false, false), LIB_ERR_FORMAT},
        {"types with a long header", indexed(false, false, false, true, false), LIB_ERR_FORMAT},
        {"indexed end with a long header", indexed(false, false, false, false, true), LIB_ERR_FORMAT},
        {"records, sound", records(false, false, false, false, false), LIB_ERR_NONE},
        {"member header with a long header", records(true, false, false, false, false), LIB_ERR_FORMAT},
        {"member data with a short header", records(false, true, false, false, false), LIB_ERR_FORMAT},
        {"free space in either form", records(false, false, true, false, false), LIB_ERR_NONE},
        {"configuration-management record with a long header", records(false, false, false, true, false), LIB_ERR_NONE},
        {"end record with a long header", records(false, false, false, false, true), LIB_ERR_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KvLibError error{};
        KvLibrary* lib = open_image(c.image, 0, &error);
        // Compared before the pointer is used, so a refused image is reported with its code even
        // if the open wrongly succeeded.
        EXPECT_EQ(error.code, c.want_code);
        if (c.want_code != LIB_ERR_NONE) {
            EXPECT_EQ(lib, nullptr);
            continue;
        }
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(listing(lib), (std::vector<std::string>{"m"}));
        EXPECT_EQ(get_member(lib, "m"), bytes_of("data"));
    }
    // The free space and the long configuration-management record are counted
    // and the string is the library's.
    KvLibrary* lib = open_image(records(false, false, true, true, true));
    ASSERT_NE(lib, nullptr);
    KvLibStats stats{};
    ASSERT_EQ(kv_lib_stats(lib, &stats), 0);
    // The short free record takes 6 + 10 bytes and the long one 12 + 4; their headers count as
    // free along with their bodies.
    EXPECT_EQ(stats.free, 16 + 16);
    // Four bytes of member data and the four of "tool".
    EXPECT_EQ(stats.content, 4 + 4);
    char text[32];
    EXPECT_STREQ(kv_lib_name(lib, LIB_NAME_CM, text, sizeof text), "tool");
    // Only the configuration-management bit is set. The library is still not writable, as the
    // status of 0 showed for the images without this record.
    EXPECT_EQ(kv_lib_flags(lib, LIB_FLAGS_STATUS, 0), LIB_STATUS_CM);
}

}  // namespace
