// Random Zel programs run two ways: as written, from the procedures' code
// arrays, and through the statement loop with every statement that takes text
// ending in an empty colon expansion (" :e", e a global that holds nothing),
// which makes the executor expand the statement on every run and so take the
// general path for it: the calculator scans its text, names are looked up
// where they stand, calls are searched for, blocks are opened and closed
// statement by statement. Both ways must give
// the same values, leave the same texts in fields and globals and show the
// same reports, while the world changes between the calls (a window with a
// field and a scrolling array opened and closed, a window on top with an
// array named as a procedure, called from at context occurrences past and
// within it, a local data block loaded and unloaded, the module loaded again
// with other procedures of the same names).
//
// The programs hold loops of every kind with break and next, calls nested up
// to beyond the compiled form's bracket depth, recursion, locals declared over
// globals, module variables and fields of the same name, occurrences of the
// window's array and of a global array read and written (inside them, past
// their ends, shadowed by a local of one occurrence, the global's hidden in
// part by a window's array of its name), the lengths of their occurrences
// added up, substrings of variables and fields, for loops over the window's field whose body
// opens a window with a field of that name, procedures of numbers alone (which calls with
// whole numbers run on doubles), variables passed straight as arguments
// (loop counters among them, in loops whose body is one assignment of
// calls, their arguments passed straight or operators between such
// operands), globals added into in loops that open a window with a field of
// the global's name, loops that add up lengths of texts, numbers and
// fields, loops that join occurrences of the window's array, texts and
// numbers and store the text into the array or append numbers onto a text,
// loops that join texts, numbers and items straight into items of the
// window's array, the global one and a local one of short items (under
// subscripts within and past their bounds),
// loops whose bodies name more than eight variables,
// loops counted against a bound on either side whose body is one
// assignment into a number that changes sign, loses digits or grows past
// 10^15, loops that add fractions into a number whose fifteen significant
// digits are read back by the next round, from 10^-5 to past 10^14, with
// conditions of & and | and numbers as conditions, / & | among the
// operators everywhere, texts compared by every comparison, procedures
// whose vars statements of plain names follow the header (the names
// shadowing a parameter or a global, more of them than a frame's eight
// places), called in loops and nested in each other, whose locals take
// fractions and then shorter texts, whole numbers and characters stored
// past their ends, procedures that take numbers and texts, declare locals,
// join and cut substrings, change their parameters, recurse and give back
// numbers or texts, called with loop counters, nested in each other's
// arguments and compared in conditions,
// loops whose bodies are numbers alone (expressions of any shape with
// fractions and the array's items, if / else if / else chains, break),
// loops over an array of texts that compare items, names and substrings
// with each other and swap items through a name,
// insertion sorts of short words that move items up by one under
// conditions that compare items, names and their joins by ##, and loops
// that cut a text at positions computed from the counter, its length and
// a name and compare the pieces with strings, items, names and joins,
// storing them into names and items and moving items,
// call statements of procedures that read and write the globals and the
// global array (their values kept by retvar, a value after the call, a
// name that is no procedure or none at all, text after the call), the
// globals hidden from the callees by locals of every other frame of a
// recursion and by a window's field and array, and from the caller alone
// by a local of its own,
// assignments with a number format of every kind (widths, decimals, either
// left out, widths too small, flags, truncation, "%t" alone) of numbers,
// negatives, fractions, texts and blanks into locals, module variables,
// globals, fields, a block's entry and items of the arrays, and loops that
// format amounts into columns of a line,
// recursive procedures whose loops over a global array are alive in
// several frames at once (a quick sort through a local that is empty at
// each entry, a procedure that calls itself from the middle of its loop),
// inner loops entered again and again with calls between their item
// stores and the items' reads,
// string procedures (and procedures of numbers) whose value is a join of
// their parameters, numbers, sums and substrings, called in joins,
// comparisons and each other's arguments, with an argument too few or too
// many, recursing as they join,
// short loops entered in every round of an outer loop (numbers whole in
// some rounds and not in others, steps that change) and in procedures
// called from loops (a new frame at each call, one frame deeper now and
// then), and loops whose names stand for other variables from one entry
// to the next (a local that hides a global in some calls, a global array
// declared anew with another count of items),
// if / else if ladders of comparisons of texts (names, items, strings) in
// loops of numbers, substrings at starts and of lengths that the loop's
// registers hold compared with strings, names, items and each other, stored
// and joined,
// counts into buckets of a local array at subscripts worked out by masks
// and divisions, beside sums of fractions, constants of ten digits and
// more and with fractions, locals whose digits come and go, and loops left
// by next and break at rounds the numbers decide, inner and outer,
// ladders of == and != of one name or two by turns with strings on either
// side, and one-character and short texts stored into locals, module
// variables, globals, fields and items and compared, measured and added,
// procedures that give back joins, substrings, fractions, digits, empty
// texts and none, or change the globals their callers join and compare,
// called on either side of comparisons of texts, in joins and nested in
// each other's arguments,
// and the numbers and texts where readings go
// wrong: 2^31, 2^63, 10^15, "9", "-1", "-0", "007", "1e3", " 5", "5 " and "".
//
// CI runs a fixed seed for a bounded count. A longer run with a seed of its
// own, from the build directory:
//
//     OST_ZEL_DIFF_SEED=7 OST_ZEL_DIFF_PROGRAMS=5000 tests/test_zel --gtest_filter='ZelDifferential.*'
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "screens/bits.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/calcvalue.h"
#include "zel/ufncall.h"
#include "zel/zelcall.h"
#include "zel/zelexec.h"
#include "zel/zelnumeric.h"

namespace {

using namespace zel_run_test;

constexpr unsigned kDefaultSeed = 20261214;
constexpr int kDefaultPrograms = 60;

// The procedures besides main, in calling order: a procedure calls only those
// after it, so that no program recurses without end (rec counts down).
struct ProcShape {
    const char* name;
    const char* parameters;   // the header's list, or a parms statement's
    int arguments;
    bool parms_statement;     // the parameters come by a parms statement
};
constexpr ProcShape kProcs[] = {
    {"p1", "a, b", 2, false},
    {"p2", "a", 1, false},
    {"p3", "a", 1, true},
    {"p4", "a, b", 2, false},
};
constexpr int kProcCount = 4;

const char* const kNumbers[] = {"0",          "1",          "2",          "3",
                                "7",          "10",         "2147483647", "2147483648",
                                "9223372036854775807",      "9223372036854775808",
                                "1000000000000000",         "999999999999999",
                                "123456789",  "1234567890", "0x1f",
                                "-3",         "-10",        "-2147483648"};
// Texts that read as numbers, and texts of every kind.
const char* const kNumberTexts[] = {"\"9\"", "\"-1\"", "\"007\"", "\" 5\"", "\"1e3\"", "\"2147483648\"", "\"-0\"",
                                    "\"5 \""};
const char* const kTexts[] = {"\"9\"", "\"-1\"", "\"007\"", "\"1e3\"", "\" 5\"", "\"\"",
                              "\"abc\"", "\"x y\"", "\"-0\"", "\"5 \"", "\"1000000000000000\""};
// Names that hold numbers, names that hold texts, and where each is stored.
const char* const kNumberNames[] = {"l1", "l1", "m1", "m2", "g1", "i", "j", "fa", "bb"};
const char* const kTextNames[] = {"l2", "g2", "gout"};
const char* const kNumberTargets[] = {"l1", "l1", "m1", "m2", "g1", "g1", "fa", "bb"};
const char* const kTextTargets[] = {"l2", "g2"};
const char* const kShadowed[] = {"g1", "g2", "m1", "m2", "fa", "bb", "fs", "ga"};
// Subscripts of the window's array "fs" (five occurrences of seven, two shown) and of
// the global array "ga" (four occurrences).
const char* const kSubscripts[] = {"1", "2", "3", "4", "5", "1 + 1", "j", "6"};
const char* const kArithmetic[] = {"+", "-", "*", "+", "-", "/", "&", "|"};
const char* const kComparisons[] = {"==", "!=", "<", "<=", ">", ">="};

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    // The module's source: written as it stands, or with " :e" after every
    // statement text that can take it.
    std::vector<std::string> module_lines() {
        std::vector<std::string> lines;
        lines.push_back("global e, g1, g2, gout(250), ga[4]");
        lines.push_back("vars m1, m2");
        lines.push_back("m1 = " + number());
        lines.push_back("g2 = " + text());
        lines.push_back("string proc main");
        procedure_body(-1, &lines);
        lines.push_back("  return gout ## \"|\" ## l1 ## \"|\" ## l2 ## \"|\" ## g1 ## \"|\" ## g2 ## \"|\" ## m1 ## \"|\" ## m2");
        for (int k = 0; k < kProcCount; ++k) {
            const ProcShape& p = kProcs[k];
            const int kind = pick(4);
            const char* keyword = kind == 0 ? "string proc " : kind == 1 ? "double proc " : "proc ";
            if (p.parms_statement) {
                lines.push_back(std::string(keyword) + p.name);
                lines.push_back(std::string("  parms ") + p.parameters);
            } else {
                lines.push_back(std::string(keyword) + p.name + "(" + p.parameters + ")");
            }
            procedure_body(k, &lines);
            // A string procedure's text comes back into arithmetic as field text.
            lines.push_back("  return " + (kind == 0 && pick(3) == 0 ? text_expression(k, 2) : number_expression(k, 2)));
        }
        header_only_procedure(&lines);
        numeric_procedures(&lines);
        straight_procedure(&lines);
        leading_vars_procedures(&lines);
        text_procedures(&lines);
        joined_text_procedures(&lines);
        global_procedures(&lines);
        stack_procedures(&lines);
        many_parameter_procedures(&lines);
        call_cost_procedures(&lines);
        recursive_rounds_procedures(&lines);
        passed_text_procedures(&lines);
        entered_again_procedures(&lines);
        called_statement_procedures(&lines);
        reentered_rounds_procedures(&lines);
        // Compares the global g2 (a text, a number or a number-like text)
        // and stores into it, called from a statement that reads or stores
        // g2 itself (see kept_texts_loop).
        lines.push_back("proc kt(x)");
        lines.push_back("  if g2 == x");
        lines.push_back("    g2 = g2 ## \"k\"");
        lines.push_back("  else if g2(1, 1) < \"m\"");
        lines.push_back("    g2 = x");
        lines.push_back("  return @length(g2)");
        lines.push_back("proc leaf(x)");
        lines.push_back("  return x + 1");
        lines.push_back("proc rec(n)");
        lines.push_back("  if n < 1");
        lines.push_back("    return 0");
        lines.push_back("  return rec(n - 1) + 1");
        returned_text_procedures(&lines);
        return lines;
    }

    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    // The parameters of mp in the module being written, 0 until its first
    // call or its header is written (main's body comes first).
    int many_count_ = 0;
    int many_count() {
        if (many_count_ == 0) many_count_ = 9 + pick(4);
        return many_count_;
    }
    // The parameters of nl, chosen as many_count's are.
    int numeric_count_ = 0;
    int numeric_count() {
        if (numeric_count_ == 0) numeric_count_ = 5 + pick(6);
        return numeric_count_;
    }

private:
    template <size_t N>
    const char* one_of(const char* const (&list)[N]) {
        return list[pick(static_cast<int>(N))];
    }
    std::string number() { return one_of(kNumbers); }
    std::string text() { return one_of(kTexts); }

    // A procedure after `from` (-1: main) that it may call, or null.
    const ProcShape* callee(int from) {
        const int first = from + 1;
        if (first >= kProcCount) return nullptr;
        return &kProcs[first + pick(kProcCount - first)];
    }

    // A variable passed straight as an argument: one that holds a number's
    // digits (a loop counter among them) or any text.
    std::string straight_name(int from) { return pick(3) == 0 ? one_of(kTextNames) : number_name(from); }

    // An argument of a call that takes numbers: a variable passed straight
    // now and then.
    std::string number_argument(int from, int depth) {
        return pick(4) == 0 ? straight_name(from) : number_expression(from, depth);
    }

    std::string call(int from, int depth) {
        if (pick(6) == 0) {
            return "h1(" + number_argument(from, depth - 1) + ", " + number_argument(from, depth - 1) + ")";
        }
        if (pick(5) == 0) {
            return "nm(" + number_argument(from, depth - 1) + ", " + number_argument(from, depth - 1) + ")";
        }
        const ProcShape* p = callee(from);
        if (p == nullptr) return "leaf(" + number_argument(from, depth - 1) + ")";
        std::string text = std::string(p->name) + "(";
        for (int k = 0; k < p->arguments; ++k) {
            if (k > 0) text += ", ";
            text += pick(5) == 0 ? text_expression(from, depth - 1) : number_argument(from, depth - 1);
        }
        return text + ")";
    }

    // An assignment of one operator between two operands, a call among
    // them whose arguments are variables passed straight (the loop's counter
    // among them) or numbers: a loop whose body it is alone runs it round
    // after round on numbers. "p2(" is a substring of the top window's
    // array at some context occurrences.
    std::string pair_of_calls(int from, const std::string& counter) {
        auto plain = [&]() -> std::string {
            switch (pick(5)) {
                case 0:
                case 1: return counter;
                case 2: return std::to_string(pick(5));
                default: return straight_name(from);
            }
        };
        // Now and then an operator between two such operands, whose number
        // is passed.
        auto argument = [&]() -> std::string {
            if (pick(3) != 0) return plain();
            static const char* const kOperators[] = {"+", "-", "*", "/", "<", "=="};
            const char* op = one_of(kOperators);
            return plain() + " " + op + " " + (op[0] == '/' && pick(3) == 0 ? "0" : plain());
        };
        auto operand = [&](bool call) -> std::string {
            if (!call) return pick(2) == 0 ? number_name(from) : number();
            switch (pick(6)) {
                case 0:
                case 1: return "leaf(" + argument() + ")";
                case 2: return "h1(" + argument() + ", " + argument() + ")";
                case 3:
                    if (from < 1) return "p2(" + argument() + ")";
                    [[fallthrough]];
                case 4: return "st(" + argument() + ", " + argument() + ")";
                default: return "nm(" + argument() + ", " + argument() + ")";
            }
        };
        const int calls = 1 + pick(3);   // the left operand, the right one or both
        std::string target = pick(2) == 0 ? "l1" : one_of(kNumberTargets);
        return target + " = " + operand((calls & 1) != 0) + " " + one_of(kArithmetic) + " " + operand((calls & 2) != 0);
    }

    std::string number_name(int from) {
        if (from >= 0 && pick(3) == 0) return kProcs[from].arguments > 1 && pick(2) == 0 ? "b" : "a";
        const char* name = one_of(kNumberNames);
        // The field and the block's field are read now and then: most
        // calls run without them.
        if ((name[0] == 'f' || name[0] == 'b') && pick(3) != 0) return "l1";
        return name;
    }

    // An occurrence of the window's array or of the global array: most
    // calls run without them.
    std::string array_item(const char* otherwise) {
        if (pick(4) != 0) return otherwise;
        return std::string(pick(2) == 0 ? "fs[" : "ga[") + one_of(kSubscripts) + "]";
    }

    std::string number_operand(int from) {
        switch (pick(10)) {
            case 0:
            case 1: return number();
            case 2: return one_of(kNumberTexts);
            case 3: return pick(3) == 0 ? substring(from) : "@length(" + text_operand(from) + ")";
            case 4: return array_item("l1");
            default: return number_name(from);
        }
    }

    std::string text_operand(int from) {
        switch (pick(6)) {
            case 0: return text();
            case 1: return number_name(from);
            case 2: return array_item("l2");
            case 3:
                if (pick(2) == 0) return substring(from);
                [[fallthrough]];
            default: return one_of(kTextNames);
        }
    }

    // A substring of a variable's text (past its end, from 0, of a
    // negative length now and then), or of a field's; its start or length
    // from the built-in's length of the name or of another now and then.
    std::string substring(int from) {
        static const char* const kStarts[] = {"1", "2", "i", "j", "i + 1", "0", "9", "\"2\""};
        static const char* const kLengths[] = {"1", "2", "0", "j", "-1", "300"};
        static const char* const kFromLength[] = {"", " - 1", " - 2", " + 1", " - 9"};
        const std::string name = pick(2) == 0 ? std::string(one_of(kTextNames)) : number_name(from);
        std::string start = one_of(kStarts);
        std::string length = one_of(kLengths);
        if (pick(3) == 0) {
            const std::string measured = pick(2) == 0 ? name : std::string(one_of(kTextNames));
            (pick(3) == 0 ? length : start) = "@length(" + measured + ")" + one_of(kFromLength);
        }
        if (pick(4) == 0) return name + "(" + start + ")";
        return name + "(" + start + ", " + length + ")";
    }

    std::string number_expression(int from, int depth) {
        if (depth <= 0) return number_operand(from);
        switch (pick(12)) {
            case 0:
            case 1:
            case 2:
                return number_expression(from, depth - 1) + " " + one_of(kArithmetic) + " " +
                       number_expression(from, depth - 1);
            case 3: return "(" + number_expression(from, depth - 1) + ")";
            case 4:
            case 5: return call(from, depth);
            case 6: {
                // Calls nested around the depth the compiled form takes.
                const int nest = 14 + pick(6);
                std::string text;
                for (int k = 0; k < nest; ++k) text += "leaf(";
                text += number_operand(from);
                for (int k = 0; k < nest; ++k) text += ")";
                return text;
            }
            case 7:
                if (pick(3) == 0) {
                    return "lv(" + number_argument(from, depth - 1) + ", " + number_argument(from, depth - 1) + ")";
                }
                return "rec(" + std::to_string(pick(6)) + ")";
            case 8: {
                static const char* const kDivisors[] = {"0", "4", "3", "7", "1000000", "i"};
                return number_expression(from, depth - 1) + " / " + one_of(kDivisors);
            }
            default: return number_operand(from);
        }
    }

    std::string text_expression(int from, int depth) {
        if (depth <= 0 || pick(3) == 0) return text_operand(from);
        if (pick(3) == 0) {
            // A comparison's truth value, or a number, made a string.
            if (pick(4) == 0) {
                return "(" + number_expression(from, depth - 1) + " " + one_of(kComparisons) + " " +
                       number_expression(from, depth - 1) + ") ## " + text_operand(from);
            }
            return number_expression(from, depth - 1) + " ## " + text_operand(from);
        }
        return text_operand(from) + " ## " + text_expression(from, depth - 1);
    }

    std::string expression(int from, int depth) {
        return pick(3) == 0 ? text_expression(from, depth) : number_expression(from, depth);
    }

    std::string condition(int from) {
        if (pick(5) == 0) {
            return text_expression(from, 1) + " " + one_of(kComparisons) + " " + text_expression(from, 1);
        }
        if (pick(6) == 0) {
            // A number as the condition: true when it is not zero.
            static const char* const kBits[] = {" & 1", " & 2", " & 4", " | 0", " - 1", " / 3"};
            return number_expression(from, 1) + one_of(kBits);
        }
        std::string one = number_expression(from, 1) + " " + one_of(kComparisons) + " " + number_expression(from, 1);
        if (pick(6) == 0) {
            one += std::string(pick(2) == 0 ? " && " : " || ") + number_expression(from, 1) + " " +
                   one_of(kComparisons) + " " + number_expression(from, 1);
        } else if (pick(5) == 0) {
            // Comparisons of texts (names, items, substrings, strings) and
            // of numbers joined by && and ||, two or three, some in brackets.
            for (int more = 1 + pick(2); more > 0; --more) {
                std::string side = pick(2) == 0 ? text_operand(from) + " " + one_of(kComparisons) + " " +
                                                      text_operand(from)
                                                : number_expression(from, 1) + " " + one_of(kComparisons) + " " +
                                                      number_expression(from, 1);
                if (pick(4) == 0) side = "(" + side + ")";
                one = pick(4) == 0 ? "(" + one + ")" : one;
                one += std::string(pick(2) == 0 ? " && " : " || ") + side;
            }
        }
        return one;
    }

    // An operand of h1: its parameters, numbers, texts that read as
    // numbers, a length, a call.
    std::string header_operand() {
        switch (pick(8)) {
            case 0: return number();
            case 1: return one_of(kNumberTexts);
            case 2: return "@length(a)";
            case 3: return "leaf(b)";
            case 4: return pick(2) == 0 ? "a" : "b";
            default: return pick(3) == 0 ? "b" : "a";
        }
    }
    std::string header_expression() {
        std::string text = header_operand();
        if (pick(3) != 0) text += std::string(" ") + one_of(kArithmetic) + " " + header_operand();
        return text;
    }

    // A procedure whose header is its only declaration: called with numbers,
    // its parameters stay in the frame's value slots until a statement reads
    // or writes them by name (colon expansion, cat, a declaration of the
    // name, a field of the name), then in the local table.
    void header_only_procedure(std::vector<std::string>* lines) {
        lines->push_back("proc h1(a, b)");
        const int count = 1 + pick(4);
        for (int k = 0; k < count; ++k) {
            switch (pick(9)) {
                case 0:
                    lines->push_back("  if " + header_expression() + " " + one_of(kComparisons) + " " +
                                     header_expression());
                    lines->push_back("    return " + header_expression());
                    break;
                case 1: lines->push_back("  a = " + header_expression()); break;
                case 2: lines->push_back("  cat a \"" + std::to_string(pick(10)) + "\""); break;
                case 3: lines->push_back(std::string("  vars ") + (pick(2) == 0 ? "b" : "fa")); break;
                case 4: lines->push_back("  gout = gout ## \",\" ## :a"); break;
                case 5: lines->push_back("  b = leaf(a) + " + header_operand()); break;
                case 6: lines->push_back("  gout = gout ## \",\" ## a ## b ## fa"); break;
                case 7: lines->push_back("  a(2,1) = \"" + std::to_string(pick(10)) + "\""); break;
                default: lines->push_back("  gout = gout ## \",\" ## " + header_expression()); break;
            }
        }
        lines->push_back("  return " + header_expression());
    }

    // An operand of the numeric procedures: their parameters, numbers of
    // every size, calls of each other and of the procedures of numbers.
    std::string numeric_operand(const char* parameters, int depth) {
        const std::string name(1, parameters[pick(static_cast<int>(std::strlen(parameters)))]);
        switch (depth > 0 ? pick(9) : pick(4)) {
            case 0: return number();
            case 1: return std::to_string(pick(12));
            case 4: return "leaf(" + numeric_expression(parameters, depth - 1) + ")";
            case 5: return "rec(" + std::to_string(pick(5)) + ")";
            case 6:
                if (parameters[0] == 'a') {   // in nm, not in nm2 itself
                    return "nm2(" + numeric_expression(parameters, depth - 1) + ")";
                }
                return "(" + numeric_expression(parameters, depth - 1) + ")";
            case 7: return "(" + numeric_expression(parameters, depth - 1) + ")";
            default: return name;
        }
    }
    std::string numeric_expression(const char* parameters, int depth) {
        std::string text = numeric_operand(parameters, depth);
        if (depth > 0 && pick(3) != 0) {
            static const char* const kOperators[] = {"+", "-", "*", "/", "+", "-"};
            const char* op = one_of(kOperators);
            text += std::string(" ") + op + " " + (op[0] == '/' && pick(4) == 0 ? "0" : numeric_operand(parameters, depth - 1));
        }
        return text;
    }
    std::string numeric_condition(const char* parameters) {
        std::string text = numeric_expression(parameters, 1) + " " + one_of(kComparisons) + " " +
                           numeric_expression(parameters, 1);
        if (pick(4) == 0) {
            text += std::string(pick(2) == 0 ? " && " : " || ") + numeric_expression(parameters, 1) + " " +
                    one_of(kComparisons) + " " + numeric_expression(parameters, 1);
        }
        return text;
    }

    // A procedure of one return of operators on its parameters and
    // numbers (of every size, the edges of the integers' range and of
    // fifteen digits among them): st(a, b), another each time the module
    // is loaded.
    void straight_procedure(std::vector<std::string>* lines) {
        lines->push_back(std::string(pick(2) == 0 ? "double proc" : "proc") + " st(a, b)");
        auto operand = [&]() -> std::string {
            switch (pick(5)) {
                case 0: return number();
                case 1: return std::to_string(pick(12));
                case 2: return "b";
                default: return "a";
            }
        };
        static const char* const kOperators[] = {"+", "-", "*", "/", "+", "*", "<"};
        std::string text = operand();
        for (int k = pick(4); k > 0; --k) {
            const char* op = one_of(kOperators);
            text = (pick(3) == 0 ? "(" + text + ")" : text) + " " + op + " " + (op[0] == '/' && pick(3) == 0 ? "b" : operand());
        }
        lines->push_back("  return " + text);
    }

    // Procedures that handle texts, called with numbers from loops (each
    // call of a direct frame with its locals set up anew): tx(x), which
    // joins its parameter into locals, cuts substrings, changes its
    // parameter and gives back a number, a text of digits or another text;
    // tt(n, t), which takes a number and a text and may recurse on a
    // shorter text; tr(n), which recurses down to 0 joining as it goes.
    void text_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        lines->push_back(std::string(one_of(kKinds)) + " tx(x)");
        lines->push_back(pick(4) == 0 ? "  vars s, x" : pick(3) == 0 ? "  vars s, n, s" : "  vars s, n");
        if (pick(3) == 0) lines->push_back("  vars q");
        static const char* const kJoined[] = {"\"n\" ## x", "x ## \"-\" ## x", "s ## x", "x ## g2", "\"\" ## x",
                                              "x ## \".5\"", "\"0\" ## x"};
        lines->push_back(std::string("  s = ") + one_of(kJoined));
        static const char* const kMiddle[] = {"x = x + 1",          "x = x ## \"7\"",      "n = @length(s)",
                                              "s = s(2, 3)",        "s = s ## s(1, 1)",      "x = s",
                                              "n = s(1, 2) + x",    "s(3, 1) = \"9\"",     "x = x / 4",
                                              "gout = gout ## s"};
        for (int k = pick(3); k > 0; --k) lines->push_back(std::string("  ") + one_of(kMiddle));
        static const char* const kReturned[] = {"@length(s)", "s",        "x",          "n + x",      "s(1, 3)",
                                                "@length(s) + x", "s ## x", "n",        "x * 2"};
        lines->push_back(std::string("  return ") + one_of(kReturned));

        lines->push_back(std::string(one_of(kKinds)) + " tt(n, t)");
        lines->push_back("  vars r");
        static const char* const kBodies[] = {"r = t ## n", "r = t(2, 5) ## n", "t = t ## n", "r = n * 2",
                                              "n = n - 1", "r = @length(t) + n"};
        for (int k = 1 + pick(2); k > 0; --k) lines->push_back(std::string("  ") + one_of(kBodies));
        if (pick(2) == 0) {
            lines->push_back("  if @length(t) > " + std::to_string(2 + pick(4)));
            lines->push_back("    return tt(n - 1, t(2, 20))");
        }
        static const char* const kGiven[] = {"r", "t", "n", "@length(r)", "r ## t", "n + @length(t)"};
        lines->push_back(std::string("  return ") + one_of(kGiven));

        lines->push_back(std::string(one_of(kKinds)) + " tr(n)");
        lines->push_back("  vars u");
        lines->push_back("  if n < 1");
        lines->push_back(std::string("    return ") + (pick(2) == 0 ? "\"z\"" : "0"));
        lines->push_back(pick(2) == 0 ? "  u = tr(n - 1) ## n" : "  u = tr(n - 1) + n");
        lines->push_back(pick(2) == 0 ? "  return u" : "  return @length(u)");
    }

    // A loop that calls the text procedures with its counter, numbers and
    // texts, adding their values into a number or joining them into gout.
    void text_call_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        const std::string total = pick(3) == 0 ? "m2" : "l1";
        lines->push_back(in + total + " = " + (pick(4) == 0 ? one_of(kNumberTexts) : std::to_string(pick(5))));
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(10)) + " step 1");
        static const char* const kArguments[] = {"i", "j", "l1", "l2", "7", "-3", "0", "2147483648", "i + 1"};
        auto argument = [&]() { return pick(3) == 0 ? std::string(one_of(kArguments)) : v; };
        std::string called;
        switch (pick(5)) {
            case 0: called = "tt(" + argument() + ", " + (pick(2) == 0 ? one_of(kTexts) : one_of(kTextNames)) + ")"; break;
            case 1: called = "tr(" + v + " & 3)"; break;
            default: called = "tx(" + argument() + ")"; break;
        }
        if (pick(3) == 0) {
            lines->push_back(in + "  gout = gout ## \",\" ## " + called);
        } else {
            lines->push_back(in + "  " + total + " = " + total + " + " + called);
        }
        lines->push_back(in + "gout = gout ## \";t\" ## " + total);
    }

    // Procedures whose value is a join: jn1(a, b) and jn2(s, n) give back
    // joins of their parameters, numbers, sums and substrings (now and then
    // after a local or a parameter was joined or changed; now and then as a
    // procedure of numbers, so that a join comes back where a number is
    // read, or a number where a text is joined); jr(n, s) joins as it
    // recurses down to 0. Called in joins, comparisons and each other's
    // arguments (see joined_calls_loop, joined_calls_compared).
    void joined_text_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"string proc", "string proc", "string proc", "string proc", "proc", "double proc"};
        static const char* const kFirst[] = {"\"<\" ## a ## \"=\" ## b ## \">\"", "a ## b", "a ## \"-\" ## b ## \"-\" ## a",
                                             "a(1, 2) ## b", "a ## (b + 1)", "\"\" ## a", "b ## \".5\"",
                                             "s ## a", "a ## s(2, 3) ## b", "a + b", "a", "b ## a(2) ## 7"};
        lines->push_back(std::string(one_of(kKinds)) + " jn1(a, b)");
        if (pick(2) == 0) lines->push_back("  vars s");
        static const char* const kBefore[] = {"s = a ## b", "a = a ## \"z\"", "b = b + 1", "s = b(1, 3)",
                                              "a = a(2, 4)", "s = \"\""};
        for (int k = pick(3); k > 0; --k) lines->push_back(std::string("  ") + one_of(kBefore));
        lines->push_back(std::string("  return ") + one_of(kFirst));

        static const char* const kSecond[] = {"s ## \"/\" ## n", "\"[\" ## s(n, 2) ## \"]\"", "s ## s",
                                              "n ## s ## (n * 2)", "jn1(s, n) ## \"!\"", "s(2, n) ## n ## s(1, 1)",
                                              "s ## jn1(n, s)", "n ## \"\"", "@length(s) ## \":\" ## s"};
        lines->push_back(std::string(one_of(kKinds)) + " jn2(s, n)");
        if (pick(3) == 0) lines->push_back("  s = s ## n");
        lines->push_back(std::string("  return ") + one_of(kSecond));

        lines->push_back(std::string(pick(3) == 0 ? "proc" : "string proc") + " jr(n, s)");
        lines->push_back("  if n < 1");
        lines->push_back("    return s ## \".\"");
        lines->push_back(pick(2) == 0 ? "  return jr(n - 1, s ## n) ## \"<\"" : "  return \"(\" ## jr(n - 1, s(2) ## n) ## \")\"");
    }

    // An argument of the joined-text procedures: the counter, numbers,
    // texts of every kind, names, a call of one of them.
    std::string joined_argument(const std::string& v, int depth) {
        static const char* const kNames[] = {"l1", "l2", "g2", "m1"};
        switch (pick(depth > 0 ? 7 : 6)) {
            case 0: return number();
            case 1: return text();
            case 2: return one_of(kNames);
            case 3: return v + " + 1";
            case 6: return joined_call(v, depth - 1);
            default: return v;
        }
    }

    // A call of one of the joined-text procedures; now and then with an
    // argument too few or too many.
    std::string joined_call(const std::string& v, int depth) {
        switch (pick(7)) {
            case 0: return "jn2(" + joined_argument(v, depth) + ", " + joined_argument(v, depth) + ")";
            case 1: return "jr(" + v + " & 3, " + joined_argument(v, depth) + ")";
            case 2:
                if (pick(4) == 0) return pick(2) == 0 ? "jn1(" + v + ")" : "jn1(" + v + ", 1, 2)";
                [[fallthrough]];
            default: return "jn1(" + joined_argument(v, depth) + ", " + joined_argument(v, depth) + ")";
        }
    }

    // A loop that joins the joined-text procedures' values into a local
    // and into gout (emptied when long), and stores them into names.
    void joined_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(1 + pick(8)) + " step 1");
        lines->push_back(in + "{");
        const std::string call = joined_call(v, 1);
        switch (pick(6)) {
            case 0: lines->push_back(in + "  l2 = l2 ## " + call + " ## \";\""); break;
            case 1: lines->push_back(in + "  l2 = " + call); break;
            case 2: lines->push_back(in + "  g2 = \"<\" ## " + call + " ## " + joined_call(v, 0)); break;
            case 3: lines->push_back(in + "  l1 = l1 + @length(" + call + ")"); break;
            case 4: lines->push_back(in + "  gout = gout ## " + call + " ## " + v); break;
            default: lines->push_back(in + "  gout = gout ## \",\" ## " + call); break;
        }
        lines->push_back(in + "  if @length(gout) > 150");
        lines->push_back(in + "    gout = gout(120)");
        lines->push_back(in + "  if @length(l2) > 20");
        lines->push_back(in + "    l2 = l2(" + std::to_string(1 + pick(4)) + ", 12)");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";J\" ## l1 ## \"/\" ## l2 ## \"/\" ## g2");
    }

    // A loop that compares the joined-text procedures' values with each
    // other, strings and names, reads them as numbers and passes them on.
    void joined_calls_compared(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(1 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        std::string other = pick(3) == 0 ? joined_call(v, 0) : pick(2) == 0 ? text() : one_of(kTextNames);
        lines->push_back(in + "  if " + joined_call(v, 1) + " " + one_of(kComparisons) + " " + other);
        lines->push_back(in + "    gout = gout ## \"!\" ## " + v);
        switch (pick(4)) {
            case 0: lines->push_back(in + "  l1 = " + joined_call(v, 1) + " + " + v); break;
            case 1: lines->push_back(in + "  m2 = @length(" + joined_call(v, 1) + ") ## " + joined_call(v, 0)); break;
            case 2: lines->push_back(in + "  if " + joined_call(v, 0) + " ## \"x\" == l2 ## \"x\""); lines->push_back(in + "    l1 = l1 + 1"); break;
            default: lines->push_back(in + "  m2 = " + joined_call(v, 1)); break;
        }
        lines->push_back(in + "  if @length(gout) > 150");
        lines->push_back(in + "    gout = gout(100)");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";K\" ## l1 ## \"/\" ## l2 ## \"/\" ## m2");
    }

    // A loop that passes the text procedures' values on: a text into a
    // local and on into another call, calls nested in arguments and
    // compared in conditions.
    void text_call_nested(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(2)) + " while " + v + " <= " +
                         std::to_string(1 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        const std::string inner = pick(2) == 0 ? v : "l1";
        switch (pick(5)) {
            case 0: lines->push_back(in + "  l2 = tt(" + v + ", tx(" + inner + "))"); break;
            case 1: lines->push_back(in + "  l2 = tx(tx(" + inner + ")) ## tr(" + v + " & 1)"); break;
            case 2: lines->push_back(in + "  l1 = tx(" + v + ") + tt(" + v + ", l2) + " + v); break;
            case 3: lines->push_back(in + "  l2 = tt(tx(" + inner + "), l2)"); break;
            default: lines->push_back(in + "  l2 = tr(tx(" + inner + ") & 3)"); break;
        }
        lines->push_back(in + "  if tx(" + v + ") " + one_of(kComparisons) + " " + (pick(2) == 0 ? "l2" : "tr(2)"));
        lines->push_back(in + "    gout = gout ## \"!\" ## " + v);
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";u\" ## l1 ## l2");
    }

    // An operand of lv: its parameters and locals, numbers, a call of lv2.
    std::string leading_operand(int depth) {
        static const char* const kNames[] = {"a", "b", "y", "z", "y", "z"};
        switch (depth > 0 ? pick(8) : pick(6)) {
            case 0: return number();
            case 1: return std::to_string(pick(12));
            case 6: return "lv2(" + leading_expression(depth - 1) + ")";
            case 7: return "(" + leading_expression(depth - 1) + ")";
            default: return one_of(kNames);
        }
    }
    std::string leading_expression(int depth) {
        std::string text = leading_operand(depth);
        if (pick(3) != 0) {
            static const char* const kOperators[] = {"+", "-", "*", "/", "+", "&"};
            text += std::string(" ") + one_of(kOperators) + " " + leading_operand(depth - 1);
        }
        return text;
    }

    // Procedures that declare their locals by vars statements of plain names
    // right after the header (every call holds them at the same places, and
    // the statements bind them by place): lv(a, b), which calls lv2(x).
    // Their names may shadow a parameter or a global and run past the eight
    // places a frame notes; the locals take numbers that are not whole
    // (written when first read), then shorter texts, whole numbers and
    // substring stores over them.
    void leading_vars_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        lines->push_back(std::string(one_of(kKinds)) + " lv(a, b)");
        static const char* const kExtra[] = {"a", "w2", "w3", "g1", "b", "w4", "w5", "w6", "w7", "w8(30)"};
        std::string declared = "  vars y, z";
        for (int k = pick(4); k > 0; --k) declared += std::string(", ") + one_of(kExtra);
        lines->push_back(declared);
        if (pick(2) == 0) {
            std::string more = "  vars w9";
            for (int k = pick(6); k > 0; --k) more += std::string(", ") + one_of(kExtra);
            lines->push_back(more);
        }
        static const char* const kDivisors[] = {"3", "7", "9", "1000", "0.5", "a", "b"};
        const int count = 1 + pick(5);
        for (int k = 0; k < count; ++k) {
            if (pick(4) == 0) {
                // A long text, a shorter one over it (the rest of the long
                // one's bytes stay after its zero byte), a character stored
                // past its end, and the text shown.
                static const char* const kLong[] = {"1 / 3", "2 / 7", "a / 9", "-5 / 3", "123456 / 7"};
                static const char* const kShort[] = {"1 / 2", "1 / 4", "3", "-1 / 8", "1 / 3", "12"};
                const char* v = pick(2) == 0 ? "y" : "z";
                lines->push_back(std::string("  ") + v + " = " + one_of(kLong));
                lines->push_back(std::string("  ") + v + " = " + one_of(kShort));
                lines->push_back(std::string("  ") + v + "(" + std::to_string(4 + pick(14)) + ",1) = \"x\"");
                lines->push_back(std::string("  gout = gout ## \",\" ## ") + v);
                continue;
            }
            switch (pick(9)) {
                case 0: lines->push_back("  y = " + leading_expression(2)); break;
                case 1: lines->push_back("  z = " + leading_expression(1) + " / " + one_of(kDivisors)); break;
                case 2: lines->push_back("  y = lv2(" + leading_expression(1) + ") + " + leading_operand(0)); break;
                case 3: lines->push_back("  z = z + 1 / " + leading_operand(0)); break;
                case 4:
                    lines->push_back("  " + std::string(pick(2) == 0 ? "y" : "z") + "(" + std::to_string(1 + pick(20)) +
                                     ",1) = \"" + (pick(2) == 0 ? "x" : std::to_string(pick(10))) + "\"");
                    break;
                case 5: lines->push_back("  z = " + std::to_string(pick(3) == 0 ? pick(100000) : pick(10))); break;
                case 6: lines->push_back("  gout = gout ## \",\" ## y ## \",\" ## z ## \",\" ## @length(z)"); break;
                case 7:
                    lines->push_back("  if " + leading_expression(1) + " " + one_of(kComparisons) + " " +
                                     leading_expression(1));
                    lines->push_back("    return " + leading_expression(1));
                    break;
                default: lines->push_back(std::string("  y = y + z / ") + one_of(kDivisors)); break;
            }
        }
        lines->push_back("  return " + leading_expression(2));
        lines->push_back("proc lv2(x)");
        lines->push_back(pick(3) == 0 ? "  vars y, x" : "  vars y");
        if (pick(2) == 0) lines->push_back("  vars z");
        static const char* const kSteps[] = {"y = x / 7", "y = x + 1", "y = x * 3 / 4", "y = x ## \"5\"",
                                             "y = 1 / (x + 0.5)"};
        lines->push_back(std::string("  ") + one_of(kSteps));
        if (pick(2) == 0) lines->push_back("  y(" + std::to_string(1 + pick(6)) + ",1) = \"9\"");
        lines->push_back(pick(2) == 0 ? "  return y" : "  return y + x");
    }

    // Procedures called by call statements that read and write the globals
    // g1 and g2 and the global array ga: gw(a, b), whose first statement
    // now and then declares a local of a global's name in the calls with
    // an odd a; gr(n), which calls itself down to 0 with a local "g1" (or
    // "ga") in the frames of odd n.
    void global_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        static const char* const kHiding[] = {"g1", "g2", "ga[4]"};
        lines->push_back(std::string(one_of(kKinds)) + " gw(a, b)");
        if (pick(3) == 0) {
            lines->push_back("  if a & 1");
            lines->push_back(std::string("    vars ") + one_of(kHiding));
        }
        static const char* const kSteps[] = {"g1 = g1 + a",
                                             "g1 = g1 * 2 - b",
                                             "ga[(a & 3) + 1] = ga[(b & 3) + 1] ## b",
                                             "ga[b] = a",
                                             "g2 = g2(1, 6) ## a",
                                             "gout = gout ## \",\" ## g1 ## \"/\" ## ga[2]",
                                             "ga[(a & 1) + 1] = ga[(a & 1) + 1] + b"};
        for (int k = 1 + pick(4); k > 0; --k) lines->push_back(std::string("  ") + one_of(kSteps));
        if (pick(3) == 0) {
            lines->push_back("  if g1 > ga[2]");
            lines->push_back("    g1 = g1 - a");
        }
        lines->push_back(pick(2) == 0 ? "  return g1 ## \"/\" ## ga[(a & 3) + 1]" : "  return g1 + a");
        lines->push_back("proc gr(n)");
        lines->push_back("  if n & 1");
        lines->push_back(pick(3) == 0 ? "    vars ga[4]" : "    vars g1");
        lines->push_back("  g1 = g1 + n");
        lines->push_back("  ga[(n & 3) + 1] = ga[(n & 3) + 1] ## n");
        lines->push_back("  if n > 0");
        lines->push_back("    call gr(n - 1)");
        lines->push_back("  gout = gout ## \"r\" ## g1 ## ga[(n & 3) + 1]");
        lines->push_back("  return n");
    }

    // Procedures that keep a stack in the global array ga with its top in
    // the global g1 and swap its items through a local, as sorts and
    // parsers written in Zel do: ps(c) pushes, po() pops (a text; "" when
    // empty), sw(i, j) swaps two items, pk(x) gives a number to pass on.
    // Each may declare by its leading vars a local of a global's or a
    // module variable's name (hiding it in every frame), or declare the
    // global g3 again and add into it (which moves the global table).
    void stack_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        static const char* const kLeading[] = {"", "", "", "  vars g2", "  vars m1", "  global g3"};
        auto leading = [&] {
            const char* line = one_of(kLeading);
            if (*line == '\0') return;
            lines->push_back(line);
            if (line[2] == 'g') lines->push_back("  g3 = g3 + 1");
        };
        // (A double procedure gives numbers: its text would end the caller.)
        int kind = pick(3);
        lines->push_back(std::string(kKinds[kind]) + " ps(c)");
        leading();
        lines->push_back("  g1 = g1 + 1");
        lines->push_back(pick(4) == 0 ? "  ga[g1] = c" : "  ga[(g1 & 3) + 1] = c ## m1");
        if (pick(2) == 0) {
            lines->push_back("  if g1 > m2");
            lines->push_back("    m2 = g1");
        }
        lines->push_back(kind == 1 || pick(2) == 0 ? "  return g1" : "  return g1 ## g2");
        lines->push_back("string proc po");
        lines->push_back("  vars c");
        leading();
        lines->push_back("  if g1 < 1");
        lines->push_back("    return \"\"");
        lines->push_back(pick(4) == 0 ? "  c = ga[g1]" : "  c = ga[(g1 & 3) + 1]");
        lines->push_back("  g1 = g1 - 1");
        lines->push_back("  return c");
        kind = pick(3);
        lines->push_back(std::string(kKinds[kind]) + " sw(i, j)");
        lines->push_back(pick(3) == 0 ? "  vars t, g1" : "  vars t");
        leading();
        lines->push_back("  t = ga[i]");
        lines->push_back("  ga[i] = ga[j]");
        lines->push_back("  ga[j] = t");
        if (pick(2) == 0) lines->push_back("  g2 = g2 ## t");
        lines->push_back(kind != 1 && pick(2) == 0 ? "  return t" : "  return i + j");
        lines->push_back("double proc pk(x)");
        leading();
        lines->push_back(pick(2) == 0 ? "  return (x & 3) + 1" : "  return (g1 & 3) + 1");
    }

    // A loop of pushes and pops on the global stack: call statements and
    // calls in values and conditions, arguments of expressions and nested
    // calls; now and then too few or too many arguments, or a window
    // opened whose field "g1" and array "ga" hide the globals from then on.
    void stack_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "g1 = " + std::to_string(pick(3)));
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        static const char* const kPushed[] = {"\"(\"", "\"[\"", "\"-0\"", "\"007\"", "\"\""};
        for (int k = 1 + pick(3); k > 0; --k) {
            switch (pick(12)) {
                case 0: lines->push_back(in + "  call ps(" + v + " * 2 + 1)"); break;
                case 1: lines->push_back(in + "  call ps(" + std::string(one_of(kPushed)) + ")"); break;
                case 2: lines->push_back(in + "  call ps(pk(" + v + ") + g1)"); break;
                case 3: lines->push_back(in + "  l2 = po()"); break;
                case 4: lines->push_back(in + "  l2 = po() ## po()"); break;
                case 5:
                    lines->push_back(in + "  if po() ## " + v + " != \"(1\" && g1 >= 0");
                    lines->push_back(in + "    l1 = l1 + 1");
                    break;
                case 6: lines->push_back(in + "  l1 = l1 + ps(" + v + ") * 2"); break;
                case 7: lines->push_back(in + "  call po"); break;
                case 8: lines->push_back(in + (pick(2) == 0 ? "  call ps()" : "  call ps(1, 2)")); break;
                case 9:
                    lines->push_back(in + "  if " + v + " == " + std::to_string(2 + pick(3)));
                    lines->push_back(in + "    gout = gout ## open_fa(2)");
                    break;
                default: lines->push_back(in + "  call ps(" + v + ")"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";S\" ## g1 ## \"/\" ## g2 ## \"/\" ## ga[1] ## \"/\" ## "
                         "ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## \"/\" ## m2 ## \"/\" ## l1");
    }

    // Procedures of several statements called as statements, with texts and
    // numbers passed by name: zt(w, n) declares a local g1 that hides the
    // global in calls of an odd n alone, reads and writes the global array
    // and g2 and changes both its parameters; zs(a, b) swaps two items of
    // the global array through a local; zh(a) declares a local array ga
    // that hides the global one when a > 2; zk(a) has the locals of zh's
    // names, calls it, and joins into g2.
    void passed_text_procedures(std::vector<std::string>* lines) {
        static const char* const kLines[] = {
            "proc zt(w, n)",
            "  vars k",
            "  if n & 1",
            "    vars g1",
            "  g1 = g1 + 1",
            "  k = @length(w)",
            "  ga[(n & 3) + 1] = w ## k",
            "  g2 = w ## n",
            "  w = w ## \"!\"",
            "  n = n + k",
            "  return w ## \"/\" ## n ## \"/\" ## g1",
            "proc zs(a, b)",
            "  vars t",
            "  t = ga[a]",
            "  ga[a] = ga[b]",
            "  ga[b] = t",
            "  g1 = g1 + 1",
            "  return t",
            "proc zh(a)",
            "  vars t, u",
            "  if a > 2",
            "    vars ga[4]",
            "  t = ga[(a & 3) + 1]",
            "  ga[(a & 3) + 1] = t ## a",
            "  u = g1",
            "  g1 = u + a",
            "  a = a * 2",
            "  return t ## \"/\" ## a",
            "proc zk(a)",
            "  vars t, u",
            "  t = a ## \"\"",
            "  u = zh(a)",
            "  g2 = t ## u",
            "  return @length(g2)",
        };
        for (const char* line : kLines) lines->push_back(line);
    }

    // A loop of call statements of zt and zs (see passed_text_procedures):
    // a local's text passed by name (words, number-like texts, blanks, an
    // empty text, a number's digits), or g2's; now and then too few or too
    // many arguments, or a name that is no procedure.
    void passed_texts_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWords[] = {"\"(\"", "\"abc\"", "\"007\"", "\"-0\"", "\"\"", "\" 5\"", "\"5 \"",
                                             "\"12.50\"", "\"x y  \"", "\"1e3\""};
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        for (int k = 1 + pick(3); k > 0; --k) {
            switch (pick(10)) {
                case 0: lines->push_back(in + "  l2 = " + v + " ## \"x\""); break;
                case 1: lines->push_back(in + "  l2 = " + v); break;
                case 2: lines->push_back(in + "  call zt(g2, " + v + ")"); break;
                case 3: lines->push_back(in + "  call zs(" + v + " & 3 + 1, (" + v + " + 1) & 3 + 1)"); break;
                case 4: lines->push_back(in + (pick(2) == 0 ? "  call zt(l2)" : "  call zt(l2, " + v + ", 1)")); break;
                case 5: lines->push_back(in + "  gout = gout ## zt(l2, " + v + " + 1)"); break;
                case 6:
                    if (pick(4) == 0) {
                        lines->push_back(in + "  call zq(l2, " + v + ")");
                        break;
                    }
                    [[fallthrough]];
                case 7: lines->push_back(in + "  l2 = " + std::string(one_of(kWords))); break;
                default: lines->push_back(in + "  call zt(l2, " + v + ")"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";Z\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## "
                         "\"/\" ## g1 ## \"/\" ## g2 ## \"/\" ## l2");
    }

    // A loop of calls of zh and zk (see passed_text_procedures), whose
    // local array hides the global one in some calls and not in others,
    // with numbers and texts passed.
    void hiding_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(4)) + " step 1");
        lines->push_back(in + "{");
        for (int k = 1 + pick(3); k > 0; --k) {
            switch (pick(7)) {
                case 0: lines->push_back(in + "  l2 = zh(" + v + " + 1)"); break;
                case 1: lines->push_back(in + "  l1 = l1 + zk(" + v + ")"); break;
                case 2: lines->push_back(in + "  call zk(l2)"); break;
                case 3: lines->push_back(in + "  call zh(l2)"); break;
                case 4: lines->push_back(in + "  gout = gout ## zh(" + v + " & 1)"); break;
                default: lines->push_back(in + "  call zh(" + v + ")"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";H\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## "
                         "\"/\" ## g1 ## \"/\" ## g2 ## \"/\" ## l1");
    }

    // Procedures of several statements that read and write the global
    // array ga and the globals g1 and g2, as sorts and counters written in
    // Zel do: za1(a, b) swaps two items through a local and counts, za2(n)
    // sums the items in a loop and stores the sum back, za3(n) recurses
    // down to 0 storing an item on each level and returns a sum. Each may
    // declare a local of a global's name in the calls whose argument is
    // odd (hiding the global in those frames only), change its parameters,
    // or call another of them.
    void called_statement_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        auto hide = [&](const char* parameter) {
            if (pick(3) != 0) return;
            static const char* const kHidden[] = {"g1", "g2", "ga[4]", "g1, g2"};
            lines->push_back(std::string("  if ") + parameter + " & 1");
            lines->push_back(std::string("    vars ") + one_of(kHidden));
        };
        lines->push_back(std::string(kKinds[pick(2)]) + " za1(a, b)");
        lines->push_back("  vars t");
        hide("a");
        lines->push_back("  t = ga[a]");
        lines->push_back("  ga[a] = ga[b]");
        lines->push_back("  ga[b] = t");
        static const char* const kAfterSwap[] = {"g1 = g1 + 1", "g2 = g2 ## t", "a = a + b", "t = t * 2 - a",
                                                 "ga[1] = ga[1] + 1", "g1 = g1 + za2(a)"};
        for (int k = pick(3); k > 0; --k) lines->push_back(std::string("  ") + one_of(kAfterSwap));
        lines->push_back(pick(2) == 0 ? "  return t + 0" : "  return g1 + t + a");
        const int kind = pick(3);
        lines->push_back(std::string(kKinds[kind]) + " za2(n)");
        lines->push_back("  vars k, s");
        hide("n");
        lines->push_back("  s = n");
        lines->push_back("  for k = 1 while k <= 4 step 1");
        if (pick(2) == 0) {
            lines->push_back("    s = s + ga[k] * k");
        } else {
            lines->push_back("  {");
            lines->push_back("    s = s + ga[k]");
            lines->push_back("    ga[k] = ga[k] + 1");
            lines->push_back("  }");
        }
        lines->push_back(pick(2) == 0 ? "  ga[(n & 3) + 1] = s & 1023" : "  g1 = (g1 + s) & 4095");
        if (pick(2) == 0) lines->push_back("  n = n + 1");
        lines->push_back(kind == 2 && pick(2) == 0 ? "  return s ## \"/\" ## n" : "  return s");
        lines->push_back("double proc za3(n)");
        lines->push_back("  vars t");
        lines->push_back("  if n < 1");
        lines->push_back("    return ga[1] + 0");
        hide("n");
        lines->push_back("  t = ga[(n & 3) + 1]");
        lines->push_back("  ga[(n & 3) + 1] = (t + n) & 1023");
        if (pick(2) == 0) lines->push_back("  g1 = g1 + n");
        if (pick(3) == 0) lines->push_back("  call za1((n & 3) + 1, 4 - (n & 3))");
        lines->push_back(pick(2) == 0 ? "  return za3(n - 1) + t" : "  return t - za3(n - 2)");
    }

    // A loop of calls of za1 and za2 (see called_statement_procedures) as
    // statements, in values, in conditions and in joins, with the items
    // and globals they change read between the calls.
    void called_statements_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        if (pick(2) == 0) lines->push_back(in + "retvar l2");
        for (int k = 1; k <= 4; ++k) {
            if (pick(2) == 0) lines->push_back(in + "ga[" + std::to_string(k) + "] = " + std::to_string(pick(40)));
        }
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(2)) + " while " + v + " <= " +
                         std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        const std::string a = "(" + v + " & 3) + 1";
        const std::string b = "((" + v + " + 1) & 3) + 1";
        for (int k = 1 + pick(3); k > 0; --k) {
            switch (pick(9)) {
                case 0: lines->push_back(in + "  l1 = l1 + za1(" + a + ", " + b + ")"); break;
                case 1: lines->push_back(in + "  call za2(" + v + ")"); break;
                case 2: lines->push_back(in + "  l1 = l1 + za2(" + v + ") * 2"); break;
                case 3:
                    lines->push_back(in + "  if ga[" + a + "] > ga[" + b + "]");
                    lines->push_back(in + "    call za1(" + a + ", " + b + ")");
                    break;
                case 4: lines->push_back(in + "  gout = gout ## \",\" ## za1(" + b + ", " + a + ")"); break;
                case 5:
                    lines->push_back(in + "  if za2(" + v + ") > g1");
                    lines->push_back(in + "    g1 = g1 + ga[" + a + "]");
                    break;
                case 6: lines->push_back(in + "  call za1(" + v + " + 1, 1)"); break;
                case 7: lines->push_back(in + "  l1 = ga[" + a + "] + za1(1, " + b + ") - ga[" + a + "]"); break;
                default: lines->push_back(in + "  call za1(" + a + ", " + b + ")"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";A\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## "
                         "\"/\" ## g1 ## \"/\" ## l1");
    }

    // Calls of the recursive za3 (see called_statement_procedures) at
    // depths around the ones its items cycle through, as statements, in
    // values and in loops, the items read after them.
    void recursive_statements_call(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        switch (pick(4)) {
            case 0: lines->push_back(in + "call za3(" + std::to_string(pick(9)) + ")"); break;
            case 1: lines->push_back(in + "l1 = l1 + za3(" + std::to_string(pick(9)) + ")"); break;
            case 2:
                lines->push_back(in + "for " + v + " = 0 while " + v + " <= " + std::to_string(1 + pick(5)) + " step 1");
                lines->push_back(in + (pick(2) == 0 ? "  call za3(" + v + ")" : "  l1 = l1 + za3(" + v + " + 1)"));
                break;
            default: lines->push_back(in + "gout = gout ## \",\" ## za3(" + std::to_string(pick(6)) + ")"); break;
        }
        lines->push_back(in + "gout = gout ## \";R\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## "
                         "\"/\" ## g1 ## \"/\" ## l1");
    }

    // A bubble pass over the global array ga whose items a procedure swaps
    // (call sw(k, k + 1), the indexes as expressions or nested calls), the
    // swap's value kept by retvar now and then, or added into a local.
    void swap_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        if (pick(2) == 0) lines->push_back(in + "retvar l2");
        for (int k = 1; k <= 4; ++k) lines->push_back(in + "ga[" + std::to_string(k) + "] = " + number());
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= 3 step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  if ga[" + v + "] > ga[" + v + " + 1]");
        switch (pick(5)) {
            case 0: lines->push_back(in + "    call sw(pk(" + v + " - 1), " + v + " + 1)"); break;
            case 1: lines->push_back(in + "    l1 = l1 + sw(" + v + ", " + v + " + 1)"); break;
            case 2: lines->push_back(in + "    call sw(" + v + " + 0, pk(" + v + "))"); break;
            default: lines->push_back(in + "    call sw(" + v + ", " + v + " + 1)"); break;
        }
        lines->push_back(in + "  l1 = l1 + 1");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";W\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4] ## "
                         "\"/\" ## g1 ## \"/\" ## g2 ## \"/\" ## l1 ## \"/\" ## l2");
    }

    // A call statement of gw or gr in a loop over v: arguments of the
    // counter, numbers, names and globals; now and then a value after the
    // call, too few arguments, a name that is no procedure (a local, whose
    // "(" cuts a substring), one that names nothing, text after the call or
    // a division by zero.
    std::string global_call(const std::string& v) {
        auto argument = [&]() -> std::string {
            static const char* const kOthers[] = {"g1", "l1", "ga[2]", "\"x\"", "-1"};
            switch (pick(5)) {
                case 0: return v + " + 1";
                case 1: return number();
                case 2: return one_of(kOthers);
                default: return v;
            }
        };
        // (The errors end the caller: one in ten calls or so.)
        switch (pick(40)) {
            case 0: return "call l2(" + v + ", 2)";
            case 1: return "call nosuchproc(" + v + ")";
            case 2: return "call gw(" + v + ", 1) " + v;
            case 3: return "call gw(" + v + " / 0, 1)";
            case 4:
            case 5:
            case 6: return "call gw(" + argument() + ", " + argument() + ") ## \"!\"";
            case 7:
            case 8: return "call gw(" + argument() + ")";
            case 9:
            case 10:
            case 11:
            case 12:
            case 13:
            case 14: return "call gr(" + (pick(2) == 0 ? v : std::to_string(pick(5))) + ")";
            default: return "call gw(" + argument() + ", " + argument() + ")";
        }
    }

    // A loop of call statements of procedures that read and write the
    // globals (their values kept by retvar now and then), with a window
    // opened in a round whose field "g1" and array "ga" hide the globals
    // from then on, the callees' too.
    void global_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        if (pick(2) == 0) lines->push_back(in + "retvar l1");
        if (pick(2) == 0) lines->push_back(in + "ga[" + std::to_string(1 + pick(4)) + "] = " + number());
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        for (int k = 1 + pick(3); k > 0; --k) lines->push_back(in + "  " + global_call(v));
        if (pick(3) == 0) {
            lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
            lines->push_back(in + "    gout = gout ## open_fa(2)");
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";G\" ## g1 ## \"/\" ## g2 ## \"/\" ## ga[1] ## \"/\" ## ga[2] ## \"/\" ## "
                         "ga[3] ## \"/\" ## ga[4] ## \"/\" ## l1");
    }

    // Call statements of the same procedures from a caller whose local of a
    // global's name hides the global from the caller alone, and the
    // recursion of gr, whose frames hide g1 or ga in turn.
    void hidden_global_calls(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kLocals[] = {"g1", "g2", "ga[4]"};
        lines->push_back(in + "vars " + one_of(kLocals));
        lines->push_back(in + "g1 = " + number());
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(2)) + " while " + v + " <= " +
                         std::to_string(1 + pick(4)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  call gr(" + v + ")");
        lines->push_back(in + "  call gw(" + v + ", " + (pick(2) == 0 ? "g1" : v) + ")");
        if (pick(3) == 0) {
            lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
            lines->push_back(in + "    gout = gout ## open_fa(2)");
        }
        lines->push_back(in + "  gout = gout ## \";h\" ## g1 ## \"/\" ## ga[1]");
        lines->push_back(in + "}");
    }

    // The rest of a loop's braced body over b in nm: a changed, the loop
    // left or continued early now and then.
    void numeric_loop_body(std::vector<std::string>* lines, const char* names) {
        lines->push_back("    a = " + numeric_expression(names, 1));
        lines->push_back("    if " + numeric_condition(names));
        lines->push_back(std::string("      ") + (pick(2) == 0 ? "break" : "next"));
        lines->push_back("  }");
    }

    // Procedures of numbers alone (conditions, loops, assignments to
    // parameters and locals, returns, calls of each other and of leaf and
    // rec), which a call with whole numbers runs on doubles: nm(a, b), which
    // calls nm2(c). Their locals (vars q, vars d) are now and then read
    // while still empty, set only in a body that may not run, or declared
    // in a body, which the general way alone takes.
    void numeric_procedures(std::vector<std::string>* lines) {
        lines->push_back(std::string(pick(2) == 0 ? "double proc" : "proc") + " nm(a, b)");
        const bool local = pick(2) == 0;
        const char* names = local ? "abq" : "ab";
        if (local) {
            lines->push_back(pick(3) == 0 ? "  vars u, q" : "  vars q");   // not e: the colon expansions' global
            switch (pick(5)) {
                case 0: break;   // q read while empty
                case 1:
                    lines->push_back("  if " + numeric_condition("ab"));
                    lines->push_back("    q = " + numeric_expression("ab", 1));
                    break;
                default: lines->push_back("  q = " + numeric_expression("ab", 2)); break;
            }
        }
        const int count = 1 + pick(3);
        for (int k = 0; k < count; ++k) {
            switch (pick(6)) {
                case 0: {
                    static const char* const kTargets[] = {"a", "b", "q"};
                    lines->push_back(std::string("  ") + kTargets[pick(local ? 3 : 2)] + " = " +
                                     numeric_expression(names, 2));
                    break;
                }
                case 3:
                    // A loop counted by b, left or continued early now and then.
                    lines->push_back("  b = 0");
                    lines->push_back("  while b < " + std::to_string(1 + pick(4)));
                    lines->push_back("  {");
                    lines->push_back("    b = b + 1");
                    numeric_loop_body(lines, names);
                    break;
                case 4:
                    // A for loop over b, its step one or two.
                    lines->push_back("  for b = " + std::to_string(pick(3)) + " while b < " + std::to_string(2 + pick(4)) +
                                     " step " + std::to_string(1 + pick(2)));
                    lines->push_back("  {");
                    numeric_loop_body(lines, names);
                    break;
                case 1:
                    lines->push_back("  if " + numeric_condition(names));
                    lines->push_back("  {");
                    lines->push_back("    b = " + numeric_expression(names, 1));
                    lines->push_back("    return " + numeric_expression(names, 2));
                    lines->push_back("  }");
                    lines->push_back("  else if " + numeric_condition(names));
                    lines->push_back("    return " + numeric_expression(names, 2));
                    break;
                default:
                    lines->push_back("  if " + numeric_condition(names));
                    lines->push_back("    return " + numeric_expression(names, 2));
                    if (pick(2) == 0) {
                        lines->push_back("  else");
                        lines->push_back(std::string("    ") + (local && pick(2) == 0 ? "q" : "a") + " = " +
                                         numeric_expression(names, 1));
                    }
                    break;
            }
        }
        lines->push_back("  return " + numeric_expression(names, 2));
        lines->push_back(std::string(pick(2) == 0 ? "double proc" : "proc") + " nm2(c)");
        const bool local2 = pick(2) == 0;
        if (local2) {
            switch (pick(6)) {
                case 0:
                    // Declared in a body that may not run.
                    lines->push_back("  if " + numeric_condition("c"));
                    lines->push_back("    vars d");
                    break;
                case 1: lines->push_back("  vars d"); break;   // d read while empty
                default:
                    lines->push_back("  vars d");
                    lines->push_back("  d = " + numeric_expression("c", 2));
                    break;
            }
        }
        const char* names2 = local2 ? "cd" : "c";
        lines->push_back("  if " + numeric_condition(names2));
        lines->push_back("    return " + numeric_expression(names2, 1));
        lines->push_back("  return " + numeric_expression(names2, 2));
    }

    // An operand of mp: a parameter, a local, a number or a text.
    std::string many_operand() {
        static const char* const kLocals[] = {"s", "d", "lo", "hi", "w", "k", "t", "u"};
        switch (pick(8)) {
            case 0: return pick(3) == 0 ? number() : std::to_string(pick(50));
            case 1: return std::to_string(pick(300));
            case 2: return pick(4) == 0 ? one_of(kNumberTexts) : std::to_string(pick(9));
            case 3:
            case 4: return one_of(kLocals);
            default: return "a" + std::to_string(1 + pick(many_count()));
        }
    }
    std::string many_expression(int depth) {
        std::string text = depth > 0 && pick(4) == 0 ? "(" + many_expression(depth - 1) + ")" : many_operand();
        static const char* const kOperators[] = {"+", "-", "*", "&", "|", "+", "&", "/"};
        for (int more = pick(3); more > 0; --more) text += std::string(" ") + one_of(kOperators) + " " + many_operand();
        return text;
    }

    // The global array gy of the recursive procedures below, declared where
    // it is first used, its items of one width chosen for the module (digits
    // wider than the items are cut).
    std::string gy_width_;
    std::string gy_declare() {
        if (gy_width_.empty()) {
            static const char* const kWidths[] = {"(4)", "(8)", "(16)", ""};
            gy_width_ = one_of(kWidths);
        }
        return "global gy[24]" + gy_width_;
    }

    // Recursive procedures whose loops run over the global array gy, as
    // sorts written in Zel do, so that the loops of several frames of one
    // procedure are alive at once: qy(lo, hi), a quick sort whose frames
    // partition gy[lo..hi] through a local that is empty at each entry
    // (swapping items through it, through a call of qw, or adding a numeric
    // call of qd into a local between the stores), now and then reading
    // the items a deeper frame sorted in a loop of its own; ry(n), which
    // stores into gy in a loop and calls itself from the middle of that
    // loop, each frame's sum read again after the deeper frames' stores.
    void recursive_rounds_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        static const char* const kCompares[] = {"<=", "<", ">=", ">"};
        lines->push_back("proc qy(lo, hi)");
        lines->push_back(pick(4) == 0 ? "  vars p, i, j, t, s" : "  vars p, i, j, s, t");
        // t is empty at each entry, or set to a text or a number.
        static const char* const kFirst[] = {"", "", "", "  t = \"x\"", "  t = \"\"", "  t = 0", "  t = 7"};
        const std::string first = one_of(kFirst);
        if (!first.empty()) lines->push_back(first);
        const bool number_first = first == "  t = 0" || first == "  t = 7";
        lines->push_back("  if lo >= hi");
        lines->push_back("    return 0");
        lines->push_back("  p = gy[hi]");
        lines->push_back("  i = lo - 1");
        lines->push_back(pick(5) == 0 ? "  s = \"\"" : "  s = 0");
        lines->push_back("  for j = lo while j < hi step 1");
        lines->push_back("  {");
        // A local read before the store of the round: the number it was
        // set to, or the one a round before left; now and then the empty
        // one of the frame's first round (an error, where it is read).
        if ((number_first && pick(2) == 0) || pick(12) == 0) lines->push_back("    s = s + t");
        lines->push_back(std::string("    if gy[j] ") + one_of(kCompares) + " p");
        lines->push_back("    {");
        lines->push_back("      i = i + 1");
        switch (pick(5)) {
            case 0: lines->push_back("      call qw(i, j)"); break;
            case 1:
                lines->push_back("      t = gy[i]");
                lines->push_back("      s = s + qd(t)");
                lines->push_back("      gy[i] = gy[j]");
                lines->push_back("      gy[j] = t");
                break;
            default:
                lines->push_back("      t = gy[i]");
                lines->push_back("      gy[i] = gy[j]");
                lines->push_back("      gy[j] = t");
                break;
        }
        lines->push_back("    }");
        if (pick(3) == 0) lines->push_back("    s = s + qd(j)");
        lines->push_back("  }");
        lines->push_back("  t = gy[i + 1]");
        lines->push_back("  gy[i + 1] = gy[hi]");
        lines->push_back("  gy[hi] = t");
        lines->push_back("  call qy(lo, i)");
        if (pick(2) == 0) {
            // What the deeper frames stored, read by a loop of this frame.
            lines->push_back("  for j = lo while j <= i step 1");
            lines->push_back("    s = s + gy[j] * (j - lo + 1)");
        }
        lines->push_back("  call qy(i + 2, hi)");
        lines->push_back(pick(3) == 0 ? "  gout = gout ## \"q\" ## s" : "  g2 = s");
        lines->push_back("  return i");
        // (Its text given back only by a string procedure: an empty item
        // would end the caller of a number's.)
        const int kind = pick(3);
        lines->push_back(std::string(kKinds[kind]) + " qw(a, b)");
        lines->push_back("  vars t");
        lines->push_back("  t = gy[a]");
        lines->push_back("  gy[a] = gy[b]");
        lines->push_back("  gy[b] = t");
        lines->push_back(kind == 2 && pick(2) == 0 ? "  return t" : "  return a");
        lines->push_back("double proc qd(x)");
        static const char* const kNumeric[] = {"  return x * 2 + 1", "  return x / 4", "  return x - 3"};
        lines->push_back(one_of(kNumeric));
        lines->push_back(std::string(one_of(kKinds)) + " ry(n)");
        lines->push_back("  vars k, s, t");
        lines->push_back("  s = 0");
        lines->push_back("  for k = 1 while k <= " + std::to_string(3 + pick(4)) + " step 1");
        lines->push_back("  {");
        static const char* const kStores[] = {"gy[k + (n & 7)] = gy[k + (n & 7)] + k * n",
                                              "gy[k + n] = s - k",
                                              "gy[(k & 3) + 1] = (k & 1) * 100000 - n",
                                              "gy[k] = gy[k + 1] * 3 - n"};
        for (int k = 1 + pick(2); k > 0; --k) lines->push_back(std::string("    ") + one_of(kStores));
        lines->push_back("    t = gy[k]");
        lines->push_back("    s = s + t");
        lines->push_back("    if k == " + std::to_string(1 + pick(3)) + " && n > 0");
        lines->push_back(pick(3) == 0 ? "      call ry(n - 1)" : "      s = s + ry(n - 1)");
        lines->push_back("  }");
        lines->push_back(pick(3) == 0 ? "  gout = gout ## \"r\" ## s ## gy[n + 1]" : "  g2 = s");
        lines->push_back("  return s");
    }

    // Procedures whose short loops are entered at every call, in a new
    // frame each time: zs(a, n), a for loop and a while loop over its
    // locals, items of gy now and then; zw(x), which calls zs one frame
    // deeper; zr(x), whose loop reads the global zh, hidden by a local of
    // its own in calls with an odd x, and items of the global array gz,
    // which zf(n, v) declares anew with n items.
    std::string gz_width_;
    void entered_again_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc"};
        lines->push_back(std::string(one_of(kKinds)) + " zs(a, n)");
        lines->push_back(pick(3) == 0 ? "  vars u, k, w" : "  vars k, u, w");
        lines->push_back("  u = 0");
        lines->push_back("  for k = 1 while k <= n step 1");
        lines->push_back("  {");
        static const char* const kSums[] = {"u = u + a * k", "u = u + k",           "u = u - a",
                                            "w = a * k - u", "u = u + (a & 7) * k", "u = u + gy[(k & 7) + 1]"};
        for (int k = 1 + pick(2); k > 0; --k) lines->push_back(std::string("    ") + one_of(kSums));
        lines->push_back("  }");
        if (pick(2) == 0) {
            lines->push_back("  k = 1");
            lines->push_back("  while k <= " + std::to_string(1 + pick(4)));
            lines->push_back("  {");
            lines->push_back(std::string("    ") + one_of(kSums));
            lines->push_back("    k = k + 1");
            lines->push_back("  }");
        }
        lines->push_back("  return u");
        lines->push_back(std::string(one_of(kKinds)) + " zw(x)");
        lines->push_back("  vars b");
        static const char* const kArguments[] = {"x * 3", "x / 2", "x - 100", "x * 100000000"};
        lines->push_back(std::string("  b = ") + one_of(kArguments));
        lines->push_back("  return zs(b, " + std::to_string(1 + pick(4)) + ") + 1");
        lines->push_back(std::string(one_of(kKinds)) + " zr(x)");
        lines->push_back("  vars k, u");
        lines->push_back("  if x & 1");
        lines->push_back("  {");
        lines->push_back("    vars zh");
        lines->push_back(pick(4) == 0 ? "    zh = \"\" ## x" : "    zh = x * 3");
        lines->push_back("  }");
        lines->push_back("  u = 0");
        lines->push_back("  for k = 1 while k <= " + std::to_string(1 + pick(3)) + " step 1");
        static const char* const kReads[] = {"u = u + zh * k + gz[k]", "u = u + gz[k] - zh", "u = u + zh",
                                             "u = u * 2 + gz[4 - k]"};
        lines->push_back(std::string("    ") + one_of(kReads));
        lines->push_back("  return u");
        if (gz_width_.empty()) {
            static const char* const kWidths[] = {"(4)", "(8)", "(16)", ""};
            gz_width_ = one_of(kWidths);
        }
        lines->push_back("proc zf(n, v)");
        lines->push_back("  vars k");
        lines->push_back("  global gz[n]" + gz_width_);
        lines->push_back("  for k = 1 while k <= n step 1");
        lines->push_back("    gz[k] = v - k");
        lines->push_back("  return n");
    }

    // A short inner loop entered in every round of the loop around it: a
    // number that is whole in some rounds and not in others (or a text),
    // a step that changes from round to round, a for or a while loop; and
    // calls of zs or zw, whose loops run in a new frame at each call.
    void entered_again_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        auto with = [&](std::string text) {
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        lines->push_back(in + gy_declare());
        lines->push_back(in + "vars z1, z2, z3, z4");
        lines->push_back(in + "z4 = 0");
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(8)) + " step 1");
        lines->push_back(in + "{");
        static const char* const kFirst[] = {"V / 2",       "V * 3 - 7", "(V & 1) * 1000000000 + V",
                                             "V / 4 + 0.5", "\"\" ## V", "99999 - V * 11111",
                                             "(V & 1) / 3"};
        lines->push_back(in + "  z1 = " + with(one_of(kFirst)));
        lines->push_back(in + "  z2 = " + (pick(5) == 0 ? std::string("z4") : std::string("0")));
        static const char* const kSteps[] = {"1", "1", "1 + (V & 1)", "V"};
        static const char* const kBodies[] = {
            "z2 = z2 + z1 * z3",          "z2 = z2 - z3",    "z2 = z2 + z1", "gy[(z3 & 7) + 1] = z2 - z1",
            "z2 = z2 + gy[(z3 & 7) + 1]", "z2 = z2 * 2 + z3"};
        const int count = 1 + pick(3);
        const std::string bound = std::to_string(1 + pick(6));
        if (pick(3) == 0) {
            lines->push_back(in + "  z3 = 1");
            lines->push_back(in + "  while z3 <= " + bound);
            lines->push_back(in + "  {");
            for (int k = count; k > 0; --k) lines->push_back(in + "    " + one_of(kBodies));
            lines->push_back(in + "    z3 = z3 + 1");
            lines->push_back(in + "  }");
        } else {
            lines->push_back(in + "  for z3 = 1 while z3 <= " + bound + " step " + with(one_of(kSteps)));
            if (count > 1) lines->push_back(in + "  {");
            for (int k = count; k > 0; --k) lines->push_back(in + "    " + one_of(kBodies));
            if (count > 1) lines->push_back(in + "  }");
        }
        switch (pick(4)) {
            case 0: lines->push_back(in + "  z4 = z4 + zs(z1, " + std::to_string(1 + pick(5)) + ")"); break;
            case 1: lines->push_back(in + "  z4 = z4 + zw(" + v + ") + zs(" + v + ", 2)"); break;
            case 2: lines->push_back(in + "  gout = gout ## \",\" ## z2"); break;
            default: lines->push_back(in + "  z4 = z4 + z2"); break;
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";Z\" ## z4 ## \"/\" ## z2 ## \"/\" ## z3 ## \"/\" ## gy[2]");
    }

    // Loops whose names stand for other variables from one entry to the
    // next: zr's global zh hidden by a local in some calls, zr called
    // directly and one frame deeper, the global array gz declared anew
    // with another count of items between the calls.
    void rebound_entries_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        if (gz_width_.empty()) {
            static const char* const kWidths[] = {"(4)", "(8)", "(16)", ""};
            gz_width_ = one_of(kWidths);
        }
        lines->push_back(in + "global zh, gz[3]" + gz_width_);
        lines->push_back(in + "vars z4");
        lines->push_back(in + "z4 = 0");
        lines->push_back(in + "zh = " + std::to_string(pick(50)));
        lines->push_back(in + "call zf(3, " + std::to_string(pick(20)) + ")");
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        if (pick(2) == 0) lines->push_back(in + "  call zf(3 + (" + v + " & 3), " + v + " * 7)");
        switch (pick(3)) {
            case 0: lines->push_back(in + "  z4 = z4 + zr(" + v + ")"); break;
            case 1: lines->push_back(in + "  z4 = z4 + zr(" + v + " + 1) * 10 + zr(" + v + " * 2)"); break;
            default: lines->push_back(in + "  gout = gout ## \",\" ## zr(" + v + ")"); break;
        }
        if (pick(3) == 0) lines->push_back(in + "  zh = zh + " + v);
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";R\" ## z4 ## \"/\" ## zh ## \"/\" ## gz[1] ## \"/\" ## gz[3]");
    }

    // Procedures whose loops are entered at every call, from loops of
    // their callers and from their own recursion, in frames whose locals
    // are fixed or declared after a statement (so that a frame's locals
    // stand at places known only by their shape): xb(w, n) compares items
    // of the global gx with a text or a number w and the substrings of a
    // local, with an inner for loop, calls of the numeric qd and leaves
    // by break, next or return; xd(n, w) does the same in each of its
    // frames and calls itself after its loop (or from inside it); xe(x, n)
    // takes x (a number, a text or a number's text from one call to the
    // next) into a local its loop compares, joins onto or adds to, and
    // calls itself for smaller n.
    void reentered_rounds_procedures(std::vector<std::string>* lines) {
        static const char* const kCompares[] = {"==", "!=", "<", "<=", ">", ">="};
        auto locals = [&](const char* first, const char* between, const char* later) {
            if (pick(2) == 0) {
                lines->push_back(std::string("  vars ") + first + ", " + later);
                return;
            }
            lines->push_back(std::string("  vars ") + first);
            lines->push_back(std::string("  ") + between);
            lines->push_back(std::string("  vars ") + later);
        };
        lines->push_back("proc xb(w, n)");
        locals("c, k", "c = 0", "t, j");
        lines->push_back("  c = 0");
        static const char* const kTexts[] = {"t = w", "t = \"ab\" ## n", "t = n / 2", "t = \"\"", "t = n"};
        lines->push_back(std::string("  ") + one_of(kTexts));
        lines->push_back("  for k = 1 while k <= n step 1");
        lines->push_back("  {");
        lines->push_back(std::string("    if gx[k] ") + one_of(kCompares) + " w");
        lines->push_back("      c = c + k");
        switch (pick(6)) {
            case 0:
                lines->push_back("    for j = 1 while j <= (k & 3) step 1");
                lines->push_back("      c = c + j");
                break;
            case 1: lines->push_back("    c = c + qd(k)"); break;
            case 2:
                lines->push_back("    if t(1, 1) " + std::string(one_of(kCompares)) + " w(1, 1)");
                lines->push_back("      c = c + 100");
                break;
            case 3:
                lines->push_back("    if c > " + std::to_string(3 + pick(20)));
                lines->push_back(pick(3) == 0 ? "      return c" : pick(2) == 0 ? "      break" : "      next");
                break;
            case 4: lines->push_back("    t = gx[k]"); break;
            default: break;
        }
        lines->push_back("  }");
        lines->push_back("  return c + @length(t)");
        lines->push_back("proc xd(n, w)");
        locals("c, k", "c = 0", "u");
        lines->push_back("  c = 0");
        lines->push_back("  for k = 1 while k <= " + std::to_string(2 + pick(5)) + " step 1");
        lines->push_back("  {");
        lines->push_back(std::string("    if gx[k + (n & 3)] ") + one_of(kCompares) + " w");
        lines->push_back("      c = c + 1");
        if (pick(3) == 0) {
            lines->push_back("    if k == 2 && n > 0");
            lines->push_back("      c = c + xd(n - 1, gx[k])");
        }
        if (pick(3) == 0) lines->push_back("    c = c + xb(gx[k], 2)");
        lines->push_back("  }");
        lines->push_back("  if n > 0");
        lines->push_back(pick(2) == 0 ? "    c = c + xd(n - 1, gx[n + 1])" : "    c = c + xd(n - 1, w)");
        lines->push_back("  return c");
        lines->push_back("proc xe(x, n)");
        locals("v, k", "v = 0", "s, j");
        lines->push_back("  s = x");
        lines->push_back("  v = 0");
        lines->push_back("  for k = 1 while k <= n step 1");
        lines->push_back("  {");
        lines->push_back("    v = v + k");
        switch (pick(5)) {
            case 0:
                lines->push_back(std::string("    if s ") + one_of(kCompares) + " \"w\"");
                lines->push_back("      v = v + 100");
                break;
            case 1: lines->push_back("    s = s ## k"); break;
            case 2:
                lines->push_back("    for j = 1 while j <= 2 step 1");
                lines->push_back("      v = v + j * k");
                break;
            case 3:
                lines->push_back(std::string("    if s ") + one_of(kCompares) + " 5");
                lines->push_back("      v = v + 10");
                break;
            default: lines->push_back("    v = v + @length(s)"); break;
        }
        lines->push_back("  }");
        lines->push_back("  if n > 1");
        lines->push_back(pick(2) == 0 ? "    v = v + xe(s, n - 1)" : "    v = v + xe(x, n - 2)");
        lines->push_back("  return v");
    }

    // The global gx's items set (texts, numbers and numbers' texts, now
    // and then changed between calls), and xb and xd called from a loop,
    // each call entering their loops in a new frame.
    void reentered_texts_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"(4)", "(8)", ""};
        lines->push_back(in + "global gx[12]" + one_of(kWidths));
        lines->push_back(in + "vars x5");
        lines->push_back(in + "x5 = 0");
        static const char* const kItems[] = {"\"a\" ## V", "V", "\"b\"", "V / 2", "\"\"", "\"ab\"", "12 - V"};
        auto with = [&](std::string text) {
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= 12 step 1");
        lines->push_back(in + "  gx[" + v + "] = " + with(one_of(kItems)));
        static const char* const kWords[] = {"\"a\"",  "\"b\"", "\"ab\"", "\"\"",       "\"a3\"",
                                             "3",      "\"10\"", "V",     "\"a\" ## V"};
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(3 + pick(10)) + " step 1");
        lines->push_back(in + "{");
        if (pick(3) == 0) lines->push_back(in + "  gx[(" + v + " & 7) + 1] = " + with(one_of(kItems)));
        switch (pick(3)) {
            case 0:
                lines->push_back(in + "  x5 = x5 + xb(" + with(one_of(kWords)) + ", " + std::to_string(1 + pick(8)) +
                                 ")");
                break;
            case 1: lines->push_back(in + "  x5 = x5 + xd(" + v + " & 3, " + with(one_of(kWords)) + ")"); break;
            default:
                lines->push_back(in + "  x5 = x5 + xb(" + with(one_of(kWords)) + ", (" + v + " & 7) + 1) + xd(1, " +
                                 with(one_of(kWords)) + ")");
                break;
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";X\" ## x5");
    }

    // xe called from a loop with an argument of another kind from one call
    // to the next, so that the locals of its loop change kind between
    // entries.
    void changing_kinds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kArguments[] = {"V",     "\"w\"",     "\"a\" ## V",
                                                 "V / 4", "\"\" ## V", "(V & 1) * 1000000000"};
        std::string argument = one_of(kArguments);
        if (pick(2) == 0) argument = "(V & 1) * 7";
        std::string other = one_of(kArguments);
        for (std::string* text : {&argument, &other}) {
            for (size_t at = text->find('V'); at != std::string::npos; at = text->find('V')) text->replace(at, 1, v);
        }
        lines->push_back(in + "vars x6");
        lines->push_back(in + "x6 = 0");
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(3 + pick(8)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  x6 = x6 + xe(" + argument + ", (" + v + " & 3) + 1)");
        if (pick(2) == 0) lines->push_back(in + "  x6 = x6 + xe(" + other + ", 2)");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";V\" ## x6");
    }

    // A call of the quick sort qy over items of gy set in a loop before it
    // (numbers of any length and sign, fractions and texts now and then),
    // or of ry, deep enough for several frames' loops; the items joined
    // into gout after it.
    void recursive_sort_call(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + gy_declare());
        static const char* const kItems[] = {"((V * 1103 + 12345) & 32767) - 9000", "(V * 7919) & 63",
                                             "100000 - V * V * 1000", "V / 3", "\"w\" ## V", "(V & 3) * 1000000"};
        std::string item = pick(6) == 0 ? one_of(kItems) : kItems[pick(3)];
        for (size_t at = item.find('V'); at != std::string::npos; at = item.find('V')) item.replace(at, 1, v);
        const int count = 2 + pick(20);
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(count) + " step 1");
        lines->push_back(in + "  gy[" + v + "] = " + item);
        if (pick(3) == 0) {
            lines->push_back(in + (pick(2) == 0 ? "call ry(" : "l1 = l1 + ry(") + std::to_string(pick(8)) + ")");
        } else {
            lines->push_back(in + (pick(2) == 0 ? "call qy(1, " : "l1 = l1 + qy(1, ") + std::to_string(count) + ")");
        }
        lines->push_back(in + "gout = gout ## \";Y\" ## gy[1] ## \"/\" ## gy[2] ## \"/\" ## gy[" +
                         std::to_string(1 + count / 2) + "] ## \"/\" ## gy[" + std::to_string(count) + "] ## \"/\" ## l1");
    }

    // An inner loop entered in every round of the loop around it, with
    // item stores of gy and calls between them and the items' reads: of
    // the numeric qd (run in the rounds), of qw, which swaps items of gy
    // (and so stops the rounds), of ry and qy; the items read as texts
    // between the entries.
    void called_inner_rounds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + gy_declare());
        lines->push_back(in + "vars y1, y2, y3");
        lines->push_back(in + "y1 = 0");
        for (int k = 1; k <= 10; ++k) {
            lines->push_back(in + "gy[" + std::to_string(k) + "] = " + std::to_string(pick(3) == 0 ? pick(100000) : pick(20)));
        }
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  for y2 = 1 while y2 <= " + std::to_string(3 + pick(6)) + " step 1");
        lines->push_back(in + "  {");
        static const char* const kSubscripts[] = {"y2", "(y2 & 3) + 1", "y2 + V", "((y2 * 3 + V) & 7) + 1"};
        auto subscript = [&]() {
            std::string text = one_of(kSubscripts);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        for (int k = 1 + pick(4); k > 0; --k) {
            switch (pick(7)) {
                case 0: lines->push_back(in + "    gy[" + subscript() + "] = gy[" + subscript() + "] + qd(y2)"); break;
                case 1: lines->push_back(in + "    y1 = y1 + qd(gy[" + subscript() + "])"); break;
                case 2: lines->push_back(in + "    y1 = y1 + qd(y2)"); break;
                case 3:
                    lines->push_back(in + "    if y2 == " + std::to_string(1 + pick(4)));
                    lines->push_back(in + (pick(2) == 0 ? "      call qw(y2, " + v + ")" : "      y1 = y1 + ry(1)"));
                    break;
                case 4: lines->push_back(in + "    gy[" + subscript() + "] = (y2 & 1) * 1000000 - " + v + " * y2"); break;
                case 5: lines->push_back(in + "    y1 = y1 + gy[" + subscript() + "]"); break;
                default: lines->push_back(in + "    gy[" + subscript() + "] = y1 - y2"); break;
            }
        }
        lines->push_back(in + "  }");
        switch (pick(4)) {
            case 0: lines->push_back(in + "  gy[2](5, 1) = \"x\""); break;
            case 1: lines->push_back(in + "  call qy(1, " + std::to_string(3 + pick(6)) + ")"); break;
            case 2: lines->push_back(in + "  y3 = gy[" + v + "] ## gy[" + v + " + 1]"); break;
            default: lines->push_back(in + "  y1 = y1 + @length(gy[" + v + "])"); break;
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";X\" ## y1 ## \"/\" ## gy[1] ## \"/\" ## gy[3] ## \"/\" ## gy[5] ## \"/\" ## y3");
    }

    // A procedure of more parameters and locals than a frame's eight
    // places: mp(a1, ..., aN), N from 9 to 12, by its header or a parms
    // statement, its locals declared right after it by vars statements of
    // plain names (one of them now and then a parameter's or a global's
    // name, or declared twice) and now and then of another form (a size,
    // occurrences, an initial value) or later in the body; it computes
    // with + - * / & | over them, compares, joins some into gout and gives
    // back a number or a text. And mq(a, b), of numbers alone, with & and |
    // among its operators (on fractions, negatives and numbers past 2^31
    // too, where the general way fails).
    void many_parameter_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"proc", "double proc", "string proc"};
        const std::string kind = one_of(kKinds);
        const int parameters = many_count();
        std::string list;
        for (int k = 1; k <= parameters; ++k) list += (k > 1 ? ", a" : "a") + std::to_string(k);
        if (pick(5) == 0) {
            lines->push_back(kind + " mp");
            lines->push_back("  parms " + list);
        } else {
            lines->push_back(kind + " mp(" + list + ")");
        }
        static const char* const kPlain[] = {"s, d", "lo, hi", "w", "k, t, u", "s, d, lo, hi, w, k, t, u"};
        static const char* const kOdd[] = {"a3", "g1", "s", "w(4)", "t[3]", "u = a1 & 7", "k = \"007\""};
        for (int count = 1 + pick(3); count > 0; --count) {
            std::string declared = std::string("  vars ") + one_of(kPlain);
            if (pick(4) == 0) declared += std::string(", ") + one_of(kOdd);
            lines->push_back(declared);
        }
        for (int count = 2 + pick(5); count > 0; --count) {
            static const char* const kTargets[] = {"s", "d", "lo", "hi", "w", "k", "t", "u", "a1", "a9"};
            switch (pick(7)) {
                case 0:
                    lines->push_back("  if " + many_expression(1) + " " + one_of(kComparisons) + " " + many_expression(1));
                    lines->push_back(std::string("    ") + one_of(kTargets) + " = " + many_expression(1));
                    if (pick(2) == 0) {
                        lines->push_back("  else");
                        lines->push_back(std::string("    ") + one_of(kTargets) + " = " + many_expression(1));
                    }
                    break;
                case 1: lines->push_back("  gout = gout ## \",\" ## " + many_operand() + " ## \"/\" ## " + many_operand()); break;
                case 2:
                    if (pick(3) == 0) {
                        lines->push_back(std::string("  vars ") + one_of(kPlain));
                        break;
                    }
                    lines->push_back("  s = mq(" + many_expression(1) + ", " + many_expression(1) + ")");
                    break;
                case 3:
                    lines->push_back("  if " + many_expression(1) + " " + one_of(kComparisons) + " " + many_operand());
                    lines->push_back("    return " + many_expression(1));
                    break;
                default: lines->push_back(std::string("  ") + one_of(kTargets) + " = " + many_expression(2)); break;
            }
        }
        lines->push_back("  return " + (kind[0] == 's' && pick(2) == 0 ? many_operand() + " ## \"|\" ## s" : many_expression(2)));
        lines->push_back(std::string(pick(2) == 0 ? "double proc" : "proc") + " mq(a, b)");
        auto operand = [&]() -> std::string {
            static const char* const kOperands[] = {"a", "b", "a", "b", "255", "1023", "7", "-1", "3"};
            static const char* const kEdges[] = {"2147483647", "0.5", "-2147483648"};
            return pick(10) == 0 ? one_of(kEdges) : one_of(kOperands);
        };
        auto expression = [&]() -> std::string {
            static const char* const kOperators[] = {"&", "|", "+", "-", "&", "|", "*"};
            std::string text = operand();
            for (int more = 1 + pick(2); more > 0; --more) {
                text = (pick(3) == 0 ? "(" + text + ")" : text) + " " + one_of(kOperators) + " " + operand();
            }
            return text;
        };
        if (pick(2) == 0) lines->push_back("  vars c");
        for (int count = 1 + pick(3); count > 0; --count) {
            if (pick(2) == 0) {
                lines->push_back("  if " + expression() + " " + one_of(kComparisons) + " " + operand());
                lines->push_back("    return " + expression());
            } else {
                lines->push_back(std::string("  ") + (pick(2) == 0 ? "a" : "b") + " = " + expression());
            }
        }
        lines->push_back("  return " + expression());
        many_count_ = 0;   // the next module's is its own
    }

    // nl(a1, ..., aN) of numbers alone, N from 5 to 10, with from 4 to 21
    // locals declared by one vars statement (so parameters and locals
    // together lie on either side of what a numeric run takes), stored
    // into and read in order, compared, looped over and passed to mq; now
    // and then a local read before any store, or a text stored. cs(n, s),
    // a string procedure with a local that joins its arguments; ln(x), the
    // length of its argument through a local; gb(x), a procedure with
    // locals that adds into the global g1 and gives it back.
    void call_cost_procedures(std::vector<std::string>* lines) {
        const int parameters = numeric_count();
        const int locals = 4 + pick(18);
        std::string list;
        for (int k = 1; k <= parameters; ++k) list += (k > 1 ? ", a" : "a") + std::to_string(k);
        lines->push_back(std::string(pick(2) == 0 ? "double proc" : "proc") + " nl(" + list + ")");
        std::string declared = "  vars";
        for (int k = 1; k <= locals; ++k) declared += (k > 1 ? ", v" : " v") + std::to_string(k);
        lines->push_back(declared);
        auto operand = [&](int stored) -> std::string {
            switch (pick(6)) {
                case 0: return std::to_string(pick(100));
                case 1:
                case 2: return "a" + std::to_string(1 + pick(parameters));
                default:
                    // A local read before its store, now and then.
                    if (pick(40) == 0) return "v" + std::to_string(1 + pick(locals));
                    if (stored == 0) return "a" + std::to_string(1 + pick(parameters));
                    return "v" + std::to_string(1 + pick(stored));
            }
        };
        static const char* const kOperators[] = {"+", "-", "*", "&", "|", "+", "-"};
        for (int k = 1; k <= locals; ++k) {
            std::string value = operand(k - 1) + " " + one_of(kOperators) + " " + operand(k - 1);
            if (pick(20) == 0) value = "mq(" + operand(k - 1) + ", " + operand(k - 1) + ")";
            if (pick(40) == 0) value = "\"x\" ## " + operand(k - 1);
            lines->push_back("  v" + std::to_string(k) + " = " + value);
            if (pick(5) == 0) {
                lines->push_back("  if v" + std::to_string(k) + " " + one_of(kComparisons) + " " + operand(k));
                lines->push_back("    v" + std::to_string(k) + " = v" + std::to_string(k) + " & 1023");
            }
        }
        if (pick(2) == 0) {
            // (The counter is never the local its body stores into.)
            const std::string counter = "v" + std::to_string(1 + pick(locals - 1));
            const std::string last = "v" + std::to_string(locals);
            lines->push_back("  for " + counter + " = 1 while " + counter + " <= 3 step 1");
            lines->push_back("    " + last + " = " + last + " + " + counter + " * " + operand(locals));
        }
        lines->push_back("  return v" + std::to_string(locals) + " + " + operand(locals));
        lines->push_back("string proc cs(n, s)");
        lines->push_back(pick(3) == 0 ? "  vars t, g1" : "  vars t");
        lines->push_back(pick(2) == 0 ? "  t = \"<\" ## s ## \"=\" ## n ## \">\"" : "  t = s ## n");
        if (pick(3) == 0) lines->push_back("  g2 = t");
        lines->push_back(pick(4) == 0 ? "  return t(2, 3)" : "  return t");
        lines->push_back("proc ln(x)");
        lines->push_back("  vars s");
        lines->push_back("  s = \"n\" ## x");
        lines->push_back("  return @length(s)");
        lines->push_back(std::string(pick(3) == 0 ? "string proc" : "proc") + " gb(x)");
        lines->push_back(pick(3) == 0 ? "  vars t, u, g2" : "  vars t, u");
        lines->push_back("  t = x + 1");
        lines->push_back("  u = t * 2");
        lines->push_back("  g1 = g1 + u");
        lines->push_back("  return g1");
        numeric_count_ = 0;   // the next module's is its own
    }

    // A loop over v that calls nl with numbers of the counter (as many
    // arguments as it has parameters, a few fewer or more now and then, a
    // fraction, a text or a negative zero among them now and then), as a
    // statement and in values and conditions.
    void numeric_locals_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "l1 = " + std::to_string(pick(20)));
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(8)) + " step 1");
        lines->push_back(in + "{");
        for (int count = 1 + pick(3); count > 0; --count) {
            std::string call = "nl(";
            const int arguments = pick(10) == 0 ? numeric_count() - 1 + pick(3) : numeric_count();
            for (int k = 0; k < arguments; ++k) {
                static const char* const kOdd[] = {"0.5", "\"007\"", "\"-0\"", "-0", "2147483648", "l2"};
                call += k > 0 ? ", " : "";
                call += pick(60) == 0 ? one_of(kOdd) : bit_argument(v);
            }
            call += ")";
            switch (pick(6)) {
                case 0: lines->push_back(in + "  call " + call); break;
                case 1:
                    lines->push_back(in + "  if " + call + " " + one_of(kComparisons) + " " + bit_argument(v));
                    lines->push_back(in + "    l1 = l1 + 1");
                    break;
                case 2: lines->push_back(in + "  gout = gout ## \";\" ## " + call); break;
                case 3: lines->push_back(in + "  l1 = (l1 + " + call + ") & 65535"); break;
                default: lines->push_back(in + "  l1 = l1 + " + call); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";N\" ## l1");
    }

    // A loop over v of calls of cs, ln and gb: text-returning calls in ##
    // chains and in comparisons, nested calls whose locals are freed
    // between two reads of the global g1, and call statements.
    void text_calls_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "g1 = " + std::to_string(pick(3)));
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        static const char* const kTexts[] = {"\"k\"", "\"\"", "\"007\"", "l2", "g2", "\"a b\""};
        for (int k = 1 + pick(3); k > 0; --k) {
            const std::string text = one_of(kTexts);
            switch (pick(10)) {
                case 0: lines->push_back(in + "  gout = gout ## cs(" + v + ", " + text + ") ## \";\""); break;
                case 1:
                    lines->push_back(in + "  if cs(" + v + ", " + text + ") " + one_of(kComparisons) + " \"<k=2>\"");
                    lines->push_back(in + "    l1 = l1 + 1");
                    break;
                case 2:
                    lines->push_back(in + "  if cs(" + v + ", \"a\") ## g1 == cs(g1, \"a\") ## " + v);
                    lines->push_back(in + "    gout = gout ## \"=\"");
                    break;
                case 3: lines->push_back(in + "  g2 = g1 ## cs(gb(" + v + "), " + text + ") ## g1"); break;
                case 4: lines->push_back(in + "  l1 = g1 + ln(cs(" + v + ", " + text + ")) + gb(g1) + g1"); break;
                case 5: lines->push_back(in + "  call gb(" + v + (pick(6) == 0 ? ", 1)" : ")")); break;
                case 6: lines->push_back(in + "  call cs(" + v + ", " + text + ")"); break;
                case 7: lines->push_back(in + "  l2 = cs(ln(" + text + "), cs(" + v + ", " + text + "))"); break;
                case 8: lines->push_back(in + "  l1 = l1 + ln(g1 ## " + v + ") * gb(ln(" + text + "))"); break;
                default: lines->push_back(in + "  gout = gout ## g1 ## cs(" + v + ", g1) ## gb(" + v + ") ## g1"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";T\" ## g1 ## \"/\" ## g2 ## \"/\" ## l1 ## \"/\" ## l2");
    }

    // An argument of mp or mq in a loop over v: & and | of the counter and
    // of numbers (a fraction or a negative now and then), names, texts.
    std::string bit_argument(const std::string& v) {
        static const char* const kMasks[] = {"255", "127", "3", "1023", "-2", "2147483647"};
        switch (pick(10)) {
            case 0: return v + " & " + one_of(kMasks);
            case 1: return v + " | " + one_of(kMasks);
            case 2: return "(" + v + " * 1103 + 12345) & 32767";
            case 3: return "(" + v + " & 3) + 1";
            case 4:
                // (A fraction or a number past 2^31 under & now and then.)
                if (pick(8) == 0) return pick(2) == 0 ? v + " / 2 & 1" : "m1 | " + v;
                return std::to_string(pick(40));
            case 5: return pick(4) == 0 ? number() : v + " - 3";
            case 6: return pick(3) == 0 ? one_of(kNumberTexts) : "l1 & 15";
            default: return v;
        }
    }

    // A loop over v that calls mp with as many arguments as it has
    // parameters (a few fewer or more now and then), and mq, their
    // arguments & and | of the counter and of numbers, the values added
    // up, compared and joined into gout.
    void many_parameter_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "l1 = " + std::to_string(pick(20)));
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        for (int count = 1 + pick(3); count > 0; --count) {
            std::string call = "mp(";
            const int arguments = pick(8) == 0 ? many_count() - 1 + pick(3) : many_count();
            for (int k = 0; k < arguments; ++k) call += (k > 0 ? ", " : "") + bit_argument(v);
            call += ")";
            const std::string quick = "mq(" + bit_argument(v) + ", " + bit_argument(v) + ")";
            switch (pick(5)) {
                case 0: lines->push_back(in + "  l1 = l1 + " + call); break;
                case 1: lines->push_back(in + "  l1 = " + quick + " + " + quick); break;
                case 2:
                    lines->push_back(in + "  if " + quick + " " + one_of(kComparisons) + " " + bit_argument(v));
                    lines->push_back(in + "    l1 = l1 + 1");
                    break;
                case 3: lines->push_back(in + "  gout = gout ## \";\" ## " + (pick(2) == 0 ? call : quick)); break;
                default: lines->push_back(in + "  l1 = (l1 + " + quick + ") & 65535"); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";M\" ## l1");
    }

    // Loops with next and break in ifs nested in their bodies (of the loop
    // itself and of a for or while loop within it), and long if / else if
    // ladders on numbers and & | of the counter, their branches storing
    // into names the loop reads back.
    void next_ladder_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kNames[] = {"l1", "m1", "c3", "c4"};
        lines->push_back(in + "vars c3, c4");
        lines->push_back(in + "c3 = " + std::to_string(pick(7)));
        lines->push_back(in + "c4 = 0");
        auto test = [&](const std::string& on) -> std::string {
            static const char* const kMasks[] = {"1", "3", "6", "7", "12"};
            switch (pick(5)) {
                case 0: return "(" + on + " & " + one_of(kMasks) + ") == " + std::to_string(pick(4));
                case 1: return on + " " + one_of(kComparisons) + " " + std::to_string(pick(9));
                case 2: return "(" + on + " | " + one_of(kMasks) + ") > " + std::to_string(4 + pick(8));
                case 3: return "c3 " + std::string(one_of(kComparisons)) + " " + on;
                default: return on + " & " + one_of(kMasks);
            }
        };
        auto store = [&](const std::string& on) -> std::string {
            static const char* const kValues[] = {"1", "2", "c3 + 1", "c4 - 1", "l1 * 2", "c3 & 7"};
            return std::string(one_of(kNames)) + " = " + (pick(4) == 0 ? on + " + " + one_of(kValues) : one_of(kValues));
        };
        // A ladder of many branches, its last an else now and then.
        auto ladder = [&](const std::string& at, const std::string& on) {
            const int branches = 3 + pick(12);
            for (int b = 0; b < branches; ++b) {
                lines->push_back(at + (b == 0 ? "if " : "else if ") + (pick(3) == 0 ? test(on) : on + " == " + std::to_string(b)));
                lines->push_back(at + "  " + store(on));
            }
            if (pick(2) == 0) {
                lines->push_back(at + "else");
                lines->push_back(at + "  " + store(on));
            }
        };
        // A next or a break in an if, nested in another now and then.
        auto leave = [&](const std::string& at, const std::string& on, bool breaks) {
            if (pick(3) == 0) {
                lines->push_back(at + "if " + test(on));
                lines->push_back(at + "{");
                lines->push_back(at + "  c4 = c4 + 1");
                lines->push_back(at + "  if " + test("c4"));
                lines->push_back(at + "    " + (breaks && pick(3) == 0 ? "break" : "next"));
                lines->push_back(at + "}");
            } else {
                lines->push_back(at + "if " + test(on));
                lines->push_back(at + "  " + (breaks && pick(3) == 0 ? "break" : "next"));
            }
        };
        const bool counted = pick(3) != 0;
        if (counted) {
            lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                             std::to_string(3 + pick(12)) + " step " + std::to_string(1 + pick(2)));
        } else {
            lines->push_back(in + v + " = 0");
            lines->push_back(in + "while " + v + " < " + std::to_string(3 + pick(12)));
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  " + v + " = " + v + " + 1");
        lines->push_back(in + "  c3 = (c3 * 13 + " + v + ") & 15");
        if (pick(2) == 0) leave(in + "  ", v, true);
        if (pick(2) == 0) ladder(in + "  ", pick(2) == 0 ? "c3" : v);
        if (loops == 0 && pick(2) == 0) {
            // A loop within the body, left or continued from its own ifs.
            const bool inner_for = pick(2) == 0;
            if (inner_for) {
                lines->push_back(in + "  for j = 1 while j <= " + std::to_string(1 + pick(5)) + " step 1");
            } else {
                lines->push_back(in + "  w1 = 0");
                lines->push_back(in + "  while w1 < " + std::to_string(1 + pick(5)));
            }
            lines->push_back(in + "  {");
            if (!inner_for) lines->push_back(in + "    w1 = w1 + 1");
            const std::string inner = inner_for ? "j" : "w1";
            leave(in + "    ", inner, true);
            if (pick(2) == 0) ladder(in + "    ", inner);
            lines->push_back(in + "    c4 = c4 + " + inner);
            lines->push_back(in + "  }");
        }
        leave(in + "  ", "c3", pick(4) == 0);
        lines->push_back(in + "  c4 = c4 + c3");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";N\" ## c3 ## \"/\" ## c4 ## \"/\" ## l1 ## \"/\" ## " + v);
    }

    void procedure_body(int from, std::vector<std::string>* lines) {
        lines->push_back("  vars l1, l2(30), i, j, w0, w1");
        if (from < 0 && pick(2) == 0) {
            // lv called first, before anything that may end main, now and
            // then round after round with the counter as its argument.
            const std::string first = pick(2) == 0 ? number() : "i";
            const std::string second = std::to_string(1 + pick(9));
            if (first == "i") lines->push_back("  for i = 1 while i <= " + std::to_string(2 + pick(3)) + " step 1");
            lines->push_back(std::string(first == "i" ? "    " : "  ") + "gout = gout ## \";\" ## lv(" + first + ", " +
                             second + ")");
        }
        lines->push_back("  l1 = " + (from >= 0 && pick(2) == 0 ? std::string("a") : number()));
        if (pick(2) == 0) lines->push_back("  i = " + number());
        const int count = 2 + pick(4);
        for (int k = 0; k < count; ++k) statement(from, 1, 0, lines);
    }

    static std::string indent(int level) { return std::string(static_cast<size_t>(level) * 2, ' '); }

    // Procedures that give texts back: rt1(s, n) a join of its parameters,
    // substrings, fractions and digits, an empty text or none (a return
    // without a value), now and then as a procedure of numbers; rt2(x)
    // changes the globals g1 and g2 (which its callers join and compare)
    // and gives back a join of them; rtr(n, s) joins as it recurses.
    void returned_text_procedures(std::vector<std::string>* lines) {
        static const char* const kKinds[] = {"string proc", "string proc", "string proc", "proc", "double proc"};
        static const char* const kJoins[] = {"s ## \"=\" ## n", "\"<\" ## s(2, 3) ## n ## \">\"", "s ## (n / 4) ## s",
                                             "n ## s(1, 1)", "s", "n ## \"\"", "s ## s ## s ## s ## s",
                                             "\"[\" ## s(n, 2) ## \"]\" ## (n * 3)", "s ## rt2(n)"};
        lines->push_back(std::string(one_of(kKinds)) + " rt1(s, n)");
        if (pick(2) == 0) {
            lines->push_back("  if n < 0");
            lines->push_back(pick(2) == 0 ? "    return" : "    return \"\"");
        }
        lines->push_back(std::string("  return ") + one_of(kJoins));

        static const char* const kChanges[] = {"g2 = g2(1, 6) ## x", "g2 = x", "g1 = g1 + 1", "g2 = g2 ## g1"};
        lines->push_back(std::string(pick(4) == 0 ? "proc" : "string proc") + " rt2(x)");
        for (int k = 1 + pick(2); k > 0; --k) lines->push_back(std::string("  ") + one_of(kChanges));
        static const char* const kBack[] = {"x ## g1", "g2 ## \"/\" ## x", "g1 ## \":\" ## g2(1, 4)", "\"\" ## x"};
        lines->push_back(std::string("  return ") + one_of(kBack));

        lines->push_back(std::string(pick(4) == 0 ? "proc" : "string proc") + " rtr(n, s)");
        lines->push_back("  if n < 1");
        lines->push_back("    return s");
        lines->push_back(pick(2) == 0 ? "  return \"(\" ## rtr(n - 1, s) ## n ## \")\""
                                      : "  return rtr(n - 1, s ## n) ## s(1, 1)");
    }

    // An argument of the procedures that give texts back: numbers,
    // fractions, texts, names, the counter, a call of one of them.
    std::string returned_argument(const std::string& v, int depth) {
        static const char* const kNames[] = {"l1", "l2", "g2", "g1", "gout"};
        switch (pick(depth > 0 ? 8 : 6)) {
            case 0: return number();
            case 1: return text();
            case 2: return one_of(kNames);
            case 3: return v + " + 1";
            case 4: return "(" + v + " / 4)";
            case 6:
            case 7: return returned_call(v, depth - 1);
            default: return v;
        }
    }

    // A call of one of the procedures that give texts back.
    std::string returned_call(const std::string& v, int depth) {
        switch (pick(4)) {
            case 0: return "rt2(" + returned_argument(v, depth) + ")";
            case 1: return "rtr(" + v + " & 3, " + returned_argument(v, depth) + ")";
            default: return "rt1(" + returned_argument(v, depth) + ", " + returned_argument(v, depth) + ")";
        }
    }

    // A side of a comparison of texts: a call of them alone or joined with
    // strings, names (g2 among them, which rt2 changes), fractions that the
    // compiled joins do not take, or a string or name alone.
    std::string returned_side(const std::string& v, int depth) {
        switch (pick(9)) {
            case 0: return returned_call(v, depth) + " ## " + text();
            case 1: return text() + " ## " + returned_call(v, depth);
            case 2: return "g2 ## " + returned_call(v, depth) + " ## g2";
            case 3: return returned_call(v, depth) + " ## (" + v + " / 4) ## " + returned_call(v, 0);
            case 4: return "\"x\" ## (" + v + " / 4) ## " + returned_call(v, depth);
            case 5: return pick(2) == 0 ? text() : one_of(kTextNames);
            case 6: return returned_call(v, depth) + " ## " + v;
            default: return returned_call(v, depth);
        }
    }

    // A loop that compares the texts procedures give back with each other,
    // strings, names and joins, a call on either side or both.
    void returned_texts_compared(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(1 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        for (int k = 1 + pick(2); k > 0; --k) {
            lines->push_back(in + "  if " + returned_side(v, 1) + " " + one_of(kComparisons) + " " +
                             returned_side(v, 1));
            lines->push_back(in + (pick(2) == 0 ? "    gout = gout ## \"?\" ## " + v : "    l1 = l1 + 1"));
        }
        lines->push_back(in + "  if @length(gout) > 150");
        lines->push_back(in + "    gout = gout(100)");
        lines->push_back(in + "  if @length(g2) > 30");
        lines->push_back(in + "    g2 = g2(3, 10)");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";R\" ## l1 ## \"/\" ## g1 ## \"/\" ## g2");
    }

    // A loop that joins the texts procedures give back, called in each
    // other's arguments, into names (g2 among them, which rt2 changes),
    // reads them as numbers and lengths, and gives a comparison of them as
    // a value.
    void returned_texts_joined(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(1 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        switch (pick(7)) {
            case 0: lines->push_back(in + "  l2 = l2 ## " + returned_call(v, 2) + " ## \";\""); break;
            case 1: lines->push_back(in + "  g2 = g2 ## " + returned_call(v, 1) + " ## g2"); break;
            case 2:
                lines->push_back(in + "  gout = gout ## rt1(" + returned_call(v, 1) + " ## \"-\", " + v + ") ## " + v);
                break;
            case 3: lines->push_back(in + "  l2 = " + returned_call(v, 2)); break;
            case 4:
                lines->push_back(in + "  m2 = @length(" + returned_call(v, 1) + ") ## " + returned_call(v, 0));
                break;
            case 5: lines->push_back(in + "  l1 = l1 + rt1(" + v + ", " + v + ")"); break;
            default:
                lines->push_back(in + "  gout = gout ## (" + returned_side(v, 0) + " " + one_of(kComparisons) + " " +
                                 returned_side(v, 0) + ")");
                break;
        }
        lines->push_back(in + "  if @length(gout) > 150");
        lines->push_back(in + "    gout = gout(100)");
        lines->push_back(in + "  if @length(l2) > 20");
        lines->push_back(in + "    l2 = l2(2, 12)");
        lines->push_back(in + "  if @length(g2) > 30");
        lines->push_back(in + "    g2 = g2(3, 10)");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";N\" ## l1 ## \"/\" ## l2 ## \"/\" ## g2");
    }

    // A body: one statement or a braced group.
    void body(int from, int level, int loops, std::vector<std::string>* lines) {
        if (pick(3) == 0) {
            statement(from, level + 1, loops, lines, true);
            return;
        }
        lines->push_back(indent(level) + "{");
        const int count = 1 + pick(3);
        for (int k = 0; k < count; ++k) statement(from, level + 1, loops, lines);
        lines->push_back(indent(level) + "}");
    }

    void statement(int from, int level, int loops, std::vector<std::string>* lines, bool simple = false) {
        const std::string in = indent(level);
        const int kind = simple || level > 3 ? pick(4) : pick(74);
        switch (kind) {
            case 0:
            case 1: {
                if (pick(6) == 0) {
                    lines->push_back(in + array_item("l2") + " = " + expression(from, 2));
                    return;
                }
                const char* target = one_of(kNumberTargets);
                if ((target[0] == 'f' || target[0] == 'b') && pick(4) != 0) target = "l1";
                lines->push_back(in + target + " = " + number_expression(from, 2));
                return;
            }
            case 2:
                if (pick(4) == 0) {
                    // A substring store into a local that may hold a number's
                    // digits: at, or past, the end of its text.
                    lines->push_back(in + "l1(" + std::to_string(1 + pick(5)) + ",1) = \"" +
                                     (pick(2) == 0 ? "x" : std::to_string(pick(10))) + "\"");
                    return;
                }
                lines->push_back(in + "gout = gout ## \",\" ## " + expression(from, 1));
                return;
            case 3:
                if (loops > 0 && pick(3) == 0) {
                    lines->push_back(in + "if " + condition(from));
                    lines->push_back(in + "  " + (pick(2) == 0 ? "break" : "next"));
                    return;
                }
                lines->push_back(in + one_of(kTextTargets) + " = " + text_expression(from, 2));
                return;
            case 4:
                if (pick(2) == 0) {
                    lines->push_back(in + "vars " + one_of(kShadowed));
                    return;
                }
                if (pick(3) == 0) {
                    // Digits appended to a number's text where it stands, or
                    // a local that makes "leaf(" a substring from now on.
                    static const char* const kAppended[] = {"l1", "m1", "g1"};
                    if (pick(6) == 0) {
                        lines->push_back(in + "vars leaf(20)");
                    } else {
                        lines->push_back(in + "cat " + one_of(kAppended) + " \"" + std::to_string(pick(10)) + "\"");
                    }
                    return;
                }
                if (pick(3) == 0) {
                    if (const ProcShape* p = callee(from); p != nullptr) {
                        std::string text = in + "call " + p->name;
                        for (int k = 0; k < p->arguments; ++k) text += " " + number();
                        lines->push_back(text);
                        return;
                    }
                }
                lines->push_back(in + "l2 = l2 ## " + expression(from, 1));
                return;
            case 5:
            case 6:
                lines->push_back(in + "if " + condition(from));
                body(from, level, loops, lines);
                if (pick(2) == 0) {
                    lines->push_back(in + "else if " + condition(from));
                    body(from, level, loops, lines);
                }
                if (pick(2) == 0) {
                    lines->push_back(in + "else");
                    body(from, level, loops, lines);
                }
                return;
            case 7:
            case 8: {
                if (loops >= 2) break;
                if (from < 0 && loops == 0 && pick(5) == 0) {
                    // A for loop over the window's field "fa" whose body
                    // opens a window with a field "fa" of its own: the loop
                    // goes on counting the field it started on.
                    // (Counted by w0: a while loop in its body counts by w1.)
                    lines->push_back(in + "w0 = 0");
                    lines->push_back(in + "for fa = " + std::to_string(pick(3)) + " while w0 < " +
                                     std::to_string(2 + pick(3)) + " step 1");
                    lines->push_back(in + "{");
                    lines->push_back(in + "  w0 = w0 + 1");
                    lines->push_back(in + "  if w0 == " + std::to_string(1 + pick(2)));
                    lines->push_back(in + "    w1 = open_fa(1)");
                    if (pick(2) == 0) statement(from, level + 1, loops + 1, lines);
                    lines->push_back(in + "}");
                    lines->push_back(in + "gout = gout ## \";[\" ## fa ## \"]\"");
                    return;
                }
                const std::string v = loops == 0 ? "i" : "j";
                if (pick(6) == 0) {
                    // A start of any expression (a text, a call, a division
                    // by zero): one round, left by break.
                    lines->push_back(in + "for " + v + " = " + expression(from, 1) + " while 1 step 1");
                    lines->push_back(in + "{");
                    lines->push_back(in + "  gout = gout ## \";f\" ## " + v);
                    lines->push_back(in + "  break");
                    lines->push_back(in + "}");
                    return;
                }
                // A body of one assignment of calls, in a loop of steps of one.
                const bool calls = pick(3) == 0;
                if (pick(4) == 0) {
                    // Counting over 2^31 or over 10^15.
                    lines->push_back(in + "for " + v +
                                     (pick(2) == 0 ? " = 2147483646 while " + v + " <= 2147483649 step 1"
                                                   : " = 999999999999998 while " + v + " <= 1000000000000001 step 1"));
                } else {
                    const int from_value = pick(3) - 1;
                    lines->push_back(in + "for " + v + " = " + std::to_string(from_value) + " while " + v +
                                     " <= " + std::to_string(from_value + 1 + pick(4)) + " step " +
                                     std::to_string(calls ? 1 : 1 + pick(2)));
                }
                if (calls) {
                    lines->push_back(in + "  " + pair_of_calls(from, v));
                } else {
                    body(from, level, loops + 1, lines);
                }
                return;
            }
            case 9: {
                if (loops >= 2) break;
                const std::string w = loops == 0 ? "w0" : "w1";
                lines->push_back(in + w + " = 0");
                lines->push_back(in + "while " + w + " < " + std::to_string(1 + pick(4)));
                lines->push_back(in + "{");
                lines->push_back(in + "  " + w + " = " + w + " + 1");
                const int count = 1 + pick(2);
                for (int k = 0; k < count; ++k) statement(from, level + 1, loops + 1, lines);
                lines->push_back(in + "}");
                return;
            }
            case 10:
                if (loops >= 2) break;
                global_loop(from, in, loops, lines);
                return;
            case 11:
                if (loops >= 2) break;
                many_variables_loop(in, loops, lines);
                return;
            case 12:
                if (loops >= 2) break;
                counted_loop(in, loops, lines);
                return;
            case 13:
                if (loops >= 2) break;
                length_loop(in, loops, lines);
                return;
            case 14:
                if (loops >= 2) break;
                joining_loop(in, loops, lines);
                return;
            case 15:
                if (loops >= 2) break;
                fraction_loop(in, loops, lines);
                return;
            case 16:
                if (loops >= 2) break;
                expression_loop(in, loops, lines);
                return;
            case 17:
                if (loops >= 2) break;
                item_join_loop(in, loops, lines);
                return;
            case 18:
                if (loops >= 2) break;
                words_loop(in, lines);
                return;
            case 19:
                if (loops >= 2) break;
                kept_texts_loop(in, lines);
                return;
            case 20:
                if (loops >= 2) break;
                scan_loop(in, lines);
                return;
            case 21:
                if (loops >= 2) break;
                nested_for_loop(in, loops, lines);
                return;
            case 22:
                if (loops >= 2) break;
                sieve_like_loop(in, loops, lines);
                return;
            case 23:
                if (loops >= 2) break;
                mixed_loop(in, loops, lines);
                return;
            case 24:
                if (loops >= 2) break;
                restarted_loop(in, loops, lines);
                return;
            case 25:
                if (loops >= 2) break;
                text_call_loop(in, loops, lines);
                return;
            case 26:
                if (loops >= 2) break;
                text_call_nested(in, loops, lines);
                return;
            case 27:
                if (loops >= 2) break;
                global_calls_loop(in, loops, lines);
                return;
            case 28:
                if (loops >= 2) break;
                hidden_global_calls(in, loops, lines);
                return;
            case 29:
                if (loops >= 2) break;
                stack_calls_loop(in, loops, lines);
                return;
            case 30:
                if (loops >= 2) break;
                swap_calls_loop(in, loops, lines);
                return;
            case 35:
                formatted_assignment(from, in, lines);
                return;
            case 36:
                if (loops >= 2) break;
                formatted_columns_loop(from, in, loops, lines);
                return;
            case 37:
                if (loops >= 2) break;
                many_parameter_loop(in, loops, lines);
                return;
            case 38:
                if (loops >= 2) break;
                next_ladder_loop(in, loops, lines);
                return;
            case 31:
                if (loops >= 2) break;
                sorted_words_loop(in, lines);
                return;
            case 32:
                if (loops >= 2) break;
                cut_compare_loop(in, lines);
                return;
            case 33:
                if (loops >= 2) break;
                item_rounds_loop(in, loops, lines);
                return;
            case 34:
                if (loops >= 2) break;
                fraction_rounds_loop(in, loops, lines);
                return;
            case 41:
                if (loops >= 2) break;
                text_ladder_loop(in, lines);
                return;
            case 42:
                if (loops >= 2) break;
                cut_keys_loop(in, lines);
                return;
            case 45:
                if (loops >= 2) break;
                compare_rounds_loop(in, loops, lines);
                return;
            case 46:
                if (loops >= 2) break;
                extremes_rounds_loop(in, loops, lines);
                return;
            case 47:
                if (loops >= 2) break;
                cut_join_loop(from, in, lines);
                return;
            case 48:
                if (loops >= 2) break;
                characters_loop(from, in, lines);
                return;
            case 39:
                if (loops >= 2) break;
                numeric_locals_loop(in, loops, lines);
                return;
            case 40:
                if (loops >= 2) break;
                text_calls_loop(in, loops, lines);
                return;
            case 43:
                if (loops >= 2) break;
                recursive_sort_call(in, loops, lines);
                return;
            case 44:
                if (loops >= 2) break;
                called_inner_rounds_loop(in, loops, lines);
                return;
            case 49:
                if (loops >= 2) break;
                passed_texts_loop(in, loops, lines);
                return;
            case 50:
                if (loops >= 2) break;
                hiding_calls_loop(in, loops, lines);
                return;
            case 55:
                if (loops >= 2) break;
                fraction_bits_loop(in, loops, lines);
                return;
            case 56:
                if (loops >= 2) break;
                leave_items_loop(in, loops, lines);
                return;
            case 51:
                if (loops >= 2) break;
                joined_calls_loop(in, loops, lines);
                return;
            case 52:
                if (loops >= 2) break;
                joined_calls_compared(in, loops, lines);
                return;
            case 53:
                if (loops >= 2) break;
                entered_again_loop(in, loops, lines);
                return;
            case 54:
                if (loops >= 2) break;
                rebound_entries_loop(in, loops, lines);
                return;
            case 57:
                if (loops >= 2) break;
                coded_words_loop(in, lines);
                return;
            case 58:
                if (loops >= 2) break;
                register_cut_loop(in, lines);
                return;
            case 59:
                if (loops >= 2) break;
                called_statements_loop(in, loops, lines);
                return;
            case 60:
                if (loops >= 2) break;
                recursive_statements_call(in, loops, lines);
                return;
            case 65:
                if (loops >= 2) break;
                bucket_division_loop(in, loops, lines);
                return;
            case 66:
                if (loops >= 2) break;
                mixed_exit_loop(in, loops, lines);
                return;
            case 67:
                if (loops >= 2) break;
                word_ladder_loop(in, lines);
                return;
            case 68:
                if (loops >= 2) break;
                short_stores_loop(in, lines);
                return;
            case 61:
                if (loops >= 2) break;
                returned_texts_compared(in, loops, lines);
                return;
            case 62:
                if (loops >= 2) break;
                returned_texts_joined(in, loops, lines);
                return;
            case 63:
                if (loops >= 2) break;
                reentered_texts_loop(in, loops, lines);
                return;
            case 64:
                if (loops >= 2) break;
                changing_kinds_loop(in, loops, lines);
                return;
            case 69:
                if (loops >= 2) break;
                joined_conditions_loop(in, false, lines);
                return;
            case 70:
                if (loops >= 2) break;
                joined_conditions_loop(in, true, lines);
                return;
            case 71:
                if (loops >= 2) break;
                signed_values_loop(in, loops, lines);
                return;
            case 72:
                if (loops >= 2) break;
                signed_conditions_loop(in, loops, lines);
                return;
            case 73:
                if (loops >= 2) break;
                not_complement_loop(in, loops, lines);
                return;
            default: break;
        }
        lines->push_back(in + "gout = gout ## \";\" ## " + call(from, 2));
    }

    // A number format of an assignment: widths and decimals, either left
    // out, no decimals, widths too small for the number, flags, truncation,
    // and "%t" alone (an error).
    std::string number_format() {
        static const char* const kFormats[] = {"%10.2", "%3.2", "%.0",  "%6.0", "%.2",  "%t8.2", "%t4",
                                               "%-8.2", "%+.3", "%08.2", "%5",  "%1.1", "%12.6", "%20.15",
                                               "%.",    "%t2.4", "%t",   "%9.4"};
        return one_of(kFormats);
    }

    // A value formatted into a target: numbers of any expression, texts,
    // texts that read as no number or that are blank, negatives, fractions
    // that round either way at the decimals, and numbers wider than any
    // width.
    std::string formatted_value(int from) {
        static const char* const kValues[] = {"0 - 2 / 3", "1 / 8", "5 / 2", "0 - 7 / 2", "10 / 3 * 1000000",
                                              "99999999 * 99999999", "0 - 0.004", "2.675", "1 / 3 > 0",
                                              "@length(l2)", "l1 / 7", "0 - l1 * 3 / 9"};
        switch (pick(6)) {
            case 0:
            case 1: return one_of(kValues);
            case 2: return expression(from, 1);
            case 3: return one_of(kTexts);
            case 4: return "0 - " + number_expression(from, 1);
            default: return number_expression(from, 2);
        }
    }

    // An assignment with a number format into a local, a module variable, a
    // global, a field, a block's entry or an item of the window's array or
    // the global array, its target's text written into gout now and then.
    void formatted_assignment(int from, const std::string& in, std::vector<std::string>* lines) {
        static const char* const kTargets[] = {"l1", "l2", "m1", "g1", "g2", "fa", "bb"};
        const std::string target = pick(4) == 0 ? array_item("l1") : one_of(kTargets);
        const std::string blank = pick(4) == 0 ? "" : " ";
        lines->push_back(in + number_format() + blank + target + " = " + formatted_value(from));
        if (pick(2) == 0) lines->push_back(in + "gout = gout ## \"%\" ## " + target);
    }

    // Amounts formatted into columns of a line: a for loop whose body
    // computes a fraction, formats it into a local (or an item of a local
    // array, the window's array or the global array) and joins it and "|"
    // onto a line, tests the decimals of the column, and formats a sum at
    // the end; the line goes into gout.
    void formatted_columns_loop(int from, const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kCells[] = {"cf5", "cf5", "cf6[(V & 3) + 1]", "fs[V]", "ga[(V & 3) + 1]", "l1"};
        std::string cell = one_of(kCells);
        for (size_t at = cell.find('V'); at != std::string::npos; at = cell.find('V')) cell.replace(at, 1, v);
        static const char* const kAmounts[] = {"(V * 37 + 5) / 7", "V / 3 - 1", "0 - V * 1000 / 7", "V * 99999999 / 3",
                                               "V / 8", "(V & 1) * 2.5", "l1 / (V + 1)", "cf7 + V / 6"};
        std::string amount = one_of(kAmounts);
        for (size_t at = amount.find('V'); at != std::string::npos; at = amount.find('V')) amount.replace(at, 1, v);
        const std::string format = number_format();
        lines->push_back(in + "vars cf5, cf6[4], cf7, cf8");
        lines->push_back(in + "cf7 = 0");
        lines->push_back(in + "cf8 = \"\"");
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3) - 1) + " while " + v + " <= " +
                         std::to_string(2 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  cf7 = cf7 + " + amount);
        lines->push_back(in + "  " + format + " " + cell + " = " + (pick(5) == 0 ? formatted_value(from) : amount));
        lines->push_back(in + "  cf8 = cf8 ## " + cell + " ## \"|\"");
        if (cell.find('[') == std::string::npos && pick(2) == 0) {
            lines->push_back(in + "  if " + cell + "(" + std::to_string(1 + pick(9)) + ", 2) == \"00\"");
            lines->push_back(in + "    cf8 = cf8 ## \"!\"");
        }
        if (pick(4) == 0) statement(from, 1 + static_cast<int>(in.size()) / 2, loops + 1, lines);
        lines->push_back(in + "}");
        lines->push_back(in + number_format() + " cf5 = cf7");
        lines->push_back(in + "gout = gout ## \";\" ## cf8 ## cf5");
    }

    // A loop that adds fractions into a number (a local, a module variable or
    // a global) whose text is fifteen significant digits after each store
    // and is read back by the next round, of every size from 10^-5 to past
    // 10^14 and of either sign, with ifs on & and | of the counter and of
    // the number (an error when it is no whole number) and the number
    // written into gout now and then.
    void fraction_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kTargets[] = {"l1", "l1", "c1", "m1", "g1"};
        const std::string t = one_of(kTargets);
        static const char* const kStarts[] = {"0", "1", "-1", "7", "0.00001", "123456789012.5", "99999999999999"};
        lines->push_back(in + "vars c1, c2[4]");
        lines->push_back(in + t + " = " + (pick(5) == 0 ? one_of(kNumberTexts) : one_of(kStarts)));
        // An array whose items are read by operators and subscripts: numbers,
        // a fraction, texts that read otherwise and (now and then) no number.
        static const char* const kItems[] = {"1 / 3", "2", "\"007\"", "\" 9\"", "-5", "4 / 7", "3"};
        for (int k = 1; k <= 4; ++k) {
            lines->push_back(in + "c2[" + std::to_string(k) + "] = " + (pick(12) == 0 ? "\"x\"" : one_of(kItems)));
        }
        lines->push_back(in + "for " + v + " = " + std::to_string(1 + pick(3)) + " while " + v + " <= " +
                         std::to_string(3 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        static const char* const kSteps[] = {"T + 1 / V", "T + V / 3",       "T - V / 7",   "T / 3",
                                             "T * 7 / 9", "T / 100000",      "T * 100000",  "1 / V - T",
                                             "T + 2 / 3", "(T + V) / (V + 2)", "T & V",      "V / 3 | 1",
                                             "T + c2[(V & 3) + 1]", "c2[c2[2] & 3 + 1] * V",
                                             // Sums that move a power of ten or more a round.
                                             "T * 10 + 1 / V", "T / 10 - V / 3", "(T + 1 / 3) * -100"};
        // Stores into the array's items: numbers, and other items' texts.
        static const char* const kItemStores[] = {"c2[(V & 3) + 1] = T", "c2[V - V + 2] = c2[1]",
                                                  "c2[(V | 1) & 3] = T / V", "c2[4] = c2[(V & 1) + 2] * 2",
                                                  // Digits that get shorter and longer again.
                                                  "c2[(V & 1) + 2] = (V & 1) * 1000000 - V",
                                                  "c2[(V & 3) + 1] = c2[(V & 3) + 1] * -10 + V"};
        const int statements = 1 + pick(3);
        for (int k = 0; k < statements; ++k) {
            std::string step = one_of(kSteps);
            for (size_t at = step.find('T'); at != std::string::npos; at = step.find('T')) step.replace(at, 1, t);
            for (size_t at = step.find('V'); at != std::string::npos; at = step.find('V')) step.replace(at, 1, v);
            lines->push_back(in + "  " + t + " = " + step);
        }
        for (int stores = pick(3); stores > 0; --stores) {
            std::string store = one_of(kItemStores);
            for (size_t at = store.find('T'); at != std::string::npos; at = store.find('T')) store.replace(at, 1, t);
            for (size_t at = store.find('V'); at != std::string::npos; at = store.find('V')) store.replace(at, 1, v);
            lines->push_back(in + "  " + store);
        }
        static const char* const kConditions[] = {"V & 1", "V & 2", "V | 4",          "T & 1",
                                                  "T > 1 / 3", "V / 2", "c2[(V & 3) + 1] < T", "T >= c2[1]"};
        std::string condition = one_of(kConditions);
        for (size_t at = condition.find('T'); at != std::string::npos; at = condition.find('T')) condition.replace(at, 1, t);
        for (size_t at = condition.find('V'); at != std::string::npos; at = condition.find('V')) condition.replace(at, 1, v);
        lines->push_back(in + "  if " + condition);
        lines->push_back(in + "    gout = gout ## \",\" ## " + t);
        if (pick(2) == 0) {
            lines->push_back(in + "  else if " + v + " & 2");
            lines->push_back(in + "    gout = gout ## \"&\"");
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";q\" ## " + t + " ## \"/\" ## c2[2] ## \"/\" ## c2[4]");
    }

    // An expression over the names of expression_loop: its target, a second
    // local, the counter, numbers and the array's items, joined by every
    // arithmetic operator, nested in brackets.
    std::string loop_expression(const std::string& t, const std::string& v, int depth) {
        if (depth <= 0 || pick(3) == 0) {
            switch (pick(7)) {
                case 0: return t;
                case 1: return "c3";
                case 2: return v;
                case 3: return std::string("c2[") + (pick(2) == 0 ? "(" + v + " & 3) + 1" : std::to_string(1 + pick(5))) + "]";
                case 4: {
                    static const char* const kLiterals[] = {"0", "1", "2", "3", "7", "10", "0.5", "1000000", "-4"};
                    return one_of(kLiterals);
                }
                default: return pick(2) == 0 ? t : v;
            }
        }
        static const char* const kOperators[] = {"+", "-", "*", "/", "+", "*", "&", "|"};
        const std::string left = loop_expression(t, v, depth - 1);
        const std::string right = loop_expression(t, v, depth - 1);
        const std::string text = left + " " + one_of(kOperators) + " " + right;
        return pick(2) == 0 ? "(" + text + ")" : text;
    }

    std::string loop_condition(const std::string& t, const std::string& v) {
        if (pick(4) == 0) return loop_expression(t, v, 2);   // a number: true when not zero
        std::string text = loop_expression(t, v, 1 + pick(2)) + " " + one_of(kComparisons) + " " + loop_expression(t, v, 1);
        if (pick(4) == 0) {
            text += std::string(pick(2) == 0 ? " && " : " || ") + loop_expression(t, v, 1) + " " + one_of(kComparisons) +
                    " " + loop_expression(t, v, 1);
        }
        return text;
    }

    // A subscript of the array of expression_loop: whole numbers in and out
    // of its bounds, the counters, a fraction.
    std::string loop_subscript(const std::string& v) {
        switch (pick(8)) {
            case 0: return "(" + v + " & 3) + 1";
            case 1: return v;
            case 2: return v + " - 1";
            case 3: return "c4";
            case 4: return "c4 + 1";
            case 5: {
                static const char* const kOthers[] = {"0", "5", "1 / 2", "-1", "4"};
                return one_of(kOthers);
            }
            default: return std::to_string(1 + pick(4));
        }
    }

    // A statement of the body of expression_loop that stores into the array
    // or copies a text: an item of an expression, an item copied into an
    // item or a name, a name copied into a name or an item.
    std::string store_statement(const std::string& t, const std::string& v) {
        const std::string item = "c2[" + loop_subscript(v) + "]";
        switch (pick(6)) {
            case 0: return item + " = " + loop_expression(t, v, 1 + pick(2));
            case 1: return item + " = c2[" + loop_subscript(v) + "]";
            case 2: return (pick(2) == 0 ? t : "c3") + " = " + item;
            case 3: return item + " = " + (pick(2) == 0 ? t : pick(2) == 0 ? "c3" : v);
            case 4: return (pick(2) == 0 ? "c3" : "c1") + std::string(" = ") + (pick(2) == 0 ? t : v);
            default: return t + " = c3";
        }
    }

    // A loop (a for loop of steps of one, or a while loop that counts
    // itself) whose body is numbers alone: assignments of expressions of
    // any shape into a number (a local, a module variable or a global) and
    // a second local, fractions among them (fifteen significant digits read
    // back), the array's items read and stored, texts of names and items
    // copied, if / else if / else chains, break, while loops inside with
    // their own breaks, and conditions of every operator.
    void expression_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kTargets[] = {"l1", "l1", "c1", "c3", "m1", "g1"};
        const std::string t = one_of(kTargets);
        lines->push_back(in + "vars c1, c3, c2[4], c4");
        lines->push_back(in + "c4 = " + std::to_string(pick(3)));
        static const char* const kStarts[] = {"0", "1", "-1", "7", "0.25", "123456.5", "99999999999999", "2147483647"};
        lines->push_back(in + t + " = " + (pick(6) == 0 ? one_of(kNumberTexts) : one_of(kStarts)));
        if (t != "c3") lines->push_back(in + "c3 = " + one_of(kStarts));
        static const char* const kItems[] = {"1 / 3", "2", "\"007\"", "-5", "4 / 7", "3", "1000", "\"-0\"", "\"12 \""};
        for (int k = 1; k <= 4; ++k) {
            lines->push_back(in + "c2[" + std::to_string(k) + "] = " + (pick(15) == 0 ? "\"x\"" : one_of(kItems)));
        }
        const int rounds = 2 + pick(6);
        const bool counted = pick(2) == 0;
        if (counted) {
            lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                             std::to_string(rounds) + " step 1");
            lines->push_back(in + "{");
        } else {
            lines->push_back(in + v + " = 0");
            lines->push_back(in + "while " + v + " < " + std::to_string(rounds));
            lines->push_back(in + "{");
            lines->push_back(in + "  " + v + " = " + v + " + 1");
        }
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            const std::string target = pick(3) == 0 ? "c3" : t;
            switch (pick(8)) {
                case 0:
                    lines->push_back(in + "  if " + loop_condition(t, v));
                    lines->push_back(in + "    " + target + " = " + loop_expression(t, v, 2));
                    if (pick(2) == 0) {
                        lines->push_back(in + "  else if " + loop_condition(t, v));
                        lines->push_back(in + "    c3 = " + loop_expression(t, v, 2));
                    }
                    if (pick(2) == 0) {
                        lines->push_back(in + "  else");
                        lines->push_back(in + "    " + t + " = " + loop_expression(t, v, 1));
                    }
                    break;
                case 1:
                    lines->push_back(in + "  if " + loop_condition(t, v));
                    lines->push_back(in + "    break");
                    break;
                case 2:
                case 3: lines->push_back(in + "  " + store_statement(t, v)); break;
                case 4: {
                    // A while loop inside, counted by c4, with a break of its own.
                    lines->push_back(in + "  c4 = " + std::to_string(pick(2)));
                    lines->push_back(in + "  while c4 < " + std::to_string(1 + pick(4)));
                    lines->push_back(in + "  {");
                    lines->push_back(in + "    c4 = c4 + 1");
                    if (pick(2) == 0) {
                        lines->push_back(in + "    if " + loop_condition(t, v));
                        lines->push_back(in + "      break");
                    }
                    lines->push_back(in + "    " + (pick(2) == 0 ? store_statement(t, v)
                                                               : target + " = " + loop_expression(t, v, 2)));
                    lines->push_back(in + "  }");
                    break;
                }
                default:
                    lines->push_back(in + "  " + target + " = " + loop_expression(t, v, 1 + pick(3)));
                    break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";x\" ## " + t + " ## \"/\" ## c3 ## \"/\" ## " + v + " ## \"/\" ## c1 ## "
                         "\"/\" ## c2[1] ## \"/\" ## c2[2] ## \"/\" ## c2[3] ## \"/\" ## c2[4]");
    }

    // A for loop's start, step and head inside a loop of numbers (counter v,
    // zero or more): starts of literals, names, items and expressions, over
    // 2^31 or near 10^15, fractions now and then; steps of one, of names,
    // of expressions, fractions, negative ones (the head then compares the
    // other way, *down set). Every head ends. *huge is set for a count over
    // 10^15, where a number the body stores is fifteen significant digits
    // (so a store of the counter plus one, or a loop stepping from it by a
    // fraction, would stand still and the loop would never end).
    std::string nested_for_head(const std::string& c, const std::string& v, bool* down, bool* huge) {
        *down = pick(4) == 0;
        *huge = false;
        if (!*down && pick(6) == 0) {
            // Counting over 2^31 or over 10^15.
            const bool large = pick(2) == 0;
            *huge = large;
            return "for " + c + (large ? " = 999999999999998 while " + c + " <= 1000000000000001"
                                       : " = 2147483646 while " + c + " <= 2147483649") +
                   " step " + (pick(2) == 0 ? "1" : v + " + 1");
        }
        static const char* const kStarts[] = {"0", "1", "-2", "c3", "c6", "c2[2]", "(c3 & 7)", "1 / 2", "c3 / 2"};
        // (Down from small numbers only: an item may hold a large one.)
        static const char* const kSmall[] = {"0", "1", "c3", "c6", "(c3 & 7)", "1 / 2"};
        const std::string start = pick(2) == 0 ? (pick(2) == 0 ? v : v + " * " + v) : *down ? one_of(kSmall) : one_of(kStarts);
        if (*down) {
            static const char* const kSteps[] = {"-1", "-2", "0 - 1 - c6", "-0.5"};
            const std::string bound = pick(2) == 0 ? "-3" : v + " - 4";
            return "for " + c + " = " + start + " while " + c + (pick(2) == 0 ? " >= " : " > ") + bound + " step " +
                   (pick(3) == 0 ? "0 - 1 - " + v : std::string(one_of(kSteps)));
        }
        static const char* const kSteps[] = {"1", "1", "2", "c6", "c6 + 1", "(c3 & 1) + 1", "0.5", "3 / 2"};
        const std::string step = pick(3) == 0 ? v + " + 1" : one_of(kSteps);
        static const char* const kBounds[] = {"7", "c6 * 3", "c3 + 5", "2.5"};
        const std::string bound = pick(2) == 0 ? v + " * 2 + 3" : one_of(kBounds);
        return "for " + c + " = " + start + " while " + c + (pick(2) == 0 ? " <= " : " < ") + bound + " step " + step;
    }

    // A loop of numbers (a for loop of any step, or a while loop that
    // counts itself) with for loops inside: their counters stored into
    // and read in the body and after the loop (their final values and
    // texts), items stored by them, breaks out of the inner loop and out
    // of both, a second for loop nested in the first.
    void nested_for_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "vars c1, c3, c2[6], c4, c5, c6");
        static const char* const kSixes[] = {"1", "2", "3", "\"2\"", "\"02\"", "0.5", "\"3 \""};
        lines->push_back(in + "c6 = " + one_of(kSixes));
        static const char* const kThrees[] = {"0", "5", "-3", "0.25", "\"7\"", "99"};
        lines->push_back(in + "c3 = " + one_of(kThrees));
        lines->push_back(in + "c1 = 0");
        static const char* const kItems[] = {"1", "2", "-1", "\"007\"", "0.5", "3", "\"x\""};
        for (int k = 1; k <= 6; ++k) {
            lines->push_back(in + "c2[" + std::to_string(k) + "] = " + (pick(4) == 0 ? one_of(kItems) : "1"));
        }
        // The inner counter: a local mostly, now and then a module variable,
        // a global or a local of the frame's first vars.
        static const char* const kCounters[] = {"c4", "c4", "c4", "c4", "m1", "g1", "l1"};
        const std::string c = one_of(kCounters);
        switch (pick(4)) {
            case 0:
                lines->push_back(in + v + " = 0");
                lines->push_back(in + "while " + v + " < " + std::to_string(1 + pick(5)));
                lines->push_back(in + "{");
                lines->push_back(in + "  " + v + " = " + v + " + 1");
                break;
            case 1:
                lines->push_back(in + "for " + v + " = " + std::to_string(2 + pick(4)) + " while " + v + " >= 0 step " +
                                 (pick(2) == 0 ? "-1" : "-2"));
                lines->push_back(in + "{");
                break;
            default:
                lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                                 std::to_string(2 + pick(4)) + " step " + (pick(3) == 0 ? "2" : "1"));
                lines->push_back(in + "{");
                break;
        }
        if (pick(2) == 0) lines->push_back(in + "  c3 = c3 + " + v);
        if (pick(3) == 0) {
            lines->push_back(in + "  if " + v + " == " + std::to_string(pick(3)));
            lines->push_back(in + "    next");
        }
        bool down = false;
        bool huge = false;
        lines->push_back(in + "  " + nested_for_head(c, v, &down, &huge));
        lines->push_back(in + "  {");
        const int statements = 1 + pick(3);
        for (int k = 0; k < statements; ++k) {
            int kind = pick(7);
            // Past 10^15 the counter is not stored into nor stepped from by a fraction.
            if (huge && (kind == 3 || kind == 4)) kind = 0;
            switch (kind) {
                case 0: lines->push_back(in + "    c1 = c1 + " + c + " * " + v); break;
                case 1:
                    lines->push_back(in + "    c2[(" + c + " & 3) + " + (pick(4) == 0 ? "3" : "1") + "] = " + c +
                                     (pick(2) == 0 ? " + " + v : ""));
                    break;
                case 2:
                    lines->push_back(in + "    if " + c + " * " + v + " > " + std::to_string(3 + pick(8)));
                    lines->push_back(in + "      break" + (pick(4) == 0 ? " 2" : ""));
                    break;
                case 3:
                    // The counter stored into by the body.
                    lines->push_back(in + "    " + c + " = " + c + (down ? " - " : " + ") + (pick(3) == 0 ? "0.5" : "1"));
                    break;
                case 4:
                    lines->push_back(in + "    for c5 = " + c + " while c5 <= " + c + " + 2 step " +
                                     (pick(2) == 0 ? "1" : "c6"));
                    lines->push_back(in + "      c1 = c1 + c5 - c2[(c5 & 3) + 1]");
                    break;
                case 5: lines->push_back(in + "    c5 = " + c); break;
                default: lines->push_back(in + "    c1 = c1 + c2[(" + c + " & 3) + 1] / 3"); break;
            }
        }
        lines->push_back(in + "  }");
        if (pick(2) == 0) lines->push_back(in + "  c1 = c1 + " + c);
        if (pick(3) == 0) lines->push_back(in + "  gout = gout ## \",\" ## " + c);
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";n\" ## c1 ## \"/\" ## c3 ## \"/\" ## " + c + " ## \"/\" ## c5 ## \"/\" ## " +
                         v + " ## \"/\" ## c2[1] ## \"/\" ## c2[2] ## \"/\" ## c2[3] ## \"/\" ## c2[4] ## \"/\" ## "
                         "c2[5] ## \"/\" ## c2[6]");
    }

    // A sieve, a sort and a table over a local array by nested for loops
    // of steps of names and expressions.
    void sieve_like_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        const int n = 8 + pick(20);
        lines->push_back(in + "vars c1, c2[30](" + (pick(4) == 0 ? "2" : "16") + "), c4, c5");
        lines->push_back(in + "c1 = 0");
        for (int k = 1; k <= n; ++k) {
            lines->push_back(in + "c2[" + std::to_string(k) + "] = " + std::to_string(pick(50) - 10));
        }
        switch (pick(3)) {
            case 0:
                lines->push_back(in + "for " + v + " = 2 while " + v + " <= " + std::to_string(n) + " step 1");
                lines->push_back(in + "{");
                lines->push_back(in + "  if c2[" + v + "] " + (pick(2) == 0 ? "!= 1" : "< 20"));
                lines->push_back(in + "  {");
                lines->push_back(in + "    c1 = c1 + 1");
                lines->push_back(in + "    for c4 = " + v + " * " + v + " while c4 <= " + std::to_string(n) + " step " + v);
                lines->push_back(in + "      c2[c4] = 1");
                lines->push_back(in + "  }");
                lines->push_back(in + "}");
                break;
            case 1:
                // An insertion of each item among those before it.
                lines->push_back(in + "for " + v + " = 2 while " + v + " <= " + std::to_string(n) + " step 1");
                lines->push_back(in + "{");
                lines->push_back(in + "  c5 = c2[" + v + "]");
                lines->push_back(in + "  for c4 = " + v + " - 1 while c4 >= 1 step -1");
                lines->push_back(in + "  {");
                lines->push_back(in + "    if c2[c4] <= c5");
                lines->push_back(in + "      break");
                lines->push_back(in + "    c2[c4 + 1] = c2[c4]");
                lines->push_back(in + "  }");
                lines->push_back(in + "  c2[c4 + 1] = c5");
                lines->push_back(in + "}");
                break;
            default:
                lines->push_back(in + "for " + v + " = 1 while " + v + " <= 5 step 1");
                lines->push_back(in + "  for c4 = 1 while c4 <= 5 step 1");
                lines->push_back(in + "  {");
                lines->push_back(in + "    c2[(" + v + " - 1) * 5 + c4] = " + v + " * c4 " + (pick(2) == 0 ? "/ 4" : "- 7"));
                lines->push_back(in + "    c1 = c1 + c2[(" + v + " - 1) * 5 + c4]");
                lines->push_back(in + "  }");
                break;
        }
        std::string text = in + "gout = gout ## \";s\" ## c1 ## \"/\" ## c4 ## \"/\" ## " + v;
        for (int k = 1; k <= n; k += 3) text += " ## \"/\" ## c2[" + std::to_string(k) + "]";
        lines->push_back(text);
    }

    // A loop over a local array of texts (words, texts that read as numbers
    // or nearly, empty ones, one longer than the items' size) that compares
    // items with items, names, the global array's items and substrings by
    // every comparison, swaps items through a name and copies texts between
    // items and names; subscripts now and then past either end.
    void words_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kWords[] = {"\"pear\"", "\"ab\"", "\"b\"",   "\"\"",    "\"9\"",    "\"007\"",
                                             "\"10\"",   "\" 5\"", "\"5 \"",  "\"-0\"",  "\"1e3\"",  "\"abcdefgh\"",
                                             "\"x y\"",  "\"Ab\"", "\"0x1f\"", "\".5\"", "\"ab\"",   "\"pear\""};
        lines->push_back(in + "vars tw[5](6), tv, tk");
        for (int k = 1; k <= 5; ++k) lines->push_back(in + "tw[" + std::to_string(k) + "] = " + one_of(kWords));
        lines->push_back(in + "tv = " + one_of(kWords));
        if (pick(3) == 0) lines->push_back(in + "ga[" + std::to_string(1 + pick(4)) + "] = " + one_of(kWords));
        auto subscript = [this]() -> std::string {
            switch (pick(10)) {
                case 0: return "tk - 1";
                case 1: return "(tk & 3) + 1";
                case 2: return pick(4) == 0 ? "6" : std::to_string(1 + pick(5));
                case 3:
                case 4: return "tk + 1";
                default: return "tk";
            }
        };
        auto item = [&]() { return "tw[" + subscript() + "]"; };
        auto operand = [&]() -> std::string {
            switch (pick(10)) {
                case 0: return "tv";
                case 1: return "ga[" + std::to_string(1 + pick(4)) + "]";
                case 2: return pick(2) == 0 ? "tv(1, 1)" : "tw[tk](1, 2)";
                case 3: return "l2";
                case 4: return one_of(kWords);
                default: return item();
            }
        };
        const bool counted = pick(2) == 0;
        if (counted) {
            lines->push_back(in + "for tk = 1 while tk <= 4 step 1");
        } else {
            lines->push_back(in + "tk = 0");
            lines->push_back(in + "while tk < 4");
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  tk = tk + 1");
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(6)) {
                case 0:
                case 1: {
                    // A swap of two neighbours where a comparison holds.
                    const std::string a = pick(3) == 0 ? item() : "tw[tk]";
                    const std::string b = pick(3) == 0 ? item() : "tw[tk + 1]";
                    lines->push_back(in + "  if " + (pick(2) == 0 ? b + " " + one_of(kComparisons) + " " + a
                                                                   : operand() + " " + one_of(kComparisons) + " " +
                                                                         operand()));
                    lines->push_back(in + "  {");
                    lines->push_back(in + "    tv = " + a);
                    lines->push_back(in + "    " + a + " = " + b);
                    lines->push_back(in + "    " + b + " = tv");
                    lines->push_back(in + "  }");
                    if (pick(3) == 0) {
                        lines->push_back(in + "  else if " + operand() + " " + one_of(kComparisons) + " " + operand());
                        lines->push_back(in + "    tv = " + item());
                    }
                    break;
                }
                case 2:
                    lines->push_back(in + "  if " + operand() + " " + one_of(kComparisons) + " " + operand());
                    lines->push_back(in + "    break");
                    break;
                case 3: lines->push_back(in + "  " + item() + " = " + (pick(2) == 0 ? item() : operand())); break;
                case 4: lines->push_back(in + "  " + (pick(3) == 0 ? "l2" : "tv") + " = " + item()); break;
                default:
                    lines->push_back(in + "  ga[" + std::to_string(1 + pick(4)) + "] = " + item());
                    break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";w\" ## tw[1] ## \"/\" ## tw[2] ## \"/\" ## tw[3] ## \"/\" ## tw[4] ## "
                         "\"/\" ## tw[5] ## \"/\" ## tv ## \"/\" ## tk");
    }

    // Words, texts that read as numbers (or almost) and texts longer than
    // the items of sorted_words_loop and cut_compare_loop (cut when stored).
    static constexpr const char* kSortWords[] = {"\"pear\"", "\"ab\"",  "\"b\"",    "\"\"",    "\"9\"",   "\"10\"",
                                                 "\"007\"",  "\" 5\"",  "\"5 \"",   "\"-0\"",  "\"1e3\"", "\"abcdefgh\"",
                                                 "\"x y\"",  "\"Ab\"",  "\"12\"",   "\"(\"",   "\")\"",   "\"-1\"",
                                                 "\"0.5\"",  "\"zz\""};

    // An insertion sort of an array of short words by a while loop that
    // moves items up by one (`zw[zj + 1] = zw[zj]`), its condition a
    // comparison of an item with a name, of joins of them by ##, or joined
    // by && and || with a comparison of two names joined, and a loop after
    // it that compares joins with items and strings; the array, the names
    // and the counts written into gout.
    void sorted_words_loop(const std::string& in, std::vector<std::string>* lines) {
        lines->push_back(in + "vars zw[6](5), zv, zk, zj, zo(3), zc, zm");
        for (int k = 1; k <= 6; ++k) lines->push_back(in + "zw[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "zo = " + one_of(kSortWords));
        lines->push_back(in + "zc = " + one_of(kSortWords));
        lines->push_back(in + "zm = 0");
        auto join = [this](const std::string& a) -> std::string {
            switch (pick(5)) {
                case 0: return a + " ## zc";
                case 1: return a + " ## \"\"";
                case 2: return "zo ## " + a;
                case 3: return "(" + a + " ## zo) ## zc";
                default: return a + " ## zo ## \"x\"";
            }
        };
        std::string condition;
        switch (pick(6)) {
            case 0:
            case 1: condition = std::string("zw[zj] ") + one_of(kComparisons) + " zv"; break;
            case 2: condition = join("zw[zj]") + " " + one_of(kComparisons) + " " + join("zv"); break;
            case 3: condition = "zv " + std::string(one_of(kComparisons)) + " " + join("zw[zj]"); break;
            case 4:
                condition = std::string("zw[zj] <= zv ") + (pick(2) == 0 ? "&&" : "||") + " zo ## zc " +
                            one_of(kComparisons) + " " + one_of(kSortWords);
                break;
            default: condition = "zw[zj](1, 2) " + std::string(one_of(kComparisons)) + " zv(1, 2) ## \"\""; break;
        }
        lines->push_back(in + "for zk = 2 while zk <= 6 step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  zv = zw[zk]");
        lines->push_back(in + "  zj = zk - 1");
        lines->push_back(in + "  while zj >= 1");
        lines->push_back(in + "  {");
        lines->push_back(in + "    if " + condition);
        lines->push_back(in + "      break");
        lines->push_back(in + "    zw[zj + 1] = " + (pick(5) == 0 ? "zw[zj] ## \"\"" : "zw[zj]"));
        lines->push_back(in + "    zj = zj - 1");
        lines->push_back(in + "  }");
        lines->push_back(in + "  zw[zj + 1] = zv");
        lines->push_back(in + "}");
        lines->push_back(in + "for zk = 1 while zk <= 6 step 1");
        lines->push_back(in + "{");
        const int statements = 1 + pick(3);
        for (int k = 0; k < statements; ++k) {
            switch (pick(5)) {
                case 0:
                    lines->push_back(in + "  if " + join("zw[zk]") + " " + one_of(kComparisons) + " " +
                                     (pick(2) == 0 ? join("zc") : std::string(one_of(kSortWords))));
                    lines->push_back(in + "    zm = zm + zk");
                    break;
                case 1:
                    lines->push_back(in + "  if zo ## zc != \"()\" && zo ## zc " + one_of(kComparisons) + " zw[zk]");
                    lines->push_back(in + "    zm = zm + 10");
                    break;
                case 2:
                    lines->push_back(in + "  if zw[zk] " + one_of(kComparisons) + " " +
                                     (pick(2) == 0 ? "zc" : "zw[7 - zk]"));
                    lines->push_back(in + "    zc = zw[zk]");
                    break;
                case 3:
                    lines->push_back(in + "  zm = zm + @length(zw[zk] ## zo) * zk");
                    break;
                default:
                    lines->push_back(in + "  if zw[(@length(zo ## zc) & 3) + 1] " + one_of(kComparisons) + " zw[zk]");
                    lines->push_back(in + "    zo = zw[zk]");
                    break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";z\" ## zw[1] ## \"/\" ## zw[2] ## \"/\" ## zw[3] ## \"/\" ## zw[4] ## "
                         "\"/\" ## zw[5] ## \"/\" ## zw[6] ## \"/\" ## zv ## \"/\" ## zo ## \"/\" ## zc ## \"/\" ## zm");
    }

    // A loop of numbers whose rounds give a name an item's text at a
    // computed subscript and run it through an if / else if ladder of
    // comparisons of texts by every operator (the name, items of computed
    // subscripts, strings, another name), now and then moving the name's
    // text into an item or an item's into the other name; words, texts
    // that read as numbers, blanks at either end and empty texts among
    // them. The codes, the names and the items written into gout.
    void coded_words_loop(const std::string& in, std::vector<std::string>* lines) {
        lines->push_back(in + "vars xa[8](6), xw, xv, xi, xc, xt, xk");
        for (int k = 1; k <= 8; ++k) lines->push_back(in + "xa[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "xw = " + one_of(kSortWords));
        lines->push_back(in + "xv = " + one_of(kSortWords));
        lines->push_back(in + "xt = 0");
        lines->push_back(in + "xk = " + std::to_string(pick(8)));
        auto operand = [&]() -> std::string {
            switch (pick(7)) {
                case 0:
                case 1: return one_of(kSortWords);
                case 2: return "xv";
                case 3: return "xa[xk + 1]";
                case 4: return "xa[(xi & 7) + 1]";
                case 5: return "xa[" + std::to_string(1 + pick(8)) + "]";
                default: return "xw";
            }
        };
        auto compared = [&]() -> std::string {
            switch (pick(6)) {
                case 0: return operand() + " " + one_of(kComparisons) + " xw";
                case 1: return "xa[xk + 1] " + std::string(one_of(kComparisons)) + " " + operand();
                default: return "xw " + std::string(one_of(kComparisons)) + " " + operand();
            }
        };
        lines->push_back(in + "for xi = 1 while xi <= " + std::to_string(3 + pick(14)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  xk = (xk * 5 + " + std::to_string(1 + 2 * pick(4)) + ") & 7");
        lines->push_back(in + "  xw = xa[xk + 1]");
        const int rungs = 2 + pick(7);
        for (int k = 0; k < rungs; ++k) {
            lines->push_back(in + (k == 0 ? "  if " : "  else if ") + compared());
            lines->push_back(in + "    xc = " + std::to_string(1 + k * 2));
        }
        lines->push_back(in + "  else");
        lines->push_back(in + "    xc = 17");
        lines->push_back(in + "  xt = xt + xc");
        switch (pick(4)) {
            case 0: lines->push_back(in + "  xa[(xi & 7) + 1] = xw"); break;
            case 1: lines->push_back(in + "  xv = xa[(xi * 3 & 7) + 1]"); break;
            default: break;
        }
        lines->push_back(in + "}");
        std::string text = in + "gout = gout ## \";L\" ## xt ## \"/\" ## xc ## \"/\" ## xw ## \"/\" ## xv";
        for (int k = 1; k <= 8; ++k) text += " ## \"/\" ## xa[" + std::to_string(k) + "]";
        lines->push_back(text);
    }

    // A loop of numbers whose rounds give a name (now and then a second one
    // by turns) a text from an item of a computed subscript, a string, a
    // substring or a number, and run it through an if / else if ladder of
    // comparisons with strings by == and != (the string on either side;
    // words, digits, texts that read as numbers, blanks at either end, empty
    // texts, texts longer than the name holds); items of 4 and of 12 bytes,
    // names of 3 bytes and of the default size. The codes and the names
    // written into gout.
    void word_ladder_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kSizes[] = {"(4)", "(12)"};
        static const char* const kNameSizes[] = {"", "", "(3)"};
        static const char* const kLongWords[] = {"\"abcdefghij\"", "\"readwrite\"", "\"abcdefgh \"", "\"12345678901\""};
        auto word = [&]() { return pick(4) == 0 ? one_of(kLongWords) : one_of(kSortWords); };
        lines->push_back(in + "vars wla[8]" + one_of(kSizes) + ", wlw" + one_of(kNameSizes) + ", wlv" +
                         one_of(kNameSizes) + ", wli, wlc, wlt, wlk");
        for (int k = 1; k <= 8; ++k) lines->push_back(in + "wla[" + std::to_string(k) + "] = " + word());
        lines->push_back(in + "wlw = " + word());
        lines->push_back(in + "wlv = " + word());
        lines->push_back(in + "wlt = 0");
        lines->push_back(in + "wlc = 0");
        lines->push_back(in + "wlk = " + std::to_string(pick(8)));
        auto source = [&]() -> std::string {
            switch (pick(8)) {
                case 0: return word();
                case 1: return "wla[" + std::to_string(1 + pick(8)) + "]";
                case 2: return "wlv(" + std::to_string(1 + pick(3)) + (pick(2) == 0 ? ", 1)" : ")");
                case 3: return "wli * " + std::to_string(pick(3));
                default: return "wla[wlk + 1]";
            }
        };
        lines->push_back(in + "for wli = 1 while wli <= " + std::to_string(3 + pick(14)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  wlk = (wlk * 5 + " + std::to_string(1 + 2 * pick(4)) + ") & 7");
        lines->push_back(in + "  wlw = " + source());
        const bool two = pick(3) == 0;
        const int rungs = 2 + pick(8);
        for (int k = 0; k < rungs; ++k) {
            const std::string name = two && pick(2) == 0 ? "wlv" : "wlw";
            const std::string op = pick(4) == 0 ? " != " : " == ";
            const std::string compared = pick(3) == 0 ? word() + op + name : name + op + word();
            lines->push_back(in + (k == 0 ? "  if " : "  else if ") + compared);
            lines->push_back(in + "    wlc = " + std::to_string(1 + k * 2));
        }
        if (pick(2) == 0) {
            lines->push_back(in + "  else");
            lines->push_back(in + "    wlc = 17");
        }
        lines->push_back(in + "  wlt = wlt + wlc");
        switch (pick(4)) {
            case 0: lines->push_back(in + "  wlv = wlw"); break;
            case 1: lines->push_back(in + "  wla[(wli & 7) + 1] = wlw"); break;
            default: break;
        }
        lines->push_back(in + "}");
        std::string text = in + "gout = gout ## \";W\" ## wlt ## \"/\" ## wlc ## \"/\" ## wlw ## \"/\" ## wlv";
        for (int k = 1; k <= 8; ++k) text += " ## \"/\" ## wla[" + std::to_string(k) + "]";
        lines->push_back(text);
    }

    // One-character and short texts stored into a local, a module variable,
    // a global, the window's field, an item of a local array, of the
    // window's array and of the global array: characters and pieces cut
    // from a text (digits, commas, signs, blanks, past its end), items,
    // strings, a name's own substring, texts over digits not written yet;
    // each target then compared with strings, measured and now and then
    // added as a number, in a loop of numbers. The counts and the targets
    // written into gout.
    void short_stores_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"12,7,305,,x9\"", "\"a b-c\"", "\" 5,-0, 007\"", "\"abcdefghijklmnopq\"",
                                             "\"\"", "\"9,8,7\"", "\"x  y \""};
        static const char* const kTargets[] = {"wsc", "wsc", "wsc", "m2", "g2", "fa", "wsa[(wsi & 3) + 1]",
                                               "fs[(wsi & 3) + 1]", "ga[(wsi & 3) + 1]"};
        static const char* const kSizes[] = {"", "(1)", "(3)", "(12)"};
        const std::string target = one_of(kTargets);
        lines->push_back(in + "vars wss(24), wsc" + one_of(kSizes) + ", wsa[4](" + std::to_string(1 + pick(12)) +
                         "), wsi, wsn, wsm");
        lines->push_back(in + "wss = " + one_of(kLines));
        for (int k = 1; k <= 4; ++k) lines->push_back(in + "wsa[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "wsn = 0");
        lines->push_back(in + "wsm = 0");
        lines->push_back(in + "wsc = " + one_of(kSortWords));
        auto source = [&]() -> std::string {
            switch (pick(10)) {
                case 0: return one_of(kSortWords);
                case 1: return "wsa[(wsi & 3) + 1]";
                case 2: return "wss(wsi, 2)";
                case 3: return "wsc(2)";
                case 4: return "wss(wsi)";
                default: return "wss(wsi, 1)";
            }
        };
        lines->push_back(in + "for wsi = 1 while wsi <= " +
                         (pick(2) == 0 ? std::string("@length(wss) + 1") : std::to_string(2 + pick(10))) + " step 1");
        lines->push_back(in + "{");
        if (pick(3) == 0) lines->push_back(in + "  " + target + " = wsi * 1000");
        lines->push_back(in + "  " + target + " = " + source());
        const int checks = 1 + pick(3);
        for (int k = 0; k < checks; ++k) {
            switch (pick(5)) {
                case 0:
                    lines->push_back(in + "  if " + target + " == \",\"");
                    lines->push_back(in + "  {");
                    lines->push_back(in + "    wsm = wsm + wsn");
                    lines->push_back(in + "    wsn = 0");
                    lines->push_back(in + "  }");
                    lines->push_back(in + "  else if " + target + " >= \"0\" && " + target + " <= \"9\"");
                    lines->push_back(in + "    wsn = wsn * 10 + " + target);
                    break;
                case 1:
                    lines->push_back(in + "  if " + target + (pick(2) == 0 ? " != " : " == ") + one_of(kSortWords));
                    lines->push_back(in + "    wsm = wsm + wsi");
                    break;
                case 2: lines->push_back(in + "  wsm = wsm + @length(" + target + ")"); break;
                case 3: lines->push_back(in + "  wsc = " + target); break;
                default: lines->push_back(in + "  wsa[(wsi & 3) + 1] = " + target); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";S\" ## wsm ## \"/\" ## wsn ## \"/\" ## " + target +
                         " ## \"/\" ## wsc ## \"/\" ## wsa[1] ## \"/\" ## wsa[2] ## \"/\" ## wsa[3] ## \"/\" ## wsa[4]");
    }

    // Substrings at positions and of lengths held in the loop's registers
    // (the counter, names counted up or set in the rounds, their sums and
    // fractions, the text's length; starts of 0 and past the end, lengths
    // of 0, below 0 and past the end), compared with strings, a name, an
    // item and other substrings by every operator in a loop of numbers;
    // now and then the cuts stored into a name or joined onto a text too.
    // The counts and the texts written into gout.
    void register_cut_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"the 12 cat 007 sat\"", "\"a b c\"", "\" 5 5 \"", "\"-0 1e3 9\"",
                                             "\"\"", "\"abcabcabc\"", "\"x  y \"", "\"10 9 010 -1\""};
        lines->push_back(in + "vars xs(24), xo(6), xu[3](4), xn, xj, xq, xp, xr(40)");
        lines->push_back(in + "xs = " + one_of(kLines));
        lines->push_back(in + "xo = " + one_of(kSortWords));
        for (int k = 1; k <= 3; ++k) lines->push_back(in + "xu[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "xn = " + std::to_string(pick(4)));
        lines->push_back(in + "xq = 0");
        lines->push_back(in + "xp = " + std::to_string(pick(3)));
        lines->push_back(in + "xr = \"\"");
        static const char* const kStarts[] = {"xj", "xj", "xp", "xj + xn", "@length(xs) - xj + 1", "xj * 3",
                                              "xp + 1", "(xj & 3) + 1"};
        static const char* const kLengths[] = {", 1", ", 1", ", xn", ", 2", ", 0", ", 99", ", @length(xo)", ", xp", ""};
        // Now and then a start or a length the rounds leave to the
        // statements (a fraction, 0, below 0).
        static const char* const kWrongStarts[] = {"xj / 2", "xj - 1"};
        static const char* const kWrongLengths[] = {", xn - 2", ", xj / 3"};
        auto cut = [&]() {
            const std::string start = pick(12) == 0 ? one_of(kWrongStarts) : one_of(kStarts);
            const std::string length = pick(12) == 0 ? one_of(kWrongLengths) : one_of(kLengths);
            return "xs(" + start + length + ")";
        };
        auto operand = [&]() -> std::string {
            switch (pick(8)) {
                case 0:
                case 1: return one_of(kSortWords);
                case 2: return "\" \"";
                case 3: return "xo";
                case 4: return "xu[(xj & 1) + 1]";
                default: return cut();
            }
        };
        if (pick(2) == 0) {
            lines->push_back(in + "for xj = 1 while xj <= @length(xs)" + (pick(3) == 0 ? " + 2" : "") + " step 1");
        } else {
            lines->push_back(in + "for xj = 1 while xj < " + std::to_string(2 + pick(12)) + " step 1");
        }
        lines->push_back(in + "{");
        const bool texts_stored = pick(3) == 0;
        const int statements = 2 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(texts_stored ? 8 : 6)) {
                case 0:
                case 1:
                    lines->push_back(in + "  if " + cut() + " " + one_of(kComparisons) + " " + operand());
                    lines->push_back(in + "    xq = xq + xj");
                    break;
                case 2:
                    lines->push_back(in + "  if " + operand() + " " + one_of(kComparisons) + " " + cut());
                    lines->push_back(in + "    xp = xj");
                    lines->push_back(in + "  else");
                    lines->push_back(in + "    xq = xq + 100");
                    break;
                case 3: lines->push_back(in + "  xp = xp + 1"); break;
                case 4: lines->push_back(in + "  xn = (xn + xj) & 3"); break;
                case 5:
                    lines->push_back(in + "  if " + cut() + " == \" \" && " + cut() + " != " + operand());
                    lines->push_back(in + "    xq = xq + 1000");
                    break;
                case 6: lines->push_back(in + "  xo = " + cut()); break;
                default: lines->push_back(in + "  xr = xr ## " + cut() + " ## \"|\""); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";x\" ## xq ## \"/\" ## xp ## \"/\" ## xn ## \"/\" ## xj ## \"/\" ## xo ## "
                         "\"/\" ## xr");
    }

    // Conditions of comparisons joined by && and || (brackets around a side,
    // around the whole, around both sides, nested): texts of substrings,
    // names and items against strings, names, items and substrings (words
    // with blanks, capitals and digits among them, starts the statements
    // are left to now and then), numbers of the counter and names. In ifs
    // of a loop's body; with skips: as the heads of while loops of the
    // body that step over a text. The counts written into gout.
    void joined_conditions_loop(const std::string& in, bool skips, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"ab=12;cd=7;;e=3;\"", "\"a b c\"", "\" 5 5 \"", "\"-0 1e3 9\"",
                                             "\"\"", "\"AbAB;ab\"", "\"x  y \"", "\"10=9;010 -1\""};
        lines->push_back(in + "vars lgs(24), lgo(6), lgu[3](4), lgn, lgj, lgk, lgq, lgp");
        lines->push_back(in + "lgs = " + one_of(kLines));
        lines->push_back(in + "lgo = " + one_of(kSortWords));
        for (int k = 1; k <= 3; ++k) lines->push_back(in + "lgu[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "lgn = " + std::to_string(pick(4)));
        lines->push_back(in + "lgq = 0");
        lines->push_back(in + "lgp = 0");
        static const char* const kStarts[] = {"lgj", "lgj", "lgj + 1", "lgk", "@length(lgs) - lgj + 1", "(lgj & 3) + 1"};
        static const char* const kWrongStarts[] = {"lgj / 2", "lgj - 1"};
        auto cut = [&]() {
            const std::string start = pick(14) == 0 ? one_of(kWrongStarts) : one_of(kStarts);
            return "lgs(" + start + (pick(5) == 0 ? std::string(", lgn") : std::string(", 1")) + ")";
        };
        static const char* const kChars[] = {"\";\"", "\"=\"", "\" \"", "\"a\"", "\"A\"", "\"0\"", "\"9\"", "\"\""};
        auto text_operand = [&]() -> std::string {
            switch (pick(6)) {
                case 0: return one_of(kSortWords);
                case 1: return "lgo";
                case 2: return "lgu[(lgj & 1) + 1]";
                case 3: return cut();
                default: return one_of(kChars);
            }
        };
        static const char* const kNumbers[] = {"lgj", "lgn", "lgk", "(lgj & 1)", "lgq & 7", "@length(lgo)", "3", "0"};
        auto leaf = [&]() -> std::string {
            switch (pick(5)) {
                case 0: return std::string(one_of(kNumbers)) + " " + one_of(kComparisons) + " " + one_of(kNumbers);
                case 1: return "lgo " + std::string(one_of(kComparisons)) + " " + text_operand();
                case 2: return "lgu[" + std::to_string(1 + pick(3)) + "] " + one_of(kComparisons) + " " + text_operand();
                default: return cut() + " " + one_of(kComparisons) + " " + text_operand();
            }
        };
        std::function<std::string(int)> condition = [&](int depth) -> std::string {
            if (depth == 0 || pick(3) == 0) return leaf();
            std::string left = condition(depth - 1);
            std::string right = condition(depth - 1);
            if (pick(3) == 0) left = "(" + left + ")";
            if (pick(3) == 0) right = "(" + right + ")";
            std::string joined = left + (pick(2) == 0 ? " && " : " || ") + right;
            if (pick(4) == 0) joined = "(" + joined + ")";
            if (pick(8) == 0) joined = "(" + joined + ")";
            return joined;
        };
        lines->push_back(in + "lgk = 1");
        lines->push_back(in + "for lgj = 1 while lgj <= @length(lgs)" + (pick(4) == 0 ? " + 1" : "") + " step 1");
        lines->push_back(in + "{");
        const int statements = 2 + pick(3);
        for (int k = 0; k < statements; ++k) {
            if (skips && pick(2) == 0) {
                // A while loop over the text whose head joins the bound with a condition.
                lines->push_back(in + "  lgk = lgj");
                lines->push_back(in + "  while lgk <= @length(lgs) && (" + condition(2) + ")");
                lines->push_back(in + "  {");
                lines->push_back(in + "    lgp = lgp + lgk");
                lines->push_back(in + "    lgk = lgk + 1");
                lines->push_back(in + "  }");
                continue;
            }
            switch (pick(4)) {
                case 0:
                    lines->push_back(in + "  if " + condition(3));
                    lines->push_back(in + "    lgq = lgq + lgj");
                    lines->push_back(in + "  else");
                    lines->push_back(in + "    lgq = lgq + 100");
                    break;
                case 1:
                    lines->push_back(in + "  if " + condition(2));
                    lines->push_back(in + "    lgp = lgp + 1");
                    lines->push_back(in + "  else if " + condition(2));
                    lines->push_back(in + "    lgp = lgp + 1000");
                    break;
                case 2: lines->push_back(in + "  lgn = (lgn + lgj) & 3"); break;
                default:
                    lines->push_back(in + "  if " + condition(1));
                    lines->push_back(in + "    lgo = " + cut());
                    break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";l\" ## lgq ## \"/\" ## lgp ## \"/\" ## lgn ## \"/\" ## lgj ## \"/\" ## lgk ## "
                         "\"/\" ## lgo");
    }

    // Substrings of a text at positions computed from the counter, the
    // text's length and a name, compared with strings, names, items, other
    // substrings and joins, stored into names and items (texts that read as
    // numbers among them) and moved between items; the names, the items
    // and the count written into gout.
    void cut_compare_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"the 12 cat 007 sat\"", "\"a b c\"", "\" 5 5 \"", "\"-0 1e3 9\"", "\"\"",
                                             "\"abcabcabc\"", "\"(()[])\"", "\"10 9 010 -1\""};
        lines->push_back(in + "vars zs(24), zt(6), zu[4](3), zn, zi, zq");
        lines->push_back(in + "zs = " + one_of(kLines));
        lines->push_back(in + "zt = " + one_of(kSortWords));
        for (int k = 1; k <= 4; ++k) lines->push_back(in + "zu[" + std::to_string(k) + "] = " + one_of(kSortWords));
        lines->push_back(in + "zn = " + std::to_string(1 + pick(3)));
        lines->push_back(in + "zq = 0");
        // (A start from the text's end counts down to 1 in a loop over the
        // text's length; in the other loop it would fall below 1 now and then.)
        const bool over_length = pick(2) == 0;
        static const char* const kStarts[] = {"zi", "zi", "zi * 2 - 1", "@length(zs) - zi + 1", "zi + zn", "zn",
                                              "(zi & 3) + 1"};
        static const char* const kLengths[] = {"1", "zn", "2", "zi", "@length(zt)", "zn - 1"};
        auto cut = [&]() -> std::string {
            std::string start = one_of(kStarts);
            if (!over_length && start[0] == '@' && pick(4) != 0) start = "zi";
            if (pick(5) == 0) return "zs(" + start + ")";
            return "zs(" + start + ", " + one_of(kLengths) + ")";
        };
        auto operand = [&]() -> std::string {
            switch (pick(8)) {
                case 0: return one_of(kSortWords);
                case 1: return "zt";
                case 2: return "zu[(zi & 3) + 1]";
                case 3: return cut() + " ## zt";
                case 4: return "zt ## " + cut();
                default: return cut();
            }
        };
        if (over_length) {
            lines->push_back(in + "for zi = 1 while zi <= @length(zs) step 1");
        } else {
            lines->push_back(in + "for zi = 1 while zi < " + std::to_string(3 + pick(10)) + " step 1");
        }
        lines->push_back(in + "{");
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(7)) {
                case 0:
                case 1:
                    lines->push_back(in + "  if " + cut() + " " + one_of(kComparisons) + " " + operand());
                    lines->push_back(in + "    zq = zq + zi");
                    break;
                case 2: lines->push_back(in + "  zu[(zi & 3) + 1] = " + cut()); break;
                case 3: lines->push_back(in + "  zt = " + cut()); break;
                case 4: lines->push_back(in + "  zu[zn] = zu[(zi & 3) + 1]"); break;
                case 5:
                    lines->push_back(in + "  if " + operand() + " " + one_of(kComparisons) + " " + operand());
                    lines->push_back(in + "    zq = zq + 100");
                    break;
                default:
                    lines->push_back(in + "  if " + cut() + " " + one_of(kComparisons) + " " +
                                     std::to_string(pick(12)));
                    lines->push_back(in + "    zq = zq + 1000");
                    break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";c\" ## zt ## \"/\" ## zu[1] ## \"/\" ## zu[2] ## \"/\" ## zu[3] ## "
                         "\"/\" ## zu[4] ## \"/\" ## zq ## \"/\" ## zi");
    }

    // A side of a comparison of texts in a loop of numbers: a string (words,
    // texts that read as numbers, blanks at either end, empty), a name, an
    // item of a name's or a literal's subscript, a substring at a computed
    // place, a number literal, a join.
    std::string ladder_operand() {
        static const char* const kStrings[] = {"\"open\"", "\"close\"", "\"\"", "\"5\"", "\" 5\"", "\"5 \"",
                                               "\"007\"", "\"-0\"", "\"1e3\"", "\"Open\"", "\"op\"", "\"0.5\""};
        switch (pick(9)) {
            case 0:
            case 1:
            case 2: return one_of(kStrings);
            case 3: return "qv";
            case 4: return "qw[qk]";
            case 5: return "qw[" + std::to_string(1 + pick(8)) + "]";
            case 6: return "qv(" + std::string(pick(2) == 0 ? "qk & 3" : "(qx & 3) + 1") + ", " + std::to_string(pick(4)) + ")";
            case 7: return std::to_string(pick(12) - 2);
            default: return "qv ## " + std::string(one_of(kStrings));
        }
    }

    // An if / else if ladder of comparisons of texts in a for loop of
    // numbers: a name given an item of a computed subscript (words, texts
    // that read as numbers, with blanks at their ends, empty), compared with
    // strings, names, items, substrings and numbers by every operator, the
    // branches counting in numbers and copying names and items; the names,
    // the items and the counts written into gout.
    void text_ladder_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kWords[] = {"\"open\"", "\"close\"", "\"\"", "\"5\"", "\" 5\"", "\"5 \"",
                                             "\"007\"", "\"-0\"", "\"1e3\"", "\"Open\"", "\"read\"", "\"12\"",
                                             "\"op\"", "\"0.5\"", "\"a b\""};
        lines->push_back(in + "vars qw[8](6), qv, qu, qx, qk, qc, qt, qn");
        for (int k = 1; k <= 8; ++k) lines->push_back(in + "qw[" + std::to_string(k) + "] = " + one_of(kWords));
        lines->push_back(in + "qv = " + one_of(kWords));
        lines->push_back(in + "qu = " + one_of(kWords));
        lines->push_back(in + "qx = " + std::to_string(1 + pick(50)));
        lines->push_back(in + "qt = 0");
        lines->push_back(in + "qn = 0");
        lines->push_back(in + "for qk = 1 while qk <= " + std::to_string(3 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  qx = (qx * 1103 + 12345) & 32767");
        switch (pick(4)) {
            case 0: lines->push_back(in + "  qv = qw[(qx & 3584) / 512 + 1]"); break;
            case 1: lines->push_back(in + "  qv = qw[(qk & 7) + 1]"); break;
            case 2: lines->push_back(in + "  qv = qu"); break;
            default: break;
        }
        const int rungs = 1 + pick(6);
        for (int k = 0; k < rungs; ++k) {
            const std::string left = pick(3) == 0 ? ladder_operand() : pick(2) == 0 ? "qv" : "qw[(qk & 7) + 1]";
            lines->push_back(in + (k == 0 ? "  if " : "  else if ") + left + " " + one_of(kComparisons) + " " +
                             ladder_operand());
            switch (pick(5)) {
                case 0: lines->push_back(in + "    qc = " + std::to_string(k + 1)); break;
                case 1: lines->push_back(in + "    qu = qw[(qk & 3) + 1]"); break;
                case 2: lines->push_back(in + "    qu = qv"); break;
                case 3: lines->push_back(in + "    qw[(qk & 7) + 1] = qv"); break;
                default: lines->push_back(in + "    qn = qn + qk * " + std::to_string(k + 1)); break;
            }
        }
        if (pick(2) == 0) {
            lines->push_back(in + "  else");
            lines->push_back(in + "    qc = 0 - 1");
        }
        lines->push_back(in + "  qt = qt + qc");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";q\" ## qv ## \"/\" ## qu ## \"/\" ## qw[1] ## \"/\" ## qw[2] ## \"/\" ## "
                         "qw[5] ## \"/\" ## qw[8] ## \"/\" ## qt ## \"/\" ## qn ## \"/\" ## qc");
    }

    // The characters of a text (words, digits, blanks, empty) taken by
    // substrings at computed places and looked up in an array of keys by an
    // inner loop that compares items with the name, with strings and with
    // numbers, new keys stored into items, their counts in another array;
    // the keys, the counts and the totals written into gout.
    void cut_keys_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kTexts[] = {"\"the cat sat\"", "\"a1b2 a1\"", "\" 5 5 \"", "\"0070\"", "\"\"",
                                             "\"-0-1e3\"", "\"abcabc\"", "\"10 9 010\"", "\"x.5.x\""};
        static const char* const kCuts[] = {"qs(qi, 1)", "qs(qi, 1)", "qs(qi, 2)", "qs(@length(qs) - qi + 1, 1)",
                                            "qs((qi & 3) + 1, 1)", "qs(qi)", "qs(qi, 0)"};
        static const char* const kKeys[] = {"qy[qk]", "qy[qk]", "qy[qk]", "qy[qk](1, 1)", "qy[qn]"};
        lines->push_back(in + "vars qs(16), qy[12](3), qz[12], qc, qi, qk, qn, qf, qt");
        lines->push_back(in + "qs = " + one_of(kTexts));
        lines->push_back(in + "qn = 0");
        lines->push_back(in + "qt = 0");
        lines->push_back(in + "for qi = 1 while qi <= @length(qs) step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  qc = " + one_of(kCuts));
        lines->push_back(in + "  qf = 0");
        lines->push_back(in + "  for qk = 1 while qk <= qn step 1");
        lines->push_back(in + "  {");
        std::string condition = std::string(one_of(kKeys)) + " " + (pick(3) == 0 ? one_of(kComparisons) : "==") + " qc";
        if (pick(4) == 0) condition = "qc " + std::string(pick(2) == 0 ? "==" : "!=") + " " + one_of(kKeys);
        lines->push_back(in + "    if " + condition);
        lines->push_back(in + "    {");
        lines->push_back(in + "      qz[qk] = qz[qk] + 1");
        lines->push_back(in + "      qf = 1");
        if (pick(3) != 0) lines->push_back(in + "      break");
        lines->push_back(in + "    }");
        if (pick(3) == 0) {
            static const char* const kOthers[] = {"\" \"", "\"\"", "\"5\"", "\"a\"", "5", "0"};
            lines->push_back(in + "    else if qy[qk] " + one_of(kComparisons) + " " + one_of(kOthers));
            lines->push_back(in + "      qt = qt + qk");
        }
        lines->push_back(in + "  }");
        lines->push_back(in + "  if qf == 0 && qn < 12");
        lines->push_back(in + "  {");
        lines->push_back(in + "    qn = qn + 1");
        lines->push_back(in + "    qy[qn] = qc");
        lines->push_back(in + "    qz[qn] = 1");
        lines->push_back(in + "  }");
        lines->push_back(in + "  if qc " + one_of(kComparisons) + " " + one_of(kTexts));
        lines->push_back(in + "    qt = qt + 100");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";k\" ## qy[1] ## \"/\" ## qy[2] ## \"/\" ## qy[3] ## \"/\" ## qz[1] ## "
                         "\"/\" ## qz[2] ## \"/\" ## qz[3] ## \"/\" ## qn ## \"/\" ## qt ## \"/\" ## qc");
    }

    // The start of an inner for loop of mixed_loop and restarted_loop: whole
    // numbers, the outer counter, lengths, texts that read as numbers or not,
    // fractions and sums past 10^15.
    std::string inner_start(const std::string& v) {
        static const char* const kStarts[] = {"1",      "0",          "-2",     "9",      "\"3\"",          "\" 2\"",
                                              "\"x\"",  "1 / 2",      "mn",     "mn - 1", "999999999999998", "@length(ms)",
                                              "98",     "2147483647", "\"007\""};
        if (pick(5) == 0) return v;
        if (pick(6) == 0) return v + " * 2 - 3";
        return one_of(kStarts);
    }

    // A loop of text statements and numbers: a for loop (or a while loop
    // that counts itself) whose body takes characters of a text by the
    // counter, compares them, joins them and the counters into texts,
    // restarts an inner for loop on every round (its start, step and end of
    // any kind, the counter read as text inside it and after it, break and
    // next in it), and counts into numbers; the counters and texts written
    // into gout after each loop.
    void mixed_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kTexts[] = {"\"abcab c\"", "\"the cat\"", "\"12 34\"", "\"\"", "\"a\"", "\"9x9 \""};
        lines->push_back(in + "vars mk, mn, mg, ms(40), mt(12), mc");
        lines->push_back(in + "mt = " + one_of(kTexts));
        lines->push_back(in + "ms = \"\"");
        lines->push_back(in + "mn = " + std::to_string(pick(4)));
        lines->push_back(in + "mg = 0");
        const bool counted = pick(3) != 0;
        if (counted) {
            lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v +
                             (pick(2) == 0 ? " <= @length(mt)" : " < " + std::to_string(2 + pick(5))) + " step 1");
        } else {
            lines->push_back(in + v + " = 0");
            lines->push_back(in + "while " + v + " < " + std::to_string(1 + pick(5)));
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  " + v + " = " + v + " + 1");
        const int statements = 2 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(9)) {
                case 0: lines->push_back(in + "  mc = mt(" + v + ", 1)"); break;
                case 1:
                    lines->push_back(in + "  if mt(" + v + ", 1) " + one_of(kComparisons) + " " +
                                     (pick(2) == 0 ? "\" \"" : "mc"));
                    lines->push_back(in + "    mn = mn + 1");
                    if (pick(2) == 0) {
                        lines->push_back(in + "  else");
                        lines->push_back(in + "    ms = ms ## mc");
                    }
                    break;
                case 2: lines->push_back(in + "  ms = ms ## " + (pick(2) == 0 ? v : "mt(" + v + ", 2)")); break;
                case 3: lines->push_back(in + "  mn = mn + @length(ms) " + (pick(2) == 0 ? "- " : "+ ") + v); break;
                case 4:
                    if (loops == 0 && pick(2) == 0) {
                        lines->push_back(in + "  if mn > " + std::to_string(2 + pick(6)));
                        lines->push_back(in + "    " + (pick(2) == 0 ? "break" : "next"));
                    } else {
                        lines->push_back(in + "  mc = " + v);
                    }
                    break;
                default: inner_for(in + "  ", v, lines); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";x\" ## " + v + " ## \"/\" ## mk ## \"/\" ## mn ## \"/\" ## ms ## \"/\" ## mc");
    }

    // An inner for loop over mk restarted on every round of the loop around
    // it (counted by v): a start, a step and an end of every kind, the
    // counter read as a number and as text in its body, stored into, and
    // left by break or next; the rounds kept few by mg.
    void inner_for(const std::string& in, const std::string& v, std::vector<std::string>* lines) {
        static const char* const kSteps[] = {"1", "1", "1", "-1", "2", "-3", "1 / 2", "\"1\"", "mn + 1", "0.25", "(1)"};
        const std::string step = one_of(kSteps);
        const bool down = step[0] == '-';
        std::string head = down ? "mk >= " + std::string(pick(2) == 0 ? "-2" : v) : "mk <= " + std::to_string(2 + pick(6));
        if (pick(4) == 0) head = down ? "mk > 10 - " + v : "mk < @length(mt) + " + v;
        std::vector<std::string> statements;
        bool stored = false;
        for (int k = 1 + pick(3); k > 0; --k) {
            switch (pick(8)) {
                case 0: statements.push_back(in + "  ms = ms ## mk"); break;
                case 1: statements.push_back(in + "  mc = mk"); break;
                case 2: statements.push_back(in + "  mn = mn + mk"); break;
                case 3:
                    statements.push_back(in + "  if mt(mk, 1) == " + (pick(2) == 0 ? "mc" : "\"a\""));
                    statements.push_back(in + "    " + (pick(2) == 0 ? "break" : "next"));
                    break;
                case 4: statements.push_back(in + "  mc = mk(1, 1) ## mt(" + v + ", 1)"); break;
                case 5:
                    if (pick(3) == 0) {
                        // The counter stored into: its number and its text.
                        statements.push_back(in + "  mk = mk " + (pick(2) == 0 ? "+ 1" : "## \"\""));
                        stored = true;
                    } else {
                        statements.push_back(in + "  mn = mn + @length(mk)");
                    }
                    break;
                case 6:
                    statements.push_back(in + "  if mk & 1");
                    statements.push_back(in + "    ms = mk ## ms");
                    break;
                default: statements.push_back(in + "  mn = mn * 2 - mk"); break;
            }
        }
        // A guard where the rounds may not end by the head alone.
        bool guard = stored || down || (step != "1" && step != "2" && step != "(1)") || pick(3) == 0;
        if (guard) head += " && mg < " + std::to_string(40 + pick(20));
        const std::string start = inner_start(v);
        // A start read from mn, which the rounds before may have doubled many
        // times over (mn = mn * 2 - mk), lies as far below the head's end as
        // mn is below zero: a hundred million rounds, hours on the general path.
        if (!guard && start.rfind("mn", 0) == 0) {
            guard = true;
            head += " && mg < 50";
        }
        lines->push_back(in + "for mk = " + start + " while " + head + " step " + step);
        lines->push_back(in + "{");
        if (guard) lines->push_back(in + "  mg = mg + 1");
        lines->insert(lines->end(), statements.begin(), statements.end());
        lines->push_back(in + "}");
        if (pick(2) == 0) lines->push_back(in + "gout = gout ## \",k\" ## mk");
    }

    // An inner for loop entered in every round of a loop around it, whose
    // bound changes inside it, storing numbers into an array's items by
    // computed subscripts (digits that get longer and shorter, signs that
    // turn, now and then a fraction, items narrower than the digits), the
    // items read back by the rounds and as texts between entries (joined,
    // a character put past an item's end).
    void item_rounds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"3", "6", "16"};
        lines->push_back(in + "vars c1, c2[8](" + one_of(kWidths) + "), c4, c5, c6");
        lines->push_back(in + "c1 = 0");
        static const char* const kItems[] = {"1", "-4", "12345", "0", "\"7\"", "\" 5\"", "2 / 3", "999999", "-70"};
        for (int k = 1; k <= 8; ++k) lines->push_back(in + "c2[" + std::to_string(k) + "] = " + one_of(kItems));
        static const char* const kSixes[] = {"1", "3", "7"};
        lines->push_back(in + "c6 = " + one_of(kSixes));
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(4)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  c5 = " + (pick(2) == 0 ? v + " + 2" : std::to_string(3 + pick(6))));
        lines->push_back(in + "  for c4 = 1 while c4 <= c5 step " + (pick(4) == 0 ? "2" : "1"));
        lines->push_back(in + "  {");
        // Subscripts in range: an item of 1 to 8.
        static const char* const kSubscripts[] = {"((c4 * c6 + V) & 7) + 1", "(c4 & 7) + 1", "((c4 + V) & 7) + 1",
                                                  "8 - (c4 & 3)", "c6"};
        auto subscript = [&]() {
            std::string text = one_of(kSubscripts);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(8)) {
                case 0:
                    // Negated and moved: the sign turns, the digits grow slowly.
                    lines->push_back(in + "    c2[" + subscript() + "] = c4 * c4 * 1000 - c2[" + subscript() + "]");
                    break;
                case 1:
                    // Long and short digits by turns.
                    lines->push_back(in + "    c2[" + subscript() + "] = (c4 & 1) * 100000 - " + v + " * c4");
                    break;
                case 2: lines->push_back(in + "    c1 = c1 + c2[" + subscript() + "]"); break;
                case 3:
                    lines->push_back(in + "    if c2[" + subscript() + "] > c1 + " + std::to_string(pick(50000)));
                    lines->push_back(in + "      break");
                    break;
                case 4:
                    // The bound changes inside: lower, or higher once an entry.
                    if (pick(2) == 0) {
                        lines->push_back(in + "    c5 = c5 - 1");
                    } else {
                        lines->push_back(in + "    if c4 == 2");
                        lines->push_back(in + "      c5 = c5 + 1");
                    }
                    break;
                case 5: lines->push_back(in + "    c2[" + subscript() + "] = c4 / 4"); break;
                case 6: lines->push_back(in + "    c2[" + subscript() + "] = c2[" + subscript() + "]"); break;
                default: lines->push_back(in + "    c2[" + subscript() + "] = c1 - c4"); break;
            }
        }
        lines->push_back(in + "  }");
        switch (pick(3)) {
            case 0:
                lines->push_back(in + "  gout = gout ## \";\" ## c2[" + std::to_string(1 + pick(8)) + "] ## \"/\" ## c2[" +
                                 std::to_string(1 + pick(8)) + "]");
                break;
            case 1:
                // The bytes the stores left past an item's text.
                lines->push_back(in + "  c2[" + std::to_string(1 + pick(8)) + "](" + std::to_string(2 + pick(5)) +
                                 ", 1) = \"x\"");
                break;
            default: lines->push_back(in + "  c1 = c1 + c2[" + std::to_string(1 + pick(8)) + "] * 2"); break;
        }
        lines->push_back(in + "}");
        std::string text = in + "gout = gout ## \";r\" ## c1 ## \"/\" ## c4 ## \"/\" ## c5";
        for (int k = 1; k <= 8; ++k) text += " ## \"/\" ## c2[" + std::to_string(k) + "]";
        lines->push_back(text);
    }

    // Replaces each V of a pattern by the loop variable.
    static std::string with_loop_variable(std::string text, const std::string& v) {
        for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
        return text;
    }

    // Long inner loops (up to 24 rounds, entered again in every round of a
    // loop around them, their counter set back to fewer digits each time)
    // over an array whose items are read at computed subscripts and
    // compared by every operator with names, other items, literals and
    // fractions, the branches storing items, fractions and positions, left
    // by next and break; now and then an item that reads as no number or a
    // subscript one past the end.
    void compare_rounds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        // Items of six bytes take no fifteen digits (now and then too few
        // for any: the store's error).
        static const char* const kWidths[] = {"6", "16", "24"};
        const std::string width = pick(12) == 0 ? "4" : one_of(kWidths);
        const bool wide = width.size() == 2;
        lines->push_back(in + "vars qa, qb[24](" + width + "), qi, qn, qs, qf");
        static const char* const kItems[] = {"qi & 255",      "(qi * 37) & 4095", "qi / 4",  "0 - (qi & 63)",
                                             "9999 - qi * qi", "(qi & 7) * 10000", "qi / 3", "(qi * qi) & 15"};
        const std::string item = one_of(kItems);
        lines->push_back(in + "for qi = 1 while qi <= 24 step 1");
        lines->push_back(in + "  qb[qi] = " + (wide || item != "qi / 3" ? item : "qi / 2"));
        if (pick(6) == 0) {
            static const char* const kTexts[] = {"\"x\"", "\" 5\"", "\"\""};
            lines->push_back(in + "qb[" + std::to_string(1 + pick(24)) + "] = " + one_of(kTexts));
        }
        static const char* const kStarts[] = {"0", "100", "-7", "0.5", "12345"};
        lines->push_back(in + "qa = " + one_of(kStarts));
        lines->push_back(in + "qs = 0");
        lines->push_back(in + "qn = 0");
        lines->push_back(in + "qf = " + one_of(kStarts));
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(3)) + " step 1");
        lines->push_back(in + "{");
        static const char* const kFirsts[] = {"1", "1", "2", "5", "9"};
        const std::string last = pick(10) == 0 ? "25" : std::to_string(12 + pick(13));
        lines->push_back(in + "  for qi = " + one_of(kFirsts) + " while qi <= " + last + " step 1");
        lines->push_back(in + "  {");
        // Subscripts within 1 to 24 while qi is.
        static const char* const kSubscripts[] = {"qi", "(qi & 15) + 1", "((qi * 5 + V) & 15) + 1", "25 - qi",
                                                  "((qi + V) & 7) * 2 + 1", "qi + 0"};
        auto subscript = [&]() { return with_loop_variable(one_of(kSubscripts), v); };
        static const char* const kOperators[] = {"==", "!=", "<", "<=", ">", ">="};
        auto compare = [&]() { return std::string(" ") + one_of(kOperators) + " "; };
        const std::string inner = in + "    ";
        const int statements = 2 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(10)) {
                case 0:
                    lines->push_back(inner + "if qb[" + subscript() + "]" + compare() + "qa");
                    lines->push_back(inner + "{");
                    lines->push_back(inner + "  qa = qb[" + subscript() + "]");
                    lines->push_back(inner + "  qn = qi");
                    lines->push_back(inner + "}");
                    break;
                case 1:
                    lines->push_back(inner + "if qb[" + subscript() + "]" + compare() + "qb[" + subscript() + "]");
                    lines->push_back(inner + "  qs = qs + 1");
                    lines->push_back(inner + "else");
                    lines->push_back(inner + "  qs = qs - qi");
                    break;
                case 2:
                    lines->push_back(inner + "if qb[" + subscript() + "]" + compare() + std::to_string(pick(300)));
                    lines->push_back(inner + "  next");
                    break;
                case 3:
                    lines->push_back(inner + "if qb[" + subscript() + "]" + compare() + "qa + " +
                                     std::to_string(pick(5000)));
                    lines->push_back(inner + "  break");
                    break;
                case 4:
                    // A fraction summed: fifteen digits read back each round.
                    lines->push_back(inner + "qf = qf + qb[" + subscript() + "] / (qi + " + std::to_string(1 + pick(9)) +
                                     ")");
                    break;
                case 5:
                    lines->push_back(inner + "if qf" + compare() + "qa");
                    lines->push_back(inner + "  qs = qs + 2");
                    lines->push_back(inner + "else if qf" + compare() + "qs");
                    lines->push_back(inner + "  qf = qf / 3");
                    break;
                case 6:
                    // Digits longer and shorter by turns into an item.
                    lines->push_back(inner + "qb[" + subscript() + "] = qb[" + subscript() + "] + (qi & 1) * 1000 - 500");
                    break;
                case 7:
                    lines->push_back(inner + "qb[" + subscript() + "] = " + (wide ? "qf * " : "qi * 7 - qb[" + subscript() + "] * ") +
                                     std::to_string(1 + pick(3)));
                    break;
                case 8:
                    lines->push_back(inner + "if (qb[" + subscript() + "] & 3)" + compare() + std::to_string(pick(4)));
                    lines->push_back(inner + "  qn = qn + qb[" + subscript() + "]");
                    break;
                default: lines->push_back(inner + "qa = qa + qb[" + subscript() + "] - qn"); break;
            }
        }
        lines->push_back(in + "  }");
        if (pick(3) == 0) lines->push_back(in + "  gout = gout ## \";\" ## qi ## \"/\" ## qf");
        lines->push_back(in + "}");
        std::string text = in + "gout = gout ## \";q\" ## qa ## \"/\" ## qs ## \"/\" ## qn ## \"/\" ## qf ## \"/\" ## qi";
        for (int k = 0; k < 3; ++k) text += " ## \"/\" ## qb[" + std::to_string(1 + pick(24)) + "]";
        lines->push_back(text);
        if (pick(4) == 0) {
            // The bytes past the counter's and the fraction's texts.
            lines->push_back(in + "qi(" + std::to_string(2 + pick(3)) + ", 1) = \"x\"");
            lines->push_back(in + "qf(" + std::to_string(8 + pick(12)) + ", 1) = \"y\"");
            lines->push_back(in + "gout = gout ## \";\" ## qi ## \"/\" ## qf");
        }
    }

    // The least and greatest of an array's items with their positions and
    // ties, in an inner for or while loop of 40 rounds entered again in
    // every round of a loop around it that changes an item first: items
    // of few values (many ties), fractions among them, either strict or not
    // strict comparisons, next past some items, break once ties pile up.
    void extremes_rounds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"3", "16"};
        lines->push_back(in + "vars qv[40](" + one_of(kWidths) + "), qlo, qhi, qlp, qhp, qt, qk, qx");
        lines->push_back(in + "qx = " + std::to_string(1 + pick(1000)));
        static const char* const kValues[] = {"(qx & 32640) / 128", "qx & 7", "(qx & 1792) / 256 - 3", "(qx & 15) / 4",
                                              "(qx & 3) * 100000"};
        lines->push_back(in + "for qk = 1 while qk <= 40 step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  qx = (qx * 1103 + 12345) & 32767");
        lines->push_back(in + "  qv[qk] = " + one_of(kValues));
        lines->push_back(in + "}");
        const bool counted = pick(2) == 0;
        static const char* const kLows[] = {"<", "<="};
        static const char* const kHighs[] = {">", ">="};
        const std::string low = one_of(kLows);
        const std::string high = one_of(kHighs);
        const int skip = pick(3);
        const bool stops = pick(3) == 0;
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(3)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  qv[((" + v + " * 7) & 31) + 1] = " + v + " & " + std::to_string(1 + pick(7)));
        lines->push_back(in + "  qlo = qv[1]");
        lines->push_back(in + "  qhi = qv[1]");
        lines->push_back(in + "  qlp = 1");
        lines->push_back(in + "  qhp = 1");
        lines->push_back(in + "  qt = 0");
        const std::string inner = in + "    ";
        if (counted) {
            lines->push_back(in + "  for qk = 2 while qk <= 40 step 1");
        } else {
            lines->push_back(in + "  qk = 1");
            lines->push_back(in + "  while qk < 40");
        }
        lines->push_back(in + "  {");
        if (!counted) lines->push_back(inner + "qk = qk + 1");
        if (skip == 1) {
            lines->push_back(inner + "if qv[qk] == " + std::to_string(pick(4)));
            lines->push_back(inner + "  next");
        }
        lines->push_back(inner + "if qv[qk] " + low + " qlo");
        lines->push_back(inner + "{");
        lines->push_back(inner + "  qlo = qv[qk]");
        lines->push_back(inner + "  qlp = qk");
        lines->push_back(inner + "}");
        lines->push_back(inner + "else if qv[qk] == qlo");
        lines->push_back(inner + "  qt = qt + 1");
        lines->push_back(inner + "if qv[qk] " + high + " qhi");
        lines->push_back(inner + "{");
        lines->push_back(inner + "  qhi = qv[qk]");
        lines->push_back(inner + "  qhp = qk");
        lines->push_back(inner + "  qt = 0");
        lines->push_back(inner + "}");
        lines->push_back(inner + "else if qv[qk] == qhi");
        lines->push_back(inner + "  qt = qt + 1");
        if (skip == 2) {
            lines->push_back(inner + "if (qk & 3) != 0");
            lines->push_back(inner + "  next");
            lines->push_back(inner + "qt = qt + qlo - qhi");
        }
        if (stops) {
            lines->push_back(inner + "if qt >= " + std::to_string(3 + pick(8)));
            lines->push_back(inner + "  break");
        }
        lines->push_back(in + "  }");
        lines->push_back(in + "  qx = qx + qlo + qhi * 3 + qlp + qhp * 7 + qt");
        if (pick(3) == 0) lines->push_back(in + "  gout = gout ## \";\" ## qlo ## \"/\" ## qhi ## \"/\" ## qk");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";x\" ## qx ## \"/\" ## qlo ## \"/\" ## qhi ## \"/\" ## qlp ## \"/\" ## qhp ## \"/\" ## qt ## \"/\" ## qk");
    }

    // Sums of fractions (1 / i, i / 3 and the like, from starts that are
    // whole, fractions or large) stored into locals round after round and
    // compared with each other or with a number, under ifs nested on & and
    // | of a number that changes each round: masks that are integers on
    // either side, and ones the operators refuse (past the integers, a
    // fraction).
    void fraction_bits_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "vars zdh, zdt, zdx, zdn");
        static const char* const kStarts[] = {"0", "1", "-2", "0.5", "100000000000", "0.0001", "2 / 3"};
        lines->push_back(in + "zdh = " + one_of(kStarts));
        lines->push_back(in + "zdt = " + one_of(kStarts));
        lines->push_back(in + "zdx = " + std::to_string(1 + pick(30000)));
        lines->push_back(in + "zdn = 0");
        static const char* const kMasks[] = {"1", "3", "6", "1792", "15360", "0", "2147483647", "(0 - 1)"};
        // (Now and then one that is no integer: the program stops there.)
        static const char* const kRefused[] = {"2147483648", "2.5"};
        auto mask_of = [&]() -> std::string { return pick(40) == 0 ? one_of(kRefused) : one_of(kMasks); };
        // zdx and a mask, the mask on either side.
        auto bits = [&](const char* op) {
            const std::string mask = mask_of();
            return pick(3) == 0 ? "(" + mask + " " + op + " zdx)" : "(zdx " + std::string(op) + " " + mask + ")";
        };
        auto test = [&]() -> std::string {
            switch (pick(5)) {
                case 0: return bits("&");
                case 1: return bits("&") + " == " + std::to_string(pick(3));
                case 2: return bits("|") + " > " + std::to_string(pick(20000));
                case 3: return bits("&") + " " + one_of(kComparisons) + " " + bits("|");
                default: return "zdh " + std::string(one_of(kComparisons)) + " zdt";
            }
        };
        static const char* const kSums[] = {"zdh = zdh + 1 / V",  "zdt = zdt + V / 3",        "zdh = zdh - zdx / 7",
                                            "zdt = zdt + 1 / (zdx + 1)", "zdh = zdh * 10 / 9", "zdt = zdt + (zdx & 15) / 4",
                                            "zdh = zdh + zdt / 1000"};
        auto sum = [&]() {
            std::string text = one_of(kSums);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        const bool counted = pick(3) != 0;
        const int rounds = 3 + pick(40);
        if (counted) {
            lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(rounds) + " step 1");
        } else {
            lines->push_back(in + v + " = 0");
            lines->push_back(in + "while " + v + " < " + std::to_string(rounds));
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  " + v + " = " + v + " + 1");
        lines->push_back(in + "  zdx = (zdx * 1103 + 12345) & 32767");
        const int sums = 1 + pick(3);
        for (int k = 0; k < sums; ++k) lines->push_back(in + "  " + sum());
        // Ifs nested two or three deep, an else now and then.
        const std::string at = in + "  ";
        lines->push_back(at + "if " + test());
        lines->push_back(at + "{");
        lines->push_back(at + "  if " + test());
        if (pick(2) == 0) {
            lines->push_back(at + "    if " + test());
            lines->push_back(at + "      zdn = zdn + 1");
            lines->push_back(at + "    else");
            lines->push_back(at + "      zdn = zdn - " + bits("&"));
        } else {
            lines->push_back(at + "    zdn = zdn + (zdx | " + mask_of() + ")");
        }
        lines->push_back(at + "  else if " + test());
        lines->push_back(at + "    " + sum());
        lines->push_back(at + "}");
        if (pick(2) == 0) {
            lines->push_back(at + "else if " + test());
            lines->push_back(at + "  zdn = (zdn & 1023) * 2");
        }
        if (pick(2) == 0) {
            lines->push_back(at + "else");
            lines->push_back(at + "  " + sum());
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";Z\" ## zdh ## \"/\" ## zdt ## \"/\" ## zdn ## \"/\" ## zdx");
    }

    // Counts into buckets of a local array whose subscripts are worked out
    // by masks and divisions (now and then a fraction or past the end),
    // beside sums of fractions, constants of ten digits and more and with
    // fractions, a local whose digits come and go and turns negative, and
    // next and break at rounds that depend on the numbers.
    void bucket_division_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"2", "4", "8", "20"};
        lines->push_back(in + "vars hb[16](" + one_of(kWidths) + "), hx, hq, hf, hy");
        static const char* const kFirsts[] = {"0", "0", "0", "9", "99", "-1", "0.5", "12345678901"};
        lines->push_back(in + "for hy = 1 while hy <= 16 step 1");
        lines->push_back(in + "  hb[hy] = " + one_of(kFirsts));
        static const char* const kStarts[] = {"0", "1.5", "100000000000", "-3", "0.1", "2147483647", "0.000125"};
        lines->push_back(in + "hx = " + std::to_string(1 + pick(30000)));
        lines->push_back(in + "hq = " + one_of(kStarts));
        lines->push_back(in + "hf = " + one_of(kStarts));
        static const char* const kMasks[] = {"32767", "32767", "16383", "2147483647", "1048575", "65535"};
        static const char* const kBuckets[] = {"(hx & 15360) / 1024 + 1", "(hx & 15) + 1", "hx / 2048 + 1",
                                               "(hx & 7680) / 512.0 + 1", "(hx & 31) / 2 + 1", "hx - hx / 2 * 2 + 1",
                                               "(hx & 15360) / 1024 + 1.5", "(hx | 15) - hx + 2"};
        static const char* const kCounts[] = {"hb[hy] + 1", "hb[hy] + 1", "hb[hy] - 1", "hb[hy] + hx / 1000",
                                              "hb[hy] * 2 - 3", "hb[hy] + 0.25", "(hb[hy] + 1) & 255", "hb[hy] + 1000000000"};
        static const char* const kSums[] = {"hq = hq + 1 / V",         "hq = hq + V / 3",     "hq = hq * 1.5 - hf",
                                            "hq = hq - 0.25",          "hq = hq + 12345678901 / V", "hf = hf + (hx & 15) - 7",
                                            "hf = (hf * 7 + hx) & 1023", "hf = hf - hx / 4096.0", "hf = 0 - hf",
                                            "hf = hf / (hx & 3)"};
        auto sum = [&]() {
            std::string text = one_of(kSums);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        static const char* const kExits[] = {"(hx & 1792) == 0", "hx > 32000", "hq > 5.5", "hf < 0 - 40",
                                             "hb[hy] > 6", "(hx & 2147483647) == 7", "hy == 3"};
        const bool counted = pick(3) != 0;
        const int rounds = 3 + pick(60);
        if (counted) {
            lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(rounds) + " step 1");
        } else {
            lines->push_back(in + v + " = 0");
            lines->push_back(in + "while " + v + " < " + std::to_string(rounds));
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  " + v + " = " + v + " + 1");
        lines->push_back(in + "  hx = (hx * 1103 + 12345) & " + one_of(kMasks));
        lines->push_back(in + "  hy = " + (pick(12) == 0 ? "hx / 1000" : one_of(kBuckets)));
        for (int k = pick(3); k > 0; --k) {
            lines->push_back(in + "  if " + one_of(kExits));
            lines->push_back(in + "    " + (pick(2) == 0 ? "next" : "break"));
        }
        lines->push_back(in + "  hb[hy] = " + one_of(kCounts));
        for (int k = 1 + pick(3); k > 0; --k) lines->push_back(in + "  " + sum());
        if (pick(2) == 0) {
            lines->push_back(in + "  if " + one_of(kExits));
            lines->push_back(in + "    " + (pick(2) == 0 ? "next" : "break"));
        }
        lines->push_back(in + "}");
        std::string out = in + "gout = gout ## \";HB\" ## hq ## \"/\" ## hf ## \"/\" ## hx ## \"/\" ## hy";
        for (int k = 1; k <= 16; k += 1 + pick(4)) out += " ## \"/\" ## hb[" + std::to_string(k) + "]";
        lines->push_back(out);
    }

    // An outer loop of whole numbers and fractions around an inner loop
    // left by next and break at varying rounds: the inner counter read
    // after it, sums of whole numbers divided into fractions, large
    // constants, negative zero, a division by zero now and then.
    void mixed_exit_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "vars hp, hw, hg, hj");
        static const char* const kStarts[] = {"0", "1", "-7", "0.5", "99999999999", "3.25", "1 / 3", "1000000000000000"};
        lines->push_back(in + "hp = " + one_of(kStarts));
        lines->push_back(in + "hw = " + std::to_string(1 + pick(30000)));
        lines->push_back(in + "hg = " + one_of(kStarts));
        static const char* const kLimits[] = {"40", "3", "12", "hw & 7", "2.5"};
        static const char* const kNexts[] = {"(hw & 1792) == 0", "hw & 1", "(hw & 12) == 4", "hj == 2", "hw / 3 > 9000"};
        static const char* const kBreaks[] = {"hw > 32000", "hw > 30000", "hj > 10", "(hw & 255) == 17", "hg > 1000000"};
        static const char* const kInner[] = {"hg = hg + (hw & 15)", "hg = hg + (hw & 15) / 4", "hg = hg - 1",
                                             "hg = hg + 0.1", "hg = (hg + hw) & 65535", "hg = hg * 1 + 2147483647 - 2147483647"};
        static const char* const kOuter[] = {"hp = hp + hg + hj",      "hp = hp + hg / hj",      "hp = hp + 1 / " ,
                                             "hp = hp - hj * 0.5",     "hp = (0 - 1) * 0 * hp", "hp = hp + hg / (hw & 1)",
                                             "hp = hp / 3 + 12345678901", "hp = hp * 2 - hp * 2"};
        const int rounds = 2 + pick(30);
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(rounds) + " step 1");
        lines->push_back(in + "{");
        if (pick(2) == 0) lines->push_back(in + "  hg = 0");
        lines->push_back(in + "  for hj = 1 while hj <= " + one_of(kLimits) + " step 1");
        lines->push_back(in + "  {");
        lines->push_back(in + "    hw = (hw * 1103 + 12345) & 32767");
        lines->push_back(in + "    if " + one_of(kNexts));
        lines->push_back(in + "      next");
        if (pick(3) != 0) {
            lines->push_back(in + "    if " + one_of(kBreaks));
            lines->push_back(in + "      break");
        }
        lines->push_back(in + "    " + one_of(kInner));
        lines->push_back(in + "  }");
        std::string outer = one_of(kOuter);
        if (outer.back() == ' ') outer += v;
        lines->push_back(in + "  " + outer);
        if (pick(3) == 0) {
            lines->push_back(in + "  if hp > 100000");
            lines->push_back(in + "    break");
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";MX\" ## hp ## \"/\" ## hw ## \"/\" ## hg ## \"/\" ## hj");
    }

    // The starts of the numbers that signs are put before: zeros, a negative
    // zero, fractions, long integers, texts of numbers with blanks, texts that
    // are no number, and empty ones.
    std::string signed_start() {
        static const char* const kStarts[] = {"0", "0", "1", "-7", "0.5", "1 / 3", "0 * -1", "12345678901234567890",
                                              "99999999999", "\" 5\"", "\"\"", "\"7\"", "2147483647", "\"x\""};
        return one_of(kStarts);
    }

    // A loop whose statements put signs before names, brackets, items,
    // lengths and signs, with powers beside them.
    void signed_values_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        static const char* const kStatements[] = {
            "zsa = -zsa",                       "zsb = zsb - -V",               "zsc = -(zsc + V) / 3",
            "zsa = -zsa ^ 2 / 1000",            "zsb = 2 ^ -(V & 3) + zsb",     "zsc = - -zsc * -1",
            "zsb = -zsb * 0",                   "zsa = -@length(zsb) + zsa",    "zsc = -zsq[(V & 7) + 1] * -V",
            "zsq[(V & 7) + 1] = -zsq[(V & 3) + 1] + V", "zsa = +zsa - -(-zsb)", "zsb = -zsb ## V",
            "zsc = zsc * -(V - 4) ^ 3",         "zsa = -(zsa)",                 "zsb = -zsb & 1023",
        };
        unary_operators_loop(in, loops, "zs", 8, "zsc * 3 - 10", kStatements, "SV", lines);
    }

    // A loop whose statements put not and complement before names,
    // brackets, items, lengths, signs and each other, beside ^, &, == and ##.
    void not_complement_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        static const char* const kStatements[] = {
            "zna = !zna",                  "znb = ~znb",                    "znc = ~(znc + V) & 255",
            "zna = !(V & 1) + zna",        "znb = ~-znb ^ 2 / 1000",        "znc = !!(V & 2) * ~~znc",
            "zna = !znq[(V & 3) + 1]",     "znb = ~znq[(V & 3) + 1] + V",   "znc = ~@length(zna) + V",
            "zna = !(V > 3) == 1",         "znb = -~znb ## V",              "znc = !(zna) && (V & 1)",
            "znq[(V & 3) + 1] = ~V",       "zna = ~(V / 2)",                "znb = !znb | 2",
        };
        unary_operators_loop(in, loops, "zn", 4, "(znc & 1) * 3 - 1", kStatements, "NC", lines);
    }

    // The loop of the two above: locals <p>a, <p>b, <p>c and <p>q[items]
    // started from signed_start, then 1 to 4 of the statements (V the loop's
    // counter) in each round; the locals and an item written into gout.
    template <size_t N>
    void unary_operators_loop(const std::string& in, int loops, const std::string& p, int items,
                              const char* item_start, const char* const (&statements)[N], const char* tag,
                              std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "vars " + p + "a, " + p + "b, " + p + "c, " + p + "q[" + std::to_string(items) + "]");
        lines->push_back(in + p + "a = " + signed_start());
        lines->push_back(in + p + "b = " + signed_start());
        lines->push_back(in + p + "c = " + std::to_string(pick(9)));
        lines->push_back(in + "for " + p + "c = 1 while " + p + "c <= " + std::to_string(items) + " step 1");
        lines->push_back(in + "  " + p + "q[" + p + "c] = " + (pick(3) == 0 ? signed_start() : item_start));
        auto statement_of = [&]() {
            std::string text = one_of(statements);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(30)) + " step 1");
        lines->push_back(in + "{");
        for (int k = 1 + pick(4); k > 0; --k) lines->push_back(in + "  " + statement_of());
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";" + tag + "\" ## " + p + "a ## \"/\" ## " + p + "b ## \"/\" ## " + p +
                         "c ## \"/\" ## " + p + "q[" + std::to_string(1 + pick(items)) + "]");
    }

    // A loop whose conditions and exits put signs before names and
    // brackets: comparisons, truth values and a while loop inside.
    void signed_conditions_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "vars zsd, zse, zsf");
        lines->push_back(in + "zsd = " + signed_start());
        lines->push_back(in + "zse = 0");
        lines->push_back(in + "zsf = " + std::to_string(1 + pick(30000)));
        static const char* const kConditions[] = {"-zsd < V", "- -zsd == zsd", "-(zsf & 7) > -4", "-zse >= -V * 2",
                                                  "-zsd", "!-zse", "-zsf / 1000 < -V"};
        static const char* const kThens[] = {"zse = zse - -1", "zsd = -zsd", "zse = -(zse < V) + zse",
                                             "zsd = -zsd / -2", "zse = zse + -(zsf & 3)"};
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(30)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  zsf = (zsf * 1103 + 12345) & 32767");
        lines->push_back(in + "  if " + one_of(kConditions));
        lines->push_back(in + "    " + one_of(kThens));
        if (pick(2) == 0) {
            lines->push_back(in + "  while -zse > -" + std::to_string(1 + pick(5)) + " && -zse < 40");
            lines->push_back(in + "    zse = zse - -1");
        }
        if (pick(3) == 0) {
            lines->push_back(in + "  if -zse < -20");
            lines->push_back(in + "    break");
        }
        lines->push_back(in + "  " + one_of(kThens));
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";SC\" ## zsd ## \"/\" ## zse ## \"/\" ## zsf");
    }

    // Loops left by next and break at several depths (the loop itself, a
    // for or while loop in it, one more inside that), reading items of an
    // array at computed subscripts (a sum, i * n + k + 1 shapes, & of a
    // number that changes) and storing items the next rounds read.
    void leave_items_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"2", "6", "16"};
        lines->push_back(in + "vars zda[24](" + one_of(kWidths) + "), zdr, zdj, zdx, zds, zdq");
        lines->push_back(in + "zdx = " + std::to_string(1 + pick(30000)));
        lines->push_back(in + "for zdr = 1 while zdr <= 24 step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  zdx = (zdx * 1103 + 12345) & 32767");
        static const char* const kItems[] = {"(zdx & 16128) / 256", "zdx & 7", "(zdx & 3) - 1", "(zdx & 15) / 4",
                                             "(zdx & 1) * 100000"};
        lines->push_back(in + "  zda[zdr] = " + one_of(kItems));
        lines->push_back(in + "}");
        lines->push_back(in + "zdq = 0");
        // Subscripts from 1 to 24.
        static const char* const kSubscripts[] = {"(zdx & 15) + 1", "zdj * 2 + 1", "(zdj & 7) * 3 + 1",
                                                  "((zdj * 5 + V) & 15) + 8", "24 - (zdj & 7)", "(zdj & 3) * 4 + (V & 3) + 1",
                                                  "zdj + 1"};
        auto item = [&]() {
            std::string text = one_of(kSubscripts);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return "zda[" + text + "]";
        };
        auto test = [&]() -> std::string {
            switch (pick(4)) {
                case 0: return "(zdx & " + std::to_string(1 + pick(2047)) + ") == 0";
                case 1: return item() + " > " + std::to_string(pick(64));
                case 2: return item() + " & 1";
                default: return "zds " + std::string(one_of(kComparisons)) + " " + std::to_string(pick(200));
            }
        };
        auto leave = [&](const std::string& at) {
            lines->push_back(at + "if " + test());
            if (pick(3) == 0) {
                lines->push_back(at + "{");
                lines->push_back(at + "  zds = zds + " + item());
                lines->push_back(at + "  if " + test());
                lines->push_back(at + "    break");
                lines->push_back(at + "  next");
                lines->push_back(at + "}");
            } else {
                lines->push_back(at + "  " + (pick(2) == 0 ? "break" : "next"));
            }
        };
        // The inner loop's bound keeps zdj + 1 (and zdj * 2 + 1 from 1 up to 11) within the 24 items.
        const int inner_rounds = 2 + pick(9);
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(30)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  zds = 0");
        const bool counted = pick(3) != 0;
        if (counted) {
            lines->push_back(in + "  for zdj = 1 while zdj <= " + std::to_string(inner_rounds) + " step 1");
        } else {
            lines->push_back(in + "  zdj = 0");
            lines->push_back(in + "  while zdj < " + std::to_string(inner_rounds));
        }
        lines->push_back(in + "  {");
        const std::string at = in + "    ";
        if (!counted) lines->push_back(at + "zdj = zdj + 1");
        lines->push_back(at + "zdx = (zdx * 1103 + 12345) & 32767");
        if (pick(2) == 0) leave(at);
        if (pick(3) == 0) {
            // A loop one deeper, left by its own next and break.
            lines->push_back(at + "zdr = 0");
            lines->push_back(at + "while zdr < " + std::to_string(1 + pick(4)));
            lines->push_back(at + "{");
            lines->push_back(at + "  zdr = zdr + 1");
            leave(at + "  ");
            lines->push_back(at + "  zds = zds + " + item() + " * zdr");
            lines->push_back(at + "}");
        }
        lines->push_back(at + "zds = zds + " + item());
        if (pick(2) == 0) leave(at);
        if (pick(2) == 0) lines->push_back(at + item() + " = " + item() + " + 1");
        lines->push_back(in + "  }");
        lines->push_back(in + "  zdq = zdq + zds + zdj");
        if (pick(2) == 0) {
            lines->push_back(in + "  if " + test());
            lines->push_back(in + "    " + (pick(2) == 0 ? "next" : "break"));
        }
        lines->push_back(in + "  zda[(" + v + " & 15) + 1] = zds - zdj * 3");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";Y\" ## zdq ## \"/\" ## zds ## \"/\" ## zdj ## \"/\" ## zda[1] ## \"/\" ## zda[" +
                         std::to_string(1 + pick(24)) + "]");
    }

    // Divisions and fractions stored into locals and items and read back by
    // the next statement, in an inner loop entered in every round of a loop
    // around it whose bound changes inside; the fractions' texts read
    // between entries, a character put past one's end at the last.
    void fraction_rounds_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kWidths[] = {"6", "16", "24"};
        lines->push_back(in + "vars c1, c3, c2[6](" + one_of(kWidths) + "), c4, c5");
        static const char* const kStarts[] = {"0", "1", "-2", "0.5", "100000000000", "0.0001"};
        lines->push_back(in + "c1 = " + one_of(kStarts));
        lines->push_back(in + "c3 = " + one_of(kStarts));
        static const char* const kItems[] = {"1", "2", "1 / 3", "-5", "2 / 7", "6"};
        for (int k = 1; k <= 6; ++k) lines->push_back(in + "c2[" + std::to_string(k) + "] = " + one_of(kItems));
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(2 + pick(3)) + " step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  c5 = " + std::to_string(2 + pick(5)));
        lines->push_back(in + "  for c4 = 1 while c4 <= c5 step 1");
        lines->push_back(in + "  {");
        static const char* const kSteps[] = {"c1 = c1 + 1 / c4",
                                             "c3 = c3 + c4 / 3",
                                             "c1 = c1 - c3 / 7",
                                             "c2[(c4 & 3) + 1] = c1 * 3",
                                             "c2[(c4 & 3) + 2] = c4 / 2",
                                             "c3 = c2[(c4 & 3) + 1] / (c4 + 1)",
                                             "c1 = c1 * 10 / 9",
                                             "c3 = (c3 + V) / (V + 2)",
                                             "c1 = c1 / 1000 + c2[(V & 3) + 1]"};
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            if (pick(6) == 0) {
                lines->push_back(in + "    if c1 > c3");
                lines->push_back(in + "      c5 = c5 - 1");
                continue;
            }
            std::string step = one_of(kSteps);
            for (size_t at = step.find('V'); at != std::string::npos; at = step.find('V')) step.replace(at, 1, v);
            lines->push_back(in + "    " + step);
        }
        lines->push_back(in + "  }");
        if (pick(2) == 0) {
            lines->push_back(in + "  gout = gout ## \";\" ## c1 ## \"/\" ## c3 ## \"/\" ## c2[" +
                             std::to_string(1 + pick(6)) + "]");
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";d\" ## c1 ## \"/\" ## c3 ## \"/\" ## c2[1] ## \"/\" ## c2[4]");
        if (pick(3) == 0) {
            // The bytes past a fraction's text.
            lines->push_back(in + "c3(" + std::to_string(8 + pick(16)) + ", 1) = \"x\"");
            lines->push_back(in + "gout = gout ## \";\" ## c3");
        }
    }

    // A for loop restarted in every round of a loop around it, its counter a
    // frame's local, a module variable, a global or a local declared anew in
    // the outer body (which binds names anew), its digits read as text
    // between restarts and changed where they stand (cat, a substring
    // store); the step read from a name that changes.
    void restarted_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kCounters[] = {"mk", "mk", "mk", "m1", "g1"};
        const std::string c = one_of(kCounters);
        lines->push_back(in + "vars mk, mn, mg, ms(40), mt(12), mc");
        lines->push_back(in + "mt = \"ab1 d\"");
        lines->push_back(in + "ms = \"\"");
        lines->push_back(in + "mn = 1");
        lines->push_back(in + "mg = 0");
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(1 + pick(4)) + " step 1");
        lines->push_back(in + "{");
        switch (pick(6)) {
            case 0: lines->push_back(in + "  vars mk"); break;
            case 1: lines->push_back(in + "  cat " + c + " \"" + std::to_string(pick(10)) + "\""); break;
            case 2: lines->push_back(in + "  " + c + "(1, 1) = \"" + std::to_string(pick(10)) + "\""); break;
            case 3: lines->push_back(in + "  mn = " + (pick(2) == 0 ? "mn + 1" : "\"2\"")); break;
            default: break;
        }
        static const char* const kStarts[] = {"1", "9", "99", "-1", "mn", "\"8\"", "999999999999999"};
        lines->push_back(in + "  for " + c + " = " + (pick(6) == 0 ? v : std::string(one_of(kStarts))) + " while " + c + " <= " +
                         std::to_string(3 + pick(9)) + " && mg < 30 step " + (pick(3) == 0 ? "mn" : "1"));
        lines->push_back(in + "  {");
        lines->push_back(in + "    mg = mg + 1");
        if (pick(2) == 0) lines->push_back(in + "    ms = " + c + " ## \",\" ## ms");
        if (pick(3) == 0) lines->push_back(in + "    mn = mn + " + c);
        if (pick(3) == 0) {
            lines->push_back(in + "    if " + c + " == " + std::to_string(pick(12)));
            lines->push_back(in + "      break");
        }
        lines->push_back(in + "  }");
        lines->push_back(in + "  ms = ms ## \"|\" ## " + c);
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";r\" ## " + c + " ## \"/\" ## ms ## \"/\" ## mn");
    }

    // A loop whose names (two locals, one of 6 bytes, an array's items and
    // the global g2) change between texts, numbers and number-like texts
    // (" 12", "1e3", "0012", "-0", empty) by every kind of store (numbers,
    // strings, joins, substrings, items, a substring stored into, cat, a
    // call that stores into g2 from a statement that stores g2), while
    // comparisons of the names, their items and substrings with each other
    // and with strings and numbers, and their lengths, are read in between.
    void kept_texts_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kValues[] = {"\"ab\"",   "\" 12\"",  "\"1e3\"", "\"0012\"", "\"-0\"",
                                              "\"\"",     "\"12\"",   "12",      "0",        "\"12 \"",
                                              "\"a b \"", "\"zz\"",   "kk * 3",  "ka + 1",   "ka ## \"a\"",
                                              "kb(2, 3)", "kw[kk]",   "kb",      "g2",       "\"m\" ## kk",
                                              "ka(kk, 2)", "-1 / 3",  "\"-5\""};
        static const char* const kOperands[] = {"ka",       "kb",       "g2",       "kw[kk]", "kw[(kk & 3) + 1]",
                                                "ka(1, 1)", "ka(kk, 2)", "kb(2)",   "\" \"",  "\"a\"",
                                                "\"12\"",   "\" 12\"",  "\"1e3\"",  "\"0012\"", "\"-0\"",
                                                "\"\"",     "12",       "0",        "@length(ka)"};
        lines->push_back(in + "vars ka, kb(6), kw[4](5), kk");
        lines->push_back(in + "ka = " + one_of(kValues));
        lines->push_back(in + "kb = " + one_of(kValues));
        for (int k = 1; k <= 4; ++k) lines->push_back(in + "kw[" + std::to_string(k) + "] = " + one_of(kValues));
        const bool counted = pick(2) == 0;
        if (counted) {
            lines->push_back(in + "for kk = 1 while kk <= " + std::to_string(2 + pick(4)) + " step 1");
        } else {
            lines->push_back(in + "kk = 0");
            lines->push_back(in + "while kk < " + std::to_string(2 + pick(4)));
        }
        lines->push_back(in + "{");
        if (!counted) lines->push_back(in + "  kk = kk + 1");
        auto comparison = [&]() {
            return std::string(one_of(kOperands)) + " " + one_of(kComparisons) + " " + one_of(kOperands);
        };
        const int statements = 2 + pick(5);
        for (int k = 0; k < statements; ++k) {
            const std::string name = pick(3) == 0 ? "kb" : "ka";
            switch (pick(9)) {
                case 0:
                case 1:
                    lines->push_back(in + "  if " + comparison());
                    lines->push_back(in + "    gout = gout ## \",\" ## kk ## " + one_of(kOperands));
                    if (pick(2) == 0) {
                        lines->push_back(in + "  else if " + comparison());
                        lines->push_back(in + "    gout = gout ## \"e\"");
                    }
                    break;
                case 2:
                case 3: lines->push_back(in + "  " + name + " = " + one_of(kValues)); break;
                case 4: lines->push_back(in + "  " + name + "(" + std::to_string(1 + pick(3)) + ", 1) = \"x\""); break;
                case 5: lines->push_back(in + "  cat " + name + " \"" + std::to_string(pick(10)) + "\""); break;
                case 6: lines->push_back(in + "  kw[(kk & 3) + 1] = " + (pick(2) == 0 ? name : one_of(kValues))); break;
                case 7:
                    lines->push_back(in + "  " + (pick(2) == 0 ? "g2 = g2 ## kt(" : name + " = kt(") +
                                     one_of(kOperands) + ")");
                    break;
                default: lines->push_back(in + "  gout = gout ## \":\" ## @length(" + name + ") ## " + name); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";k\" ## ka ## \"/\" ## kb ## \"/\" ## kw[1] ## \"/\" ## kw[2] ## "
                         "\"/\" ## kw[3] ## \"/\" ## kw[4] ## \"/\" ## @length(ka) ## g2");
    }

    // A loop over the characters of a text by substrings (words cut at
    // blanks, as a word count cuts them), the text changed in one round now
    // and then (joined to, a character stored into, cat, a number stored).
    void scan_loop(const std::string& in, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"the quick  fox \"", "\" a b\"", "\"\"", "\"word\"",
                                             "\"12 0012 1e3 -0\"", "\" \"", "\"  x  \"", "\"ab cd ef gh ij\""};
        static const char* const kTests[] = {"st(si, 1) == \" \"", "st(si, 1) == \" \"", "\" \" == st(si, 1)",
                                             "st(si, 1) < \"!\"", "st(si, 1) == \"0\"", "st(si, 1) <= \" \""};
        static const char* const kChanges[] = {"st = st ## \" q\"", "st(si, 1) = \" \"", "cat st \" 7\"",
                                               "st = 12", "st = st(2)", "st = \"\""};
        lines->push_back(in + "vars st, si, sn, sw");
        lines->push_back(in + "st = " + one_of(kLines));
        lines->push_back(in + "sn = 0");
        lines->push_back(in + "for si = 1 while si <= @length(st) step 1");
        lines->push_back(in + "{");
        lines->push_back(in + "  if " + one_of(kTests));
        lines->push_back(in + "  {");
        lines->push_back(in + "    if sn > 0");
        lines->push_back(in + "    {");
        lines->push_back(in + "      sw = st(sn, si - sn)");
        lines->push_back(in + "      gout = gout ## \",\" ## sw ## @length(sw)");
        lines->push_back(in + "      sn = 0");
        lines->push_back(in + "    }");
        lines->push_back(in + "  }");
        lines->push_back(in + "  else if sn == 0");
        lines->push_back(in + "    sn = si");
        if (pick(2) == 0) {
            lines->push_back(in + "  if si == " + std::to_string(1 + pick(4)));
            lines->push_back(in + "    " + one_of(kChanges));
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";s\" ## st ## \"/\" ## sn ## \"/\" ## sw");
    }

    // A loop that adds into the global g1 (alone in its body, or beside a
    // call of open_fa(2), which opens a window with a field "g1" that hides
    // the global from then on, in the loop's round given).
    void global_loop(int from, const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        lines->push_back(in + "g1 = " + (pick(3) == 0 ? one_of(kNumberTexts) : number()));
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(4)) + " step 1");
        if (pick(3) == 0) {
            lines->push_back(in + "  g1 = g1 " + one_of(kArithmetic) + " " + (pick(2) == 0 ? v : number_name(from)));
        } else {
            lines->push_back(in + "{");
            lines->push_back(in + "  g1 = g1 " + one_of(kArithmetic) + " " + v);
            lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
            lines->push_back(in + "    gout = gout ## open_fa(2)");
            if (pick(2) == 0) lines->push_back(in + "  gout = gout ## \",\" ## g1");
            lines->push_back(in + "}");
        }
        lines->push_back(in + "gout = gout ## \";g\" ## g1");
    }

    // A for loop of steps of one whose head compares the counter with a
    // literal or the local c0, written on either side and by every
    // comparison that ends, over a power of ten or 10^15 now and then;
    // its body one assignment of + - * into a number that may change its
    // sign, lose digits or grow past 10^15 (or beside it a second
    // assignment or an if); the number's bytes past its text looked at now
    // and then.
    void counted_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kStarts[] = {"-1", "0", "1", "2", "7", "9", "98", "999999999999998"};
        const std::string start = one_of(kStarts);
        const std::string bound = pick(3) == 0 ? "c0" : start + " + " + std::to_string(pick(5));
        static const char* const kTargets[] = {"l1", "l1", "l1", "c1", "m1", "g1"};
        const std::string target = one_of(kTargets);
        // (Its own locals: the loops around it count by w0 and w1.)
        lines->push_back(in + "vars c0, c1");
        lines->push_back(in + "c0 = " + start + " + " + std::to_string(pick(5)));
        if (target != "l1" || pick(2) == 0) {
            lines->push_back(in + target + " = " + (pick(4) == 0 ? one_of(kNumberTexts) : number()));
        }
        std::string head;
        switch (pick(6)) {
            case 0: head = v + " <= " + bound; break;
            case 1: head = v + " < " + bound; break;
            case 2: head = pick(2) == 0 ? v + " == " + start : start + " == " + v; break;
            case 3: head = pick(2) == 0 ? v + " != " + bound : bound + " != " + v; break;
            case 4: head = bound + (pick(2) == 0 ? " >= " : " > ") + v; break;
            default:   // no round
                switch (pick(3)) {
                    case 0: head = v + " > " + bound; break;
                    case 1: head = bound + " < " + v; break;
                    default: head = v + " >= " + start + " + " + std::to_string(1 + pick(3)); break;
                }
                break;
        }
        lines->push_back(in + "for " + v + " = " + start + " while " + head + " step 1");
        static const char* const kOperands[] = {"7", "-3", "0", "10", "999999999999999", "c0"};
        auto operand = [&]() -> std::string {
            switch (pick(4)) {
                case 0: return target;
                case 1: return v;
                default: return one_of(kOperands);
            }
        };
        const std::string assignment =
            target + " = " + (pick(2) == 0 ? target : operand()) + " " + one_of(kArithmetic) + " " + operand();
        switch (pick(4)) {
            case 0:
                lines->push_back(in + "{");
                lines->push_back(in + "  " + assignment);
                lines->push_back(in + "  c1 = c1 + " + operand());
                lines->push_back(in + "}");
                break;
            case 1:
                lines->push_back(in + "{");
                lines->push_back(in + "  " + assignment);
                lines->push_back(in + "  if " + operand() + " " + one_of(kComparisons) + " " + operand());
                lines->push_back(in + "    " + target + " = " + operand() + " - " + operand());
                lines->push_back(in + "}");
                break;
            default: lines->push_back(in + "  " + assignment); break;
        }
        if ((target == "l1" || target == "c1") && pick(2) == 0) {
            // A substring store past the end of its text: the bytes between
            // show the longest digits the loop left pending.
            lines->push_back(in + target + "(" + std::to_string(2 + pick(6)) + ",1) = \"x\"");
        }
        lines->push_back(in + "gout = gout ## \";c\" ## " + target + " ## \",\" ## " + v + " ## \",\" ## c1");
    }

    // A for loop of steps of one that adds up the lengths of a text, a
    // number, the counter, the total itself or a field: alone in its body,
    // or beside an assignment that changes the text or the number, or a call
    // of open_fa(2) whose field "g1" hides the global from then on.
    void length_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kMeasured[] = {"l2", "l2", "g2", "g1", "m1", "fa", "l1", "i", "j"};
        const std::string measured = one_of(kMeasured);
        const std::string total = pick(3) == 0 ? "m2" : "l1";
        lines->push_back(in + total + " = " + (pick(4) == 0 ? one_of(kNumberTexts) : number()));
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(12)) + " step 1");
        const std::string adding = total + " = " + (pick(4) == 0 ? "@length(" + measured + ") + " + total
                                                                 : total + " + @length(" + measured + ")");
        switch (pick(4)) {
            case 0:
                lines->push_back(in + "{");
                lines->push_back(in + "  " + adding);
                lines->push_back(in + "  " + (measured[0] == 'l' || measured[0] == 'g' ? measured : std::string("l2")) +
                                 " = " + (pick(2) == 0 ? "l2 ## \"x\"" : "g1 + 7"));
                lines->push_back(in + "}");
                break;
            case 1:
                lines->push_back(in + "{");
                lines->push_back(in + "  " + adding);
                lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
                lines->push_back(in + "    gout = gout ## open_fa(2)");
                lines->push_back(in + "}");
                break;
            default: lines->push_back(in + "  " + adding); break;
        }
        lines->push_back(in + "gout = gout ## \";n\" ## " + total + " ## \",\" ## " + measured);
    }

    // A for loop of steps of one that joins an occurrence of the window's
    // array or of the global array, texts and numbers into a text, adds up
    // its length and stores it into an occurrence again (past the array's
    // end now and then), or appends numbers onto the text, and adds up the
    // lengths of the occurrences; a call of open_fa(2) in its body now and
    // then opens a window over the array's, whose array "ga" hides the
    // global's first two occurrences.
    void joining_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        const std::string text = pick(3) == 0 ? "g2" : "l2";
        const std::string array = pick(2) == 0 ? "fs" : "ga";
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(6)) + " step 1");
        lines->push_back(in + "{");
        if (pick(3) == 0) {
            lines->push_back(in + "  " + text + " = " + text + " ## \"k\" ## " + v + " ## \"=\" ## (" + v + " * " +
                             std::to_string(pick(4)) + ") ## \";\"");
        } else {
            lines->push_back(in + "  " + text + " = " + array + "[" + (pick(4) == 0 ? one_of(kSubscripts) : v) +
                             "] ## \"-\" ## " + v);
        }
        lines->push_back(in + "  l1 = l1 + @length(" + text + ")");
        if (pick(3) != 0) lines->push_back(in + "  " + array + "[" + v + (pick(3) == 0 ? " + 1" : "") + "] = " + text);
        if (pick(2) == 0) {
            lines->push_back(in + "  l1 = l1 + @length(" + array + "[" + (pick(4) == 0 ? one_of(kSubscripts) : v) +
                             "])" + (pick(3) == 0 ? " * 2" : ""));
        }
        if (pick(2) == 0) {
            // The text split by characters.
            static const char* const kCutOrders[] = {"==", "==", "!=", "<", ">="};
            lines->push_back(in + "  if " + text + "(" + v + ", 1) " + one_of(kCutOrders) + " \"-\"");
            lines->push_back(in + "    gout = gout ## \"+\" ## " + text + "(" + v + " + 1, 2)");
            lines->push_back(in + "  l2 = " + text + "(" + v + (pick(3) == 0 ? "" : pick(2) == 0 ? ", 1" : ", 2") + ")");
            if (pick(2) == 0) {
                // The cut compared with a string, and joined on.
                static const char* const kOrders[] = {"==", "!=", "<", ">", "<=", ">="};
                static const char* const kCuts[] = {"\"-\"", "\"k\"", "\"5\"", "\"\"", "\"k1\"", "\"=\""};
                const std::string order = one_of(kOrders);
                const std::string cut = one_of(kCuts);
                lines->push_back(in + "  if " + (pick(2) == 0 ? "l2 " + order + " " + cut : cut + " " + order + " l2"));
                lines->push_back(in + "    gout = gout ## \"<\" ## l2");
                lines->push_back(in + "  else");
                lines->push_back(in + "    gout = gout ## l2");
            }
        }
        if (pick(4) == 0) {
            lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
            lines->push_back(in + "    gout = gout ## open_fa(" + std::to_string(1 + pick(2)) + ")");
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";f\" ## l1 ## \",\" ## " + text);
    }

    // A piece of a text joined into an item by item_join_loop: strings,
    // names' texts (a local, a global, a counter), numbers of whole,
    // fractional and truth values, another item, a substring of a local or
    // a global (past its end, from 0 now and then). Plain: only pieces
    // that join as they are (texts, whole numbers, locals and their cuts,
    // globals).
    std::string join_piece(const std::string& v, bool plain) {
        if (plain) {
            static const char* const kPlain[] = {"\"k\"", "V", "(V * 3)", "c6", "l2(V + 1)", "c6(1, 2)", "l2(2, V)",
                                                 "\"=\"", "l2", "g2", "g1"};
            std::string text = one_of(kPlain);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        }
        switch (pick(14)) {
            case 12:
            case 13: {
                static const char* const kStarts[] = {"1", "2", "V", "V + 1", "0", "9"};
                static const char* const kLengths[] = {"", ", 1", ", 2", ", 0", ", V", ", -1"};
                static const char* const kNames[] = {"l2", "c6", "l2", "g2", "l1"};
                std::string text = std::string(one_of(kNames)) + "(" + one_of(kStarts) + one_of(kLengths) + ")";
                for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
                return text;
            }
            case 0:
            case 1: return text();
            case 2:
            case 3: return v;
            case 4: return "(" + v + " * " + std::to_string(pick(4)) + ")";
            case 5: return "(" + v + " - 3)";
            case 6: return pick(2) == 0 ? "c6" : "l2";
            case 7: {
                static const char* const kNames[] = {"g2", "l1", "g1"};
                return one_of(kNames);
            }
            case 8: return pick(2) == 0 ? "(" + v + " / 2)" : "(" + v + " < 2)";
            case 9: return std::to_string(pick(3) == 0 ? 1000000 : pick(10));
            case 10: return "c5[" + std::to_string(1 + pick(4)) + "]";
            default: return """ + std::string(1, static_cast<char>('a' + pick(26))) + """;
        }
    }

    // A loop that joins strings, names' texts and numbers straight into
    // items of an array (the window's, five occurrences of which two shown;
    // the global one, hidden in part by a window's array of its name at
    // times; a local one of six bytes an item, which cuts longer texts),
    // under subscripts within and past its bounds, and reads them back
    // (joined with other pieces into names too);
    // now and then a window opened in a round hides the globals g1 and ga
    // from then on.
    void item_join_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        static const char* const kArrays[] = {"fs", "ga", "ga", "c5", "c5"};
        const std::string array = one_of(kArrays);
        lines->push_back(in + "vars c5[4](6), c6");
        lines->push_back(in + "c6 = " + (pick(2) == 0 ? text() : number()));
        static const char* const kItemSubscripts[] = {"V", "V", "V + 1", "(V & 3) + 1", "1", "4", "5",
                                                      "0", "1 / 2", "c6", "V - 1", "-1"};
        auto subscript = [&]() {
            std::string text = one_of(kItemSubscripts);
            for (size_t at = text.find('V'); at != std::string::npos; at = text.find('V')) text.replace(at, 1, v);
            return text;
        };
        lines->push_back(in + "for " + v + " = " + std::to_string(pick(3)) + " while " + v + " <= " +
                         std::to_string(2 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        const int stores = 1 + pick(3);
        // From a round on, a window whose field "g1" hides the global (and
        // whose array "ga" the global array) over the others.
        const int hiding = pick(3) == 0 ? pick(stores + 1) : -1;
        for (int k = 0; k < stores; ++k) {
            if (k == hiding) {
                lines->push_back(in + "  if " + v + " == " + std::to_string(1 + pick(3)));
                lines->push_back(in + "    gout = gout ## open_fa(2)");
            }
            const bool plain = pick(2) == 0;
            std::string value = join_piece(v, plain);
            if (pick(8) == 0) {
                value = text();   // a lone string
            } else {
                for (int more = 1 + pick(3); more > 0; --more) value += " ## " + join_piece(v, plain);
            }
            lines->push_back(in + "  " + array + "[" + subscript() + "] = " + value);
        }
        if (pick(2) == 0) {
            // An item joined with other pieces into a name.
            static const char* const kTargets[] = {"l2", "c6", "g2"};
            std::string value = array + "[" + subscript() + "]";
            for (int more = 1 + pick(2); more > 0; --more) {
                value = pick(2) == 0 ? value + " ## " + join_piece(v, pick(2) == 0) : join_piece(v, false) + " ## " + value;
            }
            lines->push_back(in + "  " + one_of(kTargets) + " = " + value);
        }
        if (pick(2) == 0) lines->push_back(in + "  l1 = l1 + @length(" + array + "[" + subscript() + "])");
        if (pick(3) == 0) lines->push_back(in + "  gout = gout ## \",\" ## " + array + "[" + subscript() + "]");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";J\" ## " + array + "[1] ## \"/\" ## " + array + "[2] ## \"/\" ## " +
                         array + "[3] ## \"/\" ## " + array + "[4] ## \"/\" ## l1 ## \"/\" ## c6");
    }

    // A loop that cuts texts at starts and lengths of any expression (the
    // counter, lengths of the texts, fractions, starts of 0 and below and
    // lengths below 0 now and then, starts and lengths past the end) and
    // joins the cuts with strings, names, lengths, numbers (whole,
    // fractional, truths, past 2^31) and items into names of several sizes,
    // items of the window's array, the global one and a local one of
    // five-byte items, the window's field and the global text; the cuts are
    // read back as numbers and compared now and then.
    void cut_join_loop(int from, const std::string& in, std::vector<std::string>* lines) {
        lines->push_back(in + "vars hd, hm(4), hs(12), hn, hu[4](5)");
        static const char* const kFirst[] = {"\"0\"", "\"0\"", "\"12\"", "\"x\"", "\"-\"", "\" \""};
        lines->push_back(in + "hs = " + text());
        lines->push_back(in + "hu[1] = " + text());
        static const char* const kCounts[] = {"2", "3", "6", "9"};
        lines->push_back(in + "for hn = " + std::to_string(1 + pick(2)) + " while hn <= " + one_of(kCounts) + " step 1");
        lines->push_back(in + "{");
        static const char* const kDays[] = {"(((hn * 7) & 31) + 1)", "hn",           "(hn / 4)", "(hn * 1000)",
                                            "(hn - 3)",              "(hn < 3)",     "(hn * 2147483647)", "hs"};
        lines->push_back(in + "  hd = " + one_of(kFirst) + " ## " + one_of(kDays));
        lines->push_back(in + "  hm = " + one_of(kFirst) + " ## " + one_of(kDays));
        const char* const names[] = {"hd", "hm", "hd", "hm", "hs", "l2", "g2", from >= 0 ? "a" : "hd"};
        auto name = [&]() { return std::string(names[pick(8)]); };
        auto cut = [&]() -> std::string {
            const std::string of = name();
            const std::string measured = pick(3) == 0 ? name() : of;
            // Starts and lengths that stay in range (hd and hm hold two
            // characters at least), and now and then one that does not.
            const bool two = measured == "hd" || measured == "hm";
            static const char* const kStarts[] = {"hn",           "1",          "2", "(hn & 3) + 1", "@length(M) + 1",
                                                  "@length(M) + hn", "hn * 2 - 1"};
            static const char* const kLengths[] = {", 2", ", 2", ", 1", "", ", 0", ", hn", ", @length(M)", ", 99"};
            static const char* const kWrong[] = {"@length(M) - 2", "hn - 1", "hn / 2", "0", "@length(M) - 5"};
            static const char* const kWrongLengths[] = {", @length(M) - 3", ", hn - 2", ", -1", ", 1 / 2"};
            std::string start = two && pick(2) == 0 ? "@length(M) - 1" : one_of(kStarts);
            std::string length = one_of(kLengths);
            if (pick(12) == 0) start = one_of(kWrong);
            if (pick(12) == 0) length = one_of(kWrongLengths);
            std::string text = of + "(" + start + length + ")";
            for (size_t at = text.find('M'); at != std::string::npos; at = text.find('M')) text.replace(at, 1, measured);
            return text;
        };
        auto piece = [&]() -> std::string {
            switch (pick(16)) {
                case 0: return "\".\"";
                case 1: return text();
                case 2: return name();
                case 3: return "(2000 + (hn & 15))";
                case 4: return "(hn / 3)";
                case 5: return "hn";
                case 6: return "hu[(hn & 3) + 1]";
                case 7: return "fs[hn + 1]";
                case 8: return "@length(" + name() + ")";
                case 9: return "(@length(" + name() + ") / 4)";
                default: return cut();
            }
        };
        auto join = [&]() {
            std::string value = cut();
            for (int more = 1 + pick(4); more > 0; --more) {
                value = pick(4) == 0 ? piece() + " ## " + value : value + " ## " + piece();
            }
            return value;
        };
        static const char* const kTargets[] = {"hs", "hs", "hd", "hm", "l2", "l2", "g2", "hu[(hn & 3) + 1]",
                                               "fs[hn + 1]", "ga[(hn & 3) + 1]", "fa"};
        const int statements = 1 + pick(4);
        for (int k = 0; k < statements; ++k) {
            switch (pick(10)) {
                case 0:
                    lines->push_back(in + "  if " + cut() + " " + one_of(kComparisons) + " " +
                                     (pick(2) == 0 ? cut() : "\"0\" ## hn"));
                    lines->push_back(in + "    l1 = l1 + 100");
                    break;
                case 1:
                    // Digits cut from the end, read back as a number.
                    lines->push_back(in + "  l1 = l1 + hd(@length(hd) - 1, 2)" + (pick(2) == 0 ? " * 2" : ""));
                    break;
                case 2: lines->push_back(in + "  l1 = l1 + @length(" + name() + ") + hn * 3"); break;
                case 3: lines->push_back(in + "  gout = gout ## \",\" ## " + join()); break;
                default: lines->push_back(in + "  " + one_of(kTargets) + " = " + join()); break;
            }
        }
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";h\" ## hs ## \"/\" ## hd ## \"/\" ## hm ## \"/\" ## hu[1] ## \"/\" ## "
                         "hu[2] ## \"/\" ## hu[3] ## \"/\" ## hu[4] ## \"/\" ## l1 ## \"/\" ## hn");
    }

    // A loop over a text's characters, forwards or backwards: each cut
    // joined onto a text before or after it (in place, with numbers and
    // the counter between), and digits read into a number that a comma
    // ends, over texts of digits and commas, empty fields, signs,
    // exponents, blanks and letters.
    void characters_loop(int from, const std::string& in, std::vector<std::string>* lines) {
        static const char* const kLines[] = {"\"12,7,305,44\"", "\"9,,10\"", "\"1e3,-0, 5\"", "\"\"", "\"abc\"",
                                             "\"2147483648,3\"", "\"007,1\"", "\"5 ,6\""};
        lines->push_back(in + "vars hr(20), hc, hk, hv, ht(16)");
        lines->push_back(in + "ht = " + (from >= 0 && pick(3) == 0 ? std::string("a") : std::string(one_of(kLines))));
        lines->push_back(in + "hr = " + (pick(3) == 0 ? text() : std::string("\"\"")));
        lines->push_back(in + "hv = 0");
        if (pick(2) == 0) {
            lines->push_back(in + "for hk = @length(ht) while hk >= " + (pick(4) == 0 ? "0" : "1") + " step -1");
        } else {
            lines->push_back(in + "for hk = 1 while hk <= @length(ht)" + (pick(4) == 0 ? " + 1" : "") + " step 1");
        }
        lines->push_back(in + "{");
        lines->push_back(in + "  hc = ht(hk, 1)");
        switch (pick(5)) {
            case 0: lines->push_back(in + "  hr = hr ## ht(hk, 1)"); break;
            case 1: lines->push_back(in + "  hr = ht(hk, 1) ## hr"); break;
            case 2: lines->push_back(in + "  hr = hr ## hc ## hk"); break;
            case 3: lines->push_back(in + "  hr = hr ## ht(hk, " + (pick(2) == 0 ? "2" : "hk") + ") ## \"|\""); break;
            default: lines->push_back(in + "  hr = hr ## ht(@length(ht) - hk + 1, 1) ## (hk / 2)"); break;
        }
        lines->push_back(in + "  if hc == \",\"");
        lines->push_back(in + "  {");
        lines->push_back(in + "    l1 = l1 + hv");
        lines->push_back(in + "    hv = 0");
        lines->push_back(in + "  }");
        lines->push_back(in + "  else");
        lines->push_back(in + "    hv = hv * 10 + hc");
        lines->push_back(in + "}");
        lines->push_back(in + "gout = gout ## \";r\" ## hr ## \"/\" ## hv ## \"/\" ## l1 ## \"/\" ## hk");
    }

    // A loop whose body of assignments of one operator between two operands
    // (and ifs) names more than eight variables, up to more than the
    // register rounds take.
    void many_variables_loop(const std::string& in, int loops, std::vector<std::string>* lines) {
        const std::string v = loops == 0 ? "i" : "j";
        const int count = 9 + pick(10);
        auto name = [&]() { return "v" + std::to_string(1 + pick(count)); };
        std::string declared = in + "vars v1";
        for (int k = 2; k <= count; ++k) declared += ", v" + std::to_string(k);
        lines->push_back(declared);
        for (int k = 1; k <= count; ++k) {
            lines->push_back(in + "v" + std::to_string(k) + " = " + (pick(6) == 0 ? one_of(kNumberTexts) : number()));
        }
        auto operand = [&]() -> std::string {
            switch (pick(6)) {
                case 0: return v;
                case 1: return std::to_string(pick(10));
                default: return name();
            }
        };
        lines->push_back(in + "for " + v + " = 1 while " + v + " <= " + std::to_string(1 + pick(5)) + " step 1");
        lines->push_back(in + "{");
        const int statements = 3 + pick(14);
        for (int k = 0; k < statements; ++k) {
            if (pick(5) == 0) {
                lines->push_back(in + "  if " + operand() + " " + one_of(kComparisons) + " " + operand());
                lines->push_back(in + "    " + name() + " = " + operand() + " " + one_of(kArithmetic) + " " + operand());
            } else {
                lines->push_back(in + "  " + name() + " = " + operand() + " " + one_of(kArithmetic) + " " + operand());
            }
        }
        lines->push_back(in + "}");
        std::string shown = in + "gout = gout ## \";v\"";
        for (int k = 1; k <= count; ++k) shown += " ## \",\" ## v" + std::to_string(k);
        lines->push_back(shown);
    }

    std::mt19937 rng_;
};

// The source with " :e" after every statement text that takes one: every
// line but headers, braces, else, break, next and cat (whose list of values
// would take the blank that the expansion leaves).
std::string expanded_source(const std::vector<std::string>& lines, bool expanded) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        const size_t first = line.find_first_not_of(' ');
        const std::string word = line.substr(first, line.find(' ', first) - first);
        const bool takes = word != "global" && word != "proc" && word != "string" && word != "double" && word != "{" &&
                           word != "}" && word != "else" && word != "break" && word != "next" && word != "cat";
        const bool else_if = word == "else" && line.find("else if") != std::string::npos;
        if (expanded && word == "for") {
            // The three parts of a for statement each.
            std::string part = line;
            part.insert(part.find(" while "), " :e");
            part.insert(part.find(" step "), " :e");
            out.resize(out.size() - line.size());
            out += part + " :e";
        } else if (expanded && (takes || else_if)) {
            out += " :e";
        }
        out += "\n";
    }
    return out;
}

// A report as both ways give it: the colon expansions and the blanks they
// leave at the end of a statement taken out.
std::string normal_report(std::string shown) {
    for (size_t at = shown.find(" :e"); at != std::string::npos; at = shown.find(" :e", at)) shown.erase(at, 3);
    std::string out;
    size_t start = 0;
    while (start < shown.size()) {
        size_t end = shown.find('\n', start);
        if (end == std::string::npos) end = shown.size();
        std::string line = shown.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

// open_fa(n), an installed function of the programs: opens a window with an
// empty field "fa" (with n 2, "g1", named as a global, and an array "ga" of
// two occurrences, named as the global array) over the others, which
// the harness closes after the call; 1, or 0 once three are open.
const ost_test::TempDir* g_open_dir = nullptr;
int g_opened_windows = 0;

int open_fa_window(int which) {
    if (g_open_dir == nullptr || g_opened_windows >= 3) return 0;
    const bool global_name = which == 2;
    ost_test::ScreenBuilder b(global_name ? "diffopeng" : "diffopen", 4, 40);
    b.field(global_name ? "g1" : "fa", 1, 1, 20);
    if (global_name) b.field("ga", 2, 1, 20).array(2);
    const std::string path = b.write(*g_open_dir, global_name ? "diffopeng.scr" : "diffopen.scr");
    if (sm_r_window(path.c_str(), 5, 5) != 0) return 0;
    ++g_opened_windows;
    return 1;
}

void close_opened_windows() {
    for (; g_opened_windows > 0; --g_opened_windows) sm_close_window();
}

class ZelDifferential : public ZelRunScreen {
public:
    // Runs the two modules through the changes of the world, one way; the
    // transcript of every value, field and report.
    std::string transcript(const std::string& first, const std::string& second) {
        std::string out;
        const std::string path = dir.write("diff", first);
        EXPECT_EQ(sm_zelpublic(path.c_str()), 0);
        // A call from a field's function: the context field's number and
        // occurrence (0 for a call without them).
        auto call = [&](const char* when, int field = 0, int occurrence = 0) {
            testing::internal::CaptureStderr();
            const std::string value = field == 0 ? szel("main") : zel_at(field, occurrence);
            const std::string shown = testing::internal::GetCapturedStderr();
            close_opened_windows();
            out += std::string(when) + ": " + value + "\n" + normal_report(shown);
            if (screen_open_) {
                out += "fa=" + field_text("fa") + " fs=";
                // The screen's own array with each occurrence's flags and the
                // occurrences in use (stores past its end grow it).
                for (int k = 1; k <= (top_open_ ? 3 : kArrayMaximum); ++k)
                    out += array_text(k) + (top_open_ ? "" : array_flags(k)) + ",";
                if (!top_open_) out += " in use " + std::to_string(sm_n_num_occurs("fs"));
                out += "\n";
            }
            if (block_open_) out += "bb=" + field_text("bb") + "\n";
        };
        call("alone");
        call("again");
        open_array_screen();
        call("with a field");
        // A window on top whose array stands at other field numbers.
        open_top_window();
        call("window on top");
        // From the top window's array at occurrences past and within its
        // array p2: "p2(" calls the procedure at 5 and is a substring of
        // p2's occurrence at 2, whichever way the calls came before.
        call("window on top, occurrence 5", kTopArrayField, 5);
        call("window on top, occurrence 2", kTopArrayField, 2);
        call("window on top, occurrence 5 again", kTopArrayField, 5);
        close_top_window();
        load_block_with("bb");
        block_open_ = true;
        call("with a block");
        // The module loaded again with other procedures of the same names.
        EXPECT_EQ(sm_zelunload(path.c_str()), 0);
        dir.write("diff", second);
        EXPECT_EQ(sm_zelpublic(path.c_str()), 0);
        call("reloaded");
        close_array_screen();
        call("field gone");
        unload_block();
        block_open_ = false;
        call("block gone");
        EXPECT_EQ(sm_zelunload(path.c_str()), 0);
        zel_globals_clear();
        zel_globals_init();
        return out;
    }

protected:
    void SetUp() override {
        ZelRunScreen::SetUp();
        g_open_dir = &dir;
        InstalledFunction entry{"open_fa", ufn_from(open_fa_window), 0, 0, 0, 0};
        int count = 1;
        sm_install(IK_PROTO_FUNCS, &entry, &count);
    }
    void TearDown() override {
        close_opened_windows();
        close_array_screen();
        int count = 0;
        sm_install(IK_PROTO_FUNCS, nullptr, &count);
        g_open_dir = nullptr;
        ZelRunScreen::TearDown();
    }

private:
    // A window with the field "fa" holding "41" and the scrolling array "fs"
    // of up to kArrayMaximum occurrences, five holding "3", "x", "", "007"
    // and "-1".
    static constexpr int kArrayMaximum = 7;
    void open_array_screen() {
        ost_test::ScreenBuilder b("diffscreen", 8, 80);
        b.field("fa", 1, 1, 20);
        b.field("fs", 2, 1, 20).array(2).scrolling(kArrayMaximum);
        const std::string path = b.write(dir, "diffscreen.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
        screen_open_ = true;
        ASSERT_EQ(sm_n_putfield("fa", "41"), 0);
        const char* const texts[] = {"3", "x", "", "007", "-1"};
        for (int k = 0; k < 5; ++k) ASSERT_GE(sm_i_putfield("fs", k + 1, texts[k]), 0);
    }
    void close_array_screen() {
        close_top_window();
        if (screen_open_) sm_close_window();
        screen_open_ = false;
    }
    // The field number of the top window's array "fs".
    static constexpr int kTopArrayField = 2;
    // A window with a field "top", the array "fs" of three elements and the
    // array "p2" of two, named as a procedure of the programs.
    void open_top_window() {
        ost_test::ScreenBuilder b("difftop", 8, 80);
        b.field("top", 1, 1, 10);
        b.field("fs", 2, 1, 20).array(3);
        b.field("p2", 2, 30, 10).array(2);
        const std::string path = b.write(dir, "difftop.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 3, 3), 0);
        top_open_ = true;
        ASSERT_EQ(sm_n_putfield("top", "7"), 0);
        const char* const texts[] = {"t1", "22", " 5"};
        for (int k = 0; k < 3; ++k) ASSERT_GE(sm_i_putfield("fs", k + 1, texts[k]), 0);
        ASSERT_GE(sm_i_putfield("p2", 1, "a1b2c3"), 0);
        ASSERT_GE(sm_i_putfield("p2", 2, "9876543"), 0);
    }
    // main called with a context field and occurrence, as a field's function
    // calls it; its text, or "(null)".
    static std::string zel_at(int field, int occurrence) {
        CalcValue value{};
        const bool called = zel_call_text("main", &value, 0, field, occurrence, 0, 0) == 0;
        const bool is_text = (calc_type(&value) & CALC_TEXT_TYPES) != 0 && value.v.text != nullptr;
        std::string out = called && is_text ? value.v.text : "(null)";
        calc_value_free(&value);
        return out;
    }
    void close_top_window() {
        if (top_open_) sm_close_window();
        top_open_ = false;
    }
    static std::string array_text(int k) {
        char text[256] = "";
        if (sm_i_getfield(text, "fs", k) < 0) return "(none)";
        return text;
    }
    // "/m" and "/v" for the modified and validated bits of occurrence k of "fs".
    static std::string array_flags(int k) {
        return std::string(sm_i_bitop("fs", k, BIT_TST, N_MDT) > 0 ? "/m" : "") +
               (sm_i_bitop("fs", k, BIT_TST, N_VALIDED) > 0 ? "/v" : "");
    }
    static std::string field_text(const char* name) {
        char text[256] = "";
        if (sm_n_getfield(text, name) < 0) return "(none)";
        return text;
    }
    bool screen_open_ = false;
    bool top_open_ = false;
    bool block_open_ = false;
};

unsigned env_number(const char* name, unsigned fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

TEST_F(ZelDifferential, CompiledRunsAgreeWithTheGeneralPath) {
    const unsigned seed = env_number("OST_ZEL_DIFF_SEED", kDefaultSeed);
    const int programs = static_cast<int>(env_number("OST_ZEL_DIFF_PROGRAMS", kDefaultPrograms));
    Generator generator(seed);
    const unsigned long numeric_before = zel_numeric_runs();
    for (int n = 0; n < programs; ++n) {
        const std::vector<std::string> first = generator.module_lines();
        const std::vector<std::string> second = generator.module_lines();
        SCOPED_TRACE("seed " + std::to_string(seed) + ", program " + std::to_string(n) + ":\n" +
                     expanded_source(first, false) + "---- loaded again as:\n" + expanded_source(second, false));
        const std::string compiled = transcript(expanded_source(first, false), expanded_source(second, false));
        const bool saved = zel_exec_code_arrays(false);
        const std::string general = transcript(expanded_source(first, true), expanded_source(second, true));
        zel_exec_code_arrays(saved);
        ASSERT_EQ(compiled, general);
    }
    // Some calls ran as numeric procedures.
    EXPECT_GT(zel_numeric_runs(), numeric_before);
}

}  // namespace
