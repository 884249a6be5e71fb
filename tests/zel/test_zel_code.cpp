// Procedures run from their code arrays against the same procedures run
// statement by statement through the statement loop: the same values and the
// same reports, with the statement and line each report names. The cases are
// where the two keep their place differently: a loop's step that fails after
// a body that ended by a skip (an if whose condition failed, an else of a
// chain already taken, an inner loop that ended, a break out of an inner
// loop), next and break over several loops, else if chains inside loops, a
// loop that reaches the end of its procedure, and locals declared in another
// order by the next call of the same procedure.
#include <gtest/gtest.h>

#include <string>

#include "test_zelrun_support.h"
#include "zel/zelexec.h"

namespace {

using namespace zel_run_test;

class ZelCode : public ZelRun {
protected:
    // The value and the report of proc `main` of source, one way.
    std::string run(const std::string& source, bool code_arrays) {
        const bool saved = zel_exec_code_arrays(code_arrays);
        publish(source, "code");
        testing::internal::CaptureStderr();
        std::string out = szel("main");
        out += "|" + testing::internal::GetCapturedStderr();
        zel_test::manager_reset();
        zel_exec_code_arrays(saved);
        return out;
    }
};

struct CodeCase {
    const char* what;
    const char* source;
    const char* value;   // the value main gives (both ways)
};

// "i = \"x\"" makes a for loop's variable no number, so that its next step
// fails with a report of the statement the body ended with.
const CodeCase kCases[] = {
    {"a step fails after the body of an if, the loop's body of one unit",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "    if i == 3\n"
     "      i = \"x\"\n"
     "  return t\n",
     "(null)"},
    {"a step fails after an if whose condition failed, in braces",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "  {\n"
     "    t = t + 1\n"
     "    if i == 3\n"
     "      i = \"x\"\n"
     "  }\n"
     "  return t\n",
     "(null)"},
    {"a step fails after the else of a chain already taken",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "    if i == 2\n"
     "      i = \"x\"\n"
     "    else if i == 9\n"
     "      t = 9\n"
     "    else\n"
     "      t = t + 1\n"
     "  return t\n",
     "(null)"},
    {"a step fails after an inner loop ended the body",
     "string proc main\n"
     "  vars i, j, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "    for j = 1 while j <= 2 step 1\n"
     "      if j == 2\n"
     "        i = \"x\"\n"
     "  return t\n",
     "(null)"},
    {"a step fails after a break out of an inner loop",
     "string proc main\n"
     "  vars i, j, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "    while j < 100\n"
     "    {\n"
     "      i = \"x\"\n"
     "      break\n"
     "    }\n"
     "  return t\n",
     "(null)"},
    {"a step fails at next",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "  {\n"
     "    i = \"x\"\n"
     "    next\n"
     "    t = 7\n"
     "  }\n"
     "  return t\n",
     "(null)"},
    {"a step fails in a loop at the end of its procedure",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 5 step 1\n"
     "    if i == 1\n"
     "      i = \"x\"\n",
     "(null)"},
    {"break over two loops and next in each",
     "string proc main\n"
     "  vars i, j, k, t\n"
     "  for i = 1 while i <= 4 step 1\n"
     "  {\n"
     "    j = 0\n"
     "    while j < 10\n"
     "    {\n"
     "      j = j + 1\n"
     "      if j == 2\n"
     "        next\n"
     "      for k = 1 while k <= 3 step 1\n"
     "      {\n"
     "        if k == 2\n"
     "          next\n"
     "        t = t ## i ## j ## k ## \",\"\n"
     "        if i == 3 && k == 3\n"
     "          break 3\n"
     "        if j == 3\n"
     "          break 2\n"
     "      }\n"
     "    }\n"
     "  }\n"
     "  return t ## \"|\" ## i ## j ## k\n",
     "111,113,131,211,213,231,311,313,|313"},
    {"else if chains in a loop, with bodies in braces and without",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 7 step 2\n"
     "  {\n"
     "    if i == 1\n"
     "      t = t ## \"a\"\n"
     "    else if i == 3\n"
     "    {\n"
     "      t = t ## \"b\"\n"
     "    }\n"
     "    else if i == 5\n"
     "      if t == \"ab\"\n"
     "        t = t ## \"c\"\n"
     "      else\n"
     "        t = t ## \"?\"\n"
     "    else\n"
     "      t = t ## \"d\"\n"
     "  }\n"
     "  return t ## i\n",
     "abcd9"},
    {"a while loop whose body is one if, a loop at the end of its procedure",
     "vars t\n"
     "proc last\n"
     "  vars i\n"
     "  while i < 6\n"
     "    if i < 9\n"
     "      i = i + 1\n"
     "  t = i\n"
     "  for i = 1 while i <= 3 step 1\n"
     "    t = t ## i\n"
     "string proc main\n"
     "  call last\n"
     "  return t\n",
     "6123"},
    {"an error in a condition inside a loop, and return from inside loops",
     "string proc main\n"
     "  vars i, j\n"
     "  for i = 1 while i <= 3 step 1\n"
     "    for j = 1 while j <= 3 step 1\n"
     "      if i == 2 && j == 3\n"
     "        return i ## j\n"
     "  return \"none\"\n"
     "string proc other\n"
     "  return 1\n",
     "23"},
    {"locals declared in another order in the next call of the same procedure",
     "string proc main\n"
     "  return order(1) ## \"|\" ## order(2) ## \"|\" ## order(1) ## \"|\" ## plain(3, 4) ## plain(5, 6)\n"
     "string proc order(a)\n"
     "  if a == 1\n"
     "    vars x\n"
     "  vars y\n"
     "  if a != 1\n"
     "    vars x\n"
     "  x = \"X\"\n"
     "  y = \"Y\" ## a\n"
     // The substring reads y by its name.
     "  return y(1, 2) ## x\n"
     "string proc plain(a, b)\n"
     "  if a > b\n"
     "    return b\n"
     "  return b ## a\n",
     "Y1X|Y2X|Y1X|4365"},
    {"a division by zero in a condition inside a loop",
     "string proc main\n"
     "  vars i, t\n"
     "  for i = 1 while i <= 3 step 1\n"
     "    if 4 / (i - 2) > 1\n"
     "      t = t + 1\n"
     "  return t\n",
     "(null)"},
    {"a procedure without loops: conditions, assignments and returns run from their expressions",
     "string proc main\n"
     "  return pick(4) ## \"|\" ## pick(9) ## \"|\" ## pick(1)\n"
     "string proc pick(a)\n"
     "  vars b\n"
     "  b = a * 2 + 1\n"
     "  if b > 10\n"
     "    return b - a\n"
     "  else if b > 5\n"
     "    b = b ## \"!\"\n"
     "  else\n"
     "    return \"low\" ## b\n"
     "  return b\n",
     "9!|10|low3"},
    {"a division by zero in a condition and in a return, without loops",
     "string proc main\n"
     "  return cond(2) ## \"|\" ## ret(2) ## \"|\" ## cond(3) ## \"|\" ## ret(4)\n"
     "string proc cond(a)\n"
     "  if 4 / (a - 2) > 1\n"
     "    return \"big\"\n"
     "  return \"small\"\n"
     "string proc ret(a)\n"
     "  return 4 / (a - 2)\n",
     "-1|-1|big|2"},
    {"a header that names a parameter twice, called twice",
     "string proc main\n"
     "  return two(1, 2) ## two(3, 4) ## one(5)\n"
     "string proc two(a, a)\n"
     "  return a\n"
     "string proc one(b)\n"
     "  return b ## b\n",
     "2455"},
};

TEST_F(ZelCode, CodeArraysRunAsTheStatementLoop) {
    for (const CodeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string code = run(c.source, true);
        const std::string loop = run(c.source, false);
        EXPECT_EQ(code, loop);
        EXPECT_EQ(code.substr(0, std::string(c.value).size() + 1), std::string(c.value) + "|");
    }
}

// The reports of the step that fails name the statement the statement loop
// stands at when the body ends: the statement that ended it, or, after a unit
// it skipped, the statement after that unit (shown with the text of the
// statement that skipped: an else, an inner loop's while).
TEST_F(ZelCode, AFailedStepIsReportedWhereTheBodyEnded) {
    struct Where {
        const char* what;
        const char* line;
        const char* text;
    };
    const Where wheres[] = {
        {"a step fails after the body of an if, the loop's body of one unit", "Line 5 of", "i = \"x\""},
        {"a step fails after an if whose condition failed, in braces", "Line 8 of", "\n        }\n"},
        {"a step fails after the else of a chain already taken", "Line 10 of", "\n        return\n"},
        {"a step fails after an inner loop ended the body", "Line 7 of", "return j <= 2"},
        {"a step fails after a break out of an inner loop", "Line 9 of", "\n        return\n"},
        {"a step fails at next", "Line 6 of", "\n        next\n"},
    };
    for (const Where& w : wheres) {
        SCOPED_TRACE(w.what);
        const CodeCase* found = nullptr;
        for (const CodeCase& c : kCases) {
            if (std::string(c.what) == w.what) found = &c;
        }
        ASSERT_NE(found, nullptr);
        const std::string shown = run(found->source, true);
        EXPECT_NE(shown.find("Operand of the wrong type"), std::string::npos) << shown;
        EXPECT_NE(shown.find(w.line), std::string::npos) << shown;
        EXPECT_NE(shown.find(w.text), std::string::npos) << shown;
    }
}

}  // namespace
