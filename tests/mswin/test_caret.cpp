// Focus and caret: op 2819 gives a text widget of a screen opened through the
// presentation layer the focus and puts its caret at the cursor, as wide as
// the insert or overtype shape asks; op 2817 destroys or keeps the caret, and
// op 2816 answers its rectangle in form coordinates.
#include <gtest/gtest.h>

#include <string>

#include "gridtbl32.h"
#include "mswin/mwcaret.h"
#include "mswin/mwcombo.h"
#include "mswin/mwfield.h"
#include "mswin/mwlabel.h"
#include "mswin/mwlistbox.h"
#include "mswin/mwloop.h"
#include "mswin/mwmltext.h"
#include "mswin/mwpalette.h"
#include "pi/picaret.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/screenrec.h"
#include "sm_display.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Checks where the focus and the caret end up when the driver places them, first by single
// operations and then in whole program runs. open_item() fills screen_, form_, record_ and widget_
// and has to run before the helpers that use them; place() then sends a placement through the
// driver, and the tests compare GetFocus, winsys::caret() and the control's own answers. Tests
// with other widgets set screen_ and form_ themselves. The program tests run a key script whose
// check steps copy the state while the screen is up, and they judge the copies after the program
// has ended.
class DriverCaret : public OpenFormTest {
protected:
    // A screen with a single-line text "WiW" in field 1 and another field.
    void open_item() {
        // The text mixes a wide and a narrow character, so that an overtype caret has a different
        // width at columns 0 and 1.
        screen_ = push(
            ScreenBuilder("caret", 10, 40).field("item", 1, 10, 8).value(1, "WiW").field("descr", 3, 10, 20));
        form_ = open(screen_);
        record_ = mw_field_record(display(1));
        ASSERT_NE(record_, nullptr);
        widget_ = record_->window;
        ASSERT_NE(widget_, nullptr);
    }
    // Looks the field up through screen_ on each call, so it also serves the tests that put a
    // screen of their own there.
    PiFieldDisplay* display(int field_number) const { return pi_elem_display(scr_element_of(screen_, field_number)); }
    int place(int flags, int position, int field_number = 1) {
        PiCaretPlacement placement;
        placement.flags = flags;
        placement.display = display(field_number);
        placement.position = position;
        // The integer goes by the kind of widget: 9 for this text, while the combo box and list
        // box tests pass the 14 and 3 they have checked with mw_field_kind. Members of the
        // placement not set here keep their defaults.
        return op(PI_OP_CARET_PLACE, 9, &placement);
    }
    int char_width(char c) const {
        HWND form_window = mw_form_window(form_);
        HDC dc = GetDC(form_window);
        // Measures with the field's own font, because the width of a character depends on what is
        // selected in the device context. The former font is put back before the context is
        // released.
        HGDIOBJ old = SelectObject(dc, mw_field_font(record_));
        SIZE size{};
        GetTextExtentPoint32A(dc, &c, 1, &size);
        SelectObject(dc, old);
        ReleaseDC(form_window, dc);
        return size.cx;
    }
    int line_height() const {
        TEXTMETRICA metrics{};
        wc_font_text_metrics(record_, mw_field_font(record_), &metrics);
        // The caret is as tall as a line of the field's font, whichever character it stands on.
        return metrics.tmHeight;
    }

    ScreenRecord* screen_ = nullptr;
    PiForm* form_ = nullptr;
    FieldDriverRecord* record_ = nullptr;
    HWND widget_ = nullptr;
};

struct ShapeCase {
    const char* what;
    int flags;
    int position;
    char under;  // the character whose width the caret takes; 0: a border wide
};

// The shape decides the width. In insert mode the caret is one border wide even at column 1; in
// overtype it is as wide as the character at the position, the 'W' at 0 or the 'i' at 1 of "WiW".
TEST_F(DriverCaret, PlacingGivesTheFocusAndACaretAtTheColumnOfTheShapesWidth) {
    open_item();
    const ShapeCase cases[] = {
        {"insert mode", PI_PLACE_SHOWN | PI_PLACE_INSERT | PI_PLACE_SHAPE_PENDING, 1, 0},
        {"overtype on a wide character", PI_PLACE_SHOWN, 0, 'W'},
        {"overtype on a narrow character", PI_PLACE_SHOWN, 1, 'i'},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the focus away before each case, so that the placement has to give it and cannot
        // rely on the case before.
        SetFocus(nullptr);
        EXPECT_EQ(place(c.flags, c.position), 0);
        EXPECT_EQ(GetFocus(), widget_);
        // Starts at -1, so that the 0 expected below must have been written by the control.
        int32_t line = -1;
        EXPECT_EQ(SendMessageA(widget_, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), c.position);
        EXPECT_EQ(line, 0);
        // Anchor and caret at the same column mean that nothing is selected.
        EXPECT_EQ(SendMessageA(widget_, MT_GET_ANCHOR, 0, reinterpret_cast<LPARAM>(&line)), c.position);
        const winsys::CaretState caret = winsys::caret();
        EXPECT_EQ(caret.owner, widget_);
        EXPECT_TRUE(caret.shown);
        EXPECT_EQ(caret.size.cx, c.under == 0 ? GetSystemMetrics(SM_CXBORDER) : char_width(c.under));
        EXPECT_EQ(caret.size.cy, line_height());
        // The system caret and the control's record of it must agree, or later movements would
        // start from the wrong place.
        EXPECT_EQ(caret.pos.x, wc_mltext_record(widget_)->caret_x);
    }
}

TEST_F(DriverCaret, TheFocusMovesFromAnotherWidget) {
    open_item();
    HWND other = mw_field_record(display(2))->window;
    ASSERT_NE(other, nullptr);
    // The focus starts on field 2, so the placement must take it from a live widget and not just
    // fill an empty focus.
    SetFocus(other);
    EXPECT_EQ(place(PI_PLACE_SHOWN, 2), 0);
    EXPECT_EQ(GetFocus(), widget_);
}

TEST_F(DriverCaret, OnAScreenOpenForEditingTheCaretIsDestroyedAndPlacingAnswersMinus1) {
    open_item();
    ASSERT_EQ(place(PI_PLACE_SHOWN, 0), 0);
    // A caret must exist first, otherwise its absence after the refused placement would prove
    // nothing.
    ASSERT_NE(winsys::caret().owner, nullptr);
    // Sets the edit flag directly on the record; the next line confirms that the runtime reads it
    // as edit mode.
    screen_->flags |= SCR_EDIT_MODE;
    ASSERT_NE(xi_screen_in_edit_mode(screen_), 0);
    EXPECT_EQ(place(PI_PLACE_SHOWN, 0), -1);
    EXPECT_EQ(winsys::caret().owner, nullptr);
    screen_->flags &= ~SCR_EDIT_MODE;
}

TEST_F(DriverCaret, PlacingWithoutAWidgetAnswersMinus1) {
    open_item();
    // Has the element of field 1 but null pointers where an opened field has its driver data, so
    // there is no window to place a caret in.
    PiFieldDisplay bare{scr_element_of(screen_, 1), nullptr, nullptr, 9, nullptr, nullptr};
    PiCaretPlacement placement;
    placement.display = &bare;
    EXPECT_EQ(op(PI_OP_CARET_PLACE, 9, &placement), -1);
    // The answer is the same for another widget kind: the missing widget decides, not the integer.
    EXPECT_EQ(op(PI_OP_CARET_PLACE, 11, &placement), -1);
}

// A display with a palette of 256 entries, 20 of them reserved.
int palette_caps(int index) {
    switch (index) {
        case RASTERCAPS: return RC_PALETTE;
        case SIZEPALETTE: return 256;
        case NUMRESERVED: return 20;
        case COLORRES: return 24;
        default: return 0;
    }
}
UINT palette_entries(UINT, UINT count, PALETTEENTRY* out) {
    // Reports blank entries and the full count, which GetSystemPaletteEntries would give as
    // success.
    for (UINT k = 0; k < count; ++k) out[k] = PALETTEENTRY{};
    return count;
}
// Leaves colours as they are, so that the test can compare bitmap pixels exactly and without
// rounding to a palette.
COLORREF palette_nearest(COLORREF c) { return c; }
constexpr MwPaletteDevice kPaletteDisplay = {palette_caps, palette_entries, palette_nearest};

struct CaretColourCase {
    const char* what;
    COLORREF colour;
    bool inverted;
};

// Runs without the fixture, so it starts the driver, installs the palette display and undoes both
// itself. The display has to be in place before mw_palette_create, which needs to see a device
// with a palette.
TEST(DriverCaretColour, WithAPaletteTheCaretIsABitmapOfTheBackgroundInvertedWhenDark) {
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
    mw_palette_device_set(&kPaletteDisplay);
    ASSERT_EQ(mw_palette_create(), 0);
    ASSERT_NE(wc_palette_in_use(), 0);
    HWND window = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 40, 30, mw_context().mdi_client,
                                  nullptr, nullptr, nullptr);
    // The last three colours have the same largest and smallest component, 230 and 10, and still
    // differ in outcome: only the green stays as it is. The choice therefore depends on which
    // component is strong and not on a plain average.
    const CaretColourCase cases[] = {
        {"dark grey", RGB(20, 20, 20), true},
        {"light grey", RGB(230, 230, 230), false},
        {"a red of middle lightness", RGB(230, 10, 10), true},
        {"a blue of the same lightness", RGB(10, 10, 230), true},
        {"a green of the same lightness", RGB(10, 230, 10), false},
    };
    for (const CaretColourCase& c : cases) {
        SCOPED_TRACE(c.what);
        HBRUSH brush = CreateSolidBrush(c.colour);
        mw_caret_create(brush, c.colour, window, 3, 12);
        HBITMAP bitmap = mw_caret_bitmap();
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(winsys::caret().owner, window);
        // The width asked for is kept when the caret is made from a bitmap.
        EXPECT_EQ(winsys::caret().size.cx, 3);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        // For the dark grey, 20 in each component becomes 235. The mask clears the top byte, which
        // inversion would otherwise set and which a pixel's colour does not have.
        EXPECT_EQ(GetPixel(dc, 1, 5), c.inverted ? (~c.colour & 0xFFFFFF) : c.colour);
        // The bitmap must be out of the context before the next caret is created, since a bitmap
        // that is still selected cannot be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(brush);
    }
    // Without a brush the caret is a plain one and the bitmap goes.
    mw_caret_create(nullptr, 0, window, 2, 12);
    EXPECT_EQ(mw_caret_bitmap(), nullptr);
    EXPECT_EQ(winsys::caret().owner, window);
    DestroyWindow(window);
    // No fixture cleans up after this test, so the palette and the display are withdrawn here;
    // otherwise later tests would draw on a palette display.
    wc_palette_free();
    mw_palette_device_set(nullptr);
    mswin_test_forget();
}

int g_filtered = 0;
int counting_filter(MSG*, long) {
    ++g_filtered;
    // Returning 0 leaves the message to the loop, so the filter only observes.
    return 0;
}

TEST_F(DriverCaret, PlacingTheCaretRemovesTheActiveXContainersMessageFilter) {
    open_item();
    g_filtered = 0;
    sm_mw_install_msg_callback(counting_filter, 0);
    PostMessageA(widget_, WM_NULL, 0, 0);
    wc_pump(0);
    // Shows that the filter is really called by the pump, so that the unchanged count after the
    // placement can only come from its removal.
    ASSERT_EQ(g_filtered, 1);
    EXPECT_EQ(place(PI_PLACE_SHOWN, 0), 0);
    PostMessageA(widget_, WM_NULL, 0, 0);
    wc_pump(0);
    EXPECT_EQ(g_filtered, 1);
}

TEST_F(DriverCaret, Op2817KeepsTheCaretWithANonZeroInteger) {
    open_item();
    ASSERT_EQ(place(PI_PLACE_SHOWN, 0), 0);
    EXPECT_EQ(op(PI_OP_CARET_VISIBLE, 1, nullptr), 0);
    EXPECT_EQ(winsys::caret().owner, widget_);
    // A change of shape in between must not destroy the caret either; only the zero below does.
    EXPECT_EQ(op(PI_OP_CARET_SHAPE, 1, nullptr), 0);
    EXPECT_EQ(winsys::caret().owner, widget_);
    EXPECT_EQ(op(PI_OP_CARET_VISIBLE, 0, nullptr), 0);
    EXPECT_EQ(winsys::caret().owner, nullptr);
}

// A change between insert and overtype leaves the caret as it stands; the
// caret takes the mode's shape when it is placed again.
TEST_F(DriverCaret, TheModesShapeComesWithThePlacementNotWithOp2818) {
    open_item();
    // Column 0 holds a 'W', so the overtype caret is clearly wider than a border and the two
    // shapes can be told apart.
    ASSERT_EQ(place(PI_PLACE_SHOWN | PI_PLACE_SHAPE_PENDING, 0), 0);
    const SIZE overtype = winsys::caret().size;
    EXPECT_EQ(op(PI_OP_CARET_SHAPE, 1, nullptr), 0);
    EXPECT_EQ(winsys::caret().owner, widget_);
    EXPECT_EQ(winsys::caret().size.cx, overtype.cx);
    EXPECT_EQ(winsys::caret().size.cy, overtype.cy);
    ASSERT_EQ(place(PI_PLACE_SHOWN | PI_PLACE_INSERT | PI_PLACE_SHAPE_PENDING, 0), 0);
    const SIZE insert = winsys::caret().size;
    EXPECT_EQ(insert.cx, GetSystemMetrics(SM_CXBORDER));
    EXPECT_LT(insert.cx, overtype.cx);
    // Asking for the other mode does not widen the insert caret: without a new placement the shape
    // stays.
    EXPECT_EQ(op(PI_OP_CARET_SHAPE, 0, nullptr), 0);
    EXPECT_EQ(winsys::caret().size.cx, insert.cx);
}

TEST_F(DriverCaret, TheCaretRectangleIsInFormCoordinates) {
    open_item();
    ASSERT_EQ(place(PI_PLACE_SHOWN | PI_PLACE_INSERT, 2), 0);
    PiCaretRectRecord rect{display(1), 0, 0, 0, 0};
    EXPECT_EQ(op(PI_OP_CARET_RECT, 0, &rect), 0);
    POINT caret{};
    // GetCaretPos answers in the widget's client coordinates and the record in the form's, so both
    // points are converted to the screen before they are compared.
    GetCaretPos(&caret);
    ClientToScreen(widget_, &caret);
    POINT corner{rect.left, rect.top};
    ClientToScreen(mw_form_window(form_), &corner);
    EXPECT_EQ(corner.x, caret.x);
    EXPECT_EQ(corner.y, caret.y);
    TEXTMETRICA metrics{};
    wc_font_text_metrics(record_, mw_field_font(record_), &metrics);
    // The rectangle is as wide as the font's widest character, although the caret placed here is
    // only a border wide.
    EXPECT_EQ(rect.right - rect.left, metrics.tmMaxCharWidth);
    EXPECT_EQ(rect.bottom - rect.top, metrics.tmHeight);
    PiFieldDisplay bare{scr_element_of(screen_, 1), nullptr, nullptr, 9, nullptr, nullptr};
    PiCaretRectRecord none{&bare, 0, 0, 0, 0};
    // The same bare display gives -1 when a caret is placed and -2 when its rectangle is asked
    // for.
    EXPECT_EQ(op(PI_OP_CARET_RECT, 0, &none), -2);
}

}  // namespace

namespace {

// The widget window showing field n of the current screen, null when none.
HWND field_widget(int field_number) {
    FieldDriverRecord* record = mw_field_record(pi_elem_display(scr_element_of(xi_screen_current(), field_number)));
    return record != nullptr ? record->window : nullptr;
}

struct FocusProbe {
    std::string shown;  // the widget's line as the control holds it
    HWND focus = nullptr;
    HWND widget = nullptr;
    HWND caret_owner = nullptr;
    bool caret_shown = false;
};

// Called from a check step while the program is running. It copies values only, so the handles can
// still be compared after the windows have gone.
void probe(FocusProbe* out, int field_number) {
    out->focus = GetFocus();
    out->widget = field_widget(field_number);
    // A widget without a text record leaves shown empty. Otherwise the whole line is copied by its
    // width, with the padding, which is why "12" in a field of 8 comes back with six blanks.
    if (MultiTextRecord* r = wc_mltext_record(out->widget))
        out->shown.assign(r->lines.data(), static_cast<size_t>(r->line_width));
    const winsys::CaretState caret = winsys::caret();
    out->caret_owner = caret.owner;
    out->caret_shown = caret.shown;
}

TEST(DriverCaretProgram, TheFocusAndTheCaretFollowTheCurrentFieldWithTab) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    const std::vector<uint8_t> image = ScreenBuilder("start", 10, 40)
                                           .label(1, 2, "Item")
                                           .field("item", 1, 10, 8)
                                           .label(3, 2, "Description")
                                           .field("descr", 3, 16, 20)
                                           .bytes();
    // Declared before the run because the check steps write into them by reference.
    FocusProbe first, after_tab, after_back;
    // Where the layout put the labels, and where their windows are.
    std::vector<POINT> laid_out, placed;
    std::vector<std::string> label_texts;
    const auto labels = [&] {
        constexpr int kFormOfScreen = 10;
        HWND form = mw_form_window(pi_form_of(kFormOfScreen, xi_screen_current()));
        for (TextArea* area = xi_screen_first_label(xi_screen_current()); area != nullptr;
             area = xi_label_next(area)) {
            PiLabel* label = pi_label_of(area);
            MwLabelRecord* record = mw_label_record(label);
            // Labels without a window are skipped. The later comparison with both label texts
            // makes sure that none was.
            if (record == nullptr || record->window == nullptr) continue;
            laid_out.push_back(POINT{label->x, label->y});
            RECT r{};
            GetWindowRect(record->window, &r);
            // GetWindowRect answers in screen coordinates. The rectangle is mapped as two points
            // into the form's client area, the system in which the layout keeps x and y.
            MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&r), 2);
            placed.push_back(POINT{r.left, r.top});
            char text[64] = {};
            GetWindowTextA(record->window, text, sizeof text);
            label_texts.push_back(text);
        }
    };
    const ost_test::GuiStartRun run = mswin_run_program(image, {"-ini", ini, "start"},
                                                        winsys::Script()
                                                            .key(VK_ESCAPE)  // the notice about the initialisation file
                                                            .type("12")
                                                            .check([&] {
                                                                probe(&first, 1);
                                                                labels();
                                                            })
                                                            .key(VK_TAB)
                                                            .check([&] { probe(&after_tab, 2); })
                                                            .key(VK_TAB, winsys::kShift)
                                                            .check([&] { probe(&after_back, 1); })
                                                            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    // After each step the focused window, the caret's owner and the widget of the expected field
    // must be one and the same.
    for (const FocusProbe* p : {&first, &after_tab, &after_back}) {
        ASSERT_NE(p->widget, nullptr);
        EXPECT_EQ(p->focus, p->widget);
        EXPECT_EQ(p->caret_owner, p->widget);
        EXPECT_TRUE(p->caret_shown);
    }
    EXPECT_EQ(label_texts, (std::vector<std::string>{"Item", "Description"}));
    ASSERT_EQ(placed.size(), laid_out.size());
    for (size_t k = 0; k < placed.size(); ++k) {
        EXPECT_EQ(placed[k].x, laid_out[k].x);
        EXPECT_EQ(placed[k].y, laid_out[k].y);
    }
    EXPECT_EQ(first.shown, "12      ");
    EXPECT_EQ(after_back.shown, "12      ");
    // The two fields have windows of their own, so Tab really moved the focus between windows;
    // going back has to find the first window again and not a new one.
    EXPECT_NE(first.widget, after_tab.widget);
    EXPECT_EQ(first.widget, after_back.widget);
    mswin_test_forget();
}

// The Insert key switches the runtime between overtype and insert, and the
// caret of the focused text widget changes its shape with it: as wide as the
// character under it for overtype, a border wide for insert.
TEST(DriverCaretProgram, TheInsertKeySwitchesTheCaretsShape) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    // Wide characters keep the overtype caret wider than a border, which the last check relies on.
    const std::vector<uint8_t> image = ScreenBuilder("start", 10, 40).field("item", 1, 10, 8).value(1, "WWWW").bytes();
    std::vector<winsys::CaretState> seen;
    std::vector<int> modes;
    const auto look = [&] {
        // Mode and caret are taken at the same step, so each width can be judged by the mode that
        // was in force.
        seen.push_back(winsys::caret());
        modes.push_back(sm_inquire(I_INSMODE));
    };
    const ost_test::GuiStartRun run = mswin_run_program(image, {"-ini", ini, "start"},
                                                        winsys::Script()
                                                            .key(VK_ESCAPE)  // the notice about the initialisation file
                                                            .check(look)
                                                            .key(VK_INSERT)
                                                            .check(look)
                                                            .key(VK_INSERT)
                                                            .check(look)
                                                            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(seen.size(), 3u);
    // The starting mode is not assumed: the first press must change it and the second must restore
    // it.
    EXPECT_NE(modes[0], modes[1]);
    EXPECT_EQ(modes[0], modes[2]);
    const LONG border = GetSystemMetrics(SM_CXBORDER);
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(seen[k].shown);
        if (modes[k] != 0)
            EXPECT_EQ(seen[k].size.cx, border);
        else
            EXPECT_GT(seen[k].size.cx, border);
    }
    mswin_test_forget();
}

}  // namespace

namespace {

// The grid window of the current screen's form, null when none.
HWND current_grid() {
    HWND form = mw_form_window(pi_form_of(10, xi_screen_current()));
    // Looks at direct children only. With no form there is no first child, and the answer is null.
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        if (GetDlgCtrlID(child) == -3) return child;
    return nullptr;
}

// Tab from a text into a grid: the cell of the current field's occurrence
// becomes the grid's current cell and its cell editor has the focus and the
// caret; Tab and the down arrow move the editor with the cursor; in a
// list-box member the grid itself takes the focus.
TEST(DriverCaretProgram, InAGridTheCellEditorOfTheCurrentCellHasTheFocus) {
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    ScreenBuilder b("start", 16, 50);
    // Field 1 lies outside the grid and has the focus at the start, so the first Tab is what
    // enters the grid.
    b.field("item", 1, 2, 8);
    b.field("a", 4, 3, 6).array(4).value(1, "a1").value(2, "a2");
    b.field("b", 4, 13, 8).array(4).value(1, "b1").value(2, "b2");
    b.field("c", 4, 23, 6).array(4).widget(WT_LIST_BOX).value(1, "c1").value(2, "c2");
    ScreenBuilder::GridSettings settings;
    settings.rows = 4;
    settings.width = 30;
    settings.column_titles = 1;
    b.grid(3, 2, 9, 40).grid_settings(settings).grid_columns({2, 6, 10});
    struct Seen {
        HWND focus = nullptr;
        HWND editor = nullptr;
        HWND caret_owner = nullptr;
        HWND grid = nullptr;
        int row = 0;
        int column = 0;
        std::string text;
    };
    std::vector<Seen> seen;
    auto look = [&] {
        Seen s;
        HWND grid = current_grid();
        s.focus = GetFocus();
        s.editor = grid != nullptr ? GRIDTBLGetEditHandle(grid) : nullptr;
        // A caret that exists but is hidden counts as none.
        s.caret_owner = winsys::caret().shown ? winsys::caret().owner : nullptr;
        s.grid = grid;
        if (grid != nullptr) {
            s.row = GRIDTBLGetCurrentRow(grid);
            s.column = GRIDTBLGetCurrentColumn(grid);
        }
        // Two characters are enough to tell the cells apart, and they leave out the padding that
        // fills the rest of the line.
        if (MultiTextRecord* r = wc_mltext_record(s.editor)) s.text.assign(r->lines.data(), 2);
        seen.push_back(s);
    };
    // The keys lead from the text to row 1 column 1, on to column 2, down to row 2, and with the
    // last Tab to column 3, the list-box member.
    const ost_test::GuiStartRun run = mswin_run_program(b.bytes(), {"-ini", ini, "start"},
                                                        winsys::Script()
                                                            .key(VK_ESCAPE)  // the notice about the initialisation file
                                                            .key(VK_TAB)
                                                            .check(look)
                                                            .key(VK_TAB)
                                                            .check(look)
                                                            .key(VK_DOWN)
                                                            .check(look)
                                                            .key(VK_TAB)
                                                            .check(look)
                                                            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    // Must hold before seen[3] is used below.
    ASSERT_EQ(seen.size(), 4u);
    // A list-box member: the grid itself has the focus, no editor and no caret.
    EXPECT_EQ(seen[3].editor, nullptr);
    EXPECT_EQ(seen[3].focus, seen[3].grid);
    EXPECT_EQ(seen[3].caret_owner, nullptr);
    EXPECT_EQ(seen[3].row, 2);
    EXPECT_EQ(seen[3].column, 3);
    // Drops the list-box step, so that the loop covers only the three steps that have a cell
    // editor and matches want index by index.
    seen.pop_back();
    const struct {
        int row, column;
        const char* text;
    } want[] = {{1, 1, "a1"}, {1, 2, "b1"}, {2, 2, "b2"}};
    for (size_t k = 0; k < seen.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(seen[k].editor, nullptr);
        EXPECT_EQ(seen[k].focus, seen[k].editor);
        EXPECT_EQ(seen[k].caret_owner, seen[k].editor);
        EXPECT_EQ(seen[k].row, want[k].row);
        EXPECT_EQ(seen[k].column, want[k].column);
        EXPECT_EQ(seen[k].text, want[k].text);
    }
    mswin_test_forget();
}

// A combo box's edit part takes the focus and the caret at the column, its
// text first padded with the field's own characters up to that column.
TEST_F(DriverCaret, AComboBoxsEditPartIsPaddedUpToTheColumnAndTakesTheCaretThere) {
    screen_ = push(ScreenBuilder("combo", 10, 40).field("C", 1, 1, 10).combo_box(2).option_item("alpha").option_item(
        "beta").value(1, "alpha"));
    form_ = open(screen_);
    FieldDriverRecord* record = mw_field_record(display(1));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(mw_field_kind(record), 14);
    // For a combo box the driver record's window is the whole control; the part that takes text is
    // found through this state.
    const auto* combo = static_cast<const ComboState*>(record->control_data);
    ASSERT_NE(combo, nullptr);
    HWND edit = combo->edit;
    ASSERT_NE(edit, nullptr);
    // Shorter than the column asked for. Positions 2 and 3 are then filled from the field's value
    // "alpha", which gives "alph" and lets the caret stand at 4.
    SetWindowTextA(edit, "al");
    SetFocus(nullptr);
    PiCaretPlacement placement;
    placement.flags = PI_PLACE_SHOWN;
    placement.display = display(1);
    placement.position = 4;
    EXPECT_EQ(op(PI_OP_CARET_PLACE, 14, &placement), 0);
    char text[32] = {};
    GetWindowTextA(edit, text, sizeof text);
    EXPECT_STREQ(text, "alph");
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Start and end both at 4: the caret stands behind the padding and nothing is selected.
    EXPECT_EQ(start, 4u);
    EXPECT_EQ(end, 4u);
    // The focus may rest on the combo box or on its edit part, but the caret must belong to the
    // edit part.
    EXPECT_TRUE(GetFocus() == edit || GetFocus() == record->window);
    EXPECT_EQ(winsys::caret().owner, edit);
}

// A list box takes the focus with its caret item at the occurrence, and makes
// no caret of its own.
TEST_F(DriverCaret, AListBoxTakesTheOccurrenceAsItsCaretItemWithoutACaret) {
    screen_ = push(ScreenBuilder("list", 12, 60)
                       .field("list", 3, 10, 10)
                       .array(3)
                       .widget(WT_LIST_BOX)
                       .value(1, "one")
                       .value(2, "two")
                       .value(3, "three"));
    form_ = open(screen_);
    FieldDriverRecord* record = mw_field_record(display(1));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(mw_field_kind(record), 3);
    // Removes any caret left over, so that finding none at the end shows that the placement made
    // none.
    DestroyCaret();
    SetFocus(nullptr);
    PiCaretPlacement placement;
    placement.flags = PI_PLACE_SHOWN;
    placement.display = display(1);
    placement.occurrence = 3;
    EXPECT_EQ(op(PI_OP_CARET_PLACE, 3, &placement), 0);
    EXPECT_EQ(GetFocus(), record->window);
    // Occurrences count from 1 and list items from 0, so occurrence 3 is item 2.
    EXPECT_EQ(SendMessageA(record->window, LB_GETCARETINDEX, 0, 0), 2);
    const auto* list = static_cast<const MwListBoxExt*>(record->control_data);
    ASSERT_NE(list, nullptr);
    // The driver keeps its own copy of the caret item, and it has to match the control's.
    EXPECT_EQ(list->saved_caret, 2);
    EXPECT_EQ(winsys::caret().owner, nullptr);
}

}  // namespace

namespace {

// Whether a caret is made: it is wanted with the shape-pending bit, or
// outside insert mode, or with the visibility-pending bit; it is made when
// wanted and the shown bit is set.
TEST_F(DriverCaret, ACaretIsMadeOnlyWhenWantedAndShown) {
    // The rows follow the rule through. Shown with insert and nothing pending is not wanted, so no
    // caret is made; flags of 0 mean overtype, which is wanted, but without the shown bit there is
    // still none.
    open_item();
    const int border = GetSystemMetrics(SM_CXBORDER);
    const struct {
        const char* what;
        int flags;
        bool made;
        bool border_wide;
    } cases[] = {
        {"shown, insert mode, nothing pending", PI_PLACE_SHOWN | PI_PLACE_INSERT, false, false},
        {"shown, insert mode, shape pending", PI_PLACE_SHOWN | PI_PLACE_INSERT | PI_PLACE_SHAPE_PENDING, true, true},
        {"shown, insert mode, visibility pending", PI_PLACE_SHOWN | PI_PLACE_INSERT | PI_PLACE_VISIBILITY_PENDING,
         true, true},
        {"shown, overtype", PI_PLACE_SHOWN, true, false},
        {"not shown, overtype", 0, false, false},
        {"not shown, shape pending", PI_PLACE_INSERT | PI_PLACE_SHAPE_PENDING, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The focus already on the widget: the control makes no caret of its
        // own for a focus it gains.
        SetFocus(widget_);
        // Comes after SetFocus, since a caret made on gaining the focus would otherwise survive
        // and be taken for the placement's.
        DestroyCaret();
        ASSERT_EQ(winsys::caret().owner, nullptr);
        EXPECT_EQ(place(c.flags, 0), 0);
        // The focus stays on the widget in every case, also when no caret is made.
        EXPECT_EQ(GetFocus(), widget_);
        if (c.made) {
            EXPECT_EQ(winsys::caret().owner, widget_);
            EXPECT_TRUE(winsys::caret().shown);
            if (c.border_wide) {
                EXPECT_EQ(winsys::caret().size.cx, border);
            } else {
                // The placement is at column 0, so the character under the caret is the 'W'.
                EXPECT_EQ(winsys::caret().size.cx, char_width('W'));
            }
        } else {
            EXPECT_EQ(winsys::caret().owner, nullptr);
        }
    }
}

// With the keep-selection bit the text control's caret and selection stay
// where they are; without it they go to the column.
TEST_F(DriverCaret, TheKeepSelectionBitLeavesTheControlsCaretWhereItIs) {
    open_item();
    // Column 2 differs from the columns asked for later, 0 and 1, so a caret that moved can be
    // told from one that stayed.
    ASSERT_EQ(place(PI_PLACE_SHOWN, 2), 0);
    int32_t line = -1;
    ASSERT_EQ(SendMessageA(widget_, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 2);
    // Asks for column 0 with the keep-selection bit, here PI_PLACE_MOUSE_ACTIVE. The operation
    // still answers 0, but the control stays at 2.
    EXPECT_EQ(place(PI_PLACE_SHOWN | PI_PLACE_MOUSE_ACTIVE, 0), 0);
    EXPECT_EQ(SendMessageA(widget_, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 2);
    EXPECT_EQ(place(PI_PLACE_SHOWN, 1), 0);
    EXPECT_EQ(SendMessageA(widget_, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), 1);
}

// Own windows: a window of this thread, and a child of one, are the
// program's own; no window is not.
TEST_F(DriverCaret, WindowsOfTheProgramAreItsOwn) {
    open_item();
    EXPECT_TRUE(mw_window_is_own(widget_));
    EXPECT_TRUE(mw_window_is_own(mw_form_window(form_)));
    EXPECT_FALSE(mw_window_is_own(nullptr));
}

}  // namespace
