// Running Zel: procedures of a public module called through sm_zelcall,
// sm_szelcall and sm_dzelcall; control statements, declarations, procedures
// of the three result kinds calling each other; the same module from source
// and from a compiled module file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_zelrun_support.h"

using namespace zel_run_test;

namespace {

const char kProgram[] =
    "vars calls\n"
    "global hits\n"
    "calls = 0\n"
    "\n"
    "proc fib(n)\n"
    "  calls = calls + 1\n"
    "  if n < 2\n"
    "    return n\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "\n"
    "proc classify(n)\n"
    "  if n < 0\n"
    "  {\n"
    "    return -1\n"
    "  }\n"
    "  else if n == 0\n"
    "    return 0\n"
    "  else if n < 10\n"
    "    return 1\n"
    "  else\n"
    "  {\n"
    "    return 2\n"
    "  }\n"
    "\n"
    "proc sum_to(n)\n"
    "  vars i, s\n"
    "  s = 0\n"
    "  for i = 1 while i <= n step 1\n"
    "  {\n"
    "    s = s + i\n"
    "  }\n"
    "  return s\n"
    "\n"
    "proc evens_below(n)\n"
    "  vars i, s, odd\n"
    "  s = 0\n"
    "  odd = 1\n"
    "  for i = 0 while i < n step 1\n"
    "  {\n"
    "    odd = 1 - odd\n"
    "    if odd\n"
    "      next\n"
    "    s = s + 1\n"
    "  }\n"
    "  return s\n"
    "\n"
    "proc first_square_over(limit)\n"
    "  vars i\n"
    "  i = 1\n"
    "  while 1\n"
    "  {\n"
    "    if i * i > limit\n"
    "      break\n"
    "    i = i + 1\n"
    "  }\n"
    "  return i\n"
    "\n"
    "proc nested_break(n)\n"
    "  vars i, j, found\n"
    "  found = 0\n"
    "  for i = 1 while i <= n\n"
    "  {\n"
    "    for j = 1 while j <= n\n"
    "    {\n"
    "      if i * j == 12\n"
    "      {\n"
    "        found = i * 100 + j\n"
    "        break 2\n"
    "      }\n"
    "    }\n"
    "  }\n"
    "  return found\n"
    "\n"
    "double proc half(x)\n"
    "  return x / 2\n"
    "\n"
    "string proc greet(who)\n"
    "  return \"hello \" ## who\n"
    "\n"
    "string proc joined\n"
    "  parms a, b[2]\n"
    "  return a ## \"|\" ## b[1] ## \"|\" ## b[2]\n"
    "\n"
    "proc count_hits(n)\n"
    "  hits = hits + n\n"
    "  return hits\n"
    "\n"
    "proc via_call(n)\n"
    "  vars r\n"
    "  retvar r\n"
    "  call sum_to :n\n"
    "  return r * 10\n"
    "\n"
    "proc via_zel(n)\n"
    "  vars r\n"
    "  retvar r\n"
    "  zel sum_to(:n + 1)\n"
    "  return r\n"
    "\n"
    "proc module_calls\n"
    "  return calls\n";

struct RunCallCase {
    const char* call;
    int want;
};

const RunCallCase kIntegerCalls[] = {
    {"fib 10", 55},
    {"fib(15)", 610},
    {"classify(-5)", -1},
    {"classify 0", 0},
    {"classify 7", 1},
    {"classify 70", 2},
    {"sum_to 100", 5050},
    {"sum_to 0", 0},
    {"evens_below 10", 5},
    {"first_square_over 50", 8},
    {"nested_break 6", 206},
    {"count_hits 3", 3},
    {"count_hits 4", 7},
    {"via_call 4", 100},
    {"via_zel 4", 15},
};

class ZelRunProgram : public ZelRun {};

TEST_F(ZelRunProgram, IntegerProceduresReturnTheirValues) {
    publish(kProgram);
    for (const RunCallCase& c : kIntegerCalls) {
        SCOPED_TRACE(c.call);
        std::string shown;
        EXPECT_EQ(call_capturing(c.call, &shown), c.want);
        EXPECT_EQ(shown, "");
    }
}

TEST_F(ZelRunProgram, StringAndDoubleProceduresThroughTheirCalls) {
    publish(kProgram);
    EXPECT_EQ(szel("greet 'world'"), "hello world");
    // Arguments of a procedure with a parameter list are expressions: a bare
    // word is a reference, here to nothing.
    EXPECT_EQ(sm_szelcall("greet world"), nullptr);
    EXPECT_EQ(szel("greet('big world')"), "hello big world");
    EXPECT_EQ(szel("joined one, 'two, three', four"), "one|two, three|four");
    EXPECT_DOUBLE_EQ(sm_dzelcall("half 7"), 3.5);
    // An integer procedure gives no string, and its value as a double.
    EXPECT_EQ(sm_szelcall("fib 6"), nullptr);
    EXPECT_DOUBLE_EQ(sm_dzelcall("fib 6"), 8.0);
    EXPECT_EQ(sm_zelcall("half 7"), 0);
}

TEST_F(ZelRunProgram, ModuleVariablesLiveAcrossCalls) {
    publish(kProgram);
    EXPECT_EQ(sm_zelcall("fib 5"), 5);
    EXPECT_EQ(sm_zelcall("module_calls"), 15);
    EXPECT_EQ(sm_zelcall("fib 1"), 1);
    EXPECT_EQ(sm_zelcall("module_calls"), 16);
}

TEST_F(ZelRunProgram, SourceAndCompiledModuleGiveTheSameResults) {
    std::vector<std::string> from_source;
    std::vector<std::string> from_compiled;
    auto run_all = [](std::vector<std::string>* out) {
        for (const RunCallCase& c : kIntegerCalls) out->push_back(std::to_string(sm_zelcall(c.call)));
        out->push_back(szel("greet(\"there\")"));
        out->push_back(std::to_string(sm_dzelcall("half 9")));
        out->push_back(std::to_string(sm_zelcall("module_calls")));
    };
    publish(kProgram, "program");
    run_all(&from_source);
    zel_test::manager_reset();
    zel_globals_clear();
    publish_compiled(kProgram, "program.zel");
    run_all(&from_compiled);
    EXPECT_EQ(from_source, from_compiled);
    EXPECT_EQ(from_source.front(), "55");
}

const char kBlocks[] =
    "proc branches(n)\n"
    "  vars runs\n"
    "  runs = 0\n"
    "  if n == 1\n"
    "  {\n"
    "    runs = runs + 1\n"
    "  }\n"
    "  else if n == 2\n"
    "  {\n"
    "    runs = runs + 10\n"
    "  }\n"
    "  else\n"
    "    runs = runs + 100\n"
    "  runs = runs * 2\n"
    "  return runs\n"
    "\n"
    "proc unbraced(n)\n"
    "  vars i\n"
    "  i = 0\n"
    "  while i < n\n"
    "    if i < 2\n"
    "      i = i + 1\n"
    "    else\n"
    "      i = i + 2\n"
    "  return i\n"
    "\n"
    "string proc steps(from, to, by)\n"
    "  vars x, out(200)\n"
    "  out = \"\"\n"
    "  for x = from while x < to step by\n"
    "    out = out ## x ## \",\"\n"
    "  return out\n";

TEST_F(ZelRunProgram, ExactlyOneBranchOfAnIfChainRuns) {
    publish(kBlocks);
    EXPECT_EQ(sm_zelcall("branches 1"), 2);
    EXPECT_EQ(sm_zelcall("branches 2"), 20);
    EXPECT_EQ(sm_zelcall("branches 3"), 200);
    EXPECT_EQ(sm_zelcall("unbraced 5"), 6);
    EXPECT_EQ(sm_zelcall("unbraced 0"), 0);
}

TEST_F(ZelRunProgram, LoopVariablesHoldWholeNumbersPlainly) {
    publish(kBlocks);
    EXPECT_EQ(szel("steps(0, 1, 0.25)"), "0,0.25,0.5,0.75,");
    EXPECT_EQ(szel("steps(3, 0, -1)"), "");
    EXPECT_EQ(szel("steps(1000000, 1000002, 1)"), "1000000,1000001,");
}

// Statements as a damaged compiled module may hold them, which the compiler
// never writes.
TEST_F(ZelRunProgram, DamagedStatementStructuresAreErrors) {
    sm_msg_set(32877, "Unbalanced braces");
    const struct {
        const char* what;
        std::vector<zel_test::StoredStatement> statements;
        const char* message;
    } cases[] = {
        {"an if without its body", {{6, 2, 0, 0, "0"}}, "Block not closed or statement missing"},
        {"a while without its body", {{2, 2, 0, 0, "0"}}, "Block not closed or statement missing"},
        {"a closing brace alone", {{32, 2, 0, 0, ""}}, "Unbalanced braces"},
        {"an if whose body is a closing brace", {{6, 2, 0, 0, "0"}, {32, 3, 0, 0, ""}}, "Unbalanced braces"},
        {"an else without if", {{7, 2, 0, 0, ""}, {16, 3, 0, 0, "x = 1"}}, "else without if"},
        {"a loop whose braced body is not closed", {{2, 2, 0, 0, "1"}, {31, 3, 0, 0, ""}},
         "Block not closed or statement missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        zel_test::manager_reset();
        zel_test::ObjWriter w;
        w.header(zel_test::kZelVersion, zel_test::kZelKind);
        zel_test::procedure_record(w, "p", 0);
        w.record(20, 0, static_cast<unsigned>(c.statements.size()), zel_test::statement_bytes(c.statements));
        w.end();
        const std::string path = w.write(dir, "damaged.zel");
        ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
        std::string shown;
        EXPECT_EQ(call_capturing("p", &shown), -1);
        EXPECT_EQ(count_of(shown, c.message), 1) << shown;
    }
    sm_msg_set(32877, nullptr);
}

}  // namespace

// A condition holding the text "y" or "Y" is true, "n" or "N" false, as a
// yes/no field's value is; a number held as text counts by its value.
TEST_F(ZelRun, YesAndNoTextsAreConditions) {
    publish(
        "proc truth(t)\n"
        "  vars v\n"
        "  v = t\n"
        "  if (v)\n"
        "    return 1\n"
        "  return 0\n"
        "\n"
        "proc literal_yes\n"
        "  vars y = \"y\"\n"
        "  if (y)\n"
        "    return 1\n"
        "  return 0\n"
        "\n"
        "proc negated_no\n"
        "  vars n = \"N\"\n"
        "  if (!n)\n"
        "    return 1\n"
        "  return 0\n");
    const RunCallCase cases[] = {
        {"truth('y')", 1}, {"truth('Y')", 1}, {"truth('n')", 0}, {"truth('N')", 0},
        {"truth('yes')", 1}, {"truth('')", 0}, {"truth('7')", 1}, {"truth('0')", 0},
    };
    for (const RunCallCase& c : cases) {
        SCOPED_TRACE(c.call);
        std::string shown;
        EXPECT_EQ(call_capturing(c.call, &shown), c.want);
        EXPECT_EQ(shown, "");
    }
    for (const char* call : {"literal_yes", "negated_no"}) {
        SCOPED_TRACE(call);
        std::string shown;
        EXPECT_EQ(call_capturing(call, &shown), 1);
        EXPECT_EQ(shown, "");
    }
}
