// Help screens and item selection opened from fields: the choice of screen,
// nesting, transfers back into the calling screen, the value field, the help
// hook and the transfer list's syntax.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/executive.h"
#include "foundation/install.h"
#include "interaction/fieldexit.h"
#include "interaction/help.h"
#include "interaction/inputloop.h"
#include "interaction/menumgr.h"
#include "interaction/mouse.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "pi/xiobjects.h"
#include "props/attrlist.h"
#include "props/objhdr.h"
#include "screens/bits.h"
#include "screens/memform.h"
#include "screens/scrread.h"
#include "sm_display.h"
#include "sm_exec.h"
#include "sm_keysource.h"
#include "sm_menu.h"
#include "sm_window.h"
#include "test_input_support.h"

namespace {

using input_test::InputRun;
using input_test::InputTest;
using ost_test::ScreenBuilder;

constexpr int kScreenEntry = 37;

// What the help screens' entry function saw.
struct Opened {
    std::string name;
    bool selection;  // opened for item selection (the highlight function is installed)
    int level;
};
std::vector<Opened> g_opened;
std::vector<int> g_nested_results;
std::string g_transfer;
std::string g_hook_topic;
int g_hook_answer = 0;
int g_hook_in_help = -1;
int g_hook_options = -1;
uint32_t g_close_window = 0;

// Entry (not a window above closing) of a screen.
bool opening(int mode) { return (mode & K_ENTRY) != 0 && (mode & K_EXPOSE) == 0; }

int help_entry(const char*, int mode) {
    if (!opening(mode)) return 0;
    ScreenRecord* s = scr_current();
    g_opened.push_back({s != nullptr && s->name != nullptr ? s->name : "", inst_hook_get(IK_DEFAULT_FIELD) != nullptr,
                        help_level()});
    if (!g_transfer.empty()) sm_transfer_s(g_transfer.c_str());
    return 0;
}

// Opens the same help again from inside, as deep as it goes.
int nesting_entry(const char* name, int mode) {
    help_entry(name, mode);
    if (opening(mode)) g_nested_results.push_back(sm_hlp_by_name("nest"));
    return 0;
}

// Closes the calling window from inside the help screen.
int closing_entry(const char* name, int mode) {
    help_entry(name, mode);
    if (!opening(mode) || g_close_window == 0) return 0;
    ScrCurrentScope scope(scr_window_by_id(g_close_window));
    scr_close_top_window(1);
    return 0;
}

int help_hook(char* topic) {
    g_hook_topic = topic;
    g_hook_in_help = sm_inquire(I_INHELP);
    g_hook_options = sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_options", MNI_ACTIVE);
    return g_hook_answer;
}

// What the value field of a help screen looked like when the cursor entered it.
struct ValueSeen {
    int length = 0;
    uint8_t protect = 0;
    uint32_t display_attribute = 0;
    std::string mask, range_low, help, text;
};
ValueSeen g_value_seen;

std::string attribute_text(FieldRecord* field, int code) {
    char text[256] = "";
    if (edit_text(field->header.ext, code, text, sizeof text) <= 0) return "-";
    return text;
}

int value_seen(int field_number, char*, int, int context) {
    if ((context & K_ENTRY) == 0) return 0;
    ElementRecord* e = scr_element_of(scr_current(), field_number);
    if (e == nullptr) return 0;
    g_value_seen.length = e->field->length;
    g_value_seen.protect = e->protect;
    g_value_seen.display_attribute = e->display_attribute;
    g_value_seen.mask = attribute_text(e->field, ED_EDITMASK);
    g_value_seen.range_low = attribute_text(e->field, ED_RANGE_LOW);
    g_value_seen.help = attribute_text(e->field, ED_HELPSCR);
    char text[256] = "";
    sm_getfield(text, field_number);
    g_value_seen.text = text;
    return 0;
}

class HelpTest : public InputTest {
public:
    // An attribute of the calling field.
    struct Attr {
        int code;
        const char* text;
    };

protected:
    void SetUp() override {
        InputTest::SetUp();
        memform_clear();
        g_opened.clear();
        g_nested_results.clear();
        g_transfer.clear();
        g_hook_topic.clear();
        g_hook_answer = 0;
        g_close_window = 0;
        static InstalledFunction screens[] = {
            {"help_entry", ufn_from(help_entry), 0, 0, 0, 0},
            {"nesting_entry", ufn_from(nesting_entry), 0, 0, 0, 0},
            {"closing_entry", ufn_from(closing_entry), 0, 0, 0, 0},
        };
        int count = 3;
        sm_install(IK_SCREEN_FUNCS, screens, &count);
        // A display help, an item-selection list and a help screen with one
        // field to type a value into.
        add("hscreen", ScreenBuilder("hscreen", 5, 30).border(WHITE).attr(kScreenEntry, "help_entry").label(1, 1, "Help text"));
        add("hard", ScreenBuilder("hard", 5, 30).border(WHITE).attr(kScreenEntry, "help_entry").label(1, 1, "Hard help"));
        add("screenhelp", ScreenBuilder("screenhelp", 5, 30).border(WHITE).attr(kScreenEntry, "help_entry").label(1, 1, "Form"));
        add("nest", ScreenBuilder("nest", 5, 30).border(WHITE).attr(kScreenEntry, "nesting_entry").label(1, 1, "Again"));
        add("closer", ScreenBuilder("closer", 5, 30).border(WHITE).attr(kScreenEntry, "closing_entry").label(1, 1, "Bye"));
        add("topichelp", ScreenBuilder("topichelp", 5, 30)
                             .border(WHITE)
                             .attr(HELP_ATTR_TOPIC, "topic.help")
                             .label(1, 1, "Help with a topic"));
        add("seenhelp", ScreenBuilder("seenhelp", 5, 30)
                            .border(WHITE)
                            .label(1, 1, "New value:")
                            .field("v", 1, 12, 8)
                            .attr(ATTR_ENTRY_FUNC, "value_seen")
                            .attr(ED_HELPSCR, "own"));
        add("valhelp", ScreenBuilder("valhelp", 5, 30)
                           .border(WHITE)
                           .attr(kScreenEntry, "help_entry")
                           .label(1, 1, "New value:")
                           .field("v", 1, 12, 8));
        ScreenBuilder pick("pick", 6, 30);
        pick.border(WHITE).attr(kScreenEntry, "help_entry");
        pick.field("code", 1, 1, 4).array(3).protect(PROT_CPROTECT | PROT_EPROTECT);
        pick.value(1, "A1").value(2, "B2").value(3, "C3");
        pick.field("name", 1, 8, 10).array(3).protect(PROT_CPROTECT | PROT_EPROTECT);
        pick.value(1, "Ann").value(2, "Bob").value(3, "Cid");
        add("pick", pick);
    }
    void TearDown() override {
        int none = 0;
        sm_install(IK_HELP, nullptr, &none);
        InputTest::TearDown();
        memform_clear();
    }
    void add(const char* name, const ScreenBuilder& b) {
        forms_.push_back(b.bytes());
        ASSERT_EQ(memform_add(name, forms_.back().data(), static_cast<long>(forms_.back().size())), 0);
    }
    // The calling form: "item" with the help attributes of a case, and
    // "customer" below it.
    ScreenRecord* form(const std::vector<Attr>& attrs, const char* screen_help = nullptr) {
        ScreenBuilder b("order", 24, 80);
        if (screen_help != nullptr) b.attr(ED_HELPSCR, screen_help);
        b.field("item", 2, 10, 6);
        for (const Attr& a : attrs) b.attr(a.code, a.text);
        b.field("customer", 4, 10, 12);
        ScreenRecord* s = push(b);
        sm_gofield(1);
        return s;
    }
    std::vector<std::vector<uint8_t>> forms_;
};

std::string opened_names() {
    std::string out;
    for (const Opened& o : g_opened) out += (out.empty() ? "" : ",") + o.name + (o.selection ? "(select)" : "");
    return out;
}
std::string first_opened() {
    return g_opened.empty() ? "" : g_opened[0].name + (g_opened[0].selection ? "(select)" : "");
}

struct KeyCase {
    const char* what;
    std::vector<HelpTest::Attr> attrs;
    const char* screen_help;
    int key;
    const char* want_opened;  // names of the screens opened, "(select)" for item selection
    int want_message;         // 0 none
};

TEST_F(HelpTest, TheKeyAndTheFieldsAttributesChooseTheScreen) {
    const std::vector<KeyCase> cases = {
        {"HELP opens the help screen", {{ED_HELPSCR, "hscreen"}}, nullptr, HELP, "hscreen", 0},
        {"HELP with only an item screen selects", {{ED_ITEMSCR, "pick"}}, nullptr, HELP, "pick(select)", 0},
        {"ITSEL takes the item screen", {{ED_HELPSCR, "hscreen"}, {ED_ITEMSCR, "pick"}}, nullptr, ITSEL,
         "pick(select)", 0},
        {"the hard key skips the ordinary help", {{ED_HELPSCR, "hscreen"}}, nullptr, HARD_HELP, "", 0},
        {"the hard key takes the hard help", {{ED_HELPSCR, "hscreen"}, {ED_HARDHLP, "hard"}}, nullptr, HARD_HELP,
         "hard", 0},
        {"a field without help takes the screen's", {}, "screenhelp", HELP, "screenhelp", 0},
        {"no help screen anywhere", {}, nullptr, HELP, "", SM_HELP_NONE},
        {"no item screen", {{ED_HELPSCR, "hscreen"}}, nullptr, ITSEL, "", SM_HELP_NONE},
        {"HELP with only a hard item screen selects", {{ED_HARDITM, "hard"}}, nullptr, HELP, "hard(select)", 0},
        {"the hard selection key takes the hard item screen", {{ED_ITEMSCR, "pick"}, {ED_HARDITM, "hard"}}, nullptr,
         HARD_ITSEL, "hard(select)", 0},
        {"the hard selection key skips the ordinary item screen", {{ED_ITEMSCR, "pick"}}, nullptr, HARD_ITSEL, "",
         SM_HELP_NONE},
        {"FHLP takes the screen's help", {{ED_HELPSCR, "hscreen"}}, "screenhelp", FHLP, "screenhelp", 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        form(c.attrs, c.screen_help);
        g_opened.clear();
        const InputRun r = run({c.key, EXIT});
        EXPECT_EQ(first_opened(), c.want_opened);
        if (c.want_message != 0) {
            EXPECT_EQ(r.messages, shown(c.want_message));
        }
        EXPECT_EQ(help_level(), 0);
        stack_.pop();
    }
}

// A field entered while not yet validated asks for its automatic item
// selection, else its automatic help, as if the key had been pressed.
struct EntryCase {
    const char* what;
    std::vector<HelpTest::Attr> attrs;
    bool validated;
    const char* want_opened;
};

TEST_F(HelpTest, EnteringAFieldAsksForItsAutomaticSelectionOrHelp) {
    const std::vector<EntryCase> cases = {
        {"automatic help", {{ED_HELPSCR, "hscreen"}, {ED_HARDHLP, "hard"}}, false, "hard"},
        {"automatic item selection", {{ED_HARDITM, "pick"}}, false, "pick(select)"},
        {"item selection wins over help", {{ED_HARDHLP, "hard"}, {ED_HARDITM, "pick"}}, false, "pick(select)"},
        {"a validated field asks for nothing", {{ED_HARDHLP, "hard"}, {ED_HARDITM, "pick"}}, true, ""},
        {"a field with neither asks for nothing", {{ED_HELPSCR, "hscreen"}}, false, ""},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.what);
        form(c.attrs);
        if (c.validated) {
            ASSERT_EQ(sm_bitop(1, BIT_SET, N_VALIDED), 0);
        }
        g_opened.clear();
        run({EXIT});
        EXPECT_EQ(opened_names(), c.want_opened);
        EXPECT_EQ(help_level(), 0);
        stack_.pop();
    }
}

// A menu item highlighted in an open menu of the presentation layer (the
// layer holds it while the help key it queued is read): its help comes
// before the current field's. The item's topic goes to the hook first; an
// item without a help screen shows the message and is let go.
struct MenuItemCase {
    const char* what;
    const char* help_tag;      // the item's help screen
    const char* topic;         // its external help tag
    int hook_answer;           // -1: no hook installed
    const char* want_opened;
    const char* want_topic;    // what the hook was given
    int want_message;
};

TEST_F(HelpTest, AHighlightedMenuItemsHelpComesBeforeTheFields) {
    const MenuItemCase cases[] = {
        {"the item's help screen", "hscreen", nullptr, -1, "hscreen", "", 0},
        {"the hook takes the item's topic", "hscreen", "menu.item", 0, "", "menu.item", 0},
        {"a declining hook leaves it to the screen", "hscreen", "menu.item", 1, "hscreen", "menu.item", 0},
        {"no help screen: the hook gets the empty topic", nullptr, nullptr, 0, "", "  ", 0},
        {"no help screen and no hook", nullptr, nullptr, -1, "", "", SM_HELP_NONE},
    };
    MenuScript* script = mnu_script_new("bar");
    ASSERT_NE(script, nullptr);
    MenuDef* menu = mnu_menu_append(script, 0);
    ASSERT_NE(menu, nullptr);
    MenuItemDef* item = mnu_item_append(menu, MI_ACTION_BTTN, 0);
    ASSERT_NE(item, nullptr);
    InstalledFunction hook{"", ufn_from(help_hook), 0, 0, 0, 0};
    for (const MenuItemCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(mnu_item_property_set(item, MNI_HELP_TAG, 0, c.help_tag, nullptr), MNERR_OK);
        ASSERT_EQ(mnu_item_property_set(item, MNI_EXT_HELP_TAG, 0, c.topic, nullptr), MNERR_OK);
        int count = c.hook_answer < 0 ? 0 : 1;
        sm_install(IK_HELP, c.hook_answer < 0 ? nullptr : &hook, &count);
        g_hook_answer = c.hook_answer;
        g_hook_topic.clear();
        form({{ED_HELPSCR, "hard"}});
        g_opened.clear();
        xi_menu_select_set(item);
        // EXIT ends the help when one opens; the input loop then ends.
        const bool opens = c.want_opened[0] != '\0';
        const InputRun r = run(opens ? std::vector<int>{HELP, EXIT, kEnd} : std::vector<int>{HELP, kEnd});
        EXPECT_EQ(first_opened(), c.want_opened);
        EXPECT_EQ(g_hook_topic, c.want_topic);
        if (c.want_message != 0) {
            EXPECT_NE(r.messages.find(shown(c.want_message)), std::string::npos) << r.messages;
            EXPECT_EQ(mnu_selected_item(), nullptr);
        }
        xi_menu_select_set(nullptr);
        stack_.pop();
    }
    mnu_script_free(script);
}

// In a help screen that only shows text, CYCL brings the next window forward
// and a move of the mouse leaves the help up (the character typed next ends
// it); a click ends it and is handed on, so the character typed next goes
// into the calling field.
struct DisplayKeyCase {
    const char* what;
    std::vector<int> keys;  // after HELP
    bool click;             // the mouse event carries a button press
    const char* want_value; // the calling field afterwards
    int want_returned;      // what the input loop returns
};

TEST_F(HelpTest, ADisplayedHelpRotatesOnCyclAndEndsOnAClickOnly) {
    const DisplayKeyCase cases[] = {
        {"a move of the mouse", {MOUS, 'x', kEnd}, false, "", kEnd},
        {"a click", {MOUS, 'x', kEnd}, true, "x", kEnd},
        {"CYCL", {CYCL, EXIT, kEnd}, false, "", kEnd},
    };
    for (const DisplayKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        form({{ED_HELPSCR, "hscreen"}});
        g_opened.clear();
        MouseLastEvent& ev = mouse_last_event();
        ev = MouseLastEvent{};
        ev.buttons[0].pressed = c.click;
        ev.buttons[0].released = c.click;
        std::vector<int> keys{HELP};
        keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        const InputRun r = run(keys);
        EXPECT_EQ(first_opened(), "hscreen");
        EXPECT_EQ(help_level(), 0);
        EXPECT_EQ(value(1), c.want_value);
        EXPECT_EQ(r.key, c.want_returned);
        mouse_last_event() = MouseLastEvent{};
        stack_.pop();
    }
}

// A window system that drops the key 'a' from those its filter is offered.
int dropping_filter(int operation, int value, void*) {
    if (operation == CTL_KEY_FILTER) return value == 'a' ? 0 : value;
    return 0;
}

TEST_F(HelpTest, ADisplayedHelpReadsItsKeysThroughTheWindowSystemsFilter) {
    term_.type("ab");
    const ControlHook previous = xi_set_control_hook(dropping_filter);
    const int result = sm_hlp_by_name("hscreen");
    xi_set_control_hook(previous);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(opened_names(), "hscreen");
    // 'a' was dropped, so 'b' ended the help.
    EXPECT_EQ(sm_getkey(), kEnd);
}

std::vector<std::string> g_window_requests;
int g_window_answer = 0;  // -1: open the window as the text says
bool g_help_entered = false;

// A control-string hook that notes the window texts it is asked to open
// (operation 4) and answers for them, or opens them itself.
int window_request_hook(int operation, void* data) {
    if (operation != 4) return 0;
    g_window_requests.push_back(static_cast<const char*>(data));
    if (g_window_answer >= 0) return g_window_answer;
    return ctl_window_open(static_cast<const char*>(data), 0);
}

int where_entry(const char*, int mode) {
    if (opening(mode)) g_help_entered = true;
    return 0;
}

// A help screen's name is a window text: with a control-string hook installed
// the hook is asked to open it (operation 4) and its answer decides; without
// one the window is opened from the text.
TEST_F(HelpTest, TheHelpWindowIsOpenedThroughTheControlStringHook) {
    struct Case {
        const char* what;
        bool hook;
        int answer;
        bool want_opened;
        std::vector<std::string> want_requests;
    };
    const Case cases[] = {
        {"no hook", false, 0, true, {}},
        {"the hook opens the window", true, -1, true, {"(+2,+3)where"}},
        {"the hook refuses", true, 1, false, {"(+2,+3)where"}},
    };
    static InstalledFunction entry{"where_entry", ufn_from(where_entry), 0, 0, 0, 0};
    int count = 1;
    sm_install(IK_SCREEN_FUNCS, &entry, &count);
    add("where", ScreenBuilder("where", 5, 30).border(WHITE).attr(kScreenEntry, "where_entry").label(1, 1, "Here"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form({});
        g_window_requests.clear();
        g_window_answer = c.answer;
        g_help_entered = false;
        const ScrAnyHook previous =
            c.hook ? scr_record_hook_set(reinterpret_cast<ScrAnyHook>(&window_request_hook), 1) : nullptr;
        term_.type("b");
        const int result = sm_hlp_by_name("(+2,+3)where");
        if (c.hook) scr_record_hook_set(previous, 1);
        EXPECT_EQ(result == 0, c.want_opened);
        EXPECT_EQ(g_help_entered, c.want_opened);
        EXPECT_EQ(g_window_requests, c.want_requests);
        while (sm_keyhit(0) > 0) sm_getkey();
        stack_.pop();
    }
}

TEST_F(HelpTest, ASixthNestedHelpIsRefused) {
    form({{ED_HELPSCR, "nest"}});
    const InputRun r = run({HELP, ' ', ' ', ' ', ' ', ' '});
    ASSERT_EQ(g_opened.size(), 5u);
    EXPECT_EQ(g_opened.back().level, 5);
    // The innermost asked for a sixth, which was refused; the others ran.
    EXPECT_EQ(g_nested_results, (std::vector<int>{-1, 0, 0, 0, 0}));
    EXPECT_NE(r.messages.find(shown(SM_HELP_NESTED)), std::string::npos) << r.messages;
    EXPECT_EQ(help_level(), 0);
}

TEST_F(HelpTest, ItemSelectionTransfersTheChosenRowIntoTheCallingScreen) {
    form({{ED_ITEMSCR, "pick"}});
    g_transfer = "code #+0, name customer";
    run({ITSEL, DARR, XMIT});
    EXPECT_EQ(value(1), "B2");
    EXPECT_EQ(value(2), "Bob");
    EXPECT_EQ(scr_current()->name, std::string("order"));
}

// Targets go to the occurrence the item selection was called from.
TEST_F(HelpTest, TransfersGoToTheCallingOccurrence) {
    ScreenBuilder b("order", 24, 80);
    b.field("item", 2, 10, 6).array(3).attr(ED_ITEMSCR, "pick");
    b.field("customer", 2, 20, 12).array(3);
    push(b);
    ASSERT_EQ(sm_o_gofield(1, 2), 0);
    g_transfer = "code #+0, name customer";
    run({ITSEL, DARR, XMIT});
    char text[256] = "";
    const struct {
        const char* field;
        int occurrence;
        const char* want;
    } cases[] = {{"item", 2, "B2"}, {"customer", 2, "Bob"}, {"item", 1, ""}, {"customer", 1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "[" + std::to_string(c.occurrence) + "]");
        sm_i_getfield(text, c.field, c.occurrence);
        EXPECT_STREQ(text, c.want);
    }
}

TEST_F(HelpTest, TheOneFieldOfAHelpScreenGivesItsValueBack) {
    form({{ED_HELPSCR, "valhelp"}});
    sm_n_putfield("item", "old");
    run({HELP, 'n', 'e', 'w', XMIT});
    EXPECT_EQ(value(1), "new");
    EXPECT_EQ(current_field(), 2);  // a value put back leaves the field as TAB does
}

// A scale takes a value from its help as a text field does: the value leaves
// it forward; a NOTAB scale keeps the cursor.
TEST_F(HelpTest, AScaleGivenAValueByItsHelpIsLeftForward) {
    const struct {
        const char* what;
        uint8_t input;
        int want_field;
    } cases[] = {{"a scale", 0, 2}, {"a NOTAB scale", INPUT_NOTAB, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenBuilder b("order", 24, 80);
        b.field("level", 2, 10, 10).widget(WT_HSCALE).scale(0).attr(ED_HELPSCR, "valhelp");
        if (c.input != 0) b.input(c.input);
        b.field("customer", 4, 10, 12);
        push(b);
        sm_gofield(1);
        run({HELP, '7', XMIT});
        EXPECT_EQ(value(1), "7");
        EXPECT_EQ(current_field(), c.want_field);
    }
}

TEST_F(HelpTest, ClosingTheCallingWindowEndsTheHelpWithResult2) {
    push(ScreenBuilder("base", 24, 80).field("x", 1, 1, 4));
    ASSERT_EQ(sm_r_window("hscreen", 5, 5), 0);  // the calling window
    ScreenRecord* caller = scr_current();
    g_close_window = caller->window_id;
    term_.type(" ");
    EXPECT_EQ(help_open("closer", false, nullptr), HELP_CALLER_GONE);
    EXPECT_EQ(scr_window_by_id(g_close_window), nullptr);
    EXPECT_EQ(help_level(), 0);
}

TEST_F(HelpTest, AHookThatAnswers0TakesTheRequest) {
    InstalledFunction hook{"", ufn_from(help_hook), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_HELP, &hook, &one);
    form({{HELP_ATTR_TOPIC, "orders.item"}, {ED_HELPSCR, "hscreen"}});
    g_hook_answer = 0;
    run({HELP, ' ', kEnd});
    EXPECT_EQ(g_hook_topic, "orders.item");
    EXPECT_EQ(opened_names(), "");
    // A hook that declines leaves the request to the help screen.
    g_hook_answer = 1;
    run({HELP, ' ', kEnd});
    EXPECT_EQ(opened_names(), "hscreen");
}

TEST_F(HelpTest, TheValueFieldTakesTheCallingFieldsShape) {
    static InstalledFunction fields[] = {{"value_seen", ufn_from(value_seen), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    ScreenBuilder b("order", 24, 80);
    b.field("item", 2, 10, 6).attribute(RED).attr(ED_HELPSCR, "seenhelp").attr(ED_EDITMASK, "AAAAAA");
    b.attr(ED_RANGE_LOW, "A");
    b.field("customer", 4, 10, 12);
    push(b);
    sm_gofield(1);
    sm_n_putfield("item", "old");
    g_value_seen = {};
    run({HELP, EXIT});
    EXPECT_EQ(g_value_seen.length, 6);
    EXPECT_EQ(g_value_seen.display_attribute & 7u, static_cast<uint32_t>(RED));
    EXPECT_EQ(g_value_seen.mask, "AAAAAA");
    EXPECT_EQ(g_value_seen.range_low, "A");
    EXPECT_EQ(g_value_seen.help, "own");  // its own records of other codes stay
    EXPECT_EQ(g_value_seen.text, "old");
}

// A help screen whose menu field holds data is a menu: its field keeps its
// text and takes none of the calling field's.
TEST_F(HelpTest, AMenuFieldHoldingDataMakesTheHelpAMenu) {
    static InstalledFunction fields[] = {{"value_seen", ufn_from(value_seen), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_FIELD_FUNCS, fields, &count);
    add("menuhelp", ScreenBuilder("menuhelp", 5, 30)
                        .border(WHITE)
                        .field("m", 1, 1, 8)
                        .input(INPUT_MENU)
                        .value(1, "Pick")
                        .attr(ATTR_ENTRY_FUNC, "value_seen"));
    form({{ED_HELPSCR, "menuhelp"}});
    sm_n_putfield("item", "old");
    g_value_seen = {};
    run({HELP, EXIT});
    EXPECT_EQ(g_value_seen.text, "Pick");
    EXPECT_EQ(g_value_seen.length, 8);
    EXPECT_EQ(value(1), "old");
}

TEST_F(HelpTest, WhileHelpRunsTheOptionsItemIsOffAndADisplayIsMarked) {
    const MenuManagerHook manager = mnu_hook_set(mnu_manager);
    ASSERT_EQ(sm_menu_create(MNL_APPLIC, "smsysmen", "sm_main_menu"), MNERR_OK);
    ASSERT_GE(sm_n_mnitem_create(MNL_APPLIC, "smsysmen", "sm_main_menu", nullptr, MI_ACTION_BTTN, "sm_options"), 0);
    ASSERT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_options", MNI_ACTIVE), 1);
    InstalledFunction hook{"", ufn_from(help_hook), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_HELP, &hook, &one);
    g_hook_answer = 0;
    form({{ED_HELPSCR, "topichelp"}});
    // HELP inside the display help asks the hook with the help screen's topic.
    run({HELP, HELP, ' ', kEnd});
    EXPECT_EQ(g_hook_topic, "topic.help");
    EXPECT_EQ(g_hook_in_help, 1);
    EXPECT_EQ(g_hook_options, 0);
    EXPECT_EQ(sm_inquire(I_INHELP), 0);
    EXPECT_EQ(sm_n_mnitem_get_int(MNL_APPLIC, "smsysmen", "sm_main_menu", "sm_options", MNI_ACTIVE), 1);
    mnu_reset();
    mnu_hook_set(manager);
}

struct TransferCase {
    const char* what;
    const char* text;
    int want;
};
const TransferCase kTransferCases[] = {
    {"pairs separated by commas and blanks", "code #+0, name customer", 0},
    {"a comma inside brackets does not separate", "total(1,2) sum", 0},
    {"an open bracket", "code[2 #+0", -2},
    {"a closing bracket first", "code] #+0", -2},
    {"a word of 64 characters", "a123456789012345678901234567890123456789012345678901234567890123 #+0", -2},
};

TEST(HelpTransfer, BracketsMustBalanceAndWordsStayShort) {
    for (const TransferCase& c : kTransferCases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sm_transfer_s(c.text), c.want);
    }
}

}  // namespace

namespace {

// The help levels a control string saw when it ran in a nested executive
// loop from a help screen's entry, and the levels the entry saw afterwards.
std::vector<int> g_levels_seen;

int probe_levels(const char*) {
    g_levels_seen.push_back(help_level());
    return 0;
}

int running_entry(const char* name, int mode) {
    help_entry(name, mode);
    if (!opening(mode)) return 0;
    exec_screen_hook(EXEC_HOOK_RUN, const_cast<char*>("^probe_levels"));
    g_levels_seen.push_back(help_level());
    return 0;
}

}  // namespace

// A control string run in a nested executive loop from inside help starts
// with no help levels open, so help inside it nests from the first level;
// the levels are back when the loop ends.
TEST_F(HelpTest, ANestedExecutiveLoopSetsTheHelpLevelsAside) {
    static InstalledFunction entry[] = {{"running_entry", ufn_from(running_entry), 0, 0, 0, 0}};
    int one = 1;
    sm_install(IK_SCREEN_FUNCS, entry, &one);
    static InstalledFunction probe[] = {{"probe_levels", ufn_from(probe_levels), 0, 0, 0, 0}};
    one = 1;
    sm_install(IK_CONTROL_FUNCS, probe, &one);
    add("runner", ScreenBuilder("runner", 5, 30).border(WHITE).attr(kScreenEntry, "running_entry").label(1, 1, "Run"));
    g_levels_seen.clear();
    form({{ED_HELPSCR, "runner"}});
    run({HELP, ' ', EXIT});
    ASSERT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0].level, 1);
    EXPECT_EQ(g_levels_seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(help_level(), 0);
    inst_list_remove(IK_CONTROL_FUNCS, probe, 1);
    inst_list_remove(IK_SCREEN_FUNCS, entry, 1);
}

// HELP pressed on a displayed help opens that help's own help above it; the
// outer help goes on after the inner one closed and ends as usual.
TEST_F(HelpTest, HelpOnADisplayedHelpNestsAndBothClose) {
    add("helphelp",
        ScreenBuilder("helphelp", 5, 30).border(WHITE).attr(kScreenEntry, "help_entry").attr(ED_HELPSCR, "hscreen").label(1, 1, "Outer"));
    form({{ED_HELPSCR, "helphelp"}});
    run({HELP, HELP, ' ', ' '});
    EXPECT_EQ(opened_names(), "helphelp,hscreen");
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[1].level, 2);
    EXPECT_EQ(help_level(), 0);
    EXPECT_EQ(scr_current()->name, std::string("order"));
}
