// Option menus and combo boxes in character mode: the item list each item
// source gives, the keys that step through the items, and the list window on
// the system library's "ixoptmnu" with its list loop. Windows are opened
// from screens kept in memory; the list window is the one the build compiles
// into the system library.
#include <fstream>
#include <iterator>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "interaction/inputloop.h"
#include "interaction/optmenu.h"
#include "pi/pihooks.h"
#include "props/objid.h"
#include "screens/bits.h"
#include "screens/fieldquery.h"
#include "screens/itemref.h"
#include "screens/memform.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_window.h"
#include "test_form_support.h"

namespace {

using ost_test::ScreenBuilder;

// The terminal's code for the bell.
constexpr int kBellCode = 61;

// Holds the first positive id since the last reset. A test sets it back to -1 before opening a
// form, because record_optmnu_id stops sampling once it has one.
ObjectId g_id_seen = -1;
// Runs as the default screen function. The form's own opening can be the first call, when no item
// source is being read, so a value of 0 or below is sampled again on the next call. The first
// positive id then stays, whatever later calls would give.
int record_optmnu_id(const char*, int) {
    if (g_id_seen <= 0) g_id_seen = sm_optmnu_id();
    return 0;
}

// Pictures in the order PF9 was read. The vector outlives a single test, so SetUp empties it.
std::vector<std::string> g_snapshots;
// PF9 in a key script takes a picture of the terminal (as last flushed) and
// is dropped.
std::string (*g_picture)() = nullptr;
// A key-change function: the value it returns replaces the key that was read, and 0 means that no
// key is passed on. PF9 therefore takes its picture without reaching the list loop or the form.
int snapshot_key(int key) {
    if (key != PF9) return key;
    if (g_picture != nullptr) g_snapshots.push_back(g_picture());
    return 0;
}

// Each test starts with a blank base window, the system list screen "ixoptmnu" registered in
// memory and snapshot_key installed. Tests open their forms above the base window with open(),
// which also registers the image, and TearDown closes whatever they left open.
class OptionMenuTest : public display_test::FormTest {
protected:
    // The order matters: the memory forms are cleared before "ixoptmnu" is added to them, and the
    // base window is shown before any test window, since TearDown closes windows down to it.
    void SetUp() override {
        FormTest::SetUp();
        optmnu_hooks_install();
        memform_clear();
        // Without OST_BINARY_DIR the list screen is looked for under the current directory, as
        // "./syslib/ixoptmnu".
        const char* dir = std::getenv("OST_BINARY_DIR");
        std::ifstream in(std::string(dir != nullptr ? dir : ".") + "/syslib/ixoptmnu", std::ios::binary);
        // A file that cannot be opened reads as an empty vector, which add_image reports as a
        // failure with the screen's name.
        add_image("ixoptmnu", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        base_ = show(ScreenBuilder("base", 24, 80).build(), 0, 0);
        g_snapshots.clear();
        // The picture function is a plain function pointer, so its lambda cannot capture the
        // fixture and reaches it through this static pointer instead.
        active_test = this;
        // The picture covers 25 lines, which on the 26-line display of the scrolling test leaves
        // out the status line.
        g_picture = [] { return active_test->screen_text(25); };
        InstalledFunction change{"", ufn_from(snapshot_key), 0, 0, 0, 0};
        sm_install(IK_KEY_CHANGE, &change, nullptr);
    }
    // The installed functions go first, so that closing the remaining windows no longer calls the
    // test's own recorders. The memory forms are cleared only after the windows opened from them
    // are closed.
    void TearDown() override {
        int none = 0;
        sm_install(IK_KEY_CHANGE, nullptr, &none);
        sm_install(IK_DEFAULT_SCREEN, nullptr, &none);
        while (scr_current() != nullptr && scr_current() != base_) sm_close_window();
        memform_clear();
        FormTest::TearDown();
    }

    // The bytes are moved into images_ before their address is handed over. A std::list does not
    // move its elements as it grows, so the pointers given for earlier images stay valid until the
    // fixture is destroyed.
    void add_image(const std::string& name, std::vector<uint8_t> image) {
        ASSERT_FALSE(image.empty()) << name;
        images_.push_back(std::move(image));
        ASSERT_EQ(memform_add(name.c_str(), images_.back().data(), static_cast<long>(images_.back().size())), 0);
    }
    // Opens the screen as a window at the top left; it becomes current.
    ScreenRecord* open(const std::string& name, const ScreenBuilder& b) {
        // Every call adds an image, even under a name used before; the list loop test does this
        // with "tab".
        add_image(name, b.bytes());
        EXPECT_EQ(sm_r_window(name.c_str(), 0, 0), 0);
        return scr_current();
    }
    // Item numbers start at 1. A null list gives an empty vector, which is distinct from a list of
    // one empty item, {""}, the result expected for a source that holds nothing.
    static std::vector<std::string> items(FieldRecord* field) {
        std::vector<std::string> out;
        const OptionMenuItems* list = optmnu_items_build(field, 0);
        if (list == nullptr) return out;
        for (int i = 1; i <= list->count; ++i) out.emplace_back(optmnu_item_text(list, i));
        return out;
    }
    // Runs the keys through sm_input without drawing afterwards.
    void run(const std::vector<int>& codes) {
        // Keys a tenth of a second apart, so that the display is drawn while
        // the program waits for each.
        uint32_t at = term_.now();
        // Codes above 255 are logical keys such as DARR and go in as keys; the rest are typed as
        // one character. With now() at 1000, two codes arrive at 1100 and 1200.
        for (int code : codes) {
            at += 100;
            if (code > 255) term_.key_at(at, code);
            else term_.type_at(at, std::string(1, static_cast<char>(code)));
        }
        // sm_input is expected to return only because the script ran out, so every key has been
        // read by the time the caller checks its results.
        EXPECT_EQ(sm_input(IN_AUTO), ost_test::ScriptTerminal::kEndOfScript);
    }

    static OptionMenuTest* active_test;
    ScreenRecord* base_ = nullptr;
    std::list<std::vector<uint8_t>> images_;
};
OptionMenuTest* OptionMenuTest::active_test = nullptr;

// A screen of two colour fields, the source of kinds 0 and 1.
ScreenBuilder colours_screen() {
    // Each field carries one value, so a list read from this screen in tab order is Cyan, then
    // Blue.
    return ScreenBuilder("colours", 4, 20).field("c1", 1, 1, 8).value(1, "Cyan").field("c2", 2, 1, 8).value(1, "Blue");
}

// Each case opens a form, checks whether its list already exists, builds the list, and checks the
// id seen while a source screen was read. The recorder is installed once and g_id_seen is reset
// for each case.
TEST_F(OptionMenuTest, EachSourceGivesItsItems) {
    // The source screen has to be registered before the forms that name it: kind 0 reads it while
    // the form opens.
    add_image("colours", colours_screen().bytes());
    InstalledFunction recorder{"", ufn_from(record_optmnu_id), 0, 0, 0, 0};
    sm_install(IK_DEFAULT_SCREEN, &recorder, nullptr);
    struct Case {
        const char* what;
        ScreenBuilder form;
        // True only for kind 0; the other kinds build their list on the first request.
        bool built_on_open;
        // True for kinds 0 and 1, the only cases in which the recorder's id is checked.
        bool reads_screen;
        int form_kind;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"kind 0: a named screen in tab order, when the form opens",
         ScreenBuilder("f0", 6, 40).field("pick", 1, 1, 8).option_menu(0, 0, "colours"), true, true, 0,
         {"Cyan", "Blue"}},
        {"kind 1: a named screen, when first needed",
         ScreenBuilder("f1", 6, 40).field("pick", 1, 1, 8).option_menu(1, 0, "colours"), false, true, 1,
         {"Cyan", "Blue"}},
        {"kind 2: the stored texts in order",
         ScreenBuilder("f2", 6, 40).field("pick", 1, 1, 8).option_menu(2).option_item("Red").option_item("Green"),
         false, false, 2, {"Red", "Green"}},
        {"kind 3: the occurrences holding data",
         ScreenBuilder("f3", 6, 40).field("pick", 1, 1, 8).scrolling(10).value(1, "Oak").value(2, "Elm").option_menu(),
         false, false, 3, {"Oak", "Elm"}},
        {"a combo box of its occurrences",
         ScreenBuilder("f4", 6, 40).field("pick", 1, 1, 8).scrolling(10).value(1, "Ash").combo_box(), false, false, 3,
         {"Ash"}},
        {"a source that gives nothing: one empty item",
         ScreenBuilder("f5", 6, 40).field("pick", 1, 1, 8).option_menu(2), false, false, 2, {""}},
        {"an empty array: one empty item", ScreenBuilder("f6", 6, 40).field("pick", 1, 1, 8).scrolling(5).option_menu(),
         false, false, 3, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_id_seen = -1;
        // The description doubles as the screen name, which gives every case its own entry among
        // the memory forms.
        ScreenRecord* form = open(c.what, c.form);
        ASSERT_NE(form, nullptr);
        FieldRecord* pick = scr_field_of(form, 1);
        // This check has to come before items(), which builds the list and would hide whether
        // opening the form had done so.
        EXPECT_EQ((pick->widget_flags & WIDGET_OPTION_ITEMS) != 0, c.built_on_open);
        EXPECT_EQ(items(pick), c.want);
        if (c.reads_screen) {
            EXPECT_EQ(g_id_seen, pr_id_of_record(0, pick)) << "sm_optmnu_id while the source screen opens";
        }
        // The id is set only while a source screen is being read, so it is 0 again here for every
        // case.
        EXPECT_EQ(sm_optmnu_id(), 0);
        // Only kind 3, where the field's own occurrences are the items, counts as having no
        // source. Kind 2 with no stored items still has one, though its list is just as empty.
        EXPECT_EQ(optmnu_has_no_source(pick), !c.reads_screen && c.form_kind == 3);
        sm_close_window();
        EXPECT_EQ(scr_current(), base_);
    }
}

// Two fields with different sources show the two strengths of invalidation: with 0 a list read on
// open survives, with 1 it is discarded too.
TEST_F(OptionMenuTest, InvalidationRebuildsAllButScreenListsReadOnOpen) {
    add_image("colours", colours_screen().bytes());
    ScreenRecord* form = open("form", ScreenBuilder("form", 6, 40)
                                          .field("own", 1, 1, 8).scrolling(10).value(1, "Oak").option_menu()
                                          .field("onopen", 2, 1, 8).option_menu(0, 0, "colours"));
    FieldRecord* own = scr_field_of(form, 1);
    FieldRecord* on_open = scr_field_of(form, 2);
    EXPECT_EQ(items(own), (std::vector<std::string>{"Oak"}));
    EXPECT_EQ(items(on_open), (std::vector<std::string>{"Cyan", "Blue"}));
    // Writes occurrence 2 of field 1. The list already built does not follow the data, so "Elm"
    // shows up only after the invalidation below.
    ASSERT_EQ(sm_o_putfield(1, 2, "Elm"), 0);
    EXPECT_EQ(items(own), (std::vector<std::string>{"Oak"})) << "kept until invalidated";
    for (FieldRecord* field : {own, on_open}) optmnu_items_invalidate(field, 0);
    EXPECT_EQ(items(own), (std::vector<std::string>{"Oak", "Elm"}));
    EXPECT_NE(on_open->widget_flags & WIDGET_OPTION_ITEMS, 0);
    // The second argument is what differs from the loop above: nonzero also drops the list that
    // was read when the form opened.
    optmnu_items_invalidate(on_open, 1);
    EXPECT_EQ(on_open->widget_flags & WIDGET_OPTION_ITEMS, 0) << "discarded";
}

// Items Red, Green, Blue, Grey.
ScreenBuilder colour_menu(bool combo = false) {
    // Items are numbered from 1, so Red is 1 and Grey is 4; the driver log tests rely on these
    // numbers. The field "next" gives the cursor somewhere to go when a choice moves on.
    ScreenBuilder b("menu", 6, 40);
    b.field("colour", 1, 1, 8);
    if (combo) b.combo_box(2);
    else b.option_menu(2);
    b.option_item("Red").option_item("Green").option_item("Blue").option_item("Grey");
    b.field("next", 3, 1, 8);
    return b;
}

// Calls the handler directly with no list open. The results expected are 1 for a key that changed
// the value, 0 for a key left to others, -1 for a character without a match and -2 for a key
// refused with the bell.
TEST_F(OptionMenuTest, OptionMenuKeysStepThroughTheItems) {
    struct Case {
        const char* what;
        const char* value;
        int key;
        int want_result;
        const char* want_value;
    };
    const Case cases[] = {
        {"DARR on a value that is no item: item 1", "Purple", DARR, 1, "Red"},
        {"UARR on a value that is no item: the last item", "Purple", UARR, 1, "Grey"},
        {"DARR steps forward", "Red", DARR, 1, "Green"},
        {"DARR from the last item wraps to the first", "Grey", DARR, 1, "Red"},
        {"UARR from the first item wraps to the last", "Red", UARR, 1, "Grey"},
        {"a character: the next item after the current that starts with it", "Red", 'G', 1, "Green"},
        {"the same character again moves on", "Green", 'G', 1, "Grey"},
        {"and wraps round", "Grey", 'G', 1, "Green"},
        {"case is folded", "Red", 'b', 1, "Blue"},
        {"a character that matches no item", "Blue", 'x', -1, "Blue"},
        {"DELE rings the bell and is dropped", "Blue", DELE, -2, "Blue"},
        {"other keys are not handled", "Blue", HOME, 0, "Blue"},
    };
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one form, so the value and the cursor are set anew each time. The
        // character search starts after the current item: from Green (2), 'G' passes Blue and
        // finds Grey (4); from Grey it wraps past Red to Green.
        ASSERT_EQ(sm_putfield(1, c.value), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        // The count of bells runs on across cases, so only the difference is compared. A character
        // without a match stays silent; DELE alone rings.
        const int bells = controls_of(kBellCode);
        KeyEvent event{c.key, KEY_PROCESS, c.key, 0};
        EXPECT_EQ(optmnu_key(&event), c.want_result);
        EXPECT_STREQ(sm_fptr(1), c.want_value);
        EXPECT_EQ(controls_of(kBellCode) - bells, c.key == DELE ? 1 : 0);
    }
}

// The key that would select Green in an option menu returns 0 here and goes on to the editor.
// "Gold" is not among the items, which shows that a combo box accepts text outside its list.
TEST_F(OptionMenuTest, AComboBoxPassesCharactersToItsEditor) {
    ScreenRecord* form = open("combo", colour_menu(true));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_gofield(1), 0);
    KeyEvent event{'G', KEY_PROCESS, 'G', 0};
    EXPECT_EQ(optmnu_key(&event), 0);
    keys({'G', 'o', 'l', 'd'});
    EXPECT_STREQ(sm_fptr(1), "Gold");
}

// A form whose option field at line 14, column 10 lists "Item 01" to
// "Item 20" from its stored items, followed by a text field.
ScreenBuilder long_list_form(bool notab) {
    // The numbers below 10 get a leading zero, so all item texts are seven characters long. The
    // label takes no field number: "item" is field 1 and "after" is field 2.
    ScreenBuilder b("long", 24, 80);
    b.label(14, 2, "Item:").field("item", 14, 10, 10).option_menu(2);
    // Set before "after" is added, so that NOTAB applies to the "item" field.
    if (notab) b.input(INPUT_NOTAB);
    for (int i = 1; i <= 20; ++i) b.option_item((i < 10 ? "Item 0" : "Item ") + std::to_string(i));
    b.field("after", 16, 10, 10);
    return b;
}

TEST_F(OptionMenuTest, TheListWindowOpensBelowTheFieldAndScrolls) {
    // A display of 25 lines for the screens, the status line below them: the
    // window opens at line 15 and shows 8 of the 20 items.
    display_test::load_video(display_test::test_video(26, 80));
    // The display has just been replaced by a larger one, so the image buffers are allocated again
    // and the remembered terminal state is dropped before the form is opened.
    scr_image_buffers_alloc();
    dsp_terminal_state_forget();
    ScreenRecord* form = open("long", long_list_form(false));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_gofield(1), 0);
    // The field is empty, so the list opens on item 1. Nine DARR lead to item 10, past the eight
    // visible rows, which forces the list to scroll before the second picture. The third is taken
    // after EXIT has closed the window.
    std::vector<int> script = {OPTDN, PF9};
    for (int i = 0; i < 9; ++i) script.push_back(DARR);
    script.insert(script.end(), {PF9, EXIT, PF9});
    run(script);
    // Has to stop the test on a mismatch, because the next lines index the three pictures.
    ASSERT_EQ(g_snapshots.size(), 3u);
    EXPECT_EQ(g_snapshots[0], display_test::fixture_text("optmnu_open.txt")) << g_snapshots[0];
    EXPECT_EQ(g_snapshots[1], display_test::fixture_text("optmnu_scrolled.txt")) << g_snapshots[1];
    EXPECT_EQ(g_snapshots[2], display_test::fixture_text("optmnu_closed.txt")) << g_snapshots[2];
    EXPECT_STREQ(sm_fptr(1), "");
}

// Runs whole scripts through sm_input, so both the handler's result and the cursor move that
// follows are covered. From "Item 05", one DARR and XMIT put "Item 06" and leave the cursor in
// field 2.
TEST_F(OptionMenuTest, TheListLoopPutsTheChoiceOrLeavesTheValue) {
    struct Case {
        const char* what;
        bool notab;
        const char* value;
        std::vector<int> keys;
        const char* want_value;
        // Field 1 is the option field itself, where the cursor remains after EXIT or with NOTAB;
        // field 2 is the text field after it.
        int want_field;
    };
    const Case cases[] = {
        {"XMIT puts the item and moves on", false, "", {OPTDN, DARR, DARR, XMIT}, "Item 03", 2},
        {"on an element with NOTAB the cursor stays", true, "", {OPTDN, DARR, DARR, XMIT}, "Item 03", 1},
        {"the list opens on the current item", false, "Item 05", {OPTDN, DARR, XMIT}, "Item 06", 2},
        {"a character chooses as XMIT does", false, "Item 05", {OPTDN, UARR, 'x'}, "Item 04", 2},
        {"EXIT leaves the value", false, "Item 05", {OPTDN, DARR, DARR, EXIT}, "Item 05", 1},
        {"TAB ends the list and moves on", false, "Item 05", {OPTDN, TAB}, "Item 05", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The two variants of the form are registered under different names, so neither stands in
        // for the other.
        ScreenRecord* form = open(c.notab ? "notab" : "tab", long_list_form(c.notab));
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(sm_putfield(1, c.value), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        run(c.keys);
        // The list window has closed itself, leaving the form current; sm_fptr below reads the
        // current screen.
        EXPECT_EQ(scr_current(), form);
        EXPECT_STREQ(sm_fptr(1), c.want_value);
        ASSERT_NE(form->current_element, nullptr);
        EXPECT_EQ(form->current_element->field_number, c.want_field);
        sm_close_window();
    }
}

// A window system that shows the drop-down itself: keys pass unchanged, the
// list calls are logged as "operation value".
std::vector<std::string> g_driver_log;
// Answering 1 to the drop-down call tells the handler that the list is shown elsewhere, so it
// opens no window of its own but still reads the keys. The key filter has to return its value, or
// the keys would be changed on the way.
int driver_hook(int operation, int value, void*) {
    if (operation == CTL_KEY_FILTER) return value;
    if (operation == CTL_OPTION_DROP_DOWN || operation == CTL_OPTION_SELECTION || operation == CTL_OPTION_DONE)
        g_driver_log.push_back(std::to_string(operation) + " " + std::to_string(value));
    return operation == CTL_OPTION_DROP_DOWN ? 1 : 0;
}

TEST_F(OptionMenuTest, AWindowSystemShowsTheListAndIsToldTheSelection) {
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_putfield(1, "Red"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    // Cleared after the form is set up, so that the log holds only the calls of this one
    // drop-down.
    g_driver_log.clear();
    // The keys are queued before the handler is called because it reads them itself and returns
    // only when the list has ended.
    term_.key(DARR);
    term_.type(" x");
    term_.key(XMIT);
    const ControlHook previous = xi_set_control_hook(driver_hook);
    KeyEvent event{OPTDN, KEY_PROCESS, OPTDN, 0};
    const int result = optmnu_key(&event);
    // The earlier hook is put back before anything is checked, so that it is in place for the rest
    // of the test and for TearDown.
    xi_set_control_hook(previous);
    EXPECT_EQ(result, 1);
    // Space steps as DARR does; a character that matches nothing changes nothing.
    EXPECT_EQ(g_driver_log,
              (std::vector<std::string>{"1802 1", "1803 1", "1803 2", "1803 3", "1808 0", "1802 0"}));
    // The log's selections end at item 3: Red is 1, DARR moves to 2, the space to 3, and 'x' adds
    // no entry.
    EXPECT_STREQ(sm_fptr(1), "Blue");
}

// A page is longer than the list, so every move from inside it is cut at an end: Green is 2, and 2
// + 10 stops at 4. Only a move that starts on an end item wraps. SPGU goes towards the last item,
// SPGD towards the first.
TEST_F(OptionMenuTest, PagingThroughAShownListStopsAtTheEndsAndWrapsFromThem) {
    struct Case {
        const char* what;
        const char* value;
        int key;
        const char* want_value;
    };
    // Four items and no row count: a page is ten items.
    const Case cases[] = {
        {"SPGU from inside the list stops at the last item", "Green", SPGU, "Grey"},
        {"SPGD from inside the list stops at the first item", "Blue", SPGD, "Red"},
        {"SPGU from the last item goes to the first", "Grey", SPGU, "Red"},
        {"SPGD from the first item goes to the last", "Red", SPGD, "Grey"},
    };
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(1, c.value), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        term_.key(c.key);
        // EXIT only ends the loop here. With a list shown by the window system each step already
        // changes the field, so the paged item stays, unlike in the library's own list window.
        term_.key(EXIT);
        const ControlHook previous = xi_set_control_hook(driver_hook);
        KeyEvent event{OPTDN, KEY_PROCESS, OPTDN, 0};
        EXPECT_EQ(optmnu_key(&event), 1);
        xi_set_control_hook(previous);
        EXPECT_STREQ(sm_fptr(1), c.want_value);
    }
}

// A key-change function that opens another window when 'o' is read.
int opening_key(int key) {
    // The key is still returned, so the list loop sees 'o' after the current screen has changed
    // beneath it.
    if (key == 'o') sm_r_window("other", 5, 5);
    return key;
}

// After 'o' the log goes straight to the two closing entries. No "1803 2" appears, so the DARR
// queued behind it did not step the list, and the form keeps Red.
TEST_F(OptionMenuTest, AnotherScreenBecomingCurrentClosesAShownList) {
    // Registered in advance because opening_key opens it by name in the middle of the list loop.
    add_image("other", ScreenBuilder("other", 3, 10).bytes());
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_putfield(1, "Red"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    g_driver_log.clear();
    term_.type("o");
    term_.key(DARR);
    term_.key(XMIT);
    InstalledFunction change{"", ufn_from(opening_key), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    const ControlHook previous = xi_set_control_hook(driver_hook);
    KeyEvent event{OPTDN, KEY_PROCESS, OPTDN, 0};
    const int result = optmnu_key(&event);
    xi_set_control_hook(previous);
    EXPECT_EQ(result, 1);
    ASSERT_NE(scr_current(), form);
    EXPECT_EQ(g_driver_log, (std::vector<std::string>{"1802 1", "1803 1", "1808 0", "1802 0"}));
    // sm_fptr reads field 1 of the current screen, which is now "other", so the form is made
    // current for the check.
    ScrCurrentScope scope(form);
    EXPECT_STREQ(sm_fptr(1), "Red");
}

// The list field's display width and maximum length, taken on PF8.
int g_list_width = -1;
// Stays -1, like the width, when PF8 was never read or the current screen had no field 1.
int g_list_length = -1;
// Has to be read while the list is open: the list window is then the current screen and its field
// 1 is the list. Returning 0 keeps PF8 from ending the loop.
int list_shape_key(int key) {
    if (key != PF8) return key;
    FieldRecord* list = scr_field_of(scr_current(), 1);
    g_list_width = list != nullptr ? fld_widget_display_length(list) : -1;
    g_list_length = list != nullptr ? fld_value_length(list) : -1;
    return 0;
}

// The list window's height in lines, taken on PF7.
int g_list_lines = -1;
// Measures the current screen, so PF7 belongs between OPTDN and EXIT in a script. The height
// includes the two border lines.
int list_lines_key(int key) {
    if (key != PF7) return key;
    g_list_lines = scr_current() != nullptr ? scr_current()->lines : -1;
    return 0;
}

TEST_F(OptionMenuTest, TheListShowsAsManyRowsAsFitAndAtLeastFive) {
    // 25 lines for the screens; the window opens a line below the field and
    // has a border line above and below its rows.
    display_test::load_video(display_test::test_video(26, 80));
    scr_image_buffers_alloc();
    dsp_terminal_state_forget();
    struct Case {
        const char* what;
        int line;   // the option field's line
        int rows;   // the source's row count
        int items;
        int want_lines;
    };
    const Case cases[] = {
        {"rows to the bottom of the display", 14, 0, 20, 10},
        {"never fewer than five", 19, 0, 20, 7},
        {"as many as the items when they fit", 2, 0, 20, 22},
        {"the source's row count", 14, 3, 20, 5},
        {"few items", 19, 0, 4, 6},
    };
    InstalledFunction change{"", ufn_from(list_lines_key), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index makes the name unique, "rows0" to "rows4".
        const std::string name = "rows" + std::to_string(&c - cases);
        ScreenBuilder b(name, 24, 80);
        b.field("item", c.line, 10, 10).option_menu(2, c.rows);
        for (int k = 1; k <= c.items; ++k) b.option_item("Item " + std::to_string(k));
        ScreenRecord* form = open(name, b);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(sm_gofield(1), 0);
        // Reset so that a case whose PF7 is never read fails instead of passing on the previous
        // height.
        g_list_lines = -1;
        run({OPTDN, PF7, EXIT});
        EXPECT_EQ(g_list_lines, c.want_lines);
        sm_close_window();
    }
}

// The width in columns that the list window shows, taken on PF6.
int g_list_columns = -1;
// Counts the visible columns from first to last inclusive, borders among them; hence the + 1.
int list_columns_key(int key) {
    if (key != PF6) return key;
    const ScreenRecord* s = scr_current();
    g_list_columns = s != nullptr ? s->view_last_column - s->view_first_column + 1 : -1;
    return 0;
}

// The window shows its list and its two border columns: the longer of the
// field's width and its longest item, within the field's maximum length,
// however many rows the list has.
TEST_F(OptionMenuTest, TheListWindowIsAsWideAsItsList) {
    struct Case {
        const char* what;
        int width;        // the option field's display width
        int maximum;      // its maximum length (0: its width)
        const char* item; // the longest item
        int items;        // how many
        int want_columns;
    };
    // Columns are the list's width plus 2. "Light blue" has 10 characters: a maximum of 12 lets
    // the list grow from 6 to 10, giving 12 columns, while a maximum of 8 cuts it to 8, giving 10.
    // A field 30 wide gives 32 whatever its items.
    const Case cases[] = {
        {"a narrow field with short items", 6, 0, "Red", 2, 8},
        {"as many rows as the list screen holds", 6, 0, "Red", 5, 8},
        {"more rows than the list screen holds", 6, 0, "Red", 8, 8},
        {"an item longer than the field", 6, 12, "Light blue", 2, 12},
        {"the field's maximum length holds it", 6, 8, "Light blue", 5, 10},
        {"a field wider than the list screen", 30, 0, "Red", 5, 32},
    };
    InstalledFunction change{"", ufn_from(list_columns_key), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "cols" + std::to_string(&c - cases);
        ScreenBuilder b(name, 24, 80);
        auto& f = b.field("item", 2, 10, c.width);
        // A maximum of 0 leaves the field unshifted, so its display width is also its maximum
        // length.
        if (c.maximum > 0) f.shift(c.maximum, 1);
        f.option_menu(2);
        b.option_item(c.item);
        // The other items are single digits, so c.item stays the longest and alone decides the
        // width.
        for (int k = 2; k <= c.items; ++k) b.option_item(std::to_string(k));
        ScreenRecord* form = open(name, b);
        ASSERT_NE(form, nullptr);
        ASSERT_EQ(sm_gofield(1), 0);
        g_list_columns = -1;
        run({OPTDN, PF6, EXIT});
        EXPECT_EQ(g_list_columns, c.want_columns);
        sm_close_window();
    }
}

// Width and length are checked apart: cutting the list for display must not shorten the text it
// can hold. The first item is exactly 30 characters, the field's full maximum.
TEST_F(OptionMenuTest, AListCutByTheDisplayKeepsTheFieldsMaximumLength) {
    // A field 10 wide holding up to 30 characters at column 60: the list is
    // cut to 19 columns and shifts through the rest.
    ScreenBuilder b("wide", 24, 80);
    b.field("item", 2, 60, 10).shift(30, 1).option_menu(2);
    b.option_item("A rather long item of thirty c").option_item("Short");
    ScreenRecord* form = open("wide", b);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_gofield(1), 0);
    InstalledFunction change{"", ufn_from(list_shape_key), 0, 0, 0, 0};
    sm_install(IK_KEY_CHANGE, &change, nullptr);
    run({OPTDN, PF8, EXIT});
    // The columns from 60 to 78; column 79, the last of the display, is left for the border.
    EXPECT_EQ(g_list_width, 19);
    EXPECT_EQ(g_list_length, 30);
}


// Same steps as the OPTDN case that opens on the current item, with the same outcome: "Item 06"
// and the cursor in field 2.
TEST_F(OptionMenuTest, ZoomOpensTheListLikeTheDropDownKey) {
    ScreenRecord* form = open("tab", long_list_form(false));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_putfield(1, "Item 05"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    run({ZOOM, DARR, XMIT});
    EXPECT_STREQ(sm_fptr(1), "Item 06");
    ASSERT_NE(form->current_element, nullptr);
    EXPECT_EQ(form->current_element->field_number, 2);
}

// Calls the handler directly, so that the key it leaves behind can be seen. XMIT moves on by
// leaving a TAB to be read next; keys that merely end the list are themselves left for the next
// read, except CLWIN, which is used up.
TEST_F(OptionMenuTest, TheKeysThatEndTheListLoop) {
    struct Case {
        const char* what;
        std::vector<int> in_list;  // keys read while the list is open
        int key;                   // the key handed to the handler
        int want_result;
        const char* want_value;
        int want_next;             // the key read next (0: none waits)
    };
    const Case cases[] = {
        {"the selection event is handled", {}, KEY_OPTION_SELECTED, 1, "Red", 0},
        {"XMIT takes the item at the cursor and moves on", {DARR, XMIT}, OPTDN, 1, "Green", TAB},
        {"logical keys other than the arrows are ignored", {HOME, DARR, XMIT}, OPTDN, 1, "Green", TAB},
        {"a key above the logical keys ends the list and is read next", {PF1}, OPTDN, 1, "Red", PF1},
        {"CLAPP ends the list and is read next", {CLAPP}, OPTDN, 1, "Red", CLAPP},
        {"BACK ends the list and is read next", {BACK}, OPTDN, 1, "Red", BACK},
        {"CLWIN closes the list and leaves the value", {DARR, CLWIN}, OPTDN, 1, "Red", 0},
    };
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sm_putfield(1, "Red"), 0);
        ASSERT_EQ(sm_gofield(1), 0);
        // Queued ahead, since the handler reads these keys inside its own loop before it returns.
        for (int k : c.in_list) term_.key(k);
        KeyEvent event{c.key, KEY_PROCESS, c.key, 0};
        EXPECT_EQ(optmnu_key(&event), c.want_result);
        EXPECT_EQ(scr_current(), form);
        EXPECT_STREQ(sm_fptr(1), c.want_value);
        // sm_keyhit is asked first so that an empty queue counts as 0 rather than being read.
        // Taking the key also empties the queue for the next case.
        EXPECT_EQ(sm_keyhit(0) != 0 ? sm_getkey() : 0, c.want_next);
    }
}

// In an option menu the arrows would step and DELE would ring the bell; here all three return 0,
// which leaves them to the editor.
TEST_F(OptionMenuTest, AComboBoxLeavesTheArrowsAndDeleteToItsEditor) {
    ScreenRecord* form = open("combo", colour_menu(true));
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_gofield(1), 0);
    for (int key : {DARR, UARR, DELE}) {
        SCOPED_TRACE(key);
        KeyEvent event{key, KEY_PROCESS, key, 0};
        EXPECT_EQ(optmnu_key(&event), 0);
    }
}

// From Red (1) the keys give 2, 1, 4 by wrapping and 3, which is Blue. HOME adds no entry and EXIT
// ends the list with the last step kept.
TEST_F(OptionMenuTest, AShownListStepsOnTheSideArrowsAndBackspace) {
    ScreenRecord* form = open("menu", colour_menu());
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(sm_putfield(1, "Red"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    g_driver_log.clear();
    // RARR forward, LARR back, LARR from the first wraps to the last, BKSP
    // back, HOME ignored.
    for (int key : {RARR, LARR, LARR, BKSP, HOME, EXIT}) term_.key(key);
    // Taken before the loop to show that neither BKSP nor the ignored HOME rings the bell while a
    // list is shown.
    const int bells = controls_of(kBellCode);
    const ControlHook previous = xi_set_control_hook(driver_hook);
    KeyEvent event{OPTDN, KEY_PROCESS, OPTDN, 0};
    EXPECT_EQ(optmnu_key(&event), 1);
    xi_set_control_hook(previous);
    EXPECT_EQ(g_driver_log, (std::vector<std::string>{"1802 1", "1803 1", "1803 2", "1803 1", "1803 4", "1803 3",
                                                      "1808 0", "1802 0"}));
    EXPECT_EQ(controls_of(kBellCode) - bells, 0);
    EXPECT_STREQ(sm_fptr(1), "Blue");
}

}  // namespace
