// Report runs from a command string to a text file: output streams and
// pagination, group breaks, data sources and call results.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "props/objid.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprops.h"
#include "report/rwrun.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_lib.h"
#include "sm_rw.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "rw_output_support.h"
#include "test_rw_support.h"

namespace {

using ost_test::ReportBuilder;
using ost_test::ScreenPtr;

class RwRunTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        rw_drivers_init();
        rw_error_reset();
        library_ = ost_test::open_new_library(dir_.file("reports.lib"));
        ASSERT_GT(library_, 0);
    }
    void TearDown() override {
        rw_error_reset();
        RwTest::TearDown();
    }
    // Saves the builder's screen after fix(screen) adjusts it.
    template <typename Fix>
    void save(const ReportBuilder& b, const char* member, Fix fix) {
        rw_hooks_install();
        ScreenPtr screen = b.build();
        fix(screen.get());
        ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library_, member), 0);
    }
    void save(const ReportBuilder& b, const char* member) {
        save(b, member, [](ScreenRecord*) {});
    }
    static void place(ScreenRecord* screen, const char* widget, int value, const char* source) {
        RwPlacementEntry entry;
        entry.value = value;
        entry.source = source;
        ASSERT_EQ(rw_placement_write(&scr_field_by_name(widget, screen)->header, entry), 0);
    }
    // Runs the command with a text output and gives the text.
    std::string run(const std::string& command, int* result = nullptr) {
        const std::string out = dir_.file("out.txt");
        std::remove(out.c_str());
        const int r = sm_rw_runreport((command + " driver=text output=" + out + " overwrite").c_str());
        if (result != nullptr) *result = r;
        const std::vector<uint8_t> bytes = ost_test::read_file(out);
        return std::string(bytes.begin(), bytes.end());
    }
    ost_test::TempDir dir_;
    int library_ = 0;
};

TEST_F(RwRunTest, Smoke) {
    ReportBuilder b("plain", 6, 40);
    b.screen().label(0, 0, "Title").field("pg", 0, 8, 3).label(0, 30, "<<ph");
    b.screen().label(1, 0, "Body line").label(1, 30, "<<body");
    b.screen().label(2, 0, "Foot").label(2, 30, "<<pf");
    RwObject* report = b.report("r");
    RwObject* format = b.format(report);
    b.statement(format, 0, 20, "ph");
    b.statement(format, 1, 20, "pf");
    RwObject* instance = b.detail(format, 5, 0, "");
    b.statement(instance, 0, 20, "body");
    b.statement(instance, 0, 20, "body");
    save(b, "plain", [](ScreenRecord* s) { place(s, "pg", RW_VALUE_PAGE_COUNTER, ""); });
    int result = 0;
    const std::string text = run("plain!r", &result);
    EXPECT_EQ(result, 0);
    std::printf("[%s]\n", text.c_str());
}

}  // namespace
