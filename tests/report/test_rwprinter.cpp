// Printer and page set-up in a terminal: the settings file "dodivapr.ini",
// printing through the spool command (a command given the output file, or a
// destination the output is copied into), printing to a file, the set-up
// dialogs and the settings saved at shut-down.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/oshooks.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "report/rwfiles.h"
#include "report/rwgui.h"
#include "report/rwprinter.h"
#include "rw_viewer_support.h"
#include "sm_input.h"
#include "support/objwriter.h"

namespace {

using rw_test::RwViewerTest;
using rw_test::write_pages;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// ---- The settings file ------------------------------------------------------------------

struct SettingsCase {
    const char* what;
    const char* file;
    void (*check)(const RwPrinterSettings& s);
};
const SettingsCase kSettingsCases[] = {
    {"a line DRIVERS x matches the key DRIVER", "DRIVERS x\n",
     [](const RwPrinterSettings& s) { EXPECT_EQ(s.label, "x"); }},
    {"a custom paper of 8 by 10 in", "PAPER_SIZE Custom\nCUSTOM_PAPER_SIZE 8 x 10 in\n",
     [](const RwPrinterSettings& s) {
         const int unit_w = (s.page.unit_flags >> RW_UNITS_WIDTH) & 3;
         const int unit_h = (s.page.unit_flags >> RW_UNITS_HEIGHT) & 3;
         EXPECT_EQ(rw_units_to_twips(s.page.width, unit_w, 144), 11520);
         EXPECT_EQ(rw_units_to_twips(s.page.height, unit_h, 240), 14400);
     }},
    {"a printer label selects PostScript", "DRIVER Office laser\n",
     [](const RwPrinterSettings& s) { EXPECT_EQ(s.driver, "postscript"); }},
    {"the generic printer prints text", "DRIVER Generic Printer\n",
     [](const RwPrinterSettings& s) { EXPECT_EQ(s.driver, "text"); }},
    {"no PIPE_OUTPUT switches pipe output off", "SPOOL_COMMAND lp -d office\n",
     [](const RwPrinterSettings& s) {
         EXPECT_EQ(s.pipe_output, 0);
         EXPECT_EQ(s.duplex, 0);
         EXPECT_EQ(s.spool_command, "lp -d office");
     }},
    {"values after blanks, line ends removed", "SPOOL_FILE    out.prn\r\nPIPE_OUTPUT 1\r\n",
     [](const RwPrinterSettings& s) {
         EXPECT_EQ(s.spool_file, "out.prn");
         EXPECT_EQ(s.pipe_output, 1);
     }},
};

TEST_F(RwViewerTest, TheSettingsFileIsRead) {
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir_.write("dodivapr.ini", std::string_view(c.file));
        RwPrinterSettings s;
        s.pipe_output = 1;
        ASSERT_EQ(rw_printer_settings_read(path.c_str(), &s), 0);
        rw_printer_derive(&s);
        c.check(s);
    }
}

TEST_F(RwViewerTest, TheSettingsFileIsWrittenInKeyOrderWhereNoneWasFound) {
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    rw_printer_settings_init();   // no settings file on the path
    RwPrinterSettings& s = rw_printer_settings();
    EXPECT_TRUE(s.file.empty());
    s.bottom = "1 in";
    s.label = "Office laser";
    s.spool_command = "lp -d office";
    s.paper = "Custom";
    s.custom_paper = "8 x 10 in";
    s.pipe_output = 0;
    EXPECT_EQ(rw_printer_settings_write(), 0);
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(read_text(dir_.file("dodivapr.ini")),
              "DRIVER Office laser\n"
              "SPOOL_COMMAND lp -d office\n"
              "PAPER_SIZE Custom\n"
              "CUSTOM_PAPER_SIZE 8 x 10 in\n"
              "BOTTOMMARGIN 1 in\n"
              "ORIENTATION 0\n"
              "DUPLEX -1\n"
              "PIPE_OUTPUT 0\n"
              "SAVE_SETTINGS_ON_EXIT 0\n");
}

// The settings file in the temporary directory, found there at start-up.
class RwPrinterTest : public RwViewerTest {
protected:
    void SetUp() override {
        RwViewerTest::SetUp();
        cwd_ = getcwd(nullptr, 0);
        ASSERT_EQ(chdir(dir_.path().c_str()), 0);
        previous_ = os_hooks.device;
        os_hooks.device = &RwPrinterTest::device_hook;
    }
    void TearDown() override {
        os_hooks.device = previous_;
        RwViewerTest::TearDown();
        if (cwd_ != nullptr) {
            EXPECT_EQ(chdir(cwd_), 0);
        }
        std::free(cwd_);
    }
    // Operating-system commands run for real (the spool command is a script
    // of the test); everything else goes to the scripted terminal.
    static int device_hook(int operation, int value, void* data) {
        if (operation == TIO_COMMAND) return std::system(static_cast<const char*>(data)) == 0 ? 0 : 1;
        return previous_(operation, value, data);
    }
    void settings(const std::string& text) {
        dir_.write("dodivapr.ini", std::string_view(text));
        rw_printer_settings_init();
        ASSERT_FALSE(rw_printer_settings().file.empty());
    }
    // A spool command that records its arguments and the file it got.
    std::string capture_script() {
        const std::string script = dir_.file("capture.sh");
        std::ofstream(script) << "#!/bin/sh\necho \"$#\" > '" << dir_.file("argc") << "'\necho \"$1\" > '"
                              << dir_.file("argv") << "'\ncp \"$1\" '" << dir_.file("captured") << "'\n";
        EXPECT_EQ(chmod(script.c_str(), 0755), 0);
        return script;
    }
    char* cwd_ = nullptr;
    static inline OsDeviceHook previous_ = nullptr;
};

TEST_F(RwPrinterTest, PrintingRunsTheSpoolCommandWithTheOutputFile) {
    settings("SPOOL_COMMAND " + capture_script() + "\nPIPE_OUTPUT 0\n");
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), 0);
    EXPECT_EQ(read_text(dir_.file("argc")), "1\n");
    const std::string printed = read_text(dir_.file("captured"));
    for (const char* text : {"Page 1", "Item 1", "Page 2", "Item 2", "Page 3", "Item 3"})
        EXPECT_NE(printed.find(text), std::string::npos) << text;
    std::string argv = read_text(dir_.file("argv"));
    argv.pop_back();
    EXPECT_FALSE(exists(argv));   // the output file is gone after the run
}

// The report on its way to the printer is in a temporary file that only its
// owner can read, whatever the umask.
TEST_F(RwPrinterTest, TheTemporaryPrintFileIsPrivate) {
    const std::string script = dir_.file("mode.sh");
    std::ofstream(script) << "#!/bin/sh\nstat -c '%a %n' \"$1\" > '" << dir_.file("mode") << "'\n";
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    settings("SPOOL_COMMAND " + script + "\nPIPE_OUTPUT 0\n");
    const std::string file = dir_.file("one.rwm");
    write_pages(file, 1);
    for (const mode_t mask : {mode_t{022}, mode_t{0}}) {
        SCOPED_TRACE(mask);
        const mode_t previous = umask(mask);
        const int result = sm_rw_play_metafile((file + " print").c_str());
        umask(previous);
        EXPECT_EQ(result, 0);
        const std::string mode = read_text(dir_.file("mode"));
        EXPECT_EQ(mode.substr(0, 4), "600 ") << mode;
        EXPECT_NE(mode.find(".prn"), std::string::npos) << mode;
    }
}

// Someone who may write the temporary folder, acting after the print file
// is made and before the printer driver writes it: while a target is set,
// the file at the output name is swapped for a link to the target.
std::string g_print_swap_target;
int swapping_printer_driver(RwHandle device, int op, void* arg) {
    const char* output = nullptr;
    rw_device_query(device, RW_DQ_OUTPUT_FILE, &output);
    if (op == RW_DRV_OPEN && !g_print_swap_target.empty() && output != nullptr) {
        ::unlink(output);
        if (::symlink(g_print_swap_target.c_str(), output) != 0) ADD_FAILURE() << "plant a link";
    }
    return rw_text_driver(device, op, arg);
}

// The print file is made by the report writer and written through the
// stream it was made with: a link planted at its name is never written
// through, and the file it names (one of the user's) keeps its contents.
TEST_F(RwPrinterTest, ThePrintFileIsNeverWrittenThroughALinkPlantedAtItsName) {
    const std::string kept = dir_.write("kept.txt", std::string_view("the user's own"));
    settings("SPOOL_COMMAND " + capture_script() + "\nPIPE_OUTPUT 0\n");
    ASSERT_EQ(rw_printer_settings().driver, "text");
    ASSERT_NE(rw_driver_register("text", swapping_printer_driver), nullptr);
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    g_print_swap_target = kept;
    sm_rw_play_metafile((file + " print").c_str());
    g_print_swap_target.clear();
    EXPECT_EQ(read_text(kept), "the user's own");
    std::string argv = read_text(dir_.file("argv"));
    ASSERT_FALSE(argv.empty());
    argv.pop_back();
    EXPECT_NE(argv.find(".prn"), std::string::npos) << argv;
    EXPECT_FALSE(exists(argv));   // the name is cleared after the run
}

TEST_F(RwPrinterTest, TheSpoolFileStays) {
    settings("SPOOL_FILE " + dir_.file("spool.prn") + "\nSPOOL_COMMAND " + capture_script() + "\nPIPE_OUTPUT 0\n");
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), 0);
    EXPECT_EQ(read_text(dir_.file("argv")), dir_.file("spool.prn") + "\n");
    EXPECT_NE(read_text(dir_.file("spool.prn")).find("Item 3"), std::string::npos);
}

TEST_F(RwPrinterTest, PipedOutputIsCopiedIntoTheDestination) {
    const std::string destination = dir_.file("port");
    settings("SPOOL_COMMAND " + destination + "\nPIPE_OUTPUT 1\n");
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), 0);
    EXPECT_NE(read_text(destination).find("Item 2"), std::string::npos);
}

TEST_F(RwPrinterTest, AFullDeviceIsAFailureNotPrintedOutput) {
    settings("SPOOL_COMMAND /dev/full\nPIPE_OUTPUT 1\n");
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), -1);
    EXPECT_EQ(rw_copy_file("/dev/full", file.c_str()), 1);
}

TEST_F(RwPrinterTest, TheViewerPrintsItsPageRange) {
    const std::string destination = dir_.file("port");
    settings("SPOOL_COMMAND " + destination + "\nPIPE_OUTPUT 1\n");
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view frompage=3 topage=5");
    EXPECT_EQ(sm_rw_view_print(), 0);
    const std::string printed = read_text(destination);
    for (const char* text : {"Item 3", "Item 4", "Item 5"}) EXPECT_NE(printed.find(text), std::string::npos) << text;
    for (const char* text : {"Item 2", "Item 6"}) EXPECT_EQ(printed.find(text), std::string::npos) << text;
}

TEST_F(RwPrinterTest, PrintingToAFileAsksForTheFileAndKeepsOneTheUserWillNotReplace) {
    settings("PIPE_OUTPUT 0\n");
    const std::string kept = dir_.write("kept.txt", std::string_view("kept"));
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    term_.type("kept.txt");
    term_.key(XMIT);   // the file name
    term_.key(EXIT);   // No to the overwrite question
    EXPECT_EQ(sm_rw_play_metafile((file + " printtofile").c_str()), 0);
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(read_text(kept), "kept");
    // A new file is written.
    term_.type("new.txt");
    term_.key(XMIT);
    EXPECT_EQ(sm_rw_play_metafile((file + " printtofile").c_str()), 0);
    EXPECT_NE(read_text(dir_.file("new.txt")).find("Item 3"), std::string::npos);
}

TEST_F(RwPrinterTest, TheSetUpSwitchesPipeOutputOffUntilItIsSelected) {
    settings("PIPE_OUTPUT 1\n");
    EXPECT_EQ(rw_printer_settings().pipe_output, 1);
    ASSERT_EQ(sm_r_window("dodivaps", 2, 2), 0);
    EXPECT_EQ(rw_printer_settings().pipe_output, 0);
    EXPECT_EQ(sm_isselected("usepipe", 1), 0);
    sm_rw_view_printer_setup_ok();
    EXPECT_EQ(rw_printer_settings().pipe_output, 0);
    sm_close_window();
    ASSERT_EQ(sm_r_window("dodivaps", 2, 2), 0);
    sm_select("usepipe", 1);
    sm_rw_view_printer_setup_ok();
    EXPECT_EQ(rw_printer_settings().pipe_output, 1);
}

// The character-mode page set-up shows the settings (orientation 2 for
// landscape, duplex 1, 2, 3 as items 2, 3, 4) and takes them back: a custom
// size only with the paper size "Custom", the page settings parsed again.
TEST_F(RwPrinterTest, ThePageSetUpShowsAndTakesThePageSettings) {
    settings("PAPER_SIZE Custom\nCUSTOM_PAPER_SIZE 8 x 10 in\nORIENTATION 1\nDUPLEX 3\nLEFTMARGIN 1 in\n");
    ASSERT_EQ(sm_r_window("dodivapl", 2, 2), 0);
    EXPECT_STREQ(sm_n_fptr("paper_sizes"), "Custom");
    EXPECT_STREQ(sm_n_fptr("custom_size"), "8 x 10 in");
    EXPECT_STREQ(sm_n_fptr("lm"), "1 in");
    EXPECT_EQ(sm_isselected("GOrient", 2), 1);
    EXPECT_EQ(sm_isselected("GDuplex", 4), 1);
    sm_select("GOrient", 1);
    sm_select("GDuplex", 3);
    sm_n_putfield("tm", "0.5 in");
    sm_n_putfield("custom_size", "6 x 9 in");
    EXPECT_EQ(sm_rw_view_page_setup_ok(), 0);
    sm_close_window();
    const RwPrinterSettings& s = rw_printer_settings();
    EXPECT_EQ(s.orientation, 0);
    EXPECT_EQ(s.duplex, 2);
    EXPECT_EQ(s.page.duplex, 2);
    EXPECT_EQ(s.custom_paper, "6 x 9 in");
    EXPECT_EQ(s.top, "0.5 in");
    const int unit_w = (s.page.unit_flags >> RW_UNITS_WIDTH) & 3;
    EXPECT_EQ(rw_units_to_twips(s.page.width, unit_w, 144), 6 * 1440);
    const int unit_t = (s.page.unit_flags >> RW_UNITS_TOP) & 3;
    EXPECT_EQ(rw_units_to_twips(s.page.top, unit_t, 240), 720);
    // A paper size of its own leaves no custom size.
    ASSERT_EQ(sm_r_window("dodivapl", 2, 2), 0);
    sm_n_putfield("paper_sizes", "8.5 x 11 in");
    EXPECT_EQ(sm_rw_view_page_setup_ok(), 0);
    sm_close_window();
    EXPECT_EQ(rw_printer_settings().custom_paper, "");
    EXPECT_EQ(rw_units_to_twips(rw_printer_settings().page.height,
                                (rw_printer_settings().page.unit_flags >> RW_UNITS_HEIGHT) & 3, 240),
              15840);
}

TEST_F(RwPrinterTest, AToPageBelowTheFromPageIsRaisedWhenThePrintDialogOpens) {
    settings("PIPE_OUTPUT 0\n");
    rw_printer_settings().from = 4;
    rw_printer_settings().to = 2;
    rw_printer_settings().range = true;
    ASSERT_EQ(sm_r_window("dodivapd", 2, 2), 0);
    EXPECT_EQ(sm_n_intval("frompage"), 4);
    EXPECT_EQ(sm_n_intval("topage"), 4);
    EXPECT_EQ(sm_isselected("range", 2), 1);
    EXPECT_EQ(rw_printer_settings().to, 4);
}

struct SaveCase {
    const char* what;
    const char* on_disk;
    int save_on_exit;   // the program's setting at shut-down
    const char* want;   // the file afterwards
};
const SaveCase kSaveCases[] = {
    {"saved on exit", "SAVE_SETTINGS_ON_EXIT 1\n", 1,
     "DRIVER Office laser\nORIENTATION 0\nDUPLEX 0\nPIPE_OUTPUT 0\nSAVE_SETTINGS_ON_EXIT 1\n"},
    {"switched off: the file keeps its values with 0", "DRIVER Old\nSAVE_SETTINGS_ON_EXIT 1\n", 0,
     "DRIVER Old\nORIENTATION 0\nDUPLEX 0\nPIPE_OUTPUT 0\nSAVE_SETTINGS_ON_EXIT 0\n"},
    {"off on disk too: untouched", "DRIVER Old\n", 0, "DRIVER Old\n"},
};

// A settings file kept elsewhere and linked in is rewritten where it lies,
// with the permissions it had; the link stays.
TEST_F(RwPrinterTest, TheSettingsFileIsRewrittenThroughItsLinkAndKeepsItsPermissions) {
    const std::string real = dir_.write("real.ini", std::string_view("DRIVER Generic Printer\n"));
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    std::filesystem::create_symlink("real.ini", dir_.file("dodivapr.ini"));
    rw_printer_settings_init();
    ASSERT_FALSE(rw_printer_settings().file.empty());
    rw_printer_settings().label = "Office laser";
    EXPECT_EQ(rw_printer_settings_write(), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(dir_.file("dodivapr.ini")));
    EXPECT_EQ(read_text(real).rfind("DRIVER Office laser\n", 0), 0u) << read_text(real);
    struct stat st {};
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RwPrinterTest, SettingsAreSavedAtShutDown) {
    for (const SaveCase& c : kSaveCases) {
        SCOPED_TRACE(c.what);
        settings(c.on_disk);
        rw_printer_settings().label = "Office laser";
        rw_printer_settings().save_on_exit = c.save_on_exit;
        rw_printer_settings_save();
        EXPECT_EQ(read_text(dir_.file("dodivapr.ini")), c.want);
    }
}

// A device file naming a driver of its own does not change the printer's:
// the printer driver of the settings prints.
TEST_F(RwPrinterTest, ThePrinterDriverPrevailsOverTheDeviceFilesDriver) {
    ost_test::BeBytes body;
    body.u8(21).u16(4).text("html");
    ost_test::ObjWriter w;
    w.header(1537, 14).record(1, 0, 0, body).end();
    const std::string caps = w.write(dir_, "printer.cap");
    settings("DEVICEFILE " + caps + "\nSPOOL_FILE " + dir_.file("spool.prn") + "\nSPOOL_COMMAND " + capture_script() +
             "\nPIPE_OUTPUT 0\n");
    const std::string file = dir_.file("one.rwm");
    write_pages(file, 1);
    EXPECT_EQ(sm_rw_play_metafile((file + " print").c_str()), 0);
    const std::string printed = read_text(dir_.file("spool.prn"));
    EXPECT_NE(printed.find("Item 1"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("<"), std::string::npos) << printed;
}

// The Windows side's default printer, asked at start-up: its driver name,
// orientation and paper; release requests answered.
int default_printer_gui(int op, int, void* data) {
    if (op != RW_GUI_PRINTER) return 0;
    auto* request = static_cast<PrinterRequest*>(data);
    if (request->code != PRQ_DEFAULT) return 1;
    request->driver = rw_strndup("windows", -1);
    request->paper = rw_strndup("210 x 297 mm", -1);
    request->orientation = 1;
    return 1;
}

int presentation_kind_3(int operation, int, void*) { return operation == PI_CTL_DRIVER_KIND ? 3 : 0; }

// With Windows printing the default printer's paper is the custom size; the
// settings file's custom size does not replace it, its other values do.
TEST_F(RwPrinterTest, TheDefaultPrintersPaperOutranksTheFilesCustomSize) {
    const RwGuiHook gui = rw_gui_hook_set(default_printer_gui);
    const ControlHook control = xi_set_control_hook(presentation_kind_3);
    settings("CUSTOM_PAPER_SIZE 8 x 10 in\nLEFTMARGIN 1 in\nORIENTATION 1\n");
    const RwPrinterSettings& s = rw_printer_settings();
    EXPECT_TRUE(s.gui);
    EXPECT_EQ(s.driver, "windows");
    EXPECT_EQ(s.paper, "Custom");
    EXPECT_EQ(s.custom_paper, "210 x 297 mm");
    EXPECT_EQ(s.left, "1 in");
    rw_printer_settings_save();
    xi_set_control_hook(control);
    rw_gui_hook_set(gui);
}

}  // namespace
