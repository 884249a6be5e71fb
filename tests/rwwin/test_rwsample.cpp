// The report writer's Windows side end to end: ostrun32 "-gui" on the sample,
// run in this process by run_app over the program's start-up with its default
// installer (the Windows driver), printing the stock report on the window
// layer's default printer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/startup.h"
#include "mswin/mwcontext.h"
#include "pi/pihooks.h"
#include "report/rwprops.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_prop.h"
#include "support/childrun.h"
#include "support/mswin_harness.h"
#include "support/samplewindows.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::env_dir;

constexpr int kViewportGet = 774;  // a window's client size and scroll offset

class RwSample : public ost_test::SampleInWindowsTest {
protected:
    RwSample() : SampleInWindowsTest("OST_RWSAMPLE_IN_A_CHILD") {}
};

bool log_has(const std::vector<winsys::PaintCall>& log, const std::string& part) {
    for (const winsys::PaintCall& call : log)
        if (call.what == "text" && call.text.find(part) != std::string::npos) return true;
    return false;
}

TEST_F(RwSample, PrintTheReportPrintsOnTheDefaultPrinter) {
    const size_t before = winsys::printed_documents().size();
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.menu("Stock/Print the report");
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    const auto& documents = winsys::printed_documents();
    ASSERT_EQ(documents.size(), before + 1);
    const winsys::PrintedDocument& d = documents.back();
    EXPECT_EQ(d.printer, "winsys printer");
    ASSERT_GE(d.pages.size(), 1u);
    ASSERT_EQ(d.logs.size(), d.pages.size());
    EXPECT_TRUE(log_has(d.logs[0], "Stock report"));
    EXPECT_TRUE(log_has(d.logs[0], "Bolts"));
    EXPECT_TRUE(log_has(d.logs.back(), "Sample stock list"));
}

// The sample in a world whose printers keep nothing, as in a real run: the
// printer settings file on the search path names the printer and a spool
// command, a script that copies the file it is given.
class RwSamplePrinting : public RwSample {
protected:
    void SetUp() override {
        RwSample::SetUp();
        if (IsSkipped()) return;
        winsys::WorldOptions options;
        options.printers_keep_pages = false;
        mswin_test_fresh(options);
        settings_ = work_.path() + "/settings";
        std::filesystem::create_directory(settings_);
        ::setenv("SMPATH", (settings_ + "|" + examples_ + "|" + env_dir("OST_BASE_DIR")).c_str(), 1);
    }
    // The settings file: the printer label and a spool command that copies
    // its file into "printed" and answers the status given.
    void settings(const char* label, int status) {
        const std::string script = work_.write("spool.sh", "#!/bin/sh\ncp \"$1\" '" + work_.path() +
                                                                "/printed'\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        work_.write("settings/dodivapr.ini",
                    "DRIVER " + std::string(label) + "\nSPOOL_COMMAND " + script + "\nPIPE_OUTPUT 0\n");
    }
    // Prints the report from the Stock menu after saving item 7, answering
    // the error box when one is expected; the status field's text after it.
    std::string print_the_report(bool error_box) {
        std::string status;
        winsys::Script steps;
        steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
        steps.menu("Stock/Print the report");
        if (error_box) steps.answer_box(IDOK);
        steps.check([&] {
            char value[256] = "";
            sm_n_getfield(value, "status");
            status = value;
            status.erase(status.find_last_not_of(' ') + 1);
        });
        steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
        EXPECT_EQ(run(steps), 0);
        return status;
    }
    std::string printed() const {
        const std::vector<uint8_t> bytes = ost_test::read_file(work_.path() + "/printed");
        return std::string(bytes.begin(), bytes.end());
    }
    std::string settings_;
};

TEST_F(RwSamplePrinting, APrinterLabelPrintsThePostScriptThroughTheSpoolCommand) {
    settings("Office laser", 0);
    EXPECT_EQ(print_the_report(false), "The report was printed.");
    const std::string copy = printed();
    EXPECT_EQ(copy.rfind("%!PS", 0), 0u) << copy.substr(0, 200);
    EXPECT_NE(copy.find("Bolts"), std::string::npos);
    EXPECT_NE(copy.find("Sample stock list"), std::string::npos);
    EXPECT_TRUE(winsys::printed_documents().empty());
}

TEST_F(RwSamplePrinting, TheGenericPrinterPrintsTheTextAndAFailedSpoolIsNoPrintedReport) {
    settings("Generic Printer", 3);
    EXPECT_EQ(print_the_report(true), "The report could not be printed.");
    const auto& boxes = winsys::message_boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find("spool.sh"), std::string::npos) << boxes.back().text;
    const std::string copy = printed();
    EXPECT_NE(copy.find("Stock report"), std::string::npos) << copy;
    EXPECT_NE(copy.find("Bolts"), std::string::npos) << copy;
    EXPECT_EQ(copy.find("%!PS"), std::string::npos);
}

// The viewer's F2 asks the print dialog; its choice prints the viewed pages
// through the same settings file and spool command.
TEST_F(RwSamplePrinting, TheViewersPrintGoesThroughThePrintDialogToTheSpoolCommand) {
    settings("Office laser", 0);
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.menu("Stock/View the report");
    steps.key(VK_F2).after(1000).answer_print("winsys printer");
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    const std::string copy = printed();
    EXPECT_EQ(copy.rfind("%!PS", 0), 0u) << copy.substr(0, 200);
    EXPECT_NE(copy.find("Bolts"), std::string::npos);
    EXPECT_TRUE(winsys::printed_documents().empty());
}

// Whether any window under the MDI client drew a text holding the part.
bool some_window_drew(const std::string& part) {
    struct Search {
        const std::string* part;
        bool found = false;
    } search{&part};
    EnumChildWindows(
        mw_context().mdi_client,
        [](HWND hwnd, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (log_has(winsys::paint_log(hwnd), *s->part)) s->found = true;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

TEST_F(RwSample, ViewTheReportShowsThePagesInTheViewersWindow) {
    std::string screen_name;
    bool drew_title = false;
    int full_at_start = -1, full_after = -1;
    int boxes = 0;
    int client_width = 0, client_height = 0;
    winsys::Script steps;
    steps.type("7").key(VK_TAB).type("Bolts").key(VK_TAB).type("120").key(VK_F2);
    steps.menu("Stock/View the report");
    steps.check([&] {
        ScreenRecord* current = scr_current();
        screen_name = current != nullptr && current->name != nullptr ? current->name : "";
        drew_title = some_window_drew("Stock report");
        // The page's outline and rules: copies of the template boxes.
        for (BoxObject* box = current != nullptr ? current->boxes : nullptr; box != nullptr; box = box->next) ++boxes;
        // The viewer's window is 6 by 4 inches at the display's resolution.
        ExecWindowState geometry;
        geometry.screen = current;
        if (xi_control_hook()(kViewportGet, 0, &geometry) == 0) {
            client_width = static_cast<int>(geometry.words[2]);
            client_height = static_cast<int>(geometry.words[3]);
        }
        full_at_start = sm_prop_get_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE);
        sm_prop_set_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE, 0);
        full_after = sm_prop_get_int(PR_APPLICATION, PR_RW_VIEW_FULL_PAGE);
        if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
            winsys::save_png(winsys::snapshot(), std::string(dir) + "/RwSample.viewer.png");
    });
    steps.key(VK_ESCAPE);
    steps.key(VK_F4, winsys::kAlt).key(VK_RETURN);
    EXPECT_EQ(run(steps), 0);
    EXPECT_EQ(screen_name, "dodiva");
    EXPECT_TRUE(drew_title);
    EXPECT_GE(boxes, 4);
    HDC display = GetDC(nullptr);
    EXPECT_EQ(client_width, 6 * GetDeviceCaps(display, LOGPIXELSX));
    EXPECT_EQ(client_height, 4 * GetDeviceCaps(display, LOGPIXELSY));
    ReleaseDC(nullptr, display);
    EXPECT_EQ(full_at_start, 1);
    EXPECT_EQ(full_after, 0);
}

}  // namespace
