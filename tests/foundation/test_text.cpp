// Text utilities: character classes, comparisons, table lookups and the parsers
// of command texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/oshooks.h"
#include "foundation/textutil.h"
#include "screens/options.h"
#include "sm_option.h"
#include "sm_text.h"

namespace {

// Sets an option for the lifetime of the object.
class OptionScope {
public:
    // sm_option returns the value it replaces, so one call both sets the option and saves what the
    // destructor needs.
    OptionScope(int option, int value) : option_(option), previous_(sm_option(option, value)) {}
    // Runs on every way out of the scope, including an ASSERT that returns early, so an option
    // cannot leak into the next test.
    ~OptionScope() { sm_option(option_, previous_); }

private:
    int option_;
    int previous_;
};

// The class functions promise only zero or nonzero, so the checks compare with 0 and not with 1.
TEST(TextClasses, ClassifyTheLowByte) {
    EXPECT_NE(sm_isalpha('q'), 0);
    EXPECT_EQ(sm_isalpha('1'), 0);
    EXPECT_NE(sm_isupper('Q'), 0);
    EXPECT_EQ(sm_isupper('q'), 0);
    EXPECT_NE(sm_islower('q'), 0);
    EXPECT_NE(sm_isalnum('7'), 0);
    EXPECT_EQ(sm_isalnum('_'), 0);
    EXPECT_NE(sm_ispunct('_'), 0);
    EXPECT_NE(sm_iscntrl('\x1b'), 0);
    EXPECT_NE(sm_isalpha(0x100 + 'A'), 0);   // only the low byte counts
    EXPECT_EQ(sm_tolower('A'), 'a');
    EXPECT_EQ(sm_toupper('a'), 'A');
    EXPECT_EQ(sm_tolower('1'), '1');
    EXPECT_EQ(sm_toupper(0x100 + 'b'), 'B');
    EXPECT_EQ(sm_toupper(-1), 0x9F);  // the low byte: y with diaeresis
}

// Bytes above 127 are classed and cased as the runtime's code page (1252) has
// them.
TEST(TextClasses, BytesAbove127FollowTheCodePage) {
    struct Case {
        int c;
        bool alpha, upper, lower;
        int to_lower, to_upper;
    };
    const Case cases[] = {
        {0xC9, true, true, false, 0xE9, 0xC9},   // E acute
        {0xE9, true, false, true, 0xE9, 0xC9},   // e acute
        {0x8A, true, true, false, 0x9A, 0x8A},   // S caron
        {0x9C, true, false, true, 0x9C, 0x8C},   // oe ligature
        {0xFF, true, false, true, 0xFF, 0x9F},   // y diaeresis
        {0xDF, true, false, true, 0xDF, 0xDF},   // sharp s has no capital here
        {0xB5, true, false, true, 0xB5, 0xB5},   // micro sign
        {0xD7, false, false, false, 0xD7, 0xD7}, // multiplication sign
        {0xF7, false, false, false, 0xF7, 0xF7}, // division sign
        {0xA9, false, false, false, 0xA9, 0xA9}, // copyright sign
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(sm_isalpha(c.c) != 0, c.alpha);
        // No row is a digit, so the alphanumeric answer has to agree with the alphabetic one.
        EXPECT_EQ(sm_isalnum(c.c) != 0, c.alpha);
        EXPECT_EQ(sm_isupper(c.c) != 0, c.upper);
        EXPECT_EQ(sm_islower(c.c) != 0, c.lower);
        EXPECT_EQ(sm_tolower(c.c), c.to_lower);
        EXPECT_EQ(sm_toupper(c.c), c.to_upper);
    }
    // Names compared without regard to case fold these letters too.
    EXPECT_EQ(txt_strnicmp("caf\xE9", "CAF\xC9", -1), 0);
}

// Reduces a comparison result to -1, 0 or 1, since only its sign is checked and not its size.
int sign_of(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// n is the number of characters to compare: -1 compares to the end and 0 compares nothing, so
// "abc" and "abd" are then equal.
struct CompareCase {
    const char* a;
    const char* b;
    int n;
    int sign;
};

TEST(TextCompare, CaselessComparison) {
    const CompareCase cases[] = {
        {"abc", "ABC", -1, 0},
        {"abc", "ABD", -1, -1},
        {"abcd", "ABCx", 3, 0},
        {"abc", "abd", 0, 0},
        {"", "", -1, 0},
        {"FORM1", "form1extra", -1, -1},
        // A text that goes on after the other has ended is greater, so that
        // names that only share a beginning never compare equal.
        {"Form1Extra", "FORM1", -1, 1},
        {"Form1Extra", "FORM1", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(sign_of(txt_strnicmp(c.a, c.b, c.n)), c.sign);
    }
}

// The first two checks rely on FCASE being nonzero on entry, which gives exact comparison; the
// scope object then switches to caseless for the rest of the test.
TEST(TextCompare, NameComparisonFollowsFcase) {
    EXPECT_NE(txt_name_cmp("Form1", "FORM1"), 0);
    EXPECT_EQ(txt_name_cmp("Form1", "Form1"), 0);
    OptionScope caseless(FCASE, 0);
    EXPECT_EQ(txt_name_cmp("Form1", "FORM1"), 0);
    EXPECT_NE(txt_name_cmp("Form1x", "FORM1"), 0);
    // Holds only when case is ignored: by byte value 'a' (97) would sort after 'B' (66).
    EXPECT_LT(txt_name_cmp("alpha", "BETA"), 0);
}

// The entry with a null name ends the table and is also what a failed lookup returns, so results
// can be read without a null check. "Two" and "two" differ only in case, to tell the exact search
// from the caseless one.
const SymbolEntry kTable[] = {{"ONE", 1}, {"Two", 2}, {"two", 22}, {"THREE", 3}, {nullptr, -1}};

TEST(TextTables, FindByNameAndValue) {
    EXPECT_EQ(sym_find_name("two", kTable)->value, 22);
    EXPECT_EQ(sym_find_name("TWO", kTable)->name, nullptr);
    EXPECT_EQ(sym_find_name(nullptr, kTable)->value, -1);
    // The caseless search takes the first match in table order, so "Two" with 2 wins over "two"
    // with 22.
    EXPECT_EQ(sym_find_name_nocase("TWO", kTable)->value, 2);
    EXPECT_EQ(sym_find_name_nocase("thr", kTable)->name, nullptr);
    EXPECT_EQ(sym_find_value(3, kTable)->name, std::string("THREE"));
    EXPECT_EQ(sym_find_value(7, kTable)->name, nullptr);
}

TEST(TextTables, IntCompareSortsAscending) {
    int numbers[] = {5, -2, 9, 0, 5};
    std::qsort(numbers, 5, sizeof(int), sym_int_compare);
    const int want[] = {-2, 0, 5, 5, 9};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(numbers[i], want[i]);
}

// The fraction is read past but not rounded: 12.75 gives 12 and the cursor stands after the 5.
// Leading blanks and a sign are accepted, and reading stops at the first character that is not
// part of the number.
TEST(TextParse, IntegersDropTheirFraction) {
    const char* text = "12.75 rest";
    const char* cursor = text;
    EXPECT_EQ(txt_parse_int(&cursor), 12);
    EXPECT_STREQ(cursor, " rest");
    cursor = "  -42,";
    EXPECT_EQ(txt_parse_int(&cursor), -42);
    EXPECT_STREQ(cursor, ",");
    cursor = "+7abc";
    EXPECT_EQ(txt_parse_int(&cursor), 7);
    EXPECT_STREQ(cursor, "abc");
}

TEST(TextParse, IntegerLists) {
    int values[5] = {};
    int signs[5] = {};
    const char* cursor = "(+2, -3, 4) tail";
    // Magnitude and sign are stored apart: "-3" gives 3 with sign -1, "+2" gives 2 with sign 1,
    // and the unsigned 4 has sign 0. This lets a caller tell "+2" from "2". The result is the
    // number of values.
    EXPECT_EQ(txt_parse_int_list(&cursor, values, signs, 1, 1, 5), 3);
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 3);
    EXPECT_EQ(values[2], 4);
    EXPECT_EQ(signs[0], 1);
    EXPECT_EQ(signs[1], -1);
    EXPECT_EQ(signs[2], 0);
    EXPECT_STREQ(cursor, " tail");

    // An opened parenthesis has to be closed, even though both numbers are readable.
    cursor = "(1, 2";
    EXPECT_EQ(txt_parse_int_list(&cursor, values, signs, 1, 1, 5), -1);
    cursor = "(1, 2, 3)";
    EXPECT_EQ(txt_parse_int_list(&cursor, values, signs, 1, 1, 2), -1);  // more than asked for
    // Without parentheses a surplus value is no error: reading stops after two and leaves ", 9"
    // for the caller, where the parenthesised list above fails.
    cursor = "7, 8, 9";
    EXPECT_EQ(txt_parse_int_list(&cursor, values, signs, 1, 1, 2), 2);
    EXPECT_STREQ(cursor, ", 9");
    cursor = "()";
    EXPECT_EQ(txt_parse_int_list(&cursor, values, signs, 1, 1, 5), 0);
}

// Leading blanks are not part of the length, so "  -3.5)" gives 4. What follows must end the
// number: a closing bracket or comma does, but "12a" gives 0, as does a sign or "0x" without
// digits.
TEST(TextParse, NumberAndNameLengths) {
    const struct {
        const char* text;
        int want;
    } numbers[] = {
        {"12", 2}, {"  -3.5)", 4}, {"0x1F,", 4}, {"5}", 1}, {"1.", 2}, {".5", 2},
        {"12a", 0}, {"+", 0}, {"1.2.3", 0}, {"", 0}, {"0x", 0}, {"abc", 0},
    };
    for (const auto& c : numbers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(txt_number_length(c.text), c.want);
    }
    EXPECT_EQ(txt_number_length(nullptr), 0);
    EXPECT_EQ(txt_name_length("abc def"), 3);
    // Dot, underscore and dollar sign belong to a name, so the seven characters before the
    // parenthesis count; a digit cannot begin one.
    EXPECT_EQ(txt_name_length("a.b_c$d(x"), 7);
    EXPECT_EQ(txt_name_length("9abc"), 0);
    EXPECT_EQ(txt_name_length(""), 0);
}

struct DesignationCase {
    const char* text;
    int want;
    const char* buffer;  // null: not checked
    const char* rest;    // null: not checked
};

// The last argument, 5, is the current number that signed forms start from: "#+2" gives 7, "#-2"
// gives 3, and "#-9" would give -4 and is refused. "#0" is refused as well. Names give 0, a name
// after "@" gives 254, and -1 means an error. The long name is cut to 31 characters, but the
// cursor still passes all of it.
TEST(TextParse, NamesAndNumbersOfDesignations) {
    const DesignationCase cases[] = {
        {"#+2", 7, "#+2", ""},
        {"#-2", 3, "#-2", ""},
        {"#0", -1, nullptr, nullptr},
        {"@name rest", 254, "@name", " rest"},
        {"#3x", -1, nullptr, nullptr},
        {"#3.x", -1, nullptr, nullptr},
        {"  #3,", 3, "#3", ","},
        {"*", 0, "*", ""},
        {"field_1.x(2)", 0, "field_1.x", "(2)"},
        {"#-9", -1, nullptr, nullptr},
        {"#", -1, nullptr, nullptr},
        {"9abc", -1, nullptr, nullptr},
        {"@", -1, nullptr, nullptr},
        {"", -1, nullptr, nullptr},
        {"abcdefghijklmnopqrstuvwxyz0123456789 x", 0, "abcdefghijklmnopqrstuvwxyz01234", " x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[TXT_DESIGNATION_MAX + 1] = "unchanged";
        const char* cursor = c.text;
        EXPECT_EQ(txt_parse_name_or_number(&cursor, buffer, 5), c.want);
        if (c.buffer != nullptr) {
            EXPECT_STREQ(buffer, c.buffer);
        }
        if (c.rest != nullptr) {
            EXPECT_STREQ(cursor, c.rest);
        }
    }
}

// Numbers, absolute or relative, fail here because there is no window for them to refer to. Names
// and "*" are only copied and give 0, without a check that such a window exists.
TEST(TextParse, WindowDesignationsWithoutAnOpenScreen) {
    char buffer[TXT_WINDOW_NAME_MAX + 1];
    for (const char* text : {"#2", "#-1", "#+1", "", "(x"}) {
        SCOPED_TRACE(text);
        const char* cursor = text;
        EXPECT_EQ(txt_parse_window_ref(&cursor, buffer), -1);
    }
    const char* cursor = " * more";
    EXPECT_EQ(txt_parse_window_ref(&cursor, buffer), 0);
    EXPECT_STREQ(buffer, "*");
    EXPECT_STREQ(cursor, " more");
    cursor = "main_form.scr rest";
    EXPECT_EQ(txt_parse_window_ref(&cursor, buffer), 0);
    EXPECT_STREQ(buffer, "main_form.scr");
    EXPECT_STREQ(cursor, " rest");

    // Longer than the buffer allows: the copy is cut to TXT_WINDOW_NAME_MAX characters, while the
    // cursor moves past all 300 to the semicolon.
    std::string long_name(300, 'w');
    std::string text = long_name + ";";
    cursor = text.c_str();
    EXPECT_EQ(txt_parse_window_ref(&cursor, buffer), 0);
    EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(TXT_WINDOW_NAME_MAX));
    EXPECT_STREQ(cursor, ";");
}

// length limits the bytes copied and want is the returned length. The two can part: "123456" with
// a limit of 2 copies "12" but returns 6.
struct ValueCase {
    const char* what;
    const char* text;
    int length;
    int want;
    std::string copied;
    const char* rest;
};

// A value may stand in single, double or back quotes. A backslash is dropped only before an
// escapable character, so \: becomes a colon while \n stays as two characters. Quoted text cut to
// 3 returns 3, unlike a number, which returns its full length.
TEST(TextParse, ArgumentValues) {
    const ValueCase cases[] = {
        {"escaped quote", R"('it\'s' next)", 20, 4, "it's", " next"},
        {"other backslash stays", R"("a\nb")", 20, 4, R"(a\nb)", ""},
        {"escaped colon and backslash", R"(`x\:y\\z`)", 20, 5, R"(x:y\z)", ""},
        {"cut to the length", R"("abcdef",)", 3, 3, "abc", ","},
        {"empty quoted text", "''", 5, 0, "", ""},
        {"number", "  123.5 rest", 10, 5, "123.5", " rest"},
        {"number longer than the buffer", "123456)", 2, 6, "12", ")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char buffer[32];
        // The filler makes an unexpected terminator visible: the byte after the copied text must
        // still be '#'.
        std::memset(buffer, '#', sizeof buffer);
        const char* cursor = c.text;
        ASSERT_EQ(txt_parse_value_arg(&cursor, buffer, c.length, 1, 1), c.want);
        // Built from an explicit size because the buffer holds no terminator to stop at.
        EXPECT_EQ(std::string(buffer, c.copied.size()), c.copied);
        EXPECT_EQ(buffer[c.copied.size()], '#');  // no terminator is written
        EXPECT_STREQ(cursor, c.rest);
    }
    char buffer[8];
    const char* cursor = "'open";
    EXPECT_EQ(txt_parse_value_arg(&cursor, buffer, 8, 1, 1), -1);
    // The escaped quote is part of the text, so the closing quote is missing and the result is -1,
    // as for the open text above.
    cursor = R"('ends with an escaped quote\')";
    EXPECT_EQ(txt_parse_value_arg(&cursor, buffer, 8, 1, 1), -1);
    EXPECT_TRUE(txt_is_escapable(':'));
    EXPECT_FALSE(txt_is_escapable('n'));
}

TEST(TextParse, NextWord) {
    char buffer[8];
    const char* cursor = "abc def";
    EXPECT_EQ(txt_next_word(&cursor, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_STREQ(cursor, " def");
    EXPECT_EQ(txt_next_word(&cursor, buffer, sizeof buffer), 0);  // no white space is skipped
    EXPECT_STREQ(buffer, "");
    cursor = "abcdef gh";
    // The size includes the terminator, so 3 leaves room for "ab". The rest of the word is skipped
    // and not left for the next call.
    EXPECT_EQ(txt_next_word(&cursor, buffer, 3), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_STREQ(cursor, " gh");
    cursor = "word";
    // With no buffer the result is 0, but the cursor still moves past the word.
    EXPECT_EQ(txt_next_word(&cursor, nullptr, 8), 0);
    EXPECT_STREQ(cursor, "");
}

struct StrtolCase {
    const char* text;
    int octal;
    long want;
    int base;
    const char* rest;
};

// 0x selects 16 and 0b selects 2; a leading 0 selects 8 only with OCTAL_SUPPORT on, so "017" is 15
// or 17. In "08" under octal the 8 is no digit, which leaves value 0 and rest "8". A blank after
// the sign ends the number, so "- 42" gives 0 with the sign used up.
TEST(TextParse, StrtolChoosesTheBaseByPrefix) {
    const StrtolCase cases[] = {
        {"0x1f", 0, 31, 16, ""},
        {"0b101", 0, 5, 2, ""},
        {"017", 1, 15, 8, ""},
        {"017", 0, 17, 10, ""},
        {"-42", 0, -42, 10, ""},
        {"- 42", 0, 0, 10, " 42"},
        {"  +9;", 0, 9, 10, ";"},
        {"08", 1, 0, 8, "8"},
        {"0", 0, 0, 10, ""},
        {"0XFFz", 0, 255, 16, "z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.octal ? " octal" : ""));
        OptionScope octal(OCTAL_SUPPORT, c.octal);
        const char* cursor = c.text;
        int base = -1;
        EXPECT_EQ(txt_strtol_base(&cursor, &base), c.want);
        EXPECT_EQ(base, c.base);
        EXPECT_STREQ(cursor, c.rest);
        cursor = c.text;
        // Base 0 asks txt_strtol to choose by prefix, so it has to agree with txt_strtol_base on
        // every row.
        EXPECT_EQ(txt_strtol(&cursor, 0), c.want);
    }
    const char* cursor = "ff";
    EXPECT_EQ(txt_strtol(&cursor, 16), 255);
    cursor = "0x1f";
    EXPECT_EQ(txt_strtol(&cursor, 16), 0);  // a given base takes no prefix
    EXPECT_STREQ(cursor, "x1f");
}

// The hook is called without any pointer of the test's own, so what it receives is kept in these
// variables.
int waited = -1;
int wait_operation = -1;

// data points to an int holding the time to wait; it is copied here because the pointer need not
// stay valid after the call.
int record_wait(int operation, int, void* data) {
    wait_operation = operation;
    waited = *static_cast<int*>(data);
    return 0;
}

TEST(TextSleep, WaitsThroughTheTerminalHook) {
    // -1 is not a time the test asks for, so finding it unchanged proves that the hook was not
    // called.
    waited = -1;
    OsDeviceHook previous = os_hooks.device;
    os_hooks.device = nullptr;
    scr_sleep_hook(1000);  // no hook: nothing happens
    EXPECT_EQ(waited, -1);
    os_hooks.device = record_wait;
    scr_sleep_hook(250);
    // Restored before the checks, so later tests find the terminal hook as it was.
    os_hooks.device = previous;
    EXPECT_EQ(wait_operation, 11);
    EXPECT_EQ(waited, 250);
}

}  // namespace
