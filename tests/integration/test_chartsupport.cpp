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

#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "platform/chart/sti32.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "screens/screenrec.h"
#include "sm_msg.h"
#include "sm_prop.h"
#include "sm_setup.h"
#include "support/recordhooks.h"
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
    const std::string dir = graph_dir();
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        charts_screen();
        chart_support_set(1);
        const int set = chart_set_file(chart(0), "saved.v", "zozaroziD");
        const int wrong = chart_set_file(chart(0), "saved.eps", "eps");
        const int plain = chart_set_file(nullptr, "x", "zozaroziD");
        return std::to_string(set) + " " + std::to_string(wrong) + " " + std::to_string(plain) + " " +
               std::to_string(chart_draw(chart(0)));
    });
    EXPECT_EQ(seen().substr(0, seen().find('|')), "0 -14 -2 0");
    EXPECT_EQ(calls(), "Begin() = 0\nNew() = 0\nOpen(\"saved.v\", 0) = -1\nEnd() = 0\n");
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
    const std::string dir = graph_dir();
    isolated([&] {
        setenv("IPT", dir.c_str(), 1);
        charts_screen();
        chart_support_set(1);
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

}  // namespace
}  // namespace xml_test
