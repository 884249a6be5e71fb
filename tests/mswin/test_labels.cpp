// Label windows: the static texts of screens opened through the presentation
// layer become "static" windows of their form with identifier 0, sized to
// their text when they have no size, with their colours, transparency and
// position queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwfonts.h"
#include "mswin/mwlabel.h"
#include "mswin/mwwinmap.h"
#include "pi/picolors.h"
#include "pi/pidriver.h"
#include "pi/pilabel.h"
#include "pi/xifield.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_display.h"
#include "support/picture_files.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kFontAttribute = 4;      // add-in attribute: the object's font name
constexpr int kPictureAttribute = 28;  // add-in attribute: the object's picture

// Fixture for tests that open a screen, follow the chain from TextArea to PiLabel to MwLabelRecord
// to window, and compare the driver's answers with what Win32 reports for that window. The helpers
// walk that chain in both directions.
class DriverLabels : public OpenFormTest {
protected:
    // The transparent-labels option is switched off here rather than at the end of a test, because
    // TearDown also runs after a fatal assertion has ended a test early. A later test then starts
    // with opaque labels.
    void TearDown() override {
        app_options_set(APP_OPTION_WORD_2, APP_OPT2_TRANSPARENT_LABELS, false);
        OpenFormTest::TearDown();
    }
    // The PiLabel of the screen's n-th label (from 0).
    static PiLabel* label_of(ScreenRecord* screen, int n = 0) {
        // Steps n labels along the screen's chain, so n = 0 takes the first and n = 1 the one
        // after it. The loop also stops at the end of the chain, in which case pi_label_of
        // receives null.
        TextArea* area = xi_screen_first_label(screen);
        while (area != nullptr && n-- > 0) area = xi_label_next(area);
        return pi_label_of(area);
    }
    // Goes from the window back to its record through property 0, so it answers null once that
    // property has been removed, even if the window still exists.
    static HFONT font_of(HWND window) {
        auto* record = static_cast<MwLabelRecord*>(mw_window_prop_get(window, 0));
        return record != nullptr ? record->font : nullptr;
    }
    // A label without a record gives null instead of a crash, so tests can also call this after
    // the label has been destroyed.
    static HWND window_of(PiLabel* label) {
        MwLabelRecord* record = mw_label_record(label);
        return record != nullptr ? record->window : nullptr;
    }
};

TEST_F(DriverLabels, ALabelIsAStaticChildOfItsFormWithIdentifierZeroAndItsText) {
    ScreenRecord* s = push(ScreenBuilder("labels", 10, 40).label(1, 2, "Item code"));
    PiForm* form = open(s);
    PiLabel* label = label_of(s);
    ASSERT_NE(label, nullptr);
    MwLabelRecord* record = mw_label_record(label);
    ASSERT_NE(record, nullptr);
    HWND window = record->window;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(lowercase(class_of(window)), "static");
    EXPECT_EQ(GetParent(window), mw_form_window(form));
    EXPECT_EQ(GetDlgCtrlID(window), 0);
    EXPECT_EQ(text_of(window), "Item code");
    // Record and window refer to each other: record->window leads to the window, and property 0
    // leads back. font_of depends on the second link.
    EXPECT_EQ(mw_window_prop_get(window, 0), record);
    EXPECT_EQ(record->form, mw_form_record(form));
    // SS_NOPREFIX makes the static draw an ampersand as it stands instead of underlining the next
    // character.
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & SS_NOPREFIX, 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & WS_BORDER, 0);
}

TEST_F(DriverLabels, OnAScreenOpenForEditingALabelHasABorder) {
    ScreenRecord* s = push(ScreenBuilder("editing", 10, 40).label(1, 2, "Edited"));
    // Set after the screen is pushed but before it is opened, because the label's window gets its
    // border style while the form is being opened.
    s->flags |= SCR_EDIT_MODE;
    open(s);
    HWND window = window_of(label_of(s));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_BORDER, 0);
    // Taken away again so that the fixture closes the screen in its ordinary state.
    s->flags &= ~SCR_EDIT_MODE;
}

// A window procedure is a plain function and cannot carry state of its own, so the messages seen
// and the procedure to pass them on to are kept at namespace level. The test empties the list
// before each message.
std::vector<UINT> g_label_reached;
WNDPROC g_label_native = nullptr;
// Records the message and then forwards it, so the static still does its work and its result goes
// back to the label procedure. g_label_native must be set before this is installed.
LRESULT CALLBACK counting_label_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    g_label_reached.push_back(message);
    return CallWindowProcA(g_label_native, window, message, wparam, lparam);
}

// One message sent to the label. The answer and reaching the static are separate facts:
// WM_SETCURSOR is passed on and still answers 1, while WM_NCHITTEST is answered without the static
// seeing it.
struct LabelMessageCase {
    const char* what;
    UINT message;
    bool paint_held;     // the form's screen holds painting
    LRESULT answer;
    bool reaches_saved;  // whether the static's own procedure sees it
};

TEST_F(DriverLabels, TheLabelProcedureAnswersHitsPaintsAndCursorsItself) {
    ScreenRecord* s = push(ScreenBuilder("procs", 10, 40).label(1, 2, "Caption"));
    PiForm* form = open(s);
    MwLabelRecord* record = mw_label_record(label_of(s));
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->window, nullptr);
    MwFormRecord* form_record = mw_form_record(form);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    // A cross differs from the arrow that is set before each message, so finding it afterwards
    // shows that the form's cursor was used.
    form_record->cursor = cross;
    const LabelMessageCase cases[] = {
        {"a hit test answers client so the label gets mouse messages", WM_NCHITTEST, false, HTCLIENT, false},
        {"painting held answers at once", WM_PAINT, true, 0, false},
        {"a set-cursor takes the form's cursor over the standard one", WM_SETCURSOR, false, 1, true},
        {"another message goes to the static", WM_USER + 7, false, 0, true},
    };
    // The static's procedure is saved first and replaced second; in the other order the counting
    // procedure would have nothing to forward to. Replacing record->old_proc puts the counter
    // exactly where the label procedure passes messages on.
    g_label_native = record->old_proc;
    record->old_proc = counting_label_proc;
    const int32_t background = s->background;
    for (const LabelMessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // BLANK in the screen's background word is what holds painting. Only that bit changes
        // between cases; the remaining bits stay as the screen had them.
        s->background = c.paint_held ? (background | BLANK) : (background & ~BLANK);
        // Starting from the arrow makes the later cursor check meaningful, since a cross left from
        // elsewhere cannot satisfy it.
        SetCursor(mw_context().arrow_cursor);
        g_label_reached.clear();
        EXPECT_EQ(SendMessageA(record->window, c.message, 0, 0), c.answer);
        EXPECT_EQ(!g_label_reached.empty(), c.reaches_saved);
        if (c.message == WM_SETCURSOR) {
            EXPECT_EQ(GetCursor(), cross);
        }
    }
    // Background, procedure and cursor all go back before the fixture closes the form, so the
    // window is destroyed through its own procedure.
    s->background = background;
    record->old_proc = g_label_native;
    form_record->cursor = nullptr;
}

struct LabelSizeCase {
    const char* what;
    const char* text;
    const char* font;      // the label's own font, or null
    bool to_contents;      // sizes itself to its contents
    const char* measured;  // the text whose extent the window takes
    int extra_height;
};

// Expected sizes come from measuring text with the font the label really holds, so they do not
// depend on the fonts of the machine. The size the driver reports must also equal the size of the
// actual window.
TEST_F(DriverLabels, ALabelWithoutSizeTakesItsTextsExtent) {
    const LabelSizeCase cases[] = {
        {"no size", "Item code", nullptr, false, "Item code", 0},
        {"sized to contents, trailing blanks left out", "Total   ", nullptr, true, "Total", 0},
        {"underlined Courier New, one pixel higher", "Qty", "Courier New-10-underline", false, "Qty", 1},
        {"Courier New, not underlined", "Qty", "Courier New-10", false, "Qty", 0},
    };
    for (const LabelSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("sizes", 10, 40);
        b.label(1, 2, c.text);
        if (c.font != nullptr) b.addin(kFontAttribute, c.font);
        // With this attribute the trailing blanks do not count: "Total   " must be as wide as
        // "Total". Without it the whole text is measured.
        if (c.to_contents) b.attr(EDIT_CODE_SIZE_TO_FIT, "1");
        ScreenRecord* s = push(b);
        PiForm* form = open(s);
        HWND window = window_of(label_of(s));
        ASSERT_NE(window, nullptr);
        const SIZE want = extent_in(mw_form_window(form), font_of(window), c.measured);
        const SIZE got = window_size(window);
        EXPECT_EQ(got.cx, want.cx);
        // If "Qty" measures 16 pixels high, the underlined Courier New label must be 17 high, and
        // the same font without underline stays at 16.
        EXPECT_EQ(got.cy, want.cy + c.extra_height);
        PiSizeRecord size{label_of(s), 0, 0};
        EXPECT_EQ(op(PI_OP_LABEL_SIZE, 0, &size), 0);
        EXPECT_EQ(size.width, got.cx);
        EXPECT_EQ(size.height, got.cy);
        // Each pass closes its own form and drops it from forms_, so the fixture is not left
        // holding a form that is already closed. The form is the last one opened, hence pop_back.
        close(form);
        forms_.pop_back();
    }
}

TEST_F(DriverLabels, TheNaturalSizeFillsOnlyWhatIsZero) {
    ScreenRecord* s = push(ScreenBuilder("natural", 10, 40).label(1, 2, "Amount  "));
    PiForm* form = open(s);
    PiLabel* label = label_of(s);
    HWND window = window_of(label);
    // The two trailing blanks are part of the measured text here; with them "Amount  " has 8
    // characters.
    const SIZE want = extent_in(mw_form_window(form), font_of(window), "Amount  ");
    PiSizeRecord size{label, 0, 0};
    EXPECT_EQ(op(PI_OP_TEXT_EXTENT, 8, &size), 0);
    EXPECT_EQ(size.width, want.cx);
    EXPECT_EQ(size.height, want.cy);
    // A width already given is left alone: 77 stays 77 while the zero height is filled in from the
    // text.
    PiSizeRecord kept{label, 77, 0};
    EXPECT_EQ(op(PI_OP_TEXT_EXTENT, 8, &kept), 0);
    EXPECT_EQ(kept.width, 77);
    EXPECT_EQ(kept.height, want.cy);
}

TEST_F(DriverLabels, OperationsOnALabelWithoutRecordOrWindowAnswerMinus2) {
    // A value-initialised label was never given a driver record or a window. Operations that need
    // one answer -2, while destroying and releasing answer 0, so a label that never got its window
    // can still be taken down.
    PiLabel bare{};
    PiSizeRecord size{&bare, 0, 0};
    PiPointRecord point{&bare, 0, 0};
    PiLabelRequest request{nullptr, &bare};
    EXPECT_EQ(op(PI_OP_LABEL_CREATE, 0, &request), -2);
    EXPECT_EQ(op(PI_OP_LABEL_SIZE, 0, &size), -2);
    EXPECT_EQ(op(PI_OP_LABEL_POSITION, 0, &point), -2);
    EXPECT_EQ(op(PI_OP_LABEL_MOVE, 0, &point), -2);
    EXPECT_EQ(op(PI_OP_LABEL_APPLY, 0, &bare), -2);
    EXPECT_EQ(op(PI_OP_TEXT_EXTENT, 8, &size), -2);
    EXPECT_EQ(op(PI_OP_LABEL_DESTROY, 0, &bare), 0);
    EXPECT_EQ(op(PI_OP_LABEL_RELEASE, 0, &bare), 0);
}

TEST_F(DriverLabels, ReadingAHiddenLabelsPositionShowsItUnlessTheFormHoldsPaintingAndMovingShowsIt) {
    ScreenRecord* s = push(ScreenBuilder("shown", 10, 40).label(2, 3, "Name"));
    PiForm* form = open(s);
    PiLabel* label = label_of(s);
    HWND window = window_of(label);
    ASSERT_NE(window, nullptr);
    MwFormRecord* record = mw_form_record(form);

    // Hidden directly through Win32, behind the driver's back, so any later change in visibility
    // comes from the operation under test.
    ShowWindow(window, SW_HIDE);
    record->flags |= MW_FORM_HIDDEN;
    PiPointRecord where{label, 0, 0};
    EXPECT_EQ(op(PI_OP_LABEL_POSITION, 0, &where), 0);
    EXPECT_FALSE(IsWindowVisible(window) != FALSE && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0);

    // Without the hold, the same position query has a side effect: it makes the window visible
    // again.
    record->flags &= ~MW_FORM_HIDDEN;
    EXPECT_EQ(op(PI_OP_LABEL_POSITION, 0, &where), 0);
    // The style bit is read because IsWindowVisible also depends on the parents being visible,
    // which is not the question here.
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE, 0);

    ShowWindow(window, SW_HIDE);
    PiPointRecord to{label, 30, 40};
    // Moving shows the hidden label as well, and the position read afterwards must return the
    // coordinates just given.
    EXPECT_EQ(op(PI_OP_LABEL_MOVE, 0, &to), 0);
    EXPECT_NE(GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE, 0);
    EXPECT_EQ(op(PI_OP_LABEL_POSITION, 0, &where), 0);
    EXPECT_EQ(where.x, 30);
    EXPECT_EQ(where.y, 40);
}

TEST_F(DriverLabels, DestroyingWithANonZeroIntegerKeepsTheWindow) {
    ScreenRecord* s = push(ScreenBuilder("keep", 10, 40).label(1, 1, "Kept"));
    open(s);
    PiLabel* label = label_of(s);
    HWND window = window_of(label);
    ASSERT_NE(window, nullptr);
    // A non-zero integer only detaches: property 0 is removed from the window, but the record
    // keeps the handle. That is what lets the second call, with 0, find the window and destroy it.
    EXPECT_EQ(op(PI_OP_LABEL_DESTROY, 1, label), 0);
    EXPECT_TRUE(IsWindow(window));
    EXPECT_EQ(window_of(label), window);
    EXPECT_EQ(mw_window_prop_get(window, 0), nullptr);
    EXPECT_EQ(op(PI_OP_LABEL_DESTROY, 0, label), 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(window_of(label), nullptr);
}

TEST_F(DriverLabels, PendingTextAndSizeAreApplied) {
    ScreenRecord* s = push(ScreenBuilder("apply", 10, 40).label(1, 1, "Old"));
    PiForm* form = open(s);
    TextArea* area = xi_screen_first_label(s);
    PiLabel* label = pi_label_of(area);
    HWND window = window_of(label);
    // The area's own pointer and length are kept because the screen has to free its own buffer
    // later. The checks until they are put back are non-fatal, so the restoring lines are reached
    // even if one fails.
    char* own_text = area->text;
    const uint8_t own_length = area->length;
    std::string text = "Longer text";
    area->text = text.data();
    // The length is stored in eight bits, so a replacement text must not exceed 255 characters;
    // this one has 11.
    area->length = static_cast<uint8_t>(text.size());
    label->pending = PI_LABEL_PENDING_TEXT;
    EXPECT_EQ(op(PI_OP_LABEL_APPLY, 0, label), 0);
    EXPECT_EQ(text_of(window), "Longer text");
    // A label without a size of its own is measured again when its text changes, so the window
    // grows to the new text's width.
    EXPECT_EQ(window_size(window).cx, extent_in(mw_form_window(form), font_of(window), "Longer text").cx);
    area->text = own_text;  // the screen frees its own text, not this one
    area->length = own_length;
}

TEST_F(DriverLabels, ALabelWithAPictureTakesThePicturesSizeAndIsTransparentWithoutText) {
    ost_test::TempDir dir;
    // The picture is 5 by 3 pixels, which is why 15 pixel values are supplied.
    const std::string path = dir.write("mark.bmp", rw_test::bmp_bytes({5, 3, 1, 40, 0, -1, std::vector<int>(15, 1)}));
    ScreenRecord* s = push(ScreenBuilder("picture", 10, 40).label(1, 1, "Logo").addin(kPictureAttribute, path));
    open(s);
    PiLabel* label = label_of(s);
    MwLabelRecord* record = mw_label_record(label);
    ASSERT_NE(record, nullptr);
    ASSERT_NE(record->picture, nullptr);
    HWND window = record->window;
    ASSERT_NE(window, nullptr);
    // The window takes the picture's 5 by 3 pixels, not the extent of "Logo", and the caption is
    // not set as window text at all.
    EXPECT_EQ(window_size(window).cx, 5);
    EXPECT_EQ(window_size(window).cy, 3);
    EXPECT_TRUE(record->transparent);
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_STYLE) & SS_NOPREFIX, 0);
    EXPECT_EQ(text_of(window), "");
}

// A label whose background is inherited from its form.
bool inherits_background(PiLabel* label) {
    // Inheriting from the form or from a box counts equally. A missing label or missing colours
    // answers false, so the caller's assertion stops before the record is used.
    return label != nullptr && label->colors != nullptr &&
           (label->colors->flags & (PI_COLORS_FROM_FORM | PI_COLORS_FROM_BOX)) != 0;
}

TEST_F(DriverLabels, WithTransparentLabelsALabelOverAnInheritedBackgroundIsTransparent) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "transparent labels" : "opaque labels");
        // Set before the form is opened, because styles and brushes are checked right after
        // opening with no apply in between.
        app_options_set(APP_OPTION_WORD_2, APP_OPT2_TRANSPARENT_LABELS, on);
        ScreenRecord* s = push(ScreenBuilder("clear", 10, 40).label(1, 1, "See through", B_INHERITED));
        PiForm* form = open(s);
        PiLabel* label = label_of(s);
        ASSERT_TRUE(inherits_background(label));
        MwLabelRecord* record = mw_label_record(label);
        EXPECT_EQ(record->transparent, on);
        EXPECT_EQ((GetWindowLongA(record->window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) != 0, on);
        // The stock null brush paints nothing, so what lies beneath shows through. Stock objects
        // have one fixed handle, which allows a direct comparison. Both brushes of the background
        // pair must follow the option, while the text keeps a real brush.
        const HBRUSH null_brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        EXPECT_EQ(record->background.brushes[0] == null_brush, on);
        EXPECT_EQ(record->background.brushes[1] == null_brush, on);
        EXPECT_NE(record->text.brushes[0], nullptr);
        close(form);
        forms_.pop_back();
    }
}

TEST_F(DriverLabels, RemakingATransparentLabelsColoursNeverHandsTheNullBrushToTheCache) {
    app_options_set(APP_OPTION_WORD_2, APP_OPT2_TRANSPARENT_LABELS, true);
    ScreenRecord* s = push(ScreenBuilder("remake", 10, 40).label(1, 1, "Clear", B_INHERITED));
    open(s);
    PiLabel* label = label_of(s);
    ASSERT_TRUE(mw_label_record(label)->transparent);
    // The null pair's empty descriptions read as a solid black brush: a black
    // brush somebody holds must keep its reference through the remake.
    const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    // This takes one reference. If the remake released the null pair's description as though it
    // had been acquired, that reference would be lost and the purge below would delete the brush.
    HBRUSH held = mw_brush_acquire(black);
    label->pending = PI_LABEL_PENDING_COLOURS;
    EXPECT_EQ(op(PI_OP_LABEL_APPLY, 0, label), 0);
    EXPECT_EQ(op(PI_OP_LABEL_APPLY, 0, label), 0);
    // The purge turns a lost reference into a visible failure: GetObjectType answers 0 for a
    // deleted handle.
    mw_gdi_cache_purge();
    EXPECT_NE(GetObjectType(held), 0u);
    // Acquiring the same description again must find the same handle. It also adds a second
    // reference, which is why two releases follow.
    EXPECT_EQ(mw_brush_acquire(black), held);
    mw_brush_release(black);
    mw_brush_release(black);
    EXPECT_TRUE(mw_label_record(label)->transparent);
}

}  // namespace
