#include "guistart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/program.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "pi/piglobals.h"
#include "pi/piindex.h"
#include "pi/xiscreen.h"
#include "screens/memform.h"
#include "sm_keys.h"
#include "sm_msgbox.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"

namespace ost_test {

namespace {

void install_fake(const char*) { pi_set_driver_callback(&FakePiDriver::entry); }

// Set-up of the layer makes its menu tables anew on every start: the tables
// of an earlier run in this process are freed first.
void forget_earlier_menu_tables() {
    PiMenuState& menus = *pi_globals().menu_state;
    for (PiIndexTable** table : {&menus.menus, &menus.items, &menus.installs}) {
        pi_index_table_free(*table);
        *table = nullptr;
    }
}

bool g_started = false;  // a run has started the screen manager in this process

// The end of a run on the fake driver, as a user ends the application: once
// the script is used up, its screens must be closed; the close-application
// key comes, then, the question whether to end shown by the driver, the
// driver's key of its Yes button. A run still waiting after that fails as any
// wait with nothing scripted does.
class RunClosing {
public:
    explicit RunClosing(FakePiInput* input) : input_(input) {
        if (input_ != nullptr) input_->at_end([this] { next(); });
    }
    ~RunClosing() {
        if (input_ != nullptr && FakePiInput::active() == input_) input_->at_end(nullptr);
    }
    RunClosing(const RunClosing&) = delete;
    RunClosing& operator=(const RunClosing&) = delete;

private:
    size_t dialogs_shown() const {
        FakePiDriver* fake = FakePiDriver::current();
        return fake != nullptr ? fake->ops({PI_OP_MESSAGE_SHOW}).size() : 0;
    }
    void next() {
        if (stage_ == 0) {
            EXPECT_EQ(xi_screen_current(), nullptr) << "a screen is still open after the script's last step";
            dialogs_ = dialogs_shown();
            input_->keys({CLAPP});
        } else if (stage_ == 1) {
            EXPECT_GT(dialogs_shown(), dialogs_) << "the close-application key asked nothing";
            input_->keys({'0' + SM_IDYES});
        }
        ++stage_;
    }

    FakePiInput* input_;
    int stage_ = 0;
    size_t dialogs_ = 0;
};

}  // namespace

GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen) { return run_gui_start(start_screen, {}); }

ProgramRunScope::ProgramRunScope(PiDriverInstaller installer)
    : console_in_(std::tmpfile()), console_out_(std::tmpfile()), first_start_(!g_started) {
    forget_earlier_menu_tables();
    setup_set_console(console_in_, console_out_);
    rt_program_steps_set(ost_program_steps());
    ost_pi_driver_installer_set(installer);
    g_started = true;
}

ProgramRunScope::~ProgramRunScope() {
    ost_pi_driver_installer_set(nullptr);
    setup_set_console(stdin, stdout);
    std::fclose(console_in_);
    std::fclose(console_out_);
    memform_clear();
}

long ProgramRunScope::console_written() const { return std::ftell(console_out_); }

GuiStartRun run_gui_start(const std::vector<uint8_t>& start_screen, const GuiStartSetup& setup) {
    GuiStartRun run;
    // The installer puts the fake in. A real driver is set up once per
    // process and keeps its entry for a second run.
    if (setup.installer == nullptr) pi_set_driver_callback(nullptr);
    if (memform_add("start", start_screen.data(), static_cast<long>(start_screen.size())) != 0) return run;
    std::vector<std::string> words = {"test_pistart", "-gui"};
    if (setup.arguments.empty()) words.emplace_back("start");
    words.insert(words.end(), setup.arguments.begin(), setup.arguments.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    {
        ProgramRunScope scope(setup.installer != nullptr ? setup.installer : install_fake);
        run.first_start = scope.first_start();
        // The console's count is taken however the run ends.
        struct Written {
            GuiStartRun& run;
            const ProgramRunScope& scope;
            ~Written() { run.console_written = scope.console_written(); }
        } written{run, scope};
        if (setup.before_main) setup.before_main();
        const RunClosing closing(setup.installer == nullptr ? FakePiInput::active() : nullptr);
        run.result = rt_main(static_cast<int>(words.size()), argv.data());
    }
    return run;
}

}  // namespace ost_test
