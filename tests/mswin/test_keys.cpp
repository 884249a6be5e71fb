// Keys through the driver's message loop into the layer's input queue.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/keyfile.h"
#include "foundation/kvfile.h"
#include "foundation/oshooks.h"
#include "interaction/keysource.h"
#include "mswin/mwdriver.h"
#include "mswin/mwloop.h"
#include "mswin/mwoptions.h"
#include "pi/pidriver.h"
#include "pi/piglobals.h"
#include "pi/pihooks.h"
#include "pi/piqueue.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "sm_pi.h"
#include "support/mswin_harness.h"
#include "support/winsys_harness.h"
#include "zel/zelstmt.h"

namespace {

class DriverKeys : public ::testing::Test {
protected:
    void SetUp() override {
        mswin_test_fresh();
        ASSERT_EQ(mswin_test_start(), 0);
        pi_inputq_clear();
    }
    void TearDown() override {
        sm_mw_install_msg_callback(nullptr, 0);
        pi_inputq_clear();
        mswin_test_forget();
    }
    // Plays the script through the driver's pump; the codes queued.
    std::vector<int> queued(const winsys::Script& script) {
        pi_inputq_clear();
        winsys::play(script);
        while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
        std::vector<int> codes;
        while (pi_inputq_count() > 0) codes.push_back(pi_inputq_pop());
        return codes;
    }
};

struct KeyCase {
    const char* what;
    int vk;
    unsigned mods;
    std::vector<int> want;
};
const KeyCase kKeys[] = {
    {"Ctrl+Shift+A", 'A', winsys::kCtrl | winsys::kShift, {0, 0x41, 7}},
    {"a", 'A', 0, {97}},
    {"Tab", VK_TAB, 0, {9}},
    {"Shift+Tab", VK_TAB, winsys::kShift, {0, 9, 3}},
    {"Ctrl+Space", VK_SPACE, winsys::kCtrl, {0, 32, 5}},
    {"Shift+Space", VK_SPACE, winsys::kShift, {32}},
    {"F1", VK_F1, 0, {0, 0x70, 1}},
    {"F10", VK_F10, 0, {0, 0x79, 1}},
    {"Alt+F10", VK_F10, winsys::kAlt, {0, 0x79, 9}},
    {"Alt+X", 'X', winsys::kAlt, {0x5803}},
    {"Shift", VK_SHIFT, 0, {}},
    {"Control", VK_CONTROL, 0, {}},
    {"Caps Lock", VK_CAPITAL, 0, {}},
    {"Home", VK_HOME, 0, {0, VK_HOME, 1}},
};

TEST_F(DriverKeys, EachKeyQueuesItsCodes) {
    for (const KeyCase& c : kKeys) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(queued(winsys::Script().key(c.vk, c.mods)), c.want);
    }
}

// The queueing rules by key and modifiers: which keys the driver takes as
// three codes (0, virtual key, modifiers with bit 1), which become characters
// and which Alt keys become one code of the upper-cased character.
const KeyCase kModifierRules[] = {
    {"Escape", VK_ESCAPE, 0, {27}},
    {"Shift+Escape", VK_ESCAPE, winsys::kShift, {0, 27, 3}},
    {"Ctrl+Escape", VK_ESCAPE, winsys::kCtrl, {0, 27, 5}},
    {"Ctrl+Tab is no MDI switch without windows", VK_TAB, winsys::kCtrl, {0, 9, 5}},
    {"Enter", VK_RETURN, 0, {13}},
    {"Shift+Enter", VK_RETURN, winsys::kShift, {13}},
    {"Ctrl+Shift+Enter", VK_RETURN, winsys::kCtrl | winsys::kShift, {0, 13, 7}},
    {"Backspace", VK_BACK, 0, {8}},
    {"Ctrl+Shift+Backspace", VK_BACK, winsys::kCtrl | winsys::kShift, {0, 8, 7}},
    {"Ctrl+A", 'A', winsys::kCtrl, {1}},
    {"Shift+A", 'A', winsys::kShift, {65}},
    {"Ctrl+Shift+5", '5', winsys::kCtrl | winsys::kShift, {0, 0x35, 7}},
    {"Ctrl+Shift+pad *", VK_MULTIPLY, winsys::kCtrl | winsys::kShift, {0, 0x6A, 7}},
    {"pad *", VK_MULTIPLY, 0, {42}},
    {"Space", VK_SPACE, 0, {32}},
    {"Ctrl+Shift+Space", VK_SPACE, winsys::kCtrl | winsys::kShift, {0, 32, 7}},
    {"Insert", VK_INSERT, 0, {0, VK_INSERT, 1}},
    {"Ctrl+Home", VK_HOME, winsys::kCtrl, {0, VK_HOME, 5}},
    {"Shift+Left", VK_LEFT, winsys::kShift, {0, VK_LEFT, 3}},
    {"F13", 0x7C, 0, {0, 0x7C, 1}},
    {"Shift+F16", 0x7F, winsys::kShift, {0, 0x7F, 3}},
    {"Delete without a current field", VK_DELETE, 0, {0, VK_DELETE, 1}},
    {"Ctrl+Delete", VK_DELETE, winsys::kCtrl, {0, VK_DELETE, 5}},
    {"Num Lock", VK_NUMLOCK, 0, {}},
    {"Scroll Lock", VK_SCROLL, 0, {}},
    {"Alt+5", '5', winsys::kAlt, {((0x35 & 0x5F) << 8) + 3}},
    {"Alt+pad +", VK_ADD, winsys::kAlt, {((VK_ADD & 0x5F) << 8) + 3}},
    {"Alt+Shift+F2", VK_F2, winsys::kAlt | winsys::kShift, {}},
    {"Alt+F4 closes the application", VK_F4, winsys::kAlt, {258}},
};

TEST_F(DriverKeys, EachModifierRuleQueuesOrTranslates) {
    for (const KeyCase& c : kModifierRules) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(queued(winsys::Script().key(c.vk, c.mods)), c.want);
    }
}

// Takes every key message (a callback that took paints too would starve the
// loop of its idle time).
int take_everything(MSG* m, long) { return m->message >= WM_KEYFIRST && m->message <= WM_KEYLAST ? 1 : 0; }

TEST_F(DriverKeys, ACallbackAnsweringOneStopsQueueing) {
    EXPECT_EQ(sm_mw_install_msg_callback(take_everything, 7), &take_everything);
    EXPECT_EQ(queued(winsys::Script().key('A').key(VK_F1)), std::vector<int>{});
    sm_mw_install_msg_callback(nullptr, 0);
    EXPECT_EQ(queued(winsys::Script().key(VK_F1)), (std::vector<int>{0, 0x70, 1}));
}

TEST_F(DriverKeys, AltSpaceOpensTheFramesSystemMenu) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    winsys::play(winsys::Script().key(VK_SPACE, winsys::kAlt).key(VK_ESCAPE));
    while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
    wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    EXPECT_TRUE(winsys_spy_in_order(frame, {"WM_SYSCOMMAND", "WM_ENTERMENULOOP", "WM_EXITMENULOOP"}))
        << winsys_spy_text(frame);
    EXPECT_EQ(pi_inputq_count(), 0);
}

// ---- The terminal's keys in windows -------------------------------------------------------

// Each key of the terminal's key file pressed in windows: the logical key the
// window driver gives it. Most are the terminal's own. A few keys the
// driver's own key table gives another key (its row is named, and the test
// checks that the row says so); a few the window system takes itself, and
// nothing reaches the application as a key; a control key the driver's table
// has no row for arrives as its bare control character, which no field takes.
enum class InWindows { kSame, kOther, kNone, kCharacter };
struct TerminalKeyCase {
    const char* set;    // the key set: "" the main one
    const char* label;  // the terminal key file's label
    int vk;
    unsigned mods;
    InWindows how = InWindows::kSame;
    const char* driver_row = "";  // kOther: the driver's row giving the key; kCharacter: a row it has not
    int other = 0;                // kOther: that row's key; kCharacter: the character
    const char* why = "";
};
using winsys::kAlt;
using winsys::kCtrl;
using winsys::kShift;
const TerminalKeyCase kTerminalKeys[] = {
    {"", "Enter", VK_RETURN, 0, InWindows::kOther, "Enter", NL,
     "a new line; in the last field the screen's XMIT_LAST setting makes it XMIT, in a dialog it presses the default button"},
    {"", "Esc", VK_ESCAPE, 0},
    {"", "Ctrl-J", 'J', kCtrl, InWindows::kCharacter, "Ctrl J", 10,
     "the driver's table has no row for it; Enter is the new line in windows"},
    {"", "Tab", VK_TAB, 0},
    {"", "Shift-Tab", VK_TAB, kShift},
    {"", "Backspace", VK_BACK, 0},
    {"", "Del", VK_DELETE, 0},
    {"", "Ins", VK_INSERT, 0},
    {"", "Home", VK_HOME, 0, InWindows::kOther, "Home", BOLN,
     "the field's start, as in a desktop's edit control; the terminal's Home goes to the first field"},
    {"", "End", VK_END, 0, InWindows::kOther, "End", EOLN,
     "the field's end, as in a desktop's edit control; the terminal's End goes to the last field"},
    {"", "PgDn", VK_NEXT, 0},
    {"", "PgUp", VK_PRIOR, 0},
    {"", "Up", VK_UP, 0},
    {"", "Down", VK_DOWN, 0},
    {"", "Right", VK_RIGHT, 0},
    {"", "Left", VK_LEFT, 0},
    {"", "Ctrl-Left", VK_LEFT, kCtrl},
    {"", "Ctrl-Right", VK_RIGHT, kCtrl},
    {"", "Shift-Up", VK_UP, kShift},
    {"", "Shift-Down", VK_DOWN, kShift},
    {"", "Shift-Right", VK_RIGHT, kShift},
    {"", "Shift-Left", VK_LEFT, kShift},
    {"", "Ctrl-Up", VK_UP, kCtrl, InWindows::kNone, "", 0,
     "the driver's table has no row for it; no form uses the key in the terminal either"},
    {"", "Ctrl-Down", VK_DOWN, kCtrl, InWindows::kNone, "", 0,
     "the driver's table has no row for it; no form uses the key in the terminal either"},
    {"", "Ctrl-L", 'L', kCtrl, InWindows::kOther, "Ctrl L", EMOH,
     "the last field; a window is never garbled, so it needs no redraw key (Ctrl PgUp redraws)"},
    {"", "Ctrl-P", 'P', kCtrl},
    {"", "Ctrl-Ins", VK_INSERT, kCtrl, InWindows::kNone, "", 0,
     "the driver's table has no row for it; Shift+Ctrl+Ins inserts a line"},
    {"", "Ctrl-Del", VK_DELETE, kCtrl, InWindows::kOther, "Ctrl Del", FERA,
     "erases the field; Shift+Ctrl+Del deletes the line"},
    {"", "Ctrl-X", 'X', kCtrl, InWindows::kNone, "", 0,
     "the driver's accelerator: the Edit menu's Cut, as on a desktop; Alt+F4 closes the application"},
    {"", "Ctrl-U", 'U', kCtrl, InWindows::kCharacter, "Ctrl U", 0x15,
     "the field-erase key of the terminal; in windows Ctrl Del (above) erases the field"},
    {"", "Help", VK_HELP, 0, InWindows::kNone, "", 0, "the driver's table has no row for it; F1 asks for help"},
    {"", "Ctrl-Z", 'Z', kCtrl},
    {"", "F10", VK_F10, 0, InWindows::kOther, "F10", PF10,
     "the application key PF10; the application's keys may open its menus with it"},
    {"", "Shift-F10", VK_F10, kShift, InWindows::kOther, "ShF10", SPF10,
     "the application key SPF10 as every shifted function key; the right button asks for the pop-up menu"},
    {"", "Ctrl-F10", VK_F10, kCtrl, InWindows::kNone, "", 0,
     "the driver's table has no row for it"},
    {"", "F1", VK_F1, 0, InWindows::kOther, "F1", HELP, "help, as on a desktop"},
    {"", "F2", VK_F2, 0},
    {"", "F3", VK_F3, 0},
    {"", "F4", VK_F4, 0},
    {"", "F5", VK_F5, 0},
    {"", "F6", VK_F6, 0},
    {"", "F7", VK_F7, 0},
    {"", "F8", VK_F8, 0},
    {"", "F9", VK_F9, 0},
    {"", "F11", VK_F11, 0},
    {"", "F12", VK_F12, 0},
    {"", "Shift-F1", VK_F1, kShift},
    {"", "Shift-F2", VK_F2, kShift},
    {"", "Shift-F3", VK_F3, kShift},
    {"", "Shift-F4", VK_F4, kShift},
    {"", "Shift-F5", VK_F5, kShift},
    {"", "Shift-F6", VK_F6, kShift},
    {"", "Shift-F7", VK_F7, kShift},
    {"", "Shift-F8", VK_F8, kShift, InWindows::kOther, "ShF8", ADDM, "the add mode of a selection list"},
    {"", "Shift-F9", VK_F9, kShift},
    {"", "Shift-F11", VK_F11, kShift},
    {"", "Shift-F12", VK_F12, kShift},
    {"", "Alt-A", 'A', kAlt}, {"", "Alt-B", 'B', kAlt}, {"", "Alt-C", 'C', kAlt}, {"", "Alt-D", 'D', kAlt},
    {"", "Alt-E", 'E', kAlt}, {"", "Alt-F", 'F', kAlt}, {"", "Alt-G", 'G', kAlt}, {"", "Alt-H", 'H', kAlt},
    {"", "Alt-I", 'I', kAlt}, {"", "Alt-J", 'J', kAlt}, {"", "Alt-K", 'K', kAlt}, {"", "Alt-L", 'L', kAlt},
    {"", "Alt-M", 'M', kAlt}, {"", "Alt-N", 'N', kAlt}, {"", "Alt-O", 'O', kAlt}, {"", "Alt-P", 'P', kAlt},
    {"", "Alt-Q", 'Q', kAlt}, {"", "Alt-R", 'R', kAlt}, {"", "Alt-S", 'S', kAlt}, {"", "Alt-T", 'T', kAlt},
    {"", "Alt-U", 'U', kAlt}, {"", "Alt-V", 'V', kAlt}, {"", "Alt-W", 'W', kAlt}, {"", "Alt-X", 'X', kAlt},
    {"", "Alt-Y", 'Y', kAlt}, {"", "Alt-Z", 'Z', kAlt},
    {"wordwrap", "Enter", VK_RETURN, 0},
    {"wordwrap", "Tab", VK_TAB, 0},
    {"optionmenu", "Alt-Down", VK_DOWN, kAlt, InWindows::kNone, "", 0,
     "the driver hands it to the focused control: a combo box opens its list"},
};

// Keys the window driver gives no logical key: nothing at all arrives, never a
// character.
struct UnmappedKeyCase {
    const char* what;
    int vk;
    unsigned mods;
};
const UnmappedKeyCase kUnmappedKeys[] = {
    {"Ctrl F7", VK_F7, kCtrl},   {"Alt F7", VK_F7, kAlt},        {"Ctrl Alt F2", VK_F2, kCtrl | kAlt},
    {"Ctrl Shift F5", VK_F5, kCtrl | kShift}, {"Alt F10", VK_F10, kAlt}, {"Ctrl F12", VK_F12, kCtrl},
    {"Ctrl Shift Q", 'Q', kCtrl | kShift},    {"F13", VK_F12 + 1, 0},     {"Ctrl Up", VK_UP, kCtrl},
};

// The logical keys read after the driver's sequences are translated, each
// taken before any menu or the input loop acts on it.
std::vector<int> g_read;
int record_key(int operation, void* argument) {
    constexpr int kTranslate = 14;
    if (operation != kTranslate) return -1;
    int* key = static_cast<int*>(argument);
    g_read.push_back(*key);
    *key = 0;
    return 0;
}

// The terminal's key file by set and label: the logical key.
std::map<std::pair<std::string, std::string>, int> terminal_keys() {
    std::map<std::pair<std::string, std::string>, int> keys;
    const char* base = std::getenv("OST_BASE_DIR");
    if (base == nullptr) return keys;
    KvFile* file = kv_disk_open((std::string(base) + "/config/xterm_keys.bin").c_str(), 0);
    if (file == nullptr) return keys;
    const int read = keyfile_read(file);
    kv_file_close(file, 0);
    if (read != 0) return keys;
    for (const KeyLabelSet* set = key_label_sets(); set != nullptr; set = set->next)
        for (const KeyEntry& e : set->entries)
            if (e.label != nullptr) keys[{set->name, e.label}] = e.key;
    key_labels_free();
    return keys;
}

// The key sets of the process, kept to be put back: later program runs in
// this process find their keys where they left them.
struct SavedKeySet {
    std::string name;
    bool named = false;
    bool enabled = true;
    std::vector<KeyEntry> entries;
    std::vector<std::string> labels;
};
std::vector<SavedKeySet> key_sets_save() {
    std::vector<SavedKeySet> saved;
    for (const KeyLabelSet* set = key_label_sets(); set != nullptr; set = set->next) {
        SavedKeySet s{set->name, set->named, (set->flags & KEYSET_ENABLED) != 0, set->entries, {}};
        for (const KeyEntry& e : set->entries) s.labels.emplace_back(e.label != nullptr ? e.label : "");
        saved.push_back(std::move(s));
    }
    return saved;
}
void key_sets_restore(const std::vector<SavedKeySet>& saved) {
    key_labels_free();
    // Oldest first: each new set is the newest.
    for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
        KeyLabelSet* set = key_label_set_new(it->named ? it->name.c_str() : nullptr);
        if (set == nullptr) return;
        for (size_t k = 0; k < it->entries.size(); ++k) {
            const KeyEntry& e = it->entries[k];
            key_label_set_add(set, e.sequence, e.length, e.key, e.label != nullptr ? it->labels[k].c_str() : nullptr);
        }
        if (!it->enabled) set->flags &= ~KEYSET_ENABLED;
    }
}

class TerminalKeysInWindows : public DriverKeys {
protected:
    void SetUp() override {
        DriverKeys::SetUp();
        saved_sets_ = key_sets_save();
        key_labels_free();
        pi_key_tables_load();
        previous_device_ = xi_set_terminal_hook(pi_terminal_io_hook);
        previous_mouse_ = inp_mouse_hook_set(record_key);
        inp_input_reset();
    }
    void TearDown() override {
        inp_mouse_hook_set(previous_mouse_);
        xi_set_terminal_hook(previous_device_);
        inp_input_reset();
        key_sets_restore(saved_sets_);
        DriverKeys::TearDown();
    }
    // The logical keys a key pressed in windows gives, with only the set of
    // that name switched on beside the main one.
    std::vector<int> keys_of(const char* set, int vk, unsigned mods) {
        for (const char* name : {"wordwrap", "optionmenu"}) key_label_set_enable(name, std::string(set) == name ? 1 : 0);
        g_read.clear();
        pi_inputq_clear();
        winsys::Script script;
        script.key(vk, mods);
        winsys::play(script);
        while (winsys::steps_left() > 0) wc_driver_entry(PI_OP_PUMP, 1, nullptr);
        wc_driver_entry(PI_OP_PUMP, 0, nullptr);
        for (int guard = 0; pi_inputq_count() > 0 && guard < 16; ++guard) sm_keyhit(0);
        return g_read;
    }

    OsDeviceHook previous_device_ = nullptr;
    MouseHook previous_mouse_ = nullptr;
    std::vector<SavedKeySet> saved_sets_;
};

TEST_F(TerminalKeysInWindows, EveryKeyOfTheTerminalsKeyFileGivesItsKeyOrNone) {
    // Read first: reading a key file replaces every set.
    key_labels_free();
    const auto terminal = terminal_keys();
    ASSERT_FALSE(terminal.empty()) << "the terminal's key file cannot be read";
    // The driver's own key table by label, read before the layer takes (and
    // sorts) the rows again.
    std::map<std::string, int> driver_rows;
    PiKeyTableRequest request{};
    const int count = wc_default_key_table(&request);
    for (int k = 0; k < count; ++k) driver_rows[request.entries[k].label] = request.entries[k].key;
    pi_key_tables_load();
    // The table covers the whole file.
    std::set<std::pair<std::string, std::string>> covered;
    for (const TerminalKeyCase& c : kTerminalKeys) covered.insert({c.set, c.label});
    for (const auto& [name, key] : terminal) EXPECT_TRUE(covered.count(name) == 1) << name.first << " " << name.second;

    for (const TerminalKeyCase& c : kTerminalKeys) {
        SCOPED_TRACE(std::string(c.set) + " " + c.label + " " + c.why);
        const auto it = terminal.find({c.set, c.label});
        ASSERT_NE(it, terminal.end());
        std::vector<int> want;
        if (c.how == InWindows::kSame) want = {it->second};
        if (c.how == InWindows::kOther) {
            want = {c.other};
            EXPECT_EQ(driver_rows[c.driver_row], c.other) << "the driver's row " << c.driver_row;
            EXPECT_NE(c.other, it->second) << "the row is alike in both";
        }
        if (c.how == InWindows::kCharacter) {
            want = {c.other};
            EXPECT_EQ(driver_rows.count(c.driver_row), 0u) << "the driver's table has a row " << c.driver_row;
        }
        EXPECT_EQ(keys_of(c.set, c.vk, c.mods), want);
    }
}

TEST_F(TerminalKeysInWindows, AKeyWithoutAMappingGivesNothing) {
    for (const UnmappedKeyCase& c : kUnmappedKeys) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(keys_of("", c.vk, c.mods), std::vector<int>{});
        // The next key arrives as itself.
        EXPECT_EQ(keys_of("", VK_F2, 0), std::vector<int>{PF2});
    }
}

TEST_F(TerminalKeysInWindows, F10IsTheApplicationsKeyAndOpensNoMenu) {
    const HWND frame = mw_context().frame;
    winsys::spy_clear();
    EXPECT_EQ(keys_of("", VK_F10, 0), std::vector<int>{PF10});
    EXPECT_FALSE(winsys_spy_in_order(frame, {"WM_ENTERMENULOOP"})) << winsys_spy_text(frame);
}

}  // namespace

namespace {

// The application hook may keep every key from the MDI system keys.
TEST(DriverCtrlTab, TheApplicationHookCanBlockTheMdiSystemKeys) {
    const AppHook kept = app_hook;
    static int asked = 0;
    MSG m{};
    m.message = WM_CHAR;
    m.wParam = 'a';
    app_hook = nullptr;
    EXPECT_EQ(wc_ctrl_tab_blocked(&m), 0);
    app_hook = [](int operation, int, void*) { return operation == 3 ? (++asked, 1) : 0; };
    EXPECT_EQ(wc_ctrl_tab_blocked(&m), 1);
    EXPECT_EQ(asked, 1);
    app_hook = [](int, int, void*) { return 0; };
    EXPECT_EQ(wc_ctrl_tab_blocked(&m), 0);
    app_hook = kept;
}

}  // namespace

namespace {

// The pump's answer: 1 when it took a message or was asked to wait, else 0.
TEST_F(DriverKeys, ThePumpAnswersWhetherItTookAMessageOrWaited) {
    wc_driver_entry(PI_OP_PUMP, 0, nullptr);
    EXPECT_EQ(wc_driver_entry(PI_OP_PUMP, 0, nullptr), 0) << "nothing waiting";
    PostMessageA(mw_context().frame, WM_NULL, 0, 0);
    EXPECT_EQ(wc_driver_entry(PI_OP_PUMP, 0, nullptr), 1) << "a message waiting";
    EXPECT_EQ(wc_driver_entry(PI_OP_PUMP, 0, nullptr), 0);
    winsys::play(winsys::Script().key(VK_SHIFT));
    EXPECT_EQ(wc_driver_entry(PI_OP_PUMP, 1, nullptr), 1) << "asked to wait";
}

}  // namespace
