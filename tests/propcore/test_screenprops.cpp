// The screen rows of the core vocabulary: window flags, border, counts,
// name, viewport and size, control strings by key, menu scripts, hidden, the
// 3-D look, members and the default and cancel buttons.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corevocab_fixture.h"
#include "interaction/menudrv.h"
#include "interaction/menumgr.h"
#include "props/attrlist.h"
#include "props/corevocab.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "screens/viewport.h"
#include "sm_display.h"
#include "sm_input.h"
#include "sm_menu.h"
#include "sm_prop.h"
#include "support/recordhooks.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::prop;

namespace {

// The answer expected when an indexed row is given an index it does not have. It comes back as the
// return value of the call and is also left in sm_prop_error(), and the tests check one or the
// other or both.
constexpr int kPropItem = -7;   // PR_E_PROP_ITEM

class ScreenProps : public CoreScreen {
protected:
    // Index 0 selects the plain call, so this helper cannot try index 0 of an indexed row; a test
    // that wants that calls sm_prop_get_m_str itself. A null answer is turned into "<error>"
    // because a std::string must not be built from a null pointer, and so that a failed read shows
    // up as an ordinary mismatch.
    std::string text(const char* name, int index = 0) {
        const char* t = index != 0 ? sm_prop_get_m_str(screen_id(), prop(name), index)
                                   : sm_prop_get_str(screen_id(), prop(name));
        return t != nullptr ? t : "<error>";
    }
};

}  // namespace

// The rows share one screen and run in order. The border_style row has to come while the border is
// still off, since the second half of the test turns the border on and expects the same set to
// succeed.
TEST_F(ScreenProps, WindowFlagsAndBorder) {
    struct Case {
        const char* what;
        const char* name;
        int value;
        int want_set;
        int want_read;
        uint32_t flag;       // screen flag expected set afterwards (0 none)
    };
    // Two of the flags are stored the other way round from their property: title_bar 0 turns bit
    // 0x40000 on and resizeable 0 turns 0x10000 on, while dialog and sibling turn their bit on
    // with 1. Without a border, setting border_style fails with PR_E_PROP, yet reading it gives a
    // plain 0.
    const Case cases[] = {
        {"title_bar 0 sets 0x40000", "title_bar", 0, 0, 0, 0x40000},
        {"resizeable 0 sets 0x10000", "resizeable", 0, 0, 0, 0x10000},
        {"dialog 1 sets 0x20000", "dialog", 1, 0, 1, 0x20000},
        {"sibling 1 sets 0x10", "sibling", 1, 0, 1, 0x10},
        {"border_style without a border", "border_style", 3, PR_E_PROP, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each row, so that finding SCR_REDRAW set afterwards proves this setter
        // raised it and not the one before.
        screen()->flags &= ~SCR_REDRAW;
        EXPECT_EQ(sm_prop_set_int(screen_id(), prop(c.name), c.value), c.want_set);
        EXPECT_EQ(sm_prop_get_int(screen_id(), prop(c.name)), c.want_read);
        if (c.flag != 0) {
            EXPECT_NE(screen()->flags & c.flag, 0u);
            EXPECT_NE(screen()->flags & SCR_REDRAW, 0u);
        }
    }
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("border"), 1), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("border_style"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("border_style")), 3);
    // The refused 16 must leave style 3 in place. border_flags holds the style in its low bits
    // beside 0x80 for the border, so 0x80 + 3 gives 0x83; a style of 16 would be 0x10, the very
    // bit the system menu adds below to make 0x93.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("border_style"), 16), PR_E_RANGE);
    EXPECT_EQ(screen()->border_flags, 0x83);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("system_menu"), 1), 0);
    EXPECT_EQ(screen()->border_flags, 0x93);
}

TEST_F(ScreenProps, CountsNameAndSize) {
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("numflds")), screen()->element_count);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("numgrps")), 3);   // two groups and slot 0
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("name"), ""), PR_E_PROP_VAL);
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("name"), "renamed"), 0);
    EXPECT_EQ(text("name"), "renamed");
    // The widgets reach column 78 and line 22: a narrower screen is refused.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("width"), 40), PR_E_RANGE);
    // A refused size changes nothing: the screen keeps its 80 columns. The accepted width of 100
    // then changes the columns alone and leaves the 24 lines as they were.
    EXPECT_EQ(screen()->columns, 80);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("width"), 100), 0);
    EXPECT_EQ(screen()->columns, 100);
    EXPECT_EQ(screen()->lines, 24);
    // PR_E_RANGE guards both ends: the width above was too small for the widgets, this height is
    // too large.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("height"), 255), PR_E_RANGE);
}

// Member indexes run from 1 to pr_member_count(). Index 0 and count + 1 are both refused with
// kPropItem.
TEST_F(ScreenProps, MembersByIndex) {
    EXPECT_EQ(sm_prop_get_m_int(screen_id(), prop("member"), 0), kPropItem);
    EXPECT_EQ(sm_prop_error(), kPropItem);
    const int count = pr_member_count(OBJ_KIND_SCREEN, screen());
    ASSERT_GT(count, 0);
    const ObjectId first = sm_prop_get_m_int(screen_id(), prop("member"), 1);
    // Object ids are positive and the error codes used here are negative, so a test for greater
    // than 0 tells a member from a failure.
    EXPECT_GT(first, 0);
    EXPECT_GT(sm_prop_get_m_int(screen_id(), prop("member"), count), 0);
    sm_prop_get_m_int(screen_id(), prop("member"), count + 1);
    EXPECT_EQ(sm_prop_error(), kPropItem);
    // Through the name-based calls one past the last reads 0.
    PropRequest r{};
    // The first argument 1 picks the name-based form, for the id as well as for the dispatch. Here
    // count + 1 is answered with success and a value of 0, where the id-based call just above
    // fails with kPropItem.
    const ObjectId named = pr_id_of(1, OBJ_KIND_SCREEN, screen());
    EXPECT_EQ(pr_dispatch(1, named, 0, prop("member"), count + 1, &r), 0);
    EXPECT_EQ(r.int_value, 0);
}

TEST_F(CoreScreen, AScreensMembersAreItsObjectsWithTheirGroupsInWalkOrder) {
    // Groups without members come right after the screen (selection groups
    // first); a group with members comes just before its first member, after
    // a label that stands above that member.
    ost_test::ScreenBuilder b("members", 24, 80);
    b.field("a", 2, 1, 4).field("b", 4, 1, 4).label(3, 1, "text");
    // "picked" holds element 2, which is field b; the other two groups are empty. They are
    // declared in a different order from the one expected, so the walk cannot pass by following
    // the order of declaration.
    b.group("picked", 0, {2}).sync_group("empty_rows", {}).group("nothing", 0, {});
    ASSERT_NE(use(b), nullptr);
    const std::vector<ObjectId> want = {group_id("nothing"), sync_id("empty_rows"), widget("a"), label_id(0),
                                        group_id("picked"), widget("b")};
    // Each id must be a real one before it is compared, or a failed lookup could match a failed
    // member read.
    for (ObjectId id : want) ASSERT_GT(id, 0);
    const int member = prop("member");
    EXPECT_EQ(pr_num_items(0, screen_id(), 0, member), static_cast<int>(want.size()));
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(sm_prop_get_m_int(screen_id(), member, static_cast<int>(k + 1)), want[k]);
    }
    EXPECT_EQ(sm_prop_get_m_int(screen_id(), member, static_cast<int>(want.size() + 1)), kPropItem);
}

// The look is kept in extension record 91, and these rows pin down both the value read back and
// the bytes stored.
TEST_F(ScreenProps, ThreeDLook) {
    struct Case {
        int value;
        int want_set;
        int want_read;
        std::string record;
    };
    // The stored byte is not the value: 1 is stored as 1 but 0 is stored as 2, and 106 is
    // expressed by having no record at all. The order matters, because the refused 5 must still
    // read 106 and find no record, as the row before it left things.
    const Case cases[] = {
        {1, 0, 1, std::string(1, '\x01')},
        {0, 0, 0, std::string(1, '\x02')},
        {106, 0, 106, "<none>"},
        {5, PR_E_PROP_VAL, 106, "<none>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(sm_prop_set_int(screen_id(), prop("form_3d"), c.value), c.want_set);
        EXPECT_EQ(sm_prop_get_int(screen_id(), prop("form_3d")), c.want_read);
        EXPECT_EQ(record(screen(), 91), c.record);
    }
}

TEST_F(ScreenProps, DefaultAndCancelButtons) {
    // 0 stands for no button, both when read here and when set at the end of the test.
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("default_button")), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), widget("chk1")), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), widget("ok")), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("default_button")), widget("ok"));
    // The property deals in object ids but the screen record keeps the field number, here 18 for
    // "ok".
    EXPECT_EQ(screen()->default_button_field, 18u);
    // One push button may serve as default and cancel at once; the second set is not refused
    // because the first already uses it.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("cancel_button"), widget("ok")), 0);
    EXPECT_EQ(screen()->cancel_button_field, 18u);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), 0), 0);
    EXPECT_EQ(screen()->default_button_field, 0u);
}

TEST_F(ScreenProps, HiddenControlStringsAndStatusText) {
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("hidden"), 1), 0);
    // Hiding is recorded in two places, bit 0x08 of the background and bit 0x800 of the screen
    // flags. Both have to change together, so each is checked after hiding and again after
    // showing.
    EXPECT_NE(screen()->background & 0x08, 0);
    EXPECT_NE(screen()->flags & 0x800u, 0u);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("hidden")), 1);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("hidden"), 0), 0);
    EXPECT_EQ(screen()->background & 0x08, 0);
    EXPECT_EQ(screen()->flags & 0x800u, 0u);

    // For control strings the index is the key itself, not a position: 0x103 is accepted on a
    // table with nothing below it, while 0 is no key and is refused.
    EXPECT_EQ(sm_prop_set_m_str(screen_id(), prop("control_string"), 0, "^f"), kPropItem);
    EXPECT_EQ(sm_prop_set_m_str(screen_id(), prop("control_string"), 0x103, "^pf3"), 0);
    EXPECT_EQ(text("control_string", 0x103), "^pf3");

    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("status_line_text"), "ready"), 0);
    EXPECT_EQ(record(screen(), 6), "ready");
}

TEST_F(ScreenProps, MenuScriptThatCannotBeLoadedKeepsTheOldName) {
    // Record 18 holds the script's name. It is still absent after the failure, so the name is only
    // stored once the load has succeeded.
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_script_file"), "no_such_script.mnu"), PR_E_PROP_VAL);
    EXPECT_EQ(record(screen(), 18), "<none>");
}

TEST_F(ScreenProps, ViewportRowsMoveTheViewport) {
    use(ost_test::ScreenBuilder("big", 40, 120).field("f", 1, 1, 5));
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vnlines"), 10), 0);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vofline"), 5), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vofline")), 5);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vnlines")), 10);
    // The view covers vnlines lines from vofline on, so 10 lines from 5 end at 5 + 10 - 1 = 14.
    EXPECT_EQ(screen()->view_first_line, 5);
    EXPECT_EQ(screen()->view_last_line, 14);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vstline"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vstline")), 3);
    EXPECT_EQ(screen()->line_offset, 3 - 5);
}

// The screen's menu_name installs the named menu of the screen's script as
// its menu bar; the character-mode driver shows it on the top line.
TEST_F(ScreenProps, MenuNameInstallsTheScreensMenuBar) {
    use(ost_test::ScreenBuilder("menus", 10, 40).field("f", 4, 10, 8).label(4, 2, "Name:"));
    scr_viewport_set(screen(), 0, 0, 0, 0, 0, 0);
    // The screen's own scripts, built in memory instead of loaded from a file.
    ASSERT_EQ(mnu_manager(MNU_OP_HOLDER_ATTACH, 0, screen()), 0);
    // Two menus go into the script, so that menu_name has to pick one by name and cannot simply
    // take the only one there.
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "scrmenus", "bar"), 0);
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "scrmenus", "other"), 0);
    for (const char* label : {"Orders", "Stock"}) {
        ASSERT_EQ(sm_mnitem_create(MNL_SCREEN, "scrmenus", "bar", 99, MI_ACTION_BTTN, label), 0);
        // An item is created under a name and its visible label is set by a second call that finds
        // it by that name. The same word serves as both here.
        ASSERT_EQ(sm_n_mnitem_change(MNL_SCREEN, "scrmenus", "bar", label, MNI_LABEL, 0, label), 0);
    }
    // The script's name is written straight into record 18. Going through menu_script_file would
    // try to load a script of that name, and this one exists only in memory.
    ASSERT_EQ(edit_put_str(&screen()->header.ext, 18, "scrmenus"), 0);
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_name"), "bar"), 0);
    EXPECT_EQ(record(screen(), 25), "bar");
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_name"), "no_such_menu"), PR_E_PROP_VAL);
    // Set once more after the refused name, so that the display compared below starts from a bar
    // that was just installed.
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_name"), "bar"), 0);
    // The character-mode driver runs the screen's bar; the display as it
    // waited for a key (the script of keys is empty, which ends the wait).
    sm_flush();
    // The driver has to run after the flush and before the rows are read, since it is what puts
    // the bar on the display.
    mnd_driver(1, 0, nullptr);
    std::string shown;
    for (int row = 0; row < core_test::terminal().lines(); ++row) shown += core_test::terminal().line(row) + "\n";
    // OST_SOURCE_DIR must be set in the environment: getenv() gives null otherwise, and a
    // std::string cannot be made from that.
    std::ifstream golden(std::string(std::getenv("OST_SOURCE_DIR")) + "/tests/fixtures/display/screen_menu_bar.txt");
    std::stringstream want;
    // If the file cannot be opened the expected text stays empty, and the comparison fails instead
    // of passing unnoticed.
    want << golden.rdbuf();
    EXPECT_EQ(shown, want.str());
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_name"), ""), 0);
    // The script was built by hand and not loaded through a property, so the test unloads it by
    // hand too.
    sm_mnscript_unload(MNL_SCREEN, "scrmenus");
}

// What the presentation layer hears of screen changes.
TEST_F(ScreenProps, PresentationLayerIsTold) {
    // The recorder has to exist before the first set, since it can only list operations that are
    // issued while it is in place.
    ost_test::ControlRecorder recorder;
    struct Case {
        const char* what;
        const char* name;
        int value;
        std::vector<int> operations;
        int addin;   // sub-code of operation 3081, 0 none
    };
    // Title bar and resizing are each announced twice, by 785 and then by 3081 with its own
    // sub-code, while the border causes 785 alone. Hiding and showing have separate operations,
    // 779 and 780, so the "shown again" row relies on the row before it having hidden the screen.
    const Case cases[] = {
        {"title_bar", "title_bar", 0, {785, 3081}, 139},
        {"resizeable", "resizeable", 0, {785, 3081}, 138},
        {"border", "border", 1, {785}, 0},
        {"hidden", "hidden", 1, {779}, 0},
        {"shown again", "hidden", 0, {780}, 0},
        {"3-D look", "form_3d", 1, {786}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.clear();
        EXPECT_EQ(sm_prop_set_int(screen_id(), prop(c.name), c.value), 0);
        // Only the listed operations are compared, in the order they came. A set that issued one
        // of the others on the list as well would fail here.
        EXPECT_EQ(recorder.operations({779, 780, 781, 785, 786, 3081}), c.operations);
        if (c.addin != 0) {
            ASSERT_EQ(recorder.calls_of(3081).size(), 1u);
            EXPECT_EQ(recorder.calls_of(3081).front().value, c.addin);
        }
    }
    recorder.clear();
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("title"), "Orders"), 0);
    EXPECT_EQ(recorder.operations({781}), (std::vector<int>{781}));
    EXPECT_EQ(record(screen(), 36), "Orders");
    // A dialog whose style the presentation layer fixed cannot change.
    recorder.answer(791, 1);
    // The setter asks operation 791 first, and the recorder's answer of 1 makes it refuse with
    // PR_E_NO_SET.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("dialog"), 1), PR_E_NO_SET);
}

namespace {
// A hook that is installed but declines each request with PR_E_PROP. The test below shows that its
// mere presence makes screen_type readable: the screen then reads 100 instead of failing.
int frameset_answer(int, PropRequest*) { return PR_E_PROP; }
}  // namespace

TEST_F(ScreenProps, ScreenTypeNeedsTheFramesetHook) {
    // Another test may have built a frameset, which installs the hook.
    const PrFramesetHook saved = pr_frameset_hook_set(nullptr);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("screen_type")), PR_E_PROP);
    pr_frameset_hook_set(frameset_answer);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("screen_type")), 100);
    // Having the hook makes the row readable but not writable.
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("screen_type"), 108), PR_E_NO_SET);
    pr_frameset_hook_set(saved);
}

TEST_F(CoreScreen, MembersInUseOfEveryKindThatHasMembers) {
    const int member = prop("member");
    const ObjectId card1 = widget("card1");
    struct Case {
        const char* what;
        ObjectId id;
        // The number of members in use, or -1 for a kind of object that has no members. That
        // differs from 0, which a group without members could have.
        int members;
    };
    const Case cases[] = {
        {"selection group", group_id("colours"), 2},
        {"synchronised group", sync_id("rows"), 2},
        {"table view", view_id("orders"), 2},
        {"tab deck", box_id(3), 2},
        {"tab card", card1, 1},
        {"plain box", box_id(1), -1},
        {"text widget", widget("qty"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.id, 0);
        EXPECT_EQ(pr_num_items(0, c.id, 0, member), c.members);
    }
    // A grid box: its columns.
    ost_test::ScreenBuilder b("grids", 24, 80);
    // Each column is an array of 3, giving nine elements in all. The answer of 3 expected below
    // therefore counts columns and not elements.
    b.field("c1", 2, 2, 6).widget(2).array(3).field("c2", 2, 10, 6).widget(2).array(3);
    b.field("c3", 2, 20, 6).widget(2).array(3);
    // The columns are named by the element number of their first occurrence: c1 takes 1 to 3, c2
    // takes 4 to 6 and c3 starts at 7.
    b.grid(1, 1, 8, 40).grid_columns({1, 4, 7});
    use(b);
    // The grid's id is reached through one of its columns, which also shows that the column knows
    // its grid.
    const ObjectId grid = sm_prop_get_int(widget("c1"), prop("grid"));
    ASSERT_GT(grid, 0);
    EXPECT_EQ(pr_num_items(0, grid, 0, member), 3);
}

// For control strings the count is the highest key in use, not how many there are: keys 7 and 3
// give 7, not 2. The higher key is set first each time, so a count that merely followed the latest
// key would fail.
TEST_F(CoreScreen, ControlStringsInUseAreTheHighestKeyOfTheTable) {
    const int control = prop("control_string");
    EXPECT_EQ(pr_num_items(0, screen_id(), 0, control), 0);
    ASSERT_EQ(sm_prop_set_m_str(screen_id(), control, 7, "^seven"), 0);
    ASSERT_EQ(sm_prop_set_m_str(screen_id(), control, 3, "^three"), 0);
    EXPECT_EQ(pr_num_items(0, screen_id(), 0, control), 7);
    // The application has a table of its own, still at 0 after the screen's table has two strings.
    EXPECT_EQ(pr_num_items(0, PR_APPLICATION, 0, control), 0);
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, control, 300, "^far"), 0);
    ASSERT_EQ(sm_prop_set_m_str(PR_APPLICATION, control, 12, "^near"), 0);
    EXPECT_EQ(pr_num_items(0, PR_APPLICATION, 0, control), 300);
    sm_prop_set_m_str(PR_APPLICATION, control, 300, "");
    sm_prop_set_m_str(PR_APPLICATION, control, 12, "");
}

// Screen rows one after another on one screen, each as a caller sees it:
// what a set answers and what a get reads back afterwards.
TEST_F(ScreenProps, EachRowReadsBackWhatItsSetterDid) {
    struct Step {
        const char* what;
        const char* name;
        int index;        // a multi-valued row's index, 0 for a plain row
        bool set;
        int value;        // the value set
        int want;         // the set's answer, or the value read
    };
    // Prepared for the very end of the test, where turning resizing off must remove record 8. The
    // field move after it is what makes fldnum read 3 in the table.
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("resize_function"), "on_resize"), 0);
    ASSERT_EQ(sm_gofield(3), 0);
    const Step steps[] = {
        {"border on", "border", 0, true, 1, 0},
        {"border reads on", "border", 0, false, 0, 1},
        {"style with a border", "border_style", 0, true, 5, 0},
        {"style reads back", "border_style", 0, false, 0, 5},
        {"border off", "border", 0, true, 0, 0},
        {"style reads 0 without a border", "border_style", 0, false, 0, 0},
        {"style refused without a border", "border_style", 0, true, 2, PR_E_PROP},
        {"system menu on", "system_menu", 0, true, 1, 0},
        {"system menu reads on", "system_menu", 0, false, 0, 1},
        {"system menu off", "system_menu", 0, true, 0, 0},
        {"system menu reads off", "system_menu", 0, false, 0, 0},
        {"dialog on", "dialog", 0, true, 1, 0},
        {"dialog off", "dialog", 0, true, 0, 0},
        {"dialog reads off", "dialog", 0, false, 0, 0},
        {"sibling reads off", "sibling", 0, false, 0, 0},
        {"title bar reads on", "title_bar", 0, false, 0, 1},
        {"resizeable reads on", "resizeable", 0, false, 0, 1},
        {"fields are read-only", "numflds", 0, true, 3, PR_E_NO_SET},
        {"group slots are read-only", "numgrps", 0, true, 7, PR_E_NO_SET},
        {"current field", "fldnum", 0, false, 0, 3},
        {"current field is read-only", "fldnum", 0, true, 5, PR_E_NO_SET},
        {"height", "height", 0, false, 0, 24},
        {"width", "width", 0, false, 0, 80},
        {"height of the widgets' extent", "height", 0, true, 23, 0},
        {"height reads back", "height", 0, false, 0, 23},
        {"width kept by a new height", "width", 0, false, 0, 80},
        {"height below the widgets", "height", 0, true, 20, PR_E_RANGE},
        {"control string of key 0", "control_string", 0, false, 0, kPropItem},
        {"hidden reads off", "hidden", 0, false, 0, 0},
        {"3-D look of the application", "form_3d", 0, false, 0, 106},
        {"chart_3d is the same row", "chart_3d", 0, true, 1, 0},
        {"three_d reads it", "three_d", 0, false, 0, 1},
        {"members are read-only", "member", 1, true, 1, PR_E_NO_SET},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int id = prop(s.name);
        int got;
        // A row with an index goes through the indexed calls, and the rest through the plain ones.
        // That is why reading control_string with index 0 takes the plain call and is still
        // answered with kPropItem.
        if (s.set)
            got = s.index != 0 ? sm_prop_set_m_int(screen_id(), id, s.index, s.value)
                               : sm_prop_set_int(screen_id(), id, s.value);
        else
            got = s.index != 0 ? sm_prop_get_m_int(screen_id(), id, s.index) : sm_prop_get_int(screen_id(), id);
        EXPECT_EQ(got, s.want);
    }
    // 0x80 is the border and 0x10 the system menu; the table turned both on and off again, so
    // neither bit may remain.
    EXPECT_EQ(screen()->border_flags & 0x90, 0);
    // Reading a control string by index 0 is refused as setting one is.
    EXPECT_EQ(sm_prop_get_m_str(screen_id(), prop("control_string"), 0), nullptr);
    EXPECT_EQ(sm_prop_error(), kPropItem);
    // Turning resizing off takes the resize function away.
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("resizeable"), 0), 0);
    EXPECT_EQ(record(screen(), 8), "<none>");
}

// What the presentation layer is given with each screen operation, and that
// only a set asks whether the dialog style may change.
TEST_F(ScreenProps, TheScreenGoesWithEachOperation) {
    ost_test::ControlRecorder recorder;
    // The answer that would block a change of dialog style is in place before the read, so the
    // read returning 0 with no 791 recorded shows that a get never asks. It stays in force for the
    // rest of the test, where dialog is not set again.
    recorder.answer(791, 1);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("dialog")), 0);
    EXPECT_EQ(recorder.operations({791}), std::vector<int>{});
    const struct {
        const char* name;
        int value;
        int op;
    } cases[] = {{"hidden", 1, 779}, {"hidden", 0, 780}, {"border", 1, 785}, {"system_menu", 1, 785},
                 {"form_3d", 0, 786}, {"title_bar", 0, 785}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        ASSERT_EQ(sm_prop_set_int(screen_id(), prop(c.name), c.value), 0);
        const auto calls = recorder.calls_of(c.op);
        // Exactly one call is required before its data is looked at, which also keeps calls[0]
        // from reading an empty list.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].data, static_cast<void*>(screen()));
    }
    recorder.clear();
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("title"), "Stock"), 0);
    ASSERT_EQ(recorder.calls_of(781).size(), 1u);
    EXPECT_EQ(recorder.calls_of(781)[0].data, static_cast<void*>(screen()));
}

// A default or cancel button must be a push button of the screen itself.
TEST_F(ScreenProps, ButtonsOfAnotherScreenAreRefused) {
    // Fetched before the second screen is put up, because widget() afterwards looks names up on
    // the new screen.
    const ObjectId other_ok = widget("ok");
    use(ost_test::ScreenBuilder("second", 10, 40).field("b", 2, 2, 6).widget(4));
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), other_ok), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("cancel_button"), other_ok), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("cancel_button"), widget("b")), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("cancel_button")), widget("b"));
    // The button is stored as a field and an occurrence; a button that is not an array counts as
    // occurrence 1.
    EXPECT_EQ(screen()->cancel_button_occurrence, 1);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("cancel_button"), 0), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("cancel_button")), 0);
}

namespace {

// The menu manager's load and unload requests while a screen's script is
// set, with the screen current during each.
struct ScreenScriptCall {
    int operation;
    int scope;
    std::string name;
    bool screen_current;
};
// The spy is a plain function with no pointer back to the test, so what it sees and the screen it
// compares with are kept in globals. The test must reset both before installing it.
std::vector<ScreenScriptCall> g_screen_script_calls;
ScreenRecord* g_screen_script_screen = nullptr;

int screen_script_spy(int operation, int argument, void* data) {
    // The other operations are answered with 0 before data is touched, since it is read as a
    // string only for load and unload.
    if (operation != MNU_OP_LOAD && operation != MNU_OP_UNLOAD) return 0;
    const std::string name = static_cast<const char*>(data);
    // The current screen is compared during the call itself. By the time the test checks the list,
    // the setter has already switched back.
    g_screen_script_calls.push_back({operation, argument, name, scr_current() == g_screen_script_screen});
    return operation == MNU_OP_LOAD && name == "broken" ? -1 : 0;
}

}  // namespace

TEST_F(ScreenProps, MenuScriptsLoadIntoScreenScope) {
    // The script is set on a screen that is not the current one.
    ScreenRecord* const target = screen();
    const ObjectId target_id = screen_id();
    use(ost_test::ScreenBuilder("above", 10, 40).field("f", 2, 2, 5));
    ScreenRecord* const above = screen();
    g_screen_script_calls.clear();
    g_screen_script_screen = target;
    const MenuManagerHook previous = mnu_hook_set(screen_script_spy);
    ASSERT_EQ(sm_prop_set_str(target_id, prop("menu_script_file"), "first"), 0);
    ASSERT_EQ(sm_prop_set_str(target_id, prop("menu_script_file"), "second"), 0);
    EXPECT_EQ(sm_prop_set_str(target_id, prop("menu_script_file"), "broken"), PR_E_PROP_VAL);
    mnu_hook_set(previous);
    // The failed load of "broken" leaves "second" in record 18.
    EXPECT_EQ(record(target, 18), "second");
    // The setter makes the target current only while the menu manager works, and then puts the
    // screen above back.
    EXPECT_EQ(scr_current(), above);
    // A new script is loaded before the old one is unloaded. Setting "second" therefore gives load
    // "second", then unload "first", and the failed "broken" gives a load with no unload, so the
    // screen is never left without its working script.
    const std::vector<std::pair<int, std::string>> want = {
        {MNU_OP_LOAD, "first"}, {MNU_OP_LOAD, "second"}, {MNU_OP_UNLOAD, "first"}, {MNU_OP_LOAD, "broken"}};
    ASSERT_EQ(g_screen_script_calls.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(g_screen_script_calls[k].operation, want[k].first);
        EXPECT_EQ(g_screen_script_calls[k].name, want[k].second);
        EXPECT_EQ(g_screen_script_calls[k].scope, MNL_SCREEN);
        EXPECT_TRUE(g_screen_script_calls[k].screen_current);
    }
}

// A new title shows on the window's top border line at the next flush, where
// a bordered window draws it in character mode.
TEST_F(ScreenProps, ANewTitleShowsOnTheBorderAtTheNextFlush) {
    use(ost_test::ScreenBuilder("titled", 6, 30).border(0).field("f", 2, 2, 5));
    scr_viewport_set(screen(), 3, 10, 6, 30, 0, 0);
    // Draws the window once without the title, so that the title found later can only come from
    // the set and the second flush.
    sm_flush();
    ASSERT_EQ(sm_prop_set_str(screen_id(), prop("title"), "Orders"), 0);
    sm_flush();
    ost_test::ScriptTerminal& term = core_test::terminal();
    std::vector<int> rows;
    for (int row = 0; row < term.lines(); ++row)
        if (term.line(row).find("Orders") != std::string::npos) rows.push_back(row);
    EXPECT_EQ(rows, std::vector<int>{screen()->line_offset});
}
