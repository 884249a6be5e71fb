// The property interface through the core vocabulary as an application
// reaches it: errors and their reset, items on objects that are not widgets,
// the conversions between value types, names of properties across
// vocabularies and the list calls.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "corevocab_fixture.h"
#include "sm_field.h"
#include "sm_prop.h"

using core_test::CoreScreen;
using core_test::prop;

namespace {

using PropDispatchThroughCore = CoreScreen;

// One call and what it gives: the call's result (for gets the value), then
// what an int get of the same property reads back when asked.
struct ConversionStep {
    const char* what;
    char op;  // 's' text set, 'd' double set, 'i' int set, 'g' text get, 'f' double get
    const char* widget;
    const char* property;
    const char* text;
    double number;
    int want;
    const char* want_text;
    bool read_back;
    int reads;
};

}  // namespace

TEST_F(PropDispatchThroughCore, ValuesAreConvertedToThePropertysType) {
    const ConversionStep steps[] = {
        {"an integer from text", 's', "note", "length", "12", 0, 0, nullptr, true, 12},
        {"leading zeros are not significant", 's', "note", "length", "0000000014", 0, 0, nullptr, true, 14},
        {"ten significant digits are too many", 's', "note", "length", "1234567890", 0, PR_E_PROP_VAL, nullptr,
         true, 14},
        {"a text that is not a number", 's', "note", "length", "12a", 0, PR_E_PROP_VAL, nullptr, true, 14},
        {"a double is cut toward zero", 'd', "note", "length", nullptr, 16.9, 0, nullptr, true, 16},
        {"an integer read as text", 'g', "note", "length", nullptr, 0, 0, "16", false, 0},
        {"an integer read as a double", 'f', "note", "length", nullptr, 0, 16, nullptr, false, 0},
        {"a boolean from a yes character", 's', "note", "required", "yes", 0, 0, nullptr, true, 1},
        {"a boolean from a no character", 's', "note", "required", "no", 0, 0, nullptr, true, 0},
        {"a boolean from a number", 's', "note", "required", "7", 0, 0, nullptr, true, 1},
        {"a boolean from other text", 's', "note", "required", "maybe", 0, PR_E_PROP_VAL, nullptr, true, 1},
        {"a boolean read as text", 'g', "note", "required", nullptr, 0, 0, "1", false, 0},
        {"a boolean set to a large integer", 'i', "note", "required", nullptr, 0, 0, nullptr, true, 1},
    };
    for (const ConversionStep& s : steps) {
        SCOPED_TRACE(s.what);
        const ObjectId id = widget(s.widget);
        const int property = prop(s.property);
        switch (s.op) {
        case 's': EXPECT_EQ(sm_prop_set_str(id, property, s.text), s.want); break;
        case 'd': EXPECT_EQ(sm_prop_set_dbl(id, property, s.number), s.want); break;
        case 'i': EXPECT_EQ(sm_prop_set_int(id, property, 5), s.want); break;
        case 'f': EXPECT_EQ(sm_prop_get_dbl(id, property), static_cast<double>(s.want)); break;
        case 'g': {
            const char* got = sm_prop_get_str(id, property);
            ASSERT_NE(got, nullptr);
            EXPECT_STREQ(got, s.want_text);
            break;
        }
        default: FAIL() << s.op;
        }
        if (s.read_back) {
            EXPECT_EQ(sm_prop_get_int(id, property), s.reads);
        }
    }
}

// The last error is kept until the next call, which resets it; an item on an
// object that is not a widget is refused.
TEST_F(PropDispatchThroughCore, ErrorsAreKeptUntilTheNextCall) {
    EXPECT_EQ(sm_prop_get_int(987654, prop("length")), PR_E_OBJID);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
    EXPECT_EQ(sm_prop_get_str(987654, prop("name")), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
    EXPECT_EQ(sm_prop_get_dbl(987654, prop("length")), static_cast<double>(PR_E_OBJID));
    EXPECT_EQ(sm_prop_get_int(widget("note"), prop("length")), 30);
    EXPECT_EQ(sm_prop_error(), 0);
    EXPECT_EQ(sm_prop_get_x_int(screen_id(), 2, prop("name")), PR_E_ITEM);
    EXPECT_EQ(sm_prop_error(), PR_E_ITEM);
    EXPECT_EQ(sm_prop_set_x_int(screen_id(), 2, prop("name"), 1), PR_E_ITEM);
    // A property that does not apply to the kind.
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("array_size")), PR_E_PROP);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(widget("note"), prop("length"), 30), 0);
    EXPECT_EQ(sm_prop_error(), 0);
}

// Names of the registered vocabularies; a name no vocabulary has is -1.
TEST_F(PropDispatchThroughCore, NamesOfPropertiesAcrossVocabularies) {
    EXPECT_EQ(sm_prop_name_to_id("popup_menu"), 304);
    EXPECT_EQ(sm_prop_name_to_id("length"), 104);
    EXPECT_EQ(sm_prop_name_to_id("no_such_property"), -1);
    EXPECT_EQ(sm_prop_name_to_id(""), -1);
}

// The list calls: values in the property's own type, the first error ends
// the list and what came after it is left as it was.
TEST_F(PropDispatchThroughCore, ListCallsTakeEachValueInItsOwnType) {
    const ObjectId note = widget("note");
    ASSERT_EQ(sm_prop_set_id(note, prop("length"), 20, prop("name"), "notes", 0), 0);
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "notes"), note);
    int length = 0, required = -1;
    char title[256] = "?";
    ASSERT_EQ(sm_prop_get_id(note, prop("length"), &length, prop("required"), &required, 0), 0);
    EXPECT_EQ(length, 20);
    EXPECT_EQ(required, 0);
    // A value out of range ends the list: what follows it is not set.
    EXPECT_EQ(sm_prop_set_id(note, prop("length"), 999, prop("required"), 1, 0), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(note, prop("required")), 0);
    EXPECT_EQ(sm_prop_get_int(note, prop("length")), 20);
    // A text is copied out; a property that does not apply ends the list.
    EXPECT_EQ(sm_prop_get_id(note, prop("name"), title, 99999, &length, 0), PR_E_PROP);
    EXPECT_STREQ(title, "notes");
}

// Item counts of multi-valued properties, as the field layer asks for them
// through a property reference: the highest item a property takes and the
// number of items in use.
TEST_F(PropDispatchThroughCore, ItemCountsOfPropertyReferences) {
    const ObjectId note = widget("note");
    ASSERT_EQ(sm_prop_set_m_str(note, prop("comments"), 1, "first"), 0);
    ASSERT_EQ(sm_prop_set_m_str(note, prop("comments"), 2, " "), 0);
    ASSERT_EQ(sm_prop_set_m_str(note, prop("comments"), 3, "third"), 0);
    ASSERT_EQ(sm_prop_set_m_str(note, prop("comments"), 4, " "), 0);
    struct Case {
        const char* what;
        const char* reference;
        int max_items;
        int in_use;
    };
    const Case cases[] = {
        {"comments up to the last line that is not blank", "note->comments", 2147483647, 3},
        {"a widget's control string", "list->control_string", 1, 0},
        {"a property of one value", "note->length", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_n_max_occur(c.reference), c.max_items);
        EXPECT_EQ(sm_n_num_occurs(c.reference), c.in_use);
    }
}

// An object-id property as text: an object without a name reads as
// "@id(n)" with its id of the C interface; set from text, an empty text is
// none and a number is taken as the id.
TEST_F(PropDispatchThroughCore, ObjectIdsAsText) {
    ost_test::ScreenBuilder b("idtext", 24, 80);
    b.field("c1", 2, 2, 6).widget(2).field("loose", 12, 2, 6).widget(2);
    b.grid(1, 1, 8, 40).grid_columns({1});
    use(b);
    const ObjectId c1 = widget("c1"), loose = widget("loose");
    const int grid = sm_prop_get_int(c1, prop("grid"));
    ASSERT_GT(grid, 0);
    const std::string as_text = "@id(" + std::to_string(grid) + ")";
    EXPECT_STREQ(sm_prop_get_str(c1, prop("grid")), as_text.c_str());
    struct Case {
        const char* what;
        std::string text;
        int want;
        int reads;
    };
    const Case cases[] = {
        {"the id as a number", std::to_string(grid), 0, grid},
        {"the empty text is none", "", 0, 0},
        {"the id in its text form", as_text, 0, grid},
        {"a name that names nothing", "no_such_object", PR_E_OBJECT, grid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(loose, prop("grid"), c.text.c_str()), c.want);
        EXPECT_EQ(sm_prop_get_int(loose, prop("grid")), c.reads);
    }
}
