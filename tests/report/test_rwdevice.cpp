// Devices: the order of driver calls, lazy pages and child devices, through a
// recording driver registered under a test name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwrequest.h"
#include "rw_output_support.h"
#include "support/objwriter.h"
#include "support/tempdir.h"

namespace {

using rw_test::emit;
using rw_test::text_item;

std::vector<int> g_ops;
int g_slot_record = 0;

int recorder(RwHandle, int op, void* arg) {
    if (op >= 11) return 0;
    g_ops.push_back(op);
    if (op == RW_DRV_OPEN) *static_cast<void**>(arg) = &g_slot_record;
    if (op == RW_DRV_CLOSE) *static_cast<void**>(arg) = nullptr;
    return 0;
}

class RwDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        rw_drivers_init();
        rw_driver_register("recorder", recorder);
        g_ops.clear();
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
    rw_device_set_position(parent, 0, 480, nullptr);

    RwRunRequest shared{};
    rw_page_settings_clear(&shared.page);
    EXPECT_EQ(rw_device_open(parent, &shared), parent);   // nothing of its own: the parent itself
    EXPECT_EQ(rw_device_close(parent), parent);

    RwRunRequest child_request{};
    rw_page_settings_clear(&child_request.page);
    child_request.device_file = device_file.c_str();
    const RwHandle child = rw_device_open(parent, &child_request);
    ASSERT_NE(child, 0u);
    ASSERT_NE(child, parent);
    int position = 0;
    rw_device_query(child, RW_DQ_POSITION, &position);
    EXPECT_EQ(position, 480);
    void* parent_data = nullptr;
    rw_device_query(child, RW_DQ_PARENT_DATA, &parent_data);
    EXPECT_EQ(parent_data, &g_slot_record);
    g_ops.clear();
    print_text(child, "b");   // the parent's page is begun already
    rw_device_end_page(child);
    print_text(child, "c");
    EXPECT_EQ(rw_device_close(child), parent);
    EXPECT_EQ(g_ops, (std::vector<int>{7, 6, 4, 5, 7, 6, 2}));
    EXPECT_EQ(rw_device_get(parent)->page_count, 1);
    EXPECT_EQ(rw_device_get(parent)->page_begun, 1);
    EXPECT_EQ(rw_device_close(parent), 0u);
}

TEST_F(RwDeviceTest, HandlesThatNameNoDevice) {
    EXPECT_EQ(rw_device_query(0, RW_DQ_BUFFER_SIZE, nullptr), -1);
    EXPECT_EQ(rw_device_end_page(0), 1);
    EXPECT_EQ(rw_device_close(0), 0u);
}

}  // namespace
