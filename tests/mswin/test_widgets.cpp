// Field widgets: the widget table, widget windows made through the
// presentation layer, their sizes, the field operations on one widget,
// transparency and brushes, and the subclassed control procedures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interaction/inputloop.h"
#include "interaction/mouse.h"
#include "interaction/wordwrap.h"
#include "mswin/mwbutton.h"
#include "mswin/mwcolors.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwcontrol.h"
#include "mswin/mwfield.h"
#include "mswin/mwfonts.h"
#include "mswin/mwform.h"
#include "mswin/mwlabel.h"
#include "mswin/mwmltext.h"
#include "mswin/mwmouse.h"
#include "mswin/mwservices.h"
#include "mswin/mwwidget.h"
#include "mswin/mwwidgetsize.h"
#include "mswin/mwwinmap.h"
#include "mswin/mwwrap.h"
#include "pi/piarray.h"
#include "pi/piattrs.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/pigeom.h"
#include "pi/piglobals.h"
#include "pi/pilabel.h"
#include "pi/piqueue.h"
#include "pi/piwidget.h"
#include "pi/xifield.h"
#include "pi/xiscreen.h"
#include "screens/appoptions.h"
#include "screens/screenrec.h"
#include "screens/widgetnew.h"
#include "sm_field.h"
#include "support/fakepidriver.h"
#include "support/picture_files.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// ---- The table -----------------------------------------------------------------------------

TEST(WidgetTable, HoldsEighteenRowsInTheirOrderWithClassesAndStyles) {
    // One expected table row, written out as literals. The position in the array is tested as well
    // as the contents: the loop below compares row k of the driver's table with row k here, and a
    // null class name means that the kind has no window class.
    struct Row {
        uint32_t kind;
        const char* class_name;
        DWORD style;
    };
    // The order is not the numeric order of the kinds. Kind 14 stands at index 6, right after kind
    // 5, so kind 6 is at index 7 and kind 20 at index 17. Code that used a kind as an index would
    // therefore read the wrong row from index 6 on; kinds have to be looked up with
    // mw_widget_type_find.
    const Row rows[] = {
        {0, nullptr, 0},
        {1, "button", 0},
        {2, "static", 0},
        {3, "listbox", WS_BORDER | LBS_NOINTEGRALHEIGHT},
        {4, "KAVEXmultitext", WS_BORDER | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_MULTILINE},
        {5, "combobox", WS_VSCROLL | CBS_DROPDOWNLIST},
        {14, "combobox", WS_VSCROLL | CBS_AUTOHSCROLL | CBS_DROPDOWN},
        {6, "button", 0},
        {7, "button", 0},
        {8, "SLIDER", 0},
        {9, "KAVEXmultitext", WS_BORDER | ES_AUTOHSCROLL},
        {10, "button", 0},
        {11, nullptr, 0},
        {12, "button", BS_OWNERDRAW},
        {13, "static", WS_DISABLED | SS_WHITERECT},
        {15, nullptr, 0},
        {16, "SysTabControl32", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS},
        {20, "KAVEXactivex", 0},
    };
    // The loop runs to the driver's row count but indexes this array, so a row added on one side
    // only has to stop the build here instead of letting the loop read past the end.
    static_assert(std::size(rows) == MW_WIDGET_TYPE_COUNT);
    const WidgetTypeEntry* table = mw_widget_types();
    for (int k = 0; k < MW_WIDGET_TYPE_COUNT; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(table[k].kind, rows[k].kind);
        // A std::string cannot be built from a null pointer, so a missing class name is compared
        // as "-". Comparing strings also makes the text count and not the address of the literal.
        EXPECT_EQ(std::string(table[k].class_name != nullptr ? table[k].class_name : "-"),
                  std::string(rows[k].class_name != nullptr ? rows[k].class_name : "-"));
        EXPECT_EQ(table[k].style, rows[k].style);
        // Row 0 is left out because its kind, 0, is in the table and yet is not found by a lookup;
        // that is checked after the loop. For the other rows the lookup has to answer the address
        // of the row itself, not a copy.
        if (k > 0) {
            EXPECT_EQ(mw_widget_type_find(static_cast<int>(rows[k].kind)), &table[k]);
        }
    }
    // Two kinds of miss: 0 has a row but counts as no widget, and 17 falls in the gap between 16
    // and 20. Both answer null, so a caller has to test the result before using the row.
    EXPECT_EQ(mw_widget_type_find(0), nullptr);
    EXPECT_EQ(mw_widget_type_find(17), nullptr);
}

// The buttons are tried in the order left, middle, right and the first one held wins. Left and
// right together give left = 1 and right = 0; middle and right give middle alone. The answer is 1
// when a button was found and 0 when only other keys such as Shift are down.
TEST(WidgetTable, MouseButtonsSetOnlyTheFirstOfLeftMiddleRight) {
    struct Case {
        WPARAM keys;
        int answer, left, middle, right;
    };
    const Case cases[] = {
        {MK_LBUTTON | MK_RBUTTON, 1, 1, 0, 0},
        {MK_MBUTTON | MK_RBUTTON, 1, 0, 1, 0},
        {MK_RBUTTON | MK_SHIFT, 1, 0, 0, 1},
        {MK_SHIFT, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Zeroed anew for each case, so a button set by the case before cannot show up again:
        // whether the function clears the other two fields or leaves them alone, they must read 0.
        PiMouseReport report{};
        EXPECT_EQ(mw_mouse_buttons(c.keys, &report), c.answer);
        EXPECT_EQ(report.left, c.left);
        EXPECT_EQ(report.middle, c.middle);
        EXPECT_EQ(report.right, c.right);
    }
}

// ---- Widget windows through the layer ------------------------------------------------------

// The widget notifications the driver sends through the layer's driver
// pointer: the new window and the element it shows.
std::vector<std::pair<HWND, const ElementRecord*>>& notes() {
    // A function-local static, so the plain callback below and the test share one list. It
    // outlives a single test, which is why a test that counts entries clears it first.
    static std::vector<std::pair<HWND, const ElementRecord*>> seen;
    return seen;
}
// Records the creation notes and hands each call on to the driver's real entry, so opening a form
// works as it does without the recorder. The window arrives as an int and is widened through
// intptr_t to a handle again; this works because window handles carry no more than 32 significant
// bits.
int recording_entry(int op, int arg, void* data) {
    if (op == PI_NOTE_WIDGET_CREATED)
        notes().emplace_back(reinterpret_cast<HWND>(static_cast<intptr_t>(arg)), static_cast<const ElementRecord*>(data));
    return wc_driver_entry(op, arg, data);
}

// Fixture for tests that look at the driver's side of an open form. The helpers go from a field
// number to the driver's record through the display's driver data, and from the record to its
// window.
class Widgets : public OpenFormTest {
protected:
    // The forms go newest first, while the driver is still running, because their windows and
    // records belong to it. Then all 32 bits of both option words are switched off, so that a
    // property set by one test, such as 0x20000 in word 2, cannot change the sizes or styles seen
    // by the next. The inherited clean-up comes last.
    void TearDown() override {
        // Widgets, labels and graphic objects go before their forms.
        for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) pi_form_teardown(*it);
        app_options_set(APP_OPTION_WORD_1, 0xFFFFFFFF, false);
        app_options_set(APP_OPTION_WORD_2, 0xFFFFFFFF, false);
        OpenFormTest::TearDown();
    }
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // A missing record gives a null window, so a caller that only needs the window can assert on
    // that alone.
    static HWND widget_of(PiForm* form, int field_number) {
        FieldDriverRecord* r = record_of(form, field_number);
        return r != nullptr ? r->window : nullptr;
    }
    static DWORD style_of(HWND w) { return static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE)); }
    static DWORD ex_style_of(HWND w) { return static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE)); }
};

TEST_F(Widgets, ATextFieldBecomesASubclassedWidgetHoldingItsRecord) {
    // The list is emptied and the recorder installed before the form is opened, because the
    // widgets are announced while the form opens; installed later it would see nothing.
    notes().clear();
    pi_set_driver_callback(recording_entry);
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8).field("descr", 3, 10, 20)));
    ASSERT_NE(form, nullptr);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        HWND w = widget_of(form, n);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(class_of(w), "KAVEXmultitext");
        EXPECT_EQ(GetDlgCtrlID(w), n);
        EXPECT_EQ(GetParent(w), mw_form_window(form));
        // The record can be reached from the window in two ways, through property slot 0 and
        // through mw_field_record_of_window. Both have to lead to the very record the display
        // holds, since the control procedure is handed only a window.
        EXPECT_EQ(mw_window_prop_get(w, 0), record_of(form, n));
        EXPECT_EQ(mw_field_record_of_window(w), record_of(form, n));
        // Subclassing has two halves: the window now runs mw_control_proc, and the procedure it
        // had before is kept in native_proc for the messages that are passed on. The tests further
        // down replace native_proc to watch what gets that far.
        EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(mw_control_proc));
        EXPECT_NE(record_of(form, n)->native_proc, nullptr);
    }
    // Exactly one note for each field, in field order, so note n - 1 belongs to field n. The
    // element sent along must carry that same field number.
    ASSERT_EQ(notes().size(), 2u);
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(notes()[n - 1].first, widget_of(form, n));
        ASSERT_NE(notes()[n - 1].second, nullptr);
        EXPECT_EQ(notes()[n - 1].second->field_number, n);
    }
}

// The record outlives its window. Once the window is destroyed from outside, the record's handle
// is null and the window's slot 0 is empty; measuring then answers -2, while destroying the widget
// again still answers 0, so a later teardown can run over the same record.
TEST_F(Widgets, AWidgetWindowDestroyedOutsideTheDriverIsNoLongerNamedByItsRecord) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    FieldDriverRecord* record = record_of(form, 1);
    ASSERT_NE(record, nullptr);
    HWND widget = record->window;
    ASSERT_NE(widget, nullptr);
    DestroyWindow(widget);
    EXPECT_EQ(record->window, nullptr);
    EXPECT_EQ(mw_window_prop_get(widget, 0), nullptr);
    PiSizeRecord size{record->display, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SIZE, 0, &size), -2);
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_DESTROY, 0, record->display), 0);
}

TEST_F(Widgets, KindsWithoutAWindowAndWithoutARowMakeNothing) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    FieldDriverRecord* record = record_of(form, 1);
    ASSERT_NE(record, nullptr);
    WidgetCreateRequest* request = mw_widget_request_new(record->display);
    ASSERT_NE(request, nullptr);
    // Kinds 11 and 15 have a table row without a class name and kind 17 has no row at all, so
    // there is nothing to create for them. Kind 16 does name a class in the table, yet this
    // request gets no window for it either.
    EXPECT_EQ(mw_widget_create(11, request), nullptr);
    EXPECT_EQ(mw_widget_create(15, request), nullptr);
    EXPECT_EQ(mw_widget_create(16, request), nullptr);
    EXPECT_EQ(mw_widget_create(17, request), nullptr);
    // The request stays with the caller: the four creation calls above share it and none of them
    // takes it over, so it is given back here once.
    mw_widget_request_free(request);

    // The unknown kind is put into a copy of the display, so the form's own display keeps its real
    // kind for the check on the next lines and for teardown. A record whose kind has no row is
    // refused with -2, while the untouched record refreshes with 0.
    PiFieldDisplay other = *record->display;
    other.kind = 17;
    FieldDriverRecord orphan{};
    orphan.display = &other;
    EXPECT_EQ(mw_widget_refresh(&orphan), -2);
    EXPECT_EQ(mw_widget_refresh(record), 0);
}

TEST_F(Widgets, ButtonsAndDisplayTextsTakeTheirStylesFromPictureKindAndEditMode) {
    ScreenRecord* screen = push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8));
    PiForm* form = open(screen);
    FieldDriverRecord* record = record_of(form, 1);
    ASSERT_NE(record, nullptr);
    // The kind and the picture are changed in copies of the display and the record, so the live
    // widget never sees the trial values. Only the edit-mode flag has to be changed in the real
    // screen, which the request points to.
    PiFieldDisplay display = *record->display;
    FieldDriverRecord probe = *record;
    probe.display = &display;
    WidgetCreateRequest request{&probe, screen, &display, 1, nullptr};
    struct Case {
        int kind;
        bool picture;
        bool edit_mode;
        DWORD style;  // beyond WS_CHILD
    };
    // Used for its address alone: the cases need a picture pointer that is not null, and there is
    // no picture behind it.
    int fake_picture = 0;
    // Edit mode adds a border to check boxes, radio buttons and plain display texts, but not to
    // the owner-drawn toggle button of kind 10. A check box with a picture turns into an
    // owner-drawn button, and a display text with one loses both its type bits and its border,
    // which is why its last row expects 0.
    const Case cases[] = {
        {1, false, false, BS_CHECKBOX},
        {1, true, false, BS_OWNERDRAW},
        {1, false, true, BS_CHECKBOX | WS_BORDER},
        {7, false, false, BS_RADIOBUTTON},
        {7, false, true, BS_RADIOBUTTON | WS_BORDER},
        {6, false, false, BS_OWNERDRAW},
        {10, false, true, BS_OWNERDRAW},
        {2, false, false, SS_LEFTNOWORDWRAP},
        {2, false, true, SS_LEFTNOWORDWRAP | WS_BORDER},
        {2, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.picture << " " << c.edit_mode);
        display.kind = c.kind;
        probe.picture = c.picture ? reinterpret_cast<PictureRecord*>(&fake_picture) : nullptr;
        if (c.edit_mode) screen->flags |= SCR_EDIT_MODE;
        else screen->flags &= ~SCR_EDIT_MODE;
        // The creation function adds its bits to the style it is given, so the start value
        // WS_CHILD has to survive. Kind 7 in edit mode, for example, has to end as WS_CHILD,
        // BS_RADIOBUTTON and WS_BORDER together.
        DWORD style = WS_CHILD;
        void* param = nullptr;
        int16_t size[2] = {0, 0};
        const MwWidgetCreateFn create = mw_widget_type_find(c.kind)->create;
        EXPECT_EQ(create(&request, &param, &style, size), 0);
        EXPECT_EQ(style, WS_CHILD | c.style);
    }
    // The screen is the live one behind the open form, so the flag is taken out again whatever the
    // last case left in it.
    screen->flags &= ~SCR_EDIT_MODE;
}

TEST_F(Widgets, ThreeDFormsGiveClientEdgesInsteadOfBorders) {
    // The height property and the 3-D flags are set before the form is opened, because the styles
    // and sizes examined below are chosen when the windows are made. Setting them afterwards would
    // leave the flat windows in place.
    app_options_set(APP_OPTION_WORD_2, 0x20000, true);  // PR_IXO70_W16_LB_HEIGHT
    mw_context().flags |= MW_3D_CONTROLS | MW_3D_FORMS;
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("list", 2, 10, 8)
                                 .widget(WT_LIST_BOX)
                                 .array(3)
                                 .field("text", 6, 10, 8)));
    ASSERT_TRUE(mw_form_is_3d(mw_form_record(form)));
    HWND list = widget_of(form, 1);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(lowercase(class_of(list)), "listbox");
    EXPECT_EQ(style_of(list) & WS_BORDER, 0u);
    EXPECT_EQ(ex_style_of(list) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
    int16_t width = 0, height = 0;
    pi_display_pixel_size(record_of(form, 1)->display, &width, &height);
    // The list window comes out two pixels larger in both directions than its display reports: a
    // display of 100 x 60 would have a window of 102 x 62.
    EXPECT_EQ(window_size(list).cx, width + 2);
    EXPECT_EQ(window_size(list).cy, height + 2);

    // Field numbers count elements, not names: the three lines of the list take 1 to 3, so the
    // text field that follows is number 4.
    HWND text = widget_of(form, 4);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(style_of(text) & WS_BORDER, 0u);
    EXPECT_EQ(ex_style_of(text) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);
}

// ---- Sizes ---------------------------------------------------------------------------------

class WidgetSizes : public Widgets {
protected:
    // Replaces the inherited set-up with one that names a known application font, since the
    // expected sizes in this fixture are built from that font's measures. The order matters: a
    // fresh world, then the driver with its initialisation file, then the fonts and colours it
    // names, and only after that may a form be opened.
    void SetUp() override {
        mswin_test_fresh();
        ini_ = dir_.write("sizes.ini",
                          "[Ostrivans Fonts]\nApplicationFont=Courier New-10\n[Ostrivans Help]\nHelpFile=app.hlp\n");
        ASSERT_EQ(mswin_test_start(ini_.c_str()), 0);
        ASSERT_EQ(wc_driver_entry(PI_OP_FONTS_LOAD, 0, nullptr), 0);
        pi_colors_fetch();
        previous_no_display_ = msg_no_display;
        msg_no_display = 1;
        pi_inputq_clear();
        LOGFONTA font{};
        ASSERT_EQ(mw_font_parse_name(&font, "Courier New-10"), 1);
        // The font is borrowed from the driver's cache just for measuring and is given back by the
        // same description at the end of the set-up. The handle must not be used after that
        // release.
        HFONT handle = mw_font_acquire(font);
        mw_font_metrics(handle, &cw_, &line_, &mw_);
        HDC dc = GetDC(nullptr);
        // The previous font is kept and selected back before the device context is released, so
        // the context does not still hold the font when that is given back to the cache.
        HGDIOBJ old = SelectObject(dc, handle);
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        mw_font_release(font);
        // Two heights are kept because the expected sizes need both: line_ is the driver's line
        // height, used for plain character cells, while h_ is the font's tmHeight, used for text
        // controls and list boxes.
        h_ = tm.tmHeight;
    }
    // Op 1031 for a display: lines and characters in, pixels out.
    static SIZE pixels(int kind, PiFieldDisplay* display, int lines, int characters) {
        // The same record carries the question and the answer: lines and characters go in, and the
        // call writes pixels over them. The order differs between the two structures, so the width
        // is read from columns and the height from lines. All values have to fit in 16 bits.
        PiWidgetSizeRecord r{display, static_cast<int16_t>(lines), static_cast<int16_t>(characters)};
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_PIXEL_SIZE, kind, &r), 0);
        return SIZE{r.columns, r.lines};
    }
    ost_test::TempDir dir_;
    std::string ini_;
    int cw_ = 0, line_ = 0, mw_ = 0, h_ = 0;
};

TEST_F(WidgetSizes, WidgetsMeasureTheirCharactersAndLinesInTheApplicationFont) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60)
                                 .field("text", 2, 10, 10)
                                 .field("list", 3, 10, 10)
                                 .scrolling(20, 0, false, 0x01)
                                 .array(3)));
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record, nullptr);
    ASSERT_GT(cw_, 0);
    PiFieldDisplay* text = record_of(form, 1)->display;
    PiFieldDisplay* list = record_of(form, 2)->display;
    // The list's expected width includes a vertical bar, so the test first makes sure that the
    // display really has one.
    ASSERT_NE(pi_display_has_scrollbar(list, PI_SCROLLBAR_VERTICAL), 0);
    const int vscroll = GetSystemMetrics(SM_CXVSCROLL);
    const int border = GetSystemMetrics(SM_CXBORDER);
    struct Case {
        const char* what;
        int kind;
        PiFieldDisplay* display;
        bool three_d;
        int lines, characters;
        SIZE expected;
    };
    // The flat text control adds 8 pixels each way and the 3-D look 2 more. With 16-pixel bars and
    // 1-pixel borders the list box comes to 10 characters plus 2 + 2 + 4 + 16 + 2 = 26 across, and
    // 3 lines plus 2 + 2 + 4 - 2 = 6 down. The two drop-down kinds hand back the 7 they were given
    // as lines, unmultiplied; the combo box is one character wider than the option menu.
    const Case cases[] = {
        {"single-line 3-D", 9, text, true, 1, 10, {10 * cw_ + 10, h_ + 10}},
        {"single-line flat", 9, text, false, 1, 10, {10 * cw_ + 8, h_ + 8}},
        {"multi-line 3-D", 4, text, true, 3, 10, {10 * cw_ + 10, 3 * h_ + 10}},
        {"list box 3-D", 3, list, true, 3, 10,
         {10 * cw_ + 2 * border + 2 + 4 + vscroll + 2, 3 * h_ + 2 * GetSystemMetrics(SM_CYBORDER) + 2 + 4 - 2}},
        {"option menu", 5, text, true, 7, 10, {10 * cw_ + vscroll + 8, 7}},
        {"combo box", 14, text, true, 7, 10, {11 * cw_ + vscroll + 8, 7}},
        {"one character", 11, text, false, 1, 1, {std::max(cw_, mw_), line_}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All the cases share one form record, so the flag is set or cleared every time; otherwise
        // a flat case after a 3-D one would be measured as 3-D.
        if (c.three_d) record->flags |= MW_FORM_3D;
        else record->flags &= ~MW_FORM_3D;
        const SIZE got = pixels(c.kind, c.display, c.lines, c.characters);
        EXPECT_EQ(got.cx, c.expected.cx);
        EXPECT_EQ(got.cy, c.expected.cy);
    }
    // Sizes measured in the real system: the list box numbers of the Parts
    // (26 and 6 beyond the text) hold with its 16-pixel bars and 1-pixel borders.
    EXPECT_EQ(vscroll + 2 * border + 8, 26);
}

TEST_F(WidgetSizes, TheSizeConversionTurnsPixelsBackIntoCharactersAndRows) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("text", 2, 10, 10)));
    MwFormRecord* record = mw_form_record(form);
    record->flags |= MW_FORM_3D;
    FieldDriverRecord* field = record_of(form, 1);
    ScreenRecord* screen = pi_form_screen(form);
    FieldRecord* field_record = scr_element_of(screen, 1)->field;
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, field_record};
    // The inverse of the measuring above: ten characters plus 8 pixels of margin and 2 for the 3-D
    // look go in, and ten characters have to come out.
    PiSizeConvert request{&ref, static_cast<int16_t>(10 * cw_ + 10), static_cast<int16_t>(h_ + 10), 0, 0};
    ASSERT_EQ(mw_field_kind(field), 9);
    EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &request), 0);
    EXPECT_EQ(request.characters, 10);
    // A width below the widest character still fits one character.
    PiSizeConvert narrow{&ref, static_cast<int16_t>(8 + 2 + mw_ - 1), 10, 0, 0};
    // After the margin of 8 + 2 only mw_ - 1 pixels are left, one short of the widest character.
    // The answer is still 1, so a field never converts to a width of no characters here.
    EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &narrow), 0);
    EXPECT_EQ(narrow.characters, 1);
}

TEST_F(WidgetSizes, AMultiLineTextGivesItsRowsBack) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("notes", 2, 10, 10).widget(3).array(3)));
    mw_form_record(form)->flags |= MW_FORM_3D;
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_EQ(mw_field_kind(field), 4);
    // A round trip: 3 lines of 10 characters are turned into pixels and the result is fed straight
    // into the conversion. The two directions have to agree on the margin of 10, or a row or a
    // character would be lost on the way back.
    const SIZE size = pixels(4, field->display, 3, 10);
    EXPECT_EQ(size.cy, 3 * h_ + 10);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, scr_element_of(pi_form_screen(form), 1)->field};
    PiSizeConvert request{&ref, static_cast<int16_t>(size.cx), static_cast<int16_t>(size.cy), 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &request), 0);
    EXPECT_EQ(request.lines, 3);
    EXPECT_EQ(request.characters, 10);
}

TEST_F(WidgetSizes, TheHelpMessageAsksHelpForTheWidgetsField) {
    // Only the second field carries this attribute, with topic 77, so the number in the recorded
    // call shows that the topic came from the field whose widget received the message.
    constexpr int kHelpTopic = 71;
    PiForm* form =
        open(push(ScreenBuilder("one", 12, 60).field("a", 2, 10, 5).field("b", 3, 10, 5).attr(kHelpTopic, "77")));
    HWND widget = widget_of(form, 2);
    ASSERT_NE(widget, nullptr);
    // Earlier calls may already be in the log, so the test counts from here and then demands
    // exactly one more.
    const size_t before = winsys::recorded_calls().size();
    EXPECT_EQ(SendMessageA(widget, MW_HELP_CLICK, 0, 0), 0);
    ASSERT_EQ(winsys::recorded_calls().size(), before + 1);
    EXPECT_EQ(winsys::recorded_calls().back().what, "WinHelp");
    // The file name comes from the HelpFile line written in the set-up and the 77 from the field's
    // attribute.
    EXPECT_EQ(winsys::recorded_calls().back().arguments, "\"app.hlp\", 1, 77");
}

TEST_F(WidgetSizes, AOneCharacterFieldTakesTheWidestCharacterOfItsOwnFont) {
    constexpr int kFontAttribute = 4;  // add-in attribute: the object's font name
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("c", 2, 10, 1).addin(kFontAttribute, "Arial-10")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->array_record, nullptr);
    ASSERT_NE(field->array_record->font, nullptr);
    // The array's own font takes precedence over the application font of the fixture, so from here
    // on the expected sizes must use this font's measures and not cw_ and line_.
    EXPECT_EQ(mw_field_font(field), field->array_record->font);
    int cw = 0, ch = 0, widest = 0;
    mw_font_metrics(field->array_record->font, &cw, &ch, &widest);
    // The case only tells something in a font whose widest character is wider than its usual one.
    // If both were equal, the special rule for a single character could not be seen.
    ASSERT_GT(widest, cw);
    const SIZE one = pixels(11, field->display, 1, 1);
    EXPECT_EQ(one.cx, widest);
    EXPECT_EQ(one.cy, ch);
    // The widest character counts for a width of one only. Three characters are 3 * cw, and the
    // height is plain lines times line height in both cases.
    const SIZE three = pixels(11, field->display, 2, 3);
    EXPECT_EQ(three.cx, 3 * cw);
    EXPECT_EQ(three.cy, 2 * ch);
}

TEST_F(WidgetSizes, ACheckBoxUnderTheCompatibilitySizeIsATenthLarger) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("chk", 2, 10, 4).value(1, "Yes")));
    PiFieldDisplay* display = record_of(form, 1)->display;
    // The text's own width is needed because a check box is as wide as its characters or as its
    // text, whichever is more; four characters are asked for below while the field's value is
    // "Yes".
    int text_width = 0, text_height = 0;
    ASSERT_EQ(mw_text_extent(display, nullptr, &text_width, &text_height), 0);
    const int mark = mw_context().text_metrics != nullptr ? mw_context().text_metrics->check_indent : 0;
    const SIZE plain = pixels(1, display, 1, 4);
    EXPECT_EQ(plain.cx, std::max(4 * cw_, text_width) + mark + cw_ / 2 + 5);
    EXPECT_EQ(plain.cy, line_ + 4);
    app_options_set(APP_OPTION_WORD_1, 0x200, true);  // PR_VEL426_WIDGET_SIZE
    // Under the property the padding of cw_ / 2 + 5 and the 4 extra pixels of height fall away,
    // and the rest is multiplied by 1.1 and cut down to a whole number. A text of 32 with a mark
    // of 13 would give 45 * 1.1 = 49.5, so 49.
    const SIZE larger = pixels(1, display, 1, 4);
    EXPECT_EQ(larger.cx, static_cast<int>((std::max(4 * cw_, text_width) + mark) * 1.1));
    EXPECT_EQ(larger.cy, static_cast<int>(line_ * 1.1));
}

TEST_F(WidgetSizes, MeasuresConvertToPixelsRoundedAwayFromZero) {
    PiUnitsRequest request{};
    PiMeasure measure{-1.5f, 5};
    // The request keeps a pointer, so assigning new values to measure further down changes what
    // the next call converts without touching the request.
    request.measure = &measure;
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(nullptr, dc);
    // The expected results -6 and 96 are fixed numbers that hold at 96 dots per inch only. With
    // another resolution the test has to stop here and not report a wrong conversion.
    ASSERT_EQ(dpi, 96);
    EXPECT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 0, &request), 0);
    EXPECT_EQ(request.result, -6);
    measure = {1.0f, 4};
    EXPECT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 1, &request), 0);
    EXPECT_EQ(request.result, 96);
    measure = {2.0f, 6};
    // Unit 6 is not converted at all, and unit 2 needs an array or label to supply a font. Both
    // are refused with -2.
    EXPECT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 0, &request), -2);
    measure = {2.0f, 2};  // characters, without an object whose font counts
    EXPECT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 0, &request), -2);
}

// Characters (unit 2) count in the font of the array given: its own font,
// else its form's font; then in the font of the label given; with neither
// array nor label there is no font to count in.
TEST_F(WidgetSizes, CharactersCountInTheFontOfTheArrayOrLabelGiven) {
    constexpr int kFontAttribute = 4;  // add-in attribute: the object's font name
    ScreenBuilder b("measures", 12, 60);
    b.field("own", 2, 10, 6).addin(kFontAttribute, "Arial-14");
    b.field("plain", 3, 10, 6);
    b.label(5, 2, "Label").addin(kFontAttribute, "Arial-20");
    ScreenRecord* screen = push(b);
    PiForm* form = open(screen);
    ASSERT_NE(form, nullptr);
    MwArrayRecord* own = record_of(form, 1)->array_record;
    MwArrayRecord* plain = record_of(form, 2)->array_record;
    ASSERT_NE(own, nullptr);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(own->font, nullptr);
    ASSERT_EQ(plain->font, nullptr) << "the array names no font of its own";
    PiLabel* label = pi_label_of(xi_screen_first_label(screen));
    MwLabelRecord* label_record = mw_label_record(label);
    ASSERT_NE(label_record, nullptr);
    ASSERT_NE(label_record->own_font, nullptr);
    int own_w = 0, own_h = 0, label_w = 0, label_h = 0;
    mw_font_metrics(own->font, &own_w, &own_h, nullptr);
    mw_font_metrics(label_record->font, &label_w, &label_h, nullptr);
    // The three fonts must have different character widths. If two were equal, a measure taken in
    // the wrong font would give the right number and the case would prove nothing.
    ASSERT_NE(own_w, cw_);
    ASSERT_NE(label_w, cw_);
    ASSERT_NE(label_w, own_w);
    struct Case {
        const char* what;
        PiArray* array;
        PiLabel* label;
        int vertical;
        int answer;
        int factor;  // pixels per character
    };
    // Each case names the object given and the axis: vertical 0 multiplies by the character width,
    // vertical 1 by the line height. The row with both an array and a label expects the array's
    // width, which settles the precedence.
    const Case cases[] = {
        {"an array with its own font, across", own->array, nullptr, 0, 0, own_w},
        {"an array with its own font, down", own->array, nullptr, 1, 0, own_h},
        {"an array without one: the form's font, across", plain->array, nullptr, 0, 0, cw_},
        {"an array without one: the form's font, down", plain->array, nullptr, 1, 0, line_},
        {"a label: its font, across", nullptr, label, 0, 0, label_w},
        {"a label: its font, down", nullptr, label, 1, 0, label_h},
        {"the array before the label", own->array, label, 0, 0, own_w},
        {"neither", nullptr, nullptr, 0, -2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiMeasure measure{2.5f, 2};
        // The result starts at -99, a value that no case expects, so a call that answers 0 without
        // writing its result is noticed.
        PiUnitsRequest request{form, c.array, c.label, &measure, -99};
        EXPECT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, c.vertical, &request), c.answer);
        if (c.answer == 0) {
            // With 2.5 characters the rounding shows whenever the factor is odd: a width of 8
            // gives 20 exactly, while 11 gives 27.5 and has to come out as 28.
            EXPECT_EQ(request.result, static_cast<int>(2.5 * c.factor + 0.5));
        }
    }
}

TEST_F(WidgetSizes, TheTextExtentKeepsASizeTheCallerSet) {
    PiForm* form =
        open(push(ScreenBuilder("one", 12, 60).field("lbl", 2, 10, 6).widget(WT_DYNAMIC_LABEL).value(1, "Name  ")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(mw_field_kind(field), 2);
    // The field holds "Name" followed by two blanks, but the width is compared with that of "Name"
    // alone: trailing blanks do not count towards the extent.
    const SIZE name = extent_in(mw_form_window(form), mw_field_font(field), "Name");
    PiSizeRecord both{field->display, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_EXTENT, 2, &both), 0);
    EXPECT_EQ(both.width, name.cx);
    EXPECT_EQ(both.height, line_);
    // A zero in the record asks for that measure and any other value is kept. Here the width of 77
    // stays as it is, while the height, still 0, is filled in.
    PiSizeRecord preset{field->display, 77, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_EXTENT, 2, &preset), 0);
    EXPECT_EQ(preset.width, 77);
    EXPECT_EQ(preset.height, line_);
}

// ---- Field operations ----------------------------------------------------------------------

TEST_F(Widgets, TextsChecksPositionsAndJustificationReachTheWidget) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("item", 2, 10, 8)
                                 .value(1, "abcdefgh")
                                 .field("ok", 4, 10, 4)
                                 .widget(WT_CHECK_BOX)));
    FieldDriverRecord* text = record_of(form, 1);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->window, nullptr);
    // The whole new text is passed together with the changed columns, counted from 0: 2 to 3 are
    // the letters X and Y. The last number is the line, counted from 1.
    PiWidgetText change{text->display, "abXYefgh", 2, 3, 1};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_TEXT, 9, &change), 0);
    EXPECT_EQ(text_of(text->window), "abXYefgh");
    ShowWindow(mw_form_window(form), SW_SHOW);
    ShowWindow(text->window, SW_SHOW);
    // Marked before the window is invalidated, so the drawing looked for comes from this repaint
    // and not from one that happened while the form was shown.
    winsys::mark();
    InvalidateRect(text->window, nullptr, TRUE);
    winsys::run_until_idle();
    EXPECT_TRUE(winsys::drew_text(text->window, "abXYefgh"));

    FieldDriverRecord* check = record_of(form, 2);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(check->window, nullptr);
    PiWidgetCheck on{check->display, 1};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_CHECK, 1, &on), 0);
    // Drawn by the driver, the button keeps the state in its record.
    if (const auto* state = static_cast<const ButtonDrawState*>(check->control_data))
        EXPECT_EQ(state->flags & MW_BUTTON_CHECKED, MW_BUTTON_CHECKED);
    else
        EXPECT_EQ(SendMessageA(check->window, BM_GETCHECK, 0, 0), BST_CHECKED);

    // Positions in form coordinates: the client position plus the scroll offsets.
    MwFormRecord* record = mw_form_record(form);
    // The offsets are written straight into the record to act as a scrolled form. A move to (40,
    // 30) must then put the window at 40 - 5 = 35 and 30 - 7 = 23 in the client area, and asking
    // for the position must add the offsets again and give (40, 30).
    record->scroll_x = 5;
    record->scroll_y = 7;
    PiPointRecord to{text->display, 40, 30};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_MOVE, 0, &to), 0);
    RECT r{};
    GetWindowRect(text->window, &r);
    POINT corner{r.left, r.top};
    ScreenToClient(mw_form_window(form), &corner);
    EXPECT_EQ(corner.x, 35);
    EXPECT_EQ(corner.y, 23);
    PiPointRecord at{text->display, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_POSITION, 0, &at), 0);
    EXPECT_EQ(at.x, 40);
    EXPECT_EQ(at.y, 30);
    PiSizeRecord size{text->display, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SIZE, 0, &size), 0);
    EXPECT_EQ(size.width, window_size(text->window).cx);
    EXPECT_EQ(size.height, window_size(text->window).cy);

    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_JUSTIFY, 1, text->display), 0);
    EXPECT_EQ(style_of(text->window) & ES_RIGHT, ES_RIGHT);
    DWORD start = 0, end = 0;
    SendMessageA(text->window, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Changing the justification leaves the caret behind the last of the eight characters with
    // nothing selected: start and end are both 8.
    EXPECT_EQ(start, 8u);
    EXPECT_EQ(end, 8u);

    // No frame box: the offset is zero and the answer says there is no record.
    PiPointRecord zero{nullptr, 3, 4};
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAMEBOX_OFFSET, 0, &zero), -2);
    // The point is written even though the call is refused: the 3 and 4 put in beforehand have to
    // be replaced by zeros, so a caller that ignores the answer still gets a usable offset.
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
}

TEST_F(Widgets, RevealingAColumnWhileTheLeftButtonIsHeldDoesNothing) {
    PiForm* form =
        open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 4).shift(20, 1).value(1, "abcdefghijklmnopqrst")));
    FieldDriverRecord* text = record_of(form, 1);
    ASSERT_NE(text, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    ShowWindow(text->window, SW_SHOW);
    // The message answers the caret's column and writes its line through the pointer; only the
    // column matters for this single-line field.
    auto caret = [&] {
        int32_t line = 0;
        return static_cast<int>(SendMessageA(text->window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)));
    };
    SendMessageA(text->window, EM_SETSEL, 0, 0);
    // Both results start at -1, which no expectation accepts, so the test fails if the script
    // never gets as far as its check.
    int held = -1;
    winsys::Script script;
    int caret_held = -1;
    // The check runs between the press and the release, when GetKeyState reports the left button
    // as down by a negative value. The script is only built here; it runs later, in run_script.
    script.press(text->window).check([&] {
        EXPECT_LT(GetKeyState(VK_LBUTTON), 0);
        // The press itself may have placed the caret, so it is put back to 0. A caret still at 0
        // afterwards then shows that the reveal moved nothing.
        SendMessageA(text->window, EM_SETSEL, 0, 0);
        held = wc_driver_entry(PI_OP_WIDGET_HSCROLL, 12, text->display);
        caret_held = caret();
    });
    script.release(text->window);
    SendMessageA(text->window, EM_SETSEL, 0, 0);
    winsys::run_script(script);
    EXPECT_EQ(held, 0);
    EXPECT_EQ(caret_held, 0);
    SendMessageA(text->window, EM_SETSEL, 0, 0);
    // The same call with the button up moves the caret to 12. Without this second half the test
    // could not tell a reveal held back by the button from one that never works.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HSCROLL, 12, text->display), 0);
    EXPECT_EQ(caret(), 12);  // without the button the offset is brought into view
}

// The horizontal reveal by widget kind: a text control brings the offset into
// view; a combo box's edit part is brought to the column where its caret is
// placed, so the reveal answers 0 without touching it; an option menu has no
// text to reveal.
TEST_F(Widgets, RevealingAColumnAnswersByWidgetKind) {
    // One widget kind with its screen and the answer expected from the reveal: 0 when the request
    // is accepted and -14 when the kind has no use for it.
    struct RevealCase {
        const char* what;
        ScreenBuilder screen;
        int kind;
        int want;
    };
    RevealCase cases[] = {
        {"single-line text", ScreenBuilder("one", 10, 40).field("item", 2, 10, 4).shift(20, 1), 9, 0},
        {"combo box",
         ScreenBuilder("one", 10, 40).field("C", 2, 10, 10).combo_box(2).option_item("alpha").option_item("beta"), 14,
         0},
        {"option menu",
         ScreenBuilder("one", 10, 40).field("O", 2, 10, 10).option_menu(2).option_item("alpha").option_item("beta"),
         5, -14},
    };
    for (RevealCase& c : cases) {
        SCOPED_TRACE(c.what);
        PiForm* form = open(push(c.screen));
        FieldDriverRecord* record = record_of(form, 1);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(mw_field_kind(record), c.kind);
        // Emptied just before the call, so the record of messages for the combo box covers the
        // reveal alone. That list has to stay empty: 0 is answered without a single message to the
        // window.
        winsys::spy_clear();
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HSCROLL, 2, record->display), c.want);
        if (c.kind == 14) {
            EXPECT_TRUE(winsys::spy(record->window).empty());
        }
        // The teardown walks through forms_, so a form closed by the test itself has to be taken
        // out of the list as well, or it would be torn down twice.
        close(form);
        forms_.pop_back();
    }
}

TEST_F(Widgets, InsertedOccurrencesReachAMultiLineText) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("notes", 2, 10, 8).widget(3).array(3).scrolling(20)));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(mw_field_kind(field), 4);
    const MultiTextRecord* text = wc_mltext_record(field->window);
    ASSERT_NE(text, nullptr);
    // Read before the insertion. The pointer leads to the control's live record, so the same field
    // read again after the call shows the new value.
    const int last = text->last_line;
    winsys::spy_clear();
    PiOccurrenceRecord insert{field->display, 2, nullptr};
    EXPECT_EQ(wc_driver_entry(PI_OP_OCCURRENCES_MOVE, 3, &insert), 0);
    bool sent = false;
    for (const winsys::SpyEntry& e : winsys::spy(field->window))
        if (e.message == MT_LINES_CHANGED && e.wParam == 1 && e.lParam == 3) sent = true;
    EXPECT_TRUE(sent);
    EXPECT_EQ(text->last_line, last + 3);
}

TEST_F(Widgets, DisplayTextsShowTheirTextWithItsMnemonicMarked) {
    PiForm* form =
        open(push(ScreenBuilder("one", 10, 40).field("lbl", 2, 10, 6).widget(WT_DYNAMIC_LABEL).value(1, "R&D")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->window, nullptr);
    EXPECT_EQ(lowercase(class_of(field->window)), "static");
    // A static control takes a single ampersand as the mark of a mnemonic, so one that belongs to
    // the text has to be doubled. Only the first characters are compared; what follows the value
    // in the window is left open.
    EXPECT_EQ(text_of(field->window).substr(0, 4), "R&&D");
    EXPECT_EQ(field->control_data, nullptr);  // no picture: no drawing record
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_MNEMONIC, 2, field->display), 0);
    // The mnemonic position counts characters of the original text from 0, so 2 is the D. The
    // doubled ampersand of the text comes first and the mark is put in front of the D, which makes
    // three in a row.
    EXPECT_EQ(text_of(field->window).substr(0, 5), "R&&&D");
    ElementRecord* element = pi_display_elem(field->display);
    // The same conversion called directly: a mark at position 0 goes before the a and the text's
    // own ampersand is doubled. A position beyond the end, or a negative one, marks nothing and
    // the text stays as it is.
    EXPECT_EQ(std::string(wc_elem_display_text(element, "a&b", 0)), "&a&&b");
    EXPECT_EQ(std::string(wc_elem_display_text(element, "ab", 5)), "ab");
    EXPECT_EQ(std::string(wc_elem_display_text(element, "ab", -1)), "ab");
}

TEST_F(Widgets, TextOfOneLineOfAMultiLineTextReplacesThatLine) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("notes", 2, 10, 8)
                                 .widget(3)
                                 .array(3)
                                 .value(1, "first")
                                 .value(2, "second")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(mw_field_kind(field), 4);
    MultiTextRecord* text = wc_mltext_record(field->window);
    ASSERT_NE(text, nullptr);
    PiWidgetText change{field->display, "seCONd  ", 2, 4, 2};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_TEXT, 4, &change), 0);
    std::vector<char> scratch;
    const char* line = mw_mltext_line_text(text, 1, scratch);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line).substr(0, 6), "seCONd");
}

TEST_F(Widgets, OperationsOnAnElementWithoutRecordAnswerMinusTwo) {
    // A display of kind 9 with nothing behind it: no form, element or driver record. The kind
    // alone would pass for a text widget, so the operations have to notice the missing record
    // before they reach for a window.
    PiFieldDisplay none{nullptr, nullptr, nullptr, 9, nullptr, nullptr};
    PiSizeRecord size{&none, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SIZE, 0, &size), -2);
    PiWidgetText change{&none, "x", 0, 0, 1};
    EXPECT_EQ(wc_field_text_set(9, &change), -2);
    // The operation itself always answers 0: the layer reads nothing from it.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_TEXT, 9, &change), 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_JUSTIFY, 1, &none), -2);
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SETUP, 0, &none), -2);
}

// ---- Transparency and brushes --------------------------------------------------------------

TEST_F(Widgets, TransparentWidgetsKeepTheStockNullBrushWhenRemade) {
    app_options_set(APP_OPTION_WORD_2, 0x40000000, true);  // PR_TRANSPARENT_LABELS
    PiForm* form =
        open(push(ScreenBuilder("one", 10, 40).field("lbl", 2, 10, 6).widget(WT_DYNAMIC_LABEL).value(1, "Name")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    // A display text with a picture is drawn transparent.
    int fake_picture = 0;
    // The false picture is in the record only while the brushes are made and is taken out at once.
    // Painting or releasing it as a real picture would read memory that holds just an int.
    field->picture = reinterpret_cast<PictureRecord*>(&fake_picture);
    wc_field_brushes(field, 1);
    field->picture = nullptr;
    const auto null_brush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    EXPECT_EQ(field->transparent, 1);
    EXPECT_EQ(field->background.brushes[0], null_brush);
    EXPECT_EQ(field->background.brushes[1], null_brush);
    ASSERT_NE(field->window, nullptr);
    EXPECT_EQ(ex_style_of(field->window) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    // A black solid brush held elsewhere: its description is what a stock
    // brush handed back to the cache would release.
    const LOGBRUSH black{BS_SOLID, RGB(0, 0, 0), 0};
    HBRUSH held = mw_brush_acquire(black);
    ASSERT_NE(held, nullptr);
    // Remaking and releasing hand nothing of the null brushes to the cache.
    wc_field_brushes(field, 1);
    // Without the picture the widget is opaque again. The flag, the extended style and the brushes
    // have to change together, otherwise the control would paint with one setting and be stacked
    // with the other.
    EXPECT_EQ(field->transparent, 0);
    EXPECT_EQ(ex_style_of(field->window) & WS_EX_TRANSPARENT, 0u);
    EXPECT_NE(field->background.brushes[0], null_brush);
    field->picture = reinterpret_cast<PictureRecord*>(&fake_picture);
    // Done twice on purpose. The second call starts with the null brushes already in the record,
    // and these are stock objects that the cache never gave out and must not get back.
    wc_field_brushes(field, 1);
    wc_field_brushes(field, 1);
    field->picture = nullptr;
    wc_field_brushes(field, 2);
    wc_field_brushes(field, 0);
    // The purge makes a wrong release visible: had the count of the black brush been lowered by
    // mistake, the cache could now destroy it although it is still held.
    mw_gdi_cache_purge();
    LOGBRUSH still{};
    // GetObjectA answers the number of bytes written for a live brush and 0 for a dead handle, so
    // the full size proves that the held brush is still there.
    EXPECT_EQ(GetObjectA(held, sizeof still, &still), static_cast<int>(sizeof still));
    mw_brush_release(black);
}

TEST_F(Widgets, ADisplayTextWithAPictureIsTransparentAndPaintsThePicture) {
    constexpr int kPictureAttribute = 28;
    ost_test::TempDir dir;
    rw_test::BmpShape shape;
    shape.width = 4;
    shape.height = 2;
    // A chequered pattern of palette entries 0 and 1, so half of the picture's pixels have the
    // colour counted at the end.
    shape.pixels = {0, 1, 0, 1, 1, 0, 1, 0};
    const std::string path = dir.write("dot.bmp", rw_test::bmp_bytes(shape));
    PiForm* form = open(push(
        ScreenBuilder("one", 10, 40).field("pic", 2, 10, 6).widget(WT_DYNAMIC_LABEL).addin(kPictureAttribute, path)));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->picture, nullptr);
    ASSERT_NE(field->window, nullptr);
    EXPECT_EQ(field->transparent, 1);
    EXPECT_EQ(ex_style_of(field->window) & WS_EX_TRANSPARENT, WS_EX_TRANSPARENT);
    EXPECT_EQ(field->background.brushes[0], static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
    // With a picture the control's type bits are all zero and the driver paints it, using the
    // drawing record in control_data. A display text without a picture has no such record.
    EXPECT_EQ(style_of(field->window) & SS_TYPEMASK, 0u);
    const auto* state = static_cast<const ButtonDrawState*>(field->control_data);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->window, field->window);
    ShowWindow(mw_form_window(form), SW_SHOW);
    ShowWindow(field->window, SW_SHOW);
    winsys::run_until_idle();
    winsys::mark();
    InvalidateRect(field->window, nullptr, TRUE);
    UpdateWindow(field->window);
    winsys::run_until_idle();
    // Palette entry 1 of the picture is red 10, green 20, blue 40.
    const winsys::Image image = winsys::snapshot(field->window);
    const SIZE size = window_size(field->window);
    // The pixels are counted over the whole widget and not looked up at one place, because where
    // the picture sits inside the widget is not what this test settles. A single pixel in the
    // picture's colour is enough.
    int picture_pixels = 0;
    for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) picture_pixels += image.pixel(x, y) == RGB(10, 20, 40) ? 1 : 0;
    EXPECT_GT(picture_pixels, 0);
}

// ---- Control procedures --------------------------------------------------------------------

std::vector<UINT>& reached() {
    static std::vector<UINT> messages;
    return messages;
}
// The procedure the counter passes messages on to. It has to be set before counting_proc is
// installed, since the very next message may already be handed to it.
WNDPROC g_native = nullptr;
LRESULT g_hit = 0;
// Takes the place of the control's own procedure, behind mw_control_proc, so what it notes are the
// messages that the driver let through. With g_hit set it answers the hit test itself; 0 leaves
// that to the real control.
LRESULT CALLBACK counting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    reached().push_back(message);
    if (message == WM_NCHITTEST && g_hit != 0) return g_hit;
    return CallWindowProcA(g_native, window, message, wparam, lparam);
}

TEST_F(Widgets, ARightReleaseNeverReachesTheControlAndTransparentHitsBecomeClient) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    g_native = field->native_proc;
    field->native_proc = counting_proc;
    reached().clear();
    // The driver consumes the right release completely: the recorder behind it must see nothing at
    // all.
    SendMessageA(field->window, WM_RBUTTONUP, 0, 0);
    EXPECT_TRUE(reached().empty());
    // A hit test answered with HTTRANSPARENT would make the system offer the mouse to the window
    // underneath. The driver turns it into HTCLIENT, so the widget keeps the mouse, and notes the
    // widget as the hover window; that is why the hover window is cleared first.
    g_hit = HTTRANSPARENT;
    mw_hover_window_set(nullptr);
    EXPECT_EQ(SendMessageA(field->window, WM_NCHITTEST, 0, 0), HTCLIENT);
    EXPECT_EQ(mw_hover_window_get(), field->window);
    EXPECT_EQ(reached(), (std::vector<UINT>{WM_NCHITTEST}));
    g_hit = 0;
    // The real procedure goes back before the form is closed, so the messages of the window's end
    // reach the control and not the recorder.
    field->native_proc = g_native;
}

struct ControlMessageCase {
    const char* what;
    UINT message;
    bool help_mode;
    LRESULT answer;     // what the widget answers
    bool reaches_saved;  // whether the control's own procedure sees it
};

TEST_F(Widgets, TheControlProcedureConsumesOrRelaysEachMessage) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    HMENU menu = CreatePopupMenu();
    const ControlMessageCase cases[] = {
        {"a right release is consumed", WM_RBUTTONUP, false, 0, false},
        {"a context-menu request becomes a right press of the widget", WM_CONTEXTMENU, false, 0, false},
        {"an opening menu enables the edit items only", WM_INITMENU, false, 0, false},
        {"the help message asks help and stops", 1126, false, 0, false},
        {"a left release reaches the control", WM_LBUTTONUP, false, 0, true},
        {"a mouse move reaches the control", WM_MOUSEMOVE, false, 0, true},
        {"in help mode a left press does not reach the control", WM_LBUTTONDOWN, true, 0, false},
        {"in help mode a mouse move does not reach the control", WM_MOUSEMOVE, true, 0, false},
        {"another message goes to the control", WM_USER + 7, false, 0, true},
    };
    g_native = field->native_proc;
    field->native_proc = counting_proc;
    for (const ControlMessageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The call answers the previous help mode, which is put back at the end of each case. A
        // case in help mode would otherwise change how the next press or move is treated.
        const int old_help = mouse_help_set(c.help_mode ? 1 : 0);
        reached().clear();
        // An opening menu passes its handle in wParam and the driver changes the items of that
        // menu, so this case needs a real one. The others are sent with 0.
        const WPARAM wparam = c.message == WM_INITMENU ? reinterpret_cast<WPARAM>(menu) : 0;
        EXPECT_EQ(SendMessageA(field->window, c.message, wparam, MAKELPARAM(3, 3)), c.answer);
        std::string seen;
        for (UINT m : reached()) seen += std::to_string(m) + " ";
        // Only the message under test is looked for. The control may see others that follow from
        // it, so an exact list would make the cases depend on the control.
        EXPECT_EQ(std::find(reached().begin(), reached().end(), c.message) != reached().end(), c.reaches_saved)
            << "the control saw: " << seen;
        mouse_help_set(old_help);
        pi_inputq_clear();
        // The pop-up request of the context-menu row is taken, so that a
        // later right click asks again.
        inp_state_flags() &= ~INP_POPUP_PENDING;
    }
    field->native_proc = g_native;
    DestroyMenu(menu);
}

TEST_F(Widgets, TheFormsCursorReplacesTheStandardCursorUnlessABusyCursorShows) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40).field("item", 2, 10, 8)));
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record, nullptr);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    record->cursor = cross;
    SetCursor(mw_context().arrow_cursor);
    // The first argument is the answer so far. For a message other than WM_SETCURSOR it comes back
    // unchanged and the cursor is left alone.
    EXPECT_EQ(mw_form_cursor_apply(0, WM_MOUSEMOVE, record), 0);
    EXPECT_EQ(GetCursor(), mw_context().arrow_cursor);
    // Now the cursor is changed and the answer is 1, which for this message means that the cursor
    // has been dealt with. Asked again with 7 while the cross is already showing, the function
    // changes nothing and hands the 7 back.
    EXPECT_EQ(mw_form_cursor_apply(0, WM_SETCURSOR, record), 1);
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(mw_form_cursor_apply(7, WM_SETCURSOR, record), 7);  // already the form's
    // Back to the arrow before the wait cursor goes up, so the form's cursor is not in place
    // already and the answer 0 can only come from the busy cursor.
    SetCursor(mw_context().arrow_cursor);
    ASSERT_EQ(wc_driver_entry(PI_OP_WAIT_CURSOR, 1, nullptr), 0);
    const HCURSOR busy = GetCursor();
    EXPECT_EQ(mw_form_cursor_apply(0, WM_SETCURSOR, record), 0);
    EXPECT_EQ(GetCursor(), busy);
    wc_driver_entry(PI_OP_WAIT_CURSOR, 0, nullptr);
    // A cursor from LoadCursorA is shared by the system and not to be destroyed, so it is taken
    // out of the record before the form goes.
    record->cursor = nullptr;
}

TEST_F(Widgets, FocusElsewhereClearsTheSelectionLeftInASingleLineText) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("item", 2, 10, 8)
                                 .value(1, "abcdefgh")
                                 .field("descr", 3, 10, 8)
                                 .value(1, "zz")));
    HWND first = widget_of(form, 1);
    HWND second = widget_of(form, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    SetFocus(first);
    // Characters 1 to 3 are selected while the first field has the focus. Moving the focus must
    // collapse this selection and also clear the driver's note of which window holds one.
    SendMessageA(first, EM_SETSEL, 1, 4);
    SetFocus(second);  // where a click into it puts the focus
    EXPECT_EQ(mw_selection_window(), nullptr);
    DWORD start = 9, end = 9;
    SendMessageA(first, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // Equal ends mean that nothing is selected; where the caret is left is not fixed here.
    EXPECT_EQ(start, end);
}

TEST_F(Widgets, FocusElsewhereClearsTheSelectionLeftInAnEditableComboBox) {
    PiForm* form = open(push(ScreenBuilder("combo", 10, 40)
                                 .field("C", 1, 1, 10)
                                 .combo_box(2)
                                 .option_item("alpha")
                                 .option_item("beta")
                                 .field("descr", 3, 10, 8)
                                 .value(1, "zz")));
    FieldDriverRecord* combo = record_of(form, 1);
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(mw_field_kind(combo), 14);
    HWND other = widget_of(form, 2);
    ASSERT_NE(other, nullptr);
    ShowWindow(mw_form_window(form), SW_SHOW);
    SetWindowTextA(combo->window, "alpha");
    SetFocus(combo->window);
    // The edit part of a combo box has messages of its own for this: the start goes in the low
    // word and the end in the high word. The same packing is read back below.
    SendMessageA(combo->window, CB_SETEDITSEL, 0, MAKELPARAM(1, 4));
    SetFocus(other);
    EXPECT_EQ(mw_selection_window(), nullptr);
    const LRESULT ends = SendMessageA(combo->window, CB_GETEDITSEL, 0, 0);
    EXPECT_EQ(LOWORD(ends), HIWORD(ends));
}

TEST_F(Widgets, ScrollingAMultiLineTextByItsBarPostsOneScrollEventAtTheEnd) {
    PiForm* form = open(push(ScreenBuilder("one", 10, 40)
                                 .field("notes", 2, 10, 8)
                                 .widget(3)
                                 .scrolling(20, 0, false, 0x01)
                                 .array(3)
                                 .value(1, "one")
                                 .value(9, "nine")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    // The bar events are those of a multi-line text. Should the array be shown as single lines
    // instead, there is nothing to test and the case is skipped.
    if (mw_field_kind(field) != 4) GTEST_SKIP() << "the array is not shown as a multi-line text";
    pi_inputq_clear();
    SendMessageA(field->window, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(field->window, WM_VSCROLL, SB_LINEDOWN, 0);
    int code = 0;
    // pi_pop_words answers 0 when it could fill the words asked for, so any other answer here
    // means that the queue is still empty after two line steps.
    EXPECT_NE(pi_pop_words({&code}), 0);  // nothing posted while the bar moves
    SendMessageA(field->window, WM_VSCROLL, SB_ENDSCROLL, 0);
    ASSERT_EQ(pi_pop_words({&code}), 0);
    EXPECT_EQ(code, PI_EV_SCROLL);
    int id_high = 0, id_low = 0, field_number = 0, first_high = 0, first_low = 0, offset = 0;
    ASSERT_EQ(pi_pop_words({&id_high, &id_low, &field_number, &first_high, &first_low, &offset}), 0);
    EXPECT_EQ(field_number, 1);
    // The occurrence is split over two words. From occurrence 1 two steps down lead to 3, so the
    // words are 0 and 3. The offset of -1 that follows says that nothing changed horizontally.
    EXPECT_EQ((first_high << 16) | first_low, 3);  // two lines down: occurrence 3 on top
    EXPECT_EQ(static_cast<int16_t>(offset), -1);
    EXPECT_NE(pi_pop_words({&code}), 0);  // one event only
}

TEST_F(Widgets, ScrollingAMultiLineTextScrollsTheArraysSynchronisedWithIt) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 50)
                                 .field("left", 2, 2, 8)
                                 .widget(3)
                                 .array(3)
                                 .scrolling(20, 0, false, 0x01)
                                 .value(9, "nine")
                                 .field("right", 2, 20, 8)
                                 .widget(3)
                                 .array(3)
                                 .scrolling(20)
                                 .value(9, "neun")
                                 .sync_group("", {1, 4})));
    FieldDriverRecord* left = record_of(form, 1);
    FieldDriverRecord* right = record_of(form, 4);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_EQ(mw_field_kind(left), 4);
    ASSERT_EQ(mw_field_kind(right), 4);
    // Only the left text gets the messages. Its first visible line, counted from 0, goes from 0 to
    // 2, and the right one has to follow because elements 1 and 4 are named in one synchronisation
    // group.
    SendMessageA(left->window, WM_VSCROLL, SB_LINEDOWN, 0);
    SendMessageA(left->window, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(SendMessageA(left->window, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    EXPECT_EQ(SendMessageA(right->window, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
    pi_inputq_clear();
}

}  // namespace

namespace {

TEST(WidgetProgram, TheStartScreensTextFieldsAreTextWidgetsThatTakeTypedText) {
    // This test runs the whole program and not a fixture form, so the runtime files and a fresh
    // window world have to be in place before the start.
    ost_test::use_build_runtime_files();
    mswin_test_fresh();
    // The window tree is kept as text while the program runs, because it is gone by the time the
    // expectations are checked and a failure could not show it otherwise.
    std::string tree;
    HWND item = nullptr, descr = nullptr;
    bool item_visible = false;
    // The two points start out different. If the step that fills them is not reached, or leaves
    // early for want of a record, the comparison at the end fails instead of passing on equal
    // start values.
    POINT placed{-1, -1}, laid_out{-2, -2};
    char typed[64] = {};
    bool drawn = false;
    HWND focus_after_tab = nullptr;
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    const std::vector<uint8_t> image =
        ScreenBuilder("start", 10, 40).field("item", 2, 12, 6).field("descr", 4, 12, 20).label(2, 2, "Item").bytes();
    // The steps of the script run inside the program's own message loop and only collect values
    // into the locals above, which they hold by reference. The expectations follow after the
    // program has ended.
    const ost_test::GuiStartRun run = mswin_run_program(
        image, {"-ini", ini, "start"},
        winsys::Script()
            .key(VK_ESCAPE)  // the notice about the initialisation file
            .check([&] {
                tree = winsys::tree();
                // The start form is the topmost child of the MDI client. Its widgets are then
                // found by window class and control identifier, which is the field number.
                HWND form = GetWindow(mw_context().mdi_client, GW_CHILD);
                item = winsys::find(form, "KAVEXmultitext", 1);
                descr = winsys::find(form, "KAVEXmultitext", 2);
                item_visible = item != nullptr && IsWindowVisible(item) != 0;
                FieldDriverRecord* record = mw_field_record_of_window(item);
                if (record == nullptr) return;
                PiPointRecord at{record->display, 0, 0};
                wc_driver_entry(PI_OP_WIDGET_POSITION, 0, &at);
                placed = {at.x, at.y};
                laid_out = {record->display->array->x, record->display->array->y};
            })
            .type("12")
            .check([&] {
                // Read through the program's public call by field name, so the typed keys must
                // have gone from the widget into the field itself and not only into the window.
                sm_n_getfield(typed, "item");
                // The widget draws the field's value (padded with blanks to its length).
                for (const winsys::PaintCall& call : winsys::paint_log(item))
                    if (call.what == "text" && call.text.rfind("12", 0) == 0) drawn = true;
            })
            .key(VK_TAB)
            .check([&] { focus_after_tab = GetFocus(); })
            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    ASSERT_NE(item, nullptr) << tree;
    ASSERT_NE(descr, nullptr) << tree;
    EXPECT_TRUE(item_visible) << tree;
    EXPECT_EQ(placed.x, laid_out.x);
    EXPECT_EQ(placed.y, laid_out.y);
    EXPECT_EQ(std::string(typed), "12") << tree;
    EXPECT_TRUE(drawn);
    // Only handle values are compared; both windows are gone by now and must not be used any more.
    EXPECT_EQ(focus_after_tab, descr) << tree;
    mswin_test_forget();
}

// A scale asked for with no lines and no characters is one line high and
// as wide as its element's length; a vertical one gains one and a half
// scroll-bar widths, a horizontal one one and a half scroll-bar heights.
TEST_F(WidgetSizes, AScaleOfNoWidthTakesTheElementsLengthAndOneAndAHalfBars) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("level", 2, 10, 7)));
    MwFormRecord* record = mw_form_record(form);
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    FieldRecord* field_record = scr_element_of(pi_form_screen(form), 1)->field;
    const int cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    struct Case {
        const char* what;
        bool horizontal, three_d;
        SIZE expected;
    };
    // With 16-pixel bars a vertical scale gains 16 + 8 = 24 pixels in width and a horizontal one
    // the same in height. The 7 comes from the field's length, since the call passes no
    // characters, and the margin is 8, or 10 with the 3-D look.
    const Case cases[] = {
        {"vertical", false, false, {7 * cw_ + 8 + cx + cx / 2, h_ + 8}},
        {"vertical 3-D", false, true, {7 * cw_ + 10 + cx + cx / 2, h_ + 10}},
        {"horizontal", true, false, {7 * cw_ + 8, h_ + 8 + cy + cy / 2}},
    };
    const uint8_t type = field_record->widget_type;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only WT_HSCALE lies flat; the field's original type, a plain text, counts as vertical
        // here. The kind passed to the operation is 8 in all the cases, so the direction is taken
        // from the field record alone.
        field_record->widget_type = c.horizontal ? WT_HSCALE : type;
        if (c.three_d) record->flags |= MW_FORM_3D;
        else record->flags &= ~MW_FORM_3D;
        const SIZE got = pixels(8, field->display, 0, 0);
        EXPECT_EQ(got.cx, c.expected.cx);
        EXPECT_EQ(got.cy, c.expected.cy);
    }
    field_record->widget_type = type;
}

// The size conversion by the kind of the field's first element: option
// menus and combo boxes lose their arrow and margins, owner-drawn buttons two
// characters; a check box no wider than its mark still fits one character.
TEST_F(WidgetSizes, TheSizeConversionTakesOffWhatEachKindDrawsBesideItsText) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("f", 2, 10, 10).value(1, "Yes")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, scr_element_of(pi_form_screen(form), 1)->field};
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int mark = mw_context().text_metrics != nullptr ? mw_context().text_metrics->check_indent : 0;
    // The check box case uses the mark's width as its whole width, so a mark of 0 would turn it
    // into a different question.
    ASSERT_GT(mark, 0);
    struct Case {
        const char* what;
        int kind;
        int width;
        int characters;
    };
    // The first three widths are six characters plus what the kind takes off: 8 and the arrow for
    // an option menu, one character more for a combo box, two characters for an owner-drawn
    // button. The last two leave less than one character, and the answer is still 1.
    const Case cases[] = {
        {"option menu", 5, 6 * cw_ + 8 + cx, 6},
        {"combo box", 14, 6 * cw_ + 8 + cx + cw_, 6},
        {"owner-drawn button", 12, 6 * cw_ + 2 * cw_, 6},
        {"check box as wide as its mark", 1, mark, 1},
        {"option menu narrower than a character", 5, 8 + cx + mw_ - 1, 1},
    };
    // The trial kinds are written into the live display, since the conversion finds it through the
    // field. The real kind is kept and put back, because the form is closed by it later.
    const int kind = field->display->kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->display->kind = c.kind;
        PiSizeConvert request{&ref, static_cast<int16_t>(c.width), static_cast<int16_t>(h_), 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &request), 0);
        EXPECT_EQ(request.characters, c.characters);
    }
    field->display->kind = kind;
}

// Under the 4.20 sizes an option menu's size is read back two pixels higher
// than its window (which is made two pixels lower than asked).
TEST_F(Widgets, UnderTheOldSizesAnOptionMenuIsReadBackTwoPixelsHigher) {
    for (const bool old_sizes : {false, true}) {
        SCOPED_TRACE(old_sizes);
        // Set before the form is opened, because the property affects both how the window is made
        // and how its size is read back.
        app_options_set(APP_OPTION_WORD_2, 0x800000, old_sizes);  // PR_VEL420_WIDGET_SIZE
        PiForm* form = open(push(ScreenBuilder("menu", 12, 60).field("m", 2, 10, 8).option_menu().option_item(
            "one").option_item("two")));
        FieldDriverRecord* field = record_of(form, 1);
        ASSERT_NE(field, nullptr);
        ASSERT_EQ(mw_field_kind(field), 5);
        ASSERT_NE(field->window, nullptr);
        PiSizeRecord size{field->display, 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SIZE, 0, &size), 0);
        EXPECT_EQ(size.width, window_size(field->window).cx);
        // Only the height differs: with the old sizes a window 20 pixels high is reported as 22,
        // while its width is reported as it is.
        EXPECT_EQ(size.height, window_size(field->window).cy + (old_sizes ? 2 : 0));
    }
    app_options_set(APP_OPTION_WORD_2, 0x800000, false);
}

}  // namespace

namespace {

// ---- Probes of the element operations --------------------------------------------------------

class WidgetOps : public Widgets {
protected:
    // A shown form: a text (element 1), a list box of 8 rows showing 3
    // (elements 2 to 4), a display text (element 5), a check box (element 6)
    // and a push button (element 7).
    PiForm* shown_form() {
        PiForm* form = open(push(ost_test::ScreenBuilder("ops", 20, 60)
                                     .field("name", 1, 2, 10)
                                     .value(1, "abcdef")
                                     .field("items", 3, 2, 10)
                                     .array(3)
                                     .scrolling(8)
                                     .widget(WT_LIST_BOX)
                                     .value(1, "r1")
                                     .value(2, "r2")
                                     .value(3, "r3")
                                     .value(4, "r4")
                                     .value(5, "r5")
                                     .value(6, "r6")
                                     .value(7, "r7")
                                     .value(8, "r8")
                                     .field("shown", 8, 2, 10)
                                     .widget(WT_DYNAMIC_LABEL)
                                     .value(1, "label")
                                     .field("tick", 10, 2, 4)
                                     .widget(WT_CHECK_BOX)
                                     .field("push", 12, 2, 8)
                                     .widget(WT_PUSH_BUTTON)));
        // The geometry is applied before the form is shown, and the queue is then run empty, so
        // the tests start with the widgets in place and no paint or size message waiting.
        pi_form_apply_geometry(form);
        ShowWindow(mw_form_window(form), SW_SHOW);
        winsys::run_until_idle();
        return form;
    }
    static PiFieldDisplay* display_of(PiForm* form, int field_number) {
        FieldDriverRecord* r = record_of(form, field_number);
        return r != nullptr ? r->display : nullptr;
    }
};

TEST_F(WidgetOps, EachOperationAnswersByTheWidgetKind) {
    PiForm* form = shown_form();
    PiFieldDisplay* text = display_of(form, 1);
    PiFieldDisplay* list = display_of(form, 2);
    PiFieldDisplay* label = display_of(form, 5);
    PiFieldDisplay* check = display_of(form, 6);
    PiFieldDisplay* push_button = display_of(form, 7);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(push_button, nullptr);
    // Ops whose data is a record starting with the display, and ops whose
    // data is the display itself.
    struct Case {
        const char* what;
        int op;
        int arg;
        PiFieldDisplay* display;
        bool record;
        int want;
    };
    // The answer -2 says that there is nothing to ask and -14 that the kind does not support the
    // operation. The two kind tests use the same single-line display and differ only in the
    // argument, 4 or 9, so that argument alone decides the answer.
    const Case cases[] = {
        {"row height of a text", PI_OP_WIDGET_ROW_HEIGHT, 9, text, false, -2},
        {"first visible of a text", PI_OP_WIDGET_FIRST_VISIBLE, 0, text, true, -2},
        {"first visible of a list", PI_OP_WIDGET_FIRST_VISIBLE, 0, list, true, 0},
        {"visible range of a single-line text", PI_OP_WIDGET_VISIBLE_RANGE, 9, text, false, -14},
        {"visible range of a list", PI_OP_WIDGET_VISIBLE_RANGE, 3, list, false, -14},
        {"horizontal reveal of a push button", PI_OP_WIDGET_HSCROLL, 0, push_button, false, -14},
        {"horizontal reveal of a text", PI_OP_WIDGET_HSCROLL, 0, text, false, 0},
        {"horizontal reveal of a list", PI_OP_WIDGET_HSCROLL, 0, list, false, 0},
        {"zero offset", PI_OP_FRAMEBOX_OFFSET, 0, text, true, 0},
        {"check of a check box", PI_OP_WIDGET_CHECK, 1, check, true, 0},
        {"kind test of a multi-line text", PI_OP_WIDGET_KIND_TEST, 4, text, false, 1},
        {"kind test of another", PI_OP_WIDGET_KIND_TEST, 9, text, false, 0},
        {"cleared options are not applied in place", PI_OP_WIDGET_OPTION_10, 0, text, false, -14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct {
            PiFieldDisplay* display;
            int32_t words[4];
        } block{c.display, {5, 5, 5, 5}};
        void* data = c.record ? static_cast<void*>(&block) : static_cast<void*>(c.display);
        EXPECT_EQ(wc_driver_entry(c.op, c.arg, data), c.want);
    }
    // The row height is in the low word of the answer, so the high word is masked off before the
    // comparison.
    EXPECT_GT(wc_driver_entry(PI_OP_WIDGET_ROW_HEIGHT, 3, list) & 0xFFFF, 0);
    PiPointRecord zero{text, 9, 9};
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAMEBOX_OFFSET, 0, &zero), 0);
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);
}

// The layer asks for the offset of a widget inside its frame box with the box
// itself: zero on both axes, and -2 for a box the driver made nothing for.
TEST_F(WidgetOps, TheOffsetInAFrameBoxIsZeroAndRefusedForABoxWithoutItsDriverNode) {
    // Only whether the node is null matters here, so the address of any variable will do.
    int node = 0;
    struct Case {
        const char* what;
        void* node;
        int want;
    };
    const Case cases[] = {{"a box with its node", &node, 0}, {"a box without one", nullptr, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PiFrameBox box{};
        pi_frame_set_node(&box, c.node);
        // The first member of the record is the frame box here and not a display. In both cases
        // the 9s must be overwritten with zeros, also when the call is refused.
        PiPointRecord offset{&box, 9, 9};
        EXPECT_EQ(wc_driver_entry(PI_OP_FRAMEBOX_OFFSET, 0, &offset), c.want);
        EXPECT_EQ(offset.x, 0);
        EXPECT_EQ(offset.y, 0);
    }
}

TEST_F(WidgetOps, ShowingHidingMovingAndMeasuringTheWidget) {
    PiForm* form = shown_form();
    PiFieldDisplay* text = display_of(form, 1);
    ASSERT_NE(text, nullptr);
    HWND w = record_of(form, 1)->window;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HIDE, 1, text), 0);
    EXPECT_FALSE(IsWindowVisible(w));
    // The widget was hidden by the operation before and is shown again, so being invisible is not
    // what this operation counts as hidden.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SHOW_UNLESS_HIDDEN, 0, text), 0);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HIDE, 1, text), 0);
    // The argument gives the direction: 1 hides the widget and 0 brings it back.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HIDE, 0, text), 0);
    EXPECT_TRUE(IsWindowVisible(w));
    // Moved in content coordinates of a form scrolled by (0, 10).
    PiSizeRecord client{form, 200, 100};
    // The content must be larger than the client area before the form can scroll. 800 high against
    // 100 leaves room for the 10 pixels asked for next.
    wc_driver_entry(PI_OP_FORM_CLIENT_SIZE_SET, 0, &client);
    PiSizeRecord content{form, 1000, 800};
    wc_driver_entry(PI_OP_FORM_CONTENT_SIZE_SET, 0, &content);
    PiPointRecord to{form, 0, 10};
    ASSERT_EQ(wc_driver_entry(PI_OP_FORM_SCROLL, 0, &to), 0);
    PiPointRecord place{text, 50, 60};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_MOVE, 0, &place), 0);
    RECT r{};
    GetWindowRect(w, &r);
    // Taking the rectangle as two points converts both corners at once. The top is then 60 - 10 =
    // 50, because the place was given in content coordinates and the form is scrolled down by 10.
    MapWindowPoints(nullptr, mw_form_window(form), reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    struct Case {
        int arg;
        POINT want;
    };
    RECT outer{};
    GetWindowRect(mw_form_window(form), &outer);
    POINT client_origin{0, 0};
    // With argument 1 the position counts from the outer corner of the form's window, so the frame
    // and caption are added. A frame 4 wide and 24 high would turn (50, 60) into (54, 84).
    ClientToScreen(mw_form_window(form), &client_origin);
    const Case cases[] = {{0, {50, 60}},
                          {1, {50 + (client_origin.x - outer.left), 60 + (client_origin.y - outer.top)}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg);
        PiPointRecord position{text, 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_POSITION, c.arg, &position), 0);
        EXPECT_EQ(position.x, c.want.x);
        EXPECT_EQ(position.y, c.want.y);
    }
    PiSizeRecord size{text, 0, 0};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SIZE, 0, &size), 0);
    EXPECT_EQ(size.width, r.right - r.left);
    EXPECT_EQ(size.height, r.bottom - r.top);
}

TEST_F(WidgetOps, CheckJustificationMnemonicAndScrollReachTheWindow) {
    PiForm* form = shown_form();
    FieldDriverRecord* check = record_of(form, 6);
    FieldDriverRecord* label = record_of(form, 5);
    FieldDriverRecord* list = record_of(form, 2);
    ASSERT_NE(check, nullptr);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(list, nullptr);
    PiWidgetCheck on{check->display, 1};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_CHECK, 1, &on), 0);
    EXPECT_EQ(SendMessageA(check->window, BM_GETCHECK, 0, 0), BST_CHECKED);
    // The record still says 1 and the button is unchecked all the same: the state comes from the
    // argument of the call.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_CHECK, 0, &on), 0);
    EXPECT_EQ(SendMessageA(check->window, BM_GETCHECK, 0, 0), BST_UNCHECKED);

    struct Justify {
        int arg;
        DWORD want;
    };
    for (const Justify& j : {Justify{1, SS_RIGHT}, Justify{0, SS_LEFTNOWORDWRAP}}) {
        SCOPED_TRACE(j.arg);
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_JUSTIFY, j.arg, label->display), 0);
        // The whole type field is compared, not single bits, so the old alignment must be gone and
        // not merely joined by the new one.
        EXPECT_EQ(style_of(label->window) & SS_TYPEMASK, j.want);
    }

    // Position 2 of "label" is the b, so the mark goes in front of it; -1 takes the mark away
    // again and leaves no ampersand behind.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_MNEMONIC, 2, label->display), 0);
    EXPECT_EQ(text_of(label->window).substr(0, 6), "la&bel");
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_MNEMONIC, -1, label->display), 0);
    EXPECT_EQ(text_of(label->window).substr(0, 5), "label");
    EXPECT_EQ(text_of(label->window).find('&'), std::string::npos);

    // Rows count from 0 here. Eight rows with three showing can scroll as far as row 5, so row 4
    // can really stand at the top.
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_SCROLL_TO, 4, list->display), 0);
    EXPECT_EQ(SendMessageA(list->window, LB_GETTOPINDEX, 0, 0), 4);
    PiVisibleRange range{list->display, -1, -1};
    EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_FIRST_VISIBLE, 0, &range), 0);
    EXPECT_EQ(range.first, 4);
    // How many rows fit depends on the row height and the borders, so only a lower limit is set.
    EXPECT_GE(range.count, 1);
}

}  // namespace

namespace {

// ---- Probes of the size operations by widget kind --------------------------------------------

TEST_F(WidgetSizes, TheTextExtentGrowsByWhatEachKindDrawsBesideItsText) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("f", 2, 10, 6).value(1, "Name  ")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    const SIZE name = extent_in(mw_form_window(form), mw_field_font(field), "Name");
    const int mark = mw_check_mark_width();
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    struct Case {
        const char* what;
        int kind;
        int width;
        int height;
    };
    // Check marks add the mark and cw_ / 2 + 5 pixels, push-like buttons two characters and half a
    // line, combo boxes their margin and arrow. A name of 32 x 16 with characters 8 wide and lines
    // of 16 makes a push button of 48 x 24. Plain texts are not enlarged.
    const Case cases[] = {
        {"check box", 1, static_cast<int>(name.cx) + mark + cw_ / 2 + 5, line_ + 4},
        {"radio button", 7, static_cast<int>(name.cx) + mark + cw_ / 2 + 5, line_ + 4},
        {"display text", 2, static_cast<int>(name.cx), line_},
        {"push button", 6, static_cast<int>(name.cx) + 2 * cw_, static_cast<int>(name.cy) + line_ / 2},
        {"toggle button", 10, static_cast<int>(name.cx) + 2 * cw_, static_cast<int>(name.cy) + line_ / 2},
        {"owner-drawn button", 12, static_cast<int>(name.cx) + 2 * cw_, static_cast<int>(name.cy) + line_ / 2},
        {"combo box", 14, static_cast<int>(name.cx) + mw_text_extra_width() + cx, static_cast<int>(name.cy)},
        {"text", 9, static_cast<int>(name.cx), static_cast<int>(name.cy)},
    };
    const int kind = field->display->kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->display->kind = c.kind;
        // Both measures start at 0 in every case, which asks for both; a value left from the case
        // before would be kept as a preset.
        PiSizeRecord size{field->display, 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_EXTENT, 2, &size), 0);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
    }
    field->display->kind = kind;
}

TEST_F(WidgetSizes, TheSizeConversionGivesCharactersAndRowsByKind) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("f", 2, 10, 10).value(1, "Yes")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    const PiObjectRef ref{PI_OBJECT_FIELD, 0, scr_element_of(pi_form_screen(form), 1)->field};
    const int mark = mw_check_mark_width();
    // The margin has to follow the look the form has at this moment, because the conversion takes
    // off 2 pixels more on a 3-D form.
    const int margin = mw_text_extra_width() + (mw_form_is_3d(field->form) ? 2 : 0);
    const int margin_y = mw_text_extra_height() + (mw_form_is_3d(field->form) ? 2 : 0);
    struct Case {
        const char* what;
        int kind;
        int width;
        int height;
        int characters;
        int rows;
    };
    // The kinds differ in what they answer: only multi-line texts, list boxes and frames give
    // rows, and the slider gives neither number. A list box one pixel lower than a row still has
    // one row. For the check box everything but 4 * cw_ is taken off as mark and padding.
    const Case cases[] = {
        {"single-line text", 9, 10 * cw_ + margin, h_, 10, 0},
        {"multi-line text", 4, 10 * cw_ + margin, 3 * h_ + margin_y, 10, 3},
        {"list box", 3, 7 * cw_, 2 * h_, 7, 2},
        {"list box lower than a row", 3, 7 * cw_, h_ - 1, 7, 1},
        {"static frame", 13, 5 * cw_, 4 * h_, 5, 4},
        {"slider: nothing", 8, 5 * cw_, 4 * h_, 0, 0},
        {"display text", 2, 10 * cw_, h_, 10, 0},
        {"push button", 6, 12 * cw_, h_, 10, 0},
        {"check box", 1, mark + cw_ / 2 + 5 + 4 * cw_, h_, 4, 0},
    };
    const int kind = field->display->kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->display->kind = c.kind;
        PiSizeConvert request{&ref, static_cast<int16_t>(c.width), static_cast<int16_t>(c.height), 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_SIZE_CONVERT, 0, &request), 0);
        EXPECT_EQ(request.characters, c.characters);
        EXPECT_EQ(request.lines, c.rows);
    }
    field->display->kind = kind;
}

}  // namespace

namespace {

// Revealing a character offset of a text widget leaves its caret there, with
// the offset plus the display width made visible first.
TEST_F(WidgetOps, RevealingAnOffsetOfATextLeavesTheCaretThere) {
    PiForm* form = open(push(ost_test::ScreenBuilder("reveal", 10, 60)
                                 .field("long", 2, 2, 20)
                                 .value(1, "abcdefghijklmnopqrst")));
    FieldDriverRecord* text = record_of(form, 1);
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->window, nullptr);
    // The offsets run backwards through the text, so the caret has to move to the left as well,
    // and 0 checks the very start.
    for (int offset : {15, 4, 0}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(wc_driver_entry(PI_OP_WIDGET_HSCROLL, offset, text->display), 0);
        // Starts at -1 so that the 0 expected afterwards must have been written by the control.
        int32_t line = -1;
        EXPECT_EQ(SendMessageA(text->window, MT_GET_CARET, 0, reinterpret_cast<LPARAM>(&line)), offset);
        EXPECT_EQ(line, 0);
    }
}

}  // namespace

// ---- Control procedure messages ------------------------------------------------------------
// What the subclassed control procedure does with the messages that reach a
// field widget before (or instead of) the control's own procedure: erasing
// owner-drawn buttons, the colours of option menus and combo boxes, tooltip
// text requests, the horizontal offset of a multi-line text, the wheel on a
// word-wrapped field, and the announcement of a new label window.

namespace {

using ost_test::ScreenBuilder;

// The control's own procedure stands behind a recorder: every message it
// sees is noted, and a message with a scripted answer is answered here.
struct CmBehind {
    // The control's real procedure, called for a message that has no scripted answer. It comes
    // from the widget that was wrapped last.
    WNDPROC real = nullptr;
    std::vector<UINT> seen;
    // A message with an entry here is answered by the function and does not get to the control,
    // which lets a test decide what the control seems to report.
    std::map<UINT, std::function<LRESULT(WPARAM, LPARAM)>> answers;
};
CmBehind& cm_behind() {
    static CmBehind b;
    return b;
}
LRESULT CALLBACK cm_recording_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Noted before the scripted answers are looked up, so a message answered by a script also
    // counts as having reached the control.
    cm_behind().seen.push_back(message);
    auto it = cm_behind().answers.find(message);
    if (it != cm_behind().answers.end()) return it->second(wparam, lparam);
    return CallWindowProcA(cm_behind().real, window, message, wparam, lparam);
}
bool cm_saw(UINT message) {
    for (UINT m : cm_behind().seen)
        if (m == message) return true;
    return false;
}

class ControlMessages : public OpenFormTest {
protected:
    // The recorder is taken out of the records first, because closing the forms sends more
    // messages. A record that a test has already restored is recognised by its procedure and left
    // alone. Then the shared state is emptied and the driver's entry put back for the tests that
    // replaced it.
    void TearDown() override {
        for (FieldDriverRecord* r : wrapped_)
            if (r->native_proc == cm_recording_proc) r->native_proc = cm_behind().real;
        wrapped_.clear();
        cm_behind() = CmBehind{};
        pi_set_driver_callback(wc_driver_entry);
        OpenFormTest::TearDown();
    }
    static FieldDriverRecord* record_of(PiForm* form, int field_number) {
        return static_cast<FieldDriverRecord*>(pi_display_driver_data(3, form, field_number));
    }
    // Puts the recorder behind the widget's subclass.
    void wrap(FieldDriverRecord* r) {
        // The control's procedure is saved before the recorder takes its place, and the log is
        // emptied, so a test sees only what arrives after wrapping and nothing from the opening of
        // the form.
        cm_behind().real = r->native_proc;
        cm_behind().seen.clear();
        r->native_proc = cm_recording_proc;
        wrapped_.push_back(r);
    }
    // Takes the events out while reading them, so the queue is empty afterwards and a second call
    // sees only what was posted in between.
    static std::vector<int> queued_words() {
        std::vector<int> words;
        while (pi_inputq_count() > 0) words.push_back(pi_inputq_pop());
        return words;
    }
    std::vector<FieldDriverRecord*> wrapped_;
};

// ---- Erasing -------------------------------------------------------------------------------

TEST_F(ControlMessages, OwnerDrawnWidgetsAreNotErasedOthersEraseThroughTheControl) {
    struct Row {
        const char* what;
        uint8_t widget;
        int kind;
        bool reaches_control;
        LRESULT answer;
    };
    const Row rows[] = {
        {"a push button is drawn by its owner", WT_PUSH_BUTTON, 6, false, 0},
        {"a toggle button is drawn by its owner", WT_TOGGLE_BUTTON, 10, false, 0},
        {"a check box without picture erases as a button", WT_CHECK_BOX, 1, true, 1},
        {"a text erases as the text control", WT_TEXT, 9, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PiForm* form = open(push(ScreenBuilder("erase", 10, 40).field("item", 2, 10, 8).widget(row.widget)));
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), row.kind);
        ASSERT_NE(r->window, nullptr);
        // Wrapped only now, so erase messages from the opening of the form are not taken for the
        // one sent below.
        wrap(r);
        HDC dc = GetDC(r->window);
        const LRESULT answer = SendMessageA(r->window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        ReleaseDC(r->window, dc);
        EXPECT_EQ(cm_saw(WM_ERASEBKGND), row.reaches_control);
        if (!row.reaches_control) {
            EXPECT_EQ(answer, row.answer);
        }
    }
}

// ---- Colours of option menus and combo boxes ------------------------------------------------

// The control's own answer comes first; an option menu (first colour pair)
// and a combo box (second pair) then answer their own background brush with
// their text colour set; any other kind answers what the control answered.
TEST_F(ControlMessages, OptionMenusAndComboBoxesAnswerTheirOwnBrushForTheirColours) {
    struct Row {
        const char* what;
        int kind;
        int member;  // -1: the control's own answer
    };
    const Row rows[] = {
        {"an option menu takes its first pair", 5, 0},
        {"a combo box takes its second pair", 14, 1},
        {"a text answers as its control", 9, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScreenBuilder b("colours", 10, 40);
        b.field("item", 2, 10, 8);
        if (row.kind == 5) b.option_menu().option_item("red").option_item("green");
        if (row.kind == 14) b.combo_box(2).option_item("red").option_item("green");
        PiForm* form = open(push(b));
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), row.kind);
        wrap(r);
        // A brush of the test's own, which no widget uses. If it comes back, the driver passed on
        // the control's answer; any other handle was put in its place.
        const HBRUSH own = CreateSolidBrush(RGB(1, 2, 3));
        cm_behind().answers[WM_CTLCOLOREDIT] = [own](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(own); };
        cm_behind().answers[WM_CTLCOLORLISTBOX] = cm_behind().answers[WM_CTLCOLOREDIT];
        for (UINT message : {WM_CTLCOLOREDIT, WM_CTLCOLORLISTBOX}) {
            SCOPED_TRACE(message);
            cm_behind().seen.clear();
            HDC dc = GetDC(r->window);
            // The text colour is preset to a value of its own, so it can be seen whether the
            // driver changed it. It has to be read before the context is released.
            SetTextColor(dc, RGB(9, 9, 9));
            const LRESULT answer = SendMessageA(r->window, message, reinterpret_cast<WPARAM>(dc),
                                                reinterpret_cast<LPARAM>(r->window));
            const COLORREF text = GetTextColor(dc);
            ReleaseDC(r->window, dc);
            EXPECT_TRUE(cm_saw(message)) << "the control answers first";
            if (row.member < 0) {
                EXPECT_EQ(answer, reinterpret_cast<LRESULT>(own));
                EXPECT_EQ(text, RGB(9, 9, 9));
                continue;
            }
            // The option menu uses entry 0 of its brushes and the combo box entry 1, in the
            // background for the answer and in the foreground for the text colour. The combo box
            // answers the same entry for its edit part and for its list.
            ASSERT_NE(r->background.brushes[row.member], nullptr);
            EXPECT_EQ(answer, reinterpret_cast<LRESULT>(r->background.brushes[row.member]));
            ASSERT_NE(r->foreground.brushes[row.member], nullptr);
            EXPECT_EQ(text, r->foreground.descriptions[row.member].lbColor);
        }
        DeleteObject(own);
    }
}

// ---- Tooltip text requests ------------------------------------------------------------------

TEST_F(ControlMessages, ATooltipTextRequestIsAnsweredHereAndOtherNotificationsGoToTheControl) {
    PiForm* form = open(push(ScreenBuilder("tips", 10, 40).field("item", 2, 10, 8).value(1, "hello")));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* r = record_of(form, 1);
    ASSERT_NE(r, nullptr);
    wrap(r);
    struct Row {
        const char* what;
        UINT code;
        bool reaches_control;
    };
    const Row rows[] = {
        {"a narrow text request", TTN_GETDISPINFOA, false},
        {"a wide text request", TTN_GETDISPINFOW, false},
        {"a click notification", static_cast<UINT>(NM_CLICK), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        cm_behind().seen.clear();
        NMTTDISPINFOA info{};
        NMTTDISPINFOW wide{};
        NMHDR* header = nullptr;
        // The wide and the narrow request are different structures, and the answer is written into
        // the one behind the header. The code and the structure therefore have to match; the click
        // needs only the header and uses the narrow one.
        if (row.code == TTN_GETDISPINFOW) {
            wide.hdr.code = row.code;
            wide.hdr.hwndFrom = mw_context().tooltip;
            wide.hdr.idFrom = reinterpret_cast<UINT_PTR>(r->window);
            // With this flag idFrom is a window handle and not a number, which is how the request
            // names the widget whose tip is wanted.
            wide.uFlags = TTF_IDISHWND;
            header = &wide.hdr;
        } else {
            info.hdr.code = row.code;
            info.hdr.hwndFrom = mw_context().tooltip;
            info.hdr.idFrom = reinterpret_cast<UINT_PTR>(r->window);
            info.uFlags = TTF_IDISHWND;
            header = &info.hdr;
        }
        const LRESULT answer = SendMessageA(r->window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(header));
        EXPECT_EQ(cm_saw(WM_NOTIFY), row.reaches_control);
        if (!row.reaches_control) {
            EXPECT_EQ(answer, 1);
        }
    }
}

// ---- The horizontal offset of a multi-line text ---------------------------------------------

// At the end of a horizontal scroll the multi-line text posts its offset:
// the first visible column of the caret's line, or, with the caret beyond
// the last visible column, that column less the element's width (at least 0).
TEST_F(ControlMessages, AMultiLineTextPostsItsHorizontalOffsetWhenTheScrollEnds) {
    struct Row {
        const char* what;
        int caret_column;
        int first_visible, last_visible;
        UINT request;
        int offset;  // -100: nothing posted
    };
    // The element is 8 wide. A caret in column 5 lies within 3 to 12, so 3 is posted. A caret in
    // column 20 lies beyond 12, so 12 - 8 = 4 is posted; with the last column at 5 the difference
    // would be -3 and is raised to 0. A step that does not end the scroll posts nothing.
    const Row rows[] = {
        {"caret within the view: the first visible column", 5, 3, 12, SB_ENDSCROLL, 3},
        {"caret beyond the view: last visible less the width", 20, 3, 12, SB_ENDSCROLL, 12 - 8},
        {"never below 0", 20, 0, 5, SB_ENDSCROLL, 0},
        {"a line to the right posts nothing", 5, 3, 12, SB_LINERIGHT, -100},
    };
    PiForm* form = open(push(ScreenBuilder("wide", 10, 40)
                                 .field("notes", 2, 10, 8)
                                 .widget(3)
                                 .scrolling(20, 0, false, 0x01)
                                 .array(3)
                                 .value(1, "a rather long first line of text")));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* r = record_of(form, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(mw_field_kind(r), 4);
    wrap(r);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The caret's place is scripted, so the test need not bring the control into that state.
        // The line is written as 1 to show that the driver passes this line on when it then asks
        // for the visible columns.
        cm_behind().answers[MT_GET_CARET] = [row](WPARAM, LPARAM lparam) {
            if (lparam != 0) *reinterpret_cast<int32_t*>(lparam) = 1;
            return static_cast<LRESULT>(row.caret_column);
        };
        int asked_line = -1;
        // The answer packs two columns: the last visible one in the high word and the first in the
        // low word. The line asked for is kept, to be checked at the end.
        cm_behind().answers[MT_VISIBLE_COLUMNS] = [row, &asked_line](WPARAM wparam, LPARAM) {
            asked_line = static_cast<int>(wparam);
            return static_cast<LRESULT>((static_cast<uint32_t>(row.last_visible) << 16) |
                                        static_cast<uint32_t>(row.first_visible));
        };
        pi_inputq_clear();
        SendMessageA(r->window, WM_HSCROLL, row.request, 0);
        const std::vector<int> words = queued_words();
        if (row.offset == -100) {
            EXPECT_TRUE(words.empty());
            continue;
        }
        // The event has seven words: its code, two words naming the form, the field, the first
        // occurrence in two words, and the offset. In a horizontal scroll the occurrence is -1, so
        // both of its words have to be joined before they are compared.
        ASSERT_EQ(words.size(), 7u);
        EXPECT_EQ(words[0], PI_EV_SCROLL);
        EXPECT_EQ(words[3], 1);  // the field
        EXPECT_EQ(static_cast<int32_t>((static_cast<uint32_t>(words[4]) << 16) | static_cast<uint16_t>(words[5])), -1);
        EXPECT_EQ(static_cast<int16_t>(words[6]), row.offset);
        EXPECT_EQ(asked_line, 1) << "the columns of the caret's line";
    }
}

// ---- The wheel on a word-wrapped field ------------------------------------------------------

// The wheel over the current word-wrapped field keeps the caret in view and
// posts a go-to-field event for where it then stands; over a field that is
// not current it posts the scroll event of its first visible occurrence.
TEST_F(ControlMessages, TheWheelOnTheCurrentWrappedFieldPostsAGoToFieldEvent) {
    struct Row {
        const char* what;
        bool current;
        int event;
    };
    const Row rows[] = {
        {"the current field", true, PI_EV_GOFIELD},
        {"another field", false, PI_EV_SCROLL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScreenBuilder b("memo", 14, 40);
        b.field("memo", 2, 2, 10).array(3).wordwrap(8);
        const char* words_in[] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
        for (int k = 0; k < 8; ++k) b.value(k + 1, words_in[k]);
        b.field("other", 8, 2, 10);
        ScreenRecord* s = push(b);
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), 4);
        // The missing style bit is what tells a word-wrapped text from a plain multi-line one
        // here; with it set, the lines would scroll sideways and not wrap.
        ASSERT_EQ(GetWindowLongA(r->window, GWL_STYLE) & ES_AUTOHSCROLL, 0) << "a word-wrapped text";
        // Set directly in the screen, so the same form layout can serve both cases. The other
        // field is element 4.
        s->current_element = scr_element_of(s, row.current ? 1 : 4);  // the memo's lines are elements 1 to 3
        pi_inputq_clear();
        // One notch towards the user is -120, carried in the high word, and scrolls the text down.
        SendMessageA(r->window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
        const std::vector<int> words = queued_words();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], row.event);
        // The go-to-field event is one word shorter: after the field it has the occurrence and the
        // column, each in one word, where the scroll event has a two-word occurrence and an
        // offset.
        ASSERT_EQ(words.size(), row.event == PI_EV_GOFIELD ? 6u : 7u);
        EXPECT_EQ(words[3], 1);  // the field
        const int first_line = static_cast<int>(SendMessageA(r->window, EM_GETFIRSTVISIBLELINE, 0, 0));
        EXPECT_GT(first_line, 0) << "the wheel scrolled the text";
        if (row.event == PI_EV_GOFIELD) {
            // The caret, left at the start, is brought to the start of the
            // first visible line; the event names the occurrence and column
            // the field gives that place (occurrences count from 1).
            const auto start = static_cast<int>(SendMessageA(r->window, EM_LINEINDEX, first_line, 0));
            int occurrence = 0, column = -1;
            // The control knows only a character index in the whole text. This call turns it into
            // the occurrence and column that the field would give it, so the expected values come
            // from the field and not from a count of the words.
            ASSERT_EQ(xi_elem_wrap_locate(scr_element_of(s, 1), start, &occurrence, &column), 0);
            EXPECT_EQ(words[4], occurrence);
            EXPECT_EQ(words[5], column);
        }
        s->current_element = nullptr;
        close(form);
        forms_.pop_back();
    }
}

// The wheel over a line of a scrolling array of single-line texts goes to
// the text control alone: the array keeps its first occurrence and no event
// is queued (only list boxes and multi-line texts scroll by the wheel).
TEST_F(ControlMessages, TheWheelOverASingleLineOfAScrollingArrayOnlyReachesItsControl) {
    ScreenBuilder b("lines", 14, 40);
    b.field("line", 2, 2, 10).scrolling(20).array(3);
    for (int k = 1; k <= 12; ++k) b.value(k, ("Item " + std::to_string(k)).c_str());
    PiForm* form = open(push(b));
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* r = record_of(form, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(mw_field_kind(r), 9);
    ElementRecord* first = mw_field_element(r);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->field->scroll, nullptr) << "a scrolling array";
    ASSERT_EQ(xi_elem_occurrence(first), 1);
    wrap(r);
    pi_inputq_clear();
    // One notch down, three at once and two up, so neither the direction nor a larger turn moves
    // the array.
    for (const int notches : {-1, -3, 2}) {
        SCOPED_TRACE(notches);
        SendMessageA(r->window, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(120 * notches)), 0);
        EXPECT_TRUE(cm_saw(WM_MOUSEWHEEL));
        EXPECT_TRUE(queued_words().empty());
        EXPECT_EQ(xi_elem_occurrence(first), 1);
    }
}

// ---- Label windows --------------------------------------------------------------------------

TEST_F(ControlMessages, ANewLabelWindowIsAnnouncedWithItsTextArea) {
    ost_test::FakePiDriver fake;
    // The calls still go through to the real driver, so the label's window is really made; the
    // fake only keeps a record of them.
    fake.pass_through(wc_driver_entry);
    ScreenRecord* s = push(ScreenBuilder("labelled", 10, 40).label(2, 2, "Name:"));
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    const std::vector<ost_test::FakePiCall> made = fake.calls_of(PI_NOTE_LABEL_CREATED);
    ASSERT_EQ(made.size(), 1u);
    // The window comes as an int, as in the note about a new widget, and is widened to a handle in
    // the same way.
    HWND label = reinterpret_cast<HWND>(static_cast<intptr_t>(made[0].arg));
    ASSERT_TRUE(IsWindow(label));
    EXPECT_EQ(GetParent(label), mw_form_window(form));
    // A label is no field, so its window has no field number and the identifier 0. The data sent
    // with the note is the label's text area, not an element.
    EXPECT_EQ(GetDlgCtrlID(label), 0);
    ASSERT_NE(made[0].data, nullptr);
    EXPECT_STREQ(static_cast<TextArea*>(made[0].data)->text, "Name:");
    // The driver's own entry is put back before the fake goes out of scope.
    pi_set_driver_callback(wc_driver_entry);
}

}  // namespace

namespace {

// ---- Clicks on a check list and on a combo box ----------------------------------------------

// A disabled element of a check list takes no mouse message (a right press
// still goes through); an enabled one passes them to the control.
TEST_F(ControlMessages, ADisabledElementOfACheckListTakesNoClick) {
    struct Row {
        const char* what;
        bool disabled;
        UINT message;
        bool reaches_control;
    };
    const Row rows[] = {
        {"a left press on a disabled element", true, WM_LBUTTONDOWN, false},
        {"a left release on a disabled element", true, WM_LBUTTONUP, false},
        {"a double click on a disabled element", true, WM_LBUTTONDBLCLK, false},
        {"a move over a disabled element", true, WM_MOUSEMOVE, false},
        {"a right press on a disabled element", true, WM_RBUTTONDOWN, true},
        {"a left press on an enabled element", false, WM_LBUTTONDOWN, true},
    };
    ScreenRecord* s = push(ScreenBuilder("checks", 10, 40)
                               .field("pick", 2, 2, 8)
                               .widget(WT_CHECK_BOX)
                               .array(2)
                               .group("g", 0, {1}));
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), 1);
        ElementRecord* element = scr_element_of(s, 1);
        // Only membership in a check list brings in the rule tested here, so the group has to have
        // made one of the field.
        ASSERT_NE(xi_field_in_checklist(element->field), 0);
        // The state is changed on the open form, and the next line makes sure that the element
        // really counts as inactive before any message is sent.
        scr_fld_button_state(element, 0, row.disabled ? BUTTON_DISABLE : BUTTON_ENABLE);
        ASSERT_EQ(xi_elem_is_active(element) == 0, row.disabled);
        wrap(r);
        pi_inputq_clear();
        SendMessageA(r->window, row.message, row.message == WM_RBUTTONDOWN ? MK_RBUTTON : 0, MAKELPARAM(3, 3));
        EXPECT_EQ(cm_saw(row.message), row.reaches_control);
        if (!row.reaches_control) {
            EXPECT_EQ(pi_inputq_count(), 0) << "no mouse report";
        }
        // All the rows use the same widget, so the recorder is taken out at the end of each one.
        // If it stayed, the next wrap would save the recorder as the control's procedure and it
        // would call itself without end.
        r->native_proc = cm_behind().real;
        wrapped_.clear();
        scr_fld_button_state(element, 0, BUTTON_ENABLE);
        // A press may have captured the mouse and a right press leaves a pop-up request open. Both
        // are undone here, so the next row starts from the same state.
        ReleaseCapture();
        wc_mouse_release();
        inp_state_flags() &= ~INP_POPUP_PENDING;  // a right press asks for the pop-up menu
        pi_inputq_clear();
    }
}

// A left press on a combo box over its selected text starts a drag in place
// of the click; a drag that never leaves the start area gives the click back
// (press and release). A press beside the selection is a plain click.
TEST_F(ControlMessages, ALeftPressOnAComboBoxsSelectionStartsADragInsteadOfAClick) {
    struct Row {
        const char* what;
        int select_from, select_to;
        bool dragged;
    };
    const Row rows[] = {
        {"over the selection", 0, 5, true},
        {"beside the selection", 3, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScreenRecord* s =
            push(ScreenBuilder("combo", 10, 40).field("C", 1, 1, 10).combo_box(2).option_item("alpha").option_item("beta"));
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), 14);
        ShowWindow(mw_form_window(form), SW_SHOW);
        ShowWindow(r->window, SW_SHOW);
        winsys::run_until_idle();
        SetWindowTextA(r->window, "alpha");
        // The ends of the selection decide the case: 0 to 5 covers all of "alpha", so a press on
        // the first letter hits it, while 3 to 5 covers only the end of the word and the same
        // press lies beside it.
        PiEditSelection set;
        set.display = r->display;
        set.start = row.select_from;
        set.end = row.select_to;
        ASSERT_EQ(op(PI_OP_SELECTION_SET, 0, &set), 0);
        wrap(r);
        SendMessageA(r->window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 3));  // over the first character
        // The test sends a press and no release. A release seen by the control can therefore only
        // come from the driver, which gives the click back after the drag; beside the selection
        // there must be none.
        int presses = 0, releases = 0;
        for (UINT m : cm_behind().seen) {
            presses += m == WM_LBUTTONDOWN ? 1 : 0;
            releases += m == WM_LBUTTONUP ? 1 : 0;
        }
        EXPECT_EQ(presses, 1);
        EXPECT_EQ(releases, row.dragged ? 1 : 0) << "the click given back after a drag that did not move";
        r->native_proc = cm_behind().real;
        wrapped_.clear();
        ReleaseCapture();
        pi_inputq_clear();
        close(form);
        forms_.pop_back();
    }
}

}  // namespace

namespace {

// ---- Widget windows by kind -----------------------------------------------------------------

// Each field widget type opened on a form becomes the window of its row of
// the widget table: its class, its style bits with WS_CHILD and
// WS_CLIPSIBLINGS, the field number as identifier, the record in property
// slot 0, the common control procedure in front of the control's own, and a
// private record exactly for the kinds that keep one (a display text, check
// box or radio button drawn by its control gives its record back at set-up).
// A combo box's vertical bar style goes to its list.
TEST_F(Widgets, EachWidgetTypeBecomesTheWindowOfItsTableRow) {
    struct Row {
        const char* what;
        uint8_t widget;
        int elements;
        bool wraps;
        int kind;
        const char* class_name;
        DWORD style;  // beside WS_CHILD, WS_CLIPSIBLINGS and a border
        int bordered;  // 0 none, 1 the border becomes a client edge on 3-D, 2 a list box keeps it
        bool private_record;
    };
    // One row for each type: the builder calls it needs, the kind it has to become and the window
    // expected. The same text type gives kind 9 for one element and kind 4 for a wrapped array of
    // three, so the kind does not follow from the type alone.
    const Row rows[] = {
        {"single-line text", WT_TEXT, 1, false, 9, "kavexmultitext", ES_AUTOHSCROLL, 1, false},
        {"multi-line text", WT_TEXT, 3, true, 4, "kavexmultitext", ES_AUTOVSCROLL | ES_MULTILINE, 1, true},
        {"display text", WT_DYNAMIC_LABEL, 1, false, 2, "static", SS_LEFTNOWORDWRAP, 0, false},
        {"push button", WT_PUSH_BUTTON, 1, false, 6, "button", BS_OWNERDRAW, 0, true},
        {"toggle button", WT_TOGGLE_BUTTON, 1, false, 10, "button", BS_OWNERDRAW, 0, true},
        {"radio button", WT_RADIO_BUTTON, 1, false, 7, "button", BS_RADIOBUTTON, 0, false},
        {"check box", WT_CHECK_BOX, 1, false, 1, "button", BS_CHECKBOX, 0, false},
        {"option menu", WT_OPTION_MENU, 1, false, 5, "combobox", CBS_DROPDOWNLIST, 0, true},
        {"combo box", WT_COMBO_BOX, 1, false, 14, "combobox", CBS_AUTOHSCROLL | CBS_DROPDOWN, 0, true},
        {"list box", WT_LIST_BOX, 3, false, 3, "listbox", LBS_NOINTEGRALHEIGHT, 2, true},
        {"scale", WT_HSCALE, 1, false, 8, "slider", 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScreenBuilder b("kinds", 12, 40);
        b.field("item", 2, 10, 8);
        if (row.elements > 1) b.array(row.elements);
        if (row.wraps) b.wordwrap();
        if (row.widget == WT_OPTION_MENU) b.option_menu().option_item("red").option_item("green");
        else if (row.widget == WT_COMBO_BOX) b.combo_box(2).option_item("red").option_item("green");
        else if (row.widget != WT_TEXT) b.widget(row.widget);
        PiForm* form = open(push(b));
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), row.kind);
        HWND w = r->window;
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(lowercase(class_of(w)), row.class_name);
        const auto style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_STYLE));
        const auto ex_style = static_cast<DWORD>(GetWindowLongPtrA(w, GWL_EXSTYLE));
        EXPECT_EQ(style & (WS_CHILD | WS_CLIPSIBLINGS), WS_CHILD | WS_CLIPSIBLINGS);
        // The row's bits must be present, and others may be. An exact comparison would fail on
        // bits added elsewhere, such as the visible bit.
        EXPECT_EQ(style & row.style, row.style);
        if (row.bordered != 0) {
            // A border; on a form with the 3-D look a client edge, in place of
            // the border but for a list box.
            const bool three_d = mw_form_is_3d(mw_form_record(form));
            // On a flat form both texts and list boxes have a border and no client edge. On a 3-D
            // form the text has the client edge alone and the list box has both. No property is
            // set in this test; with 0x20000 in option word 2, as in the 3-D test further up, the
            // list box loses its border too.
            EXPECT_EQ((style & WS_BORDER) != 0, !three_d || row.bordered == 2);
            EXPECT_EQ((ex_style & WS_EX_CLIENTEDGE) != 0, three_d);
        }
        EXPECT_EQ(GetDlgCtrlID(w), 1);
        EXPECT_EQ(mw_field_record_of_window(w), r);
        EXPECT_EQ(GetWindowLongPtrA(w, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(mw_control_proc));
        EXPECT_NE(r->native_proc, nullptr);
        // Were the driver's procedure itself saved as the control's own, the first message passed
        // on would call it again without end.
        EXPECT_NE(r->native_proc, mw_control_proc);
        EXPECT_EQ(r->control_data != nullptr, row.private_record);
        if (row.kind == 8 && r->control_data != nullptr) {
            // The scale's two words: the edit field's own procedure and the
            // edit field, subclassed by the child procedure.
            const auto* ext = static_cast<const MwSliderExt*>(r->control_data);
            ASSERT_NE(ext->edit, nullptr);
            EXPECT_NE(ext->edit_proc, nullptr);
            EXPECT_EQ(GetWindowLongPtrA(ext->edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(mw_child_control_proc));
        }
        close(form);
        forms_.pop_back();
    }
}

}  // namespace

namespace {

// ---- The form window's messages -------------------------------------------------------------

// The messages the form window answers itself.
TEST_F(Widgets, TheFormWindowAnswersTheMessagesItHandles) {
    PiForm* form = open(push(ScreenBuilder("answers", 10, 40).field("go", 2, 10, 8).widget(WT_PUSH_BUTTON)));
    ASSERT_NE(form, nullptr);
    HWND w = mw_form_window(form);
    FieldDriverRecord* button = record_of(form, 1);
    ASSERT_NE(button, nullptr);
    ShowWindow(w, SW_SHOW);
    winsys::run_until_idle();
    HDC dc = GetDC(w);
    HMENU menu = CreatePopupMenu();
    // An owner-draw request filled in by hand: it names the button by identifier and by window and
    // has to bring the device context and rectangle to draw in. Both are the button's own, though
    // the message goes to the form.
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_BUTTON;
    item.CtlID = 1;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = button->window;
    item.hDC = GetDC(button->window);
    GetClientRect(button->window, &item.rcItem);
    struct Row {
        const char* what;
        UINT message;
        WPARAM wparam;
        LPARAM lparam;
        LRESULT answer;
    };
    // The answers follow the meaning of each message, so 0 is no refusal here: the form has
    // painted its own background and still answers the erase with 0, while a drawn item is
    // reported with 1.
    const Row rows[] = {
        {"a system colour change re-checks the colours", WM_SYSCOLORCHANGE, 0, 0, 1},
        {"an erase done by the form answers 0", WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0, 0},
        {"an owner-drawn button is drawn", WM_DRAWITEM, 1, reinterpret_cast<LPARAM>(&item), 1},
        {"an opening menu", WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(SendMessageA(w, row.message, row.wparam, row.lparam), row.answer);
    }
    ReleaseDC(button->window, item.hDC);
    DestroyMenu(menu);
    ReleaseDC(w, dc);
}

// A closed form's erase validates what was to be painted and draws nothing.
TEST_F(Widgets, AClosedFormIsNotErasedButValidated) {
    PiForm* form = open(push(ScreenBuilder("closed", 10, 40)));
    ASSERT_NE(form, nullptr);
    HWND w = mw_form_window(form);
    ShowWindow(w, SW_SHOW);
    winsys::run_until_idle();
    HDC dc = GetDC(w);
    // A single pixel in a colour of its own serves as the witness: an erase would fill over it.
    SetPixel(dc, 5, 5, RGB(1, 2, 3));
    InvalidateRect(w, nullptr, FALSE);
    // The flag is set directly so that the window is still there to receive the message, and it is
    // taken back straight afterwards because the form has yet to be closed properly.
    form->state |= PI_FORM_CLOSED;
    EXPECT_EQ(SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0), 0);
    form->state &= ~PI_FORM_CLOSED;
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(1, 2, 3)) << "not filled";
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(w, &update, FALSE)) << "validated";
    ReleaseDC(w, dc);
}

// A widget's colours are greyed: an option menu or combo box whose element
// is not active, any other kind when the presentation layer answers the
// grey-widget notice (which the driver's own entry answers with 0).
TEST_F(Widgets, AWidgetIsGreyedByItsActivityOrByTheGreyNotice) {
    struct Row {
        const char* what;
        bool combo;
        bool disabled;
        int notice_answer;
        bool grey;
    };
    // The two reasons do not mix. The disabled combo box is grey although the notice answers 0,
    // and the enabled one keeps its colour although the notice answers 1, so for this kind only
    // the activity counts.
    const Row rows[] = {
        {"a text the notice greys", false, false, 1, true},
        {"a text the notice leaves", false, false, 0, false},
        {"a disabled combo box", true, true, 0, true},
        {"an enabled combo box the notice does not grey", true, false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ScreenBuilder b("grey", 10, 40);
        b.field("item", 2, 10, 8).value(1, "abc");
        if (row.combo) b.combo_box(2).option_item("red").option_item("green");
        if (row.disabled) b.protect(PROT_TPROTECT);
        ScreenRecord* s = push(b);
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), row.combo ? 14 : 9);
        ASSERT_EQ(xi_elem_is_active(scr_element_of(s, 1)) == 0, row.disabled);
        // A text colour of its own, told apart from the grey (the basic
        // colours' default text is grey itself).
        ASSERT_NE(r->foreground.brushes[1], nullptr);
        const COLORREF own = RGB(10, 20, 30);
        const COLORREF kept = r->foreground.descriptions[1].lbColor;
        // The colour is changed in the description only, since that is where the text colour is
        // taken from; the brush stays as it is. The old value goes back before the form is closed.
        r->foreground.descriptions[1].lbColor = own;
        ost_test::FakePiDriver fake;
        fake.pass_through(wc_driver_entry);
        // This one notice is answered by the row, and the other calls go through to the driver.
        fake.answer(PI_NOTE_WIDGET_GREY, row.notice_answer);
        HDC dc = GetDC(r->window);
        SetTextColor(dc, RGB(7, 7, 7));
        // Controls send their colour messages to their parent, so the message goes to the form and
        // names the widget in lParam. For the combo box it is the list's message, for the text the
        // edit message.
        SendMessageA(mw_form_window(form), row.combo ? WM_CTLCOLORLISTBOX : WM_CTLCOLOREDIT,
                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(r->window));
        const COLORREF text = GetTextColor(dc);
        ReleaseDC(r->window, dc);
        pi_set_driver_callback(wc_driver_entry);
        r->foreground.descriptions[1].lbColor = kept;
        EXPECT_EQ(text, row.grey ? GetSysColor(COLOR_GRAYTEXT) : own);
        close(form);
        forms_.pop_back();
    }
}

// The scale tells its form of a change: its text is put into the field
// (occurrence 0), then the field is gone to.
TEST_F(Widgets, AScalesChangePutsItsTextIntoTheFieldAndGoesToIt) {
    ScreenRecord* s = push(ScreenBuilder("scale", 10, 40).field("level", 2, 10, 6).widget(WT_HSCALE));
    PiForm* form = open(s);
    ASSERT_NE(form, nullptr);
    FieldDriverRecord* r = record_of(form, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(mw_field_kind(r), 8);
    ASSERT_EQ(xi_screen_current(), s);
    // Codes 1 and 2 report a change, and 3 must put nothing into the queue.
    for (const int code : {1, 2, 3}) {
        SCOPED_TRACE(code);
        SetWindowTextA(r->window, "42");
        char shown[16] = {};
        // The text is read back from the scale, since the control may show the number in a form of
        // its own; the event has to carry what is shown.
        GetWindowTextA(r->window, shown, sizeof shown);
        pi_inputq_clear();
        SendMessageA(mw_form_window(form), WM_COMMAND, MAKEWPARAM(1, code), reinterpret_cast<LPARAM>(r->window));
        const std::vector<int> words = [] {
            std::vector<int> all;
            while (pi_inputq_count() > 0) all.push_back(pi_inputq_pop());
            return all;
        }();
        if (code == 3) {
            EXPECT_TRUE(words.empty());
            continue;
        }
        ASSERT_GE(words.size(), 6u);
        EXPECT_EQ(words[0], PI_EV_PUTFIELD);
        EXPECT_EQ(words[3], 1);  // the field
        EXPECT_EQ(words[4], 0);  // occurrence 0
        // The length comes before the characters, one word for each. With "42" shown, word 5 is 2,
        // words 6 and 7 are the digits, and the go-to-field event begins at word 8.
        const int n = words[5];
        ASSERT_EQ(n, static_cast<int>(std::strlen(shown)));
        std::string text;
        for (int k = 0; k < n; ++k) text.push_back(static_cast<char>(words[6 + static_cast<size_t>(k)]));
        EXPECT_EQ(text, shown);
        ASSERT_GT(words.size(), static_cast<size_t>(6 + n));
        EXPECT_EQ(words[6 + static_cast<size_t>(n)], PI_EV_GOFIELD);
    }
}

}  // namespace

namespace {

// ---- Sizes under the compatibility properties -----------------------------------------------

void compat_set(MwCompatBit bit, bool on) {
    // A compatibility bit names its option word by number: 0 is the first word and any other
    // number the second.
    app_options_set(bit.word == 0 ? APP_OPTION_WORD_1 : APP_OPTION_WORD_2, bit.bit, on);
}

// Op 1031 by kind and compatibility property: the list box's width and
// height corrections, the text widgets' 3-D and scroll-bar sizes, the
// ActiveX control and the kinds measured as plain cells.
TEST_F(WidgetSizes, EachKindsPixelSizeFollowsTheCompatibilityProperties) {
    PiForm* form = open(push(ScreenBuilder("sizes", 14, 60)
                                 .field("text", 2, 10, 10)
                                 .value(1, "ab")
                                 .field("list", 3, 10, 10)
                                 .scrolling(20, 0, false, 0x01)
                                 .array(3)));
    ASSERT_NE(form, nullptr);
    MwFormRecord* record = mw_form_record(form);
    ASSERT_NE(record, nullptr);
    PiFieldDisplay* text = record_of(form, 1)->display;
    PiFieldDisplay* list = record_of(form, 2)->display;
    ASSERT_NE(pi_display_has_scrollbar(list, PI_SCROLLBAR_VERTICAL), 0);
    ASSERT_EQ(pi_display_has_scrollbar(list, PI_SCROLLBAR_HORIZONTAL), 0);
    ASSERT_EQ(pi_display_has_scrollbar(text, PI_SCROLLBAR_VERTICAL), 0);
    const int vscroll = GetSystemMetrics(SM_CXVSCROLL);
    const int bx = GetSystemMetrics(SM_CXBORDER), by = GetSystemMetrics(SM_CYBORDER);
    const int W = 10 * cw_;
    // Width and height before the last corrections, which differ by property. Keeping them apart
    // lets the rows below show each correction as a small number.
    const int list_w = W + 2 * bx + 2 + 4 + vscroll;  // 3-D, before the corrections
    const int list_h = 3 * h_ + 2 * by + 2 + 4;
    struct Row {
        const char* what;
        int kind;
        PiFieldDisplay* display;
        bool three_d;
        MwCompatBit compat;
        bool with_compat;
        int lines, characters;
        SIZE expected;
    };
    const MwCompatBit none{0, 0};
    // Without a property the list box is corrected by +2 across and -2 down. Any of the properties
    // listed for it replaces both: IXO6 gives -2 and 0, W16 height gives 0 and -6, and the last
    // two correct nothing. An ActiveX control asked for one line is still three lines high.
    const Row rows[] = {
        {"list box, none", 3, list, true, none, false, 3, 10, {list_w + 2, list_h - 2}},
        {"list box, IXO6 width", 3, list, true, MW_COMPAT_IXO6_ADJ_LB_WIDTH, true, 3, 10, {list_w - 2, list_h}},
        {"list box, IXO70 width", 3, list, true, MW_COMPAT_IXO70_ADJ_LB_WIDTH, true, 3, 10, {list_w - 4, list_h}},
        {"list box, W32 height", 3, list, true, MW_COMPAT_W32_LB_HEIGHT, true, 3, 10, {list_w, list_h - 4}},
        {"list box, W16 height", 3, list, true, MW_COMPAT_W16_LB_HEIGHT, true, 3, 10, {list_w, list_h - 6}},
        {"list box, big list box", 3, list, true, MW_COMPAT_OST4_BIG_LISTBOX, true, 3, 10, {list_w, list_h}},
        {"list box, VEL420", 3, list, true, MW_COMPAT_VEL420_WIDGET_SIZE, true, 3, 10, {list_w, list_h}},
        {"single-line 3-D under VEL420 counts flat", 9, text, true, MW_COMPAT_VEL420_WIDGET_SIZE, true, 1, 10,
         {W + 8, h_ + 8}},
        {"single-line 3-D under VEL426 is wider", 9, text, true, MW_COMPAT_VEL426_WIDGET_SIZE, true, 1, 10,
         {W + 8 + 2 + 2, h_ + 8}},
        {"multi-line with a vertical bar", 4, list, false, none, false, 3, 10, {W + 8 + vscroll - 2, 3 * h_ + 8}},
        {"ActiveX control", 20, text, false, none, false, 1, 10, {W + 2, 3 * line_ + 2}},
        {"drawing area", 13, text, false, none, false, 2, 10, {W, 2 * line_}},
        {"tab control", 16, text, false, none, false, 2, 10, {W, 2 * line_}},
        {"unknown kind", 19, text, false, none, false, 1, 10, {W, line_}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (row.three_d) record->flags |= MW_FORM_3D;
        else record->flags &= ~MW_FORM_3D;
        // The property is on only while the one size is measured and goes off before the
        // comparison, so a failed row cannot affect the ones after it.
        if (row.with_compat) compat_set(row.compat, true);
        const SIZE got = pixels(row.kind, row.display, row.lines, row.characters);
        if (row.with_compat) compat_set(row.compat, false);
        EXPECT_EQ(got.cx, row.expected.cx);
        EXPECT_EQ(got.cy, row.expected.cy);
    }
}

// A display text is as wide as its characters, or as its text when that is
// wider, and as high as its lines.
TEST_F(WidgetSizes, ADisplayTextIsAsWideAsItsTextAndAsHighAsItsLines) {
    PiForm* form = open(push(ScreenBuilder("texts", 12, 60).field("t", 2, 10, 12).value(1, "WWWWWWWWWWWW")));
    ASSERT_NE(form, nullptr);
    PiFieldDisplay* display = record_of(form, 1)->display;
    int text_width = 0, text_height = 0;
    ASSERT_EQ(mw_text_extent(display, nullptr, &text_width, &text_height), 0);
    struct Row {
        int characters;
        int lines;
    };
    // Two characters are narrower than the twelve W's of the value, so the text decides the width;
    // forty are wider and decide it themselves. The second row also doubles the lines.
    for (const Row& row : {Row{2, 1}, Row{40, 2}}) {
        SCOPED_TRACE(row.characters);
        const SIZE got = pixels(2, display, row.lines, row.characters);
        EXPECT_EQ(got.cx, std::max(row.characters * cw_, text_width));
        EXPECT_EQ(got.cy, row.lines * line_);
    }
}

}  // namespace

namespace {

// An array's own font: op 1028 keeps its description and handle (none for a
// name that does not parse), and character cells measured for the array are
// that font's character width and line height.
TEST_F(WidgetSizes, AnArraysOwnFontMeasuresItsCharacterCells) {
    constexpr int kFontAttribute = 4;  // add-in attribute: the object's font name
    struct Row {
        const char* what;
        const char* font;
        bool parses;
    };
    const Row rows[] = {
        {"a font that parses", "Arial-14", true},
        {"a name that does not parse", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PiForm* form = open(push(ScreenBuilder("cells", 12, 60).field("c", 2, 10, 6).addin(kFontAttribute, row.font)));
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* field = record_of(form, 1);
        ASSERT_NE(field, nullptr);
        MwArrayRecord* array = field->array_record;
        ASSERT_NE(array, nullptr);
        // The description and the handle come and go together: both are there for a name that
        // parses and both are null for one that does not.
        EXPECT_EQ(array->font_description != nullptr, row.parses);
        EXPECT_EQ(array->font != nullptr, row.parses);
        PiMeasure measure{2.0f, 2};
        PiUnitsRequest request{};
        // The request names no form, so there is nothing to fall back on when the array has no
        // font. The measure is therefore converted only in the row whose font parses.
        request.array = field->display->array;
        request.measure = &measure;
        if (row.parses) {
            int cw = 0, ch = 0, widest = 0;
            mw_font_metrics(array->font, &cw, &ch, &widest);
            ASSERT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 0, &request), 0);
            EXPECT_EQ(request.result, 2 * cw);
            ASSERT_EQ(wc_driver_entry(PI_OP_MEASURE_CONVERT, 1, &request), 0);
            EXPECT_EQ(request.result, 2 * ch);
        }
        close(form);
        forms_.pop_back();
    }
}

}  // namespace

namespace {

// An option menu's list opening: a protected occurrence does nothing more;
// otherwise, with items to show, the list is filled and, the screen being
// current, no select-window event is posted.
TEST_F(Widgets, AnOptionMenuOfAProtectedOccurrenceOpensWithoutEvents) {
    struct Row {
        const char* what;
        bool protect;
    };
    for (const Row& row : {Row{"protected", true}, Row{"open", false}}) {
        SCOPED_TRACE(row.what);
        ScreenBuilder b("drop", 10, 40);
        b.field("colour", 2, 10, 8).option_menu(2).option_item("red").option_item("green");
        if (row.protect) b.protect(PROT_TPROTECT);
        ScreenRecord* s = push(b);
        PiForm* form = open(s);
        ASSERT_NE(form, nullptr);
        FieldDriverRecord* r = record_of(form, 1);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(mw_field_kind(r), 5);
        ASSERT_EQ(xi_screen_current(), s);
        pi_inputq_clear();
        // Sent the way the control itself would tell its parent that the list is opening: the
        // identifier and the notification in wParam, the control's window in lParam.
        EXPECT_EQ(SendMessageA(mw_form_window(form), WM_COMMAND, MAKEWPARAM(1, CBN_DROPDOWN),
                               reinterpret_cast<LPARAM>(r->window)),
                  0);
        winsys::run_until_idle();
        if (row.protect) {
            EXPECT_EQ(pi_inputq_count(), 0);
        } else {
            // An empty queue is fine, and so is an event of another kind; only a select-window
            // event at the front would be wrong, since the screen is already the current one.
            EXPECT_TRUE(pi_inputq_count() == 0 || pi_inputq_pop() != PI_EV_WSELECT);
            EXPECT_GE(SendMessageA(r->window, CB_GETCOUNT, 0, 0), 2) << "the items are put in";
        }
        // The list is closed again with its own notification before the form goes, so the form is
        // not closed while a list counts as open.
        SendMessageA(mw_form_window(form), WM_COMMAND, MAKEWPARAM(1, CBN_CLOSEUP), reinterpret_cast<LPARAM>(r->window));
        pi_inputq_clear();
        close(form);
        forms_.pop_back();
    }
}

}  // namespace

namespace {

// The text extent of a check box or radio button: a tenth larger than text
// and mark under the 4.20 sizes; the 4.26 and 4.50 sizes leave it as it is.
TEST_F(WidgetSizes, TheTextExtentOfACheckMarkWidgetFollowsOnlyTheOldestSizes) {
    PiForm* form = open(push(ScreenBuilder("one", 12, 60).field("f", 2, 10, 6).value(1, "Name  ")));
    FieldDriverRecord* field = record_of(form, 1);
    ASSERT_NE(field, nullptr);
    const SIZE name = extent_in(mw_form_window(form), mw_field_font(field), "Name");
    const int mark = mw_check_mark_width();
    const int plain_w = static_cast<int>(name.cx) + mark + cw_ / 2 + 5;
    const int plain_h = line_ + 4;
    // Text and mark are added first, then enlarged and cut down: 32 + 13 = 45 gives 49, and a line
    // of 16 gives 17. The usual padding is not part of it. The 4.26 property does enlarge a check
    // box when its size is asked for in characters, but it leaves this extent alone.
    const int old_w = static_cast<int>((name.cx + mark) * 1.1);
    const int old_h = static_cast<int>(line_ * 1.1);
    struct Case {
        const char* what;
        MwCompatBit option;
        int kind;
        int width;
        int height;
    };
    const Case cases[] = {
        {"check box, 4.20 sizes", MW_COMPAT_VEL420_WIDGET_SIZE, 1, old_w, old_h},
        {"radio button, 4.20 sizes", MW_COMPAT_VEL420_WIDGET_SIZE, 7, old_w, old_h},
        {"check box, 4.26 sizes", MW_COMPAT_VEL426_WIDGET_SIZE, 1, plain_w, plain_h},
        {"radio button, 4.50 sizes", MW_COMPAT_VEL450_WIDGET_SIZE, 7, plain_w, plain_h},
    };
    const int kind = field->display->kind;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int word = c.option.word;
        app_options_set(word, c.option.bit, true);
        field->display->kind = c.kind;
        PiSizeRecord size{field->display, 0, 0};
        EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_EXTENT, 2, &size), 0);
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        // Switched off again after each case, because the next one sets another property and
        // expects to find it alone.
        app_options_set(word, c.option.bit, false);
    }
    field->display->kind = kind;
}

}  // namespace
