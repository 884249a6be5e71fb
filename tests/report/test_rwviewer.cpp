// The report viewer in a terminal: metafile pages drawn in character cells on
// the viewer screen "dodiva", page turning and scrolling, the menu of the
// character drawing, metafile playback into the viewer, and Save as.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "report/rwdriver.h"
#include "rw_viewer_support.h"
#include "screens/filebox.h"
#include "screens/itemref.h"
#include "screens/scropen.h"
#include "sm_prop.h"
#include "support/objwriter.h"
#include "support/scopedenv.h"

namespace {

using rw_test::box_item;
using rw_test::emit;
using rw_test::end_band;
using rw_test::RwViewerTest;
using rw_test::small_page;
using rw_test::text_item;
using rw_test::write_pages;

TEST_F(RwViewerTest, ShowsTheFirstPageInCharacterCells) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view");
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    EXPECT_EQ(message_line(), "Page 1 of 10");
    // Column: x / 100 + the item's offset + 1; line: band / line height + 1.
    EXPECT_EQ(text_at(1, 3), "Page 1");
    EXPECT_EQ(text_at(3, 11), "Item 1");
    // The window is the page and a cell of border around it.
    EXPECT_EQ(scr_current()->lines, 18);
    EXPECT_EQ(scr_current()->columns, 66);
    // What the terminal shows, inside the border.
    EXPECT_NE(term_.line(1).find("Page 1"), std::string::npos);
}

// Temporary files of the report writer, in the test's directory.
std::vector<std::string> temporary_files(const std::string& dir, const std::string& extension) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Osr", 0) == 0 && entry.path().extension() == extension) found.push_back(name);
    }
    return found;
}

struct CellCase {
    const char* what;
    int line, column;
    std::string text;
};
const CellCase kCellCases[] = {
    {"a text", 1, 3, "Shown"},
    {"a rule three cells long", 1, 9, "\x81\x81\x81"},
    {"a top-left corner", 1, 14, "\x80"},
    {"a top-right corner", 1, 15, "\x82"},
    {"a vertical piece", 2, 14, "\x83"},
    {"a bottom-left corner", 3, 14, "\x84"},
    {"a bottom-right corner", 3, 15, "\x85"},
};

TEST_F(RwViewerTest, TextsBoxesAndChartsStandAtTheirCells) {
    const ost_test::ScopedEnv temp_folder("TMP", dir_.path());
    const std::string chart = dir_.write("chart.dat", std::string_view("chart bytes"));
    const std::string file = dir_.file("drawn.rwm");
    {
        PageSettings page = small_page();
        const RwHandle device = rw_device_open_named("rwmetafile", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        emit(device, text_item("Shown", 200, 0));
        emit(device, text_item("Secret", 3000, RW_RUN_NO_DRAW));   // hidden
        emit(device, box_item(3, 800, 300));
        emit(device, box_item(7, 1300, 100));
        emit(device, box_item(6, 1400, 100));
        OutputItem graph{};
        graph.flags = RW_ITEM_CHART;
        graph.x = 4000;
        graph.width = 400;
        graph.height = 200;
        graph.hscale = 144;
        graph.vscale = 240;
        auto* payload = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
        payload->name = rw_strndup(chart.c_str(), -1);
        graph.payload = payload;
        emit(device, graph);
        end_band(device, 240);
        emit(device, box_item(4, 1300, 100));
        end_band(device, 480);
        emit(device, box_item(9, 1300, 100));
        emit(device, box_item(8, 1400, 100));
        end_band(device, 720);
        rw_device_end_page(device);
        rw_device_close(device);
    }
    view(file + " view");
    for (const CellCase& c : kCellCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_at(c.line, c.column), c.text);
    }
    EXPECT_FALSE(shows("Secret"));
    // The chart: the template box at its cells, and its file copy gone.
    ScreenRecord* viewer = scr_window_find_by_name("dodiva", 0);
    ASSERT_NE(viewer, nullptr);
    ASSERT_NE(viewer->boxes, nullptr);
    EXPECT_EQ(viewer->boxes->top, 2);
    EXPECT_EQ(viewer->boxes->left, 42);
    EXPECT_EQ(viewer->boxes->bottom, 4);
    EXPECT_EQ(viewer->boxes->right, 46);
    EXPECT_TRUE(temporary_files(dir_.path(), ".v").empty());
}

// The templates screen the drawing copies its boxes from is opened and
// closed without entry and exit processing: the application hears of no
// screen "dodivatp" and the viewer screen is not left for it.
TEST_F(RwViewerTest, TheTemplatesScreenOpensWithoutEntryAndExit) {
    const std::string file = dir_.file("framed.rwm");
    {
        PageSettings page = small_page();
        const RwHandle device = rw_device_open_named("rwmetafile", file.c_str(), nullptr, 0, &page, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        emit(device, text_item("Framed", 200, 0));
        OutputItem graph{};
        graph.flags = RW_ITEM_CHART;
        graph.x = 4000;
        graph.width = 400;
        graph.height = 200;
        graph.hscale = 144;
        graph.vscale = 240;
        auto* payload = static_cast<RwGraphPayload*>(rw_alloc(sizeof(RwGraphPayload)));
        payload->name = rw_strndup("", -1);
        graph.payload = payload;
        emit(device, graph);
        end_band(device, 240);
        rw_device_end_page(device);
        rw_device_close(device);
    }
    static std::vector<std::string> screens;
    screens.clear();
    const TmRequestHook saved = tm_request_hook;
    // Notices of the templates screen, and of the viewer screen being
    // covered or uncovered.
    tm_request_hook = [](int request, long mode, long, long, void* name) {
        if (request != TM_REQ_SCREEN || name == nullptr) return 0;
        const std::string screen = static_cast<const char*>(name);
        if (screen == "dodivatp" || mode == SCR_EXIT_COVERED || mode == SCR_ENTRY_UNCOVERED)
            screens.push_back(screen + " " + std::to_string(mode));
        return 0;
    };
    view(file + " view");
    tm_request_hook = saved;
    EXPECT_EQ(text_at(1, 3), "Framed");
    ScreenRecord* viewer = scr_window_find_by_name("dodiva", 0);
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(viewer->boxes, nullptr);   // the chart's frame, copied from the template
    EXPECT_TRUE(screens.empty()) << screens.front();
}

TEST_F(RwViewerTest, SaveAsCopiesTheBytesOfTheOpenFile) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    view(file + " view");
    term_.type("copy");
    term_.key(XMIT);
    menu("file_save");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(ost_test::read_file(dir_.file("copy.rwm")), ost_test::read_file(file));
    EXPECT_EQ(message_line(), "File saved");
}

// Save as onto the open file itself, named as the user types it, is no
// copy: the file keeps its bytes and no overwrite question is asked.
TEST_F(RwViewerTest, SaveAsOntoTheOpenFileItselfKeepsItsBytes) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    const std::vector<uint8_t> before = ost_test::read_file(file);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    view(file + " view");
    term_.type("ten");
    term_.key(XMIT);   // the file name
    term_.key(XMIT);   // Yes, were the overwrite question asked
    menu("file_save");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(ost_test::read_file(file), before);
    EXPECT_NE(message_line(), "File saved");
    EXPECT_EQ(term_.pending_input(), 1u);
}

// A copy that cannot be written (here a folder holds the name) is not
// reported as saved.
TEST_F(RwViewerTest, SaveAsThatCannotWriteTheCopySaysSo) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    std::filesystem::create_directory(dir_.file("copy.rwm"));
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    view(file + " view");
    term_.type("copy");
    term_.key(XMIT);   // the file name
    term_.key(XMIT);   // Yes to the overwrite question
    menu("file_save");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(term_.pending_input(), 0u);
    EXPECT_EQ(message_line(), "The file could not be saved");
}

TEST_F(RwViewerTest, SaveAsOfAPreviewFileSwitchesToTheSavedFile) {
    const ost_test::ScopedEnv temp_folder("TMP", dir_.path());
    PageSettings page = small_page();
    const RwHandle device = rw_device_open_named("rwmetafile", nullptr, nullptr, 0, &page, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    emit(device, text_item("Preview", 200, 0));
    rw_device_end_page(device);
    rw_device_close(device);
    ASSERT_EQ(temporary_files(dir_.path(), ".rwm").size(), 1u);
    char* cwd = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(dir_.path().c_str()), 0);
    term_.type("kept");
    term_.key(XMIT);
    menu("file_save");
    ASSERT_EQ(chdir(cwd), 0);
    std::free(cwd);
    EXPECT_TRUE(temporary_files(dir_.path(), ".rwm").empty());   // the preview file is gone
    ASSERT_NE(viewer_reader(), nullptr);
    menu("file_exit");
    EXPECT_FALSE(ost_test::read_file(dir_.file("kept.rwm")).empty());   // closing deletes nothing
}

std::vector<int> g_clipboard_ops;
int clipboard_driver(RwHandle, int op, void*) {
    g_clipboard_ops.push_back(op);
    return 0;
}

TEST_F(RwViewerTest, CopyGoesOnlyToARegisteredClipboardDriver) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view");
    const auto before = std::filesystem::directory_iterator(dir_.path());
    const size_t files = static_cast<size_t>(std::distance(before, std::filesystem::directory_iterator()));
    menu("edit_copy");   // no clipboard driver: nothing is written
    EXPECT_EQ(static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()),
                                                std::filesystem::directory_iterator())),
              files);
    g_clipboard_ops.clear();
    rw_driver_register("clipboard", clipboard_driver);
    menu("view_nextpage");
    menu("edit_copy");
    EXPECT_FALSE(g_clipboard_ops.empty());
    EXPECT_EQ(g_clipboard_ops.front(), RW_DRV_OPEN);
    EXPECT_EQ(g_clipboard_ops.back(), RW_DRV_CLOSE);
}

struct TurnCase {
    const char* what;
    std::vector<const char*> commands;
    int viewpage;   // -1: no page typed
    int want;
};
const TurnCase kTurnCases[] = {
    {"next", {"view_nextpage"}, -1, 2},
    {"next twice", {"view_nextpage", "view_nextpage"}, -1, 3},
    {"previous on the first page", {"view_prevpage"}, -1, 1},
    {"last", {"view_lastpage"}, -1, 10},
    {"next on the last page", {"view_lastpage", "view_nextpage"}, -1, 10},
    {"first after last", {"view_lastpage", "view_firstpage"}, -1, 1},
    {"previous after last", {"view_lastpage", "view_prevpage"}, -1, 9},
    {"page 4 typed", {}, 4, 4},
    {"page 0 typed", {"view_lastpage"}, 0, 1},
    {"a page past the end typed", {}, 99, 10},
};

TEST_F(RwViewerTest, TurnsPages) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    for (const TurnCase& c : kTurnCases) {
        SCOPED_TRACE(c.what);
        view(file + " view");
        for (const char* command : c.commands) menu(command);
        if (c.viewpage >= 0) {
            ASSERT_EQ(sm_r_window("dodivagp", 3, 20), 0);
            sm_n_putfield("viewpage", std::to_string(c.viewpage).c_str());
            menu("view_page");
            EXPECT_STREQ(scr_current()->name, "dodiva");   // the page window closed
        }
        const std::string want = "Page " + std::to_string(c.want);
        EXPECT_EQ(message_line(), want + " of 10");
        EXPECT_EQ(text_at(1, 3), want);
        menu("file_exit");
        EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    }
}

TEST_F(RwViewerTest, ThePageKeysTurnPagesThroughTheScreensControlStrings) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view");
    sm_ungetkey(SPGU);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 2 of 10");
    sm_ungetkey(EMOH);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 10 of 10");
    sm_ungetkey(SPGD);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Page 9 of 10");
}

TEST_F(RwViewerTest, ThePlaybackRangeNarrowsThePages) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    view(file + " view frompage=3 topage=5");
    EXPECT_EQ(message_line(), "Page 3 of 5");
    EXPECT_EQ(text_at(1, 3), "Page 3");
    menu("view_firstpage");
    EXPECT_EQ(text_at(1, 3), "Page 3");
    menu("view_lastpage");
    EXPECT_EQ(message_line(), "Page 5 of 5");
    EXPECT_EQ(text_at(1, 3), "Page 5");
}

TEST_F(RwViewerTest, TheCharacterMenuHasNoZoomItems) {
    for (const char* item : {"view_zoomfull", "view_actsize"}) {
        SCOPED_TRACE(item);
        EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "dodivamn", "meta_view", item, MNI_ACTIVE), -1);
        EXPECT_EQ(sm_menu_bar_error(), MNERR_ITEM);
    }
    EXPECT_GE(sm_n_mnitem_get_int(MNL_APPLIC, "dodivamn", "meta_view", "view_nextpage", MNI_ACTIVE), 0);
    EXPECT_EQ(viewer_zoom_mode(), RW_ZOOM_ACTUAL);
}

TEST_F(RwViewerTest, ScrollingGoesOnAtTheNextAndPreviousPage) {
    const std::string file = dir_.file("long.rwm");
    write_pages(file, 3, 60);   // 60 lines: taller than the terminal
    view(file + " view");
    const int visible = sm_inquire(SC_VNLINE);
    ASSERT_LT(visible, 62);
    EXPECT_EQ(sm_inquire(SC_VOLINE), 0);
    menu("view_scrolldown");
    EXPECT_EQ(sm_inquire(SC_VOLINE), visible);
    EXPECT_EQ(message_line(), "Page 1 of 3");
    // Down to the end, then past it: the next page from its top.
    while (sm_inquire(SC_VOLINE) + visible < 62) menu("view_scrolldown");
    menu("view_scrolldown");
    EXPECT_EQ(message_line(), "Page 2 of 3");
    EXPECT_EQ(sm_inquire(SC_VOLINE), 0);
    // Up past the top: the previous page at its end.
    menu("view_scrollup");
    EXPECT_EQ(message_line(), "Page 1 of 3");
    EXPECT_EQ(sm_inquire(SC_VOLINE), 62 - visible);
}

TEST_F(RwViewerTest, AFileThatIsNotAMetafileKeepsTheOpenOne) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    const std::string other = dir_.write("notes.rwm", std::string_view("not a metafile"));
    view(file + " view");
    menu("view_nextpage");
    msg_no_display = 1;   // the message box's text goes to the error output
    static std::string printed;
    printed.clear();
    const sm_err_print_hook saved = err_print_set_hook([](const char* text, int) {
        printed += text;
        return 0;
    });
    viewer_show(nullptr, other.c_str(), 2);
    err_print_set_hook(saved);
    msg_no_display = 0;
    EXPECT_NE(printed.find("Unrecognized File Format !"), std::string::npos);
    ASSERT_NE(viewer_reader(), nullptr);
    EXPECT_EQ(metafile_page_info(viewer_reader(), 0), 10);
}

// The message line, the window's title and the menu items after each update:
// the page items only where a page lies that way, the scroll, save and print
// items only with a page, nothing but "Empty File" in an empty viewer.
constexpr int kPropTitle = 30;

TEST_F(RwViewerTest, TheMessageLineTitleAndMenuFollowThePageShown) {
    const std::string ten = dir_.file("ten.rwm");
    write_pages(ten, 10);
    const std::string one = dir_.file("one.rwm");
    write_pages(one, 1);
    struct Case {
        const char* what;
        std::string file;   // empty: the empty viewer
        std::vector<const char*> commands;
        std::string message;
        int back, forward, page;
    };
    const Case cases[] = {
        {"the first of ten pages", ten, {}, "Page 1 of 10", 0, 1, 1},
        {"the second of ten pages", ten, {"view_nextpage"}, "Page 2 of 10", 1, 1, 1},
        {"the last of ten pages", ten, {"view_lastpage"}, "Page 10 of 10", 1, 0, 1},
        {"a file of one page", one, {}, "Page 1 of 1", 0, 0, 1},
        {"the empty viewer", "", {}, "Empty File", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.file.empty()) {
            viewer_open_file("", 0);
            run_pushed_keys();
        } else {
            view(c.file + " view");
        }
        for (const char* command : c.commands) menu(command);
        EXPECT_EQ(message_line(), c.message);
        const char* title = sm_prop_get_str(PR_CURSCREEN, kPropTitle);
        EXPECT_EQ(std::string(title != nullptr ? title : ""), c.file);
        auto active = [](const char* menu_name, const char* item) {
            return sm_n_mnitem_get_int(MNL_APPLIC, "dodivamn", menu_name, item, MNI_ACTIVE);
        };
        EXPECT_EQ(active("meta_view", "view_firstpage"), c.back);
        EXPECT_EQ(active("meta_view", "view_prevpage"), c.back);
        EXPECT_EQ(active("meta_view", "view_nextpage"), c.forward);
        EXPECT_EQ(active("meta_view", "view_lastpage"), c.forward);
        EXPECT_EQ(active("meta_view", "view_gotopage"), c.back | c.forward);
        // The character drawing shows pages at actual size: they scroll.
        EXPECT_EQ(active("meta_view", "view_scrollup"), c.page);
        EXPECT_EQ(active("meta_view", "view_scrolldown"), c.page);
        EXPECT_EQ(active("meta_file", "file_save"), c.page);
        EXPECT_EQ(active("meta_file", "file_print"), c.page);
        menu("file_exit");
        EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    }
}

TEST_F(RwViewerTest, OpenTakesTheChosenFileAndLeavesNoFileTypes) {
    const std::string file = dir_.file("three.rwm");
    write_pages(file, 3);
    viewer_open_file("", 0);
    run_pushed_keys();
    EXPECT_EQ(message_line(), "Empty File");
    term_.type(file.c_str());
    term_.key(XMIT);
    menu("file_open");
    EXPECT_EQ(message_line(), "Page 1 of 3");
    EXPECT_EQ(text_at(1, 3), "Page 1");
    size_t length = 1;
    EXPECT_EQ(fbx_file_types(&length), nullptr);
    EXPECT_EQ(length, 0u);
    menu("file_exit");
}

TEST_F(RwViewerTest, AboutNamesTheViewerAndAnUnknownCommandAnswersMinusOne) {
    msg_no_display = 1;   // the message box's text goes to the error output
    static std::string printed;
    printed.clear();
    const sm_err_print_hook saved = err_print_set_hook([](const char* text, int) {
        printed += text;
        return 0;
    });
    EXPECT_EQ(sm_rw_view_menu("view_help_about"), 0);
    EXPECT_EQ(sm_rw_view_menu("view_nosuch"), -1);
    EXPECT_EQ(sm_rw_view_menu(nullptr), -1);
    err_print_set_hook(saved);
    msg_no_display = 0;
    EXPECT_NE(printed.find("report viewer"), std::string::npos);
}

TEST_F(RwViewerTest, LeavingTheViewerGivesBackTheScreenAndTheMessageLine) {
    const std::string file = dir_.file("ten.rwm");
    write_pages(file, 10);
    sm_d_msg_line("before", 7);
    const int route_before = route(SPGU);
    view(file + " view");
    EXPECT_EQ(message_line(), "Page 1 of 10");
    EXPECT_EQ(route(SPGU), KEY_RETURN);   // the viewer's page key
    menu("file_exit");
    EXPECT_NE(std::string(scr_current()->name).find("base.scr"), std::string::npos);
    EXPECT_EQ(message_line(), "before");
    EXPECT_EQ(viewer_reader(), nullptr);
    EXPECT_EQ(route(SPGU), route_before);   // the page keys are the editor's again
    sm_d_msg_line("", 7);                   // the tests after this one start with an empty line
}

}  // namespace

// ---- Preview while a report is written --------------------------------------------------

namespace {

class RwPreviewTest : public RwViewerTest {
protected:
    // A metafile device without output file: the preview file the viewer shows.
    RwHandle open_preview() {
        PageSettings page = small_page();
        return rw_device_open_named("rwmetafile", nullptr, nullptr, 0, &page, nullptr, nullptr);
    }
    static int item(RwHandle device, const char* text) {
        OutputItem it = text_item(text, 200, 0);
        const int result = rw_device_emit_item(device, &it, nullptr);
        rw_item_free(&it);
        return result;
    }
};

TEST_F(RwPreviewTest, ThePagesShowWhileTheyAreWritten) {
    const RwHandle device = open_preview();
    ASSERT_NE(device, 0u);
    ASSERT_NE(viewer_reader(), nullptr);
    EXPECT_EQ(item(device, "First"), 0);
    EXPECT_EQ(rw_device_end_page(device), 0);
    EXPECT_EQ(item(device, "Second"), 0);   // the first page ends in the file
    EXPECT_EQ(message_line(), "Page 1 of 1(Running...)");
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);   // set aside while the run goes on
    rw_device_close(device);
    // The run is over: the viewer stays on top with every page.
    ASSERT_NE(scr_current(), nullptr);
    EXPECT_STREQ(scr_current()->name, "dodiva");
    EXPECT_EQ(message_line(), "Page 1 of 2");
    menu("view_nextpage");
    EXPECT_EQ(text_at(1, 3), "Second");
    menu("file_exit");
    EXPECT_EQ(viewer_reader(), nullptr);
}

// After every page the viewer answers keys for the poll's interval (half a
// second on the clock), and a page key typed while the run goes on turns the
// viewer's page.
TEST_F(RwPreviewTest, EachPageWaitsThePollsIntervalAndAPageKeyIsAnsweredDuringTheRun) {
    const RwHandle device = open_preview();
    ASSERT_NE(device, 0u);
    const uint32_t started = term_.now();
    for (int n = 1; n <= 7; ++n) {
        const std::string text = "Line " + std::to_string(n);
        EXPECT_EQ(item(device, text.c_str()), 0);
        EXPECT_EQ(rw_device_end_page(device), 0);
        if (n == 3) term_.key(SPGU);   // the next page, while page 4 is written
        if (n == 4) {
            EXPECT_EQ(message_line(), "Page 2 of 3(Running...)");   // page 4 is still open
        }
    }
    rw_device_close(device);
    EXPECT_GE(term_.now() - started, 7 * 500u);
    EXPECT_EQ(message_line(), "Page 2 of 7");
    EXPECT_EQ(text_at(1, 3), "Line 2");
    menu("view_lastpage");
    EXPECT_EQ(text_at(1, 3), "Line 7");
    menu("file_exit");
}

// End typed while the run goes on shows the last page written so far, which
// stays on show while the run writes more; End after the run shows the
// report's last page.
TEST_F(RwPreviewTest, EndDuringTheRunShowsTheLastPageWrittenSoFar) {
    struct Case {
        const char* what;
        std::vector<int> keys_after_page3;
        int want_page;
    };
    const Case cases[] = {
        {"End", {EOLN}, 3},
        {"End, then PgUp", {EOLN, SPGD}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const RwHandle device = open_preview();
        ASSERT_NE(device, 0u);
        for (int n = 1; n <= 7; ++n) {
            const std::string text = "Line " + std::to_string(n);
            EXPECT_EQ(item(device, text.c_str()), 0);
            EXPECT_EQ(rw_device_end_page(device), 0);
            if (n == 3)
                for (int key : c.keys_after_page3) term_.key(key);
        }
        rw_device_close(device);
        const std::string want = "Page " + std::to_string(c.want_page) + " of 7";
        EXPECT_EQ(message_line(), want);
        EXPECT_EQ(text_at(1, 3), "Line " + std::to_string(c.want_page));
        menu("view_lastpage");
        EXPECT_EQ(message_line(), "Page 7 of 7");
        menu("file_exit");
    }
}

TEST_F(RwPreviewTest, ClosingTheViewerStopsTheRun) {
    const RwHandle device = open_preview();
    ASSERT_NE(device, 0u);
    EXPECT_EQ(item(device, "First"), 0);
    rw_device_end_page(device);
    term_.key(EXIT);   // read by the poll after the page
    EXPECT_NE(item(device, "Second"), 0);
    EXPECT_EQ(rw_error_worst() >> 24, 4u);
    EXPECT_EQ(scr_window_find_by_name("dodiva", 0), nullptr);
    rw_device_close(device);
    rw_error_reset();
}

}  // namespace
