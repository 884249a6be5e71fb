// HTML escaping and temporary names of the HTML output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/osfile.h"
#include "integration/chartsupport.h"
#include "report/rwhtmlesc.h"
#include "sm_alloc.h"
#include "sm_file.h"
#include "support/tempdir.h"

namespace {

// The flag matters only for a blank, which becomes &nbsp; with 1 and stays as it is with 0. The
// ampersand is escaped and the 'a' left alone with the flag set, and an apostrophe passes through
// unchanged.
TEST(HtmlEscaping, Characters) {
    struct Case {
        char c;
        int blank;
        const char* want;
    };
    const Case cases[] = {
        {' ', 1, "&nbsp;"}, {' ', 0, " "},     {'"', 0, "&quot;"}, {'&', 1, "&amp;"},
        {'<', 0, "&lt;"},   {'>', 0, "&gt;"}, {'a', 1, "a"},       {'\'', 0, "'"},
    };
    for (const Case& c : cases) EXPECT_STREQ(html_escape_char(c.c, c.blank), c.want) << c.c << c.blank;
}

TEST(HtmlEscaping, Texts) {
    struct Case {
        const char* what;
        const char* text;
        // An upper limit on the input characters read: a limit of 50 on a text of three characters
        // still ends at the text's own terminating null.
        size_t n;
        int blank;
        const char* want;
        // Counted in the escaped output, not in the input, up to just after the last character
        // that is not a blank. For "a < b" with the flag that is 1 + 6 + 4 + 6 + 1 = 18.
        size_t want_end;
    };
    const Case cases[] = {
        {"blanks with the flag", "a < b", 5, 1, "a&nbsp;&lt;&nbsp;b", 18},
        {"blanks without the flag", "a < b", 5, 0, "a &lt; b", 8},
        {"trailing blanks end after the c", "abc   ", 6, 1, "abc&nbsp;&nbsp;&nbsp;", 3},
        {"only blanks: the end is the start", "   ", 3, 0, "   ", 0},
        {"n stops early", "a&b<c", 3, 0, "a&amp;b", 7},
        {"the text's end stops early", "\"x\"", 50, 0, "&quot;x&quot;", 13},
        {"empty", "", 4, 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No case expects 999, so a call that leaves the end unset fails, even where the expected
        // end is 0.
        size_t end = 999;
        EXPECT_EQ(html_escape_text(&end, c.text, c.n, c.blank), c.want);
        EXPECT_EQ(end, c.want_end);
    }
    // A caller that has no use for the end may pass null for it.
    EXPECT_EQ(html_escape_text(nullptr, "<>", 2, 0), "&lt;&gt;");
}

TEST(HtmlEscaping, ALongTextEscapesCompletely) {
    const std::string blanks(999, ' ');
    size_t end = 1;
    const std::string out = html_escape_text(&end, blanks.c_str(), blanks.size(), 1);
    // Each blank grows to the six characters of "&nbsp;", so the result has 5994 characters and
    // its tail shows that the last one is not cut.
    EXPECT_EQ(out.size(), 999u * 6u);
    EXPECT_EQ(out.substr(out.size() - 6), "&nbsp;");
    EXPECT_EQ(end, 0u);
    const std::string quotes(2000, '"');
    EXPECT_EQ(html_escape_text(nullptr, quotes.c_str(), quotes.size(), 0).size(), 2000u * 6u);
}

TEST(HtmlTemporaryNames, TwoNamesDifferOnlyInTheCounter) {
    const std::string first = html_temp_name("jpg");
    const std::string second = html_temp_name("jpg");
    const std::string stem = "rwhTMP" + std::to_string(sys_process_id()) + "-";
    ASSERT_EQ(first.rfind(stem, 0), 0u) << first;
    ASSERT_EQ(second.rfind(stem, 0), 0u) << second;
    // std::stoi stops at the first character that is not a digit, so the extension after the
    // counter needs no trimming.
    const int a = std::stoi(first.substr(stem.size()));
    const int b = std::stoi(second.substr(stem.size()));
    // Only the step between the two counters is fixed, because names taken earlier in the same
    // process have already moved the counter on.
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(first.substr(first.size() - 4), ".jpg");
    EXPECT_EQ(first.substr(0, stem.size()), second.substr(0, stem.size()));
}

TEST(HtmlTemporaryNames, SideFilesAreCreatedExclusively) {
    ost_test::TempDir dir;
    char* cwd = sys_getcwd_alloc();
    ASSERT_NE(cwd, nullptr);
    // The names carry no directory, so the files are made in the current one. The test moves into
    // its temporary directory and goes back at the end, for the tests that follow in this process.
    ASSERT_EQ(sm_chdir(dir.path().c_str()), 0);
    // A file another process left under the next name is passed over, never
    // written through.
    const std::string taken = html_temp_name("gif");
    const std::string stem = taken.substr(0, taken.rfind('-') + 1);
    const int counter = std::stoi(taken.substr(stem.size()));
    const std::string squatted = stem + std::to_string(counter + 1) + ".gif";
    dir.write(squatted, std::string("someone else's"));
    const std::string made = html_temp_create("gif");
    // If the name taken first had counter 7, the file of the other process sits at 8 and the new
    // file must get 9.
    EXPECT_EQ(made, stem + std::to_string(counter + 2) + ".gif");
    // The 14 bytes are the length of "someone else's": the file that was passed over is neither
    // emptied nor added to.
    EXPECT_EQ(ost_test::read_file(dir.file(squatted)).size(), 14u);
    EXPECT_TRUE(ost_test::read_file(dir.file(made)).empty());
    std::remove(made.c_str());
    sm_chdir(cwd);
    sm_ffree(cwd);
}

TEST(ChartImageMaps, TheChartLibraryCannotStart) {
    EXPECT_EQ(chart_export_gif_map("chart.v", "chart.gif", 100, 80, 1), -4);
}

}  // namespace
