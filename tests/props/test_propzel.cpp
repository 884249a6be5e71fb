// Properties reached from Zel's calculator: the 'object->property' references
// of expressions and assignments, and the exported property calls offered as
// prototyped functions.
#include <gtest/gtest.h>

#include <string>

#include "foundation/install.h"
#include "props/propapi.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_prop.h"
#include "support/screenbuilder.h"
#include "test_vocab.h"
#include "zel/calc.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Runs one-line calculator expressions against a stacked screen and checks what they do to
// properties. SetUp clears the vocabulary store and pushes the screen "orders" with the fields
// qty, special and note, so each test starts from default values. edit() evaluates a text and
// returns the calculator's error number, and note() reads the field into which most expressions
// put their result. A check therefore has two halves: the error number first, then the text in
// note or the value read through the C calls.
class PropFromZel : public ::testing::Test {
protected:
    // The field order counts: "special" has to be field 2, because the second vocabulary answers
    // 777 for that field only. The id of "qty" can be looked up only after the push, since
    // PR_CURSCREEN needs a current screen.
    void SetUp() override {
        vocab::ensure_registered();
        calc_table_check(1);
        stack_.push(ScreenBuilder("orders")
                        .attr(36, "Orders")
                        .field("qty", 1, 1, 5)
                        .field("special", 2, 1, 5)
                        .field("note", 3, 1, 30)
                        .build());
        qty_ = sm_prop_id_widget(PR_CURSCREEN, "qty");
        ASSERT_GT(qty_, 0);
    }
    // Installs an empty list under the same kind that the last test uses, so its functions are not
    // left behind for other tests. sm_install takes the count by address, hence the local.
    void TearDown() override {
        int none = 0;
        sm_install(IK_PROTO_FUNCS, nullptr, &none);
    }

    // Copies the text, so a later expression that changes the field does not alter a result
    // already taken; a null pointer reads as empty text.
    static std::string note() {
        const char* text = sm_n_fptr("note");
        return text != nullptr ? text : "";
    }
    static int edit(const char* text) { return calc_math_edit(0, 0, text, nullptr); }

    StackedScreens stack_;
    ObjectId qty_ = 0;
};

TEST_F(PropFromZel, ReferencesReadAndAssignProperties) {
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kCount, 12), 0);
    ASSERT_EQ(edit("note = qty->count"), 0);
    EXPECT_EQ(note(), "12");
    // special_count_get supplies 777 and the calculator adds 1. For qty that handler passes the
    // request on, which is why the line above read the stored 12.
    ASSERT_EQ(edit("note = special->count + 1"), 0);   // the second vocabulary's handler
    EXPECT_EQ(note(), "778");
    ASSERT_EQ(edit("note = @screen('orders')->title"), 0);
    EXPECT_EQ(note(), "Orders");

    // The right side is worked out before the property is set: 42 lies within 0 to 100, so
    // count_set accepts it and the C call reads it back.
    ASSERT_EQ(edit("qty->count = 40 + 2"), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 42);
    ASSERT_EQ(edit("@app()->flag = 1"), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, vocab::kFlag), 1);
    ASSERT_EQ(edit("@screen('orders')->title = 'From Zel'"), 0);
    // Read through PR_CURSCREEN, which is the same screen that the expression addressed by name.
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, vocab::kTitle), "From Zel");
}

// The object of a property reference: a name goes through the resolvers (a
// widget, then a screen), a property may be named through @property, and the
// right side's substring cuts the property's text.
TEST_F(PropFromZel, ObjectsAndPropertiesOfAReference) {
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kCount, 12), 0);
    // With the count at 12, the substring (2,1) takes one character from position 2 and leaves
    // "2". The failing rows differ in what is wrong: the property, the left side or the name.
    const struct {
        const char* text;
        int error;
        const char* note;  // null: not checked
    } cases[] = {
        {"note = orders->title", 0, "Orders"},
        {"note = qty->@property('count')", 0, "12"},
        {"note = qty->count(2,1)", 0, "2"},
        {"note = qty->@property('no_such_property')", 33078, nullptr},
        {"note = qty->count@orders", 33078, nullptr},
        {"note = 5->count", 32897, nullptr},
        {"note = qty(1,2)->count", 32897, nullptr},
        {"note = nosuch->count", 32776, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied before each row, so that a result left by the previous one cannot pass for this
        // one's.
        ASSERT_EQ(sm_n_putfield("note", ""), 0);
        EXPECT_EQ(edit(c.text), c.error);
        if (c.note != nullptr) {
            EXPECT_EQ(note(), c.note);
        }
    }
}

// The application object: @app with no argument or the name "@ixo", and the
// name "@ixo" itself through the resolvers; any other name is no object.
TEST_F(PropFromZel, TheApplicationByItsName) {
    // Set to 1 because the default is 0; a "1" in note then shows that the stored flag was really
    // read.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, vocab::kFlag, 1), 0);
    // The last two rows fail because "@app" accepts no name but its own, and because the
    // application does not belong to a screen that could stand before "!".
    const struct {
        const char* text;
        int error;
        const char* note;  // null: not checked
    } cases[] = {
        {"note = @app()->flag", 0, "1"},
        {"note = @app('@ixo')->flag", 0, "1"},
        {"note = @ixo->flag", 0, "1"},
        {"note = @app('orders')->flag", pr_error_msg(PR_E_OBJECT), nullptr},
        {"note = orders!@app()->flag", pr_error_msg(PR_E_OBJECT), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(sm_n_putfield("note", ""), 0);
        EXPECT_EQ(edit(c.text), c.error);
        if (c.note != nullptr) {
            EXPECT_EQ(note(), c.note);
        }
    }
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, vocab::kFlag, 0), 0);
}

TEST_F(PropFromZel, IndexedProperties) {
    ASSERT_EQ(edit("qty->comments[1] = 'first line'"), 0);
    ASSERT_EQ(edit("qty->comments[2] = 'second line'"), 0);
    ASSERT_EQ(edit("note = qty->comments[2]"), 0);
    EXPECT_EQ(note(), "second line");
    // Read after the second line was stored, so it also shows that writing record 2 left record 1
    // alone.
    EXPECT_STREQ(sm_prop_get_m_str(qty_, vocab::kComments, 1), "first line");
}

TEST_F(PropFromZel, ErrorsBecomeTheirMessages) {
    // count_set allows 0 to 100 and returns before it stores, so 101 becomes the calculator's
    // message number and the count stays at 0.
    EXPECT_EQ(edit("qty->count = 101"), pr_error_msg(PR_E_RANGE));
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 0);
    EXPECT_EQ(edit("qty->count = '12a'"), pr_error_msg(PR_E_PROP_VAL));
    // A name that no vocabulary lists is not a property.
    EXPECT_NE(edit("note = qty->no_such_property"), 0);
}

TEST_F(PropFromZel, TheExportedCallsAsPrototypedFunctions) {
    // Static because TearDown replaces the table only after the test body has returned. Each
    // prototype gives the argument types, i for an integer and s for a text; the function that
    // returns a text is marked with IF_RETURNS_TEXT.
    static InstalledFunction functions[] = {
        {"sm_prop_id_widget(i,s)", ufn_from(sm_prop_id_widget), 0, 0, 0, 0},
        {"sm_prop_get_int(i,i)", ufn_from(sm_prop_get_int), 0, 0, 0, 0},
        {"sm_prop_get_str(i,i)", ufn_from(sm_prop_get_str), 0, IF_RETURNS_TEXT, 0, 0},
        {"sm_prop_set_int(i,i,i)", ufn_from(sm_prop_set_int), 0, 0, 0, 0},
        {"sm_prop_set_str(i,i,s)", ufn_from(sm_prop_set_str), 0, 0, 0, 0},
        {"sm_prop_name_to_id(s)", ufn_from(sm_prop_name_to_id), 0, 0, 0, 0},
        {"sm_prop_error()", ufn_from(sm_prop_error), 0, 0, 0, 0},
    };
    int count = static_cast<int>(std::size(functions));
    sm_install(IK_PROTO_FUNCS, functions, &count);

    // The inner calls run first and supply the widget and property ids. The outer call returns 0
    // for success, and that return value is what lands in note.
    ASSERT_EQ(edit("note = sm_prop_set_int(sm_prop_id_widget(2147483646, 'qty'), sm_prop_name_to_id('count'), 64)"),
              0);
    EXPECT_EQ(note(), "0");
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 64);
    ASSERT_EQ(edit("note = sm_prop_get_int(sm_prop_id_widget(2147483646, 'special'), 1)"), 0);
    EXPECT_EQ(note(), "777");
    ASSERT_EQ(edit("note = sm_prop_set_str(sm_prop_id_widget(2147483646, 'qty'), 6, 'Zel label')"), 0);
    ASSERT_EQ(edit("note = sm_prop_get_str(sm_prop_id_widget(2147483646, 'qty'), 6)"), 0);
    EXPECT_EQ(note(), "Zel label");
    // Through a function call a refused value is an ordinary result: the expression succeeds and
    // note receives -11. In an assignment such as "qty->count = 101" the expression itself fails.
    ASSERT_EQ(edit("note = sm_prop_set_int(sm_prop_id_widget(2147483646, 'qty'), 1, 500)"), 0);
    EXPECT_EQ(note(), "-11");
    ASSERT_EQ(edit("note = sm_prop_error()"), 0);
    EXPECT_EQ(note(), "-11");
}

}  // namespace
