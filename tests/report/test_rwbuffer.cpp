// Line buffers of the output stream: heights, line closing and the floating
// adjustment that moves fixed items up over the room floating texts leave.
#include <gtest/gtest.h>

#include <vector>

#include "report/rwline.h"
#include "report/rwoutput.h"
#include "report/rwpage.h"
#include "report/rwservice.h"

namespace {

// A text item at offset y (hundredths of a line) of the given height; a
// negative run flag makes it floating.
OutputItem* text_item(int y, int height, int run_flags) {
    OutputItem* item = rw_item_new();
    auto* run = static_cast<TextRun*>(rw_alloc(sizeof(TextRun)));
    run->text = rw_strndup("t", -1);
    run->flags = run_flags;
    item->flags = RW_ITEM_TEXT;
    item->payload = run;
    item->y = y;
    item->height = height;
    return item;
}

struct FloatCase {
    const char* what;
    int floating_y, floating_height;  // the floating text (height 0: none)
    int fixed_y;                      // the fixed text, 40 high
    int want_height;                  // the closed line's height, twips
    int want_fixed_y;
};

TEST(RwBuffer, FloatingTextsLetTheFixedItemsOfTheirLineMoveUp) {
    const FloatCase cases[] = {
        {"fixed text 20 below the floating one's bottom", 0, 40, 60, 240 - 48, 40},
        {"no floating text: nothing moves", 0, 0, 60, 240, 60},
        {"the floating text reaches the fixed one", 0, 70, 60, 240, 60},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.what);
        const RwHandle buffer = rw_buffer_new();
        ASSERT_NE(buffer, 0u);
        if (c.floating_height > 0) {
            ASSERT_EQ(rw_buffer_add_item(buffer, text_item(c.floating_y, c.floating_height, -1)), 0);
        }
        OutputItem* fixed = text_item(c.fixed_y, 40, 0);
        ASSERT_EQ(rw_buffer_add_item(buffer, fixed), 0);
        // The open line reaches the fixed item's bottom: a whole line.
        EXPECT_EQ(rw_buffer_get(buffer)->maximum, 240);
        EXPECT_EQ(rw_buffer_count(buffer), 0);

        int height = 240;
        ASSERT_EQ(rw_buffer_end_line(buffer, 3, 500, &height, 1, 1), 0);
        EXPECT_EQ(height, c.want_height);
        EXPECT_EQ(fixed->y, c.want_fixed_y);
        EXPECT_EQ(rw_buffer_count(buffer), 1);
        EXPECT_EQ(rw_buffer_get(buffer)->total, c.want_height);
        EXPECT_EQ(rw_buffer_get(buffer)->maximum, 240);
        const RwLine* line = rw_buffer_lines(buffer);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->height, c.want_height);
        EXPECT_EQ(line->indent, 500);
        EXPECT_EQ(line->justification, 3);
        EXPECT_EQ(line->items->flags, RW_ITEM_LINE_HEAD | RW_ITEM_RUNNING_HEADER);   // the marked marker
        rw_buffer_free(buffer);
    }
}

TEST(RwBuffer, ClosingALineWithoutItemsMakesOneOfTheGivenHeight) {
    const RwHandle buffer = rw_buffer_new();
    int height = 120;
    ASSERT_EQ(rw_buffer_end_line(buffer, 0, 0, &height, 0, 0), 0);
    ASSERT_EQ(rw_buffer_add_item(buffer, text_item(150, 50, 0)), 0);   // the second line, half a line down
    EXPECT_EQ(rw_buffer_get(buffer)->maximum, 120 + (50 + 50) * 240 / 100);
    height = 240;
    ASSERT_EQ(rw_buffer_end_line(buffer, 0, 0, &height, 0, 0), 0);
    EXPECT_EQ(rw_buffer_count(buffer), 2);
    EXPECT_EQ(rw_buffer_get(buffer)->total, 360);
    const RwLine* first = rw_buffer_lines(buffer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->height, 120);
    EXPECT_EQ(first->items->flags, RW_ITEM_LINE_HEAD);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->next->height, 240);
    rw_buffer_free(buffer);
    EXPECT_EQ(rw_buffer_get(buffer), nullptr);
}

}  // namespace
