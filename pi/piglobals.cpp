// The presentation layer's global record, its setters and its start-up; see
// piglobals.h and include/sm_pi.h.
#include "pi/piglobals.h"

#include <algorithm>
#include <cstring>

#include "foundation/install.h"
#include "foundation/keyfile.h"
#include "interaction/refresh.h"
#include "interaction/winopen.h"
#include "pi/picolors.h"
#include "pi/picontrol.h"
#include "pi/pigeom.h"
#include "pi/pihooks.h"
#include "pi/piindex.h"
#include "pi/pimenu.h"
#include "pi/pimouse.h"
#include "pi/pioptlist.h"
#include "pi/piqueue.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_option.h"
#include "sm_pi.h"

namespace {

PiInputQueue g_input_queue{};
PiAliasList g_alias_list{};
PiInputState g_input_state{};
PiDriverOptions g_driver_options{};
PiPendingEvent g_pending_event{};
PiUpdateRegistry g_update_registry{};
PiCaretState g_caret_state{};
PiMouseState g_mouse_state{};
PiMenuState g_menu_state{};
PiMenuBarRecord g_menu_bar{};
PiPendingViewport g_pending_viewport{};
PiHelpBooks g_help_books{};

PiGlobals g_globals = {
    static_cast<int32_t>(sizeof(PiGlobals)),
    &g_input_queue,
    &g_alias_list,
    &g_input_state,
    &g_driver_options,
    &g_pending_event,
    &g_update_registry,
    &g_caret_state,
    &g_mouse_state,
    &g_menu_state,
    &g_menu_bar,
    &g_pending_viewport,
    &g_help_books,
    0,
    {},
    pi_colour_map_default,
    nullptr,
    nullptr,
    0,
};

// Sizes of the records of the three menu tables.
constexpr int kMenuRecordSize = static_cast<int>(sizeof(PiMenu));
constexpr int kMenuItemRecordSize = static_cast<int>(sizeof(PiMenuItem));
constexpr int kMenuInstallRecordSize = static_cast<int>(sizeof(PiMenuInstall));

// Flags of a prototyped function whose result is discarded.
constexpr unsigned char kProtoDiscard = IF_PROTOTYPED | IF_DISCARD_RESULT;

// The driver's key tables, in the order they are asked for, with the names
// they get in the screen manager's list.
struct KeyTableKind {
    int op;
    const char* name;
};
constexpr KeyTableKind kKeyTables[] = {
    {PI_OP_KEY_TABLE, nullptr},
    {PI_OP_KEY_TABLE_WRAP, "wordwrap"},
    {PI_OP_KEY_TABLE_OPTMENU, "optionmenu"},
};

// The bytes of an entry's sequence that are used: up to the last nonzero one
// (a sequence may start with 0, as the driver's virtual-key form does).
int key_sequence_length(const PiKeySequenceEntry& e) {
    int n = PI_KEY_SEQUENCE_BYTES;
    while (n > 0 && e.sequence[n - 1] == 0) --n;
    return n;
}

void key_table_add(const char* name, PiKeySequenceEntry* entries, int count) {
    std::sort(entries, entries + count, [](const PiKeySequenceEntry& a, const PiKeySequenceEntry& b) {
        return std::memcmp(a.sequence, b.sequence, PI_KEY_SEQUENCE_BYTES) < 0;
    });
    KeyLabelSet* set = key_label_set_new(name);
    if (set == nullptr) return;
    for (int i = 0; i < count; ++i) {
        const int length = key_sequence_length(entries[i]);
        if (length > 0) key_label_set_add(set, entries[i].sequence, length, entries[i].key, entries[i].label);
    }
}

}  // namespace

PiGlobals& pi_globals() { return g_globals; }

void pi_set_driver_callback(PiDriverCallback entry) { g_globals.driver = entry; }
PiDriverCallback pi_driver_callback() { return g_globals.driver; }
void pi_set_driver_context(void* context) { g_globals.driver_context = context; }
void* pi_driver_context() { return g_globals.driver_context; }

int pi_driver_call(int op, int arg, void* data) {
    return g_globals.driver != nullptr ? g_globals.driver(op, arg, data) : 0;
}

void* pi_object_driver_data(const void* object) {
    return object != nullptr ? static_cast<const PiObjectHeader*>(object)->driver_data : nullptr;
}

void pi_object_set_driver_data(void* object, void* data) {
    if (object != nullptr) static_cast<PiObjectHeader*>(object)->driver_data = data;
}

void xi_text_event_dispatch(const char* text) { ctl_string_run(text); }

// A reverse-video attribute over two basic colours is shown in the colours
// the screen manager's display gives it; REVERSE stays set as the mark of it.
int pi_colour_map_default(int attribute) {
    const auto word = static_cast<uint32_t>(attribute);
    if ((word & REVERSE) == 0) return attribute;
    return static_cast<int>(dsp_reverse_colours(word) | REVERSE);
}

int pi_key_tables_load() {
    for (const KeyTableKind& kind : kKeyTables) {
        PiKeyTableRequest request{nullptr, 0};
        const int count = pi_driver_call(kind.op, 0, &request);
        if (count > 0 && request.entries != nullptr) key_table_add(kind.name, request.entries, count);
    }
    return 0;
}

extern "C" int sm_pi_setup(int* argc, char*** argv) {
    PiGlobals& g = g_globals;
    if (g.driver == nullptr) return -1;

    PiSetupArgs args{argc, argv};
    if (const int refused = g.driver(PI_OP_INIT, 0, &args); refused != 0) return refused;

    const InstalledFunction mouse_driver[] = {{"PI", ufn_from(pi_mouse_driver), 0, 0, 0, 0}};
    int count = 1;
    sm_install(IK_MOUSE_DRIVERS, mouse_driver, &count);

    // The driver may have pointed the record at storage of its own.
    if (argc != nullptr && args.argc != nullptr) *argc = *args.argc;
    if (argv != nullptr && args.argv != nullptr) *argv = *args.argv;

    xi_set_control_hook(pi_control_dispatch);
    xi_set_terminal_hook(pi_terminal_io_hook);
    sm_delay_cursor(2);

    g.alias_list->table = pi_alias_table_load(PI_ALIAS_FONTS);
    pi_colors_fetch();
    pi_colors_default();
    pi_driver_call(PI_OP_FONTS_LOAD, 0, nullptr);
    pi_driver_call(PI_OP_DRIVER_OPTIONS, 0, g.driver_options);

    PiMenuState& menus = *g.menu_state;
    menus.menus = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, kMenuRecordSize);
    menus.items = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, kMenuItemRecordSize);
    menus.installs = pi_index_table_new(PI_INDEX_BLOCK_RECORDS, kMenuInstallRecordSize);
    if (menus.menus == nullptr || menus.items == nullptr || menus.installs == nullptr) return -1;
    menus.popup_id = -1;

    // Toolbars are wanted, and so shown, as the set-up says.
    if (sm_option(TOOLBAR_DISPLAY, OPTION_READ_ONLY) & 1)
        menus.flags |= PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN;
    else
        menus.flags &= ~(PI_MENU_TOOLBARS_WANTED | PI_MENU_TOOLBARS_SHOWN);

    g.colour_map = pi_colour_map_default;

    const InstalledFunction functions[] = {
        {"sm_adjust_area()", ufn_from(sm_adjust_area), 0, kProtoDiscard, 0, 0},
        {"sm_upd_select(i)", ufn_from(sm_upd_select), 0, IF_PROTOTYPED, 0, 0},
        {"sm_n_upd_select(s)", ufn_from(sm_n_upd_select), 0, IF_PROTOTYPED, 0, 0},
        {"sm_win_shrink()", ufn_from(sm_win_shrink), 0, IF_PROTOTYPED, 0, 0},
    };
    count = 4;
    sm_install(IK_PROTO_FUNCS, functions, &count);
    return 0;
}
