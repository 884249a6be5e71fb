// The screen-file reader's results: missing screens, bad headers, kinds and
// variants, newer versions, and damaged files, which must give an error and
// never read or write out of bounds.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "screens/screenrec.h"
#include "screens/scrfile.h"
#include "screens/scrread.h"
#include "screens/splitter.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::RecordSpan;
using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

namespace {

// Gives the reader's result code, or -99 when the memory file cannot be opened, a value none of
// the tables expect. Each call also checks the contract on the output pointer: a screen comes back
// exactly when the result is 0. The free at the end runs for failures too, with a null pointer.
int load(const Bytes& bytes) {
    KvFile* file = kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
    if (file == nullptr) return -99;
    ScreenRecord* screen = nullptr;
    const int result = scr_file_load(file, &screen);
    EXPECT_EQ(screen != nullptr, result == 0);
    scr_record_free(screen);
    return result;
}

// The body comes to 26 bytes and serves as the type 1 record in the hand-written files of the
// header test.
BeBytes screen_body() { return BeBytes().u8(10).u8(40).u16(7).u8(0).u16(0).zeros(3).u32(0).u8(0).zeros(11); }

// A small valid screen with every record this module reads.
Bytes sample() {
    // The damage tests depend on this layout. "name" has one element and "list" three, so the
    // field numbers run from 1 to 4, and the table view takes one member from each field. Adding,
    // removing or reordering items here moves the bytes those tests patch.
    return ScreenBuilder("sample", 12, 40)
        .attr(36, "Sample")
        .field("name", 1, 10, 8).attr(7, "check")
        .field("list", 3, 10, 4).array(3)
        .label(1, 1, "Name:").attr(EDIT_CODE_NAME, "l1")
        .label(3, 1, "List:")
        .box(0, 0, 11, 39).attr(88, "single")
        .box(5, 0, 5, 39)
        .table_view("tv", {1, 2})
        .bytes();
}

// Returns the first record of the type, as a reference into the caller's vector, which must
// outlive it. Throwing on a missing type ends the test at once, so no byte is patched at a made-up
// offset.
const RecordSpan& span_of(const std::vector<RecordSpan>& spans, unsigned type) {
    for (const RecordSpan& r : spans) {
        if (r.type == type) return r;
    }
    throw std::runtime_error("no such record");
}

}  // namespace

TEST(ScreenReader, AMissingScreenIsMinusTwo) {
    // The pointer starts as a non-null dummy so that the null check below proves the loader clears
    // it on failure.
    ScreenRecord* screen = reinterpret_cast<ScreenRecord*>(1);
    EXPECT_EQ(scr_load_by_name("no_such_screen_anywhere_42.scr", &screen), -2);
    EXPECT_EQ(screen, nullptr);
    TempDir dir;
    const std::string path = dir.write("a.scr", sample());
    ASSERT_EQ(scr_load_by_name(path.c_str(), &screen), 0);
    scr_record_free(screen);
}

TEST(ScreenReader, HeaderResults) {
    // Framesets are read only with the splitters' screen side, which a test
    // run before this one may have installed.
    splitter_screen_uninstall();
    // Builds a complete file around one valid screen record, so that only the header values passed
    // in can decide the result.
    auto screen_file = [](unsigned version, unsigned kind, unsigned sub_kind = 0, bool variant = false) {
        return ObjWriter().header(version, kind, sub_kind, 256, variant).record(1, 0, 0, screen_body()).end().bytes();
    };
    // Six bytes of values plus 288 zeros give a body of 294 bytes, more than the 256 that the case
    // below names as the limit.
    BeBytes long_body = BeBytes().u16(1874).u8(0).u8(0).u16(256).zeros(300 - 12);
    struct Case {
        const char* what;
        Bytes bytes;
        int want;
    };
    // The high byte of the version is the major number: 0x07FF is the last version accepted as
    // major 7 and 0x0800 the first refused. 1874 is 0x0752, so the other rows also carry major 7.
    // Variants and sub-kinds give -6, the remaining refusals -1.
    const Case cases[] = {
        {"a screen", screen_file(1874, 0), 0},
        {"not an object file", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, -1},
        {"a message file", screen_file(1874, 5), -1},
        {"a report without the report writer", screen_file(1874, SCR_KIND_REPORT), -1},
        {"a frameset without the splitter", screen_file(1874, SCR_KIND_SPLITTER), -1},
        {"a service screen without its hook", screen_file(1874, SCR_KIND_SERVICE), -1},
        {"header record over 256 bytes",
         ObjWriter().raw_file_header(300).raw(long_body).record(1, 0, 0, screen_body()).end().bytes(), -1},
        {"a KW file", screen_file(1874, 0, 0, true), -6},
        {"sub-kind 2", screen_file(1874, 0, 2), -6},
        {"major version 8, not read", screen_file(0x0800, 0), -1},
        {"major version 7", screen_file(0x07FF, 0), 0},
        {"no end record", ObjWriter().header(1874, 0).record(1, 0, 0, screen_body()).bytes(), -1},
        {"no screen record", ObjWriter().header(1874, 0).end().bytes(), -1},
        {"fields before the screen record",
         ObjWriter().header(1874, 0).record(10, 0, 5, BeBytes().u16(1).u16(1).zeros(6)).record(1, 0, 0, screen_body()).end().bytes(),
         -1},
        {"a second screen record",
         ObjWriter().header(1874, 0).record(1, 0, 0, screen_body()).record(1, 0, 0, screen_body()).end().bytes(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.bytes), c.want);
    }
}

// Patches one spot at a time in a file known to load. Offsets are computed from the record spans
// of the good file, and they hold for each copy because no case changes the file's size.
TEST(ScreenReader, DamagedFilesGiveAnError) {
    const Bytes good = sample();
    ASSERT_EQ(load(good), 0);
    const std::vector<RecordSpan> spans = ost_test::record_spans(good);
    const RecordSpan fields = span_of(spans, 11);
    const size_t f = fields.offset + fields.header;       // first field entry
    // An entry begins with its own length in two bytes, so adding that length to the entry's
    // offset leads to the next one.
    const size_t f2 = f + be_get_u16(good.data(), f);                 // second field entry
    const RecordSpan counts = span_of(spans, 10);
    const size_t c = counts.offset + counts.header;
    const RecordSpan texts = span_of(spans, 20);
    const RecordSpan attrs = span_of(spans, 27);
    const RecordSpan boxes = span_of(spans, 25);
    const size_t b = boxes.offset + boxes.header;
    const RecordSpan views = span_of(spans, 19);
    const size_t v = views.offset + views.header;
    const RecordSpan screen_attrs = span_of(spans, 30);

    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        int want;
    };
    // In a field entry the 16-bit field numbers start at offset 13, one for each element. An entry
    // length of 13 therefore ends just before the first number, and f2 + 15 is the second number
    // of "list". Writing 1 at f2 + 13 repeats the number of "name". The fields supply 1 + 3 = 4
    // elements, so a stated count of 5 cannot be met. Changing the type byte of the counts record
    // to 12 leaves the file without one.
    const Case cases[] = {
        {"field number 0", [&](Bytes& x) { be_put_u16(x.data(), f + 13, 0); }, -1},
        {"field number past the count", [&](Bytes& x) { be_put_u16(x.data(), f + 13, 99); }, -1},
        {"field number twice", [&](Bytes& x) { be_put_u16(x.data(), f2 + 13, 1); }, -1},
        {"field number twice in one field", [&](Bytes& x) { be_put_u16(x.data(), f2 + 15, be_get_u16(x.data(), f2 + 13)); }, -1},
        {"field without elements", [&](Bytes& x) { x[f + 2] = 0; }, -1},
        {"entry shorter than its numbers", [&](Bytes& x) { be_put_u16(x.data(), f, 13); }, -1},
        {"entry past the record", [&](Bytes& x) { be_put_u16(x.data(), f, 0xFFFF); }, -1},
        {"more fields than the record holds", [&](Bytes& x) { be_put_u16(x.data(), fields.offset + 4, fields.count + 1); }, -1},
        {"element count above the fields", [&](Bytes& x) { be_put_u16(x.data(), c, 5); be_put_u16(x.data(), c + 2, 5); }, -1},
        {"no element counts", [&](Bytes& x) { x[counts.offset] = 12; }, -1},
        {"attribute item past the entry", [&](Bytes& x) { x[f + 15 + 10] = 200; }, -1},
        {"display text longer than the record", [&](Bytes& x) { x[texts.offset + texts.header + 6] = 250; }, -1},
        {"attributes of a missing display text", [&](Bytes& x) { be_put_u16(x.data(), attrs.offset + attrs.header + 2, 9); }, -1},
        {"attributes of display text 0", [&](Bytes& x) { be_put_u16(x.data(), attrs.offset + attrs.header + 2, 0); }, -1},
        {"display-text attributes past the record", [&](Bytes& x) { be_put_u16(x.data(), attrs.offset + attrs.header + 4, 999); }, -1},
        {"box entry shorter than its head", [&](Bytes& x) { be_put_u16(x.data(), b, 5); }, -1},
        {"box entry past the record", [&](Bytes& x) { be_put_u16(x.data(), b, 9999); }, -1},
        {"box attributes without end", [&](Bytes& x) { x[b + 13] = 250; }, -1},
        {"more boxes than the record holds", [&](Bytes& x) { be_put_u16(x.data(), boxes.offset + 4, boxes.count + 1); }, -1},
        {"table-view member past the count", [&](Bytes& x) { be_put_u16(x.data(), v + 4, 99); }, -1},
        {"table view with more members than bytes", [&](Bytes& x) { be_put_u16(x.data(), v + 2, 500); }, -1},
        {"record shorter than its header", [&](Bytes& x) { be_put_u16(x.data(), texts.offset + 2, 3); }, -1},
        {"record past the end of the file", [&](Bytes& x) { be_put_u16(x.data(), texts.offset + 2, 0xFFF0); }, -1},
        {"screen attributes without end", [&](Bytes& x) { x[screen_attrs.offset + screen_attrs.header] = 0xFF; }, -6},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The damage is done in place, so each case starts from a fresh copy and the cases cannot
        // add up.
        Bytes bad = good;
        k.damage(bad);
        EXPECT_EQ(load(bad), k.want);
    }
}

TEST(ScreenReader, EveryTruncationIsRefused) {
    const Bytes good = sample();
    // Covers the prefixes from one byte up to one byte short of the whole file. Any nonzero result
    // will do, since the code depends on where the cut falls.
    for (size_t n = 1; n < good.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_NE(load(Bytes(good.begin(), good.begin() + static_cast<long>(n))), 0);
    }
}

TEST(ScreenReader, AnyChangedByteReadsOrFailsWithinBounds) {
    // Whatever a single byte is changed to, the reader answers with a result
    // and touches nothing outside what it allocated (the sanitizers watch).
    const Bytes good = sample();
    // Counts the refusals, so that the check after the loops can tell a reader that validates from
    // one that accepts anything.
    int refused = 0;
    // The first 12 bytes stay unchanged; each later byte is tried with up to four values.
    for (size_t at = 12; at < good.size(); ++at) {
        for (uint8_t value : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0xFF}}) {
            Bytes bad = good;
            // Writing the value already there would only load the good file again.
            if (bad[at] == value) continue;
            bad[at] = value;
            const int result = load(bad);
            // Many changes leave a readable file, so 0 is allowed. The missing-screen code -2 and
            // the helper's -99 are not, because the bytes are present and must open as a memory
            // file.
            EXPECT_TRUE(result == 0 || result == -1 || result == -5 || result == -6) << at << " " << result;
            if (result != 0) ++refused;
        }
    }
    EXPECT_GT(refused, 0);
}
