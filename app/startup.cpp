// The runtime program's sequence: rt_main, rt_init and rt_shutdown; see
// startup.h.
#include "app/startup.h"

#include <cstdio>
#include <string>

#include "app/wiring.h"
#include "foundation/kvfile.h"
#include "foundation/kvrecord.h"
#include "foundation/libmember.h"
#include "foundation/library.h"
#include "foundation/objsearch.h"
#include "foundation/setup.h"
#include "foundation/syslibopen.h"
#include "integration/axprops.h"
#include "integration/comclient.h"
#include "integration/webprops.h"
#include "integration/xmlfuncs.h"
#include "interaction/menudrv.h"
#include "interaction/menuinst.h"
#include "screens/scropen.h"
#include "sm_display.h"
#include "sm_ldb.h"
#include "sm_lib.h"
#include "sm_menu.h"
#include "sm_msg.h"
#include "sm_msgs.h"
#include "sm_rw.h"
#include "sm_setup.h"
#include "zel/dbhook.h"

namespace {

// Messages of rt_init's failures.
constexpr int kMsgNoLibrary = 32850;
constexpr int kMsgLibraryError = 32874;
constexpr int kMsgEngineFailed = 53276;
// String option 7: the start screen.
constexpr int kStartScreenOption = 7;

RtProgramSteps g_steps;

const char* text_or_placeholder(int number) { return sm_msg_get(number); }

void show_failure(const std::string& text) { sm_qui_msg(text.c_str()); }

// The start screen as a plain name: the text after an optional placement
// "(line, column, ...)"; empty when the text has no name.
std::string start_screen_name(const std::string& text) {
    size_t at = 0;
    if (!text.empty() && text[0] == '(') {
        at = text.find(')');
        at = at == std::string::npos ? text.size() : at + 1;
    }
    const size_t first = text.find_first_not_of(" \t", at);
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Where screens were looked for: the open libraries and the search path.
std::string screen_places() {
    std::string libraries;
    KvLibIterator* iterator = kv_lib_iter_new();
    while (KvLibrary* lib = iterator != nullptr ? kv_lib_iter_next(iterator) : nullptr)
        if (lib->logical_name != nullptr) libraries += (libraries.empty() ? "" : ", ") + std::string(lib->logical_name);
    kv_lib_iter_free(iterator);
    const char* path = setup_string_option(SO_PATH);
    std::string places = "looked in the libraries " + (libraries.empty() ? std::string("(none)") : libraries);
    places += path != nullptr && *path != '\0' ? std::string(" and along SMPATH=") + path : " and the current directory";
    return places;
}

// The line that tells why the start screen did not open: a library that
// recorded an error while it was searched, or that lists a member of the name
// it could not give, is damaged; else the screen is not found.
std::string start_screen_failure(const std::string& name) {
    std::string damaged;
    KvLibIterator* iterator = kv_lib_iter_new();
    while (KvLibrary* lib = iterator != nullptr ? kv_lib_iter_next(iterator) : nullptr) {
        if (damaged.empty() && lib->logical_name != nullptr &&
            (kv_lib_error_get(lib, nullptr) != 0 || kv_lib_member_lookup(lib, name.c_str()) != nullptr)) {
            damaged = lib->logical_name;
        }
    }
    kv_lib_iter_free(iterator);
    if (!damaged.empty()) {
        const char* text = startup_error_text(SE_BAD_FORMAT, damaged.c_str());
        if (text != nullptr) return std::string(text) + " (screen " + name + ")";
    }
    return std::string(text_or_placeholder(SM_NOFORM)) + " (" + name + "; " + screen_places() + ")";
}

}  // namespace

void rt_program_steps_set(const RtProgramSteps& steps) { g_steps = steps; }
const RtProgramSteps& rt_program_steps() { return g_steps; }

int rt_init() {
    if (g_steps.dbi_init != nullptr) g_steps.dbi_init();
    const RtEngineRow* engines = g_steps.engine_table != nullptr ? g_steps.engine_table() : nullptr;
    sm_mncrinit6();
    mnu_system_init();
    sm_xinitcrt("");

    if (const int opened = lib_open_system_library(RT_SYSTEM_LIBRARY, -3); opened < 0) {
        const char* message = text_or_placeholder(opened == -3 ? kMsgNoLibrary : kMsgLibraryError);
        show_failure(std::string(message) + " (" + RT_SYSTEM_LIBRARY + ")");
        return 2;
    }
    sm_mnscript_load(1, "smsysmen");
    sm_mouse_init();

    for (const RtEngineRow* row = engines; row != nullptr && row->name != nullptr; ++row) {
        if (g_steps.engine_register == nullptr) break;
        const int result = g_steps.engine_register(row->name, row->support, row->flags, row->args);
        if (result != 0) {
            show_failure(std::string(text_or_placeholder(kMsgEngineFailed)) + " " + text_or_placeholder(result));
            return 2;
        }
    }
    if (g_steps.report_gui_init != nullptr) g_steps.report_gui_init();
    rw_init();
    return 0;
}

const char* rt_start_screen(int argc, char** argv) {
    static std::string chosen;
    const char* option = sm_soption(kStartScreenOption, nullptr);
    if (option != nullptr && *option != '\0') {
        chosen = option;
        sm_soption(kStartScreenOption, chosen.c_str());
    } else if (argc > 1 && argv != nullptr && argv[1] != nullptr) {
        chosen = argv[1];
    } else {
        chosen = RT_DEFAULT_START_SCREEN;
    }
    return chosen.c_str();
}

void rt_shutdown() {
    sm_xresetcrt();
    sm_l_close_all();
}

int rt_start_up(int* argc, char*** argv) {
    ost_wiring_install();
    web_props_register();
    if (g_steps.presentation_setup != nullptr) g_steps.presentation_setup(argc, argv);
    const int result = rt_init();
    if (result != 0) return result;
    static bool lists_installed = false;
    if (!lists_installed && g_steps.install_app_lists != nullptr) g_steps.install_app_lists();
    lists_installed = true;
    sm_ldb_init();
    if (g_steps.dbi_init_2 != nullptr) g_steps.dbi_init_2();
    if (g_steps.tm_init != nullptr) g_steps.tm_init();
    xml_functions_install();
    web_prop_hook_install();
    com_functions_install();
    ax_props_install();
    return 0;
}

int rt_main(int argc, char** argv) {
    // The program's arguments, as it was started, for the database interface
    // and its engine drivers.
    dbi_main_args_set(argv);
    const int result = rt_start_up(&argc, &argv);
    if (result == 0) {
        const std::string start = rt_start_screen(argc, argv);
        sm_load_init_zel();
        // A start screen that cannot be found ends the program before any
        // screen is shown: nothing could run.
        std::string failure;
        const std::string name = start_screen_name(start);
        KvFile* found = name.empty() ? nullptr : kv_object_open(name.c_str(), OBJ_SCREEN, 0);
        if (found != nullptr) {
            kv_file_close(found, 0);
            // A screen found that then does not open says why through its
            // open; the application runs on without a screen until it is
            // closed.
            sm_xtop(start.c_str());
        } else {
            failure = start_screen_failure(name.empty() ? start : name);
        }
        if (!failure.empty()) {
            rt_shutdown();
            // Nobody named a start screen: the user is told how to name one,
            // not the name of a screen the runtime looked for by itself.
            if (start == RT_DEFAULT_START_SCREEN && g_steps.usage != nullptr) failure = g_steps.usage;
            sm_err_print(failure.c_str(), 1);
            startup_run_end_functions();
            return 2;
        }
    }
    rt_shutdown();
    startup_run_end_functions();
    return result;
}
