// The report writer's Windows side over the window layer: its GUI hook, the
// "windows" printer driver on the layer's virtual printers, the "clipboard"
// driver, and the printer set-up's Windows branches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/colorfile.h"
#include "interaction/keysource.h"
#include "interaction/menumgr.h"
#include "mswin/mwcontext.h"
#include "mswin/mwdriver.h"
#include "mswin/mwfonts.h"
#include "mswin/mwtoolbar.h"
#include "pi/picontrol.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/pivocab.h"
#include "report/rw_output_support.h"
#include "report/rwdevice.h"
#include "report/rwdriver.h"
#include "report/rwerror.h"
#include "report/rwevent.h"
#include "report/rwgui.h"
#include "report/rwmetafile.h"
#include "report/rwobject.h"
#include "report/rwpicture.h"
#include "report/rwprinter.h"
#include "report/rwrequest.h"
#include "report/rwservice.h"
#include "report/rwviewer.h"
#include "rwwin/rwwin.h"
#include "screens/fieldindex.h"
#include "screens/fonts.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_menu.h"
#include "sm_rw.h"
#include "support/mswin_harness.h"
#include "support/reportbuilder.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"

namespace {

using rw_test::emit;
using rw_test::end_band;
using rw_test::text_item;

class RwWindows : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        sm_rw_gui_init();
        rw_drivers_init();
    }
    void TearDown() override {
        rw_gui_hook_set(nullptr);
        rw_drivers_init();
        mswin_test_forget();
    }
};

// A stored report of three pages, one text each.
std::string three_pages(const ost_test::TempDir& dir) {
    const std::string stored = dir.file("three.rwm");
    RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    for (const char* text : {"one", "two", "three"}) {
        emit(device, text_item(text, 0, 0));
        end_band(device, 240);
        if (std::strcmp(text, "three") != 0) rw_device_end_page(device);
    }
    rw_device_close(device);
    return stored;
}

// The keys queued, taken off the push-back stack.
std::vector<int> queued_keys() {
    std::vector<int> keys;
    while (inp_pushback_depth() > 0) keys.push_back(inp_pushback_pop());
    return keys;
}

int g_walks = 0;
int counting_driver(int op, int arg, void* data) {
    if (op == PI_OP_GRAPH_WALK) ++g_walks;
    return wc_driver_entry(op, arg, data);
}

// A stored report of two pages: "first" and "second" at the top left, and
// "right" 10 cells further on the second page's second line.
std::string two_pages(const ost_test::TempDir& dir) {
    const std::string stored = dir.file("two.rwm");
    RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    emit(device, text_item("first", 0, 0));
    end_band(device, 240);
    rw_device_end_page(device);
    emit(device, text_item("second", 0, 0));
    end_band(device, 240);
    emit(device, text_item("right", 1000, 0));
    end_band(device, 480);
    rw_device_close(device);
    return stored;
}

const winsys::PaintCall* find_text(const std::vector<winsys::PaintCall>& log, const char* text) {
    for (const winsys::PaintCall& call : log)
        if (call.what == "text" && call.text == text) return &call;
    return nullptr;
}

// The cell height (tmHeight, which the paint log records) of a face at a
// LOGFONT height.
LONG cell_height_of(LONG height, const std::string& face) {
    LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = FW_DONTCARE;
    font.lfQuality = PROOF_QUALITY;
    std::strncpy(font.lfFaceName, face.c_str(), LF_FACESIZE - 1);
    return mswin_cell_height_of(font);
}

TEST_F(RwWindows, SmRwGuiInitInstallsTheHookOnlyUnderTheWindowsDriver) {
    EXPECT_EQ(rw_gui_hook(), rw_win_gui_hook);
    mswin_test_forget();
    sm_rw_gui_init();
    EXPECT_EQ(rw_gui_hook(), nullptr);
    rw_drivers_init();
    EXPECT_EQ(rw_driver_lookup("windows"), nullptr);
    EXPECT_EQ(rw_driver_find("default"), rw_driver_find("text"));
    mswin_test_fresh();
    ASSERT_EQ(mswin_test_start(), 0);
}

TEST_F(RwWindows, TheGuiHookTable) {
    double x = 0, y = 0;
    EXPECT_EQ(rw_gui_call(RW_GUI_SCALE_X, 0, &x), 0);
    EXPECT_EQ(rw_gui_call(RW_GUI_SCALE_Y, 0, &y), 0);
    EXPECT_DOUBLE_EQ(x, 96 / 1440.0);
    EXPECT_DOUBLE_EQ(y, 96 / 1440.0);
    // No page set-up dialog of its own, with or without a record.
    PrinterRequest request{};
    EXPECT_EQ(rw_gui_call(RW_GUI_PAGE_SETUP, 0, nullptr), 0);
    EXPECT_EQ(rw_gui_call(RW_GUI_PAGE_SETUP, 0, &request), 0);
    // Op 15 (made by rw_drivers_init) registered the Windows drivers.
    ASSERT_NE(rw_driver_lookup("windows"), nullptr);
    EXPECT_EQ(rw_driver_lookup("windows")->entry, rw_windows_driver);
    EXPECT_EQ(rw_driver_lookup("default")->entry, rw_windows_driver);
    ASSERT_NE(rw_driver_lookup("clipboard"), nullptr);
    EXPECT_EQ(rw_driver_lookup("clipboard")->entry, rw_clipboard_driver);
}

// Ops 13 and 16 serve the report editor: 13 loads its resource library
// (none here: the load fails and says so); 16 shows the creating menu's
// action and toggle items on the menu and the toolbar, puts the new-report
// items in their places and floats the two creating toolbars, hidden.
TEST_F(RwWindows, TheEditorsResourceLibraryMenusAndToolbars) {
    EXPECT_EQ(rw_gui_call(RW_GUI_RESOURCES, 0, nullptr), 0);
    EXPECT_NE(sm_slib_error(), 0);

    const MenuManagerHook previous = mnu_hook_set(mnu_manager);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "rweditmn", "sm_rw_create_menu"), 0);
    const int types[] = {MI_ACTION_BTTN, MI_SEPARATOR, MI_TOGGLE_BTTN, MI_SUBMENU};
    for (int type : types) {
        const std::string name = "item" + std::to_string(type);
        ASSERT_EQ(sm_mnitem_create(MNL_APPLIC, "rweditmn", "sm_rw_create_menu", 99, type, name.c_str()), 0);
    }
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "semain", "sm_se_new_menu"), 0);
    for (const char* item : {"sm_se_new_sep1", "new_report", "other"})
        ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "semain", "sm_se_new_menu", nullptr, MI_ACTION_BTTN, item), 0);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "rwedmenu", "smrwedit"), 0);
    for (const char* item : {"plink", "preview_report"})
        ASSERT_EQ(sm_n_mnitem_create(MNL_APPLIC, "rwedmenu", "smrwedit", nullptr, MI_ACTION_BTTN, item), 0);

    EXPECT_EQ(rw_gui_call(RW_GUI_EDITOR_MENUS, 0, nullptr), 0);

    for (int number = 0; number < 4; ++number) {
        SCOPED_TRACE(number);
        const int type = types[number];
        const int want = type == MI_ACTION_BTTN || type == MI_TOGGLE_BTTN ? DISPLAY_BOTH : DISPLAY_MENU;
        EXPECT_EQ(sm_mnitem_get_int(MNL_APPLIC, "rweditmn", "sm_rw_create_menu", number, MNI_DISPLAY_ON), want);
    }
    const struct {
        const char* script;
        const char* menu;
        const char* item;
        int order;
    } orders[] = {{"semain", "sm_se_new_menu", "sm_se_new_sep1", 20}, {"semain", "sm_se_new_menu", "new_report", 21},
                  {"semain", "sm_se_new_menu", "other", 100},        {"rwedmenu", "smrwedit", "plink", 22},
                  {"rwedmenu", "smrwedit", "preview_report", 23}};
    for (const auto& o : orders)
        EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, o.script, o.menu, o.item, MNI_ORDER), o.order) << o.item;
    const struct {
        const char* name;
        int at;
    } toolbars[] = {{"Report Layout View Create", 15}, {"Report Structure View Create", 30}};
    for (const auto& t : toolbars) {
        SCOPED_TRACE(t.name);
        const ToolbarDescriptor* d = mw_toolbar_desc_find(t.name);
        ASSERT_NE(d, nullptr);
        EXPECT_NE(d->current_site & MW_SITE_FLOAT, 0);
        EXPECT_NE(d->options & MW_TOOLBAR_HIDDEN, 0);
        EXPECT_EQ(d->rect.left, t.at);
        EXPECT_EQ(d->rect.top, t.at);
    }
    for (const char* script : {"rweditmn", "semain", "rwedmenu"}) sm_mnscript_unload(MNL_APPLIC, script);
    mnu_hook_set(previous);
}

TEST_F(RwWindows, TextExtentInTwipsAndEightTenthsForAFontOfNoSize) {
    struct Case {
        const char* font;
        bool no_size;
    };
    for (const Case& c : {Case{"Arial-12", false}, Case{"Arial-0", true}}) {
        SCOPED_TRACE(c.font);
        const int descriptor = font_desc_new();
        font_desc_set(descriptor, FONT_DEVICE, 0, c.font);
        RwGuiTextExtent extent{"Stock report", 12, 0, 0};
        EXPECT_EQ(rw_gui_call(RW_GUI_TEXT_EXTENT, descriptor, &extent), 0);
        font_desc_free(descriptor);
        // The same text measured on the display in the same font.
        LOGFONTA font{};
        ASSERT_EQ(mw_font_parse_name(&font, c.font), 1);
        HFONT handle = mw_font_acquire(font);
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, handle);
        SIZE size{};
        GetTextExtentPointA(dc, "Stock report", 12, &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        mw_font_release(font);
        EXPECT_EQ(extent.width, size.cx * 1440 / 96);
        const int height = size.cy * 1440 / 96;
        EXPECT_EQ(extent.height, c.no_size ? height * 8 / 10 : height);
    }
}

TEST_F(RwWindows, PaperCodesOfPageSizes) {
    struct Case {
        const char* what;
        int width, height, code;
    };
    const Case kCases[] = {
        {"Letter", 12240, 15840, 1},
        {"A4 in whole twips", 11906, 16838, 9},
        {"Legal, 4 twips off", 12242, 20158, 5},
        {"5 by 5 inches: none", 7200, 7200, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rw_win_paper_code(c.width, c.height), c.code);
    }
}

TEST_F(RwWindows, ACustomPageIsWrittenInTenthsOfAMillimetre) {
    DEVMODEA mode{};
    mode.dmPaperSize = 1;
    mode.dmFields = DM_PAPERSIZE;
    PageSettings page;
    rw_page_settings_clear(&page);
    page.width = page.height = 7200;
    page.orientation = 1;
    EXPECT_TRUE(rw_win_devmode_write(&mode, page, false));
    EXPECT_EQ(mode.dmPaperWidth, 1270);
    EXPECT_EQ(mode.dmPaperLength, 1270);
    EXPECT_EQ(mode.dmFields & (DM_PAPERWIDTH | DM_PAPERLENGTH), DM_PAPERWIDTH | DM_PAPERLENGTH);
    EXPECT_EQ(mode.dmOrientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(rw_win_devmode_paper(mode), "127.0 x 127.0 mm (Printer)");
    // Written again, nothing changes.
    EXPECT_FALSE(rw_win_devmode_write(&mode, page, false));
}

TEST_F(RwWindows, TheReportPrintedToAVirtualPrinterWithAnOutputFile) {
    ost_test::TempDir dir;
    const std::string stored = two_pages(dir);
    const std::string out = dir.file("printed");
    const size_t before = winsys::printed_documents().size();
    const RwHandle device = rw_device_open_named("windows", out.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    MetafileReader* reader = metafile_open(stored.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(rw_device_print_metafile(device, reader, 0, 0), 0);
    metafile_close(reader);
    rw_device_close(device);

    const auto& documents = winsys::printed_documents();
    ASSERT_EQ(documents.size(), before + 1);
    const winsys::PrintedDocument& d = documents.back();
    EXPECT_EQ(d.printer, "winsys printer");
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(out + "-1.png"));
    EXPECT_TRUE(std::filesystem::exists(out + "-2.png"));
    // At 100 dots per inch: the quarter-inch margins are 25 dots; "right" is
    // 1440 twips (10 cells) across and 240 twips down.
    struct Want {
        size_t page;
        const char* text;
        int x, y;
    };
    for (const Want& w : {Want{0, "first", 25, 25}, Want{1, "second", 25, 25}, Want{1, "right", 125, 41}}) {
        SCOPED_TRACE(w.text);
        const winsys::PaintCall* call = find_text(d.logs[w.page], w.text);
        ASSERT_NE(call, nullptr);
        EXPECT_NEAR(call->at.x, w.x, 1);
        EXPECT_NEAR(call->at.y, w.y, 1);
        // Size 240 twips at 100 dots per inch: -(240 * 100 / 1440 + 0.5).
        EXPECT_EQ(call->font_height, cell_height_of(-17, call->face));
    }
    EXPECT_EQ(find_text(d.logs[0], "second"), nullptr);
}

TEST_F(RwWindows, PrinterNamesChooseTheDialogTheDefaultOrAnError) {
    ost_test::TempDir dir;
    const std::string stored = two_pages(dir);
    struct Case {
        const char* what;
        const char* printer;
        bool cancel;       // the script cancels the dialog
        bool opens;
        const char* said;  // part of the error shown, or null
    };
    const Case kCases[] = {
        {"? shows the dialog, which is cancelled", "?", true, false, nullptr},
        {"? shows the dialog, which chooses", "?", false, true, nullptr},
        {"! takes the default without a dialog", "!", false, true, nullptr},
        {"an unknown printer", "nosuch", false, false, "Printer: nosuch"},
        {"a listed printer", "winsys printer", false, true, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        rw_test::MessageCapture messages;
        const std::string name = c.printer;
        if (name == "?") winsys::play(c.cancel ? winsys::Script().answer_print(winsys::Cancel{})
                                               : winsys::Script().answer_print("winsys printer"));
        RwRunRequest request{};
        request.driver = "windows";
        request.printer = c.printer;
        rw_page_settings_clear(&request.page);
        request.page.unit_flags = 0;
        const size_t before = winsys::printed_documents().size();
        const RwHandle device = rw_device_open(0, &request);
        EXPECT_EQ(device != 0, c.opens);
        if (device != 0) rw_device_close(device);
        EXPECT_EQ(winsys::printed_documents().size(), before + (c.opens ? 1 : 0));
        if (c.said != nullptr) EXPECT_TRUE(messages.said(c.said));
        else EXPECT_TRUE(messages.shown().empty());
        rw_error_reset();
    }
}

TEST_F(RwWindows, EditCopyPutsThePageOnTheClipboardAsAMetafilePicture) {
    ost_test::TempDir dir;
    const std::string stored = two_pages(dir);
    viewer_open_file(stored.c_str(), 2);
    for (int copy = 1; copy <= 2; ++copy) {
        SCOPED_TRACE(copy);
        EXPECT_EQ(sm_rw_view_menu("edit_copy"), 0);
        EXPECT_EQ(winsys::clipboard_formats(), std::vector<UINT>{CF_METAFILEPICT});
        ASSERT_TRUE(OpenClipboard(nullptr));
        HANDLE block = GetClipboardData(CF_METAFILEPICT);
        ASSERT_NE(block, nullptr);
        auto* picture = static_cast<METAFILEPICT*>(GlobalLock(block));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->mm, MM_ANISOTROPIC);
        // Letter less the quarter-inch margins, in twips.
        EXPECT_EQ(picture->xExt, 12240 - 720);
        EXPECT_EQ(picture->yExt, 15840 - 720);
        // Played into a window's context, the page's texts are drawn.
        HWND frame = mw_context().frame;
        winsys::mark();
        HDC dc = GetDC(frame);
        EXPECT_TRUE(PlayMetaFile(dc, picture->hMF));
        ReleaseDC(frame, dc);
        GlobalUnlock(block);
        CloseClipboard();
        EXPECT_TRUE(winsys::drew_text(frame, "first"));
        EXPECT_FALSE(winsys::drew_text(frame, "second"));
    }
    viewer_open_file("", 2);
}

TEST_F(RwWindows, StartUpTakesTheDefaultPrinterAndShutDownReleasesIt) {
    // The presentation layer answers the driver's kind (3) to 4613.
    xi_set_control_hook(pi_control_dispatch);
    rw_printer_settings_init();
    const RwPrinterSettings& s = rw_printer_settings();
    EXPECT_TRUE(s.gui);
    EXPECT_EQ(s.driver, "windows");
    EXPECT_EQ(s.paper, "Custom");
    EXPECT_EQ(s.custom_paper, "8.5 x 11in (Letter)");
    ASSERT_NE(s.printer_settings, nullptr);
    const auto* chosen = static_cast<const RwWinPrintSettings*>(s.printer_settings);
    HGLOBAL devmode = chosen->devmode;
    HGLOBAL devnames = chosen->devnames;
    ASSERT_NE(GlobalLock(devmode), nullptr);
    GlobalUnlock(devmode);
    ASSERT_NE(GlobalLock(devnames), nullptr);
    GlobalUnlock(devnames);
    rw_printer_settings_save();
    EXPECT_EQ(GlobalLock(devmode), nullptr);
    EXPECT_EQ(GlobalLock(devnames), nullptr);
}

}  // namespace

namespace {

class RwWindowsViewerPrinting : public RwWindows {
protected:
    void SetUp() override {
        RwWindows::SetUp();
        xi_set_control_hook(pi_control_dispatch);
        rw_printer_settings_init();
        stored_ = three_pages(dir_);
        viewer_open_file(stored_.c_str(), 2);
        queued_keys();
    }
    void TearDown() override {
        viewer_open_file("", 2);
        rw_printer_settings_save();
        RwWindows::TearDown();
    }
    ost_test::TempDir dir_;
    std::string stored_;
};

// The open dialog's page edits, read by a check step while it is up.
struct DialogSeen {
    std::string caption;
    std::string from, to;
    bool range = false;
};
winsys::Script look_at_dialog(DialogSeen* seen) {
    return winsys::Script().check([seen] {
        HWND dialog = GetActiveWindow();
        char text[64] = "";
        GetWindowTextA(dialog, text, sizeof text);
        seen->caption = text;
        seen->range = GetDlgItem(dialog, rad3) != nullptr;
        if (!seen->range) return;
        GetDlgItemTextA(dialog, edt2, text, sizeof text);
        seen->from = text;
        GetDlgItemTextA(dialog, edt3, text, sizeof text);
        seen->to = text;
    });
}

TEST_F(RwWindowsViewerPrinting, ACancelledDialogChangesNothingAndPrintsNothing) {
    RwPrinterSettings& s = rw_printer_settings();
    s.range = true;
    s.from = 0;
    s.to = 9;
    const RwPrinterSettings before = s;
    DialogSeen seen;
    winsys::play(look_at_dialog(&seen).answer_print(winsys::Cancel{}));
    const size_t printed = winsys::printed_documents().size();
    EXPECT_EQ(sm_rw_view_printer_dialog("print"), 0);
    // The dialog offered pages 1 to 3: the from page raised to 1, the to
    // page lowered to the page count.
    EXPECT_EQ(seen.caption, "Print");
    EXPECT_EQ(seen.from, "1");
    EXPECT_EQ(seen.to, "3");
    EXPECT_TRUE(queued_keys().empty());
    EXPECT_EQ(s.range, before.range);
    EXPECT_EQ(s.from, before.from);
    EXPECT_EQ(s.to, before.to);
    EXPECT_EQ(s.printer_settings, before.printer_settings);
    EXPECT_EQ(winsys::printed_documents().size(), printed);
}

// A range not chosen yet, or without its last page, offers every page.
TEST_F(RwWindowsViewerPrinting, ARangeWithoutItsLastPageOffersThePagesToTheLast) {
    struct Case {
        const char* what;
        bool range;
        int from, to;
        const char* want_from;
        const char* want_to;
    };
    const Case cases[] = {
        {"nothing chosen yet", false, 0, 0, "1", "3"},
        {"pages not given", true, -1, -1, "1", "3"},
        {"from page 2 on", true, 2, 0, "2", "3"},
        {"pages 2 to 2", true, 2, 2, "2", "2"},
        {"to page below the from page", true, 3, 2, "3", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RwPrinterSettings& s = rw_printer_settings();
        s.range = c.range;
        s.from = c.from;
        s.to = c.to;
        DialogSeen seen;
        winsys::play(look_at_dialog(&seen).answer_print(winsys::Cancel{}));
        EXPECT_EQ(sm_rw_view_printer_dialog("print"), 0);
        EXPECT_EQ(seen.from, c.want_from);
        EXPECT_EQ(seen.to, c.want_to);
    }
}

TEST_F(RwWindowsViewerPrinting, ChosenPagesArePrintedAfterEveryWindowIsWalked) {
    winsys::play(winsys::Script().answer_print("winsys printer", 2, 3));
    EXPECT_EQ(sm_rw_view_printer_dialog("print"), 0);
    const RwPrinterSettings& s = rw_printer_settings();
    EXPECT_TRUE(s.range);
    EXPECT_EQ(s.from, 2);
    EXPECT_EQ(s.to, 3);
    EXPECT_EQ(queued_keys(), std::vector<int>{APP2});

    int windows = 0;
    for (ScreenRecord* screen = scr_window_stack().top; screen != nullptr; screen = screen->below) ++windows;
    g_walks = 0;
    pi_set_driver_callback(counting_driver);
    const size_t printed = winsys::printed_documents().size();
    // The status line says the report was printed until the next key.
    winsys::play(winsys::Script().key(VK_SPACE));
    EXPECT_EQ(sm_rw_view_print(), 0);
    pi_set_driver_callback(wc_driver_entry);
    EXPECT_EQ(g_walks, windows);
    ASSERT_EQ(winsys::printed_documents().size(), printed + 1);
    const winsys::PrintedDocument& d = winsys::printed_documents().back();
    ASSERT_EQ(d.pages.size(), 2u);
    EXPECT_NE(find_text(d.logs[0], "two"), nullptr);
    EXPECT_NE(find_text(d.logs[1], "three"), nullptr);
}

TEST_F(RwWindowsViewerPrinting, SetupShowsTheSetUpFormAndQueuesNoPrinting) {
    DialogSeen seen;
    winsys::play(look_at_dialog(&seen).answer_print("winsys printer"));
    EXPECT_EQ(sm_rw_view_printer_dialog("setup"), 0);
    EXPECT_EQ(seen.caption, "Print Setup");
    EXPECT_FALSE(seen.range);
    EXPECT_TRUE(queued_keys().empty());
    EXPECT_NE(rw_printer_settings().printer_settings, nullptr);
}

}  // namespace

namespace {

// The width in twips of the character "0" in a Windows font text on the
// display.
int display_twips_of_zero(const char* font_text) {
    LOGFONTA font{};
    if (mw_font_parse_name(&font, font_text) == 0) return -1;
    HFONT handle = CreateFontIndirectA(&font);
    HDC display = GetDC(nullptr);
    HGDIOBJ old = SelectObject(display, handle);
    SIZE size{};
    GetTextExtentPoint32A(display, "0", 1, &size);
    const int twips = size.cx * 1440 / GetDeviceCaps(display, LOGPIXELSX);
    SelectObject(display, old);
    ReleaseDC(nullptr, display);
    DeleteObject(handle);
    return twips;
}

// A report screen's cell size from unit-less attributes: display pixels
// under the Windows driver, twips as they are without it. Without a cell
// width, a screen under the driver takes the width of a character of the
// font that texts without a font of their own are shown in (the Windows
// family's default, Courier New at 10 points), so that its columns and
// those texts keep in step; without the driver the fallbacks are 144 and 240
// twips (10 characters and 6 lines per inch). The fallback height is 240
// twips either way.
TEST_F(RwWindows, CellSizeInPixelsUnderTheWindowsDriver) {
    pr_core_register();
    pr_pi_register();
    rw_hooks_install();
    // The shipped font and colour file: its Windows family's default is
    // Courier New at 10 points.
    const char* base = std::getenv("OST_BASE_DIR");
    ASSERT_NE(base, nullptr);
    ASSERT_EQ(clr_font_file_read((std::string(base) + "/config/colours.bin").c_str()), 0);
    const int character = display_twips_of_zero("Courier New-10");
    ASSERT_GT(character, 0);
    struct Case {
        const char* what;
        bool driver;
        const char* cell_width;
        const char* cell_height;
        int width, height;
    };
    const Case kCases[] = {
        {"pixels with the driver", true, "8", "16", 120, 240},
        {"a character of the display's font without a cell width", true, "0", "0", character, 240},
        {"twips without the driver", false, "8", "16", 8, 16},
        {"the fallbacks without the driver", false, "0", "0", 144, 240},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        xi_set_control_hook(c.driver ? pi_control_dispatch : nullptr);
        if (!c.driver) rw_gui_hook_set(nullptr);
        ost_test::ReportBuilder b{"rep"};
        b.detail(b.format(b.report("r")), 4, 15, "select");
        ost_test::ScreenPtr screen = b.build();
        addin_attr_set(&screen->header, 9, 0, c.cell_width);
        addin_attr_set(&screen->header, 10, 0, c.cell_height);
        rw_event_callback(RW_EV_CELL_SIZE, 0, screen.get());
        ASSERT_NE(rw_screen_ext(screen.get()), nullptr);
        EXPECT_EQ(rw_screen_ext(screen.get())->cell_width, c.width);
        EXPECT_EQ(rw_screen_ext(screen.get())->cell_height, c.height);
    }
    clr_font_tables_free();
    rw_hooks_remove();
}

}  // namespace

namespace {

// A plain picture: 24-bit of one colour, or 1-bit with a black and a white
// entry and the pixels alternating.
RwPicture* plain_picture(int width, int height, int bits) {
    auto* p = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    p->width = width;
    p->height = height;
    p->bits = bits;
    p->bytes_per_row = bits == 24 ? width * 3 : (width + 7) / 8;
    p->pixels = static_cast<uint8_t*>(rw_alloc(static_cast<size_t>(p->bytes_per_row) * height));
    if (bits == 24) {
        for (int i = 0; i < width * height; ++i) {
            p->pixels[i * 3] = 255;   // red
            p->pixels[i * 3 + 1] = 0;
            p->pixels[i * 3 + 2] = 0;
        }
    } else {
        p->colours = 2;
        p->palette = static_cast<uint8_t*>(rw_alloc(8));
        const uint8_t palette[8] = {0, 0, 0, 0, 255, 255, 255, 0};
        std::memcpy(p->palette, palette, 8);
        for (int i = 0; i < p->bytes_per_row * height; ++i) p->pixels[i] = 0x55;
    }
    return p;
}

std::string file_bytes(const std::string& path) {
    std::string bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        for (int ch = std::fgetc(f); ch != EOF; ch = std::fgetc(f)) bytes += static_cast<char>(ch);
        std::fclose(f);
    }
    return bytes;
}

void expect_same_pixels(const RwPicture* want, const RwPicture* got) {
    for (int y = 0; y < want->height; ++y)
        for (int x = 0; x < want->width; ++x) {
            uint8_t a[3], b[3];
            rw_picture_pixel(want, x, y, a);
            rw_picture_pixel(got, x, y, b);
            EXPECT_EQ(std::memcmp(a, b, 3), 0) << x << "," << y;
        }
}

// The picture of a bitmap file, held by the Windows side (op 4).
RwPicturePayload load_held(const std::string& file) {
    RwPicturePayload payload{rw_strndup(file.c_str(), -1), nullptr};
    RwGuiPictureLoad request{0, &payload};
    EXPECT_EQ(rw_gui_call(RW_GUI_PICTURE_LOAD, 0, &request), 0);
    return payload;
}

// A picture item of the given size in hundredths of 144-twip cells and
// 240-twip lines, taking over the payload.
OutputItem picture_item(const RwPicturePayload& picture, int width, int height) {
    OutputItem item{};
    item.flags = RW_ITEM_PICTURE;
    item.width = width;
    item.height = height;
    item.hscale = 144;
    item.vscale = 240;
    auto* payload = static_cast<RwPicturePayload*>(rw_alloc(sizeof(RwPicturePayload)));
    *payload = picture;
    item.payload = payload;
    return item;
}

TEST_F(RwWindows, PicturesHeldByTheWindowsSide) {
    ost_test::TempDir dir;
    struct Case {
        const char* what;
        int width, height, bits;
        int bytes_per_row;
        const char* first_grey;
    };
    const Case kCases[] = {
        {"24-bit pure red", 3, 2, 24, 9, "4c"},
        {"1-bit, 10 pixels wide", 10, 2, 1, 2, "00"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        RwPicture* plain = plain_picture(c.width, c.height, c.bits);
        const std::string file = dir.file(std::string("p") + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
        RwPicturePayload payload = load_held(file);
        RwPicture* held = payload.picture;
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->flags, 1);
        EXPECT_EQ(held->width, c.width);
        EXPECT_EQ(held->bytes_per_row, c.bytes_per_row);
        // Op 8: one grey value a pixel, weighted 30, 59 and 11.
        std::string grey;
        RwGuiPsGrey request{&grey, held};
        EXPECT_EQ(rw_gui_call(RW_GUI_PS_GREY, 0, &request), 1);
        std::string values;
        for (char ch : grey)
            if (ch != '\n') values += ch;
        EXPECT_EQ(values.size(), static_cast<size_t>(c.width * c.height * 2));
        EXPECT_EQ(values.substr(0, 2), c.first_grey);
        if (c.bits == 24) {
            std::string all_red;
            for (int i = 0; i < c.width * c.height; ++i) all_red += "4c";
            EXPECT_EQ(values, all_red);
        }
        // Op 7 through picture_write_bmp: the same bitmap file again, which
        // the report writer's reader (palette pictures) reads back.
        const std::string copy = dir.file(std::string("c") + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(picture_write_bmp(held, copy.c_str()), 0);
        EXPECT_EQ(file_bytes(copy), file_bytes(file));
        if (c.bits == 1) {
            RwPicture* back = picture_read_file(copy.c_str());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->width, c.width);
            EXPECT_EQ(back->height, c.height);
            expect_same_pixels(plain, back);
            rw_picture_free(back);
        }
        // Op 17: plain palette and rows, released from the side.
        EXPECT_EQ(rw_gui_call(RW_GUI_PICTURE_PLAIN, 0, held), 0);
        EXPECT_EQ(held->flags & 3, 0);
        expect_same_pixels(plain, held);
        // Its red-green-blue form (as the PDF and JPEG writers take it) shows
        // the same pixels, packed palette rows included.
        ASSERT_EQ(picture_to_rgb(held), 0);
        EXPECT_EQ(held->bits, 24);
        EXPECT_EQ(held->bytes_per_row, c.width * 3);
        expect_same_pixels(plain, held);
        rw_picture_free(held);
        rw_picture_free(plain);
        rw_free(payload.name);
    }
}

}  // namespace

namespace {

// Under the Windows side a report form's pictures are held by it: loaded once
// for the form, each item with a reference of its own; a metafile stores
// their rows, and reading it back gives pictures the Windows side holds; a
// form opened for HTML or PDF gets plain pictures.
TEST_F(RwWindows, ReportFormPicturesAreHeldByTheWindowsSide) {
    pr_core_register();
    pr_pi_register();
    ost_test::TempDir dir;
    RwPicture* plain = plain_picture(10, 2, 1);
    const std::string file = dir.file("pic.bmp");
    ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
    struct Case {
        const char* what;
        int open_flags;
        int want_flags;
    };
    for (const Case& c : {Case{"a report form", 0, 3}, Case{"a form for HTML", 0x2000, 0}}) {
        SCOPED_TRACE(c.what);
        ost_test::ScreenBuilder b("rep", 10, 40);
        b.field("one", 1, 0, 10).widget(1);
        b.field("two", 3, 0, 10).widget(1);
        ost_test::ScreenPtr screen = b.build();
        RwScreenExt* ext = rw_screen_ext_make(screen.get());
        ASSERT_NE(ext, nullptr);
        ext->open_flags = c.open_flags;
        RwPicture* pictures[2] = {};
        int k = 0;
        for (const char* widget : {"one", "two"}) {
            ScreenObject* object = &scr_field_by_name(widget, screen.get())->header;
            ASSERT_EQ(addin_attr_set(object, 28, 0, file.c_str()), 0);
            char* name = nullptr;
            pictures[k] = picture_load_for_widget(object, &name);
            rw_free(name);
            ASSERT_NE(pictures[k], nullptr);
            EXPECT_EQ(pictures[k]->flags, c.want_flags);
            ++k;
        }
        EXPECT_EQ(picture_list_loads(screen.get()), 1);
        // Stored in a metafile and read back: held by the Windows side again,
        // with the same pixels.
        const std::string stored = dir.file(std::string("pic") + std::to_string(c.open_flags) + ".rwm");
        RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
        ASSERT_NE(device, 0u);
        rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
        emit(device, picture_item(RwPicturePayload{rw_strndup(file.c_str(), -1), pictures[0]}, 1000, 200));
        end_band(device, 240);
        rw_device_close(device);
        MetafileReader* reader = metafile_open(stored.c_str());
        ASSERT_NE(reader, nullptr);
        RwPicture* read = nullptr;
        metafile_play_page(
            reader,
            [](int tag, void* record, void* data) {
                if (tag != RW_MF_PICTURE) return 0;
                auto* p = static_cast<RwPicturePayload*>(static_cast<MetafileItem*>(record)->item.payload);
                if (p != nullptr && p->picture != nullptr) {
                    *static_cast<RwPicture**>(data) = p->picture;
                    p->picture = nullptr;
                }
                return 0;
            },
            &read);
        metafile_close(reader);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->flags, 3);
        EXPECT_EQ(read->width, 10);
        EXPECT_TRUE(picture_make_plain(read));
        expect_same_pixels(plain, read);
        rw_picture_free(read);
        rw_picture_free(pictures[1]);
        picture_list_free(screen.get());
    }
    rw_picture_free(plain);
}

// A bitmap stored top row first (a negative height) is held with its rows
// counted: a metafile stores its rows and reads them back in their order.
TEST_F(RwWindows, ATopDownBitmapHeldByTheWindowsSideIsStoredAndReadBack) {
    ost_test::TempDir dir;
    RwPicture* plain = plain_picture(10, 2, 1);
    plain->pixels[2] = 0xFF;  // the second row differs from the first
    plain->pixels[3] = 0xC0;
    const std::string bottom_up = dir.file("up.bmp");
    ASSERT_EQ(picture_write_bmp(plain, bottom_up.c_str()), 0);
    // The same bitmap top-down: the height negated and the rows reversed.
    std::string bytes = file_bytes(bottom_up);
    ASSERT_GT(bytes.size(), 54u);
    const auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
               static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
    };
    const size_t pixels = u32(10), stride = 4;
    ASSERT_EQ(bytes.size(), pixels + 2 * stride);
    const uint32_t negative = static_cast<uint32_t>(-2);
    for (size_t i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>((negative >> (8 * i)) & 0xFF);
    std::swap_ranges(bytes.begin() + static_cast<long>(pixels), bytes.begin() + static_cast<long>(pixels + stride),
                     bytes.begin() + static_cast<long>(pixels + stride));
    const std::string top_down = dir.file("down.bmp");
    {
        std::FILE* f = std::fopen(top_down.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    RwPicturePayload payload = load_held(top_down);
    ASSERT_NE(payload.picture, nullptr);
    EXPECT_EQ(payload.picture->flags & 1, 1);
    EXPECT_EQ(payload.picture->height, 2);

    const std::string stored = dir.file("down.rwm");
    RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    emit(device, picture_item(payload, 1000, 200));
    end_band(device, 240);
    rw_device_close(device);
    MetafileReader* reader = metafile_open(stored.c_str());
    ASSERT_NE(reader, nullptr);
    RwPicture* read = nullptr;
    EXPECT_EQ(metafile_play_page(
                  reader,
                  [](int tag, void* record, void* data) {
                      if (tag != RW_MF_PICTURE) return 0;
                      auto* p = static_cast<RwPicturePayload*>(static_cast<MetafileItem*>(record)->item.payload);
                      if (p != nullptr && p->picture != nullptr) {
                          *static_cast<RwPicture**>(data) = p->picture;
                          p->picture = nullptr;
                      }
                      return 0;
                  },
                  &read),
              0);
    metafile_close(reader);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->height, 2);
    EXPECT_TRUE(picture_make_plain(read));
    expect_same_pixels(plain, read);
    rw_picture_free(read);
    rw_picture_free(plain);
}

}  // namespace

namespace {

// A picture the Windows side holds is painted into the item's rectangle on
// the printer's page.
TEST_F(RwWindows, AHeldPictureIsPaintedOnThePrintersPage) {
    ost_test::TempDir dir;
    RwPicture* plain = plain_picture(3, 2, 24);
    const std::string file = dir.file("red.bmp");
    ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
    rw_picture_free(plain);
    RwPicturePayload loaded = load_held(file);
    ASSERT_NE(loaded.picture, nullptr);
    loaded.picture->flags = 3;

    const size_t before = winsys::printed_documents().size();
    const RwHandle device =
        rw_device_open_named("windows", dir.file("out").c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    ASSERT_NE(device, 0u);
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    // One inch square at the printable area's top left.
    emit(device, picture_item(loaded, 1000, 600));
    end_band(device, 1440);
    rw_device_close(device);

    const auto& documents = winsys::printed_documents();
    ASSERT_EQ(documents.size(), before + 1);
    ASSERT_EQ(documents.back().pages.size(), 1u);
    const winsys::Image& page = documents.back().pages[0];
    // At 100 dots per inch with quarter-inch margins, the red square covers
    // (25, 25) to (124, 124).
    int left = page.width, top = page.height, right = -1, bottom = -1;
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            if (page.pixel(x, y) == RGB(255, 0, 0)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_EQ(left, 25);
    EXPECT_EQ(top, 25);
    EXPECT_NEAR(right, 124, 1);
    EXPECT_NEAR(bottom, 124, 1);
}

}  // namespace

namespace {

// Ops 5 then 6: a held picture's palette and rows written to a stream and
// read back make a new held picture (flags 3) with the same palette and rows;
// a missing stream, or one that ends early, answers 1.
// A 32-bit bitmap held by the Windows side (blue, green, red and an unused
// byte a pixel) goes through a stream as its rows and comes back as a held
// picture of its pixels: pure red stays red.
TEST_F(RwWindows, AThirtyTwoBitHeldPictureComesBackThroughAStream) {
    ost_test::TempDir dir;
    const std::string file = dir.file("red32.bmp");
    {
        // Two pixels, one row: the file header, the 40-byte header, the bits.
        std::vector<uint8_t> bmp;
        auto u16 = [&](uint32_t v) {
            bmp.push_back(static_cast<uint8_t>(v));
            bmp.push_back(static_cast<uint8_t>(v >> 8));
        };
        auto u32 = [&](uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        bmp.push_back('B');
        bmp.push_back('M');
        u32(14 + 40 + 8);
        u32(0);
        u32(14 + 40);
        for (uint32_t word : {40u, 2u, 1u}) u32(word);
        u16(1);
        u16(32);
        for (uint32_t word : {0u, 8u, 0u, 0u, 0u, 0u}) u32(word);
        for (int pixel = 0; pixel < 2; ++pixel)
            for (uint8_t byte : {0, 0, 255, 0}) bmp.push_back(byte);
        std::FILE* f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bmp.data(), 1, bmp.size(), f), bmp.size());
        std::fclose(f);
    }
    RwPicturePayload held = load_held(file);
    ASSERT_NE(held.picture, nullptr);
    ASSERT_EQ(held.picture->bits, 32);
    EXPECT_EQ(held.picture->bytes_per_row, 8);
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    RwGuiImageStream out{stream, &held};
    EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_WRITE, 0, &out), 0);
    EXPECT_EQ(std::ftell(stream), 8);
    auto* back = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
    *back = RwPicture{8, 1, 2, 0, 32, nullptr, nullptr, 0};
    RwPicturePayload read{nullptr, back};
    RwGuiImageStream in{stream, &read};
    std::rewind(stream);
    EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_READ, 0, &in), 0);
    EXPECT_EQ(back->flags, 3);
    std::string grey;
    RwGuiPsGrey request{&grey, back};
    rw_gui_call(RW_GUI_PS_GREY, 0, &request);
    EXPECT_EQ(grey, "\n4c4c");
    std::fclose(stream);
    rw_picture_free(back);
    rw_picture_free(held.picture);
    rw_free(held.name);
}

TEST_F(RwWindows, AHeldPicturesRowsThroughAStreamMakeTheSamePicture) {
    ost_test::TempDir dir;
    struct Case {
        const char* what;
        int width, height, bits;
    };
    for (const Case& c : {Case{"24-bit", 3, 2, 24}, Case{"1-bit, 10 pixels wide", 10, 2, 1}}) {
        SCOPED_TRACE(c.what);
        RwPicture* plain = plain_picture(c.width, c.height, c.bits);
        // The rows differ, so that their order shows.
        uint8_t* second = plain->pixels + plain->bytes_per_row;
        for (int i = 0; i < plain->bytes_per_row; ++i) second[i] = c.bits == 24 ? (i % 3 == 1 ? 255 : 0) : 0xF0;
        const std::string file = dir.file(std::string("s") + std::to_string(c.bits) + ".bmp");
        ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
        RwPicturePayload held = load_held(file);
        ASSERT_NE(held.picture, nullptr);

        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        RwGuiImageStream out{stream, &held};
        EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_WRITE, 0, &out), 0);
        const long written = std::ftell(stream);
        EXPECT_EQ(written, held.picture->colours * 4 + held.picture->bytes_per_row * c.height);

        // A new picture with the stored measures reads them back.
        auto* back = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
        *back = RwPicture{held.picture->bytes_per_row, held.picture->height, held.picture->width,
                          held.picture->colours, held.picture->bits, nullptr, nullptr, 0};
        RwPicturePayload read{nullptr, back};
        RwGuiImageStream in{stream, &read};
        std::rewind(stream);
        EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_READ, 0, &in), 0);
        EXPECT_EQ(back->flags, 3);
        EXPECT_EQ(rw_gui_call(RW_GUI_PICTURE_PLAIN, 0, back), 0);
        EXPECT_EQ(back->flags & 3, 0);
        expect_same_pixels(plain, back);
        if (c.bits == 1) {
            ASSERT_NE(back->palette, nullptr);
            EXPECT_EQ(std::memcmp(back->palette, plain->palette, 8), 0);
        }

        // A stream that ends early, or none.
        auto* short_read = static_cast<RwPicture*>(rw_alloc(sizeof(RwPicture)));
        *short_read = *back;
        short_read->palette = nullptr;
        short_read->pixels = nullptr;
        short_read->flags = 0;
        RwPicturePayload cut{nullptr, short_read};
        RwGuiImageStream past_end{stream, &cut};
        EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_READ, 0, &past_end), 1);
        EXPECT_EQ(short_read->flags, 0);
        RwGuiImageStream none{nullptr, &held};
        EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_WRITE, 0, &none), 1);
        EXPECT_EQ(rw_gui_call(RW_GUI_IMAGE_READ, 0, &none), 1);

        std::fclose(stream);
        rw_picture_free(short_read);
        rw_picture_free(back);
        rw_picture_free(held.picture);
        rw_free(held.name);
        rw_picture_free(plain);
    }
}

}  // namespace

namespace {

// The pixels of a picture file as ASCII or binary PPM (P3 or P6) red, green,
// blue triplets, with its width and height; empty when it is not one.
std::vector<uint8_t> ppm_pixels(const std::string& path, int* width, int* height) {
    const std::string bytes = file_bytes(path);
    char magic[3] = {};
    int max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "%2s %d %d %d%n", magic, width, height, &max, &used) != 4 || max != 255) return {};
    if (std::string(magic) != "P6") return {};
    const size_t count = static_cast<size_t>(*width) * static_cast<size_t>(*height) * 3;
    if (bytes.size() < static_cast<size_t>(used) + 1 + count) return {};
    return std::vector<uint8_t>(bytes.begin() + used + 1, bytes.begin() + used + 1 + static_cast<long>(count));
}

// A stored report of one page per picture, each the bitmap file read into a
// picture held by the Windows side; the stored file's path.
std::string store_held_pictures(ost_test::TempDir& dir, const std::string& file, int count) {
    const std::string stored = dir.file("pic.rwm");
    RwHandle device = rw_device_open_named("rwmetafile", stored.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
    EXPECT_NE(device, 0u);
    if (device == 0) return stored;
    rw_device_get(device)->page.width = 12240;
    rw_device_get(device)->page.height = 15840;
    rw_page_settings_to_twips(&rw_device_get(device)->page, 144, 240);
    for (int k = 0; k < count; ++k) {
        RwPicturePayload held = load_held(file);
        EXPECT_NE(held.picture, nullptr);
        if (held.picture == nullptr) break;
        held.picture->flags = 3;
        emit(device, picture_item(held, 1000, 600));
        end_band(device, 1440);
    }
    rw_device_close(device);
    return stored;
}

// A stored report played to PDF in windows keeps its pictures: the picture
// the metafile reader hands over is held by the Windows side, and the PDF
// driver takes it as plain red-green-blue rows (also drawing the same
// picture twice with one image).
TEST_F(RwWindows, AStoredReportPlayedToPdfKeepsItsPictures) {
    if (std::system("command -v pdfimages >/dev/null 2>&1") != 0) GTEST_SKIP() << "poppler-utils are not installed";
    ost_test::TempDir dir;
    RwPicture* plain = plain_picture(3, 2, 24);
    // The second row green, so that the row order shows.
    for (int x = 0; x < 3; ++x) {
        uint8_t* pixel = plain->pixels + plain->bytes_per_row + x * 3;
        pixel[0] = 0;
        pixel[1] = 255;
    }
    const std::string file = dir.file("pic.bmp");
    ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
    const std::string stored = store_held_pictures(dir, file, 2);

    const std::string pdf = dir.file("pic.pdf");
    ASSERT_EQ(sm_rw_play_metafile((stored + " driver=pdf output=" + pdf + " overwrite").c_str()), 0)
        << sm_rw_error_message();
    const std::string prefix = dir.file("img");
    ASSERT_EQ(std::system(("pdfimages " + pdf + " " + prefix).c_str()), 0);
    std::vector<std::string> images;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename().string().rfind("img", 0) == 0) images.push_back(entry.path().string());
    // One picture drawn twice.
    ASSERT_EQ(images.size(), 2u);
    const std::vector<uint8_t> want = {255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        int width = 0, height = 0;
        const std::vector<uint8_t> pixels = ppm_pixels(image, &width, &height);
        EXPECT_EQ(width, 3);
        EXPECT_EQ(height, 2);
        EXPECT_EQ(pixels, want);
    }
    rw_picture_free(plain);
}

// Played to HTML, the picture the reader hands over held by the Windows side
// becomes the page's JPEG side file.
TEST_F(RwWindows, AStoredReportPlayedToHtmlKeepsItsPictures) {
    ost_test::TempDir dir;
    RwPicture* plain = plain_picture(3, 2, 24);
    const std::string file = dir.file("pic.bmp");
    ASSERT_EQ(picture_write_bmp(plain, file.c_str()), 0);
    rw_picture_free(plain);
    const std::string stored = store_held_pictures(dir, file, 1);

    const std::string html = dir.file("pic.html");
    ASSERT_EQ(sm_rw_play_metafile((stored + " driver=html output=" + html + " overwrite").c_str()), 0)
        << sm_rw_error_message();
    std::string jpeg;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().extension() == ".jpg") jpeg = entry.path().filename().string();
    ASSERT_FALSE(jpeg.empty());
    const std::string bytes = file_bytes(dir.file(jpeg));
    ASSERT_GT(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xff\xd8");
    EXPECT_NE(file_bytes(html).find(jpeg), std::string::npos) << file_bytes(html);
}

}  // namespace
