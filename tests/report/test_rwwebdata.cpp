// Web data of report pages and items taken from the web properties of the
// report screen and its objects, through a whole HTML run and through a
// metafile played into the HTML driver.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "integration/webprops.h"
#include "props/objid.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwhtml.h"
#include "report/rwservice.h"
#include "report/rwwebdata.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "support/newlibrary.h"
#include "support/reportbuilder.h"
#include "support/tempdir.h"
#include "test_rw_support.h"

namespace {

using ost_test::TempDir;

constexpr int kCodeWeb = 'B';
constexpr int kOnLoad = 38;
constexpr int kLink = 31;
constexpr int kJavascript = 32;

// An attribute item of the web vocabulary: sub-code and text.
std::vector<uint8_t> web_item(int sub_code, const std::string& text) {
    std::vector<uint8_t> data{static_cast<uint8_t>(sub_code)};
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
    return data;
}

class RwWebDataTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        rw_test::RwTest::SetUp();
        web_props_register();
    }
};

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The document without the line breaks that pad the last page.
std::string without_padding(std::string html) {
    for (size_t at = html.find("<BR>"); at != std::string::npos; at = html.find("<BR>", at)) html.erase(at, 4);
    const size_t end = html.rfind("</BODY>");
    size_t start = end;
    while (start > 0 && html[start - 1] == '\n') --start;
    if (end != std::string::npos) html.erase(start, end - start);
    return html;
}

TEST_F(RwWebDataTest, HtmlRunWritesThePageAndItemWebData) {
    TempDir dir;
    rw_drivers_init();
    rw_error_reset();
    const int library = ost_test::open_new_library(dir.file("reports.lib"));
    ASSERT_GT(library, 0);
    ost_test::ReportBuilder b("webrun", 4, 40);
    b.screen().attr_bytes(kCodeWeb, web_item(kOnLoad, "init()"));
    b.screen().attr_bytes(kCodeWeb, web_item(kJavascript, "var shown = 1;"));
    b.screen().layout_mode(1);
    b.screen().addin(44, "10");
    b.screen().addin(45, "20");
    b.screen().label(0, 0, "home").attr_bytes(kCodeWeb, web_item(kLink, "x.html"));
    b.screen().label(0, 30, "<<b");
    b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
    rw_hooks_install();
    ost_test::ScreenPtr screen = b.build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "webrun"), 0);
    const std::string out = dir.file("run.html");
    // The same margins for both runs.
    const std::string margins = " topmargin=0c bottommargin=0c leftmargin=0c rightmargin=0c";
    ASSERT_EQ(sm_rw_runreport(("webrun!r driver=html output=" + out + " overwrite" + margins).c_str()), 0)
        << sm_rw_error_message();
    const std::string html = read_text(out);
    EXPECT_NE(html.find("<BODY onLoad=\"init()\""), std::string::npos) << html;
    EXPECT_NE(html.find("var shown = 1;"), std::string::npos) << html;
    const size_t link = html.find("<A HREF=\"x.html\"");
    ASSERT_NE(link, std::string::npos) << html;
    const size_t text = html.find("home", link);
    ASSERT_NE(text, std::string::npos);
    EXPECT_NE(html.find("</A>", text), std::string::npos);
    // The same run through a metafile played into the HTML driver.
    const std::string metafile = dir.file("run.rwm");
    ASSERT_EQ(sm_rw_runreport(("webrun!r driver=rwmetafile output=" + metafile + " overwrite" + margins).c_str()), 0)
        << sm_rw_error_message();
    const std::string played = dir.file("played.html");
    ASSERT_EQ(sm_rw_play_metafile((metafile + " driver=html output=" + played + " overwrite").c_str()), 0);
    // The documents are the same but for the blank lines that pad the last
    // page, which a played metafile counts from its own page length.
    EXPECT_EQ(without_padding(read_text(played)), without_padding(html));
    rw_error_reset();
}

TEST_F(RwWebDataTest, ChartBoxCarriesItsSizeAndBackground) {
    ost_test::ScreenBuilder b("chart", 24, 80);
    b.box(2, 5, 6, 24).box_flags(BOX_CHART);
    ost_test::StackedScreens stack;
    ScreenRecord* s = stack.push(b.build());
    ASSERT_NE(s, nullptr);
    BoxObject* box = s->boxes;
    const ObjectId id = pr_id_of(0, OBJ_KIND_BOX, box);
    ASSERT_EQ(sm_prop_set_int(id, sm_prop_name_to_id("bg_color_num"), 3), 0);
    const std::string background = sm_prop_get_str(id, sm_prop_name_to_id("bg_color_num"));
    WebData* web = webdata_from_widget(&box->header);
    ASSERT_NE(web, nullptr);
    EXPECT_STREQ(webdata_find(web, RW_WEB_WIDTH), "200");
    EXPECT_STREQ(webdata_find(web, RW_WEB_HEIGHT), "75");
    EXPECT_EQ(std::string(webdata_find(web, RW_WEB_BG_COLOR_NUM)), background);
    webdata_free(web);
}

}  // namespace
