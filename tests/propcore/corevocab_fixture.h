// The screen the tests of the core property vocabulary work on, after the
// screen manager's own start-up: one widget of each type these tests need,
// a selection group of radio buttons and one of check boxes, a table view, a
// synchronised group of two arrays, boxes of several kinds, a tab deck with
// two cards and a static label.
//
//   field  name     type                  line col len  notes
//   1      qty      text                  1    1   5    in table view "orders"
//   2      total    text                  2    1   8    in table view "orders"
//   3      note     text                  3    1   30
//   4      dyn      dynamic label         4    1   10
//   5      radio1   radio button          5    1   10   group "colours" (one)
//   6      radio2   radio button          5    15  10   group "colours"
//   7      chk1     check box             6    1   10   group "sizes"
//   8      chk2     check box             6    15  10   group "sizes"
//   9-11   list     list box              7    1   10   3 elements
//   12-14  col_a    text                  11   1   5    3 elements, sync group "rows"
//   15-17  col_b    text                  11   10  5    3 elements, sync group "rows"
//   18     ok       push button           15   1   6
//   19     card1    tab card                                deck at 16,40 .. 22,78
//   20     card2    tab card
//   21     inner    text                  18   42  5    on card1
//   boxes: no kind flags (0,60..0,70), a box (1,60..3,70), a layout area
//   (4,60..6,70), the deck; label "Label:" at 20,1.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/objid.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

struct ScreenRecord;

namespace core_test {

// Starts the screen manager once for the test program, over a scripted
// terminal, which this answers.
void start_screen_manager();
ost_test::ScriptTerminal& terminal();
// The id of a property name (the test fails on an unknown one).
int prop(const char* name);

// The numbers of the messages shown while it lives; they are not displayed.
class ShownMessages {
public:
    ShownMessages();
    ~ShownMessages();
    ShownMessages(const ShownMessages&) = delete;
    ShownMessages& operator=(const ShownMessages&) = delete;
    const std::vector<int>& numbers() const;
    void clear();
};

class CoreScreen : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Pushes another screen, which the id functions below then work on.
    ScreenRecord* use(const ost_test::ScreenBuilder& builder);

    ScreenRecord* screen() const { return screen_; }
    ObjectId screen_id() const;
    ObjectId widget(const char* name) const;
    ObjectId group_id(const char* name) const;
    ObjectId view_id(const char* name) const;
    ObjectId sync_id(const char* name) const;
    // Boxes by kind: 0 no kind flag, 1 box, 2 layout area, 3 tab deck.
    ObjectId box_id(int which) const;
    ObjectId label_id(int index) const;
    static void* obj_of(ObjectId id);
    // The text of the object's first attribute record of a code, or "<none>".
    static std::string record(void* object, int code);
    // Runs a Zel statement; the calculator's result.
    static int zel(const char* statement);
    static std::string field_text(const char* name);
    // The texts of occurrences 1..n of a named field.
    static std::vector<std::string> field_texts(const char* name, int n);

    ost_test::StackedScreens stack_;
    ScreenRecord* screen_ = nullptr;
};

}  // namespace core_test
