// Binary object-file records: record headers in both forms, the file header, the
// record writer with its split and drop rules, the end record, damaged files,
// and the object types.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/segbuf.h"
#include "support/objwriter.h"

using ost_test::BeBytes;
using ost_test::ObjWriter;

namespace {

// A read-only memory file over bytes that the test keeps alive.
struct ReadFile {
    // The vector is moved into the member first and the file is opened over that member in the
    // body, so the pointer given to the runtime stays valid as long as the object does.
    explicit ReadFile(std::vector<uint8_t> b) : bytes(std::move(b)) {
        file = kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
    }
    // A destructor body runs before the members are destroyed, so the file is closed while the
    // bytes under it still exist. After a failed open the pointer is null and nothing is closed.
    ~ReadFile() {
        if (file != nullptr) kv_file_close(file, 0);
    }
    // Must not be resized or reassigned while the file is open, because a new buffer would leave
    // the file with a stale pointer.
    std::vector<uint8_t> bytes;
    KvFile* file = nullptr;
};

// The whole content of a memory file.
std::vector<uint8_t> content(KvFile* file) {
    std::vector<uint8_t> out(static_cast<size_t>(kv_file_size(file)));
    // Starts from byte 0 wherever the caller left the position, and ends with the position at the
    // end of the file. A test that checks the position therefore has to do so before it calls
    // this.
    kv_file_seek(file, 0, 0);
    // The pointer of an empty vector may be null, so an empty file is answered without a read.
    if (!out.empty()) {
        EXPECT_EQ(kv_file_read(file, out.data(), static_cast<long>(out.size())), static_cast<long>(out.size()));
    }
    return out;
}

// One header image and what the reader must make of it. The type, subtype, form, length and count
// are compared only when want_result is 0; the error and the position are checked for failing
// reads too.
struct HeaderCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int want_result;
    int want_type, want_subtype, want_short;
    long want_length;
    unsigned want_count;
    // Independent of want_result: a header whose length is too small still reads with result 0 and
    // reports the problem here, while a truncated header gives -1 and leaves this 0.
    int want_error;   // sticky error after the read
    long want_after;  // position after the read
};

// A short header takes 6 bytes and a long one 12, which is where the position ends after a
// complete read. The smallest lengths differ by form: a short record may be exactly 6 long, as the
// end record is, but a long one of 12 is an error and 13 is the first good value. A truncated
// image ends at its own size, for example 9 for a long header cut to 9 bytes.
const HeaderCase kHeaderCases[] = {
    {"short form", ObjWriter().raw_short_header(10, 3, 8, 1).raw({0xff, 0xfe}).bytes(), 0, 10, 3, 1, 8, 1, 0, 6},
    {"short form of 65535 bytes", ObjWriter().raw_short_header(200, 0, 65535, 7).bytes(), 0, 200, 0, 1, 65535, 7, 0, 6},
    {"long form", ObjWriter().raw_long_header(41, 2, 9, 70000).bytes(), 0, 41, 2, 0, 70000, 9, 0, 12},
    {"long form, 13 bytes", ObjWriter().raw_long_header(41, 0, 0, 13).raw({1}).bytes(), 0, 41, 0, 0, 13, 0, 0, 12},
    {"long form, too short", ObjWriter().raw_long_header(10, 0, 1, 12).bytes(), 0, 10, 0, 0, 12, 1, 5, 12},
    {"long form, length 0", ObjWriter().raw_long_header(10, 0, 1, 0).bytes(), 0, 10, 0, 0, 0, 1, 5, 12},
    {"short form below 6", ObjWriter().raw_short_header(10, 0, 5, 0).bytes(), 0, 10, 0, 1, 5, 0, 5, 6},
    {"short form of 1 byte", ObjWriter().raw_short_header(10, 0, 1, 0).bytes(), 0, 10, 0, 1, 1, 0, 5, 6},
    {"file header KV", ObjWriter().header(0x0752, 6).bytes(), 0, 256, 0, 1, 12, 0, 0, 6},
    {"file header KW", ObjWriter().header(0x0752, 6, 0, 0, true).bytes(), 0, 256, 1, 1, 12, 0, 0, 6},
    {"end record", ObjWriter().end().bytes(), 0, 255, 0, 1, 6, 0, 0, 6},
    {"truncated short header", {10, 0, 0}, -1, 0, 0, 0, 0, 0, 0, 3},
    {"truncated long header", ObjWriter().raw_long_header(10, 0, 0, 100).truncated(9), -1, 0, 0, 0, 0, 0, 0, 9},
};

TEST(KvRecordHeader, ReadsEachCase) {
    for (const auto& c : kHeaderCases) {
        SCOPED_TRACE(c.what);
        ReadFile f(c.bytes);
        ASSERT_NE(f.file, nullptr);
        KvRecordHeader h;
        // Fills the struct with a pattern that no expected value matches, so a field the reader
        // forgets to set shows up as a mismatch instead of passing as a lucky zero.
        std::memset(&h, 0x5a, sizeof h);
        EXPECT_EQ(kv_rec_header_read(f.file, &h), c.want_result);
        // Checked before the result is looked at, since the reader records where the header began
        // even when the read then fails.
        EXPECT_EQ(h.position, 0);
        EXPECT_EQ(kv_file_error(f.file), c.want_error);
        // A file with a sticky error refuses to seek, so the error is cleared before the position
        // is asked for. Without this the rows with error 5 would get -1 instead of 6 or 12.
        kv_file_clear_error(f.file);
        // An offset of 0 from the current position moves nothing and returns where the file
        // stands.
        EXPECT_EQ(kv_file_seek(f.file, 0, 1), c.want_after);
        if (c.want_result != 0) continue;
        EXPECT_EQ(h.type, c.want_type);
        EXPECT_EQ(h.subtype, c.want_subtype);
        EXPECT_EQ(h.short_form, c.want_short);
        EXPECT_EQ(h.length, c.want_length);
        EXPECT_EQ(h.count, c.want_count);
    }
}

// A length of 3 would send a reader to byte 3, inside the header it has just read. The read itself
// returns 0, so the protection is the sticky error: both the seek to position + length and the
// next header read fail, and a loop that checks either of them stops.
TEST(KvRecordHeader, TooShortLengthMakesTheNextOperationFail) {
    ReadFile f(ObjWriter().raw_short_header(10, 0, 3, 0).end().bytes());
    KvRecordHeader h;
    ASSERT_EQ(kv_rec_header_read(f.file, &h), 0);
    EXPECT_EQ(kv_file_error(f.file), 5);
    EXPECT_EQ(kv_file_seek(f.file, h.position + h.length, 0), -1);
    EXPECT_EQ(kv_rec_header_read(f.file, &h), -1);
}

// Writes one header through the runtime and returns the bytes.
std::vector<uint8_t> written_header(const KvRecordHeader& h, int* result) {
    KvFile* f = kv_memfile_new();
    *result = kv_rec_header_write(f, &h);
    // A refused write leaves the file failed, and content() could then neither seek nor read. The
    // result has already been stored by this point.
    kv_file_clear_error(f);
    std::vector<uint8_t> out = content(f);
    kv_file_close(f, 0);
    return out;
}

// Covers the form chosen by the caller and the limit of the short form. The writer does not switch
// forms by itself: 65536 in a short header is refused instead of becoming long, and a length of
// 100 stays long when the caller asks for long.
TEST(KvRecordHeader, WritesEachForm) {
    struct Case {
        const char* what;
        // The initialisers run position, short_form, type, subtype, length, count. The count 258
        // is 0x0102, two different bytes, so a swapped byte order would be noticed.
        KvRecordHeader header;
        int want_result;
        // Empty for the refused header: not even a part of it may reach the file.
        std::vector<uint8_t> want;
    };
    const Case cases[] = {
        {"short", {0, 1, 10, 3, 8, 258}, 0, ObjWriter().raw_short_header(10, 3, 8, 258).bytes()},
        {"short, 65535", {0, 1, 10, 0, 65535, 0}, 0, ObjWriter().raw_short_header(10, 0, 65535, 0).bytes()},
        {"short, 65536 refused", {0, 1, 10, 0, 65536, 0}, -1, {}},
        {"long, the caller's 70000", {0, 0, 41, 1, 70000, 2}, 0, ObjWriter().raw_long_header(41, 1, 2, 70000).bytes()},
        {"long, even when short would do", {0, 0, 41, 1, 100, 0}, 0, ObjWriter().raw_long_header(41, 1, 0, 100).bytes()},
        {"file header record", {0, 1, 256, 0, 12, 0}, 0, ObjWriter().raw_file_header(12).bytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int result = 0;
        // This call also fills result, so it has to come before the comparison of the result.
        EXPECT_EQ(written_header(c.header, &result), c.want);
        EXPECT_EQ(result, c.want_result);
    }
}

TEST(KvRecordHeader, RefusedShortLengthLeavesTheFileFailed) {
    KvFile* f = kv_memfile_new();
    KvRecordHeader h = {0, 1, 10, 0, 70000, 0};
    EXPECT_EQ(kv_rec_header_write(f, &h), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    // One byte would fit anywhere, so this write fails only because the error of the refused
    // header is still set on the file.
    EXPECT_EQ(kv_file_putc(f, 1), -1);
    kv_file_close(f, 0);
}

// ---- File header ----

struct FileHeaderCase {
    const char* what;
    std::vector<uint8_t> bytes;
    int want_result;
    // The version and the extra word are 16-bit values; extra reads as 0 when the body is too
    // short to hold it.
    unsigned version, extra;
    int kind, sub_kind;
    // Equals the full length of the header record, so the next read starts at the record that
    // follows.
    long want_after;
};

// A full body is version (2 bytes), kind (1), sub-kind (1) and extra (2), so the usual record is 6
// + 6 = 12 long. With a body of 5 the single byte left after the sub-kind is not taken as half of
// extra. Longer bodies are skipped up to a total of 256: 6 + 6 + 244 is accepted here, and 257 is
// refused in the damage test. The KW row stores sub-kind 7 and must read back as 2.
const FileHeaderCase kFileHeaderCases[] = {
    {"plain", ObjWriter().header(0x0752, 6, 3, 0x1234).end().bytes(), 0, 0x0752, 0x1234, 6, 3, 12},
    {"KW sets sub-kind 2", ObjWriter().header(0x0100, 0, 7, 9, true).end().bytes(), 0, 0x0100, 9, 0, 2, 12},
    {"body of 4: extra 0", ObjWriter().raw_file_header(10).raw(BeBytes().u16(0x0301).u8(12).u8(1)).end().bytes(), 0,
     0x0301, 0, 12, 1, 10},
    {"body of 5: extra 0", ObjWriter().raw_file_header(11).raw(BeBytes().u16(0x0301).u8(12).u8(1).u8(9)).end().bytes(),
     0, 0x0301, 0, 12, 1, 11},
    {"longer body skipped", ObjWriter().raw_file_header(40).raw(BeBytes().u16(1).u8(5).u8(0).u16(2).zeros(28)).end().bytes(),
     0, 1, 2, 5, 0, 40},
    {"256 bytes accepted", ObjWriter().raw_file_header(256).raw(BeBytes().u16(1).u8(9).u8(0).u16(0).zeros(244)).bytes(),
     0, 1, 0, 9, 0, 256},
    {"long-form file header", ObjWriter().raw({'K', 'V', 0, 0, 0, 0, 0, 0, 0, 18, 0, 0}).raw(BeBytes().u16(2).u8(6).u8(0).u16(3)).bytes(),
     0, 2, 3, 6, 0, 18},
};

TEST(KvFileHeader, ReadsEachCase) {
    for (const auto& c : kFileHeaderCases) {
        SCOPED_TRACE(c.what);
        ReadFile f(c.bytes);
        KvFileHeader h;
        ASSERT_EQ(kv_file_header_read(f.file, &h), c.want_result);
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.extra, c.extra);
        EXPECT_EQ(h.kind, c.kind);
        EXPECT_EQ(h.sub_kind, c.sub_kind);
        EXPECT_EQ(kv_file_seek(f.file, 0, 1), c.want_after);
    }
}

// The variant is carried over in the sub-kind and not in the leading letters. The input stores
// sub-kind 1, reading turns it into 2 because of KW, and the output is a KV header with that 2.
TEST(KvFileHeader, WritesKvEvenForAVariantFile) {
    ReadFile in(ObjWriter().header(0x0752, 6, 1, 5, true).bytes());
    KvFileHeader h;
    ASSERT_EQ(kv_file_header_read(in.file, &h), 0);
    KvFile* out = kv_memfile_new();
    ASSERT_EQ(kv_file_header_write(out, &h), 0);
    EXPECT_EQ(content(out), ObjWriter().header(0x0752, 6, 2, 5).bytes());
    kv_file_close(out, 0);
}

// ---- Damaged object files ----

// Walks an object file the way readers do: the file header, then records from
// position to position + length until the end record. Returns 0 at the end
// record, -1 when a read fails, or the sticky error the file reports.
int walk_object(KvFile* file, int* records) {
    *records = 0;
    KvFileHeader fh;
    // Prefers the sticky error to the plain -1, so callers can tell a bad length (5) from data
    // that simply ends (-1).
    if (kv_file_header_read(file, &fh) != 0) return kv_file_error(file) ? kv_file_error(file) : -1;
    // Limits the walk, so a header that sent it back to an earlier place would end in the 999
    // below and fail the test instead of hanging it.
    for (int guard = 0; guard < 100000; ++guard) {
        KvRecordHeader h;
        if (kv_rec_header_read(file, &h) != 0) return kv_file_error(file) ? kv_file_error(file) : -1;
        // The header read returns 0 even for a length that is too small, so the sticky error needs
        // its own check. Past this point the length is known to cover at least the header.
        if (kv_file_error(file) != 0) return kv_file_error(file);
        if (h.type == KV_REC_END) return 0;
        // Counts the records between the file header and the end record, neither of which is
        // included.
        ++*records;
        // The body, in pieces: a damaged length must not make the walk allocate it.
        long remaining = h.length - (h.short_form ? 6 : 12);
        uint8_t piece[4096];
        while (remaining > 0) {
            // Asks for at most one piece. A claimed length of 60000 with 2 bytes present thus
            // costs one small read and one that returns nothing.
            long got = kv_file_read(file, piece, remaining < 4096 ? remaining : 4096);
            if (got <= 0) return kv_file_error(file) ? kv_file_error(file) : -1;
            remaining -= got;
        }
        // For a sound record the body loop has already arrived here. The seek is kept so that the
        // walk moves on by position + length, as the function promises.
        if (kv_file_seek(file, h.position + h.length, 0) < 0) return kv_file_error(file);
    }
    return 999;  // the walk never ended
}

TEST(KvRecordDamage, EveryDamagedFileGivesAClearError) {
    // The cuts below rely on this layout: file header 0 to 11, the short record 12 to 23 with its
    // body from 18, the long record 24 to 55 with its body from 36, and the end record 56 to 61.
    const std::vector<uint8_t> good =
        ObjWriter().header(1, 9).record(20, 0, 1, BeBytes().text("abcdef")).long_record(21, 0, 0, BeBytes().zeros(20)).end().bytes();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int want;
    };
    // Cutting at 15 leaves 3 bytes of the short header, at 20 leaves 2 of its 6 body bytes, and at
    // 30 leaves 6 of the 12 bytes of the long header. Those all give -1, as do lengths that reach
    // past the file. Lengths too small for their own header give 5, including the file header of
    // length 4.
    const Case cases[] = {
        {"intact", good, 0},
        {"empty file", {}, -1},
        {"file header cut", ObjWriter().header(1, 9).truncated(5), -1},
        {"file header body cut", ObjWriter().header(1, 9).truncated(9), -1},
        {"not an object file", ObjWriter().raw_short_header(1, 2, 12).raw(BeBytes().zeros(6)).bytes(), -1},
        {"file header over 256", ObjWriter().raw_file_header(257).raw(BeBytes().zeros(251)).end().bytes(), -1},
        {"file header body of 3", ObjWriter().raw_file_header(9).raw({0, 1, 9}).end().bytes(), -1},
        {"file header shorter than itself", ObjWriter().raw_file_header(4).end().bytes(), 5},
        {"record header cut", std::vector<uint8_t>(good.begin(), good.begin() + 15), -1},
        {"record body cut", std::vector<uint8_t>(good.begin(), good.begin() + 20), -1},
        {"long header cut", std::vector<uint8_t>(good.begin(), good.begin() + 30), -1},
        {"no end record", std::vector<uint8_t>(good.begin(), good.end() - 6), -1},
        {"record longer than the file", ObjWriter().header(1, 9).raw_short_header(20, 0, 60000).raw({1, 2}).bytes(), -1},
        {"long record longer than the file", ObjWriter().header(1, 9).raw_long_header(20, 0, 0, 0xFFFFFFF0u).bytes(), -1},
        {"short length 0..5 never loops", ObjWriter().header(1, 9).raw_short_header(20, 0, 2).end().bytes(), 5},
        {"long length of 12", ObjWriter().header(1, 9).raw_long_header(20, 0, 0, 12).end().bytes(), 5},
        {"long length of 6", ObjWriter().header(1, 9).raw_long_header(20, 0, 0, 6).end().bytes(), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An exact-size heap copy, so that any read past the end is caught.
        std::vector<uint8_t> bytes = c.bytes;
        // An empty vector has no usable pointer to open, so the empty case uses a new memory file,
        // which is just as empty.
        KvFile* f = bytes.empty() ? kv_memfile_new() : kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
        ASSERT_NE(f, nullptr);
        int records = 0;
        EXPECT_EQ(walk_object(f, &records), c.want);
        // Closed inside the loop, before the bytes of this round go out of scope.
        kv_file_close(f, 0);
    }
}

// ---- The record writer ----

TEST(KvRecordWriter, WritesWhatTheTestWriterWrites) {
    // Builds a small file through the runtime and compares it byte for byte with the one ObjWriter
    // makes, so the two writers have to agree on header layout, counts and lengths.
    KvFile* f = kv_memfile_new();
    // The initialisers run version, extra, kind, sub_kind, which is not the argument order of
    // ObjWriter's header().
    KvFileHeader fh = {0x0752, 0x0102, 12, 0};
    ASSERT_EQ(kv_file_header_write(f, &fh), 0);
    KvRecordHeader r = {};
    r.short_form = 1;
    r.type = 20;
    ASSERT_EQ(kv_rec_begin(f, &r), 0);
    EXPECT_EQ(r.position, 12);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(kv_file_write_u16(f, static_cast<unsigned>(i + 1)), 0);
        // The writer does not count items by itself: each item is written and then counted, and
        // the total of 3 ends up in the header.
        kv_rec_count_item(f, &r);
    }
    ASSERT_EQ(kv_rec_end(f, &r), 0);
    // Ending a record fills in its header at byte 12 and must bring the position back to the end
    // of the body, 12 + 6 + 3 * 2 = 24, or the next record would overwrite this one.
    EXPECT_EQ(kv_file_seek(f, 0, 1), 24);
    KvRecordHeader big = {};
    big.short_form = 0;
    big.type = 21;
    big.subtype = 4;
    ASSERT_EQ(kv_rec_begin(f, &big), 0);
    ASSERT_EQ(kv_file_write_u32(f, 0xDEADBEEF), 0);
    ASSERT_EQ(kv_rec_end(f, &big), 0);
    // A position of -1 means the place where the file stands now.
    ASSERT_EQ(kv_rec_write_end(f, -1), 0);
    EXPECT_EQ(content(f), ObjWriter()
                              .header(0x0752, 12, 0, 0x0102)
                              .record(20, 0, 3, BeBytes().u16(1).u16(2).u16(3))
                              .long_record(21, 4, 0, BeBytes().u32(0xDEADBEEF))
                              .end()
                              .bytes());
    kv_file_close(f, 0);
}

// Dropping a record only moves the position back to where it began; the header bytes stay in the
// file until something overwrites them or the file is cut.
TEST(KvRecordWriter, EmptyRecordIsDroppedAndOverwritten) {
    for (int short_form : {1, 0}) {
        SCOPED_TRACE(short_form ? "short" : "long");
        KvFile* f = kv_memfile_new();
        KvRecordHeader empty = {};
        empty.short_form = short_form;
        empty.type = 30;
        ASSERT_EQ(kv_rec_begin(f, &empty), 0);
        ASSERT_EQ(kv_rec_end(f, &empty), 0);
        EXPECT_EQ(kv_file_seek(f, 0, 1), 0);
        ASSERT_EQ(kv_rec_write_end(f, -1), 0);
        // Cuts the file at the current position, 6. For the short form this changes nothing, but
        // for the long form it removes the last 6 bytes of the dropped header.
        ASSERT_EQ(kv_file_truncate(f, -1), 0);
        // A long header left 12 bytes; the end record overwrote the first 6.
        EXPECT_EQ(content(f), ObjWriter().end().bytes());
        kv_file_close(f, 0);
    }
}

TEST(KvRecordWriter, SixtyFiveThousandFiveHundredThirtyFiveBytesKeepTheShortHeader) {
    KvFile* f = kv_memfile_new();
    KvRecordHeader r = {};
    r.short_form = 1;
    r.type = 40;
    ASSERT_EQ(kv_rec_begin(f, &r), 0);
    // Together with the 6-byte header this makes exactly 65535, the largest length a short header
    // holds.
    std::vector<uint8_t> body(65535 - 6, 0xAB);
    // Called before the write with the size about to be added, and again after it with 0. Both
    // sums are 65535, so neither call may split.
    EXPECT_EQ(kv_rec_split_if_long(f, &r, static_cast<long>(body.size())), 0);
    ASSERT_EQ(kv_file_write(f, body.data(), static_cast<long>(body.size())), static_cast<long>(body.size()));
    EXPECT_EQ(kv_rec_split_if_long(f, &r, 0), 0);
    ASSERT_EQ(kv_rec_end(f, &r), 0);
    EXPECT_EQ(content(f), ObjWriter().record(40, 0, 0, body).bytes());
    kv_file_close(f, 0);
}

TEST(KvRecordWriter, SplitsWhenTheNextItemWouldMakeItLonger) {
    KvFile* f = kv_memfile_new();
    KvRecordHeader r = {};
    r.short_form = 1;
    r.type = 40;
    r.subtype = 2;
    ASSERT_EQ(kv_rec_begin(f, &r), 0);
    // With the header the record is 65534 long, one byte below the limit.
    std::vector<uint8_t> first(65535 - 6 - 1, 1);
    ASSERT_EQ(kv_file_write(f, first.data(), static_cast<long>(first.size())), static_cast<long>(first.size()));
    // Counted before the split, so this item belongs to the first record and the second one starts
    // again from 0.
    kv_rec_count_item(f, &r);
    EXPECT_EQ(kv_rec_split_if_long(f, &r, 1), 0);  // would make 65535
    // The split ends the full record and begins another of the same type and subtype right behind
    // it, at 65534. The caller goes on with the same header struct, which now describes the new
    // record.
    EXPECT_EQ(kv_rec_split_if_long(f, &r, 2), 1);  // would make 65536
    EXPECT_EQ(r.position, 65534);
    EXPECT_EQ(r.count, 0u);
    ASSERT_EQ(kv_file_write_u16(f, 0x0102), 0);
    kv_rec_count_item(f, &r);
    ASSERT_EQ(kv_rec_end(f, &r), 0);
    EXPECT_EQ(content(f), ObjWriter().record(40, 2, 1, first).record(40, 2, 1, BeBytes().u16(0x0102)).bytes());
    kv_file_close(f, 0);
}

// The body writes succeed, since they know nothing of the record. The limit is met only when the
// header is filled in at the end with 65536, which gives the same error 22 as a refused header
// write.
TEST(KvRecordWriter, UnsplitShortRecordTooLongFails) {
    KvFile* f = kv_memfile_new();
    KvRecordHeader r = {};
    r.short_form = 1;
    r.type = 40;
    ASSERT_EQ(kv_rec_begin(f, &r), 0);
    std::vector<uint8_t> body(65536 - 6, 1);
    ASSERT_EQ(kv_file_write(f, body.data(), static_cast<long>(body.size())), static_cast<long>(body.size()));
    EXPECT_EQ(kv_rec_end(f, &r), -1);
    EXPECT_EQ(kv_file_error(f), 22);
    kv_file_close(f, 0);
}

TEST(KvRecordWriter, LongFormRecordAboveShortLimit) {
    KvFile* f = kv_memfile_new();
    KvRecordHeader r = {};
    r.short_form = 0;
    r.type = 41;
    ASSERT_EQ(kv_rec_begin(f, &r), 0);
    std::vector<uint8_t> body(70000, 7);
    ASSERT_EQ(kv_rec_split_if_long(f, &r, static_cast<long>(body.size())), 0);  // long records never split
    ASSERT_EQ(kv_file_write(f, body.data(), static_cast<long>(body.size())), static_cast<long>(body.size()));
    ASSERT_EQ(kv_rec_end(f, &r), 0);
    // The caller's struct receives the final length, header included: 70000 + 12.
    EXPECT_EQ(r.length, 70012);
    EXPECT_EQ(content(f), ObjWriter().long_record(41, 0, 0, body).bytes());
    kv_file_close(f, 0);
}

TEST(KvRecordWriter, EndRecordAtAPosition) {
    KvFile* f = kv_memfile_new();
    std::vector<uint8_t> junk(20, 0xEE);
    ASSERT_EQ(kv_file_write(f, junk.data(), 20), 20);
    ASSERT_EQ(kv_rec_write_end(f, 4), 0);
    // The position is left behind the end record, 4 + 6, not at the end of the file.
    EXPECT_EQ(kv_file_seek(f, 0, 1), 10);
    std::vector<uint8_t> want = junk;
    const auto end = ObjWriter().end().bytes();
    // Only bytes 4 to 9 change. The file keeps its 20 bytes, so writing an end record does not
    // shorten it.
    std::copy(end.begin(), end.end(), want.begin() + 4);
    EXPECT_EQ(content(f), want);
    // Of the negative positions, -1 has its own meaning, and -5 must be refused instead of being
    // treated like it.
    EXPECT_EQ(kv_rec_write_end(f, -5), -1);
    kv_file_close(f, 0);
}

// ---- Object types ----

struct HookState {
    // Static because the hooks are lambdas that capture nothing, so they can only reach state that
    // exists outside the fixture object.
    static inline bool report = false, middleware = false, splitter = false;
    static inline const char* screen_ext = nullptr;
};

// Replaces the global object hooks with ones that read HookState and puts the old ones back
// afterwards, so a test can switch each installation on or off by setting a flag.
class ObjectTypes : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = kv_object_hooks();
        auto& h = kv_object_hooks();
        h.report_hook_installed = [] { return HookState::report; };
        h.service_installed = [] { return HookState::middleware; };
        h.splitter_installed = [] { return HookState::splitter; };
        h.screen_extension = [] { return HookState::screen_ext; };
        // The flags outlive a single test, so they are reset here; otherwise the outcome would
        // depend on which test ran before.
        HookState::report = HookState::middleware = HookState::splitter = false;
        HookState::screen_ext = nullptr;
    }
    void TearDown() override { kv_object_hooks() = saved_; }
    KvObjectHooks saved_;
};

// Types without an extension of their own, such as 3 and -1, fall back to "bin". Only type 0 is
// also tried with an extension supplied by the hook.
TEST_F(ObjectTypes, DefaultExtensions) {
    const struct {
        int type;
        const char* ext;
    } cases[] = {{0, "scr"}, {5, "bin"},  {6, "lib"},  {7, "bin"},   {8, "bin"},  {9, "bin"},  {11, "zel"}, {12, "mnu"},
                 {13, "rpt"}, {15, "bin"}, {18, "svr"}, {19, "bin"}, {253, "asc"}, {254, "bin"}, {3, "bin"}, {-1, "bin"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_STREQ(kv_type_extension(c.type), c.ext);
    }
    HookState::screen_ext = "";
    EXPECT_STREQ(kv_type_extension(0), "scr");
    HookState::screen_ext = "frm";
    EXPECT_STREQ(kv_type_extension(0), "frm");
}

// A request of -1 takes the kinds tried with it. For a request of 0, kinds 13, 18 and 19 count
// only while their own hook reports an installation; kind 5 does not count even with all three. A
// request of -2 turns this round: 13, 18 and 19 are accepted only while their hook is off, 0, 11
// and 12 are refused, and 5 and 254 are accepted. A request of -3 matches nothing here.
TEST_F(ObjectTypes, WhichKindSatisfiesWhichRequest) {
    struct Case {
        int kind, requested;
        bool report, middleware, splitter;
        int want;
    };
    const Case cases[] = {
        {6, 6, false, false, false, 1},   {6, 5, false, false, false, 0},   {0, -1, false, false, false, 1},
        {254, -1, false, false, false, 1}, {13, 0, false, false, false, 0},  {13, 0, true, false, false, 1},
        {18, 0, false, false, false, 0},  {18, 0, false, true, false, 1},   {19, 0, false, false, false, 0},
        {19, 0, false, false, true, 1},   {5, 0, true, true, true, 0},      {0, -2, false, false, false, 0},
        {11, -2, false, false, false, 0}, {12, -2, false, false, false, 0}, {13, -2, false, false, false, 1},
        {13, -2, true, false, false, 0},  {18, -2, false, false, false, 1}, {18, -2, false, true, false, 0},
        {19, -2, false, false, false, 1}, {19, -2, false, false, true, 0},  {5, -2, true, true, true, 1},
        {254, -2, false, false, false, 1}, {0, 12, false, false, false, 0},  {5, -3, false, false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " requested " << c.requested << " hooks " << c.report
                                        << c.middleware << c.splitter);
        HookState::report = c.report;
        HookState::middleware = c.middleware;
        HookState::splitter = c.splitter;
        EXPECT_EQ(kv_type_accepts(c.kind, c.requested), c.want);
    }
}

}  // namespace
