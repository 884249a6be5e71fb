// The behaviour-option table.
//
// The options are consumed by the modules that implement the behaviour they
// select; this module only keeps the values. Setting TOOLBAR_DISPLAY or
// TOOLTIP_DISPLAY to a new value tells the presentation layer (control
// operations 1292 and 1293) so that it can show or hide its toolbars and tooltips.
#include "screens/options.h"

#include <array>

#include "pi/pihooks.h"

namespace {

constexpr std::array<int, OPT_COUNT> kDefaults = {
    0,     0,   46,    0,     1,   2,   1,     0,   4,   6,     // 0-9
    0,     6,   1,     0,     32,  0,   1,     32967, 7, 7,     // 10-19
    0,     145, 7,     7,     147, 1,   1,     1,   16,  15,    // 20-29
    0,     1,   0,     0,     0,   0,   0,     0,   1,   0,     // 30-39
    145,   3,   166,   1,     16516, 50, 0,   0,   144, 0,     // 40-49
    32832, 7,   0,     0,     65535, 0, 128,  65535, 0, 131,   // 50-59
    0,     2,   1,     0,     1,   1792, 1792, 1792, 0, 0,     // 60-69
    1,     5,   0,     250,   0,   16,  0,     0,   257, 0,    // 70-79
    144,   0,   1,     1,     1,   1,   0,     135, 0,   1,    // 80-89
    0,     0,                                                  // 90-91
};

std::array<int, OPT_COUNT> options = kDefaults;

bool opt_in_range(int option) { return option >= 0 && option < OPT_COUNT; }

}  // namespace

int opt_get(int option) { return opt_in_range(option) ? options[option] : -1; }

int opt_set_direct(int option, int value) {
    if (!opt_in_range(option)) return -1;
    int previous = options[option];
    options[option] = value;
    return previous;
}

int opt_default(int option) { return opt_in_range(option) ? kDefaults[option] : -1; }

int* opt_table() { return options.data(); }

extern "C" int sm_option(int option, int value) {
    if (!opt_in_range(option)) return -1;
    int previous = options[option];
    if (value == OPTION_READ_ONLY || value == previous) return previous;
    options[option] = value;
    if (ControlHook hook = xi_control_hook(); hook != nullptr) {
        if (option == TOOLBAR_DISPLAY) hook(PI_CTL_MENU_TOOLBARS_WANTED, value, nullptr);
        else if (option == TOOLTIP_DISPLAY) hook(PI_CTL_TOOLBAR_TOOLTIPS, value, nullptr);
    }
    return previous;
}
