// The local key handlers as a user meets them: keys typed through the scripted
// terminal into a form, read by sm_input, and the field's text and the cursor
// column that result. Typing, overtype and insert, erasing, a shifting field
// longer than its window, an edit mask with literal characters, character
// edits, right-justified and clear-on-input fields, and movement inside a
// field; then the handlers' own rules that need no form.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/checks.h"
#include "interaction/colours.h"
#include "interaction/dispflush.h"
#include "interaction/editmask.h"
#include "interaction/inputloop.h"
#include "interaction/keyhandler.h"
#include "interaction/selgroup.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/memform.h"
#include "screens/occur.h"
#include "screens/scropen.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "sm_window.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

//   line 1   1 name     8     plain
//   line 2   2 next     5     plain
//   line 3   3 digits   5     digits only
//   line 4   4 phone    8     edit mask (999)999
//   line 5   5 long     5     shifting, 12 characters
//   line 6   6 right    5     right-justified
//   line 7   7 clear    6     clear on input
//   line 8   8 stop     3     no auto-tab
//   line 9   9 answer   1     yes or no
//   line 10 10 alpha    4     letters only, upper case
//   line 11 11 last     4     plain
enum Field { NAME = 1, NEXT, DIGITS, PHONE, LONG, RIGHT, CLEAR, STOP, ANSWER, ALPHA, LAST };

std::string phone_mask() {
    char pairs[64];
    mask_compile(pairs, "(\\9\\9\\9)\\9\\9\\9");
    return pairs;
}

struct KeyCase {
    const char* what;
    int field;
    const char* start_text;
    int start_column;
    std::vector<int> keys;
    int want_field;
    const char* want_text;   // the value of the field typed into
    int want_column;         // the cursor column in the field that has the cursor
    int want_shift = 0;      // the shift offset of that field
};

std::vector<int> chars(const char* text) { return std::vector<int>(text, text + std::strlen(text)); }
std::vector<int> keys_of(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

const KeyCase kKeyCases[] = {
    {"typing into an empty field", NAME, "", 0, chars("abc"), NAME, "abc", 3},
    {"overtype replaces", NAME, "abcdef", 1, chars("XY"), NAME, "aXYdef", 3},
    {"insert mode opens the text", NAME, "abcdef", 1, keys_of({{INS}, chars("XY"), {INS}}), NAME, "aXYbcdef", 3},
    {"insert into a full field is refused", NAME, "abcdefgh", 1, keys_of({{INS}, chars("X"), {INS}}), NAME,
     "abcdefgh", 1},
    {"BKSP deletes before the cursor", NAME, "abcdef", 3, {BKSP}, NAME, "abdef", 2},
    {"BKSP at the first position does nothing", NAME, "abcdef", 0, {BKSP}, NAME, "abcdef", 0},
    {"DELE deletes under the cursor", NAME, "abcdef", 1, {DELE}, NAME, "acdef", 1},
    {"FERA clears from the cursor", NAME, "abcdef", 2, {FERA}, NAME, "ab", 2},
    {"the last character leaves the field", NEXT, "", 0, chars("abcde"), DIGITS, "abcde", 0},
    {"TAB leaves the field at once", NEXT, "ab", 1, {TAB}, DIGITS, "ab", 0},
    {"digits only takes digits", DIGITS, "", 0, chars("1a2"), DIGITS, "12", 2},
    {"the mask's literals are passed over", PHONE, "", 1, chars("5551"), PHONE, "5551", 6},
    {"BKSP over a literal", PHONE, "5551", 6, {BKSP}, PHONE, "555", 5},
    {"the mask refuses a letter", PHONE, "", 1, chars("5x"), PHONE, "5", 2},
    {"a shifting field shifts to show the cursor", LONG, "", 0, chars("abcdefg"), LONG, "abcdefg", 4, 3},
    {"BOLN shifts back to the start", LONG, "abcdefg", 7, {BOLN}, LONG, "abcdefg", 0, 0},
    {"EOLN goes to the end of the text", LONG, "abcdefg", 0, {EOLN}, LONG, "abcdefg", 4, 3},
    {"a right-justified field grows from the right", RIGHT, "", 4, chars("12"), RIGHT, "12", 4},
    {"a full right-justified field is left", RIGHT, "", 4, chars("12345"), CLEAR, "12345", 0},
    {"DELE at the end of a right-justified field", RIGHT, "  123", 4, {DELE}, RIGHT, "12", 4},
    {"no auto-tab at the end", STOP, "", 0, chars("abc"), STOP, "abc", 2},
    {"yes takes y and moves on", ANSWER, "", 0, chars("y"), ALPHA, "y", 0},
    {"a blank means no", ANSWER, "y", 0, chars(" "), ALPHA, "n", 0},
    {"yes or no refuses other letters", ANSWER, "y", 0, chars("q"), ANSWER, "y", 0},
    {"letters only, shown in upper case", ALPHA, "", 0, chars("ab1c"), ALPHA, "ABC", 3},
    {"word movement right", NAME, "ab cd ef", 0, {RWRD}, NAME, "ab cd ef", 3},
    {"word movement left", NAME, "ab cd ef", 7, {LWRD}, NAME, "ab cd ef", 6},
    {"line start", NAME, "ab cd ef", 5, {BOLN}, NAME, "ab cd ef", 0},
};

class KeyHandlerTest : public InputTest {
protected:
    void build() {
        ScreenBuilder b("keys", 24, 80);
        b.field("name", 1, 5, 8)
            .field("next", 2, 5, 5)
            .field("digits", 3, 5, 5).edit(EDIT_N_DIGIT)
            .field("phone", 4, 5, 8).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, phone_mask())
            .field("long", 5, 5, 5).shift(12, 1)
            .field("right", 6, 5, 5).protect(PROT_RTJUST)
            .field("clear", 7, 5, 6).edit(EDIT_CLRINP)
            .field("stop", 8, 5, 3).input(INPUT_NOTAB)
            .field("answer", 9, 5, 1).edit(EDIT_N_YES_NO)
            .field("alpha", 10, 5, 4).edit(EDIT_N_ALPHA).input(INPUT_UPPER)
            .field("last", 11, 5, 4);
        push(b);
    }

    // Puts the start text into the field and the cursor at a data column of it,
    // and lets entry processing settle.
    void start_at(int field, const char* text, int column) {
        ASSERT_EQ(sm_putfield(field, text), 0);
        ASSERT_EQ(sm_off_gofield(field, column), 0);
        ASSERT_EQ(run({}).key, kEnd);
        ASSERT_EQ(current_field(), field);
    }

    int shift_offset() const { return fld_shift_offset(scr_current()->current_element->field); }
};

TEST_F(KeyHandlerTest, KeySequences) {
    build();
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.what);
        start_at(c.field, c.start_text, c.start_column);
        EXPECT_EQ(run(c.keys).key, kEnd);
        EXPECT_EQ(value(c.field), c.want_text);
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(cursor_column(), c.want_column);
        EXPECT_EQ(shift_offset(), c.want_shift);
        if (inp_insert_mode() != 0) key_insert_toggle();
    }
}

TEST_F(KeyHandlerTest, ClearOnInputReplacesTheContents) {
    build();
    ASSERT_EQ(sm_putfield(CLEAR, "abcdef"), 0);
    start_at(RIGHT, "", 4);
    // Entering by TAB puts the cursor at the field's start with its contents selected.
    EXPECT_EQ(run({TAB}).key, kEnd);
    ASSERT_EQ(current_field(), CLEAR);
    EXPECT_EQ(run(chars("x")).key, kEnd);
    EXPECT_EQ(value(CLEAR), "x");
    EXPECT_EQ(cursor_column(), 1);
    // The next character types on as usual.
    EXPECT_EQ(run(chars("y")).key, kEnd);
    EXPECT_EQ(value(CLEAR), "xy");
}

TEST_F(KeyHandlerTest, RefusedCharactersRingOrShowTheirMessage) {
    build();
    start_at(DIGITS, "", 0);
    term_.clear_record();
    InputRun beep = run(chars("a"));
    EXPECT_EQ(beep.messages, "");
    EXPECT_EQ(value(DIGITS), "");

    opt_set_direct(CHAR_VAL_OPT, CHAR_MSG);
    InputRun message = run(chars("a"));
    EXPECT_EQ(message.messages, shown(SM_DIG_ERR));
    start_at(ANSWER, "", 0);
    EXPECT_EQ(run(chars("q")).messages, shown(SM_YN_ERR));
    start_at(ALPHA, "", 0);
    EXPECT_EQ(run(chars("7")).messages, shown(SM_LET_ERR));
    start_at(PHONE, "", 1);
    EXPECT_EQ(run(chars("x")).messages, shown(SM_DIG_ERR));
    EXPECT_EQ(value(PHONE), "");
}

TEST_F(KeyHandlerTest, EndCharacterOptionStopsAtAFullNoTabField) {
    build();
    opt_set_direct(IN_ENDCHAR, 1);
    start_at(STOP, "abc", 2);
    EXPECT_EQ(run(chars("x")).key, kEnd);
    EXPECT_EQ(value(STOP), "abc");
    EXPECT_EQ(cursor_column(), 2);
    // Without the option the character replaces the last one.
    opt_set_direct(IN_ENDCHAR, 0);
    EXPECT_EQ(run(chars("x")).key, kEnd);
    EXPECT_EQ(value(STOP), "abx");
    // Insert mode into a full field: refused under the option, else the
    // character overtypes.
    opt_set_direct(IN_ENDCHAR, 1);
    start_at(NAME, "abcdefgh", 1);
    EXPECT_EQ(run(keys_of({{INS}, chars("X"), {INS}})).key, kEnd);
    EXPECT_EQ(value(NAME), "abcdefgh");
    opt_set_direct(IN_ENDCHAR, 0);
    EXPECT_EQ(run(keys_of({{INS}, chars("X"), {INS}})).key, kEnd);
    EXPECT_EQ(value(NAME), "aXcdefgh");
    EXPECT_EQ(cursor_column(), 2);
    // A field that tabs out takes the character and moves on.
    opt_set_direct(IN_ENDCHAR, 1);
    start_at(NEXT, "abcde", 4);
    EXPECT_EQ(run(chars("x")).key, kEnd);
    EXPECT_EQ(value(NEXT), "abcdx");
    EXPECT_EQ(current_field(), DIGITS);
}

TEST_F(KeyHandlerTest, ProtectedOccurrencesRefuseEditing) {
    build();
    ASSERT_EQ(sm_putfield(LAST, "abcd"), 0);
    ASSERT_GE(sm_bitop(LAST, BIT_SET, N_EPROTECT), 0);
    ASSERT_GE(sm_bitop(LAST, BIT_SET, N_CPROTECT), 0);
    ASSERT_EQ(sm_off_gofield(LAST, 1), 0);
    ASSERT_EQ(run({}).key, kEnd);
    ASSERT_EQ(current_field(), LAST);
    EXPECT_EQ(run(keys_of({chars("x"), {DELE}, {BKSP}, {FERA}})).key, kEnd);
    EXPECT_EQ(value(LAST), "abcd");
}

TEST_F(KeyHandlerTest, ReturnEntryFieldsGiveAKey) {
    ScreenBuilder b("return", 24, 80);
    b.field("typed", 1, 5, 1).input(INPUT_BIT15)
        .field("keyed", 2, 5, 1).input(INPUT_BIT15).attr_bytes(ATTR_KEY, {XMIT >> 8, XMIT & 0xff})
        .field("held", 3, 5, 2).input(INPUT_BIT15 | INPUT_NOTAB)
        .field("other", 4, 5, 4);
    push(b);
    // Leaving the field returns the key that left it instead of moving on.
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(run(chars("k")).key, 'k');
    EXPECT_EQ(value(1), "k");
    EXPECT_EQ(current_field(), 1);
    // With a key attribute, that key.
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(run(chars("z")).key, XMIT);
    EXPECT_EQ(current_field(), 2);
    // A field that does not tab out gives the character at its last column.
    ASSERT_EQ(sm_gofield(3), 0);
    EXPECT_EQ(run(keys_of({chars("pq"), {TAB}})).key, 'q');
    EXPECT_EQ(current_field(), 3);
}

TEST_F(KeyHandlerTest, MenuItemsMoveAndActivate) {
    ScreenBuilder b("menu", 24, 80);
    b.field("", 1, 1, 6).input(INPUT_MENU).field("", 2, 1, 6).input(INPUT_MENU).field("", 3, 1, 6).input(INPUT_MENU);
    push(b);
    ASSERT_EQ(sm_putfield(1, "Open"), 0);
    ASSERT_EQ(sm_putfield(2, " Save"), 0);
    ASSERT_EQ(sm_putfield(3, "Quit"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    // Space moves to the next item, BKSP to the previous one.
    EXPECT_EQ(run({' '}, IN_MENU).key, kEnd);
    EXPECT_EQ(current_field(), 2);
    EXPECT_EQ(run({' '}, IN_MENU).key, kEnd);
    EXPECT_EQ(current_field(), 3);
    EXPECT_EQ(run({BKSP}, IN_MENU).key, kEnd);
    EXPECT_EQ(current_field(), 2);
    // NL activates the item: its key is the first non-blank character of its text.
    EXPECT_EQ(run({NL}, IN_MENU).key, 'S');
    EXPECT_EQ(value(2), " Save");
}

// MTGL is ignored while AUTO_TOGGLE is set; otherwise it switches menu mode and
// moves to a field that takes the cursor in the new mode, or switches back
// when there is none.
TEST_F(KeyHandlerTest, MenuToggleByOption) {
    struct Case {
        const char* what;
        bool with_menu_item;
        int auto_toggle;
        bool want_menu_mode;
        int want_field;
    };
    const Case cases[] = {
        {"ignored under AUTO_TOGGLE", true, 1, false, 1},
        {"switches to menu mode and goes to the item", true, 0, true, 2},
        {"no item: switches back", false, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("toggle", 24, 80);
        b.field("data", 1, 1, 6);
        if (c.with_menu_item) b.field("item", 3, 1, 6).input(INPUT_MENU);
        else b.field("more", 3, 1, 6);
        ScreenRecord* s = push(b);
        ASSERT_EQ(sm_putfield(2, "Open"), 0);
        opt_set_direct(AUTO_TOGGLE, c.auto_toggle);
        ASSERT_EQ(sm_gofield(1), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run({MTGL}).key, kEnd);
        EXPECT_EQ((s->flags & SCR_MENU_MODE) != 0, c.want_menu_mode);
        EXPECT_EQ(current_field(), c.want_field);
        stack_.pop();
    }
    opt_set_direct(AUTO_TOGGLE, opt_default(AUTO_TOGGLE));
}

// INSL and DELL insert and delete occurrences at the cursor's; on a protected
// occurrence only when the transaction manager's request hook allows it.
int g_allow_protected = 0;
std::vector<long> g_insdel_requests;
int answer_insdel(int request, long key, long field, long, void*) {
    if (request != 7) return 0;
    g_insdel_requests.push_back(key);
    g_insdel_requests.push_back(field);
    return g_allow_protected;
}

TEST_F(KeyHandlerTest, InsertAndDeleteOccurrencesAskForProtectedOnes) {
    struct Case {
        const char* what;
        bool protect;
        int allow;
        int key;
        const char* want[3];
        bool asked;
    };
    const Case cases[] = {
        {"INSL opens an occurrence at the cursor's", false, 0, INSL, {"a", "", "b"}, false},
        {"DELL takes the cursor's occurrence out", false, 0, DELL, {"a", "", ""}, false},
        {"INSL on a protected occurrence refused", true, 0, INSL, {"a", "b", ""}, true},
        {"INSL on a protected occurrence the hook allows", true, 1, INSL, {"a", "", "b"}, true},
        {"DELL on a protected occurrence refused", true, 0, DELL, {"a", "b", ""}, true},
        {"DELL on a protected occurrence the hook allows", true, 1, DELL, {"a", "", ""}, true},
    };
    const TmRequestHook saved = tm_request_hook;
    tm_request_hook = answer_insdel;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("rows", 24, 80);
        b.field("list", 1, 1, 6).array(3);
        push(b);
        // The last occurrence is left empty, so that an insert loses nothing.
        ASSERT_EQ(sm_putfield(1, "a"), 0);
        ASSERT_EQ(sm_putfield(2, "b"), 0);
        if (c.protect) {
            ASSERT_GE(sm_bitop(2, BIT_SET, N_EPROTECT), 0);
        }
        g_allow_protected = c.allow;
        g_insdel_requests.clear();
        ASSERT_EQ(sm_gofield(2), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run({c.key}).key, kEnd);
        for (int n = 1; n <= 3; ++n) EXPECT_EQ(value(n), c.want[n - 1]) << n;
        const std::vector<long> asked = c.asked ? std::vector<long>{c.key, 2} : std::vector<long>{};
        EXPECT_EQ(g_insdel_requests, asked);
        EXPECT_EQ(current_field(), 2);
        stack_.pop();
    }
    tm_request_hook = saved;
}

// ---- Rules that need no keys ------------------------------------------------------------

class KeyRulesTest : public InputTest {};

TEST_F(KeyRulesTest, TextEnd) {
    ScreenBuilder b("ends", 24, 80);
    b.field("left", 1, 1, 8).field("right", 2, 1, 8).protect(PROT_RTJUST);
    push(b);
    struct Case {
        const char* what;
        int field;
        const char* text;
        int offset;
        int want;
    };
    const Case cases[] = {
        {"blanks after the cursor: back to the text", 1, "abc", 6, 3},
        {"text after the cursor: stays", 1, "abc  d", 1, 1},
        {"empty field: the start", 1, "", 5, 0},
        {"right-justified, blanks before: forward to the text", 2, "abc", 1, 5},
        {"right-justified, text before: stays", 2, "a bc", 5, 5},
        {"right-justified, empty: the last column", 2, "", 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        EXPECT_EQ(inp_text_end(scr_element_of(scr_current(), c.field), c.offset), c.want);
    }
}

TEST_F(KeyRulesTest, SelectedOnEntry) {
    ScreenBuilder b("select", 24, 80);
    b.field("clear", 1, 1, 6).edit(EDIT_CLRINP)
        .field("null", 2, 1, 6).attr(ATTR_NULLFLD, "n-")
        .field("plain", 3, 1, 6)
        .field("button", 4, 1, 6).edit(EDIT_CLRINP).widget(WT_PUSH_BUTTON);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_putfield(1, "abc"), 0);
    ASSERT_EQ(sm_putfield(2, ""), 0);  // the null text
    ASSERT_EQ(sm_putfield(3, "abc"), 0);
    inp_select_flag_set();
    struct Case {
        const char* what;
        int field;
        int column;
        int want;
    };
    const Case cases[] = {
        {"clear on input at the first column", 1, 0, 1},
        {"clear on input inside the text", 1, 2, 0},
        {"a null field", 2, 3, 1},
        {"a plain field", 3, 0, 0},
        {"a push button", 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_off_gofield(c.field, c.column), 0);
        EXPECT_EQ(inp_field_select_on_entry(scr_element_of(s, c.field)), c.want);
    }
    // Another element than the current one never counts.
    EXPECT_EQ(inp_field_select_on_entry(scr_element_of(s, 1)), 0);
    inp_select_flag_clear();
    ASSERT_EQ(sm_off_gofield(1, 0), 0);
    EXPECT_EQ(inp_field_select_on_entry(scr_element_of(s, 1)), 0);
}

TEST_F(KeyRulesTest, SubmenuKeysOutsideSubmenus) {
    ScreenBuilder b("menu", 24, 80);
    b.field("item", 1, 1, 6).input(INPUT_MENU);
    ScreenRecord* s = push(b);
    ASSERT_EQ(sm_gofield(1), 0);
    // Outside menu mode the submenu keys are not the menu handler's.
    EXPECT_EQ(inp_submenu_key(DARR), KH_NOT_MINE);
    s->flags |= SCR_MENU_MODE;
    // With no submenu open RARR and LARR do nothing; DARR opens the item's
    // submenu, and an item without one closes nothing and answers 0.
    EXPECT_EQ(inp_submenu_key(RARR), KH_NOT_MINE);
    EXPECT_EQ(inp_submenu_key(LARR), KH_NOT_MINE);
    EXPECT_EQ(inp_submenu_key(UARR), KH_NOT_MINE);
    EXPECT_EQ(inp_submenu_key(DARR), KH_NOT_MINE);
    EXPECT_EQ(scr_current(), s);
}

// Submenus through the input loop, with submenus opened by key (option
// OP_SUBMENU 1) and kept open when the loop returns (IN_SUBMENU 1): RARR with none open opens none; DARR opens the item's
// submenu, a menu and a submenu with its first item current; LARR with one
// open closes it and moves to the previous item of the bar, whose submenu
// does not open by itself.
TEST_F(KeyRulesTest, SubmenusThroughTheInputLoop) {
    const std::vector<uint8_t> sub =
        ScreenBuilder("sub", 3, 12).border(WHITE).field("one", 0, 0, 8).input(INPUT_MENU).value(1, "One").bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    opt_set_direct(OP_SUBMENU, 1);
    opt_set_direct(IN_SUBMENU, 1);  // submenus stay open when the loop returns
    ScreenBuilder b("bar", 24, 40);
    b.field("plain", 1, 1, 6).input(INPUT_MENU).value(1, "Plain");
    b.field("opens", 1, 10, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub").value(1, "Opens");
    ScreenRecord* s = push(b);
    // The fixture's stack does not open screens; an open sets the submenu
    // state from the option.
    const int state_before = scr_submenu_state();
    scr_submenu_state() = opt_get(OP_SUBMENU);
    s->flags |= SCR_MENU_MODE;
    ASSERT_EQ(sm_gofield(2), 0);
    run({});
    ASSERT_EQ(scr_current(), s);
    opt_set_direct(IN_WRAP, OK_NOWRAP);
    run({RARR});
    EXPECT_EQ(scr_current(), s);
    EXPECT_EQ(current_field(), 2);
    run({DARR});
    ScreenRecord* opened = scr_current();
    ASSERT_NE(opened, s);
    EXPECT_EQ(opened->flags & (SCR_MENU_MODE | SCR_SUBMENU), SCR_MENU_MODE | SCR_SUBMENU);
    ASSERT_NE(opened->current_element, nullptr);
    EXPECT_EQ(opened->current_element->field_number, 1);
    run({LARR});
    EXPECT_EQ(scr_current(), s);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(s->flags & SCR_MENU_MODE, SCR_MENU_MODE);
    opt_set_direct(IN_WRAP, opt_default(IN_WRAP));
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    scr_submenu_state() = state_before;
    memform_clear();
}

// When sm_input returns in menu mode, the submenus opened meanwhile are
// closed unless IN_SUBMENU keeps them open.
TEST_F(KeyRulesTest, SubmenusCloseWhenTheLoopReturnsUnlessKeptOpen) {
    const std::vector<uint8_t> sub =
        ScreenBuilder("sub", 3, 12).border(WHITE).field("one", 0, 0, 8).input(INPUT_MENU).value(1, "One").bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    opt_set_direct(OP_SUBMENU, 1);
    const int state_before = scr_submenu_state();
    for (int keep : {0, 1}) {
        SCOPED_TRACE(keep != 0 ? "kept open" : "closed");
        opt_set_direct(IN_SUBMENU, keep);
        ScreenBuilder b("bar", 24, 40);
        b.field("opens", 1, 10, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub").value(1, "Opens");
        ScreenRecord* s = push(b);
        scr_submenu_state() = opt_get(OP_SUBMENU);
        s->flags |= SCR_MENU_MODE;
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(run({DARR}).key, kEnd);
        if (keep != 0) {
            ASSERT_NE(scr_current(), s);
            EXPECT_NE(scr_current()->flags & SCR_SUBMENU, 0u);
            sm_submenu_close();
        }
        EXPECT_EQ(scr_current(), s);
        stack_.pop();
    }
    scr_submenu_state() = state_before;
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    memform_clear();
}

// A submenu that entry processing opens as sm_input starts (submenus open on
// entering their item) is a menu whose first item is current.
TEST_F(KeyRulesTest, ASubmenuOpenedAsTheLoopStartsHasItsFirstItemCurrent) {
    const std::vector<uint8_t> sub = ScreenBuilder("sub", 4, 12)
                                         .border(WHITE)
                                         .field("one", 0, 0, 8).input(INPUT_MENU).value(1, "One")
                                         .field("two", 1, 0, 8).input(INPUT_MENU).value(1, "Two")
                                         .bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    // Windows open as at run time: one without a current field goes home.
    const ScrWindowHooks saved_hooks = scr_window_hooks();
    inp_hooks_install();
    opt_set_direct(OP_SUBMENU, 0);
    opt_set_direct(IN_SUBMENU, 1);
    const int state_before = scr_submenu_state();
    for (int auto_toggle : {1, 0}) {
        SCOPED_TRACE(auto_toggle != 0 ? "AUTO_TOGGLE on" : "AUTO_TOGGLE off");
        opt_set_direct(AUTO_TOGGLE, auto_toggle);
        ScreenBuilder b("bar", 24, 40);
        b.field("opens", 1, 10, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub").value(1, "Opens");
        ScreenRecord* s = push(b);
        scr_submenu_state() = opt_get(OP_SUBMENU);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ(run({}, IN_MENU).key, kEnd);
        ScreenRecord* opened = scr_current();
        ASSERT_NE(opened, s);
        EXPECT_EQ(opened->flags & (SCR_MENU_MODE | SCR_SUBMENU), SCR_MENU_MODE | SCR_SUBMENU);
        EXPECT_EQ(current_field(), 1);
        sm_submenu_close();
        ASSERT_EQ(scr_current(), s);
        stack_.pop();
    }
    scr_submenu_state() = state_before;
    scr_window_hooks() = saved_hooks;
    opt_set_direct(AUTO_TOGGLE, opt_default(AUTO_TOGGLE));
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    memform_clear();
}

// A submenu window raised over a window opened above it keeps that window
// shown as active beside it; lowering it again moves the mark back as for any
// window.
TEST_F(KeyRulesTest, ARaisedSubmenuLeavesTheWindowBelowItActive) {
    const std::vector<uint8_t> sub =
        ScreenBuilder("sub", 3, 12).field("one", 0, 0, 8).input(INPUT_MENU).value(1, "One").bytes();
    const std::vector<uint8_t> other = ScreenBuilder("other", 3, 12).field("o", 0, 0, 8).bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    ASSERT_EQ(memform_add("other", other.data(), static_cast<long>(other.size())), 0);
    // Opening windows moves the emphasis through the display's hooks.
    const ScrWindowHooks saved_hooks = scr_window_hooks();
    const auto saved_widget_hooks = scr_widget_hooks();
    dsp_hooks_install();
    opt_set_direct(OP_SUBMENU, 1);
    opt_set_direct(IN_SUBMENU, 1);
    opt_set_direct(EMPHASIS, 1);
    ScreenBuilder b("bar", 24, 40);
    b.field("opens", 1, 10, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "(3,10)sub").value(1, "Opens");
    ScreenRecord* s = push(b);
    const int state_before = scr_submenu_state();
    scr_submenu_state() = opt_get(OP_SUBMENU);
    s->flags |= SCR_MENU_MODE;
    ASSERT_EQ(sm_gofield(1), 0);
    run({DARR});
    ScreenRecord* submenu = scr_current();
    ASSERT_NE(submenu, s);
    ASSERT_NE(submenu->flags & SCR_SUBMENU, 0u);
    ASSERT_EQ(sm_r_window("other", 10, 20), 0);
    ScreenRecord* window = scr_current();
    EXPECT_NE(window->flags & SCR_EMPHASIS, 0u);
    EXPECT_EQ(submenu->flags & SCR_EMPHASIS, 0u);

    ASSERT_EQ(sm_wselect(1), 1);
    ASSERT_EQ(scr_current(), submenu);
    EXPECT_NE(submenu->flags & SCR_EMPHASIS, 0u);
    EXPECT_NE(window->flags & SCR_EMPHASIS, 0u);
    EXPECT_EQ(scr_is_emphasised(window), 1);

    ASSERT_EQ(sm_wdeselect(), 0);
    ASSERT_EQ(scr_current(), window);
    EXPECT_NE(window->flags & SCR_EMPHASIS, 0u);
    EXPECT_EQ(submenu->flags & SCR_EMPHASIS, 0u);

    sm_close_window();
    sm_submenu_close();
    ASSERT_EQ(scr_current(), s);
    opt_set_direct(EMPHASIS, opt_default(EMPHASIS));
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    scr_submenu_state() = state_before;
    scr_window_hooks() = saved_hooks;
    scr_widget_hooks() = saved_widget_hooks;
    memform_clear();
}

// A nested submenu that would open over the item that opened it moves left to
// end one column before the item; one that opens clear of it, and a first
// submenu, stay where their window text puts them.
TEST_F(KeyRulesTest, ANestedSubmenuMovesLeftOfItsItem) {
    struct Case {
        const char* what;
        const char* nested_text;
        bool moves;
    };
    const Case cases[] = {
        {"over the item", "(4,22)deep", true},
        {"clear of the item", "(4,60)deep", false},
    };
    // Windows take their position from the display's viewport setting.
    const ScrWindowHooks saved_hooks = scr_window_hooks();
    const auto saved_widget_hooks = scr_widget_hooks();
    dsp_hooks_install();
    opt_set_direct(OP_SUBMENU, 1);
    opt_set_direct(IN_SUBMENU, 1);
    ScreenBuilder b("bar", 24, 80);
    b.field("file", 1, 20, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "(3,20)sub").value(1, "File");
    ScreenRecord* s = push(b);
    const int state_before = scr_submenu_state();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> deep =
            ScreenBuilder("deep", 3, 8).field("d", 0, 0, 6).input(INPUT_MENU).value(1, "Deep").bytes();
        const std::vector<uint8_t> sub = ScreenBuilder("sub", 4, 14)
                                             .field("more", 0, 0, 10)
                                             .input(INPUT_MENU)
                                             .value(1, "More")
                                             .attr(ATTR_SUBMENU, c.nested_text)
                                             .bytes();
        memform_clear();
        ASSERT_EQ(memform_add("deep", deep.data(), static_cast<long>(deep.size())), 0);
        ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
        scr_submenu_state() = opt_get(OP_SUBMENU);
        s->flags |= SCR_MENU_MODE;
        ASSERT_EQ(sm_gofield(1), 0);
        run({DARR});
        ScreenRecord* first = scr_current();
        ASSERT_NE(first, s);
        EXPECT_EQ(first->column_offset, 19);  // a first submenu stays
        ASSERT_NE(first->current_element, nullptr);
        const int item_start = first->column_offset + first->current_element->column;
        run({RARR});
        ScreenRecord* nested = scr_current();
        ASSERT_NE(nested, first);
        EXPECT_EQ(nested->flags & (SCR_MENU_MODE | SCR_SUBMENU), SCR_MENU_MODE | SCR_SUBMENU);
        if (c.moves) {
            EXPECT_EQ(nested->column_offset + nested->columns, item_start - 1);
        } else {
            EXPECT_EQ(nested->column_offset, 59);
        }
        sm_submenu_close();
        ASSERT_EQ(scr_current(), s);
    }
    scr_submenu_state() = state_before;
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    scr_window_hooks() = saved_hooks;
    scr_widget_hooks() = saved_widget_hooks;
    memform_clear();
}

// Keys on scales: a horizontal scale of ten cells and a vertical one of six
// lines, both from 0 to 100 (a track step of 16 and of 49). Arrows of the
// scale's own direction move by one, the shift keys (horizontal) and page
// keys (vertical) by the step, BOLN and EOLN to the limits; keys of the other
// direction are left to the other handlers; an entry-protected scale keeps
// its value.
TEST_F(KeyRulesTest, ScaleKeys) {
    ScreenBuilder b("scales", 24, 80);
    b.field("h", 2, 10, 10).widget(WT_HSCALE).scale(0)
        .field("v", 4, 10, 3).widget(WT_VSCALE).scale(0, 6)
        .field("locked", 12, 10, 10).widget(WT_HSCALE).scale(0).protect(PROT_EPROTECT);
    push(b);
    struct Case {
        const char* what;
        int field;
        int key;
        const char* want;  // the value afterwards
    };
    const Case cases[] = {
        {"RARR adds one", 1, RARR, "51"},
        {"LARR takes one", 1, LARR, "49"},
        {"RSHF adds the step", 1, RSHF, "66"},
        {"LSHF takes the step", 1, LSHF, "34"},
        {"BOLN goes to the minimum", 1, BOLN, "0"},
        {"EOLN goes to the maximum", 1, EOLN, "100"},
        {"SPGU is not a horizontal scale's", 1, SPGU, "50"},
        {"UARR adds one to a vertical scale", 2, UARR, "51"},
        {"DARR takes one", 2, DARR, "49"},
        {"SPGU adds the step", 2, SPGU, "99"},
        {"SPGD takes the step", 2, SPGD, "1"},
        {"RARR is not a vertical scale's", 2, RARR, "50"},
        {"an entry-protected scale keeps its value", 3, RARR, "50"},
        {"FERA clears the scale", 1, FERA, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int n = 1; n <= 3; ++n) ASSERT_EQ(sm_putfield(n, "50"), 0);
        ASSERT_EQ(sm_gofield(c.field), 0);
        run({c.key});
        EXPECT_EQ(value(c.field), c.want);
    }
}

// Before a submenu opens, the opening screen scrolls to show the item that
// opens it, so that the submenu stands beside the item the user sees.
TEST_F(KeyRulesTest, OpeningASubmenuBringsItsItemIntoView) {
    const std::vector<uint8_t> sub = ScreenBuilder("sub", 3, 12).border(WHITE).field("one", 0, 0, 8).bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    ScreenBuilder b("long", 60, 40);
    b.field("top", 1, 1, 6).input(INPUT_MENU);
    b.field("deep", 40, 1, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub");
    ScreenRecord* s = push(b);
    sm_viewport(0, 0, 10, 40, 0, 0);
    ASSERT_EQ(sm_gofield(2), 0);
    ASSERT_EQ(s->view_first_line, 0);  // the item is still out of view
    s->flags |= SCR_MENU_MODE;
    EXPECT_EQ(inp_submenu_open(), 1);
    EXPECT_NE(scr_current(), s);
    EXPECT_LE(s->view_first_line, 40);
    EXPECT_GT(s->view_first_line + 10, 40);
    scr_close_top_window(1);
    EXPECT_EQ(scr_current(), s);
    memform_clear();
}

// The submenu hook hears each submenu window opened from an item, after the
// window is current; an item without a submenu opens none and tells nothing.
int g_submenus_opened = 0;
ScreenRecord* g_submenu_seen = nullptr;
int count_submenu(int operation) {
    if (operation == 0) ++g_submenus_opened;
    g_submenu_seen = scr_current();
    return 0;
}

TEST_F(KeyRulesTest, TheSubmenuHookHearsEachSubmenuOpened) {
    const std::vector<uint8_t> sub = ScreenBuilder("sub", 3, 12).border(WHITE).field("one", 0, 0, 8).bytes();
    memform_clear();
    ASSERT_EQ(memform_add("sub", sub.data(), static_cast<long>(sub.size())), 0);
    ScreenBuilder b("menu", 24, 40);
    b.field("plain", 1, 1, 6).input(INPUT_MENU);
    b.field("opens", 2, 1, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub");
    ScreenRecord* s = push(b);
    s->flags |= SCR_MENU_MODE;
    InstalledFunction observer{"submenus", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(count_submenu)), 0,
                               0, 0, 0};
    int one = 1;
    sm_install(IK_SUBMENU_OPENED, &observer, &one);
    g_submenus_opened = 0;
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(inp_submenu_open(), 0);
    EXPECT_EQ(g_submenus_opened, 0);
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(inp_submenu_open(), 1);
    EXPECT_EQ(g_submenus_opened, 1);
    EXPECT_NE(g_submenu_seen, s);
    EXPECT_EQ(g_submenu_seen, scr_current());
    // The opened window is a menu and a submenu.
    EXPECT_EQ(scr_current()->flags & (SCR_MENU_MODE | SCR_SUBMENU), SCR_MENU_MODE | SCR_SUBMENU);
    scr_close_top_window(1);
    // Emptied, the slot tells nothing more.
    int none = 0;
    sm_install(IK_SUBMENU_OPENED, nullptr, &none);
    ASSERT_EQ(sm_gofield(2), 0);
    EXPECT_EQ(inp_submenu_open(), 1);
    EXPECT_EQ(g_submenus_opened, 1);
    scr_close_top_window(1);
    memform_clear();
}

TEST_F(KeyRulesTest, SelectionHeldByThePresentationLayer) {
    ScreenBuilder b("selection", 24, 80);
    b.field("plain", 1, 1, 6).field("digits", 2, 1, 5).edit(EDIT_N_DIGIT).field("right", 3, 1, 6).protect(PROT_RTJUST);
    ScreenRecord* s = push(b);
    struct Case {
        const char* what;
        int field;
        const char* text;
        int start;
        int length;     // the selection the presentation layer reports, -1 none
        int removed;
        const char* after;  // the element's text
        int column;
    };
    const Case cases[] = {
        {"two characters", 1, "abcdef", 1, 2, 2, "adef  ", 1},
        {"past the end of the value", 1, "abcdef", 4, 9, 2, "abcd  ", 4},
        {"punctuation keeps its place", 2, "12/34", 0, 3, 2, "34/  ", 0},
        {"right-justified values close up from the left", 3, "abcdef", 2, 2, 2, "  abef", 2},
        {"no selection", 1, "abcdef", 0, -1, -1, "abcdef", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        ASSERT_EQ(sm_off_gofield(c.field, 0), 0);
        ost_test::ControlRecorder recorder;
        recorder.answer(CTL_SELECTION_GET, c.length);
        recorder.on_call([&](const ost_test::ControlCall& call) {
            if (call.operation == CTL_SELECTION_GET) *static_cast<int*>(call.data) = c.start;
        });
        ElementRecord* e = scr_element_of(s, c.field);
        EXPECT_EQ(inp_selection_delete(e), c.removed);
        EXPECT_EQ(std::string(e->text, static_cast<size_t>(e->field->length)), c.after);
        EXPECT_EQ(cursor_column(), c.column);
        // The selection is cleared once it was asked for and there was one.
        EXPECT_EQ(recorder.calls_of(CTL_SELECTION_CLEAR).size(), c.length >= 0 ? 1u : 0u);
    }
    // Without a presentation layer there is nothing to delete.
    EXPECT_EQ(inp_selection_delete(scr_element_of(s, 1)), 0);
}

// A character typed over a selection that the presentation layer holds: the
// field's character check decides before anything is deleted, so a refused
// character (a control character among them) leaves the value and the
// selection as they were (the bell), and an accepted one takes the
// selection's place.
TEST_F(KeyRulesTest, RefusedCharacterKeepsTheSelectedText) {
    ScreenBuilder b("refuse", 24, 80);
    b.field("qty", 1, 1, 6).edit(EDIT_N_DIGIT).field("name", 2, 1, 6).edit(EDIT_N_ALPHA).field("note", 3, 1, 6);
    ScreenRecord* s = push(b);
    struct Case {
        const char* what;
        int field;
        const char* text;
        int start;
        int length;  // the selection, from start
        int key;
        int result;
        const char* after;
        bool cleared;  // the selection was taken out
    };
    const Case cases[] = {
        {"a letter over selected digits", 1, "120", 0, 3, 'x', KH_REFUSED, "120   ", false},
        {"a digit over selected digits", 1, "120", 0, 3, '7', KH_HANDLED, "7     ", true},
        {"a letter over part of the digits", 1, "12345", 1, 2, 'x', KH_REFUSED, "12345 ", false},
        {"a digit over part of the digits", 1, "12345", 1, 2, '9', KH_HANDLED, "1945  ", true},
        {"a digit over selected letters", 2, "abc", 0, 2, '5', KH_REFUSED, "abc   ", false},
        {"Ctrl-C over selected text", 3, "abc", 0, 3, 0x03, KH_REFUSED, "abc   ", false},
        {"a delete character over part of the text", 3, "abc", 1, 1, 0x7F, KH_REFUSED, "abc   ", false},
        {"a letter over selected text", 3, "abc", 0, 3, 'X', KH_HANDLED, "X     ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(c.field, c.text), 0);
        ASSERT_EQ(sm_off_gofield(c.field, c.start + c.length), 0);
        ost_test::ControlRecorder recorder;
        recorder.answer(CTL_SELECTION_GET, c.length);
        recorder.on_call([&](const ost_test::ControlCall& call) {
            if (call.operation == CTL_SELECTION_GET) *static_cast<int*>(call.data) = c.start;
            if (call.operation == CTL_SELECTION_CLEAR) recorder.answer(CTL_SELECTION_GET, -1);
        });
        KeyEvent event{c.key, 0, c.key, 0};
        EXPECT_EQ(inp_type_char(&event), c.result);
        ElementRecord* e = scr_element_of(s, c.field);
        EXPECT_EQ(std::string(e->text, static_cast<size_t>(e->field->length)), c.after);
        EXPECT_EQ(recorder.calls_of(CTL_SELECTION_CLEAR).size(), c.cleared ? 1u : 0u);
    }
}

// Two levels of submenus: LARR closes only the top one when two are open,
// UARR moves up inside a submenu and, from its first item (option
// OP_SUBMENU 1), closes every submenu.
TEST_F(KeyRulesTest, NestedSubmenusCloseOneAtATimeAndUpFromTheFirstItemClosesThemAll) {
    const std::vector<uint8_t> deep =
        ScreenBuilder("deep", 3, 12).border(WHITE).field("d", 0, 0, 8).input(INPUT_MENU).value(1, "Deep").bytes();
    ScreenBuilder sub("sub", 4, 12);
    sub.border(WHITE);
    sub.field("one", 0, 0, 8).input(INPUT_MENU).attr(ATTR_SUBMENU, "(3,30)deep").value(1, "One");
    sub.field("two", 1, 0, 8).input(INPUT_MENU).value(1, "Two");
    const std::vector<uint8_t> sub_bytes = sub.bytes();
    memform_clear();
    ASSERT_EQ(memform_add("deep", deep.data(), static_cast<long>(deep.size())), 0);
    ASSERT_EQ(memform_add("sub", sub_bytes.data(), static_cast<long>(sub_bytes.size())), 0);
    opt_set_direct(OP_SUBMENU, 1);
    opt_set_direct(IN_SUBMENU, 1);
    opt_set_direct(IN_WRAP, OK_NOWRAP);
    ScreenBuilder b("bar", 24, 60);
    b.field("opens", 1, 10, 6).input(INPUT_MENU).attr(ATTR_SUBMENU, "sub").value(1, "Opens");
    b.field("plain", 1, 20, 6).input(INPUT_MENU).value(1, "Plain");
    ScreenRecord* bar = push(b);
    const int state_before = scr_submenu_state();
    scr_submenu_state() = opt_get(OP_SUBMENU);
    bar->flags |= SCR_MENU_MODE;
    ASSERT_EQ(sm_gofield(1), 0);
    run({});
    // The screen with the cursor and its current field, as "name:field".
    auto where = [bar] {
        ScreenRecord* s = scr_current();
        if (s == nullptr) return std::string("none");
        const std::string name = s == bar ? "bar" : (s->name != nullptr ? s->name : "?");
        return name + ":" + std::to_string(s->current_element != nullptr ? s->current_element->field_number : 0);
    };
    struct Step {
        const char* what;
        int key;
        const char* want;
    };
    const Step steps[] = {
        {"DARR opens the first submenu", DARR, "sub:1"},
        {"RARR opens the nested one", RARR, "deep:1"},
        {"LARR closes only the nested one", LARR, "sub:1"},
        {"DARR moves down inside the submenu", DARR, "sub:2"},
        {"UARR off the first item moves up", UARR, "sub:1"},
        {"UARR on the first item closes every submenu", UARR, "bar:1"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        run({step.key});
        EXPECT_EQ(where(), step.want);
    }
    while (scr_current() != bar && scr_current() != nullptr) scr_close_top_window(1);
    opt_set_direct(IN_WRAP, opt_default(IN_WRAP));
    opt_set_direct(OP_SUBMENU, opt_default(OP_SUBMENU));
    opt_set_direct(IN_SUBMENU, opt_default(IN_SUBMENU));
    scr_submenu_state() = state_before;
    memform_clear();
}

// Keys of the default handler on a plain form: CYCL and VWPT hand key 0 back
// to the caller in edit mode and are done with otherwise; ZOOM on a field
// that cannot be zoomed rings the bell; an Alt key that selects no field
// rings it too.
TEST_F(KeyHandlerTest, DefaultKeysByModeAndTheirRefusals) {
    struct Case {
        const char* what;
        bool edit_mode;
        std::vector<int> keys;
        int want_key;
        bool want_bell;
    };
    const Case cases[] = {
        {"CYCL outside edit mode", false, {CYCL}, kEnd, false},
        {"CYCL in edit mode", true, {CYCL}, 0, false},
        {"VWPT in edit mode, once sizing ends", true, {VWPT, EXIT}, 0, false},
        {"ZOOM on a plain field", false, {ZOOM}, kEnd, true},
        {"an Alt letter that selects nothing", false, {ALTQ}, kEnd, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        ScreenRecord* s = scr_current();
        start_at(NAME, "name", 0);
        if (c.edit_mode) s->flags |= SCR_EDIT_MODE;
        term_.clear_record();
        EXPECT_EQ(run(c.keys).key, c.want_key);
        const auto& codes = term_.controls();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<int>(TIO_C_BELL)) > 0, c.want_bell);
        s->flags &= ~SCR_EDIT_MODE;
        stack_.pop();
    }
}

// An Alt letter goes to the field whose value it selects, and the field then
// acts as on its own activation: a check box takes its mark and, being in no
// group, is left forward; a text field keeps its value and the cursor.
TEST_F(KeyRulesTest, AnAltLetterGoesToTheFieldItSelectsAndActivatesIt) {
    struct Case {
        const char* what;
        int key;
        int want_field;
        int want_selected;  // the check box
    };
    const Case cases[] = {
        {"to a check box, which takes its mark and is left forward", ALTC, 3, 1},
        {"to a text field, which keeps its value", ALTZ, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("alt", 24, 80);
        b.field("first", 1, 1, 6).value(1, "aaa");
        b.field("confirm", 2, 1, 8).widget(WT_CHECK_BOX).value(1, "Confirm").attr_bytes(ED_MNEMONIC, {0});
        b.field("last", 3, 1, 6).value(1, "zzz");
        push(b);
        ASSERT_EQ(sm_gofield(1), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run({c.key}).key, kEnd);
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(sm_o_bitop(2, 1, BIT_TST, N_SELECTED), c.want_selected);
        EXPECT_EQ(value(1), "aaa");
        EXPECT_EQ(value(3), "zzz");
        stack_.pop();
    }
}

// Typing a character that changes the text tells the presentation layer
// (1792) and the transaction manager (request 2); typing the character that
// is there already tells neither.
std::vector<int> g_requests;
int record_request(int request, long, long, long, void*) {
    g_requests.push_back(request);
    return 0;
}

TEST_F(KeyRulesTest, TypingAChangeTellsThePresentationLayerAndTheTransactionManager) {
    ScreenBuilder b("typing", 24, 80);
    b.field("name", 1, 1, 6).field("other", 2, 1, 6);
    push(b);
    struct Case {
        const char* what;
        int column;
        int key;
        size_t want_told;
        const char* after;
    };
    const Case cases[] = {
        {"a new character", 0, 'x', 1, "xbc"},
        {"the character already there", 1, 'b', 0, "abc"},
    };
    const TmRequestHook saved = tm_request_hook;
    tm_request_hook = record_request;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(1, "abc"), 0);
        ASSERT_EQ(sm_off_gofield(1, c.column), 0);
        // Shown as it stands, as the repaint pass leaves an element.
        scr_element_of(scr_current(), 1)->state &= static_cast<uint8_t>(~STATE_REPAINT);
        g_requests.clear();
        ost_test::ControlRecorder recorder;
        recorder.answer(CTL_SELECTION_GET, -1);
        KeyEvent event{c.key, 0, c.key, 0};
        EXPECT_EQ(inp_type_char(&event), KH_HANDLED);
        EXPECT_EQ(value(1), c.after);
        // Storing the text tells of the whole element as well; the typed
        // character's notice comes first, with its position.
        const std::vector<ost_test::ControlCall> told = recorder.calls_of(1792);
        EXPECT_EQ(told.empty(), c.want_told == 0);
        if (!told.empty()) {
            EXPECT_EQ(told[0].value, c.column);
        }
        EXPECT_EQ(static_cast<size_t>(std::count(g_requests.begin(), g_requests.end(), 2)), c.want_told);
    }
    tm_request_hook = saved;
}

// A selection held by the presentation layer in an edit-mask field: the
// selected data characters go, the rest close up through the mask, and the
// mask's literals keep their places.
TEST_F(KeyRulesTest, DeletingASelectionUnderAnEditMaskKeepsTheLiterals) {
    ScreenBuilder b("mask", 24, 80);
    b.field("phone", 1, 1, 8).edit(EDIT_N_EDITMASK).attr(MASK_ATTR, phone_mask());
    ScreenRecord* s = push(b);
    struct Case {
        const char* what;
        int start;
        int length;
        int removed;
        const char* after;  // the element's text
        const char* value;
    };
    const Case cases[] = {
        {"two digits inside the brackets", 1, 2, 2, "(345)6  ", "3456"},
        {"across the closing bracket", 3, 3, 2, "(125)6  ", "1256"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(1, "123456"), 0);
        ASSERT_EQ(std::string(scr_element_of(s, 1)->text, 8), "(123)456");
        ASSERT_EQ(sm_off_gofield(1, 0), 0);
        ost_test::ControlRecorder recorder;
        recorder.answer(CTL_SELECTION_GET, c.length);
        recorder.on_call([&](const ost_test::ControlCall& call) {
            if (call.operation == CTL_SELECTION_GET) *static_cast<int*>(call.data) = c.start;
        });
        ElementRecord* e = scr_element_of(s, 1);
        EXPECT_EQ(inp_selection_delete(e), c.removed);
        EXPECT_EQ(std::string(e->text, 8), c.after);
        EXPECT_EQ(value(1), c.value);
        EXPECT_EQ(cursor_column(), c.start);
    }
}

// Keys on the items of a selection group: three radio buttons (fields 1-3) in
// a group with the given flags, item 1 selected, and a plain field after them.
class GroupKeyTest : public InputTest {
protected:
    void build(int group_flags) {
        ScreenBuilder b("group keys", 24, 80);
        b.field("r", 2, 2, 8).array(3).widget(WT_RADIO_BUTTON).selected({1});
        b.field("after", 6, 2, 5);
        b.group("g", group_flags, {1});
        push(b);
        ASSERT_EQ(sm_gofield(2), 0);
        ASSERT_EQ(run({}).key, kEnd);
        ASSERT_EQ(current_field(), 2);
    }
    static std::vector<int> selected() {
        std::vector<int> out;
        for (int item = 1; item <= 3; ++item)
            if (sm_isselected("g", item) == 1) out.push_back(item);
        return out;
    }
};

TEST_F(GroupKeyTest, SelectingAnItemStaysUnlessTheGroupTabsOn) {
    struct Case {
        const char* what;
        int flags;
        int want_field;
    } const cases[] = {
        {"a group without auto-tab keeps the cursor on the item", GP_SINGLE, 2},
        {"an auto-tab group moves on as a new line after the selection", GP_SINGLE | GP_AUTOTAB, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.flags);
        EXPECT_EQ(run({' '}).key, kEnd);
        EXPECT_EQ(selected(), std::vector<int>{2});
        EXPECT_EQ(current_field(), c.want_field);
        stack_.pop();
    }
}

// Keys that leave a group's item without selecting it: the arrows, and space
// under the compatibility option 81.
TEST_F(GroupKeyTest, LeavingKeysMoveWithoutSelecting) {
    struct Case {
        const char* what;
        int key;
        int compatible;  // option IXO5_COMPATIBLE
        int want_field;
    } const cases[] = {
        {"RARR to the next item", RARR, 0, 3},
        {"LARR to the previous item", LARR, 0, 1},
        {"space under the compatibility option to the next item", ' ', 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(GP_SINGLE);
        opt_set_direct(IXO5_COMPATIBLE, c.compatible);
        EXPECT_EQ(run({c.key}).key, kEnd);
        EXPECT_EQ(selected(), std::vector<int>{1});
        EXPECT_EQ(current_field(), c.want_field);
        opt_set_direct(IXO5_COMPATIBLE, opt_default(IXO5_COMPATIBLE));
        stack_.pop();
    }
}

TEST_F(GroupKeyTest, EraseKeepsTheItemOfAnExactlyOneGroup) {
    struct Case {
        const char* what;
        int flags;
        std::vector<int> want_selected;
    } const cases[] = {
        {"an exactly-one group keeps its selection", GP_SINGLE, {1}},
        {"an at-most-one group lets it go", GP_SINGLE | GP_ZERO_OR_ONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(c.flags);
        ASSERT_EQ(sm_gofield(1), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run({FERA}).key, kEnd);
        EXPECT_EQ(selected(), c.want_selected);
        EXPECT_EQ(current_field(), 1);
        stack_.pop();
    }
}

// Arrows on list boxes whose items are selected: a member of an exactly-one
// group (fields 1-3, "red" selected) and a list that allows several
// selections (fields 4-6, "one" and "three" selected).
class ListArrowTest : public InputTest {
protected:
    void build() {
        ScreenBuilder b("lists", 24, 80);
        b.field("member", 3, 10, 8).array(3).widget(WT_LIST_BOX).selected({1});
        b.value(1, "red").value(2, "green").value(3, "blue");
        b.field("multi", 3, 30, 8).array(3).widget(WT_LIST_BOX).listbox_mode(1).selected({1, 3});
        b.value(1, "one").value(2, "two").value(3, "three");
        b.group("colour", GP_SINGLE, {1});
        push(b);
    }
    static std::vector<int> selected(int first_field) {
        std::vector<int> out;
        for (int k = 0; k < 3; ++k)
            if (sm_o_bitop(first_field, k + 1, BIT_TST, N_SELECTED) == 1) out.push_back(k + 1);
        return out;
    }
};

TEST_F(ListArrowTest, ArrowsCarryTheSelectionAlong) {
    struct Case {
        const char* what;
        int start;
        std::vector<int> keys;
        int want_field;
        std::vector<int> want_selected;
    } const cases[] = {
        {"down in an exactly-one list selects the next item", 1, {DARR}, 2, {2}},
        {"down and up come back to the first item", 1, {DARR, UARR}, 1, {1}},
        {"down in a multiple list selects the next item alone", 4, {DARR}, 5, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        ASSERT_EQ(sm_gofield(c.start), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run(c.keys).key, kEnd);
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(selected(c.start), c.want_selected);
        stack_.pop();
    }
}

TEST_F(ListArrowTest, SpaceAndTheExtendingKeysOnAMultipleList) {
    struct Case {
        const char* what;
        int start;
        std::vector<int> keys;
        std::vector<int> want_selected;
    } const cases[] = {
        {"space selects the item alone", 5, {' '}, {2}},
        {"space in add mode toggles the item", 5, {ADDM, ' ', ADDM}, {1, 2, 3}},
        {"space in add mode deselects a selected item", 4, {ADDM, ' ', ADDM}, {3}},
        {"EXT stretches the selection from the item chosen last", 4, {' ', EXT}, {1, 2}},
        {"EXTD moves down and stretches the selection", 4, {' ', EXTD}, {1, 2, 3}},
        {"EXTFB stretches the selection to the first item", 5, {' ', EXTFB}, {1, 2}},
        {"EXTU on the first item changes nothing", 4, {EXTU}, {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        ASSERT_EQ(sm_gofield(c.start), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run(c.keys).key, kEnd);
        EXPECT_EQ(selected(4), c.want_selected);
        if (inp_add_mode() != 0) key_add_mode_toggle();
        stack_.pop();
    }
}

// The extending keys on a multiple-selection list that scrolls: three
// elements show six items, paging by two. Space selects the first item and
// moves on to the second; the cursor then goes on past the elements into the
// occurrences, and the selection stretches from the item chosen last to the
// one the cursor reaches.
TEST_F(ListArrowTest, TheExtendingKeysScrollAListThatScrolls) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int want_occurrence;
        std::vector<int> want_selected;
    } const cases[] = {
        {"EXTD past the last element scrolls", {' ', EXTD, EXTD, EXTD}, 5, {1, 2, 3, 4, 5}},
        {"EXTPD moves by the scroll increment", {' ', EXTPD}, 4, {1, 2, 3, 4}},
        {"EXTFE stretches to the last item", {' ', EXTFE}, 6, {1, 2, 3, 4, 5, 6}},
        {"EXTU on the first item changes nothing", {' ', EXTU}, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("scrolled", 24, 80);
        b.field("multi", 3, 30, 8).array(3).widget(WT_LIST_BOX).listbox_mode(1).scrolling(10, 2);
        const char* items[] = {"one", "two", "three", "four", "five", "six"};
        for (int k = 0; k < 6; ++k) b.value(k + 1, items[k]);
        push(b);
        ASSERT_EQ(sm_gofield(1), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run(c.keys).key, kEnd);
        EXPECT_EQ(fld_elem_occurrence(scr_current()->current_element), c.want_occurrence);
        std::vector<int> got;
        for (int k = 1; k <= 6; ++k)
            if (sm_o_bitop(1, k, BIT_TST, N_SELECTED) == 1) got.push_back(k);
        EXPECT_EQ(got, c.want_selected);
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test
