// Helpers of the tests that run Zel: modules made public from source text or
// from compiled module files, the message texts that reports use, and a clean
// call interface, variable tables and hooks for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/oshooks.h"
#include "screens/ldb.h"
#include "sm_field.h"
#include "sm_ldb.h"
#include "sm_msgs.h"
#include "sm_rw.h"
#include "sm_window.h"
#include "sm_zel.h"
#include "support/screenbuilder.h"
#include "support/tempdir.h"
#include "test_zel_support.h"
#include "zel/zelexec.h"
#include "zel/zelstmt.h"
#include "zel/zelvars.h"

namespace zel_run_test {

// The message texts the tests read in reports.
struct MessageText {
    int number;
    const char* text;
};
inline constexpr MessageText kMessages[] = {
    {32769, "Insufficient memory"},
    {32776, "Bad field or variable reference"},
    {32777, "Division by zero"},
    {32850, "Cannot find file"},
    {32866, "else without if"},
    {32868, "Block not closed or statement missing"},
    {32869, "break outside a loop"},
    {32870, "Text expected"},
    {32872, "Unexpected text at the end"},
    {32873, "Arguments too long or too many"},
    {32880, "%s%NLine %d of %s:%N%s"},
    {32881, "%s%NIn %s"},
    {32882, "%s%NLine %d of %s:%N%s <<< %s"},
    {32894, "Operand of the wrong type"},
    {32898, "next outside a loop"},
    {32912, "The database interface is not installed"},
    {32916, "No handler is installed for the statement"},
    {32928, "The report writer is not installed"},
};

// The statements of a procedure's body, indented, each but a brace
// followed by " :e" when expanded (e a global that holds nothing): the
// general path's copy of the same body.
inline std::string procedure_body(const std::vector<std::string>& body, bool expanded) {
    std::string source;
    for (const std::string& line : body) {
        const bool brace = line == "{" || line == "}";
        source += "  " + line + (expanded && !brace ? " :e" : "") + "\n";
    }
    return source;
}

// Runs each case's body compiled and as the general path's copy
// (outcome(body, expanded) gives the value and report of each): the two
// agree, and equal the case's expected text where it has one.
template <class Case, class Outcome>
void expect_both_ways_agree(const std::vector<Case>& cases, Outcome outcome) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string compiled = outcome(c.body, false);
        EXPECT_EQ(compiled, outcome(c.body, true));
        if (c.expected != nullptr) {
            EXPECT_EQ(compiled, c.expected);
        }
    }
}

// A module's global e (which holds nothing, so that " :e" after a text
// sends it by the general path) and its main(k), which calls value(k) and
// truth(k) twice each and gives their results joined by "/".
inline constexpr char kValueTruthMain[] =
    "global e\n"
    "string proc main(k)\n"
    "  vars r, s, t, u\n"
    "  r = value(k)\n"
    "  s = value(k)\n"
    "  t = truth(k)\n"
    "  u = truth(k)\n"
    "  return r ## \"/\" ## s ## \"/\" ## t ## \"/\" ## u\n";

class ZelRun : public zel_test::ZelTest {
protected:
    void SetUp() override {
        ZelTest::SetUp();
        zel_globals_init();
        for (const MessageText& m : kMessages) sm_msg_set(m.number, m.text);
        saved_hooks_ = os_hooks;
    }
    void TearDown() override {
        zel_test::manager_reset();
        zel_globals_clear();
        for (const MessageText& m : kMessages) sm_msg_set(m.number, nullptr);
        os_hooks = saved_hooks_;
        app_hook = nullptr;
        rw_event_hook = nullptr;
        zel_run_state(-1);
        ZelTest::TearDown();
    }

    // Writes a module's source to a file of the test directory and makes it
    // public; the file's path.
    std::string publish(const std::string& source, const std::string& name = "module") {
        const std::string path = dir.write(name, source);
        EXPECT_EQ(sm_zelpublic(path.c_str()), 0);
        return path;
    }
    // Compiles a module's source, writes it as a compiled module file and
    // makes that public; the file's path.
    std::string publish_compiled(const std::string& source, const std::string& name = "module.zel") {
        zel_test::Compiled compiled;
        zel_test::compile(source, &compiled);
        EXPECT_EQ(compiled.result, 0);
        const std::string path = zel_test::compiled_module(compiled.procedures).write(dir, name);
        EXPECT_EQ(sm_zelpublic(path.c_str()), 0);
        return path;
    }
    // sm_zelcall with the error output captured into *shown.
    static int call_capturing(const std::string& text, std::string* shown) {
        testing::internal::CaptureStderr();
        const int result = sm_zelcall(text.c_str());
        *shown = testing::internal::GetCapturedStderr();
        return result;
    }
    static std::string szel(const std::string& text) {
        const char* result = sm_szelcall(text.c_str());
        return result != nullptr ? result : "(null)";
    }
    // szel's result, "|" and its error output with the empty colon
    // expansions " :e" taken out (a text run so takes the general path and
    // reports as the compiled text); the modules are reset after it.
    static std::string szel_reported(const std::string& text) {
        testing::internal::CaptureStderr();
        std::string out = szel(text);
        std::string shown = testing::internal::GetCapturedStderr();
        for (size_t at = shown.find(" :e"); at != std::string::npos; at = shown.find(" :e", at)) shown.erase(at, 3);
        zel_test::manager_reset();
        return out + "|" + shown;
    }
    // The number of times needle occurs in text.
    static int count_of(const std::string& text, const std::string& needle) {
        int n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
        return n;
    }

    // Runs a table case's steps in order: a step's change first (when it
    // has one), then its call, whose string result must be `want` ("(null)"
    // when the call fails) and whose error output must hold `report` once,
    // or be empty when `report` is "".
    template <class Fixture, class Steps>
    static void run_steps(Fixture* fixture, const Steps& steps) {
        for (size_t i = 0; i < steps.size(); ++i) {
            const auto& step = steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.call);
            if (step.change) step.change(fixture);
            testing::internal::CaptureStderr();
            const std::string got = szel(step.call);
            const std::string shown = testing::internal::GetCapturedStderr();
            EXPECT_EQ(got, step.want);
            if (std::string(step.report).empty()) {
                EXPECT_EQ(shown, "");
            } else {
                EXPECT_EQ(count_of(shown, step.report), 1) << shown;
            }
        }
    }

    ost_test::TempDir dir;

private:
    OsHooks saved_hooks_{};
};

// A run fixture that can open a screen of one named field, closed again at
// the end of each test.
class ZelRunScreen : public ZelRun {
public:
    // Opens a screen with one field of that name and width holding value.
    void open_field_screen(const char* name, const std::string& value, int width = 20) {
        ost_test::ScreenBuilder b("fields", 6, 80);
        b.field(name, 1, 1, width);
        const std::string path = b.write(dir, "fields.scr");
        ASSERT_EQ(sm_r_window(path.c_str(), 1, 1), 0);
        ASSERT_EQ(sm_n_putfield(name, value.c_str()), 0);
        screen_open_ = true;
    }
    void close_screen() {
        if (screen_open_) sm_close_window();
        screen_open_ = false;
    }
    // Loads and makes active the local data block "blk" with one empty field
    // of that name.
    void load_block_with(const char* name) {
        load_block("blk", name);
        block_loaded_ = true;
    }
    // Loads and makes active the local data block `block` with one empty
    // field named `entry` (the caller unloads it).
    void load_block(const char* block, const char* entry) {
        ost_test::ScreenBuilder(block).field(entry, 1, 1, 20).write(dir, std::string(block) + ".scr");
        char saved[4096];
        ASSERT_EQ(getcwd(saved, sizeof saved), saved);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        ldb_hooks_install();
        const int handle = sm_ldb_load(block);
        ASSERT_EQ(chdir(saved), 0);
        ASSERT_GT(handle, 0);
        ASSERT_EQ(sm_ldb_h_state_set(handle, LDB_ACTIVE, 1), 0);
    }
    void unload_block() {
        if (block_loaded_) sm_ldb_unload("blk");
        block_loaded_ = false;
    }

protected:
    void TearDown() override {
        close_screen();
        unload_block();
        ZelRun::TearDown();
    }

private:
    bool screen_open_ = false;
    bool block_loaded_ = false;
};

}  // namespace zel_run_test
