// In-field editing and selections: the fake driver keeps the selection of
// each widget and the clipboard (support/fakepiedit.h); the edits are read
// back from the words they leave in the input queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interaction/editmask.h"
#include "interaction/keysource.h"
#include "interaction/wordwrap.h"
#include "pi/picaret.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piedit.h"
#include "pi/pievents.h"
#include "pi/piflush.h"
#include "pi/piglobals.h"
#include "pi/piqueue.h"
#include "pi/xifield.h"
#include "screens/screenrec.h"
#include "sm_checks.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_keys.h"
#include "sm_wrap.h"
#include "support/fakepiedit.h"
#include "support/piarray_fixture.h"

namespace {

using ost_test::FakePiCall;
using ost_test::FakeSelection;
using ost_test::ScreenBuilder;

// The edit byte of a field with an edit mask.
constexpr uint8_t kEditMask = 7;

// Words of a go-to-field packet for the screen's window (id below 65536).
std::vector<int> gofield(const ScreenRecord* s, int field, int occurrence, int offset) {
    // The window id takes two words, the upper half first, so an id below 65536 leaves a 0 there.
    // Fields count from 1 in the packet. Occurrence 0 is used where the field number alone names
    // the place, and lists count their occurrences from 1.
    return {PI_EV_GOFIELD, 0, static_cast<int>(s->window_id), field, occurrence, offset};
}

std::vector<int> concat(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The edits push words into the input queue and nothing here processes them. A test therefore
// compares the queued words, and the cursor and the text stay as they were unless the function
// under test changes them directly.
class PiEditTest : public ost_test::PiArrayFixture {
protected:
    ost_test::FakePiEdit edit{fake};

    // The input queue and the keep-selection flag outlive a test. The queue is emptied on both
    // sides of it, and the flag is saved here and put back in TearDown.
    void SetUp() override {
        pi_inputq_clear();
        keep_ = pi_caret_keep_selection();
    }
    void TearDown() override {
        pi_inputq_clear();
        pi_caret_set_keep_selection(keep_);
        PiArrayFixture::TearDown();
    }

    // Opens the screen and makes the widgets of its fields.
    void show(const ScreenBuilder& b) {
        open(b);
        // Widgets are made once per field, from its first element and for all its elements
        // together. A field that already has its array is passed over, so it is not made twice.
        // The loop ends at the first number without an element.
        for (int n = 1; ElementRecord* e = element(n); ++n)
            if (xi_elem_index(e) == 1 && pi_field_array(e->field) == nullptr) make(n, xi_field_num_elems(e->field));
    }
    // The numbers count elements, not fields: behind a single field and an array of three, the
    // next field is number 5. display gives the display of that very element, while first_display
    // goes through its field to the first element, where the widget of a whole array is found.
    PiFieldDisplay* display(int field_number) { return pi_elem_display(element(field_number)); }
    PiFieldDisplay* first_display(int field_number) { return pi_elem_display(xi_field_elem(field(field_number), 1)); }

    // Reading empties the queue, so a second call gives only what was pushed since. Some tests
    // call it just to drop old words.
    static std::vector<int> queued() {
        std::vector<int> words;
        while (pi_inputq_count() > 0) words.push_back(pi_inputq_pop());
        return words;
    }
    // Fills the input queue up to a limit; the number of words it holds.
    static int fill_queue() {
        // The capacity is capped at its present size, or at 256 if none is set up yet. Without a
        // cap a push need not be refused, and the loop below depends on a refusal to end. The
        // caller lifts the cap again with -1.
        pi_inputq_limit_capacity(pi_globals().input_queue->capacity > 0 ? pi_globals().input_queue->capacity : 256);
        while (pi_inputq_push('q') == 0) {
        }
        return pi_inputq_count();
    }
    std::vector<FakePiCall> sent(int op) const { return fake.calls_of(op); }

    int keep_ = 0;
};

// ---- Paste ----------------------------------------------------------------------------------

TEST_F(PiEditTest, PasteIntoAScrollingArrayTypesOneLinePerOccurrence) {
    // pi_edit_paste takes the field's index from 0, so 0 is field 1, and then the source: 1 for
    // the clipboard, 2 for dragged text.
    show(ScreenBuilder("paste").field("f", 2, 2, 8).array(3).scrolling(10));
    edit.clipboard = "x\ny\nz";
    EXPECT_EQ(pi_edit_paste(0, 1), 0);
    // Two line breaks give two steps to the next occurrence, and no step follows the last line.
    // The whole paste is enclosed by one block begin and one block end.
    EXPECT_EQ(queued(), (std::vector<int>{PI_EV_BLOCK_BEGIN, 'x', PI_EV_NEXT_OCCURRENCE, 'y', PI_EV_NEXT_OCCURRENCE,
                                          'z', PI_EV_BLOCK_END}));
    // The driver lends the text, so each paste has to give it back exactly once.
    EXPECT_EQ(edit.texts_out, 0);
    EXPECT_EQ(sent(PI_OP_CLIP_READ_FREE).size(), 1u);
}

// In a wrapped field each line break becomes a WNL key in place of a step to the next occurrence.
// Text that ends in a line break gets two WNL at its end, not one.
TEST_F(PiEditTest, PasteIntoAWordWrappedFieldJoinsLinesWithNewLineKeys) {
    struct Case {
        const char* text;
        std::vector<int> typed;
    };
    const Case cases[] = {
        {"x\ny\nz", {'x', WNL, 'y', WNL, 'z'}},
        {"x\ny\nz\n", {'x', WNL, 'y', WNL, 'z', WNL, WNL}},
    };
    show(ScreenBuilder("wrap").field("memo", 2, 2, 10).array(3).wordwrap());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        edit.clipboard = c.text;
        EXPECT_EQ(pi_edit_paste(0, 1), 0);
        std::vector<int> want{PI_EV_BLOCK_BEGIN};
        want.insert(want.end(), c.typed.begin(), c.typed.end());
        want.push_back(PI_EV_BLOCK_END);
        EXPECT_EQ(queued(), want);
    }
}

TEST_F(PiEditTest, DraggedTextComesThroughTheDropOperations) {
    show(ScreenBuilder("drop").field("f", 2, 2, 8));
    edit.dragged = "ab";
    EXPECT_EQ(pi_edit_paste(0, 2), 0);
    EXPECT_EQ(queued(), (std::vector<int>{PI_EV_BLOCK_BEGIN, 'a', 'b', PI_EV_BLOCK_END}));
    // Only the drop operations may appear, the read before the release. The clipboard read is in
    // the filter so that a call to it would show up as an extra entry.
    EXPECT_EQ(fake.ops({PI_OP_CLIP_READ, PI_OP_DROP_TEXT, PI_OP_DROP_TEXT_FREE}),
              (std::vector<int>{PI_OP_DROP_TEXT, PI_OP_DROP_TEXT_FREE}));
}

TEST_F(PiEditTest, PasteWithoutTextOrWhenTheQueueIsFullTypesNothing) {
    show(ScreenBuilder("paste").field("f", 2, 2, 8));
    edit.clipboard = "abc";
    edit.refuse_paste = true;
    EXPECT_EQ(pi_edit_paste(0, 1), PI_EDIT_DRIVER_FAILED);
    EXPECT_EQ(queued(), std::vector<int>{});

    edit.refuse_paste = false;
    // A full queue is not reported: the paste answers 0 just as when it works. The count and the
    // last word show that not even the block begin got in.
    const int full = fill_queue();
    EXPECT_EQ(pi_edit_paste(0, 1), 0);
    // The cap is lifted before the checks, so that it does not stay behind for later tests if one
    // of them fails.
    pi_inputq_limit_capacity(-1);
    EXPECT_EQ(pi_inputq_count(), full);
    EXPECT_EQ(pi_inputq_last(), 'q');
    EXPECT_EQ(edit.texts_out, 0);  // the text is handed back all the same
}

TEST_F(PiEditTest, PasteReplacesTheSelectionFirst) {
    show(ScreenBuilder("paste").field("f", 2, 2, 8).value(1, "abcdef"));
    // A selection reads start occurrence, start position, end occurrence, end position, with
    // occurrences from 0 and the end not included. Positions 1 to 3 of "abcdef" are thus "bc",
    // which takes two delete keys. They come before the pasted block, so that Z lands where "bc"
    // was.
    edit.select(display(1), {0, 1, 0, 3});
    edit.clipboard = "Z";
    EXPECT_EQ(pi_edit_paste(0, 1), 0);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 0, 1), {DELE, DELE, PI_EV_BLOCK_BEGIN, 'Z', PI_EV_BLOCK_END}}));
    EXPECT_EQ(edit.selection(display(1)), nullptr);
}

// ---- Delete, clear, copy and cut ------------------------------------------------------------

TEST_F(PiEditTest, DeleteOfMaskPunctuationOnlyPushesNoKeyButCollapsesTheSelection) {
    char pairs[256];
    // The compiled mask is passed by its returned length and not as a terminated string.
    const int pairs_length = mask_compile(pairs, "\\9\\9-\\9");
    ASSERT_GT(pairs_length, 0);
    show(ScreenBuilder("mask")
             .field("n", 2, 2, 4).edit(kEditMask).protect(PROT_RTJUST)
             .attr(MASK_ATTR, std::string(pairs, static_cast<size_t>(pairs_length))));
    ASSERT_NE(xi_elem_is_right_justified(element(1)), 0);
    // The selection covers position 2 alone, the mask's "-". There is nothing to delete there, so
    // no key is pushed, yet the answer is 1 because the selection was dealt with. It is collapsed
    // by a single driver call.
    edit.select(display(1), {0, 2, 0, 3});
    EXPECT_EQ(pi_edit_delete(0, 0), 1);
    EXPECT_EQ(queued(), std::vector<int>{});
    EXPECT_EQ(sent(PI_OP_SELECTION_COLLAPSE).size(), 1u);
    EXPECT_EQ(edit.selection(display(1)), nullptr);
}

TEST_F(PiEditTest, DeleteGoesToTheStartAndPushesOneDeleteKeyPerCharacter) {
    show(ScreenBuilder("del").field("f", 2, 2, 8).value(1, "abcdef"));
    // Positions 2 to 5 give 5 - 2 = 3 delete keys. All are typed at the start, as each one draws
    // the rest of the text up to the cursor.
    edit.select(display(1), {0, 2, 0, 5});
    EXPECT_EQ(pi_edit_delete(0, 0), 1);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 0, 2), {DELE, DELE, DELE}}));
}

TEST_F(PiEditTest, TheKeyBeingProcessedIsAbsorbedOrQueuedAgain) {
    struct Case {
        int key;
        int result;
        std::vector<int> tail;
    };
    // Key 0 means that no key is being processed, and the answer is 1; with a key it is 2. A
    // backspace or delete key has done its work once the selection is gone, while any other key
    // has to act after the deletion and is therefore queued behind it.
    const Case cases[] = {{0, 1, {}}, {BKSP, 2, {}}, {DELE, 2, {}}, {'q', 2, {'q'}}};
    show(ScreenBuilder("del").field("f", 2, 2, 8).value(1, "abcdef"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The selection is set again in each round, because the deletion before has collapsed it.
        // It holds one character, so each round expects exactly one delete key.
        edit.select(display(1), {0, 0, 0, 1});
        EXPECT_EQ(pi_edit_delete(0, c.key), c.result);
        EXPECT_EQ(queued(), concat({gofield(screen, 1, 0, 0), {DELE}, c.tail}));
    }
    // Without a selection the key is left to the screen manager.
    EXPECT_EQ(pi_edit_delete(0, 'q'), 0);
    EXPECT_EQ(queued(), std::vector<int>{});
}

TEST_F(PiEditTest, DeleteAcrossOccurrencesOfAListErasesTheWholeOnesAndReturns) {
    show(ScreenBuilder("list").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "abcd").value(2, "efgh").value(3, "ijkl"));
    // The selection runs from position 2 of the first occurrence to position 1 of the third. The
    // first loses 4 - 2 = 2 characters, the second is erased whole with one FERA and the third
    // loses 1. The last packet returns to the start. Selections count occurrences from 0 and the
    // packets from 1.
    edit.select(first_display(1), {0, 2, 2, 1});
    EXPECT_EQ(pi_edit_delete(0, 0), 1);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 1, 2), {DELE, DELE}, gofield(screen, 1, 2, 0), {FERA},
                                gofield(screen, 1, 3, 0), {DELE}, gofield(screen, 1, 1, 2)}));
}

TEST_F(PiEditTest, ClearTypesBlanksInAnOvertypeBlockAndPutsTheCursorBack) {
    show(ScreenBuilder("clear").field("f", 2, 2, 8).value(1, "abcdef"));
    // The cursor is placed outside the selection at 5, so that the packet which returns to it can
    // be told from the one that goes to the start at 1.
    ASSERT_EQ(sm_o_off_gofield(1, 0, 5), 0);
    edit.select(display(1), {0, 1, 0, 4});
    EXPECT_EQ(pi_edit_clear(0), 0);
    // Three blanks replace positions 1 to 4. They are typed in overtype mode because in insert
    // mode they would push the rest of the text to the right and leave the old characters
    // standing.
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 0, 1), {PI_EV_OVERTYPE_MODE, ' ', ' ', ' ', PI_EV_BLOCK_END},
                                gofield(screen, 1, 0, 5)}));
    EXPECT_EQ(edit.selection(display(1)), nullptr);
    EXPECT_EQ(pi_edit_clear(0), PI_EDIT_NO_SELECTION);
}

TEST_F(PiEditTest, CopyAndCut) {
    show(ScreenBuilder("copy").field("f", 2, 2, 8).value(1, "abcdef"));
    EXPECT_EQ(pi_edit_copy(0), PI_EDIT_NO_SELECTION);
    edit.select(display(1), {0, 1, 0, 3});
    EXPECT_EQ(pi_edit_copy(0), 0);
    EXPECT_EQ(edit.copies, (std::vector<FakeSelection>{{0, 1, 0, 3}}));
    EXPECT_EQ(edit.copied, std::vector<std::string>{"bc"});

    // A refused copy deletes nothing.
    edit.refuse_copy = true;
    EXPECT_EQ(pi_edit_cut(0), -1);
    EXPECT_EQ(queued(), std::vector<int>{});
    // The selection survives a refused copy, and the successful cut below works on it without
    // selecting again.
    ASSERT_NE(edit.selection(display(1)), nullptr);

    edit.refuse_copy = false;
    EXPECT_EQ(pi_edit_cut(0), 0);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 0, 1), {DELE, DELE}}));
    // Index 5 names no field of this screen, which is told apart from a field without a selection.
    EXPECT_EQ(pi_edit_copy(5), PI_EDIT_NO_DISPLAY);
}

// The driver copies what the block names: the element's own text, the
// occurrences of a widget showing the whole array, or text offsets.
TEST_F(PiEditTest, CopyHandsTheDriverTheSelectedText) {
    show(ScreenBuilder("copy")
             .field("f", 2, 2, 8).value(1, "abcdef")
             .field("l", 4, 2, 6).array(3).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "abcd").value(2, "efgh").value(3, "ijkl")
             .field("memo", 8, 2, 20).array(2).wordwrap());
    // The fields before it have one and three elements, so the wrapped field is number 5.
    WrapBuffer* buffer = ww_buffer_of(field(5));
    const std::string memo = "alpha beta gamma";
    // The store call reads or writes through the same pointer depending on its operation, hence
    // the cast on text that is only read here. The reflow after it breaks the new text into lines.
    ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(memo.data()), static_cast<int>(memo.size()), 0);
    ww_reflow_all(buffer);
    struct Case {
        const char* what;
        int field_number;
        FakeSelection range;
        const char* text;
    };
    // A wrapped field uses the last two numbers of a selection, offsets into its whole text: 6 to
    // 10 of "alpha beta gamma" is "beta". The list case takes the rest of the first row, the whole
    // second row and one character of the third, with line breaks between them.
    const Case cases[] = {
        {"within a field", 1, {0, 1, 0, 3}, "bc"},
        {"across the occurrences of a list", 2, {0, 2, 2, 1}, "cd\nefgh\ni"},
        {"text offsets of a word-wrapped field", 5, {0, 0, 0, 0, 6, 10}, "beta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.copied.clear();
        PiFieldDisplay* d = first_display(c.field_number);
        edit.select(d, c.range);
        EXPECT_EQ(pi_edit_copy(c.field_number - 1), 0);
        EXPECT_EQ(edit.copied, std::vector<std::string>{c.text});
        edit.deselect(d);
    }
}

// Deleting a selection of a word-wrapped field deletes that part of its text
// at once, whether the driver gives it as text offsets or as lines and
// columns across lines; the lines are broken again.
TEST_F(PiEditTest, DeletingASelectionOfAWordWrappedFieldDeletesThatText) {
    struct Case {
        const char* what;
        FakeSelection range;
        const char* want;
    };
    const Case cases[] = {
        {"by text offsets", {0, 0, 0, 0, 6, 11}, "alpha gamma delta"},
        {"by lines and columns, across lines", {0, 6, 1, 6}, "alpha delta"},
    };
    show(ScreenBuilder("memo").field("memo", 2, 2, 12).array(3).wordwrap());
    WrapBuffer* buffer = ww_buffer_of(field(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string memo = "alpha beta gamma delta";
        // The same field serves both cases, so its whole text is deleted before the original is
        // inserted again.
        ww_store_call(buffer, WRAP_DELETE, nullptr, ww_text_length(buffer), 0);
        ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(memo.data()), static_cast<int>(memo.size()), 0);
        ww_reflow_all(buffer);
        edit.select(display(1), c.range);
        pi_edit_delete(0, 0);
        char text[64] = "";
        // The text is read back as one string, so the check does not depend on where the lines
        // were broken again.
        EXPECT_EQ(sm_gwrap(text, 1, sizeof text), static_cast<int>(std::strlen(c.want)));
        EXPECT_STREQ(text, c.want);
        edit.deselect(display(1));
    }
}

// A selection question that finds none sends the form's pending updates, so
// that a selection set next applies to the text the screen manager holds;
// the questions asked on every typed key leave them for the sync, and one
// that finds a selection leaves them too.
TEST_F(PiEditTest, AQuestionFindingNoSelectionSendsThePendingUpdates) {
    show(ScreenBuilder("two").field("first", 2, 2, 10).value(1, "first").field("second", 4, 2, 10)
             .value(1, "hello"));
    struct Case {
        const char* what;
        bool sends;
        int (*ask)(ScreenRecord* screen, ElementRecord* element);
    };
    // The edit functions take the field's index, so the second field is 1 for them, while the
    // control operation for the selection length takes its number, 2.
    const Case cases[] = {
        {"the delete command", true, [](ScreenRecord*, ElementRecord*) { return pi_edit_delete(1, 0); }},
        {"whether the field has a selection", true,
         [](ScreenRecord* s, ElementRecord*) { return pi_edit_has_selection(1, s); }},
        {"a selection key", true, [](ScreenRecord*, ElementRecord* e) { return pi_edit_selection_key(EXTR, e); }},
        {"the selection length asked on a typed key (2561)", false,
         [](ScreenRecord*, ElementRecord*) {
             int start = 0;
             return pi_control_dispatch(PI_CTL_EDIT_SINGLE_SELECTION, 2, &start);
         }},
        {"a typed character offered (2560)", false,
         [](ScreenRecord*, ElementRecord* e) { return pi_control_dispatch(PI_CTL_EDIT_DELETE, 'q', e); }},
    };
    // The decoder notes which display a text call is for, so the test can tell that the pending
    // update of the second field was sent and not some other text.
    fake.decoder(PI_OP_WIDGET_TEXT, [](FakePiCall& call) {
        call.object = static_cast<const PiWidgetText*>(call.data)->display;
    });
    PiFieldDisplay* second = display(2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool selected : {false, true}) {
            SCOPED_TRACE(selected ? "with a selection" : "without one");
            // Every round starts with exactly one pending text. The log is cleared after the
            // selection is set up, so only what the question itself sends is counted.
            ASSERT_EQ(pi_display_queue_text(second, 1), 0);
            if (selected) edit.select(second, {0, 1, 0, 2});
            fake.clear_log();
            c.ask(screen, element(2));
            const std::vector<FakePiCall> texts = sent(PI_OP_WIDGET_TEXT);
            // One text goes out only if the question is of the sending sort and finds no
            // selection. In the other three combinations it has to stay pending.
            EXPECT_EQ(texts.size(), c.sends && !selected ? 1u : 0u);
            if (!texts.empty()) {
                EXPECT_EQ(texts[0].object, second);
            }
            // This sends what the question left pending, so that it cannot be counted in the next
            // round.
            pi_form_flush_updates(&form);
            edit.deselect(second);
            pi_inputq_clear();
        }
    }
}

// The screen manager names the field by its number (index plus 1) and reads
// any answer but -1 as a selection in one occurrence starting where the first
// word says.
TEST_F(PiEditTest, TheSelectionLengthIsAnsweredByFieldNumber) {
    show(ScreenBuilder("two")
             .field("f", 2, 2, 8).value(1, "abcdef")
             .field("l", 4, 2, 6).array(3).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "abcd").value(2, "efgh"));
    struct Case {
        const char* what;
        int selected_field;
        FakeSelection range;
        int asked;
        int length;
        int start;
    };
    // The length is end minus start: 4 - 1 = 3 and 3 - 1 = 2. A selection across occurrences, one
    // in another field and none at all are all answered with -1.
    const Case cases[] = {
        {"a selection of the field asked", 1, {0, 1, 0, 4}, 1, 3, 1},
        {"one in one occurrence of a list", 2, {0, 1, 0, 3}, 2, 2, 1},
        {"one across occurrences", 2, {0, 1, 1, 2}, 2, -1, -5},
        {"one of another field", 1, {0, 1, 0, 4}, 2, -1, -5},
        {"none", 0, {}, 1, -1, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.selected_field != 0) edit.select(first_display(c.selected_field), c.range);
        // The value -5 is a marker that no selection start can have. It shows that an answer of -1
        // leaves the caller's word untouched.
        int start = -5;
        EXPECT_EQ(pi_control_dispatch(PI_CTL_EDIT_SINGLE_SELECTION, c.asked, &start), c.length);
        EXPECT_EQ(start, c.start);
        // Clearing by number takes only that field's selection.
        EXPECT_EQ(pi_control_dispatch(PI_CTL_EDIT_DESELECT, c.asked, nullptr), 0);
        EXPECT_EQ(edit.selection(first_display(c.asked)), nullptr);
        // With the selection in field 1 and field 2 asked, clearing field 2 must not touch the
        // selection of field 1.
        if (c.selected_field != 0 && c.selected_field != c.asked) {
            EXPECT_NE(edit.selection(first_display(c.selected_field)), nullptr);
        }
        edit.deselect(first_display(1));
        edit.deselect(first_display(2));
    }
}

// ---- Whole-field selection ------------------------------------------------------------------

TEST_F(PiEditTest, SelectAllOfAFieldSelectsItsTextAndGoesToItsEnd) {
    show(ScreenBuilder("all").field("f", 2, 2, 8).value(1, "abc"));
    EXPECT_EQ(pi_edit_select_all(0), 0);
    ASSERT_NE(edit.selection(display(1)), nullptr);
    EXPECT_EQ(*edit.selection(display(1)), (FakeSelection{0, 0, 0, 3}));
    // The flag is already set while the move to the end of the text is still waiting in the queue.
    EXPECT_EQ(pi_caret_keep_selection(), 1);
    EXPECT_EQ(queued(), gofield(screen, 1, 0, 3));
}

TEST_F(PiEditTest, SelectAllOfARightJustifiedFieldRunsFromItsTextToItsLastPosition) {
    show(ScreenBuilder("all").field("f", 2, 2, 8).protect(PROT_RTJUST).value(1, "abc"));
    ASSERT_NE(xi_elem_is_right_justified(element(1)), 0);
    EXPECT_EQ(pi_edit_select_all(0), 0);
    ASSERT_NE(edit.selection(display(1)), nullptr);
    // In a field of length 8 the three characters of "abc" stand at the right, so the selection
    // starts at 8 - 3 = 5 and ends at 8.
    EXPECT_EQ(*edit.selection(display(1)), (FakeSelection{0, 5, 0, 8}));
    EXPECT_EQ(queued(), gofield(screen, 1, 0, 8));
}

TEST_F(PiEditTest, SelectAllOfAWordWrappedFieldSelectsItsWholeTextByOffsets) {
    show(ScreenBuilder("wrap").field("memo", 2, 2, 20).array(3).wordwrap());
    WrapBuffer* buffer = ww_buffer_of(field(1));
    const std::string text = "alpha beta";
    ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
    ww_reflow_all(buffer);
    // The argument is an element's index. Although the second line is asked, the selection is
    // found on the display of the first element and covers offsets 0 to 10, the length of "alpha
    // beta".
    EXPECT_EQ(pi_edit_select_all(1), 0);  // from the field's second line
    ASSERT_NE(edit.selection(first_display(1)), nullptr);
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{0, 0, 0, 0, 0, 10}));
    EXPECT_EQ(pi_caret_keep_selection(), 1);
}

// A multi-line text of a field without word wrap shows its occurrences as
// lines: the whole field asked for is the text of the element's own line.
TEST_F(PiEditTest, SelectAllOfALineOfAMultiLineTextSelectsThatLine) {
    show(ScreenBuilder("lines").field("l", 2, 2, 8).array(3).value(1, "ab").value(2, "cdef"));
    // The kind is set by hand on displays that were made as ordinary text widgets, because only
    // the choice made by kind is tested here.
    for (int n = 1; n <= 3; ++n) display(n)->kind = PI_WK_MULTILINE_TEXT;
    EXPECT_EQ(pi_edit_select_all(1), 0);
    ASSERT_NE(edit.selection(first_display(1)), nullptr);
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{1, 0, 1, 4}));
    EXPECT_EQ(queued(), gofield(screen, 2, 0, 4));
}

TEST_F(PiEditTest, SelectAllOfAListRunsToTheLastOccurrenceHoldingData) {
    show(ScreenBuilder("all").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "ab").value(2, "cde"));
    EXPECT_EQ(pi_edit_select_all(0), 0);
    ASSERT_NE(edit.selection(first_display(1)), nullptr);
    // The selection ends in occurrence 1, counted from 0, at the length of "cde". The two empty
    // rows below it are left out although they are on screen.
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{0, 0, 1, 3}));
}

TEST_F(PiEditTest, SelectAllOfAnEmptyListSelectsNothing) {
    show(ScreenBuilder("all").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10));
    // Both values of the flag are tried, because a single one could not tell a flag left alone
    // from one that is set or cleared every time.
    for (int keep : {0, 1}) {
        pi_caret_set_keep_selection(keep);
        EXPECT_EQ(pi_edit_select_all(0), 0);
        EXPECT_TRUE(sent(PI_OP_SELECTION_SET).empty());
        EXPECT_EQ(pi_caret_keep_selection(), keep);
    }
}

// The same for a scrolling array of text fields, one widget per occurrence.
TEST_F(PiEditTest, SelectAllOfAnEmptyScrollingArraySelectsNothing) {
    show(ScreenBuilder("all").field("f", 2, 2, 8).array(3).scrolling(10));
    for (int keep : {0, 1}) {
        pi_caret_set_keep_selection(keep);
        EXPECT_EQ(pi_edit_select_all(0), 0);
        EXPECT_TRUE(sent(PI_OP_SELECTION_SET).empty());
        EXPECT_EQ(pi_caret_keep_selection(), keep);
        // Without data there is also no cursor move: the queue stays empty.
        EXPECT_EQ(queued(), std::vector<int>{});
    }
}

// ---- Selection keys -------------------------------------------------------------------------

TEST_F(PiEditTest, SelectWordOnABlankTakesTheWordBeforeIt) {
    show(ScreenBuilder("word").field("f", 2, 2, 20).value(1, "alpha  beta"));
    // Positions 5 and 6 of "alpha  beta" are blanks. From the second blank the search goes back
    // past the first and takes "alpha", 0 to 5, without the blanks.
    ASSERT_EQ(sm_o_off_gofield(1, 0, 6), 0);
    EXPECT_EQ(pi_edit_selection_key(SLWRD, element(1)), 1);
    ASSERT_NE(edit.selection(display(1)), nullptr);
    EXPECT_EQ(*edit.selection(display(1)), (FakeSelection{0, 0, 0, 5}));
    EXPECT_EQ(pi_caret_keep_selection(), 1);
}

TEST_F(PiEditTest, SelectWordTakesTheWordTheCursorIsIn) {
    struct Case {
        int cursor;
        FakeSelection word;
    };
    const Case cases[] = {
        {0, {0, 0, 0, 5}},    // on the first letter of the text
        {3, {0, 0, 0, 5}},    // inside a word
        {7, {0, 7, 0, 11}},   // on the first letter of a word after blanks
        {9, {0, 7, 0, 11}},
        {11, {0, 7, 0, 11}},  // at the end of the text
    };
    show(ScreenBuilder("word").field("f", 2, 2, 20).value(1, "alpha  beta"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cursor);
        edit.deselect(display(1));
        ASSERT_EQ(sm_o_off_gofield(1, 0, c.cursor), 0);
        EXPECT_EQ(pi_edit_selection_key(SLWRD, element(1)), 1);
        ASSERT_NE(edit.selection(display(1)), nullptr);
        EXPECT_EQ(*edit.selection(display(1)), c.word);
    }
}

TEST_F(PiEditTest, SelectWordOnABlankOfAWrappedFieldRunsFromThatWordToTheCursor) {
    show(ScreenBuilder("wrap").field("memo", 2, 2, 20).array(3).wordwrap());
    WrapBuffer* buffer = ww_buffer_of(field(1));
    const std::string text = "alpha  beta";
    ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
    ww_reflow_all(buffer);
    ASSERT_EQ(sm_gofield(1), 0);
    // The cursor is on the second blank, as in the single-line test above, but the selection ends
    // at the cursor, 6, and not at the end of the word, 5.
    ww_goto_offset(buffer, 6);
    ASSERT_EQ(ww_cursor_offset(element(1)), 6);
    EXPECT_EQ(pi_edit_selection_key(SLWRD, element(1)), 1);
    ASSERT_NE(edit.selection(first_display(1)), nullptr);
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{0, 0, 0, 0, 0, 6}));
}

TEST_F(PiEditTest, ExtendingRightAtTheEndOfTheLastOccurrenceChangesNothing) {
    show(ScreenBuilder("list").field("l", 2, 2, 6).array(3).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "ab").value(2, "cd"));
    // The cursor is behind the last character of the last occurrence with data, so there is
    // nowhere to extend to. The key is still consumed and answers 1, but no new selection is sent
    // to the driver.
    ASSERT_EQ(sm_o_off_gofield(1, 2, 2), 0);
    edit.select(first_display(1), {0, 1, 1, 2});
    EXPECT_EQ(pi_edit_selection_key(EXTR, xi_screen_cur_elem()), 1);
    EXPECT_TRUE(sent(PI_OP_SELECTION_SET).empty());
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{0, 1, 1, 2}));
}

TEST_F(PiEditTest, ExtensionKeysMoveTheEndAtTheCursor) {
    struct Case {
        int key;
        int cursor;
        FakeSelection before;
        FakeSelection after;
    };
    // The end of the selection at the cursor moves and the other end is the anchor. With 2 to 5
    // selected and the cursor at 2, a move to the end of the field keeps 5 and gives 5 to 11. A
    // "before" with equal start and end stands for no selection, and the cursor is then the
    // anchor.
    const Case cases[] = {
        {EXTR, 3, {0, 3, 0, 3}, {0, 3, 0, 4}},    // anchored at the cursor, grows right
        {EXTL, 3, {0, 3, 0, 3}, {0, 2, 0, 3}},    // grows left
        {EXTL, 5, {0, 2, 0, 5}, {0, 2, 0, 4}},    // the end at the cursor shrinks
        {EXTR, 2, {0, 2, 0, 5}, {0, 3, 0, 5}},    // the start at the cursor shrinks
        {EXTFE, 2, {0, 2, 0, 5}, {0, 5, 0, 11}},  // the start runs past the end
        {EXTWR, 0, {0, 0, 0, 0}, {0, 0, 0, 7}},
        {EXTLB, 4, {0, 4, 0, 4}, {0, 0, 0, 4}},
    };
    show(ScreenBuilder("ext").field("f", 2, 2, 20).value(1, "alpha  beta"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.cursor);
        ASSERT_EQ(sm_o_off_gofield(1, 0, c.cursor), 0);
        if (c.before.end > c.before.start) edit.select(display(1), c.before);
        else edit.deselect(display(1));
        EXPECT_EQ(pi_edit_selection_key(c.key, element(1)), 1);
        ASSERT_NE(edit.selection(display(1)), nullptr);
        const FakeSelection* s = edit.selection(display(1));
        // A selection may be held with its start behind its end, so both ends are put in order
        // before they are compared.
        EXPECT_EQ(std::min(s->start, s->end), c.after.start);
        EXPECT_EQ(std::max(s->start, s->end), c.after.end);
    }
}

TEST_F(PiEditTest, ExtensionKeysCrossTheOccurrencesOfAList) {
    struct Case {
        int key;
        int occurrence;  // the cursor, from 1
        int position;
        FakeSelection after;
    };
    // Occurrences "ab", "cde", "fg"; a page is three occurrences.
    const Case cases[] = {
        {EXTD, 1, 1, {0, 1, 1, 1}},
        {EXTU, 2, 1, {0, 1, 1, 1}},
        {EXTL, 2, 0, {0, 2, 1, 0}},   // to the end of the occurrence before
        {EXTR, 1, 2, {0, 2, 1, 0}},   // to the start of the next one
        {EXTWR, 1, 2, {0, 2, 1, 0}},
        {EXTLE, 1, 2, {0, 2, 1, 3}},  // at the line end: the end of the next one
        {EXTLB, 2, 0, {0, 0, 1, 0}},  // at the line start: the one before
        {EXTFB, 2, 1, {0, 0, 1, 1}},
        {EXTFE, 1, 1, {0, 1, 2, 2}},
        {EXTPD, 1, 1, {0, 1, 2, 1}},  // clamped to the last holding data
        {EXTPU, 3, 1, {0, 1, 2, 1}},
    };
    // A page down from occurrence 1 would reach 4, which holds no data, so it stops at 3. A page
    // up from 3 would reach 0 and stops at 1.
    show(ScreenBuilder("list").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "ab").value(2, "cde").value(3, "fg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.occurrence << "," << c.position);
        edit.deselect(first_display(1));
        // The cursor's occurrence counts from 1 and those of the selection from 0, so a cursor in
        // occurrence 2 is row 1 of the expected selection.
        ASSERT_EQ(sm_o_off_gofield(1, c.occurrence, c.position), 0);
        EXPECT_EQ(pi_edit_selection_key(c.key, xi_screen_cur_elem()), 1);
        ASSERT_NE(edit.selection(first_display(1)), nullptr);
        EXPECT_EQ(*edit.selection(first_display(1)), c.after);
    }
}

TEST_F(PiEditTest, AMovementKeyCollapsesTheSelectionConsumingOnlyLeftAndRight) {
    struct Case {
        int key;
        int consumed;
        int cursor;
    };
    // Keys towards the beginning put the cursor at the selection's start, 2, and keys towards the
    // end at its end, 5. Only the left and right arrows are used up by this; the others answer 0,
    // so that the screen manager still carries out their movement.
    const Case cases[] = {{LARR, 1, 2}, {RARR, 1, 5}, {UARR, 0, 2}, {DARR, 0, 5},
                          {LWRD, 0, 2}, {RWRD, 0, 5}, {BOLN, 0, 2}, {EOLN, 0, 5}};
    show(ScreenBuilder("move").field("f", 2, 2, 20).value(1, "alpha beta"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The cursor starts outside the selection, at 0, so that a 2 or 5 afterwards can only come
        // from the collapse.
        ASSERT_EQ(sm_o_off_gofield(1, 0, 0), 0);
        edit.select(display(1), {0, 2, 0, 5});
        EXPECT_EQ(pi_edit_selection_key(c.key, element(1)), c.consumed);
        EXPECT_EQ(edit.selection(display(1)), nullptr);
        EXPECT_EQ(xi_elem_cursor_position(element(1)), c.cursor);
    }
    // Without a selection a movement key is left to the screen manager.
    EXPECT_EQ(pi_edit_selection_key(LARR, element(1)), 0);
    EXPECT_EQ(pi_edit_selection_key(TAB, element(1)), 0);
}

// ---- Keys of word-wrapped fields ------------------------------------------------------------

class PiEditWrapTest : public PiEditTest {
protected:
    // This is null until show_text has opened a screen, so text() must not be called before it.
    WrapBuffer* buffer = nullptr;

    void show_text(const std::string& text) {
        show(ScreenBuilder("wrap").field("memo", 2, 2, 20).array(3).wordwrap());
        buffer = ww_buffer_of(field(1));
        ww_store_call(buffer, WRAP_INSERT, const_cast<char*>(text.data()), static_cast<int>(text.size()), 0);
        ww_reflow_all(buffer);
        // The wrap keys act at the cursor, so the cursor has to be in the field before a test
        // moves it by offset.
        ASSERT_EQ(sm_gofield(1), 0);
    }
    std::string text() const {
        // The string is sized from the buffer's own length, so no terminator is needed, and an
        // empty text is not read at all.
        const int length = ww_text_length(buffer);
        std::string out(static_cast<size_t>(std::max(length, 0)), '\0');
        if (length > 0) ww_store_call(buffer, WRAP_READ, out.data(), length, 0);
        return out;
    }
};

TEST_F(PiEditWrapTest, FieldEraseDeletesToTheEndOfTheVisualLine) {
    show_text("abcdefghijklmnop");
    ww_goto_offset(buffer, 3);
    edit.line_width = 6;
    EXPECT_EQ(pi_edit_wrap_key(FERA, element(1)), 1);
    EXPECT_EQ(text(), "abcghijklmnop");
    // The bounds of the line come from the driver, asked once with the cursor's offset, since only
    // the widget knows where it breaks its lines.
    const auto asked = sent(PI_OP_WRAP_LINE_BOUNDS);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].arg, 0);
    EXPECT_EQ(asked[0].values, (std::vector<int64_t>{3}));
}

TEST_F(PiEditWrapTest, DeleteLineTakesTheWholeVisualLine) {
    show_text("abcdefghijklmnop");
    ww_goto_offset(buffer, 8);
    edit.line_width = 6;
    EXPECT_EQ(pi_edit_wrap_key(DELL, element(1)), 1);
    EXPECT_EQ(text(), "abcdefmnop");
}

TEST_F(PiEditWrapTest, DownMovesByAVisualLineUnlessTheDriverRefuses) {
    show_text("abcdefghijklmnop");
    ww_goto_offset(buffer, 2);
    edit.line_width = 6;
    // One line of six characters takes the cursor from 2 to 8. When the driver refuses, the answer
    // 0 leaves the key to others and the cursor stays.
    EXPECT_EQ(pi_edit_wrap_key(DARR, element(1)), 1);
    EXPECT_EQ(ww_cursor_offset(element(1)), 8);
    edit.refuse_line_move = true;
    EXPECT_EQ(pi_edit_wrap_key(DARR, element(1)), 0);
    EXPECT_EQ(ww_cursor_offset(element(1)), 8);
}

TEST_F(PiEditWrapTest, ArrowsStepOneCharacterAndLineKeysGoToTheLineBounds) {
    show_text("abcdefghijklmnop");
    edit.line_width = 6;
    ww_goto_offset(buffer, 8);
    EXPECT_EQ(pi_edit_wrap_key(LARR, element(1)), 1);
    EXPECT_EQ(ww_cursor_offset(element(1)), 7);
    EXPECT_EQ(pi_edit_wrap_key(BOLN, element(1)), 1);
    EXPECT_EQ(ww_cursor_offset(element(1)), 6);
    EXPECT_EQ(pi_edit_wrap_key(EOLN, element(1)), 1);
    EXPECT_EQ(ww_cursor_offset(element(1)), 12);
    EXPECT_EQ(pi_edit_wrap_key(TAB, element(1)), 0);
}

TEST_F(PiEditWrapTest, ExtensionKeysMoveByTextOffsetsAndVisualLines) {
    struct Case {
        int key;
        int cursor;
        int wrap_start;
        int wrap_end;
    };
    // Visual lines of six characters: 0-6, 6-12, 12-16.
    const Case cases[] = {
        {EXTD, 2, 2, 8},
        {EXTU, 8, 2, 8},
        {EXTLE, 2, 2, 6},
        {EXTLB, 6, 0, 6},  // at the line start: the start of the line before
        {EXTLE, 6, 6, 12},
        {EXTFE, 3, 3, 16},
        {EXTFB, 3, 0, 3},
        {EXTR, 3, 3, 4},
        {EXTL, 3, 2, 3},
    };
    show_text("abcdefghijklmnop");
    edit.line_width = 6;
    // The fake has to be told the length of the text, which limits the moves towards its end, such
    // as the one from 3 to 16.
    edit.text_length = 16;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " at " << c.cursor);
        edit.deselect(first_display(1));
        ww_goto_offset(buffer, c.cursor);
        EXPECT_EQ(pi_edit_selection_key(c.key, element(1)), 1);
        ASSERT_NE(edit.selection(first_display(1)), nullptr);
        const FakeSelection* s = edit.selection(first_display(1));
        EXPECT_EQ(std::min(s->wrap_start, s->wrap_end), c.wrap_start);
        EXPECT_EQ(std::max(s->wrap_start, s->wrap_end), c.wrap_end);
        // The cursor follows the moving end, which is the one that differs from where it started.
        // Going up from 8 selects 2 to 8, so the cursor has to be at 2.
        const int moved_to = c.wrap_start == c.cursor ? c.wrap_end : c.wrap_start;
        EXPECT_EQ(ww_cursor_offset(element(1)), moved_to);
    }
}

TEST_F(PiEditWrapTest, PageKeysScrollAndMoveByAPageOfVisualLines) {
    show_text("abcdefghijklmnopqrstuvwxyz");
    edit.line_width = 6;
    edit.text_length = 26;
    ww_goto_offset(buffer, 1);
    EXPECT_EQ(pi_edit_wrap_key(SPGU, element(1)), 1);
    const auto asked = sent(PI_OP_WRAP_LINE_MOVE);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].arg, 1);  // the view first
    EXPECT_EQ(asked[1].arg, 0);  // then the cursor
    // The size of a page is taken from the recorded call and not fixed here. It has to be above 0,
    // since otherwise the check of the cursor would pass without any movement.
    const int page = asked[1].values[0];
    EXPECT_GT(page, 0);
    EXPECT_EQ(ww_cursor_offset(element(1)), 1 + page * 6);
    // A move the driver refuses changes nothing, and the key is taken.
    edit.refuse_line_move = true;
    // Unlike the down arrow, which answers 0 when the driver refuses, a page key answers 1 and is
    // used up.
    EXPECT_EQ(pi_edit_wrap_key(SPGD, element(1)), 1);
    EXPECT_EQ(ww_cursor_offset(element(1)), 1 + page * 6);
}

// A character typed over a selection replaces it: the selection goes first;
// in insert mode the character is left to the screen manager, in overtype
// mode it is typed again in insert mode so that it takes the selection's
// place instead of overwriting the text after it.
TEST_F(PiEditWrapTest, ATypedCharacterReplacesTheSelectionUnlessTheFieldIsProtected) {
    struct Case {
        const char* what;
        bool protect;
        bool insert;
        int result;
        const char* left;
        std::vector<int> queued;
    };
    // Offsets 2 to 5 are "cde". Only overtype mode queues anything: the character between a switch
    // to insert mode and the end of that block, with the answer 1. In insert mode the answer 0
    // lets the character take its usual way, and a protected field keeps its text.
    const Case cases[] = {
        {"overtype mode", false, false, 1, "abfghijklmnop", {PI_EV_INSERT_MODE, 'x', PI_EV_BLOCK_END}},
        {"insert mode", false, true, 0, "abfghijklmnop", {}},
        {"protected against entry", true, false, 0, "abcdefghijklmnop", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        show_text("abcdefghijklmnop");
        // The protection is set or cleared on all three elements, because the wrapped text runs
        // over all of them.
        for (int n = 1; n <= 3; ++n) {
            if (c.protect) element(n)->protect |= PROT_EPROTECT;
            else element(n)->protect &= static_cast<uint8_t>(~PROT_EPROTECT);
        }
        // The call only flips the mode, so it is made just when the present mode is not the one
        // wanted. Below it is flipped back if need be, so that every case ends in overtype mode.
        if ((inp_insert_mode() != 0) != c.insert) key_insert_toggle();
        edit.select(first_display(1), {0, 0, 0, 0, 2, 5});
        EXPECT_EQ(pi_edit_wrap_key('x', element(1)), c.result);
        EXPECT_EQ(text(), c.left);
        std::vector<int> words = queued();
        // Words marked as ignored may stand among the others and have no effect on what is typed,
        // so they are removed before the comparison.
        words.erase(std::remove(words.begin(), words.end(), PI_EV_IGNORED), words.end());
        EXPECT_EQ(words, c.queued);
        if (inp_insert_mode() != 0) key_insert_toggle();
        pi_inputq_clear();
        for (int n = 1; n <= 3; ++n) element(n)->protect &= static_cast<uint8_t>(~PROT_EPROTECT);
        // The qualified call runs the base fixture's tear-down without this class's own part, so
        // the saved keep-selection flag is not put back until the test ends.
        PiArrayFixture::TearDown();
        stack.pop();
        screen = nullptr;
    }
}

TEST_F(PiEditWrapTest, DeletingASelectionGivenInTextOffsetsDeletesThatText) {
    show_text("abcdefghijklmnop");
    ww_goto_offset(buffer, 0);
    edit.select(first_display(1), {0, 0, 0, 0, 2, 5});
    EXPECT_EQ(pi_edit_wrap_key(BKSP, element(1)), 1);
    EXPECT_EQ(text(), "abfghijklmnop");
    // The text is deleted directly in the buffer, so no delete keys are queued. The one word left
    // in the queue is marked as ignored.
    EXPECT_EQ(queued(), std::vector<int>{PI_EV_IGNORED});
    EXPECT_EQ(edit.selection(first_display(1)), nullptr);
    // Without a selection the key is the screen manager's.
    EXPECT_EQ(pi_edit_wrap_key(BKSP, element(1)), 0);
}

// The Edit menu's commands through the control hook act on the current
// field: each answers 0 and leaves what its edit leaves in the queue.
TEST_F(PiEditTest, EditCommandsOfTheControlHookActOnTheCurrentField) {
    show(ScreenBuilder("menu").field("a", 2, 2, 8).value(1, "zzz").field("f", 4, 2, 8).value(1, "abcdef"));
    // The commands carry no field, so the second one is made current. Every packet below has to
    // name field 2, and field 1 must stay without a selection.
    ASSERT_EQ(sm_gofield(2), 0);
    struct Case {
        const char* what;
        int op;
        bool selected;
        std::vector<int> words;
    };
    // The order of the cases counts: paste comes after clear, which has removed the selection, so
    // nothing is deleted before the x. Queued moves are not carried out, so the cursor stays at 0
    // throughout, and that is where clear returns to.
    const Case cases[] = {
        {"select all", 4100, false, gofield(screen, 2, 0, 6)},
        {"copy", 4097, true, {}},
        {"cut", 4096, true, concat({gofield(screen, 2, 0, 1), {DELE, DELE}})},
        {"delete", 4099, true, concat({gofield(screen, 2, 0, 1), {DELE, DELE}})},
        {"clear", 4101, true,
         concat({gofield(screen, 2, 0, 1), {PI_EV_OVERTYPE_MODE, ' ', ' ', PI_EV_BLOCK_END}, gofield(screen, 2, 0, 0)})},
        {"paste", 4098, false, {PI_EV_BLOCK_BEGIN, 'x', PI_EV_BLOCK_END}},
    };
    edit.clipboard = "x";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The result is dropped on purpose: the call only empties the queue before the next
        // command.
        queued();
        if (c.selected) edit.select(display(2), {0, 1, 0, 3});
        EXPECT_EQ(pi_control_dispatch(c.op, 0, nullptr), 0);
        EXPECT_EQ(queued(), c.words);
        EXPECT_EQ(edit.selection(display(1)), nullptr);
    }
    // Two entries are expected, one from the copy and one from the cut, which copies before it
    // deletes.
    EXPECT_EQ(edit.copied, (std::vector<std::string>{"bc", "bc"}));
}

}  // namespace

// ---- Rules of the selection keys, case by case ---------------------------------------------

// Two single-line fields "alpha beta gamma", the second clear-on-input; each
// case starts from a cursor and a selection (or none) and says what the key
// answers and leaves.
TEST_F(PiEditTest, SelectionKeysFollowTheirRulesCaseByCase) {
    struct Case {
        const char* what;
        int field_number;
        int cursor;
        bool selected;
        FakeSelection before;
        int key;
        int result;
        bool selected_after;
        FakeSelection after;  // start and end compared in order
        int cursor_after;
    };
    // With the cursor inside a selection the direction decides which end moves, and it moves to
    // one step from the cursor. From 4 in 2 to 8, left gives 3 to 8 and right gives 2 to 5. In
    // "alpha beta gamma" the words start at 0, 6 and 11 and the text ends at 16. A cursor_after of
    // -1 means that the cursor is not checked.
    const Case cases[] = {
        {"towards the beginning with the cursor inside moves the start", 1, 4, true, {0, 2, 0, 8}, EXTL, 1, true,
         {0, 3, 0, 8}, 3},
        {"towards the end with the cursor inside moves the end", 1, 4, true, {0, 2, 0, 8}, EXTR, 1, true,
         {0, 2, 0, 5}, 5},
        {"towards the end with the cursor at the end", 1, 8, true, {0, 2, 0, 8}, EXTR, 1, true, {0, 2, 0, 9}, 9},
        {"towards the beginning with the cursor at the start", 1, 2, true, {0, 2, 0, 8}, EXTL, 1, true,
         {0, 1, 0, 8}, 1},
        {"line end without a selection runs to the data length", 1, 3, false, {}, EXTLE, 1, true, {0, 3, 0, 16},
         16},
        {"word left from inside a word runs to its start", 1, 8, false, {}, EXTWL, 1, true, {0, 6, 0, 8}, 6},
        {"word right runs past the word and the blanks after it", 1, 3, false, {}, EXTWR, 1, true, {0, 3, 0, 6}, 6},
        {"field start", 1, 9, false, {}, EXTFB, 1, true, {0, 0, 0, 9}, 0},
        {"down collapses to the start on a clear-on-input field", 2, 0, true, {0, 2, 0, 5}, DARR, 0, false, {}, 2},
        {"down collapses to the end elsewhere", 1, 0, true, {0, 2, 0, 5}, DARR, 0, false, {}, 5},
        {"select all is consumed and takes the whole text", 1, 4, true, {0, 2, 0, 5}, SLALL, 1, true,
         {0, 0, 0, 16}, -1},
        {"a key of no selection role is left alone", 1, 4, true, {0, 2, 0, 5}, 'a', 0, true, {0, 2, 0, 5}, 4},
        {"a movement key without a selection is left alone", 1, 4, false, {}, RWRD, 0, false, {}, 4},
    };
    show(ScreenBuilder("keys")
             .field("f", 2, 2, 20).value(1, "alpha beta gamma")
             .field("g", 4, 2, 20).edit(EDIT_CLRINP).value(1, "alpha beta gamma"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ElementRecord* e = element(c.field_number);
        // The cursor is placed first and the selection set last, so that moving the cursor cannot
        // disturb the selection a case starts from.
        ASSERT_EQ(sm_o_off_gofield(c.field_number, 0, c.cursor), 0);
        edit.deselect(display(c.field_number));
        if (c.selected) edit.select(display(c.field_number), c.before);
        EXPECT_EQ(pi_edit_selection_key(c.key, e), c.result);
        const FakeSelection* s = edit.selection(display(c.field_number));
        EXPECT_EQ(s != nullptr, c.selected_after);
        if (s != nullptr && c.selected_after) {
            EXPECT_EQ(std::min(s->start, s->end), c.after.start);
            EXPECT_EQ(std::max(s->start, s->end), c.after.end);
        }
        if (c.cursor_after >= 0) {
            EXPECT_EQ(xi_elem_cursor_position(e), c.cursor_after);
        }
        // Select all may leave a cursor move in the queue, which does not belong to the next case.
        pi_inputq_clear();
        edit.deselect(display(c.field_number));
    }
}

// Deleting a selection of a list that the driver reports past the
// occurrences the field holds stops at the last of them: every occurrence
// after the first is erased whole and the rest of the field's length deleted.
TEST_F(PiEditTest, ADeleteOfAListStopsAtTheOccurrencesTheFieldHolds) {
    show(ScreenBuilder("list").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "abcd").value(2, "efgh"));
    // The expected packets rest on this count of 4, which includes the two rows without data.
    ASSERT_EQ(xi_elem_occ_count(element(1)), 4);
    // The driver reports an end in row 6, far behind the field. "abcd" loses 4 - 1 = 3 characters
    // from position 1, occurrences 2 to 4 get one FERA each, and the packet for 5 is followed by
    // six delete keys, the field's length. Without a limit the position 2 reported for row 6 would
    // be used instead.
    edit.select(first_display(1), {0, 1, 6, 2});
    EXPECT_EQ(pi_edit_delete(0, 0), 1);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 1, 1), {DELE, DELE, DELE}, gofield(screen, 1, 2, 0), {FERA},
                                gofield(screen, 1, 3, 0), {FERA}, gofield(screen, 1, 4, 0), {FERA},
                                gofield(screen, 1, 5, 0), {DELE, DELE, DELE, DELE, DELE, DELE},
                                gofield(screen, 1, 1, 1)}));
    EXPECT_EQ(edit.selection(first_display(1)), nullptr);
}

// Clearing a selection of a list first deletes across its occurrences, then
// types blanks over what it left in the last one, and puts the cursor back.
TEST_F(PiEditTest, ClearOfAListDeletesAcrossOccurrencesThenTypesBlanks) {
    show(ScreenBuilder("list").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10)
             .value(1, "abcd").value(2, "efgh").value(3, "ijkl"));
    ASSERT_EQ(sm_o_off_gofield(1, 1, 0), 0);
    // The first occurrence loses "cd" by two delete keys. In the second, blanks are typed over
    // positions 0 to 3, so its "h" stays in its column. The packet that puts the cursor back names
    // occurrence 0, while the packets of the edit count from 1.
    edit.select(first_display(1), {0, 2, 1, 3});
    EXPECT_EQ(pi_edit_clear(0), 0);
    EXPECT_EQ(queued(), concat({gofield(screen, 1, 1, 2), {DELE, DELE}, gofield(screen, 1, 2, 0),
                                {PI_EV_OVERTYPE_MODE, ' ', ' ', ' ', PI_EV_BLOCK_END}, gofield(screen, 1, 0, 0)}));
}

// Select all of a right-justified list runs from where the first occurrence's
// text starts to the field's end and puts the cursor at the end of the last
// occurrence holding data.
TEST_F(PiEditTest, SelectAllOfARightJustifiedListEndsOnItsLastOccurrence) {
    show(ScreenBuilder("all").field("l", 2, 2, 6).array(4).widget(WT_LIST_BOX).scrolling(10).protect(PROT_RTJUST)
             .value(1, "ab").value(2, "cde"));
    ASSERT_NE(xi_elem_is_right_justified(element(1)), 0);
    EXPECT_EQ(pi_edit_select_all(0), 0);
    ASSERT_NE(edit.selection(first_display(1)), nullptr);
    // With a length of 6 the two characters of "ab" start at 6 - 2 = 4. The end is row 1 at
    // position 6, which the cursor packet names as occurrence 2.
    EXPECT_EQ(*edit.selection(first_display(1)), (FakeSelection{0, 4, 1, 6}));
    EXPECT_EQ(queued(), gofield(screen, 1, 2, 6));
}
