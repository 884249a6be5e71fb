// The report writer's property vocabulary: component objects by object id,
// placement entries of widgets and labels, the screen's compatibility flag and
// the application settings.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <vector>
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwviewer.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "support/screenbuilder.h"
#include "test_rw_support.h"

namespace {

// Fixture for the property tests. Tests create component objects through make(), turn them into
// object ids with id_of(), and then read and write them through the property calls. The fixture
// owns the objects, so a test must not free one itself.
class RwPropsTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        // The property calls in the tests rely on this registration, so a failure here ends the
        // set-up at once.
        ASSERT_EQ(rw_props_register(), 0);
    }
    void TearDown() override {
        // Frees the objects while the base fixture is still up; an object freed by a test as well
        // would be freed twice here.
        for (RwObject* object : objects_) rw_cobj_free(object);
        RwTest::TearDown();
    }
    // A component object of the type; kind is the statement kind or detail
    // kind, source the detail type.
    RwObject* make(int type, int kind = 0, int source = 0) {
        // The object is recorded in objects_ before anything is set on it, so TearDown frees it
        // whatever the test does next. For types other than statement and detail, kind and source
        // are ignored.
        RwObject* object = rw_cobj_new(type);
        objects_.push_back(object);
        if (type == RW_STATEMENT) rw_cobj_set_int(object, RW_STMT_KIND, kind);
        if (type == RW_DETAIL) {
            rw_cobj_set_int(object, RW_DETAIL_KIND, kind);
            rw_cobj_set_int(object, RW_DETAIL_SOURCE, source);
        }
        return object;
    }
    // Property calls take an id and not a pointer; component objects get theirs under the kind
    // OBJ_KIND_REPORT.
    static ObjectId id_of(void* object) { return pr_id_of(0, OBJ_KIND_REPORT, object); }
    std::vector<RwObject*> objects_;
};

// One row: build an object, optionally prepare it and set the property, then compare what the
// integer getter returns. Errors come back through the same return value, so want may hold a PR_E_
// code.
struct CobjCase {
    const char* what;
    int type, kind, source;
    std::function<void(RwObject*)> prepare;
    int property;
    int set;        // value set first, or kNoSet
    int want;       // the result of getting the integer (a value or an error)
};
// A marker is needed because 0 is a real value to set: the row "duplex 0 reads -1" sets 0 and
// expects -1 back.
constexpr int kNoSet = -1000;

TEST_F(RwPropsTest, ComponentObjectIntegers) {
    // The same property can be offered or refused depending on the object. A property foreign to
    // the object's type gives PR_E_OBJ_TYPE, while one that its kind or source does not offer
    // gives PR_E_PROP. For example, the default cursor works on a detail with source 15 and is
    // refused with source 27.
    const CobjCase cases[] = {
        {"group with bit 8 clear: one detail footer", RW_GROUP, 0, 0, nullptr, PR_RW_ONE_DETAIL_FOOTER, kNoSet, 1},
        {"group with bit 8 set", RW_GROUP, 0, 0, [](RwObject* o) { o->flags |= 1u << 8; }, PR_RW_ONE_DETAIL_FOOTER,
         kNoSet, 0},
        {"one detail footer stored inverted", RW_GROUP, 0, 0, nullptr, PR_RW_ONE_DETAIL_FOOTER, 0, 0},
        {"duplex 0 reads -1", RW_FORMAT, 0, 0, nullptr, PR_RW_DUPLEX, 0, -1},
        {"duplex 2", RW_FORMAT, 0, 0, nullptr, PR_RW_DUPLEX, 2, 2},
        {"indent on a kind-22 statement", RW_STATEMENT, 22, 0, nullptr, PR_RW_INDENT, kNoSet, PR_E_PROP},
        {"justification on a print statement", RW_STATEMENT, 20, 0, nullptr, PR_RW_AREA_JUSTIFICATION, 3, 3},
        {"justification on a subreport", RW_STATEMENT, 21, 0, nullptr, PR_RW_AREA_JUSTIFICATION, kNoSet, PR_E_PROP},
        {"keep on page: one bit for areas and calls", RW_STATEMENT, 21, 0,
         [](RwObject* o) { rw_cobj_set_int(o, rw_member(16, RW_CLASS_FLAG, RW_STATEMENT), 1); },
         PR_RW_REPORT_KEEP_ON_PAGE, kNoSet, 1},
        {"a group property on a statement", RW_STATEMENT, 20, 0, nullptr, PR_RW_GROUP_REPEAT, kNoSet, PR_E_OBJ_TYPE},
        {"one per page on a group", RW_GROUP, 0, 0, nullptr, PR_RW_ONE_PER_PAGE, 1, 1},
        {"one per page on an instance", RW_DETAIL, 5, 15, nullptr, PR_RW_ONE_PER_PAGE, kNoSet, PR_E_PROP},
        {"default cursor on an SQL detail", RW_DETAIL, 4, 15, nullptr, PR_RW_USE_DEFAULT_CURSOR, 1, 1},
        {"default cursor on a TM detail", RW_DETAIL, 4, 27, nullptr, PR_RW_USE_DEFAULT_CURSOR, kNoSet, PR_E_PROP},
        {"type of a detail", RW_DETAIL, 4, 15, nullptr, PR_WIDGET_TYPE, kNoSet, RW_TC_DETAIL},
        {"type of an instance", RW_DETAIL, 5, 15, nullptr, PR_WIDGET_TYPE, kNoSet, RW_TC_INSTANCE},
        {"type of an end-page statement", RW_STATEMENT, 26, 0, nullptr, PR_WIDGET_TYPE, kNoSet, RW_TC_END_PAGE},
        {"type of a call statement", RW_STATEMENT, 22, 0, nullptr, PR_WIDGET_TYPE, kNoSet, RW_TC_STATEMENT},
        {"type of a report", RW_REPORT, 0, 0, nullptr, PR_WIDGET_TYPE, kNoSet, RW_TC_REPORT},
        {"a property of no vocabulary", RW_GROUP, 0, 0, nullptr, 2047, kNoSet, PR_E_PROP},
    };
    for (const CobjCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets a fresh object, so flags and values set by one row cannot leak into the
        // next.
        RwObject* object = make(c.type, c.kind, c.source);
        // Preparation changes the object directly, past the property layer, so that the getter is
        // tested against stored state.
        if (c.prepare) c.prepare(object);
        const ObjectId id = id_of(object);
        ASSERT_GT(id, 0);
        if (c.set != kNoSet) {
            // A set reports 0 for success even where the value reads back differently, as with
            // duplex 0.
            EXPECT_EQ(sm_prop_set_int(id, c.property, c.set), 0);
        }
        EXPECT_EQ(sm_prop_get_int(id, c.property), c.want);
    }
}

TEST_F(RwPropsTest, ComponentObjectRefusals) {
    RwObject* group = make(RW_GROUP);
    const ObjectId id = id_of(group);
    // A new group has one detail footer on, and in that state custom space is refused. A string
    // getter can only return null, so the reason has to be fetched with sm_prop_error.
    EXPECT_EQ(sm_prop_get_str(id, PR_RW_GROUP_CUSTOM_SPACE), nullptr);
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // The type follows from the object itself and can be read but not set.
    EXPECT_EQ(sm_prop_set_int(id, PR_WIDGET_TYPE, 201), PR_E_NO_SET);
    EXPECT_EQ(sm_prop_set_str(id, PR_RW_GROUP_FIELD, "region"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_RW_GROUP_FIELD), "region");
    // Custom space becomes available once one detail footer is off.
    EXPECT_EQ(sm_prop_set_int(id, PR_RW_ONE_DETAIL_FOOTER, 0), 0);
    EXPECT_EQ(sm_prop_set_str(id, PR_RW_GROUP_CUSTOM_SPACE, "2"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_RW_GROUP_CUSTOM_SPACE), "2");
    // The name is set only by callers that show messages themselves.
    EXPECT_EQ(sm_prop_set_str(id, PR_NAME, "g1"), PR_E_NO_SET);
    // The same set that was just refused succeeds with PR_F_SHOW_RANGE.
    EXPECT_EQ(pr_set_str(PR_F_SHOW_RANGE, id, 0, PR_NAME, 0, "g1"), 0);
    EXPECT_STREQ(sm_prop_get_str(id, PR_NAME), "g1");
    char name[32] = {};
    // The name lives in the object's extension data under EDIT_CODE_NAME; the result 2 is the
    // length of "g1".
    EXPECT_EQ(edit_text(group->header.ext, EDIT_CODE_NAME, name, sizeof name), 2);
    EXPECT_STREQ(name, "g1");
}

TEST_F(RwPropsTest, DetailTypeClearsTheQueryAndActionStringsShowTheirFirstLine) {
    RwObject* detail = make(RW_DETAIL, 4, 15);
    const ObjectId detail_id = id_of(detail);
    // The query is stored straight into the member that PR_RW_SQL_STATEMENT reads, so the empty
    // string below can only come from the change of type.
    rw_cobj_set_string(detail, RW_DETAIL_TEXT, "select * from t");
    // Moves the detail from type 15 to type 27. The query text does not survive this, so code that
    // changes the type must set the query afterwards.
    EXPECT_EQ(sm_prop_set_int(detail_id, PR_RW_DETAIL_TYPE, 27), 0);
    EXPECT_STREQ(sm_prop_get_str(detail_id, PR_RW_SQL_STATEMENT), "");

    RwObject* print = make(RW_STATEMENT, 20);
    const ObjectId id = id_of(print);
    EXPECT_EQ(sm_prop_set_str(id, PR_RW_ACTION_STRING, "body\nsecond line"), 0);
    // With PR_F_SHOW_RANGE the text is cut at the first line break; the stored value stays whole,
    // as the plain getter shows.
    EXPECT_STREQ(pr_get_str(PR_F_SHOW_RANGE, id, 0, PR_RW_ACTION_STRING, 0), "body");
    EXPECT_STREQ(sm_prop_get_str(id, PR_RW_ACTION_STRING), "body\nsecond line");
    EXPECT_EQ(sm_prop_set_int(id, PR_RW_ACTION_STRING, 5), 0);   // converted to the text "5"
    EXPECT_STREQ(sm_prop_get_str(id, PR_RW_ACTION_STRING), "5");
}

TEST_F(RwPropsTest, NamesOfTheVocabulary) {
    // The lookup matches the exact spelling, including the three o's in "floating_foooter" and the
    // blank at the end of "report_reserve_lines ". The spellings without them give -1. Two names
    // may share one id, as "area" and "report_invocation" do.
    const std::pair<const char*, int> names[] = {
        {"floating_foooter", PR_RW_FLOATING_FOOTER}, {"report_reserve_lines ", PR_RW_REPORT_RESERVE_LINES},
        {"area", PR_RW_ACTION_STRING},              {"report_invocation", PR_RW_ACTION_STRING},
        {"sql_statement", 2149},                    {"view_full_page", PR_RW_VIEW_FULL_PAGE},
        {"action_type", PR_RW_ACTION_TYPE},         {"use_default_cursor", PR_RW_USE_DEFAULT_CURSOR},
        {"floating_footer", -1},                    {"report_reserve_lines", -1},
    };
    for (const auto& [name, id] : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(sm_prop_name_to_id(name), id);
    }
}

TEST_F(RwPropsTest, ApplicationAndScreenSettings) {
    // 10 is the value before any set. The test counts on it, so a test that changes the frequency
    // has to put it back.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY), 10);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 25), 0);
    // The report writer's own accessor must see the value set through the property.
    EXPECT_EQ(rw_poll_frequency(), 25);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_RW_MERGE_IS_BROKEN), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_MERGE_IS_BROKEN, 1), 0);
    EXPECT_EQ(rw_merge_is_broken(), 1);
    // These settings belong to the application and not to an object of the fixture, so they are
    // put back by hand.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_MERGE_IS_BROKEN, 0), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 10), 0);

    ost_test::StackedScreens stack;
    // PR_CURSCREEN means the screen on top of the stack, so one must be pushed before the property
    // is used.
    ScreenRecord* screen = stack.push(ost_test::ScreenBuilder("rep", 5, 20).build());
    EXPECT_EQ(sm_prop_get_int(PR_CURSCREEN, PR_RW_OLD_VELMORA_COMPATIBLE), 0);
    EXPECT_EQ(sm_prop_set_int(PR_CURSCREEN, PR_RW_OLD_VELMORA_COMPATIBLE, 1), 0);
    EXPECT_EQ(rw_screen_compat_get(screen), 1);
}

// A drawing hook that records the zoom operations and answers whether the
// full page is shown.
std::vector<int> g_draw_ops;
// What recording_draw replies to RW_DRAW_IS_FULL. Tests set it by hand; the zoom operations do not
// change it.
int g_full_answer = 0;
int recording_draw(int op, MetafileReader*, void**) {
    // The RW_DRAW_IS_FULL queries are left out of the record, so the list compared later holds
    // only real zoom changes.
    if (op == RW_DRAW_ACTUAL || op == RW_DRAW_ZOOM_FULL) g_draw_ops.push_back(op);
    return op == RW_DRAW_IS_FULL ? g_full_answer : 0;
}
// Answers 0 to everything; having a control hook installed at all is what makes the presentation
// layer count as present.
int quiet_control(int, int, void*) { return 0; }

TEST_F(RwPropsTest, ViewFullPageAsksTheDrawingHookOfThePresentationLayer) {
    viewer_init();
    // In a terminal: 0, and setting changes nothing.
    g_full_answer = 1;
    // The answer is 1 but no drawing hook is installed yet, so the property still reads 0.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE, 1), 0);
    EXPECT_EQ(viewer_zoom_mode(), RW_ZOOM_ACTUAL);
    // With the presentation layer and a drawing hook.
    const ControlHook saved = xi_set_control_hook(quiet_control);
    const RwViewDrawHook saved_draw = rw_view_draw_hook_set(recording_draw);
    g_draw_ops.clear();
    g_full_answer = 0;   // a set that changes nothing is not made
    // The hook says the page is not full, so asking for 1 is a change and RW_DRAW_ZOOM_FULL is
    // sent. The answer is turned to 1 before the next set for the same reason.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE, 1), 0);
    EXPECT_EQ(viewer_zoom_mode(), RW_ZOOM_FULL);
    g_full_answer = 1;
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE, 0), 0);
    EXPECT_EQ(viewer_zoom_mode(), RW_ZOOM_ACTUAL);
    // Two sets, two operations, in the order they were made.
    EXPECT_EQ(g_draw_ops, (std::vector<int>{RW_DRAW_ZOOM_FULL, RW_DRAW_ACTUAL}));
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE), 1);   // the hook's answer
    g_full_answer = 0;
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE), 0);
    // Both hooks are process-wide, so the saved ones go back before the test ends.
    rw_view_draw_hook_set(saved_draw);
    xi_set_control_hook(saved);
    viewer_shutdown();
}

TEST_F(RwPropsTest, PlacementEntriesOfWidgetsAndLabels) {
    ost_test::StackedScreens stack;
    ost_test::ScreenBuilder b("rep", 5, 40);
    b.field("total", 1, 1, 10).label(2, 1, "Total");
    ScreenRecord* screen = stack.push(b.build());
    const ObjectId widget = sm_prop_id("total");
    ASSERT_GT(widget, 0);
    // The label is reached by its pointer, here the first in the screen's list of texts, whereas
    // the widget is found by name.
    const ObjectId label = pr_id_of(0, OBJ_KIND_LABEL, screen->texts);
    ASSERT_GT(label, 0);

    // Defaults without an entry.
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_PLACEMENT), 0);
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_VALUE), 0);
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_CONTEXT), RW_CONTEXT_UNSET);
    EXPECT_EQ(sm_prop_get_str(widget, PR_RW_VALUE_SOURCE), nullptr);   // not for screen values
    EXPECT_EQ(sm_prop_error(), PR_E_PROP);
    // Name-based callers see it anyway.
    EXPECT_STREQ(pr_get_str(1, pr_id_convert(1, 0, widget), 0, PR_RW_VALUE_SOURCE, 0), "");

    // The value comes first: the value source is refused while the widget holds a plain screen
    // value, as shown above.
    EXPECT_EQ(sm_prop_set_int(widget, PR_RW_VALUE, RW_VALUE_SUM), 0);
    EXPECT_EQ(sm_prop_set_str(widget, PR_RW_VALUE_SOURCE, "orders!amount"), 0);
    EXPECT_EQ(sm_prop_set_str(widget, PR_RW_INITIALIZE_IN, "g_region"), 0);
    EXPECT_EQ(sm_prop_set_str(widget, PR_RW_UPDATE_IN, "d_orders"), 0);
    EXPECT_EQ(sm_prop_set_int(widget, PR_RW_CONTEXT, 3), 0);
    EXPECT_EQ(sm_prop_set_int(widget, PR_RW_PLACEMENT, 2), 0);
    EXPECT_STREQ(sm_prop_get_str(widget, PR_RW_VALUE_SOURCE), "orders!amount");
    EXPECT_STREQ(sm_prop_get_str(widget, PR_RW_INITIALIZE_IN), "g_region");
    EXPECT_STREQ(sm_prop_get_str(widget, PR_RW_UPDATE_IN), "d_orders");
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_CONTEXT), 3);
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_PLACEMENT), 2);

    // The stored record, byte for byte.
    const uint8_t* item = edit_find(screen->elements[0]->field->header.ext, RW_PLACEMENT_CODE);
    ASSERT_NE(item, nullptr);
    // Three texts, each ended by a zero byte: 14 + 9 + 9 = 32 bytes.
    const std::string texts = std::string("orders!amount") + '\0' + "g_region" + '\0' + "d_orders" + '\0';
    std::vector<uint8_t> want;
    want.reserve(8 + texts.size());
    // The first byte is the length of the whole record, 8 + 32 = 40. After the byte 61 come
    // placement 2, value 4 and context 3, each in two bytes with the high byte first.
    for (int byte : {static_cast<int>(8 + texts.size()), 61, 0, 2, 0, 4, 0, 3}) want.push_back(static_cast<uint8_t>(byte));
    for (char c : texts) want.push_back(static_cast<uint8_t>(c));
    // item[0] is the record's own length, so it also marks where the comparison ends.
    EXPECT_EQ(std::vector<uint8_t>(item, item + item[0]), want);

    // A value source of 250 characters would make the record pass 255 bytes.
    EXPECT_EQ(sm_prop_set_str(widget, PR_RW_VALUE_SOURCE, std::string(250, 'x').c_str()), PR_E_PROP);
    EXPECT_STREQ(sm_prop_get_str(widget, PR_RW_VALUE_SOURCE), "orders!amount");

    // Turning the widget into a page counter blanks what no longer applies.
    EXPECT_EQ(sm_prop_set_int(widget, PR_RW_VALUE, RW_VALUE_PAGE_COUNTER), 0);
    // Going back to a sum makes the source readable again and shows that the old text and context
    // were really dropped, not just hidden.
    EXPECT_EQ(sm_prop_set_int(widget, PR_RW_VALUE, RW_VALUE_SUM), 0);
    EXPECT_STREQ(sm_prop_get_str(widget, PR_RW_VALUE_SOURCE), "");
    EXPECT_EQ(sm_prop_get_int(widget, PR_RW_CONTEXT), RW_CONTEXT_UNSET);

    EXPECT_EQ(sm_prop_set_int(label, PR_RW_PLACEMENT, 3), 0);
    EXPECT_EQ(sm_prop_get_int(label, PR_RW_PLACEMENT), 3);
    // Labels keep placement in the same kind of entry, so the reader used for widgets works on
    // them too.
    EXPECT_EQ(rw_placement_read(&screen->texts->header).placement, 3);
}

TEST_F(RwPropsTest, ShortAndDamagedEntriesReadAsFarAsTheyGo) {
    // The data is what follows the record's first two bytes: placement, value and context in two
    // bytes each, then the texts. Whatever is cut off reads as its default.
    const struct {
        const char* what;
        std::vector<uint8_t> data;
        int placement, value, context;
        const char* source;
    } cases[] = {
        {"length below 3", {}, 0, 0, RW_CONTEXT_UNSET, ""},
        {"placement only", {0, 4}, 4, 0, RW_CONTEXT_UNSET, ""},
        {"unterminated text", {0, 1, 0, 2, 0, 7, 'a', 'b'}, 1, 2, 7, "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::ScreenPtr screen = ost_test::ScreenBuilder("rep", 5, 40).field("f", 1, 1, 5).build();
        ScreenObject* widget = &screen->elements[0]->field->header;
        // With empty data no entry is put, so that row reads a widget without one.
        if (!c.data.empty()) {
            ASSERT_EQ(edit_put(&widget->ext, RW_PLACEMENT_CODE, c.data.data(), static_cast<int>(c.data.size())), 0);
        }
        const RwPlacementEntry entry = rw_placement_read(widget);
        EXPECT_EQ(entry.placement, c.placement);
        EXPECT_EQ(entry.value, c.value);
        EXPECT_EQ(entry.context, c.context);
        // The text "ab" has no zero byte, so reading must stop at the end of the record.
        EXPECT_EQ(entry.source, c.source);
    }
}

}  // namespace
