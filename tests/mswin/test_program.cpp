// ostrun32 started in this process with "-gui" on the Windows driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <string>

#include "foundation/install.h"
#include "mswin/mwcontext.h"
#include "pi/pimouse.h"
#include "sm_install.h"
#include "support/mswin_harness.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "zel/dbhook.h"

namespace {

// The test runs the program in this process from a temporary directory and copies what the driver
// holds while the start screen is up into this record. The copying has to happen in a script step,
// because the frame is gone once the run returns. The expectations then compare the copies with
// the file named after -ini.
struct Seen {
    std::string ini_file;
    std::string dbi_file;
    std::string application;
    bool frame = false;
};

TEST(DriverProgram, RunsOnTheFileNamedWithIni) {
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    mswin_test_fresh();
    ost_test::TempDir dir;
    dir.write("a.ini", "[Ostrivans Options]\nFrameTitle=\n");
    // A second ini file with another title lies beside a.ini, so the run has two files to choose
    // from and must settle on the named one.
    dir.write("ostrun32.ini", "[Ostrivans Options]\nFrameTitle=wrong\n");
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // The relative name a.ini resolves only from here. The working directory belongs to the whole
    // process, so it is put back before the results are examined.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);

    Seen seen;
    const std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40).field("name", 2, 2, 10).bytes();
    const ost_test::GuiStartRun run = mswin_run_program(
        image, {"-ini", "a.ini", "start"},
        winsys::Script()
            .check([&] {
                seen.ini_file = mw_context().ini_file;
                seen.dbi_file = dbi_ini_name();
                seen.application = mw_context().application_name;
                seen.frame = IsWindow(mw_context().frame) != FALSE;
            })
            .key(VK_ESCAPE));
    ASSERT_EQ(chdir(here), 0);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(seen.ini_file, "a.ini");
    EXPECT_EQ(seen.dbi_file, "a.ini");
    EXPECT_EQ(seen.application, "a");
    EXPECT_TRUE(seen.frame);
    // The run's end shut the driver down.
    EXPECT_EQ(mw_context().frame, nullptr);
    mswin_test_forget();
}

}  // namespace
