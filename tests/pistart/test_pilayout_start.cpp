// A screen made in character cells, shown through the presentation layer:
// once its window is laid out in pixels the screen counts as positioned, so
// the property interface answers its objects' positions in presentation
// measures, and it is written back as a screen laid out in pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guistart.h"
#include "pi/xiscreen.h"
#include "screens/scrfile.h"
#include "screens/screenrec.h"
#include "sm_keys.h"
#include "sm_prop.h"
#include "sm_screen.h"
#include "support/fakepidriver.h"
#include "support/fakepiforms.h"
#include "support/fakepiinput.h"
#include "support/fakepiwidgets.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// The layout mode byte of the screen record in a screen file's bytes; -1
// when there is no screen record.
int saved_layout_mode(const std::vector<uint8_t>& bytes) {
    for (const ost_test::RecordSpan& r : ost_test::record_spans(bytes))
        if (r.type == SCR_REC_SCREEN) return bytes[r.offset + r.header + 14];
    return -1;
}

TEST(PresentationLayout, AScreenInCellsIsPositionedOnceLaidOutAndSavedInPixels) {
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    ost_test::FakePiWidgets widgets(fake);
    ost_test::FakePiForms forms(fake);
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);

    int positioned = -1;
    int layout_mode = -1;
    int saved = -1;
    std::string start_row, gui_start_row;
    input.post_at(input.now() + 1000, [&] {
        ScreenRecord* screen = xi_screen_current();
        ASSERT_NE(screen, nullptr);
        positioned = xi_screen_is_positioned(screen);
        layout_mode = screen->layout_mode;
        saved = saved_layout_mode(ost_test::screen_file_bytes(screen));
        const ObjectId name = sm_prop_id("name");
        const char* text = sm_prop_get_str(name, sm_prop_name_to_id("start_row"));
        start_row = text != nullptr ? text : "(none)";
        text = sm_prop_get_str(name, sm_prop_name_to_id("gui_start_row"));
        gui_start_row = text != nullptr ? text : "(none)";
    });
    input.keys_at(input.now() + 2000, {EXIT});

    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    ASSERT_EQ(saved_layout_mode(image), 0);
    EXPECT_EQ(ost_test::run_gui_start(image).result, 0);
    EXPECT_EQ(input.pending_steps(), 0u);

    EXPECT_EQ(positioned, 1);
    EXPECT_EQ(layout_mode, SCR_LAYOUT_PIXELS);
    EXPECT_EQ(saved, SCR_LAYOUT_PIXELS) << "the layout mode written back";
    EXPECT_NE(gui_start_row, "(none)");
    EXPECT_EQ(start_row, gui_start_row) << "the start row in presentation measures";
}

}  // namespace
