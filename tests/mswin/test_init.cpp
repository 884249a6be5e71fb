// The driver's start-up (op 0) and shut-down over a fresh window world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/startup.h"
#include "mswin/mwdriver.h"
#include "mswin/mwinit.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/pimsg.h"
#include "sm_install.h"
#include "sm_pi.h"
#include "support/fakepidriver.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "zel/dbhook.h"

namespace {

// Starts the window driver on a small initialisation file in a fresh window world, then checks
// what start-up created and what shut-down wrote back or released. A test hands its settings text
// to start(), which writes the file, points the driver at it and runs op 0; the assertions then
// read the shared driver context, the windows or the file itself. Shut-down comes from
// mswin_test_forget() or startup_run_end_functions(), and has to happen before ini_text() can show
// the saved state. TearDown forgets the world again, so a test may already have done so itself.
class DriverStart : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }

    // Installs the driver on an initialisation file holding the text and
    // starts it; op 0's answer.
    int start(const std::string& ini_text, int show_command = SW_SHOWNORMAL) {
        // Kept in a member because ini_text() reads the same path later; the pointer handed to the
        // setup call also stays valid until the next start().
        ini_ = dir_.write("app.ini", ini_text);
        sm_pi_mw_setup(ini_.c_str());
        // Has to be set before op 0, which decides from it whether the frame is placed and shown
        // at all.
        mw_context().show_command = show_command;
        int argc = 1;
        // A writable array, since argv needs char* and a string literal does not convert to that.
        static char program[] = "ostrun32";
        static char* argv_store[] = {program, nullptr};
        char** argv = argv_store;
        PiSetupArgs args{&argc, &argv};
        return wc_driver_entry(PI_OP_INIT, 0, &args);
    }
    // Reads the file from disk at the moment of the call, so after a shut-down it shows what the
    // driver wrote.
    std::string ini_text() const {
        std::string text;
        for (uint8_t b : ost_test::read_file(ini_)) text += static_cast<char>(b);
        return text;
    }

    // Destroyed only after TearDown has run, so the file still exists if the shut-down there
    // writes to it.
    ost_test::TempDir dir_;
    std::string ini_;
};

TEST_F(DriverStart, RegistersTheClassesAndMakesTheFrameWithItsClient) {
    ASSERT_EQ(start("[Ostrivans Options]\n"), 0);
    const DriverContext& c = mw_context();
    WNDCLASSEXA frame{};
    frame.cbSize = sizeof(WNDCLASSEXA);
    ASSERT_TRUE(GetClassInfoExA(c.instance, "ostframe", &frame));
    EXPECT_EQ(frame.style, 0u);
    // A class brush may be a system colour number plus one, cast to a handle; the one keeps colour
    // 0 from looking like a null brush.
    EXPECT_EQ(frame.hbrBackground, reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_APPWORKSPACE + 1)));
    EXPECT_EQ(frame.hCursor, LoadCursorA(nullptr, IDC_ARROW));
    WNDCLASSEXA form{};
    form.cbSize = sizeof(WNDCLASSEXA);
    ASSERT_TRUE(GetClassInfoExA(c.instance, "ostform", &form));
    EXPECT_EQ(form.style, static_cast<UINT>(CS_DBLCLKS));
    // Room for one pointer-sized value in each window of the class.
    EXPECT_EQ(form.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
    // With no class cursor the system does not put back an arrow on mouse moves, so the form's own
    // choice of cursor stands.
    EXPECT_EQ(form.hCursor, nullptr);
    WNDCLASSEXA dialog{};
    dialog.cbSize = sizeof(WNDCLASSEXA);
    ASSERT_TRUE(GetClassInfoExA(c.instance, "ostdlg", &dialog));
    EXPECT_EQ(dialog.style, static_cast<UINT>(CS_DBLCLKS));
    EXPECT_EQ(dialog.cbWndExtra, static_cast<int>(sizeof(LONG_PTR)));
    EXPECT_EQ(dialog.hCursor, LoadCursorA(nullptr, IDC_ARROW));

    ASSERT_NE(c.frame, nullptr);
    char name[32] = {};
    GetClassNameA(c.frame, name, sizeof name);
    EXPECT_STREQ(name, "ostframe");
    const LONG_PTR style = GetWindowLongPtrA(c.frame, GWL_STYLE);
    // The mask picks out the required bits only; others, such as WS_VISIBLE, may be set as well.
    EXPECT_EQ(style & (WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN), static_cast<LONG_PTR>(WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN));
    ASSERT_NE(c.mdi_client, nullptr);
    EXPECT_EQ(GetParent(c.mdi_client), c.frame);
    EXPECT_EQ(GetDlgCtrlID(c.mdi_client), 1);
    EXPECT_NE(GetWindowLongPtrA(c.mdi_client, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, 0);
    ASSERT_NE(dbi_main_window_ref(), nullptr);
    // The database layer's main window is the MDI client, not the frame, and the reference points
    // at a variable holding the handle.
    EXPECT_EQ(*static_cast<HWND*>(dbi_main_window_ref()), c.mdi_client);
    HWND frame_word = nullptr;
    // The handle comes back through the pointer argument; the return value only says that the
    // operation was handled.
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAME_HANDLE, 0, &frame_word), 0);
    EXPECT_EQ(frame_word, c.frame);
}

// Window class names are unique within a module, so the driver's own registration of ostframe
// fails here and op 0 answers -1.
TEST_F(DriverStart, AFrameClassRegisteredBeforeRefusesTheStart) {
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    taken.lpszClassName = "ostframe";
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_EQ(start(""), -1);
}

struct PlacementCase {
    const char* state;
    int want;  // 3 zoomed, 2 iconic, 1 normal
};
// Letter case does not matter. A lone "m" counts as minimised although Maximized begins with it
// too, and an unknown word such as "Huge" gives the normal state.
const PlacementCase kPlacements[] = {
    {"Maximized", 3}, {"MAXIMIZED", 3}, {"maximized", 3}, {"Minimized", 2}, {"Minimal", 2},
    {"m", 2},         {"Normal", 1},    {"Huge", 1},
};

TEST_F(DriverStart, StartupStateChoosesTheFrameState) {
    for (const PlacementCase& c : kPlacements) {
        SCOPED_TRACE(c.state);
        // A second start in the same world would find ostframe already registered and be refused,
        // so each row gets its own world.
        mswin_test_fresh();
        ASSERT_EQ(start(std::string("[Ostrivans Options]\nStartupState=") + c.state + "\n"), 0);
        const HWND frame = mw_context().frame;
        // Folds the two window queries into the numbers of PlacementCase::want; a frame that is
        // neither zoomed nor iconic counts as 1.
        const int got = IsZoomed(frame) ? 3 : IsIconic(frame) ? 2 : 1;
        EXPECT_EQ(got, c.want);
        mswin_test_forget();
    }
}

TEST_F(DriverStart, AnEmptyStartupStateTakesStartupSize) {
    // A key that is present but empty counts as not given, so the choice falls to StartupSize.
    ASSERT_EQ(start("[Ostrivans Options]\nStartupState=\nStartupSize=Maximized\n"), 0);
    EXPECT_TRUE(IsZoomed(mw_context().frame));
}

TEST_F(DriverStart, NormalSizeAndPositionGiveTheRestoredRectangle) {
    // Size is width then height, position is left then top. The far edges are sums: right = 10 +
    // 400 = 410 and bottom = 20 + 300 = 320.
    ASSERT_EQ(start("[Ostrivans Options]\nNormalSize=400 300\nNormalPosition=10 20\n"), 0);
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    ASSERT_TRUE(GetWindowPlacement(mw_context().frame, &p));
    EXPECT_EQ(p.rcNormalPosition.left, 10);
    EXPECT_EQ(p.rcNormalPosition.top, 20);
    EXPECT_EQ(p.rcNormalPosition.right, 410);
    EXPECT_EQ(p.rcNormalPosition.bottom, 320);
}

TEST_F(DriverStart, AShowCommandOfZeroSkipsPlacement) {
    // The file asks for a maximised frame, but show command 0 (SW_HIDE) wins: the frame is made
    // and stays hidden and unzoomed.
    ASSERT_EQ(start("[Ostrivans Options]\nStartupState=Maximized\n", 0), 0);
    EXPECT_FALSE(IsZoomed(mw_context().frame));
    EXPECT_FALSE(IsWindowVisible(mw_context().frame));
}

TEST_F(DriverStart, ShutDownRewritesOnlyTheKeysTheFileHas) {
    // NormalPosition is left out on purpose: shut-down may replace the values of existing keys but
    // must not add this one.
    ASSERT_EQ(start("[Ostrivans Options]\nSaveStateOnExit=Yes\nStartupState=Maximized\nNormalSize=400 300\n"), 0);
    // Leaves the maximised state the file asked for, so StartupState=Normal can only come from the
    // frame at shut-down.
    ShowWindow(mw_context().frame, SW_RESTORE);
    mswin_test_forget();
    const std::string text = ini_text();
    EXPECT_NE(text.find("StartupState=Normal"), std::string::npos) << text;
    EXPECT_NE(text.find("NormalSize=400 300"), std::string::npos) << text;
    EXPECT_EQ(text.find("NormalPosition"), std::string::npos) << text;
}

TEST_F(DriverStart, TwoMonitorsSetTheFlag) {
    winsys::WorldOptions two;
    // Added to the monitors a default world already has: 1024 x 768, with its left edge at x =
    // 1024.
    two.monitors.push_back(RECT{1024, 0, 2048, 768});
    // Replaces the world SetUp made, and has to come before the start, during which the driver
    // sets its flag.
    mswin_test_fresh(two);
    ASSERT_EQ(start(""), 0);
    EXPECT_NE(mw_context().flags & MW_MONITORS, 0u);
}

TEST_F(DriverStart, OneMonitorLeavesTheFlagClear) {
    ASSERT_EQ(start(""), 0);
    EXPECT_EQ(mw_context().flags & MW_MONITORS, 0u);
}

TEST_F(DriverStart, ALongProfileValueComesBackWhole) {
    // 300 characters do not fit a 256-byte buffer, so a read of that fixed size would show up as a
    // shortened value.
    const std::string long_value(300, 'v');
    ASSERT_EQ(start("[Ostrivans Options]\nLong=" + long_value + "\nShort=abc\n"), 0);
    EXPECT_EQ(std::string(mw_profile_string("Ostrivans Options", "Long", "")), long_value);
    EXPECT_STREQ(mw_profile_string("Ostrivans Options", "Short", ""), "abc");
    // A key the file lacks gives the caller's default.
    EXPECT_STREQ(mw_profile_string("Ostrivans Options", "None", "dflt"), "dflt");
}

TEST_F(DriverStart, HookOperationsGoThroughTheLayersEntry) {
    ASSERT_EQ(start("[Ostrivans Options]\nIntroPixmap=logo.bmp\n"), 0);
    {
        ost_test::FakePiDriver fake;
        // The fake records the operations that reach the layer's entry and forwards them to the
        // real driver, so the answers below are the driver's own.
        fake.pass_through(wc_driver_entry);
        const char* picture = nullptr;
        EXPECT_EQ(pi_driver_callback()(PI_NOTE_INTRO_PICTURE, 0, &picture), 0);
        ASSERT_NE(picture, nullptr);
        EXPECT_STREQ(picture, "logo.bmp");
        // Runs the registered end functions, among them the driver's shut-down, which must
        // announce itself through the layer's entry for the fake to see it.
        startup_run_end_functions();
        EXPECT_EQ(fake.ops(std::vector<int>{PI_NOTE_SHUTDOWN}), std::vector<int>{PI_NOTE_SHUTDOWN});
    }
    // A cleared frame shows that the notice was passed on and the real driver shut down, not just
    // that it was recorded.
    EXPECT_EQ(mw_context().frame, nullptr);
}

TEST_F(DriverStart, ShutDownRunsOncePerStart) {
    ASSERT_EQ(start(""), 0);
    ost_test::FakePiDriver fake;
    fake.pass_through(wc_driver_entry);
    startup_run_end_functions();
    // The second run must find nothing left to do, so the count stays at one.
    startup_run_end_functions();
    EXPECT_EQ(fake.ops(std::vector<int>{PI_NOTE_SHUTDOWN}).size(), 1u);
}

}  // namespace

namespace {

struct ListedCase {
    const char* name;
    unsigned char flags;
};
// Flags are compared whole, so an extra bit fails a row just as a missing one does. 0x28 is 0x08
// with bit 0x20 added. Functions installed beyond these rows go unnoticed.
const ListedCase kListed[] = {
    {"sm_com_load_picture", 0x08},     {"sm_dde_client_off", 0x28}, {"sm_dde_client_on", 0x28},
    {"sm_dde_server_off", 0x28},       {"sm_dde_server_on", 0x28},  {"sm_mw_PrintScreen", 0x28},
    {"sm_mw_get_frame_wnd", 0x08},     {"sm_mwe_widget", 0x08},     {"sm_dde_poke", 0x08},
    {"sm_mail_widget", 0x08},          {"sm_n_mail_widget", 0x08},  {"sm_dde_client_connect_cold", 0x08},
    {"sm_dde_client_connect_hot", 0x08}, {"sm_dde_client_connect_warm", 0x08},
    {"sm_dde_client_disconnect", 0x08}, {"sm_dde_client_paste_link_cold", 0x08},
    {"sm_dde_client_paste_link_hot", 0x08}, {"sm_dde_client_paste_link_warm", 0x08},
    {"sm_dde_client_request", 0x08},   {"sm_dde_execute", 0x08},    {"sm_mw_get_client_wnd", 0x08},
    {"sm_mw_get_cmd_show", 0x08},      {"sm_mw_get_instance", 0x08}, {"sm_mw_get_prev_instance", 0x08},
    {"sm_mw_widget", 0x08},            {"sm_mwn_widget", 0x08},
};

TEST_F(DriverStart, InstallsTheWindowsOnlyFunctions) {
    ASSERT_EQ(start(""), 0);
    for (const ListedCase& c : kListed) {
        SCOPED_TRACE(c.name);
        const InstalledFunction* f = inst_list_search(IK_PROTO_FUNCS, c.name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->flags, c.flags);
    }
    const InstalledFunction* frame = inst_list_search(IK_PROTO_FUNCS, "sm_mw_get_frame_wnd");
    ASSERT_NE(frame, nullptr);
    // The list stores functions under a general type, so the real signature is restored before the
    // call. The function answers an int, and the expected handle is narrowed the same way to
    // compare equal on 64-bit builds.
    EXPECT_EQ(ufn_as<int (*)()>(frame->function)(),
              static_cast<int>(reinterpret_cast<intptr_t>(mw_context().frame)));
}

TEST_F(DriverStart, EditAcceleratorsReachTheFrameAsCommands) {
    ASSERT_EQ(start(""), 0);
    winsys::spy_clear();
    // With Control down the table translates Ctrl+C into the copy command 25.
    winsys::play(winsys::Script().key('C', winsys::kCtrl));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    // One more pump without waiting handles messages still queued after the last scripted step.
    wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    bool copy = false;
    for (const winsys::SpyEntry& e : winsys::spy(mw_context().frame))
        copy = copy || (e.message == WM_COMMAND && LOWORD(e.wParam) == 25);
    EXPECT_TRUE(copy);
}

}  // namespace

namespace {

TEST_F(DriverStart, ShutDownGivesBackEveryGdiObject) {
    // Counted before the start, so objects made by op 0 and by the font load both have to be gone
    // at the end.
    const int live = winsys::gdi_object_count();
    ASSERT_EQ(start("[Ostrivans Fonts]\nApplicationFont=Arial-10\n"), 0);
    wc_driver_entry(PI_OP_FONTS_LOAD, 0, nullptr);
    // Proves that objects were made; without it the final comparison could pass with nothing to
    // free.
    EXPECT_GT(winsys::gdi_object_count(), live);
    startup_run_end_functions();
    EXPECT_EQ(winsys::gdi_object_count(), live);
}

}  // namespace

namespace {

TEST_F(DriverStart, ShutDownFreesTheFramesStatusLineBuffer) {
    ASSERT_EQ(start(""), 0);
    // The registry entry outlives the shut-down; only its buffer is freed, and the pointer must be
    // cleared with it.
    PiStatusChange& frame_status = pi_globals().update_registry->frame_status;
    ASSERT_EQ(pi_status_change_refresh(&frame_status), 0);
    ASSERT_NE(frame_status.buffer, nullptr);
    startup_run_end_functions();
    EXPECT_EQ(frame_status.buffer, nullptr);
}

}  // namespace

namespace {

TEST_F(DriverStart, TheApplicationFontNameGoesThroughTheFontAliases) {
    ASSERT_EQ(start("[Ostrivans Fonts]\nApplicationFont=Body\n[Ostrivans FontTable]\nBody=Arial-14\n"), 0);
    PiAliasList& aliases = *pi_globals().alias_list;
    // The layer's own table is set aside while one read from this test's file takes its place.
    AliasTable* kept = aliases.table;
    aliases.table = pi_alias_table_load(PI_ALIAS_FONTS);
    ASSERT_NE(aliases.table, nullptr);
    // Must follow the table swap, because the name Body becomes Arial-14 only through the
    // installed aliases.
    wc_driver_entry(PI_OP_FONTS_LOAD, 0, nullptr);
    LOGFONTA font{};
    ASSERT_NE(GetObjectA(mw_context().default_font, sizeof font, &font), 0);
    EXPECT_STREQ(font.lfFaceName, "Arial");
    // Freed and replaced by the kept table before TearDown, so the shut-down never meets a
    // dangling pointer.
    pi_alias_table_free(aliases.table);
    aliases.table = kept;
}

}  // namespace

namespace {

// Only the frame, form and dialog classes are needed for a start.
TEST_F(DriverStart, AnotherClassRegisteredBeforeDoesNotRefuseTheStart) {
    WNDCLASSA taken{};
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    // The same steps with ostframe make the start answer -1; this name must not.
    taken.lpszClassName = "KAVEXmultitext";
    ASSERT_NE(RegisterClassA(&taken), 0);
    EXPECT_EQ(start(""), 0);
    EXPECT_NE(mw_context().frame, nullptr);
}

}  // namespace

namespace {

// The frame's state written back at shut-down: each key the file already has,
// from the frame as it is at the end; nothing without SaveStateOnExit.
TEST_F(DriverStart, ShutDownWritesTheFramesStateIntoTheKeysTheFileHas) {
    // The strings in present and absent are searched for in the whole file after shut-down.
    struct Row {
        const char* what;
        const char* options;
        int show;  // the frame's state at the end
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // Starting values differ from the expected ones wherever a rewrite is being proved:
    // NormalSize=1 2 must become 500 400. The IconPosition row instead checks that a position
    // taken from the file survives the round trip.
    const Row rows[] = {
        {"maximised", "SaveStateOnExit=yes\nStartupState=Normal\n", SW_MAXIMIZE, {"StartupState=Maximized"}, {}},
        {"minimised", "SaveStateOnExit=Y\nStartupState=Normal\n", SW_MINIMIZE, {"StartupState=Minimized"}, {}},
        {"not asked to save", "SaveStateOnExit=No\nStartupState=Normal\n", SW_MAXIMIZE, {"StartupState=Normal"},
         {"Maximized"}},
        {"an empty key is the file's too", "SaveStateOnExit=Yes\nStartupState=\n", SW_MAXIMIZE,
         {"StartupState=Maximized"}, {}},
        {"a key reading Dummy counts as none", "SaveStateOnExit=Yes\nStartupState=dummy\n", SW_MAXIMIZE,
         {"StartupState=dummy"}, {"Maximized"}},
        {"restored rectangle", "SaveStateOnExit=Yes\nNormalSize=1 2\nNormalPosition=3 4\n", SW_RESTORE,
         {"NormalSize=500 400", "NormalPosition=30 40"}, {"StartupState", "IconPosition"}},
        {"minimised position", "SaveStateOnExit=Yes\nIconPosition=70 80\n", SW_RESTORE, {"IconPosition=70 80"}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        mswin_test_fresh();
        ASSERT_EQ(start(std::string("[Ostrivans Options]\n") + r.options), 0);
        const HWND frame = mw_context().frame;
        // Moving the frame in its normal state sets the restored rectangle; the later ShowWindow
        // changes the state and leaves that rectangle alone.
        ShowWindow(frame, SW_RESTORE);
        MoveWindow(frame, 30, 40, 500, 400, TRUE);
        ShowWindow(frame, r.show);
        // The shut-down here writes the file, so it has to precede ini_text().
        mswin_test_forget();
        const std::string text = ini_text();
        for (const std::string& p : r.present) EXPECT_NE(text.find(p), std::string::npos) << p << "\n" << text;
        for (const std::string& a : r.absent) EXPECT_EQ(text.find(a), std::string::npos) << a << "\n" << text;
    }
}

// The position is kept in the window placement even though the frame is not minimised at the
// start.
TEST_F(DriverStart, IconPositionGivesTheMinimisedPosition) {
    ASSERT_EQ(start("[Ostrivans Options]\nIconPosition=70 80\n"), 0);
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    ASSERT_TRUE(GetWindowPlacement(mw_context().frame, &p));
    EXPECT_EQ(p.ptMinPosition.x, 70);
    EXPECT_EQ(p.ptMinPosition.y, 80);
}

}  // namespace

namespace {

// Closing the frame from its system menu saves its state at once (the
// application may still refuse the close and end later).
TEST_F(DriverStart, ClosingTheFrameSavesItsStateAtOnce) {
    ASSERT_EQ(start("[Ostrivans Options]\nSaveStateOnExit=Yes\nStartupState=Normal\n"), 0);
    ShowWindow(mw_context().frame, SW_MAXIMIZE);
    // SendMessageA returns only after the frame has handled the message, so the file can be read
    // straight away without pumping.
    SendMessageA(mw_context().frame, WM_CLOSE, 0, 0);
    EXPECT_NE(ini_text().find("StartupState=Maximized"), std::string::npos) << ini_text();
    // The close request alone must not destroy the frame.
    EXPECT_TRUE(IsWindow(mw_context().frame));
}

}  // namespace
