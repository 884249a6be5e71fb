// The screen rows of the core vocabulary: window flags, border, counts,
// name, viewport and size, control strings by key, menu scripts, hidden, the
// 3-D look, members and the default and cancel buttons.
#include <gtest/gtest.h>

#include <string>

#include "corevocab_fixture.h"
#include "foundation/executive.h"
#include "props/objhdr.h"
#include "props/objid.h"
#include "props/propapi.h"
#include "screens/screenrec.h"
#include "sm_prop.h"
#include "support/screenbuilder.h"

using core_test::CoreScreen;
using core_test::prop;

namespace {

constexpr int kPropItem = -7;   // PR_E_PROP_ITEM

class ScreenProps : public CoreScreen {
protected:
    std::string text(const char* name, int index = 0) {
        const char* t = index != 0 ? sm_prop_get_m_str(screen_id(), prop(name), index)
                                   : sm_prop_get_str(screen_id(), prop(name));
        return t != nullptr ? t : "<error>";
    }
};

}  // namespace

TEST_F(ScreenProps, WindowFlagsAndBorder) {
    struct Case {
        const char* what;
        const char* name;
        int value;
        int want_set;
        int want_read;
        uint32_t flag;       // screen flag expected set afterwards (0 none)
    };
    const Case cases[] = {
        {"title_bar 0 sets 0x40000", "title_bar", 0, 0, 0, 0x40000},
        {"resizeable 0 sets 0x10000", "resizeable", 0, 0, 0, 0x10000},
        {"dialog 1 sets 0x20000", "dialog", 1, 0, 1, 0x20000},
        {"sibling 1 sets 0x10", "sibling", 1, 0, 1, 0x10},
        {"border_style without a border", "border_style", 3, PR_E_PROP, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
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
    EXPECT_EQ(screen()->columns, 80);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("width"), 100), 0);
    EXPECT_EQ(screen()->columns, 100);
    EXPECT_EQ(screen()->lines, 24);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("height"), 255), PR_E_RANGE);
}

TEST_F(ScreenProps, MembersByIndex) {
    EXPECT_EQ(sm_prop_get_m_int(screen_id(), prop("member"), 0), kPropItem);
    EXPECT_EQ(sm_prop_error(), kPropItem);
    const int count = pr_member_count(OBJ_KIND_SCREEN, screen());
    ASSERT_GT(count, 0);
    const ObjectId first = sm_prop_get_m_int(screen_id(), prop("member"), 1);
    EXPECT_GT(first, 0);
    EXPECT_GT(sm_prop_get_m_int(screen_id(), prop("member"), count), 0);
    sm_prop_get_m_int(screen_id(), prop("member"), count + 1);
    EXPECT_EQ(sm_prop_error(), kPropItem);
    // Through the name-based calls one past the last reads 0.
    PropRequest r{};
    const ObjectId named = pr_id_of(1, OBJ_KIND_SCREEN, screen());
    EXPECT_EQ(pr_dispatch(1, named, 0, prop("member"), count + 1, &r), 0);
    EXPECT_EQ(r.int_value, 0);
}

TEST_F(ScreenProps, ThreeDLook) {
    struct Case {
        int value;
        int want_set;
        int want_read;
        std::string record;
    };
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
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("default_button")), 0);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), widget("chk1")), PR_E_OBJ_TYPE);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), widget("ok")), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("default_button")), widget("ok"));
    EXPECT_EQ(screen()->default_button_field, 18u);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("cancel_button"), widget("ok")), 0);
    EXPECT_EQ(screen()->cancel_button_field, 18u);
    EXPECT_EQ(sm_prop_set_int(screen_id(), prop("default_button"), 0), 0);
    EXPECT_EQ(screen()->default_button_field, 0u);
}

TEST_F(ScreenProps, HiddenControlStringsAndStatusText) {
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("hidden"), 1), 0);
    EXPECT_NE(screen()->background & 0x08, 0);
    EXPECT_NE(screen()->flags & 0x800u, 0u);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("hidden")), 1);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("hidden"), 0), 0);
    EXPECT_EQ(screen()->background & 0x08, 0);
    EXPECT_EQ(screen()->flags & 0x800u, 0u);

    EXPECT_EQ(sm_prop_set_m_str(screen_id(), prop("control_string"), 0, "^f"), kPropItem);
    EXPECT_EQ(sm_prop_set_m_str(screen_id(), prop("control_string"), 0x103, "^pf3"), 0);
    EXPECT_EQ(text("control_string", 0x103), "^pf3");
    // A detached screen's bindings are not freed with it: the test frees them.
    exec_ctrl_free(screen()->control_strings);
    screen()->control_strings = nullptr;

    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("status_line_text"), "ready"), 0);
    EXPECT_EQ(record(screen(), 6), "ready");
}

TEST_F(ScreenProps, MenuScriptThatCannotBeLoadedKeepsTheOldName) {
    EXPECT_EQ(sm_prop_set_str(screen_id(), prop("menu_script_file"), "no_such_script.mnu"), PR_E_PROP_VAL);
    EXPECT_EQ(record(screen(), 18), "<none>");
}

TEST_F(ScreenProps, ViewportRowsMoveTheViewport) {
    use(ost_test::ScreenBuilder("big", 40, 120).field("f", 1, 1, 5));
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vnlines"), 10), 0);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vofline"), 5), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vofline")), 5);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vnlines")), 10);
    EXPECT_EQ(screen()->view_first_line, 5);
    EXPECT_EQ(screen()->view_last_line, 14);
    ASSERT_EQ(sm_prop_set_int(screen_id(), prop("vstline"), 3), 0);
    EXPECT_EQ(sm_prop_get_int(screen_id(), prop("vstline")), 3);
    EXPECT_EQ(screen()->line_offset, 3 - 5);
}
