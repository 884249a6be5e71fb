// Extension items on screen objects and the generic stack.
#include <gtest/gtest.h>

#include <vector>

#include "report/rwevent.h"
#include "report/rwext.h"
#include "screens/screenrec.h"
#include "sm_rw.h"
#include "support/screenbuilder.h"
#include "test_rw_support.h"

namespace {

// Checks how extra items hang on a screen object under a numeric key, in what order they are found
// and destroyed, and how the generic stack copies values in and out. The item test adds tagged
// items through add, reads them back with tags, and learns the order of destruction from the
// global list that destroy fills. That list outlives a test, so it is cleared before use. The
// stack test needs none of this and keeps its stack in a local pointer, replaced by what each call
// returns.
class RwExtTest : public rw_test::RwTest {};

std::vector<int> g_destroyed;
// The head must stay the first member: items are handled as RwExtItem pointers and cast back to
// Tagged to reach the tag.
struct Tagged {
    RwExtItem head;
    int tag;
};
// Reads the tag out of the item, so it has to run while the item's memory is still valid.
void destroy(RwExtItem* item) { g_destroyed.push_back(reinterpret_cast<Tagged*>(item)->tag); }

// Asks for room for a whole Tagged, not just its head. A refused item comes back as null and gets
// no tag.
Tagged* add(ScreenObject* object, int key, int tag) {
    auto* item = reinterpret_cast<Tagged*>(rw_ext_add(object, key, sizeof(Tagged), destroy));
    if (item != nullptr) item->tag = tag;
    return item;
}

std::vector<int> tags(ScreenObject* object, int key) {
    std::vector<int> out;
    for (RwExtItem* i = rw_ext_find(object, key); i != nullptr; i = rw_ext_next(i)) out.push_back(reinterpret_cast<Tagged*>(i)->tag);
    return out;
}

TEST_F(RwExtTest, ItemsByKeyNewestFirst) {
    g_destroyed.clear();
    ost_test::ScreenPtr screen = ost_test::ScreenBuilder("s", 4, 20).field("f", 0, 0, 4).label(1, 0, "x").build();
    ScreenObject* widget = &screen->elements[0]->field->header;
    EXPECT_EQ(rw_ext_add(&screen->header, 1, sizeof(Tagged), nullptr), nullptr);   // screens take none
    EXPECT_EQ(rw_ext_add(widget, 1, sizeof(RwExtItem) - 1, nullptr), nullptr);
    add(widget, 1, 10);
    add(widget, 2, 20);
    Tagged* middle = add(widget, 1, 11);
    add(widget, 1, 12);
    EXPECT_EQ(tags(widget, 1), (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(tags(widget, 2), (std::vector<int>{20}));
    // Returns the next item in the chain whatever its key: the chain is 12, 11, 20, 10, so freeing
    // 11 gives the item tagged 20.
    EXPECT_EQ(reinterpret_cast<Tagged*>(rw_ext_free_one(&middle->head))->tag, 20);
    EXPECT_EQ(tags(widget, 1), (std::vector<int>{12, 10}));
    rw_ext_remove(widget, 1);
    EXPECT_EQ(tags(widget, 1), std::vector<int>{});
    // 11 went first on its own; removing key 1 then destroyed the rest in chain order.
    EXPECT_EQ(g_destroyed, (std::vector<int>{11, 12, 10}));
    rw_ext_remove(widget, 2);
    EXPECT_EQ(ext_find(widget->ext, EXT_REPORT), nullptr);   // the record goes once empty

    // Freeing the object frees what it carries.
    g_destroyed.clear();
    add(&screen->texts->header, 3, 30);
    rw_event_callback(RW_EV_FREED, 0, screen->texts);
    EXPECT_EQ(g_destroyed, std::vector<int>{30});
    EXPECT_EQ(rw_ext_find(&screen->texts->header, 3), nullptr);
}

TEST_F(RwExtTest, Stack) {
    RwStack* stack = nullptr;
    const int values[] = {1, 2, 3};
    for (int v : values) stack = rw_stack_push(stack, &v, sizeof v);
    EXPECT_EQ(rw_stack_push(stack, nullptr, 4), stack);   // a null datum changes nothing
    // The pushes left 3 on top; reversing puts 1 there, so the walk gives the order of pushing.
    stack = rw_stack_reverse(stack);
    std::vector<int> walked;
    for (RwStack* n = stack; n != nullptr;) {
        int v = 0;
        n = rw_stack_peek_next(n, &v, sizeof v);
        walked.push_back(v);
    }
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));
    char small = 'x';
    // The node holding 1 is dropped even though its value is not copied, which is why the next pop
    // gives 2.
    stack = rw_stack_pop(stack, &small, sizeof small);   // too big for the room: not copied
    EXPECT_EQ(small, 'x');
    int v = 0;
    stack = rw_stack_pop(stack, &v, sizeof v);
    EXPECT_EQ(v, 2);
    stack = rw_stack_pop(stack, &v, sizeof v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(stack, nullptr);
    EXPECT_EQ(rw_stack_pop(nullptr, &v, sizeof v), nullptr);
}

}  // namespace
