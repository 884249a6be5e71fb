// Cursor movement between fields and through a plain array by the arrows,
// TAB, back-TAB, HOME, EMOH and NL, as one table of keys typed into a form,
// and the edge cases of going to fields by number and occurrence.
//
//   line 1    A (col 5, 5)            B (col 20, 5)
//   line 3    C (col 5, 5)            D (col 20, 5)
//   lines 5-7 E[1..3] (col 5, 4), a plain array of three elements
//   line 9                            F (col 20, 6)
//
// Every field is filled, so that entering one keeps the cursor where the
// movement put it.
#include <string>
#include <vector>

#include "interaction/cursormove.h"
#include "interaction/editmask.h"
#include "interaction/exitchain.h"
#include "interaction/fieldnav.h"
#include "interaction/keyhandler.h"
#include "pi/pihooks.h"
#include "props/objhdr.h"
#include "sm_checks.h"
#include "support/recordhooks.h"
#include "test_input_support.h"

namespace input_test {
namespace {

constexpr int A = 1, B = 2, C = 3, D = 4, E1 = 5, E2 = 6, E3 = 7, F = 8;
constexpr int kDefault = -1;

struct Move {
    const char* what;
    int start_field;
    int start_column;
    std::vector<int> keys;
    int want_field;
    int want_column;
    int varrow = kDefault;  // IN_VARROW
    int wrap = kDefault;    // IN_WRAP
    int harrow = kDefault;  // IN_HARROW
};

const Move kMoves[] = {
    {"TAB to the next field", A, 0, {TAB}, B, 0},
    {"TAB from the last field wraps to the first", F, 2, {TAB}, A, 0},
    {"TAB through a plain array element by element", E1, 1, {TAB}, E2, 0},
    {"back-TAB inside a field goes to its start", B, 3, {BACK}, B, 0},
    {"back-TAB at a field's start goes to the previous field", B, 0, {BACK}, A, 0},
    {"two back-TABs from inside a field", B, 3, {BACK, BACK}, A, 0},
    {"back-TAB from an array's first element", E1, 0, {BACK}, D, 0},
    {"HOME goes to the first field", D, 2, {HOME}, A, 0},
    {"EMOH goes to the last field", A, 0, {EMOH}, F, 0},
    {"NL goes to the first field of a following line", A, 2, {NL}, C, 0},
    {"NL goes down a plain array", E1, 1, {NL}, E2, 0},
    {"DARR keeps the screen column", B, 2, {DARR}, D, 2},
    {"DARR into a plain array", C, 1, {DARR}, E1, 1},
    {"DARR down a plain array", E1, 3, {DARR}, E2, 3},
    {"DARR out of a plain array", E3, 0, {DARR}, F, 0},
    {"UARR up a plain array", E3, 2, {UARR}, E2, 2},
    {"UARR to the line above", C, 4, {UARR}, A, 4},
    {"DARR from the last line wraps to the top", F, 0, {DARR}, B, 0},
    {"DARR from the last line stays without IN_WRAP", F, 1, {DARR}, F, 1, kDefault, OK_NOWRAP},
    {"UARR from the top line wraps to the bottom", A, 0, {UARR}, F, 0},
    {"DARR under OK_COLM finds a field below the column", B, 2, {DARR}, D, 2, OK_COLM},
    {"DARR under OK_COLM with none below the column stays", C, 4, {DARR}, C, 4, OK_COLM, OK_NOWRAP},
    {"RARR inside the text", A, 1, {RARR}, A, 2},
    {"RARR at a field's end goes to the next field's start", A, 4, {RARR}, B, 0},
    {"LARR inside the text", B, 3, {LARR}, B, 2},
    {"LARR at a field's start goes to the previous field's end", B, 0, {LARR}, A, 4},
    {"RARR at an element's end goes to the next element", E1, 3, {RARR}, E2, 0},
    {"DARR under OK_RESTRICT outside groups stays", A, 2, {DARR}, A, 2, OK_RESTRICT},
    {"RARR under OK_RESTRICT still moves inside the text", A, 1, {RARR}, A, 2, kDefault, kDefault, OK_RESTRICT},
    {"RARR under OK_RESTRICT stays at a field's end", A, 4, {RARR}, A, 4, kDefault, kDefault, OK_RESTRICT},
    {"DARR under OK_TABNXT goes to the next field in order", A, 3, {DARR}, B, 0, OK_TABNXT},
    {"UARR under OK_TABNXT goes to the previous field's end", B, 0, {UARR}, A, 4, OK_TABNXT},
    {"UARR under OK_TABNXT at the first field wraps to the last", A, 0, {UARR}, F, 5, OK_TABNXT},
    {"UARR under OK_TABNXT at the first field stays without IN_WRAP", A, 0, {UARR}, A, 0, OK_TABNXT, OK_NOWRAP},
    {"DARR under OK_NXTLINE to the nearest field of the next line", B, 2, {DARR}, D, 2, OK_NXTLINE},
    {"LARR under OK_COLM finds nothing on the line to the left", A, 0, {LARR}, A, 0, kDefault, OK_NOWRAP, OK_COLM},
    {"RARR under OK_COLM to the next field on the line", A, 4, {RARR}, B, 0, kDefault, kDefault, OK_COLM},
};

class CursorTest : public InputTest {
protected:
    void build() {
        ScreenBuilder b("cursor", 24, 80);
        b.field("A", 1, 5, 5).field("B", 1, 20, 5).field("C", 3, 5, 5).field("D", 3, 20, 5);
        b.field("E", 5, 5, 4).array(3).field("F", 9, 20, 6);
        push(b);
        const char* texts[] = {"aaaaa", "bbbbb", "ccccc", "ddddd", "eeee", "eeee", "eeee", "ffffff"};
        for (int n = 1; n <= 8; ++n) ASSERT_EQ(sm_putfield(n, texts[n - 1]), 0);
    }
};

TEST_F(CursorTest, MovesByKey) {
    build();
    for (const Move& m : kMoves) {
        SCOPED_TRACE(m.what);
        opt_set_direct(IN_VARROW, m.varrow == kDefault ? opt_default(IN_VARROW) : m.varrow);
        opt_set_direct(IN_WRAP, m.wrap == kDefault ? opt_default(IN_WRAP) : m.wrap);
        opt_set_direct(IN_HARROW, m.harrow == kDefault ? opt_default(IN_HARROW) : m.harrow);
        ASSERT_EQ(sm_off_gofield(m.start_field, m.start_column), 0);
        ASSERT_EQ(run({}).key, kEnd);
        ASSERT_EQ(current_field(), m.start_field);
        ASSERT_EQ(cursor_column(), m.start_column);

        EXPECT_EQ(run(m.keys).key, kEnd);
        EXPECT_EQ(current_field(), m.want_field);
        EXPECT_EQ(cursor_column(), m.want_column);
        ScreenRecord* s = scr_current();
        ElementRecord* e = s->current_element;
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(s->cursor_line, e->line);
        EXPECT_EQ(s->cursor_column, e->column + m.want_column);
        EXPECT_EQ(inp_entered(s).field, m.want_field);
    }
}

// Nearest-field choice under OK_NXTFLD. Down: a later candidate replaces the
// kept one only when it is nearer in both distances (or no farther in both
// and nearer by 25 x lines^2 + 4 x columns^2). Right: a later candidate that
// is nearer in one distance replaces the kept one when the weighed distance
// is smaller.
//
//   line 1   S (col 5, 5)                 P (col 30, 5)
//   line 2              Q (col 12, 5)         G (col 40, 5)
//   line 3   H (col 5, 5)
TEST_F(CursorTest, NearestFieldByWeighedDistance) {
    ScreenBuilder b("nearest", 24, 80);
    b.field("S", 1, 5, 5).field("P", 1, 30, 5).field("Q", 2, 12, 5).field("G", 2, 40, 5).field("H", 3, 5, 5);
    push(b);
    for (int n = 1; n <= 5; ++n) ASSERT_EQ(sm_putfield(n, "xxxxx"), 0);
    opt_set_direct(IN_VARROW, OK_NXTFLD);
    opt_set_direct(IN_HARROW, OK_NXTFLD);
    struct Case {
        const char* what;
        int start_field, start_column, key;
        int want_field, want_column;
    };
    const Case cases[] = {
        // Q (1 line, 7 columns off) is kept; H (2 lines, 0 columns) does not
        // beat it in both.
        {"DARR keeps the first candidate nobody beats in both", 1, 0, DARR, 3, 0},
        // From P's end (column 34): Q (1 line, 18 columns) is kept; G (1 line,
        // 6 columns) is no farther in both and weighs less; H (2 lines) is not.
        {"DARR from the right", 2, 4, DARR, 4, 0},
        // From S's end: P on the line (21 columns) is kept first; Q, nearer in
        // columns, weighs 25 + 4 x 9 against 4 x 441 and wins.
        {"RARR to the nearer field by weight", 1, 4, RARR, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_off_gofield(c.start_field, c.start_column), 0);
        run({});
        run({c.key});
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(cursor_column(), c.want_column);
    }
}

TEST_F(CursorTest, SkipBlanksJumpsToTheNextWord) {
    ScreenBuilder b("skip", 24, 80);
    b.field("text", 1, 5, 10).field("other", 3, 5, 5);
    push(b);
    ASSERT_EQ(sm_putfield(1, "AB   CD"), 0);
    opt_set_direct(IN_HARROW, OK_SKIPTB);
    ASSERT_EQ(sm_off_gofield(1, 2), 0);
    run({});
    ASSERT_EQ(cursor_column(), 2);
    run({RARR});
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(cursor_column(), 5);
}

TEST_F(CursorTest, GoingToFieldsByNumberAndOccurrence) {
    build();
    EXPECT_EQ(sm_o_gofield(E1, 3), 0);
    EXPECT_EQ(current_field(), E3);
    EXPECT_EQ(sm_o_gofield(E2, 1), 0);
    EXPECT_EQ(current_field(), E1);
    EXPECT_EQ(sm_o_gofield(E1, 4), -1);
    EXPECT_EQ(current_field(), E1);
    EXPECT_EQ(sm_gofield(0), -1);
    EXPECT_EQ(sm_gofield(9), -1);
    EXPECT_EQ(sm_n_gofield("D"), 0);
    EXPECT_EQ(current_field(), D);
    EXPECT_EQ(sm_i_gofield("E", 2), 0);
    EXPECT_EQ(current_field(), E2);
    EXPECT_EQ(sm_e_gofield("E", 3), 0);
    EXPECT_EQ(current_field(), E3);
    EXPECT_EQ(sm_i_gofield("nosuch", 1), -1);
    EXPECT_EQ(sm_last(), 0);
    EXPECT_EQ(current_field(), F);
    EXPECT_EQ(sm_home(), A);
    EXPECT_EQ(current_field(), A);
}

TEST_F(CursorTest, ListMovementThroughAPlainArray) {
    build();
    struct ListCase {
        const char* what;
        int start;
        int key;
        int want_result;
        int want_field;
    };
    const ListCase cases[] = {
        {"to the last occurrence", E1, EXTFE, 0, E3},
        {"to the first occurrence", E3, EXTFB, 0, E1},
        {"a page down stops at the last", E1, EXTPD, 0, E3},
        {"a page up stops at the first", E2, EXTPU, 0, E1},
        {"the first occurrence again is refused", E1, EXTFB, -1, E1},
        {"a field of one occurrence goes nowhere", A, EXTFE, -1, A},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_off_gofield(c.start, 2), 0);
        EXPECT_EQ(nav_list_move(c.key), c.want_result);
        EXPECT_EQ(current_field(), c.want_field);
        EXPECT_EQ(cursor_column(), 2);
    }
}

// Column windows and free movement on a screen 20 columns wide:
//
//   line 1                  P (col 15, 5)
//   line 2   Q (col 0, 5)
//   line 4                    S (col 17, 3)
//
// Down from P, OK_COLM looks only below the cursor's column, OK_SWATH below
// any of P's columns, and the cursor keeps its screen column clipped to the
// field found. Free horizontal movement under IN_WRAP goes on at the other
// edge of the next or previous line; without it the screen's edge stops it.
TEST_F(CursorTest, ColumnWindowsAndFreeMovementAcrossLines) {
    constexpr int P = 1, Q = 2, S = 3;
    ScreenBuilder b("window", 24, 20);
    b.field("P", 1, 15, 5).field("Q", 2, 0, 5).field("S", 4, 17, 3);
    push(b);
    ASSERT_EQ(sm_putfield(P, "ppppp"), 0);
    ASSERT_EQ(sm_putfield(Q, "qqqqq"), 0);
    ASSERT_EQ(sm_putfield(S, "sss"), 0);
    const Move moves[] = {
        {"DARR under OK_COLM with nothing below the column stays", P, 0, {DARR}, P, 0, OK_COLM, OK_NOWRAP},
        {"DARR under OK_SWATH to a field below the field's columns", P, 0, {DARR}, S, 0, OK_SWATH, OK_NOWRAP},
        {"DARR under OK_SWATH keeps the screen column", P, 4, {DARR}, S, 2, OK_SWATH, OK_NOWRAP},
        {"free RARR at the screen's right edge goes on at the next line", P, 4, {RARR}, Q, 0, kDefault, OK_WRAP, OK_FREE},
        {"free LARR at the screen's left edge goes on at the line above", Q, 0, {LARR}, P, 4, kDefault, OK_WRAP, OK_FREE},
        {"free RARR at the screen's edge stops without IN_WRAP", P, 4, {RARR}, P, 4, kDefault, OK_NOWRAP, OK_FREE},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        opt_set_direct(IN_VARROW, m.varrow == kDefault ? opt_default(IN_VARROW) : m.varrow);
        opt_set_direct(IN_WRAP, m.wrap == kDefault ? opt_default(IN_WRAP) : m.wrap);
        opt_set_direct(IN_HARROW, m.harrow == kDefault ? opt_default(IN_HARROW) : m.harrow);
        ASSERT_EQ(sm_off_gofield(m.start_field, m.start_column), 0);
        ASSERT_EQ(run({}).key, kEnd);
        EXPECT_EQ(run(m.keys).key, kEnd);
        EXPECT_EQ(current_field(), m.want_field);
        EXPECT_EQ(cursor_column(), m.want_column);
    }
}

// Making another element current clears a selection that the presentation
// layer shows for the contents selected on entry (control operation 2562),
// and only then.
TEST_F(CursorTest, LeavingAFieldShownSelectedClearsItsSelection) {
    ScreenBuilder b("select", 24, 80);
    b.field("clear", 1, 1, 6).edit(EDIT_CLRINP).field("plain", 2, 1, 6).field("other", 3, 1, 6);
    push(b);
    for (int n = 1; n <= 3; ++n) ASSERT_EQ(sm_putfield(n, "abc"), 0);
    struct Case {
        const char* what;
        int from;
        size_t want_clears;
    };
    const Case cases[] = {
        {"from a clear-on-input field selected on entry", 1, 1},
        {"from a plain field", 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_off_gofield(c.from, 0), 0);
        inp_select_flag_set();
        ost_test::ControlRecorder recorder;
        ASSERT_EQ(sm_gofield(3), 0);
        EXPECT_EQ(recorder.calls_of(CTL_SELECTION_CLEAR).size(), c.want_clears);
        inp_select_flag_clear();
    }
}

TEST_F(CursorTest, GoingToAnObjectById) {
    build();
    const ObjectId id = sm_prop_id_widget_num(PR_CURSCREEN, E1);
    ASSERT_GT(id, 0);
    EXPECT_EQ(nav_obj_gofield(0, id, 2), 0);
    EXPECT_EQ(current_field(), E2);
    EXPECT_EQ(nav_obj_gofield(0, id, 4), -1);
    EXPECT_EQ(nav_obj_gofield(0, id + 1000, 1), -1);
}

// A group's name with an item number goes to the field and occurrence of that
// item: c1 is item 1, the two check boxes of c2 items 2 and 3.
TEST_F(CursorTest, GoingToASelectionGroupsItem) {
    ScreenBuilder b("terms", 24, 80);
    b.field("c1", 2, 5, 7).widget(WT_CHECK_BOX).field("c2", 3, 5, 7).array(2).widget(WT_CHECK_BOX);
    b.field("z", 8, 5, 5).group("terms", 0, {1, 2});
    push(b);
    ASSERT_EQ(sm_gofield(4), 0);
    EXPECT_EQ(sm_i_gofield("terms", 3), 0);
    EXPECT_EQ(current_field(), 3);
    EXPECT_EQ(sm_n_gofield("terms"), 0);
    EXPECT_EQ(current_field(), 1);
    EXPECT_EQ(sm_i_gofield("terms", 4), -1);
    EXPECT_EQ(current_field(), 1);
}

// Going to a field marks the elements it overlaps for repainting, unless the
// field's whole widget waits for repainting anyway (its colours changed).
TEST_F(CursorTest, OverlapsAreMarkedUnlessTheWholeFieldIsRepainted) {
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "whole widget to repaint" : "plain field");
        ScreenBuilder b("overlap", 24, 80);
        b.field("a", 2, 5, 10).field("b", 2, 10, 10);
        ScreenRecord* s = push(b);
        ElementRecord* other = scr_element_of(s, 2);
        FieldRecord* field = scr_element_of(s, 1)->field;
        field->indicator_flags = static_cast<uint16_t>(whole ? field->indicator_flags | IND_WHOLE_WIDGET
                                                             : field->indicator_flags & ~IND_WHOLE_WIDGET);
        other->state &= static_cast<uint8_t>(~STATE_REPAINT);
        ASSERT_EQ(sm_gofield(1), 0);
        EXPECT_EQ((other->state & STATE_REPAINT) != 0, !whole);
        stack_.pop();
    }
}

TEST_F(CursorTest, HomeWithEveryFieldProtectedLeavesNoCurrentField) {
    ScreenBuilder b("prot", 24, 80);
    b.field("x", 4, 10, 5).protect(PROT_ALL).field("y", 6, 10, 5).protect(PROT_ALL);
    ScreenRecord* s = push(b);
    s->cursor_line = 5;
    s->cursor_column = 7;
    EXPECT_EQ(sm_home(), 0);
    EXPECT_EQ(s->current_element, nullptr);
    EXPECT_EQ(s->cursor_line, 0);
    EXPECT_EQ(s->cursor_column, 0);
}

TEST_F(CursorTest, GoingToARightJustifiedShiftingFieldShowsItsRightEnd) {
    ScreenBuilder b("shift", 24, 80);
    b.field("left", 2, 10, 5).shift(12, 3).field("right", 4, 10, 5).protect(PROT_RTJUST).shift(12, 3);
    push(b);
    ASSERT_EQ(sm_gofield(2), 0);
    ElementRecord* e = scr_current()->current_element;
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(e->field->header.ext, EXT_SHIFT));
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->offset, 7);
    EXPECT_EQ(cursor_column(), 4);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(cursor_column(), 0);
}

struct ShiftCase {
    const char* what;
    int offset;       // shift offset before
    int column;       // cursor column before
    int key;
    int want_result;
    int want_offset;
    int want_column;
};

// A field of 5 shown characters over 12, shifting by 3.
const ShiftCase kShifts[] = {
    {"LSHF shifts by the increment", 0, 2, LSHF, 1, 3, 2},
    {"LSHF at the largest offset does nothing", 7, 2, LSHF, 0, 7, 2},
    {"LSHF stops at the largest offset", 6, 2, LSHF, 1, 7, 2},
    {"RSHF shifts back", 6, 1, RSHF, 1, 3, 1},
    {"RSHF at offset 0 does nothing", 0, 1, RSHF, 0, 0, 1},
    {"RARR at the right edge shifts and moves one further", 0, 4, RARR, 1, 3, 2},
    {"LARR at the left edge shifts back and moves one further", 3, 0, LARR, 1, 0, 2},
    {"another key does nothing", 3, 0, TAB, 0, 3, 0},
};

std::vector<int> g_shift_offsets_sent;

int record_shift_offset(int operation, int offset, void*) {
    if (operation == CTL_SHIFT_OFFSET) g_shift_offsets_sent.push_back(offset);
    return 0;
}

TEST_F(CursorTest, ShiftingByKey) {
    ScreenBuilder b("shift", 24, 80);
    b.field("wide", 2, 10, 5).shift(12, 3);
    push(b);
    ASSERT_EQ(sm_gofield(1), 0);
    ElementRecord* e = scr_current()->current_element;
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(e->field->header.ext, EXT_SHIFT));
    ASSERT_NE(shift, nullptr);
    for (const ShiftCase& c : kShifts) {
        SCOPED_TRACE(c.what);
        shift->offset = static_cast<uint8_t>(c.offset);
        fld_cursor_column_set(e->field, c.column);
        g_shift_offsets_sent.clear();
        const ControlHook saved = xi_set_control_hook(record_shift_offset);
        EXPECT_EQ(fld_shift_by_key(e, c.key), c.want_result);
        xi_set_control_hook(saved);
        EXPECT_EQ(shift->offset, c.want_offset);
        EXPECT_EQ(fld_cursor_column(e->field), c.want_column);
        // The presentation layer hears of a changed offset only.
        if (c.want_offset != c.offset) {
            EXPECT_EQ(g_shift_offsets_sent, std::vector<int>{c.want_offset});
        } else {
            EXPECT_TRUE(g_shift_offsets_sent.empty());
        }
    }
}

// The cursor that follows an arrow's shift passes over the mask's literals
// in the arrow's direction; an entry-protected field only shifts.
TEST_F(CursorTest, ShiftingByAnArrowPassesMaskLiterals) {
    char mask[64];
    // Twelve characters: five digits, a dash, six digits.
    const int length = mask_compile(mask, "\\9\\9\\9\\9\\9-\\9\\9\\9\\9\\9\\9");
    ASSERT_GT(length, 0);
    struct Case {
        const char* what;
        uint8_t protection;
        int offset;
        int column;
        int key;
        int want_offset;
        int want_column;
    };
    const Case cases[] = {
        {"RARR lands on the dash and moves past it", 0, 0, 4, RARR, 3, 3},
        {"LARR lands on the dash and moves past it", 0, 6, 0, LARR, 3, 1},
        {"entry-protected: the cursor stays", PROT_EPROTECT, 0, 4, RARR, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("masked", 24, 80);
        b.field("wide", 2, 10, 5).shift(12, 3).edit(7).attr(MASK_ATTR, std::string(mask, static_cast<size_t>(length)));
        if (c.protection != 0) b.protect(c.protection);
        push(b);
        ASSERT_EQ(sm_gofield(1), 0);
        ElementRecord* e = scr_current()->current_element;
        auto* shift = reinterpret_cast<ShiftRecord*>(ext_find(e->field->header.ext, EXT_SHIFT));
        ASSERT_NE(shift, nullptr);
        shift->offset = static_cast<uint8_t>(c.offset);
        fld_cursor_column_set(e->field, c.column);
        EXPECT_EQ(fld_shift_by_key(e, c.key), 1);
        EXPECT_EQ(shift->offset, c.want_offset);
        EXPECT_EQ(fld_cursor_column(e->field), c.want_column);
        stack_.pop();
    }
}

}  // namespace
}  // namespace input_test
