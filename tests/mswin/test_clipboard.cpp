// Field text through the OLE clipboard (ops 512-514, with the "Link" record),
// the selection operations on the controls that show fields (515-518), the
// dropped text's hand-over (521, 522) and the layer's single-selection
// question (control op 2561) over the driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/wordwrap.h"
#include "mswin/mwcombo.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdde.h"
#include "mswin/mwdragdrop.h"
#include "mswin/mwfield.h"
#include "mswin/mwmltext.h"
#include "mswin/mwole.h"
#include "mswin/mwwinmap.h"
#include "pi/picontrol.h"
#include "pi/pidisplay.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "support/mswin_harness.h"
#include "test_openform.h"

namespace {

using ost_test::ScreenBuilder;

// Moves field text through the clipboard, the selection ops and drag and drop, and checks what
// arrives on the other side. Most tests fill a PiEditSelection block with a field's display and a
// range, hand it to a driver op and read the answer from the same block, from the control or from
// the clipboard. Occurrences and columns in a block count from 0 and the end column is exclusive;
// word-wrapped fields use text offsets as well. The clipboard, the drag state in mw_context() and
// the hover window are shared between tests, so each test sets up what it relies on.
void clipboard_put(const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The clipboard needs moveable memory. No terminator is added, so a reader has to go by the
    // size of the block.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // From here on the system owns the memory; it must be neither freed nor written to.
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

class DriverClipboard : public OpenFormTest {
protected:
    // The lookup goes by element number. It equals the field's number as long as no earlier field
    // has more than one element.
    static PiFieldDisplay* display_of(ScreenRecord* screen, int field_number) {
        return pi_elem_display(scr_element_of(screen, field_number));
    }
    // Null when the display has no driver record; the record's window may itself be null, so tests
    // assert on the result.
    static HWND widget_of(ScreenRecord* screen, int field_number) {
        FieldDriverRecord* record = mw_field_record(display_of(screen, field_number));
        return record != nullptr ? record->window : nullptr;
    }
    // Runs the read op and its matching free op, and passes the read's answer out separately from
    // the text. A failed read gives an empty string.
    static std::string pasted(PiFieldDisplay* display, int* answer) {
        PiEditSelection block;
        block.display = display;
        *answer = op(PI_OP_CLIP_READ, 0, &block);
        // The text is copied before the free op below, which clears the block's pointer.
        std::string text = block.text != nullptr ? block.text : "";
        if (block.text != nullptr) {
            EXPECT_STREQ(block.line_breaks, "\n");
        }
        op(PI_OP_CLIP_READ_FREE, 0, &block);
        EXPECT_EQ(block.text, nullptr);
        return text;
    }
};

TEST_F(DriverClipboard, PastedTextLosesTheCarriageReturnsOfLineEnds) {
    struct Case {
        const char* what;
        std::string clipboard;
        std::string text;
    };
    // The explicit lengths keep the bytes behind a NUL, as in "p\0q". A CR goes when an LF follows
    // it or when it is the last byte; the lone CR between "b" and "c" stays.
    const Case cases[] = {
        {"CR LF and a lone CR", std::string("a\r\nb\rc", 6), "a\nb\rc"},
        {"a CR at the end", std::string("x\r", 2), "x"},
        {"up to the first NUL", std::string("p\0q", 3), "p"},
    };
    ScreenRecord* s = push(ScreenBuilder("paste").field("B", 1, 1, 10));
    open(s);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clipboard_put(c.clipboard);
        int answer = -99;
        EXPECT_EQ(pasted(display_of(s, 1), &answer), c.text);
        EXPECT_EQ(answer, 0);
    }
    int answer = 0;
    // The clipboard still holds text from the last case, so the -1 comes from the missing display.
    EXPECT_EQ(pasted(nullptr, &answer), "");
    EXPECT_EQ(answer, -1);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    // An empty clipboard answers -10, which keeps it apart from the -1 for a block without a
    // display.
    EXPECT_EQ(pasted(display_of(s, 1), &answer), "");
    EXPECT_EQ(answer, -10);
}

TEST_F(DriverClipboard, CopyingOccurrencesPutsLinesAndTheLinkRecord) {
    // The screen's name carries a directory; the link record checked below holds only "copy".
    ScreenRecord* s = push(ScreenBuilder("dir\\copy")
                               .field("A", 1, 1, 10)
                               .array(5)
                               .widget(3)
                               .value(2, "abc de")
                               .value(3, "fgh")
                               .value(4, "ijklmn"));
    open(s);
    PiEditSelection block;
    block.display = display_of(s, 1);
    block.flags = PI_SEL_WHOLE_ARRAY | PI_SEL_EXISTS;
    // Occurrence 1 is the second value, "abc de", and column 2 starts at its "c". The range ends
    // in occurrence 3, "ijklmn", before column 4, which leaves "ijkl".
    block.first_occurrence = 1;
    block.start = 2;
    block.last_occurrence = 3;
    block.end = 4;
    EXPECT_EQ(op(PI_OP_CLIP_WRITE, 0, &block), 0);
    // The length is given because the terminator belongs to the expected bytes: 4 + 2 + 3 + 2 + 4
    // characters and one NUL make 16.
    EXPECT_EQ(mswin_clipboard_bytes(CF_TEXT), std::string("c de\r\nfgh\r\nijkl\0", 16));
    const std::string link = mswin_clipboard_bytes(RegisterClipboardFormatA("Link"));
    // The application, the screen and the field each end with a NUL, and one more NUL closes the
    // record. The literal starts with the NUL that ends the application name, hence the explicit
    // length of 9.
    const std::string expected = mw_context().application_name + std::string("\0copy\0A\0\0", 9);
    EXPECT_EQ(link, expected);
}

TEST_F(DriverClipboard, AWordWrappedFieldsLineEndsAreCopiedAsCrLf) {
    ScreenRecord* s = push(ScreenBuilder("wrapcopy").field("memo", 1, 2, 20).array(3).wordwrap());
    open(s);
    sm_i_putfield("memo", 1, "one");
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    PiEditSelection block;
    block.display = display_of(s, 1);
    block.flags = PI_SEL_WRAP | PI_SEL_EXISTS;
    int length = 0;
    // The stored text is read back instead of assumed, because the wrapped form may hold line ends
    // that were not in "one".
    const char* text = xi_elem_occurrence_text(scr_element_of(s, 1), 0, &length);
    ASSERT_NE(text, nullptr);
    const std::string whole(text, static_cast<size_t>(length));
    // A word-wrapped range is given as offsets into the whole text, not as occurrence and column.
    block.wrap_start = 0;
    block.wrap_end = length;
    EXPECT_EQ(op(PI_OP_CLIP_WRITE, 0, &block), 0);
    std::string expected;
    for (char c : whole) {
        // Builds the expected copy by putting a CR before every LF, which is the one change the
        // copy may make besides the terminator.
        if (c == '\n') expected += '\r';
        expected += c;
    }
    expected.push_back('\0');
    EXPECT_EQ(mswin_clipboard_bytes(CF_TEXT), expected);
}

TEST_F(DriverClipboard, AMultiLineSelectionMadeBackwardsIsReportedForwards) {
    ScreenRecord* s = push(ScreenBuilder("sel").field("list", 1, 2, 10).array(3).widget(3).value(1, "one").value(
        2, "two").value(3, "three"));
    open(s);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    SendMessageA(widget, MT_SET_ANCHOR, 2, 2);
    SendMessageA(widget, MT_SET_CARET, 1, 0);
    PiEditSelection block;
    block.display = display_of(s, 1);
    EXPECT_EQ(op(PI_OP_SELECTION_GET, 0, &block), 1);
    EXPECT_EQ(block.first_occurrence, 0);
    EXPECT_EQ(block.start, 1);
    EXPECT_EQ(block.last_occurrence, 2);
    EXPECT_EQ(block.end, 2);
    // Set, collapse, select all.
    PiEditSelection set;
    set.display = display_of(s, 1);
    set.first_occurrence = 1;
    set.start = 0;
    set.last_occurrence = 1;
    set.end = 3;
    EXPECT_EQ(op(PI_OP_SELECTION_SET, 0, &set), 0);
    PiEditSelection again;
    again.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &again), 1);
    // All four values are compared at once: occurrence 1 from column 0 to 3, which is the whole of
    // "two".
    EXPECT_EQ(std::vector<int>({again.first_occurrence, again.start, again.last_occurrence, again.end}),
              std::vector<int>({1, 0, 1, 3}));
    // The collapse acts only if the block says that a selection exists.
    set.flags = PI_SEL_EXISTS;
    EXPECT_EQ(op(PI_OP_SELECTION_COLLAPSE, 0, &set), 0);
    PiEditSelection none;
    none.display = display_of(s, 1);
    // An answer of 0 means that nothing is selected, 1 that the block was filled with a range.
    EXPECT_EQ(op(PI_OP_SELECTION_GET, 0, &none), 0);
    EXPECT_EQ(op(PI_OP_SELECT_ALL, 0, &set), 0);
    PiEditSelection all;
    all.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &all), 1);
    // Selecting all ends at column 10, the field's width, and not after the 5 characters of
    // "three".
    EXPECT_EQ(std::vector<int>({all.first_occurrence, all.start, all.last_occurrence, all.end}),
              std::vector<int>({0, 0, 2, 10}));
}

TEST_F(DriverClipboard, ASingleLineTextIsSetCollapsedAndSelectedWhole) {
    ScreenRecord* s = push(ScreenBuilder("single").field("B", 1, 1, 10).value(1, "hello"));
    open(s);
    PiEditSelection set;
    set.display = display_of(s, 1);
    set.start = 1;
    set.end = 3;
    EXPECT_EQ(op(PI_OP_SELECTION_SET, 0, &set), 0);
    PiEditSelection got;
    got.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 1);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.end, 3);
    EXPECT_EQ(got.first_occurrence, 0);
    set.flags = PI_SEL_EXISTS;
    op(PI_OP_SELECTION_COLLAPSE, 0, &set);
    // The block is reused and still holds the old range, so only the answer tells that the
    // selection is gone.
    EXPECT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 0);
    op(PI_OP_SELECT_ALL, 0, &set);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 1);
    EXPECT_EQ(got.start, 0);
    // The end is the field's width of 10, although "hello" has 5 characters.
    EXPECT_EQ(got.end, 10);
}

TEST_F(DriverClipboard, TheDroppedTextIsHandedOverFromTheDropMemory) {
    ScreenRecord* s = push(ScreenBuilder("drop").field("B", 1, 1, 10));
    open(s);
    // Five bytes without a terminator: the op has to stop at the size of the block. The CR before
    // the LF and the one at the end are both dropped, which gives "d\ne".
    const std::string bytes("d\r\ne\r", 5);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(memory), bytes.data(), bytes.size());
    GlobalUnlock(memory);
    // The memory is only lent to the driver through the context; the test frees it itself after
    // the op that releases the text.
    mw_context().drop_memory = memory;
    PiEditSelection block;
    block.display = display_of(s, 1);
    EXPECT_EQ(op(PI_OP_DROP_TEXT, 0, &block), 0);
    ASSERT_NE(block.text, nullptr);
    EXPECT_STREQ(block.text, "d\ne");
    EXPECT_EQ(op(PI_OP_DROP_TEXT_FREE, 0, &block), 0);
    // Cleared before the memory is freed, so that the context never holds a dead handle.
    mw_context().drop_memory = nullptr;
    GlobalFree(memory);
    PiEditSelection none;
    // The block has no display here, and the drop memory is gone too.
    EXPECT_EQ(op(PI_OP_DROP_TEXT, 0, &none), -1);
}

TEST_F(DriverClipboard, ASelectionInAnotherOccurrenceIsNotTheAskingElements) {
    ScreenRecord* s = push(ScreenBuilder("whole").field("list", 1, 2, 10).array(3).widget(3).value(2, "two").value(
        3, "three"));
    open(s);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    SendMessageA(widget, MT_SET_ANCHOR, 1, 2);
    SendMessageA(widget, MT_SET_CARET, 4, 2);
    int start = -1;
    // The control holds one selection for all its elements, so an element whose occurrence is not
    // the selected one has to get -1.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_EDIT_SINGLE_SELECTION, 2, &start), -1);  // element 2 shows occurrence 2
    // The answer is the number of selected characters, 4 - 1 = 3, and the start column comes back
    // through the pointer.
    EXPECT_EQ(pi_control_dispatch(PI_CTL_EDIT_SINGLE_SELECTION, 3, &start), 3);   // element 3 shows occurrence 3
    EXPECT_EQ(start, 1);
}

}  // namespace

namespace {

// A press on the selected text of a combo box's edit part starts a drag: the
// edit part stands for the combo box's field. Released where it was pressed,
// the drag turns into the click it was (replayed on the edit part); a press
// beside the selection is an ordinary click.
TEST_F(DriverClipboard, APressOnAComboBoxsSelectedTextStartsADrag) {
    struct PressCase {
        const char* what;
        int select_from, select_to;
        bool dragged;
    };
    // The press falls on the character at index 1. The range 0 to 5 covers it, the range 4 to 5
    // does not.
    const PressCase cases[] = {
        {"on the selection", 0, 5, true},
        {"beside the selection", 4, 5, false},
    };
    for (const PressCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRecord* s = push(
            ScreenBuilder("combo").field("C", 1, 1, 10).combo_box(2).option_item("alpha").option_item("beta"));
        PiForm* form = open(s);
        FieldDriverRecord* record = mw_field_record(display_of(s, 1));
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(mw_field_kind(record), 14);
        const auto* combo = static_cast<const ComboState*>(record->control_data);
        ASSERT_NE(combo, nullptr);
        HWND edit = combo->edit;
        ASSERT_NE(edit, nullptr);
        ShowWindow(mw_form_window(form), SW_SHOW);
        ShowWindow(record->window, SW_SHOW);
        winsys::run_until_idle();
        // Setting the text of the combo box window puts it into its edit part, which gives the
        // selection below something to cover.
        SetWindowTextA(record->window, "alpha");
        PiEditSelection set;
        set.display = display_of(s, 1);
        set.start = c.select_from;
        set.end = c.select_to;
        op(PI_OP_SELECTION_SET, 0, &set);
        // Only presses from the script may be counted, so earlier messages are dropped.
        winsys::spy_clear();
        const POINT on_l{9, 5};  // over the second character
        winsys::run_script(winsys::Script().press(winsys::Where(edit, on_l)).release(winsys::Where(edit, on_l)));
        int presses = 0;
        for (const winsys::SpyEntry& e : winsys::spy(edit))
            if (e.message == WM_LBUTTONDOWN) ++presses;
        // With a drag the edit part sees the press that started it and then the replayed one;
        // without a drag it sees the ordinary press alone.
        EXPECT_EQ(presses, c.dragged ? 2 : 1);
        close(form);
        // Each case opens a form of its own. The closed form is taken off the list so that no
        // later clean-up meets it again.
        forms_.pop_back();
    }
}

TEST_F(DriverClipboard, AComboBoxsEditPartIsSetCollapsedAndSelectedWhole) {
    ScreenRecord* s = push(ScreenBuilder("combo").field("C", 1, 1, 10).combo_box(2).option_item("alpha").option_item(
        "beta"));
    open(s);
    FieldDriverRecord* record = mw_field_record(display_of(s, 1));
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(mw_field_kind(record), 14);
    SetWindowTextA(record->window, "alpha");
    PiEditSelection set;
    set.display = display_of(s, 1);
    set.start = 1;
    set.end = 4;
    op(PI_OP_SELECTION_SET, 0, &set);
    PiEditSelection got;
    got.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 1);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.end, 4);
    set.flags = PI_SEL_EXISTS;
    op(PI_OP_SELECTION_COLLAPSE, 0, &set);
    EXPECT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 0);
    op(PI_OP_SELECT_ALL, 0, &set);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 1);
    EXPECT_EQ(got.start, 0);
    // Here the end is the text's length, 5, where a single-line field of the same width reports
    // 10.
    EXPECT_EQ(got.end, 5);
}

}  // namespace

namespace {

// In a word-wrapped field the text control reports text offsets: they are
// kept as the wrap extents and turned into 0-based lines and columns.
TEST_F(DriverClipboard, AWordWrappedSelectionIsReportedAsOffsetsAndAsLines) {
    ScreenRecord* s = push(ScreenBuilder("wrapsel").field("memo", 1, 2, 20).array(3).wordwrap());
    // Attached before the form is opened; the buffer looked up below is then asserted to exist.
    ww_attach_screen(s);
    open(s);
    // Not const, so that data() gives a writable pointer for the store call.
    std::string text = "alpha beta gamma delta epsilon";
    WrapBuffer* buffer = ww_buffer_of(scr_element_of(s, 1)->field);
    ASSERT_NE(buffer, nullptr);
    ww_store_call(buffer, WRAP_INSERT, text.data(), static_cast<int>(text.size()), 0);
    // The insertion is followed by a reflow, which breaks the text into the field's lines of at
    // most 20 columns.
    ww_reflow_all(buffer);
    HWND widget = widget_of(s, 1);
    ASSERT_NE(widget, nullptr);
    // In a word-wrapped field the first argument is an offset into the text and the second is 0,
    // unlike the column and line used for other multi-line fields.
    SendMessageA(widget, MT_SET_ANCHOR, 25, 0);  // made backwards, across the wrap
    SendMessageA(widget, MT_SET_CARET, 2, 0);
    PiEditSelection block;
    block.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &block), 1);
    EXPECT_EQ(block.wrap_start, 2);
    EXPECT_EQ(block.wrap_end, 25);
    EXPECT_EQ(std::vector<int>({block.first_occurrence, block.start, block.last_occurrence, block.end}),
              std::vector<int>({0, 2, 1, 8}));
}

}  // namespace

namespace {

// Collapsing is asked only where the layer says a selection exists.
TEST_F(DriverClipboard, ACollapseWithoutTheSelectionFlagLeavesTheSelection) {
    ScreenRecord* s = push(ScreenBuilder("keep").field("B", 1, 1, 10).value(1, "hello"));
    open(s);
    PiEditSelection set;
    set.display = display_of(s, 1);
    set.start = 1;
    set.end = 3;
    op(PI_OP_SELECTION_SET, 0, &set);
    set.flags = 0;
    // The op answers 0 whether or not it collapsed anything, so the selection has to be read back.
    EXPECT_EQ(op(PI_OP_SELECTION_COLLAPSE, 0, &set), 0);
    PiEditSelection got;
    got.display = display_of(s, 1);
    ASSERT_EQ(op(PI_OP_SELECTION_GET, 0, &got), 1);
    EXPECT_EQ(got.start, 1);
    EXPECT_EQ(got.end, 3);
}

}  // namespace

namespace {

// No drag starts without a selection, nor from a press outside it; the
// drag state is left clear.
TEST_F(DriverClipboard, NoDragStartsWithoutASelectionOrOutsideIt) {
    ScreenRecord* s = push(ScreenBuilder("drag").field("A", 1, 1, 20).value(1, "hello world"));
    PiForm* form = open(s);
    const HWND w = widget_of(s, 1);
    ASSERT_NE(w, nullptr);
    show_widget(form, w);
    // An empty range only places the caret, which counts as no selection.
    SendMessageA(w, EM_SETSEL, 0, 0);
    EXPECT_EQ(wc_drag_start(w, MAKELPARAM(3, 3)), 1) << "no selection";
    SendMessageA(w, EM_SETSEL, 0, 3);
    RECT r{};
    GetClientRect(w, &r);
    // The point is two pixels inside the right edge of a field 20 columns wide, far beyond the
    // three selected characters. An answer of 1 means that no drag began.
    EXPECT_EQ(wc_drag_start(w, MAKELPARAM(r.right - 2, 3)), 1) << "a press beyond the selected characters";
    EXPECT_EQ(mw_context().drag_source, nullptr);
}

}  // namespace

namespace {

// Copies the text with its terminator, so the block is one byte longer than the text. The caller
// takes over the handle.
HGLOBAL drop_text_block(const std::string& text) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    return memory;
}

// A data object offering text in global memory, held with one reference.
MwDataObject* drop_text_object(const std::string& text) {
    // Zeroed, so pUnkForRelease is null: whoever releases the medium frees the memory itself.
    STGMEDIUM m{};
    m.tymed = TYMED_HGLOBAL;
    m.hGlobal = drop_text_block(text);
    MwDataObject* data =
        MwDataObject::create({FORMATETC{CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}}, {m});
    // The count becomes one here, so the caller owes exactly one Release.
    data->AddRef();
    return data;
}

// COM has no call that only reads the count, so a reference is added and given back at once;
// Release returns what remains. This is useful for checks in tests only.
ULONG ref_count_of(IUnknown* object) {
    object->AddRef();
    return object->Release();
}

// The drop target over two fields, "open" and "shut" (its first occurrence
// protected against entry): the effect it shows for each drag state, and
// a drop that lands on the spot where the drag began is refused.
TEST_F(DriverClipboard, TheDropTargetShowsTheEffectTheFieldUnderThePointerAllows) {
    ScreenRecord* s = push(ScreenBuilder("drops").field("open", 1, 1, 10).field("shut", 3, 1, 10).protect(
        PROT_EPROTECT));
    PiForm* form = open(s);
    HWND open_widget = widget_of(s, 1);
    HWND shut_widget = widget_of(s, 2);
    ASSERT_NE(open_widget, nullptr);
    ASSERT_NE(shut_widget, nullptr);
    WcDropTarget* target = WcDropTarget::create();
    target->AddRef();
    MwDataObject* data = drop_text_object("xy");
    struct Case {
        const char* what;
        HWND over;
        DWORD keys;
        DWORD allowed;
        DWORD want;
    };
    // Each row gives the keys held, the effects the source allows and the one the target must
    // choose. A move is preferred, the control key asks for a copy, and nothing is offered if
    // neither is allowed or the field refuses entry.
    const Case cases[] = {
        {"copy or move allowed: move", open_widget, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"control held: copy", open_widget, MK_CONTROL, DROPEFFECT_COPY | DROPEFFECT_MOVE, DROPEFFECT_COPY},
        {"move not allowed: copy", open_widget, 0, DROPEFFECT_COPY, DROPEFFECT_COPY},
        {"move only: move", open_widget, 0, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
        {"only a link allowed: none", open_widget, 0, DROPEFFECT_LINK, DROPEFFECT_NONE},
        {"over a field protected against entry: none", shut_widget, 0, DROPEFFECT_COPY | DROPEFFECT_MOVE,
         DROPEFFECT_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The field under the pointer is taken from the hover window. The point is 0, 0 in every
        // case, so it cannot be what tells the two fields apart.
        mw_hover_window_set(c.over);
        DWORD effect = c.allowed;
        EXPECT_EQ(target->DragEnter(data, c.keys, POINTL{0, 0}, &effect), S_OK);
        EXPECT_EQ(effect, c.want);
        // The effect is both input and output: the call before replaced the allowed set with its
        // choice, so it has to be filled again.
        effect = c.allowed;
        EXPECT_EQ(target->DragOver(c.keys, POINTL{0, 0}, &effect), S_OK);
        EXPECT_EQ(effect, c.want);
    }
    // The target holds the data object of the drag over it until it leaves.
    EXPECT_EQ(ref_count_of(data), 2u);
    // The six cases each entered without leaving, yet only one extra reference was held, so
    // entering again has to let go of the object held before.
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(ref_count_of(data), 1u);
    mw_hover_window_set(open_widget);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The call still succeeds after the drag has left; the refusal shows in the effect alone.
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);  // no drag over it now
    // A drop within the move threshold of the drag's start does nothing.
    // The drops find the field under the point: the form is shown, the other
    // field's widget hidden.
    show_widget(form, open_widget);
    ShowWindow(shut_widget, SW_HIDE);
    RECT r{};
    GetWindowRect(open_widget, &r);
    // Plays the part of a drag that began two pixels inside the open field; the distances below
    // are measured from this point.
    mw_context().drag_x = r.left + 2;
    mw_context().drag_y = r.top + 2;
    mw_context().drag_moved = 0;
    // The layer's start-up reads "MoveThreshold" (10 by default) through op 10.
    mw_context().move_threshold = 10;
    const int threshold = 10;
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // Exactly 10 pixels from the start. The threshold has to be exceeded, so this does not count
    // as motion yet.
    EXPECT_EQ(target->DragEnter(data, 0, POINTL{r.left + 2 + threshold, r.top + 2}, &effect), S_OK);
    EXPECT_EQ(mw_context().drag_moved, 0);
    // Emptied so that the count after the refused drop shows only what that drop queued.
    pi_inputq_clear();
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, POINTL{r.left + 2 + threshold, r.top + 2}, &effect), E_FAIL);
    // A refused drop must give up the data object too, or the reference taken on entering would
    // stay behind.
    EXPECT_EQ(ref_count_of(data), 1u);
    EXPECT_EQ(pi_inputq_count(), 0);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // A drop without a data object fails even this far from the start, and its effect is set to
    // none.
    EXPECT_EQ(target->Drop(nullptr, 0, POINTL{r.left + 40, r.top + 2}, &effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // Moved away: the motion is noted once, and the drop pastes the text
    // where it lands, as typed keys.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // One pixel more than before, 11 from the start, is enough to set the flag.
    EXPECT_EQ(target->DragOver(0, POINTL{r.left + 3 + threshold, r.top + 2}, &effect), S_OK);
    EXPECT_EQ(mw_context().drag_moved, 1);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(target->Drop(data, 0, POINTL{r.left + 3 + threshold, r.top + 2}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_MOVE);
    std::vector<int> codes;
    while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
    // The two characters are looked for anywhere in the queue, because other key codes may stand
    // around them.
    EXPECT_NE(std::find(codes.begin(), codes.end(), 'x'), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), 'y'), codes.end());
    EXPECT_EQ(ref_count_of(data), 1u);  // the medium asked for was released
    // Only the drop target's own interfaces.
    void* out = nullptr;
    EXPECT_EQ(target->QueryInterface(IID_IDropTarget, &out), S_OK);
    // Compared as an IDropTarget pointer, since the address of a base interface can differ from
    // that of the object.
    EXPECT_EQ(out, static_cast<void*>(static_cast<IDropTarget*>(target)));
    // Gives back the reference that the successful QueryInterface added.
    target->Release();
    // Starts as a non-null value, so the null expected below proves that the failed call cleared
    // it.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(target->QueryInterface(IID_IDataObject, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    data->Release();
    // The reference taken after creation is the last one left, so the count has to reach zero
    // here.
    EXPECT_EQ(target->Release(), 0u);
    // The hover window is kept outside this test and would otherwise still name a widget of its
    // form.
    mw_hover_window_set(nullptr);
}

}  // namespace
