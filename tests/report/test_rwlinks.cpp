// Links of list and sum widgets to component objects, and the totals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/rwlinks.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "screens/fieldindex.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_window.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::ReportBuilder;

// The report "sales": a detail printing Body (row 1) with two groups; the
// first group's footer prints Foot (row 3), where a sum and a list sit.
class RwLinksTest : public rw_test::RwTest {
protected:
    // The order matters: the screen must be saved before sm_r_window can open it, and screen_ must
    // be set before place can find a widget. The links tested are those of the opened screen, not
    // of the builder's objects, so the tests look objects up by name.
    void SetUp() override {
        RwTest::SetUp();
        library_ = ost_test::open_new_library(dir_.file("reports.lib"));
        ASSERT_GT(library_, 0);
        ReportBuilder b("sales", 6, 60);
        b.screen().label(1, 40, "<<Body").field("amount", 1, 10, 6).field("name", 1, 20, 6);
        b.screen().label(3, 40, "<<Foot").field("sum", 3, 10, 8).field("names", 3, 20, 6).array(3, 0, 8);
        // named carries an amount edit as an attribute, so its total is stored as edited text such
        // as 1,234.50, while sum shows plain digits.
        b.screen().field("named", 4, 10, 8).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data());
        b.screen().field("other", 5, 10, 8);
        RwObject* report = b.report("r");
        RwObject* format = b.format(report);
        rw_cobj_set_name(format, "f");
        RwObject* detail = b.detail(format, 4, 15, "select 1");
        rw_cobj_set_name(detail, "d");
        b.statement(detail, 0, 20, "Body");
        RwObject* region = b.group(detail, "region");
        rw_cobj_set_name(region, "g_region");
        b.statement(region, 2, 20, "Foot");
        RwObject* city = b.group(detail, "city");
        rw_cobj_set_name(city, "g_city");
        b.save(library_, "sales");
        ASSERT_EQ(sm_r_window("sales", 0, 0), 0);
        screen_ = scr_current();
        // sum and names leave both link names empty, so their objects must follow from where the
        // widget sits in the layout; named states both by name.
        place("sum", RW_VALUE_SUM, "amount", "", "");
        place("names", RW_VALUE_LIST, "name", "", "");
        place("named", RW_VALUE_SUM, "amount", "f", "g_city");
        place("other", RW_VALUE_SCREEN, "", "", "");
    }
    // Writes a whole placement entry, so a second call for a widget replaces both link names. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void place(const char* widget, int value, const char* source, const char* init, const char* update) {
        RwPlacementEntry entry;
        entry.value = value;
        entry.source = source;
        entry.initialize_in = init;
        entry.update_in = update;
        ASSERT_EQ(rw_placement_write(&field(widget)->header, entry), 0);
    }
    FieldRecord* field(const char* name) { return scr_field_by_name(name, screen_); }
    RwObject* object(const char* name) {
        RwObject* found = nullptr;
        find(rw_tree_root(screen_), name, &found);
        return found;
    }
    // Searches depth first: an object, then its children, then the next in the chain. The loop's
    // test of *found stops every level once a name matches, so the first match stays. An object
    // may have no name, hence the null check.
    static void find(RwObject* list, const char* name, RwObject** found) {
        for (RwObject* o = list; o != nullptr && *found == nullptr; o = o->next) {
            if (o->name != nullptr && std::string(o->name) == name) *found = o;
            for (RwObject* child : o->list) find(child, name, found);
        }
    }
    // Looks at the first link only. An empty result reads (none) and an unnamed object reads as an
    // empty string, so a failed check tells the two apart.
    static std::string name_of(const std::vector<RwObject*>& links) {
        return links.empty() ? "(none)" : links.front()->name != nullptr ? links.front()->name : "";
    }
    std::string value(const char* name, int occurrence) {
        char buffer[64] = {};
        sm_o_getfield(buffer, field(name)->elements[0].field_number, occurrence);
        return buffer;
    }
    void put(const char* name, const char* text) { sm_o_putfield(field(name)->elements[0].field_number, 1, text); }

    ost_test::TempDir dir_;
    int library_ = 0;
    ScreenRecord* screen_ = nullptr;
};

TEST_F(RwLinksTest, WidgetsToObjects) {
    const struct {
        const char* widget;
        int which;
        const char* want;
    } cases[] = {
        {"sum", PR_RW_INITIALIZE_IN, "g_region"},   // the group whose footer prints its area
        {"sum", PR_RW_UPDATE_IN, "d"},              // a sum follows the group's detail
        {"names", PR_RW_INITIALIZE_IN, "g_region"},
        {"names", PR_RW_UPDATE_IN, "g_city"},       // a list follows the next group
        {"named", PR_RW_INITIALIZE_IN, "f"},
        {"named", PR_RW_UPDATE_IN, "g_city"},
        {"other", PR_RW_INITIALIZE_IN, "(none)"},   // not a list or sum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.widget) + " " + std::to_string(c.which));
        EXPECT_EQ(name_of(rw_links_of_widget(0, field(c.widget), c.which)), c.want);
    }
    EXPECT_EQ(scr_current(), screen_);   // the form opened for the call is gone again

    // An empty update-in on a widget initialised by a format follows its first detail.
    place("named", RW_VALUE_SUM, "amount", "f", "");
    EXPECT_EQ(name_of(rw_links_of_widget(0, field("named"), PR_RW_UPDATE_IN)), "d");
}

TEST_F(RwLinksTest, ObjectsToWidgetsAndTotals) {
    // The lookup in reverse: the comparison also fixes the order, sum before names. named is
    // absent because it is initialised in f.
    std::vector<FieldRecord*> widgets = rw_links_of_object(0, object("g_region"), PR_RW_INITIALIZE_IN);
    EXPECT_EQ(widgets, (std::vector<FieldRecord*>{field("sum"), field("names")}));

    // 99 makes the reset visible. With 1 as last argument the call initialises the widgets linked
    // to the object; with 0 it adds the current source value to those updated in it, so 12 and 5
    // give 17.
    put("sum", "99");
    rw_totals_update(0, object("g_region"), 1);
    EXPECT_EQ(value("sum", 1), "0");
    for (const char* amount : {"12", "5"}) {
        put("amount", amount);
        rw_totals_update(0, object("d"), 0);
    }
    EXPECT_EQ(value("sum", 1), "17");
    // The sum is picked by its initialising object and its field number: 17 - 7 = 10.
    rw_totals_subtract(0, object("g_region"), field("sum")->elements[0].field_number, "7");
    EXPECT_EQ(value("sum", 1), "10");

    // For a list, an update fills the next occurrence instead of adding, so ann lands in 1 and bob
    // in 2.
    for (const char* name : {"ann", "bob"}) {
        put("name", name);
        rw_totals_update(0, object("g_city"), 0);
    }
    EXPECT_EQ(value("names", 1), "ann");
    EXPECT_EQ(value("names", 2), "bob");
    rw_totals_update(0, object("g_region"), 1);
    EXPECT_EQ(value("names", 1), "");
}

TEST_F(RwLinksTest, ASumWithAnAmountEditIsWrittenThroughIt) {
    rw_totals_update(0, object("f"), 1);
    EXPECT_EQ(value("named", 1), "    0.00");
    // 1000 + 234.5 = 1234.5, which the edit turns into 1,234.50, all eight columns of the field;
    // taking off 34.5 then leaves 1,200.00.
    for (const char* amount : {"1000", "234.5"}) {
        put("amount", amount);
        rw_totals_update(0, object("g_city"), 0);
    }
    EXPECT_EQ(value("named", 1), "1,234.50");
    rw_totals_subtract(0, object("f"), field("named")->elements[0].field_number, "34.5");
    EXPECT_EQ(value("named", 1), "1,200.00");
}

}  // namespace
