// The help hook: WinHelp or HTML Help by the help file's name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/msgdisplay.h"
#include "foundation/setup.h"
#include "mswin/mwdriver.h"
#include "mswin/mwhelp.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimsg.h"
#include "sm_mswin.h"
#include "sm_pi.h"
#include "support/errprint.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"

namespace {

// Each test runs between a fresh harness and its forgetting. call_for() repeats that pair itself,
// so one test can start the driver several times, each with its own help file.
class DriverHelp : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }
    // Starts the driver with the help file; the calls recorded for a topic.
    std::string call_for(const char* help_file, char* topic) {
        const std::string ini = dir_.write("h.ini", std::string("[Ostrivans Help]\nHelpFile=") + help_file + "\n");
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and this
        // function returns a string.
        EXPECT_EQ(mswin_test_start(ini.c_str()), 0);
        // Counted after the start, so calls recorded while the driver came up stay out of the
        // result.
        const size_t before = winsys::recorded_calls().size();
        EXPECT_EQ(sm_mw_winhelp_hook(topic), 0);
        std::string out;
        for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
            out += winsys::recorded_calls()[k].what + "(" + winsys::recorded_calls()[k].arguments + ")";
        // Puts the harness back as SetUp() left it, so the next call_for() in the same test can
        // start again.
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
// The extension must be exactly "chm", in either case, with a name before it: "chm.hlp",
// "app.chmx" and the bare ".chm" go to WinHelp. A part after "::" or ">" does not change the
// choice.
const EngineCase kEngines[] = {
    {"app.chm", "HtmlHelpA"}, {"docs.chm::/intro.htm", "HtmlHelpA"}, {"app.hlp", "WinHelp"},
    {"chm.hlp", "WinHelp"},   {".chm", "WinHelp"},
    {"APP.Chm", "HtmlHelpA"}, {"app.chm>main", "HtmlHelpA"}, {"app.chmx", "WinHelp"},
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
    // The call_for() in the message runs only if the check fails, since gtest evaluates streamed
    // text only then.
    EXPECT_NE(call_for("app.hlp", number).find(", 1, 42"), std::string::npos) << call_for("app.hlp", number);
    // "0" does not count as a context number: it gets the same command as the word "intro", not
    // the one "42" gets.
    EXPECT_NE(call_for("app.hlp", zero).find(", 261,"), std::string::npos);
    EXPECT_NE(call_for("app.hlp", word).find(", 261,"), std::string::npos);
    // Blank text counts as no topic, so it shares its command with null.
    EXPECT_NE(call_for("app.hlp", blanks).find(", 3,"), std::string::npos);
    EXPECT_NE(call_for("app.hlp", nullptr).find(", 3,"), std::string::npos);
}

// HTML Help: the contents, a context number or a topic, on the desktop.
TEST_F(DriverHelp, TopicsOfHtmlHelp) {
    struct Case {
        const char* topic;
        const char* want;
    };
    // Leading digits are enough for a context number, so "7abc" gives 7, while "0" is handled as
    // text. Blanks and null both end in a zero argument.
    const Case cases[] = {
        {"42", ", 15, 42"},
        {"7abc", ", 15, 7"},
        {"intro", ", 0, "},
        {"0", ", 0, "},
        {"  ", ", 0, 0)"},
        {nullptr, ", 0, 0)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.topic != nullptr ? c.topic : "null");
        // The hook takes a writable char*, so the literal is copied; null is kept apart because a
        // string cannot be built from it.
        std::string topic = c.topic != nullptr ? c.topic : "";
        const std::string calls = call_for("app.chm", c.topic != nullptr ? topic.data() : nullptr);
        EXPECT_EQ(calls.substr(0, 10), "HtmlHelpA(") << calls;
        EXPECT_NE(calls.find(c.want), std::string::npos) << calls;
        // A topic text is passed as the text, not as a null topic.
        if (c.topic != nullptr && std::string(c.topic) != "  " && std::isdigit(static_cast<unsigned char>(*c.topic)) == 0) {
            // The wanted ", 0, " would also match ", 0, 0)", so for "intro" this check is what
            // tells a passed text from a null one.
            EXPECT_EQ(calls.find(", 0, 0)"), std::string::npos) << calls;
        }
    }
}

TEST_F(DriverHelp, WithoutAHelpFileTheHookFails) {
    // The ini has a section but no HelpFile entry: the start still succeeds, and only the hook
    // reports the lack.
    ASSERT_EQ(mswin_test_start(dir_.write("n.ini", "[Ostrivans Options]\n").c_str()), 0);
    char topic[] = "x";
    EXPECT_EQ(sm_mw_winhelp_hook(topic), -1);
}

}  // namespace

namespace {

// Op 3084: the installed HTML help page under the base directory.
class DriverHelpPage : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        page_ = std::string(setup_smbase()) + "/docs/index.htm";
    }
    void TearDown() override {
        // The page lies outside any TempDir and must be removed by hand, file first, as rmdir
        // takes only an empty directory. The results are ignored because not every test installs
        // the page.
        std::remove(page_.c_str());
        ::rmdir((std::string(setup_smbase()) + "/docs").c_str());
        mswin_test_forget();
    }
    // The calls recorded for a topic; `owners` gets the window each was given.
    static std::string calls_for(const char* topic, std::vector<HWND>* owners = nullptr) {
        const size_t before = winsys::recorded_calls().size();
        // The driver call must return 0 in each use here, even when no page is installed or the
        // topic is the reserved tag.
        PiHelpOpenRecord request{nullptr, "book", topic};
        EXPECT_EQ(pi_driver_call(PI_OP_HELP_OPEN, 0, &request), 0);
        std::string out;
        for (size_t k = before; k < winsys::recorded_calls().size(); ++k) {
            out += winsys::recorded_calls()[k].what + "(" + winsys::recorded_calls()[k].arguments + ")";
            if (owners != nullptr) owners->push_back(winsys::recorded_calls()[k].owner);
        }
        return out;
    }
    void install_page() {
        ::mkdir((std::string(setup_smbase()) + "/docs").c_str(), 0755);
        std::FILE* f = std::fopen(page_.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("<html></html>\n", f);
        std::fclose(f);
    }
    std::string page_;
};

TEST_F(DriverHelpPage, TheInstalledPageOpensThroughTheShell) {
    install_page();
    std::vector<HWND> owners;
    const std::string calls = calls_for("intro", &owners);
    EXPECT_NE(calls.find("ShellExecute"), std::string::npos) << calls;
    ASSERT_EQ(owners.size(), 1u) << calls;
    // Checked first, so that two null windows cannot pass as a match.
    ASSERT_NE(sm_mw_get_frame_wnd(), nullptr);
    EXPECT_EQ(owners[0], sm_mw_get_frame_wnd());
    EXPECT_NE(calls.find(page_), std::string::npos) << calls;
    EXPECT_NE(calls.find(", 10)"), std::string::npos) << calls;
    // The page is still installed here, so the empty result comes from the topic itself.
    EXPECT_EQ(calls_for("SM_RESERVED_QUIT_TAG"), "");
}

TEST_F(DriverHelpPage, WithoutThePageTheUserIsTold) {
    ost_test::ErrPrintCapture capture;
    // A global setting, put back before the text is checked so that later tests see the old value.
    const int previous = msg_no_display;
    msg_no_display = 1;
    EXPECT_EQ(calls_for("intro"), "");
    msg_no_display = previous;
    EXPECT_NE(capture.text().find("Help files not installed."), std::string::npos) << capture.text();
}

}  // namespace
