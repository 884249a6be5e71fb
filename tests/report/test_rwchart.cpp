// Chart boxes of report screens printed through the chart library: a report
// run to PostScript embeds the chart's EPS, which ghostscript renders; to HTML
// it shows the chart as a GIF of the size asked; to PDF it holds the chart's
// image. No temporary chart, EPS or GIF file is left behind. Pictures loaded
// for the run are kept with the report screen and freed with it: each child
// ends under the leak checker.
//
// Chart support once started stays so for the process, so each run happens
// in a child process; the child exits with 1 when a check failed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "integration/chartrec.h"
#include "integration/chartsupport.h"
#include "platform/dynlib.h"
#include "props/objid.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwpage.h"
#include "report/rwpicture.h"
#include "report/rwservice.h"
#include "screens/screenrec.h"
#include "sm_lib.h"
#include "sm_rw.h"
#include "support/newlibrary.h"
#include "support/picture_files.h"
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

std::string read_text(const std::string& path) {
    const std::vector<uint8_t> bytes = ost_test::read_file(path);
    return std::string(bytes.begin(), bytes.end());
}

// The output of a command; its exit status in *status.
std::string run(const std::string& command, int* status) {
    std::string said;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return said;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) said += buffer;
    *status = pclose(pipe);
    return said;
}

class RwChartRunTest : public rw_test::RwTest {
protected:
    // Runs the report with a chart box to the driver in a child process, then
    // check (in the child) looks at the output. The temporary directory must
    // be empty afterwards.
    void run_report(const std::string& driver, const std::string& extension,
                    const std::function<void(const std::string& output)>& check,
                    const std::function<void(ost_test::ReportBuilder& b)>& add = nullptr) {
        // The child starts afresh, not as a copy of this process and what the
        // tests before it left of chart support and the report writer.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                int error = 0;
                if (dynlib_open(OST_STI32_LIBRARY, &error) == nullptr) std::exit(2);
#ifdef OST_VELPDF_LIBRARY
                dynlib_open(OST_VELPDF_LIBRARY, &error);
#endif
                chart_props_init();
                const std::string graph = dir_.file("graph");
                std::filesystem::create_directory(graph);
                if (std::FILE* grafcap = std::fopen((graph + "/grafcap").c_str(), "w")) std::fclose(grafcap);
                setenv("IPT", graph.c_str(), 1);
                const std::string temporary = dir_.file("tmp");
                std::filesystem::create_directory(temporary);
                setenv("TMP", temporary.c_str(), 1);
                rw_drivers_init();
                rw_error_reset();
                const int library = ost_test::open_new_library(dir_.file("reports.lib"));
                EXPECT_GT(library, 0);
                ost_test::ReportBuilder b("chartrun", 12, 40);
                b.screen().layout_mode(1);
                b.screen().addin(44, "10");
                b.screen().addin(45, "20");
                b.screen().label(0, 0, "body text");
                b.screen().chart(0, 12, 10, 28, bar_chart());
                b.screen().label(0, 30, "<<b");
                if (add) add(b);
                b.statement(b.detail(b.format(b.report("r")), 5, 0, ""), 0, 20, "b");
                rw_hooks_install();
                ost_test::ScreenPtr screen = b.build();
                EXPECT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "chartrun"), 0);
                const std::string out = dir_.file("out/run." + extension);
                std::filesystem::create_directory(dir_.file("out"));
                // A report compiled from a source runs from its screen file.
                const std::string report = compiled_.empty() ? "chartrun" : compiled_;
                const std::string command = report + "!r driver=" + driver + " output=" + out + " overwrite";
                EXPECT_EQ(sm_rw_runreport(command.c_str()), 0) << sm_rw_error_message();
                check(out);
                for (const auto& left : std::filesystem::directory_iterator(temporary)) {
                    ADD_FAILURE() << left.path();
                    std::fprintf(stderr, "left behind: %s\n", left.path().c_str());
                }
                // The child's failures are on its standard output; the parent shows its error output.
                if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s output:\n%s\n", driver.c_str(), read_text(out).c_str());
                std::exit(::testing::Test::HasFailure() ? 1 : 0);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TempDir dir_;
    std::string compiled_;   // a screen file compiled by scrc, run in place of the built report
};

TEST_F(RwChartRunTest, AReportWithAChartRunsToPostScript) {
    run_report("postscript", "ps", [](const std::string& out) {
        const std::string ps = read_text(out);
        // The chart between gsave and grestore: its title and its bars.
        const size_t start = ps.find("gsave\n/xs ");
        ASSERT_NE(start, std::string::npos) << ps;
        const size_t end = ps.find("\ngrestore\n", start);
        ASSERT_NE(end, std::string::npos);
        const std::string chart = ps.substr(start, end - start);
        EXPECT_NE(chart.find("(Sales) dup stringwidth"), std::string::npos) << chart;
        EXPECT_NE(chart.find("closepath fill"), std::string::npos);
        EXPECT_EQ(chart.find("showpage"), std::string::npos);
        int status = 0;
        const std::string said = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + out, &status);
        EXPECT_EQ(status, 0) << said;
    });
}

TEST_F(RwChartRunTest, AReportWithAChartRunsToHtml) {
    run_report("html", "html", [](const std::string& out) {
        const std::string html = read_text(out);
        // The image of the chart: its GIF decodes at the size the page asks for.
        const size_t tag = html.find("<IMG SRC=\"rwh");
        ASSERT_NE(tag, std::string::npos) << html;
        const size_t name_end = html.find('"', tag + 10);
        const std::string name = html.substr(tag + 10, name_end - tag - 10);
        int height = 0, width = 0;
        ASSERT_EQ(std::sscanf(html.c_str() + name_end, "\" HEIGHT=%d WIDTH=%d", &height, &width), 2) << html;
        const std::string directory = out.substr(0, out.find_last_of('/') + 1);
        EXPECT_EQ(read_text(directory + name).substr(0, 6), "GIF87a");
        RwPicture* picture = picture_read_file((directory + name).c_str());
        ASSERT_NE(picture, nullptr) << html;
        EXPECT_EQ(picture->width, width);
        EXPECT_EQ(picture->height, height);
        EXPECT_GT(width, 0);
        rw_picture_free(picture);
    });
}

// The chart's GIF beside an HTML document, and its image map, are written
// by the chart library into new files of names nobody can know in advance,
// then put in place: links that someone with a hand in the output's
// directory planted at names beside them are never written through, and the
// file they name (one of the user's) keeps its contents.
TEST_F(RwChartRunTest, AChartsGifIsNeverWrittenThroughALinkPlantedBesideIt) {
    const std::string kept = dir_.write("kept.txt", std::string_view("the user's own"));
    run_report(
        "html", "html",
        [&](const std::string& out) {
            const std::string html = read_text(out);
            const size_t tag = html.find("<IMG SRC=\"rwh");
            ASSERT_NE(tag, std::string::npos) << html;
            const size_t name_end = html.find('"', tag + 10);
            const std::string directory = out.substr(0, out.find_last_of('/') + 1);
            EXPECT_EQ(read_text(directory + html.substr(tag + 10, name_end - tag - 10)).substr(0, 6), "GIF87a");
            EXPECT_EQ(read_text(kept), "the user's own");
        },
        [&](ost_test::ReportBuilder&) {
            // The side files' names are the process id and a counter.
            std::filesystem::create_directory(dir_.file("out"));
            for (int n = 1; n <= 8; ++n) {
                for (const char* beside : {".gif.tmp", ".map.tmp"}) {
                    const std::string name =
                        dir_.file("out/rwhTMP" + std::to_string(::getpid()) + "-" + std::to_string(n) + beside);
                    if (::symlink(kept.c_str(), name.c_str()) != 0) ADD_FAILURE() << "plant " << name;
                }
            }
        });
}

// Every file the chart library writes for the report writer (the chart in
// its own format, its EPS, its GIF) is made beside its target under a name
// nobody can know in advance: a link planted at a name next to the target is
// never written through.
// The child of the test below: 0 when every check held.
int chart_files_child() {
    int error = 0;
    if (dynlib_open(OST_STI32_LIBRARY, &error) == nullptr) return 2;
    TempDir dir;
    std::filesystem::create_directory(dir.file("graph"));
    if (std::FILE* grafcap = std::fopen(dir.file("graph/grafcap").c_str(), "w")) std::fclose(grafcap);
    setenv("IPT", dir.file("graph").c_str(), 1);
    const std::string kept = dir.write("kept.txt", std::string_view("the user's own"));
    // A chart file of the library's own format: no operation.
    const std::string chart = dir.write("empty.v", std::string_view("STI32CHT\0\1\0\0\0\0", 14));
    struct Case {
        const char* what;
        const char* output;
        std::function<int(const std::string&)> write;
    };
    const Case cases[] = {
        {"the chart's EPS", "chart.eps",
         [&](const std::string& out) { return chart_file_render(chart.c_str(), "zozaroziD", out.c_str(), "eps"); }},
        {"the chart's GIF", "chart.gif",
         [&](const std::string& out) { return chart_file_to_gif(chart.c_str(), out.c_str(), 40, 60, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = dir.file(c.output);
        if (::symlink(kept.c_str(), (out + ".tmp").c_str()) != 0) ADD_FAILURE() << "plant a link";
        EXPECT_EQ(c.write(out), 0);
        EXPECT_FALSE(read_text(out).empty());
        EXPECT_EQ(read_text(kept), "the user's own");
    }
    return ::testing::Test::HasFailure() ? 1 : 0;
}

// Every file the chart library writes for the report writer (here the
// chart's EPS and its GIF) is made beside its target under a name nobody can
// know in advance: a link planted at a name next to the target is never
// written through. Chart support once started stays so for the process, so
// the checks run in a child.
TEST(RwChartFiles, NoLinkPlantedBesideAChartFileIsWrittenThrough) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(chart_files_child()), ::testing::ExitedWithCode(0), "");
}

TEST_F(RwChartRunTest, AReportWithAChartRunsToPdf) {
#ifndef OST_VELPDF_LIBRARY
    GTEST_SKIP() << "the PDF output library is not built";
#endif
    run_report("pdf", "pdf", [](const std::string& out) {
        int status = 0;
        const std::string listed = run("pdfimages -list " + out, &status);
        EXPECT_EQ(status, 0) << listed;
        // A header, a rule and one line per image.
        size_t lines = 0;
        for (const char c : listed) lines += c == '\n' ? 1 : 0;
        EXPECT_EQ(lines, 3u) << listed;
    });
}

// Pictures beside the chart: two labels show one picture file (loaded once
// for the screen), a third names a missing file. The report prints the
// pictures and the chart as the drivers always did, and freeing the report
// screen at the end of the run frees the loaded pictures (the child's exit
// runs the leak checker, which fails the child on a leak).
TEST_F(RwChartRunTest, PicturesAndAChartPrintAndGoWithTheirScreen) {
    rw_test::GifShape shape;
    shape.pixels = {0, 1, 1, 0};
    const std::string picture = dir_.write("logo.gif", rw_test::gif_bytes(shape));
    const std::string missing = dir_.file("missing.gif");
    // Each on a row of its own, marked as a row of the printed area.
    const auto pictures = [&](ost_test::ReportBuilder& b) {
        const struct {
            int row;
            const char* text;
            const std::string& file;
        } labels[] = {{2, "logo", picture}, {4, "again", picture}, {6, "gone", missing}};
        for (const auto& label : labels) {
            b.screen().label(label.row, 0, label.text);
            b.screen().addin(28, label.file);
            b.screen().label(label.row, 30, "<<b");
        }
    };
    const auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    struct Case {
        std::string driver;
        std::string extension;
        std::function<void(const std::string& output)> check;
    };
    const std::vector<Case> cases = {
        {"postscript", "ps",
         [&](const std::string& out) {
             const std::string ps = read_text(out);
             // Both pictures as grey images, the missing one as dummypic,
             // and the chart.
             EXPECT_EQ(count(ps, "/rwpixmapbuf 2 string def\n2 2 8 [2 0 0 -2 0 0]\n"), 2) << ps;
             EXPECT_EQ(count(ps, "\ndummypic\n"), 1) << ps;
             EXPECT_NE(ps.find("(Sales) dup stringwidth"), std::string::npos);
         }},
        {"html", "html",
         [&](const std::string& out) {
             const std::string html = read_text(out);
             // One JPEG side file shown twice; the missing picture under its
             // own name; the chart's GIF.
             const size_t tag = html.find("<IMG SRC=\"rwh");
             ASSERT_NE(tag, std::string::npos) << html;
             std::vector<std::string> sources;
             for (size_t at = html.find("<IMG SRC=\""); at != std::string::npos; at = html.find("<IMG SRC=\"", at + 1)) {
                 const size_t start = at + 10;
                 sources.push_back(html.substr(start, html.find('"', start) - start));
             }
             int jpegs = 0, gifs = 0;
             std::string jpeg;
             for (const std::string& source : sources) {
                 if (source.size() > 4 && source.substr(source.size() - 4) == ".jpg") {
                     ++jpegs;
                     if (jpeg.empty()) jpeg = source;
                     EXPECT_EQ(source, jpeg);
                 } else if (source.size() > 4 && source.substr(source.size() - 4) == ".gif" && source != missing) {
                     ++gifs;
                 }
             }
             EXPECT_EQ(jpegs, 2) << html;
             EXPECT_EQ(gifs, 1) << html;
             EXPECT_EQ(count(html, "<IMG SRC=\"" + missing + "\""), 1) << html;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        run_report(c.driver, c.extension, c.check, pictures);
    }
}

// A fixture report written as a source and compiled by scrc: its chart box
// and the chart's settings reach the screen file, and the report prints the
// chart as the built one does.
TEST_F(RwChartRunTest, AChartBoxCompiledByScrcPrints) {
    const std::string source = dir_.write("chartsrc.txt", R"src(screen 12 40
label 0 0 "body text"
chart 0 12 10 28
  setting 10 "Sales"
  setting 6 2
  setting 2 "=1 2 3" "=4 5 6"
label 0 30 "<<b"
report r
format
  instance
    print b
)src");
    compiled_ = dir_.file("chartsrc.scr");
    const char* binary_dir = std::getenv("OST_BINARY_DIR");
    const std::string command = "'" + std::string(binary_dir != nullptr ? binary_dir : ".") + "/tools/scrc' -o '" +
                                compiled_ + "' '" + source + "'";
    int status = 0;
    const std::string said = run(command, &status);
    ASSERT_EQ(status, 0) << command << "\n" << said;
    run_report("postscript", "ps", [](const std::string& out) {
        const std::string ps = read_text(out);
        const size_t start = ps.find("gsave\n/xs ");
        ASSERT_NE(start, std::string::npos) << ps;
        const std::string chart = ps.substr(start, ps.find("\ngrestore\n", start) - start);
        EXPECT_NE(chart.find("(Sales) dup stringwidth"), std::string::npos) << chart;
        EXPECT_NE(chart.find("closepath fill"), std::string::npos);
    });
}

// The drivers without chart drawing of their own: text prints the chart's
// cells as a box, the report metafile keeps the chart file's bytes for its
// playback. Neither leaves the temporary chart file behind.
TEST_F(RwChartRunTest, TextAndMetafileRunsLeaveNoChartFile) {
    const struct {
        const char* driver;
        const char* extension;
        const char* holds;
    } cases[] = {{"text", "txt", "body text"}, {"rwmetafile", "mf", "Sales"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string holds = c.holds;
        run_report(c.driver, c.extension, [&](const std::string& out) {
            EXPECT_NE(read_text(out).find(holds), std::string::npos);
        });
    }
}

// A stored report played into another format: the metafile reader copies
// each chart into a temporary file of its own for the driver, and no copy is
// left behind, whether the driver draws the chart, prints its cells or
// stores it again. The second chart is narrower than one character cell: a
// played page hands no driver such an item (it covers no cell), and its
// copy still goes.
TEST_F(RwChartRunTest, StoredPagesPlayedThroughEachDriverLeaveNoChartCopy) {
    const struct {
        const char* driver;
        const char* extension;
        const char* holds;
    } cases[] = {{"text", "txt", "body text"},
                 {"postscript", "ps", "(Sales) dup stringwidth"},
                 {"html", "html", "<IMG SRC=\"rwh"},
                 {"rwmetafile", "rwm", "Sales"},
#ifdef OST_VELPDF_LIBRARY
                 {"pdf", "pdf", "%PDF"},
#endif
    };
    const auto narrow_chart = [](ost_test::ReportBuilder& b) {
        b.screen().chart(2, 12, 6, 12, bar_chart());
        b.screen().label(2, 30, "<<b");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.driver);
        const std::string driver = c.driver;
        const std::string extension = c.extension;
        const std::string holds = c.holds;
        run_report(
            "rwmetafile", "rwm",
            [&](const std::string& stored) {
                // Both charts are stored.
                const std::string bytes = read_text(stored);
                int charts = 0;
                for (size_t at = bytes.find("Sales"); at != std::string::npos; at = bytes.find("Sales", at + 1)) ++charts;
                EXPECT_EQ(charts, 2);
                const std::string played = dir_.file("out/played." + extension);
                ASSERT_EQ(sm_rw_play_metafile((stored + " driver=" + driver + " output=" + played + " overwrite").c_str()),
                          0)
                    << sm_rw_error_message();
                EXPECT_NE(read_text(played).find(holds), std::string::npos) << read_text(played);
            },
            narrow_chart);
    }
}
}  // namespace
