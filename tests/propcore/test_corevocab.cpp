// The core property vocabulary as the screen manager's start-up registers it:
// its name table, and the handlers shared by several object kinds together
// with the families of selection groups, table views and synchronised groups
// and the application's identity and bundle limit, reached from C and Zel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/selgroup.h"
#include "interaction/syncgroup.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objcopy.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/symconst.h"
#include "screens/tabdeck.h"
#include "screens/tableview.h"
#include "sm_bundle.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "support/recordhooks.h"

using core_test::CoreScreen;
using ost_test::ScreenBuilder;
using core_test::prop;

namespace {

// ---- The name table ------------------------------------------------------------------------

TEST(CoreNames, SortedWithoutDuplicatesAndCounted) {
    // The table has no length of its own: a row with a null name ends it, and every walk over it
    // here stops there.
    const PropName* names = pr_core_names();
    std::set<int> ids;
    int count = 0;
    // Strict strcmp order between neighbours proves two things at once: the names are sorted, and
    // no name occurs twice, since equal names would compare as 0. The first row has no
    // predecessor, hence the check on count.
    for (const PropName* n = names; n->name != nullptr; ++n, ++count) {
        ids.insert(n->id);
        if (count > 0) {
            EXPECT_LT(std::strcmp(names[count - 1].name, n->name), 0) << n->name;
        }
    }
    // Names outnumber ids by 391 - 369 = 22, because an alias is a further row with an id already
    // in the table. A new property raises both numbers, a new alias only the first.
    EXPECT_EQ(count, 391);
    EXPECT_EQ(ids.size(), 369u);
    // A std::set is ordered, so its first and last elements are the lowest and highest id in use.
    EXPECT_EQ(*ids.begin(), 1);
    EXPECT_EQ(*ids.rbegin(), 3209);
}

TEST(CoreNames, NamesAndAliasesReachTheirIds) {
    // This is a plain TEST without the CoreScreen fixture, so it has to start the screen manager
    // itself before looking names up through the public call.
    core_test::start_screen_manager();
    struct Case {
        const char* name;
        int id;
    };
    // Most rows come in pairs that must give the same id, such as tooltip and tooltip_text with
    // 66. The two disable_new_menu spellings differ just in the case of one letter and must both
    // be found.
    const Case cases[] = {
        {"memo1", 1},           {"memo9", 9},           {"fg_color_name", 11},  {"font_name", 25},
        {"tooltip", 66},        {"tooltip_text", 66},   {"help_screen", 62},    {"ixo_help_screen", 62},
        {"chart_3d", 178},      {"form_3d", 178},       {"three_d", 178},       {"value_source", 172},
        {"y_value_source", 172}, {"y_axis_minimum", 270}, {"y1_axis_minimum", 270}, {"data_mask", 318},
        {"edit_mask", 318},     {"drop_down_init", 153}, {"initialization", 153}, {"mouse_form_name", 162},
        {"mouse_screen_name", 162}, {"pane_form", 454}, {"pane_screen", 454},   {"max_occurrences", 114},
        {"max_bundles", 370},   {"widget_type", 357},   {"ixo70_disable_new_menu_Style", 522},
        {"ixo70_disable_new_menu_style", 522}, {"old_ax_initialize", 3209}, {"currency_symbol", 341},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sm_prop_name_to_id(c.name), c.id);
    }
    // An unknown name gives -1, which no property can have, as the lowest id in the table is 1.
    EXPECT_EQ(sm_prop_name_to_id("no_such_property"), -1);
}

// Every PR_ constant that names a core property holds that property's id.
TEST(CoreNames, SymbolicConstantsAgree) {
    // The constants carry their values as text, so the ids are turned into text for the comparison
    // further down.
    std::map<std::string, std::string> constants;
    for (const SymbolicConstant& row : sym_const_rows()) constants[row.name] = row.value;
    int checked = 0;
    for (const PropName* n = pr_core_names(); n->name != nullptr; ++n) {
        std::string key = "PR_";
        // For example fg_color_name becomes PR_FG_COLOR_NAME. The cast to unsigned char is needed
        // because toupper is undefined for negative values, which a plain char can hold.
        for (const char* p = n->name; *p != '\0'; ++p) key += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
        auto it = constants.find(key);
        // A property without a constant is passed over, so this test does not notice a constant
        // that is missing or misspelt; it catches wrong values.
        if (it == constants.end()) continue;
        ++checked;
        EXPECT_EQ(it->second, std::to_string(n->id)) << key;
    }
    // Without this floor the test would pass with nothing compared, for instance if the key were
    // built wrongly and no lookup succeeded.
    EXPECT_GT(checked, 300);
}

// ---- Identity ----------------------------------------------------------------------------------

TEST_F(CoreScreen, WidgetTypesOfEveryKind) {
    struct Case {
        const char* what;
        ObjectId id;
        int want;
    };
    // The rows are built inside the test body because the ids come from the fixture's screen.
    // Named objects are looked up by name, boxes and static labels by their position. The four
    // boxes share one lookup yet report four different types.
    const Case cases[] = {
        {"application", PR_APPLICATION, 106},
        {"screen", screen_id(), 100},
        {"text", widget("qty"), 0},
        {"dynamic label", widget("dyn"), 1},
        {"radio button", widget("radio1"), 6},
        {"list box", widget("list"), 9},
        {"tab card", widget("card1"), 22},
        {"group", group_id("colours"), 101},
        {"table view", view_id("orders"), 104},
        {"sync group", sync_id("rows"), 105},
        {"box without kind flags", box_id(0), 14},
        {"box", box_id(1), 13},
        {"layout area", box_id(2), 18},
        {"tab deck", box_id(3), 23},
        {"static label", label_id(0), 102},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A valid id is positive. Checking it first keeps a failed lookup from showing up as a
        // puzzling wrong widget type.
        ASSERT_GT(c.id, 0);
        EXPECT_EQ(sm_prop_get_int(c.id, prop("widget_type")), c.want);
    }
    // The type can be read but not set: the refusal is PR_E_NO_SET, not the PR_E_PROP given where
    // an object lacks the property.
    EXPECT_EQ(sm_prop_set_int(widget("qty"), prop("widget_type"), 3), PR_E_NO_SET);
}

TEST_F(CoreScreen, IdReadsTheCId) {
    const ObjectId qty = widget("qty");
    EXPECT_EQ(sm_prop_get_int(qty, prop("id")), qty);
    EXPECT_EQ(sm_prop_get_int(group_id("colours"), prop("id")), group_id("colours"));
    // Zel's ids are its own; the property answers the C interface's.
    ASSERT_EQ(zel("note = qty->id"), 0);
    // Zel results are checked by assigning them to the field note and reading its text, so numbers
    // are compared as strings.
    EXPECT_EQ(field_text("note"), std::to_string(qty));
}

// ---- Attribute rows --------------------------------------------------------------------------------

TEST_F(CoreScreen, AttributeRowsByKindAndMask) {
    struct Case {
        const char* what;
        ObjectId id;
        const char* property;
        int want_set;
    };
    // The memo rows show one property served by six kinds of object. The function rows show that a
    // kind alone does not decide: a text has an entry function and a dynamic label does not,
    // though both are widgets.
    const Case cases[] = {
        {"screen memo", screen_id(), "memo3", 0},
        {"widget memo", widget("qty"), "memo1", 0},
        {"group memo", group_id("colours"), "memo9", 0},
        {"table view memo", view_id("orders"), "memo2", 0},
        {"sync group memo", sync_id("rows"), "memo4", 0},
        {"label memo", label_id(0), "memo5", 0},
        {"entry function of a text", widget("qty"), "entry_function", 0},
        {"entry function of a dynamic label", widget("dyn"), "entry_function", PR_E_PROP},
        {"card entry function of a card", widget("card1"), "card_entry_func", 0},
        {"card entry function of a text", widget("qty"), "card_entry_func", PR_E_PROP},
        {"screen exit function", screen_id(), "exit_function", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = prop(c.property);
        EXPECT_EQ(sm_prop_set_str(c.id, id, "some_text"), c.want_set);
        // Where the property applies, the value must survive a full round: set, read back, cleared
        // with an empty string and read as empty. Where it does not, the refusal is all there is
        // to check.
        if (c.want_set == 0) {
            EXPECT_STREQ(sm_prop_get_str(c.id, id), "some_text");
            EXPECT_EQ(sm_prop_set_str(c.id, id, ""), 0);
            EXPECT_STREQ(sm_prop_get_str(c.id, id), "");
        }
    }
    // The screen's exit function is attribute 7, a widget's 50.
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("exit_function"), "leave"), 0);
    // record() looks at the stored attribute directly, past the property layer. Reading the
    // property back could not tell whether the value went to the right attribute number for this
    // kind of object.
    EXPECT_STREQ(record(screen(), 7).c_str(), "leave");
    ASSERT_EQ(sm_prop_set_str(widget("qty"), prop("exit_function"), "qty_out"), 0);
    EXPECT_STREQ(record(obj_of(widget("qty")), 50).c_str(), "qty_out");
}

TEST_F(CoreScreen, CommentsByIndex) {
    const ObjectId qty = widget("qty");
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("comments"), 1, "first"), 0);
    ASSERT_EQ(sm_prop_set_m_str(qty, prop("comments"), 2, "second"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(qty, prop("comments"), 2), "second");
    // Index 0 reads the same line as index 1.
    EXPECT_STREQ(sm_prop_get_m_str(qty, prop("comments"), 0), "first");
    // A line past the last one in use is stored after it: the lines stay
    // without gaps, and the place asked for reads empty.
    const ObjectId total = widget("total");
    ASSERT_EQ(sm_prop_set_m_str(total, prop("comments"), 1, "one"), 0);
    ASSERT_EQ(sm_prop_set_m_str(total, prop("comments"), 3, "three"), 0);
    EXPECT_STREQ(sm_prop_get_m_str(total, prop("comments"), 2), "three");
    EXPECT_STREQ(sm_prop_get_m_str(total, prop("comments"), 3), "");
}

TEST_F(CoreScreen, ComponentSystemWithoutProviders) {
    // No component system has registered: none is current, and none can be
    // chosen.
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("current_component_system")), 0);
    // The refused set must leave the current value alone, which the second read confirms.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("current_component_system"), 2), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("current_component_system")), 0);
}

// ---- Names --------------------------------------------------------------------------------------------

int g_rename_events = 0;
// Stands in for the event hook. The hook receives other events too, so only renames are counted;
// the result is 0 for all of them.
int count_renames(int event, int, void*) {
    if (event == RW_EV_RENAME) ++g_rename_events;
    return 0;
}

TEST_F(CoreScreen, NameSetting) {
    const ObjectId qty = widget("qty");
    // The hook is global, so it is put back at the end. The checks in between are EXPECTs, which
    // do not leave the test early and skip that step.
    const RwEventHook saved = rw_event_hook;
    rw_event_hook = count_renames;
    g_rename_events = 0;
    struct Case {
        const char* what;
        const char* name;
        int want;
    };
    // The rows run in order on the same widget. Five refusals come first and the one good name
    // last, so a single rename event must follow from all six. Widgets and groups share one set of
    // names: a widget cannot take the name of either. Dollar sign, dot, underscore and digits are
    // accepted after the first letter.
    const Case cases[] = {
        {"another widget's name", "total", PR_E_PROP_VAL},
        {"a group's name", "colours", PR_E_PROP_VAL},
        {"a leading digit", "9lives", PR_E_PROP_VAL},
        {"a blank", "two words", PR_E_PROP_VAL},
        {"32 characters", "abcdefghijklmnopqrstuvwxyzabcdef", PR_E_PROP_VAL},
        {"punctuation allowed", "q$ty.new_1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_str(qty, prop("name"), c.name), c.want);
    }
    EXPECT_STREQ(sm_prop_get_str(qty, prop("name")), "q$ty.new_1");
    // One event for six attempts shows that a refused name raises none.
    EXPECT_EQ(g_rename_events, 1);
    // The same name again: equal values, no setter call.
    EXPECT_EQ(sm_prop_set_str(qty, prop("name"), "q$ty.new_1"), 0);
    EXPECT_EQ(g_rename_events, 1);
    // The name index follows.
    EXPECT_EQ(sm_prop_id_widget(PR_CURSCREEN, "q$ty.new_1"), qty);
    rw_event_hook = saved;
}

// One call of the chart hook as it came in. The object is a borrowed pointer, kept for comparing
// with the widget's record.
struct ChartCall {
    int operation;
    int value;
    void* object;
};
// record_chart is a free function and cannot capture a test's locals, so its log lives here and
// has to be cleared before use.
std::vector<ChartCall> g_chart_calls;
void record_chart(int operation, int value, void* object) { g_chart_calls.push_back({operation, value, object}); }

TEST_F(CoreScreen, ARenamedWidgetIsToldToCharts) {
    const ObjectId qty = widget("qty");
    const ChartHook saved = pi_chart_hook();
    pi_chart_hook() = record_chart;
    g_chart_calls.clear();
    ASSERT_EQ(sm_prop_set_str(qty, prop("name"), "amount"), 0);
    // The hook is restored before the log is examined, because a failing ASSERT there returns from
    // the test at once.
    pi_chart_hook() = saved;
    ASSERT_EQ(g_chart_calls.size(), 1u);
    EXPECT_EQ(g_chart_calls[0].operation, 2);
    EXPECT_EQ(g_chart_calls[0].value, 1);
    EXPECT_EQ(g_chart_calls[0].object, obj_of(qty));
}

TEST_F(CoreScreen, ANewTooltipIsToldToThePresentationLayer) {
    ost_test::ControlRecorder recorder;
    const ObjectId qty = widget("qty");
    // The notice lives only during the call: its contents are read there.
    std::vector<PrObjectNotice> notices;
    recorder.on_call([&](const ost_test::ControlCall& call) {
        // The data pointer is cast only for operation 3081; other operations may pass something
        // else. The notice is copied by value, which is what lets it be checked after the call has
        // returned.
        if (call.operation == 3081) notices.push_back(*static_cast<const PrObjectNotice*>(call.data));
    });
    ASSERT_EQ(sm_prop_set_str(qty, prop("tooltip"), "How many"), 0);
    const std::vector<ost_test::ControlCall> calls = recorder.calls_of(3081);
    // Exactly one call is required, so a notice sent twice fails as well as one not sent.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value, 3138);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].kind, OBJ_KIND_WIDGET);
    EXPECT_EQ(notices[0].object, obj_of(qty));
}

// ---- Tab stops ------------------------------------------------------------------------------------------

TEST_F(CoreScreen, TabStopPairs) {
    const ObjectId qty = widget("qty");
    ASSERT_EQ(sm_prop_set_str(qty, prop("next_tab_stop"), "total"), 0);
    ASSERT_EQ(sm_prop_set_str(qty, prop("alt_next_tab_stop"), "price"), 0);
    // Both names share one attribute, joined by a bar with the first stop in front.
    EXPECT_EQ(record(obj_of(qty), 4), "total|price");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("next_tab_stop")), "total");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("alt_next_tab_stop")), "price");
    // Clearing the first stop of "total|price" leaves "price" with no bar. A lone name is read as
    // the first stop, so the former alternate moves up and the alternate reads empty.
    ASSERT_EQ(sm_prop_set_str(qty, prop("next_tab_stop"), ""), 0);
    EXPECT_EQ(record(obj_of(qty), 4), "price");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("alt_next_tab_stop")), "");
    EXPECT_STREQ(sm_prop_get_str(qty, prop("next_tab_stop")), "price");
    // The previous-stop pair lives in its own record; a group has them too.
    ASSERT_EQ(sm_prop_set_str(group_id("colours"), prop("alt_prev_tab_stop"), "qty"), 0);
    // The alternate was set with no first stop beside it, and again the record holds the bare name
    // without a bar.
    EXPECT_EQ(record(obj_of(group_id("colours")), 49), "qty");
    // A name of 253 characters is refused with PR_E_ERROR, unlike an overlong memo, which gives
    // PR_E_RANGE.
    EXPECT_EQ(sm_prop_set_str(qty, prop("next_tab_stop"), std::string(253, 'a').c_str()), PR_E_ERROR);
}

// ---- Data type --------------------------------------------------------------------------------------------

TEST_F(CoreScreen, DataType) {
    const ObjectId qty = widget("qty");
    // With no data type stored, c_type still answers, with 9999, while precision does not apply at
    // all.
    EXPECT_EQ(sm_prop_get_int(qty, prop("c_type")), 9999);
    EXPECT_EQ(sm_prop_get_int(qty, prop("precision")), PR_E_PROP);
    // Choosing type 9 also sets up its companions: precision starts at 2 and sign at 1.
    ASSERT_EQ(sm_prop_set_int(qty, prop("c_type"), 9), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("precision")), 2);
    EXPECT_EQ(sm_prop_get_int(qty, prop("sign")), 1);
    ASSERT_EQ(sm_prop_set_int(qty, prop("sign"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("sign")), 0);
    // precision up to the display length less 1 (qty is 5 long).
    EXPECT_EQ(sm_prop_set_int(qty, prop("precision"), 5), PR_E_RANGE);
    // The length is 5, so 4 is the highest precision allowed and 5 the first one refused.
    EXPECT_EQ(sm_prop_set_int(qty, prop("precision"), 4), 0);
    // Types below 9 have no sign; 9999 removes the record.
    ASSERT_EQ(sm_prop_set_int(qty, prop("c_type"), 7), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("precision")), 0);
    EXPECT_EQ(sm_prop_get_int(qty, prop("sign")), PR_E_PROP);
    ASSERT_EQ(sm_prop_set_int(qty, prop("c_type"), 9999), 0);
    EXPECT_EQ(record(obj_of(qty), 16), "<none>");
    // Groups take precision up to 15; tab cards have no data type.
    ASSERT_EQ(sm_prop_set_int(group_id("colours"), prop("c_type"), 10), 0);
    EXPECT_EQ(sm_prop_set_int(group_id("colours"), prop("precision"), 15), 0);
    EXPECT_EQ(sm_prop_get_int(widget("card1"), prop("c_type")), PR_E_PROP);
}

// ---- Groups, table views, synchronised groups ---------------------------------------------------------------

TEST_F(CoreScreen, GroupFamily) {
    const ObjectId colours = group_id("colours");
    const ObjectId sizes = group_id("sizes");
    struct Case {
        const char* what;
        ObjectId group;
        int value;
        int want;
        int reads;
    };
    // The rows depend on their order, since each read also shows what a refused set left behind.
    // The radio group stands at 0 when 2 is refused and still reads 0; the check boxes stand at 2
    // when 3 is refused and still read 2.
    const Case cases[] = {
        {"radio group to one", colours, 1, 0, 1},
        {"radio group to zero or one", colours, 0, 0, 0},
        {"radio group to any", colours, 2, PR_E_PROP_VAL, 0},
        {"check boxes to any", sizes, 2, 0, 2},
        {"out of range", sizes, 3, PR_E_PROP_VAL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(c.group, prop("num_of_selections"), c.value), c.want);
        EXPECT_EQ(sm_prop_get_int(c.group, prop("num_of_selections")), c.reads);
    }
    ASSERT_EQ(sm_prop_set_int(colours, prop("autotab"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(colours, prop("autotab")), 1);
    // The setting must reach the flag in the group's own record, not just read back through the
    // property.
    EXPECT_NE(static_cast<GroupRecord*>(obj_of(colours))->flags & GP_AUTOTAB, 0);
}

TEST_F(CoreScreen, MembersByIndex) {
    struct Case {
        const char* what;
        ObjectId object;
        std::vector<ObjectId> members;
    };
    // The members are listed in the order in which the indexes must return them, so the order is
    // tested along with the membership.
    const Case cases[] = {
        {"group", group_id("colours"), {widget("radio1"), widget("radio2")}},
        {"table view", view_id("orders"), {widget("qty"), widget("total")}},
        {"sync group", sync_id("rows"), {widget("col_a"), widget("col_b")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (size_t k = 0; k < c.members.size(); ++k) {
            // Members are counted from 1, the vector from 0.
            EXPECT_EQ(sm_prop_get_m_int(c.object, prop("member"), static_cast<int>(k + 1)), c.members[k]);
        }
        // The first index past the end, 3 for these pairs, gives -7.
        EXPECT_EQ(sm_prop_get_m_int(c.object, prop("member"), static_cast<int>(c.members.size() + 1)), -7);
    }
}

TEST_F(CoreScreen, SyncGroupSettings) {
    const ObjectId rows = sync_id("rows");
    // Zero stands for no limit and reads back as the largest 32-bit signed integer.
    ASSERT_EQ(sm_prop_set_int(rows, prop("max_occurrences"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(rows, prop("max_occurrences")), 2147483647);
    ASSERT_EQ(sm_prop_set_int(rows, prop("circular"), 1), 0);
    EXPECT_EQ(sm_prop_get_int(rows, prop("circular")), 1);
    EXPECT_EQ(sm_prop_set_int(rows, prop("array_size"), 0), PR_E_PROP_VAL);
    // At most the rows the arrays can show: col_a stands on line 11 of 24.
    EXPECT_EQ(sm_prop_set_int(rows, prop("array_size"), 15), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_int(rows, prop("array_size"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(rows, prop("array_size")), 2);
    // A synchronised group may not take a field's name either. The id stays good across the
    // rename, so the new name is read through the same id.
    EXPECT_EQ(sm_prop_set_str(rows, prop("name"), "qty"), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(rows, prop("name"), "lines"), 0);
    EXPECT_STREQ(sm_prop_get_str(rows, prop("name")), "lines");
}

TEST_F(CoreScreen, SyncGroupCountsItsLongestArray) {
    const ObjectId rows = sync_id("rows");
    ASSERT_EQ(sm_i_putfield("col_a", 2, "a"), 0);
    // The last occurrence filled is 2 in col_a and 3 in col_b; the group reports the larger. The
    // count follows from the data and cannot be set.
    ASSERT_EQ(sm_i_putfield("col_b", 3, "b"), 0);
    EXPECT_EQ(sm_prop_get_int(rows, prop("num_occurrences")), 3);
    EXPECT_EQ(sm_prop_set_int(rows, prop("num_occurrences"), 1), PR_E_NO_SET);
    ASSERT_EQ(sm_prop_set_int(rows, prop("scroll_increment"), 2), 0);
    EXPECT_EQ(sm_prop_get_int(rows, prop("scroll_increment")), 2);
    // A member's own scrolling settings are the group's.
    EXPECT_EQ(sm_prop_set_int(widget("col_a"), prop("scroll_increment"), 1), PR_E_PROP);
    EXPECT_EQ(sm_prop_set_int(widget("col_a"), prop("array_size"), 2), PR_E_PROP);
}

TEST_F(CoreScreen, GroupFlagsAndSelections) {
    const ObjectId colours = group_id("colours");
    // This points at the live record, so the flags read through it reflect each property set
    // below.
    auto* g = static_cast<GroupRecord*>(obj_of(colours));
    for (const char* name : {"valided", "mdt"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(sm_prop_set_int(colours, prop(name), 1), 0);
        EXPECT_EQ(sm_prop_get_int(colours, prop(name)), 1);
    }
    // Both bits must be on together, which shows that setting mdt did not wipe out valided.
    EXPECT_EQ(g->flags & (GP_VALIDATED | GP_MODIFIED), GP_VALIDATED | GP_MODIFIED);
    ASSERT_EQ(sm_prop_set_int(colours, prop("mdt"), 0), 0);
    EXPECT_EQ(g->flags & GP_MODIFIED, 0);
    // The selected items: none of the check boxes yet.
    EXPECT_EQ(sm_prop_get_int(group_id("sizes"), prop("num_occurrences")), 0);
    EXPECT_EQ(sm_prop_set_int(group_id("sizes"), prop("num_occurrences"), 1), PR_E_NO_SET);
}

TEST_F(CoreScreen, AnAttributeTooLongIsOutOfRange) {
    const ObjectId qty = widget("qty");
    EXPECT_EQ(sm_prop_set_str(qty, prop("memo1"), std::string(300, 'm').c_str()), PR_E_RANGE);
    // The text is refused as a whole: nothing shortened to fit is stored.
    EXPECT_STREQ(sm_prop_get_str(qty, prop("memo1")), "");
}

// ---- Tab cards and XML tags ---------------------------------------------------------------------------------

TEST_F(CoreScreen, CardMembership) {
    const ObjectId inner = widget("inner");
    const ObjectId outside = widget("qty");
    // The property answers with the card's object id, or 0 for a widget that is on no card.
    EXPECT_EQ(sm_prop_get_int(inner, prop("card")), widget("card1"));
    EXPECT_EQ(sm_prop_get_int(outside, prop("card")), 0);
    struct Case {
        const char* what;
        ObjectId object;
        ObjectId card;
        int want;
    };
    // The rows run in order and inner starts on card1. The refusals come first, then inner moves
    // to card2 and is detached by passing 0. A target that is no card gives an object type error,
    // while a proper card that the widget does not lie within gives a value error.
    const Case cases[] = {
        {"outside the deck", outside, widget("card1"), PR_E_PROP_VAL},
        {"not a card", inner, widget("total"), PR_E_OBJ_TYPE},
        {"a card itself", widget("card2"), widget("card1"), PR_E_NO_SET},
        {"to the other card", inner, widget("card2"), 0},
        {"detached", inner, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_prop_set_int(c.object, prop("card"), static_cast<int>(c.card)), c.want);
    }
    EXPECT_EQ(sm_prop_get_int(inner, prop("card")), 0);
    // The driver hears of a detach: the old card's members, then the object.
    ASSERT_EQ(sm_prop_set_int(inner, prop("card"), static_cast<int>(widget("card1"))), 0);
    ost_test::ControlRecorder recorder;
    ASSERT_EQ(sm_prop_set_int(inner, prop("card"), 0), 0);
    std::vector<int> operations;
    for (const ost_test::ControlCall& call : recorder.calls_of(5376)) operations.push_back(call.value);
    // The comparison covers order as well as content: value 6 must come before value 7.
    EXPECT_EQ(operations, (std::vector<int>{6, 7}));
    // An attach tells the card's members. (No window geometry: the places on
    // the character screen decide.)
    recorder.clear();
    recorder.answer(XI_OBJ_RECT, -1);
    ASSERT_EQ(sm_prop_set_int(inner, prop("card"), static_cast<int>(widget("card2"))), 0);
    const std::vector<ost_test::ControlCall> attach = recorder.calls_of(5376);
    ASSERT_EQ(attach.size(), 1u);
    EXPECT_EQ(attach[0].value, 6);
    // The card's record, as the screen manager's own card notices carry it.
    EXPECT_EQ(attach[0].data, tab_card_ext(static_cast<FieldRecord*>(obj_of(widget("card2")))));
}

TEST_F(CoreScreen, XmlTags) {
    const ObjectId dyn = widget("dyn");
    struct Case {
        const char* tag;
        int want;
    };
    // A tag may start with a letter, an underscore or a colon; digits, dots and hyphens may
    // follow, but a digit may not lead and blanks are refused. An empty tag is accepted.
    const Case cases[] = {
        {"order-line.v2", 0}, {"_x", 0}, {":ns:tag", 0}, {"1abc", PR_E_PROP_VAL}, {"a b", PR_E_PROP_VAL},
        {"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(sm_prop_set_str(dyn, prop("xml_tag"), c.tag), c.want);
    }
    ASSERT_EQ(sm_prop_set_str(dyn, prop("xml_tag"), "line"), 0);
    EXPECT_EQ(record(obj_of(dyn), 122), "line");
    // A push button has no XML tag.
    EXPECT_EQ(sm_prop_set_str(widget("ok"), prop("xml_tag"), "line"), PR_E_PROP);
}

// ---- The application ------------------------------------------------------------------------------------------

TEST_F(CoreScreen, MaxBundlesKeepsTheNewest) {
    // With five bundles and a limit of 3, the two oldest, b1 and b2, have to go at the moment the
    // limit is set.
    for (const char* name : {"b1", "b2", "b3", "b4", "b5"}) ASSERT_EQ(sm_create_bundle(name), 0);
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("max_bundles"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("max_bundles")), 3);
    EXPECT_EQ(sm_is_bundle("b2"), 0);
    EXPECT_NE(sm_is_bundle("b3"), 0);
    EXPECT_NE(sm_is_bundle("b5"), 0);
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, prop("max_bundles"), 0), PR_E_RANGE);
    EXPECT_EQ(sm_prop_get_int(PR_APPLICATION, prop("max_bundles")), 3);
    // The limit and the bundles belong to the application, not to the screen, so the test raises
    // the limit again and frees the three survivors itself.
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, prop("max_bundles"), 10), 0);
    for (const char* name : {"b3", "b4", "b5"}) sm_free_bundle(name);
}

// ---- From Zel ---------------------------------------------------------------------------------------------------

TEST_F(CoreScreen, ZelReadsAndSetsCoreProperties) {
    // The value set from Zel must be seen from C, and the precision of 2 that comes with type 9
    // must be seen from Zel: both work on the same data.
    ASSERT_EQ(zel("qty->c_type = 9"), 0);
    EXPECT_EQ(sm_prop_get_int(widget("qty"), prop("c_type")), 9);
    ASSERT_EQ(zel("note = qty->precision"), 0);
    EXPECT_EQ(field_text("note"), "2");
    ASSERT_EQ(zel("note = card1->widget_type"), 0);
    EXPECT_EQ(field_text("note"), "22");
}

}  // namespace

namespace {

// One widget of each type the core vocabulary serves, read by property name
// and by id from C and from Zel.
TEST_F(CoreScreen, EveryWidgetTypeByNameAndId) {
    // This test replaces the fixture's usual screen with its own, where each field is named after
    // its widget type and stands on a line of its own.
    ScreenBuilder b("types", 24, 80);
    const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20};
    for (int k = 0; k < static_cast<int>(std::size(types)); ++k) {
        b.field("w" + std::to_string(types[k]), k + 1, 1, 8).widget(types[k]);
    }
    b.link("w21", 20, 1);
    use(b);
    struct Case {
        const char* name;
        int reported;
    };
    // The type given to the builder and the one reported agree except for w13, which reports 19.
    const Case cases[] = {
        {"w0", 0},  {"w1", 1},   {"w2", 2},   {"w3", 3},   {"w4", 4},   {"w5", 5},   {"w6", 6},   {"w7", 7},
        {"w8", 8},  {"w9", 9},   {"w10", 10}, {"w11", 11}, {"w12", 12}, {"w13", 19}, {"w20", 20}, {"w21", 21},
    };
    const int memo = sm_prop_name_to_id("memo2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectId id = widget(c.name);
        ASSERT_GT(id, 0);
        EXPECT_EQ(sm_prop_get_int(id, prop("widget_type")), c.reported);
        EXPECT_EQ(sm_prop_set_str(id, memo, c.name), 0);
        // The set used the id found by name and the read uses the literal 2, so both must lead to
        // the same property.
        EXPECT_STREQ(sm_prop_get_str(id, 2), c.name);
        // w0 doubles as the place where Zel leaves each result; its old content does not matter,
        // as it is overwritten before each check.
        EXPECT_EQ(zel((std::string("w0 = ") + c.name + "->widget_type").c_str()), 0);
        EXPECT_EQ(field_text("w0"), std::to_string(c.reported));
    }
}

}  // namespace
