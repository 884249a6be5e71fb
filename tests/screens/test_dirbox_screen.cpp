// The directory box on the library screen "ixdirbx", used when the driver's
// directory dialog answers 0: the answer, and what the box puts back when it
// ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "interaction/inputloop.h"
#include "interaction/keycodes.h"
#include "interaction/selgroup.h"
#include "pi/pihooks.h"
#include "screens/filebox.h"
#include "screens/memform.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "support/scriptterm.h"
#include "support/tempdir.h"
#include "test_display_support.h"

namespace {

using display_test::DisplayTest;
using ost_test::ScreenBuilder;

std::vector<int> g_operations;
int declining_driver(int operation, int value, void*) {
    if (operation == CTL_KEY_FILTER) return value;
    if (operation == CTL_FILE_DIALOG || operation == CTL_DIRECTORY_DIALOG) g_operations.push_back(operation);
    return 0;
}

// A script that has run out ends the box as EXIT would, so that a box that
// does not end on the keys given fails the test instead of waiting.
std::vector<int> g_mode_words;   // the run-mode word as each key is read
bool g_ran_out = false;
int key_hook(int key) {
    g_mode_words.push_back(sm_mode_word);
    if (key != ost_test::ScriptTerminal::kEndOfScript) return key;
    g_ran_out = true;
    return EXIT;
}

class DirBoxScreen : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        ASSERT_EQ(key_tables_init(), 0);
        ScreenBuilder b("ixdirbx", 12, 70);
        b.field("directory", 1, 2, 60);
        b.field("dirlist", 3, 2, 30).array(6);
        b.group("dirlistgrp", GP_SINGLE, {2});
        image_ = b.bytes();
        ASSERT_EQ(memform_add("ixdirbx", image_.data(), static_cast<long>(image_.size())), 0);
        start_dir_ = std::filesystem::current_path().string();
        ASSERT_EQ(::chdir(dir_.path().c_str()), 0);
        here_ = std::filesystem::current_path().string();
        fbx_forget();
        g_operations.clear();
        g_mode_words.clear();
        previous_ = xi_set_control_hook(declining_driver);
        ASSERT_EQ(ufn_install_hook(IK_KEY_CHANGE, ufn_from(key_hook)), 0);
        // XMIT and EXIT come back to the box's own loop, as an application's
        // key set-up routes them.
        for (size_t i = 0; i < 2; ++i) saved_routing_[i] = sm_keyoption(kReturned[i], KEY_ROUTING, KEY_RETURN);
    }
    void TearDown() override {
        for (size_t i = 0; i < 2; ++i) sm_keyoption(kReturned[i], KEY_ROUTING, saved_routing_[i]);
        ufn_install_hook(IK_KEY_CHANGE, nullptr);
        xi_set_control_hook(previous_);
        fbx_forget();
        ::chdir(start_dir_.c_str());
        memform_clear();
        DisplayTest::TearDown();
    }
    void keys(const std::vector<int>& codes) {
        for (size_t i = 0; i < codes.size(); ++i) term_.key_at(term_.now() + 10 * static_cast<uint32_t>(i + 1), codes[i]);
    }

    std::vector<uint8_t> image_;
    ost_test::TempDir dir_;
    std::string start_dir_, here_;
    ControlHook previous_ = nullptr;
    static constexpr int kReturned[2] = {XMIT, EXIT};
    int saved_routing_[2] = {};
};

TEST_F(DirBoxScreen, ChoosesADirectory) {
    const struct {
        const char* what;
        std::vector<int> keys;
        int want;
        std::string want_name;
    } cases[] = {
        {"XMIT on the directory field answers it", {XMIT}, 1, here_},
        {"EXIT answers nothing", {EXIT}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_operations.clear();
        sm_mode_word = 1;
        keys(c.keys);
        char result[261] = "x";
        EXPECT_EQ(fbx_dirbox(result, sizeof result, nullptr, "*", "Folder", 0), c.want);
        EXPECT_EQ(result, c.want_name);
        EXPECT_EQ(g_operations, std::vector<int>{CTL_DIRECTORY_DIALOG});
        EXPECT_FALSE(g_ran_out);
        g_ran_out = false;
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(scr_current(), nullptr);
        // Back in the directory it started in, with the run-mode word it had;
        // while the box ran the word was clear.
        EXPECT_EQ(std::filesystem::current_path().string(), here_);
        EXPECT_EQ(sm_mode_word, 1);
        ASSERT_FALSE(g_mode_words.empty());
        for (int word : g_mode_words) EXPECT_EQ(word, 0);
        g_mode_words.clear();
        if (c.want == 1) {
            EXPECT_EQ(fbx_directory_for("*"), c.want_name);
        }
    }
    sm_mode_word = 0;
}

}  // namespace
