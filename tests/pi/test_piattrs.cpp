// Display attributes and measures: the measure texts and their units, the
// conversion to pixels (the driver's operation 3077 for the units it knows),
// a fresh record's defaults and the decoding of add-in attribute lists.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pi/piattrs.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/fakepidriver.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// ---- Measures -----------------------------------------------------------------------

struct MeasureCase {
    const char* what;
    // May be null, which must read like an empty text.
    const char* text;
    float want_value;  // the value before parsing is 99, kept when no number is read
    int want_unit;
};
// Blanks before the number are skipped, then the word after it is compared exactly. "7 MM"
// therefore reads 7 but falls back to grid cells, as "12 px" does. A sign stops the reading before
// any number, so "-7 p" keeps the 99 and gets no unit. "0:30" differs from both: the 0 is read and
// stored, yet the unit is PI_UNIT_NONE.
const MeasureCase kMeasureCases[] = {
    {"blanks before", "  7 mm", 7, PI_UNIT_MM},
    {"unit joined", "7mm", 7, PI_UNIT_MM},
    {"units compare exactly", "7 MM", 7, PI_UNIT_GRID},
    {"no unit is grid cells", "12", 12, PI_UNIT_GRID},
    {"unknown unit is grid cells", "12 px", 12, PI_UNIT_GRID},
    {"pixels", "12 p", 12, PI_UNIT_PIXELS},
    {"characters", "3 c", 3, PI_UNIT_CHARS},
    {"explicit grid cells", "4 g", 4, PI_UNIT_GRID},
    {"inches", "1.5 in", 1.5f, PI_UNIT_INCHES},
    {"a sign leaves the value", "-7 p", 99, PI_UNIT_NONE},
    {"a plus sign too", "+7 p", 99, PI_UNIT_NONE},
    {"empty text", "", 99, PI_UNIT_NONE},
    {"only blanks", "   ", 99, PI_UNIT_NONE},
    {"null text", nullptr, 99, PI_UNIT_NONE},
    {"zero before a colon", "0:30", 0, PI_UNIT_NONE},
};

TEST(PiMeasureParse, EachTextGivesItsValueAndUnit) {
    for (const auto& c : kMeasureCases) {
        SCOPED_TRACE(c.what);
        // The parser always writes the unit but writes the value only when it has read a number.
        // Starting from 99 and 77 makes both visible.
        PiMeasure m{99.0f, 77};
        pi_measure_parse(&m, c.text);
        EXPECT_EQ(m.unit, c.want_unit);
        EXPECT_FLOAT_EQ(m.value, c.want_value);
    }
}

// The second argument chooses between exact comparison, 0, and ignoring case, 1. An unknown or
// null word gives the default unit, which is grid cells while no set-up has changed it.
TEST(PiMeasureParse, UnitWordsWithAndWithoutCase) {
    EXPECT_EQ(pi_unit_lookup("mm", 0), PI_UNIT_MM);
    EXPECT_EQ(pi_unit_lookup("MM", 0), PI_UNIT_GRID);
    EXPECT_EQ(pi_unit_lookup("MM", 1), PI_UNIT_MM);
    EXPECT_EQ(pi_unit_lookup("In", 1), PI_UNIT_INCHES);
    EXPECT_EQ(pi_unit_lookup("furlong", 1), PI_UNIT_GRID);
    EXPECT_EQ(pi_unit_lookup(nullptr, 1), PI_UNIT_GRID);
}

// Control operation 515 with the unit the set-up names: that unit becomes the
// unit of measures written without one; the layer's own cell texts keep
// reading as cells.
TEST(PiMeasureParse, TheSetUpsUnitBecomesTheDefault) {
    struct Case {
        const char* what;
        const char* named;  // sent with operation 515, in this order
        int want_default;
    };
    // The rows share one global default and must run in this order. "furlong" and null expect the
    // pixels that the first row set, and the last row returns to grid cells so that other tests
    // find the usual default.
    const Case cases[] = {
        {"pixels", "p", PI_UNIT_PIXELS},
        {"a name of no unit keeps the default", "furlong", PI_UNIT_PIXELS},
        {"no name keeps it too", nullptr, PI_UNIT_PIXELS},
        {"case is ignored", "MM", PI_UNIT_MM},
        {"back to grid cells", "g", PI_UNIT_GRID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The operation takes a plain pointer, hence the cast. It answers 0 even for a name it
        // does not know.
        EXPECT_EQ(pi_control_dispatch(PI_CTL_UNITS, 0, const_cast<char*>(c.named)), 0);
        EXPECT_EQ(pi_unit_default(), c.want_default);
        PiMeasure m{0.0f, 0};
        pi_measure_parse(&m, "12");
        EXPECT_EQ(m.unit, c.want_default);
        // An unknown word follows the default as well: with millimetres set, "12 px" reads as 12
        // mm.
        pi_measure_parse(&m, "12 px");
        EXPECT_EQ(m.unit, c.want_default);
        pi_measure_parse(&m, "12 p");  // a unit written stays that unit
        EXPECT_EQ(m.unit, PI_UNIT_PIXELS);
        char text[32];
        // The layer writes its own cell texts with a "g" as soon as the default is another unit.
        // With pixels as default 2.5 becomes "2.50g"; a bare "2.50" would be read back as 2.5
        // pixels.
        pi_measure_cells_text(text, sizeof text, 2.5);
        EXPECT_STREQ(text, c.want_default == PI_UNIT_GRID ? "2.50" : "2.50g");
        pi_measure_parse(&m, text);
        EXPECT_EQ(m.unit, PI_UNIT_GRID);
        EXPECT_FLOAT_EQ(m.value, 2.5f);
    }
    // The default outlives this test, so it must end as it began.
    EXPECT_EQ(pi_unit_default(), PI_UNIT_GRID);
}

// The fake driver answers operation 3077 with `pixels_` (or refuses with
// `answer_`) and keeps a copy of each request, whose record lives on the
// converter's stack.
class PiMeasureConvert : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler reads answer_ and pixels_ when it is called, so a test can set them at any
        // time before convert. It stores the result only when it accepts, which leaves a refused
        // request without one.
        fake_.handle(PI_OP_MEASURE_CONVERT, [this](int, void* data) {
            auto* request = static_cast<PiUnitsRequest*>(data);
            requests_.push_back(*request);
            if (answer_ == 0) request->result = pixels_;
            return answer_;
        });
    }

    // Moves the array and label to the end with null defaults, since most measures here belong to
    // the form itself.
    int convert(const PiMeasure& m, int axis, int* out, PiArray* array = nullptr, PiLabel* label = nullptr) {
        return pi_measure_to_pixels(form(), array, label, &m, axis, out);
    }
    static PiForm* form() { return &form_; }
    // One blank form shared by all tests of the class. It is there mainly for its address, which
    // the driver request must carry.
    static inline PiForm form_{};
    ost_test::FakePiDriver fake_;
    std::vector<PiUnitsRequest> requests_;
    int answer_ = 0;
    int pixels_ = 0;
};

// Pixels need no driver: the fraction is cut off, so 12.9 gives 12, and what lies outside 0 to
// 32767 becomes 32767, negative values included. The range has to be tested before the conversion
// to int, because converting 1e20 would be undefined.
TEST_F(PiMeasureConvert, PixelsAreLimitedTo32767) {
    struct Case {
        const char* what;
        float value;
        int want;
    };
    const Case cases[] = {
        {"in range, truncated", 12.9f, 12}, {"largest", 32767, 32767}, {"too large", 40000, 32767},
        {"negative", -3, 32767},            {"far beyond an int", 1e20f, 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int out = -5;
        EXPECT_EQ(convert({c.value, PI_UNIT_PIXELS}, 0, &out), 0);
        EXPECT_EQ(out, c.want);
    }
    EXPECT_TRUE(requests_.empty());
}

// Cells are multiplied by the cell size and rounded, not truncated as pixels are: a third of 8 is
// 2.67 and gives 3. 3000 cells of 16 make 48000, which is limited to 32767, and a negative count
// gives the limit too.
TEST_F(PiMeasureConvert, CellsRoundToTheNearestPixel) {
    EXPECT_EQ(pi_measure_cells_to_pixels(2.5, 16), 40);
    EXPECT_EQ(pi_measure_cells_to_pixels(1.0 / 3.0, 8), 3);
    EXPECT_EQ(pi_measure_cells_to_pixels(3000, 16), 32767);
    EXPECT_EQ(pi_measure_cells_to_pixels(-1, 16), 32767);
}

// A measure without a unit fails with -1 but still sets the output to 0, unlike a refusal by the
// driver, which leaves the output alone.
TEST_F(PiMeasureConvert, NoUnitGivesMinusOneAndZero) {
    int out = 55;
    EXPECT_EQ(convert({3, PI_UNIT_NONE}, 0, &out), -1);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(requests_.empty());
}

// With neither array nor label given, characters are treated like grid cells of the form. The test
// looks at the answers and at the absence of a request, not at the pixel values.
TEST_F(PiMeasureConvert, CharactersOfAFormAreCellsAndNoDriverCall) {
    int out = 55;
    EXPECT_EQ(convert({2, PI_UNIT_CHARS}, 1, &out), 0);
    EXPECT_EQ(convert({2, PI_UNIT_GRID}, 0, &out), 0);
    EXPECT_TRUE(requests_.empty());
}

TEST_F(PiMeasureConvert, DriverUnitsGoToOperation3077WithTheAxis) {
    // These two ints merely lend distinct addresses. The pointers made from them may be passed on
    // and compared, but reading an array or a label through them would be wrong.
    int array_stand_in = 0;
    int label_stand_in = 0;
    auto* array = reinterpret_cast<PiArray*>(&array_stand_in);
    auto* label = reinterpret_cast<PiLabel*>(&label_stand_in);
    struct Case {
        const char* what;
        PiMeasure m;
        int axis;
        PiArray* array;
        PiLabel* label;
    };
    const Case cases[] = {
        {"inches, horizontal", {1.5f, PI_UNIT_INCHES}, 0, nullptr, nullptr},
        {"millimetres, vertical", {7, PI_UNIT_MM}, 1, nullptr, nullptr},
        {"characters of an array", {4, PI_UNIT_CHARS}, 0, array, nullptr},
        {"characters of a label", {4, PI_UNIT_CHARS}, 1, nullptr, label},
    };
    // Above the limit on purpose, so that the 32767 expected in the loop can come only from
    // limiting the driver's answer. The 113 after the loop shows that an answer in range passes
    // unchanged.
    pixels_ = 40000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Requests and log are emptied for each row, as the counts of 1 below are per conversion.
        requests_.clear();
        fake_.clear_log();
        int out = -5;
        EXPECT_EQ(convert(c.m, c.axis, &out, c.array, c.label), 0);
        EXPECT_EQ(out, 32767);  // the driver's answer is limited as well
        ASSERT_EQ(requests_.size(), 1u);
        ASSERT_EQ(fake_.calls_of(PI_OP_MEASURE_CONVERT).size(), 1u);
        // The axis travels as the operation's argument and not inside the request.
        EXPECT_EQ(fake_.calls_of(PI_OP_MEASURE_CONVERT)[0].arg, c.axis);
        const PiUnitsRequest& r = requests_[0];
        EXPECT_EQ(r.form, form());
        EXPECT_EQ(r.array, c.array);
        EXPECT_EQ(r.label, c.label);
        // The kept request is a shallow copy, so its measure is still a pointer and is read after
        // the conversion has returned. The measures sit in the table, which outlives the loop.
        ASSERT_NE(r.measure, nullptr);
        EXPECT_FLOAT_EQ(r.measure->value, c.m.value);
        EXPECT_EQ(r.measure->unit, c.m.unit);
    }
    pixels_ = 113;
    int out = -5;
    EXPECT_EQ(convert({1, PI_UNIT_INCHES}, 0, &out), 0);
    EXPECT_EQ(out, 113);
}

// The driver's own code, -2, is handed back as it is, and neither the 50 nor a 0 reaches the
// output.
TEST_F(PiMeasureConvert, ARefusalIsReturnedWithNothingWritten) {
    answer_ = -2;
    pixels_ = 50;
    int out = 1234;
    EXPECT_EQ(convert({1, PI_UNIT_MM}, 1, &out), -2);
    EXPECT_EQ(out, 1234);
}

// ---- Display attributes --------------------------------------------------------------

struct AttrsDeleter {
    // The record owns its texts, so it has to go through pi_attrs_free; the default delete of
    // unique_ptr would not release them.
    void operator()(PiDisplayAttrs* a) const { pi_attrs_free(a); }
};
using AttrsPtr = std::unique_ptr<PiDisplayAttrs, AttrsDeleter>;

// A bare attribute list of add-in items (and other items where asked).
class ListBuilder {
public:
    // Writes one item as length, 62, sub code, text and a zero byte. The length counts itself, so
    // "hand" under sub code 7 becomes 8, 62, 7, four letters and 0. That leaves room for 251
    // characters; a longer text is reported, but its length byte is cut to 8 bits.
    ListBuilder& text(int sub_code, std::string_view text) {
        EXPECT_LE(text.size() + 4, 255u) << "an item holds at most 255 bytes";
        bytes_.push_back(static_cast<uint8_t>(text.size() + 4));
        bytes_.push_back(62);
        bytes_.push_back(static_cast<uint8_t>(sub_code));
        bytes_.insert(bytes_.end(), text.begin(), text.end());
        bytes_.push_back(0);
        return *this;
    }
    // The flag block with these flags (128..159) set.
    ListBuilder& flags(std::vector<int> numbers) {
        // Flag n is bit (n - 128) % 8 of byte (n - 128) / 8. Flag 145 gives 17, so byte 2, bit 1.
        // Numbers outside 128 to 159 would write past the block.
        uint8_t block[4] = {};
        for (int n : numbers) block[(n - 128) / 8] |= static_cast<uint8_t>(1 << ((n - 128) % 8));
        bytes_.insert(bytes_.end(), {7, 62, 1, block[0], block[1], block[2], block[3]});
        return *this;
    }
    // Appends the bytes untouched, length byte included. The tests use it for items of another
    // type and for items cut short.
    ListBuilder& raw(std::vector<uint8_t> item) {
        bytes_.insert(bytes_.end(), item.begin(), item.end());
        return *this;
    }
    // Adds the zero length byte that ends a list, to a copy, so the builder itself can still be
    // extended.
    std::vector<uint8_t> list() const {
        std::vector<uint8_t> out = bytes_;
        out.push_back(0);
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

// The byte list dies when this returns, so a record that still reads correctly afterwards holds
// copies of its texts. The screen is needed for colon references and may be null for lists without
// them.
AttrsPtr parsed(const ListBuilder& b, ScreenRecord* screen = nullptr) {
    AttrsPtr a(pi_attrs_new());
    const std::vector<uint8_t> list = b.list();
    pi_attrs_parse(a.get(), list.data(), screen);
    return a;
}

void expect_measure(const PiMeasure& m, float value, int unit) {
    EXPECT_FLOAT_EQ(m.value, value);
    EXPECT_EQ(m.unit, unit);
}

TEST(PiDisplayAttrs, AFreshRecordHasTheDefaults) {
    AttrsPtr a(pi_attrs_new());
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->horiz_anchor, 0.0f);
    EXPECT_FLOAT_EQ(a->vert_anchor, 0.5f);
    expect_measure(a->horiz_region_margin, 0.5f, PI_UNIT_GRID);
    expect_measure(a->vert_region_margin, 0.5f, PI_UNIT_GRID);
    EXPECT_EQ(a->horiz_shrinking, 'D');
    EXPECT_EQ(a->vert_shrinking, 'D');
    EXPECT_EQ(a->grid_width_px, 1);
    EXPECT_EQ(a->grid_height_px, 1);
    for (int16_t v : {a->pixel_width, a->pixel_height, a->occ_spacing_px, a->pixel_x, a->pixel_y}) EXPECT_EQ(v, -1);
    EXPECT_EQ(a->pixel_end_x, 0);
    EXPECT_EQ(a->pixel_end_y, 0);
    // Flags 145 and 146 are kept inverted: their bits are set while the flags are off. A fresh
    // record, with no flag on, therefore has both bits.
    EXPECT_EQ(a->flags, PI_ATTR_NOT_145 | PI_ATTR_NOT_146);
    EXPECT_EQ(a->border_style, 0);
    EXPECT_EQ(a->grows_horiz, 0);
    expect_measure(a->width, 0, PI_UNIT_NONE);
    EXPECT_EQ(a->font, nullptr);
    EXPECT_EQ(a->picture, nullptr);
}

TEST(PiDisplayAttrs, AFlagBlockReplacesEveryFlagItDecodes) {
    // Everything set first, then a block holding only flag 145.
    AttrsPtr a(pi_attrs_new());
    // Of these six flags four show up as bits in flags and two as grows_horiz and grows_vert. 145
    // and 146 are missing from the block, so their inverted bits are set.
    const std::vector<uint8_t> all = ListBuilder().flags({144, 147, 153, 156, 157, 158}).list();
    pi_attrs_parse(a.get(), all.data(), nullptr);
    EXPECT_EQ(a->flags, PI_ATTR_NOT_145 | PI_ATTR_NOT_146 | PI_ATTR_147 | PI_ATTR_144 | PI_ATTR_POSITION_REGION |
                            PI_ATTR_WALLPAPER_STYLE);
    EXPECT_EQ(a->grows_horiz, 1);
    EXPECT_EQ(a->grows_vert, 1);
    EXPECT_EQ(pi_attrs_flag(a.get(), PI_ATTR_Q_WALLPAPER_STYLE), 1);

    // Setting 145 removes its inverted bit, while 146 is still off and keeps its own. Everything
    // else from the first block is cleared, because a block states all flags and does not add to
    // the earlier ones.
    const std::vector<uint8_t> only_145 = ListBuilder().flags({145}).list();
    pi_attrs_parse(a.get(), only_145.data(), nullptr);
    EXPECT_EQ(a->flags, PI_ATTR_NOT_146);
    EXPECT_EQ(a->grows_horiz, 0);
    EXPECT_EQ(a->grows_vert, 0);
    EXPECT_EQ(pi_attrs_flag(a.get(), PI_ATTR_Q_WALLPAPER_STYLE), 0);
    EXPECT_EQ(pi_attrs_flag(a.get(), 17), 0);
}

// Sub codes 3 and 28 write the same member, so the order in the list decides, and both queries
// return whatever was written last.
TEST(PiDisplayAttrs, IconAndActivePixmapShareOneSlotTheLaterWinning) {
    AttrsPtr a = parsed(ListBuilder().text(3, "form.ico").text(28, "button.bmp"));
    EXPECT_STREQ(a->picture, "button.bmp");
    EXPECT_STREQ(pi_attrs_text(a.get(), PI_ATTR_Q_ICON), "button.bmp");
    EXPECT_STREQ(pi_attrs_text(a.get(), PI_ATTR_Q_PICTURE), "button.bmp");
    a = parsed(ListBuilder().text(28, "button.bmp").text(3, "form.ico"));
    EXPECT_STREQ(a->picture, "form.ico");
}

TEST(PiDisplayAttrs, EachSubCodeLandsInItsField) {
    // One list holds nearly all text sub codes, each with a different value, so that one landing
    // in the wrong member shows up. The last two items, sub code 77 and an item of type 70, must
    // be passed over without disturbing the rest.
    AttrsPtr a = parsed(ListBuilder()
                            .text(7, "hand")
                            .text(12, "popup1")
                            .text(29, "armed.bmp")
                            .text(36, "grey.bmp")
                            .text(21, "twenty-one")
                            .text(59, "paper.bmp")
                            .text(13, "3 mm")
                            .text(14, "12 p")
                            .text(15, "2.5")
                            .text(38, "1 in")
                            .text(18, "0.25")
                            .text(19, "1")
                            .text(20, "sunken")
                            .text(9, "8 p")
                            .text(10, "16 p")
                            .text(39, "120")
                            .text(46, "  -12abc")
                            .text(52, "Fixed")
                            .text(53, "grow")
                            .text(76, "4 p")
                            .text(77, "ignored")
                            .raw({5, 70, 'x', 'y', 0}));
    EXPECT_STREQ(pi_attrs_text(a.get(), PI_ATTR_Q_POINTER), "hand");
    EXPECT_STREQ(pi_attrs_text(a.get(), PI_ATTR_Q_POPUP), "popup1");
    EXPECT_STREQ(a->armed_picture, "armed.bmp");
    EXPECT_STREQ(a->inactive_picture, "grey.bmp");
    EXPECT_STREQ(a->extra_text_21, "twenty-one");
    EXPECT_STREQ(pi_attrs_text(a.get(), PI_ATTR_Q_WALLPAPER), "paper.bmp");
    // A query code with no text and a null record both give null.
    EXPECT_EQ(pi_attrs_text(a.get(), 1), nullptr);
    EXPECT_EQ(pi_attrs_text(nullptr, PI_ATTR_Q_POINTER), nullptr);
    expect_measure(a->height, 3, PI_UNIT_MM);
    expect_measure(a->width, 12, PI_UNIT_PIXELS);
    expect_measure(a->start_column, 2.5f, PI_UNIT_GRID);
    expect_measure(a->end_column, 1, PI_UNIT_INCHES);
    EXPECT_FLOAT_EQ(a->horiz_anchor, 0.25f);
    EXPECT_FLOAT_EQ(a->vert_anchor, 1.0f);
    EXPECT_EQ(a->border_style, 26);
    expect_measure(a->grid_width, 8, PI_UNIT_PIXELS);
    expect_measure(a->grid_height, 16, PI_UNIT_PIXELS);
    EXPECT_EQ(a->pixel_width, 120);
    // From "  -12abc" the blanks are skipped, the sign is taken and reading stops at the first
    // letter. Measures differ here, as they refuse a sign.
    EXPECT_EQ(a->pixel_end_y, -12);
    // The shrinking words are kept as their first letter in the case it was written, so "Fixed"
    // gives 'F' and "grow" gives 'g'.
    EXPECT_EQ(a->horiz_shrinking, 'F');
    EXPECT_EQ(a->vert_shrinking, 'g');
    expect_measure(a->row_margin, 4, PI_UNIT_PIXELS);
}

TEST(PiDisplayAttrs, TheFontQueryGoesThroughTheFontAliases) {
    ost_test::FakePiDriver fake;
    // The aliases must be in the fake before the table is loaded from it two lines below.
    fake.aliases[PI_ALIAS_FONTS] = {{"Helv", "Arial"}};
    PiAliasList* list = pi_globals().alias_list;
    list->table = pi_alias_table_load(PI_ALIAS_FONTS);
    ASSERT_NE(list->table, nullptr);
    AttrsPtr aliased = parsed(ListBuilder().text(4, "Helv"));
    AttrsPtr plain = parsed(ListBuilder().text(4, "Courier"));
    // The alias is applied when the font is asked for and not when the list is parsed. The record
    // itself keeps "Helv", and a name without an alias comes back unchanged.
    EXPECT_STREQ(pi_attrs_text(aliased.get(), PI_ATTR_Q_FONT), "Arial");
    EXPECT_STREQ(aliased->font, "Helv");
    EXPECT_STREQ(pi_attrs_text(plain.get(), PI_ATTR_Q_FONT), "Courier");
    pi_alias_table_free(list->table);
    // The alias list is global, so the pointer must be cleared after the free, or the next font
    // query would read freed memory. Without a table the query returns the stored name.
    list->table = nullptr;
    EXPECT_STREQ(pi_attrs_text(aliased.get(), PI_ATTR_Q_FONT), "Helv");
}

TEST(PiDisplayAttrs, BorderWords) {
    struct Case {
        const char* word;
        int want;
    };
    // The words compare exactly: "sunken" gives 26 in the test above, but "Sunken" gives 10, the
    // same as an unknown or empty word.
    const Case cases[] = {{"default", 11}, {"etched out", 13}, {"double dash", 22}, {"raised", 25},
                          {"Sunken", 10},  {"groovy", 10},     {"", 10}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(parsed(ListBuilder().text(20, c.word))->border_style, c.want);
    }
}

TEST(PiDisplayAttrs, LongNumbersParseWithoutOverflow) {
    struct Case {
        const char* text;
        int16_t want;
    };
    // Values are limited to the range of a 16-bit integer and do not wrap: 65535 gives 32767 where
    // a plain cast would give -1. 2147483648 is one more than a 32-bit int holds, so the limit
    // must apply while the digits are read.
    const Case cases[] = {
        {"99999999999999999999999999", 32767}, {"-99999999999999999999999999", -32768},
        {"65535", 32767},                      {"2147483648", 32767},
        {"-40000", -32768},                    {"32767", 32767},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed(ListBuilder().text(41, c.text))->pixel_x, c.want);
    }
    // Sixty nines are more than a float can hold, yet the unit after them must still be found and
    // the pixels limited. The 250 nines fill an item to 254 bytes; that value just has to be
    // parsed without trouble.
    AttrsPtr a = parsed(ListBuilder().text(13, std::string(60, '9') + " p").text(18, std::string(250, '9')));
    EXPECT_EQ(a->height.unit, PI_UNIT_PIXELS);
    int out = 0;
    // Form, array and label can be null here because pixel measures use none of them.
    EXPECT_EQ(pi_measure_to_pixels(nullptr, nullptr, nullptr, &a->height, 0, &out), 0);
    EXPECT_EQ(out, 32767);
}

TEST(PiDisplayAttrs, ARecordWithoutItsZeroByteEndsWithTheItem) {
    // A text item whose data stops without a zero byte, then the list's end.
    AttrsPtr a = parsed(ListBuilder().raw({6, 62, 4, 'A', 'r', 'i'}).raw({4, 62, 1, 0xFF}));
    // The first item is 6 bytes long with three letters and no zero, so the text must stop at the
    // item's end and not run into the length byte 4 that follows. In the second item just flags
    // 128 to 135 are present; 145 and 146 would sit two bytes further on.
    EXPECT_STREQ(a->font, "Ari");
    // The short flag block counts its missing bytes as zero.
    EXPECT_EQ(a->flags, PI_ATTR_NOT_145 | PI_ATTR_NOT_146);
}

// The second list has no width, so the 5 from the first parse stays. Texts and measures are
// replaced one by one, whereas a flag block replaces its flags together.
TEST(PiDisplayAttrs, AReparseChangesOnlyWhatTheListHolds) {
    AttrsPtr a = parsed(ListBuilder().text(4, "Arial").text(14, "5"));
    const std::vector<uint8_t> again = ListBuilder().text(4, "Courier").list();
    pi_attrs_parse(a.get(), again.data(), nullptr);
    EXPECT_STREQ(a->font, "Courier");
    expect_measure(a->width, 5, PI_UNIT_GRID);
}

TEST(PiDisplayAttrs, SetTextReplacesTheCopy) {
    // Must start as null, because pi_attrs_set_text treats what the slot holds as its own earlier
    // copy to be replaced.
    char* slot = nullptr;
    pi_attrs_set_text(&slot, "first");
    pi_attrs_set_text(&slot, "second");
    EXPECT_STREQ(slot, "second");
    pi_attrs_set_text(&slot, nullptr);  // no copy: the slot keeps its text
    EXPECT_STREQ(slot, "second");
    AttrsPtr a(pi_attrs_new());
    a->font = slot;  // freed with the record
}

class PiDisplayAttrsColon : public ::testing::Test {
protected:
    // The screen has to be on the stack before the fields are filled, as sm_n_putfield finds them
    // by name on the current screen.
    void SetUp() override {
        screen_ = stack_.push(ScreenBuilder("attrs", 24, 80).field("pic", 1, 1, 20).field("wide", 2, 1, 10).build());
        ASSERT_NE(screen_, nullptr);
        ASSERT_EQ(sm_n_putfield("pic", "sunrise.bmp"), 0);
        ASSERT_EQ(sm_n_putfield("wide", "30 p"), 0);
    }
    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

TEST_F(PiDisplayAttrsColon, AColonReferenceIsStoredExpandedOrAsWritten) {
    // References are expanded before the value is interpreted, so ":wide" becomes "30 p" and then
    // 30 pixels. No field matches ":nosuchname", and the text is stored with its colon.
    AttrsPtr a = parsed(ListBuilder().text(28, ":pic").text(14, ":wide").text(4, ":nosuchname"), screen_);
    EXPECT_STREQ(a->picture, "sunrise.bmp");
    expect_measure(a->width, 30, PI_UNIT_PIXELS);
    EXPECT_STREQ(a->font, ":nosuchname");
}

TEST_F(PiDisplayAttrsColon, ReferencesResolveOnTheObjectsOwnScreen) {
    // A window over the screen: the lower screen's object still reads its own fields.
    ScreenRecord* top = stack_.push(ScreenBuilder("over", 10, 40).field("pic", 1, 1, 20).build());
    ASSERT_NE(top, nullptr);
    // Both screens have a field of this name. The new screen is now the current one, so this
    // changes its field and leaves "sunrise.bmp" on the lower screen.
    ASSERT_EQ(sm_n_putfield("pic", "moon.bmp"), 0);
    EXPECT_STREQ(parsed(ListBuilder().text(28, ":pic"), screen_)->picture, "sunrise.bmp");
    EXPECT_STREQ(parsed(ListBuilder().text(28, ":pic"), top)->picture, "moon.bmp");
    // Reading from the lower screen must not leave it current.
    EXPECT_EQ(scr_current(), top);
}

}  // namespace
