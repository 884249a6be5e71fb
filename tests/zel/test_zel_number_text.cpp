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

// A number that is not whole is stored as its fifteen significant digits,
// which the next reader takes back: each store and read gives what the
// formatter writes and the number reader reads, at the edges of plain
// notation (below 10^-4 the formatter moves the exponent into the digits),
// on an exact half (rounded to even) and over loops that read back their
// own sums, with ifs on & and | of the counter and numbers as conditions.
TEST_F(ZelNumberText, FractionsStoredShowFifteenSignificantDigits) {
    const std::vector<Case> cases = {
        {"a third", {"vars v", "v = 1 / 3", "return v"}, "0.333333333333333"},
        {"rounded up", {"vars v", "v = 2 / 3", "return v ## \"|\" ## @length(v)"}, "0.666666666666667|17"},
        {"negative", {"vars v", "v = -1 / 7", "return v"}, "-0.142857142857143"},
        {"exact", {"vars v", "v = 1 / 8", "return v"}, "0.125"},
        {"large", {"vars v", "v = 123456789012 / 7", "return v"}, "17636684144.5714"},
        {"below 10^-4", {"vars v", "v = 1 / 30000", "return v"}, "0.0000333333333333333"},
        {"an exact half", {"vars v", "v = 12345678901234.25 + 0", "return v"}, "12345678901234.2"},
        {"just below 10^14", {"vars v", "v = 99999999999999.7 + 0", "return v"}, "99999999999999.7"},
        {"a sum read back", {"vars v", "v = 0.1 + 0.2", "v = v * 10", "return v"}, "3"},
        {"a module variable", {"m = 1 / 3", "m = m + 1 / 3", "return m"}, "0.666666666666666"},
        {"a global", {"global q", "q = 1 / 3", "q = q * 3", "return q"}, "0.999999999999999"},
        {"a harmonic sum read back every round",
         {"vars i, h", "h = 0", "for i = 1 while i <= 20 step 1", "  h = h + 1 / i", "return h"},
         "3.59773965714368"},
        {"thirds added up", {"vars i, t", "t = 0", "for i = 1 while i <= 20 step 1", "  t = t + i / 3", "return t"},
         "70"},
        {"ifs on & and |",
         {"vars i, a, b, s(60)", "a = 0", "b = 0", "s = \"\"", "i = 0", "while i < 12", "{", "i = i + 1",
          "if i & 1", "  a = a + 1 / 4", "else if i & 2", "  b = b + 1", "else if i / 4 - 2",
          "  s = s ## i ## \",\"", "}", "return a ## \"|\" ## b ## \"|\" ## s ## (5 & 6) ## (5 | 6)"},
         "1.5|3|4,12,47"},
    };
    for (const Case& c : cases) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (expanded ? ", by the general path" : ", compiled"));
            std::string source = module_source(c.body, expanded);
            source = "vars m\n" + source;
            expect_run(source, c.expected);
        }
    }
}

// Occurrences of an array read by an operator or a subscript are the numbers
// their texts read as: plain digits, a fraction kept beside its text, texts
// that read otherwise ("007", " 9"), a subscript that is an item itself;
// an item stored from a number or from another item's text is the text the
// store writes.
TEST_F(ZelNumberText, ItemsOfAnArrayReadAsNumbers) {
    const std::vector<Case> cases = {
        {"compared with a name and added",
         {"vars k[8], i, t", "for i = 1 while i <= 8 step 1", "  k[i] = i * i", "k[3] = \"007\"", "k[5] = \" 9\"",
          "t = 0", "for i = 1 while i <= 8 step 1", "{", "if k[i] > t", "  t = t + k[i]", "}", "return t"},
         "64"},
        {"a binary search by halves",
         {"vars k[16], i, pos, half, s(40)", "for i = 1 while i <= 16 step 1", "  k[i] = i * 3 - 1 / 2", "s = \"\"",
          "for i = 1 while i <= 50 step 7", "{", "pos = 0", "half = 8", "while half >= 1", "{",
          "if k[pos + half] < i", "  pos = pos + half", "half = half / 2", "}", "s = s ## pos ## \",\"", "}",
          "return s ## k[k[1] + 1.5]"},
         "0,2,5,7,9,12,14,15,11.5"},
        {"stored into items",
         {"vars a[6], i, v", "a[1] = \"007\"", "a[2] = 2 / 3", "a[3] = \" 9\"", "for i = 4 while i <= 6 step 1",
          "  a[i] = a[i - 3]", "v = a[2]", "a[1] = v * 3", "a[2 & 3] = a[2] + 1",
          "return a[1] ## \"|\" ## a[2] ## \"|\" ## a[4] ## \"|\" ## a[5] ## \"|\" ## a[6]"},
         "2|1.66666666666667|7|0.666666666666667|9"},
    };
    for (const Case& c : cases) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (expanded ? ", by the general path" : ", compiled"));
            expect_run(module_source(c.body, expanded), c.expected);
        }
    }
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

// A name's text stored into another name (`y = x`) is what the store of
// the name's field text leaves: the digits of a count not written yet,
// texts that read as numbers in other ways, a text cut to a shorter
// variable, a text compared before (whose kind is kept beside it) and a
// copy into itself.
TEST_F(ZelNumberText, NamesCopiedLeaveWhatTheirStoreLeaves) {
    const std::vector<Case> cases = {
        {"a counter's digits",
         {"vars i, y, s(60)", "s = \"\"", "for i = 8 while i <= 11 step 1", "{", "y = i", "s = s ## y ## \",\"", "}",
          "return s ## @length(y)"},
         "8,9,10,11,2"},
        {"texts that read as numbers",
         {"vars x, y, s(60)", "s = \"\"", "x = \"007\"", "y = x", "s = s ## y ## \",\"", "x = \" 5\"", "y = x",
          "s = s ## y ## \",\"", "x = \"-0\"", "y = x", "s = s ## y ## \",\"", "x = \"1e3\"", "y = x",
          "s = s ## y ## \",\"", "x = \"2147483648\"", "y = x", "return s ## y ## \",\" ## (y + 1)"},
         "7,5,0,1e3,2147483648,2147483649"},
        {"an empty text and a text of blanks",
         {"vars x, y", "y = \"z\"", "x = \"\"", "y = x", "x = \"  \"", "return \"<\" ## y ## \">\" ## @length(x)"},
         "<>0"},
        {"a word compared before, copied into a shorter variable and into itself",
         {"vars x, y(3), n", "x = \"pears\"", "n = 0", "if x > \"apple\"", "n = 1", "y = x", "x = x",
          "return y ## \"/\" ## x ## \"/\" ## n"},
         "pea/pears/1"},
    };
    for (const Case& c : cases) {
        for (const bool expanded : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (expanded ? ", by the general path" : ", compiled"));
            expect_run(module_source(c.body, expanded), c.expected);
        }
    }
}

}  // namespace
