// Fonts: descriptors, the font attributes, inheritance from layout areas and
// screens, matching against a font and colour file made by the cfgc tool, the
// font properties, change propagation, and the conversion of old screen files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "corevocab_fixture.h"
#include "foundation/colorfile.h"
#include "foundation/test_setup_cfgc.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/propapi.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using core_test::prop;
using ost_test::ScreenBuilder;

namespace {

// The windows family lists sizes; Courier lists its own, Arial takes any
// size, Serif has no bold form. The postscript family has default size 0.
constexpr const char* kFontSource =
    "family windows\n"
    "sizes 8 10 12\n"
    "default_face Courier\n"
    "second_name \"\"\n"
    "default_size 10\n"
    "reserved 0\n"
    "face Courier device \"Courier New\" sizes 8 10 12\n"
    "face Arial device \"Arial MT\"\n"
    "face Serif device \"Serif Dev\" flags 0x2\n"
    "family postscript\n"
    "sizes 8 10 12\n"
    "default_face Times\n"
    "second_name \"\"\n"
    "default_size 0\n"
    "reserved 0\n"
    "face Times device Times-Roman sizes 9 11\n";

// The closing zero is part of the stored data, so a text of five characters gives six bytes.
std::vector<uint8_t> text_data(std::string_view text) {
    std::vector<uint8_t> data(text.begin(), text.end());
    data.push_back(0);
    return data;
}
// An add-in attribute starts with one byte for its number, then the text and its zero: number n
// with "Serif" becomes n, S, e, r, i, f, 0. The number is cut to a byte, so it has to fit in one.
std::vector<uint8_t> addin_data(int number, std::string_view text) {
    std::vector<uint8_t> data = text_data(text);
    data.insert(data.begin(), static_cast<uint8_t>(number));
    return data;
}

// A screen of fonts:
//   1  inarea  row 2, no font           layout area A: bar on row 5, Courier 10
//   2  own     row 3, font Arial        layout area B: bar on row 10, Arial 12
//   3  below   row 12, no font          label "Text" on row 14, box 15,1..17,20
ScreenBuilder font_screen() {
    // The rows matter, since tests pick boxes by their top row and move "inarea" across the bars
    // at 5 and 10. Moving a bar or a field changes which font is inherited.
    ScreenBuilder b("fonts", 24, 80);
    b.field("inarea", 2, 1, 8);
    b.field("own", 3, 1, 8).attr(ED_FONTNAME, "Arial");
    // Sizes are stored in tenths of a point as two bytes, high byte first: {0, 100} is 100 tenths,
    // or 10 points, and {0, 120} on the next bar is 12 points.
    b.box(5, 0, 5, 79).box_flags(BOX_LAYOUT).attr(ED_FONTNAME, "Courier").attr_bytes(ED_FONTSIZE, {0, 100});
    b.box(10, 0, 10, 79).box_flags(BOX_LAYOUT).attr(ED_FONTNAME, "Arial").attr_bytes(ED_FONTSIZE, {0, 120});
    b.field("below", 12, 1, 8);
    b.label(14, 1, "Text");
    // This box has no BOX_LAYOUT flag and no font of its own, so it takes its font from the screen
    // as the label does.
    b.box(15, 1, 17, 20).box_flags(BOX_BOX);
    return b;
}

// Building a std::string from a null pointer is undefined, so a missing text is turned into a
// marker that can be compared and printed.
std::string text_or_none(const char* text) { return text != nullptr ? text : "<none>"; }

// The whole font item of an object's attribute list (its bytes), or empty.
std::vector<uint8_t> item_bytes(void* object, int code) {
    // The first byte of an item is its whole length, counting that byte and the code, so it serves
    // directly as the end of the copy.
    const uint8_t* item = edit_find(obj_header(object)->ext, code);
    return item != nullptr ? std::vector<uint8_t>(item, item + item[0]) : std::vector<uint8_t>{};
}

// Reads the extra word, where the change marks are kept, through a temporary descriptor built from
// the attribute list. The descriptor is freed before returning, so that checks made in a loop
// leave no handles behind. An object without a style item gives 0.
int extra_of(void* object) {
    const int handle = font_desc_from_attrs(obj_header(object)->ext);
    int extra = 0;
    font_desc_get(handle, FONT_EXTRA, &extra, nullptr);
    font_desc_free(handle);
    return extra;
}

// Fixture that puts the tables compiled from kFontSource in place of the running ones and then
// uses the screen of font_screen(). The font tables and the descriptors belong to the process and
// not to the fixture, which is why both ends of a test clean them up.
class Fonts : public CoreScreen {
protected:
    // The font tables are read and the old descriptors dropped before the screen comes into use,
    // so nothing the screen resolves can rest on earlier tables. A failed ASSERT leaves this
    // function early, and gtest then skips the test body but still runs TearDown.
    void SetUp() override {
        CoreScreen::SetUp();
        const auto run = cfg_test::run_cfgc(dir_, "colours", kFontSource, "fonts.bin");
        ASSERT_EQ(run.status, 0) << run.errors;
        ASSERT_EQ(clr_font_file_read(run.output.c_str()), 0);
        font_desc_free_all();
        use(font_screen());
    }
    void TearDown() override {
        font_desc_free_all();
        // Back to the start-up's colour and font file for the other tests.
        const char* base = std::getenv("OST_BASE_DIR");
        // Without the environment variable the path is taken from the current directory. Where no
        // such file exists the tables are emptied instead, so the fonts of kFontSource don't stay
        // behind for other tests.
        const std::string standard = std::string(base != nullptr ? base : ".") + "/config/colours.bin";
        if (std::filesystem::exists(standard)) {
            clr_font_file_read(standard.c_str());
        } else {
            clr_font_tables_free();
        }
    }

    // The cast is unchecked: the name has to be that of a field on the current screen.
    FieldRecord* field(const char* name) const { return static_cast<FieldRecord*>(obj_of(widget(name))); }
    // Finds a box by its top row. The three boxes of font_screen() start on rows 5, 10 and 15, so
    // the first hit is the only one; a row without a box gives null.
    BoxObject* box_at(int top) const {
        for (BoxObject* b = screen()->boxes; b != nullptr; b = b->next) {
            if (b->top == top) return b;
        }
        return nullptr;
    }

    ost_test::TempDir dir_;
};

// Inheritance goes by position: a widget takes the font of the nearest layout bar below it, and
// the screen's font when no bar lies below. The screen gets a name only, so the 100 tenths
// expected in the last case match the windows family's default size of 10 points.
TEST_F(Fonts, WidgetsInheritFromTheLayoutAreaBelowThemOrTheScreen) {
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("font_name"), "Serif"), 0);
    struct Case {
        const char* what;
        int row;              // the widget's row; 0 leaves it
        const char* name;
        int size;
        const char* device;
    };
    // The cases build on each other through the widget's position: it starts on row 2, moves to 7,
    // between the bars on 5 and 10, and then to 20, below both.
    const Case cases[] = {
        {"above area A's bar", 0, "Courier", 100, "Courier New"},
        {"between the bars takes area B", 7, "Arial", 120, "Arial MT"},
        {"below every bar takes the screen", 20, "Serif", 100, "Serif Dev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.row != 0) {
            ASSERT_EQ(sm_prop_set_int(widget("inarea"), prop("start_row"), c.row), 0);
        }
        const int handle = font_resolve(FontItem{OBJ_KIND_WIDGET, field("inarea")}, 0, FONT_FAMILY_WINDOWS);
        ASSERT_NE(handle, 0);
        const char* name = nullptr;
        const char* device = nullptr;
        int size = 0;
        // Each request names a code and two places for the answer, one for numbers and one for
        // text; the place that doesn't suit the code is null.
        font_desc_get_list(handle, {{FONT_NAME, nullptr, &name}, {FONT_SIZE, &size, nullptr},
                                    {FONT_DEVICE, nullptr, &device}});
        EXPECT_EQ(text_or_none(name), c.name);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(text_or_none(device), c.device);
        font_desc_free(handle);
    }
    // The widget's own settings come first.
    const int own = font_resolve(FontItem{OBJ_KIND_WIDGET, field("own")}, 0, FONT_FAMILY_WINDOWS);
    const char* name = nullptr;
    font_desc_get(own, FONT_NAME, nullptr, &name);
    EXPECT_EQ(text_or_none(name), "Arial");
    font_desc_free(own);
}

// Sets each property as text and reads it back at once. A refused value must leave the former one
// in place, so the expected reading after an error is what an earlier case stored.
TEST_F(Fonts, PropertiesStoreTheFontAttributes) {
    const ObjectId own = widget("own");
    struct Case {
        const char* what;
        const char* property;
        const char* value;    // set as text
        int want_set;
        const char* want_get;
    };
    // The order of the cases counts. "10.25" is 102.5 tenths, which rounds to 103 and reads
    // "10.3"; the refused sizes "0" and "big" both read "12" because the case before them stored
    // 12. A cleared property reads "9999", the word for a default.
    const Case cases[] = {
        {"size rounds to tenths", "point_size", "10.25", 0, "10.3"},
        {"a whole size", "point_size", "12", 0, "12"},
        {"a size of 0 is refused", "point_size", "0", PR_E_PROP_VAL, "12"},
        {"a size that is no number", "point_size", "big", PR_E_PROP_VAL, "12"},
        {"the default word clears the size", "point_size", "9999", 0, "9999"},
        {"bold on", "bold", "1", 0, "1"},
        {"bold off", "bold", "0", 0, "0"},
        {"9999 makes bold inherited", "bold", "9999", 0, "9999"},
        {"other style values are refused", "bold", "2", PR_E_PROP_VAL, "9999"},
        {"a name", "font_name", "Serif", 0, "Serif"},
        {"an empty name clears it", "font_name", "", 0, "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(own, prop(c.property), c.value), c.want_set);
        EXPECT_STREQ(sm_prop_get_str(own, prop(c.property)), c.want_get);
    }
    // The user-message flag reads "Default" for what is not set.
    EXPECT_STREQ(pr_get_str(PR_F_SHOW_RANGE, own, 0, prop("point_size"), 0), "Default");
}

// Pins the stored bytes, which also go into screen files. An item is its length, its code and its
// data, with numbers high byte first.
TEST_F(Fonts, AttributesHaveTheirByteLayouts) {
    const ObjectId own = widget("own");
    ASSERT_EQ(sm_prop_set_str(own, prop("point_size"), "10.25"), 0);
    ASSERT_EQ(sm_prop_set_int(own, prop("bold"), 1), 0);
    ASSERT_EQ(sm_prop_set_int(own, prop("italic"), 0), 0);
    // 10.25 points round to 103 tenths, so the item is length 4, code 99 and the two bytes 0 and
    // 103.
    EXPECT_EQ(item_bytes(field("own"), ED_FONTSIZE), (std::vector<uint8_t>{4, 99, 0, 103}));
    // Bold on (1) in bits 0-1, italic off (2) in bits 2-3; extra word 0.
    EXPECT_EQ(item_bytes(field("own"), ED_FONTSTYLE), (std::vector<uint8_t>{8, 100, 0, 0, 0, 0x09, 0, 0}));
    // Once no style is set and the size is empty, the items must vanish from the list; an item
    // holding zeros would not do.
    ASSERT_EQ(sm_prop_set_int(own, prop("bold"), 9999), 0);
    ASSERT_EQ(sm_prop_set_int(own, prop("italic"), 9999), 0);
    ASSERT_EQ(sm_prop_set_str(own, prop("point_size"), ""), 0);
    EXPECT_TRUE(item_bytes(field("own"), ED_FONTSTYLE).empty());
    EXPECT_TRUE(item_bytes(field("own"), ED_FONTSIZE).empty());
    // An item with the style word only (older writers) reads without an extra word.
    ASSERT_EQ(edit_put(obj_walk_item_chain(field("own")), ED_FONTSTYLE, std::vector<uint8_t>{0, 0, 0, 0x10}.data(), 4),
              0);
    EXPECT_EQ(sm_prop_get_int(own, prop("underlined")), 1);
    // The word that isn't there has to read as 0 and not as whatever follows the item.
    EXPECT_EQ(extra_of(field("own")), 0);
}

// The same properties have to work on a screen, a widget, a display text, a plain box and a layout
// area, since each kind keeps its attributes in an object of its own type.
TEST_F(Fonts, PropertiesOfEachObjectKind) {
    const ObjectId objects[] = {screen_id(), widget("below"), label_id(0),
                                pr_id_of(0, OBJ_KIND_BOX, box_at(15)), pr_id_of(0, OBJ_KIND_BOX, box_at(5))};
    for (ObjectId id : objects) {
        SCOPED_TRACE(id);
        ASSERT_EQ(sm_prop_set_str(id, prop("font_name"), "Arial"), 0);
        EXPECT_STREQ(sm_prop_get_str(id, prop("font_name")), "Arial");
        ASSERT_EQ(sm_prop_set_int(id, prop("underlined"), 1), 0);
        EXPECT_EQ(sm_prop_get_int(id, prop("underlined")), 1);
    }
    // The application's properties are its default descriptor's.
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, prop("font_name")), "9999");
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, prop("point_size")), "10");
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("bold")), 0);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, prop("font_name"), "Arial MT"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, prop("font_name")), "Arial MT");
    // An empty name clears a widget's font name, but on the application it is an error.
    EXPECT_EQ(sm_prop_set_str(PR_APPLICATION, prop("font_name"), ""), PR_E_PROP_VAL);
    ASSERT_EQ(sm_prop_set_str(PR_APPLICATION, prop("point_size"), "8.5"), 0);
    EXPECT_STREQ(sm_prop_get_str(PR_APPLICATION, prop("point_size")), "8.5");
}

// Runs font_match_entry over a descriptor and looks at both its result and what it wrote back. On
// a match the device name comes from the face and the size may be filled in; when the request is
// kept, the device is the asked name itself and no match bits are set.
TEST_F(Fonts, MatchingAgainstTheFamilies) {
    struct Case {
        const char* what;
        const char* name;     // null: no font asked for
        int size;
        int bold;
        // Families go by number: 1 is the windows family of kFontSource, 2 the postscript one, and
        // 3 has no faces there.
        int family;
        int want_result;
        const char* want_device;
        int want_size;
        // The bits tell what the match rested on: the face, its size list, or a style that was
        // asked for.
        int want_match;
    };
    constexpr int kFace = FONT_MATCHED_FACE, kSizes = FONT_MATCHED_SIZES;
    // Sizes are in tenths. Courier at 110 is 11 points, not among 8, 10 and 12, so it is kept as
    // asked. Arial lists no sizes, so 105 passes and only the face bit is set. Courier without a
    // size is tested with the family's 10 points, which its list holds, yet comes out as 80, its
    // first size.
    const Case cases[] = {
        {"a listed size", "Courier", 100, 0, 1, FONT_MATCH_OK, "Courier New", 100, kFace | kSizes},
        {"11 points of a face listing 8, 10, 12", "Courier", 110, 0, 1, FONT_MATCH_KEPT, "Courier", 110, 0},
        {"10.5 points never matches a size list", "Courier", 105, 0, 1, FONT_MATCH_KEPT, "Courier", 105, 0},
        {"10.5 points of a face of any size", "Arial", 105, 0, 1, FONT_MATCH_OK, "Arial MT", 105, kFace},
        {"bold of a face without a bold form", "Serif", 0, FONT_STYLE_ON, 1, FONT_MATCH_KEPT, "Serif", 0, 0},
        {"bold off of that face", "Serif", 0, FONT_STYLE_OFF, 1, FONT_MATCH_OK, "Serif Dev", 0,
         kFace | FONT_MATCHED_BOLD},
        {"no size, family default 0: the face's first size", "Times", 0, 0, 2, FONT_MATCH_OK, "Times-Roman", 90,
         kFace | kSizes},
        {"no font: the family's default face", nullptr, 0, 0, 1, FONT_MATCH_OK, "<none>", 100, 0},
        {"a family without faces keeps the name", "Courier", 100, 0, 3, FONT_MATCH_NO_FACES, "Courier", 100, 0},
        {"no size: the family's default size only matches, the face's first size is taken", "Courier", 0, 0, 1,
         FONT_MATCH_OK, "Courier New", 80, kFace | kSizes},
        {"a name the family lacks is kept", "Nope", 100, 0, 1, FONT_MATCH_KEPT, "Nope", 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = font_desc_new();
        // A null name, a size of 0 or a bold of 0 leaves that part of the request open.
        font_desc_set_list(handle, {{FONT_NAME, 0, c.name}, {FONT_SIZE, c.size, nullptr}, {FONT_BOLD, c.bold, nullptr}});
        EXPECT_EQ(font_match_entry(handle, c.family), c.want_result);
        const char* device = nullptr;
        int size = 0, match = 0;
        font_desc_get_list(handle, {{FONT_DEVICE, nullptr, &device}, {FONT_SIZE, &size, nullptr},
                                    {FONT_MATCH, &match, nullptr}});
        EXPECT_EQ(text_or_none(device), c.want_device);
        EXPECT_EQ(size, c.want_size);
        // The match bits are compared only where the family has faces to match against.
        if (c.want_result != FONT_MATCH_NO_FACES) {
            EXPECT_EQ(match, c.want_match);
        }
        font_desc_drop(handle);
    }
    // The default face comes with every style off.
    const int handle = font_desc_new();
    // The descriptor is fresh and has no name, so the match falls through to the family's default
    // face.
    font_match_entry(handle, FONT_FAMILY_WINDOWS);
    int bold = 0, italic = 0, underlined = 0;
    const char* name = nullptr;
    font_desc_get_list(handle, {{FONT_NAME, nullptr, &name}, {FONT_BOLD, &bold, nullptr},
                                {FONT_ITALIC, &italic, nullptr}, {FONT_UNDERLINED, &underlined, nullptr}});
    EXPECT_EQ(text_or_none(name), "Courier");
    EXPECT_EQ(bold + italic + underlined, 3 * FONT_STYLE_OFF);
    font_desc_drop(handle);
}

// Covers walking the faces of a family and the sizes of a face with a callback.
TEST_F(Fonts, EnumeratingFacesAndSizes) {
    std::vector<std::string> faces;
    // A lambda without captures can be passed as a plain function but can't see local variables,
    // so a static pointer leads it to the local vector.
    static std::vector<std::string>* seen = nullptr;
    seen = &faces;
    EXPECT_EQ(font_family_enum_faces(FONT_FAMILY_WINDOWS,
                                     [](int handle, int) {
                                         const char* name = nullptr;
                                         font_desc_get(handle, FONT_NAME, nullptr, &name);
                                         seen->push_back(text_or_none(name));
                                         // Each face arrives as a descriptor of its own, which the
                                         // callback drops when it is done with it.
                                         font_desc_drop(handle);
                                         // Returning 0 lets the walk go on to the next face.
                                         return 0;
                                     }),
              3);
    // The faces come in alphabetical order, not in the order of kFontSource, where Courier stands
    // before Arial.
    EXPECT_EQ(faces, (std::vector<std::string>{"Arial", "Courier", "Serif"}));
    // Without a callback the call just counts the faces.
    EXPECT_EQ(font_family_enum_faces(FONT_FAMILY_WINDOWS, nullptr), 3);
    const int handle = font_desc_new();
    font_desc_set(handle, FONT_NAME, 0, "Times");
    static std::vector<int> sizes;
    sizes.clear();
    // The sizes handed over here are whole points, 9 and 11, where descriptors hold tenths. They
    // are the face's own list and not the family's 8, 10 and 12.
    EXPECT_EQ(font_family_enum_sizes(handle, FONT_FAMILY_POSTSCRIPT,
                                     [](int size, int) {
                                         sizes.push_back(size);
                                         return 0;
                                     }),
              2);
    EXPECT_EQ(sizes, (std::vector<int>{9, 11}));
    // Times lists its own sizes; Arial, asked below, has no list, which is what lets it take any
    // size.
    EXPECT_EQ(font_face_has_sizes(handle, FONT_FAMILY_POSTSCRIPT), 1);
    font_desc_set(handle, FONT_NAME, 0, "Arial");
    EXPECT_EQ(font_face_has_sizes(handle, FONT_FAMILY_WINDOWS), 0);
    EXPECT_EQ(font_family_find_face(handle, FONT_FAMILY_WINDOWS), 0);
    font_desc_drop(handle);
}

// The text is the tenths split into points and a remainder. 125 gives 12 and 5, so "12.5"; 120 has
// no remainder and loses the point; 5 has no whole points and becomes ".5" without a leading zero,
// but 0 still gives "0".
TEST(FontSizeText, WholePointsAndOneDecimal) {
    struct Case {
        int tenths;
        const char* want;
    };
    const Case cases[] = {{120, "12"}, {125, "12.5"}, {5, ".5"}, {103, "10.3"}, {0, "0"}};
    for (const Case& c : cases) {
        // The caller supplies the buffer, and the function returns the text so that it can be used
        // in the same expression.
        char text[16];
        EXPECT_STREQ(font_size_text(text, c.tenths), c.want) << c.tenths;
    }
}

// A freed handle must stay dead. If its number were given out again, code still holding the old
// one would silently read another font.
TEST(FontDescriptors, HandlesAreNeverReusedAndOwnedOnesStay) {
    // These tests don't use the fixture, so they empty the process-wide descriptor store
    // themselves.
    font_desc_free_all();
    const int first = font_desc_new();
    font_desc_free(first);
    const int second = font_desc_new();
    EXPECT_GT(second, first);
    // A result of 1 means failure. With both output pointers null the call serves as a test of
    // whether the handle and the code exist.
    EXPECT_EQ(font_desc_get(first, FONT_SIZE, nullptr, nullptr), 1);
    // Here the handle is alive and the code is the unknown part.
    EXPECT_EQ(font_desc_get(second, 99, nullptr, nullptr), 1);
    ASSERT_EQ(font_desc_set(second, FONT_NAME, 0, "Courier"), 0);
    const int copy = font_desc_copy(second);
    const char* name = nullptr;
    font_desc_get(copy, FONT_NAME, nullptr, &name);
    EXPECT_EQ(text_or_none(name), "Courier");
    // Freeing all takes the copy along with the original, so the count falls to 0.
    font_desc_free_all();
    EXPECT_EQ(font_desc_count(), 0);
}

TEST(FontDescriptors, UnknownHandlesAndCodes) {
    font_desc_free_all();
    const int handle = font_desc_new();
    ASSERT_NE(handle, 0);
    // The store was just emptied and handles are given out in rising order, so a number this far
    // ahead of the newest belongs to no descriptor.
    const int unknown = handle + 100;
    struct Case {
        const char* what;
        int result;
        int want;
    };
    // The calls run while the array is built, in the order listed, and the loop below just
    // compares their results. The last one stores 0x1234 in the extra word, which the check of the
    // copy further down relies on.
    const Case cases[] = {
        {"copy of an unknown handle", font_desc_copy(unknown), 0},
        {"set on an unknown handle", font_desc_set(unknown, FONT_SIZE, 100, nullptr), 1},
        {"get on an unknown handle", font_desc_get(unknown, FONT_SIZE, nullptr, nullptr), 1},
        {"set of code 0", font_desc_set(handle, 0, 1, nullptr), 1},
        {"set of code 10", font_desc_set(handle, 10, 1, nullptr), 1},
        {"get of code 10", font_desc_get(handle, 10, nullptr, nullptr), 1},
        {"set of a known code", font_desc_set(handle, FONT_EXTRA, 0x1234, nullptr), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(c.result, c.want) << c.what;
    // A null text clears the name; the copy takes every code.
    ASSERT_EQ(font_desc_set_list(handle, {{FONT_NAME, 0, "Courier"}, {FONT_DEVICE, 0, "Dev"}, {FONT_SIZE, 95, nullptr},
                                          {FONT_ITALIC, FONT_STYLE_OFF, nullptr}, {FONT_MATCH, 3, nullptr}}),
              0);
    // The extra word isn't in the list set just above; it comes from the table's last call and has
    // to be copied as well.
    const int copy = font_desc_copy(handle);
    const char* name = nullptr;
    const char* device = nullptr;
    int size = 0, italic = 0, match = 0, extra = 0;
    font_desc_get_list(copy, {{FONT_NAME, nullptr, &name}, {FONT_DEVICE, nullptr, &device}, {FONT_SIZE, &size, nullptr},
                              {FONT_ITALIC, &italic, nullptr}, {FONT_MATCH, &match, nullptr},
                              {FONT_EXTRA, &extra, nullptr}});
    EXPECT_EQ(text_or_none(name), "Courier");
    EXPECT_EQ(text_or_none(device), "Dev");
    EXPECT_EQ(size, 95);
    EXPECT_EQ(italic, FONT_STYLE_OFF);
    EXPECT_EQ(match, 3);
    EXPECT_EQ(extra, 0x1234);
    // The variable still points to the copy's "Courier", so the next get must write a null pointer
    // into it. Leaving it untouched would fail the check.
    ASSERT_EQ(font_desc_set(handle, FONT_NAME, 0, nullptr), 0);
    font_desc_get(handle, FONT_NAME, nullptr, &name);
    EXPECT_EQ(text_or_none(name), "<none>");
    font_desc_free_all();
}

// Shows how font_desc_from_attrs turns an object's attribute list into a descriptor. The name
// comes from the font attribute, the device from the add-in text, and the default mark is 1 when
// the object has no font attributes.
TEST_F(Fonts, DescriptorsFromAnObjectsAttributes) {
    // The device name is stored directly as an add-in attribute, with no matching involved, so
    // "Arial Dev" can differ from the "Arial MT" of the font file.
    ASSERT_EQ(addin_attr_set(&field("own")->header, FONT_ADDIN_DEVICE, 0, "Arial Dev"), 0);
    struct Case {
        const char* what;
        void* object;
        const char* name;
        const char* device;
        int default_mark;
    };
    const Case cases[] = {
        {"a named font and its device name", field("own"), "Arial", "Arial Dev", 0},
        {"no font attributes", field("below"), "<none>", "<none>", 1},
        {"a layout area with a name and no device name", box_at(5), "Courier", "<none>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = font_desc_from_attrs(obj_header(c.object)->ext);
        const char* name = nullptr;
        const char* device = nullptr;
        // Starting at -1 keeps a mark that was never written from passing as 0.
        int mark = -1;
        font_desc_get_list(handle, {{FONT_NAME, nullptr, &name}, {FONT_DEVICE, nullptr, &device},
                                    {FONT_DEFAULT, &mark, nullptr}});
        EXPECT_EQ(text_or_none(name), c.name);
        EXPECT_EQ(text_or_none(device), c.device);
        EXPECT_EQ(mark, c.default_mark);
        font_desc_free(handle);
    }
}

// With no object there is no area or screen to ask, so the family alone decides where the open
// parts of the descriptor come from.
TEST_F(Fonts, InheritingWithoutAnObject) {
    struct Case {
        const char* what;
        int family;
        int want_result;
        const char* want_name;
        int want_size;
        int want_bold;
    };
    // The windows size of 100 is the default of 10 points in tenths, while postscript gives 0
    // because its own default size is 0. A family of -1 returns 1 and leaves name, size and bold
    // unset.
    const Case cases[] = {
        {"family 1 takes the application default", FONT_FAMILY_WINDOWS, 0, "Courier", 100, FONT_STYLE_OFF},
        {"another family its default face with every style off", FONT_FAMILY_POSTSCRIPT, 0, "Times", 0,
         FONT_STYLE_OFF},
        {"no family leaves everything open", -1, 1, "<none>", 0, FONT_STYLE_INHERIT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int handle = font_desc_new();
        EXPECT_EQ(font_inherit(nullptr, handle, c.family), c.want_result);
        const char* name = nullptr;
        // Both start at a value the cases never expect, so the zeros in the table have to be
        // written by the call.
        int size = -1, bold = -1;
        font_desc_get_list(handle, {{FONT_NAME, nullptr, &name}, {FONT_SIZE, &size, nullptr}, {FONT_BOLD, &bold, nullptr}});
        EXPECT_EQ(text_or_none(name), c.want_name);
        EXPECT_EQ(size, c.want_size);
        EXPECT_EQ(bold, c.want_bold);
        font_desc_drop(handle);
    }
    // The application default lives on.
    EXPECT_EQ(font_desc_get(font_app_default(), FONT_SIZE, nullptr, nullptr), 0);
}

// A face name the family doesn't know is no error when asking for sizes: the family's own list
// answers instead.
TEST_F(Fonts, SizesOfAFaceTheFamilyLacksAreTheFamilysDefaults) {
    const int handle = font_desc_new();
    font_desc_set(handle, FONT_NAME, 0, "Nope");
    static std::vector<int> sizes;
    sizes.clear();
    // When the callback never stops the walk, the result is the number of sizes.
    EXPECT_EQ(font_family_enum_sizes(handle, FONT_FAMILY_WINDOWS,
                                     [](int size, int) {
                                         sizes.push_back(size);
                                         return 0;
                                     }),
              3);
    EXPECT_EQ(sizes, (std::vector<int>{8, 10, 12}));
    // A function that stops at the second size.
    sizes.clear();
    EXPECT_EQ(font_family_enum_sizes(handle, FONT_FAMILY_WINDOWS,
                                     [](int size, int index) {
                                         sizes.push_back(size);
                                         // Indexes start at 0, so the walk passes 8 and stops at
                                         // 10. The result is then 1, although two sizes were seen.
                                         return index >= 1 ? 1 : 0;
                                     }),
              1);
    EXPECT_EQ(sizes, (std::vector<int>{8, 10}));
    font_desc_drop(handle);
}

// Checks refused values on a widget and on the application, whose rules differ in what an unset or
// cleared property reads as.
TEST_F(Fonts, PropertyValuesOutsideTheListsChangeNothing) {
    const ObjectId own = widget("own");
    // Gives italic a value before the table runs, so the refused "5" can be seen to leave 1 in
    // place.
    ASSERT_EQ(sm_prop_set_int(own, prop("italic"), 1), 0);
    struct Case {
        const char* what;
        ObjectId object;
        const char* property;
        const char* value;
        int want_set;
        const char* want_get;
    };
    // The last two cases belong together: "Arial MT" is stored first so that "9999" has a name to
    // clear. The refused application values read "10" and "0", which are its defaults, and the
    // refused widget values read "9999" because nothing was set there.
    const Case cases[] = {
        {"italic 5", own, "italic", "5", PR_E_PROP_VAL, "1"},
        {"underlined -1", own, "underlined", "-1", PR_E_PROP_VAL, "9999"},
        {"a negative size", own, "point_size", "-3", PR_E_PROP_VAL, "9999"},
        {"application size 0", PR_APPLICATION, "point_size", "0", PR_E_PROP_VAL, "10"},
        {"application bold on", PR_APPLICATION, "bold", "1", 0, "1"},
        {"application italic 3", PR_APPLICATION, "italic", "3", PR_E_PROP_VAL, "0"},
        {"application name", PR_APPLICATION, "font_name", "Arial MT", 0, "Arial MT"},
        {"the default word clears the application's name", PR_APPLICATION, "font_name", "9999", 0, "9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(c.object, prop(c.property), c.value), c.want_set);
        EXPECT_STREQ(sm_prop_get_str(c.object, prop(c.property)), c.want_get);
    }
    // The table turned the application's bold on; 9999 is accepted there as it is on a widget.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("bold"), 9999), 0);
}

// A mark sets a bit in an object's extra word, and a later refresh acts on it. The second argument
// names an object to leave out, normally the one whose change is already dealt with.
TEST_F(Fonts, AMarkSkipsItsException) {
    const FontItem below{OBJ_KIND_WIDGET, field("below")};
    // The object to mark is also the exception, so nothing is left to mark, and the screen stays
    // unmarked too.
    font_changed_mark(below, field("below"));
    EXPECT_EQ(extra_of(field("below")), 0);
    EXPECT_EQ(extra_of(screen()), 0);
    // Without an exception both the widget and its screen get the bit; the screen's bit tells that
    // something on it waits for a refresh.
    font_changed_mark(below, nullptr);
    EXPECT_EQ(extra_of(field("below")) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    EXPECT_EQ(extra_of(screen()) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    font_screen_refresh(screen());
}

// Follows a change in two steps. Setting a screen's font marks all its objects and sends notices
// for the screen alone; the refresh then works out each marked object's font, stores the new
// device name and sends a notice only where that name differs from the old one.
TEST_F(Fonts, ChangePropagationWithARecordingControlHook) {
    ost_test::ControlRecorder recorder;
    // The walk item lives only during the call: its object is kept then.
    std::vector<std::pair<int, void*>> notices;
    recorder.on_call([&](const ost_test::ControlCall& call) {
        // Other control operations may reach the hook as well, so only font changes are kept, each
        // with its kind and the object it concerns.
        if (call.operation == FONT_CTL_CHANGED) {
            notices.emplace_back(call.value, static_cast<PrObjectNotice*>(call.data)->object);
        }
    });
    // Picks the objects of one kind of notice, in the order they were sent. It reads the list
    // through a reference, so clearing the list between steps is enough to start afresh.
    auto changes = [&](int value) {
        std::vector<void*> objects;
        for (const auto& [sent, object] : notices) {
            if (sent == value) objects.push_back(object);
        }
        return objects;
    };
    // A first change brings every object's device name up to date.
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("font_name"), "Arial"), 0);
    font_screen_refresh(screen());
    notices.clear();

    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("font_name"), "Serif"), 0);
    // Every widget, display text and box is marked, and the screen once.
    std::vector<void*> objects = {field("inarea"), field("own"), field("below"), screen()->texts};
    // Layout areas are among the boxes too: they are marked even though their own font names
    // shield them from the screen's.
    for (BoxObject* b = screen()->boxes; b != nullptr; b = b->next) objects.push_back(b);
    for (void* object : objects) EXPECT_EQ(extra_of(object) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    EXPECT_EQ(extra_of(screen()) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    // At this point both kinds of notice name the screen, once each. The objects on it get theirs
    // from the refresh.
    EXPECT_EQ(changes(FONT_CHANGED_SCREEN), (std::vector<void*>{screen()}));
    EXPECT_EQ(changes(FONT_CHANGED_OBJECT), (std::vector<void*>{screen()}));

    notices.clear();
    font_screen_refresh(screen());
    // Only the objects that take the screen's font changed their device name.
    std::vector<void*> changed = changes(FONT_CHANGED_OBJECT);
    // These three lie below every bar or have no area, so their device goes from "Arial MT" to
    // "Serif Dev". The field in area A keeps "Courier New", "own" keeps its Arial, and both bars
    // have fonts of their own.
    std::vector<void*> want = {field("below"), screen()->texts, box_at(15)};
    // The order in which a refresh visits the objects isn't part of the test, so both lists are
    // sorted before they are compared.
    std::sort(changed.begin(), changed.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(changed, want);
    EXPECT_STREQ(addin_attr_text(&field("below")->header, FONT_ADDIN_DEVICE), "Serif Dev");
    EXPECT_STREQ(addin_attr_text(&field("inarea")->header, FONT_ADDIN_DEVICE), "Courier New");
    // The refresh clears every mark, also on objects whose device name stayed the same.
    for (void* object : objects) EXPECT_EQ(extra_of(object), 0);
    EXPECT_EQ(extra_of(screen()), 0);
    // A refresh with nothing marked tells nothing.
    notices.clear();
    font_screen_refresh(screen());
    EXPECT_TRUE(notices.empty());
}

TEST_F(Fonts, ALayoutAreaPassesItsChangeOnToTheOthers) {
    ASSERT_EQ(sm_prop_set_int(pr_id_of(0, OBJ_KIND_BOX, box_at(5)), prop("bold"), 1), 0);
    // The area that was changed is the exception and gets no mark, while the widget that inherits
    // from it does.
    EXPECT_EQ(extra_of(box_at(5)), 0);
    EXPECT_EQ(extra_of(field("inarea")) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    EXPECT_EQ(extra_of(screen()) & FONT_EXTRA_CHANGED, FONT_EXTRA_CHANGED);
    // Writing the screen brings the marked objects up to date first.
    ost_test::screen_file_bytes(screen());
    EXPECT_EQ(extra_of(field("inarea")), 0);
    EXPECT_EQ(extra_of(screen()), 0);
}

// A screen file of version 1791 whose objects carry the old font add-in text
// and PR_UNDERLINE: the bytes of the project's writer with the header's
// version put back to 1791.
TEST_F(Fonts, OldScreenFilesConvertTheirFonts) {
    constexpr uint8_t kUnderline = 0x20;
    ScreenBuilder b("old", 24, 80);
    // No field has been added yet, so this attribute belongs to the screen itself.
    b.attr_bytes(ED_ADDIN_ATTR, addin_data(FONT_ADDIN_OLD_FONT, "Serif"));
    b.field("named", 2, 1, 8).attr_bytes(ED_ADDIN_ATTR, addin_data(FONT_ADDIN_OLD_FONT, "Arial"));
    // 7 is the attribute's other bits; adding 0x20 gives 0x27, the old way to underline a field.
    b.field("lined", 3, 1, 8).attribute(7 | kUnderline);
    b.field("plain", 4, 1, 8);
    b.label(6, 1, "Text").attr_bytes(ED_ADDIN_ATTR, addin_data(FONT_ADDIN_OLD_FONT, "Courier"));
    std::vector<uint8_t> bytes = b.bytes();
    // Bytes 6 and 7 are read and overwritten next, so the file has to be at least eight bytes
    // long.
    ASSERT_GE(bytes.size(), 8u);
    // The version stands high byte first: 1874 is 7 * 256 + 82. Checking it first proves that
    // these two bytes are the ones to change.
    ASSERT_EQ(bytes[6] << 8 | bytes[7], 1874);
    // 1791 is 6 * 256 + 255, so the two bytes become 6 and 255.
    bytes[6] = 1791 >> 8;
    bytes[7] = 1791 & 0xff;

    ost_test::ScreenPtr old;
    ASSERT_EQ(ost_test::screen_load(bytes, &old), 0);
    // Element numbers start at 1 and follow the order in which the fields were added: "named" is
    // 1, "lined" 2 and "plain" 3.
    auto widget_of = [](ScreenRecord* s, int number) { return s->elements[number - 1]->field; };
    struct Case {
        const char* what;
        void* object;
        std::vector<uint8_t> name;    // whole item 98, empty when absent
        std::vector<uint8_t> style;   // whole item 100
    };
    // Builds the expected item. The length is the text plus three, for the length byte, the code
    // and the closing zero: "Serif" gives 8.
    auto name_item = [](std::string_view text) {
        std::vector<uint8_t> item = text_data(text);
        item.insert(item.begin(), {static_cast<uint8_t>(text.size() + 3), ED_FONTNAME});
        return item;
    };
    // The cases point into the objects of "old", so that screen has to stay alive until the last
    // loop is done. The underline becomes the value 1 in bits 4-5 of the style word, 0x10, with an
    // extra word of 0.
    const Case cases[] = {
        {"the screen", old.get(), name_item("Serif"), {}},
        {"a widget with the old text", widget_of(old.get(), 1), name_item("Arial"), {}},
        {"an underlined widget", widget_of(old.get(), 2), {}, {8, ED_FONTSTYLE, 0, 0, 0, 0x10, 0, 0}},
        {"a widget without either", widget_of(old.get(), 3), {}, {}},
        {"a display text", old->texts, name_item("Courier"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(item_bytes(c.object, ED_FONTNAME), c.name);
        EXPECT_EQ(item_bytes(c.object, ED_FONTSTYLE), c.style);
    }

    // Written again: a version-1874 file that reads back equal, and is written
    // again byte for byte.
    const std::vector<uint8_t> rewritten = ost_test::screen_file_bytes(old.get());
    EXPECT_EQ(rewritten[6] << 8 | rewritten[7], 1874);
    ost_test::ScreenPtr again;
    ASSERT_EQ(ost_test::screen_load(rewritten, &again), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table holds pointers into the first screen, so each one is translated to the object
        // at the same place in the second. The screen and the text are compared directly; widgets
        // are found by number in the loop below.
        void* object = c.object == old.get()          ? static_cast<void*>(again.get())
                       : c.object == old->texts       ? static_cast<void*>(again->texts)
                                                      : nullptr;
        if (object == nullptr) {
            for (int n = 1; n <= 3; ++n) {
                if (c.object == widget_of(old.get(), n)) object = widget_of(again.get(), n);
            }
        }
        // Null here means that a case was added without a way to find its counterpart.
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(item_bytes(object, ED_FONTNAME), c.name);
        EXPECT_EQ(item_bytes(object, ED_FONTSTYLE), c.style);
    }
    EXPECT_EQ(ost_test::screen_file_bytes(again.get()), rewritten);

    // The same file as version 1792 is taken as it is.
    bytes[6] = 1792 >> 8;
    bytes[7] = 1792 & 0xff;
    ost_test::ScreenPtr current;
    ASSERT_EQ(ost_test::screen_load(bytes, &current), 0);
    // The old texts and the underline bit are still in the bytes, but no font attribute is made
    // from them at this version.
    EXPECT_TRUE(item_bytes(widget_of(current.get(), 1), ED_FONTNAME).empty());
    EXPECT_TRUE(item_bytes(widget_of(current.get(), 2), ED_FONTSTYLE).empty());
}

}  // namespace

namespace {

// The report writer's event hook as far as fonts ask it: every screen is a
// report, and a layout area's font is left as it is.
int report_hook(int event, int, void*) { return event == RW_EV_IS_REPORT ? 1 : 0; }

// Adds a report hook to the fonts fixture, so that the screen counts as a report and its
// descriptors can be kept with its objects.
class RwFontCache : public Fonts {
protected:
    void SetUp() override {
        Fonts::SetUp();
        // The hook is a single process-wide pointer, so the former one is saved and put back at
        // the end.
        previous_ = rw_event_hook;
        rw_event_hook = report_hook;
        // Kept descriptors are freed by the id of their window, so the screen needs one other than
        // 0. An id it already has is left alone.
        if (screen()->window_id == 0) screen()->window_id = 4242;
    }
    void TearDown() override {
        // The hook goes back before the base class cleans up, so that cleanup no longer runs with
        // every screen counted as a report.
        rw_event_hook = previous_;
        Fonts::TearDown();
    }
    RwEventHook previous_ = nullptr;
};

// The first request makes a descriptor and keeps it with the object; later requests return the
// same handle until the window's descriptors are freed by owner.
TEST_F(RwFontCache, AReportScreensDescriptorsLiveUntilTheirWindowCloses) {
    const FontItem own{OBJ_KIND_WIDGET, field("own")};
    const int first = font_rw_widget_font(-1, own);
    ASSERT_NE(first, 0);
    const char* name = nullptr;
    font_desc_get(first, FONT_NAME, nullptr, &name);
    EXPECT_EQ(text_or_none(name), "Arial");
    // Freeing by its user keeps it: the object holds it.
    font_desc_free(first);
    // The same handle again shows both that the free had no effect and that no second descriptor
    // was made.
    EXPECT_EQ(font_rw_widget_font(-1, own), first);
    // This stands for the closing of the window: the owner's call does free what the user's free
    // left alone.
    font_desc_free_by_owner(screen()->window_id);
    EXPECT_EQ(font_desc_get(first, FONT_NAME, nullptr, nullptr), 1);
    // A new request must notice that the kept handle is dead and make another. Since handles
    // aren't reused, the number differs from the first.
    const int second = font_rw_widget_font(-1, own);
    EXPECT_NE(second, first);
    EXPECT_NE(second, 0);
}

// The application's ixo70_disable_rw_font_cache: every request makes a
// descriptor of its own and the object keeps none.
TEST_F(RwFontCache, TheApplicationCanTurnTheCacheOff) {
    const int disable = prop("ixo70_disable_rw_font_cache");
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, disable, 1), 0);
    FieldRecord* own = field("own");
    const int first = font_rw_widget_font(-1, FontItem{OBJ_KIND_WIDGET, own});
    // The widget hasn't changed between the two requests, so with the cache on both would give one
    // handle.
    const int second = font_rw_widget_font(-1, FontItem{OBJ_KIND_WIDGET, own});
    EXPECT_NE(first, 0);
    EXPECT_NE(second, first);
    // The object's extension for the screen layer is where a kept descriptor would show; it must
    // not even be created.
    EXPECT_EQ(ext_find(own->header.ext, EXT_SCREEN_LAYER), nullptr);
    // With nothing kept by the object, both descriptors belong to the caller, who has to free each
    // one.
    font_desc_free(first);
    font_desc_free(second);
    // The setting belongs to the application and not to the screen, so it is turned back for the
    // tests that follow.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, disable, 0), 0);
}

}  // namespace
