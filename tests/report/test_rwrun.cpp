// Report runs from a command string to a text file: output streams and
// pagination, group breaks, data sources and call results.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dbi/dbi_test_support.h"
#include "dm_sql.h"
#include "foundation/lib8.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "report/rwbreak.h"
#include "report/rwdetail.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwform.h"
#include "report/rwgui.h"
#include "report/rwmetafile.h"
#include "report/rwobject.h"
#include "report/rwplace.h"
#include "report/rwprinter.h"
#include "report/rwprops.h"
#include "report/rwrun.h"
#include "rw_output_support.h"
#include "screens/fieldindex.h"
#include "screens/screenrec.h"
#include "screens/scropen.h"
#include "sm_bundle.h"
#include "sm_install.h"
#include "sm_lib.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_window.h"
#include "sm_wrap.h"
#include "sm_zel.h"
#include "support/newlibrary.h"
#include "support/objwriter.h"
#include "support/picture_files.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_rw_support.h"
#include "vdb/vdbsupport.h"
#include "zel/dbhook.h"
#include "zel/test_zel_support.h"
#include "zel/zelvars.h"

namespace {

using ost_test::ReportBuilder;
using ost_test::ScreenPtr;

// Writes a widget's placement entry: its value kind and source.
void place(ScreenRecord* screen, const char* widget, int value, const char* source, int context = RW_CONTEXT_UNSET) {
    RwPlacementEntry entry;
    entry.value = value;
    entry.source = source;
    entry.context = context;
    ASSERT_EQ(rw_placement_write(&scr_field_by_name(widget, screen)->header, entry), 0);
}

class RwRunTest : public rw_test::RwTest {
protected:
    void SetUp() override {
        RwTest::SetUp();
        rw_drivers_init();
        rw_error_reset();
        // As the report writer's start-up does: a form tells whether a report
        // of an included screen's name is running.
        rw_form_running_set(rw_run_form_running);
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
    // Runs the command with a text output and gives the text.
    std::string run(const std::string& command, int* result = nullptr) {
        const std::string out = dir_.file("out.txt");
        std::remove(out.c_str());
        const std::string driver = command.find("driver=") == std::string::npos ? " driver=text" : "";
        const int r = sm_rw_runreport((command + driver + " output=" + out + " overwrite").c_str());
        if (result != nullptr) *result = r;
        const std::vector<uint8_t> bytes = ost_test::read_file(out);
        return std::string(bytes.begin(), bytes.end());
    }
    ost_test::TempDir dir_;
    int library_ = 0;
};

// A small report for the pagination cases: rows of labels grouped into
// layout areas ("#name" closes the area named name; "" is a blank row), a
// format with page header and footer statements, and an instance printing
// the body areas ("sub:command" runs a subreport instead).
struct PageReport {
    std::vector<std::string> rows;
    std::string paper;   // the format's paper size text, "" for none
    std::vector<std::string> header, footer, body;
    bool floating = false;
    std::vector<std::string> keep = {};   // body areas printed with keep-on-page
    std::vector<std::string> sub = {};    // body of a second report "r2" with a format of its own
};

void build_page_report(ReportBuilder& b, const PageReport& p) {
    for (size_t k = 0; k < p.rows.size(); ++k) {
        const std::string& row = p.rows[k];
        const int line = static_cast<int>(k);
        if (!row.empty() && row[0] == '#') {
            b.screen().box(line, 0, line, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, row.substr(1));
        } else if (!row.empty()) {
            b.screen().label(line, 0, row);
        }
    }
    RwObject* format = b.format(b.report("r"));
    if (!p.paper.empty()) rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), p.paper.c_str());
    if (p.floating) rw_cobj_set_int(format, rw_member(0, RW_CLASS_FLAG, RW_FORMAT), 1);
    for (const std::string& a : p.header) b.statement(format, 0, 20, a);
    for (const std::string& a : p.footer) b.statement(format, 1, 20, a);
    RwObject* instance = b.detail(format, 5, 0, "");
    for (const std::string& a : p.body) {
        RwObject* s = a.rfind("sub:", 0) == 0 ? b.statement(instance, 0, 21, a.substr(4)) : b.statement(instance, 0, 20, a);
        for (const std::string& k : p.keep) {
            if (k == a) rw_cobj_set_int(s, rw_member(16, RW_CLASS_FLAG, RW_STATEMENT), 1);
        }
    }
    if (!p.sub.empty()) {
        RwObject* sub = b.detail(b.format(b.report("r2")), 5, 0, "");
        for (const std::string& a : p.sub) b.statement(sub, 0, 20, a);
    }
}

// The text with each line numbered from 0 and pages marked, blank lines left out.
std::string numbered(const std::string& text) {
    std::string out;
    int line = 0;
    int page = 1;
    std::string current;
    for (char c : text) {
        if (c == '\f') {
            out += "-- page " + std::to_string(++page) + "\n";
            line = 0;
            current.clear();
            continue;
        }
        if (c == '\n') {
            if (current.find_first_not_of(' ') != std::string::npos) {
                out += std::to_string(line) + ":" + current.substr(0, current.find_last_not_of(' ') + 1) + "\n";
            }
            ++line;
            current.clear();
            continue;
        }
        current += c;
    }
    return out;
}

// The text driver on a device that gives no page size and no margins of its
// own (those of the command stay), so that the report's and the defaults decide.
int sizeless_driver(RwHandle device, int op, void* arg) {
    PageSettings* g = nullptr;
    rw_device_query(device, RW_DQ_PAGE, &g);
    const PageSettings before = g != nullptr ? *g : PageSettings{};
    const int result = rw_text_driver(device, op, arg);
    if (op == RW_DRV_OPEN && g != nullptr) {
        g->width = g->height = -1;
        g->top = before.top;
        g->bottom = before.bottom;
        g->unit_flags = before.unit_flags;
    }
    return result;
}

struct RunPageCase {
    const char* what;
    PageReport report;
    std::string options;
    std::string want;
};

TEST_F(RwRunTest, PaginationCases) {
    const std::vector<std::string> rows = {
        "H", "#ph",                      // page header: one line
        "F", "#pf",                      // page footer: one line
        "", "F1", "F2", "", "#pf4",      // footer of 1 leading blank, 2 rows, 1 trailing blank
        "B", "#b",                       // a body line
        "T", "", "", "#t2",              // 2 trailing blank lines
        "", "", "", "L", "#l3",          // 3 leading blank lines
        "", "M", "#l1",                  // 1 leading blank line
        "", "", "#s2", "", "", "", "#s3",  // blank only: 2 and 3 lines
        "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "#k9",
    };
    const std::vector<std::string> five_b(5, "b");
    ASSERT_NE(rw_driver_register("sizeless", sizeless_driver), nullptr);
    std::string continuous = "12:H\n";
    for (int k = 1; k <= 14; ++k) continuous += std::to_string(12 + k) + ":B\n";
    const RunPageCase cases[] = {
        {"no size from device or report: 15840 twips of 240-twip lines",
         {rows, "", {"ph"}, {"pf"}, {"b"}}, "driver=sizeless",
         "0:H\n1:B\n65:F\n"},
        {"orientation 1 takes the width as the page length (8 by 10 inches, 1 inch bottom margin)",
         {rows, "", {"ph"}, {"pf"}, {"b"}}, "landscape",
         "0:H\n1:B\n41:F\n"},
        {"orientation 0 takes the height",
         {rows, "", {"ph"}, {"pf"}, {"b"}}, "",
         "0:H\n1:B\n53:F\n"},
        {"a top margin that reaches the page length gives continuous output (a page in lines has no bottom margin)",
         {rows, "40 x 12", {"ph"}, {"pf"}, std::vector<std::string>(14, "b")},
         "driver=sizeless topmargin=12c", continuous},
        {"a footer of 4 lines with one trailing blank takes 5 and prints from P - 5",
         {rows, "40 x 12", {"ph"}, {"pf4"}, {"b"}}, "driver=sizeless",
         "0:H\n1:B\n8:F1\n9:F2\n"},
        {"a floating footer follows the body",
         {rows, "40 x 12", {"ph"}, {"pf4"}, {"b"}, true}, "driver=sizeless",
         "0:H\n1:B\n3:F1\n4:F2\n"},
        {"pages break before the footer",
         {rows, "40 x 6", {"ph"}, {"pf"}, five_b}, "driver=sizeless",
         "0:H\n1:B\n2:B\n3:B\n4:B\n5:F\n-- page 2\n0:H\n1:B\n5:F\n"},
        {"2 trailing then 3 leading blank lines leave 3",
         {rows, "", {}, {}, {"t2", "l3"}}, "",
         "0:T\n4:L\n"},
        {"2 trailing then 1 leading blank line leave 2",
         {rows, "", {}, {}, {"t2", "l1"}}, "",
         "0:T\n3:M\n"},
        {"two skips in a row leave 5",
         {rows, "", {}, {}, {"b", "s2", "s3", "b"}}, "",
         "0:B\n6:B\n"},
        {"a keep block that outgrows a page holding only its header",
         {rows, "40 x 6", {"ph"}, {}, {"k9"}, false, {"k9"}}, "driver=sizeless",
         "0:H\n1:K1\n2:K2\n3:K3\n4:K4\n5:K5\n-- page 2\n0:H\n1:K6\n2:K7\n3:K8\n4:K9\n"},
        {"a keep block that does not fit below other output moves to the next page",
         {rows, "40 x 12", {"ph"}, {}, {"b", "b", "b", "k9"}, false, {"k9"}}, "driver=sizeless",
         "0:H\n1:B\n2:B\n3:B\n-- page 2\n0:H\n1:K1\n2:K2\n3:K3\n4:K4\n5:K5\n6:K6\n7:K7\n8:K8\n9:K9\n"},
        {"a reused stream with closepage starts a new page when the page has its header",
         {rows, "40 x 6", {"ph"}, {"pf"}, {"b", "sub:r2 closepage"}, false, {}, {"b"}}, "driver=sizeless",
         "0:H\n1:B\n5:F\n-- page 2\n0:B\n5:F\n"},
        {"and goes on on the same page when no header was printed yet",
         {rows, "40 x 6", {"ph"}, {"pf"}, {"sub:r2 closepage", "b"}, false, {}, {"b"}}, "driver=sizeless",
         "0:B\n1:B\n5:F\n"},
    };
    int n = 0;
    for (const RunPageCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string member = "p" + std::to_string(n++);
        ReportBuilder b(member, 60, 40);
        build_page_report(b, c.report);
        save(b, member.c_str());
        int result = -9;
        const std::string text = run(member + "!r " + c.options, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(numbered(text), c.want);
    }
}

// What a Print or Subreport statement asks of the stream: the indent and
// justification of its lines, a subreport's reserved lines (a limit on its
// output, and the height it takes in a page footer).
struct StatementCase {
    const char* what;
    const char* indent;        // the Print statement's indent text, "" for none
    int justification;         // of the Print statement
    const char* reserve;       // a Subreport statement's reserve-lines text; "" prints no subreport
    bool footer_subreport;     // the subreport is a page-footer statement after the footer area
    std::string want;
};

TEST_F(RwRunTest, StatementsIndentJustifyAndReserveLines) {
    ASSERT_NE(rw_driver_register("sizeless", sizeless_driver), nullptr);
    const StatementCase cases[] = {
        {"an indent of 4 columns moves the line right by 4", "4", 0, "", false, "0:H\n1:      B\n"},
        {"justification 2 starts the line at the indent", "4", 2, "", false, "0:H\n1:    B\n"},
        {"justification 3 ends the line at the right edge", "", 3, "", false, "0:H\n1:" + std::string(39, ' ') + "B\n"},
        {"a subreport limited to 2 reserved lines prints 2 of its 5", "", 0, "2", false,
         "0:H\n1:  B\n2:S\n3:S\n"},
        {"a page footer's subreport takes its reserved lines in the footer height, and prints in them", "", 0, "3",
         true, "0:H\n1:  B\n8:F\n9:S\n10:S\n11:S\n"},
    };
    int n = 0;
    for (const StatementCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string member = "st" + std::to_string(n++);
        ReportBuilder b(member, 60, 40);
        b.screen().label(0, 0, "H");
        b.screen().box(1, 0, 1, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "ph");
        b.screen().label(2, 2, "B");
        b.screen().box(3, 0, 3, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "b");
        b.screen().label(4, 0, "S");
        b.screen().box(5, 0, 5, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "s");
        b.screen().label(6, 0, "F");
        b.screen().box(7, 0, 7, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "pf");
        RwObject* format = b.format(b.report("r"));
        rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), "40 x 12");
        b.statement(format, 0, 20, "ph");
        RwObject* instance = b.detail(format, 5, 0, "");
        RwObject* print = b.statement(instance, 0, 20, "b");
        if (*c.indent != '\0') rw_cobj_set_string(print, rw_member(1, RW_CLASS_STRING, RW_STATEMENT), c.indent);
        if (c.justification != 0) rw_cobj_set_int(print, rw_member(1, RW_CLASS_INT, RW_STATEMENT), c.justification);
        if (*c.reserve != '\0') {
            if (c.footer_subreport) {
                b.statement(format, 1, 20, "pf");
                RwObject* sub = b.statement(format, 1, 21, "r2");
                rw_cobj_set_string(sub, rw_member(2, RW_CLASS_STRING, RW_STATEMENT), c.reserve);
            } else {
                RwObject* sub = b.statement(instance, 0, 21, "r2");
                rw_cobj_set_string(sub, rw_member(2, RW_CLASS_STRING, RW_STATEMENT), c.reserve);
            }
            RwObject* body = b.detail(b.format(b.report("r2")), 5, 0, "");
            for (int k = 0; k < 5; ++k) b.statement(body, 0, 20, "s");
        }
        save(b, member.c_str());
        int result = -9;
        const std::string text = run(member + "!r driver=sizeless", &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(numbered(text), c.want);
    }
}

// A run that cannot put its output where it goes ends with the run's error
// and a message, however little it wrote.
TEST_F(RwRunTest, OutputThatCannotBeWrittenIsTheRunsError) {
    const std::vector<std::string> rows = {"H", "#ph", "F", "#pf", "B", "#b"};
    ASSERT_NE(rw_driver_register("sizeless", sizeless_driver), nullptr);
    const std::string file = dir_.file("out.txt");
    struct Case {
        const char* what;
        PageReport report;
        std::string options;
        int result;
        const char* message;   // "" for none
    };
    const Case cases[] = {
        {"a one-line report to a full device", {rows, "", {}, {}, {"b"}}, "output=/dev/full overwrite", -1,
         "Cannot write the output"},
        {"with a page header and footer", {rows, "", {"ph"}, {"pf"}, {"b"}}, "output=/dev/full overwrite", -1,
         "Cannot write the output"},
        {"a page of one line with a header and a footer", {rows, "40 x 1", {"ph"}, {"pf"}, {"b", "b"}},
         "driver=sizeless output=" + file + " overwrite", -1, "Page header or footer cannot fit on page."},
        {"a page of two lines with a header and a footer", {rows, "40 x 2", {"ph"}, {"pf"}, {"b"}},
         "driver=sizeless output=" + file + " overwrite", -1, "Page header or footer cannot fit on page."},
        {"a page of three lines holds a header, a footer and a body line", {rows, "40 x 3", {"ph"}, {"pf"}, {"b", "b"}},
         "driver=sizeless output=" + file + " overwrite", 0, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string member = "w" + std::to_string(n++);
        ReportBuilder b(member, 12, 40);
        build_page_report(b, c.report);
        save(b, member.c_str());
        rw_test::MessageCapture messages;
        const std::string command = member + "!r " + (c.options.find("driver=") == std::string::npos ? "driver=text " : "");
        EXPECT_EQ(sm_rw_runreport((command + c.options).c_str()), c.result);
        if (*c.message != '\0') {
            EXPECT_EQ(messages.count(c.message), 1) << (messages.shown().empty() ? "" : messages.shown()[0]);
            ASSERT_NE(sm_rw_error_message(), nullptr);
            EXPECT_NE(std::string(sm_rw_error_message()).find(c.message), std::string::npos);
        } else {
            for (const std::string& m : messages.shown()) EXPECT_EQ(m.find("RW "), std::string::npos) << m;
        }
    }
}

// ---- End to end on the built-in engine --------------------------------------------

int g_cursor_open = 0;
int note_cursor(const char*) {
    g_cursor_open = dm_is_cursor("_RWC_0000");
    return 0;
}

class RwRunEngineTest : public RwRunTest {
protected:
    void SetUp() override {
        RwRunTest::SetUp();
        dbi_test::dbi_start();
        ASSERT_EQ(dm_init("vdb", vdb_support, 0, nullptr), 0);
        const std::string database = dir_.file("sales.db");
        ASSERT_EQ(dm_dbms("WITH ENGINE vdb DECLARE CONNECTION sys WITH DATABASE='@SYSTEM'"), 0);
        std::string create = "CREATE DATABASE '" + database + "'";
        dbi_engine_current()->arg = create.data();
        ASSERT_EQ(dbi_support_call(DMOP_EXEC_IMMEDIATE), 0);
        ASSERT_EQ(dm_dbms("CLOSE CONNECTION sys"), 0);
        ASSERT_EQ(dm_dbms(("DECLARE CONNECTION app WITH DATABASE='" + database + "'").c_str()), 0);
        ASSERT_EQ(dm_dbms("SQL CREATE TABLE t (id INTEGER, region CHAR(6), city CHAR(6), amount INTEGER)"), 0);
        const char* rows[] = {
            "1, 'EAST', 'C-01-x', 10", "2, 'EAST', 'C-01-y', 20", "3, 'EAST', 'C-02-x', 5",
            "4, 'WEST', 'C-02-x', 7",  "5, 'WEST', 'D-03-x', 1",
        };
        for (const char* row : rows) ASSERT_EQ(dm_dbms((std::string("SQL INSERT INTO t VALUES (") + row + ")").c_str()), 0);
        InstalledFunction controls[] = {
            {"note_cursor", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(note_cursor)), 0, 0, 0, 0},
        };
        int count = 1;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
        g_cursor_open = 0;
    }
    void TearDown() override {
        dbi_test::dbi_stop();
        RwRunTest::TearDown();
    }
};

// The sales report: groups A (region, outer, kept on a page) and B (city,
// inner, breaking on characters 3 and 4 of the city) with sums in their footers, a
// page header with the page counter, a page footer, a subreport after each
// region, and an SQL detail.
void build_sales(ReportBuilder& b) {
    ost_test::ScreenBuilder& s = b.screen();
    s.label(0, 0, "Sales").field("pg", 0, 10, 3).label(0, 30, "<<ph");
    s.label(1, 0, "Region").field("a_h", 1, 8, 6).label(1, 30, "<<ha");
    s.label(2, 1, "City").field("b_h", 2, 8, 6).label(2, 30, "<<hb");
    s.field("a_d", 3, 2, 6).field("b_d", 3, 10, 6).field("amt_d", 3, 18, 5).label(3, 30, "<<body");
    s.label(4, 1, "end").field("city", 4, 8, 6).field("a_fb", 4, 16, 6).field("sumb", 4, 24, 5).label(4, 30, "<<fb");
    s.label(5, 0, "end").field("region", 5, 8, 6).field("suma", 5, 16, 5).label(5, 30, "<<fa");
    s.label(6, 0, "-- end of page --").label(6, 30, "<<pf");
    s.label(7, 3, "(note)").label(7, 30, "<<note");
    s.field("amount", 8, 0, 5).field("id", 8, 6, 3);
    RwObject* report = b.report("sales");
    RwObject* format = b.format(report);
    rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), "40 x 12");
    b.statement(format, 0, 20, "ph");
    b.statement(format, 1, 20, "pf");
    RwObject* detail = b.detail(format, 4, 15, "SELECT id, region, city, amount FROM t ORDER BY id");
    b.statement(detail, 0, 20, "body");
    b.statement(detail, 0, 23, "note_cursor");
    RwObject* region = b.group(detail, "region");
    rw_cobj_set_int(region, rw_member(5, RW_CLASS_FLAG, RW_GROUP), 1);
    b.statement(region, 1, 20, "ha");
    b.statement(region, 2, 20, "fa");
    RwObject* note_call = b.statement(region, 2, 21, "note_r");
    rw_cobj_set_int(note_call, rw_member(13, RW_CLASS_FLAG, RW_STATEMENT), 1);   // the caller's layout
    RwObject* city = b.group(detail, "city(3,2)");
    b.statement(city, 1, 20, "hb");
    b.statement(city, 2, 20, "fb");
    RwObject* note = b.detail(b.format(b.report("note_r")), 5, 0, "");
    b.statement(note, 0, 20, "note");
}

void place_sales(ScreenRecord* s) {
    const struct {
        const char* widget;
        int value;
        const char* source;
    } places[] = {
        {"pg", RW_VALUE_PAGE_COUNTER, ""}, {"a_h", RW_VALUE_SOURCE, "region"},  {"b_h", RW_VALUE_SOURCE, "city"},
        {"a_d", RW_VALUE_SOURCE, "region"},     {"b_d", RW_VALUE_SOURCE, "city"},  {"amt_d", RW_VALUE_SOURCE, "amount"},
        {"a_fb", RW_VALUE_SOURCE, "region"},    {"sumb", RW_VALUE_SUM, "amount"}, {"suma", RW_VALUE_SUM, "amount"},
    };
    for (const auto& p : places) place(s, p.widget, p.value, p.source);
    // The region in the city footer shows the row before the break.
    place(s, "region", RW_VALUE_SCREEN, "", 1);
}

TEST_F(RwRunEngineTest, TheSalesReportPrintsGroupsTotalsAndPages) {
    ReportBuilder b("sales", 12, 40);
    build_sales(b);
    save(b, "sales", place_sales);
    int result = -9;
    const std::string text = run("sales!sales", &result);
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    // Footers of B then A before the headers of A and B; footers show the
    // row before the break (the break field too); the city breaks only on
    // its characters 3 and 4; the last footers print innermost first.
    rw_test::expect_golden("run_sales.txt", std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(g_cursor_open, 1);
    EXPECT_EQ(dm_is_cursor("_RWC_0000"), 0);   // closed with the detail
}

// The object of that name in a tree of component objects, or null.
RwObject* find_object(RwObject* list, const std::string& name) {
    for (RwObject* o = list; o != nullptr; o = o->next) {
        if (o->name != nullptr && o->name == name) return o;
        for (RwObject* child : o->list) {
            if (RwObject* found = find_object(child, name)) return found;
        }
    }
    return nullptr;
}

TEST_F(RwRunTest, AppliedContextSubtractsItsSavedValuesFromTheSumsTheObjectInitialises) {
    ReportBuilder b("ctx", 6, 40);
    b.screen().field("amount", 0, 0, 6).label(0, 30, "<<b");
    b.screen().field("s_ctx", 1, 0, 6).field("s_free", 1, 8, 6).field("s_other", 1, 16, 6).field("t", 1, 24, 4);
    RwObject* format = b.format(b.report("r"));
    rw_cobj_set_name(format, "f");
    RwObject* detail = b.detail(format, 5, 0, "");
    b.statement(detail, 0, 20, "b");
    RwObject* group = b.group(detail, "amount");
    rw_cobj_set_name(group, "g");
    save(b, "ctx", [](ScreenRecord* s) {
        const struct {
            const char* widget;
            int value;
            int context;
            const char* init;
        } places[] = {
            {"s_ctx", RW_VALUE_SUM, 1, "g"},              // saved by a group context, initialised by g
            {"s_free", RW_VALUE_SUM, RW_CONTEXT_UNSET, "g"},   // initialised by g, not saved
            {"s_other", RW_VALUE_SUM, 1, "f"},            // saved, initialised by the format
            {"t", RW_VALUE_SCREEN, 1, ""},               // saved, no sum
        };
        for (const auto& p : places) {
            RwPlacementEntry entry;
            entry.value = p.value;
            entry.source = "amount";
            entry.context = p.context;
            entry.initialize_in = p.init;
            ASSERT_EQ(rw_placement_write(&scr_field_by_name(p.widget, s)->header, entry), 0);
        }
    });
    const RwHandle run = rw_report_open("ctx", RW_MODE_API, 0, 0, 0);
    ASSERT_NE(run, 0u);
    RwObject* g = find_object(rw_run_get(run)->tree, "g");
    RwObject* f = find_object(rw_run_get(run)->tree, "f");
    ASSERT_NE(g, nullptr);
    ASSERT_NE(f, nullptr);
    {
        ScrCurrentScope current(rw_form_screen(rw_run_get(run)->form));
        const auto put = [](const char* s_ctx, const char* s_free, const char* s_other, const char* t) {
            sm_n_putfield("s_ctx", s_ctx);
            sm_n_putfield("s_free", s_free);
            sm_n_putfield("s_other", s_other);
            sm_n_putfield("t", t);
        };
        const auto values = [] {
            std::string out;
            for (const char* name : {"s_ctx", "s_free", "s_other", "t"}) {
                char text[16] = "";
                sm_n_getfield(text, name);
                out += std::string(text) + " ";
            }
            return out;
        };
        put("17", "5", "4", "x");
        const RwHandle context = rw_context_new(run, g);
        ASSERT_NE(context, 0u);
        put("30", "9", "10", "y");
        // Only the saved sum that g initialises drops by its saved value.
        rw_context_apply(context, run, g);
        EXPECT_EQ(values(), "13 9 10 y ");
        // The format initialises the other saved sum.
        rw_context_apply(context, run, f);
        EXPECT_EQ(values(), "13 9 6 y ");
        rw_context_free(context);
    }
    rw_report_close(run);
}

// The attribute of a screen's title.
constexpr int kScreenTitleCode = 36;

// A text driver that notes the device title when a page begins.
std::string g_title;
int titled_driver(RwHandle device, int op, void* arg) {
    if (op == RW_DRV_BEGIN_PAGE) {
        const char* title = nullptr;
        rw_device_query(device, RW_DQ_TITLE, &title);
        g_title = title != nullptr ? title : "(none)";
    }
    return rw_text_driver(device, op, arg);
}

TEST_F(RwRunTest, TheDeviceTitleIsTheReportScreensTitleElseItsName) {
    ASSERT_NE(rw_driver_register("titled", titled_driver), nullptr);
    const struct {
        const char* title;
        const char* want;
    } cases[] = {
        {"Quarterly Sales", "Quarterly Sales"},
        {"", "titled_rep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        ReportBuilder b("titled_rep", 4, 40);
        if (*c.title != '\0') b.screen().attr(kScreenTitleCode, c.title);
        b.screen().label(0, 0, "body").label(0, 30, "<<b");
        b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
        save(b, "titled_rep");
        g_title = "(no page)";
        int result = -9;
        EXPECT_EQ(run("titled_rep!r driver=titled", &result), "body\n");
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_title, c.want);
    }
}

// A report screen that includes the screen of a report running above it
// gets that report's page counter as a value source ("pages!pg"): the
// included header shows the running report's page.
TEST_F(RwRunTest, AnIncludedPageCounterShowsTheRunningReportsPage) {
    ReportBuilder pages("pages", 4, 40);
    pages.screen().label(0, 0, "Page").field("pg", 0, 6, 3).label(0, 30, "<<ph");
    pages.screen().label(1, 0, "Body").label(1, 30, "<<b");
    RwObject* format = pages.format(pages.report("r"));
    rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), "40 x 20");
    pages.statement(format, 0, 20, "ph");
    RwObject* body = pages.detail(format, 5, 0, "");
    pages.statement(body, 0, 20, "b");
    RwObject* call = pages.statement(body, 0, 21, "sub!s");
    rw_cobj_set_int(call, rw_member(13, RW_CLASS_FLAG, RW_STATEMENT), 1);   // the caller's layout
    save(pages, "pages", [](ScreenRecord* s) { place(s, "pg", RW_VALUE_PAGE_COUNTER, ""); });

    ReportBuilder sub("sub", 2, 40);
    sub.screen().label(0, 0, "Sub").label(0, 30, "<<s");
    sub.inclusion("pages");
    RwObject* inner = sub.detail(sub.format(sub.report("s")), 5, 0, "");
    sub.statement(inner, 0, 20, "s");
    sub.statement(inner, 0, 20, "ph");
    save(sub, "sub");

    int result = -9;
    const std::string text = run("pages!r", &result);
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    EXPECT_EQ(text, "Page  1\nBody\nSub\nPage  1\n");
}

// ---- Data sources ------------------------------------------------------------------

// A database hook that records the statements and answers each EXECUTE and
// CONTINUE with a row while rows are left.
std::vector<std::string> g_statements;
int g_rows_left = 0;
int g_fail_with = 0;   // a status every statement answers
int recording_dbi(int request, void* pointer) {
    if (request == ZEL_DBI_CHECK) return 0;
    const std::string text = static_cast<const char*>(pointer);
    g_statements.push_back(text);
    if (g_fail_with != 0) return g_fail_with;
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const bool fetch = upper.find("EXECUTE") != std::string::npos || upper.find("CONTINUE") != std::string::npos ||
                       upper.rfind("SELECT", 0) == 0;
    if (fetch) {
        dbi_status_set_int(DBI_ST_ROWCOUNT, 1, g_rows_left > 0 ? 1 : 0);
        if (g_rows_left > 0) {
            sm_n_putfield("x", ("row" + std::to_string(g_rows_left)).c_str());
            --g_rows_left;
        }
    }
    return 0;
}

// Recording transaction-manager functions: each command is logged; the
// occurrence count tells whether the last VIEW or CONTINUE found a row.
std::vector<std::string> g_tm;
int g_tm_rows = 0;
int g_tm_row = 0;
int tm_command(const char* text) {
    g_tm.push_back(text);
    const std::string t = text;
    if (t == "VIEW" || t.rfind("CONTINUE", 0) == 0) {
        g_tm_row = g_tm_rows > 0 ? 1 : 0;
        if (g_tm_rows > 0) {
            sm_n_putfield("x", ("tm" + std::to_string(g_tm_rows)).c_str());
            --g_tm_rows;
        }
    }
    return 0;
}
int tm_inquire(int what) { return what == 17 ? g_tm_row : -1; }

int g_function_calls = 0;
int g_function_answer = 0;
int source_function(const char*) {
    ++g_function_calls;
    return g_function_answer;
}

class RwSourceTest : public RwRunTest {
protected:
    void SetUp() override {
        RwRunTest::SetUp();
        dbi_test::dbi_start();
        saved_hook_ = zel_dbi_hook;
        zel_dbi_hook = recording_dbi;
        g_statements.clear();
        g_rows_left = 0;
        g_fail_with = 0;
        g_tm.clear();
        g_tm_rows = 0;
        g_function_calls = 0;
        InstalledFunction protos[] = {
            {"sm_tm_command(s)", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(tm_command)), 0, 0, 0, 0},
            {"sm_tm_inquire(i)", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(tm_inquire)), 0, 0, 0, 0},
        };
        int count = 2;
        sm_install(IK_PROTO_FUNCS, protos, &count);
        InstalledFunction controls[] = {
            {"source_fn", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(source_function)), 0, 0, 0, 0},
        };
        count = 1;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
    }
    void TearDown() override {
        zel_dbi_hook = saved_hook_;
        int none = 0;
        sm_install(IK_PROTO_FUNCS, nullptr, &none);
        dbi_test::dbi_stop();
        RwRunTest::TearDown();
    }
    // A report "r" whose detail of that source prints the field x; an
    // optional second report "inner" runs as a subreport from each row.
    void build(int source, const char* text, const char* state = nullptr, int inner_source = 0,
               const char* inner_text = nullptr, const char* after_text = nullptr) {
        ReportBuilder b("src", 6, 40);
        b.screen().field("x", 0, 0, 8).label(0, 30, "<<b");
        RwObject* format = b.format(b.report("r"));
        RwObject* detail = b.detail(format, 4, source, text);
        if (state != nullptr) rw_cobj_set_string(detail, rw_member(1, RW_CLASS_STRING, RW_DETAIL), state);
        b.statement(detail, 0, 20, "b");
        if (inner_text != nullptr) {
            b.statement(detail, 0, 21, "inner");
            RwObject* inner = b.detail(b.format(b.report("inner")), 4, inner_source, inner_text);
            b.statement(inner, 0, 20, "b");
        }
        if (after_text != nullptr) {
            RwObject* after = b.detail(format, 4, source, after_text);
            b.statement(after, 0, 20, "b");
        }
        save(b, "src");
    }
    ZelDbiHook saved_hook_ = nullptr;
};

TEST_F(RwSourceTest, NestedSqlDetailsNumberTheirCursorsAndReuseThem) {
    build(15, "SELECT x FROM t", nullptr, 15, "SELECT x FROM u", "SELECT x FROM v");
    g_rows_left = 1;
    int result = -9;
    run("src!r", &result);
    EXPECT_EQ(result, 0);
    const std::vector<std::string> want = {
        "DECLARE _RWC_0000 CURSOR FOR SELECT x FROM t", "with cursor _RWC_0000 execute",
        "DECLARE _RWC_0001 CURSOR FOR SELECT x FROM u", "with cursor _RWC_0001 execute",
        "CLOSE CURSOR _RWC_0001",                       "WITH CURSOR _RWC_0000 CONTINUE",
        "CLOSE CURSOR _RWC_0000",                       "DECLARE _RWC_0000 CURSOR FOR SELECT x FROM v",
        "with cursor _RWC_0000 execute",                "CLOSE CURSOR _RWC_0000",
    };
    EXPECT_EQ(g_statements, want);
}

TEST_F(RwSourceTest, AnEmptyQueryIsSkippedWithoutAMessage) {
    build(15, "");
    rw_test::MessageCapture messages;
    int result = -9;
    EXPECT_EQ(run("src!r showwarnings", &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(g_statements.empty());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(RwSourceTest, NoRowsWarnsAtTheTopLevelOnlyAndWithShowWarnings) {
    struct Case {
        const char* what;
        const char* options;
        bool nested;
        int warnings;
    };
    const Case cases[] = {
        {"top level, showwarnings", "showwarnings", false, 1},
        {"top level, warnings not asked for", "", false, 0},
        {"inside a subreport", "showwarnings", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.nested) {
            build(15, "SELECT x FROM t", nullptr, 15, "SELECT x FROM u");
            g_rows_left = 1;
        } else {
            build(15, "SELECT x FROM t");
            g_rows_left = 0;
        }
        rw_test::MessageCapture messages;
        int result = -9;
        run(std::string("src!r ") + c.options, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(messages.count("No rows match DETAIL query"), c.warnings);
        // The warning names the report object that runs the detail, not the statement.
        if (c.warnings > 0) {
            EXPECT_TRUE(messages.said("Format"));
            EXPECT_FALSE(messages.said("Detail statement:"));
        }
    }
}

TEST_F(RwSourceTest, ACursorSourceExecutesWithItsArgumentsAndLeavesTheCursorOpen) {
    build(16, "c region, city");
    g_rows_left = 2;
    int result = -9;
    EXPECT_EQ(run("src!r", &result), "row2\nrow1\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_statements, (std::vector<std::string>{"WITH CURSOR c EXECUTE USING region, city",
                                                     "WITH CURSOR c CONTINUE", "WITH CURSOR c CONTINUE"}));
}

TEST_F(RwSourceTest, AFunctionReturningNoRowsAtOpenWarnsAndRunsNoRow) {
    build(31, "source_fn");
    g_function_answer = 3;
    rw_test::MessageCapture messages;
    int result = -9;
    EXPECT_EQ(run("src!r showwarnings", &result), "");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_function_calls, 1);
    EXPECT_TRUE(messages.said("No rows match DETAIL query"));
}

// A function source whose opening call finds a row and whose next call
// answers g_function_answer.
int source_then_answer(const char*) {
    sm_n_putfield("x", ("fn" + std::to_string(g_function_calls)).c_str());
    return g_function_calls++ % 2 == 0 ? 0 : g_function_answer;
}

TEST_F(RwSourceTest, WhatTheNextRowAnswersEndsTheDetailTheReportOrTheRun) {
    InstalledFunction controls[] = {
        {"source_seq", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(source_then_answer)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    struct Case {
        const char* what;
        int answer;
        int result;
        bool second_detail;  // whether the detail after it still runs
    };
    const Case cases[] = {
        {"no more rows", SM_RW_INPUT_END, 0, true},
        {"end of report", SM_RW_ENDREPORT, 0, false},
        {"end of run", SM_RW_ENDRUN, 0, false},
        {"an error ends the run as failed", SM_RW_INPUT_ERROR, SM_RW_ERROR, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(31, "source_seq", nullptr, 0, nullptr, "source_seq");
        g_function_calls = 0;
        g_function_answer = c.answer;
        int result = -9;
        const std::string out = run("src!r", &result);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out.rfind("fn0", 0), 0u) << out;
        EXPECT_EQ(out.find("fn2") != std::string::npos, c.second_detail) << out;
    }
}

TEST_F(RwSourceTest, SourcesThatCannotOpenReportTheirErrorAndFailTheRun) {
    struct Case {
        const char* what;
        int source;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"a query the database refuses", 15, "SELECT x FROM t", "Bad query."},
        {"a query without a declared cursor", 15, "SELECT x FROM t", "Bad query."},
        {"a cursor the database refuses", 16, "c region", "Bad cursor."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.source, c.text);
        g_fail_with = -1;
        rw_test::MessageCapture messages;
        int result = -9;
        EXPECT_EQ(run("src!r", &result), "");
        g_fail_with = 0;
        EXPECT_EQ(result, SM_RW_ERROR);
        EXPECT_TRUE(messages.said(c.message));
        EXPECT_TRUE(messages.said((std::string("Detail statement: ") + c.text).c_str()));
    }
}

TEST_F(RwSourceTest, AReceiveSourceReadsItsRowsFromABundle) {
    ASSERT_EQ(sm_create_bundle("rows"), 0);
    ASSERT_EQ(sm_append_bundle_item("rows"), 0);
    for (const char* v : {"alpha", "beta", "gamma"}) ASSERT_EQ(sm_append_bundle_data("rows", 1, v), 0);
    ASSERT_EQ(sm_append_bundle_done("rows"), 0);
    build(17, "x", "rows");
    int result = -9;
    EXPECT_EQ(run("src!r", &result), "alpha\nbeta\ngamma\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sm_is_bundle("rows"), 0);   // freed when the detail closes
}

// A data hook that logs its calls and gives two rows.
std::vector<std::string> g_hook_calls;
int g_hook_rows = 0;
int data_hook(int operation, const char* text) {
    g_hook_calls.push_back(std::to_string(operation) + " " + text);
    if (operation != 4) return 0;
    if (g_hook_rows == 0) return 3;
    sm_n_putfield("x", ("hook" + std::to_string(g_hook_rows--)).c_str());
    return 0;
}

TEST_F(RwSourceTest, ADataHookTakesThePlaceOfTheDetailsSource) {
    InstalledFunction controls[] = {
        {"data_hook", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(data_hook)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    build(15, "SELECT x FROM t");
    g_hook_calls.clear();
    g_hook_rows = 2;
    EXPECT_EQ(rw_data_hook_set("data_hook"), "");
    int result = -9;
    const std::string text = run("src!r", &result);
    EXPECT_EQ(rw_data_hook_set(nullptr), "data_hook");
    EXPECT_EQ(text, "hook2\nhook1\n");
    EXPECT_EQ(result, 0);
    // Open, then the first row; the next rows; close. No SQL is run.
    const std::vector<std::string> want = {"1 SELECT x FROM t", "4 SELECT x FROM t", "4 SELECT x FROM t",
                                           "4 SELECT x FROM t", "2 SELECT x FROM t"};
    EXPECT_EQ(g_hook_calls, want);
    EXPECT_TRUE(g_statements.empty());
}

TEST_F(RwSourceTest, TransactionManagerSourcesStartViewContinueAndFinish) {
    build(27, "v", nullptr, 27, "w");
    g_tm_rows = 1;
    int result = -9;
    run("src!r", &result);
    EXPECT_EQ(result, 0);
    // The inner source finds no row; after it finishes the outer one is
    // selected again.
    const std::vector<std::string> want = {
        "START _RWT_0 v", "VIEW", "START _RWT_1 w", "VIEW", "FINISH", "CHANGE _RWT_0", "CONTINUE v", "FINISH",
    };
    EXPECT_EQ(g_tm, want);
}

// ---- Call results ----------------------------------------------------------------------

// The answer a call gives on the row "beta", and 0 on the others.
int g_call_answer = 0;
int answer_on_beta(const char*) {
    char x[32] = "";
    sm_n_getfield(x, "x");
    return std::strcmp(x, "beta") == 0 ? g_call_answer : 0;
}
int answer_always(const char*) { return g_call_answer; }

class RwCallTest : public RwSourceTest {
protected:
    void SetUp() override {
        RwSourceTest::SetUp();
        InstalledFunction controls[] = {
            {"on_beta", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(answer_on_beta)), 0, 0, 0, 0},
            {"always", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(answer_always)), 0, 0, 0, 0},
        };
        int count = 2;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
    }
    // Rows alpha, beta, gamma from a bundle; each prints x, makes the call
    // (kind 22 Zel, 23 function, 21 a subreport whose instance calls
    // "always"), then prints "--".
    void build_calls(int kind, const char* pre_break = nullptr) {
        ASSERT_EQ(sm_create_bundle("rows"), 0);
        ASSERT_EQ(sm_append_bundle_item("rows"), 0);
        for (const char* v : {"alpha", "beta", "gamma"}) ASSERT_EQ(sm_append_bundle_data("rows", 1, v), 0);
        ASSERT_EQ(sm_append_bundle_done("rows"), 0);
        ReportBuilder b("calls", 6, 40);
        b.screen().field("x", 0, 0, 8).label(0, 30, "<<b");
        b.screen().label(1, 0, "--").label(1, 30, "<<after");
        b.screen().label(2, 0, "in").label(2, 30, "<<in");
        RwObject* detail = b.detail(b.format(b.report("r")), 4, 17, "x");
        rw_cobj_set_string(detail, rw_member(1, RW_CLASS_STRING, RW_DETAIL), "rows");
        if (pre_break != nullptr) rw_cobj_set_string(detail, rw_member(2, RW_CLASS_STRING, RW_DETAIL), pre_break);
        b.statement(detail, 0, 20, "b");
        b.statement(detail, 0, kind, kind == 21 ? "inner" : "on_beta");
        b.statement(detail, 0, 20, "after");
        RwObject* inner = b.detail(b.format(b.report("inner")), 5, 0, "");
        b.statement(inner, 0, 20, "in");
        b.statement(inner, 0, 23, "always");
        b.statement(inner, 0, 20, "in");
        save(b, "calls");
    }
};

TEST_F(RwCallTest, CallResultsByTheApiAndTheZelRule) {
    struct Case {
        const char* what;
        int kind;
        int answer;
        std::string want;
        int result;
        const char* message;   // a message shown, or ""
    };
    const std::string all = "alpha\n--\nbeta\ngamma\n--\n";
    const std::string stopped = "alpha\n--\nbeta\n";
    const Case cases[] = {
        {"function: skip the rest of the row", 23, SM_RW_SKIP, all, 0, ""},
        {"function: end the detail", 23, SM_RW_ENDDETAIL, stopped, 0, ""},
        {"function: end the report", 23, SM_RW_ENDREPORT, stopped, 0, ""},
        {"function: end the run", 23, SM_RW_ENDRUN, stopped, 0, ""},
        {"function: 1 is unexpected", 23, 1, stopped, -1, "Unexpected value returned by CALL."},
        {"function: 6 is unexpected", 23, 6, stopped, -1, "Unexpected value returned by CALL."},
        {"function: -2 is unexpected", 23, -2, stopped, -1, "Unexpected value returned by CALL."},
        {"function: -1 aborts", 23, -1, stopped, -1, "Abnormal termination."},
        {"Zel: 2 skips the rest of the row", 22, 2, all, 0, ""},
        {"Zel: 5 also only skips the rest of the row", 22, 5, all, 0, ""},
        {"Zel: -2 ends the report quietly", 22, -2, stopped, 0, ""},
        {"Zel: -1 is an abnormal end", 22, -1, stopped, -1, "Abnormal termination."},
        {"end of run inside a subreport ends the whole run", 21, SM_RW_ENDRUN, "alpha\nin\n", 0, ""},
        {"end of report inside a subreport ends that report only", 21, SM_RW_ENDREPORT,
         "alpha\nin\n--\nbeta\nin\n--\ngamma\nin\n--\n", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build_calls(c.kind);
        g_call_answer = c.answer;
        rw_test::MessageCapture messages;
        int result = -9;
        EXPECT_EQ(run("calls!r", &result), c.want);
        EXPECT_EQ(result, c.result);
        if (*c.message != '\0') {
            EXPECT_TRUE(messages.said(c.message));
        } else {
            EXPECT_TRUE(messages.shown().empty()) << messages.shown()[0];
        }
        sm_free_bundle("rows");
    }
}

TEST(RwPreBreak, CallsSplitAtSemicolonsOutsideQuotes) {
    struct Case {
        const char* text;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"a;b", {"a", "b"}},
        {"f('x;y');g", {"f('x;y')", "g"}},
        {"f(\"a;b\") ; g", {"f(\"a;b\") ", " g"}},
        {"a\\;b;c", {"a\\;b", "c"}},
        {"f('it''s;')", {"f('it''s;')"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        rw_prebreak_split(c.text, &pieces);
        EXPECT_EQ(pieces, c.want);
    }
}

TEST_F(RwCallTest, PreBreakCallsRunBeforeEachRowAndStopAtTheFirstNonZero) {
    build_calls(23);   // for its bundle
    ReportBuilder b("pre", 6, 40);
    b.screen().field("x", 0, 0, 8).label(0, 30, "<<b");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 17, "x");
    rw_cobj_set_string(detail, rw_member(1, RW_CLASS_STRING, RW_DETAIL), "rows");
    rw_cobj_set_string(detail, rw_member(2, RW_CLASS_STRING, RW_DETAIL), "on_beta ; always");
    b.statement(detail, 0, 20, "b");
    save(b, "pre");
    g_call_answer = SM_RW_SKIP;
    int result = -9;
    // On every row "always" answers skip after "on_beta" answered 0; on beta
    // "on_beta" answers it first. Each skip leaves the row without output.
    EXPECT_EQ(run("pre!r", &result), "");
    EXPECT_EQ(result, 0);
}

// ---- Runs --------------------------------------------------------------------------

int bump(const char*) {
    char n[16] = "";
    sm_n_getfield(n, "n");
    sm_n_putfield("n", std::to_string(std::atoi(n) + 1).c_str());
    return 0;
}

class RwRunsTest : public RwRunTest {
protected:
    void SetUp() override {
        RwRunTest::SetUp();
        ASSERT_NE(rw_driver_register("sizeless", sizeless_driver), nullptr);
        InstalledFunction controls[] = {
            {"bump", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(bump)), 0, 0, 0, 0},
        };
        int count = 1;
        sm_install(IK_CONTROL_FUNCS, controls, &count);
        ReportBuilder b("params", 6, 40);
        b.screen().field("p_year", 0, 0, 6).field("p_q", 0, 8, 4).label(0, 30, "<<b");
        b.screen().field("other", 1, 0, 4);
        RwObject* report = b.report("two");
        b.parameter(report, "p_year");
        b.parameter(report, "p_q");
        b.statement(b.detail(b.format(report), 5, 0, ""), 0, 20, "b");
        RwObject* gap = b.report("gap");
        b.parameter(gap, "p_year");
        b.parameter(gap, "");
        b.parameter(gap, "p_q");
        b.statement(b.detail(b.format(gap), 5, 0, ""), 0, 20, "b");
        RwObject* missing = b.report("missing");
        b.parameter(missing, "nowhere");
        b.statement(b.detail(b.format(missing), 5, 0, ""), 0, 20, "b");
        // Two subreports of another screen: its counter goes on when the
        // second one reuses the open form.
        RwObject* twice = b.report("twice");
        RwObject* body = b.detail(b.format(twice), 5, 0, "");
        b.statement(body, 0, 21, "counter!c");
        b.statement(body, 0, 21, "counter!c");
        save(b, "params");
        ReportBuilder c("counter", 4, 40);
        c.screen().field("n", 0, 0, 4).label(0, 30, "<<n");
        RwObject* inst = c.detail(c.format(c.report("c")), 5, 0, "");
        c.statement(inst, 0, 23, "bump");
        c.statement(inst, 0, 20, "n");
        save(c, "counter");
        ReportBuilder plain("plain", 4, 40);
        plain.screen().label(0, 0, "no report here");
        save(plain, "plain");
    }
};

TEST_F(RwRunsTest, RunsAndTheirOutcomes) {
    struct Case {
        const char* what;
        std::string command;
        std::string want;
        int result;
        const char* message;
    };
    const Case cases[] = {
        {"arguments are evaluated into the parameters", "params!two (2024, 'Q1')", "2024    Q1\n", 0, ""},
        {"surplus values are ignored", "params!two (1, 'Q2', 3)", "1       Q2\n", 0, ""},
        {"a parameter without a name ends the list", "params!gap (7, 'Q3')", "7\n", 0, ""},
        {"a destination that does not exist", "params!missing (1)", "", -1, "Parameter destination field not found."},
        {"a report name not found", "params!nosuch", "", -1, "Named report not found."},
        {"a file naming no screen", "nosuchscreen!r", "", 0, ""},
        {"a screen without report objects", "plain!r", "", 0, ""},
        // A subreport of another screen ends its page; the counter goes on.
        {"subreports of one screen open it once", "params!twice driver=sizeless", "1\n\f2\n", 0, ""},
        {"remote without a middleware hook", "params!two remote", "", -1, "Remote arg specified when not in 3-tier version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rw_test::MessageCapture messages;
        int result = -9;
        EXPECT_EQ(run(c.command, &result), c.want);
        EXPECT_EQ(result, c.result);
        if (*c.message != '\0') {
            EXPECT_TRUE(messages.said(c.message)) << (messages.shown().empty() ? "" : messages.shown()[0]);
        } else {
            for (const std::string& m : messages.shown()) EXPECT_EQ(m.find("RW "), std::string::npos) << m;
        }
    }
}

// What the middleware hook received of a remote run.
struct RemoteSeen {
    int request = 0;
    std::string service, command, device, layout;
    int async = -1;
};
RemoteSeen g_remote;
int record_remote(int request, void* data) {
    g_remote.request = request;
    if (request == RW_MIDDLEWARE_RUN) {
        const auto* r = static_cast<const RwRemoteRun*>(data);
        g_remote.service = r->service != nullptr ? r->service : "<null>";
        g_remote.command = r->command != nullptr ? r->command : "<null>";
        g_remote.device = r->device_options != nullptr ? r->device_options : "<null>";
        g_remote.layout = r->layout_options != nullptr ? r->layout_options : "<null>";
        g_remote.async = r->async;
    }
    return 7;
}

TEST_F(RwRunsTest, RemoteRunsGoToTheMiddleware) {
    struct Case {
        const char* what;
        std::string command;
        const char* service;
        int async;
    };
    const Case cases[] = {
        {"no service named", "params!two remote", "sm_run_report", -1},
        {"a service and asynchronous", "params!two service=reports async", "reports", 1},
    };
    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = record_remote;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_remote = RemoteSeen{};
        rw_test::MessageCapture messages;
        int result = -9;
        // Nothing runs here; whatever the hook answers, the run succeeded.
        EXPECT_EQ(run(c.command, &result), "");
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_EQ(g_remote.request, RW_MIDDLEWARE_RUN);
        EXPECT_EQ(g_remote.service, c.service);
        EXPECT_EQ(g_remote.command, "params!two");
        EXPECT_EQ(g_remote.async, c.async);
        EXPECT_NE(g_remote.device, "<null>");
        EXPECT_NE(g_remote.layout, "<null>");
    }
    os_hooks.middleware = saved;
}

int busy_on(const char*) {
    sm_delay_cursor(SM_BUSY_CURSOR);
    return 0;
}
int busy_middleware(int, void*) {
    sm_delay_cursor(SM_BUSY_CURSOR);
    return 0;
}

// What a report's calls or the middleware do to the busy indicator is
// undone when the run ends, local or remote.
TEST_F(RwRunsTest, ARunPutsTheBusyIndicatorBackAsItWas) {
    InstalledFunction controls[] = {
        {"busy_on", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(busy_on)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ReportBuilder b("busy", 4, 40);
    b.screen().label(0, 0, "done").label(0, 30, "<<b");
    RwObject* body = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(body, 0, 23, "busy_on");
    b.statement(body, 0, 20, "b");
    save(b, "busy");
    sm_delay_cursor(SM_DEFAULT_CURSOR);
    int result = -9;
    EXPECT_EQ(run("busy!r", &result), "done\n");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sm_delay_cursor(-1), SM_DEFAULT_CURSOR);

    const OsMiddlewareHook saved = os_hooks.middleware;
    os_hooks.middleware = busy_middleware;
    EXPECT_EQ(sm_rw_runreport("busy!r remote"), 0);
    os_hooks.middleware = saved;
    EXPECT_EQ(sm_delay_cursor(-1), SM_DEFAULT_CURSOR);
}

// A text driver that answers one capability query.
int g_capability_query = 0;
int capable_driver(RwHandle device, int op, void* arg) {
    if (op == g_capability_query) return 1;
    return rw_text_driver(device, op, arg);
}
// The capability flags the running report's screen was opened with.
int g_form_flags = 0;
int note_form_flags(const char*) {
    g_form_flags = 0;
    for (int flag : {0x2000, 0x8000}) {
        if (rw_form_open_flag(scr_current(), flag)) g_form_flags |= flag;
    }
    return 0;
}

// The report screen is opened with the capability flags of the driver: 0x2000
// for one that asks for plain pictures (query 1003), 0x8000 for one that asks
// for them through query 1004.
TEST_F(RwRunsTest, TheReportScreenIsOpenedWithTheDriversCapabilities) {
    ASSERT_NE(rw_driver_register("capable", capable_driver), nullptr);
    InstalledFunction controls[] = {
        {"note_form_flags", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(note_form_flags)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ReportBuilder b("flags", 4, 40);
    b.screen().label(0, 0, "x").label(0, 30, "<<b");
    RwObject* body = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(body, 0, 23, "note_form_flags");
    save(b, "flags");
    struct Case {
        int query;
        int want;
    };
    for (const Case c : {Case{-1, 0}, Case{RW_DRV_PLAIN_PICTURES, 0x2000}, Case{RW_DRV_PLAIN_PICTURES2, 0x8000}}) {
        SCOPED_TRACE(c.query);
        g_capability_query = c.query;
        g_form_flags = -1;
        int result = -9;
        run("flags!r driver=capable", &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(g_form_flags, c.want);
    }
}

// The report writer's debugger notifications: the detail code and the
// object told (report by name, statement by kind, form tree as "tree").
std::vector<std::string> g_debug;
void record_debugger(int event, int detail, const void* data) {
    if (event != 5) return;
    const auto* o = static_cast<const RwObject*>(data);
    std::string what = "tree";
    if (detail == 6 || detail == 7) {
        what = o->type == RW_REPORT ? std::string("report ") + o->name
                                    : "statement " + std::to_string(rw_cobj_get_int(o, RW_STMT_KIND));
    }
    g_debug.push_back(std::to_string(detail) + " " + what);
}

TEST_F(RwRunsTest, TheDebuggerHearsOfFormsReportsAndStatements) {
    g_debug.clear();
    scr_window_hooks().debugger = record_debugger;
    int result = -9;
    EXPECT_EQ(run("params!two (1, 'Q2')", &result), "1       Q2\n");
    scr_window_hooks().debugger = nullptr;
    EXPECT_EQ(result, 0);
    const std::vector<std::string> want = {
        "2 tree", "6 report two", "6 statement 20", "7 statement 20", "7 report two", "3 tree",
    };
    EXPECT_EQ(g_debug, want);
}

// ---- The Zel report statements ------------------------------------------------------------

int spoil_options(const char*) {
    sm_n_putfield("RWOPTIONS", "spoiled");
    return 0;
}

TEST_F(RwCallTest, ZelStatementsRunReportsAndStoreTheResult) {
    build_calls(23);
    InstalledFunction controls[] = {
        {"spoil", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(spoil_options)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    rw_hooks_install();
    const std::string api_out = dir_.file("api.txt");
    const std::string zel_out = dir_.file("zel.txt");
    const std::string module = dir_.write("rwmod",
        "global RWOPTIONS(80)\n"
        "proc api\n"
        "  vars rc\n"
        "  retvar rc\n"
        "  runreport calls!r driver=text output=" + api_out + " overwrite\n"
        "  return rc\n"
        "proc zel\n"
        "  vars rc\n"
        "  RWOPTIONS = \"driver=text overwrite topmargin=2c\"\n"
        "  retvar rc\n"
        "  rwrun calls!r " + zel_out + "\n"
        "  if RWOPTIONS != \"driver=text overwrite topmargin=2c\"\n"
        "    return 99\n"
        "  return rc\n"
        "");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    // 1 from a function: an error by the API rule, a skip of the rest of
    // the row by the Zel rule.
    g_call_answer = 1;
    rw_test::MessageCapture messages;
    EXPECT_EQ(sm_zelcall("api"), -1);
    EXPECT_TRUE(messages.said("Unexpected value returned by CALL."));
    const std::vector<uint8_t> api = ost_test::read_file(api_out);
    EXPECT_EQ(std::string(api.begin(), api.end()), "alpha\n--\nbeta\n");

    // rwrun: RWOPTIONS goes after the first word and the second word is
    // the output file; RWOPTIONS, spoiled by a call on every row, holds its
    // value from before the run again afterwards (else "zel" answers 99).
    sm_free_bundle("rows");
    build_calls(23, "spoil");
    messages.clear();
    EXPECT_EQ(sm_zelcall("zel"), 0);
    EXPECT_TRUE(messages.shown().empty());
    const std::vector<uint8_t> zel = ost_test::read_file(zel_out);
    EXPECT_EQ(std::string(zel.begin(), zel.end()), "\n\nalpha\n--\nbeta\ngamma\n--\n");
    zel_test::manager_reset();
    zel_globals_clear();
}

TEST_F(RwCallTest, ZelCallsTheInstalledReportFunctions) {
    build_calls(23);
    g_call_answer = 0;
    rw_functions_install();
    const std::string out = dir_.file("fn.txt");
    const std::string metafile = dir_.file("fn.rwm");
    const std::string played = dir_.file("played.txt");
    const std::string module = dir_.write("rwfn",
        "proc run_text\n"
        "  return sm_rw_runreport(\"calls!r driver=text output=" + out + " overwrite\")\n"
        "proc run_meta\n"
        "  return sm_rw_runreport(\"calls!r driver=rwmetafile output=" + metafile +
        " overwrite topmargin=0c leftmargin=0c rightmargin=0c\")\n"
        "proc play\n"
        "  return sm_rw_play_metafile(\"" + metafile + " driver=text output=" + played + " overwrite\")\n"
        "proc missing\n"
        "  vars rc\n"
        "  rc = sm_rw_runreport(\"calls!nosuch driver=text output=" + out + " overwrite\")\n"
        "  if rc == -1 && sm_rw_error_message() != \"\"\n"
        "    return 7\n"
        "  return rc\n"
        "");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    const auto text = [](const std::string& file) {
        const std::vector<uint8_t> bytes = ost_test::read_file(file);
        return std::string(bytes.begin(), bytes.end());
    };
    rw_test::MessageCapture messages;
    EXPECT_EQ(sm_zelcall("run_text"), 0);
    EXPECT_EQ(text(out), "alpha\n--\nbeta\n--\ngamma\n--\n");
    build_calls(23);   // the run took the bundle's rows
    EXPECT_EQ(sm_zelcall("run_meta"), 0);
    EXPECT_EQ(sm_zelcall("play"), 0);
    EXPECT_EQ(text(played), text(out));
    // A failed run answers -1 and leaves its message for sm_rw_error_message.
    EXPECT_EQ(sm_zelcall("missing"), 7);
    EXPECT_TRUE(messages.said("Named report not found."));
    zel_test::manager_reset();
}

TEST_F(RwRunEngineTest, AMetafilePlaysBackAsTheDirectRunPrints) {
    ReportBuilder b("sales", 12, 40);
    build_sales(b);
    save(b, "sales", place_sales);
    // The same margins for both drivers.
    const std::string margins = " topmargin=0c leftmargin=0c rightmargin=0c";
    const std::string direct = run("sales!sales" + margins);
    const std::string metafile = dir_.file("sales.rwm");
    ASSERT_EQ(sm_rw_runreport(("sales!sales driver=rwmetafile output=" + metafile + " overwrite" + margins).c_str()), 0)
        << sm_rw_error_message();
    const std::string played = dir_.file("played.txt");
    const auto play = [&](const std::string& options) {
        std::remove(played.c_str());
        EXPECT_EQ(sm_rw_play_metafile((metafile + " driver=text output=" + played + " overwrite " + options).c_str()), 0);
        const std::vector<uint8_t> bytes = ost_test::read_file(played);
        return std::string(bytes.begin(), bytes.end());
    };
    // Byte for byte the direct run's text, the line ends before each page's
    // form feed and at the end included.
    EXPECT_EQ(play(""), direct);
    const size_t feed = direct.find('\f');
    ASSERT_NE(feed, std::string::npos);
    EXPECT_EQ(play("frompage=2 topage=2"), direct.substr(feed + 1));
    EXPECT_EQ(play("frompage=1 topage=1"), direct.substr(0, feed));
}

int open_and_close_a_form(const char*) {
    const RwHandle form = rw_form_open("src", RW_FORM_RUN, 0);
    rw_form_close(form);
    return form != 0 ? 0 : 1;
}

TEST_F(RwSourceTest, ClosingAReportFormSelectsTheRunningTransactionManagerSourceAgain) {
    InstalledFunction controls[] = {
        {"reopen", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(open_and_close_a_form)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    ReportBuilder b("src", 6, 40);
    b.screen().field("x", 0, 0, 8).label(0, 30, "<<b");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 27, "v");
    b.statement(detail, 0, 23, "reopen");
    save(b, "src");
    g_tm_rows = 1;
    int result = -9;
    run("src!r", &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_tm, (std::vector<std::string>{"START _RWT_0 v", "VIEW", "CHANGE _RWT_0", "CONTINUE v", "FINISH"}));
}

TEST_F(RwRunEngineTest, AColonPlusValueWithAQuoteFetchesItsRow) {
    ASSERT_EQ(dm_dbms("SQL INSERT INTO t VALUES (6, 'NORTH', 'O''Hare', 3)"), 0);
    ReportBuilder b("pick", 6, 40);
    b.screen().field("region", 0, 0, 6).field("city", 0, 8, 6).field("amount", 0, 16, 4).label(0, 30, "<<b");
    b.screen().field("id", 1, 0, 3).field("pick", 1, 4, 10);
    RwObject* report = b.report("r");
    b.parameter(report, "pick");
    RwObject* detail = b.detail(b.format(report), 4, 15, "SELECT id, region, city, amount FROM t WHERE city = :+pick");
    b.statement(detail, 0, 20, "b");
    save(b, "pick");
    int result = -9;
    EXPECT_EQ(run("pick!r (\"O'Hare\")", &result), "NORTH   O'Hare  3\n");
    EXPECT_EQ(result, 0) << sm_rw_error_message();
}

TEST_F(RwCallTest, ASingleRowFooterLeavesItsSpaceInsteadOfItsAreas) {
    // Groups of one row: "1c" of space, converted to twips, leaves one line;
    // the group of two rows prints its footer.
    ASSERT_EQ(sm_create_bundle("rows"), 0);
    ASSERT_EQ(sm_append_bundle_item("rows"), 0);
    for (const char* v : {"a", "b", "b", "c"}) ASSERT_EQ(sm_append_bundle_data("rows", 1, v), 0);
    ASSERT_EQ(sm_append_bundle_done("rows"), 0);
    ReportBuilder b("single", 6, 40);
    b.screen().field("x", 0, 0, 8).label(0, 30, "<<b");
    b.screen().label(1, 0, "total").label(1, 30, "<<f");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 17, "x");
    rw_cobj_set_string(detail, RW_DETAIL_STATE, "rows");
    b.statement(detail, 0, 20, "b");
    RwObject* group = b.group(detail, "x");
    rw_cobj_set_int(group, rw_member(RW_GROUP_SINGLE_ROW, RW_CLASS_FLAG, RW_GROUP), 1);
    b.statement(group, 2, 20, "f");
    save(b, "single");
    int result = -9;
    EXPECT_EQ(run("single!r", &result), "a\n\nb\nb\ntotal\nc\n\n");
    EXPECT_EQ(result, 0);
}

// Rows of a function source for an array w of two elements: each call puts
// the next row's number into n and its text into w as the case does; 3 when
// no row is left.
struct ArrayRows {
    std::vector<std::string> texts;
    void (*put)(const std::string& text);
    size_t next = 0;
};
ArrayRows* g_array_rows = nullptr;
int array_rows(const char*) {
    ArrayRows& rows = *g_array_rows;
    if (rows.next >= rows.texts.size()) return 3;
    rows.put(rows.texts[rows.next]);
    sm_n_putfield("n", std::to_string(++rows.next).c_str());
    return 0;
}

TEST_F(RwRunTest, AnArrayBreaksOnItsWholeWrappedTextElseOnTheOccurrenceNamed) {
    InstalledFunction controls[] = {
        {"array_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(array_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    const struct {
        const char* what;
        uint8_t input;
        const char* break_field;
        ArrayRows rows;
        const char* want;
    } cases[] = {
        // Two lines of six: rows 1 and 2 differ only in the second line, rows
        // 2 and 3 not at all. The footer shows the whole text of the row
        // before the break.
        {"a word-wrapped array compares its whole text", INPUT_WRAP, "w",
         {{"alpha beta", "alpha gamma", "alpha gamma", "delta"},
          [](const std::string& text) { sm_n_pwrap("w", text.c_str()); }},
         "1\nend alpha\n    beta\n2\n3\nend alpha\n    gamma\n4\nend delta\n\n"},
        // The first occurrence stays the same; the second one breaks.
        {"an array that does not wrap compares the occurrence named", 0, "w[2]",
         {{"a", "b", "b"},
          [](const std::string& text) {
              sm_i_putfield("w", 1, "same");
              sm_i_putfield("w", 2, text.c_str());
          }},
         "1\nend same\n    a\n2\n3\nend same\n    b\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ArrayRows rows = c.rows;
        g_array_rows = &rows;
        ReportBuilder b("arrays", 6, 40);
        b.screen().field("n", 0, 0, 2).label(0, 30, "<<b");
        b.screen().label(1, 0, "end").field("w", 1, 4, 6).input(c.input).array(2).label(1, 30, "<<f");
        b.screen().label(2, 30, "<<f");
        RwObject* detail = b.detail(b.format(b.report("r")), 4, 31, "array_rows");
        b.statement(detail, 0, 20, "b");
        b.statement(b.group(detail, c.break_field), 2, 20, "f");
        save(b, "arrays");
        int result = -9;
        EXPECT_EQ(run("arrays!r", &result), c.want);
        EXPECT_EQ(result, 0);
    }
    g_array_rows = nullptr;
}

// Rows (a, b) of a function source for the group tests.
std::vector<std::pair<std::string, std::string>> g_group_rows;
size_t g_group_next = 0;
int group_rows(const char*) {
    if (g_group_next >= g_group_rows.size()) return 3;
    sm_n_putfield("a", g_group_rows[g_group_next].first.c_str());
    sm_n_putfield("b", g_group_rows[g_group_next].second.c_str());
    ++g_group_next;
    return 0;
}

TEST_F(RwRunTest, GroupsBreakWithFootersInnermostFirstAndHeadersOutermostFirst) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    struct Case {
        const char* what;
        bool whole_report_group;  // an outermost group without a break field
        const char* b_field;
        std::vector<std::pair<std::string, std::string>> rows;
        const char* want;
    };
    const Case cases[] = {
        {"a change of the outer group closes the inner one first", false, "b",
         {{"1", "xx"}, {"1", "yy"}, {"2", "yy"}},
         "HA\nHB\n1  xx\nFB\nHB\n1  yy\nFB\nFA\nHA\nHB\n2  yy\nFB\nFA\n"},
        {"a group without a break field heads and ends the whole detail once", true, "b",
         {{"1", "xx"}, {"1", "yy"}, {"2", "yy"}},
         "TOP\nHA\nHB\n1  xx\nFB\nHB\n1  yy\nFB\nFA\nHA\nHB\n2  yy\nFB\nFA\nEND\n"},
        {"a sub-string from the second character compares that one only", false, "b(2,1)",
         {{"1", "xy"}, {"1", "zy"}, {"1", "zw"}},
         "HA\nHB\n1  xy\n1  zy\nFB\nHB\n1  zw\nFB\nFA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_group_rows = c.rows;
        g_group_next = 0;
        ReportBuilder b("groups", 8, 40);
        b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
        const char* names[] = {"HA", "FA", "HB", "FB", "TOP", "END"};
        for (int k = 0; k < 6; ++k) {
            std::string marker = std::string("<<") + names[k];
            b.screen().label(k + 1, 0, names[k]).label(k + 1, 30, marker.c_str());
        }
        RwObject* detail = b.detail(b.format(b.report("r")), 4, 31, "group_rows");
        b.statement(detail, 0, 20, "d");
        if (c.whole_report_group) {
            RwObject* whole = b.group(detail, "");
            b.statement(whole, 1, 20, "TOP");
            b.statement(whole, 2, 20, "END");
        }
        RwObject* outer = b.group(detail, "a");
        b.statement(outer, 1, 20, "HA");
        b.statement(outer, 2, 20, "FA");
        RwObject* inner = b.group(detail, c.b_field);
        b.statement(inner, 1, 20, "HB");
        b.statement(inner, 2, 20, "FB");
        save(b, "groups");
        int result = -9;
        EXPECT_EQ(run("groups!r", &result), c.want);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(RwRunTest, AnUnknownBreakFieldStopsTheDetailWithItsError) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    g_group_rows = {{"1", "xx"}, {"2", "yy"}};
    g_group_next = 0;
    ReportBuilder b("nobreak", 4, 40);
    b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 31, "group_rows");
    b.statement(detail, 0, 20, "d");
    b.group(detail, "a");
    b.group(detail, "nosuchfield");
    save(b, "nobreak");
    rw_test::MessageCapture messages;
    int result = -9;
    EXPECT_EQ(run("nobreak!r", &result), "");
    EXPECT_EQ(result, SM_RW_ERROR);
    EXPECT_TRUE(messages.said("Break field not found."));
}

TEST_F(RwRunTest, GroupFlagsRepeatHeadersOnNewPagesAndStartGroupsOnNewPages) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    struct Case {
        const char* what;
        int flag;  // group flag set on the outer group
        const char* want;
    };
    const Case cases[] = {
        {"no flag", -1, "0:HA\n1:1  r1\n2:1  r2\n3:1  r3\n4:1  r4\n5:1  r5\n-- page 2\n0:1  r6\n1:FA\n2:HA\n3:2  r7\n4:FA\n"},
        {"a repeating header starts every page of the group", RW_GROUP_REPEATS,
         "0:HA\n1:1  r1\n2:1  r2\n3:1  r3\n4:1  r4\n5:1  r5\n-- page 2\n0:HA\n1:1  r6\n2:FA\n3:HA\n4:2  r7\n5:FA\n"},
        {"a new page before every group but the first", RW_GROUP_NEW_PAGE,
         "0:HA\n1:1  r1\n2:1  r2\n3:1  r3\n4:1  r4\n5:1  r5\n-- page 2\n0:1  r6\n1:FA\n-- page 3\n0:HA\n1:2  r7\n2:FA\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_group_rows = {{"1", "r1"}, {"1", "r2"}, {"1", "r3"}, {"1", "r4"}, {"1", "r5"}, {"1", "r6"}, {"2", "r7"}};
        g_group_next = 0;
        ReportBuilder b("flags", 4, 40);
        b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
        b.screen().label(1, 0, "HA").label(1, 30, "<<HA").label(2, 0, "FA").label(2, 30, "<<FA");
        RwObject* format = b.format(b.report("r"));
        rw_cobj_set_string(format, RW_FORMAT_PAPER, "40 x 6");
        RwObject* detail = b.detail(format, 4, 31, "group_rows");
        b.statement(detail, 0, 20, "d");
        RwObject* group = b.group(detail, "a");
        if (c.flag >= 0) rw_cobj_set_int(group, rw_member(c.flag, RW_CLASS_FLAG, RW_GROUP), 1);
        b.statement(group, 1, 20, "HA");
        b.statement(group, 2, 20, "FA");
        save(b, "flags");
        int result = -9;
        EXPECT_EQ(numbered(run("flags!r", &result)), c.want);
        EXPECT_EQ(result, 0);
    }
}

// The text driver on a device that shows its status window, noting whether
// the window was up when each band ended.
int g_status_bands = 0;
int g_status_bands_shown = 0;
int status_text_driver(RwHandle device, int op, void* arg) {
    if (op == RW_DRV_OPEN) {
        if (RwDevice* d = rw_device_get(device)) d->no_status = 0;
    }
    const int result = rw_text_driver(device, op, arg);
    if (op == RW_DRV_END_BAND) {
        ++g_status_bands;
        if (scr_window_find_by_name("dodivast", 0) != nullptr) ++g_status_bands_shown;
    }
    return result;
}

class RwStatusRunTest : public RwRunTest {
protected:
    void SetUp() override {
        RwRunTest::SetUp();
        // The status window is a screen of the report writer's library.
        kv_lib8_register();
        const char* base = std::getenv("OST_BASE_DIR");
        ASSERT_NE(base, nullptr);
        setup_table_reset();
        setup_preset_set(SP_SMBASE, base);
        ASSERT_EQ(rw_init(), 0);
        ASSERT_EQ(key_tables_init(), 0);
        term_.install();
        inp_input_reset();
        rw_driver_register("statustext", status_text_driver);
        ASSERT_EQ(sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 1), 0);   // polls after every band
    }
    void TearDown() override {
        sm_prop_set_int(PR_APPLICATION, PR_RW_POLL_FREQUENCY, 10);
        inp_input_reset();
        term_.uninstall();
        inp_timers_free();
        rw_event_callback(RW_EV_SHUTDOWN, 0, nullptr);
        RwRunTest::TearDown();
    }
    ost_test::ScriptTerminal term_;
};

// The status window goes over the report's screen while the report runs; the
// rows, the break fields and the run go on as without it.
TEST_F(RwStatusRunTest, AShownStatusWindowLeavesTheRunToTheEnd) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    g_group_rows = {{"1", "r1"}, {"1", "r2"}, {"2", "r3"}, {"2", "r4"}, {"3", "r5"}};
    g_group_next = 0;
    ReportBuilder b("status", 4, 40);
    b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
    b.screen().label(1, 0, "FA").label(1, 30, "<<FA");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 31, "group_rows");
    b.statement(detail, 0, 20, "d");
    RwObject* group = b.group(detail, "a");
    b.statement(group, 2, 20, "FA");
    save(b, "status");
    const int windows = scr_window_count();
    g_status_bands = g_status_bands_shown = 0;
    rw_test::MessageCapture messages;
    int result = -9;
    EXPECT_EQ(run("status!r driver=statustext", &result), "1  r1\n1  r2\nFA\n2  r3\n2  r4\nFA\n3  r5\nFA\n");
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_GT(g_status_bands, 1);
    EXPECT_EQ(g_status_bands_shown, g_status_bands);   // the window was up all along
    EXPECT_EQ(scr_window_count(), windows);            // and went with the device
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
}

// Closing the status window ends the run there, without a message; the
// windows under it stay open.
TEST_F(RwStatusRunTest, ClosingTheStatusWindowEndsTheRunAndClosesNothingElse) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    g_group_rows = {{"1", "r1"}, {"1", "r2"}, {"2", "r3"}, {"2", "r4"}, {"3", "r5"}};
    g_group_next = 0;
    ReportBuilder b("closed", 4, 40);
    b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
    RwObject* detail = b.detail(b.format(b.report("r")), 4, 31, "group_rows");
    b.statement(detail, 0, 20, "d");
    save(b, "closed");
    const std::string form = ost_test::ScreenBuilder("base", 10, 40).write(dir_, "base.scr");
    ASSERT_EQ(sm_r_window(form.c_str(), 0, 0), 0);
    ScreenRecord* base = scr_current();
    const int windows = scr_window_count();
    rw_test::MessageCapture messages;
    term_.key(EXIT);   // waits for the first poll
    int result = -9;
    const std::string text = run("closed!r driver=statustext", &result);
    EXPECT_EQ(text.find("r2"), std::string::npos) << text;   // ended at the first poll
    EXPECT_EQ(g_group_next, 1u);
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(scr_window_count(), windows);
    EXPECT_EQ(scr_current(), base);
    EXPECT_EQ(scr_window_find_by_name("dodivast", 0), nullptr);
}

TEST_F(RwRunTest, PrintingAnAreaTheFormDoesNotHaveIsTheRunsError) {
    ReportBuilder b("noarea", 4, 40);
    b.screen().label(0, 0, "Body").label(0, 30, "<<b");
    RwObject* body = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(body, 0, 20, "b");
    b.statement(body, 0, 20, "nosuch");
    b.statement(body, 0, 20, "b");
    save(b, "noarea");
    rw_test::MessageCapture messages;
    int result = -9;
    EXPECT_EQ(run("noarea!r", &result), "Body\n");
    EXPECT_EQ(result, SM_RW_ERROR);
    EXPECT_TRUE(messages.said("Area not found in report-format screen."));
    EXPECT_TRUE(messages.said("Print: nosuch"));
}

TEST_F(RwRunTest, ABreakFieldsRepeatedValueIsLeftOutOrShownAtThePageTop) {
    InstalledFunction controls[] = {
        {"group_rows", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(group_rows)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    struct Case {
        const char* what;
        int repeat;  // the group's break property
        const char* want;
    };
    const Case cases[] = {
        {"printed on every row", 0, "0:1  r1\n1:1  r2\n2:1  r3\n-- page 2\n0:1  r4\n1:2  r5\n"},
        {"left out after the group's first row", 1, "0:1  r1\n1:   r2\n2:   r3\n-- page 2\n0:   r4\n1:2  r5\n"},
        {"shown again at the top of a page", 2, "0:1  r1\n1:   r2\n2:   r3\n-- page 2\n0:1  r4\n1:2  r5\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_group_rows = {{"1", "r1"}, {"1", "r2"}, {"1", "r3"}, {"1", "r4"}, {"2", "r5"}};
        g_group_next = 0;
        ReportBuilder b("repeat", 4, 40);
        b.screen().field("a", 0, 0, 2).field("b", 0, 3, 2).label(0, 30, "<<d");
        RwObject* format = b.format(b.report("r"));
        rw_cobj_set_string(format, RW_FORMAT_PAPER, "40 x 3");
        RwObject* detail = b.detail(format, 4, 31, "group_rows");
        b.statement(detail, 0, 20, "d");
        RwObject* group = b.group(detail, "a");
        rw_cobj_set_int(group, RW_GROUP_BREAK_PROPERTY, c.repeat);
        save(b, "repeat");
        int result = -9;
        EXPECT_EQ(numbered(run("repeat!r", &result)), c.want);
        EXPECT_EQ(result, 0);
    }
}

}  // namespace

// The stored page of a report run into a metafile: its text items with the
// band position and the top and bottom of each line, in twips.
struct StoredLine {
    std::string text;
    int top;
    int bottom;
};
struct StoredPage {
    PageSettings page{};
    std::vector<StoredLine> lines;
};

int keep_stored(int tag, void* record, void* data) {
    auto* stored = static_cast<StoredPage*>(data);
    if (tag == RW_MF_PAGE) stored->page = static_cast<MetafilePage*>(record)->settings;
    if (tag != RW_MF_TEXT) return 0;
    const auto* m = static_cast<MetafileItem*>(record);
    const int line = m->item.vscale > 0 ? m->item.vscale : 240;
    const int top = m->band + m->item.y % 100 * line / 100;
    stored->lines.push_back({static_cast<TextRun*>(m->item.payload)->text, top, top + m->item.height * line / 100});
    return 0;
}

// A page counted in lines keeps all its lines in a stored report as in the
// text driver's output: the metafile's own quarter-inch margins take none of
// them, the footer is on the page's last line, and every line lies within the
// page.
TEST_F(RwRunTest, AStoredPageCountedInLinesKeepsTheTextDriversLines) {
    const std::vector<std::string> rows = {"H", "#ph", "", "F", "#pf", "B", "#b"};
    ReportBuilder b("mf", 10, 40);
    build_page_report(b, {rows, "64 x 16", {"ph"}, {"pf"}, std::vector<std::string>(14, "b")});
    save(b, "mf");
    EXPECT_EQ(numbered(run("mf!r")), "0:H\n1:B\n2:B\n3:B\n4:B\n5:B\n6:B\n7:B\n8:B\n9:B\n10:B\n11:B\n12:B\n"
                                     "13:B\n15:F\n-- page 2\n0:H\n1:B\n15:F\n");
    const std::string stored = dir_.file("mf.rwm");
    ASSERT_EQ(sm_rw_runreport(("mf!r driver=rwmetafile output=" + stored + " overwrite").c_str()), 0)
        << sm_rw_error_message();
    MetafileReader* r = metafile_open(stored.c_str());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(metafile_page_info(r, 0), 2);
    StoredPage page;
    EXPECT_EQ(metafile_play_page(r, keep_stored, &page), 0);
    metafile_close(r);
    EXPECT_EQ(page.page.height, 3840);
    EXPECT_EQ(page.page.top, 0);
    EXPECT_EQ(page.page.bottom, 0);
    ASSERT_EQ(page.lines.size(), 15u);
    EXPECT_EQ(page.lines.front().text, "H");
    EXPECT_EQ(page.lines.front().top, 0);
    EXPECT_EQ(page.lines.back().text, "F");
    EXPECT_EQ(page.lines.back().top, 15 * 240);
    for (const StoredLine& line : page.lines) {
        SCOPED_TRACE(line.text);
        EXPECT_LE(page.page.top + line.bottom, page.page.height - page.page.bottom);
    }
}

namespace {

// The text driver, except that it does not lay reports out in cells.
int uncelled_text_driver(RwHandle device, int op, void* arg) {
    if (op == RW_DRV_CELL_LAYOUT) return 0;
    return rw_text_driver(device, op, arg);
}

}  // namespace

// A device that lays reports out in character cells (the text driver) has the
// report form read again in its cell layout, where a field whose graphical
// place lies inside a layout area's first line without height is dropped; a
// device that does not keeps the field at its character place.
TEST_F(RwRunTest, ACellLayoutDeviceReadsTheFormInItsCellLayout) {
    ASSERT_NE(rw_driver_register("uncelled", uncelled_text_driver), nullptr);
    ReportBuilder b("celled", 12, 40);
    const auto addin = [&b](int number, const std::string& text) {
        std::vector<uint8_t> data{static_cast<uint8_t>(number)};
        data.insert(data.end(), text.begin(), text.end());
        data.push_back(0);
        b.screen().attr_bytes(ED_ADDIN_ATTR, data);
    };
    addin(45, "20");   // graphical cell height
    b.screen().box(5, 0, 5, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "a");
    addin(42, "40");
    b.screen().label(7, 0, "body");
    b.screen().field("pg", 8, 0, 3);
    addin(42, "45");
    addin(40, "10");
    b.screen().box(10, 0, 10, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "b");
    addin(42, "200");
    b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
    save(b, "celled", [](ScreenRecord* s) { place(s, "pg", RW_VALUE_PAGE_COUNTER, ""); });
    int result = -9;
    EXPECT_EQ(run("celled!r driver=uncelled", &result), "\nbody\n1\n\n");
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    EXPECT_EQ(run("celled!r", &result), "\nbody\n\n\n");
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    // A device file can say that the device never lays reports out in cells.
    ost_test::BeBytes body;
    body.u8(232).u16(0);
    ost_test::ObjWriter w;
    w.header(1537, 14).record(1, 0, 0, body).end();
    const std::string caps = w.write(dir_, "nocells.cap");
    EXPECT_EQ(run("celled!r device=" + caps, &result), "\nbody\n1\n\n");
    EXPECT_EQ(result, 0) << sm_rw_error_message();
}

namespace {

// The text driver answering the second plain-pictures query, as the PDF
// driver does.
int plain_pdf_text_driver(RwHandle device, int op, void* arg) {
    if (op == RW_DRV_PLAIN_PICTURES2) return 1;
    return rw_text_driver(device, op, arg);
}

// A Windows side that counts the pictures it is asked to load (and loads
// none).
int g_held_loads = 0;
int counting_gui(int op, int, void*) {
    if (op == RW_GUI_PICTURE_LOAD) ++g_held_loads;
    return 0;
}

}  // namespace

// A driver that asks for plain pictures through either query has the report
// form opened so that its pictures are read by the report writer's own
// readers, never loaded by the Windows side.
TEST_F(RwRunTest, EitherPlainPicturesQueryKeepsPicturesFromTheWindowsSide) {
    ASSERT_NE(rw_driver_register("plainpdf", plain_pdf_text_driver), nullptr);
    rw_test::GifShape shape;
    shape.pixels = {0, 1, 1, 0};
    const std::string picture = dir_.write("logo.gif", rw_test::gif_bytes(shape));
    ReportBuilder b("pictured", 4, 40);
    b.screen().layout_mode(1);
    b.screen().label(0, 0, "logo").addin(28, picture);
    b.screen().label(0, 30, "<<b");
    b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
    save(b, "pictured");
    const RwGuiHook saved = rw_gui_hook_set(counting_gui);
    const struct {
        const char* driver;
        bool asks_windows;
    } cases[] = {{"text", true}, {"html", false}, {"plainpdf", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        g_held_loads = 0;
        int result = -9;
        run(std::string("pictured!r driver=") + c.driver, &result);
        EXPECT_EQ(result, 0) << sm_rw_error_message();
        EXPECT_EQ(g_held_loads > 0, c.asks_windows);
    }
    rw_gui_hook_set(saved);
}

// A subreport asked to print goes to the printer, not into its caller's
// output.
TEST_F(RwRunTest, ASubreportWithThePrintSwitchPrints) {
    ReportBuilder sub("psub", 2, 40);
    sub.screen().label(0, 0, "Sub").label(0, 30, "<<s");
    sub.statement(sub.detail(sub.format(sub.report("s")), 5, 0, ""), 0, 20, "s");
    save(sub, "psub");
    ReportBuilder b("pmain", 2, 40);
    b.screen().label(0, 0, "Main").label(0, 30, "<<m");
    RwObject* body = b.detail(b.format(b.report("r")), 5, 0, "");
    b.statement(body, 0, 20, "m");
    b.statement(body, 0, 21, "psub!s print");
    save(b, "pmain");
    RwPrinterSettings& printer = rw_printer_settings();
    const RwPrinterSettings saved = printer;
    printer.driver = "text";
    printer.pipe_output = 0;
    printer.spool_command.clear();
    printer.spool_file = dir_.file("spool.prn");
    int result = -9;
    EXPECT_EQ(run("pmain!r", &result), "Main\n");
    EXPECT_EQ(result, 0) << sm_rw_error_message();
    const std::vector<uint8_t> printed = ost_test::read_file(dir_.file("spool.prn"));
    EXPECT_EQ(std::string(printed.begin(), printed.end()).find("Sub"), 0u);
    printer = saved;
}

// An add-in attribute (number, text) on the last object built.
void addin_attr(ost_test::ScreenBuilder& b, int number, const std::string& text) {
    std::vector<uint8_t> data;
    data.push_back(static_cast<uint8_t>(number));
    data.insert(data.end(), text.begin(), text.end());
    data.push_back(0);
    b.attr_bytes(ED_ADDIN_ATTR, data);
}

// A graphical report screen whose labels a, b and c, each on a row of its
// own, lie in the area A that a layout area closes two and a half lines down.
void three_rows_in_two_and_a_half_lines(ReportBuilder& b) {
    b.screen().layout_mode(3);
    addin_attr(b.screen(), 44, "10");
    addin_attr(b.screen(), 45, "20");
    for (int k = 0; k < 3; ++k) {
        b.screen().label(k, 0, std::string(1, static_cast<char>('a' + k)));
        addin_attr(b.screen(), 41, "0");
        addin_attr(b.screen(), 42, std::to_string(20 * k));
    }
    b.screen().box(3, 0, 3, 39).box_flags(BOX_LAYOUT).attr(EDIT_CODE_NAME, "A");
    addin_attr(b.screen(), 41, "0");
    addin_attr(b.screen(), 42, "50");
}

// Sets the old compatible layout flag of the screen current while a report
// statement runs: the report's own form.
int g_old_layout_set = -9;
int set_old_layout(const char*) {
    g_old_layout_set = sm_prop_set_int(PR_CURSCREEN, PR_RW_OLD_VELMORA_COMPATIBLE, 1);
    return 0;
}

// A graphical area whose layout area closes it two and a half lines down: its
// three rows share that height, so a driver that is not continuous prints
// bands of 100, 100 and 50 hundredths of a line, and the next area starts 2.5
// lines below the first. A form with the old compatible layout flag, set by
// the report before it prints, gives every row a whole line instead. The
// screens here are laid out in pixels (layout mode 3): a screen in layout
// mode 1 is saved and read without its add-in geometry.
TEST_F(RwRunTest, AnAreasRowsShareItsHeightOnADriverThatIsNotContinuous) {
    ASSERT_EQ(rw_props_register(), 0);  // as the report writer's start-up does
    InstalledFunction controls[] = {
        {"set_old_layout", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(set_old_layout)), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, controls, &count);
    struct Case {
        const char* name;
        bool old_layout;
        std::vector<int> tops;  // of a, b, c, a, b, c in twips from the first
    };
    const Case cases[] = {
        {"shared", false, {0, 240, 480, 600, 840, 1080}},
        {"whole", true, {0, 240, 480, 720, 960, 1200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportBuilder b(c.name, 6, 40);
        three_rows_in_two_and_a_half_lines(b);
        RwObject* body = b.detail(b.format(b.report("r")), 5, 0, "");
        if (c.old_layout) b.statement(body, 0, 23, "set_old_layout");
        b.statement(body, 0, 20, "A");
        b.statement(body, 0, 20, "A");
        save(b, c.name);
        const std::string stored = dir_.file(std::string(c.name) + ".rwm");
        ASSERT_EQ(sm_rw_runreport((std::string(c.name) + "!r driver=rwmetafile output=" + stored + " overwrite").c_str()),
                  0)
            << sm_rw_error_message();
        MetafileReader* r = metafile_open(stored.c_str());
        ASSERT_NE(r, nullptr);
        StoredPage page;
        EXPECT_EQ(metafile_play_page(r, keep_stored, &page), 0);
        metafile_close(r);
        std::vector<std::pair<std::string, int>> tops;
        for (const StoredLine& line : page.lines) tops.emplace_back(line.text, line.top - page.lines.front().top);
        std::vector<std::pair<std::string, int>> want;
        for (size_t k = 0; k < c.tops.size(); ++k) want.emplace_back(std::string(1, static_cast<char>('a' + k % 3)), c.tops[k]);
        EXPECT_EQ(tops, want);
    }
    EXPECT_EQ(g_old_layout_set, 0);
    sm_install(IK_CONTROL_FUNCS, nullptr, nullptr);
}

// A page footer's height is its area's height, two and a half lines for the
// graphical area of three rows above; a footer statement that shrinks takes
// instead the height of the area's rows laid out one line each, three lines,
// so the footer starts half a line (120 twips) higher on the page.
TEST_F(RwRunTest, AShrinkingPageFooterTakesTheHeightOfItsRowsLaidOut) {
    std::map<bool, int> footer_top;
    for (const bool shrink : {false, true}) {
        SCOPED_TRACE(shrink ? "shrinking" : "whole");
        const std::string name = shrink ? "shrunk" : "unshrunk";
        ReportBuilder b(name, 6, 40);
        three_rows_in_two_and_a_half_lines(b);
        RwObject* format = b.format(b.report("r"));
        rw_cobj_set_string(format, rw_member(4, RW_CLASS_STRING, RW_FORMAT), "40 x 30");
        RwObject* footer = b.statement(format, 1, 20, "A");
        if (shrink) rw_cobj_set_int(footer, RW_STMT_SHRINK, 1);
        b.statement(b.detail(format, 5, 0, ""), 0, 20, "A");
        save(b, name.c_str());
        const std::string stored = dir_.file(name + ".rwm");
        ASSERT_EQ(sm_rw_runreport((name + "!r driver=rwmetafile output=" + stored + " overwrite").c_str()), 0)
            << sm_rw_error_message();
        MetafileReader* r = metafile_open(stored.c_str());
        ASSERT_NE(r, nullptr);
        StoredPage page;
        EXPECT_EQ(metafile_play_page(r, keep_stored, &page), 0);
        metafile_close(r);
        ASSERT_EQ(page.lines.size(), 6u);  // the body's a, b, c and the footer's
        EXPECT_EQ(page.lines[3].text, "a");
        EXPECT_EQ(page.lines[5].top - page.lines[3].top, 480);
        footer_top[shrink] = page.lines[3].top;
    }
    EXPECT_EQ(footer_top[false] - footer_top[true], 120);
}
