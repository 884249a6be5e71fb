// The Zel interpreter's speed against Lua 5.4, Python 3 and Tcl on the same
// programs, in one run.
//
// Forty-six workloads: a recursive fib(25) and fib(30) (procedure calls, each with
// an evaluated argument, an if and a return expression); a counted loop of one
// million additions into a variable; a loop of one million calls of a
// three-argument procedure with the loop variable passed straight (as users
// write a call, add3(i, 2, 3)), adding up its values, and the same with an
// expression passed (add3(i + 0, 2, 3)); a loop of one million additions
// into a global variable (gsum = gsum + i); 10,000 calls of a procedure that
// builds a text in 20 rounds (s = s ## "k" ## i ## "=" ## (i * 2) ## ";")
// and gives its length; a loop of one million string appends
// whose text is emptied every 150 characters, so that it stays within a Zel
// variable's 255 bytes; a loop of one million calls of a built-in string
// function (the length of a text); and typical application code: ten passes
// over a 10,000-occurrence array of a screen, each occurrence read from one
// field, built into a text with its number, measured with @length and written
// into another field (the other languages do the same over a list of
// strings). Seven more, written in Zel, Lua and Python (Tcl leaves them
// out): 3M rounds of h = h + 1 / i and t = t + i / 3; a while loop of 3M
// rounds with if / else if on i & 1, i & 2, i & 4; 100,000 binary searches
// (by halving steps) in 1,024 sorted keys of an array; a shell sort of
// 20,000 numbers in an array; 1M calls f1 -> f2 -> f3, each with a local; a
// 30-word text built by ## and split character by character, 5,000 times;
// 10,000 occurrences of a global array written and their lengths read, 10
// passes. Eight more of the kinds users write, in the same three languages:
// a sieve of primes in an array; a procedure that reverses a text by
// characters and returns it; characters counted in a table of two arrays
// (keys searched in order); an insertion sort of words compared as texts; a
// multiplication table joined into texts of numbers padded by substrings; the
// Collatz steps (& and / on a while loop); a gcd by subtraction in a
// procedure that changes its parameters; the words of a text counted by
// substrings and measured with @length. Eight more of everyday kinds that
// none of the loops above was written for: amounts with fractions formatted
// with two decimals ("%10.2 cell = amount") and joined into a line of
// columns; a running average compared with each new number; a bubble sort of
// a global array whose items a procedure swaps; words searched in a text by
// substrings; a matrix multiplied in arrays by i * n + j subscripts; brackets
// matched by push and pop procedures that update a global stack, its top and
// its depth; words split off a text by while loops with text conditions and
// counted in a table keyed by text (a linear search); the digits of numbers
// read from their texts, summed and spelled out by an array of names. Twelve
// more of everyday kinds, written as a second audit: words given a code by an
// if / else if ladder of texts; a recursive quick sort of a global array; day
// numbers turned into dd.mm.yyyy texts by month lengths in an array; a queue
// in a global array with a global head and tail; words trimmed of blanks and
// padded, numbers padded to the left; a string proc whose text is joined in a
// ## chain; loops left by next and break; equal items of two arrays counted by
// nested while loops; a procedure of six parameters and eight locals; numbers
// parsed from a comma-separated text; a histogram in an array and its highest
// bucket; the least and greatest items of an array with ties. Eight more,
// written as a third audit: amounts grouped by thousands in a string proc; words
// scored by a procedure that calls another with text arguments, a loop in
// each; a table in a global array filled by computed subscripts; a state
// machine over the characters of a text; a report line padded by substrings of
// blanks; a recursive merge sort of a global array; numbers turned into texts
// and read back; key=value pairs skipped by while loops whose conditions mix
// && and || on texts and numbers. Every
// language runs the same program, written the way that language writes a
// counted loop, and gives the same answer (the sums of fractions to nine
// digits: Zel stores each as fifteen significant digits).
//
// Every figure is the CPU time of the work alone, taken the same way in each
// language: Zel runs in this process through sm_dzelcall, after its module
// has been loaded once, and is timed by the process's CPU clock
// (CLOCK_PROCESS_CPUTIME_ID); the other languages run as child processes,
// one process per workload and round, and each script reads its own
// process's CPU time before and after the work (Lua's os.clock, Python's
// time.process_time; Tcl, which has no CPU clock, reads the same kernel
// counter from /proc/self/sched), so start-up is left out. The rounds
// alternate the languages (Zel, Lua, Python, Tcl, then the next round), and
// the best time of each is kept. A language whose interpreter is not
// installed is left out of the table.
//
// Usage: zel_bench [rounds] [--zel-only] [--small] [work...]
//   rounds: 3 by default; --zel-only leaves the other languages out (for
//   profiling); --small runs every work with a tenth of its loop count and
//   fib(20) and fib(22) (for instruction counts under a profiler); works:
//   procedure names (fib, add_up, append_loop, length_loop, fields_loop,
//   call_loop, call_expr_loop, global_loop, builder_loop, div_loop,
//   bits_loop, bsearch_loop, shell_sort, chain_loop, split_loop,
//   global_array_loop, text_call_loop, sieve_loop, reverse_loop,
//   char_count_loop, word_sort, table_loop, collatz_loop, gcd_loop,
//   word_count_loop, column_loop, average_loop, bubble_sort, find_loop,
//   matrix_loop, stack_loop, word_table_loop, spell_loop, case_loop,
//   quick_sort, date_loop, queue_loop, pad_loop, tag_loop, exit_loop,
//   pair_loop, locals_loop, csv_loop, hist_loop, minmax_loop, group_loop,
//   score_loop, grid_loop, state_loop, report_loop, merge_sort,
//   convert_loop, mixed_loop) to run only those.
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "sm_field.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"

namespace {

// One row of the table: which procedure runs, with which argument, and the answer that shows it
// ran right. The same name reaches Zel as the start of the call text and the scripts as their
// first argument, so it has to be spelled alike in the module, in the scripts, in tcl_has and in
// expected_of.
struct Workload {
    const char* title;   // the table's row
    const char* name;    // the Zel procedure and the scripts' work name
    long count;          // its argument
    // Compared exactly, except for div_loop. A row that holds 0 here has its answer computed by
    // expected_of from the count, so this field counts just for the names that function does not
    // list. For append_loop it is 1,000,000 mod 150 = 100, the length of the text built since it
    // was last emptied.
    double expected;     // the result every language must give
    // A tenth of count for the loops, such as 100,000 for 1,000,000; the two fib rows use 20 and
    // 22, since the number of calls fib makes grows exponentially with its argument. The arrays of
    // the Zel module are sized for count, so the smaller value fits them as well.
    long small_count;    // the argument and result with --small (profiling)
    // Holds 0 where expected_of computes the answer, like expected. For call_loop the procedure
    // adds 5 to each of the 100,000 numbers, so the sum 5,000,050,000 grows by 500,000 to
    // 5,000,550,000.
    double small_expected;
};

// The order of the rows is the order of the runs and of the printed table. The two fib rows share
// a name, so choosing fib on the command line runs both. A new row needs its procedure in the Zel
// module, in the Lua script with its works table and in the Python script; it needs a Tcl
// procedure or an entry in tcl_has, and literal answers here or a branch in expected_of. Arguments
// must stay within the array sizes the module declares, such as 20,000 for shell_sort and 1,500
// for bubble_sort.
const Workload kWorkloads[] = {
    {"fib(25), recursive procedure calls", "fib", 25, 75025, 20, 6765},
    {"fib(30)", "fib", 30, 832040, 22, 17711},
    {"one million additions in a loop", "add_up", 1000000, 500000500000.0, 100000, 5000050000.0},
    {"one million string appends", "append_loop", 1000000, 100, 100000, 100},
    {"one million calls of a built-in string function", "length_loop", 1000000, 11000000, 100000, 1100000},
    {"ten passes over 10,000 occurrences of fields", "fields_loop", 10000, 0, 1000, 0},
    {"one million calls of a procedure, the loop variable passed straight", "call_loop", 1000000, 500005500000.0,
     100000, 5000550000.0},
    {"one million calls of a procedure, an expression passed", "call_expr_loop", 1000000, 500005500000.0, 100000,
     5000550000.0},
    {"one million additions into a global variable", "global_loop", 1000000, 500000500000.0, 100000,
     5000050000.0},
    {"10,000 calls of a string builder of 20 rounds", "builder_loop", 10000, 0, 1000, 0},
    {"3M rounds of h = h + 1 / i and t = t + i / 3", "div_loop", 3000000, 0, 300000, 0},
    {"a while loop of 3M rounds, if / else if on i & 1, i & 2, i & 4", "bits_loop", 3000000, 0, 300000, 0},
    {"100,000 binary searches in 1,024 sorted keys of an array", "bsearch_loop", 100000, 0, 10000, 0},
    {"a shell sort of an array of 20,000 numbers", "shell_sort", 20000, 0, 2000, 0},
    {"1M calls f1 -> f2 -> f3, each with a local", "chain_loop", 1000000, 0, 100000, 0},
    {"a 30-word text built by ## and split by characters, 5,000 times", "split_loop", 5000, 0, 500, 0},
    {"10,000 occurrences of a global array written, their lengths read, 10 passes", "global_array_loop", 10000,
     0, 1000, 0},
    {"1M calls of a procedure that joins a text into a local and returns its length", "text_call_loop", 1000000,
     0, 100000, 0},
    {"a sieve of the primes up to 300,000 in an array", "sieve_loop", 300000, 0, 30000, 0},
    {"20,000 calls of a procedure that reverses a 36-character text by characters", "reverse_loop", 20000, 0, 2000,
     0},
    {"characters of a 59-character text counted in a table of arrays, 3,000 times", "char_count_loop", 3000, 0, 300,
     0},
    {"an insertion sort of 3,000 words in an array", "word_sort", 3000, 0, 300, 0},
    {"a 12 x 12 multiplication table into texts of padded numbers, 2,000 times", "table_loop", 2000, 0, 200, 0},
    {"the Collatz steps of 1 to 30,000", "collatz_loop", 30000, 0, 3000, 0},
    {"90,000 calls of a procedure that finds a gcd by subtraction", "gcd_loop", 3000, 0, 300, 0},
    {"the words of a 72-character text counted by substrings, 20,000 times", "word_count_loop", 20000, 0, 2000, 0},
    {"8 amounts formatted with two decimals into columns of a line, 20,000 times", "column_loop", 20000, 0, 2000, 0},
    {"a running average of 1M numbers, each compared with it", "average_loop", 1000000, 0, 100000, 0},
    {"a bubble sort of 1,500 numbers in a global array, items swapped by a procedure", "bubble_sort", 1500, 0, 150, 0},
    {"4 words searched by substrings in a 62-character text, 5,000 times", "find_loop", 5000, 0, 500, 0},
    {"a 12 x 12 matrix multiplied in arrays by i * n + j subscripts, 500 times", "matrix_loop", 500, 0, 50, 0},
    {"brackets of a 40-character text matched by push and pop procedures on a global stack, 10,000 times",
     "stack_loop", 10000, 0, 1000, 0},
    {"17 words split off by while loops and counted in a table of texts, 5,000 times", "word_table_loop", 5000, 0,
     500, 0},
    {"the digits of 50,000 numbers read from their texts, summed and spelled out", "spell_loop", 50000, 0, 5000, 0},
    // The answers of the twelve below are those their Lua and Python
    // versions give (both agree, at both sizes).
    {"1M words given a code by an if / else if ladder of 8 texts", "case_loop", 1000000, 7374978, 100000, 737545},
    {"a recursive quick sort of 20,000 numbers in a global array", "quick_sort", 20000, 4370774558327.0, 2000, 43831262783.0},
    {"200,000 day numbers turned into dd.mm.yyyy by month lengths in an array", "date_loop", 200000, 16909779, 20000, 1690744},
    {"a queue of 300 numbers in a global array with a global head and tail, 3,000 times", "queue_loop", 3000, 136350000, 300, 13635000},
    {"6 words trimmed of blanks and padded, 6 numbers padded to the left, 20,000 times", "pad_loop", 20000, 1820000, 2000, 182000},
    {"500,000 calls of a string proc whose text is joined in a ## chain", "tag_loop", 500000, 5388895, 50000, 488894},
    {"50,000 loops of up to 40 rounds left by next and break", "exit_loop", 50000, 6486093, 5000, 648432},
    {"equal items of two 100-item arrays counted by nested while loops, 300 times", "pair_loop", 300, 46866, 30, 4794},
    {"1M calls of a procedure of 6 parameters and 8 locals", "locals_loop", 1000000, 1191572180.0, 100000, 119154316},
    {"14 numbers parsed from a comma-separated text, 30,000 times", "csv_loop", 30000, 127620000, 3000, 12762000},
    {"a histogram of 1M values in 16 buckets of an array, its highest bucket found", "hist_loop", 1000000, 8500101, 100000, 849966},
    {"the least and greatest of 500 items, with ties, 5,000 times", "minmax_loop", 5000, 6606594, 500, 657594},
    // The answers of the eight below are those their Lua and Python versions
    // give (both agree, at both sizes).
    {"100,000 amounts grouped by thousands in a string proc that joins substrings", "group_loop", 100000, 1394855, 10000, 109402},
    {"3,000 rounds of two word scores, each letter counted in a text by a nested procedure", "score_loop", 3000, 195000, 300, 19500},
    {"a 20 x 20 table in a global array filled from its neighbours by computed subscripts, 2,000 times", "grid_loop", 2000, 7084000, 200, 708400},
    {"words, numbers and quoted texts of a 60-character text found by a state machine, 10,000 times", "state_loop", 10000, 95930000, 1000, 9593000},
    {"a report line of 5 names and amounts padded by substrings of blanks, 30,000 times", "report_loop", 30000, 5561985, 3000, 555900},
    {"a recursive merge sort of 20,000 numbers in a global array", "merge_sort", 20000, 4369462575284.0, 2000, 43838688771.0},
    {"100,000 numbers turned into texts, their digits reversed and read back as numbers", "convert_loop", 100000, 211798043765.0, 10000, 6649066846.0},
    {"key=value pairs of a 48-character text skipped by while loops mixing && and || on texts and numbers, 10,000 times", "mixed_loop", 10000, 45305000, 1000, 4530500},
};

// The works that only Zel, Lua and Python are written for (Tcl leaves them out).
bool tcl_has(const char* name) {
    // A name absent from this list counts as written in Tcl, and the Tcl script defines those
    // nine: fib, add_up, append_loop, length_loop, fields_loop, call_loop, call_expr_loop,
    // global_loop and builder_loop. A work added to the other languages alone has to be entered
    // here; otherwise the Tcl child would be started for a procedure it does not have, and its
    // cell would read as failed.
    static const char* const kOthers[] = {"div_loop",   "bits_loop",  "bsearch_loop",     "shell_sort",
                                          "chain_loop", "split_loop", "global_array_loop",
                                          "text_call_loop", "sieve_loop", "reverse_loop",
                                          "char_count_loop", "word_sort", "table_loop", "collatz_loop",
                                          "gcd_loop", "word_count_loop", "column_loop", "average_loop",
                                          "bubble_sort", "find_loop", "matrix_loop", "stack_loop",
                                          "word_table_loop", "spell_loop", "case_loop", "quick_sort", "date_loop", "queue_loop", "pad_loop", "tag_loop", "exit_loop", "pair_loop", "locals_loop", "csv_loop", "hist_loop", "minmax_loop",
                                          "group_loop", "score_loop", "grid_loop", "state_loop", "report_loop",
                                          "merge_sort", "convert_loop", "mixed_loop"};
    // A linear search is enough: it runs between the measurements, not inside them, so its cost
    // does not reach the figures.
    for (const char* other : kOthers) {
        // Making a std::string compares the characters. Two const char pointers compared with ==
        // would compare addresses, which need not be equal for equal names.
        if (std::string(other) == name) return false;
    }
    // Reached when no entry matches: main then starts the Tcl script for the work and prints its
    // time and ratio instead of two dashes.
    return true;
}

// The array-and-fields work: passes over the occurrences.
constexpr int kFieldPasses = 10;
// The string builder's rounds per call.
constexpr int kBuilderRounds = 20;

// The text of occurrence i of the array read (the field "name"; the list the
// other languages read).
std::string item_text(long i) { return "item" + std::to_string(i); }

// What fields_loop gives over count occurrences: every pass adds the length
// of "item<i>-<i>" for each occurrence.
double fields_expected(long count) {
    // The lengths are whole numbers and their sum stays far below 2 to the power 53, so the double
    // holds it exactly and result_agrees can compare with ==.
    double total = 0;
    // Adds the name read, the dash and the digits of i. Occurrence 7 gives "item7-7", 5 + 1 + 1 =
    // 7 characters; occurrence 10 gives "item10-10", 6 + 1 + 2 = 9. Over 10,000 occurrences this
    // comes to 127,788.
    for (long i = 1; i <= count; ++i) total += static_cast<double>(item_text(i).size() + 1 + std::to_string(i).size());
    // The passes add equal amounts because the loop reads from name and writes into code, so
    // nothing it writes is read back. The factor has to match the literal 10 in the pass loops of
    // the module and the scripts: 127,788 * 10 = 1,277,880.
    return total * kFieldPasses;
}

// Loaded once by main through sm_zelpublic; the workloads then call its procedures by name. Arrays
// are declared for the full count, as f[300000](1) for the sieve, so a larger count needs a larger
// declaration. Subscripts and substring positions start at 1. Division keeps fractions, so a mask
// makes the operand divisible first: x & 3584 leaves a multiple of 512, and / 512 + 1 gives 1 to
// 8. Helpers such as push, pop, swap, qsort and msort work on globals that their calling work
// declares and fills.
const char kZelModule[] =
    "proc fib(n)\n"
    "  if n < 2\n"
    "    return n\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "\n"
    "double proc add_up(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + i\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc append_loop(count)\n"
    "  vars i, k, s\n"
    "  s = \"\"\n"
    "  k = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    s = s ## \"x\"\n"
    "    k = k + 1\n"
    "    if k == 150\n"
    "    {\n"
    "      s = \"\"\n"
    "      k = 0\n"
    "    }\n"
    "  }\n"
    "  return @length(s)\n"
    "\n"
    "double proc length_loop(count)\n"
    "  vars i, total, s\n"
    "  s = \"hello world\"\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + @length(s)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc fields_loop(count)\n"
    "  vars i, pass, total, s(60)\n"
    "  total = 0\n"
    "  for pass = 1 while pass <= 10 step 1\n"
    "  {\n"
    "    for i = 1 while i <= count step 1\n"
    "    {\n"
    "      s = name[i] ## \"-\" ## i\n"
    "      total = total + @length(s)\n"
    "      code[i] = s\n"
    "    }\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc add3(a, b, c)\n"
    "  return a + b + c\n"
    "\n"
    "double proc call_loop(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + add3(i, 2, 3)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc call_expr_loop(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + add3(i + 0, 2, 3)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc global_loop(count)\n"
    "  vars i\n"
    "  global gsum\n"
    "  gsum = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    gsum = gsum + i\n"
    "  }\n"
    "  return gsum\n"
    "\n"
    "proc build\n"
    "  vars i, s\n"
    "  s = \"\"\n"
    "  for i = 1 while i <= 20 step 1\n"
    "  {\n"
    "    s = s ## \"k\" ## i ## \"=\" ## (i * 2) ## \";\"\n"
    "  }\n"
    "  return @length(s)\n"
    "\n"
    "double proc builder_loop(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + build()\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc div_loop(count)\n"
    "  vars i, h, t\n"
    "  h = 0\n"
    "  t = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    h = h + 1 / i\n"
    "    t = t + i / 3\n"
    "  }\n"
    "  return h + t\n"
    "\n"
    "double proc bits_loop(count)\n"
    "  vars i, a, b, c, d\n"
    "  i = 0\n"
    "  a = 0\n"
    "  b = 0\n"
    "  c = 0\n"
    "  d = 0\n"
    "  while i < count\n"
    "  {\n"
    "    i = i + 1\n"
    "    if i & 1\n"
    "      a = a + 1\n"
    "    else if i & 2\n"
    "      b = b + 1\n"
    "    else if i & 4\n"
    "      c = c + 1\n"
    "    else\n"
    "      d = d + 1\n"
    "  }\n"
    "  return a + 2 * b + 3 * c + 4 * d\n"
    "\n"
    "double proc bsearch_loop(count)\n"
    "  vars keys[1024], k, s, pos, half, target, total\n"
    "  for k = 1 while k <= 1024 step 1\n"
    "    keys[k] = k * 3\n"
    "  total = 0\n"
    "  target = 0\n"
    "  for s = 1 while s <= count step 1\n"
    "  {\n"
    "    target = target + 7\n"
    "    if target > 3072\n"
    "      target = target - 3072\n"
    "    pos = 0\n"
    "    half = 512\n"
    "    while half >= 1\n"
    "    {\n"
    "      if keys[pos + half] < target\n"
    "        pos = pos + half\n"
    "      half = half / 2\n"
    "    }\n"
    "    total = total + pos\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc shell_sort(count)\n"
    "  vars a[20000](12), i, j, v, gap, x, total\n"
    "  x = 1\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    a[i] = x\n"
    "  }\n"
    "  gap = 1\n"
    "  while gap < count / 3\n"
    "    gap = gap * 3 + 1\n"
    "  while gap >= 1\n"
    "  {\n"
    "    for i = gap + 1 while i <= count step 1\n"
    "    {\n"
    "      v = a[i]\n"
    "      j = i\n"
    "      while j > gap\n"
    "      {\n"
    "        if a[j - gap] <= v\n"
    "          break\n"
    "        a[j] = a[j - gap]\n"
    "        j = j - gap\n"
    "      }\n"
    "      a[j] = v\n"
    "    }\n"
    "    gap = (gap - 1) / 3\n"
    "  }\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + a[i] * i\n"
    "  return total\n"
    "\n"
    "proc f3(x)\n"
    "  vars y\n"
    "  y = x + 1\n"
    "  return y\n"
    "\n"
    "proc f2(x)\n"
    "  vars y\n"
    "  y = f3(x) + 1\n"
    "  return y\n"
    "\n"
    "proc f1(x)\n"
    "  vars y\n"
    "  y = f2(x) + 1\n"
    "  return y\n"
    "\n"
    "double proc chain_loop(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    total = total + f1(i)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc split_loop(count)\n"
    "  vars r, k, i, line, c, tok, words, total\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    line = \"\"\n"
    "    for k = 1 while k <= 30 step 1\n"
    "      line = line ## \"w\" ## k ## \",\"\n"
    "    words = 0\n"
    "    tok = \"\"\n"
    "    for i = 1 while i <= @length(line) step 1\n"
    "    {\n"
    "      c = line(i, 1)\n"
    "      if c == \",\"\n"
    "      {\n"
    "        words = words + 1\n"
    "        total = total + @length(tok)\n"
    "        tok = \"\"\n"
    "      }\n"
    "      else\n"
    "        tok = tok ## c\n"
    "    }\n"
    "    total = total + words\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc global_array_loop(count)\n"
    "  vars pass, i, total\n"
    "  global garr[10000]\n"
    "  total = 0\n"
    "  for pass = 1 while pass <= 10 step 1\n"
    "  {\n"
    "    for i = 1 while i <= count step 1\n"
    "      garr[i] = \"v\" ## i\n"
    "    for i = 1 while i <= count step 1\n"
    "      total = total + @length(garr[i])\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc name_length(x)\n"
    "  vars s\n"
    "  s = \"n\" ## x\n"
    "  return @length(s)\n"
    "\n"
    "double proc text_call_loop(count)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + name_length(i)\n"
    "  return total\n"
    "\n"
    "double proc sieve_loop(count)\n"
    "  vars f[300000](1), i, j, primes\n"
    "  for i = 1 while i <= count step 1\n"
    "    f[i] = 0\n"
    "  primes = 0\n"
    "  for i = 2 while i <= count step 1\n"
    "  {\n"
    "    if f[i] == 0\n"
    "    {\n"
    "      primes = primes + 1\n"
    "      for j = i * i while j <= count step i\n"
    "        f[j] = 1\n"
    "    }\n"
    "  }\n"
    "  return primes\n"
    "\n"
    "string proc reversed(s)\n"
    "  vars i, r\n"
    "  r = \"\"\n"
    "  for i = @length(s) while i >= 1 step -1\n"
    "    r = r ## s(i, 1)\n"
    "  return r\n"
    "\n"
    "double proc reverse_loop(count)\n"
    "  vars k, line, t, total\n"
    "  line = \"abcdefghijklmnopqrstuvwxyzabcdefghij\"\n"
    "  total = 0\n"
    "  for k = 1 while k <= count step 1\n"
    "  {\n"
    "    line = line(2, 35) ## line(1, 1)\n"
    "    t = reversed(line)\n"
    "    if t(1, 1) == \"a\"\n"
    "      total = total + 100\n"
    "    total = total + @length(t)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc char_count_loop(count)\n"
    "  vars r, i, k, c, n, found, keys[64](1), counts[64], text, total\n"
    "  text = \"thequickbrownfoxjumpsoverthelazydogwhilethesleepycatwatches\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    n = 0\n"
    "    for i = 1 while i <= @length(text) step 1\n"
    "    {\n"
    "      c = text(i, 1)\n"
    "      found = 0\n"
    "      for k = 1 while k <= n step 1\n"
    "      {\n"
    "        if keys[k] == c\n"
    "        {\n"
    "          counts[k] = counts[k] + 1\n"
    "          found = 1\n"
    "          break\n"
    "        }\n"
    "      }\n"
    "      if found == 0\n"
    "      {\n"
    "        n = n + 1\n"
    "        keys[n] = c\n"
    "        counts[n] = 1\n"
    "      }\n"
    "    }\n"
    "    for k = 1 while k <= n step 1\n"
    "      total = total + counts[k] * k\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc word_sort(count)\n"
    "  vars w[5000](8), alpha, x, i, j, k, size, v, word, total\n"
    "  alpha = \"etoshrdlucmgwypb\"\n"
    "  x = 1\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    word = \"\"\n"
    "    size = 2 + (x & 1536) / 512\n"
    "    for k = 1 while k <= size step 1\n"
    "    {\n"
    "      x = (x * 1103 + 12345) & 32767\n"
    "      word = word ## alpha((x & 240) / 16 + 1, 1)\n"
    "    }\n"
    "    w[i] = word\n"
    "  }\n"
    "  for i = 2 while i <= count step 1\n"
    "  {\n"
    "    v = w[i]\n"
    "    j = i - 1\n"
    "    while j >= 1\n"
    "    {\n"
    "      if w[j] <= v\n"
    "        break\n"
    "      w[j + 1] = w[j]\n"
    "      j = j - 1\n"
    "    }\n"
    "    w[j + 1] = v\n"
    "  }\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + @length(w[i]) * i\n"
    "  return total\n"
    "\n"
    "double proc table_loop(count)\n"
    "  vars r, i, j, p, row, total\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    for i = 1 while i <= 12 step 1\n"
    "    {\n"
    "      row = \"\"\n"
    "      for j = 1 while j <= 12 step 1\n"
    "      {\n"
    "        p = \"00\" ## (i * j)\n"
    "        row = row ## p(@length(p) - 2, 3) ## \",\"\n"
    "      }\n"
    "      if row(1, 4) == \"007,\"\n"
    "        total = total + 1000\n"
    "      total = total + @length(row)\n"
    "    }\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc collatz_loop(count)\n"
    "  vars n, x, steps, total\n"
    "  total = 0\n"
    "  for n = 1 while n <= count step 1\n"
    "  {\n"
    "    x = n\n"
    "    steps = 0\n"
    "    while x != 1\n"
    "    {\n"
    "      if x & 1\n"
    "        x = 3 * x + 1\n"
    "      else\n"
    "        x = x / 2\n"
    "      steps = steps + 1\n"
    "    }\n"
    "    total = total + steps\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc gcd(a, b)\n"
    "  while a != b\n"
    "  {\n"
    "    if a > b\n"
    "      a = a - b\n"
    "    else\n"
    "      b = b - a\n"
    "  }\n"
    "  return a\n"
    "\n"
    "double proc gcd_loop(count)\n"
    "  vars i, j, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    for j = 1 while j <= 30 step 1\n"
    "      total = total + gcd(i, j * 7)\n"
    "  return total\n"
    "\n"
    "double proc word_count_loop(count)\n"
    "  vars r, i, start, text, w, words, total\n"
    "  text = \"the quick brown fox jumps over the lazy dog  and runs far away from home\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    words = 0\n"
    "    start = 0\n"
    "    for i = 1 while i <= @length(text) step 1\n"
    "    {\n"
    "      if text(i, 1) == \" \"\n"
    "      {\n"
    "        if start > 0\n"
    "        {\n"
    "          w = text(start, i - start)\n"
    "          words = words + 1\n"
    "          total = total + @length(w)\n"
    "          start = 0\n"
    "        }\n"
    "      }\n"
    "      else if start == 0\n"
    "        start = i\n"
    "    }\n"
    "    if start > 0\n"
    "    {\n"
    "      words = words + 1\n"
    "      total = total + @length(text) - start + 1\n"
    "    }\n"
    "    total = total + words\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc column_loop(count)\n"
    "  vars r, i, price, qty, amount, sum, cell, row, total\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    row = \"\"\n"
    "    sum = 0\n"
    "    for i = 1 while i <= 8 step 1\n"
    "    {\n"
    "      price = (i * 37 + r) / 7\n"
    "      qty = i + 2\n"
    "      amount = price * qty\n"
    "      sum = sum + amount\n"
    "      %10.2 cell = amount\n"
    "      row = row ## cell ## \"|\"\n"
    "      if cell(9, 2) == \"00\"\n"
    "        total = total + 1000\n"
    "    }\n"
    "    %.2 cell = sum\n"
    "    row = row ## cell\n"
    "    total = total + @length(row)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc average_loop(count)\n"
    "  vars i, x, sum, avg, above, below, high\n"
    "  x = 1\n"
    "  sum = 0\n"
    "  above = 0\n"
    "  below = 0\n"
    "  high = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    sum = sum + x\n"
    "    avg = sum / i\n"
    "    if x > avg\n"
    "      above = above + 1\n"
    "    else if x < avg\n"
    "      below = below + 1\n"
    "    if avg > 16000\n"
    "      high = high + 1\n"
    "  }\n"
    "  return above * 3 + below * 2 + high\n"
    "\n"
    "proc swap(i, j)\n"
    "  vars t\n"
    "  t = nums[i]\n"
    "  nums[i] = nums[j]\n"
    "  nums[j] = t\n"
    "\n"
    "double proc bubble_sort(count)\n"
    "  vars i, j, x, swapped, swaps, total\n"
    "  global nums[1500](8)\n"
    "  x = 1\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    nums[i] = x\n"
    "  }\n"
    "  swaps = 0\n"
    "  for i = count while i >= 2 step -1\n"
    "  {\n"
    "    swapped = 0\n"
    "    for j = 1 while j < i step 1\n"
    "    {\n"
    "      if nums[j] > nums[j + 1]\n"
    "      {\n"
    "        call swap(j, j + 1)\n"
    "        swapped = swapped + 1\n"
    "      }\n"
    "    }\n"
    "    swaps = swaps + swapped\n"
    "    if swapped == 0\n"
    "      break\n"
    "  }\n"
    "  total = swaps\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + nums[i] * i\n"
    "  return total\n"
    "\n"
    "double proc find_loop(count)\n"
    "  vars words[4](8) = {\"sea\", \"shore\", \"gulls\", \"shark\"}\n"
    "  vars r, k, i, n, last, w, first, found, text, total\n"
    "  text = \"she sells sea shells by the sea shore while the sea gulls call\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    for k = 1 while k <= 4 step 1\n"
    "    {\n"
    "      w = words[k]\n"
    "      n = @length(w)\n"
    "      last = @length(text) - n + 1\n"
    "      first = 0\n"
    "      found = 0\n"
    "      for i = 1 while i <= last step 1\n"
    "      {\n"
    "        if text(i, n) == w\n"
    "        {\n"
    "          if first == 0\n"
    "            first = i\n"
    "          found = found + 1\n"
    "        }\n"
    "      }\n"
    "      total = total + first + found * 100\n"
    "    }\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc matrix_loop(count)\n"
    "  vars a[144], b[144], c[144], n, i, j, k, s, r, total\n"
    "  n = 12\n"
    "  for i = 0 while i < n step 1\n"
    "    for j = 0 while j < n step 1\n"
    "    {\n"
    "      a[i * n + j + 1] = (i * 3 + j * 5) & 15\n"
    "      b[i * n + j + 1] = ((i * 7 + j) & 15) - 4\n"
    "    }\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    a[1] = r\n"
    "    for i = 0 while i < n step 1\n"
    "      for j = 0 while j < n step 1\n"
    "      {\n"
    "        s = 0\n"
    "        for k = 0 while k < n step 1\n"
    "          s = s + a[i * n + k + 1] * b[k * n + j + 1]\n"
    "        c[i * n + j + 1] = s\n"
    "      }\n"
    "    for i = 0 while i < n step 1\n"
    "      total = total + c[i * n + i + 1]\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc push(c)\n"
    "  top = top + 1\n"
    "  stack[top] = c\n"
    "  if top > deepest\n"
    "    deepest = top\n"
    "  return top\n"
    "\n"
    "string proc pop\n"
    "  vars c\n"
    "  if top == 0\n"
    "    return \"\"\n"
    "  c = stack[top]\n"
    "  top = top - 1\n"
    "  return c\n"
    "\n"
    "double proc stack_loop(count)\n"
    "  vars r, i, c, o, text, bad, total\n"
    "  global stack[64](1), top, deepest\n"
    "  text = \"{[()()]}(([]){})[{}](){[(])}[[(({}))]]((\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    top = 0\n"
    "    deepest = 0\n"
    "    bad = 0\n"
    "    for i = 1 while i <= @length(text) step 1\n"
    "    {\n"
    "      c = text(i, 1)\n"
    "      if c == \"(\" || c == \"[\" || c == \"{\"\n"
    "        call push(c)\n"
    "      else\n"
    "      {\n"
    "        o = pop()\n"
    "        if o ## c != \"()\" && o ## c != \"[]\" && o ## c != \"{}\"\n"
    "          bad = bad + 1\n"
    "      }\n"
    "    }\n"
    "    total = total + deepest * 100 + bad * 10 + top\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc word_table_loop(count)\n"
    "  vars r, k, n, i, found, rest, w, keys[32](12), counts[32], text, total\n"
    "  text = \"the cat and the dog and the bird saw the cat run to the dog and the bird\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    n = 0\n"
    "    rest = text\n"
    "    while rest != \"\"\n"
    "    {\n"
    "      i = 1\n"
    "      while i <= @length(rest) && rest(i, 1) != \" \"\n"
    "        i = i + 1\n"
    "      w = rest(1, i - 1)\n"
    "      rest = rest(i + 1)\n"
    "      found = 0\n"
    "      for k = 1 while k <= n step 1\n"
    "      {\n"
    "        if keys[k] == w\n"
    "        {\n"
    "          counts[k] = counts[k] + 1\n"
    "          found = 1\n"
    "          break\n"
    "        }\n"
    "      }\n"
    "      if found == 0\n"
    "      {\n"
    "        n = n + 1\n"
    "        keys[n] = w\n"
    "        counts[n] = 1\n"
    "      }\n"
    "    }\n"
    "    for k = 1 while k <= n step 1\n"
    "      total = total + counts[k] * k + @length(keys[k])\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc spell_loop(count)\n"
    "  vars names[10](5) = {\"zero\", \"one\", \"two\", \"three\", \"four\", \"five\", \"six\", \"seven\", \"eight\", \"nine\"}\n"
    "  vars n, s, k, d, words, sum, total\n"
    "  total = 0\n"
    "  for n = 1 while n <= count step 1\n"
    "  {\n"
    "    s = n * 7919\n"
    "    words = \"\"\n"
    "    sum = 0\n"
    "    for k = 1 while k <= @length(s) step 1\n"
    "    {\n"
    "      d = s(k, 1)\n"
    "      sum = sum + d\n"
    "      words = words ## names[d + 1] ## \"-\"\n"
    "    }\n"
    "    total = total + sum * 100 + @length(words)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc case_loop(count)\n"
    "  vars cmds[8](8) = {\"open\", \"close\", \"read\", \"write\", \"seek\", \"flush\", \"stat\", \"sync\"}\n"
    "  vars i, x, w, code, total\n"
    "  x = 1\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    w = cmds[(x & 3584) / 512 + 1]\n"
    "    if w == \"open\"\n"
    "      code = 1\n"
    "    else if w == \"close\"\n"
    "      code = 2\n"
    "    else if w == \"read\"\n"
    "      code = 3\n"
    "    else if w == \"write\"\n"
    "      code = 5\n"
    "    else if w == \"seek\"\n"
    "      code = 7\n"
    "    else if w == \"flush\"\n"
    "      code = 11\n"
    "    else if w == \"stat\"\n"
    "      code = 13\n"
    "    else\n"
    "      code = 17\n"
    "    total = total + code\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc qsort(lo, hi)\n"
    "  vars p, i, j, t\n"
    "  if lo >= hi\n"
    "    return 0\n"
    "  p = qa[hi]\n"
    "  i = lo - 1\n"
    "  for j = lo while j < hi step 1\n"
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
    "  call qsort(lo, i)\n"
    "  call qsort(i + 2, hi)\n"
    "  return 0\n"
    "\n"
    "double proc quick_sort(count)\n"
    "  vars i, x, total\n"
    "  global qa[20000](8)\n"
    "  x = 1\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    qa[i] = x\n"
    "  }\n"
    "  call qsort(1, count)\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + qa[i] * i\n"
    "  return total\n"
    "\n"
    "double proc date_loop(count)\n"
    "  vars mdays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}\n"
    "  vars n, y, m, d, dd, mm, s, total\n"
    "  total = 0\n"
    "  for n = 1 while n <= count step 1\n"
    "  {\n"
    "    y = 2000 + (n & 15)\n"
    "    d = ((n * 7) & 255) + 1\n"
    "    m = 1\n"
    "    while d > mdays[m]\n"
    "    {\n"
    "      d = d - mdays[m]\n"
    "      m = m + 1\n"
    "    }\n"
    "    dd = \"0\" ## d\n"
    "    mm = \"0\" ## m\n"
    "    s = dd(@length(dd) - 1, 2) ## \".\" ## mm(@length(mm) - 1, 2) ## \".\" ## y\n"
    "    if s(1, 2) == \"01\"\n"
    "      total = total + 100\n"
    "    total = total + @length(s) + m * d\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc queue_loop(count)\n"
    "  vars r, x, total\n"
    "  global queue[512](8), qhead, qtail\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    qhead = 1\n"
    "    qtail = 1\n"
    "    queue[1] = 1\n"
    "    while qhead <= qtail\n"
    "    {\n"
    "      x = queue[qhead]\n"
    "      qhead = qhead + 1\n"
    "      total = total + x\n"
    "      if x * 2 <= 300\n"
    "      {\n"
    "        qtail = qtail + 1\n"
    "        queue[qtail] = x * 2\n"
    "      }\n"
    "      if x * 2 + 1 <= 300\n"
    "      {\n"
    "        qtail = qtail + 1\n"
    "        queue[qtail] = x * 2 + 1\n"
    "      }\n"
    "    }\n"
    "    total = total + qtail\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc pad_loop(count)\n"
    "  vars items[6](12) = {\"  apple\", \"pear\", \" fig\", \"plum\", \"   kiwi\", \"lime\"}\n"
    "  vars r, k, s, num, line, total\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    line = \"\"\n"
    "    for k = 1 while k <= 6 step 1\n"
    "    {\n"
    "      s = items[k] ## \"  \"\n"
    "      while s(1, 1) == \" \"\n"
    "        s = s(2)\n"
    "      while s(@length(s), 1) == \" \"\n"
    "        s = s(1, @length(s) - 1)\n"
    "      while @length(s) < 8\n"
    "        s = s ## \".\"\n"
    "      num = (r & 255) + k\n"
    "      while @length(num) < 5\n"
    "        num = \" \" ## num\n"
    "      line = line ## \"[\" ## s ## \"]\" ## num\n"
    "    }\n"
    "    if line(2, 5) == \"apple\"\n"
    "      total = total + 1\n"
    "    total = total + @length(line)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "string proc tag(name, n)\n"
    "  return \"<\" ## name ## \"=\" ## n ## \">\"\n"
    "\n"
    "double proc tag_loop(count)\n"
    "  vars i, line, total\n"
    "  line = \"\"\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    line = line ## tag(\"k\", i) ## \";\"\n"
    "    if @length(line) > 200\n"
    "    {\n"
    "      total = total + @length(line)\n"
    "      line = \"\"\n"
    "    }\n"
    "  }\n"
    "  return total + @length(line)\n"
    "\n"
    "double proc exit_loop(count)\n"
    "  vars r, j, x, s, total\n"
    "  x = 1\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    s = 0\n"
    "    for j = 1 while j <= 40 step 1\n"
    "    {\n"
    "      x = (x * 1103 + 12345) & 32767\n"
    "      if (x & 1792) == 0\n"
    "        next\n"
    "      if x > 32000\n"
    "        break\n"
    "      s = s + (x & 15)\n"
    "    }\n"
    "    total = total + s + j\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc pair_loop(count)\n"
    "  vars a[100], b[100], r, i, j, x, n, total\n"
    "  x = 7\n"
    "  for i = 1 while i <= 100 step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    a[i] = (x & 16128) / 256\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    b[i] = (x & 16128) / 256\n"
    "  }\n"
    "  total = 0\n"
    "  r = 1\n"
    "  while r <= count\n"
    "  {\n"
    "    a[(r & 63) + 1] = r & 63\n"
    "    n = 0\n"
    "    i = 1\n"
    "    while i <= 100\n"
    "    {\n"
    "      j = 1\n"
    "      while j <= 100\n"
    "      {\n"
    "        if a[i] == b[j]\n"
    "          n = n + 1\n"
    "        j = j + 1\n"
    "      }\n"
    "      i = i + 1\n"
    "    }\n"
    "    total = total + n\n"
    "    r = r + 1\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc score(p1, p2, p3, p4, p5, p6)\n"
    "  vars s, d, m, lo, hi, mid, w, k\n"
    "  s = p1 + p2 + p3\n"
    "  d = p4 - p5\n"
    "  if d < 0\n"
    "    d = 0 - d\n"
    "  m = p6 * 2\n"
    "  lo = p1\n"
    "  if p2 < lo\n"
    "    lo = p2\n"
    "  hi = p3\n"
    "  if p4 > hi\n"
    "    hi = p4\n"
    "  mid = (lo + hi) & 1023\n"
    "  w = s * 3 + d - m\n"
    "  k = w + mid + hi - lo\n"
    "  return k\n"
    "\n"
    "double proc locals_loop(count)\n"
    "  vars i, x, total\n"
    "  x = 1\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    total = total + score(x & 255, i & 127, x & 63, i & 31, x & 1023, 7)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc csv_loop(count)\n"
    "  vars r, i, c, num, sum, n, text, total\n"
    "  text = \"12,7,305,44,9,1000,63,2,81,550,17,3,2048,99\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    sum = 0\n"
    "    n = 0\n"
    "    num = 0\n"
    "    for i = 1 while i <= @length(text) step 1\n"
    "    {\n"
    "      c = text(i, 1)\n"
    "      if c == \",\"\n"
    "      {\n"
    "        sum = sum + num\n"
    "        n = n + 1\n"
    "        num = 0\n"
    "      }\n"
    "      else\n"
    "        num = num * 10 + c\n"
    "    }\n"
    "    sum = sum + num\n"
    "    n = n + 1\n"
    "    total = total + sum + n\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc hist_loop(count)\n"
    "  vars hist[16], i, x, k, best, total\n"
    "  for k = 1 while k <= 16 step 1\n"
    "    hist[k] = 0\n"
    "  x = 1\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    k = (x & 15360) / 1024 + 1\n"
    "    hist[k] = hist[k] + 1\n"
    "  }\n"
    "  best = 1\n"
    "  total = 0\n"
    "  for k = 1 while k <= 16 step 1\n"
    "  {\n"
    "    if hist[k] > hist[best]\n"
    "      best = k\n"
    "    total = total + hist[k] * k\n"
    "  }\n"
    "  return total + best\n"
    "\n"
    "double proc minmax_loop(count)\n"
    "  vars v[500], r, i, x, lo, hi, lopos, hipos, ties, total\n"
    "  x = 1\n"
    "  for i = 1 while i <= 500 step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    v[i] = (x & 32640) / 128\n"
    "  }\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    v[(r & 255) + 1] = r & 255\n"
    "    lo = v[1]\n"
    "    hi = v[1]\n"
    "    lopos = 1\n"
    "    hipos = 1\n"
    "    ties = 0\n"
    "    for i = 2 while i <= 500 step 1\n"
    "    {\n"
    "      if v[i] <= lo\n"
    "      {\n"
    "        lo = v[i]\n"
    "        lopos = i\n"
    "      }\n"
    "      if v[i] > hi\n"
    "      {\n"
    "        hi = v[i]\n"
    "        hipos = i\n"
    "        ties = 0\n"
    "      }\n"
    "      else if v[i] == hi\n"
    "        ties = ties + 1\n"
    "    }\n"
    "    total = total + lo + hi * 3 + lopos + hipos + ties\n"
    "  }\n"
    "  return total\n"
    "\n"
    "string proc grouped(n)\n"
    "  vars s, r, i\n"
    "  s = \"\" ## n\n"
    "  r = \"\"\n"
    "  i = @length(s)\n"
    "  while i > 3\n"
    "  {\n"
    "    r = \",\" ## s(i - 2, 3) ## r\n"
    "    i = i - 3\n"
    "  }\n"
    "  return s(1, i) ## r\n"
    "\n"
    "double proc group_loop(count)\n"
    "  vars k, x, t, total\n"
    "  x = 1\n"
    "  total = 0\n"
    "  for k = 1 while k <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    t = grouped(x * k)\n"
    "    if t(2, 1) == \",\"\n"
    "      total = total + 7\n"
    "    total = total + @length(t)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc occurs(s, c)\n"
    "  vars i, n\n"
    "  n = 0\n"
    "  for i = 1 while i <= @length(s) step 1\n"
    "  {\n"
    "    if s(i, 1) == c\n"
    "      n = n + 1\n"
    "  }\n"
    "  return n\n"
    "\n"
    "proc word_score(w, letters)\n"
    "  vars i, total\n"
    "  total = 0\n"
    "  for i = 1 while i <= @length(w) step 1\n"
    "    total = total + occurs(letters, w(i, 1)) * i\n"
    "  return total\n"
    "\n"
    "double proc score_loop(count)\n"
    "  vars words[6](10) = {\"database\", \"form\", \"field\", \"record\", \"screen\", \"report\"}\n"
    "  vars r, total\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "    total = total + word_score(words[(r & 3) + 1], \"the quick brown fox jumps over the lazy dog\") + word_score(words[6 - (r & 1)], \"pack my box with five dozen liquor jugs\")\n"
    "  return total\n"
    "\n"
    "double proc grid_loop(count)\n"
    "  vars p, r, c, n, total\n"
    "  global grid[400](8)\n"
    "  n = 20\n"
    "  total = 0\n"
    "  for p = 1 while p <= count step 1\n"
    "  {\n"
    "    for c = 1 while c <= n step 1\n"
    "      grid[c] = (p + c) & 7\n"
    "    for r = 2 while r <= n step 1\n"
    "    {\n"
    "      grid[(r - 1) * n + 1] = (p + r) & 3\n"
    "      for c = 2 while c <= n step 1\n"
    "        grid[(r - 1) * n + c] = (grid[(r - 2) * n + c] + grid[(r - 1) * n + c - 1] + grid[(r - 2) * n + c - 1]) & 4095\n"
    "    }\n"
    "    total = total + grid[n * n] + grid[(n / 2) * n + n / 2]\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc state_loop(count)\n"
    "  vars r, i, c, st, words, nums, quoted, val, text, total\n"
    "  text = \"name #big box# 12 qty 305 7 #a b c# x9 77 end 4096 #q# zz 5\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    st = 0\n"
    "    words = 0\n"
    "    nums = 0\n"
    "    quoted = 0\n"
    "    val = 0\n"
    "    for i = 1 while i <= @length(text) step 1\n"
    "    {\n"
    "      c = text(i, 1)\n"
    "      if st == 3\n"
    "      {\n"
    "        if c == \"#\"\n"
    "          st = 0\n"
    "        else\n"
    "          quoted = quoted + 1\n"
    "      }\n"
    "      else if c == \"#\"\n"
    "        st = 3\n"
    "      else if text(i, 1) == \" \"\n"
    "      {\n"
    "        if st == 2\n"
    "          nums = nums + val\n"
    "        st = 0\n"
    "      }\n"
    "      else if st == 0\n"
    "      {\n"
    "        if c >= \"0\" && c <= \"9\"\n"
    "        {\n"
    "          st = 2\n"
    "          val = c\n"
    "        }\n"
    "        else\n"
    "        {\n"
    "          st = 1\n"
    "          words = words + 1\n"
    "        }\n"
    "      }\n"
    "      else if st == 2\n"
    "        val = val * 10 + c\n"
    "    }\n"
    "    if st == 2\n"
    "      nums = nums + val\n"
    "    total = total + words * 1000 + nums + quoted * 7\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc report_loop(count)\n"
    "  vars names[5](10) = {\"bolts\", \"nuts\", \"washers\", \"screws\", \"pins\"}\n"
    "  vars r, k, q, word, cell, line, blanks, total\n"
    "  blanks = \"            |\"\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    line = \"\"\n"
    "    for k = 1 while k <= 5 step 1\n"
    "    {\n"
    "      word = names[k]\n"
    "      q = (r * k * 37) & 4095\n"
    "      cell = blanks(1, 12) ## q\n"
    "      line = line ## word ## blanks(1, 10 - @length(word)) ## cell(@length(cell) - 5, 6) ## \"|\"\n"
    "    }\n"
    "    if line(16, 1) == \"0\"\n"
    "      total = total + 1000\n"
    "    if line(16, 1) == line(33, 1)\n"
    "      total = total + 3\n"
    "    total = total + @length(line)\n"
    "  }\n"
    "  return total\n"
    "\n"
    "proc msort(lo, hi)\n"
    "  vars mid, i, j, k\n"
    "  if hi - lo < 1\n"
    "    return 0\n"
    "  mid = lo + (hi - lo - ((hi - lo) & 1)) / 2\n"
    "  call msort(lo, mid)\n"
    "  call msort(mid + 1, hi)\n"
    "  i = lo\n"
    "  j = mid + 1\n"
    "  k = lo\n"
    "  while i <= mid && j <= hi\n"
    "  {\n"
    "    if ma[i] <= ma[j]\n"
    "    {\n"
    "      mt[k] = ma[i]\n"
    "      i = i + 1\n"
    "    }\n"
    "    else\n"
    "    {\n"
    "      mt[k] = ma[j]\n"
    "      j = j + 1\n"
    "    }\n"
    "    k = k + 1\n"
    "  }\n"
    "  while i <= mid\n"
    "  {\n"
    "    mt[k] = ma[i]\n"
    "    i = i + 1\n"
    "    k = k + 1\n"
    "  }\n"
    "  while j <= hi\n"
    "  {\n"
    "    mt[k] = ma[j]\n"
    "    j = j + 1\n"
    "    k = k + 1\n"
    "  }\n"
    "  for k = lo while k <= hi step 1\n"
    "    ma[k] = mt[k]\n"
    "  return 0\n"
    "\n"
    "double proc merge_sort(count)\n"
    "  vars i, x, total\n"
    "  global ma[20000](8), mt[20000](8)\n"
    "  x = 7\n"
    "  for i = 1 while i <= count step 1\n"
    "  {\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    ma[i] = x\n"
    "  }\n"
    "  call msort(1, count)\n"
    "  total = 0\n"
    "  for i = 1 while i <= count step 1\n"
    "    total = total + ma[i] * i\n"
    "  return total\n"
    "\n"
    "double proc convert_loop(count)\n"
    "  vars n, s, t, i, back, total\n"
    "  total = 0\n"
    "  for n = 1 while n <= count step 1\n"
    "  {\n"
    "    s = \"\" ## (n * 13)\n"
    "    t = \"\"\n"
    "    for i = @length(s) while i >= 1 step -1\n"
    "      t = t ## s(i, 1)\n"
    "    back = t + 0\n"
    "    if back > n\n"
    "      total = total + 1\n"
    "    total = total + back + @length(t) * 100000\n"
    "  }\n"
    "  return total\n"
    "\n"
    "double proc mixed_loop(count)\n"
    "  vars r, i, n, k, keys, text, total\n"
    "  text = \"ab=12;cd=7;;ef=305;g=44;hij=9;k=1000;xy=5;;z=77;\"\n"
    "  n = @length(text)\n"
    "  total = 0\n"
    "  for r = 1 while r <= count step 1\n"
    "  {\n"
    "    i = 1\n"
    "    k = 0\n"
    "    keys = 0\n"
    "    while i <= n\n"
    "    {\n"
    "      while i <= n && (text(i, 1) == \";\" || text(i, 1) == \"=\")\n"
    "        i = i + 1\n"
    "      k = k + 1\n"
    "      while i <= n && text(i, 1) != \"=\" && text(i, 1) != \";\"\n"
    "      {\n"
    "        if (k & 1) == 1 || text(i, 1) == \"a\"\n"
    "          keys = keys + 1\n"
    "        i = i + 1\n"
    "      }\n"
    "      total = total + i * k\n"
    "      i = i + 1\n"
    "    }\n"
    "    total = total + keys + (r & 7)\n"
    "  }\n"
    "  return total\n";

// The script takes the work's name and count as arguments, finds the function in the works table
// and prints milliseconds and result, which run_script reads in that order. The lists of
// fields_loop are filled before the clock is read, as the Zel screen is filled before its runs.
// Where a whole quotient is wanted it uses //. In exit_loop j is added to the total after the
// loop, 41 when the loop ran out, the current round after a break; a Lua for variable is gone by
// then, hence the while loop.
const char kLuaScript[] =
    "local function fib(n)\n"
    "  if n < 2 then return n end\n"
    "  return fib(n - 1) + fib(n - 2)\n"
    "end\n"
    "local function add_up(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + i end\n"
    "  return total\n"
    "end\n"
    "local function append_loop(count)\n"
    "  local s, k = '', 0\n"
    "  for i = 1, count do\n"
    "    s = s .. 'x'\n"
    "    k = k + 1\n"
    "    if k == 150 then s = ''; k = 0 end\n"
    "  end\n"
    "  return #s\n"
    "end\n"
    "local function length_loop(count)\n"
    "  local s, total = 'hello world', 0\n"
    "  for i = 1, count do total = total + string.len(s) end\n"
    "  return total\n"
    "end\n"
    "local names, codes\n"
    "local function fields_loop(count)\n"
    "  local total = 0\n"
    "  for pass = 1, 10 do\n"
    "    for i = 1, count do\n"
    "      local s = names[i] .. '-' .. i\n"
    "      total = total + string.len(s)\n"
    "      codes[i] = s\n"
    "    end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function add3(a, b, c) return a + b + c end\n"
    "local function call_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + add3(i, 2, 3) end\n"
    "  return total\n"
    "end\n"
    "local function call_expr_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + add3(i + 0, 2, 3) end\n"
    "  return total\n"
    "end\n"
    "local function global_loop(count)\n"
    "  gsum = 0\n"
    "  for i = 1, count do gsum = gsum + i end\n"
    "  return gsum\n"
    "end\n"
    "local function build()\n"
    "  local s = ''\n"
    "  for i = 1, 20 do s = s .. 'k' .. i .. '=' .. (i * 2) .. ';' end\n"
    "  return #s\n"
    "end\n"
    "local function builder_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + build() end\n"
    "  return total\n"
    "end\n"
    "local function div_loop(count)\n"
    "  local h, t = 0, 0\n"
    "  for i = 1, count do\n"
    "    h = h + 1 / i\n"
    "    t = t + i / 3\n"
    "  end\n"
    "  return h + t\n"
    "end\n"
    "local function bits_loop(count)\n"
    "  local i, a, b, c, d = 0, 0, 0, 0, 0\n"
    "  while i < count do\n"
    "    i = i + 1\n"
    "    if i & 1 ~= 0 then a = a + 1\n"
    "    elseif i & 2 ~= 0 then b = b + 1\n"
    "    elseif i & 4 ~= 0 then c = c + 1\n"
    "    else d = d + 1 end\n"
    "  end\n"
    "  return a + 2 * b + 3 * c + 4 * d\n"
    "end\n"
    "local function bsearch_loop(count)\n"
    "  local keys = {}\n"
    "  for k = 1, 1024 do keys[k] = k * 3 end\n"
    "  local total, target = 0, 0\n"
    "  for s = 1, count do\n"
    "    target = target + 7\n"
    "    if target > 3072 then target = target - 3072 end\n"
    "    local pos, half = 0, 512\n"
    "    while half >= 1 do\n"
    "      if keys[pos + half] < target then pos = pos + half end\n"
    "      half = half // 2\n"
    "    end\n"
    "    total = total + pos\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function shell_sort(count)\n"
    "  local a, x = {}, 1\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    a[i] = x\n"
    "  end\n"
    "  local gap = 1\n"
    "  while gap < count / 3 do gap = gap * 3 + 1 end\n"
    "  while gap >= 1 do\n"
    "    for i = gap + 1, count do\n"
    "      local v, j = a[i], i\n"
    "      while j > gap and a[j - gap] > v do\n"
    "        a[j] = a[j - gap]\n"
    "        j = j - gap\n"
    "      end\n"
    "      a[j] = v\n"
    "    end\n"
    "    gap = (gap - 1) // 3\n"
    "  end\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + a[i] * i end\n"
    "  return total\n"
    "end\n"
    "local function f3(x) local y = x + 1; return y end\n"
    "local function f2(x) local y = f3(x) + 1; return y end\n"
    "local function f1(x) local y = f2(x) + 1; return y end\n"
    "local function chain_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + f1(i) end\n"
    "  return total\n"
    "end\n"
    "local function split_loop(count)\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    local line = ''\n"
    "    for k = 1, 30 do line = line .. 'w' .. k .. ',' end\n"
    "    local words, tok = 0, ''\n"
    "    for i = 1, #line do\n"
    "      local c = string.sub(line, i, i)\n"
    "      if c == ',' then\n"
    "        words = words + 1\n"
    "        total = total + #tok\n"
    "        tok = ''\n"
    "      else\n"
    "        tok = tok .. c\n"
    "      end\n"
    "    end\n"
    "    total = total + words\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function name_length(x) local s = 'n' .. x; return #s end\n"
    "local function text_call_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + name_length(i) end\n"
    "  return total\n"
    "end\n"
    "local function global_array_loop(count)\n"
    "  garr = {}\n"
    "  local total = 0\n"
    "  for pass = 1, 10 do\n"
    "    for i = 1, count do garr[i] = 'v' .. i end\n"
    "    for i = 1, count do total = total + #garr[i] end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function sieve_loop(count)\n"
    "  local f = {}\n"
    "  for i = 1, count do f[i] = 0 end\n"
    "  local primes = 0\n"
    "  for i = 2, count do\n"
    "    if f[i] == 0 then\n"
    "      primes = primes + 1\n"
    "      for j = i * i, count, i do f[j] = 1 end\n"
    "    end\n"
    "  end\n"
    "  return primes\n"
    "end\n"
    "local function reversed(s)\n"
    "  local r = ''\n"
    "  for i = #s, 1, -1 do r = r .. string.sub(s, i, i) end\n"
    "  return r\n"
    "end\n"
    "local function reverse_loop(count)\n"
    "  local line, total = 'abcdefghijklmnopqrstuvwxyzabcdefghij', 0\n"
    "  for k = 1, count do\n"
    "    line = string.sub(line, 2, 36) .. string.sub(line, 1, 1)\n"
    "    local t = reversed(line)\n"
    "    if string.sub(t, 1, 1) == 'a' then total = total + 100 end\n"
    "    total = total + #t\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function char_count_loop(count)\n"
    "  local text, total = 'thequickbrownfoxjumpsoverthelazydogwhilethesleepycatwatches', 0\n"
    "  local keys, counts = {}, {}\n"
    "  for r = 1, count do\n"
    "    local n = 0\n"
    "    for i = 1, #text do\n"
    "      local c = string.sub(text, i, i)\n"
    "      local found = 0\n"
    "      for k = 1, n do\n"
    "        if keys[k] == c then\n"
    "          counts[k] = counts[k] + 1\n"
    "          found = 1\n"
    "          break\n"
    "        end\n"
    "      end\n"
    "      if found == 0 then\n"
    "        n = n + 1\n"
    "        keys[n] = c\n"
    "        counts[n] = 1\n"
    "      end\n"
    "    end\n"
    "    for k = 1, n do total = total + counts[k] * k end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function word_sort(count)\n"
    "  local w, alpha, x = {}, 'etoshrdlucmgwypb', 1\n"
    "  for i = 1, count do\n"
    "    local word = ''\n"
    "    local size = 2 + (x & 1536) // 512\n"
    "    for k = 1, size do\n"
    "      x = (x * 1103 + 12345) & 32767\n"
    "      local p = (x & 240) // 16 + 1\n"
    "      word = word .. string.sub(alpha, p, p)\n"
    "    end\n"
    "    w[i] = word\n"
    "  end\n"
    "  for i = 2, count do\n"
    "    local v, j = w[i], i - 1\n"
    "    while j >= 1 do\n"
    "      if w[j] <= v then break end\n"
    "      w[j + 1] = w[j]\n"
    "      j = j - 1\n"
    "    end\n"
    "    w[j + 1] = v\n"
    "  end\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + #w[i] * i end\n"
    "  return total\n"
    "end\n"
    "local function table_loop(count)\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    for i = 1, 12 do\n"
    "      local row = ''\n"
    "      for j = 1, 12 do\n"
    "        local p = '00' .. (i * j)\n"
    "        row = row .. string.sub(p, #p - 2, #p) .. ','\n"
    "      end\n"
    "      if string.sub(row, 1, 4) == '007,' then total = total + 1000 end\n"
    "      total = total + #row\n"
    "    end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function collatz_loop(count)\n"
    "  local total = 0\n"
    "  for n = 1, count do\n"
    "    local x, steps = n, 0\n"
    "    while x ~= 1 do\n"
    "      if x & 1 ~= 0 then x = 3 * x + 1 else x = x // 2 end\n"
    "      steps = steps + 1\n"
    "    end\n"
    "    total = total + steps\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function gcd(a, b)\n"
    "  while a ~= b do\n"
    "    if a > b then a = a - b else b = b - a end\n"
    "  end\n"
    "  return a\n"
    "end\n"
    "local function gcd_loop(count)\n"
    "  local total = 0\n"
    "  for i = 1, count do\n"
    "    for j = 1, 30 do total = total + gcd(i, j * 7) end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function word_count_loop(count)\n"
    "  local text = 'the quick brown fox jumps over the lazy dog  and runs far away from home'\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    local words, start = 0, 0\n"
    "    for i = 1, #text do\n"
    "      if string.sub(text, i, i) == ' ' then\n"
    "        if start > 0 then\n"
    "          local w = string.sub(text, start, i - 1)\n"
    "          words = words + 1\n"
    "          total = total + #w\n"
    "          start = 0\n"
    "        end\n"
    "      elseif start == 0 then\n"
    "        start = i\n"
    "      end\n"
    "    end\n"
    "    if start > 0 then\n"
    "      words = words + 1\n"
    "      total = total + #text - start + 1\n"
    "    end\n"
    "    total = total + words\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function column_loop(count)\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    local row, sum = '', 0\n"
    "    for i = 1, 8 do\n"
    "      local price = (i * 37 + r) / 7\n"
    "      local qty = i + 2\n"
    "      local amount = price * qty\n"
    "      sum = sum + amount\n"
    "      local cell = string.format('%10.2f', amount)\n"
    "      row = row .. cell .. '|'\n"
    "      if string.sub(cell, 9, 10) == '00' then total = total + 1000 end\n"
    "    end\n"
    "    row = row .. string.format('%.2f', sum)\n"
    "    total = total + #row\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function average_loop(count)\n"
    "  local x, sum, above, below, high = 1, 0, 0, 0, 0\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    sum = sum + x\n"
    "    local avg = sum / i\n"
    "    if x > avg then above = above + 1\n"
    "    elseif x < avg then below = below + 1 end\n"
    "    if avg > 16000 then high = high + 1 end\n"
    "  end\n"
    "  return above * 3 + below * 2 + high\n"
    "end\n"
    "local function swap(a, i, j) a[i], a[j] = a[j], a[i] end\n"
    "local function bubble_sort(count)\n"
    "  local nums, x = {}, 1\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    nums[i] = x\n"
    "  end\n"
    "  local swaps = 0\n"
    "  for i = count, 2, -1 do\n"
    "    local swapped = 0\n"
    "    for j = 1, i - 1 do\n"
    "      if nums[j] > nums[j + 1] then\n"
    "        swap(nums, j, j + 1)\n"
    "        swapped = swapped + 1\n"
    "      end\n"
    "    end\n"
    "    swaps = swaps + swapped\n"
    "    if swapped == 0 then break end\n"
    "  end\n"
    "  local total = swaps\n"
    "  for i = 1, count do total = total + nums[i] * i end\n"
    "  return total\n"
    "end\n"
    "local function find_loop(count)\n"
    "  local words = {'sea', 'shore', 'gulls', 'shark'}\n"
    "  local text = 'she sells sea shells by the sea shore while the sea gulls call'\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    for k = 1, 4 do\n"
    "      local w = words[k]\n"
    "      local n = #w\n"
    "      local first, found = 0, 0\n"
    "      for i = 1, #text - n + 1 do\n"
    "        if string.sub(text, i, i + n - 1) == w then\n"
    "          if first == 0 then first = i end\n"
    "          found = found + 1\n"
    "        end\n"
    "      end\n"
    "      total = total + first + found * 100\n"
    "    end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function matrix_loop(count)\n"
    "  local n, a, b, c = 12, {}, {}, {}\n"
    "  for i = 0, n - 1 do\n"
    "    for j = 0, n - 1 do\n"
    "      a[i * n + j + 1] = (i * 3 + j * 5) & 15\n"
    "      b[i * n + j + 1] = ((i * 7 + j) & 15) - 4\n"
    "    end\n"
    "  end\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    a[1] = r\n"
    "    for i = 0, n - 1 do\n"
    "      for j = 0, n - 1 do\n"
    "        local s = 0\n"
    "        for k = 0, n - 1 do s = s + a[i * n + k + 1] * b[k * n + j + 1] end\n"
    "        c[i * n + j + 1] = s\n"
    "      end\n"
    "    end\n"
    "    for i = 0, n - 1 do total = total + c[i * n + i + 1] end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local stack, top, deepest = {}, 0, 0\n"
    "local function push(c)\n"
    "  top = top + 1\n"
    "  stack[top] = c\n"
    "  if top > deepest then deepest = top end\n"
    "  return top\n"
    "end\n"
    "local function pop()\n"
    "  if top == 0 then return '' end\n"
    "  local c = stack[top]\n"
    "  top = top - 1\n"
    "  return c\n"
    "end\n"
    "local function stack_loop(count)\n"
    "  local text, total = '{[()()]}(([]){})[{}](){[(])}[[(({}))]]((', 0\n"
    "  for r = 1, count do\n"
    "    top, deepest = 0, 0\n"
    "    local bad = 0\n"
    "    for i = 1, #text do\n"
    "      local c = string.sub(text, i, i)\n"
    "      if c == '(' or c == '[' or c == '{' then\n"
    "        push(c)\n"
    "      else\n"
    "        local pair = pop() .. c\n"
    "        if pair ~= '()' and pair ~= '[]' and pair ~= '{}' then bad = bad + 1 end\n"
    "      end\n"
    "    end\n"
    "    total = total + deepest * 100 + bad * 10 + top\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function word_table_loop(count)\n"
    "  local text = 'the cat and the dog and the bird saw the cat run to the dog and the bird'\n"
    "  local keys, counts, total = {}, {}, 0\n"
    "  for r = 1, count do\n"
    "    local n, rest = 0, text\n"
    "    while rest ~= '' do\n"
    "      local i = 1\n"
    "      while i <= #rest and string.sub(rest, i, i) ~= ' ' do i = i + 1 end\n"
    "      local w = string.sub(rest, 1, i - 1)\n"
    "      rest = string.sub(rest, i + 1)\n"
    "      local found = 0\n"
    "      for k = 1, n do\n"
    "        if keys[k] == w then\n"
    "          counts[k] = counts[k] + 1\n"
    "          found = 1\n"
    "          break\n"
    "        end\n"
    "      end\n"
    "      if found == 0 then\n"
    "        n = n + 1\n"
    "        keys[n] = w\n"
    "        counts[n] = 1\n"
    "      end\n"
    "    end\n"
    "    for k = 1, n do total = total + counts[k] * k + #keys[k] end\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function spell_loop(count)\n"
    "  local names = {'zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine'}\n"
    "  local total = 0\n"
    "  for n = 1, count do\n"
    "    local s = tostring(n * 7919)\n"
    "    local words, sum = '', 0\n"
    "    for k = 1, #s do\n"
    "      local d = tonumber(string.sub(s, k, k))\n"
    "      sum = sum + d\n"
    "      words = words .. names[d + 1] .. '-'\n"
    "    end\n"
    "    total = total + sum * 100 + #words\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function case_loop(count)\n"
    "  local cmds = {'open', 'close', 'read', 'write', 'seek', 'flush', 'stat', 'sync'}\n"
    "  local x, total = 1, 0\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    local w, code = cmds[(x & 3584) // 512 + 1]\n"
    "    if w == 'open' then code = 1\n"
    "    elseif w == 'close' then code = 2\n"
    "    elseif w == 'read' then code = 3\n"
    "    elseif w == 'write' then code = 5\n"
    "    elseif w == 'seek' then code = 7\n"
    "    elseif w == 'flush' then code = 11\n"
    "    elseif w == 'stat' then code = 13\n"
    "    else code = 17 end\n"
    "    total = total + code\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local qa = {}\n"
    "local function qsort(lo, hi)\n"
    "  if lo >= hi then return 0 end\n"
    "  local p, i = qa[hi], lo - 1\n"
    "  for j = lo, hi - 1 do\n"
    "    if qa[j] <= p then\n"
    "      i = i + 1\n"
    "      qa[i], qa[j] = qa[j], qa[i]\n"
    "    end\n"
    "  end\n"
    "  qa[i + 1], qa[hi] = qa[hi], qa[i + 1]\n"
    "  qsort(lo, i)\n"
    "  qsort(i + 2, hi)\n"
    "  return 0\n"
    "end\n"
    "local function quick_sort(count)\n"
    "  local x = 1\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    qa[i] = x\n"
    "  end\n"
    "  qsort(1, count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + qa[i] * i end\n"
    "  return total\n"
    "end\n"
    "local function date_loop(count)\n"
    "  local mdays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}\n"
    "  local total = 0\n"
    "  for n = 1, count do\n"
    "    local y = 2000 + (n & 15)\n"
    "    local d = ((n * 7) & 255) + 1\n"
    "    local m = 1\n"
    "    while d > mdays[m] do\n"
    "      d = d - mdays[m]\n"
    "      m = m + 1\n"
    "    end\n"
    "    local dd = '0' .. d\n"
    "    dd = string.sub(dd, #dd - 1, #dd)\n"
    "    local mm = '0' .. m\n"
    "    mm = string.sub(mm, #mm - 1, #mm)\n"
    "    local s = dd .. '.' .. mm .. '.' .. y\n"
    "    if string.sub(s, 1, 2) == '01' then total = total + 100 end\n"
    "    total = total + #s + m * d\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local queue, qhead, qtail = {}, 0, 0\n"
    "local function queue_loop(count)\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    qhead, qtail = 1, 1\n"
    "    queue[1] = 1\n"
    "    while qhead <= qtail do\n"
    "      local x = queue[qhead]\n"
    "      qhead = qhead + 1\n"
    "      total = total + x\n"
    "      if x * 2 <= 300 then\n"
    "        qtail = qtail + 1\n"
    "        queue[qtail] = x * 2\n"
    "      end\n"
    "      if x * 2 + 1 <= 300 then\n"
    "        qtail = qtail + 1\n"
    "        queue[qtail] = x * 2 + 1\n"
    "      end\n"
    "    end\n"
    "    total = total + qtail\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function pad_loop(count)\n"
    "  local items = {'  apple', 'pear', ' fig', 'plum', '   kiwi', 'lime'}\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    local line = ''\n"
    "    for k = 1, 6 do\n"
    "      local s = items[k] .. '  '\n"
    "      while string.sub(s, 1, 1) == ' ' do s = string.sub(s, 2) end\n"
    "      while string.sub(s, #s, #s) == ' ' do s = string.sub(s, 1, #s - 1) end\n"
    "      while #s < 8 do s = s .. '.' end\n"
    "      local num = tostring((r & 255) + k)\n"
    "      while #num < 5 do num = ' ' .. num end\n"
    "      line = line .. '[' .. s .. ']' .. num\n"
    "    end\n"
    "    if string.sub(line, 2, 6) == 'apple' then total = total + 1 end\n"
    "    total = total + #line\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function tag(name, n)\n"
    "  return '<' .. name .. '=' .. n .. '>'\n"
    "end\n"
    "local function tag_loop(count)\n"
    "  local line, total = '', 0\n"
    "  for i = 1, count do\n"
    "    line = line .. tag('k', i) .. ';'\n"
    "    if #line > 200 then\n"
    "      total = total + #line\n"
    "      line = ''\n"
    "    end\n"
    "  end\n"
    "  return total + #line\n"
    "end\n"
    "local function exit_loop(count)\n"
    "  local x, total = 1, 0\n"
    "  for r = 1, count do\n"
    "    local s, j = 0, 1\n"
    "    while j <= 40 do\n"
    "      x = (x * 1103 + 12345) & 32767\n"
    "      if (x & 1792) ~= 0 then\n"
    "        if x > 32000 then break end\n"
    "        s = s + (x & 15)\n"
    "      end\n"
    "      j = j + 1\n"
    "    end\n"
    "    total = total + s + j\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function pair_loop(count)\n"
    "  local a, b, x = {}, {}, 7\n"
    "  for i = 1, 100 do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    a[i] = (x & 16128) // 256\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    b[i] = (x & 16128) // 256\n"
    "  end\n"
    "  local total, r = 0, 1\n"
    "  while r <= count do\n"
    "    a[(r & 63) + 1] = r & 63\n"
    "    local n, i = 0, 1\n"
    "    while i <= 100 do\n"
    "      local j = 1\n"
    "      while j <= 100 do\n"
    "        if a[i] == b[j] then n = n + 1 end\n"
    "        j = j + 1\n"
    "      end\n"
    "      i = i + 1\n"
    "    end\n"
    "    total = total + n\n"
    "    r = r + 1\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function score(p1, p2, p3, p4, p5, p6)\n"
    "  local s = p1 + p2 + p3\n"
    "  local d = p4 - p5\n"
    "  if d < 0 then d = 0 - d end\n"
    "  local m = p6 * 2\n"
    "  local lo = p1\n"
    "  if p2 < lo then lo = p2 end\n"
    "  local hi = p3\n"
    "  if p4 > hi then hi = p4 end\n"
    "  local mid = (lo + hi) & 1023\n"
    "  local w = s * 3 + d - m\n"
    "  local k = w + mid + hi - lo\n"
    "  return k\n"
    "end\n"
    "local function locals_loop(count)\n"
    "  local x, total = 1, 0\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    total = total + score(x & 255, i & 127, x & 63, i & 31, x & 1023, 7)\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function csv_loop(count)\n"
    "  local text, total = '12,7,305,44,9,1000,63,2,81,550,17,3,2048,99', 0\n"
    "  for r = 1, count do\n"
    "    local sum, n, num = 0, 0, 0\n"
    "    for i = 1, #text do\n"
    "      local c = string.sub(text, i, i)\n"
    "      if c == ',' then\n"
    "        sum = sum + num\n"
    "        n = n + 1\n"
    "        num = 0\n"
    "      else\n"
    "        num = num * 10 + tonumber(c)\n"
    "      end\n"
    "    end\n"
    "    sum = sum + num\n"
    "    n = n + 1\n"
    "    total = total + sum + n\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function hist_loop(count)\n"
    "  local hist, x = {}, 1\n"
    "  for k = 1, 16 do hist[k] = 0 end\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    local k = (x & 15360) // 1024 + 1\n"
    "    hist[k] = hist[k] + 1\n"
    "  end\n"
    "  local best, total = 1, 0\n"
    "  for k = 1, 16 do\n"
    "    if hist[k] > hist[best] then best = k end\n"
    "    total = total + hist[k] * k\n"
    "  end\n"
    "  return total + best\n"
    "end\n"
    "local function minmax_loop(count)\n"
    "  local v, x = {}, 1\n"
    "  for i = 1, 500 do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    v[i] = (x & 32640) // 128\n"
    "  end\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    v[(r & 255) + 1] = r & 255\n"
    "    local lo, hi, lopos, hipos, ties = v[1], v[1], 1, 1, 0\n"
    "    for i = 2, 500 do\n"
    "      if v[i] <= lo then\n"
    "        lo = v[i]\n"
    "        lopos = i\n"
    "      end\n"
    "      if v[i] > hi then\n"
    "        hi = v[i]\n"
    "        hipos = i\n"
    "        ties = 0\n"
    "      elseif v[i] == hi then\n"
    "        ties = ties + 1\n"
    "      end\n"
    "    end\n"
    "    total = total + lo + hi * 3 + lopos + hipos + ties\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function grouped(n)\n"
    "  local s = tostring(n)\n"
    "  local r = ''\n"
    "  local i = #s\n"
    "  while i > 3 do\n"
    "    r = ',' .. string.sub(s, i - 2, i) .. r\n"
    "    i = i - 3\n"
    "  end\n"
    "  return string.sub(s, 1, i) .. r\n"
    "end\n"
    "local function group_loop(count)\n"
    "  local x, total = 1, 0\n"
    "  for k = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    local t = grouped(x * k)\n"
    "    if string.sub(t, 2, 2) == ',' then total = total + 7 end\n"
    "    total = total + #t\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function occurs(s, c)\n"
    "  local n = 0\n"
    "  for i = 1, #s do\n"
    "    if string.sub(s, i, i) == c then n = n + 1 end\n"
    "  end\n"
    "  return n\n"
    "end\n"
    "local function word_score(w, letters)\n"
    "  local total = 0\n"
    "  for i = 1, #w do\n"
    "    total = total + occurs(letters, string.sub(w, i, i)) * i\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function score_loop(count)\n"
    "  local words = {'database', 'form', 'field', 'record', 'screen', 'report'}\n"
    "  local total = 0\n"
    "  for r = 1, count do\n"
    "    total = total + word_score(words[(r & 3) + 1], 'the quick brown fox jumps over the lazy dog')\n"
    "                  + word_score(words[6 - (r & 1)], 'pack my box with five dozen liquor jugs')\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function grid_loop(count)\n"
    "  local grid, n, total = {}, 20, 0\n"
    "  for p = 1, count do\n"
    "    for c = 1, n do grid[c] = (p + c) & 7 end\n"
    "    for r = 2, n do\n"
    "      grid[(r - 1) * n + 1] = (p + r) & 3\n"
    "      for c = 2, n do\n"
    "        grid[(r - 1) * n + c] = (grid[(r - 2) * n + c] + grid[(r - 1) * n + c - 1] + grid[(r - 2) * n + c - 1]) & 4095\n"
    "      end\n"
    "    end\n"
    "    total = total + grid[n * n] + grid[(n // 2) * n + n // 2]\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function state_loop(count)\n"
    "  local text, total = 'name #big box# 12 qty 305 7 #a b c# x9 77 end 4096 #q# zz 5', 0\n"
    "  for r = 1, count do\n"
    "    local st, words, nums, quoted, val = 0, 0, 0, 0, 0\n"
    "    for i = 1, #text do\n"
    "      local c = string.sub(text, i, i)\n"
    "      if st == 3 then\n"
    "        if c == '#' then st = 0 else quoted = quoted + 1 end\n"
    "      elseif c == '#' then\n"
    "        st = 3\n"
    "      elseif c == ' ' then\n"
    "        if st == 2 then nums = nums + val end\n"
    "        st = 0\n"
    "      elseif st == 0 then\n"
    "        if c >= '0' and c <= '9' then\n"
    "          st = 2\n"
    "          val = tonumber(c)\n"
    "        else\n"
    "          st = 1\n"
    "          words = words + 1\n"
    "        end\n"
    "      elseif st == 2 then\n"
    "        val = val * 10 + tonumber(c)\n"
    "      end\n"
    "    end\n"
    "    if st == 2 then nums = nums + val end\n"
    "    total = total + words * 1000 + nums + quoted * 7\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function report_loop(count)\n"
    "  local names = {'bolts', 'nuts', 'washers', 'screws', 'pins'}\n"
    "  local blanks, total = '            |', 0\n"
    "  for r = 1, count do\n"
    "    local line = ''\n"
    "    for k = 1, 5 do\n"
    "      local name = names[k]\n"
    "      local q = (r * k * 37) & 4095\n"
    "      local num = string.sub(blanks, 1, 12) .. q\n"
    "      line = line .. name .. string.sub(blanks, 1, 10 - #name) .. string.sub(num, #num - 5) .. '|'\n"
    "    end\n"
    "    if string.sub(line, 16, 16) == '0' then total = total + 1000 end\n"
    "    if string.sub(line, 16, 16) == string.sub(line, 33, 33) then total = total + 3 end\n"
    "    total = total + #line\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local ma, mt = {}, {}\n"
    "local function msort(lo, hi)\n"
    "  if hi - lo < 1 then return 0 end\n"
    "  local mid = lo + (hi - lo) // 2\n"
    "  msort(lo, mid)\n"
    "  msort(mid + 1, hi)\n"
    "  local i, j, k = lo, mid + 1, lo\n"
    "  while i <= mid and j <= hi do\n"
    "    if ma[i] <= ma[j] then\n"
    "      mt[k] = ma[i]\n"
    "      i = i + 1\n"
    "    else\n"
    "      mt[k] = ma[j]\n"
    "      j = j + 1\n"
    "    end\n"
    "    k = k + 1\n"
    "  end\n"
    "  while i <= mid do\n"
    "    mt[k] = ma[i]\n"
    "    i = i + 1\n"
    "    k = k + 1\n"
    "  end\n"
    "  while j <= hi do\n"
    "    mt[k] = ma[j]\n"
    "    j = j + 1\n"
    "    k = k + 1\n"
    "  end\n"
    "  for k = lo, hi do ma[k] = mt[k] end\n"
    "  return 0\n"
    "end\n"
    "local function merge_sort(count)\n"
    "  local x = 7\n"
    "  for i = 1, count do\n"
    "    x = (x * 1103 + 12345) & 32767\n"
    "    ma[i] = x\n"
    "  end\n"
    "  msort(1, count)\n"
    "  local total = 0\n"
    "  for i = 1, count do total = total + ma[i] * i end\n"
    "  return total\n"
    "end\n"
    "local function convert_loop(count)\n"
    "  local total = 0\n"
    "  for n = 1, count do\n"
    "    local s = tostring(n * 13)\n"
    "    local t = ''\n"
    "    for i = #s, 1, -1 do t = t .. string.sub(s, i, i) end\n"
    "    local back = tonumber(t)\n"
    "    if back > n then total = total + 1 end\n"
    "    total = total + back + #t * 100000\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local function mixed_loop(count)\n"
    "  local text = 'ab=12;cd=7;;ef=305;g=44;hij=9;k=1000;xy=5;;z=77;'\n"
    "  local n, total = #text, 0\n"
    "  for r = 1, count do\n"
    "    local i, k, keys = 1, 0, 0\n"
    "    while i <= n do\n"
    "      while i <= n and (string.sub(text, i, i) == ';' or string.sub(text, i, i) == '=') do i = i + 1 end\n"
    "      k = k + 1\n"
    "      while i <= n and string.sub(text, i, i) ~= '=' and string.sub(text, i, i) ~= ';' do\n"
    "        if (k & 1) == 1 or string.sub(text, i, i) == 'a' then keys = keys + 1 end\n"
    "        i = i + 1\n"
    "      end\n"
    "      total = total + i * k\n"
    "      i = i + 1\n"
    "    end\n"
    "    total = total + keys + (r & 7)\n"
    "  end\n"
    "  return total\n"
    "end\n"
    "local works = {fib = fib, add_up = add_up, append_loop = append_loop, length_loop = length_loop,\n"
    "               fields_loop = fields_loop, call_loop = call_loop, call_expr_loop = call_expr_loop,\n"
    "               global_loop = global_loop, builder_loop = builder_loop, div_loop = div_loop,\n"
    "               bits_loop = bits_loop, bsearch_loop = bsearch_loop, shell_sort = shell_sort,\n"
    "               chain_loop = chain_loop, split_loop = split_loop, global_array_loop = global_array_loop,\n"
    "               text_call_loop = text_call_loop, sieve_loop = sieve_loop, reverse_loop = reverse_loop,\n"
    "               char_count_loop = char_count_loop, word_sort = word_sort, table_loop = table_loop,\n"
    "               collatz_loop = collatz_loop, gcd_loop = gcd_loop, word_count_loop = word_count_loop,\n"
    "               column_loop = column_loop, average_loop = average_loop, bubble_sort = bubble_sort,\n"
    "               find_loop = find_loop, matrix_loop = matrix_loop, stack_loop = stack_loop,\n"
    "               word_table_loop = word_table_loop, spell_loop = spell_loop,\n"
    "               case_loop = case_loop, quick_sort = quick_sort, date_loop = date_loop,\n"
    "               queue_loop = queue_loop, pad_loop = pad_loop, tag_loop = tag_loop, exit_loop = exit_loop,\n"
    "               pair_loop = pair_loop, locals_loop = locals_loop, csv_loop = csv_loop, hist_loop = hist_loop,\n"
    "               minmax_loop = minmax_loop, group_loop = group_loop, score_loop = score_loop,\n"
    "               grid_loop = grid_loop, state_loop = state_loop, report_loop = report_loop,\n"
    "               merge_sort = merge_sort, convert_loop = convert_loop, mixed_loop = mixed_loop}\n"
    "local work, count = works[arg[1]], tonumber(arg[2])\n"
    "if arg[1] == 'fields_loop' then\n"
    "  names, codes = {}, {}\n"
    "  for i = 1, count do names[i] = 'item' .. i; codes[i] = '' end\n"
    "end\n"
    "local start = os.clock()\n"
    "local result = work(count)\n"
    "print(string.format('%.3f %.17g', (os.clock() - start) * 1000, result))\n";

// The work is looked up in globals(), so the function names have to be the works' names; arguments
// and output follow the order of the Lua script. Some works count from 0 and shift the weight
// instead: shell_sort multiplies a[i] by i + 1, which gives the same sum as counting from 1.
// Others leave element 0 unused, like qa with its 20,001 entries and mdays with its leading 0. The
// result is printed with %r, which writes a float with enough digits to read it back unchanged.
const char kPythonScript[] =
    "import sys, time\n"
    "def fib(n):\n"
    "    if n < 2:\n"
    "        return n\n"
    "    return fib(n - 1) + fib(n - 2)\n"
    "def add_up(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + i\n"
    "    return total\n"
    "def append_loop(count):\n"
    "    s, k = '', 0\n"
    "    for i in range(1, count + 1):\n"
    "        s = s + 'x'\n"
    "        k = k + 1\n"
    "        if k == 150:\n"
    "            s, k = '', 0\n"
    "    return len(s)\n"
    "def length_loop(count):\n"
    "    s, total = 'hello world', 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + len(s)\n"
    "    return total\n"
    "def fields_loop(count):\n"
    "    total = 0\n"
    "    for p in range(10):\n"
    "        for i in range(1, count + 1):\n"
    "            s = names[i - 1] + '-' + str(i)\n"
    "            total = total + len(s)\n"
    "            codes[i - 1] = s\n"
    "    return total\n"
    "def add3(a, b, c):\n"
    "    return a + b + c\n"
    "def call_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + add3(i, 2, 3)\n"
    "    return total\n"
    "def call_expr_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + add3(i + 0, 2, 3)\n"
    "    return total\n"
    "gsum = 0\n"
    "def global_loop(count):\n"
    "    global gsum\n"
    "    gsum = 0\n"
    "    for i in range(1, count + 1):\n"
    "        gsum = gsum + i\n"
    "    return gsum\n"
    "def build():\n"
    "    s = ''\n"
    "    for i in range(1, 21):\n"
    "        s = s + 'k' + str(i) + '=' + str(i * 2) + ';'\n"
    "    return len(s)\n"
    "def builder_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + build()\n"
    "    return total\n"
    "def div_loop(count):\n"
    "    h, t = 0, 0\n"
    "    for i in range(1, count + 1):\n"
    "        h = h + 1 / i\n"
    "        t = t + i / 3\n"
    "    return h + t\n"
    "def bits_loop(count):\n"
    "    i, a, b, c, d = 0, 0, 0, 0, 0\n"
    "    while i < count:\n"
    "        i = i + 1\n"
    "        if i & 1:\n"
    "            a = a + 1\n"
    "        elif i & 2:\n"
    "            b = b + 1\n"
    "        elif i & 4:\n"
    "            c = c + 1\n"
    "        else:\n"
    "            d = d + 1\n"
    "    return a + 2 * b + 3 * c + 4 * d\n"
    "def bsearch_loop(count):\n"
    "    keys = [k * 3 for k in range(1, 1025)]\n"
    "    total, target = 0, 0\n"
    "    for s in range(1, count + 1):\n"
    "        target = target + 7\n"
    "        if target > 3072:\n"
    "            target = target - 3072\n"
    "        pos, half = 0, 512\n"
    "        while half >= 1:\n"
    "            if keys[pos + half - 1] < target:\n"
    "                pos = pos + half\n"
    "            half = half // 2\n"
    "        total = total + pos\n"
    "    return total\n"
    "def shell_sort(count):\n"
    "    a, x = [0] * count, 1\n"
    "    for i in range(count):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        a[i] = x\n"
    "    gap = 1\n"
    "    while gap < count / 3:\n"
    "        gap = gap * 3 + 1\n"
    "    while gap >= 1:\n"
    "        for i in range(gap, count):\n"
    "            v, j = a[i], i\n"
    "            while j >= gap and a[j - gap] > v:\n"
    "                a[j] = a[j - gap]\n"
    "                j = j - gap\n"
    "            a[j] = v\n"
    "        gap = (gap - 1) // 3\n"
    "    total = 0\n"
    "    for i in range(count):\n"
    "        total = total + a[i] * (i + 1)\n"
    "    return total\n"
    "def f3(x):\n"
    "    y = x + 1\n"
    "    return y\n"
    "def f2(x):\n"
    "    y = f3(x) + 1\n"
    "    return y\n"
    "def f1(x):\n"
    "    y = f2(x) + 1\n"
    "    return y\n"
    "def chain_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + f1(i)\n"
    "    return total\n"
    "def split_loop(count):\n"
    "    total = 0\n"
    "    for r in range(count):\n"
    "        line = ''\n"
    "        for k in range(1, 31):\n"
    "            line = line + 'w' + str(k) + ','\n"
    "        words, tok = 0, ''\n"
    "        for i in range(len(line)):\n"
    "            c = line[i]\n"
    "            if c == ',':\n"
    "                words = words + 1\n"
    "                total = total + len(tok)\n"
    "                tok = ''\n"
    "            else:\n"
    "                tok = tok + c\n"
    "        total = total + words\n"
    "    return total\n"
    "garr = []\n"
    "def name_length(x):\n"
    "    s = 'n' + str(x)\n"
    "    return len(s)\n"
    "def text_call_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + name_length(i)\n"
    "    return total\n"
    "def global_array_loop(count):\n"
    "    global garr\n"
    "    garr = [''] * count\n"
    "    total = 0\n"
    "    for p in range(10):\n"
    "        for i in range(count):\n"
    "            garr[i] = 'v' + str(i + 1)\n"
    "        for i in range(count):\n"
    "            total = total + len(garr[i])\n"
    "    return total\n"
    "def sieve_loop(count):\n"
    "    f = [0] * (count + 1)\n"
    "    for i in range(1, count + 1):\n"
    "        f[i] = 0\n"
    "    primes = 0\n"
    "    for i in range(2, count + 1):\n"
    "        if f[i] == 0:\n"
    "            primes = primes + 1\n"
    "            for j in range(i * i, count + 1, i):\n"
    "                f[j] = 1\n"
    "    return primes\n"
    "def reversed_text(s):\n"
    "    r = ''\n"
    "    for i in range(len(s) - 1, -1, -1):\n"
    "        r = r + s[i]\n"
    "    return r\n"
    "def reverse_loop(count):\n"
    "    line, total = 'abcdefghijklmnopqrstuvwxyzabcdefghij', 0\n"
    "    for k in range(1, count + 1):\n"
    "        line = line[1:36] + line[0:1]\n"
    "        t = reversed_text(line)\n"
    "        if t[0:1] == 'a':\n"
    "            total = total + 100\n"
    "        total = total + len(t)\n"
    "    return total\n"
    "def char_count_loop(count):\n"
    "    text, total = 'thequickbrownfoxjumpsoverthelazydogwhilethesleepycatwatches', 0\n"
    "    keys, counts = [''] * 64, [0] * 64\n"
    "    for r in range(count):\n"
    "        n = 0\n"
    "        for i in range(len(text)):\n"
    "            c = text[i]\n"
    "            found = 0\n"
    "            for k in range(n):\n"
    "                if keys[k] == c:\n"
    "                    counts[k] = counts[k] + 1\n"
    "                    found = 1\n"
    "                    break\n"
    "            if found == 0:\n"
    "                keys[n] = c\n"
    "                counts[n] = 1\n"
    "                n = n + 1\n"
    "        for k in range(n):\n"
    "            total = total + counts[k] * (k + 1)\n"
    "    return total\n"
    "def word_sort(count):\n"
    "    w, alpha, x = [''] * count, 'etoshrdlucmgwypb', 1\n"
    "    for i in range(count):\n"
    "        word = ''\n"
    "        size = 2 + (x & 1536) // 512\n"
    "        for k in range(size):\n"
    "            x = (x * 1103 + 12345) & 32767\n"
    "            word = word + alpha[(x & 240) // 16]\n"
    "        w[i] = word\n"
    "    for i in range(1, count):\n"
    "        v, j = w[i], i - 1\n"
    "        while j >= 0:\n"
    "            if w[j] <= v:\n"
    "                break\n"
    "            w[j + 1] = w[j]\n"
    "            j = j - 1\n"
    "        w[j + 1] = v\n"
    "    total = 0\n"
    "    for i in range(count):\n"
    "        total = total + len(w[i]) * (i + 1)\n"
    "    return total\n"
    "def table_loop(count):\n"
    "    total = 0\n"
    "    for r in range(count):\n"
    "        for i in range(1, 13):\n"
    "            row = ''\n"
    "            for j in range(1, 13):\n"
    "                p = '00' + str(i * j)\n"
    "                row = row + p[len(p) - 3:] + ','\n"
    "            if row[0:4] == '007,':\n"
    "                total = total + 1000\n"
    "            total = total + len(row)\n"
    "    return total\n"
    "def collatz_loop(count):\n"
    "    total = 0\n"
    "    for n in range(1, count + 1):\n"
    "        x, steps = n, 0\n"
    "        while x != 1:\n"
    "            if x & 1:\n"
    "                x = 3 * x + 1\n"
    "            else:\n"
    "                x = x // 2\n"
    "            steps = steps + 1\n"
    "        total = total + steps\n"
    "    return total\n"
    "def gcd(a, b):\n"
    "    while a != b:\n"
    "        if a > b:\n"
    "            a = a - b\n"
    "        else:\n"
    "            b = b - a\n"
    "    return a\n"
    "def gcd_loop(count):\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        for j in range(1, 31):\n"
    "            total = total + gcd(i, j * 7)\n"
    "    return total\n"
    "def word_count_loop(count):\n"
    "    text = 'the quick brown fox jumps over the lazy dog  and runs far away from home'\n"
    "    total = 0\n"
    "    for r in range(count):\n"
    "        words, start = 0, 0\n"
    "        for i in range(1, len(text) + 1):\n"
    "            if text[i - 1:i] == ' ':\n"
    "                if start > 0:\n"
    "                    w = text[start - 1:i - 1]\n"
    "                    words = words + 1\n"
    "                    total = total + len(w)\n"
    "                    start = 0\n"
    "            elif start == 0:\n"
    "                start = i\n"
    "        if start > 0:\n"
    "            words = words + 1\n"
    "            total = total + len(text) - start + 1\n"
    "        total = total + words\n"
    "    return total\n"
    "def column_loop(count):\n"
    "    total = 0\n"
    "    for r in range(1, count + 1):\n"
    "        row, amounts = '', 0\n"
    "        for i in range(1, 9):\n"
    "            price = (i * 37 + r) / 7\n"
    "            qty = i + 2\n"
    "            amount = price * qty\n"
    "            amounts = amounts + amount\n"
    "            cell = '%10.2f' % amount\n"
    "            row = row + cell + '|'\n"
    "            if cell[8:10] == '00':\n"
    "                total = total + 1000\n"
    "        row = row + '%.2f' % amounts\n"
    "        total = total + len(row)\n"
    "    return total\n"
    "def average_loop(count):\n"
    "    x, amount, above, below, high = 1, 0, 0, 0, 0\n"
    "    for i in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        amount = amount + x\n"
    "        avg = amount / i\n"
    "        if x > avg:\n"
    "            above = above + 1\n"
    "        elif x < avg:\n"
    "            below = below + 1\n"
    "        if avg > 16000:\n"
    "            high = high + 1\n"
    "    return above * 3 + below * 2 + high\n"
    "def swap(a, i, j):\n"
    "    a[i], a[j] = a[j], a[i]\n"
    "def bubble_sort(count):\n"
    "    nums, x = [0] * count, 1\n"
    "    for i in range(count):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        nums[i] = x\n"
    "    swaps = 0\n"
    "    for i in range(count - 1, 0, -1):\n"
    "        swapped = 0\n"
    "        for j in range(i):\n"
    "            if nums[j] > nums[j + 1]:\n"
    "                swap(nums, j, j + 1)\n"
    "                swapped = swapped + 1\n"
    "        swaps = swaps + swapped\n"
    "        if swapped == 0:\n"
    "            break\n"
    "    total = swaps\n"
    "    for i in range(count):\n"
    "        total = total + nums[i] * (i + 1)\n"
    "    return total\n"
    "def find_loop(count):\n"
    "    words = ['sea', 'shore', 'gulls', 'shark']\n"
    "    text = 'she sells sea shells by the sea shore while the sea gulls call'\n"
    "    total = 0\n"
    "    for r in range(count):\n"
    "        for w in words:\n"
    "            n = len(w)\n"
    "            first, found = 0, 0\n"
    "            for i in range(len(text) - n + 1):\n"
    "                if text[i:i + n] == w:\n"
    "                    if first == 0:\n"
    "                        first = i + 1\n"
    "                    found = found + 1\n"
    "            total = total + first + found * 100\n"
    "    return total\n"
    "def matrix_loop(count):\n"
    "    n = 12\n"
    "    a, b, c = [0] * (n * n), [0] * (n * n), [0] * (n * n)\n"
    "    for i in range(n):\n"
    "        for j in range(n):\n"
    "            a[i * n + j] = (i * 3 + j * 5) & 15\n"
    "            b[i * n + j] = ((i * 7 + j) & 15) - 4\n"
    "    total = 0\n"
    "    for r in range(1, count + 1):\n"
    "        a[0] = r\n"
    "        for i in range(n):\n"
    "            for j in range(n):\n"
    "                s = 0\n"
    "                for k in range(n):\n"
    "                    s = s + a[i * n + k] * b[k * n + j]\n"
    "                c[i * n + j] = s\n"
    "        for i in range(n):\n"
    "            total = total + c[i * n + i]\n"
    "    return total\n"
    "stack = []\n"
    "deepest = 0\n"
    "def push(c):\n"
    "    global deepest\n"
    "    stack.append(c)\n"
    "    if len(stack) > deepest:\n"
    "        deepest = len(stack)\n"
    "def pop():\n"
    "    if not stack:\n"
    "        return ''\n"
    "    return stack.pop()\n"
    "def stack_loop(count):\n"
    "    global deepest\n"
    "    text, total = '{[()()]}(([]){})[{}](){[(])}[[(({}))]]((', 0\n"
    "    for r in range(count):\n"
    "        stack.clear()\n"
    "        deepest, bad = 0, 0\n"
    "        for c in text:\n"
    "            if c == '(' or c == '[' or c == '{':\n"
    "                push(c)\n"
    "            else:\n"
    "                pair = pop() + c\n"
    "                if pair != '()' and pair != '[]' and pair != '{}':\n"
    "                    bad = bad + 1\n"
    "        total = total + deepest * 100 + bad * 10 + len(stack)\n"
    "    return total\n"
    "def word_table_loop(count):\n"
    "    text = 'the cat and the dog and the bird saw the cat run to the dog and the bird'\n"
    "    keys, counts, total = [''] * 32, [0] * 32, 0\n"
    "    for r in range(count):\n"
    "        n, rest = 0, text\n"
    "        while rest != '':\n"
    "            i = 0\n"
    "            while i < len(rest) and rest[i] != ' ':\n"
    "                i = i + 1\n"
    "            w = rest[:i]\n"
    "            rest = rest[i + 1:]\n"
    "            found = 0\n"
    "            for k in range(n):\n"
    "                if keys[k] == w:\n"
    "                    counts[k] = counts[k] + 1\n"
    "                    found = 1\n"
    "                    break\n"
    "            if found == 0:\n"
    "                keys[n] = w\n"
    "                counts[n] = 1\n"
    "                n = n + 1\n"
    "        for k in range(n):\n"
    "            total = total + counts[k] * (k + 1) + len(keys[k])\n"
    "    return total\n"
    "def spell_loop(count):\n"
    "    names = ['zero', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine']\n"
    "    total = 0\n"
    "    for n in range(1, count + 1):\n"
    "        s = str(n * 7919)\n"
    "        words, digits = '', 0\n"
    "        for ch in s:\n"
    "            d = int(ch)\n"
    "            digits = digits + d\n"
    "            words = words + names[d] + '-'\n"
    "        total = total + digits * 100 + len(words)\n"
    "    return total\n"
    "def case_loop(count):\n"
    "    cmds = ['open', 'close', 'read', 'write', 'seek', 'flush', 'stat', 'sync']\n"
    "    x, total = 1, 0\n"
    "    for i in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        w = cmds[(x & 3584) // 512]\n"
    "        if w == 'open':\n"
    "            code = 1\n"
    "        elif w == 'close':\n"
    "            code = 2\n"
    "        elif w == 'read':\n"
    "            code = 3\n"
    "        elif w == 'write':\n"
    "            code = 5\n"
    "        elif w == 'seek':\n"
    "            code = 7\n"
    "        elif w == 'flush':\n"
    "            code = 11\n"
    "        elif w == 'stat':\n"
    "            code = 13\n"
    "        else:\n"
    "            code = 17\n"
    "        total = total + code\n"
    "    return total\n"
    "qa = [0] * 20001\n"
    "def qsort(lo, hi):\n"
    "    if lo >= hi:\n"
    "        return 0\n"
    "    p, i = qa[hi], lo - 1\n"
    "    for j in range(lo, hi):\n"
    "        if qa[j] <= p:\n"
    "            i = i + 1\n"
    "            qa[i], qa[j] = qa[j], qa[i]\n"
    "    qa[i + 1], qa[hi] = qa[hi], qa[i + 1]\n"
    "    qsort(lo, i)\n"
    "    qsort(i + 2, hi)\n"
    "    return 0\n"
    "def quick_sort(count):\n"
    "    x = 1\n"
    "    for i in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        qa[i] = x\n"
    "    qsort(1, count)\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + qa[i] * i\n"
    "    return total\n"
    "def date_loop(count):\n"
    "    mdays = [0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31]\n"
    "    total = 0\n"
    "    for n in range(1, count + 1):\n"
    "        y = 2000 + (n & 15)\n"
    "        d = ((n * 7) & 255) + 1\n"
    "        m = 1\n"
    "        while d > mdays[m]:\n"
    "            d = d - mdays[m]\n"
    "            m = m + 1\n"
    "        dd = ('0' + str(d))[-2:]\n"
    "        mm = ('0' + str(m))[-2:]\n"
    "        s = dd + '.' + mm + '.' + str(y)\n"
    "        if s[:2] == '01':\n"
    "            total = total + 100\n"
    "        total = total + len(s) + m * d\n"
    "    return total\n"
    "queue = [0] * 512\n"
    "qhead, qtail = 0, 0\n"
    "def queue_loop(count):\n"
    "    global qhead, qtail\n"
    "    total = 0\n"
    "    for r in range(count):\n"
    "        qhead, qtail = 1, 1\n"
    "        queue[1] = 1\n"
    "        while qhead <= qtail:\n"
    "            x = queue[qhead]\n"
    "            qhead = qhead + 1\n"
    "            total = total + x\n"
    "            if x * 2 <= 300:\n"
    "                qtail = qtail + 1\n"
    "                queue[qtail] = x * 2\n"
    "            if x * 2 + 1 <= 300:\n"
    "                qtail = qtail + 1\n"
    "                queue[qtail] = x * 2 + 1\n"
    "        total = total + qtail\n"
    "    return total\n"
    "def pad_loop(count):\n"
    "    items = ['  apple', 'pear', ' fig', 'plum', '   kiwi', 'lime']\n"
    "    total = 0\n"
    "    for r in range(1, count + 1):\n"
    "        line = ''\n"
    "        for k in range(1, 7):\n"
    "            s = items[k - 1] + '  '\n"
    "            while s[:1] == ' ':\n"
    "                s = s[1:]\n"
    "            while s[-1:] == ' ':\n"
    "                s = s[:-1]\n"
    "            while len(s) < 8:\n"
    "                s = s + '.'\n"
    "            num = str((r & 255) + k)\n"
    "            while len(num) < 5:\n"
    "                num = ' ' + num\n"
    "            line = line + '[' + s + ']' + num\n"
    "        if line[1:6] == 'apple':\n"
    "            total = total + 1\n"
    "        total = total + len(line)\n"
    "    return total\n"
    "def tag(name, n):\n"
    "    return '<' + name + '=' + str(n) + '>'\n"
    "def tag_loop(count):\n"
    "    line, total = '', 0\n"
    "    for i in range(1, count + 1):\n"
    "        line = line + tag('k', i) + ';'\n"
    "        if len(line) > 200:\n"
    "            total = total + len(line)\n"
    "            line = ''\n"
    "    return total + len(line)\n"
    "def exit_loop(count):\n"
    "    x, total = 1, 0\n"
    "    for r in range(count):\n"
    "        s, j = 0, 1\n"
    "        while j <= 40:\n"
    "            x = (x * 1103 + 12345) & 32767\n"
    "            if (x & 1792) == 0:\n"
    "                j = j + 1\n"
    "                continue\n"
    "            if x > 32000:\n"
    "                break\n"
    "            s = s + (x & 15)\n"
    "            j = j + 1\n"
    "        total = total + s + j\n"
    "    return total\n"
    "def pair_loop(count):\n"
    "    a, b, x = [0] * 101, [0] * 101, 7\n"
    "    for i in range(1, 101):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        a[i] = (x & 16128) // 256\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        b[i] = (x & 16128) // 256\n"
    "    total, r = 0, 1\n"
    "    while r <= count:\n"
    "        a[(r & 63) + 1] = r & 63\n"
    "        n, i = 0, 1\n"
    "        while i <= 100:\n"
    "            j = 1\n"
    "            while j <= 100:\n"
    "                if a[i] == b[j]:\n"
    "                    n = n + 1\n"
    "                j = j + 1\n"
    "            i = i + 1\n"
    "        total = total + n\n"
    "        r = r + 1\n"
    "    return total\n"
    "def score(p1, p2, p3, p4, p5, p6):\n"
    "    s = p1 + p2 + p3\n"
    "    d = p4 - p5\n"
    "    if d < 0:\n"
    "        d = 0 - d\n"
    "    m = p6 * 2\n"
    "    lo = p1\n"
    "    if p2 < lo:\n"
    "        lo = p2\n"
    "    hi = p3\n"
    "    if p4 > hi:\n"
    "        hi = p4\n"
    "    mid = (lo + hi) & 1023\n"
    "    w = s * 3 + d - m\n"
    "    k = w + mid + hi - lo\n"
    "    return k\n"
    "def locals_loop(count):\n"
    "    x, total = 1, 0\n"
    "    for i in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        total = total + score(x & 255, i & 127, x & 63, i & 31, x & 1023, 7)\n"
    "    return total\n"
    "def csv_loop(count):\n"
    "    text, total = '12,7,305,44,9,1000,63,2,81,550,17,3,2048,99', 0\n"
    "    for r in range(count):\n"
    "        total_sum, n, num = 0, 0, 0\n"
    "        for c in text:\n"
    "            if c == ',':\n"
    "                total_sum = total_sum + num\n"
    "                n = n + 1\n"
    "                num = 0\n"
    "            else:\n"
    "                num = num * 10 + int(c)\n"
    "        total_sum = total_sum + num\n"
    "        n = n + 1\n"
    "        total = total + total_sum + n\n"
    "    return total\n"
    "def hist_loop(count):\n"
    "    hist, x = [0] * 17, 1\n"
    "    for i in range(count):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        k = (x & 15360) // 1024 + 1\n"
    "        hist[k] = hist[k] + 1\n"
    "    best, total = 1, 0\n"
    "    for k in range(1, 17):\n"
    "        if hist[k] > hist[best]:\n"
    "            best = k\n"
    "        total = total + hist[k] * k\n"
    "    return total + best\n"
    "def minmax_loop(count):\n"
    "    v, x = [0] * 501, 1\n"
    "    for i in range(1, 501):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        v[i] = (x & 32640) // 128\n"
    "    total = 0\n"
    "    for r in range(1, count + 1):\n"
    "        v[(r & 255) + 1] = r & 255\n"
    "        lo, hi, lopos, hipos, ties = v[1], v[1], 1, 1, 0\n"
    "        for i in range(2, 501):\n"
    "            if v[i] <= lo:\n"
    "                lo = v[i]\n"
    "                lopos = i\n"
    "            if v[i] > hi:\n"
    "                hi = v[i]\n"
    "                hipos = i\n"
    "                ties = 0\n"
    "            elif v[i] == hi:\n"
    "                ties = ties + 1\n"
    "        total = total + lo + hi * 3 + lopos + hipos + ties\n"
    "    return total\n"
    "def grouped(n):\n"
    "    s = str(n)\n"
    "    r = ''\n"
    "    i = len(s)\n"
    "    while i > 3:\n"
    "        r = ',' + s[i - 3:i] + r\n"
    "        i = i - 3\n"
    "    return s[:i] + r\n"
    "def group_loop(count):\n"
    "    x, total = 1, 0\n"
    "    for k in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        t = grouped(x * k)\n"
    "        if t[1:2] == ',':\n"
    "            total = total + 7\n"
    "        total = total + len(t)\n"
    "    return total\n"
    "def occurs(s, c):\n"
    "    n = 0\n"
    "    for i in range(len(s)):\n"
    "        if s[i] == c:\n"
    "            n = n + 1\n"
    "    return n\n"
    "def word_score(w, letters):\n"
    "    total = 0\n"
    "    for i in range(1, len(w) + 1):\n"
    "        total = total + occurs(letters, w[i - 1]) * i\n"
    "    return total\n"
    "def score_loop(count):\n"
    "    words = ['database', 'form', 'field', 'record', 'screen', 'report']\n"
    "    total = 0\n"
    "    for r in range(1, count + 1):\n"
    "        total = (total + word_score(words[r & 3], 'the quick brown fox jumps over the lazy dog')\n"
    "                 + word_score(words[5 - (r & 1)], 'pack my box with five dozen liquor jugs'))\n"
    "    return total\n"
    "def grid_loop(count):\n"
    "    n, total = 20, 0\n"
    "    grid = [0] * (n * n + 1)\n"
    "    for p in range(1, count + 1):\n"
    "        for c in range(1, n + 1):\n"
    "            grid[c] = (p + c) & 7\n"
    "        for r in range(2, n + 1):\n"
    "            grid[(r - 1) * n + 1] = (p + r) & 3\n"
    "            for c in range(2, n + 1):\n"
    "                grid[(r - 1) * n + c] = (grid[(r - 2) * n + c] + grid[(r - 1) * n + c - 1] + grid[(r - 2) * n + c - 1]) & 4095\n"
    "        total = total + grid[n * n] + grid[(n // 2) * n + n // 2]\n"
    "    return total\n"
    "def state_loop(count):\n"
    "    text, total = 'name #big box# 12 qty 305 7 #a b c# x9 77 end 4096 #q# zz 5', 0\n"
    "    for r in range(count):\n"
    "        st, words, nums, quoted, val = 0, 0, 0, 0, 0\n"
    "        for c in text:\n"
    "            if st == 3:\n"
    "                if c == '#':\n"
    "                    st = 0\n"
    "                else:\n"
    "                    quoted = quoted + 1\n"
    "            elif c == '#':\n"
    "                st = 3\n"
    "            elif c == ' ':\n"
    "                if st == 2:\n"
    "                    nums = nums + val\n"
    "                st = 0\n"
    "            elif st == 0:\n"
    "                if c >= '0' and c <= '9':\n"
    "                    st = 2\n"
    "                    val = int(c)\n"
    "                else:\n"
    "                    st = 1\n"
    "                    words = words + 1\n"
    "            elif st == 2:\n"
    "                val = val * 10 + int(c)\n"
    "        if st == 2:\n"
    "            nums = nums + val\n"
    "        total = total + words * 1000 + nums + quoted * 7\n"
    "    return total\n"
    "def report_loop(count):\n"
    "    names = ['bolts', 'nuts', 'washers', 'screws', 'pins']\n"
    "    blanks, total = '            |', 0\n"
    "    for r in range(1, count + 1):\n"
    "        line = ''\n"
    "        for k in range(1, 6):\n"
    "            name = names[k - 1]\n"
    "            q = (r * k * 37) & 4095\n"
    "            num = blanks[:12] + str(q)\n"
    "            line = line + name + blanks[:10 - len(name)] + num[-6:] + '|'\n"
    "        if line[15] == '0':\n"
    "            total = total + 1000\n"
    "        if line[15] == line[32]:\n"
    "            total = total + 3\n"
    "        total = total + len(line)\n"
    "    return total\n"
    "ma, mt = [0] * 20001, [0] * 20001\n"
    "def msort(lo, hi):\n"
    "    if hi - lo < 1:\n"
    "        return 0\n"
    "    mid = lo + (hi - lo) // 2\n"
    "    msort(lo, mid)\n"
    "    msort(mid + 1, hi)\n"
    "    i, j, k = lo, mid + 1, lo\n"
    "    while i <= mid and j <= hi:\n"
    "        if ma[i] <= ma[j]:\n"
    "            mt[k] = ma[i]\n"
    "            i = i + 1\n"
    "        else:\n"
    "            mt[k] = ma[j]\n"
    "            j = j + 1\n"
    "        k = k + 1\n"
    "    while i <= mid:\n"
    "        mt[k] = ma[i]\n"
    "        i = i + 1\n"
    "        k = k + 1\n"
    "    while j <= hi:\n"
    "        mt[k] = ma[j]\n"
    "        j = j + 1\n"
    "        k = k + 1\n"
    "    for k in range(lo, hi + 1):\n"
    "        ma[k] = mt[k]\n"
    "    return 0\n"
    "def merge_sort(count):\n"
    "    x = 7\n"
    "    for i in range(1, count + 1):\n"
    "        x = (x * 1103 + 12345) & 32767\n"
    "        ma[i] = x\n"
    "    msort(1, count)\n"
    "    total = 0\n"
    "    for i in range(1, count + 1):\n"
    "        total = total + ma[i] * i\n"
    "    return total\n"
    "def convert_loop(count):\n"
    "    total = 0\n"
    "    for n in range(1, count + 1):\n"
    "        s = str(n * 13)\n"
    "        t = s[::-1]\n"
    "        back = int(t)\n"
    "        if back > n:\n"
    "            total = total + 1\n"
    "        total = total + back + len(t) * 100000\n"
    "    return total\n"
    "def mixed_loop(count):\n"
    "    text = 'ab=12;cd=7;;ef=305;g=44;hij=9;k=1000;xy=5;;z=77;'\n"
    "    n, total = len(text), 0\n"
    "    for r in range(1, count + 1):\n"
    "        i, k, keys = 1, 0, 0\n"
    "        while i <= n:\n"
    "            while i <= n and (text[i - 1] == ';' or text[i - 1] == '='):\n"
    "                i = i + 1\n"
    "            k = k + 1\n"
    "            while i <= n and text[i - 1] != '=' and text[i - 1] != ';':\n"
    "                if (k & 1) == 1 or text[i - 1] == 'a':\n"
    "                    keys = keys + 1\n"
    "                i = i + 1\n"
    "            total = total + i * k\n"
    "            i = i + 1\n"
    "        total = total + keys + (r & 7)\n"
    "    return total\n"
    "work, count = globals()[sys.argv[1]], int(sys.argv[2])\n"
    "if sys.argv[1] == 'fields_loop':\n"
    "    names = ['item' + str(i) for i in range(1, count + 1)]\n"
    "    codes = [''] * count\n"
    "start = time.process_time()\n"
    "result = work(count)\n"
    "print('%.3f %r' % ((time.process_time() - start) * 1000, result))\n";

// Holds the nine works that tcl_has lets through; the first argument itself is called as the
// command, with the count as its argument. cpu_ms takes the milliseconds from the
// se.sum_exec_runtime line of /proc/self/sched, so the script depends on a Linux kernel that shows
// this line; without it ms stays unset, the script stops with an error and run_script reports a
// failure. The lists of fields_loop are globals filled before the first cpu_ms; they count from 0,
// so occurrence i is at i - 1.
const char kTclScript[] =
    "proc fib {n} {\n"
    "  if {$n < 2} {return $n}\n"
    "  return [expr {[fib [expr {$n - 1}]] + [fib [expr {$n - 2}]]}]\n"
    "}\n"
    "proc add_up {count} {\n"
    "  set total 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set total [expr {$total + $i}]}\n"
    "  return $total\n"
    "}\n"
    "proc append_loop {count} {\n"
    "  set s {}; set k 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {\n"
    "    append s x\n"
    "    set k [expr {$k + 1}]\n"
    "    if {$k == 150} {set s {}; set k 0}\n"
    "  }\n"
    "  return [string length $s]\n"
    "}\n"
    "proc length_loop {count} {\n"
    "  set s {hello world}; set total 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set total [expr {$total + [string length $s]}]}\n"
    "  return $total\n"
    "}\n"
    "proc fields_loop {count} {\n"
    "  global names codes\n"
    "  set total 0\n"
    "  for {set pass 1} {$pass <= 10} {incr pass} {\n"
    "    for {set i 1} {$i <= $count} {incr i} {\n"
    "      set s \"[lindex $names [expr {$i - 1}]]-$i\"\n"
    "      set total [expr {$total + [string length $s]}]\n"
    "      lset codes [expr {$i - 1}] $s\n"
    "    }\n"
    "  }\n"
    "  return $total\n"
    "}\n"
    "proc add3 {a b c} {return [expr {$a + $b + $c}]}\n"
    "proc call_loop {count} {\n"
    "  set total 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set total [expr {$total + [add3 $i 2 3]}]}\n"
    "  return $total\n"
    "}\n"
    "proc call_expr_loop {count} {\n"
    "  set total 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set total [expr {$total + [add3 [expr {$i + 0}] 2 3]}]}\n"
    "  return $total\n"
    "}\n"
    "proc global_loop {count} {\n"
    "  global gsum\n"
    "  set gsum 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set gsum [expr {$gsum + $i}]}\n"
    "  return $gsum\n"
    "}\n"
    "proc build {} {\n"
    "  set s {}\n"
    "  for {set i 1} {$i <= 20} {incr i} {append s k $i = [expr {$i * 2}] {;}}\n"
    "  return [string length $s]\n"
    "}\n"
    "proc builder_loop {count} {\n"
    "  set total 0\n"
    "  for {set i 1} {$i <= $count} {incr i} {set total [expr {$total + [build]}]}\n"
    "  return $total\n"
    "}\n"
    "proc cpu_ms {} {\n"
    "  set f [open /proc/self/sched]\n"
    "  set text [read $f]\n"
    "  close $f\n"
    "  regexp {se\\.sum_exec_runtime\\s*:\\s*([0-9.]+)} $text -> ms\n"
    "  return $ms\n"
    "}\n"
    "if {[lindex $argv 0] eq {fields_loop}} {\n"
    "  set names {}; set codes {}\n"
    "  for {set i 1} {$i <= [lindex $argv 1]} {incr i} {lappend names item$i; lappend codes {}}\n"
    "}\n"
    "set start [cpu_ms]\n"
    "set result [[lindex $argv 0] [lindex $argv 1]]\n"
    "puts [format {%.3f %s} [expr {[cpu_ms] - $start}] $result]\n";

// One column of the table and how to run it. Entry 0 in main is Zel, which has no program or
// script and runs inside this process; for the three child languages main fills script_path and
// available. The initializers in main give the members in this order, so a member put in between
// would shift them.
struct Language {
    const char* name;
    // Looked up by command_exists and placed at the front of the command line that run_script
    // hands to the shell. It is null for Zel, so neither function may be called for that entry.
    const char* program;   // the interpreter's command name
    const char* script;    // null for Zel
    // Appended to "bench" for the file name, so the scripts lie side by side in the temporary
    // folder as bench.lua, bench.py and bench.tcl. Null for Zel.
    const char* suffix;
    // Filled by main after the interpreter has been found, and left empty for a language that is
    // left out; run_script needs it set.
    std::string script_path;
    // True from the start for Zel. The run loop and the parts of the table that print the other
    // languages test it, so a missing interpreter costs no run and gets no column.
    bool available = false;
};

// Asks the shell whether it can find the program. The name has to match exactly: an interpreter
// installed as lua but not as lua5.4 counts as missing, and its columns are left out.
bool command_exists(const char* program) {
    // Both output streams go to /dev/null; otherwise the path that command -v prints would end up
    // in front of the table on standard output.
    std::string probe = std::string("command -v ") + program + " >/dev/null 2>&1";
    // std::system gives the wait status of the shell, which is 0 when command -v found the
    // program. A program not found, or a shell that could not be started, gives another value and
    // counts as missing.
    return std::system(probe.c_str()) == 0;
}

// The CPU time of this process in milliseconds.
double cpu_ms() {
    // Zeroed first, so that a clock that could not be read would give 0 milliseconds and not
    // whatever was on the stack.
    timespec now{};
    // This clock adds up the CPU time of the threads of this process. Time spent waiting is left
    // out, and so is the work of the child interpreters, which measure themselves.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds count a thousandfold and nanoseconds are divided by a million: 2 s and 500,000,000
    // ns give 2500 ms. The casts come first, so the division keeps the parts of a millisecond.
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Chooses the argument; expected_of makes the same choice for the answer, so the two stay a pair.
// main also uses it to size the screen arrays of fields_loop. run_script takes w.count directly,
// which fits because main leaves the scripts out of small runs.
long count_of(const Workload& w, bool small) { return small ? w.small_count : w.count; }

// What builder_loop gives over count calls: every call builds
// "k1=2;k2=4;...k20=40;" and adds its length.
double builder_expected(long count) {
    // The length of one built text; it is the same for each call, since build takes no argument
    // and starts from an empty text.
    size_t length = 0;
    // A round adds the three signs k, = and ; and the digits of i and 2i. Rounds 1 to 4 add 5
    // characters, 5 to 9 add 6 and 10 to 20 add 7, together 20 + 30 + 77 = 127. That also stays
    // within the 255 bytes of a Zel variable.
    for (int i = 1; i <= kBuilderRounds; ++i) length += 3 + std::to_string(i).size() + std::to_string(i * 2).size();
    // 127 characters over 10,000 calls give 1,270,000, and 127,000 for the small count.
    // kBuilderRounds has to match the literal 20 in the build procedures of the module and the
    // scripts.
    return static_cast<double>(length) * static_cast<double>(count);
}

// What the programs added with the issue on slow paths give, computed here
// the way Lua computes them (on doubles and whole numbers).
double div_expected(long count) {
    // h and t are summed apart and added at the end, as in the scripts. They differ greatly in
    // size, so a single sum would round differently at each step.
    double h = 0;
    double t = 0;
    for (long i = 1; i <= count; ++i) {
        // The division has to be done on doubles: on whole numbers 1 / i would be 0 from i = 2 on.
        // For a count of 3, h is 1 + 0.5 + 0.3333 = 1.8333.
        h = h + 1.0 / static_cast<double>(i);
        // For a count of 3, t is 1/3 + 2/3 + 1 = 2, and the work gives 1.8333 + 2 = 3.8333. Over
        // the full count t is by far the larger part, near count * count / 6.
        t = t + static_cast<double>(i) / 3;
    }
    // A sum of rounded fractions, so result_agrees compares it with a tolerance; the terms are
    // added in the same order as in the scripts to keep the rounding alike.
    return h + t;
}

// Sorts the numbers by their lowest set bit and weights the four groups 1 to 4, so that a number
// counted in the wrong branch changes the answer. Eight successive numbers fall 4, 2, 1 and 1 into
// the groups and give 4 + 4 + 3 + 4 = 15; 3,000,000 rounds give 375,000 * 15 = 5,625,000.
double bits_expected(long count) {
    // Counters of the four branches; they add up to count, since each number enters exactly one of
    // them.
    long a = 0, b = 0, c = 0, d = 0;
    // Starts at 1, where the Zel loop starts i at 0 and raises it first in the body: both test the
    // numbers 1 to count.
    for (long i = 1; i <= count; ++i) {
        // The order of the tests matters, because a later one relies on the earlier ones having
        // failed. 6 has the bits 2 and 4 set and has to be counted in b, so i & 2 must be asked
        // before i & 4.
        if ((i & 1) != 0) {
            ++a;
        } else if ((i & 2) != 0) {
            // Numbers that leave the remainder 2 when divided by 4, such as 2, 6 and 10: a quarter
            // of them.
            ++b;
        } else if ((i & 4) != 0) {
            // Numbers whose two lowest bits are 0 and whose third is 1, such as 4 and 12: one in
            // eight.
            ++c;
        } else {
            // What remains are the multiples of 8, again one in eight.
            ++d;
        }
    }
    // The weighted sum is formed on whole numbers and converted once, so it is exact.
    return static_cast<double>(a + 2 * b + 3 * c + 4 * d);
}

// The array of the scripts holds 3, 6, 9 and so on up to 3072, so key number k is simply k * 3 and
// no array is needed here. A search gives the number of keys below the target, and the answer is
// the sum of these: the first targets 7, 14 and 21 give 2, 4 and 6.
double bsearch_expected(long count) {
    long total = 0;
    // Carried over from one search to the next, so that the searches do not all take the same path
    // through the keys.
    long target = 0;
    for (long s = 1; s <= count; ++s) {
        target += 7;
        // Keeps the target between 1 and 3072, the range of the keys: after 3066 comes 3073, which
        // becomes 1. One subtraction is enough, as a step adds just 7.
        if (target > 3072) target -= 3072;
        long pos = 0;
        // The steps 512, 256 and so on down to 1 add up to 1023, so pos + half stays within the
        // 1,024 keys. Here half goes from 1 to 0 and ends the loop; in Zel 1 / 2 gives 0.5, which
        // fails the same test.
        for (long half = 512; half >= 1; half /= 2) {
            // Strictly less, so a key equal to the target is not passed. For 21 the steps down to
            // 8 are refused (8 * 3 = 24), 4 and then 2 are taken, and 7 * 3 = 21 is refused, which
            // leaves pos at 6.
            if ((pos + half) * 3 < target) pos += half;
        }
        // pos is the subscript of the last key below the target, and 0 when no key is smaller, as
        // for the targets 1, 2 and 3.
        total += pos;
    }
    return static_cast<double>(total);
}

// The answer depends on the sorted order alone, so std::sort can stand in for the shell sort. For
// a count of 3 the numbers are 13448, 1585 and 23896; sorted and weighted they give 1585 + 2 *
// 13448 + 3 * 23896 = 100,169.
double shell_expected(long count) {
    std::vector<long> a(static_cast<size_t>(count));
    long x = 1;
    for (long& value : a) {
        // The number generator of the scripts, which has to be the same in all places: multiply,
        // add, keep the low 15 bits. From 1 it gives 1103 + 12345 = 13448, then 14,845,489, whose
        // low 15 bits are 1585. Since x stays below 32,768, the next product stays near 36 million
        // at most.
        x = (x * 1103 + 12345) & 32767;
        value = x;
    }
    // Equal numbers may change places, which has no effect: the sum sees values and ranks, not
    // where a number came from.
    std::sort(a.begin(), a.end());
    double total = 0;
    // The rank as weight makes the sum depend on the order; a plain sum would be the same for an
    // unsorted array. Subscripts start at 0 here and at 1 in Zel, hence i + 1. A product is at
    // most 32,767 * 20,000, and the total of a few million millions is still exact in a double.
    for (long i = 0; i < count; ++i) total += static_cast<double>(a[static_cast<size_t>(i)] * (i + 1));
    return total;
}

// Per round the split finds 30 words "w1" .. "w30" and adds their lengths.
double split_expected(long count) {
    // Starts with the 30 words themselves, because split_loop adds the number of words to the
    // total after each round.
    long per_round = 30;
    // "w1" to "w9" have 2 characters and "w10" to "w30" have 3, together 18 + 63 = 81. With the 30
    // words a round gives 111, which happens to be the length of the line as well, since it has 30
    // commas.
    for (int k = 1; k <= 30; ++k) per_round += 1 + static_cast<long>(std::to_string(k).size());
    // The line is built anew in each round from the same pieces, so one round stands for them all:
    // 111 * 5,000 = 555,000.
    return static_cast<double>(per_round * count);
}

// Element i holds "v" and its number, so its length is 1 plus the digits of i. Later passes write
// the same texts again and find the same lengths. For 10,000 occurrences a pass finds 48,894
// characters, which gives 488,940 in ten passes.
double global_array_expected(long count) {
    long total = 0;
    for (long i = 1; i <= count; ++i) total += 1 + static_cast<long>(std::to_string(i).size());
    // The constant is shared with fields_loop because both works make ten passes; if one of them
    // gets another number of passes, the two need constants of their own.
    return static_cast<double>(total * kFieldPasses);
}

// Every call gives 1 + the number of digits of its argument.
double text_call_expected(long count) {
    // The 1 is the letter n that name_length joins in front of the number. A million calls pass
    // 5,888,896 digits, so the answer is 6,888,896; the small count gives 588,895.
    long total = 0;
    for (long i = 1; i <= count; ++i) total += 1 + static_cast<long>(std::to_string(i).size());
    return static_cast<double>(total);
}

// The answers of the eight programs of everyday kinds, computed here by the
// same algorithms.
double sieve_expected(long count) {
    // One entry more than count, so that a number is its own subscript. The entries 0 and 1 exist
    // but are not looked at, since the search starts at 2.
    std::vector<char> composite(static_cast<size_t>(count) + 1, 0);
    long primes = 0;
    for (long i = 2; i <= count; ++i) {
        // A number still unmarked when the loop reaches it has no smaller prime divisor and is
        // prime itself. Up to 10 these are 2, 3, 5 and 7, which gives 4.
        if (composite[static_cast<size_t>(i)] != 0) continue;
        ++primes;
        // Starts at i * i because the smaller multiples were marked through a smaller prime: for
        // 5, the numbers 10, 15 and 20 went with 2 and 3. For most primes i * i is already past
        // count and the loop does nothing; near 300,000 it is about 90,000,000,000, which needs a
        // long of 64 bits.
        for (long j = i * i; j <= count; j += i) composite[static_cast<size_t>(j)] = 1;
    }
    return static_cast<double>(primes);
}

// A round moves the first letter to the end and reverses the line, so t begins with the letter
// just moved. The line has an a at places 1 and 27, so in 36 rounds the bonus falls twice, in
// rounds 1 and 27. That makes 36 * 36 + 200 = 1,496 for 36 rounds, and 831,100 for 20,000.
double reverse_expected(long count) {
    std::string line = "abcdefghijklmnopqrstuvwxyzabcdefghij";
    long total = 0;
    for (long k = 1; k <= count; ++k) {
        // The new line is built completely from the old one before it is assigned. It keeps its 36
        // letters and is back at its first form after 36 rounds.
        line = line.substr(1) + line.substr(0, 1);
        // Copies the line from its end to its start in one step, where the scripts join the text
        // letter by letter; the text is the same.
        const std::string t(line.rbegin(), line.rend());
        // Checks the order of the letters: the length added below is 36 in each round, whatever
        // the order.
        if (t[0] == 'a') total += 100;
        total += static_cast<long>(t.size());
    }
    return static_cast<double>(total);
}

// One round is computed and multiplied, because the scripts empty their table at the start of each
// round. The letters are kept in the order in which they are first met, and that place is their
// weight. For a text such as "abca" the counts are 2, 1 and 1, which gives 2 * 1 + 1 * 2 + 1 * 3 =
// 7.
double char_count_expected(long count) {
    const std::string text = "thequickbrownfoxjumpsoverthelazydogwhilethesleepycatwatches";
    // keys[k] and counts[k] belong together; the two grow in the same branch, which keeps them in
    // step.
    std::string keys;
    std::vector<long> counts;
    for (char c : text) {
        // The place of the letter in keys is also the subscript of its count. The search takes the
        // first match, and there is just one, since a letter is added after a failed search.
        const size_t at = keys.find(c);
        if (at == std::string::npos) {
            keys += c;
            // A new letter starts at 1, not 0, as this occurrence has to be counted too.
            counts.push_back(1);
        } else {
            ++counts[at];
        }
    }
    long per_round = 0;
    // k + 1 turns the subscript into the place counted from 1 that the Zel and Lua versions use as
    // weight.
    for (size_t k = 0; k < counts.size(); ++k) per_round += counts[k] * static_cast<long>(k + 1);
    return static_cast<double>(per_round * count);
}

// Makes the same words as the scripts, sorts them and adds each length times its place in the
// sorted order. The words depend on the number generator, so the order in which x is read and
// moved on has to be exactly that of the scripts.
double word_sort_expected(long count) {
    const std::string alpha = "etoshrdlucmgwypb";
    std::vector<std::string> words;
    // One x runs through all the words; it is not reset, so a change in one word changes those
    // after it.
    long x = 1;
    for (long i = 0; i < count; ++i) {
        std::string word;
        // The size is read from x as the previous word left it, before the letters move x on. The
        // mask leaves 0, 512, 1024 or 1536, so words have 2 to 5 letters: x = 1 gives 2 for the
        // first word, and x = 1585 after it gives 5 for the second.
        const long size = 2 + (x & 1536) / 512;
        for (long k = 0; k < size; ++k) {
            // x moves on before a letter is chosen, so the first letter comes from 13448 and not
            // from the start value 1.
            x = (x * 1103 + 12345) & 32767;
            // Four bits of x choose one of the 16 letters. 13448 & 240 is 128 and gives place 8,
            // the letter u; 1585 & 240 is 48 and gives place 3, the letter s, so the first word is
            // "us". Zel and Lua add 1, because their positions start at 1.
            word += alpha[static_cast<size_t>((x & 240) / 16)];
        }
        words.push_back(word);
    }
    // Words are compared byte by byte; they consist of lower-case letters, and a word that another
    // one begins with comes first. Equal words have equal lengths, so their order among themselves
    // does not change the sum.
    std::stable_sort(words.begin(), words.end());
    long total = 0;
    // The length weighted by the rank from 1 on. The words are short, so what the sum shows is
    // where words of different lengths came to stand.
    for (size_t i = 0; i < words.size(); ++i) total += static_cast<long>(words[i].size() * (i + 1));
    return static_cast<double>(total);
}

// Nothing in a round depends on r, so one round is computed and multiplied. A row has 12 cells of
// three digits and a comma, 48 characters; 12 rows give 576, and the bonus for one row makes
// 1,576. For 2,000 rounds that is 3,152,000.
double table_expected(long count) {
    long per_round = 0;
    for (int i = 1; i <= 12; ++i) {
        std::string row;
        for (int j = 1; j <= 12; ++j) {
            // Two zeros are enough, as the smallest products have one digit: 7 becomes "007". They
            // also make p at least three characters long, so p.size() - 3 below does not go under
            // 0.
            const std::string p = "00" + std::to_string(i * j);
            // Keeps the last three characters: 144 was padded to "00144" and is cut to "144", the
            // largest product of the table.
            row += p.substr(p.size() - 3) + ",";
        }
        // Met by row 7 alone, whose first cell is 7 * 1. It shows that the padding left the zeros
        // in front, which the length of the row would not tell.
        if (row.compare(0, 4, "007,") == 0) per_round += 1000;
        // 48 for each row, since the cells have a fixed width.
        per_round += static_cast<long>(row.size());
    }
    return static_cast<double>(per_round * count);
}

// Adds up the steps from each start number down to 1. For a count of 3 these are 0 for 1, 1 for 2
// and 7 for 3, so the answer is 8.
double collatz_expected(long count) {
    long total = 0;
    for (long n = 1; n <= count; ++n) {
        // The total itself is raised once a step in the loop header, and a start at 1 takes no
        // step. 3 goes to 10, 5, 16, 8, 4, 2 and 1. Halving is done on even numbers, so
        // whole-number division loses nothing and matches the / of Zel.
        for (long x = n; x != 1; ++total) x = (x & 1) != 0 ? 3 * x + 1 : x / 2;
    }
    return static_cast<double>(total);
}

// Works through the 3,000 * 30 = 90,000 pairs of the scripts and adds the divisors found. The
// subtraction is written out as in the scripts; another way to find a gcd would give the same sum.
double gcd_expected(long count) {
    long total = 0;
    for (long i = 1; i <= count; ++i) {
        for (long j = 1; j <= 30; ++j) {
            // Fresh copies for each pair: the subtraction changes a and b, while i and j have to
            // go on counting. In the scripts the parameters of gcd are such copies.
            long a = i;
            // The multiples of 7 from 7 to 210, so a good part of the pairs with i a multiple of 7
            // share more than 1.
            long b = j * 7;
            // Needs two positive numbers, which i from 1 on and j * 7 from 7 on assure; with a 0
            // the subtraction would change nothing and the loop would not end. For 6 and 21, b
            // goes to 15, 9 and 3, then a goes to 3, and both are equal.
            while (a != b) {
                if (a > b) {
                    a -= b;
                } else {
                    b -= a;
                }
            }
            // a and b are equal here, so either of them is the divisor.
            total += a;
        }
    }
    return static_cast<double>(total);
}

// Goes from word to word with find, where the scripts look at one character after the other. The
// 15 words have 57 letters, and 1 is added for each word, so a round gives 72 and 20,000 rounds
// give 1,440,000.
double word_count_expected(long count) {
    const std::string text = "the quick brown fox jumps over the lazy dog  and runs far away from home";
    long per_round = 0;
    size_t at = 0;
    while (at < text.size()) {
        // Skips a whole run of blanks. The text has two blanks after "dog", which must not count
        // as an empty word between them.
        const size_t begin = text.find_first_not_of(' ', at);
        // Ends the search when nothing but blanks is left. This text ends in a word, so here the
        // loop ends through its own condition.
        if (begin == std::string::npos) break;
        size_t end = text.find(' ', begin);
        // The last word has no blank after it; the end of the text then takes the place of the
        // blank, and at becomes text.size(), which ends the loop.
        if (end == std::string::npos) end = text.size();
        // The letters of the word and 1 for the word itself; the scripts add the number of words
        // after the round instead, which gives the same sum.
        per_round += static_cast<long>(end - begin) + 1;
        // Stays on the blank and does not step past it, as find_first_not_of skips it in the next
        // turn.
        at = end;
    }
    return static_cast<double>(per_round * count);
}

// The answers of the programs of everyday kinds added last, computed here by
// the same algorithms.
double column_expected(long count) {
    // Counts characters and bonuses, which are whole numbers; the amounts themselves reach the
    // answer just through their texts. So small rounding differences between languages do not
    // show, unless they change a printed digit.
    long total = 0;
    // Holds an amount and later the sum of the row. The largest amount is 28,994.29, for r =
    // 20,000 and i = 8, so 64 bytes leave ample room.
    char cell[64];
    // r is part of the price, so the rounds differ and none can stand for the others.
    for (long r = 1; r <= count; ++r) {
        std::string row;
        // Adds the exact amounts, not the printed ones, as the scripts do; the printed sum can
        // differ by a cent or so from the sum of the printed cells.
        double sum = 0;
        for (long i = 1; i <= 8; ++i) {
            // The whole-number part is formed first and then divided on doubles. For r = 1 and i =
            // 1 this is 38 / 7 = 5.428571.
            const double price = static_cast<double>(i * 37 + r) / 7;
            // The rounded price is multiplied, as in the scripts; multiplying before dividing
            // could differ in the last digits. In the example the amount is 5.428571 * 3 =
            // 16.285714.
            const double amount = price * static_cast<double>(i + 2);
            sum += amount;
            // Same format as the scripts: two decimals, padded on the left to 10 characters, so
            // 16.285714 becomes five blanks and 16.29.
            std::snprintf(cell, sizeof cell, "%10.2f", amount);
            row += std::string(cell) + "|";
            // The decimals stand at places 9 and 10, because the amounts fit into the width of 10.
            // They are "00" when the amount is whole, as for r = 5 and i = 1, where 42 / 7 * 3 =
            // 18.00. Otherwise the fraction is at least a seventh away from a whole number.
            if (std::string(cell).substr(8, 2) == "00") total += 1000;
        }
        // Without a width, so the length of the sum depends on its size and enters the total.
        std::snprintf(cell, sizeof cell, "%.2f", sum);
        row += cell;
        // The 8 cells with their bars make 88 characters; the text of the sum comes on top.
        total += static_cast<long>(row.size());
    }
    return static_cast<double>(total);
}

// Compares each new number with the average that already includes it. For a count of 3 the numbers
// are 13448, 1585 and 23896: the first equals its average, the second is below and the third
// above, so the answer is 3 * 1 + 2 * 1 = 5.
double average_expected(long count) {
    long x = 1, sum = 0, above = 0, below = 0, high = 0;
    for (long i = 1; i <= count; ++i) {
        x = (x * 1103 + 12345) & 32767;
        // The sum stays a whole number and exact. A million numbers below 32,768 add up to more
        // than 32 bits hold, so the long has to have 64.
        sum += x;
        // Divides on doubles: after two numbers the average is 15033 / 2 = 7516.5. Whole-number
        // division would drop the fraction and could put a number just above the average on the
        // wrong side, or make it equal.
        const double avg = static_cast<double>(sum) / static_cast<double>(i);
        // A number equal to the average is counted in neither group. This is sure to happen for
        // the first number, which is its own average, so above + below is less than count.
        if (static_cast<double>(x) > avg) {
            ++above;
        } else if (static_cast<double>(x) < avg) {
            ++below;
        }
        // Asks about the average, not about x, and independently of the branches above. In the
        // example the averages are 13,448, 7,516.5 and 12,976.3, so high stays 0.
        if (avg > 16000) ++high;
    }
    // Three different weights, so that exchanged counters would give another answer.
    return static_cast<double>(above * 3 + below * 2 + high);
}

// The number of swaps is part of the answer, so this sorts in the same way as the scripts. For a
// count of 3 one swap puts 1585 before 13448, and the weighted sum 100,169 becomes 100,170.
double bubble_expected(long count) {
    std::vector<long> nums(static_cast<size_t>(count));
    long x = 1;
    for (long& value : nums) {
        x = (x * 1103 + 12345) & 32767;
        value = x;
    }
    long swaps = 0;
    // After a pass the largest of the first i numbers stands at place i, so the next pass can stop
    // one earlier. The loop ends at 2, so the unsigned i does not run below 0, and an array of one
    // number or none is left alone.
    for (size_t i = nums.size(); i >= 2; --i) {
        // Counted anew in each pass, since it also tells whether the pass changed anything.
        long swapped = 0;
        // j + 1 < i keeps both numbers of the pair within the first i.
        for (size_t j = 0; j + 1 < i; ++j) {
            // Strictly greater: equal neighbours stay as they are. With >= a pair of equal numbers
            // would be swapped in each pass and counted each time.
            if (nums[j] > nums[j + 1]) {
                std::swap(nums[j], nums[j + 1]);
                ++swapped;
            }
        }
        swaps += swapped;
        // A pass without a swap shows that the numbers are in order. Stopping here saves time and
        // leaves the count of swaps unchanged, since further passes would add 0. In the example
        // this ends the second pass.
        if (swapped == 0) break;
    }
    // The sum starts with the swaps, so a sort that ends in the right order but with other swaps
    // would still be noticed.
    double total = static_cast<double>(swaps);
    // The same weighted sum as in shell_expected, with the rank counted from 1.
    for (size_t i = 0; i < nums.size(); ++i) total += static_cast<double>(nums[i]) * static_cast<double>(i + 1);
    return total;
}

// Finds the words with std::string::find, where the scripts compare a substring at each position.
// The text does not change, so one round is computed and multiplied.
double find_expected(long count) {
    const std::string text = "she sells sea shells by the sea shore while the sea gulls call";
    long per_round = 0;
    // The same four words as in the scripts. "shark" does not occur, so a search that runs to the
    // end without a match is part of the work; it adds 0.
    for (const char* word : {"sea", "shore", "gulls", "shark"}) {
        const std::string w = word;
        long first = 0;
        long found = 0;
        // Goes on one character after the last match and not after its end, so overlapping matches
        // would count too, as they do when each position is tried. "sea" is found at 11, 29 and
        // 49, counted from 1.
        for (size_t at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
            // 0 stands for not found yet, which works because positions count from 1: at 0 is
            // stored as 1.
            if (first == 0) first = static_cast<long>(at) + 1;
            ++found;
        }
        // "sea" gives 11 + 300, "shore" 33 + 100, "gulls" 53 + 100 and "shark" 0, together 597 a
        // round and 2,985,000 for 5,000 rounds.
        per_round += first + found * 100;
    }
    return static_cast<double>(per_round * count);
}

// Multiplies the matrices in full for each round, as the scripts do, and adds the diagonal of the
// product. All values are small whole numbers, so the result is exact.
double matrix_expected(long count) {
    constexpr long n = 12;
    // The arrays start without values: the loops below fill a and b completely, and c is written
    // in a round before it is read. A matrix lies row by row, so row i and column j are at i * n +
    // j.
    long a[n * n], b[n * n], c[n * n];
    for (long i = 0; i < n; ++i) {
        for (long j = 0; j < n; ++j) {
            // The mask keeps the values between 0 and 15: row 1 and column 3 give 3 + 15 = 18,
            // which becomes 2.
            a[i * n + j] = (i * 3 + j * 5) & 15;
            // Values from -4 to 11, so that negative products take part. The parentheses matter:
            // the mask is applied before 4 is taken away.
            b[i * n + j] = ((i * 7 + j) & 15) - 4;
        }
    }
    long total = 0;
    for (long r = 1; r <= count; ++r) {
        // Makes the rounds differ. b[0] is -4, so the diagonal sum falls by 4 from one round to
        // the next. The other 143 values keep what was set before the first round.
        a[0] = r;
        for (long i = 0; i < n; ++i) {
            for (long j = 0; j < n; ++j) {
                long s = 0;
                // i * n + k goes along row i of a, and k * n + j goes down column j of b. The Zel
                // and Lua versions add 1 to these subscripts.
                for (long k = 0; k < n; ++k) s += a[i * n + k] * b[k * n + j];
                c[i * n + j] = s;
            }
        }
        // i * n + i picks the diagonal, 12 of the 144 values. The others are computed because the
        // work being timed is the whole product.
        for (long i = 0; i < n; ++i) total += c[i * n + i];
    }
    return static_cast<double>(total);
}

// Matches the brackets once and multiplies, as the scripts empty their stack at the start of each
// round. The stack is a text whose last character is the top, so its size stands for the global
// top of the scripts.
double stack_expected(long count) {
    const std::string text = "{[()()]}(([]){})[{}](){[(])}[[(({}))]]((";
    std::string stack;
    size_t deepest = 0;
    long bad = 0;
    for (char c : text) {
        if (c == '(' || c == '[' || c == '{') {
            stack += c;
            // The depth is taken right after a bracket goes on, since that is the one moment when
            // the stack grows. It reaches 5 in the part [[(({}))]].
            deepest = std::max(deepest, stack.size());
            // An opening bracket has nothing to be matched with yet, so the part below is left to
            // the closing ones.
            continue;
        }
        // Stays empty when the stack is empty. A closing bracket without a partner then gives a
        // text of one character, which equals none of the three pairs and counts as bad; pop in
        // the scripts returns an empty text for the same reason.
        std::string pair;
        if (!stack.empty()) {
            pair = stack.substr(stack.size() - 1);
            // The top is removed whether or not it matches, so one wrong bracket can make the next
            // one wrong as well.
            stack.pop_back();
        }
        pair += c;
        // In the part {[(])} the closing signs meet "(", "[" and "{": "(]" and "[)" are bad and
        // "{}" is a pair, so this part adds 2. The other parts match.
        if (pair != "()" && pair != "[]" && pair != "{}") ++bad;
    }
    // The depth is 5, 2 pairs are bad and the last two ( stay on the stack: 500 + 20 + 2 = 522.
    // The factors 100 and 10 keep the three numbers apart in the sum. For 10,000 rounds it is
    // 5,220,000.
    return static_cast<double>((static_cast<long>(deepest) * 100 + bad * 10 + static_cast<long>(stack.size())) * count);
}

// Splits the text at its blanks and counts the words in the order in which they first appear. The
// scripts start each round with an empty table, so one round is computed and multiplied.
double word_table_expected(long count) {
    const std::string text = "the cat and the dog and the bird saw the cat run to the dog and the bird";
    std::vector<std::string> keys;
    std::vector<long> counts;
    size_t at = 0;
    // After the last word, at is text.size() + 1, which ends the loop. If it were equal to the
    // size, the text would end in a blank and an empty word would be taken; this text ends in a
    // word.
    while (at <= text.size()) {
        size_t end = text.find(' ', at);
        // The last word runs to the end of the text, as no blank follows it.
        if (end == std::string::npos) end = text.size();
        const std::string w = text.substr(at, end - at);
        // Looks through the words one by one like the inner loop of the scripts, and finds the one
        // place a word can have, since a word is added after a failed search.
        const auto found = std::find(keys.begin(), keys.end(), w);
        if (found == keys.end()) {
            keys.push_back(w);
            counts.push_back(1);
        } else {
            // The distance from the start of keys is the subscript of the count, because both
            // lists grow together.
            ++counts[static_cast<size_t>(found - keys.begin())];
        }
        // Steps over exactly one blank, which fits this text: it has single blanks between its
        // words. Two in a row would give an empty word.
        at = end + 1;
    }
    long per_round = 0;
    // "the" comes first and occurs 6 times, then come "cat" with 2, "and" with 3, "dog" and "bird"
    // with 2, and "saw", "run" and "to" with 1. Counts times places give 58 and the lengths of the
    // eight words 24, so a round gives 82.
    for (size_t k = 0; k < keys.size(); ++k) per_round += counts[k] * static_cast<long>(k + 1) + static_cast<long>(keys[k].size());
    // 82 for 5,000 rounds is 410,000, and 41,000 for the small count.
    return static_cast<double>(per_round * count);
}

// Reads the digits of n * 7919 from its text, as the scripts do. For n = 1 the digits of 7919 add
// up to 26, and "seven-nine-one-nine-" has 20 characters, so the number gives 26 * 100 + 20 =
// 2,620.
double spell_expected(long count) {
    // The digit is the subscript, so the names have to stay in the order from zero to nine. Zel
    // and Lua add 1 to the digit.
    static const char* const kNames[] = {"zero", "one", "two", "three", "four",
                                         "five", "six", "seven", "eight", "nine"};
    long total = 0;
    for (long n = 1; n <= count; ++n) {
        // Both sums start anew for each number, as the digits and the text belong to one number.
        long digits = 0;
        size_t words = 0;
        // The text of a positive number holds nothing but digits, which the subtraction of '0'
        // below relies on. The largest product is 50,000 * 7919 = 395,950,000.
        for (char ch : std::to_string(n * 7919)) {
            digits += ch - '0';
            // The length of the name and 1 for the dash after it; the text itself is not needed,
            // just its length.
            words += std::strlen(kNames[ch - '0']) + 1;
        }
        // The factor 100 lifts the digit sum above most of the text lengths; for 7919 the two
        // parts are 2,600 and 20.
        total += digits * 100 + static_cast<long>(words);
    }
    return static_cast<double>(total);
}

// Gives the answer a result is compared with. For the names listed it is computed from the count,
// so these works can get another count without a new literal. run_zel calls it before reading the
// clock and run_script after the child has ended, so its cost is not in the figures, though it is
// paid again in each round.
double expected_of(const Workload& w, bool small) {
    // A std::string once, so that the comparisons below compare characters and not pointers.
    const std::string name = w.name;
    // The same size that run_zel puts into its call, so argument and answer fit together.
    const long count = count_of(w, small);
    if (name == "fields_loop") return fields_expected(count);
    if (name == "builder_loop") return builder_expected(count);
    if (name == "div_loop") return div_expected(count);
    if (name == "bits_loop") return bits_expected(count);
    if (name == "bsearch_loop") return bsearch_expected(count);
    if (name == "shell_sort") return shell_expected(count);
    // f1 gives x + 3, 1 from each of the three procedures. The sum over 1 to count is count *
    // (count + 1) / 2 + 3 * count, for a million calls 500,003,500,000. The casts come before the
    // multiplication, so it is done on doubles.
    if (name == "chain_loop") return static_cast<double>(count) * static_cast<double>(count + 1) / 2 + 3.0 * count;
    if (name == "split_loop") return split_expected(count);
    if (name == "global_array_loop") return global_array_expected(count);
    if (name == "text_call_loop") return text_call_expected(count);
    if (name == "sieve_loop") return sieve_expected(count);
    if (name == "reverse_loop") return reverse_expected(count);
    if (name == "char_count_loop") return char_count_expected(count);
    if (name == "word_sort") return word_sort_expected(count);
    if (name == "table_loop") return table_expected(count);
    if (name == "collatz_loop") return collatz_expected(count);
    if (name == "gcd_loop") return gcd_expected(count);
    if (name == "word_count_loop") return word_count_expected(count);
    if (name == "column_loop") return column_expected(count);
    if (name == "average_loop") return average_expected(count);
    if (name == "bubble_sort") return bubble_expected(count);
    if (name == "find_loop") return find_expected(count);
    if (name == "matrix_loop") return matrix_expected(count);
    if (name == "stack_loop") return stack_expected(count);
    if (name == "word_table_loop") return word_table_expected(count);
    if (name == "spell_loop") return spell_expected(count);
    // The remaining works have literal answers in kWorkloads: the first rows, such as fib and
    // add_up, and the rows from case_loop on. A name that is missing above and has 0 in the table
    // would be compared with 0 here.
    return small ? w.small_expected : w.expected;
}

// Whether a result is the expected one. Zel stores every number it assigns
// as text of fifteen significant digits and reads it back, so a sum of
// fractions (div_loop) ends a few units of its last digits away from the
// sum on doubles: nine digits must agree. Every other result is exact.
bool result_agrees(const Workload& w, double result, double expected) {
    // The difference allowed grows with the result: for the small count the sum is about
    // 15,000,050,000 and may be off by about 15. std::fabs on both sides makes the test
    // independent of which one is larger.
    if (std::string(w.name) == "div_loop") return std::fabs(result - expected) <= 1e-9 * std::fabs(expected);
    // The results are whole numbers below 2 to the power 53, which doubles hold exactly, so == is
    // right here.
    return result == expected;
}

// Runs one workload in Zel: milliseconds of CPU time, or a negative number on
// a wrong result.
double run_zel(const Workload& w, bool small) {
    // Computed before the clock is read: for a work such as collatz_loop the computation itself
    // takes CPU time in this same process.
    const double expected = expected_of(w, small);
    // The call as text, the name and its argument, for example "fib 25".
    std::string call = std::string(w.name) + " " + std::to_string(count_of(w, small));
    // The call text is ready at this point, so what is measured is the call alone, including the
    // reading of that text.
    const double start = cpu_ms();
    double result = sm_dzelcall(call.c_str());
    // Read right after the call and before the comparison and a possible message, so neither is in
    // the time.
    const double end = cpu_ms();
    if (!result_agrees(w, result, expected)) {
        // %.17g shows enough digits to tell two different doubles apart, so a small deviation is
        // visible too.
        std::fprintf(stderr, "Zel: %s gave %.17g, not %.17g\n", call.c_str(), result, expected);
        // A negative time marks a failure: main does not take it as a best time, and format_ms
        // writes "failed" when nothing else was found.
        return -1;
    }
    return end - start;
}

// Runs one workload in a child interpreter: its own measurement in
// milliseconds, or a negative number when it failed or gave a wrong result.
double run_script(const Language& language, const Workload& w) {
    // The shell splits this line at blanks, giving program, script, name and count, for example
    // "lua5.4", the path, "fib" and "25". It uses w.count, not the small one, which fits because
    // --small leaves the scripts out.
    std::string command = std::string(language.program) + " " + language.script_path + " " + w.name + " " +
                          std::to_string(w.count);
    // The child's standard output comes back through the pipe. Its error output still goes to the
    // terminal, so the message of an interpreter that stops can be seen.
    FILE* pipe = ::popen(command.c_str(), "r");
    // popen gives null when the pipe or the child process could not be made. A command that is not
    // found does not end here: the shell starts, prints nothing to the pipe and fscanf finds no
    // numbers.
    if (pipe == nullptr) return -1;
    // Both variables have a value before fscanf, so the message below prints 0 as the result when
    // the child wrote nothing.
    double ms = -1;
    double result = 0;
    // The scripts print the time first and the result second, on one line with a blank between.
    // %lf accepts the whole numbers, fractions and exponents that the three languages write.
    int read = std::fscanf(pipe, "%lf %lf", &ms, &result);
    ::pclose(pipe);
    // read is tested first, so a result is compared just when there is one. A count other than 2
    // means that the script stopped or wrote something else; expected_of is then not called.
    if (read != 2 || !result_agrees(w, result, expected_of(w, false))) {
        std::fprintf(stderr, "%s: %s %ld gave %.17g, a wrong result\n", language.name, w.name, w.count, result);
        return -1;
    }
    // The time the script measured itself. The start of the interpreter and the reading of the
    // script are not in it, as with Zel, whose module is loaded before.
    return ms;
}

// Turns a best time into the text of a cell, in seconds from 1000 ms on: 1234.5 gives "1.23 s" and
// 87.26 gives "87.3 ms".
std::string format_ms(double ms) {
    char text[32];
    // best starts at -1 and changes with the first round that succeeds, so a negative value means
    // that no round did.
    if (ms < 0) return "failed";
    // Decided on the unrounded value, so 999.96 is still written in milliseconds, as "1000.0 ms".
    if (ms >= 1000) {
        std::snprintf(text, sizeof text, "%.2f s", ms / 1000);
    } else {
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    }
    // The array is copied into the returned std::string, so it may end with the function.
    return text;
}

// How many times as long Zel took as the other language: 300 ms against 200 ms gives "1.50", and a
// value below 1 means that Zel was faster.
std::string format_ratio(double zel, double other) {
    // No ratio when one of the two failed. The test <= for the other time also keeps a measured 0
    // out of the division.
    if (zel < 0 || other <= 0) return "-";
    char text[32];
    double ratio = zel / other;
    // From 10 on the decimals are dropped, so 12.3 is written as "12", while 0.456 becomes "0.46".
    // Both formats take one double, so the same argument fits either.
    std::snprintf(text, sizeof text, ratio >= 10 ? "%.0f" : "%.2f", ratio);
    return text;
}

}  // namespace

// Runs in a fixed order: load the module, put up the screen for fields_loop, write the scripts,
// run the rounds, remove the temporary folder, print the table. Zel's calls need the first two
// steps, and the child languages need their scripts until the last round is over.
int main(int argc, char** argv) {
    // The first argument is read as the number of rounds, whatever it is, so it has to be given
    // when options or works follow. atoi gives 0 for a word, and std::max makes at least one round
    // of it.
    int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    bool zel_only = false;
    bool small = false;
    // The works named on the command line. Empty means that all of them run.
    std::vector<std::string> selected;
    // Starts at 2, after the rounds. Options and works may be mixed in any order, as each argument
    // is looked at on its own.
    for (int i = 2; i < argc; ++i) {
        if (std::string(argv[i]) == "--zel-only") {
            zel_only = true;
        } else if (std::string(argv[i]) == "--small") {
            small = true;
            // The scripts are called with the full count and checked against the full answer, so a
            // small run has to leave them out; otherwise the two times of a ratio would belong to
            // different amounts of work.
            zel_only = true;
        } else {
            // Whatever is not one of the two options is taken as a work's name. A name that
            // matches no row selects nothing, and the table has its heading and no row for it.
            selected.emplace_back(argv[i]);
        }
    }

    // The process number in the name keeps two runs at the same time apart; each has its own
    // module file and scripts and removes its own folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zel_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The module goes through a file because sm_zelpublic is given a path.
    const std::filesystem::path module = dir / "bench.zel";
    {
        // The block around it ends the life of the stream, which writes out the rest and closes
        // the file. sm_zelpublic must not read the file before that, or it could find a part of
        // the text.
        std::ofstream out(module);
        out << kZelModule;
    }
    // Loads the module once for the whole run, so neither loading nor compiling it is in a
    // measured time. Anything but 0 is treated as a failure, and without the procedures there is
    // nothing to measure.
    if (sm_zelpublic(module.c_str()) != 0) {
        std::fprintf(stderr, "the Zel module did not load\n");
        // This way out needs its own clean-up, as the usual one comes after the rounds.
        std::filesystem::remove_all(dir);
        return 1;
    }
    // The screen of the array-and-fields work: two scrolling arrays of as
    // many occurrences as the work reads, "name" filled.
    long occurrences = 0;
    // Takes the size from the row of fields_loop, so the screen follows a change of its count:
    // 10,000 occurrences, or 1,000 with --small. The screen is made even if that work is not
    // selected.
    for (const Workload& w : kWorkloads) {
        if (std::string(w.name) == "fields_loop") occurrences = count_of(w, small);
    }
    // Lives until the end of main, so the screen is there for all rounds of fields_loop.
    ost_test::StackedScreens screens;
    // The Zel procedure names its fields name and code, so these names must not differ. One line
    // of each array is on the screen and the rest is reached by scrolling. The widths 20 and 40
    // hold the longest texts, "item10000" and "item10000-10000" with 9 and 15 characters.
    screens.push(ost_test::ScreenBuilder("fields", 4, 80)
                     .field("name", 1, 1, 20)
                     .array(1)
                     .scrolling(static_cast<int>(occurrences))
                     .field("code", 2, 1, 40)
                     .array(1)
                     .scrolling(static_cast<int>(occurrences))
                     .build());
    // Occurrences count from 1, like the subscripts in Zel. item_text is also what fields_expected
    // measures, and the scripts build the same "item" and number, so a change of the text has to
    // be made in all of them.
    for (long i = 1; i <= occurrences; ++i) sm_i_putfield("name", static_cast<int>(i), item_text(i).c_str());

    // Zel has to stay first: the run loop takes entry 0 as the one to run in this process, and the
    // loops over the other languages start at 1. The name "Tcl" is compared with below, so it must
    // not be changed here alone.
    std::vector<Language> languages = {
        {"Zel", nullptr, nullptr, nullptr, {}, true},
        {"Lua 5.4", "lua5.4", kLuaScript, ".lua", {}, false},
        {"Python 3", "python3", kPythonScript, ".py", {}, false},
        {"Tcl", "tclsh", kTclScript, ".tcl", {}, false},
    };
    // Starts after Zel, which has no interpreter to look for and no script to write.
    for (size_t i = 1; i < languages.size(); ++i) {
        // A reference, since available and script_path are stored in the list itself for the loops
        // below.
        Language& language = languages[i];
        // With --zel-only the && stops before command_exists, so no shell is started.
        language.available = !zel_only && command_exists(language.program);
        if (!language.available) {
            // Goes to standard error, which keeps the table on standard output usable as it is.
            // With --zel-only there is no message, as the language was left out on request.
            if (!zel_only) std::fprintf(stderr, "%s (%s) is not installed: left out\n", language.name, language.program);
            continue;
        }
        // Set for a language that was found, so the path and the file exist together.
        language.script_path = (dir / (std::string("bench") + language.suffix)).string();
        // The stream ends with each turn of the loop, which closes the file; so each script is
        // complete before the first round starts an interpreter on it.
        std::ofstream out(language.script_path);
        out << language.script;
    }

    // Taken from the table itself, so a new row is run and printed without a number to change.
    constexpr size_t kWorks = sizeof kWorkloads / sizeof kWorkloads[0];
    // best[work][language]: the best time over the rounds, -1 until one succeeded.
    std::vector<std::vector<double>> best(kWorks, std::vector<double>(languages.size(), -1));
    // The rounds are the outermost loop: a language's runs of one work are spread over the whole
    // time of the program. A slow phase of the machine then hits one round of many works and not
    // all rounds of one work, and the best time leaves it out.
    for (int round = 0; round < rounds; ++round) {
        for (size_t w = 0; w < kWorks; ++w) {
            // The names are compared as texts, since selected holds std::string. The same test is
            // made when the table is printed and has to stay the same there; otherwise works that
            // did not run would be printed as failed.
            if (!selected.empty() && std::find(selected.begin(), selected.end(), kWorkloads[w].name) == selected.end()) {
                continue;
            }
            for (size_t l = 0; l < languages.size(); ++l) {
                if (!languages[l].available) continue;
                // Skips the Tcl run for a work the script does not have; best stays at -1 there,
                // and the table writes dashes instead of looking at it.
                if (std::string(languages[l].name) == "Tcl" && !tcl_has(kWorkloads[w].name)) continue;
                // Entry 0 is Zel and runs in this process; the others each start a child. Only
                // run_zel is told about small, because the child languages are not available in a
                // small run.
                double ms = l == 0 ? run_zel(kWorkloads[w], small) : run_script(languages[l], kWorkloads[w]);
                // Keeps the shortest time. A failed round changes nothing, so one success is
                // enough for a figure, while the message of the failure has gone to standard
                // error. best < 0 has to be asked first, as no time is below -1.
                if (ms >= 0 && (best[w][l] < 0 || ms < best[w][l])) best[w][l] = ms;
            }
        }
    }
    // The scripts are needed until the last child has ended, and Zel has its module in memory
    // since the start, so the folder can go now, before the table is printed.
    std::filesystem::remove_all(dir);

    // From here on the output is a Markdown table: a heading, a line of dashes and one line for
    // each work. Heading, dashes and rows skip the same languages, which keeps the number of
    // columns equal.
    std::printf("Best of %d rounds; CPU time of the work, without start-up.\n\n", rounds);
    std::printf("| work | Zel |");
    // Two columns for each other language, its time and the ratio to Zel. Zel has its one column
    // in the line before, so the loop starts at 1.
    for (size_t l = 1; l < languages.size(); ++l) {
        if (languages[l].available) std::printf(" %s | Zel / %s |", languages[l].name, languages[l].name);
    }
    // Two groups of dashes for the columns of the work and of Zel; the loop adds two for each
    // language in the heading.
    std::printf("\n|---|---|");
    for (size_t l = 1; l < languages.size(); ++l) {
        if (languages[l].available) std::printf("---|---|");
    }
    std::printf("\n");
    for (size_t w = 0; w < kWorks; ++w) {
        // The same choice as in the rounds, so a row is printed for exactly the works that were
        // run.
        if (!selected.empty() && std::find(selected.begin(), selected.end(), kWorkloads[w].name) == selected.end()) {
            continue;
        }
        // The time of Zel is the first figure; if Zel failed, this cell says so, and the ratios of
        // the row become "-".
        std::printf("| %s | %s |", kWorkloads[w].title, format_ms(best[w][0]).c_str());
        for (size_t l = 1; l < languages.size(); ++l) {
            if (!languages[l].available) continue;
            if (std::string(languages[l].name) == "Tcl" && !tcl_has(kWorkloads[w].name)) {
                // Two cells, as for the other works, so the columns stay in line. The dashes tell
                // a work that Tcl was not given from one that failed.
                std::printf(" - | - |");
                continue;
            }
            // The Zel time comes first in format_ratio, as the heading says Zel / name; the other
            // way round would turn the meaning of the figure about.
            std::printf(" %s | %s |", format_ms(best[w][l]).c_str(), format_ratio(best[w][0], best[w][l]).c_str());
        }
        std::printf("\n");
    }
    // The status is 0 also when a cell says "failed"; the status 1 is given just when the module
    // did not load. A caller who needs to know has to look at the table or at standard error.
    return 0;
}
