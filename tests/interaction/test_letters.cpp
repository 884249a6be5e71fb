// Letter matching and the CUA cursor keys: typing a letter on a menu screen
// moves to the next item starting with it (or carrying it as its mnemonic);
// a list of texts is searched from a position on; BOLN, EOLN, LWRD, RWRD, BOFD
// and EOFD typed into a form put the cursor where the text starts and ends.
#include <string>
#include <vector>

#include "interaction/cuakeys.h"
#include "interaction/letters.h"
#include "interaction/scrollarray.h"
#include "props/attrlist.h"
#include "screens/occur.h"
#include "test_input_support.h"

namespace input_test {
namespace {

// Builds menu screens for the letter search and resets the state that search shares between tests:
// the match settings and the case folding option.
class LetterTest : public InputTest {
protected:
    // match_settings() gives access to the shared settings themselves, so assigning a fresh value
    // resets them for the next test.
    void TearDown() override {
        match_settings() = MatchSettings{};
        opt_set_direct(IN_MNUFOLD, opt_default(IN_MNUFOLD));
        InputTest::TearDown();
    }

    // A menu screen of text items in menu mode, the cursor on field `at`.
    ScreenRecord* menu(const std::vector<std::string>& items, int at, int mnemonic_item = 0, int mnemonic = 0) {
        ScreenBuilder b("menu", 24, 80);
        for (size_t k = 0; k < items.size(); ++k) {
            // Fields are numbered from 1 while items are indexed from 0, so item k becomes field k
            // + 1 on row k + 1.
            b.field("", static_cast<int>(k) + 1, 1, 8).input(INPUT_MENU);
            // The default of 0 matches no field, which leaves the menu without a mnemonic.
            if (static_cast<int>(k) + 1 == mnemonic_item) {
                // The mnemonic is stored as a position in the item's text counted from 0, not as a
                // letter: 1 stands for the x of "Exit".
                b.attr_bytes(ED_MNEMONIC, {static_cast<uint8_t>(mnemonic)});
            }
        }
        ScreenRecord* s = push(b);
        // The texts are written by field number, which needs the screen to be pushed first.
        for (size_t k = 0; k < items.size(); ++k) sm_putfield(static_cast<int>(k) + 1, items[k].c_str());
        s->flags |= SCR_MENU_MODE;
        sm_gofield(at);
        return s;
    }
};

TEST_F(LetterTest, MenuItemsByTheirFirstLetter) {
    menu({"Copy", "Close", "Open"}, 3);
    struct Case {
        const char* what;
        int key;
        int want;
        int want_field;
    };
    // The order matters, since each case starts from the field the one before left. From field 3,
    // 'c' wraps to Copy; 'o' goes to Open; 'C' wraps to Copy again; the next 'c' moves on to
    // Close; 'z' finds nothing and stays there. The result is 1 for a single match, -1 for several
    // and 0 for none.
    const Case cases[] = {
        {"the shared letter: the first of the two, several", 'c', -1, 1},
        {"then the other letter: its only item", 'o', 1, 3},
        {"the shared letter in the other case", 'C', -1, 1},
        {"from the first, the shared letter goes on to the second", 'c', -1, 2},
        {"a letter no item starts with", 'z', 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(match_letter_go(c.key), c.want);
        EXPECT_EQ(current_field(), c.want_field);
    }
    // Only searching leaves the cursor where it is.
    EXPECT_EQ(match_letter_find('o'), 1);
    // Open is field 3, yet the cursor is still on Close, where the table ended.
    EXPECT_EQ(current_field(), 2);
}

TEST_F(LetterTest, AnItemWithAMnemonicIsMatchedByIt) {
    // "Exit" has its mnemonic on the x.
    menu({"Save", "Exit", "Print"}, 1, 2, 1);
    // The mnemonic replaces the first letter rather than adding to it, so 'e' no longer finds
    // "Exit" and the cursor stays on "Save".
    EXPECT_EQ(match_letter_go('e'), 0);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(match_letter_go('x'), 1);
    EXPECT_EQ(current_field(), 2);
    // "Print" has no mnemonic and is still found by its first letter in the same menu.
    EXPECT_EQ(match_letter_go('p'), 1);
    EXPECT_EQ(current_field(), 3);
}

TEST_F(LetterTest, CaseModes) {
    menu({"apple", "Banana", "cherry"}, 3);
    struct Case {
        const char* what;
        int mode;
        int key;
        int want;
    };
    // Modes 2 and 4 drop letters of one case before comparing. In mode 4 "Banana" loses its B and
    // begins with a, as "apple" does, so 'a' finds two items (-1) and 'b' finds none. In mode 2
    // "cherry" has no letters left to compare.
    const Case cases[] = {
        {"exact: the other case does not match", 0, 'b', 0},
        {"exact: the same case matches", 0, 'B', 1},
        {"both cases", 1, 'A', 1},
        {"the option's default folds both ways too", 6, 'b', 1},
        {"mode 2: lower-case letters of the texts are skipped", 2, 'c', 0},
        {"mode 4: upper-case letters of the texts are skipped", 4, 'b', 0},
        {"mode 4: so Banana counts as starting with a", 4, 'a', -1},
    };
    // match_letter_find does not move the cursor, so these cases do not depend on each other, only
    // on the mode set here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opt_set_direct(IN_MNUFOLD, c.mode);
        EXPECT_EQ(match_letter_find(c.key), c.want);
    }
    // The compatible mode folds both ways whatever the setting.
    opt_set_direct(IN_MNUFOLD, 0);
    // With the option at 0, 'b' did not find "Banana" in the first case above; here it does, which
    // shows that the compatible mode overrides the option.
    opt_set_direct(IXO5_COMPATIBLE, 1);
    EXPECT_EQ(match_case_mode(), 6);
    EXPECT_EQ(match_letter_find('b'), 1);
}

TEST_F(LetterTest, ListsOfTexts) {
    const char* const texts[] = {"apple", "Banana", "  cherry", "avocado", "(1) one", "- dash"};
    struct Case {
        const char* what;
        int ch;
        int from;
        int want;
        int want_position;
    };
    // Positions count from 1, while the result is 0 for a match and -1 for none. From 2, 'a'
    // passes "Banana" and "  cherry" and stops at "avocado", 4. From 5, 'b' passes the last two
    // texts, wraps past "apple" and stops at 2. Without a match the position keeps its starting
    // value.
    const Case cases[] = {
        {"the position itself is looked at first", 'a', 1, 0, 1},
        {"from a later position", 'a', 2, 0, 4},
        {"wrapping after the last", 'b', 5, 0, 2},
        {"leading blanks are skipped", 'c', 1, 0, 3},
        {"a digit skips punctuation", '1', 1, 0, 5},
        {"a letter skips what is no letter", 'd', 1, 0, 6},
        {"nothing starts with it", 'z', 3, -1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The position goes in as the start and comes out as the place found, so each case needs
        // its own copy.
        int position = c.from;
        EXPECT_EQ(match_in_list(c.ch, &position, texts, 6), c.want);
        EXPECT_EQ(position, c.want_position);
    }
}

// ---- The CUA keys ----------------------------------------------------------------------

class CuaKeyTest : public InputTest {
protected:
    //   1 left     10
    //   2 right    10  right-justified
    //   3-5 list   10  an array of three elements
    //   6 last      4
    void build() {
        // The array takes the numbers 3 to 5 for its elements, which makes the field after it
        // number 6.
        ScreenBuilder b("cua", 24, 80);
        b.field("left", 1, 1, 10)
            .field("right", 2, 1, 10).protect(PROT_RTJUST)
            .field("list", 3, 1, 10).array(3)
            .field("last", 7, 1, 4);
        push(b);
    }
    // Puts the cursor on a data column, then runs the input loop with no keys queued, so that the
    // key under test begins from a settled position. It returns nothing because the ASSERT macros
    // need a void function.
    void start_at(int field, int column) {
        ASSERT_EQ(sm_off_gofield(field, column), 0);
        ASSERT_EQ(run({}).key, kEnd);
    }
    // Counts columns from 0 within the field's data, so a field of width 10 ends at column 9.
    int data_column() const { return fld_cursor_data_column(scr_current()->current_element->field); }
};

TEST_F(CuaKeyTest, LineStartAndEnd) {
    build();
    struct Case {
        const char* what;
        int field;
        const char* text;
        int start;
        int key;
        int want;
    };
    // EOLN goes to the column after the text if there is one: 3 for "abc", 6 for "ab  cd", but 9
    // when all ten columns are full. Right-justified "abc" fills columns 7 to 9, so BOLN stops on
    // the blank at 6.
    const Case cases[] = {
        {"EOLN, left-justified: after the text", 1, "abc", 0, EOLN, 3},
        {"EOLN, right-justified: the last column", 2, "abc", 7, EOLN, 9},
        {"EOLN, full: the last column", 1, "abcdefghij", 0, EOLN, 9},
        {"EOLN, blank: the first column", 1, "", 5, EOLN, 0},
        {"EOLN, inner blanks stay", 1, "ab  cd", 0, EOLN, 6},
        {"BOLN, left-justified: the first column", 1, "abc", 2, BOLN, 0},
        {"BOLN, right-justified: the blank before the text", 2, "abc", 9, BOLN, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        start_at(c.field, c.start);
        // kEnd is also what a run without keys gives, so the cursor key was used up inside the
        // loop and not returned to the caller.
        EXPECT_EQ(run({c.key}).key, kEnd);
        EXPECT_EQ(current_field(), c.field);
        EXPECT_EQ(data_column(), c.want);
    }
}

TEST_F(CuaKeyTest, WordsAcrossTheOccurrencesOfAnArray) {
    build();
    ASSERT_EQ(sm_putfield(3, "ab cd"), 0);
    ASSERT_EQ(sm_putfield(4, "ef gh"), 0);
    struct Case {
        const char* what;
        int field;
        int start;
        int key;
        int want_field;
        int want;
    };
    // In both texts the words start at columns 0 and 3 and the text ends at 5. Field 5 is left
    // empty, which is why RWRD from the last word of field 4 stops at column 5 instead of going
    // on.
    const Case cases[] = {
        {"RWRD inside the text", 3, 0, RWRD, 3, 3},
        {"RWRD on the last word goes on to the next occurrence", 3, 3, RWRD, 4, 0},
        {"RWRD on the last word of the last occurrence holding data: the line end", 4, 3, RWRD, 4, 5},
        {"LWRD at the start goes back to the previous occurrence's last word", 4, 0, LWRD, 3, 3},
        {"LWRD inside the text", 4, 4, LWRD, 4, 3},
        {"LWRD at the start of the first occurrence: the line start", 3, 0, LWRD, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start_at(c.field, c.start);
        EXPECT_EQ(run({c.key}).key, kEnd);
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(data_column(), c.want);
    }
}

TEST_F(CuaKeyTest, FirstAndLastOccurrenceHoldingData) {
    build();
    ASSERT_EQ(sm_putfield(3, "one"), 0);
    ASSERT_EQ(sm_putfield(4, "two"), 0);
    start_at(3, 1);
    // Goes to the end of "two" in field 4, passing over the empty third element.
    EXPECT_EQ(run({EOFD}).key, kEnd);
    EXPECT_EQ(current_field(), 4);
    EXPECT_EQ(data_column(), 3);
    EXPECT_EQ(run({BOFD}).key, kEnd);
    EXPECT_EQ(current_field(), 3);
    EXPECT_EQ(data_column(), 0);
}

TEST_F(CuaKeyTest, FirstAndLastOccurrenceOfAScrollingArray) {
    // A 5-element array of 30 occurrences, 12 of them holding data.
    ScreenBuilder b("cua", 24, 80);
    b.field("list", 1, 1, 10).array(5);
    ScreenRecord* s = push(b);
    // Gives the five-element field 30 occurrences. The test keeps the pointer to read first_shown,
    // the occurrence in the top element, after each scroll.
    ScrollArray* array = fld_scrolling_new(scr_field_of(s, 1), 30, 0, 0);
    ASSERT_NE(array, nullptr);
    for (int k = 1; k <= 12; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("item " + std::to_string(k)).c_str()), 0);
    start_at(1, 0);
    EXPECT_EQ(run({EOFD}).key, kEnd);
    // Occurrence 12 is shown in the last of five elements, so the top one holds 12 - 5 + 1 = 8.
    EXPECT_EQ(array->first_shown, 8);
    EXPECT_EQ(current_field(), 5);
    EXPECT_EQ(fld_elem_occurrence(s->current_element), 12);
    // "item 12" has seven characters, so its line end is column 7.
    EXPECT_EQ(data_column(), 7);
    EXPECT_EQ(run({BOFD}).key, kEnd);
    EXPECT_EQ(array->first_shown, 1);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(data_column(), 0);
    // RWRD on the last word of the last occurrence holding data: its line end.
    ASSERT_EQ(sm_o_off_gofield(1, 12, 5), 0);
    // The cursor was put on the "12" at column 5. Occurrence 13 exists but holds no data, so RWRD
    // goes to the line end instead of scrolling.
    EXPECT_EQ(run({RWRD}).key, kEnd);
    EXPECT_EQ(fld_elem_occurrence(s->current_element), 12);
    EXPECT_EQ(data_column(), 7);
    // LWRD at the start of the first shown occurrence goes back into the
    // occurrences above, scrolling to the one before.
    ASSERT_EQ(sm_o_off_gofield(1, 8, 0), 0);
    // Puts the cursor on the top element, so that going back a word has to scroll.
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(run({LWRD}).key, kEnd);
    EXPECT_EQ(fld_elem_occurrence(s->current_element), 7);
    // The last word of "item 7" starts at column 5.
    EXPECT_EQ(data_column(), 5);
}

}  // namespace
}  // namespace input_test
