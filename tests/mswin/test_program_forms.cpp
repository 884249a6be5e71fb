// A program run on the Windows driver: its start screen opens as a form
// window. (Apart from the component tests: a run leaves the process's
// font choices to the program's files.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwform.h"
#include "pi/pihooks.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScreenBuilder;

std::string class_of(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

TEST(DriverFormProgram, TheStartScreenOpensAsAnMdiChildOfTheFramesClientSizedForItsContent) {
    ost_test::use_build_runtime_files();
    mswin_test_fresh();
    HWND form = nullptr;
    RECT client{};
    int content_width = 0, content_height = 0;
    std::string tree, form_class;
    ost_test::TempDir dir;
    const std::string ini = dir.write("app.ini", "[Ostrivans Options]\n");
    const std::vector<uint8_t> image = ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    const int gdi_before = winsys::gdi_object_count();
    const ost_test::GuiStartRun run = mswin_run_program(
        image, {"-ini", ini, "start"},
        winsys::Script()
            .key(VK_ESCAPE)  // the notice about the initialisation file
            .check([&] {
                tree = winsys::tree();
                form = GetWindow(mw_context().mdi_client, GW_CHILD);
                form_class = class_of(form);
                const MwFormRecord* record = mw_form_record_of_window(form);
                if (record == nullptr) return;
                mw_client_rect_no_bars(form, &client);
                content_width = record->content_width;
                content_height = record->content_height;
            })
            .key(VK_ESCAPE));
    EXPECT_EQ(run.result, 0);
    ASSERT_GT(content_width, 100) << tree;
    ASSERT_GT(content_height, 100) << tree;
    EXPECT_EQ(form_class, "ostform");
    // The run's end (its forms closed, the driver shut down) gave back every
    // GDI object.
    EXPECT_EQ(winsys::gdi_object_count(), gdi_before);
    // The layout's extent of the screen, not cut by the MDI client.
    EXPECT_EQ(client.right, content_width);
    EXPECT_EQ(client.bottom, content_height);
    mswin_test_forget();
    // The run's presentation layer stays the screen manager's control hook;
    // the tests after this one in the process run without one.
    xi_set_control_hook(nullptr);
}

}  // namespace
