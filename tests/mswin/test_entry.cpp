// The driver's installation and its entry's routing table.
#include <gtest/gtest.h>

#include <string>

#include "foundation/install.h"
#include "mswin/mwdriver.h"
#include "mswin/mwoutput.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_pi.h"
#include "sm_pihelp.h"
#include "support/mswin_harness.h"
#include "zel/dbhook.h"

namespace {

class DriverEntry : public ::testing::Test {
protected:
    void SetUp() override { mswin_test_fresh(); }
    void TearDown() override { mswin_test_forget(); }
};

struct FixedAnswer {
    const char* what;
    int op;
    int arg;
    int want;
};
const FixedAnswer kFixedAnswers[] = {
    {"unknown 2", 2, 0, 0},          {"unknown 15", 15, 0, 0},      {"unknown 259", 259, 0, 0},
    {"unknown 519", 519, 0, 0},      {"unknown 773", 773, 0, 0},    {"unknown 785", 785, 0, 0},
    {"unknown 1035", 1035, 0, 0},    {"unknown 2057", 2057, 0, 0},  {"unknown 3075", 3075, 0, 0},
    {"unknown 3094", 3094, 0, 0},    {"unknown 4356", 4356, 0, 0},  {"unknown 49167", 49167, 0, 0},
    {"unknown 49169", 49169, 0, 0},  {"driver kind", 3095, 0, 3},   {"origin follows", 796, 0, 1},
    {"option 10", 1046, 0, -14},     {"option 11", 1047, 0, -14},   {"kind test 4", 1056, 4, 1},
    {"kind test 3", 1056, 3, 0},     {"text extent 5", 3093, 5, 0}, {"tab card 8", 4096, 8, 0},
    {"tab card 9", 4096, 9, 0},
    // Queries the layer reads as "no": a cleared element option makes it
    // re-create the widgets, dialog forms keep their scroll offsets at 0, 0
    // and message texts are joined.
    {"option query", 1052, 9, 0},    {"dialog forms", 2562, 0, 0},  {"message breaks", 2563, 0, 0},
    // Notices with no case in this driver.
    {"dialog close", 2561, 0, 0},    {"service pass", 3085, 0, 0},  {"flush notice", 3096, 0, 0},
    {"after destroy", 1539, 0, 0},   {"frame box size", 1795, 0, 0}, {"menu title", 2061, 0, 0},
    {"chart notice", 3586, 0, 0},    {"colours applied", 32769, 0, 0}, {"editor help", 32774, 1, 0},
    {"control site", 32782, 0, 0},   {"form paint", 49153, 0, 0},   {"shut down", 49157, 0, 0},
    {"mouse off", 3, 0, 0},          {"content-size bracket begins", 791, 0, 0},
    {"content-size bracket ends", 791, 1, 0},                        {"terminal operation 7", 3076, 0, 0},
    {"caret shape", 2818, 1, 0},     {"kind test 9", 1056, 9, 0},   {"widget created", 49154, 0, 0},
    {"form created", 49155, 0, 0},   {"label created", 49156, 0, 0}, {"graph drawn", 49158, 0, 0},
    {"node destroyed", 49159, 0, 0}, {"files dropped", 49161, 0, 0}, {"widget greyed", 49162, 0, 0},
    {"form icon", 49163, 0, 0},      {"chart created", 49164, 0, 0}, {"unknown 3087", 3087, 0, 0},
    {"unknown 12345", 12345, 7, 0},
};

TEST_F(DriverEntry, AnswersEachFixedRow) {
    for (const FixedAnswer& c : kFixedAnswers) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(wc_driver_entry(c.op, c.arg, nullptr), c.want);
    }
}

// A text extent asked for a kind other than a field element (2) or a label
// (8) answers 0 and leaves the size record as the sender made it.
TEST_F(DriverEntry, TextExtentOfOtherKindsLeavesTheRecord) {
    for (int kind : {0, 1, 3, 4, 9}) {
        SCOPED_TRACE(kind);
        PiSizeRecord record{nullptr, 17, 23};
        EXPECT_EQ(wc_driver_entry(PI_OP_TEXT_EXTENT, kind, &record), 0);
        EXPECT_EQ(record.width, 17);
        EXPECT_EQ(record.height, 23);
    }
}

TEST_F(DriverEntry, FrameTitleSetsAndReadsBack) {
    char title[] = "Orders";
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAME_TITLE, 1, title), 1);
    const char* back = nullptr;
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAME_TITLE, 0, &back), 1);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back, "Orders");
}

TEST_F(DriverEntry, FrameHandleIsStoredInTheWordGiven) {
    HWND frame = reinterpret_cast<HWND>(static_cast<intptr_t>(1));
    EXPECT_EQ(wc_driver_entry(PI_OP_FRAME_HANDLE, 0, &frame), 0);
    EXPECT_EQ(frame, nullptr);  // before op 0 there is no frame
}

TEST_F(DriverEntry, HelpHookRecordIsFilled) {
    InstalledFunction hook{"x", nullptr, 7, 7, 7, 7};
    EXPECT_EQ(wc_driver_entry(PI_OP_HELP_HOOK, 0, &hook), 1);
    EXPECT_EQ(hook.name, nullptr);
    EXPECT_EQ(hook.function, ufn_from(sm_dynatext_help_hook));
    EXPECT_EQ(hook.state, 0);
    EXPECT_EQ(hook.flags, 0);
    EXPECT_EQ(hook.interval, 0);
    EXPECT_EQ(hook.arg_mask, 0);
}

TEST_F(DriverEntry, BellBeeps) {
    const int before = winsys::beeps();
    EXPECT_EQ(wc_driver_entry(PI_OP_BELL, 0, nullptr), 0);
    EXPECT_EQ(winsys::beeps(), before + 1);
}

TEST_F(DriverEntry, QuitSetsTheQuitFlag) {
    EXPECT_EQ(wc_driver_entry(PI_OP_QUIT, 0, nullptr), 0);
    EXPECT_NE(mw_context().flags & MW_QUIT, 0u);
}

TEST_F(DriverEntry, SetupInstallsOnceAndDerivesTheNames) {
    sm_pi_mw_setup("dir/app.cfg");
    EXPECT_EQ(pi_driver_callback(), &wc_driver_entry);
    EXPECT_EQ(pi_driver_context(), &mw_context());
    EXPECT_EQ(mw_context().pi, &pi_globals());
    EXPECT_EQ(mw_context().application_name, "app");
    EXPECT_EQ(mw_context().ini_file, "dir/app.cfg");
    EXPECT_STREQ(dbi_ini_name(), "dir/app.cfg");
    // A second set-up changes nothing but the output hook.
    sm_pi_mw_setup("other");
    EXPECT_EQ(mw_context().application_name, "app");
}

struct NameCase {
    const char* name;
    const char* application;
    const char* file;
};
const NameCase kNames[] = {
    {"a", "a", "a.ini"},
    {"/abs/dir/shop", "shop", "/abs/dir/shop.ini"},
    {"x.y/app", "app", "x.y/app.ini"},
    {"b.ini", "b", "b.ini"},
};

TEST_F(DriverEntry, NamesFromEachIniName) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        mw_ini_paths_set(c.name);
        EXPECT_EQ(mw_context().application_name, c.application);
        EXPECT_EQ(mw_context().ini_file, c.file);
    }
}

TEST_F(DriverEntry, EmptyNameLeavesTheNamesUnset) {
    sm_pi_mw_setup("");
    EXPECT_TRUE(mw_context().application_name.empty());
    EXPECT_TRUE(mw_context().ini_file.empty());
}

TEST_F(DriverEntry, ErrorPrinterWritesThroughTheOutputHook) {
    sm_pi_mw_setup("");
    sm_err_print("50% done", 1);
    // Shown at the next flush: before the screen manager is active, in a
    // message box, as it is.
    winsys::play(winsys::Script().answer_box(IDOK));
    wc_output_buffer_flush();
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, "50% done\n");
    EXPECT_EQ(winsys::message_boxes()[0].type, static_cast<UINT>(MB_OK));
}

}  // namespace

namespace {

// Rows whose answer is fixed at 0: the handler's own refusal (a record
// without a driver record or a window) is not passed on.
TEST(DriverEntryAnswers, FixedZeroRowsIgnoreTheHandlersRefusal) {
    mswin_test_fresh();
    const struct {
        const char* what;
        int op;
        int arg;
    } cases[] = {
        {"form show", PI_OP_FORM_SHOW, 0},
        {"form hide", PI_OP_FORM_HIDE, 0},
        {"scroll offsets", PI_OP_FORM_SCROLL_OFFSETS, 0},
        {"form scroll", PI_OP_FORM_SCROLL, 0},
        {"widget destroy", PI_OP_WIDGET_DESTROY, 0},
        {"element release", PI_OP_ELEM_RELEASE, 0},
        {"occurrences", PI_OP_OCCURRENCES_MOVE, 1},
        {"widget text", PI_OP_WIDGET_TEXT, 9},
        {"widget check", PI_OP_WIDGET_CHECK, 1},
        {"items bracket", PI_OP_WIDGET_ITEMS_BRACKET, 1},
        {"widget colours", PI_OP_WIDGET_COLOURS, 0},
        {"mnemonic", PI_OP_WIDGET_MNEMONIC, 1},
        {"refill bracket", PI_OP_WIDGET_REFILL_BRACKET, 0},
        {"splitter destroy", PI_OP_SPLITTER_DESTROY, 0},
        {"splitter delete", PI_OP_SPLITTER_DELETE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        alignas(16) unsigned char zeroed[512] = {};
        EXPECT_EQ(wc_driver_entry(c.op, c.arg, zeroed), 0);
    }
    mswin_test_forget();
}

}  // namespace

namespace {

// The text-output routine: the text when there is one, then a line end when
// asked; an empty or missing text with a line end is a line end alone.
TEST_F(DriverEntry, TheOutputRoutineAppendsTheTextAndTheLineEndAsked) {
    sm_pi_mw_setup("");
    wc_output_text("a", 0);
    wc_output_text(nullptr, 0);
    wc_output_text("", 0);
    wc_output_text("", 1);
    wc_output_text(nullptr, 1);
    wc_output_text("b", 1);
    winsys::play(winsys::Script().answer_box(IDOK));
    wc_output_buffer_flush();
    ASSERT_EQ(winsys::message_boxes().size(), 1u);
    EXPECT_EQ(winsys::message_boxes()[0].text, "a\n\nb\n");
}

}  // namespace
