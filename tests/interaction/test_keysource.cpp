// Key sources: the push-back stack, multi-key sequence translation with its
// time-out, the abort flag, immediate keys, the key-change and playback
// functions, the character map and polling, read through a scripted terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "foundation/kvfile.h"
#include "interaction/inputloop.h"
#include "interaction/inputtimer.h"
#include "interaction/keycodes.h"
#include "interaction/keysource.h"
#include "pi/pihooks.h"
#include "screens/msgline.h"
#include "screens/scropen.h"
#include "sm_field.h"
#include "sm_install.h"
#include "sm_keys.h"
#include "sm_keysource.h"
#include "support/scriptterm.h"

namespace {

using ost_test::ScriptTerminal;
constexpr int ESC = 0x1b;

// Loads a key file of one set with these sequences and that time-out.
void load_keys(int timeout, const std::vector<KeyFileContent::Entry>& entries) {
    KeyFileContent content;
    content.timeout = timeout;
    content.sets.push_back({"", entries, {}});
    KvFile* file = kv_memfile_new();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(keyfile_write(file, content), 0);
    kv_file_seek(file, 0, 0);
    ASSERT_EQ(keyfile_read(file), 0);
    kv_file_close(file, 1);
}

void install_slot(int kind, sm_ifunc function) {
    InstalledFunction record{"f", function, 0, 0, 0, 0};
    int count = function != nullptr ? 1 : 0;
    sm_install(kind, function != nullptr ? &record : nullptr, &count);
}

const int kSlots[] = {IK_KEY_CHANGE, IK_INSERT_TOGGLE, IK_KEY_PLAYBACK, IK_KEY_RECORD, IK_PLAYBACK_CHECK,
                      IK_TIMEOUT};

class KeySourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int kind : kSlots) install_slot(kind, nullptr);
        key_labels_free();
        ASSERT_EQ(key_tables_init(), 0);
        term_.install();
        inp_input_reset();
        sm_isabort(ABT_DISABLE);
        sm_xlate_table(0, nullptr);
        // A message line another suite left up would stand in the busy
        // message's place.
        msgl_reset();
        term_.clear_record();
    }
    void TearDown() override {
        for (int kind : kSlots) install_slot(kind, nullptr);
        sm_keyfilter(1);
        inp_input_reset();
        sm_isabort(ABT_DISABLE);
        sm_xlate_table(0, nullptr);
        if (inp_insert_mode() != 0) key_insert_toggle();
        term_.uninstall();
        key_labels_free();
        inp_timers_free();
    }

    std::vector<int> read_keys(size_t n) {
        std::vector<int> keys;
        for (size_t i = 0; i < n; ++i) keys.push_back(sm_getkey());
        return keys;
    }

    ScriptTerminal term_;
};

// Sequences of the tables the translation cases use.
const std::vector<KeyFileContent::Entry> kSequences = {
    {"\x1b[A", UARR}, {"\x1bO", APP1}, {"\x1bOP", PF1}, {"\r", XMIT}, {"ab", PF2}, {"\x1b[1;5D", LWRD},
};

struct TranslationCase {
    const char* what;
    std::string typed;
    std::vector<int> want;
};

const TranslationCase kTranslationCases[] = {
    {"a whole sequence is one key", "\x1b[A", {UARR}},
    {"a single control byte of the table", "\r", {XMIT}},
    {"an unknown escape sequence gives its bytes back", "\x1b[xy", {ESC, '[', 'x', 'y'}},
    {"an unknown long escape sequence (Ctrl-Up)", "\x1b[1;5Az", {ESC, '[', '1', ';', '5', 'A', 'z'}},
    {"Alt and a letter", "\x1bob", {ESC, 'o', 'b'}},
    {"an unknown sequence that does not start with ESC gives its bytes back", "\x1b\tq", {ESC, '\t', 'q'}},
    {"the longest match wins", "\x1bOP", {PF1}},
    {"a shorter match stands when the longer one fails", "\x1bOx", {APP1, 'x'}},
    {"a printable first byte never starts a sequence", "abc", {'a', 'b', 'c'}},
    {"ESC before a sequence", "\x1b\x1b[A", {ESC, UARR}},
    {"sequences back to back", "\x1b[A\x1b[1;5D\r", {UARR, LWRD, XMIT}},
    {"plain bytes between sequences", "x\x1b[Ay", {'x', UARR, 'y'}},
};

TEST_F(KeySourceTest, SequencesTranslateAsTheTablesSay) {
    load_keys(3, kSequences);
    for (const auto& c : kTranslationCases) {
        SCOPED_TRACE(c.what);
        term_.type(c.typed);
        EXPECT_EQ(read_keys(c.want.size()), c.want);
        EXPECT_EQ(term_.pending_input(), 0u);
        EXPECT_EQ(inp_pushback_depth(), 0);
    }
}

// An escape sequence that no table knows arrives as ESC and then its bytes,
// whether they come at once or one by one within the time-out; one that stops
// short waits for its next byte and then gives everything back. Nothing rings.
TEST_F(KeySourceTest, UnknownEscapeSequenceArrivesAsItsBytes) {
    load_keys(3, kSequences);
    const uint32_t start = term_.now();
    term_.type("\x1b");
    term_.type_at(start + 100, "[1;");
    term_.type_at(start + 200, "5A");
    term_.type_at(start + 250, "x");
    EXPECT_EQ(read_keys(7), (std::vector<int>{ESC, '[', '1', ';', '5', 'A', 'x'}));
    term_.type("\x1b[1");
    const uint32_t later = term_.now() + 2000;
    term_.type_at(later, "q");
    EXPECT_EQ(read_keys(4), (std::vector<int>{ESC, '[', '1', 'q'}));
    EXPECT_EQ(term_.now(), later);
    EXPECT_EQ(std::count(term_.controls().begin(), term_.controls().end(), TIO_C_BELL), 0);
}

TEST_F(KeySourceTest, WithoutTablesEveryByteIsAKey) {
    term_.type("\x1b[A");
    EXPECT_EQ(read_keys(3), (std::vector<int>{ESC, '[', 'A'}));
}

TEST_F(KeySourceTest, LoneEscIsDeliveredWhenTheTimeOutPasses) {
    load_keys(3, kSequences);
    const uint32_t start = term_.now();
    term_.type("\x1b");
    term_.type_at(start + 2000, "z");
    EXPECT_EQ(sm_getkey(), ESC);
    EXPECT_EQ(term_.now(), start + 300);  // the time-out, not the next key
    EXPECT_EQ(sm_getkey(), 'z');
}

TEST_F(KeySourceTest, WithoutTimeOutEscWaitsForTheNextByte) {
    load_keys(0, kSequences);
    const uint32_t start = term_.now();
    term_.type("\x1b");
    term_.type_at(start + 5000, "b");
    EXPECT_EQ(sm_getkey(), ESC);
    EXPECT_EQ(term_.now(), start + 5000);
    EXPECT_EQ(sm_getkey(), 'b');
}

TEST_F(KeySourceTest, SequenceBytesArrivingWithinTheTimeOutStayOneKey) {
    load_keys(3, kSequences);
    const uint32_t start = term_.now();
    term_.type("\x1b");
    term_.type_at(start + 200, "[");
    term_.type_at(start + 400, "A");
    EXPECT_EQ(sm_getkey(), UARR);
    EXPECT_EQ(term_.now(), start + 400);
}

TEST_F(KeySourceTest, HeldEscComesBeforeAKeyCodeFromTheTerminal) {
    load_keys(0, kSequences);
    term_.type("\x1b");
    term_.key(PF5);
    EXPECT_EQ(read_keys(2), (std::vector<int>{ESC, PF5}));
}

// The window driver sends a key without a character as 0, its virtual key and
// its modifier bits. One that no set knows is dropped whole: its virtual key
// never arrives as a character nor its modifier bits as a control key.
struct DriverKeyCase {
    const char* what;
    std::vector<int> codes;
    std::vector<int> want;
};

TEST_F(KeySourceTest, AWindowDriverKeyThatNoSetKnowsIsDroppedWhole) {
    KeyLabelSet* set = key_label_set_new(nullptr);
    ASSERT_NE(set, nullptr);
    const uint8_t f1[] = {0, 0x70, 1}, f10[] = {0, 0x79, 1}, ctrl_e[] = {5};
    ASSERT_EQ(key_label_set_add(set, f1, 3, PF1, "F1"), 0);
    ASSERT_EQ(key_label_set_add(set, f10, 3, PF10, "F10"), 0);
    ASSERT_EQ(key_label_set_add(set, ctrl_e, 1, EXIT, "Ctrl E"), 0);
    const DriverKeyCase cases[] = {
        {"a known key", {0, 0x70, 1, 'a'}, {PF1, 'a'}},
        {"a known key with modifiers no set has (Ctrl F10)", {0, 0x79, 5, 'a'}, {'a'}},
        {"a virtual key no set has (F13)", {0, 0x7c, 1, 'a'}, {'a'}},
        {"two unknown keys, then a known one", {0, 0x79, 5, 0, 0x7c, 5, 0, 0x79, 1}, {PF10}},
        {"the control character itself", {5}, {EXIT}},
    };
    for (const DriverKeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (int code : c.codes) term_.key(code);
        EXPECT_EQ(read_keys(c.want.size()), c.want);
        EXPECT_EQ(sm_keyhit(0), 0);
    }
}

TEST_F(KeySourceTest, ShippedXtermKeyFileTurnsArrowsIntoKeys) {
    const char* base = std::getenv("OST_BASE_DIR");
    ASSERT_NE(base, nullptr);
    KvFile* file = kv_disk_open((std::string(base) + "/config/xterm_keys.bin").c_str(), 0);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(keyfile_read(file), 0);
    kv_file_close(file, 0);
    term_.type("\x1b[A\x1bOP\r");
    EXPECT_EQ(read_keys(3), (std::vector<int>{UARR, PF1, XMIT}));
    // Alt with a letter, and the arrows with Ctrl, are keys of their own.
    term_.type("\x1bo\x1bz\x1b[1;5A\x1b[1;5B\x1b[1;5D");
    EXPECT_EQ(read_keys(5), (std::vector<int>{ALTO, ALTZ, UARR | XK_CTRL_1, DARR | XK_CTRL_1, LWRD}));
    EXPECT_STREQ(sm_keylabel(ALTO), "Alt-O");
    EXPECT_STREQ(sm_keylabel(UARR | XK_CTRL_1), "Ctrl-Up");
    // A lone ESC is EXIT once the file's time-out has passed.
    const uint32_t start = term_.now();
    term_.type("\x1b");
    term_.type_at(start + 5000, "q");
    EXPECT_EQ(sm_getkey(), EXIT);
    EXPECT_EQ(term_.now(), start + static_cast<uint32_t>(key_sequence_timeout()) * 100);
}

TEST_F(KeySourceTest, PushedBackKeysComeLastInFirstOutBeforeTypedKeys) {
    term_.type("x");
    EXPECT_EQ(sm_ungetkey('1'), '1');
    EXPECT_EQ(sm_ungetkey('2'), '2');
    EXPECT_EQ(read_keys(3), (std::vector<int>{'2', '1', 'x'}));
}

TEST_F(KeySourceTest, ManyPushedBackKeysAllComeBack) {
    for (int k = 1; k <= 25; ++k) ASSERT_EQ(sm_ungetkey(k), k);
    for (int k = 25; k >= 1; --k) EXPECT_EQ(sm_getkey(), k);
}

TEST_F(KeySourceTest, AbortKeyIsDroppedUntilAbortsAreEnabled) {
    term_.key(ABORT);
    term_.type("a");
    EXPECT_EQ(sm_getkey(), 'a');

    EXPECT_EQ(sm_isabort(ABT_OFF), ABT_DISABLE);
    term_.key(ABORT);
    EXPECT_EQ(sm_getkey(), ABORT);
    term_.type("b");
    EXPECT_EQ(sm_getkey(), ABORT);  // pending until the application clears it
    EXPECT_EQ(sm_isabort(ABT_NOCHANGE), ABT_ON);
    EXPECT_EQ(sm_isabort(ABT_OFF), ABT_ON);
    EXPECT_EQ(sm_getkey(), 'b');
}

int g_toggled_to = -1;
int record_toggle(int mode) {
    g_toggled_to = mode;
    return 0;
}

TEST_F(KeySourceTest, InsertKeyTogglesAtOnceAndReachesTheCallerOnlyWithTheReturnBit) {
    ASSERT_EQ(key_route_get(INS), KEY_PROCESS);
    term_.key(INS);
    term_.type("a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(inp_insert_mode(), 1);
    EXPECT_EQ(inp_display_insert_state(), 1);

    install_slot(IK_INSERT_TOGGLE, ufn_from(record_toggle));
    sm_keyoption(INS, KEY_ROUTING, KEY_PROCESS | KEY_RETURN);
    term_.key(INS);
    EXPECT_EQ(sm_getkey(), INS);
    EXPECT_EQ(inp_insert_mode(), 0);
    EXPECT_EQ(g_toggled_to, 0);
    EXPECT_EQ(inp_display_insert_state(), 1);  // the function took the change

    sm_keyoption(INS, KEY_ROUTING, KEY_RETURN);  // returned, not processed
    term_.key(INS);
    EXPECT_EQ(sm_getkey(), INS);
    EXPECT_EQ(inp_insert_mode(), 0);

    // A key pushed back is taken off the stack as a source: it acts the same.
    sm_keyoption(INS, KEY_ROUTING, KEY_PROCESS);
    ASSERT_EQ(sm_ungetkey('b'), 'b');
    ASSERT_EQ(sm_ungetkey(INS), INS);
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_EQ(inp_insert_mode(), 1);
}

// The debugger key reaches the installed debugger hook with the depth of the
// push-back stack; its routing decides whether the caller sees it too.
struct DebuggerCall {
    int event;
    int detail;
    int value;
    int key_at_data;  // the key the data points to, -1 without data
};
std::vector<DebuggerCall> g_debugger_calls;
void record_debugger(int event, int detail, const void* data, int value) {
    const int key = data != nullptr ? *static_cast<const int*>(data) : -1;
    g_debugger_calls.push_back({event, detail, value, key});
}
// The application's debugger, installed through its slot.
void install_debugger() {
    InstalledFunction debugger{"debugger", reinterpret_cast<sm_ifunc>(reinterpret_cast<void (*)()>(record_debugger)), 0,
                               0, 0, 0};
    int one = 1;
    sm_install(IK_DEBUGGER, &debugger, &one);
}
void remove_debugger() {
    int none = 0;
    sm_install(IK_DEBUGGER, nullptr, &none);
}

// A timeout function that pushes the debugger key above others, once.
int g_keys_under_debug = 0;
int push_debug_key(int) {
    if (g_keys_under_debug == 0) return 0;
    for (int i = 0; i < g_keys_under_debug; ++i) sm_ungetkey('z');
    g_keys_under_debug = 0;
    sm_ungetkey(DBUG);
    return 0;
}

TEST_F(KeySourceTest, TheDebuggerKeyReachesTheDebuggerHook) {
    struct Case {
        const char* what;
        int route;
        int pushed;  // keys on the push-back stack when it is read
        bool returned;
    };
    const Case cases[] = {
        {"processed", KEY_PROCESS, 0, false},
        {"processed and returned", KEY_PROCESS | KEY_RETURN, 0, true},
        {"returned only: the hook is not told", KEY_RETURN, 0, true},
        {"taken off the stack above two keys", KEY_PROCESS, 2, false},
        {"taken off the stack, processed and returned", KEY_PROCESS | KEY_RETURN, 1, true},
    };
    const int route = key_route_get(DBUG);
    install_debugger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_debugger_calls.clear();
        sm_keyoption(DBUG, KEY_ROUTING, c.route);
        if (c.pushed > 0) {
            // A timeout function pushes the key on top of others while the
            // program waits: the depth left under it is told.
            g_keys_under_debug = c.pushed;
            InstalledFunction timeout{"t", ufn_from(push_debug_key), 0, 1, 0, 0};  // one tenth
            int one = 1;
            sm_install(IK_TIMEOUT, &timeout, &one);
        } else {
            term_.key(DBUG);
            term_.type("z");
        }
        EXPECT_EQ(sm_getkey(), c.returned ? int{DBUG} : int{'z'});
        if (c.returned) {
            EXPECT_EQ(sm_getkey(), 'z');
        }
        const bool told = (c.route & KEY_PROCESS) != 0;
        int debugger_keys = 0;
        for (const DebuggerCall& call : g_debugger_calls) {
            if (call.event != -3) continue;
            ++debugger_keys;
            EXPECT_EQ(call.detail, c.pushed);
        }
        EXPECT_EQ(debugger_keys, told ? 1 : 0);
        install_slot(IK_TIMEOUT, nullptr);
        inp_input_reset();
    }
    remove_debugger();
    sm_keyoption(DBUG, KEY_ROUTING, route);
}

// The debugger hears the keys: each key read from a source (2 with the key),
// each key pushed back (1 with the key's address and the depth before the
// push) and each key taken off the stack by a read (0 with the depth left).
// Keys that come back off the stack are not heard as read again.
TEST_F(KeySourceTest, TheDebuggerHearsKeysReadPushedAndTaken) {
    struct Case {
        const char* what;
        std::vector<int> pushed;  // sm_ungetkey before the read, in order
        const char* typed;
        int reads;
        std::vector<DebuggerCall> want;
        bool reset = false;  // an input reset instead of the reads
    };
    const Case cases[] = {
        {"a typed key", {}, "z", 1, {{6, 2, 'z', -1}, {6, 0, 0, -1}}},
        {"pushed keys discarded by an input reset", {'a', 'b'}, "", 0, {{6, 1, 0, 'a'}, {6, 1, 1, 'b'}, {6, 0, 0, -1}},
         true},
        {"two keys pushed back, read in turn",
         {'a', 'b'},
         "",
         2,
         {{6, 1, 0, 'a'}, {6, 1, 1, 'b'}, {6, 0, 1, -1}, {6, 0, 0, -1}}},
        {"a pushed key before a typed one",
         {'a'},
         "z",
         2,
         {{6, 1, 0, 'a'}, {6, 0, 0, -1}, {6, 2, 'z', -1}, {6, 0, 0, -1}}},
    };
    install_debugger();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_debugger_calls.clear();
        for (int key : c.pushed) EXPECT_EQ(sm_ungetkey(key), key);
        term_.type(c.typed);
        for (int i = 0; i < c.reads; ++i) sm_getkey();
        if (c.reset) inp_input_reset();
        ASSERT_EQ(g_debugger_calls.size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(g_debugger_calls[i].event, c.want[i].event);
            EXPECT_EQ(g_debugger_calls[i].detail, c.want[i].detail);
            EXPECT_EQ(g_debugger_calls[i].value, c.want[i].value);
            EXPECT_EQ(g_debugger_calls[i].key_at_data, c.want[i].key_at_data);
        }
    }
    remove_debugger();
    g_debugger_calls.clear();
    sm_ungetkey('q');
    EXPECT_EQ(sm_getkey(), 'q');
    EXPECT_TRUE(g_debugger_calls.empty());
}

// A pop-up key that comes from a source answers the waiting pop-up request:
// without character-mode menus the presentation layer is asked for its pop-up
// menu and the key is spent; with neither the key is dropped.
std::vector<int> g_popup_controls;
int record_popup_control(int operation, int, void*) {
    g_popup_controls.push_back(operation);
    return 0;
}

TEST_F(KeySourceTest, APopUpKeyFromASourceServesThePendingRequest) {
    struct Case {
        const char* what;
        bool presentation;
        std::vector<int> want_controls;
    };
    const Case cases[] = {
        {"no menus, no presentation layer: dropped", false, {}},
        {"the presentation layer shows its pop-up menu", true, {1290}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_popup_controls.clear();
        if (c.presentation) xi_set_control_hook(record_popup_control);
        inp_state_flags() |= INP_POPUP_PENDING;
        term_.key(POPUP_MENU);
        term_.type("z");
        EXPECT_EQ(sm_getkey(), 'z');
        EXPECT_EQ(inp_state_flags() & INP_POPUP_PENDING, 0);
        xi_set_control_hook(nullptr);
        std::vector<int> popups;
        for (int operation : g_popup_controls) {
            if (operation == 1290) popups.push_back(operation);
        }
        EXPECT_EQ(popups, c.want_controls);
    }
}

// The menu steps of a read: a soft function key is read as its function key;
// the menu-bar key is dropped where no menus can be used, and reaches the
// caller untouched when it is not to be processed.
TEST_F(KeySourceTest, MenuStepsTurnSoftKeysAndTheMenuBarKey) {
    struct Case {
        const char* what;
        int typed;
        int mnbr_route;
        std::vector<int> want;
    };
    const int route = key_route_get(MNBR);
    const Case cases[] = {
        {"SFT1 is PF1", SFT1, route, {PF1, 'z'}},
        {"SFT0 is PF0", SFT0, route, {PF0, 'z'}},
        {"SFT31 is PF31", SFT31, route, {PF31, 'z'}},
        {"the menu-bar key without menus is dropped", MNBR, KEY_PROCESS, {'z'}},
        {"the menu-bar key only returned passes", MNBR, KEY_RETURN, {MNBR, 'z'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sm_keyoption(MNBR, KEY_ROUTING, c.mnbr_route);
        term_.key(c.typed);
        term_.type("z");
        EXPECT_EQ(read_keys(c.want.size()), c.want);
        EXPECT_EQ(sm_keyhit(0), 0);
    }
    sm_keyoption(MNBR, KEY_ROUTING, route);
}

TEST_F(KeySourceTest, AddModeKeyToggles) {
    term_.key(ADDM);
    term_.key(ADDM);
    term_.key(ADDM);
    term_.type("z");
    EXPECT_EQ(sm_getkey(), 'z');
    EXPECT_EQ(inp_add_mode(), 1);
    EXPECT_EQ(key_add_mode_toggle(), 0);
}

int change_key(int key) {
    if (key == 'a') return 'b';
    if (key == 'c') return 0;
    return key;
}

TEST_F(KeySourceTest, KeyChangeFunctionReplacesAndDropsTypedKeysOnly) {
    install_slot(IK_KEY_CHANGE, ufn_from(change_key));
    term_.type("acd");
    EXPECT_EQ(read_keys(2), (std::vector<int>{'b', 'd'}));
    sm_ungetkey('a');  // pushed back: not changed again
    EXPECT_EQ(sm_getkey(), 'a');
}

std::vector<int> g_playback;
std::vector<int> g_recorded;
int g_gate_answer = 1;
int play_next() {
    if (g_playback.empty()) return 0;
    int key = g_playback.front();
    g_playback.erase(g_playback.begin());
    return key;
}
int record_key(int key) {
    g_recorded.push_back(key);
    return 0;
}
int gate(int) { return g_gate_answer; }

TEST_F(KeySourceTest, PlaybackKeysComeBeforeTypedKeysAndAreRecorded) {
    g_playback = {'p', 'q'};
    g_recorded.clear();
    install_slot(IK_KEY_PLAYBACK, ufn_from(play_next));
    install_slot(IK_KEY_RECORD, ufn_from(record_key));
    ASSERT_TRUE(key_filter_active());
    term_.type("t");
    EXPECT_EQ(read_keys(3), (std::vector<int>{'p', 'q', 't'}));
    EXPECT_EQ(g_recorded, (std::vector<int>{'p', 'q', 't'}));

    sm_keyfilter(0);  // filter off: neither asked nor told
    g_playback = {'r'};
    term_.type("u");
    EXPECT_EQ(sm_getkey(), 'u');
    EXPECT_EQ(g_recorded.size(), 3u);
}

TEST_F(KeySourceTest, PlaybackGateSkipsThePlaybackFunction) {
    g_playback = {'p'};
    g_gate_answer = 2;
    install_slot(IK_KEY_PLAYBACK, ufn_from(play_next));
    install_slot(IK_PLAYBACK_CHECK, ufn_from(gate));
    term_.type("t");
    EXPECT_EQ(sm_getkey(), 't');
    g_gate_answer = 1;
    EXPECT_EQ(sm_getkey(), 'p');
}

TEST_F(KeySourceTest, CharacterMapTranslatesKeysUpTo255) {
    static unsigned char map[256];
    for (int i = 0; i < 256; ++i) map[i] = static_cast<unsigned char>(i);
    map[static_cast<unsigned char>('a')] = 'A';
    EXPECT_EQ(sm_xlate_table(0, map), nullptr);
    term_.type("ab");
    term_.key(PF3);
    EXPECT_EQ(read_keys(3), (std::vector<int>{'A', 'b', PF3}));
    EXPECT_EQ(sm_xlate_table(2, map), nullptr);
    EXPECT_EQ(sm_xlate_table(0, nullptr), map);
}

TEST_F(KeySourceTest, KeyhitPollsAndWaitsOnTheFakeClock) {
    const uint32_t start = term_.now();
    EXPECT_EQ(sm_keyhit(0), 0);
    EXPECT_EQ(sm_keyhit(5), 0);
    EXPECT_EQ(term_.now(), start + 500);

    term_.type_at(start + 800, "k");
    EXPECT_EQ(sm_keyhit(5), 1);
    EXPECT_EQ(term_.now(), start + 800);
    EXPECT_EQ(sm_keyhit(0), 1);  // the key stays until it is read
    EXPECT_EQ(sm_getkey(), 'k');
    EXPECT_EQ(sm_keyhit(0), 0);
}

TEST_F(KeySourceTest, InputResetDiscardsPushedAndTypedAheadKeys) {
    const uint32_t start = term_.now();
    sm_ungetkey('u');
    term_.type("typed");
    term_.type_at(start + 1000, "later");
    inp_input_reset();
    EXPECT_EQ(term_.discards(), 1);
    EXPECT_EQ(inp_pushback_depth(), 0);
    EXPECT_EQ(sm_getkey(), 'l');
}

TEST_F(KeySourceTest, WithoutATerminalHookNoKeyCanCome) {
    term_.uninstall();
    EXPECT_EQ(sm_getkey(), -1);
    EXPECT_EQ(sm_keyhit(-1), 0);
    sm_ungetkey('x');
    EXPECT_EQ(sm_getkey(), 'x');
    term_.install();
}

TEST_F(KeySourceTest, OutputIsFlushedBeforeWaiting) {
    term_.type_at(term_.now() + 100, "a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_GE(term_.flushes(), 1);
}

// A wait places the cursor and flushes the display first, except right after
// a presentation event once the cursor has been placed: such an event changes
// nothing the cursor shows.
TEST_F(KeySourceTest, AfterAPresentationEventTheWaitDoesNotPlaceTheCursorAgain) {
    struct Case {
        const char* what;
        int first;
        bool want_flush;
    };
    const Case cases[] = {
        {"after a typed key", 'k', true},
        {"after a presentation event", 4130, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        term_.type_at(term_.now() + 100, "a");
        EXPECT_EQ(sm_getkey(), 'a');  // the cursor has been placed
        if (c.first > 255) term_.key(c.first);
        else term_.type(std::string(1, static_cast<char>(c.first)));
        EXPECT_EQ(sm_getkey(), c.first);
        term_.type_at(term_.now() + 100, "b");
        const int before = term_.flushes();
        EXPECT_EQ(sm_getkey(), 'b');
        EXPECT_EQ(term_.flushes() > before, c.want_flush);
    }
}

}  // namespace

namespace busy_test {

// What the status line showed and the busy status while the key-change
// function ran, that is after the wait and before the key was handed on.
int g_status_during = 0;
int g_kind_during = 0;
int observe_busy(int key) {
    g_status_during = msgl_busy_status();
    g_kind_during = msgl_last_kind();
    return key;
}

std::vector<int> g_delay_settings;
int record_control(int operation, int value, void*) {
    if (operation == XI_DELAY_CURSOR) g_delay_settings.push_back(value);
    return 0;
}

}  // namespace busy_test

// While a key is awaited the busy message gives way to the ready message; the
// busy status comes back with the key.
TEST_F(KeySourceTest, TheBusyMessageRestsWhileAKeyIsAwaited) {
    install_slot(IK_KEY_CHANGE, ufn_from(busy_test::observe_busy));
    sm_setstatus(-1);
    EXPECT_EQ(msgl_last_kind(), MSGL_BUSY);
    term_.type("a");
    EXPECT_EQ(sm_getkey(), 'a');
    EXPECT_EQ(busy_test::g_status_during, 1);
    EXPECT_EQ(busy_test::g_kind_during, MSGL_READY);
    EXPECT_EQ(msgl_busy_status(), -1);
    EXPECT_EQ(msgl_last_kind(), MSGL_BUSY);

    // A busy cursor asked for until the next key is dropped by the read.
    sm_setstatus(0);
    sm_delay_cursor(SM_TEMP_BUSY_CURSOR);
    EXPECT_TRUE(msgl_delay_on());
    term_.type("b");
    EXPECT_EQ(sm_getkey(), 'b');
    EXPECT_FALSE(msgl_delay_on());
    EXPECT_EQ(msgl_busy_status(), 0);
    msgl_reset();
}

// Under a presentation layer a command key shows the busy cursor at once; the
// keys that only edit or move within a field do not.
TEST_F(KeySourceTest, ACommandKeyShowsTheBusyCursorAtOnce) {
    ControlHook previous = xi_set_control_hook(busy_test::record_control);
    sm_setstatus(-1);
    busy_test::g_delay_settings.clear();
    term_.key(LARR);
    term_.type("x");
    term_.key(XMIT);
    EXPECT_EQ(sm_getkey(), LARR);
    EXPECT_EQ(sm_getkey(), 'x');
    EXPECT_TRUE(busy_test::g_delay_settings.empty());
    EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_EQ(busy_test::g_delay_settings, std::vector<int>{SM_TEMP_BUSY_CURSOR});
    EXPECT_EQ(msgl_busy_status(), -1);

    // Nothing of this while the busy status is off.
    sm_setstatus(0);
    busy_test::g_delay_settings.clear();
    term_.key(XMIT);
    EXPECT_EQ(sm_getkey(), XMIT);
    EXPECT_TRUE(busy_test::g_delay_settings.empty());
    xi_set_control_hook(previous);
    msgl_reset();
}
