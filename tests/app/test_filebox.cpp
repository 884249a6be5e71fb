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
#include "foundation/standins.h"
#include "interaction/keycodes.h"
#include "platform/tty_protocol.h"
#include "screens/filebox.h"
#include "screens/screenrec.h"
#include "sm_alloc.h"
#include "sm_field.h"
#include "sm_filebox.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_option.h"
#include "sm_screen.h"
#include "sm_window.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"

namespace {

using ost_test::ScriptTerminal;

std::vector<std::string> g_messages;
std::string g_last_screen;
int (*g_device)(int, int, void*) = nullptr;

std::string screen_text() {
    ScriptTerminal* term = ScriptTerminal::active();
    std::string text;
    for (int row = 0; term != nullptr && row < term->lines(); ++row) text += term->line(row) + "\n";
    return text;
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
bool g_ran_out = false;
int key_hook(int key) {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        type(c.typed);
        keys(c.keys);
        std::string name;
        EXPECT_EQ(box(&name, "*", nullptr, c.options, c.size), c.want) << g_last_screen;
        EXPECT_EQ(name, c.want_name);
        EXPECT_FALSE(g_ran_out) << g_last_screen;
        EXPECT_EQ(cwd(), here);
        EXPECT_EQ(scr_current(), nullptr);
    }
}

}  // namespace
