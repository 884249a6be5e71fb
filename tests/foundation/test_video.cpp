// Video files: the record layout, the values derived from the table, the
// built-in parameters, damaged files and the shipped xterm file.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "foundation/kvfile.h"
#include "foundation/video.h"
#include "interaction/keycodes.h"
#include "screens/options.h"
#include "sm_setup.h"
#include "support/objwriter.h"
#include "support/tempdir.h"
#include "test_setup_cfgc.h"

namespace {

using cfg_test::write_with;
using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

// Checks the loading of video files into one process-wide table and the values derived from it.
// Most tests build an image in memory from a map of entries, load it, and read back raw entries,
// texts or the derived record; others go through the configuration tool, the shipped file or the
// built-in parameters. A successful load replaces the table, while a refused one must leave it
// alone. Loading also reads and may set the SMSGPOS option, so the fixture resets both table and
// option around each test.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The stored bytes of an entry, up to its end as stored (n bytes).
Bytes entry_bytes(int number, size_t n) {
    // A missing or too short entry gives an empty result, so a comparison fails instead of reading
    // past the end. The caller passes n because entries may hold zero bytes, where a string length
    // would stop early.
    VideoValue v = video_entry(number);
    if (v.bytes == nullptr || v.size < n) return {};
    return Bytes(v.bytes, v.bytes + n);
}

// The image of a video file of the given entries, made with the test writer.
Bytes video_image(const std::map<int, Bytes>& entries, int count = -1) {
    BeBytes area;
    // Offset 0 points at this lone NUL, so every entry the caller does not list reads as empty.
    // Real entries therefore start at offset 1.
    area.u8(0);
    // A negative count means the full table of VIDEO_ENTRIES offsets. With an explicit count,
    // every entry number must be below it, as the indexing below is unchecked.
    std::vector<unsigned> offsets(count >= 0 ? static_cast<size_t>(count) : VIDEO_ENTRIES, 0);
    for (const auto& [number, bytes] : entries) {
        // The offset is taken before the bytes are appended. A single entry {24} gives the area 00
        // 18 00 and offset 1.
        offsets[static_cast<size_t>(number)] = static_cast<unsigned>(area.size());
        area.bytes(bytes).u8(0);
    }
    BeBytes table;
    for (unsigned o : offsets) table.u16(o);
    // Strings come first as record 1, then the offsets as record 2 with their count; the loader
    // refuses the reverse order.
    return ObjWriter()
        .header(0x0502, VIDEO_FILE_KIND)
        .record(1, 0, 0, area)
        .record(2, 0, static_cast<unsigned>(offsets.size()), table)
        .end()
        .bytes();
}

int load(const Bytes& image) { return video_load_image(image.data(), static_cast<long>(image.size())); }

class VideoTest : public ::testing::Test {
protected:
    void SetUp() override {
        video_free();
        // Loading can keep a non-zero position it finds here, so a value left by an earlier test
        // would change the derived results.
        opt_set_direct(SMSGPOS, 0);
    }
    void TearDown() override {
        video_free();
        // The option outlives the table, so later tests in the same process get its default back.
        opt_set_direct(SMSGPOS, opt_default(SMSGPOS));
    }
    TempDir dir_;
};

TEST_F(VideoTest, WriterMatchesTheRecordLayout) {
    VideoFileContent content;
    content.entries = {text("A"), {}, {24}};
    const std::string path = write_with(dir_, "v.bin", [&](KvFile* f) { return video_file_write(f, content); });
    // 'A' lies at offset 1 with its NUL at 2, and 24 (0x18) at 3. The empty middle entry takes
    // offset 0, the shared NUL, and adds nothing to the area.
    const Bytes want = ObjWriter()
                           .header(0x0502, VIDEO_FILE_KIND)
                           .record(1, 0, 0, {0x00, 'A', 0x00, 0x18, 0x00})
                           .record(2, 0, 3, BeBytes().u16(1).u16(0).u16(3))
                           .end()
                           .bytes();
    EXPECT_EQ(ost_test::read_file(path), want);
}

TEST_F(VideoTest, ToolRoundTripGivesBackEveryEntry) {
    // The source mixes the accepted spellings: \E, \e and \x1b all give the escape byte, u16 makes
    // two bytes of one number while plain numbers make one, and a key may be an entry number
    // instead of a name.
    const auto run = cfg_test::run_cfgc(dir_, "video",
                                        "lines = 25\n"
                                        "columns = 132   # wide\n"
                                        "cursor_move = \"\\E[%1;%2H\"\n"
                                        "attributes = u16 0x10f8 0 0 0 0 0 0 7\n"
                                        "attr_strings = \"\\e[0m\" 0 \"\\x1b[7m\" 0\n"
                                        "5 = \"\\E[K\"\n"
                                        "74 = 1 2\n"
                                        "75 = 3\n"
                                        "78 = 5\n"
                                        "79 = 6\n"
                                        "dropdown_mark = \"V\"\n"
                                        "scale_glyphs = \"12345678\"\n"
                                        "selected_mark = \"*\"\n"
                                        "unselected_mark = \"-\"\n"
                                        "char 65-66 = 0 same\n"
                                        "char 0x80 = 1 \"q\"\n"
                                        "char 200 = 2 33\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(sm_n_vinit(run.output.c_str()), 0);

    // Two bytes for each of 256 character codes: the first number given, then the character to
    // send. Code 0x80 thus fills bytes 256 and 257 with 1 and 'q'; "same" repeats the code itself.
    Bytes chars(512, 0);
    chars[65 * 2 + 1] = 65;
    chars[66 * 2 + 1] = 66;
    chars[0x80 * 2] = 1;
    chars[0x80 * 2 + 1] = 'q';
    chars[200 * 2] = 2;
    chars[200 * 2 + 1] = 33;
    // Entries that the loader would fill with defaults, such as 74 and the marks, are all given in
    // the source. Otherwise they would not be empty and the loop below would fail on them.
    const std::map<int, Bytes> want = {
        {VID_LINES, {25}},
        {VID_COLUMNS, {132}},
        {VID_CURSOR_MOVE, text("\x1b[%1;%2H")},
        {VID_ATTRIBUTES, {0x10, 0xf8, 0, 0, 0, 0, 0, 0, 7}},
        {VID_ATTR_STRINGS, {0x1b, '[', '0', 'm', 0, 0x1b, '[', '7', 'm', 0}},
        {VID_CLEAR_LINE, text("\x1b[K")},
        {74, {1, 2}},
        {75, {3}},
        {78, {5}},
        {79, {6}},
        {VID_DROPDOWN_MARK, text("V")},
        {VID_SCALE_GLYPHS, text("12345678")},
        {VID_SELECTED_MARK, text("*")},
        {VID_UNSELECTED_MARK, text("-")},
        {VID_CHAR_TABLE, chars},
    };
    for (int i = 0; i < VIDEO_ENTRIES; ++i) {
        SCOPED_TRACE(i);
        auto it = want.find(i);
        if (it == want.end()) {
            EXPECT_TRUE(video_entry_empty(i));
            continue;
        }
        EXPECT_EQ(entry_bytes(i, it->second.size()), it->second);
        EXPECT_EQ(video_entry_byte(i, it->second.size()), 0);  // each entry ends with a NUL
    }
    EXPECT_EQ(video_format(VID_CURSOR_MOVE, 3, 14), "\x1b[3;14H");
}

// One image with the option value before the load, and the line counts and option value expected
// after it.
struct DerivedCase {
    const char* what;
    std::map<int, Bytes> entries;
    int option_before;
    int lines, usable, option_after;
};

// Apart from the row that keeps 7, the option ends at usable + 1. An entry for clearing the status
// line gives it a line of its own and overrides an earlier 7. The third byte of the status-lines
// entry holds flags: of 25 lines, 2 takes away two, 3 only one, and 1 none.
const DerivedCase kDerived[] = {
    {"status line on the last screen line", {{VID_LINES, {24}}}, 0, 24, 23, 24},
    {"option already set is kept", {{VID_LINES, {24}}}, 7, 24, 23, 7},
    {"status line of its own", {{VID_LINES, {24}}, {VID_STATUS_CLEAR, text("x")}}, 7, 24, 24, 25},
    {"a terminal line kept for the status line",
     {{VID_LINES, {25}}, {VID_STATUS_CLEAR, text("x")}, {VID_STATUS_LINES, {1, 1, 2}}}, 0, 25, 23, 24},
    {"only one line kept",
     {{VID_LINES, {25}}, {VID_STATUS_CLEAR, text("x")}, {VID_STATUS_LINES, {1, 1, 3}}}, 0, 25, 24, 25},
    {"flags without 2 change nothing",
     {{VID_LINES, {25}}, {VID_STATUS_CLEAR, text("x")}, {VID_STATUS_LINES, {1, 1, 1}}}, 0, 25, 25, 26},
    {"a short status-lines entry reads as no flags",
     {{VID_LINES, {25}}, {VID_STATUS_CLEAR, text("x")}, {VID_STATUS_LINES, {1}}}, 0, 25, 25, 26},
};

TEST_F(VideoTest, LinesAndStatusLinePosition) {
    for (const auto& c : kDerived) {
        SCOPED_TRACE(c.what);
        // Must come before the load, which decides from the current value whether to set the
        // position.
        opt_set_direct(SMSGPOS, c.option_before);
        ASSERT_EQ(load(video_image(c.entries)), 0);
        EXPECT_EQ(video_derived()->lines, c.lines);
        EXPECT_EQ(video_derived()->usable_lines, c.usable);
        EXPECT_EQ(sm_option(SMSGPOS, OPTION_READ_ONLY), c.option_after);
    }
}

struct AttrCase {
    const char* what;
    int flags;  // entry 26, -1 for none
    unsigned normal, second;
};

// The flags set the low three bits rather than add: 0x12 with 7 becomes 0x17, not 0x19. Flag 4
// turns flags 1 and 2 towards the second word, so 7 leaves 0x1230 alone and makes 0x0100 into
// 0x0707.
const AttrCase kAttr[] = {
    {"words as stored", -1, 0x1230, 0x0100},
    {"flag 1 adds 7 to the low byte", 1, 0x1237, 0x0100},
    {"flag 2 adds 7 to the high byte", 2, 0x1730, 0x0100},
    {"flag 4 chooses the colour word", 7, 0x1230, 0x0707},
};

TEST_F(VideoTest, AttributeWords) {
    for (const auto& c : kAttr) {
        SCOPED_TRACE(c.what);
        std::map<int, Bytes> entries = {
            {VID_ATTRIBUTES, {0x12, 0x30, 1, 1, 1, 1, 1, 1, 0x55}},
            {VID_COLOURS, {0x01, 0x00, 1, 1, 1, 1, 1, 1, 0x66}},
        };
        // A negative value leaves the entry out altogether, which is a different case from storing
        // 0.
        if (c.flags >= 0) entries[VID_ATTR_FLAGS] = {static_cast<uint8_t>(c.flags)};
        ASSERT_EQ(load(video_image(entries)), 0);
        EXPECT_EQ(video_derived()->normal_attr, c.normal);
        // The ninth byte of each entry comes through unchanged, whatever the attribute flags do to
        // the word in the first two.
        EXPECT_EQ(video_derived()->normal_flags, 0x55u);
        EXPECT_EQ(video_derived()->second_attr, c.second);
        EXPECT_EQ(video_derived()->second_flags, 0x66u);
        EXPECT_EQ(video_derived()->fixed_attr, 4112u);
    }
}

TEST_F(VideoTest, EmptyEntriesGetTheirDefaults) {
    ASSERT_EQ(load(video_image({{VID_LINES, {24}}})), 0);
    EXPECT_EQ(entry_bytes(74, 2), (Bytes{0x20, 0x68}));
    EXPECT_EQ(entry_bytes(75, 2), (Bytes{0x10, 0x80}));
    EXPECT_EQ(entry_bytes(78, 2), (Bytes{0xEF, 0xEE}));
    // This default begins with a zero byte, so it can only be checked by length and not as text.
    EXPECT_EQ(entry_bytes(79, 2), (Bytes{0x00, 0x84}));
    EXPECT_STREQ(video_entry_text(VID_DROPDOWN_MARK), "v");
    EXPECT_STREQ(video_entry_text(VID_SCALE_GLYPHS), "<>-#^v|#");
    EXPECT_STREQ(video_entry_text(VID_SELECTED_MARK), "X");
    EXPECT_STREQ(video_entry_text(VID_UNSELECTED_MARK), " ");

    // One entry of a pair given: the pair keeps what the file says.
    ASSERT_EQ(load(video_image({{74, {9}}})), 0);
    EXPECT_EQ(entry_bytes(74, 1), (Bytes{9}));
    EXPECT_TRUE(video_entry_empty(75));
}

TEST_F(VideoTest, OvertypeCursorEqualToCursorOffReadsEmpty) {
    // The image holds the two equal texts at different offsets, so the loader has to compare their
    // bytes. This sequence hides the cursor in xterm, so it cannot serve to show an overtype
    // cursor.
    ASSERT_EQ(load(video_image({{VID_CURSOR_OFF, text("\x1b[?25l")}, {VID_CURSOR_OVERTYPE, text("\x1b[?25l")}})), 0);
    EXPECT_TRUE(video_entry_empty(VID_CURSOR_OVERTYPE));
    ASSERT_EQ(load(video_image({{VID_CURSOR_OFF, text("\x1b[?25l")}, {VID_CURSOR_OVERTYPE, text("\x1b[2 q")}})), 0);
    EXPECT_STREQ(video_entry_text(VID_CURSOR_OVERTYPE), "\x1b[2 q");
}

TEST_F(VideoTest, MoreThan82OffsetsUseTheFirst82) {
    BeBytes table;
    // Offset 85 points at the valid 'z' at position 3. The surplus offsets are thus well formed,
    // and the file must load with them ignored.
    for (int i = 0; i < 90; ++i) table.u16(i == VID_LINES ? 1 : i == 85 ? 3 : 0);
    const Bytes image = ObjWriter()
                            .header(0x0502, VIDEO_FILE_KIND)
                            .record(1, 0, 0, {0, 30, 0, 'z', 0})
                            .record(2, 0, 90, table)
                            .end()
                            .bytes();
    ASSERT_EQ(load(image), 0);
    EXPECT_EQ(video_derived()->lines, 30);
}

struct VideoDamage {
    const char* what;
    Bytes bytes;
};

// Every image has one defect, named in its row, so a refusal can be traced to one check in the
// loader.
std::vector<VideoDamage> video_damage() {
    const Bytes good = video_image({{VID_LINES, {30}}});
    // The area is three bytes long, so offsets 0 to 2 are valid and 3 is the first one outside.
    // The third offset below points at the 30.
    const Bytes area = {0, 30, 0};
    BeBytes offsets;
    offsets.u16(0).u16(0).u16(1);
    return {
        {"another kind", ObjWriter().header(0x0502, 7).record(1, 0, 0, area).record(2, 0, 3, offsets).end().bytes()},
        {"offsets first", ObjWriter().header(0x0502, 8).record(2, 0, 3, offsets).record(1, 0, 0, area).end().bytes()},
        {"no offsets after the strings",
         ObjWriter().header(0x0502, 8).record(1, 0, 0, area).record(3, 0, 3, offsets).end().bytes()},
        {"truncated in the string area", ObjWriter().header(0x0502, 8).record(1, 0, 0, area).truncated(19)},
        {"truncated in the offsets", Bytes(good.begin(), good.end() - 10)},
        {"offset past the string area",
         ObjWriter().header(0x0502, 8).record(1, 0, 0, area).record(2, 0, 3, BeBytes().u16(0).u16(0).u16(3)).end().bytes()},
        {"offset count too large for its record",
         ObjWriter().header(0x0502, 8).record(1, 0, 0, area).record(2, 0, 40, offsets).end().bytes()},
        {"string record longer than the file",
         ObjWriter().header(0x0502, 8).raw_short_header(1, 0, 5000, 0).raw(area).bytes()},
        {"string record shorter than its header",
         ObjWriter().header(0x0502, 8).raw_short_header(1, 0, 2, 0).record(2, 0, 3, offsets).end().bytes()},
    };
}

TEST_F(VideoTest, DamagedFilesAreRefusedAndTheLoadedTableKept) {
    // The good table has 24 lines where the damaged images carry 30, so a load that stored
    // anything before failing would show.
    ASSERT_EQ(load(video_image({{VID_LINES, {24}}, {VID_BELL, text("\a")}})), 0);
    for (const auto& c : video_damage()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(load(c.bytes), -1);
        EXPECT_EQ(video_entry_byte(VID_LINES, 0), 24);
        EXPECT_STREQ(video_entry_text(VID_BELL), "\a");
        EXPECT_EQ(video_derived()->lines, 24);
    }
    EXPECT_EQ(sm_n_vinit(dir_.file("missing.bin").c_str()), -1);
}

TEST_F(VideoTest, ImageOfUnknownLengthReadsToItsEndRecord) {
    const Bytes image = video_image({{VID_LINES, {40}}});
    // Only a pointer is passed, so nothing but the end record tells the loader where to stop; the
    // image must contain one.
    EXPECT_EQ(sm_vinit(image.data()), 0);
    EXPECT_EQ(video_derived()->lines, 40);
}

TEST_F(VideoTest, BuiltInParametersOfThePresentationLayer) {
    ASSERT_EQ(video_builtin_params(), 0);
    EXPECT_EQ(entry_bytes(VID_LINES, 1), (Bytes{254}));
    EXPECT_EQ(entry_bytes(VID_COLUMNS, 1), (Bytes{254}));
    EXPECT_EQ(video_entry(VID_CHAR_TABLE).bytes, nullptr);  // a null entry, not the empty text
    EXPECT_EQ(entry_bytes(VID_ATTR_FLAGS, 1), (Bytes{2}));
    EXPECT_EQ(entry_bytes(VID_STATUS_ATTR, 2), (Bytes{0x87, 0x87}));
    // The bell is the digit character 7 here, not the control character that the xterm file holds.
    EXPECT_STREQ(video_entry_text(VID_BELL), "7");
    EXPECT_STREQ(video_entry_text(VID_MOUSE), "PI");
    EXPECT_TRUE(video_entry_empty(VID_CURSOR_MOVE));
    EXPECT_STREQ(video_entry_text(VID_CURSOR_MOVE), "");
    const VideoDerived* d = video_derived();
    EXPECT_TRUE(d->builtin);
    EXPECT_EQ(d->lines, 254);
    EXPECT_EQ(d->columns, 254);
    EXPECT_EQ(d->normal_attr, 0x8787u);
    EXPECT_EQ(d->second_attr, 0u);
    // Differs from a loaded file, where the attribute test expects 4112.
    EXPECT_EQ(d->fixed_attr, 0u);
}

TEST_F(VideoTest, FormatFillsParameters) {
    // Static storage keeps the pattern valid until TearDown frees the table, however the table
    // holds it.
    static const char pattern[] = "\x1b[%1;%2H %% %3 %";
    video_entry_set(VID_CURSOR_MOVE, pattern);
    // %1 and %2 become 7 and 12 and %% becomes one percent sign. With no third parameter %3 is
    // copied as it stands, as is the lone % at the end.
    EXPECT_EQ(video_format(VID_CURSOR_MOVE, 7, 12), "\x1b[7;12H % %3 %");
    EXPECT_EQ(video_format(VID_ERASE_CHARS, 1), "");
}

TEST_F(VideoTest, CharacterTableDecidesTheRoutingOfCharacters) {
    Bytes chars(512, 0);
    chars['B' * 2 + 1] = 'B';
    ASSERT_EQ(load(video_image({{VID_LINES, {24}}, {VID_CHAR_TABLE, chars}})), 0);
    // 'A' has two zero bytes in the table and loses its route; 'B' has an entry and keeps it. The
    // space has zeros too, yet still gets a route.
    EXPECT_EQ(key_route_get('A'), 0);
    EXPECT_EQ(key_route_get('B'), 1);
    EXPECT_EQ(key_route_get(' '), 0x15);
    // Loading a file without a character table must undo the previous routing, so 'A' is routed
    // again.
    ASSERT_EQ(load(video_image({{VID_LINES, {24}}})), 0);
    EXPECT_EQ(key_route_get('A'), 1);
    EXPECT_EQ(key_route_get(0), 0);
}

TEST_F(VideoTest, ShippedXtermFile) {
    const std::string path = cfg_test::env_dir("OST_BASE_DIR") + "/config/xterm_video.bin";
    ASSERT_EQ(sm_n_vinit(path.c_str()), 0);
    const VideoDerived* d = video_derived();
    EXPECT_EQ(d->lines, 24);
    // The same step from 24 to 23 as in the first row of kDerived.
    EXPECT_EQ(d->usable_lines, 23);
    EXPECT_EQ(d->columns, 80);
    EXPECT_EQ(video_format(VID_CURSOR_MOVE, 1, 1), "\x1b[1;1H");
    // 512 bytes are 256 pairs, so the pair of every code read below lies inside the entry.
    EXPECT_GE(video_entry(VID_CHAR_TABLE).size, 512u);
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0x01 * 2), 1);      // line drawing in set 1
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0x01 * 2 + 1), 'l');
    // The code page's characters above 0x7F are text, sent as they are: the
    // euro sign is no line-drawing glyph; an undefined byte has no entry.
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0x80 * 2), 0);
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0x80 * 2 + 1), 0x80);
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0x81 * 2 + 1), 0);
    EXPECT_EQ(video_entry_byte(VID_CHAR_TABLE, 0xC4 * 2 + 1), 0xC4);
    EXPECT_EQ(entry_bytes(VID_CHARSET_ATTRS, 2), (Bytes{0x20, 0x00}));
    EXPECT_GE(video_entry(VID_BORDER_GLYPHS).size, 100u);
    EXPECT_GE(video_entry(VID_BOX_GLYPHS).size, 150u);
    EXPECT_STREQ(video_entry_text(VID_BELL), "\a");
}

}  // namespace
