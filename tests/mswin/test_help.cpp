// The help hook: WinHelp or HTML Help by the help file's name.
#include <gtest/gtest.h>

#include <string>

#include "mswin/mwdriver.h"
#include "mswin/mwhelp.h"
#include "pi/pidriver.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"

namespace {

class DriverHelp : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }
    // Starts the driver with the help file; the calls recorded for a topic.
    std::string call_for(const char* help_file, char* topic) {
        const std::string ini = dir_.write("h.ini", std::string("[Ostrivans Help]\nHelpFile=") + help_file + "\n");
        EXPECT_EQ(mswin_test_start(ini.c_str()), 0);
        const size_t before = winsys::recorded_calls().size();
        EXPECT_EQ(sm_mw_winhelp_hook(topic), 0);
        std::string out;
        for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
            out += winsys::recorded_calls()[k].what + "(" + winsys::recorded_calls()[k].arguments + ")";
        mswin_test_forget();
        mswin_test_fresh();
        return out;
    }
    ost_test::TempDir dir_;
};

struct EngineCase {
    const char* file;
    const char* viewer;
};
const EngineCase kEngines[] = {
    {"app.chm", "HtmlHelpA"}, {"docs.chm::/intro.htm", "HtmlHelpA"}, {"app.hlp", "WinHelp"},
    {"chm.hlp", "WinHelp"},   {".chm", "WinHelp"},
};

TEST_F(DriverHelp, TheFileNameChoosesTheViewer) {
    for (const EngineCase& c : kEngines) {
        SCOPED_TRACE(c.file);
        char topic[] = "42";
        const std::string calls = call_for(c.file, topic);
        EXPECT_EQ(calls.substr(0, std::string(c.viewer).size()), c.viewer) << calls;
    }
}

TEST_F(DriverHelp, TopicsOfWinHelp) {
    char number[] = "42";
    char zero[] = "0";
    char word[] = "intro";
    char blanks[] = "  ";
    EXPECT_NE(call_for("app.hlp", number).find(", 1, 42"), std::string::npos) << call_for("app.hlp", number);
    EXPECT_NE(call_for("app.hlp", zero).find(", 261,"), std::string::npos);
    EXPECT_NE(call_for("app.hlp", word).find(", 261,"), std::string::npos);
    EXPECT_NE(call_for("app.hlp", blanks).find(", 3,"), std::string::npos);
    EXPECT_NE(call_for("app.hlp", nullptr).find(", 3,"), std::string::npos);
}

TEST_F(DriverHelp, WithoutAHelpFileTheHookFails) {
    ASSERT_EQ(mswin_test_start(dir_.write("n.ini", "[Ostrivans Options]\n").c_str()), 0);
    char topic[] = "x";
    EXPECT_EQ(sm_mw_winhelp_hook(topic), -1);
}

}  // namespace
