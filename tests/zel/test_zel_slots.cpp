// A procedure whose header of plain names receives numbers keeps its
// parameters in the frame's value slots, and puts them into its local table
// only when a statement reads or writes a name there (colon expansion, cat,
// a declaration, a substring store, parms). Each body runs from its code
// array and through the statement loop, whose header declares the
// parameters into the table at once: both give the value pinned here and
// the same reports.
#include <gtest/gtest.h>

#include <string>

#include "test_zelrun_support.h"
#include "zel/zelexec.h"

namespace {

using namespace zel_run_test;

class ZelSlots : public ZelRun {
protected:
    // The values and reports of main, whose two calls of h pass numbers (k
    // is text: k + 0 is its number; from code arrays both calls put the
    // parameters into slots, the header's list noted when its code array
    // was compiled), with the procedures run from their code arrays or
    // statement by statement.
    std::string run(const std::string& body, const std::string& call, bool code_arrays) {
        return run_main("global a\n"
                        "a = \"global\"\n"
                        "string proc main(k)\n"
                        "  vars first\n"
                        "  first = " +
                            call +
                            "\n"
                            "  return first ## \"/\" ## " +
                            call +
                            "\n"
                            "string proc h(a, b)\n" +
                            body +
                            "proc twice(x)\n"
                            "  return x * 2\n",
                        code_arrays);
    }

    // The value and reports of "main 3" in a module of the source, loaded
    // afresh, run from code arrays or statement by statement.
    std::string run_main(const std::string& source, bool code_arrays) {
        publish(source, "slots");
        const bool before = zel_exec_code_arrays(code_arrays);
        testing::internal::CaptureStderr();
        std::string out = szel("main 3");
        out += "|" + testing::internal::GetCapturedStderr();
        zel_exec_code_arrays(before);
        zel_test::manager_reset();
        return out;
    }
};

TEST_F(ZelSlots, ParametersReadAndWrittenByNameAgreeWithTheStatementLoop) {
    struct Case {
        const char* body;
        const char* call;
        const char* value;
    };
    const Case cases[] = {
        {"  return a + b\n", "(h(k + 0, k + 1) + 0)", "7"},
        {"  return a ## \"-\" ## b\n", "h(k + 0, k + 1)", "3-4"},
        // Colon expansion reads the parameter by name.
        {"  return :a ## \"-\" ## b\n", "h(k + 0, k + 1)", "3-4"},
        // cat appends to the parameter's text where it stands.
        {"  cat a \"5\"\n  return a ## b\n", "h(k + 0, k + 1)", "354"},
        // A declaration of the name takes the parameter's place.
        {"  vars a\n  return a ## \"|\" ## b\n", "h(k + 0, k + 1)", "|4"},
        // A substring store into the parameter's digits.
        {"  a(2,1) = \"x\"\n  return a ## b\n", "h(k + 0, k + 1)", "3x4"},
        {"  a = a * 10\n  return a ## b\n", "h(k + 0, k + 1)", "304"},
        {"  return twice(a) + twice(b)\n", "h(k + 0, k + 1)", "14"},
        // The argument after the header's goes to parms.
        {"  parms c\n  return a ## b ## c\n", "h(k + 0, k + 1, 9)", "349"},
        // Fewer arguments than parameters: the rest are empty.
        {"  return a ## \"|\" ## b ## \"|\"\n", "h(k + 0)", "3||"},
        // Numbers at the edges of the text a number makes.
        {"  return a ## \"|\" ## b\n", "h(k * 999999999999, 0 - 2147483648)", "2999999999997|-2147483648"},
        // Texts passed: copied into the slots, the rest of the arguments
        // left to parms, a parameter without one empty.
        {"  return a ## \"|\" ## b ## \"|\"\n", "h(\"x\" ## k, \"\")", "x3||"},
        {"  cat b \"!\"\n  return \":a\" ## b\n", "h(\"x\" ## k, \"y\")", "x3y!"},
        {"  parms c\n  return a ## b ## c\n", "h(\"x\", \"y\", \"z\")", "xyz"},
        {"  parms c\n  return a ## \"|\" ## b ## \"|\" ## c\n", "h(\"x\" ## k)", "x3||"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.body) + " called as " + c.call);
        const std::string slots = run(c.body, c.call, true);
        EXPECT_EQ(slots, run(c.body, c.call, false));
        EXPECT_EQ(slots, std::string(c.value) + "/" + c.value + "|");
    }
}

// A header of plain names is noted when its procedure's code array is
// compiled, so a procedure called once per load takes value slots on that
// first call; any other header is left to its first run. Each module is
// loaded afresh and its procedure called once, from its code array and
// statement by statement.
TEST_F(ZelSlots, HeadersOfProceduresCalledOnceAgreeWithTheStatementLoop) {
    struct Case {
        const char* header;
        const char* body;
        const char* call;
        const char* value;
    };
    const Case cases[] = {
        {"h(a, b)", "  return a ## \"-\" ## b\n", "h(k + 0, k + 1)", "3-4|"},
        {"h( a ,  b )", "  return a ## \"-\" ## b\n", "h(k + 0, k + 1)", "3-4|"},
        {"h(a, b)", "  return :a ## \"-\" ## b\n", "h(k + 0, k + 1)", "3-4|"},
        {"h(a, b)", "  cat a \"5\"\n  return a ## b\n", "h(k + 0, k + 1)", "354|"},
        {"h(a, b)", "  parms c\n  return a ## b ## c\n", "h(k + 0, k + 1, 9)", "349|"},
        {"h(a, b)", "  return a ## \"|\" ## b ## \"|\"\n", "h(k + 0)", "3|||"},
        {"h(a)", "  return a + 1\n", "h(k * 999999999999)", "2999999999998|"},
        // Left to the first run: a size, occurrences, a name twice, more
        // parameters than slots.
        {"h(a(1), b)", "  return a ## \"-\" ## b\n", "h(k * 10, k + 1)", "3-4|"},
        {"h(a[2], b)", "  return a[1] ## a[2] ## \"-\" ## b\n", "h(k + 0, k + 1, 7)", "34-7|"},
        {"h(a, a)", "  return a\n", "h(k + 0, k + 1)", "4|"},
        {"h(a, b, c, d, e, f, g, i, j)", "  return a ## j\n", "h(k, 2, 3, 4, 5, 6, 7, 8, 9)", "39|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.header) + " called as " + c.call);
        const std::string source =
            std::string("string proc main(k)\n  return ") + c.call + "\nstring proc " + c.header + "\n" + c.body;
        const std::string slots = run_main(source, true);
        EXPECT_EQ(slots, run_main(source, false));
        EXPECT_EQ(slots, c.value);
    }
}

// Locals that a vars statement declares go into the frame's value slots
// after the parameters, and into its local table only when a statement
// looks a name up there; every reader and writer by name gets what the
// table's records give: each pinned value here is what the statement loop
// gave when these locals were records of the table. h runs twice from main
// (its pooled frame's slots reused), and the global g must keep its value.
TEST_F(ZelSlots, LocalsDeclaredByVarsReadAndWrittenByName) {
    struct Case {
        const char* body;
        const char* arguments;
        const char* value;
    };
    const Case cases[] = {
        {"  vars s\n  s = a ## b\n  return s\n", "k + 0, k + 1", "34"},
        // A local of a global's name shadows it, empty until stored into.
        {"  vars g\n  return \"[\" ## g ## \"]\"\n", "k + 0, k + 1", "[]"},
        {"  vars g\n  g = \"local\"\n  return g ## a\n", "k + 0, k + 1", "local3"},
        // Colon expansion, cat and a substring store reach it by name.
        {"  vars s\n  s = a * 5\n  return :s ## b\n", "k + 0, k + 1", "154"},
        {"  vars s\n  s = a\n  cat s \"5\"\n  return s ## b\n", "k + 0, k + 1", "354"},
        {"  vars s\n  s = \"abc\"\n  s(2,1) = \"x\"\n  return s ## b\n", "k + 0, k + 1", "axc4"},
        // A size cuts what is stored; an initialiser is stored at once.
        {"  vars s(2)\n  s = \"abcdef\"\n  return s ## b\n", "k + 0, k + 1", "ab4"},
        {"  vars s = a ## \"!\", t\n  return s ## t ## b\n", "k + 0, k + 1", "3!4"},
        // Declared again: empty again; over a parameter: the parameter goes.
        {"  vars s\n  s = a\n  vars s\n  return \"[\" ## s ## \"]\"\n", "k + 0, k + 1", "[]"},
        {"  vars b\n  return a ## \"[\" ## b ## \"]\"\n", "k + 0, k + 1", "3[]"},
        // parms after the header declares over a local of its name.
        {"  vars c\n  c = \"x\"\n  parms c\n  return a ## b ## c\n", "k + 0, k + 1, 9", "349"},
        // Numbers kept as numbers, passed on to a call.
        {"  vars n\n  n = a * 1000000\n  return n ## \"|\" ## b\n", "k + 0, k + 1", "3000000|4"},
        {"  vars n\n  n = a + b\n  return twice(n) ## \"\"\n", "k + 0, k + 1", "14"},
        // A called procedure's local of the same name is its own.
        {"  vars s\n  s = \"mine\"\n  return other(a) ## s\n", "k + 0, k + 1", "theirs3mine"},
        // More locals than slots, and occurrences: the rest are records.
        {"  vars c, d, e, f, i, j, m\n  m = \"M\"\n  c = \"C\"\n  return c ## m ## a\n", "k + 0, k + 1", "CM3"},
        {"  vars s[2]\n  s[2] = \"y\"\n  return s[1] ## s[2] ## b\n", "k + 0, k + 1", "y4"},
        // Texts passed: the parameters are records of the table, the
        // locals declared after them slots.
        {"  vars s\n  s = a ## b\n  return s ## :s\n", "\"3\", \"4\"", "3434"},
        {"  vars s, b\n  s = a\n  cat s \"5\"\n  return s ## \"[\" ## b ## \"]\"\n", "\"3\", \"4\"", "35[]"},
        {"  vars s\n  s = a\n  vars s, t\n  t = a ## \"t\"\n  return \"[\" ## s ## \"]\" ## t\n", "\"3\", \"4\"",
         "[]3t"},
        // Without a header the locals take the slots from the first.
        {"  vars s, t\n  t = \"T\"\n  s = \":t\" ## \"S\"\n  return s ## t\n", "", "TST"},
        // vars statements right after the header: the locals stand at the
        // same places in every call; over a parameter the parameter goes,
        // also when a later vars takes slots again.
        {"  vars s, t\n  vars u\n  s = a ## b\n  u = twice(s)\n  return s ## u\n", "k + 0, k + 1", "3468"},
        {"  vars y, a\n  vars w\n  return a ## b\n", "k + 0, k + 1", "4"},
        // A name twice in the list; the slots filled to the last one.
        {"  vars s, s\n  s = a ## s\n  return s ## b\n", "k + 0, k + 1", "34"},
        {"  vars c, d, e, f, i, j\n  j = a ## j\n  c = j ## c\n  return c ## b\n", "k + 0, k + 1", "34"},
        // A number that is not whole, its text written when it is read (the
        // fifteen digits, which the next store reads back); a shorter text
        // over it, and a character stored past that one's end after blanks.
        {"  vars s, t\n  s = a / 7\n  t = s * 7\n  return s ## \"|\" ## t\n", "k + 0, k + 1",
         "0.428571428571429|3"},
        {"  vars s\n  s = a / 7\n  s = 1 / 4\n  s(8,1) = \"x\"\n  return s\n", "k + 0, k + 1", "0.25   x"},
        // One added to such a number once its digits were read: the sum,
        // not its last digit counted up.
        {"  vars s, t\n  s = 5 / 3\n  t = s\n  s = s + 1\n  return s ## \"|\" ## t\n", "k + 0, k + 1",
         "2.66666666666667|1.66666666666667"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string header = *c.arguments != '\0' ? "string proc h(a, b)\n" : "string proc h\n";
        const std::string call = std::string("h(") + (*c.arguments != '\0' ? c.arguments : "1") + ")";
        const std::string source = "global g\n"
                                   "g = \"global\"\n"
                                   "string proc main(k)\n"
                                   "  vars first\n"
                                   "  first = " +
                                   call + "\n  return first ## \"/\" ## " + call + " ## \"/\" ## g\n" + header + c.body +
                                   "proc twice(x)\n"
                                   "  return x * 2\n"
                                   "string proc other(x)\n"
                                   "  vars s\n"
                                   "  s = \"theirs\" ## x\n"
                                   "  return s\n";
        const std::string expected = std::string(c.value) + "/" + c.value + "/global|";
        EXPECT_EQ(run_main(source, true), expected);
        EXPECT_EQ(run_main(source, false), expected);
    }
}


// A call made again and again from one place of a loop runs its procedure
// in a fresh frame each time, the header's parameters and the locals of the
// vars statements after it put into the value slots in one go, laid out
// once for the procedure; the loop's counter stays bound across the calls
// (a callee's local or global of its name is another variable). Each
// pinned value is what the statement loop gives.
TEST_F(ZelSlots, CallsFromALoopAgreeWithTheStatementLoop) {
    struct Case {
        const char* what;
        const char* header;   // h's parameter list
        const char* body;
        const char* value;
    };
    const Case cases[] = {
        {"a local joined, its length", "(x)", "  vars s\n  s = \"n\" ## x\n  return @length(s)\n", "2222|5"},
        {"two vars statements", "(x, y)", "  vars s, t\n  vars u\n  s = x ## y\n  u = s ## t\n  return u\n",
         "12233445|5"},
        {"a name of a later statement taken already", "(x, y)",
         "  vars s, t\n  vars t\n  t = t ## x\n  return s ## t ## y\n", "12233445|5"},
        {"a name repeated in one statement", "(x, y)", "  vars s, s\n  s = s ## x\n  return s ## y\n",
         "12233445|5"},
        {"a parameter's name declared again", "(x, y)", "  vars s, y\n  s = x\n  return s ## \"[\" ## y ## \"]\"\n",
         "1[]2[]3[]4[]|5"},
        {"more names than places", "(x)", "  vars c, d, f, j, k, m, q, p\n  q = x ## q\n  j = q ## j\n  return j\n",
         "1234|5"},
        {"fewer arguments than parameters", "(x, y, z)", "  vars s\n  s = x ## \"[\" ## z ## \"]\"\n  return s\n",
         "1[]2[]3[]4[]|5"},
        {"the parameter changed, a substring", "(x)",
         "  vars s\n  x = x * 11\n  s = x ## \"abc\"\n  return s(2, 3)\n", "1ab2ab3ab4ab|5"},
        {"a local that keeps a fraction", "(x)", "  vars s\n  s = x / 4\n  return s ## \",\"\n",
         "0.25,0.5,0.75,1,|5"},
        {"a local of the counter's name", "(x)", "  vars s, n\n  n = 99\n  s = x ## n\n  return s\n",
         "199299399499|5"},
        {"a global of the counter's name", "(x)", "  vars s\n  global n\n  n = n ## x\n  s = n\n  return s\n",
         "1234|5"},
        {"recursion", "(x)", "  vars s\n  if x < 1\n    return \"\"\n  s = h(x - 1) ## x\n  return s\n",
         "1121231234|5"},
        // Past the eight places a frame holds in itself.
        {"more places than a frame holds", "(x, y)",
         "  vars c, d, f, j\n  vars q, m, p, w\n  q = x ## q\n  w = q ## y\n  j = w ## j ## p\n  return j\n",
         "12233445|5"},
        {"many places, a vars statement later", "(x, y)",
         "  vars c, d, f, j\n  vars q, m, p, w\n  vars z\n  z = x ## y\n  vars u\n  u = z ## \"u\" ## u\n  return u ## c\n",
         "12u23u34u45u|5"},
        {"many places in a recursion", "(x)",
         "  vars c, d, f, j, q, m, p, w, z\n  z = x\n  if x < 1\n    return \"\"\n  c = h(x - 1) ## z\n  return c\n",
         "1121231234|5"},
        {"nine parameters, two passed", "(x, y, a3, a4, a5, a6, a7, a8, a9)",
         "  vars s\n  s = x ## \"[\" ## a9 ## \"]\" ## y\n  return s\n", "1[]22[]33[]44[]5|5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string source = std::string("string proc main(k)\n"
                                               "  vars t, r, n\n"
                                               "  t = \"\"\n"
                                               "  for n = 1 while n <= 4 step 1\n"
                                               "  {\n"
                                               "    r = h(n, n + 1)\n"
                                               "    t = t ## r\n"
                                               "  }\n"
                                               "  return t ## \"|\" ## n\n"
                                               "string proc h") +
                                   c.header + "\n" + c.body;
        const std::string general = run_main(source, false);
        EXPECT_EQ(run_main(source, true), general);
        EXPECT_EQ(general, std::string(c.value) + "|");
    }
}

}  // namespace
