// Word-wrapped fields: typing and reflow, the word-wrap keys, offsets and
// positions, storing a line through the array, scrolling a long text.
#include <cstring>
#include <string>
#include <vector>

#include "interaction/fieldnav.h"
#include "interaction/keyhandler.h"
#include "interaction/scrlpos.h"
#include "interaction/scrollarray.h"
#include "interaction/scrollstore.h"
#include "interaction/wordwrap.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "screens/fieldindex.h"
#include "screens/itemref.h"
#include "screens/fieldquery.h"
#include "screens/occur.h"
#include "screens/scrimage.h"
#include "sm_display.h"
#include "sm_scroll.h"
#include "sm_wrap.h"
#include "test_input_support.h"

namespace input_test {
namespace {

constexpr int kText = 1;     // field numbers 1-3: the word-wrapped field
constexpr int kOther = 4;
constexpr int kLength = 10;

class WordWrapTest : public InputTest {
protected:
    // A word-wrapped field of length 10 with `elements` lines shown and at
    // most `maximum` lines; the cursor on its first line.
    WrapBuffer* build(int elements = 3, int maximum = 0, uint8_t protect = 0) {
        ScreenBuilder b("wrap", 24, 80);
        b.field("notes", 2, 5, kLength).array(elements).wordwrap(maximum).protect(protect);
        b.field("other", 20, 5, 10);
        ScreenRecord* s = push(b);
        buffer_ = ww_buffer_of(scr_field_of(s, kText));
        EXPECT_NE(buffer_, nullptr);
        EXPECT_EQ(sm_gofield(kText), 0);
        return buffer_;
    }
    // The whole text as the store holds it.
    std::string text() const {
        const int length = ww_text_length(buffer_);
        std::string out(static_cast<size_t>(std::max(length, 0)), '\0');
        if (length > 0) ww_store_call(buffer_, WRAP_READ, out.data(), length, 0);
        return out;
    }
    // Replaces the text and breaks it into lines.
    void set_text(const std::string& t) {
        ww_store_call(buffer_, WRAP_DELETE, nullptr, ww_text_length(buffer_), 0);
        ww_store_call(buffer_, WRAP_INSERT, const_cast<char*>(t.data()), static_cast<int>(t.size()), 0);
        ww_reflow_all(buffer_);
    }
    // Types characters at the cursor; the result of the last.
    int type_chars(const std::string& s) {
        int r = 0;
        for (char c : s) r = ww_key_char(static_cast<unsigned char>(c), 0);
        return r;
    }
    // What element e (1 ..) shows, trailing blanks kept.
    std::string shown_line(int e) const {
        const FieldRecord* field = scr_field_of(scr_current(), kText);
        return std::string(field->elements[e - 1].text, kLength);
    }
    static std::string padded(const std::string& s) { return s + std::string(kLength - s.size(), ' '); }
    // The cursor's line (occurrence) and column.
    static int cursor_line() { return fld_elem_occurrence(scr_current()->current_element); }

    WrapBuffer* buffer_ = nullptr;
};

TEST_F(WordWrapTest, TypedWordThatNoLongerFitsMovesDownAndLinesBelowReflow) {
    build();
    EXPECT_EQ(type_chars("hello worl"), 1);
    EXPECT_EQ(shown_line(1), padded("hello worl"));
    EXPECT_EQ(type_chars("d"), 1);
    EXPECT_EQ(shown_line(1), padded("hello"));
    EXPECT_EQ(shown_line(2), padded("world"));
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_column(), 5);
    // Inserting a word at the start pushes the rest down a line.
    if (inp_insert_mode() == 0) key_insert_toggle();
    ww_goto_offset(buffer_, 0);
    EXPECT_EQ(type_chars("big "), 1);
    EXPECT_EQ(text(), "big hello world");
    EXPECT_EQ(shown_line(1), padded("big hello"));
    EXPECT_EQ(shown_line(2), padded("world"));
    EXPECT_EQ(ww_line_count(buffer_), 2);
    EXPECT_EQ(scr_field_of(scr_current(), kText)->elements[0].edit & EDIT_MDT, EDIT_MDT);
}

TEST_F(WordWrapTest, CharacterNeedingOneLineMoreThanTheMaximumIsTakenBack) {
    build(3, 3);
    set_text("aaaa bbbb cccc dddd eeee fffff");
    ASSERT_EQ(ww_line_count(buffer_), 3);
    if (inp_insert_mode() == 0) key_insert_toggle();
    ww_goto_offset(buffer_, 27);
    ASSERT_EQ(cursor_line(), 3);
    EXPECT_EQ(type_chars("g"), -1);
    EXPECT_EQ(text(), "aaaa bbbb cccc dddd eeee fffff");
    EXPECT_EQ(shown_line(3), padded("eeee fffff"));
    EXPECT_EQ(ww_line_count(buffer_), 3);
    // A character that still fits is taken.
    set_text("aaaa bbbb cccc dddd eeee fff");
    ww_goto_offset(buffer_, 27);
    EXPECT_EQ(type_chars("f"), 1);
    EXPECT_EQ(text(), "aaaa bbbb cccc dddd eeee ffff");
}

TEST_F(WordWrapTest, WordWrapKeys) {
    struct Case {
        const char* what;
        std::string start;
        int offset;          // cursor offset before the key
        int key;
        uint8_t protection;  // of the occurrence
        int want;
        std::string want_text;
    };
    const Case cases[] = {
        {"BKSP at the very start is refused", "abc def", 0, BKSP, 0, -1, "abc def"},
        {"BKSP deletes the character before the cursor", "abc def", 3, BKSP, 0, 1, "ab def"},
        {"DELE at the end of the text does nothing and succeeds", "abc def", 7, DELE, 0, 1, "abc def"},
        {"DELE deletes under the cursor", "abc def", 1, DELE, 0, 1, "ac def"},
        {"DELE deletes a hard line end", "abc\ndef", 3, DELE, 0, 1, "abcdef"},
        {"FERA deletes to the end of the line", "hello world and more", 2, FERA, 0, 1, "heworld and more"},
        {"BKSP in an occurrence protected against entry", "abc", 2, BKSP, PROT_EPROTECT, -1, "abc"},
        {"DELE in an occurrence protected against entry", "abc", 1, DELE, PROT_EPROTECT, -1, "abc"},
        {"FERA in an occurrence protected against entry", "abc", 1, FERA, PROT_EPROTECT, -1, "abc"},
        {"FERA in an occurrence protected against clearing", "abc", 1, FERA, PROT_CPROTECT, -1, "abc"},
        {"other keys are not word wrap's", "abc", 1, TAB, 0, 0, "abc"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_text(c.start);
        ww_goto_offset(buffer_, c.offset);
        int key = c.key;
        EXPECT_EQ(ww_key(&key, c.protection), c.want);
        EXPECT_EQ(text(), c.want_text);
    }
}

TEST_F(WordWrapTest, BackAndTheFirstKeystrokeOfAClearingField) {
    struct Case {
        const char* what;
        bool clears;     // the field clears on its first keystroke
        int offset;
        int key;
        int want;
        std::string want_text;
        int want_line;   // the cursor's line afterwards
    };
    const Case cases[] = {
        {"BACK inside the first line goes to the start of the text", false, 3, BACK, 1, "aaaa bbbb cccc dddd", 1},
        {"BACK at the start is not word wrap's", false, 0, BACK, 0, "aaaa bbbb cccc dddd", 1},
        {"BACK on a later line is not word wrap's: the field is one stop", false, 13, BACK, 0,
         "aaaa bbbb cccc dddd", 2},
        {"DELE in a field the first key clears empties it from the cursor first", true, 10, DELE, 1, "aaaa bbbb ", 2},
        {"BKSP in a field the first key clears empties it and is refused at the start", true, 0, BKSP, -1, "", 1},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_text("aaaa bbbb cccc dddd");
        FieldRecord* field = scr_field_of(scr_current(), kText);
        for (int i = 0; i < field->element_count; ++i) {
            ElementRecord& e = field->elements[i];
            e.edit = static_cast<uint8_t>(c.clears ? e.edit | EDIT_CLRINP : e.edit & ~EDIT_CLRINP);
        }
        ww_goto_offset(buffer_, c.offset);
        if (c.clears) inp_select_flag_set();
        int key = c.key;
        EXPECT_EQ(ww_key(&key, 0), c.want);
        EXPECT_EQ(text(), c.want_text);
        EXPECT_EQ(cursor_line(), c.want_line);
        if (c.key == BACK && c.want == 1) {
            EXPECT_EQ(cursor_column(), 0);
        }
        inp_select_flag_clear();
    }
}

// A character typed over contents that count as selected clears the whole
// text first, but only from the text's first line.
TEST_F(WordWrapTest, ACharacterTypedOverSelectedContentsReplacesTheText) {
    struct Case {
        const char* what;
        int offset;
        std::string want_text;
    };
    const Case cases[] = {
        {"on the first line the text is cleared first", 0, "x"},
        {"on a later line the character is only typed", 10, "aaaa bbbb xccc dddd"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_text("aaaa bbbb cccc dddd");
        ww_goto_offset(buffer_, c.offset);
        EXPECT_EQ(ww_key_char('x', 1), 1);
        EXPECT_EQ(text(), c.want_text);
    }
}

TEST_F(WordWrapTest, ScrollingUnderTheCursorPutsItOnTheTextOfItsNewLine) {
    build(3, 10);
    set_text("aaaaaaaaa\nb\ncccccccc\nd\neeeeeeeee");
    ww_goto_offset(buffer_, 7);
    ASSERT_EQ(cursor_line(), 1);
    ASSERT_EQ(cursor_column(), 7);
    scr_current()->flags &= ~SCR_CURSOR_MOVED;
    // The first line scrolls off: the cursor's element shows "b" and its end.
    ASSERT_EQ(sm_ascroll(kText, 2), 2);
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_NE(scr_current()->flags & SCR_CURSOR_MOVED, 0u) << "entry processing runs again";
}

// The built-in store, counting the characters read from it.
long g_read_characters = 0;
int counting_store(int operation, WrapBufferCall* call) {
    const int result = wrap_buffer_method(operation, call);
    if (operation == WRAP_READ && call != nullptr) g_read_characters += call->count;
    return result;
}

TEST_F(WordWrapTest, ReflowStopsAtTheFirstLineWhoseLengthStays) {
    InstalledFunction store{"counting", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(counting_store)), 0,
                            0, 0, 0};
    int one = 1;
    sm_install(IK_DEFAULT_WORD_WRAP, &store, &one);
    build(3, 40);
    if (inp_insert_mode() == 0) key_insert_toggle();
    // Thirty lines "aaaa bbb", each ended by a line feed: typing into the
    // second line keeps every line after it as it was.
    std::string lines;
    for (int k = 0; k < 30; ++k) lines += "aaaa bbb\n";
    set_text(lines);
    ASSERT_EQ(ww_line_count(buffer_), 30);
    ww_goto_offset(buffer_, 11);
    g_read_characters = 0;
    EXPECT_EQ(ww_key_char('x', 0), 1);
    EXPECT_LT(g_read_characters, 100) << "a few lines are laid out again, not thirty";
    EXPECT_EQ(text().substr(0, 19), "aaaa bbb\naaxaa bbb\n");
    EXPECT_EQ(text().size(), lines.size() + 1);
    EXPECT_EQ(shown_line(2).substr(0, 9), "aaxaa bbb");
    EXPECT_EQ(ww_line_count(buffer_), 30);
    // A word pushed down to a line of its own moves every line after it.
    ww_goto_offset(buffer_, 5);
    EXPECT_EQ(type_chars("ccc"), 1);
    EXPECT_EQ(shown_line(1), padded("aaaa"));
    EXPECT_EQ(shown_line(2).substr(0, 6), "cccbbb");
    EXPECT_EQ(shown_line(3).substr(0, 9), "aaxaa bbb");
    EXPECT_EQ(ww_line_count(buffer_), 31);
    EXPECT_EQ(ww_line_offset(buffer_, 31), static_cast<int>(lines.size()) + 4 - 9);
    int zero = 0;
    sm_install(IK_DEFAULT_WORD_WRAP, nullptr, &zero);
}

// A field's own store function, named by its attribute, comes before the
// installed default store.
int g_own_store_calls = 0;
int own_store(int operation, WrapBufferCall* call) {
    ++g_own_store_calls;
    return wrap_buffer_method(operation, call);
}
int g_default_store_calls = 0;
int default_store(int operation, WrapBufferCall* call) {
    ++g_default_store_calls;
    return wrap_buffer_method(operation, call);
}

TEST_F(WordWrapTest, AFieldsOwnStoreComesBeforeTheDefaultStore) {
    InstalledFunction own{"ownstore", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(own_store)), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_PROTO_FUNCS, &own, &one);
    InstalledFunction fallback{"defstore", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(default_store)), 0,
                               0, 0, 0};
    sm_install(IK_DEFAULT_WORD_WRAP, &fallback, &one);
    struct Case {
        const char* what;
        const char* store;  // attribute 89, "" none
        bool want_own;
    };
    const Case cases[] = {
        {"the field names its store", "ownstore", true},
        {"no name: the installed default", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_own_store_calls = g_default_store_calls = 0;
        ScreenBuilder b("wrap", 24, 80);
        b.field("notes", 2, 5, kLength).array(3).wordwrap(0);
        if (*c.store != 0) b.attr(ED_ALTWW_CPROG, c.store);
        push(b);
        ASSERT_EQ(sm_n_ww_write("notes", "some text", 0), 9);
        EXPECT_EQ(g_own_store_calls > 0, c.want_own);
        EXPECT_EQ(g_default_store_calls > 0, !c.want_own);
    }
    int zero = 0;
    sm_install(IK_DEFAULT_WORD_WRAP, nullptr, &zero);
}

// Inserting and deleting occurrences of a word-wrapped field inserts and
// deletes lines of its text.
TEST_F(WordWrapTest, InsertingAndDeletingOccurrencesInsertAndDeleteLines) {
    struct Case {
        const char* what;
        bool insert;
        int occurrence;
        int count;
        int want;
        std::string want_text;
    };
    const Case cases[] = {
        {"two empty lines before the second", true, 2, 2, 2, "one\n\n\ntwo\nthree"},
        {"the second line deleted", false, 2, 1, 1, "one\nthree"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build(3, 10);
        set_text("one\ntwo\nthree");
        const int r = c.insert ? sm_o_ioccur(kText, c.occurrence, c.count) : sm_o_doccur(kText, c.occurrence, c.count);
        EXPECT_EQ(r, c.want);
        EXPECT_EQ(text(), c.want_text);
    }
}

// A screen read from its file makes each word-wrapped field a text of lines:
// its first element's field gets the array and the text store.
TEST_F(WordWrapTest, AScreenReadFromItsFileGivesItsWrappedFieldsTheirText) {
    ScreenBuilder b("wrapfile", 24, 80);
    b.field("notes", 2, 5, kLength).array(3).wordwrap(0).field("plain", 8, 5, 10).array(2);
    ost_test::ScreenPtr s;
    ASSERT_EQ(ost_test::screen_load(b.bytes(), &s), 0);
    ASSERT_TRUE(s);
    FieldRecord* notes = scr_field_by_name("notes", s.get());
    ASSERT_NE(notes, nullptr);
    WrapBuffer* buffer = ww_buffer_of(notes);
    ASSERT_NE(buffer, nullptr);
    for (int k = 0; k < notes->element_count; ++k) EXPECT_NE(notes->elements[k].input & INPUT_WRAP, 0);
    EXPECT_EQ(ww_buffer_of(scr_field_by_name("plain", s.get())), nullptr);
}

TEST_F(WordWrapTest, RaisingTheMaximumGrowsTheTextStore) {
    build(3, 3);
    if (inp_insert_mode() == 0) key_insert_toggle();
    ASSERT_EQ(sm_n_ww_write("notes", "kept over the change", 0), 20);
    EXPECT_EQ(sm_sc_max(kText, 10), 10);
    EXPECT_EQ(text(), "kept over the change") << "the text moves into the new store";
    ASSERT_EQ(sm_n_clear_array("notes"), 0);
    // Forty-nine characters: more than three lines of ten hold.
    const std::string typed = "abcd efgh ijkl mnop qrst uvwx yzab cdef ghij klmn";
    ASSERT_EQ(typed.size(), 49u);
    ASSERT_EQ(type(typed).key, kEnd);
    char buffer[128] = "";
    EXPECT_EQ(sm_gwrap(buffer, kText, sizeof buffer), 49);
    EXPECT_EQ(std::string(buffer), typed);
}

TEST_F(WordWrapTest, WtabAndWnlTypeATabAndALineFeed) {
    build();
    set_text("ab");
    ww_goto_offset(buffer_, 2);
    int key = WTAB;
    EXPECT_EQ(ww_key(&key, 0), 0);
    EXPECT_EQ(key, '\t');
    key = WNL;
    EXPECT_EQ(ww_key(&key, 0), 0);
    EXPECT_EQ(key, '\n');
    // Through the input loop both are typed into the text.
    run({WTAB, 'c', WNL, 'd'});
    EXPECT_EQ(text(), "ab\tc\nd");
    EXPECT_EQ(shown_line(1), padded("ab      c"));
    EXPECT_EQ(shown_line(2), padded("d"));
}

TEST_F(WordWrapTest, WmodeShowsLineEndsAndTabFillWithoutChangingTheText) {
    build();
    set_text("a\tb\ncd");
    EXPECT_EQ(shown_line(1), padded("a       b"));
    int key = WMODE;
    EXPECT_EQ(ww_key(&key, 0), 1);
    EXPECT_EQ(shown_line(1), padded("a>>>>>>>b<"));
    EXPECT_EQ(shown_line(2), padded("cd"));
    EXPECT_EQ(text(), "a\tb\ncd");
    key = WMODE;
    EXPECT_EQ(ww_key(&key, 0), 1);
    EXPECT_EQ(shown_line(1), padded("a       b"));
    EXPECT_EQ(text(), "a\tb\ncd");
}

TEST_F(WordWrapTest, OffsetsAndPositions) {
    build(3, 10);
    set_text("hello world\nab\tcd");
    // Lines: "hello " (6), "world\n" (6), "ab\tcd" (5).
    ASSERT_EQ(ww_line_count(buffer_), 3);
    struct Line {
        int n;
        int offset;
    };
    for (const Line& l : {Line{0, 0}, Line{1, 0}, Line{2, 6}, Line{3, 12}}) {
        SCOPED_TRACE(l.n);
        EXPECT_EQ(ww_line_offset(buffer_, l.n), l.offset);
    }
    struct Position {
        int offset;
        int line;
        int column;
    };
    const Position positions[] = {
        {0, 1, 0},  {5, 1, 5},   {6, 2, 0},   {11, 2, 5},  // the line feed
        {12, 3, 0}, {14, 3, 2},  {15, 3, 8},               // after the tab: its fill skipped
        {17, 4, 0},                                        // the full last line: the end below it
    };
    for (const Position& p : positions) {
        SCOPED_TRACE(p.offset);
        int line = 0;
        EXPECT_EQ(ww_offset_to_position(buffer_, p.offset, &line), p.column);
        EXPECT_EQ(line, p.line);
    }
    int line = 0;
    EXPECT_EQ(ww_offset_to_position(buffer_, 18, &line), -1) << "beyond the text";
    // The cursor's offset, and a column beyond the text of its line.
    struct Cursor {
        int line;
        int column;
        int offset;
    };
    for (const Cursor& c : {Cursor{1, 3, 3}, Cursor{2, 5, 11}, Cursor{3, 8, 15}, Cursor{3, 9, 16},
                            Cursor{2, 8, -1}}) {
        SCOPED_TRACE(c.line * 100 + c.column);
        const int number = scrl_goto_occurrence(buffer_->array, c.line);
        ASSERT_GT(number, 0);
        sm_off_gofield(number, c.column);
        fld_cursor_column_set(scr_current()->current_element->field, c.column);
        EXPECT_EQ(ww_cursor_offset(scr_current()->current_element), c.offset);
    }
}

TEST_F(WordWrapTest, StoringAShorterLineKeepsTheLaterLinesInTheirPlaces) {
    build(3, 10);
    set_text("hello world again");
    ASSERT_EQ(ww_line_offset(buffer_, 2), 6);
    ASSERT_EQ(ww_line_offset(buffer_, 3), 12);
    EXPECT_EQ(sm_o_putfield(kText, 1, "hi"), 0);
    EXPECT_EQ(ww_line_offset(buffer_, 2), 6);
    EXPECT_EQ(ww_line_offset(buffer_, 3), 12);
    EXPECT_EQ(shown_line(1), padded("hi"));
    EXPECT_EQ(shown_line(2), padded("world"));
    EXPECT_EQ(shown_line(3), padded("again"));
    // Storing what a line already shows leaves its hard line end alone.
    set_text("ab\ncd");
    EXPECT_EQ(sm_o_putfield(kText, 1, "ab"), 0);
    EXPECT_EQ(text(), "ab\ncd");
    // A line beyond the text comes after blank lines.
    set_text("ab");
    EXPECT_EQ(sm_o_putfield(kText, 3, "xy"), 0);
    EXPECT_EQ(text(), "ab" + std::string(18, ' ') + "xy");
    EXPECT_EQ(shown_line(3), padded("xy"));
}

TEST_F(WordWrapTest, ScrollingATwelveLineTextByKeys) {
    build(3, 20);
    std::string t;
    for (int k = 1; k <= 12; ++k) t += "line" + std::to_string(k) + (k < 10 ? "     " : "    ");
    set_text(t);
    EXPECT_EQ(ww_line_count(buffer_), 12);
    for (int k = 0; k < 5; ++k) run({DARR});
    EXPECT_EQ(cursor_line(), 6);
    EXPECT_EQ(buffer_->array->first_shown, 4);
    EXPECT_EQ(shown_line(1), padded("line4"));
    EXPECT_EQ(shown_line(3), padded("line6"));
    EXPECT_EQ(text(), t) << "scrolling changes no text";
    run({UARR, UARR, UARR, UARR, UARR});
    EXPECT_EQ(buffer_->array->first_shown, 1);
    EXPECT_EQ(shown_line(1), padded("line1"));
}

// A presentation layer that keeps each key as it is (operation 256 answers
// the key), holds no selection (2561 answers -1) and answers 0 to everything
// else. (A layer answering 0 to 256 would swallow every key, the script's end
// too, and 0 to 2561 tells of an empty selection, which refuses typing.)
int g_layer_calls = 0;
int layer_keeping_keys(int operation, int value, void*) {
    ++g_layer_calls;
    if (operation == CTL_KEY_FILTER) return value;
    return operation == CTL_SELECTION_GET ? -1 : 0;
}

// Under a presentation layer that takes no editing key itself, keys typed
// through the input loop edit the text, each once, and the loop ends with the
// script.
TEST_F(WordWrapTest, KeysUnderAPresentationLayerThatTakesNoEditingKey) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        std::string want_text;
    };
    const Case cases[] = {
        {"typing", {'a', 'b', ' ', 'c'}, "ab c"},
        {"typing and a backspace", {'a', 'b', BKSP}, "a"},
        {"a delete at the end of the text", {'a', DELE}, "a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        g_layer_calls = 0;
        const ControlHook saved = xi_set_control_hook(layer_keeping_keys);
        const InputRun r = run(c.keys);
        xi_set_control_hook(saved);
        EXPECT_GT(g_layer_calls, 0);
        EXPECT_EQ(r.key, kEnd);
        EXPECT_EQ(text(), c.want_text);
    }
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

TEST_F(WordWrapTest, TextAccess) {
    build(3, 3);
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    set_text("some text");
    EXPECT_EQ(sm_gwrap(buffer, kText, 1), 0) << "size 1";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(sm_gwrap(buffer, kText, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "some text");
    EXPECT_EQ(sm_ww_read(kText, buffer, 5, 2), 4);
    EXPECT_STREQ(buffer, "me t");
    // A text longer than three lines of ten keeps what fits.
    const std::string longer = "aaaa bbbb cccc dddd eeee ffff gggg hhhh";
    EXPECT_EQ(sm_n_pwrap("notes", longer.c_str()), 30);
    EXPECT_EQ(text(), "aaaa bbbb cccc dddd eeee ffff ");
    EXPECT_EQ(sm_ww_length(kText), 30);
    // sm_pwrap and sm_n_pwrap with the same text, trailing blanks dropped.
    EXPECT_EQ(sm_pwrap(kText, "two words  "), 0);
    EXPECT_EQ(text(), "two words");
    EXPECT_EQ(sm_n_pwrap("notes", "two words  "), 9);
    EXPECT_EQ(text(), "two words");
    // sm_ww_write inside the text overwrites what follows.
    EXPECT_EQ(sm_ww_write(kText, "XY", 4), 2);
    EXPECT_EQ(text(), "two XYrds");
    EXPECT_EQ(sm_n_ww_write("notes", "!", sm_n_ww_length("notes")), 1);
    EXPECT_EQ(text(), "two XYrds!");
    // The line of an occurrence.
    set_text("hello world");
    EXPECT_EQ(sm_o_gwrap(buffer, kText, 2, sizeof buffer), 5);
    EXPECT_STREQ(buffer, "world");
    EXPECT_EQ(sm_i_pwrap("notes", 2, "there"), 5);
    EXPECT_EQ(text(), "hello there");
    // Sizes of 0 or less and items that do not resolve.
    struct GwrapCase {
        const char* what;
        int (*call)(char* buffer);
        int want;
    };
    const GwrapCase gwrap_cases[] = {
        {"size 0", [](char* b) { return sm_gwrap(b, kText, 0); }, -1},
        {"negative size", [](char* b) { return sm_n_gwrap(b, "notes", -4); }, -1},
        {"no such field number", [](char* b) { return sm_o_gwrap(b, 99, 1, 64); }, -1},
        {"no such name", [](char* b) { return sm_i_gwrap(b, "nosuch", 1, 64); }, -1},
        {"no word-wrapped field", [](char* b) { return sm_gwrap(b, kOther, 64); }, 0},
    };
    for (const GwrapCase& c : gwrap_cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(buffer), c.want);
    }
    // Fields that are not word-wrapped.
    EXPECT_EQ(sm_ww_length(kOther), -1);
    EXPECT_EQ(sm_n_ww_length("other"), -1);
    EXPECT_EQ(sm_ww_length(99), -1);
    EXPECT_EQ(sm_ww_write(kOther, "x", 0), 0);
    EXPECT_EQ(sm_pwrap(kOther, "x"), -1);
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

std::vector<std::string> g_calls;

int logged_field_function(int field, char*, int occurrence, int context) {
    g_calls.push_back(std::to_string(field) + ":" + std::to_string(occurrence) + ":" + std::to_string(context));
    return 0;
}

TEST_F(WordWrapTest, MovingBetweenLinesRunsNoExitOrEntryProcessing) {
    inp_hooks_install();
    InstalledFunction logger{"logged", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(logged_field_function)),
                             0, 0, 0, 0};
    int count = 1;
    sm_install(IK_DEFAULT_FIELD, &logger, &count);
    build(3, 10);
    set_text("one two three four five six seven");
    run({});
    g_calls.clear();
    run({DARR, DARR, UARR, RARR, RARR, DARR, DARR});
    EXPECT_TRUE(g_calls.empty()) << g_calls.front();
    EXPECT_EQ(cursor_line(), 4);
    EXPECT_EQ(buffer_->array->first_shown, 2);
    // Leaving the field runs its exit, entering the other field its entry.
    run({TAB});
    EXPECT_EQ(current_field(), kOther);
    EXPECT_FALSE(g_calls.empty());
}

// Under the compatibility option for word wrap, moving to another line of the
// text is leaving a field: the exit and entry processing run.
TEST_F(WordWrapTest, UnderTheCompatibilityOptionMovingBetweenLinesRunsTheExit) {
    inp_hooks_install();
    InstalledFunction logger{"logged", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(logged_field_function)),
                             0, 0, 0, 0};
    int count = 1;
    sm_install(IK_DEFAULT_FIELD, &logger, &count);
    build(3, 10);
    set_text("one two three four five six seven");
    run({});
    opt_set_direct(WW_COMPATIBLE, 1);
    g_calls.clear();
    run({DARR});
    opt_set_direct(WW_COMPATIBLE, 0);
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_FALSE(g_calls.empty());
}

// RARR past the text of a line goes to the start of the next line, and past
// the last line shown the field scrolls to show the next one.
TEST_F(WordWrapTest, RightArrowPastALinesTextGoesToTheNextLine) {
    build(3, 10);
    set_text("one two three four five six seven");
    struct Case {
        const char* what;
        int line;    // the element (0-2) the cursor starts on
        int column;
        int want_first_shown;
        int want_line;  // the line of the text (occurrence) with the cursor afterwards
    };
    const Case cases[] = {
        {"from the end of the first line", 0, 9, 1, 2},
        {"from the end of the last line shown", 2, 9, 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_ascroll(kText, 1), 1);
        ASSERT_EQ(sm_off_gofield(kText + c.line, c.column), 0);
        run({});
        run({RARR});
        EXPECT_EQ(buffer_->array->first_shown, c.want_first_shown);
        EXPECT_EQ(cursor_line(), c.want_line);
        EXPECT_EQ(cursor_column(), 0);
    }
}

// The left arrow at the start of a wrapped line goes to the end of the line
// above it (the element's last column), scrolling the text down when that
// line is not shown.
TEST_F(WordWrapTest, LeftArrowAtALinesStartGoesToThePreviousLinesEnd) {
    build(3, 10);
    set_text("one two three four five six seven");
    struct Case {
        const char* what;
        int first_shown;  // the text line shown on the first element
        int line;         // the element (0-2) the cursor starts on
        int want_first_shown;
        int want_line;
    };
    const Case cases[] = {
        {"from the second line shown", 1, 1, 1, 1},
        {"from the first line shown, the text scrolls", 2, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_ascroll(kText, c.first_shown);
        ASSERT_EQ(buffer_->array->first_shown, c.first_shown);
        ASSERT_EQ(sm_off_gofield(kText + c.line, 0), 0);
        run({});
        run({LARR});
        EXPECT_EQ(buffer_->array->first_shown, c.want_first_shown);
        EXPECT_EQ(cursor_line(), c.want_line);
        EXPECT_EQ(cursor_column(), kLength - 1);
    }
}

// Clearing the unprotected fields keeps the text of a clear-protected
// word-wrapped field and empties the text of one that is not.
TEST_F(WordWrapTest, ClearingUnprotectedFieldsKeepsAClearProtectedText) {
    for (uint8_t protect : {uint8_t{0}, PROT_CPROTECT}) {
        SCOPED_TRACE(protect);
        build(3, 10, protect);
        set_text("one two three four five six");
        run({});
        ASSERT_EQ(sm_cl_unprot(), 0);
        EXPECT_EQ(text().empty(), protect == 0) << text();
        EXPECT_EQ(shown_line(1) == padded(""), protect == 0) << shown_line(1);
        stack_.pop();
    }
}

// A page key scrolls a word-wrapped field without exit processing, unless the
// compatibility option asks for the exit a plain field gets.
TEST_F(WordWrapTest, PageKeyRunsTheExitOnlyUnderTheCompatibilityOption) {
    inp_hooks_install();
    InstalledFunction logger{"logged", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(logged_field_function)),
                             0, 0, 0, 0};
    int count = 1;
    sm_install(IK_DEFAULT_FIELD, &logger, &count);
    for (int compatible : {0, 1}) {
        SCOPED_TRACE(compatible);
        opt_set_direct(WW_COMPATIBLE, compatible);
        build(3, 20);
        std::string t;
        for (int k = 1; k <= 12; ++k) t += "line" + std::to_string(k) + (k < 10 ? "     " : "    ");
        set_text(t);
        run({});
        g_calls.clear();
        EXPECT_EQ(scrl_key_scroll(SPGU), 0);
        EXPECT_EQ(buffer_->array->first_shown, 3);
        EXPECT_EQ(g_calls.empty(), compatible == 0);
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

TEST_F(WordWrapTest, TheCursorStaysOnTheText) {
    build(3, 10);
    set_text("hello world");
    run({});
    // The blank part after a break is not a place to stand: back onto the text.
    sm_off_gofield(kText, 8);
    EXPECT_EQ(cursor_column(), 5);
    EXPECT_EQ(ww_cursor_offset(scr_current()->current_element), 5);
    // Below the line where the text ends the cursor does not go.
    run({DARR});
    EXPECT_EQ(cursor_line(), 2);
    run({DARR});
    EXPECT_NE(current_field(), kText + 2);
}

TEST_F(WordWrapTest, TabAndBacktabTreatTheTextAsOneStop) {
    build(3, 10);
    set_text("one two three four five six");  // three lines
    for (int line : {1, 2, 3}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(sm_gofield(line), 0);
        run({});
        run({TAB});
        EXPECT_EQ(current_field(), kOther);
        run({BACK});
        EXPECT_EQ(current_field(), kText) << "back-tab comes back to the text's first line";
    }
}

TEST_F(WordWrapTest, PositioningOnALineBeyondTheTextFails) {
    build(3, 10);
    set_text("hello");
    run({});
    EXPECT_EQ(sm_off_gofield(kText + 2, 0), -1);
    EXPECT_EQ(sm_off_gofield(kText, 2), 0);
    EXPECT_EQ(current_field(), kText);
    EXPECT_EQ(sm_o_off_gofield(kText, 3, 0), -1);
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

// Putting a text in place of one that was scrolled down shows it from its
// first line, as clearing the array and writing anew does.
TEST_F(WordWrapTest, PuttingATextShowsItFromTheFirstLine) {
    build(3, 10);
    set_text("one two three four five six seven eight nine ten eleven");
    ASSERT_GE(sm_ascroll(kText, 4), 0);
    ASSERT_GT(buffer_->array->first_shown, 1);
    EXPECT_EQ(sm_pwrap(kText, "short"), 0);
    EXPECT_EQ(text(), "short");
    EXPECT_EQ(buffer_->array->first_shown, 1);
    EXPECT_EQ(shown_line(1), padded("short"));
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

// A line of a word-wrapped text is written into the text only when its
// store notifies the change; a store without notice writes the element and
// its flag bytes alone.
TEST_F(WordWrapTest, ALineIsWrittenIntoTheTextOnlyWhenTheStoreNotifies) {
    build(3, 10);
    set_text("hello world");
    ItemRef ref;
    fld_ref_init(&ref);
    ASSERT_NE(fld_ref_for_fldno(&ref, scr_current(), kText, 0, 2, REF_WRITE), nullptr);
    ASSERT_NE(ref.data, nullptr);
    std::memcpy(ref.data, "there", 5);
    ref.edit |= EDIT_VALIDED;
    EXPECT_EQ(fld_ref_store(&ref, 0), 0);
    EXPECT_EQ(text(), "hello world");
    EXPECT_NE(scr_field_of(scr_current(), kText)->elements[0].edit & EDIT_VALIDED, 0) << "the flags go to line 1";
    EXPECT_EQ(fld_ref_store(&ref, 1), 0);
    EXPECT_EQ(text(), "hello there");
    fld_ref_free(&ref, 0);
}

// A word-wrapped field with a null edit holds its null value only while the
// text has no line after the first, whether it shows one line or several.
TEST_F(WordWrapTest, AWrappedTextIsNullOnlyWithoutASecondLine) {
    struct Case {
        int elements;
        const char* text;
        int want;
    };
    const Case cases[] = {
        {1, "", 1},
        {1, "\nxyz", 0},
        {1, "abc", 0},
        {3, "", 1},
        {3, "\nxyz", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.elements) + " '" + c.text + "'");
        ScreenBuilder b("memo", 24, 80);
        b.field("memo", 2, 5, kLength).array(c.elements).wordwrap(6).attr(ATTR_NULLFLD, "n");
        ScreenRecord* s = push(b);
        buffer_ = ww_buffer_of(scr_field_of(s, 1));
        ASSERT_NE(buffer_, nullptr);
        set_text(c.text);
        EXPECT_EQ(sm_n_null("memo"), c.want);
        EXPECT_EQ(sm_o_null(1, 2), 0) << "only the first line can be null";
    }
}

}  // namespace
}  // namespace input_test

namespace input_test {
namespace {

struct WrapNotice {
    int request;
    long length, field, occurrence;
    bool element_screen_current;
};
std::vector<WrapNotice> g_wrap_requests;
std::vector<WwChange> g_wrap_changes;

int record_wrap_request(int request, long a, long b, long c, void* pointer) {
    const auto* element = static_cast<const ElementRecord*>(pointer);
    const ScreenRecord* s = scr_current();
    bool on_current = false;
    for (int i = 0; s != nullptr && element != nullptr && i < s->element_count; ++i)
        on_current = on_current || s->elements[i] == element;
    g_wrap_requests.push_back({request, a, b, c, on_current});
    return 0;
}

int record_wrap_change(int operation, int, void* data) {
    if (operation == CTL_WW_TEXT_CHANGED) g_wrap_changes.push_back(*static_cast<const WwChange*>(data));
    return 0;
}

int g_layer_key_answer = 0;
std::vector<int> g_layer_keys;

int layer_edits_wrap_keys(int operation, int key, void*) {
    if (operation != CTL_WW_KEY) return 0;
    g_layer_keys.push_back(key);
    return g_layer_key_answer;
}

// An editing key in a word-wrapped field is offered to the presentation
// layer first: a layer that answers it has edited the text itself, so the text
// store is left alone; one that answers 0 leaves the key to the field.
TEST_F(WordWrapTest, ThePresentationLayerMayTakeAnEditingKey) {
    struct Case {
        const char* what;
        int answer;
        int want;
        std::string want_text;
    };
    const Case cases[] = {
        {"the layer edits the text itself", 1, 1, "abc def"},
        {"its answer is the key's result", -1, -1, "abc def"},
        {"the layer leaves the key to the field", 0, 1, "ac def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        set_text("abc def");
        ww_goto_offset(buffer_, 1);
        g_layer_key_answer = c.answer;
        g_layer_keys.clear();
        const ControlHook saved = xi_set_control_hook(layer_edits_wrap_keys);
        int key = DELE;
        const int result = ww_key(&key, 0);
        xi_set_control_hook(saved);
        EXPECT_EQ(result, c.want);
        EXPECT_EQ(text(), c.want_text);
        ASSERT_EQ(g_layer_keys.size(), 1u);
        EXPECT_EQ(g_layer_keys[0], DELE);
    }
}

// Writing into the text tells the change hook before the write, the
// presentation layer of the span that changed after it; a negative offset
// writes from the start of the text, and an all-blank text puts nothing.
TEST_F(WordWrapTest, WritingTellsTheChangeHookAndThePresentationLayer) {
    build(3, 3);
    set_text("hello world");
    const TmRequestHook saved_tm = tm_request_hook;
    tm_request_hook = record_wrap_request;
    const ControlHook saved_control = xi_set_control_hook(record_wrap_change);
    g_wrap_requests.clear();
    g_wrap_changes.clear();
    const int written = sm_ww_write(kText, "XY", -1);
    tm_request_hook = saved_tm;
    xi_set_control_hook(saved_control);
    EXPECT_EQ(written, 2);
    EXPECT_EQ(text(), "XYllo world");
    ASSERT_EQ(g_wrap_requests.size(), 1u);
    EXPECT_EQ(g_wrap_requests[0].request, TM_REQ_WW_CHANGE);
    EXPECT_EQ(g_wrap_requests[0].field, kText);
    EXPECT_TRUE(g_wrap_requests[0].element_screen_current);
    ASSERT_EQ(g_wrap_changes.size(), 1u);
    EXPECT_EQ(g_wrap_changes[0].start, 0);
    EXPECT_EQ(g_wrap_changes[0].end, 2);

    char buffer[64];
    EXPECT_EQ(sm_ww_read(kText, buffer, sizeof buffer, -1), 11);
    EXPECT_STREQ(buffer, "XYllo world");
    // sm_pwrap clears the array first, then finds nothing to write.
    EXPECT_EQ(sm_pwrap(kText, "   "), -1);
    EXPECT_EQ(text(), "");
}

}  // namespace
}  // namespace input_test
