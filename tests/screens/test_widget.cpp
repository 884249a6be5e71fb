// Run-time creation of widgets and areas: display texts and boxes made, copied,
// moved, resized and deleted with their notifications; text written into a
// screen; default and cancel buttons; enabling and hidden modes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/fieldaccess.h"
#include "sm_field.h"
#include "sm_rw.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"
#include "test_open_support.h"

using ost_test::ControlRecorder;
using ost_test::ScreenBuilder;
using ost_test::StackedScreens;

namespace {

// Base fixture that adds nothing to ScreenTest. Tests that check notifications create their
// ControlRecorder after the screens have been pushed, so building and opening a screen leaves no
// entries in the recorded list.
class WidgetTest : public open_test::ScreenTest {};

// Takes the text by its stored length and not up to a terminator, so padding blanks count in the
// comparisons.
std::string text_of(const TextArea* area) { return std::string(area->text, area->length); }

// Field numbers start at 1 and the element array at 0. The text is read over the full field
// length, trailing blanks included.
std::string element_text(const ScreenRecord* s, int field_number) {
    const ElementRecord* e = s->elements[field_number - 1];
    return std::string(e->text, e->field->length);
}

// Collects the linked list in its own order, so that a test can check order and identity with one
// comparison of pointers.
std::vector<TextArea*> texts(ScreenRecord* s) {
    std::vector<TextArea*> out;
    for (TextArea* a = s->texts; a != nullptr; a = a->next) out.push_back(a);
    return out;
}

// The same for the box list, whose order also decides which of two overlapping boxes a lookup
// finds.
std::vector<BoxObject*> boxes(ScreenRecord* s) {
    std::vector<BoxObject*> out;
    for (BoxObject* b = s->boxes; b != nullptr; b = b->next) out.push_back(b);
    return out;
}

// Filled by record_object_event through rw_event_hook, a plain function pointer, hence a global.
// The objects are gone when the test looks, so the addresses may be compared but not followed.
std::vector<void*> deleted_objects;
// Has the signature the hook needs. Events other than deletion are ignored.
int record_object_event(int event, int, void* object) {
    if (event == OBJ_EV_DELETED) deleted_objects.push_back(object);
    return 0;
}

}  // namespace

// ---- Display texts ------------------------------------------------------------------------------

TEST_F(WidgetTest, DisplayTextsAreMadeInOrderAndToldToThePresentationLayer) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40).build());
    ControlRecorder recorder;
    // The list is kept by line, then column, whatever the order of creation. Texts at the same
    // position stay in the order they were made, so c comes after b.
    TextArea* b = scr_text_area_create(s, 2, 5, 3, 7, "bbb");
    TextArea* a = scr_text_area_create(s, 1, 9, 2, 7, "aa");
    TextArea* c = scr_text_area_create(s, 2, 5, 4, 7, "cc");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(texts(s), (std::vector<TextArea*>{a, b, c}));
    // A text shorter than its area is filled up with blanks to the width asked for, here 4.
    EXPECT_EQ(text_of(c), "cc  ");
    // Without a text nothing is created, and the presentation layer is not told: the list of
    // operations below has three entries for four calls.
    EXPECT_EQ(scr_text_area_create(s, 3, 3, 2, 7, nullptr), nullptr);
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_TEXT_CREATED, XI_TEXT_CREATED, XI_TEXT_CREATED}));

    recorder.clear();
    scr_text_area_move(a, 5, 0);
    EXPECT_EQ(texts(s), (std::vector<TextArea*>{b, c, a}));
    // The returned pointer is checked because a caller must know whether the object is still the
    // one it held. Growing pads with blanks, and the text stays terminated at its new length.
    EXPECT_EQ(scr_text_area_resize(b, 5), b);
    EXPECT_EQ(text_of(b), "bbb  ");
    EXPECT_EQ(std::strlen(b->text), 5u);
    // Shrinking cuts the text off at the new width and terminates it there.
    scr_text_area_resize(b, 1);
    EXPECT_STREQ(b->text, "b");
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_TEXT_MOVED, XI_TEXT_RESIZED, XI_TEXT_RESIZED}));

    recorder.clear();
    rw_event_hook = record_object_event;
    deleted_objects.clear();
    EXPECT_EQ(scr_text_area_delete_at(s, 5, 1), 0);
    // Taken out before the screens are torn down, so that later deletions do not reach the
    // recording function.
    rw_event_hook = nullptr;
    EXPECT_EQ(deleted_objects, (std::vector<void*>{a}));
    // The second attempt finds nothing at that position, gives -1 and causes no notification.
    EXPECT_EQ(scr_text_area_delete_at(s, 5, 1), -1);
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_TEXT_DELETED}));
    EXPECT_EQ(texts(s), (std::vector<TextArea*>{b, c}));
}

TEST_F(WidgetTest, FindingDisplayTexts) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40)
                                     .label(1, 2, "alpha")
                                     .attr(EDIT_CODE_NAME, "first")
                                     .label(1, 10, "beta")
                                     .attr(EDIT_CODE_NAME, "second")
                                     .build());
    TextArea* alpha = s->texts;
    TextArea* beta = alpha->next;
    struct Case {
        int line, column;
        TextArea* want;
    };
    // The cases stand on the edges: alpha covers columns 2..6 and beta 10..13, so column 6 is the
    // last hit and column 7 the first miss.
    const Case cases[] = {{1, 2, alpha}, {1, 6, alpha}, {1, 7, nullptr}, {1, 13, beta}, {0, 2, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + "," + std::to_string(c.column));
        EXPECT_EQ(scr_text_area_at(s, c.line, c.column), c.want);
    }
    // Changing the type leaves beta visible to the general lookup and to the lookup by name, but
    // scr_text_area_at_except5 passes over it.
    beta->type = TEXT_AFTER_FIELDS;
    EXPECT_EQ(scr_text_area_at(s, 1, 11), beta);
    EXPECT_EQ(scr_text_area_at_except5(s, 1, 11), nullptr);
    EXPECT_EQ(scr_text_area_by_name("second", s), beta);
    EXPECT_EQ(scr_text_area_by_name("third", s), nullptr);
    TextArea** link = nullptr;
    // Even without a match the link is set: it points to the pointer that leads to the first area
    // after the position. Column 8 lies between the two texts, so it leads to beta, and a new area
    // could be linked in there.
    EXPECT_EQ(scr_text_area_find(s, -1, 1, 8, &link), nullptr);
    EXPECT_EQ(*link, beta);
}

TEST_F(WidgetTest, ACopyKeepsItsNameOnlyWhereTheNameIsFree) {
    StackedScreens stack;
    ScreenRecord* from = stack.push(ScreenBuilder("", 10, 40).label(1, 2, "alpha").attr(EDIT_CODE_NAME, "l1").build());
    ScreenRecord* free_target = stack.push(ScreenBuilder("", 10, 40).build());
    ScreenRecord* taken_target =
        stack.push(ScreenBuilder("", 10, 40).label(5, 5, "x").attr(EDIT_CODE_NAME, "l1").build());
    // The name lookup on the target returns the copy itself, which shows that the name was carried
    // over and belongs to the new object.
    TextArea* copy = scr_text_area_copy(free_target, from->texts);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(text_of(copy), "alpha");
    EXPECT_EQ(scr_text_area_by_name("l1", free_target), copy);
    // A name must be unique within a screen. When it is taken the copy is still made, but without
    // the name attribute.
    TextArea* renamed = scr_text_area_copy(taken_target, from->texts);
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(edit_find(renamed->header.ext, EDIT_CODE_NAME), nullptr);
}

// ---- Boxes --------------------------------------------------------------------------------------

TEST_F(WidgetTest, BoxesWithTheSameCornerKeepTheEnclosingOneFirst) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 20, 60).build());
    ControlRecorder recorder;
    BoxObject* large = scr_box_create(s, 2, 2, 10, 30, 0);
    BoxObject* other = scr_box_create(s, 1, 40, 3, 50, 0);
    BoxObject* small = scr_box_create(s, 2, 2, 5, 10, 0);
    EXPECT_EQ(boxes(s), (std::vector<BoxObject*>{other, large, small}));
    EXPECT_EQ(scr_box_at(s, 3, 3), small);
    EXPECT_EQ(scr_box_at(s, 8, 20), large);
    EXPECT_EQ(scr_box_at(s, 15, 15), nullptr);
    // A box with this flag is left out of the lookup, so the one beneath it is found.
    small->flags |= BOX_AFTER_FIELDS;
    EXPECT_EQ(scr_box_at(s, 3, 3), large);
    // Creating a box reports twice, the creation and then its style, in that order.
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_BOX_CREATED, XI_BOX_RESTYLED, XI_BOX_CREATED,
                                                       XI_BOX_RESTYLED, XI_BOX_CREATED, XI_BOX_RESTYLED}));
    // The box was created with 0 as its last argument. Having both height and width it is marked
    // as a box, and it gets the default style.
    EXPECT_EQ(large->flags, BOX_BOX);
    EXPECT_EQ(large->style, BOX_STYLE_DEFAULT);
}

TEST_F(WidgetTest, ResizingAndMovingBoxesAndLines) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 20, 60).build());
    // Top and bottom are equal, which makes this a line and not a box.
    BoxObject* line = scr_box_create(s, 4, 4, 4, 20, 0);
    ASSERT_EQ(line->flags, 0u);  // a horizontal line
    ControlRecorder recorder;
    // Resizing takes lines and columns and derives the kind anew. Three lines by one column make a
    // vertical line, with bottom 4 + 3 - 1 = 6 and right 4 + 1 - 1 = 4. One line by five columns
    // turns it back into a horizontal one.
    EXPECT_EQ(scr_box_resize(line, 3, 1), 0);
    EXPECT_EQ(line->flags, BOX_VLINE);
    EXPECT_EQ(line->bottom, 6);
    EXPECT_EQ(line->right, 4);
    EXPECT_EQ(scr_box_resize(line, 1, 5), 0);
    EXPECT_EQ(line->flags, 0u);
    // A size of zero or one that is too large is refused before anything changes: the recorder
    // shows only the two resizes that succeeded.
    EXPECT_EQ(scr_box_resize(line, 0, 5), -1);
    EXPECT_EQ(scr_box_resize(line, 1, 300), -1);

    BoxObject* area = scr_box_create(s, 8, 5, 10, 30, 0);
    area->flags = BOX_LAYOUT;
    // A layout area spans the whole screen width, so the column asked for has no effect: left
    // becomes 0 and right 59 on a screen of 60 columns. The height of three lines is kept.
    scr_box_move(area, 12, 7);
    EXPECT_EQ(area->top, 12);
    EXPECT_EQ(area->bottom, 14);
    EXPECT_EQ(area->left, 0);
    EXPECT_EQ(area->right, 59);
    // The line keeps its width of five, so right is 10 + 5 - 1 = 14. With top 1 it now stands
    // before the area in the list.
    scr_box_move(line, 1, 10);
    EXPECT_EQ(boxes(s).front(), line);
    EXPECT_EQ(line->right, 14);
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_BOX_RESIZED, XI_BOX_RESIZED, XI_BOX_CREATED,
                                                       XI_BOX_RESTYLED, XI_BOX_MOVED, XI_BOX_MOVED}));
}

TEST_F(WidgetTest, ANamedLayoutAreaCopiedWhereItsNameIsTakenBecomesAnUnnamedBar) {
    StackedScreens stack;
    ScreenRecord* from = stack.push(ScreenBuilder("", 20, 40)
                                        .box(3, 5, 6, 20)
                                        .box_flags(BOX_LAYOUT)
                                        .attr(EDIT_CODE_NAME, "area")
                                        .attr(EDIT_CODE_BOX_LABEL, "Area")
                                        .build());
    ScreenRecord* target =
        stack.push(ScreenBuilder("", 20, 70).box(10, 0, 12, 69).attr(EDIT_CODE_NAME, "area").build());
    // Besides losing its name, the copy shrinks to a single line at the old top and takes the
    // width of the target screen, 70 columns, not that of its source.
    BoxObject* copy = scr_box_copy(target, from->boxes);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->top, 3);
    EXPECT_EQ(copy->bottom, 3);
    EXPECT_EQ(copy->left, 0);
    EXPECT_EQ(copy->right, 69);
    // It is still a layout area, and its label is replaced by one that says it has no name.
    EXPECT_NE(copy->flags & BOX_LAYOUT, 0u);
    EXPECT_EQ(edit_find(copy->header.ext, EDIT_CODE_NAME), nullptr);
    char label[64];
    ASSERT_GT(edit_text(copy->header.ext, EDIT_CODE_BOX_LABEL, label, sizeof label), 0);
    EXPECT_STREQ(label, "^ Unnamed Layout Area ^");

    // Where the name is free the copy keeps name and label.
    ScreenRecord* free_target = stack.push(ScreenBuilder("", 20, 50).build());
    // A copy is made from the same source again, which shows that the earlier one left the
    // source's name and label alone.
    BoxObject* named = scr_box_copy(free_target, from->boxes);
    EXPECT_EQ(scr_box_by_name("area", free_target), named);
    ASSERT_GT(edit_text(named->header.ext, EDIT_CODE_BOX_LABEL, label, sizeof label), 0);
    EXPECT_STREQ(label, "Area");
}

TEST_F(WidgetTest, BoxStylesAndDeletion) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 20, 60).build());
    BoxObject* box = scr_box_create(s, 1, 1, 5, 5, 0);
    // A style name that is too long is refused with -1.
    EXPECT_EQ(scr_box_style_set(box, std::string(253, 'x').c_str()), -1);
    // A name that matches no style is accepted. The number falls back to the default, while the
    // name is kept in the box's attributes and is not lost.
    EXPECT_EQ(scr_box_style_set(box, "no such style"), 0);
    EXPECT_EQ(box->style, BOX_STYLE_DEFAULT);
    char name[64];
    EXPECT_GT(edit_text(box->header.ext, EDIT_CODE_BOX_STYLE, name, sizeof name), 0);
    EXPECT_STREQ(name, "no such style");
    EXPECT_EQ(scr_box_style_number(nullptr), BOX_STYLE_DEFAULT);

    ControlRecorder recorder;
    rw_event_hook = record_object_event;
    deleted_objects.clear();
    // Deleting unlinks the box, raises the object event once and tells the presentation layer
    // once.
    scr_box_delete(box);
    rw_event_hook = nullptr;
    EXPECT_EQ(s->boxes, nullptr);
    EXPECT_EQ(deleted_objects, (std::vector<void*>{box}));
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_BOX_DELETED}));
}

// ---- Writing text ---------------------------------------------------------------------------------

TEST_F(WidgetTest, WritingAcrossBlankCellsAndAField) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40).field("f", 2, 16, 4).build());
    ControlRecorder recorder;
    // The ten cells from column 10 reach into the field at column 16. The first six characters
    // become a new display text and the last four go into the field.
    EXPECT_EQ(scr_text_write(2, 10, 10, 7, "0123456789"), 0);
    ASSERT_EQ(texts(s).size(), 1u);
    EXPECT_EQ(s->texts->column, 10);
    EXPECT_EQ(text_of(s->texts), "012345");
    EXPECT_EQ(element_text(s, 1), "6789");
    // The field's part goes in as a put of the field: marked modified, and
    // the presentation layer hears of the new value.
    EXPECT_NE(s->elements[0]->edit & EDIT_MDT, 0);
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_TEXT_CREATED, CTL_FIELD_UPDATE}));
}

TEST_F(WidgetTest, WritingOverADisplayTextChangesItInPlace) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40).label(3, 4, "abcdef").build());
    ControlRecorder recorder;
    // The text starts at column 4, so column 6 is offset 2 and three characters replace "cde". The
    // area is changed and not replaced, hence a single change notification.
    EXPECT_EQ(scr_text_write(3, 6, 3, 7, "XYZ"), 0);
    EXPECT_EQ(text_of(s->texts), "abXYZf");
    EXPECT_EQ(recorder.operations(), (std::vector<int>{XI_TEXT_CHANGED}));
    recorder.clear();
    // Without a text the call leaves an existing display text as it is, and nothing is reported.
    EXPECT_EQ(scr_text_write(3, 6, 3, 7, nullptr), 0);
    EXPECT_EQ(text_of(s->texts), "abXYZf");
    EXPECT_EQ(texts(s).size(), 1u);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(WidgetTest, WritingWithoutTextFreezesAFieldsText) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40).field("f", 2, 5, 6).build());
    // Fills the element's text directly, exactly its six characters. This does not go through a
    // put, so the field's text is set with nothing else done to it.
    std::memcpy(s->elements[0]->text, "values", 6);
    // Column 7 is offset 2 in the field, so the three cells hold "lue". They become a display text
    // of the frozen type, and the element is marked as having such a copy.
    EXPECT_EQ(scr_text_write(2, 7, 3, 7, nullptr), 0);
    ASSERT_EQ(texts(s).size(), 1u);
    EXPECT_EQ(s->texts->type, TEXT_FROZEN);
    EXPECT_EQ(text_of(s->texts), "lue");
    EXPECT_NE(s->elements[0]->state & STATE_FROZEN_COPY, 0);
    // A second freeze replaces the first copy.
    EXPECT_EQ(scr_text_write(2, 5, 6, 7, nullptr), 0);
    ASSERT_EQ(texts(s).size(), 1u);
    EXPECT_EQ(text_of(s->texts), "values");
}

TEST_F(WidgetTest, ClippedWriting) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 5, 20).build());
    // A want_column of -1 means that no text may be created at all.
    struct Case {
        const char* what;
        int line, column, width;
        int want_column;
        std::string want;
    };
    // Left of the edge, the characters that fall outside are dropped from the front: at column -3
    // the first three go and the rest starts at column 0. On the right, columns 17..19 leave room
    // for three.
    const Case cases[] = {
        {"above the screen", -1, 0, 5, -1, ""},
        {"below the screen", 5, 0, 5, -1, ""},
        {"left of the screen", 1, -3, 8, 0, "defgh"},
        {"past the right edge", 2, 17, 8, 17, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        while (s->texts != nullptr) scr_text_area_delete(s->texts);
        // Writing that is clipped away completely still counts as success, so the result is 0 in
        // every case. The earlier texts are deleted first, so what is found belongs to this case.
        EXPECT_EQ(scr_text_write_clipped(c.line, c.column, c.width, 7, "abcdefgh"), 0);
        if (c.want_column < 0) {
            EXPECT_EQ(s->texts, nullptr);
        } else {
            ASSERT_NE(s->texts, nullptr);
            EXPECT_EQ(s->texts->column, c.want_column);
            EXPECT_EQ(text_of(s->texts), c.want);
        }
    }
}

// ---- Buttons ----------------------------------------------------------------------------------------

TEST_F(WidgetTest, TheDefaultButtonIsOneAttributeOverwrittenInPlace) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40)
                                     .field("ok", 2, 2, 6)
                                     .widget(WT_PUSH_BUTTON)
                                     .field("cancel", 2, 12, 6)
                                     .widget(WT_PUSH_BUTTON)
                                     .build());
    ControlRecorder recorder;
    // The button is set three times, once to the same field again. The loop below then proves that
    // the attribute was overwritten and not added anew each time.
    EXPECT_EQ(scr_default_button_set(s, 1, 0), 0);
    EXPECT_EQ(scr_default_button_set(s, 1, 0), 0);
    EXPECT_EQ(scr_default_button_set(s, 2, 0), 0);
    int items = 0;
    // Each item starts with its length, which includes the length byte itself, followed by its
    // code. A length of 0 ends the list, so it must be tested before stepping on.
    for (const uint8_t* p = edit_list_of(s->header.ext); p != nullptr && p[0] != 0; p += p[0]) {
        if (p[1] == EDIT_CODE_DEFAULT_BUTTON) {
            ++items;
            EXPECT_EQ(std::vector<uint8_t>(p, p + p[0]), (std::vector<uint8_t>{7, 13, 0, 2, 0, 0, 0}));
        }
    }
    EXPECT_EQ(items, 1);
    // The number is held in the screen record as well as in the attribute. Setting and clearing
    // have to keep the two in step.
    EXPECT_EQ(s->default_button_field, 2u);
    EXPECT_TRUE(scr_is_default_button(s, s->elements[1]));
    EXPECT_FALSE(scr_is_default_button(s, s->elements[0]));
    EXPECT_EQ(recorder.operations(), std::vector<int>(5, XI_BUTTON_REPAINT));

    // Field 3 does not exist and field numbers start at 1, so both calls give 1.
    EXPECT_EQ(scr_default_button_set(s, 3, 0), 1);
    EXPECT_EQ(scr_default_button_set(s, 0, 0), 1);
    // Clearing removes the attribute itself and sets the number to 0, which stands for no default
    // button.
    scr_default_button_clear(s);
    EXPECT_EQ(edit_find(s->header.ext, EDIT_CODE_DEFAULT_BUTTON), nullptr);
    EXPECT_EQ(s->default_button_field, 0u);

    recorder.clear();
    // The cancel button differs from the default button in how it is repainted: no call goes to
    // the presentation layer, and the element is only marked for repainting.
    EXPECT_EQ(scr_cancel_button_set(s, 2, 0), 0);
    EXPECT_TRUE(scr_is_cancel_button(s, s->elements[1]));
    EXPECT_NE(edit_find(s->header.ext, EDIT_CODE_CANCEL_BUTTON), nullptr);
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_NE(s->elements[1]->state & STATE_REPAINT, 0);
}

TEST_F(WidgetTest, OpeningKeepsButtonsThatNamePushButtons) {
    // Both attributes name an existing field, but field 2 is not a push button. Opening the screen
    // therefore keeps the default button and sets the cancel button to 0.
    const auto image = open_test::padded(
        ScreenBuilder("", 10, 40)
            .attr_bytes(EDIT_CODE_DEFAULT_BUTTON, {0, 1, 0, 0, 0})
            .attr_bytes(EDIT_CODE_CANCEL_BUTTON, {0, 2, 0, 0, 0})
            .field("ok", 2, 2, 6)
            .widget(WT_PUSH_BUTTON)
            .field("text", 2, 12, 6)
            .bytes());
    ASSERT_EQ(sm_d_form(image.data()), 0);
    EXPECT_EQ(scr_current()->default_button_field, 1u);
    EXPECT_EQ(scr_current()->cancel_button_field, 0u);
}

TEST_F(WidgetTest, EnablingAndDisablingButtonLikeWidgets) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(
        ScreenBuilder("", 10, 40).field("ok", 2, 2, 6).widget(WT_PUSH_BUTTON).field("text", 4, 2, 6).build());
    // The query has three answers: 0 for enabled, 1 for disabled and -1 for a field that is not a
    // button-like widget.
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 0), 0);
    EXPECT_EQ(scr_fld_enable_set(s, 1, 0, 0), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 0), 1);
    // Being disabled is held as a protection bit of the element, so code that changes protection
    // also changes this state.
    EXPECT_NE(s->elements[0]->protect & PROT_TPROTECT, 0);
    EXPECT_EQ(scr_fld_enable_set(s, 1, 0, 1), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 0), 0);
    // A plain text field is refused with -1, while a field number or a screen that does not exist
    // gives a quiet 0. A caller cannot tell that 0 from success.
    EXPECT_EQ(scr_fld_enable_set(s, 2, 0, 0), -1);
    EXPECT_EQ(scr_fld_is_disabled(s, 2, 0), -1);
    EXPECT_EQ(scr_fld_enable_set(s, 9, 0, 0), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 9, 0), 0);
    EXPECT_EQ(scr_fld_is_disabled(nullptr, 1, 0), 0);
}

// ---- Hidden modes and sizes --------------------------------------------------------------------------

// Buttons of a scrolling array are enabled and disabled by occurrence, also
// those that are not shown.
TEST_F(WidgetTest, DisablingAButtonOccurrenceThatIsNotShown) {
    StackedScreens stack;
    // Two elements on the screen show an array of up to ten occurrences, so occurrence 5 has no
    // element of its own.
    ScreenRecord* s = stack.push(
        ScreenBuilder("", 10, 40).field("ok", 2, 2, 6).widget(WT_PUSH_BUTTON).array(2).scrolling(10).build());
    // Occurrences are filled up to 6, so that 5 exists and has a neighbour on both sides.
    for (int k = 1; k <= 6; ++k) ASSERT_EQ(sm_i_putfield("ok", k, "b"), 0);
    EXPECT_EQ(scr_fld_enable_set(s, 1, 5, 0), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 5), 1);
    // The same state is read through the bit interface, which shows that it is kept with the
    // occurrence. Occurrences 4 and 1 must stay enabled.
    EXPECT_EQ(sm_i_bitop("ok", 5, BIT_TST, N_TPROTECT), 1);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 4), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 1), 0);
    EXPECT_EQ(scr_fld_enable_set(s, 1, 5, 1), 0);
    EXPECT_EQ(scr_fld_is_disabled(s, 1, 5), 0);
}

TEST_F(WidgetTest, HiddenModesOfWidgetsAndBoxes) {
    StackedScreens stack;
    ScreenRecord* s =
        stack.push(ScreenBuilder("", 10, 40).field("f", 2, 2, 6).box(5, 5, 8, 20).attr(EDIT_CODE_NAME, "b").build());
    FieldRecord* widget = scr_field_of(s, 1);
    ControlRecorder recorder;
    struct Step {
        int mode;
        int previous;
        uint16_t bits;
    };
    // Each step gives the mode set, the mode returned as the previous one, and the bits left
    // behind. Modes 3 and -1 are out of range: they return the current mode 2 and change nothing.
    const Step steps[] = {{1, 0, WIDGET_HIDDEN}, {2, 1, WIDGET_HIDDEN_MASK}, {3, 2, WIDGET_HIDDEN_MASK},
                          {-1, 2, WIDGET_HIDDEN_MASK}, {0, 2, 0}, {0, 0, 0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mode);
        EXPECT_EQ(fld_widget_hidden_set(widget, step.mode), step.previous);
        EXPECT_EQ(widget->widget_flags & WIDGET_HIDDEN_MASK, step.bits);
    }
    const std::vector<ost_test::ControlCall> calls = recorder.calls_of(XI_WIDGET_HIDDEN);
    // Six calls cause three notifications, as only the changes to 1, 2 and 0 are reported. The
    // values 0, 1 and 1 agree with whether the widget was hidden before the change, its previous
    // modes being 0, 1 and 2.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].value, 0);
    EXPECT_EQ(calls[1].value, 1);
    EXPECT_EQ(calls[2].value, 1);

    // These calls also return the previous mode, and -1 when the field or the name is not found.
    // So the 1 that comes back for "f" is the mode set two calls earlier.
    EXPECT_EQ(scr_fld_hidden_set(1, 1), 0);
    EXPECT_EQ(scr_fld_hidden_set(7, 1), -1);
    EXPECT_EQ(scr_obj_hidden_set_by_name("f", 0), 1);
    EXPECT_EQ(scr_obj_hidden_set_by_name("b", 2), 0);
    // Boxes keep their mode in flags of their own, with the same bit values as widgets.
    EXPECT_EQ(s->boxes->flags & BOX_HIDDEN_MASK, static_cast<uint32_t>(WIDGET_HIDDEN_MASK));
    EXPECT_EQ(scr_obj_hidden_set_by_name("nothing", 1), -1);
    EXPECT_EQ(recorder.operations({XI_BOX_HIDDEN}), (std::vector<int>{XI_BOX_HIDDEN}));

    // In edit mode the presentation layer is not told.
    recorder.clear();
    s->flags |= SCR_EDIT_MODE;
    // The previous mode is 0 because the call by name above had shown the widget again.
    EXPECT_EQ(fld_widget_hidden_set(widget, 1), 0);
    EXPECT_TRUE(recorder.calls().empty());
}

TEST_F(WidgetTest, SizeToContents) {
    StackedScreens stack;
    ScreenRecord* s = stack.push(ScreenBuilder("", 10, 40)
                                     .field("button", 1, 1, 6)
                                     .widget(WT_PUSH_BUTTON)
                                     .attr(EDIT_CODE_SIZE_TO_FIT, "1")
                                     .field("text", 2, 1, 6)
                                     .attr(EDIT_CODE_SIZE_TO_FIT, "1")
                                     .field("off", 3, 1, 6)
                                     .widget(WT_CHECK_BOX)
                                     .attr(EDIT_CODE_SIZE_TO_FIT, "0")
                                     .label(5, 1, "label")
                                     .attr(EDIT_CODE_SIZE_TO_FIT, "1")
                                     .box(6, 1, 8, 10)
                                     .attr(EDIT_CODE_SIZE_TO_FIT, "1")
                                     .build());
    // The attribute alone does not decide. It counts for the push button and the label, but not
    // for the text field that carries the same "1", and the check box has it switched off with
    // "0".
    EXPECT_TRUE(scr_obj_size_to_contents(OBJ_KIND_WIDGET, scr_field_of(s, 1)));
    EXPECT_FALSE(scr_obj_size_to_contents(OBJ_KIND_WIDGET, scr_field_of(s, 2)));
    EXPECT_FALSE(scr_obj_size_to_contents(OBJ_KIND_WIDGET, scr_field_of(s, 3)));
    EXPECT_TRUE(scr_obj_size_to_contents(OBJ_KIND_LABEL, s->texts));
    EXPECT_FALSE(scr_obj_size_to_contents(OBJ_KIND_BOX, s->boxes));
    // A box follows its contents only when it is a grid, so the same attribute that had no effect
    // before now counts.
    s->boxes->flags |= BOX_GRID;
    EXPECT_TRUE(scr_obj_size_to_contents(OBJ_KIND_BOX, s->boxes));
    // Puts the flag back, so that the box is again the plain one that was built when the stack is
    // destroyed.
    s->boxes->flags &= ~BOX_GRID;
}
