// The stored form of report structures: the writer byte for byte, the
// reader's cases and the round trip through a library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/bigendian.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/objsearch.h"
#include "props/attrlist.h"
#include "report/rwobject.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_window.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using Bytes = std::vector<uint8_t>;
using ost_test::ReportBuilder;

// One stream record.
Bytes rec(int kind, int value, uint32_t field, const Bytes& data = {}) {
    // The ten-byte head holds the kind at 0, the value at 2, the 32-bit field at 4 and the data
    // length at 8; the data starts at 10. rec(4, 0, 0x21, text("g")) gives 00 04, 00 00, 00 00 00
    // 21, 00 02, then 'g' and a zero byte, twelve bytes in all. The length has 16 bits, so the
    // data must stay small.
    Bytes out(10 + data.size());
    be_put_s16(out.data(), 0, kind);
    be_put_s16(out.data(), 2, value);
    be_put_s32(out.data(), 4, static_cast<int32_t>(field));
    be_put_s16(out.data(), 8, static_cast<int32_t>(data.size()));
    std::copy(data.begin(), data.end(), out.begin() + 10);
    return out;
}
// The closing zero byte belongs to the data, so text("g") is two bytes long and that length goes
// into the record head.
Bytes text(const char* t) { return Bytes(t, t + std::strlen(t) + 1); }
// Joins records with nothing between them. The reader finds the next record from the data length
// in each head, so a wrong length shifts all that follows.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A description of a tree, one line per object with its depth.
void describe_stored(const RwObject* list, int depth, std::string* out) {
    // Takes the siblings along next and recurses into the child lists below, so the order of the
    // lines is the order of the links and a lost or swapped object shows as a text difference.
    for (const RwObject* o = list; o != nullptr; o = o->next) {
        *out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(o->type);
        // An object without a name leaves no mark here, so a line such as "2 i0 i0" is an unnamed
        // object of type 2.
        if (o->name != nullptr) *out += std::string(" ") + o->name;
        for (int k = 0; k < o->int_count; ++k) *out += " i" + std::to_string(o->ints[k]);
        // A null string is written as "s-" and an empty one as "s", which keeps the two apart in
        // the expected texts.
        for (int k = 0; k < o->string_count; ++k) *out += std::string(" s") + (o->strings[k] != nullptr ? o->strings[k] : "-");
        // Flags are printed in decimal: flag 17 alone is 1 << 17, hence the f131072 in the
        // expected trees.
        if (o->flags != 0) *out += " f" + std::to_string(o->flags);
        const uint8_t* items = edit_list_of(o->header.ext);
        // Attributes are compared as raw hex bytes, so two trees match only if their edit lists
        // agree in content and order.
        if (items != nullptr) {
            *out += " a";
            const size_t length = edit_list_length(items);
            for (size_t k = 0; k < length; ++k) {
                *out += "0123456789abcdef"[items[k] >> 4];
                *out += "0123456789abcdef"[items[k] & 15];
            }
        }
        *out += "\n";
        // A slot may be empty, and one that equals the back link leads out of the object to what
        // holds it; entering that would recurse without end.
        for (const RwObject* child : o->list) {
            if (child != nullptr && child != o->back) describe_stored(child, depth + 1, out);
        }
    }
}
// A null list gives the empty string, which is what the cases without a tree expect.
std::string describe_stored(const RwObject* list) {
    std::string out;
    describe_stored(list, 0, &out);
    return out;
}

// A report with every kind of object, attributes and flags.
void sample(ReportBuilder& b) {
    // The builder keeps the report tree and the inclusions as two separate lists; the tests fetch
    // them with tree() and inclusions() and must compare both.
    RwObject* report = b.report("sales");
    b.parameter(report, "year");
    RwObject* format = b.format(report);
    rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), "A4");
    b.statement(format, 0, 20, "pagehead");
    b.statement(format, 1, 20, "pagefoot");
    RwObject* detail = b.detail(format, 4, 15, "select * from orders");
    // Sets flag 0 of the detail, so the round trip also covers a flag bit and not just integers
    // and strings.
    rw_cobj_set_int(detail, rw_member(0, RW_CLASS_FLAG, RW_DETAIL), 1);
    b.statement(detail, 0, 20, "body");
    // The colon matters: the reader sets flag 17 on a statement whose text has one, and the tree
    // read back must still equal the builder's.
    b.statement(detail, 0, 22, "note(:year)");
    RwObject* group = b.group(detail, "customer");
    b.statement(group, 1, 20, "ghead");
    b.statement(group, 2, 20, "gfoot");
    // One attribute goes on a group and one on the report, so the runs are tested both deep in the
    // tree and at its root.
    edit_put_str(&group->header.ext, 58, "a comment");
    edit_put_str(&report->header.ext, 72, "seventy-two");
    b.detail(format, 5, 31, "totals()");
    b.inclusion("common");
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RwStoreTest : public rw_test::RwTest {};

// A piece of n bytes is stored as a length byte n + 3, the code 61, the piece and a zero byte. The
// length counts itself, the code and the zero, so 252 is the largest piece: 252 + 3 = 255 just
// fits in a byte.
TEST_F(RwStoreTest, WriterFramesTheStreamInRecordsOf252Bytes) {
    struct FrameCase { size_t length; std::vector<size_t> records; };
    // 253 bytes need a second record of one byte, stored with length 4. 504 bytes fill two records
    // exactly, and no empty third one may follow.
    const FrameCase cases[] = {{10, {10}}, {252, {252}}, {253, {252, 1}}, {504, {252, 252}}, {600, {252, 252, 96}}};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.length);
        Bytes stream(c.length);
        // Neighbouring bytes differ by 7, so a piece cut one or more bytes too early or too late
        // does not match.
        for (size_t k = 0; k < stream.size(); ++k) stream[k] = static_cast<uint8_t>(k * 7 + 1);
        Bytes want;
        size_t at = 0;
        for (size_t n : c.records) {
            want.push_back(static_cast<uint8_t>(n + 3));
            want.push_back(61);
            want.insert(want.end(), stream.begin() + static_cast<long>(at), stream.begin() + static_cast<long>(at + n));
            want.push_back(0);
            at += n;
        }
        // The list ends with these three bytes, once, after the last piece. Callers that put the
        // records inside another list cut them off again.
        want.insert(want.end(), {2, 0, 0});
        EXPECT_EQ(rw_stream_frame(stream), want);
    }
}

TEST_F(RwStoreTest, EachObjectIsFollowedByItsMembersAndThirteenAttributeRuns) {
    // The group gets one member or attribute of each sort, so the expected stream below shows how
    // each is written.
    RwObject* group = rw_cobj_new(RW_GROUP);
    ASSERT_NE(group, nullptr);
    rw_cobj_set_name(group, "g");
    group->flags = 0x21;
    rw_cobj_set_int(group, rw_member(0, RW_CLASS_INT, RW_GROUP), 0x12345);
    rw_cobj_set_string(group, RW_GROUP_FIELD, "cust");
    edit_put_str(&group->header.ext, 73, "x");
    edit_put_str(&group->header.ext, 59, "y");
    const Bytes stream = rw_stream_build(nullptr, group);

    // In a member's field the type is the low byte, the class the next and the index sits above
    // them: 0x0104 is integer 0 of type 4, 0x010004 its string 1. The integer 0x12345 is cut to 16
    // bits and stored as 0x2345. A null string still gets a record, with no data.
    Bytes want = cat({rec(4, 0, 0x21, text("g")), rec(8, 0x2345, 0x0104), rec(8, 0, 0x0004, text("cust")),
                      rec(8, 0, 0x010004)});
    // Attribute runs: from the first record of the code to the end of the list, plus two bytes.
    const uint8_t* items = edit_list_of(group->header.ext);
    // Leaves out the list's last byte; each run below closes with two zero bytes in its place.
    const size_t length = edit_list_length(items) - 1;
    // There is one record for each code in table order, so the writer's order must follow
    // kRwAttrCodes. A code that is not in the list still gets a record, with value 0 and no data.
    for (int code : kRwAttrCodes) {
        const uint8_t* first = edit_find_in(items, code);
        if (first == nullptr) {
            want = cat({want, rec(9, 0, static_cast<uint32_t>(code))});
            continue;
        }
        // A run does not stop at the end of its own code: records of other codes that follow it in
        // the list are taken along. Its size stands both in the value and in the data length.
        Bytes data(first, items + length);
        data.insert(data.end(), {0, 0});
        want = cat({want, rec(9, static_cast<int>(data.size()), static_cast<uint32_t>(code), data)});
    }
    EXPECT_EQ(stream, want);
    rw_tree_free(group);
}

TEST_F(RwStoreTest, WriteAndReadBackGiveTheSameTree) {
    ReportBuilder b("sales");
    sample(b);
    ost_test::ScreenPtr screen = b.build();
    ASSERT_NE(rw_tree_root(screen.get()), nullptr);

    // The screen's code-61 records are the framed stream.
    const Bytes framed = rw_stream_frame(rw_stream_build(b.inclusions(), b.tree()));
    // The compare starts at the first code-61 record and leaves out the frame's three closing
    // bytes, since other records may follow in the screen's own list.
    const uint8_t* items = edit_list_of(screen->header.ext);
    const uint8_t* first = edit_find_in(items, 61);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(std::equal(framed.begin(), framed.end() - 3, first));
    EXPECT_GT(framed.size(), 3u + 252u);

    RwScreenExt* ext = rw_screen_ext(screen.get());
    // Frees what the build attached and clears both pointers, so that the read below has to make
    // the tree from the stored records and no freed pointer stays in the extension.
    rw_tree_free(ext->root);
    rw_tree_free(ext->inclusions);
    ext->root = ext->inclusions = nullptr;
    ASSERT_EQ(rw_tree_read(screen.get()), 0);
    EXPECT_EQ(describe_stored(rw_tree_root(screen.get())), describe_stored(b.tree()));
    EXPECT_EQ(describe_stored(rw_screen_ext(screen.get())->inclusions), describe_stored(b.inclusions()));
}

TEST_F(RwStoreTest, AReportScreenIsStoredAsKind13AndOpenedByName) {
    ost_test::TempDir dir;
    const std::string path = dir.file("reports.lib");
    const int library = ost_test::open_new_library(path);
    ASSERT_GT(library, 0);
    ReportBuilder b("sales");
    b.screen().field("amount", 2, 10, 8);
    b.area(1, 1, "body");
    sample(b);
    b.save(library, "sales");

    // The member is a report (kind 13).
    KvFile* member = kv_object_open("sales", OBJ_REPORT, 0);
    ASSERT_NE(member, nullptr);
    KvFileHeader header{};
    ASSERT_EQ(kv_file_header_read(member, &header), 0);
    EXPECT_EQ(header.kind, 13);
    kv_file_close(member, 0);

    // From here on the tree comes from the library by way of the ordinary window open, not from a
    // direct call of the tree reader.
    ASSERT_EQ(sm_r_window("sales", 0, 0), 0);
    ScreenRecord* opened = scr_current();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(describe_stored(rw_tree_root(opened)), describe_stored(b.tree()));
    EXPECT_EQ(rw_event_callback(RW_EV_IS_REPORT, 0, opened), 1);
    // Phase 0 of the open computed the cell size and marked the screen.
    EXPECT_EQ(rw_screen_ext(opened)->cell_width, 144);
    EXPECT_EQ(rw_screen_ext(opened)->cell_height, 240);
    int length = 0;
    const uint8_t* marked = edit_get(opened->header.ext, 84, &length);
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked[0], 2);
}

// A hand-made stream and what the reader must make of it. The tree text also applies to failed
// reads, where it is empty because no root may be returned.
struct ReadCase {
    const char* what;
    Bytes stream;
    int want;              // rw_stream_read
    const char* tree;      // describe_stored() of the root when read
};

// Kind 5 with value 4 becomes an object of type 3 whose first integer is 4. It must stand before
// kReadCases, which copies it while the globals are initialised in order.
const Bytes kDetail = rec(5, 4, 0);
// Record kinds are not object types: kinds 1, 2, 3, 4, 5 and 7 become types 1, 6, 2, 4, 3 and 5,
// and kind 10 a shared group of type 4. So rec(1) followed by kDetail gives "1 r", then a made-up
// format "2", then "3 i4" below it. In the case of a length past the end, the head promises 40
// bytes and one follows.
const ReadCase kReadCases[] = {
    {"a detail right after a report gets a default format", cat({rec(1, 0, 0, text("r")), kDetail}), 0,
     "1 r\n  2 i0 i0 i0 s- s- s- s- s-\n    3 i4 i0 s- s- s-\n"},
    {"a detail at the very start is a top-level object", cat({kDetail, rec(7, 20, 0)}), 0,
     "3 i4 i0 s- s- s-\n  5 i20 i0 i0 s- s- s-\n"},
    {"a group before any detail in a report is an error", cat({rec(1, 0, 0, text("r")), rec(4, 0, 0)}), -1, ""},
    {"kind-10 groups are copied to every detail of kind 4, not to instances",
     cat({rec(1, 0, 0), rec(3, 0, 0), rec(10, 0, 0, text("shared")), rec(5, 4, 0), rec(5, 5, 0), rec(5, 4, 0)}), 0,
     "1\n  2 i0 i0 i0 s- s- s- s- s-\n    3 i4 i0 s- s- s-\n      4 shared i0 s- s-\n    3 i5 i0 s- s- s-\n"
     "    3 i4 i0 s- s- s-\n      4 shared i0 s- s-\n"},
    {"a shared group after a detail's own group is kept apart from it",
     cat({rec(1, 0, 0), rec(3, 0, 0), rec(5, 4, 0), rec(4, 0, 0, text("own")), rec(10, 0, 0, text("shared")),
          rec(4, 0, 0, text("own2"))}), 0,
     "1\n  2 i0 i0 i0 s- s- s- s- s-\n    3 i4 i0 s- s- s-\n      4 own i0 s- s-\n      4 own2 i0 s- s-\n"
     "      4 shared i0 s- s-\n"},
    {"a data length past the end", cat({rec(1, 0, 0), Bytes{0, 8, 0, 0, 0, 0, 0, 0, 0, 40, 'x'}}), -1, ""},
    {"a short record head", cat({rec(1, 0, 0), Bytes{0, 1, 0}}), -1, ""},
    {"an unknown kind", cat({rec(1, 0, 0), rec(11, 0, 0)}), -1, ""},
    {"a member id outside its object", cat({rec(1, 0, 0), rec(3, 0, 0), rec(8, 1, 0x00090102)}), -1, ""},
    {"a member of a class above 2", cat({rec(1, 0, 0), rec(3, 0, 0), rec(8, 1, 0x0302)}), -1, ""},
    {"a selector without its group", cat({kDetail, rec(6, 2, 0)}), -1, ""},
    {"kind 0 is skipped", cat({rec(0, 0, 0), kDetail}), 0, "3 i4 i0 s- s- s-\n"},
    {"a parameter outside a report after a detail is an error", cat({kDetail, rec(2, 0, 0, text("p"))}), -1, ""},
    {"a selector value above 3 is an error", cat({kDetail, rec(4, 0, 0), rec(6, 4, 0)}), -1, ""},
    {"parameters of the second report are its own",
     cat({rec(1, 0, 0, text("r1")), rec(2, 0, 0, text("p1")), rec(1, 0, 0, text("r2")), rec(2, 0, 0, text("p2"))}), 0,
     "1 r1\n  6 p1\n1 r2\n  6 p2\n"},
    {"an empty stream gives no tree", {}, 0, ""},
    {"a statement text with a colon sets flag 17",
     cat({kDetail, rec(7, 20, 0), rec(8, 0, 0x0005, text("a:b"))}), 0,
     "3 i4 i0 s- s- s-\n  5 i20 i0 i0 sa:b s- s- f131072\n"},
};

TEST_F(RwStoreTest, ReaderCases) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(c.what);
        RwObject* inclusions = nullptr;
        RwObject* root = nullptr;
        std::string error;
        EXPECT_EQ(rw_stream_read(c.stream.data(), c.stream.size(), &inclusions, &root, &error), c.want) << error;
        // After a failure the root stays null, even where the stream began with a valid report,
        // and the error text is filled in.
        if (c.want != 0) {
            EXPECT_EQ(root, nullptr);
            EXPECT_FALSE(error.empty());
        }
        EXPECT_EQ(describe_stored(root), c.tree);
        // Also called with the null root of a failed or empty read.
        rw_tree_free(root);
        rw_tree_free(inclusions);
    }
}

// The first record is a valid report and the second has an unknown kind. The read must then fail
// as a whole: not even an extension with the good part may be left on the screen.
TEST_F(RwStoreTest, ADamagedStoredTreeAttachesNothing) {
    ost_test::ScreenBuilder sb("bad");
    const Bytes stream = cat({rec(1, 0, 0), rec(99, 0, 0)});
    Bytes framed = rw_stream_frame(stream);
    // Drops the three closing bytes, and the next line skips the length byte and the code. The
    // 20-byte stream fits in one record, so what remains is the payload with its zero byte.
    framed.resize(framed.size() - 3);
    sb.attr_bytes(61, Bytes(framed.begin() + 2, framed.end()));
    ost_test::ScreenPtr screen = sb.build();
    EXPECT_EQ(rw_tree_read(screen.get()), -1);
    EXPECT_EQ(rw_screen_ext(screen.get()), nullptr);
}

}  // namespace

namespace {

// One call of a setter: want is 0 when the member is accepted and 1 when it is refused.
struct MemberCase {
    const char* what;
    int type;
    int32_t member;
    bool string;  // set_string, else set_int
    int want;
};

TEST(RwObjectMembers, SettersCheckTypeClassAndIndex) {
    // An id is refused unless its type, class and index all fit the object. The negative id
    // 0x80000003 has the type and class bits of a detail's string, so its upper part alone makes
    // it invalid. A format has five strings, so index 4 is the last that fits.
    const MemberCase cases[] = {
        {"a string of a format", RW_FORMAT, rw_member(4, RW_CLASS_STRING, RW_FORMAT), true, 0},
        {"a string index past the count", RW_FORMAT, rw_member(5, RW_CLASS_STRING, RW_FORMAT), true, 1},
        {"a string id of another type", RW_FORMAT, rw_member(0, RW_CLASS_STRING, RW_DETAIL), true, 1},
        {"an integer id given as a string", RW_DETAIL, rw_member(0, RW_CLASS_INT, RW_DETAIL), true, 1},
        {"a negative id", RW_DETAIL, static_cast<int32_t>(0x80000003u), true, 1},
        {"a report has no string members", RW_REPORT, rw_member(0, RW_CLASS_STRING, RW_REPORT), true, 1},
        {"an integer of a group", RW_GROUP, rw_member(0, RW_CLASS_INT, RW_GROUP), false, 0},
        {"an integer index past the count", RW_GROUP, rw_member(1, RW_CLASS_INT, RW_GROUP), false, 1},
        {"a flag bit", RW_GROUP, rw_member(8, RW_CLASS_FLAG, RW_GROUP), false, 0},
        {"a string id given as an integer", RW_GROUP, rw_member(0, RW_CLASS_STRING, RW_GROUP), false, 1},
        {"a class above 2", RW_GROUP, rw_member(0, 3, RW_GROUP), false, 1},
        {"an integer id of another type", RW_GROUP, rw_member(0, RW_CLASS_INT, RW_STATEMENT), false, 1},
    };
    for (const MemberCase& c : cases) {
        SCOPED_TRACE(c.what);
        RwObject* object = rw_cobj_new(c.type);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(c.string ? rw_cobj_set_string(object, c.member, "x") : rw_cobj_set_int(object, c.member, 7), c.want);
        if (c.want == 0 && c.string) {
            EXPECT_STREQ(rw_cobj_get_string(object, c.member), "x");
        } else if (c.want == 0) {
            // A flag keeps just one bit, so storing 7 reads back as 1, while an integer member
            // gives back 7.
            EXPECT_EQ(rw_cobj_get_int(object, c.member), ((c.member >> 8) & 0xff) == RW_CLASS_FLAG ? 1 : 7);
        }
        rw_cobj_free(object);
    }
    // With a null object the setters report 1 and the getters give null or 0, without touching
    // anything.
    EXPECT_EQ(rw_cobj_set_string(nullptr, RW_DETAIL_TEXT, "x"), 1);
    EXPECT_EQ(rw_cobj_set_int(nullptr, RW_DETAIL_KIND, 1), 1);
    EXPECT_EQ(rw_cobj_get_string(nullptr, RW_DETAIL_TEXT), nullptr);
    EXPECT_EQ(rw_cobj_get_int(nullptr, RW_DETAIL_KIND), 0);
    // Object types run from 1 to 6; the numbers on either side give no object.
    EXPECT_EQ(rw_cobj_new(0), nullptr);
    EXPECT_EQ(rw_cobj_new(7), nullptr);
}

TEST(RwObjectMembers, FlagsSetAndClearModulo32AndNullTextsStayNull) {
    RwObject* group = rw_cobj_new(RW_GROUP);
    // 37 modulo 32 is 5, so this sets bit 5, and the same flag is then read and cleared under
    // index 5. The stored value 5 just counts as non-zero.
    ASSERT_EQ(rw_cobj_set_int(group, rw_member(37, RW_CLASS_FLAG, RW_GROUP), 5), 0);
    EXPECT_EQ(group->flags, 1u << 5);
    EXPECT_EQ(rw_cobj_get_int(group, rw_member(5, RW_CLASS_FLAG, RW_GROUP)), 1);
    ASSERT_EQ(rw_cobj_set_int(group, rw_member(5, RW_CLASS_FLAG, RW_GROUP), 0), 0);
    EXPECT_EQ(group->flags, 0u);
    ASSERT_EQ(rw_cobj_set_string(group, RW_GROUP_SPACE, "2c"), 0);
    // Setting null takes the earlier text away, and the getter then answers null, not an empty
    // string.
    ASSERT_EQ(rw_cobj_set_string(group, RW_GROUP_SPACE, nullptr), 0);
    EXPECT_EQ(rw_cobj_get_string(group, RW_GROUP_SPACE), nullptr);
    // A group has two strings, so index 2 is past the end; the getter answers null for it, just as
    // for an unset string.
    EXPECT_EQ(rw_cobj_get_string(group, rw_member(2, RW_CLASS_STRING, RW_GROUP)), nullptr);
    rw_cobj_free(group);
}

TEST(RwObjectMembers, CopyMembersWholeOrOne) {
    RwObject* a = rw_cobj_new(RW_STATEMENT);
    RwObject* b = rw_cobj_new(RW_STATEMENT);
    RwObject* g = rw_cobj_new(RW_GROUP);
    rw_cobj_set_int(a, RW_STMT_KIND, 21);
    rw_cobj_set_int(a, RW_STMT_KEEP, 1);
    rw_cobj_set_string(a, RW_STMT_TEXT, "sub");
    rw_cobj_set_string(a, RW_STMT_INDENT, "2");

    // With a member id just that member is copied: the indent arrives while the text of b stays
    // null.
    EXPECT_EQ(rw_cobj_copy_members(a, b, RW_STMT_INDENT), 0);
    EXPECT_STREQ(rw_cobj_get_string(b, RW_STMT_INDENT), "2");
    EXPECT_EQ(rw_cobj_get_string(b, RW_STMT_TEXT), nullptr);
    EXPECT_EQ(rw_cobj_copy_members(a, b, RW_STMT_KEEP), 0);
    EXPECT_EQ(b->flags, a->flags);
    EXPECT_EQ(rw_cobj_get_int(b, RW_STMT_KIND), 0);

    // Id 0 stands for the whole object. It cannot be mistaken for a member, because the type in an
    // id's low byte starts at 1.
    EXPECT_EQ(rw_cobj_copy_members(a, b, 0), 0);
    EXPECT_EQ(rw_cobj_get_int(b, RW_STMT_KIND), 21);
    EXPECT_STREQ(rw_cobj_get_string(b, RW_STMT_TEXT), "sub");
    // The pointers must differ, since a and b are freed separately at the end.
    EXPECT_NE(rw_cobj_get_string(b, RW_STMT_TEXT), rw_cobj_get_string(a, RW_STMT_TEXT));  // a copy

    // Copying an object onto itself succeeds; different types, a null on either side, and an id
    // with a wrong index, type or class give 1.
    EXPECT_EQ(rw_cobj_copy_members(a, a, 0), 0);
    EXPECT_EQ(rw_cobj_copy_members(a, g, 0), 1);
    EXPECT_EQ(rw_cobj_copy_members(nullptr, b, 0), 1);
    EXPECT_EQ(rw_cobj_copy_members(a, nullptr, 0), 1);
    EXPECT_EQ(rw_cobj_copy_members(a, b, rw_member(3, RW_CLASS_STRING, RW_STATEMENT)), 1);
    EXPECT_EQ(rw_cobj_copy_members(a, b, rw_member(0, RW_CLASS_STRING, RW_GROUP)), 1);
    EXPECT_EQ(rw_cobj_copy_members(a, b, rw_member(0, 3, RW_STATEMENT)), 1);
    rw_cobj_free(a);
    rw_cobj_free(b);
    rw_cobj_free(g);
}

TEST(RwObjectStream, FormatValuesKeepSharedGroupsAndCopyPageLists) {
    // Format 1 with a page header and a shared group; value 3 keeps the
    // shared group and copies the page lists, value 2 only keeps the group,
    // value 0 drops it.
    const Bytes stream = cat({rec(1, 0, 0), rec(3, 0, 0, text("f1")), rec(8, 0, 0x040002, text("A4")),
                              rec(6, 0, 0), rec(7, 20, 0, text("ph")), rec(10, 0, 0, text("s")), rec(5, 4, 0),
                              rec(3, 3, 0, text("f2")), rec(5, 4, 0), rec(3, 2, 0, text("f3")), rec(5, 4, 0),
                              rec(3, 0, 0, text("f4")), rec(5, 4, 0), rec(2, 0, 0, text("p"))});
    RwObject* inclusions = nullptr;
    RwObject* root = nullptr;
    std::string error;
    ASSERT_EQ(rw_stream_read(stream.data(), stream.size(), &inclusions, &root, &error), 0) << error;
    // The string "A4" is carried into each later format, even f4, so the value of a format record
    // decides just about the shared group and the page lists. The shared group appears under the
    // details and not under the format. The parameter after the last format goes back up to the
    // report.
    EXPECT_EQ(describe_stored(root),
              "1\n"
              "  2 f1 i0 i0 i0 s- s- s- s- sA4\n"
              "    5 ph i20 i0 i1 s- s- s-\n"
              "    3 i4 i0 s- s- s-\n"
              "      4 s i0 s- s-\n"
              "  2 f2 i0 i0 i0 s- s- s- s- sA4\n"
              "    5 ph i20 i0 i1 s- s- s-\n"
              "    3 i4 i0 s- s- s-\n"
              "      4 s i0 s- s-\n"
              "  2 f3 i0 i0 i0 s- s- s- s- sA4\n"
              "    3 i4 i0 s- s- s-\n"
              "      4 s i0 s- s-\n"
              "  2 f4 i0 i0 i0 s- s- s- s- sA4\n"
              "    3 i4 i0 s- s- s-\n"
              "  6 p\n");
    rw_tree_free(root);
}

TEST(RwObjectTree, WalkEntersListsInStoredOrderWithListPhases) {
    ReportBuilder b("walk");
    RwObject* report = b.report("r");
    b.parameter(report, "p");
    RwObject* format = b.format(report);
    b.statement(format, 0, 20, "ph");
    b.statement(format, 1, 20, "pf");
    RwObject* detail = b.detail(format, 4, 15, "q");
    b.statement(detail, 0, 20, "a");
    b.statement(detail, 0, 20, "b");
    RwObject* group = b.group(detail, "g");
    b.statement(group, 1, 20, "gh");
    b.statement(group, 2, 20, "gf");
    std::string seen;
    // A lambda without captures turns into the plain function pointer the walk takes; its output
    // string travels through datum.
    auto visit = [](RwObject* o, int phase, void* datum) {
        auto* out = static_cast<std::string*>(datum);
        // Statements are told apart by their text. The format, detail and group have no name here,
        // so their type number stands in: "42" is phase 4 at the format.
        const char* label = o->type == RW_STATEMENT ? rw_cobj_get_string(o, RW_STMT_TEXT) : o->name;
        *out += std::to_string(phase) + (label != nullptr ? label : std::to_string(o->type).c_str()) + " ";
        return 0;
    };
    EXPECT_EQ(rw_tree_walk(b.tree(), visit, &seen), 0);
    // Phase 1 enters an object and 0 leaves it. Phases 4 and 5 come before a format's page header
    // and footer lists, 2 and 3 before a group's header and footer. Statements of one list nest:
    // "1a 1b 0b 0a" enters b before a is left.
    EXPECT_EQ(seen, "1r 1p 0p 12 42 1ph 0ph 52 1pf 0pf 13 1a 1b 0b 0a 14 24 1gh 0gh 34 1gf 0gf 04 03 02 0r ");
    // A non-zero visit stops the walk and is its result.
    int count = 0;
    // The third visit returns 9. The count must still be 3 afterwards, since even the leaving
    // phases may not be called once a visit has stopped the walk.
    auto stop = [](RwObject*, int, void* datum) { return ++*static_cast<int*>(datum) == 3 ? 9 : 0; };
    EXPECT_EQ(rw_tree_walk(b.tree(), stop, &count), 9);
    EXPECT_EQ(count, 3);
}

TEST(RwObjectTree, RemovingAGroupHandsItsBackLinkToTheNext) {
    ReportBuilder b("rm");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 15, "q");
    RwObject* outer = b.group(detail, "a");
    RwObject* inner = b.group(detail, "b");
    ost_test::ScreenPtr screen = b.build();
    // The screen has a tree of its own, so the builder's pointers are replaced by those found
    // there: the format in list 0 of the report, the detail in list 2 of the format, the groups in
    // list 1 of the detail.
    detail = rw_tree_root(screen.get())->list[0]->list[2];
    outer = detail->list[1];
    inner = outer->next;
    // The first object of a list points back to its holder and a later one to its predecessor.
    // Removing the first must therefore both move the list head and give the next one the holder
    // as its back link.
    ASSERT_EQ(inner->back, outer);
    EXPECT_EQ(rw_tree_remove(outer), 0);
    EXPECT_EQ(detail->list[1], inner);
    EXPECT_EQ(inner->back, detail);
    RwObject* stray = rw_cobj_new(RW_GROUP);
    // An object that no list holds cannot be taken out of one; the call reports -1 and the caller
    // still owns it.
    EXPECT_EQ(rw_tree_remove(stray), -1);
    rw_cobj_free(stray);
}

}  // namespace

namespace {

class RwTreeWriteTest : public rw_test::RwTest {};

TEST_F(RwTreeWriteTest, AFirstTreeMakesTheExtensionAndANullOneRemovesTheRecords) {
    ost_test::ScreenPtr screen = ost_test::ScreenBuilder("plain", 5, 20).build();
    ASSERT_EQ(rw_screen_ext(screen.get()), nullptr);
    RwObject* report = rw_cobj_new(RW_REPORT);
    rw_cobj_set_name(report, "r");
    // The screen takes over the tree: the extension holds the very same pointer, so the test does
    // not free the report itself.
    ASSERT_EQ(rw_tree_write(screen.get(), report), 0);
    RwScreenExt* ext = rw_screen_ext(screen.get());
    ASSERT_NE(ext, nullptr);
    EXPECT_EQ(ext->root, report);
    EXPECT_EQ(report->header.owner, screen.get());
    EXPECT_EQ(ext->cell_width, 144);
    EXPECT_EQ(ext->cell_height, 240);
    EXPECT_NE(edit_find(screen->header.ext, RW_TREE_CODE), nullptr);

    // A new root replaces and frees the old tree.
    RwObject* other = rw_cobj_new(RW_REPORT);
    // The pointer report must not be used after this call.
    ASSERT_EQ(rw_tree_write(screen.get(), other), 0);
    EXPECT_EQ(rw_tree_root(screen.get()), other);

    ASSERT_EQ(rw_tree_write(screen.get(), nullptr), 0);
    EXPECT_EQ(rw_tree_root(screen.get()), nullptr);
    EXPECT_EQ(edit_find(screen->header.ext, RW_TREE_CODE), nullptr);
    // Read back: no tree, nothing attached.
    EXPECT_EQ(rw_tree_read(screen.get()), 1);
}

}  // namespace
