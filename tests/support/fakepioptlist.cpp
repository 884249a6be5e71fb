/*
 * Keeps a copy of each display's option texts, keyed by the display's address: fill pulls them
 * through the layer's iterator, and items returns a copy, empty for a display not filled yet.
 */
#include "support/fakepioptlist.h"

#include "pi/pidisplay.h"
#include "pi/pioptlist.h"
#include "pi/xifield.h"

namespace ost_test {

int FakePiOptionLists::fill(PiFieldDisplay* display) {
    // A display without an array answers 0 and gets no entry.
    if (display == nullptr || display->array == nullptr) return 0;
    std::vector<std::string>& items = items_[display];
    OptionListIter* iter = pi_optmnu_items_begin(display->array, 0);
    if (iter != nullptr) {
        items.clear();
        while (const char* text = xi_optlist_next(iter)) items.emplace_back(text);
    } else if (xi_elem_optlist_is_empty(display->element) == 0) {
        items.clear();
    }
    return static_cast<int>(items.size());
}

std::vector<std::string> FakePiOptionLists::items(const PiFieldDisplay* display) const {
    const auto found = items_.find(display);
    return found != items_.end() ? found->second : std::vector<std::string>{};
}

}  // namespace ost_test
