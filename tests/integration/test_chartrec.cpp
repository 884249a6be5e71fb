// Chart boxes: the settings record in its screen-file form, copying and
// deleting chart boxes, and the chart properties through the property
// interface with their translation, availability, data-set following,
// defaults and validation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "integration/chartrec.h"
#include "props/corevocab.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_lib.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_prop.h"
#include "sm_window.h"
#include "support/newlibrary.h"
#include "support/recordhooks.h"
#include "support/tempdir.h"
#include "xml_fixture.h"

namespace xml_test {
namespace {

using Bytes = std::vector<uint8_t>;

// One entry of a record: length, code, payload.
Bytes entry(int code, const Bytes& payload) {
    // The length counts its own two bytes and the code besides the payload, high byte first. The
    // text "Sales" has 6 bytes with its zero, so its entry starts 00 09.
    Bytes out{static_cast<uint8_t>((payload.size() + 3) >> 8), static_cast<uint8_t>((payload.size() + 3) & 0xFF),
              static_cast<uint8_t>(code)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
Bytes text(std::string_view s) {
    Bytes out(s.begin(), s.end());
    // The closing zero is part of the payload and is counted in the entry's length.
    out.push_back(0);
    return out;
}
// Two bytes, high byte first: 300 becomes 01 2C.
Bytes number(int n) { return {static_cast<uint8_t>((n >> 8) & 0xFF), static_cast<uint8_t>(n & 0xFF)}; }
// A record of entries, with its total length in front.
Bytes record(const std::vector<Bytes>& entries) {
    // Two bytes are held free for the total, which is known only once the entries are in and which
    // counts itself. No entries give 00 02; one number entry of 5 bytes gives 00 07.
    Bytes out{0, 0};
    for (const Bytes& e : entries) out.insert(out.end(), e.begin(), e.end());
    out[0] = static_cast<uint8_t>(out.size() >> 8);
    out[1] = static_cast<uint8_t>(out.size() & 0xFF);
    return out;
}

// A bar chart of two data sets (internal codes).
Bytes bar_chart_record() {
    // Code 6 is the type, code 2 the sources "=1 2" and "qty" one after the other, each with its
    // zero. Code 14 holds a bar style for each data set, 38 and 39, and code 12 gives a legend to
    // the first set only.
    return record({entry(10, text("Sales")), entry(6, number(2)), entry(2, Bytes{'=', '1', ' ', '2', 0, 'q', 't', 'y', 0}),
                   entry(14, Bytes{0, 38, 0, 39}), entry(12, text("one"))});
}

// Helpers for building a screen around raw record bytes and for reaching its chart again, either
// as a box or as an object id for the property calls.
class ChartRecordTest : public XmlScreen {
protected:
    // A screen with a chart box of these record bytes (empty: a chart box
    // without a record) and a plain box.
    ObjectId chart_screen(const Bytes& bytes) {
        ost_test::ScreenBuilder b("charts", 24, 80);
        // The field that the second source of bar_chart_record names.
        b.field("qty", 1, 1, 6).widget(2).array(3);
        b.chart(2, 0, 12, 40, bytes);
        use(b);
        return chart_id();
    }
    // Gives the first chart box of the screen's list, or null. With two charts on a screen the
    // result depends on their order, so such a test has to walk the list itself.
    BoxObject* chart_box() const {
        for (BoxObject* b = screen_->boxes; b != nullptr; b = b->next)
            if ((b->flags & BOX_CHART) != 0) return b;
        return nullptr;
    }
    // Worked out anew from the current list at each call, so after a chart is deleted it gives the
    // id of the one that is left.
    ObjectId chart_id() const { return pr_id_of(0, OBJ_KIND_BOX, chart_box()); }
    // "<null>" stands for a failed read, so that it cannot pass for an empty text.
    static std::string str(ObjectId id, const char* name, int index = 0) {
        const char* value = sm_prop_get_m_str(id, prop(name), index);
        return value != nullptr ? value : "<null>";
    }
};

// ---- Record bytes --------------------------------------------------------------------------

TEST_F(ChartRecordTest, TitleAndTypeTakeSixteenBytesAndReadBackEqual) {
    chart_screen({});
    BoxObject* box = chart_box();
    // The total is 2 + 9 + 5 = 16, or 0x10. The title entry is 3 + 6 bytes and the type entry 3 +
    // 2. The title's code 10 comes before the type's code 6, so the order of writing is not that
    // of the code numbers.
    const Bytes expected = {0x00, 0x10, 0x00, 0x09, 0x0A, 'S', 'a', 'l', 'e', 's', 0x00, 0x00, 0x05, 0x06, 0x00, 0x02};
    // With 0 as the last argument no defaults are filled in, which is why the record writes back
    // just the entries it was given.
    ASSERT_EQ(chart_record_read(box, expected.data(), static_cast<long>(expected.size()), 0), 0);
    EXPECT_EQ(chart_record_write(box), expected);
    // Set through the properties on an empty record, the same bytes.
    ASSERT_EQ(chart_record_read(box, nullptr, 0, 0), 0);
    // The id is taken after the read above has given the box an empty record to set into.
    ASSERT_EQ(sm_prop_set_str(chart_id(), prop("title"), "Sales"), 0);
    // The property takes the external value 11, which is stored as internal code 2, the last two
    // bytes expected.
    ASSERT_EQ(sm_prop_set_int(chart_id(), prop("chart_type"), 11), 0);
    EXPECT_EQ(chart_record_write(box), expected);
}

// Damaged records are left empty and never read past their bytes.
struct DamagedCase {
    // Names the case in the trace of a failure.
    const char* what;
    Bytes bytes;
    Bytes written;   // what the record then writes
};

TEST_F(ChartRecordTest, DamagedRecordsAreLeftEmpty) {
    // An empty record still writes its total, the two bytes that count themselves.
    const Bytes empty = {0x00, 0x02};
    // The first case claims 0x20 = 32 bytes but has 7; "entry past the total" claims 9 where 5 are
    // left. The text without its zero is kept and gains one when written, so its entry grows from
    // 5 to 6 and the total from 7 to 8. The unknown code 5 is dropped, leaving 2 + 5 = 7 bytes.
    const DamagedCase cases[] = {
        {"longer than its data", {0x00, 0x20, 0x00, 0x05, 0x06, 0x00, 0x02}, empty},
        {"entry length below 3", {0x00, 0x07, 0x00, 0x02, 0x06, 0x00, 0x02}, empty},
        {"entry length zero", {0x00, 0x05, 0x00, 0x00, 0x06}, empty},
        {"entry past the total", {0x00, 0x07, 0x00, 0x09, 0x06, 0x00, 0x02}, empty},
        {"number with one byte", {0x00, 0x06, 0x00, 0x04, 0x06, 0x02}, empty},
        {"header cut short", {0x00, 0x04, 0x00, 0x09}, empty},
        {"text without its zero ends at the entry", {0x00, 0x07, 0x00, 0x05, 0x0A, 'a', 'b'},
         {0x00, 0x08, 0x00, 0x06, 0x0A, 'a', 'b', 0x00}},
        {"unknown code skipped", {0x00, 0x0A, 0x00, 0x03, 0x05, 0x00, 0x05, 0x06, 0x00, 0x03},
         {0x00, 0x07, 0x00, 0x05, 0x06, 0x00, 0x03}},
    };
    // One box serves all the cases, so each read must also replace what the case before it left
    // behind.
    chart_screen({});
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Exactly the bytes given, so that a read past them is caught.
        const Bytes heap(c.bytes);
        // Damage is not reported as an error: the read answers 0 and only the contents show it.
        ASSERT_EQ(chart_record_read(chart_box(), heap.data(), static_cast<long>(heap.size()), 0), 0);
        EXPECT_EQ(chart_record_write(chart_box()), c.written);
    }
}

// Compares the written record after two round trips, through the bytes of a screen file and
// through a library member.
TEST_F(ChartRecordTest, ScreenFileAndLibraryMemberKeepEverySetting) {
    const ObjectId chart = chart_screen(bar_chart_record());
    // Adds a single text, an item of a number list and an item of a text list, so that the
    // comparison covers each form of setting.
    ASSERT_EQ(sm_prop_set_str(chart, prop("x_axis_label"), "Month"), 0);
    ASSERT_EQ(sm_prop_set_m_int(chart, prop("data_basic_color"), 2, 132), 0);
    ASSERT_EQ(sm_prop_set_m_str(chart, prop("legend"), 2, "two"), 0);
    // Taken after the sets, as the bytes both round trips must give back.
    const Bytes original = chart_record_write(chart_box());

    ost_test::ScreenPtr loaded;
    ASSERT_EQ(ost_test::screen_load(ost_test::screen_file_bytes(screen_), &loaded), 0);
    BoxObject* box = loaded->boxes;
    while (box != nullptr && (box->flags & BOX_CHART) == 0) box = box->next;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(chart_record_write(box), original);

    ost_test::TempDir dir;
    const int library = ost_test::open_new_library(dir.file("charts.lib"));
    ASSERT_GT(library, 0);
    ASSERT_EQ(sm_l_save_screen(screen_id(), library, "charts"), 0);
    ASSERT_EQ(sm_l_window(library, "charts", 0, 0), 0);
    // The window from the library is a second screen on top. It has to be searched through
    // scr_current, as chart_box still looks at the screen built above.
    BoxObject* from_library = nullptr;
    for (BoxObject* b = scr_current()->boxes; b != nullptr; b = b->next)
        if ((b->flags & BOX_CHART) != 0) from_library = b;
    ASSERT_NE(from_library, nullptr);
    EXPECT_EQ(chart_record_write(from_library), original);
    EXPECT_EQ(str(pr_id_of(0, OBJ_KIND_BOX, from_library), "x_axis_label"), "Month");
    // The window opened from the library is closed before the library itself.
    sm_close_window();
    sm_l_close(library);
}

TEST_F(ChartRecordTest, UnsetSettingsTakeNoBytes) {
    const ObjectId chart = chart_screen(record({entry(6, number(2))}));
    // Defaults were filled on reading: numbers take bytes, unset texts do not.
    const Bytes written = chart_record_write(chart_box());
    // The record is compared as a string only to search its bytes; no title was given, so none may
    // appear.
    EXPECT_EQ(std::string(written.begin(), written.end()).find("Sales"), std::string::npos);
    ASSERT_EQ(sm_prop_set_str(chart, prop("title"), "Sales"), 0);
    // An emptied text must leave no entry at all. One holding just a closing zero would make the
    // record 4 bytes longer than before.
    ASSERT_EQ(sm_prop_set_str(chart, prop("title"), ""), 0);
    EXPECT_EQ(chart_record_write(chart_box()), written);
}

// Changes and deletes one of the two charts and checks that the other does not notice.
TEST_F(ChartRecordTest, CopiedChartHasItsOwnRecord) {
    const ObjectId chart = chart_screen(bar_chart_record());
    const Bytes original = chart_record_write(chart_box());
    const ObjectId copy = sm_obj_copy_id(screen_id(), chart);
    ASSERT_GT(copy, 0);
    ASSERT_NE(copy, chart);
    ASSERT_EQ(sm_prop_set_str(copy, prop("title"), "Copy"), 0);
    EXPECT_EQ(str(chart, "title"), "Sales");
    // The original goes first, so any settings the copy still borrowed from it would be lost in
    // the reads that follow.
    ASSERT_EQ(sm_obj_delete_id(chart), 0);
    EXPECT_EQ(str(copy, "title"), "Copy");
    EXPECT_EQ(str(copy, "y_value_source", 2), "qty");
    ASSERT_EQ(sm_prop_set_str(copy, prop("title"), "Sales"), 0);
    // chart_box now finds the copy, the only chart left. With its title set back, its bytes must
    // equal those of the original.
    EXPECT_EQ(chart_record_write(chart_box()), original);
}

// A record copied in share mode holds its source's settings: the source keeps
// them, a change through either shows in both, and either box can go first.
TEST_F(ChartRecordTest, ACopyInShareModeSharesItsSource) {
    // Both orders of deletion are run, since the shared settings must outlast whichever box goes
    // first.
    for (const bool source_goes_first : {true, false}) {
        SCOPED_TRACE(source_goes_first ? "the source deleted first" : "the copy deleted first");
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.field("qty", 1, 1, 6).widget(2).array(3);
        b.chart(2, 0, 12, 40, bar_chart_record());
        // Made without record bytes, so this box has no record until the copy gives it one.
        b.chart(13, 0, 22, 40, Bytes{});
        use(b);
        BoxObject* source = nullptr;
        BoxObject* target = nullptr;
        // Tells the two boxes apart by whether they have a record, so the order of the list does
        // not matter.
        for (BoxObject* box = screen_->boxes; box != nullptr; box = box->next)
            (chart_record_of(box) != nullptr ? source : target) = box;
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);
        const Bytes original = chart_record_write(source);
        // The last argument, 1, asks for share mode.
        ASSERT_EQ(chart_record_copy(source, target, 1), 0);
        const ObjectId from = pr_id_of(0, OBJ_KIND_BOX, source);
        const ObjectId to = pr_id_of(0, OBJ_KIND_BOX, target);
        EXPECT_EQ(chart_record_write(source), original);
        EXPECT_EQ(chart_record_write(target), original);
        // Only the settings are shared. The target's record still names its own box and object id,
        // not those of the source.
        EXPECT_EQ(chart_record_of(target)->box, target);
        EXPECT_EQ(chart_record_of(target)->object_id, to);
        ASSERT_EQ(sm_prop_set_str(to, prop("title"), "Both"), 0);
        EXPECT_EQ(str(from, "title"), "Both");
        ASSERT_EQ(sm_prop_set_str(from, prop("title"), "Sales"), 0);
        EXPECT_EQ(str(to, "title"), "Sales");
        // Copying it again onto its own sharer changes nothing.
        ASSERT_EQ(chart_record_copy(source, target, 1), 0);
        // Deleting one sharer must not free the settings the other still uses; the reads below go
        // through the box that is left.
        ASSERT_EQ(sm_obj_delete_id(source_goes_first ? from : to), 0);
        const ObjectId left = source_goes_first ? to : from;
        EXPECT_EQ(str(left, "title"), "Sales");
        EXPECT_EQ(str(left, "y_value_source", 2), "qty");
    }
}

// ---- Properties ------------------------------------------------------------------------------

struct PropCase {
    const char* what;
    Bytes record;         // empty: a chart box without a record
    const char* property;
    // 0 reads the property as a whole with sm_prop_get_int; any other value, negative ones
    // included, goes to the item call.
    int index;
    // A negative value is expected both as the answer and as the property error.
    int want;             // the int answer, or the error
};

// Whether a property can be read depends on the chart's type, on its other settings and on the
// item asked for, so each record below is made to bring out one such condition.
TEST_F(ChartRecordTest, PropertyReadsFollowTheChartType) {
    const Bytes bar = bar_chart_record();
    const Bytes pie = record({entry(6, number(1)), entry(2, text("=1 2"))});
    // Code 8 with a value above zero makes the chart 3-D, which is what lets "depth" be read.
    const Bytes bar_3d = record({entry(6, number(2)), entry(8, number(20))});
    // Code 43 is the placement of the legend: 90 is None here, 87 is Location and 88 Position in
    // the records below. The title "Key" is present, so its refusal can only come from the
    // placement.
    const Bytes no_legend = record({entry(6, number(2)), entry(43, number(90)), entry(41, text("Key"))});
    const Bytes located = record({entry(6, number(2)), entry(43, number(87))});
    // Style 38 draws the first data set as bars and 39 the second as a line, so line width is
    // refused for item 1 and answered for item 2.
    const Bytes bar_lines = record({entry(6, number(2)), entry(2, Bytes{'a', 0, 'b', 0}), entry(14, Bytes{0, 38, 0, 39})});
    const Bytes pie_labels = record({entry(6, number(1)), entry(2, text("=1 2")), entry(19, text("=a|b"))});
    // Five sources, because the first data set of a high-low chart has no bar style while the
    // fifth does.
    const Bytes high_low =
        record({entry(6, number(4)), entry(2, Bytes{'a', 0, 'b', 0, 'c', 0, 'd', 0, 'e', 0})});
    const Bytes positioned = record({entry(6, number(2)), entry(43, number(88))});
    const Bytes placed_by_default = record({entry(6, number(2))});
    const Bytes xy = record({entry(6, number(3)), entry(2, Bytes{'a', 0})});
    const Bytes pie_3d = record({entry(6, number(1)), entry(8, number(20))});
    // PR_E_PROP means the property does not apply, -7 that the item does not exist. A list of two
    // sources can be read at 3, the place where a new one would go, but not at 4. Unset texts such
    // as the legend title read as 0 through the int call.
    const PropCase cases[] = {
        {"chart type reads its external value", bar, "chart_type", 0, 11},
        {"pie diameter on a bar chart", bar, "pie_diameter", 0, PR_E_PROP},
        {"axis label on a pie", pie, "x_axis_label", 0, PR_E_PROP},
        {"pie diameter on a pie", pie, "pie_diameter", 0, 30},
        {"depth without 3-D", bar, "depth", 0, PR_E_PROP},
        {"depth with 3-D", bar_3d, "depth", 0, 0},
        {"legend title with placement None", no_legend, "legend_title", 0, PR_E_PROP},
        {"legend title with placement Location", located, "legend_title", 0, 0},
        {"legend x position with placement Location", located, "legend_x_position", 0, PR_E_PROP},
        {"the third source of two may be added", bar, "y_value_source", 3, 0},
        {"the fourth source of two", bar, "y_value_source", 4, -7},
        {"the third legend of two", bar, "legend", 3, -7},
        {"a list without an item", bar, "bar_style", 0, -7},
        {"line width of a bar", bar_lines, "line_width", 1, PR_E_PROP},
        {"line width of a line", bar_lines, "line_width", 2, 0},
        {"point marker of a line", bar_lines, "point_marker", 2, 0},
        {"data colour on a pie", pie, "data_basic_color", 1, PR_E_PROP},
        {"x axis location defaults to Zero", bar, "x_axis_location", 0, 102},
        {"y1 axis location defaults to Edge", bar, "y1_axis_location", 0, 100},
        {"second data colour defaults to Blue", bar_lines, "data_basic_color", 2, 1},
        {"title text size without a title", bar_lines, "title_text_size", 0, PR_E_PROP},
        {"subtitle text size without a subtitle", bar, "subtitle_text_size", 0, PR_E_PROP},
        {"segment label location without a label source", pie, "seg_label_location", 0, PR_E_PROP},
        {"segment label location with a label source", pie_labels, "seg_label_location", 0, 11},
        {"a second source on a pie", pie, "y_value_source", 2, -7},
        {"a legend text on a pie", pie, "legend", 1, PR_E_PROP},
        {"bar style of the first data set of a high-low chart", high_low, "bar_style", 1, PR_E_PROP},
        {"bar style of the fifth data set of a high-low chart", high_low, "bar_style", 5, 11},
        {"legend in data space with placement Position", positioned, "legend_in_data_space", 0, PR_E_PROP},
        {"legend x location with placement Position", positioned, "legend_x_location", 0, PR_E_PROP},
        {"legend x anchor with placement Position", positioned, "legend_x_anchor", 0, 1},
        {"legend x anchor with placement Default", placed_by_default, "legend_x_anchor", 0, PR_E_PROP},
        {"legend border width with placement Default", placed_by_default, "legend_border_width", 0, 0},
        {"XY style on a bar chart", bar, "xy_style", 1, PR_E_PROP},
        {"XY style on an XY chart", xy, "xy_style", 1, 41},
        {"bar style on an XY chart", xy, "bar_style", 1, PR_E_PROP},
        {"data value location on an XY chart", xy, "data_value_location", 1, PR_E_PROP},
        {"horizontal rotation of a 3-D pie", pie_3d, "horiz_rotation", 0, PR_E_PROP},
        {"a negative item of a list", bar, "bar_style", -1, -7},
        {"a box without a chart record", {}, "chart_type", 0, PR_E_OBJ_TYPE},
    };
    for (const PropCase& c : cases) {
        SCOPED_TRACE(c.what);
        ost_test::ScreenBuilder b("charts", 24, 80);
        if (c.record.empty()) {
            // Only the flag makes this a chart box. Having no record, it answers with an object
            // type error instead of a property error.
            b.box(2, 0, 12, 40).box_flags(BOX_CHART);
        } else {
            b.chart(2, 0, 12, 40, c.record);
        }
        use(b);
        const ObjectId id = pr_id_of(0, OBJ_KIND_BOX, screen_->boxes);
        const int got = c.index == 0 ? sm_prop_get_int(id, prop(c.property)) : sm_prop_get_m_int(id, prop(c.property), c.index);
        if (c.want < 0) {
            EXPECT_EQ(got, c.want);
            // The error is checked apart from the answer, since 0 is also a proper value: a good
            // read must leave the error at 0.
            EXPECT_EQ(sm_prop_error(), c.want);
        } else {
            EXPECT_EQ(got, c.want);
            EXPECT_EQ(sm_prop_error(), 0);
        }
        // Takes this case's screen off before the next case builds its own.
        stack_.pop();
    }
}

TEST_F(ChartRecordTest, SetsTranslateStoreAndTellThePresentationLayer) {
    // The pie has a label source, so its segment label location applies, and the refusal further
    // down is about the value alone.
    const ObjectId chart = chart_screen(record({entry(6, number(1)), entry(19, text("=a|b"))}));
    ost_test::ControlRecorder recorder;
    // The notice lives only while it is delivered.
    std::vector<PrObjectNotice> told;
    recorder.on_call([&](const ost_test::ControlCall& call) {
        // The notice is copied by value, because the pointer may not be used once the call has
        // returned.
        if (call.operation == 3081 && call.data != nullptr) told.push_back(*static_cast<const PrObjectNotice*>(call.data));
    });
    // Bar is stored as internal code 2.
    ASSERT_EQ(sm_prop_set_int(chart, prop("chart_type"), 11), 0);
    // Looks past the property interface at the stored code, then reads the external value back
    // through it.
    EXPECT_EQ(chart_record_of(chart_box())->data->type(), 2);
    EXPECT_EQ(sm_prop_get_int(chart, prop("chart_type")), 11);
    const std::vector<ost_test::ControlCall> notices = recorder.calls_of(3081);
    // One set gives exactly one notice.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].value, 58);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].kind, OBJ_KIND_BOX);
    EXPECT_EQ(told[0].object, chart_box());
    // "In" is code 22, which no choice list offers: refused, nothing told.
    ASSERT_EQ(sm_prop_set_int(chart, prop("chart_type"), 10), 0);
    // The change back to a pie is a set that succeeds and is told like the first, so the recorder
    // is emptied before the refused one.
    recorder.clear();
    EXPECT_EQ(sm_prop_set_int(chart, prop("seg_label_location"), 10), PR_E_PROP_VAL);
    // A refused set leaves the former value in place.
    EXPECT_EQ(sm_prop_get_int(chart, prop("seg_label_location")), 11);
    EXPECT_TRUE(recorder.calls_of(3081).empty());
    // A value outside its range is refused too.
    EXPECT_EQ(sm_prop_set_str(chart, prop("pie_diameter"), "250"), PR_E_PROP_VAL);
    EXPECT_EQ(str(chart, "pie_diameter"), "30");
}

// The number of data sets is the number of sources; the lists kept per data set must grow and
// shrink along with it.
TEST_F(ChartRecordTest, DataSetsFollowTheirSources) {
    const ObjectId chart = chart_screen(bar_chart_record());
    // A reference to the live settings, so each property set below shows in it at once.
    ChartData& data = *chart_record_of(chart_box())->data;
    ASSERT_EQ(data.data_sets(), 2);
    // Item 3 is one past the two sources, which appends a third data set.
    ASSERT_EQ(sm_prop_set_m_str(chart, prop("y_value_source"), 3, "=5 6"), 0);
    EXPECT_EQ(data.data_sets(), 3);
    for (const ChartRow& row : chart_rows()) {
        if ((row.flags & CHART_F_DATA_SET) == 0) continue;
        SCOPED_TRACE(row.code);
        // Rows keep their items either as texts or as numbers, and the flag tells which list to
        // count.
        const size_t items = (row.flags & CHART_F_TEXT) != 0 ? data.at(row.code).texts.size() : data.at(row.code).numbers.size();
        EXPECT_EQ(items, 3u);
    }
    // The two given styles stay and the new data set gets the default, 38.
    EXPECT_EQ(data.at(CHART_BAR_STYLE).numbers, (std::vector<int>{38, 39, 38}));
    EXPECT_EQ(data.at(CHART_DATA_COLOR).numbers[2], 2);
    EXPECT_EQ(data.at(CHART_LINE_WIDTH).texts[2], "1");
    // Clearing the second source removes the second item of every list.
    ASSERT_EQ(sm_prop_set_m_str(chart, prop("y_value_source"), 2, ""), 0);
    // Items after the removed one move down: the styles 38, 39, 38 lose the middle one and become
    // 38, 38.
    EXPECT_EQ(data.at(CHART_Y_SOURCE).texts, (std::vector<std::string>{"=1 2", "=5 6"}));
    EXPECT_EQ(data.at(CHART_BAR_STYLE).numbers, (std::vector<int>{38, 38}));
    // The legend goes from "one" and two empty texts to "one" and one empty text; empty items
    // still hold their place.
    EXPECT_EQ(data.at(CHART_LEGEND).texts, (std::vector<std::string>{"one", ""}));
    // On a pie every data-set list is emptied instead.
    ASSERT_EQ(sm_prop_set_int(chart, prop("chart_type"), 10), 0);
    // Item 1 was one of two sources, yet on a pie its removal empties the lists of all the rows
    // kept per data set.
    ASSERT_EQ(sm_prop_set_m_str(chart, prop("y_value_source"), 1, ""), 0);
    for (const ChartRow& row : chart_rows()) {
        if ((row.flags & CHART_F_DATA_SET) == 0) continue;
        SCOPED_TRACE(row.code);
        EXPECT_TRUE(data.at(row.code).texts.empty());
        EXPECT_TRUE(data.at(row.code).numbers.empty());
    }
}

// -1 set as an item of a number list takes the item out: the items after it
// move down, and the data sets stay.
TEST_F(ChartRecordTest, MinusOneTakesANumberListItemOut) {
    const ObjectId chart = chart_screen(bar_chart_record());
    ChartData& data = *chart_record_of(chart_box())->data;
    ASSERT_EQ(data.at(CHART_BAR_STYLE).numbers, (std::vector<int>{38, 39}));
    EXPECT_EQ(sm_prop_set_m_int(chart, prop("bar_style"), 1, -1), 0);
    // 38 was item 1; with it gone, 39 is the first item.
    EXPECT_EQ(data.at(CHART_BAR_STYLE).numbers, (std::vector<int>{39}));
    // Unlike clearing a source, this leaves the list shorter than the number of data sets.
    EXPECT_EQ(data.data_sets(), 2);
}

TEST_F(ChartRecordTest, DefaultsFillEveryRow) {
    chart_screen(record({entry(6, number(2)), entry(2, Bytes{'a', 0, 'b', 0, 'c', 0})}));
    // A copy, so that the sources added below do not touch the box's own record.
    ChartData data = *chart_record_of(chart_box())->data;
    // Nine more sources after a, b and c make twelve, enough to reach past the first default
    // colours.
    for (int i = 3; i < 12; ++i) data.at(CHART_Y_SOURCE).texts.push_back("s");
    // The last argument, 1, asks for all defaults; 0, used for the partial record below, fills
    // only what is required.
    chart_record_defaults(data, 1);
    const std::vector<int>& colours = data.at(CHART_DATA_COLOR).numbers;
    ASSERT_EQ(colours.size(), 12u);
    EXPECT_EQ(colours[0], 0);
    EXPECT_EQ(colours[1], 1);
    EXPECT_EQ(colours[2], 2);
    // The defaults do not simply count up: data set 12 gets 131, not 11.
    EXPECT_EQ(colours[11], 131);
    // One item for each of the three axes, whatever the number of data sets.
    EXPECT_EQ(data.at(CHART_AXIS_LOCATION).numbers, (std::vector<int>{77, 75, 75}));
    EXPECT_EQ(data.at(CHART_VERT_ROTATION).text, "20");
    EXPECT_EQ(data.at(CHART_TEXT_SIZE).text, "2");
    EXPECT_EQ(data.at(CHART_TICK_WIDTH).texts, (std::vector<std::string>{"1", "1", "1"}));
    // A pie's vertical rotation is 30.
    ChartData pie;
    // The type must be set before the defaults are filled, as the default rotation depends on it.
    pie.at(CHART_TYPE).number = CHART_PIE;
    chart_record_defaults(pie, 1);
    EXPECT_EQ(pie.at(CHART_VERT_ROTATION).text, "30");
    // Without all, only required texts are filled.
    ChartData partial;
    chart_record_defaults(partial, 0);
    EXPECT_EQ(partial.at(CHART_TEXT_SIZE).text, "");
    EXPECT_EQ(partial.at(CHART_PIE_DIAMETER).text, "30");
    // The type is required too: a chart without one becomes type 1, the code the pie records above
    // carry.
    EXPECT_EQ(partial.at(CHART_TYPE).number, 1);
}

// ---- Validation ------------------------------------------------------------------------------

struct CheckCase {
    const char* what;
    int code;
    // The text as a user would enter it.
    const char* value;
    const char* shown;   // null: accepted
};

TEST_F(ChartRecordTest, ValidationShowsItsMessages) {
    start_screen_manager();
    // Read from the messages at run time, not spelled out here. The table keeps a pointer into
    // this string, so it has to live, unchanged, as long as the table does.
    const std::string required = sm_msg_get(32790) != nullptr ? sm_msg_get(32790) : "";
    // Both ends of a range are allowed, so 359 passes and 360 fails. Fractions pass for the
    // diameter but not for the rotation. In a source, '|' between the values is accepted only when
    // one also stands right after the "=".
    const CheckCase cases[] = {
        {"pie start angle 360", CHART_PIE_START_ANGLE, "360", "Entry must be between 0 and 359"},
        {"pie start angle 359", CHART_PIE_START_ANGLE, "359", nullptr},
        {"pie diameter 250", CHART_PIE_DIAMETER, "250", "Entry must be between 0 and 200"},
        {"pie diameter 12.5", CHART_PIE_DIAMETER, "12.5", nullptr},
        {"major tick increment 0", CHART_TICK_MAJOR, "0", "Entry must be > 0"},
        {"major tick increment 0.5", CHART_TICK_MAJOR, "0.5", nullptr},
        {"axis minimum 12x", CHART_AXIS_MINIMUM, "12x", "Invalid entry"},
        {"axis minimum -3.5", CHART_AXIS_MINIMUM, "-3.5", nullptr},
        {"line width 0", CHART_LINE_WIDTH, "0", "Entry must be between 1 and 100"},
        {"rotation 2.5", CHART_VERT_ROTATION, "2.5", "Invalid entry"},
        {"text size 101", CHART_TEXT_SIZE, "101", "Entry must be between 0 and 100"},
        {"source =1|2", CHART_Y_SOURCE, "=1|2", "Invalid char '|'"},
        {"source =|1|2", CHART_Y_SOURCE, "=|1|2", nullptr},
        {"source =10 20", CHART_Y_SOURCE, "=10 20", nullptr},
        {"source a field name", CHART_Y_SOURCE, "qty", nullptr},
        {"source not a reference", CHART_Y_SOURCE, "a b", "Invalid entry"},
        {"empty required text", CHART_PIE_DIAMETER, "", required.c_str()},
        {"empty optional text", CHART_TITLE, "", nullptr},
    };
    // Without a display messages go to the error output.
    const int saved_no_display = msg_no_display;
    msg_no_display = 1;
    // Static because the hook is a plain function pointer: the lambda that fills this string
    // cannot capture a local.
    static std::string printed;
    const sm_err_print_hook previous = err_print_set_hook([](const char* text, int) {
        // Pieces are added up, so a message printed in several calls can still be searched as one
        // text.
        printed += text != nullptr ? text : "";
        return 0;
    });
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.what);
        printed.clear();
        // The last argument turns the messages on.
        const int result = chart_value_check(*chart_row(c.code), c.value, 0, 1);
        EXPECT_EQ(result, c.shown != nullptr ? -1 : 0);
        if (c.shown != nullptr) {
            // The expected text may be anywhere in the output, so whatever is printed around it
            // does not matter.
            EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
        } else {
            EXPECT_EQ(printed, "");
        }
        // Without messages the answer is the same and nothing is shown.
        printed.clear();
        // Run again with messages off, after the string is cleared, so that anything found in it
        // comes from this call.
        EXPECT_EQ(chart_value_check(*chart_row(c.code), c.value, 0, 0), result);
        EXPECT_EQ(printed, "");
    }
    // Both settings are global to the process. Left in place, they would send the messages of
    // later tests into this string.
    err_print_set_hook(previous);
    msg_no_display = saved_no_display;
}

}  // namespace
}  // namespace xml_test
