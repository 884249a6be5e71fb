// Compiled Zel modules: compact numbers, the compiled-module file against the
// compiler's own result, the records a reader skips or stops at, the compact
// compiled form of an object's Zel text, and damaged modules of both formats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "support/tempdir.h"
#include "test_zel_support.h"

using namespace zel_test;

namespace {

// Reads a compiled module image; the result code and, on success, the list.
struct ReadResult {
    // Stays -1 when the image cannot be opened as a memory file, so such a run matches neither 0
    // nor an error code that a test expects.
    int result = -1;
    // Filled in by read_image alone; after read_embedded it is still 0.
    int debug_kind = 0;
    std::string described;
};

// Opens the bytes as a file in memory, lets the reader fill the shared setup and turns the
// resulting list into text. The list is freed before returning, so callers compare strings and
// hold no pointers into it. After a failed read nothing is freed here, which lets a test check
// that the reader left no list behind.
ReadResult read_image(const std::vector<uint8_t>& bytes) {
    ReadResult r;
    KvFile* file = kv_memfile_open_data(bytes.data(), static_cast<long>(bytes.size()));
    if (file == nullptr) return r;
    // The reader leaves its procedures in the shared setup, so it starts empty; otherwise a list
    // from an earlier read could be taken for the result of this one.
    zel_mm().setup = ZelCallSetup{};
    r.result = zel_module_read_compiled(file, &r.debug_kind);
    kv_file_close(file, 0);
    if (r.result == 0) {
        r.described = describe(zel_mm().setup.procedures);
        zel_proclist_free();
    }
    return r;
}

// Does for an attribute list what read_image does for a module file: empty setup first, then read,
// describe and free. The list is passed as plain bytes with their count, so no file is opened.
ReadResult read_embedded(const AttrList& list) {
    ReadResult r;
    zel_mm().setup = ZelCallSetup{};
    r.result = zel_module_read_embedded(list.bytes.data(), list.bytes.size());
    if (r.result == 0) {
        r.described = describe(zel_mm().setup.procedures);
        zel_proclist_free();
    }
    return r;
}

class ZelFormat : public ZelTest {};

// Values up to 127 take one byte. Larger ones take two, high byte first, with the top bit of the
// first byte set as the mark: 1000 is 3 * 256 + 232, giving 0x83 0xe8. That leaves 15 bits, so
// 32767 is the largest value.
TEST_F(ZelFormat, CompactNumbers) {
    const struct {
        int value;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0x00}}, {1, {0x01}}, {127, {0x7f}}, {128, {0x80, 0x80}}, {255, {0x80, 0xff}},
        {256, {0x81, 0x00}}, {1000, {0x83, 0xe8}}, {32767, {0xff, 0xff}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        uint8_t out[2] = {};
        ASSERT_EQ(zel_compact_write(out, c.value), c.bytes.size());
        EXPECT_EQ(std::vector<uint8_t>(out, out + c.bytes.size()), c.bytes);
        EXPECT_EQ(zel_compact_size(c.value), c.bytes.size());
        size_t position = 0;
        EXPECT_EQ(zel_compact_read(c.bytes.data(), c.bytes.size(), &position), c.value);
        EXPECT_EQ(position, c.bytes.size());
    }
    uint8_t out[2];
    // A value that does not fit in 15 bits, or is negative, is reported by a size of 0.
    EXPECT_EQ(zel_compact_write(out, -1), 0u);
    EXPECT_EQ(zel_compact_write(out, 32768), 0u);
    // A two-byte number cut by the end of its record is refused.
    const uint8_t cut[] = {0x05, 0x81};
    // Position 1 is at 0x81, whose top bit calls for a second byte that is not there. The read
    // gives -1 and leaves the position where it was.
    size_t position = 1;
    EXPECT_EQ(zel_compact_read(cut, sizeof cut, &position), -1);
    EXPECT_EQ(position, 1u);
    // Here the position equals the size, so there is not even a first byte to read.
    position = 2;
    EXPECT_EQ(zel_compact_read(cut, sizeof cut, &position), -1);
}

// Sources whose compiled form the file must reproduce: unnamed code, headers
// with and without parameters, every result kind, split for loops, colons,
// texts and line numbers past 127 (two-byte compact numbers).
std::string big_source() {
    std::string s = "vars total, names[10](20)\n";
    for (int i = 0; i < 140; ++i) s += "\n";
    s += "total = :a + '" + std::string(200, 'x') + "'\n";
    s += "double proc twice(v)\n  return v * 2\n";
    s += "string proc label\n  parms deref what\n  msg d_msg \"x :what\"\n  return :what\n";
    s += "proc loop\nfor i = 1 while i <= 10 step 2\n{\n  if i == 3\n    next\n  else if i > 8\n    break\n}\n";
    return s;
}

// The empty source and the procedure without statements check that lists with nothing in them
// survive the file as well.
const char* const kSources[] = {
    "x = 1",
    "proc only",
    "",
    "proc a(x, y)\nreturn x\nproc b\ncall a 1 2\ndbms select * from t where c = :x;",
};

// Each source is compiled, written as a module image and read back; the descriptions of both lists
// must agree, so a difference shows up as readable text.
TEST_F(ZelFormat, CompiledFileReadsToTheCompiledSource) {
    std::vector<std::string> sources(std::begin(kSources), std::end(kSources));
    sources.push_back(big_source());
    for (const std::string& source : sources) {
        SCOPED_TRACE(source.substr(0, 40));
        Compiled compiled;
        compile(source, &compiled);
        ASSERT_EQ(compiled.result, 0);
        const ReadResult r = read_image(compiled_module(compiled.procedures).bytes());
        ASSERT_EQ(r.result, 0);
        EXPECT_EQ(r.debug_kind, ZEL_DEBUG_KIND_NORMAL);
        EXPECT_EQ(r.described, describe(compiled.procedures));
    }
}

TEST_F(ZelFormat, RecordsAfterADebugRecordAreNotRead) {
    ObjWriter w;
    w.header(kZelVersion, kZelKind);
    procedure_record(w, nullptr, 0);
    w.record(20, 0, 1, statement_bytes({{16, 1, 0, 0, "x = 1"}}));
    // The debug record ends the reading: the result is still 0 and the kind changes to debug, but
    // the well-formed procedure "later" behind it is missing from the description.
    w.record(30, 0, 0, BeBytes().text0("debug data"));
    procedure_record(w, "later", 0);
    w.end();
    const ReadResult r = read_image(w.bytes());
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.debug_kind, ZEL_DEBUG_KIND_DEBUG);
    EXPECT_EQ(r.described, "proc - flags=0\n  16 @1 c0/0 'x = 1'\n");
}

// Records 77 and 12 are passed over, even the one between two batches of statements. The second
// batch comes in a long record and is still appended to the same procedure, in order.
TEST_F(ZelFormat, OtherRecordsAreSkippedAndStatementsMayComeInManyRecords) {
    ObjWriter w;
    w.header(kZelVersion, kZelKind);
    w.record(77, 3, 9, BeBytes().text("anything at all"));
    procedure_record(w, "f(a)", 2);
    w.record(20, 0, 1, statement_bytes({{45, 1, 0, 0, "a"}}));
    w.record(12, 0, 0, BeBytes().zeros(40));
    // Each statement is given as type, line, last colon, number of colons and text. In "b = :a"
    // the one colon is at offset 4, which the description shows as c1/4.
    w.long_record(20, 0, 2, statement_bytes({{16, 2, 4, 1, "b = :a"}, {17, 3, 0, 0, "b"}}));
    w.end();
    const ReadResult r = read_image(w.bytes());
    ASSERT_EQ(r.result, 0);
    // The parameter statement gives the procedure its parameter flag.
    EXPECT_EQ(r.described, "proc f(a) flags=802\n  45 @1 c0/0 'a'\n  16 @2 c1/4 'b = :a'\n  17 @3 c0/0 'b'\n");
}

// A valid module of a few records, to damage.
ObjWriter valid_module() {
    ObjWriter w;
    w.header(kZelVersion, kZelKind);
    procedure_record(w, "f", 8);
    w.record(20, 0, 2, statement_bytes({{16, 2, 0, 0, "x = 1"}, {17, 300, 0, 0, std::string(150, 'r')}}));
    w.end();
    return w;
}

TEST_F(ZelFormat, EveryTruncationIsRefused) {
    const std::vector<uint8_t> whole = valid_module().bytes();
    ASSERT_EQ(read_image(whole).result, 0);
    // Each length from one byte to one short of the whole is tried. Cuts that fall exactly between
    // two records must fail too, since the end record is then gone.
    for (size_t n = 1; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(read_image(valid_module().truncated(n)).result, 32874);
    }
}

struct DamagedCase {
    const char* what;
    ObjWriter module;
};

ObjWriter with_header(unsigned kind = kZelKind) {
    ObjWriter w;
    w.header(kZelVersion, kind);
    return w;
}

// Each case spoils one thing in a module that is otherwise well formed up to that point, so that
// the refusal can be put down to that one fault.
std::vector<DamagedCase> damaged_cases() {
    std::vector<DamagedCase> cases;
    auto add = [&](const char* what, ObjWriter w) { cases.push_back({what, std::move(w)}); };
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        w.raw_short_header(20, 0, 200, 1).raw(statement_bytes({{16, 1, 0, 0, "x = 1"}}).data()).end();
        add("record length past the end of the file", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        w.raw_short_header(20, 0, 4, 1).end();
        add("record length shorter than its header", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        // 0x7fffffff is the largest signed 32-bit value: adding a file position to it in that type
        // would overflow, so the case also tests how the length is compared with the end.
        w.raw_long_header(20, 0, 1, 0x7fffffff).raw(statement_bytes({{16, 1, 0, 0, "x = 1"}}).data()).end();
        add("long record far past the end", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        w.record(20, 0, 3, statement_bytes({{16, 1, 0, 0, "x = 1"}, {16, 2, 0, 0, "y = 2"}})).end();
        add("more statements counted than the record holds", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        BeBytes body = statement_bytes({{16, 1, 0, 0, "x = 1"}});
        body.u8(16).u8(0x81);  // the second statement's line is cut
        w.record(20, 0, 2, body).end();
        add("compact number cut by the record end", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        BeBytes body;
        // The numbers before a text are type, line, last colon, colons and length. The length says
        // 40 while "short" and its zero byte take only six.
        compact(body, 16).u8(1).u8(0).u8(0).u8(40).text0("short");
        w.record(20, 0, 1, body).end();
        add("text length past the record", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        BeBytes body;
        // The length of 5 is right, but the record stops after the fifth character, without the
        // zero byte that must follow.
        compact(body, 16).u8(1).u8(0).u8(0).u8(5).text("x = 1");
        w.record(20, 0, 1, body).end();
        add("text without its terminator", w);
    }
    // 300 needs a two-byte compact number; a reader that kept only its low byte would see 44
    // instead.
    for (unsigned bad_type : {0u, 77u, 300u}) {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        w.record(20, 0, 1, statement_bytes({{bad_type, 1, 0, 0, "x"}})).end();
        add("statement type outside the types", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        // "x = :" has offsets 0 to 4, so a last colon at 9 lies outside it.
        w.record(20, 0, 1, statement_bytes({{16, 1, 9, 1, "x = :"}})).end();
        add("last colon beyond the text", w);
    }
    {
        ObjWriter w = with_header();
        w.record(20, 0, 1, statement_bytes({{16, 1, 0, 0, "x = 1"}})).end();
        add("statements before any procedure", w);
    }
    {
        ObjWriter w = with_header();
        // The 1 in this procedure record announces header text, but the record has no body.
        w.record(10, 0, 1).end();
        add("header announced without text", w);
    }
    {
        ObjWriter w = with_header();
        w.record(10, 0x20, 0).end();
        add("result kind no procedure has", w);
    }
    {
        ObjWriter w = with_header(12);
        procedure_record(w, nullptr, 0);
        w.end();
        add("object of another kind", w);
    }
    {
        ObjWriter w = with_header();
        procedure_record(w, "f", 0);
        w.record(20, 0, 1, statement_bytes({{16, 1, 0, 0, "x = 1"}}));
        add("no end record", w);
    }
    {
        ObjWriter w;
        w.raw_file_header(3);
        add("file header too short", w);
    }
    return cases;
}

TEST_F(ZelFormat, DamagedModulesAreRefused) {
    for (const DamagedCase& c : damaged_cases()) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read_image(c.module.bytes());
        EXPECT_EQ(r.result, 32874);
        // read_image frees nothing after a failure, so the reader itself must drop the procedures
        // it had built before it met the damage.
        EXPECT_EQ(zel_mm().setup.procedures, nullptr);
    }
}

// ---- Compact compiled form ------------------------------------------------------------

// The text of source lines n on, each less a trailing backslash.
std::string joined_from(const std::vector<std::string>& lines, size_t n) {
    // Line numbers count from 1, hence n - 1. Lines are joined with nothing between them: "total =
    // :a + \" and "  1" become "total = :a +   1".
    std::string joined;
    for (size_t i = n - 1; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!line.empty() && line.back() == '\\') line.pop_back();
        joined += line;
    }
    return joined;
}

// The compact compiled form of a compiled source: headers begin on the given
// lines; every text is found in the source from its line on.
AttrList compact_form(const std::vector<std::string>& lines, const ZelProcedure* procedures, const std::vector<size_t>& header_lines) {
    // Writes the source lines first, then each procedure followed by its statements. Texts are not
    // stored but given as line, length and offset into the source joined from that line.
    // header_lines needs one entry for each named procedure, in list order; at() throws if there
    // are too few.
    AttrList list;
    for (const std::string& line : lines) list.source(line);
    size_t next_header = 0;
    for (const ZelProcedure* p = procedures; p != nullptr; p = p->next) {
        if (p->header == nullptr) {
            list.unnamed();
        } else {
            const size_t n = header_lines.at(next_header++);
            // The first match is taken even if the same characters appear before the real place,
            // because length and offset then still yield the same text.
            const size_t offset = joined_from(lines, n).find(p->header);
            list.procedure(static_cast<unsigned>(n), static_cast<unsigned>(std::strlen(p->header)), static_cast<unsigned>(offset));
        }
        std::vector<std::vector<unsigned>> batch;
        for (const ZelStatement* s = p->statements; s != nullptr; s = s->next) {
            const size_t offset = joined_from(lines, s->line).find(s->text);
            batch.push_back({static_cast<unsigned>(s->type), s->line, s->last_colon, s->colons,
                             static_cast<unsigned>(std::strlen(s->text)), static_cast<unsigned>(offset)});
            // At most four statements go into one record, so longer procedures are spread over
            // several; the test for the last statement writes out a batch that is not full.
            if (batch.size() == 4 || s->next == nullptr) {
                list.statements(batch);
                batch.clear();
            }
        }
    }
    list.record(57, {'x', 0});  // another attribute after the form
    return list.end();
}

const std::vector<std::string> kEmbeddedLines = {
    "vars total",
    "total = :a + \\",
    "  1",
    "Double proc f(x)",
    "  return x * 2",
    "\\",
    "string proc g",
    "for i = 1 while i < 3 step 1",
    "  msg d_msg :i",
    "proc h",
};

std::string embedded_source() {
    std::string s;
    for (const std::string& line : kEmbeddedLines) s += line + "\n";
    return s;
}

TEST_F(ZelFormat, CompactFormReadsToTheCompiledSource) {
    Compiled compiled;
    compile(embedded_source(), &compiled);
    ASSERT_EQ(compiled.result, 0);
    const AttrList list = compact_form(kEmbeddedLines, compiled.procedures, {4, 6, 10});
    const ReadResult r = read_embedded(list);
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.described, describe(compiled.procedures));
    // Without the compiled form the source lines are compiled.
    AttrList source_only;
    for (const std::string& line : kEmbeddedLines) source_only.source(line);
    const ReadResult compiled_here = read_embedded(source_only.end());
    ASSERT_EQ(compiled_here.result, 0);
    EXPECT_EQ(compiled_here.described, describe(compiled.procedures));
}

TEST_F(ZelFormat, CompactFormIncludesModules) {
    ost_test::TempDir dir;
    const std::string included = dir.write("inc", "y = 2\nproc q\nreturn 1\n");
    const std::vector<std::string> lines = {"x = 1", "include " + included, "z = 3"};
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    Compiled compiled;
    compile(text, &compiled);
    ASSERT_EQ(compiled.result, 0);
    const ReadResult r = read_embedded(compact_form(lines, compiled.procedures, {}));
    ASSERT_EQ(r.result, 0);
    EXPECT_EQ(r.described, "proc - flags=0\n  16 @1 c0/0 'x = 1'\n  40 @2 c0/0 '" + included +
                               "'\n  16 @2 c0/0 'y = 2'\n  16 @3 c0/0 'z = 3'\nproc q flags=0 from " + included +
                               "\n  17 @3 c0/0 '1'\n");
}

TEST_F(ZelFormat, SourceLinesThatDoNotCompileGiveTheCompileError) {
    AttrList list;
    list.source("x = 1").source("nonsense").end();
    testing::internal::CaptureStderr();
    const ReadResult r = read_embedded(list);
    const std::string shown = testing::internal::GetCapturedStderr();
    // The list holds source lines without a compiled form, so they are compiled, and the code is
    // the compiler's, not the 32874 of a damaged form.
    EXPECT_EQ(r.result, 32909);
    EXPECT_NE(shown.find("nonsense"), std::string::npos);
}

struct DamagedFormCase {
    const char* what;
    AttrList list;
};

std::vector<DamagedFormCase> damaged_forms() {
    std::vector<DamagedFormCase> cases;
    // Gives each case a fresh list of three source lines without an end, so that a case can add
    // its fault and then close the list or leave it open.
    auto base = [] {
        AttrList l;
        l.source("x = 1").source("proc f").source("y = 2");
        return l;
    };
    cases.push_back({"header line that is no header", base().procedure(1, 1, 0).end()});
    cases.push_back({"line reference going back", base().unnamed().statements({{16, 3, 0, 0, 5, 0}, {16, 1, 0, 0, 5, 0}}).end()});
    cases.push_back({"text past the last line", base().unnamed().statements({{16, 3, 0, 0, 9, 0}}).end()});
    cases.push_back({"line past the last line", base().unnamed().statements({{16, 4, 0, 0, 1, 0}}).end()});
    cases.push_back({"statement type outside the types", base().unnamed().statements({{99, 1, 0, 0, 5, 0}}).end()});
    cases.push_back({"last colon beyond the text", base().unnamed().statements({{16, 1, 7, 1, 5, 0}}).end()});
    {
        AttrList l = base().unnamed();
        l.record(54, {16, 1, 0, 0, 5});  // the sixth number is missing
        cases.push_back({"statement numbers cut by the record end", l.end()});
    }
    {
        AttrList l = base().unnamed();
        l.record(53, {2, 0x81});  // header numbers cut
        cases.push_back({"header numbers cut by the record end", l.end()});
    }
    {
        AttrList l = base().unnamed();
        // The bytes are added directly to give a false length: the first claims 40, but only the
        // code and one number follow.
        l.bytes.push_back(40);  // a record that claims more than the list holds
        l.bytes.push_back(54);
        l.bytes.push_back(16);
        cases.push_back({"record past the end of the list", l});
    }
    {
        AttrList l = base();
        // A length of 1 covers only the length byte itself and leaves no room for a code.
        l.bytes.push_back(1);  // a record too short for its code
        cases.push_back({"record shorter than its header", l});
    }
    {
        AttrList l = base().unnamed().statements({{16, 1, 0, 0, 5, 0}});
        cases.push_back({"list without its end", l});
    }
    return cases;
}

TEST_F(ZelFormat, DamagedCompactFormsAreRefused) {
    for (const DamagedFormCase& c : damaged_forms()) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read_embedded(c.list);
        EXPECT_EQ(r.result, 32874);
        EXPECT_EQ(zel_mm().setup.procedures, nullptr);
    }
}

}  // namespace
