// Assignments with a number format ("%10.2 cell = amount") run compiled.
// Each program runs as written and with " :e" after every statement (e a
// global that holds nothing), which makes every statement take the general
// path: both must give the same value and the same report, and the value
// expected where one is given. A window of a field, a five-character field
// and an array of three occurrences is open, so that fields and occurrences
// are targets too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sm_window.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

struct FormattedAssignCase {
    const char* name;
    std::vector<std::string> body;   // the statements of "string proc run"
    const char* expected;            // the value and report, or null where only both ways must agree
};

// The module: a global e that holds nothing, a global g and a module
// variable m, the procedure run and a procedure that halves its argument.
std::string formatted_module(const std::vector<std::string>& body, bool expanded) {
    return "global e\nglobal g\nvars m\nstring proc run\n" + procedure_body(body, expanded) + "double proc half(x)\n  return x / 2\n";
}

class ZelFormattedAssign : public ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        ost_test::ScreenBuilder b("formatted", 8, 80);
        b.field("fwide", 1, 1, 20);
        b.field("fnarrow", 2, 1, 5);
        b.field("focc", 3, 1, 12).array(3);
        const std::string path = b.write(dir, "formatted.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
    }
    void TearDown() override {
        sm_close_window();
        ZelRun::TearDown();
    }
    // The value and the report of run, the fields cleared first.
    std::string outcome(const std::vector<std::string>& body, bool expanded) {
        for (const char* name : {"fwide", "fnarrow"}) EXPECT_EQ(sm_n_putfield(name, ""), 0);
        for (int k = 1; k <= 3; ++k) EXPECT_GE(sm_i_putfield("focc", k, ""), 0);
        publish(formatted_module(body, expanded), "formatted");
        return szel_reported("run");
    }
};

TEST_F(ZelFormattedAssign, AgreesWithTheGeneralPath) {
    const std::vector<FormattedAssignCase> cases = {
        {"widths and decimals of a variable, in a loop that joins them",
         {"vars i, c, row", "row = \"\"", "for i = 1 while i <= 4 step 1", "{", "%8.2 c = (i * 37 + 5) / 7",
          "row = row ## c ## \"|\"", "}", "return row"},
         "    6.00|   11.29|   16.57|   21.86||"},
        {"a width too small, no width, no decimals",
         {"vars a, b, c, d", "%3.2 a = 12345678 / 1000", "%.3 b = 1 / 3", "%6.0 c = 7 / 2", "%.0 d = 5 / 2",
          "return a ## \"/\" ## b ## \"/\" ## c ## \"/\" ## d"},
         nullptr},
        {"negatives and rounding",
         {"vars a, b, c", "%8.2 a = 0 - 2 / 3", "%8.1 b = 0 - 0.04", "%8.2 c = 0 - 1000000 * 1000000",
          "return a ## \"/\" ## b ## \"/\" ## c"},
         nullptr},
        {"whole numbers, truth values and lengths are stored as doubles",
         {"vars s, a, b, c, d", "s = \"abcd\"", "%6.2 a = 7", "%4.1 b = 3 > 2", "%5.1 c = @length(s)",
          "%5.2 d = 2 & 3", "return a ## \"/\" ## b ## \"/\" ## c ## \"/\" ## d"},
         "  7.00/ 1.0/  4.0/ 2.00|"},
        {"truncating formats",
         {"vars a, b", "%t8.2 a = 2 / 3", "%t4 b = 0 - 7 / 3", "return a ## \"/\" ## b"}, nullptr},
        {"flags before the width, and a name right after the format",
         {"vars a, b, c, d", "%-8.2 a = 5", "%+.3 b = 1 / 8", "%08.2 c = 0 - 3", "%6.1d = 1 / 4",
          "return a ## \"/\" ## b ## \"/\" ## c ## \"/\" ## d"},
         nullptr},
        {"texts that are no numbers, blanks and texts that read as numbers",
         {"vars t, u, v, w, a, b, c, d, j", "t = \"abc\"", "u = \"\"", "v = \" 12\"", "w = \"1.5\"", "%8.2 a = t",
          "%8.2 b = u", "%8.2 c = v", "%8.2 d = w", "%8.2 j = t ## u", "return a ## \"/\" ## b ## \"/\" ## c ## \"/\" ## d ## \"/\" ## j"},
         nullptr},
        {"a text joined from numbers is stored as the text",
         {"vars a, b, c", "a = 1", "b = 2", "%8.2 c = a ## b", "return c"}, "12|"},
        {"items of a local array, the subscript an expression",
         {"vars w[4], i", "for i = 1 while i <= 4 step 1", "{", "%7.3 w[i] = i / 3", "}", "%5.1 w[2 + 1] = w[1] * 3",
          "return w[1] ## w[2] ## w[3] ## w[4]"},
         "  0.333  0.667  1.0  1.333|"},
        {"an item of a local array past its count",
         {"vars w[2], i", "i = 3", "%5.1 w[i] = 1 / 3", "return w[1]"}, nullptr},
        {"an item of a local array before its first",
         {"vars w[2], i", "i = 0", "%5.1 w[i] = 1 / 3", "return w[1]"}, nullptr},
        {"items of a local array of short items, from names, truth values and texts",
         {"vars w[3](4), t", "t = \"abc\"", "%6.2 w[1] = 1 / 3", "%3.1 w[2] = 2 < 3", "%5.2 w[3] = t",
          "return w[1] ## \"/\" ## w[2] ## \"/\" ## w[3]"},
         nullptr},
        {"fields, one too narrow for the text, and occurrences",
         {"vars i", "%10.2 fwide = 1 / 3", "%9.3 fnarrow = 22 / 7", "for i = 1 while i <= 3 step 1", "{",
          "%6.1 focc[i] = i * 9 / 4", "}", "return fwide ## \"/\" ## fnarrow ## \"/\" ## focc[1] ## focc[2] ## focc[3]"},
         nullptr},
        {"a module variable and a global",
         {"%7.2 m = 1 / 7", "%7.3 g = 0 - 2 / 7", "return m ## g"}, "   0.14 -0.286|"},
        {"a value that calls a procedure",
         {"vars i, c, row", "row = \"\"", "for i = 1 while i <= 3 step 1", "{", "%6.2 c = half(i) + 1",
          "row = row ## c", "}", "return row"},
         "  1.50  2.00  2.50|"},
        {"the variable's text read back as a number",
         {"vars c, n", "%9.4 c = 10 / 3", "n = c * 3", "%t6.1 c = c", "return n ## \"/\" ## c"}, nullptr},
        {"a division by zero reports where it stands",
         {"vars c, z", "z = 0", "%6.2 c = 1 / z", "return c"}, nullptr},
        {"a format of \"%t\" alone", {"vars c", "%t c = 1", "return c"}, nullptr},
        {"a target that is no reference", {"vars c", "%5.2 3 = 4", "return c"}, nullptr},
        {"text left after the value", {"vars c", "%5.2 c = 1 2", "return c"}, nullptr},
        {"an unknown name in the value", {"vars c", "%5.2 c = nosuch + 1", "return c"}, nullptr},
        {"a second format", {"vars c", "%5.2 %4 c = 1", "return c"}, nullptr},
    };
    expect_both_ways_agree(cases, [this](const std::vector<std::string>& body, bool expanded) {
        return outcome(body, expanded);
    });
}

}  // namespace
