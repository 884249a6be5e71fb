// Presentation forms against the recording fake driver and its model of form
// windows: making a form, the dialog decision and the window-style word, the
// open pass, the pending work of the attribute pass and its order, the marks
// that attribute changes set, closing with and without keeping the window,
// and the accessors the driver reads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piform.h"
#include "pi/piglobals.h"
#include "pi/pisync.h"
#include "pi/xiscreen.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/splitter.h"
#include "sm_display.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/screenbuilder.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiForms;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

// Selector for pi_form_of that takes a screen and gives the form attached to it, or null when the
// screen has none.
constexpr int kFormOfScreen = 10;

PiForm* form_of(ScreenRecord* screen) { return pi_form_of(kFormOfScreen, screen); }

// An attribute of the screen is stored under its code either as text with number 0 or, for a flag,
// as the number 1 without text. The second helper writes the flag form.
void set_addin(ScreenRecord* screen, int code, const char* text) { addin_attr_set(&screen->header, code, 0, text); }
void set_flag(ScreenRecord* screen, int flag) { addin_attr_set(&screen->header, flag, 1, nullptr); }

// Screens on the window stack with the fake driver and its form model; every
// form still on a screen is freed before the screens go.
class PiFormTest : public ::testing::Test {
protected:
    // The message switch, the driver options and the two next-form marks are global. The first two
    // are saved for TearDown to put back; the marks are cleared, since one left over from another
    // test would be taken up by the first form made here.
    void SetUp() override {
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        options_ = pi_globals().driver_options->flags;
        pi_globals().next_form_plain = 0;
        pi_globals().next_form_centred = 0;
    }
    void TearDown() override {
        // A form points to its screen, so it has to be freed while the screen still exists, which
        // is before stack_ is destroyed. A screen whose form was closed or never made yields null
        // here.
        for (ScreenRecord* s : screens_) pi_form_free(form_of(s));
        pi_globals().driver_options->flags = options_;
        msg_no_display = previous_no_display_;
    }

    ScreenRecord* push(ScreenBuilder b) {
        ScreenRecord* s = stack_.push(b.build());
        // Screens made through push are remembered for TearDown. Tests that use a stack of their
        // own bypass this and have to free their forms themselves.
        screens_.push_back(s);
        return s;
    }
    ScreenRecord* push(const char* name) { return push(ScreenBuilder(name, 10, 40)); }

    // The order of these members matters: forms_ is built on fake_, so fake_ comes first.
    // Destruction runs the other way, so the screens in stack_ go while the fake driver and its
    // form model still exist.
    FakePiDriver fake_;
    FakePiForms forms_{fake_};
    StackedScreens stack_;
    std::vector<ScreenRecord*> screens_;
    int previous_no_display_ = 0;
    int32_t options_ = 0;
};

// ---- Making a form -------------------------------------------------------------------

TEST_F(PiFormTest, ANewFormTakesTheNextFormFlagsAndHangsOnItsScreen) {
    ScreenRecord* s = push("one");
    // Both marks are set before the form is made; pi_form_new moves them into the form's state and
    // resets them, so they apply to a single form.
    pi_form_next_plain(nullptr);
    pi_form_next_centered();
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form_of(s), form);
    EXPECT_EQ(form->header.ext.number, PI_FORM_EXT_CODE);
    EXPECT_EQ(form->screen, s);
    EXPECT_EQ(form->state, PI_FORM_PLAIN | PI_FORM_CENTRED);
    // The lowest 16-bit value means that no position was asked for. It can't be zero, as zero is a
    // usable coordinate.
    EXPECT_EQ(form->requested_x, -32768);
    EXPECT_EQ(form->requested_y, -32768);
    EXPECT_NE(form->cell_width, 0);
    EXPECT_NE(form->cell_height, 0);
    EXPECT_EQ(pi_globals().next_form_plain, 0);
    EXPECT_EQ(pi_globals().next_form_centred, 0);
    EXPECT_EQ(pi_form_is_centered(form), 1);
}

TEST_F(PiFormTest, AnObjectGivenToControl784ClearsTheNextFormPlainFlag) {
    int object = 0;
    pi_form_next_plain(nullptr);
    EXPECT_EQ(pi_globals().next_form_plain, 1);
    // Only whether the pointer is null counts: null sets the mark, and the address of an unrelated
    // int clears it.
    pi_form_next_plain(&object);
    EXPECT_EQ(pi_globals().next_form_plain, 0);
}

TEST_F(PiFormTest, AScreenWithoutPresentationGetsNoFormAndClearsThePlainFlag) {
    ScreenRecord* s = push("report");
    // This screen flag keeps pi_form_new from making a form, and opening answers -1. The plain
    // mark is used up all the same, otherwise it would pass on to the next screen's form.
    s->flags |= SCR_REPORT_NO_PI;
    pi_form_next_plain(nullptr);
    EXPECT_EQ(pi_form_new(s), nullptr);
    EXPECT_EQ(pi_form_open(s), -1);
    EXPECT_EQ(form_of(s), nullptr);
    EXPECT_EQ(pi_globals().next_form_plain, 0);
}

TEST_F(PiFormTest, AScreenInASplitterPaneIsMarked) {
    ScreenRecord* s = push("pane");
    // The pane record has to be on the screen before the form is made, because it is pi_form_new
    // that turns it into the state bit checked below.
    ext_attach(&s->header.ext, ext_new(EXT_PANE_LINK, sizeof(PaneLink)));
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    EXPECT_NE(form->state & PI_FORM_IN_SPLITTER, 0u);
}

TEST_F(PiFormTest, FunctionsOnAScreenWithoutAFormAnswerTheirNoFormValues) {
    ScreenRecord* s = push("bare");
    // The no-form answer differs by function. Most give -2, holding the display gives -1, and a
    // relayout request gives 0, the same as its success answer, so a caller can't tell the two
    // apart.
    EXPECT_EQ(pi_form_close(0, s), -2);
    EXPECT_EQ(pi_form_hide(s), -2);
    EXPECT_EQ(pi_form_show(s), -2);
    EXPECT_EQ(pi_form_title_changed(s), -2);
    EXPECT_EQ(pi_form_style_changed(s), -2);
    EXPECT_EQ(pi_form_3d_changed(s), -2);
    EXPECT_EQ(pi_form_colors_check(s), -2);
    EXPECT_EQ(pi_form_request_layout(s), -2);
    EXPECT_EQ(pi_form_hold_display(1, s), -1);
    EXPECT_EQ(pi_form_request_relayout(s), 0);
    EXPECT_EQ(pi_form_has_window(s), 0);
    EXPECT_EQ(pi_screen_driver_data(s), nullptr);
    // The 99 shows that the style word is written even without a form: the call fails with -2 and
    // still leaves a defined 0 in it.
    PiFormStyle word = 99;
    EXPECT_EQ(pi_form_style(&word, nullptr), -2);
    EXPECT_EQ(word, 0u);
    EXPECT_EQ(fake_.calls().size(), 0u);
}

// ---- The dialog decision ---------------------------------------------------------------

struct DialogCase {
    const char* what;
    bool stacked_option;  // driver option flag 4
    bool below_dialog;    // the window below is a dialog window
    bool sibling;         // the new window is a sibling of the one below
    bool plain;           // control op 784 with null before the open
    bool pane;            // the new screen carries extension record 31
    bool want_dialog;
};

TEST_F(PiFormTest, AWindowOverAnotherBecomesADialogAsTheDriverOptionAndTheWindowBelowSay) {
    // Two ways lead to a dialog. With the driver option set, the new window must be no sibling,
    // not plain and not in a pane. Over a window that is a dialog, the option isn't needed and
    // being a sibling doesn't prevent it, but a pane still does.
    const DialogCase cases[] = {
        {"option, non-sibling", true, false, false, false, false, true},
        {"no option", false, false, false, false, false, false},
        {"option, sibling", true, false, true, false, false, false},
        {"option, plain form", true, false, false, true, false, false},
        {"option, splitter pane", true, false, false, false, true, false},
        {"over a dialog, no option", false, true, false, false, false, true},
        {"over a dialog, sibling", false, true, true, false, false, true},
        {"over a dialog, in a pane", false, true, false, false, true, false},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own stack, which goes at the end of the loop body. The forms are
        // therefore freed by hand before that, the upper one first.
        StackedScreens stack;
        ScreenRecord* below = stack.push(ScreenBuilder("below", 10, 40).build());
        ScreenRecord* above = stack.push(ScreenBuilder("above", 5, 20).build());
        pi_globals().driver_options->flags = c.stacked_option ? PI_DRVOPT_STACKED_DIALOGS : 0;
        PiForm* under = pi_form_new(below);
        ASSERT_NE(under, nullptr);
        if (c.below_dialog) xi_screen_dialog_set(below, 1);
        // The argument is reversed: 0 makes the window a sibling and 1 makes it none.
        xi_screen_sibling_set(above, c.sibling ? 0 : 1);
        if (c.pane) ext_attach(&above->header.ext, ext_new(EXT_PANE_LINK, sizeof(PaneLink)));
        // The plain mark goes to the next form made, so it must be set after the form of the
        // window below and directly before the one under test. Set earlier, it would end up on the
        // wrong form.
        if (c.plain) pi_form_next_plain(nullptr);
        PiForm* form = pi_form_new(above);
        ASSERT_NE(form, nullptr);
        pi_form_open_window(form);
        EXPECT_EQ(pi_form_is_dialog(form) != 0, c.want_dialog);
        if (c.want_dialog) {
            // Becoming a dialog takes the sibling flag off the screen. The case of a sibling over
            // a dialog is the one that starts with it set.
            EXPECT_EQ(above->flags & SCR_SIBLING, 0u);
        }
        pi_form_free(form);
        pi_form_free(under);
    }
}

TEST_F(PiFormTest, AnEditModeScreenIsNeverADialog) {
    ScreenRecord* s = push("edited");
    PiForm* form = pi_form_new(s);
    xi_screen_dialog_set(s, 1);
    EXPECT_EQ(pi_form_is_dialog(form), 1);
    // Edit mode wins over the dialog mark: the same form answers 1 before the flag is set and 0
    // after, so the answer is worked out at every call and not stored when the form is made.
    s->flags |= SCR_EDIT_MODE;
    EXPECT_EQ(pi_form_is_dialog(form), 0);
}

// ---- The window-style word -------------------------------------------------------------

struct StyleCase {
    const char* what;
    std::vector<int> pi_flags;
    uint32_t screen_flags;
    bool bordered;  // border byte bit 0x80 (and the system-menu bit 0x10)
    bool dialog;
    uint32_t want;
};

TEST_F(PiFormTest, TheStyleWordComesFromThePiFlagsAndTheScreenFlags) {
    constexpr uint32_t kSystem = 0x10;  // border byte: the window has a system menu
    constexpr uint32_t kOwned = PI_STYLE_FRAME_OWNED;
    // The frame-owned bit is the default. Top level alone removes it, and flag 148 or topmost
    // together with top level brings it back. Topmost without top level has no effect. A dialog
    // adds top level and loses maximize, minimize and sizing. Edit mode overrides the rest: flags
    // 130 and 143, the missing border, the missing caption and the dialog mark leave no trace, and
    // just the no-maximize bit is set.
    const StyleCase cases[] = {
        {"nothing set", {}, 0, true, false, kOwned},
        {"no border byte", {}, 0, false, false, PI_STYLE_NO_SYSMENU | PI_STYLE_NO_BORDER | kOwned},
        {"flag 134", {134}, 0, true, false, PI_STYLE_NO_MAXIMIZE | kOwned},
        {"flag 136", {136}, 0, true, false, PI_STYLE_NO_MINIMIZE | kOwned},
        {"flag 133", {133}, 0, true, false, PI_STYLE_MAXIMIZED | kOwned},
        {"flag 132", {132}, 0, true, false, PI_STYLE_MINIMIZED | kOwned},
        {"flag 130", {130}, 0, true, false, PI_STYLE_NO_CLOSE | kOwned},
        {"flag 137", {137}, 0, true, false, PI_STYLE_NO_MOVE | kOwned},
        {"screen flag 0x40000", {}, SCR_PERSIST_40000, true, false, PI_STYLE_NO_CAPTION | kOwned},
        {"screen flag 0x10000", {}, SCR_PERSIST_10000, true, false, PI_STYLE_NO_SIZING | kOwned},
        {"topmost without top level", {142}, 0, true, false, kOwned},
        {"top level", {143}, 0, true, false, PI_STYLE_TOP_LEVEL},
        {"top level and topmost", {142, 143}, 0, true, false, PI_STYLE_TOP_LEVEL | PI_STYLE_TOPMOST | kOwned},
        {"top level owned", {143, 148}, 0, true, false, PI_STYLE_TOP_LEVEL | kOwned},
        {"dialog", {}, 0, true, true,
         PI_STYLE_NO_MAXIMIZE | PI_STYLE_NO_MINIMIZE | PI_STYLE_NO_SIZING | PI_STYLE_TOP_LEVEL | kOwned},
        {"edit mode", {130, 143}, SCR_EDIT_MODE | SCR_PERSIST_40000, false, true, PI_STYLE_NO_MAXIMIZE},
    };
    for (const StyleCase& c : cases) {
        SCOPED_TRACE(c.what);
        StackedScreens stack;
        ScreenRecord* s = stack.push(ScreenBuilder("styled", 10, 40).build());
        for (int flag : c.pi_flags) set_flag(s, flag);
        s->flags |= c.screen_flags;
        // A bordered window gets both the border and the system-menu bit; with neither set, the
        // style word reports the lack of both.
        s->border_flags = static_cast<uint8_t>(c.bordered ? (SCR_BORDER | kSystem) : 0);
        if (c.dialog) xi_screen_dialog_set(s, 1);
        PiForm* form = pi_form_new(s);
        ASSERT_NE(form, nullptr);
        PiFormStyle word = 0;
        EXPECT_EQ(pi_form_style(&word, form), 0);
        EXPECT_EQ(word, c.want);
        // The two accessors have to agree with the style word, so the expected answers are taken
        // from its maximized and minimized bits and hold for the edit-mode case too.
        EXPECT_EQ(pi_form_opens_maximized(form), (c.want & PI_STYLE_MAXIMIZED) != 0 ? 1 : 0);
        EXPECT_EQ(pi_form_opens_minimized(form), (c.want & PI_STYLE_MINIMIZED) != 0 ? 1 : 0);
        pi_form_free(form);
    }
}

// ---- Opening the window ----------------------------------------------------------------

TEST_F(PiFormTest, OpeningTheWindowMakesItTakesTheCellAndRestacksTheWidgets) {
    ScreenRecord* s = push("opened");
    PiForm* form = pi_form_new(s);
    ASSERT_NE(form, nullptr);
    fake_.clear_log();
    EXPECT_EQ(pi_form_open_window(form), 0);
    // The window must exist before its cell size can be read, and the cell is needed before
    // anything is placed. The two batch calls, 1 to begin and 0 to end, enclose the making of
    // widgets; this screen has no fields, so nothing lies between them. The order of the widgets
    // is set last.
    const std::vector<int> want = {PI_OP_FORM_CREATE, PI_OP_FORM_CELL_SIZE, PI_OP_FORM_BATCH, PI_OP_FORM_BATCH,
                                   PI_OP_FORM_ORDER_WIDGETS};
    EXPECT_EQ(fake_.ops(), want);
    const auto batches = fake_.calls_of(PI_OP_FORM_BATCH);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].arg, 1);
    EXPECT_EQ(batches[1].arg, 0);
    // The order operation is given the screen, not the form.
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_ORDER_WIDGETS)[0].data, s);
    EXPECT_NE(form->state & PI_FORM_WINDOW, 0u);
    EXPECT_EQ(pi_form_has_window(s), 1);
    EXPECT_EQ(form->cell_width, 8);
    EXPECT_EQ(form->cell_height, 16);
    EXPECT_EQ(form->attrs, nullptr);  // only while a pass runs
    // The layout was part of opening, so no layout work may stay marked; otherwise the next
    // attribute pass would do it a second time.
    EXPECT_EQ(form->pending & PI_PENDING_LAYOUT, 0u);
}

TEST_F(PiFormTest, ARefusedWindowMakesNoWidgets) {
    ScreenRecord* s = push("refused");
    PiForm* form = pi_form_new(s);
    // The model now refuses to create the window. The open pass returns that answer unchanged
    // after asking for the cell size, skips the batch and the widget order, and still releases the
    // attributes it had loaded.
    forms_.create_answer = 5;
    fake_.clear_log();
    EXPECT_EQ(pi_form_open_window(form), 5);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_CREATE, PI_OP_FORM_CELL_SIZE}));
    EXPECT_EQ(form->state & PI_FORM_WINDOW, 0u);
    EXPECT_EQ(form->attrs, nullptr);
}

TEST_F(PiFormTest, TheOpenPassTakesThePopupMenuTheStoredGridAndThePosition) {
    ScreenRecord* s = push("attributes");
    set_addin(s, 12, "popper");
    set_addin(s, 44, "9");
    set_addin(s, 45, "18");
    set_addin(s, 15, "2");   // grid cells
    set_addin(s, 16, "30p");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    ASSERT_NE(form->popup_menu, nullptr);
    EXPECT_STREQ(form->popup_menu, "popper");
    // The attribute selectors of the driver are numbered apart from the screen's attribute codes:
    // the popup menu is stored under code 12 and read with selector 10.
    EXPECT_STREQ(pi_form_attr(form, 10), "popper");
    EXPECT_EQ(form->grid_width, 9);
    EXPECT_EQ(form->grid_height, 18);
    // A plain number counts cells and is multiplied by the cell width: 2 times 8 gives 16, even
    // though the stored grid width is 9. The suffix p gives pixels, so 30p stays 30.
    EXPECT_EQ(form->requested_x, 16);
    EXPECT_EQ(form->requested_y, 30);
    EXPECT_EQ(addin_attr_text(&s->header, 15), nullptr);  // taken off the screen
    EXPECT_EQ(addin_attr_text(&s->header, 16), nullptr);
}

// ---- Pending work ----------------------------------------------------------------------

TEST_F(PiFormTest, PendingWorkGoesOutInItsFixedOrder) {
    ScreenRecord* s = push("pending");
    PiForm* form = pi_form_new(s);
    // The requests are made as title, 3D, style, which is not the order they go out in. That shows
    // that the order belongs to pi_form_apply_pending and not to the callers.
    ASSERT_EQ(pi_form_title_changed(s), 0);
    ASSERT_EQ(pi_form_3d_changed(s), 0);
    ASSERT_EQ(pi_form_style_changed(s), 0);
    form->pending |= PI_PENDING_ICON | PI_PENDING_CURSOR | PI_PENDING_BACKGROUND | PI_PENDING_COLOURS;
    fake_.clear_log();
    pi_form_apply_pending(form);
    const std::vector<int> want = {PI_OP_FORM_COLOURS, PI_OP_FORM_COLOURS_APPLIED, PI_OP_FORM_STYLE,
                                   PI_OP_FORM_WALLPAPER, PI_OP_FORM_3D, PI_OP_FORM_TITLE,
                                   PI_OP_FORM_CURSOR, PI_OP_FORM_ICON};
    EXPECT_EQ(fake_.ops(), want);
    // The two colour operations take different objects, the first the form and the second its
    // screen.
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_COLOURS)[0].data, form);
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_COLOURS_APPLIED)[0].data, s);
    // Carrying out the work clears its marks, so a second call right after sends nothing.
    EXPECT_EQ(form->pending, 0u);
    fake_.clear_log();
    pi_form_apply_pending(form);
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(PiFormTest, AStyleChangeInEditModeAsksForALayoutInstead) {
    ScreenRecord* s = push("editing");
    s->flags |= SCR_EDIT_MODE;
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_style_changed(s), 0);
    // The comparison covers the whole word: in edit mode the style mark itself must not be set,
    // just the one for the layout.
    EXPECT_EQ(form->pending, PI_PENDING_LAYOUT);
}

TEST_F(PiFormTest, NewStartAttributesMoveTheWindowToTheRequestedPosition) {
    ScreenRecord* s = push("placed");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    // The model is given a known window position, because only the x attribute changes below and y
    // has to come from where the window is now.
    forms_.window(form).position = {100, 50};
    set_addin(s, 15, "3");
    pi_form_attr_changed(form, 15);
    // The mark may consist of several bits, so the test compares with the full mask instead of
    // checking for a nonzero result.
    EXPECT_EQ(form->pending & PI_PENDING_PLACE, PI_PENDING_PLACE);
    fake_.clear_log();
    pi_form_apply_pending(form);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_POSITION, PI_OP_FORM_MOVE}));
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_POSITION)[0].arg, 1);
    // The x attribute 3 counts cells, 3 times 8 gives 24. For y nothing was requested, so the 50
    // read from the driver is sent back.
    EXPECT_EQ(fake_.calls_of(PI_OP_FORM_MOVE)[0].values, (std::vector<int64_t>{24, 50}));  // y kept
    // The request is used up by the move. Left standing, it would put the window back to the same
    // place at a later pass.
    EXPECT_EQ(form->requested_x, -32768);
    EXPECT_EQ(form->requested_y, -32768);
}

struct AttrChangeCase {
    int code;
    bool edit;
    uint32_t want;
};

TEST_F(PiFormTest, AttributeChangesMarkTheWorkTheyNeed) {
    // Edit mode drops the marks for code 3, code 7 and the style flag 130, while code 66, the grid
    // codes and the start position work there as well. Font and grid changes also ask for a
    // layout. Codes 12 and 132 mark nothing when they change.
    const AttrChangeCase cases[] = {
        {3, false, PI_PENDING_ICON},
        {3, true, 0},
        {66, true, PI_PENDING_ICON},
        {4, false, PI_PENDING_FONT | PI_PENDING_LAYOUT},
        {7, false, PI_PENDING_CURSOR},
        {7, true, 0},
        {9, false, PI_PENDING_GRID | PI_PENDING_LAYOUT},
        {10, true, PI_PENDING_GRID | PI_PENDING_LAYOUT},
        {13, false, PI_PENDING_LAYOUT},
        {50, false, PI_PENDING_LAYOUT},
        {145, false, PI_PENDING_LAYOUT},
        {15, false, PI_PENDING_PLACE},
        {16, true, PI_PENDING_PLACE},
        {59, false, PI_PENDING_BACKGROUND},
        {156, false, PI_PENDING_BACKGROUND},
        {130, false, PI_PENDING_STYLE},
        {147, false, PI_PENDING_STYLE},
        {130, true, 0},
        {12, false, 0},
        {132, false, 0},
    };
    for (const AttrChangeCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + (c.edit ? " in edit mode" : ""));
        StackedScreens stack;
        ScreenRecord* s = stack.push(ScreenBuilder("changed", 10, 40).build());
        if (c.edit) s->flags |= SCR_EDIT_MODE;
        PiForm* form = pi_form_new(s);
        ASSERT_NE(form, nullptr);
        // Marks that making the form may have left are removed, so that the word afterwards shows
        // the work of this one attribute.
        form->pending = 0;
        pi_form_attr_changed(form, c.code);
        EXPECT_EQ(form->pending, c.want);
        EXPECT_NE(form->attrs, nullptr);  // made again for the coming attribute pass
        pi_form_free(form);
    }
}

TEST_F(PiFormTest, AFontChangeRefreshesTheWidgetsAndTheCell) {
    ScreenRecord* s = push("refont");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    // The model answers with a larger cell from now on. The form keeps 8 by 16 until the pass asks
    // again, which it must do after the font operation, since the cell depends on the font.
    forms_.window(form).cell = {10, 20};
    form->state |= PI_FORM_LAID_OUT;
    pi_form_attr_changed(form, 4);
    fake_.clear_log();
    pi_form_apply_pending(form);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_FONT, PI_OP_FORM_CELL_SIZE, PI_OP_FORM_COLOURS_APPLIED}));
    EXPECT_EQ(form->cell_width, 10);
    EXPECT_EQ(form->cell_height, 20);
    // The pass does the font work but leaves the layout marked. Clearing the laid-out bit goes
    // with it: positions worked out with the old cell no longer hold.
    EXPECT_EQ(form->pending, PI_PENDING_LAYOUT);
    EXPECT_EQ(form->state & PI_FORM_LAID_OUT, 0u);
}

// ---- Closing ---------------------------------------------------------------------------

TEST_F(PiFormTest, ClosingAFormWithoutWindowDetachesIt) {
    ScreenRecord* s = push("closing");
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_close(0, s), 0);
    // The form is taken off its screen at once but still exists, so its members can be read until
    // pi_form_destroy. With no window made, neither step has anything to tell the driver.
    EXPECT_EQ(form_of(s), nullptr);
    EXPECT_EQ(form->screen, nullptr);
    EXPECT_NE(form->state & PI_FORM_CLOSED, 0u);
    EXPECT_TRUE(fake_.calls().empty());
    pi_form_destroy(form, 0);  // the close request's work
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(PiFormTest, ClosingAWindowTearsItDownAndDestroysIt) {
    ScreenRecord* s = push("closing");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    fake_.clear_log();
    EXPECT_EQ(pi_form_close(0, s), 0);
    // Closing happens in two steps: the close itself detaches the window, and destroying it waits
    // for pi_form_destroy, which the queued close request would otherwise call.
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_DETACH}));
    pi_form_destroy(form, 0);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_DETACH, PI_OP_FORM_DESTROY}));
    // The second logged call is the destroy operation, and its data names the form whose window
    // the model then reports as gone.
    EXPECT_FALSE(forms_.window(static_cast<PiForm*>(fake_.calls()[1].data)).exists);
}

TEST_F(PiFormTest, AKeepingCloseOnlyHidesTheWindowAndKeepsTheForm) {
    ScreenRecord* s = push("kept");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    fake_.clear_log();
    // The first argument asks to keep the window. The driver is asked whether it can, and the
    // fake's default answer agrees, so nothing is detached and the form stays on its screen.
    EXPECT_EQ(pi_form_close(1, s), 0);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_KEEP_QUERY}));
    EXPECT_EQ(form_of(s), form);
    EXPECT_NE(form->state & PI_FORM_KEPT_HIDDEN, 0u);
    EXPECT_EQ(form->state & PI_FORM_CLOSED, 0u);
    // A later open finds the form and only shows it again.
    fake_.clear_log();
    EXPECT_EQ(pi_form_open(s), 0);
    EXPECT_EQ(form_of(s), form);
    pi_form_show_window(form);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_SHOW}));
    EXPECT_EQ(form->state & PI_FORM_KEPT_HIDDEN, 0u);
}

TEST_F(PiFormTest, ADriverThatCannotKeepTheWindowGetsItClosed) {
    ScreenRecord* s = push("unkept");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    // An answer other than 0 means the driver can't keep the window. The close then goes on as an
    // ordinary one after the question.
    fake_.answer(PI_OP_FORM_KEEP_QUERY, 1);
    fake_.clear_log();
    pi_form_close(1, s);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_KEEP_QUERY, PI_OP_FORM_DETACH}));
    EXPECT_NE(form->state & PI_FORM_CLOSED, 0u);
    pi_form_destroy(form, 1);
    EXPECT_EQ(fake_.calls().back().op, PI_OP_FORM_DESTROY);
    // The second argument of pi_form_destroy reaches the driver unchanged as the argument of the
    // destroy operation.
    EXPECT_EQ(fake_.calls().back().arg, 1);
}

TEST_F(PiFormTest, AKeepingCloseForgetsAFieldScrollOfItsWindow) {
    ScreenRecord* s = push("scrolling");
    PiForm* form = pi_form_new(s);
    pi_form_open_window(form);
    // The scroll request lives in a global registry, so the test changes it through a reference
    // and writes the saved copy back at the end.
    PiFieldScrollRequest& scroll = pi_globals().update_registry->field_scroll;
    const PiFieldScrollRequest saved = scroll;
    scroll.window_id = xi_screen_window_id(s);
    scroll.flags = 0x1 | 0x4;
    pi_form_close(1, s);
    // The request names the window being closed, so its window is cleared together with bit 0x1.
    // Bit 0x4 stays, which shows that the flags aren't simply set to zero.
    EXPECT_EQ(scroll.window_id, 0);
    EXPECT_EQ(scroll.flags, 0x4);
    scroll = saved;
}

TEST_F(PiFormTest, HidingAndShowingOnlyTouchAWindowThatExists) {
    ScreenRecord* s = push("shown");
    PiForm* form = pi_form_new(s);
    // Before the window is opened both calls have nothing to act on and send nothing. After the
    // opening the same two calls each send one operation.
    pi_form_hide_window(form);
    pi_form_show_window(form);
    EXPECT_TRUE(fake_.calls().empty());
    pi_form_open_window(form);
    fake_.clear_log();
    pi_form_hide_window(form);
    pi_form_show_window(form);
    EXPECT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_HIDE, PI_OP_FORM_SHOW}));
}

// ---- Requests --------------------------------------------------------------------------

bool queued(PiForm* form, int kind) { return pi_update_request_find(form, kind) != nullptr; }

TEST_F(PiFormTest, ShowAndHideCancelEachOtherAndAHeldDisplayQueuesNoHide) {
    ScreenRecord* s = push("toggled");
    PiForm* form = pi_form_new(s);
    // A hide and a show that are both waiting would make the window flicker or end in the wrong
    // state, so queueing one takes the other out.
    EXPECT_EQ(pi_form_hide(s), 0);
    EXPECT_TRUE(queued(form, PI_REQ_HIDE));
    EXPECT_EQ(pi_form_show(s), 0);
    EXPECT_FALSE(queued(form, PI_REQ_HIDE));
    EXPECT_TRUE(queued(form, PI_REQ_SHOW));
    pi_form_hold_display(1, s);
    // While the display is held, a hide still removes the waiting show but adds no request of its
    // own. The answer is 0 in both cases.
    EXPECT_EQ(pi_form_hide(s), 0);
    EXPECT_FALSE(queued(form, PI_REQ_SHOW));
    EXPECT_FALSE(queued(form, PI_REQ_HIDE));
}

TEST_F(PiFormTest, OpeningQueuesGeometryOpenAndShowButAKeptFormOnlyShows) {
    ScreenRecord* s = push("queued");
    // Opening makes the form itself and leaves three requests waiting; no window is opened by this
    // call.
    EXPECT_EQ(pi_form_open(s), 0);
    PiForm* form = form_of(s);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(queued(form, PI_REQ_GEOMETRY));
    EXPECT_TRUE(queued(form, PI_REQ_OPEN));
    EXPECT_TRUE(queued(form, PI_REQ_SHOW));
    pi_update_requests_drop(form);
    // The state bit is set directly to stand for a form that an earlier close kept. Its window
    // already exists, so the second open needs no geometry and no open request.
    form->state |= PI_FORM_KEPT_HIDDEN;
    EXPECT_EQ(pi_form_open(s), 0);
    EXPECT_FALSE(queued(form, PI_REQ_GEOMETRY));
    EXPECT_FALSE(queued(form, PI_REQ_OPEN));
    EXPECT_TRUE(queued(form, PI_REQ_SHOW));
}

TEST_F(PiFormTest, ClosingQueuesTheCloseAndFreeingDropsEveryRequest) {
    ScreenRecord* s = push("dropped");
    pi_form_open(s);
    // The pointer is fetched before the close, because closing detaches the form and form_of would
    // then give null.
    PiForm* form = form_of(s);
    pi_form_close(0, s);
    EXPECT_TRUE(queued(form, PI_REQ_CLOSE));
    // The registry's lists point to the forms that wait in them. Freeing a form has to take it out
    // of every list, or the next pass would reach released memory; all heads must therefore be
    // null afterwards.
    pi_form_free(form);
    for (int kind = 0; kind < PI_UPDATE_KINDS; ++kind)
        EXPECT_EQ(pi_globals().update_registry->heads[kind], nullptr) << kind;
}

TEST_F(PiFormTest, AChangedColourQueuesTheColourWork) {
    for (int i = 0; i < PI_COLOUR_TEXT_COUNT; ++i)
        fake_.colour_texts[static_cast<size_t>(i)] = "basic" + std::to_string(i);
    pi_colors_fetch();
    ScreenRecord* s = push(ScreenBuilder("coloured", 10, 40).background(B_BLUE));
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_colors_check(s), 0);  // no colours made yet: nothing to compare
    EXPECT_FALSE(queued(form, PI_REQ_ATTRS));
    // This makes the form's colours, and later checks compare with them. The background is still
    // blue at the next check, so that one queues nothing.
    ASSERT_GE(pi_form_colors(form, nullptr, nullptr), 0);
    EXPECT_EQ(pi_form_colors_check(s), 0);
    EXPECT_FALSE(queued(form, PI_REQ_ATTRS));
    EXPECT_EQ(form->pending & PI_PENDING_COLOURS, 0u);
    // The background changes on the screen without any notice to the form; it is the check that
    // finds the difference, marks the colour work and queues the attribute pass.
    s->background = B_RED;
    EXPECT_EQ(pi_form_colors_check(s), 0);
    EXPECT_TRUE(queued(form, PI_REQ_ATTRS));
    EXPECT_EQ(form->pending & PI_PENDING_COLOURS, PI_PENDING_COLOURS);
}

TEST_F(PiFormTest, ARelayoutAsksTheLayoutPassToPlaceEverythingAgain) {
    ScreenRecord* s = push("relaid");
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_request_relayout(s), 0);
    // The relayout mark comes together with the plain layout mark, and the queued attribute pass
    // is what will carry them out.
    EXPECT_EQ(form->pending, PI_PENDING_RELAYOUT | PI_PENDING_LAYOUT);
    EXPECT_TRUE(queued(form, PI_REQ_ATTRS));
}

// ---- Accessors -------------------------------------------------------------------------

TEST_F(PiFormTest, AnEditModeScreenShowsItsIconAndPointerOnlyWhenAllowed) {
    ScreenRecord* s = push("icons");
    set_addin(s, 3, "icon.ico");
    set_addin(s, 7, "hand");
    s->flags |= SCR_EDIT_MODE;
    PiForm* form = pi_form_new(s);
    // The attributes are normally present just while a pass runs, so they are loaded by hand
    // before the accessors are asked.
    ASSERT_EQ(pi_form_load_attrs(form), 0);
    // Selectors 4 and 5 give the icon and the pointer under the edit-mode rule and answer null
    // here. Selector 6 gives the icon text regardless of edit mode.
    EXPECT_EQ(pi_form_attr(form, 4), nullptr);
    EXPECT_EQ(pi_form_attr(form, 5), nullptr);
    EXPECT_STREQ(pi_form_attr(form, 6), "icon.ico");
    // The extension header has to be the first member, since the record that ext_new returns is
    // used as this struct and is attached through that member.
    struct Permissions {
        ExtRecord ext;
        uint32_t flags;
    };
    auto* perms = reinterpret_cast<Permissions*>(ext_new(EXT_PI_EDIT_PERMS, sizeof(Permissions)));
    ext_attach(&s->header.ext, &perms->ext);
    EXPECT_EQ(pi_form_attr(form, 4), nullptr);
    // Having the permission record isn't enough, as the check before this line shows. Its bit 0x4
    // opens both the icon and the pointer.
    perms->flags = 0x4;
    EXPECT_STREQ(pi_form_attr(form, 4), "icon.ico");
    EXPECT_STREQ(pi_form_attr(form, 5), "hand");
    EXPECT_EQ(pi_form_attr(nullptr, 6), nullptr);
}

TEST_F(PiFormTest, TheDriverDataAndCellSizeAreReadThroughTheScreen) {
    ScreenRecord* s = push("data");
    PiForm* form = pi_form_new(s);
    int record = 0;
    pi_object_set_driver_data(form, &record);
    EXPECT_EQ(pi_screen_driver_data(s), &record);
    EXPECT_EQ(pi_form_screen(form), s);
    pi_form_open_window(form);
    int16_t width = 0, height = 0;
    pi_form_cell_size(form, &width, &height);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 16);
    // Without a form both outputs are set to 0, so the 8 and 16 from the call before don't remain.
    pi_form_cell_size(nullptr, &width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

TEST_F(PiFormTest, TheTitleIsTheScreensWindowTitle) {
    ScreenRecord* s = push("titled");
    PiForm* form = pi_form_new(s);
    // The buffer starts with other text so that a call which left it alone would be noticed. With
    // a null form the result is an empty string, not a null pointer.
    char buffer[256] = "old";
    EXPECT_EQ(pi_form_title(form, buffer), buffer);
    EXPECT_STRNE(buffer, "old");
    EXPECT_STREQ(pi_form_title(nullptr, buffer), "");
}

TEST_F(PiFormTest, HoldingTheDisplayAndTheRedrawMarkAreStateBits) {
    ScreenRecord* s = push("held");
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_hold_display(1, s), 0);
    EXPECT_EQ(pi_form_display_held(form), 1);
    EXPECT_EQ(pi_form_hold_display(0, s), 0);
    EXPECT_EQ(pi_form_display_held(form), 0);
    // The setter takes the wanted state as its argument, and both directions are checked so that a
    // bit that can be set but not cleared would show up.
    pi_form_set_in_redraw(form, 1);
    EXPECT_EQ(pi_form_in_redraw(form), 1);
    pi_form_set_in_redraw(form, 0);
    EXPECT_EQ(pi_form_in_redraw(form), 0);
}

TEST_F(PiFormTest, TheOwnerOfAnObjectIsFoundBySelector) {
    ScreenRecord* s = push("owner");
    PiForm* form = pi_form_new(s);
    EXPECT_EQ(pi_form_of(kFormOfScreen, s), form);
    // A null object gives null with this selector and with another one, so callers may pass on an
    // object they failed to find.
    EXPECT_EQ(pi_form_of(kFormOfScreen, nullptr), nullptr);
    EXPECT_EQ(pi_form_of(1, nullptr), nullptr);
}

TEST_F(PiFormTest, A3dChangeRecreatesOnlyWidgetsThatDrawIt) {
    ScreenRecord* s = push("flat");
    PiForm* form = pi_form_new(s);
    form->state |= PI_FORM_LAID_OUT;
    // The screen has no fields, so what is visible here is the refresh's own effect on the form: a
    // layout is marked and the laid-out bit is cleared, as after a font change.
    pi_form_refresh_widgets(form);
    EXPECT_EQ(form->pending & PI_PENDING_LAYOUT, PI_PENDING_LAYOUT);
    EXPECT_EQ(form->state & PI_FORM_LAID_OUT, 0u);
}

TEST_F(PiFormTest, ActivatingFollowsTheCurrentWindow) {
    ScreenRecord* s = push("active");
    PiForm* form = pi_form_new(s);
    PiCaretState& caret = *pi_globals().caret_state;
    const PiCaretState saved = caret;
    // The caret state is global, so a copy is kept for the end. With no owning window and no modal
    // depth, nothing holds back the activation, and the form of the current window is activated.
    caret.owner_window = 0;
    caret.modal_depth = 0;
    pi_form_track_active();
    ASSERT_EQ(fake_.ops(), (std::vector<int>{PI_OP_FORM_ACTIVATE}));
    EXPECT_EQ(fake_.calls()[0].data, form);
    // The same window again with the caret placed there: nothing is sent.
    fake_.clear_log();
    caret.owner_window = xi_screen_window_id(s);
    pi_form_track_active();
    EXPECT_TRUE(fake_.calls().empty());
    // The call takes the owner back to 0, so the exception counts once and doesn't hold for later
    // calls.
    EXPECT_EQ(caret.owner_window, 0);
    caret = saved;
}

TEST_F(PiFormTest, ResettingTheCaretOwnerKeepsItForItsOwnWindow) {
    ScreenRecord* s = push("caret");
    PiForm* form = pi_form_new(s);
    PiCaretState& caret = *pi_globals().caret_state;
    const PiCaretState saved = caret;
    caret.owner_window = xi_screen_window_id(s);
    caret.flags = 0;
    // The form's own window may stay the caret's owner, and bit 0x40 is set in the flags. With a
    // null form no window matches, so the owner is cleared.
    pi_caret_reset_owner(form);
    EXPECT_EQ(caret.owner_window, xi_screen_window_id(s));
    EXPECT_EQ(caret.flags & 0x40, 0x40);
    pi_caret_reset_owner(nullptr);
    EXPECT_EQ(caret.owner_window, 0);
    caret = saved;
}

}  // namespace
