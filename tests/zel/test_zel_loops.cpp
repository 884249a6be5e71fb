// Loops run from their procedure's code array, against the same loops run
// statement by statement: each case is written once as it stands, run from
// the code array, and once with an empty colon expansion at the end of its
// while condition, run through the statement loop (the condition is then
// read by the general path on every round). Both must give the same value,
// the same report and leave the same texts behind, also where a loop's
// quick rounds hand an instruction back halfway (a value that is no whole
// number, a text that is no number, a call, an error) and where the loop
// variable stops being a number.
#include <gtest/gtest.h>

#include <string>

#include "screens/options.h"
#include "sm_option.h"
#include "test_zelrun_support.h"
#include "zel/zelexec.h"
#include "zel/zelrec.h"
#include "zel/zelvars.h"

namespace {

using namespace zel_run_test;

class ZelLoops : public ZelRun {};

struct LoopCase {
    const char* what;
    const char* body;   // the procedure's statements; "{C}" ends the while condition
};

const LoopCase kLoops[] = {
    {"additions",
     "  for i = 1 while i <= 20{C} step 1\n"
     "  {\n"
     "    t = t + i\n"
     "  }\n"},
    {"appends with an if that empties the text",
     "  for i = 1 while i <= 40{C} step 1\n"
     "  {\n"
     "    s = s ## \"x\"\n"
     "    k = k + 1\n"
     "    if k == 7\n"
     "    {\n"
     "      s = \"\"\n"
     "      k = 0\n"
     "    }\n"
     "  }\n"},
    {"a while loop without braces",
     "  while k < 9{C}\n"
     "    k = k + 2\n"},
    {"an if body of one statement, the loop body of one if",
     "  for i = 1 while i <= 12{C} step 1\n"
     "    if i > 8\n"
     "      t = t + i\n"},
    {"ifs inside ifs",
     "  for i = 1 while i <= 30{C} step 1\n"
     "  {\n"
     "    if i > 10\n"
     "    {\n"
     "      k = k + 1\n"
     "      if k > 5\n"
     "      {\n"
     "        t = t + k\n"
     "        s = s ## \"y\"\n"
     "      }\n"
     "    }\n"
     "    t = t + 1\n"
     "  }\n"},
    {"a value that is no whole number, now and then",
     "  t = 7\n"
     "  for i = 1 while i <= 6{C} step 1\n"
     "  {\n"
     "    t = t / 2\n"
     "    s = s ## t ## \",\"\n"
     "  }\n"},
    {"a statement in an if body that the statement loop runs",
     "  for i = 1 while i <= 15{C} step 1\n"
     "  {\n"
     "    k = k + 1\n"
     "    if k == 4\n"
     "    {\n"
     "      t = t + i / 8\n"
     "      k = 0\n"
     "      s = s ## t\n"
     "    }\n"
     "  }\n"},
    {"a condition whose name stops being a number",
     "  n = 100\n"
     "  while i < n{C}\n"
     "  {\n"
     "    i = i + 1\n"
     "    if i == 3\n"
     "      n = \"4x\"\n"
     "  }\n"},
    {"a call in the body",
     "  for i = 1 while i <= 5{C} step 1\n"
     "  {\n"
     "    t = t + bump(i)\n"
     "    s = s ## \".\"\n"
     "  }\n"},
    {"a colon-expanded statement in the body",
     "  for i = 1 while i <= 5{C} step 1\n"
     "  {\n"
     "    s = s ## \":i\"\n"
     "  }\n"},
    {"break and next",
     "  for i = 1 while i <= 50{C} step 1\n"
     "  {\n"
     "    if i == 3\n"
     "      next\n"
     "    t = t + i\n"
     "    if t > 40\n"
     "      break\n"
     "  }\n"},
    {"an if with an else",
     "  for i = 1 while i <= 6{C} step 1\n"
     "  {\n"
     "    if i > 3\n"
     "      t = t + 1\n"
     "    else\n"
     "      k = k + 1\n"
     "  }\n"},
    {"loops inside loops",
     "  for i = 1 while i <= 4{C} step 1\n"
     "  {\n"
     "    for j = 1 while j <= i step 1\n"
     "    {\n"
     "      t = t + j\n"
     "    }\n"
     "    while k < i * 2\n"
     "      k = k + 1\n"
     "  }\n"},
    {"a step of two and a step down",
     "  for i = 1 while i <= 11{C} step 2\n"
     "    t = t + i\n"
     "  for j = 9 while j > 0 step -3\n"
     "    s = s ## j\n"},
    {"the loop variable stops being a number",
     "  for i = 1 while i <= 5{C} step 1\n"
     "  {\n"
     "    t = t + i\n"
     "    if i == 3\n"
     "      i = \"x\"\n"
     "  }\n"},
    {"the loop variable stops being a number in a body of one statement",
     "  for i = 1 while i <= 5{C} step 1\n"
     "    if i == 2\n"
     "      i = \"x\" ## s\n"},
    {"a division by zero in the body",
     "  z = 3\n"
     "  for i = 1 while i <= 6{C} step 1\n"
     "  {\n"
     "    z = z - 1\n"
     "    t = t + 6 / z\n"
     "  }\n"},
    {"a total that loses digits and goes below zero",
     "  t = 1000\n"
     "  for i = 1 while i <= 14{C} step 1\n"
     "  {\n"
     "    t = t - 95\n"
     "  }\n"},
    {"a product past the numbers written as digits",
     "  t = 1\n"
     "  for i = 1 while i <= 40{C} step 1\n"
     "    t = t * 3\n"},
    {"a store cut to its variable's size",
     "  vars w(3)\n"
     "  w = 0\n"
     "  for i = 1 while i <= 30{C} step 1\n"
     "  {\n"
     "    w = w + 41\n"
     "    k = w + 0\n"
     "  }\n"},
    {"a while loop on a total, a count down beside it",
     "  while t < 1000{C}\n"
     "  {\n"
     "    t = t + 37\n"
     "    k = k - 3\n"
     "  }\n"},
    {"a call in the body whose procedure fails",
     "  for i = 1 while i <= 5{C} step 1\n"
     "  {\n"
     "    t = t + part(i)\n"
     "    s = s ## \".\"\n"
     "  }\n"},
    {"an if condition that is no number",
     "  for i = 1 while i <= 6{C} step 1\n"
     "  {\n"
     "    s = s ## \"a\"\n"
     "    if s == \"aaa\"\n"
     "      t = t + 100\n"
     "    t = t + 1\n"
     "  }\n"},
    {"items of an array read, joined and stored, past its end at last",
     "  vars arr(12)[6]\n"
     "  arr[2] = \"b\"\n"
     "  for i = 1 while i <= 8{C} step 1\n"
     "  {\n"
     "    s = arr[i] ## \"-\" ## i\n"
     "    t = t + @length(s)\n"
     "    arr[i] = s ## s\n"
     "    arr[i - 1] = s\n"
     "  }\n"},
    {"lengths of a text no round changes",
     "  s = \"hello\"\n"
     "  for i = 1 while i <= 30{C} step 1\n"
     "    t = t + @length(s)\n"},
    {"lengths of the counter and of a number the body changes",
     "  k = 5\n"
     "  n = 0\n"
     "  for i = 1 while i <= 25{C} step 1\n"
     "  {\n"
     "    k = k + 1\n"
     "    t = t + @length(k)\n"
     "    n = n + @length(i)\n"
     "  }\n"},
    {"a counter past 9, 99 and 999, its digits read in the first and last rounds",
     "  for i = 7 while i <= 1002{C} step 1\n"
     "  {\n"
     "    n = n + @length(i)\n"
     "    if i > 997\n"
     "      s = s ## i ## \",\"\n"
     "    if i < 12\n"
     "      s = s ## i ## \",\"\n"
     "  }\n"},
    {"a length of the total itself",
     "  t = 5\n"
     "  for i = 1 while i <= 30{C} step 1\n"
     "    t = t + @length(t)\n"},
    {"a length compared in the head, of a text the body appends to",
     "  while @length(s) < 12{C}\n"
     "  {\n"
     "    s = s ## k\n"
     "    k = k + 3\n"
     "  }\n"},
    {"numbers appended onto a text with blanks at its end, cut to its size",
     "  s = \"ab  \"\n"
     "  for i = 1 while i <= 40{C} step 1\n"
     "    s = s ## \"k\" ## i ## \"=\" ## (i * 2) ## \";\"\n"},
    {"a sieve by for loops inside a loop, of steps of the counter",
     "  vars f[40](1)\n"
     "  n = 0\n"
     "  for i = 1 while i <= 40 step 1\n"
     "    f[i] = 0\n"
     "  for i = 2 while i <= 40{C} step 1\n"
     "  {\n"
     "    if f[i] == 0\n"
     "    {\n"
     "      k = k + 1\n"
     "      for j = i * i while j <= 40 step i\n"
     "        f[j] = 1\n"
     "      n = n + j\n"
     "    }\n"
     "  }\n"
     "  t = j\n"},
    {"for loops inside counting down by expressions, left by a break, read after",
     "  n = 0\n"
     "  z = 0\n"
     "  for i = 1 while i <= 4{C} step 1\n"
     "  {\n"
     "    for j = i * 3 while j >= 0 - i step 0 - i\n"
     "    {\n"
     "      if j == 2\n"
     "        break\n"
     "      n = n + j\n"
     "    }\n"
     "    z = z + j\n"
     "    for k = 1 while k < 10 step i + 1\n"
     "      t = t + k\n"
     "  }\n"},
    {"loops of steps of 25 and -7 over powers of ten and below zero",
     "  n = 0\n"
     "  z = 0\n"
     "  for i = 95 while i <= 1020{C} step 25\n"
     "  {\n"
     "    n = n + 1\n"
     "    if i > 1000\n"
     "      t = t + i / 4\n"
     "  }\n"
     "  for j = 12 while j > -30 step -7\n"
     "    z = z + j\n"
     "  k = i\n"},
    {"a for loop inside of steps that are no whole number",
     "  z = 0\n"
     "  for i = 1 while i <= 3{C} step 1\n"
     "  {\n"
     "    for j = i / 2 while j < 3 step 0.75\n"
     "      z = z + j\n"
     "    s = s ## j ## \",\"\n"
     "  }\n"},
    {"a count of one past 10^15 in a loop whose step wrote the digits",
     "  for j = 999999999999998 while j <= 1000000000000001{C} step 2\n"
     "  {\n"
     "    j = j + 1\n"
     "    s = \"x\"\n"
     "  }\n"},
    {"a shell sort of an array's items",
     "  vars a[12](4), v, g\n"
     "  z = 5\n"
     "  for i = 1 while i <= 12 step 1\n"
     "  {\n"
     "    z = (z * 37 + 11) & 127\n"
     "    a[i] = z\n"
     "  }\n"
     "  a[5] = \"007\"\n"
     "  a[9] = -3\n"
     "  a[11] = 98765\n"
     "  g = 4\n"
     "  while g >= 1\n"
     "  {\n"
     "    for i = g + 1 while i <= 12{C} step 1\n"
     "    {\n"
     "      v = a[i]\n"
     "      j = i\n"
     "      while j > g\n"
     "      {\n"
     "        if a[j - g] <= v\n"
     "          break\n"
     "        a[j] = a[j - g]\n"
     "        j = j - g\n"
     "      }\n"
     "      a[j] = v\n"
     "    }\n"
     "    g = (g - 1) / 3\n"
     "  }\n"
     "  for i = 1 while i <= 12 step 1\n"
     "    s = s ## a[i] ## \",\"\n"},
    {"texts of names and items copied",
     "  vars b[4], c\n"
     "  b[1] = 1 / 3\n"
     "  b[2] = \" 5\"\n"
     "  b[3] = 7\n"
     "  b[4] = \"x\"\n"
     "  n = \"08\"\n"
     "  for i = 1 while i <= 9{C} step 1\n"
     "  {\n"
     "    c = b[(i & 3) + 1]\n"
     "    if i == 5\n"
     "      n = c\n"
     "    b[(i & 1) + 2] = n\n"
     "    t = t + i / 4\n"
     "    z = t\n"
     "    b[1] = i * 1000\n"
     "    b[4] = b[1]\n"
     "    k = z\n"
     "  }\n"
     "  s = b[1] ## \",\" ## b[2] ## \",\" ## b[3] ## \",\" ## b[4] ## \",\" ## c\n"},
    {"items stored past their size and read back in the same round",
     "  vars b[4](2)\n"
     "  b[2] = 0\n"
     "  b[3] = 0\n"
     "  for i = 1 while i <= 12{C} step 1\n"
     "  {\n"
     "    b[(i & 1) + 2] = i * 7 - 40\n"
     "    t = t + b[(i & 1) + 2] + b[3 - (i & 1)]\n"
     "    b[4] = i * -1 * 0\n"
     "    n = b[4]\n"
     "    b[2] = b[3]\n"
     "    z = b[2]\n"
     "  }\n"
     "  s = b[1] ## \",\" ## b[2] ## \",\" ## b[3] ## \",\" ## b[4]\n"},
    {"texts that grow shorter copied into names and items, an inner loop left by a break",
     "  vars b[4](20), c\n"
     "  b[1] = 0\n"
     "  b[2] = 0\n"
     "  b[3] = 0\n"
     "  b[4] = 0\n"
     "  n = \"01000\"\n"
     "  for i = 1 while i <= 16{C} step 1\n"
     "  {\n"
     "    c = n\n"
     "    if i == 1\n"
     "      s = c\n"
     "    n = n - i * 3\n"
     "    if i & 2\n"
     "      n = i * 7 / 2\n"
     "    b[(i & 3) + 1] = c\n"
     "    j = b[4 - (i & 3)]\n"
     "    k = 0\n"
     "    while k < 4\n"
     "    {\n"
     "      k = k + 1\n"
     "      if k == (i & 3) + 1\n"
     "        break\n"
     "      z = z + b[k] - k\n"
     "    }\n"
     "  }\n"
     "  n(9,1) = \"y\"\n"
     "  s = s ## \",\" ## b[1] ## \",\" ## b[2] ## \",\" ## b[3] ## \",\" ## b[4] ## \",\" ## c\n"},
    {"a text appended onto itself with numbers",
     "  s = \"a\"\n"
     "  for i = 1 while i <= 9{C} step 1\n"
     "    s = s ## i ## s ## (i - 5)\n"},
    {"fractions added by expressions",
     "  n = 0\n"
     "  for i = 1 while i <= 40{C} step 1\n"
     "  {\n"
     "    t = t + 1 / i\n"
     "    n = n + (i * 2 + 1) / 3\n"
     "  }\n"},
    {"numbers whose texts grow shorter, then characters past their ends",
     "  n = 1000\n"
     "  z = 0\n"
     "  j = 0\n"
     "  for i = 1 while i <= 24{C} step 1\n"
     "  {\n"
     "    t = t + 10 / i\n"
     "    n = n - i * 3 / 2\n"
     "    z = 1 / (i + 1)\n"
     "    if i & 4\n"
     "      j = 7 / i\n"
     "    else\n"
     "      j = i * 2\n"
     "  }\n"
     "  n(9,1) = \"y\"\n"
     "  z(16,1) = \"y\"\n"
     "  j(12,1) = \"y\"\n"},
    {"a name's texts falling in length two and three times a round, wholes and negatives among them",
     "  z = 0\n"
     "  for i = 1 while i <= 46{C} step 1\n"
     "  {\n"
     "    z = 10000 / (1 + (i & 7)) + 1 / 3\n"
     "    if i & 8\n"
     "      z = (40 - i) / 4\n"
     "    if i & 16\n"
     "      z = (i & 3) - 1\n"
     "    t = t + z\n"
     "    n = n + (i - 20) / 3\n"
     "  }\n"
     "  n(17,1) = \"y\"\n"
     "  z(18,1) = \"y\"\n"},
    {"the same fractions stored again and again, one name's between another's",
     "  z = 0\n"
     "  j = 0\n"
     "  for i = 1 while i <= 20{C} step 1\n"
     "  {\n"
     "    z = 1 / 2\n"
     "    j = 1 / 3\n"
     "    if i & 1\n"
     "      z = 2 / 3\n"
     "    t = t + z + j\n"
     "    j = 1 / 3\n"
     "  }\n"
     "  z(17,1) = \"y\"\n"
     "  j(18,1) = \"y\"\n"},
    {"an else if chain on bits",
     "  j = 0\n"
     "  n = 0\n"
     "  z = 0\n"
     "  while k < 30{C}\n"
     "  {\n"
     "    k = k + 1\n"
     "    if k & 1\n"
     "      t = t + 1\n"
     "    else if k & 2\n"
     "      n = n + 1\n"
     "    else if (k & 4) == 4 && k > 10\n"
     "      z = z + k / 4\n"
     "    else\n"
     "      j = j + 1\n"
     "  }\n"},
    {"a search in an array's items",
     "  vars keys[16]\n"
     "  for i = 1 while i <= 16 step 1\n"
     "    keys[i] = i * 3\n"
     "  for j = 1 while j <= 3 step 1\n"
     "  {\n"
     "    n = 0\n"
     "    z = 8\n"
     "    while z >= 1{C}\n"
     "    {\n"
     "      if keys[n + z] < 31 - j\n"
     "        n = n + z\n"
     "      z = z / 2\n"
     "    }\n"
     "    t = t + n\n"
     "  }\n"},
    {"a break from a loop over an array's items",
     "  vars keys[16]\n"
     "  for i = 1 while i <= 16 step 1\n"
     "    keys[i] = i * 3\n"
     "  for j = 1 while j <= 3 step 1\n"
     "  {\n"
     "    for i = 1 while i <= 16{C} step 1\n"
     "    {\n"
     "      if t - keys[i] > 60 * j\n"
     "        break\n"
     "      t = t + keys[(i & 3) + 1] * 2 - i\n"
     "    }\n"
     "  }\n"},
    {"signs before names, brackets, calls and items",
     "  vars keys[8]\n"
     "  for i = 1 while i <= 8 step 1\n"
     "    keys[i] = i * 3 - 10\n"
     "  n = 1\n"
     "  for i = 1 while i <= 24{C} step 1\n"
     "  {\n"
     "    n = -n\n"
     "    z = - -z + -(i - 12) / 4\n"
     "    t = t - -n * i - -i ^ 2 + 2 ^ -(i & 3)\n"
     "    j = -keys[(i & 7) + 1] * -@length(i) + -(t - t)\n"
     "  }\n"},
    {"powers of the counter, of fractions, of zero and below zero",
     "  z = 0.5\n"
     "  for i = 1 while i <= 16{C} step 1\n"
     "  {\n"
     "    t = t + (i & 3) ^ 2 - 2 ^ -(i & 7) + z ^ i\n"
     "    n = (0 - (i & 3)) ^ (i & 1)\n"
     "    j = 2 ^ 3 ^ (i & 1) + -i ^ 2\n"
     "    if i == 15\n"
     "      k = (0 - i) ^ 0.5\n"
     "  }\n"},
    {"signs on negative zeros, texts that are no number and long integers",
     "  n = 0\n"
     "  z = \"12345678901234567890\"\n"
     "  s = \"x7\"\n"
     "  for i = 1 while i <= 9{C} step 1\n"
     "  {\n"
     "    n = -n\n"
     "    j = -(n * i)\n"
     "    z = -z\n"
     "    t = -t + i / 3\n"
     "    if i > 6\n"
     "      k = -s\n"
     "  }\n"},
    {"not and complement of numbers, truth values and items",
     "  vars keys[4]\n"
     "  for i = 1 while i <= 4 step 1\n"
     "    keys[i] = i - 2\n"
     "  for i = 1 while i <= 20{C} step 1\n"
     "  {\n"
     "    n = !n\n"
     "    z = ~z + ~(i * 3) - !(i & 3) ^ 2\n"
     "    t = t + (~i & 7) * !keys[(i & 3) + 1] + ~-i\n"
     "    if !(i & 1) == 1\n"
     "      j = j * 2 + !(i > 4) - ~@length(z)\n"
     "  }\n"},
};

// The procedure of a case, with its while condition as written or expanded.
std::string program(const LoopCase& c, bool expanded) {
    std::string body = c.body;
    const size_t at = body.find("{C}");
    body.replace(at, 3, expanded ? " :e" : "");
    return "string proc loop\n"
           "  vars i, j, k, n, t, z, e, s(200)\n"
           "  k = 0\n"
           "  t = 0\n" +
           body +
           "  return t ## \"|\" ## s ## \"|\" ## i ## \"|\" ## j ## \"|\" ## k ## \"|\" ## n ## \"|\" ## z\n"
           "proc bump(v)\n"
           "  return v * 2\n"
           "proc part(v)\n"
           "  return 12 / (v - 3)\n";
}

// A report without its line of where it happened.
std::string report_without_place(const std::string& shown) {
    const size_t line = shown.find("Line ");
    if (line == std::string::npos) return shown;
    const size_t end = shown.find('\n', line);
    return shown.substr(0, line) + (end == std::string::npos ? "" : shown.substr(end));
}

TEST_F(ZelLoops, ALoopRunsAsItsStatementsRunOneByOne) {
    for (const LoopCase& c : kLoops) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        std::string shown[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(program(c, expanded), "loops");
            // Twice: the second run finds what the first left behind.
            for (int run = 0; run < 2; ++run) {
                testing::internal::CaptureStderr();
                const std::string value = szel("loop");
                const std::string report = testing::internal::GetCapturedStderr();
                got[expanded] += value + "\n";
                shown[expanded] += report;
            }
            zel_test::manager_reset();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(shown[0], shown[1]);
    }
}

// Values that pin what the loops above must give, so that both ways cannot
// agree on a wrong one.
struct LoopValueCase {
    const char* what;
    const char* want;
};

const LoopValueCase kLoopValues[] = {
    {"additions", "210||21||0||"},
    {"not and complement of numbers, truth values and items", "212||21|4092|0|0|-35"},
    {"appends with an if that empties the text", "0|xxxxx|41||5||"},
    {"a value that is no whole number, now and then", "0.109375|3.5,1.75,0.875,0.4375,0.21875,0.109375,|7||0||"},
    {"a condition whose name stops being a number", "0||5||0|4x|"},
    {"a total that loses digits and goes below zero", "-330||15||0||"},
    {"a while loop on a total, a count down beside it", "1036||||-84||"},
    {"lengths of a text no round changes", "150|hello|31||0||"},
    {"lengths of the counter and of a number the body changes", "46||26||30|41|"},
    {"a counter past 9, 99 and 999, its digits read in the first and last rounds",
     "0|7,8,9,10,11,998,999,1000,1001,1002,|1003||0|2895|"},
    {"a length of the total itself", "60||31||0||"},
    {"numbers appended onto a text with blanks at its end, cut to its size",
     "0|abk1=2;k2=4;k3=6;k4=8;k5=10;k6=12;k7=14;k8=16;k9=18;k10=20;k11=22;k12=24;k13=26;k14=28;k15=30;k16=32;k17=34;"
     "k18=36;k19=38;k20=40;k21=42;k22=44;k23=46;k24=48;k25=50;k26=52;k27=54;k28=56;k29=58;k30=60;k|41||0||"},
    {"a length compared in the head, of a text the body appends to", "0|036912151821|||24||"},
    {"fractions added by expressions", "4.2785430389364||41||0|560|"},
    {"numbers whose texts grow shorter, then characters past their ends",
     "37.7595817775351||25|48         y|0|550     y|0.04           y"},
    {"a name's texts falling in length two and three times a round, wholes and negatives among them",
     "44421.8928571427||47||0|53.6666666666667y|-1.5             y"},
    {"the same fractions stored again and again, one name's between another's",
     "18.3333333333332||21|0.333333333333333y|0||0.5             y"},
    {"an else if chain on bits", "15|||4|30|8|15"},
    {"a search in an array's items", "27||17|4|0|9|0.5"},
    {"a break from a loop over an array's items", "203||7|4|0||"},
    {"a shell sort of an array's items", "0|-3,7,13,39,41,49,68,70,90,95,99,9876,|13|6|0||49"},
    {"a sieve by for loops inside a loop, of steps of the counter", "1369||41|1369|12|4818|"},
    {"a count of one past 10^15 in a loop whose step wrote the digits", "0|x||1000000000000002|0||"},
    {"for loops inside counting down by expressions, left by a break, read after", "59||5|-8|11|48|-10"},
    {"loops of steps of 25 and -7 over powers of ten and below zero", "255||1045|-30|1045|38|-33"},
    {"a for loop inside of steps that are no whole number", "0|3.5,3.25,3,|4|3|0||15.5"},
    {"texts of names and items copied", "11.25|9000,8,8,9000,8|10||11.25|8|11.25"},
    {"items stored past their size and read back in the same round", "232|,37,37,0|13||0|0|37"},
    {"a text appended onto itself with numbers",
     "0|a1a-42a1a-4-33a1a-42a1a-4-3-24a1a-42a1a-4-33a1a-42a1a-4-3-2-15a1a-42a1a-4-33a1a-42a1a-4-3-24a1a-42a1a-4-33a1a-"
     "42a1a-4-3-2-106a1a-42a1a-4-33a1a-42a1a-4-3-24a1a-42a1a-4-33a1a-42a1a-4-3-2-15a1a-42a1a-4-3|10||0||"},
};

TEST_F(ZelLoops, LoopsGiveTheirValues) {
    for (const LoopValueCase& v : kLoopValues) {
        SCOPED_TRACE(v.what);
        const LoopCase* found = nullptr;
        for (const LoopCase& c : kLoops) {
            if (std::string(c.what) == v.what) found = &c;
        }
        ASSERT_NE(found, nullptr);
        publish(program(*found, false), "loops");
        testing::internal::CaptureStderr();
        EXPECT_EQ(szel("loop"), v.want);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        zel_test::manager_reset();
    }
}

// Loops whose bodies are expressions of any shape on numbers, fractions,
// items read and stored, texts copied, else if chains, breaks, while loops
// and for loops inside run in registers, and so do loops of any whole step.
TEST_F(ZelLoops, ExpressionLoopsRunInRegisters) {
    for (const char* what : {"fractions added by expressions", "an else if chain on bits",
                             "numbers whose texts grow shorter, then characters past their ends",
                             "the same fractions stored again and again, one name's between another's",
                             "a name's texts falling in length two and three times a round, wholes and negatives "
                             "among them",
                             "a search in an array's items", "a break from a loop over an array's items",
                             "a shell sort of an array's items",
                             "a sieve by for loops inside a loop, of steps of the counter",
                             "for loops inside counting down by expressions, left by a break, read after",
                             "loops of steps of 25 and -7 over powers of ten and below zero",
                             "items stored past their size and read back in the same round",
                             "signs before names, brackets, calls and items",
                             "not and complement of numbers, truth values and items",
                             "texts that grow shorter copied into names and items, an inner loop left by a break"}) {
        SCOPED_TRACE(what);
        for (const LoopCase& c : kLoops) {
            if (std::string(c.what) != what) continue;
            publish(program(c, false), "loops");
            const unsigned long before = zel_exec_register_rounds();
            szel("loop");
            EXPECT_GT(zel_exec_register_rounds(), before);
            zel_test::manager_reset();
        }
    }
}

// Items whose stored numbers get shorter and longer again round after
// round, read back by the rounds: every byte of the array, also those past
// a shorter text's zero byte (the digits of the longer stores before it),
// is what the statements run one by one leave.
TEST_F(ZelLoops, ItemStoresLeaveTheBytesOfStatementsRunOneByOne) {
    const char* const kBodies[] = {
        // Stores of falling and rising lengths into the same items.
        "  for i = 1 while i <= 30{C} step 1\n"
        "  {\n"
        "    gb[(i & 3) + 2] = (i & 1) * 10000000 + (i & 6) * 7 - i\n"
        "    gb[2] = gb[(i & 3) + 2] + i\n"
        "    if i & 4\n"
        "      gb[2] = i\n"
        "    t = t + gb[2] + gb[3]\n"
        "  }\n",
        // A sort of items of every length, an item copied into another.
        "  for i = 1 while i <= 9{C} step 1\n"
        "    gb[i] = ((i * 7919) & 1023) * ((i & 1) * 97 + 1) + i\n"
        "  for i = 2 while i <= 9{C} step 1\n"
        "  {\n"
        "    n = gb[i]\n"
        "    j = i\n"
        "    while j > 1\n"
        "    {\n"
        "      if gb[j - 1] <= n\n"
        "        break\n"
        "      gb[j] = gb[j - 1]\n"
        "      j = j - 1\n"
        "    }\n"
        "    gb[j] = n\n"
        "  }\n",
        // Digits too long for the item between ones that fit.
        "  for i = 1 while i <= 12{C} step 1\n"
        "  {\n"
        "    gb[5] = 123456789 * (i & 1) + i\n"
        "    gb[6] = gb[5] + 1\n"
        "    t = t + gb[6]\n"
        "  }\n",
        // Longer, shorter and longer digits into one item in a round, the
        // rounds stopped now and then by a fraction stored into an item.
        "  for i = 1 while i <= 20{C} step 1\n"
        "  {\n"
        "    gb[3] = 1000000 + i\n"
        "    gb[3] = i\n"
        "    gb[3] = 10000 * i - 5\n"
        "    gb[4] = gb[3] - 70000\n"
        "    if (i & 7) == 0\n"
        "      gb[5] = i / 3\n"
        "    t = t + gb[4]\n"
        "  }\n",
        // An inner loop entered again and again, its items read as texts
        // between its entries: a character put past an item's end shows
        // the bytes its stores left.
        "  for j = 1 while j <= 5 step 1\n"
        "  {\n"
        "    for i = 2 while i <= 9{C} step 1\n"
        "      gb[i] = gb[i] * 3 - (j & 1) * 1000 + i\n"
        "    gb[2](7, 1) = \"x\"\n"
        "    t = t + @length(gb[2]) + gb[9]\n"
        "  }\n",
        // A subscript past the array's end: the items stored before the
        // error are written.
        "  for i = 1 while i <= 12{C} step 1\n"
        "    gb[10 - i] = 100000 - i * i * 1000\n",
        // Items read and copied at sums of names and of a name and a
        // number, from an inner loop entered again and again.
        "  for i = 1 while i <= 9{C} step 1\n"
        "    gb[i] = i * 1000 - 4321 * (i & 1)\n"
        "  for j = 0 while j <= 3 step 1\n"
        "  {\n"
        "    for i = 1 while i <= 9 - j{C} step 1\n"
        "    {\n"
        "      if gb[i + j] > gb[(i & 3) + 1]\n"
        "        t = t + gb[i + j]\n"
        "      n = gb[j + i]\n"
        "      gb[((i * 5) & 7) + 1] = n + gb[(j & 1) + 1] - 7\n"
        "      gb[9] = gb[(i & 7) + 1]\n"
        "    }\n"
        "  }\n",
        // An inner loop's counter set back to fewer digits at each entry
        // and counted up past them, left by a break at fewer digits: a
        // character put past its end shows the digits stored before.
        "  for j = 1 while j <= 4 step 1\n"
        "  {\n"
        "    for i = 2 while i <= 1000 + j{C} step 1\n"
        "    {\n"
        "      if i == 40 * j + 3 && j >= 3\n"
        "        break\n"
        "      t = t + (i & 3)\n"
        "    }\n"
        "    gb[j] = i\n"
        "  }\n"
        "  i(6, 1) = \"x\"\n"
        "  t = t ## \"/\" ## i\n",
        // Items counted up round after round past 9, 99, 999 and past the
        // item's eight digits, by one and by more, set back now and then
        // to fewer digits and below zero.
        "  for i = 1 while i <= 9 step 1\n"
        "    gb[i] = i - 1\n"
        "  gb[9] = 99999990\n"
        "  for i = 1 while i <= 1500{C} step 1\n"
        "  {\n"
        "    gb[(i & 3) + 2] = gb[(i & 3) + 2] + 1 + (i & 8) * 12\n"
        "    if (i & 255) == 0\n"
        "      gb[3] = gb[3] - 3000\n"
        "    if (i & 511) == 0\n"
        "      gb[4] = 0 - i\n"
        "    gb[9] = gb[9] + 1\n"
        "    t = t + gb[2] + gb[5]\n"
        "  }\n",
    };
    for (const char* body : kBodies) {
        SCOPED_TRACE(body);
        std::string bytes[2];
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            std::string text = body;
            for (size_t at = text.find("{C}"); at != std::string::npos; at = text.find("{C}")) {
                text.replace(at, 3, expanded ? " :e" : "");
            }
            publish("global gb[9](8)\n"
                    "string proc loop\n"
                    "  vars i, j, n, t, e\n"
                    "  t = 0\n" +
                        text + "  return t ## \"|\" ## gb[2] ## \"|\" ## gb[5] ## \"|\" ## gb[9]\n",
                    "items");
            const unsigned long rounds = zel_exec_register_rounds();
            got[expanded] = szel("loop");
            if (!expanded) {
                EXPECT_GT(zel_exec_register_rounds(), rounds);
            }
            const ZelVariable* array = zel_var_global_find("gb", zel_name_hash("gb"));
            ASSERT_NE(array, nullptr);
            bytes[expanded].assign(array->data, static_cast<size_t>(array->occurrences) * static_cast<size_t>(array->size));
            zel_test::manager_reset();
            zel_globals_clear();
            zel_globals_init();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

// & and | with an operand that is the same in every round (a number, a
// length of a text no round changes), on either side, give what the
// statements give one by one: whole numbers of either sign, and an error
// where the fixed operand is no integer the operators take.
TEST_F(ZelLoops, BitsWithAFixedOperandAgreeWithTheGeneralPath) {
    struct BitsCase {
        const char* body;   // the loop's body over i, x starting at 1
        bool rounds;        // the loop runs by the rounds
    };
    const BitsCase cases[] = {
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    t = t + (15360 & x) / 1024 + (x | 6)\n",
         true},
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    t = t + (x & @length(s)) + (@length(s) | x & 3)\n",
         true},
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    y = x & 1023\n"
         "    y = y * 3 + 1\n"
         "    t = t + (x | (0 - 1)) + y\n",
         true},
        // Constants of ten digits and more, and with a fraction.
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    t = t + (x & 2147483647)\n",
         true},
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    t = t + (x & 1023) / 1024.0 + 0.25 - 12345678901 * (x & 1)\n",
         true},
        {"    x = 0 - ((x * 1103 + 12345) & 32767)\n"
         "    t = t + (x & 255) + (x | 255) + (0 - 16 & x)\n",
         true},
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    if (x & 1792) == 0\n"
         "      next\n"
         "    if (x | 7) > 32000\n"
         "      break\n"
         "    t = t + (x & 15)\n",
         true},
        // Refused in a round: the operand is no integer.
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    if i > 5\n"
         "      t = t + (x & 2.5)\n",
         true},
        {"    x = (x * 1103 + 12345) & 32767\n"
         "    if i > 7\n"
         "      t = t + (2147483648 | x)\n",
         true},
        {"    x = (x * 1103 + 12345) & 2147483647\n"
         "    x = x & 32767\n"
         "    if i > 9\n"
         "      x = x * 4294967296\n"
         "    t = t + (x & 4095)\n",
         true},
    };
    for (const BitsCase& c : cases) {
        SCOPED_TRACE(c.body);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(std::string("string proc loop\n"
                                "  vars i, x, y, t, s, e\n"
                                "  s = \"abcdefg\"\n"
                                "  y = 0\n"
                                "  x = 1\n"
                                "  t = 0\n"
                                "  for i = 1 while i <= 40") +
                        (expanded ? " :e" : "") +
                        " step 1\n"
                        "  {\n" +
                        c.body +
                        "  }\n"
                        "  return t ## \"|\" ## x ## \"|\" ## i\n",
                    "bits");
            const unsigned long rounds = zel_exec_register_rounds();
            testing::internal::CaptureStderr();
            got[expanded] = szel("loop") + testing::internal::GetCapturedStderr();
            if (!expanded && c.rounds) {
                EXPECT_GT(zel_exec_register_rounds(), rounds);
            }
            zel_test::manager_reset();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
    }
}

// A local that reads as no number (empty at each call, or a text) is taken
// into the register rounds of a loop that stores into it before every read
// in a round: each frame of a recursion enters its loop of one round by the
// rounds, and gives what the statements give one by one. Where a round may
// read it before its store, the statements read it (a text is the wrong
// operand there, and reported).
TEST_F(ZelLoops, ALocalOfNoNumberStoredBeforeItIsReadTakesTheRounds) {
    struct NoNumberCase {
        const char* first;  // n before the loop
        const char* body;   // the loop's body over k
        bool rounds;        // every frame's loop runs by the rounds
    };
    const NoNumberCase cases[] = {
        {"", "    n = x * k + 1\n", true},
        {"  n = \"x\"\n",
         "    if x & 1\n"
         "      n = x\n"
         "    else\n"
         "      n = 0 - x * 1000\n",
         true},
        // An item's text copied.
        {"", "    n = gb[x]\n", true},
        {"  n = \"x\"\n",
         "    if x > 3\n"
         "      t = t + n\n"
         "    n = x\n",
         false},
        {"",
         "    if x > 3\n"
         "      t = t + n\n"
         "    n = x\n",
         false},
    };
    for (const NoNumberCase& c : cases) {
        SCOPED_TRACE(std::string(c.first) + c.body);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(std::string("global gb[9](8)\n"
                                "proc once(x)\n"
                                "  vars n, k, t, e\n"
                                "  t = 0\n") +
                        c.first + "  for k = 1 while k <= 1" + (expanded ? " :e" : "") +
                        " step 1\n"
                        "  {\n" +
                        c.body +
                        "    gb[k + 1] = n\n"
                        "    t = t + n\n"
                        "  }\n"
                        "  if x > 1\n"
                        "    t = t + once(x - 1)\n"
                        "  return t\n"
                        "string proc loop\n"
                        "  gb[6] = 12345\n"
                        "  return once(6) ## \"|\" ## gb[2]\n",
                    "nonumber");
            const unsigned long rounds = zel_exec_register_rounds();
            testing::internal::CaptureStderr();
            got[expanded] = szel("loop") + testing::internal::GetCapturedStderr();
            if (!expanded && c.rounds) {
                EXPECT_GE(zel_exec_register_rounds() - rounds, 6U);
            }
            zel_test::manager_reset();
            zel_globals_clear();
            zel_globals_init();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
    }
}

// Errors reported from a loop that ran in the executor's own way: the same
// statement, line and message as one statement at a time.
TEST_F(ZelLoops, ErrorsAreReportedForTheStatementThatFailed) {
    struct ErrorCase {
        const char* what;
        const char* message;
        const char* line;   // the statement reported
    };
    const ErrorCase cases[] = {
        {"the loop variable stops being a number", "Operand of the wrong type", "Line 10 of"},
        {"the loop variable stops being a number in a body of one statement", "Operand of the wrong type",
         "Line 7 of"},
        {"a division by zero in the body", "Division by zero", "Line 9 of"},
    };
    for (const ErrorCase& e : cases) {
        SCOPED_TRACE(e.what);
        for (const LoopCase& c : kLoops) {
            if (std::string(c.what) != e.what) continue;
            publish(program(c, false), "loops");
            testing::internal::CaptureStderr();
            EXPECT_EQ(szel("loop"), "(null)");
            const std::string shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(count_of(shown, e.message), 1) << shown;
            EXPECT_EQ(count_of(shown, e.line), 1) << shown;
            zel_test::manager_reset();
        }
    }
}

// For loops whose start is an expression, each started many times (the
// inner loops): run from the code array as written, and statement by
// statement with every for statement's start colon-expanded ("{S}"), which
// the general path then reads. Both must give the same value and report.
TEST_F(ZelLoops, ForStartsGiveWhatTheGeneralPathGives) {
    struct ForStartCase {
        const char* what;
        const char* body;       // "{S}" ends each for statement's start
        const char* expected;   // the value, or null where only both ways must agree
    };
    const ForStartCase cases[] = {
        {"starts from the outer variable, a sum and a length",
         "  s = \"abc\"\n"
         "  for j = 1{S} while j <= 3 step 1\n"
         "  {\n"
         "    for i = j * 2 - 1{S} while i <= 6 step 1\n"
         "      t = t + i\n"
         "    for k = @length(s) + j{S} while k < 9 step 2\n"
         "      n = n + k\n"
         "  }\n",
         "50|abc|7|4|10|44|"},
        {"a start that is no whole number, from a name", "  z = 4\n  for i = z + 0.5{S} while i < 7 step 1\n    t = t + i\n",
         "16.5||7.5||||4"},
        {"a start from a text that is no number", "  s = \"abc\"\n  for i = s{S} while i < 2 step 1\n    t = t + 1\n",
         nullptr},
        {"a start from a procedure's value",
         "  for j = 1{S} while j <= 2 step 1\n    for i = bump(j){S} while i <= 4 step 1\n      t = t + i\n",
         "13||5|3|||"},
        {"a start that divides by zero", "  for i = 1 / t{S} while i < 2 step 1\n    t = t + 1\n", nullptr},
        {"a loop variable that changes between starts",
         "  for j = 1{S} while j <= 2 step 1\n  {\n    for i = 5 - j{S} while i <= 4 step 1\n      t = t ## i\n"
         "    for k = j{S} while k <= 1 step 1\n      n = n + 1\n  }\n",
         "0434||5|3|2|1|"},
        {"a counter counted down over a power of ten, read as text after each start",
         "  for j = 1{S} while j <= 2 step 1{S}\n  {\n    for i = 11{S} while i >= 9 step -1{S}\n      t = t ## i\n"
         "    s = s ## i ## \";\"\n  }\n",
         "01110911109|8;8;|8|3|||"},
        {"steps of a restarted loop: a fraction, a name that changes, a text",
         "  for j = 1{S} while j <= 3 step 1{S}\n  {\n    z = j\n    for k = 1{S} while k <= 2 step 0.5{S}\n"
         "      n = n + k\n    for i = 9{S} while i < 12 step z{S}\n      s = s ## i ## \",\"\n"
         "    for i = j{S} while i <= 3 step \"1\"{S}\n      t = t + i\n  }\n",
         nullptr},
        {"a counter read as text now and then and stored into",
         "  for j = 1{S} while j <= 2 step 1{S}\n    for i = 8{S} while i <= 12 step 1{S}\n    {\n"
         "      if i == 10\n        s = s ## i\n      t = t + i\n      if i == 11\n        i = i ## \"0\"\n    }\n",
         nullptr},
        {"a counter restarted near 10^15",
         "  for j = 1{S} while j <= 2 step 1{S}\n    for i = 999999999999998{S} while i <= 1000000000000001 step 1{S}\n"
         "      s = s ## \";\" ## i\n",
         nullptr},
    };
    for (const ForStartCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            std::string body = c.body;
            for (size_t at = body.find("{S}"); at != std::string::npos; at = body.find("{S}", at)) {
                body.replace(at, 3, expanded ? " :e" : "");
            }
            const bool saved = zel_exec_code_arrays(!expanded);
            publish("string proc loop\n"
                    "  vars i, j, k, n, t, z, e, s(200)\n"
                    "  t = 0\n" +
                        body +
                        "  return t ## \"|\" ## s ## \"|\" ## i ## \"|\" ## j ## \"|\" ## k ## \"|\" ## n ## \"|\" ## z\n"
                        "proc bump(v)\n"
                        "  return v * 2\n",
                    "loops");
            testing::internal::CaptureStderr();
            got[expanded] = szel("loop");
            got[expanded] += "|" + report_without_place(testing::internal::GetCapturedStderr());
            zel_test::manager_reset();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        if (c.expected != nullptr) {
            EXPECT_EQ(got[0], std::string(c.expected) + "|");
        }
    }
}

// An append to a variable (s = s ## ...), which is written after the
// variable's text where it stands, against the same statement read by the
// general path (colon-expanded): the same text must stand in the variable
// afterwards, also where its text had blanks at its end, where the result is
// cut to the variable's size, and where the target is joined to itself.
TEST_F(ZelLoops, AnAppendLeavesWhatTheWholeStoreLeaves) {
    const char* const statements[] = {
        "s = s ## \"xy\"",  "s = s ## t",      "s = s ## s",     "s = s ## t ## \"z\" ## t",
        "s = s ## \"\"",    "s = \"<\" ## s",  "s = s ## t ## s",
    };
    const char* const values[] = {"", "ab", "ab  ", " a", "abcdefghi", "abcdefghij", "q", "qrstuvwxyz"};
    std::string source;
    for (size_t k = 0; k < std::size(statements); ++k) {
        for (const bool expanded : {false, true}) {
            source += std::string("string proc ") + (expanded ? "g" : "c") + std::to_string(k) + "(a, b)\n" +
                      "  vars s(10), t(10), e\n"
                      "  s = a\n"
                      "  t = b\n"
                      "  " + statements[k] + (expanded ? " :e" : "") + "\n" +
                      "  " + statements[k] + (expanded ? " :e" : "") + "\n" +
                      "  return s ## \"|\" ## @length(s)\n";
        }
    }
    publish(source, "appends");
    for (size_t k = 0; k < std::size(statements); ++k) {
        for (const char* a : values) {
            for (const char* b : values) {
                SCOPED_TRACE(std::string(statements[k]) + " with s '" + a + "', t '" + b + "'");
                const std::string args = std::string(" '") + a + "', '" + b + "'";
                const std::string k_text = std::to_string(k);
                EXPECT_EQ(szel("c" + k_text + args), szel("g" + k_text + args));
            }
        }
    }
    // Values that pin the comparison: blanks at the end are not kept before
    // what is appended, and the variable's size cuts the result.
    EXPECT_EQ(szel("c0 'ab  ', ''"), "abxyxy|6");
    EXPECT_EQ(szel("c0 'abcdefghi', ''"), "abcdefghix|10");
    EXPECT_EQ(szel("c2 'abc', ''"), "abcabcabca|10");
}

// Procedures that end with a loop or an if: an if whose condition fails at
// the end skips its body up to the end of the procedure, and the blocks it
// belongs to still complete (the loop steps and goes on); the same whether
// the code array or the statement loop runs the loop's body.
TEST_F(ZelLoops, ALoopThatEndsItsProcedure) {
    struct EndCase {
        const char* loop;
        const char* want;
    };
    const EndCase loops[] = {
        {"  for i = 1 while i <= 4{C} step 1\n"
         "    if i < 3\n"
         "      t = t + i\n",
         "3|"},
        {"  for i = 1 while i <= 4{C} step 1\n"
         "  {\n"
         "    if i < 3\n"
         "      t = t + i\n"
         "  }\n",
         "3|"},
        {"  for i = 1 while i <= 4{C} step 1\n"
         "    t = t + i\n",
         "10|"},
        {"  while i < 6{C}\n"
         "    if i < 9\n"
         "      if t < 4\n"
         "        t = t + 1\n"
         "      else\n"
         "        i = i + 2\n",
         "4|"},
        {"  t = 2\n"
         "  if t > 5{C}\n"
         "    t = 1\n",
         "2|"},
    };
    for (const EndCase& c : loops) {
        SCOPED_TRACE(c.loop);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            std::string body = c.loop;
            body.replace(body.find("{C}"), 3, expanded ? " :e" : "");
            // The loop's rounds leave their trace in a module variable.
            publish("vars t\n"
                    "proc last\n"
                    "  vars i, e\n"
                    "  i = 0\n" +
                        body +
                    "string proc outer\n"
                    "  t = 0\n"
                    "  call last\n"
                    "  return t\n",
                    "last");
            const bool saved = zel_exec_code_arrays(!expanded);
            testing::internal::CaptureStderr();
            got[expanded] = szel("outer");
            got[expanded] += "|" + report_without_place(testing::internal::GetCapturedStderr());
            zel_test::manager_reset();
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], c.want);
        EXPECT_EQ(got[1], c.want);
    }
}

// Counting up by one (x = x + 1, a for loop's step of one), which writes
// the digits where they stand, against the same statements read by the
// general path: texts that are not the plain digits of a positive number
// (leading zeros or blanks, a sign, a decimal, nines that make the number
// longer, fifteen digits, no number at all), and decimal places set, where a
// whole number is not written as its digits.
TEST_F(ZelLoops, CountingUpWritesWhatTheSumWrites) {
    const char* const values[] = {"5",  "9",    "99",   "129",   "007",  " 5", "5 ",   "-3",
                                  "0",  "2.5",  "abc",  "",      "999999999999999",     "123456789012345",
                                  "12345678901234567"};
    std::string source;
    for (const bool expanded : {false, true}) {
        const std::string e = expanded ? " :e" : "";
        source += std::string("string proc ") + (expanded ? "g" : "c") + "(a)\n" +
                  "  vars x, y, n(20), w, e\n"
                  "  x = a\n"
                  "  w = x * 1\n"   // x's number is kept beside its text
                  "  x = x + 1" + e + "\n"
                  "  x = x + 1" + e + "\n"
                  "  n = a\n"
                  "  w = n * 1\n"
                  "  for y = 1 while y <= 3" + e + " step 1\n"
                  "    n = n + 1" + e + "\n"
                  "  return x ## \"|\" ## n ## \"|\" ## y\n";
    }
    publish(source, "counts");
    for (const int places : {-1, 2}) {
        opt_set_direct(DECIMAL_PLACES, places < 0 ? opt_default(DECIMAL_PLACES) : places);
        for (const char* a : values) {
            SCOPED_TRACE(std::string("'") + a + "', decimal places " + std::to_string(places));
            const std::string arg = std::string(" '") + a + "'";
            testing::internal::CaptureStderr();
            const std::string counted = szel("c" + arg);
            const std::string counted_shown = testing::internal::GetCapturedStderr();
            testing::internal::CaptureStderr();
            const std::string general = szel("g" + arg);
            const std::string general_shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(counted, general);
            // The same message for the same statement text (the line and
            // the procedure's name differ).
            EXPECT_EQ(report_without_place(counted_shown), report_without_place(general_shown));
        }
    }
    opt_set_direct(DECIMAL_PLACES, opt_default(DECIMAL_PLACES));
    // Values that pin the comparison.
    EXPECT_EQ(szel("c '129'"), "131|132|4");
    EXPECT_EQ(szel("c '99'"), "101|102|4");
    EXPECT_EQ(szel("c '007'"), "9|10|4");
}

// Loops whose rounds call procedures, against the same loops run by the
// general path: the quick runs a loop made ready are kept across calls that
// returned, so they must give what the general path gives where a call bound
// the same statements to its own frame (recursion), declared a global the
// loop reads, or declared locals of the loop's names; and a number argument
// joined into a text, or a length returned, must read as the general path
// reads them.
struct CallRoundsCase {
    const char* what;
    const char* source;   // "{C}" ends a while condition; "run" is called
    const char* want;
};

const CallRoundsCase kCallRoundsCases[] = {
    {"a recursive call inside the loop binds the loop's statements to its own frame",
     "proc rsum(n)\n"
     "  vars i, t\n"
     "  t = 0\n"
     "  for i = 1 while i <= n * 1{C} step 1\n"
     "  {\n"
     "    t = t + i * 2 + n\n"
     "    t = t + rsum(n - 1)\n"
     "  }\n"
     "  return t\n"
     "string proc run\n"
     "  return rsum(1) ## \",\" ## rsum(3) ## \",\" ## rsum(5)\n",
     "3,69,1615"},
    {"a call declares the global the loop reads anew",
     "global g\n"
     "proc redeclare(v)\n"
     "  global g\n"
     "  g = v * 10\n"
     "  return 1\n"
     "string proc run\n"
     "  vars i, t\n"
     "  t = 0\n"
     "  g = 5\n"
     "  for i = 1 while i <= 4{C} step 1\n"
     "  {\n"
     "    t = t + g\n"
     "    t = t + redeclare(i)\n"
     "  }\n"
     "  return t ## \"|\" ## g\n",
     nullptr},
    {"a call declares locals of the loop's names",
     "proc shadow(v)\n"
     "  vars i, t\n"
     "  i = v * 100\n"
     "  t = i + 1\n"
     "  return t\n"
     "string proc run\n"
     "  vars i, t, u\n"
     "  t = 0\n"
     "  u = 0\n"
     "  for i = 1 while i <= 5{C} step 1\n"
     "  {\n"
     "    u = u + shadow(i)\n"
     "    t = t + i\n"
     "  }\n"
     "  return t ## \"|\" ## u ## \"|\" ## i\n",
     "15|1505|6"},
    {"number arguments joined into a text, lengths returned as numbers and texts",
     "proc name_length(x)\n"
     "  vars s\n"
     "  s = \"n\" ## x\n"
     "  return @length(s)\n"
     "string proc text_length(x)\n"
     "  vars s\n"
     "  s = x ## \"-\" ## x\n"
     "  return @length(s)\n"
     "double proc double_length(x)\n"
     "  vars s\n"
     "  s = \"<\" ## x ## \">\"\n"
     "  return @length(s)\n"
     "string proc run\n"
     "  vars i, t, u, w\n"
     "  t = 0\n"
     "  u = \"\"\n"
     "  w = 0\n"
     "  for i = -3 while i <= 12{C} step 3\n"
     "  {\n"
     "    t = t + name_length(i * 100000000000)\n"
     "    u = u ## text_length(i - 1)\n"
     "    w = w + double_length(i * i)\n"
     "  }\n"
     "  return t ## \"|\" ## u ## \"|\" ## w\n",
     nullptr},
};

std::string call_rounds_program(const CallRoundsCase& c, bool expanded) {
    std::string source = c.source;
    for (size_t at = source.find("{C}"); at != std::string::npos; at = source.find("{C}", at)) {
        source.replace(at, 3, expanded ? " :e" : "");
    }
    return "global e\n" + source;
}

TEST_F(ZelLoops, LoopsThatCallGiveWhatTheGeneralPathGives) {
    for (const CallRoundsCase& c : kCallRoundsCases) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(call_rounds_program(c, expanded), "callrounds");
            got[expanded] = szel_reported("run");
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        if (c.want != nullptr) {
            EXPECT_EQ(got[0], std::string(c.want) + "|");
        }
    }
}

// Short loops entered again and again: from an outer loop with numbers
// that are whole at one entry and not at the next, with another step, from
// procedures called from a loop (a new frame at each entry) and from a
// recursion whose frames run the same loop while the ones above them are
// in theirs; names that stand for other variables from one entry to the
// next. Each must give what the statements give one by one, entry after
// entry.
const CallRoundsCase kEnteredAgainCases[] = {
    {"numbers whole at one entry and not at the next",
     "string proc run\n"
     "  vars r, k, a, u, s\n"
     "  s = \"\"\n"
     "  for r = 2 while r <= 9 step 1\n"
     "  {\n"
     "    a = r / 2\n"
     "    u = 0\n"
     "    for k = 1 while k <= 3{C} step 1\n"
     "      u = u + a * k\n"
     "    s = s ## u ## \",\"\n"
     "  }\n"
     "  return s\n",
     "6,9,12,15,18,21,24,27,"},
    {"a store whole at one entry, a fraction kept at the next",
     "string proc run\n"
     "  vars r, k, a, u, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 8 step 1\n"
     "  {\n"
     "    a = 9 - r\n"
     "    u = 1\n"
     "    for k = 1 while k <= 4{C} step 1\n"
     "    {\n"
     "      u = u * k\n"
     "      if k == 2\n"
     "        u = u / a\n"
     "    }\n"
     "    s = s ## u ## \",\"\n"
     "  }\n"
     "  return s\n",
     nullptr},
    {"another step at each entry",
     "string proc run\n"
     "  vars r, k, d, u, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 6 step 1\n"
     "  {\n"
     "    d = 1 + (r & 1) * 2\n"
     "    u = 0\n"
     "    for k = 1 while k <= 10{C} step d\n"
     "      u = u + k\n"
     "    s = s ## u ## \":\" ## k ## \",\"\n"
     "  }\n"
     "  return s\n",
     "22:13,55:11,22:13,55:11,22:13,55:11,"},
    {"a loop of a procedure called from a loop",
     "proc inner(a)\n"
     "  vars k, u\n"
     "  u = 0\n"
     "  for k = 1 while k <= 4{C} step 1\n"
     "    u = u + a * k\n"
     "  return u\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 6 step 1\n"
     "    s = s ## inner(r / 2) ## \",\"\n"
     "  return s\n",
     "5,10,15,20,25,30,"},
    {"a loop of a procedure called from frames of different depths",
     "proc inner(a)\n"
     "  vars k, u, w[4]\n"
     "  u = 0\n"
     "  for k = 1 while k <= 4{C} step 1\n"
     "  {\n"
     "    w[k] = a * k\n"
     "    u = u + w[k]\n"
     "  }\n"
     "  k = 1\n"
     "  while k <= 3{C}\n"
     "  {\n"
     "    u = u + a * k + w[k]\n"
     "    k = k + 1\n"
     "  }\n"
     "  return u\n"
     "proc wrap(a)\n"
     "  vars b\n"
     "  b = a * 3\n"
     "  return inner(b) + 1\n"
     "proc deeper(a)\n"
     "  return wrap(a + 1) * 2\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 4 step 1\n"
     "    s = s ## inner(r) ## \",\" ## wrap(r) ## \",\" ## deeper(r) ## \";\"\n"
     "  return s\n",
     nullptr},
    {"a recursion deeper than the frames kept for reuse, ten names a frame",
     "double proc deep(n, a)\n"
     "  vars b, c, d, f, g, h, k, u\n"
     "  u = 0\n"
     "  b = a + 1\n"
     "  c = n & 3\n"
     "  h = \"d\" ## n\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    u = u + b * k + c\n"
     "  if n > 0\n"
     "    u = u + deep(n - 1, a + 1) / 1000\n"
     "  return u\n"
     "string proc run\n"
     "  return deep(75, 1) ## \",\" ## deep(75, 2) ## \",\" ## deep(20, 3)\n",
     nullptr},
    {"a recursive quick sort of a global array",
     "global qa[40](6)\n"
     "proc qs(lo, hi)\n"
     "  vars p, i, j, t\n"
     "  if lo >= hi\n"
     "    return 0\n"
     "  p = qa[hi]\n"
     "  i = lo - 1\n"
     "  for j = lo while j < hi{C} step 1\n"
     "  {\n"
     "    if qa[j] <= p\n"
     "    {\n"
     "      i = i + 1\n"
     "      t = qa[i]\n"
     "      qa[i] = qa[j]\n"
     "      qa[j] = t\n"
     "    }\n"
     "  }\n"
     "  t = qa[i + 1]\n"
     "  qa[i + 1] = qa[hi]\n"
     "  qa[hi] = t\n"
     "  call qs(lo, i)\n"
     "  call qs(i + 2, hi)\n"
     "  return 0\n"
     "string proc run\n"
     "  vars i, x, s\n"
     "  x = 7\n"
     "  for i = 1 while i <= 40 step 1\n"
     "  {\n"
     "    x = (x * 1103 + 12345) & 1023\n"
     "    qa[i] = x - 300\n"
     "  }\n"
     "  call qs(1, 40)\n"
     "  s = \"\"\n"
     "  for i = 1 while i <= 40 step 1\n"
     "    s = s ## qa[i] ## \" \"\n"
     "  return s\n",
     nullptr},
    {"a recursion whose frames sum with different numbers",
     "double proc depth(n, a)\n"
     "  vars k, u\n"
     "  u = 0\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    u = u + a * k\n"
     "  if n > 0\n"
     "    u = u + depth(n - 1, a / 2)\n"
     "  for k = 1 while k <= 2{C} step 1\n"
     "    u = u + k\n"
     "  return u\n"
     "string proc run\n"
     "  return depth(5, 12) ## \",\" ## depth(3, 5) ## \",\" ## depth(4, 1)\n",
     nullptr},
    {"a local declared in one call and not in the next",
     "global g\n"
     "proc pick(x)\n"
     "  vars k, u\n"
     "  if x & 1\n"
     "  {\n"
     "    vars g\n"
     "    g = 100 * x\n"
     "  }\n"
     "  u = 0\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    u = u + g + k\n"
     "  return u\n"
     "string proc run\n"
     "  vars r, s\n"
     "  g = 5\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 5 step 1\n"
     "    s = s ## pick(r) ## \",\"\n"
     "  return s ## g\n",
     "306,21,906,21,1506,5"},
    {"a global array declared anew between calls",
     "proc total\n"
     "  vars k, u\n"
     "  u = 0\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    u = u + ga[k] * k\n"
     "  return u\n"
     "proc fill(n, v)\n"
     "  vars k\n"
     "  global ga[n](8)\n"
     "  for k = 1 while k <= n step 1\n"
     "    ga[k] = v + k\n"
     "  return 0\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 4 step 1\n"
     "  {\n"
     "    call fill(2 + r, r * 10)\n"
     "    s = s ## total() ## \",\"\n"
     "  }\n"
     "  return s\n",
     nullptr},
};

// Procedures whose header, or whose start without a header, is followed by
// vars statements, with loops and without: the locals these declare are
// empty in every call, recursive ones too, and declarations the frame's
// slots do not take (a parameter's name, a name twice, a sized local) run
// as before.
const CallRoundsCase kLeadingVarsCases[] = {
    {"a procedure without a header pops a global stack into its local",
     "global st[8](2), top\n"
     "string proc pop\n"
     "  vars c, d\n"
     "  if top == 0\n"
     "    return \"<\" ## c ## d ## \">\"\n"
     "  c = st[top]\n"
     "  top = top - 1\n"
     "  return c ## d\n"
     "string proc run\n"
     "  vars s\n"
     "  st[1] = \"a\"\n"
     "  st[2] = \"b\"\n"
     "  top = 2\n"
     "  s = pop() ## pop() ## pop()\n"
     "  call pop\n"
     "  return s ## top\n",
     "ba<>0"},
    {"a recursive procedure without a header, two vars statements and a loop",
     "global depth\n"
     "double proc down\n"
     "  vars u\n"
     "  vars k, w\n"
     "  depth = depth - 1\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    u = u + k\n"
     "  if depth > 0\n"
     "    u = u + down() * 10\n"
     "  return u + w\n"
     "string proc run\n"
     "  depth = 3\n"
     "  return down() ## \",\" ## depth\n",
     "666,0"},
    {"a procedure without a header whose local hides a global in some calls",
     "global g\n"
     "double proc hid\n"
     "  vars k\n"
     "  g = g + 1\n"
     "  if g & 1\n"
     "  {\n"
     "    vars g\n"
     "    g = 50\n"
     "  }\n"
     "  return g\n"
     "string proc run\n"
     "  vars s, r\n"
     "  g = 0\n"
     "  for r = 1 while r <= 4 step 1\n"
     "    s = s ## hid() ## \",\"\n"
     "  return s ## g\n",
     "50,2,50,4,4"},
    {"a procedure without a header declaring a name twice",
     "string proc dup\n"
     "  vars a, a\n"
     "  a = a ## \"x\"\n"
     "  return a\n"
     "string proc run\n"
     "  return dup() ## dup()\n",
     nullptr},
    {"locals of a recursive procedure start empty in every call",
     "string proc cnt(n)\n"
     "  vars k, u, s\n"
     "  s = s ## n\n"
     "  for k = 1 while k <= 2{C} step 1\n"
     "    u = u + k\n"
     "  if n > 0\n"
     "    s = s ## \",\" ## cnt(n - 1)\n"
     "  return s ## \":\" ## u\n"
     "string proc run\n"
     "  return cnt(3) ## \"/\" ## cnt(1)\n",
     "3,2,1,0:3:3:3:3/1,0:3:3"},
    {"two vars statements after the header, the second with a sized local",
     "string proc two(a, b)\n"
     "  vars k, u\n"
     "  vars t(3), w\n"
     "  for k = 1 while k <= b{C} step 1\n"
     "  {\n"
     "    u = u + a\n"
     "    t = t ## k\n"
     "  }\n"
     "  return u ## \"-\" ## t ## \"-\" ## w\n"
     "string proc run\n"
     "  return two(2, 4) ## \"/\" ## two(5, 1)\n",
     "8-123-/5-1-"},
    {"a local of a parameter's name",
     "string proc same(a, b)\n"
     "  vars b, k\n"
     "  for k = 1 while k <= 2{C} step 1\n"
     "    b = b ## a\n"
     "  return b ## \"/\" ## a\n"
     "string proc run\n"
     "  return same(3, 9) ## \";\" ## same(4, 8)\n",
     nullptr},
    {"a name twice in one vars statement",
     "string proc twice(a)\n"
     "  vars k, k, u\n"
     "  for k = 1 while k <= a{C} step 1\n"
     "    u = u + k\n"
     "  return u\n"
     "string proc run\n"
     "  return twice(3) ## \";\" ## twice(2)\n",
     nullptr},
    {"a local of a global's name hides it in every call",
     "global g\n"
     "double proc hide(x)\n"
     "  vars g, k\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "    g = g + x\n"
     "  return g\n"
     "string proc run\n"
     "  g = 7\n"
     "  return hide(2) ## \",\" ## hide(5) ## \",\" ## g\n",
     "6,15,7"},
};

TEST_F(ZelLoops, LeadingVarsOfProceduresGiveWhatTheGeneralPathGives) {
    for (const CallRoundsCase& c : kLeadingVarsCases) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(call_rounds_program(c, expanded), "leadingvars");
            got[expanded] = szel_reported("run");
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        if (c.want != nullptr) {
            EXPECT_EQ(got[0], std::string(c.want) + "|");
        }
    }
}

TEST_F(ZelLoops, LoopsEnteredAgainGiveWhatTheGeneralPathGives) {
    for (const CallRoundsCase& c : kEnteredAgainCases) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            publish(call_rounds_program(c, expanded), "enteredagain");
            const unsigned long rounds = zel_exec_register_rounds();
            got[expanded] = szel_reported("run");
            if (!expanded) {
                EXPECT_GE(zel_exec_register_rounds() - rounds, 3U);
            }
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        if (c.want != nullptr) {
            EXPECT_EQ(got[0], std::string(c.want) + "|");
        }
    }
}

}  // namespace

namespace {

// A procedure's loop entered at each of many calls, each in a new frame:
// its rounds are made once (or once for each shape its frames take) and
// moved to the new frame's variables at every other entry, whatever the
// body holds; made stays at most made_max while the rounds start at least
// entries_min times. 0 for made_max: only the result is compared (frames
// of changing shapes, variables that change kind).
struct KeptRoundsCase {
    const char* what;
    const char* source;   // "{C}" ends a while condition; "run" is called
    const char* want;
    unsigned long made_max;
    unsigned long entries_min;
};

const KeptRoundsCase kKeptRoundsCases[] = {
    {"comparisons of texts and substrings in a procedure called from a loop",
     "global words[6](4)\n"
     "proc count(w, n)\n"
     "  vars k, c\n"
     "  c = 0\n"
     "  for k = 1 while k <= n{C} step 1\n"
     "  {\n"
     "    if words[k] == w\n"
     "      c = c + k\n"
     "    if words[k] < w\n"
     "      c = c + 100\n"
     "  }\n"
     "  return c\n"
     "string proc run\n"
     "  vars r, s\n"
     "  words[1] = \"ab\"\n"
     "  words[2] = \"b\"\n"
     "  words[3] = \"ab\"\n"
     "  words[4] = 12\n"
     "  words[5] = \"\"\n"
     "  words[6] = \"ba\"\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 24 step 1\n"
     "    s = s ## count(\"ab\", (r & 3) + 3) ## \",\"\n"
     "  return s\n",
     "104,204,204,4,104,204,204,4,104,204,204,4,104,204,204,4,104,204,204,4,104,204,204,4,", 3, 20},
    {"an inner for loop in a procedure called from a loop",
     "string proc grid(m)\n"
     "  vars a, b, u\n"
     "  u = 0\n"
     "  for a = 1 while a <= m{C} step 1\n"
     "    for b = 1 while b <= a step 1\n"
     "      u = u + a * b\n"
     "  return u ## \"/\" ## b\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 24 step 1\n"
     "    s = s ## grid((r & 3) + 2) ## \",\"\n"
     "  return s\n",
     "25/4,65/5,140/6,7/3,25/4,65/5,140/6,7/3,25/4,65/5,140/6,7/3,25/4,65/5,140/6,7/3,25/4,65/5,140/6,7/3,25/4,65/5,"
     "140/6,7/3,",
     4, 20},
    {"locals declared after a statement, the frames of one shape",
     "proc later(a)\n"
     "  vars k\n"
     "  a = a * 2\n"
     "  vars u, t\n"
     "  u = 0\n"
     "  t = 0\n"
     "  for k = 1 while k <= 5{C} step 1\n"
     "  {\n"
     "    u = u + a * k - t\n"
     "    t = k\n"
     "  }\n"
     "  return u\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 24 step 1\n"
     "    s = s ## later(r) ## \",\"\n"
     "  return s\n",
     "20,50,80,110,140,170,200,230,260,290,320,350,380,410,440,470,500,530,560,590,620,650,680,710,", 3, 20},
    {"locals declared in some calls only, an array of another count",
     "proc shapes(x)\n"
     "  vars k, u\n"
     "  if x & 1\n"
     "    vars a, b\n"
     "  vars c, w[x + 2]\n"
     "  c = x\n"
     "  u = 0\n"
     "  for k = 1 while k <= 4{C} step 1\n"
     "  {\n"
     "    w[(k & 1) + 1] = c * k\n"
     "    u = u + w[1] + c\n"
     "  }\n"
     "  return u\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 12 step 1\n"
     "    s = s ## shapes(r & 3) ## \",\"\n"
     "  return s\n",
     "12,24,36,0,12,24,36,0,12,24,36,0,", 0, 0},
    {"a local compared as a text in some calls and as a number in others",
     "proc kinds(x)\n"
     "  vars k, v, s\n"
     "  s = x\n"
     "  v = 0\n"
     "  for k = 1 while k <= 3{C} step 1\n"
     "  {\n"
     "    if s == \"w\"\n"
     "      v = v + 100\n"
     "    v = v + k + @length(s)\n"
     "  }\n"
     "  return v\n"
     "string proc run\n"
     "  vars r, s\n"
     "  s = \"\"\n"
     "  for r = 1 while r <= 12 step 1\n"
     "  {\n"
     "    s = s ## kinds(r) ## \",\" ## kinds(\"w\") ## \",\"\n"
     "    s = s ## kinds(r / 3) ## \";\"\n"
     "  }\n"
     "  return s\n",
     "9,309,57;9,309,57;9,309,9;9,309,54;9,309,54;9,309,9;9,309,54;9,309,54;9,309,9;12,309,54;12,309,54;12,309,9;", 0,
     0},
    {"a recursive quick sort whose locals are declared after a statement, items compared as texts",
     "global qt[30](6)\n"
     "proc qs(lo, hi)\n"
     "  vars p, i\n"
     "  if lo >= hi\n"
     "    return 0\n"
     "  vars j, t\n"
     "  p = qt[hi]\n"
     "  i = lo - 1\n"
     "  for j = lo while j < hi{C} step 1\n"
     "  {\n"
     "    if qt[j] <= p\n"
     "    {\n"
     "      i = i + 1\n"
     "      t = qt[i]\n"
     "      qt[i] = qt[j]\n"
     "      qt[j] = t\n"
     "    }\n"
     "  }\n"
     "  t = qt[i + 1]\n"
     "  qt[i + 1] = qt[hi]\n"
     "  qt[hi] = t\n"
     "  call qs(lo, i)\n"
     "  call qs(i + 2, hi)\n"
     "  return 0\n"
     "string proc run\n"
     "  vars i, x, s\n"
     "  x = 11\n"
     "  for i = 1 while i <= 30 step 1\n"
     "  {\n"
     "    x = (x * 1103 + 12345) & 1023\n"
     "    qt[i] = \"k\" ## x\n"
     "  }\n"
     "  call qs(1, 30)\n"
     "  s = \"\"\n"
     "  for i = 1 while i <= 30 step 1\n"
     "    s = s ## qt[i] ## \" \"\n"
     "  return s\n",
     "k1022k126k174k206k238k270k299k30k302k315k334k363k366k379k427k443k491k507k62k795k843k859k907k923k926k94k958k971k"
     "987k990",
     0, 0},
};

TEST_F(ZelLoops, LoopsEnteredInNewFramesKeepTheirRounds) {
    for (const KeptRoundsCase& c : kKeptRoundsCases) {
        SCOPED_TRACE(c.what);
        std::string got[2];
        for (const bool expanded : {false, true}) {
            const bool saved = zel_exec_code_arrays(!expanded);
            std::string source = c.source;
            for (size_t at = source.find("{C}"); at != std::string::npos; at = source.find("{C}", at)) {
                source.replace(at, 3, expanded ? " :e" : "");
            }
            publish("global e\n" + source, "keptrounds");
            const unsigned long entries = zel_exec_register_rounds();
            const unsigned long made = zel_exec_register_rounds_made();
            got[expanded] = szel_reported("run");
            if (!expanded && c.made_max != 0) {
                EXPECT_GE(zel_exec_register_rounds() - entries, c.entries_min);
                EXPECT_LE(zel_exec_register_rounds_made() - made, c.made_max);
            }
            zel_exec_code_arrays(saved);
        }
        EXPECT_EQ(got[0], got[1]);
        if (c.want != nullptr) {
            EXPECT_EQ(got[0], std::string(c.want) + "|");
        }
    }
}

}  // namespace
