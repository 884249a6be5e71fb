// Screen records: new screens, widgets built from a template, the order of
// display texts and boxes, table-view membership, and sibling windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/objhdr.h"
#include "screens/screenrec.h"
#include "screens/tableview.h"
#include "sm_screen.h"
#include "support/screenbuilder.h"

using ost_test::ScreenBuilder;
using ost_test::ScreenPtr;
using ost_test::StackedScreens;

TEST(ScreenRecord, ANewScreenHasNoElementsAndOneEmptyGroupSlot) {
    ScreenPtr screen(scr_record_new(25, 80));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->header.kind, OBJ_KIND_SCREEN);
    EXPECT_EQ(screen->header.owner, screen.get());
    EXPECT_EQ(screen->element_count, 0);
    EXPECT_EQ(screen->elements, nullptr);
    ASSERT_EQ(screen->group_table_size, 1);
    EXPECT_EQ(screen->groups[0], nullptr);
    EXPECT_EQ(screen->view_first_line, VIEWPORT_UNSET);
    EXPECT_EQ(screen->line_offset, 255);
    EXPECT_EQ(screen->window_group, -1);
}

TEST(ScreenRecord, AWidgetIsBuiltFromItsTemplate) {
    FieldRecord model{};
    model.length = 6;
    model.element_count = 3;
    model.widget_type = WT_CHECK_BOX;
    model.widget_flags = WIDGET_HIDDEN | WIDGET_IN_GROUP;  // only the hidden bits are taken
    auto* shift = reinterpret_cast<ShiftRecord*>(ext_new(EXT_SHIFT, sizeof(ShiftRecord)));
    shift->length = 20;
    shift->increment = 2;
    ext_attach_widget(&model, &shift->ext);
    ElementRecord tmpl{};
    tmpl.field = &model;
    tmpl.line = 250;
    tmpl.column = 4;
    tmpl.display_attribute = 0x0107;
    tmpl.edit = EDIT_N_DIGIT;
    tmpl.protect = PROT_RTJUST;
    ElementRecord* elements = fld_widget_new(&tmpl, 3, 1, 0);
    ext_chain_free(model.header.ext);
    ASSERT_NE(elements, nullptr);
    FieldRecord* widget = elements[0].field;
    EXPECT_EQ(widget->widget_flags, WIDGET_HIDDEN | WIDGET_SHIFTING);
    EXPECT_EQ(widget->widget_type, WT_CHECK_BOX);
    EXPECT_EQ(widget->header.owner, nullptr);
    // Steps are byte arithmetic, as the file stores them.
    EXPECT_EQ(elements[1].line, 253);
    EXPECT_EQ(elements[2].line, 0);
    EXPECT_EQ(elements[2].column, 6);
    EXPECT_EQ(elements[2].attribute, 0x0107u);
    EXPECT_EQ(elements[2].edit, EDIT_N_DIGIT);
    EXPECT_EQ(elements[0].field_number, 0);
    // A right-justified shifting field starts shifted fully to the right, and
    // its texts hold the whole value.
    const auto* own = reinterpret_cast<const ShiftRecord*>(ext_find(widget->header.ext, EXT_SHIFT));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->offset, 14);
    EXPECT_EQ(fld_display_length(widget), 20);
    EXPECT_EQ(std::string(elements[1].text, 20), std::string(20, ' '));
    fld_widget_free(widget);
}

TEST(ScreenRecord, DisplayTextsAreKeptInScreenOrder) {
    ScreenPtr screen = ScreenBuilder().label(5, 1, "c").label(1, 9, "b").label(1, 2, "a").label(5, 1, "d").build();
    std::string order;
    for (TextArea* t = screen->texts; t != nullptr; t = t->next) order += t->text;
    EXPECT_EQ(order, "abcd");  // a text at the same place goes after the earlier one
    EXPECT_EQ(scr_text_area_new(screen.get(), 1, 1, 3, 0, nullptr), nullptr);
    TextArea* padded = scr_text_area_new(screen.get(), 9, 9, 4, 0, "ab");
    ASSERT_NE(padded, nullptr);
    EXPECT_STREQ(padded->text, "ab  ");
}

TEST(ScreenRecord, BoxesAreOrderedAndAnEnclosingBoxComesFirst) {
    ScreenPtr screen = ScreenBuilder()
                           .box(2, 2, 4, 10, 1)
                           .box(2, 2, 8, 20, 2)   // encloses the first
                           .box(0, 5, 9, 5, 3)    // a vertical line, earlier line
                           .box(2, 2, 6, 12, 4)   // inside the second, encloses the first
                           .box(2, 0, 2, 30, 5)   // a horizontal line, same line, earlier column
                           .build();
    std::vector<uint32_t> order;
    std::vector<uint32_t> flags;
    for (BoxObject* b = screen->boxes; b != nullptr; b = b->next) {
        order.push_back(b->attribute);
        flags.push_back(b->flags);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{3, 5, 2, 4, 1}));
    EXPECT_EQ(flags, (std::vector<uint32_t>{BOX_VLINE, 0, BOX_BOX, BOX_BOX, BOX_BOX}));
}

TEST(ScreenRecord, AFieldBelongsToOneTableView) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 3).field("b", 2, 1, 3).field("c", 3, 1, 3).build();
    ScreenTableView* first = tv_new(screen.get());
    ScreenTableView* second = tv_new(screen.get());
    ASSERT_EQ(tv_first(screen.get()), first);
    EXPECT_EQ(first->next, second);
    FieldRecord* a = scr_field_of(screen.get(), 1);
    FieldRecord* c = scr_field_of(screen.get(), 3);
    EXPECT_EQ(tv_member_add(first, c), 0);
    EXPECT_EQ(tv_member_add(first, a), 0);
    EXPECT_EQ(tv_member_add(second, a), -1);
    EXPECT_EQ(first->first_member, c);  // members in the order they were added
    EXPECT_EQ(reinterpret_cast<TableViewMember*>(ext_find(c->header.ext, EXT_TABLE_VIEW))->next_member, a);
    EXPECT_EQ(a->widget_flags & WIDGET_IN_TABLE_VIEW, WIDGET_IN_TABLE_VIEW);
}

// Deleting the last table view of a screen leaves its members without
// membership and the screen's list record in place, empty; a view made
// afterwards heads the list again.
TEST(ScreenRecord, TheLastTableViewDeletedLeavesAnEmptyList) {
    ScreenPtr screen = ScreenBuilder().field("a", 1, 1, 3).field("b", 2, 1, 3).table_view("only", {1, 2}).build();
    ScreenRecord* s = screen.get();
    ScreenTableView* only = tv_find("only", s);
    ASSERT_NE(only, nullptr);
    tv_delete(only);
    EXPECT_EQ(tv_first(s), nullptr);
    EXPECT_EQ(tv_find("only", s), nullptr);
    EXPECT_NE(ext_find(s->header.ext, EXT_TABLE_VIEW), nullptr);
    for (int number : {1, 2}) {
        FieldRecord* member = scr_field_of(s, number);
        EXPECT_EQ(member->widget_flags & WIDGET_IN_TABLE_VIEW, 0);
        EXPECT_EQ(ext_find(member->header.ext, EXT_TABLE_VIEW), nullptr);
    }
    ScreenTableView* next = tv_new(s);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(tv_first(s), next);
    EXPECT_EQ(tv_member_add(next, scr_field_of(s, 2)), 0);
}

TEST(WindowStack, SiblingMarks) {
    StackedScreens stack;
    ScreenRecord* base = stack.push(ScreenBuilder("base").build());
    sm_sibling(1);
    EXPECT_EQ(base->flags & SCR_SIBLING, 0u);  // refused on the base form

    ScreenRecord* window = stack.push(ScreenBuilder("window").build());
    sm_sibling(1);
    EXPECT_EQ(window->flags & SCR_SIBLING, SCR_SIBLING);
    sm_sibling(0);
    EXPECT_EQ(window->flags & SCR_SIBLING, 0u);

    ScreenRecord* dialog = stack.push(ScreenBuilder("dialog").flags(SCR_DIALOG).build());
    sm_sibling(1);
    EXPECT_EQ(dialog->flags & SCR_SIBLING, 0u);  // a dialog only in edit mode
    dialog->flags |= SCR_EDIT_MODE;
    sm_sibling(1);
    EXPECT_EQ(dialog->flags & SCR_SIBLING, SCR_SIBLING);
    EXPECT_EQ(scr_window_count(), 3);
}

TEST(WindowStack, NothingHappensWithoutAScreen) {
    sm_sibling(1);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_EQ(scr_window_count(), 0);
    EXPECT_EQ(scr_window_find_by_name("any", 0), nullptr);
}
