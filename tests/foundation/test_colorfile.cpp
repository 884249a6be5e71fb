// The font and colour file: the record layout, the four tables, family numbers,
// face order, damaged files and the shipped table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/kvfile.h"
#include "support/objwriter.h"
#include "support/tempdir.h"
#include "test_setup_cfgc.h"

namespace {

using cfg_test::write_with;
using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::TempDir;
using Bytes = std::vector<uint8_t>;

// Runs one in-memory image through the parser and hands back its result, 0 on success and -1 on
// refusal. What was read is left in the module's tables, so callers check those straight
// afterwards, before another parse replaces them.
int parse(const Bytes& image) {
    KvFile* f = kv_memfile_open_data(image.data(), static_cast<long>(image.size()));
    const int result = clr_font_file_parse(f);
    kv_file_close(f, 0);
    return result;
}

// True only when all four tables are empty. Families have no container to ask, so each slot number
// is probed, the fixed ones as well as those given to other names.
bool tables_empty() {
    if (!clr_named_colours().empty() || !clr_colour_map().empty() || !clr_box_styles().empty()) return false;
    for (int i = 0; i < FONT_FAMILY_SLOTS; ++i)
        if (clr_font_family(i) != nullptr) return false;
    return true;
}

// Flattens the faces to "name=device" strings in table order, so that one comparison checks
// sorting and contents together. The pointer is dereferenced at once, so the family must exist.
std::vector<std::string> face_names(const FontFamily* f) {
    std::vector<std::string> names;
    for (const auto& face : f->faces) names.push_back(face.name + "=" + face.device);
    return names;
}

// A family entry laid out as stored: name, sizes, default face, second name,
// default size, reserved byte and faces {name, device}.
BeBytes& family_entry(BeBytes& b, const std::string& name, const std::vector<std::pair<std::string, std::string>>& faces) {
    // Length bytes inside a family count the text and its NUL but not themselves: "display" is
    // stored as 8 and then eight bytes.
    b.u8(static_cast<unsigned>(name.size() + 1)).text0(name);
    // Sizes have no count; the zero byte ends the list, giving 10 and 12 here.
    b.u8(10).u8(12).u8(0);
    b.u8(2).text0("a");
    // A length of 1 followed by the NUL alone is how an empty second name is stored.
    b.u8(1).u8(0);
    b.u8(10).u8(0);
    // The count must equal the faces written below. Unlike the sizes and the family list, the
    // faces have no end mark.
    b.u16(static_cast<unsigned>(faces.size()));
    for (const auto& [face, device] : faces) {
        // Flags come first, then 255 where the writer test has 0 for a face without sizes. The
        // name after it must still be found, as the tests on face order show.
        b.u16(0).u8(255);
        b.u8(static_cast<unsigned>(face.size() + 1)).text0(face);
        b.u8(static_cast<unsigned>(device.size() + 1)).text0(device);
    }
    return b;
}

// Packs all families into a single record of type 13. Its count field stays 0, because the list is
// closed by a 255 byte where the next name length would stand. A family name must therefore be
// shorter than 254 characters here, or its own length byte would become 255.
Bytes families_file(const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>& families) {
    BeBytes body;
    for (const auto& [name, faces] : families) family_entry(body, name, faces);
    body.u8(255);
    return ObjWriter().header(0x0502, COLOUR_FILE_KIND).record(13, 0, 0, body).end().bytes();
}

class ColourFileTest : public ::testing::Test {
protected:
    // The tables belong to the process and not to the fixture, so they are freed on both sides of
    // a test. Family numbers given to other names are not expected to start again, see
    // FamilyNumbers.
    void SetUp() override { clr_font_tables_free(); }
    void TearDown() override { clr_font_tables_free(); }
    TempDir dir_;
};

// Compares the written file byte for byte with a hand-built image, so a change to the layout shows
// up here even if reader and writer change together and still agree.
TEST_F(ColourFileTest, WriterMatchesTheRecordLayout) {
    ColourFileContent content;
    content.colours.push_back({4, "red", "rouge", true});
    content.map.push_back({1, 0, 7, "white", true});
    // The last member is false, so no name is stored: the entry is 5 bytes long, while the one
    // before it takes 5 + 6 = 11 with "white" and its NUL.
    content.map.push_back({0x81, 2, 0, "", false});
    content.styles.push_back({"single", 2});
    FontFamily display{};
    display.name = "display";
    display.sizes = {10};
    display.default_face = "fixed";
    display.default_size = 10;
    display.faces.push_back({0, {}, "fixed", "fx"});
    content.families.push_back(display);
    const std::string path = write_with(dir_, "c.bin", [&](KvFile* f) { return clr_font_file_write(f, content); });
    ObjWriter want;
    // Entry lengths in the first three records include the length field itself. The colour is 1 +
    // 2 + 4 + 6 = 13 bytes. The style uses a two-byte length, 2 + 1 + 7 = 10. The family record
    // carries count 0 and ends with 255.
    want.header(0x0502, COLOUR_FILE_KIND)
        .record(10, 0, 1, BeBytes().u8(13).u16(4).text0("red").text0("rouge"))
        .record(11, 0, 2, BeBytes().u8(11).u8(1).u8(0).u16(7).text0("white").u8(5).u8(0x81).u8(2).u16(0))
        .record(12, 0, 1, BeBytes().u16(10).u8(2).text0("single"))
        .record(13, 0, 0,
                BeBytes()
                    .u8(8).text0("display").u8(10).u8(0)
                    .u8(6).text0("fixed").u8(1).u8(0)
                    .u8(10).u8(0).u16(1)
                    .u16(0).u8(0).u8(6).text0("fixed").u8(3).text0("fx")
                    .u8(255))
        .end();
    EXPECT_EQ(ost_test::read_file(path), want.bytes());
}

// Goes from source text through the tool to a binary file and back through the reader. Optional
// parts are given on one entry and left out on another, so defaults are checked beside explicit
// values.
TEST_F(ColourFileTest, ToolRoundTripGivesBackEveryEntry) {
    const auto run = cfg_test::run_cfgc(dir_, "colours",
                                        "colour red 4 alias rouge\n"
                                        "colour \"light grey\" 0x0f\n"
                                        "map 0x01 0 7 white\n"
                                        "map 0x81 2 0\n"
                                        "style 2 single\n"
                                        "style 3 double\n"
                                        "family PDF\n"
                                        "sizes 8 10 12\n"
                                        "default_face Courier\n"
                                        "second_name other\n"
                                        "default_size 10\n"
                                        "reserved 3\n"
                                        "face Times device Times-Roman flags 0x2 sizes 9 11\n"
                                        "face Courier device \"Courier New\"\n"
                                        "family plotter\n"
                                        "face pen device pen1\n");
    ASSERT_EQ(run.status, 0) << run.errors;
    ASSERT_EQ(clr_font_file_read(run.output.c_str()), 0);

    const auto& named = clr_named_colours();
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].name, "red");
    EXPECT_EQ(named[0].value, 4);
    EXPECT_TRUE(named[0].has_alias);
    EXPECT_EQ(named[0].alias, "rouge");
    EXPECT_EQ(named[1].name, "light grey");
    EXPECT_EQ(named[1].value, 15);
    EXPECT_FALSE(named[1].has_alias);

    const auto& map = clr_colour_map();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0].key, 1);
    EXPECT_EQ(map[0].kind, 0);
    EXPECT_EQ(map[0].value, 7);
    EXPECT_EQ(map[0].name, "white");
    EXPECT_EQ(map[1].key, 0x81);
    // The source gives kind 2 for this key, which is the value the constant stands for.
    EXPECT_EQ(map[1].kind, CLR_MAP_KIND_NONE);
    EXPECT_FALSE(map[1].has_name);

    const auto& styles = clr_box_styles();
    ASSERT_EQ(styles.size(), 2u);
    EXPECT_EQ(styles[0].name, "single");
    EXPECT_EQ(styles[0].number, 2);
    EXPECT_EQ(styles[1].name, "double");
    EXPECT_EQ(styles[1].number, 3);

    const FontFamily* pdf = clr_font_family(FONT_FAMILY_PDF);
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->name, "PDF");
    EXPECT_EQ(pdf->sizes, (std::vector<uint8_t>{8, 10, 12}));
    EXPECT_EQ(pdf->default_face, "Courier");
    EXPECT_EQ(pdf->second_name, "other");
    EXPECT_EQ(pdf->default_size, 10);
    EXPECT_EQ(pdf->reserved, 3);
    ASSERT_EQ(pdf->faces.size(), 2u);
    // The source lists Times first, so finding Courier at index 0 shows the sorting.
    EXPECT_EQ(pdf->faces[0].name, "Courier");  // sorted by name
    EXPECT_EQ(pdf->faces[0].device, "Courier New");
    EXPECT_TRUE(pdf->faces[0].sizes.empty());
    EXPECT_EQ(pdf->faces[1].name, "Times");
    EXPECT_EQ(pdf->faces[1].device, "Times-Roman");
    // The flags 0x2 in the source are this single bit.
    EXPECT_EQ(pdf->faces[1].flags, FACE_NO_BOLD);
    EXPECT_EQ(pdf->faces[1].sizes, (std::vector<uint8_t>{9, 11}));

    // The slot of a family with another name depends on what was read earlier in the process, so
    // the whole range is searched and the hits are counted instead of expecting a fixed number.
    int plotters = 0;
    for (int i = FONT_FAMILY_FIRST_OTHER; i < FONT_FAMILY_SLOTS; ++i) {
        const FontFamily* f = clr_font_family(i);
        if (f == nullptr) continue;
        ++plotters;
        EXPECT_EQ(f->name, "plotter");
        EXPECT_EQ(face_names(f), (std::vector<std::string>{"pen=pen1"}));
    }
    EXPECT_EQ(plotters, 1);
}

TEST_F(ColourFileTest, HeaderAndEndOnlyGiveEmptyTables) {
    EXPECT_EQ(parse(ObjWriter().header(0x0502, COLOUR_FILE_KIND).end().bytes()), 0);
    EXPECT_TRUE(tables_empty());
}

// The two Times entries differ only in device. Getting t1 before t2 means that the sort has to be
// stable; an unstable one could swap them.
TEST_F(ColourFileTest, FacesAreListedByNameEqualNamesInFileOrder) {
    ASSERT_EQ(parse(families_file({{"windows", {{"Courier", "c"}, {"Times", "t1"}, {"Arial", "a"}, {"Times", "t2"}}}})), 0);
    EXPECT_EQ(face_names(clr_font_family(FONT_FAMILY_WINDOWS)),
              (std::vector<std::string>{"Arial=a", "Courier=c", "Times=t1", "Times=t2"}));
}

// Fixed families are recognised whatever the case of their name, so "DISPLAY" and "display" share
// one slot. Names outside the fixed set get a fresh slot for each entry.
TEST_F(ColourFileTest, FamilyNumbers) {
    ASSERT_EQ(parse(families_file({{"DISPLAY", {{"a", "a"}}},
                                   {"Windows", {}},
                                   {"postscript", {}},
                                   {"text", {}},
                                   {"PDF", {}},
                                   {"display", {{"b", "b"}}}})),
              0);
    for (int i = 0; i < FONT_FAMILY_FIRST_OTHER; ++i) EXPECT_NE(clr_font_family(i), nullptr) << i;
    // A fixed family given twice takes the later entry's values.
    EXPECT_EQ(clr_font_family(FONT_FAMILY_DISPLAY)->name, "display");
    // Only face b remains: the later entry replaces the earlier one as a whole, and face lists are
    // not merged.
    EXPECT_EQ(face_names(clr_font_family(FONT_FAMILY_DISPLAY)), (std::vector<std::string>{"b=b"}));

    // Other names take new numbers each time, also across reads.
    auto other_numbers = []() {
        // Collects the occupied slots in ascending order, which the comparison of second[0] with
        // first[1] at the end relies on.
        std::vector<int> numbers;
        for (int i = FONT_FAMILY_FIRST_OTHER; i < FONT_FAMILY_SLOTS; ++i)
            if (clr_font_family(i) != nullptr) numbers.push_back(i);
        return numbers;
    };
    // The same name twice must give two families, since other names are not matched against each
    // other.
    const Bytes two_plotters = families_file({{"plotter", {}}, {"plotter", {}}});
    ASSERT_EQ(parse(two_plotters), 0);
    const auto first = other_numbers();
    ASSERT_EQ(first.size(), 2u);
    // Parsed again without freeing the tables. Exactly two numbers afterwards means that the first
    // pair was dropped, not added to.
    ASSERT_EQ(parse(two_plotters), 0);
    const auto second = other_numbers();
    ASSERT_EQ(second.size(), 2u);
    // The lowest new number lies above the highest old one, so a number kept from an earlier read
    // cannot come to mean a different family here.
    EXPECT_GT(second[0], first[1]);
}

// The style record before the unknown type is valid. Empty tables afterwards show that entries
// already read are discarded when a later record fails.
TEST_F(ColourFileTest, UnknownRecordTypeFailsTheWholeRead) {
    const Bytes image = ObjWriter()
                            .header(0x0502, COLOUR_FILE_KIND)
                            .record(12, 0, 1, BeBytes().u16(10).u8(2).text0("single"))
                            .record(14, 0, 0, BeBytes().u8(1))
                            .end()
                            .bytes();
    EXPECT_EQ(parse(image), -1);
    EXPECT_TRUE(tables_empty());
}

struct ColourDamage {
    const char* what;
    Bytes bytes;
};

// Puts a valid style record ahead of the record under test. Without it, tables_empty() would also
// hold for a parser that fails but keeps what it had read so far.
Bytes with_record(unsigned type, unsigned count, const Bytes& body) {
    return ObjWriter()
        .header(0x0502, COLOUR_FILE_KIND)
        .record(12, 0, 1, BeBytes().u16(10).u8(2).text0("single"))
        .record(type, 0, count, body)
        .end()
        .bytes();
}

std::vector<ColourDamage> colour_damage() {
    // Length 7 is 1 + 2 + 4 for "red" with its NUL. The colour cases below each alter one thing
    // about this entry.
    const Bytes good = with_record(10, 1, BeBytes().u8(7).u16(4).text0("red"));
    BeBytes no_end;
    family_entry(no_end, "display", {{"a", "a"}});
    BeBytes many_faces;
    // Everything up to the face count is well formed. The count then promises 500 faces while only
    // three bytes follow, so reading has to stop at the end of the record.
    many_faces.u8(8).text0("display").u8(0).u8(1).u8(0).u8(1).u8(0).u8(10).u8(0).u16(500).u16(0).u8(0);
    // Apart from the fault named, lengths are kept consistent so that each case reaches its own
    // check. In "colour name without NUL", 6 = 1 + 2 + 3 fits the bytes exactly and only the
    // terminator is absent. In "map entry too short", 4 is one less than the smallest entry of 5
    // bytes.
    return {
        {"another kind", ObjWriter().header(0x0502, 9).end().bytes()},
        {"colour entry longer than the record", with_record(10, 1, BeBytes().u8(40).u16(4).text0("red"))},
        {"colour entry too short", with_record(10, 1, BeBytes().u8(0).u16(4).text0("red"))},
        {"colour count too large", with_record(10, 3, BeBytes().u8(7).u16(4).text0("red"))},
        {"colour name without NUL", with_record(10, 1, BeBytes().u8(6).u16(4).text("red"))},
        {"alias without NUL", with_record(10, 1, BeBytes().u8(9).u16(4).text0("red").text("ab"))},
        {"map entry too short", with_record(11, 1, BeBytes().u8(4).u8(1).u8(0).u8(7))},
        {"map name without NUL", with_record(11, 1, BeBytes().u8(8).u8(1).u8(0).u16(7).text("abc"))},
        {"style entry longer than the record", with_record(12, 1, BeBytes().u16(300).u8(2).text0("x"))},
        {"style count too large", with_record(12, 2, BeBytes().u16(5).u8(2).text0("x"))},
        {"families without their end", with_record(13, 0, no_end)},
        {"face count too large", with_record(13, 0, many_faces)},
        {"family cut inside its sizes", with_record(13, 0, BeBytes().u8(2).text0("x").u8(10).u8(12))},
        {"empty family record", with_record(13, 0, BeBytes())},
        {"truncated", Bytes(good.begin(), good.end() - 9)},
    };
}

TEST_F(ColourFileTest, DamagedFilesAreRefusedAndTheTablesLeftEmpty) {
    for (const auto& c : colour_damage()) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parse(c.bytes), -1);
        EXPECT_TRUE(tables_empty());
    }
    // A file that cannot be opened gives the same -1 as a damaged one.
    EXPECT_EQ(clr_font_file_read(dir_.file("missing.bin").c_str()), -1);
}

TEST_F(ColourFileTest, ShippedTable) {
    // Reads the real table under the directory that OST_BASE_DIR names, so the counts and faces
    // below must be updated together with that file.
    const std::string path = cfg_test::env_dir("OST_BASE_DIR") + "/config/colours.bin";
    ASSERT_EQ(clr_font_file_read(path.c_str()), 0);
    // The eight colours, and brown as another name of yellow.
    EXPECT_EQ(clr_named_colours().size(), 9u);
    const auto brown = std::find_if(clr_named_colours().begin(), clr_named_colours().end(),
                                    [](const NamedColour& c) { return c.name == "brown"; });
    // Has to stop the test on failure, because the iterator is dereferenced next.
    ASSERT_NE(brown, clr_named_colours().end());
    EXPECT_TRUE(brown->has_alias);
    EXPECT_EQ(brown->alias, "yellow");
    EXPECT_EQ(clr_box_styles().size(), 10u);
    for (int i = 0; i < FONT_FAMILY_FIRST_OTHER; ++i) EXPECT_NE(clr_font_family(i), nullptr) << i;
    EXPECT_EQ(clr_font_family(FONT_FAMILY_POSTSCRIPT)->default_face, "Courier");
    // The standard base fonts in their four faces, told apart by style flags.
    std::vector<std::string> faces;
    // Four faces share the name Courier, so name and device are joined with the flags in hex to
    // check what sets them apart.
    for (const FontFace& face : clr_font_family(FONT_FAMILY_POSTSCRIPT)->faces) {
        char flags[8];
        std::snprintf(flags, sizeof flags, "%x", face.flags);
        faces.push_back(face.name + "=" + face.device + "/" + flags);
    }
    // Names are sorted, while faces of equal name keep their file order, so the order within each
    // group is that of the shipped file. The flags a and 6 contain 0x2, FACE_NO_BOLD; the bold
    // faces with 9 and 5 do not.
    EXPECT_EQ(faces, (std::vector<std::string>{
                         "Courier=Courier/a", "Courier=Courier-Bold/9", "Courier=Courier-Oblique/6",
                         "Courier=Courier-BoldOblique/5", "Helvetica=Helvetica/a", "Helvetica=Helvetica-Bold/9",
                         "Helvetica=Helvetica-Oblique/6", "Helvetica=Helvetica-BoldOblique/5", "Symbol=Symbol/a",
                         "Times=Times-Roman/a", "Times=Times-Bold/9", "Times=Times-Italic/6",
                         "Times=Times-BoldItalic/5"}));
}

}  // namespace

namespace {

// Reading goes on at each record's start plus its total length: entries need
// not fill their record, and a record may come with the 12-byte header.
TEST_F(ColourFileTest, RecordsMayCarryTrailingBytesAndLongHeaders) {
    // The 0xee bytes lie outside every entry's length but inside the record. A reader that went on
    // from the last entry instead of the record's end would take them for the next header. The
    // colour record comes last to show that the long header before it was measured correctly.
    const Bytes image = ObjWriter()
                            .header(0x0502, COLOUR_FILE_KIND)
                            .record(12, 0, 1, BeBytes().u16(10).u8(2).text0("single").u8(0xee).u8(0xee))
                            // A map entry whose rest is one byte has no name.
                            .long_record(11, 0, 2, BeBytes().u8(6).u8(1).u8(0).u16(7).u8(0x41)
                                                       .u8(8).u8(2).u8(2).u16(9).text0("bl")
                                                       .u8(0xee))
                            .record(10, 0, 1, BeBytes().u8(7).u16(4).text0("red").u8(0xee))
                            .end()
                            .bytes();
    ASSERT_EQ(parse(image), 0);
    ASSERT_EQ(clr_box_styles().size(), 1u);
    EXPECT_EQ(clr_box_styles()[0].name, "single");
    ASSERT_EQ(clr_colour_map().size(), 2u);
    // The entry length 6 leaves one byte, 0x41, after the five fixed ones. It is ignored and not
    // refused, whereas three bytes without a NUL are an error in the damage cases.
    EXPECT_FALSE(clr_colour_map()[0].has_name);
    EXPECT_EQ(clr_colour_map()[0].value, 7);
    EXPECT_TRUE(clr_colour_map()[1].has_name);
    EXPECT_EQ(clr_colour_map()[1].name, "bl");
    // A kind of none does not rule out a name: this entry has both.
    EXPECT_EQ(clr_colour_map()[1].kind, CLR_MAP_KIND_NONE);
    ASSERT_EQ(clr_named_colours().size(), 1u);
    EXPECT_EQ(clr_named_colours()[0].name, "red");
    // The entry's length of 7 ends right after "red" and its NUL, so the 0xee behind it must not
    // be read as an alias.
    EXPECT_FALSE(clr_named_colours()[0].has_alias);
}

}  // namespace
