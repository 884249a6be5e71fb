// The menu functions of the application interface: the request each one
// hands to the menu manager's hook, their answers without a hook, the kind
// check of the getters, the shared result buffer, sm_popup_at_cur and the
// internal entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "interaction/inputloop.h"
#include "interaction/keysource.h"
#include "interaction/menuapi.h"
#include "interaction/mouse.h"
#include "test_menu_support.h"

namespace {

using namespace menu_test;

// What a spying hook saw of one call.
struct Seen {
    // The defaults describe a call that passed no data: numbers are 0 and texts are "-". A load or
    // unload leaves most of them untouched, because its data is a plain string and not a request.
    int operation = 0;
    int argument = 0;
    int location = 0;
    std::string script = "-";
    std::string menu = "-";
    std::string item = "-";
    // Requests that name the item by text, or that concern no item, carry -1 here; 0 is a real
    // position, the first item.
    int number = 0;
    int property = 0;
    int int_value = 0;
    std::string string_value = "-";
    // Compares member by member, so one EXPECT_EQ on a Seen checks the complete request, including
    // the fields that should have stayed empty.
    bool operator==(const Seen&) const = default;
};

// Returns a copy, so a record in g_seen stays readable after the request and its strings are gone.
// A null pointer and the text "-" look the same in the result.
std::string text_or_dash(const char* text) { return text != nullptr ? text : "-"; }

// Filled by spy_hook, one entry for each call of the hook. A test clears it before the call it
// examines, so that the size tells how often the hook was asked.
std::vector<Seen> g_seen;
// The calls in a RequestCase return nothing; those that have an answer to check leave it here.
int g_result = 0;
// What spy_hook answers; set it before the call whose error handling is under test.
int g_spy_answer = 0;

// Stands in for the menu manager: it copies what it is given into g_seen, changes nothing in the
// request and answers g_spy_answer. The operation decides how data is read, so that test has to
// come before any cast.
int spy_hook(int operation, int argument, void* data) {
    Seen s;
    s.operation = operation;
    s.argument = argument;
    if (operation == MNU_OP_LOAD || operation == MNU_OP_UNLOAD) {
        s.string_value = text_or_dash(static_cast<const char*>(data));
    } else if (data != nullptr) {
        // Every operation other than load and unload hands over a MenuRequest. A null pointer is
        // skipped above and leaves the defaults in place.
        const auto* r = static_cast<const MenuRequest*>(data);
        s.location = r->location;
        s.script = text_or_dash(r->script);
        s.menu = text_or_dash(r->menu);
        s.item = text_or_dash(r->item);
        s.number = r->item_number;
        s.property = r->property;
        s.int_value = r->int_value;
        // In a get request string_value is the place for the answer, not an input. Its content
        // means nothing yet, so the record notes just whether a buffer was supplied: "buffer" for
        // the string getters, "-" for the integer getters.
        const bool reading = operation == MNU_OP_MENU_GET || operation == MNU_OP_ITEM_GET;
        s.string_value = reading ? (r->string_value != nullptr ? "buffer" : "-") : text_or_dash(r->string_value);
    }
    g_seen.push_back(s);
    return g_spy_answer;
}

// Adds the input state to what the base fixture resets. Tests start with the real manager
// installed; those that look at requests put spy_hook in its place.
class MenuApi : public MenuManagerTest {
protected:
    void SetUp() override {
        MenuManagerTest::SetUp();
        g_seen.clear();
        g_spy_answer = 0;
        // A pending pop-up request or a pushed-back key left by an earlier test would make
        // sm_popup_at_cur answer without queueing its key.
        inp_state_flags() = 0;
        inp_input_reset();
    }
    // The input state and the last mouse event go first: the event can point to the screen and its
    // field, which the base TearDown destroys.
    void TearDown() override {
        inp_state_flags() = 0;
        inp_input_reset();
        mouse_last_event() = MouseLastEvent{};
        MenuManagerTest::TearDown();
    }
};

// One row of a request table: the label for the failure trace, the call to make and the record the
// hook should leave.
struct RequestCase {
    const char* what;
    std::function<void()> call;
    Seen want;
};

// Runs each function against the spy and compares the whole record. The operations are written as
// plain numbers, so a changed constant fails here too. For sm_menu_install(MNS_OVERRIDE, MNL_ANY,
// "s", "m") the scope arrives as argument 4 and the location as 7. The create calls for items send
// the type in int_value and the new name in string_value, while the item field holds the name of
// the item given as position.
TEST_F(MenuApi, EachFunctionFillsItsRequest) {
    mnu_hook_set(spy_hook);
    auto seen = [](int op, int arg, int loc, const char* script, const char* menu, const char* item, int number,
                   int property, int int_value, const char* str) {
        return Seen{op, arg, loc, script, menu, item, number, property, int_value, str};
    };
    const RequestCase cases[] = {
        {"sm_mnscript_load", [] { sm_mnscript_load(MNL_SCREEN, "file"); },
         seen(11, 2, 0, "-", "-", "-", 0, 0, 0, "file")},
        {"sm_mnscript_unload of all", [] { sm_mnscript_unload(MNL_APPLIC, nullptr); },
         seen(12, 1, 0, "-", "-", "-", 0, 0, 0, "-")},
        {"sm_menu_create", [] { sm_menu_create(1, "s", "m"); }, seen(21, 0, 1, "s", "m", "-", -1, 0, 0, "-")},
        {"sm_menu_change", [] { sm_menu_change(4, "s", "m", MN_TITLE, 3, "T"); },
         seen(22, 0, 4, "s", "m", "-", -1, MN_TITLE, 3, "T")},
        {"sm_menu_get_int", [] { sm_menu_get_int(1, "s", "m", MN_TEAR); },
         seen(23, 0, 1, "s", "m", "-", -1, MN_TEAR, 0, "-")},
        {"sm_menu_get_str", [] { sm_menu_get_str(1, "s", "m", MN_TITLE); },
         seen(23, 0, 1, "s", "m", "-", -1, MN_TITLE, 0, "buffer")},
        {"sm_menu_delete", [] { sm_menu_delete(2, nullptr, "m"); }, seen(24, 0, 2, "-", "m", "-", -1, 0, 0, "-")},
        {"sm_mnitem_create", [] { sm_mnitem_create(1, "s", "m", 2, MI_TOGGLE_BTTN, "new"); },
         seen(31, 0, 1, "s", "m", "-", 2, 0, MI_TOGGLE_BTTN, "new")},
        {"sm_n_mnitem_create", [] { sm_n_mnitem_create(1, "s", "m", "before", MI_SEPARATOR, nullptr); },
         seen(31, 0, 1, "s", "m", "before", -1, 0, MI_SEPARATOR, "-")},
        {"sm_mnitem_change", [] { sm_mnitem_change(1, "s", "m", 0, MNI_LABEL, 5, "L"); },
         seen(32, 0, 1, "s", "m", "-", 0, MNI_LABEL, 5, "L")},
        {"sm_n_mnitem_change", [] { sm_n_mnitem_change(1, "s", "m", "it", MNI_ACTIVE, 1, nullptr); },
         seen(32, 0, 1, "s", "m", "it", -1, MNI_ACTIVE, 1, "-")},
        {"sm_mnitem_get_int", [] { sm_mnitem_get_int(1, "s", "m", 3, MNI_ORDER); },
         seen(33, 0, 1, "s", "m", "-", 3, MNI_ORDER, 0, "-")},
        {"sm_n_mnitem_get_int", [] { sm_n_mnitem_get_int(1, "s", "m", "it", MNI_ORDER); },
         seen(33, 0, 1, "s", "m", "it", -1, MNI_ORDER, 0, "-")},
        {"sm_mnitem_get_str", [] { sm_mnitem_get_str(1, "s", "m", 1, MNI_LABEL); },
         seen(33, 0, 1, "s", "m", "-", 1, MNI_LABEL, 0, "buffer")},
        {"sm_n_mnitem_get_str", [] { sm_n_mnitem_get_str(1, "s", "m", "it", MNI_LABEL); },
         seen(33, 0, 1, "s", "m", "it", -1, MNI_LABEL, 0, "buffer")},
        {"sm_mnitem_delete", [] { sm_mnitem_delete(1, "s", "m", 4); }, seen(34, 0, 1, "s", "m", "-", 4, 0, 0, "-")},
        {"sm_n_mnitem_delete", [] { sm_n_mnitem_delete(1, "s", "m", "it"); },
         seen(34, 0, 1, "s", "m", "it", -1, 0, 0, "-")},
        {"sm_menu_install", [] { sm_menu_install(MNS_OVERRIDE, MNL_ANY, "s", "m"); },
         seen(41, 4, 7, "s", "m", "-", -1, 0, 0, "-")},
        {"sm_menu_remove", [] { sm_menu_remove(MNS_SYSTEM); }, seen(42, 2, 0, "-", "-", "-", -1, 0, 0, "-")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the records of earlier rows would stay in front, and the size check and
        // g_seen[0] would refer to the wrong call.
        g_seen.clear();
        c.call();
        // Has to be an ASSERT: the next line reads g_seen[0], which does not exist if the hook was
        // not called.
        ASSERT_EQ(g_seen.size(), 1u);
        EXPECT_EQ(g_seen[0], c.want);
    }
}

// The sixteen short forms: scope and value kind from the name, the other value
// empty (a null string for _i_, 0 for _s_) whatever the property.
TEST_F(MenuApi, ScopedItemChangesFillTheGeneralRequest) {
    // Operation 32, argument 0 and the names "s" and "m" are common to all rows, so a row gives
    // just what differs. For example, i_screen with item 3, MNI_ORDER and 9 must arrive as
    // location 2, number 3, int_value 9 and a null string.
    auto seen = [](int loc, const char* item, int number, int property, int int_value, const char* str) {
        return Seen{32, 0, loc, "s", "m", item, number, property, int_value, str};
    };
    const RequestCase cases[] = {
        {"i_app", [] { g_result = sm_mnitem_change_i_app("s", "m", 2, MNI_ACTIVE, 1); }, seen(1, "-", 2, MNI_ACTIVE, 1, "-")},
        {"s_app", [] { g_result = sm_mnitem_change_s_app("s", "m", 2, MNI_LABEL, "L"); }, seen(1, "-", 2, MNI_LABEL, 0, "L")},
        {"i_screen", [] { g_result = sm_mnitem_change_i_screen("s", "m", 3, MNI_ORDER, 9); }, seen(2, "-", 3, MNI_ORDER, 9, "-")},
        {"s_screen", [] { g_result = sm_mnitem_change_s_screen("s", "m", 3, MNI_MEMO, "x"); }, seen(2, "-", 3, MNI_MEMO, 0, "x")},
        {"i_field", [] { g_result = sm_mnitem_change_i_field("s", "m", 4, MNI_TYPE, 2); }, seen(4, "-", 4, MNI_TYPE, 2, "-")},
        {"s_field", [] { g_result = sm_mnitem_change_s_field("s", "m", 4, MNI_NAME, "n"); }, seen(4, "-", 4, MNI_NAME, 0, "n")},
        {"i_any with a string property", [] { g_result = sm_mnitem_change_i_any("s", "m", 5, MNI_LABEL, 7); },
         seen(7, "-", 5, MNI_LABEL, 7, "-")},
        {"s_any with an integer property", [] { g_result = sm_mnitem_change_s_any("s", "m", 5, MNI_ACTIVE, "1"); },
         seen(7, "-", 5, MNI_ACTIVE, 0, "1")},
        {"n i_app", [] { g_result = sm_n_mnitem_change_i_app("s", "m", "it", MNI_ACTIVE, 0); },
         seen(1, "it", -1, MNI_ACTIVE, 0, "-")},
        {"n s_app", [] { g_result = sm_n_mnitem_change_s_app("s", "m", "it", MNI_LABEL, "L"); },
         seen(1, "it", -1, MNI_LABEL, 0, "L")},
        {"n i_screen", [] { g_result = sm_n_mnitem_change_i_screen("s", "m", "it", MNI_ORDER, 3); },
         seen(2, "it", -1, MNI_ORDER, 3, "-")},
        {"n s_screen", [] { g_result = sm_n_mnitem_change_s_screen("s", "m", "it", MNI_TOOL_TIP, "t"); },
         seen(2, "it", -1, MNI_TOOL_TIP, 0, "t")},
        {"n i_field", [] { g_result = sm_n_mnitem_change_i_field("s", "m", "it", MNI_INDICATOR, 1); },
         seen(4, "it", -1, MNI_INDICATOR, 1, "-")},
        {"n s_field", [] { g_result = sm_n_mnitem_change_s_field("s", "m", "it", MNI_HELP_TAG, "h"); },
         seen(4, "it", -1, MNI_HELP_TAG, 0, "h")},
        {"n i_any", [] { g_result = sm_n_mnitem_change_i_any("s", "m", "it", MNI_LABEL, 4); }, seen(7, "it", -1, MNI_LABEL, 4, "-")},
        {"n s_any", [] { g_result = sm_n_mnitem_change_s_any("s", "m", "it", MNI_ORDER, "5"); },
         seen(7, "it", -1, MNI_ORDER, 0, "5")},
    };
    // One success and one error, to show that the short forms pass on the hook's answer and do not
    // make up their own.
    for (int answer : {MNERR_OK, MNERR_ITEM}) {
        g_spy_answer = answer;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Set again for each row, because the second half of the row takes the hook away.
            mnu_hook_set(spy_hook);
            g_seen.clear();
            c.call();
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0], c.want);
            EXPECT_EQ(g_result, answer);
            EXPECT_EQ(sm_menu_bar_error(), answer);
            // Without a menu manager none of them is supported.
            mnu_hook_set(nullptr);
            // Emptied once more so that the record of the first call is not taken for a call made
            // without a hook.
            g_seen.clear();
            c.call();
            EXPECT_TRUE(g_seen.empty());
            EXPECT_EQ(g_result, MNERR_NOT_SUPPORTED);
            EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
        }
    }
}

// The success between the two errors shows that the last error is replaced by each call and does
// not stick after a failure.
TEST_F(MenuApi, HookResultsBecomeTheLastError) {
    mnu_hook_set(spy_hook);
    for (int answer : {MNERR_ITEM, MNERR_OK, MNERR_LOCATION}) {
        SCOPED_TRACE(answer);
        g_spy_answer = answer;
        EXPECT_EQ(sm_menu_delete(1, "s", "m"), answer);
        EXPECT_EQ(sm_menu_bar_error(), answer);
        // The spy writes no value into the request, so a successful integer getter returns the 0
        // the request started with. On an error it returns -1, whatever the code was.
        EXPECT_EQ(sm_menu_get_int(1, "s", "m", MN_TEAR), answer == MNERR_OK ? 0 : -1);
        EXPECT_EQ(sm_menu_bar_error(), answer);
        // Success alone decides whether a pointer comes back: the spy puts no text into the
        // buffer, and the result is still not null.
        EXPECT_EQ(sm_menu_get_str(1, "s", "m", MN_TITLE) != nullptr, answer == MNERR_OK);
    }
}

TEST_F(MenuApi, WithoutAHookNothingIsSupported) {
    mnu_hook_set(nullptr);
    // Functions that return an error code directly; the getters are checked separately below
    // because they report failure through their value.
    const std::function<int()> int_calls[] = {
        [] { return sm_mnscript_load(1, "x"); },
        [] { return sm_mnscript_unload(1, nullptr); },
        [] { return sm_menu_create(1, "s", "m"); },
        [] { return sm_menu_change(1, "s", "m", MN_TITLE, 0, "t"); },
        [] { return sm_menu_delete(1, "s", "m"); },
        [] { return sm_mnitem_create(1, "s", "m", 0, MI_ACTION_BTTN, "a"); },
        [] { return sm_n_mnitem_create(1, "s", "m", nullptr, MI_ACTION_BTTN, "a"); },
        [] { return sm_mnitem_change(1, "s", "m", 0, MNI_ACTIVE, 1, nullptr); },
        [] { return sm_n_mnitem_change(1, "s", "m", "a", MNI_ACTIVE, 1, nullptr); },
        [] { return sm_mnitem_delete(1, "s", "m", 0); },
        [] { return sm_n_mnitem_delete(1, "s", "m", "a"); },
        [] { return sm_menu_install(0, 1, "s", "m"); },
        [] { return sm_menu_remove(0); },
    };
    for (const auto& call : int_calls) {
        EXPECT_EQ(call(), MNERR_NOT_SUPPORTED);
        EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
    }
    // A getter has no room for an error code in its result, so it answers -1 or null and the
    // reason has to be read from sm_menu_bar_error.
    EXPECT_EQ(sm_menu_get_int(1, "s", "m", MN_TEAR), -1);
    EXPECT_EQ(sm_mnitem_get_int(1, "s", "m", 0, MNI_ORDER), -1);
    EXPECT_EQ(sm_n_mnitem_get_int(1, "s", "m", "a", MNI_ORDER), -1);
    EXPECT_EQ(sm_menu_get_str(1, "s", "m", MN_TITLE), nullptr);
    EXPECT_EQ(sm_mnitem_get_str(1, "s", "m", 0, MNI_LABEL), nullptr);
    EXPECT_EQ(sm_n_mnitem_get_str(1, "s", "m", "a", MNI_LABEL), nullptr);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_NOT_SUPPORTED);
    // sm_popup_at_cur gives the same answer when there is no current screen, so one is opened to
    // make the absent hook the cause.
    open_screen(false);
    EXPECT_EQ(sm_popup_at_cur(), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(mnu_scope_top_get(0), nullptr);
    EXPECT_EQ(mnu_flush(), MNERR_NOT_SUPPORTED);
}

// The spy would answer 0 if it were asked. The failure and MNERR_DATA therefore come from the
// check of the property, and the empty g_seen shows that the request was never sent.
TEST_F(MenuApi, GettersCheckThePropertyKindFirst) {
    mnu_hook_set(spy_hook);
    struct Case {
        const char* what;
        // Each row reduces its result to a bool, since the getters under test return either int or
        // a string pointer.
        std::function<bool()> call;  // true when the getter answered failure
    };
    const Case cases[] = {
        {"an integer getter with a string property",
         [] { return sm_menu_get_int(1, "s", "m", MN_TITLE) == -1; }},
        {"an item integer getter with a string property",
         [] { return sm_mnitem_get_int(1, "s", "m", 0, MNI_LABEL) == -1; }},
        {"a string getter with an integer property",
         [] { return sm_menu_get_str(1, "s", "m", MN_NUM_ITEMS) == nullptr; }},
        {"an item string getter with a flag property",
         [] { return sm_n_mnitem_get_str(1, "s", "m", "a", MNI_ACTIVE) == nullptr; }},
        {"an unknown property", [] { return sm_mnitem_get_int(1, "s", "m", 0, 300) == -1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_seen.clear();
        EXPECT_TRUE(c.call());
        EXPECT_EQ(sm_menu_bar_error(), MNERR_DATA);
        EXPECT_TRUE(g_seen.empty());
    }
}

// Runs on the real manager, as the texts have to come from an actual script.
TEST_F(MenuApi, StringGettersShareOneBuffer) {
    ASSERT_EQ(sm_menu_create(1, "s", "m"), MNERR_OK);
    // Position -1 appends, so "a" becomes item 0 and "b" item 1.
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "a"), MNERR_OK);
    ASSERT_EQ(sm_mnitem_create(1, "s", "m", -1, MI_ACTION_BTTN, "b"), MNERR_OK);
    char* first = sm_mnitem_get_str(1, "s", "m", 0, MNI_NAME);
    ASSERT_STREQ(first, "a");
    char* second = sm_mnitem_get_str(1, "s", "m", 1, MNI_NAME);
    // Both calls return the same address, and the text read first has turned into "b". A caller
    // that needs a string beyond the next string getter has to copy it.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "b");

    // A text longer than the buffer is cut, never written past it.
    const std::string long_label(5000, 'x');
    ASSERT_EQ(sm_mnitem_change(1, "s", "m", 0, MNI_LABEL, 0, long_label.c_str()), MNERR_OK);
    const char* got = sm_mnitem_get_str(1, "s", "m", 0, MNI_LABEL);
    ASSERT_NE(got, nullptr);
    // Of the 5000 characters 1023 are kept, which with the closing 0 makes 1024 bytes.
    EXPECT_EQ(std::strlen(got), 1023u);
}

std::vector<int> g_menu_popup_controls;
// Notes the operation of every control call, so the test can count those that ask for a pop-up
// menu. The other arguments are ignored.
int record_menu_popup_control(int operation, int, void*) {
    g_menu_popup_controls.push_back(operation);
    return 0;
}

// Follows one request through its life: queued as a key with the pending flag set, then read by
// sm_getkey, which serves it and clears the flag so that the next request is accepted.
TEST_F(MenuApi, PopupAtTheCursorIsAskedOnce) {
    EXPECT_EQ(sm_popup_at_cur(), MNERR_NOT_SUPPORTED);  // no screen
    ScreenRecord* screen = open_screen(true);
    screen->line_offset = 3;
    screen->column_offset = 10;
    screen->flags |= SCR_REDRAW;
    EXPECT_EQ(sm_popup_at_cur(), 0);
    // The second request also answers 0 but adds no key: the first pop below finds POPUP_MENU and
    // the next one finds the queue empty.
    EXPECT_EQ(sm_popup_at_cur(), 0);
    EXPECT_EQ(inp_pushback_pop(), POPUP_MENU);
    EXPECT_EQ(inp_pushback_pop(), 0);
    // Taking the key straight from the pushback queue does not serve the request, so the flag is
    // still set; the next part of the test relies on that.
    EXPECT_NE(inp_state_flags() & INP_POPUP_PENDING, 0);
    // The first field is at line 1, column 1.
    EXPECT_EQ(mnu_popup_cell().line, 4);
    EXPECT_EQ(mnu_popup_cell().column, 11);
    // The request also records the current field and its screen as the last mouse target, although
    // no mouse was used.
    EXPECT_EQ(mouse_last_event().element, screen->elements[0]);
    EXPECT_EQ(mouse_last_event().window, screen);

    // While the request is pending no other is made; once its key has been
    // read, the request is served (here the presentation layer is asked for
    // its pop-up menu and the key is spent) and a new one is taken.
    EXPECT_EQ(sm_popup_at_cur(), 0);
    EXPECT_EQ(inp_pushback_pop(), 0);
    ASSERT_EQ(sm_ungetkey('z'), 'z');
    // Pushed last and therefore read first: sm_getkey meets the pop-up key, spends it and goes on
    // to return 'z'.
    ASSERT_EQ(sm_ungetkey(POPUP_MENU), POPUP_MENU);
    g_menu_popup_controls.clear();
    xi_set_control_hook(record_menu_popup_control);
    EXPECT_EQ(sm_getkey(), 'z');
    xi_set_control_hook(nullptr);
    // Counts one operation instead of comparing the whole list, so other control calls made while
    // reading the key do not matter.
    EXPECT_EQ(std::count(g_menu_popup_controls.begin(), g_menu_popup_controls.end(), MNU_CTL_POPUP), 1);
    EXPECT_EQ(inp_state_flags() & INP_POPUP_PENDING, 0);
    EXPECT_EQ(sm_popup_at_cur(), 0);
    EXPECT_EQ(inp_pushback_pop(), POPUP_MENU);
}

// Moves one installed entry by hand from the application scope to the override scope, and checks
// which scopes the push and pop functions accept.
TEST_F(MenuApi, ScopeEntryPoints) {
    open_screen(false);
    ASSERT_EQ(sm_menu_create(1, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_APPLIC, 1, "s", "m"), MNERR_OK);
    EXPECT_EQ(mnu_scope_top_get(MNS_SCREEN), nullptr);
    EXPECT_EQ(mnu_scope_top_get(MNS_FIELD), nullptr);
    EXPECT_EQ(mnu_scope_top_get(MNS_OVERRIDE), nullptr);
    // The scope is judged before the pointer: a null entry gives MNERR_NOT_SUPPORTED here, but
    // MNERR_NULL for the override scope further down.
    EXPECT_EQ(mnu_scope_push(MNS_FIELD, nullptr), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(mnu_scope_pop(MNS_SCREEN), MNERR_NOT_SUPPORTED);
    EXPECT_EQ(mnu_scope_pop(MNS_OVERRIDE), MNERR_EMPTY_SCOPE);

    InstalledMenu* entry = mnu_scope_top_get(MNS_APPLIC);
    ASSERT_NE(entry, nullptr);
    // Popping unlinks the entry without freeing it. The pointer stays valid and is the caller's to
    // push again, as done below, or to free.
    EXPECT_EQ(mnu_scope_pop(MNS_APPLIC), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_APPLIC), nullptr);
    EXPECT_EQ(mnu_scope_push(MNS_OVERRIDE, nullptr), MNERR_NULL);
    EXPECT_EQ(mnu_scope_push(MNS_OVERRIDE, entry), MNERR_OK);
    EXPECT_EQ(mnu_scope_top_get(MNS_OVERRIDE), entry);
    EXPECT_EQ(mnu_shown_scope(), MNS_OVERRIDE);
    EXPECT_EQ(mnu_scope_pop(MNS_OVERRIDE), MNERR_OK);
    // Freed after the pop, when no scope refers to it any more; entry must not be used from here
    // on.
    EXPECT_EQ(mnu_installed_free(entry), MNERR_OK);
    EXPECT_EQ(mnu_installed_free(nullptr), MNERR_NULL);
    // Internal entry points leave the application's last error alone.
    sm_menu_remove(MNS_APPLIC);
    EXPECT_EQ(sm_menu_bar_error(), MNERR_EMPTY_SCOPE);
    mnu_flush();
    EXPECT_EQ(sm_menu_bar_error(), MNERR_EMPTY_SCOPE);
}

// The key function returns the key it was given in each case shown; its effect is seen in the
// switch, which SFTS flips from 0 to 1 and back while 'a' leaves it alone.
TEST_F(MenuApi, SystemMenuKeyAndLock) {
    EXPECT_EQ(mnu_sysmenu_key('a'), 'a');
    EXPECT_EQ(mnu_sysmenu_switch(), 0);
    EXPECT_EQ(mnu_sysmenu_key(SFTS), SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), 1);
    EXPECT_EQ(mnu_shown_scope(), MNS_SYSTEM);
    EXPECT_EQ(mnu_sysmenu_key(SFTS), SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), 0);

    // A lock of -1 puts the switch at -1, and SFTS cannot move it from there. Locking with 0
    // brings it back to 0, the state in which the key works.
    EXPECT_EQ(mnu_sysmenu_lock(-1), MNERR_OK);
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), -1);
    EXPECT_EQ(mnu_sysmenu_lock(0), MNERR_OK);
    EXPECT_EQ(mnu_sysmenu_switch(), 0);

    // With the override bar shown the key changes nothing.
    open_screen(false);
    ASSERT_EQ(sm_menu_create(1, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_OVERRIDE, 1, "s", "m"), MNERR_OK);
    mnu_sysmenu_key(SFTS);
    EXPECT_EQ(mnu_sysmenu_switch(), 0);
}

// Covers the menus tied to a screen: first the holder attached to its header, then the pop-up menu
// that has to go when the screen does.
TEST_F(MenuApi, HoldersThroughTheEntryPoints) {
    ScreenRecord* screen = open_screen(false);
    EXPECT_EQ(mnu_holder_attach(nullptr), MNERR_NULL);
    EXPECT_EQ(mnu_holder_attach(&screen->header), MNERR_OK);
    ASSERT_EQ(sm_menu_create(MNL_SCREEN, "s", "m"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_SCREEN, MNL_SCREEN, "s", "m"), MNERR_OK);
    // The holder sits in the screen's extension list and is found by its kind, EXT_MENU_HOLDER;
    // that kind is what justifies the cast.
    auto* holder = reinterpret_cast<MenuHolder*>(ext_find(screen->header.ext, EXT_MENU_HOLDER));
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->installed, mnu_scope_top(MNS_SCREEN));
    // Empties the holder but does not release the holder itself: it stays attached to the screen,
    // and the next line still reads it.
    EXPECT_EQ(mnu_holder_free(holder), MNERR_OK);
    EXPECT_EQ(holder->scripts, nullptr);
    EXPECT_EQ(mnu_scope_top(MNS_SCREEN), nullptr);
    EXPECT_EQ(mnu_holder_free(nullptr), MNERR_NULL);

    // The screen's own pop-up menu leaves when the screen closes.
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "a", "pop"), MNERR_OK);
    ASSERT_EQ(sm_menu_install(MNS_SCRN_POPUP, MNL_ANY, "a", "pop"), MNERR_OK);
    ASSERT_NE(mnu_scope_top(MNS_SCRN_POPUP), nullptr);
    EXPECT_EQ(mnu_screen_menu_remove(nullptr), MNERR_NULL);
    // With no current screen the removal has to work from the screen it is given. The check of
    // current afterwards makes sure that it is still null when the function returns.
    scr_window_stack().current = nullptr;
    EXPECT_EQ(mnu_screen_menu_remove(screen), MNERR_OK);
    EXPECT_EQ(mnu_scope_top(MNS_SCRN_POPUP), nullptr);
    EXPECT_EQ(scr_window_stack().current, nullptr);
    // Removing again with nothing left to remove is not an error.
    EXPECT_EQ(mnu_screen_menu_remove(screen), MNERR_OK);
}

}  // namespace
