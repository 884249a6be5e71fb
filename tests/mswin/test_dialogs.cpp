// The driver's file and folder dialogs through the screen manager's file box,
// answered by the window layer's scripted dialogs; the default filter lists
// and the application's list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "mswin/mwcontext.h"
#include "mswin/mwdialogs.h"
#include "mswin/mwdriver.h"
#include "mswin/mwform.h"
#include "pi/picontrol.h"
#include "pi/pihooks.h"
#include "screens/filebox.h"
#include "sm_alloc.h"
#include "sm_filebox.h"
#include "foundation/kvrecord.h"
#include "support/mswin_harness.h"
#include "support/tempdir.h"
#include "support/winsys_harness.h"

namespace {

// A filter list as its texts, in order.
std::vector<std::string> texts_of(const std::string& list) {
    // The list packs its texts end to end, each closed by a NUL, with an empty text marking the
    // end. "ab\0cd\0\0" gives "ab" at 0 and "cd" at 3, then stops at the NUL at 6. The size test
    // covers a list with nothing in it.
    std::vector<std::string> out;
    // The step runs after the body, so out.back() is the text just read; its length plus one
    // passes over the closing NUL.
    for (size_t at = 0; at < list.size() && list[at] != '\0'; at += out.back().size() + 1) out.emplace_back(list.c_str() + at);
    return out;
}

// The rows fix three outcomes: a known pattern gets a description and a lower-case spelling
// whatever its case ("*.ZEL" gives "*.zel"), an unknown "*.abc" describes itself, and "*.*", "x"
// and "" get the all-files pair alone.
TEST(DriverFileFilters, DefaultListsByPattern) {
    struct Case {
        const char* pattern;
        std::vector<std::string> want;
    };
    const std::vector<std::string> all = {"All Files (*.*)", "*.*"};
    // Takes the vector by value, so each row's own texts are extended and the shared pair in all
    // stays as it is.
    auto with_all = [&](std::vector<std::string> v) {
        v.insert(v.end(), all.begin(), all.end());
        return v;
    };
    const Case cases[] = {
        {"*.txt", with_all({"Text Files (*.txt)", "*.txt"})},
        {"*.ZEL", with_all({"Zel Files (*.zel)", "*.zel"})},
        {"*.ctl", with_all({"Control String Files (*.ctl)", "*.ctl"})},
        {"*.lib", with_all({"Libraries (*.lib)", "*.lib"})},
        {"*.scr", with_all({"Velmora Screens (*.scr)", "*.scr"})},
        {"*.abc", with_all({"*.abc", "*.abc"})},
        {"*.*", all},
        {"x", all},
        {"", all},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const std::string list = wc_file_filters_default(c.pattern);
        EXPECT_EQ(texts_of(list), c.want);
        // Guards the two reads below: on a shorter string size() - 2 would wrap round. The ending
        // needs its own check because texts_of stops just as well at the end of the string as at
        // an empty text.
        ASSERT_GE(list.size(), 2u);
        EXPECT_EQ(list[list.size() - 1], '\0');
        EXPECT_EQ(list[list.size() - 2], '\0');
    }
}

// The list set through sm_filetypes outlives a call and is read back through fbx_file_types, so
// the test clears it first. Three calls must append three pairs in order, and a clear must bring
// back the null pointer.
TEST(DriverFileFilters, ApplicationListGrowsByPairsAndClears) {
    ASSERT_EQ(sm_filetypes(nullptr, ""), 0);
    size_t length = 0;
    EXPECT_EQ(fbx_file_types(&length), nullptr);
    EXPECT_EQ(length, 0u);
    ASSERT_EQ(sm_filetypes("Text (*.txt)", "*.txt"), 0);
    ASSERT_EQ(sm_filetypes("Zel (*.zel)", "*.zel"), 0);
    ASSERT_EQ(sm_filetypes("All", "*.*"), 0);
    const char* list = fbx_file_types(&length);
    ASSERT_NE(list, nullptr);
    // Text after text with its NUL takes 13 + 6 + 12 + 6 + 4 + 4 = 45 bytes, and the literal's own
    // NUL makes 46. The length is passed explicitly because a string built from the pointer alone
    // would end after "Text (*.txt)".
    static const char kWant[] = "Text (*.txt)\0*.txt\0Zel (*.zel)\0*.zel\0All\0*.*\0";   // and the literal's NUL
    const std::string want(kWant, sizeof kWant);
    EXPECT_EQ(std::string(list, length), want);
    ASSERT_EQ(sm_filetypes("", ""), 0);
    EXPECT_EQ(fbx_file_types(&length), nullptr);
}

// Starts the driver anew for each test. The file types, option labels and exclusive setting are
// put back by hand, since one test's values would otherwise change which list or boxes the next
// dialog shows.
class DriverDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        // A fatal failure in SetUp makes the framework skip the test body, so the tests may use
        // the context's frame without checking that the start succeeded.
        ASSERT_EQ(mswin_test_start(), 0);
        sm_filetypes(nullptr, nullptr);
        fbx_set_option_labels(nullptr, nullptr);
        fbx_set_options_exclusive(0);
    }
    void TearDown() override {
        fbx_set_option_labels(nullptr, nullptr);
        fbx_set_options_exclusive(0);
        mswin_test_forget();
    }
};

// Follows one dialog from request to answer. The scripted check runs while wc_driver_entry is
// still inside the dialog, so it copies what it sees into locals that are compared after the call
// returns.
TEST_F(DriverDialogs, OpenDialogOffersTheDefaultListAndAnswersThePath) {
    HWND frame = mw_context().frame;
    ShowWindow(frame, SW_SHOW);
    // Gives the focus a definite holder beforehand, so that the comparison at the end shows it was
    // restored and not merely null both times.
    SetFocus(mw_context().mdi_client);
    HWND focus = GetFocus();
    // Starts as true so that a check step that never ran would fail the expectation below.
    bool frame_enabled = true;
    std::vector<std::string> offered;
    std::string extension;
    // The script has to be queued before the driver is called, because the call returns only once
    // the dialog has been answered.
    winsys::play(winsys::Script()
                     .check([&] {
                         frame_enabled = IsWindowEnabled(frame) != FALSE;
                         const auto* ofn = static_cast<const OPENFILENAMEA*>(mw_context().file_dialog_record);
                         // Leaving early keeps offered empty, so a missing record shows up as a
                         // failed comparison and not as a crash.
                         if (ofn == nullptr) return;
                         const char* p = ofn->lpstrFilter;
                         while (*p != '\0') {
                             offered.emplace_back(p);
                             p += offered.back().size() + 1;
                         }
                         extension = ofn->lpstrDefExt != nullptr ? ofn->lpstrDefExt : "";
                     })
                     .answer_file("/data/apps/cust.lib"));
    // Both pointers start null and are filled by the driver with memory that this side must
    // release through sm_ffree.
    char* path = nullptr;
    char* directory = nullptr;
    FileboxRequest request{&path, &directory, "/data", "*.lib", "Open", 0};
    EXPECT_EQ(wc_driver_entry(3074, SM_FB_CHECK1, &request), 0);
    ASSERT_NE(path, nullptr);
    EXPECT_STREQ(path, "/data/apps/cust.lib");
    EXPECT_STREQ(directory, "/data/apps/");
    sm_ffree(path);
    sm_ffree(directory);
    // SetUp cleared the application's list, so the choice falls to the default one for the initial
    // "*.lib".
    EXPECT_EQ(offered, (std::vector<std::string>{"Libraries (*.lib)", "*.lib", "All Files (*.*)", "*.*"}));
    EXPECT_EQ(extension, "lib");
    EXPECT_FALSE(frame_enabled);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_NE(focus, nullptr);
    EXPECT_EQ(GetFocus(), focus);
    size_t length = 0;
    // Offering the default list must not store it as the application's own.
    EXPECT_EQ(fbx_file_types(&length), nullptr);
}

TEST_F(DriverDialogs, OptionBoxesShareTheReadOnlyRowAndExcludeEachOther) {
    fbx_set_option_labels("Keep &copy", "Read & only");
    fbx_set_options_exclusive(1);
    RECT first{}, second{}, row{}, list{};
    winsys::play(winsys::Script()
                     .check([&] {
                         HWND a = mw_context().file_dialog_windows[0];
                         HWND b = mw_context().file_dialog_windows[1];
                         // ASSERT leaves only this lambda. The failure is recorded and the script
                         // still goes on to answer the dialog, so the driver call can return.
                         ASSERT_NE(a, nullptr);
                         ASSERT_NE(b, nullptr);
                         HWND dialog = GetParent(a);
                         GetWindowRect(a, &first);
                         GetWindowRect(b, &second);
                         GetWindowRect(GetDlgItem(dialog, 1040), &row);
                         GetWindowRect(GetDlgItem(dialog, 1136), &list);
                     })
                     .answer_file("/data/x.txt", {16, 32}));
    char* path = nullptr;
    char* directory = nullptr;
    FileboxRequest request{&path, &directory, "/data", "*.txt", "Open", 0};
    EXPECT_EQ(wc_driver_entry(3074, SM_FB_CHECK1 | SM_FB_CHECK2, &request), 0);
    // Both boxes are requested, yet only the second comes back set, because the exclusive setting
    // lets one box at a time stay checked.
    EXPECT_EQ(request.flags, SM_FB_CHECK2);
    sm_ffree(path);
    sm_ffree(directory);
    EXPECT_EQ(first.left, row.left);
    EXPECT_EQ(first.top, row.top);
    EXPECT_EQ(second.top, row.top);
    // The second box begins two thirds along the list's width. The division comes first and drops
    // the remainder: a width of 101 gives 2 * 33 = 66, whereas 202 / 3 would give 67.
    EXPECT_EQ(second.left, list.left + 2 * ((list.right - list.left) / 3));
}

// A cancelled file dialog is told by its result, -16. The folder dialog returns 1 for a choice and
// for a cancel alike, so only the directory pointer tells them apart.
TEST_F(DriverDialogs, CancelAndFolders) {
    char* path = nullptr;
    char* directory = nullptr;
    FileboxRequest request{&path, &directory, "/data", "*.txt", "Open", 0};
    winsys::play(winsys::Script().answer_file(winsys::cancel));
    EXPECT_EQ(wc_driver_entry(3074, 0, &request), -16);
    EXPECT_EQ(path, nullptr);
    // The folder dialog.
    winsys::play(winsys::Script().answer_folder("/data/reports"));
    EXPECT_EQ(wc_driver_entry(3099, 0, &request), 1);
    ASSERT_NE(directory, nullptr);
    // The folder comes back without a closing separator, unlike the directory that the file dialog
    // reports.
    EXPECT_STREQ(directory, "/data/reports");
    sm_ffree(directory);
    // The old pointer is already freed; it must be null again for the check after the cancel to
    // mean anything.
    directory = nullptr;
    winsys::play(winsys::Script().answer_folder(winsys::cancel));
    EXPECT_EQ(wc_driver_entry(3099, 0, &request), 1);
    EXPECT_EQ(directory, nullptr);
}

TEST_F(DriverDialogs, LongInitialNameIsCutToTheBuffer) {
    // 400 characters is well past MAX_PATH (260). The string is a named local because the request
    // holds only its c_str() pointer, which must stay valid through the call.
    const std::string long_name(400, 'n');
    char* path = nullptr;
    char* directory = nullptr;
    std::string seen;
    FileboxRequest request{&path, &directory, "/data", long_name.c_str(), "Save", 0};
    winsys::play(winsys::Script().answer_file("/data/out/a.txt"));
    EXPECT_EQ(wc_driver_entry(3074, 1, &request), 0);
    ASSERT_NE(path, nullptr);
    ASSERT_NE(directory, nullptr);
    // The path is the scripted answer, with nothing of the overlong initial name left in it.
    EXPECT_STREQ(path, "/data/out/a.txt");
    EXPECT_STREQ(directory, "/data/out/");
    sm_ffree(path);
    sm_ffree(directory);
}

// The rows of a list of the file dialog, in order.
std::vector<std::string> dialog_list(int id) {
    // Looks in the active window, so it gives rows only when called from a script step while the
    // dialog is up. A missing control yields an empty list.
    HWND list = GetDlgItem(GetActiveWindow(), id);
    std::vector<std::string> rows;
    if (list == nullptr) return rows;
    // LB_GETCOUNT answers -1 on an error, and the loop then does not run.
    const LRESULT n = SendMessageA(list, LB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < n; ++k) {
        // LB_GETTEXT is given no buffer size, so a row must fit in 128 characters with its NUL;
        // the names used here are short.
        char text[128] = "";
        SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
        rows.emplace_back(text);
    }
    return rows;
}

// The file box a Zel procedure opens, in windows: the folder's libraries are
// listed, Enter in the folder list changes into a folder, Down in the file
// list fills the name and Enter returns the file's path.
TEST_F(DriverDialogs, TheFileBoxBrowsesToAFileAndReturnsIt) {
    // notes.txt is there to be filtered out by "*.lib", and year.lib sits one level down so that
    // it can be listed only after the folder has changed.
    ost_test::TempDir work;
    work.write("a.lib", "");
    work.write("notes.txt", "");
    std::filesystem::create_directory(work.path() + "/reports");
    work.write("reports/year.lib", "");
    std::vector<std::string> folders, files, inner_files;
    std::string name;
    winsys::Script steps;
    // Taken before any key is sent, this records both lists as the box first shows them.
    steps.check([&] {
        folders = dialog_list(1121);
        files = dialog_list(1120);
    });
    // Two Tabs reach the folder list. End picks its last row, which is "reports" after "..", and
    // Enter goes into it, so the file list is read again.
    steps.key(VK_TAB).key(VK_TAB).key(VK_END).key(VK_RETURN).check([&] { inner_files = dialog_list(1120); });
    // One more Tab moves on to the file list, where Down selects year.lib; the name field is read
    // before Enter closes the box.
    steps.key(VK_TAB).key(VK_DOWN).check([&] {
        char text[256] = "";
        GetDlgItemTextA(GetActiveWindow(), 1152, text, sizeof text);
        name = text;
        // The picture is written only when the variable names a directory, so an ordinary run
        // leaves no file behind.
        if (const char* dir = std::getenv("WINSYS_ARTIFACTS"); dir != nullptr && *dir != '\0')
            winsys::save_png(winsys::snapshot(), std::string(dir) + "/DriverDialogs.filebox.png");
    });
    steps.key(VK_RETURN);
    winsys::play(steps);
    char result[256] = "";
    // The presentation layer's control hook, as in a run in windows.
    const ControlHook previous = xi_set_control_hook(pi_control_dispatch);
    // EXPECT rather than ASSERT, so that the previous control hook is put back even when the
    // result is wrong.
    EXPECT_EQ(sm_filebox(result, sizeof result, work.path().c_str(), "*.lib", "Open a library", 0), 1);
    xi_set_control_hook(previous);
    EXPECT_EQ(folders, (std::vector<std::string>{"..", "reports"}));
    EXPECT_EQ(files, (std::vector<std::string>{"a.lib"}));
    EXPECT_EQ(inner_files, (std::vector<std::string>{"year.lib"}));
    EXPECT_EQ(name, "year.lib");
    EXPECT_EQ(std::string(result), work.path() + "/reports/year.lib");
    // A step left over would mean that the box closed before it had taken all its keys.
    EXPECT_EQ(winsys::steps_left(), 0u);
}

// A window hook may name another window to disable in place of the frame
// while a dialog runs.
HWND g_owner_instead = nullptr;
std::vector<int> g_hook_codes;
// For code 11 the data points at the window handle about to be used, and writing through it swaps
// the window. Other codes are only recorded. The function has no parameter for test state, hence
// the globals.
int replace_owner(int code, int, void* data) {
    g_hook_codes.push_back(code);
    if (code == 11 && g_owner_instead != nullptr) *static_cast<HWND*>(data) = g_owner_instead;
    return 0;
}

// Sets and clears the modal state directly, without a dialog, and checks that the named window is
// disabled and enabled again while the frame is left alone.
TEST_F(DriverDialogs, TheModalStateDisablesTheWindowTheHookNamesForTheFrame) {
    HWND frame = mw_context().frame;
    HWND other = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    g_owner_instead = other;
    g_hook_codes.clear();
    mw_window_hook = replace_owner;
    mw_modal_state_set(1);
    EXPECT_TRUE(IsWindowEnabled(frame));
    EXPECT_FALSE(IsWindowEnabled(other));
    EXPECT_NE(mw_context().flags & MW_MODAL, 0u);
    mw_modal_state_set(0);
    // The hook is removed only after the state is cleared, because clearing asks it again which
    // window to enable.
    mw_window_hook = nullptr;
    EXPECT_TRUE(IsWindowEnabled(other));
    EXPECT_EQ(mw_context().flags & MW_MODAL, 0u);
    // One call for each change of state, both with code 11. The hook has to name the same window
    // both times, or the disabled one would stay disabled.
    EXPECT_EQ(g_hook_codes, (std::vector<int>{11, 11}));
    DestroyWindow(other);
}

}  // namespace

namespace {

// The default lists of the other known patterns, and a screen extension of
// the application's own.
TEST(DriverFileFilters, DefaultListsOfTheOtherPatternsAndAScreenExtensionOfItsOwn) {
    struct Case {
        const char* extension;   // SMFEXTENSION, null for none
        const char* pattern;
        std::vector<std::string> want;   // before the "All Files" pair
    };
    // With "frm" set, "*.frm" stands for screens and brings "*.scr" along, keeping the caller's
    // spelling ("*.FRM"), while "*.scr" alone is treated as an unknown pattern. With "scr" set the
    // two coincide, and the pattern is listed once.
    const Case cases[] = {
        {nullptr, "*.dic", {"Repositories (*.dic)", "*.dic"}},
        {nullptr, "*.MNU", {"Menu Files (*.mnu)", "*.mnu"}},
        {nullptr, "*.java", {"Java Files (*.java)", "*.java"}},
        {"frm", "*.frm", {"Velmora Screens (*.frm; *.scr)", "*.frm; *.scr"}},
        {"frm", "*.FRM", {"Velmora Screens (*.FRM; *.scr)", "*.FRM; *.scr"}},
        {"frm", "*.scr", {"*.scr", "*.scr"}},
        {"scr", "*.scr", {"Velmora Screens (*.scr)", "*.scr"}},
    };
    // The set-up option as the start-up connects it to the object search.
    static const char* extension = nullptr;
    KvObjectHooks& hooks = kv_object_hooks();
    // The hooks are reached by reference and outlive the test, so the old one is kept and put back
    // after the loop. The loop uses only EXPECT, so a failed case cannot skip that.
    const auto kept = hooks.screen_extension;
    hooks.screen_extension = [] { return extension; };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " with " + (c.extension != nullptr ? c.extension : "none"));
        extension = c.extension;
        std::vector<std::string> want = c.want;
        want.emplace_back("All Files (*.*)");
        want.emplace_back("*.*");
        EXPECT_EQ(texts_of(wc_file_filters_default(c.pattern)), want);
    }
    hooks.screen_extension = kept;
}

// The default extension is the first pattern's text after "*." unless a
// star follows; the title is a blank when the record has none; the chosen
// path's directory only when it has a path separator.
TEST_F(DriverDialogs, DefaultExtensionTitleAndDirectoryOfTheChosenPath) {
    struct Case {
        const char* what;
        const char* types_description;   // an application list of one pair, or null
        const char* types_pattern;
        const char* initial;
        const char* title;
        const char* answer;
        const char* want_extension;      // null: none
        const char* want_title;
        const char* want_directory;      // null: none
    };
    // In the third row the initial "x" is no pattern, so "dat" can come only from the
    // application's "*.dat". In the last, "*.*x" has a star after the point and gives no
    // extension.
    const Case cases[] = {
        {"default list of *.txt", nullptr, nullptr, "*.txt", "Pick", "/d/a.txt", "txt", "Pick", "/d/"},
        {"all files", nullptr, nullptr, "*.*", nullptr, "/d/a.txt", nullptr, " ", "/d/"},
        {"application list", "Data", "*.dat", "x", "T", "/d/e/a.dat", "dat", "T", "/d/e/"},
        {"star after the point", "Any", "*.*x", "x", "T", "/d/a", nullptr, "T", "/d/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An application list left from the row before would take the place of the default list.
        sm_filetypes(nullptr, nullptr);
        if (c.types_description != nullptr) {
            ASSERT_EQ(sm_filetypes(c.types_description, c.types_pattern), 0);
        }
        bool seen = false;
        std::string extension, title;
        bool has_extension = false;
        winsys::play(winsys::Script()
                         .check([&] {
                             const auto* ofn = static_cast<const OPENFILENAMEA*>(mw_context().file_dialog_record);
                             if (ofn == nullptr) return;
                             seen = true;
                             // Kept apart from the text, because a null extension and an empty one
                             // would both read as "".
                             has_extension = ofn->lpstrDefExt != nullptr;
                             extension = has_extension ? ofn->lpstrDefExt : "";
                             title = ofn->lpstrTitle != nullptr ? ofn->lpstrTitle : "(null)";
                         })
                         .answer_file(c.answer));
        char* path = nullptr;
        char* directory = nullptr;
        FileboxRequest request{&path, &directory, "/d", c.initial, c.title, 0};
        // With an option box the dialog's record is kept while it runs.
        EXPECT_EQ(wc_driver_entry(3074, SM_FB_CHECK1, &request), 0);
        EXPECT_TRUE(seen);
        EXPECT_EQ(has_extension, c.want_extension != nullptr);
        if (c.want_extension != nullptr) {
            EXPECT_EQ(extension, c.want_extension);
        }
        EXPECT_EQ(title, c.want_title);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.answer);
        if (c.want_directory == nullptr) {
            EXPECT_EQ(directory, nullptr);
        } else {
            ASSERT_NE(directory, nullptr);
            EXPECT_STREQ(directory, c.want_directory);
        }
        sm_ffree(path);
        sm_ffree(directory);
    }
    // The last row leaves its own list set, so it is cleared for whatever runs next.
    sm_filetypes(nullptr, nullptr);
}

}  // namespace
