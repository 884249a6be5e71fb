// A Zel procedure of a program run on the driver reaches the window layer's
// USER32 in the program: GetSystemMetrics(SM_CXSCREEN) through a Zel call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pi/pimouse.h"
#include "sm_field.h"
#include "sm_zel.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

// A scripted step calls the Zel procedure while the program is running and copies its answer out
// of the screen's field; the comparisons follow once the program has returned.
TEST(DriverZel, AZelCallAnswersGetSystemMetricsOfTheWindowLayer) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    mswin_test_fresh();
    ost_test::TempDir dir;
    const std::string ini = dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
    const std::string module = dir.write("width",
                                         "proc screen_width\n"
                                         "  result = sm_slib_load(\"USER32\")\n"
                                         "  result = sm_slib_install(\"GetSystemMetrics(i)\", 1, 0)\n"
                                         "  result = GetSystemMetrics(0)\n");
    // The field's name ties the parts together: the procedure assigns to "result" three times, so
    // the value read back is that of its last line, the call itself.
    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("result", 2, 2, 10).bytes();
    std::string width;
    winsys::Script steps;
    // The step runs later, inside mswin_run_program, so what it captures by reference must outlive
    // that call. A failed ASSERT leaves only this lambda; width then stays empty and the
    // comparisons below fail too.
    steps.check([&] {
        ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
        sm_zelcall("screen_width");
        char value[256] = "";
        sm_n_getfield(value, "result");
        width = value;
        sm_zelunload(module.c_str());
    });
    steps.key(VK_ESCAPE);
    EXPECT_EQ(mswin_run_program(image, {"-ini", ini, "start"}, mswin_when_ready(steps)).result, 0);
    EXPECT_EQ(width, std::to_string(GetSystemMetrics(SM_CXSCREEN)));
    // The line above would also pass if both routes gave the same wrong number; the literal rules
    // that out.
    EXPECT_EQ(width, "1024");
    mswin_test_forget();
}

}  // namespace
