// Devices: the order of driver calls, lazy pages and child devices, through a
// recording driver registered under a test name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "foundation/lib8.h"
#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwline.h"
#include "report/rwmetafile.h"
#include "report/rwoutput.h"
#include "report/rwprops.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "rw_output_support.h"
#include "screens/fieldaccess.h"
#include "screens/memform.h"
#include "screens/msgline.h"
#include "screens/screenrec.h"
#include "screens/test_display_support.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "support/colourtables.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using rw_test::emit;
using rw_test::text_item;

// The numbers of the driver calls in the order they came. Tests clear the list after opening a
// device when they do not want to see the open itself.
std::vector<int> g_ops;
// Only its address matters: it is the data pointer that the recorder hands to the device at open.
int g_slot_record = 0;
// Each item output: its starting cell (column and shift) and its length.
std::vector<std::pair<int, int>> g_items;

// Records operations 1 to 10 and answers 0, success, to them all. Operations from 11 up get 0 too
// but are left out of the record, so the wanted sequences hold only the lower numbers.
int recorder(RwHandle, int op, void* arg) {
    if (op >= 11) return 0;
    g_ops.push_back(op);
    if (op == RW_DRV_ITEM) {
        const auto* item = static_cast<const OutputItem*>(arg);
        g_items.emplace_back(item->column + item->offset, item->length);
    }
    // For open and close the argument points to the slot where the device keeps the driver's data.
    // The close empties it again.
    if (op == RW_DRV_OPEN) *static_cast<void**>(arg) = &g_slot_record;
    if (op == RW_DRV_CLOSE) *static_cast<void**>(arg) = nullptr;
    return 0;
}

// Runs devices without screens or a terminal. Message display is a global switch, so its old value
// is kept and put back after each test.
class RwDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rw_drivers_init();
        // Added after rw_drivers_init, so that the name goes into a table that is already set up.
        rw_driver_register("recorder", recorder);
        g_ops.clear();
        g_items.clear();
        saved_ = msg_no_display;
        msg_no_display = 1;
    }
    void TearDown() override {
        msg_no_display = saved_;
        rw_drivers_init();
    }
    int saved_ = 0;
};

// Prepares and outputs a text item as the output stream does.
void print_text(RwHandle device, const char* text) {
    // The item itself is on the stack; rw_item_free releases what it holds, and this must wait
    // until the device has output it.
    OutputItem item = text_item(text, 0, 0);
    rw_device_prepare_item(device, &item);
    EXPECT_EQ(rw_device_emit_item(device, &item, nullptr), 0);
    rw_item_free(&item);
}

struct OrderCase {
    const char* what;
    const char* steps;   // t text item, b box item, e end page
    std::vector<int> want;
};

// A page end is held back until something follows it. In "tebt" the first t gives 5, 7, 6 and the
// e gives nothing yet; the b then ends the old page with 4, begins the next with 5 and is output
// with 6; the last t adds 7, 6 and the close 2. A page end with no item after it, as in "te",
// never reaches the driver as 4.
const OrderCase kOrderCases[] = {
    {"no items: open and close only", "", {1, 2}},
    {"a text item: 5, then 7 and 6", "t", {1, 5, 7, 6, 2}},
    {"a box item: 6 without 7", "b", {1, 5, 6, 2}},
    {"the last page is ended by the close", "te", {1, 5, 7, 6, 2}},
    {"4 only when another page follows", "tet", {1, 5, 7, 6, 4, 5, 7, 6, 2}},
    {"a page is begun only when its first item arrives", "tebt", {1, 5, 7, 6, 4, 5, 6, 7, 6, 2}},
    {"a page end never begun is 5 then 4", "et", {1, 5, 4, 5, 7, 6, 2}},
    {"two ends of one page are one end", "teeb", {1, 5, 7, 6, 4, 5, 6, 2}},
};

TEST_F(RwDeviceTest, DriverCallingOrder) {
    for (const OrderCase& c : kOrderCases) {
        SCOPED_TRACE(c.what);
        // Cleared before the open, because the wanted lists begin with its 1; the comparison waits
        // for the close, which adds the 2.
        g_ops.clear();
        const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        for (const char* s = c.steps; *s != '\0'; ++s) {
            if (*s == 't') print_text(device, "x");
            if (*s == 'b') emit(device, rw_test::box_item(3, 0, 100));
            if (*s == 'e') rw_device_end_page(device);
        }
        rw_device_close(device);
        EXPECT_EQ(g_ops, c.want);
    }
}

// A driver whose open fails, as one does when its output library is missing.
int failing_open(RwHandle, int op, void*) { return op == RW_DRV_OPEN ? 1 : 0; }

TEST_F(RwDeviceTest, AFailedOpenLeavesNoOutputFileBehind) {
    rw_driver_register("failing", failing_open);
    ost_test::TempDir dir;
    const std::string kept = dir.write("kept.txt", std::string_view("kept"));
    const std::string fresh = dir.file("fresh.txt");
    // The fresh path has no file beforehand, so the one there after the open was made by the
    // device, which must remove it when the driver fails. The kept file was there already and must
    // survive with its contents.
    for (const std::string& path : {fresh, kept}) {
        RwRunRequest request{};
        rw_page_settings_clear(&request.page);
        request.driver = "failing";
        request.output_file = path.c_str();
        request.append = 1;   // an existing file is taken as it is
        EXPECT_EQ(rw_device_open(0, &request), 0u) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(fresh));   // the empty file made for the output is gone
    const std::vector<uint8_t> got = ost_test::read_file(kept);
    EXPECT_EQ(std::string(got.begin(), got.end()), "kept");
}

// The driver settings of the page a named device is opened with move into
// the device: the page gives them up, the device holds them and frees them.
TEST_F(RwDeviceTest, ANamedDeviceTakesThePagesDriverSettings) {
    ost_test::TempDir dir;
    PageSettings page;
    rw_page_settings_clear(&page);
    // The test does not free the settings: once the open has succeeded they belong to the device.
    RwDriverSettings* settings = rw_driver_settings_new("text");
    ASSERT_NE(settings, nullptr);
    page.driver_settings = settings;
    const RwHandle device =
        rw_device_open_named("text", dir.file("out.txt").c_str(), nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(page.driver_settings, nullptr);
    // The query gives the address of the page the device holds, so comparing pointers shows that
    // the very same settings were moved and not copied.
    PageSettings* held = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &held);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->driver_settings, settings);
    rw_device_close(device);
}

TEST_F(RwDeviceTest, AChildWithoutOutputContinuesTheParentsPage) {
    ost_test::TempDir dir;
    ost_test::ObjWriter caps;
    caps.header(1537, 14).record(1, 0, 0, ost_test::BeBytes().u8(20).u16(4).text("Mono")).end();
    const std::string device_file = caps.write(dir, "child.cap");
    const std::string out = dir.file("out.txt");

    RwRunRequest request{};
    rw_page_settings_clear(&request.page);
    request.driver = "recorder";
    request.output_file = out.c_str();
    const RwHandle parent = rw_device_open(0, &request);
    ASSERT_NE(parent, 0u);
    print_text(parent, "a");
    // A position other than zero, so that the child can be seen to start where its parent stands.
    rw_device_set_position(parent, 0, 480, nullptr);

    RwRunRequest shared{};
    rw_page_settings_clear(&shared.page);
    EXPECT_EQ(rw_device_open(parent, &shared), parent);   // nothing of its own: the parent itself
    // The shared open is matched by a close of its own, which returns the handle and leaves the
    // parent open; the parent is used again below and closed at the end.
    EXPECT_EQ(rw_device_close(parent), parent);

    RwRunRequest child_request{};
    rw_page_settings_clear(&child_request.page);
    // The device file is the only thing the child has of its own. It is enough to get a separate
    // device, unlike the empty request above.
    child_request.device_file = device_file.c_str();
    const RwHandle child = rw_device_open(parent, &child_request);
    ASSERT_NE(child, 0u);
    ASSERT_NE(child, parent);
    int position = 0;
    rw_device_query(child, RW_DQ_POSITION, &position);
    EXPECT_EQ(position, 480);
    void* parent_data = nullptr;
    rw_device_query(child, RW_DQ_PARENT_DATA, &parent_data);
    // The child's driver can reach the data that the parent's driver stored at its open.
    EXPECT_EQ(parent_data, &g_slot_record);
    g_ops.clear();
    print_text(child, "b");   // the parent's page is begun already
    rw_device_end_page(child);
    print_text(child, "c");
    EXPECT_EQ(rw_device_close(child), parent);
    // The b comes without a 5, as the page was begun by the parent. The page end and the c give 4,
    // 5, 7, 6, and the child's close gives the 2. The child's own open is missing only because the
    // list was cleared after it.
    EXPECT_EQ(g_ops, (std::vector<int>{7, 6, 4, 5, 7, 6, 2}));
    // The new page begun through the child does not advance the parent's record: it still counts
    // one page, and that page as begun.
    EXPECT_EQ(rw_device_get(parent)->page_count, 1);
    EXPECT_EQ(rw_device_get(parent)->page_begun, 1);
    EXPECT_EQ(rw_device_close(parent), 0u);
}

TEST_F(RwDeviceTest, ARunsFontIsMatchedAgainstTheDevicesFamily) {
    // Family "text" (3): Mono in any size, whose device name is Mono-Dev;
    // default face Mono at 12 points.
    ColourFileContent content;
    FontFamily text{};
    text.name = "text";
    text.sizes = {10, 12};
    text.default_face = "Mono";
    text.default_size = 12;
    text.faces.push_back({0, {}, "Mono", "Mono-Dev"});
    content.families.push_back(text);
    ASSERT_TRUE(ost_test::colour_tables_load(content));

    const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    struct Case {
        const char* what;
        const char* name;       // the run's font, null for none
        int flags, size;        // flags: style bits; size in twips
        int family;
        int want_match;         // the match flags
        const char* want_name;
        int want_flags, want_size;
    };
    // Sizes are in twips, 20 to a point, so the default of 12 points comes out as 240. Only the
    // face that matches gets the device's name, Mono-Dev; the default face stays Mono and the
    // match flags stay 0. For a missing size the family's default is used when it has faces,
    // otherwise the device's.
    const Case cases[] = {
        {"a face of the family", "Mono", 1, 200, 3, 0x1, "Mono-Dev", 1, 200},
        {"no font: the default face, styles off", nullptr, 0, 0, 3, 0, "Mono", 0x2A, 240},
        {"a face the family lacks keeps its name", "Other", 0x10, 180, 3, 0, "Other", 0x10, 180},
        {"a family without faces: the device's size", "Other", 0, 0, 7, 0, "Other", 0, 12 * 20},
        {"nothing at all: the device's font", nullptr, 0, 0, 7, 0, "Courier New", 0, 12 * 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both strings are allocated, because rw_device_font may put another name in the run. What
        // the run holds afterwards is released with rw_free.
        TextRun run{rw_strndup("x", -1), c.name != nullptr ? rw_strndup(c.name, -1) : nullptr, c.flags, c.size};
        EXPECT_EQ(rw_device_font(device, &run, c.family), c.want_match);
        EXPECT_STREQ(run.font_name, c.want_name);
        EXPECT_EQ(run.flags, c.want_flags);
        EXPECT_EQ(run.size, c.want_size);
        rw_free(run.text);
        rw_free(run.font_name);
    }
    TextRun run{nullptr, nullptr, 0, 0};
    // Without a device the answer is -1, distinct from 0, which means that the font matched
    // nothing.
    EXPECT_EQ(rw_device_font(0, &run, 3), -1);
    rw_device_close(device);
    // The tables were loaded for the whole process, so they are freed here for the tests that
    // follow, after the device that used them is closed.
    clr_font_tables_free();
}

// A driver that is not continuous gets each stored band as an empty line.
TEST_F(RwDeviceTest, PlayingAMetafileIntoADriverThatIsNotContinuous) {
    ost_test::TempDir dir;
    const std::string stored = dir.file("stored.rwm");
    RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    // The page must be in twips, with cells of 144 by 240, before the first item is stored: the
    // bands below end at 240 and 480, one and two lines down.
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    emit(device, text_item("a", 0, 0));
    rw_test::end_band(device, 240);
    emit(device, rw_test::box_item(3, 0, 300));
    rw_test::end_band(device, 480);
    rw_device_close(device);

    device = rw_device_open_named("recorder", nullptr, nullptr, 0, nullptr, nullptr, nullptr);
    MetafileReader* reader = metafile_open(stored.c_str());
    ASSERT_NE(reader, nullptr);
    // Drops the 1 of the open, so that the list starts with the playing of the file.
    g_ops.clear();
    EXPECT_EQ(rw_device_print_metafile(device, reader, 0, 0), 0);
    metafile_close(reader);
    rw_device_close(device);
    // Page record: a band pending; text: 5, 7, 6; band end: 3; box: 6; band
    // end: 3; the terminator ends the page as a band end: 3; then the close.
    EXPECT_EQ(g_ops, (std::vector<int>{5, 7, 6, 3, 6, 3, 3, 2}));
}

TEST_F(RwDeviceTest, HandlesThatNameNoDevice) {
    // Each call has its own answer for a missing device: the query gives -1 and the page end 1,
    // while the close gives 0, the same as for a device that has no parent.
    EXPECT_EQ(rw_device_query(0, RW_DQ_BUFFER_SIZE, nullptr), -1);
    EXPECT_EQ(rw_device_end_page(0), 1);
    EXPECT_EQ(rw_device_close(0), 0u);
}

// A handle that names no stream: success with nothing done, except that
// beginning or ending an area and closing an area's line fail.
TEST_F(RwDeviceTest, HandlesThatNameNoStream) {
    OutputItem* item = rw_item_new();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(rw_output_add_item(0, item), 0);
    EXPECT_EQ(rw_output_line(0, nullptr, 240), 0);
    EXPECT_EQ(rw_output_skip(0, 100), 0);
    EXPECT_EQ(rw_output_advance_lines(0, 100), 0);
    EXPECT_EQ(rw_output_advance(0, 240), 0);
    EXPECT_EQ(rw_output_space(0, 2, 1), 0);
    EXPECT_EQ(rw_output_new_page(0, 0), 0);
    EXPECT_EQ(rw_output_keep(0, 1), 0);
    EXPECT_EQ(rw_output_no_keep(0, 1), 0);
    EXPECT_EQ(rw_output_push_report(0, 0), 0);
    EXPECT_EQ(rw_output_need(0, 100), 0);
    EXPECT_EQ(rw_output_begin_area(0, nullptr, 0), 1);
    EXPECT_EQ(rw_output_end_area(0, nullptr, 0), 1);
    EXPECT_EQ(rw_output_area_line(0, nullptr, 100), 1);
    // The last two return a value rather than a status, so 0 here means no length and no
    // capability.
    EXPECT_EQ(rw_output_to_twips(0, "1 in", 1), 0);
    EXPECT_EQ(rw_output_capability(0, RW_DQ_CONTINUOUS), 0);
}

// ---- Lines --------------------------------------------------------------------------

// A page of 80 by 60 cells of 144 by 240 twips without margins.
PageSettings line_page(int lines = 60) {
    PageSettings page;
    rw_page_settings_clear(&page);
    page.orientation = 0;
    // 80 cells of 144 twips are 11520, and 60 lines of 240 are 14400. With no margins the cells
    // count from the edge of the paper, so the placement cases can name them directly.
    page.width = 80 * 144;
    page.height = lines * 240;
    page.left = page.right = page.top = page.bottom = 0;
    page.char_width = 144;
    page.line_height = 240;
    return page;
}

struct LineItem {
    // 0 leaves the item where it is, 1 floats it left, 2 floats it right, 3 centres it in its cell
    // and 4 right-justifies it there.
    int placement;
    int x;         // hundredths of a cell
    int width;     // hundredths of a cell
    int length;    // characters
    int flags = 0; // beyond the text flag
};

// A buffered line: a line head, then text items of the given lengths.
class TestLine {
public:
    TestLine(const std::vector<LineItem>& items, int justification = 0, int indent = 0, int head_flags = 0) {
        head_.flags = RW_ITEM_LINE_HEAD | head_flags;
        // The items are linked by address while the vector grows. Without the reserve a push_back
        // could move them and leave the links pointing at freed memory.
        items_.reserve(items.size());
        OutputItem* previous = &head_;
        for (const LineItem& it : items) {
            items_.push_back(text_item(std::string(static_cast<size_t>(it.length), 'x').c_str(), it.x, 0, nullptr, it.width));
            OutputItem& item = items_.back();
            item.flags |= it.flags;
            item.placement = it.placement;
            // Positions are whole cells here, so 500 hundredths become column 5; any fraction
            // would be cut off.
            item.column = it.x / 100;
            item.cell_width = it.width / 100;
            previous->next = &item;
            item.previous = previous;
            previous = &item;
        }
        line_ = RwLine{indent, justification, 240, &head_, nullptr};
    }
    ~TestLine() {
        // Releases what the items hold; the items themselves belong to the vector. The line head
        // holds nothing that needs freeing.
        for (OutputItem& item : items_) rw_item_free(&item);
    }
    // A copy would have a line that still points at the head of the original, and both would free
    // the same strings.
    TestLine(const TestLine&) = delete;
    TestLine& operator=(const TestLine&) = delete;
    RwLine* get() { return &line_; }

private:
    OutputItem head_{};
    std::vector<OutputItem> items_;
    RwLine line_{};
};

struct PlaceCase {
    const char* what;
    std::vector<LineItem> items;
    int justification;
    int indent;   // twips
    std::vector<std::pair<int, int>> want;   // {starting cell, length} of each item output
};

// Four characters centred in 10 cells start at (10 - 4) / 2 = 3. Float left: 4 characters leave 6
// of 10 cells empty, so the next item moves from 10 to 4. Two float-right items end at cell 15 and
// so start at 13 and 14. An indent of 288 twips is 2 cells. On 80 cells a line of 10 ends right
// from 70 and is centred from 35; one of 80 starts at the indent and keeps 78. In the cut line the
// item at 75 keeps 5 of its 10 characters and the one at 85 is dropped.
const PlaceCase kPlaceCases[] = {
    {"as placed", {{0, 500, 1000, 3}}, 0, 0, {{5, 3}}},
    {"centred in its cell", {{3, 0, 1000, 4}}, 0, 0, {{3, 4}}},
    {"right-justified in its cell", {{4, 0, 1000, 4}}, 0, 0, {{6, 4}}},
    {"float left after a short field moves left by the empty part of that cell",
     {{0, 0, 1000, 4}, {1, 1000, 500, 2}}, 0, 0, {{0, 4}, {4, 2}}},
    {"float left after a centred item keeps its place", {{3, 0, 1000, 4}, {1, 1000, 500, 2}}, 0, 0, {{3, 4}, {10, 2}}},
    {"float right moves to the end of its cell", {{2, 0, 1000, 1}, {0, 1000, 500, 1}}, 0, 0, {{9, 1}, {10, 1}}},
    {"two float-right items close up from the right", {{2, 0, 1000, 1}, {2, 1000, 500, 1}}, 0, 0, {{13, 1}, {14, 1}}},
    {"justification 0 moves the line by the indent", {{0, 0, 1000, 2}}, 0, 288, {{2, 2}}},
    {"justification 2 starts the line at the indent", {{0, 1000, 500, 2}}, 2, 288, {{2, 2}}},
    {"justification 3 ends the line at the right margin", {{0, 0, 1000, 10}}, 3, 0, {{70, 10}}},
    {"justification 1 centres the line", {{0, 0, 1000, 10}}, 1, 0, {{35, 10}}},
    {"justification 1 never starts left of the indent", {{0, 0, 8000, 80}}, 1, 288, {{2, 78}}},
    {"a line too wide is cut from the right",
     {{0, 7000, 500, 5}, {0, 7500, 1000, 10}, {0, 8500, 500, 5}}, 0, 0, {{70, 5}, {75, 5}}},
};

TEST_F(RwDeviceTest, LinePlacementAndJustification) {
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(c.what);
        PageSettings page = line_page();
        const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        g_items.clear();
        TestLine line(c.items, c.justification, c.indent);
        // Cutting a line is not an error: the call returns 0 for the lines that are too wide as
        // well.
        EXPECT_EQ(rw_device_emit_line(device, line.get(), nullptr), 0);
        EXPECT_EQ(g_items, c.want);
        rw_device_close(device);
    }
}

TEST_F(RwDeviceTest, TruncationIsToldOncePerDevice) {
    rw_test::MessageCapture messages;
    rw_error_reset();
    // Sets the level at which warnings are shown and keeps the old one, which is put back at the
    // end.
    const int level = rw_warning_level_set(16);
    for (int device_number = 1; device_number <= 2; ++device_number) {
        PageSettings page = line_page();
        const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
        for (int i = 0; i < 2; ++i) {
            // The item starts at cell 75 and is 10 wide, so it runs 5 cells past the 80 of the
            // page and each of the lines is cut.
            TestLine line({{0, 7500, 1000, 10}});
            EXPECT_EQ(rw_device_emit_line(device, line.get(), nullptr), 0);
        }
        // Each device cuts two lines but tells it once, so the total equals the number of devices
        // so far: 1, then 2.
        EXPECT_EQ(messages.count("Truncating lines in report."), device_number);
        rw_device_close(device);
    }
    rw_warning_level_set(level);
    rw_error_reset();
}

TEST_F(RwDeviceTest, LinesBelowThePrintableLengthAreDropped) {
    PageSettings page = line_page(2);
    const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
    g_ops.clear();
    for (int i = 0; i < 3; ++i) {
        TestLine line({{0, 0, 500, 5}});
        EXPECT_EQ(rw_device_emit_line(device, line.get(), nullptr), 0);
    }
    EXPECT_EQ(rw_device_emit_line(device, nullptr, nullptr), 0);
    // The page is 480 twips long and holds two lines. The first gives 5, 6, 3 and the second 6, 3.
    // The third and the empty line find no room: they return 0 but reach the driver with nothing,
    // and no new page is begun for them.
    EXPECT_EQ(g_ops, (std::vector<int>{5, 6, 3, 6, 3}));
    rw_device_close(device);

    page = line_page();
    const RwHandle other = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
    g_ops.clear();
    // A null line outputs no item, but it still begins the page and moves the position down by the
    // page's line height of 240.
    EXPECT_EQ(rw_device_emit_line(other, nullptr, nullptr), 0);   // an empty line ends a band
    int position = 0;
    rw_device_query(other, RW_DQ_POSITION, &position);
    EXPECT_EQ(position, 240);
    EXPECT_EQ(g_ops, (std::vector<int>{5, 3}));
    rw_device_close(other);
}

TEST_F(RwDeviceTest, TheTopOfPageCounterRulesRunningHeadersAndRepeatedValues) {
    PageSettings page = line_page();
    const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
    // Returns how many items of this one line reached the driver. The device is the same for every
    // call, so the order of the lines below matters: each result depends on what was output since
    // the mark.
    const auto emit_line = [device](const std::vector<LineItem>& items, int head_flags = 0) {
        g_items.clear();
        TestLine line(items, 0, 0, head_flags);
        EXPECT_EQ(rw_device_emit_line(device, line.get(), nullptr), 0);
        return g_items.size();
    };
    rw_device_mark_top(device);
    EXPECT_EQ(emit_line({{0, 0, 500, 5}}, RW_ITEM_RUNNING_HEADER), 0u);   // just after the page header
    // The same line is sent twice: one of its items is output here, close to the top of the page,
    // and none when it comes again after the running header.
    EXPECT_EQ(emit_line({{0, 0, 500, 1, RW_ITEM_BREAK}, {0, 500, 500, 2, RW_ITEM_REPEATED}}), 1u);
    // The same running header that was dropped straight after the mark is now output, as another
    // line has come between.
    EXPECT_EQ(emit_line({{0, 0, 500, 5}}, RW_ITEM_RUNNING_HEADER), 1u);
    EXPECT_EQ(emit_line({{0, 0, 500, 1, RW_ITEM_BREAK}, {0, 500, 500, 2, RW_ITEM_REPEATED}}), 0u);
    EXPECT_EQ(emit_line({{0, 0, 500, 2, RW_ITEM_SUPPRESSED}}), 0u);
    rw_device_close(device);
}

TEST_F(RwDeviceTest, AnErrorOfTheRunStopsAfterTheLine) {
    PageSettings page = line_page();
    const RwHandle device = rw_device_open_named("recorder", nullptr, nullptr, 0, &page, nullptr, nullptr);
    rw_error_reset();
    // The error is raised before the line is sent. The line is still output in full, and only then
    // does the result of 1 tell the caller to stop.
    rw_error(rw_code(5, 0, 0));
    g_items.clear();
    TestLine line({{0, 0, 500, 5}});
    EXPECT_EQ(rw_device_emit_line(device, line.get(), nullptr), 1);
    EXPECT_EQ(g_items.size(), 1u);   // the line itself is output
    // This fixture does not reset errors itself, so one left here would stop the lines of later
    // tests.
    rw_error_reset();
    rw_device_close(device);
}

}  // namespace

// ---- Status window -------------------------------------------------------------------

namespace {

// Runs devices with the screen manager and a scripted terminal, so that the status window can open
// and read keys. Screens, input, drivers and errors are all global, which is why TearDown takes
// them down one by one.
class RwKeyTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        messages_ = std::make_unique<rw_test::MessageCapture>();
        rw_error_reset();
        kv_lib8_register();   // as the screen manager's start-up does
        const char* base = std::getenv("OST_BASE_DIR");
        ASSERT_NE(base, nullptr);
        setup_table_reset();
        // The base directory is needed only while rw_init runs; the setup table is emptied before
        // and after, so no other setting has a part in it.
        setup_preset_set(SP_SMBASE, base);
        ASSERT_EQ(rw_init(), 0);   // registers the built-in drivers
        setup_table_reset();
        // Comes after rw_init, which registers the built-in drivers.
        rw_driver_register("recorder", recorder);
        ASSERT_EQ(key_tables_init(), 0);
        term_.install();
        inp_input_reset();
        // A form is open before any device, so the tests compare window counts with the one they
        // find and not with zero.
        const std::string form = ost_test::ScreenBuilder("base", 20, 70).write(dir_, "base.scr");
        ASSERT_EQ(sm_r_window(form.c_str(), 0, 0), 0);
    }
    void TearDown() override {
        inp_input_reset();
        term_.uninstall();
        inp_timers_free();
        rw_event_callback(RW_EV_SHUTDOWN, 0, nullptr);
        // The capture goes only after the shutdown event, so messages given during the shutdown
        // are still caught by it.
        messages_.reset();
        rw_error_reset();
        rw_drivers_init();
        RwTest::TearDown();
    }
    RwHandle open(int nocancel, const char* driver = "recorder") {
        // The request is a member because it keeps pointers, among them the path held by out_, and
        // starts afresh at each open.
        request_ = RwRunRequest{};
        rw_page_settings_clear(&request_.page);
        request_.driver = driver;
        request_.output_file = out_.c_str();
        // Keeps the question about an existing file from being asked, which would wait for a key.
        request_.overwrite = 1;
        request_.nocancel = nocancel;
        return rw_device_open(0, &request_);
    }
    static std::string field(const char* name) {
        char text[256] = "";
        // The window is looked up by name, so the field can be read without making the window the
        // current one. With no such window the result is an empty string.
        ScreenRecord* status = scr_window_find_by_name("dodivast", 0);
        if (status != nullptr) scr_n_getfield_on(text, status, name, 1);
        return text;
    }
    std::unique_ptr<rw_test::MessageCapture> messages_;
    ost_test::TempDir dir_;
    // Built from dir_, so it must stay declared after it: members are initialised in the order of
    // their declaration.
    std::string out_ = dir_.file("report.txt");
    RwRunRequest request_{};
    ost_test::ScriptTerminal term_;
};

TEST_F(RwKeyTest, WithNocancelThereIsNoWindow) {
    const RwHandle device = open(1);
    ASSERT_NE(device, 0u);
    const int windows = scr_window_count();
    // The key is queued before the status call to show that it is left alone: it is still pending
    // afterwards and the output goes on.
    term_.key(EXIT);
    EXPECT_EQ(rw_device_status(device, "Text"), 0);
    EXPECT_EQ(scr_window_count(), windows);
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
    EXPECT_EQ(term_.pending_input(), 1u);   // nothing polled the keys
    rw_device_close(device);
}

TEST_F(RwKeyTest, TheWindowShowsTheDriverTheOutputAndThePage) {
    const RwHandle device = open(0);
    ASSERT_NE(device, 0u);
    const int windows = scr_window_count();
    // The window is opened by the first status call and not by the open of the device; the page
    // reads 1 before anything has been output.
    EXPECT_EQ(rw_device_status(device, "Text"), 0);
    EXPECT_EQ(scr_window_count(), windows + 1);
    EXPECT_EQ(field("driver"), "Text");
    EXPECT_EQ(field("output"), out_);
    EXPECT_EQ(field("page"), "1");
    // A new page refreshes the page at the next call.
    print_text(device, "a");
    // The page end alone would not do: the second page is begun by the item after it, and only
    // then does the status have a 2 to show.
    rw_device_end_page(device);
    print_text(device, "b");
    EXPECT_EQ(rw_device_status(device, "Text"), 0);
    EXPECT_EQ(field("page"), "2");
    EXPECT_EQ(scr_window_count(), windows + 1);   // one window for the device
    rw_device_close(device);
    EXPECT_EQ(scr_window_count(), windows);       // closed with the device
}

TEST_F(RwKeyTest, TheTextDriverShowsItsProgress) {
    const RwHandle device = open(0, "text");
    ASSERT_NE(device, 0u);
    print_text(device, "a");
    // The test makes no status call itself, so the window was opened by the text driver while it
    // output the item.
    EXPECT_EQ(field("driver"), "Text");
    EXPECT_EQ(field("page"), "1");
    rw_device_close(device);
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
}

TEST_F(RwKeyTest, ClosingTheWindowEndsTheOutputWithoutAMessage) {
    const RwHandle device = open(0);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(rw_device_status(device, "Text"), 0);
    // Forgets what was said up to here, so that the check below covers only the closing of the
    // window.
    messages_->clear();
    print_text(device, "a");
    rw_device_end_page(device);
    print_text(device, "b");   // a new page: the next call polls the keys

    term_.key(EXIT);
    EXPECT_EQ(rw_device_status(device, "Text"), 1);
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
    // The top byte is the severity. Closing the window records an error of 5, the level that makes
    // rw_device_emit_line return 1, though no message is shown.
    EXPECT_EQ(rw_error_worst() >> 24, 5u);
    EXPECT_TRUE(messages_->shown().empty());
    rw_device_close(device);
}

TEST_F(RwKeyTest, APollFrequencyOfOneStopsAfterTheNextItem) {
    ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 1), 0);
    const RwHandle device = open(0);
    ASSERT_NE(device, 0u);
    EXPECT_EQ(rw_device_status(device, "Text"), 0);   // opens the window and polls
    // Queued after the first poll, so the next call passes without looking at the keys and the one
    // after it finds the key and closes the window.
    term_.key(EXIT);
    EXPECT_EQ(rw_device_status(device, "Text"), 0);   // the one item between polls
    EXPECT_EQ(rw_device_status(device, "Text"), 1);   // polls: the window closed
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
    rw_device_close(device);
    // The property belongs to the application and would outlast the test, so it is set back to 10.
    EXPECT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 10), 0);
}

}  // namespace

// ---- The overwrite question ----------------------------------------------------------------

namespace {

// The question is asked in the message box of a character-cell display.
class RwOverwriteTest : public display_test::DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(key_tables_init(), 0);
        msgl_reset();
        msg_busy = 0;
        // The bytes of the form are kept in a member because memform_add is given their address;
        // they stay until memform_clear in TearDown.
        image_ = display_test::message_box_screen().bytes();
        ASSERT_EQ(memform_add("ixmsgbox", image_.data(), static_cast<long>(image_.size())), 0);
        rw_drivers_init();
        rw_driver_register("recorder", recorder);
        g_ops.clear();
        messages_ = std::make_unique<rw_test::MessageCapture>();
        rw_error_reset();
        level_ = rw_warning_level_set(16);   // warnings are shown
    }
    void TearDown() override {
        rw_warning_level_set(level_);
        rw_error_reset();
        messages_.reset();
        rw_drivers_init();
        memform_clear();
        msgl_reset();
        DisplayTest::TearDown();
    }
    std::unique_ptr<rw_test::MessageCapture> messages_;
    std::vector<uint8_t> image_;
    int level_ = 0;
};

TEST_F(RwOverwriteTest, AnsweringNoLeavesTheFileAndCancelsTheOutput) {
    ost_test::TempDir dir;
    const std::string path = dir.write("report.txt", std::string_view("kept"));
    RwRunRequest request{};
    rw_page_settings_clear(&request.page);
    request.driver = "recorder";
    request.output_file = path.c_str();
    // Scripted before the open, since that call does not return until the question is answered.
    // The key falls due a little later than the terminal's present time.
    term_.key_at(term_.now() + 10, EXIT);   // EXIT answers No
    EXPECT_EQ(rw_device_open(0, &request), 0u);
    // The path already has a file and the request neither overwrites nor appends, so the question
    // comes up and takes the key. A key still pending would mean that the open had failed for
    // another reason.
    EXPECT_EQ(term_.pending_input(), 0u);   // the question was asked
    EXPECT_EQ(request.overwrite, 0);
    EXPECT_TRUE(g_ops.empty());             // the driver never opened
    const std::vector<uint8_t> got = ost_test::read_file(path);
    EXPECT_EQ(std::string(got.begin(), got.end()), "kept");
    EXPECT_TRUE(messages_->said("Output canceled."));
}

}  // namespace
