// What reading a screen file does to the screen it opens beyond building its
// records: indicators computed once the fields are in, the fields' empty
// values, time-outs, amount edits and scales set up at the end, the screen's
// first menu installed from its attributes, and the open error reported also
// when the file fails before a screen was made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/lib8.h"
#include "foundation/library.h"
#include "interaction/inputloop.h"
#include "interaction/inputtimer.h"
#include "interaction/menumgr.h"
#include "interaction/scale.h"
#include "props/attrlist.h"
#include "props/objid.h"
#include "screens/amount.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/scrimage.h"
#include "sm_field.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "support/objwriter.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_open_support.h"

using ost_test::BeBytes;
using ost_test::ObjWriter;
using ost_test::ScreenBuilder;
using Bytes = std::vector<uint8_t>;

namespace {

// Opens screens from memory through the public calls and undoes the state that would outlast a
// test: field time-outs, menus and the menu hook.
class ReadOpenTest : public open_test::ScreenTest {
protected:
    void TearDown() override {
        // Time-outs are cleared by window id, so this has to come before the base teardown, while
        // the current screen can still be asked for its id.
        if (ScreenRecord* s = scr_current()) inp_field_timeout_clear(static_cast<int>(s->window_id), 0);
        open_test::ScreenTest::TearDown();
        mnu_reset();
        mnu_hook_set(nullptr);
    }
    // Opens the screen as a form from its memory image.
    static int open_form(ScreenBuilder b) {
        // The image is held in a static member so that its bytes remain after this function
        // returns. The next open replaces them.
        image_ = open_test::padded(b.bytes());
        return sm_d_form(image_.data());
    }
    static inline Bytes image_;
};

std::string text_of(const char* name) {
    const char* text = sm_n_fptr(name);
    return text != nullptr ? text : "<none>";
}

}  // namespace

TEST_F(ReadOpenTest, ShiftIndicatorsAreReadyWhenTheScreenOpens) {
    // Both fields cover columns 5 to 14. Nothing stands beside the first, while the label at
    // column 15 touches the right end of the second, so only its left cell is free.
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40).field("s", 2, 5, 10).shift(30, 1).field("t", 4, 5, 10).shift(30, 1)
                            .label(4, 15, "busy")),
              0);
    const WidgetDisplay* free_both = scr_widget_display_find(scr_field_of(scr_current(), 1));
    ASSERT_NE(free_both, nullptr);
    EXPECT_EQ(free_both->shift_marks[0] & (SHIFT_CELL_LEFT_FREE | SHIFT_CELL_RIGHT_FREE),
              SHIFT_CELL_LEFT_FREE | SHIFT_CELL_RIGHT_FREE);
    const WidgetDisplay* right_busy = scr_widget_display_find(scr_field_of(scr_current(), 2));
    ASSERT_NE(right_busy, nullptr);
    EXPECT_EQ(right_busy->shift_marks[0] & (SHIFT_CELL_LEFT_FREE | SHIFT_CELL_RIGHT_FREE), SHIFT_CELL_LEFT_FREE);
}

TEST_F(ReadOpenTest, EmptyFieldsWithANullEditGetTheirNullText) {
    // The character after the "y" fills the whole field, so a length of 5 gives five dashes. A
    // field that already has a value keeps it, and one without the edit stays empty.
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40)
                            .field("dashes", 1, 1, 5).attr(ATTR_NULLFLD, "y-")
                            .field("kept", 2, 1, 5).attr(ATTR_NULLFLD, "y-").value(1, "ab")
                            .field("plain", 3, 1, 5)),
              0);
    EXPECT_EQ(text_of("dashes"), "-----");
    EXPECT_EQ(text_of("kept"), "ab");
    EXPECT_EQ(text_of("plain"), "");
    // Filled while the screen opened: not a change the user made.
    EXPECT_EQ(sm_n_bitop("dashes", BIT_TST, N_MDT), 0);
}

TEST_F(ReadOpenTest, AFieldTimeoutIsSetForTheOpenedWindow) {
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40).field("a", 1, 1, 5).field("b", 2, 1, 5).attr(57, "3")), 0);
    // The timer reports ten units for each unit of the attribute: "3" gives 30. The result -1
    // below means that no timer is running.
    EXPECT_EQ(inp_timers_chunk(-1), 30);
    // Without this the first screen's timer would still run, and the -1 expected below would say
    // nothing about the "0" attribute.
    inp_field_timeout_clear(static_cast<int>(scr_current()->window_id), 0);
    ASSERT_EQ(open_form(ScreenBuilder("g", 10, 40).field("a", 1, 1, 5).attr(57, "0")), 0);
    EXPECT_EQ(inp_timers_chunk(-1), -1);
}

TEST_F(ReadOpenTest, ANumberedAmountEditIsLoadedFromItsMessage) {
    // Messages are shared by the whole program, so the text is saved here and put back before the
    // first check on the result that could end the test.
    const std::string saved = sm_msg_get(SM_0DEF_CURR + 7);
    ASSERT_EQ(sm_msg_set(SM_0DEF_CURR + 7, " 35nl"), 0);
    Bytes edit(AMT_EDIT_SIZE, 0);
    // The number in the edit counts from 1, so 8 selects the message at SM_0DEF_CURR + 7. The
    // other bytes stay zero, and the 3 places checked below must come from the message.
    edit[AMT_NUMBERED] = 8;
    const int result = open_form(ScreenBuilder("f", 10, 40).field("amt", 1, 1, 12).attr_bytes(ATTR_CURRED, edit));
    sm_msg_set(SM_0DEF_CURR + 7, saved.c_str());
    ASSERT_EQ(result, 0);
    int places = -1;
    EXPECT_EQ(sm_ftype(1, &places), FT_AMOUNT);
    EXPECT_EQ(places, 3);
}

TEST_F(ReadOpenTest, AScaleIsAsWideAsItsLimitsNeed) {
    // Two cells are too narrow for the limits of the scale. The width used for display grows,
    // while the field's own length stays 2.
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40).field("s", 1, 1, 2).widget(WT_HSCALE).scale(2)), 0);
    FieldRecord* scale = scr_field_of(scr_current(), 1);
    ASSERT_NE(scale, nullptr);
    // The text holds the limits; the track keeps its cells.
    EXPECT_NE(scale_width(scale), 2);
    EXPECT_EQ(fld_display_length(scale), scale_width(scale));
    EXPECT_EQ(scale->length, 2);
}

TEST_F(ReadOpenTest, TheScreensFirstMenuIsInstalled) {
    mnu_reset();
    mnu_hook_set(mnu_manager);
    // The menu is created in memory at application level under the name that attribute 25 gives.
    // Opening the screen must then find it and install it at screen scope, which needs the menu
    // hook set beforehand.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "app", "orders_bar"), MNERR_OK);
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40).attr(25, "orders_bar").field("a", 1, 1, 5)), 0);
    EXPECT_NE(mnu_scope_top(MNS_SCREEN), nullptr);
}

TEST_F(ReadOpenTest, MenusThatCannotBeLoadedOrInstalledAreReportedAndTheScreenStillOpens) {
    mnu_reset();
    mnu_hook_set(mnu_manager);
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::string>> attributes;
        std::vector<std::string> shown;
    };
    // Attribute 18 names a script and 25 a menu. The first row has both, to show that a failed
    // script does not stop the menu from being tried and reported.
    const Case cases[] = {
        {"a missing script and menu", {{18, "no_such_script_q"}, {25, "no_such_menu_q"}},
         {"Cannot load menu script (no_such_script_q)", "Cannot install menu no_such_menu_q"}},
        {"a missing script alone", {{18, "no_such_script_q"}}, {"Cannot load menu script (no_such_script_q)"}},
        {"a missing menu alone", {{25, "no_such_menu_q"}}, {"Cannot install menu no_such_menu_q"}},
    };
    const std::string saved_load = sm_msg_get(32829);
    const std::string saved_install = sm_msg_get(32830);
    // Fixed texts make the expected output independent of the message file. The load message has
    // no placeholder, so the name is expected in parentheses after it; the install message takes
    // the name at its %s.
    sm_msg_set(32829, "Cannot load menu script");
    sm_msg_set(32830, "Cannot install menu %s");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("f", 10, 40);
        // These come before the field is added so that they belong to the screen and not to the
        // field.
        for (const auto& [code, text] : c.attributes) b.attr(code, text);
        b.field("a", 1, 1, 5);
        testing::internal::CaptureStderr();
        ASSERT_EQ(open_form(b), 0);
        const std::string shown = testing::internal::GetCapturedStderr();
        for (const std::string& want : c.shown) EXPECT_NE(shown.find(want), std::string::npos) << shown;
        EXPECT_EQ(mnu_scope_top(MNS_SCREEN), nullptr);
    }
    sm_msg_set(32829, saved_load.c_str());
    sm_msg_set(32830, saved_install.c_str());
}

TEST_F(ReadOpenTest, AFileThatFailsBeforeItsScreenRecordIsReported) {
    ObjWriter w;
    // The element counts, record type 10, come first and no screen record precedes them, so
    // reading fails while there is no screen yet to attach the error to.
    w.header(1874, 0).record(10, 0, 5, BeBytes().u16(1).u16(1).u16(0).u16(0).u16(0).data()).end();
    image_ = open_test::padded(w.bytes());
    testing::internal::CaptureStderr();
    EXPECT_EQ(sm_d_form(image_.data()), -1);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_NE(shown.find(sm_msg_get(SM_FRMDATA)), std::string::npos) << shown;
    EXPECT_EQ(scr_current(), nullptr);
}

// Files before the field item kept their texts in the screen image: a text
// over a field becomes the field's value, elsewhere a display text.
TEST_F(ReadOpenTest, OldTextsAreWrittenIntoTheScreenImage) {
    // Lays out a field entry whose parts add up to the 16 bytes stated in its first value. The
    // field number sits at offset 13.
    auto field = [](unsigned number, unsigned line) {
        return BeBytes().u16(16).u8(1).u8(0).u8(0).u8(line).u8(1).u16(0x0007).u8(5).u8(0).u8(0x80).u8(0).u16(number).u8(0);
    };
    // The length covers 7 bytes of head, the text and its closing zero: "Hi" gives 2 + 8 = 10.
    auto text = [](unsigned line, unsigned column, const std::string& t) {
        return BeBytes().u16(static_cast<unsigned>(t.size() + 8)).u8(line).u8(column).u16(0x0007)
            .u8(static_cast<unsigned>(t.size())).text0(t);
    };
    ObjWriter w;
    w.header(1535, 0)
        .record(1, 0, 0, BeBytes().u8(10).u8(40).u16(7).u8(0).u16(0).zeros(3).u32(0).u8(0).zeros(11))
        .record(10, 0, 5, BeBytes().u16(2).u16(2).u16(0).u16(0).u16(0))
        .record(11, 0, 2, BeBytes().bytes(field(1, 1).data()).bytes(field(2, 3).data()))
        .record(20, 0, 2, BeBytes().bytes(text(1, 1, "Hi").data()).bytes(text(6, 1, "Label").data()))
        .end();
    image_ = open_test::padded(w.bytes());
    ASSERT_EQ(sm_d_form(image_.data()), 0);
    char value[16] = "";
    sm_getfield(value, 1);
    EXPECT_STREQ(value, "Hi");
    sm_getfield(value, 2);
    EXPECT_STREQ(value, "");
    const ScreenRecord* s = scr_current();
    // One display text and no more: "Hi" went into the field and must not appear a second time as
    // a label.
    ASSERT_NE(s->texts, nullptr);
    EXPECT_STREQ(s->texts->text, "Label");
    EXPECT_EQ(s->texts->next, nullptr);
}

// The screen file is closed before the screen's entry processing runs: an
// entry function may open the same library member again.
namespace {
// 99 means the entry function has not run, 98 that the inner open is under way; afterwards it
// holds the result of that open.
int g_inner_open = 99;
// The inner screen is the same member and names the same entry function, so without the guard each
// open would start another.
int open_itself_once(const char*, int) {
    if (g_inner_open != 99) return 0;
    g_inner_open = 98;  // the inner screen's entry opens nothing more
    g_inner_open = sm_r_window("again", 1, 1);
    return 0;
}
}  // namespace

TEST_F(ReadOpenTest, TheEntryFunctionMayOpenTheSameMemberAgain) {
    ost_test::TempDir dir;
    const std::string path = dir.file("app.lib");
    kv_lib8_register();
    KvLibError error{};
    KvLibrary* created = kv_lib_open_path(path.c_str(), LIB_OPEN_WRITE | LIB_OPEN_CREATE, &error);
    ASSERT_NE(created, nullptr);
    // The library is created, closed and then opened again through the public call, whose handle
    // the save needs.
    kv_lib_close(created);
    const int library = sm_l_open_write(path.c_str());
    ost_test::ScreenPtr screen = ScreenBuilder("again", 6, 30).attr(37, "open_itself").field("a", 1, 1, 5).build();
    ASSERT_EQ(sm_l_save_screen(pr_id_assign(0, OBJ_KIND_SCREEN, screen.get()), library, "again"), 0);
    // Static, so that the table is still there when the entry function is looked up during the
    // open.
    static InstalledFunction functions[] = {{"open_itself", ufn_from(open_itself_once), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_SCREEN_FUNCS, functions, &count);
    g_inner_open = 99;
    ASSERT_EQ(sm_r_form("again"), 0);
    EXPECT_EQ(g_inner_open, 0);
    // The base form and the window its entry function opened on top of it.
    EXPECT_EQ(scr_window_count(), 2);
}

TEST_F(ReadOpenTest, ClosingAWindowEndsItsFieldTimeouts) {
    inp_hooks_install();
    inp_timers_free();  // timers an earlier test of this program left running
    ASSERT_EQ(open_form(ScreenBuilder("f", 10, 40).field("a", 1, 1, 5)), 0);
    image_ = open_test::padded(ScreenBuilder("w", 4, 20).field("b", 1, 1, 5).attr(57, "2").bytes());
    ASSERT_EQ(sm_d_window(image_.data(), 2, 2), 0);
    // Only the window's field has a time-out, so the 20 comes from its "2". Once the window is
    // closed the form remains and no timer may be left.
    EXPECT_EQ(inp_timers_chunk(-1), 20);
    ASSERT_EQ(sm_close_window(), 0);
    EXPECT_EQ(scr_window_count(), 1);
    EXPECT_EQ(inp_timers_chunk(-1), -1);
}
