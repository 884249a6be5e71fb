// The presentation layer's start-up against the recording fake driver: what
// sm_pi_setup sends and installs, set-up option 84, and the key tables of
// control op 518.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/piindex.h"
#include "pi/piqueue.h"
#include "sm_install.h"
#include "sm_option.h"
#include "sm_pi.h"
#include "support/fakepidriver.h"

namespace {

using ost_test::FakePiDriver;

int other_control_hook(int, int, void*) { return 0; }
int other_terminal_hook(int, int, void*) { return 0; }

// The records of a function list whose name is `name`.
std::vector<InstalledFunction> installed(int kind, const char* name) {
    int count = -1;
    InstalledFunction* list = sm_install(kind, nullptr, &count);
    std::vector<InstalledFunction> out;
    for (int i = 0; list != nullptr && i < count; ++i)
        if (list[i].name != nullptr && std::strcmp(list[i].name, name) == 0) out.push_back(list[i]);
    return out;
}

int list_length(int kind) {
    int count = -1;
    sm_install(kind, nullptr, &count);
    return count;
}

// Every test starts with no driver, no hooks and no state left from the last
// start-up, and leaves it so.
class PiSetupTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        PiGlobals& g = pi_globals();
        xi_set_control_hook(nullptr);
        xi_set_terminal_hook(nullptr);
        pi_alias_table_free(g.alias_list->table);
        g.alias_list->table = nullptr;
        PiMenuState& m = *g.menu_state;
        for (PiIndexTable** t : {&m.menus, &m.items, &m.installs}) {
            pi_index_table_free(*t);
            *t = nullptr;
        }
        m.flags = 0;
        int none = 0;
        sm_install(IK_MOUSE_DRIVERS, nullptr, &none);
        key_labels_free();
        pi_set_driver_callback(nullptr);
    }
};

// ---- sm_pi_setup ---------------------------------------------------------------------------

// The driver of a case: none, one that refuses op 0, one that takes its own
// arguments, or one that starts.
enum class Driver { none, refuses, takes_arguments, starts };

struct SetupCase {
    const char* what;
    Driver driver;
    std::vector<std::string> arguments;
    int want_result;
    std::vector<int> want_ops;  // the set-up ops sent, in order
    std::vector<std::string> want_arguments;
    bool want_hooks;
};

const SetupCase kSetupCases[] = {
    {"no driver", Driver::none, {"prog", "start"}, -1, {}, {"prog", "start"}, false},
    {"op 0 refused with 5", Driver::refuses, {"prog", "start"}, 5, {PI_OP_INIT}, {"prog", "start"}, false},
    {"the driver takes -drv x", Driver::takes_arguments, {"prog", "-drv", "x", "start"}, 0,
     {PI_OP_INIT, PI_OP_ALIAS_OPEN, PI_OP_COLOUR_TEXTS, PI_OP_FONTS_LOAD, PI_OP_DRIVER_OPTIONS},
     {"prog", "start"}, true},
    {"a full start", Driver::starts, {"prog"}, 0,
     {PI_OP_INIT, PI_OP_ALIAS_OPEN, PI_OP_ALIAS_NEXT, PI_OP_ALIAS_NEXT, PI_OP_ALIAS_NEXT, PI_OP_ALIAS_CLOSE,
      PI_OP_COLOUR_TEXTS, PI_OP_FONTS_LOAD, PI_OP_DRIVER_OPTIONS},
     {"prog"}, true},
};

const std::vector<int> kSetupOps = {PI_OP_INIT,         PI_OP_ALIAS_OPEN, PI_OP_ALIAS_NEXT,     PI_OP_ALIAS_FREE,
                                    PI_OP_ALIAS_CLOSE,  PI_OP_COLOUR_TEXTS, PI_OP_FONTS_LOAD, PI_OP_DRIVER_OPTIONS};

// The storage a driver substitutes for the caller's argument count and vector.
int g_driver_argc = 0;
char* g_driver_argv[8];
char** g_driver_argv_pointer = g_driver_argv;

TEST_F(PiSetupTest, SetupSendsAndInstallsAsEachCaseSays) {
    for (const SetupCase& c : kSetupCases) {
        SCOPED_TRACE(c.what);
        reset();
        std::vector<std::string> texts = c.arguments;
        std::vector<char*> argv;
        for (std::string& t : texts) argv.push_back(t.data());
        argv.push_back(nullptr);
        int argc = static_cast<int>(texts.size());
        char** argv_pointer = argv.data();
        const int mouse_drivers = list_length(IK_MOUSE_DRIVERS);
        const int functions = list_length(IK_PROTO_FUNCS);

        std::unique_ptr<FakePiDriver> fake;
        if (c.driver != Driver::none) fake = std::make_unique<FakePiDriver>();
        if (c.driver == Driver::refuses) fake->answer(PI_OP_INIT, 5);
        if (c.driver == Driver::starts) fake->aliases[PI_ALIAS_FONTS] = {{"Helv", "Arial"}, {"Tms", "Times"}};
        if (c.driver == Driver::takes_arguments) {
            // Takes "-drv x" out into storage of its own and points the record there.
            fake->handle(PI_OP_INIT, [](int, void* data) {
                auto* r = static_cast<PiSetupArgs*>(data);
                g_driver_argc = 0;
                for (int i = 0; i < *r->argc; ++i) {
                    if (std::strcmp((*r->argv)[i], "-drv") == 0) {
                        ++i;
                        continue;
                    }
                    g_driver_argv[g_driver_argc++] = (*r->argv)[i];
                }
                g_driver_argv[g_driver_argc] = nullptr;
                r->argc = &g_driver_argc;
                r->argv = &g_driver_argv_pointer;
                return 0;
            });
        }

        EXPECT_EQ(sm_pi_setup(&argc, &argv_pointer), c.want_result);
        EXPECT_EQ(fake ? fake->ops(kSetupOps) : std::vector<int>{}, c.want_ops);
        std::vector<std::string> left;
        for (int i = 0; i < argc; ++i) left.emplace_back(argv_pointer[i]);
        EXPECT_EQ(left, c.want_arguments);
        EXPECT_EQ(xi_control_hook() == pi_control_dispatch, c.want_hooks);
        EXPECT_EQ(os_hooks.device == pi_terminal_io_hook, c.want_hooks);
        EXPECT_EQ(installed(IK_MOUSE_DRIVERS, "PI").size(), c.want_hooks ? 1u : 0u);
        if (!c.want_hooks) {
            EXPECT_EQ(list_length(IK_MOUSE_DRIVERS), mouse_drivers);
            EXPECT_EQ(list_length(IK_PROTO_FUNCS), functions);
        }
    }
}

TEST_F(PiSetupTest, AFullStartFillsTheRecordAndInstallsTheLayer) {
    FakePiDriver fake;
    fake.colour_texts[3] = "0/128/128";
    fake.option_flags = PI_DRVOPT_STACKED_DIALOGS | PI_DRVOPT_KEEP_HIDDEN;
    fake.move_threshold = 4;
    fake.editor_help_path = "/books";
    xi_set_control_hook(other_control_hook);
    xi_set_terminal_hook(other_terminal_hook);
    pi_colors_set_compare(pi_colors_check_source);
    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    EXPECT_EQ(pi_colors_compare(), &pi_colors_merge_default);

    PiGlobals& g = pi_globals();
    // Op 8 asks for 16 texts into the record's own array, op 10 fills the options.
    const auto colours = fake.calls_of(PI_OP_COLOUR_TEXTS);
    ASSERT_EQ(colours.size(), 1u);
    EXPECT_EQ(colours[0].arg, 16);
    EXPECT_EQ(colours[0].data, static_cast<void*>(g.colour_texts));
    EXPECT_STREQ(g.colour_texts[3], "0/128/128");
    const auto options = fake.calls_of(PI_OP_DRIVER_OPTIONS);
    ASSERT_EQ(options.size(), 1u);
    EXPECT_EQ(options[0].data, static_cast<void*>(g.driver_options));
    EXPECT_EQ(g.driver_options->flags, PI_DRVOPT_STACKED_DIALOGS | PI_DRVOPT_KEEP_HIDDEN);
    EXPECT_EQ(g.driver_options->move_threshold, 4);
    EXPECT_STREQ(g.driver_options->editor_help_path, "/books");
    EXPECT_EQ(fake.calls_of(PI_OP_ALIAS_OPEN).at(0).arg, PI_ALIAS_FONTS);

    // The three menu tables exist; the popup id starts at -1.
    EXPECT_NE(g.menu_state->menus, nullptr);
    EXPECT_NE(g.menu_state->items, nullptr);
    EXPECT_NE(g.menu_state->installs, nullptr);
    EXPECT_EQ(g.menu_state->popup_id, -1);
    EXPECT_EQ(g.colour_map, &pi_colour_map_default);

    // The mouse driver "PI" and the four prototyped functions with their flags.
    const auto mouse = installed(IK_MOUSE_DRIVERS, "PI");
    ASSERT_EQ(mouse.size(), 1u);
    EXPECT_NE(mouse[0].function, nullptr);
    const struct {
        const char* name;
        unsigned char flags;
    } kFunctions[] = {{"sm_adjust_area()", 0x28}, {"sm_upd_select(i)", 0x08}, {"sm_n_upd_select(s)", 0x08},
                      {"sm_win_shrink()", 0x08}};
    for (const auto& f : kFunctions) {
        SCOPED_TRACE(f.name);
        const auto found = installed(IK_PROTO_FUNCS, f.name);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found.back().flags, f.flags);
        EXPECT_NE(found.back().function, nullptr);
    }

    // Both hooks are the layer's; each setter hands back the hook it replaces.
    EXPECT_EQ(xi_set_control_hook(other_control_hook), &pi_control_dispatch);
    EXPECT_EQ(xi_set_control_hook(nullptr), &other_control_hook);
    EXPECT_EQ(xi_set_terminal_hook(other_terminal_hook), &pi_terminal_io_hook);
    EXPECT_EQ(xi_set_terminal_hook(nullptr), &other_terminal_hook);
}

// Set-up option 84 (toolbars) decides whether the menu bar is wanted and shown.
TEST_F(PiSetupTest, Option84StartsTheMenuBarWantedAndShown) {
    const struct {
        const char* what;
        int option;
        int want_flags;
    } kCases[] = {
        {"bit 0 set", 1, PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN},
        {"bit 0 clear", 2, 0},
    };
    const int before = sm_option(TOOLBAR_DISPLAY, OPTION_READ_ONLY);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        reset();
        FakePiDriver fake;
        sm_option(TOOLBAR_DISPLAY, c.option);
        int argc = 0;
        char** argv = nullptr;
        ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
        EXPECT_EQ(pi_globals().menu_state->flags & (PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN), c.want_flags);
    }
    sm_option(TOOLBAR_DISPLAY, before);
}

// ---- Control op 518: the driver's key tables -------------------------------------------------

// The sets of the key-label list, newest first: (name, entries' keys in order).
std::vector<std::pair<std::string, std::vector<int>>> key_sets() {
    std::vector<std::pair<std::string, std::vector<int>>> out;
    for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next) {
        std::vector<int> keys;
        for (const KeyEntry& e : s->entries) keys.push_back(e.key);
        out.emplace_back(s->name, keys);
    }
    return out;
}

TEST_F(PiSetupTest, KeyTablesComeFromOps13To15InOrder) {
    FakePiDriver fake;
    fake.key_tables[0] = {FakePiDriver::key_entry({27}, 0x108, "Esc"), FakePiDriver::key_entry({0, 0x70, 1}, 0x6101, "F1")};
    ASSERT_EQ(pi_control_dispatch(PI_CTL_KEY_TABLES_LOAD, 0, nullptr), 0);
    EXPECT_EQ(fake.ops(), (std::vector<int>{PI_OP_KEY_TABLE, PI_OP_KEY_TABLE_WRAP, PI_OP_KEY_TABLE_OPTMENU}));
    // Each is sent with a record whose reserved word is 0.
    for (const auto& call : fake.calls()) EXPECT_EQ(call.values, (std::vector<int64_t>{0}));
    // Only op 13 answered: one set without a name, sorted by sequence (0 before 27).
    const auto sets = key_sets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].first, "");
    EXPECT_EQ(sets[0].second, (std::vector<int>{0x6101, 0x108}));
    EXPECT_FALSE(key_label_sets()->named);
    EXPECT_STREQ(key_label_find(0x108), "Esc");
}

TEST_F(PiSetupTest, TheWordWrapTableIsAddedOnlyWithEntries) {
    const struct {
        const char* what;
        std::vector<PiKeySequenceEntry> entries;
        bool want_wordwrap;
    } kCases[] = {
        {"op 14 answers 0", {}, false},
        {"op 14 answers three unsorted entries",
         {FakePiDriver::key_entry({0, 0x27, 5}, 0x6107), FakePiDriver::key_entry({0, 0x25, 1}, 0x6105),
          FakePiDriver::key_entry({0, 0x27, 1}, 0x6106)},
         true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        reset();
        FakePiDriver fake;
        fake.key_tables[1] = c.entries;
        pi_key_tables_load();
        const KeyLabelSet* wordwrap = nullptr;
        for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next)
            if (s->name == "wordwrap") wordwrap = s;
        ASSERT_EQ(wordwrap != nullptr, c.want_wordwrap);
        if (wordwrap == nullptr) continue;
        EXPECT_TRUE(wordwrap->flags & KEYSET_ENABLED);
        std::vector<int> keys;
        for (const KeyEntry& e : wordwrap->entries) keys.push_back(e.key);
        EXPECT_EQ(keys, (std::vector<int>{0x6105, 0x6106, 0x6107}));
        EXPECT_EQ(wordwrap->entries[0].length, 3);
        // The driver's array is sorted in place and stays the driver's: freeing
        // the tables leaves it as it was.
        key_labels_free();
        EXPECT_EQ(fake.key_tables[1][0].key, 0x6105);
        EXPECT_EQ(fake.key_tables[1][2].key, 0x6107);
    }
}

}  // namespace

namespace {

// The flags two control operations leave for the next form, the driver-data
// word of no object, and the option-menu key table of op 15.
TEST_F(PiSetupTest, ControlOpsLeaveFlagsForTheNextForm) {
    PiGlobals& g = pi_globals();
    int point[4] = {};
    const struct {
        const char* what;
        int op;
        void* data;
        int want_plain;
        int want_centred;
    } kCases[] = {
        {"784 without a record: plain", PI_CTL_FORM_NEXT_PLAIN, nullptr, 1, 0},
        {"784 with a record: not plain", PI_CTL_FORM_NEXT_PLAIN, point, 0, 0},
        {"787: centred", PI_CTL_FORM_NEXT_CENTERED, nullptr, 0, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        g.next_form_plain = 0;
        g.next_form_centred = 0;
        if (c.op == PI_CTL_FORM_NEXT_PLAIN && c.data != nullptr) g.next_form_plain = 1;
        pi_control_dispatch(c.op, 0, c.data);
        EXPECT_EQ(g.next_form_plain, c.want_plain);
        EXPECT_EQ(g.next_form_centred, c.want_centred);
    }
    g.next_form_plain = 0;
    g.next_form_centred = 0;
    EXPECT_EQ(pi_object_driver_data(nullptr), nullptr);
}

TEST_F(PiSetupTest, TheOptionMenuTableComesFromOp15) {
    FakePiDriver fake;
    fake.key_tables[2] = {FakePiDriver::key_entry({0, 0x28, 1}, 0x6111), FakePiDriver::key_entry({0, 0x26, 1}, 0x6110)};
    pi_key_tables_load();
    const KeyLabelSet* found = nullptr;
    for (const KeyLabelSet* s = key_label_sets(); s != nullptr; s = s->next)
        if (s->name == "optionmenu") found = s;
    ASSERT_NE(found, nullptr);
    std::vector<int> keys;
    for (const KeyEntry& e : found->entries) keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<int>{0x6110, 0x6111}));
}

// The busy indicator shows at once, through the hooks just installed: the
// driver's wait cursor goes on after op 0 and before the aliases are read.
TEST_F(PiSetupTest, TheBusyIndicatorShowsBeforeTheAliasesAreRead) {
    FakePiDriver fake;
    int argc = 0;
    char** argv = nullptr;
    ASSERT_EQ(sm_pi_setup(&argc, &argv), 0);
    const std::vector<int> ops = fake.ops({PI_OP_INIT, PI_OP_WAIT_CURSOR, PI_OP_ALIAS_OPEN});
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0], PI_OP_INIT);
    EXPECT_EQ(ops[1], PI_OP_WAIT_CURSOR);
    EXPECT_EQ(ops[2], PI_OP_ALIAS_OPEN);
    const auto waits = fake.calls_of(PI_OP_WAIT_CURSOR);
    ASSERT_FALSE(waits.empty());
    EXPECT_EQ(waits[0].arg, 1);
}

}  // namespace
