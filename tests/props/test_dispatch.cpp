// The property dispatcher through the exported calls: handlers tried in turn,
// the unchanged-value rule, conversions, range checks, errors and names, on a
// field, a screen and the application.
#include <gtest/gtest.h>

#include <string>

#include "props/attrlist.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "support/screenbuilder.h"
#include "test_vocab.h"
#include "zel/dbhook.h"

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

class PropDispatch : public ::testing::Test {
protected:
    void SetUp() override {
        vocab::ensure_registered();
        screen_ = stack_.push(ScreenBuilder("orders")
                                  .attr(36, "Orders")
                                  .field("qty", 1, 1, 5)
                                  .field("special", 2, 1, 5)
                                  .field("lines", 3, 1, 5).array(3)
                                  .build());
        qty_ = sm_prop_id_widget(PR_CURSCREEN, "qty");
        special_ = sm_prop_id_widget(PR_CURSCREEN, "special");
        lines_ = sm_prop_id_widget(PR_CURSCREEN, "lines");
        screen_id_ = sm_prop_id_screen("orders", 0);
        ASSERT_GT(qty_, 0);
        ASSERT_GT(special_, 0);
        ASSERT_GT(screen_id_, 0);
    }

    StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
    ObjectId qty_ = 0, special_ = 0, lines_ = 0, screen_id_ = 0;
};

TEST_F(PropDispatch, AnotherVocabularysHandlerGoesFirstAndPassesOnWithMinus6) {
    // The second vocabulary answers for the widget of field 2 only; for the
    // others it returns -6 and the core handler answers.
    EXPECT_EQ(sm_prop_get_int(special_, vocab::kCount), 777);
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kCount, 12), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 12);
    // A property that no handler serves for the kind: -6, kept for sm_prop_error.
    EXPECT_EQ(sm_prop_get_int(screen_id_, vocab::kCount), PR_E_PROP);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // A row without a setter cannot be set; the second vocabulary's row for
    // "placement" has neither function and passes on, and no core row follows.
    EXPECT_EQ(sm_prop_set_str(qty_, vocab::kPopupMenu, "other"), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kPlacement), PR_E_PROP);
}

TEST_F(PropDispatch, UnknownIdsAndItemsOnObjectsThatAreNotWidgets) {
    EXPECT_EQ(sm_prop_get_int(2147000000, vocab::kCount), PR_E_OBJID);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJID);
    EXPECT_EQ(sm_prop_get_str(2147000000, vocab::kTitle), nullptr);
    EXPECT_EQ(sm_prop_get_dbl(2147000000, vocab::kRatio), static_cast<double>(PR_E_OBJID));
    EXPECT_EQ(sm_prop_get_x_int(screen_id_, 2, vocab::kTitle), PR_E_ITEM);
    // The next successful call clears the last error.
    EXPECT_STREQ(sm_prop_get_str(screen_id_, vocab::kTitle), "Orders");
    EXPECT_EQ(sm_prop_error(), 0);
}

TEST_F(PropDispatch, AnUnchangedValueDoesNotCallTheSetterUnlessTheGetterForcesIt) {
    ASSERT_EQ(sm_prop_set_str(qty_, vocab::kLabel, "Quantity"), 0);
    EXPECT_EQ(vocab::store().label_sets, 1);
    EXPECT_EQ(sm_prop_set_str(qty_, vocab::kLabel, "Quantity"), 0);
    EXPECT_EQ(vocab::store().label_sets, 1);
    // The same text reached from an integer is unchanged too.
    ASSERT_EQ(sm_prop_set_str(qty_, vocab::kLabel, "15"), 0);
    EXPECT_EQ(sm_prop_set_int(qty_, vocab::kLabel, 15), 0);
    EXPECT_EQ(vocab::store().label_sets, 2);
    // The stamp's getter answers 1 in set mode: its setter always runs.
    EXPECT_EQ(sm_prop_set_int(screen_id_, vocab::kStamp, 0), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id_, vocab::kStamp, 1), 0);
    EXPECT_EQ(vocab::store().stamp_sets, 2);
}

struct ConversionCase {
    const char* what;
    int property;
    const char* text;
    int want_rc;
    int want_int;
};

const ConversionCase kIntegerTexts[] = {
    {"digits", vocab::kCount, "42", 0, 42},
    {"blanks and a sign", vocab::kCount, " +7 ", 0, 7},
    {"the empty text is 0", vocab::kCount, "", 0, 0},
    {"trailing letters", vocab::kCount, "12a", PR_E_PROP_VAL, 99},
    {"a fraction", vocab::kCount, "1.5", PR_E_PROP_VAL, 99},
    {"ten significant digits", vocab::kCount, "1234567890", PR_E_PROP_VAL, 99},
};

TEST_F(PropDispatch, IntegerPropertiesFromText) {
    for (const ConversionCase& c : kIntegerTexts) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_prop_set_int(qty_, c.property, 99), 0);
        EXPECT_EQ(sm_prop_set_str(qty_, c.property, c.text), c.want_rc);
        EXPECT_EQ(sm_prop_error(), c.want_rc);
        EXPECT_EQ(sm_prop_get_int(qty_, c.property), c.want_int);
    }
}

TEST_F(PropDispatch, BooleansDoublesAndTexts) {
    const ObjectId app = sm_prop_id_app();
    EXPECT_EQ(sm_prop_set_str(app, vocab::kFlag, "yes please"), 0);
    EXPECT_EQ(sm_prop_get_int(app, vocab::kFlag), 1);
    EXPECT_EQ(sm_prop_set_str(app, vocab::kFlag, "No"), 0);
    EXPECT_EQ(sm_prop_get_int(app, vocab::kFlag), 0);
    EXPECT_EQ(sm_prop_set_int(app, vocab::kFlag, 25), 0);   // any non-zero is 1
    EXPECT_EQ(sm_prop_get_int(app, vocab::kFlag), 1);
    EXPECT_STREQ(sm_prop_get_str(app, vocab::kFlag), "1");

    EXPECT_EQ(sm_prop_set_str(qty_, vocab::kRatio, "2.75"), 0);
    EXPECT_DOUBLE_EQ(sm_prop_get_dbl(qty_, vocab::kRatio), 2.75);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kRatio), 2);       // truncated toward zero
    EXPECT_STREQ(sm_prop_get_str(qty_, vocab::kRatio), "2.750000");
    EXPECT_EQ(sm_prop_set_str(qty_, vocab::kRatio, "two"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_dbl(qty_, vocab::kRatio, -3.9), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kRatio), -3);
    // A double no integer can hold cannot be converted: a get leaves the
    // integer unset, a set is refused.
    EXPECT_EQ(sm_prop_set_dbl(qty_, vocab::kRatio, 1e12), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kRatio), 0);
    EXPECT_EQ(sm_prop_set_dbl(qty_, vocab::kCount, 1e12), PR_E_CONVERT);
}

TEST_F(PropDispatch, RangesAreChecked) {
    EXPECT_EQ(sm_prop_set_int(qty_, vocab::kCount, 101), PR_E_RANGE);
    EXPECT_EQ(sm_prop_error(), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(qty_, vocab::kCount, -1), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(qty_, vocab::kCount, 100), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 100);
    // The application's count has a minimum only.
    const ObjectId app = sm_prop_id_app();
    EXPECT_EQ(sm_prop_set_int(app, vocab::kCount, 4), PR_E_RANGE);
    EXPECT_EQ(sm_prop_set_int(app, vocab::kCount, 2000000000), 0);
    EXPECT_EQ(sm_prop_get_int(app, vocab::kCount), 2000000000);
}

struct RangeCase {
    int minimum, maximum, value, want;
};

const RangeCase kRangeCases[] = {
    {0, 10, 0, 0},   {0, 10, 10, 0},  {0, 10, 11, PR_E_RANGE}, {0, 10, -1, PR_E_RANGE},
    {5, -1, 4, PR_E_RANGE}, {5, -1, 2147483647, 0},
    {-1, 10, -2147483647, 0}, {-1, 10, 11, PR_E_RANGE},
};

TEST(PropRange, BoundsThatAreNegativeAreOpen) {
    for (const RangeCase& c : kRangeCases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " " << c.value);
        PropRequest request{};
        request.int_value = c.value;
        EXPECT_EQ(pr_check_int_range(&request, c.minimum, c.maximum), c.want);
        // A caller that asks for user messages has the error shown and reported as such.
        request.flags = PR_F_SHOW_RANGE;
        EXPECT_EQ(pr_check_int_range(&request, c.minimum, c.maximum), c.want == 0 ? 0 : PR_E_RANGE_ERR);
    }
}

TEST_F(PropDispatch, PropertiesByNameAndByNumberOnAFieldAScreenAndTheApplication) {
    // Names: the other vocabularies are searched before the core vocabulary.
    EXPECT_EQ(sm_prop_name_to_id("placement"), vocab::kPlacement);
    EXPECT_EQ(sm_prop_name_to_id("popup_menu"), vocab::kPopupMenu);
    EXPECT_EQ(sm_prop_name_to_id("count"), vocab::kCount);
    EXPECT_EQ(sm_prop_name_to_id("Count"), -1);
    EXPECT_EQ(sm_prop_name_to_id("nothing"), -1);
    EXPECT_STREQ(pr_prop_name(vocab::kTitle), "title");

    ASSERT_EQ(sm_prop_set_int(qty_, sm_prop_name_to_id("count"), 33), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 33);
    ASSERT_EQ(sm_prop_set_str(screen_id_, sm_prop_name_to_id("title"), "All orders"), 0);
    EXPECT_STREQ(sm_prop_get_str(screen_id_, vocab::kTitle), "All orders");
    // The screen's title is its attribute 36.
    EXPECT_STREQ(reinterpret_cast<const char*>(edit_get(screen_->header.ext, 36, nullptr)), "All orders");
    ASSERT_EQ(sm_prop_set_int(sm_prop_id_app(), sm_prop_name_to_id("flag"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, vocab::kFlag), 1);
    // The current screen's id reaches the same screen.
    EXPECT_STREQ(sm_prop_get_str(PR_CURSCREEN, vocab::kTitle), "All orders");
}

TEST_F(PropDispatch, ItemsAndElementIds) {
    ASSERT_EQ(sm_prop_set_x_dbl(lines_, 2, vocab::kRatio, 0.5), 0);
    EXPECT_DOUBLE_EQ(sm_prop_get_x_dbl(lines_, 2, vocab::kRatio), 0.5);
    EXPECT_DOUBLE_EQ(sm_prop_get_x_dbl(lines_, 1, vocab::kRatio), 0.0);
    // The handler sees the element flag of an element id.
    const ObjectId element = sm_prop_id_element(PR_CURSCREEN, "lines");
    ASSERT_GT(element, 0);
    PropRequest request{};
    ASSERT_EQ(pr_dispatch(0, element, 3, vocab::kRatio, 0, &request), 0);
    EXPECT_NE(request.flags & PR_F_ELEMENT, 0u);
    EXPECT_EQ(request.item, 3);
}

TEST_F(PropDispatch, ObjectIdPropertiesAsText) {
    // A widget without a name is named by its field number; the application "*".
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kPartner, special_), 0);
    EXPECT_STREQ(sm_prop_get_str(qty_, vocab::kPartner), "special");
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kPartner, PR_APPLICATION), 0);
    EXPECT_STREQ(sm_prop_get_str(qty_, vocab::kPartner), "*");
    ASSERT_EQ(sm_prop_set_int(qty_, vocab::kPartner, 0), 0);
    EXPECT_STREQ(sm_prop_get_str(qty_, vocab::kPartner), "");
    // An object without a name: "@id(n)" with its registry-0 id, also when the
    // value is read in registry 1.
    ScreenObject nameless{OBJ_KIND_LABEL, nullptr, screen_};
    const ObjectId c_id = pr_id_assign(0, OBJ_KIND_LABEL, &nameless);
    const ObjectId zel_id = pr_id_assign(1, OBJ_KIND_LABEL, &nameless);
    const ObjectId qty_zel = pr_id_convert(1, 0, qty_);
    ASSERT_EQ(pr_set_int(1, qty_zel, 0, vocab::kPartner, 0, zel_id), 0);
    const std::string want = "@id(" + std::to_string(c_id) + ")";
    EXPECT_STREQ(pr_get_str(1, qty_zel, 0, vocab::kPartner, 0), want.c_str());
    obj_release_refs(&nameless);
    ext_chain_free(nameless.ext);
    // Setting from text: an integer text is taken as the id.
    ASSERT_EQ(sm_prop_set_str(qty_, vocab::kPartner, std::to_string(special_).c_str()), 0);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kPartner), special_);
}

TEST_F(PropDispatch, ListCallsStopAtTheFirstError) {
    int count = 0;
    double ratio = -1;
    char label[256] = "unset";
    ASSERT_EQ(sm_prop_set_id(qty_, vocab::kCount, 8, vocab::kRatio, 1.25, vocab::kLabel, "Qty", 0), 0);
    ASSERT_EQ(sm_prop_get_id(qty_, vocab::kCount, &count, vocab::kRatio, &ratio, vocab::kLabel, label, 0), 0);
    EXPECT_EQ(count, 8);
    EXPECT_DOUBLE_EQ(ratio, 1.25);
    EXPECT_STREQ(label, "Qty");
    EXPECT_EQ(sm_prop_set_id(qty_, vocab::kCount, 9, vocab::kTitle, "x", vocab::kCount, 10, 0), PR_E_PROP);
    EXPECT_EQ(sm_prop_get_int(qty_, vocab::kCount), 9);
}

TEST_F(PropDispatch, ListCallsNameTheirObjectByText) {
    ASSERT_EQ(sm_prop_set("qty", vocab::kCount, 21, vocab::kLabel, "By name", 0), 0);
    int count = 0;
    char label[256] = "";
    ASSERT_EQ(sm_prop_get("orders!qty", vocab::kCount, &count, vocab::kLabel, label, 0), 0);
    EXPECT_EQ(count, 21);
    EXPECT_STREQ(label, "By name");
    char title[256] = "";
    ASSERT_EQ(sm_prop_get("@screen('orders')", vocab::kTitle, title, 0), 0);
    EXPECT_STREQ(title, "Orders");
    int flag = -1;
    ASSERT_EQ(sm_prop_set("@app()", vocab::kFlag, 1, 0), 0);
    ASSERT_EQ(sm_prop_get("@app()", vocab::kFlag, &flag, 0), 0);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(sm_prop_get("nosuch", vocab::kCount, &count, 0), PR_E_OBJECT);
    EXPECT_EQ(sm_prop_error(), PR_E_OBJECT);
}

int four_tags(int, ObjectId, int property) { return property == vocab::kTags ? 4 : 0; }

TEST_F(PropDispatch, ItemCountsOfMultiValuedProperties) {
    // Fixed answers.
    EXPECT_EQ(pr_max_items(0, qty_, vocab::kComments), 2147483647);
    EXPECT_EQ(pr_max_items(0, qty_, 52), 1);            // control_string on a widget
    EXPECT_EQ(pr_max_items(0, screen_id_, 52), 32767);  // and on a screen
    EXPECT_EQ(pr_max_items(0, qty_, vocab::kTags), 1);
    // Comments in use: the last line that is not blank.
    ASSERT_EQ(sm_prop_set_m_str(qty_, vocab::kComments, 1, "first"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty_, vocab::kComments, 2, "second"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty_, vocab::kComments, 3, "  "), 0);
    EXPECT_STREQ(sm_prop_get_m_str(qty_, vocab::kComments, 2), "second");
    EXPECT_EQ(pr_num_items(0, qty_, 0, vocab::kComments), 2);
    // Other properties: the application's hook gives the maximum, and the
    // last index whose value is not empty is the number in use.
    PropMaxItemsHook saved = pr_hook_max_items_set(four_tags);
    EXPECT_EQ(pr_max_items(0, qty_, vocab::kTags), 4);
    ASSERT_EQ(sm_prop_set_m_str(qty_, vocab::kTags, 1, "a"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty_, vocab::kTags, 3, "c"), 0);
    EXPECT_EQ(pr_num_items(0, qty_, 0, vocab::kTags), 3);
    EXPECT_EQ(pr_num_items(0, qty_, 0, vocab::kCount), 1);   // one value, not empty
    // The members of a screen: every object the walk visits but the screen.
    EXPECT_EQ(pr_num_items(0, screen_id_, 0, 128), 3);
    pr_hook_max_items_set(saved);
}

int hooked_get(PropRequest* r) { return pr_value_str(r, "from the hook"); }
const PropRow kHookedRows[] = {{999, 0, 0, hooked_get, nullptr}, {0, 0, 0, nullptr, nullptr}};
const PropHandlerTable kHookedEntry = {OBJ_KIND_WIDGET, kHookedRows, 4, pr_row_get, pr_row_set};

const PropHandlerTable* unknown_property(int property, int kind) {
    return property == 999 && kind == OBJ_KIND_WIDGET ? &kHookedEntry : nullptr;
}
int name_of_application(const char* name) { return std::string(name) == "app_prop" ? 999 : -1; }
int db_answers_25(int request, void*) { return request == 25 ? 7 : -1; }

TEST_F(PropDispatch, TheApplicationsHooksComeLast) {
    EXPECT_EQ(sm_prop_name_to_id("app_prop"), -1);
    EXPECT_EQ(sm_prop_get_str(qty_, 999), nullptr);
    const PropNameHook old_name = pr_hook_name_set(name_of_application);
    const PropUnknownHook old_unknown = pr_hook_prop_set(unknown_property);
    EXPECT_EQ(sm_prop_name_to_id("app_prop"), 999);
    EXPECT_EQ(sm_prop_name_to_id("count"), vocab::kCount);   // the vocabularies first
    EXPECT_STREQ(sm_prop_get_str(qty_, 999), "from the hook");
    EXPECT_EQ(sm_prop_get_str(screen_id_, 999), nullptr);
    EXPECT_EQ(sm_prop_set_str(qty_, 999, "x"), PR_E_NO_SET);
    pr_hook_name_set(old_name);
    pr_hook_prop_set(old_unknown);

    // Item counts ask the interpreter's database hook first.
    const ZelDbiHook old_db = zel_dbi_hook;
    zel_dbi_hook = db_answers_25;
    EXPECT_EQ(pr_max_items(0, qty_, vocab::kComments), 7);
    zel_dbi_hook = old_db;
}

TEST(PropErrors, EachCodeHasItsMessage) {
    EXPECT_EQ(pr_error_msg(PR_E_OBJID), 33083);
    EXPECT_EQ(pr_error_msg(PR_E_PROP_VAL), 33088);
    EXPECT_EQ(pr_error_msg(PR_E_NO_KEYSTRUCT), 33100);
    EXPECT_EQ(pr_error_msg(PR_E_RANGE_ERR), 0);
    EXPECT_EQ(pr_error_msg(PR_E_SORT_FUNC), 0);
    EXPECT_EQ(pr_error_msg(PR_E_ARGS), 33082);
    EXPECT_EQ(pr_error_msg(-50), 33082);
}

}  // namespace
