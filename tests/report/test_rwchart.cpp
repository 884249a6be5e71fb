// Chart boxes of report screens printed through the chart library: a report
// run to PostScript embeds the chart's EPS, which ghostscript renders, and
// leaves no temporary chart files behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "integration/chartrec.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_rw.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::TempDir;

// Record bytes of a bar chart with a title and two literal data sets.
std::vector<uint8_t> bar_chart() {
    const std::string title = "Sales";
    const std::string sources = std::string("=1 2 3") + '\0' + "=4 5 6" + '\0';
    std::vector<uint8_t> out{0, 0};
    auto entry = [&](int code, const std::string& payload) {
        out.push_back(static_cast<uint8_t>((payload.size() + 3) >> 8));
        out.push_back(static_cast<uint8_t>((payload.size() + 3) & 0xFF));
        out.push_back(static_cast<uint8_t>(code));
        out.insert(out.end(), payload.begin(), payload.end());
    };
    entry(10, title + '\0');
    entry(6, std::string("\0\2", 2));
    entry(2, sources);
    out[1] = static_cast<uint8_t>(out.size());
    return out;
}

class RwChartRunTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        rw_test::RwTest::SetUp();
        static void* library = [] {
            int error = 0;
            return dynlib_open(OST_STI32_LIBRARY, &error);
        }();
        ASSERT_NE(library, nullptr) << dynlib_last_error_text();
        chart_props_init();
    }
};

TEST_F(RwChartRunTest, AReportWithAChartRunsToPostScript) {
    TempDir dir;
    const std::string graph = dir.file("graph");
    std::filesystem::create_directory(graph);
    std::FILE* grafcap = std::fopen((graph + "/grafcap").c_str(), "w");
    ASSERT_NE(grafcap, nullptr);
    std::fclose(grafcap);
    setenv("IPT", graph.c_str(), 1);
    const std::string temporary = dir.file("tmp");
    std::filesystem::create_directory(temporary);
    setenv("TMP", temporary.c_str(), 1);

    rw_drivers_init();
    rw_error_reset();
    const int library = ost_test::open_new_library(dir.file("reports.lib"));
    ASSERT_GT(library, 0);
    ost_test::ReportBuilder b("chartrun", 12, 40);
    b.screen().layout_mode(1);
    b.screen().addin(44, "10");
    b.screen().addin(45, "20");
    b.screen().label(0, 0, "body text");
    b.screen().chart(0, 12, 10, 28, bar_chart());
    b.screen().label(0, 30, "<<b");
    b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
    rw_hooks_install();
    ost_test::ScreenPtr screen = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "chartrun"), 0);
    const std::string out = dir.file("run.ps");
    const int result = sm_rw_runreport(("chartrun!r driver=postscript output=" + out + " overwrite").c_str());
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    const std::vector<uint8_t> bytes = ost_test::read_file(out);
    const std::string ps(bytes.begin(), bytes.end());
    // The chart between gsave and grestore: its title and its bars.
    const size_t start = ps.find("gsave\n/xs ");
    ASSERT_NE(start, std::string::npos) << ps;
    const size_t end = ps.find("\ngrestore\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string chart = ps.substr(start, end - start);
    EXPECT_NE(chart.find("(Sales) dup stringwidth"), std::string::npos) << chart;
    EXPECT_NE(chart.find("closepath fill"), std::string::npos);
    EXPECT_EQ(chart.find("showpage"), std::string::npos);
    // Ghostscript renders the document.
    const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + out + " 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    EXPECT_EQ(pclose(pipe), 0) << said;
    // No temporary chart, EPS or GIF file is left.
    for (const auto& left : std::filesystem::directory_iterator(temporary)) ADD_FAILURE() << left.path();
    unsetenv("TMP");
    rw_error_reset();
}

}  // namespace
