// A whole number stored into a procedure's local is kept as the number and
// its digits are written only when the bytes are read or written. Every
// reader and writer must find the text the store of the digits would have
// left: after numbers that shrink, grow, change sign or are cut to the size,
// and under substring stores past the digits.
//
// Each program runs as written (the compiled stores) and with " :e" after
// every statement (e a global that holds nothing), which makes every
// statement take the general path; both must give the value expected.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/install.h"
#include "screens/options.h"
#include "sm_install.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelNumberText : public ZelRunScreen {
protected:
    // Makes source public and requires proc run to give expected without a report.
    void expect_run(const std::string& source, const char* expected) {
        publish(source, "numtext");
        testing::internal::CaptureStderr();
        const std::string got = szel("run");
        const std::string shown = testing::internal::GetCapturedStderr();
        EXPECT_EQ(got, expected);
        EXPECT_EQ(shown, "");
        zel_test::manager_reset();
    }
};

struct Case {
    const char* name;
    std::vector<std::string> body;  // the statements of "string proc run"
    const char* expected;
};

// The module: a global e that holds nothing, the procedure run and a
// procedure that shows its argument.
std::string module_source(const std::vector<std::string>& body, bool expanded) {
    std::string source = "global e\nstring proc run\n";
    for (const std::string& line : body) {
        const bool brace = line == "{" || line == "}";
        source += "  " + line + (expanded && !brace ? " :e" : "") + "\n";
    }
    source += "string proc shown(x)\n  return \"<\" ## x ## \">\"\n";
    return source;
}

TEST_F(ZelNumberText, ReadersSeeTheBytesTheDigitsLeave) {
    const std::vector<Case> cases = {
        {"a shorter number after a longer one",
         {"vars v", "v = 123456", "v = 5", "v(2,1) = \"y\"", "return v"}, "5y"},
        {"a number counted down leaves the digits it had",
         {"vars v", "v = 100", "v = v - 95", "v(3,1) = \"y\"", "return v"}, "5 y"},
        {"a count that gains a digit",
         {"vars i, s(100)", "i = 7", "s = \"\"", "while i < 12", "{", "i = i + 1", "s = s ## i ## \",\"", "}",
          "return s ## i"},
         "8,9,10,11,12,12"},
        {"a sign that changes",
         {"vars v", "v = -5", "v = v + 10", "v = v - 20", "return v ## \"|\" ## @length(v)"}, "-15|3"},
        {"a number passed to a procedure", {"vars v", "v = 41", "v = v + 1", "return shown(v) ## shown(v + 1)"},
         "<42><43>"},
        {"a variable shorter than the digits", {"vars w(2)", "w = 12345", "w = w + 1", "return w"}, "13"},
        {"a number appended to", {"vars v, t(20)", "v = 9", "v = v + 1", "t = v ## \"x\"", "return t"}, "10x"},
        {"digits overwritten by a text", {"vars v", "v = 777777", "v = 1", "v = \"ab\"", "v(4,1) = \"z\"", "return v"},
         "ab z"},
        {"the largest whole number kept", {"vars v", "v = 999999999999998", "v = v + 1", "return v"},
         "999999999999999"},
    };
    for (const Case& c : cases) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (expanded ? ", by the general path" : ", compiled"));
            expect_run(module_source(c.body, expanded), c.expected);
        }
    }
}

// A for loop's variable counts as a number and shows its digits to a
// substring store and to a field.
TEST_F(ZelNumberText, LoopValuesShowTheirDigits) {
    publish("string proc run\n"
            "  vars i, s(100)\n"
            "  s = \"\"\n"
            "  for i = 95 while i <= 101 step 1\n"
            "    s = s ## i ## \",\"\n"
            "  for i = 1000 while i > 990 step -4\n"
            "    s = s ## i ## \",\"\n"
            "  i(2,1) = \"x\"\n"
            "  return s ## i\n",
            "numloop");
    EXPECT_EQ(szel("run"), "95,96,97,98,99,100,101,1000,996,992,9x8");
}

// Whole numbers passed to a procedure go as the numbers, their digits
// written only when a reader of the text comes: a parameter cut to its size,
// a substring store into a parameter, a parms statement that reads the
// arguments after the header's, arguments that outnumber the parameters, a
// negative zero and fifteen digits.
TEST_F(ZelNumberText, NumbersPassedShowTheirDigitsToEveryReader) {
    struct Passed {
        const char* call;
        const char* expected;
    };
    const Passed cases[] = {
        {"shown(7) ## shown(-3) ## shown(0 - 0)", "<7><-3><0>"},
        {"sized(12345)", "12|2"},
        {"patched(4321)", "4y21"},
        {"later(1, 22, 333)", "1|22|333"},
        {"first(5, 6)", "5"},
        {"shown(999999999999999) ## shown(100000000 * 10 + 1)", "<999999999999999><1000000001>"},
        {"twice(2147483647)", "4294967294"},
    };
    for (const Passed& c : cases) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.call) + (expanded ? ", by the general path" : ", compiled"));
            expect_run(std::string("global e\n"
                                "string proc run\n"
                                "  return ") +
                        c.call + (expanded ? " :e" : "") +
                        "\n"
                        "string proc shown(x)\n"
                        "  return \"<\" ## x ## \">\"\n"
                        "string proc sized(x(2))\n"
                        "  return x ## \"|\" ## @length(x)\n"
                        "string proc patched(x)\n"
                        "  x(2,1) = \"y\"\n"
                        "  return x\n"
                        "string proc later(a)\n"
                        "  parms b, c\n"
                        "  return a ## \"|\" ## b ## \"|\" ## c\n"
                        "string proc first(a)\n"
                        "  return a\n"
                        "string proc twice(a)\n"
                        "  return a + a\n",
                       c.expected);
        }
    }
}

// The texts of numbers passed are the digits the call would have written,
// also when decimal places are set after the call and before a reader of
// the texts comes (the second call: the first one reads the header's text).
int set_places(int places) {
    opt_set_direct(DECIMAL_PLACES, places);
    return 0;
}

// A parameter that takes a number is made in bytes another variable of an
// ended call held: the bytes after its digits are zero all the same.
TEST_F(ZelNumberText, ANumberPassedLeavesZeroBytesAfterItsDigits) {
    expect_run("string proc run\n"
               "  vars r\n"
               "  r = filled(1)\n"
               "  return mark(5) ## \"/\" ## filled(2) ## \"/\" ## mark(67)\n"
               "proc filled(k)\n"
               "  vars s\n"
               "  s = \"abcdefghij\"\n"
               "  return k\n"
               "string proc mark(n)\n"
               "  n(4,1) = \"y\"\n"
               "  return n\n",
               "5  y/2/67 y");
}

TEST_F(ZelNumberText, NumbersPassedKeepTheirDigitsUnderLaterSettings) {
    InstalledFunction entry{"places(i)", ufn_from(set_places), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_CONTROL_FUNCS, &entry, &count);
    expect_run("string proc run\n"
               "  vars x, y\n"
               "  x = later(1, 22, 333)\n"
               "  y = places(0)\n"
               "  return x ## \"/\" ## later(4, 55, 666)\n"
               "string proc later(a)\n"
               "  vars z\n"
               "  z = places(2)\n"
               "  parms b, c\n"
               "  return a ## \"|\" ## b ## \"|\" ## c\n",
               "1|22|333/4|55|666");
    opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
    count = 0;
    sm_install(IK_CONTROL_FUNCS, nullptr, &count);
}

}  // namespace
