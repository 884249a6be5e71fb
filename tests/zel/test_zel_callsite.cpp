// A call in a compiled expression reaches the procedure the module search
// and the installed-function lists give at that moment, although its site
// remembers what it found the last time: each case calls the same statement,
// changes what its name could reach between two runs (a module put in front
// of the one found, a screen's module, a module loaded for each call whose
// file changes, an unknown-name hook, a control function), and expects every
// run to reach what the name stands for then.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "foundation/install.h"
#include "screens/screenrec.h"
#include "sm_install.h"
#include "support/screenbuilder.h"
#include "test_zelrun_support.h"
#include "zel/zelcall.h"

namespace {

using namespace zel_run_test;

class ZelCallSites : public ZelRun {
public:
    // Makes a new screen of its own current (the screens made before stay);
    // with lines, the screen's Zel module holds them.
    void screen_with_module(std::initializer_list<const char*> lines) {
        WindowStack& stack = scr_window_stack();
        if (screens_.empty()) saved_screen_ = stack.current;
        screens_.push_back(ost_test::ScreenBuilder("calls", 10, 40).build());
        ASSERT_NE(screens_.back(), nullptr);
        stack.current = screens_.back().get();
        if (lines.size() == 0) return;
        zel_test::AttrList text;
        for (const char* line : lines) text.source(line);
        texts_.push_back(text.end());
        ASSERT_EQ(zel_screen_module_open(texts_.back().bytes.data()), 0);
    }
    // Makes the screen made at that place (0 the first) current again.
    void screen_switch(size_t made) { scr_window_stack().current = screens_.at(made).get(); }
    // Drops the screens' modules and puts the screen before them back.
    void screens_leave() {
        WindowStack& stack = scr_window_stack();
        for (const ost_test::ScreenPtr& screen : screens_) {
            stack.current = screen.get();
            zel_screen_module_open(nullptr);
        }
        if (!screens_.empty()) stack.current = saved_screen_;
        screens_.clear();
    }
    std::string write_file(const char* name, const std::string& text) { return dir.write(name, text); }
    std::string file(const char* name) const { return dir.file(name); }
    // Runs f with the test directory as the working directory, where a call
    // and sm_zelload find a module file by its bare name.
    void in_dir(const std::function<void()>& f) {
        char saved[4096];
        ASSERT_EQ(getcwd(saved, sizeof saved), saved);
        ASSERT_EQ(chdir(dir.path().c_str()), 0);
        f();
        ASSERT_EQ(chdir(saved), 0);
    }

    // Runs every case of call_cases().
    void run_cases();

protected:
    void TearDown() override {
        screens_leave();
        inst_unknown_name_hook = nullptr;
        ZelRun::TearDown();
    }

    std::vector<ost_test::ScreenPtr> screens_;
    std::vector<zel_test::AttrList> texts_;
    ScreenRecord* saved_screen_ = nullptr;
};

struct CallStep {
    std::function<void(ZelCallSites*)> change;   // may be empty
    const char* want;                            // the result of "caller 1"
};

struct CallsiteCase {
    const char* what;
    std::vector<CallStep> steps;
};

// The statement every case runs: a call whose site is compiled once.
const char kCaller[] =
    "string proc caller(n)\n"
    "  return \"<\" ## body(n) ## \">\"\n";

std::string body_module(const char* word) {
    return std::string("string proc body(n)\n  return \"") + word + "\" ## n\n";
}

// A module called by its file's name runs its unnamed code.
std::string unnamed_module(int base) { return "parms n\nreturn " + std::to_string(base) + " + n\n"; }

void make_public(ZelCallSites* t, const char* file, const char* word) {
    const std::string path = t->write_file(file, body_module(word));
    ASSERT_EQ(sm_zelpublic(path.c_str()), 0);
}

void unload(ZelCallSites* t, const char* file) { ASSERT_EQ(sm_zelunload(t->file(file).c_str()), 0); }

int doubled(int value) { return value * 2; }

// Answers every miss of the control list for "body" with doubled.
void body_is_doubled(int kind, InstalledFunction* result) {
    if (kind != IK_CONTROL_FUNCS || inst_name_compare(result->name, "body") != 0) return;
    result->function = ufn_from(doubled);
    result->state = 0;
    result->flags = 0;
    result->arg_mask = inst_arg_mask("body(i)");
}

void install_control(const char* name) {
    InstalledFunction entry{name, ufn_from(doubled), 0, 0, 0, 0};
    int count = name != nullptr ? 1 : 0;
    sm_install(IK_CONTROL_FUNCS, name != nullptr ? &entry : nullptr, &count);
}

const std::vector<CallsiteCase>& call_cases() {
    static const std::vector<CallsiteCase> cases = {
        {"a public module made later comes before the one found",
         {{[](ZelCallSites* t) { make_public(t, "first.zel", "first"); }, "<first1>"},
          {nullptr, "<first1>"},
          {[](ZelCallSites* t) { make_public(t, "second.zel", "second"); }, "<second1>"},
          {nullptr, "<second1>"},
          {[](ZelCallSites* t) { unload(t, "second.zel"); }, "<first1>"}}},
        {"the current screen's module comes before the public modules",
         {{[](ZelCallSites* t) { make_public(t, "first.zel", "public"); }, "<public1>"},
          {[](ZelCallSites* t) { t->screen_with_module({"string proc body(n)", "  return \"screen\" ## n"}); },
           "<screen1>"},
          {nullptr, "<screen1>"},
          {[](ZelCallSites* t) { t->screen_with_module({}); }, "<public1>"},
          {[](ZelCallSites* t) { t->screen_with_module({"string proc body(n)", "  return \"other\" ## n"}); },
           "<other1>"},
          {[](ZelCallSites* t) { t->screen_switch(0); }, "<screen1>"},
          {[](ZelCallSites* t) { t->screen_switch(1); }, "<public1>"},
          {[](ZelCallSites* t) { t->screen_switch(2); }, "<other1>"},
          {[](ZelCallSites* t) { t->screens_leave(); }, "<public1>"}}},
        {"a module loaded by name, a public one put before it, and one loaded for each call",
         {{[](ZelCallSites* t) {
               t->write_file("body", unnamed_module(100));
               ASSERT_EQ(sm_zelload("body"), 0);
           },
           "<101>"},
          {nullptr, "<101>"},
          {[](ZelCallSites* t) { make_public(t, "first.zel", "public"); }, "<public1>"},
          {[](ZelCallSites* t) { unload(t, "first.zel"); }, "<101>"},
          {[](ZelCallSites* t) {
               ASSERT_EQ(sm_zelunload("body"), 0);
               t->write_file("body", unnamed_module(200));
           },
           "<201>"},
          {[](ZelCallSites* t) { t->write_file("body", unnamed_module(300)); }, "<301>"}}},
        {"an unknown-name hook that answers for the name, set and cleared",
         {{[](ZelCallSites* t) { make_public(t, "first.zel", "called"); }, "<called1>"},
          {nullptr, "<called1>"},
          {[](ZelCallSites*) { inst_unknown_name_hook = body_is_doubled; }, "<2>"},
          {[](ZelCallSites*) { inst_unknown_name_hook = nullptr; }, "<called1>"}}},
        {"a control function of the name installed and removed",
         {{[](ZelCallSites* t) { make_public(t, "first.zel", "called"); }, "<called1>"},
          {nullptr, "<called1>"},
          {[](ZelCallSites*) { install_control("body(i)"); }, "<2>"},
          {[](ZelCallSites*) { install_control(nullptr); }, "<called1>"}}},
    };
    return cases;
}

TEST_F(ZelCallSites, EveryCallReachesWhatItsNameStandsForThen) {
    in_dir([this] { run_cases(); });
}

void ZelCallSites::run_cases() {
    for (const CallsiteCase& c : call_cases()) {
        SCOPED_TRACE(c.what);
        publish(kCaller, "caller.zel");
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const CallStep& step = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i + 1));
            if (step.change) step.change(this);
            // Twice, the second time from the site's notes.
            for (int run = 0; run < 2; ++run) {
                testing::internal::CaptureStderr();
                const std::string got = szel("caller 1");
                const std::string shown = testing::internal::GetCapturedStderr();
                EXPECT_EQ(got, step.want);
                EXPECT_EQ(shown, "");
            }
        }
        screens_leave();
        inst_unknown_name_hook = nullptr;
        zel_test::manager_reset();
        zel_globals_clear();
        zel_globals_init();
    }
}

// A control function of the call's name installed while the call's own
// argument runs: the call reaches it, although the site took the call from
// its notes before the argument ran.
bool arm_installs = false;

int arm(int value);

void install_arm(bool with_body) {
    InstalledFunction entries[2] = {{"arm(i)", ufn_from(arm), 0, 0, 0, 0}, {"body(i)", ufn_from(doubled), 0, 0, 0, 0}};
    int count = with_body ? 2 : 1;
    sm_install(IK_CONTROL_FUNCS, entries, &count);
}

int arm(int value) {
    if (arm_installs) install_arm(true);
    return value;
}

TEST_F(ZelCallSites, AFunctionInstalledWhileTheArgumentRunsIsReached) {
    make_public(this, "first.zel", "called");
    publish("string proc caller(x)\n"
            "  return \"<\" ## body(arm(x)) ## \">\"\n",
            "caller.zel");
    install_arm(false);
    arm_installs = false;
    EXPECT_EQ(szel("caller 1"), "<called1>");
    EXPECT_EQ(szel("caller 1"), "<called1>");
    arm_installs = true;
    EXPECT_EQ(szel("caller 1"), "<2>");
    arm_installs = false;
    install_control(nullptr);
}

}  // namespace
