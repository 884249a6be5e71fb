// The file box in character mode on the system library's screen "ixfilebx",
// driven by scripted keys over the screen manager that the program's test
// environment started; and the driver's dialog through a recording control
// hook.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/alloc.h"
#include "foundation/install.h"
#include "foundation/oshooks.h"
#include "interaction/keycodes.h"
#include "interaction/selgroup.h"
#include "interaction/winopen.h"
#include "pi/pihooks.h"
#include "platform/tty_protocol.h"
#include "screens/filebox.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_display.h"
#include "sm_field.h"
#include "sm_filebox.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_option.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"

namespace filebox_test {
namespace {

using ost_test::ScriptTerminal;

std::vector<std::string> g_messages;
std::string g_last_screen;
int (*g_device)(int, int, void*) = nullptr;

std::string screen_text() {
    ScriptTerminal* term = ScriptTerminal::active();
    return term != nullptr ? term->screen() : "";
}

int snapshot_device(int operation, int value, void* data) {
    if (operation == TIO_READ_KEY || operation == TIO_READ_INPUT_KEY) g_last_screen = screen_text();
    return g_device(operation, value, data);
}

int message_hook(int, const char* text, int) {
    g_messages.emplace_back(text != nullptr ? text : "");
    return 1;
}

// A script that has run out ends the box as EXIT would, so that a box that
// does not end on the keys given fails the test instead of waiting.
// PF9 stands for the mouse: it puts the cursor on "status1".
bool g_ran_out = false;
int key_hook(int key) {
    if (key == PF9) {
        sm_n_gofield("status1");
        return 0;
    }
    if (key != ScriptTerminal::kEndOfScript) return key;
    g_ran_out = true;
    return EXIT;
}

void hook_install(int kind, sm_ifunc function) {
    InstalledFunction record{"test", function, 0, 0, 0, 0};
    int count = function != nullptr ? 1 : 0;
    sm_install(kind, function != nullptr ? &record : nullptr, &count);
}

std::string cwd() { return std::filesystem::current_path().string(); }

class FileBox : public ::testing::Test {
protected:
    void SetUp() override {
        while (scr_current() != nullptr) sm_close_screen();
        term = ScriptTerminal::active();
        ASSERT_NE(term, nullptr);
        fbx_forget();
        start_dir = cwd();
        g_messages.clear();
        g_last_screen.clear();
        g_ran_out = false;
        g_device = os_hooks.device;
        os_hooks.device = snapshot_device;
        hook_install(IK_ERROR_DISPLAY, ufn_from(message_hook));
        hook_install(IK_KEY_CHANGE, ufn_from(key_hook));
        // The box runs in the test's directory, which holds a.txt, b.dat and
        // the directory "sub" with c.txt.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        here = cwd();
        dir.write("a.txt", "a");
        dir.write("b.dat", "b");
        std::filesystem::create_directory(dir.file("sub"));
        dir.write("sub/c.txt", "c");
        dir.write("abcdefgh.txt", "12");
    }
    void TearDown() override {
        ::chdir(start_dir.c_str());
        while (scr_current() != nullptr) sm_close_screen();
        os_hooks.device = g_device;
        hook_install(IK_ERROR_DISPLAY, nullptr);
        hook_install(IK_KEY_CHANGE, nullptr);
        while (sm_keyhit(0) > 0) sm_getkey();
        fbx_forget();
    }
    void type(const std::string& text) { term->type(text); }
    void key(int code) { term->key(code); }
    void keys(const std::vector<int>& codes) {
        for (int code : codes) key(code);
    }
    // Runs the box and answers its result word; the name in *name.
    int box(std::string* name, const char* filter = "*", const char* directory = nullptr, int options = 0,
            int size = 261) {
        std::vector<char> buffer(static_cast<size_t>(size) + 1, 'x');
        const int answer = sm_filebox(buffer.data(), size, directory, filter, "Pick", options);
        *name = buffer.data();
        return answer;
    }
    bool said(const std::string& text) const {
        for (const std::string& m : g_messages)
            if (m.find(text) != std::string::npos) return true;
        return false;
    }

    ScriptTerminal* term = nullptr;
    ost_test::TempDir dir;
    std::string start_dir;
    std::string here;
};

// The keys that go from "wild" to the first entry of the directory list.
const std::vector<int> kToDirectoryList = {TAB, TAB};

TEST_F(FileBox, TypedNamesAndExit) {
    struct Case {
        const char* what;
        std::string typed;
        std::vector<int> keys;
        int options;
        int size;
        int want;
        std::string want_name;
    };
    const Case cases[] = {
        {"a file of the current directory: the bare name", "a.txt", {XMIT}, 0, 261, 1, "a.txt"},
        {"NL accepts as XMIT does", "b.dat", {NL}, 0, 261, 1, "b.dat"},
        {"EXIT: nothing", "", {EXIT}, 0, 261, 0, ""},
        {"a buffer too small: -1", "a.txt", {XMIT}, 0, 5, -1, "a.tx"},
        {"a name that need not exist", "new.txt", {XMIT}, 1, 261, 1, "new.txt"},
        {"a name of 12 characters into 5 bytes", "abcdefgh.txt", {XMIT}, 0, 5, -1, "abcd"},
        {"a name typed with its directory: the full path", "sub/c.txt", {XMIT}, 0, 261, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type(c.typed);
        keys(c.keys);
        std::string name;
        EXPECT_EQ(box(&name, "*", nullptr, c.options, c.size), c.want) << g_last_screen;
        EXPECT_EQ(name, c.want_name.empty() && c.want == 1 ? here + "/" + c.typed : c.want_name);
        EXPECT_FALSE(g_ran_out) << g_last_screen;
        EXPECT_EQ(cwd(), here);
        EXPECT_EQ(scr_current(), nullptr);
    }
}

// A file chosen in another directory makes that directory the start of the
// next box with the same filter, and of no other.
TEST_F(FileBox, TheDirectoryOfAFilterIsRemembered) {
    std::string name;
    // Into "sub" through the directory list, then the name.
    keys(kToDirectoryList);
    key(DARR);
    key(XMIT);
    key(BACK);
    key(BACK);
    type("c.txt");
    key(XMIT);
    EXPECT_EQ(box(&name, "*.txt"), 1) << g_last_screen;
    EXPECT_EQ(name, here + "/sub/c.txt");
    EXPECT_EQ(cwd(), here);
    EXPECT_EQ(fbx_directory_for("*.txt"), here + "/sub");
    EXPECT_EQ(fbx_recent_directories().front(), here + "/sub");

    const struct {
        const char* filter;
        std::string shown;
    } cases[] = {
        {"*.txt", here + "/sub"},
        {"*", here},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        key(EXIT);
        EXPECT_EQ(box(&name, c.filter), 0);
        EXPECT_EQ(name, "");
        EXPECT_NE(g_last_screen.find("Directory:  " + c.shown + " "), std::string::npos) << g_last_screen;
    }
}

// A pattern typed into the file-name field refills the file list and
// chooses nothing; a name that does not exist is refused while the box stays.
TEST_F(FileBox, PatternsAndMissingFilesKeepTheBoxOpen) {
    std::string name;
    type("*.dat");
    key(XMIT);
    key(EXIT);
    EXPECT_EQ(box(&name), 0);
    EXPECT_EQ(name, "");
    EXPECT_NE(g_last_screen.find(" b.dat "), std::string::npos) << g_last_screen;
    EXPECT_EQ(g_last_screen.find(" a.txt "), std::string::npos) << g_last_screen;
    EXPECT_FALSE(g_ran_out);

    // The message discards what was typed ahead: EXIT comes later.
    type("nope.txt");
    key(XMIT);
    term->key_at(term->now() + 10000, EXIT);
    EXPECT_EQ(box(&name), 0);
    EXPECT_TRUE(said("Cannot find file")) << testing::PrintToString(g_messages);
    EXPECT_FALSE(g_ran_out);
}

// What the box changes for its own dialog is the application's again after it.
int my_field_function(int, char*, int, int) { return 0; }

TEST_F(FileBox, RestoresWhatItChanged) {
    const InstalledFunction mine{"my_check", ufn_from(my_field_function), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_FIELD_FUNCS, &mine, &one);
    const int indicators = sm_option(IND_OPTIONS, OPTION_READ_ONLY);
    const int nl = key_route_get(NL);
    KeyRouteTable* routing = key_route_table_current();
    std::string name;
    type("a.txt");
    key(XMIT);
    EXPECT_EQ(box(&name), 1);
    EXPECT_NE(inst_list_search(IK_FIELD_FUNCS, "my_check")->function, nullptr);
    EXPECT_EQ(inst_list_search(IK_FIELD_FUNCS, "fbx_wild")->state, IS_NOT_INSTALLED);
    EXPECT_EQ(sm_option(IND_OPTIONS, OPTION_READ_ONLY), indicators);
    EXPECT_EQ(key_route_get(NL), nl);
    EXPECT_EQ(key_route_table_current(), routing);
    EXPECT_EQ(cwd(), here);
    int none = 0;
    sm_install(IK_FIELD_FUNCS, nullptr, &none);
}

// The first check box is offered with its label and reported when ticked;
// the second, without a label, is not there.
TEST_F(FileBox, CheckBoxes) {
    fbx_set_option_labels("&Read only", nullptr);
    std::string name;
    type("a.txt");
    keys({PF9, ' ', XMIT});
    EXPECT_EQ(box(&name, "*", nullptr, SM_FB_CHECK1 | SM_FB_CHECK2), 1 | SM_FB_CHECK1) << g_last_screen;
    EXPECT_EQ(name, "a.txt");
    EXPECT_NE(g_last_screen.find("Read only"), std::string::npos) << g_last_screen;
    fbx_set_option_labels(nullptr, nullptr);
}

// sm_xfilebox called from Zel puts the chosen name into a field.
TEST_F(FileBox, ZelPutsTheNameIntoAField) {
    const std::string module = dir.write("picker", "proc pick\n  result = sm_xfilebox(\"chosen\", \"\", \"*\", \"Pick\", 0)\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    const std::vector<uint8_t> form =
        ost_test::ScreenBuilder("pickform", 10, 60).field("chosen", 2, 2, 40).field("result", 4, 2, 5).bytes();
    ASSERT_EQ(memform_add("pickform", form.data(), static_cast<long>(form.size())), 0);
    ASSERT_EQ(sm_r_form("pickform"), 0);
    type("b.dat");
    key(XMIT);
    sm_zelcall("pick");
    char value[256] = "";
    sm_n_getfield(value, "chosen");
    EXPECT_STREQ(value, "b.dat");
    sm_n_getfield(value, "result");
    EXPECT_STREQ(value, "1");
    sm_zelunload(module.c_str());
    memform_clear();
}

// sm_filetypes called from Zel builds the native dialogs' filter list.
TEST_F(FileBox, ZelBuildsTheFilterList) {
    const std::string module = dir.write(
        "types", "proc types\n  result = sm_filetypes(\"Text (*.txt)\", \"*.txt\")\n  result = sm_filetypes(\"Zel\", \"*.zel\")\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    const std::vector<uint8_t> form = ost_test::ScreenBuilder("typesform", 10, 60).field("result", 4, 2, 5).bytes();
    ASSERT_EQ(memform_add("typesform", form.data(), static_cast<long>(form.size())), 0);
    ASSERT_EQ(sm_r_form("typesform"), 0);
    sm_filetypes(nullptr, nullptr);
    sm_zelcall("types");
    size_t length = 0;
    const char* list = fbx_file_types(&length);
    ASSERT_NE(list, nullptr);
    static const char kWant[] = "Text (*.txt)\0*.txt\0Zel\0*.zel\0";   // and the literal's NUL
    EXPECT_EQ(std::string(list, length), std::string(kWant, sizeof kWant));
    char value[256] = "";
    sm_n_getfield(value, "result");
    EXPECT_STREQ(value, "0");
    sm_filetypes("", "");
    sm_zelunload(module.c_str());
    memform_clear();
}

// With a presentation driver the native dialog gets the request record; the
// directory it comes back with is remembered for the filter.
struct DriverCall {
    int operation = 0;
    int options = 0;
    std::string start, filter, title;
};
std::vector<DriverCall> g_driver_calls;
std::string g_driver_directory;

int recording_driver(int operation, int value, void* data) {
    if (operation != CTL_FILE_DIALOG) return 0;
    auto* request = static_cast<FileboxRequest*>(data);
    g_driver_calls.push_back({operation, value, request->start, request->filter, request->title});
    *request->path = sm_strdup((g_driver_directory + "/chosen.txt").c_str());
    *request->directory = sm_strdup(g_driver_directory.c_str());
    request->flags = SM_FB_CHECK2;
    return 1;
}

TEST_F(FileBox, TheDriverDialogGetsTheRequest) {
    g_driver_calls.clear();
    g_driver_directory = here + "/sub";
    ControlHook previous = xi_set_control_hook(recording_driver);
    std::string name;
    EXPECT_EQ(box(&name, "*.txt", nullptr, SM_FB_CHECK2), 1 | SM_FB_CHECK2);
    EXPECT_EQ(name, here + "/sub/chosen.txt");
    EXPECT_EQ(box(&name, "*.txt", nullptr, 0), 1 | SM_FB_CHECK2);
    EXPECT_EQ(box(&name, "notes", "/given", 0), 1 | SM_FB_CHECK2);
    xi_set_control_hook(previous);
    ASSERT_EQ(g_driver_calls.size(), 3u);
    // The first call starts in the current directory, the second where the
    // first ended; a filter without wildcards starts in the directory of the
    // empty filter, a given directory wins.
    EXPECT_EQ(g_driver_calls[0].start, here);
    EXPECT_EQ(g_driver_calls[0].filter, "*.txt");
    EXPECT_EQ(g_driver_calls[0].title, "Pick");
    EXPECT_EQ(g_driver_calls[0].options, SM_FB_CHECK2);
    EXPECT_EQ(g_driver_calls[1].start, here + "/sub");
    EXPECT_EQ(g_driver_calls[2].start, "/given");
    EXPECT_EQ(fbx_directory_for("*.txt"), here + "/sub");
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// A directory the box cannot change to, and one whose shown name no longer
// opens for listing (longer than the "directory" field), are reported with
// their names; the box still opens and EXIT ends it.
TEST_F(FileBox, DirectoriesThatCannotBeEnteredOrReadAreReported) {
    std::string deep = here;
    while (deep.size() <= 50 || std::filesystem::is_directory(deep.substr(0, 50))) {
        deep += "/a-directory-whose-name-runs-past-the-field";
        std::filesystem::create_directory(deep);
    }
    const struct {
        std::string directory;
        std::string said;
    } cases[] = {
        {here + "/nosuch", "Cannot change to directory " + here + "/nosuch"},
        {deep, "Cannot read directory " + deep.substr(0, 50)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        g_messages.clear();
        // The report discards what was typed ahead: EXIT comes later.
        term->key_at(term->now() + 10000, EXIT);
        std::string name;
        EXPECT_EQ(box(&name, "*", c.directory.c_str()), 0) << g_last_screen;
        EXPECT_TRUE(said(c.said)) << testing::PrintToString(g_messages);
        EXPECT_FALSE(g_ran_out);
        EXPECT_EQ(cwd(), here);
    }
}

// Option bit 2: accepting on a file-list entry leaves the file-name field as
// it was, so the pattern stays there and nothing is chosen.
TEST_F(FileBox, OptionTwoLeavesTheFileNameFieldAlone) {
    const struct {
        int options;
        int want;
        const char* name;
    } cases[] = {
        {0, 1, "a.txt"},
        {SM_FB_NO_COPY, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        keys({TAB, TAB, TAB, XMIT, EXIT});
        std::string name;
        EXPECT_EQ(box(&name, "*", nullptr, c.options), c.want) << g_last_screen;
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(g_ran_out) << g_last_screen;
        while (sm_keyhit(0) > 0) sm_getkey();
    }
}

// PF10 stands for the mouse on the second check box.
int key_hook_second_box(int key) {
    if (key == PF10) {
        sm_n_gofield("status2");
        return 0;
    }
    return key_hook(key);
}

// With the exclusion flag the group of the first check box takes exactly one
// selection: ticking the second unticks the first.
TEST_F(FileBox, ExclusiveCheckBoxesTakeOneSelection) {
    // A box screen whose two check boxes form one group.
    ost_test::ScreenBuilder b("ixfilebx", 16, 66);
    b.field("wild", 1, 13, 40).attr(7, "fbx_wild");
    b.field("directory", 2, 13, 40).attr(7, "fbx_directory");
    b.field("dirlist", 4, 1, 30).array(3).scrolling(200).protect(PROT_EPROTECT | PROT_CPROTECT);   // 3-5
    b.field("filelist", 8, 1, 30).array(3).scrolling(200).protect(PROT_EPROTECT | PROT_CPROTECT);  // 6-8
    b.field("status1", 12, 1, 20).widget(WT_CHECK_BOX);                                      // 9
    b.field("status2", 12, 34, 20).widget(WT_CHECK_BOX);                                     // 10
    b.group("dirlistgrp", GP_SINGLE, {3});
    b.group("filelistgrp", GP_SINGLE | GP_ZERO_OR_ONE, {6});
    b.group("statusgrp", 0, {9, 10});
    const std::vector<uint8_t> image = b.bytes();
    ASSERT_EQ(memform_add("ixfilebx", image.data(), static_cast<long>(image.size())), 0);
    hook_install(IK_KEY_CHANGE, ufn_from(key_hook_second_box));
    fbx_set_option_labels("&First", "&Second");
    for (int exclusive : {0, 1}) {
        SCOPED_TRACE(exclusive);
        fbx_set_options_exclusive(exclusive);
        int flag = -1;
        fbx_options_exclusive(&flag);
        EXPECT_EQ(flag, exclusive);
        type("a.txt");
        keys({PF9, ' ', PF10, ' ', XMIT});
        std::string name;
        const int want = exclusive != 0 ? 1 | SM_FB_CHECK2 : 1 | SM_FB_CHECK1 | SM_FB_CHECK2;
        EXPECT_EQ(box(&name, "*", nullptr, SM_FB_CHECK1 | SM_FB_CHECK2), want) << g_last_screen;
        EXPECT_EQ(name, "a.txt");
        EXPECT_FALSE(g_ran_out) << g_last_screen;
    }
    fbx_set_options_exclusive(0);
    fbx_set_option_labels(nullptr, nullptr);
    memform_clear();
}

// PF8 selects the second file in the file list's group and runs the box's
// group function on it, noting where the cursor went.
std::string g_group_field;
int g_group_occurrence = 0;
int key_hook_group_function(int key) {
    if (key != PF8) return key_hook(key);
    EXPECT_EQ(sm_select("filelistgrp", 2), 0);
    const InstalledFunction* record = inst_list_search(IK_GROUP_FUNCS, "fbx_file_grp");
    EXPECT_TRUE(record != nullptr && record->function != nullptr);
    if (record == nullptr || record->function == nullptr) return 0;
    EXPECT_EQ(ufn_as<int (*)(const char*, int)>(record->function)("filelistgrp", 0), 1);
    const ScreenRecord* screen = scr_current();
    if (screen != nullptr && screen->current_element != nullptr) {
        const char* name = sm_name(screen->current_element->field_number);
        g_group_field = name != nullptr ? name : "";
    }
    g_group_occurrence = sm_occur_no();
    return 0;
}

// The group function of the box moves the cursor to the group's selected item.
TEST_F(FileBox, TheGroupFunctionGoesToTheSelectedFile) {
    hook_install(IK_KEY_CHANGE, ufn_from(key_hook_group_function));
    g_group_field.clear();
    g_group_occurrence = 0;
    keys({PF8, EXIT});
    std::string name;
    box(&name);
    EXPECT_EQ(g_group_field, "filelist") << g_last_screen;
    EXPECT_EQ(g_group_occurrence, 2) << g_last_screen;
    EXPECT_FALSE(g_ran_out);
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// The keys that end the box with nothing chosen.
TEST_F(FileBox, KeysThatEndTheBoxWithNothing) {
    struct Case {
        const char* what;
        std::vector<int> keys;
        int want;
        const char* name;
    };
    const Case cases[] = {
        {"CLAPP: nothing", {CLAPP}, 0, ""},
        {"CLWIN: nothing", {CLWIN}, 0, ""},
        {"EXIT after a typed name: nothing", {'a', EXIT}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.keys);
        std::string name;
        EXPECT_EQ(box(&name), c.want) << g_last_screen;
        EXPECT_EQ(name, c.name);
        EXPECT_FALSE(g_ran_out) << g_last_screen;
        EXPECT_EQ(scr_current(), nullptr);
        while (sm_keyhit(0) > 0) sm_getkey();
    }
}

// A box screen that cannot be read ends the box with failure; the half-read
// window is gone again and the application's form is current.
TEST_F(FileBox, ABoxScreenThatCannotBeOpenedAnswersMinusOne) {
    const std::vector<uint8_t> form = ost_test::ScreenBuilder("appform", 10, 60).field("a", 2, 2, 10).bytes();
    ASSERT_EQ(memform_add("appform", form.data(), static_cast<long>(form.size())), 0);
    std::vector<uint8_t> image = ost_test::ScreenBuilder("ixfilebx", 16, 66).field("wild", 1, 13, 40).bytes();
    image.resize(image.size() / 2);
    ASSERT_EQ(memform_add("ixfilebx", image.data(), static_cast<long>(image.size())), 0);
    ASSERT_EQ(sm_r_form("appform"), 0);
    ScreenRecord* app = scr_current();
    std::string name;
    EXPECT_EQ(box(&name), -1);
    EXPECT_EQ(name, "");
    EXPECT_EQ(scr_current(), app);
    EXPECT_EQ(app->above, nullptr);
    EXPECT_EQ(cwd(), here);
    memform_clear();
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// PF6 stands for a mouse key; PF8 then runs the group function as above.
int key_hook_mouse_then_group(int key) {
    if (key == PF6) return MOUS;
    return key_hook_group_function(key);
}

// After a mouse key the group function leaves the cursor where the mouse
// put it, and still answers 1.
TEST_F(FileBox, AfterTheMouseTheGroupFunctionLeavesTheCursor) {
    hook_install(IK_KEY_CHANGE, ufn_from(key_hook_mouse_then_group));
    struct Case {
        const char* what;
        std::vector<int> keys;
        const char* field;
        int occurrence;
    };
    const Case cases[] = {
        {"a key: the cursor goes to the selected file", {PF8, EXIT}, "filelist", 2},
        {"a mouse key: the cursor stays", {PF6, PF8, EXIT}, "wild", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_group_field.clear();
        g_group_occurrence = 0;
        keys(c.keys);
        std::string name;
        box(&name);
        EXPECT_EQ(g_group_field, c.field) << g_last_screen;
        EXPECT_EQ(g_group_occurrence, c.occurrence) << g_last_screen;
        EXPECT_FALSE(g_ran_out);
    }
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// When the current directory is gone (removed under the program) the box
// says so: the driver's dialog is not asked for a wildcard filter that
// needs it, and the runtime's dialog does not open.
int g_dialogs_asked = 0;
int counting_driver(int operation, int, void*) {
    if (operation == CTL_FILE_DIALOG) ++g_dialogs_asked;
    return 0;
}

TEST_F(FileBox, AVanishedCurrentDirectoryIsReported) {
    const std::string gone = here + "/gone";
    std::filesystem::create_directory(gone);
    ASSERT_EQ(::chdir(gone.c_str()), 0);
    std::filesystem::remove(gone);
    struct Case {
        const char* what;
        bool driver;
        int want;
    };
    const Case cases[] = {
        {"the driver's dialog: nothing chosen", true, 0},
        {"the runtime's dialog: the box cannot run", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        g_dialogs_asked = 0;
        const ControlHook previous = c.driver ? xi_set_control_hook(counting_driver) : xi_control_hook();
        std::string name;
        EXPECT_EQ(box(&name, "*.txt"), c.want);
        if (c.driver) xi_set_control_hook(previous);
        EXPECT_EQ(name, "");
        EXPECT_EQ(g_dialogs_asked, 0);
        EXPECT_TRUE(said("Cannot find the current directory")) << testing::PrintToString(g_messages);
        EXPECT_EQ(scr_current(), nullptr);
        EXPECT_FALSE(g_ran_out);
    }
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// PF4 removes the directory the box started in.
std::string g_start_to_remove;
int key_hook_remove_start(int key) {
    if (key == PF4) {
        std::filesystem::remove(g_start_to_remove);
        return 0;
    }
    return key_hook(key);
}

// A starting directory that is gone when the box ends is reported with its
// name; the box still ends as asked.
TEST_F(FileBox, AStartingDirectoryGoneWhenTheBoxEndsIsReported) {
    g_start_to_remove = here + "/start";
    std::filesystem::create_directory(g_start_to_remove);
    ASSERT_EQ(::chdir(g_start_to_remove.c_str()), 0);
    hook_install(IK_KEY_CHANGE, ufn_from(key_hook_remove_start));
    keys({PF4, EXIT});
    std::string name;
    EXPECT_EQ(box(&name, "*", here.c_str()), 0) << g_last_screen;
    EXPECT_TRUE(said("Cannot change to directory " + g_start_to_remove)) << testing::PrintToString(g_messages);
    EXPECT_EQ(scr_current(), nullptr);
    EXPECT_FALSE(g_ran_out);
    ASSERT_EQ(::chdir(here.c_str()), 0);
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// A directory typed into the directory field is changed to when the field is
// validated; one that cannot be entered is reported and nothing is chosen.
TEST_F(FileBox, ATypedDirectoryIsEnteredOrReported) {
    struct Case {
        const char* what;
        std::string typed;
        const char* said;
        std::string shown;  // a name the file list then shows
    };
    const Case cases[] = {
        {"a directory that exists", here + "/sub", nullptr, " c.txt "},
        {"one that does not", "/no/such/directory", "Cannot change to directory /no/such/directory", " a.txt "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        key(TAB);
        key(FERA);
        type(c.typed);
        key(XMIT);
        // EXIT comes later, when the box shows what the directory holds.
        term->key_at(term->now() + 10000, EXIT);
        std::string name;
        EXPECT_EQ(box(&name), 0) << g_last_screen;
        EXPECT_EQ(name, "");
        if (c.said != nullptr) {
            EXPECT_TRUE(said(c.said)) << testing::PrintToString(g_messages);
        } else {
            EXPECT_TRUE(g_messages.empty()) << testing::PrintToString(g_messages);
        }
        EXPECT_NE(g_last_screen.find(c.shown), std::string::npos) << g_last_screen;
        EXPECT_FALSE(g_ran_out);
        EXPECT_EQ(cwd(), here);
        while (sm_keyhit(0) > 0) sm_getkey();
    }
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// sm_xfilebox puts the chosen name into the item it names; an item that
// names nothing answers -1, and a box that chose nothing puts nothing.
TEST_F(FileBox, TheNameGoesIntoTheItemNamed) {
    const std::vector<uint8_t> form = ost_test::ScreenBuilder("itemform", 10, 60).field("chosen", 2, 2, 40).bytes();
    ASSERT_EQ(memform_add("itemform", form.data(), static_cast<long>(form.size())), 0);
    ASSERT_EQ(sm_r_form("itemform"), 0);
    struct Case {
        const char* what;
        const char* item;
        std::vector<int> keys;
        int want;
        const char* value;  // of "chosen" afterwards
    };
    const Case cases[] = {
        {"a field", "chosen", {'b', '.', 'd', 'a', 't', XMIT}, 1, "b.dat"},
        {"an item that names nothing", "no_such_item", {'a', '.', 't', 'x', 't', XMIT}, -1, "b.dat"},
        {"nothing chosen", "chosen", {EXIT}, 0, "b.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keys(c.keys);
        EXPECT_EQ(sm_xfilebox(c.item, "", "*", "Pick", 0), c.want) << g_last_screen;
        char value[256] = "";
        sm_n_getfield(value, "chosen");
        EXPECT_STREQ(value, c.value);
        EXPECT_FALSE(g_ran_out);
    }
    memform_clear();
}

}  // namespace
}  // namespace filebox_test

namespace filebox_test {
namespace {

// PF7 stands for a control string made pending while the box waits (as a
// double click with a control string or a push button does): the string
// named in g_pending goes to the control-string hook and the key becomes the
// pending-control-string key.
const char* g_pending = nullptr;
int key_hook_pending_string(int key) {
    if (key != PF7) return key_hook(key);
    ctl_string_run(g_pending);
    return XCTL;
}

// A pending control string is run and the box goes on; the box's own
// prototyped function, run that way, accepts as NL does.
TEST_F(FileBox, APendingControlStringIsRunAndTheBoxGoesOn) {
    hook_install(IK_KEY_CHANGE, ufn_from(key_hook_pending_string));
    struct Case {
        const char* what;
        const char* control;
        int want;
        const char* want_name;
    };
    const Case cases[] = {
        {"the box's double-click function accepts the typed name", "^fbx_mdbl()", 1, "a.txt"},
        {"another control string: the box goes on to EXIT", "^no_such_function", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_pending = c.control;
        type("a.txt");
        keys({PF7});
        // A control string that cannot run says so, and the message discards
        // what was typed ahead: EXIT comes later.
        term->key_at(term->now() + 10000, EXIT);
        std::string name;
        EXPECT_EQ(box(&name), c.want) << g_last_screen;
        EXPECT_EQ(name, c.want_name);
        EXPECT_FALSE(g_ran_out);
        term->clear_input();
    }
}

}  // namespace
}  // namespace filebox_test
