// Expressions with subscripted names (a screen's array field, a local array
// of occurrences), read or assigned to, are compiled with the calculator's
// own reference, subscript and reduce steps. Each statement runs compiled
// and, with " :e" at its end (e a global that holds nothing), by the
// calculator's general path: both must give the same value, the same report
// and leave the same texts, over subscripts that are numbers, names holding
// texts that are and are not numbers, arithmetic, calls, other subscripted
// names, and occurrences past the array's end; texts of items compared with
// each other and copied. A second array has an amount edit, so that what a
// store writes into it is formatted by the edit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/fieldquery.h"
#include "sm_field.h"
#include "sm_window.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"

namespace {

using namespace zel_run_test;

class ZelSubscripts : public ZelRun {
protected:
    void SetUp() override {
        ZelRun::SetUp();
        ost_test::ScreenBuilder b("arrays", 12, 80);
        b.field("name", 1, 1, 20).array(3).scrolling(8);
        b.field("amt", 5, 1, 12).array(3).scrolling(8).attr_bytes(ATTR_CURRED, ost_test::amount_edit_data());
        const std::string path = b.write(dir, "arrays.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
    }
    // The array's texts before each run.
    static void fill() {
        const char* texts[] = {"ann", "bob", "cy", "dee", " ed", "7", "", "hal"};
        for (int k = 0; k < 8; ++k) ASSERT_GE(sm_i_putfield("name", k + 1, texts[k]), 0) << k;
        for (int k = 1; k <= 8; ++k) ASSERT_GE(sm_i_putfield("amt", k, ""), 0) << k;
    }
    // The texts of the eight occurrences of an array, each followed by ",".
    static std::string texts(const char* array) {
        std::string out;
        for (int k = 1; k <= 8; ++k) {
            char text[64] = "";
            sm_i_getfield(text, array, k);
            out += std::string(text) + ",";
        }
        return out;
    }
    void TearDown() override {
        sm_close_window();
        ZelRun::TearDown();
    }

    // The value and the report of `statements` (lines) run with k as the
    // argument, compiled or by the general path, and the array's texts after;
    // the module's globals are e, ga[4] and those of `globals`.
    std::string run(const std::string& statements, const std::string& k, bool general, const std::string& globals = "") {
        fill();
        std::string lines;
        for (size_t start = 0; start <= statements.size();) {
            size_t end = statements.find('\n', start);
            if (end == std::string::npos) end = statements.size();
            lines += "  " + statements.substr(start, end - start) + (general ? " :e" : "") + "\n";
            start = end + 1;
        }
        publish("global e, ga[4]" + globals +
                    "\n"
                    "string proc run(k)\n"
                "  vars i, s(100), arr[4]\n"
                "  arr[1] = \"3\"\n"
                "  arr[2] = \"x\"\n"
                "  arr[3] = \" 2\"\n"
                "  i = 2\n" +
                    lines +
                    "  return s\n"
                    "proc bump(v)\n"
                    "  return v + 1\n",
                "subs");
        testing::internal::CaptureStderr();
        std::string out = szel(("run " + k).c_str());
        std::string shown = testing::internal::GetCapturedStderr();
        for (size_t at = shown.find(" :e"); at != std::string::npos; at = shown.find(" :e", at)) shown.erase(at, 3);
        zel_test::manager_reset();
        out += "|" + shown + "|" + texts("name");
        // The amount array's, when the statements name it.
        if (statements.find("amt") != std::string::npos) out += "|" + texts("amt");
        return out;
    }
};

TEST_F(ZelSubscripts, CompiledSubscriptsAgreeWithTheGeneralPath) {
    const std::vector<std::string> statements = {
        "s = name[i] ## \"-\" ## i",
        "s = name[k] ## \"/\" ## k",
        "s = name[i + 1] ## name[1]",
        "s = name[k * 2 - 1]",
        "s = arr[i] ## arr[1] ## arr[k]",
        "s = name[arr[1]] ## name[arr[3]]",
        "s = name[bump(i)] ## bump(name[6])",
        "s = name[i] + 1",
        "s = name[6] * k",
        "s = name[k] == \"bob\"",
        "s = name[k] ## (name[i] ## \"!\")",
        "name[k] = \"z\" ## i",
        "name[i + 1] = name[k] ## k",
        "arr[k] = name[i]\ns = arr[1] ## arr[2] ## arr[3] ## arr[4]",
        "name[bump(i)] = bump(k)",
        "name[arr[1]] = k * 2",
        "name[k] = \"\"",
        // Subscripts of a number whose digits are not written yet.
        "i = k * 1\ns = name[i] ## \"/\" ## i",
        "i = k - 1\nname[i] = i ## name[i + 1]",
        "i = k * 1000000000\ns = name[i] ## i",
        // Signed number literals: a signed subscript counts from the
        // context's occurrence.
        "s = name[-1] ## name[i - -1]",
        "name[k - -1] = -5",
        // A name's text stored into an item: a text that reads as a number is
        // stored as that number (formatted by an amount edit).
        "s = k\nname[i] = s",
        "s = \"007\" ## k\nname[k] = s\ns = \" \" ## k\nname[i] = s",
        "s = k\namt[i] = s",
        "s = name[k] ## k\namt[k] = s\nname[i] = s",
        "i = k * 1\ns = name[i]\namt[i] = s",
        "s = \"\"\namt[i] = s\nname[i] = s",
        // The built-in's length of an item, on numbers and otherwise; of a
        // field's occurrence, a local's and a global's (past their ends too).
        "s = @length(arr[k]) + @length(arr[i]) * 10",
        "s = @length(name[k]) * 2 + @length(arr[k + 1])",
        "s = @length(arr[@length(arr[1]) + k])",
        "s = @length(arr[k]) ## @length(name[i])",
        "ga[1] = \"ab\"\nga[2] = k\nga[3] = \" x \"\nga[4] = \"\"\ns = @length(ga[k]) + @length(ga[i]) * 10",
        "ga[k] = \"v\" ## k\ns = ga[k] ## @length(ga[k]) ## ga[1]",
        "ga[i] = k * 3\ns = ga[i] + @length(ga[i]) + ga[k]",
        // Joins stored straight into items of a local and of a global: a
        // string, texts and numbers, texts that read as numbers, numbers
        // that are no whole numbers or truth values, texts longer than an
        // item, an empty text, in a loop.
        "arr[k] = \"v\" ## k ## \"-\" ## (k * 2)\ns = arr[1] ## \"/\" ## arr[2] ## \"/\" ## arr[3] ## \"/\" ## arr[4]",
        "ga[i + k - 2] = \"\" ## k\ns = ga[1] ## \"/\" ## ga[2] ## \"/\" ## (ga[2] + 1)",
        "arr[1] = \"abc\"\narr[2] = \"007\"\ns = arr[1] ## arr[2] ## (arr[2] + 1)",
        "arr[k] = i ## (k / 2) ## (k < 2)\ns = arr[k] ## \"/\" ## arr[1]",
        "arr[k] = \"\" ## \"\"\ns = arr[1] ## \"/\" ## @length(arr[k]) ## arr[3]",
        "s = \"0123456789012345678901234567890123456789\" ## k\nga[k] = s ## s ## s ## s ## s ## s ## s ## s\n"
        "s = @length(ga[k]) ## ga[k](250)",
        "for i = 1 while i <= 4 step 1\n  ga[i] = \"v\" ## i ## \"=\" ## (i * k)\n"
        "s = ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4]",
        "for i = 1 while i <= 4 step 1\n  arr[5 - i] = arr[i] ## i\ns = arr[1] ## \"/\" ## arr[2] ## \"/\" ## arr[4]",
        // Substrings among the pieces, into a local's item and a field's.
        "s = \"abcdef\" ## k\narr[k] = s(2, 3) ## \"-\" ## s(k) ## s(i, k) ## i\ns = arr[k] ## \"/\" ## arr[1]",
        "s = \"xy\" ## k\nname[k] = s(2) ## name[1] ## (k * 2)\ns = name[k]",
        // Items joined with numbers and substrings into a name: of a local,
        // of a global, of a field (which the general steps read), numbers
        // that are no whole numbers, the name itself among the pieces.
        "ga[k] = \"w\" ## k\ns = ga[k] ## (k * 2) ## arr[i]",
        "s = arr[k] ## (i * 3) ## name[i]",
        "s = \"ab\" ## k\ns = s(2) ## arr[1] ## (k - 1) ## s",
        "s = (k / 2) ## arr[k] ## (k < 2)",
        "for i = 1 while i <= 4 step 1\n  s = s ## arr[i] ## (i * 2)",
        "s = name[k + 5] ## (k * 2) ## name[i]",
        "for i = 1 while i <= 3 step 1\n  s = s ## name[i] ## (i * 2)",
    };
    const std::vector<std::string> arguments = {"1", "2", "3", "4", "8", "9", "0", "-1", "abc", "007", "\" 2\"", "1e0",
                                                "\"\"", "2147483648", "\"3.0\"", "\"12345678901\""};
    for (const std::string& statement : statements) {
        for (const std::string& k : arguments) {
            SCOPED_TRACE(statement + " with k = " + k);
            EXPECT_EQ(run(statement, k, false), run(statement, k, true));
        }
    }
}

// What some of them give, so that both ways cannot agree on a wrong value.
TEST_F(ZelSubscripts, SubscriptsGiveTheirOccurrences) {
    struct Case {
        const char* statement;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"s = name[i] ## \"-\" ## i", "1", "bob-2"},
        {"s = name[k] ## \"/\" ## k", "5", " ed/5"},
        {"s = name[i + 1] ## name[1]", "1", "cyann"},
        {"s = arr[i] ## arr[1] ## arr[k]", "3", "x3 2"},
        {"s = name[arr[1]] ## name[arr[3]]", "1", "cybob"},
        {"s = name[bump(i)] ## bump(name[6])", "1", "cy8"},
        {"s = name[k] ## (name[i] ## \"!\")", "8", "halbob!"},
        {"s = @length(arr[k]) + @length(arr[i]) * 10", "3", "12"},
        {"s = @length(name[k]) * 2 + @length(arr[k + 1])", "2", "8"},
        {"ga[1] = \"ab\"\nga[2] = k\nga[3] = \" x \"\nga[4] = \"\"\ns = @length(ga[k]) + @length(ga[i]) * 10", "3",
         "12"},
        {"ga[1] = \"ab\"\nga[2] = k\nga[3] = \" x \"\nga[4] = \"\"\ns = @length(ga[k]) + @length(ga[i]) * 10", "4",
         "10"},
        {"ga[k] = \"v\" ## k\ns = ga[k] ## @length(ga[k]) ## ga[1]", "1", "v12v1"},
        {"arr[k] = \"v\" ## k ## \"-\" ## (k * 2)\ns = arr[1] ## \"/\" ## arr[2] ## \"/\" ## arr[3] ## \"/\" ## arr[4]",
         "4", "3/x/ 2/v4-8"},
        {"arr[1] = \"abc\"\narr[2] = \"007\"\ns = arr[1] ## arr[2] ## (arr[2] + 1)", "1", "abc0078"},
        {"s = \"abcdef\" ## k\narr[k] = s(2, 3) ## \"-\" ## s(k) ## s(i, k) ## i\ns = arr[k] ## \"/\" ## arr[1]", "3",
         "bcd-cdef3bcd2/3"},
        {"for i = 1 while i <= 4 step 1\n  ga[i] = \"v\" ## i ## \"=\" ## (i * k)\n"
         "s = ga[1] ## \"/\" ## ga[2] ## \"/\" ## ga[3] ## \"/\" ## ga[4]",
         "3", "v1=3/v2=6/v3=9/v4=12"},
        {"ga[k] = \"w\" ## k\ns = ga[k] ## (k * 2) ## arr[i]", "3", "w36x"},
        {"s = \"ab\" ## k\ns = s(2) ## arr[1] ## (k - 1) ## s", "4", "b433ab4"},
        {"for i = 1 while i <= 4 step 1\n  s = s ## arr[i] ## (i * 2)", "1", "32x4 268"},
        {"s = name[k + 5] ## (k * 2) ## name[i]", "1", "72bob"},
        {"for i = 1 while i <= 3 step 1\n  s = s ## name[i] ## (i * 2)", "1", "ann2bob4cy6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string got = run(c.statement, c.k, false);
        EXPECT_EQ(got.substr(0, got.find('|')), c.want);
    }
    // Stores through subscripted targets.
    EXPECT_EQ(run("name[k] = \"z\" ## i", "4", false), "||ann,bob,cy,z2, ed,7,,hal,");
    EXPECT_EQ(run("name[bump(i)] = bump(k)", "6", false), "||ann,bob,7,dee, ed,7,,hal,");
    // A name's text that reads as a number is stored as the number; into the
    // amount array, as its edit formats it; past the array's end, not at all.
    EXPECT_EQ(run("s = \"007\"\nname[i] = s", "1", false), "7||ann,7,cy,dee, ed,7,,hal,");
    EXPECT_EQ(run("s = k\namt[i] = s", "\"1234.5\"", false),
              "1234.5||ann,bob,cy,dee, ed,7,,hal,|,    1,234.50,,,,,,,");
    EXPECT_EQ(run("s = \"x\" ## k\namt[i] = s", "5", false), "x5||ann,bob,cy,dee, ed,7,,hal,|,x5,,,,,,,");
    const std::string past = run("i = k * 1\ns = \"w\"\nname[i] = s", "9", false);
    EXPECT_NE(past.find("|ann,bob,cy,dee, ed,7,,hal,"), std::string::npos) << past;
    EXPECT_NE(past.find("name[i] =  <<< s"), std::string::npos) << past;
}

// Globals named in a join stored into an item, or in numbers stored into
// one: the global's text, where no field of its name hides it ("name" is
// the window's array, which comes before the global of that name).
TEST_F(ZelSubscripts, GlobalsInStoresIntoItemsAreReadWhereNothingHidesThem) {
    struct Case {
        const char* statement;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"gt = \"q\" ## k\narr[k] = gt ## \"/\" ## (k * 2) ## gt\ns = arr[k]", "3", "q3/6q3"},
        {"gt = k\nfor i = 1 while i <= 4 step 1\n  ga[i] = gt ## \":\" ## i ## ga[1]\ns = ga[1] ## \"/\" ## ga[4]", "7",
         "7:1/7:47:1"},
        {"gt = \"ab\"\nname[k] = gt(2) ## gt ## k\ns = name[k]", "2", "bab2"},
        {"gt = k\nga[i] = gt * 2 + i\ns = ga[i] ## \"/\" ## (ga[i] + gt)", "3", "8/11"},
        {"arr[k] = name ## \"/\" ## k ## name\ns = arr[k]", "2", "ann/2ann"},
        {"gt = 5\nfor i = 1 while i <= 3 step 1\n  name[i] = name ## gt ## i\ns = name[3]", "1", "ann5153"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string got = run(c.statement, c.k, false, ", gt, name");
        EXPECT_EQ(got.substr(0, got.find('|')), c.want);
        EXPECT_EQ(got, run(c.statement, c.k, true, ", gt, name"));
    }
}

// Two field texts compared (items with items, names and a field's items)
// are compared as strings where either reads as no number, else as
// numbers; an item's text copied into an item or a name is stored as the
// string it is where it reads as no number, else as the number.
TEST_F(ZelSubscripts, ComparedTextsAndCopiedItemsAgreeWithTheGeneralPath) {
    const std::vector<std::string> statements = {
        "s = arr[k] < arr[i]",
        "s = arr[k] >= arr[1]",
        "s = arr[i] != arr[k + 1]",
        "s = k\ns = s <= arr[k]",
        "s = arr[k] == name[i]",
        "arr[4] = \"10\"\ns = arr[4] > arr[k]",
        "arr[4] = k\ns = arr[1] == arr[4]",
        "if arr[k] > arr[i]\n  s = \"above\"",
        "if arr[(k & 3) + 1] < arr[i]\n  s = arr[k]",
        "s = k\nif s == arr[i]\n  s = \"same\"",
        "ga[1] = \"b\"\nga[2] = k\nif ga[2] < ga[1]\n  s = ga[2]",
        "arr[k] = arr[i]\ns = arr[1] ## \",\" ## arr[2] ## \",\" ## arr[3] ## \",\" ## arr[4]",
        "arr[k + 1] = arr[k]\ns = arr[1] ## \",\" ## arr[2] ## \",\" ## arr[3] ## \",\" ## arr[4]",
        "arr[1] = arr[k]\ns = arr[1] ## \",\" ## @length(arr[1])",
        "s = arr[k]\ns = s ## \",\" ## @length(s)",
        "s = \"x y\" ## k\narr[k] = s\ns = arr[k] ## \",\" ## arr[1]",
        "ga[k] = arr[2]\nga[1] = ga[k]\ns = ga[1] ## \",\" ## ga[k]",
        "s = arr[i]\narr[i] = arr[k]\narr[k] = s\ns = arr[1] ## \",\" ## arr[2] ## \",\" ## arr[3] ## \",\" ## arr[4]",
    };
    const std::vector<std::string> arguments = {"1", "2", "3", "4", "5", "0", "-1", "abc", "007", "\" 2\"", "1e0",
                                                "\"\"", "\"3.0\"", "\"x\"", "\"w z\""};
    for (const std::string& statement : statements) {
        for (const std::string& k : arguments) {
            SCOPED_TRACE(statement + " with k = " + k);
            EXPECT_EQ(run(statement, k, false), run(statement, k, true));
        }
    }
    // What some give, so that both ways cannot agree on a wrong answer:
    // "10" against "3" is a comparison of numbers, "10a" against "3" of
    // texts, and so is "" against "x".
    struct Case {
        const char* statement;
        const char* k;
        const char* want;
    };
    const Case cases[] = {
        {"arr[4] = \"10\"\ns = arr[4] > arr[k]", "1", "1"},
        {"arr[4] = \"10a\"\ns = arr[4] > arr[k]", "1", "0"},
        {"arr[4] = \"10\"\ns = arr[4] > arr[k]", "2", "0"},
        {"arr[1] = \"pear\"\narr[4] = \"apple\"\nif arr[4] < arr[1]\n  s = \"sorted\"", "1", "sorted"},
        {"s = k\nif s == arr[i]\n  s = \"same\"", "\"x\"", "same"},
        {"arr[4] = \"007\"\narr[1] = arr[4]\ns = arr[1]", "1", "7"},
        {"arr[k + 1] = arr[k]\ns = arr[1] ## \",\" ## arr[2] ## \",\" ## arr[3] ## \",\" ## arr[4]", "2",
         "3,x,x,"},
        {"s = arr[i]\narr[i] = arr[k]\narr[k] = s\ns = arr[1] ## \",\" ## arr[2] ## \",\" ## arr[3] ## \",\" ## arr[4]",
         "1", "x,3, 2,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        const std::string got = run(c.statement, c.k, false);
        EXPECT_EQ(got.substr(0, got.find('|')), c.want);
    }
}

// A place that found a global array finds it again while nothing of its
// name comes in between; a global declared again is another variable, and a
// local of the name hides the global from the calls that declare it.
TEST_F(ZelSubscripts, AGlobalArrayIsFoundAgainAfterEachChange) {
    publish("global ga[4]\n"
            "string proc rounds\n"
            "  vars j, s(60)\n"
            "  ga[2] = \"q\"\n"
            "  for j = 1 while j <= 4 step 1\n"
            "  {\n"
            "    if j == 2\n"
            "      global ga[4]\n"
            "    s = s ## @length(ga[2]) ## \":\" ## len(j) ## \",\"\n"
            "    ga[2] = \"xy\" ## j\n"
            "  }\n"
            "  return s\n"
            "proc len(j)\n"
            "  if j == 3\n"
            "    vars ga\n"
            "  ga[1] = \"abcdef\"\n"
            "  return @length(ga[1]) + @length(ga[2])\n",
            "globals");
    // Round 2 reads the new global's empty occurrence; round 3's call reads
    // its own local as ga[1] (one occurrence: ga[2] is none of its, and the
    // lookup goes on to the global's).
    EXPECT_EQ(szel("rounds"), "1:7,0:6,3:9,3:9,");
    zel_test::manager_reset();
}

}  // namespace
