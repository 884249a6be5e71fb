// A zoomed array in character mode: the zoom window opens at the cursor over
// a form whose array shows three of its eight occurrences, with a row for
// every occurrence and the anchor below them. The display is compared with a
// golden screen (tests/fixtures/display/zoom_open.txt).
#include <string>

#include "interaction/zoom.h"
#include "screens/memform.h"
#include "sm_field.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

constexpr int kZoomLines = 16;  // display lines compared

class ZoomScreenTest : public display_test::FormTest {
protected:
    void SetUp() override {
        FormTest::SetUp();
        memform_clear();
        zoom_ = ScreenBuilder(ZOOM_FORM_NAME, 4, 10).border(7).field("anchor", 1, 2, 1).protect(PROT_ALL).bytes();
        ASSERT_EQ(memform_add(ZOOM_FORM_NAME, zoom_.data(), static_cast<long>(zoom_.size())), 0);
        ScreenBuilder b("form", 12, 40);
        b.label(1, 1, "Lines").field("lines", 2, 1, 12).array(3).scrolling(8);
        show(b.build(), 0, 0);
        for (int k = 1; k <= 8; ++k) ASSERT_EQ(sm_o_putfield(1, k, ("line " + std::to_string(k)).c_str()), 0);
        ASSERT_EQ(sm_gofield(1), 0);
    }
    void TearDown() override {
        zoom_end();
        memform_clear();
        FormTest::TearDown();
    }
    std::vector<uint8_t> zoom_;
};

TEST_F(ZoomScreenTest, TheZoomWindowShowsEveryOccurrence) {
    keys({ZOOM});
    EXPECT_EQ(screen_text(kZoomLines), display_test::fixture_text("zoom_open.txt")) << screen_text(kZoomLines);
}

}  // namespace
