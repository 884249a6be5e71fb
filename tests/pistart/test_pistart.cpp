// ostrun32's start-up with the presentation layer, end to end in this process:
// the program's own steps with "-gui" on the command line, the recording fake
// driver installed in place of the Windows driver, and a start screen with one
// field. The layer opens the driver, start-up takes the built-in presentation
// parameters and the driver's key tables instead of the terminal's files, the
// keys the driver delivers reach the field, and shut-down tells the driver to
// quit.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/setup.h"
#include "foundation/startup.h"
#include "guistart.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pimouse.h"
#include "screens/memform.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "support/fakepidriver.h"
#include "support/fakepiinput.h"
#include "support/screenbuilder.h"
#include "support/scriptterm.h"
#include "zel/dbhook.h"

namespace {

using ost_test::FakePiDriver;
using ost_test::FakePiInput;

// The screen attribute that names the screen's exit function.
constexpr int kScreenExitAttribute = 7;

struct Seen {
    std::string field;              // the field's text at the screen's exit
    std::vector<std::string> sets;  // the key-label sets then, newest first
    int first_key = 0;              // the first entry of the newest set
    std::string program;            // the first of the program's arguments kept for the database interface
};
Seen g_seen;

int record_exit(const char*, int) {
    char text[64] = {};
    sm_getfield(text, 1);
    g_seen.field = text;
    g_seen.sets.clear();
    for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next) g_seen.sets.push_back(s->name);
    if (key_label_sets() != nullptr && !key_label_sets()->entries.empty())
        g_seen.first_key = key_label_sets()->entries[0].key;
    const auto* arguments = static_cast<char* const*>(dbi_main_args());
    g_seen.program = arguments != nullptr && arguments[0] != nullptr ? arguments[0] : "(none)";
    return 0;
}

TEST(PresentationStartUp, GuiRunsTheStartScreenThroughTheDriver) {
    // The key source asks the mouse driver to wait first; only a driver that
    // answers "not supported" lets it wait on the layer's input queue.
    if (pi_mouse_driver(10, nullptr) != -1) GTEST_SKIP() << "the mouse driver \"PI\" claims to wait for input";
    ost_test::use_build_runtime_files();
    FakePiDriver fake;
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, EXIT, "Esc")};
    FakePiInput input(fake);
    input.text("ab");
    input.keys({EXIT});

    std::vector<uint8_t> image = ost_test::ScreenBuilder("start", 10, 40)
                                     .attr(kScreenExitAttribute, "record_exit")
                                     .field("name", 2, 2, 10)
                                     .bytes();
    static InstalledFunction screen_functions[] = {
        {"record_exit", ufn_from(record_exit), 0, 0, 0, 0},
    };
    int count = 1;
    sm_install(IK_SCREEN_FUNCS, screen_functions, &count);

    // Nothing may be asked on the console.
    const ost_test::GuiStartRun run = ost_test::run_gui_start(image);
    EXPECT_EQ(run.result, 0);

    const std::vector<int> ops = fake.ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front(), PI_OP_INIT);
    EXPECT_EQ(fake.ops({PI_OP_INIT, PI_OP_ALIAS_OPEN, PI_OP_COLOUR_TEXTS, PI_OP_FONTS_LOAD, PI_OP_DRIVER_OPTIONS}),
              (std::vector<int>{PI_OP_INIT, PI_OP_ALIAS_OPEN, PI_OP_COLOUR_TEXTS, PI_OP_FONTS_LOAD,
                                PI_OP_DRIVER_OPTIONS}));
    // The driver's op-13 table became the key-label set: no key file was read.
    // A later start-up in the same process keeps the tables the first one
    // loaded and asks for none.
    const std::vector<int> key_table_ops =
        run.first_start ? std::vector<int>{PI_OP_KEY_TABLE, PI_OP_KEY_TABLE_WRAP, PI_OP_KEY_TABLE_OPTMENU}
                        : std::vector<int>{};
    EXPECT_EQ(fake.ops({PI_OP_KEY_TABLE, PI_OP_KEY_TABLE_WRAP, PI_OP_KEY_TABLE_OPTMENU}), key_table_ops);
    EXPECT_EQ(g_seen.sets, (std::vector<std::string>{""}));
    EXPECT_EQ(g_seen.first_key, EXIT);
    // The keys reached the field; EXIT closed the start screen.
    EXPECT_EQ(g_seen.field, "ab");
    // The program's arguments were kept for the database interface.
    EXPECT_EQ(g_seen.program, "test_pistart");
    EXPECT_EQ(input.pending_steps(), 0u);
    // Shut-down told the driver to quit.
    EXPECT_EQ(fake.ops({PI_OP_QUIT}), (std::vector<int>{PI_OP_QUIT}));
    EXPECT_EQ(run.console_written, 0L);
}

}  // namespace
