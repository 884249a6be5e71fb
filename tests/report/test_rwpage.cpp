// Page geometry, units and output items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rwpage.h"

namespace {

// The wanted sizes and margins are in twips after both parsing and conversion. A -1 marks a field
// that was given no usable value, so it still reads as unset after the conversion.
struct PageCase {
    const char* what;
    int orientation;
    const char* size;
    const char* margin;   // given as the left and the top margin
    int want_result;
    int want_width, want_height, want_left, want_top;
};

const PageCase kPageCases[] = {
    {"8.5 by 11 inches", 0, "8.5 x 11 IN", nullptr, 0, 12240, 15840, -1, -1},
    {"210 by 297 millimetres", 0, "210X297 mm", nullptr, 0, 11905, 16837, -1, -1},
    {"80 by 66 without unit: columns by lines", 0, "80 x 66", nullptr, 0, 11520, 15840, -1, -1},
    {"80 by 66 in orientation 1: each scaled by the other cell size", 1, "80 x 66", nullptr, 0, 19200, 9504, -1, -1},
    {"C alone is cells", 0, "80 x 66 C", nullptr, 0, 11520, 15840, -1, -1},
    {"CM is refused; the size keeps its value", 0, "20 x 30 CM", nullptr, 1, -1, -1, -1, -1},
    {"a size without X is refused, its margins still taken", 0, "80 66", "0.5 IN", 1, -1, -1, 720, 720},
    {"a margin of half an inch", 0, nullptr, "0.5 IN", 0, -1, -1, 720, 720},
    {"a margin of 2 cells", 0, nullptr, "2", 0, -1, -1, 288, 480},
    {"0 survives", 0, nullptr, "0 mm", 0, -1, -1, 0, 0},
    {"an unknown margin unit keeps the field", 0, nullptr, "3 pt", 0, -1, -1, -1, -1},
};

TEST(RwPage, SettingsParseAndConvert) {
    for (const PageCase& c : kPageCases) {
        SCOPED_TRACE(c.what);
        PageSettings page;
        rw_page_settings_clear(&page);
        // The same text goes in as left and top margin, which shows the axis at work: "2" becomes
        // 2 * 144 = 288 on the left but 2 * 240 = 480 at the top. The null arguments leave their
        // margins unset.
        EXPECT_EQ(rw_page_settings_parse(&page, c.orientation, 2, c.size, c.margin, nullptr, c.margin, nullptr),
                  c.want_result);
        EXPECT_EQ(page.orientation, c.orientation);
        EXPECT_EQ(page.duplex, 2);
        // The conversion works in place and uses up the unit flags. They must read 0 afterwards,
        // which marks the fields as plain twips.
        rw_page_settings_to_twips(&page, 144, 240);
        EXPECT_EQ(page.width, c.want_width);
        EXPECT_EQ(page.height, c.want_height);
        EXPECT_EQ(page.left, c.want_left);
        EXPECT_EQ(page.top, c.want_top);
        EXPECT_EQ(page.right, -1);
        EXPECT_EQ(page.unit_flags, 0);
        EXPECT_EQ(page.char_width, 144);
        EXPECT_EQ(page.line_height, 240);
    }
}

struct LengthCase {
    const char* text;
    int want_unit;    // -1: refused
    int want_twips;   // at 144 twips per cell
};

// Units come back as 1 for cells, 2 for inches and 3 for millimetres. Results are cut to whole
// twips: 0.29 in is 417.6 and gives 417, 10 MM is 566.9 and gives 566. Leading blanks are
// accepted, but a blank after the unit letter C is refused, and so is a unit without a number.
const LengthCase kLengthCases[] = {
    {"0.5 IN", 2, 720},   {"  0.5in", 2, 720},  {"1.5", 1, 216},     {"2 C", 1, 288},  {"10 MM", 3, 566},
    {"0.29 in", 2, 417},  {"2 CM", -1, 0},      {"2 c ", -1, 0},     {"in", -1, 0},
    {"3 inches", 2, 4320}, {"", -1, 0},
};

TEST(RwPage, LengthTexts) {
    for (const LengthCase& c : kLengthCases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        int unit = 0;
        EXPECT_EQ(rw_length_parse(c.text, &value, &unit), c.want_unit < 0 ? 1 : 0);
        if (c.want_unit >= 0) {
            EXPECT_EQ(unit, c.want_unit);
        }
        // The one-step conversion has no separate error result: a text that the parser refuses
        // gives 0 twips, the same as a length of zero.
        EXPECT_EQ(rw_length_to_twips(c.text, 144), c.want_twips);
    }
}

// A -1 means unset and 0 is a real value, so neither may be scaled. If -1 were multiplied by a
// unit, an unset margin would turn into a large negative one.
TEST(RwPage, NonPositiveValuesSurviveEveryUnit) {
    for (int unit = 0; unit <= 3; ++unit) {
        EXPECT_EQ(rw_units_to_twips(-1, unit, 144), -1);
        EXPECT_EQ(rw_units_to_twips(0, unit, 144), 0);
    }
    // Unit 0 stands for values that are twips already, so the cell size of 144 has no effect.
    EXPECT_EQ(rw_units_to_twips(1000, 0, 144), 1000);
}

// An item's rectangle in twips: hundredths scaled by its cell width and line
// height; only the offset of its y inside the band counts.
TEST(RwPage, ItemRectangles) {
    struct Case {
        const char* what;
        int x, y, width, height, hscale, vscale;
        RwRect want;
    };
    // In the second case 250 leaves 50 hundredths inside its line, and 50 * 240 / 100 = 120. The
    // full y would have given 600. The width is 300 * 144 / 100 = 432.
    const Case cases[] = {
        {"one cell in the band's first line", 100, 0, 100, 100, 144, 240, {144, 0, 144, 240}},
        {"a y of 250 starts half a line into the band", 0, 250, 300, 50, 144, 240, {0, 120, 432, 120}},
        {"cells of another size", 150, 33, 250, 100, 200, 300, {300, 99, 500, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OutputItem item{};
        item.x = c.x;
        item.y = c.y;
        item.width = c.width;
        item.height = c.height;
        item.hscale = c.hscale;
        item.vscale = c.vscale;
        const RwRect r = rw_item_rect(&item);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.width, c.want.width);
        EXPECT_EQ(r.height, c.want.height);
    }
}

struct UnitCase {
    const char* text;
    int want;
};

TEST(RwPage, UnitsAfterANumber) {
    // A missing or blank unit means cells. Letter case and leading blanks do not matter, and
    // "inches" passes as well as "in", but "c" must be the last character, which keeps "cm" from
    // being read as cells.
    const UnitCase cases[] = {
        {"", 1}, {"   ", 1}, {" in", 2}, {"IN", 2}, {"inches", 2}, {" mm", 3}, {"Mm", 3},
        {"c", 1}, {" C", 1}, {"c ", -1}, {"cm", -1}, {"pt", -1},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rw_unit_parse(c.text), c.want);
    }
}

// ---- Boxes ------------------------------------------------------------------------

struct Segment {
    int x, y, length, horizontal;
    bool operator==(const Segment&) const = default;
};

// The return value 7 is one that the box code would hardly produce itself, so finding it in the
// result shows that the callback's value is handed back. As it is not 0, it also shows that a
// second segment is still drawn after it.
int record_segment(int x, int y, int length, int horizontal, void* data) {
    static_cast<std::vector<Segment>*>(data)->push_back({x, y, length, horizontal});
    return 7;
}

struct BoxCase {
    int kind;
    std::vector<Segment> want;
};

// The item's rectangle is x 144, y 1000 (band top), width 432, height 480.
const BoxCase kBoxCases[] = {
    {3, {{144, 1480, 432, 1}}},
    {4, {{144, 1000, 480, 0}}},
    {10, {{144, 1000, 480, 0}}},
    {11, {{144, 1000, 480, 0}}},
    {6, {{144, 1000, 432, 1}, {576, 1000, 480, 0}}},
    {7, {{144, 1000, 432, 1}, {144, 1000, 480, 0}}},
    {8, {{144, 1480, 432, 1}, {576, 1000, 480, 0}}},
    {9, {{144, 1000, 480, 0}, {144, 1480, 432, 1}}},
    {5, {}},
};

// The bottom edge lies at 1000 + 480 = 1480 and the right edge at 144 + 432 = 576. Kind 5 draws no
// segment, and the result is then 1 instead of the callback's value. The order of the segments is
// checked too.
TEST(RwPage, BoxSegments) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(c.kind);
        RwBox box{c.kind, 1};
        OutputItem item{};
        item.flags = RW_ITEM_BOX;
        item.payload = &box;
        item.x = 100;
        item.y = 300;   // only the offset inside the band counts
        item.width = 300;
        item.height = 200;
        item.hscale = 144;
        item.vscale = 240;
        std::vector<Segment> got;
        const int result = rw_box_segments(&item, 1000, record_segment, &got);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(result, c.want.empty() ? 1 : 7);
    }
}

// ---- Text placement -----------------------------------------------------------------

struct Drawn {
    int x;
    std::string text;
    bool operator==(const Drawn&) const = default;
};

int record_draw(int x, int, const char* text, const char*, int, int, void* data) {
    static_cast<std::vector<Drawn>*>(data)->push_back({x, text});
    return 0;
}

struct PlaceItem {
    const char* text;
    int placement;
    int x, y, width, height;   // hundredths
    int measured;              // twips
};

struct PlaceCase {
    const char* what;
    std::vector<PlaceItem> items;
    std::vector<Drawn> want;
};

// Placement 0 is as placed, 1 float left, 2 float right and 3 centred. For the float left item,
// "tall" leaves 1440 - 1152 = 288 free and "short" leaves 720, so "f" moves from 2880 to 2880 -
// 288 = 2592. For float right, "b" ends at 2160 and starts at 2160 - 360 = 1800, then "a" ends
// where "b" starts: 1800 - 720 = 1080.
const PlaceCase kPlaceCases[] = {
    {"as placed: drawn at once at its x",
     {{"a", 0, 100, 0, 500, 100, 300}},
     {{144, "a"}}},
    {"float left takes the smallest free space of the spans it touches",
     {{"tall", 0, 0, 0, 1000, 200, 1152}, {"short", 0, 1000, 0, 1000, 100, 720}, {"f", 1, 2000, 0, 500, 100, 100}},
     {{0, "tall"}, {1440, "short"}, {2592, "f"}}},
    {"a centred item wider than its cell moves left by half the overflow",
     {{"wide", 3, 1000, 0, 500, 100, 1000}},
     {{1440 - 140, "wide"}}},
    {"a centred item narrower than its cell moves right by half the room",
     {{"c", 3, 1000, 0, 500, 100, 520}},
     {{1440 + 100, "c"}}},
    {"float right items are drawn at the end, right to left",
     {{"a", 2, 0, 0, 1000, 100, 720}, {"b", 2, 1000, 0, 500, 100, 360}},
     {{1800, "b"}, {1080, "a"}}},
};

TEST(RwPage, TextPlacement) {
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.what);
        TextPlacer placer;
        std::vector<Drawn> got;
        for (const PlaceItem& p : c.items) {
            // The run and the item end with each pass of the loop, but float right items are drawn
            // later. The placer therefore has to work without their addresses; the text itself is
            // a literal and stays valid.
            TextRun run{const_cast<char*>(p.text), nullptr, 0, 240};
            OutputItem item{};
            item.flags = RW_ITEM_TEXT;
            item.placement = p.placement;
            item.x = p.x;
            item.y = p.y;
            item.width = p.width;
            item.height = p.height;
            item.hscale = 144;
            item.vscale = 240;
            item.payload = &run;
            rw_text_place(&item, &placer, 0, p.measured, record_draw, &got);
        }
        // A null item ends the placement: waiting items are drawn, and the stack and the spans are
        // emptied so that the placer can be used again.
        rw_text_place(nullptr, &placer, 0, 0, record_draw, &got);
        EXPECT_EQ(got, c.want);
        EXPECT_TRUE(placer.stack.empty());
        EXPECT_TRUE(placer.spans.empty());
    }
}

TEST(RwPage, PicturePixels) {
    uint8_t palette[] = {1, 2, 3, 0, 200, 201, 202, 0};
    // The leftmost pixel is the highest bit, and each palette entry takes four bytes. Pixel (1, 0)
    // is a 1 bit and so picks the second entry, 200 201 202.
    uint8_t bits[] = {0b01000000, 0b10000000};   // row 0: 0 1 0, row 1: 1 0 0
    RwPicture mono{1, 2, 3, 2, 1, palette, bits, 0};
    uint8_t rgb[3];
    EXPECT_EQ(rw_picture_pixel(&mono, 1, 0, rgb), 0);
    EXPECT_EQ(rgb[0], 200);
    EXPECT_EQ(rw_picture_pixel(&mono, 0, 1, rgb), 0);
    EXPECT_EQ(rgb[2], 202);
    EXPECT_EQ(rw_picture_pixel(&mono, 2, 1, rgb), 0);
    EXPECT_EQ(rgb[1], 2);
    // Three columns are numbered 0 to 2, so column 3 is refused although the row's byte still has
    // bits there.
    EXPECT_EQ(rw_picture_pixel(&mono, 3, 0, rgb), -1);
    uint8_t rgb_rows[] = {9, 8, 7, 6, 5, 4};
    // With 24 bits there is no palette, and the three bytes are taken in their stored order: pixel
    // 1 is 6, 5, 4.
    RwPicture plain{6, 1, 2, 0, 24, nullptr, rgb_rows, 0};
    EXPECT_EQ(rw_picture_pixel(&plain, 1, 0, rgb), 0);
    EXPECT_EQ(rgb[0], 6);
    EXPECT_EQ(rgb[2], 4);
}

}  // namespace
