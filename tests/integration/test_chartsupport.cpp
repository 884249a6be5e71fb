// Chart support: starting the chart library (the graph files it needs, the
// warnings when they are missing), drawing chart boxes, charts following the
// fields they draw from (also after a rename), and ending the library at
// shut-down and at process exit, seen through the library's recording.
//
// Support once failed stays off for the rest of a run, so each case runs in
// a process of its own: a child that writes what it saw into a file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/startup.h"
#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "pi/picontrol.h"
#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "screens/fieldquery.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_file.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_rw.h"
#include "sm_setup.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "xml_fixture.h"

namespace xml_test {
namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// What a child saw on the error output.
std::string g_printed;

class ChartSupport : public XmlScreen {
protected:
    void SetUp() override {
        XmlScreen::SetUp();
        // The build's chart library, which the load by name then finds.
        static void* library = [] {
            int error = 0;
            return dynlib_open(OST_STI32_LIBRARY, &error);
        }();
        ASSERT_NE(library, nullptr) << dynlib_last_error_text();
        record_ = dir_.file("calls.txt");
        seen_ = dir_.file("seen.txt");
    }
    // Runs body in a child process with the recording on, no IPT and no
    // search path; the child exits normally (so exit routines run). What it
    // saw: its report and the error output, then the library's calls.
    void isolated(const std::function<std::string()>& body) {
        EXPECT_EXIT(
            {
                setenv(STI32_RECORD_VARIABLE, record_.c_str(), 1);
                unsetenv("IPT");
                sm_soption(SO_PATH, nullptr);
                g_printed.clear();
                err_print_set_hook([](const char* text, int line_end) {
                    g_printed += text != nullptr ? text : "";
                    if (line_end != 0) g_printed += "\n";
                    return 0;
                });
                const std::string report = body();
                write_file(seen_, report + "|" + g_printed);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "");
    }
    std::string seen() const { return read_file(seen_); }
    std::string calls() const { return read_file(record_); }
    // A directory holding the graph files.
    std::string graph_dir() {
        const std::string dir = dir_.file("graph");
        std::string command = "mkdir -p " + dir;
        EXPECT_EQ(std::system(command.c_str()), 0);
        write_file(dir + "/grafcap", "graph capabilities\n");
        return dir;
    }
    // A screen with a field "qty" of three occurrences, a second field
    // "other", and two charts: the first draws from qty, the second from a
    // literal list.
    void charts_screen() {
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.field("qty", 1, 1, 6).widget(2).array(3);
        b.field("other", 5, 1, 6).widget(2);
        b.chart(6, 0, 12, 40, record_bytes("qty"));
        b.chart(13, 0, 20, 40, record_bytes("=1 2 3"));
        use(b);
    }
    // Runs the body isolated with chart support running over the charts screen.
    void with_charts(const std::function<std::string()>& body) {
        const std::string dir = graph_dir();
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            charts_screen();
            chart_support_set(1);
            return body();
        });
    }
    static std::vector<uint8_t> record_bytes(const std::string& source) {
        std::vector<uint8_t> out{0, 0, 0, 5, 6, 0, 2};
        const size_t length = source.size() + 4;
        out.push_back(static_cast<uint8_t>(length >> 8));
        out.push_back(static_cast<uint8_t>(length & 0xFF));
        out.push_back(2);
        out.insert(out.end(), source.begin(), source.end());
        out.push_back(0);
        out[1] = static_cast<uint8_t>(out.size());
        return out;
    }
    BoxObject* chart(int n) const {
        for (BoxObject* b = screen_->boxes; b != nullptr; b = b->next)
            if ((b->flags & BOX_CHART) != 0 && n-- == 0) return b;
        return nullptr;
    }

    ost_test::TempDir dir_;
    std::string record_;
    std::string seen_;
};

TEST_F(ChartSupport, WithoutGraphFilesSupportStaysOff) {
    isolated([this] {
        charts_screen();
        const int first = chart_support_set(1);
        const int drawn = chart_draw(chart(0));
        // Once failed, later starts change nothing, even with the files there.
        setenv("IPT", graph_dir().c_str(), 1);
        const int again = chart_support_set(1);
        return std::to_string(first) + " " + std::to_string(drawn) + " " + std::to_string(again);
    });
    EXPECT_EQ(seen(), "0 -7 0|sm_ChartWarning: missing graph files in $SMPATH\n");
    EXPECT_EQ(calls(), "");   // the library was never called
}

TEST_F(ChartSupport, ChartSupportDisabledInARunStartsAgainInTheNextRun) {
    struct Case {
        const char* name;
        int disabling_mode;  // 1: a start that fails (no graph files); 2: disabled on purpose
        const char* printed;
    };
    const Case cases[] = {{"failed start", 1, "sm_ChartWarning: missing graph files in $SMPATH\n"}, {"mode 2", 2, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(record_.c_str());
        const std::string dir = graph_dir();
        isolated([&] {
            if (c.disabling_mode == 2) setenv("IPT", dir.c_str(), 1);
            const int disabled = chart_support_set(c.disabling_mode);
            setenv("IPT", dir.c_str(), 1);
            const int same_run = chart_support_set(1);
            // The run ends as rt_main's return or the runtime's exit ends it;
            // the next run in this process starts chart support.
            startup_run_end_functions();
            const int next_run = chart_support_set(1);
            return std::to_string(disabled) + " " + std::to_string(same_run) + " " + std::to_string(next_run) + " " +
                   std::to_string(chart_support_state());
        });
        EXPECT_EQ(seen(), std::string("0 0 1 1|") + c.printed);
        EXPECT_EQ(calls().substr(0, calls().find('\n') + 1), "Begin() = 0\n");
    }
}

TEST_F(ChartSupport, GraphFilesOnTheSearchPathSetIpt) {
    const std::string dir = graph_dir();
    isolated([&] {
        sm_soption(SO_PATH, dir.c_str());
        const int state = chart_support_set(1);
        const char* ipt = std::getenv("IPT");
        return std::to_string(state) + " " + (ipt != nullptr ? ipt : "<none>") + " " +
               std::to_string(chart_support_state());
    });
    EXPECT_EQ(seen(), "1 " + dir + " 1|");
    // The child exited while support ran: the library was ended on the way out.
    EXPECT_EQ(calls(), "Begin() = 0\nEnd() = 0\n");
}

TEST_F(ChartSupport, IptWithoutGrafcapMakesBeginFail) {
    isolated([this] {
        setenv("IPT", dir_.path().c_str(), 1);
        return std::to_string(chart_support_set(1));
    });
    EXPECT_EQ(seen(),
              "0|sm_ChartWarning: chart <Begin> failed: -1\n"
              "sm_ChartWarning: probably due to missing graph files in $PATH (gdsp)\n");
    EXPECT_EQ(calls(), "Begin() = -1\n");
}

TEST_F(ChartSupport, AChartWithAChartFileDrawsNewAndOpenOnly) {
    with_charts([&] {
        const int set = chart_set_file(chart(0), "saved.v", "zozaroziD");
        const int wrong = chart_set_file(chart(0), "saved.eps", "eps");
        const int plain = chart_set_file(nullptr, "x", "zozaroziD");
        return std::to_string(set) + " " + std::to_string(wrong) + " " + std::to_string(plain) + " " +
               std::to_string(chart_draw(chart(0)));
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 -14 -2 0");
    EXPECT_EQ(calls(), "Begin() = 0\nNew() = 0\nOpen(\"saved.v\", 0) = -2\nEnd() = 0\n");
}

TEST_F(ChartSupport, ShutDownAndExitEndTheLibrary) {
    const std::string dir = graph_dir();
    // The chart hook's operation 0 ends it.
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        chart_close_at_exit_register();
        chart_support_set(1);
        int running = -1;
        pi_chart_hook()(3, 0, &running);
        pi_chart_hook()(0, 0, nullptr);
        int after = -1;
        pi_chart_hook()(3, 0, &after);
        return std::to_string(running) + " " + std::to_string(after);
    });
    EXPECT_EQ(seen(), "1 0|");
    EXPECT_EQ(calls(), "Begin() = 0\nEnd() = 0\n");
    // A process that exits while support runs ends it on the way out.
    std::remove(record_.c_str());
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        chart_close_at_exit_register();
        return std::to_string(chart_support_set(1));
    });
    EXPECT_EQ(calls(), "Begin() = 0\nEnd() = 0\n");
}

TEST_F(ChartSupport, FieldChangesRedrawTheChartsThatUseThem) {
    with_charts([&] {
        std::string report;
        auto redrawn = [&](ost_test::ControlRecorder& recorder) {
            std::string boxes;
            for (const ost_test::ControlCall& call : recorder.calls_of(3850))
                boxes += call.data == chart(0) ? "first " : call.data == chart(1) ? "second " : "other ";
            recorder.clear();
            return boxes.empty() ? std::string("none ") : boxes;
        };
        {
            ost_test::ControlRecorder recorder;
            chart_notify_field_change(screen_->elements[0]->field, nullptr);
            report += redrawn(recorder);
            chart_notify_field_change(screen_->elements[3]->field, nullptr);
            report += redrawn(recorder);
        }
        // After a rename through the property interface, the chart hook hears of
        // it, and a source naming the new name follows the field.
        const ObjectId other = sm_prop_id_widget(pr_id_of(0, OBJ_KIND_SCREEN, screen_), "other");
        ChartData& data = *chart_record_of(chart(1))->data;
        data.at(CHART_Y_SOURCE).texts = {"renamed"};
        ost_test::ControlRecorder recorder;
        report += std::to_string(sm_prop_set_str(other, sm_prop_name_to_id("name"), "renamed")) + " ";
        report += redrawn(recorder);
        chart_notify_field_change(screen_->elements[3]->field, nullptr);
        report += redrawn(recorder);
        return report;
    });
    EXPECT_EQ(seen(), "first none 0 second second |");
}

// In sample-data mode only screens open for editing follow their fields.
TEST_F(ChartSupport, SampleDataFollowsOnlyScreensOpenForEditing) {
    with_charts([&] {
        std::string report;
        ost_test::ControlRecorder recorder;
        for (const bool editing : {false, true}) {
            scr_sample_data = 1;
            if (editing) screen_->flags |= SCR_EDIT_MODE;
            chart_notify_field_change(screen_->elements[0]->field, nullptr);
            report += std::to_string(recorder.calls_of(3850).size()) + " ";
            recorder.clear();
        }
        scr_sample_data = 0;
        return report;
    });
    EXPECT_EQ(seen(), "0 1 |");
}

// ---- Drawing ------------------------------------------------------------------------------

// Record bytes of a chart: entries of (code, payload).
std::vector<uint8_t> chart_bytes(const std::vector<std::pair<int, std::vector<uint8_t>>>& entries) {
    std::vector<uint8_t> out{0, 0};
    for (const auto& [code, payload] : entries) {
        out.push_back(static_cast<uint8_t>((payload.size() + 3) >> 8));
        out.push_back(static_cast<uint8_t>((payload.size() + 3) & 0xFF));
        out.push_back(static_cast<uint8_t>(code));
        out.insert(out.end(), payload.begin(), payload.end());
    }
    out[0] = static_cast<uint8_t>(out.size() >> 8);
    out[1] = static_cast<uint8_t>(out.size() & 0xFF);
    return out;
}
std::vector<uint8_t> texts(std::initializer_list<std::string_view> items) {
    std::vector<uint8_t> out;
    for (std::string_view item : items) {
        out.insert(out.end(), item.begin(), item.end());
        out.push_back(0);
    }
    return out;
}
std::vector<uint8_t> num(int n) { return {static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)}; }

// The library calls of one drawing, from New on.
std::string drawing(const std::string& calls) {
    const size_t at = calls.find("New()");
    const size_t end = calls.rfind("End() = 0\n");
    return at == std::string::npos ? calls : calls.substr(at, end == std::string::npos || end < at ? std::string::npos : end - at);
}

class ChartDrawing : public ChartSupport {
protected:
    // Draws the chart of these record bytes (the screen has a field "qty" of
    // three occurrences with the values given) and answers the library's calls
    // from New on.
    std::string draw(const std::vector<uint8_t>& record, std::vector<std::string> values = {}) {
        const std::string dir = graph_dir();
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("charts", 24, 80);
            b.field("qty", 1, 1, 10).widget(2).array(3);
            for (size_t k = 0; k < values.size(); ++k) b.value(static_cast<int>(k) + 1, values[k]);
            b.chart(6, 0, 12, 40, record);
            use(b);
            chart_support_set(1);
            return std::to_string(chart_draw(chart(0)));
        });
        EXPECT_EQ(seen().substr(0, 2), "0|") << seen();
        return drawing(calls());
    }
    static bool has(const std::string& calls, const std::string& line) {
        return calls.find(line + "\n") != std::string::npos;
    }
};

TEST_F(ChartDrawing, BarChartWithTitles) {
    const std::string calls = draw(chart_bytes({{10, texts({"Sales"})}, {11, texts({"Q1"})}, {6, num(2)},
                                                {2, texts({"=1 2 3", "=4 5 6"})}, {12, texts({"one", "two"})}}));
    const std::string colours =
        "Color/ds(1, 0, 0, 0, 0) = 0\nColor/ds(2, 0, 0, 168, 0) = 0\nColor/ds(3, 0, 168, 0, 0) = 0\n"
        "Color/ds(4, 0, 168, 168, 0) = 0\nColor/ds(5, 168, 0, 0, 0) = 0\nColor/ds(6, 168, 0, 168, 0) = 0\n"
        "Color/ds(7, 168, 84, 0, 0) = 0\nColor/ds(8, 168, 168, 168, 0) = 0\nColor/ds(9, 84, 84, 84, 0) = 0\n"
        "Color/ds(10, 84, 84, 255, 0) = 0\nColor/ds(11, 84, 255, 84, 0) = 0\nColor/ds(12, 84, 255, 255, 0) = 0\n"
        "Color/ds(13, 255, 84, 84, 0) = 0\nColor/ds(14, 255, 84, 255, 0) = 0\nColor/ds(15, 255, 255, 84, 0) = 0\n"
        "Color/ds(16, 255, 255, 255, 0) = 0\n";
    std::string axes;
    for (const char* axis : {"0", "1", "2"}) {
        const std::string a = axis;
        const std::string location = a == "0" ? "77" : "75";
        axes += "AxisLabel(" + a + ", \"\", 69) = 0\nAxisType(" + a + ", 72) = 0\nAxisScale(" + a +
                ", 1, 1, 0, 0) = 0\nAxisAppear(" + a + ", " + location + ", 17, 1) = 0\nTickMark(" + a +
                ", 0, 0, 0, 0, 0, 81, 83, 17, 1) = 0\nTickLabelNumericFormat(" + a +
                ", 0, 12312, 0, \"\", \"\") = 0\nTickLabelType(" + a + ", 0, 1) = 0\n";
    }
    EXPECT_EQ(calls, "New() = 0\n" + colours +
                         "Color(0, 0, 0, 0) = 17\n"
                         "Color(0, 0, 0, 0) = 18\n"
                         "ChartAppear(18, 18, 0, 0, 0, 1000, 1000) = 0\n"
                         "TextFontQuery() = 0\n"
                         "TextFont(1, 0, 17) = 0\n"
                         "TextSize(20) = 0\n"
                         "TextFontQuery() = 0\n"
                         "Data(2, \"1 2 3\", \"4 5 6\") = 0\n"
                         "ChartType(2, 11, 18, 19) = 0\n"
                         "Aspect(0, 0) = 0\n"
                         "GetTextJust() = 0\n"
                         "TextJust(0, 1) = 0\n"
                         "TextSize(50) = 0\n"
                         "TextLine(1, \"Sales\", 500, 900) = 0\n"
                         "TextSize(40) = 0\n"
                         "TextLine(2, \"Q1\", 500, 840) = 0\n"
                         "TextSize(20) = 0\n"
                         "TextJust(0, 0) = 0\n"
                         "TextSize(20) = 0\n"
                         "LegendLabels(\"\", \"\") = 0\n"
                         "LegendAppear(0, 0, 0) = 0\n"
                         "TextSize(20) = 0\n"
                         "DataAppear(1, 64, 38, 1, 0, 0, 45, 0, 50) = 0\n"
                         "DataAppear(2, 64, 38, 2, 0, 0, 45, 0, 50) = 0\n"
                         "TextSize(20) = 0\n"
                         "Legend(2, \"one\", \"two\") = 0\n"
                         "TextSize(20) = 0\n"
                         "DataValues(1, 66) = 0\n"
                         "DataValues(2, 66) = 0\n" +
                         axes);
}

struct DrawCase {
    const char* what;
    std::vector<std::pair<int, std::vector<uint8_t>>> entries;
    std::vector<std::string> values;   // of the field qty
    std::vector<std::string> present;  // lines the drawing holds
    std::vector<std::string> absent;   // lines it does not
};

TEST_F(ChartDrawing, DataLegendsAndColoursFollowTheSettings) {
    const DrawCase cases[] = {
        {"an XY chart without x source numbers its five items",
         {{6, num(3)}, {2, texts({"=1 2 3 4 5"})}},
         {},
         {"Data(2, \"1 2 3 4 5\", \"1 2 3 4 5\") = 0"},
         {}},
        {"an XY chart without x source and one item gets two numbers",
         {{6, num(3)}, {2, texts({"=7"})}},
         {},
         {"Data(2, \"1 2\", \"7\") = 0"},
         {}},
        {"an empty occurrence of a source field",
         {{6, num(2)}, {2, texts({"qty"})}},
         {"1", "", "3"},
         {"Data(1, \"1 .000012312 3\") = 0"},
         {}},
        {"legend text size 0 draws no legend",
         {{6, num(2)}, {2, texts({"=1"})}, {58, texts({"0"})}, {43, num(87)}},
         {},
         {},
         {"LegendLabels(\"\", \"\") = 0", "LegendStyle(92, 95, 97, 0, 0) = 0"}},
        {"legend text size 0.2 is raised",
         {{6, num(2)}, {2, texts({"=1"})}, {58, texts({"0.2"})}, {43, num(87)}},
         {},
         {"TextSize(3) = 0", "LegendStyle(92, 95, 97, 0, 0) = 0", "LegendLabels(\"\", \"\") = 0"},
         {}},
        {"a pie of fourteen segments: 13 and 14 take entries 6 and 7 of the cycle",
         {{6, num(1)}, {2, texts({"=1 2 3 4 5 6 7 8 9 10 11 12 13 14"})}, {20, texts({"=|Explode||hidden"})}},
         {},
         {"PieCharLabels(\"\") = 0", "PieLabelType(23, 31, 25) = 0", "PieAppear(500, 500, 150, 0, 33, 1, 1) = 0",
          "PieSegment(1, 5, 0, 0, 35) = 0", "PieSegment(2, 12, 0, 0, 34) = 0", "PieSegment(3, 15, 0, 0, 37) = 0",
          "PieSegment(12, 8, 0, 0, 34) = 0", "PieSegment(13, 13, 0, 0, 34) = 0", "PieSegment(14, 3, 0, 0, 34) = 0"},
         {"DataAppear(1, 64, 38, 1, 0, 0, 45, 0, 50) = 0", "AxisType(0, 72) = 0"}},
        {"axes of a bar chart",
         {{6, num(2)}, {2, texts({"=1"})}, {33, texts({"Month", "", ""})}, {30, texts({"10", "", ""})},
          {35, texts({"", "5", ""})}, {40, texts({"=a|b", "", ""})}, {31, {0, 72, 0, 73, 0, 73}}, {29, texts({"", "", "0"})}},
         {},
         {"AxisLabel(0, \"Month\", 69) = 0", "AxisType(0, 72) = 0", "AxisScale(0, 1, 2, 0, 10) = 0",
          "AxisAppear(0, 77, 17, 1) = 0", "TickMark(1, 0, 0, 0, 5, 0, 81, 83, 17, 1) = 0",
          "TickLabelNumericFormat(2, 0, 12312, 0, \"\", \"\") = 0", "TickLabelChar(0, 0, \"a|b\") = 0",
          "TickLabelType(0, 0, 2) = 0", "TickLabelType(1, 0, 1) = 0", "AxisType(2, 73) = 0",
          "AxisScale(2, 1, 1, 0, 0) = 0"},
         {}},
        {"a bar chart's x-axis maximum limits its items",
         {{6, num(2)}, {2, texts({"=1 2 3 4 5", "=6 7"})}, {30, texts({"3", "", ""})}},
         {},
         {"Data(2, \"1 2 3\", \"6 7\") = 0"},
         {}},
        {"3-D rotations",
         {{6, num(2)}, {2, texts({"=1"})}, {8, num(20)}, {51, texts({"0"})}, {52, texts({"90"})}},
         {},
         {"3dAppear(1, 1, 100) = 0"},
         {}},
        {"data colour 132 is bright red",
         {{6, num(2)}, {2, texts({"=1"})}, {59, num(132)}},
         {},
         {"DataAppear(1, 64, 38, 13, 0, 0, 45, 0, 50) = 0"},
         {}},
    };
    for (const DrawCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(record_.c_str());
        const std::string calls = draw(chart_bytes(c.entries), c.values);
        for (const std::string& line : c.present) EXPECT_TRUE(has(calls, line)) << line << "\n" << calls;
        for (const std::string& line : c.absent) EXPECT_FALSE(has(calls, line)) << line << "\n" << calls;
    }
}

// A chart's source names a field of the chart's own screen: under another
// window with a field of the same name it still draws its own values, and a
// value shown with an amount edit reaches the library as a plain number.
TEST_F(ChartDrawing, SourcesAreReadFromTheChartsOwnScreenWithoutTheirAmountEdit) {
    struct Case {
        const char* what;
        std::vector<std::string> values;  // of the chart screen's qty
        bool amounts;                     // qty has an amount edit
        bool covered;                     // a window whose qty is 7, 8, 9 lies on top
        std::string want;
    };
    const Case cases[] = {
        {"the chart's screen is current", {"1", "2", "3"}, false, false, "Data(1, \"1 2 3\") = 0"},
        {"a window with its own qty on top", {"1", "2", "3"}, false, true, "Data(1, \"1 2 3\") = 0"},
        {"amounts lose their edit", {"1,234.50", "2.00", "3.00"}, true, false, "Data(1, \"1234.50 2.00 3.00\") = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(record_.c_str());
        const std::string dir = graph_dir();
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("charts", 24, 80);
            b.field("qty", 1, 1, 10).widget(2).array(3);
            if (c.amounts) b.attr_bytes(ATTR_CURRED, ost_test::amount_edit_data());
            for (size_t k = 0; k < c.values.size(); ++k) b.value(static_cast<int>(k) + 1, c.values[k]);
            b.chart(6, 0, 12, 40, chart_bytes({{6, num(2)}, {2, texts({"qty"})}}));
            use(b);
            BoxObject* box = chart(0);
            if (c.covered) {
                ost_test::ScreenBuilder top("top", 10, 40);
                top.field("qty", 1, 1, 10).widget(2).array(3).value(1, "7").value(2, "8").value(3, "9");
                stack_.push(top.build());
            }
            chart_support_set(1);
            return std::to_string(chart_draw(box));
        });
        EXPECT_EQ(seen().substr(0, 2), "0|") << seen();
        const std::string drawn = drawing(calls());
        EXPECT_TRUE(has(drawn, c.want)) << drawn;
    }
}

// With a display translation table installed, legend texts, the legend
// title and the labels reach the library translated; titles do not.
TEST_F(ChartDrawing, LegendsAndLabelsPassTheDisplayTranslationTable) {
    unsigned char table[256];
    for (int i = 0; i < 256; ++i) table[i] = static_cast<unsigned char>(i);
    table[static_cast<unsigned char>('a')] = 'A';
    table[static_cast<unsigned char>('b')] = 'B';
    unsigned char* previous = sm_xlate_table(1, table);
    const std::string bar = draw(chart_bytes({{10, texts({"ab"})},
                                              {6, num(2)},
                                              {2, texts({"=1 2"})},
                                              {43, num(87)},
                                              {12, texts({"ab"})},
                                              {41, texts({"ab"})},
                                              {33, texts({"ab", "", ""})},
                                              {40, texts({"=a|b", "", ""})}}));
    const std::string pie = draw(chart_bytes({{6, num(1)}, {2, texts({"=1 2"})}, {19, texts({"=a|b"})}}));
    sm_xlate_table(1, previous);
    for (const char* line : {"LegendLabels(\"AB\", \"\") = 0", "AxisLabel(0, \"AB\", 69) = 0",
                             "TickLabelChar(0, 0, \"A|B\") = 0"}) {
        EXPECT_TRUE(has(bar, line)) << line << "\n" << bar;
    }
    EXPECT_NE(bar.find("Legend(1, \"AB\")"), std::string::npos) << bar;
    EXPECT_NE(bar.find("\"ab\""), std::string::npos) << bar;   // the title
    EXPECT_TRUE(has(pie, "PieCharLabels(\"A|B\") = 0")) << pie;
}

// ---- Chart files ---------------------------------------------------------------------------

TEST_F(ChartDrawing, ExportedChartsOpenBackEqual) {
    const std::string dir = graph_dir();
    const std::string first = dir_.file("first.v"), second = dir_.file("second.v");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{10, texts({"Sales"})}, {6, num(2)}, {2, texts({"=1 2 3", "=4 5 6"})}}));
        b.chart(10, 0, 18, 40, chart_bytes({{6, num(1)}, {2, texts({"=9 9"})}}));
        use(b);
        std::string report = std::to_string(chart_export(chart(0), first.c_str(), "zozaroziD")) + " ";
        // The second chart drawn from the first one's file saves the same chart.
        report += std::to_string(chart_set_file(chart(1), first.c_str(), "zozaroziD")) + " ";
        report += std::to_string(chart_export(chart(1), second.c_str(), "zozaroziD")) + " ";
        // Other devices are not served yet, and a box that is no chart is refused.
        report += std::to_string(chart_export(chart(0), dir_.file("x.wmf").c_str(), "wmf")) + " ";
        report += std::to_string(chart_export(nullptr, second.c_str(), "zozaroziD"));
        return report;
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0 0 -3 -2");
    const std::string saved = read_file(first);
    EXPECT_EQ(saved.substr(0, 8), "STI32CHT");
    EXPECT_NE(saved.find("Sales"), std::string::npos);
    EXPECT_EQ(read_file(second), saved);
    // Drawn from its file, the second chart is New and Open only.
    const std::string calls = this->calls();
    const size_t from = calls.find("Open(");
    ASSERT_NE(from, std::string::npos);
    EXPECT_EQ(calls.substr(calls.rfind("New()", from)), "New() = 0\nOpen(\"" + first + "\", 0) = 0\nSave(\"" + second +
                                                            "\") = 0\n" + calls.substr(calls.find("New()", from)));
}

struct RenderCase {
    const char* what;
    const char* format;
    const char* device;
    bool damaged;
    int hook;         // the presentation layer's answer to 4616; 1: no hook
    int want;
};

TEST_F(ChartDrawing, ChartFilesRender) {
    const std::string dir = graph_dir();
    const std::string good = dir_.file("good.v"), bad = dir_.file("bad.v");
    const RenderCase cases[] = {
        {"another format", "eps", "eps", false, 1, -14},
        {"wmf rendered by the presentation layer", "zozaroziD", "wmf", false, -18, 0},
        {"wmf the presentation layer did not render", "zozaroziD", "wmf", false, 0, 14},
        {"wmf the presentation layer refused", "zozaroziD", "wmf", false, -5, 5},
        {"wmf without a presentation layer", "zozaroziD", "wmf", false, 1, -14},
        {"a damaged chart file", "zozaroziD", "wmf", true, -18, 2},
    };
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("charts", 24, 80);
            b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}, {2, texts({"=1 2 3"})}}));
            use(b);
            chart_export(chart(0), good.c_str(), "zozaroziD");
            std::string bytes = read_file(good);
            write_file(bad, bytes.substr(0, bytes.size() - 3));
            const char* file = c.damaged ? bad.c_str() : good.c_str();
            if (c.hook == 1) return std::to_string(chart_file_render(file, c.format, "out.wmf", c.device));
            ost_test::ControlRecorder recorder;
            recorder.answer(4616, c.hook);
            return std::to_string(chart_file_render(file, c.format, "out.wmf", c.device));
        });
        EXPECT_EQ(seen().substr(0, seen().find('|')), std::to_string(c.want));
    }
}

// The output of a command and its exit status.
std::string run(const std::string& command, int* status) {
    std::string out;
    if (std::FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
        char buffer[512];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        *status = pclose(pipe);
    }
    return out;
}

TEST_F(ChartDrawing, EpsOfAChartFileRendersInsideItsBox) {
    const std::string dir = graph_dir();
    const std::string file = dir_.file("chart.v"), eps = dir_.file("chart.eps");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40,
                chart_bytes({{10, texts({"Sales (net) \\ gross"})}, {6, num(2)}, {2, texts({"=1 2 3", "=4 -5 6"})},
                             {12, texts({"one", "two"})}}));
        use(b);
        const int exported = chart_export(chart(0), file.c_str(), "zozaroziD");
        return std::to_string(exported) + " " + std::to_string(chart_file_render(file.c_str(), "zozaroziD", eps.c_str(), "eps"));
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0");
    const std::string text = read_file(eps);
    ASSERT_FALSE(text.empty());
    // Six header lines, then the drawing up to "showpage".
    size_t at = 0;
    for (int line = 0; line < 6; ++line) at = text.find('\n', at) + 1;
    EXPECT_EQ(text.substr(0, 23), "%!PS-Adobe-3.0 EPSF-3.0");
    EXPECT_EQ(text.find("showpage", 0) > at, true);
    // The background, six bars and two legend keys are filled; the title is shown.
    size_t fills = 0;
    for (size_t f = text.find("closepath fill"); f != std::string::npos; f = text.find("closepath fill", f + 1)) ++fills;
    EXPECT_EQ(fills, 9u);
    EXPECT_NE(text.find("(Sales \\(net\\) \\\\ gross) dup stringwidth"), std::string::npos) << text;
    int status = 0;
    const std::string bbox = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=bbox " + eps, &status);
    EXPECT_EQ(status, 0) << bbox;
    double left = 0, bottom = 0, right = 0, top = 0;
    const size_t hi = bbox.find("%%HiResBoundingBox:");
    ASSERT_NE(hi, std::string::npos) << bbox;
    ASSERT_EQ(std::sscanf(bbox.c_str() + hi, "%%%%HiResBoundingBox: %lf %lf %lf %lf", &left, &bottom, &right, &top), 4);
    // Within the box, up to the bbox device's rounding to its pixels.
    constexpr double kPixel = 0.05;
    EXPECT_GE(left, 150 - kPixel);
    EXPECT_GE(bottom, 862 - kPixel);
    EXPECT_LE(right, 2400 + kPixel);
    EXPECT_LE(top, 2438 + kPixel);
    EXPECT_GT(right - left, 1000);   // the chart fills its box
    // The copied lines leave the dictionary stack as they found it.
    const std::string body = text.substr(at, text.find("showpage") - at);
    const std::string wrapper = dir_.file("wrap.ps");
    write_file(wrapper, "countdictstack /before exch def\n" + body +
                            "\ncountdictstack before eq { (BALANCED) } { (OPEN) } ifelse print flush\n");
    const std::string checked = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + wrapper, &status);
    EXPECT_EQ(status, 0) << checked;
    EXPECT_NE(checked.find("BALANCED"), std::string::npos) << checked;
}

// The colour of a pixel of a picture the report writer read.
std::string probe(const RwPicture* picture, int x, int y) {
    if (picture == nullptr || x >= picture->width || y >= picture->height) return "none";
    const uint8_t* row = picture->pixels + static_cast<size_t>(y) * static_cast<size_t>(picture->bytes_per_row);
    char text[32];
    if (picture->bits == 24) {
        std::snprintf(text, sizeof text, "%d,%d,%d", row[3 * x], row[3 * x + 1], row[3 * x + 2]);
        return text;
    }
    const int bit = x * picture->bits;
    const int index = (row[bit / 8] >> (8 - picture->bits - bit % 8)) & ((1 << picture->bits) - 1);
    const uint8_t* c = picture->palette + 4 * index;
    std::snprintf(text, sizeof text, "%d,%d,%d", c[0], c[1], c[2]);
    return text;
}

TEST_F(ChartDrawing, ChartFilesBecomeGifsAndPngs) {
    const std::string dir = graph_dir();
    const std::string file = dir_.file("chart.v"), gif = dir_.file("chart.gif"), clear = dir_.file("clear.gif");
    const std::string png = dir_.file("chart.png");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}, {2, texts({"=10 20", "=30 40"})}, {59, {0, 4, 0, 2}}}));
        use(b);
        std::string report = std::to_string(chart_export(chart(0), file.c_str(), "zozaroziD")) + " ";
        report += std::to_string(chart_file_to_gif(file.c_str(), gif.c_str(), 320, 200, 0)) + " ";
        report += std::to_string(chart_file_to_gif(file.c_str(), clear.c_str(), 320, 200, 1)) + " ";
        report += std::to_string(chart_file_render(file.c_str(), "zozaroziD", png.c_str(), "png"));
        return report;
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0 0 0");
    EXPECT_EQ(read_file(gif).substr(0, 6), "GIF87a");
    EXPECT_EQ(read_file(clear).substr(0, 6), "GIF89a");
    // Read back by the report writer's own readers: the size asked, and the
    // data colours at the bars (red for the first data set, green for the second).
    struct Probe {
        int x, y;
        const char* colour;
    };
    const Probe probes[] = {{77, 156, "168,0,0"}, {260, 101, "0,168,0"}, {5, 5, "0,0,0"}};
    for (const std::string& path : {gif, png}) {
        SCOPED_TRACE(path);
        RwPicture* picture = picture_read_file(path.c_str());
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->width, 320);
        EXPECT_EQ(picture->height, 200);
        for (const Probe& p : probes) EXPECT_EQ(probe(picture, p.x, p.y), p.colour) << p.x << "," << p.y;
        rw_picture_free(picture);
    }
    // With a transparent background the background's index is the transparent one.
    const std::string bytes = read_file(clear);
    const size_t control = bytes.find("\x21\xF9\x04");
    ASSERT_NE(control, std::string::npos);
    EXPECT_EQ(bytes[control + 3] & 1, 1);
    const int transparent = static_cast<uint8_t>(bytes[control + 6]);
    // The global colour table follows the 13 bytes of header and screen descriptor.
    const uint8_t* palette = reinterpret_cast<const uint8_t*>(bytes.data()) + 13;
    EXPECT_EQ(palette[3 * transparent] + palette[3 * transparent + 1] + palette[3 * transparent + 2], 0)
        << "the chart's background is black";
}

TEST_F(ChartDrawing, ImageMapsCoverTheBars) {
    const std::string dir = graph_dir();
    const std::string file = dir_.file("chart.v"), gif = dir_.file("mapped.gif");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}, {2, texts({"=10 20", "=30 40"})}, {59, {0, 4, 0, 2}}}));
        use(b);
        chart_export(chart(0), file.c_str(), "zozaroziD");
        return std::to_string(chart_export_gif_map(file.c_str(), gif.c_str(), 320, 200, 0)) + " " +
               std::to_string(chart_export_gif_map(dir_.file("missing.v").c_str(), gif.c_str(), 320, 200, 0));
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 -3");
    RwPicture* picture = picture_read_file(gif.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->width, 320);
    EXPECT_EQ(picture->height, 200);
    const std::string map = read_file(dir_.file("mapped.map"));
    // One area per bar; each area's centre has the bar's colour.
    int areas = 0;
    for (size_t at = map.find("<AREA SHAPE=\"rect\" COORDS=\""); at != std::string::npos;
         at = map.find("<AREA SHAPE=\"rect\" COORDS=\"", at + 1)) {
        int left = 0, top = 0, right = 0, bottom = 0, set = 0;
        ASSERT_EQ(std::sscanf(map.c_str() + at, "<AREA SHAPE=\"rect\" COORDS=\"%d,%d,%d,%d\" ALT=\"bar %d", &left, &top,
                              &right, &bottom, &set),
                  5)
            << map;
        EXPECT_EQ(probe(picture, (left + right) / 2, (top + bottom) / 2), set == 1 ? "168,0,0" : "0,168,0") << map;
        ++areas;
    }
    EXPECT_EQ(areas, 4) << map;
    rw_picture_free(picture);
}

// An image name in the short form (one dot, three characters after it) goes
// to the library whole; any other name is exported from its own directory by
// its bare name, and the working directory is given back afterwards.
TEST_F(ChartDrawing, ALongImageNameIsExportedFromItsDirectory) {
    const std::string dir = graph_dir();
    const std::string file = dir_.file("chart.v");
    const std::string short_gif = dir_.file("short.gif"), long_gif = dir_.file("long.name.gif");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}, {2, texts({"=10 20", "=30 40"})}}));
        use(b);
        chart_export(chart(0), file.c_str(), "zozaroziD");
        char before[512] = "", after[512] = "";
        sm_getcwd(before, sizeof before);
        const int first = chart_export_gif_map(file.c_str(), short_gif.c_str(), 320, 200, 0);
        // No size without both dimensions; the background made transparent.
        const int second = chart_export_gif_map(file.c_str(), long_gif.c_str(), 0, 200, 1);
        sm_getcwd(after, sizeof after);
        return std::to_string(first) + " " + std::to_string(second) + " " +
               (std::string(before) == after ? "same" : "moved");
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0 same");
    const std::string all = calls();
    const std::string want = "Open(\"" + file + "\", 0) = 0\nImageConfigureSize(320, 200) = 0\n" +
                             "ImageConfigureInterlace(1) = 0\nrChartAppear() = 0\n" +
                             "ExportGIFImageMap(1, \"" + short_gif + "\") = 0\n" +
                             "Open(\"" + file + "\", 0) = 0\nImageConfigureInterlace(1) = 0\n" +
                             "rChartAppear() = 0\nImageConfigureTransparency(18) = 0\n" +
                             "ExportGIFImageMap(1, \"long.name.gif\") = 0\n";
    const size_t open = all.find("Open(");
    ASSERT_NE(open, std::string::npos) << all;
    EXPECT_EQ(all.substr(open, want.size()), want);
    RwPicture* picture = picture_read_file(long_gif.c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->height, 200);
    rw_picture_free(picture);
    EXPECT_NE(read_file(dir_.file("long.name.map")).find("<MAP"), std::string::npos);
}

// One area of an image map: its rectangle in pixels, kind ("bar",
// "wedge"), data set and item.
struct MapArea {
    int left, top, right, bottom, set, item;
    std::string kind;
};

// A chart of these record bytes exported with its image map at 320 by 200:
// the GIF read back (the caller frees it) and the map's bar areas.
class MappedChart : public ChartDrawing {
protected:
    RwPicture* export_mapped(const std::vector<uint8_t>& record, std::vector<MapArea>* areas) {
        const std::string dir = graph_dir();
        const std::string file = dir_.file("chart.v"), gif = dir_.file("mapped.gif");
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("charts", 24, 80);
            b.chart(1, 0, 8, 40, record);
            use(b);
            chart_export(chart(0), file.c_str(), "zozaroziD");
            return std::to_string(chart_export_gif_map(file.c_str(), gif.c_str(), 320, 200, 0));
        });
        EXPECT_EQ(seen().substr(0, seen().find('|')), "0");
        const std::string map = read_file(dir_.file("mapped.map"));
        for (size_t at = map.find("<AREA SHAPE=\"rect\" COORDS=\""); at != std::string::npos;
             at = map.find("<AREA SHAPE=\"rect\" COORDS=\"", at + 1)) {
            MapArea a{};
            char kind[16] = "";
            if (std::sscanf(map.c_str() + at, "<AREA SHAPE=\"rect\" COORDS=\"%d,%d,%d,%d\" ALT=\"%15[a-z] %d %d", &a.left,
                            &a.top, &a.right, &a.bottom, kind, &a.set, &a.item) == 7) {
                a.kind = kind;
                areas->push_back(a);
            } else {
                ADD_FAILURE() << map;
            }
        }
        return picture_read_file(gif.c_str());
    }
};

// A horizontal bar chart lays its bars across: each bar's area is wider than
// tall, a larger value gives a wider bar, and the items run down the chart.
TEST_F(MappedChart, HorizontalBarsRunAcross) {
    std::vector<MapArea> areas;
    RwPicture* picture = export_mapped(
        chart_bytes({{6, num(2)}, {9, num(17)}, {2, texts({"=10 20", "=30 40"})}, {59, {0, 4, 0, 2}}}), &areas);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(areas.size(), 4u);
    for (const MapArea& a : areas) {
        EXPECT_GT(a.right - a.left, a.bottom - a.top);
        EXPECT_EQ(probe(picture, (a.left + a.right) / 2, (a.top + a.bottom) / 2), a.set == 1 ? "168,0,0" : "0,168,0");
    }
    const auto find = [&](int set, int item) {
        for (const MapArea& a : areas) {
            if (a.set == set && a.item == item) return a;
        }
        return MapArea{};
    };
    // Data set 1 item 1 (10) against data set 2 item 2 (40): four times as wide.
    const MapArea small = find(1, 1), large = find(2, 2);
    EXPECT_NEAR(static_cast<double>(large.right - large.left) / (small.right - small.left), 4.0, 0.3);
    EXPECT_LT(find(1, 1).top, find(1, 2).top);   // item 1 above item 2
    rw_picture_free(picture);
}

// A 3-D bar chart shows each bar's right side in a darker shade of its
// colour, beside the front face that the image map gives.
TEST_F(MappedChart, ThreeDimensionalBarsShowTheirSide) {
    std::vector<MapArea> areas;
    RwPicture* picture = export_mapped(
        chart_bytes({{6, num(2)}, {8, num(20)}, {53, texts({"50"})}, {2, texts({"=10 20"})}, {59, {0, 4}}}), &areas);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(areas.size(), 2u);
    for (const MapArea& a : areas) {
        EXPECT_EQ(probe(picture, (a.left + a.right) / 2, (a.top + a.bottom) / 2), "168,0,0");
        EXPECT_EQ(probe(picture, a.right + 2, (a.top + a.bottom) / 2), "118,0,0");
    }
    rw_picture_free(picture);
}

// A 3-D pie stands on a rim: below the lowest point of its first segment (the
// left half), the rim shows that segment's colour darker; a flat pie leaves
// the background there.
TEST_F(MappedChart, ThreeDimensionalPiesStandOnARim) {
    const struct {
        const char* what;
        std::vector<std::pair<int, std::vector<uint8_t>>> three_d;
        const char* below;
    } cases[] = {{"3-D", {{8, num(20)}, {53, texts({"50"})}}, "118,0,0"}, {"flat", {}, "0,0,0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, std::vector<uint8_t>>> entries{{6, num(1)}, {2, texts({"=1 1"})}};
        entries.insert(entries.end(), c.three_d.begin(), c.three_d.end());
        std::vector<MapArea> areas;
        RwPicture* picture = export_mapped(chart_bytes(entries), &areas);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(areas.size(), 2u);
        const MapArea& first = areas[0].item == 1 ? areas[0] : areas[1];
        EXPECT_EQ(first.kind, "wedge");
        EXPECT_EQ(probe(picture, first.right - 8, (first.top + first.bottom) / 2), "168,0,0");
        EXPECT_EQ(probe(picture, first.right - 8, first.bottom + 4), c.below);
        rw_picture_free(picture);
    }
}

TEST_F(ChartDrawing, ChartsExportAsPlaceableMetafiles) {
    const std::string dir = graph_dir();
    const std::string file = dir_.file("chart.v"), wmf = dir_.file("chart.wmf");
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{10, texts({"Sales"})}, {6, num(2)}, {2, texts({"=10 20", "=30 40"})},
                                          {59, {0, 4, 0, 2}}}));
        use(b);
        chart_export(chart(0), file.c_str(), "zozaroziD");
        // As the presentation driver exports the current chart: through the
        // library's lookup, ordinal 166.
        int error = 0;
        void* library = dynlib_open(STI32_LIBRARY, &error);
        auto lookup = reinterpret_cast<Sti32Lookup>(dynlib_symbol(library, STI32_LOOKUP));
        const int opened = reinterpret_cast<Sti32Open>(lookup(STI32_OPEN))(file.c_str(), 0);
        const int exported = reinterpret_cast<Sti32Metafile>(lookup(STI32_EXPORT_TO_METAFILE))(wmf.c_str(), 1, 256, 256);
        const int context = reinterpret_cast<Sti32DeviceContextOp>(lookup(STI32_DEVICE_CONTEXT))("", nullptr);
        return std::to_string(opened) + " " + std::to_string(exported) + " " + std::to_string(context);
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0 -1");
    const std::string bytes = read_file(wmf);
    ASSERT_GE(bytes.size(), 40u);
    auto word = [&](size_t at) { return static_cast<unsigned>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8)); };
    EXPECT_EQ(word(0) | (word(2) << 16), 0x9AC6CDD7u);
    // The bounding box: left, top, right, bottom.
    EXPECT_EQ(word(6), 0u);
    EXPECT_EQ(word(8), 0u);
    EXPECT_EQ(word(10), 1000u);
    EXPECT_EQ(word(12), 1000u);
    unsigned checksum = 0;
    for (size_t at = 0; at < 20; at += 2) checksum ^= word(at);
    EXPECT_EQ(word(20), checksum);
    // An independent reader draws the bars' fill colours and the title.
    int status = 0;
    const std::string svg = run("wmf2svg " + wmf, &status);
    EXPECT_EQ(status, 0) << svg;
    EXPECT_NE(svg.find("Sales"), std::string::npos) << svg;
    // The reader names the nearest named colour: red 168,0,0 is "darkred",
    // green 0,168,0 "forestgreen".
    EXPECT_NE(svg.find("fill:darkred"), std::string::npos) << svg;
    EXPECT_NE(svg.find("fill:forestgreen"), std::string::npos) << svg;
}

// The chart's own colours come from the presentation layer (control op 5120
// with a colour record for the box): the pair it fills in, or application
// colours 0 and 15 when it answers non-zero; without a presentation layer,
// the box's display attribute (bright white on blue here).
TEST_F(ChartDrawing, ThePresentationLayerGivesTheChartsColourPair) {
    struct Case {
        const char* what;
        int hook;  // the answer to 5120; 1000: no presentation layer
        const char* colours;
    };
    const Case cases[] = {
        {"the layer's pair", 0, "Color(10, 20, 30, 0) = 17\nColor(200, 210, 220, 0) = 18\n"},
        {"the application colours", 1, "Color(0, 0, 0, 0) = 17\nColor(255, 255, 255, 0) = 18\n"},
        {"no presentation layer", 1000, "Color(255, 255, 255, 0) = 17\nColor(0, 0, 168, 0) = 18\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = graph_dir();
        std::remove(record_.c_str());
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("charts", 24, 80);
            b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}, {2, texts({"=1 2"})}}), 0x0187);
            use(b);
            chart_support_set(1);
            if (c.hook == 1000) return std::to_string(chart_draw(chart(0)));
            ost_test::ControlRecorder recorder;
            recorder.answer(PI_CTL_GRAPH_COLOURS, c.hook);
            BoxObject* box = chart(0);
            bool right_box = false;
            recorder.on_call([&](const ost_test::ControlCall& call) {
                if (call.operation == PI_CTL_COLOUR_TRIPLES && call.data != nullptr) {
                    // The application colours: black, ..., white as colour 15.
                    auto* triples = static_cast<uint16_t*>(call.data);
                    std::fill(triples + 45, triples + 48, uint16_t{0xFFFF});
                }
                if (call.operation != PI_CTL_GRAPH_COLOURS || call.data == nullptr) return;
                auto* pair = static_cast<PiGraphColoursRecord*>(call.data);
                right_box = pair->box == box;
                const uint16_t pen[3] = {10 << 8, 20 << 8, 30 << 8}, fill[3] = {200 << 8, 210 << 8, 220 << 8};
                std::copy(pen, pen + 3, pair->pen);
                std::copy(fill, fill + 3, pair->fill);
            });
            const int drawn = chart_draw(box);
            return std::to_string(drawn) + (right_box ? "" : " (another box)");
        });
        EXPECT_EQ(seen().substr(0, seen().find('|')), "0");
        const std::string calls = drawing(this->calls());
        EXPECT_NE(calls.find(c.colours), std::string::npos) << calls;
    }
}

TEST_F(ChartDrawing, SampleDataAndLibraryFonts) {
    const std::string dir = graph_dir();
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        ost_test::ScreenBuilder b("charts", 24, 80);
        b.chart(1, 0, 8, 40, chart_bytes({{6, num(2)}}));
        use(b);
        const ObjectId id = pr_id_of(0, OBJ_KIND_BOX, chart(0));
        std::string report = std::to_string(sm_prop_set_str(id, sm_prop_name_to_id("font_name"), "graph swiss")) + " ";
        report += std::to_string(sm_prop_set_int(id, sm_prop_name_to_id("bold"), 1)) + " ";
        chart_support_set(1);
        scr_sample_data = 1;
        report += std::to_string(chart_draw(chart(0)));
        scr_sample_data = 0;
        return report;
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 0 0");
    const std::string calls = drawing(this->calls());
    EXPECT_TRUE(has(calls, "Data(1, \"10 20 40 50 80\") = 0")) << calls;
    EXPECT_TRUE(has(calls, "TextFont(8, 2, 0) = 0")) << calls;
}

// Every event the report hook was asked, as text.
std::string g_asked;
int report_screen_hook(int event, int, void*) {
    g_asked += std::to_string(event) + " ";
    return event == RW_EV_IS_REPORT ? 1 : 0;
}
int second_object_hook(int, int, void*) { return 1; }

// A report's chart takes the fixed colours only while no second object hook
// is installed; with one the report hook is not asked.
TEST_F(ChartDrawing, ReportChartsUseFixedColoursUnlessASecondObjectHookIsSet) {
    struct Case {
        const char* what;
        bool report_hook;
        bool second_hook;
        bool want_fixed;
    };
    const Case cases[] = {
        {"a report screen", true, false, true},
        {"a report screen with the second object hook", true, true, false},
        {"no report writer", false, false, false},
        {"the second object hook alone", false, true, false},
    };
    // Fixed colours: the greys, black on white, and the colour cycle of the
    // data sets (red, then bright cyan); the first two set no other chart.
    const std::vector<std::string> fixed_only = {"Color/ds(2, 32, 32, 32, 0) = 0",
                                                 "DataAppear(1, 64, 38, 5, 0, 0, 45, 0, 50) = 0",
                                                 "DataAppear(2, 64, 38, 12, 0, 0, 45, 0, 50) = 0"};
    const std::vector<std::string> fixed_too = {"Color/ds(16, 255, 255, 255, 0) = 0", "Color(0, 0, 0, 0) = 17",
                                                "Color(255, 255, 255, 0) = 18"};
    const std::string application = "Color/ds(2, 0, 0, 168, 0) = 0";
    const std::string dir = graph_dir();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(record_.c_str());
        isolated([&] {
            setenv("IPT", dir.c_str(), 1);
            ost_test::ScreenBuilder b("report", 24, 80);
            b.chart(6, 0, 12, 40, chart_bytes({{6, num(2)}, {2, texts({"=1", "=2"})}}));
            use(b);
            rw_event_hook = c.report_hook ? report_screen_hook : nullptr;
            obj_event_hook2 = c.second_hook ? second_object_hook : nullptr;
            chart_support_set(1);
            g_asked.clear();
            const int drawn = chart_draw(chart(0));
            return std::to_string(drawn) + " asked " + g_asked;
        });
        const std::string report = seen().substr(0, seen().find('|'));
        const bool asked = report.find(" 23 ") != std::string::npos;
        EXPECT_EQ(asked, c.report_hook && !c.second_hook) << report;
        const std::string calls = drawing(this->calls());
        for (const std::string& line : fixed_only) EXPECT_EQ(has(calls, line), c.want_fixed) << line << "\n" << calls;
        if (c.want_fixed) {
            for (const std::string& line : fixed_too) EXPECT_TRUE(has(calls, line)) << line << "\n" << calls;
        }
        EXPECT_EQ(has(calls, application), !c.want_fixed) << calls;
    }
}

}  // namespace
}  // namespace xml_test
