// The program's start-up steps; see program.h.
#include "app/program.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dm_dbi.h"
#include "foundation/install.h"
#include "foundation/osfile.h"
#include "foundation/oshooks.h"
#include "foundation/setup.h"
#include "foundation/textutil.h"
#include "foundation/video.h"
#include "pi/pihooks.h"
#include "platform/profile.h"
#include "platform/tty.h"
#include "platform/tty_protocol.h"
#include "screens/resize.h"
#include "sm_display.h"
#include "sm_install.h"
#include "sm_msg.h"
#include "sm_pi.h"
#include "sm_rw.h"
#include "sm_tm.h"
#include "zel/dbhook.h"

namespace {

constexpr const char* kUsage = "usage: ostrun32 [start-screen] [-ini file] [-gui | -tty]";

// A command line or a terminal the program cannot run with: the cause, and the
// usage line when asked, on standard error; the program ends with status 2
// before it has touched the terminal.
[[noreturn]] void refuse(const std::string& cause, bool usage) {
    sm_err_print(("ostrun32: " + cause).c_str(), 1);
    if (usage) sm_err_print(kUsage, 1);
    startup_exit(2);
}

// What the command line asks of the presentation: the presentation layer
// ("-gui"), character mode ("-tty"), or what the initialisation file says.
enum class PresentationAsked { by_file, layer, character };

// The file named with "-ini", handed to the driver's installer ("" when none).
std::string g_ini_given;

// Removes n arguments from position k on.
void arguments_remove(int* argc, char** argv, int k, int n) {
    for (int j = k; j + n <= *argc; ++j) argv[j] = argv[j + n];
    *argc -= n;
}

// Takes "-ini file" (or "/ini file") out of the arguments: the file becomes
// the initialisation file. A following argument that begins with "-" is not
// taken as the file; one that begins with "/" is, since here that is an
// absolute path, not an option. "-gui" and "-tty" (or "/gui", "/tty") are
// taken out too; the last one given counts. Any other argument that begins
// with "-" is not an option of this program; -h and --help print the usage
// line.
PresentationAsked options_take(int* argc, char** argv) {
    g_ini_given.clear();
    PresentationAsked asked = PresentationAsked::by_file;
    for (int k = 1; k < *argc; ++k) {
        const char* a = argv[k];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            std::puts(kUsage);
            startup_exit(0);
        }
        const bool option = a[0] == '-' || a[0] == '/';
        if (option && (std::strcmp(a + 1, "gui") == 0 || std::strcmp(a + 1, "tty") == 0)) {
            asked = a[1] == 'g' ? PresentationAsked::layer : PresentationAsked::character;
            arguments_remove(argc, argv, k, 1);
            --k;
            continue;
        }
        const bool ini = option && std::strcmp(a + 1, "ini") == 0;
        if (!ini) {
            if (a[0] == '-') refuse(std::string("unknown option ") + a, true);
            continue;
        }
        if (k + 1 >= *argc || argv[k + 1][0] == '-') refuse(std::string(a) + " needs the name of a file", true);
        dbi_set_ini_name(argv[k + 1]);
        g_ini_given = argv[k + 1];
        arguments_remove(argc, argv, k, 2);
        --k;
    }
    return asked;
}

// Waits for input are cut into slices of this many tenths of a second, so that
// a change of the terminal's size is followed while no key comes.
constexpr int kResizeWatchTenths = 2;
constexpr int kDisplayMax = 254;

// The size the display should take from the terminal (each dimension at most
// 254): false when the terminal and the environment do not say.
bool terminal_size(int* lines, int* columns) {
    if (tty_display_size(lines, columns) != 0) return false;
    *lines = std::min(*lines, kDisplayMax);
    *columns = std::min(*columns, kDisplayMax);
    return true;
}

// Follows a change of the terminal's size recorded since the last look: the
// display takes the terminal's new size and is drawn again whole.
void resize_follow() {
    if (!tty_resize_pending()) return;
    int lines = 0;
    int columns = 0;
    if (!terminal_size(&lines, &columns)) return;
    // The program is waiting for a key: the redrawn display goes out now.
    if (sm_resize(lines, columns) == 0) sm_flush();
}

// Each time the runtime takes the terminal (at start-up, and back from a
// command or a suspension) the display takes the terminal's size before
// anything is drawn; the video file's size holds only when the terminal and
// the environment say nothing.
void size_take_on_enter() {
    int lines = 0;
    int columns = 0;
    if (!terminal_size(&lines, &columns)) return;
    const VideoDerived* video = video_derived();
    if (!video->loaded || (video->lines == lines && video->columns == columns)) return;
    sm_resize_apply(lines, columns);
}

// The terminal-I/O hook of the program: the platform's, looking for a size
// change before every read and while it waits for a key.
int terminal_hook(int operation, int value, void* data) {
    if (operation == TIO_READ_KEY || operation == TIO_READ_INPUT_KEY) resize_follow();
    if (operation == TIO_ENTER) {
        const int entered = tty_hook(operation, value, data);
        if (entered == 0) size_take_on_enter();
        return entered;
    }
    if (operation != TIO_WAIT) return tty_hook(operation, value, data);
    // The wait in tenths is the integer the pointer addresses.
    int remaining = data != nullptr ? *static_cast<const int*>(data) : 0;
    for (;;) {
        resize_follow();
        int slice = remaining < 0 ? kResizeWatchTenths : std::min(remaining, kResizeWatchTenths);
        const int ready = tty_hook(TIO_WAIT, slice, &slice);
        if (ready != 0) return ready;
        if (remaining >= 0) {
            remaining -= slice;
            if (remaining <= 0) return 0;
        }
    }
}

// ---- The presentation layer ----------------------------------------------------------

PiDriverInstaller g_driver_installer = sm_pi_mw_setup;

// Without a "-gui" or "-tty", the key "Presentation" of the section
// "Ostrivans Options" of the initialisation file: "Windows" asks for the
// presentation layer; "Character", another value or no key does not.
bool presentation_wanted(PresentationAsked asked) {
    if (asked != PresentationAsked::by_file) return asked == PresentationAsked::layer;
    char value[32];
    profile_get_string("Ostrivans Options", "Presentation", "", value, sizeof value, dbi_ini_name(), setup_smbase());
    return txt_strnicmp(value, "Windows", -1) == 0;
}

// Under the presentation layer the terminal type is not taken from TERM: with
// no video or key file named otherwise, start-up takes the built-in
// presentation parameters and the layer's key tables.
SetupGetenvHook g_getenv_before = nullptr;
const char* getenv_without_term(const char* name) {
    if (std::strcmp(name, "TERM") == 0) return nullptr;
    return g_getenv_before != nullptr ? g_getenv_before(name) : std::getenv(name);
}

// The presentation set-up: installs the driver, then starts the layer, which
// may take the driver's own arguments out. True when the layer installed its
// hooks.
bool rt_pi_init(int* argc, char*** argv) {
    if (g_driver_installer != nullptr) g_driver_installer(g_ini_given.c_str());
    sm_pi_setup(argc, argv);
    return xi_control_hook() != nullptr;
}

// The character-mode terminal: the platform's terminal-I/O hook over standard
// input and output, sending the loaded video file's strings. Both must be a
// terminal: the program reads keys and draws screens there. With the
// presentation layer asked for and started, the layer's hooks take the place
// of the terminal.
void terminal_setup(int* argc, char*** argv) {
    if (presentation_wanted(options_take(argc, *argv))) {
        if (rt_pi_init(argc, argv)) {
            // A second start in one process finds its own hook installed:
            // chaining to it would call itself for ever.
            const SetupGetenvHook before = setup_set_getenv_hook(getenv_without_term);
            if (before != getenv_without_term) g_getenv_before = before;
            return;
        }
        sm_err_print("ostrun32: no presentation driver could be started; running in character mode", 1);
    }
    if (const char* which = tty_not_a_terminal()) refuse(std::string(which) + " is not a terminal", false);
    tty_strings_set(video_format);
    // A signal that ends the program leaves no temporary file behind.
    tty_ending_cleanup_set(os_temp_names_remove);
    os_hooks.device = terminal_hook;
    // The terminal's mouse driver, chosen when the video file names it.
    static InstalledFunction mouse_driver{TTY_MOUSE_DRIVER_NAME, ufn_from(tty_mouse_driver), 0, 0, 0, 0};
    int one = 1;
    sm_install(IK_MOUSE_DRIVERS, &mouse_driver, &one);
}

int database_init() { return dm_dbi_init(); }

int database_init_2() { return dm_dbi_init_2(); }

}  // namespace

void ost_pi_no_driver(const char*) {}

PiDriverInstaller ost_pi_driver_installer_set(PiDriverInstaller installer) {
    PiDriverInstaller previous = g_driver_installer;
    g_driver_installer = installer != nullptr ? installer : sm_pi_mw_setup;
    return previous;
}

RtProgramSteps ost_program_steps() {
    RtProgramSteps steps;
    steps.presentation_setup = terminal_setup;
    steps.dbi_init = database_init;
    steps.engine_table = ost_engine_table;
    steps.engine_register = dm_init;
    steps.install_app_lists = rt_install_app_lists;
    steps.dbi_init_2 = database_init_2;
    steps.tm_init = dm_dbi6_init;
    steps.usage = kUsage;
    steps.report_gui_init = sm_rw_gui_init;
    return steps;
}
