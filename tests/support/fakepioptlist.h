// The fake driver's model of option menus and combo boxes: the items each
// widget holds, filled from the layer's option-list iterator the way the
// Windows driver fills its combo-box control.
//
//   ost_test::FakePiOptionLists lists;
//   lists.fill(display);  // at set-up, for a new text, before the list drops down
//   EXPECT_EQ(lists.items(display), (std::vector<std::string>{"Red", "Blue"}));
//
// A fill asks the layer for an iterator (pi_optmnu_items_begin) and, with
// one, replaces the widget's items by the list's texts. Without one the
// widget is left with no items, unless its list is the empty placeholder
// (xi_elem_optlist_is_empty), which leaves what it had.
#pragma once

#include <map>
#include <string>
#include <vector>

struct PiFieldDisplay;

namespace ost_test {

class FakePiOptionLists {
public:
    // Fills the display's widget from its option list; the item count.
    int fill(PiFieldDisplay* display);
    // The items the display's widget holds, in order.
    std::vector<std::string> items(const PiFieldDisplay* display) const;

private:
    std::map<const PiFieldDisplay*, std::vector<std::string>> items_;
};

}  // namespace ost_test
