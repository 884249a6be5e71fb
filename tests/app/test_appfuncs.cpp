// The application's own functions and its key-change hook.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "app/appfuncs.h"
#include "app/program.h"
#include "foundation/msgdisplay.h"
#include "platform/profile.h"
#include "props/attrlist.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_field.h"
#include "sm_input.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_window.h"
#include "sm_wrap.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "winsys/testing.h"

namespace {

using ost_test::ScreenBuilder;
using ost_test::StackedScreens;
using ost_test::TempDir;

TEST(AppFunctions, CharToIntTakesTheFirstByteSigned) {
    EXPECT_EQ(char_to_int("\xE9t\xE9"), -23);
    EXPECT_EQ(char_to_int("A"), 65);
    EXPECT_EQ(char_to_int(""), 0);
}

TEST(AppFunctions, AnUnsetEnvironmentVariableGivesAnEmptyText) {
    unsetenv("OST_TEST_SURELY_UNSET");
    EXPECT_STREQ(getEnvVar("OST_TEST_SURELY_UNSET"), "");
}

// Quotes and percent signs reach a field only when its widget's memo property
// 9 is "Y"; other keys pass unchanged and are noted as the last key.
TEST(AppKeyChange, QuotesNeedMemoPropertyNine) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("form", 10, 40).field("plain", 2, 2, 10).field("memo", 4, 2, 10).build());
    ASSERT_NE(screen, nullptr);
    FieldRecord* memo = scr_field_of(screen, 2);
    ASSERT_NE(memo, nullptr);
    ASSERT_EQ(edit_put(&memo->header.ext, ED_MEMO1 + 8, "Y", 0), 0);

    struct Case {
        int field;
        int key;
        int want;
    };
    const Case cases[] = {
        {1, '"', 0}, {1, '%', 0}, {1, '\'', 0}, {1, 'a', 'a'}, {1, XMIT, XMIT},
        {2, '"', '"'}, {2, '%', '%'}, {2, '\'', '\''},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " " + std::to_string(c.key));
        ASSERT_EQ(sm_gofield(c.field), 0);
        EXPECT_EQ(app_key_change(c.key), c.want);
        EXPECT_EQ(get_current_key(), c.key);
    }
}

// A widget whose memo property 1 is "REZUD" shows each key to the Zel
// procedure key_intercept: characters with their lower-case flag and upper
// case, other keys by number (the blank given for their upper case arrives
// trimmed).
TEST(AppKeyChange, RezudWidgetsCallKeyIntercept) {
    TempDir dir;
    const std::string module = dir.write("intercept",
                                         "proc key_intercept(kind, text, lower, upper)\n"
                                         "  seen = seen ## kind ## text ## lower ## upper ## \"|\"\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    StackedScreens stack;
    ScreenRecord* screen =
        stack.push(ScreenBuilder("form", 10, 40).field("plain", 2, 2, 10).field("seen", 4, 2, 60).build());
    ASSERT_NE(screen, nullptr);
    FieldRecord* plain = scr_field_of(screen, 1);
    ASSERT_EQ(edit_put(&plain->header.ext, ED_MEMO1, "REZUD", 0), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    EXPECT_EQ(app_key_change('a'), 'a');
    EXPECT_EQ(app_key_change('B'), 'B');
    EXPECT_EQ(app_key_change(LARR), LARR);
    char value[80] = {};
    sm_n_getfield(value, "seen");
    EXPECT_EQ(std::string(value), "1a2A|1B0B|0" + std::to_string(LARR) + "0|");
    sm_zelunload(module.c_str());
}

// The data sources whose descriptions (the driver manager gives the driver's
// name) begin with the prefix go into the array's occurrences in order.
TEST(AppFunctions, DataSourceNamesByDescriptionPrefix) {
    TempDir dir;
    dir.write("odbcinst.ini", "[Project Store]\nDriver = /nonexistent/libone.so\n"
                              "[Other Store]\nDriver = /nonexistent/libtwo.so\n");
    const std::string ini = dir.write("odbc.ini",
                                      "[alpha]\nDriver = Project Store\n"
                                      "[beta]\nDriver = Other Store\n"
                                      "[gamma]\nDriver = Project Store\n");
    const std::string sysini = dir.path();
    setenv("ODBCSYSINI", sysini.c_str(), 1);
    setenv("ODBCINI", ini.c_str(), 1);
    StackedScreens stack;
    stack.push(ScreenBuilder("form", 10, 40).field("names", 1, 1, 30).array(4).build());
    EXPECT_EQ(getODBCDataSourceNames("Project", "names"), 0);
    std::vector<std::string> names;
    for (int occurrence = 1; occurrence <= 4; ++occurrence) {
        char value[40] = {};
        sm_i_getfield(value, "names", occurrence);
        names.emplace_back(value);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"alpha", "gamma", "", ""}));
    unsetenv("ODBCINI");
    unsetenv("ODBCSYSINI");
}

// The application's initialisation file is read in the directory windir
// names, then in its system32 directory; a missing key gives "(ERROR)".
TEST(AppFunctions, IniVariablesOfTheWindowsDirectory) {
    // The directory is read once per process: this is the only test that asks.
    TempDir dir;
    setenv("windir", dir.path().c_str(), 1);
    ASSERT_EQ(setIniVar("Paths", "reports", "/srv/reports"), 1);
    std::filesystem::create_directories(dir.path() + "/system32");
    ASSERT_EQ(profile_write_string("Paths", "archive", "/srv/old",
                                   (dir.path() + "/system32/VymReportGen.ini").c_str(), nullptr),
              1);
    EXPECT_STREQ(getIniVar("Paths", "reports"), "/srv/reports");
    EXPECT_STREQ(getIniVar("paths", "ARCHIVE"), "/srv/old");
    EXPECT_STREQ(getIniVar("Paths", "nowhere"), "(ERROR)");

    // cp_WinHelp opens the help file that the same file names for the window
    // that has the focus: at the context number its text gives, at the
    // contents for 0; without a help file a message says so.
    rt_install_app_lists();
    InstalledFunction none{};
    int zero = 0;
    sm_install(IK_KEY_CHANGE, &none, &zero);  // the application's key hook is not wanted by the other tests
    const std::string module = dir.write("helpcall", "proc help_at(context)\n"
                                                     "  return cp_WinHelp(context)\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    struct HelpCase {
        const char* help_file;  // null: no such key
        const char* context;
        const char* viewer;     // the call recorded, empty for none
        bool message;
    };
    const HelpCase help_cases[] = {
        {"app.hlp", "42", "WinHelp(\"app.hlp\", 1, 42)", false},
        {"app.hlp", "0", "WinHelp(\"app.hlp\", 3, 0)", false},
        {"app.hlp", "topic", "WinHelp(\"app.hlp\", 3, 0)", false},
        {"", "42", "", true},
        {nullptr, "42", "", true},
    };
    for (const HelpCase& c : help_cases) {
        SCOPED_TRACE(c.help_file != nullptr ? c.help_file : "(no key)");
        ASSERT_EQ(setIniVar("Ostrivans Help", "HelpFile", c.help_file), 1);
        const size_t before = winsys::recorded_calls().size();
        const int saved_no_display = msg_no_display;
        msg_no_display = 1;
        testing::internal::CaptureStderr();
        EXPECT_EQ(sm_zelcall((std::string("help_at(\"") + c.context + "\")").c_str()), 0);
        const std::string shown = testing::internal::GetCapturedStderr();
        msg_no_display = saved_no_display;
        std::string calls;
        for (size_t k = before; k < winsys::recorded_calls().size(); ++k)
            calls += winsys::recorded_calls()[k].what + "(" + winsys::recorded_calls()[k].arguments + ")";
        EXPECT_EQ(calls, c.viewer);
        EXPECT_EQ(shown.find("Couldn't get HelpFile from ini file") != std::string::npos, c.message) << shown;
    }
}

// The program a document opens with, from the desktop's files: the type by
// the document's name, then the first installed entry of the default lists,
// the added associations and the cache, in their order.
TEST(AppFunctions, FindExecutableFollowsTheDesktopsAssociations) {
    namespace fs = std::filesystem;
    TempDir dir;
    const std::string d = dir.path();
    for (const char* sub : {"home/data/mime", "home/config", "sys/data/mime", "sys/data/applications/vendor",
                            "sys/config", "bin", "opt/my app", "docs/folder.txt"})
        fs::create_directories(d + "/" + sub);
    const auto program = [&](const std::string& path) {
        dir.write(path, "#!/bin/sh\n");
        fs::permissions(d + "/" + path, fs::perms::owner_all);
    };
    program("bin/editor");
    program("bin/archiver");
    program("bin/sheet");
    program("opt/my app/viewer");
    dir.write("bin/notaprogram", "");
    dir.write("sys/data/mime/globs2",
              "# weight:type:pattern[:flags]\n"
              "50:text/plain:*.txt\n"
              "50:application/gzip:*.gz\n"
              "50:application/x-compressed-tar:*.tar.gz\n"
              "80:text/x-readme:README:cs\n"
              "50:application/x-report:*.rpt\n"
              "50:image/png:*.png\n"
              "50:application/x-ledger:*.ldg\n"
              "50:application/x-sheet:*.sheet\n"
              "bad line\n");
    dir.write("home/data/mime/globs2", "50:application/x-ledger:__NOGLOBS__\n");
    const std::string apps = "sys/data/applications/";
    dir.write(apps + "editor.desktop", "[Desktop Entry]\nType=Application\nExec=editor %f\n");
    dir.write(apps + "viewer.desktop", "[Desktop Entry]\nExec=\"" + d + "/opt/my app/viewer\" %u\n");
    dir.write(apps + "archiver.desktop", "[Desktop Entry]\nExec = archiver\n");
    dir.write(apps + "reporter.desktop", "[Desktop Entry]\nExec=reporter %f\n");
    dir.write(apps + "tried.desktop", "[Desktop Entry]\nTryExec=notaprogram\nExec=editor\n");
    dir.write(apps + "hidden.desktop", "[Desktop Entry]\nHidden=true\nExec=editor\n");
    dir.write(apps + "vendor/sheet.desktop", "[Desktop Entry]\nExec=sheet\n");
    dir.write("home/config/mimeapps.list",
              "[Default Applications]\ntext/plain=editor.desktop\nimage/png=hidden.desktop;viewer.desktop;\n");
    dir.write("home/config/office-mimeapps.list",
              "[Default Applications]\napplication/x-compressed-tar=archiver.desktop\n");
    dir.write("sys/config/mimeapps.list",
              "[Default Applications]\ntext/plain=viewer.desktop\n"
              "application/x-report=reporter.desktop;tried.desktop;editor.desktop\n");
    dir.write(apps + "mimeapps.list",
              "[Added Associations]\ntext/x-readme=viewer.desktop;\n"
              "[Removed Associations]\napplication/x-sheet=editor.desktop;\n");
    dir.write(apps + "mimeinfo.cache",
              "[MIME Cache]\napplication/x-sheet=editor.desktop;vendor-sheet.desktop;\napplication/gzip=editor.desktop;\n");
    const std::string docs = d + "/docs/";
    for (const char* name : {"notes.txt", "NOTES.TXT", "photo.png", "backup.gz", "backup.tar.gz", "month.rpt", "README",
                             "readme", "budget.sheet", "book.ldg", "song.ogg", "$(touch pwned).txt"})
        dir.write(std::string("docs/") + name, "x");

    struct Variable {
        const char* name;
        std::string value;
    };
    const Variable variables[] = {
        {"XDG_DATA_HOME", d + "/home/data"},    {"XDG_DATA_DIRS", d + "/sys/data"},
        {"XDG_CONFIG_HOME", d + "/home/config"}, {"XDG_CONFIG_DIRS", d + "/sys/config"},
        {"XDG_CURRENT_DESKTOP", "Office"},       {"PATH", d + "/bin"},
    };
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const Variable& v : variables) {
        const char* old = std::getenv(v.name);
        saved.emplace_back(v.name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        setenv(v.name, v.value.c_str(), 1);
    }

    struct Case {
        const char* what;
        std::string document;
        std::string want;
    };
    const Case cases[] = {
        {"the user's default before the system's", docs + "notes.txt", d + "/bin/editor"},
        {"patterns match without regard to case", docs + "NOTES.TXT", d + "/bin/editor"},
        {"a hidden entry is passed over; a quoted program path", docs + "photo.png", d + "/opt/my app/viewer"},
        {"the cache", docs + "backup.gz", d + "/bin/editor"},
        {"the longest pattern; the desktop's own list", docs + "backup.tar.gz", d + "/bin/archiver"},
        {"entries whose programs are missing are passed over", docs + "month.rpt", d + "/bin/editor"},
        {"an added association; a case-sensitive pattern", docs + "README", d + "/opt/my app/viewer"},
        {"a case-sensitive pattern does not match otherwise", docs + "readme", ""},
        {"a removed association; an entry in a vendor folder", docs + "budget.sheet", d + "/bin/sheet"},
        {"a type whose patterns the user's database drops", docs + "book.ldg", ""},
        {"a type with no pattern", docs + "song.ogg", ""},
        {"a document that does not exist", docs + "gone.txt", ""},
        {"a directory", docs + "folder.txt", ""},
        {"a name that a shell would run a command of", docs + "$(touch pwned).txt", d + "/bin/editor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findExecutable(c.document.c_str()), c.want);
    }
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(docs + "pwned"));
    // Applications call it by name from the prototyped list.
    rt_install_app_lists();
    InstalledFunction none{};
    int zero = 0;
    sm_install(IK_KEY_CHANGE, &none, &zero);  // the application's key hook is not wanted by the other tests
    const std::string module = dir.write("association", "string proc program_of(document)\n"
                                                        "  return findExecutable(document)\n");
    ASSERT_EQ(sm_zelpublic(module.c_str()), 0);
    const std::string call = "program_of(\"" + docs + "notes.txt\")";
    const char* called = sm_szelcall(call.c_str());
    EXPECT_STREQ(called != nullptr ? called : "(null)", (d + "/bin/editor").c_str());

    for (const auto& [name, value] : saved)
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
}

// The command line is shown first; a hidden program that is waited for has
// run when the call returns; one that cannot start gives -1 and a message.
TEST(AppFunctions, CreateProcessRunsHiddenAndReportsFailures) {
    TempDir dir;
    const std::string made = dir.file("made");
    // The messages go to the error output rather than wait for a key.
    const int saved_no_display = msg_no_display;
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(rpt_CreateProcess(("touch " + made).c_str(), "WAIT", "HIDE"), 0);
    EXPECT_TRUE(std::filesystem::exists(made));
    EXPECT_EQ(rpt_CreateProcess("/nonexistent/program", "WAIT", "HIDE"), -1);
    const std::string shown = testing::internal::GetCapturedStderr();
    msg_no_display = saved_no_display;
    EXPECT_NE(shown.find("touch " + made), std::string::npos) << shown;
    EXPECT_NE(shown.find("rpt_CreateProcess failed. Please call support."), std::string::npos) << shown;
}

// Every missing directory of the path is made; one that exists is no error;
// a path that cannot be made gives -1 and a message naming it.
TEST(AppFunctions, MkdirsMakesTheMissingDirectories) {
    TempDir dir;
    const std::string deep = dir.path() + "/a/b/c";
    EXPECT_EQ(mkdirs(deep.c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    EXPECT_EQ(mkdirs(deep.c_str()), 0);
    EXPECT_EQ(mkdirs((dir.path() + "/a/b/d").c_str()), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/a/b/d"));

    const std::string file = dir.write("plain", "x");
    const int saved_no_display = msg_no_display;
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(mkdirs((file + "/sub").c_str()), -1);
    const std::string shown = testing::internal::GetCapturedStderr();
    msg_no_display = saved_no_display;
    EXPECT_EQ(shown.rfind("Error ", 0), 0u) << shown;
    EXPECT_NE(shown.find("creating directory: " + file), std::string::npos) << shown;
}

// A relative path's first directory is taken as there: below it every
// directory is made, but a missing first one is not, and the path fails.
TEST(AppFunctions, MkdirsTakesARelativePathsFirstDirectoryAsThere) {
    TempDir dir;
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const int saved_no_display = msg_no_display;
    msg_no_display = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(mkdirs("a/b/c"), -1);
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/a"));
    EXPECT_NE(shown.find("creating directory: a/b."), std::string::npos) << shown;

    std::filesystem::create_directory(dir.path() + "/a");
    EXPECT_EQ(mkdirs("a/b/c"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/a/b/c"));
    EXPECT_EQ(mkdirs("single"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/single"));
    msg_no_display = saved_no_display;
    std::filesystem::current_path(saved);
}

// The sub-directories (the parent first), and the plain files that are not
// hidden, go into the array's occurrences in name order, each as the
// directory text and its name.
TEST(AppFunctions, FolderAndFileListsFillTheArray) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/beta");
    std::filesystem::create_directories(dir.path() + "/alpha");
    dir.write("two.txt", "2");
    dir.write("one.txt", "1");
    dir.write(".hidden", "h");
    StackedScreens stack;
    stack.push(ScreenBuilder("form", 10, 70).field("names", 1, 1, 60).array(5).build());
    auto names = [] {
        std::vector<std::string> out;
        for (int occurrence = 1; occurrence <= 5; ++occurrence) {
            char value[80] = {};
            sm_i_getfield(value, "names", occurrence);
            out.emplace_back(value);
        }
        return out;
    };
    const std::string d = dir.path();
    struct Case {
        const char* what;
        int (*list)(const char*, const char*);
        std::string directory;
        std::vector<std::string> want;
    };
    const Case cases[] = {
        {"folders, the parent first", getFolderList, d, {d + "/..", d + "/alpha", d + "/beta", "", ""}},
        {"folders, the directory ending in a slash", getFolderList, d + "/",
         {d + "/..", d + "/alpha", d + "/beta", "", ""}},
        {"folders of a directory that does not exist", getFolderList, d + "/nowhere", {"", "", "", "", ""}},
        {"files", listDirectory, d, {d + "/one.txt", d + "/two.txt", "", "", ""}},
        {"a directory that does not exist", listDirectory, d + "/nowhere", {"", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_n_clear_array("names");
        EXPECT_EQ(c.list(c.directory.c_str(), "names"), 0);
        EXPECT_EQ(names(), c.want);
    }
}

// Caps Lock on, in a widget that asks for the check: the warning window opens
// once and the property is emptied; with Caps Lock off nothing opens.
TEST(AppKeyChange, CapsLockIsReportedOnceWhereAsked) {
    StackedScreens stack;
    ScreenRecord* screen = stack.push(ScreenBuilder("form", 10, 40).field("plain", 2, 2, 10).build());
    ASSERT_NE(screen, nullptr);
    FieldRecord* plain = scr_field_of(screen, 1);
    ASSERT_EQ(edit_put_str(&plain->header.ext, ED_MEMO1 + 7, "DETECT_CAPS_LOCK"), 0);
    ASSERT_EQ(sm_gofield(1), 0);
    std::vector<uint8_t> warning = ScreenBuilder("caps_lock_is_on", 3, 30).label(1, 1, "Caps Lock is on").bytes();
    memform_add("caps_lock_is_on", warning.data(), static_cast<long>(warning.size()));

    static int caps = 0;
    AppCapsLockQuery previous = app_caps_lock_query_set([] { return caps; });
    EXPECT_EQ(app_key_change('a'), 'a');
    EXPECT_EQ(scr_current(), screen) << "Caps Lock off: no window";
    caps = 1;
    EXPECT_EQ(app_key_change('A'), 'A');
    ASSERT_NE(scr_current(), screen);
    EXPECT_STREQ(scr_current()->name, "caps_lock_is_on");
    EXPECT_EQ(scr_current()->line_offset, 9);
    EXPECT_EQ(scr_current()->column_offset, 9);
    sm_close_screen();
    EXPECT_EQ(app_key_change('B'), 'B');
    EXPECT_EQ(scr_current(), screen) << "the property was emptied: no second window";
    app_caps_lock_query_set(previous);
    memform_clear();
}

}  // namespace

namespace {

TEST(AppFunctions, XlateMemofieldReplacesInAWordWrappedText) {
    StackedScreens stack;
    stack.push(ScreenBuilder("form", 10, 40).field("memo", 1, 1, 10).array(3).wordwrap(6).build());
    ASSERT_EQ(sm_n_ww_write("memo", "the cat and the other cat", 0), 25);
    EXPECT_EQ(xlate_memofield("memo", "cat", "ox"), 0);
    char buffer[128] = "";
    sm_n_ww_read("memo", buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "the ox and the other ox") << "nothing of the longer old text is left";
    EXPECT_EQ(xlate_memofield("memo", "ox", "box of ox"), -1) << "a replacement holding the search text";
}

// A text longer than any fixed buffer is replaced in whole: nothing after the
// first 64 kilobytes is lost.
TEST(AppFunctions, XlateMemofieldKeepsALongTextWhole) {
    StackedScreens stack;
    stack.push(ScreenBuilder("form", 10, 120).field("memo", 1, 1, 100).array(3).wordwrap(800).build());
    std::string text;
    while (text.size() < 70000) text += "word cat ";
    text += "end";
    ASSERT_EQ(sm_n_ww_write("memo", text.c_str(), 0), static_cast<int>(text.size()));
    EXPECT_EQ(xlate_memofield("memo", "cat", "ox"), 0);
    std::string want = text;
    for (size_t at = want.find("cat"); at != std::string::npos; at = want.find("cat", at)) want.replace(at, 3, "ox");
    std::vector<char> buffer(text.size() + 1);
    sm_n_ww_read("memo", buffer.data(), static_cast<int>(buffer.size()), 0);
    EXPECT_EQ(std::string(buffer.data()).size(), want.size());
    EXPECT_EQ(std::string(buffer.data()).substr(want.size() - 10), want.substr(want.size() - 10));
}

}  // namespace
